#include "platform/engine/CDBQzSelection.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// Members that are every number from the first to the last, in that order (a whole table
// without deletions, or a range of it): then the rows of that range are exactly the members'
// rows in selection order, read by one range scan instead of a lookup per member.
bool MembersAreARange(const sLONG* inFirst, const sLONG* inEnd)
{
	if (inFirst == inEnd || sLONG8(inEnd[-1]) - sLONG8(*inFirst) + 1 != inEnd - inFirst)
		return false;
	for (const sLONG* at = inFirst + 1; at != inEnd; ++at)
		if (sLONG8(*at) != sLONG8(at[-1]) + 1)
			return false;
	return true;
}

// Readers of one column into a value of the field's kind, chosen once per column: the
// numbers are set without going through the value's virtual conversions; other kinds take
// the generic read.
template <class V>
void ReadNumber(const DBQzStatement& inRow, int inColumn, sLONG, VValueSingle& outValue)
{
	auto& value = static_cast<V&>(outValue);
	// A null reads as 0: only then is the column's type asked.
	if constexpr (std::is_same_v<typename V::ValueType, Real>) {
		Real number = inRow.GetReal(inColumn);
		if (number == 0 && inRow.IsNull(inColumn))
			value.V::SetNull(true);
		else
			value.Set(number);
	} else {
		sLONG8 number = inRow.GetLong8(inColumn);
		if (number == 0 && inRow.IsNull(inColumn))
			value.V::SetNull(true);
		else
			value.Set(typename V::ValueType(number)); // the low bits, as FromLong8
	}
}

DBQzColumnCursor::Reader ReaderOfKind(sLONG inKind)
{
	switch (inKind) {
		case DBK_LONG:
		case DBK_SUBTABLE_KEY: return &ReadNumber<VLong>;
		case DBK_LONG8: return &ReadNumber<VLong8>;
		case DBK_WORD: return &ReadNumber<VWord>;
		case DBK_BYTE: return &ReadNumber<VByte>;
		case DBK_REAL: return &ReadNumber<VReal>;
		default: return &DBQzReadFieldValue;
	}
}

// Members in rising order that are at least a quarter of the numbers from the first to the
// last: the rows of that range are read in one scan that keeps the members, cheaper than
// seeking each member's row.
bool MembersAreDenseAndRising(const sLONG* inFirst, const sLONG* inEnd)
{
	if (inFirst == inEnd || (sLONG8(inEnd[-1]) - sLONG8(*inFirst) + 1) > 4 * sLONG8(inEnd - inFirst))
		return false;
	for (const sLONG* at = inFirst + 1; at != inEnd; ++at)
		if (*at <= at[-1])
			return false;
	return true;
}

} // namespace

DBQzColumnCursor::DBQzColumnCursor() = default;

DBQzColumnCursor::~DBQzColumnCursor()
{
	if (fStatement)
		fStatement->Reset();
	for (VValueSingle* value : fRow)
		delete value;
}

bool DBQzColumnCursor::NextOnServer()
{
	if (fError != VE_OK || fRemoteNext >= fRemote->GetCount())
		return false;
	const DBQzRemoteRecord* record = fRemote->GetRecord(fRemoteNext++, fError);
	if (!record)
		return false;
	for (size_t i = 0; i < fRemoteFields.size(); ++i) {
		VValueSingle& into = *fRow[i];
		const VValueSingle* value = fRemoteFields[i] == 0 ? nullptr : record->GetValue(fRemoteFields[i]);
		if (fRemoteFields[i] == 0) {
			into.SetNull(false);
			into.FromLong(record->fNumber);
		} else if (value && !value->IsNull()) {
			into.SetNull(false); // before the value: a date's SetNull clears it
			into.FromValue(*value);
		} else {
			DBQzClearToNull(into);
		}
	}
	return true;
}

bool DBQzColumnCursor::Next()
{
	if (fRemote)
		return NextOnServer();
	if (!fStatement || fError != VE_OK)
		return false;
	bool hasRow = false;
	fError = fStatement->Step(&hasRow);
	if (fError != VE_OK || !hasRow)
		return false;
	VValueSingle* const* value = fRow.data();
	int index = 0;
	for (const Column& column : fColumns)
		column.fRead(*fStatement, index++, column.fKind, **value++);
	return true;
}

