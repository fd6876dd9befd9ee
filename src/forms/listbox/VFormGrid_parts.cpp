// The appearance of the parts of a list box that a reference designates: the list box itself,
// its columns, their headers and their footers, each by its own name.

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/VGridItemIterator.h"

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "resources/AlignmentCodes.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VQzColor.h"

#include "platform/base/VJSONObject.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "forms/descriptions/VGridFont.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// The language's style bits and the font's face bits.
struct StyleBit {
	int32_t fLanguage;
	int32_t fFace;
};
// One table serves both directions, so a style set through these bits reads back the same: 5
// becomes kBold | kUnderline, and those become 5 again. Bits other than 1, 2 and 4 are dropped on
// the way.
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

// Passed whole even when the new face has none of the three bits: style 0 has to reach the parts
// as a face without bold, italic or underline, not as nothing to copy.
constexpr uint32_t kFaceMask = VGridFont::kCopyBold | VGridFont::kCopyItalic | VGridFont::kCopyUnderline;

// A stored alignment read back as an object code: 8 left, 11 centre, 9 right; else 0.
int32_t ObjectAlignment(int32_t inStored)
{
	// The automatic alignment, stored as 7, has no object code here and falls to the default, so
	// it reads back as 0.
	switch (inStored) {
		case 0: return 8;
		case 1: return 11;
		case 2: return 9;
		default: return 0;
	}
}

// The code and the plain colour travel together, so a symbolic colour keeps its code when read
// back instead of turning into an RGB value.
VQzColor QzColorOf(const VGridDynamicColor& inColor) { return VQzColor(sWORD(inColor.GetCode()), inColor.GetColor()); }

} // namespace

int32_t VFormGrid::GetSubObjectKind(const VFormObjectRef& inRef) const
{
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	// The first match decides the kind. A reference that matches nothing gets 7, the same answer
	// as the list box itself.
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
	// The order of the two calls matters. The first may copy inFont's style sheet when the mask
	// asks for it; the second then puts -1 over that one field and leaves the values just copied.
	const auto toHeader = [&](VGridHeader* ioHeader) {
		ioHeader->SetFont(inFont, inMask);
		ioHeader->SetFont(noStyleSheet, VGridFont::kCopyStyleSheet);
	};
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	for (const GridItem& part : parts) {
		if (part.fKind == kGridPartListBox) {
			grid->SetGridFont(inFont, inMask);
			// Columns are numbered from 1 to the count inclusive, here as in the other loops over
			// the grid.
			for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
				VGridColumn* column = grid->GetGridColumn(i);
				column->SetFont(inFont, inMask);
				toHeader(column->GetHeader());
				column->GetFooter()->SetFont(inFont, inMask);
			}
			// A list box match is finished here: the lines below look up a single column by the
			// part's number.
			continue;
		}
		VGridColumn* column = grid->GetGridColumn(part.fColumn);
		if (part.fKind == kGridPartColumn)
			column->SetFont(inFont, inMask);
		else if (part.fKind == kGridPartHeader)
			toHeader(column->GetHeader());
		else
			column->GetFooter()->SetFont(inFont, inMask);
	}
	// One redraw covers all the parts changed, and a reference that matches nothing causes none.
	if (!parts.empty())
		Invalidate();
}

// Reads the first match alone, while ApplyFontToParts writes to each one. On false, outFont is
// left as the caller made it, and the getters below then answer with their own default.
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
	// The scratch font carries just the name, and the mask names that field alone, so the defaults
	// in its other fields stay out of the parts. The setters that follow work the same way.
	VGridFont font;
	font.SetName(inName);
	ApplyFontToParts(inRef, font, VGridFont::kCopyName);
}

void VFormGrid::SetFontSize(const VFormObjectRef& inRef, int32_t inSize)
{
	VGridFont font;
	// The clamp comes before the narrowing: 40000 becomes 32767, where a bare cast would wrap it
	// to -25536. A negative size becomes 0.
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
	// A size of 0 tells the caller that nothing matched.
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
	// The mask has one bit for each kind of part, so this asks for headers alone. Without one the
	// title is empty.
	const std::vector<GridItem> headers = grid ? FindDesignatedParts(inRef, 1u << kGridPartHeader) : std::vector<GridItem>();
	return headers.empty() ? VString() : grid->GetGridColumn(headers.front().fColumn)->GetHeader()->GetTitle();
}

