/*
 * Lets a subtable be used like a table of its own. The parent table's context caches one loaded
 * value per subtable field of its current record, and the subtable contexts work on those values
 * instead of holding the subrecords themselves. They ask the parent for the value each time, so
 * when the parent changes record, RefreshSubTables must run to drop old values and reset
 * positions. Positions are 1-based with 0 for none, while callers pass 0-based indexes. A position
 * may also stand without a loaded subrecord, which LoadCurrentSubrecord then fetches.
 * SaveWithSubRecords writes modified subrecords together with the parent record.
 */
#include "database/access/VDBTableContext_dbqz_SubTable.h"

#include "database/access/ArrayTransfers.h"
#include "database/access/FormulaExpressions.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSubTableValue.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

// --- The parent's side

VDBTableContext* VDBTableContext_dbqz_Table::CreateSubTableContext(VDBQzTableProxy* inSubtable, sWORD inField)
{
	auto* context = new VDBTableContext_dbqz_SubTable(this, inSubtable, inField);
	// The list holds plain pointers; a context takes itself out through ReleaseDependencies.
	fSubTableContexts.push_back(context);
	context->Refresh();
	return context;
}

// Runs while the context may be in its destructor, so the pointer is only compared, never
// followed. An unlisted context changes nothing.
void VDBTableContext_dbqz_Table::ForgetSubTableContext(VDBTableContext_dbqz_SubTable* inContext)
{
	std::erase(fSubTableContexts, inContext);
}

// Loads on first use and keeps the value for later calls. The pointer is borrowed from the cache:
// do not hold it across RefreshSubTables, which clears or replaces the map. A failed load is not
// cached, so the next call tries again.
CDBQzSubTableValue* VDBTableContext_dbqz_Table::GetSubTableValue(sWORD inField)
{
	CDBQzRecord* record = GetCurrentEngineRecord();
	if (!record)
		return nullptr;
	// The key is the field alone, not the record. The lookup is right only if the cache was
	// refreshed after the last change of record.
	auto found = fSubTableValues.find(inField);
	if (found != fSubTableValues.end())
		return found->second.Get();
	VError err = VE_OK;
	VRefPtr<CDBQzSubTableValue> value(CDBQzSubTableValue::Load(GetEngineContext(), record, inField, &err), false);
	if (!value)
		return nullptr; // not a subtable field: no value, no error
	fSubTableValues[inField] = value;
	return value.Get();
}

void VDBTableContext_dbqz_Table::RefreshSubTables()
{
	if (const PushedRecord* pushed = fPushed.empty() ? nullptr : FindPushedEngineRecord(GetCurrentEngineRecord())) {
		// A pushed record brings back the value objects kept with it, so they are not loaded a
		// second time.
		fSubTableValues = pushed->fSubTableValues;
		// Equal counts mean that no refresh has run since the count was stored with the pushed
		// record, so the contexts' positions still fit these values and are left alone. If 4 was
		// stored and the counter is now 5, the contexts start again.
		if (pushed->fSubTableRefreshes != fSubTableRefreshes)
			RefreshSubTableContexts();
		return;
	}
	if (fSubTableValues.empty() && fSubTableContexts.empty())
		return; // a table without subtables: nothing to refresh at each move
	// Clear before refreshing: each context's Refresh calls back into GetSubTableValue, which
	// would otherwise hand out the previous record's value.
	fSubTableValues.clear();
	RefreshSubTableContexts();
}

void VDBTableContext_dbqz_Table::RefreshSubTableContexts()
{
	++fSubTableRefreshes;
	for (VDBTableContext_dbqz_SubTable* context : fSubTableContexts)
		context->Refresh();
}

bool VDBTableContext_dbqz_Table::ResetSubrecordOrder()
{
	if (fSubTableContexts.empty())
		return false;
	// Each context selects all its subrecords again: stored order, before the first.
	for (VDBTableContext_dbqz_SubTable* context : fSubTableContexts)
		context->SelectAllRecords(0x10);
	return true;
}

