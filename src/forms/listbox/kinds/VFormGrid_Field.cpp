#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridDataCache.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"
#include "forms/lists/VFormListContext.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "database/access/VDBTableContext.h"
#include "database/access/VSortLines.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

// The row made current by a click or a sort: loaded with its related one records, as a list
// form's row is.
constexpr sLONG kCurrentRowLoadMode = 2;
// The description's data kind of a named selection source.
constexpr sLONG kNamedSelectionDataKind = 2;

VString BagText(const VValueBag* inBag, const char* inName)
{
	VString text;
	if (inBag)
		(void)inBag->GetString(inName, text);
	return text;
}

} // namespace

VFormGrid_Field::VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption&)
	: VFormGrid_Rows(inContext, inDescription, inPage, inSource)
{
	ObjectDescriptionRecord* record = GetRecord();
	const VValueBag* root = record && record->fParts ? record->fParts->fBag.Get() : nullptr;
	const VValueBag* database = root ? root->GetUniqueElement("database") : nullptr;
	if (!database)
		return;
	fSelectionName = BagText(database, "selection_name");
	if (fSelectionName.IsEmpty())
		fSelectionName = BagText(root, "selection_name");
	// A table given names the source unless the description says it is a named selection.
	const bool hasTable = database->GetAttribute("table") != nullptr;
	fByName = root->GetLongOrDefault("data_kind", 0) == kNamedSelectionDataKind || (!hasTable && !fSelectionName.IsEmpty());
	fTableNumber = database->GetLongOrDefault("table", -1);
	fHighlightSet = BagText(database, "set_name");
}

VFormGrid_Field::~VFormGrid_Field() = default;

std::unique_ptr<VGridSelectionContext> VFormGrid_Field::MakeSelectionContext() const
{
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	if (!language)
		return nullptr;
	if (fByName)
		return std::make_unique<VGridSelectionContext>(language, fSelectionName);
	return std::make_unique<VGridSelectionContext>(language, fTableNumber);
}

void VFormGrid_Field::SetTableSource(int32_t inKind, int32_t inTable, const VString& inSelectionName, const VString& inHighlightSet)
{
	fDataCache.reset();
	fByName = inKind == 1;
	fTableNumber = inTable;
	fSelectionName = fByName ? inSelectionName : VString();
	fHighlightSet = inHighlightSet;
	fSelectionStamp = 0;
	fNamedPosition = 0;
	fForceRefresh = true;
	DeselectAllRows();
	RefreshRows();
}

void VFormGrid_Field::SetHighlightSetName(const VString& inName)
{
	fHighlightSet = inName;
	fForceRefresh = true;
}

void VFormGrid_Field::SetSelectionName(const VString& inName)
{
	fSelectionName = inName;
	fSelectionStamp = 0;
	fForceRefresh = true;
	RefreshRows();
}

bool VFormGrid_Field::SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef)
{
	if (inRow < 1 || inRow > GetRowCount())
		return false;
	SelectRow(inRow, kGridRowReplace, inRef);
	if (inScroll != 0 && !IsCellVisible(0, inRow, true))
		ScrollView(-1, (inRow - 1) * GetRowHeight(), true);
	return true;
}

void VFormGrid_Field::RefreshRows()
{
	++fRowRefreshes;
	++fReloadRequests;
	Invalidate();
}

void VFormGrid_Field::FinishLoading()
{
	VGridView* grid = GetGridView();
	if (fLoaded || !grid)
		return;
	fLoaded = true;
	fDataCache.reset();
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		const VGridData* old = column->GetData();
		if (!old)
			continue;
		// An expression keeps the text it was written with.
		const auto* expression = dynamic_cast<const VGridDataExpression*>(old);
		VString text = expression ? expression->GetText() : VString();
		if (text.IsEmpty())
			old->GetDataName(text);
		VRefPtr<VGridData> data(MakeGridDataFromText(text, false), false);
		if (!data)
			continue;
		data->SetDeclaredType(old->GetDeclaredType());
		column->SetData(data.Get());
		data->Resolve(this);
	}
}

