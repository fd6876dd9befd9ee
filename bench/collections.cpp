// Collections and JSON text as methods use them, beside Python 3 on the same data: a 10 MB
// JSON document read (json_text_to_value) and written (json_text_from_value) against
// json.loads and json.dumps, and orderBy of 1,000,000 numbers against sorted(). Python times
// its own work (time.perf_counter), so that starting the interpreter and making the data do
// not count. The filter benchmark calls a method for each of 100,000 elements, beside a
// list comprehension that calls a function.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/objects/CollectionMembers.h"
#include "language/registry/LanguageCatalog.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace ulmo;

namespace {

// Times JSON reading, JSON writing, ordering and filtering through the language's own command
// table and collection member functions, next to Python scripts that do like work. Each native
// benchmark builds a BenchProcess, gives up if it is not ready, prepares its data and then passes
// value cells to Command or Member. Both of these make a call block on one shared frame and leave
// the answer in the caller's cell. The JSON benchmarks of both sides use one generated document,
// which Python reads from a temporary file.
constexpr int32_t kJSONTextFromValue = 1217;
constexpr int32_t kJSONTextToValue = 1218;
constexpr int32_t kNumberCount = 1000000;
constexpr int32_t kFilterCount = 100000;

// A bare interpreted database whose one project method is "Is big".
class BenchDatabase : public VQzDatabase {
public:
	BenchDatabase()
		: VQzDatabase(nullptr)
	{}

	// The tokens are kept as the code of method number 1, the one number RetainMethodCode answers
	// for, so a second call would replace the first method's code. Text that gives no tokens
	// registers nothing and returns false.
	bool AddMethod(const char* inName, const char* inText)
	{
		int32_t result = 0;
		fCode = VRefPtr<VQzTokens>(TokenizeText(VString(inText), 0, &result), false);
		if (!fCode)
			return false;
		VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, 1, VString(inName)), false);
		VQzDatabase::AddMethod(method.Get());
		return true;
	}

	// Number 1 with code present gives error 0 and a reference the caller must release; another
	// number, or a call before AddMethod has succeeded, gives kErrorNoMethod and null.
	VQzTokens* RetainMethodCode(sLONG inMethodID, sWORD* outError) override
	{
		*outError = inMethodID == 1 && fCode ? 0 : kErrorNoMethod;
		return *outError == 0 ? RetainRefCountable(fCode.Get()) : nullptr;
	}

private:
	VRefPtr<VQzTokens> fCode;
};

// Holds what a method call needs: code names, database, root, context and frame. The host code
// database points at a member until destruction clears it, so two of these must not overlap in
// time.
class BenchProcess {
public:
	BenchProcess()
	{
		// The method's text is read with object notation on.
		fCode.SetAcceptsDotSyntax(true);
		fCode.AddMethod(VString("Is big"));
		fStarted = StartLanguage(false);
		// Set before the method text is tokenized below, so that the name and the notation given
		// to fCode apply to it.
		SetHostCodeDatabase(&fCode);
		// After a failed start the && skips AddMethod and fStarted stays false; the rest of the
		// set-up still runs and IsReady reports it.
		fStarted = fStarted && fDatabase.AddMethod("Is big", "$1.result:=($1.value>50000)\r");
		fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(&fDatabase, nullptr)), false);
		fDatabase.SetLanguageRoot(fRoot.Get());
		fDatabase.SetAcceptsDotSyntax(true);
		fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = VRefPtr<VDBLanguageContext>(fDatabase.CreateLanguageContext(fBase.Get(), nullptr), false);
		fFrame = std::make_unique<calcblock>(fContext.Get(), nullptr, 0, nullptr);
	}
	// Takes things down from the user to the used: the frame goes before its context, and the
	// database lets go of the root before the members are destroyed.
	~BenchProcess()
	{
		fFrame.reset();
		fContext = nullptr;
		fDatabase.SetLanguageRoot(nullptr);
		SetHostCodeDatabase(nullptr);
	}
	BenchProcess(const BenchProcess&) = delete;
	BenchProcess& operator=(const BenchProcess&) = delete;

	// kJSONTextToValue is the higher of the two command numbers used here, so a table of 1218
	// entries also covers 1217.
	bool IsReady() const { return fStarted && fContext && GetLanguageCommandTable(false).fCount >= kJSONTextToValue; }

	// Runs a command on one literal parameter; the result cell is the caller's.
	void Command(int32_t inNumber, LanguageValue& ioParameter, LanguageValue& outResult)
	{
		LanguageValue* parameters[] = { &ioParameter };
		CommandCallBlock block = MakeBlock(parameters, 1, outResult);
		block.commandNumber = inNumber;
		// Commands count from 1 and the table from 0, so command 1218 is handler 1217. The number
		// is not checked here; IsReady has to be asked first.
		GetLanguageCommandTable(false).fHandlers[inNumber - 1](block);
	}

	// A member function on its receiver, with literal parameters.
	void Member(VQzMemberFunctionBody inBody, VJSONArray* inReceiver, LanguageValue** inParameters, int32_t inCount, LanguageValue& outResult)
	{
		CommandCallBlock block = MakeBlock(inParameters, inCount, outResult);
		block.commandNumber = -1;
		inBody(inReceiver, block);
	}