VError CDBQzSelection::StartColumnRead(CDBQzBaseContext* inContext, const std::vector<sLONG>& inFields, sLONG inFirst, sLONG inLast, DBQzColumnCursor& outCursor) const
{
	bool remote = false;
	VError err = VE_OK;
	CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err);
	if (err == VE_OK && !remote)
		err = fTable->CheckRecordAccess(inContext);
	if (err != VE_OK)
		return err;
	inFirst = std::max<sLONG>(inFirst, 0);
	inLast = std::min<sLONG>(inLast, GetCount() - 1);
	if (inFirst > inLast)
		return VE_OK;
	std::vector<sLONG> kinds;
	std::string sql = "SELECT ";
	for (size_t i = 0; i < inFields.size(); ++i) {
		sLONG kind = DBK_LONG;
		if (inFields[i] != 0) {
			VRefPtr<CDBQzField> field(fTable->RetainField(inFields[i]), false);
			if (!field)
				return VE_DBQZ_FIELD_DELETED;
			kind = field->GetKind();
			std::unique_ptr<VValueSingle> probe(DBQzMakeFieldValue(kind));
			if (!probe || kind == DBK_SUBTABLE)
				return VE_DBQZ_INVALID_ARGUMENT;
		}
		kinds.push_back(kind);
		sql += (i ? ", t." : "t.") + (inFields[i] == 0 ? std::string("rowid") : DBQzSQL::ColumnName(inFields[i]));
	}
	if (inFields.empty())
		sql += "t.rowid";
	const sLONG* first = fNumbers.data() + inFirst;
	const sLONG* end = fNumbers.data() + inLast + 1;
	std::string table = "main." + DBQzSQL::TableName(fTable->GetNumber());
	bool range = MembersAreARange(first, end);
	bool dense = !range && MembersAreDenseAndRising(first, end);
	for (sLONG kind : kinds) {
		outCursor.fRow.push_back(DBQzMakeFieldValue(kind));
		outCursor.fColumns.push_back({ ReaderOfKind(kind), kind });
	}
	if (base) {
		// The members' records come kDBQzBatchMaximum a request.
		outCursor.fRemote = std::make_unique<DBQzRemoteReadAhead>(*base, fTable->GetNumber(), std::vector<sLONG>(first, end));
		outCursor.fRemoteFields = inFields;
		return VE_OK;
	}
	inContext->PrepareRead();
	if (dense) {
		outCursor.fPositions.assign(size_t(end[-1] - *first + 1), -1);
		for (const sLONG* at = first; at != end; ++at)
			outCursor.fPositions[size_t(*at - *first)] = int32_t(at - first);
		outCursor.fPositionMap = DBQzPositionMap{ outCursor.fPositions.data(), outCursor.fPositions.size(), *first };
	}
	if (range || dense) {
		// Members a to b in rising order: the rows from a on, those of the members kept by the
		// map when there are gaps. When no row lies past b, or (with the map, which keeps none
		// of them) few do, no row's number is tested against b: the table's last number comes
		// first, in the same statement, so that both parts read the same rows.
		std::string keep = dense ? " AND qz_position(?2, t.rowid) IS NOT NULL" : "";
		std::string last = "SELECT max(rowid)";
		for (size_t i = 1; i < std::max<size_t>(inFields.size(), 1); ++i)
			last += ", NULL";
		DBQzStatement* select = inContext->GetStatement(last + " FROM " + table + " UNION ALL SELECT * FROM (" + sql + " FROM " + table + " AS t WHERE t.rowid >= ?1" + keep + " ORDER BY t.rowid)", &err);
		if (err != VE_OK)
			return err;
		outCursor.fStatement = select;
		select->BindLong8(1, *first);
		if (dense)
			select->BindPointer(2, &outCursor.fPositionMap, kDBQzPositionsPointer);
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err != VE_OK)
			return err;
		sLONG8 beyond = hasRow && !select->IsNull(0) ? select->GetLong8(0) - end[-1] : 0;
		if (beyond <= 0 || (dense && beyond <= (sLONG8(end[-1]) - *first + 1) / 4))
			return VE_OK;
		select->Reset();
		outCursor.fStatement = nullptr;
		sql += " FROM " + table + " AS t WHERE t.rowid BETWEEN ?1 AND ?3" + keep + " ORDER BY t.rowid";
	} else {
		sql += " FROM qz_members(?1) AS m JOIN " + table + " AS t ON t.rowid = m.value ORDER BY m.pos";
	}
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	outCursor.fStatement = select;
	if (range || dense) {
		select->BindLong8(1, *first);
		if (dense)
			select->BindPointer(2, &outCursor.fPositionMap, kDBQzPositionsPointer);
		select->BindLong8(3, end[-1]);
	} else {
		outCursor.fMembers = DBQzMemberList{ first, size_t(end - first) };
		select->BindPointer(1, &outCursor.fMembers, kDBQzMembersPointer);
	}
	return VE_OK;
}
