// The application's toolbar: the holder, the commands of its buttons and
// the floating kind shown on a headless desk as the strip under the menu bar.

#include "support/DialogProcessFixture.h"

#include "app/windows/ApplicationToolbar.h"
#include "app/windows/WindowPlacement.h"
#include "forms/dialogs/VQzDialog.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Covers three layers of the toolbar: the holder behind SetToolbar and GetToolbar, the table of
// button commands, and the floating toolbar with its window. The holder is shared by the whole
// program, so its test empties it before and after, and counts deletions through this type's
// destructor. The command test calls ExecuteToolbarCommand with plain states and callbacks that
// record what is posted. The floating tests run in a dialog process and put a recording poster in
// place first, so that clicks and updates can be read back as codes.
struct CountedToolbar : VQzToolbar {
	explicit CountedToolbar(int& ioDeleted)
		: fDeleted(ioDeleted)
	{}
	~CountedToolbar() override { ++fDeleted; }
	int& fDeleted;
};

TEST(ApplicationToolbarHolder, GivesOneBaseToolbarAndDeletesOnlyWhatItReplaces)
{
	SetToolbar(nullptr);
	// With nothing held, asking makes a base toolbar; the checks below show it hidden, with height
	// 0 and no window.
	VQzToolbar* base = GetToolbar();
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(GetToolbar(), base) << "asked twice: the same";
	EXPECT_FALSE(base->IsShown());
	EXPECT_EQ(base->GetHeight(), 0);
	EXPECT_EQ(base->GetWindow(), nullptr);

	// Each CountedToolbar keeps a reference to this counter and adds to it when destroyed, so the
	// counter has to outlive them.
	int deleted = 0;
	auto* counted = new CountedToolbar(deleted);
	SetToolbar(counted);
	EXPECT_EQ(GetToolbar(), counted);
	SetToolbar(counted);
	EXPECT_EQ(deleted, 0) << "the same toolbar again deletes nothing";
	// Replacing the toolbar deletes the one held, which takes the counter from 0 to 1.
	SetToolbar(nullptr);
	EXPECT_EQ(deleted, 1);
	EXPECT_NE(GetToolbar(), nullptr) << "a new base one after none";

	counted = new CountedToolbar(deleted);
	SetToolbar(counted);
	// Detaching hands ownership back: the counter stays at 1 until the delete below makes it 2.
	EXPECT_EQ(DetachToolbar(), counted);
	EXPECT_EQ(deleted, 1) << "detached: the caller's";
	delete counted;
	EXPECT_EQ(deleted, 2);
	SetToolbar(nullptr);
}

TEST(ApplicationToolbarCommands, PostTheirRowsCodeWhenItsConditionHolds)
{
	struct Posted {
		sLONG fProcess;
		std::string fCode;
		sLONG fParameter;
	};
	// Takes the code apart from its highest byte down, with shifts of 24, 16, 8 and 0, so "OPEN"
	// comes out in reading order and a failure prints letters instead of a number.
	const auto text = [](OsType inCode) {
		std::string code(4, ' ');
		for (int i = 0; i < 4; ++i)
			code[size_t(i)] = char((inCode >> (24 - 8 * i)) & 0xFF);
		return code;
	};
	VToolbarCommandState none;
	VToolbarCommandState design;
	design.fDesignAllowed = true;
	design.fStructureAllowed = true;
	VToolbarCommandState remote;
	remote.fDatabaseIsRemote = true;
	VToolbarCommandState user;
	user.fFrontWindowKind = MakeOsType("USER");
	const struct {
		const char* fWhat;
		sLONG fNumber;
		// A reference to one of the states above, which therefore have to be declared before the
		// table and live as long as it.
		const VToolbarCommandState& fState;
		std::vector<std::string> fCodes;
		sLONG fParameter;
		bool fMonitor;
	} cases[] = {
		{ "2 opens", 2, none, { "OPEN" }, 0, false },
		{ "201 opens too", 201, none, { "OPEN" }, 0, false },
		{ "8 without design access", 8, none, {}, 0, false },
		{ "8 with it", 8, design, { "QURY" }, 0, false },
		{ "121: the structure with 1", 121, design, { "DBST" }, 1, false },
		{ "4 needs the design process", 4, design, {}, 0, false },
		{ "1 before a records window", 1, user, { "NREC" }, 0, false },
		{ "1 otherwise", 1, none, { "NWDB" }, 0, false },
		{ "11 on a server's database", 11, remote, {}, 0, true },
		{ "11 on a local one", 11, none, { "DATT" }, 0, false },
		{ "a number of no row", 3, design, {}, 0, false },
	};
	for (const auto& test : cases) {
		std::vector<Posted> posted;
		bool monitor = false;
		// The first callback stands for posting to a process, the second for opening the monitor.
		// The result must be true when either was used and false when the condition of the row
		// fails or no row has the number.
		const bool done = ExecuteToolbarCommand(
			test.fNumber, test.fState,
			[&](sLONG inProcess, OsType inCode, sLONG inParameter, sLONG) {
				posted.push_back({ inProcess, text(inCode), inParameter });
				return true;
			},
			[&] { monitor = true; });
		std::vector<std::string> codes;
		for (const Posted& post : posted) {
			codes.push_back(post.fCode);
			EXPECT_EQ(post.fProcess, 1) << test.fWhat << ": no design process, the application process";
			EXPECT_EQ(post.fParameter, test.fParameter) << test.fWhat;
		}
		// Comparing whole lists also catches a command posted twice, and an empty list proves that
		// a refused number posted nothing.
		EXPECT_EQ(codes, test.fCodes) << test.fWhat;
		EXPECT_EQ(monitor, test.fMonitor) << test.fWhat;
		EXPECT_EQ(done, !test.fCodes.empty() || test.fMonitor) << test.fWhat;
	}
}

