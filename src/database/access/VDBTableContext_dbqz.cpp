// Index of this file (sections marked "// ---"):
//  - Current record
//  - Record stack
//  - Selection
//  - Moves
//  - Making and saving
//  - Deleting
//  - Read-only state
//  - Relation walks
//  - Work over the whole selection

#include "database/access/VDBTableContext_dbqz.h"

#include "database/access/EngineProgress.h"
#include "database/access/EngineQueryBuilding.h"
#include "database/access/FormulaExpressions.h"
#include "database/access/NamedSetRequests.h"
#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "database/access/VNamedSet.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/base/VAssert.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// The messages of the progress sessions of long operations.
VString SelectionTitle(VDBQzTableProxy* inTable)
{
	// Without a table the name stays empty and the title is still built from it.
	VString name, title;
	if (inTable)
		GetTableName(inTable, name);
	GetSelectionProgressTitle(name, title);
	return title;
}

VString DeletionTitle()
{
	VString title;
	GetProgressTitle(kEngineProgressDeletion, title);
	return title;
}

// The message of the database-error list for a record that is not there.
constexpr sLONG kRecordNotFoundMessage = 22;

const VString kLockedSetName("LockedSet");

// Null when there is no current task; the error raisers below then get a null language context.
VDBLanguageContext* CurrentLanguageContext()
{
	VQzTask* task = GetCurrentProcessContext();
	return task ? task->GetLanguageContext() : nullptr;
}

// The language's error for an engine failure of a save, 0 for those it keeps as they are.
int16_t LanguageErrorOfSave(VError inError)
{
	// A nonzero result makes ReportSaveError raise a language error that carries the table's name;
	// with 0 it goes on to decide whether the engine's own error is raised.
	if (inError == VE_DBQZ_DUPLICATE_KEY)
		return kErrorDuplicateKey;
	if (inError == VE_DBQZ_RECORD_GONE)
		return kErrorRecordGone;
	if (inError == VE_DBQZ_DISK_FULL)
		return kErrorDiskFull;
	return 0;
}

} // namespace

// The false given to VRefPtr adopts a reference that is already owned, here the one RetainDBTable
// returned; without it the pointer adds a reference of its own. The same pair of forms is used
// throughout. A null table leaves fEngineTable null, which many methods test first.
VDBTableContext_dbqz_Table::VDBTableContext_dbqz_Table(VDBBaseContext_dbqz* inDatabaseContext, VDBQzTableProxy* inTable)
	: VDBTableContext(inDatabaseContext, inTable)
	, fDatabaseContext(inDatabaseContext)
	, fEngineTable(inTable ? inTable->RetainDBTable() : nullptr, false)
{
}

VDBTableContext_dbqz_Table::~VDBTableContext_dbqz_Table()
{
	// Inside a destructor this resolves to this class's version, which ends by calling the base
	// one. Running it after an earlier explicit call does no harm, since the lists are then empty
	// and the pointers null.
	ReleaseDependencies();
}

void VDBTableContext_dbqz_Table::ReleaseDependencies()
{
	// The subtable contexts are plain pointers that this object does not own, so each is told that
	// its parent goes before the list forgets it.
	for (VDBTableContext_dbqz_SubTable* context : fSubTableContexts)
		context->DetachParent();
	fSubTableContexts.clear();
	fSubTableValues.clear();
	// The walk ends and the stashed copies give up their locks while the objects concerned are
	// still held; dropping the references alone would not make these calls.
	EndWalk();
	ReleaseStashedEngineRecords();
	fPushed.clear();
	fPreparedRecord = nullptr;
	fSelection = nullptr;
	fUserSet = nullptr;
	VDBTableContext::ReleaseDependencies();
}

VDBBaseContext* VDBTableContext_dbqz_Table::GetDatabaseContext() const
{
	return fDatabaseContext;
}

CDBQzBaseContext* VDBTableContext_dbqz_Table::GetEngineContext() const
{
	return fDatabaseContext ? fDatabaseContext->GetEngineContext() : nullptr;
}

// --- Current record

void VDBTableContext_dbqz_Table::SetCurrentRecordAt(sLONG8 inPosition, CDBQzRecord* inRecord)
{
	// The position is set first, even when the record turns out to be the current one already. In
	// that case the wrapper, the record stamp and the subtables stay as they are, so a caller that
	// needs a fresh wrapper over the same engine record must pass null in between, as
	// RestoreEngineRecord does.
	fPosition = inPosition;
	QZ_ASSERT(IsPositionInSelection());
	if (inRecord && inRecord == GetCurrentEngineRecord())
		return;
	if (inRecord) {
		VRefPtr<VDBRecord> record(new VDBRecord_dbqz(this, inRecord), false);
		SetCurrentRecord(record.Get());
	} else {
		UseNullRecord();
	}
	NoteCurrentRecordChange();
}

void VDBTableContext_dbqz_Table::NoteCurrentRecordChange()
{
	// The stamp is part of what GetFieldStamp returns, so field stamps read earlier no longer
	// match, even if the same record comes back.
	++fRecordStamp;
	RefreshSubTables();
	if (fDatabaseContext)
		fDatabaseContext->MarkActivity();
}

const VDBTableContext_dbqz_Table::PushedRecord* VDBTableContext_dbqz_Table::FindPushedEngineRecord(CDBQzRecord* inRecord) const
{
	// Looks at the top of the record stack alone; a record pushed deeper down is not found and
	// TakeRecord then searches the selection for it.
	if (!inRecord || fPushed.empty() || !fPushed.back().fRecord || fPushed.back().fRecord->GetEngineRecord() != inRecord)
		return nullptr;
	return &fPushed.back();
}

void VDBTableContext_dbqz_Table::TakeRecord(VDBRecord* inRecord)
{
	if (inRecord == GetCurrentRecord())
		return;
	CDBQzRecord* engine = inRecord ? inRecord->GetEngineRecord() : nullptr;
	sLONG number = engine ? engine->GetRecordNumber() : -1;
	// The position noted at the push is good only while the selection stamp is the same. Otherwise
	// the record is searched by number: FindRecord counts from 0, so index 4 gives position 5, and
	// -1 for an absent record gives 0.
	const PushedRecord* pushed = FindPushedEngineRecord(engine);
	if (pushed && pushed->fSelectionStamp == GetSelectionStamp()) {
		fPosition = pushed->fPosition;
	} else if (number >= 0 && fSelection) {
		// The engine hands one record after another while the selection stays: its map of
		// positions, made once, finds each.
		fSelection->GetPositionMap();
		fPosition = fSelection->FindRecord(number) + 1;
	} else {
		fPosition = 0;
	}
	QZ_ASSERT(IsPositionInSelection());
	SetCurrentRecord(inRecord);
	NoteCurrentRecordChange();
}

uLONG VDBTableContext_dbqz_Table::GetFieldStamp(sWORD inField) const
{
	// Combines the context's stamp with the record's own field stamp, so that either a change of
	// record or a change of the field shows. With a record stamp of 3 and a field stamp of 5 the
	// result is 0x30005; without a record it is 0x30000.
	uLONG stamp = uLONG(fRecordStamp) << 16;
	CDBQzRecord* record = GetCurrentEngineRecord();
	return record ? record->GetFieldStamp(inField) ^ stamp : stamp;
}

