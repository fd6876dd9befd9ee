// The styled document model: paragraphs and bookmarks in uniform positions, and the kvq
// format written and read back, its reader refusing what is not a document of its own.

#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using ulmo::sLONG;
using ulmo::VString;

namespace {

// Parses span text into a paragraph and puts it in a new document. EXPECT_TRUE doesn't stop the
// helper, so a parse failure is reported and the calling test goes on with whatever SetContent
// received.
VDocText Made(const char* inSpanText)
{
	VDocParagraph content;
	EXPECT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString(inSpanText), content));
	VDocText document;
	document.SetContent(content);
	return document;
}

// A one-paragraph kvq document of the part's text.
const char kPart[] = "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"HEAD\"}]}]}";

// A kvq document holding one page part: its key members and its document.
std::string WithPagePart(const std::string& inKey, const std::string& inPart)
{
	// Both arguments are spliced in as raw JSON. inKey is bare members without braces, while
	// inPart is a whole object. Since the result is itself a whole document, it can be passed back
	// as inPart to nest a part in a part.
	return "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"body\"}]}],\"pageParts\":[{" + inKey + ",\"document\":" + inPart + "}]}";
}

} // namespace

TEST(DocText, ParagraphsAndBookmarksCountUniformly)
{
	// "ab", a link shown as "label", CR, "cd": uniform length 6.
	VDocText document = Made("ab<span qz-ref-type=\"1\" qz-ref=\"http://x.org/\">label</span>\rcd");
	// a 0, b 1, the link 2, CR 3, c 4, d 5: the five letters of "label" take a single position.
	EXPECT_EQ(document.GetLength(), 6);
	const auto paragraphs = document.GetParagraphRanges();
	ASSERT_EQ(paragraphs.size(), 2u);
	// Ranges are half open and leave the CR out: the first paragraph ends at 3, where the CR
	// stands, and the next begins at 4.
	EXPECT_EQ(paragraphs[0], (std::pair<sLONG, sLONG>(0, 3)));
	EXPECT_EQ(paragraphs[1], (std::pair<sLONG, sLONG>(4, 6)));
	EXPECT_EQ(document.GetText(4, -1).ToUTF8(), "cd");
	// An empty range yields the paragraph it lies in. A range touching both paragraphs yields one
	// range, from the start of the first to the end of the last.
	EXPECT_EQ(document.GetParagraphsAround(5, 5), paragraphs[1]);
	EXPECT_EQ(document.GetParagraphsAround(1, 5), (std::pair<sLONG, sLONG>(0, 6)));

	// "after" covers "cd"; "over" runs from b across the link and the CR up to c, so a later edit
	// can fall wholly inside it.
	document.AddOrReplaceBookmark(VString("after"), 4, 6);
	document.AddOrReplaceBookmark(VString("over"), 1, 5);
	// Two characters before both: each moves or grows by two.
	EXPECT_EQ(document.ReplaceText(0, 0, VString("XY")), 2);
	// After the insertion "after" is 6 to 8 and "over" is 3 to 7. Replacing 4 to 6 then drops the
	// link and the CR for one character, which leaves "over" at 3 to 6 and "after" at 5 to 7.
	sLONG start = 0, end = 0;
	ASSERT_TRUE(document.GetBookmarkRange(VString("after"), start, end));
	EXPECT_EQ(document.GetText(start, end).ToUTF8(), "cd");
	// The middle of "over" replaced: it keeps its ends around the new text.
	EXPECT_EQ(document.ReplaceText(4, 6, VString("Z")), 1);
	ASSERT_TRUE(document.GetBookmarkRange(VString("over"), start, end));
	EXPECT_EQ(document.GetText(start, end).ToUTF8(), "bZc");
	ASSERT_TRUE(document.GetBookmarkRange(VString("after"), start, end));
	EXPECT_EQ(document.GetText(start, end).ToUTF8(), "cd");
	EXPECT_TRUE(document.RemoveBookmark(VString("over")));
	EXPECT_FALSE(document.GetBookmarkRange(VString("over"), start, end));
	EXPECT_EQ(document.GetBookmarkNames().size(), 1u);
}

