// The lexical split of SQL texts: what reaches SQLite, and which names are bound as
// parameters or taken as INTO targets.

#include "platform/sql/SQLStatementText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ulmo::VString;

// Plain strings let a failed comparison print the names readably; the order is kept.
std::vector<std::string> Texts(const std::vector<VString>& inNames)
{
	std::vector<std::string> out;
	for (const VString& name : inNames)
		out.push_back(name.ToUTF8());
	return out;
}

// Inputs, INTO names and kinds are gathered over all statements of a text, so the order across
// statements is checked too.
struct SplitCase {
	const char* fName;
	const char* fText;
	std::vector<std::string> fSQL; // one per statement
	std::vector<std::string> fInputs; // of all statements, in order
	std::vector<std::string> fIntos;
	std::vector<int32_t> fKinds;
};

// Parameters are numbered from ?1 anew in each statement, in order of appearance. Markers already
// in the text join the same count with an empty name: in "a = ? AND b = :v AND c = ?7" the last
// becomes ?3. An INTO list or a comment is replaced by one space, which explains the runs of
// spaces in the expected SQL. A closing semicolon adds no empty statement, and the space after a
// semicolon stays at the head of the next one.
TEST(SQLStatementText, ReferencesBecomeNumberedParametersAndIntoTargetsComeOff)
{
	const SplitCase cases[] = {
		{ "variables of each scope", "SELECT a FROM t WHERE b = :v AND c = :$local AND d = :<>shared",
			{ "SELECT a FROM t WHERE b = ?1 AND c = ?2 AND d = ?3" }, { "v", "$local", "<>shared" }, {}, { kSQLKindSelect } },
		{ "a field and the bracket form", "SELECT a FROM t WHERE b = :[Customers]Name OR c = <<vName>>",
			{ "SELECT a FROM t WHERE b = ?1 OR c = ?2" }, { "[Customers]Name", "vName" }, {}, { kSQLKindSelect } },
		{ "INTO after the columns", "SELECT Name, Total INTO :aName, :aTotal FROM Customers WHERE City = :vCity",
			{ "SELECT Name, Total   FROM Customers WHERE City = ?1" }, { "vCity" }, { "aName", "aTotal" }, { kSQLKindSelect } },
		{ "INTO at the end", "SELECT Name FROM Customers ORDER BY Total INTO :aName",
			{ "SELECT Name FROM Customers ORDER BY Total  " }, {}, { "aName" }, { kSQLKindSelect } },
		{ "INSERT INTO names a table", "INSERT INTO t (a) VALUES (:v)", { "INSERT INTO t (a) VALUES (?1)" }, { "v" }, {}, { kSQLKindInsert } },
		{ "quotes and comments keep their colons", "SELECT ':v', \"a:b\" FROM t -- :w\n WHERE x = /* :y */ :z",
			{ "SELECT ':v', \"a:b\" FROM t  \n WHERE x =   ?1" }, { "z" }, {}, { kSQLKindSelect } },
		{ "doubled quotes stay inside", "SELECT 'it''s :v' FROM t", { "SELECT 'it''s :v' FROM t" }, {}, {}, { kSQLKindSelect } },
		{ "brackets become quoted names, ]] a bracket", "SELECT [Total] FROM [Odd]]Name\"x]",
			{ "SELECT \"Total\" FROM \"Odd]Name\"\"x\"" }, {}, {}, { kSQLKindSelect } },
		{ "statements numbered apart", "UPDATE t SET a = :x; DELETE FROM t WHERE b = :y;",
			{ "UPDATE t SET a = ?1", " DELETE FROM t WHERE b = ?1" }, { "x", "y" }, {}, { kSQLKindUpdate, kSQLKindDelete } },
		{ "markers numbered with the references, outside quotes", "SELECT '?' FROM t WHERE a = ? AND b = :v AND c = ?7 AND d = \"?\"",
			{ "SELECT '?' FROM t WHERE a = ?1 AND b = ?2 AND c = ?3 AND d = \"?\"" }, { "", "v", "" }, {}, { kSQLKindSelect } },
		{ "a semicolon inside parentheses or quotes", "SELECT (1;2), ';' FROM t", { "SELECT (1;2), ';' FROM t" }, {}, {}, { kSQLKindSelect } },
		{ "kinds", "EXECUTE IMMEDIATE :vText; BEGIN; COMMIT; CREATE TABLE x (a)",
			{ "EXECUTE IMMEDIATE ?1", " BEGIN", " COMMIT", " CREATE TABLE x (a)" }, { "vText" }, {},
			{ kSQLKindExecuteImmediate, kSQLKindTransaction, kSQLKindTransaction, kSQLKindStructure } },
	};
	for (const SplitCase& test : cases) {
		std::vector<SQLStatementText> statements;
		SQLParseFailure failure;
		// A refusal ends the whole test here, so the rows after it are not run; the comparisons
		// below let the loop go on.
		ASSERT_EQ(SQLStatementParser::Split(VString(test.fText), statements, failure), ulmo::VE_OK) << test.fName << ": " << failure.fText.ToUTF8();
		std::vector<std::string> sql, inputs, intos;
		std::vector<int32_t> kinds;
		for (const SQLStatementText& statement : statements) {
			sql.push_back(statement.fSQL);
			for (const std::string& name : Texts(statement.fInputs))
				inputs.push_back(name);
			for (const std::string& name : Texts(statement.fIntos))
				intos.push_back(name);
			kinds.push_back(statement.fKind);
		}
		EXPECT_EQ(sql, test.fSQL) << test.fName;
		EXPECT_EQ(inputs, test.fInputs) << test.fName;
		EXPECT_EQ(intos, test.fIntos) << test.fName;
		EXPECT_EQ(kinds, test.fKinds) << test.fName;
	}
}

