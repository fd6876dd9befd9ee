/*
 * Turns property numbers into calls on the list box's controller, view, row heights and columns. A
 * request goes either to the list box or to the columns its reference designates. List box
 * requests try the boolean numbers before the larger switch, and the column flags among them are
 * gathered from, or spread over, the columns. Writes answer 0, or a non-zero number for a refused
 * value. The view may be absent: reads then fall back to a default, and writes that need it are
 * skipped and still answer 0.
 */
#include "forms/listbox/model/VGridPropertiesList.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "forms/listbox/model/VGridAutomaticRowsHeightsCache.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <array>

using namespace ulmo;

namespace {

using Value = VGridPropertiesList::Value;

Value Long(int32_t inValue) { return std::make_unique<VLong>(inValue); }
Value Text(const VString& inText) { return std::make_unique<VString>(inText); }

// The style source (font face 0, font colour 1, background colour 2, meta information 3) an
// expression property names; -1 for another number.
int32_t StyleSourceOfProperty(int32_t inNumber)
{
	switch (inNumber) {
		case kGridPropFontStyleExpression:
			return 0;
		case kGridPropFontColorExpression:
			return 1;
		case kGridPropBackColorExpression:
			return 2;
		case kGridPropMetaInfoExpression:
			return 3;
		default:
			return -1;
	}
}

VString SourceText(const VGridStyleSources& inSources, int32_t inIndex)
{
	VString text;
	// The index is tested before the cast, as -1 would turn into a huge size_t.
	if (const VGridData* data = inIndex >= 0 ? inSources.Get(size_t(inIndex)) : nullptr)
		data->GetDataName(text);
	return text;
}

// The source made from the text (none for an empty one) bound to the list box.
void SetSourceText(VGridStyleSources& ioSources, int32_t inIndex, const VString& inText, const VFormGrid& inGrid)
{
	VRefPtr<VGridData> data(inText.IsEmpty() ? nullptr : MakeGridDataFromText(inText, false), false);
	if (data)
		data->Resolve(&inGrid);
	// Stored even when null, so that an empty text takes the present expression away.
	ioSources.Set(size_t(inIndex), data.Get());
}

// The properties a column answers by a flag of its own, any column for the list box.
constexpr std::array<int32_t, 5> kColumnFlags = { kGridPropEllipsis, kGridPropWordwrap, kGridPropResizable, kGridPropMultistyle, kGridPropAutomaticRowHeight };

bool IsColumnFlag(int32_t inNumber) { return std::find(kColumnFlags.begin(), kColumnFlags.end(), inNumber) != kColumnFlags.end(); }

// The position in this list is the number the language uses, so "editSubrecord" is read and set as
// 1. A name that is not listed reads as 0.
const std::array<const char*, 3> kDoubleClickActions = { "", "editSubrecord", "displaySubrecord" };

} // namespace

// --- Entry points

Value VGridPropertiesList::GetProperty(int32_t inNumber, const VFormObjectRef* inRef) const
{
	// Kind 0 means that the reference designates no column, header or footer, so the list box
	// itself answers.
	if (!inRef || fModel.GetController().FindDesignatedItem(*inRef).fKind == 0)
		return GetListBoxProperty(inNumber);
	return GetItemProperty(inNumber, *inRef);
}

int32_t VGridPropertiesList::SetProperty(int32_t inNumber, const VFormObjectRef* inRef, const VValueSingle& inValue)
{
	if (!inRef || fModel.GetController().FindDesignatedItem(*inRef).fKind == 0)
		return SetListBoxProperty(inNumber, inValue);
	return SetItemProperty(inNumber, *inRef, inValue);
}

Value VGridPropertiesList::GetItemProperty(int32_t inNumber, const VFormObjectRef& inRef) const
{
	const std::vector<int32_t> columns = fModel.GetController().FindColumns(&inRef);
	if (columns.empty())
		return Long(-1);
	return GetColumnProperty(inNumber, columns.back());
}

int32_t VGridPropertiesList::SetItemProperty(int32_t inNumber, const VFormObjectRef& inRef, const VValueSingle& inValue)
{
	// A refusal does not stop the loop: the remaining columns are still tried and the last refusal
	// is answered. A result of 0 therefore means that no column refused, or that none matched.
	int32_t result = 0;
	for (const int32_t column : fModel.GetController().FindColumns(&inRef))
		if (const int32_t refused = SetColumnProperty(inNumber, column, inValue); refused != 0)
			result = refused;
	return result;
}

