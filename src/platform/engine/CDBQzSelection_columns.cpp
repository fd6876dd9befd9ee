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

#include <memory>

using namespace ulmo;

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
	sql += " FROM qz_members(?1) AS m JOIN main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS t ON t.rowid = m.value ORDER BY m.pos";
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	inContext->PrepareRead();
	DBQzStatementUse use{ select };
	DBQzMemberList members{ fNumbers.data() + inFirst, size_t(inLast - inFirst + 1) };
	select->BindPointer(1, &members, kDBQzMembersPointer);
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
