// The ".qzqr" file: written and read back alike, older binary bodies read, and files that do
// not hold together (counts, sizes, tables and formulas) refused.

#include "printing/iff/CIFF_File.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRDocumentDump.h"
#include "printing/quickreport/VQRSerializer.h"
#include "QRFixture.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>

namespace {

// Saves report documents to memory, loads them back and compares their dumps, and feeds the loader
// files built by hand. Save and Load wrap VQRSerializer around memory streams, and Fill gives the
// document most of the round-trip tests start from. Writer builds chunked files piece by piece,
// from its constructor through Info and Group to Finish, while Put16 and PutPascal lay out the
// fixed records of the older format. Documents of one test share its database, against which
// tables, fields and formulas are resolved on loading.
std::vector<uint8_t> Save(VQRDocument& ioDocument)
{
	ulmo::VPtrStream stream;
	EXPECT_TRUE(VQRSerializer::Save(stream, ioDocument));
	const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
}

bool Load(const std::vector<uint8_t>& inBytes, VQRDocument& ioDocument)
{
	ulmo::VConstPtrStream stream(inBytes.data(), inBytes.size());
	return VQRSerializer::Load(stream, ioDocument);
}

// A list report with most of what a file holds.
void Fill(VQRDocument& ioDocument)
{
	// The table comes first, since the column sources below are names of its fields.
	ioDocument.SetMasterTable(1);
	ASSERT_TRUE(ioDocument.InsertColumn(0, "City"));
	ASSERT_TRUE(ioDocument.InsertColumn(1, "Name"));
	ASSERT_TRUE(ioDocument.InsertColumn(2, "Amount"));
	// The one formula among the columns; the later tests follow its name, C1, and its dependence
	// on the Name field.
	ASSERT_TRUE(ioDocument.InsertColumn(3, "len(Name)"));
	// Entries are column numbers counted from 1, and a minus sign means descending: column 1
	// ascending, then column 2 descending.
	ioDocument.SetSortOrder({ 1, -2 });
	ioDocument.SetBreakOperations(2, 0, kQRSum | kQRDeviation);
	ioDocument.SetBreakText(2, 2, "Total #: ##S");
	ioDocument.SetBreakSpacing(1, 32000);
	ioDocument.SetRowHidden(kQRDetailRow, true);
	ioDocument.SetColumnWidth(1, 90);
	ioDocument.SetColumnFormat(2, "###,##0.00");
	ioDocument.GetColumn(0)->fRepeatValues = 0;
	ioDocument.GetColumn(0)->fDetailFont.fFrameColor = 0x00FF00;
	ioDocument.GetColumn(2)->fTitleBorders.fLines[5] = { 4, 0x0000FF };
	ioDocument.HeaderFooter(true).fTexts[1] = "People é";
	ioDocument.HeaderFooter(false).fTexts[2] = "#p";
	ioDocument.HeaderFooter(false).fHeight = 30;
	ioDocument.fMargins[0] = 10;
	// Negative, so a reader that lost the sign of a margin would change the dump.
	ioDocument.fMargins[3] = -4;
	auto settings = std::make_unique<VQROutput_HtmlFile::Settings>();
	settings->fTemplate = "<html><!--#QzQRRow--><!--/#QzQRRow--></html>";
	ioDocument.SetOutputSettings(std::move(settings));
}

// Chunk writing helpers for hand-made files.
struct Writer {
	Writer()
	{
		EXPECT_EQ(fStream.OpenWriting(), ulmo::VE_OK);
		const uint8_t prefix[4] = { 0x80, 0x1A, 0, 2 };
		EXPECT_EQ(fStream.PutData(prefix, 4), ulmo::VE_OK);
		// The chunk structure starts after the four prefix bytes, so the file's positions have to
		// be counted from there.
		fFile.SetStartPos(4);
		EXPECT_EQ(fFile.OpenWrite(fRoot), 0);
		// The report group stays open when the constructor ends, ready for the chunks a test adds;
		// Finish closes it.
		EXPECT_EQ(fFile.StartGroup(kIFF_FORM, IFFSizeUnknown, MakeIFFID("REPT"), fReport), 0);
	}
	void Info(int32_t inKind, int32_t inTable, int32_t inBreakRows)
	{
		// Three longs and a byte. Kind 0 is used for a list report and 1 for a cross table.
		EXPECT_EQ(fFile.BeginChunk(MakeIFFID("Info"), IFFSizeUnknown), 0);
		EXPECT_EQ(fFile.WriteLong(inKind), 0);
		EXPECT_EQ(fFile.WriteLong(inTable), 0);
		EXPECT_EQ(fFile.WriteLong(inBreakRows), 0);
		EXPECT_EQ(fFile.WriteByte(1), 0);
		EXPECT_EQ(fFile.EndChunk(), 0);
	}
	// The array of five is four characters and the terminator, so an identifier of another length
	// does not compile; "Col " needs its space.
	void Group(const char (&inType)[5])
	{
		// Each context is allocated on its own and kept in fGroups, so its address stays the same
		// when the vector grows. The caller must end the group before Finish.
		IFFContext* group = new IFFContext;
		fGroups.emplace_back(group);
		EXPECT_EQ(fFile.StartGroup(kIFF_FORM, IFFSizeUnknown, MakeIFFID(inType), *group), 0);
	}
	std::vector<uint8_t> Finish()
	{
		// Ends the report group, then the root, then the stream; the bytes are taken only after
		// all three. A group left open by a test would be ended here in place of the report.
		EXPECT_EQ(fFile.EndGroup(), 0);
		EXPECT_EQ(fFile.CloseWriteGroup(), 0);
		EXPECT_EQ(fStream.CloseWriting(), ulmo::VE_OK);
		const uint8_t* bytes = static_cast<const uint8_t*>(fStream.GetDataPtr());
		return std::vector<uint8_t>(bytes, bytes + fStream.GetDataSize());
	}
	ulmo::VPtrStream fStream;
	// Declared after fStream, because members are constructed in this order and the file is given
	// the stream's address.
	CIFF_File fFile { &fStream };
	IFFContext fRoot, fReport;
	std::vector<std::unique_ptr<IFFContext>> fGroups;
};

void Put16(std::vector<uint8_t>& ioBytes, size_t inOffset, int32_t inValue)
{
	// High byte first, unlike the newer format: 40 becomes 00 28, and -1 becomes FF FF.
	ioBytes[inOffset] = uint8_t(inValue >> 8);
	ioBytes[inOffset + 1] = uint8_t(inValue);
}

void PutPascal(std::vector<uint8_t>& ioBytes, size_t inOffset, const std::string& inText)
{
	// One length byte and then the characters, with no terminator, so the text can have at most
	// 255 of them and must fit the record.
	ioBytes[inOffset] = uint8_t(inText.size());
	std::copy(inText.begin(), inText.end(), ioBytes.begin() + ptrdiff_t(inOffset + 1));
}

} // namespace

