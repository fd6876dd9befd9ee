/*
 * Joins a running list box to its grid view and answers questions about rows, columns and cells
 * from whichever of the two knows. AttachView comes first: it stores the view pointer through
 * which row heights and counts are reached. Until then counts are 0, lookups through the view give
 * null and binding a heights array does nothing. Rows and columns are 1-based here, while the row
 * heights object counts rows from 0.
 */
#include "forms/listbox/model/VGridModel.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "language/datasources/VDataSource.h"
#include "values/LanguageValue.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/cells/VCellScrolledView.h"

using namespace ulmo;

namespace {

constexpr const char* kAutomaticRowHeightKey = "automatic_row_height";
// The view's style source that holds the row control array ("extra_properties").
constexpr size_t kRowControlSource = 4;

} // namespace

// --- Column model

void VGridColumnModel::LoadFromBag(const VValueBag& inBag) { fAutomaticRowHeight = inBag.GetBoolOrDefault(kAutomaticRowHeightKey, false); }

void VGridColumnModel::SaveToBag(VValueBag& ioBag) const
{
	// A false flag removes the key, so a bag that held true from an earlier save does not keep it.
	if (fAutomaticRowHeight)
		ioBag.SetBool(kAutomaticRowHeightKey, true);
	else
		ioBag.RemoveAttribute(kAutomaticRowHeightKey);
}

// --- Model

VGridModel::VGridModel(VFormGrid& inController)
	: fController(inController)
	, fProperties(*this)
{}

void VGridModel::AttachView(VGridView* inView)
{
	fView = inView;
	VGridRowsHeights* heights = GetRowsHeights();
	if (!heights)
		return;
	const int32_t unit = heights->GetUnit();
	const int32_t pixels = fView->GetDefaultRowHeight();
	// The view gives its default in pixels, so in line units it is converted first: with 12-pixel
	// lines and a gap of 2, 30 pixels become (30 + 2 - 4) / 14 = 2 lines. Passing the heights' own
	// unit back matters, since SetMetrics can zero a bound array when the unit changes.
	heights->SetMetrics(unit == kGridUnitLines ? heights->PixelsToLines(pixels) : pixels, heights->GetLineHeight(), heights->GetLineGap(), unit);
}

VGridRowsHeights* VGridModel::GetRowsHeights() const { return fView ? &fView->GetRowsHeights() : nullptr; }

void VGridModel::SetHeightsArray(VGridDataArray* inArray)
{
	if (VGridRowsHeights* heights = GetRowsHeights())
		heights->SetHeightsArray(inArray);
}

void VGridModel::SetHeightsArrayFromSource(VDataSource* inSource)
{
	VRefPtr<VGridDataArray> data(inSource ? MakeArrayDataFromSource(inSource) : nullptr, false);
	if (data)
		data->ResolveAs(&fController, lkLongArray);
	// Bound after it is resolved, because the heights rebuild at once and read the array's
	// elements. They retain it, so it outlives this local reference.
	SetHeightsArray(data.Get());
}

bool VGridModel::IsRowDisplayed(int32_t inRow) const
{
	const VGridRowsHeights* heights = GetRowsHeights();
	return !heights || !heights->IsRowHiddenByControl(inRow - 1);
}

bool VGridModel::HitTestCell(double inX, double inY, int32_t& outColumn, int32_t& outRow) const
{
	outColumn = 0;
	outRow = 0;
	const MacRect rect = fController.GetRect();
	if (!fView || inX < rect.fLeft || inX >= rect.fRight || inY < rect.fTop || inY >= rect.fBottom)
		return false;
	const VPoint point{ inX - rect.fLeft, inY - rect.fTop };
	// The locked pane first, then the scrolled one, each finding the cell through its own
	// scrolling.
	for (const sLONG group : { kCellVGroupLocked, kCellVGroupMain }) {
		const VCellScrolledView* frame = fView->GetFrame(group, kCellHGroupCells);
		if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0 || !VRect::FromSize(frame->GetX(), frame->GetY(), frame->GetWidth(), frame->GetHeight()).Contains(point))
			continue;
		const VPoint content = frame->ParentToFrame(point);
		sLONG column = 0, row = 0;
		frame->FindCell(content.fX, content.fY, column, row);
		outColumn = column >= 1 && column <= GetColumnCount() ? column : 0;
		outRow = row >= 1 && row <= GetRowCount() ? row : 0;
		// The first pane that holds the point decides. Below the last row a point can still give a
		// column, with row 0, and the answer is then false.
		return outColumn != 0 && outRow != 0;
	}
	return false;
}

void VGridModel::NotifySelectionLook()
{
	// SetBoolProperty changes the mode before it calls this, so the test sees the new one.
	if (!fProperties.GetHighlightMode())
		fController.SelectionLookChanged();
}

int32_t VGridModel::GetColumnCount() const { return fView ? fView->GetColumnCount() : 0; }

int32_t VGridModel::GetRowCount() const { return fView ? int32_t(fView->GetCellRowCount()) : 0; }

VGridData* VGridModel::GetRowControlData() const { return fView ? fView->GetStyleSources().Get(kRowControlSource) : nullptr; }

bool VGridModel::IsHierarchical() const { return fView && fView->IsHierarchical(); }

bool VGridModel::IsRecordListBox() const { return dynamic_cast<const VFormGrid_Field*>(&fController) != nullptr; }

VGridColumnModel* VGridModel::GetColumnModel(int32_t inColumn) const
{
	VGridColumn* column = fView ? fView->GetGridColumn(inColumn) : nullptr;
	return column ? &column->GetColumnModel() : nullptr;
}
