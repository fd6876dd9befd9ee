// Styled documents laid out on pages: lines kept inside their pages' bodies, breaks, columns
// and sections, tables split at row ends, positions found again, and the metrics objects.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/scribe/VDocTextLayout.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using ulmo::sLONG;
using ulmo::VString;

namespace {

// "Para 1" to "Para N", one a paragraph.
void FillParagraphs(VDocText& ioDocument, int inCount, const std::u16string& inBetween = u"\r")
{
	std::u16string text;
	for (int i = 1; i <= inCount; ++i) {
		if (i > 1)
			text += inBetween;
		const std::string line = "Para " + std::to_string(i);
		text += std::u16string(line.begin(), line.end());
	}
	VDocParagraph content;
	content.SetText(VString(std::u16string_view(text)));
	ioDocument.SetContent(content);
}

// Every line on a page of the layout, inside its page's body (a column's first line may be
// taller than it), lines and pages in the text's order.
void ExpectLinesInsideTheirPages(const VDocTextLayout& inLayout)
{
	const auto& pages = inLayout.GetPages();
	const auto& lines = inLayout.GetLines();
	ASSERT_FALSE(lines.empty());
	for (size_t i = 0; i < lines.size(); ++i) {
		const VDocLayoutLine& line = lines[i];
		ASSERT_LT(line.fPage, pages.size());
		const VDocPageBox& body = pages[line.fPage].fBody;
		EXPECT_GE(line.fTop, body.fTop - 0.01) << i;
		EXPECT_LE(line.fTop + line.fHeight, body.fTop + body.fHeight + 0.01) << i;
		if (i > 0) {
			EXPECT_GE(line.fStart, lines[i - 1].fEnd - 0) << i;
			EXPECT_GE(line.fPage, lines[i - 1].fPage) << i;
			// Lines of one column follow each other down it, never overlapping.
			if (line.fPage == lines[i - 1].fPage && line.fColumn == lines[i - 1].fColumn) {
				EXPECT_GE(line.fTop, lines[i - 1].fTop + lines[i - 1].fHeight - 0.01) << i;
			}
		}
	}
}

// The bytes of a PNG of that many pixels.
std::shared_ptr<const std::vector<ulmo::uBYTE>> PNGOf(int inWidth, int inHeight)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, inWidth, inHeight);
	auto bytes = std::make_shared<std::vector<ulmo::uBYTE>>();
	(void)cairo_surface_write_to_png_stream(surface, [](void* ioBytes, const unsigned char* inData, unsigned int inLength) {
		auto* out = static_cast<std::vector<ulmo::uBYTE>*>(ioBytes);
		out->insert(out->end(), inData, inData + inLength);
		return CAIRO_STATUS_SUCCESS;
	}, bytes.get());
	cairo_surface_destroy(surface);
	return bytes;
}

} // namespace