// The position reported is where the unfinished or refused part begins. For an open quote, bracket
// or comment that is its opening mark, for a bad INTO list the word INTO rather than the wrong
// item, and for a refused statement its start. In "SELECT 1; ATTACH ..." that is 9, the space
// right after the semicolon.
TEST(SQLStatementText, TextsThatCannotBeSplitAreRefusedWithWhere)
{
	constexpr ulmo::VError kParse = ulmo::MakeVError(ulmo::MakeOsType("SQLS"), 1301);
	constexpr ulmo::VError kNothing = ulmo::MakeVError(ulmo::MakeOsType("SQLS"), 1417);
	struct Case {
		const char* fText;
		ulmo::VError fCode;
		// Compared only for parse failures; the row with nothing to run just fills the field.
		int32_t fStart;
	} cases[] = {
		{ "SELECT 'open", kParse, 7 },
		{ "SELECT [open", kParse, 7 },
		{ "SELECT 1 /* open", kParse, 9 },
		{ "SELECT a INTO :x, 3 FROM t", kParse, 9 },
		{ "PRAGMA writable_schema = 1", kParse, 0 },
		{ "SELECT 1; ATTACH 'other.db' AS o", kParse, 9 },
		{ "  -- only a comment\n ;; ", kNothing, 0 },
	};
	for (const Case& test : cases) {
		std::vector<SQLStatementText> statements;
		SQLParseFailure failure;
		EXPECT_EQ(SQLStatementParser::Split(VString(test.fText), statements, failure), test.fCode) << test.fText;
		// Holds even when an earlier statement was fine: "SELECT 1" is not handed out if the
		// ATTACH after it is refused.
		EXPECT_TRUE(statements.empty()) << test.fText;
		if (test.fCode == kParse) {
			EXPECT_EQ(failure.fStart, test.fStart) << test.fText;
			EXPECT_FALSE(failure.fText.IsEmpty()) << test.fText;
		}
	}
}

} // namespace
