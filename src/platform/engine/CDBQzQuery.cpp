// Index of this file (sections marked "// ---"):
//  - Criteria and the tree they make
//  - The runner: criteria as SQL
//  - Building a query
//  - The items parsed into a tree
//  - Running a query
//  - Description

#include "platform/engine/CDBQzQuery.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzArrayOfValues.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <iterator>
#include <tuple>

using namespace ulmo;

// --- Criteria and the tree they make

bool IsValidComparison(sLONG inComparison)
{
	switch (inComparison) {
		case DBQ_EQUAL:
		case DBQ_NOT_EQUAL:
		case DBQ_LIKE_EQUAL:
		case DBQ_LIKE_NOT_EQUAL:
		case DBQ_GREATER:
		case DBQ_GREATER_OR_EQUAL:
		case DBQ_LESS:
		case DBQ_LESS_OR_EQUAL:
		case DBQ_KEYWORD:
		case DBQ_IS_NULL:
		case DBQ_IS_NOT_NULL:
			return true;
		default:
			return false;
	}
}

struct CDBQzQuery::Criterion {
	VRefPtr<CDBQzField> fField;
	sLONG fComparison = 0;
	std::unique_ptr<VValueSingle> fValue; // null: the field's null
	VRefPtr<CDBQzField> fOtherField; // joins
	std::vector<VString> fPath; // attribute paths (non-empty)
	DBQzLanguageExpression* fExpression = nullptr; // retained
	sLONG fOtherTable = 0;
	sLONG fFieldNumber = 0; // criteria by number, checked when the query runs
	bool fRecordNumber = false; // the record's own number against the value
	VRefPtr<DBQzArrayOfValues> fList; // "is in array" criteria
	VCompareOptions fOptions;

	~Criterion()
	{
		if (fExpression)
			fExpression->Release();
	}
	bool IsExpression() const { return fExpression != nullptr; }
};

// A group of operands joined left to right; a leaf is one criterion.
struct CDBQzQuery::Node {
	const Criterion* fCriterion = nullptr;
	std::vector<std::pair<sLONG, std::unique_ptr<Node>>> fChildren; // the first one's conjunction unused
	bool fSQL = true; // wholly answered by SQL
};

namespace {

// The wildcard of the collators the SQL collations make.
constexpr char16_t kWildChar = u'@';

bool IsTextKind(sLONG inKind)
{
	return inKind == DBK_STRING || inKind == DBK_TEXT;
}

std::string TableOf(sLONG inTable)
{
	return "main." + DBQzSQL::TableName(inTable);
}

// Ascending record numbers.
using Numbers = std::vector<sLONG>;

Numbers Intersection(const Numbers& inA, const Numbers& inB)
{
	Numbers out;
	std::set_intersection(inA.begin(), inA.end(), inB.begin(), inB.end(), std::back_inserter(out));
	return out;
}

Numbers Union(const Numbers& inA, const Numbers& inB)
{
	Numbers out;
	std::set_union(inA.begin(), inA.end(), inB.begin(), inB.end(), std::back_inserter(out));
	return out;
}

Numbers Difference(const Numbers& inA, const Numbers& inB)
{
	Numbers out;
	std::set_difference(inA.begin(), inA.end(), inB.begin(), inB.end(), std::back_inserter(out));
	return out;
}

// The storage field that holds the owning record's number when inTable stores the subrecords
// of a subtable of inOwner; 0 otherwise.
sLONG OwnerFieldOfStorage(CDBQzTable* inTable, CDBQzTable* inOwner)
{
	if (inTable->GetSpecialKind() != DBT_SUBTABLE_STORAGE)
		return 0;
	std::vector<VRefPtr<CDBQzRelation>> relations;
	inTable->GetOutgoingRelations(relations);
	for (auto& relation : relations)
		if (relation->GetKind() == DBR_SUBTABLE && relation->GetEndField()->GetTable() == inOwner)
			return relation->GetStartField()->GetNumber();
	return 0;
}

} // namespace

// --- The runner: criteria as SQL

// Builds the SQL of the query's SQL parts and runs them.
class CDBQzQuery::Runner {
public:
	Runner(const CDBQzQuery& inQuery, CDBQzBaseContext* inContext)
		: fQuery(inQuery)
		, fContext(inContext)
		, fTable(inQuery.fTable.Get())
	{
		if (CDBQzDatabase* database = fTable->GetDatabase())
			fCollation = database->GetCollationName();
	}

	VError Evaluate(const Node& inNode, const Numbers* inCandidates, Numbers& outNumbers)
	{
		if (inNode.fSQL)
			return Select(inNode, inCandidates, outNumbers);
		if (inNode.fCriterion)
			return EvaluateExpression(*inNode.fCriterion, inCandidates, outNumbers);
		// Left to right: an "and" or "except" operand only looks at what is left so far.
		VError err = Evaluate(*inNode.fChildren.front().second, inCandidates, outNumbers);
		for (size_t i = 1; i < inNode.fChildren.size() && err == VE_OK; ++i) {
			Numbers found;
			sLONG conjunction = inNode.fChildren[i].first;
			const Node& child = *inNode.fChildren[i].second;
			if (conjunction == DBQ_OR) {
				err = Evaluate(child, inCandidates, found);
				outNumbers = Union(outNumbers, found);
			} else {
				Numbers left = std::move(outNumbers);
				err = Evaluate(child, &left, found);
				outNumbers = conjunction == DBQ_AND ? Intersection(left, found) : Difference(left, found);
			}
		}
		return err;
	}

private:
	struct Bind {
		sLONG fKind;
		std::unique_ptr<VValueSingle> fValue;
		DBQzValueList* fList = nullptr; // bound as a pointer
	};

	std::string ListParameter(sLONG inKind, const Criterion& inCriterion)
	{
		auto list = std::make_unique<DBQzValueList>();
		list->fList = inCriterion.fList.Get();
		list->fFieldKind = inKind;
		list->fOptions = inCriterion.fOptions;
		list->fOptions.SetLike(inCriterion.fComparison == DBQ_LIKE_EQUAL || inCriterion.fComparison == DBQ_LIKE_NOT_EQUAL);
		fBinds.push_back({ inKind, nullptr, list.get() });
		fLists.push_back(std::move(list));
		return "?" + std::to_string(fBinds.size());
	}