TEST(QRSerializer, WritesThePrefixThenALittleEndianForm)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	Fill(document);
	const std::vector<uint8_t> bytes = Save(document);
	ASSERT_GT(bytes.size(), 16u);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{ 0x80, 0x1A, 0x00, 0x02 }));
	// The identifiers are stored as little-endian numbers and so read backwards in the file: FORM
	// as MROF, REPT as TPER.
	EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "MROF");
	EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "TPER");
	// The last byte is widened to unsigned first, so that shifting it by 24 cannot reach the sign
	// bit of an int.
	const uint32_t size = bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (uint32_t(bytes[11]) << 24);
	// The stored size leaves out the form's own identifier and size field, 8 bytes, and the 4
	// bytes of the prefix.
	EXPECT_EQ(size + 8 + 4, bytes.size());
}

TEST(QRSerializer, ReadsBackWhatItWrote)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	Fill(document);
	const std::string before = DumpQRDocument(document);
	VQRDocument copy(&database);
	ASSERT_TRUE(Load(Save(document), copy));
	EXPECT_EQ(DumpQRDocument(copy), before);
	EXPECT_EQ(copy.fStyleVersion, 24);
	EXPECT_EQ(copy.GetColumn(3)->fDataRef->GetReferenceName(1), "C1");
	// Saved again, the bytes are the same.
	EXPECT_EQ(Save(copy), Save(document));
}

TEST(QRSerializer, OmitsWhatTheDocumentLacks)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	document.SetOutputSettings(nullptr);
	const std::vector<uint8_t> bytes = Save(document);
	// Built from iterators, the string keeps the zero bytes, so the search covers the whole file
	// and does not stop at the first zero.
	const std::string text(bytes.begin(), bytes.end());
	// Sort, Outp, PRNT and "Col " in stored byte order.
	for (const char* id : { "troS", "ptuO", "TNRP", " loC" })
		EXPECT_EQ(text.find(id), std::string::npos) << id;
	EXPECT_NE(text.find("sreV"), std::string::npos);
}

