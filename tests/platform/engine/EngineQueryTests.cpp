// Engine queries against a brute-force evaluation in C++: random criteria trees (every
// comparison, nulls, accents, wildcard patterns, language expression leaves) over a random
// table, no value ever in the SQL text; sorts against the collator; the SQL functions in
// the sqlite3 tool through the extension; and column reads of selections of every shape.

#include "EngineTestSupport.h"

#include "platform/base/VCollator.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "support/SanitizerShare.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include <sqlite3.h>

using namespace ulmo;

namespace {

using Numbers = std::vector<sLONG>;

// Items: 1 N (long, indexed), 2 Name (alpha, indexed), 3 Notes (text), 4 Price (real), 5 Flag (boolean).
struct Row {
	// An empty optional stands for a null field. Fill draws N from -10 to 39, so negative numbers
	// take part in the comparisons and in the modulo leaves.
	std::optional<sLONG> fN;
	std::optional<std::u16string> fName;
	std::optional<std::u16string> fNotes;
	std::optional<double> fPrice;
	std::optional<bool> fFlag;
};

// The same texts serve as stored values and as the source of query values, so equal and nearly
// equal pairs come up often. Some carry quotes, SQL or the wildcard character, to show whether a
// value leaks into a statement or is read as a pattern.
const char* const kTexts[] = { "Abc", "abc", "ÀBC", "abd", "Ab", "a", "", "Zoë", "zoe", "Éclair", "eclair", "Ä", "b", "Ab cd",
	"it's", "O'Brien", "'); DROP TABLE t1; --", "x\"y", "ab@", "100%", "über alles", "the quick brown fox", "Straße", "strasse" };

// A criterion whose value comes from the record through the language: N mod fModulo = fRest.
class FakeExpression : public DBQzLanguageExpression {
public:
	// The modulo is a divisor in both evaluations, so it must not be zero. A rest outside 0 to
	// modulo - 1 would match no record, since Matches brings remainders into that range.
	FakeExpression(sLONG inModulo, sLONG inRest)
		: fModulo(inModulo)
		, fRest(inRest)
	{}
	sLONG Retain() override { return ++fCount; }
	// The new count is kept in a local because fCount is gone once the object has deleted itself.
	// The count starts at 1, so whoever calls new owes one Release, even after handing the
	// expression to a query or to sorting criteria.
	sLONG Release() override
	{
		sLONG count = --fCount;
		if (count == 0)
			delete this;
		return count;
	}
	// Gives the caller a newly allocated key. The remainder keeps the sign of N, so -3 under
	// modulo 7 gives -3 and not 4; the model in SortsAgreeWithTheCollator uses the same plain
	// remainder, and the two must change together.
	VValue* Evaluate(CDBQzBaseContext*, void*, CDBQzRecord* inRecord, VError* outError, const DBQzCurrents*) override
	{
		// As a sort key: N mod fModulo (null for a null N).
		*outError = VE_OK;
		VValueSingle* value = inRecord->GetFieldValue(1).ValueOr(nullptr);
		auto* key = new VLong(value && !value->IsNull() ? value->GetLong() % fModulo : 0);
		key->SetNull(!value || value->IsNull());
		return key;
	}
	// The call is counted before the failure is looked at, so fEvaluations also includes failed
	// calls. ExpressionsRunOnlyOverTheCandidatesTheirSiblingsLeave reads this counter to learn how
	// many records the query offered.
	bool EvaluateAsBoolean(CDBQzBaseContext*, void*, CDBQzRecord* inRecord, VError* outError) override
	{
		*outError = fFailure;
		++fEvaluations;
		return fFailure == VE_OK && Matches(inRecord);
	}
	VError GetDescription(VString& outText) override
	{
		outText = VString("N % m = r");
		return VE_OK;
	}
	VError WriteToStream(VStream&) override { return VE_OK; }
	void PrepareTable(CDBQzBaseContext*, void*, sLONG, void*, const DBQzCurrents*) override {}

	// Adding the modulo and reducing again makes negative remainders positive: for N = -3 and
	// modulo 2, -3 % 2 is -1, then -1 + 2 = 1, so the rest is 1. It is static so that the model
	// can apply the same arithmetic to a Row without a record.
	static bool Matches(sLONG inN, sLONG inModulo, sLONG inRest) { return ((inN % inModulo) + inModulo) % inModulo == inRest; }
	// A null N, or a field value that can't be had, doesn't match. The model's expression leaf
	// says the same of an empty fN.
	bool Matches(CDBQzRecord* inRecord) const
	{
		VValueSingle* value = inRecord->GetFieldValue(1).ValueOr(nullptr);
		return value && !value->IsNull() && Matches(value->GetLong(), fModulo, fRest);
	}

	sLONG fModulo;
	sLONG fRest;
	// Atomic counting covers only the lifetime; fEvaluations and fFailure are plain members.
	std::atomic<sLONG> fCount{ 1 };
	sLONG fEvaluations = 0;
	VError fFailure = VE_OK;

private:
	// The private destructor keeps instances off the stack and away from a direct delete, so
	// Release is the one way to end them.
	~FakeExpression() override = default;
};

// Keeps each saved row twice, in the engine's table and in fRows, so that a test can ask the
// engine and then work out the answer from fRows alone.
class EngineQuery : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		// The base fixture comes first, since the steps below need its open database.
		NewDatabaseTest::SetUp();
		fTable = qztest::NewTable(fDB.Get(), "Items");
		// The order of creation gives the fields their numbers 1 to 5, on which Save, the model's
		// switches and the column names such as f2 in the SQL checks rely. A new field belongs at
		// the end.
		qztest::NewField(fTable.Get(), "N", qztest::Def(DBK_LONG));
		qztest::NewField(fTable.Get(), "Name", qztest::Def(DBK_STRING, 40));
		qztest::NewField(fTable.Get(), "Notes", qztest::Def(DBK_TEXT));
		qztest::NewField(fTable.Get(), "Price", qztest::Def(DBK_REAL));
		qztest::NewField(fTable.Get(), "Flag", qztest::Def(DBK_BOOLEAN));
		// Only N and Name get an index. The sorting tests count on Price having none, and the
		// prefix tests on Name having one.
		for (sWORD field : { 1, 2 }) {
			VError err = VE_OK;
			VRefPtr<CDBQzIndex> index(fDB->CreateIndex(nullptr, fTable.Get(), { field }, false, VString("by field"), &err), false);
			ASSERT_EQ(err, VE_OK);
		}
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext.Adopt(context->OpenBaseContext());
		DialectCode dialect = 0;
		uBYTE options = 0;
		// The collator takes the dialect and options out of the database's own collation name, so
		// the model compares texts under the rules the SQL statements use, whatever the default
		// dialect is.
		ASSERT_TRUE(DBQzCollation::ParseName(fDB->GetCollationName().c_str(), &dialect, &options));
		fCollator = std::make_unique<VCollator>(dialect, options);
	}

	// Rows depend only on the count and the seed. A null uses one draw and a value uses more, so
	// adding, removing or moving a draw changes all that follows for the same seed, and with it
	// what the thresholds in the tests count.
	void Fill(size_t inCount, uint32_t inSeed)
	{
		std::mt19937 random(inSeed);
		// Answers false about once in inNullOneIn draws, and the field then stays null. The
		// argument must not be zero.
		auto maybe = [&](int inNullOneIn) { return random() % uint32_t(inNullOneIn) != 0; };
		ASSERT_EQ(fContext->StartTransaction(), VE_OK);
		for (size_t i = 0; i < inCount; ++i) {
			Row row;
			if (maybe(10))
				row.fN = sLONG(random() % 50) - 10;
			if (maybe(8))
				row.fName = VString(kTexts[random() % std::size(kTexts)]).View();
			if (maybe(6)) {
				// Two texts joined by a space give the keyword comparison values with more than
				// one word to look through.
				std::u16string notes(VString(kTexts[random() % std::size(kTexts)]).View());
				notes += u" ";
				notes += VString(kTexts[random() % std::size(kTexts)]).View();
				row.fNotes = notes;
			}
			// Prices run from -2 to 7.75 in quarters, which a double holds exactly, so equality
			// between a stored price and a query value needs no tolerance.
			if (maybe(9))
				row.fPrice = double(sLONG(random() % 40) - 8) / 4;
			if (maybe(5))
				row.fFlag = random() % 2 == 0;
			Save(row);
		}
		ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	}

	void Save(const Row& inRow)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> made = fTable->NewRecord(fContext.Get());
		ASSERT_EQ(made.GetError(), VE_OK);
		VRefPtr<CDBQzRecord> record = made.ReleaseValue();
		// Setting the null flag after the value means that the result doesn't depend on whether
		// FromLong and its siblings clear it. The field is touched in both branches, for a null as
		// well as for a value.
		auto set = [&](sLONG inField, bool inHas, const std::function<void(VValueSingle&)>& inSet) {
			VValueSingle* value = record->GetFieldValue(inField).ValueOr(nullptr);
			if (inHas) {
				inSet(*value);
				value->SetNull(false);
			} else {
				value->SetNull(true);
			}
			record->TouchField(inField);
		};
		set(1, bool(inRow.fN), [&](VValueSingle& v) { v.FromLong(*inRow.fN); });
		set(2, bool(inRow.fName), [&](VValueSingle& v) { v.FromString(VString(*inRow.fName)); });
		set(3, bool(inRow.fNotes), [&](VValueSingle& v) { v.FromString(VString(*inRow.fNotes)); });
		set(4, bool(inRow.fPrice), [&](VValueSingle& v) { v.FromReal(*inRow.fPrice); });
		set(5, bool(inRow.fFlag), [&](VValueSingle& v) { v.FromBoolean(*inRow.fFlag); });
		// The assertion leaves Save on failure, so a row that the engine refused never reaches
		// fRows. The record number is read after the save and becomes the key.
		ASSERT_EQ(record->Save(), VE_OK);
		fRows[record->GetRecordNumber()] = inRow;
	}

	VRefPtr<CDBQzField> Field(sLONG inNumber) { return VRefPtr<CDBQzField>(fTable->RetainField(inNumber), false); }

	// Without outError a failed query fails the test here. With it the error is only handed over,
	// and since a null selection also comes back as an empty list, the caller must look at the
	// error to tell a failure from a query that found nothing.
	Numbers Run(const CDBQzQuery& inQuery, VError* outError = nullptr, const CDBQzSet* inFilter = nullptr)
	{
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection(inQuery.Execute(fContext.Get(), &err, inFilter), false);
		if (outError)
			*outError = err;
		else
			EXPECT_EQ(err, VE_OK);
		return selection ? selection->GetRecordNumbers() : Numbers();
	}

	VRefPtr<CDBQzTable> fTable;
	// Tests that run the sqlite3 tool on the data file set this to null first. Nothing that needs
	// the context may follow in such a test.
	VRefPtr<CDBQzBaseContext> fContext;
	std::unique_ptr<VCollator> fCollator;
	// The map walks its keys in rising order, so expected lists built from it are in record number
	// order and are compared with the engine's lists unsorted. Indexing with an unknown number
	// would add an empty row, so numbers without a row are filtered out before.
	std::map<sLONG, Row> fRows;
};

