#pragma once

// A styled document laid out on pages at 72 dpi over Pango. Page mode 0 is embedded (one page
// as tall as the text), 1 pages and 2 draft (paged alike, drawn without page frames). One
// pass breaks each paragraph into lines at its column's width, the lines into columns and
// pages of the sections' sizes and margins (attributes 44 to 54, the document's page width
// 82), and places each table row whole (a table is split between pages at row ends only).
// A list item's text moves right for its marker, numbered on from the item before it.
// Inline pictures take their size (a pixel a point, no wider than the column) on their line.
// Page, column and section breaks start a new page, column or section; anchored pictures are
// drawn on their anchor page (attributes 104 to 108, 112); each page shows its section's header
// and footer (VDocText::GetShownSubsection), each laid out embedded at its box's width, drawn
// from the box's top. Positions are the
// document's uniform positions; pages, sections, columns and lines are counted from 0.
// A layout is laid out again at the first question after its document changed (its revision),
// so one kept by reference (VRefPtr) stays true to the document, which must outlive it.

#include "platform/base/VJSONObject.h"
#include "platform/base/VRefCountable.h"
#include "platform/scribe/VDocText.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

struct VDocPageBox {
	double fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
	bool operator==(const VDocPageBox&) const = default;
};

// One line as laid out: its stretch, where it stands, and on which page and column.
struct VDocLayoutLine {
	ulmo::sLONG fStart = 0, fEnd = 0; // uniform, end past the line's last position
	double fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0, fBaseline = 0;
	size_t fPage = 0, fColumn = 0, fSection = 0;
	size_t fBlock = 0; // the paragraph (or table) of the text
	size_t fLayout = 0; // the Pango layout that holds it (of fLayouts), and its line there;
	int fLayoutLine = 0; // for a table row the first cell's layout and the count of cells
	bool fTableRow = false;
};

struct VDocLayoutPage {
	size_t fSection = 0;
	double fWidth = 0, fHeight = 0;
	VDocPageBox fBody, fHeader, fFooter;
	ulmo::sLONG fFirst = 0, fLast = 0; // uniform positions of its first and last line
	size_t fLineCount = 0;
	int fHeaderSubsection = -1, fFooterSubsection = -1; // the parts shown, -1 none
};

class VDocTextLayout : public ulmo::IRefCountable {
public:
	explicit VDocTextLayout(const VDocText& inDocument);
	~VDocTextLayout() override;
	// A layout of a document of its own, which it keeps as long as it lives.
	static ulmo::VRefPtr<VDocTextLayout> NewLayoutOfCopy(VDocText inDocument);
	VDocTextLayout(const VDocTextLayout&) = delete;
	VDocTextLayout& operator=(const VDocTextLayout&) = delete;

	// 0 embedded, 1 pages, 2 draft; the layout is made again at the next question (when the
	// setting changed, as for the two below).
	void SetPageMode(int inMode);
	int GetPageMode() const { return fPageMode; }
	// The document laid out.
	const VDocText& GetDocument() const { return fDocument; }
	// Every page of that size (the paper's), whatever the document's; 0 and 0: the
	// document's own again.
	void SetPageSize(double inWidth, double inHeight);
	// Embedded in a frame of that width (a header's or footer's box): one column of it, no
	// margins; 0 the document's own page again.
	void SetFrameWidth(double inWidth);

