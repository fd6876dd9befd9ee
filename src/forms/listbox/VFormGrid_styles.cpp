// The running list box's fonts that name a style sheet: the database's style sheets answer
// for them, and the columns, headers and footers take what they give when the view is built.
// The row-style arrays of the list box and its columns.

#include "forms/listbox/VFormGridObject.h"

#include "forms/context/StyleSheetAccess.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "resources/VStyleSheetManager.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"

#include <memory>

using namespace ulmo;

// Fills in style sheet fonts for the parts of a list box and moves row-style arrays in and out of
// it. A font lookup turns a style sheet number into name, size and face, and the completion pass
// visits columns, headers, footers and finally the grid, writing back what the controller changed.
// The row-style methods resolve an object reference to the list box or a column; setting can reach
// several parts, while reading answers for one.
int32_t VFormGrid::ResolveStyleSheetFont(const VGridFont& inFont, VString& outName, double& outSize, int32_t& outFace)
{
	VQzDatabase* database = VFormObject::GetDatabase();
	if (!database || inFont.GetStyleSheet() == VGridFont::kNoStyleSheet)
		return kGridAnswerRefused;
	uint16_t size = 0, face = 0;
	(void)GetStyleSheetManagerOf(database)->GetStyleSheetFont(inFont.GetStyleSheet(), outName, size, face);
	outSize = size;
	// Mac face bits (1 bold, 2 italic, 4 underline) as the list box's.
	outFace = ((face & 1) ? VGridFont::kBold : 0) | ((face & 2) ? VGridFont::kItalic : 0) | ((face & 4) ? VGridFont::kUnderline : 0);
	return kGridAnswerHandled;
}

namespace {

template <typename TPart>
void SetPartFont(TPart& ioPart, const VGridFont& inFont, uint32_t inMask)
{
	ioPart.SetFont(inFont, inMask);
}

// Overload resolution prefers this non-template for the grid itself, which takes its font through
// SetGridFont; columns, headers and footers go to the template.
void SetPartFont(VGridView& ioGrid, const VGridFont& inFont, uint32_t inMask) { ioGrid.SetGridFont(inFont, inMask); }

template <typename TPart>
void CompletePartFont(const VGridView& inGrid, TPart& ioPart)
{
	VGridFont font;
	ioPart.GetFont(font);
	// The mask is both the test and the selection: zero leaves the part untouched, anything else
	// is handed to the setter along with the altered copy of the font.
	if (const uint32_t mask = inGrid.ApplyControllerFontInfo(font); mask != 0)
		SetPartFont(ioPart, font, mask);
}

} // namespace

void VFormGrid::CompleteStyleSheetFonts(VGridView& ioGrid) const
{
	// Grid columns count from 1, so the last index equals the count.
	for (int32_t i = 1; i <= ioGrid.GetColumnCount(); ++i) {
		VGridColumn* column = ioGrid.GetGridColumn(i);
		if (!column)
			continue;
		CompletePartFont(ioGrid, *column);
		if (VGridHeader* header = column->GetHeader())
			CompletePartFont(ioGrid, *header);
		if (VGridFooter* footer = column->GetFooter())
			CompletePartFont(ioGrid, *footer);
	}
	CompletePartFont(ioGrid, ioGrid);
}

// --- Row styles

namespace {

constexpr int32_t kListBoxRowStyleKinds = 4;
constexpr int32_t kMetaInformationKind = 3;

} // namespace

// A null target gives null data, which still goes to the setters in place of an array. Negative
// kinds must be turned away here, because the list box branch below checks only the upper bound.
void VFormGrid::SetRowStyleArray(int32_t inKind, VDataSource* inTarget, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || !inRef || inKind < 0)
		return;
	for (const GridItem& item : FindDesignatedParts(*inRef, (1u << kGridPartListBox) | (1u << kGridPartColumn))) {
		// Built inside the loop, so each matching part gets array data of its own.
		VRefPtr<VGridDataArray> data(inTarget ? MakeArrayDataFromSource(inTarget) : nullptr, false);
		// Styles and colours are numbers; the meta information keeps its objects.
		if (data && inKind == kMetaInformationKind)
			data->Resolve(this);
		else if (data)
			data->ResolveAs(this, lkLongArray);
		// The two parts have separate limits: kind 3 passes for the list box, kind 4 leaves it
		// unchanged.
		if (item.fKind == kGridPartListBox && inKind < kListBoxRowStyleKinds) {
			grid->SetListBoxData(inKind, data.Get());
		} else if (item.fKind == kGridPartColumn && size_t(inKind) < VGridStyleSources::kColumnCount)
			grid->GetGridColumn(item.fColumn)->SetStyleData(inKind, data.Get());
		Invalidate();
	}
}

void VFormGrid::GetRowStyleArray(int32_t inKind, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const
{
	// Released ahead of the checks, so the caller's earlier pointer is given up even when no part
	// matches.
	ReleaseRefCountable(&ioPointer);
	const VGridView* grid = GetGridView();
	if (!grid || !inRef)
		return;
	const GridItem item = FindDesignatedItem(*inRef);
	VGridData* data = nullptr;
	if (item.fKind == kGridPartListBox)
		data = grid->GetRowStyleSource(inKind);
	else if (item.fKind == kGridPartColumn)
		data = grid->GetGridColumn(item.fColumn)->GetStyleSource(inKind);
	if (data)
		data->GetPointer(ioPointer);
}

int32_t VFormGrid::GetRowStyle(int32_t inKind, int32_t inDataRow, const VFormObjectRef* inRef, bool inAlternate) const
{
	const VGridView* grid = GetGridView();
	if (!grid || !inRef)
		return kGridNoStyle;
	const GridItem item = FindDesignatedItem(*inRef);
	if (item.fKind == kGridPartListBox)
		return grid->GetRowStyleValue(inKind, inDataRow, inAlternate);
	// The alternate flag counts only for the list box; a column ignores it, and other parts answer
	// kGridNoStyle.
	return item.fKind == kGridPartColumn ? grid->GetGridColumn(item.fColumn)->GetStyleSourceValue(inKind, inDataRow) : kGridNoStyle;
}
