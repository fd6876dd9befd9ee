// Label documents read from ".qzlb" chunks in either byte order and from the older label
// settings records, refused when their grid does not fit, and the places of their labels.

#include "printing/iff/IFFChunkStream.h"
#include "printing/labels/LabelDocuments.h"
#include "resources/VSwapMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The grid of a label document as its 'Bloc' chunk holds it.
struct Grid {
	// With these defaults the grid fits its page: across, 18 + 3 * 150 + 2 * 9 + 18 = 504 of 612
	// points; down, 36 + 7 * 72 + 36 = 576 of 792.
	int16_t fWidth = 150, fHeight = 72;
	int16_t fFirst = 1, fDown = 7, fAcross = 3;
	int16_t fTop = 36, fBottom = 36, fLeft = 18, fRight = 18;
	int16_t fHGap = 9, fVGap = 0;
	int16_t fPerRecord = 1, fForm = 1;
	bool fDownFirst = false;
	LabelRect fPage{ 0, 0, 792, 612 };
};

// Overwrites two bytes in place, so the vector must already reach inAt + 2. The cast to unsigned
// comes before the shift: -72 is 0xFFB8 and goes out as FF B8 big-endian, B8 FF otherwise.
void Put16(std::vector<uint8_t>& ioBytes, size_t inAt, int16_t inValue, bool inBig)
{
	ioBytes[inAt + (inBig ? 0 : 1)] = uint8_t(uint16_t(inValue) >> 8);
	ioBytes[inAt + (inBig ? 1 : 0)] = uint8_t(inValue);
}

void Put32(std::vector<uint8_t>& ioBytes, uint32_t inValue, bool inBig)
{
	// Appends, where Put16 overwrites. For the first byte the shift is 24 in big-endian order and
	// 0 in little-endian.
	for (int i = 0; i < 4; ++i)
		ioBytes.push_back(uint8_t(inValue >> (8 * (inBig ? 3 - i : i))));
}

std::vector<uint8_t> Chunk(const char (&inID)[5], const std::vector<uint8_t>& inData, bool inBig)
{
	std::vector<uint8_t> bytes;
	Put32(bytes, uint32_t(MakeIFFID(inID)), inBig);
	Put32(bytes, uint32_t(inData.size()), inBig);
	bytes.insert(bytes.end(), inData.begin(), inData.end());
	// Chunks start at even offsets, so odd data is followed by a zero byte that the length above
	// does not count.
	if (inData.size() & 1)
		bytes.push_back(0);
	return bytes;
}

// Wraps a 'Desc' and a 'Bloc' chunk in a FORM of type inType. The writes below reach byte 188 of
// the 'Bloc' whatever its size, so inBlocSize must be at least 189.
std::vector<uint8_t> LabelFile(const Grid& inGrid, bool inBig, int16_t inVersion = kLabelDocumentVersion, size_t inBlocSize = kLabelBlocSize, const char (&inType)[5] = "ETIQ")
{
	std::vector<uint8_t> desc(4);
	Put16(desc, 0, inVersion, inBig);
	std::vector<uint8_t> bloc(inBlocSize);
	const int16_t page[4] = { inGrid.fPage.fTop, inGrid.fPage.fLeft, inGrid.fPage.fBottom, inGrid.fPage.fRight };
	for (int i = 0; i < 4; ++i) {
		Put16(bloc, 16 + 2 * size_t(i), page[i], inBig); // the paper
		Put16(bloc, 24 + 2 * size_t(i), page[i], inBig); // the page
	}
	bloc[58] = inGrid.fDownFirst ? 1 : 0;
	// The order of this list is the layout: 13 words at bytes 66 to 91, the left margin, for one,
	// at 66 + 2 * 7 = 80.
	const int16_t words[] = { inGrid.fWidth, inGrid.fHeight, inGrid.fFirst, inGrid.fDown, inGrid.fAcross, inGrid.fTop, inGrid.fBottom, inGrid.fLeft, inGrid.fRight,
		inGrid.fHGap, inGrid.fVGap, inGrid.fPerRecord, inGrid.fForm };
	for (size_t i = 0; i < std::size(words); ++i)
		Put16(bloc, 66 + 2 * i, words[i], inBig);
	const std::string method = "Label_method";
	// A length byte, then the text: 12 at byte 176 and the characters at 177 to 188.
	bloc[176] = uint8_t(method.size());
	std::copy(method.begin(), method.end(), bloc.begin() + 177);
	std::vector<uint8_t> form;
	Put32(form, uint32_t(MakeIFFID(inType)), inBig);
	for (const auto& chunk : { Chunk("Desc", desc, inBig), Chunk("Bloc", bloc, inBig) })
		form.insert(form.end(), chunk.begin(), chunk.end());
	return Chunk("FORM", form, inBig);
}

