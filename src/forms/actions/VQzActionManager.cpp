/*
 * Routes standard actions to the handlers that can execute them. RouteStandardAction decides
 * between calling a handler chain at once and posting a command to the window's process;
 * ExecuteStandardActionCommand runs an action directly on the target context's chain or the
 * application. The remaining functions classify action strings and translate menu commands and
 * command names into them. The manager registers itself on construction, and the menu lookup
 * reaches the application through that registration.
 */
#include "forms/actions/VQzActionManager.h"

#include "forms/actions/StandardActions.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

using namespace ulmo;
using namespace StandardActions;

namespace {

// Set by the constructor and not owned; the manager constructed last is the current one.
VQzActionManager* sActionManager = nullptr;

} // namespace

IQzActionHandler* GetLinkedFormObject(IQzDataEntryContext* inContext) { return inContext ? inContext->GetCurrentObjectHandler() : nullptr; }

IQzActionHandler* GetEntryActionHandler(IQzDataEntryContext* inContext)
{
	if (!inContext)
		return nullptr;
	// The focused object comes first, so that it can take an action before the form does; the form
	// is normally reached afterwards through the parent links.
	IQzActionHandler* current = GetLinkedFormObject(inContext);
	return current ? current : inContext->GetContextActionHandler();
}

VQzActionManager::VQzActionManager(IQzApplicationActions* inApplication)
	: fApplication(inApplication)
{
	sActionManager = this;
}

VQzActionManager::~VQzActionManager()
{
	// A manager that has since been replaced must not clear its successor's registration.
	if (sActionManager == this)
		sActionManager = nullptr;
}

VQzActionManager* VQzActionManager::Get() { return sActionManager; }

bool VQzActionManager::HandleActionAlongChain(const VString& inAction, IQzActionHandler* inFirst)
{
	bool handled = false;
	// A parent is asked only after its child declined, so at most one handler of the chain
	// executes the action. A null first handler gives false.
	for (IQzActionHandler* handler = inFirst; handler; handler = handler->GetParentActionHandler()) {
		handled = handler->HandleAction(inAction);
		if (handled)
			break;
	}
	return handled;
}

bool VQzActionManager::RouteStandardAction(const VString& inAction, IQzDataEntryContext* inContext)
{
	// Tested before the nesting depth, since the target here is the active window and not the
	// caller's. "fontSize?value=12pt" called from a form in another window is posted to the active
	// one.
	if (IsActiveWindowAction(inAction)) {
		VWindow* active = GetActiveManagedWindow();
		if (!active)
			return false;
		if (inContext && inContext->GetWindow() == active)
			return HandleActionAlongChain(inAction, GetEntryActionHandler(inContext));
		PostStandardActionToWindow(inAction, active);
		return false;
	}
	// Depth 0 means the context is idle and the action can run during this call; the application
	// gets it only when the whole chain declined.
	if (inContext && inContext->GetActionNestingDepth() == 0) {
		if (HandleActionAlongChain(inAction, GetEntryActionHandler(inContext)))
			return true;
		return fApplication && fApplication->HandleAction(inAction);
	}
	// A busy context never runs an action re-entrantly: it is queued for the window's process.
	VWindow* window = inContext ? inContext->GetWindow() : GetFrontDocumentWindow();
	if (!window)
		return fApplication && fApplication->HandleAction(inAction);
	PostStandardActionToWindow(inAction, window);
	return false;
}

bool VQzActionManager::ExecuteStandardActionCommand(const VString& inAction, IQzDataEntryContext* inTargetContext)
{
	// With a context the application is not tried as a fallback: the chain's answer is final.
	if (inTargetContext)
		return HandleActionAlongChain(inAction, GetEntryActionHandler(inTargetContext));
	return fApplication && fApplication->HandleAction(inAction);
}

void PostStandardActionToWindow(const VString& inAction, const VWindow* inWindow)
{
	VQzWindowManager* windows = VQzWindowManager::GetApplicationManager();
	// A missing window manager also gives 0, so past the return below the manager pointer is known
	// to be non-null.
	const sLONG reference = windows ? GetWindowReference(inWindow) : 0;
	if (reference == 0)
		return;
	VQzEvent event;
	event.fKind = sLONG(kCommandEventKind);
	event.fCommand = kStandardActionCommand;
	event.fWindowRef = reference;
	event.fText = inAction;
	event.fProcess = windows->GetProcessOfReference(reference);
	ProcessEventsSlot().Get().PostEventToProcess(event.fProcess, event);
}

