// Focus, keyboard and mouse: the focus moves with validation, keys reach the focused object
// after shortcuts, accept and cancel keys, clicks reach the object under the mouse.

#include "forms/entry/saisierec.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/editors/VFormObjectSliderTracker.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/lists/VFormListContext.h"
#include "forms/menus/ShortcutKeys.h"
#include "forms/entry/IFormHelp.h"
#include "forms/entry/VFormDurations.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/objects/VTabOrderManager.h"
#include "language/context/DefaultValueText.h"

#include "platform/base/VAssert.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"

#include <atomic>

using namespace ulmo;

namespace {

// The object is a list box with a cell open for entry.
bool EditsListBoxCell(const VFormObject* inObject)
{
	const auto* grid = dynamic_cast<const VFormGrid*>(inObject);
	int32_t column = 0, row = 0;
	return grid && grid->GetEditedCell(column, row);
}

std::atomic<int32_t>& InputsStartedWhileQuitting()
{
	static std::atomic<int32_t> sCount{ 0 };
	return sCount;
}

} // namespace

int32_t saisierec::CountInputsStartedWhileQuitting() { return InputsStartedWhileQuitting().load(); }

void saisierec::UncountWhileQuitting()
{
	if (!fCountedWhileQuitting)
		return;
	fCountedWhileQuitting = false;
	InputsStartedWhileQuitting().fetch_sub(1);
}

saisierec::saisierec(VFormContext* inContext)
	: fContext(inContext)
{
	if (fContext)
		fContext->SetSaisierec(this);
	RegisterLiveEntry(this, true);
}

saisierec::~saisierec()
{
	RegisterLiveEntry(this, false);
	UncountWhileQuitting();
	if (fContext && fContext->GetSaisierec() == this)
		fContext->SetSaisierec(nullptr);
}

void saisierec::StartEntry()
{
	if (!fContext)
		return;
	FollowFormDirection();
	fStartedWhileQuitting = IsQuittingNow();
	RegisterDropLocator();
	if (fStartedWhileQuitting && !fCountedWhileQuitting) {
		fCountedWhileQuitting = true;
		InputsStartedWhileQuitting().fetch_add(1);
	}
	// A new record's fields take their objects' default values before they show.
	if (fNewRecord)
		for (VFormObject* object : fContext->GetAllObjects())
			if (const ObjectDescriptionRecord* record = object->GetRecord(); record && record->fParts && !record->fParts->GetDefaultValue().IsEmpty())
				ApplyDefaultValueText(record->fParts->GetDefaultValue(), object->GetDataSource(), fContext->GetTable(), fContext->GetDatabaseContext());
	for (VFormObject* object : fContext->GetAllObjects())
		object->Activate();
	BeginAction(false);
	InstallFormMenuBar(false);
	// The windows onLoad opens and leaves above this level close once it has run.
	NoteWindowStackLevel();
	SendEventToObjectsAndForm(kFormEventLoad);
	// A list's rows take the clicks: no object takes the focus as the list starts unless a
	// method asks for it.
	if (!fHasPendingFocus && !fCurrent && fPendingPage < 1 && (!fList || fPendingRequest != PendingRequest::kNone))
		RunPendingFocusRequest(nullptr);
	fAfterActionRefresh = true; // the objects take their actions' states
	EndAction(true);
	fNeedsRedraw = true;
}

VFormObject* saisierec::FirstEnterableObject() const
{
	if (!fContext)
		return nullptr;
	MemHandle first = fContext->GetTabOrderManager().GetFirstObject(fContext->GetCurrentPage());
	return first ? fContext->GetObjectOf(first) : nullptr;
}

bool saisierec::HoldsObject(const VFormObject* inObject) const
{
	if (!inObject || !fContext)
		return false;
	if (inObject->GetSaisierec() == this)
		return true;
	// Or its form is shown, at any depth, in the form this entry runs.
	for (const VFormContext* context = inObject->GetContext(); context;) {
		if (context == fContext)
			return true;
		const VFormContext* enclosing = context->GetEnclosingContext();
		context = enclosing != context ? enclosing : nullptr;
	}
	return false;
}

bool saisierec::GotoObject(VFormObject* inObject, int32_t inReason)
{
	// The current object is one of the running form's: an object that goes leaves it first
	// (ForgetContextObjects).
	QZ_ASSERT(!fCurrent || HoldsObject(fCurrent));
	QZ_ASSERT(!inObject || HoldsObject(inObject));
	if (inObject == fCurrent)
		return true;
	if (fCurrent) {
		VFormObject* leaving = fCurrent;
		if (!leaving->OnFocusLost())
			return false;
		fPrevious = leaving;
		fCurrent = nullptr;
		leaving->SignalEvent(kFormEventLosingFocus);
		InvalidateObject(*leaving);
	}
	fCurrent = inObject;
	fFocusReason = inReason;
	if (inObject) {
		inObject->OnFocusGained();
		inObject->SignalEvent(kFormEventGettingFocus);
		InvalidateObject(*inObject);
	}
	return true;
}

