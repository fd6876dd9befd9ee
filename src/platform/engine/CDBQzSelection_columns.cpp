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

} // namespace

VError CDBQzSelection::ReadColumns(CDBQzBaseContext* inContext, const std::vector<sLONG>& inFields, sLONG inFirst, sLONG inLast, const std::function<VError(const std::vector<VValueSingle*>&)>& inRow) const
{
	VError err = fTable->CheckRecordAccess(inContext);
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
	bool range = MembersAreARange(first, end);
	if (range)
		sql += " FROM main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS t WHERE t.rowid BETWEEN ?1 AND ?2 ORDER BY t.rowid";
	else
		sql += " FROM qz_members(?1) AS m JOIN main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS t ON t.rowid = m.value ORDER BY m.pos";
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	inContext->PrepareRead();
	DBQzStatementUse use{ select };
	DBQzMemberList members{ first, size_t(end - first) };
	if (range) {
		select->BindLong8(1, *first);
		select->BindLong8(2, end[-1]);
	} else {
		select->BindPointer(1, &members, kDBQzMembersPointer);
	}
	std::vector<std::unique_ptr<VValueSingle>> values;
	std::vector<VValueSingle*> row;
	for (sLONG kind : kinds) {
		values.emplace_back(DBQzMakeFieldValue(kind));
		row.push_back(values.back().get());
	}
	bool hasRow = false;
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow) {
		for (size_t i = 0; i < kinds.size(); ++i)
			DBQzReadFieldValue(*select, int(i), kinds[i], *row[i]);
		err = inRow(row);
		if (err != VE_OK)
			break;
	}
	return err;
}
