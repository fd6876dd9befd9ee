/*
 * Keeps a table's record numbers as an ordered list in memory and sorts, reads and deletes the
 * records behind them. Value reads and sorts bind the whole list to one SQL statement; deletions
 * go record by record inside one write step or transaction. For a server's table, sorts, distinct
 * values, maxima and deletions go through the context's twin instead. A change of the list moves
 * fChangeNumber, which makes the position map and the order field stale without touching them.
 * Sorts and deletions replace the list only after the work has succeeded.
 */
#include "platform/engine/CDBQzSelection.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzFaults.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <map>
#include <new>

using namespace ulmo;

namespace {

using StatementUse = DBQzStatementUse;

// The members of a selection travel as one bound JSON array, whatever their number.
constexpr const char* kMembers = "rowid IN (SELECT value FROM json_each(?1))";

// Members 3 and 7 give "[3,7]". No members give "[]", for which json_each returns no rows, so the
// members' test then matches nothing.
std::string MembersText(const std::vector<sLONG>& inNumbers)
{
	std::string text = "[";
	for (size_t i = 0; i < inNumbers.size(); ++i) {
		if (i)
			text += ',';
		text += std::to_string(inNumbers[i]);
	}
	return text + "]";
}

// Stops a query over a field the table no longer has before its SQL is prepared. outKind is
// written only on success.
VError CheckField(const CDBQzTable* inTable, sLONG inField, sLONG* outKind)
{
	VRefPtr<CDBQzField> field(inTable->RetainField(inField), false);
	if (!field)
		return VE_DBQZ_FIELD_DELETED;
	*outKind = field->GetKind();
	return VE_OK;
}

std::string TableOf(const CDBQzTable* inTable)
{
	return "main." + DBQzSQL::TableName(inTable->GetNumber());
}

// A statement over one field of the selection's members ("%c" in the SQL stands for the
// field's column, "%t" for the table, "%m" for the members' test), the members bound as
// ?1; null with the error.
DBQzStatement* PrepareOverMembers(const CDBQzTable* inTable, const std::vector<sLONG>& inNumbers, CDBQzBaseContext* inContext, sLONG inField, std::string inSQL, VError* outError)
{
	sLONG kind = 0;
	*outError = inTable->CheckRecordAccess(inContext);
	if (*outError == VE_OK)
		*outError = CheckField(inTable, inField, &kind);
	if (*outError != VE_OK)
		return nullptr;
	// Each loop runs until its placeholder is gone, since a query may hold it twice, as
	// GetDistinctLongValues does with %c. The text put in must not contain that placeholder, or
	// the loop would not end.
	for (size_t at; (at = inSQL.find("%c")) != std::string::npos;)
		inSQL.replace(at, 2, DBQzSQL::ColumnName(inField));
	for (size_t at; (at = inSQL.find("%t")) != std::string::npos;)
		inSQL.replace(at, 2, TableOf(inTable));
	for (size_t at; (at = inSQL.find("%m")) != std::string::npos;)
		inSQL.replace(at, 2, kMembers);
	// The members are bound rather than written into the SQL, so the text is the same for a
	// selection of any size. The statement is the context's; callers wrap it in a StatementUse
	// while they step it.
	DBQzStatement* statement = inContext->GetStatement(inSQL, outError);
	if (statement)
		statement->BindUTF8(1, MembersText(inNumbers));
	return statement;
}

} // namespace

CDBQzSelection::CDBQzSelection(CDBQzTable* inTable)
	: fTable(inTable)
{
}

CDBQzSelection::~CDBQzSelection() = default;

sLONG CDBQzSelection::GetRecordNumber(sLONG inIndex) const
{
	return inIndex >= 0 && inIndex < GetCount() ? fNumbers[size_t(inIndex)] : kDBQzNoRecord;
}

