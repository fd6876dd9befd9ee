#pragma once

// An engine query: criteria on fields, joins, object attribute paths and language
// expressions, joined by conjunctions and grouped by parentheses as they were added. Within a
// group conjunctions apply left to right. It runs as set algebra over record numbers: each
// part SQL can answer is one SELECT whose text holds only table and field numbers, operators
// and parameter markers (values, patterns and paths are bound); expression criteria are
// evaluated per record over the candidates their siblings leave, outside any SQLite step.

#include "platform/base/VCompareOptions.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VValueSingle;
}
class CDBQzBaseContext;
class CDBQzField;
class CDBQzRemoteBase;
class CDBQzSelection;
class CDBQzSet;
class CDBQzTable;
class DBQzArrayOfValues;
class DBQzLanguageExpression;

enum DBQzComparison : ulmo::sLONG {
	DBQ_EQUAL = 1, // exact: case and accents count
	DBQ_NOT_EQUAL = 2,
	DBQ_LIKE_EQUAL = 13, // through the collator; texts may hold its wildcard
	DBQ_LIKE_NOT_EQUAL = 14,
	DBQ_GREATER = 15,
	DBQ_GREATER_OR_EQUAL = 16,
	DBQ_LESS = 17,
	DBQ_LESS_OR_EQUAL = 18,
	DBQ_KEYWORD = 19, // one of the text's words
	DBQ_IS_NULL = 23,
	DBQ_IS_NOT_NULL = 24
};

enum DBQzConjunction : ulmo::sLONG {
	DBQ_AND = 1,
	DBQ_OR = 2,
	DBQ_EXCEPT = 3 // and not
};

bool IsValidComparison(ulmo::sLONG inComparison);

class CDBQzQuery : public ulmo::IRefCountable {
public:
	explicit CDBQzQuery(CDBQzTable* inTable);
	~CDBQzQuery() override;
	CDBQzQuery(const CDBQzQuery&) = delete;
	CDBQzQuery& operator=(const CDBQzQuery&) = delete;

	CDBQzTable* GetTable() const { return fTable.Get(); }
	bool IsEmpty() const { return fItems.empty(); }

	// Each answers VE_DBQZ_INVALID_ARGUMENT for a comparison or conjunction out of range or
	// a missing field or expression; the shape (criteria between conjunctions, parentheses
	// balanced) is checked when the query runs.
	// A field of the query's table, or of the storage table of one of its subtables (a
	// record matches when one of its subrecords does). A null value stands for the field's null.
	[[nodiscard]] ulmo::VError AddCriterion(CDBQzField* inField, ulmo::sLONG inComparison, const ulmo::VValueSingle& inValue);
	// Two fields compared: of the same table, or the first of the query's table and the
	// second of another (a record matches when a record there compares so).
	[[nodiscard]] ulmo::VError AddJoin(CDBQzField* inField, ulmo::sLONG inComparison, CDBQzField* inOtherField);
	// An attribute of an object field, its path given by components ("[2]" for an element).
	[[nodiscard]] ulmo::VError AddPathCriterion(CDBQzField* inField, const std::vector<ulmo::VString>& inPath, ulmo::sLONG inComparison, const ulmo::VValueSingle& inValue);
	// Retains the expression; inOtherTable is the table it refers to besides the query's, or 0.
	[[nodiscard]] ulmo::VError AddExpression(DBQzLanguageExpression* inExpression, ulmo::sLONG inOtherTable);
	// The field's value is (1, 13) or is not (2, 14) one of the list's values, searched by the
	// list with the options (13 and 14 in like mode). Retains the list; a null value is in no list.
	[[nodiscard]] ulmo::VError AddArrayCriterion(CDBQzField* inField, ulmo::sLONG inComparison, DBQzArrayOfValues* inList, const ulmo::VCompareOptions& inOptions);
	// The whole query becomes one criterion: the operand compared with the value (comparison
	// 0 stands for DBQ_EQUAL); the record-number operand compares numbers. The path and the
	// options must be empty and 0: this engine compares whole values only. Invalid argument,
	// the query left as it was, for an operand of another table or a field that does not exist.
	[[nodiscard]] ulmo::VError SetValueCriterion(const ulmo::VValueSingle& inValue, const ulmo::VString& inPath, ulmo::sLONG inComparison, const DBQzQueryOperand& inOperand, ulmo::sLONG inOptions);
	[[nodiscard]] ulmo::VError AddConjunction(ulmo::sLONG inConjunction);
	[[nodiscard]] ulmo::VError OpenParenthesis();
	[[nodiscard]] ulmo::VError CloseParenthesis();

