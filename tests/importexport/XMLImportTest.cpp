// XML documents read by the import: records and values by position, the columns the first
// record gives, documents that are refused, validation, and hostile entities.

#include "IEFixture.h"

#include "importexport/formats/XML_IE.h"
#include "platform/base/VErrorContext.h"

#include <chrono>

namespace {

using namespace ietest;
using namespace ulmo;
using Rows = std::vector<std::vector<std::string>>;

// The field titles double as the column names that the round trip below expects back, so a change
// here also needs a change in the kColumns list of that test.
const FakeStructure kPerson({ { kIEKindAlpha, 20, "Name" }, { kIEKindReal, 0, "Score" }, { kIEKindBoolean, 0, "Active" } });

// An import of a document through the XML engine: whether the engine took the file and the
// import succeeded, the rows as texts and the columns the analysis made.
struct XMLRun {
	// While this is false the other members keep their defaults, because Run returns before it
	// fills them.
	bool fOpened = false;
	bool fImported = false;
	ulmo::sLONG fCounted = 0; // the records the engine found when it took the file
	Rows fRows;
	std::vector<std::pair<std::string, sWORD>> fColumns;
};

class XMLImport : public IEFiles {
protected:
	// Writes the document, opens it, analyses it and imports it into memory. Empty bytes mean "use
	// the file already there", which is how an exported file is read back. If no such file exists,
	// an empty one is written.
	XMLRun Run(const char* inFile, const std::string& inBytes, bool inValidate = false, const std::string& inAlternateDTD = std::string())
	{
		if (!inBytes.empty() || !std::filesystem::exists(PathOf(inFile)))
			WriteBytes(PathOf(inFile), inBytes);
		// The target structure has no fields, so the columns recorded in the run cannot come from
		// it and must come from the document.
		FakeStructure none({});
		IE_Settings settings(0, true, nullptr, &none);
		settings.fValidateXML = inValidate;
		VString alternate;
		alternate.FromUTF8(inAlternateDTD);
		settings.fAlternateDTD = alternate;
		XMLRun run;
		StErrorContextInstaller errors(false);
		if (!settings.SetFileAndFormat(PathOf(inFile), kIEFormatXML))
			return run;
		IE& engine = *settings.GetEngine();
		run.fOpened = engine.OpenInput() == kIEOK;
		if (!run.fOpened)
			return run;
		// Taken before Analyze and Import run, so the number is the one that opening the file
		// produced.
		run.fCounted = engine.GetRecordCount();
		(void)engine.Analyze();
		for (auto& item : settings.GetImportItems())
			run.fColumns.emplace_back(item->GetTitle().ToUTF8(), item->GetKind());
		MemoryRecords records;
		// The rows are copied whatever Import answers, so after a failed import fRows may hold
		// what was written before the failure.
		run.fImported = engine.Import(records);
		run.fRows = records.fWritten;
		return run;
	}
};

TEST_F(XMLImport, ExportedDocumentsReadBackInEveryEncodingAndLayout)
{
	struct Case {
		const char* fEncoding;
		sLONG fDTD;
		bool fIndent;
		sLONG fPlatform;
	};
	const Case kCases[] = {
		{ "UTF-8", kIEDTDNone, true, 3 },
		{ "UTF-8", kIEDTDInside, true, 2 },
		{ "UTF-16", kIEDTDOutside, true, 1 },
		{ "windows-1252", kIEDTDNone, false, 2 },
		{ "IBM437", kIEDTDInside, false, 3 },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fEncoding) + " dtd " + std::to_string(c.fDTD));
		auto settings = ExportSettings(kPerson, kIEFormatXML, "people.xml");
		settings->fEncoding = VString(c.fEncoding);
		settings->fDTDMode = c.fDTD;
		settings->fWithIndentation = c.fIndent;
		settings->fPlatform = c.fPlatform;
		(void)Export(*settings, { { Text("Smith & <Sons>"), RealValue(3.5), Bool(true) }, { Text("M\xC3\xBCller"), RealValue(-2), Bool(false) } });
		// The empty string leaves the exported file untouched. Had the export written nothing, Run
		// would create an empty file and the assertion on fOpened would stop the test.
		XMLRun run = Run("people.xml", std::string());
		ASSERT_TRUE(run.fOpened);
		EXPECT_TRUE(run.fImported);
		const std::vector<std::pair<std::string, sWORD>> kColumns = { { "Name", kIEKindAlpha }, { "Score", kIEKindReal }, { "Active", kIEKindBoolean } };
		EXPECT_EQ(run.fColumns, kColumns);
		// The expected texts are UTF-8 for all five encodings: the two bytes C3 BC are the u with
		// umlaut, whatever bytes the file itself used for it.
		const Rows kRows = { { "Smith & <Sons>", "3.5", "true" }, { "M\xC3\xBCller", "-2", "false" } };
		EXPECT_EQ(run.fRows, kRows);
	}
}

