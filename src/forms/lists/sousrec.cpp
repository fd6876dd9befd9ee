// The subform's list context: made from the subform object's description, its rows' methods
// run in the list itself, its input form and records through the list interface.

#include "forms/lists/sousrec.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/VDrawListFormIterator.h"
#include "forms/lists/VFormList_resource.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "database/access/VDBBaseContext.h"
#include "language/context/VDBLanguageContext.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSubTableValue.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"

using namespace ulmo;

namespace {

// A subform list's row walk: each row's display event goes to the list's own methods.
class VDrawSubformListIterator final : public VDrawListFormIterator {
public:
	VDrawSubformListIterator(sousrec* inList, int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents)
		: VDrawListFormIterator(inList, true, inFirstRow, inRowCount, inRunDisplayEvents)
		, fSubformList(inList)
	{
	}
	// Rows belong to the detail band, so the event goes to that band's objects first and to the
	// form method only if they answer 0.
	int32_t RunRowDisplayEvent() override { return fSubformList->RunListEvent(kFormEventDisplayDetail, true); }

private:
	sousrec* fSubformList;
};

// The form of a table context's designation (a form file's or a form list's id).
bool FindFormOfDesignation(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, sLONG inDesignation, VFormInfo& outForm)
{
	// A designation is tried as a form file's first, and its path then decides alone. Otherwise it
	// is a form id, where 0 means that no form is set. The table number that the id lookup gives
	// back is not used.
	VString path;
	if (GetFormFileOfDesignation(inDesignation, path))
		return inDatabase->FindFormInfo(inTable, path, outForm);
	sWORD table = 0;
	return inDesignation != 0 && inDatabase->GetFormInfoByID(inDesignation, outForm, &table);
}

} // namespace

// VFormContext is a virtual base, so this class has to construct it itself, with the same
// database, language context and table as the list context. The parent context is read at once and
// must not be null, while inParent may be.
sousrec::sousrec(saisierec* inParent, VFormObject_Subform_list* inObject, VFormContext* inParentContext, VDBQzTableProxy* inTable)
	: VFormContext(inParentContext->GetDatabase(), inParentContext->GetLanguageContext(), inTable, true)
	, VFormListContext(inParentContext->GetDatabase(), inParentContext->GetLanguageContext(), inTable)
	, fParent(inParent)
	, fSubformObject(inObject)
	, fParentContext(inParentContext)
{
	// The list's form context works for the parent's data-entry context: its objects take the
	// focus and the keys there when a row is edited in place.
	SetSaisierec(inParent);
}

sousrec::~sousrec() = default;

VFormObject* sousrec::GetSubformObject() const { return fSubformObject; }

bool sousrec::LoadRowRecord(int32_t inRow, bool, bool)
{
	UseInputFormOfTable();
	// The former row's snapshot goes before the move, so a load that fails leaves nothing that
	// could later be restored.
	DropSavedRecord();
	VDBTableContext* table = GetTableContext();
	if (!table || !table->GoToSelectedRecord(inRow, 3))
		return false;
	// A subrecord lives in the parent's subtable value only: its values at opening are kept
	// so that a cancelled input can give them back.
	auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(table);
	CDBQzSubTableValue* value = subtable ? subtable->GetValue() : nullptr;
	VDBRecord* current = table->GetCurrentRecord();
	CDBQzRecord* engine = current ? current->GetEngineRecord() : nullptr;
	// For a plain table's record there is no subtable value, so nothing is saved and the load
	// still succeeds. The record is kept only along with a snapshot; RestoreSavedRecord needs
	// both.
	if (value && engine) {
		VError err = VE_OK;
		fSavedSnapshot = VRefPtr<CDBQzRecord>(value->TakeSnapshot(engine, &err), false);
		if (fSavedSnapshot)
			fSavedRecord = VRefPtr<VDBRecord>(current);
	}
	return true;
}

bool sousrec::CreateRecord(bool)
{
	UseInputFormOfTable();
	DropSavedRecord();
	VDBTableContext* table = GetTableContext();
	if (!table)
		return false;
	// A subrecord is saved on creation and already has its row; a table's new record stays unsaved
	// until it is accepted. AcceptDetailRow and DropDetailRowChanges treat the two apart for this
	// reason.
	if (table->IsSubTable())
		return table->CreateAndSaveRecord();
	// Mode 3 loads the new record's related one records with it.
	return table->CreateRecord(3);
}

