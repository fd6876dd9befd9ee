// Sub-records edited in the window: a child context for a row of a sub-list, this context
// suspended meanwhile, and the parent finishing the child once its end is requested.

#include "forms/entry/saisierec.h"

#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/SubrecordForms.h"
#include "forms/lists/VFormListContext.h"
#include "forms/lists/sousrec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/objects/VFormWindowHost.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/windows/VWindowStack.h"

#include "platform/panes/VWindow.h"

#include <cmath>

using namespace ulmo;

namespace {

// CloseSubrecord sends this once, after the parent has resumed, when fPendingResizeEvent is set.
constexpr int32_t kSubrecordResizeEvent = 29; // onResize

} // namespace

QZ_DEFINE_SERVICE_SLOT(ISubrecordForms, VDatabaseSubrecordForms, SubrecordFormsSlot);

// A designation that resolves to a form file wins; otherwise the same value is looked up as a form
// number. Without a database the answer is false and outForm is not filled here.
bool VDatabaseSubrecordForms::FindInputForm(VFormContext& inContext, VDBTableContext& inTable, VFormInfo& outForm)
{
	VQzDatabase* database = inContext.GetDatabase();
	const sLONG id = inTable.GetInputFormID();
	VString path;
	if (database && GetFormFileOfDesignation(id, path))
		return database->FindFormInfo(inTable.GetTableProxy(), path, outForm);
	sWORD table = 0;
	// 0 is no form number, so it fails here instead of being looked up.
	return database && id != 0 && database->GetFormInfoByID(id, outForm, &table);
}

namespace {

// Called before an operation so that a later HasLanguageError tells of that operation and not of
// an older error. A null context or language is accepted.
void ClearLanguageError(VFormContext* inContext)
{
	if (VDBLanguageContext* language = inContext ? inContext->GetLanguageContext() : nullptr)
		language->SetOwnErrorCode(0);
}

bool HasLanguageError(VFormContext* inContext)
{
	VDBLanguageContext* language = inContext ? inContext->GetLanguageContext() : nullptr;
	return language && language->PeekOwnErrorCode() != 0;
}

} // namespace

// Runs validation and then saves the current record. The answer is false, with the record unsaved,
// when there is no current record, a row edit refuses to end, a handler rejects, or validation has
// moved to another record.
bool saisierec::SaveInputRecord(bool inKeepSelection)
{
	ClearLanguageError(fContext);
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	if (!table || !table->GetCurrentRecord())
		return false;
	// A row of a subform list edited in place is saved first (refused: nothing is saved).
	for (VFormObject* object : fContext->GetCurrentObjects())
		if (auto* subform = dynamic_cast<VFormObject_Subform_list*>(object); subform && !subform->EndRowEditing(true))
			return false;
	// onValidate may load another record: the one it left is not saved then.
	const sLONG number = table->GetCurrentRecordNumber();
	BeginAction(false);
	SendEventToObjectsAndForm(kFormEventValidate);
	EndAction(false);
	if (fRejected || table->GetCurrentRecordNumber() != number)
		return false;
	// Mode 2 is passed when the selection is to be kept, 0 otherwise. CommitSubrecord uses the
	// same two values: 2 for a record, 0 for a subtable's row.
	return table->SaveCurrentRecord(inKeepSelection ? 2 : 0);
}

// The child's form context, its data-entry context and the host that feeds it the window's
// input; the host goes first.
struct saisierec::SubrecordChild {
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
	std::unique_ptr<VFormWindowHost> fHost;
	// The host was built over the entry and the entry over a raw pointer to the form context, so
	// each must go before the thing it refers to.
	~SubrecordChild()
	{
		fHost.reset();
		fEntry.reset();
		fContext.reset();
	}
};

saisierec* saisierec::GetChildContext() const { return fChild ? fChild->fEntry.get() : nullptr; }

// Sub-records can nest, each child opening one of its own. With this holding A and A holding B the
// answer is B; with no child it is this context itself.
saisierec* saisierec::GetInnermostContext()
{
	saisierec* context = this;
	while (saisierec* child = context->GetChildContext())
		context = child;
	return context;
}