TEST(DocText, KvqWrittenAndReadBackTheSame)
{
	// The text mixes what the writer has to carry: styles, characters JSON must escape, two kinds
	// of reference, one of them with an empty value, and an empty paragraph between two CRs.
	VDocText document = Made("<span style=\"font-family:DejaVu Sans;font-size:14pt;color:#ff0000\">Red</span> <b>bold</b> \"quoted\" \\ "
							 "<span qz-ref-type=\"0\" qz-ref=\"1+1\">2</span>\r<i>second</i>\r\rlast<span qz-ref-type=\"1\" qz-ref=\"http://x.org/\"></span>");
	document.AddOrReplaceBookmark(VString("mark"), 2, 9);
	const std::string kvq = document.WriteKvq();
	// rfind with position 0 can match only at the start, so this tests the prefix without
	// searching the rest.
	EXPECT_EQ(kvq.rfind("{\"format\":\"kvq\",\"version\":1,", 0), 0u) << kvq;
	VDocText again;
	ASSERT_TRUE(again.ReadKvq(kvq)) << kvq;
	// Comparing the rewritten bytes also covers whatever the single checks below don't look at,
	// provided the writer puts it out.
	EXPECT_EQ(again.WriteKvq(), kvq);
	EXPECT_EQ(again.GetLength(), document.GetLength());
	EXPECT_EQ(again.GetText(0, -1).ToUTF8(), document.GetText(0, -1).ToUTF8());
	EXPECT_EQ(again.GetParagraphRanges().size(), 4u);
	// The range holds both the expression and the link at the end; the lookup gives the first. The
	// kind is asserted before fRef is dereferenced.
	const VSpanRefAtRange expression = again.GetBody().GetReferenceAtRange(0, -1);
	ASSERT_EQ(expression.fKind, ulmo::kSpanTextRef_Expression);
	EXPECT_EQ(expression.fRef->GetReference().ToUTF8(), "1+1");
	ulmo::uLONG mixed = 0;
	const VDocCharacterStyle red = again.GetBody().GetStyleOfRange(0, 3, mixed);
	EXPECT_EQ(red.fFontSize, std::optional<double>(14));
	EXPECT_EQ(red.fColor, std::optional<ulmo::VColor>(ulmo::VColor::FromRGB(0xFF0000)));
	sLONG start = 0, end = 0;
	ASSERT_TRUE(again.GetBookmarkRange(VString("mark"), start, end));
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 9);

	// A picture: its bytes go with the document.
	VDocText pictured;
	// The identifier returned here is what a picture reference names as its source. The byte 250
	// lies outside ASCII, so it shows that the data survives being carried as text.
	const ulmo::VString id = pictured.AddImage({ "image/png", std::make_shared<const std::vector<ulmo::uBYTE>>(std::vector<ulmo::uBYTE>{ 1, 2, 3, 250 }), VString("alt") });
	VSpanTextContent withPicture;
	withPicture.ReplaceWithSpanRef(0, 0, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Image, id));
	// The picture is a reference, so the insertion reports a length of 1. The image bytes were
	// added to the document beforehand; the inserted paragraph holds just the identifier.
	EXPECT_EQ(pictured.ReplaceWithContent(0, 0, withPicture.GetParagraph()), 1);
	// The same object is read into again: the new document must replace the old text, styles and
	// bookmark, which the byte comparison below would otherwise show.
	ASSERT_TRUE(again.ReadKvq(pictured.WriteKvq()));
	ASSERT_NE(again.GetImage(id), nullptr);
	EXPECT_EQ(*again.GetImage(id)->fBytes, (std::vector<ulmo::uBYTE>{ 1, 2, 3, 250 }));
	EXPECT_EQ(again.GetImage(id)->fAltText.ToUTF8(), "alt");
	EXPECT_EQ(again.WriteKvq(), pictured.WriteKvq());
	// The same bytes have the same identifier anywhere; a copy carries the pictures it names.
	VDocText other;
	EXPECT_EQ(other.AddImage(*pictured.GetImage(id)).ToUTF8(), id.ToUTF8());
	VDocText copy;
	// The fragment serves only to tell which pictures are named; the second argument is where
	// their bytes are taken from. No text is put into the copy.
	copy.CopyImagesFor(pictured.CreateFragment(0, -1), pictured);
	EXPECT_NE(copy.GetImage(id), nullptr);

	// An empty document too.
	VDocText empty;
	// The target still holds the picture from before, so a length of 0 also shows that reading an
	// empty document clears it.
	ASSERT_TRUE(again.ReadKvq(empty.WriteKvq()));
	EXPECT_EQ(again.GetLength(), 0);
}