void sousrec::RestoreSavedRecord()
{
	VDBTableContext* table = GetTableContext();
	auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(table);
	CDBQzSubTableValue* value = subtable ? subtable->GetValue() : nullptr;
	VDBRecord* current = table ? table->GetCurrentRecord() : nullptr;
	CDBQzRecord* engine = current ? current->GetEngineRecord() : nullptr;
	// The old values go back only into the record they were taken from. If the snapshot is of row
	// 2 and row 3 has become current, nothing is written; the snapshot is dropped all the same, so
	// a second call does nothing.
	if (fSavedSnapshot && fSavedRecord && value && engine && engine == fSavedRecord->GetEngineRecord())
		(void)value->RestoreSnapshot(engine, *fSavedSnapshot);
	DropSavedRecord();
}

void sousrec::DropSavedRecord()
{
	fSavedRecord = VRefPtr<VDBRecord>();
	fSavedSnapshot = VRefPtr<CDBQzRecord>();
}

bool sousrec::OpenRowRecord(int32_t inRow, int32_t)
{
	// Row -1 is kNewSubrecordRow, so without this test a request for "no row" would create a
	// record.
	if (inRow < 0)
		return false;
	return EnterSubrecordRow(inRow, 1);
}

bool sousrec::OpenNewRecord(int32_t)
{
	return EnterSubrecordRow(kNewSubrecordRow, 1);
}

// Leads both existing and new rows into the child context: the open row is committed, the wanted
// record is made current, then the open child takes it or a new child is opened. Without a parent
// entry context there is nowhere to open one, and the answer is false.
bool sousrec::EnterSubrecordRow(int32_t inRow, int32_t inPage)
{
	VDBTableContext* table = GetTableContext();
	if (!fParent || !table)
		return false;
	saisierec* child = fParent->GetChildContext();
	const bool isNew = inRow == kNewSubrecordRow;
	if (child) {
		// The open row ends accepted (its changes kept) before the next one is taken.
		(void)fParent->CommitSubrecord();
		(void)NotifyCloseDetail();
	}
	// A new row needs a parent record that may be changed; an existing one has to lie within the
	// list. The count is read after the commit above, so it includes what that commit added.
	if (isNew ? !IsEntryModifying() || !CreateRecord(true) : inRow >= GetRecordCount() || !LoadRowRecord(inRow, IsOpenEditable(), true)) {
		// The child's former row is already committed and there is no other to show, so the child
		// is closed too.
		if (child)
			(void)fParent->CloseSubrecord();
		return false;
	}
	// Set before the child is involved, because a failed opening goes through
	// DropDetailRowChanges, which reads it to choose between discarding a new record and restoring
	// an old one.
	fEnteredNew = isNew;
	(void)NotifyOpenDetail();
	InvalidateAll();
	if (child)
		return child->AcceptSubrecord(isNew);
	const bool modify = isNew || IsOpenEditable();
	// When the child does not open, the record made current above is undone as for a cancelled
	// input.
	if (!fParent->OpenSubrecord(table, this, fSubformObject, isNew, modify, true, inPage)) {
		DropDetailRowChanges();
		return false;
	}
	// Only a freshly opened child gets here. It is given this list, whose IDetailHandler methods
	// serve the rows it enters.
	if (saisierec* opened = fParent->GetChildContext())
		opened->SetSubrecordList(this);
	return true;
}

VDBTableContext* sousrec::GetDetailSelection() { return GetTableContext(); }

bool sousrec::EditDetailRow(int32_t inPosition, int32_t inPage)
{
	// Negative positions are refused here too, or -1 would add a row.
	return inPosition >= 0 && EnterSubrecordRow(inPosition, inPage);
}

bool sousrec::AddDetailRow(int32_t inPage)
{
	return EnterSubrecordRow(kNewSubrecordRow, inPage);
}

void sousrec::EndDetailEditing(bool)
{
	(void)Synchronize();
	InvalidateAll();
}

bool sousrec::DeleteDetailRow(int32_t inPosition)
{
	VDBTableContext* table = GetTableContext();
	if (!table || inPosition < 0 || inPosition >= GetRecordCount())
		return false;
	// The list is synchronized and repainted even when the deletion fails; only the answer tells
	// the two apart.
	const bool deleted = table->DeleteRecordAt(inPosition, 1);
	(void)Synchronize();
	InvalidateAll();
	return deleted;
}

