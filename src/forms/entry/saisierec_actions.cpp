// The input test, the action bracket with its deferred work, the window-level standard
// actions, pages and the ending of a run.

#include "forms/entry/saisierec.h"

#include "database/access/VDBTableContext.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/entry/StandardCommandStates.h"
#include "forms/lists/VFormListContext.h"
#include "forms/lists/sousrec.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/objects/VFormObject_Tree.h"
#include "language/datasources/VDataSource.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "forms/records/FormRecords.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/memory/IEntryControlList.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "printing/VQzPrintManager_Legacy.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VTask.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstdlib>

using namespace ulmo;

namespace {

constexpr int32_t kPendingResizeEvent = 29; // onResize

// "name?param": the name and its first parameter.
void SplitAction(const VString& inAction, VString& outName, VString& outParameter)
{
	// The cut is at the first '?': "gotoPage?3" gives "gotoPage" and "3", and "a?b?c" gives "a"
	// and "b?c". Without a mark, find returns npos, so substr keeps the whole text as the name and
	// the parameter is empty.
	const std::string text = inAction.ToUTF8();
	const size_t mark = text.find('?');
	outName = VString(text.substr(0, mark).c_str());
	outParameter = mark == std::string::npos ? VString() : VString(text.substr(mark + 1).c_str());
}

} // namespace

bool saisierec::IsQuittingNow()
{
	// A thread without a current task does not count as dying; the application's own state then
	// decides alone.
	VTask* task = VTask::GetCurrent();
	return (task && task->IsDying()) || EventProcessHostSlot().Get().IsApplicationQuitting();
}

// The first parameter is not read. With inRemember false, a running method does not refuse input:
// only an edited sub-record or a closed form does.
bool saisierec::MayTakeInput(bool, bool inRemember)
{
	// While a method of this form runs, only what the method itself does may act; while a
	// sub-record is edited in the window, nothing.
	const bool allowed = !IsEditingSubrecord() && (fEventDepth == 0 || !inRemember);
	// Only the remembering call updates fInputAllowed, so a plain query leaves the last stored
	// answer alone.
	if (inRemember)
		fInputAllowed = allowed && !fClosed;
	return allowed && !fClosed;
}

// Opens one level of the action bracket, and each call needs its EndAction. While the depth is
// above zero, page and focus requests are only stored; they run when the outermost level closes.
// With inRefreshStates false the action counts for this, but asks for no refresh of the action
// states.
void saisierec::BeginAction(bool inRefreshStates)
{
	const bool outermost = ++fActionDepth == 1;
	// The outermost action: a print job the process holds now outlives it.
	if (outermost)
		NotePrintJobOpenAtStart();
	if (!inRefreshStates)
		return;
	// RefreshActionStates clears fRefreshStatesFirst, so this must come before the flag is set
	// again below.
	if (outermost && fRefreshStatesFirst)
		RefreshActionStates();
	// What the user does may change the states: they are refreshed when the outermost action
	// ends. So are those a nested action changes (a posted action run for the form, whose
	// question may have refreshed them meanwhile for its own dialog).
	fAfterActionRefresh = true;
	// The next outermost action with inRefreshStates starts with a full refresh, unless
	// RefreshActionStates runs before it.
	fRefreshStatesFirst = true;
}

void saisierec::EndAction(bool inRunAfterAction)
{
	// An EndAction without its BeginAction cannot take the depth below zero, but it still runs the
	// work of an outermost end.
	if (fActionDepth > 0)
		--fActionDepth;
	if (fActionDepth != 0)
		return;
	// This test also renews fInputAllowed. If it refuses, the stored requests are kept and wait
	// for a later AfterAction.
	if (inRunAfterAction && MayTakeInput(false, true))
		AfterAction();
	// These two steps do not depend on AfterAction having run.
	DropDirtyOffscreen();
	CheckQuitting();
}

void saisierec::CheckQuitting()
{
	// The task dies or the application quits: the run ends by a cancel and no method runs
	// any more (not for a dialog, nor for a run that began while quitting).
	if (fStartedWhileQuitting || fDelegate || !IsQuittingNow())
		return;
	// The end is only requested here; the form is not closed by this method.
	fEndRequested = true;
	fEndIsCancel = true;
	if (fContext)
		fContext->SetMethodsSuspended(true);
}

