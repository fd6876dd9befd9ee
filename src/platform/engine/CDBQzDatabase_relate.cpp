#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzSQL.h"

using namespace ulmo;

CDBQzSelection* CDBQzDatabase::RelateSelection(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection, sLONG inTable, VError* outError)
{
	return RelateSelectionThroughField(inContext, inSelection, inTable, nullptr, outError);
}

CDBQzSelection* CDBQzDatabase::RelateSelectionThroughField(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection, sLONG inTable, CDBQzField* inField, VError* outError)
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> target(RetainTable(inTable), false);
	CDBQzTable* source = inSelection ? inSelection->GetTable() : nullptr;
	if (!inContext || !source || !target || source->GetDatabase() != this)
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK)
		err = source->CheckRecordAccess(inContext);
	if (err == VE_OK)
		err = target->CheckRecordAccess(inContext);
	// Each relation between the two tables is one test of the target's rows against the
	// values of the selection's rows; the tests are joined by OR in one statement.
	std::string where;
	if (err == VE_OK) {
		DBQzCatalogLock lock;
		std::string sourceTable = "main." + DBQzSQL::TableName(source->GetNumber());
		for (const auto& relation : fRelations) {
			if (relation->fKind != DBR_MANY_TO_ONE)
				continue;
			if (inField && relation->fStart.Get() != inField && relation->fEnd.Get() != inField)
				continue;
			for (int way = 0; way < 2; ++way) {
				CDBQzField* fromSource = way == 0 ? relation->fStart.Get() : relation->fEnd.Get();
				CDBQzField* inTarget = way == 0 ? relation->fEnd.Get() : relation->fStart.Get();
				if (fromSource->fTable != source || inTarget->fTable != target.Get())
					continue;
				if (!where.empty())
					where += " OR ";
				where += DBQzSQL::ColumnName(inTarget->fNumber) + " IN (SELECT s." + DBQzSQL::ColumnName(fromSource->fNumber) + " FROM qz_members(?1) AS m JOIN " + sourceTable + " AS s ON s.rowid = m.value)";
			}
		}
		if (where.empty())
			err = VE_DBQZ_NO_RELATION;
	}
	DBQzStatement* select = nullptr;
	if (err == VE_OK)
		select = inContext->GetStatement("SELECT rowid FROM main." + DBQzSQL::TableName(target->GetNumber()) + " WHERE " + where + " ORDER BY rowid", &err);
	std::vector<sLONG> numbers;
	if (err == VE_OK) {
		inContext->PrepareRead();
		DBQzStatementUse use{ select };
		const std::vector<sLONG>& members = inSelection->GetRecordNumbers();
		DBQzMemberList list{ members.data(), members.size() };
		select->BindPointer(1, &list, kDBQzMembersPointer);
		bool hasRow = false;
		while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
			numbers.push_back(sLONG(select->GetLong8(0)));
	}
	if (outError)
		*outError = err;
	if (err != VE_OK)
		return nullptr;
	CDBQzSelection* result = target->NewSelection();
	result->SetRecordNumbers(std::move(numbers));
	return result;
}
