// Each file format written from rows of values and read back by the engine that accepts the
// file, with the bytes of the file checked where the format fixes them.

#include "IEFixture.h"

#include "importexport/engine/_Qz_IE.h"
#include "importexport/formats/DBF_IE.h"
#include "importexport/formats/SYLK_IE.h"
#include "importexport/formats/XML_IE.h"
#include "platform/base/VBlob.h"
#include "support/ShellRun.h"

namespace {

using namespace ietest;
using namespace ulmo;
using namespace std::string_view_literals;
using Rows = std::vector<std::vector<std::string>>;

// The column order is also the order of the values in a row: a test that exports with kPerson
// gives a text, a real and a boolean, and expects them back in that order.
const FakeStructure kPerson({ { kIEKindAlpha, 20, "Name" }, { kIEKindReal, 0, "Score" }, { kIEKindBoolean, 0, "Active" } });

// Cuts inBytes at each inEnd and leaves the end marks out. A mark that closes the text adds no
// empty line, so "a\nb\n" and "a\nb" both give two lines; empty input gives none. inEnd must not
// be empty: it would be found at once and the search would never move on.
std::vector<std::string> Lines(const std::string& inBytes, const std::string& inEnd)
{
	std::vector<std::string> lines;
	size_t at = 0;
	for (size_t end = inBytes.find(inEnd); end != std::string::npos; end = inBytes.find(inEnd, at)) {
		lines.push_back(inBytes.substr(at, end - at));
		at = end + inEnd.size();
	}
	// Keeps a last line that has no end mark; without the test, a text that ends with its mark
	// would get an extra empty line and the line counts checked below would be one too high.
	if (at < inBytes.size())
		lines.push_back(inBytes.substr(at));
	return lines;
}

// The export's bytes are checked first and then read back under another file name, so the round
// trip also shows that the reader recognizes the format from the content.
TEST_F(IEFiles, SYLKWritesACellALineAndReadsThemBack)
{
	auto settings = ExportSettings(kPerson, kIEFormatSYLK, "people.slk");
	settings->fPlatform = 2;
	std::string bytes = Export(*settings, { { Text("Smith"), RealValue(3.5), Bool(true) }, { Text("Line\rbreak"), RealValue(-2), Bool(false) } });
	std::vector<std::string> lines = Lines(bytes, "\r\n");
	// One "ID" line, two rows of three cells and the closing "E" make 8. The assertion stops the
	// test here because the next checks index into the lines.
	ASSERT_EQ(lines.size(), 8u) << bytes;
	EXPECT_EQ(lines[0].substr(0, 4), "ID;P");
	// Only the first cell of a row carries its Y; the cells after it give X alone and belong to
	// the row last named. The line break inside the text is written as an escape sequence, so the
	// cell still takes a single line.
	EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
		(std::vector<std::string>{ "C;Y1;X1;K\"Smith\"", "C;X2;K3.5", "C;X3;KTRUE", "C;Y2;X1;K\"Line\x1B :break\"", "C;X2;K-2", "C;X3;KFALSE", "E" }));
	sLONG format = -1;
	// The reading does not go by the name: a ".txt" holding SYLK is read as SYLK.
	WriteBytes(PathOf("people.txt"), bytes);
	Rows rows = Import("people.txt", &format);
	EXPECT_EQ(format, kIEFormatSYLK);
	EXPECT_EQ(rows, (Rows{ { "Smith", "3.5", "true" }, { "Line\rbreak", "-2", "false" } }));
}

// The round trip is not exact for line breaks: a line feed and a CR LF pair are each written as
// one and the same escape, and both come back as a single carriage return.
TEST_F(IEFiles, SYLKKeepsEachLineBreakOfATextInItsCell)
{
	FakeStructure one({ { kIEKindText, 0, "Notes" } });
	auto settings = ExportSettings(one, kIEFormatSYLK, "breaks.slk");
	settings->fPlatform = 3;
	std::string bytes = Export(*settings, { { Text("Line\nfeed") }, { Text("Two\r\nends") }, { Text("last") } });
	std::vector<std::string> lines = Lines(bytes, "\n");
	ASSERT_FALSE(lines.empty());
	// Splitting at "\n" gives one entry per cell only because no raw line feed of a value reaches
	// the file. The first line is skipped as the header.
	EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
		(std::vector<std::string>{ "C;Y1;X1;K\"Line\x1B =feed\"", "C;Y2;X1;K\"Two\x1B =ends\"", "C;Y3;X1;K\"last\"", "E" }));
	EXPECT_EQ(Import("breaks.slk"), (Rows{ { "Line\rfeed" }, { "Two\rends" }, { "last" } }));
}

// Row numbers go 1, then 1,000,000,000, then back to 3. A reader that filled the gap would make
// almost a billion empty records, so a change of Y has to mean "next record" and not "record at
// this place".
TEST_F(IEFiles, SYLKRowsThatJumpMakeNoEmptyRecords)
{
	WriteBytes(PathOf("jump.slk"), "ID;PQz\r\nC;Y1;X1;K\"a\"\r\nC;Y1000000000;X1;K\"b\"\r\nC;X2;K2\r\nC;Y3;X1;K\"c\"\r\nE\r\n");
	// The rows come in the order of the file, not sorted by Y. The X2 cell of the second row lies
	// beyond the single column of the first row and is not among the values read.
	EXPECT_EQ(Import("jump.slk"), (Rows{ { "a" }, { "b" }, { "c" } }));
}

// VECTORS holds the number of records and TUPLES the number of columns, here 3 and 2; the reader
// takes the first as its limit.
TEST_F(IEFiles, DIFCountsRecordsInVectorsAndReadsNoMoreThanThat)
{
	FakeStructure pair({ { kIEKindAlpha, 10, "Name" }, { kIEKindLong, 0, "Count" } });
	auto settings = ExportSettings(pair, kIEFormatDIF, "three.dif");
	settings->fPlatform = 3;
	std::string bytes = Export(*settings, { { Text("say \"hi\""), Long(1) }, { Text("b"), Long(2) }, { Text("c"), Long(3) } });
	std::vector<std::string> lines = Lines(bytes, "\n");
	ASSERT_GE(lines.size(), 12u);
	EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 10), (std::vector<std::string>{ "VECTORS", "0,3", "\"\"", "TUPLES", "0,2", "\"\"", "DATA" }));
	EXPECT_EQ(lines[15], "\"say \"\"hi\"\"\"");
	EXPECT_EQ(lines.back(), "EOD");
	EXPECT_EQ(Import("three.dif"), (Rows{ { "say \"hi\"", "1" }, { "b", "2" }, { "c", "3" } }));

	// A header announcing two records: the third tuple is not read.
	std::string two = bytes;
	// The old and new texts are both 11 characters, so only the announced count changes and the
	// three tuples stay in the file untouched.
	two.replace(two.find("VECTORS\n0,3"), 11, "VECTORS\n0,2");
	WriteBytes(PathOf("two.dif"), two);
	EXPECT_EQ(Import("two.dif"), (Rows{ { "say \"hi\"", "1" }, { "b", "2" } }));
}

