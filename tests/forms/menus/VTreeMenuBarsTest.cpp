// The working menus of a database, menu bars prepared for display and a changed menu bar
// handed on to other processes.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/actions/IQzActionHandler.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VNumbers.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// GetItem hands back a reference that the caller owns. The false makes the VRefPtr take that
// reference over instead of adding one, the same way it adopts a freshly made object elsewhere in
// these tests. Positions count from 1, so ItemAt(bar, 1) is the first item.
VRefPtr<VTreeMenuItem> ItemAt(VTreeMenu* inMenu, sLONG inPosition) { return VRefPtr<VTreeMenuItem>(inMenu->GetItem(inPosition), false); }

// A bar of the number whose first item links to menu 32001.
VRefPtr<VTreeMenu> LinkedBar(sLONG inNumber)
{
	// The bar holds only the number of the linked menu, not the menu itself. Its submenu appears
	// when the manager builds a working copy and finds menu 32001 in the same list.
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	bar->SetID(inNumber);
	bar->SetResourceID(inNumber);
	VRefPtr<VTreeMenuItem> file(bar->InsertEmptyItem(0), false);
	file->SetDistantChildrenID(32001);
	return bar;
}

// The fixture gives the manager an own list with menu 32001 and two bars that both link to it. Two
// bars are the minimum needed to see whether a linked item is shared between them. The manager
// comes from a global getter, so whatever a test leaves in it would reach the next test.
class WorkingMenus : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager = GetTreeMenuManager();
		VRefPtr<VTreeMenu> file = NewTreeMenu(nullptr);
		file->SetDistantID(32001);
		file->SetDistantName(VString("File"));
		// Inserting at position 0 appends. Quit therefore becomes item 1 and the font size action
		// item 2, the position at which a later test looks for it in the working copy.
		VRefPtr<VTreeMenuItem> quit(file->InsertNewItem(VString("Quit"), 0, false), false);
		VRefPtr<VTreeMenuItem> size(file->InsertNewItem(VString("Qz_action_title"), 0, false), false);
		size->SetStandardActionName(VString("fontSize"));
		// The menu goes into the list next to the bars so that the link 32001 in each of them can
		// be resolved.
		fOwn.AddMenu(file.Get());
		fOwn.AddMenuBar(LinkedBar(1).Get(), 1);
		fOwn.AddMenuBar(LinkedBar(2).Get(), 2);
		// The manager is given the address of a member of this fixture, so the list has to be
		// detached again before the fixture is destroyed.
		fManager->SetStructureList(nullptr, &fOwn);
	}
	void TearDown() override
	{
		// The working list, made from the own list, is dropped while that list is still set. gtest
		// runs TearDown before the fixture's destructor, so fOwn is still alive for both calls.
		fManager->DeleteWorkingList(nullptr);
		fManager->SetStructureList(nullptr, nullptr);
	}
	std::vector<VRefPtr<VTreeMenu>> WorkingBars()
	{
		// The vector holds references of its own, so the bars in it stay usable after the manager
		// replaces its working list. After each preparation the tests must call this again, or
		// they would look at the old bars.
		std::vector<VRefPtr<VTreeMenu>> bars;
		fManager->GetWorkingList(nullptr).GetMenuBars(bars);
		return bars;
	}
	VTreeMenuManager* fManager = nullptr;
	VMenuList fOwn{ nullptr };
};

} // namespace

