#pragma once

// The menu manager: the one registry of every living menu under its reference ("|MR|" and
// twelve digits, in creation order), the menus held for the application's code, the working
// menu lists of the databases, and the menu-bar slots of each process. Made on first use,
// destroyed by the core application's shutdown. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class VMenuList;
class VQzDatabase;
class VQzPictureProxy;
class VTreeMenu;
class VTreeMenuItem;
namespace ulmo {
class VValueSingle;
}
class VQzActionUIStateCollection;
class VTreeMenuContextualResults;
class IQzDataEntryContext;
class VFormObject;
class saisierec;
namespace ulmo {
class VJSONObject;
}

// One menu-bar slot of a process: the menu its name designates, a number, the name.
class VTaskTreeMenuBar {
public:
	virtual ~VTaskTreeMenuBar() = default;
	ulmo::sLONG GetNumber() const { return fNumber; }
	const ulmo::VString& GetName() const { return fName; }
	VTreeMenu* GetMenu() const { return fMenu.Get(); }
	// Empties the name (the held menu stays).
	void SetNumber(ulmo::sLONG inNumber);
	// Holds the registry's menu of the name (null when not registered).
	void SetName(const ulmo::VString& inName);
	virtual void NumberChanged() {}
	virtual void NameChanged() {}

private:
	ulmo::VRefPtr<VTreeMenu> fMenu;
	ulmo::sLONG fNumber = 0;
	ulmo::VString fName;
};

// The four slots of a process: A the process bar's source, B its working copy, C the form bar's
// source, D its working copy; and the stamps of A and C when B and D were built.
struct VProcessMenuBars {
	VTaskTreeMenuBar fProcessSource;
	VTaskTreeMenuBar fProcessWorking;
	VTaskTreeMenuBar fFormSource;
	VTaskTreeMenuBar fFormWorking;
	int32_t fProcessBarStamp = 0;
	int32_t fFormBarStamp = 0;
};

class VTreeMenuManager {
public:
	// inMadeReferences: how many references were made before (0 for the program's manager).
	explicit VTreeMenuManager(int64_t inMadeReferences = 0);
	VTreeMenuManager(const VTreeMenuManager&) = delete;
	VTreeMenuManager& operator=(const VTreeMenuManager&) = delete;
	~VTreeMenuManager();

	// "|MR|" and the counter on twelve digits (more digits past 10^12).
	ulmo::VString NewMenuReference();
	const ulmo::VString& GetLastReference() const { return fLastReference; }
	// A new reference under which the menu is registered; empty for null.
	ulmo::VString RegisterMenu(VTreeMenu* inMenu);
	void ForgetMenu(VTreeMenu* inMenu);
	// Not retained; null when not registered.
	VTreeMenu* FindMenuBar(const ulmo::VString& inReference) const;
	bool IsMenuRegistered(const ulmo::VString& inReference) const;
	// The oldest registered menu of the "DistantID", retained into outMenu.
	void FindMenuBarByID(ulmo::VRefPtr<VTreeMenu>& outMenu, ulmo::sLONG inNumber) const;
	size_t CountRegisteredMenus() const { return fRegistry.size(); }

	// The menu a menu command designates: by reference, else by number in the process's bars
	// (-1 the process bar itself, 1..n its menus, then the form bar's, or from 2049).
	void ResolveMenu(ulmo::VRefPtr<VTreeMenu>& outMenu, const ulmo::VString& inReference, ulmo::sLONG inMenuNumber, ulmo::sLONG inProcess, ulmo::VRefPtr<VTreeMenuItem>* outItem = nullptr);
	// -1: the position of the menu's last inserted item (0 when none).
	static ulmo::sLONG ResolveItemNumber(const VTreeMenu* inMenu, ulmo::sLONG inItemNumber);

	void HoldMenu(VTreeMenu* inMenu);
	void DropMenu(VTreeMenu* inMenu);
	bool IsMenuHeld(const VTreeMenu* inMenu) const;

	// The database's working list, made on first use.
	VMenuList& GetWorkingList(VQzDatabase* inDatabase);
	void DeleteWorkingList(VQzDatabase* inDatabase);
	void DeleteAllWorkingLists();
	// The working list and the held menus of the database go.
	void ForgetDatabase(VQzDatabase* inDatabase);

	// The structure's own list of a database (its open sequence's), not owned; null when none.
	void SetStructureList(VQzDatabase* inDatabase, VMenuList* inList);
	VMenuList* FindStructureList(VQzDatabase* inDatabase) const;