void VFormGrid::SetTitle(const VFormObjectRef& inRef, const VString& inTitle)
{
	VGridView* grid = GetGridView();
	const std::vector<GridItem> headers = grid ? FindDesignatedParts(inRef, 1u << kGridPartHeader) : std::vector<GridItem>();
	// Each matched header takes the title, though GetTitle reads back just the first one's.
	for (const GridItem& header : headers)
		(void)grid->GetGridColumn(header.fColumn)->GetHeader()->SetText(inTitle);
	if (!headers.empty())
		Invalidate();
}

void VFormGrid::SetHorizontalAlignment(const VFormObjectRef& inRef, int32_t inCode)
{
	VGridFont font;
	// The object code is turned into the stored alignment before it goes into the font.
	// ObjectAlignment makes the way back for the getters.
	font.SetHorizontalAlignment(ConvertLegacyJustification(inCode, false));
	ApplyFontToParts(inRef, font, VGridFont::kCopyHorizontalAlignment);
}

void VFormGrid::SetVerticalAlignment(const VFormObjectRef& inRef, int32_t inCode)
{
	VGridFont font;
	font.SetVerticalAlignment(ConvertLegacyJustification(inCode, false));
	ApplyFontToParts(inRef, font, VGridFont::kCopyVerticalAlignment);
}

int32_t VFormGrid::GetHorizontalAlignment(const VFormObjectRef& inRef) const
{
	VGridFont font;
	// 0 stands for two cases: no part matched, or the stored alignment has no object code, as with
	// the automatic one.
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
	// Keeps a symbolic colour's code but puts white beside it as the plain colour; an ordinary
	// colour passes unchanged. This goes to the list box alone: columns and footers take the
	// colours as given.
	const auto plainWhite = [](const VQzColor& inColor) { return inColor.IsSymbolic() ? VQzColor(inColor.GetCode(), kWhiteColor) : inColor; };
	VGridColor listBoxBack;
	listBoxBack.SetQzColors(plainWhite(inEven), plainWhite(inOdd));
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	// The three flags pick which parts of one column are touched, so the same code serves a single
	// matched part and the whole list box. The header branch sets a text colour and no background.
	const auto toColumn = [&](VGridColumn* ioColumn, bool inHeader, bool inFooter, bool inColumn) {
		if (inColumn) {
			ioColumn->SetFont(font, VGridFont::kCopyColor);
			ioColumn->GetCellDisplayer().SetBackColor(back);
		}
		if (inHeader)
			ioColumn->GetHeader()->SetFont(font, VGridFont::kCopyColor);
		if (inFooter) {
			ioColumn->GetFooter()->SetFont(font, VGridFont::kCopyColor);
			ioColumn->GetFooter()->GetDisplayerForEdit().SetBackColor(back);
		}
	};
	for (const GridItem& part : parts) {
		if (part.fKind != kGridPartListBox) {
			toColumn(grid->GetGridColumn(part.fColumn), part.fKind == kGridPartHeader, part.fKind == kGridPartFooter, part.fKind == kGridPartColumn);
			continue;
		}
		grid->SetGridFont(font, VGridFont::kCopyColor);
		grid->SetBackColor(listBoxBack, VGridColor::kCopyEven | VGridColor::kCopyOdd);
		// Worked out anew at each call: an even colour of -16 turns transparency on, and a later
		// call with another even colour turns it off again. The odd colour plays no part.
		grid->SetTransparent(inEven.IsSymbolic() && inEven.GetCode() == -16);
		// The colours must go down to the columns and footers too. Painting prefers a displayer's
		// own background colours to the grid view's, so a column coloured earlier would otherwise
		// keep hiding the list box's new colours.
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
	// This also proves that the grid exists and that at least one part matches. The unguarded
	// front() and the uses of grid below rest on it.
	if (!GetPartFont(inRef, font))
		return false;
	font.GetQzColor(outText);
	// Set before the part is looked at, so these values stand whenever no background colours are
	// found below.
	outEven = outOdd = VQzColor::White();
	const GridItem part = FindDesignatedParts(inRef, kGridAllParts).front();
	const VGridView* grid = GetGridView();
	VGridColor back;
	// Points at the local copy for the list box, or at the displayer's own colours for a column or
	// footer. It stays null for a header and for a displayer without colours of its own.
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
	// Cleared first, so a missing grid or a reference that matches nothing gives a size of 0 by 0.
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
			// A hidden band counts as 0, so it cannot widen a column. With cells needing 80, a
			// header 100 and a footer 120, and the footers hidden, the column adds 100.
			width += std::max({ cellWidth, grid->IsColHeadersVisible() ? headerWidth : 0.0, grid->IsColFootersVisible() ? footerWidth : 0.0 });
		}
		// The vertical scroll bar takes room beside the columns, so its thickness is added while
		// it shows. Without a frame or a scroll view nothing is added.
		const VCellScrolledView* frame = grid->GetUserFrame();
		const VScrollView* scroll = frame ? frame->GetScrollView() : nullptr;
		if (scroll && scroll->IsVScrollBarVisible())
			width += VScrollBar::kThickness;
		outWidth = width;
		// The bands count with their present heights and only while shown: headers of 20, hidden
		// footers and rows totalling 300 give 320.
		outHeight = (grid->IsColHeadersVisible() ? grid->GetColHeaderHeight() : 0) + (grid->IsColFootersVisible() ? grid->GetColFooterHeight() : 0) + double(grid->GetRowsHeights().GetTotalHeight());
	}
}