TEST_F(WorkingMenus, BarsShareTheirLinkedItemsUntilOneIsCopiedAfresh)
{
	// No working list exists yet, so this first call builds both bars even though it names only
	// bar 1.
	fManager->PrepareWorkingMenus(nullptr, 1, false);
	std::vector<VRefPtr<VTreeMenu>> bars = WorkingBars();
	ASSERT_EQ(bars.size(), 2u);
	// Both bars were made with one item each, linked to the same menu, so position 1 is the linked
	// item in either one and the two pointers can be compared directly.
	VRefPtr<VTreeMenuItem> first = ItemAt(bars[0].Get(), 1), second = ItemAt(bars[1].Get(), 1);
	EXPECT_EQ(first.Get(), second.Get()) << "one shared item per linked menu";
	// The starting value 0 differs from the expected 32001, so the check passes only if the
	// attribute was really found and read. The mark on the shared item carries the number of the
	// menu it was linked to.
	VLong mark(0);
	first->GetAttribute(VString("qz_tempdistantid"), mark);
	EXPECT_EQ(mark.GetLong(), 32001);
	VRefPtr<VTreeMenu> sub(first->GetSubMenu(), false);
	ASSERT_TRUE(sub);
	EXPECT_EQ(sub->CountItems(), 2) << "the linked menu's copy";
	// The own list's bar 1 is fetched to show that the working bars are separate objects. Changes
	// made to a working bar for display then do not alter the stored bar.
	VRefPtr<VTreeMenu> source;
	fManager->FindMenuBarByID(source, 1);
	EXPECT_NE(bars[0].Get(), source.Get()) << "copies, not the own list's bars";

	// With true as the last argument an existing working list is left alone, so the two bars still
	// share their item. With false, as in the next call, the named bar is copied afresh.
	fManager->PrepareWorkingMenus(nullptr, 1, true);
	bars = WorkingBars();
	EXPECT_EQ(ItemAt(bars[0].Get(), 1).Get(), ItemAt(bars[1].Get(), 1).Get()) << "kept as it was";

	fManager->PrepareWorkingMenus(nullptr, 1, false);
	bars = WorkingBars();
	ASSERT_EQ(bars.size(), 2u);
	// The bars are looked up by number here, because the test must tell the renewed bar 1 from the
	// untouched bar 2 and should not depend on their order in the vector.
	VRefPtr<VTreeMenu> renewed(fManager->FindMenuBar(fManager->GetWorkingList(nullptr).GetMenuBarNameByNumber(1)));
	VRefPtr<VTreeMenu> other(fManager->FindMenuBar(fManager->GetWorkingList(nullptr).GetMenuBarNameByNumber(2)));
	ASSERT_TRUE(renewed && other);
	EXPECT_NE(ItemAt(renewed.Get(), 1).Get(), ItemAt(other.Get(), 1).Get()) << "bar 1 has items of its own";
	// The value stays 0 if the attribute is absent. Bar 1's new item is no longer the shared one,
	// so it must not carry the sharing mark.
	VLong none(0);
	ItemAt(renewed.Get(), 1)->GetAttribute(VString("qz_tempdistantid"), none);
	EXPECT_EQ(none.GetLong(), 0);
}

