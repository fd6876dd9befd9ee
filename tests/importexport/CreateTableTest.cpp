// An import that makes its table: the description the structure is given for the file's
// columns, the names made into names the structure takes, and the columns mapped to the new
// table's fields; a structure that cannot change refuses before anything is read.

#include "IEFixture.h"

#include "support/CatalogHostDatabase.h"

#include "importexport/engine/IE_Records.h"
#include "platform/base/VErrorContext.h"

namespace {

using namespace ietest;
using namespace ulmo;

struct MadeField {
	std::string fName;
	std::string fKind;
	sLONG fLength; // -1: none given
	bool operator==(const MadeField&) const = default;
	friend void PrintTo(const MadeField& inField, std::ostream* outStream) { *outStream << inField.fName << " " << inField.fKind << " " << inField.fLength; }
};

std::vector<MadeField> FieldsOf(const VValueBag& inTable)
{
	std::vector<MadeField> fields;
	for (VIndex i = 1; i <= inTable.GetElementsCount("field"); ++i) {
		const VValueBag* field = inTable.GetNthElement("field", i);
		fields.push_back({ field->GetStringOrDefault("name", VString()).ToUTF8(), field->GetStringOrDefault("kind", VString()).ToUTF8(), field->GetLongOrDefault("limiting_length", -1) });
	}
	return fields;
}

class CreateTable : public IEFiles {
protected:
	// Import settings of no table over the file, analysed, asking for a table to be made.
	std::unique_ptr<IE_Settings> Analysed(const IE_Structure& inStructure, const char* inFile, const char* inTableName, bool inTitles)
	{
		auto settings = std::make_unique<IE_Settings>(0, true, nullptr, &inStructure);
		settings->fFieldDelimiter = "\t";
		settings->fRecordDelimiter = "\r";
		settings->fWithColumnTitles = inTitles;
		settings->fFirstImportedLine = inTitles ? 2 : 1;
		settings->fCreateTable = true;
		settings->fTableName = VString(inTableName);
		EXPECT_TRUE(settings->SetFileAndFormat(PathOf(inFile), kIEFormatText));
		EXPECT_EQ(settings->GetEngine()->OpenInput(), kIEOK);
		(void)settings->GetEngine()->Analyze();
		return settings;
	}
};

TEST_F(CreateTable, TheFileColumnsBecomeFieldsOfNamesTheStructureTakes)
{
	// Titles the structure would refuse: a digit first, a dash, a duplicate (in another case),
	// an empty one, one past 31 characters, one of blanks only.
	WriteBytes(PathOf("orders.txt"), "2nd\tE-mail\tname\tNAME\t\tA very long column title that goes on\t  \r"
									 "x\ta@b.c\t3.5\ttrue\tz\tlong\tq\r");
	FakeStructure structure({});
	structure.fCanCreate = true;
	auto settings = Analysed(structure, "orders.txt", "Order Lines", true);
	ASSERT_EQ(settings->GetImportItems().size(), 7u);

	ASSERT_TRUE(settings->GetEngine()->CreateTableFromItems());
	ASSERT_TRUE(structure.fMade);
	EXPECT_EQ(structure.fMade->GetStringOrDefault("name", VString()).ToUTF8(), "Order Lines");
	// Alpha columns of no width are 80 characters long.
	EXPECT_EQ(FieldsOf(*structure.fMade), (std::vector<MadeField>{ { "_2nd", "alpha", 80 }, { "E_mail", "alpha", 80 }, { "name", "real", -1 },
											  { "NAME_2", "boolean", -1 }, { "Field_5", "alpha", 80 }, { "A very long column title that g", "alpha", 80 },
											  { "Field_7", "alpha", 80 } }));
	// The settings' table is the new one, each column going to its field in order.
	EXPECT_EQ(settings->GetTable(), 2);
	for (size_t i = 0; i < settings->GetImportItems().size(); ++i) {
		const IE_Item& mapping = settings->GetImportItems()[i]->GetItem();
		EXPECT_TRUE(mapping.GetTableNumber() == 2 && mapping.GetField() == sWORD(i + 1)) << i;
	}
}

TEST_F(CreateTable, KindsAndWidthsFollowTheColumns)
{
	// A fixed-width column keeps its width (at most 255); each value kind its field kind, the
	// kinds kept as text as texts.
	struct Case {
		sWORD fKind;
		sWORD fWidth;
		MadeField fField;
	};
	const Case kCases[] = {
		{ kIEKindAlpha, 12, { "C", "alpha", 12 } },
		{ kIEKindAlpha, 4000, { "C", "alpha", 255 } },
		{ kIEKindText, 0, { "C", "text", -1 } },
		{ 24, 0, { "C", "text", -1 } },
		{ kIEKindDate, 0, { "C", "date", -1 } },
		{ kIEKindTime, 0, { "C", "time", -1 } },
		{ kIEKindLong, 0, { "C", "long", -1 } },
		{ kIEKindLong64, 0, { "C", "long8", -1 } },
		{ kIEKindInteger, 0, { "C", "integer", -1 } },
		{ kIEKindPicture, 0, { "C", "picture", -1 } },
		{ kIEKindBlob, 0, { "C", "blob", -1 } },
	};
	for (const Case& c : kCases) {
		FakeStructure structure({});
		structure.fCanCreate = true;
		IE_Settings settings(0, true, nullptr, &structure);
		settings.fCreateTable = true;
		settings.SetFilePath(PathOf("fixed.txt"));
		ASSERT_TRUE(settings.SetFileAndFormat(PathOf("fixed.txt"), kIEFormatFixedText));
		settings.AddImportItem(c.fKind, VString("C"), c.fWidth);
		ASSERT_TRUE(settings.GetEngine()->CreateTableFromItems()) << c.fKind;
		EXPECT_EQ(FieldsOf(*structure.fMade), std::vector<MadeField>{ c.fField }) << c.fKind << " " << c.fWidth;
		// Without a name of its own the table takes the file's.
		EXPECT_EQ(structure.fMade->GetStringOrDefault("name", VString()).ToUTF8(), "fixed");
	}
}

TEST_F(CreateTable, NoTableIsMadeWhereTheStructureCannotChangeOrRefuses)
{
	WriteBytes(PathOf("rows.txt"), "a\t1\rb\t2\r");
	for (bool canCreate : { false, true }) {
		FakeStructure structure({});
		structure.fCanCreate = canCreate;
		VString why;
		if (canCreate) // the structure refuses the table: a second one
			(void)structure.CreateTable(VValueBag(), why);
		auto settings = Analysed(structure, "rows.txt", "Rows", false);
		StErrorContextInstaller errors(false);
		EXPECT_FALSE(settings->GetEngine()->CreateTableFromItems()) << canCreate;
		EXPECT_EQ(settings->GetTable(), 0);
		for (const auto& item : settings->GetImportItems())
			EXPECT_FALSE(item->GetItem().IsMapped());
		EXPECT_NE(errors.GetLastError(), VE_OK) << canCreate;
	}
}

// The same on a real structure: a compiled one refuses (kind 16) and keeps its tables; once it
// runs interpreted the table is made with the file's columns as its fields.
TEST_F(CreateTable, ACompiledDatabaseRefusesANewTableAndAnInterpretedOneMakesIt)
{
	WriteBytes(PathOf("rows.txt"), "Word\tCount\ra\t1\rb\t2\r");
	qztest::CatalogHostDatabase host("qz-ie-catalog");
	host.Open();
	ASSERT_TRUE(host.GetHost());
	IE_DatabaseStructure structure(host.GetHost());
	const sWORD tables = structure.CountTables();
	host.GetHost()->SetCompiled(true);
	EXPECT_FALSE(structure.CanCreateTables());
	{
		auto settings = Analysed(structure, "rows.txt", "Counted Words", true);
		StErrorContextInstaller errors(false);
		EXPECT_FALSE(settings->GetEngine()->CreateTableFromItems());
		EXPECT_NE(errors.GetLastError(), VE_OK) << "reported";
		EXPECT_EQ(settings->GetTable(), 0);
		EXPECT_EQ(structure.CountTables(), tables) << "no table made";
	}
	host.GetHost()->SetCompiled(false);
	ASSERT_TRUE(structure.CanCreateTables());
	auto settings = Analysed(structure, "rows.txt", "Counted Words", true);
	ASSERT_TRUE(settings->GetEngine()->CreateTableFromItems());
	const sWORD made = settings->GetTable();
	EXPECT_GT(made, tables);
	EXPECT_EQ(structure.GetTableName(made).ToUTF8(), "Counted Words");
	ASSERT_EQ(structure.CountFields(made), 2);
	const char* const kNames[] = { "Word", "Count" };
	for (sWORD f = 1; f <= 2; ++f) {
		sWORD kind = -1;
		sWORD length = 0;
		VString name;
		ASSERT_TRUE(structure.GetField(made, f, &kind, &length, &name));
		EXPECT_EQ(name.ToUTF8(), kNames[f - 1]);
		if (f == 1)
			EXPECT_EQ(kind, kIEKindAlpha);
		else
			EXPECT_TRUE(kind == kIEKindReal || kind == kIEKindLong) << "a number column: " << kind;
		EXPECT_TRUE(settings->GetImportItems()[size_t(f - 1)]->GetItem().GetTableNumber() == made && settings->GetImportItems()[size_t(f - 1)]->GetItem().GetField() == f);
	}
}

} // namespace
