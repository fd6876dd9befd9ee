/*
 * Builds databases in a temporary folder, one structure file and one data file to each, and checks
 * them from two sides: through the engine's own objects and through SQL run on the files by the
 * sqlite3 tool. Several tests drop the database and open it again, so that the second look comes
 * from disk and not from memory. In the data file table n is called t<n>, field n is column f<n>
 * and index n is i<n>, so the SQL strings depend on the order in which a test makes its objects.
 * Later tests cover name rules, edit locks held by contexts, and reads through an index key.
 */
#include "EngineTestSupport.h"
#include "support/CatalogFixture.h"

#include "platform/base/VNumbers.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace ulmo;
using enginetest::RunSQLite3;
using enginetest::TempFolder;

namespace {

using qztest::BuildCatalogFixture;
using qztest::Def;
using qztest::NewField;
using qztest::NewTable;

// The tests share one pair of paths through fStructure and fData. Create and Open both work on
// that pair, so a test that wants a clean start must remove the files itself.
class EngineCatalog : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		fStructure = fFolder.Path("app.qzs");
		fData = fFolder.Path("app.qzd");
	}

	// The check is nonfatal because GoogleTest's fatal ones need a function that returns void. If
	// creation fails and leaves db null, the caller gets a null pointer back and goes on with it.
	VRefPtr<CDBQzDatabase> Create()
	{
		CDBQzDatabase* db = nullptr;
		EXPECT_EQ(fManager->CreateDatabase(fStructure, fData, &db), VE_OK);
		return VRefPtr<CDBQzDatabase>(db, false);
	}

	// With outError the caller judges the result; without it any error fails the test. inData
	// replaces the data path alone, so a test that wants another structure file has to change
	// fStructure first.
	VRefPtr<CDBQzDatabase> Open(VError* outError = nullptr, const std::string* inData = nullptr)
	{
		CDBQzDatabase* db = nullptr;
		VError err = fManager->OpenDatabase(fStructure, inData ? *inData : fData, &db);
		if (outError)
			*outError = err;
		else
			EXPECT_EQ(err, VE_OK);
		return VRefPtr<CDBQzDatabase>(db, false);
	}

	static std::string Dump(CDBQzDatabase* inDB) { return enginetest::DumpCatalog(inDB); }

	// Members are destroyed in reverse order, so the reference to the manager goes before the
	// folder object does.
	TempFolder fFolder;
	VRefPtr<CDBQzManager> fManager;
	std::string fStructure;
	std::string fData;
};

TEST_F(EngineCatalog, StructureReopensTheSame)
{
	std::string before;
	{
		// The inner scope drops this database before the same files are opened below. The dump is
		// kept as text because it must outlive the objects it describes.
		auto db = Create();
		BuildCatalogFixture(db.Get());
		before = Dump(db.Get());
	}
	auto db = Open();
	EXPECT_EQ(Dump(db.Get()), before);
	// The subtable made its storage table and the relation from its owner field.
	EXPECT_NE(before.find("table 3 Invoice_Lines"), std::string::npos) << before;
	EXPECT_NE(before.find("special 1"), std::string::npos);
	// Reads as field 1 of table 3 pointing to field 18 of table 2. Field 18 of Invoices is the
	// subtable field whose deletion is tested further down.
	EXPECT_NE(before.find("relation Invoice_Lines kind 1 3.1 -> 2.18"), std::string::npos) << before;
	// Two unused numbers print as a dash and City keeps 5, so a gap is stored and not closed up.
	// The same gap shows in the data file, where t1 has f1, f2 and f5 but neither f3 nor f4.
	EXPECT_NE(before.find("  field 3 -\n  field 4 -\n  field 5 City"), std::string::npos) << before;
	EXPECT_EQ(db->CheckIntegrity(), VE_OK);
}

