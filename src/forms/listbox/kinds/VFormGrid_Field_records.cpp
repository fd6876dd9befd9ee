// The record list box as a list of records that the record input form opens, adds to and
// deletes from, its subrecord actions and the event information of its collection rows.

#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"
#include "forms/listbox/kinds/VGridSetCache.h"
#include "forms/listbox/kinds/VGridSetContext.h"
#include "forms/lists/VFormListContext.h"

#include "database/access/VDBTableContext.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/dialogs/Alerts.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

// Load modes of a row's record: for writing, or read-only.
constexpr sLONG kLoadForWriting = 3;
constexpr sLONG kLoadReadOnly = 7;
// A new record made current for entry.
constexpr sLONG kNewRecordMode = 3;

} // namespace

// --- List of records

VDBTableContext* VFormGrid_Field::GetTableContext() const
{
	// A selection context is built for each call, so the answer follows the source as it is now.
	// Without a form language, for a collection or for an invalid source it is null, and callers
	// must test for that.
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	return selection && !selection->IsCollection() && selection->IsValid() ? selection->GetTableContext() : nullptr;
}

bool VFormGrid_Field::LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify)
{
	VDBTableContext* table = GetTableContext();
	if (!table)
		return false;
	// inRow goes through as the 0-based position in the selection. The open event that follows
	// does not depend on the load: it is signalled even when the record could not be loaded, and
	// only the returned value tells the two apart.
	const bool loaded = table->GoToSelectedRecord(inRow, inModifiable ? kLoadForWriting : kLoadReadOnly);
	if (inNotify)
		(void)NotifyOpenDetail();
	return loaded;
}

bool VFormGrid_Field::CreateRecord(bool inNotify)
{
	VDBTableContext* table = GetTableContext();
	if (!table || !table->CreateRecord(kNewRecordMode))
		return false;
	// Unlike loading a row, a failed creation has already returned here, so the event is signalled
	// only with a new record in place.
	if (inNotify)
		(void)NotifyOpenDetail();
	return true;
}

// Whether the record opens modifiable is read from the list's open mode at this moment, so a
// caller wanting another mode must set it first.
bool VFormGrid_Field::OpenRowRecord(int32_t inRow, int32_t) { return OpenDetailForm(*this, false, inRow, IsOpenEditable(), true); }

bool VFormGrid_Field::OpenNewRecord(int32_t) { return OpenDetailForm(*this, true, -1, true, true); }

bool VFormGrid_Field::Refresh(bool inTakeFocus)
{
	// This only counts a reload request; the rows themselves are read at the next refresh pass,
	// not during this call.
	SelectionLookChanged();
	saisierec* entry = GetSaisierec();
	if (entry)
		entry->ActivateForm();
	if (inTakeFocus && entry) {
		entry->RequestFocus(this);
		// Positions are 0-based and rows 1-based: position 4 is row 5, while -1 becomes row 0 and
		// is skipped. A current row that is already highlighted is not clicked again, which leaves
		// a highlight of several rows as it is.
		const int32_t row = GetCurrentPosition() + 1;
		if (row >= 1 && !IsRowSelected(row)) {
			(void)ClickRow(row, kGridClickPlain, false, true);
			(void)RevealCell(row, false, 1);
		}
	}
	InvalidateCache();
	return true;
}

bool VFormGrid_Field::DeleteRowRecord(int32_t inRow)
{
	return DeleteListRecordAt(GetTableContext(), inRow, GetAlertWindow(), GetContext() ? GetContext()->GetLanguageContext() : nullptr);
}

int32_t VFormGrid_Field::NotifyOpenDetail() { return SignalEvent(kFormEventOpenDetail); }

int32_t VFormGrid_Field::NotifyCloseDetail() { return SignalEvent(kFormEventCloseDetail); }

VWindow* VFormGrid_Field::GetAlertWindow() const
{
	const saisierec* entry = GetSaisierec();
	return entry ? entry->GetWindow() : nullptr;
}

