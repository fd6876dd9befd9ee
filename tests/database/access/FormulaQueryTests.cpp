// Query formulas as method code writes them, run the way a query command runs them: the
// formula taken from the call's tokens, its variables frozen into cells, compiled into an
// engine query (field criteria where a clause allows, language expressions evaluated per
// record elsewhere) and run. Random formulas over a random table find what a brute-force
// evaluation finds, and no value reaches the SQL text.

#include "support/SanitizerShare.h"
#include "ScriptedDatabaseSupport.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/EngineQueryBuilding.h"
#include "database/access/StructureAccess.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FormulaParameters.h"
#include "language/registry/QueryParameters.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VCollator.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace scripted;

namespace {

// The query command of these tests: a formula over the invoices.
constexpr int32_t kQueryCommand = 2;
const char kQuerySyntax[] = "test_query : 13 : Z";

struct Outcome {
	bool fRan = false;
	bool fBuilt = false;
	std::string fDescription;
	std::vector<sLONG> fFound;
	std::vector<std::string> fSQL;
	VError fError = VE_OK;
};
Outcome gOutcome;

// What a query command does with its formula parameter.
void QueryCommand(CommandCallBlock& ioBlock)
{
	gOutcome.fRan = true;
	MemHandle formula = GetParamFormula(ioBlock, 1);
	MemHandle frozen = nullptr;
	VLanguageParameterList cells(0, lkUndefined);
	int32_t count = 0;
	bool ready = formula && FreezeFormulaValues(ioBlock, formula, &frozen, cells, &count);
	DisposeMemHandle(formula);
	if (!ready)
		return;
	VDBLanguageContext* context = ioBlock.frame->GetLanguageContext();
	auto* base = static_cast<VDBBaseContext_dbqz*>(context->GetBaseContext());
	CDBQzTable* table = GetTableProxy(kInvoices)->GetEngineTable();
	VRefPtr<CDBQzQuery> query(BuildEngineQueryFromFormula(context, frozen, count, reinterpret_cast<LanguageValue**>(cells.fCells), table), false);
	DisposeMemHandle(frozen);
	if (!query)
		return;
	gOutcome.fBuilt = true;
	gOutcome.fDescription = query->Describe();
	VRefPtr<CDBQzSelection> selection(query->Execute(base->GetEngineContext(), &gOutcome.fError), false);
	if (selection)
		gOutcome.fFound = selection->GetRecordNumbers();
	gOutcome.fSQL = query->GetPreparedSQL();
}

const LanguageCommandProc kHandlers[] = { nullptr, &QueryCommand };

// Invoices: 1 Number (long), 2 Customer (alpha), 4 Total (real); each may be null.
struct Row {
	std::optional<sLONG> fNumber;
	std::optional<std::u16string> fCustomer;
	std::optional<double> fTotal;
};

const char* const kTexts[] = { "Abc", "abc", "ÀBC", "abd", "Ab", "a", "", "Zoë", "zoe", "Éclair", "eclair", "Ä", "b", "Ab cd",
	"it's", "O'Brien", "'); DROP TABLE t1; --", "x\"y", "ab@", "100%", "über alles", "the quick brown fox", "Straße", "strasse" };

class FormulaQueries : public ScriptedDatabaseTest {
protected:
	void SetUp() override
	{
		ScriptedDatabaseTest::SetUp();
		fCatalog.SetCommand(kQueryCommand, VString(kQuerySyntax));
		CDBQzContextOwner::Install(fA.fOwner.Get(), fA.fLanguage.Get());
		DialectCode dialect = 0;
		uBYTE options = 0;
		ASSERT_TRUE(DBQzCollation::ParseName(fEngine->GetCollationName().c_str(), &dialect, &options));
		fCollator = std::make_unique<VCollator>(dialect, options);
		gOutcome = Outcome();
	}
	void TearDown() override
	{
		if (fA.fOwner)
			fA.fOwner->SetContextOwner(nullptr);
		ScriptedDatabaseTest::TearDown();
	}

	CDBQzTable* Invoices() const { return GetTableProxy(kInvoices)->GetEngineTable(); }
	CDBQzBaseContext* Engine() const { return fA.fBase->GetEngineContext(); }