	std::string Parameter(sLONG inKind, const VValueSingle& inValue)
	{
		// The value in the field's own kind, so that it binds as the column holds it.
		std::unique_ptr<VValueSingle> typed(DBQzMakeFieldValue(inKind));
		if (typed) {
			typed->FromValue(inValue);
			typed->SetNull(inValue.IsNull());
		}
		fBinds.push_back({ inKind, std::move(typed) });
		return "?" + std::to_string(fBinds.size());
	}

	std::string TextParameter(const VString& inText) { return Parameter(DBK_STRING, inText); }

	std::string Collate(sLONG inKind) const { return IsTextKind(inKind) ? " COLLATE " + fCollation : std::string(); }

	// The test of a column (or expression) of the kind against a value.
	VError Compare(const std::string& inColumn, sLONG inKind, sLONG inComparison, const VValueSingle* inValue, std::string& outTest)
	{
		static const char* const kOrder[] = { " > ", " >= ", " < ", " <= " };
		if (inComparison == DBQ_IS_NULL || inComparison == DBQ_IS_NOT_NULL || !inValue || inValue->IsNull()) {
			bool equal = inComparison == DBQ_EQUAL || inComparison == DBQ_LIKE_EQUAL || inComparison == DBQ_IS_NULL;
			bool notEqual = inComparison == DBQ_NOT_EQUAL || inComparison == DBQ_LIKE_NOT_EQUAL || inComparison == DBQ_IS_NOT_NULL;
			outTest = equal ? inColumn + " IS NULL" : (notEqual ? inColumn + " IS NOT NULL" : "0"); // nothing is greater than null
			return VE_OK;
		}
		bool text = IsTextKind(inKind);
		switch (inComparison) {
			case DBQ_EQUAL:
				outTest = inColumn + " = " + Parameter(inKind, *inValue);
				break;
			case DBQ_NOT_EQUAL:
				outTest = "NOT ifnull(" + inColumn + " = " + Parameter(inKind, *inValue) + ", 0)";
				break;
			case DBQ_LIKE_EQUAL:
			case DBQ_LIKE_NOT_EQUAL:
				outTest = text ? LikeTest(inColumn, *inValue) : inColumn + " = " + Parameter(inKind, *inValue);
				if (inComparison == DBQ_LIKE_NOT_EQUAL)
					outTest = "NOT ifnull(" + outTest + ", 0)";
				break;
			case DBQ_GREATER:
			case DBQ_GREATER_OR_EQUAL:
			case DBQ_LESS:
			case DBQ_LESS_OR_EQUAL:
				outTest = inColumn + Collate(inKind) + kOrder[inComparison - DBQ_GREATER] + Parameter(inKind, *inValue);
				break;
			case DBQ_KEYWORD:
				if (!text)
					return VE_DBQZ_INVALID_ARGUMENT;
				outTest = "qz_keyword(" + inColumn + ", " + Parameter(inKind, *inValue) + ", '" + fCollation + "')";
				break;
			default:
				return VE_DBQZ_INVALID_ARGUMENT;
		}
		return VE_OK;
	}

	// The test as the language compares: a null numeric, boolean or text column reads as the
	// kind's blank, and a text that matches a pattern holding the wildcard is equal to it in
	// order comparisons too. Whether the blank passes is known here, so that a test the blank
	// fails keeps its index range.
	VError LanguageCompare(const std::string& inColumn, sLONG inKind, const Criterion& inCriterion, std::string& outTest)
	{
		VError err = PatternCompare(inColumn, inKind, inCriterion, outTest);
		if (err != VE_OK || !inCriterion.fValue || inCriterion.fValue->IsNull() || inCriterion.fComparison >= DBQ_IS_NULL)
			return err;
		int blank = BlankPasses(inKind, inCriterion.fComparison, *inCriterion.fValue);
		if (blank > 0)
			outTest = "(" + outTest + " OR " + inColumn + " IS NULL)";
		else if (blank == 0)
			outTest = "(" + inColumn + " IS NOT NULL AND " + outTest + ")";
		return err;
	}

	// 1 when the kind's blank (0, false, "") passes the comparison with the value as the
	// language compares, 0 when it fails, -1 for kinds whose null keeps the engine's meaning.
	static int BlankPasses(sLONG inKind, sLONG inComparison, const VValueSingle& inValue)
	{
		switch (inKind) {
			case DBK_BOOLEAN:
			case DBK_BYTE:
			case DBK_WORD:
			case DBK_LONG:
			case DBK_LONG8:
			case DBK_REAL:
			case DBK_FLOAT:
			case DBK_DURATION: {
				double value = inValue.GetReal();
				switch (inComparison) {
					case DBQ_EQUAL:
					case DBQ_LIKE_EQUAL: return value == 0;
					case DBQ_NOT_EQUAL:
					case DBQ_LIKE_NOT_EQUAL: return value != 0;
					case DBQ_GREATER: return 0 > value;
					case DBQ_GREATER_OR_EQUAL: return 0 >= value;
					case DBQ_LESS: return 0 < value;
					case DBQ_LESS_OR_EQUAL: return 0 <= value;
					default: return 0;
				}
			}
			case DBK_STRING:
			case DBK_TEXT: {
				// "" sorts first; in like mode it equals a pattern made of wildcards only.
				VString text;
				inValue.GetString(text);
				std::u16string_view view = text.View();
				bool empty = view.empty();
				bool like = empty || view.find_first_not_of(kWildChar) == std::u16string_view::npos;
				switch (inComparison) {
					case DBQ_EQUAL: return empty;
					case DBQ_NOT_EQUAL: return !empty;
					case DBQ_LIKE_EQUAL: return like;
					case DBQ_LIKE_NOT_EQUAL: return !like;
					case DBQ_GREATER: return 0;
					case DBQ_GREATER_OR_EQUAL: return like;
					case DBQ_LESS: return !like;
					case DBQ_LESS_OR_EQUAL: return 1;
					default: return 0;
				}
			}
			default: return -1;
		}
	}

	VError PatternCompare(const std::string& inColumn, sLONG inKind, const Criterion& inCriterion, std::string& outTest)
	{
		sLONG comparison = inCriterion.fComparison;
		VError err = Compare(inColumn, inKind, comparison, inCriterion.fValue.get(), outTest);
		if (err != VE_OK || !IsTextKind(inKind) || comparison < DBQ_GREATER || comparison > DBQ_LESS_OR_EQUAL || !inCriterion.fValue || inCriterion.fValue->IsNull())
			return err;
		VString pattern;
		inCriterion.fValue->GetString(pattern);
		if (pattern.View().find(kWildChar) == std::u16string_view::npos)
			return err;
		std::string like = LikeTest(inColumn, *inCriterion.fValue);
		bool strict = comparison == DBQ_GREATER || comparison == DBQ_LESS;
		outTest = strict ? "(NOT " + like + " AND " + outTest + ")" : "(" + like + " OR " + outTest + ")";
		return err;
	}