// --- Entry settings, lists, pointers and tips

bool VFormGrid::IsEnterable(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	// Headers and footers are left out of the mask, so a reference that names just one of those
	// answers false.
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, (1u << kGridPartListBox) | (1u << kGridPartColumn)) : std::vector<GridItem>();
	if (parts.empty())
		return false;
	if (parts.front().fKind == kGridPartColumn)
		return grid->GetGridColumn(parts.front().fColumn)->IsEnterable();
	// The list box answers for its last column alone. The count is tested first because an empty
	// grid has no last column to ask.
	return grid->GetColumnCount() > 0 && grid->GetGridColumn(grid->GetColumnCount())->IsEnterable();
}

// The columns a reference designates: those it names, or every column for the list box.
std::vector<int32_t> VFormGrid::FindDesignatedColumns(const VFormObjectRef& inRef) const
{
	// Without a grid the result is empty, which is why the callers use the grid inside their loops
	// without testing it. A reference matching both the list box and a column would list that
	// column twice.
	std::vector<int32_t> columns;
	const VGridView* grid = GetGridView();
	for (const GridItem& part : grid ? FindDesignatedParts(inRef, (1u << kGridPartListBox) | (1u << kGridPartColumn)) : std::vector<GridItem>()) {
		if (part.fKind == kGridPartColumn) {
			columns.push_back(part.fColumn);
			continue;
		}
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			columns.push_back(i);
	}
	return columns;
}

void VFormGrid::SetEnterable(bool inEnterable, const VFormObjectRef& inRef)
{
	VGridView* grid = GetGridView();
	const std::vector<int32_t> columns = FindDesignatedColumns(inRef);
	for (int32_t index : columns) {
		VGridColumn* column = grid->GetGridColumn(index);
		// An open editor is closed while its column is still enterable, before the setting
		// changes. The answer is ignored: the column becomes non-enterable whatever the closing
		// returns.
		if (!inEnterable && column->IsEditing())
			(void)CloseCellEditor(index, false, false, true);
		column->SetEnterable(inEnterable);
	}
	if (!columns.empty())
		Invalidate();
}

VString VFormGrid::GetEntryFilter(const VFormObjectRef& inRef) const
{
	// Asks for columns alone and reads the first, whereas SetEntryFilter also accepts the list box
	// and then reaches every column.
	const std::vector<GridItem> columns = FindDesignatedParts(inRef, 1u << kGridPartColumn);
	return columns.empty() ? VString() : GetGridView()->GetGridColumn(columns.front().fColumn)->GetCellDisplayer().GetEntryFilter();
}

void VFormGrid::SetEntryFilter(const VString& inFilter, const VFormObjectRef& inRef)
{
	for (int32_t index : FindDesignatedColumns(inRef))
		GetGridView()->GetGridColumn(index)->GetCellDisplayer().SetEntryFilter(inFilter);
}

int32_t VFormGrid::GetEntryListID(int32_t inSelector, const VFormObjectRef& inRef) const
{
	const std::vector<GridItem> columns = FindDesignatedParts(inRef, 1u << kGridPartColumn);
	if (columns.empty())
		return -1;
	const VGridColumn* column = GetGridView()->GetGridColumn(columns.front().fColumn);
	// Selector 0 is the choice list, 1 the required list and 2 the excluded one. The column itself
	// holds the excluded list and its displayer the other two, hence the separate path. An unknown
	// selector answers -1, like a missing column.
	if (inSelector == 2)
		return column->GetExcludedList();
	const VGridCellDisplayer& displayer = column->GetCellDisplayer();
	return inSelector == 0 ? displayer.GetChoiceListId() : inSelector == 1 ? displayer.GetRequiredListId() : -1;
}

