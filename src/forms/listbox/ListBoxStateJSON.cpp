/*
 * Builds a JSON snapshot of a list box through its const getters. DescribeListBoxState writes the
 * members common to list boxes, then finds out by dynamic_cast whether it has an array or a record
 * list box and adds what belongs to that kind. ArrayData and RecordRows make the nested objects,
 * and the small helpers wrap plain values. A list box without a grid view is still described: its
 * columns and row geometry come out as empty arrays, and the filler, scroll position and content
 * height are left out.
 */
#include "forms/listbox/ListBoxStateJSON.h"

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/cells/VCellColumn.h"

#include <algorithm>

using namespace ulmo;

namespace {

VString Key(const char* inName) { return VString(inName); }

VJSONValue Null() { return VJSONValue(JSON_null); }

VJSONValue Number(double inValue) { return VJSONValue(Real(inValue)); }

// The array's name, size and current element; null for data that is no array.
VJSONValue ArrayData(const VGridData* inData)
{
	// Null data ends here too, since dynamic_cast of a null pointer gives null.
	const auto* array = dynamic_cast<const VGridDataArray*>(inData);
	if (!array || array->GetLevelCount() == 0)
		return Null();
	VString name;
	array->GetDataName(name);
	VRefPtr<VJSONObject> out(new VJSONObject, false);
	out->SetPropertyAsString(Key("name"), name);
	// A negative element count is reported as 0.
	out->SetPropertyAsLong(Key("size"), std::max(0, array->GetElementCount(true)));
	out->SetPropertyAsLong(Key("current"), array->GetCurrentElement());
	return VJSONValue(out.Get());
}

VJSONValue Pair(double inFirst, double inSecond)
{
	VRefPtr<VJSONArray> pair(new VJSONArray, false);
	pair->Push(Number(inFirst));
	pair->Push(Number(inSecond));
	return VJSONValue(pair.Get());
}

// A record list box's source, its window of loaded rows with each column's texts there, the
// highlighted rows of the window (1-based) and the current row.
VJSONValue RecordRows(const VFormGrid_Field& inListBox)
{
	VRefPtr<VJSONObject> out(new VJSONObject, false);
	// The collection test comes first, so the source kind is consulted just for lists that are not
	// collections.
	const char* kind = inListBox.IsCollectionList() ? "collection" : inListBox.GetSourceKind() == 1 ? "namedSelection" : "currentSelection";
	out->SetPropertyAsString(Key("source"), VString(kind));
	out->SetPropertyAsLong(Key("table"), inListBox.GetSourceTable());
	out->SetPropertyAsString(Key("selectionName"), inListBox.GetSelectionName());
	out->SetPropertyAsString(Key("highlightSet"), inListBox.GetHighlightSetName());
	// Preset to -1 so that a window left unfilled is reported as [-1, -1] and the loop below makes
	// no turn.
	int32_t first = -1, last = -1;
	(void)inListBox.GetWindow(first, last);
	out->SetProperty(Key("window"), Pair(first, last));
	out->SetProperty(Key("loadedRows"), Number(double(inListBox.GetLoadedRowCount())));
	const VGridView* grid = inListBox.GetGridView();
	VRefPtr<VJSONArray> cached(new VJSONArray, false);
	VRefPtr<VJSONArray> highlighted(new VJSONArray, false);
	// Window rows count from 0, while data and selection count from 1, hence the row + 1 below: a
	// window of 20 to 22 reads and reports rows 21, 22 and 23.
	for (int32_t row = first; row >= 0 && row <= last; ++row) {
		VRefPtr<VJSONArray> texts(new VJSONArray, false);
		for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
			VGridData* data = grid->GetGridColumn(i)->GetData();
			// The value is owned here and deleted at the end of the turn; a column without data
			// gives no value.
			const std::unique_ptr<VGridCellValue> cell(data ? data->GetCellValue(row + 1, 0) : nullptr);
			VString text;
			if (cell)
				cell->GetString(text);
			// Null stands for a missing value, an empty string for an empty one. Something is
			// pushed in both cases, so that a text's place in the array still tells its column.
			texts->Push(cell ? VJSONValue(text) : Null());
		}
		cached->Push(VJSONValue(texts.Get()));
		if (inListBox.IsRowSelected(row + 1))
			highlighted->Push(Number(row + 1));
	}
	out->SetProperty(Key("cached"), VJSONValue(cached.Get()));
	out->SetProperty(Key("highlighted"), VJSONValue(highlighted.Get()));
	out->SetPropertyAsLong(Key("highlightedCount"), inListBox.CountSelectedRows());
	out->SetPropertyAsLong(Key("currentPosition"), inListBox.GetCurrentPosition());
	return VJSONValue(out.Get());
}

} // namespace