// --- The model

struct Leaf {
	sLONG fField = 0; // 0: an expression
	sLONG fComparison = 0;
	// A null value is allowed with every comparison code, not just with the null tests;
	// Model::Compare settles what each then means.
	std::unique_ptr<VValueSingle> fValue; // null: a null value
	sLONG fModulo = 1, fRest = 0;
};

// A tree is either a leaf or a list with at least one child. Evaluate takes the front child
// without asking, so a tree with neither can't be evaluated.
struct Tree {
	std::unique_ptr<Leaf> fLeaf;
	// Each child's number is the conjunction that joins it to what stands before it. The first
	// child has one too, but Evaluate and AddTree both pass over it.
	std::vector<std::pair<sLONG, std::unique_ptr<Tree>>> fChildren;
};

// Answers a tree for one row in plain C++. It holds the collator by reference, so the fixture's
// collator must outlive it.
class Model {
public:
	explicit Model(const VCollator& inCollator)
		: fCollator(inCollator)
	{}

	bool Compare(const Leaf& inLeaf, const Row& inRow) const
	{
		// A null N fails an expression leaf, and under DBQ_EXCEPT such a record therefore stays
		// in.
		if (inLeaf.fField == 0)
			return inRow.fN && FakeExpression::Matches(*inRow.fN, inLeaf.fModulo, inLeaf.fRest);
		bool isNull = false;
		switch (inLeaf.fField) {
			case 1: isNull = !inRow.fN; break;
			case 2: isNull = !inRow.fName; break;
			case 3: isNull = !inRow.fNotes; break;
			case 4: isNull = !inRow.fPrice; break;
			default: isNull = !inRow.fFlag; break;
		}
		sLONG comparison = inLeaf.fComparison;
		bool negated = comparison == DBQ_NOT_EQUAL || comparison == DBQ_LIKE_NOT_EQUAL;
		// A missing value turns equality into a null test and inequality into its opposite, while
		// an ordering or keyword comparison with null matches no row. DBQ_GREATER against null is
		// false even for rows that hold a number.
		if (comparison == DBQ_IS_NULL || comparison == DBQ_IS_NOT_NULL || !inLeaf.fValue) {
			if (comparison == DBQ_EQUAL || comparison == DBQ_LIKE_EQUAL || comparison == DBQ_IS_NULL)
				return isNull;
			if (negated || comparison == DBQ_IS_NOT_NULL)
				return !isNull;
			return false;
		}
		// Here the value exists and the field is null. Such a row counts as not equal to the
		// value, unlike in plain SQL, where NULL <> 5 is not true and would drop the row.
		if (isNull)
			return negated;
		// For a field with a value, the negated comparisons are the exact complement of the
		// positive ones, so Positive needn't know them.
		if (negated)
			return !Positive(inLeaf.fField, comparison == DBQ_NOT_EQUAL ? DBQ_EQUAL : DBQ_LIKE_EQUAL, *inLeaf.fValue, inRow);
		return Positive(inLeaf.fField, comparison, *inLeaf.fValue, inRow);
	}

	// The field must hold a value, since the optionals are read unchecked, and the comparison must
	// not be a negated one. Compare sees to both before calling.
	bool Positive(sLONG inField, sLONG inComparison, const VValueSingle& inValue, const Row& inRow) const
	{
		int order = 0;
		if (inField == 2 || inField == 3) {
			const std::u16string& text = inField == 2 ? *inRow.fName : *inRow.fNotes;
			VString value;
			inValue.GetString(value);
			// Plain equality on text compares the characters themselves, so "Abc" and "abc" differ
			// here. Only the like, keyword and ordering comparisons go through the collator.
			if (inComparison == DBQ_EQUAL)
				return text == value.View();
			if (inComparison == DBQ_LIKE_EQUAL)
				return fCollator.EqualString_Like(text, value.View(), false);
			// The answer comes from the engine's own keyword function, so a keyword leaf checks
			// how the query applies that function to the rows, not the function itself.
			if (inComparison == DBQ_KEYWORD)
				return DBQzSQLFunctions::MatchKeyword(fCollator, text, value.View());
			CompareResult result = fCollator.CompareString(text, value.View(), false);
			order = result == CR_SMALLER ? -1 : (result == CR_BIGGER ? 1 : 0);
		} else {
			// Numbers, prices and booleans share one path as doubles, with true as 1 and false as
			// 0. Like-equality on these fields then comes down to plain equality in the switch
			// below.
			double field = inField == 1 ? double(*inRow.fN)
				: inField == 4          ? *inRow.fPrice
										: double(*inRow.fFlag ? 1 : 0);
			double value = inField == 5 ? (inValue.GetBoolean() ? 1 : 0) : inValue.GetReal();
			order = field < value ? -1 : (field > value ? 1 : 0);
		}
		switch (inComparison) {
			case DBQ_EQUAL:
			case DBQ_LIKE_EQUAL: return order == 0;
			case DBQ_GREATER: return order > 0;
			case DBQ_GREATER_OR_EQUAL: return order >= 0;
			case DBQ_LESS: return order < 0;
			default: return order <= 0;
		}
	}

	// Children combine strictly from left to right, with no precedence of AND over OR. With a
	// true, b false and c false, "a OR b AND c" gives (true or false) and false = false, where C++
	// precedence would give true. Only a nested tree groups differently.
	bool Evaluate(const Tree& inTree, const Row& inRow) const
	{
		if (inTree.fLeaf)
			return Compare(*inTree.fLeaf, inRow);
		bool result = Evaluate(*inTree.fChildren.front().second, inRow);
		for (size_t i = 1; i < inTree.fChildren.size(); ++i) {
			bool next = Evaluate(*inTree.fChildren[i].second, inRow);
			sLONG conjunction = inTree.fChildren[i].first;
			result = conjunction == DBQ_AND ? result && next
				: conjunction == DBQ_OR     ? result || next
											: result && !next;
		}
		return result;
	}

private:
	const VCollator& fCollator;
};