void VFormGrid::SetEntryListID(int32_t inSelector, int32_t inNumber, const VFormObjectRef& inRef)
{
	VGridView* grid = GetGridView();
	const std::vector<GridItem> columns = grid ? FindDesignatedParts(inRef, 1u << kGridPartColumn) : std::vector<GridItem>();
	// Clamped before the narrowing, so 40000 becomes 32767 instead of wrapping negative. Anything
	// below -1 becomes -1, the value GetEntryListID gives for no list.
	const auto number = int16_t(std::clamp(inNumber, -1, 32767));
	for (const GridItem& part : columns) {
		VGridColumn* column = grid->GetGridColumn(part.fColumn);
		if (inSelector == 2) {
			// An excluded list that is already set is left alone, and the column causes no redraw.
			if (column->GetExcludedList() == number)
				continue;
			column->SetExcludedList(number);
		} else if (inSelector == 0) {
			column->GetCellDisplayer().SetChoiceListId(grid, number);
		} else if (inSelector == 1) {
			column->GetCellDisplayer().SetRequiredListId(grid, number);
		}
		Invalidate();
	}
}

int32_t VFormGrid::GetEntryListReference(int32_t inSelector, const VFormObjectRef& inRef) const
{
	const std::vector<GridItem> columns = FindDesignatedParts(inRef, 1u << kGridPartColumn);
	// References use 0 for none, where the list numbers of GetEntryListID use -1.
	if (columns.empty())
		return 0;
	const VGridColumn* column = GetGridView()->GetGridColumn(columns.front().fColumn);
	if (inSelector == 2)
		return column->GetExcludedListRef();
	const VGridCellDisplayer& displayer = column->GetCellDisplayer();
	return inSelector == 0 ? displayer.GetChoiceList() : inSelector == 1 ? displayer.GetRequiredList() : 0;
}

void VFormGrid::SetEntryListReference(int32_t inSelector, int32_t inReference, const VFormObjectRef& inRef)
{
	VGridView* grid = GetGridView();
	std::vector<GridItem> columns = grid ? FindDesignatedParts(inRef, 1u << kGridPartColumn) : std::vector<GridItem>();
	// A choice list by reference goes to the first matched column alone, without a redraw.
	if (inSelector == 0) {
		if (!columns.empty())
			grid->GetGridColumn(columns.front().fColumn)->GetCellDisplayer().SetChoiceList(grid, inReference);
		return;
	}
	// Required and excluded lists go to each matched column. The reference is passed on at its
	// full 32 bits, without the clamp that list numbers get.
	for (const GridItem& part : columns) {
		VGridColumn* column = grid->GetGridColumn(part.fColumn);
		if (inSelector == 1)
			column->GetCellDisplayer().SetRequiredList(grid, inReference);
		else if (inSelector == 2)
			column->SetExcludedListRef(inReference);
		Invalidate();
	}
}

VQzPointer* VFormGrid::GetPartPointer(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, kGridAllParts) : std::vector<GridItem>();
	// No grid or no match ends here as well, so the caller then gets the pointer to the list box's
	// variable, not null.
	if (parts.empty() || parts.front().fKind == kGridPartListBox)
		return GetVariablePointer();
	const VGridColumn* column = grid->GetGridColumn(parts.front().fColumn);
	if (parts.front().fKind == kGridPartColumn) {
		// Starts null, so a column that supplies no pointer answers null.
		VQzPointer* pointer = nullptr;
		column->GetDataPointer(pointer);
		return pointer;
	}
	const VGridVariable* variable = parts.front().fKind == kGridPartHeader ? column->GetHeader()->GetVariable() : column->GetFooter()->GetVariable();
	VDataSource* source = variable ? variable->GetSource() : nullptr;
	// Null when the header or footer has no variable, or its variable has no source.
	return source ? source->MakePointer() : nullptr;
}

