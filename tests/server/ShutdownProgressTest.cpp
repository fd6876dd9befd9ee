// The shutdown progress: the seconds left (or what is given without a deadline) in an
// "Shutting Down Server" session, balloons only in the background and only for news, the
// operator's stop seen on an interruptible indicator only, and a fresh session after an end.

#include "app/server/VShutdownProgressIndicator.h"
#include "platform/win/VTrayObject.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Exercises VShutdownProgressIndicator by calling Progress with a deadline or a plain figure and
// then looking at what is shown. Level reads progress level 0 through a session info owned by the
// caller; use the reference it returns while that object lives and before it is filled again.
// Progress answers whether the operator asked to stop. GetProgressIndicator is null once a session
// has ended, and GetTrayObject stays null until there is a balloon to show.
const VProgressIndicatorInfo& Level(const VQzProgressIndicator& inIndicator, VProgressSessionInfo& outInfo)
{
	EXPECT_TRUE(inIndicator.GetProgressInfo(outInfo));
	// Static because a reference to it is returned; a missing level then gives the caller default
	// values instead of a null pointer.
	static const VProgressIndicatorInfo kNone;
	const VProgressIndicatorInfo* level = outInfo.GetInfo(0);
	return level ? *level : kNone;
}

} // namespace

TEST(ShutdownProgress, WithoutADeadlineTheGivenFigureIsShownAsIs)
{
	VShutdownProgressIndicator indicator(true, false, {});
	EXPECT_FALSE(indicator.Progress(nullptr, 3, VString("3 users left")));
	VQzProgressIndicator* shown = indicator.GetProgressIndicator();
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->GetTitle().ToUTF8(), "Shutting Down Server");
	EXPECT_NE(shown->GetProgressType(), kProgressThermometers) << "a count, no thermometer";
	VProgressSessionInfo info;
	// Without a deadline the first figure serves as the maximum as well as the value.
	EXPECT_EQ(Level(*shown, info).fMax, 3);
	EXPECT_EQ(Level(*shown, info).fValue, 3);
	EXPECT_FALSE(indicator.Progress(nullptr, 2, VString("2 users left")));
	EXPECT_EQ(indicator.GetProgressIndicator(), shown) << "one session";
	EXPECT_EQ(Level(*shown, info).fValue, 2);
	EXPECT_EQ(Level(*shown, info).fMessage.ToUTF8(), "2 users left");
}

TEST(ShutdownProgress, ADeadlineShowsTheSecondsLeft)
{
	VShutdownProgressIndicator indicator(true, false, {});
	VTime deadline = VTime::Now();
	// Half a second above the minute: counted in whole seconds this gives 60 at once and 59 if the
	// call comes a little late. The 999 passed along must not show up, since the deadline replaces
	// it.
	deadline.AddMilliseconds(60500);
	EXPECT_FALSE(indicator.Progress(&deadline, 999, VString("In a minute")));
	VProgressSessionInfo info;
	const VProgressIndicatorInfo& level = Level(*indicator.GetProgressIndicator(), info);
	EXPECT_GE(level.fValue, 59);
	EXPECT_LE(level.fValue, 60);
	EXPECT_EQ(level.fMax, level.fValue);
	EXPECT_EQ(indicator.GetProgressIndicator()->GetProgressType(), kProgressThermometers);
	// A deadline past counts as none left.
	VTime past = VTime::Now();
	// Five seconds ago would count as -5; the value shown is held at 0.
	past.AddMilliseconds(-5000);
	(void)indicator.Progress(&past, 999, VString("Now"));
	EXPECT_EQ(Level(*indicator.GetProgressIndicator(), info).fValue, 0);
}

TEST(ShutdownProgress, OnlyTheServersIndicatorCanBeStoppedByItsOperator)
{
	// The constructor's first argument is what varies: true allows a stop, false puts
	// kProgressNotInterruptible on the session.
	for (bool interruptible : { true, false }) {
		VShutdownProgressIndicator indicator(interruptible, false, {});
		EXPECT_FALSE(indicator.Progress(nullptr, 1, VString("1 user left")));
		EXPECT_EQ(indicator.GetProgressIndicator()->HasFlag(kProgressNotInterruptible), !interruptible);
		// The stop is requested on the shown indicator itself. The next Progress call reports it
		// when interruptible and keeps answering false when not.
		indicator.GetProgressIndicator()->UserAbort();
		EXPECT_EQ(indicator.Progress(nullptr, 1, VString("1 user left")), interruptible) << interruptible;
		// Ended, the next progress is a new session, not stopped.
		indicator.End();
		EXPECT_FALSE(indicator.IsShowing());
		EXPECT_EQ(indicator.GetProgressIndicator(), nullptr);
		EXPECT_FALSE(indicator.Progress(nullptr, 1, VString("1 user left"))) << interruptible;
	}
}

TEST(ShutdownProgress, BalloonsOnlyInTheBackgroundAndOnlyForANewText)
{
	// Captured by reference, so changing it moves the indicator between front and background in
	// mid-test. Declared first, it outlives the indicator that calls the lambda.
	bool background = false;
	VShutdownProgressIndicator indicator(false, true, [&background] { return background; });
	(void)indicator.Progress(nullptr, 5, VString("A"));
	(void)indicator.Progress(nullptr, 5, VString("B"));
	EXPECT_EQ(indicator.GetTrayObject(), nullptr) << "in front: the window is seen, no balloon";
	// "B" was already shown in front and counts as seen, so sending it again from the background
	// brings no balloon.
	background = true;
	(void)indicator.Progress(nullptr, 5, VString("B"));
	EXPECT_EQ(indicator.GetTrayObject(), nullptr) << "seen already";
	(void)indicator.Progress(nullptr, 4, VString("C"));
	ASSERT_NE(indicator.GetTrayObject(), nullptr);
	// The count follows the text and not the figure: "C" with 3 instead of 4 stays at one balloon,
	// and "D" makes two.
	EXPECT_EQ(indicator.GetTrayObject()->CountBalloons(), 1);
	(void)indicator.Progress(nullptr, 3, VString("C"));
	EXPECT_EQ(indicator.GetTrayObject()->CountBalloons(), 1);
	(void)indicator.Progress(nullptr, 3, VString("D"));
	EXPECT_EQ(indicator.GetTrayObject()->CountBalloons(), 2);

	// In the background from the first notice: one balloon at once. The server's
	// indicator shows none.
	VShutdownProgressIndicator client(false, true, [] { return true; });
	(void)client.Progress(nullptr, 1, VString("A"));
	ASSERT_NE(client.GetTrayObject(), nullptr);
	EXPECT_EQ(client.GetTrayObject()->CountBalloons(), 1);
	VShutdownProgressIndicator server(true, false, [] { return true; });
	(void)server.Progress(nullptr, 1, VString("A"));
	EXPECT_EQ(server.GetTrayObject(), nullptr);
}
