#include "forms/standins/VFormGrid.h"

#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr int32_t kDefaultRowHeight = 20;

VString BagText(const VValueBag* inBag, const char* inName)
{
	VString text;
	if (inBag)
		(void)inBag->GetString(inName, text);
	return text;
}

} // namespace

VFormGrid::VFormGrid(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{
	ObjectDescriptionRecord* record = GetRecord();
	const VValueBag* root = record && record->fParts ? record->fParts->fBag.Get() : nullptr;
	const VValueBag* view = root ? root->GetUniqueElement("view") : nullptr;
	if (!view)
		return;
	if (const VValueBag* height = view->GetUniqueElement("rows_dynamic_height"))
		fRowHeight = std::max<sLONG>(1, height->GetLongOrDefault("dh_height", kDefaultRowHeight));
	for (VIndex i = 1; i <= view->GetElementsCount("column"); ++i) {
		const VValueBag* bag = view->GetNthElement("column", i);
		Column column;
		column.fName = BagText(bag, "object_name");
		column.fHeaderName = BagText(bag ? bag->GetUniqueElement("header") : nullptr, "object_name");
		column.fFooterName = BagText(bag ? bag->GetUniqueElement("footer") : nullptr, "object_name");
		column.fWidth = bag ? bag->GetLongOrDefault("width", 0) : 0;
		fColumns.push_back(column);
	}
}

VFormGrid::~VFormGrid() = default;

VIObj VFormGrid::MakeWidgetPaintObject() const
{
	VIObj object = VFormObject::MakeWidgetPaintObject();
	object.fScrollInfo = &fScroll;
	return object;
}

// --- Row state

void VFormGrid::ApplyRowState(const GridRowState& inState)
{
	SetRowCount(inState.fRowCount);
	fRowHeight = std::max(1, inState.fRowHeight);
	fScrollY = std::max(0.0, inState.fScrollY);
	Invalidate();
}

void VFormGrid::SetRowCount(int32_t inCount)
{
	fRowCount = std::max(0, inCount);
	fSelected.resize(size_t(fRowCount), false);
}

// --- Rows

void VFormGrid::SelectRow(int32_t inRow, int32_t inAction, const VFormObjectRef*)
{
	if (inRow < 0 || inRow > fRowCount)
		return;
	const bool on = inAction != kGridRowRemove;
	if (inAction == kGridRowReplace)
		std::fill(fSelected.begin(), fSelected.end(), false);
	if (inRow == 0)
		std::fill(fSelected.begin(), fSelected.end(), on);
	else
		fSelected[size_t(inRow - 1)] = on;
	Invalidate();
}

bool VFormGrid::IsRowSelected(int32_t inRow) const { return inRow >= 1 && inRow <= fRowCount && fSelected[size_t(inRow - 1)]; }

int32_t VFormGrid::GetCurrentRow() const
{
	auto found = std::find(fSelected.begin(), fSelected.end(), true);
	return found == fSelected.end() ? 0 : int32_t(found - fSelected.begin()) + 1;
}

void VFormGrid::DeselectAllRows()
{
	std::fill(fSelected.begin(), fSelected.end(), false);
	Invalidate();
}

// --- View

void VFormGrid::ScrollView(int32_t inHorizontal, int32_t inVertical, bool inRedraw)
{
	const int32_t viewHeight = std::max(0, int32_t(fRect.fBottom) - fRect.fTop - fHeaderHeight - fFooterHeight);
	const double maxY = std::max(0.0, double(fRowCount) * fRowHeight - viewHeight);
	if (inHorizontal >= 0)
		fScrollX = inHorizontal;
	if (inVertical >= 0)
		fScrollY = std::min(double(inVertical), maxY);
	if (inRedraw)
		Invalidate();
}

bool VFormGrid::IsCellVisible(int32_t inColumn, int32_t inRow, bool inWholly) const
{
	if (inRow < 1 || inRow > fRowCount || inColumn < 0 || inColumn > int32_t(fColumns.size()))
		return false;
	const double viewHeight = std::max(0, int32_t(fRect.fBottom) - fRect.fTop - fHeaderHeight - fFooterHeight);
	const double top = double(inRow - 1) * fRowHeight - fScrollY;
	const double bottom = top + fRowHeight;
	return inWholly ? top >= 0 && bottom <= viewHeight : bottom > 0 && top < viewHeight;
}

void VFormGrid::RefreshView()
{
	++fViewRefreshes;
	Invalidate();
}

// --- Columns

bool VFormGrid::DesignatesListBox(const VFormObjectRef* inRef) const { return !inRef || VFormObject::MatchesRef(*inRef); }

bool VFormGrid::MatchesRef(const VFormObjectRef& inRef) const { return VFormObject::MatchesRef(inRef) || !FindColumns(&inRef).empty(); }

std::vector<int32_t> VFormGrid::FindColumns(const VFormObjectRef* inRef) const
{
	std::vector<int32_t> found;
	const bool all = DesignatesListBox(inRef);
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& column = fColumns[i];
		const VString& pattern = inRef ? inRef->GetName() : VString();
		const bool named = inRef && !inRef->IsByPointer() && !inRef->IsByVariable() && !pattern.IsEmpty()
			&& ((!column.fName.IsEmpty() && column.fName.EqualToString_Like(pattern)) || (!column.fHeaderName.IsEmpty() && column.fHeaderName.EqualToString_Like(pattern))
				|| (!column.fFooterName.IsEmpty() && column.fFooterName.EqualToString_Like(pattern)));
		if (all || named)
			found.push_back(int32_t(i + 1));
	}
	return found;
}

