// Column statistics of quick reports: undefined samples counted but not summed, results
// appended only when they mean something, merges of partial accumulators.

#include "printing/ReportValueStatistics.h"

#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Adds the samples in the order given, which matters where an undefined one comes first.
ReportValueStatistics Of(std::initializer_list<double> inSamples)
{
	ReportValueStatistics statistics;
	for (double sample : inSamples)
		statistics.Add(sample);
	return statistics;
}

// Turns the values into plain strings, so that a whole result list, its order included, can be
// compared at once.
std::vector<std::string> Texts(const ReportValues& inValues)
{
	std::vector<std::string> texts;
	for (const auto& value : inValues) {
		ulmo::VString text;
		value->GetString(text);
		texts.push_back(text.ToUTF8());
	}
	return texts;
}

} // namespace

TEST(ReportValueStatistics, UndefinedSamplesCountButAreNotSummed)
{
	const ReportValueStatistics statistics = Of({ 2, std::nan(""), 4 });
	EXPECT_EQ(statistics.Count(), 3);
	EXPECT_EQ(statistics.Sum(), 6);
	EXPECT_EQ(statistics.Minimum(), 2);
	EXPECT_EQ(statistics.Maximum(), 4);
	// The undefined sample counts in the divisor: 6 / 3 = 2, not 6 / 2 = 3.
	EXPECT_EQ(statistics.Average(), 2);
	EXPECT_EQ(statistics.SumOfSquares(), 20);
	// The divisor is one less than the count: around the mean 3 the squared deviations add up to
	// 2, and 2 / 1 gives the root of 2. A single sample would divide by zero, so it gives 0.
	EXPECT_DOUBLE_EQ(Of({ 2, 4 }).StandardDeviation(), std::sqrt(2.0));
	EXPECT_EQ(Of({ 5 }).StandardDeviation(), 0);
	const double undefined = GetUndefinedReportReal();
	uint64_t bits = 0;
	// The bits are compared because a NaN is not equal even to itself.
	std::memcpy(&bits, &undefined, sizeof(bits));
	EXPECT_EQ(bits, 0x7FF8FFFF00000014ULL);
	EXPECT_EQ(Of({ undefined, 7 }).Minimum(), 7) << "a first undefined sample leaves no minimum";
}

TEST(ReportValueStatistics, ResultsAreAppendedOnlyWhenTheyMeanSomething)
{
	ReportValues values;
	// A leftover value shows that the list is emptied before results go in.
	values.push_back(std::make_unique<ulmo::VString>("stale"));
	// The return value is the set that was asked for, all six bits, although just the count was
	// appended.
	EXPECT_EQ(ReportValueStatistics().AppendResults(0x3F, 1, values), 0x3Fu);
	EXPECT_EQ(Texts(values), std::vector<std::string>{ "0" }) << "an empty accumulator: the count only";
	Of({ 3 }).AppendResults(0x3F, 1, values);
	EXPECT_EQ(values.size(), 5u) << "one sample: no standard deviation";
	// The mask names the count first, yet the maximum 4 comes before the count 2.
	Of({ 2, 4 }).AppendResults(kReportCount | kReportMaximum, 1, values);
	EXPECT_EQ(Texts(values), (std::vector<std::string>{ "4", "2" })) << "in the order of the statistics";
	// 90 + 30 = 120 seconds, which the duration reports as 120000 milliseconds.
	Of({ 90, 30 }).AppendResults(kReportSum, 11, values);
	ASSERT_EQ(values.size(), 1u);
	auto* duration = dynamic_cast<ulmo::VDuration*>(values.front().get());
	ASSERT_NE(duration, nullptr) << "a time column's sum is a duration";
	EXPECT_EQ(duration->ConvertToMilliseconds(), 120000);
}

TEST(ReportValueStatistics, MergesAddPartialAccumulators)
{
	ReportValueStatistics empty;
	const ReportValueStatistics part = Of({ 1, 5 });
	// An empty accumulator has to take over the other's minimum; starting from zero would give 0
	// here and not 1.
	empty.Merge(part);
	EXPECT_EQ(empty.Count(), part.Count());
	EXPECT_EQ(empty.Sum(), part.Sum());
	EXPECT_EQ(empty.SumOfSquares(), part.SumOfSquares());
	EXPECT_EQ(empty.Minimum(), part.Minimum());
	EXPECT_EQ(empty.Maximum(), part.Maximum());
	// Both extremes come from the merged part: 3 lies between -2 and 10. The sum is 3 - 2 + 10 =
	// 11.
	ReportValueStatistics whole = Of({ 3 });
	whole.Merge(Of({ -2, 10 }));
	EXPECT_EQ(whole.Count(), 3);
	EXPECT_EQ(whole.Sum(), 11);
	EXPECT_EQ(whole.Minimum(), -2);
	EXPECT_EQ(whole.Maximum(), 10);
}
