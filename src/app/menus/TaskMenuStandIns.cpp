/*
 * Holds the current process's selected menu bar and answers for its menus and items, and provides
 * the host object through which menu code reaches the shell. Building the TaskMenuSelection
 * singleton installs that host and makes a default bar. SelectMenuBar finds a source bar in the
 * database's list or the default one, has the menu manager make a working copy, and keeps the
 * copy's sub-menus by position for the lookups.
 */
#include "app/menus/TaskMenuStandIns.h"

#include "forms/menus/ProcessMenuBars.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/menus/MenuBarView.h"
#include "app/windows/ApplicationMode.h"
#include "app/windows/WindowPlacement.h"
#include "app/application/VQzCoreApplication.h"
#include "forms/menus/IQzMenuBarHost.h"

#include "database/access/VDBBaseContext.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VMenuServices.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/ProcessSeams.h"

#include "platform/base/VTask.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/VContextualMenu.h"

using namespace ulmo;

TaskMenuSelection& TaskMenuSelection::Get()
{
	// Made at the first call, which therefore also installs the menu bar host and the default bar.
	static TaskMenuSelection sSelection;
	return sSelection;
}

namespace {

// The shell's side of a process's menu bar: the current process's native bar, built from the
// working copy as application mode shows it.
class VShellMenuBarHost : public IQzMenuBarHost {
public:
	bool ProcessExists(sLONG inProcess) override
	{
		VQzScheduler* scheduler = VQzScheduler::Get();
		return scheduler && scheduler->HasProcessRecord(inProcess);
	}
	void ShowProcessMenuBar(sLONG inProcess, VTreeMenu*) override
	{
		// Only the current process's bar can be built here; another's is built when it runs.
		if (inProcess == CurrentProcessNumber.load() && GetCurrentProcessMenuBar())
			InstallApplicationMenuBar(false);
	}
	bool ShowFormMenuBar(sLONG inProcess, VTreeMenu*) override
	{
		// The form bar's menus join the current process's native bar when it is rebuilt.
		if (inProcess != CurrentProcessNumber.load() || !GetCurrentProcessMenuBar())
			return false;
		InstallApplicationMenuBar(false);
		return true;
	}
	void RemoveFormMenuBarMenus(sLONG inProcess, VTreeMenu* inFormWorking) override
	{
		if (inProcess != CurrentProcessNumber.load() || !inFormWorking)
			return;
		for (sLONG position = 1; position <= inFormWorking->CountItems(); ++position) {
			// GetItem hands over a reference; the false makes the pointer adopt it without adding
			// another, so it is released at the end of each turn.
			VRefPtr<VTreeMenuItem> item(inFormWorking->GetItem(position), false);
			// A menu is deleted only when the one registered under its ID is this very menu, so a
			// different menu using the same ID is kept.
			if (item && item->GetMacSubMenu() && GetProcessMenuByID(item->GetMacSubMenuID()) == item->GetMacSubMenu())
				DeleteProcessMenu(item->GetMacSubMenuID());
		}
		RedrawProcessMenuBar();
	}
	void SetFrameMenuBarShown(bool inShown) override
	{
		VWindow* frame = GetMainFrameWindow();
		if (!frame)
			return;
		if (inShown) {
			VMenuBarView::SetBarWindow(frame);
			return;
		}
		// If another window carries the bar by now, it is left alone.
		if (VMenuBarView::GetBarWindow() != frame)
			return;
		// The bar is detached before the strip is painted over, so a later Draw cannot put the
		// titles back on the frame.
		VMenuBarView::SetBarWindow(nullptr);
		// The strip the bar leaves is the frame's background again.
		auto context = frame->NewContentContext();
		context->EraseRect({ 0, 0, frame->GetContentRect().GetWidth(), kMenuBarHeight }, VColor::FromRGB(0xECECEC));
		context.reset();
		frame->Invalidate(VRegion(VRect{ 0, 0, frame->GetContentRect().GetWidth(), kMenuBarHeight }));
		frame->Present();
	}
	sLONG GetSystemMenuBarHeight() override { return sLONG(kMenuBarHeight); }
	// Gone, or in its ending state: its method returned and its windows are closing.
	bool IsProcessEnding(sLONG inProcess) override
	{
		VQzScheduler* scheduler = VQzScheduler::Get();
		if (!scheduler || !scheduler->HasProcessRecord(inProcess))
			return true;
		// A process that has a record but no task to be found counts as not ending.
		VRefPtr<VQzTask> process(FindProcessByNumber(inProcess), false);
		return process && process->GetStartState() == kProcessEntryReturned;
	}
	void HoldProcessSwitching(bool inHold) override
	{
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->HoldProcessSwitching(-1, !inHold);
	}
};

// Lives at file level because SetMenuBarHost is given its address, which must outlast the
// constructor that passes it.
VShellMenuBarHost sShellMenuBarHost;

} // namespace

TaskMenuSelection::TaskMenuSelection()
{
	SetMenuBarHost(&sShellMenuBarHost);
	ResetDefaultBar();
}

