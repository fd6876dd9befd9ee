// The list's rows and highlight, in-place editing, deletion, standard actions and the
// following of the table context.

#include "forms/lists/VFormListContext.h"

#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSet.h"
#include "database/access/VDBBaseContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VErrorContext.h"

#include <algorithm>
#include <string>

using namespace ulmo;

VString RecordDeletionQuestion(int32_t inCount)
{
	VString text;
	if (inCount == 1)
		(void)GetListStringOrId(27, 11, text);
	else
		(void)GetListStringOrId(27, 10, text);
	std::string utf8 = text.ToUTF8();
	// Just the first "%d" is replaced, by hand and not through a format call, so any other percent
	// sign in the localized text stays as it is. A text without the mark comes back unchanged.
	const size_t mark = utf8.find("%d");
	if (mark != std::string::npos)
		utf8 = utf8.substr(0, mark) + std::to_string(inCount) + utf8.substr(mark + 2);
	return VString(utf8.c_str());
}

VFormListContext::VFormListContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable)
	: VFormContext(inDatabase, inLanguageContext, inTable, true)
{
	ResetState();
}

VFormListContext::~VFormListContext() = default;

void VFormListContext::ResetState()
{
	fOpenEditable = 1;
	fObjectRow = fEditedRow = fSelectedRow = fOpeningRow = -1;
	// With the stamps at 0, the first Synchronize takes a non-zero selection stamp of the table
	// context as a change and computes the content height.
	fRecordStamp = 0;
	fSelectionStamp = 0;
	fHighlightStamp = 0;
	fListOption = 1;
	fHighlightMode = 1;
	fRowDoubleClickAction = VString("editSubrecord");
	fEmptyAreaDoubleClickAction.Clear();
	fEnterableInList = 0;
	fDisplayEventsStopped = 0;
	fFailedRows.clear();
	fHighlightBits.clear();
	fCachedRowCount = fCachedFirstRow = 0;
	fScrollRequest = 0;
	fScrollRequestRow = -1;
	fPendingClick = KeptClick();
	fTypeAhead.Clear();
	fTypeAheadTick = 0;
}

int32_t VFormListContext::GetRecordCount() const
{
	// Without a table context the count is 0, so the row range checks made against it refuse every
	// row.
	VDBTableContext* table = GetTableContext();
	return table ? int32_t(table->CountRecordsInSelection()) : 0;
}

// --- IListContext

bool VFormListContext::LoadRowRecord(int32_t, bool, bool) { return false; }

bool VFormListContext::CreateRecord(bool) { return false; }

bool VFormListContext::OpenRowRecord(int32_t inRow, int32_t)
{
	VDBTableContext* table = GetTableContext();
	if (!table || inRow < 0 || inRow >= GetRecordCount())
		return false;
	// The input form is given the record's number and not its row, so the number is read here,
	// while the row is known to be in range.
	const sLONG number = table->GetRecordNumberAt(inRow);
	if (!table->GoToSelectedRecord(inRow, 3))
		return false;
	// IsOpenEditable is the list's own setting; HandleListAction sets it just before calling here.
	// A lock can only turn modification off for this one opening, as the setting itself is left
	// alone.
	bool modify = IsOpenEditable();
	if (modify && table->IsCurrentRecordLocked()) {
		// Another process holds it: the message, then the record read-only.
		ShowRecordInUseMessage(table, GetWindow());
		modify = false;
	}
	// The input runs in the list's window; the list shows again when it ends.
	const bool accepted = RunRecordInput(GetLanguageContext(), GetTable(), number, modify, true, true);
	(void)Synchronize();
	// The input may have changed the record or the selection, so the whole form is redrawn whether
	// it was accepted or not.
	InvalidateAll();
	return accepted;
}