TEST(DocTextLayout, ParagraphsFillPagesOfTheSectionsSize)
{
	VDocText document;
	FillParagraphs(document, 300);
	document.GetDocumentAttributes()[kDocAttrPageWidth] = 420.0;
	document.GetSectionAttributes().Get(0)[kDocAttrPageHeight] = 595.0;
	VDocTextLayout layout(document);
	const sLONG pages = layout.GetNumPage();
	EXPECT_GT(pages, 5);
	EXPECT_LT(pages, 20);
	ExpectLinesInsideTheirPages(layout);
	for (const VDocLayoutPage& page : layout.GetPages()) {
		EXPECT_EQ(page.fWidth, 420);
		EXPECT_EQ(page.fHeight, 595);
		EXPECT_EQ(page.fBody.fTop, kDocDefaultPageMargin);
	}
	// Each paragraph is one line here: the pages share the 300 lines.
	size_t lines = 0;
	for (const VDocLayoutPage& page : layout.GetPages())
		lines += page.fLineCount;
	EXPECT_EQ(lines, 300u);

	// Long paragraphs of many lines fill the same pages line by line: as many pages as their
	// lines take at the lines' height.
	VDocText longer;
	FillParagraphs(longer, 120, u" the quick brown fox jumps over the lazy dog again and again and again\r");
	VDocTextLayout longLayout(longer);
	ExpectLinesInsideTheirPages(longLayout);
	const auto& longLines = longLayout.GetLines();
	ASSERT_GT(longLines.size(), 200u);
	const double bodyHeight = kDocDefaultPageHeight - 2 * kDocDefaultPageMargin;
	const sLONG expected = sLONG(std::ceil(double(longLines.size()) / std::floor(bodyHeight / longLines[1].fHeight)));
	EXPECT_EQ(longLayout.GetNumPage(), expected);
	// A paragraph's second line is its line 1, the position counted from the line's start.
	const VDocLayoutLine& second = longLines[1];
	ASSERT_EQ(second.fBlock, longLines[0].fBlock);
	sLONG inSecond = -1;
	EXPECT_EQ(longLayout.GetLineIndexFromCharPos(second.fStart + 2, inSecond), 1);
	EXPECT_EQ(inSecond, 2);
	EXPECT_EQ(longLayout.GetLineIndexFromCharPos(longLines[2].fStart, inSecond), longLines[2].fBlock == second.fBlock ? 2 : 0);

	// The last paragraph on the last page, its first line the page's line of its index there.
	sLONG section = -1, page = -1, column = -1, line = -1, inLine = -1;
	ASSERT_TRUE(layout.GetPositionFromCharPos(document.GetLength() - 1, section, page, column, line, inLine));
	EXPECT_EQ(page, pages - 1);
	EXPECT_EQ(section, 0);
	EXPECT_EQ(line, sLONG(layout.GetPages().back().fLineCount) - 1);
	EXPECT_EQ(inLine, 7); // "Para 30|0"
	ASSERT_TRUE(layout.GetPositionFromCharPos(0, section, page, column, line, inLine));
	EXPECT_EQ(page + line + inLine, 0);

	// A larger page holds more; the paper's size overrides the document's.
	layout.SetPageSize(595, 842);
	EXPECT_LT(layout.GetNumPage(), pages);
	EXPECT_EQ(layout.GetPages().front().fHeight, 842);
	// Embedded: one page as tall as the text.
	layout.SetPageMode(0);
	EXPECT_EQ(layout.GetNumPage(), 1);
	EXPECT_GT(layout.GetPages().front().fHeight, 842);
}