bool VDBTableContext_dbqz_Table::IsCurrentRecordModified(bool inIncludeRelated) const
{
	// A read-only record never counts as modified itself, though its related records are still
	// asked when inIncludeRelated is set.
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (record && !record->IsReadOnly()) {
		if (record->IsModified())
			return true;
		// Lines of its subtables added, changed or deleted change the record too.
		for (const auto& [field, lines] : fSubTableValues)
			if (lines && lines->IsModified())
				return true;
	}
	if (!inIncludeRelated)
		return false;
	// The related contexts are asked with false, so the question goes one level deep and relations
	// that lead back here cannot make it recurse without end. The const_cast is there because the
	// collecting method is not const.
	std::set<VDBTableContext*> related;
	const_cast<VDBTableContext_dbqz_Table*>(this)->CollectOneRelatedContexts(related);
	for (VDBTableContext* context : related) {
		if (context != this && context->IsCurrentRecordModified(false))
			return true;
	}
	return false;
}

bool VDBTableContext_dbqz_Table::IsCurrentRecordLocked() const
{
	// No current record counts as locked, so a caller may take false as proof that a writable
	// record is loaded.
	CDBQzRecord* record = GetCurrentEngineRecord();
	return !record || record->IsReadOnly();
}

bool VDBTableContext_dbqz_Table::UnloadCurrentRecord(bool inKeepPosition)
{
	// Keeping the position also keeps the walk open, so a loop over the selection can let a record
	// go and step on. Otherwise the walk ends and the position goes back to 0, before the
	// selection.
	if (!inKeepPosition)
		EndWalk();
	SetCurrentRecordAt(inKeepPosition ? fPosition : 0, nullptr);
	return true;
}

bool VDBTableContext_dbqz_Table::ResetCurrentRecordState()
{
	if (VDBRecord* record = GetCurrentRecord())
		record->ClearTouchedFields();
	return true;
}

bool VDBTableContext_dbqz_Table::ApplyTableEngineAction()
{
	if (!fEngineTable)
		return false;
	EndWalk();
	return true;
}

bool VDBTableContext_dbqz_Table::ApplyRecordEngineAction()
{
	// A new record is refused and left alone. For another one the lock is given up while the
	// record stays current.
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (!record || record->IsNew())
		return false;
	record->Unlock();
	return true;
}

sLONG VDBTableContext_dbqz_Table::GetLockInfo(sLONG* outProcess, sLONG* outUser, VString* outUserName, VString* outHostName, VString* outProcessName)
{
	// The two numbers are cleared before any return, while the strings are written only when a
	// holder is found. The result is 6 without a record or table, 0 when no other holder is known
	// and 1 when one is.
	if (outProcess)
		*outProcess = 0;
	if (outUser)
		*outUser = 0;
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (!record || !fEngineTable)
		return 6;
	DBQzLockHolder holder;
	// A writable record is ours: its lock is this context's.
	if (record->IsNew() || !record->IsReadOnly() || !record->GetLockHolder(holder))
		return 0;
	// The holder's details come from the bag when it brought one. Otherwise just the user and task
	// names are known, and the process and user numbers stay 0.
	auto* bag = dynamic_cast<VValueBag*>(holder.fExtraData.Get());
	if (bag) {
		if (outProcess)
			bag->GetLong("task_id", *outProcess);
		if (outUser)
			bag->GetLong("userqz_id", *outUser);
		if (outUserName)
			bag->GetString("user_name", *outUserName);
		if (outHostName)
			bag->GetString("host_name", *outHostName);
		if (outProcessName)
			bag->GetString("task_name", *outProcessName);
	} else {
		if (outUserName)
			*outUserName = holder.fUserName;
		if (outProcessName)
			*outProcessName = holder.fTaskName;
	}
	return 1;
}

// --- Record stack

bool VDBTableContext_dbqz_Table::PushRecord()
{
	// The entry holds its own reference to the record, so the record and its unsaved changes
	// outlive UseNullRecord. The subtable values are copied with it, and the two stamps let a
	// later pop tell whether the position and the subtables still fit. The position itself is not
	// changed by the push.
	fPushed.push_back({ VRefPtr<VDBRecord>(GetCurrentRecord()), fPosition, fRecordStamp, GetSelectionStamp(), fSubTableValues, fSubTableRefreshes });
	UseNullRecord();
	++fRecordStamp;
	return true;
}

void VDBTableContext_dbqz_Table::TakePushedPosition(sLONG8 inPosition, uLONG inSelectionStamp)
{
	// The selection changed since the push: the record finds its place in the new one.
	if (inSelectionStamp == GetSelectionStamp())
		fPosition = inPosition;
	else
		PlaceCurrentRecordInSelection();
	QZ_ASSERT(IsPositionInSelection());
}

bool VDBTableContext_dbqz_Table::PopRecord()
{
	if (fPushed.empty())
		return false;
	// The entry is moved out before pop_back destroys it; its record must stay alive until
	// SetCurrentRecord has it.
	PushedRecord top = std::move(fPushed.back());
	fPushed.pop_back();
	// The record current since it was taken back keeps its subrecords as they are now.
	CDBQzRecord* engine = top.fRecord ? top.fRecord->GetEngineRecord() : nullptr;
	if (!engine || engine != GetCurrentEngineRecord())
		fSubTableValues = std::move(top.fSubTableValues);
	// The record must be current before its position is taken, because a changed selection makes
	// TakePushedPosition search by the current record's number.
	SetCurrentRecord(top.fRecord.Get());
	TakePushedPosition(top.fPosition, top.fSelectionStamp);
	// The stamp goes back to its value at the push, so field stamps read before the push match
	// again for an unchanged record. The subtable contexts are refreshed only if a refresh
	// happened in between.
	fRecordStamp = top.fStamp;
	if (top.fSubTableRefreshes != fSubTableRefreshes)
		RefreshSubTableContexts();
	return true;
}

bool VDBTableContext_dbqz_Table::SwapWithPushedRecord()
{
	if (fPushed.empty())
		return false;
	PushedRecord& top = fPushed.back();
	// This reference keeps the outgoing record alive between its replacement as current record and
	// its storing in the stack entry.
	VRefPtr<VDBRecord> current(GetCurrentRecord());
	SetCurrentRecord(top.fRecord.Get());
	top.fRecord = current;
	// Saved before TakePushedPosition overwrites fPosition. The outgoing record is then stored
	// with the present selection stamp, since its position belongs to the selection as it is now.
	sLONG8 position = fPosition;
	TakePushedPosition(top.fPosition, top.fSelectionStamp);
	top.fPosition = position;
	top.fSelectionStamp = GetSelectionStamp();
	std::swap(fRecordStamp, top.fStamp);
	std::swap(fSubTableValues, top.fSubTableValues);
	// The refresh below is done for the incoming record right away, so the entry is marked with
	// the present count and a later pop compares from here.
	top.fSubTableRefreshes = fSubTableRefreshes;
	if (!fSubTableContexts.empty())
		RefreshSubTableContexts();
	return true;
}

bool VDBTableContext_dbqz_Table::DropPushedRecord()
{
	if (fPushed.empty())
		return false;
	fPushed.pop_back();
	return true;
}

bool VDBTableContext_dbqz_Table::StashEngineRecord()
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (!record)
		return false;
	// The copy is separate from the current record, so later edits do not reach it. This stack is
	// independent of the one PushRecord uses, and its copies are unlocked before they are dropped.
	VRefPtr<CDBQzRecord> copy(record->Clone(), false);
	if (!copy)
		return false;
	fStashed.push_back(copy);
	return true;
}