bool IsActiveWindowAction(const VString& inAction)
{
	// The editing actions, told apart by their lengths first (3 to 9).
	const VIndex length = inAction.GetLength();
	// The bounds are the lengths of "cut" (3) and of "selectAll" and "duplicate" (9). An editing
	// action with a name outside them would need wider bounds as well as an entry in the list.
	if (length >= 3 && length <= 9) {
		for (const VString* editing : { &kActionCopy, &kActionCut, &kActionPaste, &kActionClear, &kActionSelectAll, &kActionUndo, &kActionRedo, &kActionDuplicate }) {
			if (editing->GetLength() == length && inAction == *editing)
				return true;
		}
	}
	// One look at the characters: a name with a target ("/") or parameters ("?") belongs to
	// the active window, the pages of "gotoPage" excepted.
	const std::u16string_view text = inAction.View();
	// Without "?", only a "/" decides: "font/showDialog" is for the active window, "nextPage" is
	// not. With "?", the name before it decides: "gotoPage?value=2" gives false,
	// "fontSize?value=12pt" gives true.
	const size_t question = text.find(u'?');
	if (question == std::u16string_view::npos)
		return text.find(u'/') != std::u16string_view::npos;
	return text.substr(0, question) != kActionGotoPage.View();
}

bool MenuCommandToActionName(sLONG inMenuItem, VString& outName)
{
	struct Mapping {
		OsType fCommand;
		const VString* fName;
	};
	// The table holds the addresses of the shared constants, so the action spellings stay in one
	// place.
	static const Mapping sMappings[] = {
		{ MakeOsType("UNDO"), &kActionUndo },
		{ MakeOsType("REDO"), &kActionRedo },
		{ MakeOsType("CUT "), &kActionCut },
		{ MakeOsType("COPY"), &kActionCopy },
		{ MakeOsType("PAST"), &kActionPaste },
		{ MakeOsType("CLER"), &kActionClear },
		{ MakeOsType("SLAL"), &kActionSelectAll },
		{ MakeOsType("CLIP"), &kActionShowClipboard },
		{ MakeOsType("DUPL"), &kActionDuplicate },
	};
	VQzActionManager* manager = VQzActionManager::Get();
	IQzApplicationActions* application = manager ? manager->GetApplicationHandler() : nullptr;
	// No manager, no application and an item without a command all end up as 0, which the loop
	// below refuses to match.
	const OsType command = application ? application->GetMenuItemCommand(inMenuItem) : 0;
	for (const Mapping& mapping : sMappings) {
		if (command != 0 && mapping.fCommand == command) {
			outName = *mapping.fName;
			return true;
		}
	}
	// Overwrites whatever the caller's string held, so a failed lookup leaves no earlier action
	// behind.
	outName = kEmptyAction;
	return false;
}

bool CommandNameToActionName(const VString& inCommandName, VString& outName)
{
	struct Mapping {
		const char* fCommand;
		const VString* fName;
	};
	// Command names start with a capital and action names do not ("SelectAll" against
	// "selectAll"), so one cannot stand in for the other in a case-sensitive comparison.
	static const Mapping sMappings[] = {
		{ "Undo", &kActionUndo },
		{ "Redo", &kActionRedo },
		{ "SelectAll", &kActionSelectAll },
		{ "Cut", &kActionCut },
		{ "Copy", &kActionCopy },
		{ "Paste", &kActionPaste },
		{ "Clear", &kActionClear },
		{ "ShowClipboard", &kActionShowClipboard },
		{ "Duplicate", &kActionDuplicate },
	};
	for (const Mapping& mapping : sMappings) {
		if (inCommandName.EqualToStringRaw(VString(mapping.fCommand))) {
			outName = *mapping.fName;
			return true;
		}
	}
	outName = kEmptyAction;
	return false;
}