TEST(DocTextLayout, BreaksColumnsAndSections)
{
	// Each text, then the page, column and section of each of its paragraphs' first line.
	const struct {
		const char* fName;
		std::u16string fText;
		int fColumns;
		std::vector<std::tuple<size_t, size_t, size_t>> fWhere;
	} cases[] = {
		{ "a page break", u"a\fb\rc", 1, { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } } },
		{ "a column break in two columns", u"a\vb\rc", 2, { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
		{ "a column break in one column is a page break", u"a\vb", 1, { { 0, 0, 0 }, { 1, 0, 0 } } },
		{ "a section break", u"a\x1C" u"b", 1, { { 0, 0, 0 }, { 1, 0, 1 } } },
	};
	for (const auto& c : cases) {
		VDocText document;
		VDocParagraph content;
		content.SetText(VString(std::u16string_view(c.fText)));
		document.SetContent(content);
		document.GetSectionAttributes().Get(0)[kDocAttrColumnCount] = double(c.fColumns);
		VDocTextLayout layout(document);
		std::vector<std::tuple<size_t, size_t, size_t>> where;
		for (const VDocLayoutLine& line : layout.GetLines())
			where.emplace_back(line.fPage, line.fColumn, line.fSection);
		EXPECT_EQ(where, c.fWhere) << c.fName;
	}

	// The second section's own page height.
	VDocText document;
	VDocParagraph content;
	content.SetText(VString(u"a\x1C" u"b"));
	document.SetContent(content);
	document.GetSectionAttributes().Get(1)[kDocAttrPageHeight] = 300.0;
	VDocTextLayout layout(document);
	ASSERT_EQ(layout.GetNumPage(), 2);
	EXPECT_EQ(layout.GetPages()[0].fHeight, kDocDefaultPageHeight);
	EXPECT_EQ(layout.GetPages()[1].fHeight, 300);
	EXPECT_EQ(layout.GetSectionIndexFromCharPos(2), 1);
	document.GetSectionAttributes().Get(1)[61] = 7.0;
	VDocTextLayout numbered(document);
	EXPECT_EQ(numbered.GetPageNumberFromPageIndex(0), 1);
	EXPECT_EQ(numbered.GetPageNumberFromPageIndex(1), 7);
}

TEST(DocTextLayout, TablesSplitBetweenPagesAtRowEndsOnly)
{
	VDocText document;
	FillParagraphs(document, 30);
	document.InsertTable(document.GetLength(), document.GetLength(), 60, 3);
	const VDocTableInfo table = document.GetTables().front();
	VDocTextLayout layout(document);
	ExpectLinesInsideTheirPages(layout);
	size_t rows = 0;
	std::set<size_t> pages;
	for (const VDocLayoutLine& line : layout.GetLines()) {
		if (!line.fTableRow)
			continue;
		// A row is one line over its cells, ended by its row end.
		EXPECT_EQ(line.fStart, table.fRows[rows].front().first);
		EXPECT_EQ(line.fEnd, table.fRows[rows].back().second + 1);
		pages.insert(line.fPage);
		++rows;
	}
	EXPECT_EQ(rows, 60u);
	EXPECT_GE(pages.size(), 2u);
}

TEST(DocTextLayout, MetricsCompareEqualOnlyForTheSameLayout)
{
	VDocText document;
	FillParagraphs(document, 80);
	VDocTextLayout first(document), second(document);
	ulmo::VRefPtr<ulmo::VJSONObject> a(first.CreateJSONObjectFromLayoutMetrics(), false);
	ulmo::VRefPtr<ulmo::VJSONObject> b(second.CreateJSONObjectFromLayoutMetrics(), false);
	EXPECT_TRUE(VDocTextLayout::CompareJSONObjectLayoutMetrics(a.Get(), b.Get()));
	ASSERT_TRUE(a->GetProperty(VString("pages")).IsArray());
	EXPECT_EQ(sLONG(a->GetProperty(VString("pages")).GetArray()->GetCount()), first.GetNumPage());

	document.ReplaceText(document.GetLength(), document.GetLength(), VString("\rone more"));
	VDocTextLayout grown(document);
	ulmo::VRefPtr<ulmo::VJSONObject> c(grown.CreateJSONObjectFromLayoutMetrics(), false);
	EXPECT_FALSE(VDocTextLayout::CompareJSONObjectLayoutMetrics(a.Get(), c.Get()));
	first.SetPageMode(2);
	ulmo::VRefPtr<ulmo::VJSONObject> draft(first.CreateJSONObjectFromLayoutMetrics(), false);
	EXPECT_FALSE(VDocTextLayout::CompareJSONObjectLayoutMetrics(a.Get(), draft.Get()));

	// Objects that are no metrics compare false, even with themselves.
	ulmo::VRefPtr<ulmo::VJSONObject> empty(new ulmo::VJSONObject(), false);
	EXPECT_FALSE(VDocTextLayout::CompareJSONObjectLayoutMetrics(empty.Get(), empty.Get()));
	EXPECT_FALSE(VDocTextLayout::CompareJSONObjectLayoutMetrics(a.Get(), nullptr));
}

TEST(DocTextLayout, EachPageShowsItsSectionsHeaderAndFooter)
{
	// Five pages of section 1, two of section 2 (numbered from 1 again).
	VDocText document;
	VDocParagraph content;
	content.SetText(VString(u"1\f2\f3\f4\f5\x1C" u"6\f7"));
	document.SetContent(content);
	document.GetSectionAttributes().Get(0)[kDocAttrDifferentFirstPage] = true;
	document.GetSectionAttributes().Get(0)[kDocAttrDifferentLeftRight] = true;
	for (const int subsection : { 0, 1, 2, 3 })
		document.MakePagePart({ false, 0, subsection })->ReplaceText(0, 0, VString("header " + std::to_string(subsection)));
	document.MakePagePart({ true, 0, 2 })->ReplaceText(0, 0, VString("left footer"));
	document.MakePagePart({ false, 1, 0 })->ReplaceText(0, 0, VString(std::string(400, 'x')));
	VDocTextLayout layout(document);
	ASSERT_EQ(layout.GetNumPage(), 7);
	std::vector<std::pair<int, int>> shown;
	for (const VDocLayoutPage& page : layout.GetPages())
		shown.emplace_back(page.fHeaderSubsection, page.fFooterSubsection);
	// Section 1: its first page, then left (even) and right pages; a footer on the left pages
	// only. Section 2: the general header, no footer.
	const std::vector<std::pair<int, int>> expected = { { 1, -1 }, { 2, 2 }, { 3, -1 }, { 2, 2 }, { 3, -1 }, { 0, -1 }, { 0, -1 } };
	EXPECT_EQ(shown, expected);
	EXPECT_EQ(layout.GetFirstPageOfSection(1), 5);
	EXPECT_EQ(layout.GetFirstPageOfSection(2), -1);

	// A part is laid out embedded at its box's width: the long header wraps there.
	const VDocTextLayout* header = layout.GetPagePartLayout({ false, 1, 0 });
	ASSERT_NE(header, nullptr);
	ASSERT_EQ(header->GetNumPage(), 1);
	EXPECT_GT(header->GetLines().size(), 1u);
	for (const VDocLayoutLine& line : header->GetLines())
		EXPECT_LE(line.fLeft + line.fWidth, layout.GetPages()[5].fHeader.fWidth + 0.01);
	EXPECT_EQ(layout.GetPagePartLayout({ true, 1, 0 }), nullptr) << "no page shows it";
	// The body is laid out as without parts.
	VDocText bare;
	bare.SetContent(content);
	VDocTextLayout plain(bare);
	ASSERT_EQ(plain.GetLines().size(), layout.GetLines().size());
	for (size_t i = 0; i < plain.GetLines().size(); ++i)
		EXPECT_EQ(plain.GetLines()[i].fTop, layout.GetLines()[i].fTop) << i;
}

TEST(DocTextLayout, InlinePicturesTakeTheirSizeOnTheirLine)
{
	// "ab", a picture, "cd": the picture as wide as its pixels (no wider than the column), its
	// line as tall as it.
	const struct {
		int fWidth, fHeight;
		double fShownWidth, fShownHeight;
	} sizes[] = { { 40, 30, 40, 30 }, { 902, 60, 451, 30 } };
	for (const auto& size : sizes) {
		VDocText document;
		document.ReplaceText(0, 0, VString("abcd"));
		const VString id = document.AddImage({ "image/png", PNGOf(size.fWidth, size.fHeight), VString() });
		VSpanTextContent picture;
		picture.ReplaceWithSpanRef(0, 0, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Image, id));
		ASSERT_EQ(document.ReplaceWithContent(2, 2, picture.GetParagraph()), 1);
		VDocTextLayout layout(document);
		const auto& lines = layout.GetLines();
		ASSERT_FALSE(lines.empty());
		// The picture's line, and where the caret stands before and after it.
		sLONG page = 0;
		double before = 0, after = 0, top = 0, height = 0, afterTop = 0;
		ASSERT_TRUE(layout.GetCaretBox(2, page, before, top, height));
		ASSERT_TRUE(layout.GetCaretBox(3, page, after, afterTop, height));
		double tallest = 0;
		for (const VDocLayoutLine& line : lines)
			tallest = std::max(tallest, line.fHeight);
		EXPECT_GE(tallest, size.fShownHeight) << size.fWidth;
		if (afterTop == top) {
			EXPECT_NEAR(after - before, size.fShownWidth, 0.5) << size.fWidth;
		} else {
			// A picture as wide as the column has a line of its own.
			EXPECT_EQ(lines.size(), 3u) << size.fWidth;
			EXPECT_NEAR(lines[1].fHeight, size.fShownHeight, 1) << size.fWidth;
		}
	}
}