// Offsets in this test follow from the layout: a 32-byte file header, one 32-byte descriptor per
// column, a closing 0x0D, then records of fixed length with no separator, and one end byte.
TEST_F(IEFiles, DBFHasItsHeaderRecordsAndEndMark)
{
	FakeStructure pair({ { kIEKindLong, 0, "Quantity_of_items" }, { kIEKindBoolean, 0, "Paid" } });
	auto settings = ExportSettings(pair, kIEFormatDBF, "pair.dbf");
	// The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit a
	// 32-bit int. Its text, "-2147483648", has 11 characters, one more than the column's 10.
	std::string bytes = Export(*settings, { { Long(42), Bool(true) }, { Long(-2147483647 - 1), Bool(false) } });
	// Header: 32 + 2 * 32 + 1 = 97 bytes. Record: 1 deletion mark + 10 for the number + 1 for the
	// boolean = 12 bytes. The last byte is the end mark.
	ASSERT_EQ(bytes.size(), 97u + 2 * 12 + 1);
	EXPECT_EQ(bytes[0], 3);
	EXPECT_EQ(uBYTE(bytes[4]), 2u);
	// Two-byte lengths are stored low byte first. The cast to uBYTE matters where char is signed:
	// a byte of 0x80 or more would otherwise become negative and spoil the combined value.
	EXPECT_EQ(uBYTE(bytes[8]) | (uBYTE(bytes[9]) << 8), 97);
	EXPECT_EQ(uBYTE(bytes[10]) | (uBYTE(bytes[11]) << 8), 12);
	// The name cut to 11 bytes, the type letters, widths.
	EXPECT_EQ(bytes.substr(32, 11), "Quantity_of");
	// Descriptors start at 32 and 64; within each, the type letter is at offset 11 and the width
	// at offset 16.
	EXPECT_EQ(bytes[32 + 11], 'N');
	EXPECT_EQ(bytes[32 + 16], 10);
	EXPECT_EQ(bytes[64 + 11], 'L');
	EXPECT_EQ(bytes[96], 0x0D);
	// The first blank is the deletion mark of a live record; the ten characters after it hold the
	// number, aligned to the right, and T or F closes the record.
	EXPECT_EQ(bytes.substr(97, 12), "         42T");
	EXPECT_EQ(bytes.substr(109, 12), "          0F") << "an integer wider than its column is 0";
	EXPECT_EQ(bytes.back(), 0x1A);
	// The number that did not fit was replaced at export, so it comes back as 0 and the original
	// value cannot be recovered from the file.
	EXPECT_EQ(Import("pair.dbf"), (Rows{ { "42", "true" }, { "0", "false" } }));

	// A record marked deleted is passed over.
	std::string deleted = bytes;
	// Byte 97 is the first one after the header, hence the deletion mark of the first record. Only
	// the second record is then expected.
	deleted[97] = '*';
	WriteBytes(PathOf("deleted.dbf"), deleted);
	EXPECT_EQ(Import("deleted.dbf"), (Rows{ { "0", "false" } }));

	// A header announcing 4,294,967,295 records of which one is there.
	std::string announced = bytes.substr(0, 97 + 12);
	// Bytes 4 to 7 hold the record count. The file was cut after one record (97 + 12 bytes), so
	// the reader has to stop at the end of the data and must not go by the count.
	announced.replace(4, 4, "\xFF\xFF\xFF\xFF");
	WriteBytes(PathOf("announced.dbf"), announced);
	EXPECT_EQ(Import("announced.dbf"), (Rows{ { "42", "true" } }));
}

// FormatReal must fill the width exactly in every case, since the records have no separators: one
// character more or less would shift all the columns that follow.
TEST(DBFNumbers, ARealLosesDecimalsToFitAndIsZeroWhenItsIntegerPartDoesNot)
{
	struct Case {
		double fValue;
		size_t fWidth;
		const char* fText;
	};
	// Decimals fill the room left by the integer part: 3.5 in 16 gets 14 of them. 123456789.75 in
	// 10 has no room for any, so it is rounded and padded on the left. The fit is judged after
	// rounding: -99999.4 becomes "-99999", 6 characters, but -99999.5 becomes -100000, 7
	// characters, and gives 0.
	const Case kCases[] = {
		{ 3.5, 16, "3.50000000000000" },
		{ -3.25, 8, "-3.25000" },
		{ 123456789.75, 10, " 123456790" },
		{ 12345678901.5, 10, "         0" },
		{ -99999.4, 6, "-99999" },
		{ -99999.5, 6, "     0" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fValue);
		std::string text = DBF_IE::FormatReal(c.fValue, c.fWidth);
		EXPECT_EQ(text.size(), c.fWidth);
		EXPECT_EQ(text, c.fText);
	}
}

// Each case writes the same two rows in one encoding and line end, checks the first bytes of the
// file, then reads it with the same encoding. The rows expected back are the same for all cases.
TEST_F(IEFiles, DelimitedTextGoesBothWaysInEveryEncodingAndLineEnd)
{
	struct Case {
		const char* fEncoding;
		sLONG fPlatform;
		bool fMark;
		// A string_view made with the sv suffix keeps its length, so the zero bytes of the UTF-16
		// cases count; a plain C string would end at the first one.
		std::string_view fFirstBytes;
	};
	// The "ü" tells the encodings apart: C3 BC in UTF-8, FC in windows-1252, 81 in IBM437. The
	// mark and the "D" are separate literals because D is a hexadecimal digit and would otherwise
	// be taken into the escape before it.
	const Case kCases[] = {
		{ "UTF-8", 2, true, "\xEF\xBB\xBF" "D\xC3\xBCrer\t"sv },
		{ "UTF-8", 3, false, "D\xC3\xBCrer\t"sv },
		{ "UTF-8", 1, false, "D\xC3\xBCrer\t"sv },
		{ "UTF-16LE", 2, true, "\xFF\xFE" "D\0\xFC\0r\0"sv },
		{ "UTF-16BE", 3, true, "\xFE\xFF\0D\0\xFC\0r"sv },
		{ "IBM437", 2, false, "D\x81rer\t"sv },
		{ "windows-1252", 1, false, "D\xFCrer\t"sv },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fEncoding) + " platform " + std::to_string(c.fPlatform));
		auto settings = ExportSettings(kPerson, kIEFormatText, "people.txt");
		settings->fEncoding = ulmo::VString(c.fEncoding);
		settings->fPlatform = c.fPlatform;
		settings->fWithBOM = c.fMark;
		// The second text holds the field delimiter itself. Written as it is, it would split the
		// value and give that row a fourth field.
		std::string bytes = Export(*settings, { { Text("D\xC3\xBCrer"), RealValue(1.5), Bool(true) }, { Text("a\tb"), RealValue(-7), Bool(false) } });
		EXPECT_EQ(bytes.substr(0, c.fFirstBytes.size()), c.fFirstBytes);
		// The reader is given the same "\r" in every case, whatever line end the platform wrote,
		// so the rows only come out right if the actual line end is found in the file.
		IE_Settings reading(0, true, nullptr, &kPerson);
		reading.fFieldDelimiter = "\t";
		reading.fRecordDelimiter = "\r";
		reading.fEncoding = ulmo::VString(c.fEncoding);
		// The tab inside a value was written as a blank.
		EXPECT_EQ(Import("people.txt", nullptr, &reading), (Rows{ { "D\xC3\xBCrer", "1.5", "true" }, { "a b", "-7", "false" } }));
	}
}


