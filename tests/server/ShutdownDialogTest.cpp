// The server's shutdown dialog on a headless desk: "ServerQuit" opens with its delay and
// preselection, and the choice it is accepted with becomes the shutdown's options.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/ShutdownDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using namespace ulmo;

namespace {

// Drives the server's shutdown dialog from test code, with a callback acting as the operator. Run
// executes RunShutdownDialog inside a dialog task and publishes that task's language context; a
// second callback uses the context to find the front dialog and hands it to the test's answer
// function, which reads or sets dialog variables and then cancels or accepts. The outcome and the
// option bag are read after RunInDialogTask has returned. Both tests are tables run row by row
// through Run, one ending in Cancel and the other in Accept.
class ShutdownDialogTest : public DialogProcessFixture {
protected:
	// Runs the dialog; inAnswer sees it shown (and accepts or cancels it). Whether it was
	// accepted, with its options.
	bool Run(sLONG inMinutes, sLONG inPreselection, const char* inMessage, const std::function<void(VQzDialog&)>& inAnswer, VValueBag& outOptions)
	{
		// Shared by the two callbacks below: the first stores the context the dialog runs in, the
		// second loads it to look the dialog up. Null means that no dialog is running.
		std::atomic<VDBLanguageContext*> running{ nullptr };
		bool accepted = false;
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				// Has to be stored before the dialog call, which returns after the dialog has been
				// answered; until then the context is the way to find it.
				running = inProcess->GetLanguageContext();
				accepted = RunShutdownDialog(inMinutes, inPreselection, VString(inMessage), outOptions);
				running = nullptr;
			},
			[&] {
				// Without a front dialog inAnswer is skipped, and the first test then fails on its
				// starting values of -1 and empty strings.
				if (VRefPtr<VQzDialog> dialog = RunningFrontDialog(running.load()))
					inAnswer(*dialog);
			});
		return accepted;
	}
};

} // namespace

TEST_F(ShutdownDialogTest, ItOpensWithItsDelayAndPreselection)
{
	struct Row {
		sLONG fMinutes, fPreselection;
		const char* fMessage;
		sLONG fShownMinutes;
		const char* fSelected;
	};
	// A negative delay falls back to ten minutes (-3 is shown as 10), while 0 is kept as given.
	const Row rows[] = {
		{ 10, kShutdownAfterDelay, "", 10, "rDisconnect" },
		{ -3, kShutdownAfterDelay, "", 10, "rDisconnect" },
		{ 0, kShutdownNow, "Bye", 0, "rDisconnectNow" },
		{ 2, kShutdownWhenAlone, "Restart", 2, "rWaitForDisc" },
	};
	for (const Row& row : rows) {
		VValueBag options;
		sLONG shownMinutes = -1;
		std::string message, selected;
		EXPECT_FALSE(Run(row.fMinutes, row.fPreselection, row.fMessage, [&](VQzDialog& ioDialog) {
			shownMinutes = ioDialog.GetLongVariable("vTime");
			message = ioDialog.GetTextVariable("vMessage").ToUTF8();
			// The names of the buttons that are on are joined without a separator, so two buttons
			// on at once give a string that equals no expected name.
			for (const char* name : { "rWaitForDisc", "rWaitForDisc1", "rDisconnect", "rDisconnectNow" })
				if (ioDialog.GetLongVariable(name) != 0)
					selected += name;
			ioDialog.Cancel();
		}, options)) << "a cancelled dialog answers nothing";
		EXPECT_EQ(shownMinutes, row.fShownMinutes) << row.fMinutes;
		EXPECT_EQ(message, row.fMessage) << row.fMinutes;
		EXPECT_EQ(selected, row.fSelected) << row.fMinutes;
		EXPECT_TRUE(options.IsEmpty());
	}
}

TEST_F(ShutdownDialogTest, TheChoiceAcceptedBecomesTheShutdownsOptions)
{
	struct Row {
		const char* fChoice;
		sLONG fMinutes;
		bool fMessage;
		sLONG fTimeout; // -1: none
		const char* fOption;
	};
	// Minutes become seconds, so 5 gives 300. A delay of 0 gives 1, and so does "rDisconnectNow"
	// although vTime holds 5; that choice also leaves out the message the test typed in. The two
	// waiting choices carry no timeout.
	const Row rows[] = {
		{ "rDisconnect", 5, true, 300, "" },
		{ "rDisconnect", 0, true, 1, "" },
		{ "rWaitForDisc", 5, true, -1, "" },
		{ "rWaitForDisc1", 5, true, -1, "rWaitForDisc1" },
		{ "rDisconnectNow", 5, false, 1, "" },
	};
	for (const Row& row : rows) {
		VValueBag options;
		ASSERT_TRUE(Run(10, kShutdownAfterDelay, "", [&](VQzDialog& ioDialog) {
			// Writes all four buttons, which also clears the one the dialog preselected; otherwise
			// two could be on when it is accepted.
			for (const char* name : { "rWaitForDisc", "rWaitForDisc1", "rDisconnect", "rDisconnectNow" })
				ioDialog.SetLongVariable(name, std::string(name) == row.fChoice ? 1 : 0);
			ioDialog.SetLongVariable("vTime", row.fMinutes);
			ioDialog.SetTextVariable("vMessage", VString("Back at noon"));
			ioDialog.Accept();
		}, options)) << row.fChoice;
		VString message;
		EXPECT_EQ(options.GetString("message", message), row.fMessage) << row.fChoice;
		if (row.fMessage) {
			EXPECT_EQ(message.ToUTF8(), "Back at noon") << row.fChoice;
		}
		// Still -1 after the lookup when the bag holds no timeout, which is what the rows of the
		// waiting choices expect.
		sLONG timeout = -1;
		(void)options.GetLong("timeout", timeout);
		EXPECT_EQ(timeout, row.fTimeout) << row.fChoice;
		VString option;
		(void)options.GetString("option", option);
		EXPECT_EQ(option.ToUTF8(), row.fOption) << row.fChoice;
	}
}
