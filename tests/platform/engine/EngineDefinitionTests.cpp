// Structure definitions: a definition bag makes the catalog, the catalog describes itself as
// the same bag, fixed UUIDs make the same catalog (and let a data file of another build open),
// and what a definition gets wrong is refused before anything is made.

#include "EngineTestSupport.h"

#include "platform/base/VValueBag.h"

#include "platform/engine/DBQzErrors.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;
using enginetest::Def;
using enginetest::DumpCatalog;
using enginetest::Hex;
using enginetest::RunSQLite3;
using enginetest::TempFolder;

namespace {

// The tests parse XML into a bag, build a database from it and compare the result with literal
// values, with a second build, or with what SQLite reads from the closed or open files. The
// fixture's Make runs the usual order: PreProcessDefinition, CreateDatabase, CreateElements. Tests
// of refusals call these steps directly, to catch the error of one step alone. Describe turns a
// database back into XML that ReadDefinition accepts, which closes the loop for round trips. The
// text below serves three tests; it leaves some numbers and UUIDs out on purpose of variety, so
// both given and derived ones are exercised.
const char* const kDefinition = R"(<base uuid="0A1B2C3D4E5F40718293A4B5C6D7E8F9">
  <table name="Customers" uuid="11111111111141118111111111111111">
    <field name="ID" uuid="11111111111141118111111111111112" kind="long" unique="true" auto_sequence="true"/>
    <field name="Name" kind="alpha" limiting_length="40" never_null="true">
      <properties visible="true" label="Customer name"/>
    </field>
    <field name="Key" id="5" kind="alpha" limiting_length="32" uuid_text="true"/>
    <field name="Notes" kind="text" styled="true"/>
    <properties color="blue"/>
  </table>
  <table name="Invoices" id="4">
    <field name="Customer" kind="long"/>
    <field name="Total" kind="real"/>
    <field name="Issued" kind="date"/>
    <field name="Scan" kind="picture"/>
    <field name="Raw" kind="blob"/>
    <field name="Extra" kind="object"/>
  </table>
  <index name="By name" table="Customers" uuid="22222222222242228222222222222222">
    <field name="Name"/>
  </index>
  <index name="Words of the notes" table="Customers" kind="keywords">
    <field name="Notes"/>
  </index>
  <index name="By customer and date" table="Invoices" unique="true">
    <field name="Customer"/>
    <field name="Issued"/>
  </index>
  <relation name="Customer of" from="Invoices.Customer" to="Customers.ID" one_automatic="true"/>
</base>)";

VRefPtr<VValueBag> ReadDefinition(const std::string& inXML)
{
	// The pointer takes over the reference that new returns; false keeps it from adding one of its
	// own. The same form wraps what the Retain and Create calls return throughout the tests.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	// EXPECT rather than ASSERT, because an ASSERT can only leave a function that returns void.
	// After a parse error the caller still gets a bag, and the failure is already recorded with
	// the parser's message.
	EXPECT_EQ(bag->LoadFromXML(VString(inXML.c_str()), VString("base"), &message), VE_OK) << message.ToUTF8();
	return bag;
}

std::string XMLOf(const VValueBag& inBag)
{
	VString xml;
	// The root is named "base", the name ReadDefinition asks for, so this text can be read back as
	// a definition.
	inBag.DumpXML(xml, VString("base"), true);
	return xml.ToUTF8();
}

class EngineDefinition : public ::testing::Test {
protected:
	void SetUp() override { fManager.Adopt(CDBQzManager::RetainManager()); }

	// A database made from the definition, as structure sNAME and data dNAME.
	VRefPtr<CDBQzDatabase> Make(const VValueBag& inDefinition, const std::string& inName)
	{
		// Pre-processing takes the bag as writable, so it works on a clone. One caller's bag can
		// then be built from several times, and whatever a build writes into it does not reach the
		// next build.
		VRefPtr<VValueBag> definition(inDefinition.Clone(), false);
		VString message;
		EXPECT_EQ(CDBQzDatabase::PreProcessDefinition(*definition, message), VE_OK) << message.ToUTF8();
		VUUID uuid;
		// Read after pre-processing, from the clone, and passed to CreateDatabase: the base's UUID
		// has to be known when the two files are created, before CreateElements adds tables to
		// them.
		definition->GetVUUID("uuid", uuid);
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(fManager->CreateDatabase(fFolder.Path("s" + inName), fFolder.Path("d" + inName), &raw, &uuid), VE_OK);
		VRefPtr<CDBQzDatabase> database(raw, false);
		// A failed creation returns an empty pointer, which is why callers assert on the result
		// before using it. A failure of CreateElements is recorded too, but the database is still
		// returned.
		if (database) {
			EXPECT_EQ(database->CreateElements(nullptr, *definition, message), VE_OK) << message.ToUTF8();
		}
		return database;
	}