int32_t Load(LabelDocument& ioDocument, const std::vector<uint8_t>& inBytes)
{
	return LoadLabelDocumentBytes(ioDocument, inBytes.data(), inBytes.size());
}

TEST(LabelDocuments, ReadInEitherByteOrder)
{
	// Load is not told the byte order, so the loader has to find it from the bytes themselves.
	for (bool big : { false, true }) {
		const std::vector<uint8_t> bytes = LabelFile(Grid{}, big);
		auto document = CreateLabelDocument();
		ASSERT_EQ(Load(*document, bytes), int32_t(bytes.size())) << big;
		EXPECT_EQ(document->fAcross, 3);
		EXPECT_EQ(document->fDown, 7);
		EXPECT_EQ(document->fLabelWidth, 150);
		EXPECT_EQ(document->fHorizontalGap, 9);
		EXPECT_EQ(document->fPage.fBottom, 792);
		EXPECT_EQ(document->fFormNumber, 1);
		EXPECT_EQ(document->fItemCount, 0);
		EXPECT_EQ(document->fMethodName, ulmo::VString("Label_method"));
	}
	// Versions before 67 keep 120 bytes more in their 'Bloc'; a shorter one holds no document.
	auto document = CreateLabelDocument();
	EXPECT_GT(Load(*document, LabelFile(Grid{}, false, 65, kOldLabelBlocSize)), 0);
	EXPECT_EQ(Load(*document, LabelFile(Grid{}, false, 65, kLabelBlocSize)), kLabelDocumentUnreadable);
}

TEST(LabelDocuments, GridsThatDoNotFitAreRefused)
{
	struct Case {
		const char* fWhat;
		Grid fGrid;
		// 0 stands for a grid that loads; the loop turns it into the file's byte count, which is
		// not known yet in the table.
		int32_t fResult;
	};
	const auto grid = [](auto inChange) {
		Grid g;
		inChange(g);
		return g;
	};
	// Each refusal should have one cause. The 101 rows are 1 point high and without margins, so
	// they would fit in 792 points and their number alone is wrong; position 22 is one past 7 * 3
	// = 21. The huge label's 100 * 32767 = 3276700 would wrap to -100 in 16 bits and seem to fit,
	// so the sum needs a wider type.
	const Case cases[] = {
		{ "no row", grid([](Grid& g) { g.fDown = 0; }), kLabelDocumentRefused },
		{ "101 rows", grid([](Grid& g) { g.fDown = 101; g.fHeight = 1; g.fTop = g.fBottom = 0; }), kLabelDocumentRefused },
		{ "no column", grid([](Grid& g) { g.fAcross = 0; }), kLabelDocumentRefused },
		{ "100 columns of 5", grid([](Grid& g) { g.fAcross = 100; g.fWidth = 5; g.fHGap = 0; }), 0 },
		{ "a label of width 0", grid([](Grid& g) { g.fWidth = 0; }), kLabelDocumentRefused },
		{ "a negative height", grid([](Grid& g) { g.fHeight = -72; }), kLabelDocumentRefused },
		{ "a negative margin", grid([](Grid& g) { g.fLeft = -18; }), kLabelDocumentRefused },
		{ "margins past the page", grid([](Grid& g) { g.fLeft = 400; g.fRight = 400; }), kLabelDocumentRefused },
		{ "columns past the page", grid([](Grid& g) { g.fWidth = 200; }), kLabelDocumentRefused },
		{ "rows past the page", grid([](Grid& g) { g.fHeight = 110; }), kLabelDocumentRefused },
		{ "a first position past the grid", grid([](Grid& g) { g.fFirst = 22; }), kLabelDocumentRefused },
		{ "the last position", grid([](Grid& g) { g.fFirst = 21; }), 0 },
		{ "a huge label", grid([](Grid& g) { g.fWidth = 32767; g.fAcross = 100; }), kLabelDocumentRefused },
	};
	for (const Case& c : cases) {
		auto document = CreateLabelDocument();
		const std::vector<uint8_t> bytes = LabelFile(c.fGrid, false);
		const int32_t result = Load(*document, bytes);
		EXPECT_EQ(result, c.fResult == 0 ? int32_t(bytes.size()) : c.fResult) << c.fWhat;
		if (c.fResult != 0) {
			// 612 is the width of a new document. None of the refused grids has it, so a width
			// written before the refusal would show.
			EXPECT_EQ(document->fLabelWidth, 612) << c.fWhat << ": the document is left as it was";
		}
	}
	auto document = CreateLabelDocument();
	std::vector<uint8_t> other = LabelFile(Grid{}, false, kLabelDocumentVersion, kLabelBlocSize, "QREP");
	EXPECT_EQ(Load(*document, other), kLabelDocumentUnreadable);
	EXPECT_EQ(Load(*document, { 'F', 'O', 'R', 'M' }), kLabelDocumentUnreadable);
	std::vector<uint8_t> cut = LabelFile(Grid{}, false);
	// 'Bloc' comes last and is longer than 100 bytes, so the cut falls inside it and leaves its
	// length and FORM's larger than the data that remains.
	cut.resize(cut.size() - 100);
	EXPECT_EQ(Load(*document, cut), kLabelDocumentUnreadable);
}