bool VFormListContext::OpenNewRecord(int32_t)
{
	// Stays -1 unless the input reports the number of a saved record; the block below is then
	// skipped.
	sLONG saved = -1;
	const bool accepted = RunRecordInput(GetLanguageContext(), GetTable(), kNewInputRecord, true, true, true, &saved);
	// The saved record joins the list as its current record, in view.
	VDBTableContext* table = GetTableContext();
	if (accepted && table && saved >= 0) {
		// The input may already have put the record in the selection; the test avoids adding it a
		// second time.
		if (table->GetPositionOfRecord(saved) < 0)
			(void)table->AddRecordToSelection(saved);
		const sLONG position = table->GetPositionOfRecord(saved);
		if (position >= 0 && table->GetCurrentRecordNumber() != saved)
			(void)table->GoToSelectedRecord(position, 2);
		// Scroll requests count rows from 1: position 4 asks for row 5, which Synchronize turns
		// back into row 4. A record still not found gives -1 + 1 = 0, which Synchronize ignores.
		RequestScroll(int32_t(position) + 1, false);
	}
	(void)Synchronize();
	InvalidateAll();
	return accepted;
}

bool VFormListContext::Refresh(bool inRecompute)
{
	const bool changed = Synchronize();
	if (inRecompute)
		RecomputeContentHeight();
	return changed;
}

bool VFormListContext::DeleteRowRecord(int32_t inRow)
{
	// Editing ends first, so a focused object that refuses to let the focus go also stops the
	// deletion.
	if (!EndRowEditing(true) || !DeleteRecordAt(inRow))
		return false;
	AfterDeletion();
	return true;
}

int32_t VFormListContext::NotifyOpenDetail() { return SendListEvent(kFormEventOpenDetail); }

bool VFormListContext::EndRowEditingBefore(int32_t inKind)
{
	if (inKind == 1)
		(void)EndRowEditing(true);
	return true;
}

int32_t VFormListContext::NotifyCloseDetail() { return SendListEvent(kFormEventCloseDetail); }

int32_t VFormListContext::SendListEvent(int32_t inEvent)
{
	saisierec* entry = GetSaisierec();
	return entry ? entry->DispatchFormEvent({ inEvent, nullptr, true, true }) : 0;
}

bool VFormListContext::FocusedObjectLetsGo() const
{
	saisierec* entry = GetSaisierec();
	VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr;
	return !focused || focused->OnFocusLost();
}

void VFormListContext::InvalidateRows()
{
	if (saisierec* entry = GetSaisierec())
		entry->Invalidate();
	else if (GetSubformObject())
		InvalidateAll(); // a subform's list redraws in its parent
}

void VFormListContext::InvalidateAll() { InvalidateRows(); }

void VFormListContext::RecomputeContentHeight() { MarkExtentChanged(); (void)UpdateExtent(true); }

// --- Highlight

VUserSet* VFormListContext::GetHighlightSet() const
{
	// The cast gives null for a null table context and for another kind of context alike, so
	// callers test the set before using it.
	auto* table = dynamic_cast<VDBTableContext_dbqz_Table*>(GetTableContext());
	return table ? table->GetUserSet() : nullptr;
}

bool VFormListContext::IsRowInSet(int32_t inRow) const
{
	// The set holds record numbers, not rows. A row is therefore turned into its record number
	// before the test, and a highlight stays with its record when the record's row changes.
	VUserSet* set = GetHighlightSet();
	VDBTableContext* table = GetTableContext();
	return set && table && inRow >= 0 && inRow < GetRecordCount() && set->Contains(table->GetRecordNumberAt(inRow));
}

int32_t VFormListContext::GetFirstHighlightedRow() const
{
	switch (fHighlightMode) {
		case 0: return fEditedRow;
		case 1: return fSelectedRow;
		case 2: {
			VUserSet* set = GetHighlightSet();
			VDBTableContext* table = GetTableContext();
			if (!set || !table || set->CountRecords() == 0)
				return -1;
			const int32_t count = GetRecordCount();
			// With one highlighted record its position is asked for directly, which avoids walking
			// the whole selection.
			if (set->CountRecords() == 1) {
				const sLONG only = set->FindNextRecord(0);
				const sLONG position = only >= 0 ? table->GetPositionOfRecord(only) : -1;
				return position >= 0 && position < count ? int32_t(position) : -1;
			}
			for (int32_t row = 0; row < count; ++row)
				if (set->Contains(table->GetRecordNumberAt(row)))
					return row;
			// No highlighted record is in the selection: no row (never the record count).
			return -1;
		}
		default: return -1;
	}
}