	void Save(const Row& inRow)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> made = Invoices()->NewRecord(Engine());
		ASSERT_EQ(made.GetError(), VE_OK);
		VRefPtr<CDBQzRecord> record = made.ReleaseValue();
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
		set(kInvoiceNumber, bool(inRow.fNumber), [&](VValueSingle& v) { v.FromLong(*inRow.fNumber); });
		set(kInvoiceCustomer, bool(inRow.fCustomer), [&](VValueSingle& v) { v.FromString(VString(*inRow.fCustomer)); });
		set(kInvoiceTotal, bool(inRow.fTotal), [&](VValueSingle& v) { v.FromReal(*inRow.fTotal); });
		ASSERT_EQ(record->Save(), VE_OK);
		fRows[record->GetRecordNumber()] = inRow;
	}

	void Fill(size_t inCount, uint32_t inSeed)
	{
		std::mt19937 random(inSeed);
		auto maybe = [&](int inNullOneIn) { return random() % uint32_t(inNullOneIn) != 0; };
		ASSERT_EQ(Engine()->StartTransaction(), VE_OK);
		for (size_t i = 0; i < inCount; ++i) {
			Row row;
			if (maybe(10))
				row.fNumber = sLONG(random() % 50) - 10;
			if (maybe(8))
				row.fCustomer = VString(kTexts[random() % std::size(kTexts)]).View();
			if (maybe(9))
				row.fTotal = double(sLONG(random() % 40) - 8) / 4;
			Save(row);
		}
		ASSERT_EQ(Engine()->ValidateTransaction(), VE_OK);
	}

	// Runs the method text in process A; the query command leaves its outcome in gOutcome.
	int16_t Query(const std::string& inText)
	{
		gOutcome = Outcome();
		return Run(fA, inText);
	}

	StTestCommands fCommands{ kHandlers, int32_t(std::size(kHandlers)), kQueryCommand, kQuerySyntax };
	std::unique_ptr<VCollator> fCollator;
	std::map<sLONG, Row> fRows;
};

// --- Random formulas and their brute-force answers

enum LeafKind {
	kFieldLeaf,
	kModuloLeaf,
	kScaledLeaf
};

struct Leaf {
	LeafKind fKind = kFieldLeaf;
	sLONG fField = kInvoiceNumber;
	sLONG fComparison = DBQ_LIKE_EQUAL;
	sLONG fLong = 0;
	double fReal = 0;
	std::u16string fText;
	sLONG fModulo = 2, fRest = 0; // (Number + 100) % modulo = rest
	double fBound = 0; // Total * 2 >= bound
};

struct Tree {
	std::unique_ptr<Leaf> fLeaf;
	bool fEnclosed = false; // a leaf written inside parentheses
	std::vector<std::pair<sLONG, std::unique_ptr<Tree>>> fChildren;
};

class Model {
public:
	explicit Model(const VCollator& inCollator)
		: fCollator(inCollator)
	{}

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
	// The language reads a null number as 0.
	bool Compare(const Leaf& inLeaf, const Row& inRow) const
	{
		if (inLeaf.fKind == kModuloLeaf)
			return (inRow.fNumber.value_or(0) + 100) % inLeaf.fModulo == inLeaf.fRest;
		if (inLeaf.fKind == kScaledLeaf)
			return inRow.fTotal.value_or(0) * 2 >= inLeaf.fBound;
		bool isNull = inLeaf.fField == kInvoiceNumber ? !inRow.fNumber
			: inLeaf.fField == kInvoiceCustomer       ? !inRow.fCustomer
													  : !inRow.fTotal;
		sLONG comparison = inLeaf.fComparison;
		bool negated = comparison == DBQ_NOT_EQUAL || comparison == DBQ_LIKE_NOT_EQUAL;
		if (isNull)
			return negated;
		if (negated)
			return !Positive(inLeaf, comparison == DBQ_NOT_EQUAL ? DBQ_EQUAL : DBQ_LIKE_EQUAL, inRow);
		return Positive(inLeaf, comparison, inRow);
	}

