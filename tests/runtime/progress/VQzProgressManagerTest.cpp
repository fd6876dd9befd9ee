// Progress dialogs through the headless dialogs: when a session gets a dialog, what the
// dialog shows of its levels, its Stop button, its place, and its end with the session.

#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/progress/VQzProgressManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulmo;

namespace {

// Runs the manager on a clock the tests move by hand and on dialogs without a screen, so that
// delays and positions can be checked exactly and without waiting.
class ProgressTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		CreateProgressManager();
		// The clock reads fNow through this object, so the manager must not outlive the test;
		// TearDown deletes it while the members still exist.
		VQzProgressManager::Get()->SetClock([this] { return fNow; });
	}
	void TearDown() override { DeleteProgressManager(); }

	// Makes an indicator without starting it: a dialog can come only after BeginSession and a pass
	// of the manager.
	VRefPtr<VQzProgressIndicator> Indicator(sLONG inFlags, sLONG inType = kProgressThermometers)
	{
		return VRefPtr<VQzProgressIndicator>(new VQzProgressIndicator(VString("Sorting"), VString("Cadran_1"), inType, inFlags), false);
	}

	// The n-th dialog opened.
	VHeadlessProgressDialog& Dialog(size_t inIndex = 0) { return *fDialogs.GetDialogs().at(inIndex); }

	// The time in milliseconds. Nothing moves it but the tests.
	uLONG fNow = 1000;
	// A screen of 1024 by 768, dialogs of 300 by 100, and a form with two thermometers. It stands
	// before fInstall, which holds its address, so it is destroyed after it.
	VHeadlessProgressDialogs fDialogs{ { 0, 0, 1024, 768 }, 300, 100, { VString("0.1.Thermo"), VString("0.2.Thermo") } };
	StServiceInstaller<IProgressDialogs> fInstall{ ProgressDialogsSlot(), &fDialogs };
};

TEST_F(ProgressTest, ADelayedSessionShowsOnlyWhenItOutlastsTheDelay)
{
	VRefPtr<VQzProgressIndicator> quick = Indicator(kProgressDelayedDialog);
	quick->BeginSession(10);
	ProgressManagerIdle();
	// One millisecond short of the 3000 ms delay. The session then ends, so passing the limit
	// afterwards opens nothing.
	fNow += 2999;
	ProgressManagerIdle();
	quick->EndSession();
	fNow += 10;
	ProgressManagerIdle();
	EXPECT_TRUE(fDialogs.GetDialogs().empty());

	VRefPtr<VQzProgressIndicator> slow = Indicator(kProgressDelayedDialog);
	slow->BeginSession(10);
	ProgressManagerIdle();
	fNow += 2999;
	ProgressManagerIdle();
	EXPECT_TRUE(fDialogs.GetDialogs().empty());
	// The full 3000 ms are now reached and the dialog opens. The second pass checks that it is not
	// opened twice.
	fNow += 1;
	ProgressManagerIdle();
	ProgressManagerIdle();
	ASSERT_EQ(fDialogs.GetDialogs().size(), 1u);
	EXPECT_EQ(Dialog().GetForm().ToUTF8(), "Cadran_1");
	EXPECT_EQ(Dialog().GetWindowType(), 4);
	EXPECT_EQ(Dialog().GetPage(), 1);
	EXPECT_EQ(Dialog().GetTitle().ToUTF8(), "Sorting");
	EXPECT_EQ(Dialog().GetTimerTicks(), 60);
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 1u);

	// The session's end closes the dialog at the next pass.
	slow->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(Dialog().IsClosed());
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 0u);
}

TEST_F(ProgressTest, WhichSessionsGetADialog)
{
	VRefPtr<VQzProgressIndicator> hidden = Indicator(kProgressNoDialog);
	hidden->BeginSession(10);
	VRefPtr<VQzProgressIndicator> over = Indicator(0);
	over->BeginSession(10);
	over->EndSession(); // over before the pass
	VRefPtr<VQzProgressIndicator> modal = Indicator(kProgressModalWindow);
	modal->BeginSession(10);
	modal->BeginSession(5); // inner sessions announce nothing more
	ProgressManagerIdle();
	// Three indicators have begun, yet only the modal one shows, and its inner session opens no
	// second dialog.
	ASSERT_EQ(fDialogs.GetDialogs().size(), 1u);
	EXPECT_EQ(Dialog().GetWindowType(), 1);

	// Without internal dialogs nothing shows, and a form that fails leaves no dialog.
	fDialogs.SetFormsFail(true);
	VRefPtr<VQzProgressIndicator> failing = Indicator(0);
	failing->BeginSession(10);
	ProgressManagerIdle();
	// The one dialog counted is the modal one, still open; the failed form adds none.
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 1u);

	// A reset manager drops what is announced.
	fDialogs.SetFormsFail(false);
	// The session below begins after the reset, and the idle pass still opens nothing for it.
	ResetProgressManager();
	VRefPtr<VQzProgressIndicator> late = Indicator(0);
	late->BeginSession(10);
	ProgressManagerIdle();
	EXPECT_EQ(fDialogs.GetDialogs().size(), 1u);
}