// An automatic import finds the line end that ends the lines, whatever line break a value holds
// before the first one ends.
TEST_F(IEFiles, TheLineEndFoundIsTheOneOfTheLinesNotOfAValuesBreak)
{
	struct Case {
		sLONG fPlatform;
		const char* fBreak;
	};
	// On platform 2 the file opens with "one\ntwo", so a lone line feed comes before the first CR
	// LF. Taking that line feed for the line end would cut the first record after "one".
	const Case kCases[] = { { 2, "\n" }, { 1, "\n" }, { 3, "" }, { 1, "" } };
	for (const Case& c : kCases) {
		SCOPED_TRACE("platform " + std::to_string(c.fPlatform));
		auto settings = ExportSettings(kPerson, kIEFormatText, "breaks.txt");
		settings->fPlatform = c.fPlatform;
		settings->fWithBOM = false;
		// The break is put in the first row so that a search from the start of the file meets it
		// before any true line end.
		const std::string first = std::string("one") + c.fBreak + "two";
		(void)Export(*settings, { { Text(first.c_str()), RealValue(1), Bool(true) }, { Text("b"), RealValue(2), Bool(false) }, { Text("c"), RealValue(3), Bool(true) } });
		IE_Settings reading(0, true, nullptr, &kPerson);
		reading.fFieldDelimiter = "\t";
		reading.fRecordDelimiter = "\r";
		// Unlike SYLK, delimited text gives the value back with its own break: the first value
		// must equal the text that was exported.
		EXPECT_EQ(Import("breaks.txt", nullptr, &reading), (Rows{ { first, "1", "true" }, { "b", "2", "false" }, { "c", "3", "true" } }));
	}
}
// The two files differ only in their number of lines, 150 and 50, so the format chosen depends on
// the count and not on the shape of the lines.
TEST_F(IEFiles, FixedWidthIsFoundOnlyWithAHundredLinesOfTheSameLength)
{
	auto file = [&](const char* inName, int inLines) {
		std::string bytes = "Name      Count\n";
		// Every item line has 16 characters: 8 for the name, 2 blanks, 2 digits, 4 blanks. 1000 +
		// i keeps four digits and 10 + i % 90 stays from 10 to 99, so the length never varies. The
		// header has 15 characters.
		for (int i = 0; i < inLines; ++i)
			bytes += "item" + std::to_string(1000 + i) + "  " + std::to_string(10 + i % 90) + "    \n";
		WriteBytes(PathOf(inName), bytes);
	};
	file("many.dat", 150);
	file("few.dat", 50);
	FakeStructure none({});
	IE_Settings many(0, true, nullptr, &none);
	many.fRecordDelimiter = "\r";
	many.SetFilePath(PathOf("many.dat"));
	ASSERT_TRUE(many.CreateImportEngine(false));
	EXPECT_EQ(many.GetEngine()->GetFormat(), kIEFormatFixedText);
	// Line numbers count from 1, so 2 means that the header line is left out of the records.
	EXPECT_EQ(many.fFirstImportedLine, 2);
	IE_Settings few(0, true, nullptr, &none);
	few.fFieldDelimiter = "\t";
	few.fRecordDelimiter = "\r";
	few.SetFilePath(PathOf("few.dat"));
	ASSERT_TRUE(few.CreateImportEngine(false));
	// Fifty equal lines are not enough: the file falls back to delimited text, for which a field
	// delimiter was set above.
	EXPECT_EQ(few.GetEngine()->GetFormat(), kIEFormatText);
}

// Values are aligned to the left: padding is added on the right and whatever exceeds the width is
// cut from the right, for numbers as for texts.
TEST_F(IEFiles, FixedWidthPadsEachValueToItsColumn)
{
	FakeStructure pair({ { kIEKindAlpha, 6, "Name" }, { kIEKindLong, 0, "Count" } });
	auto settings = ExportSettings(pair, kIEFormatFixedText, "fixed.txt");
	settings->fFieldDelimiter.clear();
	settings->fRecordDelimiter = "\n";
	settings->fPlatform = 3;
	settings->fPaddingNumeric = '0';
	// Only the second width is set here; the first column takes its 6 from the length of the alpha
	// field.
	settings->GetExportItems()[1]->SetWidth(4);
	std::string bytes = Export(*settings, { { Text("Ann"), Long(7) }, { Text("Bartholomew"), Long(12345) } });
	// "Ann" gets three blanks and 7 becomes "7000" with the numeric padding; "Bartholomew" is cut
	// to "Bartho" and 12345 to "1234". With an empty field delimiter the columns touch, so each
	// line has 6 + 4 characters.
	EXPECT_EQ(bytes, "Ann   7000\nBartho1234\n");
}

// In a fixed-width file a raw line break would make one record look like two, and the equal line
// lengths by which the reader recognizes the format would be lost.
TEST_F(IEFiles, FixedWidthWritesLineBreaksAndTabsOfValuesAsBlanks)
{
	FakeStructure pair({ { kIEKindAlpha, 9, "Name" }, { kIEKindLong, 0, "Count" } });
	auto settings = ExportSettings(pair, kIEFormatFixedText, "breaks.dat");
	settings->fFieldDelimiter.clear();
	settings->fRecordDelimiter = "\r\n";
	settings->fPlatform = 2;
	settings->GetExportItems()[0]->SetWidth(9);
	settings->GetExportItems()[1]->SetWidth(4);
	std::vector<Row> rows;
	// 120 rows, since the format is only detected from a hundred lines on. The special texts are
	// at rows 0, 4 and 7, and the checks below use the same indexes.
	for (int i = 0; i < 120; ++i)
		rows.push_back({ Text(i == 0 ? "Line\nfeed" : i == 4 ? "tab\there" : i == 7 ? "a\r\nb" : "plain"), Long(i) });
	std::string bytes = Export(*settings, rows);
	std::vector<std::string> lines = Lines(bytes, "\r\n");
	ASSERT_EQ(lines.size(), 120u);
	EXPECT_EQ(lines[0], "Line feed0   ");
	EXPECT_EQ(lines[4], "tab here 4   ");
	// Each character of the CR LF pair becomes its own blank, so "a\r\nb" keeps its length of 4
	// and is padded to 9 like any other text.
	EXPECT_EQ(lines[7], "a  b     7   ");
	// Every line of one length: the file is found fixed-width and each value reads back.
	FakeStructure none({});
	IE_Settings reading(0, true, nullptr, &none);
	reading.fRecordDelimiter = "\r\n";
	sLONG format = -1;
	Rows read = Import("breaks.dat", &format, &reading);
	EXPECT_EQ(format, kIEFormatFixedText);
	ASSERT_EQ(read.size(), 120u);
	// The columns are guessed from the padding runs of the first line.
	EXPECT_EQ(read[0][0].substr(0, 9), "Line feed");
	// The first line, "Line feed0   ", has no padding between the text and the number, so the
	// first column found can also hold the digit. Only the nine characters of the text are
	// compared.
	EXPECT_EQ(read[4][0].substr(0, 9), "tab here ");
}

