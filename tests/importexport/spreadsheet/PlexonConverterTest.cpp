// Spreadsheet documents converted into their JSON description: the frame, the records, the
// cells with their formulas, and damaged documents that must end with what could be read.

#include "importexport/spreadsheet/PlexonConverter.h"
#include "importexport/spreadsheet/PlexonBytes.h"

#include "platform/base/VJSONWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace ulmo;
using namespace plexontest;

namespace {

// The result is wrapped with the same false flag that this file passes for a newly created object,
// so callers need not release it themselves.
VRefPtr<VJSONObject> Convert(const std::vector<uint8_t>& inBytes)
{
	return VRefPtr<VJSONObject>(ConvertPlexonDocument(inBytes.data(), inBytes.size()), false);
}

// Comparing objects through this text makes the order of the keys count as well as their values.
std::string Json(const VJSONObject& inObject)
{
	VString text;
	EXPECT_EQ(VJSONWriter().StringifyObject(&inObject, text), VE_OK);
	return text.ToUTF8();
}

VJSONValue At(const VJSONObject& inObject, const char* inPath)
{
	return inObject.GetPropertyWithPath(VString(inPath));
}

VJSONArray* ArrayAt(const VJSONObject& inObject, const char* inPath)
{
	return At(inObject, inPath).GetArray();
}

// Answers null when the document gave no cells array or the entry is no object. The index is the
// order of the cell among those kept, not its row or column.
VJSONObject* CellAt(const VJSONObject& inObject, size_t inIndex)
{
	VJSONArray* cells = ArrayAt(inObject, "cells");
	return cells ? cells->GetNth(inIndex).GetObject() : nullptr;
}

// A formula cell: version, the unused fields, the has-value field, a value record of kind 3,
// the token block (written in the document's byte order).
Writer FormulaData(uint16_t inVersion, int32_t inHasValue, const Formula& inFormula)
{
	// The capture is by value, so the writer carries its own copy of the formula and can run after
	// the caller's object is gone.
	return [=](Bytes& b) {
		b.Word(inVersion).Long(0);
		if (inVersion > 2)
			b.Long(0);
		b.Long(uint32_t(inHasValue));
		// From version 2 on the value record is written whatever the flag says. Before that it
		// depends on the flag: version 1 with flag 0 goes straight on to the formula.
		if (inHasValue != 0 || inVersion > 1)
			b.Long(3).Long(42);
		// Before version 2 a cell holds a value or a formula, not both, so the record ends here
		// once a value was written.
		if (inHasValue != 0 && inVersion < 2)
			return;
		// The block comes out in the byte order given to the Formula's constructor and is copied
		// as raw bytes, with its length in bytes in front.
		const std::vector<uint8_t> block = inFormula.Block();
		b.Long(uint32_t(block.size())).Raw(block);
	};
}

// A document with one cell of each kind, a formula over them, and tagged blocks.
Document RichDocument(bool inBig)
{
	Document doc;
	// Four lists in a fixed order: columns, column titles, rows, row titles. Columns 1 and 3 are
	// given with widths 120 and 90; entries are placed by index, so the resulting array has four
	// places, 0 to 3.
	doc.fLayout = [](Bytes& b) {
		b.Long(2).Long(1).Long(120).U8(1).Long(3).Long(90).U8(0);
		b.Long(1).Long(1).Text("Amount");
		b.Long(1).Long(2).Long(18).U8(1);
		b.Long(0);
	};
	doc.fCells = [inBig](Bytes& b) {
		// The count must match the Cell calls below, and their order gives the indexes the tests
		// pass to CellAt: 1 is the text, 2 the variable and 4 the formula.
		b.Long(5);
		Cell(b, 1, 1, "VVAL", [](Bytes& c) { c.Word(1).Long(5).Real(2.5); });
		Cell(b, 2, 1, "VVAL", [](Bytes& c) { c.Word(1).Long(8).Long(0).Text("abc"); });
		Cell(b, 1, 2, "VAR4", [](Bytes& c) { c.Word(1).Word(0).Text("total"); });
		Cell(b, 2, 2, "FILD", [](Bytes& c) { c.Word(1).Word(3).Word(4); });
		// The formula needs the same byte order as the document around it, since its block is
		// copied in unswapped. Its reference is relative: -2, -2 seen from cell (3, 3) is A1.
		Formula f(inBig);
		// Tokens in written order, the tree in postfix order.
		const uint16_t a1 = f.Ref(-2, -2);
		const uint16_t times = f.Op(524);
		const uint16_t two = f.Number(2);
		// Offsets count units of two bytes. The reference takes 12 bytes, so the operator lies at
		// 6 and the number at 7. The tree becomes 0, 7, -3, 6, where -3 stands for an operator
		// with two operands and 6 says which one.
		f.Leaf(a1).Leaf(two).Apply(times, 2);
		Cell(b, 3, 3, "FORM", FormulaData(3, 0, f));
	};
	doc.fTags = [](Bytes& b) {
		b.Code("COLB");
		// The long after a tag holds the position where its block ends, counted from the start of
		// the document. It is written as 0 and patched once the block is complete.
		const size_t end = b.Size();
		b.Long(0).Long(2).Long(3).Long(8);
		b.PatchLong(end, uint32_t(b.Size()));
		b.Code("PRFS");
		const size_t prefs = b.Size();
		b.Long(0).U8(1).U8(0).U8(1).U8(0).Long(150);
		b.PatchLong(prefs, uint32_t(b.Size()));
		// A zero in place of a tag closes the list of blocks.
		b.Long(0);
	};
	return doc;
}

// A stream that hands its bytes out only as copies (as a file does), without a read window.
class CopyingStream : public VStream {
public:
	explicit CopyingStream(const std::vector<uint8_t>& inBytes)
		: fBytes(inBytes)
	{}

protected:
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		// A position at or past the end gives 0 bytes left. Subtracting without the comparison
		// would wrap around, because VSize is unsigned.
		const VSize left = inPos < sLONG8(fBytes.size()) ? fBytes.size() - VSize(inPos) : 0;
		*ioCount = std::min(*ioCount, left);
		if (*ioCount)
			std::memcpy(outBuffer, fBytes.data() + inPos, *ioCount);
		// Reading past the end is no error here; the reader learns of it from the reduced count.
		return VE_OK;
	}
	VError DoPutData(const void*, VSize, sLONG8) override { return VE_UNIMPLEMENTED; }
	sLONG8 DoGetSize() override { return sLONG8(fBytes.size()); }

private:
	// The bytes are referred to and not copied, so the vector passed in must outlive the stream.
	const std::vector<uint8_t>& fBytes;
};

} // namespace