bool saisierec::GotoNextObject(bool inForward, int32_t)
{
	if (!fContext)
		return false;
	VTabOrderManager& order = fContext->GetTabOrderManager();
	const int32_t page = fContext->GetCurrentPage();
	MemHandle next = nullptr;
	if (fCurrent)
		next = order.GetAdjacentObject(fCurrent->GetDescription(), page, inForward, true);
	else
		next = inForward ? order.GetFirstObject(page) : order.GetLastObject(page);
	VFormObject* object = next ? fContext->GetObjectOf(next) : nullptr;
	if (!object) {
		// Alone in the ring: the current object commits what was typed and keeps the focus.
		if (fCurrent)
			(void)fCurrent->OnFocusLost();
		return false;
	}
	return GotoObject(object, kFocusByKeyboard);
}

VFormObject* saisierec::ObjectAt(int16_t inX, int16_t inY) const
{
	VFormObject* hit = nullptr;
	if (fContext)
		for (VFormObject* object : fContext->GetCurrentObjects())
			if (object->IsClickTarget() && object->HitTest(inX, inY))
				hit = object;
	return hit;
}

void saisierec::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	if (!MayTakeInput(true, true))
		return;
	DispatchMouseDown(inX, inY, inModifiers, inClickCount);
}

void saisierec::DispatchMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	fTrackerMouseX = inX;
	fTrackerMouseY = inY;
	fTrackerMouseKnown = true;
	fLastClickModifiers = inModifiers;
	if (fList && !fInListClick) {
		// The list hit-tests the window's point; a click outside its rows comes back here.
		int16_t x = 0;
		int16_t y = 0;
		fList->GetLastWindowPoint(x, y);
		fInListClick = true;
		BeginAction(true);
		fList->HandleMouseDown(x, y, inModifiers, inClickCount, false);
		EndAction(true);
		fInListClick = false;
		fNeedsRedraw = true;
		return;
	}
	VFormObject* object = ObjectAt(inX, inY);
	if (!object || object->IsInactive())
		return;
	if (BeginSplitterTracking(object, inX, inY, inClickCount))
		return;
	BeginAction(true);
	if (!object->CanTakeFocus(1, -1, nullptr, true) || GotoObject(object, kFocusByClick)) {
		fTracked = object;
		object->MouseDown(inX, inY, inModifiers, inClickCount);
	} // else the current object refused to let the focus go
	EndAction(true);
}

void saisierec::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	if (EndSplitterTracking())
		return;
	VFormObject* object = fTracked;
	fTracked = nullptr;
	if (!object)
		return;
	BeginAction(true);
	object->MouseUp(inX, inY, inModifiers);
	object->EndMouseTracking();
	EndAction(true);
}

void saisierec::SetMouseTracker(VFormObject* inObject)
{
	if (fTracked && fTracked != inObject)
		fTracked->EndMouseTracking();
	fTracked = inObject;
}

void saisierec::HandleWheel(int16_t inX, int16_t inY, double inSteps, bool inHorizontal)
{
	if (!MayTakeInput(true, true) || !fContext || ObjectAt(inX, inY))
		return;
	if (VFormScroller* scroller = fContext->GetScroller()) {
		const int32_t x = fContext->GetScrollX();
		const int32_t y = fContext->GetScrollY();
		scroller->HandleWheel(inHorizontal ? inSteps : 0, inHorizontal ? 0 : inSteps, false);
		if (x != fContext->GetScrollX() || y != fContext->GetScrollY())
			fNeedsRedraw = true;
	}
}

void saisierec::ReleaseTrackedObject()
{
	VFormObject* object = fTracked;
	fTracked = nullptr;
	if (object)
		object->EndMouseTracking();
}

bool saisierec::SetHoveredObject(VFormObject* inObject)
{
	if (inObject && inObject->IsInactive())
		inObject = nullptr;
	if (inObject == fHovered)
		return false;
	if (fHovered)
		fHovered->MouseLeave();
	fHovered = inObject;
	if (inObject)
		inObject->MouseEnter();
	return true;
}

void saisierec::MouseMoved(int16_t inX, int16_t inY)
{
	if (TrackSplitter(inX, inY))
		return;
	fTrackerMouseX = inX;
	fTrackerMouseY = inY;
	fTrackerMouseKnown = true;
	(void)SetHoveredObject(ObjectAt(inX, inY));
	VFormObject* object = fHovered;
	if (fTracked)
		fTracked->MouseMove(inX, inY);
	else if (object)
		object->MouseMove(inX, inY);
}