// Runs the work put off during an action, in a fixed order: page, focus, list box growths, states,
// resize, whole-window edit, focus request. A step may open an action of its own, whose end comes
// back here with the depth at zero, so a request is cleared before its work starts. Otherwise the
// nested pass would run it a second time.
void saisierec::AfterAction()
{
	if (fActionDepth > 0 || fEventDepth > 0 || fClosed)
		return;
	// The page comes before the focus, so that a target on the new page is tested once that page
	// is shown.
	RunPendingPageChange();
	if (fHasPendingFocus) {
		fHasPendingFocus = false;
		// The target is copied and the slot emptied first: GotoObject may lead to a new request,
		// which must not be wiped afterwards. A target that can no longer take the focus is
		// dropped without a retry.
		VFormObject* target = fPendingFocus;
		fPendingFocus = nullptr;
		if (target && target->CanTakeFocus(3, -1, nullptr, true))
			(void)GotoObject(target, fPendingFocusReason);
	}
	RunListBoxGrowths();
	// While a sub-record is edited the flag stays set, and the refresh waits for a later pass.
	if (fAfterActionRefresh && !IsEditingSubrecord()) {
		fAfterActionRefresh = false;
		(void)RefreshAfterAction();
		RefreshMenuBarStates();
	}
	if (fPendingResizeEvent) {
		fPendingResizeEvent = false;
		// The content view takes its new size before the methods of onResize run.
		ResizeContentView();
		SendEventToObjectsAndForm(kPendingResizeEvent);
	}
	RunPendingFullWindowEdit();
	RunFocusRequestAfterAction();
}

// There is one slot: a second request before the next AfterAction replaces the first. Outside any
// action or event the move is made at once; otherwise it waits for the bracket to end.
void saisierec::RequestFocus(VFormObject* inObject, int32_t inReason)
{
	fPendingFocus = inObject;
	fPendingFocusReason = inReason;
	fHasPendingFocus = true;
	if (fActionDepth == 0 && fEventDepth == 0)
		AfterAction();
}

bool saisierec::RunAction(VFormObject* inObject, const VString& inAction)
{
	if (inAction.IsEmpty())
		return false;
	// "gotoPage" without its page: the object's value gives it.
	if (inObject && inAction == "gotoPage") {
		// Inside this bracket RequestPageFromObject only stores the page, and EndAction then
		// changes to it. A commit that fails stores no page.
		BeginAction(false);
		if (CommitCurrentObject(1))
			RequestPageFromObject(inObject);
		EndAction(true);
		// The action counts as handled even when the commit refused it, so it is not offered to
		// the rest of the chain.
		return true;
	}
	VQzActionManager* manager = VQzActionManager::Get();
	if (manager && fWindow && GetWindowReference(fWindow) != 0)
		return manager->RouteStandardAction(inAction, this);
	// No application, no window, or one the window manager does not know (tools): no process
	// queue to post to, the chain at once.
	BeginAction(false);
	const bool handled = VQzActionManager::HandleActionAlongChain(inAction, GetEntryActionHandler(this));
	EndAction(true);
	return handled;
}

// Goes straight along the chain, without the routing that RunAction uses for a window with a
// reference. The states are refreshed at the end, because the bracket is opened with true.
bool saisierec::ExecuteStandardActionCommand(const VString& inAction)
{
	BeginAction(true);
	const bool handled = VQzActionManager::HandleActionAlongChain(inAction, GetEntryActionHandler(this));
	EndAction(true);
	return handled;
}

void saisierec::CollectActions(VQzActionUIStateCollection& ioCollection)
{
	if (fContext)
		fContext->CollectActions(ioCollection);
}

bool saisierec::ApplyActionStates(const VQzActionUIStateCollection& inCollection) { return fContext && fContext->ApplyActionStates(inCollection); }

void saisierec::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	// The current object, when there is one, answered first: the chain starts with it.
	const bool list = fContext && fContext->IsList();
	// Record navigation needs the record of a table's form that is no dialog.
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	// The table test is part of this flag, so the uses of table below are reached only when it is
	// not null.
	const bool recordActions = !fDelegate && !fDialog && !list && !fSkipRecordChecks && table && table->GetCurrentRecordNumber() != -3;
	const int32_t page = fContext ? fContext->GetCurrentPage() : 0;
	const int32_t count = fContext ? fContext->GetPageCount() : 0;
	// The changes are gathered first and applied after the loop, so the collection is not altered
	// while it is being walked.
	std::vector<std::pair<VString, int>> changes; // 0 reset, 1 enabled, 2 disabled
	auto enable = [&](const VString& inKey, bool inOn) { changes.emplace_back(inKey, inOn ? 1 : 2); };
	// Names not listed here keep their state. On page 1 of 3, previousPage and firstPage are
	// disabled and nextPage and lastPage enabled; on page 3 it is the reverse. A list form has all
	// four disabled.
	for (const VQzActionUIState& state : ioCollection) {
		const VString& key = state.GetActionString();
		const std::string name = state.GetName().ToUTF8();
		if (name == "accept" || name == "cancel" || name == "gotoPage" || name == "automaticSplitter")
			changes.emplace_back(key, 0);
		else if (name == "firstRecord" || name == "previousRecord")
			enable(key, recordActions && table->HasPreviousRecord());
		else if (name == "nextRecord" || name == "lastRecord")
			enable(key, recordActions && table->HasNextRecord());
		else if (name == "deleteRecord")
			enable(key, recordActions && !fNewRecord);
		else if (name == "previousPage" || name == "firstPage")
			enable(key, !list && page > 1);
		else if (name == "nextPage" || name == "lastPage")
			enable(key, !list && page < count);
	}
	for (const auto& [key, change] : changes) {
		if (change == 0)
			ioCollection.ResetActionUIState(key);
		else
			ioCollection.SetActionEnabled(key, change == 1);
	}
	// The list answers last, on the same collection, so it can replace a state set above.
	if (VFormListContext* actionList = GetActionListContext())
		actionList->UpdateListActionStates(ioCollection);
}