// This test runs without the fixture and makes its menus by hand. It reaches them through
// references and process slots alone, with no own list behind them.
TEST(ProcessMenuBars, PreparedItemsAndHandedOnBars)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> size(bar->InsertNewItem(VString("Size"), 0, false), false);
	size->SetStandardActionName(VString("fontSize"));
	VTaskTreeMenuBar slot;
	// A null slot and a slot that names no menu must both be accepted without effect. There is
	// nothing to check afterwards; returning normally is the result.
	manager->PrepareMenuBarItems(nullptr);
	manager->PrepareMenuBarItems(&slot);
	// A slot finds its menu through the menu's reference text. The preparation then works on that
	// very menu, which is why the submenu shows up on the item held in size and not on a copy.
	slot.SetName(bar->GetReference());
	manager->PrepareMenuBarItems(&slot);
	EXPECT_TRUE(size->HasSubMenu()) << "the value action opens its values";

	// The changed bar 3: its Edit menu (32002) and the processes that show bar 3 or Edit.
	VRefPtr<VTreeMenu> changed = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> edit(changed->InsertNewItem(VString("Edit"), 0, false), false);
	VRefPtr<VTreeMenu> editMenu = NewTreeMenu(nullptr);
	// The number 32002 is what ties this Edit menu to the older one below. The titles differ on
	// purpose, \"Edit\" against \"Old Edit\", so a match can only come from the number.
	editMenu->SetDistantID(32002);
	VRefPtr<VTreeMenuItem> copy(editMenu->InsertNewItem(VString("Copy"), 0, false), false);
	edit->SetSubMenu(editMenu.Get());
	VRefPtr<VTreeMenu> other = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> oldEdit(other->InsertNewItem(VString("Old Edit"), 0, false), false);
	VRefPtr<VTreeMenu> oldEditMenu = NewTreeMenu(nullptr);
	oldEditMenu->SetDistantID(32002);
	VRefPtr<VTreeMenuItem> oldCopy(oldEditMenu->InsertNewItem(VString("Copy"), 0, false), false);
	oldEdit->SetSubMenu(oldEditMenu.Get());
	// An empty menu is enough here, since the test only checks whether a slot still points to it.
	VRefPtr<VTreeMenu> previous = NewTreeMenu(nullptr);

	// The three processes cover the three outcomes: 61 shows bar 3 and gets the whole new bar, 62
	// shows bar 4 but contains menu 32002 and gets only that item, and 63 shows bar 3 but is the
	// one excluded.
	VProcessMenuBars& same = manager->GetProcessMenuBars(61);
	same.fProcessSource.SetNumber(3);
	same.fProcessSource.SetName(previous->GetReference());
	VProcessMenuBars& showsEdit = manager->GetProcessMenuBars(62);
	showsEdit.fProcessSource.SetNumber(4);
	showsEdit.fProcessSource.SetName(other->GetReference());
	VProcessMenuBars& self = manager->GetProcessMenuBars(63);
	self.fProcessSource.SetNumber(3);
	self.fProcessSource.SetName(previous->GetReference());

	// The last argument is the process to leave out. Bar 62 keeps its own menu object and its
	// count of one item; only the item that opens menu 32002 is exchanged for the one from the
	// changed bar.
	manager->PropagateMenuBar(changed.Get(), 3, 63);
	EXPECT_EQ(manager->GetProcessMenuBars(61).fProcessSource.GetMenu(), changed.Get());
	EXPECT_EQ(manager->GetProcessMenuBars(63).fProcessSource.GetMenu(), previous.Get()) << "the process left out";
	ASSERT_EQ(other->CountItems(), 1);
	EXPECT_EQ(ItemAt(other.Get(), 1).Get(), edit.Get()) << "the menu it shows is replaced";
	// The slots live in the manager, not in the test, so each process used has to be forgotten or
	// its bars would still be found by later propagations.
	for (sLONG process : { 61, 62, 63 })
		manager->ForgetProcess(process);
}

namespace {

// A host that knows process 71 alone and keeps the last process bar it was asked to show. The
// pointer is kept for comparison only and holds no reference.
class RecordingHost : public IQzMenuBarHost {
public:
	bool ProcessExists(sLONG inProcess) override { return inProcess == 71; }
	void ShowProcessMenuBar(sLONG inProcess, VTreeMenu* inWorking) override
	{
		fShownProcess = inProcess;
		fShown = inWorking;
	}
	// Answering false means that there is no native bar for a form bar to join.
	bool ShowFormMenuBar(sLONG, VTreeMenu*) override { return false; }
	void RemoveFormMenuBarMenus(sLONG, VTreeMenu*) override {}
	void SetFrameMenuBarShown(bool) override {}
	sLONG GetSystemMenuBarHeight() override { return 20; }
	bool IsProcessEnding(sLONG) override { return false; }
	sLONG fShownProcess = 0;
	VTreeMenu* fShown = nullptr;
};

} // namespace