	// A criterion by field number joined to those before it (the conjunction is ignored for
	// the first).
	void AddCriterion(ulmo::sLONG inConjunction, ulmo::sLONG inField, ulmo::sLONG inComparison, const ulmo::VValueSingle* inValue);

	// With it on, field criteria compare as the language does: a null numeric, boolean or
	// text field reads as 0, false or "" ("f < 5" holds for a null f), and a text that
	// matches a value holding the wildcard is equal to it in order comparisons too. Off:
	// nothing compares with null but an equality with null, and order comparisons take the
	// wildcard as a character.
	void SetLanguageComparisons(bool inOn) { fLanguageComparisons = inOn; }

	// The records that match, by record number; without criteria every record. With a filter
	// only its members are candidates. Null with the error.
	CDBQzSelection* Execute(CDBQzBaseContext* inContext, ulmo::VError* outError, const CDBQzSet* inFilter = nullptr) const;
	// The 0-based position in the selection (of the query's table) of its first record, in
	// the selection's order, that matches; -1 for none. A query SQL answers whole is never run
	// over every member: the search walks the members in order and the matches (through an
	// index where one serves) by turns and stops with the shorter walk.
	[[nodiscard]] ulmo::VError FindFirstInSelection(CDBQzBaseContext* inContext, const CDBQzSelection& inSelection, ulmo::sLONG* outPosition) const;
	// The same as a set.
	CDBQzSet* ExecuteToSet(CDBQzBaseContext* inContext, ulmo::VError* outError, const CDBQzSet* inFilter = nullptr) const;

	// The items as text, in order: "(", ")", "and", "or", "except", a criterion as
	// "T.F comparison kind:value" (a path after the field in brackets, a join "T.F cmp T.F",
	// an expression "expression T").
	std::string Describe() const;

	// The SQL texts the last run prepared, in order (to check that no value reached them).
	const std::vector<std::string>& GetPreparedSQL() const { return fPreparedSQL; }

	// --- Engine internals
	struct Criterion;
	struct Node;
	class Runner;

private:
	enum class ItemKind {
		kCriterion,
		kConjunction,
		kOpen,
		kClose
	};
	struct Item {
		ItemKind fKind;
		ulmo::sLONG fConjunction = 0;
		size_t fCriterion = 0;
	};
	[[nodiscard]] ulmo::VError Push(std::unique_ptr<Criterion> inCriterion);
	[[nodiscard]] ulmo::VError Run(CDBQzBaseContext* inContext, const CDBQzSet* inFilter, std::vector<ulmo::sLONG>& outNumbers) const;
	// Run on a server's table: each group of plain criteria one engine request, the groups
	// joined here.
	[[nodiscard, gnu::cold]] ulmo::VError RunOnServer(CDBQzBaseContext* inContext, const CDBQzSet* inFilter, std::vector<ulmo::sLONG>& outNumbers) const;
	[[nodiscard]] ulmo::VError EvaluateOnServer(CDBQzRemoteBase& inBase, const Node& inNode, std::vector<ulmo::sLONG>& outNumbers) const;

	ulmo::VRefPtr<CDBQzTable> fTable;
	std::vector<Item> fItems;
	std::vector<std::unique_ptr<Criterion>> fCriteria;
	mutable std::vector<std::string> fPreparedSQL;
	bool fLanguageComparisons = false;
};