// Chooses the list that takes list actions: the form's own list if it has one, then the subform
// noted in fActionSubform if it is among the current objects, then the first current subform with
// a list context. Null when there is none.
VFormListContext* saisierec::GetActionListContext() const
{
	if (fList || !fContext)
		return fList;
	VFormListContext* first = nullptr;
	for (VFormObject* object : fContext->GetCurrentObjects()) {
		auto* subform = dynamic_cast<VFormObject_Subform_list*>(object);
		VFormListContext* list = subform ? subform->GetSubformContext() : nullptr;
		if (list && object == fActionSubform)
			return list;
		if (list && !first)
			first = list;
	}
	return first;
}

// Refreshes the states of the current objects only and returns true when a changed state was
// applied. Unlike RefreshActionStates it leaves fRefreshStatesFirst set and does not touch the
// standard commands' states.
bool saisierec::RefreshObjectActionStates()
{
	VQzActionManager* manager = VQzActionManager::Get();
	if (!manager || !fContext || fClosed)
		return false;
	VQzActionUIStateCollection collection;
	for (VFormObject* object : fContext->GetCurrentObjects())
		object->CollectActions(collection);
	if (collection.IsEmpty())
		return false;
	manager->RefreshActionUIStates(collection, this);
	// Nothing answered: the objects keep their states.
	return ActionStateChainChanged(&collection) && ApplyActionStates(collection);
}

void saisierec::RefreshActionStates()
{
	// Cleared before the tests below, so a call that finds nothing to refresh also uses up the
	// request.
	fRefreshStatesFirst = false;
	VQzActionManager* manager = VQzActionManager::Get();
	if (!manager || !fContext || fClosed)
		return;
	VQzActionUIStateCollection collection;
	for (VFormObject* object : fContext->GetCurrentObjects())
		object->CollectActions(collection);
	if (collection.IsEmpty())
		return;
	manager->RefreshActionUIStates(collection, this);
	if (ActionStateChainChanged(&collection))
		(void)ApplyActionStates(collection);
	// The application's menus follow the standard commands' states.
	SyncStandardCommandStates(collection);
}

namespace {

VString ShownMenuBarsKey(VTreeMenuManager& inMenus, sLONG inProcess)
{
	VString key;
	for (const VTreeMenu* bar : inMenus.GetShownProcessMenuBars(inProcess))
		if (bar) {
			key.AppendString(bar->GetReference());
			// The separator keeps different sets of bars apart: "a" and "bc" give another key than
			// "ab" and "c".
			key.AppendUniChar('\n');
		}
	return key;
}

} // namespace

void saisierec::RefreshMenuBarStates()
{
	VTreeMenuManager* menus = PeekTreeMenuManager();
	VQzTask* process = GetCurrentProcessContext();
	// Only the form in the active window sets the states of the process's menu bars.
	if (!menus || !process || fClosed || !fContext || !fWindow || !::IsWindowActive(fWindow))
		return;
	// Noted before the refresh: CatchUpMenuBarStates compares the bars shown later with this key
	// and refreshes only when they differ.
	fStatesMenuBars = ShownMenuBarsKey(*menus, process->GetNumber());
	(void)menus->RefreshProcessMenuBarStates(process->GetNumber(), this);
}

void saisierec::CatchUpMenuBarStates()
{
	VTreeMenuManager* menus = PeekTreeMenuManager();
	VQzTask* process = GetCurrentProcessContext();
	if (menus && process && !fClosed && fWindow && ::IsWindowActive(fWindow) && ShownMenuBarsKey(*menus, process->GetNumber()) != fStatesMenuBars)
		RefreshMenuBarStates();
}