// Draws one criterion. Each text used as a value is also added to ioTexts, so that the caller can
// search the prepared SQL for it.
std::unique_ptr<Leaf> RandomLeaf(std::mt19937& ioRandom, std::vector<std::string>& ioTexts)
{
	auto leaf = std::make_unique<Leaf>();
	if (ioRandom() % 8 == 0) {
		// The modulo is 2 to 5 and the rest lies below it, so each expression can be met by some
		// N. The field stays 0, which marks the leaf as an expression.
		leaf->fModulo = sLONG(ioRandom() % 4) + 2;
		leaf->fRest = sLONG(ioRandom() % uint32_t(leaf->fModulo));
		return leaf;
	}
	leaf->fField = sLONG(ioRandom() % 5) + 1;
	static const sLONG kAll[] = { 1, 2, 13, 14, 15, 16, 17, 18, 19, 23, 24 };
	static const sLONG kEquality[] = { 1, 2, 13, 14, 23, 24 };
	bool text = leaf->fField == 2 || leaf->fField == 3;
	if (leaf->fField == 5)
		leaf->fComparison = kEquality[ioRandom() % std::size(kEquality)];
	else
		leaf->fComparison = kAll[ioRandom() % std::size(kAll)];
	// The engine refuses a keyword comparison on a number, as
	// FailuresAndMisshapenQueriesAnswerErrors shows, so a generated tree must not hold one.
	if (!text && leaf->fComparison == DBQ_KEYWORD)
		leaf->fComparison = DBQ_LIKE_EQUAL;
	if (ioRandom() % 12 == 0)
		return leaf; // a null value
	switch (leaf->fField) {
		// The values are drawn from the same ranges as in Fill, so that equality finds rows often
		// enough to be worth testing.
		case 1: leaf->fValue = std::make_unique<VLong>(sLONG(ioRandom() % 50) - 10); break;
		case 4: leaf->fValue = std::make_unique<VReal>(double(sLONG(ioRandom() % 40) - 8) / 4); break;
		case 5: leaf->fValue = std::make_unique<VBoolean>(ioRandom() % 2 == 0); break;
		default: {
			std::string text8 = kTexts[ioRandom() % std::size(kTexts)];
			if (leaf->fComparison == DBQ_LIKE_EQUAL || leaf->fComparison == DBQ_LIKE_NOT_EQUAL || leaf->fComparison == DBQ_KEYWORD) {
				// Patterns: a prefix, a contained part, a middle wildcard.
				VString whole(text8.c_str());
				std::u16string chars(whole.View());
				// A remainder by zero is undefined, so a text without characters gets the cut 0.
				// Otherwise the cut stays below the length: "abd" cut at 1 gives "a@", "@bd",
				// "a@bd" or the text as it is, and a cut at 0 can give "@" alone.
				size_t cut = chars.empty() ? 0 : ioRandom() % chars.size();
				switch (ioRandom() % 4) {
					case 0: chars = chars.substr(0, cut) + u"@"; break;
					case 1: chars = u"@" + chars.substr(cut); break;
					case 2: chars = chars.substr(0, cut) + u"@" + chars.substr(cut); break;
					default: break;
				}
				text8 = VString(chars).ToUTF8();
			}
			// The text is noted after the pattern was made, in the form in which it reaches the
			// query.
			ioTexts.push_back(text8);
			leaf->fValue = std::make_unique<VString>(text8.c_str());
		}
	}
	return leaf;
}

// The depth bounds the nesting. Above zero, one draw in three still ends in a leaf, so trees of
// uneven shape come up, and a branch gets one to three children, never none.
std::unique_ptr<Tree> RandomTree(std::mt19937& ioRandom, int inDepth, std::vector<std::string>& ioTexts)
{
	auto tree = std::make_unique<Tree>();
	if (inDepth == 0 || ioRandom() % 3 == 0) {
		tree->fLeaf = RandomLeaf(ioRandom, ioTexts);
		return tree;
	}
	size_t count = 1 + ioRandom() % 3;
	for (size_t i = 0; i < count; ++i)
		tree->fChildren.emplace_back(sLONG(ioRandom() % 3) + 1, RandomTree(ioRandom, inDepth - 1, ioTexts));
	return tree;
}

// Says the tree to the query in the order in which Model::Evaluate reads it. Each branch is put in
// parentheses, even one with a single child, so that the query groups as the tree does.
void AddTree(CDBQzQuery& ioQuery, CDBQzTable* inTable, const Tree& inTree)
{
	if (inTree.fLeaf) {
		const Leaf& leaf = *inTree.fLeaf;
		if (leaf.fField == 0) {
			auto* expression = new FakeExpression(leaf.fModulo, leaf.fRest);
			EXPECT_EQ(ioQuery.AddExpression(expression, 0), VE_OK);
			// Gives up the reference that came from new. The query has its own by now, since the
			// expression is still evaluated when the query runs later.
			expression->Release();
			return;
		}
		VRefPtr<CDBQzField> field(inTable->RetainField(leaf.fField), false);
		// The null value is a long whatever the field's type, so a null criterion on a text or a
		// boolean also passes through here.
		VLong nullValue;
		nullValue.SetNull(true);
		EXPECT_EQ(ioQuery.AddCriterion(field.Get(), leaf.fComparison, leaf.fValue ? *leaf.fValue : static_cast<const VValueSingle&>(nullValue)), VE_OK);
		return;
	}
	EXPECT_EQ(ioQuery.OpenParenthesis(), VE_OK);
	for (size_t i = 0; i < inTree.fChildren.size(); ++i) {
		// The conjunction goes between children, so the first one's is left out, as in Evaluate.
		if (i) {
			EXPECT_EQ(ioQuery.AddConjunction(inTree.fChildren[i].first), VE_OK);
		}
		AddTree(ioQuery, inTable, *inTree.fChildren[i].second);
	}
	EXPECT_EQ(ioQuery.CloseParenthesis(), VE_OK);
}

TEST_F(EngineQuery, RandomTreesAgreeWithBruteForceAndKeepValuesOutOfTheSQL)
{
	Fill(2000, 7);
	Model model(*fCollator);
	std::mt19937 random(11);
	size_t nonEmpty = 0;
	// The number of rounds comes from a helper and needn't be 150, which is why the check after
	// the loop is a share of the rounds and not a fixed count.
	const int rounds = qztest::GeneratedCases(150);
	for (int round = 0; round < rounds; ++round) {
		std::vector<std::string> texts;
		std::unique_ptr<Tree> tree = RandomTree(random, 3, texts);
		CDBQzQuery query(fTable.Get());
		AddTree(query, fTable.Get(), *tree);
		Numbers found = Run(query);
		Numbers expected;
		for (const auto& [number, row] : fRows)
			if (model.Evaluate(*tree, row))
				expected.push_back(number);
		ASSERT_EQ(found, expected) << "round " << round;
		nonEmpty += expected.empty() ? 0 : 1;
		// The texts "DROP" and "O'B" are looked for in every round, whether or not the tree used
		// them. The loop then looks for the tree's own values, leaving out one-byte texts and
		// "ab", which ordinary SQL words can contain.
		for (const std::string& sql : query.GetPreparedSQL()) {
			EXPECT_EQ(sql.find("DROP"), std::string::npos) << sql;
			EXPECT_EQ(sql.find("O'B"), std::string::npos) << sql;
			for (const std::string& text : texts) {
				if (text.size() >= 2 && text != "ab") {
					EXPECT_EQ(sql.find(text), std::string::npos) << text << " in " << sql;
				}
			}
		}
	}
	// Two empty lists also agree, so without this check a generator that matched nothing would
	// pass. For 150 rounds, more than 50 must find something.
	EXPECT_GT(nonEmpty, size_t(rounds / 3)); // the trees are not all empty-handed
	EXPECT_EQ(fTable->GetDatabase()->GetTable(1), fTable.Get()); // the table survived the values
}

