/*
 * Sorts a selection's record numbers by a list of criteria, each a field, a path inside a field,
 * or a language expression. Sort checks the arguments and picks the way: a remote database gets
 * one request, criteria with an expression go to SortByKeys, which loads records and compares in
 * memory, and the rest go to SortBySQL. SortBySQL in turn tries SortByWalk when the selection
 * covers enough of the table, and otherwise joins the member list to the table. The local ways
 * keep records with equal keys in their selection order, and drop numbers that have no record.
 */
#include "platform/engine/CDBQzSortingCriteria.h"

#include "platform/base/VCollator.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/DBQzErrors.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>

using namespace ulmo;

namespace {

// Decides which columns take the database's collation in OrderTerms.
bool IsTextKind(sLONG inKind)
{
	return inKind == DBK_STRING || inKind == DBK_TEXT;
}

// "a.b[2]" as a JSON path: "$.a.b[2]".
std::string JSONPath(const VString& inPath)
{
	std::string path = inPath.ToUTF8();
	// A leading bracket follows the "$" without a dot: "[0].x" becomes "$[0].x".
	return path.empty() || path.front() == '[' ? "$" + path : "$." + path;
}

// Three-way comparison for SortByKeys: negative, 0 or positive. A missing key counts as null,
// nulls come before every value, and two nulls are equal, so later criteria or the original order
// decide between them.
int Order(const VCollator& inCollator, const VValueSingle* inA, const VValueSingle* inB)
{
	bool nullA = !inA || inA->IsNull();
	bool nullB = !inB || inB->IsNull();
	if (nullA || nullB)
		return nullA == nullB ? 0 : (nullA ? -1 : 1);
	CompareResult result;
	// Texts compare through the collator, also when one side is a string and the other a text;
	// other kinds use their own comparison. A result that is neither smaller nor bigger counts as
	// equal.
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

} // namespace

CDBQzSortingCriteria::CDBQzSortingCriteria(CDBQzTable* inTable)
	: fTable(inTable)
{
}

CDBQzSortingCriteria::~CDBQzSortingCriteria()
{
	// Expressions are held by a raw pointer with a reference taken in AddExpression, so they are
	// given back by hand; fields release themselves through their VRefPtr.
	for (Criterion& criterion : fCriteria)
		if (criterion.fExpression)
			criterion.fExpression->Release();
}

// True when SQL can express the whole order. HasIndexInOrder and OrderTerms rely on it, as they
// use fField without a test.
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
	CDBQzDatabase* database = fTable->GetDatabase();
	const bool remote = database && database->IsRemote();
	VError err = remote ? VE_OK : fTable->CheckRecordAccess(inContext);
	if (err != VE_OK)
		return err;
	// AddField checked the table when the criterion was added; the field may have left it since,
	// so this is tested again before each sort.
	for (const Criterion& criterion : fCriteria)
		if (criterion.fField && criterion.fField->GetTable() != fTable.Get())
			return VE_DBQZ_FIELD_DELETED;
	if (remote) [[unlikely]] {
		// The server sorts by the table's own fields, in one request.
		std::vector<DBQzSortField> fields;
		for (const Criterion& criterion : fCriteria) {
			// Paths and expressions are refused rather than ignored, since leaving one out would
			// give another order.
			if (!criterion.fField || !criterion.fPath.IsEmpty() || criterion.fExpression)
				return VE_DBQZ_NOT_ON_SERVER;
			fields.push_back({ criterion.fField->GetNumber(), criterion.fAscending });
		}
		return fields.empty() ? VE_OK : ioSelection->SortByFields(inContext, fields);
	}
	// Cleared before the early exits below, so that an empty sort or one by keys does not leave
	// the SQL of an earlier sort behind.
	fLastSQL.clear();
	if (fCriteria.empty())
		return VE_OK;
	// Inside a walk's snapshot the sort sees every commit that returned, as the walk's loads do.
	inContext->PrepareRead();
	// One expression is enough to send the whole sort to memory, its plain fields included.
	if (!IsSimple())
		return SortByKeys(inContext, ioSelection);
	err = SortBySQL(inContext, ioSelection);
	const Criterion& first = fCriteria.front();
	// Only the first criterion counts here: the selection is then in ascending order of that
	// field, whatever breaks the ties. A path or a descending order does not give that, so neither
	// is recorded.
	if (err == VE_OK && first.fField && first.fPath.IsEmpty() && first.fAscending)
		ioSelection->SetOrderField(first.fField->GetNumber());
	return err;
}