void VFormGrid::SetItemVariable(VDataSource* inVariable, const VFormObjectRef& inRef)
{
	VGridView* grid = GetGridView();
	// The iterator is used here, not FindDesignatedParts, because it also gives the level within a
	// column. Just the first item it finds is bound.
	VGridItemIterator items(this, &inRef, true, true, true, true);
	uint8_t kind = kGridItemNone;
	uint32_t column = 0, level = 0;
	if (!grid || !items.Next(kind, column, level))
		return;
	// The list box item has no column to look up. The cases below test the pointer before they use
	// it.
	VGridColumn* gridColumn = kind != kGridItemListBox ? grid->GetGridColumn(int32_t(column)) : nullptr;
	switch (kind) {
		case kGridItemListBox:
			SetListBoxVariable(inVariable);
			break;
		case kGridItemColumn:
			// The iterator's level counts from 1 and the data's levels from 0: level 3 becomes 2.
			// The max keeps a level of 0 on the first level instead of -1.
			if (VGridData* data = gridColumn ? gridColumn->GetData() : nullptr)
				data->SetDataSource(inVariable, std::max(0, int32_t(level) - 1));
			break;
		case kGridItemHeader:
			if (gridColumn)
				gridColumn->GetHeader()->GetVariable()->SetSource(inVariable);
			break;
		case kGridItemFooter:
			if (gridColumn)
				gridColumn->GetFooter()->GetVariable()->SetSource(inVariable);
			break;
		// Leaves before the redraw, since nothing was bound.
		default: return;
	}
	Invalidate();
}

VString VFormGrid::GetHelpTip(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	// Columns are not asked for, as the tips read here belong to the headers, the footers and the
	// list box. When nothing matches, the list box's own tip is the answer.
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, (1u << kGridPartListBox) | (1u << kGridPartHeader) | (1u << kGridPartFooter)) : std::vector<GridItem>();
	if (parts.empty() || parts.front().fKind == kGridPartListBox)
		return GetTip();
	const VGridColumn* column = grid->GetGridColumn(parts.front().fColumn);
	const VTipRef* tip = parts.front().fKind == kGridPartHeader ? column->GetHeader()->GetTip() : column->GetFooter()->GetTip();
	return tip ? tip->GetTipText() : VString();
}

void VFormGrid::SetHelpTip(const VFormObjectRef& inRef, const VString& inText)
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, (1u << kGridPartListBox) | (1u << kGridPartHeader) | (1u << kGridPartFooter)) : std::vector<GridItem>();
	if (parts.empty() || parts.front().fKind == kGridPartListBox) {
		SetHelpTip(inText);
		return;
	}
	constexpr VIndex kMaxTipLength = 512;
	VString text = inText;
	// A longer text is cut to its first 512 characters before the tip is made. The list box's own
	// tip left above, so this cut does not apply to it.
	if (text.GetLength() > kMaxTipLength)
		text.Truncate(kMaxTipLength);
	VRefPtr<VTipRef> literal(new VTipRef(-1, 0, 0, text), false);
	// Just the first matched header or footer takes the tip, unlike SetTitle, which writes to each
	// match.
	VGridColumn* column = grid->GetGridColumn(parts.front().fColumn);
	if (parts.front().fKind == kGridPartHeader)
		column->GetHeader()->SetTip(literal.Get());
	else
		column->GetFooter()->SetTip(literal.Get());
}

// --- Display formats