TEST_F(EngineQuery, ExpressionsRunOnlyOverTheCandidatesTheirSiblingsLeave)
{
	Fill(300, 3);
	auto n = Field(1);
	struct Case {
		sLONG conjunction;
		bool expressionFirst;
	};
	for (const Case& c : { Case{ DBQ_AND, false }, Case{ DBQ_EXCEPT, false }, Case{ DBQ_AND, true } }) {
		// The test keeps its own reference until the counter has been read, since the query alone
		// might not keep the expression alive long enough.
		auto* expression = new FakeExpression(2, 0);
		CDBQzQuery query(fTable.Get());
		if (c.expressionFirst) {
			ASSERT_EQ(query.AddExpression(expression, 0), VE_OK);
			ASSERT_EQ(query.AddConjunction(c.conjunction), VE_OK);
			ASSERT_EQ(query.AddCriterion(n.Get(), DBQ_LESS, VLong(5)), VE_OK);
		} else {
			ASSERT_EQ(query.AddCriterion(n.Get(), DBQ_LESS, VLong(5)), VE_OK);
			ASSERT_EQ(query.AddConjunction(c.conjunction), VE_OK);
			ASSERT_EQ(query.AddExpression(expression, 0), VE_OK);
		}
		Numbers found = Run(query);
		// Here below counts the rows with N under 5, the only ones the expression should see when
		// it comes second. When it comes first, all 300 rows are offered, though the records found
		// are the same as with the other order of AND.
		size_t below = 0, expected = 0;
		for (const auto& [number, row] : fRows) {
			bool less = row.fN && *row.fN < 5;
			// Comparing the remainder with 0 also holds for negative numbers: -4 % 2 is 0 and -3 %
			// 2 is -1.
			bool even = row.fN && *row.fN % 2 == 0;
			below += less;
			expected += c.conjunction == DBQ_AND ? (less && even) : (less && !even);
		}
		EXPECT_EQ(found.size(), expected);
		// Before the field criterion every record is a candidate; after it only its records.
		EXPECT_EQ(size_t(expression->fEvaluations), c.expressionFirst ? fRows.size() : below);
		expression->Release();
	}
}

TEST_F(EngineQuery, FailuresAndMisshapenQueriesAnswerErrors)
{
	Fill(20, 5);
	auto n = Field(1);
	auto name = Field(2);
	// An expression's error stops the query and is answered.
	auto* failing = new FakeExpression(2, 0);
	// A code made up for the test shows that the expression's own error comes back, and not a
	// general one of the query.
	failing->fFailure = MakeVError(kCOMPONENT_ULMO, 100);
	CDBQzQuery withFailure(fTable.Get());
	ASSERT_EQ(withFailure.AddExpression(failing, 0), VE_OK);
	failing->Release();
	VError err = VE_OK;
	EXPECT_TRUE(Run(withFailure, &err).empty());
	EXPECT_EQ(err, MakeVError(kCOMPONENT_ULMO, 100));

	// The answers of the building calls are dropped on purpose. Whether the engine notices a wrong
	// shape while it is built or when it runs, running it must answer the error.
	struct Shape {
		const char* name;
		std::function<void(CDBQzQuery&)> build;
	};
	const Shape shapes[] = {
		{ "two criteria without conjunction", [&](CDBQzQuery& q) { (void)q.AddCriterion(n.Get(), DBQ_EQUAL, VLong(1)); (void)q.AddCriterion(n.Get(), DBQ_EQUAL, VLong(2)); } },
		{ "unclosed parenthesis", [&](CDBQzQuery& q) { (void)q.OpenParenthesis(); (void)q.AddCriterion(n.Get(), DBQ_EQUAL, VLong(1)); } },
		{ "close without open", [&](CDBQzQuery& q) { (void)q.AddCriterion(n.Get(), DBQ_EQUAL, VLong(1)); (void)q.CloseParenthesis(); } },
		{ "trailing conjunction", [&](CDBQzQuery& q) { (void)q.AddCriterion(n.Get(), DBQ_EQUAL, VLong(1)); (void)q.AddConjunction(DBQ_OR); } },
		{ "keyword on a number", [&](CDBQzQuery& q) { (void)q.AddCriterion(n.Get(), DBQ_KEYWORD, VLong(1)); } },
		{ "empty parentheses", [&](CDBQzQuery& q) { (void)q.OpenParenthesis(); (void)q.CloseParenthesis(); } },
	};
	for (const Shape& shape : shapes) {
		CDBQzQuery query(fTable.Get());
		shape.build(query);
		EXPECT_TRUE(Run(query, &err).empty()) << shape.name;
		EXPECT_EQ(err, VE_DBQZ_INVALID_ARGUMENT) << shape.name;
	}
	CDBQzQuery query(fTable.Get());
	// Unlike the shapes above, these wrong arguments are refused by the call itself, before
	// anything runs.
	EXPECT_EQ(query.AddCriterion(name.Get(), 3, VString("x")), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query.AddConjunction(4), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query.AddExpression(nullptr, 0), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(query.AddJoin(n.Get(), DBQ_KEYWORD, name.Get()), VE_DBQZ_INVALID_ARGUMENT);
}

TEST_F(EngineQuery, FiltersJoinsAndAttributePaths)
{
	auto n = Field(1);
	auto price = Field(4);
	Fill(200, 9);
	// Within a filter set.
	VRefPtr<CDBQzSet> filter(fTable->NewSet(), false);
	// Record numbers start at 0, so 200 rows have the numbers 0 to 199 and the filter holds the
	// multiples of 3 among them. The expected list uses the same rule, number % 3 == 0.
	for (sLONG number = 0; number < 200; number += 3)
		filter->Add(number);
	CDBQzQuery positive(fTable.Get());
	ASSERT_EQ(positive.AddCriterion(n.Get(), DBQ_GREATER_OR_EQUAL, VLong(0)), VE_OK);
	Numbers expected;
	for (const auto& [number, row] : fRows)
		if (number % 3 == 0 && row.fN && *row.fN >= 0)
			expected.push_back(number);
	EXPECT_EQ(Run(positive, nullptr, filter.Get()), expected);
	// A join of two fields of the table.
	CDBQzQuery join(fTable.Get());
	// The join compares two fields of the same record, so a record with a null on either side is
	// left out.
	ASSERT_EQ(join.AddJoin(price.Get(), DBQ_GREATER, n.Get()), VE_OK);
	expected.clear();
	for (const auto& [number, row] : fRows)
		if (row.fN && row.fPrice && *row.fPrice > *row.fN)
			expected.push_back(number);
	EXPECT_EQ(Run(join), expected);
}

TEST_F(EngineQuery, BeginsWithTakesTheIndex)
{
	Fill(50, 1);
	CDBQzQuery query(fTable.Get());
	ASSERT_EQ(query.AddCriterion(Field(2).Get(), DBQ_LIKE_EQUAL, VString("Ab@")), VE_OK);
	// The records found don't matter here; running the query is what makes it prepare its SQL.
	Run(query);
	ASSERT_EQ(query.GetPreparedSQL().size(), 1u);
	std::string sql = query.GetPreparedSQL().front();
	// The plan of the same SQL in the sqlite3 tool with the extension: a search of the index.
	fContext = nullptr;
	std::string plan = enginetest::RunSQLite3(fFolder.Path("d"), "EXPLAIN QUERY PLAN " + sql);
	// "INDEX i" fits the start of the name of any engine index. The range on f2 in the plan shows
	// that it is the one on Name, and that the prefix became a lower and an upper bound.
	EXPECT_NE(plan.find("SEARCH q USING"), std::string::npos) << plan;
	EXPECT_NE(plan.find("INDEX i"), std::string::npos) << plan;
	EXPECT_NE(plan.find("f2>? AND f2<?"), std::string::npos) << plan;
}

// The first match of a selection in its order: random trees over selections of every shape
// (all records, shuffled, reversed, a few, sizes past the search's rounds) against the model.
TEST_F(EngineQuery, FirstMatchInSelectionFollowsTheSelectionsOrder)
{
	Fill(1500, 5);
	Model model(*fCollator);
	std::mt19937 random(17);
	Numbers all;
	for (const auto& entry : fRows)
		all.push_back(entry.first);
	size_t found = 0;
	for (int round = 0; round < 120; ++round) {
		std::vector<std::string> texts;
		std::unique_ptr<Tree> tree = RandomTree(random, 2, texts);
		CDBQzQuery query(fTable.Get());
		AddTree(query, fTable.Get(), *tree);
		Numbers members = all;
		switch (round % 5) {
			case 0: break;
			case 1: std::shuffle(members.begin(), members.end(), random); break;
			case 2: std::reverse(members.begin(), members.end()); break;
			case 3: {
				std::shuffle(members.begin(), members.end(), random);
				// The sizes lie on both sides of 16, the length of the search's first round, with
				// 48 and 300 for selections that need further rounds.
				static const size_t kSizes[] = { 1, 15, 16, 17, 48, 300 };
				members.resize(kSizes[random() % std::size(kSizes)]);
				break;
			}
			default:
				// A few members spread over a span too wide for a map of positions.
				std::shuffle(members.begin(), members.end(), random);
				// The number put in at position 20 has no record, so it can't match, yet it takes
				// up a position: a match behind it must be answered one higher than it would be
				// without it.
				members.resize(40);
				members.insert(members.begin() + 20, 50000000);
		}
		VRefPtr<CDBQzSelection> selection(new CDBQzSelection(fTable.Get()), false);
		selection->SetRecordNumbers(members);
		// The model walks the selection in its own order and stops at the first member that exists
		// and matches. A value of -1 stands for no match, as in the engine's answer.
		sLONG expected = -1;
		for (size_t i = 0; i < members.size() && expected < 0; ++i)
			if (auto row = fRows.find(members[i]); row != fRows.end() && model.Evaluate(*tree, row->second))
				expected = sLONG(i);
		// Starting at -2 tells an output that was never written from the -1 that means no match.
		sLONG position = -2;
		ASSERT_EQ(query.FindFirstInSelection(fContext.Get(), *selection, &position), VE_OK) << "round " << round;
		ASSERT_EQ(position, expected) << "round " << round << ": " << query.Describe();
		found += expected >= 0 ? 1 : 0;
		// The map the search made answers the members' positions.
		const sLONG last = sLONG(members.size()) - 1;
		EXPECT_EQ(selection->FindRecord(members[size_t(last)]), std::find(members.begin(), members.end(), members[size_t(last)]) - members.begin());
	}
	EXPECT_GT(found, 40u);
	// An empty selection, and a selection of another table, find nothing.
	CDBQzQuery query(fTable.Get());
	ASSERT_EQ(query.AddCriterion(Field(2).Get(), DBQ_LIKE_EQUAL, VString("Ab@")), VE_OK);
	// An empty selection is no error: the call succeeds and the 7 is overwritten with -1. A
	// selection of another table is refused as an invalid argument instead.
	VRefPtr<CDBQzSelection> empty(new CDBQzSelection(fTable.Get()), false);
	sLONG position = 7;
	EXPECT_EQ(query.FindFirstInSelection(fContext.Get(), *empty, &position), VE_OK);
	EXPECT_EQ(position, -1);
	VRefPtr<CDBQzTable> other = qztest::NewTable(fDB.Get(), "Other");
	VRefPtr<CDBQzSelection> foreign(new CDBQzSelection(other.Get()), false);
	foreign->SetRecordNumbers({ 0 });
	EXPECT_EQ(query.FindFirstInSelection(fContext.Get(), *foreign, &position), VE_DBQZ_INVALID_ARGUMENT);
}

// A selection sorted by the searched field (ties in the order before the sort, or by a second
// key) takes its first match from the field's order: the first of the equal values that match.
TEST_F(EngineQuery, FirstMatchInASelectionSortedByTheField)
{
	Fill(1500, 9);
	Model model(*fCollator);
	std::mt19937 random(23);
	ErrorOr<VRefPtr<CDBQzSelection>> selected = fTable->SelectAllRecords(fContext.Get());
	ASSERT_EQ(selected.GetError(), VE_OK);
	VRefPtr<CDBQzSelection> all = selected.ReleaseValue();
	size_t found = 0;
	size_t decided = 0;
	for (int round = 0; round < 60; ++round) {
		// Rounds divisible by 3 sort by N and the others by Name. Odd rounds add Price as a second
		// key, and the shortened selections, rounds 3, 7, 11 and so on, are odd and so have that
		// key too.
		const sLONG field = round % 3 == 0 ? 1 : 2;
		Numbers members = all->GetRecordNumbers();
		std::shuffle(members.begin(), members.end(), random);
		if (round % 4 == 3)
			members.resize(200);
		VRefPtr<CDBQzSelection> selection(fTable->NewSelection(), false);
		selection->SetRecordNumbers(members);
		VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(fTable.Get()), false);
		ASSERT_EQ(criteria->AddField(Field(field).Get(), nullptr, true), VE_OK);
		if (round % 2) {
			ASSERT_EQ(criteria->AddField(Field(4).Get(), nullptr, false), VE_OK);
		}
		ASSERT_EQ(criteria->Sort(fContext.Get(), selection.Get()), VE_OK);
		// The selection remembers the leading field of its sort, with or without a second key; the
		// search depends on this to use the order.
		ASSERT_EQ(selection->GetOrderField(), field);
		// A leaf on the sorted field.
		Tree tree;
		std::vector<std::string> texts;
		// Draws again until the leaf is on the sorted field. Expression leaves have field 0 and
		// are passed over by the same test.
		do
			tree.fLeaf = RandomLeaf(random, texts);
		while (tree.fLeaf->fField != field);
		CDBQzQuery query(fTable.Get());
		AddTree(query, fTable.Get(), tree);
		sLONG expected = -1;
		for (sLONG i = 0; i < selection->GetCount() && expected < 0; ++i)
			if (model.Evaluate(tree, fRows[selection->GetRecordNumber(i)]))
				expected = i;
		sLONG position = -2;
		ASSERT_EQ(query.FindFirstInSelection(fContext.Get(), *selection, &position), VE_OK) << round;
		ASSERT_EQ(position, expected) << "round " << round << ": " << query.Describe();
		// Both counters guard against a test that passes without reaching the code it is for:
		// matches at position 16 or later, and rounds whose third statement looked among the equal
		// values.
		found += expected >= 16 ? 1 : 0;
		decided += query.GetPreparedSQL().size() == 3 ? 1 : 0; // the equal values' query ran
	}
	EXPECT_GT(found, 10u); // past the members' first round
	EXPECT_GT(decided, 10u);
	// A change of the members forgets the order.
	VRefPtr<CDBQzSelection> sorted = all->Clone().ValueOr(nullptr);
	ASSERT_TRUE(sorted);
	VRefPtr<CDBQzSortingCriteria> byName(new CDBQzSortingCriteria(fTable.Get()), false);
	ASSERT_EQ(byName->AddField(Field(2).Get(), nullptr, true), VE_OK);
	ASSERT_EQ(byName->Sort(fContext.Get(), sorted.Get()), VE_OK);
	EXPECT_EQ(sorted->GetOrderField(), 2);
	// After a removal the order field reads 0, which is no field's number, so a later search must
	// not rely on the sort.
	sorted->RemoveRecordAt(0);
	EXPECT_EQ(sorted->GetOrderField(), 0);
}