TEST_F(WorkingMenus, SetMenuBarFillsTheSlotsAndShowsTheWorkingCopy)
{
	RecordingHost host;
	// The host is a local object whose address is handed out, so it has to be withdrawn with
	// SetMenuBarHost(nullptr) before it goes out of scope.
	SetMenuBarHost(&host);
	EXPECT_TRUE(fManager->SetMenuBar(VString(), 1, 99, false, nullptr)) << "no such process: nothing done";
	EXPECT_EQ(host.fShown, nullptr);

	VProcessMenuBars& bars = fManager->GetProcessMenuBars(71);
	// Planting a form bar number beforehand makes the later check for 0 meaningful; otherwise the
	// slot would be empty anyway.
	bars.fFormSource.SetNumber(9);
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 1, 71, false, nullptr));
	EXPECT_EQ(bars.fProcessSource.GetNumber(), 1);
	// The source is the bar as it is stored or was passed in, and the working menu is the copy
	// made for display. Only the copy goes to the host.
	VTreeMenu* source = bars.fProcessSource.GetMenu();
	VTreeMenu* working = bars.fProcessWorking.GetMenu();
	ASSERT_TRUE(source && working);
	EXPECT_NE(source, working);
	EXPECT_EQ(host.fShownProcess, 71);
	EXPECT_EQ(host.fShown, working);
	EXPECT_EQ(bars.fFormSource.GetNumber(), 0) << "the form bar's slot is cleared";
	// Setting a bar leaves its source unmodified and records the source's newest stamp. Later
	// refreshes depend on this starting point to notice that the source has changed since.
	EXPECT_FALSE(source->IsModified());
	EXPECT_EQ(bars.fProcessBarStamp, source->GetNewestStamp());
	// The working copy's value action opens its values.
	VRefPtr<VTreeMenuItem> file = ItemAt(working, 1);
	VRefPtr<VTreeMenu> fileMenu(file->GetSubMenu(), false);
	ASSERT_TRUE(fileMenu);
	VRefPtr<VTreeMenuItem> size = ItemAt(fileMenu.Get(), 2);
	EXPECT_TRUE(size->HasSubMenu());
	VString sizeTitle;
	// The expected title is looked up at run time instead of being written out, so the check holds
	// whichever localized texts are loaded.
	LocalizeXliffKeyC("CommonSize", sizeTitle);
	EXPECT_EQ(size->GetTitle(), sizeTitle) << "the size menu's own title, resolved as the texts loaded allow";

	// By a menu's reference, number 0; a text that names nothing finds no bar.
	VRefPtr<VTreeMenu> made = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> only(made->InsertNewItem(VString("Only"), 0, false), false);
	// A menu passed by reference becomes the source itself, without a copy, while the working slot
	// still gets a separate one.
	ASSERT_TRUE(fManager->SetMenuBar(made->GetReference(), 0, 71, false, nullptr));
	EXPECT_EQ(bars.fProcessSource.GetMenu(), made.Get());
	EXPECT_EQ(bars.fProcessWorking.GetMenu()->CountItems(), 1);
	// A bar that cannot be found gives false, whereas an unknown process gave true above. Callers
	// can't read true as proof that a bar is shown.
	EXPECT_FALSE(fManager->SetMenuBar(VString("|MR|nothing"), 0, 71, false, nullptr));
	EXPECT_FALSE(fManager->SetMenuBar(VString(), 7, 71, false, nullptr)) << "no bar of that number";

	fManager->ForgetProcess(71);
	SetMenuBarHost(nullptr);
}