int32_t VFormListContext::GetLastHighlightedRow() const
{
	if (fHighlightMode != 2)
		return GetFirstHighlightedRow();
	VUserSet* set = GetHighlightSet();
	VDBTableContext* table = GetTableContext();
	// With one record or none, the first and the last highlighted row are the same, so the search
	// from the end is left out.
	if (!set || !table || set->CountRecords() <= 1)
		return GetFirstHighlightedRow();
	for (int32_t row = GetRecordCount() - 1; row >= 0; --row)
		if (set->Contains(table->GetRecordNumberAt(row)))
			return row;
	return -1;
}

int32_t VFormListContext::GetHighlightCount() const
{
	switch (fHighlightMode) {
		case 0: return fEditedRow != -1 ? 1 : 0;
		case 1: return fSelectedRow != -1 ? 1 : 0;
		case 2: {
			VUserSet* set = GetHighlightSet();
			// This counts the records of the set, even those that are not in the selection. The
			// count can therefore be positive while GetFirstHighlightedRow answers -1.
			return set ? int32_t(set->CountRecords()) : 0;
		}
		default: return 0;
	}
}

bool VFormListContext::IsHighlightEmpty() const
{
	switch (fHighlightMode) {
		case 0: return fEditedRow == -1;
		case 1: return fSelectedRow == -1;
		case 2: return GetHighlightCount() == 0;
		default: return true;
	}
}

bool VFormListContext::IsRowHighlighted(int32_t inRow) const
{
	if (inRow < 0)
		return false;
	switch (fHighlightMode) {
		case 0: return inRow == fEditedRow;
		case 1: return inRow == fSelectedRow;
		case 2: return IsRowInSet(inRow);
		default: return false;
	}
}

// Drawing's variant of IsRowHighlighted: in mode 2 it reads the bits made by RebuildHighlightCache
// instead of asking the set for each row. The bits must be rebuilt after a highlight change, and a
// row outside the cached range counts as not highlighted.
bool VFormListContext::IsRowHighlightedCached(int32_t inRow) const
{
	if (fHighlightMode != 2)
		return IsRowHighlighted(inRow);
	const int32_t index = inRow - fCachedFirstRow;
	if (index < 0 || index >= fCachedRowCount || size_t(index / 8) >= fHighlightBits.size())
		return false;
	// One bit per row, lowest bit first: with a first cached row of 10, row 21 has index 11, which
	// is bit 3 of byte 1.
	return (fHighlightBits[size_t(index / 8)] >> (index % 8)) & 1;
}

bool VFormListContext::IsObjectRowHighlighted() const
{
	// The edited row and the row about to be edited are left out, so they do not show as
	// highlighted even though the highlight includes them.
	return fObjectRow >= 0 && IsRowHighlightedCached(fObjectRow) && fObjectRow != fEditedRow && fObjectRow != fOpeningRow;
}

void VFormListContext::GetHighlightRegion(VRegion& outRegion) const
{
	outRegion.Clear();
	auto add = [&](int32_t inRow) {
		const MacRect rect = GetRowRect(inRow);
		outRegion.Add(VRect{ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) });
	};
	if (fHighlightMode == 1 && fSelectedRow >= 0) {
		add(fSelectedRow);
	} else if (fHighlightMode == 2) {
		const int32_t count = GetRecordCount();
		int32_t places = 0;
		const int32_t first = std::max(0, GetVisibleRows(GetDetailRect(), count, &places, nullptr));
		// Places can reach past the last record: with 12 records, first row 8 and 6 places, the
		// loop ends after row 11.
		for (int32_t row = first; row < std::min(count, first + places); ++row)
			if (IsRowHighlighted(row))
				add(row);
	}
}

