/*
 * Builds the field rows' pop-up menus and reads the user's choice back out of them. Each numbered
 * entry's command ID is a prefix followed by its number. A Make function builds the menu without
 * showing it; the matching PopUp function shows it, checks the prefix of the chosen command and
 * turns the digits after it into a position, kind or format number. The numbering in the Make
 * function and the decoding in its PopUp function must therefore change together. The hit test and
 * the row tip at the end share nothing with the menus.
 */
#include "importexport/editor/FieldMenu.h"

#include "importexport/engine/IE_Item.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/TreeListMenus.h"

#include <iterator>
#include <vector>

using namespace ulmo;

namespace {

// MakeFieldMenu writes this prefix, and ResolveFieldMenuCommand searches by it and strips it
// again.
const VString kItemPrefix("ieItem");

VString ListText(sLONG inList, sLONG inIndex)
{
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	return text;
}

// The kinds of the value-type menu in its order, and the index of each one's name in the
// localization group "FieldType".
struct FieldTypeItem {
	sWORD fKind;
	size_t fName;
};
// An entry's place here, plus one, is its menu item number, so reordering the table reorders the
// menu. The name indexes do not follow that order: kIEKindFloat is item 4 but takes name 11, and
// no entry uses name 9.
constexpr FieldTypeItem kFieldTypeItems[kIEFieldTypeMenuItems] = { { kIEKindAlpha, 0 }, { kIEKindText, 1 }, { kIEKindReal, 2 }, { kIEKindFloat, 11 }, { kIEKindInteger, 3 },
	{ kIEKindLong, 4 }, { kIEKindLong64, 12 }, { kIEKindDate, 5 }, { kIEKindTime, 6 }, { kIEKindBoolean, 7 }, { kIEKindPicture, 8 }, { kIEKindBlob, 10 } };

const VString kFieldTypePrefix("ieType");

} // namespace

int32_t FieldTypeToMenuItem(sWORD inKind)
{
	// Items count from 1, which leaves 0 free to mean that the kind is not in the table.
	for (size_t i = 0; i < std::size(kFieldTypeItems); ++i)
		if (kFieldTypeItems[i].fKind == inKind)
			return int32_t(i + 1);
	return 0;
}

sWORD MenuItemToFieldType(int32_t inItem)
{
	// The range is tested before the subtraction, so 0, a negative number or 13 gives -1 and never
	// indexes the table.
	return inItem >= 1 && inItem <= kIEFieldTypeMenuItems ? kFieldTypeItems[size_t(inItem - 1)].fKind : sWORD(-1);
}

std::unique_ptr<VContextualMenu> MakeFieldTypeMenu(sWORD inKind)
{
	std::vector<VString> names;
	// Without a manager the names stay empty, and each item below is then titled with its number.
	if (VQzLocalizationManager* manager = GetApplicationLocalizationManager())
		(void)manager->GetOrderedStringsOfGroup(VString("FieldType"), names);
	auto menu = std::make_unique<VContextualMenu>(VString("ImportExportContextualMenu"));
	auto* shown = new VMenu();
	// This is 0 for a kind outside the table. Items start at 1, so then none is checked.
	const int32_t checked = FieldTypeToMenuItem(inKind);
	for (size_t i = 0; i < std::size(kFieldTypeItems); ++i) {
		const size_t name = kFieldTypeItems[i].fName;
		VString number;
		number.AppendLong(sLONG(i + 1));
		// A name index past the end of the group falls back to the number: with only 11 names
		// loaded, kIEKindFloat needs index 11 and is shown as "4".
		auto* item = new VMenuItem(kMenuItemCommand, name < names.size() ? names[name] : number);
		item->SetCommandID(kFieldTypePrefix + number);
		item->SetChecked(int32_t(i + 1) == checked);
		// The delegate is a plain pointer to the menu. Returning the unique_ptr moves ownership
		// but not the object, so the pointer still holds for the caller.
		item->SetDelegate(menu.get());
		shown->AppendItem(item);
	}
	menu->AddMenu(VString("types"), shown);
	return menu;
}