namespace {

// Processes 71 and 72 exist; what the shell was asked to show and take away is recorded.
class FormBarHost : public IQzMenuBarHost {
public:
	bool ProcessExists(sLONG inProcess) override { return inProcess == 71 || inProcess == 72; }
	void ShowProcessMenuBar(sLONG, VTreeMenu*) override {}
	bool ShowFormMenuBar(sLONG inProcess, VTreeMenu* inFormWorking) override
	{
		// The request is recorded before the answer is given, so a refused form bar appears in the
		// list too.
		fShown.push_back({ inProcess, inFormWorking });
		return fHasNativeBar;
	}
	void RemoveFormMenuBarMenus(sLONG inProcess, VTreeMenu* inFormWorking) override { fRemoved.push_back({ inProcess, inFormWorking }); }
	void SetFrameMenuBarShown(bool inShown) override { fFrameBar.push_back(inShown); }
	sLONG GetSystemMenuBarHeight() override { return 19; }
	bool IsProcessEnding(sLONG inProcess) override { return inProcess == fEnding; }
	// No test process has number 0, so by default none is reported as ending.
	sLONG fEnding = 0;
	std::vector<bool> fFrameBar;
	std::vector<std::pair<sLONG, VTreeMenu*>> fShown;
	std::vector<std::pair<sLONG, VTreeMenu*>> fRemoved;
	bool fHasNativeBar = true;
};

// A minimal form context in which only the menu bar number carries information. Everything else
// answers null, zero or nothing.
class FormContextOfBar : public IQzDataEntryContext {
public:
	explicit FormContextOfBar(sLONG inBar)
		: fBar(inBar)
	{}
	IQzActionHandler* GetContextActionHandler() override { return nullptr; }
	IQzActionHandler* GetCurrentObjectHandler() override { return nullptr; }
	sLONG GetActionNestingDepth() const override { return 0; }
	VWindow* GetWindow() const override { return nullptr; }
	sLONG GetMenuBarNumber() const override { return fBar; }
	sLONG GetPageCount() const override { return 0; }
	IQzActionHandler* FindReferencedFormObject(const VString&) override { return nullptr; }
	void GotoFormObject(IQzActionHandler*, sLONG, bool) override {}
	sLONG fBar;
};

} // namespace

TEST_F(WorkingMenus, AFormBarFillsSlotsCAndDAndJoinsTheNativeBar)
{
	FormBarHost host;
	SetMenuBarHost(&host);
	VProcessMenuBars& bars = fManager->GetProcessMenuBars(71);
	// Here an unknown process gives false, unlike SetMenuBar, which returns true in that case.
	EXPECT_FALSE(fManager->InstallFormMenuBar(VString(), 2, false, 99, nullptr)) << "no such process";
	EXPECT_FALSE(fManager->InstallFormMenuBar(VString(), 7, false, 71, nullptr)) << "no bar 7";
	EXPECT_TRUE(host.fShown.empty());

	ASSERT_TRUE(fManager->InstallFormMenuBar(VString(), 2, false, 71, nullptr));
	EXPECT_EQ(bars.fFormSource.GetNumber(), 2);
	VTreeMenu* source = bars.fFormSource.GetMenu();
	VTreeMenu* working = bars.fFormWorking.GetMenu();
	ASSERT_TRUE(source && working);
	EXPECT_NE(source, working);
	EXPECT_EQ(source->GetID(), 2);
	// The form bar keeps a stamp of its own, separate from fProcessBarStamp, so each of the two
	// bars can be found stale independently.
	EXPECT_EQ(bars.fFormBarStamp, source->GetNewestStamp());
	EXPECT_FALSE(source->IsModified());
	ASSERT_EQ(host.fShown.size(), 1u);
	EXPECT_EQ(host.fShown[0], std::make_pair(sLONG(71), working));

	// Another number leaves the native bar alone; the shown one takes its menus away.
	fManager->RemoveFormMenuBarMenus(3, 71);
	EXPECT_TRUE(host.fRemoved.empty());
	fManager->RemoveFormMenuBarMenus(2, 71);
	ASSERT_EQ(host.fRemoved.size(), 1u);
	// The host is given the working copy, the same menu it was asked to show, so it can recognise
	// which menus to take out.
	EXPECT_EQ(host.fRemoved[0].second, working);

	// A process without a native bar to join keeps no form bar.
	host.fHasNativeBar = false;
	EXPECT_FALSE(fManager->InstallFormMenuBar(VString(), 2, false, 72, nullptr));
	EXPECT_EQ(fManager->GetProcessMenuBars(72).fFormSource.GetNumber(), 0);

	fManager->ForgetProcess(71);
	fManager->ForgetProcess(72);
	SetMenuBarHost(nullptr);
}

