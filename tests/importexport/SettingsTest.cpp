// The settings of a run read from and written to the settings bag, and from the older
// binary block.

#include "IEFixture.h"

#include "importexport/engine/CODBC_IE.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"

namespace {

using namespace ietest;
using namespace ulmo;

// Field 1 is an alpha of 20 characters and field 2 a long. The tests lean on both facts: 20 is the
// width a column without one gets, and a number such as 9 names a field the structure lacks.
const FakeStructure kTwoFields({ { kIEKindAlpha, 20, "Name" }, { kIEKindLong, 0, "Count" } });

// Parses settings XML through the same entry point a run uses, passing the length without the
// closing zero. The reference pointer takes over the returned bag without retaining it again, and
// a parse that fails shows the XML in the message.
VRefPtr<VValueBag> BagOf(const char* inXML)
{
	VRefPtr<VValueBag> bag(ReadSettingsBag(nullptr, inXML, std::strlen(inXML)), false);
	EXPECT_TRUE(bag) << inXML;
	return bag;
}

// Writes the settings to a fresh bag and dumps it under the settings' root name, so a test can
// look for one attribute in the text instead of walking the bag. The search sees only what
// WriteToBag wrote, nothing left from the bag the settings were read from.
std::string XMLOf(const IE_Settings& inSettings)
{
	VValueBag bag;
	inSettings.WriteToBag(bag);
	VString text;
	bag.DumpXML(text, VString(kIESettingsRoot), false);
	return text.ToUTF8();
}

// The import's XML options: validation and the alternate DTD read and written back; an
// export writes neither.
TEST(IESettingsBag, TheImportsValidationOptionsGoBothWays)
{
	// fValidate and fAlternate are what the settings hold after reading; fWritten is looked for in
	// what they write, and fWrittenFound says whether it must be there or must be missing.
	struct Case {
		bool fImport;
		const char* fXML;
		bool fValidate;
		const char* fAlternate;
		const char* fWritten;
		bool fWrittenFound;
	};
	// The third row gives no options at all: validation is then false, yet an import still writes
	// it out as "false". The last row is an export: it reads the option as true but must not write
	// it, so the row searches for the bare attribute name, which would match whatever value was
	// written.
	const Case kCases[] = {
		{ true, "<xml_settings validate_xml=\"true\" import_alternate_dtd=\"/data/rows.dtd\"/>", true, "/data/rows.dtd", "import_alternate_dtd=\"/data/rows.dtd\"", true },
		{ true, "<xml_settings validate_xml=\"true\"/>", true, "", "validate_xml=\"true\"", true },
		{ true, "", false, "", "validate_xml=\"false\"", true },
		{ false, "<xml_settings validate_xml=\"true\"/>", true, "", "validate_xml", false },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fXML);
		std::string xml = std::string("<?xml version=\"1.0\"?><settings-import-export format=\"XML\">") + c.fXML + "</settings-import-export>";
		VRefPtr<VValueBag> bag = BagOf(xml.c_str());
		IE_Settings settings(1, c.fImport, nullptr, &kTwoFields);
		ASSERT_TRUE(settings.ReadFromBag(*bag));
		EXPECT_EQ(settings.fValidateXML, c.fValidate);
		EXPECT_EQ(settings.fAlternateDTD.ToUTF8(), c.fAlternate);
		EXPECT_EQ(XMLOf(settings).find(c.fWritten) != std::string::npos, c.fWrittenFound) << XMLOf(settings);
	}
}

TEST(IESettingsBag, EnumerationsReadEveryNameAndWriteTheFirst)
{
	// The three numbers are the values expected after reading, with 0 for an attribute that is
	// missing or has a name the settings don't know.
	struct Case {
		const char* fAttributes;
		sLONG fFormat;
		sLONG fPlatform;
		sWORD fMode;
		const char* fWritten; // in what the settings write
	};
	// "windows" and "win" both read as platform 2, and only "win" is written. The unknown
	// "nowhere" falls back to 0 and doesn't make the read fail. In the last row "dbf" gives format
	// 0, because the name known to the settings is in capitals, and the missing platform is
	// written as "automatic".
	const Case kCases[] = {
		{ "platform=\"windows\"", 0, 2, 0, "platform=\"win\"" },
		{ "platform=\"win\" format=\"SYLK\"", 3, 2, 0, "format=\"SYLK\"" },
		{ "platform=\"nowhere\" format=\"DIFF\" import_mode=\"replace\"", 2, 0, 1, "import_mode=\"replace\"" },
		{ "format=\"dbf\" import_mode=\"update\"", 0, 0, 2, "platform=\"automatic\"" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fAttributes);
		std::string xml = std::string("<?xml version=\"1.0\"?><settings-import-export ") + c.fAttributes + "/>";
		VRefPtr<VValueBag> bag = BagOf(xml.c_str());
		IE_Settings settings(1, true, nullptr, &kTwoFields);
		ASSERT_TRUE(settings.ReadFromBag(*bag));
		EXPECT_EQ(settings.fFormat, c.fFormat);
		EXPECT_EQ(settings.fPlatform, c.fPlatform);
		EXPECT_EQ(settings.fImportMode, c.fMode);
		EXPECT_NE(XMLOf(settings).find(c.fWritten), std::string::npos) << XMLOf(settings);
	}
}

