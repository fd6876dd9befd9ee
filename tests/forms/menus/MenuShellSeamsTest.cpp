// The menus over the shell's side of their seams, given by the test: the current process's
// bar is the one the process table keeps for that process (hidden bars changed in their own
// list, a process without one left alone), process 1's application mode decides whether its
// form bar comes back, the Help menu posts to the front process through the shell and the
// shortcut files are the ones the shell names (the user's first).

#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/HelpMenu.h"
#include "forms/menus/ProcessMenuBarTable.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/ShortcutFile.h"
#include "forms/menus/VQzMenuBar.h"
#include "platform/base/VFile.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Stands in for the process table: bars kept by process number, with a log of the processes a bar
// was set for.
class VTestProcessTable : public IProcessMenuBarTable {
public:
	VQzMenuBar* GetProcessMenuBar(sLONG inProcess) override
	{
		// Looks up with find, since indexing the map would add an entry for a process that has no
		// bar. Null is the answer that makes the menu calls leave such a process alone.
		auto found = fBars.find(inProcess);
		return found == fBars.end() ? nullptr : found->second.Get();
	}
	void SetProcessMenuBar(sLONG inProcess, VQzMenuBar* inBar) override
	{
		fSet.push_back(inProcess);
		// A null bar is replaced by a new empty one, so after a set the process has a bar of its
		// own.
		fBars[inProcess] = inBar ? VRefPtr<VQzMenuBar>(inBar) : VRefPtr<VQzMenuBar>::Make(0);
	}
	bool IsProcessOneInApplicationMode() override { return false; }

	std::map<sLONG, VRefPtr<VQzMenuBar>> fBars;
	std::vector<sLONG> fSet;
};

class VTestDesignShell : public IDesignMenuShell {
public:
	VFile* RetainShortcutsFile(bool inUser) override
	{
		// An empty path means the shell names no file. Any other path is returned whether or not a
		// file exists there, so the caller has to check that.
		const fs::path& path = inUser ? fUserFile : fDefaultFile;
		return path.empty() ? nullptr : new VFile(VString(path.string()));
	}
	bool IsDatabaseOpen() override { return false; }
	bool IsFrontProcessRunning() override { return true; }
	bool PostCommandToFrontProcess(OsType inCode) override
	{
		// The code is logged before the answer is given, so a refused post is counted too.
		fPosted.push_back(inCode);
		return fPostAnswer;
	}

	fs::path fUserFile, fDefaultFile;
	std::vector<OsType> fPosted;
	bool fPostAnswer = true;
};

class MenuShellSeams : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		// Makes 7 the current process and keeps the former number in one step. The table starts
		// empty, so process 7 has no bar until a test sets one.
		fSavedProcess = CurrentProcessNumber.exchange(7);
	}
	void TearDown() override
	{
		// The design menus and the table's bars go before the menu state is reset. The members
		// live until after TearDown, so the test's table and shell are still installed while this
		// runs.
		DisposeDesignMenus();
		fTable.fBars.clear();
		CurrentProcessNumber.store(fSavedProcess);
		EmuResetMenus();
	}

	VTestProcessTable fTable;
	VTestDesignShell fShell;
	// The installers hold the addresses of fTable and fShell. Members are destroyed in reverse
	// order, so declared after them they go first, and no slot is left pointing at a destroyed
	// object.
	StServiceInstaller<IProcessMenuBarTable> fTableInstalled{ ProcessMenuBarTableSlot(), &fTable };
	StServiceInstaller<IDesignMenuShell> fShellInstalled{ DesignMenuShellSlot(), &fShell };
	sLONG fSavedProcess = 0;
};