// Mode 2 changes the table's set and mode 1 moves the current record along with fSelectedRow. In
// mode 0 nothing is highlighted here, but the click event is still sent when asked for.
void VFormListContext::SetHighlight(int32_t inRow, int32_t inKind, bool inNotify)
{
	VDBTableContext* table = GetTableContext();
	bool changed = false;
	if (fHighlightMode == 2) {
		VUserSet* set = GetHighlightSet();
		if (set && table && inRow >= 0 && inRow < GetRecordCount()) {
			// Notes whether the list had already followed the set's last change. The new stamp is
			// recorded below only in that case; otherwise a change made elsewhere would be hidden
			// from Synchronize.
			const bool seen = set->GetStamp() == fHighlightStamp;
			const sLONG number = table->GetRecordNumberAt(inRow);
			if (inKind == kHighlightToggle) {
				if (set->Contains(number))
					set->RemoveRecord(number);
				else
					set->AddRecord(number);
			} else if (inKind == kHighlightExtend) {
				// From the first highlighted row through this one, in selection order.
				const int32_t first = GetFirstHighlightedRow();
				// If row 3 is the first highlighted, extending to row 6 adds rows 3 to 6 and
				// extending to row 1 adds rows 1 to 3. Nothing is removed, so highlighted rows
				// outside that range stay. Without a highlight just the given row is added.
				const int32_t from = first < 0 ? inRow : std::min(first, inRow);
				const int32_t to = first < 0 ? inRow : std::max(first, inRow);
				for (int32_t row = from; row <= to; ++row)
					set->AddRecord(table->GetRecordNumberAt(row));
			} else if (!(set->CountRecords() == 1 && set->Contains(number))) {
				// Reached unless this record is already the only one in the set, in which case the
				// set is left untouched.
				set->ClearRecords();
				set->AddRecord(number);
			}
			changed = true;
			if (seen)
				fHighlightStamp = int32_t(set->GetStamp());
			fFailedRows.clear();
			InvalidateRows();
		}
	} else if (fHighlightMode == 1 && table) {
		if (inRow == fSelectedRow) {
			// A toggle of the selected row takes the highlight away; another kind just makes its
			// record the current one again.
			if (inKind == kHighlightToggle) {
				ClearHighlight(true);
				changed = true;
			} else
				(void)table->GoToSelectedRecord(inRow, 2);
		} else {
			// The record of the row being left is unloaded before the new row's record becomes
			// current. A negative row stops after that and leaves no row selected.
			if (fSelectedRow != -1)
				(void)table->UnloadCurrentRecord(true);
			fSelectedRow = inRow;
			if (inRow >= 0)
				(void)table->GoToSelectedRecord(inRow, 2);
			changed = true;
			fFailedRows.clear();
			InvalidateRows();
		}
	}
	if (inNotify) {
		// The selection change is sent before the click, so a click method already finds the new
		// highlight announced.
		if (changed)
			(void)SendListEvent(kFormEventSelectionChange);
		(void)SendListEvent(kFormEventClick);
	}
}

void VFormListContext::ClearHighlight(bool inRedraw)
{
	if (fHighlightMode == 2) {
		if (VUserSet* set = GetHighlightSet()) {
			set->ClearRecords();
			// Recording the stamp keeps the next Synchronize from taking the list's own clearing
			// for a change made elsewhere.
			fHighlightStamp = int32_t(set->GetStamp());
		}
	} else if (fSelectedRow != -1) {
		// In mode 1 the selected row is the table's current record, so clearing the one unloads
		// the other.
		if (VDBTableContext* table = GetTableContext())
			(void)table->UnloadCurrentRecord(true);
		fSelectedRow = -1;
	}
	if (inRedraw)
		InvalidateRows();
	fFailedRows.clear();
}

void VFormListContext::SelectAll()
{
	// Row editing is ended even in a mode that cannot highlight all rows; the mode is tested after
	// it.
	if (!EndRowEditing(true) || fHighlightMode != 2)
		return;
	VUserSet* set = GetHighlightSet();
	VDBTableContext* table = GetTableContext();
	if (!set || !table)
		return;
	// Rows are added to what the set already holds; it is not cleared first.
	for (int32_t row = 0, count = GetRecordCount(); row < count; ++row)
		set->AddRecord(table->GetRecordNumberAt(row));
	fHighlightStamp = int32_t(set->GetStamp());
	InvalidateRows();
	fFailedRows.clear();
	(void)SendListEvent(kFormEventSelectionChange);
	(void)SendListEvent(kFormEventClick);
}

// --- In-place editing