// --- The list box

bool VGridPropertiesList::GetBoolProperty(int32_t inNumber, bool& outValue) const
{
	const VFormGrid& grid = fModel.GetController();
	const VGridView* view = fModel.GetView();
	outValue = false;
	// The return value says whether the number is boolean and outValue what it reads, so a column
	// flag answers true even when there is no column to ask.
	if (IsColumnFlag(inNumber)) {
		// A record list box's columns never answer these.
		if (fModel.IsRecordListBox())
			return true;
		// Stops at the first column that has the flag on: with flags off, on, off, the second
		// column settles the answer and the third is not asked.
		for (int32_t i = 1; view && i <= view->GetColumnCount() && !outValue; ++i)
			outValue = GetColumnFlag(*view->GetGridColumn(i), inNumber);
		return true;
	}
	switch (inNumber) {
		case kGridPropHeadersShown:
			outValue = view && view->IsColHeadersVisible();
			return true;
		case kGridPropHScrollShown:
			outValue = view && view->IsHScrollBarsVisible();
			return true;
		case kGridPropVScrollShown:
			outValue = view && view->IsVScrollBarsVisible();
			return true;
		case kGridPropFootersShown:
			outValue = view && view->IsColFootersVisible();
			return true;
		case kGridPropGhostRowsHidden:
			outValue = grid.HidesEmptyRows();
			return true;
		case kGridPropHighlightHidden:
			// The property is the opposite of the stored mode: it reads 1 when fHighlightMode is
			// false.
			outValue = !fHighlightMode;
			return true;
		case kGridPropSortable:
			outValue = view && view->IsSortable();
			return true;
		case kGridPropSingleClickEdit:
			outValue = grid.EditsOnSingleClick();
			return true;
		default:
			return false;
	}
}

int32_t VGridPropertiesList::SetBoolProperty(int32_t inNumber, int32_t inValue)
{
	// The refusal is the value minus 1, so 2 gives 1 and -1 gives -2. It cannot be 0, because 1
	// itself is accepted.
	if (inValue != 0 && inValue != 1)
		return inValue - 1;
	const bool on = inValue == 1;
	VFormGrid& grid = fModel.GetController();
	VGridView* view = fModel.GetView();
	// Reached after the range check, so a bad value is refused even when there are no columns to
	// set.
	if (IsColumnFlag(inNumber))
		return SetAllColumnsProperty(inNumber, VLong(inValue));
	switch (inNumber) {
		case kGridPropHeadersShown:
			if (view) {
				view->ShowColHeaders(on);
				grid.RefreshView();
			}
			break;
		case kGridPropFootersShown:
			if (view) {
				view->ShowColFooters(on);
				grid.RefreshView();
			}
			break;
		case kGridPropGhostRowsHidden:
			grid.SetHideEmptyRows(on);
			Redraw();
			break;
		case kGridPropHighlightHidden:
			// The mode has to change before the notification, which reads it to decide whether the
			// controller is told.
			fHighlightMode = !on;
			fModel.NotifySelectionLook();
			Redraw();
			break;
		case kGridPropSortable:
			if (view)
				view->SetSortable(on);
			break;
		case kGridPropSingleClickEdit:
			grid.SetSingleClickEdit(on);
			break;
		// The two scroll bar numbers end here: they can be read as booleans, but writing 0 or 1
		// leaves the bars as they are and still answers 0.
		default:
			break;
	}
	return 0;
}