	// Equality through the collator; a pattern whose one wildcard is its last character is a
	// prefix, which takes an index range: [prefix, prefix + U+FFFF) (U+FFFF sorts after every
	// character), the match itself checked by the like function.
	std::string LikeTest(const std::string& inColumn, const VValueSingle& inValue)
	{
		VString pattern;
		inValue.GetString(pattern);
		std::u16string_view text = pattern.View();
		size_t wild = text.find(kWildChar);
		if (wild == std::u16string_view::npos)
			return inColumn + " COLLATE " + fCollation + " = " + TextParameter(pattern);
		std::string like = "qz_like(" + inColumn + ", " + TextParameter(pattern) + ", '" + fCollation + "')";
		if (wild + 1 != text.size() || wild == 0)
			return like;
		std::u16string prefix(text.substr(0, wild));
		std::u16string upper = prefix + u'\uFFFF';
		return "(" + inColumn + " COLLATE " + fCollation + " >= " + TextParameter(VString(prefix)) + " AND " + inColumn + " COLLATE " + fCollation + " < " + TextParameter(VString(upper)) + " AND " + like + ")";
	}

	VError CriterionTest(const Criterion& inCriterion, std::string& outTest)
	{
		const std::string outer = "q";
		if (inCriterion.fRecordNumber)
			return Compare(outer + ".rowid", DBK_LONG, inCriterion.fComparison, inCriterion.fValue.get(), outTest);
		VRefPtr<CDBQzField> field = inCriterion.fField;
		if (!field && inCriterion.fFieldNumber)
			field.Adopt(fTable->RetainField(inCriterion.fFieldNumber));
		if (!field || !field->GetTable() || field->GetTable()->IsDeleted())
			return VE_DBQZ_FIELD_DELETED;
		CDBQzTable* table = field->GetTable();
		sLONG ownerField = table == fTable ? 0 : OwnerFieldOfStorage(table, fTable);
		if (table != fTable && !ownerField)
			return VE_DBQZ_INVALID_ARGUMENT;
		std::string alias = ownerField ? "s" : outer;
		std::string column = alias + "." + DBQzSQL::ColumnName(field->GetNumber());
		VError err = VE_OK;
		if (inCriterion.fOtherField) {
			CDBQzField* other = inCriterion.fOtherField.Get();
			if (!other->GetTable() || other->GetTable()->IsDeleted())
				return VE_DBQZ_FIELD_DELETED;
			if (ownerField)
				return VE_DBQZ_INVALID_ARGUMENT;
			static const char* const kOperators[] = { " = ", " IS NOT ", " > ", " >= ", " < ", " <= " };
			sLONG comparison = inCriterion.fComparison;
			sLONG slot = comparison == DBQ_EQUAL || comparison == DBQ_LIKE_EQUAL  ? 0
				: comparison == DBQ_NOT_EQUAL || comparison == DBQ_LIKE_NOT_EQUAL ? 1
																				  : comparison - DBQ_GREATER + 2;
			if (slot < 0 || slot > 5)
				return VE_DBQZ_INVALID_ARGUMENT;
			bool sameTable = other->GetTable() == fTable;
			std::string otherColumn = (sameTable ? outer : std::string("j")) + "." + DBQzSQL::ColumnName(other->GetNumber());
			bool text = IsTextKind(field->GetKind()) && IsTextKind(other->GetKind()) && comparison != DBQ_EQUAL && comparison != DBQ_NOT_EQUAL;
			std::string test = column + (text ? " COLLATE " + fCollation : std::string()) + kOperators[slot] + otherColumn;
			outTest = sameTable ? test : "EXISTS (SELECT 1 FROM " + TableOf(other->GetTable()->GetNumber()) + " AS j WHERE " + test + ")";
			return VE_OK;
		}
		if (inCriterion.fList) {
			std::string test = "EXISTS (SELECT 1 FROM qz_values(" + ListParameter(field->GetKind(), inCriterion) + ", " + column + "))";
			bool in = inCriterion.fComparison == DBQ_EQUAL || inCriterion.fComparison == DBQ_LIKE_EQUAL;
			outTest = in ? test : "NOT " + test;
		} else if (!inCriterion.fPath.empty()) {
			// A "[]" component stands for any element of the array there: each one opens a
			// json_each over the elements, and the rest of the path is read in each element.
			std::vector<std::string> segments(1, "$");
			for (const VString& component : inCriterion.fPath) {
				std::string utf8 = component.ToUTF8();
				if (utf8 == "[]")
					segments.emplace_back("$");
				else if (!utf8.empty() && utf8.front() == '[')
					segments.back() += utf8;
				else {
					std::string& path = segments.back();
					path += ".\"";
					for (char c : utf8)
						path += c == '"' ? std::string("\\\"") : std::string(1, c);
					path += "\"";
				}
			}
			sLONG kind = inCriterion.fValue ? sLONG(inCriterion.fValue->GetValueKind()) : DBK_STRING;
			if (kind == VK_TIME)
				kind = DBK_STRING; // attributes keep dates as their JSON text
			std::string source = column;
			std::string opened;
			for (size_t i = 0; i + 1 < segments.size(); ++i) {
				std::string alias = "e" + std::to_string(i);
				opened += "EXISTS (SELECT 1 FROM json_each(" + source + ", " + TextParameter(VString(segments[i].c_str())) + ") AS " + alias + " WHERE ";
				source = alias + ".value";
			}
			column = segments.size() > 1 && segments.back() == "$" ? source : "json_extract(" + source + ", " + TextParameter(VString(segments.back().c_str())) + ")";
			err = Compare(column, kind, inCriterion.fComparison, inCriterion.fValue.get(), outTest);
			if (segments.size() > 1)
				outTest = opened + outTest + std::string(segments.size() - 1, ')');
		} else {
			err = fQuery.fLanguageComparisons ? LanguageCompare(column, field->GetKind(), inCriterion, outTest) : Compare(column, field->GetKind(), inCriterion.fComparison, inCriterion.fValue.get(), outTest);
			if (err == VE_OK && inCriterion.fComparison == DBQ_KEYWORD)
				outTest = KeywordIndexTest(alias, *field, inCriterion, outTest);
		}
		if (err == VE_OK && ownerField)
			outTest = "EXISTS (SELECT 1 FROM " + TableOf(table->GetNumber()) + " AS s WHERE s." + DBQzSQL::ColumnName(ownerField) + " = q.rowid AND " + outTest + ")";
		return err;
	}

