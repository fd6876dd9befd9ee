// The design menus: the six bars built from the shipped menu resources, the menus' items by
// command, the command codes of the table and of the menus numbered at run time, and a
// process's choice of a bar.

#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Set-up and tear-down around each test: no menus left from an earlier one, a scheduler on an
// event source without a display, process 0 as the current one, then the design bars.
class DesignMenus : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The reset comes before the build, so the first test can expect no current menu list once
		// the build is done.
		EmuResetMenus();
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		CurrentProcessNumber.store(0);
		// A failure here ends the set-up and the test body is not run, so the tests may use the
		// bars without checking that the build worked.
		ASSERT_TRUE(BuildDesignMenus());
	}
	void TearDown() override
	{
		// The scheduler goes first, while fEvents still holds the source it was given: members are
		// destroyed only after the tear-down.
		VQzScheduler::RemoveMainTaskScheduler();
		DisposeDesignMenus();
		EmuResetMenus();
	}

	static std::vector<sLONG> MenuIDs(VQzMenuBar* inBar)
	{
		std::vector<sLONG> ids;
		// Positions count from 1 and the first one without a menu ends the list. A null bar gives
		// an empty list, so a missing bar shows as a failed comparison and not as a crash.
		for (sLONG position = 1; inBar && inBar->GetNthMenu(position); ++position)
			ids.push_back(GetMenuID(inBar->GetNthMenu(position)));
		return ids;
	}

	VRefPtr<VHeadlessEventSource> fEvents;
};

std::string Code(OsType inCode)
{
	std::string text;
	// Takes the four bytes from the highest down: 0x43555420 gives "CUT ", the space kept. Code 0
	// gives an empty text instead of four null characters, so the tables below can write "no
	// command" as "".
	for (int shift = 24; shift >= 0 && inCode != 0; shift -= 8)
		text += char((inCode >> shift) & 0xFF);
	return text;
}

} // namespace

TEST_F(DesignMenus, SixBarsOfSharedMenus)
{
	const std::vector<sLONG> general{ 1, 1400, 1500, 1502, 1600, 1800, 1801, 1601 };
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(1)), general);
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(2)), general);
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(3)), (std::vector<sLONG>{ 1, 1400, 1500, 1502, 1600, 1800, 1801, 289, 288, 1601 }));
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(4)), (std::vector<sLONG>{ 1, 1400, 1500, 1502, 1600, 1800, 1801, 300, 1601 }));
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(5)), (std::vector<sLONG>{ 1, 331, 332, 281, 282 }));
	EXPECT_EQ(MenuIDs(GetDesignMenuBar(6)), (std::vector<sLONG>{ 1, 333, 332, 281, 282 }));
	// Bars are numbered from 1 to 6; an index on either side gives null.
	EXPECT_EQ(GetDesignMenuBar(0), nullptr);
	EXPECT_EQ(GetDesignMenuBar(7), nullptr);
	// Compares handles, not IDs: a change to an item of a shared menu shows in both bars.
	EXPECT_EQ(GetDesignMenuBar(1)->GetMenuByID(1400), GetDesignMenuBar(4)->GetMenuByID(1400)) << "the bars share their menus";
	EXPECT_EQ(GetMenuList(), nullptr) << "the build leaves the current list as it was";

	// Submenus are attached and filed in the bars that show their parents.
	MenuHandle file = GetDesignMenuBar(1)->GetMenuByID(1400);
	EXPECT_EQ(GetMenuItemHierarchicalID(file, 1), 141);
	EXPECT_EQ(GetMenuItemHierarchicalID(file, 17), 174);
	EXPECT_NE(GetDesignMenuBar(1)->GetMenuByID(174), nullptr);
	EXPECT_EQ(GetMenuItemHierarchicalID(GetDesignMenuBar(4)->GetMenuByID(300), 22), 190);
	EXPECT_NE(GetDesignMenuBar(4)->GetMenuByID(190), nullptr);
	// Menu 300 belongs to bar 4, so neither it nor its submenu 190 is expected through bar 1.
	EXPECT_EQ(GetDesignMenuBar(1)->GetMenuByID(300), nullptr);
	// The items that the build takes away: the pseudo-resources export, the plug-ins' place.
	EXPECT_EQ(CountMenuItems(GetDesignMenuBar(1)->GetMenuByID(174)), 4);
	EXPECT_EQ(CountMenuItems(GetDesignMenuBar(1)->GetMenuByID(1801)), 2);
}