bool saisierec::RefreshAfterAction()
{
	// The form is activated again only when a state did change.
	if (!RefreshObjectActionStates())
		return false;
	ActivateForm();
	return true;
}

// Walks from the given observer up through its parents; one dirty observer is enough. A null
// observer gives false.
bool ActionStateChainChanged(const IDirtyFlagObserver* inObserver)
{
	for (const IDirtyFlagObserver* observer = inObserver; observer; observer = observer->GetParentObserver())
		if (observer->IsDirty())
			return true;
	return false;
}

IQzActionHandler* saisierec::GetParentActionHandler() { return fContext ? fContext->GetParentActionHandler() : nullptr; }

IQzActionHandler* saisierec::GetCurrentObjectHandler() { return fCurrent; }

sLONG saisierec::GetPageCount() const { return fContext ? fContext->GetPageCount() : 0; }

IQzActionHandler* saisierec::FindReferencedFormObject(const VString& inName) { return fContext ? fContext->FindReferencedFormObject(inName) : nullptr; }

void saisierec::GotoFormObject(IQzActionHandler* inObject, sLONG inMode, bool)
{
	auto* object = dynamic_cast<VFormObject*>(inObject);
	// An object of a subform has another context and is left alone, as is a handler that is no
	// form object.
	if (!object || !fContext || object->GetContext() != fContext)
		return;
	// Mode 3 goes through the pending slot, so inside an action the focus moves only at its end;
	// the other modes move it here.
	if (inMode == 3)
		RequestFocus(object);
	else
		(void)GotoObject(object);
}

// Tries three groups in turn: the list's actions, those that end the run on this record, then the
// page actions. False means that none of them knew the name.
bool saisierec::HandleAction(const VString& inAction)
{
	VString name, parameter;
	SplitAction(inAction, name, parameter);
	if (VFormListContext* actionList = GetActionListContext(); actionList && actionList->HandleListAction(name))
		return true;
	const std::string action = name.ToUTF8();
	if (action == "accept" || action == "cancel" || action == "deleteRecord" || action == "nextRecord" || action == "previousRecord" || action == "firstRecord"
		|| action == "lastRecord") {
		// Keeps which action asked for the end, since accept and the record moves otherwise leave
		// the same flags, as do cancel and deleteRecord.
		fEndingAction = name;
		if (action == "cancel") {
			fEndRequested = true;
			fEndIsCancel = true;
		} else if (action == "deleteRecord") {
			// String list 27 item 11 with its "%d" given the one record.
			VString question;
			(void)GetListStringOrId(27, 11, question);
			const std::string text = question.ToUTF8();
			const size_t mark = text.find("%d");
			if (mark != std::string::npos)
				question = VString((text.substr(0, mark) + "1" + text.substr(mark + 2)).c_str());
			// Without a question handler the deletion counts as not confirmed.
			const bool confirmed = fQuestion && fQuestion(question);
			if (confirmed) {
				// A confirmed deletion ends as a cancel, without the checks of IsAcceptRefused;
				// only fEndingAction tells it from a plain cancel.
				fEndRequested = true;
				fEndIsCancel = true;
			} else {
				fEndingAction.Clear();
			}
		} else if (!IsAcceptRefused()) {
			// Accept and the four record moves share this path: each must first pass the checks in
			// IsAcceptRefused. fEndIsCancel is not touched.
			fEndRequested = true;
		}
		return true;
	}
	// A page action does not end the run, so the name of an earlier ending is forgotten.
	fEndingAction.Clear();
	if (!fContext)
		return false;
	const int32_t page = fContext->GetCurrentPage();
	const int32_t count = fContext->GetPageCount(); // page 0 is on every page
	auto commit = [this]() { return CommitCurrentObject(1); };
	if (action == "previousPage") {
		// The commit comes before the page test: on page 1 the current object is still validated,
		// then nothing else happens and the action counts as handled.
		if (commit() && page > 1)
			RequestPage(page - 1);
	} else if (action == "nextPage") {
		if (commit() && page < count)
			RequestPage(page + 1);
	} else if (action == "firstPage") {
		if (commit())
			RequestPage(1);
	} else if (action == "lastPage") {
		if (commit() && count > 0)
			RequestPage(count);
	} else if (action == "gotoPage") {
		// "gotoPage?3", or "gotoPage?value=3" as a tab control gives it.
		std::string number = parameter.ToUTF8();
		// "gotoPage?value=3" arrives here as "value=3" and becomes "3".
		if (number.starts_with("value="))
			number.erase(0, 6);
		// Text that does not start with a number gives 0, which is ignored below.
		int32_t wanted = number.empty() ? 0 : int32_t(std::strtol(number.c_str(), nullptr, 10));
		if (wanted > 0) {
			// A page past the end becomes the last one: 9 in a form of 4 pages gives 4. If that is
			// the current page, nothing is committed.
			wanted = std::min(wanted, count);
			if (wanted != page && commit())
				RequestPage(wanted);
		}
	} else {
		return false;
	}
	return true;
}