// Cached values belong to the current record only, so any other record answers false. A value that
// was never loaded is not in the map and needs no saving.
bool VDBTableContext_dbqz_Table::HasModifiedSubRecords(CDBQzRecord* inRecord) const
{
	if (fSubTableValues.empty() || inRecord != GetCurrentEngineRecord())
		return false;
	return std::any_of(fSubTableValues.begin(), fSubTableValues.end(), [](const auto& entry) { return entry.second->IsModified(); });
}

VError VDBTableContext_dbqz_Table::SaveWithSubRecords(CDBQzRecord* inRecord)
{
	if (!HasModifiedSubRecords(inRecord))
		return inRecord->Save();
	// The record first (a new one gets its number), then its subrecords, in one transaction.
	CDBQzBaseContext* engine = GetEngineContext();
	VError err = engine->StartTransaction();
	if (err != VE_OK)
		return err;
	err = inRecord->Save();
	// After a first failure the remaining values are skipped and the error is kept, so the
	// transaction is cancelled as a whole. The record number is read only after the record was
	// saved.
	for (auto& [field, value] : fSubTableValues) {
		if (err == VE_OK)
			err = value->Save(inRecord->GetRecordNumber());
	}
	if (err == VE_OK)
		return engine->ValidateTransaction();
	(void)engine->CancelTransaction();
	// Returns the error that caused the cancel; the result of the cancel itself is dropped.
	return err;
}

// --- The subtable context

VDBTableContext_dbqz_SubTable::VDBTableContext_dbqz_SubTable(VDBTableContext_dbqz_Table* inParent, VDBQzTableProxy* inSubtable, sWORD inField)
	: VDBTableContext(inParent ? inParent->GetDatabaseContext() : nullptr, inSubtable)
	, fParent(inParent)
	, fField(inField)
{
}

VDBTableContext_dbqz_SubTable::~VDBTableContext_dbqz_SubTable()
{
	ReleaseDependencies();
}

void VDBTableContext_dbqz_SubTable::ReleaseDependencies()
{
	// Leave the parent's list while fParent is still set, or the parent would keep a pointer to a
	// destroyed context. Once fParent is null, GetValue answers null, and a second call, such as
	// the destructor's, skips the parent.
	if (fParent)
		fParent->ForgetSubTableContext(this);
	fParent = nullptr;
	VDBTableContext::ReleaseDependencies();
}

VDBBaseContext* VDBTableContext_dbqz_SubTable::GetDatabaseContext() const
{
	return fParent ? fParent->GetDatabaseContext() : nullptr;
}

// The storage table comes from the loaded value, so it is null while the parent has no current
// record.
CDBQzTable* VDBTableContext_dbqz_SubTable::GetEngineTable() const
{
	CDBQzSubTableValue* value = GetValue();
	return value ? value->GetStorageTable() : nullptr;
}

CDBQzBaseContext* VDBTableContext_dbqz_SubTable::GetEngineContext() const
{
	return fParent ? fParent->GetEngineContext() : nullptr;
}

bool VDBTableContext_dbqz_SubTable::IsReadOnly() const
{
	return !fParent || fParent->IsReadOnly();
}

bool VDBTableContext_dbqz_SubTable::IsReadOnlyState() const { return fParent && fParent->IsReadOnlyState(); }

CDBQzSubTableValue* VDBTableContext_dbqz_SubTable::GetValue() const
{
	return fParent ? fParent->GetSubTableValue(fField) : nullptr;
}

// Sets the position and the current record together. A null record keeps the position but installs
// the null record: positioned, not loaded. If the same engine record is already current, only the
// position changes and the record stamp stays.
void VDBTableContext_dbqz_SubTable::SetCurrentAt(sLONG8 inPosition, CDBQzRecord* inRecord)
{
	fPosition = inPosition;
	if (inRecord && GetCurrentRecord() && GetCurrentRecord()->GetEngineRecord() == inRecord)
		return;
	if (inRecord) {
		VRefPtr<VDBRecord> record(new VDBRecord_dbqz(this, inRecord), false);
		SetCurrentRecord(record.Get());
	} else {
		UseNullRecord();
	}
	++fRecordStamp;
}