sWORD PopUpFieldTypeMenu(sWORD inKind, const VPoint& inWhere, const VWindow* inWindow)
{
	std::unique_ptr<VContextualMenu> menu = MakeFieldTypeMenu(inKind);
	if (!menu->Show(inWhere, inWindow, 0))
		return -1;
	const VString& chosen = menu->GetSelectedCommandID();
	if (!chosen.BeginsWith(kFieldTypePrefix))
		return -1;
	VString digits;
	// Positions in a VString count from 1: for "ieType12" the prefix is 6 long, so the digits
	// start at 7 and 2 characters are taken.
	chosen.GetSubString(kFieldTypePrefix.GetLength() + 1, chosen.GetLength() - kFieldTypePrefix.GetLength(), digits);
	return MenuItemToFieldType(digits.GetLong());
}

std::unique_ptr<VContextualMenu> MakeFormatMenu(sWORD inKind, const std::vector<VString>& inFormats, sLONG& outOffset)
{
	// PopUpFormatMenu holds its own copy of this prefix; the two must stay equal or no choice is
	// recognised.
	static const VString kFormatPrefix("ieFormat");
	auto menu = std::make_unique<VContextualMenu>(VString("ImportExportContextualMenu"));
	auto* shown = new VMenu();
	sLONG number = 0;
	// The number is raised before it is used, so the first entry added is "ieFormat1".
	auto add = [&](const VString& inText) {
		VString command = kFormatPrefix;
		command.AppendLong(++number);
		auto* item = new VMenuItem(kMenuItemCommand, inText);
		item->SetCommandID(command);
		item->SetDelegate(menu.get());
		shown->AppendItem(item);
	};
	outOffset = 0;
	const bool textOrNumber = inKind == kIEKindAlpha || inKind == kIEKindText || inKind == kIEKindReal || inKind == kIEKindInteger || inKind == kIEKindLong || inKind == kIEKindLong64;
	if (textOrNumber) {
		add(ListText(440, 11));
		shown->AppendItem(new VMenuItem(kMenuItemSeparator));
		// The separator uses up a number too. The first format is then "ieFormat3", and 3 less the
		// offset of 2 gives 1, its place among the formats.
		++number;
		outOffset = 2;
	}
	for (const VString& format : inFormats)
		add(format);
	menu->AddMenu(VString("formats"), shown);
	return menu;
}

// outOffset is set while the menu is built, so it is valid even when 0 is returned because nothing
// was chosen.
sLONG PopUpFormatMenu(sWORD inKind, const std::vector<VString>& inFormats, const VPoint& inWhere, const VWindow* inWindow, sLONG& outOffset)
{
	static const VString kFormatPrefix("ieFormat");
	std::unique_ptr<VContextualMenu> menu = MakeFormatMenu(inKind, inFormats, outOffset);
	if (!menu->Show(inWhere, inWindow, 0))
		return 0;
	const VString& chosen = menu->GetSelectedCommandID();
	if (!chosen.BeginsWith(kFormatPrefix))
		return 0;
	VString digits;
	chosen.GetSubString(kFormatPrefix.GetLength() + 1, chosen.GetLength() - kFormatPrefix.GetLength(), digits);
	return digits.GetLong();
}