TEST(PlexonFrame, DataThatIsNotADocumentGivesAnEmptyObject)
{
	// The cases are no data, data shorter than the four-character code, one wrong letter, and the
	// right letters in lower case.
	const std::vector<std::vector<uint8_t>> cases = { {}, { 'P', 'O', 'W' }, { 'X', 'O', 'W', 'R', 0, 0, 0, 1 }, { 'p', 'o', 'w', 'r', 0, 0, 0, 1 } };
	for (const auto& bytes : cases)
		EXPECT_EQ(Json(*Convert(bytes)), "{}") << bytes.size();
	// A null pointer gives the empty object too, even with a size that claims 12 bytes.
	EXPECT_EQ(Json(*VRefPtr<VJSONObject>(ConvertPlexonDocument(nullptr, 12), false)), "{}");
}

TEST(PlexonFrame, BothByteOrdersGiveTheSameObject)
{
	// RichDocument and Write must get the same flag: the first sets the order of the formula's
	// bytes, the second that of everything else.
	const std::string big = Json(*Convert(RichDocument(true).Write(true)));
	const std::string little = Json(*Convert(RichDocument(false).Write(false)));
	EXPECT_EQ(big, little);
	const VRefPtr<VJSONObject> result = Convert(RichDocument(true).Write(true));
	EXPECT_EQ(At(*result, "title").GetString().ToUTF8(), "T");
	EXPECT_EQ(At(*result, "creationDate").GetString().ToUTF8(), "2003-07-09");
	EXPECT_EQ(At(*result, "columns").GetArray()->GetCount(), 4u);
	EXPECT_EQ(At(*result, "columnPageBreaks").GetArray()->GetCount(), 2u);
	EXPECT_EQ(At(*result, "zoom").GetNumber(), 150);
	// The document holds 0x00112233, so the first and third colour bytes change places on the way
	// to the JSON number.
	EXPECT_EQ(At(*result, "hGridColor").GetNumber(), 0x332211);
	VJSONObject* formula = CellAt(*result, 4);
	ASSERT_NE(formula, nullptr);
	EXPECT_EQ(At(*formula, "formula").GetString().ToUTF8(), "A1*2");
	EXPECT_EQ(At(*formula, "formulaPro").GetString().ToUTF8(), "=A1*2");
	EXPECT_EQ(At(*CellAt(*result, 1), "value").GetString().ToUTF8(), "abc");
	EXPECT_EQ(At(*CellAt(*result, 2), "variableName").GetString().ToUTF8(), "$total");
}