// Stands on the first selected subrecord without loading it, or on 0 if none is selected. The
// counter moves so that the selection stamp changes too.
void VDBTableContext_dbqz_SubTable::Refresh()
{
	++fCounter;
	CDBQzSubTableValue* value = GetValue();
	SetCurrentAt(value && value->CountSubRecords(true) > 0 ? 1 : 0, nullptr);
}

sLONG VDBTableContext_dbqz_SubTable::CountRecordsInTable()
{
	CDBQzSubTableValue* value = GetValue();
	return value ? value->CountSubRecords(false) : 0;
}

sLONG VDBTableContext_dbqz_SubTable::CountRecordsInSelection() const
{
	CDBQzSubTableValue* value = GetValue();
	return value ? value->CountSubRecords(true) : 0;
}

uLONG VDBTableContext_dbqz_SubTable::GetSelectionStamp() const
{
	// The parent's record stamp fills the upper 16 bits, so moving the parent changes the stamp as
	// well. Parent stamp 3 with fCounter 5 gives 3 * 65536 + 5 = 196613. The parent's part is cut
	// to 16 bits and wraps.
	uLONG parent = fParent ? uLONG(uWORD(fParent->GetRecordStamp())) : 0;
	return (parent << 16) | fCounter;
}

void VDBTableContext_dbqz_SubTable::SelectAllRecords(sLONG inFlags)
{
	CDBQzSubTableValue* value = GetValue();
	if (!value)
		return;
	value->SelectAllSubRecords();
	++fCounter;
	FirstRecord(inFlags);
}

// Takes a 0-based index into the selection. -1 leaves no current subrecord and succeeds even
// without a value; an index outside the selection returns false and leaves the position as it was.
bool VDBTableContext_dbqz_SubTable::GoToSelectedRecord(sLONG inIndex, sLONG inFlags)
{
	CDBQzSubTableValue* value = GetValue();
	if (inIndex == -1) {
		SetCurrentAt(0, nullptr);
		return true;
	}
	if (!value || inIndex < -1 || inIndex >= value->CountSubRecords(true))
		return false;
	// Flag 0x10 moves the position only and leaves the subrecord unloaded.
	if ((inFlags & 0x10) != 0)
		SetCurrentAt(inIndex + 1, nullptr);
	else
		SetCurrentAt(inIndex + 1, value->GetSubRecord(inIndex + 1, true));
	// Relations start at a subrecord's fields, never end there: its one-records only.
	if ((inFlags & 0x12) != 0 && fParent)
		fParent->LoadRelatedOneRecordsOf(GetCurrentRecord() ? GetCurrentRecord()->GetEngineRecord() : nullptr);
	return true;
}

// The number is a 0-based index among all subrecords, selected or not. fPosition is not changed,
// so afterwards the loaded subrecord need not be the one at that position. Flag 0x10 unloads and
// ignores the number.
bool VDBTableContext_dbqz_SubTable::GoToRecord(sLONG inRecordNumber, sLONG inFlags)
{
	if ((inFlags & 0x10) != 0) {
		SetCurrentAt(fPosition, nullptr);
		return true;
	}
	CDBQzSubTableValue* value = GetValue();
	CDBQzRecord* record = value ? value->GetSubRecord(inRecordNumber + 1, false) : nullptr;
	if (!record)
		return false;
	SetCurrentAt(fPosition, record);
	return true;
}

bool VDBTableContext_dbqz_SubTable::IsAfterLastRecord() const
{
	return CountRecordsInSelection() == 0 || GetPositionInSelection() == -1;
}

bool VDBTableContext_dbqz_SubTable::GoAfterLastRecord()
{
	return UnloadCurrentRecord(false);
}

// With the position kept, LoadCurrentSubrecord can load the same entry again; otherwise the
// position becomes 0.
bool VDBTableContext_dbqz_SubTable::UnloadCurrentRecord(bool inKeepPosition)
{
	SetCurrentAt(inKeepPosition ? fPosition : 0, nullptr);
	return true;
}

