// The appearance of the parts of a list box that a reference designates: the list box itself,
// its columns, their headers and their footers, each by its own name.

#include "forms/listbox/VFormGridObject.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "widgets/painters/VQzColor.h"

#include "platform/panes/VScrollView.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "forms/descriptions/VGridFont.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The language's style bits and the font's face bits.
struct StyleBit {
	int32_t fLanguage;
	int32_t fFace;
};
constexpr StyleBit kStyleBits[] = { { 1, VGridFont::kBold }, { 2, VGridFont::kItalic }, { 4, VGridFont::kUnderline } };

int32_t FaceFromLanguageStyle(int32_t inStyle)
{
	int32_t face = 0;
	for (const StyleBit& bit : kStyleBits)
		if (inStyle & bit.fLanguage)
			face |= bit.fFace;
	return face;
}

int32_t LanguageStyleFromFace(int32_t inFace)
{
	int32_t style = 0;
	for (const StyleBit& bit : kStyleBits)
		if (inFace & bit.fFace)
			style |= bit.fLanguage;
	return style;
}

constexpr uint32_t kFaceMask = VGridFont::kCopyBold | VGridFont::kCopyItalic | VGridFont::kCopyUnderline;

// Alignments: the object codes left (8, and 10), centre (11) and right (9) are stored as 0, 1
// and 2; any other code is the default, 7. Read back, a stored value outside those gives 0.
int32_t StoredAlignment(int32_t inObjectCode)
{
	switch (inObjectCode) {
		case 8:
		case 10: return 0;
		case 11: return 1;
		case 9: return 2;
		default: return 7;
	}
}

int32_t ObjectAlignment(int32_t inStored)
{
	switch (inStored) {
		case 0: return 8;
		case 1: return 11;
		case 2: return 9;
		default: return 0;
	}
}

VQzColor QzColorOf(const VGridDynamicColor& inColor) { return VQzColor(sWORD(inColor.GetCode()), inColor.GetColor()); }

} // namespace

int32_t VFormGrid::GetSubObjectKind(const VFormObjectRef& inRef) const
{
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	switch (parts.empty() ? kGridPartListBox : parts.front().fKind) {
		case kGridPartColumn: return 9;
		case kGridPartHeader: return 8;
		case kGridPartFooter: return 10;
		default: return 7;
	}
}

// The font goes to each match: the list box's own and every column's, header's and footer's;
// a header keeps the values but no style sheet.
void VFormGrid::ApplyFontToParts(const VFormObjectRef& inRef, const VGridFont& inFont, uint32_t inMask)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	VGridFont noStyleSheet;
	noStyleSheet.SetStyleSheet(-1);
	const auto toHeader = [&](VGridHeader* ioHeader) {
		ioHeader->ApplyFont(inFont, inMask);
		ioHeader->ApplyFont(noStyleSheet, VGridFont::kCopyStyleSheet);
	};
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	for (const GridItem& part : parts) {
		if (part.fKind == kGridPartListBox) {
			grid->ApplyFont(inFont, inMask);
			for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
				VGridColumn* column = grid->GetGridColumn(i);
				column->ApplyFont(inFont, inMask);
				toHeader(column->GetHeader());
				column->GetFooter()->ApplyFont(inFont, inMask);
			}
			continue;
		}
		VGridColumn* column = grid->GetGridColumn(part.fColumn);
		if (part.fKind == kGridPartColumn)
			column->ApplyFont(inFont, inMask);
		else if (part.fKind == kGridPartHeader)
			toHeader(column->GetHeader());
		else
			column->GetFooter()->ApplyFont(inFont, inMask);
	}
	if (!parts.empty())
		Invalidate();
}

bool VFormGrid::GetPartFont(const VFormObjectRef& inRef, VGridFont& outFont) const
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, kGridAllParts) : std::vector<GridItem>();
	if (parts.empty())
		return false;
	const GridItem& part = parts.front();
	if (part.fKind == kGridPartListBox) {
		grid->GetFont(outFont);
		return true;
	}
	const VGridColumn* column = grid->GetGridColumn(part.fColumn);
	if (part.fKind == kGridPartColumn)
		column->GetFont(outFont);
	else if (part.fKind == kGridPartHeader)
		column->GetHeader()->GetFont(outFont);
	else
		column->GetFooter()->GetFont(outFont);
	return true;
}