// The file's version depends on the column names: "Café" still gives the lower one, while the
// snowman, which eight-bit sets such as windows-1252 lack, gives the higher. In both cases the
// title must read back unchanged.
TEST_F(IEFiles, TheOwnRecordFileKeepsEightBitNamesOnlyWhenTheyFit)
{
	struct Case {
		const char* fName;
		uLONG fVersion;
	};
	const Case kCases[] = { { "Name", 0x00010001 }, { "Caf\xC3\xA9", 0x00010001 }, { "\xE2\x82\xAC\xE2\x98\x83 snow", 0x00010002 } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		FakeStructure one({ { kIEKindAlpha, 20, c.fName }, { kIEKindDate, 0, "Since" } });
		auto settings = ExportSettings(one, kIEFormatOwnRecords, "own.qzie");
		std::string bytes = Export(*settings, { { Text("first"), Date(2024, 2, 29) }, { Text("second"), Date(1999, 12, 31) } });
		ASSERT_GE(bytes.size(), 20u);
		EXPECT_EQ(bytes.substr(0, 4), "QzIE");
		// The version is four bytes, high byte first. The casts keep bytes of 0x80 and more from
		// being extended with their sign before the shifts.
		uLONG version = (uLONG(uBYTE(bytes[8])) << 24) | (uLONG(uBYTE(bytes[9])) << 16) | (uLONG(uBYTE(bytes[10])) << 8) | uBYTE(bytes[11]);
		EXPECT_EQ(version, c.fVersion);
		EXPECT_EQ(uBYTE(bytes[17]), 2u);
		FakeStructure none({});
		IE_Settings reading(0, true, nullptr, &none);
		reading.SetFilePath(PathOf("own.qzie"));
		ASSERT_TRUE(reading.CreateImportEngine(false));
		// The order matters: the path is set, the engine is created from the file, Analyze fills
		// the import items, and only then are they read and the records imported. The structure
		// given is empty, so the titles can only come from the file.
		ASSERT_EQ(reading.GetEngine()->Analyze(), kIEOK);
		ASSERT_EQ(reading.GetImportItems().size(), 2u);
		EXPECT_EQ(reading.GetImportItems()[0]->GetTitle().ToUTF8(), c.fName);
		MemoryRecords records;
		ASSERT_TRUE(reading.GetEngine()->Import(records));
		ASSERT_EQ(records.fWritten.size(), 2u);
		EXPECT_EQ(records.fWritten[1][0], "second");
		// Only the first ten characters, the date itself, are compared; what may follow them in
		// the text is left open.
		EXPECT_EQ(records.fWritten[0][1].substr(0, 10), "2024-02-29");
	}
}

// Items read from a settings bag whose "field" elements give no kind are alpha items: the file
// still holds each value in its own kind, and the import keeps it.
TEST_F(IEFiles, TheOwnRecordFileKeepsValuesOfColumnsWrittenAsAlpha)
{
	FakeStructure mixed({ { kIEKindReal, 0, "Score" }, { kIEKindLong, 0, "Count" }, { kIEKindDate, 0, "Since" }, { kIEKindBoolean, 0, "Active" } });
	auto settings = ExportSettings(mixed, kIEFormatOwnRecords, "alpha.qzie");
	// The kinds are changed after the items were built from the structure, so the items say alpha
	// while the rows still hold a real, an integer, a date and a boolean.
	for (auto& item : settings->GetExportItems())
		item->SetKind(kIEKindAlpha);
	(void)Export(*settings, { { RealValue(3.5), Long(7), Date(1850, 6, 1), Bool(true) } });
	Rows rows = Import("alpha.qzie");
	ASSERT_EQ(rows.size(), 1u);
	ASSERT_EQ(rows[0].size(), 4u);
	EXPECT_EQ(rows[0][0], "3.5");
	EXPECT_EQ(rows[0][1], "7");
	EXPECT_EQ(rows[0][2].substr(0, 10), "1850-06-01");
	EXPECT_EQ(rows[0][3], "true");
}

// With fReplace, a title is turned into a legal element name; without it, the title is returned as
// it stands, blank included.
TEST(XMLNames, TitlesAndTableNamesBecomeXMLNames)
{
	struct Case {
		const char* fName;
		bool fReplace;
		const char* fElement;
	};
	// A leading digit or a leading "xml", which XML reserves, gets an underscore in front. A title
	// with a character that cannot be repaired, such as "50%", is dropped altogether for the
	// prefix and the number passed in: "Field_" and 3. Accented letters are legal and stay.
	const Case kCases[] = {
		{ "Order Lines", true, "Order_Lines" },
		{ "Order Lines", false, "Order Lines" },
		{ "2nd", true, "_2nd" },
		{ "50%", true, "Field_3" },
		{ "xmlData", true, "_xmlData" },
		{ "Caf\xC3\xA9", true, "Caf\xC3\xA9" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fName);
		EXPECT_EQ(XML_IE::MakeElementName(VString(c.fName), 3, "Field_", c.fReplace).ToUTF8(), c.fElement);
	}
}

// A comment's text never closes or breaks the comment it stands in.
TEST(XMLNames, CommentTextsStayComments)
{
	// XML forbids two hyphens in a row inside a comment and a hyphen right before the closing
	// mark. A blank therefore goes between neighbouring hyphens, so "a---b" becomes "a- - -b", and
	// after a hyphen that ends the text.
	const std::pair<const char*, const char*> kCases[] = {
		{ "Exported records", "Exported records" },
		{ "a -- b", "a - - b" },
		{ "a---b", "a- - -b" },
		{ "ends with -", "ends with - " },
		{ "x < y & z", "x &lt; y &amp; z" },
	};
	for (const auto& [text, comment] : kCases)
		EXPECT_EQ(XML_IE::MakeCommentText(VString(text)).ToUTF8(), comment) << text;
}

