// BLOB commands as methods call them, beside Python 3: blob_compress with gzip at best and
// fastest (534 with -1, -2) and blob_expand (535) on 100 MB against zlib.compress (levels 9
// and 1), zlib.decompress and the gzip tool; the container's two methods on 10 MB (MB/s);
// blob_write_variable and blob_read_variable (532, 533) of a 1,000,000-element long array and
// a 100,000-element text array against pickle.dumps and pickle.loads.

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include "CommandProcess.h"
#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace ulmo;

namespace {

// Sizes are in decimal megabytes. They must stay below 2,147,483,648, because MakeBlob stores the
// size as a signed 32-bit number.
constexpr size_t kGzipData = 100 * 1000 * 1000;
constexpr size_t kContainerData = 10 * 1000 * 1000;
constexpr int32_t kLongElements = 1000000;
constexpr int32_t kTextElements = 100000;
constexpr int32_t kWriteVariable = 532;
constexpr int32_t kReadVariable = 533;
constexpr int32_t kCompress = 534;
constexpr int32_t kExpand = 535;
// Every command benchmark here asks IsReady for this number, while the commands it calls are 532
// to 535.
constexpr int32_t kHighestCommand = 606;

// Words of 2 to 9 letters with numbers among them: data that compresses about 3 to 1.
std::string SampleData(size_t inSize)
{
	// The fixed seed makes the bytes depend on the size alone, so the commands and the Python
	// scripts work on the same data.
	std::mt19937 random(5);
	std::string text;
	// The last round starts below inSize and adds at most 9 letters, 3 digits and a line feed, so
	// 32 spare bytes are enough to avoid a reallocation.
	text.reserve(inSize + 32);
	while (text.size() < inSize) {
		size_t length = 2 + random() % 8;
		for (size_t i = 0; i < length; ++i)
			text += char('a' + random() % 26);
		// About one word in seven is followed directly by a number below 1000 and a line feed, the
		// others by a space.
		text += (random() % 7 == 0) ? std::to_string(random() % 1000) + "\n" : " ";
	}
	// Cuts the overshoot to the exact size, if need be in the middle of a word.
	text.resize(inSize);
	return text;
}

// Gives the path of the sample data for the scripts, writing the file at first use. Each size has
// its own name.
const std::filesystem::path& DataFile(size_t inSize)
{
	static std::filesystem::path sPath;
	sPath = std::filesystem::temp_directory_path() / ("qz_bench_blob_" + std::to_string(inSize) + ".bin");
	// A file of the right length is reused without looking at its content, so after a change to
	// SampleData the old file must be deleted. The temporary stream closes at the end of the
	// statement, which leaves the file complete for its reader.
	if (!std::filesystem::exists(sPath) || std::filesystem::file_size(sPath) != inSize)
		std::ofstream(sPath, std::ios::binary) << SampleData(inSize);
	return sPath;
}

// Fills the cell field by field without releasing what it held, so it must be given a new or
// cleared cell.
void MakeBlob(const std::string& inBytes, LanguageValue& outCell)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	// A handle points to the pointer to the bytes, hence the dereference for the destination.
	std::memcpy(*handle, inBytes.data(), inBytes.size());
	outCell.fKind = lkBlob;
	outCell.fMode = 0;
	// The size is kept in the cell beside the handle, and both must describe the same bytes.
	CellSet<int32_t>(&outCell, kBlobSizeOffset, int32_t(inBytes.size()));
	SetCellHandle(outCell, kBlobHandleOffset, handle);
}