void VFormGrid::SetFontName(const VFormObjectRef& inRef, const VString& inName)
{
	VGridFont font;
	font.SetName(inName);
	ApplyFontToParts(inRef, font, VGridFont::kCopyName);
}

void VFormGrid::SetFontSize(const VFormObjectRef& inRef, int32_t inSize)
{
	VGridFont font;
	font.SetSize(int16_t(std::clamp(inSize, 0, 0x7FFF)));
	ApplyFontToParts(inRef, font, VGridFont::kCopySize);
}

void VFormGrid::SetFontStyle(const VFormObjectRef& inRef, int32_t inStyle)
{
	VGridFont font;
	font.SetFace(FaceFromLanguageStyle(inStyle));
	ApplyFontToParts(inRef, font, kFaceMask);
}

VString VFormGrid::GetFontName(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? font.GetName() : VString();
}

int32_t VFormGrid::GetFontSize(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? font.GetSize() : 0;
}

int32_t VFormGrid::GetFontStyle(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? LanguageStyleFromFace(font.GetFace()) : 0;
}

VString VFormGrid::GetTitle(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> headers = grid ? FindDesignatedParts(inRef, 1u << kGridPartHeader) : std::vector<GridItem>();
	return headers.empty() ? VString() : grid->GetGridColumn(headers.front().fColumn)->GetHeader()->GetTitle();
}

void VFormGrid::SetTitle(const VFormObjectRef& inRef, const VString& inTitle)
{
	VGridView* grid = GetGridView();
	const std::vector<GridItem> headers = grid ? FindDesignatedParts(inRef, 1u << kGridPartHeader) : std::vector<GridItem>();
	for (const GridItem& header : headers)
		grid->GetGridColumn(header.fColumn)->GetHeader()->SetTitle(inTitle);
	if (!headers.empty())
		Invalidate();
}

void VFormGrid::SetHorizontalAlignment(const VFormObjectRef& inRef, int32_t inCode)
{
	VGridFont font;
	font.SetHorizontalAlignment(StoredAlignment(inCode));
	ApplyFontToParts(inRef, font, VGridFont::kCopyHorizontalAlignment);
}

void VFormGrid::SetVerticalAlignment(const VFormObjectRef& inRef, int32_t inCode)
{
	VGridFont font;
	font.SetVerticalAlignment(StoredAlignment(inCode));
	ApplyFontToParts(inRef, font, VGridFont::kCopyVerticalAlignment);
}

int32_t VFormGrid::GetHorizontalAlignment(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? ObjectAlignment(font.GetHorizontalAlignment()) : 0;
}

int32_t VFormGrid::GetVerticalAlignment(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? ObjectAlignment(font.GetVerticalAlignment()) : 0;
}

// The text colour to every match's font; the background colours to the list box, columns and
// footers (headers have none). The list box is transparent exactly when its even colour is the
// symbolic -16; its symbolic colours keep white as their plain colour.
void VFormGrid::SetColors(const VFormObjectRef& inRef, const VQzColor& inText, const VQzColor& inEven, const VQzColor& inOdd)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	VGridFont font;
	font.SetColor(VGridDynamicColor(inText));
	VGridColor back;
	back.SetQzColors(inEven, inOdd);
	const auto plainWhite = [](const VQzColor& inColor) { return inColor.IsSymbolic() ? VQzColor(inColor.GetCode(), kWhiteColor) : inColor; };
	VGridColor listBoxBack;
	listBoxBack.SetQzColors(plainWhite(inEven), plainWhite(inOdd));
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	const auto toColumn = [&](VGridColumn* ioColumn, bool inHeader, bool inFooter, bool inColumn) {
		if (inColumn) {
			ioColumn->ApplyFont(font, VGridFont::kCopyColor);
			ioColumn->GetCellDisplayer().SetBackColor(back);
		}
		if (inHeader)
			ioColumn->GetHeader()->ApplyFont(font, VGridFont::kCopyColor);
		if (inFooter) {
			ioColumn->GetFooter()->ApplyFont(font, VGridFont::kCopyColor);
			ioColumn->GetFooter()->GetDisplayerForEdit().SetBackColor(back);
		}
	};
	for (const GridItem& part : parts) {
		if (part.fKind != kGridPartListBox) {
			toColumn(grid->GetGridColumn(part.fColumn), part.fKind == kGridPartHeader, part.fKind == kGridPartFooter, part.fKind == kGridPartColumn);
			continue;
		}
		grid->ApplyFont(font, VGridFont::kCopyColor);
		grid->ApplyBackColor(listBoxBack, VGridColor::kCopyEven | VGridColor::kCopyOdd);
		grid->SetTransparent(inEven.IsSymbolic() && inEven.GetCode() == -16);
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			toColumn(grid->GetGridColumn(i), true, true, true);
	}
	if (!parts.empty())
		Invalidate();
}

