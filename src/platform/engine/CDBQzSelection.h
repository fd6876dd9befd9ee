#pragma once

// Selections of records and the queries that make them. A selection is a list of record
// numbers of one table, in memory, in the order the query or a sort gave them; what is
// computed over it (sorts, values, counts, deletion) is pushed down to SQLite over those
// numbers. Queries that make them are in CDBQzQuery.h.

#include "platform/base/VErrorOr.h"
#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>
#include <vector>

namespace ulmo {
class VProgressIndicator;
class VValueSingle;
}
class CDBQzBaseContext;
class CDBQzSet;
class DBQzCollectionManager;
class CDBQzTable;

class DBQzRemoteReadAhead;
class DBQzStatement;

// The rows of a column read (CDBQzSelection::StartColumnRead). Each column has a reader of
// its field's kind, chosen once, that puts the row's value into the column's value.
class DBQzColumnCursor {
public:
	DBQzColumnCursor();
	~DBQzColumnCursor();
	DBQzColumnCursor(const DBQzColumnCursor&) = delete;
	DBQzColumnCursor& operator=(const DBQzColumnCursor&) = delete;

	// Steps to the next row and reads its values: false at the end, or on an error
	// (GetError).
	bool Next();
	ulmo::VError GetError() const { return fError; }
	// The current row's values, one per field asked for.
	const std::vector<ulmo::VValueSingle*>& GetRow() const { return fRow; }

	// Puts column i of the statement's row, of the field kind, into the value.
	using Reader = void (*)(const DBQzStatement&, int, ulmo::sLONG, ulmo::VValueSingle&);

private:
	friend class CDBQzSelection;
	struct Column {
		Reader fRead;
		ulmo::sLONG fKind;
	};

	DBQzStatement* fStatement = nullptr; // the context's, reset when the cursor goes
	DBQzMemberList fMembers; // bound to the statement while it steps
	std::vector<int32_t> fPositions;
	DBQzPositionMap fPositionMap; // likewise
	std::vector<Column> fColumns;
	std::vector<ulmo::VValueSingle*> fRow; // owned
	ulmo::VError fError = ulmo::VE_OK;
	// A server's members, read ahead, instead of the statement: the fields of the columns
	// (0 the record's number) and the next member's position.
	std::unique_ptr<DBQzRemoteReadAhead> fRemote;
	std::vector<ulmo::sLONG> fRemoteFields;
	ulmo::sLONG fRemoteNext = 0;
	bool NextOnServer();
};

struct DBQzSortField {
	ulmo::sLONG fField = 0;
	bool fAscending = true;
};

class CDBQzSelection : public ulmo::IRefCountable {
public:
	// An empty selection of the table.
	explicit CDBQzSelection(CDBQzTable* inTable);

	CDBQzTable* GetTable() const { return fTable.Get(); }
	ulmo::sLONG GetCount() const { return ulmo::sLONG(fNumbers.size()); }
	// 0-based; kDBQzNoRecord out of range.
	ulmo::sLONG GetRecordNumber(ulmo::sLONG inIndex) const;
	const std::vector<ulmo::sLONG>& GetRecordNumbers() const { return fNumbers; }
	void SetRecordNumbers(std::vector<ulmo::sLONG> inNumbers);
	// Moves on every change of the members or their order: holders compare it to learn
	// that the selection changed under them.
	ulmo::uLONG GetChangeNumber() const { return fChangeNumber; }
	// The field whose values the members ascend by (their first sort key, in the collation's
	// order), 0 when not known; any change of the members forgets it.
	ulmo::sLONG GetOrderField() const { return fOrderChange == fChangeNumber ? fOrderField : 0; }
	void SetOrderField(ulmo::sLONG inField)
	{
		fOrderField = inField;
		fOrderChange = fChangeNumber;
	}
	// The members' positions by record number (a record's first), made on first use and kept
	// while the members do not change; empty (no positions) when the members are too few for
	// the span of their numbers.
	const DBQzPositionMap& GetPositionMap() const;
	// Whether the map is made and current (FindRecord then reads it).
	bool HasPositionMap() const { return fHasPositions && fPositionsChange == fChangeNumber; }
	// Keeps the first inCount members.
	void Truncate(ulmo::sLONG inCount);
	// Appends the record (inUnique: not when it is a member already); false when not added.
	bool AddRecord(ulmo::sLONG inNumber, bool inUnique);
	void RemoveRecordAt(ulmo::sLONG inIndex);
	// The first index of the record, -1 when not a member.
	ulmo::sLONG FindRecord(ulmo::sLONG inNumber) const;
	// Takes out the members of the set, keeping the order of the others.
	void RemoveSet(const CDBQzSet& inSet);
	// A new set of the members, retained.
	CDBQzSet* MakeSet() const;
	// The same, null with the error when memory fails.
	CDBQzSet* MakeSet(ulmo::VError* outError) const;
	// A new set of the members at the 0-based positions inFirst to inLast (either order,
	// cut to the selection); VE_DBQZ_MEMORY_FULL when memory fails.
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzSet>> MakeSetFromRange(ulmo::sLONG inFirst, ulmo::sLONG inLast) const;
	// A new selection of the same members in the same order; VE_DBQZ_MEMORY_FULL when memory
	// fails.
	[[nodiscard]] ulmo::ErrorOr<ulmo::VRefPtr<CDBQzSelection>> Clone() const;