// Tells whether a valid, non-keyword index of this table starts with the criteria's fields in the
// same sequence. Sorting by fields 3 and 5 accepts an index on 3, 5, 8 but not one on 5, 3. The
// answer only steers how SortBySQL reads the table; the ORDER BY settles the result.
bool CDBQzSortingCriteria::HasIndexInOrder() const
{
	CDBQzDatabase* database = fTable->GetDatabase();
	if (!database)
		return false;
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	database->GetIndexes(indexes);
	for (const VRefPtr<CDBQzIndex>& index : indexes) {
		const std::vector<sWORD>& keys = index->GetFieldNumbers();
		if (index->GetTableNumber() != fTable->GetNumber() || keys.size() < fCriteria.size() || index->IsKeyword() || !index->IsValid())
			continue;
		bool leads = true;
		for (size_t i = 0; i < fCriteria.size() && leads; ++i)
			leads = fCriteria[i].fPath.IsEmpty() && keys[i] == fCriteria[i].fField->GetNumber();
		if (leads)
			return true;
	}
	return false;
}

// Builds the ORDER BY terms and ends them with a comma, so the caller must append a last term, the
// tie breaker. Paths are not written into the SQL but added to outPaths as parameters.
std::string CDBQzSortingCriteria::OrderTerms(const char* inAlias, std::vector<std::string>* outPaths) const
{
	std::string collation = fTable->GetDatabase() ? fTable->GetDatabase()->GetCollationName() : "BINARY";
	std::string terms;
	for (const Criterion& criterion : fCriteria) {
		std::string column = inAlias + DBQzSQL::ColumnName(criterion.fField->GetNumber());
		bool text = IsTextKind(criterion.fField->GetKind());
		if (!criterion.fPath.IsEmpty()) {
			outPaths->push_back(JSONPath(criterion.fPath));
			// Parameter 1 is taken by the member list or position map, so the first path, once
			// pushed, is ?2.
			column = "json_extract(" + column + ", ?" + std::to_string(outPaths->size() + 1) + ")";
			text = true; // numbers keep SQLite's order: texts alone take the collation
		}
		terms += column + (text ? " COLLATE " + collation : std::string()) + (criterion.fAscending ? " ASC, " : " DESC, ");
	}
	return terms;
}

