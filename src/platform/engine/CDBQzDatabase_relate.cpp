#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// The equalities of one query request: well below the server's bound of criteria (a query of
// 256 criteria joined by OR fails in the engine's SQL).
constexpr size_t kCriteriaPerQuery = 64;

// A server's target records whose field holds one of the values of the source field over the
// selection, for each (source field, target field) of the relations: the values come by the
// read-ahead, the targets by queries of up to kCriteriaPerQuery equalities each.
VError RelateOnServer(CDBQzRemoteBase& inBase, const CDBQzSelection& inSelection, sLONG inTarget, const std::vector<std::pair<sLONG, sLONG>>& inFields, std::vector<sLONG>& outNumbers)
{
	DBQzRemoteReadAhead walk(inBase, inSelection.GetTable()->GetNumber(), inSelection.GetRecordNumbers());
	std::vector<std::vector<std::unique_ptr<VValueSingle>>> values(inFields.size());
	for (sLONG i = 0; i < walk.GetCount(); ++i) {
		VError err = VE_OK;
		const DBQzRemoteRecord* record = walk.GetRecord(i, err);
		if (!record)
			return err;
		for (size_t f = 0; f < inFields.size(); ++f) {
			const VValueSingle* value = record->GetValue(inFields[f].first);
			if (value && !value->IsNull()) // as SQL's IN, a null matches nothing
				values[f].emplace_back(value->CloneSingle());
		}
	}
	for (size_t f = 0; f < inFields.size(); ++f) {
		for (size_t first = 0; first < values[f].size(); first += kCriteriaPerQuery) {
			std::vector<DBQzRemoteCriterion> criteria;
			for (size_t v = first; v < values[f].size() && v < first + kCriteriaPerQuery; ++v)
				criteria.push_back({ DBQ_OR, inFields[f].second, DBQ_EQUAL, values[f][v].get() });
			std::vector<sLONG> found;
			if (VError err = inBase.Query(inTarget, criteria, found, false); err != VE_OK)
				return err;
			outNumbers.insert(outNumbers.end(), found.begin(), found.end());
		}
	}
	std::sort(outNumbers.begin(), outNumbers.end());
	outNumbers.erase(std::unique(outNumbers.begin(), outNumbers.end()), outNumbers.end());
	return VE_OK;
}

} // namespace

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
	bool remote = false;
	CDBQzRemoteBase* base = err == VE_OK ? DBQzRemoteBaseOf(*source, inContext, remote, err) : nullptr;
	if (err == VE_OK && !remote)
		err = source->CheckRecordAccess(inContext);
	if (err == VE_OK && !remote)
		err = target->CheckRecordAccess(inContext);
	// Each relation between the two tables is one test of the target's rows against the
	// values of the selection's rows; the tests are joined by OR in one statement.
	std::string where;
	std::vector<std::pair<sLONG, sLONG>> fields; // (source field, target field), for a server's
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
				fields.emplace_back(fromSource->fNumber, inTarget->fNumber);
				if (!where.empty())
					where += " OR ";
				where += DBQzSQL::ColumnName(inTarget->fNumber) + " IN (SELECT s." + DBQzSQL::ColumnName(fromSource->fNumber) + " FROM qz_members(?1) AS m JOIN " + sourceTable + " AS s ON s.rowid = m.value)";
			}
		}
		if (where.empty())
			err = VE_DBQZ_NO_RELATION;
	}
	std::vector<sLONG> numbers;
	DBQzStatement* select = nullptr;
	// A server's records: no lock is held over the exchanges.
	if (err == VE_OK && base)
		err = RelateOnServer(*base, *inSelection, target->GetNumber(), fields, numbers);
	else if (err == VE_OK)
		select = inContext->GetStatement("SELECT rowid FROM main." + DBQzSQL::TableName(target->GetNumber()) + " WHERE " + where + " ORDER BY rowid", &err);
	if (err == VE_OK && select) {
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
