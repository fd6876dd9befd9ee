// The Help menu's items: the help file found for a file, the first help file of a folder,
// the list rebuilt from its sources without lone separators, the menu synchronised before its
// last item, and the command help pages on the web or in a local copy.

#include "runtime/help/VHelpList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and a fresh menu state, both cleared again
// afterwards.
class HelpList : public ::testing::Test {
protected:
	void SetUp() override
	{
		EmuResetMenus();
		// The process number and the test name keep runs side by side out of each other's folder.
		// A folder left under the same name is removed before the new one is made, so no old help
		// file can be found by mistake.
		fRoot = fs::temp_directory_path() / ("qz_help_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fRoot);
		fs::create_directories(fRoot);
	}
	void TearDown() override
	{
		fs::remove_all(fRoot);
		EmuResetMenus();
	}
	// Writes a small file under the test's folder, making the parent folders first, and returns
	// its full path. Only the name and place matter to these tests, not the content.
	std::string Touch(const fs::path& inRelative)
	{
		const fs::path path = fRoot / inRelative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "help";
		return path.string();
	}
	// Lists the menu as text, with "-" for a separator, so that one comparison checks order,
	// titles and separators. Menu items count from 1.
	static std::vector<std::string> Texts(MenuHandle inMenu)
	{
		std::vector<std::string> texts;
		for (int16_t i = 1; i <= CountMenuItems(inMenu); ++i)
			texts.push_back(IsMenuItemSeparator(inMenu, i) ? "-" : GetMenuItemText(inMenu, i).ToUTF8());
		return texts;
	}

	fs::path fRoot;
};

} // namespace

TEST_F(HelpList, HelpFileOfAFile)
{
	Touch("Invoices.htm");
	Touch("Resources/Invoices.chm");
	std::vector<VHelpItem> items;
	// Invoices.QzB itself is never created: the search works from its path alone. Both an .htm
	// beside it and a .chm in Resources exist here, and the one beside it wins.
	ASSERT_TRUE(AddHelpFileFor((fRoot / "Invoices.QzB").string(), VString("Invoices help"), items));
	EXPECT_EQ(items[0].fFormat, kHelpFormatHTML);
	EXPECT_EQ(fs::path(items[0].fPath).filename(), "Invoices.htm");
	EXPECT_EQ(items[0].fTitle, VString("Invoices help"));

	// Nothing named Orders lies beside the file this time, so the search goes on to the Resources
	// folder next to it.
	Touch("Other/Resources/Orders.chm");
	ASSERT_TRUE(AddHelpFileFor((fRoot / "Other/Orders.QzB").string(), VString("Orders"), items));
	EXPECT_EQ(items[1].fFormat, kHelpFormatCompiled);
	EXPECT_FALSE(AddHelpFileFor((fRoot / "None.QzB").string(), VString("None"), items));
	EXPECT_FALSE(AddHelpFileFor(std::string(), VString("None"), items));

	Touch("Plugins/readme.txt");
	Touch("Plugins/Guide.hlp");
	Touch("Plugins/Zeta.html");
	// readme.txt is no help file and is passed over. Guide.hlp comes before Zeta.html, and its
	// name without the extension becomes the title.
	ASSERT_TRUE(AddFirstHelpFileOfFolder((fRoot / "Plugins").string(), items));
	EXPECT_EQ(items.back().fTitle, VString("Guide"));
	EXPECT_EQ(items.back().fFormat, kHelpFormatWinHelp);
	EXPECT_EQ(items.size(), 3u) << "only the first help file of the folder";
}

TEST_F(HelpList, RebuildAndSync)
{
	MenuHandle help = NewMenu(9, VString("Help"));
	AppendMenu(help, VString("About Help"));
	VHelpList list;
	VHelpSources sources;
	sources.fStructureFile = (fRoot / "Invoices.QzB").string();
	sources.fStructureTitle = VString("Help of Invoices");
	list.Rebuild(&sources);
	EXPECT_TRUE(list.IsEmpty()) << "no help file anywhere: no lone separator";
	list.Sync(help);
	EXPECT_EQ(Texts(help), std::vector<std::string>{ "About Help" });

	Touch("Invoices.htm");
	Touch("Components/Charts.html");
	Touch("Bundle/Contents/Resources/Bundle.htm");
	sources.fComponents.push_back({ VString("Charts"), (fRoot / "Components/Charts.qzbase").string() });
	sources.fPluginBundles.push_back((fRoot / "Bundle").string());
	list.Rebuild(&sources);
	// The result counts Bundle, Charts, the separator between the groups and "Help of Invoices".
	// The separator before "About Help" is in the menu but not in the 4.
	EXPECT_EQ(list.Sync(help), 4);
	EXPECT_EQ(Texts(help), (std::vector<std::string>{ "Bundle", "Charts", "-", "Help of Invoices", "-", "About Help" }));
	// Positions are those of the menu, from 1, so 4 is the item after the inner separator.
	const VHelpItem* structure = list.FindMenuItem(4);
	ASSERT_NE(structure, nullptr);
	EXPECT_EQ(fs::path(structure->fPath).filename(), "Invoices.htm");
	EXPECT_EQ(list.FindMenuItem(3), nullptr) << "a separator";

	// Synchronised again without a change: the menu stays as it is.
	AppendMenu(help, VString("Extra"));
	list.Sync(help);
	EXPECT_EQ(CountMenuItems(help), 7);

	// Null sources empty the list. "About Help" goes too, since "Extra" is now the last item and
	// Sync keeps only that one.
	list.Rebuild(nullptr);
	list.Sync(help);
	EXPECT_EQ(Texts(help), std::vector<std::string>{ "Extra" }) << "the menu's last item stays";
	DisposeMenu(help);
}

TEST_F(HelpList, CommandHelpPages)
{
	VDocumentationSettings settings;
	settings.fSource = VString("url");
	settings.fURL = VString("https://docs.example.invalid/cmds");
	EXPECT_EQ(GetCommandHelpPage(12), "page12.html");
	// The base gets its closing slash when the setting has none, and below it is not doubled when
	// the setting has one.
	EXPECT_EQ(GetCommandHelpBaseURL(settings) + GetCommandHelpPage(12), "https://docs.example.invalid/cmds/page12.html");
	settings.fURL = VString("https://docs.example.invalid/cmds/");
	EXPECT_EQ(GetCommandHelpBaseURL(settings), "https://docs.example.invalid/cmds/");
	settings.fURL = VString();
	EXPECT_EQ(GetCommandHelpBaseURL(settings).back(), '/');

	settings.fLocalPath = VString("./Docs/Cmds");
	EXPECT_EQ(GetLocalCommandHelpPath(settings, fRoot.string(), "page3.html"), (fRoot / "Docs/Cmds/page3.html").string());
	EXPECT_EQ(GetLocalCommandHelpPath(settings, std::string(), "page3.html"), "");
	settings.fLocalPath = VString("file:///opt/doc");
	EXPECT_EQ(GetLocalCommandHelpPath(settings, fRoot.string(), "page3.html"), "/opt/doc/page3.html");
	settings.fLocalPath = VString();
	EXPECT_EQ(GetLocalCommandHelpPath(settings, fRoot.string(), "page3.html"), "");

	EXPECT_EQ(OpenHelpFile(kHelpFormatHTML, (fRoot / "missing.htm").string(), 0), -43);
}