TEST(DocText, KvqReaderRefusesWhatIsNotItsOwn)
{
	// Five levels are already open at the end of this prefix (object, paragraphs, paragraph, runs,
	// run), so adding kMaxKvqDepth arrays takes the nesting past the bound whatever its value.
	std::string deep = "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"x\",\"ref\":";
	for (int i = 0; i < VDocText::kMaxKvqDepth; ++i)
		deep += "[";
	const struct {
		const char* fCase;
		// A std::string rather than a pointer, because some cases are put together at run time by
		// WithPagePart or by concatenation.
		std::string fBytes;
	} refused[] = {
		{ "not JSON", "{\"format\":\"kvq\"," },
		{ "another format", "{\"format\":\"kv7\",\"version\":1,\"paragraphs\":[{\"runs\":[]}]}" },
		{ "another version", "{\"format\":\"kvq\",\"version\":2,\"paragraphs\":[{\"runs\":[]}]}" },
		{ "no paragraph", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[]}" },
		{ "a run without text", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"bold\":true}]}]}" },
		{ "a face that is no boolean", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"a\",\"bold\":1}]}]}" },
		{ "a size out of bounds", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"a\",\"size\":1e300}]}]}" },
		{ "a colour that does not read", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"a\",\"color\":\"red\"}]}]}" },
		{ "a reference of an unknown kind", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"a\",\"ref\":{\"kind\":9,\"source\":\"x\"}}]}]}" },
		{ "a paragraph end inside a plain run", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"a\\rb\"}]}]}" },
		{ "a bookmark past the text", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"ab\"}]}],\"bookmarks\":[{\"name\":\"b\",\"start\":0,\"end\":9}]}" },
		{ "nesting past the bound", deep },
		{ "a picture the document does not hold", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[{\"text\":\"\",\"ref\":{\"kind\":3,\"source\":\"i\"}}]}]}" },
		{ "an image whose data is no base64", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[]}],\"images\":[{\"id\":\"i\",\"type\":\"image/png\",\"alt\":\"\",\"data\":\"!!\"}]}" },
		{ "an image of another type", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[]}],\"images\":[{\"id\":\"i\",\"type\":\"text/html\",\"alt\":\"\",\"data\":\"AAAA\"}]}" },
		{ "two images of one identifier", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[]}],\"images\":[{\"id\":\"i\",\"type\":\"image/png\",\"alt\":\"\",\"data\":\"AAAA\"},{\"id\":\"i\",\"type\":\"image/png\",\"alt\":\"\",\"data\":\"AAAA\"}]}" },
		{ "a header of a subsection past 3", WithPagePart("\"footer\":false,\"section\":0,\"subsection\":4", kPart) },
		{ "a header of a negative section", WithPagePart("\"footer\":false,\"section\":-1,\"subsection\":0", kPart) },
		{ "a header of a fractional section", WithPagePart("\"footer\":false,\"section\":0.5,\"subsection\":0", kPart) },
		{ "a footer whose side is no boolean", WithPagePart("\"footer\":1,\"section\":0,\"subsection\":0", kPart) },
		{ "a header that is no document", WithPagePart("\"footer\":false,\"section\":0,\"subsection\":0", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[]}") },
		{ "a header holding a header",
			WithPagePart("\"footer\":false,\"section\":0,\"subsection\":0", WithPagePart("\"footer\":false,\"section\":0,\"subsection\":0", kPart)) },
		{ "one header twice", "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[]}],\"pageParts\":[{\"footer\":true,\"section\":1,\"subsection\":2,\"document\":" + std::string(kPart)
				+ "},{\"footer\":true,\"section\":1,\"subsection\":2,\"document\":" + kPart + "}]}" },
	};
	for (const auto& test : refused) {
		// Each case starts from a document with text in it. A refused read must leave it empty:
		// neither the old five characters nor the part read before the error may remain.
		VDocText document = Made("kept?");
		EXPECT_FALSE(document.ReadKvq(test.fBytes)) << test.fCase;
		EXPECT_EQ(document.GetLength(), 0) << test.fCase;
		EXPECT_TRUE(document.GetBookmarkNames().empty()) << test.fCase;
	}
}