	bool Positive(const Leaf& inLeaf, sLONG inComparison, const Row& inRow) const
	{
		int order = 0;
		if (inLeaf.fField == kInvoiceCustomer) {
			const std::u16string& text = *inRow.fCustomer;
			if (inComparison == DBQ_EQUAL)
				return text == inLeaf.fText;
			if (inComparison == DBQ_LIKE_EQUAL)
				return fCollator.EqualString_Like(text, inLeaf.fText, false);
			if (inComparison == DBQ_KEYWORD)
				return DBQzSQLFunctions::MatchKeyword(fCollator, text, inLeaf.fText);
			CompareResult result = fCollator.CompareString(text, inLeaf.fText, false);
			order = result == CR_SMALLER ? -1 : (result == CR_BIGGER ? 1 : 0);
		} else {
			double field = inLeaf.fField == kInvoiceNumber ? double(*inRow.fNumber) : *inRow.fTotal;
			double value = inLeaf.fField == kInvoiceNumber ? double(inLeaf.fLong) : inLeaf.fReal;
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

	const VCollator& fCollator;
};

// Method text for the formula: statements setting the locals it reads, then the call.
class FormulaWriter {
public:
	explicit FormulaWriter(std::mt19937& ioRandom)
		: fRandom(ioRandom)
	{}

	// With inBare, the leaves after a conjunction at the top level are written without their
	// parentheses: the language then reads "a & b = 1" as (a & b) = 1 and refuses the formula.
	std::string Write(const Tree& inTree, bool inBare = false)
	{
		std::string formula = Node(inTree, inBare);
		return fStatements + "test_query(" + formula + ")";
	}

	std::vector<std::string> fTexts; // every text value, to look for in the SQL
	bool fWroteBare = false;

private:
	static std::string Quoted(const std::u16string& inText)
	{
		std::string text = VString(inText).ToUTF8();
		std::string quoted = "\"";
		for (char c : text) {
			if (c == '"' || c == '\\')
				quoted += '\\';
			quoted += c;
		}
		return quoted + "\"";
	}

	static std::string Number(double inValue)
	{
		char text[32];
		std::snprintf(text, sizeof(text), "%g", inValue);
		return text;
	}

	// The operand as a literal, a local set before the call, or an expression of both that
	// does not depend on the record.
	std::string Operand(const std::string& inLiteral, bool inText)
	{
		switch (fRandom() % 3) {
			case 0: return inLiteral;
			case 1: {
				std::string local = "$v" + std::to_string(++fLocals);
				fStatements += local + ":=" + inLiteral + "\n";
				return local;
			}
			default: {
				std::string local = "$v" + std::to_string(++fLocals);
				fStatements += local + ":=" + inLiteral + "\n";
				return inText ? "\"\"+" + local : local + "+0";
			}
		}
	}

	std::string LeafText(const Leaf& inLeaf)
	{
		if (inLeaf.fKind == kModuloLeaf)
			return "(([Invoices]Number+100)%" + std::to_string(inLeaf.fModulo) + ")=" + std::to_string(inLeaf.fRest);
		if (inLeaf.fKind == kScaledLeaf)
			return "[Invoices]Total*2>=" + Number(inLeaf.fBound);
		static const std::map<sLONG, const char*> kSigns = { { DBQ_EQUAL, "==" }, { DBQ_NOT_EQUAL, "##" }, { DBQ_LIKE_EQUAL, "=" },
			{ DBQ_LIKE_NOT_EQUAL, "#" }, { DBQ_GREATER, ">" }, { DBQ_GREATER_OR_EQUAL, ">=" }, { DBQ_LESS, "<" },
			{ DBQ_LESS_OR_EQUAL, "<=" }, { DBQ_KEYWORD, "%" } };
		std::string sign = kSigns.at(inLeaf.fComparison);
		switch (inLeaf.fField) {
			case kInvoiceNumber: return "[Invoices]Number" + sign + Operand(std::to_string(inLeaf.fLong), false);
			case kInvoiceTotal: return "[Invoices]Total" + sign + Operand(Number(inLeaf.fReal), false);
			default:
				fTexts.push_back(VString(inLeaf.fText).ToUTF8());
				return "[Invoices]Customer" + sign + Operand(Quoted(inLeaf.fText), true);
		}
	}

	// A clause after a conjunction is one operand: a leaf there is enclosed.
	std::string Node(const Tree& inTree, bool inBare = false)
	{
		if (inTree.fLeaf)
			return inTree.fEnclosed ? "(" + LeafText(*inTree.fLeaf) + ")" : LeafText(*inTree.fLeaf);
		std::string text;
		for (size_t i = 0; i < inTree.fChildren.size(); ++i) {
			if (i)
				text += inTree.fChildren[i].first == DBQ_AND ? " & "
					: inTree.fChildren[i].first == DBQ_OR    ? " | "
															 : " ^| ";
			const Tree& child = *inTree.fChildren[i].second;
			bool bare = child.fLeaf && (i == 0 || (inBare && !child.fEnclosed));
			fWroteBare = fWroteBare || (bare && i > 0);
			text += bare ? Node(child) : "(" + Node(child) + ")";
		}
		return text;
	}

	std::mt19937& fRandom;
	std::string fStatements;
	int fLocals = 0;
};

// With inRefused the leaves may compare with "==" and "##" and the groups join with "^|":
// shapes the language refuses.
std::unique_ptr<Leaf> RandomLeaf(std::mt19937& ioRandom, bool inRefused)
{
	auto leaf = std::make_unique<Leaf>();
	switch (ioRandom() % 8) {
		case 0:
			leaf->fKind = kModuloLeaf;
			leaf->fModulo = sLONG(ioRandom() % 4) + 2;
			leaf->fRest = sLONG(ioRandom() % uint32_t(leaf->fModulo));
			return leaf;
		case 1:
			leaf->fKind = kScaledLeaf;
			leaf->fBound = double(sLONG(ioRandom() % 30) - 6) / 2;
			return leaf;
		default:
			break;
	}
	static const sLONG kFields[] = { kInvoiceNumber, kInvoiceCustomer, kInvoiceTotal };
	static const sLONG kComparisons[] = { 13, 14, 15, 16, 17, 18, 19, 1, 2 };
	leaf->fField = kFields[ioRandom() % std::size(kFields)];
	leaf->fComparison = kComparisons[ioRandom() % (std::size(kComparisons) - (inRefused ? 0 : 2))];
	if (leaf->fField != kInvoiceCustomer && leaf->fComparison == DBQ_KEYWORD)
		leaf->fComparison = DBQ_LIKE_EQUAL; // a keyword on a number is an expression of its own
	switch (leaf->fField) {
		case kInvoiceNumber: leaf->fLong = sLONG(ioRandom() % 50) - 10; break;
		case kInvoiceTotal: leaf->fReal = double(sLONG(ioRandom() % 40) - 8) / 4; break;
		default: {
			std::u16string text(VString(kTexts[ioRandom() % std::size(kTexts)]).View());
			if (leaf->fComparison == DBQ_LIKE_EQUAL || leaf->fComparison == DBQ_LIKE_NOT_EQUAL || leaf->fComparison == DBQ_KEYWORD) {
				// Patterns: a prefix, a contained part, a middle wildcard.
				size_t cut = text.empty() ? 0 : ioRandom() % text.size();
				switch (ioRandom() % 4) {
					case 0: text = text.substr(0, cut) + u"@"; break;
					case 1: text = u"@" + text.substr(cut); break;
					case 2: text = text.substr(0, cut) + u"@" + text.substr(cut); break;
					default: break;
				}
			}
			leaf->fText = text;
		}
	}
	return leaf;
}

std::unique_ptr<Tree> RandomTree(std::mt19937& ioRandom, int inDepth, bool inRefused)
{
	auto tree = std::make_unique<Tree>();
	if (inDepth == 0 || ioRandom() % 3 == 0) {
		tree->fLeaf = RandomLeaf(ioRandom, inRefused);
		tree->fEnclosed = ioRandom() % 4 == 0;
		return tree;
	}
	size_t count = 1 + ioRandom() % 3;
	for (size_t i = 0; i < count; ++i)
		tree->fChildren.emplace_back(sLONG(ioRandom() % (inRefused ? 3 : 2)) + 1, RandomTree(ioRandom, inDepth - 1, inRefused));
	return tree;
}

// Whether the tree holds a shape the language refuses: "==", "##" or "^|".
bool HoldsRefusedShape(const Tree& inTree)
{
	if (inTree.fLeaf)
		return inTree.fLeaf->fKind == kFieldLeaf && (inTree.fLeaf->fComparison == DBQ_EQUAL || inTree.fLeaf->fComparison == DBQ_NOT_EQUAL);
	for (size_t i = 0; i < inTree.fChildren.size(); ++i)
		if ((i > 0 && inTree.fChildren[i].first == DBQ_EXCEPT) || HoldsRefusedShape(*inTree.fChildren[i].second))
			return true;
	return false;
}

size_t Count(const std::string& inText, const std::string& inPart)
{
	size_t count = 0;
	for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
		++count;
	return count;
}

} // namespace

TEST_F(FormulaQueries, RandomFormulasFindWhatBruteForceFindsAndKeepValuesOutOfTheSQL)
{
	Fill(2000, 5);
	Model model(*fCollator);
	std::mt19937 random(17);
	size_t nonEmpty = 0, expressions = 0, criteria = 0, refused = 0;
	const int rounds = qztest::GeneratedCases(150);
	for (int round = 0; round < rounds; ++round) {
		std::unique_ptr<Tree> tree = RandomTree(random, 3, round % 5 == 3);
		FormulaWriter writer(random);
		std::string text = writer.Write(*tree, round % 5 == 4);
		int16_t code = Query(text);
		ASSERT_TRUE(gOutcome.fBuilt) << text;
		if (writer.fWroteBare || HoldsRefusedShape(*tree)) {
			// One expression, which the language refuses as the record walk does; its error
			// ends the method.
			EXPECT_EQ(gOutcome.fDescription, "expression 0") << text;
			EXPECT_TRUE(code == kErrorOperandKinds || code == kErrorTwoOperators || code == kErrorBooleanOperator) << code << " " << text;
			EXPECT_EQ(gOutcome.fError, MakeLanguageError(code)) << text;
			EXPECT_TRUE(gOutcome.fFound.empty()) << text;
			++refused;
			continue;
		}
		ASSERT_EQ(code, 0) << text;
		ASSERT_EQ(gOutcome.fError, VE_OK) << text;
		std::vector<sLONG> expected;
		for (const auto& [number, row] : fRows)
			if (model.Evaluate(*tree, row))
				expected.push_back(number);
		ASSERT_EQ(gOutcome.fFound, expected) << "round " << round << ": " << text << "\n"
											 << gOutcome.fDescription;
		nonEmpty += expected.empty() ? 0 : 1;
		expressions += Count(gOutcome.fDescription, "expression");
		criteria += Count(gOutcome.fDescription, "2.1 ") + Count(gOutcome.fDescription, "2.2 ") + Count(gOutcome.fDescription, "2.4 ");
		for (const std::string& sql : gOutcome.fSQL) {
			EXPECT_EQ(sql.find("DROP"), std::string::npos) << sql;
			EXPECT_EQ(sql.find("O'B"), std::string::npos) << sql;
			for (const std::string& value : writer.fTexts) {
				if (value.size() >= 2 && value != "ab") {
					EXPECT_EQ(sql.find(value), std::string::npos) << value << " in " << sql;
				}
			}
		}
	}
	EXPECT_GT(nonEmpty, size_t(rounds / 3));
	// Both paths were taken many times: field criteria and expressions evaluated per record.
	EXPECT_GT(expressions, size_t(rounds / 3));
	EXPECT_GT(criteria, size_t(rounds * 4 / 3));
	EXPECT_GT(refused, size_t(rounds / 30));
}

TEST_F(FormulaQueries, FrozenVariablesBecomeFieldCriteriaValues)
{
	Fill(200, 3);
	struct Case {
		const char* text;
		const char* description;
	};
	const Case cases[] = {
		// The local's value, frozen into a cell, is the criterion's value.
		{ "$min:=30\ntest_query([Invoices]Number>$min)", "2.1 15 6:30" },
		{ "$min:=30\ntest_query([Invoices]Number>$min+1)", "2.1 15 6:31" }, // evaluated once, a real
		{ "$name:=\"O'Brien\"\ntest_query([Invoices]Customer=$name)", "2.2 13 10:O'Brien" },
		// A clause reading the record through the language stays an expression.
		{ "$m:=3\ntest_query([Invoices]Number>5 & ((([Invoices]Number+100)%$m)=0))", "( 2.1 15 6:5 ) and ( expression 0 )" },
	};
	for (const Case& c : cases) {
		ASSERT_EQ(Query(c.text), 0) << c.text;
		ASSERT_TRUE(gOutcome.fBuilt) << c.text;
		EXPECT_EQ(gOutcome.fDescription, c.description) << c.text;
		EXPECT_EQ(gOutcome.fError, VE_OK) << c.text;
	}
	// The last one found what the language says.
	std::vector<sLONG> expected;
	for (const auto& [number, row] : fRows)
		if (row.fNumber && *row.fNumber > 5 && (*row.fNumber + 100) % 3 == 0)
			expected.push_back(number);
	EXPECT_FALSE(expected.empty());
	EXPECT_EQ(gOutcome.fFound, expected);

	// An operand evaluated once that fails makes no query; raising is left to the caller,
	// which walks the records with the formula instead.
	EXPECT_EQ(Query("test_query([Invoices]Number>\"a\"-2)"), 0);
	EXPECT_TRUE(gOutcome.fRan);
	EXPECT_FALSE(gOutcome.fBuilt);

	// A variable that cannot be read stops the command before any query is built.
	EXPECT_NE(Query("test_query([Invoices]Number>$nothing)"), 0);
	EXPECT_TRUE(gOutcome.fRan);
	EXPECT_FALSE(gOutcome.fBuilt);
}