// Answers the host of the deepest child, or null when no child is open. It can also be null while
// OpenSubrecord is still loading a form, because fChild is set before the host exists.
VFormWindowHost* saisierec::GetInnermostHost()
{
	VFormWindowHost* host = nullptr;
	for (saisierec* context = this; context && context->fChild; context = context->GetChildContext())
		host = context->fChild->fHost.get();
	return host;
}

// A key of 0 means no shortcut is assigned and matches nothing. The modifiers must be equal, so an
// extra one held down is no match.
bool saisierec::ShortcutKey::Matches(uint32_t inKey, uint32_t inModifiers) const
{
	return fKey != 0 && fKey == inKey && fModifiers == inModifiers;
}

void saisierec::SetSubrecordKeys(ShortcutKey inOpenSubrecord, ShortcutKey inAccept, ShortcutKey inCancel)
{
	fOpenSubrecordKey = inOpenSubrecord;
	fAcceptKey = inAccept;
	fCancelKey = inCancel;
}

// Needs modification to be allowed and the current action list to be a sousrec. False also covers
// a list that did not add the row.
bool saisierec::HandleOpenSubrecordKey(uint32_t inKey, uint32_t inModifiers)
{
	if (!fModify || !fOpenSubrecordKey.Matches(inKey, inModifiers))
		return false;
	auto* list = dynamic_cast<sousrec*>(GetActionListContext());
	return list && list->AddRowInList();
}

// Returns true only when the child's form is on screen. A false from the first checks leaves the
// parent as it was; a false after Suspend comes once CloseSubrecord has resumed it. One child can
// be open at a time.
bool saisierec::OpenSubrecord(VDBTableContext* inTableContext, IDetailHandler* inHandler, VFormObject* inObject, bool inIsNew, bool inModify, bool inScrollBars, int32_t inFirstPage)
{
	if (!inTableContext || !fContext || fChild)
		return false;
	// The objects validate first (cause 1).
	if (fCurrent && !fCurrent->OnFocusLost())
		return false;
	// This reference holds the table context until the call returns, also on the failing path,
	// where the child is destroyed before the end.
	VRefPtr<VDBTableContext> table(inTableContext);
	ClearLanguageError(fContext);
	VWindow* window = fWindow;
	Suspend();
	// CommitSubrecord, CloseSubrecord and FinishChild all report to this handler. Null is allowed:
	// the close is then sent to this context's own form as an event.
	fDetailCloseHandler = inHandler;
	fSubrecordObject = inObject;
	fSubrecordFullWindow = inObject == nullptr;

	auto child = std::make_shared<SubrecordChild>();
	// The child shares the database and the language context, which is why CommitSubrecord can
	// look for the child's errors through the parent's fContext.
	child->fContext = std::make_unique<VFormContext>(fContext->GetDatabase(), fContext->GetLanguageContext(), inTableContext->GetTableProxy(), false);
	child->fEntry = std::make_unique<saisierec>(child->fContext.get());
	saisierec& entry = *child->fEntry;
	entry.fModify = inModify;
	entry.fScrollBars = inScrollBars;
	entry.fNoNavigation = inTableContext->IsSubTable();
	entry.fParentContext = this;
	// A new row takes kNewInputRecord, subtable or not. An existing subtable row takes 0, and an
	// existing record its own number, say 57.
	entry.fRecordNumber = inIsNew ? kNewInputRecord : (entry.fNoNavigation ? 0 : inTableContext->GetCurrentRecordNumber());
	if (inModify && inTableContext->IsCurrentRecordLocked()) {
		// Another process holds it: the message, then the record read-only.
		++fEventDepth;
		if (!inTableContext->IsReadOnly())
			ShowRecordInUseMessage(inTableContext, window);
		--fEventDepth;
		// Only the child becomes read-only; the parent's fModify stays. CommitSubrecord tests the
		// child's flag and then saves nothing.
		entry.fModify = false;
	}
	entry.fNewRecord = inIsNew;
	entry.fAlert = fAlert;
	entry.fQuestion = fQuestion;
	entry.fListener = fListener;
	entry.fModeless = fModeless;
	ReleaseFormMenuBar();

	// The stack's level as the child loads: windows its methods open above it close with it.
	VDBLanguageContext* language = fContext->GetLanguageContext();
	VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
	fWindowStackLevel = entry.fWindowStackLevel = stack ? int32_t(stack->GetCount()) : 0;

	// The child's form shown in the window.
	++fEventDepth;
	// Set before the form loads, so that GetChildContext answers meanwhile and CloseSubrecord has
	// a child to close if loading fails. Without it that call would return at once and leave the
	// parent suspended.
	fChild = child;
	VFormInfo form;
	// A form the user may not use shows nothing.
	bool shown = window && SubrecordFormsSlot().Get().FindInputForm(*fContext, *inTableContext, form) && form.CheckAccess() && child->fContext->LoadForm(form, VString(), true, true, 0);
	if (shown) {
		const int32_t pages = child->fContext->GetPageCount();
		// Keeps the page within the form: 0 becomes 1, 7 of 3 pages becomes 3, and a form that
		// reports no pages still gets 1.
		child->fContext->SetCurrentPage(std::max(1, std::min(inFirstPage, std::max(1, pages))));
		const VRect content = window->GetContentRect();
		// Rounded and read once, so that InstallScroller and FitFormArea work from the same size.
		const int32_t width = int32_t(std::lround(content.GetWidth()));
		const int32_t height = int32_t(std::lround(content.GetHeight()));
		entry.InstallScroller(width, height);
		child->fHost = std::make_unique<VFormWindowHost>(entry, window);
		entry.StartEntry();
		entry.FitFormArea(width, height);
		child->fHost->Redraw(true);
	}
	--fEventDepth;
	if (!shown) {
		// No form to show: the child ends as a cancel at once.
		entry.SetEndFlags(kEndFlagsCancelled);
		// With the cancel flags this sends CommitSubrecord down its branch for a child that was
		// not accepted: nothing is saved, and a handler drops the row's changes, except that a new
		// subtable row ends as deleteRecord.
		entry.fEndingAction = VString("cancel");
		(void)CloseSubrecord();
		return false;
	}
	return true;
}