Value VGridPropertiesList::GetListBoxProperty(int32_t inNumber) const
{
	const VFormGrid& grid = fModel.GetController();
	const VGridView* view = fModel.GetView();
	const auto* records = dynamic_cast<const VFormGrid_Field*>(&grid);
	bool flag = false;
	// Boolean numbers are settled here, so the switch below needs no case for them.
	if (GetBoolProperty(inNumber, flag))
		return Long(flag ? 1 : 0);
	const VCellScrolledView* cells = view ? view->GetUserFrame() : nullptr;
	switch (inNumber) {
		// A hidden header, footer or scroll bar reads as size 0, so a script can add these sizes
		// up without asking first what is shown.
		case kGridPropHeaderHeight:
			return Long(view && view->IsColHeadersVisible() ? int32_t(view->GetColHeaderHeight()) : 0);
		case kGridPropFooterHeight:
			return Long(view && view->IsColFootersVisible() ? int32_t(view->GetColFooterHeight()) : 0);
		case kGridPropHScrollHeight:
			return Long(view && view->IsHScrollBarsVisible() ? int32_t(VPaneSplitter::kScrollBarThickness) : 0);
		case kGridPropVScrollWidth:
			return Long(view && view->IsVScrollBarsVisible() ? int32_t(VPaneSplitter::kScrollBarThickness) : 0);
		case kGridPropHScrollPosition:
			return Long(cells ? int32_t(cells->GetVirtualX()) : 0);
		case kGridPropVScrollPosition:
			return Long(cells ? int32_t(cells->GetVirtualY()) : 0);
		case kGridPropSelectionMode: {
			const sLONG mode = view ? view->GetCellSelectionMode() : kCellSelectionNone;
			return Long(mode == kCellSelectionMultiple ? 2 : mode == kCellSelectionSingle ? 1 : 0);
		}
		case kGridPropColumnResizing:
			// The view is given 2 or 1 for what the language calls 2 or 0, so anything but 2 reads
			// as 0.
			return Long(view && view->GetColumnResizing() == 2 ? 2 : 0);
		case kGridPropRowHeightUnit: {
			const VGridRowsHeights* heights = fModel.GetRowsHeights();
			return Long(heights && heights->GetUnit() == kGridUnitLines ? 1 : 0);
		}
		case kGridPropDoubleClickAction: {
			if (!records)
				return Long(0);
			// The record list box keeps the action as a name, so its number is found by comparing
			// names.
			for (size_t i = 0; i < kDoubleClickActions.size(); ++i)
				if (records->GetDoubleClickActionName() == VString(kDoubleClickActions[i]))
					return Long(int32_t(i));
			return Long(0);
		}
		case kGridPropInputForm:
			return Text(records ? records->GetInputFormName() : VString());
		case kGridPropHighlightSet:
			return Text(records ? records->GetHighlightSetName() : VString());
		case kGridPropSelectionName:
			return Text(records ? records->GetSelectionName() : VString());
		case kGridPropBackColorExpression:
		case kGridPropFontColorExpression:
		case kGridPropFontStyleExpression:
		case kGridPropMetaInfoExpression:
			return Text(view ? SourceText(view->GetStyleSources(), StyleSourceOfProperty(inNumber)) : VString());
		// These belong to the columns. Reading asks the last one while writing goes to each of
		// them, so widths that differ between columns cannot be seen from the list box.
		case kGridPropFormatKind:
		case kGridPropMinWidth:
		case kGridPropMaxWidth:
			// The last column's.
			if (!view || view->GetColumnCount() == 0)
				return Long(inNumber == kGridPropFormatKind ? 0 : -1);
			return GetColumnProperty(inNumber, view->GetColumnCount());
		default:
			return Long(-1);
	}
}