TEST_F(EngineCatalog, FilesAreWhatTheCatalogSays)
{
	{
		auto db = Create();
		BuildCatalogFixture(db.Get());
	}
	// Tables and columns are named by number; their SQLite types follow the field kinds.
	std::string columns = RunSQLite3(fData, "SELECT name || ':' || type FROM pragma_table_info('t2') ORDER BY cid");
	// Ordering by cid gives the columns in their physical order: rec first, then f1 to f18 without
	// a gap.
	EXPECT_EQ(columns,
		"rec:INTEGER\nf1:INTEGER\nf2:INTEGER\nf3:INTEGER\nf4:INTEGER\nf5:INTEGER\nf6:REAL\nf7:REAL\nf8:TEXT\n"
		"f9:INTEGER\nf10:TEXT\nf11:TEXT\nf12:BLOB\nf13:TEXT\nf14:BLOB\nf15:TEXT\nf16:INTEGER\nf17:TEXT\nf18:INTEGER\n");
	EXPECT_EQ(RunSQLite3(fData, "SELECT name || ':' || type FROM pragma_table_info('t1') ORDER BY cid"), "rec:INTEGER\nf1:INTEGER\nf2:TEXT\nf5:TEXT\n");
	EXPECT_EQ(RunSQLite3(fStructure, "SELECT number, name FROM qz_tables ORDER BY number"), "1|Customers\n2|Invoices\n3|Invoice_Lines\n");
	// group_concat puts all index names on one line, so a second index on t2 would show up here
	// and fail the comparison.
	EXPECT_EQ(RunSQLite3(fData, "SELECT group_concat(name, ',') FROM pragma_index_list('t2')"), "i2\n");
	// SQLite lists index columns in key order, so this also checks that field 8 leads and field 10
	// follows.
	EXPECT_EQ(RunSQLite3(fData, "SELECT name FROM pragma_index_info('i2')"), "f8\nf10\n");
	// One line of output means that t1 has exactly one index, and the 1 means that it is unique.
	EXPECT_EQ(RunSQLite3(fData, "SELECT \"unique\" FROM pragma_index_list('t1')"), "1\n");
	// The data file's copy of the UUIDs is the structure's.
	std::string structureUUIDs = RunSQLite3(fStructure, "SELECT number, hex(uuid) FROM qz_tables ORDER BY number");
	EXPECT_EQ(RunSQLite3(fData, "SELECT number, hex(uuid) FROM qz_tables ORDER BY number"), structureUUIDs);
	// WAL mode is stored in the file itself, so a separate process that opens the file later still
	// reports it.
	EXPECT_EQ(RunSQLite3(fStructure, "PRAGMA journal_mode"), "wal\n");
	EXPECT_EQ(RunSQLite3(fData, "PRAGMA journal_mode"), "wal\n");
	EXPECT_EQ(RunSQLite3(fStructure, "PRAGMA integrity_check"), "ok\n");
	EXPECT_EQ(RunSQLite3(fData, "PRAGMA integrity_check"), "ok\n");
}

TEST_F(EngineCatalog, RenamesLeaveTheSQLSchemaAlone)
{
	auto db = Create();
	BuildCatalogFixture(db.Get());
	// The tool reads the file while the engine has it open. The whole schema is taken as text, so
	// a change to any table, column or index name would be noticed.
	std::string schemaBefore = RunSQLite3(fData, ".schema");
	CDBQzTable* invoices = db->GetTable(2);
	// Both stamps and the UUID are read before the renames, since the objects change in place.
	uLONG tableStamp = invoices->GetStructureStamp();
	VRefPtr<CDBQzField> total(invoices->RetainField(6), false);
	uLONG fieldStamp = total->GetStamp();
	VUUID uuid = total->GetUUID();

	ASSERT_EQ(invoices->SetName(VString("Bills"), nullptr), VE_OK);
	ASSERT_EQ(total->SetName(VString("Amount due"), nullptr), VE_OK);

	EXPECT_EQ(RunSQLite3(fData, ".schema"), schemaBefore);
	// The new name lands in the structure file's catalog row, which is found by table and field
	// number and not by name.
	EXPECT_EQ(RunSQLite3(fStructure, "SELECT name FROM qz_fields WHERE table_number = 2 AND number = 6"), "Amount due\n");
	EXPECT_EQ(total->GetUUID(), uuid);
	EXPECT_GT(total->GetStamp(), fieldStamp);
	// Two renames took place, one of the table and one of its field, and both must move the
	// table's structure stamp. From 10, for instance, it must reach at least 12.
	EXPECT_GE(invoices->GetStructureStamp(), tableStamp + 2);
	// From here on invoices must not be used: it is a plain pointer taken from db, with no
	// reference held by the test.
	db = nullptr;
	auto reopened = Open();
	EXPECT_EQ(reopened->GetTable(2)->GetName().ToUTF8(), "Bills");
}

