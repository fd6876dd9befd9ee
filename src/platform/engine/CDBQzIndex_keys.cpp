#include "platform/engine/CDBQzIndex.h"

#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include <memory>

using namespace ulmo;

sLONG CDBQzIndex::FindKey(CDBQzBaseContext* inContext, const std::vector<const VValueSingle*>& inKey, VError* outError) const
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table;
	std::vector<sLONG> kinds;
	{
		DBQzCatalogLock lock;
		if (!fDatabase || fKeyword)
			err = VE_DBQZ_INVALID_ARGUMENT;
		else
			table = VRefPtr<CDBQzTable>(fDatabase->RetainTable(fTableNumber), false);
		if (err == VE_OK && (!table || inKey.size() != fFieldNumbers.size()))
			err = VE_DBQZ_INVALID_ARGUMENT;
		for (size_t i = 0; err == VE_OK && i < fFieldNumbers.size(); ++i) {
			VRefPtr<CDBQzField> field(table->RetainField(fFieldNumbers[i]), false);
			if (!field || !inKey[i])
				err = VE_DBQZ_INVALID_ARGUMENT;
			else
				kinds.push_back(field->GetKind());
		}
	}
	if (err == VE_OK)
		err = table->CheckRecordAccess(inContext);
	DBQzStatement* select = nullptr;
	if (err == VE_OK) {
		// The lowest number first, as a query's selection would give it.
		std::string sql = "SELECT rowid FROM main." + DBQzSQL::TableName(fTableNumber) + " INDEXED BY " + DBQzSQL::IndexName(fNumber) + " WHERE ";
		for (size_t i = 0; i < fFieldNumbers.size(); ++i)
			sql += (i ? " AND " : "") + DBQzSQL::ColumnName(fFieldNumbers[i]) + " IS ?" + std::to_string(i + 1);
		select = inContext->GetStatement(sql + " ORDER BY rowid LIMIT 1", &err);
	}
	sLONG number = kDBQzNoRecord;
	if (err == VE_OK) {
		for (size_t i = 0; i < kinds.size(); ++i) {
			std::unique_ptr<VValueSingle> typed(DBQzMakeFieldValue(kinds[i]));
			if (typed) {
				typed->FromValue(*inKey[i]);
				DBQzBindFieldValue(*select, int(i + 1), kinds[i], *typed);
			} else {
				select->BindNull(int(i + 1));
			}
		}
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err == VE_OK && hasRow)
			number = sLONG(select->GetLong8(0));
		select->Reset();
	}
	if (outError)
		*outError = err;
	return number;
}
