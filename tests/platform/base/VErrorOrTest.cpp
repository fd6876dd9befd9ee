/*
 * Checks that errors travel through return values without being lost, and that cleanup and checks
 * run when they should. Small readers call one another through QZ_TRY, which yields the value on
 * success and otherwise returns the failure from the calling function, converted to that
 * function's own return type. The steps and counts they record on the way show where a chain
 * stopped. The remaining tests cover scope guards and the aborting checks.
 */
#include "platform/base/VAssert.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VScopeGuard.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace ulmo;

namespace {

constexpr VError kBadDigit = MakeVError(MakeOsType("test"), 1);
constexpr VError kTooLong = MakeVError(MakeOsType("test"), 2);

// A small reader chain in the three shapes QZ_TRY serves.
ErrorOr<int> ReadDigit(char inCharacter)
{
	if (inCharacter < '0' || inCharacter > '9')
		return VFailure(kBadDigit);
	return inCharacter - '0';
}

ErrorOr<int> ReadNumber(const std::string& inText, std::vector<std::string>& ioSteps)
{
	// Checked before any digit is read, so "1234" fails with no step recorded and the number stays
	// at 999 or less. An empty text passes and gives 0.
	if (inText.size() > 3)
		return VFailure(kTooLong);
	int number = 0;
	for (char c : inText) {
		// For "12" the number goes from 0 to 1 to 12. A bad digit leaves the function here, before
		// its step is recorded, while the steps of earlier digits stay in ioSteps.
		number = number * 10 + QZ_TRY(ReadDigit(c));
		ioSteps.push_back(std::string(1, c));
	}
	return number;
}

VError SumNumbers(const std::vector<std::string>& inTexts, int& outSum, std::vector<std::string>& ioSteps)
{
	// Reset first, so an empty list gives 0. After a failure outSum keeps the sum of the texts
	// before it: "4", "x5", "6" leaves 4.
	outSum = 0;
	for (const std::string& text : inTexts)
		outSum += QZ_TRY(ReadNumber(text, ioSteps));
	return VE_OK;
}

VError CheckLength(const std::string& inText) { return inText.size() > 3 ? kTooLong : VE_OK; }

ErrorOr<void> CheckAll(const std::vector<std::string>& inTexts, int& ioChecked)
{
	for (const std::string& text : inTexts) {
		QZ_TRY(CheckLength(text)); // a VError code into an ErrorOr
		// Reached only by texts that passed, so the one refused is not counted.
		++ioChecked;
	}
	return {};
}

int16_t LanguageStep(int16_t inError, int& ioCalls)
{
	++ioCalls;
	return inError;
}

// Here QZ_TRY works on plain numbers: 0 goes on, and any other value, negative or positive, is
// returned unchanged.
int16_t LanguageChain(int16_t inFirst, int16_t inSecond, int& ioCalls)
{
	QZ_TRY(LanguageStep(inFirst, ioCalls));
	QZ_TRY(LanguageStep(inSecond, ioCalls));
	return 0;
}

TEST(ErrorOr, QzTryPassesValuesOnAndStopsAtTheFirstFailure)
{
	struct Row {
		std::vector<std::string> texts;
		VError error;
		int sum;
		std::vector<std::string> steps;
	};
	const Row rows[] = {
		{ { "12", "3" }, VE_OK, 15, { "1", "2", "3" } },
		{ {}, VE_OK, 0, {} },
		{ { "4", "x5", "6" }, kBadDigit, 4, { "4" } },
		{ { "7", "1234", "6" }, kTooLong, 7, { "7" } },
	};
	for (const Row& row : rows) {
		// A value no row expects, which shows that the sum is set even when there are no texts.
		int sum = -1;
		std::vector<std::string> steps;
		EXPECT_EQ(SumNumbers(row.texts, sum, steps), row.error);
		EXPECT_EQ(sum, row.sum);
		EXPECT_EQ(steps, row.steps) << "nothing runs after the failure";
	}
}

TEST(ErrorOr, HoldsAValueOrAFailure)
{
	std::vector<std::string> steps;
	ErrorOr<int> good = ReadNumber("42", steps);
	ASSERT_TRUE(good);
	EXPECT_EQ(good.GetError(), VE_OK);
	EXPECT_EQ(good.GetValue(), 42);
	ErrorOr<int> bad = ReadNumber("4x", steps);
	EXPECT_TRUE(bad.IsError());
	EXPECT_EQ(bad.GetError(), kBadDigit);
	EXPECT_EQ(bad.ValueOr(-1), -1);

	// Values that own memory move in and out.
	ErrorOr<std::unique_ptr<VString>> owned(std::make_unique<VString>("text"));
	// Moves the pointer out, as a unique_ptr cannot be copied; "taken" owns the string from here
	// on.
	std::unique_ptr<VString> taken = owned.ReleaseValue();
	ASSERT_TRUE(taken);
	EXPECT_EQ(taken->ToUTF8(), "text");
	ErrorOr<VString> literal("from a literal");
	EXPECT_EQ(literal->ToUTF8(), "from a literal");

	int checked = 0;
	EXPECT_FALSE(CheckAll({ "a", "bb" }, checked).IsError());
	EXPECT_EQ(checked, 2);
	checked = 0;
	ErrorOr<void> refused = CheckAll({ "a", "toolong", "c" }, checked);
	EXPECT_EQ(refused.GetError(), kTooLong);
	EXPECT_EQ(checked, 1);

	// An error code never passes for a value, nor a value for a failure.
	static_assert(!std::is_convertible_v<VError, ErrorOr<int>>);
	static_assert(!std::is_convertible_v<VError, ErrorOr<void>>);
	// Even where the value type is itself VError, a failure must be spelled as VFailure, which
	// keeps the two apart.
	static_assert(std::is_convertible_v<VFailure, ErrorOr<VError>>);
}

TEST(ErrorOr, QzTryStillPassesLanguageErrorNumbersOn)
{
	struct Row {
		int16_t first, second, result;
		int calls;
	};
	// In the second row the chain stops after one call; in the third the failure comes from the
	// last step, so both ran.
	const Row rows[] = { { 0, 0, 0, 2 }, { -10, 0, -10, 1 }, { 0, 53, 53, 2 } };
	for (const Row& row : rows) {
		int calls = 0;
		EXPECT_EQ(LanguageChain(row.first, row.second, calls), row.result);
		EXPECT_EQ(calls, row.calls);
	}
}

TEST(ScopeGuard, RunsOnEveryWayOutUnlessDismissed)
{
	std::vector<std::string> log;
	auto work = [&](bool inFail, bool inDismiss) -> VError {
		log.push_back("push");
		// Made right after the push it undoes, so every later way out runs it. It runs at the end
		// of the scope, which puts "pop" after "done".
		StScopeGuard pop([&] { log.push_back("pop"); });
		if (inFail)
			return kBadDigit;
		if (inDismiss)
			pop.Dismiss();
		log.push_back("done");
		return VE_OK;
	};
	EXPECT_EQ(work(true, false), kBadDigit);
	EXPECT_EQ(log, (std::vector<std::string>{ "push", "pop" }));
	log.clear();
	EXPECT_EQ(work(false, false), VE_OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "push", "done", "pop" }));
	log.clear();
	EXPECT_EQ(work(false, true), VE_OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "push", "done" }));

	log.clear();
	try {
		StScopeGuard pop([&] { log.push_back("pop"); });
		throw std::runtime_error("thrown");
	} catch (const std::runtime_error&) {
		log.push_back("caught");
	}
	EXPECT_EQ(log, (std::vector<std::string>{ "pop", "caught" })) << "unwinding runs the guard first";
}

