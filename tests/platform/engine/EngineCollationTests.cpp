// Text indexes under the database's collation: a unique text index refuses exactly the texts
// the language calls equal, the sqlite3 tool reads and checks the files once it loads the
// collation extension, and indexes keyed another way are rebuilt when the file opens.

#include "EngineTestSupport.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VIntlMgr.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzCollation.h"

#include "support/ShellRun.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// People: 1 Name (alpha, unique index i1), 2 Notes (text, unique index i2), 3 Age (long, index i3).
class EngineCollation : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		auto people = qztest::NewTable(fDB.Get(), "People");
		qztest::NewField(people.Get(), "Name", qztest::Def(DBK_STRING, 40));
		qztest::NewField(people.Get(), "Notes", qztest::Def(DBK_TEXT));
		qztest::NewField(people.Get(), "Age", qztest::Def(DBK_LONG));
		for (sWORD field : { 1, 2, 3 }) {
			VError err = VE_OK;
			VRefPtr<CDBQzIndex> index(fDB->CreateIndex(nullptr, people.Get(), { field }, field != 3, VString("by field"), &err), false);
			ASSERT_EQ(err, VE_OK);
		}
		OpenContext();
	}

	void OpenContext()
	{
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext.Adopt(context->OpenBaseContext());
	}

	void Open()
	{
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
		fDB.Adopt(raw);
		OpenContext();
	}

	void Close()
	{
		fContext = nullptr;
		fDB->Close();
		fDB = nullptr;
	}

	VError Save(sLONG inField, const char* inText)
	{
		VRefPtr<CDBQzRecord> record = QZ_TRY(fDB->GetTable(1)->NewRecord(fContext.Get()));
		record->GetFieldValue(inField).GetValue()->FromString(VString(inText));
		record->GetFieldValue(inField).GetValue()->SetNull(false);
		record->TouchField(inField);
		return record->Save();
	}

	std::string SQL(const std::string& inSQL) { return enginetest::RunSQLite3(fFolder.Path("d"), inSQL); }
	std::string Collation(const char* inIndex) { return SQL(std::string("SELECT coll FROM pragma_index_xinfo('") + inIndex + "') WHERE key"); }

	VRefPtr<CDBQzBaseContext> fContext;
};

struct TwinCase {
	const char* first;
	const char* second;
	bool equal; // the language calls them equal: the unique index refuses the second
};

const TwinCase kTwinCases[] = {
	{ "abc", "ABC", true },
	{ "Dupont", "dUPONT", true },
	{ "élan", "Elan", true },
	{ "Ærø", "ærø", true },
	{ "abc", "abd", false },
	{ "abc", "abc d", false },
	{ "co-op", "coop", false },
	{ "", "a", false },
};

} // namespace

TEST_F(EngineCollation, UniqueTextIndexesRefuseWhatTheLanguageCallsEqual)
{
	const VCollator* language = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (sLONG field : { 1, 2 }) {
		for (auto& c : kTwinCases) {
			SCOPED_TRACE(std::string(c.first) + " / " + c.second + " in field " + std::to_string(field));
			ASSERT_EQ(language->EqualString(VString(c.first).View(), VString(c.second).View(), false), c.equal);
			ASSERT_EQ(SQL("DELETE FROM t1"), "");
			EXPECT_EQ(Save(field, c.first), VE_OK);
			EXPECT_EQ(Save(field, c.second), c.equal ? VE_DBQZ_DUPLICATE_KEY : VE_OK);
		}
	}
	// Numbers keep SQLite's own order: 7 and 7 are the only twins.
	EXPECT_EQ(Collation("i3"), "BINARY\n");
}

TEST_F(EngineCollation, TheSqliteToolNeedsTheExtensionToCheckTheFiles)
{
	ASSERT_EQ(Save(1, "Zoé"), VE_OK);
	ASSERT_EQ(Save(1, "anne"), VE_OK);
	const std::string name = fDB->GetCollationName();
	EXPECT_EQ(Collation("i1"), name + "\n");
	EXPECT_EQ(Collation("i2"), name + "\n");
	Close();

	// Without it the tool cannot even check the file; with it, the index walks in the
	// language's order and a write through the tool keeps the index unique.
	auto bare = qztest::RunCommand("sqlite3 -batch " + qztest::Quote(fFolder.Path("d")) + " 'PRAGMA integrity_check' 2>&1");
	EXPECT_NE(bare.fOutput.find("no such collation sequence: " + name), std::string::npos) << bare.fOutput;
	EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
	EXPECT_EQ(SQL("SELECT f1, typeof(f1), typeof(f2) FROM t1 INDEXED BY i1 WHERE f1 > '' ORDER BY f1 COLLATE " + name), "anne|text|null\nZoé|text|null\n");
	EXPECT_NE(SQL("INSERT INTO t1(f1) VALUES('ZOE')").find("UNIQUE constraint failed"), std::string::npos);
}