TEST(DocText, TablesAreParagraphsOfCellsThatStayWhole)
{
	// The arguments are the range to replace, here empty at 1, then 2 rows and 3 columns.
	VDocText document = Made("ab");
	// In the middle of a paragraph: paragraph ends around it.
	const sLONG inserted = document.InsertTable(1, 1, 2, 3);
	// Six cells with one end mark each, the last of a row being the row end, plus a CR before and
	// a CR after the table. That gives a 0, CR 1, marks 2 to 7, CR 8, b 9.
	EXPECT_EQ(inserted, 6 + 2);
	std::vector<VDocTableInfo> tables = document.GetTables();
	ASSERT_EQ(tables.size(), 1u);
	EXPECT_EQ(tables[0].fStart, 2);
	EXPECT_EQ(tables[0].fEnd, 8);
	ASSERT_EQ(tables[0].fRows.size(), 2u);
	EXPECT_EQ(tables[0].fRows[1].size(), 3u);
	// The table is left out of the paragraph ranges, which are those of "a" and "b" alone.
	EXPECT_EQ(document.GetParagraphRanges().size(), 2u);
	EXPECT_EQ(document.GetText(0, -1).ToUTF8(), "a\r\t\t\r\t\t\r\rb");

	// A row of two cells, one with a paragraph end kept as a line separator.
	VDocParagraph first, second;
	first.SetText(VString("x"));
	second.SetText(VString("y\rz"));
	// Two cells are accepted although the other rows have three: rows of one table may differ in
	// length. The first argument is the table's index, so 1 is refused below, as is a row without
	// cells.
	ASSERT_TRUE(document.AppendTableRow(0, { first, second }));
	EXPECT_FALSE(document.AppendTableRow(1, { first }));
	EXPECT_FALSE(document.AppendTableRow(0, {}));
	tables = document.GetTables();
	ASSERT_EQ(tables[0].fRows.size(), 3u);
	// A CR would end the block and cut the table, so the cell stores U+2028 in its place. Each
	// cell is a pair of start and end that leaves its end mark out.
	EXPECT_EQ(document.GetText(tables[0].fRows[2][1].first, tables[0].fRows[2][1].second).ToUTF8(), "y\u2028z");

	// Text put right after the table begins a paragraph of its own; the table keeps its rows.
	const sLONG end = document.GetTables()[0].fEnd;
	document.ReplaceText(end, end, VString("after"));
	EXPECT_EQ(document.GetTables()[0].fRows.size(), 3u);
	EXPECT_EQ(document.GetParagraphRanges().size(), 3u);

	// kvq keeps the tables.
	VDocText again;
	ASSERT_TRUE(again.ReadKvq(document.WriteKvq()));
	EXPECT_EQ(again.GetTables().size(), 1u);
	EXPECT_EQ(again.GetTables()[0].fRows.size(), 3u);
	EXPECT_EQ(again.WriteKvq(), document.WriteKvq());
}