// The documents xmllint reads: well-formed, valid against the DTD inside or beside them.
TEST_F(IEFiles, XMLExportsAreValidAgainstTheirDTD)
{
	// Each title takes another path to an element name: a blank replaced, a digit given an
	// underscore, and one replaced by its column number, Field_3. The table name becomes the
	// element around each row.
	FakeStructure lines({ { kIEKindAlpha, 20, "Item name" }, { kIEKindReal, 0, "2nd" }, { kIEKindLong, 0, "50%" } }, "Order Lines");
	struct Case {
		sLONG fDTD;
		const char* fCheck;
	};
	// The option has to match the place of the DTD: without one, only well-formedness is checked;
	// inside, --valid uses the document's own; outside, the lines.dtd written beside the export is
	// named.
	const Case kCases[] = { { kIEDTDNone, "--noout" }, { kIEDTDInside, "--noout --valid" }, { kIEDTDOutside, "--noout --dtdvalid lines.dtd" } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fCheck);
		auto settings = ExportSettings(lines, kIEFormatXML, "lines.xml");
		settings->fDTDMode = c.fDTD;
		settings->fPlatform = 3;
		// Pictures go only where the items name them.
		settings->GetExportItems().push_back(std::make_unique<IE_Field>(kIEKindPicture, VString("Shot"), 0));
		// The four bytes 89 50 4E 47 give "iVBORw==" in base64: one full group of three bytes and
		// one byte left over, hence the two equal signs.
		auto shot = std::make_shared<ulmo::VBlobWithPtr>();
		ASSERT_EQ(shot->PutData("\x89PNG", 4), VE_OK);
		// The fourth value belongs to the picture item added above. It is null in the second row,
		// and the document must remain valid then too.
		std::string bytes = Export(*settings, { { Text("A & <b>"), RealValue(2.5), Long(3), shot }, { Text("plain"), RealValue(-1), Long(0), nullptr } });
		EXPECT_NE(bytes.find("<Order_Lines>\n\t\t<Item_name>A &amp; &lt;b&gt;</Item_name>\n\t\t<_2nd>2.5</_2nd>\n\t\t<Field_3>3</Field_3>\n\t\t<Shot>iVBORw==</Shot>"), std::string::npos) << bytes;
		// Runs in the export's folder because the file and the DTD are named without a path. Error
		// output is joined to the normal output so that a failure shows xmllint's messages. The
		// test needs xmllint on the machine that runs it.
		qztest::CommandResult check = qztest::RunCommand("cd " + qztest::Quote(fFolder.GetPath().string()) + " && xmllint " + c.fCheck + " lines.xml 2>&1");
		EXPECT_EQ(check.fStatus, 0) << check.fOutput << bytes;
	}
}

// An XML parser turns a raw CR LF or CR into a line feed before handing on the text, so a carriage
// return survives only as a character reference.
TEST_F(IEFiles, XMLTextsKeepTheirLineEndsThroughTheReader)
{
	FakeStructure one({ { kIEKindText, 0, "Notes" } });
	auto settings = ExportSettings(one, kIEFormatXML, "ends.xml");
	settings->fPlatform = 3;
	std::string bytes = Export(*settings, { { Text("a\r\nb") }, { Text("c\rd") }, { Text("e\nf") } });
	// Only the carriage return is written as a reference; the line feed after it can stay raw.
	EXPECT_NE(bytes.find("<Notes>a&#13;\nb</Notes>"), std::string::npos) << bytes;
	EXPECT_EQ(Import("ends.xml"), (Rows{ { "a\r\nb" }, { "c\rd" }, { "e\nf" } }));
}

// A style sheet to apply replaces the exported document by the transform's result; one that
// fails leaves the document as exported and nothing beside it.
TEST_F(IEFiles, AStyleSheetToApplyTransformsTheFinishedExport)
{
	// The sheet writes each row's Name and a semicolon as plain text, so a transformed export of
	// Ann and Bob starts with "Ann;Bob;" and an untouched one with the XML declaration.
	WriteBytes(PathOf("names.xsl"), "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/>"
		"<xsl:template match=\"/\"><xsl:for-each select=\"Root/People\"><xsl:value-of select=\"Name\"/>;</xsl:for-each></xsl:template></xsl:stylesheet>");
	// Fails in two ways: "((" is not a valid XPath expression, and the stylesheet element is never
	// closed.
	WriteBytes(PathOf("broken.xsl"), "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><xsl:value-of select=\"((\"/>");
	struct Case {
		const char* fSheet;
		sLONG fMode;
		const char* fStart;
	};
	const Case kCases[] = {
		{ "names.xsl", kIEStyleSheetApply, "Ann;Bob;" },
		{ "broken.xsl", kIEStyleSheetApply, "<?xml" },
		{ "missing.xsl", kIEStyleSheetApply, "<?xml" },
		{ "names.xsl", kIEStyleSheetReference, "<?xml" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fSheet);
		auto settings = ExportSettings(kPerson, kIEFormatXML, "styled.xml");
		settings->fStyleSheetMode = c.fMode;
		// A sheet to apply is opened during the export and needs its full path; a sheet that is
		// only referred to is given by its bare name.
		settings->fStyleSheetName.FromUTF8(c.fMode == kIEStyleSheetApply ? PathOf(c.fSheet) : std::string(c.fSheet));
		std::string bytes = Export(*settings, { { Text("Ann"), RealValue(1), Bool(true) }, { Text("Bob"), RealValue(2), Bool(false) } });
		EXPECT_EQ(bytes.substr(0, std::strlen(c.fStart)), c.fStart) << bytes;
		// Counts what is in the folder apart from the sheets. Every case exports to the same name,
		// so anything above 1 is a leftover of the transform, also after a failed one.
		size_t files = 0;
		for (const auto& entry : std::filesystem::directory_iterator(fFolder.GetPath()))
			files += entry.path().extension() != ".xsl";
		EXPECT_EQ(files, 1u);
	}
}

// No row means no cell line: what remains is the "ID" line and the "E" that closes the file.
TEST_F(IEFiles, AnEmptyExportWritesTheHeaderAndFooterOnly)
{
	auto settings = ExportSettings(kPerson, kIEFormatSYLK, "empty.slk");
	settings->fPlatform = 3;
	std::string bytes = Export(*settings, {});
	EXPECT_EQ(Lines(bytes, "\n").size(), 2u) << bytes;
	EXPECT_EQ(bytes.substr(bytes.size() - 2), "E\n");
}

} // namespace

