#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "resources/VStyledTextHelpers.h"
#include "values/LanguageArray.h"
#include "values/ArrayFindHandlers.h"
#include "values/LanguageValue.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The arrays of a sort, each source once, read into cells of their own.
class SortedArrays {
public:
	~SortedArrays()
	{
		for (LanguageValue& cell : fCells)
			ClearLanguageValue(cell);
	}
	// The position of the data's array in the request; -1 for data without an array source,
	// or an array that could not be read (fFailed then).
	int32_t Add(VGridData* inData)
	{
		VDataSource* source = inData ? inData->GetDataSource(0) : nullptr;
		if (!source)
			return -1;
		const auto found = std::find(fSources.begin(), fSources.end(), source);
		if (found != fSources.end())
			return int32_t(found - fSources.begin());
		LanguageValue cell;
		cell.fKind = lkUndefined;
		if (source->GetValue(cell) != kDsOK || !IsArrayValue(cell) || cell.fKind == lkTwoDimArray) {
			ClearLanguageValue(cell);
			fFailed = true;
			return -1;
		}
		fSources.push_back(source);
		fCells.push_back(cell);
		return int32_t(fCells.size() - 1);
	}
	// The plain text of a styled-text array as a key of its own, sorted with the others but
	// not written back; -1 when the data holds no text array.
	int32_t AddPlainTextKey(VGridData* inData, VDBLanguageContext* inContext)
	{
		VDataSource* source = inData ? inData->GetDataSource(0) : nullptr;
		if (!source)
			return -1;
		LanguageValue cell;
		cell.fKind = lkUndefined;
		LanguageValue plain;
		plain.fKind = lkUndefined;
		const bool made = source->GetValue(cell) == kDsOK && IsTextArrayKind(cell.fKind) && ConvertTextArrayToPlainText(cell, plain, inContext);
		ClearLanguageValue(cell);
		if (!made) {
			ClearLanguageValue(plain);
			return -1;
		}
		fSources.push_back(nullptr);
		fCells.push_back(plain);
		return int32_t(fCells.size() - 1);
	}
	bool Failed() const { return fFailed; }

	bool Sort(std::vector<MultiArraySortRequest::Key> inKeys, VCollator* inCollator)
	{
		MultiArraySortRequest request;
		request.fCollator = inCollator;
		request.fYield = false;
		request.fKeys = std::move(inKeys);
		request.fArrays = fCells; // shares the cells' storage: sorted in place
		if (SortLanguageArrays(request) != 0)
			return false;
		bool written = true;
		for (size_t i = 0; i < fCells.size(); ++i) {
			if (!fSources[i])
				continue;
			written = fSources[i]->SetValue(fCells[i], int32_t(VDataSource::kNotify | VDataSource::kHandOver)) == kDsOK && written;
			fCells[i].fKind = lkUndefined;
		}
		return written;
	}

private:
	std::vector<VDataSource*> fSources;
	std::vector<LanguageValue> fCells;
	bool fFailed = false;
};

bool IsStyledTextColumn(const VGridColumn& inColumn)
{
	const VGridFormat* format = inColumn.GetCellDisplayer().GetFormat();
	return format && format->GetMultistyle();
}

} // namespace

bool VFormGrid_Array::DoSortRows(const std::vector<GridSortKey>& inKeys)
{
	VGridView* grid = GetGridView();
	VDBLanguageContext* context = fContext ? fContext->GetLanguageContext() : nullptr;
	if (!grid || inKeys.empty())
		return false;
	// Without a language there are no arrays to reorder: only the order shown is kept.
	if (!context)
		return true;
	// The arrays sized to the rows, the list box's selection written through to its array.
	bool redrawn = false;
	(void)SynchronizeWithData(redrawn, 0);
	DoSelectionChanged(1, GetRowCount());
	SortedArrays arrays;
	std::vector<MultiArraySortRequest::Key> keys;
	for (const GridSortKey& key : inKeys) {
		// A styled-text column is ordered by its plain text and keeps its styled texts.
		VGridColumn* column = grid->GetGridColumn(key.fColumn);
		const int32_t position = IsStyledTextColumn(*column) ? arrays.AddPlainTextKey(column->GetData(), context) : arrays.Add(column->GetData());
		const bool known = std::any_of(keys.begin(), keys.end(), [&](const MultiArraySortRequest::Key& inKey) { return inKey.fArray == position; });
		if (position >= 0 && !known)
			keys.push_back({ position, key.fDirection != 2 });
	}
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		(void)arrays.Add(grid->GetGridColumn(i)->GetData());
	(void)arrays.Add(GetSelectionSource());
	(void)arrays.Add(GetRowControlData());
	VDBLanguageContext* effective = GetEffectiveLanguageContext(context);
	if (keys.empty() || arrays.Failed() || (effective && effective->PeekLanguageErrorCode() != 0))
		return false;
	if (!arrays.Sort(std::move(keys), effective ? effective->GetCollator() : nullptr))
		return false;
	ReadSelectionFromArray();
	(void)SynchronizeWithData(redrawn, 0);
	return true;
}

void VFormGrid_Array::ReadSelectionFromArray()
{
	VDataSource* selection = fSelectionData ? fSelectionData->GetDataSource(0) : nullptr;
	if (!selection)
		return;
	VDataSource_array array(selection);
	if (!array.IsArray() || array.GetValueKind(nullptr) != lkBooleanArray)
		return;
	std::vector<int32_t> selected;
	for (int32_t row = 1; row <= std::min(array.GetArraySize(), GetRowCount()); ++row) {
		uBYTE value = 0;
		if (array.GetElementBoolean(row, &value) == kDsOK && value)
			selected.push_back(row);
	}
	ClearSelection(false);
	for (int32_t row : selected)
		SelectRows(row, 1, kGridRowAdd, false);
}