// Commits or drops the child's work, destroys the child, resumes this context and then reports the
// close. The child's ending action is returned and also left in fEndingAction; with no child the
// result is empty.
VString saisierec::CloseSubrecord()
{
	if (!fChild)
		return VString();
	saisierec& child = *fChild->fEntry;
	// While this depth is raised FinishRequestedEnd will not call FinishChild here, so methods run
	// by the commit or the unload cannot finish the same child a second time.
	++fEventDepth;
	(void)CommitSubrecord();
	child.Unload();
	if (fContext)
		fContext->AdjustContextWindowDisableCount(false);
	child.fContext->SetCurrentPage(0);
	// Read after the commit, which may have turned it into deleteRecord, and copied because the
	// reset below destroys the child that owns it.
	const VString ending = child.fEndingAction;
	fEndingAction = ending;
	fChild.reset();
	--fEventDepth;
	fSubrecordObject = nullptr;
	fSubrecordFullWindow = false;
	// A print job the child's methods left open closes with it.
	ClosePrintJobOfAction();
	// The windows the child's methods left open above its level close.
	VDBLanguageContext* language = fContext ? fContext->GetLanguageContext() : nullptr;
	// With a level of 3 and five windows on the stack, the top two close. A stack already at or
	// below the level is left alone.
	if (VWindowStack* stack = language ? language->GetWindowStack() : nullptr; stack && stack->GetCount() > size_t(fWindowStackLevel))
		stack->CloseWindowsDownTo(size_t(fWindowStackLevel), true);

	Resume();
	Invalidate();
	if (fPendingResizeEvent) {
		// Cleared before the event goes out, so that a method which closes another sub-record does
		// not send it again.
		fPendingResizeEvent = false;
		BeginAction(false);
		SendEventToObjectsAndForm(kSubrecordResizeEvent);
		EndAction(true);
	}
	IDetailHandler* handler = fDetailCloseHandler;
	// Cleared before the handler is called, since DetailClosed may open another sub-record, and
	// OpenSubrecord would then store a new handler that must not be wiped here.
	fDetailCloseHandler = nullptr;
	if (handler) {
		handler->DetailClosed();
	} else {
		BeginAction(false);
		(void)DispatchFormEvent({ kFormEventCloseDetail, nullptr, true, false });
		EndAction(true);
	}
	if (RefreshObjectActionStates())
		ActivateForm();
	if (fContext)
		fContext->AdjustContextWindowDisableCount(true);
	return ending;
}