TEST_F(DesignMenus, ItemsByCommand)
{
	struct Case {
		sLONG fMenu, fItem;
		bool fFound;
	} cases[] = {
		{ 1400, 0, false }, { 1400, 1, true }, { 1400, 22, true }, { 1400, 23, false }, { 999, 1, false }, { 1601, 5, true }, { 1500, -1, false },
	};
	for (const Case& c : cases) {
		// A value that no case expects, so the check below proves that the call writes the item
		// even when it finds nothing: 1400/23, one past the last item, must give null and 0.
		sLONG item = -7;
		MenuHandle menu = FindDesignMenuItem(MakeMenuCommand(int16_t(c.fMenu), int16_t(c.fItem)), item);
		EXPECT_EQ(menu != nullptr, c.fFound) << c.fMenu << "/" << c.fItem;
		EXPECT_EQ(item, c.fFound ? c.fItem : 0) << c.fMenu << "/" << c.fItem;
		if (menu) {
			EXPECT_EQ(GetMenuID(menu), c.fMenu);
		}
	}
}

TEST_F(DesignMenus, CommandCodes)
{
	// Menu 143 as shipped: a separator and the clear item.
	struct Case {
		sLONG fMenu, fItem;
		const char* fCode;
		// The parameter depends on the menu: 1601/9 gives the item number 9, while 164/2 and 164/3
		// give 1 and 2, one less than the item. An unknown command gives code 0 and parameter 0.
		sLONG fParameter;
	} cases[] = {
		{ 1601, 9, "WSEL", 9 }, { 1601, 1, "WMIN", 0 }, { 1801, 2, "LBLS", 0 }, { 1801, 3, "", 0 }, { 1801, 7, "", 0 }, { 143, 2, "ClRt", 0 },
		{ 143, 1, "OpRt", 1 }, { 143, 3, "", 0 }, { 1400, 22, "QUIT", -2 }, { 1400, 4, "", 0 }, { 164, 2, "DBST", 1 }, { 164, 3, "DBST", 2 },
		{ 1500, 4, "CUT ", 0 }, { 1600, 4, "OPOL", 1 }, { 46, 3, "mEXM", 3 }, { 105, 1, "", 0 }, { 999, 1, "", 0 },
	};
	for (const Case& c : cases) {
		const DesignCommandCode code = GetDesignCommandCode(MakeMenuCommand(int16_t(c.fMenu), int16_t(c.fItem)));
		EXPECT_EQ(Code(code.fCode), c.fCode) << c.fMenu << "/" << c.fItem;
		EXPECT_EQ(code.fParameter, c.fParameter) << c.fMenu << "/" << c.fItem;
	}
	// Names are looked up apart from the codes: 105/1 has a name though its code above is empty,
	// and a command without a name gives null, not an empty text.
	EXPECT_STREQ(GetDesignCommandName(MakeMenuCommand(1400, 8)), "SaveEditor");
	EXPECT_STREQ(GetDesignCommandName(MakeMenuCommand(105, 1)), "DisplayInheritedForm");
	EXPECT_EQ(GetDesignCommandName(MakeMenuCommand(141, 2)), nullptr);
}

// Plug-in commands by name, compared without regard to case; "_Sample_Menu" is number 7.
class NamedPluginCommands final : public IPluginHost {
public:
	int32_t CountPluginCommands() override { return 7; }
	// 0 stands for an unknown name, so the numbers of real commands start at 1.
	int32_t FindPluginCommandByName(const VString& inName) override { return inName.EqualToString(VString("_Sample_Menu"), false) ? 7 : 0; }
	int32_t GetFirstCommandOfPlugin(int32_t) override { return 0; }
	bool GetPluginName(int32_t, VString&) override { return false; }
	bool GetPluginCommand(int32_t, VString&, PluginCommandDeclaration&) override { return false; }
	void CallPluginCommandEntry(int32_t, QzPluginPlace**, int32_t, QzPluginPlace*, const QzPluginHostCalls*) override {}
};