int32_t VGridPropertiesList::SetListBoxProperty(int32_t inNumber, const VValueSingle& inValue)
{
	VFormGrid& grid = fModel.GetController();
	VGridView* view = fModel.GetView();
	auto* records = dynamic_cast<VFormGrid_Field*>(&grid);
	bool flag = false;
	// Called for its return value alone, which tells whether the number is boolean; the value read
	// into flag is not used.
	if (GetBoolProperty(inNumber, flag))
		return SetBoolProperty(inNumber, inValue.GetLong());
	const int32_t value = inValue.GetLong();
	VString text;
	inValue.GetString(text);
	switch (inNumber) {
		case kGridPropSelectionMode: {
			// The refusal is the value minus 2: 3 gives 1 and -1 gives -3. The one value that
			// would give 0 is 2, which is accepted.
			if (value < 0 || value > 2)
				return value - 2;
			if (view) {
				view->SetCellSelectionMode(value == 2 ? kCellSelectionMultiple : value);
				Redraw();
			}
			return 0;
		}
		case kGridPropColumnResizing:
			// 1 is refused with -1, although it is what the view is given when the language asks
			// for 0.
			if (value != 0 && value != 2)
				return value - 2;
			if (view) {
				view->SetColumnResizing(value == 2 ? 2 : 1);
				grid.RefreshView();
			}
			return 0;
		case kGridPropRowHeightUnit: {
			if (value != 0 && value != 1)
				return value - 1;
			VGridRowsHeights* heights = fModel.GetRowsHeights();
			if (!heights || !view)
				return 0;
			const int32_t unit = value == 1 ? kGridUnitLines : kGridUnitPixels;
			const int32_t pixels = view->GetDefaultRowHeight();
			// The view's default is in pixels and is converted to the new unit. On a change of
			// unit SetMetrics also zeroes a bound heights array whose numbers were in the old
			// unit; asking for the unit already in use keeps them.
			heights->SetMetrics(unit == kGridUnitLines ? heights->PixelsToLines(pixels) : pixels, heights->GetLineHeight(), heights->GetLineGap(), unit);
			// Comes after SetMetrics, so that the view lays out its rows with the new heights.
			view->RowLayoutChanged();
			Redraw();
			return 0;
		}
		case kGridPropDoubleClickAction:
			if (value < 0 || value > 2)
				return value - 2;
			// Other kinds of list box have no such name: the value is still checked above, and a
			// valid one is then ignored.
			if (records)
				records->SetDoubleClickActionName(VString(kDoubleClickActions[size_t(value)]));
			return 0;
		case kGridPropInputForm:
			if (records)
				records->SetInputFormName(text);
			return 0;
		case kGridPropHighlightSet:
			if (records)
				records->SetHighlightSetName(text);
			return 0;
		case kGridPropSelectionName:
			if (records)
				records->SetSelectionName(text);
			return 0;
		case kGridPropBackColorExpression:
		case kGridPropFontColorExpression:
		case kGridPropFontStyleExpression:
		case kGridPropMetaInfoExpression:
			// Outside a record list box these are ignored with the answer 0, whereas
			// SetColumnProperty takes a column's style expressions whatever the kind.
			if (records && view) {
				SetSourceText(view->GetStyleSources(), StyleSourceOfProperty(inNumber), text, grid);
				Redraw();
			}
			return 0;
		case kGridPropFormatKind:
		case kGridPropMinWidth:
		case kGridPropMaxWidth:
			return SetAllColumnsProperty(inNumber, inValue);
		default:
			return 0;
	}
}

// --- Columns

bool VGridPropertiesList::GetColumnFlag(const VGridColumn& inColumn, int32_t inNumber)
{
	// Ellipsis, word wrap and multistyle live in the displayer's format, resizable in the column
	// and automatic height in the column model. SetColumnFlag has to follow the same split, or a
	// flag would not read back as it was set.
	const VGridFormat& format = inColumn.GetCellDisplayer().GetDrawingFormat();
	switch (inNumber) {
		case kGridPropEllipsis:
			return format.GetTruncateWithEllipsis();
		case kGridPropWordwrap:
			return format.GetWordwrap();
		case kGridPropMultistyle:
			return format.GetMultistyle();
		case kGridPropResizable:
			return inColumn.IsResizable();
		case kGridPropAutomaticRowHeight:
			return inColumn.GetColumnModel().GetAutomaticRowHeight();
		default:
			return false;
	}
}

void VGridPropertiesList::SetColumnFlag(VGridColumn& ioColumn, int32_t inNumber, bool inOn)
{
	VGridView* view = fModel.GetView();
	if (inNumber == kGridPropResizable) {
		// A column placed in the view is set through the view by its position; one without a
		// position takes the flag directly.
		if (const int32_t position = view ? view->GetColumnPosition(&ioColumn) : 0; position > 0)
			view->SetColumnResizable(position, inOn);
		else
			ioColumn.SetResizable(inOn);
		return;
	}
	if (inNumber == kGridPropAutomaticRowHeight) {
		ioColumn.GetColumnModel().SetAutomaticRowHeight(inOn);
		// Marked before Refresh, because the cache picks its dirty columns by this mark.
		ioColumn.SetContentChanged(true);
		if (VGridRowsHeights* heights = fModel.GetRowsHeights())
			heights->GetAutomaticCache().Refresh();
		Redraw();
		return;
	}
	// A copy is changed and handed back whole, so the other format settings stay as they were.
	VGridFormat format = ioColumn.GetCellDisplayer().GetDrawingFormat();
	// The last branch takes whatever is left, which is multistyle as long as callers pass numbers
	// from kColumnFlags. A format flag added to that list needs a branch of its own here.
	if (inNumber == kGridPropEllipsis)
		format.SetTruncateWithEllipsis(inOn);
	else if (inNumber == kGridPropWordwrap)
		format.SetWordwrap(inOn);
	else
		format.SetMultistyle(inOn);
	ioColumn.SetFormat(format, 0xFFFFFFFF);
	// Wrapped text can need more lines, so automatic heights are measured again; ellipsis and
	// multistyle skip this step.
	if (inNumber == kGridPropWordwrap) {
		ioColumn.SetContentChanged(true);
		if (VGridRowsHeights* heights = fModel.GetRowsHeights())
			heights->GetAutomaticCache().Refresh();
	}
	Redraw();
}