bool VDBTableContext_dbqz_Table::RestoreEngineRecord()
{
	if (fStashed.empty())
		return false;
	// The copy is taken off the stack whether or not a record is current. Without a current record
	// its contents go nowhere, but it is still unlocked and the method returns true.
	VRefPtr<CDBQzRecord> copy = fStashed.back();
	fStashed.pop_back();
	CDBQzRecord* current = GetCurrentEngineRecord();
	if (current) {
		current->TakeContentsFrom(*copy);
		// A new record object over the same engine record: the fields' stamps move.
		VRefPtr<CDBQzRecord> keep(current);
		// Null goes first because SetCurrentRecordAt does nothing more than set the position when
		// given the record that is already current. The extra reference above keeps the engine
		// record alive while its old wrapper is let go.
		sLONG8 position = fPosition;
		SetCurrentRecordAt(position, nullptr);
		SetCurrentRecordAt(position, keep.Get());
	}
	copy->Unlock();
	return true;
}

void VDBTableContext_dbqz_Table::ReleaseStashedEngineRecords()
{
	while (!fStashed.empty()) {
		fStashed.back()->Unlock();
		fStashed.pop_back();
	}
}

// --- Selection

sLONG VDBTableContext_dbqz_Table::CountRecordsInTable()
{
	sLONG8 count = 0;
	if (!fEngineTable)
		return 0;
	// vThrowError reports the error and comes back, here as elsewhere in these methods, so the
	// statements after it still run.
	VError err = fEngineTable->CountRecords(GetEngineContext(), &count);
	if (err != VE_OK)
		vThrowError(err);
	return sLONG(count);
}

sLONG VDBTableContext_dbqz_Table::CountRecordsInSelection() const
{
	return fSelection ? fSelection->GetCount() : 0;
}

uLONG VDBTableContext_dbqz_Table::GetSelectionStamp() const
{
	// Changes made directly in the selection object are noticed here, when the stamp is asked for.
	// If change number 7 was seen last and the selection is now at 9, the counter goes up by one,
	// not two. The comparison needs the two members to be changeable in a const method.
	if (fSelection && fSelection->GetChangeNumber() != fSeenChangeNumber) {
		fSeenChangeNumber = fSelection->GetChangeNumber();
		++fSelectionCounter;
	}
	return uLONG(fSelectionCounter);
}

bool VDBTableContext_dbqz_Table::IsPositionInSelection() const
{
	// 0 before the selection (and with none), 1 to its size on a record of it, one past its
	// size after its last record.
	sLONG count = CountRecordsInSelection();
	// With three records the range is 0 to 4; with an empty selection or none it is just 0.
	return fPosition >= 0 && fPosition <= (count > 0 ? sLONG8(count) + 1 : 0);
}

void VDBTableContext_dbqz_Table::KeepPositionInSelection()
{
	sLONG count = CountRecordsInSelection();
	// A position of 6 over a selection cut to three records becomes 4, after the last one; over an
	// empty selection it becomes 0.
	fPosition = std::min(fPosition, count > 0 ? sLONG8(count) + 1 : 0);
}

bool VDBTableContext_dbqz_Table::ReplaceSelection(CDBQzSelection* inSelection)
{
	// Returns true only when another object came in. The position is not touched here, so each
	// caller must set it afterwards.
	if (inSelection == fSelection.Get())
		return false;
	EndWalk();
	fSelection = VRefPtr<CDBQzSelection>(inSelection);
	// The new selection's change number is noted at once, so that GetSelectionStamp does not count
	// this same replacement a second time.
	fSeenChangeNumber = inSelection ? inSelection->GetChangeNumber() : 0;
	++fSelectionCounter;
	return true;
}

void VDBTableContext_dbqz_Table::PlaceCurrentRecordInSelection()
{
	sLONG number = GetCurrentRecordNumber();
	// Falls back to 0 when the current record has no number, when there is no selection, or when
	// FindRecord answers -1.
	fPosition = number >= 0 && fSelection ? fSelection->FindRecord(number) + 1 : 0;
}

void VDBTableContext_dbqz_Table::SetCurrentSelection(CDBQzSelection* inSelection)
{
	// Given the selection already in use, the position is left as it was.
	if (ReplaceSelection(inSelection))
		PlaceCurrentRecordInSelection();
	QZ_ASSERT(IsPositionInSelection());
}

CDBQzSelection* VDBTableContext_dbqz_Table::TakeCurrentSelection()
{
	// The reference passes to the caller through Forget, so the caller must release it. The
	// current record stays loaded but has no place any more, hence position 0, and the raised
	// counter tells holders of an old stamp.
	EndWalk();
	++fSelectionCounter;
	fPosition = 0;
	return fSelection.Forget();
}

VError VDBTableContext_dbqz_Table::ReadSelectionFromStream(VStream& ioStream, bool inLoad, sLONG inPosition)
{
	// The stream must hold a content tag, the selection and an end tag, in this order. The
	// selection is installed only after the end tag was read, so bad data leaves the current
	// selection untouched.
	if (ioStream.GetByte() != kNamedTagContent || ioStream.GetLastError() != VE_OK)
		return VE_STREAM_BAD_DATA;
	VRefPtr<CDBQzSelection> selection(ReadRequestSelection(ioStream, GetEngineTable()), false);
	// No record follows: the server's own load would hold the record's lock, so the record
	// is loaded here.
	if (!selection || ioStream.GetByte() != kNamedTagEnd || ioStream.GetLastError() != VE_OK)
		return VE_STREAM_BAD_DATA;
	SetCurrentSelection(selection.Get());
	// A negative position asks for the first record. Whether the record could be loaded does not
	// change the result, which speaks of the stream alone.
	if (inLoad) {
		if (inPosition >= 0)
			(void)GoToSelectedRecord(inPosition, 0);
		else
			(void)FirstRecord(0);
	}
	return VE_OK;
}

void VDBTableContext_dbqz_Table::InstallSelection(CDBQzSelection* inSelection, CDBQzRecord* inRecord, sLONG inFlags)
{
	// A new selection whose first member is read at once: the walk goes on into it, so that
	// the current record follows the walk's cursor to that row (in the same snapshot)
	// instead of reading the values it has not read before the cursor goes, and the next
	// walk preparing a cursor again.
	if (!inRecord && inSelection && inSelection != fSelection.Get() && inSelection->GetCount() > 0 && (inFlags & 0x10) == 0 && fWalkContext && fWalkContext.Get() == GetEngineContext()) {
		// Does what ReplaceSelection does, except for ending the walk. The position is set by the
		// move to the first member that follows.
		fSelection = VRefPtr<CDBQzSelection>(inSelection);
		fSeenChangeNumber = inSelection->GetChangeNumber();
		++fSelectionCounter;
		GoToSelectedRecord(0, inFlags);
		return;
	}
	ReplaceSelection(inSelection); // each way on sets the position
	if (inRecord)
		LoadRecord(inRecord, inRecord->GetRecordNumber(), 1, inFlags);
	else if (CountRecordsInSelection() > 0)
		GoToSelectedRecord(0, inFlags);
	else
		UnloadCurrentRecord(false);
}