// A prefix whose only match lies far into the selection is found, the matches read through
// the field's index (no value in the SQL).
TEST_F(EngineQuery, FirstMatchInSelectionSearchesThePrefixThroughTheIndex)
{
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	for (int i = 0; i < 3000; ++i) {
		Row row;
		row.fN = i;
		// One record in 3000 has the name sought, and its N equals the loop counter. The check
		// further down can so recognise it as 2500 without relying on its record number.
		row.fName = VString(i == 2500 ? "Smith" : (i % 2 ? "Jones" : "Brown")).View();
		Save(row);
	}
	ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	ErrorOr<VRefPtr<CDBQzSelection>> selected = fTable->SelectAllRecords(fContext.Get());
	ASSERT_EQ(selected.GetError(), VE_OK);
	VRefPtr<CDBQzSelection> selection = selected.ReleaseValue();
	CDBQzQuery query(fTable.Get());
	ASSERT_EQ(query.AddCriterion(Field(2).Get(), DBQ_LIKE_EQUAL, VString("smi@")), VE_OK);
	sLONG position = -1;
	ASSERT_EQ(query.FindFirstInSelection(fContext.Get(), *selection, &position), VE_OK);
	ASSERT_GE(position, 0);
	EXPECT_EQ(*fRows[selection->GetRecordNumber(position)].fN, 2500);
	// One statement looks at the first members and the second reads the matches through the index.
	// The second is the one whose plan is examined.
	ASSERT_EQ(query.GetPreparedSQL().size(), 2u);
	const std::string matches = query.GetPreparedSQL().back();
	fContext = nullptr;
	std::string plan = enginetest::RunSQLite3(fFolder.Path("d"), "EXPLAIN QUERY PLAN " + matches);
	EXPECT_NE(plan.find("SEARCH q USING"), std::string::npos) << plan;
	EXPECT_NE(plan.find("f2>? AND f2<?"), std::string::npos) << plan;
	EXPECT_EQ(matches.find("Smi"), std::string::npos) << matches;
}

// A null sorts before any text and two nulls are equal, which is the order the engine's ascending
// sorts are held to.
int Order(const VCollator& inCollator, const std::optional<std::u16string>& inA, const std::optional<std::u16string>& inB)
{
	if (!inA || !inB)
		return bool(inA) == bool(inB) ? 0 : (inA ? 1 : -1);
	CompareResult result = inCollator.CompareString(*inA, *inB, false);
	return result == CR_SMALLER ? -1 : (result == CR_BIGGER ? 1 : 0);
}

