// Menu bars: the three kinds, installing, destroying a shown or a hidden bar, the operations
// on the current process's bar whether shown or not, and items addressed by menu command.

#include "forms/menus/ProcessMenuBars.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class MenuBars : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		CurrentProcessNumber.store(0);
		SetCurrentProcessMenuBar(nullptr);
		ASSERT_NE(GetCurrentProcessMenuBar(), nullptr);
	}
	void TearDown() override
	{
		VQzScheduler::RemoveMainTaskScheduler();
		EmuResetMenus();
	}

	// A File menu (ID 1) of three items and an Edit menu (ID 2) of two, in the bar.
	void FillBar(VQzMenuBar& ioBar)
	{
		MenuHandle file = NewMenuWithTitle(1, VString("File"));
		AppendMenu(file, VString("New/N;Open/O;Quit/Q"));
		MenuHandle edit = NewMenuWithTitle(2, VString("Edit"));
		AppendMenu(edit, VString("Copy/C;Paste/V"));
		ioBar.InsertMenu(file, 0, true);
		ioBar.InsertMenu(edit, 0, true);
	}

	VRefPtr<VHeadlessEventSource> fEvents;
};

TEST_F(MenuBars, KindsAndInstalling)
{
	VQzMenuBar* processBar = GetCurrentProcessMenuBar();
	EXPECT_EQ(GetHandleSize(processBar->GetMenuList()), kEmptyMenuListSize);
	FillBar(*processBar);
	processBar->Install();
	ASSERT_TRUE(IsProcessMenuBarShown());
	EXPECT_EQ(GetNthMenu(2), processBar->GetMenuByID(2));

	// A copy has its own list over the same menus; the wrapper shares the current list.
	VRefPtr<VQzMenuBar> copy(new VQzMenuBar(1), false);
	VRefPtr<VQzMenuBar> wrapper(new VQzMenuBar(2), false);
	VRefPtr<VQzMenuBar> none(new VQzMenuBar(7), false);
	EXPECT_NE(copy->GetMenuList(), processBar->GetMenuList());
	EXPECT_EQ(copy->GetMenuByID(1), processBar->GetMenuByID(1));
	EXPECT_EQ(wrapper->GetMenuList(), processBar->GetMenuList());
	EXPECT_TRUE(wrapper->IsInstalled());
	EXPECT_EQ(none->GetMenuList(), nullptr);
	EXPECT_FALSE(none->IsInstalled());
	none->Install();
	EXPECT_TRUE(processBar->IsInstalled());

	// Installing another takes the shown menus down without touching the shown bar's list.
	copy->DeleteMenu(2);
	copy->Install();
	EXPECT_TRUE(copy->IsInstalled());
	EXPECT_FALSE(IsProcessMenuBarShown());
	EXPECT_EQ(CountMenus(processBar->GetMenuList()), 2);
	EXPECT_EQ(CountMenus(GetMenuList()), 1);
	int64_t draws = EmuGetMenuBarDrawCount();
	copy->Install(); // installed already: nothing, no redraw
	EXPECT_EQ(EmuGetMenuBarDrawCount(), draws);

	EXPECT_EQ(VQzMenuBar::Retain(nullptr), 0);
	EXPECT_EQ(VQzMenuBar::Release(nullptr), 0);
	EXPECT_EQ(VQzMenuBar::Retain(copy.Get()), 2);
	EXPECT_EQ(VQzMenuBar::Release(copy.Get()), 1);
}

TEST_F(MenuBars, DestroyingAShownBarLeavesItsMenusOnScreen)
{
	VRefPtr<VQzMenuBar> hidden(new VQzMenuBar(0), false);
	FillBar(*hidden);
	MenuHandle shared = NewMenuWithTitle(3, VString("Shared"));
	AppendMenu(shared, VString("One;Two"));
	hidden->InsertMenu(shared, 0, false);
	hidden = nullptr;
	// Its own menus are gone; the shared one stays, emptied with the bar's menus.
	EXPECT_EQ(EmuLiveMenuCount(), 1);
	EXPECT_TRUE(EmuIsLiveMenu(shared));
	EXPECT_EQ(CountMenuItems(shared), 0);

	VRefPtr<VQzMenuBar> shown(new VQzMenuBar(0), false);
	FillBar(*shown);
	shown->Install();
	MenuHandle file = shown->GetMenuByID(1);
	shown = nullptr;
	EXPECT_EQ(GetNthMenu(1), file);
	EXPECT_EQ(CountMenuItems(file), 3);
	EXPECT_EQ(GetMenuItemText(file, 3).ToUTF8(), "Quit");
}