// A column's display format shapes what the text formats write: texts through their mask,
// numbers through their number format, booleans as the format's words, dates and times in
// their format number; a column without one is written as before, and XML keeps its own
// forms.
TEST_F(IEFiles, DisplayFormatsShapeTheValuesWritten)
{
	// The last column has the same kind and values as Score but gets no format, so each line shows
	// 1234.5 both shaped and plain.
	const FakeStructure formatted({ { kIEKindAlpha, 20, "Phone" }, { kIEKindReal, 0, "Score" }, { kIEKindBoolean, 0, "Active" }, { kIEKindDate, 0, "Since" }, { kIEKindLong, 0, "Visits" }, { kIEKindReal, 0, "Plain" } });
	const std::vector<Row> rows = { { Text("5551234567"), RealValue(1234.5), Bool(true), Date(2024, 3, 9), Long(12345), RealValue(1234.5) },
		{ Text("5550001111"), RealValue(-2), Bool(false), Date(2001, 12, 31), Long(7), RealValue(-2) } };
	// Shared by the three exports, so that differences between their outputs come from the file
	// format alone. The sixth item is left out on purpose of comparison with the second.
	auto formats = [](IE_Settings& ioSettings) {
		IE_FieldList& items = ioSettings.GetExportItems();
		items[0]->SetFormat(VString("(###) ###-####"), 0);
		items[1]->SetFormat(VString("###,##0.00"), 0);
		items[2]->SetFormat(VString("Oui;Non"), 0);
		items[3]->SetFormat(VString(), 4);
		items[4]->SetFormat(VString("###,##0"), 0);
	};
	auto settings = ExportSettings(formatted, kIEFormatText, "formatted.txt");
	formats(*settings);
	settings->fWithBOM = false;
	const std::vector<std::string> lines = Lines(Export(*settings, rows), "\r\n");
	ASSERT_GE(lines.size(), 2u);
	// The mask spreads the ten digits over its # places; "###,##0.00" turns 1234.5 into
	// "1,234.50"; "Oui;Non" gives its first word for true; date format 4 gives "03/09/24".
	EXPECT_EQ(lines[0], "(555) 123-4567\t1,234.50\tOui\t03/09/24\t12,345\t1234.5");
	EXPECT_EQ(lines[1], "(555) 000-1111\t-2.00\tNon\t12/31/01\t7\t-2");

	auto sylk = ExportSettings(formatted, kIEFormatSYLK, "formatted.slk");
	formats(*sylk);
	const std::string cells = Export(*sylk, rows);
	// A formatted number is no longer a number for SYLK: it is written as a quoted text, while the
	// column without a format keeps the bare K1234.5.
	for (const char* cell : { "K\"1,234.50\"", "K\"Oui\"", "K\"Non\"", "K1234.5" })
		EXPECT_NE(cells.find(cell), std::string::npos) << cell << " in " << cells;

	auto xml = ExportSettings(formatted, kIEFormatXML, "formatted.xml");
	formats(*xml);
	const std::string document = Export(*xml, rows);
	EXPECT_EQ(document.find("Oui"), std::string::npos) << "XML writes its own booleans";
	EXPECT_EQ(document.find("1,234.50"), std::string::npos);
}

// A boolean read with a format of two words is true for the first word alone (any case);
// without a format, texts beginning with T, Y or V, and digits 1 to 9, are true.
TEST(IEColumns, BooleansReadByTheirFormatsWords)
{
	// "Ouais" shows that the whole word counts and not its first letter. "TRUE" is false under
	// "Oui;Non", and "Oui" is false without a format: the format's words replace the default rule,
	// they do not add to it.
	const struct {
		const char* fFormat;
		const char* fText;
		bool fTrue;
	} kCases[] = {
		{ "Oui;Non", "Oui", true }, { "Oui;Non", "oui", true }, { "Oui;Non", "Non", false }, { "Oui;Non", "Ouais", false }, { "Oui;Non", "TRUE", false },
		{ "", "TRUE", true }, { "", "Vrai", true }, { "", "yes", true }, { "", "1", true }, { "", "0", false }, { "", "Oui", false }, { "", "false", false },
	};
	for (const auto& c : kCases) {
		// A new column for each case, so no element or format of an earlier case can influence the
		// result.
		IE_StreamField column(kIEKindBoolean, VString("Active"), 0);
		column.SetFormat(VString(c.fFormat), 0);
		column.SetFromText(0, VString(c.fText), false);
		EXPECT_EQ(column.GetElementAsBoolean(0), c.fTrue) << c.fFormat << " / " << c.fText;
	}
}

// Which field a file's column takes: its own kind; a text column the texts; a real column
// every number; an integer column the integers only.
TEST(IEColumns, AColumnTakesTheFieldsOfCompatibleKinds)
{
	// The relation has a direction: an alpha column takes a text field but a text column does not
	// take an alpha one, and a real column takes an integer field but not the reverse. Swapping
	// the two arguments changes the answer.
	const struct {
		sWORD fColumn;
		sWORD fField;
		bool fTaken;
	} kCases[] = {
		{ kIEKindDate, kIEKindDate, true }, { kIEKindAlpha, kIEKindText, true }, { kIEKindAlpha, kIEKindReal, false }, { kIEKindText, kIEKindAlpha, false },
		{ kIEKindReal, kIEKindLong, true }, { kIEKindFloat, kIEKindInteger, true }, { kIEKindReal, kIEKindAlpha, false }, { kIEKindLong, kIEKindLong64, true },
		{ kIEKindLong, kIEKindReal, false }, { kIEKindBoolean, kIEKindLong, false }, { kIEKindDate, kIEKindTime, false },
	};
	for (const auto& c : kCases)
		EXPECT_EQ(AreTypesCompatible(c.fColumn, c.fField), c.fTaken) << c.fColumn << " takes " << c.fField;
}

// A date or time column without a format is written in the system's short form (format 0),
// as every text format writes it, and a date column reads that form back, and ISO dates too.
// A writer reads a row's date only where the row holds one.
TEST(IEColumns, ARowsDateIsReadOnlyFromADate)
{
	IE_Field column(kIEKindDate, VString("Since"), 0);
	// StoreDate takes day, month, year: this is 5 March 2019.
	column.StoreDate(0, 5, 3, 2019);
	// The text looks like a date and still must not count as one: GetElementAsDate goes by what
	// the row holds and converts nothing. The default VTime in the next row is a null date.
	column.StoreValue(1, VString("2019-03-05"));
	column.StoreValue(2, VTime());
	const VTime* date = column.GetElementAsDate(0);
	// Stops the test on a null pointer, which the next line would dereference.
	ASSERT_TRUE(date);
	EXPECT_TRUE(date->GetYear() == 2019 && date->GetMonth() == 3 && date->GetDay() == 5);
	EXPECT_EQ(column.GetElementAsDate(1), nullptr) << "a text";
	EXPECT_EQ(column.GetElementAsDate(2), nullptr) << "a null date";
	EXPECT_EQ(column.GetElementAsDate(3), nullptr) << "past the rows";
}