// No path returns early, which matters because the new object is held by a plain pointer until the
// caller receives it.
VJSONObject* DescribeListBoxState(const VFormGrid& inListBox, bool inDescribe)
{
	auto* out = new VJSONObject;
	out->SetPropertyAsString(Key("class"), VString(inListBox.GetClassName()));
	out->SetPropertyAsLong(Key("rows"), inListBox.GetRowCount());
	out->SetPropertyAsLong(Key("dataRows"), inListBox.GetDataRowCount());
	if (const auto* arrays = dynamic_cast<const VFormGrid_Array*>(&inListBox)) {
		VJSONValue selection = ArrayData(inListBox.GetSelectionSource());
		// An object here means that ArrayData found an array with at least one level. Otherwise
		// the selection stays null and gets no "elements".
		if (VJSONObject* object = selection.GetObject()) {
			VRefPtr<VJSONArray> elements(new VJSONArray, false);
			const int32_t size = std::max(0, arrays->GetSelectionSource()->GetElementCount(true));
			for (int32_t row = 1; row <= size; ++row) {
				// Preset because the answer of the read is ignored: an element for which nothing
				// is written shows as false.
				bool value = false;
				(void)arrays->GetSelectionSource()->GetBooleanElement(row, value);
				elements->Push(VJSONValue(value));
			}
			object->SetProperty(Key("elements"), VJSONValue(elements.Get()));
		}
		out->SetProperty(Key("selection"), selection);
		out->SetProperty(Key("rowControl"), ArrayData(arrays->GetRowControlData()));
	}
	if (const auto* records = dynamic_cast<const VFormGrid_Field*>(&inListBox))
		out->SetProperty(Key("records"), RecordRows(*records));
	int32_t editedColumn = 0, editedRow = 0;
	// The condition is evaluated first, so the column and row are filled in before Pair reads
	// them.
	out->SetProperty(Key("editing"), inListBox.GetEditedCell(editedColumn, editedRow) ? Pair(editedColumn, editedRow) : Null());
	const VGridView* grid = inListBox.GetGridView();
	VRefPtr<VJSONArray> columns(new VJSONArray, false);
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		const VGridColumn* column = grid->GetGridColumn(i);
		double min = 0, max = 0;
		column->GetLimits(min, max);
		// Where its pane shows the column's first row, in the list box.
		const VRect shown = grid->GetCellRect(i, 1);
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetPropertyAsLong(Key("position"), i);
		entry->SetPropertyAsString(Key("name"), column->GetName());
		entry->SetPropertyAsString(Key("header"), column->GetHeader()->GetName());
		entry->SetPropertyAsString(Key("headerTitle"), column->GetHeader()->GetTitle());
		entry->SetPropertyAsString(Key("footer"), column->GetFooter()->GetName());
		entry->SetProperty(Key("left"), Number(grid->GetCellLeft(i)));
		// An empty rectangle means the column's first row is not shown in its pane; null keeps
		// that apart from a column shown at 0.
		entry->SetProperty(Key("shownLeft"), shown.IsEmpty() ? Null() : Number(shown.fLeft));
		entry->SetProperty(Key("width"), Number(column->GetWidth()));
		entry->SetProperty(Key("min"), Number(min));
		entry->SetProperty(Key("max"), Number(max));
		entry->SetPropertyAsLong(Key("group"), column->GetVGroup());
		entry->SetPropertyAsBool(Key("visible"), grid->IsColVisible(i));
		entry->SetProperty(Key("array"), ArrayData(column->GetData()));
		columns->Push(VJSONValue(entry.Get()));
	}
	out->SetProperty(Key("columns"), VJSONValue(columns.Get()));
	if (grid) {
		// The filler stands right after the last column: with 4 columns it is number 5. When there
		// is none, it is reported with width 0 and as not visible.
		const VCellColumn* filler = grid->GetCellColumn(grid->GetColumnCount() + 1);
		VRefPtr<VJSONObject> fillerJSON(new VJSONObject, false);
		fillerJSON->SetProperty(Key("width"), Number(filler ? filler->GetWidth() : 0));
		fillerJSON->SetPropertyAsBool(Key("visible"), filler && filler->IsVisible());
		out->SetProperty(Key("filler"), VJSONValue(fillerJSON.Get()));
		out->SetPropertyAsLong(Key("columnResizing"), grid->GetColumnResizing());
		out->SetProperty(Key("lockedPaneWidth"), Number(grid->HasRowHeaders() ? grid->GetRowHeaderWidth() : 0));
		out->SetProperty(Key("scroll"), Pair(inListBox.GetScrollX(), inListBox.GetScrollY()));
	}
	out->SetPropertyAsBool(Key("headersShown"), grid && grid->IsColHeadersVisible());
	out->SetPropertyAsLong(Key("headerHeight"), inListBox.GetHeaderHeight());
	out->SetPropertyAsLong(Key("footerHeight"), inListBox.GetFooterHeight());
	out->SetPropertyAsLong(Key("rowHeight"), inListBox.GetRowHeight());
	out->SetPropertyAsLong(Key("visibleRowCapacity"), grid ? grid->GetVisibleRowCapacity() : 0);
	// The top and height of each row in the cells' content (a hidden row has no height).
	VRefPtr<VJSONArray> rows(new VJSONArray, false);
	// This walks the whole grid, not just the rows in view, so the output grows with the list.
	for (int32_t row = 1; grid && row <= grid->GetCellRowCount(); ++row)
		rows->Push(Pair(grid->GetCVRowTop(row), grid->GetRowHeight(row)));
	out->SetProperty(Key("rowGeometry"), VJSONValue(rows.Get()));
	// The top of the row after the last is the height of the rows together: three rows of 20
	// pixels put row 4 at 60.
	if (grid)
		out->SetProperty(Key("contentHeight"), Number(grid->GetCVRowTop(grid->GetCellRowCount() + 1)));
	if (inDescribe) {
		VRefPtr<VJSONObject> description(new VJSONObject, false);
		inListBox.GetDescriptionJSON(*description);
		out->SetProperty(Key("description"), VJSONValue(description.Get()));
	}
	return out;
}