	// The number of pages (1 at least).
	ulmo::sLONG GetNumPage() const;
	// Where a position's line lies: section, page, column, the line on its page and the
	// position in the line; false for an empty document.
	bool GetPositionFromCharPos(ulmo::sLONG inPosition, ulmo::sLONG& outSection, ulmo::sLONG& outPage, ulmo::sLONG& outColumn, ulmo::sLONG& outLine, ulmo::sLONG& outInLine) const;
	// The first and last page the stretch's lines lie on.
	void GetPageRangeFromCharRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG& outFirst, ulmo::sLONG& outLast) const;
	ulmo::sLONG GetSectionIndexFromCharPos(ulmo::sLONG inPosition) const;
	// The line of the position in its paragraph, and the position in that line.
	ulmo::sLONG GetLineIndexFromCharPos(ulmo::sLONG inPosition, ulmo::sLONG& outInLine) const;
	// The number shown on a page: its index in its section from the section's first number
	// (attribute 61).
	ulmo::sLONG GetPageNumberFromPageIndex(ulmo::sLONG inPage) const;
	// The layout of a header or footer as the pages show it (embedded at the width of the
	// first page of its section that shows it); null when no page shows it.
	const VDocTextLayout* GetPagePartLayout(const VDocPagePartKey& inKey) const;
	// The first page of a section; -1 when no page is of it.
	ulmo::sLONG GetFirstPageOfSection(size_t inSection) const;
	// The position nearest to a point of a page (in its own space): on the line at that height
	// (the nearest one of the page), at the character edge nearest to x; a table row's start.
	ulmo::sLONG GetCharPosFromPoint(ulmo::sLONG inPage, double inX, double inY) const;
	// Where the caret of a position stands: its page, its left edge, the top and height of its
	// line; false for an empty layout.
	bool GetCaretBox(ulmo::sLONG inPosition, ulmo::sLONG& outPage, double& outX, double& outTop, double& outHeight) const;
	// The marker of a list item (paragraph attributes 35 to 38), by paragraph index; null for
	// a paragraph that is none.
	const std::string* GetListMarker(size_t inParagraph) const;
	// The pages as laid out.
	const std::vector<VDocLayoutPage>& GetPages() const;
	const std::vector<VDocLayoutLine>& GetLines() const;

	// Draws a page on a Cairo context whose user space is the page's, in points; with line
	// frames, each line's box framed too.
	void SetLineFrames(bool inFramed) { fLineFrames = inFramed; }
	void PrintPage(cairo_t* inCairo, ulmo::sLONG inPage) const;

	// An object describing the layout (docs/styled-documents.md): "pageMode", "pages" with each
	// page's "width", "height", "body", "header", "footer" ({"left","top","width","height"}),
	// "section", "first", "last" and "lines". A new object, one reference for the caller.
	ulmo::VJSONObject* CreateJSONObjectFromLayoutMetrics() const;
	// True when both are metrics objects of the same layout: the same page mode and pages,
	// each of the same size, boxes, stretch and line count. Any other object compares false.
	static bool CompareJSONObjectLayoutMetrics(const ulmo::VJSONObject* inFirst, const ulmo::VJSONObject* inSecond);

private:
	// Laid out, again while paging expressions change what the pages hold.
	void Layout() const;
	// The body's paging expressions (page number, page count) shown with the number of the
	// page each stands on and the count of pages; true when a shown value changed (the lines
	// then to be laid out again).
	bool EvalDirtyPagingExpressions() const;
	// One pass over the body as shown (Body()): its lines, pages, and the pages' parts.
	void LayOutPass() const;
	// The body with its paging expressions' values once they are shown, else the document's.
	const VSpanTextContent& Body() const { return fPagedBody ? *fPagedBody : fDocument.GetBody(); }
	// The anchored pictures whose anchor page is this one, at their place and size.
	void PrintAnchoredPictures(cairo_t* inCairo, ulmo::sLONG inPage) const;
	// The page's background and border, and each paragraph's (attributes 17, 20 to 22, 58,
	// 63 to 65), under its text.
	void PrintDecorations(cairo_t* inCairo, ulmo::sLONG inPage) const;
	// The inline pictures of a line, each at its character's place standing on the baseline.
	void PrintInlinePictures(cairo_t* inCairo, const VDocLayoutLine& inLine) const;
	// The pictures in a table row's cells, each where its character stands in its cell.
	void PrintCellPictures(cairo_t* inCairo, const VDocLayoutLine& inRow) const;
	// A list item's marker before its first line.
	void PrintListMarker(cairo_t* inCairo, const VDocLayoutLine& inLine, const std::string& inMarker) const;
	// The page's header and footer in their boxes.
	void PrintPageParts(cairo_t* inCairo, ulmo::sLONG inPage) const;

	const VDocText& fDocument;
	int fPageMode = 1;
	double fPageWidth = 0, fPageHeight = 0;
	double fFrameWidth = 0;
	bool fLineFrames = false;
	mutable bool fLaidOut = false;
	mutable uint64_t fLaidOutRevision = 0; // the document's revision when laid out
	mutable std::vector<VDocLayoutPage> fPages;
	mutable std::vector<VDocLayoutLine> fLines;
	mutable std::vector<std::shared_ptr<void>> fLayouts; // PangoLayout, each unreferenced when dropped
	mutable std::vector<double> fLayoutLefts; // the left edge of each layout's box
	mutable std::map<VDocPagePartKey, std::unique_ptr<VDocTextLayout>> fPartLayouts;
	mutable std::map<size_t, std::string> fListMarkers; // by paragraph
	mutable std::unique_ptr<VSpanTextContent> fPagedBody;
};
