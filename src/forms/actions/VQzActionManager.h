#pragma once

// The action manager: where standard actions go. Editing actions and actions with a target
// path or parameters go to the active window's chain; the others to the calling form's chain
// and then the application; a busy form, or no form, gets them as a 'StdA' command posted to
// the process owning the window. One instance, a member of the core application.

#include "forms/actions/IQzActionHandler.h"
#include "forms/actions/VTEActionItem.h"
#include "platform/base/VString.h"

// The application's answers the manager needs besides its handler.
class IQzApplicationActions : public IQzActionHandler {
public:
	// The four-character command of a classic menu item (menu << 16 | item), 0 for none.
	virtual ulmo::OsType GetMenuItemCommand(ulmo::sLONG inMenuItem) = 0;
};

// The command code that carries an action string to a window's process.
constexpr ulmo::OsType kStandardActionCommand = ulmo::MakeOsType("StdA");

class VQzActionManager {
public:
	explicit VQzActionManager(IQzApplicationActions* inApplication);
	~VQzActionManager();
	VQzActionManager(const VQzActionManager&) = delete;
	VQzActionManager& operator=(const VQzActionManager&) = delete;

	// The current application's manager; null without one.
	static VQzActionManager* Get();

	IQzApplicationActions* GetApplicationHandler() const { return fApplication; }

	// True when a handler executed the action during the call; false when none did, when it
	// was posted as a 'StdA' command, or when an active-window action found no active window.
	bool RouteStandardAction(const ulmo::VString& inAction, IQzDataEntryContext* inContext);
	// True when a handler of the chain from inFirst executed the action.
	static bool HandleActionAlongChain(const ulmo::VString& inAction, IQzActionHandler* inFirst);
	// A 'StdA' command that reached a process: along the target window's context chain when it
	// has one, else the application's HandleAction.
	bool ExecuteStandardActionCommand(const ulmo::VString& inAction, IQzDataEntryContext* inTargetContext);
	// Adds the actions the current process's menu bar (a menu-tree bar), its active form
	// windows and the application show.
	void CollectShownActions(VQzActionUIStateCollection& ioCollection);
	// Asks the menu-tree bar, the visible form windows of the current process and the
	// application to apply the states (every one is asked); true when any changed something.
	bool ApplyActionUIStates(const VQzActionUIStateCollection& inCollection);
	// Fills in the states of the collection's entries from the handlers in charge of them (the
	// context's chain, the application, or the process owning the active or front window) and
	// merges the answers back, marking changed entries dirty. inContext may be null.
	void RefreshActionUIStates(VQzActionUIStateCollection& ioCollection, IQzDataEntryContext* inContext);
	// Asks the chain from inFirst (may be null) until the collection is complete; false.
	bool UpdateStatesAlongChain(VQzActionUIStateCollection& ioCollection, IQzActionHandler* inFirst);
	// The default title of an action: the localised text of its title key, or a readable form
	// of its value ("12 pt"). False, and the empty title, when nothing matched.
	static bool GetStandardActionTitle(const ulmo::VString& inAction, ulmo::VString& outTitle);
	// Sets the list title and appends the 18 background colours of the action ("?value=transparent"
	// ... and "/showDialog").
	static void BuildBackgroundColorItems(const ulmo::VString& inAction, ulmo::VString& outTitle, VectorOfTEActionItem& ioItems);
	// Sets the list title and appends the text colours (one more, "none", for "textShadowColor").
	static void BuildTextColorItems(const ulmo::VString& inAction, ulmo::VString& outTitle, VectorOfTEActionItem& ioItems);
	// Whether the value list of the action (a bare name) is made from the current document.
	static bool IsContentDependentValueAction(const ulmo::VString& inName);
	// The value list of a bare action name: true with the entries appended and the title set;
	// false, and both untouched, when the name has none. inContext serves "gotoPage" only;
	// inMenu is set when a menu is built (cascading lists).
	static bool BuildActionValueMenus(const ulmo::VString& inAction, ulmo::VString& ioTitle, VectorOfTEActionItem& ioItems, IQzDataEntryContext* inContext, bool inMenu);
	// Appends the names offered for an object kind (-1: every button action) to both lists.
	void ListStandardActionsForKind(ulmo::VectorOfVString& ioFirst, ulmo::VectorOfVString& ioSecond, ulmo::sLONG inKind) const;

private:
	IQzApplicationActions* fApplication;
};

namespace ulmo {
class VCriticalSection;
}
class VQzActionUIState;

// Whether a list entry's action string and the current one denote the same value: colours
// compared as colours, lengths as lengths, anything else as whole strings, case ignored.
bool ActionStringsMatch(const ulmo::VString& inEntry, const ulmo::VString& inCurrent);

// Whether the current process shows a menu-tree bar: its bar's source, else its form bar's,
// is registered with the tree menu manager.
bool UsesTreeMenuBar();

// The nine actions consumers never disable for lack of an answer.
bool IsAlwaysEnabledAction(const ulmo::VString& inName);
// The same of the entry's name, whatever its parameters.
bool IsAlwaysEnabledActionEntry(const VQzActionUIState& inEntry);
// The lock of the action title and value tables, held for a whole lookup.
ulmo::VCriticalSection& GetStandardActionsLock();

// Whether the action goes to the active window: the editing actions, and any other but
// "gotoPage" that holds "/" or "?".
bool IsActiveWindowAction(const ulmo::VString& inAction);
// The same of the entry's name.
bool IsActiveWindowActionEntry(const VQzActionUIState& inEntry);
// The action of a classic menu item's editing command; false and the empty action otherwise.
bool MenuCommandToActionName(ulmo::sLONG inMenuItem, ulmo::VString& outName);
// The action of an editing command's name (case-sensitive); false and the empty action else.
bool CommandNameToActionName(const ulmo::VString& inCommandName, ulmo::VString& outName);
// Posts a 'StdA' command with the action to the process owning the window.
void PostStandardActionToWindow(const ulmo::VString& inAction, const ulmo::VWindow* inWindow);