// Validates inside an action, so a page or focus that a method asks for meanwhile waits until the
// validation is over. The result is taken before EndAction runs that work.
bool saisierec::CommitCurrentObject(int32_t inCause)
{
	BeginAction(true);
	// The object's own validation moves the focus when it asks to; the list's row follows.
	const bool valid = ValidateObjects(inCause) != 0;
	EndAction(true);
	return valid;
}

uint8_t saisierec::ValidateObjects(int32_t)
{
	// While this is above zero RunPendingPageChange leaves the page request stored, so the page
	// cannot change under an object being validated.
	++fFocusMoveDepth;
	uint8_t result = 1;
	// Each object the focus moves to during a validation is validated in turn; the page's
	// object count bounds the round.
	const size_t rounds = fContext ? fContext->GetCurrentObjects().size() + 1 : 1;
	VFormObject* validated = nullptr;
	// Stops when the focus stayed where it was. If A moves it to B, A is validated, then B, and
	// the third test finds B already done. Two objects that send the focus back and forth end with
	// the bound: 5 objects on the page allow 6 rounds.
	for (size_t round = 0; result && fCurrent && fCurrent != validated && round < rounds; ++round) {
		validated = fCurrent;
		if (!fCurrent->OnFocusLost())
			result = 0;
	}
	// The row is closed only after the objects have accepted, as its editing may depend on them.
	if (result && fList && fList->IsEditingRow() && !fList->EndRowEditing(true))
		result = 0;
	--fFocusMoveDepth;
	return result;
}

// Drops each kept pointer to an object of a context that goes away. It asks the objects for their
// context, so it must be called while they still exist. Objects of a context nested inside are not
// matched and need a call of their own.
void saisierec::ForgetContextObjects(const VFormContext* inContext)
{
	if (!inContext)
		return;
	auto belongs = [inContext](const VFormObject* inObject) { return inObject && inObject->GetContext() == inContext; };
	if (belongs(fTracked))
		fTracked = nullptr;
	if (belongs(fDropDownListener))
		fDropDownListener = nullptr;
	if (belongs(fCurrent))
		fCurrent = nullptr;
	if (belongs(fPrevious))
		fPrevious = nullptr;
	if (belongs(fHovered))
		fHovered = nullptr;
	if (belongs(fPendingFocus)) {
		fPendingFocus = nullptr;
		fHasPendingFocus = false;
	}
	if (belongs(fActionSubform))
		fActionSubform = nullptr;
	// The timers of the form's own context stay here; CloseForm clears the whole list.
	if (inContext != fContext)
		RemoveTimerContext(const_cast<VFormContext*>(inContext));
	if (belongs(fPendingFullWindowObject)) {
		fPendingFullWindowObject = nullptr;
		fPendingFullWindowContext = 0;
	}
}

saisierec* saisierec::FindContextOfEvent(const VWindow* inWindow)
{
	// The window is checked with the window manager before its process is asked for. A window that
	// is gone or belongs to another process gives null.
	if (!inWindow || !VWindowMgr::Get().IsWindow(inWindow) || GetWindowProcess(inWindow) != CurrentProcessNumber.load())
		return nullptr;
	return dynamic_cast<saisierec*>(FindLiveEntryOfWindow(inWindow));
}

void saisierec::ClearEnd()
{
	fEndRequested = false;
	fEndIsCancel = false;
	fEndingAction.Clear();
}

bool saisierec::IsAcceptRefused()
{
	// When record checks are skipped, the current object is not validated here either.
	if (fSkipRecordChecks || !fContext)
		return false;
	// The focused entry commits first: its text is what is checked.
	if (!ValidateObjects(1))
		return true;
	if (fContext->IsList())
		return false;
	// The raised depth makes AfterAction return at once, so no page or focus change runs in the
	// middle of the checks.
	++fEventDepth;
	const bool refused = FindMandatoryViolationInRecord() || FindMandatoryViolation();
	--fEventDepth;
	return refused;
}

bool saisierec::ValidateForAccept()
{
	if (!ValidateObjects(1))
		return false;
	// The bracket ends with false: a page or focus that a validation method asked for stays stored
	// and is not acted on here.
	BeginAction(false);
	SendEventToObjectsAndForm(kFormEventValidate);
	EndAction(false);
	// A method that rejected the entry keeps it open.
	return !fRejected;
}

