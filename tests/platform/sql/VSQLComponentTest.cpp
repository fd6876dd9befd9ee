// The SQL component on a database of the engine: statements see the tables and fields by their
// current names, write through the records (a failing statement leaves nothing), and follow
// the process's transactions; sqlite3 reads what reached the data file.

#include "platform/sql/VSQLComponent.h"

#include "../engine/EngineTestSupport.h"

#include "platform/base/VNumbers.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Each test gets its own sample database and one SQL session on it. The session lives for the
// whole test, so a second Run sees what the first one left.
class SQLComponent : public enginetest::NewDatabaseTest {
protected:
	// The order matters: the base class makes fDB, the sample fills its structure, and only then
	// can a context be opened for the session. A failed ASSERT here keeps the test body from
	// running.
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		enginetest::BuildSample(fDB.Get());
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext = VRefPtr<CDBQzBaseContext>(context->OpenBaseContext(), false);
		ASSERT_EQ(fComponent.CreateSession(fSession, fContext.Get(), VString(), VString(), kSQLSessionBlock), VE_OK);
	}
	// The session is closed while fContext is still held, because the fixture's members are
	// destroyed only after TearDown.
	void TearDown() override { fComponent.CloseSession(fSession); }

	// Runs each statement of the text with the values; the rows of the last SELECT as
	// "a|b" lines, or "error N: text".
	std::string Run(const char* inText, const std::vector<const VValueSingle*>& inValues = {})
	{
		int32_t count = 0;
		SQLParseFailure failure;
		// The whole text is parsed before anything runs, so a parse failure in a later statement
		// returns before the earlier ones have executed.
		if (VError err = fComponent.ParseStatements(fSession, VString(inText), count, failure))
			return "error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ": " + failure.fText.ToUTF8();
		std::string rows;
		for (int32_t i = 0; i < count; ++i) {
			int64_t rowCount = 0, columns = 0;
			VString text;
			const SQLStatementText* statement = nullptr;
			EXPECT_EQ(fComponent.GetStatement(fSession, i, statement), VE_OK);
			// Values go only to statements that have inputs, so one text can mix statements with
			// and without parameters. Each one with inputs gets the full list.
			const std::vector<const VValueSingle*> values = statement->fInputs.empty() ? std::vector<const VValueSingle*>() : inValues;
			// The first statement that fails ends the run: the ones after it are not executed, and
			// rows gathered so far are dropped in favour of the error text.
			if (VError err = fComponent.ExecuteStatement(fSession, i, values, rowCount, columns, text))
				return "error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ": " + text.ToUTF8();
			if (statement->fKind != kSQLKindSelect)
				continue;
			// Rows of an earlier SELECT are thrown away here. A text without a SELECT gives "",
			// which is how the tests check that a plain INSERT succeeded.
			rows.clear();
			VSQLResultReader reader;
			EXPECT_EQ(fComponent.OpenResult(fSession, reader), VE_OK);
			while (reader.Next()) {
				for (int32_t c = 0; c < reader.CountColumns(); ++c) {
					// A null value leaves the word NULL in the cell, so it can be told from an
					// empty string.
					VString cell("NULL");
					if (const VValueSingle* value = reader.GetValue(c))
						value->GetString(cell);
					rows += (c ? "|" : "") + cell.ToUTF8();
				}
				rows += "\n";
			}
		}
		return rows;
	}

	// Reads the data file with sqlite3, past the component, so tables and fields go by their
	// stored names (t1, f1) and a null prints as nothing, not as NULL.
	std::string SQL(const std::string& inSQL) { return enginetest::RunSQLite3(fFolder.Path("d"), inSQL); }

	VSQLComponent fComponent;
	VRefPtr<CDBQzBaseContext> fContext;
	SQLSessionID fSession;
};