TEST(QRSerializer, RefusesFilesThatDoNotHoldTogether)
{
	QRTestDatabase database;
	struct Case {
		const char* fWhat;
		// Each body starts inside the open report group and must end the chunks and groups it
		// begins. The formula that is too long claims 5000 characters, while its chunk has 4 bytes
		// left after the count.
		std::function<void(Writer&)> fBody;
	} const cases[] = {
		{ "a break before any column", [](Writer& w) { w.Info(0, 1, 1); w.Group("Brek"); EXPECT_EQ(w.fFile.EndGroup(), 0); } },
		{ "a table that does not exist", [](Writer& w) { w.Info(0, 9, 1); } },
		{ "a break row count beyond the limit", [](Writer& w) { w.Info(0, 1, 2000); } },
		{ "an unknown output kind", [](Writer& w) { w.Info(0, 1, 1); EXPECT_EQ(w.fFile.BeginChunk(MakeIFFID("Outp"), 4), 0); EXPECT_EQ(w.fFile.WriteLong(2502), 0); EXPECT_EQ(w.fFile.EndChunk(), 0); } },
		{ "a sort list beyond the limit", [](Writer& w) { w.Info(0, 1, 1); EXPECT_EQ(w.fFile.BeginChunk(MakeIFFID("Sort"), IFFSizeUnknown), 0); for (int i = 0; i < 1001; ++i) EXPECT_EQ(w.fFile.WriteShort(1), 0); EXPECT_EQ(w.fFile.EndChunk(), 0); } },
		{ "a formula longer than its chunk", [](Writer& w) { w.Info(0, 1, 1); w.Group("Col "); EXPECT_EQ(w.fFile.BeginChunk(MakeIFFID("Frml"), IFFSizeUnknown), 0); EXPECT_EQ(w.fFile.WriteLong(5000), 0); EXPECT_EQ(w.fFile.WriteLong(0), 0); EXPECT_EQ(w.fFile.EndChunk(), 0); EXPECT_EQ(w.fFile.EndGroup(), 0); } },
		{ "a formula that does not fit the table", [](Writer& w) { w.Info(0, 1, 1); w.Group("Col "); const std::string text = "len(Town)"; EXPECT_EQ(w.fFile.BeginChunk(MakeIFFID("Frml"), IFFSizeUnknown), 0); EXPECT_EQ(w.fFile.WriteLong(int32_t(text.size())), 0); EXPECT_EQ(w.fFile.WriteBytes(text.data(), int32_t(text.size())), 0); EXPECT_EQ(w.fFile.EndChunk(), 0); EXPECT_EQ(w.fFile.EndGroup(), 0); } },
	};
	for (const Case& c : cases) {
		Writer writer;
		c.fBody(writer);
		VQRDocument document(&database);
		EXPECT_FALSE(Load(writer.Finish(), document)) << c.fWhat;
	}
	// The same file with a sound table and count loads.
	Writer writer;
	// Proves that the hand-made frame itself is readable, so the refusals above come from what
	// each body adds. A report without columns is accepted.
	writer.Info(0, 2, 1);
	VQRDocument document(&database);
	EXPECT_TRUE(Load(writer.Finish(), document));
	EXPECT_EQ(document.GetMasterTable(), 2);
}

TEST(QRSerializer, CutFilesFailAtEveryLength)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	Fill(document);
	const std::vector<uint8_t> bytes = Save(document);
	// Starts with the empty file. A step of 7 keeps the number of loads down and still moves the
	// cut through all four positions within a 4-byte value. The longest cut tried lacks at least
	// two bytes.
	for (size_t length = 0; length + 1 < bytes.size(); length += 7) {
		VQRDocument cut(&database);
		EXPECT_FALSE(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(length)), cut)) << length;
	}
}

TEST(QRSerializer, AFormulaThatNoLongerFitsFailsTheLoad)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	Fill(document);
	const std::vector<uint8_t> bytes = Save(document);
	// Deleted after saving, so the bytes were sound when written and only the table has changed
	// since.
	database.Table(1).fFields[0].fDeleted = true; // len(Name) refers to it
	VQRDocument copy(&database);
	EXPECT_FALSE(Load(bytes, copy));
}