bool VDBTableContext_dbqz_SubTable::DeleteRecordAt(sLONG inIndex, sLONG inMode)
{
	CDBQzSubTableValue* value = GetValue();
	if (!value || value->DeleteSubRecord(inIndex + 1) != VE_OK)
		return false;
	// Mode 2 also empties the selection. Either way no subrecord is current afterwards.
	if (inMode == 2)
		(void)value->SetSubSelection({});
	++fCounter;
	SetCurrentAt(0, nullptr);
	return true;
}

bool VDBTableContext_dbqz_SubTable::DeleteCurrentRecord(sLONG inMode)
{
	// Having no current position counts as success, with nothing deleted.
	if (fPosition <= 0)
		return true;
	return DeleteRecordAt(sLONG(fPosition - 1), inMode);
}

bool VDBTableContext_dbqz_SubTable::CreateAndSaveRecord()
{
	CDBQzSubTableValue* value = GetValue();
	if (!value)
		return false;
	VError err = VE_OK;
	CDBQzRecord* record = value->AddSubRecord(&err);
	if (!record)
		return false;
	++fCounter;
	// The new subrecord becomes current at the last position of the selection.
	SetCurrentAt(value->CountSubRecords(true), record);
	return true;
}

bool VDBTableContext_dbqz_SubTable::SortSelection(const VSortLines& inLines)
{
	CDBQzSubTableValue* value = GetValue();
	if (!value)
		return false;
	std::vector<DBQzSortField> fields;
	for (sLONG i = 1; i <= inLines.CountLines(); ++i) {
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		MemHandle formula = nullptr;
		uBYTE direction = 1;
		VString databaseName;
		// A formula line refuses the whole sort before the order is touched; only fields can be
		// sorted on.
		if (!inLines.GetLine(i, &table, &field, &formula, &direction, &databaseName) || formula)
			return false;
		fields.push_back(DBQzSortField{ field, direction != 0 });
	}
	VError err = value->SortSubRecords(fields);
	++fCounter;
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return true;
}

bool VDBTableContext_dbqz_SubTable::QueryByFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, const VQuerySettings& inSettings)
{
	CDBQzSubTableValue* value = GetValue();
	// Only a query of the whole subtable, into the selection and without a limit, is handled here;
	// others return false.
	if (!value || !inContext || inSettings.GetDestination(nullptr, nullptr) != kQueryToSelection || inSettings.GetScope() != kQueryWholeTable || inSettings.GetLimit() != 0)
		return false;
	std::vector<sLONG> found;
	sLONG count = value->CountSubRecords(false);
	for (sLONG i = 0; i < count; ++i) {
		// Makes each subrecord current so that the formula reads its fields.
		GoToRecord(i, 0);
		StLanguageValue result;
		if (FormulaExpressionsSlot().Get().ExecuteFormula(inContext, inFormula, GetTableProxy(), 0, &*result, inCells ? inCount : -1, inCells) != 0)
			return false;
		// Only a Boolean true selects; a nonzero number does not. The loop counts from 0 but the
		// selection is 1-based, so i = 0 is stored as 1.
		if (result->fKind == lkBoolean && result->fPayload[0] != 0)
			found.push_back(i + 1);
	}
	++fCounter;
	if (value->SetSubSelection(found) != VE_OK)
		return false;
	FirstRecord(0);
	return true;
}

bool VDBTableContext_dbqz_SubTable::ApplyFormulaToSelection(VDBLanguageContext* inContext, MemHandle inFormula)
{
	CDBQzSubTableValue* value = GetValue();
	if (!value || !inContext)
		return false;
	bool ok = true;
	// The count is read again on each pass because the formula may change the selection.
	for (sLONG index = 0; ok && index < value->CountSubRecords(true); ++index) {
		if (!GoToSelectedRecord(index, 0))
			break;
		ok = FormulaExpressionsSlot().Get().ExecuteFormula(inContext, inFormula, GetTableProxy(), 3, nullptr, -1, nullptr) == 0;
	}
	FirstRecord(0);
	return ok;
}