namespace {

// Picture scale modes: the language's codes and the stored ones.
int32_t StoredPictureFormat(int32_t inCode)
{
	// The counterpart of LanguagePictureFormat: code 7 is stored as 3 and reads back as 7. Code 4
	// has no case of its own; it takes the default 1, which reads back as 4, and so does any
	// unknown code, such as -1 or 0.
	switch (inCode) {
		case 1: return 2;
		case 2: return 5;
		case 5: return 4;
		case 6: return 6;
		case 7: return 3;
		default: return 1;
	}
}

int32_t LanguagePictureFormat(int32_t inStored)
{
	// Stored 5 has no case: it reaches the default and gives 2, the code it was set from. Change
	// the two tables together or codes will no longer survive being set and read.
	switch (inStored) {
		case 1: return 4;
		case 2: return 1;
		case 3: return 7;
		case 4: return 5;
		case 6: return 6;
		default: return 2;
	}
}

// The format a value of the grid value type takes from a text or a code (-1: none), and the
// mask to copy it with; 0 for a type that takes none. A code from 1 to 5 given to a number
// is a time format.
uint32_t FormatForValueType(GridValueType inType, const VString& inText, int32_t inCode, VGridFormat& outFormat)
{
	switch (inType) {
		case kGridText:
			outFormat.SetAlphaFormat(inText);
			return VGridFormat::kCopyAlpha;
		case kGridBoolean: {
			// Positions count from 1, so a result above 0 means a separator was found. In "Yes;No"
			// it is at 4: characters 1 to 3 give the true text, and 2 characters from 5 give the
			// false text. A text starting with the separator gives an empty true text.
			const VIndex separator = inText.FindUniChar(';');
			if (separator > 0) {
				outFormat.SetTrueText(inText.GetSubString(1, separator - 1));
				outFormat.SetFalseText(inText.GetSubString(separator + 1, inText.GetLength() - separator));
				outFormat.SetBooleanKind(VGridFormat::kBooleanTexts);
				return VGridFormat::kCopyBooleanKind | VGridFormat::kCopyTrueText | VGridFormat::kCopyFalseText;
			}
			// Without a separator the whole text becomes the title of a check box, and the kind is
			// switched to match.
			outFormat.SetCheckBoxTitle(inText);
			outFormat.SetBooleanKind(VGridFormat::kBooleanCheckbox);
			return VGridFormat::kCopyBooleanKind | VGridFormat::kCopyCheckboxTitle;
		}
		case kGridDate:
			// A code of -1, for none, is stored as 0; the time format below does the same.
			outFormat.SetDateFormat(std::max(inCode, 0));
			return VGridFormat::kCopyDate;
		case kGridTime:
			outFormat.SetTimeFormat(std::max(inCode, 0));
			return VGridFormat::kCopyTime;
		case kGridPicture:
			outFormat.SetPictureFormat(StoredPictureFormat(inCode));
			return VGridFormat::kCopyPicture;
		case kGridInteger:
		case kGridLongInteger:
		case kGridReal:
			// The code is tested before the text: with a code from 1 to 5 the text is ignored, and
			// with any other the text becomes the numeric format.
			if (inCode >= 1 && inCode <= 5) {
				outFormat.SetTimeFormat(inCode);
				return VGridFormat::kCopyTime;
			}
			outFormat.SetNumericFormat(inText);
			return VGridFormat::kCopyNumeric;
		default:
			// The empty mask tells SetDisplayFormat to pass over this part.
			return 0;
	}
}

// What a part's format shows of the grid value type: a text, or a code.
bool FormatOfValueType(GridValueType inType, const VGridFormat& inFormat, VString& outText, int32_t& outCode, bool& outIsCode)
{
	outIsCode = false;
	switch (inType) {
		case kGridText:
			outText = inFormat.GetAlphaFormat();
			return true;
		case kGridBoolean:
			// Rebuilds the form that FormatForValueType takes apart: "Yes" and "No" come back as
			// "Yes;No". For the other kind the check box title is the whole text.
			if (inFormat.GetBooleanKind() == VGridFormat::kBooleanTexts) {
				outText = inFormat.GetTrueText();
				outText.AppendUniChar(';');
				outText.AppendString(inFormat.GetFalseText());
			} else {
				outText = inFormat.GetCheckboxTitle();
			}
			return true;
		case kGridInteger:
		case kGridLongInteger:
		case kGridReal:
			outText = inFormat.GetNumericFormat();
			return true;
		case kGridDate:
		case kGridTime:
		case kGridPicture:
			// The one branch that writes outCode; for texts it keeps what the caller put there,
			// which is 0 from GetDisplayFormat. Date and time codes are given as stored, while a
			// picture's is translated.
			outIsCode = true;
			outCode = inType == kGridDate ? inFormat.GetDateFormat() : inType == kGridTime ? inFormat.GetTimeFormat() : LanguagePictureFormat(inFormat.GetPictureFormat());
			return true;
		default:
			return false;
	}
}

GridValueType PartValueType(const VGridColumn& inColumn, int32_t inKind)
{
	if (inKind == kGridPartColumn)
		return inColumn.GetData() ? inColumn.GetData()->GetValueType() : kGridNoType;
	// Reached for footers, as both callers ask for just columns and footers. A footer takes the
	// type of its variable; without one it has no type, and so no format is set or read.
	const VGridVariable* variable = inColumn.GetFooter()->GetVariable();
	return variable ? variable->GetValueType() : kGridNoType;
}

} // namespace

