/*
 * Accumulates column samples into running totals and turns them into typed values on request. Add
 * takes in one sample and Merge the totals of another accumulator; average and standard deviation
 * are worked out from the totals when asked for, so the samples themselves are not kept. A NaN
 * sample raises the count but leaves the sums and bounds as they are.
 */
#include "printing/ReportValueStatistics.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <bit>
#include <cmath>
#include <string>

using namespace ulmo;

namespace {

constexpr uint8_t kTimeColumn = 11;
constexpr uint8_t kDateColumn = 4;

// The comparisons that take the defined side when one side is NaN.
double DefinedMax(double inA, double inB)
{
	// With both sides NaN the result is NaN, so a bound stays undefined until a defined sample
	// comes.
	return std::isnan(inA) ? inB : std::isnan(inB) ? inA : std::max(inA, inB);
}

double DefinedMin(double inA, double inB)
{
	return std::isnan(inA) ? inB : std::isnan(inB) ? inA : std::min(inA, inB);
}

// A time is cut to whole seconds and given in milliseconds: 90.7 becomes 90000. The date form
// needs inDateable as well as the column kind, because a sum, average or deviation of date stamps
// is not itself a date.
std::unique_ptr<VValueSingle> StatisticValue(double inValue, uint8_t inColumnKind, bool inDateable)
{
	if (inColumnKind == kTimeColumn)
		return std::make_unique<VDuration>(sLONG8(inValue) * 1000);
	if (inColumnKind == kDateColumn && inDateable) {
		auto date = std::make_unique<VTime>();
		date->FromStamp(sLONG8(uint64_t(inValue)));
		return date;
	}
	auto real = std::make_unique<VReal>();
	real->Set(inValue);
	return real;
}

} // namespace

double GetUndefinedReportReal()
{
	return std::bit_cast<double>(uint64_t(0x7FF8FFFF00000014ULL));
}

void ReportValueStatistics::Add(double inSample)
{
	if (std::isnan(inSample)) {
		++fCount;
		return;
	}
	// Only a defined first sample comes here. After an undefined one the count is already 1, and
	// the code below takes the bounds from NaN and adds to sums of 0, with the same result.
	if (fCount == 0) {
		fMinimum = fMaximum = fSum = inSample;
		fSumOfSquares = inSample * inSample;
		fCount = 1;
		return;
	}
	fSum += inSample;
	fMaximum = DefinedMax(fMaximum, inSample);
	fMinimum = DefinedMin(fMinimum, inSample);
	++fCount;
	fSumOfSquares += inSample * inSample;
}

void ReportValueStatistics::Merge(const ReportValueStatistics& inOther)
{
	// An accumulator without samples takes over the other whole. The opposite case needs no test:
	// zero sums and NaN bounds change nothing below.
	if (fCount == 0) {
		*this = inOther;
		return;
	}
	fSum += inOther.fSum;
	fSumOfSquares += inOther.fSumOfSquares;
	fCount += inOther.fCount;
	fMaximum = DefinedMax(fMaximum, inOther.fMaximum);
	fMinimum = DefinedMin(fMinimum, inOther.fMinimum);
}

double ReportValueStatistics::Average() const
{
	// The samples 4, NaN and 8 give 12 / 3 = 4, not 6.
	return fCount == 0 ? 0.0 : fSum / fCount;
}

double ReportValueStatistics::StandardDeviation() const
{
	if (fCount < 2)
		return 0.0;
	// Sample variance, dividing by the count less one: 2, 4 and 6 have squares summing to 56 and
	// mean 4, so (56 - 48) / 2 = 4 and the deviation is 2. For nearly equal samples rounding can
	// bring the difference slightly below 0, which the test on the next line keeps from the square
	// root.
	const double mean = Average();
	const double variance = (fSumOfSquares - fCount * mean * mean) / (fCount - 1);
	return variance > 0 ? std::sqrt(variance) : 0.0;
}

uint32_t ReportValueStatistics::AppendResults(uint32_t inFlags, uint8_t inColumnKind, ReportValues& outValues) const
{
	outValues.clear();
	if (fCount != 0) {
		if (inFlags & kReportSum)
			outValues.push_back(StatisticValue(fSum, inColumnKind, false));
		if (inFlags & kReportAverage)
			outValues.push_back(StatisticValue(Average(), inColumnKind, false));
		if (inFlags & kReportMinimum)
			outValues.push_back(StatisticValue(fMinimum, inColumnKind, true));
		if (inFlags & kReportMaximum)
			outValues.push_back(StatisticValue(fMaximum, inColumnKind, true));
	}
	// Outside the test above, so an empty accumulator still yields "0". The list can therefore
	// hold fewer values than there are flags set, while the flags returned are the ones passed in.
	if (inFlags & kReportCount)
		outValues.push_back(std::make_unique<VString>(std::string_view(std::to_string(fCount))));
	if ((inFlags & kReportStandardDeviation) && fCount >= 2)
		outValues.push_back(StatisticValue(StandardDeviation(), inColumnKind, false));
	return inFlags;
}