bool VDBTableContext_dbqz_SubTable::SelectionRangeToArrays(std::vector<VArrayTransferElement>& ioArrays, sLONG inFirst, sLONG inLast)
{
	// All elements are checked before any array is emptied, so a request with a foreign table or a
	// missing array leaves the arrays as they were.
	for (const auto& element : ioArrays) {
		if (element.fTable != GetTableProxy() || !element.fArray)
			return false;
	}
	for (auto& element : ioArrays) {
		if (element.fArray->Resize(0) != 0)
			return false;
	}
	CDBQzSubTableValue* value = GetValue();
	sLONG count = value ? value->CountSubRecords(true) : 0;
	if (inFirst < 0 || inFirst >= count)
		return true; // an empty range
	// A negative or too large end means the last entry. With 5 selected, inFirst 1 and inLast -1
	// copy indexes 1 to 4, four elements.
	if (inLast < 0 || inLast >= count - 1)
		inLast = count - 1;
	for (sLONG index = inFirst; index <= inLast; ++index) {
		CDBQzRecord* record = value->GetSubRecord(index + 1, true);
		if (!record)
			return false;
		for (auto& element : ioArrays) {
			int32_t size = element.fArray->GetArraySize();
			// Field 0: the subrecord's number, its index among all subrecords.
			VLong number(value->GetIndexOfSelected(index + 1));
			VValueSingle* field = element.fField == 0 ? &number : record->GetFieldValue(element.fField).ValueOr(nullptr);
			if (!field || element.fArray->Resize(size + 1) != 0 || element.fArray->SetElementVValue(size + 1, *field) != 0)
				return false;
		}
	}
	return true;
}

// Kinds are 1 sum, 2 average, 3 maximum, 4 minimum, 5 sum of squares, 6 standard deviation, 7
// variance and 8 count. The result is set to undefined first, so it stays so when false is
// returned.
bool VDBTableContext_dbqz_SubTable::ComputeStatistic(sWORD inField, sLONG inKind, CDBQzSelection*, LanguageValue& ioResult, sLONG)
{
	ClearLanguageValue(ioResult);
	ioResult.fKind = lkUndefined;
	CDBQzSubTableValue* value = GetValue();
	sLONG count = value ? value->CountSubRecords(true) : 0;
	// Handled before the field check, so counting works for a field of any type. It counts all
	// selected subrecords, including those whose field is null.
	if (inKind == 8) {
		ioResult.fKind = lkLongInteger;
		CellSet<int32_t>(&ioResult, kValueOffset, count);
		return true;
	}
	if (!IsNumericKind(GetFieldTypeAndLength(GetTableProxy(), inField, nullptr, false)) || inKind < 1 || inKind > 7)
		return false;
	// Subrecords whose field has no value are not counted.
	double sum = 0, squares = 0, maximum = 0, minimum = 0;
	sLONG n = 0;
	for (sLONG i = 1; i <= count; ++i) {
		CDBQzRecord* record = value->GetSubRecord(i, true);
		VValueSingle* field = record ? record->GetFieldValue(inField).ValueOr(nullptr) : nullptr;
		if (!record)
			return false;
		if (!field || field->IsNull())
			continue;
		double v = field->GetReal();
		sum += v;
		squares += v * v;
		// The first value seeds both extremes. Starting from 0 would give 0 as the maximum of -5
		// and -3 instead of -3.
		maximum = n == 0 ? v : std::max(maximum, v);
		minimum = n == 0 ? v : std::min(minimum, v);
		++n;
	}
	// The average, extremes, deviation and variance of no value are no value.
	if (n == 0 && inKind != 1 && inKind != 5)
		return false;
	double result = 0;
	switch (inKind) {
		case 1: result = sum; break;
		case 5: result = squares; break;
		case 2: result = sum / double(n); break;
		case 3: result = maximum; break;
		case 4: result = minimum; break;
		default: {
			// One value varies by nothing; rounding never takes the variance below 0.
			double variance = n == 1 ? 0 : std::max(0.0, (double(n) * squares - sum * sum) / (double(n - 1) * double(n)));
			// The sample variance divides by n - 1. For 2, 4 and 6 the sum is 12 and the squares
			// 56: (3 * 56 - 144) / (2 * 3) = 4, so kind 7 gives 4 and kind 6 gives 2.
			result = inKind == 7 ? variance : std::sqrt(variance);
			break;
		}
	}
	ioResult.fKind = lkReal;
	CellSet<double>(&ioResult, kValueOffset, result);
	return true;
}