void VFormGrid::SetDisplayFormat(const VString& inText, int32_t inCode, const VFormObjectRef& inRef)
{
	VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, (1u << kGridPartColumn) | (1u << kGridPartFooter)) : std::vector<GridItem>();
	for (const GridItem& part : parts) {
		VGridColumn* column = grid->GetGridColumn(part.fColumn);
		// A fresh format for each part, since their value types can differ: the same text may
		// become one column's alpha format and the next one's numeric format.
		VGridFormat format;
		const uint32_t mask = FormatForValueType(PartValueType(*column, part.fKind), inText, inCode, format);
		if (mask == 0)
			continue;
		// A column takes the format through its own method, a footer through its displayer. Both
		// copy just the fields named by the mask.
		if (part.fKind == kGridPartColumn)
			column->SetFormat(format, mask);
		else
			column->GetFooter()->GetDisplayerForEdit().SetFormatStyle(format, mask);
	}
	if (!parts.empty())
		Invalidate();
}

bool VFormGrid::GetDisplayFormat(const VFormObjectRef& inRef, VString& outText, int32_t& outCode, bool& outIsCode) const
{
	// All three results are cleared before the first return, so a caller that gets false finds an
	// empty text and a code of 0.
	outText.Clear();
	outCode = 0;
	outIsCode = false;
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, (1u << kGridPartColumn) | (1u << kGridPartFooter)) : std::vector<GridItem>();
	if (parts.empty())
		return false;
	const VGridColumn* column = grid->GetGridColumn(parts.front().fColumn);
	const VGridCellDisplayer& displayer = parts.front().fKind == kGridPartColumn ? column->GetCellDisplayer() : column->GetFooter()->GetDisplayer();
	return FormatOfValueType(PartValueType(*column, parts.front().fKind), displayer.GetDrawingFormat(), outText, outCode, outIsCode);
}

// --- Style sheets and automatic fonts

void VFormGrid::SetStyleSheet(const VFormObjectRef& inRef, int32_t inStyleSheet)
{
	VGridFont font;
	// A negative number removes the style sheet alone. The mask leaves out name, size and face, so
	// the parts keep the font they show.
	if (inStyleSheet < 0) {
		font.SetStyleSheet(VGridFont::kNoStyleSheet);
		ApplyFontToParts(inRef, font, VGridFont::kCopyStyleSheet);
		return;
	}
	font.SetStyleSheet(int16_t(std::min(inStyleSheet, 32767)));
	VString name;
	double size = 0;
	int32_t face = 0;
	// The name, size and face have to be resolved first. If that fails nothing is applied, not
	// even the style sheet's number, so the parts stay as they were.
	if (ResolveStyleSheetFont(font, name, size, face) != kGridAnswerHandled)
		return;
	font.SetName(name);
	font.SetSize(int16_t(size));
	font.SetFace(face);
	// The automatic font is switched off in the same copy, so a part does not hold a style sheet
	// and an automatic font together.
	font.SetAutomatic(0);
	ApplyFontToParts(inRef, font, VGridFont::kCopyStyleSheet | VGridFont::kCopyName | VGridFont::kCopySize | kFaceMask | VGridFont::kCopyAutomatic);
}

int32_t VFormGrid::GetStyleSheet(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? font.GetStyleSheet() : VGridFont::kNoStyleSheet;
}

void VFormGrid::SetAutomaticFont(const VFormObjectRef& inRef, int32_t inAutomatic)
{
	VGridFont font;
	if (inAutomatic == 0) {
		// Only the automatic setting is cleared; the name, size and face last given to the parts
		// stay.
		font.SetAutomatic(0);
		ApplyFontToParts(inRef, font, VGridFont::kCopyAutomatic);
		return;
	}
	// The two automatic text styles are the form's inputs', not a list box's.
	if (inAutomatic == 2 || inAutomatic == 3)
		return;
	font.SetAutomatic(inAutomatic);
	uint32_t mask = VGridFont::kCopyAutomatic;
	// The automatic setting is applied even when no theme font is found. The mask then stays at
	// that one field, and the parts keep their name, size and face.
	if (VFont theme; RetainThemeFont(GetContext(), inAutomatic, theme)) {
		font.SetName(theme.GetFamily());
		// Rounded to the nearest whole size: 12.5 becomes 13.
		font.SetSize(int16_t(std::lround(theme.GetSize())));
		// Only bold and italic are taken from the theme, but the mask added next names all three
		// face bits, so an underline set earlier is removed.
		font.SetFace((theme.GetStyle() & kFontBold ? VGridFont::kBold : 0) | (theme.GetStyle() & kFontItalic ? VGridFont::kItalic : 0));
		mask |= VGridFont::kCopyName | VGridFont::kCopySize | kFaceMask;
	}
	ApplyFontToParts(inRef, font, mask);
}