bool VFormGrid::SetColumnWidth(int32_t inWidth, int32_t inMin, int32_t inMax, const VFormObjectRef* inRef)
{
	const std::vector<int32_t> columns = FindColumns(inRef);
	for (int32_t index : columns) {
		Column& column = fColumns[size_t(index - 1)];
		column.fMinWidth = std::max(0, inMin);
		column.fMaxWidth = std::max(0, inMax);
		int32_t width = std::max(0, inWidth);
		if (column.fMinWidth > 0)
			width = std::max(width, column.fMinWidth);
		if (column.fMaxWidth > 0)
			width = std::min(width, column.fMaxWidth);
		column.fWidth = width;
	}
	if (!columns.empty())
		Invalidate();
	return !columns.empty();
}

bool VFormGrid::SetHeaderFooterHeight(int32_t inHeight, int32_t inUnit, int32_t inWhich, const VFormObjectRef*)
{
	if (inHeight < 0 || (inWhich != 0 && inWhich != 1))
		return false;
	const int32_t pixels = inUnit == 1 ? inHeight * fRowHeight : inHeight;
	(inWhich == 0 ? fHeaderHeight : fFooterHeight) = pixels;
	Invalidate();
	return true;
}

void VFormGrid::SetRowArray(int32_t inProperty, VDataSource* inArray, const VFormObjectRef*)
{
	std::erase_if(fRowArrays, [&](const auto& inEntry) { return inEntry.first == inProperty; });
	if (inArray)
		fRowArrays.emplace_back(inProperty, VRefPtr<VDataSource>(inArray));
	Invalidate();
}

VDataSource* VFormGrid::GetRowArray(int32_t inProperty) const
{
	for (const auto& entry : fRowArrays)
		if (entry.first == inProperty)
			return entry.second.Get();
	return nullptr;
}

bool VFormGrid::SortByColumns(const std::vector<GridSortKey>& inKeys)
{
	for (const GridSortKey& key : inKeys)
		if (key.fColumn < 1 || key.fColumn > int32_t(fColumns.size()) || key.fDirection < 0 || key.fDirection > 2)
			return false;
	fSortKeys = inKeys;
	Invalidate();
	return true;
}

void VFormGrid::SetGridLines(bool inHorizontal, bool inVertical, const VFormObjectRef*)
{
	fHorizontalLines = inHorizontal;
	fVerticalLines = inVertical;
	Invalidate();
}

void VFormGrid::SetGridLineColors(int32_t inHorizontal, int32_t inVertical, const VFormObjectRef*)
{
	fHorizontalColor = inHorizontal;
	fVerticalColor = inVertical;
	Invalidate();
}

// --- Kinds

VFormGrid_Array::VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption)
	: VFormGrid(inContext, inDescription, inPage, inSource)
{
	if (inOption.fLinked && inOption.fLinkKey != -1 && inContext) {
		fLinkKey = inOption.fLinkKey;
		inContext->GetLinkManager(fLinkKey)->AddMember(this);
	}
}

VFormGrid_Array::~VFormGrid_Array()
{
	if (fLinkKey != -1 && fContext)
		if (VFOLinkManager* manager = fContext->FindLinkManager(fLinkKey))
			manager->RemoveMember(this);
}

VFormGrid_Field::VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption&)
	: VFormGrid(inContext, inDescription, inPage, inSource)
{
	ObjectDescriptionRecord* record = GetRecord();
	const VValueBag* root = record && record->fParts ? record->fParts->fBag.Get() : nullptr;
	const VValueBag* database = root ? root->GetUniqueElement("database") : nullptr;
	if (database) {
		fTable = database->GetLongOrDefault("table", 0);
		fHighlightSet = BagText(database, "set_name");
	}
	fSetName = BagText(root, "selection_name");
	fSourceKind = fSetName.IsEmpty() ? 0 : 1;
}

void VFormGrid_Field::SetTableSource(int32_t inKind, int32_t inTable, const VString& inSetName, const VString& inHighlightSet)
{
	fSourceKind = inKind == 1 ? 1 : 0;
	fTable = inTable;
	fSetName = fSourceKind == 1 ? inSetName : VString();
	fHighlightSet = inHighlightSet;
	DeselectAllRows();
	RefreshRows();
}

bool VFormGrid_Field::SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef)
{
	if (inRow < 1 || inRow > fRowCount)
		return false;
	SelectRow(inRow, kGridRowReplace, inRef);
	if (inScroll != 0 && !IsCellVisible(0, inRow, true))
		ScrollView(-1, (inRow - 1) * fRowHeight, true);
	return true;
}

void VFormGrid_Field::RefreshRows()
{
	++fRowRefreshes;
	Invalidate();
}
