// Operator hot paths of expression evaluation: long + long, real * real, real comparison
// through the root's precision, and text comparison in Mac and Unicode modes.

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/Operators.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// A minimal root: it holds the comparison precision itself and makes no contexts, as Context()
// builds each BenchContext directly.
class BenchRoot : public VDBLanguageRoot {
public:
	explicit BenchRoot(bool inUnicodeMode)
		: VDBLanguageRoot(nullptr, nullptr, inUnicodeMode)
	{}
	void SetRealComparisonPrecision(double inPrecision) override { fPrecision = inPrecision; }
	double GetRealComparisonPrecision() const override { return fPrecision; }
	VDBLanguageContext* NewContext(VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }

private:
	double fPrecision = 1e-6;
};

// A context with no variables and no methods. The benchmarks pass operands as ready cells, so
// variable access reports failure, while evaluating a formula or running a method does nothing and
// returns 0.
class BenchContext : public VDBLanguageContext {
public:
	explicit BenchContext(VDBLanguageRoot* inRoot)
		: VDBLanguageContext(inRoot, nullptr, nullptr)
		, fOwnRoot(inRoot)
	{}
	VDBLanguageRoot* GetLanguageRoot() const override { return fOwnRoot; }
	bool GetVariableValue(uint8_t, const uint8_t*, uint32_t, LanguageValue&, bool& outError, void*, void*) override
	{
		outError = true;
		return false;
	}
	int32_t SetVariableValue(uint8_t, const uint8_t*, uint32_t, const LanguageValue&, int32_t, void*, void*) override { return -1; }
	int32_t AssignVariable(uint8_t, const uint8_t*, uint32_t, const LanguageValue&) override { return -1; }
	bool MarkVariable(uint8_t, const uint8_t*) override { return false; }
	int16_t EvaluateFormula(calcblock&, MemHandle, LanguageValue*) override { return 0; }
	int16_t ExecuteMethod(calcblock&, VCodeDescriptor*) override { return 0; }

private:
	// Not deleted here, so the root must outlive the context.
	VDBLanguageRoot* fOwnRoot;
};

// A root and a context that live for the whole run.
VDBLanguageContext* Context(bool inUnicodeMode)
{
	// The first call makes both pairs, whichever mode is asked for; later calls only pick one.
	static VDBLanguageContext* sMac = new BenchContext(new BenchRoot(false));
	static VDBLanguageContext* sUnicode = new BenchContext(new BenchRoot(true));
	return inUnicodeMode ? sUnicode : sMac;
}

void BM_LongPlusLong(benchmark::State& state)
{
	LanguageValue left, right, result;
	// Kind and value are set separately and have to agree: here an int32_t at kValueOffset. The
	// sum, 124,245, fits that type.
	left.fKind = right.fKind = lkLongInteger;
	CellSet<int32_t>(&left, kValueOffset, 123456);
	CellSet<int32_t>(&right, kValueOffset, 789);
	for (auto _ : state) {
		benchmark::DoNotOptimize(ApplyOperator(left, right, OpPlus, result, false, Context(false)));
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_LongPlusLong);

void BM_RealTimesReal(benchmark::State& state)
{
	LanguageValue left, right, result;
	left.fKind = right.fKind = lkReal;
	// Both factors and the product, 4.375, are exact in binary.
	CellSet<double>(&left, kValueOffset, 1.25);
	CellSet<double>(&right, kValueOffset, 3.5);
	for (auto _ : state) {
		benchmark::DoNotOptimize(ApplyOperator(left, right, OpMultiply, result, false, Context(false)));
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_RealTimesReal);

void BM_RealEqualsReal(benchmark::State& state)
{
	LanguageValue left, right, result;
	left.fKind = right.fKind = lkReal;
	// The two values differ by about 5.6e-17, far below the root's 1e-6, yet their bits are not
	// the same, so a bitwise comparison would call them unequal.
	CellSet<double>(&left, kValueOffset, 0.30000000000000004);
	CellSet<double>(&right, kValueOffset, 0.3);
	for (auto _ : state) {
		benchmark::DoNotOptimize(ApplyOperator(left, right, OpEqual, result, false, Context(false)));
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_RealEqualsReal);

void MakeFixedText(LanguageValue& outCell, const std::string& inBytes)
{
	// A Pascal text keeps its length in one byte, which limits it to 255 characters; with that
	// byte the buffer takes 256.
	InitLanguageValue(lkFixedPascalText, 255, outCell);
	CopyBytesToPascal(inBytes.data(), int32_t(inBytes.size()), CellBytes(outCell) + kFixedTextOffset, 256, false);
}

// Argument 0: Mac mode, 1: Unicode mode. Texts that differ only at the end.
void BM_TextLessThanText(benchmark::State& state)
{
	bool unicode = state.range(0) != 0;
	LanguageValue left, right, result;
	MakeFixedText(left, "Customer name: Johnson & Sons, 42 Main Street");
	// All 45 characters of the left text match before the extra s decides, so the comparison has
	// to walk the whole text.
	MakeFixedText(right, "Customer name: Johnson & Sons, 42 Main Streets");
	for (auto _ : state) {
		int16_t error = ApplyOperator(left, right, OpLess, result, false, Context(unicode));
		benchmark::DoNotOptimize(error);
		// Resets the result before the next pass; this is part of the timed work.
		ClearLanguageValue(result);
	}
}
BENCHMARK(BM_TextLessThanText)->Arg(0)->Arg(1);

void BM_TextEqualsPattern(benchmark::State& state)
{
	bool unicode = state.range(0) != 0;
	LanguageValue left, right, result;
	MakeFixedText(left, "Customer name: Johnson & Sons, 42 Main Street");
	// The left text starts with the same 22 characters, so the comparison has to get as far as the
	// @ before it can be decided.
	MakeFixedText(right, "Customer name: Johnson@");
	for (auto _ : state) {
		int16_t error = ApplyOperator(left, right, OpEqual, result, false, Context(unicode));
		benchmark::DoNotOptimize(error);
		ClearLanguageValue(result);
	}
}
BENCHMARK(BM_TextEqualsPattern)->Arg(0)->Arg(1);

} // namespace
