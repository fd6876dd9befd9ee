#include "platform/engine/CDBQzSortingCriteria.h"

#include "platform/base/VCollator.h"
#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <algorithm>
#include <memory>
#include <numeric>

using namespace ulmo;

namespace {

bool IsTextKind(sLONG inKind)
{
	return inKind == DBK_STRING || inKind == DBK_TEXT;
}

// "a.b[2]" as a JSON path: "$.a.b[2]".
std::string JSONPath(const VString& inPath)
{
	std::string path = inPath.ToUTF8();
	return path.empty() || path.front() == '[' ? "$" + path : "$." + path;
}

int Order(const VCollator& inCollator, const VValueSingle* inA, const VValueSingle* inB)
{
	bool nullA = !inA || inA->IsNull();
	bool nullB = !inB || inB->IsNull();
	if (nullA || nullB)
		return nullA == nullB ? 0 : (nullA ? -1 : 1);
	CompareResult result;
	if ((inA->GetValueKind() == VK_STRING || inA->GetValueKind() == VK_TEXT) && (inB->GetValueKind() == VK_STRING || inB->GetValueKind() == VK_TEXT)) {
		VString a, b;
		inA->GetString(a);
		inB->GetString(b);
		result = inCollator.CompareString(a.View(), b.View(), false);
	} else {
		result = inA->CompareTo(*inB, false);
	}
	return result == CR_SMALLER ? -1 : (result == CR_BIGGER ? 1 : 0);
}

}	// namespace

CDBQzSortingCriteria::CDBQzSortingCriteria(CDBQzTable* inTable)
: fTable(inTable)
{
}

CDBQzSortingCriteria::~CDBQzSortingCriteria()
{
	for (Criterion& criterion : fCriteria)
		if (criterion.fExpression)
			criterion.fExpression->Release();
}

bool CDBQzSortingCriteria::IsSimple() const
{
	return std::none_of(fCriteria.begin(), fCriteria.end(), [](const Criterion& inCriterion) { return inCriterion.fExpression != nullptr; });
}

VError CDBQzSortingCriteria::AddField(CDBQzField* inField, const VString* inPath, bool inAscending)
{
	if (!inField || inField->GetTable() != fTable.Get())
		return VE_DBQZ_INVALID_ARGUMENT;
	Criterion criterion;
	criterion.fField = VRefPtr<CDBQzField>(inField);
	if (inPath)
		criterion.fPath = *inPath;
	criterion.fAscending = inAscending;
	fCriteria.push_back(std::move(criterion));
	return VE_OK;
}

VError CDBQzSortingCriteria::AddExpression(DBQzLanguageExpression* inExpression, const VString* inText, bool inAscending)
{
	if (!inExpression)
		return VE_DBQZ_INVALID_ARGUMENT;
	Criterion criterion;
	inExpression->Retain();
	criterion.fExpression = inExpression;
	if (inText)
		criterion.fText = *inText;
	criterion.fAscending = inAscending;
	fCriteria.push_back(std::move(criterion));
	return VE_OK;
}