TEST_F(WorkingMenus, FormBarsChangeOnceAndFollowTheirSources)
{
	FormBarHost host;
	SetMenuBarHost(&host);
	// This reference is still used after process 72 has been added further down, so
	// GetProcessMenuBars must return references that survive the adding of other processes.
	VProcessMenuBars& bars = fManager->GetProcessMenuBars(71);
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 1, 71, false, nullptr));
	// The process bar's own number is not joined to it.
	SetProcessFormMenuBar(1, VString(), false, false, 71, nullptr);
	EXPECT_TRUE(host.fShown.empty());
	SetProcessFormMenuBar(2, VString(), false, false, 71, nullptr);
	ASSERT_EQ(host.fShown.size(), 1u);
	// The same number again changes nothing unless forced.
	SetProcessFormMenuBar(2, VString(), false, false, 71, nullptr);
	EXPECT_EQ(host.fShown.size(), 1u);
	EXPECT_TRUE(host.fRemoved.empty());

	// Nothing changed: nothing is rebuilt; while action states update, the refresh is skipped.
	FormContextOfBar form(-2);
	// False is returned both when nothing had to be done and, further down, when the bar was
	// rebuilt; true comes back when the refresh was skipped. The number of entries in fShown is
	// what tells the first two apart.
	EXPECT_FALSE(fManager->RefreshProcessMenuBars(71, nullptr, &form));
	EXPECT_EQ(host.fShown.size(), 1u);
	fManager->SetUpdatingActionStates(true);
	EXPECT_TRUE(fManager->RefreshProcessMenuBars(71, nullptr, &form));
	// The flag belongs to the shared manager. Left on, it would make the next refresh return early
	// and the changed source would go unnoticed.
	fManager->SetUpdatingActionStates(false);

	// A changed source is installed again, from a working copy of its own.
	VTreeMenu* before = bars.fFormWorking.GetMenu();
	// The change is made to the source and not to the working copy, since it is the source that is
	// compared with the recorded stamp.
	VRefPtr<VTreeMenuItem> first = ItemAt(bars.fFormSource.GetMenu(), 1);
	first->SetTitle(VString("Changed"), false);
	EXPECT_FALSE(fManager->RefreshProcessMenuBars(71, nullptr, &form));
	ASSERT_EQ(host.fShown.size(), 2u);
	EXPECT_NE(host.fShown[1].second, before);
	EXPECT_EQ(bars.fFormSource.GetNumber(), 2);

	// Another process showing bar 2 gets it again; the one left out does not.
	ASSERT_TRUE(fManager->InstallFormMenuBar(VString(), 2, false, 72, nullptr));
	// Clearing the list leaves only what the next call causes. Both processes show bar 2 at this
	// point, so a single entry for 72 proves that 71 was left out.
	host.fShown.clear();
	fManager->RefreshFormMenuBarElsewhere(nullptr, 2, 71);
	ASSERT_EQ(host.fShown.size(), 1u);
	EXPECT_EQ(host.fShown[0].first, 72);

	// No bar: the shown one is taken away.
	VTreeMenu* shown = bars.fFormWorking.GetMenu();
	host.fRemoved.clear();
	SetProcessFormMenuBar(0, VString(), false, false, 71, nullptr);
	ASSERT_EQ(host.fRemoved.size(), 1u);
	EXPECT_EQ(host.fRemoved[0].second, shown);
	EXPECT_EQ(bars.fFormSource.GetNumber(), 0);
	EXPECT_TRUE(bars.fFormSource.GetName().IsEmpty());

	fManager->ForgetProcess(71);
	fManager->ForgetProcess(72);
	SetMenuBarHost(nullptr);
}