// --- Row window

std::vector<VGridData*> VFormGrid_Field::GetColumnData() const
{
	std::vector<VGridData*> data;
	const VGridView* grid = GetGridView();
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i)
		data.push_back(grid->GetGridColumn(i)->GetData());
	return data;
}

void VFormGrid_Field::MakeDataCache()
{
	fDataCache = std::make_unique<VGridDataCache>();
	fDataCache->SetRowLoaded([this](int32_t inRow) { RowLoaded(inRow); });
	for (VGridData* data : GetColumnData())
		fDataCache->AddColumnData(data);
}

void VFormGrid_Field::RowLoaded(int32_t inRow)
{
	saisierec* form = GetSaisierec();
	if (fSuppressDisplayEvents != 0 || !form)
		return;
	form->SetDisplayedRow(inRow + 1);
	(void)SignalEvent(kFormEventDisplayDetail);
	form->SetDisplayedRow(0);
}

void VFormGrid_Field::LoadWindowForRows(int32_t inFirst, int32_t inLast, const VGridSelectionContext& inSelection)
{
	const VGridView* grid = GetGridView();
	if (!grid || !fDataCache || !fDataCache->HasSources() || !inSelection.IsValid() || inLast < inFirst)
		return;
	const int32_t count = inSelection.GetRowCount();
	int32_t window = 2 * grid->GetVisibleRowCapacity();
	if (count < window)
		window = count;
	if (window == 0)
		return;
	int32_t first = inFirst - (window + inFirst - inLast - 1) / 2;
	if (first < 0)
		first = 0;
	else if (first + window - 1 > count - 1)
		first = count - window;
	fDataCache->LoadRange(first, first + window - 1, inSelection);
}

void VFormGrid_Field::GetVisibleRows(int32_t& outFirst, int32_t& outLast, const VGridSelectionContext& inSelection) const
{
	outFirst = outLast = 0;
	const VGridView* grid = GetGridView();
	const int32_t capacity = grid ? grid->GetVisibleRowCapacity() : 0;
	if (capacity < 1 || !inSelection.IsValid())
		return;
	outFirst = std::max(0, int32_t(grid->GetPaneTopRow()) - 1);
	outLast = std::min(outFirst + capacity - 1, inSelection.GetRowCount() - 1);
}

void VFormGrid_Field::ReloadVisibleRows(const VGridSelectionContext& inSelection)
{
	if (!fDataCache || !fDataCache->HasSources())
		return;
	fDataCache->Reset();
	int32_t first = 0;
	int32_t last = 0;
	GetVisibleRows(first, last, inSelection);
	LoadWindowForRows(first, last, inSelection);
}

int32_t VFormGrid_Field::GetWindow(int32_t& outFirst, int32_t& outLast) const
{
	if (!fDataCache) {
		outFirst = outLast = -1;
		return 0;
	}
	return fDataCache->GetRange(outFirst, outLast);
}

int64_t VFormGrid_Field::GetLoadedRowCount() const { return fDataCache ? fDataCache->GetLoadedRowCount() : 0; }

int32_t VFormGrid_Field::PaneScrollDone(double, double)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!fDataCache || !fDataCache->HasSources() || !selection)
		return kGridAnswerHandled;
	int32_t first = 0;
	int32_t last = 0;
	GetVisibleRows(first, last, *selection);
	int32_t windowFirst = 0;
	int32_t windowLast = 0;
	if (fDataCache->GetRange(windowFirst, windowLast) > 0 && first >= windowFirst && last <= windowLast && !fDataCache->HasEmptyColumnCache())
		return kGridAnswerHandled;
	LoadWindowForRows(first, last, *selection);
	return kGridAnswerHandled;
}

// --- Refresh pass and current row