	// The slots of a process (-1: the current one), made on first use.
	VProcessMenuBars& GetProcessMenuBars(ulmo::sLONG inProcess);
	void ForgetProcess(ulmo::sLONG inProcess);
	void GetProcessMenuBarName(ulmo::VString& outName, ulmo::sLONG inProcess);
	void GetProcessFormMenuBarNames(ulmo::VString& outName, ulmo::sLONG inProcess, ulmo::VString* outCopyName);

	void SuspendProcess(ulmo::sLONG inProcess);
	void ResumeProcess(ulmo::sLONG inProcess);
	bool IsRefreshSuspended(ulmo::sLONG inProcess) const;
	// While set, applying action states hides disabled items (pop-up menus, a form's JSON).
	bool IsUpdatingActionStates() const { return fUpdatingActionStates; }
	void SetUpdatingActionStates(bool inUpdating) { fUpdatingActionStates = inUpdating; }
	bool IsMenuBarShown() const { return fMenuBarShown; }
	void SetMenuBarShown(bool inShown) { fMenuBarShown = inShown; }
	// The frame window's bar taken away (when shown) and given back (when hidden); true. The
	// database is not read.
	bool HideMenuBar(VQzDatabase* inDatabase);
	bool ShowMenuBar(VQzDatabase* inDatabase);
	// The shown bar's height, 0 while hidden.
	ulmo::sLONG GetMenuBarHeight(VQzDatabase* inDatabase) const;

	// --- Item operations: false when the menu designates nothing; true otherwise, also for an
	// item number outside 1..count (which changes nothing). -1 is the last inserted item.
	bool CountMenuItems(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inProcess, ulmo::sLONG& outCount);
	bool DeleteMenuItem(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess);
	bool GetMenuItemTitle(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::VString& outTitle);
	// 0 for a named key or none, else the first character's code.
	bool GetMenuItemKey(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG& outKey);
	// Adds 512 shift, 2048 alt, 256 the accelerator of a named key.
	bool GetMenuItemModifiers(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG& ioMask);
	bool GetMenuItemMark(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG& outState, ulmo::VString& outMark);
	bool GetMenuItemMethod(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::VString& outMethod);
	bool GetMenuItemParameter(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::VString& outParameter);
	bool GetMenuItemStyle(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG& outStyle);
	// The named attribute read as a text, a long, a real or a boolean into the out value, which
	// keeps what the caller put in it when no menu is found.
	bool GetMenuItemPropertyText(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, ulmo::VString& outValue);
	bool GetMenuItemPropertyLong(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, ulmo::sLONG& outValue);
	bool GetMenuItemPropertyReal(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, ulmo::Real& outValue);
	bool GetMenuItemPropertyBoolean(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, bool& outValue);
	bool SetMenuItemTitle(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inTitle, bool inInterpret);
	// Kind 0 none, 1 checked, 2 mixed; nothing for a separator. The mark text is not stored.
	bool SetMenuItemMark(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG inKind, const ulmo::VString& inMark);
	bool SetMenuItemStyle(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG inStyle);
	bool SetMenuItemMethod(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inMethod);
	bool SetMenuItemParameter(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inParameter);
	// The named attribute written as a long, a real, the given value or a boolean.
	bool SetMenuItemPropertyLong(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, ulmo::sLONG inValue);
	bool SetMenuItemPropertyReal(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, ulmo::Real inValue);
	bool SetMenuItemPropertyValue(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, const ulmo::VValueSingle& inValue);
	bool SetMenuItemPropertyBoolean(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const ulmo::VString& inName, bool inValue);
	// A new copy of the item's icon (the caller owns it) when the item has one whose picture
	// is not null; null otherwise.
	VQzPictureProxy* GetMenuItemIcon(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess);
	// The item keeps its own copy of the proxy (null: no icon).
	bool SetMenuItemIcon(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const VQzPictureProxy* inProxy);
	// Command 316's hook for a pair of texts: the menus never take it over, so the command does
	// the work itself (false).
	bool OverrideTextCommand(const ulmo::VString& inFirst, const ulmo::VString& inSecond, VQzDatabase* inDatabase);
	// Items carry no value of their own: a value set on one is dropped.
	void SetMenuItemValueStub(const ulmo::VString& inMenu, ulmo::sLONG inItem, const ulmo::VValueSingle& inValue, ulmo::sLONG inProcess, VQzDatabase* inDatabase);
	// Item 0: every item. With inTextFlag the key text and the language's modifier mask (512
	// shift, 2048 alt, 256 accelerator, 4096 control), else the character of inCharacter.
	bool SetMenuItemShortcut(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, ulmo::sLONG inCharacter, const ulmo::VString& inKey, ulmo::sLONG inMask, bool inTextFlag);
	// Item 0: every item. Enabling reaches every item below; disabling every leaf below, the
	// items that open submenus staying enabled.
	bool EnableMenuItem(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess);
	bool DisableMenuItem(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess);
	static void EnableItemTree(VTreeMenuItem& ioItem);
	static void DisableItemTree(VTreeMenuItem& ioItem);