TEST(PlexonFrame, StreamsWithoutTheirBytesInMemoryReadAlike)
{
	const std::vector<uint8_t> bytes = RichDocument(true).Write(true);
	CopyingStream stream(bytes);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	// The converter is used directly here, so the test does what would come before ReadDocument:
	// it sets the byte order and moves past the four-character code to the version.
	stream.SetBigEndian();
	ASSERT_EQ(stream.SetPos(4), VE_OK);
	VRefPtr<VJSONObject> copied(new VJSONObject, false);
	VPlexonConverter converter(stream, *copied);
	converter.ReadDocument();
	EXPECT_EQ(converter.GetLastError(), kPlexonVersionError); // the document's print settings are refused
	// The refused print settings leave an error behind but do not end the reading, so the fields
	// after them must match as well.
	EXPECT_EQ(Json(*copied), Json(*Convert(bytes)));
	EXPECT_EQ(At(*copied, "title").GetString().ToUTF8(), "T");
}

TEST(PlexonFrame, TaggedBlocks)
{
	struct Case {
		const char* fName;
		Writer fTags;
		// The last key of the object shows how far the reading got: currentCellRow means that no
		// block added anything.
		const char* fLastKey;
	};
	const Case cases[] = {
		{ "none", [](Bytes& b) { b.Long(0); }, "currentCellRow" },
		// An unknown tag is skipped to its end, where the next tag is read.
		{ "unknown", [](Bytes& b) {
			b.Code("ZZZZ");
			const size_t end = b.Size();
			// These values would be a huge count if they were read as a block's content. Skipping
			// to the patched end leads to ROWB, whose key then comes last.
			b.Long(0).Long(0xFFFFFFFF).Long(0xFFFFFFFF).Long(0xFFFFFFFF);
			b.PatchLong(end, uint32_t(b.Size()));
			b.Code("ROWB");
			const size_t rows = b.Size();
			b.Long(0).Long(1).Long(4);
			b.PatchLong(rows, uint32_t(b.Size()));
			b.Long(0);
		}, "rowPageBreaks" },
		// An end pointing back at its own tag ends the blocks instead of reading them again.
		{ "backwards", [](Bytes& b) {
			const size_t tag = b.Size();
			b.Code("ROWB").Long(uint32_t(tag)).Long(1).Long(4).Long(0);
		}, "currentCellRow" },
		// A preferences block ending before the zoom gives no zoom.
		{ "short preferences", [](Bytes& b) {
			b.Code("PRFS");
			const size_t end = b.Size();
			// The block ends after its four flags. The 77 that follows lies outside it and must
			// not be taken for the zoom.
			b.Long(0).U8(1).U8(1).U8(1).U8(1);
			b.PatchLong(end, uint32_t(b.Size()));
			b.Long(77).Long(0);
		}, "showReferences" },
	};
	for (const Case& c : cases) {
		for (bool big : { false, true }) {
			Document doc;
			doc.fTags = c.fTags;
			const VRefPtr<VJSONObject> result = Convert(doc.Write(big));
			// Stops the test on an empty object, where the index of the last name below would be
			// -1.
			ASSERT_GT(result->GetCount(), 0) << c.fName;
			EXPECT_EQ(result->GetNameAt(result->GetCount() - 1).ToUTF8(), c.fLastKey) << c.fName << " big " << big;
			EXPECT_FALSE(result->HasProperty(VString("zoom"))) << c.fName;
		}
	}
}