TEST_F(EngineQuery, SortsAgreeWithTheCollator)
{
	Fill(400, 21);
	ErrorOr<VRefPtr<CDBQzSelection>> selected = fTable->SelectAllRecords(fContext.Get());
	ASSERT_EQ(selected.GetError(), VE_OK);
	VRefPtr<CDBQzSelection> all = selected.ReleaseValue();
	// Reversed first, so that ties show the selection's order is kept.
	Numbers start(all->GetRecordNumbers().rbegin(), all->GetRecordNumbers().rend());
	struct Case {
		const char* name;
		bool withExpression;
	};
	for (const Case& c : { Case{ "fields", false }, Case{ "expression", true } }) {
		VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(fTable.Get()), false);
		ASSERT_EQ(criteria->AddField(Field(2).Get(), nullptr, true), VE_OK);
		if (c.withExpression) {
			auto* key = new FakeExpression(7, 0);
			ASSERT_EQ(criteria->AddExpression(key, nullptr, false), VE_OK);
			key->Release();
		} else {
			ASSERT_EQ(criteria->AddField(Field(1).Get(), nullptr, false), VE_OK);
		}
		// One expression key is enough to make the criteria no longer simple, even beside a field
		// key.
		EXPECT_EQ(criteria->IsSimple(), !c.withExpression);
		VRefPtr<CDBQzSelection> selection(fTable->NewSelection(), false);
		selection->SetRecordNumbers(start);
		ASSERT_EQ(criteria->Sort(fContext.Get(), selection.Get()), VE_OK) << c.name;
		Numbers expected = start;
		std::stable_sort(expected.begin(), expected.end(), [&](sLONG inA, sLONG inB) {
			const Row& a = fRows[inA];
			const Row& b = fRows[inB];
			int order = Order(*fCollator, a.fName, b.fName);
			if (order != 0)
				return order < 0;
			// An empty optional compares lower than any value, so the greater-than below puts
			// nulls last without a case of its own. The remainder keeps its sign, as in
			// FakeExpression::Evaluate.
			auto second = [&](const Row& inRow) -> std::optional<sLONG> {
				if (!inRow.fN)
					return std::nullopt;
				return c.withExpression ? *inRow.fN % 7 : *inRow.fN;
			};
			return second(a) > second(b); // descending: nulls last
		});
		EXPECT_EQ(selection->GetRecordNumbers(), expected) << c.name;
	}
}

// Selections that hold a fair part of the table walk an index, or without one a larger part
// scans the table; the others sort through the join. Either way: the collator's order, ties in the selection's order,
// records deleted meanwhile gone.
TEST_F(EngineQuery, SortsWalkingAnIndexOrJoiningAgree)
{
	Fill(400, 33);
	VError err = VE_OK;
	// The index on Name and N is what lets the sort by those two keys walk. No index leads with N
	// followed by Name, so that sort must count as unindexed although N alone has an index.
	VRefPtr<CDBQzIndex> composite(fDB->CreateIndex(nullptr, fTable.Get(), { 2, 1 }, false, VString("by name and n"), &err), false);
	ASSERT_EQ(err, VE_OK);
	Numbers all;
	for (const auto& [number, row] : fRows)
		all.push_back(number);
	sLONG last = all.back();
	// The three numbers leave the table and fRows but stay in the list, so that some shapes hold
	// numbers without a record. These must be missing from the sorted result.
	for (sLONG gone : { all[3], all[200], last }) {
		ASSERT_EQ(fTable->DeleteRecordByNumber(fContext.Get(), gone), VE_OK);
		fRows.erase(gone);
	}
	// Takes every inStep-th number: of 400, step 2 keeps 200, step 8 keeps 50 and step 40 keeps
	// 10. These shares of the table decide between walking, scanning and joining.
	auto every = [&](size_t inStep) {
		Numbers some;
		for (size_t i = 0; i < all.size(); i += inStep)
			some.push_back(all[i]);
		return some;
	};
	Numbers reversed(all.rbegin(), all.rend());
	Numbers beyond = all;
	beyond.push_back(last + 5);
	Numbers doubled = every(2);
	// The number at position 10 now stands at 10 and 11. The sorted result must hold it twice as
	// well.
	doubled.insert(doubled.begin() + 10, doubled[10]);
	struct Shape {
		const char* name;
		Numbers numbers;
		bool walks; // when an index leads with the fields
		bool scans; // without such an index
	};
	const Shape kShapes[] = { { "all", all, true, true }, { "reversed", reversed, true, true }, { "past the last", beyond, true, true },
		{ "every second", every(2), true, true }, { "every eighth", every(8), true, false }, { "every fortieth", every(40), false, false },
		{ "a number twice", doubled, false, false } };
	struct Key {
		sLONG field;
		bool ascending;
	};
	struct Sorting {
		const char* name;
		std::vector<Key> keys;
		bool indexed;
	};
	const Sorting kSortings[] = { { "name", { { 2, true } }, true }, { "name descending", { { 2, false } }, true }, { "n", { { 1, true } }, true },
		{ "n descending", { { 1, false } }, true }, { "name, n descending", { { 2, true }, { 1, false } }, true }, { "price", { { 4, true } }, false },
		{ "n, name", { { 1, true }, { 2, true } }, false } };
	auto compare = [&](const Row& inA, const Row& inB, sLONG inField) {
		// Nulls come first through the difference of the two flags: null against 5 gives 0 - 1 =
		// -1, and two nulls give 0.
		auto order = [](const auto& inX, const auto& inY) { return !inX || !inY ? int(bool(inX)) - int(bool(inY)) : (*inX < *inY ? -1 : (*inY < *inX ? 1 : 0)); };
		switch (inField) {
			case 1: return order(inA.fN, inB.fN);
			case 2: return Order(*fCollator, inA.fName, inB.fName);
			default: return order(inA.fPrice, inB.fPrice);
		}
	};
	for (const Sorting& o : kSortings) {
		// One criteria object sorts all the shapes in turn, so GetLastSQL must be read right after
		// each sort, and no state of one sort may show in the next.
		VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(fTable.Get()), false);
		for (const Key& key : o.keys)
			ASSERT_EQ(criteria->AddField(Field(key.field).Get(), nullptr, key.ascending), VE_OK);
		for (const Shape& shape : kShapes) {
			VRefPtr<CDBQzSelection> selection(fTable->NewSelection(), false);
			selection->SetRecordNumbers(shape.numbers);
			ASSERT_EQ(criteria->Sort(fContext.Get(), selection.Get()), VE_OK) << o.name << ", " << shape.name;
			Numbers expected;
			for (sLONG number : shape.numbers)
				if (fRows.count(number))
					expected.push_back(number);
			std::stable_sort(expected.begin(), expected.end(), [&](sLONG inA, sLONG inB) {
				for (const Key& key : o.keys) {
					int order = compare(fRows[inA], fRows[inB], key.field);
					// A descending key reverses the whole comparison, nulls included. When all
					// keys are equal the answer is false both ways, and the stable sort keeps the
					// selection's order.
					if (order != 0)
						return key.ascending ? order < 0 : order > 0;
				}
				return false;
			});
			EXPECT_EQ(selection->GetRecordNumbers(), expected) << o.name << ", " << shape.name;
			// A sort that joins names qz_members in its SQL; one that walks an index or scans the
			// table does not. That is how the test learns the way taken, since the sorted records
			// are the same.
			bool walked = criteria->GetLastSQL().find("qz_members") == std::string::npos;
			EXPECT_EQ(walked, o.indexed ? shape.walks : shape.scans) << o.name << ", " << shape.name << ": " << criteria->GetLastSQL();
		}
	}
}