// What an item tells of its target: the field's kind and alpha length, and the name the
// editor's rows show, with the table and the length when asked.
TEST(IEColumns, AnItemNamesItsTargetWithItsTableAndLength)
{
	// Tables and fields are numbered from 1 in the items below, so IE_Item(1, 2) is Notes of
	// Customers and IE_Item(2, 1) is Ref of Orders. Code is an alpha field without a length.
	FakeStructure structure({ { 0, 40, "Name" }, { 2, 0, "Notes" }, { 0, 0, "Code" }, { 4, 0, "Since" } }, "Customers");
	structure.SetSecondTable({ { 0, 12, "Ref" } }, "Orders");
	struct ItemCase {
		IE_Item fItem;
		sWORD fType;
		sWORD fLength;
		const char* fName;
		const char* fWithTable;
		const char* fWithLength;
		const char* fFull;
	};
	// The length is shown only when it is not 0, so Code gets no parentheses. An item with no
	// table shows its own name and never a table. Type 0 is also the answer when there is no
	// field, so it does not prove that a field exists.
	const ItemCase kCases[] = {
		{ IE_Item(1, 1, VString()), 0, 40, "Name", "[Customers]Name", "Name (40)", "[Customers]Name (40)" },
		{ IE_Item(1, 2, VString()), 2, 0, "Notes", "[Customers]Notes", "Notes", "[Customers]Notes" },
		{ IE_Item(1, 3, VString()), 0, 0, "Code", "[Customers]Code", "Code", "[Customers]Code" },
		{ IE_Item(1, 4, VString()), 4, 0, "Since", "[Customers]Since", "Since", "[Customers]Since" },
		{ IE_Item(2, 1, VString()), 0, 12, "Ref", "[Orders]Ref", "Ref (12)", "[Orders]Ref (12)" },
		{ IE_Item(0, 0, VString("vTotal")), 0, 0, "vTotal", "vTotal", "vTotal", "vTotal" },
		{ IE_Item(), 0, 0, "", "", "", "" },
		{ IE_Item(1, 9, VString()), 0, 0, "", "", "", "" }, // a field the structure does not hold
	};
	for (const ItemCase& c : kCases) {
		const std::string what = std::to_string(c.fItem.GetTableNumber()) + "/" + std::to_string(c.fItem.GetField()) + " " + c.fItem.GetName().ToUTF8();
		EXPECT_EQ(c.fItem.GetFieldType(&structure), c.fType) << what;
		EXPECT_EQ(c.fItem.GetAlphaLength(&structure), c.fLength) << what;
		// The same string serves all the calls of a case, so each call must replace the text and
		// not add to it: "[Customers]Name" is followed by "Name (40)".
		VString name;
		c.fItem.GetDisplayName(&structure, name, false, false);
		EXPECT_EQ(name.ToUTF8(), c.fName) << what;
		c.fItem.GetDisplayName(&structure, name, true, false);
		EXPECT_EQ(name.ToUTF8(), c.fWithTable) << what;
		c.fItem.GetDisplayName(&structure, name, false, true);
		EXPECT_EQ(name.ToUTF8(), c.fWithLength) << what;

		// A column tells its item's target and name.
		IE_Field column(kIEKindAlpha, VString("Column 1"), 0);
		column.SetItem(c.fItem);
		// The three variables start with values that no case expects, so an output that
		// GetItemTarget leaves unset makes the comparison fail.
		sWORD table = -1;
		sWORD field = -1;
		VString variable("old");
		column.GetItemTarget(table, field, variable);
		EXPECT_TRUE(table == c.fItem.GetTableNumber() && field == c.fItem.GetField() && variable == c.fItem.GetName()) << what;
		column.GetItemName(&structure, name, true, true);
		EXPECT_EQ(name.ToUTF8(), c.fFull) << what;
	}
	EXPECT_EQ(IE_Item(1, 1, VString()).GetFieldType(nullptr), 0) << "no structure: no field";
}

TEST_F(IEFiles, DatesAndTimesWithoutAFormatAreWrittenInTheShortForm)
{
	// The same rows go through four formats. The times are durations in milliseconds: 37,800,000
	// is 10.5 hours, 10:30:00, and 5,000 is five seconds.
	const FakeStructure dated({ { kIEKindAlpha, 20, "Name" }, { kIEKindDate, 0, "Since" }, { kIEKindTime, 0, "At" } });
	const std::vector<Row> rows = { { Text("Ann"), Date(2024, 3, 9), std::make_shared<VDuration>(sLONG8(37800000)) },
		{ Text("Bob"), Date(1899, 12, 31), std::make_shared<VDuration>(sLONG8(5000)) } };
	auto text = ExportSettings(dated, kIEFormatText, "dated.txt");
	text->fWithBOM = false;
	const std::vector<std::string> lines = Lines(Export(*text, rows), "\r\n");
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(lines[0], "Ann\t03/09/24\t10:30:00");
	// The short form gives 2024 two digits but 1899 all four; "99" alone could not be told from
	// 1999 when read back.
	EXPECT_EQ(lines[1], "Bob\t12/31/1899\t00:00:05");

	auto sylk = ExportSettings(dated, kIEFormatSYLK, "dated.slk");
	const std::string cells = Export(*sylk, rows);
	EXPECT_NE(cells.find("C;X2;K\"03/09/24\""), std::string::npos) << cells;
	// Makes sure that no date slipped through in its ISO form with a time part.
	EXPECT_EQ(cells.find("T00:00:00"), std::string::npos) << cells;

	auto dif = ExportSettings(dated, kIEFormatDIF, "dated.dif");
	const std::string tuples = Export(*dif, rows);
	// In DIF a text takes two lines: its type pair "1,0", then the quoted value.
	EXPECT_NE(tuples.find("1,0\r\n\"12/31/1899\""), std::string::npos) << tuples;

	// dBASE has its own dates; its times are texts of eight characters.
	auto dbf = ExportSettings(dated, kIEFormatDBF, "dated.dbf");
	const std::string table = Export(*dbf, rows);
	// Date and time stand side by side because dBASE columns have no separator; each fills its
	// eight characters exactly.
	EXPECT_NE(table.find("20240309" "10:30:00"), std::string::npos) << table;
	EXPECT_NE(table.find("18991231" "00:00:05"), std::string::npos) << table;

	// A year of 0 marks a text that must give no date. "24" is read as 2024 but "0024" as the year
	// 24, blanks around a date are ignored, and 30 February is refused, not moved into March.
	const struct {
		const char* fText;
		int fYear, fMonth, fDay;
	} kRead[] = { { "03/09/24", 2024, 3, 9 }, { "12/31/1899", 1899, 12, 31 }, { " 2024-02-29 ", 2024, 2, 29 }, { "2001-07-04T00:00:00Z", 2001, 7, 4 }, { "03/09/0024", 24, 3, 9 }, { "02/30/24", 0, 0, 0 }, { "soon", 0, 0, 0 } };
	for (const auto& c : kRead) {
		IE_StreamField column(kIEKindDate, VString("Since"), 0);
		column.SetFromText(0, VString(c.fText), false);
		// A text that is no date still leaves an element in the row, holding a null value; the
		// pointer itself must not be null.
		const VValueSingle* value = column.GetElement(0);
		ASSERT_NE(value, nullptr) << c.fText;
		if (c.fYear == 0) {
			EXPECT_TRUE(value->IsNull()) << c.fText;
			continue;
		}
		sWORD y, m, d, h, mi, s, ms;
		// The cast relies on the column's kind: a date column's elements are VTime objects.
		static_cast<const VTime*>(value)->GetUTCTime(y, m, d, h, mi, s, ms);
		EXPECT_EQ(std::vector<int>({ y, m, d }), std::vector<int>({ c.fYear, c.fMonth, c.fDay })) << c.fText;
	}
}