bool saisierec::HandleWindowKey(uint32_t inKey, uint32_t inModifiers)
{
	if (inModifiers & (kControlKey | kCommandKey | kAltKey))
		return false;
	if (fDropDownListener)
		return false;
	// Escape ends an edit in place (a tree item's, a list box cell's) rather than the form.
	if (inKey == 27 && !IsEditingTreeItem() && !EditsListBoxCell(fCurrent)) {
		fEndRequested = true;
		fEndIsCancel = true;
		fEndingAction = VString("cancel");
		(void)SendFormClick();
		return true;
	}
	// Enter accepts the form; a built-in dialog has no accept key (Enter presses its default
	// button instead).
	if (inKey == 3 && !fDialogRecord) {
		// Accept: the objects validated, the form's onClick (a rejection withdraws the end),
		// then the record checks.
		if (ValidateObjects(1)) {
			fEndRequested = true;
			fEndIsCancel = false;
			fEndingAction = VString("accept");
			(void)SendFormClick();
			if (fEndRequested && IsAcceptRefused())
				fEndRequested = false;
		}
		return true;
	}
	return false;
}

void saisierec::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (!MayTakeInput(true, true))
		return;
	BeginAction(true);
	KeyDownInAction(inKey, inModifiers);
	EndAction(true);
}

bool saisierec::HandleHelpKey(uint32_t inKey, uint32_t)
{
	if (!fContext || fDialog || fDelegate || (inKey != kFirstFunctionKey && inKey != kKeyHelp))
		return false;
	return FormHelpSlot().Get().ShowHelpForForm(fContext->GetDatabase(), fContext->GetFormInfo());
}

void saisierec::KeyDownInAction(uint32_t inKey, uint32_t inModifiers)
{
	if (HandleHelpKey(inKey, inModifiers))
		return;
	// The objects' shortcuts (the default button's Return and Enter among them) come before
	// the accept and cancel keys.
	if (HandleShortcutKey(inKey, inModifiers) != 0)
		return;
	if (HandleWindowKey(inKey, inModifiers) || HandleOpenSubrecordKey(inKey, inModifiers))
		return;
	const bool command = (inModifiers & (kControlKey | kCommandKey)) != 0;
	if (fContext && (command || (inModifiers & kAltKey)) && inKey > 0x20 && inKey < 0x10000) {
		if (command && fCurrent) {
			// The editing keys are the editing actions, along the chain from the current object.
			static const std::pair<uint32_t, const VString*> kEditKeys[] = { { 'c', &StandardActions::kActionCopy }, { 'x', &StandardActions::kActionCut },
				{ 'v', &StandardActions::kActionPaste }, { 'a', &StandardActions::kActionSelectAll }, { 'z', &StandardActions::kActionUndo } };
			const uint32_t lower = inKey >= 'A' && inKey <= 'Z' ? inKey + ('a' - 'A') : inKey;
			for (const auto& [key, action] : kEditKeys)
				if (lower == key) {
					const bool redo = key == 'z' && (inModifiers & kShiftKey) != 0;
					(void)VQzActionManager::HandleActionAlongChain(redo ? StandardActions::kActionRedo : *action, GetEntryActionHandler(this));
					if (fCurrent)
						InvalidateObject(*fCurrent);
					return;
				}
		}
	}
	// The key's text (without the shortcut modifier) goes to onBeforeKeystroke first; a method that replaced it sends the keys
	// of the new text on instead (none when it emptied it).
	if (fCurrent && !command) {
		VString original;
		GetKeyText(inKey, original);
		fKeystrokeText = original;
		if (!original.IsEmpty()) {
			(void)DispatchFormEvent({ kFormEventBeforeKeystroke, fCurrent, true, true });
			if (fKeystrokeText != original) {
				for (const FilteredKey& key : MakeFilteredKeyEvent(inKey, inModifiers))
					DeliverKeyToObject(key.fKey, key.fModifiers);
				return;
			}
		}
	}
	DeliverKeyToObject(inKey, inModifiers);
}