// The walk of a whole table reads the index in its order: no sort of the whole table.
TEST_F(EngineQuery, WholeTableSortsReadTheIndex)
{
	Fill(60, 5);
	struct Case {
		sLONG field;
		bool ascending;
		bool reversed;
	};
	std::vector<std::string> sqls;
	for (const Case& c : { Case{ 2, true, false }, Case{ 1, true, false }, Case{ 2, false, false }, Case{ 2, true, true } }) {
		ErrorOr<VRefPtr<CDBQzSelection>> selected = fTable->SelectAllRecords(fContext.Get());
		ASSERT_EQ(selected.GetError(), VE_OK);
		VRefPtr<CDBQzSelection> all = selected.ReleaseValue();
		if (c.reversed)
			all->SetRecordNumbers(Numbers(all->GetRecordNumbers().rbegin(), all->GetRecordNumbers().rend()));
		VRefPtr<CDBQzSortingCriteria> criteria(new CDBQzSortingCriteria(fTable.Get()), false);
		ASSERT_EQ(criteria->AddField(Field(c.field).Get(), nullptr, c.ascending), VE_OK);
		ASSERT_EQ(criteria->Sort(fContext.Get(), all.Get()), VE_OK);
		// The statements are gathered while the context is open and explained only after it has
		// been let go below.
		sqls.push_back(criteria->GetLastSQL());
	}
	fContext = nullptr;
	for (const std::string& sql : sqls) {
		// SQLite words a partial sort differently, as for the last term or the right part of ORDER
		// BY. The text looked for below therefore appears only when every row is sorted in full.
		std::string plan = enginetest::RunSQLite3(fFolder.Path("d"), "EXPLAIN QUERY PLAN " + sql);
		EXPECT_NE(plan.find("COVERING INDEX i"), std::string::npos) << plan;
		// Descending or out of number order, only the ties are sorted.
		EXPECT_EQ(plan.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << plan;
	}
}

// The SQL collations order texts as the collator does, under each option byte.
TEST(EngineCollationOrder, OrderByEqualsTheCollatorUnderEachOption)
{
	const uBYTE kOptions[] = { COLL_DEFAULT, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR, COLL_DEFAULT | COLL_KEYWORDS_DEAD_CHARS_ONLY, 0 };
	const DialectCode kDialects[] = { DC_ENGLISH_US, DC_SWEDISH, DC_GERMAN };
	for (DialectCode dialect : kDialects) {
		for (uBYTE options : kOptions) {
			std::string name = DBQzCollation::MakeName(dialect, options);
			sqlite3* db = nullptr;
			ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
			// SQLite calls this when a statement names a collation it doesn't know yet, so the
			// collation is installed on first use through its name.
			sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* inDB, int, const char* inName) { DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2); });
			ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
			sqlite3_stmt* insert = nullptr;
			ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t(x) VALUES(?1)", -1, &insert, nullptr), SQLITE_OK);
			std::vector<std::u16string> texts;
			for (const char* text : kTexts) {
				std::u16string chars(VString(text).View());
				texts.push_back(chars);
				// The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite
				// take its own copy, so the binding doesn't hang on the local string.
				sqlite3_bind_text16(insert, 1, chars.data(), int(chars.size() * 2), SQLITE_TRANSIENT);
				ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
				sqlite3_reset(insert);
			}
			sqlite3_finalize(insert);
			sqlite3_stmt* select = nullptr;
			// Ordering by rowid after the collation puts equal texts in the order they were
			// inserted, which is what the stable sort does on the C++ side.
			ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT x FROM t ORDER BY x COLLATE " + name + ", rowid").c_str(), -1, &select, nullptr), SQLITE_OK);
			std::vector<std::u16string> ordered;
			while (sqlite3_step(select) == SQLITE_ROW)
				ordered.emplace_back(static_cast<const char16_t*>(sqlite3_column_text16(select, 0)), size_t(sqlite3_column_bytes16(select, 0)) / 2);
			// The statement must be finalized before the database closes, since sqlite3_close
			// refuses while one is still open.
			sqlite3_finalize(select);
			sqlite3_close(db);
			VCollator collator(dialect, options);
			std::stable_sort(texts.begin(), texts.end(), [&](const std::u16string& inA, const std::u16string& inB) { return collator.CompareString(inA, inB, false) == CR_SMALLER; });
			EXPECT_EQ(ordered, texts) << name;
		}
	}
}

// qz_like under many collations, two of them in one statement and more of them than the
// functions keep collators for, answers as each collator does: a kept collator is never
// taken for another's.
TEST(EngineCollationOrder, LikeAnswersAsTheCollatorOfItsOwnArgument)
{
	sqlite3* db = nullptr;
	ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
	ASSERT_EQ(DBQzSQLFunctions::Register(db), SQLITE_OK);
	const uBYTE kOptions[] = { COLL_DEFAULT, COLL_DEFAULT | COLL_IGNORES_MIDDLE_WILDCHAR, 0 };
	const DialectCode kDialects[] = { DC_ENGLISH_US, DC_SWEDISH, DC_GERMAN, DC_FRENCH };
	std::vector<std::pair<std::string, std::unique_ptr<VCollator>>> collations;
	for (DialectCode dialect : kDialects)
		for (uBYTE options : kOptions)
			collations.emplace_back(DBQzCollation::MakeName(dialect, options), std::make_unique<VCollator>(dialect, options));
	const char* const kPatterns[] = { "a@", "A", "@e", "zo@", "ecl@ir", "stra@e", "@b@" };
	sqlite3_stmt* select = nullptr;
	// Both calls share the text and the pattern and differ only in the collation, so a collator
	// kept for one and used for the other would show as a wrong answer.
	ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT qz_like(?1, ?2, ?3), qz_like(?1, ?2, ?4)", -1, &select, nullptr), SQLITE_OK);
	int differing = 0;
	// The second round comes back to collations after all the others were used, when a kept
	// collator may have made room for another.
	for (int round = 0; round < 2; ++round) {
		for (size_t c = 0; c < collations.size(); ++c) {
			const auto& [first, firstCollator] = collations[c];
			// With 12 collations the partner is never the same one: it would need 4c + 3 to be a
			// multiple of 12, and 4c + 3 is odd. Collation 0 goes with 3, 1 with 8 and 2 with 1.
			const auto& [second, secondCollator] = collations[(c * 5 + 3) % collations.size()];
			for (const char* text : kTexts) {
				for (const char* pattern : kPatterns) {
					// SQLITE_STATIC makes no copy, which holds here because the literals and the
					// names in collations outlive the statement.
					sqlite3_bind_text(select, 1, text, -1, SQLITE_STATIC);
					sqlite3_bind_text(select, 2, pattern, -1, SQLITE_STATIC);
					sqlite3_bind_text(select, 3, first.c_str(), -1, SQLITE_STATIC);
					sqlite3_bind_text(select, 4, second.c_str(), -1, SQLITE_STATIC);
					ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
					std::u16string chars(VString(text).View()), like(VString(pattern).View());
					bool one = firstCollator->EqualString_Like(chars, like, false), two = secondCollator->EqualString_Like(chars, like, false);
					EXPECT_EQ(sqlite3_column_int(select, 0), one ? 1 : 0) << first << " " << text << " " << pattern;
					EXPECT_EQ(sqlite3_column_int(select, 1), two ? 1 : 0) << second << " " << text << " " << pattern;
					differing += one != two;
					// A statement that has given a row must be reset before it can be bound again.
					// The bindings survive the reset, so the check after the loop need replace
					// only the third.
					sqlite3_reset(select);
				}
			}
		}
	}
	EXPECT_GT(differing, 0); // the collations chosen do tell some answers apart
	sqlite3_bind_text(select, 3, "qz_nonsense", -1, SQLITE_STATIC);
	EXPECT_EQ(sqlite3_step(select), SQLITE_ERROR);
	EXPECT_STREQ(sqlite3_errmsg(db), "unknown collation");
	sqlite3_finalize(select);
	sqlite3_close(db);
}

