/*
 * Computes and keeps the cell values for a window of rows, where slot 0 of each column's cache is
 * the window's first row. LoadRange compares the wanted rows with the present window, slides what
 * can be kept and hands the rest to LoadRows. That makes each row's record current, or each
 * collection element This, and StoreRow then takes a value from every source. The caches must keep
 * the same size and first row, so they are changed together here. A busy count makes the changing
 * methods do nothing when the code of a column expression calls back into them.
 */
#include "forms/listbox/kinds/VGridDataCache.h"

#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"

#include "database/access/VDBTableContext.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VNumbers.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// Language code run inside a load (column expressions) cannot start another one.
class StBusy {
public:
	// Only the guard that finds the count at zero enters and later lowers it; a nested one leaves
	// it alone. LoadRange and LoadRows hold no guard themselves, because the methods they call one
	// after another would then be refused.
	explicit StBusy(int32_t& ioBusy)
		: fBusy(ioBusy)
		, fEntered(ioBusy == 0)
	{
		if (fEntered)
			++fBusy;
	}
	~StBusy()
	{
		if (fEntered)
			--fBusy;
	}
	StBusy(const StBusy&) = delete;
	StBusy& operator=(const StBusy&) = delete;
	bool Entered() const { return fEntered; }

private:
	int32_t& fBusy;
	bool fEntered;
};

IGridDataCache* RowCacheOf(VGridData* inData)
{
	return dynamic_cast<IGridDataCache*>(inData);
}

} // namespace

VGridDataCache::~VGridDataCache()
{
	// Balances the Retain of AddColumnData for the sources still listed.
	for (Source& source : fSources)
		source.fData->Release();
}

void VGridDataCache::AddColumnData(VGridData* inData)
{
	IGridDataCache* cache = inData ? RowCacheOf(inData) : nullptr;
	StBusy busy(fBusy);
	if (!cache || !busy.Entered())
		return;
	if (std::any_of(fSources.begin(), fSources.end(), [&](const Source& inSource) { return inSource.fData == inData; }))
		return;
	// The empty cache also serves as a signal: HasEmptyColumnCache sees it, and the next LoadRange
	// loads the whole window so that the new column gets its values.
	cache->Resize(0);
	cache->SetFirstRow(0);
	inData->Retain();
	fSources.push_back({ inData, cache });
}

// Walks both lists in step. With A and B listed, the list A, X, B matches when X has no row cache,
// while B, A fails on the order and A alone fails on the final count.
bool VGridDataCache::ListsSources(const std::vector<VGridData*>& inData) const
{
	size_t listed = 0;
	for (VGridData* data : inData) {
		if (!data || !RowCacheOf(data))
			continue;
		if (listed == fSources.size() || fSources[listed].fData != data)
			return false;
		++listed;
	}
	return listed == fSources.size();
}

void VGridDataCache::RemoveColumnData(VGridData* inData)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	const auto found = std::find_if(fSources.begin(), fSources.end(), [&](const Source& inSource) { return inSource.fData == inData; });
	if (found == fSources.end())
		return;
	found->fData->Release();
	fSources.erase(found);
}

void VGridDataCache::Resize(int32_t inCount)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	// A cache that already has the right size is not touched.
	for (Source& source : fSources)
		if (source.fCache->GetCachedCount() != inCount)
			source.fCache->Resize(inCount);
	fRowCount = std::max(0, inCount);
}

void VGridDataCache::SetFirstRow(int32_t inRow)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	for (Source& source : fSources)
		source.fCache->SetFirstRow(inRow);
	fFirstRow = inRow;
}

// Moves the contents only. fFirstRow stays as it was, so the caller must set the new first row and
// fill the slots laid open.
void VGridDataCache::ShiftRows(int32_t inCount)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	for (Source& source : fSources)
		source.fCache->Shift(inCount);
}

void VGridDataCache::Reset()
{
	Resize(0);
	SetFirstRow(0);
}