bool VFormListContext::EditRow(int32_t inRow)
{
	// The range is tested before EndRowEditing, so an invalid row leaves a running edit
	// undisturbed.
	if (inRow < 0 || inRow >= GetRecordCount() || !EndRowEditing(true))
		return false;
	// Scrolling comes first because BeginRowEditing captures the picture of the rows at the
	// current scroll position.
	ScrollToRow(inRow);
	if (!BeginRowEditing(inRow))
		return false;
	if (saisierec* entry = GetSaisierec())
		for (VFormObject* object : GetCurrentObjects())
			if (LiesInDetailArea(*object) && object->CanTakeFocus(1, inRow, nullptr, true)) {
				(void)entry->GotoObject(object, saisierec::kFocusByKeyboard); // the row's first, as a Tab would
				break;
			}
	return true;
}

bool VFormListContext::EditRowAt(int32_t inNumber)
{
	// Numbers count from 1, so 3 means row 2. Zero or less means the first highlighted row, or row
	// 0 without one. In an empty list row 0 fails the test below and the answer is false.
	int32_t row = inNumber <= 0 ? GetFirstHighlightedRow() : inNumber - 1;
	if (row < 0)
		row = 0;
	return row < GetRecordCount() && EditRow(row);
}

bool VFormListContext::BeginRowEditing(int32_t inRow)
{
	VDBTableContext* table = GetTableContext();
	if (!table)
		return false;
	// Set while the rows are captured, so that IsObjectRowHighlighted answers false for this row
	// before fEditedRow names it.
	fOpeningRow = inRow;
	SetHighlight(inRow, kHighlightAlone, true);
	// SetHighlight has just changed the highlight and drawing reads the cached bits, so they are
	// rebuilt before the picture is taken.
	RebuildHighlightCache();
	CaptureRowsPicture();
	const bool loaded = table->GoToSelectedRecord(inRow, 2);
	if (loaded) {
		// The stamp of the loaded record is what EndRowEditingIfRecordChanged later compares. It
		// has to be taken after the record is loaded.
		fRecordStamp = table->GetRecordStamp();
		fEditedRow = fObjectRow = inRow;
		for (VFormObject* object : GetCurrentObjects())
			if (LiesInDetailArea(*object))
				object->Activate();
		(void)CallFormEventMethods(kFormEventLoadRecord);
		// The objects are updated after the load event, so values set by its methods are shown.
		UpdateObjects();
		InvalidateRows();
	}
	// Cleared on failure too; otherwise the row would go on being drawn as not highlighted.
	fOpeningRow = -1;
	return loaded;
}

// Answers true when no row is edited, and false only when the focused object keeps the focus;
// nothing has been saved or changed at that point.
bool VFormListContext::EndRowEditing(bool inSave)
{
	if (fEditedRow == -1)
		return true;
	if (!FocusedObjectLetsGo())
		return false;
	// The result is not tested: SaveRowRecord also answers false when there is nothing to save, so
	// it does not tell a failure. A true answer from this method therefore does not mean that a
	// record was written.
	if (inSave)
		(void)SaveRowRecord();
	if (VDBTableContext* table = GetTableContext())
		(void)table->GoToSelectedRecord(fEditedRow, 2);
	// The row's objects let the focus go: no key reaches a row that is no longer edited.
	saisierec* entry = GetSaisierec();
	VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr;
	for (VFormObject* object : GetCurrentObjects())
		if (LiesInDetailArea(*object)) {
			// A match means that an object has the focus, which implies a data-entry context, so
			// entry is not null here.
			if (object == focused)
				(void)entry->GotoObject(nullptr);
			object->Deactivate();
		}
	fRecordStamp = 0;
	fEditedRow = fObjectRow = -1;
	// The picture stands for the other rows only while one is edited; from here on they are drawn
	// from their records again.
	fRowsPicture = VRefPtr<VImage>();
	InvalidateRows();
	return true;
}

bool VFormListContext::SaveRowRecord()
{
	VDBTableContext* table = GetTableContext();
	if (!table || table->IsSubTable() || !table->HasCurrentRecord())
		return false;
	const bool isNew = table->IsCurrentRecordNew();
	// A new record is saved even if nothing was typed in it; an existing one only when it was
	// modified.
	if (!isNew && !table->IsCurrentRecordModified(true))
		return false;
	const bool saved = table->SaveCurrentRecord(0);
	// Once saved, the record is no longer new and is added to the selection, which is what gives
	// it a row in the list.
	if (saved && isNew && !table->IsCurrentRecordNew())
		(void)table->AddRecordToSelection(table->GetCurrentRecordNumber());
	return saved;
}