	// A keyword test narrowed first by the field's keyword index, when it has one and the
	// word makes an index query: the index gives every record the test passes (and maybe a
	// few more, which the test then drops).
	std::string KeywordIndexTest(const std::string& inAlias, CDBQzField& inField, const Criterion& inCriterion, const std::string& inTest)
	{
		if (!inCriterion.fValue || inCriterion.fValue->IsNull() || !IsTextKind(inField.GetKind()))
			return inTest;
		CDBQzDatabase* database = inField.GetTable()->GetDatabase();
		sLONG number = 0;
		if (database) {
			DBQzCatalogLock lock;
			for (auto& index : database->GetIndexList()) {
				const auto& fields = index->GetFieldNumbers();
				if (index->IsKeyword() && index->GetTableNumber() == inField.GetTable()->GetNumber() && fields.size() == 1 && fields.front() == inField.GetNumber()) {
					number = index->GetNumber();
					break;
				}
			}
		}
		if (!number || !MakeKeywordCollator())
			return inTest;
		VString word;
		inCriterion.fValue->GetString(word);
		std::u16string match;
		if (!DBQzSQLFunctions::KeywordIndexMatch(*fKeywordCollator, word.View(), match))
			return inTest;
		const std::string table = DBQzSQL::KeywordTableName(number);
		return "(" + inAlias + ".rowid IN (SELECT rowid FROM main." + table + " WHERE " + table + " MATCH " + TextParameter(VString(match)) + ") AND " + inTest + ")";
	}

	bool MakeKeywordCollator()
	{
		if (fKeywordCollator)
			return true;
		DialectCode dialect = 0;
		uBYTE options = 0;
		if (!DBQzCollation::ParseName(fCollation.c_str(), &dialect, &options))
			return false;
		try {
			fKeywordCollator = std::make_unique<VCollator>(dialect, options);
		} catch (const std::exception&) {
			return false;
		}
		return true;
	}

	VError Where(const Node& inNode, std::string& outWhere)
	{
		if (inNode.fCriterion)
			return CriterionTest(*inNode.fCriterion, outWhere);
		VError err = VE_OK;
		for (const auto& [conjunction, child] : inNode.fChildren) {
			std::string test;
			if ((err = Where(*child, test)) != VE_OK)
				return err;
			if (outWhere.empty())
				outWhere = "(" + test + ")";
			else if (conjunction == DBQ_EXCEPT)
				outWhere = "(" + outWhere + " AND NOT ifnull(" + test + ", 0))";
			else
				outWhere = "(" + outWhere + (conjunction == DBQ_AND ? " AND " : " OR ") + test + ")";
		}
		return err;
	}

	VError Select(const Node* inNode, const Numbers* inCandidates, Numbers& outNumbers)
	{
		fBinds.clear();
		std::string where;
		VError err = inNode ? Where(*inNode, where) : VE_OK;
		if (err != VE_OK)
			return err;
		std::string sql = "SELECT q.rowid FROM " + TableOf(fTable->GetNumber()) + " AS q";
		if (inCandidates)
			sql += " WHERE q.rowid IN (SELECT value FROM qz_members(?" + std::to_string(fBinds.size() + 1) + "))";
		if (!where.empty())
			sql += std::string(inCandidates ? " AND " : " WHERE ") + where;
		sql += " ORDER BY q.rowid";
		fQuery.fPreparedSQL.push_back(sql);
		DBQzStatement* select = fContext->GetStatement(sql, &err);
		if (err != VE_OK)
			return err;
		DBQzStatementUse use{ select };
		BindValues(*select);
		DBQzMemberList members;
		if (inCandidates) {
			members.fNumbers = inCandidates->data();
			members.fCount = inCandidates->size();
			select->BindPointer(int(fBinds.size() + 1), &members, kDBQzMembersPointer);
		}
		outNumbers.clear();
		outNumbers.reserve(inCandidates ? inCandidates->size() : kFirstRows);
		bool hasRow = false;
		while ((err = select->Step(&hasRow)) == VE_OK && hasRow) {
			if (outNumbers.size() == outNumbers.capacity())
				outNumbers.reserve(std::max(ResultBound(), 2 * outNumbers.capacity()));
			outNumbers.push_back(sLONG(select->GetLong8(0)));
		}
		if (outNumbers.capacity() > 2 * outNumbers.size() + kKeptSlack)
			outNumbers.shrink_to_fit();
		return err;
	}

	// A select over candidates reserves room for them all. Without, the first kFirstRows
	// numbers are collected as they come (a small result asks nothing more); past them
	// room for the numbers up to the table's last is reserved, so that a large result is
	// made in one more allocation instead of growing (and copying) as it goes. Pages it
	// never touches cost nothing, and it is trimmed after.
	static constexpr size_t kFirstRows = 4096;
	static constexpr size_t kKeptSlack = 4096;
	static constexpr size_t kMostReserved = size_t(1) << 24;

	size_t ResultBound()
	{
		VError err = VE_OK;
		DBQzStatement* last = fContext->GetStatement("SELECT max(rowid) FROM " + TableOf(fTable->GetNumber()), &err);
		if (err != VE_OK)
			return 0;
		DBQzStatementUse use{ last };
		bool hasRow = false;
		if (last->Step(&hasRow) != VE_OK || !hasRow || last->IsNull(0))
			return 0;
		sLONG8 bound = last->GetLong8(0) + 1;
		return bound <= 0 ? 0 : std::min(size_t(bound), kMostReserved);
	}

	VError Select(const Node& inNode, const Numbers* inCandidates, Numbers& outNumbers) { return Select(&inNode, inCandidates, outNumbers); }