VError CDBQzSelection::SortByFields(CDBQzBaseContext* inContext, const std::vector<DBQzSortField>& inFields)
{
	bool remote = false;
	VError err = VE_OK;
	// A base sends the sort to the server; remote without a base returns err; otherwise the table
	// is local and SQLite sorts it below.
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err)) {
		std::vector<sLONG> sorted;
		if ((err = base->Sort(fTable->GetNumber(), fNumbers, inFields, sorted)) == VE_OK)
			SetRecordNumbers(std::move(sorted));
		return err;
	}
	if (remote)
		return err;
	err = fTable->CheckRecordAccess(inContext);
	std::string sql = "SELECT rowid FROM ";
	sql.append(TableOf(fTable.Get())).append(" WHERE ").append(kMembers).append(" ORDER BY ");
	// err keeps the first failure: after it no further field is checked, and the text still being
	// built is not prepared.
	for (const DBQzSortField& sort : inFields) {
		sLONG kind = 0;
		if (err == VE_OK)
			err = CheckField(fTable.Get(), sort.fField, &kind);
		sql += DBQzSQL::ColumnName(sort.fField) + (sort.fAscending ? " ASC, " : " DESC, ");
	}
	// The record number breaks ties, so equal keys come out in a fixed order. Without sort fields
	// the members are ordered by number alone.
	sql += "rowid";
	DBQzStatement* select = err == VE_OK ? inContext->GetStatement(sql, &err) : nullptr;
	if (err != VE_OK)
		return err;
	StatementUse use{ select };
	select->BindUTF8(1, MembersText(fNumbers));
	std::vector<sLONG> sorted;
	sorted.reserve(fNumbers.size());
	bool hasRow = false;
	// The rows are gathered apart, so a failure midway leaves the old order in place. The members'
	// test asks only for membership: a number listed twice comes back once.
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
		sorted.push_back(sLONG(select->GetLong8(0)));
	if (err == VE_OK)
		SetRecordNumbers(std::move(sorted)); // records deleted meanwhile leave the selection
	return err;
}

// Moves the change number even when the new list equals the old one. A caller that knows the field
// the new list ascends by must call SetOrderField after this, not before.
void CDBQzSelection::SetRecordNumbers(std::vector<sLONG> inNumbers)
{
	fNumbers = std::move(inNumbers);
	++fChangeNumber;
}

namespace {
// A map spans at most this many numbers per member, plus the slack.
constexpr sLONG8 kPositionMapSpread = 16;
constexpr sLONG8 kPositionMapSlack = 65536;
} // namespace

// Members 10, 7, 10 give base 7 and positions 1, -1, -1, 0: number 7 is at index 1, 8 and 9 are no
// members, and 10 is first found at index 0.
const DBQzPositionMap& CDBQzSelection::GetPositionMap() const
{
	if (HasPositionMap())
		return fPositionMap;
	fPositions.clear();
	fPositionMap = DBQzPositionMap{};
	// Both are end iterators for an empty list, so the condition below must test for that before
	// it reads them.
	const auto [low, high] = std::minmax_element(fNumbers.begin(), fNumbers.end());
	// Three members may span less than 3 * 16 + 65536 = 65584 numbers. The sums are done in 64
	// bits so that distant numbers cannot overflow.
	if (!fNumbers.empty() && sLONG8(*high) - sLONG8(*low) < sLONG8(kPositionMapSpread) * sLONG8(fNumbers.size()) + kPositionMapSlack) {
		fPositions.assign(size_t(sLONG8(*high) - sLONG8(*low) + 1), -1);
		// Runs from the end so that a duplicate's lowest index is written last and stays.
		for (size_t i = fNumbers.size(); i-- > 0;)
			fPositions[size_t(fNumbers[i] - *low)] = int32_t(i);
		// The map points into fPositions, so that vector must not be resized without making the
		// map anew.
		fPositionMap = DBQzPositionMap{ fPositions.data(), fPositions.size(), *low };
	}
	// Noted also when the numbers were too far apart for a map, so that the same list is not
	// measured again.
	fPositionsChange = fChangeNumber;
	fHasPositions = true;
	return fPositionMap;
}