TEST(DocTextLayout, BackgroundsAndBordersDrawUnderTheText)
{
	// Two paragraphs; the first on light green with a red 4-point border, the page yellow with
	// a blue 2-point border around its body; a table's cells on grey.
	VDocText document;
	document.ReplaceText(0, 0, VString(u"one\rtwo"));
	document.InsertTable(document.GetLength(), document.GetLength(), 1, 2);
	VDocAttributeMap& first = document.GetParagraphAttributes().Get(0);
	first[kDocAttrParagraphBackColor] = VString("#c0ffc0");
	first[kDocAttrBorderStyle] = 1.0;
	first[kDocAttrBorderWidth] = 4.0;
	first[kDocAttrBorderColor] = VString("#ff0000");
	VDocAttributeMap& section = document.GetSectionAttributes().Get(0);
	section[kDocAttrPageBackColor] = VString("#ffff00");
	section[kDocAttrPageBorderStyle] = 1.0;
	section[kDocAttrPageBorderWidth] = 2.0;
	section[kDocAttrPageBorderColor] = VString("#0000ff");
	ASSERT_EQ(document.GetTables().size(), 1u);
	document.GetParagraphAttributes().Get(2)[kDocAttrCellBackColor] = VString("#808080");
	VDocTextLayout layout(document);
	const VDocLayoutPage& page = layout.GetPages().at(0);

	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(page.fWidth), int(page.fHeight));
	cairo_t* cairo = cairo_create(surface);
	cairo_set_source_rgb(cairo, 1, 1, 1);
	cairo_paint(cairo);
	layout.PrintPage(cairo, 0);
	cairo_destroy(cairo);
	cairo_surface_flush(surface);
	auto pixel = [&](double inX, double inY) {
		const unsigned char* row = cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * int(inY);
		return *reinterpret_cast<const uint32_t*>(row + 4 * int(inX)) & 0xFFFFFF;
	};
	const auto& lines = layout.GetLines();
	ASSERT_GE(lines.size(), 3u);
	const VDocLayoutLine& one = lines[0];
	const VDocLayoutLine& two = lines[1];
	const VDocLayoutLine& row = lines[2];
	EXPECT_EQ(pixel(5, 5), 0xFFFF00u) << "the page's background";
	EXPECT_EQ(pixel(page.fBody.fLeft + 0.5, page.fBody.fTop + page.fBody.fHeight / 2), 0x0000FFu) << "the page's border";
	EXPECT_EQ(pixel(page.fBody.fLeft + 200, one.fTop + one.fHeight / 2), 0xC0FFC0u) << "the paragraph's background";
	EXPECT_EQ(pixel(page.fBody.fLeft + 200, one.fTop + 1), 0xFF0000u) << "the paragraph's border";
	EXPECT_EQ(pixel(page.fBody.fLeft + 200, two.fTop + two.fHeight / 2), 0xFFFF00u) << "the second paragraph has none";
	EXPECT_EQ(pixel(page.fBody.fLeft + 100, row.fTop + row.fHeight / 2), 0x808080u) << "the cell's background";
	cairo_surface_destroy(surface);
}

