/*
 * Keeps which records a list box shows (a table's selection or a named set) and counts its
 * refreshes, while rows, selection and scrolling come from the base class. The source is first
 * read from the record's bag, and SetTableSource can replace it later.
 */
#include "forms/standins/VFormGrid.h"

#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VValueBag.h"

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
	// BagText answers an empty text for a null bag, so a record without parts ends up with kind 0.
	fSetName = BagText(root, "selection_name");
	fSourceKind = fSetName.IsEmpty() ? 0 : 1;
}

void VFormGrid_Field::SetTableSource(int32_t inKind, int32_t inTable, const VString& inSetName, const VString& inHighlightSet)
{
	fSourceKind = inKind == 1 ? 1 : 0;
	fTable = inTable;
	fSetName = fSourceKind == 1 ? inSetName : VString();
	fHighlightSet = inHighlightSet;
	// Rows are selected by position, and a position means another record once the source changes.
	DeselectAllRows();
	RefreshRows();
}

bool VFormGrid_Field::SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef)
{
	if (inRow < 1 || inRow > GetRowCount())
		return false;
	SelectRow(inRow, kGridRowReplace, inRef);
	// Row 5 at a height of 20 scrolls to 80, the top of that row.
	if (inScroll != 0 && !IsCellVisible(0, inRow, true))
		ScrollView(-1, (inRow - 1) * GetRowHeight(), true);
	return true;
}

void VFormGrid_Field::RefreshRows()
{
	++fRowRefreshes;
	Invalidate();
}
