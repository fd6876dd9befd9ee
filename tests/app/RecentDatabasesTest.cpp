// The recent databases: the Open recent menu built from the two recent lists, the entry each
// item stands for, and a database opened from a path or shown in the file manager.

#include "forms/menus/RecentDatabasesMenu.h"
#include "app/application/VQzApplication.h"
#include "forms/menus/ProcessMenuBars.h"
#include "database/opening/DatabaseShortcut.h"
#include "runtime/dialogs/Alerts.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// The trailing slash tells a folder from a file; FilePath adds none.
VFilePath FolderPath(const fs::path& inPath)
{
	return VFilePath(VString((inPath.string() + "/").c_str()));
}

VFilePath FilePath(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

class RecentDatabases : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		fMenu = NewMenuWithTitle(143, VString("Open Recent"));
		// The semicolon parts two items, so each test starts from a separator and the clear item,
		// and Rebuild puts its entries around these.
		AppendMenu(fMenu, VString("-;Clear Menu"));
	}
	void TearDown() override
	{
		DisposeMenu(fMenu);
		EmuResetMenus();
	}
	fs::path Local() const { return fTemp.GetPath() / "Favorites v17" / "Local"; }
	fs::path Remote() const { return fTemp.GetPath() / "Favorites v17" / "Remote"; }
	// A local shortcut to a structure of its own, modified inAge seconds before a fixed time.
	fs::path LocalShortcut(const std::string& inName, int inAge)
	{
		// The structure is made too, though empty: an entry whose structure is gone drops out of
		// the list, as AStaleItemRebuildsTheMenu shows.
		fs::path structure = fTemp.GetPath() / (inName + ".qzbase") / (inName + ".QzB");
		qztest::WriteFile(structure, "");
		return Shortcut(Local() / (inName + ".QzLink"), "structure_file=\"file://" + structure.string() + "\"", inAge);
	}
	fs::path Shortcut(const fs::path& inPath, const std::string& inAttributes, int inAge)
	{
		qztest::WriteFile(inPath, "<?xml version=\"1.0\"?><database_shortcut " + inAttributes + "/>");
		// Setting the time makes the order independent of how fast the files are written: an age
		// of 20 gives 1799999980, before the 1799999990 of an age of 10.
		fs::last_write_time(inPath, fs::file_time_type(std::chrono::seconds(1800000000 - inAge)));
		return inPath;
	}
	std::vector<std::string> Items() const
	{
		std::vector<std::string> items;
		// Menu items count from 1. A leading "(" marks a disabled one, so a single comparison
		// checks text, order and state.
		for (int16_t item = 1; item <= CountMenuItems(fMenu); ++item)
			items.push_back(std::string(MacIsMenuItemEnabled(fMenu, item) ? "" : "(") + GetMenuItemText(fMenu, item).ToUTF8());
		return items;
	}

	qztest::TempFolder fTemp{ "qz-recent" };
	// Must stay declared after fTemp: members are initialised in declaration order, and Local()
	// and Remote() read fTemp.
	VQzFavoritesManager fFavorites{ FolderPath(Local()), FolderPath(Remote()) };
	MenuHandle fMenu = nullptr;
	VRecentDatabasesMenu fRecent;
};

TEST_F(RecentDatabases, NoEntryLeavesTheClearItemDisabled)
{
	fRecent.Rebuild(fMenu, fFavorites);
	EXPECT_EQ(Items(), (std::vector<std::string>{ "(Clear Menu" }));
	VFilePath shortcut;
	EXPECT_FALSE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 1, shortcut));
}

TEST_F(RecentDatabases, OneLocalEntryIsItemTwo)
{
	fs::path shop = LocalShortcut("Shop", 0);
	// Built again from an empty menu: the separator comes back.
	fRecent.Rebuild(fMenu, fFavorites);
	// The second call must also replace what the first one added, or Shop would be listed twice.
	fRecent.Rebuild(fMenu, fFavorites);
	EXPECT_EQ(Items(), (std::vector<std::string>{ "(Local databases", "   Shop", "(-", "Clear Menu" }));
	VFilePath shortcut;
	ASSERT_TRUE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 2, shortcut));
	EXPECT_EQ(shortcut, FilePath(shop));
	EXPECT_FALSE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 3, shortcut)) << "the separator";
	EXPECT_FALSE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 4, shortcut)) << "the clear item";
}