TEST_F(EngineCatalog, DeletedNumbersStayEmptyAndCanBeTakenAgain)
{
	auto db = Create();
	auto a = NewTable(db.Get(), "A");
	auto b = NewTable(db.Get(), "B");
	VUUID oldUUID = b->GetUUID();
	NewField(b.Get(), "X", Def(DBK_LONG));
	ASSERT_EQ(db->DeleteTable(nullptr, b.Get()), VE_OK);
	EXPECT_TRUE(b->IsDeleted());
	EXPECT_EQ(db->GetTable(2), nullptr);
	// The count covers slots and not live tables: number 2 is empty, yet the answer stays 2. Code
	// that walks the numbers must therefore expect GetTable to give null.
	EXPECT_EQ(db->CountTables(), 2);
	EXPECT_EQ(RunSQLite3(fData, "SELECT count(*) FROM sqlite_schema WHERE name = 't2'"), "0\n");

	// The number is asked for explicitly. The table takes slot 2 again but gets a new UUID, which
	// matters because opening compares the UUIDs of both files number by number.
	auto again = NewTable(db.Get(), "B2", 2);
	EXPECT_NE(again->GetUUID(), oldUUID);
	VError err = VE_OK;
	// Number 1 still belongs to A, so the call gives no table and reports the reason through err.
	VRefPtr<CDBQzTable> clash(db->CreateTable(nullptr, VString("C"), 1, &err), false);
	EXPECT_EQ(err, VE_DBQZ_NUMBER_IN_USE);
	EXPECT_FALSE(clash);

	// Field numbers behave the same.
	auto f1 = NewField(a.Get(), "One", Def(DBK_LONG));
	auto f2 = NewField(a.Get(), "Two", Def(DBK_LONG));
	VUUID twoUUID = f2->GetUUID();
	ASSERT_EQ(a->DeleteField(nullptr, f2.Get()), VE_OK);
	// The test's own reference keeps the field object usable after deletion, but it no longer has
	// a table.
	EXPECT_EQ(f2->GetTable(), nullptr);
	EXPECT_EQ(a->CountFieldSlots(), 2);
	std::vector<uLONG> stamps;
	a->GetFieldStamps(stamps);
	// One stamp comes back for each slot, with field n at index n - 1. Zero marks the deleted
	// field 2, so a live field can be told from an empty slot without fetching it.
	ASSERT_EQ(stamps.size(), 2u);
	EXPECT_NE(stamps[0], 0u);
	EXPECT_EQ(stamps[1], 0u);
	// Field 2 was a long and comes back as text. The column list below shows f2 as TEXT, so the
	// old INTEGER column was not left in place for the new field.
	auto newTwo = NewField(a.Get(), "Two", Def(DBK_TEXT), 2);
	EXPECT_NE(newTwo->GetUUID(), twoUUID);
	EXPECT_EQ(RunSQLite3(fData, "SELECT name || ':' || type FROM pragma_table_info('t1') ORDER BY cid"), "rec:INTEGER\nf1:INTEGER\nf2:TEXT\n");
}

TEST_F(EngineCatalog, DeletingASubtableFieldTakesItsStorage)
{
	auto db = Create();
	BuildCatalogFixture(db.Get());
	CDBQzTable* invoices = db->GetTable(2);
	VRefPtr<CDBQzField> lines(invoices->RetainField(18), false);
	// The relation is retained before the deletion, so that the object can still be asked
	// afterwards whether it is valid.
	VRefPtr<CDBQzRelation> relation(lines->RetainSubtableRelation(), false);
	ASSERT_TRUE(relation);
	EXPECT_TRUE(relation->IsValid());
	// The storage goes only with its subtable field.
	EXPECT_EQ(db->DeleteTable(nullptr, db->GetTable(3)), VE_DBQZ_INVALID_ARGUMENT);
	ASSERT_EQ(invoices->DeleteField(nullptr, lines.Get()), VE_OK);
	EXPECT_EQ(db->GetTable(3), nullptr);
	// The deleted field is asked again: it has no relation to give, while the relation object held
	// from before reports itself invalid.
	VRefPtr<CDBQzRelation> gone(lines->RetainSubtableRelation(), false);
	EXPECT_FALSE(gone);
	EXPECT_FALSE(relation->IsValid());
	EXPECT_EQ(RunSQLite3(fData, "SELECT count(*) FROM sqlite_schema WHERE name = 't3'"), "0\n");
	EXPECT_EQ(db->CheckIntegrity(), VE_OK);
}

TEST_F(EngineCatalog, RetypingConvertsTheColumn)
{
	auto db = Create();
	auto t = NewTable(db.Get(), "T");
	auto f = NewField(t.Get(), "Amount", Def(DBK_STRING, 20));
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, t.Get(), { 1 }, false, VString("Amount"), &err), false);
	ASSERT_EQ(err, VE_OK);
	db = nullptr;
	// f1 belongs to a string field at this point, so both values go in as text. Their conversion
	// is what the next steps check.
	RunSQLite3(fData, "INSERT INTO t1(f1) VALUES('12'), ('7.5')");
	db = Open();
	VRefPtr<CDBQzField> amount(db->GetTable(1)->RetainField(1), false);
	ASSERT_EQ(amount->SetDefinition(Def(DBK_REAL), nullptr), VE_OK);
	// typeof looks at the stored value and not at the declared column type, so '12' must really
	// have become the real number 12.0. Sorting by rec keeps insertion order, where sorting by
	// value would put 7.5 first.
	EXPECT_EQ(RunSQLite3(fData, "SELECT typeof(f1) || ':' || f1 FROM t1 ORDER BY rec"), "real:12.0\nreal:7.5\n");
	// The index over the column is made again.
	EXPECT_EQ(RunSQLite3(fData, "SELECT name FROM pragma_index_info('i1')"), "f1\n");
	// A field becomes or stops being a subtable only by being made or deleted.
	EXPECT_EQ(amount->SetDefinition(Def(DBK_SUBTABLE), nullptr), VE_DBQZ_INCOMPATIBLE_KINDS);
	// A kind that does not exist gets an error of its own, different from the one for a real kind
	// that cannot be reached by retyping.
	EXPECT_EQ(amount->SetDefinition(Def(99), nullptr), VE_DBQZ_INVALID_FIELD_KIND);
}