private:
	// The block only borrows the cells, the parameter array and the frame, so they must outlive
	// the call. The caller still has to set commandNumber.
	CommandCallBlock MakeBlock(LanguageValue** inParameters, int32_t inCount, LanguageValue& outResult)
	{
		CommandCallBlock block;
		block.result = &outResult;
		block.frame = fFrame.get();
		block.params = inParameters;
		block.count = inCount;
		return block;
	}

	VListCodeDatabase fCode;
	BenchDatabase fDatabase;
	bool fStarted = false;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
	std::unique_ptr<calcblock> fFrame;
};

// About 10 MB: records with texts, numbers, booleans, nulls and a nested list.
const std::string& Document()
{
	static const std::string sDocument = [] {
		std::mt19937 random(3);
		std::string text = "[";
		// The size is tested before each record, so the text ends with the record that reaches
		// 10,000,000 bytes and overshoots by less than one record and the bracket.
		for (int i = 0; text.size() < 10 * 1000 * 1000; ++i) {
			if (i > 0)
				text += ",";
			text += "{\"id\":" + std::to_string(i) + ",\"name\":\"name " + std::to_string(random() % 100000) + " \\u00e9t\\u00e9\",\"price\":" + std::to_string(random() % 10000) + "." + std::to_string(random() % 100) + ",\"ok\":" + (random() % 2 ? "true" : "false") + ",\"note\":null,\"tags\":[\"a\",\"bb\",\"ccc\"]}";
		}
		return text + "]";
	}();
	return sDocument;
}

std::filesystem::path DocumentFile()
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / "qz_bench_document.json";
	// The temporary stream is destroyed at the end of this statement, which flushes and closes the
	// file before its path is handed out.
	std::ofstream(path, std::ios::binary) << Document();
	return path;
}

