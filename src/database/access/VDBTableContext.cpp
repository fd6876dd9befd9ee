/*
 * Supplies the neutral answers of a table context and the operations that are built from its
 * virtual ones. Moves, deletes and statistics first read the selection's count and position, then
 * hand the work to the overrides of the kind at hand. The context holds one reference on its
 * current record and another on a null record that stands in when nothing is loaded, so code
 * between construction and ReleaseDependencies can use the current record without testing it. The
 * void variant keeps this machinery and mostly answers success without touching any data.
 */
#include "database/access/VDBTableContext.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VQueryLines.h"
#include "database/application/VQzDatabase.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VString.h"

using namespace ulmo;

VDBTableContext::VDBTableContext(VDBBaseContext* /*inDatabaseContext*/, VDBQzTableProxy* inTable)
	: fTable(inTable)
	, fTableNumber(GetMainTableNumber(inTable))
	, fQueryLines(std::make_unique<VQueryLines>())
{
	// The creation reference stays with fNullRecord and the current record takes a second one, so
	// replacing the current record never destroys the null record.
	fNullRecord = new VDBRecord_null(this);
	fCurrentRecord = RetainRefCountable(fNullRecord);
}

VDBTableContext::~VDBTableContext()
{
	// Called from a destructor, this runs the base version even for a derived context, whose own
	// part is already gone. It does nothing more if the current record was let go earlier.
	ReleaseDependencies();
	DisposeMemHandle(fPrintSettings[0]);
	DisposeMemHandle(fPrintSettings[1]);
	ReleaseRefCountable(&fNullRecord);
}

void VDBTableContext::ReleaseDependencies()
{
	// The field is emptied before the record is released, so a second call finds null and no
	// reference is given back twice.
	if (VDBRecord* record = std::exchange(fCurrentRecord, nullptr)) {
		record->ReleaseDependencies();
		record->Release();
	}
}

// --- Answers of the base class that take some work

VDBTableContext* VDBTableContext::GetSubtableContext(sWORD inField)
{
	VDBBaseContext* database = GetDatabaseContext();
	if (!database || !IsSubtableField(fTable, inField))
		return nullptr;
	VDBQzTableProxy* subtable = GetSubtableProxy(fTable, inField);
	// A proxy that leads back to this same table is refused, so a table is never handed out as its
	// own subtable.
	return subtable && subtable != fTable ? database->GetTableContext(subtable, true) : nullptr;
}

VError VDBTableContext::ReadSelectionFromStream(VStream& /*ioStream*/, bool /*inLoad*/, sLONG /*inPosition*/)
{
	return VE_UNIMPLEMENTED;
}

bool VDBTableContext::IsAfterLastRecord() const
{
	sLONG count = CountRecordsInSelection();
	// With 3 records, position 3 is after the last, while 0 to 2 and also -1 are not.
	return !(count > 0 && GetPositionInSelection() < count);
}

bool VDBTableContext::DeleteCurrentRecord(sLONG inMode)
{
	sLONG position = GetPositionInSelection();
	sLONG number = GetCurrentRecordNumber();
	// No saved record is loaded: with no position either there is nothing to delete and that
	// counts as success, otherwise the record at the position goes.
	if (number == -1)
		return position == -1 ? true : DeleteRecordAt(position, inMode);
	if (GetRecordNumberAt(position) == number) {
		bool done = DeleteRecordAt(position, inMode);
		// The unload follows even a failed delete; the result is that of the delete alone. Only
		// mode 0 asks to keep the position.
		UnloadCurrentRecord(inMode == 0);
		return done;
	}
	// The current record is not the one at the position (loaded by number).
	bool done = DeleteRecordByNumber(number);
	UnloadCurrentRecord(false);
	// Here mode 2 empties the selection, and only once the delete has succeeded.
	if (done && inMode == 2)
		ReduceSelection(0);
	return done;
}

VDBTableContext* VDBTableContext::GetRelatedTableContext(sWORD, sWORD* outEndField)
{
	if (outEndField)
		*outEndField = 0;
	return nullptr;
}

bool VDBTableContext::FindInField(sWORD, const VValueSingle&, bool, VValueSingle**, sLONG* outRecordNumber)
{
	if (outRecordNumber)
		*outRecordNumber = -1;
	return false;
}

bool VDBTableContext::ComputeStatistic(sWORD inField, sLONG inKind, CDBQzSelection*, LanguageValue& ioResult, sLONG)
{
	// Counting comes before the type lookup because an empty selection counts 0 whatever the
	// field's type.
	if (inKind == 8) {
		ClearLanguageValue(ioResult);
		ioResult.fKind = lkLongInteger;
		CellSet<int32_t>(&ioResult, kValueOffset, 0);
		return true;
	}
	uBYTE type = GetFieldTypeAndLength(fTable, inField, nullptr, false);
	if (IsNumericKind(type)) {
		// Other kinds on a numeric field also return true, but leave ioResult as the caller passed
		// it.
		if (inKind >= 1 && inKind <= 5) {
			ClearLanguageValue(ioResult);
			ioResult.fKind = lkReal;
			CellSet<double>(&ioResult, kValueOffset, 0.0);
		}
		return true;
	}
	ClearLanguageValue(ioResult);
	// A time field answers zero time for every kind but the count; the remaining types give a
	// cleared cell and false.
	if (type == LFT_TIME) {
		ioResult.fKind = lkTime;
		CellSet<int32_t>(&ioResult, kValueOffset, 0);
		return true;
	}
	return false;
}

sLONG VDBTableContext::GetLockInfo(sLONG*, sLONG*, VString*, VString*, VString*)
{
	return 0;
}

// --- Record moves

