// List box cells' display texts: a million real cells through "###,##0.00" and a million date
// cells through the short date format, beside ICU formatting the same values with the same
// patterns (unum_formatDouble, udat_format).

#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <benchmark/benchmark.h>

#include <unicode/udat.h>
#include <unicode/unum.h>

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kCells = 1000000;
const char16_t kNumberPattern[] = u"###,##0.00";
const char16_t kDatePattern[] = u"M/d/yy";

// Runs from -1234567.5 at row 0 to 36015395.25 at row 999999, turning positive at row 33143
// (9.25), so negative values and grouped thousands both occur. Quarters are exact in a double.
double RealOfRow(int inRow) { return inRow * 37.25 - 1234567.5; }
// Days from 1970 spread over a few centuries.
sLONG8 MillisecondsOfRow(int inRow) { return sLONG8((inRow * 7919LL) % 80000 - 20000) * 86400000LL; }

// Made at the first call and kept for the run. The call is an argument of FormatCells, so building
// the million cells happens before the timed loop.
const std::vector<std::unique_ptr<VGridCellValue>>& RealCells()
{
	static const auto cells = [] {
		std::vector<std::unique_ptr<VGridCellValue>> made;
		made.reserve(kCells);
		for (int i = 0; i < kCells; ++i)
			made.push_back(std::make_unique<VGridCellValue>(VReal(RealOfRow(i))));
		return made;
	}();
	return cells;
}

const std::vector<std::unique_ptr<VGridCellValue>>& DateCells()
{
	static const auto cells = [] {
		std::vector<std::unique_ptr<VGridCellValue>> made;
		made.reserve(kCells);
		for (int i = 0; i < kCells; ++i) {
			VTime time;
			// Dates before 1970 come in as negative values: row 0 is day -20000 and row 1 is day
			// 7919 - 20000 = -12081.
			time.FromMillisecondsSince1970(MillisecondsOfRow(i));
			made.push_back(std::make_unique<VGridCellValue>(time));
		}
		return made;
	}();
	return cells;
}

// Every cell's display text through the format, once an iteration.
void FormatCells(benchmark::State& ioState, const std::vector<std::unique_ptr<VGridCellValue>>& inCells, const VGridFormat& inFormat)
{
	// One string receives every text, as the ICU side writes into one buffer.
	VString text;
	for (auto _ : ioState) {
		for (const auto& cell : inCells) {
			cell->FormatForDisplay(text, inFormat);
			benchmark::DoNotOptimize(text.GetLength());
		}
	}
	// One item is one cell, so the rates of all four benchmarks compare directly.
	ioState.SetItemsProcessed(ioState.iterations() * kCells);
}

void BM_GridRealCells(benchmark::State& state)
{
	VGridFormat format;
	format.SetNumericFormat(VString(std::u16string_view(kNumberPattern)));
	FormatCells(state, RealCells(), format);
}
BENCHMARK(BM_GridRealCells)->Unit(benchmark::kMillisecond);

void BM_ICURealCells(benchmark::State& state)
{
	UErrorCode status = U_ZERO_ERROR;
	// The -1 says the pattern ends at its null. The locale is fixed, so the separators do not
	// depend on the machine.
	UNumberFormat* format = unum_open(UNUM_PATTERN_DECIMAL, reinterpret_cast<const UChar*>(kNumberPattern), -1, "en_US", nullptr, &status);
	// Ample room: the longest texts, such as "-1,234,567.50", take 13 units.
	UChar text[64];
	for (auto _ : state) {
		for (int i = 0; i < kCells; ++i) {
			// ICU calls return at once when handed a failed status, so without this reset one
			// failure would turn the remaining calls into no-ops and flatter the time.
			status = U_ZERO_ERROR;
			benchmark::DoNotOptimize(unum_formatDouble(format, RealOfRow(i), text, 64, nullptr, &status));
		}
	}
	unum_close(format);
	state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ICURealCells)->Unit(benchmark::kMillisecond);

void BM_GridDateCells(benchmark::State& state)
{
	FormatCells(state, DateCells(), VGridFormat()); // the short date format
}
BENCHMARK(BM_GridDateCells)->Unit(benchmark::kMillisecond);

void BM_ICUDateCells(benchmark::State& state)
{
	UErrorCode status = U_ZERO_ERROR;
	// The values are midnights in UTC; a zone west of it would show the day before. UDAT_PATTERN
	// for both styles makes ICU use the given pattern.
	UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US", u"UTC", -1, reinterpret_cast<const UChar*>(kDatePattern), -1, &status);
	UChar text[64];
	for (auto _ : state) {
		for (int i = 0; i < kCells; ++i) {
			status = U_ZERO_ERROR;
			benchmark::DoNotOptimize(udat_format(format, UDate(MillisecondsOfRow(i)), text, 64, nullptr, &status));
		}
	}
	udat_close(format);
	state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ICUDateCells)->Unit(benchmark::kMillisecond);

} // namespace