class FloatingToolbar : public DialogProcessFixture {};

TEST_F(FloatingToolbar, ShowsTheFormAsTheStripUnderTheMenuBarAndPostsItsButtons)
{
	RunInDialogProcess([&](VDBLanguageContext*) {
		VQzFloatingToolbar toolbar;
		std::vector<OsType> posted;
		// The poster records the code and answers true, so no event has to reach a real process.
		toolbar.SetCommandPoster([&](sLONG, OsType inCode, sLONG, sLONG) {
			posted.push_back(inCode);
			return true;
		});
		EXPECT_FALSE(toolbar.IsShown());
		toolbar.Show();
		// Inside a lambda an ASSERT leaves the lambda only, which here is the whole body of the
		// test.
		ASSERT_TRUE(toolbar.IsShown()) << "TOOLBAR_2 opens";
		VWindow* window = toolbar.GetWindow();
		ASSERT_NE(window, nullptr);
		EXPECT_EQ(GetWindowKind(window), kToolbarWindowKind);
		EXPECT_EQ(toolbar.GetHeight(), 34) << "the form's height";
		const VRect strip = GetToolbarStripRect(34);
		EXPECT_EQ(strip.fTop, kMenuBarHeight);

		// A click on a button is its command; "CHTB" is its own, other codes are not.
		VRefPtr<VQzDialog> dialog(GetDialogOfWindow(window), false);
		ASSERT_TRUE(dialog);
		VPaneEvent click;
		click.fType = kMouseUpEvent;
		VFormObject* open = dialog->FindFormObject("btnTB2");
		ASSERT_NE(open, nullptr);
		// The mouse-up event goes straight to the handler instead of through the window server.
		// Button btnTB2 gives the same code as number 2 in the command table, OPEN.
		toolbar.OnObjectMouseEvent(dialog.Get(), open, click);
		EXPECT_EQ(posted, (std::vector<OsType>{ MakeOsType("OPEN") }));
		// CHTB is taken with 0 as its second argument and refused with 1, so both values decide
		// whether the command is the toolbar's own.
		EXPECT_TRUE(toolbar.HandleCommand(MakeOsType("CHTB"), 0));
		EXPECT_FALSE(toolbar.HandleCommand(MakeOsType("CHTB"), 1));
		EXPECT_FALSE(toolbar.HandleCommand(MakeOsType("OPEN"), 0));
		EXPECT_TRUE(toolbar.IsShown()) << "an update refreshes the one shown";

		toolbar.Hide();
		EXPECT_FALSE(toolbar.IsShown());
		EXPECT_EQ(toolbar.GetHeight(), 0);
		// Called while hidden, so a rebuild must open the toolbar and not merely refresh one that
		// is shown.
		toolbar.Rebuild();
		EXPECT_TRUE(toolbar.IsShown()) << "rebuilt without a database: opened again";
		toolbar.Dismiss();
		EXPECT_FALSE(toolbar.IsShown());
	});
}

// Another task's Show and Hide run in the owner's task, which serves them while it waits; its
// Update posts "CHTB" to the owner's process.
TEST_F(FloatingToolbar, AnotherTasksCallsRunInTheOwnersTask)
{
	RunInDialogProcess([&](VDBLanguageContext*) {
		VQzFloatingToolbar toolbar;
		std::vector<OsType> posted;
		toolbar.SetCommandPoster([&](sLONG, OsType inCode, sLONG, sLONG) {
			posted.push_back(inCode);
			return true;
		});
		// Written by the other task and read by this one, hence atomic.
		std::atomic<bool> shownThere{ false };
		std::atomic<bool> done{ false };
		VRefPtr<VTask> other(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
			toolbar.Show();
			// Read directly after Show, so it is true only if Show waited until the owner had
			// opened the window.
			shownThere = toolbar.IsShown();
			toolbar.Update();
			toolbar.Hide();
			done = true;
			return sLONG(0);
		}), false);
		other->Run();
		// The owner has to serve messages here, as the other task's Show and Hide wait for it to
		// run them. The count of 2000 rounds bounds the wait if they do not finish.
		for (int i = 0; i < 2000 && !done; ++i)
			(void)VTask::GetCurrent()->ExecuteMessagesWithTimeout(10);
		ASSERT_TRUE(done.load());
		EXPECT_TRUE(shownThere.load()) << "shown by the owner before the call returned";
		EXPECT_FALSE(toolbar.IsShown());
		// A single CHTB is expected: Update posts it, while Show and Hide post nothing.
		EXPECT_EQ(posted, (std::vector<OsType>{ MakeOsType("CHTB") }));
		// The task's function uses locals of this block by reference, so its end is awaited before
		// they go.
		EXPECT_TRUE(other->WaitForDeath(20000));
	});
}

} // namespace