void VDBTableContext_dbqz_Table::SelectAllRecords(sLONG inFlags)
{
	if (!fEngineTable)
		return;
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> selection;
	VRefPtr<CDBQzRecord> first;
	// With 0x10 no record is wanted, so a plain selection is enough. Otherwise the engine selects
	// and loads the first record in one call, asking for it writable unless the flags or the
	// context say read-only.
	if ((inFlags & 0x10) != 0) {
		ErrorOr<VRefPtr<CDBQzSelection>> all = fEngineTable->SelectAllRecords(GetEngineContext());
		err = all.GetError();
		selection = all.ValueOr(nullptr);
	} else {
		bool readOnly = (inFlags & 0x04) != 0 || IsReadOnly();
		CDBQzRecord* loaded = nullptr;
		selection = VRefPtr<CDBQzSelection>(fEngineTable->SelectAllRecordsAndLoadFirst(GetEngineContext(), !readOnly, &loaded, &err), false);
		first = VRefPtr<CDBQzRecord>(loaded, false);
	}
	if (err != VE_OK)
		vThrowError(err);
	if (selection)
		InstallSelection(selection.Get(), first.Get(), inFlags);
}

void VDBTableContext_dbqz_Table::ReduceSelection(sLONG inCount)
{
	// Zero or less lets the selection object go; a larger count shortens it in place. Cutting ten
	// records to three with the position at 8 leaves it at 4. The current record is not unloaded
	// in either case.
	if (inCount <= 0) {
		EndWalk();
		fSelection = nullptr;
		fPosition = 0;
	} else if (fSelection) {
		fSelection->Truncate(inCount);
		// Noting the selection's change number here keeps the truncation from being counted again
		// by GetSelectionStamp after the increment below.
		fSeenChangeNumber = fSelection->GetChangeNumber();
		KeepPositionInSelection();
	}
	++fSelectionCounter;
	QZ_ASSERT(IsPositionInSelection());
}

bool VDBTableContext_dbqz_Table::SelectCurrentRecordOnly()
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	// A new record cannot stand in a selection, so the selection is dropped instead, and the
	// method still returns true.
	if (!record || record->IsNew() || !fEngineTable) {
		ReduceSelection(0);
		return true;
	}
	VRefPtr<CDBQzSelection> selection(fEngineTable->NewSelection(), false);
	selection->AddRecord(record->GetRecordNumber(), true);
	ReplaceSelection(selection.Get());
	// ReplaceSelection leaves the position to its caller; the record is the single member, so it
	// stands at 1.
	fPosition = 1;
	return true;
}

bool VDBTableContext_dbqz_Table::AddRecordToSelection(sLONG inRecordNumber)
{
	if (!fEngineTable || inRecordNumber < 0)
		return false;
	if (fSelection) {
		fSelection->AddRecord(inRecordNumber, true);
	} else {
		VRefPtr<CDBQzSelection> selection(fEngineTable->NewSelection(), false);
		selection->AddRecord(inRecordNumber, true);
		SetCurrentSelection(selection.Get());
	}
	// Adding may have given the current record a place it did not have, so it is looked up again.
	// Both branches above leave fSelection set.
	if (GetCurrentRecordNumber() == inRecordNumber)
		fPosition = fSelection->FindRecord(inRecordNumber) + 1;
	return true;
}

sLONG VDBTableContext_dbqz_Table::GetPositionOfRecord(sLONG inRecordNumber) const
{
	// Counts from 0 and gives -1 without a selection, unlike fPosition, where the first record is
	// 1.
	return fSelection ? fSelection->FindRecord(inRecordNumber) : -1;
}

sLONG VDBTableContext_dbqz_Table::GetRecordNumberAt(sLONG inIndex) const
{
	return fSelection ? fSelection->GetRecordNumber(inIndex) : -1;
}

bool VDBTableContext_dbqz_Table::RecordExists(sLONG inRecordNumber)
{
	if (!fEngineTable || inRecordNumber < 0)
		return false;
	// Loads the record without asking for it to be writable, looks only at whether one came and
	// lets it go at once. The current record is not changed, and a load error is not reported
	// here.
	return bool(fEngineTable->LoadRecord(GetEngineContext(), inRecordNumber, false));
}

// --- Moves

bool VDBTableContext_dbqz_Table::LoadRecord(CDBQzRecord* inRecord, sLONG inNumber, sLONG8 inPosition, sLONG inFlags, bool inWalk, VError inStepError)
{
	// The flags as read here: 0x10 sets the position without loading the record, 0x04 asks for
	// read-only, 0x08 puts a new record in place of one not found, 0x20 keeps load errors quiet,
	// and 0x40 reports a missing record too. 0x01 and 0x02 go on to LoadRelatedRecords.
	if ((inFlags & 0x10) != 0) {
		SetCurrentRecordAt(inPosition, nullptr);
		LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
		return true;
	}
	bool readOnly = (inFlags & 0x04) != 0 || IsReadOnly();
	VDBRecord* wrapper = GetCurrentRecord();
	CDBQzRecord* current = wrapper ? wrapper->GetEngineRecord() : nullptr;
	// The record wanted is already here and writable, so it is kept with its unsaved changes; a
	// reload would lose them. A read-only request does not take this way.
	if (current && inNumber >= 0 && current->GetRecordNumber() == inNumber && !current->IsReadOnly() && !readOnly) {
		fPosition = inPosition;
		LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
		return true;
	}
	// A walk's step that failed (StepWalk) reports its error here.
	VError loadError = inStepError;
	bool walkFailed = inStepError != VE_OK;
	// The record goes before the load (its lock with it). The activity is marked once the
	// new one is in.
	UseNullRecord();
	++fRecordStamp;
	VRefPtr<CDBQzRecord> record(inRecord);
	if (walkFailed) {
		// The engine's loads report through loadError alone.
		if (loadError != VE_DBQZ_RECORD_NOT_FOUND && (inFlags & 0x20) == 0)
			vThrowError(loadError);
	} else if (!record && inNumber != -1 && fEngineTable && inWalk) {
		// The engine context reads through the walk's cursor, which belongs to this table context;
		// this is the same pair of objects EndWalk later gives to EndWalkCursor.
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = GetEngineContext()->LoadWalkedRecord(this, fEngineTable.Get(), inNumber, !readOnly);
		loadError = loaded.GetError();
		record = loaded.ValueOr(nullptr);
		if (loadError != VE_OK && loadError != VE_DBQZ_RECORD_NOT_FOUND && (inFlags & 0x20) == 0)
			vThrowError(loadError);
	} else if (!record && inNumber != -1 && fEngineTable) {
		// Errors of this load are gathered in a context of their own, which the quiet flag 0x20
		// flushes before it goes.
		StErrorContextInstaller errors;
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fEngineTable->LoadRecord(GetEngineContext(), inNumber, !readOnly);
		loadError = loaded.GetError();
		record = loaded.ValueOr(nullptr);
		// A record that is not there is the missing-record error below, not an engine one.
		if (loadError != VE_OK && loadError != VE_DBQZ_RECORD_NOT_FOUND && (inFlags & 0x20) == 0)
			vThrowError(loadError);
		if ((inFlags & 0x20) != 0)
			errors.Flush();
	}
	// Settled before a new record may step in. With 0x08 the method can therefore return false
	// although a record is current, and the missing-record error below still applies.
	bool found = bool(record);
	if (!record && (inFlags & 0x08) != 0)
		record = VRefPtr<CDBQzRecord>(TakeNewRecord(), false);
	SetCurrentRecordAt(inPosition, record.Get());
	if (record && (inFlags & 0x03) != 0)
		LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
	if (!found && (inFlags & 0x20) == 0) {
		bool missing = loadError == VE_DBQZ_RECORD_NOT_FOUND || loadError == VE_DBQZ_INVALID_RECORD_NUMBER;
		// An error other than a missing record is raised with or without 0x40. A missing one needs
		// that flag: number -1 with 0x40 raises, while number 12 not found without it just returns
		// false.
		if ((loadError != VE_OK && !missing) || ((inFlags & 0x40) != 0 && (inNumber == -1 || missing)))
			RaiseDatabaseError(CurrentLanguageContext(), kRecordNotFoundMessage, kErrorRecordNotFound, GetTableNumber(), inNumber);
	}
	return found;
}