// The height comes from the host while the bar is shown, 19 here, and is 0 while it is hidden.
// Repeated calls succeed but reach the host only on a real change: four calls leave two entries.
// The test ends with the bar shown, the state in which it began.
TEST_F(WorkingMenus, TheFrameBarHidesAndShowsOnce)
{
	FormBarHost host;
	SetMenuBarHost(&host);
	EXPECT_EQ(fManager->GetMenuBarHeight(nullptr), 19);
	EXPECT_TRUE(fManager->HideMenuBar(nullptr));
	EXPECT_TRUE(fManager->HideMenuBar(nullptr));
	EXPECT_FALSE(fManager->IsMenuBarShown());
	EXPECT_EQ(fManager->GetMenuBarHeight(nullptr), 0);
	EXPECT_TRUE(fManager->ShowMenuBar(nullptr));
	EXPECT_TRUE(fManager->ShowMenuBar(nullptr));
	EXPECT_TRUE(fManager->IsMenuBarShown());
	EXPECT_EQ(fManager->GetMenuBarHeight(nullptr), 19);
	// The frame lost its bar once and got it back once.
	EXPECT_EQ(host.fFrameBar, (std::vector<bool>{ false, true }));
	SetMenuBarHost(nullptr);
}

TEST_F(WorkingMenus, AChangedBarIsNotHandedToAnEndingProcess)
{
	FormBarHost host;
	SetMenuBarHost(&host);
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 1, 71, true, nullptr));
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 1, 72, true, nullptr));
	VRefPtr<VTreeMenu> changed = NewTreeMenu(nullptr);
	// The process is marked as ending only after both bars are set, so that 72 really shows bar 1
	// and would otherwise qualify for the change.
	host.fEnding = 72;
	// Process 99 is not among those showing the bar, so the exclusion argument plays no part and
	// 72 can be spared only because it is ending.
	fManager->PropagateMenuBar(changed.Get(), 1, 99);
	EXPECT_EQ(fManager->GetProcessMenuBars(71).fProcessSource.GetMenu(), changed.Get());
	EXPECT_NE(fManager->GetProcessMenuBars(72).fProcessSource.GetMenu(), changed.Get());
	fManager->ForgetProcess(71);
	fManager->ForgetProcess(72);
	SetMenuBarHost(nullptr);
}

// One process shows bar 2 as its form bar while another sets bar 2 as its process bar. The fourth
// argument of SetMenuBar decides whether the first process is refreshed.
TEST_F(WorkingMenus, ANumberedBarSetReachesTheFormBarsShowingIt)
{
	FormBarHost host;
	SetMenuBarHost(&host);
	ASSERT_TRUE(fManager->InstallFormMenuBar(VString(), 2, false, 72, nullptr));
	host.fShown.clear();
	// Kept separate: the other process's form bar is left alone.
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 2, 71, true, nullptr));
	EXPECT_TRUE(host.fShown.empty());
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 2, 71, false, nullptr));
	ASSERT_EQ(host.fShown.size(), 1u);
	EXPECT_EQ(host.fShown[0].first, 72);
	EXPECT_EQ(fManager->GetProcessMenuBars(72).fFormSource.GetNumber(), 2);
	// An ending process is skipped.
	host.fShown.clear();
	host.fEnding = 72;
	ASSERT_TRUE(fManager->SetMenuBar(VString(), 2, 71, false, nullptr));
	EXPECT_TRUE(host.fShown.empty());
	fManager->ForgetProcess(71);
	fManager->ForgetProcess(72);
	SetMenuBarHost(nullptr);
}