TEST(PlexonFrame, PanesReadTheirOptionalBitsWithinTheirBlock)
{
	for (bool withOptional : { false, true }) {
		Document doc;
		doc.fTags = [withOptional](Bytes& b) {
			b.Code("VSPI");
			const size_t end = b.Size();
			// Two sizes, then three "locked" bits: a third pane without a size.
			b.Long(0).Long(1).Long(2).Word(50).Word(60).Long(3).U8(0x05);
			// The first list has one bit, set for the first pane. The second has two bits with the
			// value 2, so pane 0 is off and pane 1 is on, which is the showSplitter checked below.
			if (withOptional)
				b.Long(1).U8(1).Long(2).U8(2);
			// The end position is what tells whether the two optional lists are there, so it is
			// patched after them or directly after the locked bits.
			b.PatchLong(end, uint32_t(b.Size()));
			b.Long(0);
		};
		const VRefPtr<VJSONObject> result = Convert(doc.Write(false));
		VJSONArray* panes = ArrayAt(*result, "verticalPanes");
		ASSERT_NE(panes, nullptr) << withOptional;
		// Three panes come from the three locked bits, though two sizes were given. The value 5 is
		// binary 101: panes 0 and 2 are locked and pane 1 is not.
		ASSERT_EQ(panes->GetCount(), 3u);
		VJSONObject& first = *panes->GetNth(0).GetObject();
		EXPECT_EQ(At(first, "size").GetNumber(), 50);
		EXPECT_TRUE(At(first, "locked").GetBool());
		EXPECT_FALSE(At(*panes->GetNth(1).GetObject(), "locked").GetBool());
		EXPECT_FALSE(panes->GetNth(2).GetObject()->HasProperty(VString("size")));
		EXPECT_EQ(first.HasProperty(VString("lockedScrollbar")), withOptional);
		EXPECT_EQ(panes->GetNth(1).GetObject()->HasProperty(VString("showSplitter")), withOptional);
		if (withOptional) {
			EXPECT_TRUE(At(*panes->GetNth(1).GetObject(), "showSplitter").GetBool());
		}
	}
}