TEST_F(EngineCatalog, StructureChangedWhileTheDataFileWasClosed)
{
	{
		auto db = Create();
		auto a = NewTable(db.Get(), "A");
		NewField(a.Get(), "X", Def(DBK_LONG));
		NewField(a.Get(), "Y", Def(DBK_LONG));
		NewTable(db.Get(), "B");
	}
	// This row is the witness: it must survive the changes that the data file catches up with at
	// the next full open.
	RunSQLite3(fData, "INSERT INTO t1(f1, f2) VALUES(1, 2)");
	{
		// The design works on the structure alone.
		CDBQzDatabase* raw = nullptr;
		// An empty data path opens the structure without a data file, so the edits below cannot
		// reach t1 or t2 yet.
		ASSERT_EQ(fManager->OpenDatabase(fStructure, "", &raw), VE_OK);
		VRefPtr<CDBQzDatabase> db(raw, false);
		EXPECT_FALSE(db->HasDataFile());
		CDBQzTable* a = db->GetTable(1);
		VRefPtr<CDBQzField> y(a->RetainField(2), false);
		ASSERT_EQ(a->DeleteField(nullptr, y.Get()), VE_OK);
		// Z does not take the number that Y has just freed: it becomes field 3, as the column f3
		// shows later. In the same way C becomes table 3 and not table 2.
		NewField(a, "Z", Def(DBK_TEXT));
		ASSERT_EQ(db->DeleteTable(nullptr, db->GetTable(2)), VE_OK);
		NewTable(db.Get(), "C");
	}
	// Opening both files brings the data file up to date: f2 and t2 go, f3 and t3 appear. The row
	// in t1 keeps its f1 value of 1.
	auto db = Open();
	EXPECT_EQ(RunSQLite3(fData, "SELECT name || ':' || type FROM pragma_table_info('t1') ORDER BY cid"), "rec:INTEGER\nf1:INTEGER\nf3:TEXT\n");
	EXPECT_EQ(RunSQLite3(fData, "SELECT f1 FROM t1"), "1\n");
	// The pattern leaves out the catalog tables, whose names begin with qz_.
	EXPECT_EQ(RunSQLite3(fData, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 't%' ORDER BY name"), "t1\nt3\n");
	EXPECT_EQ(db->CheckIntegrity(), VE_OK);
}

TEST_F(EngineCatalog, DataFileOfAnotherStructureIsRefused)
{
	{
		auto db = Create();
		NewTable(db.Get(), "A");
	}
	std::string otherStructure = fFolder.Path("other.qzs");
	std::string otherData = fFolder.Path("other.qzd");
	{
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(otherStructure, otherData, &raw), VE_OK);
		VRefPtr<CDBQzDatabase> other(raw, false);
		// Both databases hold a table 1 called A, so neither names nor numbers can tell them
		// apart. The refusal has to come from their identity.
		NewTable(other.Get(), "A");
	}
	VError err = VE_OK;
	auto db = Open(&err, &otherData);
	EXPECT_EQ(err, VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE);
	EXPECT_FALSE(db);

	// Same database, but a table of the data file is not the structure's table of that number.
	RunSQLite3(fData, "UPDATE qz_tables SET uuid = randomblob(16) WHERE number = 1");
	// Table 1 still has the right number and name, but its UUID in the data file is now random,
	// and that is enough to refuse the pair.
	db = Open(&err);
	EXPECT_EQ(err, VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE);
	// And a field.
	std::filesystem::remove(fData);
	{
		// Both files are removed so that Create starts afresh with a matching pair. The table
		// UUIDs then agree, and the field alone can cause the next error.
		std::filesystem::remove(fStructure);
		auto fresh = Create();
		auto a = NewTable(fresh.Get(), "A");
		NewField(a.Get(), "X", Def(DBK_LONG));
	}
	RunSQLite3(fData, "UPDATE qz_fields SET uuid = randomblob(16)");
	db = Open(&err);
	EXPECT_EQ(err, VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE);
	// Structure and data swapped.
	std::string data = fStructure;
	// Open takes the structure path from the member, so the swap is made there, after the old
	// value has been saved for use as the data path.
	fStructure = fData;
	db = Open(&err, &data);
	EXPECT_EQ(err, VE_DBQZ_NOT_A_STRUCTURE_FILE);
}

// The damage functions are captureless lambdas, which convert to the plain function pointer held
// here.
struct DamageCase {
	const char* name;
	void (*damage)(const std::string& path);
	VError expected; // VE_OK: any error will do
};

void WriteText(const std::string& p, const std::string& text)
{
	std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The size is scaled as a double and rounded down: half of 40960 bytes leaves 20480.
void Truncate(const std::string& p, double fraction)
{
	std::filesystem::resize_file(p, uintmax_t(double(std::filesystem::file_size(p)) * fraction));
}

// Opening for both reading and writing keeps the existing contents; output mode alone would empty
// the file. Only the 4096 bytes from the given offset are replaced.
void Scramble(const std::string& p, std::streamoff from)
{
	std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
	f.seekp(from);
	std::string junk(4096, '\xA5');
	f.write(junk.data(), std::streamsize(junk.size()));
}

TEST_F(EngineCatalog, DamagedFilesGiveErrorsNotCrashes)
{
	// Fifty bytes is less than SQLite's 100-byte header, so that file is not recognised as a
	// database at all. The two longer cuts keep a good header but leave fewer pages than it
	// records, which counts as corruption. Overwriting from offset 4096 spares the header, and the
	// error then depends on what was hit, so any error passes.
	const DamageCase cases[] = {
		{ "text file", [](const std::string& p) { WriteText(p, "this is not a database at all, just some text that is long enough to fill a header............................................\n"); }, VE_DBQZ_NOT_A_DATABASE },
		{ "empty file", [](const std::string& p) { WriteText(p, ""); }, VE_DBQZ_NOT_A_STRUCTURE_FILE },
		{ "cut inside the header", [](const std::string& p) { std::filesystem::resize_file(p, 50); }, VE_DBQZ_NOT_A_DATABASE },
		{ "cut to half", [](const std::string& p) { Truncate(p, 0.5); }, VE_DBQZ_FILE_CORRUPTED },
		{ "last page missing", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 4096); }, VE_DBQZ_FILE_CORRUPTED },
		{ "pages overwritten", [](const std::string& p) { Scramble(p, 4096); }, VE_OK },
		{ "missing", [](const std::string& p) { std::filesystem::remove(p); }, VE_DBQZ_CANNOT_OPEN_FILE },
	};
	for (const char* which : { "structure", "data" }) {
		for (auto& c : cases) {
			SCOPED_TRACE(std::string(which) + ": " + c.name);
			// The previous round left a damaged or missing file, so both files are made again.
			// Seven kinds of damage on two files give 14 fresh databases.
			std::filesystem::remove(fStructure);
			std::filesystem::remove(fData);
			{
				auto db = Create();
				BuildCatalogFixture(db.Get());
			}
			// One file is damaged and the other stays intact, so the error can be traced to the
			// file named in the trace.
			c.damage(std::string(which) == std::string("structure") ? fStructure : fData);
			VError err = VE_OK;
			auto db = Open(&err);
			EXPECT_FALSE(db);
			// An empty file is an empty SQLite database, without our catalog.
			VError expected = c.expected == VE_DBQZ_NOT_A_STRUCTURE_FILE && std::string(which) == "data" ? VE_DBQZ_NOT_A_DATA_FILE : c.expected;
			if (expected != VE_OK)
				EXPECT_EQ(err, expected);
			else
				EXPECT_NE(err, VE_OK);
		}
	}
}