namespace {

// The value of attribute 9 (a number) of each paragraph, -1 where none is set.
std::vector<double> AlignOfEachParagraph(const VDocText& inDocument)
{
	std::vector<double> values;
	const VDocBlockAttributes& blocks = inDocument.GetParagraphAttributes();
	for (size_t i = 0; i < blocks.GetCount(); ++i) {
		const auto found = blocks.Get(i).find(kDocAttrTextAlign);
		// std::get throws if the value is of another kind, so the attribute has to be stored as a
		// double, as the test below does.
		values.push_back(found == blocks.Get(i).end() ? -1 : std::get<double>(found->second));
	}
	return values;
}

} // namespace

TEST(DocText, ParagraphAttributesFollowTheEdits)
{
	// "one", "two", "three", aligned 1, 2, 3; each edit then the alignments of the paragraphs.
	const struct {
		const char* fName;
		// Positions in "one\rtwo\rthree": the CRs stand at 3 and 7, and the length is 13. Deleting
		// 3 to 4 thus joins the first two paragraphs, and 2 to 9 takes both CRs and leaves
		// "onhree". An end of -1 is the end of the text.
		sLONG fStart, fEnd;
		const char* fText;
		// The size matters as much as the values: one entry for each paragraph left. Putting
		// "a\rb\r" before "two" makes five paragraphs, and the two new ones take the 2 of the
		// paragraph they were put into.
		std::vector<double> fAligns;
	} edits[] = {
		{ "text inside a paragraph", 5, 5, "x", { 1, 2, 3 } },
		{ "a paragraph cut in two takes its attributes to both", 5, 5, "\r", { 1, 2, 2, 3 } },
		{ "two paragraphs joined keep the first one's", 3, 4, "", { 1, 3 } },
		{ "three joined into one", 2, 9, "", { 1 } },
		{ "paragraphs put in at the start of one", 4, 4, "a\rb\r", { 1, 2, 2, 2, 3 } },
		{ "everything replaced", 0, -1, "new", { 1 } },
	};
	for (const auto& edit : edits) {
		VDocText document;
		VDocParagraph content;
		content.SetText(VString("one\rtwo\rthree"));
		document.SetContent(content);
		// The attributes are set after SetContent, once the three paragraphs they belong to exist.
		for (size_t i = 0; i < 3; ++i)
			document.GetParagraphAttributes().Get(i)[kDocAttrTextAlign] = double(i + 1);
		document.ReplaceText(edit.fStart, edit.fEnd, VString(edit.fText));
		EXPECT_EQ(AlignOfEachParagraph(document), edit.fAligns) << edit.fName;
	}
}