TEST_F(SQLComponent, StatementsSeeTheNamesTheStructureHasNow)
{
	EXPECT_EQ(Run("INSERT INTO Customers (ID, Name) VALUES (1, 'Ann'), (2, 'Bob'); SELECT Name FROM Customers ORDER BY ID"), "Ann\nBob\n");
	// Table and field are fetched by number, which a rename does not change: table 1 is t1 in the
	// data file and its field 2 is f2.
	VRefPtr<CDBQzTable> customers(fDB->RetainTable(1), false);
	VRefPtr<CDBQzField> name(customers->RetainField(2), false);
	ASSERT_EQ(customers->SetName(VString("Clients of 2024"), nullptr), VE_OK);
	ASSERT_EQ(name->SetName(VString("Full name"), nullptr), VE_OK);
	EXPECT_EQ(Run("SELECT [Full name] FROM [Clients of 2024] WHERE ID = 2"), "Bob\n") << "the views were made again, the names quoted";
	// rfind with position 0 matches only at the start, so a result of 0 means the text begins with
	// "error ".
	EXPECT_EQ(Run("SELECT Name FROM Customers").rfind("error ", 0), 0u) << "the old names are gone";
	VError err = VE_OK;
	// The field is added when two rows already exist; Bob's row, never updated, must then read as
	// NULL.
	VRefPtr<CDBQzField> added(customers->CreateField(nullptr, VString("City"), qztest::Def(DBK_STRING, 40), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_EQ(Run("UPDATE [Clients of 2024] SET City = 'Oslo' WHERE ID = 1; SELECT ID, City FROM [Clients of 2024] ORDER BY ID"), "1|Oslo\n2|NULL\n");
	// Neither rename reached the data file: the table is still t1, the name field still f2, and
	// the new field is f3.
	EXPECT_EQ(SQL("SELECT f1, f2, f3 FROM t1 ORDER BY f1"), "1|Ann|Oslo\n2|Bob|\n");
}

TEST_F(SQLComponent, WritesGoThroughRecordsAndAFailureLeavesNothing)
{
	// The text would end a literal and start a DELETE if it were pasted into the statement. Bound
	// as a value, it must be stored character for character.
	VString quoted("it's'); DELETE FROM t1; --");
	VLong8 id(7);
	EXPECT_EQ(Run("INSERT INTO Customers (ID, Name) VALUES (:vID, :vName)", { &id, &quoted }), "");
	EXPECT_EQ(SQL("SELECT f1, f2 FROM t1"), "7|it's'); DELETE FROM t1; --\n");
	// The clash is inside the statement itself: 8 and 9 are accepted and the second 8 is refused.
	// Only the row with ID 7 may remain, hence the count of 1.
	const std::string duplicate = Run("INSERT INTO Customers (ID, Name) VALUES (8, 'a'), (9, 'b'), (8, 'c')");
	EXPECT_EQ(duplicate.rfind("error 1115", 0), 0u) << duplicate;
	EXPECT_EQ(SQL("SELECT count(*) FROM t1"), "1\n") << "the unique field refused the third row and the statement undid the first two";
	// The INSERT reads the table it writes to, and must take only the rows that were there before:
	// 7 gives 107 with "!" added. The DELETE then removes 7.
	EXPECT_EQ(Run("INSERT INTO Customers (ID, Name) SELECT ID + 100, Name || '!' FROM Customers; DELETE FROM Customers WHERE ID < 100; SELECT ID, Name FROM Customers"),
		"107|it's'); DELETE FROM t1; --!\n");
	EXPECT_EQ(Run("BEGIN; INSERT INTO Customers (ID, Name) VALUES (200, 'gone'); ROLLBACK; SELECT count(*) FROM Customers"), "1\n");
	EXPECT_EQ(Run("BEGIN; UPDATE Customers SET Name = 'kept'; COMMIT; SELECT Name FROM Customers"), "kept\n");
	EXPECT_EQ(SQL("SELECT f1, f2 FROM t1; PRAGMA integrity_check"), "107|kept\nok\n");
}

TEST_F(SQLComponent, StatementsTheComponentDoesNotRunAreRefused)
{
	struct Case {
		const char* fText;
		const char* fAnswer;
	} cases[] = {
		{ "DROP TABLE Customers", "error 1407" },
		{ "INSERT OR REPLACE INTO Customers (ID) VALUES (1)", "error 1407" },
		{ "INSERT INTO Nowhere (ID) VALUES (1)", "error 1432" },
		{ "UPDATE Customers SET Missing = 1", "error 1432" },
		{ "INSERT INTO Customers (ID, Name) VALUES (1)", "error 1404" },
		{ "BEGIN SELECT 1", "error 1301" },
	};
	// The Run in the message is evaluated only when the check fails, so a passing case executes
	// its text once.
	for (const Case& test : cases)
		EXPECT_EQ(Run(test.fText).rfind(test.fAnswer, 0), 0u) << test.fText << ": " << Run(test.fText);
	// The zero shows that no refused INSERT left a row; the one shows that t1 outlived the DROP.
	EXPECT_EQ(SQL("SELECT count(*) FROM t1; SELECT count(*) FROM sqlite_master WHERE name = 't1'"), "0\n1\n");
}

} // namespace