// Ends an input whose changes stay. A new record joins the selection only if it is a table's, has
// really been saved (it is no longer new) and has no position there yet, so it is not listed
// twice. Subrecords need no such step, their row being there since creation.
void sousrec::AcceptDetailRow()
{
	// Dropped first, so that no later restore can undo the accepted values.
	DropSavedRecord();
	VDBTableContext* table = GetTableContext();
	// A new record of a table joins the list once saved.
	if (fEnteredNew && table && !table->IsSubTable() && table->HasCurrentRecord() && !table->IsCurrentRecordNew() && table->GetPositionInSelection() < 0)
		(void)table->AddRecordToSelection(table->GetCurrentRecordNumber());
	fEnteredNew = false;
	(void)Synchronize();
	InvalidateAll();
}

void sousrec::DropDetailRowChanges()
{
	VDBTableContext* table = GetTableContext();
	if (fEnteredNew) {
		// A table's new record was never saved; a subtable's goes with its row afterwards.
		DropSavedRecord();
		// Unloads only a record that is still new; a saved one must not be discarded here.
		if (table && !table->IsSubTable() && table->IsCurrentRecordNew())
			(void)table->UnloadCurrentRecord(false);
	} else {
		RestoreSavedRecord();
	}
	fEnteredNew = false;
	(void)Synchronize();
	InvalidateAll();
}

void sousrec::DetailClosed()
{
	(void)NotifyCloseDetail();
}

bool sousrec::IsEntryModifying() const
{
	// Every condition must hold: an entry context, a parent table open for writing, and a current
	// parent record that is not locked. EnterSubrecordRow asks this before it creates a row, but
	// not before it opens an existing one.
	VDBTableContext* parent = fParentContext ? fParentContext->GetTableContext() : nullptr;
	return fParent && parent && !parent->IsReadOnly() && parent->HasCurrentRecord() && !parent->IsCurrentRecordLocked();
}

int32_t sousrec::SendListEvent(int32_t inEvent)
{
	int32_t answer = 0;
	{
		// The inner block ends the list's turn as running list before the parent is asked, so the
		// subform object's method runs in the parent's setting and not in the list's.
		StRunningList running(GetLanguageContext(), this);
		FormHeaderRecord* form = GetFormHeader(GetFormRecord());
		if (form && IsEventInSet(form->fEvents, inEvent))
			answer = ExecuteFormMethod(inEvent);
	}
	// Any answer other than 0 from the list form's method settles the event: after -1, say, the
	// object's method in the parent is not called.
	if (answer == 0 && fParent && fSubformObject && fSubformObject->HasEvent(inEvent))
		answer = fParent->DispatchFormEvent({ inEvent, fSubformObject, false, true });
	return answer;
}

void sousrec::PlaceInParent()
{
	if (!fSubformObject)
		return;
	const MacRect rect = fSubformObject->GetRect();
	SetOrigin(int16_t(rect.fLeft), int16_t(rect.fTop));
	SetWindowSize(int16_t(rect.fRight - rect.fLeft), int16_t(rect.fBottom - rect.fTop));
}

void sousrec::TakeMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	// The list is placed anew at each click or key, since the point is in parent coordinates and
	// is judged against the list's origin.
	PlaceInParent();
	HandleMouseDown(inX, inY, inModifiers, inClickCount, false);
	InvalidateAll();
}

bool sousrec::TakeKeyDown(uint32_t inKey, uint32_t inModifiers)
{
	PlaceInParent();
	const bool taken = HandleKeyDown(inKey, inModifiers, uint32_t(VSystem::GetCurrentTicks()));
	// A key the list does not take is left to the caller, without a repaint; a click repaints in
	// any case.
	if (taken)
		InvalidateAll();
	return taken;
}

VDrawListFormIterator* sousrec::NewDrawIterator(int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents)
{
	return new VDrawSubformListIterator(this, inFirstRow, inRowCount, inRunDisplayEvents);
}

void sousrec::AdjustListSettings()
{
	// The inherited rules come first: they settle the markers, of which the fourth is copied into
	// the first just below.
	VFormListContext::AdjustListSettings();
	// No footer band: the footer ends where the break does.
	SetListMarker(0, GetListMarkers()[3]);
	// A table reference of 0 makes CreateSubformContext return null, which is how subforms inside
	// this list stay empty.
	for (VFormObject* object : GetCurrentObjects())
		if (object->GetKind() == kRecordKindSubform)
			if (ObjectDescriptionRecord* record = object->GetRecord())
				record->fTable = 0;
}