void CDBQzSelection::Truncate(sLONG inCount)
{
	// A negative count, or one not below the present count, changes nothing and leaves the
	// position map current.
	if (inCount >= 0 && size_t(inCount) < fNumbers.size()) {
		fNumbers.resize(size_t(inCount));
		++fChangeNumber;
	}
}

// Each append makes the position map stale, so unique additions in a row scan the whole list each
// time unless the map is made again between them.
bool CDBQzSelection::AddRecord(sLONG inNumber, bool inUnique)
{
	if (inNumber < 0 || (inUnique && FindRecord(inNumber) >= 0))
		return false;
	fNumbers.push_back(inNumber);
	++fChangeNumber;
	return true;
}

// The members behind it move down by one index, so a loop that removes several should run from the
// end.
void CDBQzSelection::RemoveRecordAt(sLONG inIndex)
{
	if (inIndex >= 0 && inIndex < GetCount()) {
		fNumbers.erase(fNumbers.begin() + inIndex);
		++fChangeNumber;
	}
}

sLONG CDBQzSelection::FindRecord(sLONG inNumber) const
{
	// A current map may hold no positions; the list is then scanned. With base 7 and four
	// positions, number 12 has offset 5 and is no member, while a gap within the span reads -1.
	if (HasPositionMap() && fPositionMap.fPositions) {
		const sLONG8 offset = sLONG8(inNumber) - fPositionMap.fBase;
		return offset < 0 || size_t(offset) >= fPositionMap.fCount ? -1 : sLONG(fPositionMap.fPositions[size_t(offset)]);
	}
	auto found = std::find(fNumbers.begin(), fNumbers.end(), inNumber);
	return found == fNumbers.end() ? -1 : sLONG(found - fNumbers.begin());
}

void CDBQzSelection::RemoveSet(const CDBQzSet& inSet)
{
	// The sizes are compared so that a set without common members leaves the change number, and
	// what depends on it, alone.
	size_t before = fNumbers.size();
	std::erase_if(fNumbers, [&inSet](sLONG inNumber) { return inSet.Contains(inNumber); });
	if (fNumbers.size() != before)
		++fChangeNumber;
}

CDBQzSet* CDBQzSelection::MakeSet() const
{
	auto* set = new CDBQzSet(fTable.Get());
	(void)set->SetFromNumbers(fNumbers.data(), fNumbers.size());
	return set;
}

CDBQzSet* CDBQzSelection::MakeSet(VError* outError) const
{
	// An empty selection asks for 0 to -1, which gives an empty set and not an error.
	ErrorOr<VRefPtr<CDBQzSet>> set = MakeSetFromRange(0, GetCount() - 1);
	if (outError)
		*outError = set.GetError();
	return set.IsError() ? nullptr : set.ReleaseValue().Forget();
}

ErrorOr<VRefPtr<CDBQzSet>> CDBQzSelection::MakeSetFromRange(sLONG inFirst, sLONG inLast) const
{
	// With five members, 7 to 2 becomes 2 to 7 and is cut to 2 to 4. With none, the cut range ends
	// before it starts and nothing is copied.
	if (inFirst > inLast)
		std::swap(inFirst, inLast);
	inFirst = std::max<sLONG>(inFirst, 0);
	inLast = std::min(inLast, GetCount() - 1);
	VRefPtr<CDBQzSet> set;
	// The allocation does not throw, so a lack of memory, real or forced through DBQzFaults, ends
	// in the same error return.
	if (!DBQzFaults::MemoryFails())
		set = VRefPtr<CDBQzSet>(new (std::nothrow) CDBQzSet(fTable.Get()), false);
	if (!set)
		return VFailure(VE_DBQZ_MEMORY_FULL);
	if (inFirst <= inLast)
		QZ_TRY(set->SetFromNumbers(fNumbers.data() + inFirst, size_t(inLast - inFirst + 1)));
	return set;
}

