// The design Help menu over an open database: its plug-in bundles', components' and
// structure's help files listed above the menu's own last item, a chosen file opened by the
// desktop's handler (a stand-in xdg-open on PATH that records its arguments), and the menu
// back to its last item alone when the database closes; a command's help page opened by
// qzlang from the web or from a local copy, as the documentation preferences say.

#include "forms/menus/HelpMenu.h"

#include "database/application/VQzDatabase.h"
#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

class HelpMenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		DisposeHelpMenu();
		fRoot = fs::temp_directory_path() / ("qz_help_menu_" + std::to_string(::getpid()));
		fs::remove_all(fRoot);
		fs::create_directories(fRoot);
		fDatabase.SetStructureFilePath(VString(Touch("Invoices.QzB")));
		fComponent.SetStructureFilePath(VString(Touch("Components/Parts.QzB")));
		fDatabase.AddComponent(&fComponent);
	}
	void TearDown() override
	{
		DisposeHelpMenu();
		EmuResetMenus();
		if (!fSavedPath.empty())
			::setenv("PATH", fSavedPath.c_str(), 1);
		fs::remove_all(fRoot);
	}
	std::string Touch(const fs::path& inRelative)
	{
		const fs::path path = fRoot / inRelative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "help";
		return path.string();
	}
	static std::vector<std::string> Texts(MenuHandle inMenu)
	{
		std::vector<std::string> texts;
		for (int16_t i = 1; inMenu && i <= CountMenuItems(inMenu); ++i)
			texts.push_back(IsMenuItemSeparator(inMenu, i) ? "-" : GetMenuItemText(inMenu, i).ToUTF8());
		return texts;
	}
	// An xdg-open first on PATH that appends its arguments to the record; the record's path.
	fs::path StandInOpener()
	{
		const fs::path bin = fRoot / "bin", record = fRoot / "opened";
		fs::create_directories(bin);
		std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
		fs::permissions(bin / "xdg-open", fs::perms::owner_all);
		fSavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
		::setenv("PATH", (bin.string() + ":" + fSavedPath).c_str(), 1);
		return record;
	}
	// What the stand-in wrote, once it wrote a line (it runs without being waited for); the
	// record is emptied for the next.
	static std::string TakeRecorded(const fs::path& inRecord)
	{
		const std::string text = Recorded(inRecord);
		fs::remove(inRecord);
		return text;
	}
	// What the stand-in wrote, once it wrote a line (it runs without being waited for).
	static std::string Recorded(const fs::path& inRecord)
	{
		std::string text;
		for (int i = 0; i < 500 && text.find('\n') == std::string::npos; ++i) {
			std::ifstream in(inRecord);
			text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
			if (text.empty())
				::usleep(10000);
		}
		return text;
	}

	fs::path fRoot;
	std::string fSavedPath;
	VQzDatabase fDatabase{ nullptr };
	VQzDatabase fComponent{ nullptr };
};

} // namespace

TEST_F(HelpMenuTest, ListsTheDatabasesHelpFilesAndOpensTheChosenOne)
{
	Touch("Invoices.htm");
	Touch("Resources/Invoices.chm");
	Touch("Components/Resources/Parts.html");
	Touch("Plugins/Charts.bundle/Contents/Resources/Charts Guide.htm");
	Touch("Plugins/Empty.bundle/Contents/Resources/readme.txt");
	ASSERT_NE(GetHelpMenu(), nullptr);
	ASSERT_EQ(Texts(GetHelpMenu()), (std::vector<std::string>{ "Qz Help" }));

	FollowOpenDatabaseInHelpMenu(&fDatabase);
	const std::vector<std::string> texts = Texts(GetHelpMenu());
	ASSERT_EQ(texts.size(), 6u) << ::testing::PrintToString(texts);
	EXPECT_EQ(texts[0], "Charts Guide");
	EXPECT_EQ(texts[1], "Parts");
	EXPECT_EQ(texts[2], "-");
	EXPECT_TRUE(texts[3].ends_with("unknown")) << texts[3] << ": the structure's item ends with the database's name";
	EXPECT_EQ(texts[4], "-");
	EXPECT_EQ(texts[5], "Qz Help");
	const VHelpItem* structure = GetHelpList().FindMenuItem(4);
	ASSERT_NE(structure, nullptr);
	EXPECT_EQ(structure->fFormat, kHelpFormatHTML) << "the htm beside the structure, not the chm of Resources";

	const fs::path record = StandInOpener();
	EXPECT_FALSE(DoHelpMenuItem(3)) << "a separator";
	EXPECT_FALSE(DoHelpMenuItem(7)) << "past the menu";
	EXPECT_FALSE(DoHelpMenuItem(0));
	EXPECT_TRUE(DoHelpMenuItem(4));
	EXPECT_EQ(Recorded(record), "file://" + (fRoot / "Invoices.htm").string() + "\n");

	// The same database again changes nothing; closed, only the last item stays.
	FollowOpenDatabaseInHelpMenu(&fDatabase);
	EXPECT_EQ(Texts(GetHelpMenu()), texts);
	FollowOpenDatabaseInHelpMenu(nullptr);
	EXPECT_EQ(Texts(GetHelpMenu()), (std::vector<std::string>{ "Qz Help" }));
}

TEST_F(HelpMenuTest, NoHelpFileLeavesTheLastItemAlone)
{
	EXPECT_EQ(RebuildHelpMenu(&fDatabase, true), 0);
	EXPECT_EQ(Texts(GetHelpMenu()), (std::vector<std::string>{ "Qz Help" })) << "no lone separator";
	EXPECT_TRUE(GetHelpList().IsEmpty());

	// A menu made again (the old one gone) shows the list's items anew.
	Touch("Invoices.html");
	EXPECT_EQ(RebuildHelpMenu(&fDatabase, true), 1);
	EmuResetMenus();
	EXPECT_EQ(Texts(GetHelpMenu()).size(), 3u) << ::testing::PrintToString(Texts(GetHelpMenu()));
}

TEST_F(HelpMenuTest, CommandHelpPagesOnTheWebOrInTheLocalCopy)
{
	const fs::path record = StandInOpener();
	Touch("Docs/Cmds/page3.html");
	const std::string local = "--local-path ./Docs/Cmds --local-base " + qztest::Quote(fRoot.string());
	struct Case {
		std::string fArguments;
		std::string fOpened;
	};
	const Case cases[] = {
		{ "help 12 --source url --url https://doc.example/base", "https://doc.example/base/page12.html" }, // "/" put in
		{ "help 3 " + local, "file://" + (fRoot / "Docs/Cmds/page3.html").string() },
		{ "help 3 --source url --url https://doc.example/ " + local, "https://doc.example/page3.html" }, // the web first
		{ "help 4 --url https://doc.example/ " + local, "https://doc.example/page4.html" }, // not there locally
	};
	for (const Case& test : cases) {
		const qztest::ToolRun run = qztest::RunTool(QZ_QZLANG_PATH, "catalogue " + test.fArguments);
		EXPECT_EQ(run.fStatus, 0) << test.fArguments << ": " << run.fOutput;
		EXPECT_EQ(run.fOutput, "0\n") << test.fArguments;
		EXPECT_EQ(TakeRecorded(record), test.fOpened + "\n") << test.fArguments;
	}
	EXPECT_EQ(qztest::RunTool(QZ_QZLANG_PATH, "catalogue help 0").fStatus, 2);
	EXPECT_EQ(qztest::RunTool(QZ_QZLANG_PATH, "catalogue help 5 --url").fStatus, 2);
}