std::unique_ptr<VContextualMenu> MakeFieldMenu(const VTree* inFieldList, bool inWithNone, bool inForExport)
{
	// PopUpFieldMenu takes the null menu as nothing chosen and shows nothing.
	if (!inFieldList || inFieldList->GetCount() == 0)
		return nullptr;
	auto menu = std::make_unique<VContextualMenu>(VString("ImportExportContextualMenu"));
	auto* shown = new VMenu();
	if (inWithNone) {
		auto* none = new VMenuItem(kMenuItemCommand, inForExport ? ListText(1095, 58) : ListText(440, 10));
		// These IDs lack the "ieItem" prefix, so they cannot be mistaken for a field's position.
		none->SetCommandID(VString(inForExport ? "NoExport" : "NoImport"));
		none->SetDelegate(menu.get());
		shown->AppendItem(none);
		shown->AppendItem(new VMenuItem(kMenuItemSeparator));
	}
	// Only list items are counted. The no-field entry and its separator are left out, so a field
	// has the same number with or without them.
	int32_t counter = 0;
	VTreeItemIterator it(inFieldList);
	for (const VTreeItem* item = it.Current(); item; item = it.Next()) {
		++counter;
		shown->AppendItem(MakeMenuItemFromTreeItem(item, nullptr, nullptr, nullptr, kItemPrefix, menu.get(), counter, -1, 1));
	}
	menu->AddMenu(VString("fields"), shown);
	return menu;
}

sLONG ResolveFieldMenuCommand(const VTree* inFieldList, const VString& inCommand, sWORD& outTable, sWORD& outField)
{
	// Cleared first, so that a return of 0 leaves no earlier table or field behind.
	outTable = 0;
	outField = 0;
	const VTreeItem* item = inFieldList ? FindTreeItemOfMenuCommand(inFieldList, inCommand, kItemPrefix) : nullptr;
	if (!item)
		return 0;
	// A list item carries its table number in the user data pointer itself, not in memory it
	// points to, and its field number as its reference.
	outTable = sWORD(reinterpret_cast<intptr_t>(item->GetUserData()));
	outField = sWORD(item->GetReference());
	VString digits;
	inCommand.GetSubString(kItemPrefix.GetLength() + 1, inCommand.GetLength() - kItemPrefix.GetLength(), digits);
	return digits.GetLong();
}

sLONG PopUpFieldMenu(const VTree* inFieldList, const VPoint& inWhere, sWORD& outTable, sWORD& outField, bool inWithNone, bool inForExport, const VWindow* inWindow)
{
	outTable = 0;
	outField = 0;
	std::unique_ptr<VContextualMenu> menu = MakeFieldMenu(inFieldList, inWithNone, inForExport);
	if (!menu || !menu->Show(VPoint{ inWhere.fX - 20, inWhere.fY - 10 }, inWindow, 0))
		return 0;
	const VString& chosen = menu->GetSelectedCommandID();
	// Tested before resolving, because ResolveFieldMenuCommand gives 0 for these commands and the
	// caller could not tell "no field" from a dismissed menu.
	if (chosen == VString("NoImport") || chosen == VString("NoExport"))
		return -1;
	return ResolveFieldMenuCommand(inFieldList, chosen, outTable, outField);
}

EIERowPart HitTestRowPart(int32_t inWidth, int32_t inLineHeight, const VPoint& inPoint)
{
	// The edges are tested first and count at any height. In a row 100 wide, x below 4 is the left
	// edge, above 96 the right edge, 20 to 79 the name and 80 to 95 the button. The strip from 4
	// to 19 is elsewhere.
	if (inPoint.fX < 4)
		return kIERowLeftEdge;
	if (inPoint.fX > inWidth - 4)
		return kIERowRightEdge;
	// Left and top belong to the box, right and bottom do not, so the name and the button meet at
	// inWidth - 20 without overlapping.
	auto inside = [&](double inLeft, double inTop, double inRight, double inBottom) { return inPoint.fX >= inLeft && inPoint.fX < inRight && inPoint.fY >= inTop && inPoint.fY < inBottom; };
	if (inside(20, 4, inWidth - 20, 4 + inLineHeight))
		return kIERowName;
	if (inside(inWidth - 20, 4, inWidth - 4, 20))
		return kIERowMenuButton;
	return kIERowElsewhere;
}

VString GetFullNameTip(const IE_Field& inRow, const IE_Structure* inStructure, const VString& inUnmapped)
{
	if (!inRow.GetItem().IsMapped())
		return inUnmapped;
	VString tip;
	inRow.GetItemName(inStructure, tip, true, true);
	return tip;
}