TEST_F(ProgressTest, TheDialogShowsTheLevels)
{
	VRefPtr<VQzProgressIndicator> indicator = Indicator(kProgressHideFirstLevel);
	// The maximum does not fit in the 32 bits of a thermometer, so maximum and value are both
	// divided by 2^10. The value 2^20 set next is shown as 2^10.
	indicator->BeginSession(sLONG8(1) << 40, VString("Reading"));
	indicator->Progress(sLONG8(1) << 20);
	indicator->BeginUndeterminedSession(VString("Indexing"));
	ProgressManagerIdle();
	ASSERT_EQ(fDialogs.GetDialogs().size(), 1u);
	VHeadlessProgressDialog& dialog = Dialog();
	EXPECT_EQ(dialog.GetLong("cadran_W_Mode"), 1);
	EXPECT_EQ(dialog.GetLong("cadran_W_Number"), 2);
	EXPECT_EQ(dialog.GetLong("Cadran_W_HideFirst"), 1);
	EXPECT_EQ(dialog.GetLong("cadran_W_ShowButton"), 1);
	// 2^40 shows as 2^30, the value scaled alike.
	EXPECT_EQ(dialog.GetThermometer("0.1.Thermo"), std::make_pair(false, sLONG(1) << 30));
	EXPECT_EQ(dialog.GetLong("Lon_Thermo"), sLONG8(1) << 10);
	EXPECT_EQ(dialog.GetText("Txt_Message").ToUTF8(), "Reading");
	// No known maximum: the thermometer turns indeterminate.
	EXPECT_TRUE(dialog.GetThermometer("0.2.Thermo").first);
	EXPECT_EQ(dialog.GetText("Txt_Message_1").ToUTF8(), "Indexing");

	indicator->EndSession();
	// With the inner session ended, progress counts for the outer one again: 3 * 2^30 divided by
	// 2^10 is 3 * 2^20.
	indicator->Progress(sLONG8(3) << 30);
	// The dialog's own idle call is enough to refresh what it shows; the manager need not run a
	// pass.
	dialog.Idle();
	EXPECT_EQ(dialog.GetLong("cadran_W_Number"), 1);
	EXPECT_EQ(dialog.GetLong("Lon_Thermo"), sLONG8(3) << 20);
}

TEST_F(ProgressTest, CountersShowTheValueAsText)
{
	VRefPtr<VQzProgressIndicator> indicator = Indicator(0, 2);
	// The session has no known maximum, so the counter shows the bare value, unscaled.
	indicator->BeginSession(-1);
	indicator->Progress(42);
	ProgressManagerIdle();
	ASSERT_EQ(fDialogs.GetDialogs().size(), 1u);
	EXPECT_EQ(Dialog().GetLong("cadran_W_Mode"), 2);
	EXPECT_EQ(Dialog().GetText("Txt_Thermo").ToUTF8(), "42");
	EXPECT_EQ(Dialog().GetLong("Lon_Thermo"), 42);
}