TEST(IESettingsBag, DelimitersAreUpToThreeCodes)
{
	struct Case {
		const char* fCodes;
		std::string fBytes;
	};
	// Codes are decimal and separated by blanks, one byte each. Of "1 2 3 4" the fourth is
	// dropped. In "44 300 44" the 300 doesn't fit a byte and ends the list there: had it only been
	// skipped, the result would be two commas. An empty attribute gives an empty delimiter.
	const Case kCases[] = { { "13 10", "\r\n" }, { "9", "\t" }, { "1 2 3 4", "\x01\x02\x03" }, { "44 300 44", "," }, { "", "" } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fCodes);
		std::string xml = std::string("<?xml version=\"1.0\"?><settings-import-export><text_settings delimiter_record=\"") + c.fCodes + "\"/></settings-import-export>";
		IE_Settings settings(1, false, nullptr, &kTwoFields);
		// The bag is a temporary that goes at the end of this statement, so the checks below look
		// only at what the settings took from it.
		ASSERT_TRUE(settings.ReadFromBag(*BagOf(xml.c_str())));
		EXPECT_EQ(settings.fRecordDelimiter, c.fBytes);
	}
}

TEST(IESettingsBag, AnEmptyEncodingIsTheFormatsOwn)
{
	struct Case {
		const char* fFormat;
		const char* fEncoding;
	};
	// The attribute is present but empty in each case, so the name has to come from the format:
	// one default isn't shared by all, as SYLK gives "macintosh" where text gives "UTF-8".
	const Case kCases[] = { { "DBF", "IBM437" }, { "DIFF", "IBM437" }, { "text", "UTF-8" }, { "SYLK", "macintosh" } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fFormat);
		std::string xml = std::string("<?xml version=\"1.0\"?><settings-import-export encoding=\"\" format=\"") + c.fFormat + "\"/>";
		IE_Settings settings(1, false, nullptr, &kTwoFields);
		ASSERT_TRUE(settings.ReadFromBag(*BagOf(xml.c_str())));
		EXPECT_EQ(settings.fEncoding.ToUTF8(), c.fEncoding);
	}
}

TEST(IESettingsBag, AnItemOfAMissingFieldReadsBackAsAVariable)
{
	// The first element names a field that exists, the second a field number the structure lacks
	// but with a name to fall back on, the third a variable with no table or field at all.
	VRefPtr<VValueBag> bag = BagOf("<?xml version=\"1.0\"?><settings-import-export table_no=\"1\">"
								   "<field table_no=\"1\" field_no=\"2\" kind=\"int32\"/><field table_no=\"1\" field_no=\"9\" name=\"vGone\" kind=\"real\"/>"
								   "<field name=\"vCount\" kind=\"int16\" fixed_size=\"4\"/></settings-import-export>");
	IE_Settings settings(1, false, nullptr, &kTwoFields);
	ASSERT_TRUE(settings.ReadFromBag(*bag));
	// The columns are not part of ReadFromBag: they are read by a second call on the same bag,
	// after the settings have been read.
	settings.ReadExportItems(*bag);
	IE_FieldList& items = settings.GetExportItems();
	ASSERT_EQ(items.size(), 3u);
	EXPECT_TRUE(items[0]->GetItem().IsField());
	EXPECT_EQ(items[0]->GetItem().GetField(), 2);
	EXPECT_EQ(items[0]->GetKind(), kIEKindLong);
	EXPECT_TRUE(items[1]->GetItem().IsVariable());
	EXPECT_EQ(items[1]->GetItem().GetName().ToUTF8(), "vGone");
	EXPECT_EQ(items[1]->GetKind(), kIEKindReal);
	EXPECT_EQ(items[2]->GetItem().GetName().ToUTF8(), "vCount");
	std::string written = XMLOf(settings);
	EXPECT_NE(written.find("name=\"vGone\""), std::string::npos) << written;
	// Once the item has become a variable, its old field number must not be written, or the next
	// read would meet the missing field again.
	EXPECT_EQ(written.find("field_no=\"9\""), std::string::npos) << written;
}