int32_t VFormGrid::GetAutomaticFont(const VFormObjectRef& inRef) const
{
	VGridFont font;
	return GetPartFont(inRef, font) ? font.GetAutomatic() : 0;
}

// --- Where a part is

VRect VFormGrid::GetRect(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, kGridSubParts) : std::vector<GridItem>();
	return parts.empty() ? VRect() : GetPartRect(parts.front());
}

VRect VFormGrid::GetPartRect(const GridItem& inPart) const
{
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid ? grid->GetGridColumn(inPart.fColumn) : nullptr;
	if (!column)
		return {};
	// Any kind other than header or footer counts as the cells.
	const int32_t band = inPart.fKind == kGridPartHeader ? kCellHGroupHeaders : inPart.fKind == kGridPartFooter ? kCellHGroupFooters : kCellHGroupCells;
	// Two frames are needed: the part's own band gives the top and height, while the cells' frame
	// gives the horizontal place and the scrolling that the bands share.
	const VCellScrolledView* frame = grid->GetFrame(column->GetVGroup(), band);
	const VCellScrolledView* cells = grid->GetFrame(column->GetVGroup(), kCellHGroupCells);
	if (!frame || !cells || !cells->HasColumn(column))
		return {};
	// A hidden column keeps its place but has no width.
	const double width = grid->IsColumnVisible(inPart.fColumn) ? grid->GetCellWidth(inPart.fColumn) : 0;
	// From the column's place in the scrolled content to its place in the grid: a left of 150,
	// scrolled by 40 in a frame at 10, gives 120. The result is not clipped, so a column scrolled
	// away can lie outside its frame.
	const double left = cells->GetColLeft(inPart.fColumn) - cells->GetVirtualX() + cells->GetX();
	const VRect rect = VRect::FromSize(left, frame->GetY(), width, frame->GetHeight());
	// Gives up only when both width and height are nil. A hidden column with some height still
	// returns a rectangle of width 0, which callers must test for themselves.
	if (!(rect.GetWidth() > 0.000001) && !(rect.GetHeight() > 0.000001))
		return {};
	// Moves the rectangle by the view's origin. UpdateTip takes the same offset off again before
	// it passes the rectangle to the grid.
	const VPoint origin = GetViewOrigin();
	return rect.Offset(origin.fX, origin.fY);
}

VJSONObject* VFormGrid::GetPartJSON(const VFormObjectRef& inRef) const
{
	const VGridView* grid = GetGridView();
	const std::vector<GridItem> parts = grid ? FindDesignatedParts(inRef, kGridAllParts) : std::vector<GridItem>();
	// No grid and no match give the list box's description too, in an object created here and
	// handed to the caller.
	if (parts.empty() || parts.front().fKind == kGridPartListBox) {
		auto* json = new VJSONObject;
		GetDescriptionJSON(*json);
		return json;
	}
	const VGridColumn* column = grid->GetGridColumn(parts.front().fColumn);
	switch (parts.front().fKind) {
		case kGridPartColumn: return column->WriteJSON();
		case kGridPartHeader: return column->GetHeader()->WriteJSON();
		default: return column->GetFooter()->WriteJSON();
	}
}

bool VFormGrid::UpdateTip(int16_t inX, int16_t inY)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return false;
	const VPoint point{ double(inX), double(inY) };
	// The point is compared with rectangles that already include this origin, so it is kept just
	// to undo the offset when the tip is shown.
	const VPoint origin = GetViewOrigin();
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		// In each column the header is tried before the footer, and the first one under the point
		// with a tip text ends the search.
		for (const bool header : { true, false }) {
			if (header ? !grid->IsColHeadersVisible() : !grid->IsColFootersVisible())
				continue;
			const VTipRef* tip = header ? column->GetHeader()->GetTip() : column->GetFooter()->GetTip();
			// A part without a text is passed over, so the method can return false even with the
			// point over a header.
			if (!tip || tip->GetTipText().IsEmpty())
				continue;
			const VRect rect = GetPartRect({ header ? kGridPartHeader : kGridPartFooter, i });
			// The emptiness test drops hidden columns, whose rectangles can have a height but no
			// width.
			if (rect.IsEmpty() || !rect.Contains(point))
				continue;
			VToolTipsManager::Get().ShowTip(grid, rect.Offset(-origin.fX, -origin.fY), tip->GetTipText(), this);
			return true;
		}
	}
	// False means that no tip was shown here.
	return false;
}