bool VDBTableContext_dbqz_SubTable::OrderSubrecords(sWORD inField, bool inAscending)
{
	VDBQzTableProxy* proxy = GetTableProxy();
	// Field 0 picks the first field that can be sorted, skipping the subtable key, pictures,
	// nested subtables, blobs and undefined types. If none is left, inField stays 0 and the call
	// returns false.
	if (inField == 0) {
		std::vector<sWORD> fields;
		proxy->GetFieldNumbers(fields);
		CDBQzTable* storage = proxy->GetEngineTable();
		for (sWORD field : fields) {
			VRefPtr<CDBQzField> engineField(storage ? storage->RetainField(field) : nullptr, false);
			uBYTE kind = GetFieldTypeAndLength(proxy, field, nullptr, false);
			if (engineField && engineField->GetKind() != DBK_SUBTABLE_KEY && kind != LFT_PICTURE && kind != LFT_SUBTABLE && kind != LFT_BLOB && kind != LFT_UNDEFINED) {
				inField = field;
				break;
			}
		}
	}
	VSortLines lines;
	if (inField == 0 || !lines.AddField(proxy, inField, inAscending, 1))
		return false;
	return SortSelection(lines);
}

// Looks for an index among all subrecords, but only within the selection. If subrecords 2, 5 and 7
// are selected, 5 is found at entry 2 and becomes position 2. When not found, the first entry
// becomes current, unloaded.
bool VDBTableContext_dbqz_SubTable::FindSubrecord(sLONG inRecordNumber)
{
	CDBQzSubTableValue* value = GetValue();
	sLONG count = value ? value->CountSubRecords(true) : 0;
	for (sLONG entry = 1; entry <= count; ++entry) {
		if (value->GetIndexOfSelected(entry) == inRecordNumber)
			return GoToSelectedRecord(entry - 1, 0);
	}
	ResetCurrentSubrecord();
	return false;
}

// Needs both a position and a loaded subrecord. Right after Refresh the position can be 1 and the
// answer is still -1, until LoadCurrentSubrecord has run.
sLONG VDBTableContext_dbqz_SubTable::GetCurrentSubrecordNumber() const
{
	CDBQzSubTableValue* value = GetValue();
	if (!value || fPosition < 1 || !GetCurrentRecord() || !GetCurrentRecord()->GetEngineRecord())
		return -1;
	return value->GetIndexOfSelected(sLONG(fPosition));
}

VDBRecord* VDBTableContext_dbqz_SubTable::LoadCurrentSubrecord()
{
	VDBRecord* current = GetCurrentRecord();
	if (current && current->GetEngineRecord())
		return current;
	CDBQzSubTableValue* value = GetValue();
	if (!value || fPosition < 1 || fPosition > value->CountSubRecords(true))
		return nullptr;
	SetCurrentAt(fPosition, value->GetSubRecord(sLONG(fPosition), true));
	// Read again, since SetCurrentAt installs the null record if the value returned no subrecord.
	current = GetCurrentRecord();
	return current && current->GetEngineRecord() ? current : nullptr;
}

// Sets the same position as Refresh but leaves fCounter alone, because the selection itself has
// not changed.
void VDBTableContext_dbqz_SubTable::ResetCurrentSubrecord()
{
	CDBQzSubTableValue* value = GetValue();
	SetCurrentAt(value && value->CountSubRecords(true) > 0 ? 1 : 0, nullptr);
}

// Writes nothing and only tells whether a subrecord is loaded; the writing is done by the parent's
// SaveWithSubRecords.
bool VDBTableContext_dbqz_SubTable::SaveCurrentRecord(sLONG /*inFlags*/)
{
	return GetCurrentRecord() && GetCurrentRecord()->GetEngineRecord();
}