TEST_F(EngineCatalog, NameChecks)
{
	// The names go through both checks, because the outcome can differ by role. "customers"
	// clashes with the table Customers but is free as a field, and "NAME" is the reverse, so
	// duplicates are found without regard to case. The two long names have 31 and 32 characters,
	// which puts the limit at 31.
	auto db = Create();
	auto t = NewTable(db.Get(), "Customers");
	NewField(t.Get(), "Name", Def(DBK_TEXT));
	VRefPtr<CDBQzField> name(t->RetainField(1), false);
	struct Case {
		const char* name;
		VError table; // as a new table's name
		VError field; // as a new field's name in Customers
	};
	const Case cases[] = {
		{ "Orders", VE_OK, VE_OK },
		{ "_private2", VE_OK, VE_OK },
		{ "Unit price", VE_OK, VE_OK },
		{ "Café", VE_OK, VE_OK },
		{ "", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "2nd", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "Trailing ", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "a[b]", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "x'; DROP TABLE t1; --", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "A234567890123456789012345678901", VE_OK, VE_OK },
		{ "A2345678901234567890123456789012", VE_DBQZ_INVALID_TABLE_NAME, VE_DBQZ_INVALID_FIELD_NAME },
		{ "customers", VE_DBQZ_DUPLICATE_TABLE_NAME, VE_OK },
		{ "NAME", VE_OK, VE_DBQZ_DUPLICATE_FIELD_NAME },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The null last argument means that no existing object is exempt from the duplicate check,
		// as fits a name for something new.
		EXPECT_EQ(fManager->CheckTableName(VString(c.name), DBN_SYNTAX_AND_UNIQUE, db.Get(), nullptr), c.table);
		EXPECT_EQ(fManager->CheckFieldName(VString(c.name), DBN_SYNTAX_AND_UNIQUE, t.Get(), nullptr), c.field);
	}
	// An object's own name is no conflict when it is renamed; syntax-only checks skip duplicates.
	EXPECT_EQ(fManager->CheckTableName(VString("CUSTOMERS"), DBN_SYNTAX_AND_UNIQUE, db.Get(), t.Get()), VE_OK);
	EXPECT_EQ(fManager->CheckFieldName(VString("name"), DBN_SYNTAX_AND_UNIQUE, t.Get(), name.Get()), VE_OK);
	EXPECT_EQ(fManager->CheckTableName(VString("Customers"), DBN_SYNTAX_ONLY, db.Get(), nullptr), VE_OK);
	// Renames and creations apply the same checks.
	EXPECT_EQ(t->SetName(VString("bad]name"), nullptr), VE_DBQZ_INVALID_TABLE_NAME);
	VError err = VE_OK;
	VRefPtr<CDBQzField> dup(t->CreateField(nullptr, VString("name"), Def(DBK_LONG), 0, &err), false);
	EXPECT_EQ(err, VE_DBQZ_DUPLICATE_FIELD_NAME);
	// The refused rename must leave the old name in place.
	EXPECT_EQ(t->GetName().ToUTF8(), "Customers");
}