void sousrec::InvalidateAll()
{
	// The list is drawn inside the parent's form, so it is the parent that is repainted.
	if (fParent)
		fParent->Invalidate();
}

void sousrec::UseInputFormOfTable()
{
	VDBTableContext* table = GetTableContext();
	if (!table || !fSubformObject)
		return;
	// The subform's own detail form wins over any input form set before. One with a positive id is
	// named by that id, one without by the designation of its file name.
	if (const VFormInfo* detail = fSubformObject->GetDetailFormInfo()) {
		table->SetInputFormID(detail->fID > 0 ? detail->fID : GetFormFileDesignation(fSubformObject->GetDetailFormName()));
		return;
	}
	// An input form already chosen for the table context is kept; the table's default only fills
	// the gap.
	if (table->GetInputFormID() != 0)
		return;
	VQzDatabase* database = GetDatabase();
	auto* list = database ? dynamic_cast<VFormList_resource*>(database->GetTableFormList(GetTableNumber(GetTable()))) : nullptr;
	if (list)
		table->SetInputFormID(list->GetInputFormID());
}

int16_t sousrec::GetSubformTableReference() const
{
	ObjectDescriptionRecord* record = fSubformObject ? fSubformObject->GetRecord() : nullptr;
	return record ? int16_t(record->fTable) : 0;
}

// Works in three steps: the point must lie in the rows' area, then the row follows from its
// height, then the row's objects are tried. With the subform's top at 100, a parent scroll of 40,
// a header of 20, a list scroll of 15 and rows of 25, y = 130 gives an origin of 60, an offset of
// 130 - 80 + 15 = 65, and row 65 / 25 = 2.
int32_t sousrec::FindRowObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject) const
{
	if (outObject)
		*outObject = nullptr;
	if (!fSubformObject)
		return -1;
	const MacRect rect = fSubformObject->GetRect();
	const int32_t originLeft = rect.fLeft - (fParentContext ? fParentContext->GetScrollX() : 0);
	const int32_t originTop = rect.fTop - (fParentContext ? fParentContext->GetScrollY() : 0);
	const int32_t width = rect.fRight - rect.fLeft;
	const int32_t height = rect.fBottom - rect.fTop;
	// Left and top edges belong to the area, right and bottom ones do not. A point in the header
	// is outside the rows.
	if (inX < originLeft || inX >= originLeft + width || inY < originTop + GetHeaderMarker() || inY >= originTop + height)
		return -1;
	const int32_t offset = inY - (originTop + GetHeaderMarker()) + GetScrollY();
	const int32_t row = offset / GetRowHeight(true);
	if (row >= GetRecordCount())
		return -1;
	if (!outObject)
		return row;
	// The header is not added here because the objects' own coordinates already count it. In the
	// example above row 2 has rowTop 60 + 50 - 15 = 95, and an object at 22 is found from 117 on.
	const int32_t rowTop = originTop + row * GetRowHeight(true) - GetScrollY();
	for (VFormObject* object : GetCurrentObjects()) {
		if (!LiesInDetailArea(*object))
			continue;
		const MacRect own = object->GetRect();
		const int32_t left = originLeft + own.fLeft - GetScrollX();
		const int32_t top = rowTop + own.fTop;
		if (inX < left || inX >= left + (own.fRight - own.fLeft) || inY < top || inY >= top + (own.fBottom - own.fTop))
			continue;
		// An object that does not qualify is passed over and the search goes on, so one lying
		// beneath it can still be found. With none, the row is returned and outObject stays null.
		if (inEnterableOnly ? object->CanTakeFocus(0, row, nullptr, true) : !object->IsHidden()) {
			*outObject = object;
			break;
		}
	}
	return row;
}

int32_t sousrec::RunListEvent(int32_t inEvent, bool inDetail)
{
	StRunningList running(GetLanguageContext(), this);
	int32_t answer = 0;
	// The loop runs to its end, but after the first answer other than 0 no further method is
	// called, the form method below included.
	for (VFormObject* object : GetCurrentObjects())
		if (answer == 0 && LiesInDetailArea(*object) == inDetail && object->HasEvent(inEvent))
			answer = object->ExecuteObjectMethod(inEvent);
	FormHeaderRecord* form = GetFormHeader(GetFormRecord());
	if (answer == 0 && form && IsEventInSet(form->fEvents, inEvent))
		answer = ExecuteFormMethod(inEvent);
	return answer;
}