TEST_F(MenuShellSeams, TheCurrentProcessBarIsTheTablesBarOfThatProcess)
{
	MenuHandle lone = NewMenuWithTitle(300, VString("Lone"));
	EXPECT_EQ(GetCurrentProcessMenuBar(), nullptr);
	InsertProcessMenu(lone, 0);
	EXPECT_EQ(GetProcessMenuByID(300), nullptr) << "a process the table keeps no bar for has none to change";

	// A bar for process 8 is there to be mistaken for the current one; only 7 may be touched.
	fTable.fBars[8] = VRefPtr<VQzMenuBar>::Make(0);
	SetCurrentProcessMenuBar(nullptr);
	ASSERT_EQ(fTable.fSet, std::vector<sLONG>{ 7 }) << "the bar is given to the current process, not another";
	VQzMenuBar* bar = GetCurrentProcessMenuBar();
	ASSERT_NE(bar, nullptr);
	EXPECT_NE(bar, fTable.fBars[8].Get());

	// Remembered to show that the insert works on the hidden bar's list for the time of the call
	// only.
	Handle shown = GetMenuList();
	InsertProcessMenu(lone, 0);
	EXPECT_EQ(GetProcessMenuByID(300), lone) << "found in the hidden bar's own list";
	EXPECT_EQ(GetMenuList(), shown) << "the shown list is current again after the call";
	EXPECT_EQ(GetMenuHandle(300), nullptr) << "the shown list never got the menu";
	EXPECT_FALSE(IsProcessMenuBarShown());
}

TEST_F(MenuShellSeams, TheHelpMenuPostsToTheFrontProcessThroughTheShell)
{
	ASSERT_TRUE(BuildDesignMenus());
	MenuHandle help = GetHelpMenu();
	ASSERT_NE(help, nullptr);
	// The last item is one that posts a command; the number after it belongs to no item.
	const sLONG last = CountMenuItems(help);
	EXPECT_TRUE(DoHelpMenuItem(last));
	fShell.fPostAnswer = false;
	EXPECT_FALSE(DoHelpMenuItem(last)) << "nothing posted is said";
	// Two codes, as the refused post reached the shell as well.
	EXPECT_EQ(fShell.fPosted, (std::vector<OsType>{ MakeOsType("HELP"), MakeOsType("HELP") }));
	EXPECT_FALSE(DoHelpMenuItem(last + 1));
	EXPECT_EQ(fShell.fPosted.size(), 2u) << "an item of nothing posts nothing";
}

TEST_F(MenuShellSeams, TheShortcutFilesAreTheShellsTheUsersFirst)
{
	// The process ID in the name keeps test runs going on at the same time apart, and what an
	// earlier run left there is removed first.
	const fs::path root = fs::temp_directory_path() / ("qz_menu_shell_seams_" + std::to_string(::getpid()));
	fs::remove_all(root);
	fs::create_directories(root);
	auto write = [&](const char* inName, const char* inLetter) {
		// The stream is a temporary, closed at the end of this statement, so the file is complete
		// before it is read.
		std::ofstream(root / inName) << "<?xml version=\"1.0\"?>\n<shortcut_list><shortcut name=\"SaveEditor\" letter=\"" << inLetter << "\" command=\"true\"/></shortcut_list>";
		return root / inName;
	};
	ASSERT_TRUE(BuildDesignMenus());
	const sLONG save = MakeMenuCommand(1400, 8);
	sLONG item = 0;
	MenuHandle menu = FindDesignMenuItem(save, item);
	ASSERT_NE(menu, nullptr);

	struct Case {
		const char* fName;
		bool fUser, fDefault;
		bool fApplied;
		uint8_t fKey;
	};
	const Case cases[] = {
		{ "the user's file when it exists", true, true, true, 'U' },
		{ "the default one without it", false, true, true, 'D' },
		{ "neither: nothing", false, false, false, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// Takes the key off the item first, or a key from the case before could pass for this
		// one's.
		SetItemCmd(menu, int16_t(item), 0);
		fs::remove(root / "user.xml");
		fs::remove(root / "default.xml");
		// A missing user file still has a path, which tests the check for existence. A missing
		// default file has an empty path, for which the shell returns null.
		fShell.fUserFile = c.fUser ? write("user.xml", "U") : root / "user.xml";
		fShell.fDefaultFile = c.fDefault ? write("default.xml", "D") : fs::path();
		EXPECT_EQ(ApplyShortcutFile(false), c.fApplied);
		EXPECT_EQ(GetItemCmd(menu, int16_t(item)), c.fKey);
	}
	fs::remove_all(root);
}

} // namespace