TEST_F(XMLImport, RecordsAreTheRootsChildrenAndValuesGoByPosition)
{
	struct Case {
		const char* fName;
		const char* fDocument;
		Rows fRows;
	};
	// A row has as many values as the first record has elements. After a first record of two, the
	// record with v alone gives "3" and an empty text, the empty record gives two empty texts, and
	// a third element is lost.
	const Case kCases[] = {
		{ "names are not compared", "<?xml version=\"1.0\"?><Root><R><b>1</b><a>x</a></R><Other><z>2</z><y>y</y></Other></Root>", { { "1", "x" }, { "2", "y" } } },
		{ "only the text directly inside a value", "<?xml version=\"1.0\"?><Root><R><v>a<i>skipped</i>b</v><w/></R></Root>", { { "ab", "" } } },
		{ "values past the columns are dropped", "<?xml version=\"1.0\"?><Root><R><v>1</v><w>2</w></R><R><v>3</v><w>4</w><x>5</x></R></Root>", { { "1", "2" }, { "3", "4" } } },
		{ "an empty record", "<?xml version=\"1.0\"?><Root><R><v>1</v><w>2</w></R><R/><R><v>3</v></R></Root>", { { "1", "2" }, { "", "" }, { "3", "" } } },
		{ "only ROW under FMPDSORESULT",
		  "<?xml version=\"1.0\"?><FMPDSORESULT><ERRORCODE>0</ERRORCODE><DATABASE>d</DATABASE><ROW><A>1</A><B>2</B></ROW><ROW><A>3</A><B>4</B></ROW></FMPDSORESULT>",
		  { { "1", "2" }, { "3", "4" } } },
		{ "prefixes are part of the names", "<?xml version=\"1.0\"?><Root><x:R><x:v>1</x:v><w>2</w></x:R></Root>", { { "1", "2" } } },
		{ "CDATA and references", "<?xml version=\"1.0\"?><Root><R><v><![CDATA[<x>]]>&amp;&#233;</v><w>w</w></R></Root>", { { "<x>&\xC3\xA9", "w" } } },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		XMLRun run = Run("doc.xml", c.fDocument);
		ASSERT_TRUE(run.fOpened);
		EXPECT_TRUE(run.fImported);
		EXPECT_EQ(run.fRows, c.fRows);
		// The count made at opening must agree with the rows written, so an empty record counts as
		// one, while ERRORCODE and DATABASE beside the ROW elements do not.
		EXPECT_EQ(run.fCounted, sLONG(c.fRows.size()));
	}
}

TEST_F(XMLImport, TheFirstRecordGivesTheColumnsAndTheirKinds)
{
	// The two lengths sit on either side of the limit between the kinds: 256 characters make Notes
	// a text column, while the 255 left by substr(1) keep Short an alpha column.
	std::string longText(256, 'x');
	// The second record puts "x" under Price. The column stays real because the first record alone
	// decides the kind, and the record must still arrive as a row.
	XMLRun run = Run("kinds.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><R><Price>3.5</Price><Paid>true</Paid><Name>Ann</Name><Notes>" + longText +
			"</Notes><Short>" + longText.substr(1) + "</Short></R><R><Price>x</Price></R></Root>");
	ASSERT_TRUE(run.fOpened);
	const std::vector<std::pair<std::string, sWORD>> kColumns = {
		{ "Price", kIEKindReal }, { "Paid", kIEKindBoolean }, { "Name", kIEKindAlpha }, { "Notes", kIEKindText }, { "Short", kIEKindAlpha }
	};
	EXPECT_EQ(run.fColumns, kColumns);
	ASSERT_EQ(run.fRows.size(), 2u);
	EXPECT_EQ(run.fRows[0][2], "Ann");
}

// More records than a block holds: the blocks follow each other through the one scan.
TEST_F(XMLImport, RecordsBeyondOneBlockAllArrive)
{
	std::string document = "<?xml version=\"1.0\"?>\n<Root>\n";
	for (int i = 1; i <= 451; ++i)
		document += "<R><n>" + std::to_string(i) + "</n><t>r" + std::to_string(i) + "</t></R>\n";
	document += "</Root>\n";
	XMLRun run = Run("many.xml", document);
	ASSERT_TRUE(run.fOpened);
	EXPECT_TRUE(run.fImported);
	ASSERT_EQ(run.fRows.size(), 451u);
	EXPECT_EQ(run.fCounted, 451);
	// The indexes are both ends and the neighbours around 200 and 400, where a lost or repeated
	// record at a block boundary would shift the numbers. Index 199 must hold record 200, that is
	// "200" and "r200".
	for (size_t i : { size_t(0), size_t(199), size_t(200), size_t(399), size_t(400), size_t(450) }) {
		EXPECT_EQ(run.fRows[i], (std::vector<std::string>{ std::to_string(i + 1), "r" + std::to_string(i + 1) })) << i;
	}
}