	std::string Describe(CDBQzDatabase* inDatabase)
	{
		VString message;
		VRefPtr<VValueBag> description(inDatabase->RetainDefinition(message), false);
		EXPECT_TRUE(description) << message.ToUTF8();
		// A failed description gives an empty string after its message is recorded, so a
		// comparison in the caller fails instead of dereferencing null.
		return description ? XMLOf(*description) : std::string();
	}

	// Members are destroyed in reverse order: declared first, the folder outlives the manager's
	// reference, and the databases local to a test go before both.
	TempFolder fFolder;
	VRefPtr<CDBQzManager> fManager;
};

TEST_F(EngineDefinition, MakesTheCatalogItNamesAndDescribesItAsTheSameBag)
{
	VRefPtr<VValueBag> definition = ReadDefinition(kDefinition);
	VRefPtr<CDBQzDatabase> first = Make(*definition, "1");
	ASSERT_TRUE(first);
	EXPECT_EQ(Hex(first->GetUUID()), "0A1B2C3D4E5F40718293A4B5C6D7E8F9");
	// Numbers: the given ones, the others next after the highest so far (a gap stays empty).
	ASSERT_EQ(first->CountTables(), 4);
	// Customers has no id and takes 1, Invoices asks for 4. CountTables therefore answers the
	// highest number, 4, with only two tables present, and code that walks the numbers must expect
	// null in between.
	EXPECT_EQ(first->GetTable(2), nullptr);
	CDBQzTable* customers = first->GetTable(1);
	ASSERT_TRUE(customers);
	// Slots are counted like table numbers: ID takes 1, Name 2, Key asks for 5 and Notes follows
	// with 6. Four fields give six slots, and slots 3 and 4 are empty.
	EXPECT_EQ(customers->CountFieldSlots(), 6);
	VRefPtr<CDBQzField> key(customers->RetainField(5), false);
	VRefPtr<CDBQzField> notes(customers->RetainField(6), false);
	ASSERT_TRUE(key && notes);
	// The attribute uuid_text="true" does not change the kind "alpha"; it shows up as the field's
	// sub-kind. In the same way, styled="true" on Notes becomes its text option.
	EXPECT_EQ(key->GetSubKind(), DBK_SUBKIND_UUID);
	EXPECT_EQ(key->GetLimitingLength(), 32);
	EXPECT_TRUE(notes->GetTextOption());
	VRefPtr<CDBQzField> id(customers->RetainField(1), false);
	EXPECT_EQ(Hex(id->GetUUID()), "11111111111141118111111111111112");
	// Compared as a whole, so the test fails on a missing flag and equally on one the definition
	// did not ask for.
	EXPECT_EQ(id->GetOptions(), uLONG(DBF_UNIQUE | DBF_AUTO_SEQUENCE));
	VRefPtr<CDBQzField> name(customers->RetainField(2), false);
	VRefPtr<VValueBag> properties(name->RetainProperties(), false);
	ASSERT_TRUE(properties);
	EXPECT_EQ(properties->GetStringOrDefault("label", VString()).ToUTF8(), "Customer name");

	// The description makes the same catalog again, and describes itself the same way.
	std::string description = Describe(first.Get());
	VRefPtr<VValueBag> again = ReadDefinition(description);
	VRefPtr<CDBQzDatabase> second = Make(*again, "2");
	ASSERT_TRUE(second);
	EXPECT_EQ(DumpCatalog(second.Get()), DumpCatalog(first.Get()));
	// The second description must equal the first as text, so describing is stable: building from
	// a description and describing again changes nothing, not even the order of elements.
	EXPECT_EQ(Describe(second.Get()), description);
	// The equalities above would also hold if both sides had lost the same thing. These three
	// checks show that the index's given UUID and its keywords kind really survived the trip.
	EXPECT_NE(description.find("uuid=\"22222222222242228222222222222222\""), std::string::npos);
	EXPECT_NE(DumpCatalog(second.Get()).find(" keywords fields"), std::string::npos);
	EXPECT_NE(description.find("kind=\"keywords\""), std::string::npos);
}