void VDBTableContext_dbqz_Table::EndWalk()
{
	// May be called when no walk is open. The engine context is held by the walk itself, so the
	// cursor and the read pass are ended on the context they were begun on, even if the database
	// context has another by now.
	if (fWalkContext) {
		fWalkContext->EndWalkCursor(this);
		fWalkContext->EndReadPass();
		fWalkContext = nullptr;
	}
}

bool VDBTableContext_dbqz_Table::GoToSelectedRecord(sLONG inIndex, sLONG inFlags)
{
	if (inIndex == -1) {
		EndWalk();
		SetCurrentRecordAt(0, nullptr);
		return false;
	}
	sLONG count = CountRecordsInSelection();
	// An index outside the selection ends the walk but keeps the current record and its position,
	// whereas -1 above unloads the record and goes to position 0.
	if (inIndex < 0 || inIndex >= count) {
		EndWalk();
		return false;
	}
	if ((inFlags & 0x10) != 0)
		return LoadRecord(nullptr, -1, inIndex + 1, inFlags);
	// The first step opens a read pass that later steps share. It is closed at the last member or
	// by whatever calls EndWalk first.
	if (!fWalkContext) {
		fWalkContext = VRefPtr<CDBQzBaseContext>(GetEngineContext());
		if (fWalkContext)
			fWalkContext->BeginReadPass();
	}
	sLONG number = fSelection->GetRecordNumbers()[size_t(inIndex)];
	bool walk = fWalkContext && fWalkContext.Get() == GetEngineContext();
	// The step of the walk reads the member into the current record when nothing else holds
	// it (and LoadRecord would not keep it as it is); else, or when that fails, LoadRecord.
	VError stepError = VE_OK;
	VDBRecord* wrapper = GetCurrentRecord();
	CDBQzRecord* engine = walk && wrapper ? wrapper->GetEngineRecord() : nullptr;
	bool readOnly = (inFlags & 0x04) != 0 || IsReadOnly();
	bool found = false;
	// Both reference counts must be 1, because the engine record is overwritten in place and
	// another holder would see its contents change. A record already here and writable is left to
	// LoadRecord, which keeps it with its changes. If the step fails, stepError goes along so that
	// LoadRecord does not load again after an error.
	if (engine && wrapper->GetRefCount() == 1 && engine->GetRefCount() == 1 && number >= 0 && fEngineTable && (engine->GetRecordNumber() != number || engine->IsReadOnly() || readOnly) && fWalkContext->LoadWalkedRecordInto(this, *engine, number, !readOnly, &stepError)) {
		// The wrapper is reused, so the marks left by the previous record must be cleared by hand.
		wrapper->ClearTouchedFields();
		wrapper->ClearWasNew();
		++fRecordStamp;
		fPosition = inIndex + 1;
		RefreshSubTables(); // the subrecords are the newly read record's
		if (fDatabaseContext)
			fDatabaseContext->NoteActivity();
		if ((inFlags & 0x03) != 0)
			LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
		found = true;
	} else {
		found = LoadRecord(nullptr, number, inIndex + 1, inFlags, walk, stepError);
	}
	// After the last member there is nothing to step to: with five records, index 4 gives 5 >= 5
	// and the cursor and read pass are let go.
	if (inIndex + 1 >= count)
		EndWalk();
	return found;
}

bool VDBTableContext_dbqz_Table::GoToRecord(sLONG inRecordNumber, sLONG inFlags)
{
	EndWalk();
	// The position is passed on unchanged; the record is not looked up in the selection.
	return LoadRecord(nullptr, inRecordNumber, fPosition, inFlags);
}

bool VDBTableContext_dbqz_Table::GoAfterLastRecord()
{
	EndWalk();
	sLONG count = CountRecordsInSelection();
	SetCurrentRecordAt(count > 0 ? count + 1 : 0, nullptr);
	return true;
}

// --- Making and saving

CDBQzRecord* VDBTableContext_dbqz_Table::TakeNewRecord()
{
	// A record prepared by GetNextSequenceNumber is handed out first, so that the number told to a
	// caller is the one the next new record gets. Either way the reference passes to the caller.
	if (fPreparedRecord)
		return fPreparedRecord.Forget();
	if (!fEngineTable)
		return nullptr;
	ErrorOr<VRefPtr<CDBQzRecord>> made = fEngineTable->NewRecord(GetEngineContext());
	if (made.IsError())
		vThrowError(made.GetError());
	return made.ValueOr(nullptr).Forget();
}

sLONG VDBTableContext_dbqz_Table::GetNextSequenceNumber()
{
	CDBQzRecord* current = GetCurrentEngineRecord();
	if (current && current->IsNew())
		return sLONG(current->GetSequenceNumber());
	// Learning the next number takes a real new record, which is kept here until it is used.
	// Repeated calls therefore give the same number, and -1 means that none could be made.
	if (!fPreparedRecord)
		fPreparedRecord = VRefPtr<CDBQzRecord>(TakeNewRecord(), false);
	return fPreparedRecord ? sLONG(fPreparedRecord->GetSequenceNumber()) : -1;
}

namespace {

// A renewal's refusal, out of CreateRecord's line.
[[gnu::cold, gnu::noinline]] bool RefuseRenewal(VError inErr)
{
	vThrowError(inErr);
	return false;
}

} // namespace

// Hot (a save loop's path): kept with the rest of it in the library's .text.hot, each
// function from a cache line's start (the loop's speed then moves less with the layout).
[[gnu::hot, gnu::aligned(64)]] bool VDBTableContext_dbqz_Table::CreateRecord(sLONG inFlags)
{
	// The current record, when nothing else holds it, is made the new one (as a save loop
	// does, record after record).
	VDBRecord* wrapper = GetCurrentRecord();
	CDBQzRecord* engine = wrapper ? wrapper->GetEngineRecord() : nullptr;
	// Renewing overwrites the engine record in place, so nothing else may hold it or its wrapper
	// and it must belong to the present engine context. A prepared record rules this way out,
	// because its sequence number may already have been told.
	if (fPreparedRecord || !fEngineTable || !engine || wrapper->GetRefCount() != 1 || engine->GetRefCount() != 1 || engine->GetContext() != GetEngineContext())
		return CreateRecordObject(inFlags);
	VError err = VE_OK;
	if (!fEngineTable->RenewRecord(*engine, &err))
		return RefuseRenewal(err);
	// A wrapper of an engine record is the engine's kind.
	auto* engineWrapper = static_cast<VDBRecord_dbqz*>(wrapper);
	// The qualified names call this class's methods directly, without virtual dispatch. The marks
	// must be reset because the wrapper stays the same object.
	engineWrapper->VDBRecord_dbqz::ClearTouchedFields();
	engineWrapper->VDBRecord_dbqz::SetWasNew();
	++fRecordStamp;
	// Without subtables in use there is nothing to refresh, which spares the common save loop the
	// call.
	if (!fSubTableValues.empty() || !fSubTableContexts.empty())
		RefreshSubTables();
	if (fDatabaseContext)
		fDatabaseContext->NoteActivity();
	if ((inFlags & 0x03) != 0)
		LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
	return true;
}