VError CDBQzSortingCriteria::Sort(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const
{
	if (!ioSelection || ioSelection->GetTable() != fTable.Get() || !inContext)
		return VE_DBQZ_INVALID_ARGUMENT;
	VError err = fTable->CheckRecordAccess(inContext);
	if (err != VE_OK)
		return err;
	for (const Criterion& criterion : fCriteria)
		if (criterion.fField && criterion.fField->GetTable() != fTable.Get())
			return VE_DBQZ_FIELD_DELETED;
	if (fCriteria.empty())
		return VE_OK;
	return IsSimple() ? SortBySQL(inContext, ioSelection) : SortByKeys(inContext, ioSelection);
}

VError CDBQzSortingCriteria::SortBySQL(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const
{
	std::string collation = fTable->GetDatabase() ? fTable->GetDatabase()->GetCollationName() : "BINARY";
	std::string sql = "SELECT m.value FROM qz_members(?1) AS m JOIN main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS q ON q.rowid = m.value ORDER BY ";
	std::vector<std::string> paths;
	for (const Criterion& criterion : fCriteria) {
		std::string column = "q." + DBQzSQL::ColumnName(criterion.fField->GetNumber());
		bool text = IsTextKind(criterion.fField->GetKind());
		if (!criterion.fPath.IsEmpty()) {
			paths.push_back(JSONPath(criterion.fPath));
			column = "json_extract(" + column + ", ?" + std::to_string(paths.size() + 1) + ")";
			text = true;	// numbers keep SQLite's order: texts alone take the collation
		}
		sql += column + (text ? " COLLATE " + collation : std::string()) + (criterion.fAscending ? " ASC, " : " DESC, ");
	}
	sql += "m.pos";
	VError err = VE_OK;
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	DBQzStatementUse use{ select };
	const std::vector<sLONG>& numbers = ioSelection->GetRecordNumbers();
	DBQzMemberList members{ numbers.data(), numbers.size() };
	select->BindPointer(1, &members, kDBQzMembersPointer);
	for (size_t i = 0; i < paths.size(); ++i)
		select->BindUTF8(int(i + 2), paths[i]);
	std::vector<sLONG> sorted;
	sorted.reserve(numbers.size());
	bool hasRow = false;
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
		sorted.push_back(sLONG(select->GetLong8(0)));
	if (err == VE_OK)
		ioSelection->SetRecordNumbers(std::move(sorted));
	return err;
}

VError CDBQzSortingCriteria::SortByKeys(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const
{
	for (const Criterion& criterion : fCriteria)
		if (!criterion.fPath.IsEmpty())
			return VE_DBQZ_INVALID_ARGUMENT;	// attribute keys are read by SQL only
	DialectCode dialect = 0;
	uBYTE options = 0;
	std::string collation = fTable->GetDatabase() ? fTable->GetDatabase()->GetCollationName() : std::string();
	if (!DBQzCollation::ParseName(collation.c_str(), &dialect, &options))
		dialect = DC_ENGLISH_US, options = COLL_DEFAULT;
	VCollator collator(dialect, options);
	// The keys of every record first: the language code runs outside any SQLite step.
	struct Keyed {
		sLONG fNumber;
		std::vector<std::unique_ptr<VValueSingle>> fKeys;
	};
	std::vector<Keyed> keyed;
	keyed.reserve(size_t(ioSelection->GetCount()));
	for (sLONG number : ioSelection->GetRecordNumbers()) {
		VError err = VE_OK;
		VRefPtr<CDBQzRecord> record(fTable->LoadRecord(inContext, number, false, &err), false);
		if (err == VE_DBQZ_RECORD_NOT_FOUND)
			continue;
		if (err != VE_OK)
			return err;
		Keyed entry{ number, {} };
		for (const Criterion& criterion : fCriteria) {
			std::unique_ptr<VValueSingle> key;
			if (criterion.fExpression) {
				std::unique_ptr<VValue> value(criterion.fExpression->Evaluate(inContext, nullptr, record.Get(), &err, nullptr));
				if (err != VE_OK)
					return err;
				if (auto* single = dynamic_cast<VValueSingle*>(value.get()))
					key.reset(single->CloneSingle());
			} else if (VValueSingle* field = record->GetFieldValue(criterion.fField->GetNumber(), &err)) {
				key.reset(field->CloneSingle());
			}
			if (err != VE_OK)
				return err;
			entry.fKeys.push_back(std::move(key));
		}
		keyed.push_back(std::move(entry));
	}
	std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& inA, const Keyed& inB) {
		for (size_t i = 0; i < fCriteria.size(); ++i) {
			int order = Order(collator, inA.fKeys[i].get(), inB.fKeys[i].get());
			if (order != 0)
				return fCriteria[i].fAscending ? order < 0 : order > 0;
		}
		return false;
	});
	std::vector<sLONG> sorted;
	sorted.reserve(keyed.size());
	for (const Keyed& entry : keyed)
		sorted.push_back(entry.fNumber);
	ioSelection->SetRecordNumbers(std::move(sorted));
	return VE_OK;
}