Value VGridPropertiesList::GetColumnProperty(int32_t inNumber, int32_t inColumn) const
{
	const VGridView* view = fModel.GetView();
	const VGridColumn* column = view ? view->GetGridColumn(inColumn) : nullptr;
	// A missing column reads as -1, while writing to one is ignored and answers 0.
	if (!column)
		return Long(-1);
	if (IsColumnFlag(inNumber))
		return Long(GetColumnFlag(*column, inNumber) ? 1 : 0);
	double minWidth = 0, maxWidth = 0;
	column->GetLimits(minWidth, maxWidth);
	switch (inNumber) {
		case kGridPropFormatKind:
			// Stored kind 2 reads as 1 and anything else as 0; SetColumnProperty stores 2 for 1
			// and 1 for 0.
			return Long(column->GetFormatKind() == 2 ? 1 : 0);
		case kGridPropBackColorExpression:
		case kGridPropFontColorExpression:
		case kGridPropFontStyleExpression:
			return Text(SourceText(column->GetStyleSources(), StyleSourceOfProperty(inNumber)));
		case kGridPropMinWidth:
			return Long(int32_t(minWidth));
		case kGridPropMaxWidth:
			return Long(int32_t(maxWidth));
		case kGridPropInputForm:
		case kGridPropHighlightSet:
		case kGridPropSelectionName:
			// These names belong to the whole list box. A column answers an empty text rather than
			// -1, so the caller gets a text value either way.
			return Text(VString());
		default:
			return Long(-1);
	}
}

int32_t VGridPropertiesList::SetColumnProperty(int32_t inNumber, int32_t inColumn, const VValueSingle& inValue)
{
	VGridView* view = fModel.GetView();
	VGridColumn* column = view ? view->GetGridColumn(inColumn) : nullptr;
	if (!column)
		return 0;
	const int32_t value = inValue.GetLong();
	if (IsColumnFlag(inNumber)) {
		if (value != 0 && value != 1)
			return value - 1;
		SetColumnFlag(*column, inNumber, value == 1);
		return 0;
	}
	switch (inNumber) {
		case kGridPropFormatKind:
			if (value != 0 && value != 1)
				return value - 1;
			column->SetFormatKind(value == 1 ? 2 : 1);
			Redraw();
			return 0;
		case kGridPropBackColorExpression:
		case kGridPropFontColorExpression:
		case kGridPropFontStyleExpression: {
			VString text;
			inValue.GetString(text);
			SetSourceText(column->GetStyleSources(), StyleSourceOfProperty(inNumber), text, fModel.GetController());
			Redraw();
			return 0;
		}
		case kGridPropMinWidth:
		case kGridPropMaxWidth: {
			VGridView* view = fModel.GetView();
			// The view sets limits by position, so the column is traced back to its place; below 1
			// there is nothing to set.
			const int32_t position = view ? view->GetColumnPosition(column) : 0;
			if (position < 1)
				return 0;
			if (inNumber == kGridPropMinWidth)
				view->SetColumnMinWidth(position, value);
			else
				view->SetColumnMaxWidth(position, value);
			Redraw();
			return 0;
		}
		default:
			return 0;
	}
}

int32_t VGridPropertiesList::SetAllColumnsProperty(int32_t inNumber, const VValueSingle& inValue)
{
	const VGridView* view = fModel.GetView();
	int32_t result = 0;
	// Each column is tried even after a refusal, and the last refusal is answered. Format kind 3
	// on three columns changes none of them and gives 2; with no view or no columns the answer is
	// 0.
	for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i)
		if (const int32_t refused = SetColumnProperty(inNumber, i, inValue); refused != 0)
			result = refused;
	return result;
}

void VGridPropertiesList::Redraw() const { (void)fModel.GetController().InvalidateOwner(); }