bool VGridDataCache::HasEmptyColumnCache() const
{
	return std::any_of(fSources.begin(), fSources.end(), [](const Source& inSource) { return inSource.fCache->GetCachedCount() == 0; });
}

int32_t VGridDataCache::GetRange(int32_t& outFirst, int32_t& outLast) const
{
	if (fRowCount <= 0) {
		outFirst = outLast = -1;
		return 0;
	}
	outFirst = fFirstRow;
	// The last row is inclusive: first row 20 with ten rows gives 20 to 29.
	outLast = fFirstRow + fRowCount - 1;
	return fRowCount;
}

// Requests with an invalid selection, a negative first row or no row left after the cut leave the
// window unchanged.
void VGridDataCache::LoadRange(int32_t inFirst, int32_t inLast, const VGridSelectionContext& inSelection)
{
	if (!inSelection.IsValid() || inFirst < 0)
		return;
	const int32_t last = std::min(inLast, inSelection.GetRowCount() - 1);
	if (last < inFirst)
		return;
	const int32_t wanted = last - inFirst + 1;
	int32_t first = 0;
	int32_t end = 0;
	// Nothing can be reused when the window is empty, when the two ranges do not overlap, or when
	// a column has no values yet.
	if (GetRange(first, end) == 0 || last < first || inFirst > end || HasEmptyColumnCache()) {
		Resize(wanted);
		SetFirstRow(inFirst);
		LoadRows(0, wanted - 1, inFirst, inSelection);
		return;
	}
	if (inFirst == first && last == end)
		return;
	if (inFirst != first) {
		// From window 10 to 19 to rows 13 to 22 the offset is -3: the contents move by three
		// slots, and slots 7 to 9 take rows 20 to 22. To rows 8 to 17 it is 2, and slots 0 and 1
		// take rows 8 and 9.
		const int32_t offset = first - inFirst;
		ShiftRows(offset);
		if (offset < 0) // moving down: the last slots take the rows that entered
			LoadRows(fRowCount + offset, fRowCount - 1, inFirst + fRowCount + offset, inSelection);
		else
			LoadRows(0, offset - 1, inFirst, inSelection);
		SetFirstRow(inFirst);
	}
	// The slide worked with the old number of slots; the size changes only now. From 10 to 19 to
	// rows 13 to 25, the slide ends with row 22 in slot 9, and the three new slots take rows 23 to
	// 25.
	const int32_t slots = fRowCount;
	if (wanted != slots)
		Resize(wanted);
	if (wanted > slots)
		LoadRows(slots, wanted - 1, inFirst + slots, inSelection);
}

void VGridDataCache::LoadRows(int32_t inFirstSlot, int32_t inLastSlot, int32_t inFirstRow, const VGridSelectionContext& inSelection)
{
	if (!inSelection.IsValid())
		return;
	// The cut matters when the window moves up by more than its own size: LoadRange asks for more
	// slots than exist, and the rest are loaded after its resize.
	const int32_t lastSlot = std::min(inLastSlot, fRowCount - 1);
	if (lastSlot < inFirstSlot || inFirstSlot < 0)
		return;
	if (inSelection.IsCollection()) {
		LoadElements(inFirstSlot, lastSlot, inFirstRow, inSelection);
		return;
	}
	VDBTableContext* table = inSelection.GetTableContext();
	// Loading rows replaces the table's current record, so it is put aside and brought back at the
	// end, but only if the push succeeded.
	const bool pushed = table->PushRecord();
	for (int32_t slot = inFirstSlot; slot <= lastSlot; ++slot) {
		const int32_t row = inFirstRow + (slot - inFirstSlot);
		// A row that cannot be loaded shows nothing rather than another row's values.
		if (!inSelection.LoadRowRecord(row)) {
			ClearRow(slot);
			continue;
		}
		++fLoadedRows;
		if (fRowLoaded)
			fRowLoaded(row);
		// The values are read from the current record, so they must be stored before it is
		// unloaded.
		StoreRow(slot);
		(void)table->UnloadCurrentRecord(false);
	}
	if (pushed)
		(void)table->PopRecord();
}