// XML writes dates and times in the forms of the XML settings, or of the column's format
// number 1 to 5 (any other is the first), numbers and booleans as XML values.
TEST_F(IEFiles, XMLWritesDatesAndTimesInTheFormsOfItsSettings)
{
	const FakeStructure dated({ { kIEKindDate, 0, "Since" }, { kIEKindTime, 0, "At" }, { kIEKindBoolean, 0, "Active" }, { kIEKindReal, 0, "Score" } });
	const std::vector<Row> rows = { { Date(2024, 3, 9), std::make_shared<VDuration>(sLONG8(37800000)), Bool(true), RealValue(3.5) } };
	// Format number 0 leaves the choice to the settings. Date form 4 adds a time part and time
	// form 2 writes a duration, PT10H30M. 9 is outside 1 to 5, so the date falls back to the first
	// form while the time still uses its form 5.
	const struct {
		sWORD fDateForm, fTimeForm;
		const char* fDate;
		const char* fTime;
	} kCases[] = { { 0, 0, "<Since>2024-03-09</Since>", "<At>10:30:00</At>" }, { 4, 2, "<Since>2024-03-09T00:00:00Z</Since>", "<At>PT10H30M</At>" },
		{ 9, 5, "<Since>2024-03-09</Since>", "<At>10:30:00Z</At>" } };
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.fDateForm);
		auto xml = ExportSettings(dated, kIEFormatXML, "dated.xml");
		xml->GetExportItems()[0]->SetFormat(VString(), c.fDateForm);
		xml->GetExportItems()[1]->SetFormat(VString(), c.fTimeForm);
		const std::string document = Export(*xml, rows);
		EXPECT_NE(document.find(c.fDate), std::string::npos) << document;
		EXPECT_NE(document.find(c.fTime), std::string::npos) << document;
		EXPECT_NE(document.find("<Active>true</Active>"), std::string::npos) << document;
		EXPECT_NE(document.find("<Score>3.5</Score>"), std::string::npos) << document;
	}
}

// An XML export's BLOBs are base64 unless "encode_binary_as_base64" is off, then their text;
// pictures stay base64. The option goes through the settings bag.
TEST_F(IEFiles, XMLWritesBLOBsInBase64OrAsTheirText)
{
	const FakeStructure stored({ { kIEKindAlpha, 20, "Name" } });
	// Ten bytes without a terminator. The angle brackets are there for the text form, where they
	// must be escaped to keep the document well-formed.
	auto blob = std::make_shared<VBlobWithPtr>("hi <there>", 10);
	auto shot = std::make_shared<VBlobWithPtr>("\x89PNG", 4);
	for (bool base64 : { true, false }) {
		SCOPED_TRACE(base64);
		auto xml = ExportSettings(stored, kIEFormatXML, "stored.xml");
		// Pictures and BLOBs go only where the items name them.
		xml->GetExportItems().push_back(std::make_unique<IE_Field>(kIEKindBlob, VString("Data"), 0));
		xml->GetExportItems().push_back(std::make_unique<IE_Field>(kIEKindPicture, VString("Shot"), 0));
		// Both values go through the bag into fresh settings. Whatever the default is, one of the
		// two differs from it, so an option that was not stored or not read would be noticed.
		VValueBag bag;
		xml->fBinaryAsBase64 = base64;
		xml->WriteToBag(bag);
		IE_Settings read(1, false, nullptr, &stored);
		ASSERT_TRUE(read.ReadFromBag(bag));
		EXPECT_EQ(read.fBinaryAsBase64, base64);
		const std::string document = Export(*xml, { { Text("Ann"), blob, shot } });
		EXPECT_NE(document.find(base64 ? "<Data>aGkgPHRoZXJlPg==</Data>" : "<Data>hi &lt;there&gt;</Data>"), std::string::npos) << document;
		// Checked in both passes: turning the option off changes the BLOB only.
		EXPECT_NE(document.find("<Shot>iVBORw==</Shot>"), std::string::npos) << document;
	}
}

// A fixed-width value is fitted to its width, padded with the padding of its kind; a value of
// several-byte characters is cut between characters.
TEST_F(IEFiles, FixedWidthFitsValuesInCharactersWithThePaddingOfTheirKind)
{
	const FakeStructure people({ { kIEKindAlpha, 20, "Name" }, { kIEKindLong, 0, "Visits" }, { kIEKindDate, 0, "Since" } });
	auto settings = ExportSettings(people, kIEFormatFixedText, "fitted.txt");
	settings->fFieldDelimiter.clear();
	settings->fRecordDelimiter = "\n";
	settings->fPlatform = 3;
	// Each kind gets a different padding character, so the output shows which one was applied to
	// which column.
	settings->fPaddingAlpha = '.';
	settings->fPaddingNumeric = '0';
	settings->fPaddingDate = '_';
	// Without a byte order mark the first line starts directly with the first value, as the
	// comparison below expects.
	settings->fWithBOM = false;
	IE_FieldList& items = settings->GetExportItems();
	items[0]->SetWidth(4);
	items[1]->SetWidth(3);
	items[2]->SetWidth(10);
	const std::string bytes = Export(*settings, { { Text("Zo\xC3\xAB"), Long(7), Date(2024, 3, 9) }, { Text("\xC3\xA9t\xC3\xA9s!"), Long(12345), Date(2024, 3, 9) } });
	const std::vector<std::string> lines = Lines(bytes, "\n");
	ASSERT_GE(lines.size(), 2u);
	// Four bytes hold "Zoë"; "étés" is six bytes, cut before the second "é", not inside it.
	EXPECT_EQ(lines[0], "Zo\xC3\xAB" "700" "03/09/24__");
	// Cutting at four bytes would split the second "é", so only the three bytes of "ét" are kept
	// and one padding character fills the gap. The column keeps its four bytes and the next ones
	// stay in place.
	EXPECT_EQ(lines[1], "\xC3\xA9t." "123" "03/09/24__");
}