TEST(DocText, AttributesTravelThroughKvq)
{
	VDocText document;
	VDocParagraph content;
	// The CR separates paragraphs and 0x1C separates sections, so index 1 below means "two" among
	// the paragraphs and "three" among the sections.
	content.SetText(VString("one\rtwo\x1Cthree"));
	document.SetContent(content);
	// The values from here on go through each kind an attribute can take in this test: number,
	// list of numbers, string, list of strings and boolean. The fractions are exact in binary, so
	// the comparisons after reading can be exact too.
	document.GetParagraphAttributes().Get(1)[kDocAttrMarginLeft] = 12.25;
	document.GetParagraphAttributes().Get(1)[28] = std::vector<double>{ 1.5, 3 };
	document.GetSectionAttributes().Get(1)[kDocAttrColumnCount] = 2.0;
	document.GetDocumentAttributes()[87] = VString("Title \"quoted\"");
	document.GetDocumentAttributes()[92] = std::vector<VString>{ VString("a"), VString("b") };
	document.GetDocumentAttributes()[97] = true;
	const std::string written = document.WriteKvq();
	VDocText read;
	ASSERT_TRUE(read.ReadKvq(written)) << written;
	EXPECT_EQ(read.GetParagraphAttributes().Get(1), document.GetParagraphAttributes().Get(1));
	// Paragraph 0 was given nothing and must come back with nothing: attributes stay with the
	// index they were set on.
	EXPECT_TRUE(read.GetParagraphAttributes().Get(0).empty());
	EXPECT_EQ(read.GetSectionAttributes().Get(1), document.GetSectionAttributes().Get(1));
	EXPECT_EQ(read.GetDocumentAttributes(), document.GetDocumentAttributes());
	EXPECT_EQ(read.WriteKvq(), written);

	// Names that are no attribute numbers, and values of no attribute kind, are refused.
	const char* const refused[] = {
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[],"attributes":{"0":1}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[],"attributes":{"117":1}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[],"attributes":{"09":1}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[],"attributes":{"9":{"a":1}}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[],"attributes":{"28":[1,"a"]}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[]}],"sections":[{"index":1,"attributes":{"50":2}}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[]}],"sections":[{"index":0},{"index":0}]})",
		R"({"format":"kvq","version":1,"paragraphs":[{"runs":[]}],"attributes":[]})",
	};
	// Among the cases, "09" is refused although 9 is a number in use, a list may not mix numbers
	// and strings, and a section index may not come twice. The entry for section 1 stands in a
	// text without any 0x1C.
	for (const char* bytes : refused) {
		VDocText refusedDocument;
		EXPECT_FALSE(refusedDocument.ReadKvq(bytes)) << bytes;
		EXPECT_EQ(refusedDocument.GetLength(), 0);
		// The document's own attributes are checked as well as its text, so that a refusal leaves
		// nothing half read.
		EXPECT_TRUE(refusedDocument.GetDocumentAttributes().empty());
	}
}

TEST(DocText, ATableStaysWholeWhenAnEditTakesSomeOfItsMarks)
{
	// "a", a table of 2 rows of 2 cells "p|q‖r|s‖", "b": positions a0 CR1, p2 |3 q4 ‖5 r6 |7 s8
	// ‖9, CR10, b11. Each deletion, then the cells of each row, the paragraphs' count and the
	// text (cells ended by tabs, rows by CR).
	const struct {
		const char* fName;
		// Applied as a deletion to the filled table, in the positions listed above.
		sLONG fStart, fEnd;
		// One count for each row left, over all tables; an empty list means that no table remains.
		std::vector<size_t> fCellsOfRows;
		size_t fParagraphs;
		// Marks that close a table come back when deleted: taking ‖9 or CR10 alone changes
		// nothing. Taking both joins "b" to the last cell, then a row end, a CR and an empty
		// paragraph follow. The cell end at 3 isn't restored, as the row still ends: p and q
		// become one cell.
		const char* fText;
	} deletions[] = {
		{ "a cell's text", 2, 3, { 2, 2 }, 2, "a\r\tq\rr\ts\r\rb" },
		{ "the paragraph end after the table", 10, 11, { 2, 2 }, 2, "a\rp\tq\rr\ts\r\rb" },
		{ "the last row end", 9, 10, { 2, 2 }, 2, "a\rp\tq\rr\ts\r\rb" },
		{ "the last row end and the paragraph end", 9, 11, { 2, 2 }, 2, "a\rp\tq\rr\tsb\r\r" },
		{ "a cell end inside a row", 3, 4, { 1, 2 }, 2, "a\rpq\rr\ts\r\rb" },
		{ "from a cell to the end", 8, 12, { 2, 2 }, 2, "a\rp\tq\rr\t\r\r" },
		{ "the last paragraph end", 10, 12, { 2, 2 }, 2, "a\rp\tq\rr\ts\r\r" },
		{ "the whole table", 2, 11, {}, 2, "a\rb" },
	};
	for (const auto& deletion : deletions) {
		VDocText document = Made("a\rb");
		// Position 2 already begins a paragraph, so no CR is added before the table, unlike an
		// insertion in the middle of one.
		document.InsertTable(2, 2, 2, 2);
		const char* const cells[] = { "p", "q", "r", "s" };
		for (int i = 3; i >= 0; --i) {
			// The cell is looked up anew each time, since every replacement changes the text.
			// Index 3 gives row 1, column 1, which receives "s".
			const auto cell = document.GetTables()[0].fRows[size_t(i / 2)][size_t(i % 2)];
			document.ReplaceText(cell.first, cell.second, VString(cells[i]));
		}
		// Fatal on purpose: the positions of the deletions mean something only in exactly this
		// text.
		ASSERT_EQ(document.GetText(0, -1).ToUTF8(), "a\rp\tq\rr\ts\r\rb");
		document.ReplaceText(deletion.fStart, deletion.fEnd, VString());
		std::vector<size_t> cellsOfRows;
		for (const VDocTableInfo& table : document.GetTables())
			for (const auto& row : table.fRows)
				cellsOfRows.push_back(row.size());
		EXPECT_EQ(cellsOfRows, deletion.fCellsOfRows) << deletion.fName;
		EXPECT_EQ(document.GetParagraphRanges().size(), deletion.fParagraphs) << deletion.fName;
		EXPECT_EQ(document.GetText(0, -1).ToUTF8(), deletion.fText) << deletion.fName;
		// One attribute entry for each block, the table's included. The CRs are counted in the raw
		// text, where cell and row ends are other characters; GetText shows row ends as CR too.
		// The unedited table text shows four CRs but holds two, hence three entries.
		EXPECT_EQ(document.GetParagraphAttributes().GetCount(), std::count(document.GetBody().GetParagraph().GetText().View().begin(), document.GetBody().GetParagraph().GetText().View().end(), u'\r') + 1u) << deletion.fName;
	}
}