// Names come back from the file as they were given: ASCII ones are widened by the engine, the
// others converted by SQLite (accents, other scripts).
TEST_F(EngineCatalog, NamesReadBackAsWritten)
{
	// The fields are made in this order and get the numbers 1 to 6, so names[n - 1] is the name
	// expected of field n after reopening.
	const char* names[] = { "Customers", "A234567890123456789012345678901", "Café", "Ärger_ß", "Ω_名前", "Zeile2" };
	{
		auto db = Create();
		auto t = NewTable(db.Get(), "People");
		for (const char* name : names) {
			SCOPED_TRACE(name);
			NewField(t.Get(), name, Def(DBK_LONG));
		}
		// The table starts with a plain name and gets an accented one by renaming, so the stored
		// rename is read back too and not just names given at creation.
		ASSERT_EQ(t->SetName(VString("Été"), nullptr), VE_OK);
	}
	auto db = Open();
	CDBQzTable* t = db->GetTable(1);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->GetName().ToUTF8(), "Été");
	for (sLONG n = 1; n <= sLONG(std::size(names)); ++n) {
		VRefPtr<CDBQzField> field(t->RetainField(n), false);
		ASSERT_TRUE(field);
		EXPECT_EQ(field->GetName().ToUTF8(), names[n - 1]);
	}
}

