#pragma once

// The statistics a quick report's break and cross-table calculations accumulate for a
// column, value by value: count (undefined samples included), minimum, maximum, sum and the
// sum of squares of the defined samples. Any NaN is an undefined sample.

#include "platform/base/VValue.h"

#include <cstdint>
#include <memory>
#include <vector>

// The statistics a column asks for, one bit each.
enum ReportStatisticFlags : uint32_t {
	kReportSum = 0x01,
	kReportAverage = 0x02,
	kReportMinimum = 0x04,
	kReportMaximum = 0x08,
	kReportCount = 0x10,
	kReportStandardDeviation = 0x20
};

// The quiet NaN report slots hold before they have a value (bits 0x7FF8FFFF00000014).
double GetUndefinedReportReal();

using ReportValues = std::vector<std::unique_ptr<ulmo::VValueSingle>>;

class ReportValueStatistics {
public:
	void Add(double inSample);
	void Merge(const ReportValueStatistics& inOther);

	int32_t Count() const { return fCount; }
	double Minimum() const { return fMinimum; }
	double Maximum() const { return fMaximum; }
	double Sum() const { return fSum; }
	double SumOfSquares() const { return fSumOfSquares; }
	// Sum / count (undefined samples counted); 0 without samples.
	double Average() const;
	// 0 below two samples.
	double StandardDeviation() const;

	// outValues emptied, then for the flags set: sum, average, minimum and maximum (with
	// samples), the count as decimal text, the standard deviation (two samples or more). For a
	// time column (kind 11) the statistics but the count are durations of whole seconds, for a
	// date column (kind 4) minimum and maximum are dates; reals otherwise. The flags.
	uint32_t AppendResults(uint32_t inFlags, uint8_t inColumnKind, ReportValues& outValues) const;

private:
	int32_t fCount = 0;
	// Undefined until a defined sample comes, so that undefined first samples leave no bound.
	double fMinimum = GetUndefinedReportReal();
	double fMaximum = GetUndefinedReportReal();
	double fSum = 0;
	double fSumOfSquares = 0;
};