TEST(DocText, MarksOfImportedTextAreMendedInEveryBlock)
{
	// Raw marks as an import leaves them: each mend rewrites the text while the blocks after it
	// are still to be walked.
	VDocParagraph content;
	// 0x1F ends a cell and 0x1E ends a row. The literal is cut after each escape because the
	// letters a to f are hex digits: "\x1Fb" unbroken would be read as one longer escape.
	content.SetText(VString(std::u16string_view(u"a\x1F" u"b\x1E" u"c\rd\x1E" u"e\rf\x1F" u"g")));
	VDocText document;
	document.SetContent(content);
	// The edit touches the first block only, yet the marks of all three blocks have to be mended
	// by it.
	document.ReplaceText(0, 0, VString("n"));
	// "c" and "e", which followed a row end directly, are moved to paragraphs of their own by a
	// CR. The last block had a cell end but no row end, so it gets one, then a CR and an empty
	// paragraph.
	EXPECT_EQ(document.GetText(0, -1).ToUTF8(), "na\tb\r\rc\rd\r\re\rf\tg\r\r");
	std::vector<size_t> cellsOfRows;
	for (const VDocTableInfo& table : document.GetTables())
		for (const auto& row : table.fRows)
			cellsOfRows.push_back(row.size());
	EXPECT_EQ(cellsOfRows, (std::vector<size_t>{ 2, 1, 2 }));
}

