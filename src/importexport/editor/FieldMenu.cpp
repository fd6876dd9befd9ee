#include "importexport/editor/FieldMenu.h"

#include "importexport/engine/IE_Item.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/TreeListMenus.h"

using namespace ulmo;

namespace {

const VString kItemPrefix("ieItem");

VString ListText(sLONG inList, sLONG inIndex)
{
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	return text;
}

} // namespace

std::unique_ptr<VContextualMenu> MakeFieldMenu(const VTree* inFieldList, bool inWithNone, bool inForExport)
{
	if (!inFieldList || inFieldList->GetCount() == 0)
		return nullptr;
	auto menu = std::make_unique<VContextualMenu>(VString("ImportExportContextualMenu"));
	auto* shown = new VMenu();
	if (inWithNone) {
		auto* none = new VMenuItem(kMenuItemCommand, inForExport ? ListText(1095, 58) : ListText(440, 10));
		none->SetCommandID(VString(inForExport ? "NoExport" : "NoImport"));
		none->SetDelegate(menu.get());
		shown->AppendItem(none);
		shown->AppendItem(new VMenuItem(kMenuItemSeparator));
	}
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
	outTable = 0;
	outField = 0;
	const VTreeItem* item = inFieldList ? FindTreeItemOfMenuCommand(inFieldList, inCommand, kItemPrefix) : nullptr;
	if (!item)
		return 0;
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
	if (chosen == VString("NoImport") || chosen == VString("NoExport"))
		return -1;
	return ResolveFieldMenuCommand(inFieldList, chosen, outTable, outField);
}

EIERowPart HitTestRowPart(int32_t inWidth, int32_t inLineHeight, const VPoint& inPoint)
{
	if (inPoint.fX < 4)
		return kIERowLeftEdge;
	if (inPoint.fX > inWidth - 4)
		return kIERowRightEdge;
	auto inside = [&](double inLeft, double inTop, double inRight, double inBottom) { return inPoint.fX >= inLeft && inPoint.fX < inRight && inPoint.fY >= inTop && inPoint.fY < inBottom; };
	if (inside(20, 4, inWidth - 20, 4 + inLineHeight))
		return kIERowName;
	if (inside(inWidth - 20, 4, inWidth - 4, 20))
		return kIERowMenuButton;
	return kIERowElsewhere;
}

VString GetFullNameTip(const IE_Field& inRow, sLONG inFieldLength)
{
	VString tip = inRow.GetTitle();
	if (inRow.GetKind() == kIEKindAlpha && inFieldLength > 0) {
		tip += " (";
		tip.AppendLong(inFieldLength);
		tip += ")";
	}
	return tip;
}