TEST_F(EngineCatalog, EditLocks)
{
	auto db = Create();
	auto t = NewTable(db.Get(), "T");
	auto other = NewTable(db.Get(), "Other");
	auto f = NewField(t.Get(), "F", Def(DBK_LONG));
	auto g = NewField(t.Get(), "G", Def(DBK_LONG));
	VRefPtr<CDBQzContext> alice(db->NewContext(), false);
	VRefPtr<CDBQzContext> bob(db->NewContext(), false);
	// Only Alice gets a description, because in the table of cases she is the one who holds the
	// lock and must be named to Bob.
	alice->SetDescription(VString("Alice"), VString("Design"));

	struct Case {
		const char* name;
		// Alice's lock, then Bob's try: kind 't' table (option in withFields), 'f' field f, 'g' field g.
		char aliceKind;
		bool aliceWithFields;
		bool aliceShared;
		char bobKind;
		bool bobWithFields;
		bool bobShared;
		bool bobGetsIt;
	};
	// A table lock without fields and a field lock do not meet, in either order. Once the table
	// lock includes the fields, it conflicts with a lock on any of them, whichever came first. Two
	// locks on the same table can coexist only when both are shared.
	const Case cases[] = {
		{ "same table", 't', false, false, 't', false, false, false },
		{ "same table, both shared", 't', false, true, 't', false, true, true },
		{ "same table, one shared", 't', false, true, 't', false, false, false },
		{ "field under table alone", 't', false, false, 'f', false, false, true },
		{ "field under table with fields", 't', true, false, 'f', false, false, false },
		{ "table with fields over a field", 'f', false, false, 't', true, false, false },
		{ "table alone over a field", 'f', false, false, 't', false, false, true },
		{ "same field", 'f', false, false, 'f', false, false, false },
		{ "other field", 'f', false, false, 'g', false, false, true },
		{ "other table", 't', true, false, 'o', true, false, true },
	};
	// Gives the lock's token, or 0 when the lock is refused; in that case holder receives the
	// context that stands in the way.
	auto lock = [&](CDBQzContext* c, char kind, bool withFields, bool shared, CDBQzContext** holder) -> sLONG8 {
		switch (kind) {
			case 't': return c->LockTableForEdit(t.Get(), withFields ? DBL_TABLE_AND_FIELDS : DBL_TABLE_ONLY, shared, 0, holder);
			case 'o': return c->LockTableForEdit(other.Get(), withFields ? DBL_TABLE_AND_FIELDS : DBL_TABLE_ONLY, shared, 0, holder);
			case 'f': return c->LockFieldForEdit(f.Get(), shared, 0, holder);
			default: return c->LockFieldForEdit(g.Get(), shared, 0, holder);
		}
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		CDBQzContext* holder = nullptr;
		sLONG8 a = lock(alice.Get(), c.aliceKind, c.aliceWithFields, c.aliceShared, &holder);
		ASSERT_NE(a, 0);
		// A granted lock leaves holder untouched, so it is still null when Bob tries next.
		EXPECT_EQ(holder, nullptr);
		sLONG8 b = lock(bob.Get(), c.bobKind, c.bobWithFields, c.bobShared, &holder);
		EXPECT_EQ(b != 0, c.bobGetsIt);
		if (b) {
			// Both tokens are given back before the next case. A lock left over here would change
			// the outcome of the cases that follow.
			EXPECT_EQ(bob->UnlockForEdit(b), VE_OK);
		} else {
			ASSERT_EQ(holder, alice.Get());
			VString user;
			holder->GetUserName(user);
			EXPECT_EQ(user.ToUTF8(), "Alice");
			// The refused call hands out the holder with a reference of its own, so the caller
			// must release it.
			holder->Release();
		}
		EXPECT_EQ(alice->UnlockForEdit(a), VE_OK);
	}

	// A token is given back once, and only by its context.
	sLONG8 token = alice->LockTableForEdit(t.Get(), DBL_TABLE_ONLY, false, 0, nullptr);
	EXPECT_EQ(bob->UnlockForEdit(token), VE_DBQZ_INVALID_ARGUMENT);
	// Another context's lock forbids the change; the holder itself may change the object.
	EXPECT_EQ(t->SetName(VString("Renamed"), bob.Get()), VE_DBQZ_LOCKED_FOR_EDIT);
	// A change made without a context counts as somebody else's, so it is refused even though no
	// rival context is named.
	EXPECT_EQ(t->SetName(VString("Renamed"), nullptr), VE_DBQZ_LOCKED_FOR_EDIT);
	EXPECT_EQ(t->SetName(VString("Renamed"), alice.Get()), VE_OK);
	EXPECT_EQ(alice->UnlockForEdit(token), VE_OK);
	EXPECT_EQ(alice->UnlockForEdit(token), VE_DBQZ_INVALID_ARGUMENT);

	// Locks go with their context.
	{
		// Carol never unlocks. Leaving the scope drops the test's reference to her context, and
		// the same rename that is refused inside succeeds right after.
		VRefPtr<CDBQzContext> carol(db->NewContext(), false);
		EXPECT_NE(carol->LockFieldForEdit(f.Get(), false, 0, nullptr), 0);
		EXPECT_EQ(f->SetName(VString("F2"), bob.Get()), VE_DBQZ_LOCKED_FOR_EDIT);
	}
	EXPECT_EQ(f->SetName(VString("F2"), bob.Get()), VE_OK);
	// Objects of another database, or deleted ones, are not locked.
	VRefPtr<CDBQzField> gone(g);
	ASSERT_EQ(t->DeleteField(nullptr, g.Get()), VE_OK);
	// The refusal shows as a zero token, the same answer as for a lock that is already taken.
	EXPECT_EQ(alice->LockFieldForEdit(gone.Get(), false, 0, nullptr), 0);
}

} // namespace

namespace {

// What a key read gave: the record number, the bytes of the blob column (null: none), and
// whether the reader saw a row.
struct KeyReadResult {
	// The defaults describe a read that found nothing. fBytes is empty both for a missing row and
	// for a null blob, so fSawRow is needed to tell those two apart.
	sLONG fNumber = kDBQzNoRecord;
	std::optional<std::string> fBytes;
	bool fSawRow = false;
};

KeyReadResult ReadBlobByKey(CDBQzIndex* inIndex, CDBQzBaseContext* inContext, const std::vector<const VValueSingle*>& inKey, VError* outError)
{
	KeyReadResult result;
	// Bit n - 1 of the mask asks for field n: 1 << 2 is 4, which selects field 3, the blob. Its
	// value then arrives as column 1 of the row.
	result.fNumber = inIndex->ReadKey(
		inContext, inKey, uLONG8(1) << 2,
		[&](const DBQzStatement& inRow) {
			// Set before the null test, so that a row with a null blob still counts as seen.
			result.fSawRow = true;
			DBQzColumn bytes = inRow.GetColumn(1);
			if (bytes.IsNull())
				return;
			VSize size = 0;
			// The bytes are copied while the callback runs, because the result outlives the row.
			const void* data = bytes.GetBlobBytes(&size);
			result.fBytes = std::string(static_cast<const char*>(data), size);
		},
		outError);
	return result;
}

} // namespace