// A fixed-width import's columns are written with their widths in the file and read back so;
// a column with no width takes its field's length. (Written as the fields' lengths, the
// editor's run read a file of 10-character names as 20-character ones.)
TEST(IESettingsBag, AFixedWidthImportsColumnsKeepTheirWidths)
{
	IE_Settings written(1, true, nullptr, &kTwoFields);
	written.fFormat = kIEFormatFixedText;
	// Both columns are mapped to field 1, whose length is 20. The first has a width of its own,
	// 10, and must keep it; the second has 0, which means none given, and so comes back as 20.
	written.AddImportItem(kIEKindAlpha, VString(), 10)->SetItem(IE_Item(1, 1, VString()));
	written.AddImportItem(kIEKindAlpha, VString(), 0)->SetItem(IE_Item(1, 1, VString()));
	VValueBag bag;
	written.WriteToBag(bag);
	IE_Settings read(1, true, nullptr, &kTwoFields);
	ASSERT_TRUE(read.ReadFromBag(bag));
	read.ReadImportItems(bag);
	// Comparing the whole list checks the number of columns and their order along with the widths.
	std::vector<sWORD> widths;
	for (auto& item : read.GetImportItems())
		widths.push_back(item->GetWidth());
	EXPECT_EQ(widths, (std::vector<sWORD>{ 10, 20 })) << XMLOf(written);
}

// A "field" element a method writes without a kind: an export column is of its field's kind
// (a real written as alpha lost its value in an own record file or ODBC table), a variable's
// is alpha, and an import column keeps the kind the file's analysis found.
TEST(IESettingsBag, AnItemGivingNoKindTakesItsFieldsOrItsColumns)
{
	// The fields' kinds all differ, so a column that takes the wrong field's kind, or a fixed
	// default, shows up in the lists below.
	const FakeStructure kinds({ { kIEKindAlpha, 20, "Name" }, { kIEKindReal, 0, "Score" }, { kIEKindDate, 0, "Since" }, { kIEKindPicture, 0, "Photo" } });
	VRefPtr<VValueBag> bag = BagOf("<?xml version=\"1.0\"?><settings-import-export table_no=\"1\">"
								   "<field table_no=\"1\" field_no=\"2\"/><field table_no=\"1\" field_no=\"3\"/><field table_no=\"1\" field_no=\"4\"/>"
								   "<field name=\"vNote\"/><field table_no=\"1\" field_no=\"2\" kind=\"alpha\"/></settings-import-export>");
	IE_Settings exporting(1, false, nullptr, &kinds);
	ASSERT_TRUE(exporting.ReadFromBag(*bag));
	exporting.ReadExportItems(*bag);
	std::vector<sWORD> found;
	for (auto& item : exporting.GetExportItems())
		found.push_back(item->GetKind());
	// The first three take real, date and picture from fields 2, 3 and 4. The variable has no
	// field to ask and is alpha. The last element names field 2 again but gives a kind, and the
	// kind given wins over the field's real.
	EXPECT_EQ(found, (std::vector<sWORD>{ kIEKindReal, kIEKindDate, kIEKindPicture, kIEKindAlpha, kIEKindAlpha }));

	IE_Settings importing(1, true, nullptr, &kinds);
	ASSERT_TRUE(importing.ReadFromBag(*bag));
	// These two stand for the columns an analysis found, so they have to be there before
	// ReadImportItems runs. The first two elements then map them without changing long and boolean
	// to their fields' kinds.
	importing.AddImportItem(kIEKindLong, VString("count"), 0);
	importing.AddImportItem(kIEKindBoolean, VString("flag"), 0);
	importing.ReadImportItems(*bag);
	found.clear();
	for (auto& item : importing.GetImportItems())
		found.push_back(item->GetKind());
	// The bag has five elements for two columns, so the last three make columns of their own. With
	// no kind given those are alpha, even the third, whose field is a picture: an import doesn't
	// take the kind from the field.
	EXPECT_EQ(found, (std::vector<sWORD>{ kIEKindLong, kIEKindBoolean, kIEKindAlpha, kIEKindAlpha, kIEKindAlpha }));
}