	void BindValues(DBQzStatement& ioStatement) const
	{
		for (size_t i = 0; i < fBinds.size(); ++i) {
			if (fBinds[i].fList)
				ioStatement.BindPointer(int(i + 1), fBinds[i].fList, kDBQzValuesPointer);
			else if (fBinds[i].fValue)
				DBQzBindFieldValue(ioStatement, int(i + 1), fBinds[i].fKind, *fBinds[i].fValue);
			else
				ioStatement.BindNull(int(i + 1));
		}
	}

public:
	// The 0-based position of the first member of the list (in its order) that matches, -1
	// for none. Two walks take turns, each round as long as the one before and twice the
	// last: the members in order, a chunk at a time, each looked up by number; and the
	// matches as SQLite finds them (through an index where the test has one), each placed by
	// a map of the members' positions. The first walk ends at its first match, the second
	// when the matches run out, so the search costs about twice the shorter of them: a match
	// near the start of the list, or few matches in a long list, is found quickly. When the
	// members ascend by the one criterion's field, the matches come in the field's order and
	// the first member among them ends the search: the answer is the first of the members
	// whose value equals its value.
	VError FindFirst(const Node& inNode, const CDBQzSelection& inSelection, sLONG* outPosition)
	{
		*outPosition = -1;
		const Numbers& inMembers = inSelection.GetRecordNumbers();
		const sLONG inOrderField = inSelection.GetOrderField();
		if (inMembers.empty())
			return VE_OK;
		fBinds.clear();
		std::string where;
		VError err = Where(inNode, where);
		if (err != VE_OK)
			return err;
		const std::string table = TableOf(fTable->GetNumber());
		const std::string chunkMarker = "?" + std::to_string(fBinds.size() + 1);
		const std::string inOrder = "SELECT m.pos FROM qz_members(" + chunkMarker + ") AS m CROSS JOIN " + table + " AS q ON q.rowid = m.value WHERE " + where + " ORDER BY m.pos LIMIT 1";
		const Node* single = &inNode;
		while (!single->fCriterion && single->fChildren.size() == 1)
			single = single->fChildren.front().second.get();
		const Criterion* leaf = single->fCriterion;
		const bool ordered = leaf && inOrderField != 0 && leaf->fField && leaf->fField->GetTable() == fTable && leaf->fField->GetNumber() == inOrderField && !leaf->fOtherField && !leaf->fList && leaf->fPath.empty() && !leaf->fRecordNumber;
		std::string matches = "SELECT q.rowid FROM " + table + " AS q WHERE " + where;
		std::string ties;
		if (ordered) {
			const std::string column = DBQzSQL::ColumnName(inOrderField) + Collate(leaf->fField->GetKind());
			matches += " ORDER BY q." + column + ", q.rowid";
			ties = "SELECT min(qz_position(?" + std::to_string(fBinds.size() + 1) + ", q.rowid)) FROM " + table + " AS q WHERE q." + column + " IS (SELECT r." + DBQzSQL::ColumnName(inOrderField) + " FROM " + table + " AS r WHERE r.rowid = ?" + std::to_string(fBinds.size() + 2) + ") AND " + where;
		}
		fQuery.fPreparedSQL.push_back(inOrder);
		fQuery.fPreparedSQL.push_back(matches);
		DBQzStatement* chunks = nullptr; // prepared when first needed
		DBQzStatementUse chunksUse{ nullptr };
		DBQzStatement* found = nullptr;
		DBQzStatementUse foundUse{ nullptr };
		const DBQzPositionMap* positions = nullptr;
		sLONG best = -1;
		bool done = false;
		// One round of the matches' walk; done when it decides.
		auto walkMatches = [&](size_t inSteps) -> VError {
			if (!positions) {
				// Members spread thin over the record numbers make no map: their walk alone.
				positions = &inSelection.GetPositionMap();
				if (positions->fPositions) {
					VError error = VE_OK;
					found = fContext->GetStatement(matches, &error);
					if (error != VE_OK)
						return error;
					foundUse.fStatement = found;
					BindValues(*found);
				}
			}
			bool hasRow = false;
			for (size_t step = 0; found && step < inSteps; ++step) {
				if (VError error = found->Step(&hasRow); error != VE_OK)
					return error;
				if (!hasRow) {
					*outPosition = best;
					done = true;
					return VE_OK;
				}
				const sLONG8 offset = found->GetLong8(0) - positions->fBase;
				if (offset < 0 || size_t(offset) >= positions->fCount)
					continue;
				const int32_t position = positions->fPositions[size_t(offset)];
				if (position >= 0 && ordered) {
					done = true;
					return FirstOfEqualValues(ties, *positions, found->GetLong8(0), outPosition);
				}
				if (position >= 0 && (best < 0 || position < best))
					best = position;
			}
			return VE_OK;
		};
		const size_t count = inMembers.size();
		size_t first = 0;
		for (size_t round = kFirstRound; first < count; round = std::min(2 * round, kLastRound)) {
			// In the field's order the matches' walk decides alone: it goes first.
			if (ordered && ((err = walkMatches(round)) != VE_OK || done))
				return err;
			if (!chunks) {
				if (chunks = fContext->GetStatement(inOrder, &err); err != VE_OK)
					return err;
				chunksUse.fStatement = chunks;
				BindValues(*chunks);
			}
			const size_t length = std::min(round, count - first);
			DBQzMemberList members{ inMembers.data() + first, length };
			chunks->BindPointer(int(fBinds.size() + 1), &members, kDBQzMembersPointer);
			bool hasRow = false;
			err = chunks->Step(&hasRow);
			if (err != VE_OK)
				return err;
			if (hasRow) {
				*outPosition = sLONG(first + size_t(chunks->GetLong8(0)));
				return VE_OK;
			}
			chunks->ResetKeepingBindings();
			first += length;
			if (first >= count)
				break;
			if (!ordered && ((err = walkMatches(round)) != VE_OK || done))
				return err;
		}
		return VE_OK;
	}

private:
	VError FirstOfEqualValues(const std::string& inSQL, const DBQzPositionMap& inPositions, sLONG8 inNumber, sLONG* outPosition)
	{
		fQuery.fPreparedSQL.push_back(inSQL);
		VError err = VE_OK;
		DBQzStatement* select = fContext->GetStatement(inSQL, &err);
		if (err != VE_OK)
			return err;
		DBQzStatementUse use{ select };
		BindValues(*select);
		DBQzPositionMap map = inPositions;
		select->BindPointer(int(fBinds.size() + 1), &map, kDBQzPositionsPointer);
		select->BindLong8(int(fBinds.size() + 2), inNumber);
		bool hasRow = false;
		if ((err = select->Step(&hasRow)) != VE_OK)
			return err;
		*outPosition = hasRow && !select->IsNull(0) ? sLONG(select->GetLong8(0)) : -1;
		return VE_OK;
	}

	static constexpr size_t kFirstRound = 16;
	static constexpr size_t kLastRound = 4096;

