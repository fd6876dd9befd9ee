// Drawn shapes of stored forms: their chunks in both byte orders, the reading fix-ups, the older
// records, the compiled records, the properties and the drawing.

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/layout/DrawingObject.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "StoredFormBytes.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Stored-form bytes of drawn shapes, in either byte order.
class ShapeFormBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// Eight bytes in the order top, left, bottom, right, the order of a MacRect. The line tests
	// rely on this order, as they store a bottom less than the top.
	std::string Rect(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) const { return Word(inTop) + Word(inLeft) + Word(inBottom) + Word(inRight); }
	// A shape chunk: the name, painter, border, layout flags, (counts), level, layout bytes.
	std::string Shape(const char* inCode, const std::string& inRect, const std::string& inName, int32_t inPainter, int16_t inBorder, uint8_t inFlags, uint8_t inLevel,
		const std::string& inCounts = {}) const
	{
		// The name is preceded by a single length byte, so it must stay below 256 bytes. The
		// counts go between the flags and the level, and only a GRID passes them. The last three
		// bytes end in a zero, hence the explicit length: without it the literal would stop after
		// two bytes.
		return Chunk(inCode, inRect + std::string(1, char(inName.size())) + inName + Long(uint32_t(inPainter)) + Word(inBorder) + std::string(1, char(inFlags)) + inCounts
								 + std::string(1, char(inLevel)) + std::string("\x01\x01\x00", 3));
	}
};

using ShapeData = StoredFormData;

// The shared fixture of the reading and the compiling tests, both of which address the shapes by
// their index here. Several values are chosen to set off a fix-up: the painter 9, the empty name
// of the RRCT, the border 0 of the OVAL and the LINE, and the LINE's bottom of 20 under a top of
// 50.
std::string FiveShapes(const ShapeFormBytes& inBytes)
{
	return inBytes.Form({ inBytes.Shape("RECT", inBytes.Rect(10, 10, 30, 40), "Box", 9, 2, 5, 3), inBytes.Shape("RRCT", inBytes.Rect(0, 0, 20, 20), "", 7, 1, 0, 0),
		inBytes.Shape("OVAL", inBytes.Rect(5, 5, 25, 45), "Ring", 0, 0, 0, 0), inBytes.Shape("LINE", inBytes.Rect(50, 10, 20, 60), "Slope", 0, 0, 10, 1),
		inBytes.Shape("GRID", inBytes.Rect(100, 0, 150, 101), "Cells", 0, 1, 0, 2, inBytes.Word(3) + inBytes.Word(4)) });
}

// Call it only after a read that succeeded, since a refused one leaves no page list. The cast to a
// reference throws if the object is not a drawn shape, so a wrong kind ends the test instead of
// giving a null. The reference is borrowed from the document.
const DrawingObject& ShapeAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	return dynamic_cast<const DrawingObject&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

// Takes an array of exactly five characters, that is a literal of four letters and its terminator.
// A code of another length, or a plain character pointer, does not compile.
std::unique_ptr<DrawingObject> NewShape(const char (&inCode)[5])
{
	// The factory answers the base type. Ownership moves to a pointer of the derived type, which
	// the tests use without asking for null, so the code has to be that of a drawn shape.
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID(inCode));
	return std::unique_ptr<DrawingObject>(dynamic_cast<DrawingObject*>(object.release()));
}

// The parameter is the byte order of the stored form: true for big, false for little.
class DrawnShapeOrders : public ::testing::TestWithParam<bool> {};