TEST_F(EngineDefinition, ASubtableComesWithItsStorageTableAndDescribesItselfTheSame)
{
	VRefPtr<VValueBag> definition = ReadDefinition(R"(<base uuid="0A1B2C3D4E5F40718293A4B5C6D7E8F0">
  <table name="Invoices" id="1">
    <field name="Number" kind="long"/>
    <field name="Lines" id="3" uuid="33333333333343338333333333333333" kind="subtable" table="Invoice_Lines">
      <field name="Amount" kind="real"/>
      <field name="Label" kind="alpha" limiting_length="20"/>
    </field>
    <field name="Total" kind="real"/>
  </table>
  <table name="Customers" id="2">
    <field name="Name" kind="alpha" limiting_length="40"/>
  </table>
</base>)");
	VRefPtr<CDBQzDatabase> first = Make(*definition, "1");
	ASSERT_TRUE(first);
	// The subtable field keeps its slot; the storage table comes after the tables, its owner
	// field first.
	CDBQzTable* invoices = first->GetTable(1);
	ASSERT_TRUE(invoices);
	// Number takes 1, Lines asks for 3 and Total follows with 4, so the subtable field uses up a
	// number in its own table like an ordinary field does.
	VRefPtr<CDBQzField> lines(invoices->RetainField(3), false);
	VRefPtr<CDBQzField> total(invoices->RetainField(4), false);
	ASSERT_TRUE(lines && total);
	EXPECT_EQ(lines->GetKind(), DBK_SUBTABLE);
	EXPECT_EQ(Hex(lines->GetUUID()), "33333333333343338333333333333333");
	// Invoices is 1 and Customers is 2, so the storage table gets 3. It is numbered after the last
	// table of the definition, although the field that calls for it stands in the first one.
	ASSERT_EQ(first->CountTables(), 3);
	CDBQzTable* storage = first->GetTable(3);
	ASSERT_TRUE(storage);
	EXPECT_EQ(storage->GetName().ToUTF8(), "Invoice_Lines");
	EXPECT_EQ(storage->GetSpecialKind(), DBT_SUBTABLE_STORAGE);
	// Amount and Label are the first and second subfields but have numbers 2 and 3, since number 1
	// in the storage table belongs to the owner field.
	VRefPtr<CDBQzField> amount(storage->RetainField(2), false);
	VRefPtr<CDBQzField> label(storage->RetainField(3), false);
	ASSERT_TRUE(amount && label);
	EXPECT_EQ(amount->GetKind(), DBK_REAL);
	EXPECT_EQ(label->GetLimitingLength(), 20);
	// In the data file a table is t followed by its number and a field is f followed by its
	// number, after a leading rec column. Here f1 is the owner field, f2 Amount and f3 Label.
	EXPECT_EQ(RunSQLite3(fFolder.Path("d1"), "SELECT group_concat(name, ' ') FROM pragma_table_info('t3')"), "rec f1 f2 f3\n");
	// Subfields named by no UUID take ones that follow the subtable field's and their names: a
	// second build of the definition gives them the same, each its own.
	VRefPtr<CDBQzDatabase> rebuilt = Make(*definition, "r");
	ASSERT_TRUE(rebuilt && rebuilt->GetTable(3));
	// Starts at 2 to cover just the two subfields; the owner field at 1 does not come from a field
	// element of the definition.
	for (sLONG f : { 2, 3 }) {
		VRefPtr<CDBQzField> again(rebuilt->GetTable(3)->RetainField(f), false);
		VRefPtr<CDBQzField> before(storage->RetainField(f), false);
		ASSERT_TRUE(again);
		EXPECT_EQ(Hex(again->GetUUID()), Hex(before->GetUUID())) << f;
	}
	// Equal UUIDs across the two builds would also result from one UUID given to everything, so
	// the subfields are checked to differ from each other, and Amount from its storage table.
	EXPECT_NE(Hex(amount->GetUUID()), Hex(label->GetUUID()));
	EXPECT_NE(Hex(amount->GetUUID()), Hex(storage->GetUUID()));
	rebuilt->Close();

	// Described, it makes the same catalog (the storage's UUIDs follow the field's), and
	// describes itself the same way.
	std::string description = Describe(first.Get());
	EXPECT_NE(description.find("table=\"Invoice_Lines\""), std::string::npos) << description;
	VRefPtr<VValueBag> again = ReadDefinition(description);
	VRefPtr<CDBQzDatabase> second = Make(*again, "2");
	ASSERT_TRUE(second);
	EXPECT_EQ(DumpCatalog(second.Get()), DumpCatalog(first.Get()));
	EXPECT_EQ(Describe(second.Get()), description);
}