TEST(PlexonFrame, RefusedEdgesAndOtherMarkersReadOnFromTheRightPlace)
{
	Document doc;
	// A marker other than 1 has no content behind it, so the default style starts right after
	// these two bytes.
	doc.fEdges = [](Bytes& b) { b.Word(2); };
	// A code stands here in place of the count, and nothing follows it; the result has no
	// linkedRanges key.
	doc.fLinked = [](Bytes& b) { b.Code("DYNX"); };
	doc.fDefaultStyle = [](Bytes& b) {
		// The bytes 1 and 0 must give true for both locked and visible, so one of the two is
		// stored in the opposite sense. The 2s that follow mean "not set" and leave their keys
		// out.
		b.Word(1).U8(1).U8(0);
		for (int i = 0; i < 3; ++i)
			b.U8(2);
		// Three values differ from UnsetStyle. 0x000000FF is a colour and comes out as 0xFF0000,
		// or 16711680. 0xFFFF is a real font size, as 255 is the unset one. The final 0 turns the
		// font attributes off, where 0xAAAA holds a 2 in each pair of bits.
		b.U8(0).Word(0xFFFF).Word(0xFFFF).Long(0xFFFFFFFF).Long(0x000000FF).Word(0xFFFF).Word(0xFFFF).Word(0);
		for (int i = 0; i < 6; ++i)
			b.Long(0xFFFFFFFF);
		b.U8(255).U8(255).U8(9).U8(0xA0);
		for (int i = 0; i < 5; ++i)
			b.Word(0xFFFF);
	};
	const VRefPtr<VJSONObject> result = Convert(doc.Write(true));
	EXPECT_FALSE(result->HasProperty(VString("rowEdges")));
	EXPECT_FALSE(result->HasProperty(VString("columnEdges")));
	EXPECT_FALSE(result->HasProperty(VString("linkedRanges")));
	VJSONObject* style = At(*result, "defaultStyle").GetObject();
	ASSERT_NE(style, nullptr);
	EXPECT_TRUE(At(*style, "locked").GetBool());
	EXPECT_TRUE(At(*style, "visible").GetBool());
	EXPECT_FALSE(style->HasProperty(VString("showGrid")));
	EXPECT_FALSE(style->HasProperty(VString("backColorEven")));
	EXPECT_EQ(At(*style, "backColorOdd").GetNumber(), 16711680);
	EXPECT_EQ(At(*style, "fontSize").GetNumber(), 65535);
	EXPECT_FALSE(style->HasProperty(VString("rotation")));
	for (const char* key : { "bold", "italic", "underline", "outline", "shadow", "condensed", "extended" })
		EXPECT_FALSE(At(*style, key).GetBool()) << key;
	// The current cell row is written after both styles, so the right number here shows that the
	// records before it were read with their exact lengths.
	EXPECT_EQ(At(*result, "currentCellRow").GetNumber(), 9);
	// Every byte of the header style is 2: no key at all.
	VJSONObject* header = At(*result, "headerStyle").GetObject();
	ASSERT_NE(header, nullptr);
	EXPECT_EQ(header->GetCount(), 0);
}

TEST(PlexonFrame, PropertyTexts)
{
	Document doc;
	// In the order title, subject, author, company, note. A negative length gives no key at all,
	// while length 0 gives a key with an empty text.
	doc.fProperties = [](Bytes& b) { b.Text("", -1).Text("", -5).Text("").Text("", -1).Text("Nbc", 3); };
	const VRefPtr<VJSONObject> result = Convert(doc.Write(false));
	for (const char* key : { "title", "subject", "company" })
		EXPECT_FALSE(result->HasProperty(VString(key))) << key;
	EXPECT_TRUE(result->HasProperty(VString("author")));
	EXPECT_EQ(At(*result, "author").GetString().ToUTF8(), "");
	// A text of three characters takes 4 + 4 + 4 bytes: the fields after it read right.
	EXPECT_EQ(At(*result, "note").GetString().ToUTF8(), "Nbc");
	EXPECT_EQ(At(*result, "creationTime").GetNumber(), 100);
	EXPECT_EQ(At(*result, "rowHeight").GetNumber(), 16);
}