TEST_F(XMLImport, WhatIsNoWellFormedXMLWithADeclarationIsRefused)
{
	struct Case {
		const char* fName;
		std::string fBytes;
	};
	// The mismatched tag stands in the fourth line, after a good record, so refusing it at opening
	// takes a scan beyond the start of the file. The binary case passes its length of 5 because
	// its first byte is zero and would otherwise end the string at once.
	const Case kCases[] = {
		{ "comma-separated text", "a,b,c\n1,2,3\n" },
		{ "no declaration", "<Root><R><v>1</v></R></Root>" },
		{ "a tag left open further down", "<?xml version=\"1.0\"?>\n<Root>\n<R><v>1</v></R>\n<R><v>2</R>\n</Root>\n" },
		{ "nothing after the declaration", "<?xml version=\"1.0\"?>" },
		{ "binary bytes", std::string("\x00\x01\xFF\xFE\x10", 5) },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		EXPECT_FALSE(Run("bad.xml", c.fBytes).fOpened);
	}
}

TEST_F(XMLImport, ValidationUsesTheDocumentsDTDOrTheAlternateOne)
{
	// R needs v first and then an optional w. The invalid document below holds the same two
	// elements in the other order, so the order is all that validation can object to.
	const std::string kDTD = "<!ELEMENT Root (R*)>\n<!ELEMENT R (v, w?)>\n<!ELEMENT v (#PCDATA)>\n<!ELEMENT w (#PCDATA)>\n";
	WriteBytes(PathOf("rows.dtd"), kDTD);
	const std::string kValid = "<Root><R><v>1</v><w>2</w></R></Root>";
	const std::string kInvalid = "<Root><R><w>2</w><v>1</v></R></Root>";
	struct Case {
		const char* fName;
		std::string fDocument;
		bool fValidate;
		std::string fAlternate;
		bool fImported;
		Rows fRows;
	};
	const Rows kRows = { { "1", "2" } };
	const Case kCases[] = {
		{ "valid against the DTD inside", "<?xml version=\"1.0\"?><!DOCTYPE Root [" + kDTD + "]>" + kValid, true, "", true, kRows },
		{ "invalid against the DTD inside", "<?xml version=\"1.0\"?><!DOCTYPE Root [" + kDTD + "]>" + kInvalid, true, "", false, {} },
		{ "invalid but not validated", "<?xml version=\"1.0\"?><!DOCTYPE Root [" + kDTD + "]>" + kInvalid, false, "", true, { { "2", "1" } } },
		{ "valid against the DTD beside it", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"rows.dtd\">" + kValid, true, "", true, kRows },
		{ "invalid against the DTD beside it", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"rows.dtd\">" + kInvalid, true, "", false, {} },
		{ "a DTD of the network is not fetched", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"http://127.0.0.1:9/rows.dtd\">" + kValid, true, "", false, {} },
		{ "the alternate DTD in place of a missing one", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"missing.dtd\">" + kValid, true, PathOf("rows.dtd"), true, kRows },
		{ "the alternate DTD in place of the document's", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"loose.dtd\">" + kInvalid, true, PathOf("rows.dtd"), false, {} },
	};
	// This DTD accepts any order of v and w. The last case names it in the document and passes the
	// strict one as alternate, so its failure shows that the alternate was the one applied.
	WriteBytes(PathOf("loose.dtd"), "<!ELEMENT Root ANY>\n<!ELEMENT R ANY>\n<!ELEMENT v (#PCDATA)>\n<!ELEMENT w (#PCDATA)>\n");
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		XMLRun run = Run("valid.xml", c.fDocument, c.fValidate, c.fAlternate);
		// Invalid documents open as well: breaking the DTD makes the import fail, not the opening.
		ASSERT_TRUE(run.fOpened);
		EXPECT_EQ(run.fImported, c.fImported);
		// Rows are compared after a successful import alone, since a failing one may have written
		// some before it stopped.
		if (c.fImported) {
			EXPECT_EQ(run.fRows, c.fRows);
		}
	}
}

TEST_F(XMLImport, ExternalEntitiesReadNothingAndEntityBombsFailQuickly)
{
	// The file exists and can be read, so the expected "ab" shows that the entity was left out on
	// purpose of the reader's rules and not for want of a file. The text on both sides of the
	// reference is kept.
	WriteBytes(PathOf("secret.txt"), "the secret text");
	XMLRun outside = Run("outside.xml", "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY s SYSTEM \"" + PathOf("secret.txt") +
			"\">]><Root><R><v>a&s;b</v></R></Root>");
	ASSERT_TRUE(outside.fOpened);
	EXPECT_EQ(outside.fRows, (Rows{ { "ab" } }));
	std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
	// Each level names the one before it ten times, so a12 stands for 10^12 copies of a0, far too
	// much to expand in memory or within the time limit.
	for (int i = 1; i <= 12; ++i) {
		std::string previous = "&a" + std::to_string(i - 1) + ";";
		bomb += "<!ENTITY a" + std::to_string(i) + " \"";
		for (int k = 0; k < 10; ++k)
			bomb += previous;
		bomb += "\">";
	}
	bomb += "]><Root><R><v>&a12;</v></R></Root>";
	auto start = std::chrono::steady_clock::now();
	XMLRun exploded = Run("bomb.xml", bomb);
	// Refusal at opening and failure during the import are both accepted; what matters is that the
	// two do not both succeed.
	EXPECT_FALSE(exploded.fOpened && exploded.fImported);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