TEST_F(EngineCatalog, KeyReadsGiveTheLowestNumberedRecordAndItsFieldsInOneStep)
{
	auto db = Create();
	auto t = NewTable(db.Get(), "T");
	NewField(t.Get(), "Code", Def(DBK_LONG));
	NewField(t.Get(), "Kind", Def(DBK_STRING, 20));
	NewField(t.Get(), "Data", Def(DBK_BLOB));
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, t.Get(), { 1, 2 }, false, VString("Code and kind"), &err), false);
	ASSERT_EQ(err, VE_OK);
	db = nullptr;
	// Records 4 and 9 share the key (5, 'a'), so a read has to choose. Record 2 holds a null blob
	// and record 3 an empty one, which must come back as different results.
	RunSQLite3(fData, "INSERT INTO t1(rec, f1, f2, f3) VALUES(4, 5, 'a', x'0102'), (2, 5, 'b', NULL), (3, 7, 'a', x''), (9, 5, 'a', x'09')");
	db = Open();
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	db->GetIndexes(indexes);
	ASSERT_EQ(indexes.size(), 1u);
	// The index object from before belongs to the database that was dropped, so it is replaced by
	// the one from the reopened database.
	index = indexes[0];
	VRefPtr<CDBQzContext> owner(db->NewContext(), false);
	VRefPtr<CDBQzBaseContext> context(owner->OpenBaseContext(), false);

	// The keys hold pointers to these values, so they must stay alive for as long as the cases are
	// used.
	VLong five(5), six(6), seven(7);
	VLong8 wideFive(5);
	VString a("a"), b("b");
	const struct {
		const char* fName;
		std::vector<const VValueSingle*> fKey;
		sLONG fNumber;
		std::optional<std::string> fBytes;
	} cases[] = {
		{ "two records of the key: the lower number", { &five, &a }, 4, std::string("\x01\x02") },
		{ "a null blob", { &five, &b }, 2, std::nullopt },
		{ "an empty blob", { &seven, &a }, 3, std::string() },
		{ "a key value of another number class", { &wideFive, &a }, 4, std::string("\x01\x02") },
		{ "no record of the key", { &six, &a }, kDBQzNoRecord, std::nullopt },
	};
	for (int pass = 0; pass < 2; ++pass) { // the second with the statement kept
		for (const auto& c : cases) {
			SCOPED_TRACE(std::string(c.fName) + (pass ? " (kept)" : ""));
			KeyReadResult read = ReadBlobByKey(index.Get(), context.Get(), c.fKey, &err);
			// Finding no record is not an error: the status is still VE_OK, and the record number
			// alone says that nothing matched.
			EXPECT_EQ(err, VE_OK);
			EXPECT_EQ(read.fNumber, c.fNumber);
			EXPECT_EQ(read.fSawRow, c.fNumber != kDBQzNoRecord);
			EXPECT_EQ(read.fBytes, c.fBytes);
			EXPECT_EQ(index->FindKey(context.Get(), c.fKey), c.fNumber) << "as FindKey finds it";
		}
	}
	// A key of the wrong length is refused without a read.
	KeyReadResult refused = ReadBlobByKey(index.Get(), context.Get(), { &five }, &err);
	EXPECT_EQ(err, VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(refused.fNumber, kDBQzNoRecord);
	EXPECT_FALSE(refused.fSawRow);

	// The index deleted: its kept read finds nothing and says so; another index over other
	// fields reads through its own.
	ASSERT_EQ(db->DeleteIndex(nullptr, index.Get()), VE_OK);
	KeyReadResult gone = ReadBlobByKey(index.Get(), context.Get(), { &five, &a }, &err);
	EXPECT_NE(err, VE_OK);
	EXPECT_EQ(gone.fNumber, kDBQzNoRecord);
	EXPECT_FALSE(gone.fSawRow);
	VRefPtr<CDBQzIndex> other(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("Kind"), &err), false);
	ASSERT_EQ(err, VE_OK);
	// With Kind as the only key field, 'b' leads to record 2. Its blob is null, so a row is found
	// but there are no bytes.
	KeyReadResult byKind = ReadBlobByKey(other.Get(), context.Get(), { &b }, &err);
	EXPECT_EQ(err, VE_OK);
	EXPECT_EQ(byKind.fNumber, 2);
	EXPECT_FALSE(byKind.fBytes);
}