// A UTF-8 file and a UTF-16 file order the same texts alike: long ones, characters outside
// the basic plane and ill-formed UTF-8 (ordered as SQLite reads it back) included.
TEST(EngineCollationOrder, UTF8AndUTF16FilesOrderAlike)
{
	std::vector<std::string> literals;
	for (const char* text : kTexts) {
		// Quotes inside a text are doubled, as SQL literals need: it's becomes 'it''s'.
		std::string literal = "'";
		for (const char* c = text; *c; ++c)
			literal += *c == '\'' ? std::string("''") : std::string(1, *c);
		literals.push_back(literal + "'");
	}
	const char* const kMore[] = { "'\xF0\x9D\x94\x98'", "'\xF0\x9F\x98\x80 smile'", "'a' || char(0x1F600)", "char(0xFFFD)", "'z' || char(0x10FFFF)",
		"CAST(x'C3' AS TEXT)", "CAST(x'E9' AS TEXT)", "CAST(x'80' AS TEXT)", "CAST(x'F0908080' AS TEXT)", "CAST(x'EDA080' AS TEXT)",
		"CAST(x'FF' AS TEXT)", "CAST(x'C328' AS TEXT)", "CAST(x'EFBFBE' AS TEXT)", "CAST(x'61F8888080806162' AS TEXT)",
		"printf('%.300c', 'a')", "printf('%.300c', 'a') || 'B'", "printf('%.300c', 'A') || 'b'", "replace(printf('%.200c', 'e'), 'e', char(0xE9))",
		"replace(printf('%.200c', 'e'), 'e', char(0xE9)) || 'a'", "replace(printf('%.70c', 'e'), 'e', char(0x1F600))" };
	for (const char* more : kMore)
		literals.push_back(more);
	std::string name = DBQzCollation::MakeName(DC_ENGLISH_US, COLL_DEFAULT);
	VCollator collator(DC_ENGLISH_US, COLL_DEFAULT);
	// The UTF-8 file from the literals, the UTF-16 one from the texts the first reads back.
	std::vector<std::u16string> stored;
	std::vector<std::u16string> orders[2];
	// The order of the files matters: the second is filled from what the first reads back, so
	// ill-formed bytes reach it already replaced. Binding the raw texts instead would compare two
	// different sets.
	for (int file = 0; file < 2; ++file) {
		sqlite3* db = nullptr;
		ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
		// The encoding can be chosen only while the database is still empty, so this comes before
		// the table.
		ASSERT_EQ(sqlite3_exec(db, file == 0 ? "PRAGMA encoding = 'UTF-8'" : "PRAGMA encoding = 'UTF-16'", nullptr, nullptr, nullptr), SQLITE_OK);
		sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* inDB, int, const char* inName) { DBQzCollation::Install(inDB, inName, &sqlite3_create_collation_v2); });
		ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
		if (file == 0) {
			for (const std::string& literal : literals)
				ASSERT_EQ(sqlite3_exec(db, ("INSERT INTO t(x) VALUES(" + literal + ")").c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << literal;
		} else {
			sqlite3_stmt* insert = nullptr;
			ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t(x) VALUES(?1)", -1, &insert, nullptr), SQLITE_OK);
			for (const std::u16string& text : stored) {
				sqlite3_bind_text16(insert, 1, text.data(), int(text.size() * 2), SQLITE_TRANSIENT);
				ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
				sqlite3_reset(insert);
			}
			sqlite3_finalize(insert);
		}
		auto texts = [&](const std::string& inSQL) {
			std::vector<std::u16string> read;
			sqlite3_stmt* select = nullptr;
			EXPECT_EQ(sqlite3_prepare_v2(db, inSQL.c_str(), -1, &select, nullptr), SQLITE_OK);
			while (sqlite3_step(select) == SQLITE_ROW)
				read.emplace_back(static_cast<const char16_t*>(sqlite3_column_text16(select, 0)), size_t(sqlite3_column_bytes16(select, 0)) / 2);
			sqlite3_finalize(select);
			return read;
		};
		// Reading by rowid gives the texts in the order of insertion. The second file gets them in
		// the same order, so ties fall alike in both and the two orders can be compared directly.
		if (file == 0)
			stored = texts("SELECT x FROM t ORDER BY rowid");
		std::vector<std::u16string> expected = stored;
		std::stable_sort(expected.begin(), expected.end(), [&](const std::u16string& inA, const std::u16string& inB) { return collator.CompareString(inA, inB, false) == CR_SMALLER; });
		orders[file] = texts("SELECT x FROM t ORDER BY x COLLATE " + name + ", rowid");
		EXPECT_EQ(orders[file], expected) << file;
		sqlite3_close(db);
	}
	ASSERT_EQ(stored.size(), literals.size());
	EXPECT_EQ(orders[0], orders[1]);
}

// The files stay readable by the sqlite3 tool, whose queries run the same functions.
TEST_F(EngineQuery, TheToolChecksTheFileAndRunsTheFunctions)
{
	Fill(100, 4);
	fContext = nullptr;
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("d"), "PRAGMA integrity_check"), "ok\n");
	std::string collation = fDB->GetCollationName();
	// The collation name goes into the SQL as the function's third argument, so the tool compares
	// as the database does, and its count can be held against the fixture's collator.
	std::string counted = enginetest::RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM t1 WHERE qz_like(f2, 'ab@', '" + collation + "')");
	size_t expected = 0;
	for (const auto& [number, row] : fRows)
		expected += row.fName && fCollator->EqualString_Like(*row.fName, u"ab@", false);
	EXPECT_EQ(counted, std::to_string(expected) + "\n");
	// A keyword must fit a whole word: "QUI@" fits "quick" by its beginning, whatever the case,
	// while "uick" is only a part of a word and answers 0. The tool puts a bar between the
	// columns.
	std::string words = enginetest::RunSQLite3(fFolder.Path("d"), "SELECT qz_keyword('the quick brown fox', 'QUI@', '" + collation + "'), qz_keyword('the quick', 'uick', '" + collation + "')");
	EXPECT_EQ(words, "1|0\n");
}

} // namespace

// Column reads in selection order, for every shape of selection the read tells apart (a run
// of numbers with and without rows past it, rising members dense or sparse, any order,
// repeats, parts of them), give each existing member's values as loading the record does,
// nulls included, and leave deleted members out.
TEST_F(EngineQuery, ColumnReadsGiveEachMembersValuesInSelectionOrder)
{
	Fill(300, 41);
	// The gaps lie at both ends, side by side in the middle and alone. These rows stay in fRows,
	// so the expected lists below must leave the deleted numbers out themselves.
	const Numbers deleted = { 0, 57, 58, 120, 299 };
	for (sLONG number : deleted)
		ASSERT_EQ(fTable->DeleteRecordByNumber(fContext.Get(), number), VE_OK);
	auto range = [](sLONG inFirst, sLONG inLast, sLONG inStep) {
		Numbers numbers;
		for (sLONG n = inFirst; n <= inLast; n += inStep)
			numbers.push_back(n);
		return numbers;
	};
	// The numbers 300 to 310 never had a record, so the shuffled selection mixes missing members
	// with deleted ones.
	Numbers shuffled = range(0, 310, 1);
	std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
	Numbers withGaps = range(50, 200, 1);
	withGaps.erase(std::remove_if(withGaps.begin(), withGaps.end(), [](sLONG n) { return n % 7 == 0; }), withGaps.end());
	struct Case {
		const char* name;
		Numbers selection;
	} cases[] = {
		{ "every number", range(0, 299, 1) },
		{ "a run with rows past it", range(40, 130, 1) },
		{ "a run past the last row", range(250, 320, 1) },
		{ "rising, dense, with gaps", withGaps },
		{ "every other", range(1, 299, 2) },
		{ "rising, sparse", range(3, 299, 9) },
		{ "any order", shuffled },
		{ "repeats", { 5, 5, 6, 4, 58, 5 } },
		{ "one member", { 120 } },
	};
	// Field 0 asks for the record number, which the row function uses to load the record. The
	// other fields are out of order on purpose, so a value given in the table's order rather than
	// the asked one would show.
	const std::vector<sLONG> fields = { 0, 1, 4, 2, 5, 3 };
	for (const Case& c : cases) {
		VRefPtr<CDBQzSelection> selection(fTable->NewSelection(), false);
		selection->SetRecordNumbers(c.selection);
		// The whole selection, then positions 2 to the one before last.
		for (sLONG first : { 0, 2 }) {
			// From 0 the range ends at the last position, from 2 one before it. The repeats 5, 5,
			// 6, 4, 58, 5 so give 6, 4 and the deleted 58, of which 6 and 4 are read. With one
			// member the second range ends at -1 and must read nothing without an error.
			sLONG last = selection->GetCount() - 1 - first / 2;
			Numbers expected;
			for (sLONG i = first; i <= last; ++i)
				if (fRows.count(c.selection[size_t(i)]) && std::find(deleted.begin(), deleted.end(), c.selection[size_t(i)]) == deleted.end())
					expected.push_back(c.selection[size_t(i)]);
			Numbers read;
			VError err = selection->ReadColumns(fContext.Get(), fields, first, last, [&](const std::vector<VValueSingle*>& inRow) {
				sLONG number = inRow[0]->GetLong();
				read.push_back(number);
				VError loadError = VE_OK;
				// The record is loaded through the same context while the column read is still
				// under way, so the read must bear other work between its rows.
				ErrorOr<VRefPtr<CDBQzRecord>> recordLoaded = fTable->LoadRecord(fContext.Get(), number, false);
				loadError = recordLoaded.GetError();
				VRefPtr<CDBQzRecord> record = recordLoaded.ValueOr(nullptr);
				EXPECT_EQ(loadError, VE_OK) << c.name << " " << number;
				for (size_t i = 1; record && i < fields.size(); ++i) {
					const VValueSingle* stored = record->GetFieldValue(fields[i]).ValueOr(nullptr);
					EXPECT_EQ(inRow[i]->IsNull(), stored->IsNull()) << c.name << " " << number << " field " << fields[i];
					if (!stored->IsNull()) {
						EXPECT_EQ(inRow[i]->CompareTo(*stored, true), CR_EQUAL) << c.name << " " << number << " field " << fields[i];
					}
				}
				return VE_OK;
			});
			EXPECT_EQ(err, VE_OK) << c.name;
			EXPECT_EQ(read, expected) << c.name << " from " << first;
		}
	}
	// The row function stops the read with its error.
	VRefPtr<CDBQzSelection> all(fTable->NewSelection(), false);
	all->SetRecordNumbers(range(1, 299, 1));
	int rows = 0;
	// The third row answers an error: the read must hand back that same error, and the count of 3
	// shows that no further row was given.
	EXPECT_EQ(all->ReadColumns(fContext.Get(), { 1 }, 0, 298, [&](const std::vector<VValueSingle*>&) { return ++rows == 3 ? VE_DBQZ_INVALID_ARGUMENT : VE_OK; }), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(rows, 3);
}