// 3 across, 7 down, 150 by 72 points from (36, 18), 9 points apart across; the first label at
// position 5.
TEST(LabelPlaces, FollowTheOrderFromTheFirstPosition)
{
	struct Case {
		const char* fWhat;
		bool fDownFirst;
		int16_t fPerRecord;
		int32_t fRecords;
		// 0 sets no limit: 10 records of 2 labels run on to page 2.
		int32_t fLastPage;
		// Starting at position 5 leaves 21 - 4 = 17 places on page 1. So 20 labels put 3 on page
		// 2, and 30 records held to page 1 give 17.
		size_t fCount;
		// Position 5 has four places before it. Across first, they are a full row of 3 and one
		// more, so column 2, row 2; down first, they lie in the same column, so column 1, row 5.
		int16_t fColumn, fRow; // of the first label
		int32_t fLastLabelPage;
	};
	const Case cases[] = {
		{ "across first", false, 1, 3, 0, 3, 2, 2, 1 },
		{ "down first", true, 1, 3, 0, 3, 1, 5, 1 },
		{ "no label per record", false, 0, 3, 0, 0, 0, 0, 0 },
		{ "onto a second page", false, 2, 10, 0, 20, 2, 2, 2 },
		{ "the last page 1", false, 1, 30, 1, 17, 2, 2, 1 },
		{ "down first to the last page 1", true, 1, 30, 1, 17, 1, 5, 1 },
	};
	for (const Case& c : cases) {
		Grid grid;
		grid.fFirst = 5;
		grid.fDownFirst = c.fDownFirst;
		grid.fPerRecord = c.fPerRecord;
		auto document = CreateLabelDocument();
		ASSERT_GT(Load(*document, LabelFile(grid, false)), 0) << c.fWhat;
		const std::vector<LabelPlace> places = PlaceLabels(*document, c.fRecords, c.fLastPage);
		ASSERT_EQ(places.size(), c.fCount) << c.fWhat;
		if (places.empty())
			continue;
		EXPECT_EQ(places[0].fColumn, c.fColumn) << c.fWhat;
		EXPECT_EQ(places[0].fRow, c.fRow) << c.fWhat;
		// Columns are 150 + 9 = 159 points apart, so column 2 begins at 177. Rows touch, so row 5
		// begins at 36 + 4 * 72 = 324.
		EXPECT_EQ(places[0].fRect.fLeft, 18 + (c.fColumn - 1) * 159) << c.fWhat;
		EXPECT_EQ(places[0].fRect.fTop, 36 + (c.fRow - 1) * 72) << c.fWhat;
		EXPECT_EQ(places[0].fRect.fRight - places[0].fRect.fLeft, 150) << c.fWhat;
		EXPECT_EQ(places.back().fPage, c.fLastLabelPage) << c.fWhat;
		for (const LabelPlace& place : places) {
			EXPECT_GE(place.fColumn, 1);
			EXPECT_LE(place.fColumn, 3);
			EXPECT_GE(place.fRow, 1);
			EXPECT_LE(place.fRow, 7);
		}
	}
}

