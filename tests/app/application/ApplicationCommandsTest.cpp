// The application's commands: where the groups of commands go, the menu items of the
// standard edit commands, and the current user's queries.

#include "app/application/ApplicationActions.h"
#include "app/application/UserQueries.h"
#include "app/application/VQzApplication.h"
#include "runtime/windows/VQzCommand.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacMenus.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"
#include "security/VSecurityManager.h"
#include "support/SecurityManagers.h"

#include "forms/dialogs/MaintenanceCentreDialog.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Drives one application object directly and checks what it answers: which menu item a standard
// command maps to, and whether it takes a command, a key or a toolkit command or leaves it to
// others. Those answers depend on process-wide state (the current process number, application
// mode, the menu list, the quit flags), which the fixture saves or resets around each test. The
// user tests need no application object: they ask about tokens directly, or install a scheduler
// and task manager, start a language process that records its answers, and check these after it
// has ended.
VQzCommand AppCommand(OsType inCode, sLONG inLong = 0)
{
	VQzCommand command;
	command.fCode = inCode;
	command.fLongParameter = inLong;
	return command;
}

// An edit menu of the id with ten items, in a menu list of the test's own.
class EditMenus : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The current menu list is shared by the whole program, so the test swaps in an empty one
		// and keeps the old handle for TearDown. Menus left by other tests then cannot be found by
		// a lookup.
		fSavedList = ::GetMenuList();
		fList = ::NewMenuList();
		::SetMenuList(fList);
		fSavedProcess = CurrentProcessNumber.load();
	}
	void TearDown() override
	{
		// The menus leave the list while it is still the current one; only then is the saved list
		// put back and the test's own disposed.
		for (MenuHandle menu : fMenus) {
			::DeleteMenu(GetMenuID(menu));
			::DisposeMenu(menu);
		}
		::SetMenuList(fSavedList);
		::DisposeHandle(fList);
		CurrentProcessNumber.store(fSavedProcess);
		// The tests switch these flags on and none of them belongs to the fixture, so a test that
		// stopped early would hand application mode or a pending quit to the next one.
		SetProcessOneInApplicationMode(false);
		SetGoToApplicationModeRequested(false);
		VQzCoreApplication::ResetQuitFlags();
	}
	void AddEditMenu(int16_t inID)
	{
		// The semicolons split the text into ten items numbered from 1. The title is "Edit" for
		// any id, so a lookup can tell the menus apart only by their id.
		MenuHandle menu = ::NewMenu(inID, VString("Edit"));
		::AppendMenu(menu, VString("1;2;3;4;5;6;7;8;9;10"));
		::InsertMenu(menu, 0);
		fMenus.push_back(menu);
	}
	Handle fSavedList = nullptr;
	Handle fList = nullptr;
	std::vector<MenuHandle> fMenus;
	sLONG fSavedProcess = 0;
	VQzApplication fApplication{ 0, nullptr };
};

} // namespace

TEST_F(EditMenus, StandardCommandsFindTheirItemsInTheEditMenuShown)
{
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("COPY")), 0) << "no edit menu";
	AddEditMenu(1704);
	struct Row {
		// Four characters of the code and the closing zero; a shorter name such as "CUT " is
		// filled up with a space.
		const char fCode[5];
		int16_t fItem;
	};
	// Item 0 means that the command has no item in this menu. The expected answer is then plain 0,
	// not a menu command made of 1704 and 0.
	const Row userRows[] = { { "UNDO", 1 }, { "CUT ", 4 }, { "SLAL", 8 }, { "CLIP", 10 }, { "DUPL", 0 }, { "XXXX", 0 } };
	for (const Row& row : userRows)
		EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType(row.fCode)), row.fItem ? MakeMenuCommand(1704, row.fItem) : 0) << row.fCode;
	// Menu 1704 stays in the list, so these rows also show that 1500 wins when both are there:
	// "CLIP" moves from item 10 to 16 and "DUPL" from nothing to 9. The menu has just ten items,
	// so the numbers 16 and 18 show that the lookup does not ask whether the item exists.
	AddEditMenu(1500);
	const Row designRows[] = { { "CUT ", 4 }, { "DUPL", 9 }, { "CLIP", 16 } };
	for (const Row& row : designRows)
		EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType(row.fCode)), MakeMenuCommand(1500, row.fItem)) << row.fCode;

	// Preferences and Quit only for process 1 running the application.
	CurrentProcessNumber.store(1);
	// Being process 1 is not enough: the answer is 0 until application mode is set too.
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("PREF")), 0);
	SetProcessOneInApplicationMode(true);
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("PREF")), MakeMenuCommand(1500, 18));
	// No menu 1400 was added to the list, so this answer does not depend on the menu being there.
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("QUIT")), MakeMenuCommand(1400, 22));

	bool handled = false;
	fApplication.SetStandardCommandState(MakeOsType("CUT "), false, handled);
	EXPECT_TRUE(handled);
	// Item 5 is checked as well, to show that disabling one command leaves its neighbour enabled.
	EXPECT_FALSE(MacIsMenuItemEnabled(::GetMenuHandle(1500), 4));
	EXPECT_TRUE(MacIsMenuItemEnabled(::GetMenuHandle(1500), 5));
	fApplication.SetStandardCommandState(MakeOsType("CUT "), true, handled);
	EXPECT_TRUE(MacIsMenuItemEnabled(::GetMenuHandle(1500), 4));
	// The flag is still true from the call before, so an unknown command has to write false into
	// it, not merely leave it alone.
	fApplication.SetStandardCommandState(MakeOsType("XXXX"), true, handled);
	EXPECT_FALSE(handled);

	// The open-monitor command is the monitor menu's first item, when the bar has that menu.
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("OpMo")), 0);
	fApplication.SetStandardCommandState(MakeOsType("OpMo"), false, handled);
	EXPECT_FALSE(handled);
	AddEditMenu(401);
	EXPECT_EQ(fApplication.GetStandardCommandMenuItem(MakeOsType("OpMo")), MakeMenuCommand(401, 1));
	fApplication.SetStandardCommandState(MakeOsType("OpMo"), false, handled);
	EXPECT_TRUE(handled);
	EXPECT_FALSE(MacIsMenuItemEnabled(::GetMenuHandle(401), 1));
	fApplication.SetStandardCommandState(MakeOsType("OpMo"), true, handled);
	EXPECT_TRUE(MacIsMenuItemEnabled(::GetMenuHandle(401), 1));
}