bool VFormGrid_Field::SynchronizeWithData(bool& outRedrawn, int32_t inExtra)
{
	outRedrawn = false;
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	// Without a language to read records with, the rows are those the list box was given.
	if (!GetGridView() || !selection)
		return VFormGrid_Rows::SynchronizeWithData(outRedrawn, inExtra);
	FinishLoading();
	if (!fDataCache || !fDataCache->ListsSources(GetColumnData())) {
		MakeDataCache();
		++fReloadRequests;
	}
	const int32_t count = selection->IsValid() ? selection->GetRowCount() : 0;
	const uint32_t stamp = selection->IsValid() ? selection->GetStamp() : 0;
	bool sourceModified = std::exchange(fForceRefresh, false);
	if (stamp != fSelectionStamp) {
		fSelectionStamp = stamp;
		sourceModified = true;
	}
	if (sourceModified || count != GetRowCount()) {
		SetRowCount(count);
		// Another selection: its rows are not the ones highlighted.
		DeselectAllRows();
		sourceModified = true;
	}
	if (!sourceModified && fReloadRequests < 1 && (count == 0 || !fDataCache->HasEmptyColumnCache()))
		return false;
	if (count > 0) {
		fSuppressDisplayEvents = inExtra;
		ReloadVisibleRows(*selection);
		fSuppressDisplayEvents = 0;
	} else {
		fDataCache->Reset();
	}
	fReloadRequests = 0;
	return true;
}

void VFormGrid_Field::SetCurrentRow(int32_t inRow, bool)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection || !selection->IsValid() || inRow < 1 || inRow > selection->GetRowCount())
		return;
	if (fByName) {
		fNamedPosition = inRow - 1;
		return;
	}
	VDBTableContext* table = selection->GetTableContext();
	if (table->GetPositionInSelection() != inRow - 1)
		(void)table->GoToSelectedRecord(inRow - 1, kCurrentRowLoadMode);
}

int32_t VFormGrid_Field::GetCurrentPosition() const
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection || !selection->IsValid())
		return 0;
	return fByName ? fNamedPosition : selection->GetCurrentPosition();
}

bool VFormGrid_Field::DoSortRows(const std::vector<GridSortKey>& inKeys)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	const VGridView* grid = GetGridView();
	if (!selection || !grid || fByName || !selection->IsValid() || inKeys.empty())
		return false;
	VDBTableContext* table = selection->GetTableContext();
	VSortLines& lines = table->GetPendingSortLines();
	lines.Clear();
	for (const GridSortKey& key : inKeys) {
		const auto* field = dynamic_cast<const VGridDataField*>(grid->GetGridColumn(key.fColumn)->GetData());
		int16_t number = -1;
		VDBQzTableProxy* proxy = field && key.fDirection != 0 ? field->GetTableAndField(number) : nullptr;
		if (proxy)
			(void)lines.AddField(proxy, number, key.fDirection == 1 ? 1 : 0, lines.CountLines() + 1);
	}
	if (lines.CountLines() == 0)
		return false;
	// The highlighted records stay highlighted at their new rows.
	std::vector<int32_t> highlighted;
	const std::vector<bool>& selected = GetSelectedRows();
	for (size_t row = 0; row < selected.size(); ++row)
		if (selected[row])
			highlighted.push_back(selection->RowToRecord(int32_t(row)));
	const bool sorted = table->SortSelection(lines);
	lines.Clear();
	(void)table->GoToSelectedRecord(0, kCurrentRowLoadMode);
	std::vector<bool> moved(selected.size(), false);
	for (const int32_t record : highlighted) {
		const int32_t position = record >= 0 ? table->GetPositionOfRecord(record) : -1;
		if (position >= 0 && size_t(position) < moved.size())
			moved[size_t(position)] = true;
	}
	TakeSelectedRows(std::move(moved));
	// The same records in another order: the window loads again, the highlight stays.
	fSelectionStamp = selection->GetStamp();
	++fReloadRequests;
	return sorted;
}