TEST(QRSerializer, ShortColumnInfoAndFontRecordsTakeTheirDefaults)
{
	QRTestDatabase database;
	Writer writer;
	writer.Info(0, 1, 1);
	writer.Group("Col ");
	CIFF_File& file = writer.fFile;
	// One long and four shorts before the name: text colour 0x0000FF, then style 1 and size 9. The
	// record ends without a back or frame colour, which load as 0xFFFFFF and -1.
	ASSERT_EQ(file.BeginChunk(MakeIFFID("Tfon"), IFFSizeUnknown), 0);
	for (const int32_t value : { 0x0000FF })
		ASSERT_EQ(file.WriteLong(value), 0);
	for (const int32_t word : { 1, 9, 0, 1 })
		ASSERT_EQ(file.WriteShort(word), 0);
	ASSERT_EQ(file.WriteString(ulmo::VString("Serif")), 0);
	ASSERT_EQ(file.EndChunk(), 0);
	ASSERT_EQ(file.BeginChunk(MakeIFFID("Info"), IFFSizeUnknown), 0);
	// The width, four bytes and two strings, the first being the title. The record has no values
	// for the hidden title and detail rows, and both load as 0.
	ASSERT_EQ(file.WriteShort(50), 0);
	for (const int32_t byte : { 0, 0, 1, 0 })
		ASSERT_EQ(file.WriteByte(byte), 0);
	ASSERT_EQ(file.WriteString(ulmo::VString("Who")), 0);
	ASSERT_EQ(file.WriteString(ulmo::VString("")), 0);
	ASSERT_EQ(file.EndChunk(), 0);
	// Three longs make the 12 bytes announced.
	ASSERT_EQ(file.BeginChunk(MakeIFFID("Fild"), 12), 0);
	for (const int32_t value : { 1, 1, 0 })
		ASSERT_EQ(file.WriteLong(value), 0);
	ASSERT_EQ(file.EndChunk(), 0);
	ASSERT_EQ(file.BeginChunk(MakeIFFID("Junk"), 2), 0); // unknown chunks are passed over
	ASSERT_EQ(file.WriteShort(7), 0);
	ASSERT_EQ(file.EndChunk(), 0);
	// Ends the column's group; Finish then ends the report's.
	ASSERT_EQ(file.EndGroup(), 0);
	VQRDocument document(&database);
	ASSERT_TRUE(Load(writer.Finish(), document));
	ASSERT_EQ(document.CountColumns(), 1);
	const VQRDocument_Column& column = *document.GetColumn(0);
	EXPECT_EQ(column.fTitle, "Who");
	EXPECT_EQ(column.fFixedWidth, 50);
	EXPECT_FALSE(column.fAutoWidth);
	EXPECT_EQ(column.fTitleRowHidden, 0);
	EXPECT_EQ(column.fDetailRowHidden, 0);
	EXPECT_EQ(column.fTitleFont.fName, "Serif");
	EXPECT_EQ(column.fTitleFont.fSize, 9);
	EXPECT_EQ(column.fTitleFont.fStyle, 1);
	EXPECT_EQ(column.fTitleFont.fTextColor, 0x0000FF);
	EXPECT_EQ(column.fTitleFont.fBackColor, 0xFFFFFF);
	EXPECT_EQ(column.fTitleFont.fFrameColor, -1);
	EXPECT_EQ(column.CountBreaks(), 1); // made for the grand total
}

TEST(QRSerializer, ACrossTableGetsItsThreeColumns)
{
	QRTestDatabase database;
	Writer writer;
	// Kind 1 with three break rows and no column groups at all: the loader itself must supply the
	// three columns, each with three breaks.
	writer.Info(1, 1, 3);
	VQRDocument document(&database);
	ASSERT_TRUE(Load(writer.Finish(), document));
	EXPECT_EQ(document.GetReportKind(), kQRCrossTable);
	ASSERT_EQ(document.CountColumns(), 3);
	EXPECT_EQ(document.GetColumn(2)->CountBreaks(), 3);
}

TEST(QRSerializer, ACrossTableReadsBackItsOwnColumns)
{
	QRTestDatabase database;
	VQRDocument document(&database);
	document.SetMasterTable(1);
	// Creates the three columns at once, so loading has to fill those of the new document; adding
	// the file's columns to them would give six.
	document.SetReportKind(kQRCrossTable);
	ASSERT_EQ(document.CountColumns(), 3);
	for (int32_t i = 0; i < 3; ++i)
		document.GetColumn(i)->fTitle = "Part " + std::to_string(i);
	document.RawSortList() = { 1, -2 };
	VQRDocument again(&database);
	ASSERT_TRUE(Load(Save(document), again));
	EXPECT_EQ(again.CountColumns(), 3);
	EXPECT_EQ(again.GetSortList(), (std::vector<int16_t>{ 1, -2 }));
	EXPECT_EQ(DumpQRDocument(again), DumpQRDocument(document));
}

