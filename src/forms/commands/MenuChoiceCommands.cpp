// The language's menu commands that deal with a choice: the last chosen item (152, 1005),
// pop-up menus (542, 1006) and the internal menu commands (1338, 1481, 1486).

#include "forms/commands/MenuCommands.h"

#include "language/datasources/VDataSource.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VTreeMenuContextualResults.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// The chosen item as the menu manager resolves it: the result of 152 and the two texts.
struct StChosenItem {
	int32_t fNumber = 0;
	VString fItemReference; // 1005's
	VString fMenuReference; // 152's variable
};

StChosenItem ResolveLastChosenItem(CommandCallBlock& ioBlock)
{
	StChosenItem chosen;
	// Only code run as a method or as statements of the kinds 0, 18 and 20 sees the choice
	// (not a formula evaluated for a query, a selection or a form).
	const int32_t kind = ioBlock.frame ? ioBlock.frame->GetCallerValue() : 0;
	if (kind != 0 && kind != 18 && kind != 20)
		return chosen;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const int32_t selection = context ? context->GetMenuSelection() : 0;
	if (selection == 0)
		return chosen;
	chosen.fNumber = selection;
	if (!GetTreeMenuManager())
		return chosen;
	const sLONG menu = int16_t(uint32_t(selection) >> 16);
	const sLONG item = int16_t(uint32_t(selection) & 0xFFFF);
	const sLONG position = ResolveChosenMenu(menu, item, chosen.fItemReference, chosen.fMenuReference, true);
	if (position != 0 || !chosen.fMenuReference.IsEmpty())
		chosen.fNumber = int32_t((uint32_t(position) << 16) | (uint32_t(selection) & 0xFFFF));
	return chosen;
}

// 152: menu * 65536 + item; the variable gets the chosen menu's reference.
void MenuChoiceLast(CommandCallBlock& ioBlock)
{
	const StChosenItem chosen = ResolveLastChosenItem(ioBlock);
	if (ioBlock.count >= 1)
		SetParamString(ioBlock, 1, chosen.fMenuReference);
	SetResultLong(ioBlock, chosen.fNumber);
}

// 1005
void MenuChoiceReference(CommandCallBlock& ioBlock) { SetResultString(ioBlock, ResolveLastChosenItem(ioBlock).fItemReference); }

// The global point of a pop-up: parameters N and N + 1 as local coordinates of the current
// form's window when both are given, else the mouse.
VPoint PopUpPosition(CommandCallBlock& ioBlock, int32_t inFirst, saisierec* inEntry)
{
	int32_t x = 0;
	int32_t y = 0;
	if (GetOptionalParamLong(ioBlock, inFirst, x) && GetOptionalParamLong(ioBlock, inFirst + 1, y)) {
		VPoint where{ double(x), double(y) };
		if (VWindow* window = inEntry ? inEntry->GetWindow() : nullptr) {
			const VRect content = window->GetContentRect();
			where.fX += content.fLeft;
			where.fY += content.fTop;
		}
		return where;
	}
	return VWindowMgr::Get().GetMouseLocation();
}

// 542: a menu of the items text; the chosen item's number (0 for none).
void MenuPopUpShow(CommandCallBlock& ioBlock)
{
	VString items;
	(void)GetParamString(ioBlock, 1, items);
	int32_t defaultItem = 0;
	(void)GetOptionalParamLong(ioBlock, 2, defaultItem);
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	const VPoint where = PopUpPosition(ioBlock, 3, entry);
	VTreeMenuContextualResults results;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->ShowPopUpMenu(items, defaultItem, VString(), sLONG(where.fX), sLONG(where.fY), results, ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr, false, entry);
	EndPopUpPress(GetCommandContext(ioBlock) ? GetCommandContext(ioBlock)->GetCurrentFormObject() : nullptr, entry);
	SetResultLong(ioBlock, results.fItemNumber);
}

// 1006: a menu made by code (or "menubar:N"); the chosen item's reference.
void MenuReferencePopUpShow(CommandCallBlock& ioBlock)
{
	VString reference;
	(void)GetParamString(ioBlock, 1, reference);
	VString defaultReference;
	if (ioBlock.count >= 2) {
		if (!IsTextKind(GetParamKind(ioBlock, 2))) {
			(void)ReportDataSourceError(ioBlock.frame, kDsWrongKind, lkUnicodeText);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		(void)GetParamString(ioBlock, 2, defaultReference);
	}
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	const VPoint where = PopUpPosition(ioBlock, 3, entry);
	VTreeMenuContextualResults results;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->ShowPopUpMenu(reference, 0, defaultReference, sLONG(where.fX), sLONG(where.fY), results, ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr, true, entry);
	EndPopUpPress(GetCommandContext(ioBlock) ? GetCommandContext(ioBlock)->GetCurrentFormObject() : nullptr, entry);
	VString chosen;
	if (results.fItem)
		results.fItem->GetParameter(chosen);
	SetResultString(ioBlock, chosen);
	SetSuccessFlag(ioBlock, 1);
}

// 1338: the older bar has nothing to dump.
void DumpMenuBar(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	(void)object->SetPropertyAsBool(VString("Unsupported command"), false);
	SetResultObject(ioBlock, object.Get());
}

// 1481: no bar of the older kind exists.
void CountVMenuBar(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, 0); }

// 1486: (object name; menu reference): the menu's states for the running form, or null.
void GenerateJSONMenu(CommandCallBlock& ioBlock)
{
	VString objectName;
	VString reference;
	(void)GetParamString(ioBlock, 1, objectName);
	(void)GetParamString(ioBlock, 2, reference);
	saisierec* entry = saisierec::GetRunningEntry(GetCommandContext(ioBlock));
	VTreeMenuManager* manager = GetTreeMenuManager();
	VRefPtr<VJSONObject> states = manager && entry ? manager->GetMenuStatesAsJSON(entry, objectName, reference) : VRefPtr<VJSONObject>();
	SetResultObject(ioBlock, states.Get());
}

} // namespace

const CommandRow kMenuChoiceRows[] = {
	{ 152, &MenuChoiceLast, kCommandSideEffectFree },
	{ 542, &MenuPopUpShow, 0 },
	{ 1005, &MenuChoiceReference, 0 },
	{ 1006, &MenuReferencePopUpShow, 0 },
	{ 1338, &DumpMenuBar, 0 },
	{ 1481, &CountVMenuBar, 0 },
	{ 1486, &GenerateJSONMenu, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MenuChoiceCommands, kMenuChoiceRows);