void VGridDataCache::LoadElements(int32_t inFirstSlot, int32_t inLastSlot, int32_t inFirstRow, const VGridSelectionContext& inSelection)
{
	VDBLanguageContext* language = inSelection.GetLanguageContext();
	// The collection stays alive through the loads, whatever the rows' code does to it.
	VRefPtr<VJSONArray> collection(inSelection.GetCollection());
	if (!language || !collection)
		return;
	for (int32_t slot = inFirstSlot; slot <= inLastSlot; ++slot) {
		const int32_t row = inFirstRow + (slot - inFirstSlot);
		// The count is read again for each row, because code run for an earlier row may have
		// shortened the collection. The sign is tested before the cast.
		if (row < 0 || VSize(row) >= collection->GetCount()) {
			ClearRow(slot);
			continue;
		}
		// Each element is This for the columns' expressions; an element that is no object is
		// the "value" of one.
		const VJSONValue& element = collection->GetNth(VSize(row));
		VRefPtr<VJSONObject> object(element.GetObject());
		if (!object) {
			object.Adopt(new VJSONObject);
			object->SetProperty(VString("value"), element);
		}
		language->PushThisObject(object.Get());
		++fLoadedRows;
		if (fRowLoaded)
			fRowLoaded(row);
		StoreRow(slot);
		// Matches the push above, so that the next element does not find this one still in place.
		language->PopThisObject();
	}
}

void VGridDataCache::ReloadRow(int32_t inRow)
{
	if (fRowCount == 0 || inRow < fFirstRow || inRow >= fFirstRow + fRowCount)
		return;
	if (fRowLoaded)
		fRowLoaded(inRow);
	StoreRow(inRow - fFirstRow);
}

// Writes to the slot of every source, with an empty value where none can be had, so that a slot
// never goes on showing the row it held before. The guard stays held while the expressions run.
void VGridDataCache::StoreRow(int32_t inSlot)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	for (Source& source : fSources) {
		VDataSource* data = source.fData->GetDataSource(0);
		const auto* expression = dynamic_cast<const VGridDataExpression*>(source.fData);
		VValueSingle* value = nullptr;
		bool owned = false;
		if (data && (!expression || expression->IsValid())) {
			// An expression is evaluated again for the row's record.
			if (expression) {
				// Without the notification the source could answer with the value it computed for
				// the previous row.
				data->SetExecutionFrame(nullptr);
				data->NotifyChanged();
				// A property path reads its parents' values: they are computed again too.
				for (VRefPtr<VDataSource> parent(data->RetainParentSource(), false); parent; parent = VRefPtr<VDataSource>(parent->RetainParentSource(), false)) {
					parent->SetExecutionFrame(nullptr);
					parent->NotifyChanged();
				}
			}
			// An object is kept as an object (a row's meta information is read by property).
			if (data->GetKind(nullptr) == lkObject) {
				VJSONValue object;
				// A source of object kind that yields no object falls through to the ordinary
				// value below.
				if (data->GetJSONValue(object) == 0 && object.GetObject()) {
					source.fCache->StoreValueAt(inSlot, VGridCellValue(object.GetObject()));
					continue;
				}
			}
			if (data->GetVValue(value, owned) != 0)
				value = nullptr;
		}
		// Takes charge of a value the source handed over. It must outlive the next line, which
		// still reads the value to build the cell.
		std::unique_ptr<VValueSingle> kept(owned ? value : nullptr);
		source.fCache->StoreValueAt(inSlot, value ? VGridCellValue(*value) : VGridCellValue(VEmpty()));
	}
}

void VGridDataCache::ClearRow(int32_t inSlot)
{
	StBusy busy(fBusy);
	if (!busy.Entered())
		return;
	for (Source& source : fSources)
		source.fCache->StoreValueAt(inSlot, VGridCellValue(VEmpty()));
}