// Each export column loads the value of its own target's kind: a field, a variable, nothing;
// a column given another target becomes one of that kind, keeping its options. An ODBC
// export's columns each write the table's column of their position, whatever feeds them.
TEST(IESettingsBag, ExportColumnsAreOfTheirTargetsKinds)
{
	// One element for each sort of target, in order: a field, a variable, and neither. The field's
	// element also carries a kind and a format, which must survive the change of target further
	// down.
	const char* kItems = "<?xml version=\"1.0\"?><settings-import-export table_no=\"1\">"
						 "<field table_no=\"1\" field_no=\"2\" kind=\"int32\" fixed_size=\"6\" value_format=\"###\"/>"
						 "<field name=\"vTag\" kind=\"alpha\"/><field kind=\"alpha\"/></settings-import-export>";
	VRefPtr<VValueBag> bag = BagOf(kItems);
	IE_Settings settings(1, false, nullptr, &kTwoFields);
	ASSERT_TRUE(settings.ReadFromBag(*bag));
	settings.ReadExportItems(*bag);
	IE_FieldList& items = settings.GetExportItems();
	ASSERT_EQ(items.size(), 3u);
	// The class of the item decides where its value is loaded from, which is why the classes are
	// checked and not just the targets.
	EXPECT_TRUE(dynamic_cast<IE_CritField*>(items[0].get()));
	EXPECT_TRUE(dynamic_cast<IE_VarField*>(items[1].get()));
	EXPECT_TRUE(dynamic_cast<IE_DummyField*>(items[2].get()));
	// Between records nothing loads.
	for (auto& item : items) {
		// An empty source with row 0 is the state between records. Each class has to accept it and
		// report no rows, without reaching for a record that isn't there.
		item->LoadValue(IE_ExportSource(), 0);
		EXPECT_EQ(item->CountRows(), 0u) << item->GetTitle().ToUTF8();
	}

	// MapListItem works on the list and a position because it may put another object in that
	// place. Read the item from the list again after the call; a pointer taken before may no
	// longer be the column.
	MapListItem(items, 0, IE_Item(0, 0, VString("vCount")));
	ASSERT_TRUE(dynamic_cast<IE_VarField*>(items[0].get()));
	EXPECT_EQ(items[0]->GetItem().GetName().ToUTF8(), "vCount");
	// The kind stays long, as the bag gave it, although a variable read without a kind would be
	// alpha: the options belong to the column, not to its target.
	EXPECT_EQ(items[0]->GetKind(), kIEKindLong);
	EXPECT_EQ(items[0]->GetFormat().ToUTF8(), "###");
	MapListItem(items, 2, IE_Item(1, 1, VString()));
	ASSERT_TRUE(dynamic_cast<IE_CritField*>(items[2].get()));
	EXPECT_EQ(items[2]->GetItem().GetField(), 1);
	MapListItem(items, 1, IE_Item());
	EXPECT_TRUE(dynamic_cast<IE_DummyField*>(items[1].get()));

	IE_Settings odbc(1, false, nullptr, &kTwoFields);
	ASSERT_TRUE(odbc.ReadFromBag(*bag));
	// The format goes in before the items are read, since it selects their class: the same bag
	// gave field, variable and dummy items for the settings above and gives ODBC columns here.
	odbc.fFormat = kIEFormatODBC;
	odbc.ReadExportItems(*bag);
	IE_FieldList& columns = odbc.GetExportItems();
	ASSERT_EQ(columns.size(), 3u);
	for (size_t c = 0; c < columns.size(); ++c) {
		const auto* column = dynamic_cast<IE_ODBCBaseField*>(columns[c].get());
		ASSERT_TRUE(column) << c;
		// ODBC columns count from 1, so the item at index 0 writes column 1.
		EXPECT_EQ(column->GetODBCColumn(), sWORD(c + 1));
	}
	// Kept as a plain pointer to compare identity. Unlike the mapping above, giving an ODBC column
	// another target must leave the same object in place, or its column number would be lost.
	IE_Field* kept = columns[2].get();
	MapListItem(columns, 2, IE_Item(1, 2, VString()));
	EXPECT_EQ(columns[2].get(), kept) << "the column stays, fed by the field";
	EXPECT_TRUE(columns[2]->GetItem().IsField());

	IE_Settings import(1, true, nullptr, &kTwoFields);
	EXPECT_TRUE(dynamic_cast<IE_StreamField*>(import.AddImportItem(kIEKindAlpha, VString("C1"), 0)));
}