// The way out when the table's record was changed under the edit: the row state is dropped without
// saving and without asking the focused object. Synchronize calls it first, before it looks at the
// selection.
bool VFormListContext::EndRowEditingIfRecordChanged()
{
	VDBTableContext* table = GetTableContext();
	if (fEditedRow == -1 || !table || table->GetRecordStamp() == fRecordStamp)
		return false;
	fRecordStamp = 0;
	fEditedRow = fObjectRow = -1;
	fRowsPicture = VRefPtr<VImage>();
	InvalidateRows();
	return true;
}

bool VFormListContext::AddRowInList()
{
	VDBTableContext* table = GetTableContext();
	if (!table || !EndRowEditing(true))
		return false;
	// This call and the one with true below form a pair around the creation. The steps between
	// them are one expression without an early return, so the second call is reached even when a
	// step fails.
	AdjustContextWindowDisableCount(false);
	const bool created = table->CreateRecord(3) && table->SaveCurrentRecord(0) && table->AddRecordToSelection(table->GetCurrentRecordNumber());
	AdjustContextWindowDisableCount(true);
	(void)Synchronize();
	// Counted after Synchronize, so that the added record is included. The last row is then the
	// one opened for editing.
	const int32_t count = GetRecordCount();
	if (!created || count < 1)
		return false;
	if (VDBLanguageContext* language = GetLanguageContext())
		language->SetOwnErrorCode(0);
	(void)ExecuteFormMethod(kFormEventLoad);
	(void)CallObjectMethods(kFormEventLoad);
	return EditRow(count - 1);
}

// --- Deletion

bool VFormListContext::DeleteHighlighted(bool inConfirm)
{
	const int32_t count = GetHighlightCount();
	if (count <= 0)
		return false;
	// EndRowEditing sets fEditedRow to -1, and in mode 0 that row is the one to delete, so it is
	// kept here.
	const int32_t edited = fEditedRow;
	if (!EndRowEditing(true))
		return false;
	// The question comes after the row editing has ended. Answering no keeps the records, but the
	// row is no longer edited.
	if (inConfirm && !AskYesNo(VString(), RecordDeletionQuestion(count)))
		return false;
	bool deleted = false;
	if (fHighlightMode == 1)
		deleted = DeleteRecordAt(GetFirstHighlightedRow());
	else if (fHighlightMode == 2)
		deleted = DeleteRecordsOfSet(GetHighlightSet());
	else if (fHighlightMode == 0)
		deleted = DeleteRecordAt(edited);
	if (deleted)
		AfterDeletion();
	return deleted;
}

bool DeleteListRecordAt(VDBTableContext* inTable, int32_t inRow, VWindow* inWindow, VDBLanguageContext* inContext)
{
	if (!inTable || inRow < 0)
		return false;
	if (inTable->DeleteRecordAt(inRow, 1))
		return true;
	// A record another process holds gets its alert; any other failure goes through the
	// task's error handling, so that it is not lost, before the errors are cleared.
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	const VError error = task ? task->GetLastError() : VE_OK;
	// A failure that left no error, or that has no task to ask, gets the same alert as a locked
	// record, so a failed deletion is not silent.
	if (error == VE_DBQZ_RECORD_LOCKED || error == VE_OK)
		ShowAlertFromList(inWindow, 154, 2);
	else
		GetRuntimeLanguage().HandleTaskErrors(inContext);
	// Flushed last, because the error is read above and the error handling may still need it.
	if (task)
		task->FlushErrors();
	if (inContext)
		inContext->SetOwnErrorCode(0);
	return false;
}

bool VFormListContext::DeleteRecordAt(int32_t inRow) { return DeleteListRecordAt(GetTableContext(), inRow, GetWindow(), GetLanguageContext()); }