TEST_P(DrawnShapeOrders, ChunksReadFixedUpAndWrittenBack)
{
	ShapeFormBytes bytes(GetParam());
	// Holds the bytes in a handle, the form in which the document reads them. An empty one, as
	// used further down, receives what the document writes.
	ShapeData data(FiveShapes(bytes));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	ASSERT_EQ(document.GetPageList()->GetPage(1).size(), 5u);

	const DrawingObject& box = ShapeAt(document, 0);
	EXPECT_EQ(box.GetName().ToUTF8(), "Box");
	EXPECT_EQ(box.GetRect(), (MacRect{ 10, 10, 30, 40 }));
	EXPECT_EQ(box.GetLookCode(), 6); // a stored code other than 0, 6 and 7
	EXPECT_EQ(box.GetBorderStyle(), 2);
	EXPECT_EQ(box.GetDrawingSpec().GetLineMode(), 3); // dotted: dashed, dash 7
	// A dotted border brings dash 7 only where the spec has dash 0. The spec read here already has
	// dash 1, so it stays; ReaderStateAndItsFixUps shows the other case.
	EXPECT_EQ(box.GetDrawingSpec().GetDashIndex(), 1); // kept: it was not 0
	EXPECT_EQ(box.GetResizingOptions(), 5);
	EXPECT_EQ(box.GetLayer(), 3);
	uint8_t layout[3];
	box.GetLayoutBytes(layout);
	EXPECT_EQ(layout[0], 1);
	EXPECT_EQ(layout[2], 0);

	// An empty stored name is replaced by the name of the kind and a number.
	EXPECT_EQ(ShapeAt(document, 1).GetName().ToUTF8(), "Rounded Rectangle1");
	EXPECT_EQ(ShapeAt(document, 1).GetLookCode(), 7);
	// No border with a solid line is a plain border, but not for lines.
	EXPECT_EQ(ShapeAt(document, 2).GetBorderStyle(), 1);
	const auto& line = dynamic_cast<const LineObject&>(ShapeAt(document, 3));
	EXPECT_EQ(line.GetBorderStyle(), 1); // outside 1..5 for a line
	EXPECT_EQ(line.GetDrawingSpec().GetFillColorCode(), kColorCodeAutomaticBackground);
	EXPECT_EQ(line.GetRect(), (MacRect{ 50, 10, 20, 60 })); // the points stay unsorted
	// The counts 3 and 4 lie before the level, so the layer 2 below also shows that the reader
	// moved past both of them.
	const auto& grid = dynamic_cast<const MatrixObject&>(ShapeAt(document, 4));
	EXPECT_EQ(grid.GetRows(), 3);
	EXPECT_EQ(grid.GetColumns(), 4);
	EXPECT_EQ(grid.GetLayer(), 2);

	// Shapes know their layout: read in either order, they are written back.
	ShapeData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1)) << second.GetLastError();
	// The second document reads values that were fixed up already. They must come out unchanged,
	// so reading a fixed-up shape must not alter it again.
	for (size_t i = 0; i < 5; ++i) {
		EXPECT_EQ(ShapeAt(second, i).GetName(), ShapeAt(document, i).GetName());
		EXPECT_EQ(ShapeAt(second, i).GetRect(), ShapeAt(document, i).GetRect());
		EXPECT_EQ(ShapeAt(second, i).GetBorderStyle(), ShapeAt(document, i).GetBorderStyle());
		EXPECT_EQ(ShapeAt(second, i).GetLayer(), ShapeAt(document, i).GetLayer());
		EXPECT_TRUE(ShapeAt(second, i).GetDrawingSpec().IsEqual(ShapeAt(document, i).GetDrawingSpec())) << i;
	}
	EXPECT_EQ(dynamic_cast<const MatrixObject&>(ShapeAt(second, 4)).GetColumns(), 4);
	// The second writing is compared with the first and not with the input, which differs by the
	// fix-ups: the painter 9 became 6, for one, and the empty name was filled in.
	ShapeData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DrawnShapeOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(DrawnShapeChunks, ShortChunksAndMissingCounts)
{
	ShapeFormBytes bytes(false);
	// A chunk of the rectangle alone reads with defaults.
	ShapeData bare(bytes.Form({ bytes.Chunk("OVAL", bytes.Rect(1, 2, 3, 4)) }));
	// The rectangle's 8 bytes are the least this test gives a shape. The name is then made up as
	// for an empty one, and the border ends as 1, as it does for an oval stored with border 0.
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(bare.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(ShapeAt(document, 0).GetName().ToUTF8(), "Oval1");
	EXPECT_EQ(ShapeAt(document, 0).GetBorderStyle(), 1);
	// A matrix whose layout flags are not followed by its counts, or a cut painter code.
	for (const std::string& broken : { bytes.Chunk("GRID", bytes.Rect(0, 0, 9, 9) + std::string(1, '\0') + bytes.Long(0) + bytes.Word(1) + std::string(1, '\0')),
			 bytes.Chunk("RECT", bytes.Rect(0, 0, 9, 9) + std::string(1, '\0') + bytes.Word(0)) }) {
		// The GRID stops after 16 bytes, just where its counts should start; the RECT has 2 of the
		// painter's 4 bytes. Both must fail with the same error and leave the document without
		// pages, not with half a form.
		ShapeData data(bytes.Form({ broken }));
		VLayoutDocument refused(nullptr, 0);
		EXPECT_FALSE(refused.ReadFormData(data.fHandle, -1));
		EXPECT_EQ(refused.GetLastError(), kIFFChunkTooShort);
		EXPECT_EQ(refused.GetPageList(), nullptr);
	}
}

// A shape chunk cut after each of its bytes, in both orders: cut inside the name, the painter
// or the layout bytes it is refused; cut between fields it reads what it holds, as the whole
// chunk does.
TEST(DrawnShapeChunks, EveryCutOfTheFrontPart)
{
	for (bool big : { false, true }) {
		ShapeFormBytes bytes(big);
		const std::string name = "Box";
		// Offsets in this body: rectangle 0 to 7, name length 8, name 9 to 11, painter 12 to 15,
		// border 16 and 17, flags 18, level 19, layout bytes 20 to 22. That makes 23 bytes, with
		// nameEnd 12 and painterEnd 18.
		const std::string body = bytes.Rect(10, 11, 30, 40) + std::string(1, char(name.size())) + name + bytes.Long(9) + bytes.Word(2) + std::string(1, '\x05') + std::string(1, '\x03') + std::string("\x01\x01\x00", 3);
		const size_t nameEnd = 9 + name.size(), painterEnd = nameEnd + 6;
		ShapeData whole(bytes.Form({ bytes.Chunk("RECT", body) }));
		VLayoutDocument reference(nullptr, 0);
		ASSERT_TRUE(reference.ReadFormData(whole.fHandle, -1)) << reference.GetLastError();
		// The whole chunk is checked first, as the cut ones are measured against it. Left is 11
		// where top is 10, so that two exchanged sides would be noticed.
		const DrawingObject& full = ShapeAt(reference, 0);
		ASSERT_EQ(full.GetName().ToUTF8(), name);
		ASSERT_EQ(full.GetRect().fLeft, 11);
		ASSERT_EQ(full.GetRect().fRight, 40);
		ASSERT_EQ(full.GetResizingOptions(), 5);
		ASSERT_EQ(full.GetLayer(), 3);
		for (size_t cut = 8; cut < body.size(); ++cut) {
			ShapeData data(bytes.Form({ bytes.Chunk("RECT", body.substr(0, cut)) }));
			VLayoutDocument document(nullptr, 0);
			// Refused are the cuts 9 to 11, 13 to 17, 21 and 22; read are 8, 12, 18, 19 and 20.
			// The painter and the border count as one piece of 6 bytes: at cut 16 the painter is
			// complete, yet the chunk is refused. The three layout bytes also come together or not
			// at all.
			const bool refused = (cut > 8 && cut < nameEnd) || (cut > nameEnd && cut < painterEnd) || cut > painterEnd + 2;
			if (refused) {
				EXPECT_FALSE(document.ReadFormData(data.fHandle, -1)) << big << " " << cut;
				EXPECT_EQ(document.GetLastError(), kIFFChunkTooShort) << big << " " << cut;
				continue;
			}
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << big << " " << cut << " " << document.GetLastError();
			const DrawingObject& shape = ShapeAt(document, 0);
			EXPECT_EQ(shape.GetRect().fTop, full.GetRect().fTop) << big << " " << cut;
			EXPECT_EQ(shape.GetRect().fRight, full.GetRect().fRight) << big << " " << cut;
			// Of the cuts that are read only 8 lies before the name's end, so it alone gets the
			// made-up name.
			EXPECT_EQ(shape.GetName().ToUTF8(), cut >= nameEnd ? name : std::string("Rectangle1")) << big << " " << cut;
			if (cut >= painterEnd) {
				EXPECT_EQ(shape.GetLookCode(), full.GetLookCode()) << big << " " << cut;
				EXPECT_EQ(shape.GetBorderStyle(), full.GetBorderStyle()) << big << " " << cut;
			}
			// The flags are byte 18 and need a cut of at least 19; the level is byte 19 and needs
			// 20. A field that was cut off reads as 0.
			EXPECT_EQ(shape.GetResizingOptions(), cut > painterEnd ? full.GetResizingOptions() : 0) << big << " " << cut;
			EXPECT_EQ(shape.GetLayer(), cut > painterEnd + 1 ? full.GetLayer() : 0) << big << " " << cut;
		}
	}
}

TEST(DrawnShapeChunks, DrawingStateChunksFollowTheSpecs)
{
	VLayoutDocument document(nullptr, 0);
	ShapeFormBytes bytes(false);
	ShapeData data(bytes.Form({ bytes.Shape("RECT", bytes.Rect(0, 0, 9, 9), "A", 0, 1, 0, 0), bytes.Shape("RECT", bytes.Rect(0, 0, 9, 9), "B", 0, 1, 0, 0),
		bytes.Shape("RECT", bytes.Rect(0, 0, 9, 9), "C", 0, 1, 0, 0) }));
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
	// ShapeAt answers a const reference. The document itself is not const, so B may be changed
	// through the cast; A and C keep the spec they were read with.
	auto& second = const_cast<DrawingObject&>(ShapeAt(document, 1));
	second.GetDrawingSpec().SetFillColor(VQzColor(kColorCodePlain, 0xFF0000FF));
	ShapeData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
	// One "draw" with the header, one before B, one before C (back to the first spec).
	std::string text = written.Bytes();
	// The code "draw" stands in the written bytes with its letters reversed, so that is what the
	// search looks for.
	size_t count = 0;
	for (size_t at = text.find("ward"); at != std::string::npos; at = text.find("ward", at + 1))
		++count;
	EXPECT_EQ(count, 3u);
	VLayoutDocument reread(nullptr, 0);
	ASSERT_TRUE(reread.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(ShapeAt(reread, 1).GetDrawingSpec().GetFillColor().GetRGBA(), 0xFF0000FFu);
	// The reader carries its drawing state from one shape to the next. Without the third chunk C
	// would take over B's fill, which is why going back to the first spec has to be written too.
	EXPECT_EQ(ShapeAt(reread, 2).GetDrawingSpec().GetFillColor().GetRGBA(), kRGBAWhite);
}

TEST(DrawnShapeChunks, ReaderStateAndItsFixUps)
{
	// The state is built by hand here, without a document, so that each fix-up can be seen alone.
	// One reader serves all three shapes below.
	LayoutSpecReader reader;
	VLayoutObjectDrawingSpec read;
	read.SetLineColor(VQzColor(kColorCodeAutomaticForeground, 0x00FF00FF));
	read.SetDashIndex(0);
	read.SetLineWidth(4);
	reader.fDrawing.SetSettings(read);
	auto rect = NewShape("RECT");
	// The border has to be set before the state is taken, because the fix-ups depend on it: with
	// border 2 the reader's dash 0 becomes 7.
	rect->SetBorderStyle(2);
	rect->TakeReadingState(reader);
	EXPECT_EQ(rect->GetDrawingSpec().GetDashIndex(), 7);
	// An automatic line colour becomes the reader's default colour.
	EXPECT_EQ(rect->GetDrawingSpec().GetLineColorCode(), kColorCodePlain);
	EXPECT_EQ(rect->GetDrawingSpec().GetLineColor().GetRGBA(), kRGBABlack);
	// An older line with a plain border is one pixel wide.
	auto line = NewShape("LINE");
	// The version decides: with version 3 the reader's width 4 is replaced by 1, with version 6 it
	// is kept. The border is 1 in both cases.
	line->SetVersion(3);
	line->SetBorderStyle(1);
	line->TakeReadingState(reader);
	EXPECT_EQ(line->GetDrawingSpec().GetLineWidth(), 1);
	auto newer = NewShape("LINE");
	newer->SetVersion(6);
	newer->SetBorderStyle(1);
	newer->TakeReadingState(reader);
	EXPECT_EQ(newer->GetDrawingSpec().GetLineWidth(), 4);
}

TEST(DrawnShapeChunks, OlderRecords)
{
	auto rect = NewShape("RECT");
	// The older record has a fixed layout of 34 bytes. This test uses the rectangle in bytes 0 to
	// 7, the line width in 8 and 9, the hairline mark in 13 and the line pattern in 14 to 21.
	std::vector<uint8_t> record(34, 0);
	const int16_t words[] = { 10, 20, 30, 40, 3 };
	for (size_t i = 0; i < 5; ++i) {
		// Each word goes in with its low byte first: top 10, left 20, bottom 30, right 40, then
		// the line width 3.
		record[2 * i] = uint8_t(words[i] & 0xFF);
		record[2 * i + 1] = uint8_t(words[i] >> 8);
	}
	std::memset(record.data() + 14, 0xFF, 8); // a black line pattern
	// A short record is answered its length and not read.
	EXPECT_EQ(rect->ReadBinary(record.data(), 33), 34);
	EXPECT_EQ(rect->GetRect(), (MacRect{ 0, 0, 0, 0 }));
	EXPECT_EQ(rect->ReadBinary(record.data(), 34), 34);
	EXPECT_EQ(rect->GetRect(), (MacRect{ 10, 20, 30, 40 }));
	EXPECT_EQ(rect->GetDrawingSpec().GetLineWidth(), 3);
	// The width 3 is still in the record, so this shows that the hairline mark wins over it.
	record[13] = 1; // the hairline: width 1
	EXPECT_EQ(rect->ReadBinary(record.data(), 34), 34);
	EXPECT_EQ(rect->GetDrawingSpec().GetLineWidth(), 1);

	auto grid = NewShape("GRID");
	// A matrix needs 4 bytes more for its two counts, and answers 38 when given only 34. The
	// caller learns from the answer how much to supply.
	EXPECT_EQ(grid->ReadBinary(record.data(), 34), 38);
	// The added bytes are zero, so setting the low bytes at 34 and 36 is enough for 5 rows and 6
	// columns.
	record.resize(38, 0);
	record[34] = 5;
	record[36] = 6;
	EXPECT_EQ(grid->ReadBinary(record.data(), 38), 38);
	EXPECT_EQ(dynamic_cast<MatrixObject&>(*grid).GetRows(), 5);
	EXPECT_EQ(dynamic_cast<MatrixObject&>(*grid).GetColumns(), 6);
}

TEST(DrawnShapeRecords, CompiledKindsRectanglesAndLines)
{
	ShapeFormBytes bytes(true);
	ShapeData data(FiveShapes(bytes));
	VLayoutDocument document(nullptr, 0);
	MemHandle form = nullptr;
	// Compiles straight from the stored bytes; no ReadFormData comes first. The form record
	// belongs to the caller, who disposes of it below.
	ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form)) << document.GetLastError();
	std::vector<const ObjectDescriptionRecord*> records;
	// The page's records form a chain of handles through fNext. The pointers collected here point
	// into those records, so every check on them must come before the form is disposed of.
	for (MemHandle h = GetFormPage(form, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
		records.push_back(GetObjectRecord(h));
	ASSERT_EQ(records.size(), 5u);
	const uint8_t kinds[] = { kRecordKindShape, kRecordKindRoundRect, kRecordKindOval, kRecordKindLine, kRecordKindMatrix };
	for (size_t i = 0; i < 5; ++i)
		EXPECT_EQ(records[i]->fHeader.fKind, kinds[i]) << i;
	EXPECT_EQ(records[0]->fHeader.fName->ToUTF8(), "Box");
	EXPECT_EQ(records[0]->fBorder, 2);
	EXPECT_EQ(records[0]->fPainterLook, 6);
	EXPECT_EQ(records[0]->fSizing, 5);
	ASSERT_NE(records[0]->fParts->fDrawingSpec, nullptr);
	EXPECT_EQ(records[0]->fParts->fDrawingSpec->GetLineMode(), 3);
	// The line from (h 10, v 50) to (h 60, v 20): normalised, drawn from bottom-left.
	EXPECT_EQ(records[3]->fRect, (MacRect{ 20, 10, 50, 60 }));
	// A normalised rectangle no longer tells which diagonal the line follows, so the direction is
	// kept beside it: 1 here, 0 for the horizontal line below.
	EXPECT_EQ(records[3]->fLineDirection, 1);
	EXPECT_EQ(records[3]->fSizing, 10);
	// The matrix keeps its counts in the record's bag, under names.
	ASSERT_TRUE(records[4]->fParts->fBag);
	sLONG columns = 0;
	EXPECT_TRUE(records[4]->fParts->fBag->GetLong("columns", columns));
	EXPECT_EQ(columns, 4);
	DisposeFormHeaderRecord(form);

	// A horizontal line of width 3 without a border is 3 pixels high.
	auto line = NewShape("LINE");
	// Top and bottom are both 40, a rectangle without height. The record has to add the line
	// width, 40 + 3 = 43, or the line would have no area.
	line->SetRect({ 40, 10, 40, 90 });
	line->SetLineWidthValue(3);
	bool relayout = false, refresh = false;
	VLayoutPropertyValue none = VLayoutPropertyValue::Choice(0);
	ASSERT_TRUE(line->SetProperty(584, none, relayout, refresh));
	EXPECT_TRUE(relayout && refresh);
	EXPECT_EQ(line->GetDrawingSpec().GetLineMode(), 0);
	MemHandle h = line->BuildRuntimeObject();
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(GetObjectRecord(h)->fRect, (MacRect{ 40, 10, 43, 90 }));
	EXPECT_EQ(GetObjectRecord(h)->fLineDirection, 0);
	DisposeDescriptionRecord(h);
}

// A shape's record holds its rectangle with the lesser of each pair of sides first, whichever
// way the stored rectangle runs.
TEST(DrawnShapeRecords, RectanglesRunningBackwardsAreNormalised)
{
	// Each pair of sides is ordered by itself, so one may be exchanged and the other not. In the
	// fifth case -5 and -9 change places, as do 7 and -32768. The ends of the 16-bit range are
	// there to catch an overflow, and equal sides stay as they are.
	const std::pair<MacRect, MacRect> cases[] = {
		{ { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
		{ { 30, 20, 10, 40 }, { 10, 20, 30, 40 } },
		{ { 10, 40, 30, 20 }, { 10, 20, 30, 40 } },
		{ { 30, 40, 10, 20 }, { 10, 20, 30, 40 } },
		{ { -5, 7, -9, -32768 }, { -9, -32768, -5, 7 } },
		{ { 32767, 0, 0, 32767 }, { 0, 0, 32767, 32767 } },
		{ { 4, 4, 4, 4 }, { 4, 4, 4, 4 } },
	};
	for (const auto& [stored, expected] : cases) {
		auto shape = NewShape("RECT");
		shape->SetRect(stored);
		MemHandle h = shape->BuildRuntimeObject();
		ASSERT_NE(h, nullptr);
		EXPECT_EQ(GetObjectRecord(h)->fRect, expected) << stored.fTop << "," << stored.fLeft << "," << stored.fBottom << "," << stored.fRight;
		DisposeDescriptionRecord(h);
	}
}

// One set and one question after it. The property asked may differ from the one set, which shows
// side effects; where the set is refused, the answer is the value that was there before.
struct ShapePropertyCase {
	const char* fCode;
	int32_t fNumber;
	int32_t fSet;
	bool fTaken;
	int32_t fAsk; // the property read after
	int32_t fAnswer;
};

TEST(DrawnShapeProperties, SetsAndWhatTheyAnswer)
{
	// The line rows start from points (10, 50) and (60, 20). Setting 210 to 100 shifts by 90, so
	// 60 becomes 150. Setting 214 to 30 gives 10 + 30 = 40, and 215 to 5 gives 20 + 5 = 25,
	// counted from the smaller coordinate. A width of 0 is kept as the hairline, while -4 becomes
	// 1.
	const ShapePropertyCase cases[] = {
		{ "RECT", 226, 0, true, 226, 0 }, // the hairline
		{ "RECT", 226, -4, true, 226, 1 },
		{ "OVAL", 222, int32_t(0xFF000002), true, 227, 1 }, // no fill: transparent
		{ "OVAL", 222, int32_t(0xFF000001), true, 222, int32_t(0xFF000001) },
		{ "RECT", 222, 0x00336699, true, 222, 0x00336699 }, // 0x00BBGGRR
		{ "RECT", 227, 0, true, 222, 0x00FFFFFF },
		{ "RECT", 224, int32_t(0xFF000001), true, 224, int32_t(0xFF000001) },
		{ "RECT", 225, 4, true, 225, 4 },
		{ "RECT", 221, 3, true, 225, 7 }, // dotted: dash 7
		{ "RRCT", 218, -12, true, 218, 12 },
		{ "LINE", 210, 100, true, 212, 150 }, // both points move
		{ "LINE", 212, 10, false, 212, 60 }, // not past the smaller coordinate
		{ "LINE", 214, 30, true, 212, 40 },
		{ "LINE", 215, 5, true, 213, 25 },
		{ "GRID", 361, 1, true, 361, 1 },
		{ "GRID", 360, 0, false, 360, 2 },
	};
	for (const ShapePropertyCase& c : cases) {
		SCOPED_TRACE(std::string(c.fCode) + " " + std::to_string(c.fNumber));
		std::unique_ptr<DrawingObject> shape;
		// NewShape needs a literal, so the code from the table is matched by hand. A code not
		// listed ends as a GRID.
		if (std::strcmp(c.fCode, "RECT") == 0)
			shape = NewShape("RECT");
		else if (std::strcmp(c.fCode, "OVAL") == 0)
			shape = NewShape("OVAL");
		else if (std::strcmp(c.fCode, "RRCT") == 0)
			shape = NewShape("RRCT");
		else if (std::strcmp(c.fCode, "LINE") == 0)
			shape = NewShape("LINE");
		else
			shape = NewShape("GRID");
		// A line from (h 10, v 50) to (h 60, v 20).
		shape->SetRect({ 50, 10, 20, 60 });
		bool relayout = false, refresh = false;
		VLayoutPropertyValue value = VLayoutPropertyValue::Long(c.fSet);
		// The value is passed by reference and may be changed by the call, so the answer is read
		// into a fresh one.
		EXPECT_EQ(shape->SetProperty(c.fNumber, value, relayout, refresh), c.fTaken);
		VLayoutPropertyValue answer;
		shape->GetProperty(c.fAsk, answer);
		EXPECT_EQ(answer.fLong, c.fAnswer);
	}
	// 2 columns and 1 row cannot become 1 by 1: the cell shows the count again.
	auto grid = NewShape("GRID");
	auto& matrix = dynamic_cast<MatrixObject&>(*grid);
	// Rows come first, then columns.
	matrix.SetCounts(1, 2);
	bool relayout = false, refresh = false;
	VLayoutPropertyValue one = VLayoutPropertyValue::Long(1);
	EXPECT_FALSE(matrix.SetProperty(360, one, relayout, refresh));
	// The refused value was overwritten with the count that still holds, so a caller can show it
	// again without another question.
	EXPECT_EQ(one.fLong, 2);
	matrix.SetRect({ 0, 0, 50, 101 });
	int16_t width = 0, height = 0;
	// The answers are whole cells of 50 plus one: 2 * 50 + 1 = 101 across and 50 + 1 = 51 down,
	// one more than the rectangle's height.
	matrix.GetSize(width, height);
	EXPECT_EQ(width, 101);
	EXPECT_EQ(height, 51);
}

TEST(DrawnShapeProperties, StatesByBorder)
{
	// The property lists are shared by the whole process. They are released before and after, so
	// that this test neither depends on an earlier one nor leaves its lists to a later one. The
	// file has to be loaded before the lists are set up.
	ReleasePropertyLists();
	VRefPtr<VFile> file(new VFile(VString(QZ_SOURCE_SHARE_DIR "/PropertyList.json")), false);
	ASSERT_TRUE(LoadPropertyListFileFrom(*file));
	InitPropertyLists();
	auto rect = NewShape("RECT");
	rect->SetBorderStyle(1);
	EXPECT_EQ(rect->HasProperty(222), 1);
	EXPECT_EQ(rect->HasProperty(227), 0);
	EXPECT_EQ(rect->HasProperty(224), 1);
	// The dash is offered for the dotted border set next, but not for this plain one.
	EXPECT_EQ(rect->HasProperty(225), 0);
	rect->SetBorderStyle(2);
	EXPECT_EQ(rect->HasProperty(225), 1);
	rect->SetBorderStyle(4);
	// With border 4 the style itself fixes the line, so neither its colour nor its width is
	// offered any more.
	EXPECT_EQ(rect->HasProperty(224), 0);
	EXPECT_EQ(rect->HasProperty(226), 0);
	// Raised: a plain black line one pixel wide.
	EXPECT_EQ(rect->GetDrawingSpec().GetLineWidth(), 1);
	EXPECT_EQ(NewShape("RRCT")->HasProperty(218), 1);
	EXPECT_EQ(NewShape("LINE")->HasProperty(584), 1);
	EXPECT_EQ(NewShape("GRID")->HasProperty(361), 1);
	ReleasePropertyLists();
}

TEST(DrawnShapeGeometry, LineHitsKnobsAndCopies)
{
	auto shape = NewShape("LINE");
	auto& line = dynamic_cast<LineObject&>(*shape);
	// The points are given as h, v, h, v, unlike the top and left first of a MacRect.
	line.MakeRectFromPoints(10, 50, 60, 20);
	EXPECT_TRUE(line.StartsBottomLeft());
	EXPECT_TRUE(line.HitTest(35, 35));
	// At h 15 the line is at v 47, so this point is 22 away though it lies inside the rectangle.
	// The hit is measured from the line, not from its frame.
	EXPECT_FALSE(line.HitTest(15, 25));
	// A knob is hit from 2 pixels off in both directions. The start point answers 1 and the end
	// point 4; the middle of the line has none.
	EXPECT_EQ(line.HitTestKnob(12, 52), 1);
	EXPECT_EQ(line.HitTestKnob(58, 18), 4);
	EXPECT_EQ(line.HitTestKnob(35, 35), 0);
	line.MakeRectFromPoints(10, 40, 90, 40);
	// The rectangle has no height here, so a hit needs some tolerance: 2 pixels below still
	// counts, 6 do not.
	EXPECT_TRUE(line.HitTest(50, 42));
	EXPECT_FALSE(line.HitTest(50, 46));

	// Attributes copy between drawing objects; a matrix takes them from a matrix only.
	auto source = NewShape("GRID");
	dynamic_cast<MatrixObject&>(*source).SetCounts(4, 5);
	source->SetRect({ 0, 0, 30, 60 });
	auto target = NewShape("GRID");
	target->SetRect({ 100, 100, 110, 110 });
	EXPECT_TRUE(target->CopyAttributesFrom(*source));
	// The size is taken over but not the place: 100 + 30 = 130 down and 100 + 60 = 160 across.
	EXPECT_EQ(target->GetRect(), (MacRect{ 100, 100, 130, 160 }));
	EXPECT_EQ(dynamic_cast<MatrixObject&>(*target).GetColumns(), 5);
	EXPECT_FALSE(target->CopyAttributesFrom(line));
	EXPECT_TRUE(line.CopyAttributesFrom(*source));
}

TEST(DrawnShapeDrawing, EachKindDrawsItsShape)
{
	VRecordingGraphicContext context;
	auto oval = NewShape("OVAL");
	oval->SetRect({ 0, 0, 20, 40 });
	oval->GetDrawingSpec().SetLineWidth(2);
	// The offset is horizontal first. The rectangle, 40 wide and 20 high, lands at left 5, top 10,
	// right 45, bottom 30, and the calls list their sides in that order.
	oval->Draw(context, 5, 10);
	ASSERT_EQ(context.GetCalls().size(), 2u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "FillOval");
	EXPECT_EQ(context.GetCalls()[0].fArguments, (std::vector<double>{ 5, 10, 45, 30 }));
	EXPECT_EQ(context.GetCalls()[1].fOperation, "FrameOval");
	// The frame is moved inwards by half its width, here 1 on each side, so the stroke stays
	// within the filled area. It is drawn after the fill, which would otherwise cover it.
	EXPECT_EQ(context.GetCalls()[1].fArguments, (std::vector<double>{ 6, 11, 44, 29, 2 }));

	// A transparent rectangle only frames; a line never fills.
	context.ClearCalls();
	auto rect = NewShape("RECT");
	rect->SetRect({ 0, 0, 10, 10 });
	rect->GetDrawingSpec().SetFillMode(0);
	rect->Draw(context, 0, 0);
	auto line = NewShape("LINE");
	line->SetRect({ 50, 10, 20, 60 });
	line->Draw(context, 0, 0);
	// The two shapes draw into the same list. Two calls in all means that neither of them filled.
	ASSERT_EQ(context.GetCalls().size(), 2u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "FrameRect");
	EXPECT_EQ(context.GetCalls()[1].fOperation, "DrawLine");
	// The line is drawn between its unsorted points, from (10, 50) to (60, 20). Sorted sides would
	// give the other diagonal.
	EXPECT_EQ(context.GetCalls()[1].fArguments, (std::vector<double>{ 10, 50, 60, 20, 1 }));

	// A matrix of 2 by 3 cells: the fill, 4 columns of lines and 3 rows.
	context.ClearCalls();
	auto grid = NewShape("GRID");
	grid->SetRect({ 0, 0, 20, 30 });
	dynamic_cast<MatrixObject&>(*grid).SetCounts(2, 3);
	grid->Draw(context, 0, 0);
	// Each direction has one line more than it has cells, as the outer edges are drawn too: 3
	// columns need 4 and 2 rows need 3.
	EXPECT_EQ(context.GetCalls().size(), 1u + 4u + 3u);
}

} // namespace