// The older binary block, written as a test builds it: big-endian when inBig.
class LegacyBlock {
public:
	explicit LegacyBlock(bool inBig)
		: fBig(inBig)
	{
	}
	// Appends the bytes as they are, whatever the byte order. It is for single-byte values and for
	// groups that are bytes in both orders, such as the delimiters.
	LegacyBlock& Bytes(std::initializer_list<int> inBytes)
	{
		for (int b : inBytes)
			fBytes.push_back(char(b));
		return *this;
	}
	// Appends the low inSize bytes of the value in the block's order. For 7 in 4 bytes, big-endian
	// shifts by 24, 16, 8 and 0 and gives 00 00 00 07; little-endian shifts by 0, 8, 16 and 24 and
	// gives 07 00 00 00.
	LegacyBlock& Number(uLONG inValue, int inSize)
	{
		for (int i = 0; i < inSize; ++i)
			fBytes.push_back(char((inValue >> (8 * (fBig ? inSize - 1 - i : i))) & 0xFF));
		return *this;
	}
	// A string is its count of characters in 4 bytes, then, unless it is empty, the number 2 in 4
	// bytes, the characters in 2 bytes each and a 2-byte zero that the count leaves out. "out.txt"
	// thus takes 4 + 4 + 14 + 2 = 24 bytes, and an empty string only 4.
	LegacyBlock& String(const char* inText)
	{
		sLONG n = sLONG(std::strlen(inText));
		Number(uLONG(n), 4);
		if (n == 0)
			return *this;
		Number(2, 4);
		// The cast to an unsigned byte keeps a character above 0x7F from being sign-extended into
		// the high byte of its unit.
		for (const char* c = inText; *c; ++c)
			Number(uBYTE(*c), 2);
		return Number(0, 2);
	}
	const std::string& Get() const { return fBytes; }

private:
	bool fBig;
	std::string fBytes;
};

// A block of version 1 of a text export of table 2 to "out.txt" with one field item.
LegacyBlock TextBlock(bool inBig)
{
	LegacyBlock block(inBig);
	// The version stands at offsets 4 and 5, after four zero bytes, and the byte order flag at
	// offset 6. The version is therefore itself a number in the order that a later byte tells.
	block.Bytes({ 0, 0, 0, 0 }).Number(1, 2).Bytes({ inBig ? 1 : 0 }).Number(2, 2).Bytes({ 0 }).Number(0, 2).Number(0, 2);
	block.Bytes({ 2 }).Bytes({ 32, 0, 0, 0 }).Bytes({ 0, 0, 0, 0 }).Bytes({ 0, 0, 0, 0 }); // display, paddings
	// Each delimiter has a fixed room of 4 bytes filled up with zeros: 44 0 0 0 reads back as ","
	// and 13 10 0 0 as CR LF.
	block.Bytes({ 44, 0, 0, 0 }).Bytes({ 13, 10, 0, 0 }).Bytes({ 0, 0, 0, 0 }); // delimiters
	block.Bytes({ 0, 3, 0 }); // platform unix
	block.Bytes({ 0, 0, 0, 1, 0, 0 }); // all records
	block.Bytes({ 0, 1, 0 }).Number(1, 4).String("").Bytes({ 0 });
	block.Number(0, 2).String("");
	block.String("out.txt").Bytes({ 1 });
	block.Number(1, 2).Number(2, 2).Number(3, 2).Bytes({ 9 }).Number(0, 2).String("").Number(0, 2);
	return block;
}