// The first match's text colour and background colours (the default form colour for a header,
// and where a part has none of its own).
bool VFormGrid::GetColors(const VFormObjectRef& inRef, VQzColor& outText, VQzColor& outEven, VQzColor& outOdd) const
{
	VGridFont font;
	if (!GetPartFont(inRef, font))
		return false;
	font.GetQzColor(outText);
	outEven = outOdd = VQzColor::White();
	const GridItem part = FindDesignatedParts(inRef, kGridAllParts).front();
	const VGridView* grid = GetGridView();
	VGridColor back;
	const VGridColor* own = nullptr;
	if (part.fKind == kGridPartListBox) {
		grid->GetBackColor(back);
		own = &back;
	} else if (part.fKind == kGridPartColumn) {
		own = grid->GetGridColumn(part.fColumn)->GetCellDisplayer().GetBackColor();
	} else if (part.fKind == kGridPartFooter) {
		own = grid->GetGridColumn(part.fColumn)->GetFooter()->GetDisplayer().GetBackColor();
	}
	if (own) {
		outEven = QzColorOf(own->GetEvenColor());
		outOdd = QzColorOf(own->GetOddColor());
	}
	return true;
}

void VFormGrid::ComputeBestSize(const VFormObjectRef& inRef, double& outWidth, double& outHeight) const
{
	outWidth = outHeight = 0;
	const VGridView* grid = GetGridView();
	if (!grid)
		return;
	for (const GridItem& part : FindDesignatedParts(inRef, kGridAllParts)) {
		if (part.fKind == kGridPartColumn) {
			grid->GetColumnBestSize(part.fColumn, outWidth, outHeight);
			continue;
		}
		if (part.fKind == kGridPartHeader) {
			grid->GetHeaderBestSize(part.fColumn, outWidth, outHeight);
			continue;
		}
		if (part.fKind == kGridPartFooter) {
			grid->GetFooterBestSize(part.fColumn, outWidth, outHeight);
			continue;
		}
		// The list box: its visible columns side by side, each at least as wide as its shown
		// header and footer need, every row below the headers and above the footers.
		double width = 0, headerHeight = 0, footerHeight = 0;
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
			if (!grid->IsColumnVisible(i))
				continue;
			double cellWidth = 0, cellHeight = 0, headerWidth = 0, footerWidth = 0;
			grid->GetColumnBestSize(i, cellWidth, cellHeight);
			grid->GetHeaderBestSize(i, headerWidth, headerHeight);
			grid->GetFooterBestSize(i, footerWidth, footerHeight);
			width += std::max({ cellWidth, grid->IsColHeadersVisible() ? headerWidth : 0.0, grid->IsColFootersVisible() ? footerWidth : 0.0 });
		}
		const VCellScrolledView* frame = grid->GetUserFrame();
		const VScrollView* scroll = frame ? frame->GetScrollView() : nullptr;
		if (scroll && scroll->IsVScrollBarVisible())
			width += VScrollBar::kThickness;
		outWidth = width;
		outHeight = (grid->IsColHeadersVisible() ? grid->GetColHeaderHeight() : 0) + (grid->IsColFootersVisible() ? grid->GetColFooterHeight() : 0) + double(grid->GetRowsHeights().GetTotalHeight());
	}
}
