#include "forms/standins/VFormGrid.h"

#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormContext.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VValueBag.h"

#include <algorithm>

using namespace ulmo;

namespace {

VString BagText(const VValueBag* inBag, const char* inName)
{
	VString text;
	if (inBag)
		(void)inBag->GetString(inName, text);
	return text;
}

} // namespace

// --- Rows

VFormGrid_Rows::VFormGrid_Rows(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormGrid(inContext, inDescription, inPage, inSource)
{
	BuildGridView();
}

void VFormGrid_Rows::ClearSelection(bool)
{
	std::fill(fSelected.begin(), fSelected.end(), false);
	Invalidate();
}

void VFormGrid_Rows::SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool)
{
	const int32_t first = std::max(inFirst, 1);
	const int32_t last = std::min(int32_t(fSelected.size()), inFirst + inCount - 1);
	if (inMode == kGridRowReplace)
		std::fill(fSelected.begin(), fSelected.end(), false);
	for (int32_t row = first; row <= last; ++row)
		fSelected[size_t(row - 1)] = inMode != kGridRowRemove;
	Invalidate();
}

bool VFormGrid_Rows::IsRowSelected(int32_t inRow) const { return inRow >= 1 && inRow <= int32_t(fSelected.size()) && fSelected[size_t(inRow - 1)]; }

int32_t VFormGrid_Rows::CountSelectedRows() const { return int32_t(std::count(fSelected.begin(), fSelected.end(), true)); }

bool VFormGrid_Rows::SynchronizeWithData(bool& outRedrawn, int32_t)
{
	const size_t count = size_t(GetRowCount());
	outRedrawn = fSelected.size() != count;
	fSelected.resize(count, false);
	if (outRedrawn)
		Invalidate();
	return outRedrawn;
}

// --- Kinds

VFormGrid_Array::VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption)
	: VFormGrid_Rows(inContext, inDescription, inPage, inSource)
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
	: VFormGrid_Rows(inContext, inDescription, inPage, inSource)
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
	Invalidate();
}