void TaskMenuSelection::ResetDefaultBar()
{
	struct Item {
		const char* fTitle;
		const char* fAction;
		const char* fKey;
	};
	struct Menu {
		sLONG fID;
		const char* fTitle;
		std::vector<Item> fItems;
	};
	const Menu menus[] = {
		{ 32001, "File", { { "Quit", "quit", "Q" } } },
		{ 32002, "Edit", { { "Undo", "undo", "Z" }, { "Cut", "cut", "X" }, { "Copy", "copy", "C" }, { "Paste", "paste", "V" }, { "Clear", "clear", "" }, { "Select All", "selectAll", "A" }, { "Show Clipboard", "showClipboard", "" } } },
		{ 32003, "Mode", { { "Design", "design", "" } } },
	};
	// The selection is cleared before the list it may come from is replaced. Only the fact that a
	// bar was selected is remembered: bar 1 is selected at the end, whatever the number was.
	const bool selected = fNumber != 0;
	SelectMenuBar(0);
	fOwnList = std::make_unique<VMenuList>(nullptr);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	bar->SetID(1);
	bar->SetDistantName(VString("Menu Bar #1"));
	for (const Menu& menu : menus) {
		VRefPtr<VTreeMenu> tree = NewTreeMenu(nullptr);
		tree->SetDistantID(menu.fID);
		tree->SetDistantName(VString(menu.fTitle));
		for (const Item& item : menu.fItems) {
			VRefPtr<VTreeMenuItem> entry(tree->InsertNewItem(VString(item.fTitle), 0, false), false);
			entry->SetStandardActionName(VString(item.fAction));
			// An empty key string means no shortcut, so none is set.
			if (*item.fKey)
				entry->SetShortcutKey(VString(item.fKey));
		}
		fOwnList->AddMenu(tree.Get());
		VRefPtr<VTreeMenuItem> link(bar->InsertEmptyItem(0), false);
		// The bar's item carries only the menu's ID, such as 32001, and not the tree itself. The
		// menu added to the list just above has that same ID, and the link is resolved through it.
		link->SetDistantChildrenID(menu.fID);
	}
	fOwnList->AddMenuBar(bar.Get(), 1);
	// The links of the bar's items are resolved in this list, whatever else is registered.
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->SetStructureList(nullptr, fOwnList.get());
	if (selected)
		SelectMenuBar(1);
}

VMenuList* TaskMenuSelection::GetSourceList() const
{
	VQzTask* process = GetCurrentProcessContext();
	VDBBaseContext* base = process ? process->GetBaseContext() : nullptr;
	// A database list without any bar is passed over like a missing one. The own list is replaced
	// by ResetDefaultBar, so a pointer to it must not be kept across that call.
	if (VMenuList* list = base ? FindStructureMenuList(base->GetDatabase()) : nullptr) {
		if (list->CountMenuBars() > 0)
			return list;
	}
	return fOwnList.get();
}

void TaskMenuSelection::SelectMenuBar(sLONG inNumber)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	VProcessMenuBars& slots = manager->GetProcessMenuBars(-1);
	// Clearing empties the source and working slots along with the cached name and sub-menus, so
	// no lookup answers from the former bar.
	if (inNumber == 0) {
		fNumber = 0;
		fName.Clear();
		fSubMenus.clear();
		slots.fProcessSource.SetNumber(0);
		slots.fProcessSource.SetName(VString());
		slots.fProcessWorking.SetNumber(0);
		slots.fProcessWorking.SetName(VString());
		return;
	}
	// A process menu bar's number is the bar's identity ("Qz_id"), not the number of the
	// resource it is stored in: a converted structure keeps its old resource numbers.
	VMenuList* list = GetSourceList();
	VTreeMenu* source = list ? manager->FindMenuBar(list->GetMenuBarNameByID(inNumber)) : nullptr;
	if (!source)
		return;
	// The bar's working copy, its value actions expanded, comes from the menu manager (which
	// shows it: the selection is set first).
	const sLONG previous = fNumber;
	fNumber = inNumber;
	VTreeMenu* working = manager->SetMenuBar(VString(), source->GetID(), -1, false, list->GetDatabase()) ? slots.fProcessWorking.GetMenu() : nullptr;
	// The name and the sub-menus are not touched yet at this point, so restoring the number is
	// enough to keep the earlier selection.
	if (!working) {
		fNumber = previous;
		return;
	}
	fName = source->GetDistantName();
	fSubMenus.clear();
	for (sLONG position = 1; position <= working->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(working->GetItem(position), false);
		// An item without a sub-menu still gets an entry, a null one, so index and bar position
		// stay in step. With three items, the second having no sub-menu, CountMenus gives 3 and
		// GetMenu(2) gives null.
		fSubMenus.emplace_back(item ? item->GetSubMenu() : nullptr, false);
	}
}

VTreeMenu* TaskMenuSelection::GetMenuBar() const
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	return manager && fNumber != 0 ? manager->GetProcessMenuBars(-1).fProcessWorking.GetMenu() : nullptr;
}

sLONG TaskMenuSelection::CountMenus() const { return fNumber != 0 ? sLONG(fSubMenus.size()) : 0; }

VTreeMenu* TaskMenuSelection::GetMenu(sLONG inMenu) const
{
	// Checked before the number is turned into an index: menu 1 is entry 0, and without a
	// selection the count is 0, so every number is refused.
	if (inMenu < 1 || inMenu > CountMenus())
		return nullptr;
	return fSubMenus[size_t(inMenu - 1)].Get();
}

VTreeMenuItem* TaskMenuSelection::GetItem(sLONG inMenu, sLONG inItem, bool inEnabledOnly) const
{
	VTreeMenu* menu = GetMenu(inMenu);
	if (!menu)
		return nullptr;
	VTreeMenuItem* item = menu->GetItem(inItem);
	if (item && inEnabledOnly && !item->IsEnabled()) {
		// The caller gets null and could not release the item, so the reference is given back
		// here.
		item->Release();
		return nullptr;
	}
	return item;
}

bool RouteStandardAction(const VString& inActionName)
{
	VQzActionManager* manager = VQzActionManager::Get();
	return manager && manager->RouteStandardAction(inActionName, nullptr);
}