TEST(QRSerializer, ReadsAnOlderBodyWithoutPrefix)
{
	QRTestDatabase database;
	// Starts zero-filled, so fields not set below read as 0. With no 80 1A at the front, the body
	// is read from its first byte.
	std::vector<uint8_t> bytes(kQRLegacyHeaderSize);
	Put16(bytes, 0, 40); // header height
	Put16(bytes, 4, 12); // left margin
	Put16(bytes, 28, 2); // columns
	Put16(bytes, 22, -1); // keep the repeat and hidden bytes
	PutPascal(bytes, 196, "Centre");
	Put16(bytes, 610, -2); // sort: column 2 descending
	// The count of sort entries, right behind the list that starts at 610.
	Put16(bytes, 650, 1);
	Put16(bytes, 704, 2); // break rows
	// 0x02 | 0x08 is 0x0A, which leaves bits 0 and 2 clear; the title row and break row 1 are
	// accordingly expected to be visible.
	bytes[698] = 0x02 | 0x08; // the detail row and the grand total (bit 2 + 1) hidden
	Put16(bytes, 706, 1);
	auto column = [&](const std::string& inTitle, bool inField, int32_t inFieldNumber, const std::string& inFormula) {
		std::vector<uint8_t> record(kQRLegacyColumnSizeV0);
		PutPascal(record, 0, inTitle);
		record[114] = inField;
		record[115] = 1;
		// A formula column carries its number as text: "3" here becomes number 3 and the reference
		// name C3.
		PutPascal(record, 120, inField ? "" : "3");
		// Version 0 has no bytes 132 to 151: the fields from 152 on stand 20 bytes earlier.
		Put16(record, 152 - 20, 0);
		Put16(record, 154 - 20, inFieldNumber);
		record[191 - 20] = 1; // hidden
		bytes.insert(bytes.end(), record.begin(), record.end());
		// One cell for each of the two break rows, directly after the column's record and before a
		// formula's text.
		for (int32_t k = 0; k < 2; ++k) {
			std::vector<uint8_t> cell(kQRLegacyBreakSize);
			PutPascal(cell, 0, k == 1 ? "Total" : "");
			// 0xE1 is binary 1110 0001; the loaded operations must be 1.
			cell[59] = 0xE1; // the high bits are not operations
			bytes.insert(bytes.end(), cell.begin(), cell.end());
		}
		if (!inField) {
			// The formula's length as two bytes, high byte first, then its characters; "len(City)"
			// gives 00 09. A field column has nothing here, so the next record follows its cells
			// directly.
			bytes.push_back(0);
			bytes.push_back(uint8_t(inFormula.size()));
			bytes.insert(bytes.end(), inFormula.begin(), inFormula.end());
		}
	};
	column("Who", true, 1, {});
	column("Length", false, 0, "len(City)");
	VQRDocument document(&database);
	ASSERT_TRUE(Load(bytes, document));
	ASSERT_EQ(document.CountColumns(), 2);
	EXPECT_EQ(document.HeaderFooter(true).fHeight, 40);
	EXPECT_EQ(document.HeaderFooter(true).fTexts[1], "Centre");
	EXPECT_EQ(document.fMargins[0], 12);
	EXPECT_EQ(document.GetSortList(), (std::vector<int16_t>{ -2 }));
	EXPECT_EQ(document.GetColumn(0)->fTitle, "Who");
	EXPECT_EQ(document.GetColumnSourceText(0), "[People]Name");
	EXPECT_EQ(document.GetColumn(1)->fDataRef->GetNumber(), 3);
	EXPECT_EQ(document.GetColumn(1)->fDataRef->GetReferenceName(1), "C3");
	EXPECT_TRUE(document.GetColumn(0)->fHidden);
	EXPECT_TRUE(document.IsRowHidden(kQRDetailRow));
	EXPECT_TRUE(document.IsRowHidden(kQRGrandTotalRow));
	EXPECT_FALSE(document.IsRowHidden(kQRTitleRow));
	EXPECT_FALSE(document.IsRowHidden(1));
	EXPECT_EQ(document.GetColumn(1)->GetBreak(1)->fText, "Total");
	EXPECT_EQ(document.GetColumn(1)->GetBreak(0)->fOperations, 1);
}