// Process 71 showing bar 1 through a host, with a form whose description names bar 2 loaded
// in a context of its own; everything undone at the end.
struct StFormNamingBar {
	// Taking 71 as the current process matters because the form entry's calls carry no process
	// number. The previous number is kept in fProcess and put back by the destructor.
	explicit StFormNamingBar(VTreeMenuManager* inManager)
		: fManager(inManager)
		, fProcess(CurrentProcessNumber.exchange(71))
		, fBars(inManager->GetProcessMenuBars(71))
	{
		// The host comes first, since SetMenuBar does nothing for a process that no host confirms.
		// The object readers must likewise be registered before the description is turned into a
		// form.
		SetMenuBarHost(&fHost);
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"menuBar": 2, "pages": [{"objects": {
			"ok": {"type": "button", "text": "OK", "left": 10, "top": 10, "width": 60, "height": 20}}}]})").Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		// The order of the conditions guards the dereference of info. The outcome is stored in a
		// member because gtest's ASSERT macros cannot be used in a constructor; each test checks
		// fLoaded first.
		fLoaded = fManager->SetMenuBar(VString(), 1, 71, false, nullptr) && info && fContext.LoadForm(*info, VString(), true, false, 0);
	}
	// Being a destructor, this also runs when a failed ASSERT leaves the test early, and it runs
	// before the fixture's TearDown.
	~StFormNamingBar()
	{
		VI_Manager::Destroy();
		fManager->ForgetProcess(71);
		CurrentProcessNumber.store(fProcess);
		SetMenuBarHost(nullptr);
	}
	// A copy would undo the set-up a second time, so copying is ruled out.
	StFormNamingBar(const StFormNamingBar&) = delete;
	StFormNamingBar& operator=(const StFormNamingBar&) = delete;

	VTreeMenuManager* fManager;
	FormBarHost fHost;
	sLONG fProcess;
	VProcessMenuBars& fBars;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	bool fLoaded = false;
};

TEST_F(WorkingMenus, AFormsIdlePassRebuildsItsProcesssStaleFormBar)
{
	StFormNamingBar form(fManager);
	ASSERT_TRUE(form.fLoaded);
	FormBarHost& host = form.fHost;
	VProcessMenuBars& bars = form.fBars;
	VFormContext& context = form.fContext;
	{
		// The inner block ends the entry's life before that of the context it points to and before
		// the set-up is undone.
		saisierec entry(&context);
		entry.InstallFormMenuBar(false);
		ASSERT_EQ(host.fShown.size(), 1u);
		EXPECT_EQ(bars.fFormSource.GetNumber(), 2);
		// Nothing changed: the idle pass rebuilds nothing.
		entry.Idle(true);
		EXPECT_EQ(host.fShown.size(), 1u);
		// The stored bar changed: the next idle pass installs it again from a new copy.
		VTreeMenu* before = bars.fFormWorking.GetMenu();
		ItemAt(bars.fFormSource.GetMenu(), 1)->SetTitle(VString("Changed"), false);
		entry.Idle(true);
		ASSERT_EQ(host.fShown.size(), 2u);
		EXPECT_EQ(host.fShown[1].first, 71);
		EXPECT_NE(host.fShown[1].second, before);
		EXPECT_EQ(bars.fFormSource.GetNumber(), 2);
		// Reinstalling also records the new stamp. Without that, every idle pass would find the
		// bar stale and build it again.
		entry.Idle(true);
		EXPECT_EQ(host.fShown.size(), 2u);
		entry.ReleaseFormMenuBar();
	}
}

TEST_F(WorkingMenus, AFormsActivationInstallsItsBarAgain)
{
	StFormNamingBar form(fManager);
	ASSERT_TRUE(form.fLoaded);
	VProcessMenuBars& bars = form.fBars;
	VFormContext& context = form.fContext;
	{
		saisierec entry(&context);
		entry.InstallFormMenuBar(false);
		ASSERT_EQ(bars.fFormSource.GetNumber(), 2);
		// Another form of the process took the bar away; activated, this one has it again.
		SetProcessFormMenuBar(0, VString(), false, false, 71, nullptr);
		// This confirms the bar is really gone, so the 2 found afterwards can only come from the
		// activation.
		ASSERT_EQ(bars.fFormSource.GetNumber(), 0);
		entry.ActivateForm();
		EXPECT_EQ(bars.fFormSource.GetNumber(), 2);
		// A user event of the form activates it too.
		SetProcessFormMenuBar(0, VString(), false, false, 71, nullptr);
		(void)entry.DispatchFormEvent({ 4, nullptr, true, true });
		// The event's own result is discarded on purpose; only its side effect on the form bar
		// slot counts here.
		EXPECT_EQ(bars.fFormSource.GetNumber(), 2);
		entry.ReleaseFormMenuBar();
	}
}