// Settles the child's row while the child still exists: saves and accepts it, or has the handler
// drop its changes. The result is 1 on every path, so it says nothing about whether the save
// worked.
int32_t saisierec::CommitSubrecord()
{
	saisierec* child = GetChildContext();
	if (!child)
		return 1;
	ClearLanguageError(fContext);
	IDetailHandler* list = fDetailCloseHandler;
	VDBTableContext* table = child->fContext ? child->fContext->GetTableContext() : nullptr;
	// An end that was not requested counts as not accepted, so a child closed without one loses
	// its pending changes.
	const bool accepted = child->fEndRequested && !child->fEndIsCancel;
	if (child->fNoNavigation) {
		// A subtable's row.
		if (accepted) {
			if (child->fModify && table)
				(void)table->SaveCurrentRecord(0);
			if (list)
				list->AcceptDetailRow();
		} else if (child->fNewRecord) {
			// A new subtable row that is not accepted must go altogether. FinishChild gets this
			// word back from CloseSubrecord and has the handler delete the row.
			child->fEndingAction = VString("deleteRecord");
		} else if (list) {
			list->DropDetailRowChanges();
		}
	} else {
		// For a deletion the handler is told neither to accept nor to drop; the row goes later
		// through DeleteDetailRow in FinishChild.
		if (!accepted && child->fEndingAction == "deleteRecord")
			return 1;
		if (accepted) {
			// Both the child and this context must allow changes, and the record must be new or
			// modified, so an untouched record is not written.
			if (child->fModify && fModify && table && table->HasCurrentRecord() && (table->IsCurrentRecordNew() || table->IsCurrentRecordModified(false))) {
				// Noted before the save, because a saved record no longer counts as new.
				const bool wasNew = table->IsCurrentRecordNew();
				++child->fActionDepth;
				const bool saved = table->SaveCurrentRecord(2);
				--child->fActionDepth;
				if (wasNew && saved && !table->IsCurrentRecordNew() && !HasLanguageError(fContext)) {
					VDBTableContext* selection = list ? list->GetDetailSelection() : nullptr;
					// A negative position means the record is not in the list's selection. Testing
					// first keeps it from being added twice.
					if (selection && selection->GetPositionOfRecord(table->GetCurrentRecordNumber()) < 0)
						(void)selection->AddRecordToSelection(table->GetCurrentRecordNumber());
					// Replaces kNewInputRecord with the number the record got by being saved.
					child->fRecordNumber = table->GetCurrentRecordNumber();
				}
			}
			if (list)
				list->AcceptDetailRow();
		} else if (list) {
			list->DropDetailRowChanges();
		}
	}
	if (VDBLanguageContext* language = fContext ? fContext->GetLanguageContext() : nullptr)
		GetRuntimeLanguage().HandleTaskErrors(language);
	return 1;
}