TEST(IELegacySettings, TheByteOrderFlagGovernsEveryNumber)
{
	for (bool big : { true, false }) {
		SCOPED_TRACE(big ? "big-endian" : "little-endian");
		LegacyBlock block = TextBlock(big);
		for (bool unicode : { true, false }) {
			VValueBag bag;
			ASSERT_TRUE(ReadLegacySettings(nullptr, block.Get().data(), block.Get().size(), unicode, bag));
			// The settings start with table 0, so the 2 expected below can only have come from the
			// block.
			IE_Settings settings(0, false, nullptr, &kTwoFields);
			ASSERT_TRUE(settings.ReadFromBag(bag));
			EXPECT_EQ(settings.fTable, 2);
			EXPECT_EQ(settings.fPlatform, 3);
			EXPECT_EQ(settings.fFieldDelimiter, ",");
			EXPECT_EQ(settings.fRecordDelimiter, "\r\n");
			// These follow many numbers and strings of the block. A single number taken in the
			// wrong order would shift the reads after it, so the late values check the early ones
			// too.
			EXPECT_TRUE(settings.fAllRecords);
			EXPECT_TRUE(settings.fWithColumnTitles);
			EXPECT_EQ(settings.GetFilePath(), "out.txt");
			EXPECT_EQ(settings.fWithBOM, unicode) << "the mark follows the Unicode mode";
			ASSERT_EQ(bag.GetElementsCount("field"), 1);
			// Elements of a bag are counted from 1.
			EXPECT_EQ(bag.GetNthElement("field", 1)->GetStringOrDefault("kind", VString()).ToUTF8(), "int32");
		}
	}
}

TEST(IELegacySettings, CountsPastTheBlockEndTheReadWithoutAllocating)
{
	// The reads below are meant to fail, and the errors they may raise must stay within this test,
	// since the program fails a test that leaves errors behind.
	StErrorContextInstaller errors(false);
	LegacyBlock good = TextBlock(true);
	// The file path's count made 2^31 - 1 characters: the block cannot hold them.
	std::string block = good.Get();
	// These are the first 8 bytes of the path's string in big-endian order, its count 7 and the
	// number 2. The length is given because the pattern holds zero bytes, at which a plain C
	// string would end.
	size_t at = block.find(std::string("\0\0\0\x07\0\0\0\x02", 8));
	ASSERT_NE(at, std::string::npos);
	// Only the count is replaced, so the block keeps its size and just claims more characters than
	// follow. The new bytes hold no zero, so the literal is taken as exactly 4 bytes.
	block.replace(at, 4, "\x7F\xFF\xFF\xFF");
	VValueBag bag;
	EXPECT_FALSE(ReadLegacySettings(nullptr, block.data(), block.size(), true, bag));
	// Every shorter block fails or reads, never past its end.
	for (size_t length = 0; length < good.Get().size(); ++length) {
		VValueBag part;
		EXPECT_FALSE(ReadLegacySettings(nullptr, good.Get().data(), length, true, part)) << length;
	}
	// A version outside 1 to 3.
	std::string version = good.Get();
	// Offset 5 is the low byte of the big-endian version, so 1 becomes 4, the first number past
	// the range.
	version[5] = 4;
	EXPECT_FALSE(ReadLegacySettings(nullptr, version.data(), version.size(), true, bag));
}

TEST(IESettingsBag, AMarkedUTF16BlockReadsAsTheXML)
{
	const char16_t kText[] = u"\uFEFF<?xml version=\"1.0\"?><settings-import-export format=\"SYLK\"/>";
	std::string little;
	// The units are split by hand, low byte first, so the bytes are little-endian on any machine.
	// The mark U+FEFF becomes FF FE, from which the reader can tell the set, as the call passes no
	// encoding.
	for (const char16_t* c = kText; *c; ++c) {
		little.push_back(char(*c & 0xFF));
		little.push_back(char(*c >> 8));
	}
	VRefPtr<VValueBag> bag(ReadSettingsBag(nullptr, little.data(), little.size()), false);
	ASSERT_TRUE(bag);
	EXPECT_EQ(bag->GetStringOrDefault("format", VString()).ToUTF8(), "SYLK");
}

TEST(ODBCNames, EveryNameIsQuotedWithItsQuoteDoubled)
{
	struct Case {
		const char* fName;
		char fQuote;
		const char* fQuoted;
	};
	// The second name keeps its inner quote doubled, so everything after it remains part of the
	// one name. The third shows that a name already in quotes is not recognised as such: its own
	// quotes are doubled and new ones put around.
	const Case kCases[] = {
		{ "people", '"', "\"people\"" },
		{ "t\"; DROP TABLE x; --", '"', "\"t\"\"; DROP TABLE x; --\"" },
		{ "\"already\"", '"', "\"\"\"already\"\"\"" },
		{ "a`b", '`', "`a``b`" },
	};
	for (const Case& c : kCases) {
		VString quoted;
		ASSERT_TRUE(CODBC_IE::QuoteName(VString(c.fName), c.fQuote, quoted)) << c.fName;
		EXPECT_EQ(quoted.ToUTF8(), c.fQuoted);
	}
	VString quoted;
	// An empty name is refused instead of being turned into a pair of quotes.
	EXPECT_FALSE(CODBC_IE::QuoteName(VString(), '"', quoted));
}