TEST_F(RecentDatabases, BothListsUnderTheirHeadersNewestFirst)
{
	fs::path older = LocalShortcut("Older", 20);
	fs::path newer = LocalShortcut("Newer", 10);
	// At age 5 this is the newest of the three, yet it comes after both local ones: each list is
	// sorted under its own header. It needs no structure file, and its label joins the server's
	// database name and path.
	fs::path sales = Shortcut(Remote() / "Sales.QzLink", "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"db.example:19813\"", 5);
	fRecent.Rebuild(fMenu, fFavorites);
	EXPECT_EQ(Items(), (std::vector<std::string>{ "(Local databases", "   Newer", "   Older", "(-", "(Remote databases", "   Sales - db.example:19813", "(-", "Clear Menu" }));
	EXPECT_EQ(fRecent.GetFirstLocalItem(), 2);
	EXPECT_EQ(fRecent.GetFirstRemoteItem(), 6);
	struct Case {
		sLONG fItem;
		fs::path fShortcut; // empty: none
	};
	// Items 1 and 5 are headers, 4 and 7 separators; 0 and 9 lie just outside the eight items.
	const Case cases[] = { { 1, {} }, { 2, newer }, { 3, older }, { 4, {} }, { 5, {} }, { 6, sales }, { 7, {} }, { 0, {} }, { 9, {} } };
	for (const Case& c : cases) {
		// A fresh path for each case, so the comparison with an empty one shows that a refused
		// item leaves it untouched.
		VFilePath shortcut;
		EXPECT_EQ(fRecent.GetShortcutOfItem(fMenu, fFavorites, c.fItem, shortcut), !c.fShortcut.empty()) << c.fItem;
		EXPECT_EQ(shortcut, c.fShortcut.empty() ? VFilePath() : FilePath(c.fShortcut)) << c.fItem;
	}
}

TEST_F(RecentDatabases, AStaleItemRebuildsTheMenu)
{
	LocalShortcut("Older", 20);
	fs::path newer = LocalShortcut("Newer", 10);
	fRecent.Rebuild(fMenu, fFavorites);
	// Only the structure goes; its shortcut file stays in the Local folder. After the reload the
	// menu still shows Older as item 3, but the list no longer has it.
	fs::remove(fTemp.GetPath() / "Older.qzbase" / "Older.QzB");
	fFavorites.Reload();
	VFilePath shortcut;
	// The refused lookup itself rebuilds the menu: no Rebuild call comes before the shorter list
	// is seen below.
	EXPECT_FALSE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 3, shortcut));
	EXPECT_EQ(Items(), (std::vector<std::string>{ "(Local databases", "   Newer", "(-", "Clear Menu" }));
	EXPECT_TRUE(fRecent.GetShortcutOfItem(fMenu, fFavorites, 2, shortcut));
	EXPECT_EQ(shortcut, FilePath(newer));
}