TEST(PlexonRecords, Values)
{
	struct Case {
		Writer fValue;
		const char* fJson;
	};
	// Hours are seconds divided by 86400: 43200 gives 0.5. The digits expected for one second are
	// those of single precision; a double would give 1.1574074074e-5. A bool is true for any word
	// but 0, as the 3 shows, and 0xFFFE is read as a signed word, -2.
	const Case cases[] = {
		{ [](Bytes& b) { b.Long(6).Long(43200); }, "{\"value\":0.5,\"valueType\":\"hour\"}" },
		{ [](Bytes& b) { b.Long(6).Long(1); }, "{\"value\":1.1574074051168282e-5,\"valueType\":\"hour\"}" },
		{ [](Bytes& b) { b.Long(4); }, "{\"value\":null,\"valueType\":\"empty\"}" },
		{ [](Bytes& b) { b.Long(0); }, "{\"value\":null,\"valueType\":\"empty\"}" },
		{ [](Bytes& b) { b.Long(1).Word(3); }, "{\"value\":true,\"valueType\":\"bool\"}" },
		{ [](Bytes& b) { b.Long(2).Word(0xFFFE); }, "{\"value\":-2,\"valueType\":\"word\"}" },
		{ [](Bytes& b) { b.Long(7).Word(1999).Word(12).Word(31); }, "{\"value\":\"1999-12-31\",\"valueType\":\"date\"}" },
		{ [](Bytes& b) { b.Long(8).Long(0).Text("", -1); }, "{\"valueType\":\"string\"}" },
		{ [](Bytes& b) { b.Long(12).Long8(1ull << 40); }, "{\"value\":1099511627776,\"valueType\":\"long8\"}" },
		// A picture of another format writes nothing, not even the value type.
		{ [](Bytes& b) { b.Long(10).Long(110).Long(0); }, "{}" },
	};
	for (const Case& c : cases) {
		for (bool big : { false, true }) {
			Document doc;
			doc.fCells = [&](Bytes& b) {
				b.Long(1);
				Cell(b, 1, 1, "VVAL", [&](Bytes& v) {
					v.Word(1);
					c.fValue(v);
				});
			};
			const VRefPtr<VJSONObject> result = Convert(doc.Write(big));
			VJSONObject* cell = CellAt(*result, 0);
			ASSERT_NE(cell, nullptr) << c.fJson;
			// Copies the two keys into a fresh object, so the cell's other keys stay out of the
			// comparison and a missing key stays missing.
			VRefPtr<VJSONObject> value(new VJSONObject, false);
			for (const char* key : { "value", "valueType" })
				if (cell->HasProperty(VString(key)))
					value->SetProperty(VString(key), cell->GetProperty(VString(key)));
			EXPECT_EQ(Json(*value), c.fJson) << "big " << big;
		}
	}
}

TEST(PlexonRecords, PicturesWithTheirSources)
{
	Document doc;
	doc.fPictures = [](Bytes& b) {
		b.Word(1).Long(3);
		const auto frame = [&b](uint16_t inVersion) {
			// The byte 0xFF is the drawing mode and is read as signed, hence the -1 expected
			// below. The last long, 6, is the vertical offset.
			b.Word(inVersion).Long(1).Long(2).Long(30).Long(40).U8(0xFF).U8(1).U8(0).U8(1).Long(5).Long(6);
		};
		frame(1);
		// A version 1 picture ends with a plain value record, kind 3 and 42. Its number appears
		// under "picture", without the valueType a cell would get.
		b.Long(0).Long(3).Long(42);
		frame(2);
		b.Long(1).Code("5OBJ").Word(4).Word(7).Word(0).Text("0.00").Long(5).Raw({ 9, 8, 7, 6, 5 });
		// A source of another kind ends its picture right after the code.
		frame(2);
		// Nothing follows this code, so looking for a table or field here would take bytes from
		// the next record of the document.
		b.Long(1).Code("6OBJ");
	};
	const VRefPtr<VJSONObject> result = Convert(doc.Write(true));
	VJSONArray* pictures = ArrayAt(*result, "pictures");
	ASSERT_NE(pictures, nullptr);
	ASSERT_EQ(pictures->GetCount(), 3u);
	VJSONObject& first = *pictures->GetNth(0).GetObject();
	EXPECT_EQ(At(first, "picture").GetNumber(), 42);
	EXPECT_FALSE(first.HasProperty(VString("valueType")));
	EXPECT_EQ(At(first, "drawingMode").GetNumber(), -1);
	EXPECT_EQ(At(first, "vOffset").GetNumber(), 6);
	VJSONObject& second = *pictures->GetNth(1).GetObject();
	EXPECT_EQ(At(second, "field").GetNumber(), 7);
	EXPECT_EQ(At(second, "format").GetString().ToUTF8(), "0.00");
	EXPECT_TRUE(second.HasProperty(VString("formula")));
	EXPECT_FALSE(pictures->GetNth(2).GetObject()->HasProperty(VString("table")));
	EXPECT_EQ(At(*result, "currentCellRow").GetNumber(), 9);
}