class LabelSettingsRecords : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		std::ifstream file(std::string(QZ_SOURCE_SHARE_DIR) + "/ByteSwap.TXT", std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		ASSERT_EQ(LoadByteSwapTemplatesFromText(text.str()), 0);
	}
	// A big-endian record: one line of two fields, the margins and the grid.
	static std::vector<uint8_t> Record(size_t inSize, int16_t inLines, int16_t inRows, int16_t inColumns, int16_t inFields = 2)
	{
		std::vector<uint8_t> record(inSize);
		Put16(record, 0, inLines, true);
		// These six words fill bytes 126 to 137, which puts the rows at 134 and the columns at
		// 136.
		const int16_t grid[6] = { 10, 12, 14, 16, inRows, inColumns }; // left, right, bottom, top, rows, columns
		for (size_t i = 0; i < 6; ++i)
			Put16(record, 126 + 2 * i, grid[i], true);
		Put16(record, 138, inFields, true);
		// Kept to the full record, since a 500-byte one ends before 978. The 2 at 984 is the
		// number of labels per record.
		if (inSize == kLabelSettingsRecordSize) {
			Put16(record, 978, 3, true);
			Put16(record, 984, 2, true);
		}
		return record;
	}
};

TEST_F(LabelSettingsRecords, GiveTheirGridInNativeOrder)
{
	auto document = CreateLabelDocument();
	std::vector<uint8_t> native;
	const std::vector<uint8_t> record = Record(kLabelSettingsRecordSize, 1, 10, 3);
	ASSERT_EQ(ApplyLabelSettingsRecord(*document, record.data(), record.size(), &native), 0);
	EXPECT_EQ(document->fDown, 10);
	EXPECT_EQ(document->fAcross, 3);
	EXPECT_EQ(document->fLeftMargin, 10);
	EXPECT_EQ(document->fTopMargin, 16);
	EXPECT_EQ(document->fLabelsPerRecord, 2);
	// No width is set in the record, so it follows from the page: 612 less the margins 10 and 12
	// is 590, and a third of that, cut to a whole number, is 196.
	EXPECT_EQ(document->fLabelWidth, (612 - 22) / 3);
	ASSERT_EQ(native.size(), kLabelSettingsRecordSize);
	EXPECT_EQ(native[134] | (native[135] << 8), 10);
	// The short form takes font 1, size 9 and one label per record.
	const std::vector<uint8_t> shortRecord = Record(kShortLabelSettingsRecordSize, 1, 10, 3);
	// The document is the one used above, so its labels per record have to go from 2 back to 1.
	ASSERT_EQ(ApplyLabelSettingsRecord(*document, shortRecord.data(), shortRecord.size(), &native), 0);
	ASSERT_EQ(native.size(), kLabelSettingsRecordSize);
	EXPECT_EQ(native[980] | (native[981] << 8), 9);
	EXPECT_EQ(document->fLabelsPerRecord, 1);
}

TEST_F(LabelSettingsRecords, OutsideTheirBoundsAreRefused)
{
	// Each record differs in one thing from one that is accepted: 1 line, 2 fields, 10 rows, 3
	// columns, full size.
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fRecord;
	};
	const Case cases[] = {
		{ "no line", Record(kLabelSettingsRecordSize, 0, 10, 3) },
		{ "21 lines", Record(kLabelSettingsRecordSize, 21, 10, 3) },
		{ "11 fields on a line", Record(kLabelSettingsRecordSize, 1, 10, 3, 11) },
		{ "no row", Record(kLabelSettingsRecordSize, 1, 0, 3) },
		{ "101 columns", Record(kLabelSettingsRecordSize, 1, 10, 101) },
		{ "another size", Record(500, 1, 10, 3) },
	};
	for (const Case& c : cases) {
		auto document = CreateLabelDocument();
		EXPECT_EQ(ApplyLabelSettingsRecord(*document, c.fRecord.data(), c.fRecord.size()), kLabelDocumentRefused) << c.fWhat;
		// A new document has 1 label across, and these records ask for 3 or 101.
		EXPECT_EQ(document->fAcross, 1) << c.fWhat << ": nothing applied";
	}
}

} // namespace