// The Tools menu keeps its two items; the plug-ins' menu commands follow a separator, each
// mapped back by its name with "_" before it, and go again as the list does.
TEST_F(DesignMenus, ToolsItemsAreThePluginsMenuCommands)
{
	NamedPluginCommands host;
	// Declared after the host, so it is destroyed before it and the slot's installer never
	// outlives the object it points to.
	StServiceInstaller<IPluginHost> installed(PluginHostSlot(), &host);
	MenuHandle tools = GetDesignMenu(1801);
	ASSERT_NE(tools, nullptr);
	ASSERT_EQ(CountMenuItems(tools), 2);
	// The second name holds ";" and "(", which AppendMenu would read as an item break and a
	// disabled mark. The count of 5 is the two fixed items, the separator and one item for each
	// name.
	SetPluginToolsItems({ VString("Sample_Menu"), VString("No;Such(Item") });
	ASSERT_EQ(CountMenuItems(tools), 5);
	EXPECT_TRUE(IsMenuItemSeparator(tools, 3));
	EXPECT_EQ(GetMenuItemText(tools, 4).ToUTF8(), "Sample_Menu");
	EXPECT_EQ(GetMenuItemText(tools, 5).ToUTF8(), "No;Such(Item") << "a name is no item notation";
	struct Case {
		sLONG fItem;
		const char* fCode;
		sLONG fParameter;
	} cases[] = { { 1, "RPRT", 0 }, { 2, "LBLS", 0 }, { 3, "", 0 }, { 4, "OpTl", 7 }, { 5, "", 0 }, { 6, "", 0 } };
	for (const Case& c : cases) {
		const DesignCommandCode code = GetDesignCommandCode(MakeMenuCommand(1801, int16_t(c.fItem)));
		EXPECT_EQ(Code(code.fCode), c.fCode) << c.fItem;
		EXPECT_EQ(code.fParameter, c.fParameter) << c.fItem;
	}
	SetPluginToolsItems({ VString("Sample_Menu") });
	EXPECT_EQ(CountMenuItems(tools), 4) << "the earlier items replaced";
	// An empty list takes the separator away too.
	SetPluginToolsItems({});
	EXPECT_EQ(CountMenuItems(tools), 2);
}

// A choice is a design command only when the list shown holds that design menu.
TEST_F(DesignMenus, ChoicesInTheListShown)
{
	const sLONG labels = MakeMenuCommand(1801, 2);
	EXPECT_EQ(TranslateMenuCommand(labels).fCode, 0u) << "no list shown";
	Handle own = NewMenuList();
	SetMenuList(own);
	// Same ID as the design Tools menu but another handle, so a match by ID alone would fail the
	// check below.
	MenuHandle other = NewMenu(1801, VString("Tools"));
	AppendMenu(other, VString("One;Two"));
	InsertMenu(other, 0);
	EXPECT_EQ(TranslateMenuCommand(labels).fCode, 0u) << "an application's menu of the same ID";
	GetDesignMenuBar(2)->Install();
	EXPECT_EQ(Code(TranslateMenuCommand(labels).fCode), "LBLS");
	EXPECT_EQ(Code(TranslateMenuCommand(MakeMenuCommand(1601, 9)).fCode), "WSEL");
	// The bar's list is no longer current before the test disposes of the menu and the list that
	// it made itself.
	SetMenuList(nullptr);
	DisposeMenu(other);
	DisposeHandle(own);
}

TEST_F(DesignMenus, ProcessSelectsABar)
{
	// Starts from no bar, so the result comes from the call alone.
	SetCurrentProcessMenuBar(nullptr);
	EXPECT_EQ(SelectDesignMenuBar(4), GetDesignMenuBar(4));
	EXPECT_EQ(GetCurrentProcessMenuBar(), GetDesignMenuBar(4));
	EXPECT_EQ(SelectDesignMenuBar(9), GetDesignMenuBar(4)) << "an index of no bar changes nothing";

	// Index 1: the application menu joins the process's own bar.
	SetCurrentProcessMenuBar(nullptr);
	VQzMenuBar* own = SelectDesignMenuBar(1);
	ASSERT_NE(own, nullptr);
	EXPECT_NE(own, GetDesignMenuBar(1));
	EXPECT_EQ(MenuIDs(own), std::vector<sLONG>{ 1 });
	// Leaves the process without a bar for the tests that follow.
	SetCurrentProcessMenuBar(nullptr);
}