void saisierec::CloseForm()
{
	// A second call does nothing, so the unload event is sent only once.
	if (fClosed)
		return;
	// A sub-record still open closes first.
	CloseChildForm();
	// The depth is raised directly, not by BeginAction: requests made by the unload methods are
	// only stored, and lowering it runs none of them.
	++fActionDepth;
	SendEventToObjectsAndForm(kFormEventUnload);
	--fActionDepth;
	ReleaseFormMenuBar();
	// Set after the unload event, whose methods still need an open form, and before the view goes.
	// From here on MayTakeInput refuses and AfterAction returns.
	fClosed = true;
	RevokeDropLocator();
	DisposeContentView();
	fCurrent = nullptr;
	fTracked = nullptr;
	fHovered = nullptr;
	fTimerContexts.clear();
	UncountWhileQuitting();
}

void saisierec::Unload()
{
	// Both depths are held up so that actions nested in the plug-in calls or the unload methods do
	// not count as outermost and start deferred work on a closing form.
	++fActionDepth;
	++fEventDepth;
	// Every run ends here, modal or not: the plug-in areas learn how.
	TellPluginsOfClose();
	CloseForm();
	--fEventDepth;
	if (--fActionDepth == 0)
		CheckQuitting();
}

void saisierec::IdleInAction()
{
	if (!MayTakeInput(false, true)) {
		// The form waits behind another window of its stack: the mouse shows it may not act.
		VDBLanguageContext* language = fContext && !fDialog && !fDelegate ? fContext->GetLanguageContext() : nullptr;
		VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
		if (stack && fWindow && stack->Contains(fWindow) && stack->IsTopWindowCovered())
			SetCursorOverWindow(29, nullptr);
		return;
	}
	// The bracket makes the idle pass run what is still pending, such as a page or focus asked for
	// by an event's method.
	BeginAction(true);
	Idle(true);
	EndAction(true);
}

VFormContext* saisierec::GetCurrentSubformContext() const
{
	if (!fCurrent)
		return nullptr;
	// An object that holds a form answers with that inner context; an object lying in a subform
	// answers with the one around it. An object of the main form gives null.
	if (VFormContext* inner = fCurrent->GetInnerFormContext())
		return inner;
	return fCurrent->GetContext() != fContext ? fCurrent->GetContext() : nullptr;
}

// The subform with the focus comes first here, then the form's own list. GetActionListContext puts
// the form's list first.
VFormListContext* saisierec::GetCurrentListContext() const
{
	if (VFormContext* subform = GetCurrentSubformContext())
		if (VFormListContext* list = subform->AsListContext())
			return list;
	if (fList)
		return fList;
	return fContext ? fContext->AsListContext() : nullptr;
}

bool saisierec::IsEditingTreeItem() const
{
	const auto* tree = dynamic_cast<const VFormObject_Tree*>(fCurrent);
	return tree && tree->HasView();
}

// Gives the rows of a grid, or the pages a gotoPage variable can reach: the items of its choice
// list, else the number in its data source. Other objects give 0.
int32_t saisierec::GetSubformStepCount() const
{
	if (!fCurrent)
		return 0;
	if (const auto* grid = dynamic_cast<const VFormGrid*>(fCurrent))
		return std::max(grid->GetRowCount(), 0);
	if (fCurrent->GetKind() != kRecordKindVariable || fCurrent->GetAction() != "gotoPage")
		return 0;
	const ObjectDescriptionRecord* record = fCurrent->GetRecord();
	if (const auto* list = record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr)
		return list->GetCount();
	double value = 0;
	// A result of 0 means the value was read. 3.7 gives 3, and a value too large for int32_t is
	// held at its maximum, since converting it directly would be undefined.
	if (VDataSource* source = fCurrent->GetDataSource(); source && source->GetReal(value) == 0 && value >= 1)
		return value < 2147483647.0 ? int32_t(value) : 2147483647;
	return 0;
}