TEST_F(ProgressTest, TheStopButton)
{
	// Each case gives the indicator's flags, whether the session may be interrupted, whether the
	// user has the right, and then whether the button shows and whether a click stops the work. In
	// the fourth case the missing right hides the button, but a click sent to it still interrupts.
	struct Case {
		sLONG fFlags;
		bool fCanInterrupt;
		bool fUserMay;
		sLONG8 fShown;
		bool fStops;
	} const cases[] = {
		{ 0, true, true, 1, true },
		{ kProgressNotInterruptible, true, true, 0, false },
		{ 0, false, true, 0, false },
		{ kProgressNeedsInterruptRight, true, false, 0, true },
		{ kProgressNeedsInterruptRight, true, true, 1, true },
	};
	for (size_t i = 0; i < std::size(cases); ++i) {
		const Case& test = cases[i];
		fDialogs.SetUserMayInterrupt(test.fUserMay);
		VRefPtr<VQzProgressIndicator> indicator = Indicator(test.fFlags);
		indicator->BeginSession(100, VString(), test.fCanInterrupt);
		ProgressManagerIdle();
		// Closed dialogs stay in the list, so case i finds its own at index i.
		ASSERT_EQ(fDialogs.GetDialogs().size(), i + 1);
		VHeadlessProgressDialog& dialog = Dialog(i);
		EXPECT_EQ(dialog.GetLong("cadran_W_ShowButton"), test.fShown) << i;
		dialog.Click("bCancel");
		EXPECT_EQ(indicator->IsInterrupted(), test.fStops) << i;
		// Progress returns false once the session is interrupted, which is how the working code
		// learns that it must stop.
		EXPECT_EQ(indicator->Progress(1), !test.fStops) << i;
		indicator->EndSession();
		ProgressManagerIdle();
	}
}

TEST_F(ProgressTest, DialogsAtOneCornerStandApart)
{
	// The first frame stands 10 from the screen's edges: on the right 1024 - 10 - 300 = 714, at
	// the bottom 768 - 10 - 100 = 658. Without a corner flag it is centred, at (1024 - 300) / 2 =
	// 362 and (768 - 100) / 2 = 334. The second dialog moves 20 each way, from a corner towards
	// the inside of the screen.
	const struct {
		sLONG fFlags;
		VProgressRect fFirst;
		sLONG fDX, fDY;
	} cases[] = {
		{ kProgressTopRight, { 714, 10, 1014, 110 }, -20, 20 },
		{ kProgressBottomLeft, { 10, 658, 310, 758 }, 20, -20 },
		{ kProgressBottomRight, { 714, 658, 1014, 758 }, -20, -20 },
		{ kProgressTopLeft, { 10, 10, 310, 110 }, 20, 20 },
		{ 0, { 362, 334, 662, 434 }, 20, 20 },
	};
	for (const auto& test : cases) {
		size_t first = fDialogs.GetDialogs().size();
		VRefPtr<VQzProgressIndicator> a = Indicator(test.fFlags);
		VRefPtr<VQzProgressIndicator> b = Indicator(test.fFlags);
		a->BeginSession(10);
		b->BeginSession(10);
		ProgressManagerIdle();
		ASSERT_EQ(fDialogs.GetDialogs().size(), first + 2);
		VProgressRect one = Dialog(first).GetWindowFrame();
		VProgressRect two = Dialog(first + 1).GetWindowFrame();
		EXPECT_EQ(one, test.fFirst) << test.fFlags;
		EXPECT_EQ(two.fLeft - one.fLeft, test.fDX) << test.fFlags;
		EXPECT_EQ(two.fTop - one.fTop, test.fDY) << test.fFlags;
		// Both sessions end and a pass closes their dialogs, so the next case starts with none
		// open.
		a->EndSession();
		b->EndSession();
		ProgressManagerIdle();
	}
}

TEST_F(ProgressTest, AFullCornerFallsBackToTheFirstPlace)
{
	std::vector<VRefPtr<VQzProgressIndicator>> indicators;
	// More than fit in one row of steps: after 33 steps of 20 the bottom edge would be at 10 + 660
	// + 100 = 770, below a screen of 768. Later dialogs must start over instead of leaving the
	// screen.
	for (int i = 0; i < 40; ++i) {
		indicators.push_back(Indicator(kProgressTopLeft));
		indicators.back()->BeginSession(10);
	}
	ProgressManagerIdle();
	ASSERT_EQ(fDialogs.GetDialogs().size(), 40u);
	for (size_t i = 0; i < 40; ++i) {
		VProgressRect frame = Dialog(i).GetWindowFrame();
		EXPECT_TRUE((VProgressRect{ 0, 0, 1024, 768 }).Contains(frame)) << i;
	}
	// Closes the dialogs although all the sessions are still running.
	CloseProgressDialogs();
	EXPECT_TRUE(Dialog(0).IsClosed());
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 0u);
}