TEST_F(EngineDefinition, FixedUUIDsLetTheDataFileOfAnotherBuildOpen)
{
	VRefPtr<VValueBag> definition = ReadDefinition(kDefinition);
	// Every object named by UUID: what a build from the description gives.
	VRefPtr<CDBQzDatabase> made = Make(*definition, "0");
	ASSERT_TRUE(made);
	// The original text leaves some UUIDs out, and two builds from it need not agree on those.
	// Going through a built database's description gives a bag in which they are written down.
	VRefPtr<VValueBag> fixed = ReadDefinition(Describe(made.Get()));
	made->Close();

	VRefPtr<CDBQzDatabase> first = Make(*fixed, "1");
	VRefPtr<CDBQzDatabase> second = Make(*fixed, "2");
	ASSERT_TRUE(first && second);
	EXPECT_EQ(DumpCatalog(first.Get()), DumpCatalog(second.Get()));
	EXPECT_EQ(Describe(first.Get()), Describe(second.Get()));
	// Both databases are closed before their files are paired differently, so the open below
	// starts from files that neither of them still holds.
	first->Close();
	second->Close();
	CDBQzDatabase* raw = nullptr;
	// The structure of the second build is opened with the data file of the first. This is the
	// exchange that fixed UUIDs make possible, as the two files were never created together.
	EXPECT_EQ(fManager->OpenDatabase(fFolder.Path("s2"), fFolder.Path("d1"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> crossed(raw, false);
	ASSERT_TRUE(crossed);
	crossed->Close();

	// Another base UUID: the data file is not this structure's.
	fixed->SetString("uuid", VString("0A1B2C3D4E5F40718293A4B5C6D7E8FA"));
	VRefPtr<CDBQzDatabase> other = Make(*fixed, "3");
	ASSERT_TRUE(other);
	other->Close();
	raw = nullptr;
	EXPECT_EQ(fManager->OpenDatabase(fFolder.Path("s3"), fFolder.Path("d1"), &raw), VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE);
	// On the expected refusal raw stays null. If the open succeeds after all, no VRefPtr owns the
	// database yet, so it is closed and released by hand and the failed test leaves nothing open.
	if (raw) {
		raw->Close();
		raw->Release();
	}
}

TEST_F(EngineDefinition, RefusesWhatItCannotMakeNamingTheElement)
{
	// fMessage is a piece that the message has to contain, not the whole of it, so the wording
	// around the element's name can change without breaking the cases.
	struct Case {
		const char* fXML;
		VError fError;
		const char* fMessage;
	};
	// Messages count elements by their position, not by their id: with A and B both at id 3, the
	// complaint names "table 2", the second one met. An unknown name gets the same code as a
	// deleted object: an index on a missing table "B" answers VE_DBQZ_TABLE_DELETED, and a
	// relation whose end is "A", with no field after a dot, answers VE_DBQZ_FIELD_DELETED. The
	// message is what tells these apart.
	const Case cases[] = {
		{ R"(<base uuid="nope"/>)", VE_DBQZ_INVALID_ARGUMENT, "base's uuid" },
		{ R"(<base><table name=""/></base>)", VE_DBQZ_INVALID_TABLE_NAME, "table 1" },
		{ R"(<base><table name="A"/><table name="A"/></base>)", VE_DBQZ_DUPLICATE_TABLE_NAME, "table 2 (\"A\")" },
		{ R"(<base><table name="A" id="3"/><table name="B" id="3"/></base>)", VE_DBQZ_NUMBER_IN_USE, "table 2" },
		{ R"(<base><table name="A" id="-1"/></base>)", VE_DBQZ_INVALID_NUMBER, "table 1" },
		{ R"(<base><table name="A" id="40000"/></base>)", VE_DBQZ_INVALID_NUMBER, "table 1" },
		{ R"(<base><table name="A"><field name="F" kind="tensor"/></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "field 1 (\"F\")" },
		{ R"(<base><table name="A"><field name="F" kind="subtable"/></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "field 1" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="S"/></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "needs fields" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="S"><field name="G" kind="subtable" table="T"><field name="H"/></field></field></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "subfield 1 (\"G\")" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="S"><field name="G"/><field name="G"/></field></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "subfield 2" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="A"><field name="G"/></field></table></base>)", VE_DBQZ_DUPLICATE_TABLE_NAME, "storage table" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="S"><field name="G"/></field><field name="F"/></table></base>)", VE_DBQZ_DUPLICATE_FIELD_NAME, "field 2" },
		{ R"(<base><table name="A"><field name="F" kind="subtable" table="S"><field name="G"/></field></table><index name="I" table="A"><field name="F"/></index></base>)", VE_DBQZ_FIELD_DELETED, "A.F" },
		{ R"(<base><table name="A"><field name="F" kind="alpha" limiting_length="300"/></table></base>)", VE_DBQZ_INVALID_FIELD_KIND, "field 1" },
		{ R"(<base><table name="A"><field name="F"/><field name="F"/></table></base>)", VE_DBQZ_DUPLICATE_FIELD_NAME, "field 2" },
		{ R"(<base><table name="A" uuid="11111111111141118111111111111111"><field name="F" uuid="11111111111141118111111111111111"/></table></base>)", VE_DBQZ_INVALID_ARGUMENT, "field 1" },
		{ R"(<base><table name="A"><field name="F"/></table><index name="I" table="B"><field name="F"/></index></base>)", VE_DBQZ_TABLE_DELETED, "no table \"B\"" },
		{ R"(<base><table name="A"><field name="F"/></table><index name="I" table="A"/></base>)", VE_DBQZ_INVALID_ARGUMENT, "no field" },
		{ R"(<base><table name="A"><field name="F"/></table><index name="I" table="A"><field name="G"/></index></base>)", VE_DBQZ_FIELD_DELETED, "A.G" },
		{ R"(<base><table name="A"><field name="F"/></table><index name="I" table="A" kind="words"><field name="F"/></index></base>)", VE_DBQZ_INVALID_ARGUMENT, "unknown kind \"words\"" },
		{ R"(<base><table name="A"><field name="F"/><field name="G"/></table><index name="I" table="A" kind="keywords"><field name="F"/><field name="G"/></index></base>)", VE_DBQZ_INVALID_ARGUMENT, "one field" },
		{ R"(<base><table name="A"><field name="F"/></table><index name="I" table="A" kind="keywords" unique="true"><field name="F"/></index></base>)", VE_DBQZ_INVALID_ARGUMENT, "not unique" },
		{ R"(<base><table name="A"><field name="F"/></table><relation name="R" from="A.F" to="A"/></base>)", VE_DBQZ_FIELD_DELETED, "to names no field" },
		{ R"(<base><table name="A"><field name="F"/></table><relation name="R" from="A.X" to="A.F"/></base>)", VE_DBQZ_FIELD_DELETED, "from names no field" },
	};
	for (const Case& c : cases) {
		VRefPtr<VValueBag> definition = ReadDefinition(c.fXML);
		VString message;
		// No database is created in this test: pre-processing finds all of these errors from the
		// bag alone, before any file exists.
		EXPECT_EQ(CDBQzDatabase::PreProcessDefinition(*definition, message), c.fError) << c.fXML;
		EXPECT_NE(message.ToUTF8().find(c.fMessage), std::string::npos) << c.fXML << ": " << message.ToUTF8();
	}
}

TEST_F(EngineDefinition, ElementsTheEngineRefusesStopTheCreation)
{
	// A relation between kinds that cannot be related passes the definition's own checks and
	// is refused by the engine, named in the message.
	VRefPtr<VValueBag> definition = ReadDefinition(R"(<base><table name="A"><field name="F" kind="long"/><field name="P" kind="picture"/></table><relation name="R" from="A.P" to="A.F"/></base>)");
	VString message;
	// This has to pass, or the test would be about the definition's checks and not the engine's.
	// A.P and A.F both exist, and that their kinds, picture and long, cannot be related only comes
	// out in CreateElements.
	ASSERT_EQ(CDBQzDatabase::PreProcessDefinition(*definition, message), VE_OK);
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> database(raw, false);
	EXPECT_EQ(database->CreateElements(nullptr, *definition, message), VE_DBQZ_INCOMPATIBLE_KINDS);
	EXPECT_EQ(message.ToUTF8(), "relation \"R\" cannot be made");
}

// The tables of a definition are made together: the catalog they leave is the one a table
// made one edit at a time leaves (numbers, slots, stamps, properties), in memory, in the
// structure file read again and in the data file's columns.
TEST_F(EngineDefinition, TablesMadeTogetherAreTheTablesMadeOneEditAtATime)
{
	// The higher table number first: the slots are the highest number, not the last one's.
	VRefPtr<VValueBag> definition = ReadDefinition(R"(<base uuid="0A1B2C3D4E5F40718293A4B5C6D7E8F9">
  <table name="Invoices" id="4" uuid="44444444444441118111111111111111">
    <field name="Total" uuid="44444444444441118111111111111112" kind="real"/>
  </table>
  <table name="Customers" id="1" uuid="11111111111141118111111111111111">
    <field name="ID" uuid="11111111111141118111111111111112" kind="long" unique="true"/>
    <field name="Name" uuid="11111111111141118111111111111113" kind="alpha" limiting_length="40">
      <properties label="Customer name"/>
    </field>
    <field name="Key" id="5" uuid="11111111111141118111111111111115" kind="alpha" limiting_length="32"/>
    <properties color="blue"/>
  </table>
</base>)");
	// Invoices comes first here with number 4, while the build by hand below makes Customers
	// first. Equal catalogs therefore also show that the order of creation leaves no trace.
	VRefPtr<CDBQzDatabase> together = Make(*definition, "1");
	ASSERT_TRUE(together);

	VUUID uuid;
	// The second database gets the same base UUID as the first, so that it cannot be what makes
	// the two catalogs or descriptions differ.
	definition->GetVUUID("uuid", uuid);
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("s2"), fFolder.Path("d2"), &raw, &uuid), VE_OK);
	VRefPtr<CDBQzDatabase> byHand(raw, false);
	auto bagOf = [](const char* inAttribute, const char* inValue) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		bag->SetString(inAttribute, VString(inValue));
		return bag;
	};
	auto uuidOf = [](const char* inHex) {
		VUUID value;
		value.FromString(VString(inHex));
		return value;
	};
	VError err = VE_OK;
	VUUID tableUUID = uuidOf("11111111111141118111111111111111");
	VRefPtr<CDBQzTable> customers(byHand->CreateTable(nullptr, VString("Customers"), 1, &err, &tableUUID), false);
	ASSERT_TRUE(customers) << err;
	struct FieldCase {
		const char* fName;
		sWORD fNumber;
		DBQzFieldDefinition fDefinition;
		const char* fUUID;
		const char* fLabel;
	};
	// Each number is passed explicitly. Name has no id in the definition and gets 2 there as the
	// next after ID, so 2 is what the build by hand has to ask for; Key leaves 3 and 4 empty in
	// both.
	const FieldCase fields[] = {
		{ "ID", 1, Def(DBK_LONG, 0, DBF_UNIQUE), "11111111111141118111111111111112", nullptr },
		{ "Name", 2, Def(DBK_STRING, 40), "11111111111141118111111111111113", "Customer name" },
		{ "Key", 5, Def(DBK_STRING, 32), "11111111111141118111111111111115", nullptr },
	};
	for (const FieldCase& f : fields) {
		VUUID fieldUUID = uuidOf(f.fUUID);
		VRefPtr<CDBQzField> field(customers->CreateField(nullptr, VString(f.fName), f.fDefinition, f.fNumber, &err, nullptr, &fieldUUID), false);
		ASSERT_TRUE(field) << f.fName;
		// Name is the one field with properties in the definition. The others get no SetProperties
		// call at all, since an extra edit could leave a trace that the definition's build does
		// not have.
		if (f.fLabel) {
			ASSERT_EQ(field->SetProperties(bagOf("label", f.fLabel).Get(), nullptr), VE_OK);
		}
	}
	ASSERT_EQ(customers->SetProperties(bagOf("color", "blue").Get(), nullptr), VE_OK);
	tableUUID = uuidOf("44444444444441118111111111111111");
	VRefPtr<CDBQzTable> invoices(byHand->CreateTable(nullptr, VString("Invoices"), 4, &err, &tableUUID), false);
	ASSERT_TRUE(invoices);
	VUUID totalUUID = uuidOf("44444444444441118111111111111112");
	VRefPtr<CDBQzField> total(invoices->CreateField(nullptr, VString("Total"), Def(DBK_REAL), 1, &err, nullptr, &totalUUID), false);
	ASSERT_TRUE(total);

	// Kept as text because it is compared once more after both databases are closed, with the
	// catalog read back from the first pair of files.
	std::string made = DumpCatalog(together.Get());
	EXPECT_EQ(made, DumpCatalog(byHand.Get()));
	EXPECT_EQ(Describe(together.Get()), Describe(byHand.Get()));
	together->Close();
	byHand->Close();

	raw = nullptr;
	ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s1"), fFolder.Path("d1"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> reopened(raw, false);
	EXPECT_EQ(DumpCatalog(reopened.Get()), made);
	reopened->Close();
	for (const char* file : { "d1", "d2" }) {
		// Empty slots get no column: Customers has five slots, but t1 goes from f2 straight to f5.
		// Both queries print into one output, so the second rec begins the columns of t4.
		EXPECT_EQ(RunSQLite3(fFolder.Path(file), "SELECT name FROM pragma_table_info('t1') ORDER BY cid; SELECT name FROM pragma_table_info('t4') ORDER BY cid;"), "rec\nf1\nf2\nf5\nrec\nf1\n") << file;
		EXPECT_EQ(RunSQLite3(fFolder.Path(file), "PRAGMA integrity_check;"), "ok\n") << file;
	}
	// Customers, with number 1, comes last in the definition; a value taken from the last table
	// made would read 1 here.
	EXPECT_EQ(RunSQLite3(fFolder.Path("s1"), "SELECT value FROM qz_info WHERE key = 'table_slots';"), "4\n");
}

// One table of a definition refused by the database as it stands (a name or a number already
// there): none of the definition's tables is made, in memory or in either file.
TEST_F(EngineDefinition, ARefusedTableLeavesEveryTableOfTheDefinitionUnmade)
{
	struct Case {
		const char* fXML;
		VError fError;
		const char* fMessage;
	};
	// In each case B comes first and could be made on its own, so it would remain if tables were
	// kept as they succeed. The refused one follows: the name A is taken, number 1 is taken, or
	// the field name "1F" is invalid. The last shows that a bad field undoes the tables as well.
	const Case cases[] = {
		{ R"(<base><table name="B" id="2"><field name="F"/></table><table name="A" id="3"/></base>)", VE_DBQZ_DUPLICATE_TABLE_NAME, "table \"A\" cannot be made" },
		{ R"(<base><table name="B" id="2"><field name="F"/></table><table name="C" id="1"/></base>)", VE_DBQZ_NUMBER_IN_USE, "table \"C\" cannot be made" },
		{ R"(<base><table name="B" id="2"><field name="F"/></table><table name="C" id="3"><field name="1F"/></table></base>)", VE_DBQZ_INVALID_FIELD_NAME, "field \"C.1F\" cannot be made" },
	};
	int n = 0;
	for (const Case& c : cases) {
		std::string name = std::to_string(++n);
		// A fresh database under its own number for each case, so nothing left by one case can
		// affect the next. The temporary bag behind the dereference lives until the end of the
		// full statement, which covers the call.
		VRefPtr<CDBQzDatabase> database = Make(*ReadDefinition(R"(<base><table name="A" id="1"><field name="F"/></table></base>)"), name);
		ASSERT_TRUE(database);
		VString message;
		// The bag goes to CreateElements without pre-processing, so the refusal comes from the
		// database's own checks against the tables it already holds. Unlike the earlier cases, the
		// whole message is compared.
		EXPECT_EQ(database->CreateElements(nullptr, *ReadDefinition(c.fXML), message), c.fError) << c.fXML;
		EXPECT_EQ(message.ToUTF8(), c.fMessage) << c.fXML;
		EXPECT_EQ(database->CountTables(), 1) << c.fXML;
		database->Close();
		// The structure file still lists A alone, and one field row, A's F. A row left over from B
		// would change either the list or the count.
		EXPECT_EQ(RunSQLite3(fFolder.Path("s" + name), "SELECT group_concat(name) FROM qz_tables; SELECT count(*) FROM qz_fields;"), "A\n1\n") << c.fXML;
		// B would have become t2 in the data file. Finding just t1 shows that the refused
		// definition left no table there either.
		EXPECT_EQ(RunSQLite3(fFolder.Path("d" + name), "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table' AND name LIKE 't%';"), "t1\n") << c.fXML;
	}
}

} // namespace