	// Per record, over the candidates (all records without), after the candidates are known:
	// no statement is stepping while the language code runs.
	VError EvaluateExpression(const Criterion& inCriterion, const Numbers* inCandidates, Numbers& outNumbers)
	{
		Numbers all;
		if (!inCandidates) {
			VError err = Select(nullptr, nullptr, all);
			if (err != VE_OK)
				return err;
			inCandidates = &all;
		}
		outNumbers.clear();
		for (sLONG number : *inCandidates) {
			ErrorOr<VRefPtr<CDBQzRecord>> loaded = fTable->LoadRecord(fContext, number, false);
			if (loaded.GetError() == VE_DBQZ_RECORD_NOT_FOUND)
				continue; // deleted meanwhile
			VRefPtr<CDBQzRecord> record = QZ_TRY(std::move(loaded));
			VError err = VE_OK;
			bool match = inCriterion.fExpression->EvaluateAsBoolean(fContext, nullptr, record.Get(), &err);
			if (err != VE_OK)
				return err;
			if (match)
				outNumbers.push_back(number);
		}
		return VE_OK;
	}

public:
	VError SelectAll(const Numbers* inCandidates, Numbers& outNumbers) { return Select(nullptr, inCandidates, outNumbers); }

private:
	const CDBQzQuery& fQuery;
	CDBQzBaseContext* fContext;
	CDBQzTable* fTable;
	std::string fCollation = "BINARY";
	std::unique_ptr<VCollator> fKeywordCollator; // made for the first keyword test over an index
	std::vector<Bind> fBinds;
	std::vector<std::unique_ptr<DBQzValueList>> fLists; // bound while the runner lives
};

// --- Building a query

CDBQzQuery::CDBQzQuery(CDBQzTable* inTable)
	: fTable(inTable)
{
}

CDBQzQuery::~CDBQzQuery() = default;

VError CDBQzQuery::Push(std::unique_ptr<Criterion> inCriterion)
{
	fItems.push_back({ ItemKind::kCriterion, 0, fCriteria.size() });
	fCriteria.push_back(std::move(inCriterion));
	return VE_OK;
}

VError CDBQzQuery::AddCriterion(CDBQzField* inField, sLONG inComparison, const VValueSingle& inValue)
{
	if (!inField || !IsValidComparison(inComparison))
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	criterion->fField = VRefPtr<CDBQzField>(inField);
	criterion->fComparison = inComparison;
	if (!inValue.IsNull())
		criterion->fValue.reset(inValue.CloneSingle());
	return Push(std::move(criterion));
}

VError CDBQzQuery::AddJoin(CDBQzField* inField, sLONG inComparison, CDBQzField* inOtherField)
{
	if (!inField || !inOtherField || !IsValidComparison(inComparison) || inComparison == DBQ_KEYWORD || inComparison >= DBQ_IS_NULL)
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	criterion->fField = VRefPtr<CDBQzField>(inField);
	criterion->fComparison = inComparison;
	criterion->fOtherField = VRefPtr<CDBQzField>(inOtherField);
	return Push(std::move(criterion));
}

VError CDBQzQuery::AddPathCriterion(CDBQzField* inField, const std::vector<VString>& inPath, sLONG inComparison, const VValueSingle& inValue)
{
	if (!inField || inPath.empty() || !IsValidComparison(inComparison))
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	criterion->fField = VRefPtr<CDBQzField>(inField);
	criterion->fComparison = inComparison;
	criterion->fPath = inPath;
	if (!inValue.IsNull())
		criterion->fValue.reset(inValue.CloneSingle());
	return Push(std::move(criterion));
}

VError CDBQzQuery::AddExpression(DBQzLanguageExpression* inExpression, sLONG inOtherTable)
{
	if (!inExpression)
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	inExpression->Retain();
	criterion->fExpression = inExpression;
	criterion->fOtherTable = inOtherTable;
	return Push(std::move(criterion));
}

VError CDBQzQuery::AddArrayCriterion(CDBQzField* inField, sLONG inComparison, DBQzArrayOfValues* inList, const VCompareOptions& inOptions)
{
	bool known = inComparison == DBQ_EQUAL || inComparison == DBQ_NOT_EQUAL || inComparison == DBQ_LIKE_EQUAL || inComparison == DBQ_LIKE_NOT_EQUAL;
	if (!inField || !inList || !known)
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	criterion->fField = VRefPtr<CDBQzField>(inField);
	criterion->fComparison = inComparison;
	criterion->fList = VRefPtr<DBQzArrayOfValues>(inList);
	criterion->fOptions = inOptions;
	return Push(std::move(criterion));
}

VError CDBQzQuery::AddConjunction(sLONG inConjunction)
{
	if (inConjunction < DBQ_AND || inConjunction > DBQ_EXCEPT)
		return VE_DBQZ_INVALID_ARGUMENT;
	fItems.push_back({ ItemKind::kConjunction, inConjunction, 0 });
	return VE_OK;
}

VError CDBQzQuery::OpenParenthesis()
{
	fItems.push_back({ ItemKind::kOpen, 0, 0 });
	return VE_OK;
}

VError CDBQzQuery::CloseParenthesis()
{
	fItems.push_back({ ItemKind::kClose, 0, 0 });
	return VE_OK;
}

VError CDBQzQuery::SetValueCriterion(const VValueSingle& inValue, const VString& inPath, sLONG inComparison, const DBQzQueryOperand& inOperand, sLONG inOptions)
{
	sLONG comparison = inComparison == 0 ? sLONG(DBQ_EQUAL) : inComparison;
	if (!fTable || inOperand.fTable != fTable->GetNumber() || !IsValidComparison(comparison) || !inPath.IsEmpty() || inOptions != 0)
		return VE_DBQZ_INVALID_ARGUMENT;
	auto criterion = std::make_unique<Criterion>();
	criterion->fComparison = comparison;
	if (!inValue.IsNull())
		criterion->fValue.reset(inValue.CloneSingle());
	if (inOperand.fField == 0) {
		criterion->fRecordNumber = true;
	} else {
		criterion->fField.Adopt(fTable->RetainField(inOperand.fField));
		if (!criterion->fField)
			return VE_DBQZ_INVALID_ARGUMENT;
	}
	fItems.clear();
	fCriteria.clear();
	return Push(std::move(criterion));
}

void CDBQzQuery::AddCriterion(sLONG inConjunction, sLONG inField, sLONG inComparison, const VValueSingle* inValue)
{
	if (!fItems.empty())
		fItems.push_back({ ItemKind::kConjunction, inConjunction, 0 });
	auto criterion = std::make_unique<Criterion>();
	criterion->fFieldNumber = inField;
	criterion->fComparison = inComparison;
	if (inValue && !inValue->IsNull())
		criterion->fValue.reset(inValue->CloneSingle());
	(void)Push(std::move(criterion));
}