TEST_F(MenuBars, ProcessBarOperationsWorkOnAHiddenBarToo)
{
	VQzMenuBar* processBar = GetCurrentProcessMenuBar();
	VRefPtr<VQzMenuBar> other(new VQzMenuBar(0), false);
	other->Install();
	ASSERT_FALSE(IsProcessMenuBarShown());

	MenuHandle mode = NewMenuWithTitle(9, VString("Mode"));
	InsertProcessMenu(mode, 0);
	EXPECT_EQ(GetMenuList(), other->GetMenuList()) << "the shown list is current again";
	EXPECT_EQ(CountMenus(GetMenuList()), 0);
	EXPECT_EQ(GetProcessMenuByID(9), mode);
	EXPECT_EQ(processBar->GetNthMenu(1), mode);

	int64_t draws = EmuGetMenuBarDrawCount();
	HiliteProcessMenu(9);
	EXPECT_EQ(GetHilitedMenu(), 0);
	RedrawProcessMenuBar();
	EXPECT_EQ(EmuGetMenuBarDrawCount(), draws) << "a hidden bar is not drawn";

	ClearProcessMenuBar();
	EXPECT_EQ(GetProcessMenuByID(9), nullptr);
	EXPECT_EQ(GetHandleSize(processBar->GetMenuList()), kEmptyMenuListSize);
	processBar->Install();
	EXPECT_EQ(GetNthMenu(1), nullptr) << "an empty bar shows";

	InsertProcessMenu(mode, 0);
	HiliteProcessMenu(9);
	EXPECT_EQ(GetHilitedMenu(), 9);
	EXPECT_GT(EmuGetMenuBarDrawCount(), draws);
	DeleteProcessMenu(9);
	EXPECT_EQ(GetNthMenu(1), nullptr);
}

TEST_F(MenuBars, CommandsAddressItems)
{
	VQzMenuBar* processBar = GetCurrentProcessMenuBar();
	FillBar(*processBar);
	processBar->Install();
	const sLONG quit = MakeMenuCommand(1, 3);

	sLONG item = -1;
	EXPECT_EQ(FindCommandMenuItem(quit, item), processBar->GetMenuByID(1));
	EXPECT_EQ(item, 3);
	for (sLONG unknown : { MakeMenuCommand(1, 4), MakeMenuCommand(1, 0), MakeMenuCommand(5, 1), MakeMenuCommand(0, 1), MakeMenuCommand(-1, 1) }) {
		EXPECT_EQ(FindCommandMenuItem(unknown, item), nullptr) << unknown;
		EXPECT_EQ(item, 0);
		EXPECT_FALSE(IsCommandEnabled(unknown));
		EXPECT_FALSE(SetCommandEnabled(unknown, true));
		SetCommandText(unknown, VString("x"));
	}

	EXPECT_TRUE(IsCommandEnabled(quit));
	EXPECT_TRUE(SetCommandEnabled(quit, false));
	EXPECT_FALSE(IsCommandEnabled(quit));
	EXPECT_FALSE(SetCommandEnabled(quit, true));
	EXPECT_TRUE(IsCommandEnabled(quit));
	SetCommandChecked(quit, true);
	EXPECT_EQ(GetItemMark(processBar->GetMenuByID(1), 3), kCheckMark);
	SetCommandText(quit, VString(std::string(300, 'q')));
	EXPECT_EQ(GetMenuItemTextString(processBar->GetMenuByID(1), 3).GetLength(), 255);
	// A length-prefixed text: only its counted bytes.
	const unsigned char pascal[] = { 4, 'Q', 'u', 'i', 't', '!', '!' };
	SetCommandTextPascal(quit, pascal);
	EXPECT_EQ(GetMenuItemTextString(processBar->GetMenuByID(1), 3).ToUTF8(), "Quit");
	const unsigned char empty[] = { 0, 'x' };
	SetCommandTextPascal(quit, empty);
	EXPECT_TRUE(GetMenuItemTextString(processBar->GetMenuByID(1), 3).IsEmpty());
	SetCommandTextPascal(MakeMenuCommand(5, 1), pascal);

	// The whole menu's flag does not hide an item's own.
	MenuHandle file = processBar->GetMenuByID(1);
	DisableMenuItem(file, 0);
	EXPECT_TRUE(IsMenuItemEnabled(file, 2));
	EXPECT_FALSE(IsMenuItemEnabled(file, 0));
	EXPECT_FALSE(IsMenuItemEnabled(file, -1));
}