TEST(ChecksDeathTest, VerifyAbortsWithTheConditionAndAssertFollowsTheBuild)
{
	// In this style the child process runs the test again from its start up to the death
	// statement, so the lines before it must give the same result there.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	int evaluated = 0;
	QZ_VERIFY(++evaluated == 1);
	EXPECT_EQ(evaluated, 1) << "a passing check evaluates its condition once";
	EXPECT_DEATH(QZ_VERIFY(evaluated == 2), "check failed: evaluated == 2");
	// Asking a failure for its value aborts rather than returning something made up; callers test
	// it first or use ValueOr.
	EXPECT_DEATH(ErrorOr<int>(VFailure(kBadDigit)).GetValue(), "check failed");
	EXPECT_DEATH(VFailure{ VE_OK }, "check failed: inCode != VE_OK") << "a failure is never VE_OK";

	// The condition changes a variable to reveal whether it ran. Work the program needs must not
	// sit inside QZ_ASSERT, as it vanishes when assertions are off; QZ_VERIFY evaluates it in
	// either build.
	QZ_ASSERT(++evaluated == 2);
	if (QZ_ASSERTS_ON) {
		EXPECT_EQ(evaluated, 2);
		EXPECT_DEATH(QZ_ASSERT(evaluated == 0), "check failed: evaluated == 0");
	} else {
		EXPECT_EQ(evaluated, 1) << "an assertion that is off never evaluates its condition";
	}
}

} // namespace