// Finds the page in the object's value, trying the choice list, then the data source, then the
// control itself. A list box gives it through its data source only.
void saisierec::RequestPageFromObject(VFormObject* inObject)
{
	if (!inObject)
		return;
	int32_t page = 0;
	if (inObject->GetKind() == kRecordKindVariable && inObject->GetAction() == "gotoPage") {
		const ObjectDescriptionRecord* record = inObject->GetRecord();
		const auto* control = dynamic_cast<const VFormObject_Control*>(inObject);
		if (record && record->fEntryControl && control && GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) {
			// The item chosen in its list.
			page = int16_t(control->GetLongValue());
		} else if (VDataSource* source = inObject->GetDataSource()) {
			StLanguageValue cell;
			if (source->GetValue(cell.Get()) == 0) {
				const LanguageValue& value = cell.Get();
				switch (value.fKind) {
					case lkReal: page = int32_t(CellGet<double>(&value, kValueOffset)); break;
					case lkLongInteger: page = int16_t(CellGet<int32_t>(&value, kValueOffset)); break;
					case lkTwoDimArray: case lkRealArray: case lkIntegerArray: case lkLongArray: case lkDateArray: case lkTextArray: case lkPictureArray:
					case lkPointerRecordArray: case lkFixedTextArray: case lkBooleanArray: case lkInt64Array: case lkUnicodeTextArray:
						// An array: its current element.
						page = int16_t(GetArrayCurrent(value));
						break;
					// Other kinds of value leave the page at 0, and no page is asked for.
					default: break;
				}
			}
		} else if (control) {
			// No source: the value the object holds itself.
			page = int16_t(control->GetLongValue());
		}
	} else if (inObject->GetKind() == kRecordKindListBox) {
		int16_t value = 0;
		if (VDataSource* source = inObject->GetDataSource(); source && source->GetWord(value) == 0)
			page = value;
	}
	if (page > 0)
		RequestPage(page);
}

// A later request replaces one still stored. With no action or event running, the change is made
// at once.
void saisierec::RequestPage(int32_t inPage)
{
	fPendingPage = inPage;
	if (fActionDepth == 0 && fEventDepth == 0)
		RunPendingPageChange();
}

void saisierec::RunPendingPageChange()
{
	const int32_t page = fPendingPage;
	// During a validation the request is kept for a later call.
	if (page > 0 && fFocusMoveDepth == 0) {
		// Emptied before the validation, so that a page asked for by a method running in it is not
		// lost.
		fPendingPage = -1;
		// A page past the last is dropped, not reduced to the last as in HandleAction. The
		// validation stands last, so it runs only for a real change.
		if (fContext && page <= fContext->GetPageCount() && page != fContext->GetCurrentPage() && ValidateObjects(1))
			GotoPage(page);
	}
	if (fPendingSubformRefreshes > 0 && fContext) {
		// However many refreshes were asked for, one pass over the subforms serves them all.
		fPendingSubformRefreshes = 0;
		if (RefreshSubforms(fContext)) {
			// Within AfterAction this is picked up in the same pass, as the states are refreshed
			// after the page step.
			fAfterActionRefresh = true;
			fRefreshStatesFirst = true;
			fNeedsRedraw = true; // the subforms drawn again
			ActivateForm();
		}
	}
}

bool saisierec::RefreshSubforms(VFormContext* inContext)
{
	if (!inContext)
		return false;
	bool changed = false;
	for (VFormObject* object : inContext->GetCurrentObjects()) {
		auto* subform = object->GetKind() == kRecordKindSubform ? dynamic_cast<VFormObject_Subform_list*>(object) : nullptr;
		if (sousrec* list = subform ? subform->GetSubformContext() : nullptr) {
			// The call stands before "|| changed": the other way round, the first change would
			// keep the remaining subforms from being refreshed.
			changed = list->Refresh(true) || changed;
			changed = RefreshSubforms(list) || changed;
		}
	}
	return changed;
}

void saisierec::TellPluginsOfClose()
{
	if (!fContext)
		return;
	// Goes through the objects of all pages, not only the current one, so areas on other pages are
	// told too.
	for (VFormObject* object : fContext->GetAllObjects())
		if (auto* area = IsFormPluginArea(*object) ? dynamic_cast<VFormObject_Plugin*>(object) : nullptr)
			area->TellFormClosing(fEndIsCancel);
}

void saisierec::RunPendingFullWindowEdit()
{
	// Both values are taken out first: RequestFocus below can come back through AfterAction to
	// this method, which must then find nothing to do.
	VFormObject* area = std::exchange(fPendingFullWindowObject, nullptr);
	const int32_t serial = std::exchange(fPendingFullWindowContext, 0);
	if (!area || !fContext || !area->GetContext() || area->GetContext()->GetSerial() != serial)
		return;
	// The area's context is still there (ForgetContextObjects drops a request of one that
	// went): its plug-in edits it in the whole window, then the focus comes back to it.
	if (FormPluginAreasSlot().Get().EditInWholeWindow(*this, area))
		RequestFocus(area);
}

void saisierec::NotePrintJobOpenAtStart()
{
	fPrintJobOpenAtStart = GetLegacyPrintManager().IsOpenForCurrentProcess();
}

void saisierec::ClosePrintJobOfAction()
{
	// A print job a method opened during the action ends with it; one open before stays.
	if (!fPrintJobOpenAtStart)
		StopPrintingIfOwner();
}