TEST_F(MenuBars, ShortcutsAndItemTexts)
{
	VQzMenuBar* processBar = GetCurrentProcessMenuBar();
	FillBar(*processBar);
	processBar->Install();
	MenuHandle file = processBar->GetMenuByID(1);
	struct Case {
		bool shift, option, command;
		const char* key;
		uint8_t character;
		uint8_t modifiers;
	};
	const Case cases[] = {
		{ false, false, true, "k", 'k', 0 },
		{ true, true, false, "k", 'k', kMenuShiftModifier | kMenuOptionModifier }, // one character: never 0x80
		{ false, false, true, "F10", 0xEA, 0 },
		{ false, false, false, "f10", 0xEA, kMenuNoCommandModifier },
		{ true, false, false, "Escape", 0xF0, kMenuShiftModifier | kMenuNoCommandModifier },
		{ false, false, false, "", 0, kMenuNoCommandModifier },
		{ false, false, true, "NoSuchKey", 0, 0 },
	};
	for (const Case& c : cases) {
		SetMenuItemModifiers(file, 2, 0x01); // bits the shortcut does not own stay
		SetCommandShortcut(MakeMenuCommand(1, 2), c.shift, c.option, c.command, VString(c.key));
		EXPECT_EQ(GetItemCmd(file, 2), c.character) << c.key;
		EXPECT_EQ(GetMenuItemModifiers(file, 2), c.modifiers | 0x01) << c.key;
	}
	SetCommandShortcut(MakeMenuCommand(1, 2), false, false, false, VString("F10"));
	EXPECT_EQ(MenuShortcut(0xEA, false, false, false), MakeMenuCommand(1, 2));
	EXPECT_EQ(MenuShortcut(0xEA, true, false, false), 0);

	InsertMenuItemText(file, VString("Save (copy) & close"), 1);
	EXPECT_EQ(GetMenuItemTextString(file, 2).ToUTF8(), "Save {copy} && close");
	AppendMenuItemText(file, VString("Last (kept)"));
	EXPECT_EQ(GetMenuItemTextString(file, CountMenuItems(file)).ToUTF8(), "Last (kept)");
	EXPECT_EQ(GetMenuItemTextString(file, 99).ToUTF8(), "");
}

TEST_F(MenuBars, DisablingMenusAroundADialog)
{
	VQzMenuBar* processBar = GetCurrentProcessMenuBar();
	FillBar(*processBar);
	MenuHandle help = NewMenuWithTitle(7, VString("Help"));
	AppendMenu(help, VString("About"));
	processBar->InsertMenu(help, 0, true);
	processBar->Install();
	processBar->DisableMenusExcept(7);
	MenuHandle file = processBar->GetMenuByID(1);
	MenuHandle edit = processBar->GetMenuByID(2);
	// Menu 1 keeps its whole flag and loses its first item; the others lose the whole menu.
	EXPECT_TRUE(IsMenuItemEnabled(file, 0));
	EXPECT_FALSE(IsMenuItemEnabled(file, 1));
	EXPECT_FALSE(IsMenuItemEnabled(edit, 0));
	EXPECT_TRUE(IsMenuItemEnabled(help, 0));
	EXPECT_EQ(MenuKey('c'), 0);
	processBar->EnableAllMenus();
	EXPECT_TRUE(IsMenuItemEnabled(file, 1));
	EXPECT_TRUE(IsMenuItemEnabled(edit, 0));
	EXPECT_EQ(MenuKey('c'), MakeMenuCommand(2, 1));
}

TEST_F(MenuBars, ATaskWithoutAProcessHasNoBar)
{
	CurrentProcessNumber.store(-1);
	EXPECT_EQ(GetCurrentProcessMenuBar(), nullptr);
	EXPECT_FALSE(IsProcessMenuBarShown());
	EXPECT_EQ(GetProcessMenuByID(1), nullptr);
	InsertProcessMenu(NewMenuWithTitle(1, VString("File")), 0);
	ClearProcessMenuBar();
	EXPECT_EQ(RedrawProcessMenuBar(), nullptr);
	CurrentProcessNumber.store(0);
}

} // namespace

namespace {

// A shown bar that goes leaves its list on screen, even across calls that make other lists
// current for a moment; the list is freed once another bar is shown.
TEST_F(MenuBars, TheListOfAShownBarThatWentStaysUntilAnotherIsShown)
{
	int64_t handles = EmuLiveHandleCount();
	VRefPtr<VQzMenuBar> gone(new VQzMenuBar(0), false);
	FillBar(*gone);
	gone->Install();
	Handle shown = gone->GetMenuList();
	VRefPtr<VQzMenuBar> other(new VQzMenuBar(0), false);
	gone = nullptr;
	ASSERT_EQ(GetMenuList(), shown);
	// Another bar's work makes its own list current and puts the shown one back.
	other->InsertMenu(NewMenuWithTitle(5, VString("Other")), 0, true);
	EXPECT_EQ(GetMenuList(), shown);
	EXPECT_EQ(GetMenuID(GetNthMenu(1)), 1);
	other = nullptr; // destroyed while the released list is current
	EXPECT_EQ(GetMenuID(GetNthMenu(2)), 2);
	GetCurrentProcessMenuBar()->Install();
	EXPECT_EQ(GetMenuList(), GetCurrentProcessMenuBar()->GetMenuList());
	EXPECT_EQ(EmuLiveHandleCount(), handles) << "the released list is freed";
	EXPECT_EQ(EmuLiveMenuCount(), 0) << "with the menus its bar owned";
}

} // namespace