TEST(DocTextLayout, ListItemsAreMarkedAndNumberedOn)
{
	// Each paragraph's list style (and start number, format), then the markers expected.
	const struct {
		const char* fCase;
		std::vector<std::tuple<int, int, const char*>> fItems; // style, start (0: none), format
		std::vector<const char*> fMarkers; // "" for no marker
	} cases[] = {
		{ "decimal items number on", { { 4, 0, "" }, { 4, 0, "" }, { 4, 0, "" } }, { "1.", "2.", "3." } },
		{ "a start number and a format", { { 4, 7, "(#)" }, { 4, 0, "(#)" } }, { "(7)", "(8)" } },
		{ "a plain paragraph starts the count again", { { 4, 0, "" }, { 0, 0, "" }, { 4, 0, "" } }, { "1.", "", "1." } },
		{ "another style starts again", { { 7, 3, "" }, { 7, 0, "" }, { 6, 0, "" }, { 6, 0, "#)" } }, { "iii.", "iv.", "A.", "B)" } },
		{ "bullets", { { 1, 0, "" }, { 3, 0, "" } }, { "\u2022", "\u25AA" } },
		{ "letters past z", { { 5, 27, "" } }, { "aa." } },
		{ "a style out of range is none", { { 99, 0, "" } }, { "" } },
	};
	for (const auto& c : cases) {
		VDocText document;
		std::u16string text;
		for (size_t i = 0; i < c.fItems.size(); ++i)
			text += i > 0 ? u"\ritem" : u"item";
		document.ReplaceText(0, 0, VString(std::u16string_view(text)));
		for (size_t i = 0; i < c.fItems.size(); ++i) {
			const auto& [style, start, format] = c.fItems[i];
			VDocAttributeMap& paragraph = document.GetParagraphAttributes().Get(i);
			paragraph[kDocAttrListStyleType] = double(style);
			if (start != 0)
				paragraph[kDocAttrListStartNumber] = double(start);
			if (*format)
				paragraph[kDocAttrListStringFormat] = VString(format);
		}
		VDocTextLayout layout(document);
		for (size_t i = 0; i < c.fMarkers.size(); ++i) {
			const std::string* marker = layout.GetListMarker(i);
			EXPECT_EQ(marker ? *marker : std::string(), c.fMarkers[i]) << c.fCase << ", item " << i;
			// A marked item's text stands to the right of a plain one's.
			EXPECT_EQ(layout.GetLines()[i].fLeft > layout.GetPages()[0].fBody.fLeft + 1, marker != nullptr) << c.fCase << ", item " << i;
		}
	}
}