// The value lies in the cell itself with no handle behind it, so callers have nothing to clear
// afterwards.
void MakeLong(int32_t inValue, LanguageValue& outCell)
{
	outCell.fKind = lkLongInteger;
	outCell.fMode = 0;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

std::unique_ptr<qzbench::CommandProcess> BlobProcess()
{
	return std::make_unique<qzbench::CommandProcess>('b');
}

// The variable takes a BLOB of the bytes.
void SetVariableBlob(qzbench::CommandProcess& ioProcess, const std::string& inBytes)
{
	LanguageValue blob;
	MakeBlob(inBytes, blob);
	// The variable gets the BLOB and its handle; the local cell is not cleared here.
	ioProcess.SetVariable(blob);
}

// The command replaces the variable's bytes with their compressed form, so the plain data is put
// back before each call, outside the timing. The string stays unchanged and serves every
// iteration.
void CompressCommand(benchmark::State& ioState, size_t inSize, int32_t inKind)
{
	auto process = BlobProcess();
	if (!process->IsReady(kHighestCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	std::string data = SampleData(inSize);
	LanguageValue kind;
	MakeLong(inKind, kind);
	for (auto _ : ioState) {
		ioState.PauseTiming();
		SetVariableBlob(*process, data);
		ioState.ResumeTiming();
		process->Call(kCompress, { &kind }, 1);
	}
	// Counts the plain bytes, not the compressed ones. ExpandCommand does the same, so the rates
	// of the two directions can be compared.
	ioState.SetBytesProcessed(int64_t(ioState.iterations()) * int64_t(inSize));
}

void ExpandCommand(benchmark::State& ioState, size_t inSize, int32_t inKind)
{
	auto process = BlobProcess();
	if (!process->IsReady(kHighestCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	// The compressed form, made once by the command itself; each iteration expands a copy.
	std::string data = SampleData(inSize);
	LanguageValue kind;
	MakeLong(inKind, kind);
	SetVariableBlob(*process, data);
	// This one compression, like the making of the data, is outside the loop and does not count in
	// the time.
	process->Call(kCompress, { &kind }, 1);
	LanguageValue packed;
	// Gives the cell a defined kind before it is used as a destination.
	packed.fKind = lkUndefined;
	process->CopyVariable(packed);
	for (auto _ : ioState) {
		ioState.PauseTiming();
		LanguageValue copy;
		copy.fKind = lkUndefined;
		// Expanding replaces the variable's content, so the packed form is kept aside and each
		// iteration hands over a copy of it.
		AssignLanguageValue(packed, copy);
		process->SetVariable(copy);
		ioState.ResumeTiming();
		// No kind is passed: the command has only the packed bytes to tell how they were
		// compressed.
		process->Call(kExpand, {}, 1);
	}
	// Only the packed original is cleared here, since each copy went to the variable.
	ClearLanguageValue(packed);
	ioState.SetBytesProcessed(int64_t(ioState.iterations()) * int64_t(inSize));
}

void BM_BlobCompressGzipBest(benchmark::State& ioState) { CompressCommand(ioState, kGzipData, -1); }
// The iterations are fixed because each one works through 100,000,000 bytes; otherwise the library
// would choose their number itself.
BENCHMARK(BM_BlobCompressGzipBest)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_BlobCompressGzipFastest(benchmark::State& ioState) { CompressCommand(ioState, kGzipData, -2); }
BENCHMARK(BM_BlobCompressGzipFastest)->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_BlobExpandGzip(benchmark::State& ioState) { ExpandCommand(ioState, kGzipData, -1); }
BENCHMARK(BM_BlobExpandGzip)->Unit(benchmark::kMillisecond)->Iterations(3);
// The container methods get a tenth of the gzip data, so compare them with gzip by bytes per
// second and not by milliseconds.
void BM_BlobCompressContainerAR(benchmark::State& ioState) { CompressCommand(ioState, kContainerData, 1); }
BENCHMARK(BM_BlobCompressContainerAR)->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_BlobCompressContainerLZ3A(benchmark::State& ioState) { CompressCommand(ioState, kContainerData, 2); }
BENCHMARK(BM_BlobCompressContainerLZ3A)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BlobExpandContainerAR(benchmark::State& ioState) { ExpandCommand(ioState, kContainerData, 1); }
BENCHMARK(BM_BlobExpandContainerAR)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BlobExpandContainerLZ3A(benchmark::State& ioState) { ExpandCommand(ioState, kContainerData, 2); }
BENCHMARK(BM_BlobExpandContainerLZ3A)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds a script that reads the data file and runs inSetup before the clock starts, then times
// inOperation alone. inSetup must be empty or whole lines ending in a line feed; inOperation is a
// single expression without one, as it is placed after "result = ".
void RunPythonOnData(benchmark::State& ioState, const std::string& inName, const std::string& inSetup, const std::string& inOperation)
{
	const std::filesystem::path& data = DataFile(kGzipData);
	qzbench::RunPythonTimed(ioState, inName,
		"import gzip, pickle, subprocess, time, zlib\n"
		"data = open('"
			+ data.string() + "', 'rb').read()\n" + inSetup + "start = time.perf_counter()\n"
															  "result = "
			+ inOperation + "\n"
			+ "print(time.perf_counter() - start)\n");
}

void BM_ZlibCompress9Python3(benchmark::State& ioState) { RunPythonOnData(ioState, "zlib9", "", "zlib.compress(data, 9)"); }
BENCHMARK(BM_ZlibCompress9Python3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_ZlibCompress1Python3(benchmark::State& ioState) { RunPythonOnData(ioState, "zlib1", "", "zlib.compress(data, 1)"); }
BENCHMARK(BM_ZlibCompress1Python3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
// The compression is in the setup, so only zlib.decompress is timed, on data packed at level 9.
void BM_ZlibDecompressPython3(benchmark::State& ioState) { RunPythonOnData(ioState, "zlibd", "packed = zlib.compress(data, 9)\n", "zlib.decompress(packed)"); }
BENCHMARK(BM_ZlibDecompressPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_GzipTool9(benchmark::State& ioState)
{
	// The tool reads the file itself, so the time includes starting gzip and reading its input;
	// its output is thrown away. With check=True a failing gzip raises an error, and no time is
	// printed.
	RunPythonOnData(ioState, "gzip9", "path = '" + DataFile(kGzipData).string() + "'\n", "subprocess.run(['gzip', '-9', '-c', path], stdout=subprocess.DEVNULL, check=True)");
}
BENCHMARK(BM_GzipTool9)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_GzipTool1(benchmark::State& ioState)
{
	RunPythonOnData(ioState, "gzip1", "path = '" + DataFile(kGzipData).string() + "'\n", "subprocess.run(['gzip', '-1', '-c', path], stdout=subprocess.DEVNULL, check=True)");
}
BENCHMARK(BM_GzipTool1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// --- Variable images

void MakeLongArray(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	MakeLanguageArrayValue(outCell, lkLongArray, 0, kLongElements);
	std::mt19937 random(11);
	// Elements count from 1, so the last index is kLongElements itself.
	for (int32_t i = 1; i <= kLongElements; ++i)
		SetNumericArrayElementFromLong(outCell, i, int32_t(random()));
}

void MakeTextArray(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	InitStringArrayValue(outCell, kTextElements);
	// 8 bytes for each element, 800,000 in all: element 1 takes bytes 0 to 7, element 100,000
	// takes bytes 799,992 to 799,999.
	std::string words = SampleData(size_t(kTextElements) * 8);
	for (int32_t i = 1; i <= kTextElements; ++i) {
		VString text;
		// Cutting at fixed byte offsets works because the sample is plain ASCII; with longer UTF-8
		// characters a cut could split one. Spaces and line feeds can fall inside a text.
		text.FromUTF8(words.substr(size_t(i - 1) * 8, 8));
		SetTextArrayElement(outCell, i, text);
	}
}

// inMake chooses the kind of array, so long and text arrays share one measurement. The array is
// passed as an argument and the image goes to the process variable, which is where ReadImage
// fetches it.
void WriteImage(benchmark::State& ioState, void (*inMake)(LanguageValue&))
{
	auto process = BlobProcess();
	if (!process->IsReady(kHighestCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	LanguageValue array;
	inMake(array);
	// Nothing is restored between calls: the same array is written again each time, and it is
	// cleared only after the last one.
	for (auto _ : ioState)
		process->Call(kWriteVariable, { &array }, 2);
	ClearLanguageValue(array);
}

void ReadImage(benchmark::State& ioState, void (*inMake)(LanguageValue&))
{
	auto process = BlobProcess();
	if (!process->IsReady(kHighestCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	LanguageValue array;
	inMake(array);
	// The image is made once by the write command, before the loop. The array is then no longer
	// needed and is cleared before the reading starts.
	process->Call(kWriteVariable, { &array }, 2);
	ClearLanguageValue(array);
	LanguageValue image;
	image.fKind = lkUndefined;
	process->CopyVariable(image);
	// The image is an argument used again by every call, so it must live until the loop ends.
	for (auto _ : ioState)
		process->Call(kReadVariable, { &image }, 2);
	ClearLanguageValue(image);
}

void BM_BlobWriteVariableLongArray(benchmark::State& ioState) { WriteImage(ioState, &MakeLongArray); }
BENCHMARK(BM_BlobWriteVariableLongArray)->Unit(benchmark::kMillisecond);
void BM_BlobReadVariableLongArray(benchmark::State& ioState) { ReadImage(ioState, &MakeLongArray); }
BENCHMARK(BM_BlobReadVariableLongArray)->Unit(benchmark::kMillisecond);
void BM_BlobWriteVariableTextArray(benchmark::State& ioState) { WriteImage(ioState, &MakeTextArray); }
BENCHMARK(BM_BlobWriteVariableTextArray)->Unit(benchmark::kMillisecond);
void BM_BlobReadVariableTextArray(benchmark::State& ioState) { ReadImage(ioState, &MakeTextArray); }
BENCHMARK(BM_BlobReadVariableTextArray)->Unit(benchmark::kMillisecond);

// The image is pickled before the clock starts in every script, so that one script serves both
// directions: loads needs it, while dumps makes its own.
void RunPythonPickle(benchmark::State& ioState, const std::string& inName, const std::string& inMake, const std::string& inOperation)
{
	qzbench::RunPythonTimed(ioState, inName,
		"import pickle, random, time\n"
		"random.seed(11)\n"
			+ inMake + "image = pickle.dumps(value)\n"
					   "start = time.perf_counter()\n"
					   "result = "
			+ inOperation + "\n"
			+ "print(time.perf_counter() - start)\n");
}

// Both lines end in a line feed because the script goes on directly with "image = ". 31 random
// bits give values from 0 to 2,147,483,647.
const std::string kPythonLongs = "value = [random.getrandbits(31) for _ in range(" + std::to_string(kLongElements) + ")]\n";
// Each text has 8 characters, the length of the pieces in MakeTextArray, drawn from 26 letters and
// the space.
const std::string kPythonTexts = "value = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz ') for _ in range(8)) for _ in range(" + std::to_string(kTextElements) + ")]\n";

void BM_PickleDumpsLongsPython3(benchmark::State& ioState) { RunPythonPickle(ioState, "pickle_dl", kPythonLongs, "pickle.dumps(value)"); }
BENCHMARK(BM_PickleDumpsLongsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_PickleLoadsLongsPython3(benchmark::State& ioState) { RunPythonPickle(ioState, "pickle_ll", kPythonLongs, "pickle.loads(image)"); }
BENCHMARK(BM_PickleLoadsLongsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_PickleDumpsTextsPython3(benchmark::State& ioState) { RunPythonPickle(ioState, "pickle_dt", kPythonTexts, "pickle.dumps(value)"); }
BENCHMARK(BM_PickleDumpsTextsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
void BM_PickleLoadsTextsPython3(benchmark::State& ioState) { RunPythonPickle(ioState, "pickle_lt", kPythonTexts, "pickle.loads(image)"); }
BENCHMARK(BM_PickleLoadsTextsPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
