// The recent lists: shortcut files of two folders ordered newest first, kept to fifteen, the
// shortcuts that name nothing any more deleted, and the names the menu shows.

#include "database/opening/VQzFavoritesManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// The fixture lays out a local and a remote shortcut folder below a temporary one and sets each
// file's age by hand, so the order of the lists does not depend on how fast the test runs. A test
// writes its shortcuts first, then builds a manager on the two folders and calls Reload, which
// reads the files and also deletes some of them. The checks therefore look both at the manager's
// lists and at what is left on disk.
class FavoritesManager : public ::testing::Test {
protected:
	fs::path Local() const { return fTemp.GetPath() / "Favorites v17" / "Local"; }
	fs::path Remote() const { return fTemp.GetPath() / "Favorites v17" / "Remote"; }
	VQzFavoritesManager Manager() const
	{
		return VQzFavoritesManager(VFilePath(VString((Local().string() + "/").c_str())), VFilePath(VString((Remote().string() + "/").c_str())));
	}
	// A shortcut modified inAge seconds before a fixed time.
	void Shortcut(const fs::path& inPath, const std::string& inAttributes, int inAge)
	{
		fs::create_directories(inPath.parent_path());
		std::ofstream(inPath) << "<?xml version=\"1.0\"?><database_shortcut " << inAttributes << "/>";
		// Must come after the write, which would set the time to now. A larger age gives an
		// earlier time and so a later place in the list.
		fs::last_write_time(inPath, fs::file_time_type(std::chrono::seconds(1800000000 - inAge)));
	}
	// Creates the structure as an empty file, because a shortcut to a missing one is deleted by
	// Reload, and returns the attribute that names it. The path is put into the URL unescaped, so
	// the names passed in must be plain.
	std::string Structure(const std::string& inRelative)
	{
		fs::path path = fTemp.GetPath() / inRelative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "";
		return "structure_file=\"file://" + path.string() + "\"";
	}
	static std::vector<std::string> Names(const VQzFavoritesManager& inManager, VQzFavoritesManager::EList inList)
	{
		std::vector<VString> names;
		inManager.GetNames(inList, names);
		std::vector<std::string> out;
		for (const VString& name : names)
			out.push_back(name.ToUTF8());
		return out;
	}

	qztest::TempFolder fTemp{ "qz-favorites" };
};

TEST_F(FavoritesManager, TheFifteenNewestStayAndTheOldestFilesGo)
{
	std::string structure = Structure("Shop.qzbase/Shop.QzB");
	// The ages run from 0 for s0 to 190 seconds for s19. All twenty name the same structure and
	// still count one by one.
	for (int i = 0; i < 20; ++i)
		Shortcut(Local() / ("s" + std::to_string(i) + ".QzLink"), structure, i * 10);
	VQzFavoritesManager manager = Manager();
	manager.Reload();
	ASSERT_EQ(manager.GetEntries(VQzFavoritesManager::kLocalList).size(), 15u);
	// The cut reaches the disk: s15 to s19 lose their files, not just their places in the list.
	for (int i = 0; i < 20; ++i)
		EXPECT_EQ(fs::exists(Local() / ("s" + std::to_string(i) + ".QzLink")), i < 15) << i;
	VFilePath first, last, none;
	// Positions count from 1, so 0 and 16 are both out of range for fifteen entries.
	ASSERT_TRUE(manager.GetNthPath(VQzFavoritesManager::kLocalList, 1, first));
	EXPECT_EQ(fs::path(first.GetNativePath()).filename(), "s0.QzLink") << "newest first";
	ASSERT_TRUE(manager.GetNthPath(VQzFavoritesManager::kLocalList, 15, last));
	EXPECT_EQ(fs::path(last.GetNativePath()).filename(), "s14.QzLink");
	EXPECT_FALSE(manager.GetNthPath(VQzFavoritesManager::kLocalList, 16, none));
	EXPECT_FALSE(manager.GetNthPath(VQzFavoritesManager::kLocalList, 0, none));
	EXPECT_EQ(Names(manager, VQzFavoritesManager::kLocalList).front(), "Shop") << "the package's name";

	manager.ClearLocal();
	EXPECT_TRUE(manager.GetEntries(VQzFavoritesManager::kLocalList).empty());
	EXPECT_TRUE(fs::is_empty(Local()));
}

TEST_F(FavoritesManager, NamesAndTheShortcutsThatNameNothing)
{
	Shortcut(Local() / "plain.QzLink", Structure("Files/Sales.QzB"), 30);
	Shortcut(Local() / "package.QzLink", Structure("Stock.qzbase/Main.QzB"), 20);
	// The folder has nothing before its extension, so there is no package name to show and the
	// structure's file name is used.
	Shortcut(Local() / "bare.QzLink", Structure(".qzbase/Bare.QzB"), 10);
	// The newest of all; it would head the list if it were kept.
	Shortcut(Local() / "gone.QzLink", "structure_file=\"file:///nowhere/Gone.QzB\"", 5);
	fs::create_directories(Local());
	std::ofstream(Local() / "broken.QzLink") << "<database_shortcut";
	std::ofstream(Local() / "notes.txt") << "kept";
	// The menu name comes from the shortcut's own file name, not from the database name, which is
	// the same in both. The address is added for the first, while the bracketed one of the second
	// is left out.
	Shortcut(Remote() / "Office.QzLink", "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"192.168.0.1:19813\"", 10);
	Shortcut(Remote() / "Home.QzLink", "is_remote=\"true\" server_database_name=\"Sales\" server_path=\"[fe80::1]:19813\"", 20);
	VQzFavoritesManager manager = Manager();
	manager.Reload();
	EXPECT_EQ(Names(manager, VQzFavoritesManager::kLocalList), (std::vector<std::string>{ "Bare.QzB", "Stock", "Sales.QzB" }));
	EXPECT_FALSE(fs::exists(Local() / "gone.QzLink"));
	EXPECT_FALSE(fs::exists(Local() / "broken.QzLink"));
	EXPECT_TRUE(fs::exists(Local() / "notes.txt")) << "only shortcut files are the list's";
	EXPECT_EQ(Names(manager, VQzFavoritesManager::kRemoteList), (std::vector<std::string>{ "Office - 192.168.0.1:19813", "Home" }));

	// A list not to be loaded keeps what it had.
	fs::remove(Remote() / "Office.QzLink");
	// The file of one entry is gone by now, so a count of two proves that the remote folder was
	// not read again.
	manager.SetLoadRemote(false);
	manager.Reload();
	EXPECT_EQ(manager.GetEntries(VQzFavoritesManager::kRemoteList).size(), 2u);
}

} // namespace