[[gnu::noinline]] bool VDBTableContext_dbqz_Table::CreateRecordObject(sLONG inFlags)
{
	VRefPtr<CDBQzRecord> record(TakeNewRecord(), false);
	if (!record)
		return false;
	// The position stays where it was, since a new record has no place in the selection until it
	// is added.
	SetCurrentRecordAt(fPosition, record.Get());
	LoadRelatedRecords((inFlags & 0x02) != 0, (inFlags & 0x01) != 0, inFlags);
	return true;
}

bool VDBTableContext_dbqz_Table::SaveEngineRecord(CDBQzRecord* inRecord)
{
	if (!inRecord)
		return false;
	// Nothing to save counts as success, and so does a read-only record, which is not written.
	// Changed subrecords are reason enough to save a record whose own fields are unchanged.
	if ((!inRecord->IsNew() && !inRecord->IsModified() && !HasModifiedSubRecords(inRecord)) || inRecord->IsReadOnly())
		return true;
	// A table without subtable values in use saves the record alone.
	VError err = fSubTableValues.empty() ? inRecord->Save() : SaveWithSubRecords(inRecord);
	if (err == VE_OK)
		return true;
	ReportSaveError(err);
	return false;
}

void VDBTableContext_dbqz_Table::ReportSaveError(VError inErr)
{
	// Known failures become a language error naming the table. Of the rest, the two kinds excluded
	// below raise nothing here, yet the save still returns false to its caller.
	if (int16_t number = LanguageErrorOfSave(inErr)) {
		VString name = fEngineTable ? fEngineTable->GetName() : VString();
		PushRuntimeError(CurrentLanguageContext(), new VErrorQz_generic(MakeLanguageError(number), VString(), name), false);
	} else if (ERRCODE_FROM_VERROR(inErr) != kCOMPONENT_QZRT && inErr != VE_DBQZ_NO_TRIGGER_RUNNER) {
		vThrowError(inErr); // a trigger's refusal is on the task already
	}
}

[[gnu::hot, gnu::aligned(64)]] bool VDBTableContext_dbqz_Table::SaveCurrentRecord(sLONG inFlags)
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (!record)
		return true;
	// Anything but a new record without subtable values, saved without flag 1, takes the general
	// path. There an unchanged record is not written and a changed one is saved with its
	// subrecords.
	if (!record->IsNew() || !fSubTableValues.empty() || (inFlags & 1) != 0)
		return SaveCurrentEngineRecord(record, inFlags);
	// SaveEngineRecord's case of a save loop. A trigger's code may let the record go: the
	// save keeps it itself for the trigger's call.
	VError err = record->Save();
	if (err == VE_OK)
		return true;
	ReportSaveError(err);
	return false;
}

[[gnu::noinline]] bool VDBTableContext_dbqz_Table::SaveCurrentEngineRecord(CDBQzRecord* inRecord, sLONG inFlags)
{
	// Read before the save, because afterwards the record need not be new any more.
	bool wasNew = inRecord->IsNew();
	bool saved = false;
	if (wasNew && fSubTableValues.empty()) {
		VError err = inRecord->Save();
		if (!(saved = err == VE_OK))
			ReportSaveError(err);
	} else {
		// Saving can run a trigger, whose code may make another record current, so this reference
		// keeps the record alive until the save is over.
		VRefPtr<CDBQzRecord> keep(inRecord);
		saved = SaveEngineRecord(inRecord);
	}
	if ((inFlags & 1) != 0 && wasNew)
		SelectCurrentRecordOnly();
	return saved;
}

bool VDBTableContext_dbqz_Table::CreateAndSaveRecord()
{
	// Creates, fills, saves and adds to the selection in this order: the auto-fill values must be
	// in before the save, and the number to add is read after it. If the save or the adding fails,
	// the record is unloaded and the position goes to 0.
	if (!CreateRecord(2))
		return false;
	FillAutoFillFields();
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (record && SaveEngineRecord(record) && AddRecordToSelection(record->GetRecordNumber()))
		return true;
	UnloadCurrentRecord(false);
	return false;
}

// --- Deleting

bool VDBTableContext_dbqz_Table::DeleteRecordAt(sLONG inIndex, sLONG inMode)
{
	// The range test also covers a missing selection, whose count is 0, so fSelection can be used
	// below without a test.
	if (inIndex < 0 || inIndex >= CountRecordsInSelection() || IsReadOnly())
		return false;
	sLONG number = fSelection->GetRecordNumber(inIndex);
	bool current = GetCurrentRecordNumber() == number;
	if (current)
		UnloadCurrentRecord(true); // our own lock must not refuse the deletion
	VError err = fEngineTable->DeleteRecordByNumber(GetEngineContext(), number);
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	// Mode 1 takes the record out of the selection and mode 2 drops the whole selection. With
	// another mode the selection keeps its members, and the stamp still moves.
	if (inMode == 1) {
		fSelection->RemoveRecordAt(inIndex);
		// The records after it move up one place, the current one with them.
		if (fPosition > sLONG8(inIndex) + 1)
			--fPosition;
		KeepPositionInSelection();
	} else if (inMode == 2) {
		EndWalk();
		fSelection = nullptr;
		fPosition = 0;
	}
	++fSelectionCounter;
	return true;
}

bool VDBTableContext_dbqz_Table::DeleteRecordByNumber(sLONG inRecordNumber)
{
	if (IsReadOnly() || !fEngineTable)
		return false;
	// Unloaded first for its lock, as in DeleteRecordAt. The selection is not changed here, so it
	// may still hold the number of the deleted record.
	if (GetCurrentRecordNumber() == inRecordNumber)
		UnloadCurrentRecord(true);
	VError err = fEngineTable->DeleteRecordByNumber(GetEngineContext(), inRecordNumber);
	if (err != VE_OK)
		vThrowError(err);
	return err == VE_OK;
}

bool VDBTableContext_dbqz_Table::DeleteSelection(VDBLanguageContext* inContext)
{
	UnloadCurrentRecord(false);
	if (!fEngineTable)
		return false;
	VRefPtr<CDBQzSet> locked;
	// The set ends up with what could not be deleted: nothing without a selection, every selected
	// record when the context is read-only, and otherwise those the engine puts in.
	if (!fSelection) {
		locked = VRefPtr<CDBQzSet>(fEngineTable->NewSet(), false);
	} else if (IsReadOnly()) {
		locked = VRefPtr<CDBQzSet>(fSelection->MakeSet(), false);
	} else {
		locked = VRefPtr<CDBQzSet>(fEngineTable->NewSet(), false);
		VRefPtr<VProgressIndicator> progress(MakeEngineProgress(kEngineProgressDeletion, true), false);
		// Declared after the indicator it uses, so it is destroyed first and the session ends
		// while the indicator still exists.
		StEngineProgressSession session(progress.Get(), fSelection->GetCount(), DeletionTitle());
		VError err = fSelection->DeleteRecords(GetEngineContext(), locked.Get(), progress.Get());
		if (err != VE_OK)
			vThrowError(err);
		// Stopped by its user, nothing was deleted: the selection stays.
		if (err == VE_DBQZ_INTERRUPTED)
			return false;
	}
	StoreLockedSet(inContext, locked.Get());
	ReduceSelection(0);
	return true;
}