// A data file that lost its structure gets one made from what it keeps: its tables and fields
// by number, UUID and kind. The data file opens with it; its names are numbers.
TEST_F(EngineDefinition, AStructureMadeFromADataFileOpensIt)
{
	VRefPtr<VValueBag> definition = ReadDefinition(kDefinition);
	VRefPtr<CDBQzDatabase> original = Make(*definition, "1");
	ASSERT_TRUE(original);
	// Numbers and kinds are copied into plain values because the original is closed before the
	// comparison. An empty slot is stored as 0, so for Customers the third and fourth entries are
	// 0.
	std::vector<std::pair<sLONG, std::vector<sLONG>>> kinds;
	for (sLONG t = 1; t <= original->CountTables(); ++t) {
		// Table numbers 2 and 3 are empty in this catalog; they are skipped and get no entry in
		// the list.
		CDBQzTable* table = original->GetTable(t);
		if (!table)
			continue;
		kinds.push_back({ t, {} });
		for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
			VRefPtr<CDBQzField> field(table->RetainField(f), false);
			kinds.back().second.push_back(field ? field->GetKind() : 0);
		}
	}
	original->Close();

	EXPECT_EQ(fManager->GenerateStructureFromData(fFolder.Path("d1"), fFolder.Path("made")), VE_OK);
	CDBQzDatabase* raw = nullptr;
	// The generated structure is opened with the very data file it was made from, so it has to
	// carry UUIDs that the file accepts as its own.
	ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("made"), fFolder.Path("d1"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> made(raw, false);
	for (const auto& [number, fieldKinds] : kinds) {
		SCOPED_TRACE(number);
		CDBQzTable* table = made->GetTable(number);
		ASSERT_TRUE(table);
		// The data file does not keep names, so Customers comes back as "Table_1" and Invoices as
		// "Table_4".
		EXPECT_EQ(table->GetName().ToUTF8(), "Table_" + std::to_string(number));
		for (size_t f = 0; f < fieldKinds.size(); ++f) {
			VRefPtr<CDBQzField> field(table->RetainField(sLONG(f + 1)), false);
			// A missing field counts as 0 here too, so the comparison also fails if the new
			// structure fills a slot that was empty.
			EXPECT_EQ(field ? field->GetKind() : 0, fieldKinds[f]);
		}
	}
	made->Close();

	// An existing structure is never replaced; a structure file is no data file.
	EXPECT_EQ(fManager->GenerateStructureFromData(fFolder.Path("d1"), fFolder.Path("made")), VE_DBQZ_FILE_ALREADY_EXISTS);
	EXPECT_EQ(fManager->GenerateStructureFromData(fFolder.Path("s1"), fFolder.Path("other")), VE_DBQZ_NOT_A_DATA_FILE);
	// The refused call must not leave a started or empty file at the target path; such a leftover
	// would make a later attempt with the same path fail because the file exists.
	EXPECT_FALSE(std::filesystem::exists(fFolder.Path("other")));
}