TEST(PlexonRecords, CellStylesFollowTheDocumentVersion)
{
	for (int32_t version : { 3, 4 }) {
		Document doc;
		doc.fVersion = version;
		doc.fCells = [version](Bytes& b) {
			b.Long(2);
			for (int32_t row : { 1, 2 }) {
				// The false keeps Cell from adding its style flag, because this test writes the
				// flag itself and leaves it out for version 3.
				Cell(b, 1, row, "EMPT", [](Bytes& c) { c.Word(1); }, false);
				if (version > 3) {
					b.U8(1);
					const size_t start = b.Size();
					// The length of the style record includes its own four bytes, as the patch
					// below counts from the start of the field.
					b.Long(0).Word(1);
					UnsetStyle(b);
					b.PatchLong(start, uint32_t(b.Size() - start));
				}
			}
		};
		const VRefPtr<VJSONObject> result = Convert(doc.Write(false));
		ASSERT_EQ(ArrayAt(*result, "cells")->GetCount(), 2u) << version;
		// The second cell comes out right only if the reader took exactly the style bytes the
		// version calls for after the first one.
		EXPECT_EQ(At(*CellAt(*result, 1), "row").GetNumber(), 2);
		EXPECT_EQ(CellAt(*result, 1)->HasProperty(VString("style")), version > 3);
		EXPECT_EQ(At(*result, "currentCellRow").GetNumber(), 9);
	}
}

TEST(PlexonCells, ColumnsAndRowsAreSparseByIndex)
{
	Document doc;
	doc.fLayout = [](Bytes& b) {
		// The first entry is usable. 0x80000000 is negative as a signed index and 1048577 is 2^20
		// + 1; both are dropped, or the array would not stop at six places.
		b.Long(3).Long(5).Long(70).U8(1).Long(0x80000000).Long(1).U8(1).Long(1048577).Long(1).U8(1);
		b.Long(1).Long(5).Text("E");
		b.Long(0).Long(0);
	};
	const VRefPtr<VJSONObject> result = Convert(doc.Write(true));
	VJSONArray* columns = ArrayAt(*result, "columns");
	ASSERT_NE(columns, nullptr);
	EXPECT_EQ(columns->GetCount(), 6u);
	for (VSize i = 0; i < 5; ++i)
		EXPECT_TRUE(columns->GetNth(i).IsNull()) << i;
	VJSONObject* fifth = columns->GetNth(5).GetObject();
	ASSERT_NE(fifth, nullptr);
	EXPECT_EQ(At(*fifth, "width").GetNumber(), 70);
	EXPECT_EQ(At(*fifth, "title").GetString().ToUTF8(), "E");
	EXPECT_EQ(ArrayAt(*result, "rows")->GetCount(), 0u);
}

TEST(PlexonCells, FormulaCellsByVersion)
{
	Formula f;
	// Seen from the cell at column 1, row 2, the offset 0, -1 leads to A1.
	const uint16_t a1 = f.Ref(0, -1);
	f.Leaf(a1);
	struct Case {
		uint16_t fVersion;
		int32_t fHasValue;
		bool fValue;
		bool fFormula;
	};
	// Follows the rules of FormulaData: version 1 gives a value or a formula depending on the
	// flag, version 2 gives both even with flag 0, and version 0 with flag 0 gives the formula
	// alone.
	const Case cases[] = { { 1, 1, true, false }, { 1, 0, false, true }, { 2, 0, true, true }, { 3, 1, true, true }, { 0, 0, false, true } };
	for (const Case& c : cases) {
		Document doc;
		doc.fCells = [&](Bytes& b) {
			b.Long(1);
			Cell(b, 1, 2, "FORM", FormulaData(c.fVersion, c.fHasValue, f));
		};
		const VRefPtr<VJSONObject> result = Convert(doc.Write(false));
		VJSONObject* cell = CellAt(*result, 0);
		ASSERT_NE(cell, nullptr) << c.fVersion;
		EXPECT_EQ(cell->HasProperty(VString("value")), c.fValue) << c.fVersion;
		EXPECT_EQ(cell->HasProperty(VString("valueType")), c.fValue) << c.fVersion;
		EXPECT_EQ(cell->HasProperty(VString("formula")), c.fFormula) << c.fVersion;
		EXPECT_EQ(cell->HasProperty(VString("formulaPro")), c.fFormula) << c.fVersion;
		if (c.fFormula) {
			EXPECT_EQ(At(*cell, "formulaPro").GetString().ToUTF8(), "=A1");
		}
	}
}