TEST(QRSerializer, AnOlderFormulaDroppedOnLoadSavesAndLoadsAgain)
{
	// One formula column whose formula names no field of the table: it loads as an empty formula.
	QRTestDatabase database;
	std::vector<uint8_t> bytes(kQRLegacyHeaderSize);
	Put16(bytes, 28, 1);
	Put16(bytes, 704, 1);
	Put16(bytes, 706, 1);
	// Left at zero, the byte at 114 marks a formula column, so the loader expects a formula after
	// the cell.
	std::vector<uint8_t> record(kQRLegacyColumnSizeV0);
	PutPascal(record, 0, "Gone");
	bytes.insert(bytes.end(), record.begin(), record.end());
	// Adds one zeroed cell, matching the single break row set at 704.
	bytes.resize(bytes.size() + kQRLegacyBreakSize);
	const std::string formula = "len(Nowhere)";
	bytes.push_back(0);
	bytes.push_back(uint8_t(formula.size()));
	bytes.insert(bytes.end(), formula.begin(), formula.end());
	VQRDocument document(&database);
	ASSERT_TRUE(Load(bytes, document));
	ASSERT_EQ(document.CountColumns(), 1);
	const auto* dropped = dynamic_cast<const VQRDocument_Formula*>(document.GetColumn(0)->fDataRef.get());
	ASSERT_NE(dropped, nullptr);
	// The older format is treated more mildly than the newer one, where a formula naming an
	// unknown field fails the load: here the column stays and its formula is empty.
	EXPECT_TRUE(dropped->Tokens().empty());
	VQRDocument again(&database);
	// The empty formula has to survive the newer format too, whose loader is the strict one.
	ASSERT_TRUE(Load(Save(document), again));
	EXPECT_EQ(DumpQRDocument(again), DumpQRDocument(document));
}

TEST(QRSerializer, RefusesOlderBodiesBeyondTheLimits)
{
	QRTestDatabase database;
	struct Case {
		size_t fOffset;
		int32_t fValue;
	} const cases[] = { { 28, 1001 }, { 28, -1 }, { 650, 21 }, { 704, 0 }, { 28, 3 } }; // the last: records missing
	for (const Case& c : cases) {
		std::vector<uint8_t> bytes(kQRLegacyHeaderSize);
		// A valid row count first, then the case's value, in this order so that the case setting
		// 704 to 0 wins.
		Put16(bytes, 704, 1);
		Put16(bytes, c.fOffset, c.fValue);
		VQRDocument document(&database);
		EXPECT_FALSE(Load(bytes, document)) << c.fOffset << " " << c.fValue;
	}
	std::vector<uint8_t> bytes(kQRLegacyHeaderSize);
	Put16(bytes, 704, 1);
	VQRDocument document(&database);
	// The header alone, with no columns and one break row, loads, so each refusal above is due to
	// the value it changed.
	EXPECT_TRUE(Load(bytes, document));
}

TEST(QRSerializer, FileHeaderKinds)
{
	const std::vector<uint8_t> iff = { 0x80, 0x1A, 0, 2, 1 }, older = { 0x80, 0x1A, 0, 5, 1 }, none = { 0x12, 0x34, 0, 0 }, empty;
	struct Case {
		// A reference to one of the vectors above, which outlive the cases.
		const std::vector<uint8_t>& fBytes;
		int32_t fKind;
		int64_t fPosition;
	} const cases[] = { { iff, 2, 4 }, { older, 5, 4 }, { none, 0, 0 }, { empty, -1, 0 } };
	for (const Case& c : cases) {
		ulmo::VConstPtrStream stream(c.fBytes.data(), c.fBytes.size());
		ASSERT_EQ(stream.OpenReading(), ulmo::VE_OK);
		// The kind is the number behind 80 1A, here 2 or 5; 0 means other leading bytes and -1 an
		// empty stream.
		EXPECT_EQ(VQRSerializer::ReadFileHeader(stream), c.fKind);
		// After a prefix the stream stands at 4, on the body. Without one it must be back at 0,
		// because the bytes looked at belong to the body.
		EXPECT_EQ(stream.GetPos(), c.fPosition);
	}
}