void saisierec::GotoPage(int32_t inPage)
{
	if (!fContext)
		return;
	// An object of the page being left gives the focus up.
	if (fCurrent && fCurrent->GetPage() != 0) {
		// An object on page 0 is shown on every page and keeps the focus.
		fPrevious = fCurrent;
		fCurrent = nullptr;
	}
	const int32_t previous = fContext->GetCurrentPage();
	// The order matters: the current objects are still those of the old page here, and those of
	// the new page once EnterPageObjects runs.
	LeavePageObjects(inPage);
	fContext->SetCurrentPage(inPage);
	(void)fContext->ScrollHorizontallyTo(0);
	(void)fContext->ScrollVerticallyTo(0);
	(void)fContext->UpdateExtent(true);
	EnterPageObjects(previous);
	for (VFormObject* object : fContext->GetCurrentObjects())
		object->OnPageChanged();
	fEventDepth = 0;
	(void)DispatchFormEvent({ kFormEventPageChange, nullptr, true, false });
	fNeedsRedraw = true;
}

// Page 0 stands for leaving the whole form: the objects shown on every page are then deactivated
// too.
void saisierec::LeavePageObjects(int32_t inPage)
{
	if (!fContext)
		return;
	// Lifted for the time of the changes and put back at the end; the two calls must stay paired.
	fContext->AdjustContextWindowDisableCount(false);
	// The delegate hears of it before the objects are deactivated, and in EnterPageObjects after
	// they are activated.
	if (fDelegate)
		fDelegate->OnObjectsDeactivating(fDialog, inPage);
	// A page change keeps the objects shown on every page in the window.
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (inPage == 0 || object->GetPage() != 0)
			object->Deactivate();
	fContext->AdjustContextWindowDisableCount(true);
}

void saisierec::FollowFormDirection()
{
	if (!fContext || !fWindow || !VWindowMgr::IsMainWindowLayoutRTL())
		return;
	const uint32_t style = fWindow->GetStyle();
	// Only the direction bit changes; the other style bits are kept.
	fWindow->SetStyle(fContext->IsRightToLeft() ? style | kWindowLayoutRTLStyle : style & ~uint32_t(kWindowLayoutRTLStyle));
}

void saisierec::EnterPageObjects(int32_t inPage)
{
	if (!fContext)
		return;
	if (inPage == 0)
		FollowFormDirection();
	fContext->AdjustContextWindowDisableCount(false);
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (inPage == 0 || object->GetPage() != 0)
			object->Activate();
	if (fDelegate)
		fDelegate->OnObjectsActivated(fDialog, inPage);
	fContext->AdjustContextWindowDisableCount(true);
}

// Gives the form back the window that a later run had taken: window and frame first, then the
// scroller and view, then objects, menu bar and record state. It does nothing unless the form was
// suspended.
void saisierec::Resume()
{
	if (!fSuspended)
		return;
	if (fContext)
		fContext->AdjustContextWindowDisableCount(false);
	fSuspended = false;
	fWindow = fSuspendedWindow;
	fSuspendedWindow = nullptr;
	// The window may have gone in the meantime, so the kept pointer is checked before use.
	if (fWindow && VWindowMgr::Get().IsWindow(fWindow)) {
		// The frame the window had when the later run took it.
		if (!(fWindow->GetFrame() == fSavedWindowFrame))
			fWindow->SetFrame(fSavedWindowFrame);
		// Read after the frame is restored, so the scroller gets the size the form had before.
		const VRect content = fWindow->GetContentRect();
		InstallScroller(int32_t(content.GetWidth()), int32_t(content.GetHeight()));
		CreateContentView();
		fWindow->InvalidateContent();
	} else if (fContext) {
		// Without its window the form goes on with a scroller attached to its context alone.
		fWindow = nullptr;
		VRefPtr<VFormScroller> scroller(new VFormScroller(fContext, fScrollBars, fScrollBars), false);
		fContext->SetScroller(scroller.Get());
	}
	// 0 activates the objects of all kinds, those on every page included, and sets the window's
	// direction again.
	EnterPageObjects(0);
	InstallFormMenuBar(false);
	RefreshRecordState(false);
	if (fContext) {
		fContext->UpdateObjects();
		fContext->AdjustContextWindowDisableCount(true);
	}
	// The current input takes the input method back (the focus given back, no events).
	if (fSuspendedIMEClient && fCurrent && fCurrent == fPrevious)
		VIMEManager::Get().SetClient(fSuspendedIMEClient);
	// Cleared even when it was not given back, so a later Resume does not use an old client.
	fSuspendedIMEClient = nullptr;
	fNeedsRedraw = true;
}