void BM_JSONTextToValue10MB(benchmark::State& ioState)
{
	BenchProcess process;
	if (!process.IsReady()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	VString text;
	text.FromUTF8(Document());
	for (auto _ : ioState) {
		// The parameter cell is filled inside the loop and counts in the time; decoding the UTF-8
		// above does not.
		StLanguageValue parameter;
		SetLanguageValueFromString(text, parameter.Get());
		StLanguageValue result;
		process.Command(kJSONTextToValue, parameter.Get(), result.Get());
		benchmark::DoNotOptimize(result->fKind);
	}
}
BENCHMARK(BM_JSONTextToValue10MB)->Unit(benchmark::kMillisecond);

void BM_JSONTextFromValue10MB(benchmark::State& ioState)
{
	BenchProcess process;
	if (!process.IsReady()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	VJSONValue json;
	if (VJSONImporter::ParseUTF8(Document(), json) != VE_OK) {
		ioState.SkipWithError("the document does not parse");
		return;
	}
	StLanguageValue value;
	bool owned = false;
	SetLanguageValueFromJSON(json, value.Get(), 0, &owned);
	for (auto _ : ioState) {
		StLanguageValue result;
		process.Command(kJSONTextFromValue, value.Get(), result.Get());
		benchmark::DoNotOptimize(result->fKind);
	}
}
BENCHMARK(BM_JSONTextFromValue10MB)->Unit(benchmark::kMillisecond);

void BM_OrderByNumbers(benchmark::State& ioState)
{
	BenchProcess process;
	if (!process.IsReady()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	std::mt19937 random(1);
	VRefPtr<VJSONArray> numbers(new VJSONArray, false);
	for (int32_t i = 0; i < kNumberCount; ++i)
		numbers->Push(VJSONValue(Real(random()) / 4096.0));
	for (auto _ : ioState) {
		StLanguageValue result;
		process.Member(&CollectionMembers::OrderBy, numbers.Get(), nullptr, 0, result.Get());
		benchmark::DoNotOptimize(result->fKind);
	}
}
BENCHMARK(BM_OrderByNumbers)->Unit(benchmark::kMillisecond);

void BM_FilterWithMethod(benchmark::State& ioState)
{
	BenchProcess process;
	if (!process.IsReady()) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	VRefPtr<VJSONArray> numbers(new VJSONArray, false);
	// The elements run from 0 to 99,999 and the method passes those above 50,000, so 49,999 of
	// them are kept.
	for (int32_t i = 0; i < kFilterCount; ++i)
		numbers->Push(VJSONValue(Real(i)));
	for (auto _ : ioState) {
		StLanguageValue name;
		SetLanguageValueFromString(VString("Is big"), name.Get());
		LanguageValue* parameters[] = { &name.Get() };
		StLanguageValue result;
		process.Member(&CollectionMembers::Filter, numbers.Get(), parameters, 1, result.Get());
		benchmark::DoNotOptimize(result->fKind);
	}
}
BENCHMARK(BM_FilterWithMethod)->Unit(benchmark::kMillisecond);

void BM_JSONLoadsPython3(benchmark::State& ioState)
{
	// The document is written while this argument is put together, before Python runs. The script
	// reads it before starting its clock.
	qzbench::RunPythonTimed(ioState, "json_loads",
		"import json, time\n"
		"text = open('"
			+ DocumentFile().string() + "', encoding='utf-8').read()\n"
			+ "start = time.perf_counter()\n"
			+ "value = json.loads(text)\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_JSONLoadsPython3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_JSONDumpsPython3(benchmark::State& ioState)
{
	// By default json.dumps escapes é and puts a space after commas and colons; these options give
	// compact text with é as it is.
	qzbench::RunPythonTimed(ioState, "json_dumps",
		"import json, time\n"
		"value = json.loads(open('"
			+ DocumentFile().string() + "', encoding='utf-8').read())\n"
			+ "start = time.perf_counter()\n"
			+ "text = json.dumps(value, ensure_ascii=False, separators=(',', ':'))\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_JSONDumpsPython3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SortedPython3Numbers(benchmark::State& ioState)
{
	qzbench::RunPythonTimed(ioState, "sorted_numbers",
		"import random, time\n"
		"random.seed(1)\n"
		"values = [random.getrandbits(32) / 4096.0 for _ in range("
			+ std::to_string(kNumberCount) + ")]\n"
			+ "start = time.perf_counter()\n"
			+ "ordered = sorted(values)\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_SortedPython3Numbers)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ComprehensionPython3Filter(benchmark::State& ioState)
{
	// Same values and same limit as the native filter: is_big is called 100,000 times and 49,999
	// elements are kept.
	qzbench::RunPythonTimed(ioState, "filter",
		"import time\n"
		"def is_big(value):\n"
		"    return value > 50000\n"
		"values = [float(i) for i in range("
			+ std::to_string(kFilterCount) + ")]\n"
			+ "start = time.perf_counter()\n"
			+ "big = [v for v in values if is_big(v)]\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_ComprehensionPython3Filter)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