TEST_F(EditMenus, CommandGroupsGoWhereTheyRun)
{
	CurrentProcessNumber.store(1);
	// No design process: its commands are not handled here.
	EXPECT_FALSE(fApplication.ExecuteCommand(AppCommand(MakeOsType("OPMT"))));
	// False means the command was left for someone else. "NDXD" on the next line is taken although
	// there is no design process.
	EXPECT_FALSE(fApplication.ExecuteCommand(AppCommand(MakeOsType("COMP"))));
	EXPECT_TRUE(fApplication.ExecuteCommand(AppCommand(MakeOsType("NDXD"))));
	// A data-entry command in process 1 running the application is not the application's.
	SetProcessOneInApplicationMode(true);
	EXPECT_FALSE(fApplication.ExecuteCommand(AppCommand(MakeOsType("NREC"))));
	EXPECT_FALSE(IsGoToApplicationModeRequested());
	// Outside application mode it asks for it and goes on in process 1.
	SetProcessOneInApplicationMode(false);
	// True here covers two effects: the command counts as taken, and the request for application
	// mode is recorded for the check that follows.
	EXPECT_TRUE(fApplication.ExecuteCommand(AppCommand(MakeOsType("NREC"))));
	EXPECT_TRUE(IsGoToApplicationModeRequested());
	// Another process without a design environment leaves it alone.
	SetGoToApplicationModeRequested(false);
	// The request was cleared just before; otherwise the one left by process 1 would make the last
	// check of this step fail.
	CurrentProcessNumber.store(5);
	EXPECT_FALSE(fApplication.ExecuteCommand(AppCommand(MakeOsType("NREC"))));
	EXPECT_FALSE(IsGoToApplicationModeRequested());

	// Read before the command as well, so that the flag seen afterwards can only come from "QUIT".
	EXPECT_FALSE(VQzCoreApplication::IsQuitRequested());
	EXPECT_TRUE(fApplication.ExecuteCommand(AppCommand(MakeOsType("QUIT"), -1)));
	EXPECT_TRUE(VQzCoreApplication::IsQuitRequested());
}

TEST_F(EditMenus, TheMaintenanceCentresPageCommandIsTheApplicationsWithNoCentreOpen)
{
	// With no centre shown the main process takes 'DATT' and opens the centre: with no
	// database open and no files there is nothing to show.
	CurrentProcessNumber.store(1);
	VQzCommand command = AppCommand(kMaintenancePageCommand);
	// The command carries the number 3, yet the page number stays -1 in both processes: a true
	// answer tells that the command was taken, not that a centre was opened.
	command.fShortParameter = 3;
	EXPECT_TRUE(fApplication.ExecuteCommand(command));
	EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
	// Another process hands it to the main process.
	CurrentProcessNumber.store(5);
	EXPECT_TRUE(fApplication.ExecuteCommand(command));
	EXPECT_EQ(GetMaintenanceCentrePageNumber(), -1);
}