bool VFormListContext::DeleteRecordsOfSet(VUserSet* inSet)
{
	auto* table = dynamic_cast<VDBTableContext_dbqz_Table*>(GetTableContext());
	if (!table || !inSet)
		return false;
	// Read before the deletion, which may change the set; the alert and the result both depend on
	// it.
	const sLONG before = inSet->CountRecords();
	sLONG remaining = 0;
	const bool done = table->DeleteRecordsOfNamedSet(*inSet, remaining);
	if (remaining > 0)
		ShowAlertFromList(GetWindow(), 154, before == 1 ? 2 : 1);
	// A partial deletion counts as one: with 5 records before and 2 remaining the alert is shown
	// and the answer is true, so the caller still runs AfterDeletion. If all 5 remain the answer
	// is false.
	return done && remaining < before;
}

void VFormListContext::AfterDeletion()
{
	// No redraw is asked for here because InvalidateAll at the end covers it.
	ClearHighlight(false);
	fFailedRows.clear();
	(void)SendListEvent(kFormEventSelectionChange);
	UpdateObjects();
	(void)Synchronize();
	InvalidateAll();
}

// --- Standard actions

bool VFormListContext::HandleListAction(const VString& inAction)
{
	// The answer tells whether the action is one of the list's, not whether it did anything: a
	// deletion refused at the question still gives true.
	const std::string action = inAction.ToUTF8();
	if (action == "selectAll") {
		SelectAll();
		return true;
	}
	if (action == "clear" || action == "deleteSubrecord") {
		(void)DeleteHighlighted(true);
		return true;
	}
	if (action == "addSubrecord") {
		if (fEnterableInList)
			(void)AddRowInList();
		else
			(void)OpenNewRecord(1);
		return true;
	}
	if (action == "editSubrecord" || action == "displaySubrecord") {
		const int32_t row = GetFirstHighlightedRow();
		if (row >= 0) {
			// Set before the call because OpenRowRecord reads it to choose between modifying and
			// read-only. It keeps this value after the input ends.
			SetOpenEditable(action == "editSubrecord");
			(void)OpenRowRecord(row, 1);
		}
		return true;
	}
	return false;
}

void VFormListContext::UpdateListActionStates(VQzActionUIStateCollection& ioCollection)
{
	const bool highlighted = !IsHighlightEmpty();
	const bool modify = IsEntryModifying();
	auto set = [&ioCollection](const char* inAction, bool inEnabled) {
		// An action missing from the collection is skipped and not added.
		auto entry = ioCollection.Find(VString(inAction));
		if (entry != ioCollection.end())
			entry->SetEnabled(inEnabled);
	};
	set("selectAll", true);
	set("clear", IsDeleteByKey() && highlighted);
	set("deleteSubrecord", modify && highlighted);
	set("editSubrecord", modify && highlighted);
	set("displaySubrecord", highlighted);
	set("addSubrecord", modify);
}

// --- Following the table context

void VFormListContext::RequestScroll(int32_t inRow, bool inToTop)
{
	// Only notes the request, which Synchronize carries out; a later request replaces an earlier
	// one. The row counts from 1. Kind 3 puts it at the top, 2 brings it into view and 1, chosen
	// for -1, goes to the first highlighted row.
	fScrollRequestRow = inRow;
	fScrollRequest = inToTop ? 3 : (inRow == -1 ? 1 : 2);
}