// A form's objects give the export its columns and the import's columns their mappings, in
// the form's order.
struct Mapped {
	sWORD fKind;
	std::string fTitle;
	sWORD fTable;
	sWORD fField;
	std::string fVariable;
	// Comparison of whole vectors goes through this, and PrintTo below makes the test library show
	// a differing item as text instead of raw bytes.
	bool operator==(const Mapped&) const = default;
	friend void PrintTo(const Mapped& inItem, std::ostream* outStream)
	{
		*outStream << inItem.fKind << " " << inItem.fTitle << " " << inItem.fTable << "/" << inItem.fField << " " << inItem.fVariable;
	}
};

std::vector<Mapped> MappedItems(const IE_FieldList& inItems)
{
	std::vector<Mapped> items;
	for (const auto& item : inItems)
		items.push_back({ item->GetKind(), item->GetTitle().ToUTF8(), item->GetItem().GetTableNumber(), item->GetItem().GetField(), item->GetItem().GetName().ToUTF8() });
	return items;
}

TEST(IESettings, AFormsObjectsGiveTheItems)
{
	// The second field, a variable of kind 5, a field the structure lacks, the first field
	// named with the form's table (0: the settings' table), a real variable.
	const std::vector<IE_FormObject> kObjects = {
		{ 1, 2, VString(), kIEKindAlpha }, { 0, 0, VString("vTag"), 5 }, { 1, 9, VString(), kIEKindAlpha }, { 0, 1, VString(), kIEKindAlpha }, { 0, 0, VString("vRate"), kIEKindReal }
	};
	IE_Settings exportSettings(1, false, nullptr, &kTwoFields);
	// Five objects give four items, because the field the structure lacks is left out. The item
	// for Count is long although its object says alpha: an existing field's own kind wins. The
	// variable's kind 5 becomes alpha, while a real variable stays real.
	exportSettings.BuildExportItemsFromForm(kObjects);
	EXPECT_EQ(MappedItems(exportSettings.GetExportItems()), (std::vector<Mapped>{ { kIEKindLong, "Count", 1, 2, "" }, { kIEKindAlpha, "vTag", 0, 0, "vTag" },
															  { kIEKindAlpha, "Name", 1, 1, "" }, { kIEKindReal, "vRate", 0, 0, "vRate" } }));
	// Items given already stay as they are.
	exportSettings.BuildExportItemsFromForm({ { 1, 1, VString(), kIEKindAlpha } });
	EXPECT_EQ(exportSettings.GetExportItems().size(), 4u);

	// Import: each object maps the next column, until the columns or the objects run out.
	for (size_t columns : { size_t(2), size_t(6) }) {
		IE_Settings importSettings(1, true, nullptr, &kTwoFields);
		for (size_t c = 0; c < columns; ++c)
			importSettings.AddImportItem(kIEKindAlpha, VString(("C" + std::to_string(c + 1)).c_str()), 0);
		// Mapping sets only the targets. C1 stays alpha though it now feeds the long field Count,
		// and C3 takes field 9, which the export above left out, so the objects after it keep
		// their columns.
		importSettings.MapImportItemsFromForm(kObjects);
		std::vector<Mapped> expected = { { kIEKindAlpha, "C1", 1, 2, "" }, { kIEKindAlpha, "C2", 0, 0, "vTag" }, { kIEKindAlpha, "C3", 1, 9, "" },
			{ kIEKindAlpha, "C4", 1, 1, "" }, { kIEKindAlpha, "C5", 0, 0, "vRate" }, { kIEKindAlpha, "C6", 0, 0, "" } };
		// With two columns only C1 and C2 are expected and the other objects are unused. With six,
		// the five objects run out and C6 remains without a target.
		expected.resize(columns);
		EXPECT_EQ(MappedItems(importSettings.GetImportItems()), expected) << columns;
	}
}