	// --- Action states
	// Adds the action strings of the menu's items, depth first (hidden items included).
	void CollectMenuActions(VQzActionUIStateCollection& ioCollection, VTreeMenu* inMenu);
	// Writes the refreshed states into the items (enabled, checked, shown, uniform, title),
	// shows an item opening a submenu when the submenu shows something, hides separators with
	// nothing shown between them. True when an item changed; outShowsItems: an item is shown.
	bool ApplyActionStatesToMenu(VTreeMenu* inMenu, const VQzActionUIStateCollection& inCollection, bool& outShowsItems);
	// The states of the items of the process's working menu bars (its bar's, then its form
	// bar's) refreshed from the handlers of their actions (the asking form's context, or null
	// from outside the process), as they show in the native bar; the process's working bar,
	// null when it has none.
	VTreeMenu* RefreshProcessMenuBarStates(ulmo::sLONG inProcess, IQzDataEntryContext* inContext);
	// The working bars the process shows, its bar's then its form bar's (a process without a
	// bar of its own shows the one installed before it); null where there is none.
	std::array<VTreeMenu*, 2> GetShownProcessMenuBars(ulmo::sLONG inProcess);

	// The menu's states as the form context's handlers answer them, applied with the
	// updating-action-states flag set, as JSON; the focus first goes to the named object.
	// Null without a context.
	ulmo::VRefPtr<ulmo::VJSONObject> GetMenuStatesAsJSON(IQzDataEntryContext* inContext, const ulmo::VString& inObjectName, const ulmo::VString& inReference);
	// Whether a process shows the menu-bar number as its bar's or its form bar's.
	bool IsMenuBarNumberInUse(ulmo::sLONG inNumber) const;

	// --- Pop-up menus
	// Shows at a global point the menu registered under inText, or with inAllowMenuBar the
	// database's bar of "menubar:N", or else a menu made of inText's titles (";" or carriage
	// returns: parsed; code 1: literal); its actions' states refreshed for the form (may be
	// null: the stored states). The choice is copied into ioResults and the chosen item run.
	void ShowPopUpMenu(const ulmo::VString& inText, ulmo::sLONG inDefaultItem, const ulmo::VString& inDefaultParameter, ulmo::sLONG inX, ulmo::sLONG inY, VTreeMenuContextualResults& ioResults, VQzDatabase* inDatabase, bool inAllowMenuBar, IQzDataEntryContext* inForm);

	// --- Menu bars of the processes
	// The database's working list: made from its own list on first use (the top-level items of
	// all its bars shared by "DistantChildrenID"); later, unless inKeep, the bar of the number
	// copied afresh from the own list.
	void PrepareWorkingMenus(VQzDatabase* inDatabase, ulmo::sLONG inMenuBarNumber, bool inKeep);
	// Gives the process (-1: the current one) its bar: by number (0 with inText: the number of
	// the stored bar of that name) from the database's working list, or the menu registered
	// under inText; slots A and B set, the form bar's slot cleared, the native bar shown. True
	// for a process that does not exist (nothing done); false when no bar was found.
	bool SetMenuBar(const ulmo::VString& inText, ulmo::sLONG inNumber, ulmo::sLONG inProcess, bool inKeepSeparate, VQzDatabase* inDatabase);
	// Gives the process (-1: the current one) the form bar inName, else the bar of the number
	// from the database's working list (with inRefresh copied afresh from the own list): slots
	// C and D set, its menus added to the native bar after the process bar's. False when the
	// bar, the process or its native bar is missing.
	bool InstallFormMenuBar(const ulmo::VString& inName, ulmo::sLONG inNumber, bool inRefresh, ulmo::sLONG inProcess, VQzDatabase* inDatabase);
	// The native bar loses the menus of the form bar of the number when slot C shows it; the
	// caller clears slot C.
	void RemoveFormMenuBarMenus(ulmo::sLONG inNumber, ulmo::sLONG inProcess);
	// Rebuilds the process's bars whose sources changed since they were built, and installs,
	// changes or removes the form bar the form context names (null: none). True when the
	// refresh is skipped (the process is being installed, or action states are updating).
	bool RefreshProcessMenuBars(ulmo::sLONG inProcess, VQzDatabase* inDatabase, IQzDataEntryContext* inForm);
	// Installs the form bar of the number again in every other process whose slot C shows it.
	void RefreshFormMenuBarElsewhere(VTreeMenu* inMenuBar, ulmo::sLONG inNumber, ulmo::sLONG inExceptProcess);
	// Expands the value actions of the top-level items of the slot's menu.
	void PrepareMenuBarItems(const VTaskTreeMenuBar* inSlot);
	// Hands the changed bar of the number on to the other processes (below 1: the current one
	// is left out): those showing the number take it, the others its menus they show.
	void PropagateMenuBar(VTreeMenu* inMenuBar, ulmo::sLONG inNumber, ulmo::sLONG inExceptProcess);