bool VFormListContext::Synchronize()
{
	(void)EndRowEditingIfRecordChanged();
	VDBTableContext* table = GetTableContext();
	if (!table)
		return false;
	bool changed = false;
	bool scrollTop = false;
	const uint32_t stamp = table->GetSelectionStamp();
	const bool selectionChanged = stamp != fSelectionStamp;
	// Shared by the branches below: it records the new selection stamp, forgets the failed rows,
	// whose numbers belonged to the old selection, and recomputes the height for the new record
	// count.
	auto noteSelection = [&]() {
		fSelectionStamp = stamp;
		fFailedRows.clear();
		RecomputeContentHeight();
		changed = true;
	};
	VUserSet* set = fHighlightMode == 2 ? GetHighlightSet() : nullptr;
	if (fHighlightMode == 1) {
		if (selectionChanged)
			noteSelection();
		// In mode 1 the highlight follows the table's current position. A move within an unchanged
		// selection redraws the rows but is not counted in the returned value.
		const int32_t position = int32_t(table->GetPositionInSelection());
		if (position != fSelectedRow) {
			fSelectedRow = position;
			if (!changed)
				InvalidateRows();
		}
	} else if (set && set->GetStamp() != fHighlightStamp) {
		// The set was changed elsewhere. Its highlight is kept even if the selection changed as
		// well, unlike in the next branch.
		fHighlightStamp = int32_t(set->GetStamp());
		if (selectionChanged)
			noteSelection();
		changed = true;
		// The set's flag asks for its first highlighted row to be shown, but a scroll request
		// already waiting takes precedence.
		if (set->GetFlag())
			fScrollRequest = fScrollRequest ? fScrollRequest : 1;
	} else if (selectionChanged) {
		// The selection changed while no new highlight was given for it, so the old highlight is
		// dropped and the list goes back to its top.
		noteSelection();
		if (set) {
			set->ClearRecords();
			fHighlightStamp = int32_t(set->GetStamp());
		} else
			fSelectedRow = -1;
		scrollTop = true;
	}
	if (changed || fScrollRequest) {
		// A kept click holds window coordinates, which may fall on another row after a change or a
		// scroll, so it is discarded.
		fPendingClick = KeptClick();
		if (changed)
			InvalidateAll();
	}
	// The request is copied and cleared before it is carried out, so it is served once even if
	// scrolling leads back here.
	const int32_t request = fScrollRequest;
	const int32_t row = fScrollRequestRow;
	fScrollRequest = 0;
	fScrollRequestRow = -1;
	if (request == 1)
		ScrollToFirstHighlighted();
	else if (request == 2) {
		const int32_t target = row == -1 ? GetFirstHighlightedRow() + 1 : row;
		if (target >= 1)
			ScrollToRow(target - 1);
	} else if (request == 3) {
		// The offset is that of the rows above: row 3 at a height of 20 scrolls to 40. A row
		// outside 1 to the record count is ignored.
		if (row >= 1 && row <= GetRecordCount())
			(void)ScrollVerticallyTo((row - 1) * GetRowHeight(true));
	} else if (scrollTop)
		(void)ScrollVerticallyTo(0);
	return changed;
}

int32_t GetListPositionInForm(VDBLanguageContext* inContext)
{
	if (GetCurrentFormEvent(inContext) != kFormEventDisplayDetail)
		return 0;
	// A record list box's row being displayed.
	if (saisierec* entry = saisierec::GetRunningEntry(inContext); entry && entry->GetDisplayedRow() > 0)
		return entry->GetDisplayedRow();
	// A list registered by StRunningList comes before the form of the running entry, since it runs
	// its methods inside that entry.
	VFormListContext* list = StRunningList::Find(inContext);
	if (!list) {
		saisierec* entry = saisierec::GetRunningEntry(inContext);
		list = entry ? dynamic_cast<VFormListContext*>(entry->GetFormContext()) : nullptr;
	}
	if (!list)
		return 0;
	// The row whose objects are shown is preferred to the table's position. Both count from 0, so
	// 1 is added, and a position of -1 gives 0.
	if (list->GetObjectRow() >= 0)
		return list->GetObjectRow() + 1;
	VDBTableContext* table = list->GetTableContext();
	return table ? int32_t(table->GetPositionInSelection()) + 1 : 0;
}

namespace {

// A stack for each thread, with the innermost running list at its end. The pointers are not owned,
// so a list must outlive its entry.
thread_local std::vector<std::pair<VDBLanguageContext*, VFormListContext*>> sRunningLists;

} // namespace

StRunningList::StRunningList(VDBLanguageContext* inContext, VFormListContext* inList) { sRunningLists.emplace_back(inContext, inList); }

// Removes the last entry without looking at it, so these objects must be destroyed in reverse
// order of creation and on the same thread, as local variables are.
StRunningList::~StRunningList() { sRunningLists.pop_back(); }

VFormListContext* StRunningList::Find(VDBLanguageContext* inContext)
{
	VDBLanguageContext* effective = inContext ? inContext->GetEffectiveContext() : nullptr;
	// Searched from the end, so the innermost list wins. Two different contexts match when they
	// have the same effective context.
	for (auto it = sRunningLists.rbegin(); it != sRunningLists.rend(); ++it)
		if (it->first == inContext || (it->first && it->first->GetEffectiveContext() == effective))
			return it->second;
	return nullptr;
}