TEST(PlexonCells, OnlyTheFirstCellOfAPositionIsTranslated)
{
	Formula f(true);
	const uint16_t a1 = f.Ref(0, 0, 1, 1);
	f.Leaf(a1);
	Document doc;
	doc.fCells = [&](Bytes& b) {
		// The count covers the two cells that get dropped as well, since the reader has to pass
		// over all four records.
		b.Long(4);
		Cell(b, 2, 2, "FORM", FormulaData(2, 0, f));
		Cell(b, 2, 2, "FORM", FormulaData(2, 0, f));
		// Outside the declared size and of an unknown kind: dropped.
		Cell(b, 101, 2, "EMPT", [](Bytes& c) { c.Word(1); });
		Cell(b, 1, 1, "XXXX", [](Bytes& c) { c.Long(5); });
	};
	const VRefPtr<VJSONObject> result = Convert(doc.Write(true));
	ASSERT_EQ(ArrayAt(*result, "cells")->GetCount(), 2u) << Json(*result);
	EXPECT_TRUE(CellAt(*result, 0)->HasProperty(VString("formulaPro")));
	// The second cell at the same position keeps its "formula" but gets no "formulaPro".
	EXPECT_FALSE(CellAt(*result, 1)->HasProperty(VString("formulaPro")));
	EXPECT_TRUE(CellAt(*result, 1)->HasProperty(VString("formula")));
}

TEST(PlexonHostile, DamagedDocumentsEndWithWhatCouldBeRead)
{
	struct Case {
		const char* fName;
		Writer fCells;
		Writer fLayout;
	};
	// Four empty lists, so that a case with damaged cells differs from a good document in nothing
	// else.
	const Writer noLayout = [](Bytes& b) { b.Long(0).Long(0).Long(0).Long(0); };
	const Writer noCells = [](Bytes& b) { b.Long(0); };
	const Case cases[] = {
		{ "cell count 2^31", [](Bytes& b) { b.Long(0x80000000u - 1); }, noLayout },
		{ "column count 2^31", noCells, [](Bytes& b) { b.Long(0x7FFFFFFF); } },
		{ "title count 2^31", noCells, [](Bytes& b) { b.Long(0).Long(0x7FFFFFFF).Long(1).Long(0x7FFFFFF0); } },
		{ "token size past the end", [](Bytes& b) {
			b.Long(1);
			// The formula claims 0x7FFFFFFF bytes of tokens while a single word follows, so the
			// size has to be checked against what is left before it is used.
			Cell(b, 1, 1, "FORM", [](Bytes& c) { c.Word(2).Long(0).Long(0).Long(0).Long(0x7FFFFFFF).Word(4); });
		}, noLayout },
		{ "cell length past the end", [](Bytes& b) { b.Long(2).Long(0x7FFFFFFF).Long(1).Long(1).Code("EMPT").Word(1); }, noLayout },
	};
	for (const Case& c : cases) {
		Document doc;
		doc.fCells = c.fCells;
		doc.fLayout = c.fLayout;
		const auto start = std::chrono::steady_clock::now();
		const VRefPtr<VJSONObject> result = Convert(doc.Write(false));
		// A loop that ran through a claimed count of about two thousand million entries without
		// noticing the end of the data would be likely to miss this limit.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.fName;
		EXPECT_EQ(At(*result, "version").GetNumber(), 4) << c.fName;
		// The cells key must be present even when the damage lies in the column lists, which come
		// before the cells in the document.
		EXPECT_TRUE(result->HasProperty(VString("cells"))) << c.fName;
	}
}