// --- Subrecord actions

bool VFormGrid_Field::HandleSubrecordAction(const VString& inName)
{
	if (inName == StandardActions::kActionEditSubrecord || inName == StandardActions::kActionDisplaySubrecord) {
		const int32_t position = GetCurrentPosition();
		if (position >= 0) {
			// Must precede the opening, which reads this mode. It is the sole difference between
			// the two actions.
			SetOpenEditable(inName == StandardActions::kActionEditSubrecord);
			(void)OpenRowRecord(position, 1);
		}
		return true;
	}
	if (inName == StandardActions::kActionDeleteSubrecord) {
		(void)DeleteSelectedRecords(true);
		return true;
	}
	if (inName == StandardActions::kActionAddSubrecord) {
		(void)OpenNewRecord(1);
		return true;
	}
	return false;
}

bool VFormGrid_Field::DeleteSelectedRecords(bool inConfirm)
{
	const int32_t count = CountSelectedRows();
	if (count < 1)
		return false;
	// An open cell editor is closed before the question is asked, so it stays closed even if the
	// user then declines.
	int32_t editedColumn = 0, editedRow = 0;
	if (GetEditedCell(editedColumn, editedRow))
		(void)CloseCellEditor(editedColumn, false, false, true);
	if (inConfirm && !AskYesNo(VString(), RecordDeletionQuestion(count)))
		return false;
	// A collection has no table, so nothing is deleted for it, yet the form is still activated and
	// the answer is true.
	VDBTableContext* table = GetTableContext();
	const std::unique_ptr<VGridSelectionContext> selection = table ? MakeSelectionContext() : nullptr;
	if (selection) {
		const std::unique_ptr<VGridSetContext> set = MakeSetContext(*selection);
		// Counted before the deletion because the alert depends on how many were highlighted, not
		// on how many stayed: one highlighted and held picks 2, three highlighted with one held
		// picks 1.
		const int32_t highlighted = set->CountSelected();
		int32_t left = 0;
		if (set->DeleteRecords(*table, left) && left > 0)
			ShowAlertFromList(GetAlertWindow(), 154, highlighted == 1 ? 2 : 1);
	}
	if (saisierec* entry = GetSaisierec())
		entry->ActivateForm();
	return true;
}

bool VFormGrid_Field::RunDoubleClickAction() { return HandleSubrecordAction(fDoubleClickActionName); }

// Subrecord names are tried first, and since they answer true even when nothing was done, the base
// class never sees them.
bool VFormGrid_Field::HandleAction(const VString& inAction) { return HandleSubrecordAction(inAction) || VFormGrid_Rows::HandleAction(inAction); }

void VFormGrid_Field::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	if (!HasFocus())
		return;
	VFormGrid_Rows::UpdateActionStates(ioCollection);
	ioCollection.SetActionEnabled(StandardActions::kActionAddSubrecord, true);
	// Read from the cached flags rather than by counting the set; without a cache the three
	// actions are disabled.
	const bool highlighted = fSetCache && fSetCache->HasSelectedRow();
	for (const VString& action : { StandardActions::kActionEditSubrecord, StandardActions::kActionDisplaySubrecord, StandardActions::kActionDeleteSubrecord })
		ioCollection.SetActionEnabled(action, highlighted);
}

// --- Event information

void VFormGrid_Field::FillEventInfo(int32_t inX, int32_t inY, VJSONObject& ioInfo) const
{
	VFormGrid_Rows::FillEventInfo(inX, inY, ioInfo);
	if (!fIsCollection || !fCollection)
		return;
	int32_t column = 0;
	const int32_t row = FindDataCellAt(inX, inY, column);
	// The lower bound is tested before the cast to VSize, and the upper one against the
	// collection's present count. With three elements, row 3 gives index 2 and row 4 adds nothing.
	if (row >= 1 && VSize(row) <= fCollection->GetCount())
		ioInfo.SetProperty(VString("element"), fCollection->GetNth(VSize(row - 1)));
}