TEST_F(IEFiles, AnImportFileBecomesTheSourceOnlyWhenItIsThere)
{
	// The two files are of different formats, so the engine's format tells which of them is the
	// source at each step.
	WriteBytes(PathOf("one.slk"), "ID;P\r\nC;Y1;X1;K\"Ann\"\r\nE\r\n");
	WriteBytes(PathOf("two.txt"), "Bob\t2\rCy\t3\r");
	FakeStructure structure({});
	IE_Settings settings(0, true, nullptr, &structure);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r";
	ASSERT_TRUE(settings.SetImportFile(PathOf("one.slk"), false));
	EXPECT_EQ(settings.GetEngine()->GetFormat(), kIEFormatSYLK);
	ASSERT_TRUE(settings.SetImportFile(PathOf("two.txt"), false));
	EXPECT_EQ(settings.GetEngine()->GetFormat(), kIEFormatText);
	EXPECT_EQ(settings.GetFilePath(), PathOf("two.txt"));
	for (const bool fromLanguage : { false, true }) {
		// What the language is told of the missing file is not this test's.
		StErrorContextInstaller errors(false);
		// The missing file must leave the path and the engine alone, whether the call comes from
		// the language or not. Dropping the old engine before the new file is known to open would
		// break the checks that follow.
		EXPECT_FALSE(settings.SetImportFile(PathOf("none.txt"), fromLanguage));
		EXPECT_EQ(settings.GetFilePath(), PathOf("two.txt")) << "the source read before stays";
		ASSERT_TRUE(settings.GetEngine());
		EXPECT_EQ(settings.GetEngine()->GetFormat(), kIEFormatText);
	}
	// The format the settings give reads the file when it can.
	settings.fFormat = kIEFormatText;
	ASSERT_TRUE(settings.SetImportFile(PathOf("one.slk"), false, true));
	EXPECT_EQ(settings.GetEngine()->GetFormat(), kIEFormatText);
	ASSERT_TRUE(settings.SetImportFile(PathOf("one.slk"), false));
	EXPECT_EQ(settings.GetEngine()->GetFormat(), kIEFormatSYLK) << "else the engine that takes it";
}

} // namespace

TEST(IESettings, EachFormatOffersItsEncodingsAndPlatforms)
{
	struct FormatCase {
		sLONG fFormat;
		bool fEnabled[2]; // import, export
		bool fShown[2];
		const char* fPlatforms[2]; // the platforms 0 to 4 offered: 'x' offered, '-' not
	};
	// The strings are read by position: position 0 is the automatic platform, so "-xxx-" offers
	// platforms 1 to 3 but not automatic. DIF and SYLK refuse it for imports and accept it for
	// exports, and XML offers a choice only for exports.
	const FormatCase kCases[] = {
		{ kIEFormatText, { true, true }, { true, true }, { "xxxxx", "xxxxx" } },
		{ kIEFormatFixedText, { true, true }, { true, true }, { "xxxxx", "xxxxx" } },
		{ kIEFormatDIF, { false, false }, { true, true }, { "-xxx-", "xxxx-" } },
		{ kIEFormatSYLK, { true, true }, { true, true }, { "-xxx-", "xxxx-" } },
		{ kIEFormatDBF, { false, false }, { true, true }, { "x----", "x----" } },
		{ kIEFormatOwnRecords, { false, false }, { false, false }, { "x----", "x----" } },
		{ kIEFormatXML, { false, true }, { false, true }, { "x----", "xxxx-" } },
		{ kIEFormatODBC, { false, false }, { false, false }, { "x----", "x----" } },
	};
	for (const FormatCase& c : kCases) {
		for (int exporting = 0; exporting < 2; ++exporting) {
			// Both start as the opposite of what is expected, so a call that leaves one of them
			// unset fails the test instead of passing by luck.
			bool enabled = !c.fEnabled[exporting];
			bool shown = !c.fShown[exporting];
			GetFormatEncodingChoices(exporting != 0, c.fFormat, enabled, shown);
			EXPECT_EQ(enabled, c.fEnabled[exporting]) << "format " << c.fFormat << (exporting ? " export" : " import");
			EXPECT_EQ(shown, c.fShown[exporting]) << "format " << c.fFormat << (exporting ? " export" : " import");
			std::string platforms;
			for (sLONG platform = 0; platform <= 4; ++platform)
				platforms += IsPlatformAvailable(exporting != 0, c.fFormat, platform) ? 'x' : '-';
			EXPECT_EQ(platforms, c.fPlatforms[exporting]) << "format " << c.fFormat << (exporting ? " export" : " import");
			// Numbers just outside 0 to 4 must be refused for each format, including the text
			// ones, which accept the whole range.
			EXPECT_FALSE(IsPlatformAvailable(exporting != 0, c.fFormat, 5));
			EXPECT_FALSE(IsPlatformAvailable(exporting != 0, c.fFormat, -1));
		}
	}
}