// --- The items parsed into a tree

namespace {

// Operand (conjunction operand)*, an operand being a criterion or a parenthesised group.
struct Parser {
	using Item = std::tuple<int, sLONG, const CDBQzQuery::Criterion*>; // kind, conjunction, criterion
	const std::vector<Item>& fItems;
	size_t fAt = 0;

	std::unique_ptr<CDBQzQuery::Node> Operand(VError& outErr);

	std::unique_ptr<CDBQzQuery::Node> Group(VError& outErr)
	{
		auto group = std::make_unique<CDBQzQuery::Node>();
		sLONG conjunction = DBQ_AND;
		for (;;) {
			std::unique_ptr<CDBQzQuery::Node> operand = Operand(outErr);
			if (!operand)
				return nullptr;
			group->fSQL = group->fSQL && operand->fSQL;
			group->fChildren.emplace_back(conjunction, std::move(operand));
			if (fAt >= fItems.size() || std::get<0>(fItems[fAt]) != 1)
				return group;
			conjunction = std::get<1>(fItems[fAt++]);
		}
	}
};

std::unique_ptr<CDBQzQuery::Node> Parser::Operand(VError& outErr)
{
	if (fAt >= fItems.size()) {
		outErr = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	auto [kind, conjunction, criterion] = fItems[fAt++];
	if (kind == 0) {
		auto leaf = std::make_unique<CDBQzQuery::Node>();
		leaf->fCriterion = criterion;
		leaf->fSQL = !criterion->IsExpression();
		return leaf;
	}
	if (kind == 2) {
		std::unique_ptr<CDBQzQuery::Node> group = Group(outErr);
		if (group && (fAt >= fItems.size() || std::get<0>(fItems[fAt++]) != 3)) {
			outErr = VE_DBQZ_INVALID_ARGUMENT;
			return nullptr;
		}
		return group;
	}
	outErr = VE_DBQZ_INVALID_ARGUMENT;
	return nullptr;
}

} // namespace

// --- Running a query

VError CDBQzQuery::Run(CDBQzBaseContext* inContext, const CDBQzSet* inFilter, std::vector<sLONG>& outNumbers) const
{
	fPreparedSQL.clear();
	outNumbers.clear();
	if (CDBQzDatabase* database = fTable ? fTable->GetDatabase() : nullptr; database && database->IsRemote()) [[unlikely]]
		return RunOnServer(inContext, inFilter, outNumbers);
	VError err = fTable && inContext ? fTable->CheckRecordAccess(inContext) : VE_DBQZ_INVALID_ARGUMENT;
	if (err != VE_OK)
		return err;
	// Inside a walk's snapshot the query sees every commit that returned, as the walk's loads do.
	inContext->PrepareRead();
	std::vector<Parser::Item> items;
	for (const Item& item : fItems)
		items.emplace_back(int(item.fKind), item.fConjunction, item.fKind == ItemKind::kCriterion ? fCriteria[item.fCriterion].get() : nullptr);
	Runner runner(*this, inContext);
	Numbers candidates;
	if (inFilter)
		inFilter->GetRecordNumbers(candidates);
	const Numbers* filter = inFilter ? &candidates : nullptr;
	if (items.empty())
		return runner.SelectAll(filter, outNumbers);
	Parser parser{ items };
	std::unique_ptr<Node> root = parser.Group(err);
	if (root && parser.fAt != items.size())
		err = VE_DBQZ_INVALID_ARGUMENT;
	if (err == VE_OK && root)
		err = runner.Evaluate(*root, filter, outNumbers);
	if (err != VE_OK)
		outNumbers.clear();
	return err;
}

namespace {

// A criterion the engine's query request carries: a field of the table compared with a value.
bool ToRemoteCriterion(const CDBQzQuery::Criterion& inCriterion, const CDBQzTable& inTable, sLONG inConjunction, const VValueSingle& inNull, DBQzRemoteCriterion& outCriterion)
{
	if (inCriterion.IsExpression() || inCriterion.fOtherField || !inCriterion.fPath.empty() || inCriterion.fList || inCriterion.fRecordNumber)
		return false;
	if (inCriterion.fField && inCriterion.fField->GetTable() != &inTable)
		return false;
	outCriterion.fConjunction = inConjunction;
	outCriterion.fField = inCriterion.fField ? inCriterion.fField->GetNumber() : inCriterion.fFieldNumber;
	outCriterion.fComparison = inCriterion.fComparison;
	outCriterion.fValue = inCriterion.fValue ? inCriterion.fValue.get() : &inNull;
	return true;
}

} // namespace

VError CDBQzQuery::EvaluateOnServer(CDBQzRemoteBase& inBase, const Node& inNode, Numbers& outNumbers) const
{
	outNumbers.clear();
	VString null;
	null.SetNull(true);
	// A leaf, or a group of leaves: one request, which the server joins left to right as here.
	std::vector<DBQzRemoteCriterion> criteria;
	bool plain = true;
	if (inNode.fCriterion) {
		criteria.emplace_back();
		plain = ToRemoteCriterion(*inNode.fCriterion, *fTable, DBQ_AND, null, criteria.back());
	} else {
		for (const auto& [conjunction, child] : inNode.fChildren) {
			criteria.emplace_back();
			if (!child->fCriterion || !ToRemoteCriterion(*child->fCriterion, *fTable, conjunction, null, criteria.back())) {
				plain = false;
				break;
			}
		}
	}
	if (plain) {
		VError err = inBase.Query(fTable->GetNumber(), criteria, outNumbers, fLanguageComparisons);
		std::sort(outNumbers.begin(), outNumbers.end());
		return err;
	}
	if (inNode.fCriterion)
		return VE_DBQZ_NOT_ON_SERVER;
	// A parenthesised group among them: each operand on its own, joined here.
	bool first = true;
	for (const auto& [conjunction, child] : inNode.fChildren) {
		Numbers operand;
		if (VError err = EvaluateOnServer(inBase, *child, operand); err != VE_OK)
			return err;
		if (first)
			outNumbers = std::move(operand);
		else if (conjunction == DBQ_OR)
			outNumbers = Union(outNumbers, operand);
		else if (conjunction == DBQ_EXCEPT)
			outNumbers = Difference(outNumbers, operand);
		else
			outNumbers = Intersection(outNumbers, operand);
		first = false;
	}
	return VE_OK;
}

VError CDBQzQuery::RunOnServer(CDBQzBaseContext* inContext, const CDBQzSet* inFilter, Numbers& outNumbers) const
{
	bool remote = false;
	VError err = VE_OK;
	CDBQzRemoteBase* base = DBQzRemoteBaseOf(*fTable, inContext, remote, err);
	if (!base)
		return err;
	std::vector<Parser::Item> items;
	for (const Item& item : fItems)
		items.emplace_back(int(item.fKind), item.fConjunction, item.fKind == ItemKind::kCriterion ? fCriteria[item.fCriterion].get() : nullptr);
	if (items.empty()) {
		err = base->AllRecords(fTable->GetNumber(), outNumbers);
		std::sort(outNumbers.begin(), outNumbers.end());
	} else {
		Parser parser{ items };
		std::unique_ptr<Node> root = parser.Group(err);
		if (root && parser.fAt != items.size())
			err = VE_DBQZ_INVALID_ARGUMENT;
		if (err == VE_OK && root)
			err = EvaluateOnServer(*base, *root, outNumbers);
	}
	if (err == VE_OK && inFilter) {
		Numbers candidates;
		inFilter->GetRecordNumbers(candidates);
		std::sort(candidates.begin(), candidates.end());
		outNumbers = Intersection(outNumbers, candidates);
	}
	if (err != VE_OK)
		outNumbers.clear();
	return err;
}

VError CDBQzQuery::FindFirstInSelection(CDBQzBaseContext* inContext, const CDBQzSelection& inSelection, sLONG* outPosition) const
{
	*outPosition = -1;
	fPreparedSQL.clear();
	// A server's table: the query over the members, on the server.
	CDBQzDatabase* database = fTable ? fTable->GetDatabase() : nullptr;
	const bool remote = database && database->IsRemote();
	VError err = fTable && inContext && inSelection.GetTable() == fTable.Get() ? (remote ? VE_OK : fTable->CheckRecordAccess(inContext)) : VE_DBQZ_INVALID_ARGUMENT;
	if (err != VE_OK)
		return err;
	const Numbers& members = inSelection.GetRecordNumbers();
	if (members.empty())
		return VE_OK;
	if (!remote)
		inContext->PrepareRead();
	std::vector<Parser::Item> items;
	for (const Item& item : fItems)
		items.emplace_back(int(item.fKind), item.fConjunction, item.fKind == ItemKind::kCriterion ? fCriteria[item.fCriterion].get() : nullptr);
	std::unique_ptr<Node> root;
	if (!items.empty()) {
		Parser parser{ items };
		root = parser.Group(err);
		if (root && parser.fAt != items.size())
			err = VE_DBQZ_INVALID_ARGUMENT;
		if (err != VE_OK || !root)
			return err != VE_OK ? err : VE_DBQZ_INVALID_ARGUMENT;
	}
	if (root && root->fSQL && !remote) {
		Runner runner(*this, inContext);
		return runner.FindFirst(*root, inSelection, outPosition);
	}
	// Language expressions run over the members, then the first in order is taken.
	VRefPtr<CDBQzSet> filter(inSelection.MakeSet(&err), false);
	Numbers found;
	if (err == VE_OK)
		err = Run(inContext, filter.Get(), found);
	if (err != VE_OK)
		return err;
	VRefPtr<CDBQzSet> matches(fTable->NewSet(), false);
	if ((err = matches->SetFromNumbers(found.data(), found.size())) != VE_OK)
		return err;
	for (size_t i = 0; i < members.size(); ++i)
		if (matches->Contains(members[i])) {
			*outPosition = sLONG(i);
			break;
		}
	return VE_OK;
}

CDBQzSelection* CDBQzQuery::Execute(CDBQzBaseContext* inContext, VError* outError, const CDBQzSet* inFilter) const
{
	Numbers numbers;
	VError err = Run(inContext, inFilter, numbers);
	if (outError)
		*outError = err;
	if (err != VE_OK)
		return nullptr;
	CDBQzSelection* selection = new CDBQzSelection(fTable.Get());
	selection->SetRecordNumbers(std::move(numbers));
	return selection;
}

CDBQzSet* CDBQzQuery::ExecuteToSet(CDBQzBaseContext* inContext, VError* outError, const CDBQzSet* inFilter) const
{
	Numbers numbers;
	VError err = Run(inContext, inFilter, numbers);
	VRefPtr<CDBQzSet> set;
	if (err == VE_OK) {
		set.Adopt(fTable->NewSet());
		err = set->SetFromNumbers(numbers.data(), numbers.size());
	}
	if (outError)
		*outError = err;
	return err == VE_OK ? set.Forget() : nullptr;
}

// --- Description

std::string CDBQzQuery::Describe() const
{
	std::string text;
	auto fieldName = [](const CDBQzField* inField) {
		return std::to_string(inField->GetTable() ? inField->GetTable()->GetNumber() : 0) + "." + std::to_string(inField->GetNumber());
	};
	for (const Item& item : fItems) {
		if (!text.empty())
			text += " ";
		switch (item.fKind) {
			case ItemKind::kOpen: text += "("; break;
			case ItemKind::kClose: text += ")"; break;
			case ItemKind::kConjunction: text += item.fConjunction == DBQ_AND ? "and"
				: item.fConjunction == DBQ_OR                                 ? "or"
																			  : "except";
				break;
			case ItemKind::kCriterion: {
				const Criterion& criterion = *fCriteria[item.fCriterion];
				if (criterion.fExpression) {
					text += "expression " + std::to_string(criterion.fOtherTable);
					break;
				}
				if (criterion.fRecordNumber)
					text += std::to_string(fTable->GetNumber()) + ".#";
				else
					text += criterion.fField ? fieldName(criterion.fField.Get()) : "?." + std::to_string(criterion.fFieldNumber);
				if (!criterion.fPath.empty()) {
					text += "[";
					for (size_t i = 0; i < criterion.fPath.size(); ++i)
						text += (i ? "." : "") + criterion.fPath[i].ToUTF8();
					text += "]";
				}
				text += " " + std::to_string(criterion.fComparison) + " ";
				if (criterion.fOtherField) {
					text += fieldName(criterion.fOtherField.Get());
				} else if (criterion.fList) {
					text += "array:" + std::to_string(criterion.fList->GetCount());
				} else if (criterion.fValue) {
					VString value;
					criterion.fValue->GetString(value);
					text += std::to_string(criterion.fValue->GetValueKind()) + ":" + value.ToUTF8();
				} else {
					text += "null";
				}
				break;
			}
		}
	}
	return text;
}
