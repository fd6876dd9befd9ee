// The per-process stacks of menu-bar states: what a state records, pushes and pops by
// process, a pop of an empty stack, locks seen across stacks; the application's Quit and
// Preferences items found in a process's bar; the menus a state disables and gives back.

#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/VMenuBarStates.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacMenus.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

class MenuBarStatesTest : public ::testing::Test {
protected:
	void SetUp() override { fSaved = CurrentProcessNumber.load(); }
	void TearDown() override
	{
		CurrentProcessNumber.store(fSaved);
		GetTreeMenuManager()->ForgetProcess(41);
	}
	sLONG fSaved = 0;
};

} // namespace

TEST_F(MenuBarStatesTest, StacksByProcessAndEmptyPops)
{
	VMenuBarStates states;
	CurrentProcessNumber.store(41);
	GetTreeMenuManager()->GetProcessMenuBars(41).fFormSource.SetNumber(7);
	states.PushMenuBarState(true);
	VMenuBarState* top = states.GetTopState(41);
	ASSERT_NE(top, nullptr);
	EXPECT_EQ(top->GetProcessNumber(), 41);
	EXPECT_EQ(top->GetFormMenuBarNumber(), 7) << "the form bar of the process when made";
	EXPECT_TRUE(top->GetDisableMenus());
	states.PushMenuBarState(false);
	EXPECT_EQ(states.CountStates(41), 2u);

	CurrentProcessNumber.store(42);
	states.PopMenuBarState();
	EXPECT_EQ(states.CountStates(41), 2u) << "another process's pop leaves the stack alone";
	states.PopMenuBarState();
	EXPECT_EQ(states.CountStates(42), 0u);

	CurrentProcessNumber.store(41);
	states.PopMenuBarState();
	states.PopMenuBarState();
	states.PopMenuBarState(); // one more than was pushed
	EXPECT_EQ(states.CountStates(41), 0u);
	EXPECT_EQ(states.GetTopState(41), nullptr);
}

TEST_F(MenuBarStatesTest, AnyLockedStateOfAnyProcess)
{
	VMenuBarStates states;
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked());
	CurrentProcessNumber.store(41);
	states.PushMenuBarState(false);
	states.PushMenuBarState(false);
	CurrentProcessNumber.store(42);
	states.PushMenuBarState(false);
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked());
	states.GetTopState(41)->SetLocked(true);
	EXPECT_TRUE(states.IsAnyMenuBarStateLocked());
	CurrentProcessNumber.store(41);
	states.PopMenuBarState();
	EXPECT_FALSE(states.IsAnyMenuBarStateLocked()) << "the locked state went with its pop";
}

namespace {

struct ItemSpec {
	const char* fTitle;
	const char* fAction; // "" for none
	const char* fKey; // "" for none
	sLONG fModifiers;
	bool fEnabled;
	bool fVisible;
};

// Process 41's working bar, its menus' items as given; installed so that its menus have their
// emulated IDs (from 300).
class StandardCommandsTest : public MenuBarStatesTest {
protected:
	void SetUp() override
	{
		MenuBarStatesTest::SetUp();
		EmuResetMenus();
		fList = NewMenuList();
		SetMenuList(fList);
		CurrentProcessNumber.store(41);
		fBar = NewTreeMenu(nullptr);
	}
	void TearDown() override
	{
		SetMenuList(nullptr);
		EmuResetMenus();
		DisposeHandle(fList);
		MenuBarStatesTest::TearDown();
	}
	void AddMenu(const char* inTitle, std::initializer_list<ItemSpec> inItems)
	{
		VRefPtr<VTreeMenuItem> holder(fBar->InsertNewItem(VString(inTitle), fBar->CountItems() + 1, false), false);
		VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
		for (const ItemSpec& spec : inItems) {
			VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(VString(spec.fTitle), menu->CountItems() + 1, false), false);
			if (*spec.fAction)
				item->SetStandardActionName(VString(spec.fAction));
			if (*spec.fKey)
				item->SetShortcutKey(VString(spec.fKey));
			item->SetModifiers(spec.fModifiers);
			item->SetEnabled(spec.fEnabled);
			item->SetVisible(spec.fVisible ? 1 : 0);
		}
		holder->SetSubMenu(menu.Get());
	}
	void Install()
	{
		fBar->InstallAllInMenuBar(nullptr, nullptr, 300);
		GetTreeMenuManager()->GetProcessMenuBars(fProcess).fProcessWorking.SetName(fBar->GetReference());
	}
	// The emulated ID of menu n (from 1) once installed.
	sLONG MenuID(sLONG inPosition) const
	{
		VRefPtr<VTreeMenuItem> holder(fBar->GetItem(inPosition), false);
		return holder ? holder->GetMacSubMenuID() : 0;
	}
	sLONG Command(sLONG inPosition, sLONG inItem) const { return (MenuID(inPosition) << 16) | inItem; }