bool VDBTableContext::FirstRecord(sLONG inFlags)
{
	if (CountRecordsInSelection() <= 0)
		return UnloadCurrentRecord(false);
	return GoToSelectedRecord(0, inFlags);
}

bool VDBTableContext::LastRecord(sLONG inFlags)
{
	sLONG count = CountRecordsInSelection();
	if (count <= 0)
		return UnloadCurrentRecord(false);
	return GoToSelectedRecord(count - 1, inFlags);
}

bool VDBTableContext::NextRecord(sLONG inFlags)
{
	sLONG position = GetPositionInSelection();
	sLONG count = CountRecordsInSelection();
	// With 3 records, position -1 goes to 0, position 2 goes after the last, and position 3 stays
	// there and succeeds. A position beyond the count unloads the record.
	if (position + 1 < count)
		return GoToSelectedRecord(position + 1, inFlags);
	if (position + 1 == count)
		return GoAfterLastRecord();
	if (position == count)
		return true; // already after the last
	return UnloadCurrentRecord(false);
}

bool VDBTableContext::PreviousRecord(sLONG inFlags)
{
	sLONG position = GetPositionInSelection();
	// From the first record, or from no position, the move unloads the current record; from after
	// the last (position equal to the count) it lands on the last one.
	if (position < 1)
		return UnloadCurrentRecord(false);
	return GoToSelectedRecord(position - 1, inFlags);
}

sLONG VDBTableContext::GetCurrentRecordNumber() const
{
	return fCurrentRecord ? fCurrentRecord->GetRecordNumber() : -1;
}

bool VDBTableContext::SaveCurrentRecordIfNew()
{
	return fCurrentRecord && fCurrentRecord->SaveIfNew();
}

bool VDBTableContext::IsCurrentRecordNew() const
{
	return fCurrentRecord && fCurrentRecord->IsNew();
}

bool VDBTableContext::ComputeStatisticOnSelection(sWORD inField, sLONG inKind, LanguageValue& ioResult, sLONG inOption)
{
	return ComputeStatistic(inField, inKind, GetCurrentSelection(), ioResult, inOption);
}

bool VDBTableContext::IsRemote() const
{
	// The virtual call decides here: a context that answers no database context counts as local.
	VDBBaseContext* context = GetDatabaseContext();
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	return database && database->IsApplicationRemote();
}

// --- Current record

VDBRecord* VDBTableContext::RetainNullRecord() const
{
	return RetainRefCountable(fNullRecord);
}

void VDBTableContext::SetCurrentRecord(VDBRecord* inRecord)
{
	if (inRecord == fCurrentRecord)
		return;
	// The new record is retained and in place before the old one is released, so whatever the
	// release sets off already sees the new current record.
	VDBRecord* old = std::exchange(fCurrentRecord, RetainRefCountable(inRecord));
	if (old)
		old->Release();
}

void VDBTableContext::UseNullRecord()
{
	SetCurrentRecord(fNullRecord);
}

void VDBTableContext::SetPrintSettings(int inWhich, MemHandle inSettings)
{
	MemHandle& slot = fPrintSettings[inWhich & 1];
	// The context takes the handle over and disposes of the one it replaces. Passing the handle
	// already held must not dispose of it, as it stays in the slot.
	if (slot != inSettings)
		DisposeMemHandle(slot);
	slot = inSettings;
}

bool VDBTableContext::IsQueryByFormulaOnServer() const
{
	// A mode set on the table wins over the database setting: 2 gives yes, any other non-zero
	// value no.
	if (fQueryOnServerMode != 0)
		return fQueryOnServerMode == 2;
	VDBBaseContext* context = GetDatabaseContext();
	return context && context->ReadServerSetting("query_by_formula_on_server");
}

bool VDBTableContext::IsOrderByFormulaOnServer() const
{
	if (fOrderOnServerMode != 0)
		return fOrderOnServerMode == 2;
	VDBBaseContext* context = GetDatabaseContext();
	return context && context->ReadServerSetting("order_by_formula_on_server");
}

void VDBTableContext::Reset()
{
	ReleaseStashedEngineRecords();
	// The record is let go before the selection is emptied, so no loaded record outlives the
	// selection it came from.
	UseNullRecord();
	ReduceSelection(0);
	fSortLines.Clear();
	fQueryLines->Clear();
	// Null disposes of the page setup held and leaves the slot empty.
	SetPrintSettings(0, nullptr);
	SetPrintSettings(1, nullptr);
	fQueryOnServerMode = 0;
	fOrderOnServerMode = 0;
}

// --- The context of a table without an engine table

VDBTableContext_void::VDBTableContext_void(VDBBaseContext* inDatabaseContext, VDBQzTableProxy* inTable)
	: VDBTableContext(inDatabaseContext, inTable)
	, fDatabaseContext(inDatabaseContext)
{
}

bool VDBTableContext_void::IsSubTable() const
{
	return GetTableProxy() && GetTableProxy()->GetParent();
}

// Returns true though nothing is found, so callers must look at the null value or the -1, not at
// the result.
bool VDBTableContext_void::FindInField(sWORD, const VValueSingle&, bool, VValueSingle** outFound, sLONG* outRecordNumber)
{
	if (outFound)
		*outFound = nullptr;
	if (outRecordNumber)
		*outRecordNumber = -1;
	return true;
}

// Unlike the base, this refuses every kind, the count included, and leaves a cleared cell.
bool VDBTableContext_void::ComputeStatistic(sWORD, sLONG, CDBQzSelection*, LanguageValue& ioResult, sLONG)
{
	ClearLanguageValue(ioResult);
	return false;
}

sLONG VDBTableContext_void::GetLockInfo(sLONG* outProcess, sLONG*, VString*, VString*, VString*)
{
	if (outProcess)
		*outProcess = 0;
	return 0;
}
