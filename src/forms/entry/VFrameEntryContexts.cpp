/*
 * Connects the language with the record entries now running. Calls that bring a language context
 * work on the entry whose method runs in it, while those that bring a window or a window reference
 * search the live entries or the window states of a process. Once the entry is found, the request
 * goes on to it or to its current object. When nothing suitable is found the answer is null, false
 * or 0, with no error raised.
 */
#include "forms/entry/VFrameEntryContexts.h"

#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"

using namespace ulmo;

namespace {

// The running entry whose form record the state holds; null when the state shows no form.
saisierec* EntryOfState(const VQzWindowState& inState)
{
	if (!inState.GetFormContext())
		return nullptr;
	// A sub-record's child edits in its parent's window: the parent holds the record.
	auto* entry = dynamic_cast<saisierec*>(FindLiveEntryOfWindow(inState.GetWindow()));
	// With a sub-record open the search starts at the child, whose form record is not the state's,
	// and climbs until the records match. Running out of parents gives null.
	while (entry && entry->GetFormRecord() != inState.GetFormContext())
		entry = entry->GetParentContext();
	return entry;
}

} // namespace

saisierec* VFrameEntryContexts::GetEntryContext(VDBLanguageContext* inContext)
{
	return inContext ? saisierec::GetRunningEntry(inContext) : nullptr;
}

bool VFrameEntryContexts::CancelSubrecordInput(VDBLanguageContext* inContext)
{
	// The leading :: reaches the free function; without it the name would find this method again
	// and recurse without end.
	return ::CancelSubrecordInput(inContext);
}

bool VFrameEntryContexts::GetEntryMouseEvent(VDBLanguageContext* inContext, VMouseEvent& outEvent)
{
	const saisierec* entry = GetEntryContext(inContext);
	const VMouseEvent* handled = entry ? entry->GetHandledMouseEvent() : nullptr;
	if (!handled)
		return false;
	// A copy is handed out because the entry overwrites its kept event at the next press. On
	// false, outEvent is left untouched.
	outEvent = *handled;
	return true;
}

int32_t VFrameEntryContexts::GetEntryFormEvent(VDBLanguageContext* inContext)
{
	const saisierec* entry = GetEntryContext(inContext);
	// 0 can mean that no entry runs or that the entry's current event is itself 0, so callers
	// can't tell the two apart.
	return entry ? entry->GetCurrentEvent() : 0;
}

namespace {

// The entry's current object when it is a text input, which edits fonts and colours.
VFormObject_TextEdit* PanelObject(saisierec* inEntry)
{
	// The cast gives null both for no current object and for one of another kind, so callers need
	// a single test.
	return inEntry ? dynamic_cast<VFormObject_TextEdit*>(inEntry->GetCurrentObject()) : nullptr;
}

} // namespace

bool VFrameEntryContexts::ShowEntryFontPanel(VDBLanguageContext* inContext, bool inWholeObject)
{
	VFormObject_TextEdit* object = PanelObject(GetEntryContext(inContext));
	if (!object)
		return false;
	object->ShowFontPanel(inWholeObject);
	return true;
}

bool VFrameEntryContexts::ShowEntryColorPanel(VDBLanguageContext* inContext, bool inTextColor, bool inWholeObject)
{
	VFormObject_TextEdit* object = PanelObject(GetEntryContext(inContext));
	if (!object)
		return false;
	object->ShowColorPanel(inTextColor, inWholeObject);
	return true;
}

bool VFrameEntryContexts::RunFocusedEditAction(VWindow* inWindow, const VString& inAction)
{
	struct EditAction {
		const char* fName;
		EFormEditCommand fCommand;
	};
	static constexpr EditAction kActions[] = {
		{ "copy", EFormEditCommand::kCopy },
		{ "paste", EFormEditCommand::kPaste },
		{ "cut", EFormEditCommand::kCut },
		{ "clear", EFormEditCommand::kClear },
		{ "selectAll", EFormEditCommand::kSelectAll },
		{ "undo", EFormEditCommand::kUndo },
		{ "redo", EFormEditCommand::kRedo },
	};
	// Unlike EntryOfState, this does not climb to the parent: the edit command belongs to the
	// newest entry of the window, a sub-record's child included.
	auto* entry = dynamic_cast<saisierec*>(FindLiveEntryOfWindow(inWindow));
	VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr;
	if (!focused)
		return false;
	for (const EditAction& action : kActions)
		if (inAction == VString(action.fName))
			return focused->DoEditCommand(action.fCommand);
	return false;
}

saisierec* FindEntryFormOfWindow(sLONG inReference)
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	// Reference 0 is turned away before the search, so it can't match a state whose own reference
	// is 0.
	if (!manager || inReference == 0)
		return nullptr;
	const sLONG process = CurrentProcessNumber.load();
	for (VQzWindowStateIterator states(*manager); VQzWindowState* state = states.GetState(); states.Next())
		if (state->GetProcess() == process && manager->GetReferenceOfState(state) == inReference)
			return EntryOfState(*state);
	return nullptr;
}

sLONG RequestProcessOutsideCalls(sLONG inProcess)
{
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	if (!manager)
		return 0;
	// Counts accepted requests, not windows: three states of the process, one without a form and
	// one whose request is refused, give 1.
	sLONG asked = 0;
	for (VQzWindowStateIterator states(*manager); VQzWindowState* state = states.GetState(); states.Next())
		if (state->GetProcess() == inProcess)
			if (saisierec* entry = EntryOfState(*state); entry && RequestOutsideCall(entry))
				++asked;
	return asked;
}