	Handle fList = nullptr;
	VRefPtr<VTreeMenu> fBar;
	sLONG fProcess = 41;
};

constexpr sLONG kAccelerator = kMenuModifierAccelerator;

} // namespace

// The item of the action counts, also disabled unless enabled ones are asked for; the
// numbers count shown items only; the last menu's item of the action wins.
TEST_F(StandardCommandsTest, QuitByActionInTheLastMenu)
{
	AddMenu("File", { { "Hidden", "", "", 0, true, false }, { "Leave", "quit", "", 0, true, true } });
	AddMenu("Tools", { { "Report", "", "R", kAccelerator, true, true }, { "Stop", "quit", "", 0, false, true } });
	Install();
	ASSERT_NE(MenuID(1), 0);
	EXPECT_EQ(FindQuitCommand(false), Command(2, 2));
	EXPECT_EQ(FindQuitCommand(true), 0) << "the last menu's match counts, disabled";
	EXPECT_EQ(FindPreferencesCommand(false), 0);
}

// Without an item of the action, the first item whose key is Q without shift; an item of the
// action is preferred to any key.
TEST_F(StandardCommandsTest, QuitByItsKeyWithoutShift)
{
	AddMenu("File", { { "Quietly", "", "Q", kAccelerator | kMenuModifierShift, true, true }, { "Exit", "", "Q", kAccelerator, true, true }, { "Settings", "databaseSettings", ",", kAccelerator, true, true } });
	Install();
	EXPECT_EQ(FindQuitCommand(true), Command(1, 2));
	EXPECT_EQ(FindPreferencesCommand(true), Command(1, 3));
	AddMenu("More", { { "Done", "quit", "", 0, true, true } });
	Install();
	EXPECT_EQ(FindQuitCommand(true), Command(2, 1));
}

// A disabled item of the action gives way to an enabled key match when enabled ones are
// asked for; a process without a bar finds nothing.
TEST_F(StandardCommandsTest, DisabledActionAndNoBar)
{
	EXPECT_EQ(FindQuitCommand(false), 0);
	AddMenu("File", { { "Quit", "quit", "", 0, false, true } });
	AddMenu("Other", { { "Leave", "", "Q", kAccelerator, true, true } });
	Install();
	EXPECT_EQ(FindQuitCommand(false), Command(1, 1));
	EXPECT_EQ(FindQuitCommand(true), Command(2, 1));
}

namespace {

// A process with a native bar in the scheduler, for the states that disable menus.
class DisablingStatesTest : public StandardCommandsTest {
protected:
	void SetUp() override
	{
		StandardCommandsTest::SetUp();
		fEvents.Adopt(new VHeadlessEventSource);
		// The scheduler's own process 0 has a native bar.
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		fProcess = 0;
		SetCurrentProcessMenuBar(nullptr);
	}
	void TearDown() override
	{
		VQzScheduler::RemoveMainTaskScheduler();
		GetTreeMenuManager()->ForgetProcess(0);
		DisposeDesignMenus();
		StandardCommandsTest::TearDown();
	}
	// The enabled flags of a tree menu's items.
	std::vector<bool> Enabled(sLONG inPosition) const
	{
		VRefPtr<VTreeMenuItem> holder(fBar->GetItem(inPosition), false);
		VRefPtr<VTreeMenu> menu(holder->GetSubMenu(), false);
		std::vector<bool> flags;
		for (sLONG i = 1; i <= menu->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(i), false);
			flags.push_back(item->IsEnabled());
		}
		return flags;
	}

	VRefPtr<VHeadlessEventSource> fEvents;
};

std::vector<bool> ItemFlags(MenuHandle inMenu)
{
	std::vector<bool> flags;
	for (int16_t i = 0; i <= CountMenuItems(inMenu); ++i)
		flags.push_back(MacIsMenuItemEnabled(inMenu, i));
	return flags;
}

} // namespace