uint8_t saisierec::HandleShortcutKey(uint32_t inKey, uint32_t inModifiers)
{
	if (!fContext || fDropDownListener)
		return 0;
	// A dialog's controller sees the key first.
	if (fDelegate) {
		VPaneEvent event;
		event.fType = kKeyDownEvent;
		event.fKey = inKey;
		event.fModifiers = inModifiers;
		if (fDelegate->OnKeyDown(fDialog, event))
			return 1;
	}
	const bool command = (inModifiers & (kControlKey | kCommandKey)) != 0;
	const bool plain = (inModifiers & (kControlKey | kCommandKey | kAltKey | kShiftKey)) == 0;
	// Return or Enter without a modifier may be the default button's key; the focused object
	// decides.
	bool defaultButton = (inKey == 13 || inKey == 3) && plain;
	VFormObject* target = nullptr;
	if (defaultButton && fCurrent && fCurrent->GetKind() == kRecordKindVariable) {
		if (fCurrent->IsKind(FormObjectKind::kButton) || fCurrent->IsKind(FormObjectKind::kDefaultButton))
			target = fCurrent;
		else if (fCurrent->IsKind(FormObjectKind::kPluginArea))
			defaultButton = false;
	}
	// An input that keeps Return for itself (a multi-line one) turns the default button off.
	if (defaultButton && !target && inKey == 13)
		if (const auto* text = dynamic_cast<const VFormObject_TextEdit*>(fCurrent); (text && text->IsMultilineView()) || EditsListBoxCell(fCurrent))
			defaultButton = false;
	const bool keyed = (command || (inModifiers & kAltKey)) && inKey > 0x20 && inKey < 0x10000;
	// A function, editing or arrow key may be an object's named shortcut ("[F1]").
	const int32_t namedCode = ShortcutKeyCodeOfKey(inKey);
	if (!target && (keyed || namedCode != 0 || defaultButton)) {
		// The description's shortcut modifiers: 0x10 Control (Command), 0x02 Shift, 0x08 Alt.
		const uint16_t modifiers = uint16_t((command ? 0x10 : 0) | ((inModifiers & kShiftKey) ? 0x02 : 0) | ((inModifiers & kAltKey) ? 0x08 : 0));
		const VString key{ UniChar(inKey) };
		auto search = [&](const VFormContext* inContext) -> VFormObject* {
			if (!inContext)
				return nullptr;
			if (keyed)
				if (VFormObject* found = inContext->FindObjectByShortcut(key, modifiers))
					return found;
			if (namedCode != 0)
				if (VFormObject* found = inContext->FindObjectByShortcutCode(namedCode, modifiers))
					return found;
			if (defaultButton)
				for (VFormObject* object : inContext->GetCurrentObjects())
					if (object->IsShown() && object->GetKind() == kRecordKindVariable && object->GetRecord() && (object->GetRecord()->fOptions & kObjectOptionDefaultButton) != 0)
						return object;
			return nullptr;
		};
		// The current subform's form first, then this form, then the page's other subforms.
		const VFormContext* inner = GetCurrentSubformContext();
		target = search(inner);
		if (!target)
			target = search(fContext);
		for (VFormObject* object : fContext->GetCurrentObjects()) {
			if (target)
				break;
			const VFormContext* own = object->GetKind() == kRecordKindSubform && object->IsShown() ? object->GetInnerFormContext() : nullptr;
			if (own && own != inner)
				target = search(own);
		}
	}
	if (!target)
		return 0;
	// The focus goes to the object; a refused move uses the key up.
	if (target != fCurrent && target->CanTakeFocus(1, -1, nullptr, true) && !GotoObject(target, kFocusByKeyboard))
		return 1;
	auto* control = dynamic_cast<VFormObject_Control*>(target);
	if (!control || control->IsInactive())
		return 0;
	control->TriggerAction();
	return 1;
}

void saisierec::DeliverKeyToObject(uint32_t inKey, uint32_t inModifiers)
{
	// The list takes the keys unless an input outside its rows has the focus.
	if (fList && (!fCurrent || !fCurrent->IsKind(FormObjectKind::kEnterableInput) || fList->LiesInDetailArea(*fCurrent)) && inKey != '\t' && fList->HandleKeyDown(inKey, inModifiers, VSystem::GetCurrentTicks())) {
		fNeedsRedraw = true;
		return;
	}
	int32_t answer = kKeyNotHandled;
	if (fCurrent)
		answer = fCurrent->KeyDown(inKey, inModifiers);
	if (answer == kKeyNotHandled && inKey == '\t')
		answer = (inModifiers & kShiftKey) ? kKeyGotoPrevious : kKeyGotoNext;
	if (answer == kKeyGotoNext)
		(void)GotoNextObject(true, 2);
	else if (answer == kKeyGotoPrevious)
		(void)GotoNextObject(false, 2);
	else if (fCurrent)
		InvalidateObject(*fCurrent);
}

void saisierec::DrawObjects(VGraphicContext& inContext)
{
	if (!fContext)
		return;
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (object->IsDrawable())
			object->Draw(inContext, 0);
	fNeedsRedraw = false;
}