ErrorOr<VRefPtr<CDBQzSelection>> CDBQzSelection::Clone() const
{
	VRefPtr<CDBQzSelection> clone;
	if (!DBQzFaults::MemoryFails()) {
		// Copying the numbers can throw as well as the allocation. Only the numbers are taken
		// over: the clone starts without an order field or a position map.
		try {
			clone = VRefPtr<CDBQzSelection>(new CDBQzSelection(fTable.Get()), false);
			clone->fNumbers = fNumbers;
		} catch (const std::bad_alloc&) {
			clone = nullptr;
		}
	}
	if (!clone)
		return VFailure(VE_DBQZ_MEMORY_FULL);
	return clone;
}

VError CDBQzSelection::DeleteRecords(CDBQzBaseContext* inContext, VProgressIndicator* inProgress)
{
	return DeleteMembers(inContext, nullptr, inProgress);
}

VError CDBQzSelection::DeleteRecords(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, VProgressIndicator* inProgress)
{
	// A null set is refused here because DeleteMembers would take it as the request to delete all
	// or none.
	return ioLocked ? DeleteMembers(inContext, ioLocked, inProgress) : VE_DBQZ_INVALID_ARGUMENT;
}

VError CDBQzSelection::DeleteMembersOnServer(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, VProgressIndicator* inProgress)
{
	// One transaction of the twin: without ioLocked all go or none.
	VError err = inContext->StartTransaction();
	if (err != VE_OK)
		return err;
	std::vector<sLONG> kept;
	sLONG8 done = 0;
	for (sLONG number : fNumbers) {
		if (inProgress && !inProgress->Progress(done++)) {
			err = VE_DBQZ_INTERRUPTED;
			break;
		}
		err = fTable->DeleteRecordByNumber(inContext, number);
		if (err == VE_DBQZ_RECORD_NOT_FOUND) {
			err = VE_OK; // already gone
		} else if (err == VE_DBQZ_RECORD_LOCKED) {
			// Turned into the error that the local deletion reports for a held record, so callers
			// see one code for both.
			if (!ioLocked) {
				err = VE_DBQZ_RECORD_READ_ONLY;
				break;
			}
			err = VE_OK;
			ioLocked->Add(number);
			kept.push_back(number);
		} else if (err != VE_OK) {
			break;
		}
	}
	// The list has not been touched yet, so after the cancel it still names the records it named
	// before.
	if (err != VE_OK) {
		(void)inContext->CancelTransaction();
		return err;
	}
	if ((err = inContext->ValidateTransaction()) != VE_OK)
		return err;
	SetRecordNumbers(std::move(kept));
	return VE_OK;
}

VError CDBQzSelection::DeleteMembers(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, VProgressIndicator* inProgress)
{
	if (CDBQzDatabase* database = fTable->GetDatabase(); database && database->IsRemote()) [[unlikely]]
		return fNumbers.empty() ? VE_OK : DeleteMembersOnServer(inContext, ioLocked, inProgress);
	VError err = fTable->CheckRecordAccess(inContext);
	DBQzConnection* connection = nullptr;
	if (err == VE_OK)
		err = inContext->GetConnection(&connection);
	if (err == VE_OK)
		err = inContext->CheckTransactionKept(*connection);
	if (err != VE_OK)
		return err;
	// Tested after the access and transaction checks, so a local empty selection still reports
	// their errors.
	if (fNumbers.empty())
		return VE_OK;
	bool nested = false;
	if ((err = connection->BeginWriteStep("qz_delete_selection", nested)) != VE_OK)
		return err;
	std::vector<sLONG> kept;
	std::vector<sLONG> deleted;
	sLONG8 done = 0;
	// A break leaves with err set and ends the deletion; a continue skips a record that is gone or
	// held and goes on with the next.
	for (sLONG number : fNumbers) {
		if (inProgress && !inProgress->Progress(done++)) {
			err = VE_DBQZ_INTERRUPTED;
			break;
		}
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fTable->LoadRecord(inContext, number, true);
		err = loaded.GetError();
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		if (err == VE_DBQZ_RECORD_NOT_FOUND) {
			err = VE_OK; // already gone
			continue;
		}
		if (err == VE_OK && record->IsReadOnly()) {
			if (!ioLocked) {
				err = VE_DBQZ_RECORD_READ_ONLY; // all or none
			} else {
				ioLocked->Add(number);
				kept.push_back(number);
				continue;
			}
		}
		if (err == VE_OK)
			err = fTable->DeleteRecord(record.Get(), false);
		if (err != VE_OK)
			break;
		deleted.push_back(number);
	}
	// Must follow every successful BeginWriteStep, with the same name and nested value. It
	// receives the loop's error, and its own result decides whether the journal and the list
	// change.
	if ((err = connection->EndWriteStep("qz_delete_selection", nested, err)) != VE_OK)
		return err;
	// Journaled once the step holds: a step undone leaves no deletion in the journal.
	if (fTable->GetDatabase()->IsJournalOn() && fTable->GetSpecialKind() == DBT_REGULAR) [[unlikely]]
		for (sLONG number : deleted)
			inContext->NoteJournalOperation(kDBQzJournalDelete, fTable->GetNumber(), number);
	// Missing records leave the list along with the deleted ones. Of members 1, 2 and 3 with 2
	// held, only 2 stays, and it is also in ioLocked.
	SetRecordNumbers(std::move(kept));
	return VE_OK;
}