// A design bar: every menu disabled as a whole (the application menu its first item) but the
// Edit menu, which keeps undo, redo and the editing items 4 to 8; the pop gives them back.
TEST_F(DisablingStatesTest, DesignBarKeepsTheEditingItems)
{
	ASSERT_TRUE(BuildDesignMenus());
	ASSERT_TRUE(SelectDesignMenuBar(2));
	VQzMenuBar* bar = GetDesignMenuBar(2);
	MenuHandle edit = bar->GetMenuByID(1500);
	MenuHandle file = bar->GetMenuByID(1400);
	const std::vector<bool> editBefore = ItemFlags(edit);
	VMenuBarStates states;
	states.PushMenuBarState(true);
	EXPECT_FALSE(MacIsMenuItemEnabled(file, 0));
	EXPECT_FALSE(MacIsMenuItemEnabled(bar->GetMenuByID(1601), 0));
	EXPECT_FALSE(MacIsMenuItemEnabled(bar->GetMenuByID(1), 1));
	EXPECT_TRUE(MacIsMenuItemEnabled(bar->GetMenuByID(1), 0));
	EXPECT_TRUE(MacIsMenuItemEnabled(edit, 0));
	for (int16_t item : { 1, 2, 4, 5, 6, 7, 8 })
		EXPECT_TRUE(MacIsMenuItemEnabled(edit, item)) << item;
	for (int16_t item : { 9, 11, 16, 18 })
		EXPECT_FALSE(MacIsMenuItemEnabled(edit, item)) << item;
	states.PopMenuBarState();
	EXPECT_TRUE(MacIsMenuItemEnabled(file, 0));
	EXPECT_TRUE(MacIsMenuItemEnabled(bar->GetMenuByID(1), 1));
	for (int16_t item : { 9, 11, 16, 18 })
		EXPECT_TRUE(MacIsMenuItemEnabled(edit, item)) << item;
	EXPECT_EQ(ItemFlags(edit).size(), editBefore.size());
}

// An application bar: enabled items are disabled but those of the editing actions (copy is
// 19); an item disabled before stays so afterwards; nested states give back only their own.
TEST_F(DisablingStatesTest, ApplicationBarByAction)
{
	AddMenu("Edit", { { "Copy", "", "", 0, true, true }, { "Other", "", "", 0, true, true }, { "Off", "", "", 0, false, true } });
	Install();
	GetTreeMenuManager()->GetProcessMenuBars(fProcess).fProcessSource.SetNumber(1);
	VRefPtr<VTreeMenuItem> holder(fBar->GetItem(1), false);
	VRefPtr<VTreeMenu> edit(holder->GetSubMenu(), false);
	VRefPtr<VTreeMenuItem>(edit->GetItem(1), false)->SetStandardActionCode(19);
	VRefPtr<VTreeMenuItem>(edit->GetItem(2), false)->SetStandardActionCode(12);
	VMenuBarStates states;
	states.PushMenuBarState(true);
	EXPECT_EQ(Enabled(1), (std::vector<bool>{ true, false, false }));
	EXPECT_EQ(states.GetTopState(fProcess)->CountDisabledItems(), 1u);
	states.PushMenuBarState(true);
	EXPECT_EQ(states.GetTopState(fProcess)->CountDisabledItems(), 0u) << "nothing left to disable";
	states.PopMenuBarState();
	EXPECT_EQ(Enabled(1), (std::vector<bool>{ true, false, false })) << "the inner state gave back nothing";
	states.PopMenuBarState();
	EXPECT_EQ(Enabled(1), (std::vector<bool>{ true, true, false }));
}

// Items removed while the state lasted: the state gives back its own item, never the one
// that took its place.
TEST_F(DisablingStatesTest, RestoresByItemNotPosition)
{
	AddMenu("Records", { { "First", "", "", 0, true, true }, { "Second", "", "", 0, true, true }, { "Was off", "", "", 0, false, true } });
	Install();
	GetTreeMenuManager()->GetProcessMenuBars(fProcess).fProcessSource.SetNumber(1);
	VRefPtr<VTreeMenuItem> holder(fBar->GetItem(1), false);
	VRefPtr<VTreeMenu> menu(holder->GetSubMenu(), false);
	VMenuBarStates states;
	states.PushMenuBarState(true);
	menu->DeleteItem(1);
	menu->DeleteItem(1);
	states.PopMenuBarState();
	EXPECT_EQ(Enabled(1), std::vector<bool>{ false }) << "the item at the old positions keeps its state";
}

// A bar without an application menu bar: every menu disabled, then enabled again.
TEST_F(DisablingStatesTest, NoApplicationBarDisablesEveryMenu)
{
	SetCurrentProcessMenuBar(nullptr);
	VQzMenuBar* bar = GetCurrentProcessMenuBar();
	ASSERT_NE(bar, nullptr);
	MenuHandle file = NewMenuWithTitle(5, VString("File"));
	AppendMenu(file, VString("New;Quit"));
	bar->InsertMenu(file, 0, true);
	VMenuBarStates states;
	states.PushMenuBarState(true);
	EXPECT_FALSE(IsMenuItemChoosable(file, 1));
	states.PopMenuBarState();
	EXPECT_TRUE(IsMenuItemChoosable(file, 1));
	states.PushMenuBarState(false);
	EXPECT_TRUE(IsMenuItemChoosable(file, 1)) << "a state that keeps the menus";
	states.PopMenuBarState();
}