TEST_F(EngineCollation, IndexesOfAnotherCollationAreRebuiltAtOpen)
{
	struct Case {
		const char* stored; // a second name written beside "abc" while the index was binary
		bool rebuilt;
	};
	const Case cases[] = {
		{ "abd", true },
		// "ABC" beside "abc" cannot go under a unique collated index: it stays as it was.
		{ "ABC", false },
	};
	ASSERT_EQ(Save(1, "abc"), VE_OK);
	const std::string name = fDB->GetCollationName();
	Close();
	for (auto& c : cases) {
		SCOPED_TRACE(c.stored);
		ASSERT_EQ(SQL("DELETE FROM t1 WHERE f1 <> 'abc'; DROP INDEX i1; CREATE UNIQUE INDEX i1 ON t1(f1); DROP INDEX i2; CREATE UNIQUE INDEX i2 ON t1(f2);"
					  " INSERT INTO t1(f1) VALUES('"
					  + std::string(c.stored) + "')"),
			"");
		ASSERT_EQ(Collation("i1"), "BINARY\n");

		// A read-only open reads the file as it is and writes nothing.
		auto before = fFolder.Snapshot();
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw, true), VE_OK);
		fDB.Adopt(raw);
		Close();
		EXPECT_EQ(fFolder.Snapshot(), before);

		Open();
		EXPECT_EQ(Collation("i2"), name + "\n");
		EXPECT_EQ(Collation("i1"), (c.rebuilt ? name : std::string("BINARY")) + "\n");
		EXPECT_EQ(Save(1, "aBd"), c.rebuilt ? VE_DBQZ_DUPLICATE_KEY : VE_OK);
		sLONG8 count = 0;
		EXPECT_EQ(fDB->GetTable(1)->CountRecords(fContext.Get(), &count), VE_OK);
		EXPECT_EQ(count, c.rebuilt ? 2 : 3);
		EXPECT_EQ(fDB->CheckIntegrity(), VE_OK);
		Close();
	}
}

TEST_F(EngineCollation, TheCollationIsRecordedWithTheStructure)
{
	const std::string name = fDB->GetCollationName();
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT value FROM qz_info WHERE key = 'collation'"), name + "\n");
	// A structure that predates the record takes the current dialect's and keeps it.
	Close();
	ASSERT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "DELETE FROM qz_info WHERE key = 'collation'"), "");
	Open();
	EXPECT_EQ(fDB->GetCollationName(), name);
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT value FROM qz_info WHERE key = 'collation'"), name + "\n");
	// A name the engine cannot make a collator from is damage.
	Close();
	ASSERT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "UPDATE qz_info SET value = 'nocase' WHERE key = 'collation'"), "");
	CDBQzDatabase* raw = nullptr;
	EXPECT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw, false), VE_DBQZ_FILE_CORRUPTED);
}

TEST(EngineCollationNames, OnlyTheEnginesOwnSpellingIsOne)
{
	struct Case {
		const char* name;
		bool ours;
		DialectCode dialect;
		uBYTE options;
	};
	const Case cases[] = {
		{ "qz_0409_01", true, 0x0409, 0x01 },
		{ "qz_1040c_5c", true, 0x1040C, 0x5C },
		{ "qz_409_01", false },
		{ "qz_0409_1", false },
		{ "QZ_0409_01", false },
		{ "qz_0409_01x", false },
		{ "qz_0409_01 ", false },
		{ "qz__01", false },
		{ "nocase", false },
		{ "", false },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		DialectCode dialect = 0;
		uBYTE options = 0;
		EXPECT_EQ(DBQzCollation::ParseName(c.name, &dialect, &options), c.ours);
		if (c.ours) {
			EXPECT_EQ(dialect, c.dialect);
			EXPECT_EQ(options, c.options);
			EXPECT_EQ(DBQzCollation::MakeName(dialect, options), c.name);
		}
	}
}