VError CDBQzSortingCriteria::SortBySQL(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const
{
	// A reference into the selection, which the statement reads through the bound pointer. The
	// selection must therefore not change until the stepping is over, and the result is gathered
	// in a vector of its own.
	const std::vector<sLONG>& numbers = ioSelection->GetRecordNumbers();
	if (numbers.empty())
		return VE_OK;
	VError err = VE_OK;
	// A selection that holds a fair part of the table: sorted by fields that lead an index,
	// the index holds the answer in its order, and walking it beats sorting; without one, a
	// scan of the table beats looking each member up.
	const bool indexed = HasIndexInOrder();
	sLONG8 last = -1;
	err = LastRecordNumber(inContext, &last);
	if (err != VE_OK)
		return err;
	// Compares the members with the span of record numbers, not with a count of rows: 100 members
	// in a table whose last number is 999 are walked if the ratio is 10 or more. An empty table
	// gives last = -1 and goes to the join.
	if (last >= 0 && sLONG8(numbers.size()) * (indexed ? kWalkRatio : kScanRatio) >= last + 1) {
		bool walked = false;
		err = SortByWalk(inContext, ioSelection, last, indexed, &walked);
		// No error and not walked means that SortByWalk declined; the join below then does the
		// work.
		if (err != VE_OK || walked)
			return err;
	}
	std::vector<std::string> paths;
	// The join yields a row per member, so a number held twice stays twice, and a number without a
	// record disappears. The closing m.pos keeps equal keys in selection order.
	std::string sql = "SELECT m.value FROM qz_members(?1) AS m JOIN main." + DBQzSQL::TableName(fTable->GetNumber()) + " AS q ON q.rowid = m.value ORDER BY "
		+ OrderTerms("q.", &paths) + "m.pos";
	fLastSQL = sql;
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	DBQzStatementUse use{ select };
	DBQzMemberList members{ numbers.data(), numbers.size() };
	select->BindPointer(1, &members, kDBQzMembersPointer);
	// Path i is parameter i + 2, matching the numbers given by OrderTerms.
	for (size_t i = 0; i < paths.size(); ++i)
		select->BindUTF8(int(i + 2), paths[i]);
	std::vector<sLONG> sorted;
	sorted.reserve(numbers.size());
	bool hasRow = false;
	while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
		sorted.push_back(sLONG(select->GetLong8(0)));
	// The selection is replaced only after every row was read; an error leaves it as it was.
	if (err == VE_OK)
		ioSelection->SetRecordNumbers(std::move(sorted));
	return err;
}

VError CDBQzSortingCriteria::LastRecordNumber(CDBQzBaseContext* inContext, sLONG8* outNumber) const
{
	VError err = VE_OK;
	DBQzStatement* select = inContext->GetStatement("SELECT max(rowid) FROM main." + DBQzSQL::TableName(fTable->GetNumber()), &err);
	if (err != VE_OK)
		return err;
	DBQzStatementUse use{ select };
	bool hasRow = false;
	*outNumber = -1;
	err = select->Step(&hasRow);
	// max() over an empty table still returns a row, holding null; the answer then stays -1.
	if (err == VE_OK && hasRow && !select->IsNull(0))
		*outNumber = select->GetLong8(0);
	return err;
}

// Reads the table in sorted order and picks out the members. When it declines, it returns VE_OK
// with *outWalked false and the selection untouched.
VError CDBQzSortingCriteria::SortByWalk(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection, sLONG8 inLast, bool inIndexed, bool* outWalked) const
{
	*outWalked = false;
	const std::vector<sLONG>& numbers = ioSelection->GetRecordNumbers();
	// An index walked in number order: ties in the index's order are in the selection's, and
	// the members, as bits, are picked as the rows come. Otherwise the members are filtered
	// before the sort, by position, which breaks the ties unless the numbers are in order.
	// Numbers past the table's last record cannot be met; a number held twice needs the join.
	const bool inOrder = std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<sLONG>()) == numbers.end();
	// Rising members 5, 9, 12 with an index need one bit each. For 9, 5, 12 the place matters too:
	// positions[9] is 0, positions[5] is 1 and positions[12] is 2, with -1 for every other number.
	const bool bits = inOrder && inIndexed;
	std::vector<uint64_t> members;
	std::vector<int32_t> positions;
	if (bits)
		members.assign(size_t(inLast / 64 + 1), 0);
	else
		positions.assign(size_t(inLast + 1), -1);
	size_t wanted = 0;
	for (size_t i = 0; i < numbers.size(); ++i) {
		sLONG number = numbers[i];
		// Not counted in wanted, or the loop below would go on looking for records that cannot
		// come.
		if (number < 0 || number > inLast)
			continue;
		if (bits) {
			members[size_t(number) / 64] |= uint64_t(1) << (number % 64);
		} else {
			// A second place for the same number cannot be stored, and a walk meets each record
			// once, so the join has to take over. The bits need no such test: rising numbers hold
			// no duplicates.
			if (positions[size_t(number)] >= 0)
				return VE_OK;
			positions[size_t(number)] = int32_t(i);
		}
		++wanted;
	}
	std::vector<std::string> paths;
	std::string table = "main." + DBQzSQL::TableName(fTable->GetNumber());
	std::string sql = bits ? "SELECT rowid FROM " + table + " ORDER BY " + OrderTerms("", &paths) + "rowid"
						   : "SELECT rowid FROM " + table + " WHERE qz_position(?1, rowid) IS NOT NULL ORDER BY " + OrderTerms("", &paths)
			+ (inOrder ? "rowid" : "qz_position(?1, rowid)");
	fLastSQL = sql;
	VError err = VE_OK;
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err != VE_OK)
		return err;
	DBQzStatementUse use{ select };
	DBQzPositionMap map{ positions.data(), positions.size() };
	if (!bits)
		select->BindPointer(1, &map, kDBQzPositionsPointer);
	std::vector<sLONG> sorted;
	sorted.reserve(wanted);
	bool hasRow = false;
	// Stops as soon as all the wanted members are found, which spares the rest of the table. If a
	// member's record is gone, the walk runs to the end and the result is shorter.
	while (sorted.size() < wanted && (err = select->Step(&hasRow)) == VE_OK && hasRow) {
		sLONG8 number = select->GetLong8(0);
		// With bits, the statement returns rows of the whole table, so each is tested here; the
		// range test comes first to keep the index inside the bitmap. With positions, the WHERE
		// clause has done the filtering.
		if (!bits || (number >= 0 && number <= inLast && (members[size_t(number) / 64] >> (number % 64) & 1)))
			sorted.push_back(sLONG(number));
	}
	if (err == VE_OK) {
		ioSelection->SetRecordNumbers(std::move(sorted));
		*outWalked = true;
	}
	return err;
}