	// --- Menu operations
	// The items of a ";"-split text (or one item) after a position; the first gets the
	// registered submenu of inSubMenu.
	bool InsertMenuItems(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, const ulmo::VString& inItems, ulmo::sLONG inAfter, const ulmo::VString& inSubMenu, ulmo::sLONG inProcess, bool inSplit, bool inInterpret);
	bool AppendMenuItems(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, const ulmo::VString& inItems, const ulmo::VString& inSubMenu, ulmo::sLONG inProcess, bool inInterpret);
	bool GetMenuTitle(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inProcess, ulmo::VString& outTitle);
	bool CountProcessMenus(ulmo::sLONG inProcess, ulmo::sLONG& outCount);
	void GetProcessMenuBarReference(ulmo::sLONG inProcess, ulmo::VString& ioReference);
	// Position - 1 to the item's title (its submenu's name when it has none) and to its
	// submenu's reference (empty when none).
	void ListMenuItems(const ulmo::VString& inMenu, std::map<ulmo::sLONG, ulmo::VString>& outReferences, std::map<ulmo::sLONG, ulmo::VString>& outTitles);
	// A new held menu: empty, a copy of the database's menu bar of that name, or a copy of the
	// registered menu of that reference; its reference.
	ulmo::VString CreateMenu(const ulmo::VString& inSource, VQzDatabase* inDatabase, bool inShareItems, bool inDeep);
	void ReleaseMenu(const ulmo::VString& inReference);

private:
	// The designated menu and the item number resolved; false when no menu.
	bool WithItem(const ulmo::VString& inMenu, ulmo::sLONG inMenuNumber, ulmo::sLONG inItem, ulmo::sLONG inProcess, const std::function<void(VTreeMenu&, VTreeMenuItem&)>& inCall);

	// 64-bit: a 32-bit count would overflow past 2^31 - 1 into negative texts.
	int64_t fCounter = 0;
	ulmo::VString fLastReference;
	std::map<ulmo::VString, VTreeMenu*> fRegistry; // not owned
	// References a menu got besides its own (RegisterMenu called again): they leave with it.
	std::multimap<const VTreeMenu*, ulmo::VString> fExtraReferences;
	std::map<const VTreeMenu*, ulmo::VRefPtr<VTreeMenu>> fHeld;
	std::map<VQzDatabase*, VMenuList*> fStructureLists;
	std::map<VQzDatabase*, std::unique_ptr<VMenuList>> fWorkingLists;
	std::map<ulmo::sLONG, std::unique_ptr<VProcessMenuBars>> fProcesses;
	std::vector<ulmo::sLONG> fSuspended;
	bool fUpdatingActionStates = false;
	bool fMenuBarShown = true;
};

// The one manager, made on first use.
VTreeMenuManager* GetTreeMenuManager();
// The manager as a handler of standard actions over the current process's bar and form bar
// (it collects and applies their states, executes nothing); null when there is no manager.
class IQzActionHandler;
IQzActionHandler* GetTreeMenuActionHandler();
// A chosen emulated menu and item of the current process: the menu position (1..n in the
// process bar, 2049.. in the form bar, 0 when deeper or none), the item's parameter and the
// chosen menu's source reference (its own when it has none).
ulmo::sLONG ResolveChosenMenu(ulmo::sLONG inMacMenuID, ulmo::sLONG inItemNumber, ulmo::VString& outParameter, ulmo::VString& outReference, bool inVisibleOnly);
// The process's form bar (-1: the current one) becomes the one of the number (0: none): the
// shown one taken out first, unless it is that number already and inForce is clear. A
// program-wide busy flag makes a second caller wait (yielding) for the first.
void SetProcessFormMenuBar(ulmo::sLONG inNumber, const ulmo::VString& inName, bool inReload, bool inForce, ulmo::sLONG inProcess, VQzDatabase* inDatabase);
// After a pop-up: the current form object's press ends when it is a control, else the
// form's tracked object is released (either may be null).
void EndPopUpPress(VFormObject* inCurrent, saisierec* inEntry);
// The manager, when one was made; null otherwise (nothing is made).
VTreeMenuManager* PeekTreeMenuManager();
// The core application's shutdown.
void DeleteTreeMenuManager();