// Reuses the open form for another row. The table must already stand on that row, because the
// number and the lock are read from it. False means the focused object refused or there is no
// table, and nothing of the row's state has changed yet.
bool saisierec::AcceptSubrecord(bool inIsNew)
{
	if (fCurrent && !fCurrent->OnFocusLost())
		return false;
	VDBTableContext* table = fContext ? fContext->GetTableContext() : nullptr;
	if (!table)
		return false;
	fRecordNumber = inIsNew ? kNewInputRecord : (fNoNavigation ? 0 : table->GetCurrentRecordNumber());
	if (fModify && table->IsCurrentRecordLocked()) {
		++fEventDepth;
		if (!table->IsReadOnly())
			ShowRecordInUseMessage(table, fWindow);
		--fEventDepth;
		fModify = false;
	}
	fNewRecord = inIsNew;
	return AcceptRecordEntry();
}

bool saisierec::AcceptRecordEntry()
{
	if (!fContext || (fCurrent && !fCurrent->OnFocusLost()))
		return false;
	ClearLanguageError(fContext);
	// onUnload for the record left, then the form shows the new one.
	UnloadForm();
	ReloadRecord();
	return true;
}

// Starts entry afresh on a form that stays loaded. The end flags and the focus of the record just
// left are cleared first, so neither carries over to the next one.
void saisierec::ReloadRecord()
{
	if (!fContext)
		return;
	// Taken before any method runs and compared at the end, which is how a resize made by onLoad
	// is noticed.
	const VRect content = fWindow ? fWindow->GetContentRect() : VRect();
	// The input goes on: the objects read the record's values, onLoad, then the pending focus
	// request or the first enterable object.
	fEndRequested = false;
	fEndIsCancel = false;
	fCurrent = nullptr;
	fPrevious = nullptr;
	InstallFormMenuBar(false);
	fContext->UpdateObjects();
	BeginAction(false);
	NoteWindowStackLevel();
	SendEventToObjectsAndForm(kFormEventLoad);
	if (!fHasPendingFocus)
		RequestFocus(FirstEnterableObject());
	fAfterActionRefresh = true;
	EndAction(true);
	fNeedsRedraw = true;
	// The window changed meanwhile: the form follows it.
	if (fWindow && !(fWindow->GetContentRect() == content))
		(void)AdaptToWindowSize(true);
}

// Sends onUnload but does not destroy the form or its objects, which lets AcceptRecordEntry follow
// it with ReloadRecord. A focused object's refusal is ignored here, so callers that must respect
// it ask first.
void saisierec::UnloadForm()
{
	if (!fContext)
		return;
	if (fCurrent)
		(void)fCurrent->OnFocusLost();
	++fActionDepth;
	SendEventToObjectsAndForm(kFormEventUnload);
	--fActionDepth;
	// Refreshes asked for while onUnload ran are dropped.
	fAfterActionRefresh = false;
	fRefreshStatesFirst = false;
}