void sousrec::DrawInRect(VGraphicContext& inContext, const MacRect& inRect)
{
	SetOrigin(inRect.fLeft, inRect.fTop);
	SetWindowSize(int16_t(inRect.fRight - inRect.fLeft), int16_t(inRect.fBottom - inRect.fTop));
	const VRect bounds{ double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) };
	// The clip keeps the rows inside the subform's rectangle. Restoring the state lifts it again
	// for the rest of the parent's drawing, so nothing may return between the two.
	inContext.SaveState();
	inContext.ClipRect(bounds);
	// The header event runs before the drawing, so what its methods change is already seen in this
	// pass.
	if (!AreDisplayEventsStopped())
		(void)RunListEvent(kFormEventHeader, false);
	DrawList(&inContext, VRegion(bounds), false, true);
	inContext.RestoreState();
}

sousrec* CreateSubformContext(saisierec* inParent, VFormObject_Subform_list* inObject, const VFormInfo* inForm)
{
	VFormContext* parent = inObject ? inObject->GetContext() : nullptr;
	ObjectDescriptionRecord* record = inObject ? inObject->GetRecord() : nullptr;
	if (!parent || !record || inObject->GetKind() != kRecordKindSubform)
		return nullptr;
	VQzDatabase* database = parent->GetDatabase();
	// The sign chooses the meaning: 5 is field 5 of the parent's table, which has to be a subtable
	// field, and -3 is table 3.
	const int16_t reference = int16_t(record->fTable);
	if (reference == 0 || !database)
		return nullptr;
	VDBQzTableProxy* table = nullptr;
	if (reference > 0) {
		if (!parent->GetTable() || !IsSubtableField(parent->GetTable(), reference))
			return nullptr;
		table = GetSubtableProxy(parent->GetTable(), reference);
	} else {
		table = database->GetTableProxy(sWORD(-reference));
		if (table && (!table->IsValid() || table->IsTrashed()))
			table = nullptr;
	}
	if (!table)
		return nullptr;
	// A subtable of a table the process holds read-only shows no list.
	if (reference > 0) {
		VDBTableContext* subtable = nullptr;
		if (VDBLanguageContext* language = parent->GetLanguageContext())
			if (VDBBaseContext* base = language->GetBaseContext())
				subtable = base->RetainTableContext(table);
		// The state is read while the context is still retained. When no context can be had, the
		// table does not count as read-only.
		const bool readOnly = subtable && subtable->IsReadOnlyState();
		ReleaseRefCountable(&subtable);
		if (readOnly)
			return nullptr;
	}
	VFormInfo form;
	if (inForm) {
		form = *inForm;
	} else {
		VDBTableContext* context = nullptr;
		if (VDBLanguageContext* language = parent->GetLanguageContext())
			if (VDBBaseContext* base = language->GetBaseContext())
				context = base->RetainTableContext(table);
		// With no form given, the table context's output form is used. A missing context gives 0,
		// for which no form is found, and the list is not made.
		const sLONG designation = context ? context->GetOutputFormID() : 0;
		ReleaseRefCountable(&context);
		if (!FindFormOfDesignation(database, table, designation, form))
			return nullptr;
	}
	if (!form.CheckAccess())
		return nullptr;
	auto* list = new sousrec(inParent, inObject, parent, table);
	list->SetHighlightMode(record->fSelectionMode);
	list->SetEnterableInList((record->fSubformFlags & kSubformEnterable) != 0);
	// Only the values tested here give an action: 12 and 30 for a row, 14 for the empty area. Any
	// other leaves the action's name empty.
	list->SetDoubleClickActions(VString(record->fRowDoubleClickAction == 12 ? "editSubrecord" : record->fRowDoubleClickAction == 30 ? "displaySubrecord" : ""),
		VString(record->fEmptyAreaDoubleClickAction == 14 ? "addSubrecord" : ""));
	// The list's methods have a form data object of their own.
	list->SetFormData(nullptr);
	// The list is still owned here, so it is deleted when its form does not load; on success it
	// passes to the caller.
	if (!list->GetTableContext() || !list->LoadForm(form, VString(), true, true, 0)) {
		delete list;
		return nullptr;
	}
	return list;
}
