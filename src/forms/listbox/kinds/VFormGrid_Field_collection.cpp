// The record list box over a collection: the expression's value read again when it changes,
// the current item and the highlighted elements given back to their sources, and the sort of
// the elements by the properties the key columns read.

#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"

#include "forms/descriptions/JSONPropertyValues.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_ds.h"
#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

// --- Collections

bool VFormGrid_Field::CheckCollectionSource()
{
	if (!fCollectionSource || fCollectionSource->GetVariableInfo() == fCollectionStamp)
		return false;
	fCollectionStamp = fCollectionSource->GetVariableInfo();
	VJSONArray* collection = nullptr;
	VRefPtr<VJSONArray> now;
	if (fCollectionSource->GetCollection(collection) == 0)
		now.Adopt(collection);
	const bool other = !now || now.Get() != fCollection.Get();
	fCollection = now;
	return other;
}

void VFormGrid_Field::ResetCurrentItem()
{
	if (fCurrentPositionSource)
		(void)fCurrentPositionSource->SetLong(0);
	if (fCurrentItemSource)
		(void)fCurrentItemSource->SetJSONValue(VJSONValue::sNull, kValueKindObject);
	fCurrentItemRow = -1;
}

void VFormGrid_Field::PublishSelectedItems(const VGridSelectionContext& inSelection)
{
	const VJSONArray* collection = inSelection.GetCollection();
	if (!fSelectedItemsSource || !collection)
		return;
	VRefPtr<VJSONArray> selected(new VJSONArray, false);
	for (const int32_t index : fSelectedItems.fIndexes)
		if (index >= 0 && VSize(index) < collection->GetCount())
			selected->Push(collection->GetNth(VSize(index)));
	(void)fSelectedItemsSource->SetCollection(selected.Get());
	fSelectedItemsSource->NotifyChanged();
}

namespace {

// The property path a column reads of its row's element ("a.b" for This.a.b); empty when its
// data is no property of the row.
VString PropertyPathOf(const VGridData* inData)
{
	const auto* expression = dynamic_cast<const VGridDataExpression*>(inData);
	VDataSource* source = expression ? expression->GetDataSource(0) : nullptr;
	VString path;
	VRefPtr<VDataSource> parent(source);
	while (auto* property = dynamic_cast<VDataSource_ds*>(parent.Get())) {
		VString step = property->GetPropertyName();
		if (!path.IsEmpty())
			step += VString(".") + path;
		path = step;
		parent = VRefPtr<VDataSource>(property->RetainParentSource(), false);
	}
	return path;
}

// How two elements compare on the keys: by their properties at the paths (an element that is
// no object has none), each key ascending or descending.
struct CollectionSortCriteria {
	std::vector<VString> fPaths;
	std::vector<bool> fDescending;
	VCompareOptions fOptions;

	bool Compare(const VJSONValue& inA, const VJSONValue& inB) const
	{
		for (size_t key = 0; key < fPaths.size(); ++key) {
			const VJSONValue a = inA.GetObject() ? inA.GetObject()->GetPropertyWithPath(fPaths[key]) : VJSONValue();
			const VJSONValue b = inB.GetObject() ? inB.GetObject()->GetPropertyWithPath(fPaths[key]) : VJSONValue();
			const CompareResult result = a.CompareTo(b, fOptions);
			if (result != CR_EQUAL)
				return fDescending[key] ? result == CR_BIGGER : result == CR_SMALLER;
		}
		return false;
	}
};

} // namespace

bool VFormGrid_Field::SortCollection(const std::vector<GridSortKey>& inKeys, const VGridSelectionContext& inSelection)
{
	const VGridView* grid = GetGridView();
	VJSONArray* collection = inSelection.GetCollection();
	if (!grid || !collection)
		return false;
	CollectionSortCriteria criteria;
	if (VDBLanguageContext* language = inSelection.GetLanguageContext())
		criteria.fOptions.SetIntlManager(language->GetIntlManager());
	for (const GridSortKey& key : inKeys) {
		const VString path = PropertyPathOf(grid->GetGridColumn(key.fColumn)->GetData());
		if (path.IsEmpty() || key.fDirection == 0)
			continue;
		criteria.fPaths.push_back(path);
		criteria.fDescending.push_back(key.fDirection == 2);
	}
	if (criteria.fPaths.empty())
		return false;
	// Each element with its highlight, so that highlighted elements stay so at their new rows;
	// equal elements keep their order.
	struct Entry {
		VJSONValue fElement;
		bool fSelected;
	};
	std::vector<Entry> entries;
	for (VSize i = 0; i < collection->GetCount(); ++i)
		entries.push_back({ collection->GetNth(i), fSelectedItems.fIndexes.count(int32_t(i)) != 0 });
	std::stable_sort(entries.begin(), entries.end(), [&](const Entry& inA, const Entry& inB) { return criteria.Compare(inA.fElement, inB.fElement); });
	fSelectedItems.fIndexes.clear();
	++fSelectedItems.fStamp;
	for (size_t i = 0; i < entries.size(); ++i) {
		(void)collection->SetNth(VSize(i), entries[i].fElement);
		if (entries[i].fSelected)
			fSelectedItems.fIndexes.insert(int32_t(i));
	}
	// The same collection in another order: the window loads again, the highlight stays.
	if (fCollectionSource) {
		fCollectionSource->NotifyChanged();
		fCollectionStamp = fCollectionSource->GetVariableInfo();
		fSelectionStamp = fCollectionStamp;
	}
	fCurrentItemRow = -1;
	fSetCacheStale = true;
	++fReloadRequests;
	return true;
}