	// Fills a collection with records inFirst to inLast (1-based, within the selection) in
	// selection order, one row each: a column takes the field its reference names (of this
	// table; a column without one keeps its rows empty). The collection is sized first.
	[[nodiscard]] ulmo::VError FillCollection(CDBQzBaseContext* inContext, DBQzCollectionManager& ioCollection, ulmo::sLONG inFirst, ulmo::sLONG inLast) const;

	// Orders the selection by the fields, then by record number.
	[[nodiscard]] ulmo::VError SortByFields(CDBQzBaseContext* inContext, const std::vector<DBQzSortField>& inFields);
	// Deletes every record of the selection in one transaction (all or none); the selection
	// is then empty. Records another context holds refuse the whole deletion. The progress
	// indicator (optional) counts the records; interrupted, it undoes the deletion.
	[[nodiscard]] ulmo::VError DeleteRecords(CDBQzBaseContext* inContext, ulmo::VProgressIndicator* inProgress = nullptr);
	// Deletes the records it can in one transaction: those another context holds go into
	// ioLocked and stay selected, the others leave the selection.
	[[nodiscard]] ulmo::VError DeleteRecords(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, ulmo::VProgressIndicator* inProgress = nullptr);
	// The field's integer values in selection order (null as 0).
	[[nodiscard]] ulmo::VError GetLongValues(CDBQzBaseContext* inContext, ulmo::sLONG inField, std::vector<ulmo::sLONG8>& outValues) const;
	// The distinct integer values of the field, ascending (null left out).
	[[nodiscard]] ulmo::VError GetDistinctLongValues(CDBQzBaseContext* inContext, ulmo::sLONG inField, std::vector<ulmo::sLONG8>& outValues) const;
	// The highest integer value of the field; *outFound false when every value is null or
	// the selection is empty.
	[[nodiscard]] ulmo::VError ComputeMaximum(CDBQzBaseContext* inContext, ulmo::sLONG inField, ulmo::sLONG8* outMaximum, bool* outFound) const;
	// The values of the fields (0: the record number, a 32-bit integer) of the members at the
	// 0-based positions inFirst to inLast (cut to the selection), in selection order, read by
	// one SELECT; inRow (VError(const std::vector<VValueSingle*>&)) receives each record's
	// values (owned by the read) and may stop it with an error. Members deleted meanwhile are
	// left out. (CDBQzSelection_columns.cpp)
	template <typename RowFunction>
	[[nodiscard]] ulmo::VError ReadColumns(CDBQzBaseContext* inContext, const std::vector<ulmo::sLONG>& inFields, ulmo::sLONG inFirst, ulmo::sLONG inLast, RowFunction&& inRow) const;
	// The same read row by row: the cursor steps through the rows (it resets its statement
	// when it goes).
	[[nodiscard]] ulmo::VError StartColumnRead(CDBQzBaseContext* inContext, const std::vector<ulmo::sLONG>& inFields, ulmo::sLONG inFirst, ulmo::sLONG inLast, DBQzColumnCursor& outCursor) const;

private:
	~CDBQzSelection() override;
	[[nodiscard]] ulmo::VError DeleteMembers(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, ulmo::VProgressIndicator* inProgress);
	// DeleteMembers of a server's table: a deletion request each, in a transaction of the twin.
	[[nodiscard, gnu::cold]] ulmo::VError DeleteMembersOnServer(CDBQzBaseContext* inContext, CDBQzSet* ioLocked, ulmo::VProgressIndicator* inProgress);

	ulmo::VRefPtr<CDBQzTable> fTable;
	std::vector<ulmo::sLONG> fNumbers;
	ulmo::uLONG fChangeNumber = 0;
	ulmo::sLONG fOrderField = 0;
	ulmo::uLONG fOrderChange = 0;
	mutable std::vector<int32_t> fPositions;
	mutable DBQzPositionMap fPositionMap;
	mutable ulmo::uLONG fPositionsChange = 0;
	mutable bool fHasPositions = false;
};

template <typename RowFunction>
ulmo::VError CDBQzSelection::ReadColumns(CDBQzBaseContext* inContext, const std::vector<ulmo::sLONG>& inFields, ulmo::sLONG inFirst, ulmo::sLONG inLast, RowFunction&& inRow) const
{
	DBQzColumnCursor cursor;
	ulmo::VError err = StartColumnRead(inContext, inFields, inFirst, inLast, cursor);
	while (err == ulmo::VE_OK && cursor.Next())
		err = inRow(cursor.GetRow());
	return err != ulmo::VE_OK ? err : cursor.GetError();
}