TEST(UserQueries, LevelsAndGroupsByToken)
{
	// Outside language processes: the designer.
	EXPECT_EQ(GetCurrentUserNumber(), 1);
	EXPECT_TRUE(IsCurrentUserDesignerLevel());
	EXPECT_TRUE(IsCurrentUserAdminLevel());
	// Filled beforehand, so an empty name afterwards proves that the query cleared it.
	VString name("x");
	GetCurrentUserName(name);
	EXPECT_TRUE(name.IsEmpty());

	VRefPtr<VSecurityToken> designer(new VSecurityToken(1), false);
	VRefPtr<VSecurityToken> user(new VSecurityToken(7), false);
	// Group 0 restricts nobody, so even user 7 passes. Group 3 lets in user 1 and turns user 7
	// away.
	EXPECT_TRUE(IsCurrentUserInGroup(0, user.Get()));
	EXPECT_TRUE(IsCurrentUserInGroup(3, designer.Get()));
	EXPECT_FALSE(IsCurrentUserInGroup(3, user.Get())) << "no group holds other users";
	EXPECT_TRUE(IsCurrentUserInGroup(3, nullptr)) << "no token to test";
}

// The user of the current process's token: none outside processes, without a token or with a
// token no manager issued; the manager's user of the token, with its number, inside.
TEST(UserQueries, CurrentUserIsTheTokensUser)
{
	EXPECT_EQ(GetCurrentUser(), nullptr) << "no process";
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	// The scheduler and the task manager are both in place before the process is created, and both
	// are taken away again before the local objects they point to go out of scope.
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(events.Get()));
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	qztest::ManagerRef users(new VSecurityManager(nullptr), false);
	ASSERT_TRUE(users->InitEmpty());
	VRefPtr<VSecurityToken> token(users->GetTokenForUserID(2), false);
	ASSERT_NE(token, nullptr);
	VRefPtr<VSecurityToken> loose(new VSecurityToken(7), false);
	// Both start as false, so a process body that never ran cannot pass for one that found no
	// user.
	bool noTokenNoUser = false;
	bool looseNoUser = false;
	VRefPtr<VUser> user;
	sLONG number = 0;
	// The body writes into the test's own variables by reference. They are read only after
	// RunWhile has returned, when no process is alive any more.
	const sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			VRefPtr<VUser> none(GetCurrentUser(), false);
			noTokenNoUser = none == nullptr;
			// One process tries the three situations in turn, as the user is looked up anew from
			// whichever token is set at the moment of the call.
			inProcess->SetSecurityToken(loose.Get());
			looseNoUser = VRefPtr<VUser>(GetCurrentUser(), false) == nullptr;
			inProcess->SetSecurityToken(token.Get());
			user = VRefPtr<VUser>(GetCurrentUser(), false);
			number = GetCurrentUserNumber();
		},
		0, VString("User"), kNewProcessType, 0, nullptr);
	ASSERT_GT(process, 0);
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	EXPECT_TRUE(noTokenNoUser);
	EXPECT_TRUE(looseNoUser);
	ASSERT_NE(user, nullptr);
	// The pointers are compared, so it must be the manager's own user object and not an equal
	// copy.
	EXPECT_EQ(user.Get(), users->GetUserByID(2).Get());
	EXPECT_EQ(user->GetID(), 2);
	EXPECT_EQ(number, 2);
	EXPECT_EQ(user->GetName(), VString("Administrator"));
}

