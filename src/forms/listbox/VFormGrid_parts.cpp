// The appearance of the parts of a list box that a reference designates: the list box itself,
// its columns, their headers and their footers, each by its own name.

#include "forms/listbox/VFormGridObject.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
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