bool VDBTableContext_dbqz_Table::DeleteRecordsOfSet(CDBQzSet* ioSet, CDBQzSet** outLocked)
{
	*outLocked = nullptr;
	UnloadCurrentRecord(false);
	if (!ioSet || !fEngineTable)
		return false;
	VRefPtr<CDBQzSet> locked(fEngineTable->NewSet(), false);
	VError err = VE_OK;
	if (IsReadOnly()) {
		locked->Subtract(*locked);
		for (sLONG number : VRefPtr<CDBQzSelection>(ioSet->MakeSelection(), false)->GetRecordNumbers())
			locked->Add(number);
	} else {
		VRefPtr<CDBQzSelection> doomed(ioSet->MakeSelection(), false);
		VRefPtr<VProgressIndicator> progress(MakeEngineProgress(kEngineProgressDeletion, true), false);
		StEngineProgressSession session(progress.Get(), doomed->GetCount(), DeletionTitle());
		err = doomed->DeleteRecords(GetEngineContext(), locked.Get(), progress.Get());
		if (err != VE_OK)
			vThrowError(err);
	}
	if (err == VE_OK) {
		// The set keeps the deleted ones to take them out of the selection, then only the
		// locked ones remain in it.
		ioSet->Subtract(*locked);
		// With records 1, 2 and 3 in the set and 2 locked, the subtraction leaves 1 and 3, which
		// are taken out of the selection. The set is then emptied and filled with 2 alone. The
		// order matters, as the set serves first as the list of deleted records and then as the
		// result.
		if (fSelection)
			fSelection->RemoveSet(*ioSet);
		ioSet->Subtract(*ioSet);
		std::vector<sLONG> numbers;
		locked->GetRecordNumbers(numbers);
		for (sLONG number : numbers)
			ioSet->Add(number);
	}
	++fSelectionCounter;
	*outLocked = locked.Forget();
	// The outcome is this task's own: another process's errors do not count.
	return err == VE_OK;
}

bool VDBTableContext_dbqz_Table::DeleteRecordsOfNamedSet(VNamedSet& ioSet, sLONG& outLeft)
{
	outLeft = 0;
	// This reference is owned here and released after the set is put back, so ioSet must take its
	// own in ReplaceEngineSet. The same holds for the locked set below.
	CDBQzSet* engineSet = ioSet.TakeEngineSet();
	if (!engineSet)
		return false;
	CDBQzSet* locked = nullptr;
	const bool done = DeleteRecordsOfSet(engineSet, &locked);
	ioSet.ReplaceEngineSet(engineSet);
	ReleaseRefCountable(&engineSet);
	if (locked) {
		ioSet.ReplaceEngineSet(locked);
		outLeft = ioSet.CountRecords();
		ReleaseRefCountable(&locked);
	} else if (done)
		ioSet.ClearRecords();
	return done;
}

bool VDBTableContext_dbqz_Table::DeleteAllRecords()
{
	UnloadCurrentRecord(false);
	bool done = false;
	// Deletes only outside a transaction; at a deeper level nothing is deleted and false is
	// returned. The selection is dropped in both cases.
	if (!IsReadOnly() && fEngineTable && (!fDatabaseContext || fDatabaseContext->GetTransactionLevel() == 0)) {
		VRefPtr<VProgressIndicator> progress(MakeEngineProgress(kEngineProgressDeletion, true), false);
		StEngineProgressSession session(progress.Get(), CountRecordsInTable(), DeletionTitle());
		VError err = fEngineTable->DeleteAllRecords(GetEngineContext(), progress.Get());
		if (err != VE_OK)
			vThrowError(err);
		done = err == VE_OK;
	}
	ReduceSelection(0);
	return done;
}

// --- Read-only state

bool VDBTableContext_dbqz_Table::IsReadOnly() const
{
	// The database context's state wins over the table's own: SetReadOnly(false) does not make a
	// table writable while the whole context is read-only.
	return fReadOnly || (fDatabaseContext && fDatabaseContext->IsReadOnlyContext());
}

void VDBTableContext_dbqz_Table::SetReadOnly(bool inOn)
{
	fReadOnly = inOn;
	if (fDatabaseContext)
		fDatabaseContext->NoteReadOnlyChange();
}

// --- Relation walks

void VDBTableContext_dbqz_Table::EnterRelationWalk()
{
	// The database context keeps track of which tables are being walked, so the question can be
	// answered across tables. Without one, a table is never seen as in a walk.
	if (fDatabaseContext)
		fDatabaseContext->EnterRelationWalk(this);
}

void VDBTableContext_dbqz_Table::LeaveRelationWalk()
{
	if (fDatabaseContext)
		fDatabaseContext->LeaveRelationWalk(this);
}

bool VDBTableContext_dbqz_Table::IsInRelationWalk() const
{
	return fDatabaseContext && fDatabaseContext->IsInRelationWalk(this);
}

// --- Work over the whole selection

void VDBTableContext_dbqz_Table::StoreLockedSet(VDBLanguageContext* inContext, CDBQzSet* inSet)
{
	// Without a language context nothing is stored. A missing table proxy gives table number 0.
	if (inContext)
		(void)StoreNamedSet(inContext, kLockedSetName, GetTableProxy() ? GetTableProxy()->GetNumber() : 0, inSet, -1, -1);
}

VUserSet* VDBTableContext_dbqz_Table::GetUserSet()
{
	// Made empty at the first request and kept, so later calls return the same object. It stays
	// owned by this context, and the result is null without a table.
	if (!fUserSet && fEngineTable && GetTableProxy()) {
		VRefPtr<CDBQzSet> set(fEngineTable->NewSet(), false);
		fUserSet = VRefPtr<VUserSet>(new VUserSet(GetTableProxy()->GetNumber(), set.Get()), false);
	}
	return fUserSet.Get();
}

bool VDBTableContext_dbqz_Table::ApplyFormulaToSelection(VDBLanguageContext* inContext, MemHandle inFormula)
{
	if (!fEngineTable || !inContext)
		return false;
	VRefPtr<CDBQzSet> locked(fEngineTable->NewSet(), false);
	// Compared after each formula: the formula may change the selection, and then the indexes
	// counted here no longer stand for the same records, so the loop ends without an error.
	uLONG stamp = GetSelectionStamp();
	sLONG count = CountRecordsInSelection();
	VRefPtr<VProgressIndicator> progress(MakeEngineProgress(kEngineProgressSelection, true), false);
	StEngineProgressSession session(progress.Get(), count, SelectionTitle(GetTableProxy()));
	bool ok = true;
	for (sLONG index = 0; index < count && ok; ++index) {
		if (progress && !progress->Progress(index)) {
			ok = false;
			break;
		}
		GoToSelectedRecord(index, 2);
		CDBQzRecord* record = GetCurrentEngineRecord();
		if (!record)
			continue; // gone meanwhile
		// Keeps the record alive during the formula, so that the comparison below cannot be fooled
		// by another record at the same address. It goes at the end of each turn, which lets the
		// next step read into the same object again.
		VRefPtr<CDBQzRecord> loaded(record);
		// The formula runs for a locked record as well. It is noted in the set, and the save then
		// returns true without writing it.
		if (record->IsReadOnly())
			locked->Add(record->GetRecordNumber());
		ok = FormulaExpressionsSlot().Get().ExecuteFormula(inContext, inFormula, GetTableProxy(), 3, nullptr, -1, nullptr) == 0;
		if (!ok || GetSelectionStamp() != stamp)
			break;
		// Saves only if the formula left the same record current; one that moved elsewhere has its
		// present record left alone.
		if (GetCurrentEngineRecord() == loaded.Get())
			ok = SaveCurrentRecord(2);
	}
	UnloadCurrentRecord(true);
	StoreLockedSet(inContext, locked.Get());
	return ok;
}