// Owner groups of methods, forms and menus are asked of the process's token: a member of a
// group inside the owner group passes, another user and a process without a user of the
// store do not, and groups that hold each other end the search.
TEST(UserQueries, OwnerGroupsAnswerFromTheProcessToken)
{
	qztest::ManagerRef users(new VSecurityManager(nullptr), false);
	ASSERT_TRUE(users->InitEmpty());
	const sLONG ann = users->CreateUser(0, VString("ann"));
	const sLONG bob = users->CreateUser(0, VString("bob"));
	const sLONG sales = users->CreateGroup(0, VString("Sales"));
	const sLONG staff = users->CreateGroup(0, VString("Staff"));
	const sLONG a = users->CreateGroup(0, VString("A"));
	const sLONG b = users->CreateGroup(0, VString("B"));
	// Sales holds Staff and Staff holds ann, so ann reaches Sales only through the inner group.
	ASSERT_TRUE(users->SetGroupMember(sales, staff, false) && users->SetGroupMember(staff, ann, false));
	// A and B hold each other. A search that did not remember where it had been would go from A to
	// B and back without end.
	ASSERT_TRUE(users->SetGroupMember(a, b, false) && users->SetGroupMember(b, a, false));
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(events.Get()));
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	struct Case {
		sLONG fUser;
		sLONG fGroup;
		bool fIn;
	};
	// The pair bob and A walks the ring and has to come back with false. User 1 passes for Sales
	// without being a member, and group 0 passes for bob, who is in no group.
	const Case cases[] = {
		{ ann, sales, true }, { ann, staff, true }, { bob, sales, false }, { bob, a, false }, { 1, sales, true }, { bob, 0, true },
	};
	std::vector<bool> answers;
	// The expected answer is false, so it starts as true and a body that never ran is noticed.
	bool loose = true;
	const sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			// One object answers all the cases while the token changes under it, so it must not
			// keep the answer of the user before.
			VTokenGroupMembership groups;
			for (const Case& c : cases) {
				VRefPtr<VSecurityToken> token(users->GetTokenForUserID(c.fUser), false);
				inProcess->SetSecurityToken(token.Get());
				answers.push_back(groups.UserInGroup(c.fGroup));
			}
			// It carries ann's number, which passed for Sales a moment ago; the refusal therefore
			// comes from the token and not from the user.
			VRefPtr<VSecurityToken> unissued(new VSecurityToken(ann), false);
			inProcess->SetSecurityToken(unissued.Get());
			loose = groups.UserInGroup(sales);
		},
		0, VString("Groups"), kNewProcessType, 0, nullptr);
	ASSERT_GT(process, 0);
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	// Checked before the loop, which would otherwise pass without a single comparison if the
	// process had recorded nothing.
	ASSERT_EQ(answers.size(), std::size(cases));
	for (size_t i = 0; i < answers.size(); ++i)
		EXPECT_EQ(answers[i], cases[i].fIn) << cases[i].fUser << " in " << cases[i].fGroup;
	EXPECT_FALSE(loose) << "a token no users and groups issued is in no owner group";
}

TEST_F(EditMenus, TheApplicationTakesItsOwnKeysFirst)
{
	// Builds a key press as the panes would deliver it, so the filter sees both the key and its
	// modifiers.
	auto key = [](uint32_t inKey, uint32_t inModifiers) {
		VPaneEvent input;
		input.fType = kKeyDownEvent;
		input.fKey = inKey;
		input.fModifiers = inModifiers;
		return MakeInputEvent(input);
	};
	EXPECT_TRUE(fApplication.FilterEvent(key('x', kControlKey | kShiftKey)));
	// One modifier more or one fewer and the key is no longer the application's: the combination
	// has to match exactly.
	EXPECT_FALSE(fApplication.FilterEvent(key('x', kControlKey | kShiftKey | kAltKey)));
	EXPECT_FALSE(fApplication.FilterEvent(key('x', kControlKey)));
	EXPECT_TRUE(fApplication.FilterEvent(key(8, kControlKey | kShiftKey)));
	EXPECT_FALSE(fApplication.FilterEvent(key(8, kShiftKey)));
	VPaneEvent click;
	click.fType = kMouseDownEvent;
	EXPECT_FALSE(fApplication.FilterEvent(MakeInputEvent(click)));
}

TEST_F(EditMenus, BackgroundChangesAreRecorded)
{
	VWindowMgr& server = VWindowMgr::Get();
	// The window manager is shared by all tests, so its state is kept here and given back at the
	// end.
	const bool saved = server.IsInBackground();
	server.SetInBackground(true);
	fApplication.DoInBackgroundChanged();
	EXPECT_TRUE(VQzCoreApplication::IsInBackgroundFlag());
	server.SetInBackground(false);
	// The flag is a copy taken by DoInBackgroundChanged; changing the window manager alone does
	// not reach it.
	EXPECT_TRUE(VQzCoreApplication::IsInBackgroundFlag()) << "recorded only when told";
	fApplication.DoInBackgroundChanged();
	EXPECT_FALSE(VQzCoreApplication::IsInBackgroundFlag());
	EXPECT_FALSE(IsDebugProcessMenuEnabled());
	server.SetInBackground(saved);
}

TEST_F(EditMenus, ToolkitCommandsAreRouted)
{
	for (const char* command : { "CMD_QUIT", "CMD_ABOUT_PRODUCT", "CMD_HELP_PRODUCT", "CMD_PREFS_PRODUCT", "CMD_MENU_SELECT" })
		EXPECT_TRUE(fApplication.DoCommandTriggered(VString(command), 3)) << command;
	// The qualified name goes past any override and asks the base class itself, which has to take
	// this command too.
	EXPECT_TRUE(fApplication.VQzCoreApplication::DoCommandTriggered(VString("CMD_MENU_SELECT"), 3));
	// Names are matched with their case, so the lower-case form of a known command is refused like
	// an unknown one.
	for (const char* command : { "CMD_UNKNOWN", "cmd_quit", "" })
		EXPECT_FALSE(fApplication.DoCommandTriggered(VString(command), 3)) << command;
	EXPECT_FALSE(VQzCoreApplication::IsQuitRequested()) << "posted, not run here";
}