// Work that never lets the idle pass come (one long statement on the main task) runs the pass
// from its progress, at most every 100 ms, and brings the dialogs to the screen; the delay of a
// delayed dialog still holds. Other threads only report.
TEST_F(ProgressTest, BusyWorkShowsItsDialogFromItsProgress)
{
	VRefPtr<VQzProgressIndicator> indicator = Indicator(kProgressDelayedDialog | kProgressNotInterruptible);
	indicator->BeginUndeterminedSession(VString("Indexing"));
	// Milliseconds to move the clock, then the dialogs opened and the screen updates expected so
	// far. The steps fall at 0, 50, 2950, 3010, 3050, 3149 and 3150 ms. Passes run at 0, 2950,
	// 3050 and 3150; the others come less than 100 ms after the last one.
	struct Step {
		uLONG fAdvance;
		size_t fDialogs;
		sLONG fShows;
	} const steps[] = {
		{ 0, 0, 0 }, // the announcement waits from now
		{ 50, 0, 0 }, // too soon for another pass
		{ 2900, 0, 0 }, // the delay is not over
		{ 60, 0, 0 }, // over, but 60 ms after the last pass
		{ 40, 1, 1 }, // 3050 ms: the dialog shows and reaches the screen
		{ 99, 1, 1 },
		{ 1, 1, 2 },
	};
	for (size_t i = 0; i < std::size(steps); ++i) {
		fNow += steps[i].fAdvance;
		EXPECT_TRUE(indicator->Increment());
		EXPECT_EQ(fDialogs.GetDialogs().size(), steps[i].fDialogs) << i;
		EXPECT_EQ(fDialogs.CountShows(), steps[i].fShows) << i;
	}
	EXPECT_EQ(Dialog().GetText("Txt_Message").ToUTF8(), "Indexing");
	EXPECT_EQ(Dialog().GetLong("cadran_W_ShowButton"), 0);

	// Long enough for another pass, so only the thread it is called from can explain that the
	// count of updates stays at 2.
	fNow += 1000;
	std::thread([&] { indicator->Increment(); }).join();
	EXPECT_EQ(fDialogs.CountShows(), 2) << "a preemptive task touches no dialog";

	// Once the work is over the next idle pass closes the dialog as ever.
	indicator->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(Dialog().IsClosed());

	// A session that asks for no dialog runs no pass.
	VRefPtr<VQzProgressIndicator> hidden = Indicator(kProgressNoDialog);
	hidden->BeginSession(10);
	fNow += 5000;
	hidden->Increment();
	EXPECT_EQ(fDialogs.CountShows(), 2);
	EXPECT_EQ(fDialogs.GetDialogs().size(), 1u);
}

TEST(ProgressIndicator, ParametersTravelThroughABag)
{
	// 255 is no known type and falls back to thermometers. The flags are kept as given and must
	// come out of the bag unchanged.
	VRefPtr<VQzProgressIndicator> indicator(new VQzProgressIndicator(VString("T"), VString("Form"), 255, 0x104), false);
	EXPECT_EQ(indicator->GetProgressType(), kProgressThermometers);
	EXPECT_FALSE(indicator->IsDisplayed());
	VValueBag bag;
	VString name;
	indicator->SaveParamsToBag(bag, name);
	EXPECT_EQ(name.ToUTF8(), "ProgressIndicatorParam");
	// The identifier is passed beside the bag, so the copy stands for the same indicator and not
	// for a new one.
	VRefPtr<VQzProgressIndicator> copy(new VQzProgressIndicator(indicator->GetUUID(), bag), false);
	EXPECT_EQ(copy->GetFlags(), 0x104);
	EXPECT_EQ(copy->GetTitle().ToUTF8(), "T");
	EXPECT_EQ(copy->GetDialogName().ToUTF8(), "Form");
	EXPECT_EQ(copy->GetDialogStartPage(), 1);
	EXPECT_TRUE(copy->GetUUID() == indicator->GetUUID());

	VRefPtr<VQzProgressIndicator> made(CreateProgressIndicator(99, 0x20), false);
	EXPECT_EQ(made->GetDialogName().ToUTF8(), "Cadran_1");
	EXPECT_TRUE(made->GetTitle().IsEmpty());
	// A negative maximum means that none is known, so there is nothing to scale by and the value
	// stays 5.
	sLONG8 maximum = -1, value = 5;
	VQzProgressIndicatorDelegate::ScaleProgressRange(maximum, value);
	EXPECT_EQ(value, 5);
}

} // namespace