TEST(DocText, HeadersAndFootersAreDocumentsOfTheirOwn)
{
	VDocText document;
	document.ReplaceText(0, 0, VString(u"first\x1Csecond"));
	ASSERT_EQ(document.GetSectionAttributes().GetCount(), 2u);
	// The key is footer or header, then section, then subsection. The pointer refers to the part
	// the document holds, so the text put in through it below is what WriteKvq writes.
	const std::shared_ptr<VDocText> header = document.MakePagePart({ false, 1, 2 });
	ASSERT_NE(header, nullptr);
	EXPECT_TRUE(header->IsPagePart());
	EXPECT_FALSE(document.IsPagePart());
	EXPECT_EQ(document.MakePagePart({ false, 1, 2 }), header) << "made once";
	EXPECT_EQ(header->MakePagePart({ false, 0, 0 }), nullptr) << "a part holds no parts";
	// Subsections run from 0 to 3 and sections up to kDocMaxPagePartSection. Outside these bounds
	// nothing is made and the result is null.
	EXPECT_EQ(document.MakePagePart({ false, 0, 4 }), nullptr);
	EXPECT_EQ(document.MakePagePart({ true, kDocMaxPagePartSection + 1, 0 }), nullptr);
	// GetPagePart only looks up and gives null for a key without a part, whereas MakePagePart
	// creates it.
	EXPECT_EQ(document.GetPagePart({ true, 1, 2 }), nullptr) << "a footer is not the header";
	header->ReplaceText(0, 0, VString("left\rpages"));
	document.MakePagePart({ true, 0, 0 })->ReplaceText(0, 0, VString("foot"));

	// Through kvq and back: the same bytes, the parts' texts whole.
	const std::string kvq = document.WriteKvq();
	VDocText again;
	ASSERT_TRUE(again.ReadKvq(kvq)) << kvq;
	EXPECT_EQ(again.WriteKvq(), kvq);
	// Exactly the header and the footer made above: the refused keys and the failed lookup have
	// left no part behind.
	ASSERT_EQ(again.GetPageParts().size(), 2u);
	ASSERT_NE(again.GetPagePart({ false, 1, 2 }), nullptr);
	EXPECT_EQ(again.GetPagePart({ false, 1, 2 })->GetText(0, -1).ToUTF8(), "left\rpages");
	// Being a part isn't just a matter of where the text is kept: the reader has to mark it again,
	// or it would accept parts of its own.
	EXPECT_TRUE(again.GetPagePart({ false, 1, 2 })->IsPagePart());
	EXPECT_EQ(again.GetPagePart({ true, 0, 0 })->GetText(0, -1).ToUTF8(), "foot");

	// A copy has parts of its own.
	VDocText copy = again;
	copy.GetPagePart({ true, 0, 0 })->ReplaceText(0, -1, VString("changed"));
	EXPECT_EQ(again.GetPagePart({ true, 0, 0 })->GetText(0, -1).ToUTF8(), "foot");

	// Which one a page shows: the first page's and the left and right pages' only when the
	// section says they differ, else the general one.
	struct {
		const char* fCase;
		bool fFirstDiffers, fSidesDiffer, fFirstPage, fEven;
		// The subsection expected: 0 is the general one, 1 the first page's, 2 the even pages' and
		// 3 the odd pages'. A first page that is also even gives 1 when both differences are set,
		// so the first page is decided before the sides.
		int fShown;
	} const shown[] = {
		{ "nothing differs", false, false, true, true, 0 },
		{ "a first page that differs", true, false, true, false, 1 },
		{ "a later page of a first page that differs", true, false, false, false, 0 },
		{ "an even page of sides that differ", false, true, false, true, 2 },
		{ "an odd page of sides that differ", false, true, false, false, 3 },
		{ "the first page before the sides", true, true, true, true, 1 },
	};
	VDocText sided = Made("one");
	// All four headers are made, so the choice depends on the section's attributes and the page
	// alone, not on which headers exist.
	for (int subsection = 0; subsection < kDocPagePartSubsections; ++subsection)
		sided.MakePagePart({ false, 0, subsection });
	for (const auto& test : shown) {
		// Both attributes are written in every round, true or false, so nothing carries over from
		// the case before.
		sided.GetSectionAttributes().Get(0)[kDocAttrDifferentFirstPage] = test.fFirstDiffers;
		sided.GetSectionAttributes().Get(0)[kDocAttrDifferentLeftRight] = test.fSidesDiffer;
		EXPECT_EQ(sided.GetShownSubsection(false, 0, test.fFirstPage, test.fEven), test.fShown) << test.fCase;
	}
	// -1 means there is nothing to show. The headers of section 0 stand in neither for its footer
	// nor for the header of section 1.
	EXPECT_EQ(sided.GetShownSubsection(true, 0, true, true), -1) << "no footer";
	EXPECT_EQ(sided.GetShownSubsection(false, 1, true, true), -1) << "no header in another section";
}