TEST(DocTextLayout, PicturesInTableCellsGrowTheirRowAndArePrintedInTheirCell)
{
	// A row of two cells: "x" and a red picture of 40 by 30 after "ab" in the second.
	VDocText document;
	document.InsertTable(0, 0, 1, 2);
	const VDocTableInfo table = document.GetTables().front();
	const sLONG first = table.fRows[0][0].first, second = table.fRows[0][1].first;
	document.ReplaceText(second, second, VString("ab"));
	document.ReplaceText(first, first, VString("x"));
	cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
	cairo_t* paint = cairo_create(red);
	cairo_set_source_rgb(paint, 1, 0, 0);
	cairo_paint(paint);
	cairo_destroy(paint);
	auto bytes = std::make_shared<std::vector<ulmo::uBYTE>>();
	(void)cairo_surface_write_to_png_stream(red, [](void* ioBytes, const unsigned char* inData, unsigned int inLength) {
		auto* out = static_cast<std::vector<ulmo::uBYTE>*>(ioBytes);
		out->insert(out->end(), inData, inData + inLength);
		return CAIRO_STATUS_SUCCESS;
	}, bytes.get());
	cairo_surface_destroy(red);
	const VString id = document.AddImage({ "image/png", bytes, VString() });
	VSpanTextContent picture;
	picture.ReplaceWithSpanRef(0, 0, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Image, id));
	ASSERT_EQ(document.ReplaceWithContent(second + 1 + 2, second + 1 + 2, picture.GetParagraph()), 1);

	VDocTextLayout layout(document);
	const auto row = std::find_if(layout.GetLines().begin(), layout.GetLines().end(), [](const VDocLayoutLine& inLine) { return inLine.fTableRow; });
	ASSERT_NE(row, layout.GetLines().end());
	EXPECT_GE(row->fHeight, 30) << "the row is as tall as the picture";
	const VDocLayoutPage& page = layout.GetPages().at(0);
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(page.fWidth), int(page.fHeight));
	cairo_t* cairo = cairo_create(surface);
	cairo_set_source_rgb(cairo, 1, 1, 1);
	cairo_paint(cairo);
	layout.PrintPage(cairo, 0);
	cairo_destroy(cairo);
	cairo_surface_flush(surface);
	// The red pixels' box: 40 by 30 inside the second cell, under the row's top.
	int left = int(page.fWidth), right = -1, top = int(page.fHeight), bottom = -1;
	for (int y = 0; y < int(page.fHeight); ++y)
		for (int x = 0; x < int(page.fWidth); ++x) {
			const unsigned char* line = cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * y;
			if ((*reinterpret_cast<const uint32_t*>(line + 4 * x) & 0xFFFFFF) == 0xFF0000u) {
				left = std::min(left, x), right = std::max(right, x);
				top = std::min(top, y), bottom = std::max(bottom, y);
			}
		}
	cairo_surface_destroy(surface);
	ASSERT_GE(right, 0) << "no picture printed";
	EXPECT_NEAR(right - left + 1, 40, 1);
	EXPECT_NEAR(bottom - top + 1, 30, 1);
	const double cellLeft = row->fLeft + row->fWidth / 2;
	EXPECT_GT(left, cellLeft + 5) << "after the cell's \"ab\"";
	EXPECT_LT(right, row->fLeft + row->fWidth);
	EXPECT_GE(top, row->fTop);
	EXPECT_LE(bottom, row->fTop + row->fHeight);
}