VError CDBQzSortingCriteria::SortByKeys(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const
{
	for (const Criterion& criterion : fCriteria)
		if (!criterion.fPath.IsEmpty())
			return VE_DBQZ_INVALID_ARGUMENT; // attribute keys are read by SQL only
	DialectCode dialect = 0;
	uBYTE options = 0;
	std::string collation = fTable->GetDatabase() ? fTable->GetDatabase()->GetCollationName() : std::string();
	// A collation name that cannot be parsed falls back to US English with the default options, so
	// the sort still runs.
	if (!DBQzCollation::ParseName(collation.c_str(), &dialect, &options))
		dialect = DC_ENGLISH_US, options = COLL_DEFAULT;
	VCollator collator(dialect, options);
	// The keys of every record first: the language code runs outside any SQLite step.
	struct Keyed {
		sLONG fNumber;
		// One key a criterion, in the same order; a null pointer stands for a key without a single
		// value.
		std::vector<std::unique_ptr<VValueSingle>> fKeys;
	};
	std::vector<Keyed> keyed;
	keyed.reserve(size_t(ioSelection->GetCount()));
	for (sLONG number : ioSelection->GetRecordNumbers()) {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fTable->LoadRecord(inContext, number, false);
		// A member whose record is gone is left out of the result, as the SQL ways do; any other
		// load error ends the sort with the selection unchanged.
		if (loaded.GetError() == VE_DBQZ_RECORD_NOT_FOUND)
			continue;
		VRefPtr<CDBQzRecord> record = QZ_TRY(std::move(loaded));
		VError err = VE_OK;
		Keyed entry{ number, {} };
		for (const Criterion& criterion : fCriteria) {
			std::unique_ptr<VValueSingle> key;
			if (criterion.fExpression) {
				std::unique_ptr<VValue> value(criterion.fExpression->Evaluate(inContext, nullptr, record.Get(), &err, nullptr));
				if (err != VE_OK)
					return err;
				// The evaluated value dies at the end of this block, so the key is a copy. A
				// result that is not a single value leaves the key null and sorts with the nulls.
				if (auto* single = dynamic_cast<VValueSingle*>(value.get()))
					key.reset(single->CloneSingle());
			} else {
				// Copied because the record, which holds the value, is let go before the sort
				// begins.
				key.reset(QZ_TRY(record->GetFieldValue(criterion.fField->GetNumber()))->CloneSingle());
			}
			entry.fKeys.push_back(std::move(key));
		}
		keyed.push_back(std::move(entry));
	}
	// A stable sort keeps records with equal keys in selection order, as m.pos does in the join.
	std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& inA, const Keyed& inB) {
		for (size_t i = 0; i < fCriteria.size(); ++i) {
			int order = Order(collator, inA.fKeys[i].get(), inB.fKeys[i].get());
			// The first criterion that differs decides. Descending turns the whole comparison
			// round, nulls included, so they come last there. Equal keys must answer false in both
			// directions, as std::stable_sort requires.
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