VError VDBTableContext_dbqz_Table::SetRecordFromJSON(CDBQzRecord* inRecord, const VJSONValue& inObject, sLONG inDateMode, bool inMilliseconds)
{
	const VJSONObject* object = inObject.GetObject();
	if (!object)
		return VE_DBQZ_INVALID_ARGUMENT;
	CDBQzTable* table = inRecord->GetTableDefinition();
	// The first failure returns at once, and fields set before it keep their new values in the
	// record. It is up to the caller not to save, as JSONToSelection does.
	for (VIndex i = 0; i < object->GetCount(); ++i) {
		const VJSONValue& json = object->GetValueAt(i);
		if (json.IsUndefined())
			continue;
		VRefPtr<CDBQzField> field;
		// Slots are numbered from 1 and may hold no field, hence the test of each candidate. A
		// name that matches no field is skipped without an error.
		for (sLONG n = 1; n <= table->CountFieldSlots() && !field; ++n) {
			VRefPtr<CDBQzField> candidate(table->RetainField(n), false);
			if (candidate && candidate->GetName() == object->GetNameAt(i))
				field = candidate;
		}
		if (!field)
			continue;
		sLONG number = field->GetNumber();
		// QZ_TRY leaves the method with the error when the value cannot be had.
		VValueSingle* value = QZ_TRY(inRecord->GetFieldValue(number));
		if (json.IsNull()) {
			value->SetNull(true);
			inRecord->TouchField(number);
			continue;
		}
		// A field that was null must lose that mark before a value is written.
		value->SetNull(false);
		switch (field->GetKind()) {
			case DBK_BOOLEAN:
				// A number counts as true when it is not 0, so both true and 2 set the field.
				value->FromBoolean(json.IsTrue() || json.GetNumber() != 0);
				break;
			case DBK_BYTE:
			case DBK_WORD:
			case DBK_LONG:
			case DBK_LONG8:
			case DBK_REAL:
			case DBK_FLOAT:
				value->FromReal(json.GetNumber());
				break;
			case DBK_DATE: {
				VTime time;
				if (!json.GetTime(time) && !(json.IsString() && time.FromJSONString(json.GetString())))
					return VE_DBQZ_INVALID_ARGUMENT;
				// In local mode the local clock reading is stored as if it were UTC. In a zone two
				// hours ahead, 22:30 UTC on 4 May reads 00:30 on 5 May, and that is what the field
				// gets.
				if (inDateMode == kDateStorageLocal && !time.IsNull()) {
					sWORD year, month, day, hour, minute, second, millisecond;
					time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
					if (!time.FromUTCTime(year, month, day, hour, minute, second, millisecond))
						return VE_DBQZ_INVALID_ARGUMENT;
				}
				value->FromValue(time);
				break;
			}
			case DBK_DURATION:
				// The field holds milliseconds. A JSON 1.5 taken as seconds becomes 1500, while
				// with inMilliseconds 1500 stays as it is; the conversion drops any remaining
				// fraction.
				value->FromLong8(sLONG8(inMilliseconds ? json.GetNumber() : json.GetNumber() * 1000));
				break;
			case DBK_STRING:
			case DBK_TEXT:
				value->FromString(json.GetString());
				break;
			case DBK_OBJECT: {
				// The field keeps the object as its JSON text.
				if (!json.IsObject())
					return VE_DBQZ_INVALID_ARGUMENT;
				VString text;
				if (VError stringified = json.Stringify(text); stringified != VE_OK)
					return stringified;
				value->FromString(text);
				break;
			}
			default:
				return VE_DBQZ_INVALID_ARGUMENT;
		}
		// Marks the field after its value is in; the null case above does the same for itself.
		inRecord->TouchField(number);
	}
	return VE_OK;
}

bool VDBTableContext_dbqz_Table::JSONToSelection(VDBLanguageContext* inContext, const VString& inText)
{
	if (!fEngineTable)
		return false;
	VRefPtr<CDBQzSet> locked(fEngineTable->NewSet(), false);
	VJSONValue parsed;
	bool ok = VJSONImporter::ParseString(inText, parsed, JSON_IMPORT_SKIP_BOM | JSON_IMPORT_ALLOW_COMMENTS) == VE_OK;
	const VJSONArray* elements = ok ? parsed.GetArray() : nullptr;
	// Text that parses but is no array, or is an empty one, changes no record and still returns
	// true. An empty locked set is stored then, replacing an earlier one.
	if (elements && elements->GetCount() > 0) {
		sLONG count = sLONG(elements->GetCount());
		// Five elements over a selection of three update three records and create two; two
		// elements leave the third record alone. The bound is fixed before the loop, so records
		// added on the way are not taken for ones to update.
		sLONG updated = std::min(count, CountRecordsInSelection());
		sLONG dateMode = inContext ? GetDatabaseLanguage().GetDateConversionMode(inContext) : kDateStorageAsDate;
		bool milliseconds = inContext && GetDatabaseLanguage().WritesMillisecondTimesInJSON(inContext);
		VRefPtr<VProgressIndicator> progress(MakeEngineProgress(kEngineProgressSelection, true), false);
		StEngineProgressSession session(progress.Get(), count, SelectionTitle(GetTableProxy()));
		for (sLONG i = 0; i < count && ok; ++i) {
			if (progress && !progress->Progress(i)) {
				ok = false;
				break;
			}
			if (i < updated) {
				GoToSelectedRecord(i, 0);
				CDBQzRecord* record = GetCurrentEngineRecord();
				if (!record) {
					// A record that cannot be loaded stops the run here, where
					// ApplyFormulaToSelection goes on to the next. A locked one is just noted in
					// the set and passed over.
					ok = false;
				} else if (record->IsReadOnly()) {
					locked->Add(record->GetRecordNumber());
				} else {
					VError err = SetRecordFromJSON(record, elements->GetNth(VSize(i)), dateMode, milliseconds);
					if (err != VE_OK)
						vThrowError(err);
					// The first failure ends the loop without undoing anything here: the elements
					// before it have already been saved one by one.
					ok = err == VE_OK && SaveCurrentRecord(0);
				}
			} else {
				ok = CreateRecord(0);
				CDBQzRecord* record = ok ? GetCurrentEngineRecord() : nullptr;
				// Without a record this code serves just to stop the loop. It is not reported
				// below, since the failed creation has reported its own error.
				VError err = record ? SetRecordFromJSON(record, elements->GetNth(VSize(i)), dateMode, milliseconds) : VE_DBQZ_INVALID_ARGUMENT;
				if (err != VE_OK && record)
					vThrowError(err);
				// The order of the tests protects the record pointer, which is not null once err
				// is VE_OK. The record joins the selection only after its save succeeded.
				ok = err == VE_OK && SaveCurrentRecord(0) && AddRecordToSelection(record->GetRecordNumber());
			}
		}
		// Lets the last record go, and its lock with it, but keeps the position in the selection.
		UnloadCurrentRecord(true);
	}
	StoreLockedSet(inContext, locked.Get());
	return ok;
}