class OpenFromPath : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Copied into a string at once, because FakeOpener's setenv can invalidate the pointer
		// getenv returned.
		const char* path = std::getenv("PATH");
		fSavedPath = path ? path : "";
		// The sink captures this fixture, so TearDown must put the previous one back before the
		// fixture is destroyed.
		fPrevious = SetAlertSink([this](const AlertRecord& inAlert) { fAlerts.push_back(inAlert.fText.ToUTF8()); });
	}
	void TearDown() override
	{
		setenv("PATH", fSavedPath.c_str(), 1);
		SetAlertSink(fPrevious);
		// The quit flags are static and outlive the fixture; a request left by one test would fail
		// the next one's check that none was made.
		VQzCoreApplication::ResetQuitFlags();
	}
	// An xdg-open of the test's own that writes its arguments, one a line, to "args".
	fs::path FakeOpener()
	{
		fs::path bin = fTemp.GetPath() / "bin";
		// The arguments are written to args.tmp and then renamed within the same folder, so
		// WaitForFile never sees "args" half written.
		qztest::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (bin / "args.tmp").string() + "\" && mv \"" + (bin / "args.tmp").string() + "\" \"" + (bin / "args").string() + "\"\n");
		fs::permissions(bin / "xdg-open", fs::perms::owner_all);
		// The test's folder comes first so that its xdg-open is found before an installed one; the
		// others are kept for mv.
		setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
		return bin / "args";
	}
	// A shortcut beside the test's folders naming the structure.
	fs::path Shortcut(const fs::path& inStructure)
	{
		// Named after the structure's stem, so Shop.QzB gives Shop.QzLink. The structure itself is
		// not made here, which lets a test name a missing one.
		fs::path shortcut = fTemp.GetPath() / (inStructure.stem().string() + ".QzLink");
		qztest::WriteFile(shortcut, "<database_shortcut structure_file=\"" + MakeFileURL(FilePath(inStructure)).ToUTF8() + "\"/>");
		return shortcut;
	}
	static std::string WaitForFile(const fs::path& inPath)
	{
		// Polls for up to 1000 times 10 ms, about ten seconds, since the opener may still be
		// running when the call under test returns.
		for (int tries = 0; tries < 1000 && !fs::exists(inPath); ++tries)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return qztest::ReadFile(inPath);
	}

	qztest::TempFolder fTemp{ "qz-open-path" };
	std::string fSavedPath;
	AlertSink fPrevious;
	std::vector<std::string> fAlerts;
	VQzApplication fApplication{ 0, nullptr };
};

TEST_F(OpenFromPath, ARevealShowsTheStructuresFolderWithoutAShell)
{
	fs::path args = FakeOpener();
	// A folder name a shell would run commands of.
	fs::path folder = fTemp.GetPath() / "x $(touch pwned);touch pwned";
	qztest::WriteFile(folder / "Shop.QzB", "");
	fApplication.OpenDatabaseFromPath(FilePath(Shortcut(folder / "Shop.QzB")), true);
	// The opener prints one line for each argument, so this single line shows that the name,
	// spaces and all, arrived as one argument.
	EXPECT_EQ(WaitForFile(args), folder.string() + "/\n");
	// A relative touch would write into the working folder of whichever process ran it, so both
	// likely places are checked.
	EXPECT_FALSE(fs::exists(fTemp.GetPath() / "pwned"));
	EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
	EXPECT_EQ(fApplication.GetPendingStartup(), nullptr) << "a reveal opens nothing";
	EXPECT_FALSE(VQzCoreApplication::IsQuitRequested());
}

TEST_F(OpenFromPath, WithoutARevealTheDatabaseOpens)
{
	fs::path structure = fTemp.GetPath() / "Shop.qzbase" / "Shop.QzB";
	qztest::WriteFile(structure, "");
	fApplication.OpenDatabaseFromPath(FilePath(Shortcut(structure)), false);
	// An assertion, since the next line dereferences the pointer.
	ASSERT_NE(fApplication.GetPendingStartup(), nullptr);
	EXPECT_EQ(fApplication.GetPendingStartup()->fStructure, FilePath(structure));
	EXPECT_TRUE(VQzCoreApplication::IsQuitRequested()) << "the run ends for the next one";
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(OpenFromPath, AShortcutToAMissingStructureIsToldAndNothingOpens)
{
	fs::path shortcut = Shortcut(fTemp.GetPath() / "Gone.QzB");
	fApplication.OpenDatabaseFromPath(FilePath(shortcut), false);
	ASSERT_EQ(fAlerts.size(), 1u);
	// The alert has to name the shortcut the user chose, not just the structure it points to.
	EXPECT_NE(fAlerts[0].find(shortcut.string()), std::string::npos) << fAlerts[0];
	EXPECT_EQ(fApplication.GetPendingStartup(), nullptr);

	fApplication.OpenDatabaseFromPath(FilePath(fTemp.GetPath() / "notes.txt"), false);
	// Still the one alert from the first call, so this path added none.
	EXPECT_EQ(fAlerts.size(), 1u) << "a path that names no database does nothing";
	EXPECT_FALSE(VQzCoreApplication::IsQuitRequested());
}

} // namespace