VError CDBQzSelection::GetLongValues(CDBQzBaseContext* inContext, sLONG inField, std::vector<sLONG8>& outValues) const
{
	outValues.clear();
	VError err = VE_OK;
	DBQzStatement* select = PrepareOverMembers(fTable.Get(), fNumbers, inContext, inField, "SELECT rowid, %c FROM %t WHERE %m", &err);
	if (!select)
		return err;
	StatementUse use{ select };
	// The SELECT asks for no order, so the values are kept by record number and then read out in
	// the list's order.
	std::map<sLONG, sLONG8> values;
	bool hasRow = false;
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
		values[sLONG(select->GetLong8(0))] = select->GetLong8(1);
	if (err != VE_OK)
		return err;
	outValues.reserve(fNumbers.size());
	// One value goes out per member, duplicates included, so indexes match the selection's.
	// Members 9, 4, 9 with only record 4 found, holding 20, give 0, 20, 0.
	for (sLONG number : fNumbers) {
		auto found = values.find(number);
		outValues.push_back(found == values.end() ? 0 : found->second);
	}
	return VE_OK;
}

VError CDBQzSelection::GetDistinctLongValues(CDBQzBaseContext* inContext, sLONG inField, std::vector<sLONG8>& outValues) const
{
	outValues.clear();
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err))
		return base->DistinctValues(fTable->GetNumber(), fNumbers, inField, outValues);
	if (remote)
		return err;
	DBQzStatement* select = PrepareOverMembers(fTable.Get(), fNumbers, inContext, inField, "SELECT DISTINCT %c FROM %t WHERE %m AND %c IS NOT NULL ORDER BY 1", &err);
	if (!select)
		return err;
	StatementUse use{ select };
	bool hasRow = false;
	// The values are appended as they are read, so after a failed step outValues holds those read
	// so far.
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
		outValues.push_back(select->GetLong8(0));
	return err;
}

// Both results are preset, so a local failure leaves 0 and false.
VError CDBQzSelection::ComputeMaximum(CDBQzBaseContext* inContext, sLONG inField, sLONG8* outMaximum, bool* outFound) const
{
	*outMaximum = 0;
	*outFound = false;
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err))
		return base->Maximum(fTable->GetNumber(), fNumbers, inField, *outMaximum, *outFound);
	if (remote)
		return err;
	DBQzStatement* select = PrepareOverMembers(fTable.Get(), fNumbers, inContext, inField, "SELECT max(%c) FROM %t WHERE %m", &err);
	if (!select)
		return err;
	StatementUse use{ select };
	bool hasRow = false;
	err = select->Step(&hasRow);
	// max returns one row even when no member has a value; that row is null, so a row alone does
	// not mean a maximum was found.
	if (err == VE_OK && hasRow && !select->IsNull(0)) {
		*outMaximum = select->GetLong8(0);
		*outFound = true;
	}
	return err;
}