// Carries out the end a child has requested: close it, move to another row, or start a new one.
// True means no child is left. It returns false, changing nothing, when no end is requested or the
// child has no handler.
bool saisierec::FinishChild()
{
	saisierec* child = GetChildContext();
	IDetailHandler* handler = fDetailCloseHandler;
	if (!child || !child->fEndRequested || !handler)
		return false;
	// An accepted row commits and validates first; a method that rejects keeps it open.
	if (!child->fEndIsCancel && !child->ValidateForAccept()) {
		child->ClearEnd();
		return false;
	}
	// The reference outlives CloseSubrecord, after which the position is still read, and is
	// released before the handler ends its editing.
	VRefPtr<VDBTableContext> selection(handler->GetDetailSelection());
	if (child->fEndIsCancel) {
		// These are copied because CloseSubrecord destroys the child.
		const int32_t number = child->fRecordNumber;
		const bool wasNew = child->fNewRecord;
		const bool modify = child->fModify;
		const VString ending = CloseSubrecord();
		// A new record that still has kNewInputRecord was never saved, so its row is removed like
		// a deleted one.
		const bool abandoned = wasNew && number == kNewInputRecord;
		const sLONG position = selection ? selection->GetPositionInSelection() : -1;
		if ((ending == "deleteRecord" || abandoned) && modify && position >= 0)
			(void)handler->DeleteDetailRow(int32_t(position));
		(void)AdaptToWindowSize(true);
	} else if (!child->fEndingAction.IsEmpty()) {
		const VString ending = child->fEndingAction;
		const int32_t page = child->fContext ? child->fContext->GetCurrentPage() : 1;
		const sLONG position = selection ? selection->GetPositionInSelection() : -1;
		const sLONG count = selection ? selection->CountRecordsInSelection() : 0;
		// Positions count from 0. At position 1 of 5, nextRecord edits row 2 and lastRecord row 4;
		// at position 4 neither can move, since 5 < 5 fails.
		const bool hasNext = selection && position >= 0 && position + 1 < count;
		const bool hasPrevious = selection && position > 0;
		bool moved = false;
		if (ending == "nextRecord") {
			moved = hasNext && handler->EditDetailRow(int32_t(position + 1), page);
		} else if (ending == "lastRecord") {
			moved = hasNext && handler->EditDetailRow(int32_t(count - 1), page);
		} else if (ending == "previousRecord") {
			moved = hasPrevious && handler->EditDetailRow(int32_t(position - 1), page);
		} else if (ending == "firstRecord") {
			moved = hasPrevious && handler->EditDetailRow(0, page);
		} else if (ending.EqualToString(VString("accept"), false)) {
			// Accepting a new row goes straight on to another new row. Only when the handler adds
			// none does the child close.
			if (child->fNewRecord)
				moved = handler->AddDetailRow(page);
			// AddDetailRow may already have closed the child, so its presence is checked again.
			if (!moved && GetChildContext())
				(void)CloseSubrecord();
		}
		// Asked for again because the handler may have replaced or closed the child, and the
		// earlier pointer must not be used after that.
		if (saisierec* open = GetChildContext()) {
			open->fEndingAction.Clear();
			// A move the sub-list could not make leaves the row open.
			if (!moved)
				open->ClearEnd();
		}
	}
	selection = VRefPtr<VDBTableContext>();
	const bool done = GetChildContext() == nullptr;
	// After a move to another row a child is still open and editing goes on, so the handler is not
	// told of an end yet.
	if (done)
		handler->EndDetailEditing(!fEndIsCancel);
	return done;
}

// Drops the child without committing it, resuming this context or telling the handler;
// CloseSubrecord is the way to end a row with its result.
void saisierec::CloseChildForm()
{
	if (!fChild)
		return;
	// Moved out first, so that code run by CloseForm already finds this context without a child.
	std::shared_ptr<SubrecordChild> child = std::move(fChild);
	child->fEntry->CloseForm();
	child.reset();
	fSubrecordObject = nullptr;
	fSubrecordFullWindow = false;
	fDetailCloseHandler = nullptr;
}

// Acts on an end that was asked for earlier, once nothing is running any more. After true the
// context must be taken as destroyed. After false a request that could not be served yet still
// stands.
bool FinishRequestedEnd(saisierec* inContext)
{
	// A raised event depth means a method of this context is still on the call stack, and
	// finishing now would destroy the context beneath it.
	if (!inContext || !inContext->IsEndRequested() || inContext->GetEventDepth() > 0)
		return false;
	saisierec* parent = inContext->GetParentContext();
	if (parent && parent->GetEventDepth() == 0)
		return parent->FinishChild();
	// Reached with a parent only when that parent is itself busy. Contexts that are neither
	// children nor modeless are not closed here.
	if (parent || !inContext->IsModeless())
		return false;
	// A modeless project form's accept validates once more; a rejection keeps it open.
	VFormContext* context = inContext->GetFormContext();
	if (inContext->GetEndingAction().EqualToString(VString("accept"), false) && context && !context->GetTable()) {
		inContext->EnterEventDepth();
		inContext->SendEventToObjectsAndForm(kFormEventValidate);
		inContext->LeaveEventDepth();
		if (inContext->IsRejected())
			inContext->ClearEnd();
	}
	if (!inContext->IsEndRequested())
		return false;
	// The context goes with its window (nothing for one no modeless run holds).
	CloseModelessContext(inContext);
	return true;
}
