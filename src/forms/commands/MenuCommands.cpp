// The language's menu commands: counting, building and changing menus and their items, the
// menus of a bar, installing a process's bar, hiding and showing the bar. The bodies read
// their parameters and hand them to the menu manager, which keeps the menus per process.

#include "forms/commands/MenuCommands.h"

#include "forms/actions/ActionCodes.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "database/application/VQzDatabase.h"
#include "forms/menus/VTreeMenuManager.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/base/VNumbers.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VQzPictureProxy.h"

#include <map>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// MenuBarSet raises this both when there is no menu manager and when the manager refuses the bar.
constexpr int32_t kMenuBarNotInstalled = 31;
// The language's modifier bits as 980 gives them.
constexpr sLONG kMaskShift = 0x200;
constexpr sLONG kMaskAlt = 0x800;
constexpr sLONG kMaskAccelerator = 0x100;
constexpr UniChar kCheckMarkCode = 18;

// Null for a block without a frame, so whoever uses the result must cope with a null database.
VQzDatabase* MenuCommandDatabase(const CommandCallBlock& inBlock) { return inBlock.frame ? inBlock.frame->GetDatabase() : nullptr; }

// Parameter N designates a process when it is present and numeric; -1 (the current one)
// otherwise.
sLONG ReadProcessParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// A marker in this place also gives -1: for 405 called as (M; *), parameter 2 is present but
	// not numeric, so the current process is meant.
	if (inNumber > ioBlock.count || !IsParamNumeric(ioBlock, inNumber))
		return -1;
	return GetParamLong(ioBlock, inNumber);
}

// The leading parameters shared by the item commands. The item number is handed on as read; its
// range is not tested here.
struct StItemParams {
	MenuDesignation fMenu;
	sLONG fItem = 0;
	sLONG fProcess = -1;
};

// M; I at 1 and 2, P at inProcessParam.
StItemParams ReadItemParams(CommandCallBlock& ioBlock, int32_t inProcessParam)
{
	// inProcessParam depends on what sits between the item and the process: 3 for the plain
	// getters, 4 where parameter 3 holds a value, 5 for the property commands with their name and
	// value at 3 and 4.
	StItemParams params;
	params.fMenu = ReadMenuDesignation(ioBlock, 1);
	params.fItem = GetParamLong(ioBlock, 2);
	params.fProcess = ReadProcessParam(ioBlock, inProcessParam);
	return params;
}

// An item's value through a manager getter; the type's default when there is none.
template <typename T>
T GetItemValue(const StItemParams& inParams, bool (VTreeMenuManager::*inGetter)(const VString&, sLONG, sLONG, sLONG, T&))
{
	// Value-initialised, so a missing manager, or a getter that fails without writing, yields 0
	// for a number and the empty string for a text. The getter's success flag is dropped, which
	// means a caller can't tell "no item" from a real 0 or "".
	T value{};
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)(manager->*inGetter)(inParams.fMenu.fReference, inParams.fMenu.fNumber, inParams.fItem, inParams.fProcess, value);
	return value;
}

// (M; I; text; P): the text through a manager setter.
void SetItemText(CommandCallBlock& ioBlock, bool (VTreeMenuManager::*inSetter)(const VString&, sLONG, sLONG, sLONG, const VString&))
{
	// The text occupies parameter 3, which pushes the optional process to 4.
	const StItemParams params = ReadItemParams(ioBlock, 4);
	VString text;
	(void)GetParamString(ioBlock, 3, text);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)(manager->*inSetter)(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, text);
}

// 405
void MenuItemCount(CommandCallBlock& ioBlock)
{
	const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
	const sLONG process = ReadProcessParam(ioBlock, 2);
	// Stays 0 when there is no manager, and the result is set in either case.
	sLONG count = 0;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->CountMenuItems(menu.fReference, menu.fNumber, process, count);
	SetResultLong(ioBlock, count);
}

// 404
void MenuBarMenuCount(CommandCallBlock& ioBlock)
{
	sLONG count = 0;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->CountProcessMenus(ReadProcessParam(ioBlock, 1), count);
	SetResultLong(ioBlock, count);
}

// The reference under which the database's menu list holds the bar of the number.
VString MenuBarReferenceByID(VTreeMenuManager& ioManager, VQzDatabase* inDatabase, sLONG inNumber)
{
	// The structure list has precedence. An empty name from it counts as not found and lets the
	// working list answer.
	if (VMenuList* list = ioManager.FindStructureList(inDatabase)) {
		VString reference = list->GetMenuBarNameByID(inNumber);
		if (!reference.IsEmpty())
			return reference;
	}
	// The working list is asked only with a database. Without one the answer is empty, which
	// MenuCreate passes on as "no source".
	return inDatabase ? ioManager.GetWorkingList(inDatabase).GetMenuBarNameByID(inNumber) : VString();
}

// 408: a new menu held for the code: empty, or a copy of a bar (by number or stored name) or
// of a menu (by reference); its reference.
void MenuCreate(CommandCallBlock& ioBlock)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	// Without a manager the body has already left and no result is set. From here on there is
	// exactly one result, the reference CreateMenu gives back.
	VQzDatabase* database = MenuCommandDatabase(ioBlock);
	VString source;
	if (ioBlock.count >= 1) {
		const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
		// A text goes to CreateMenu unchanged, while a number must first become a reference. A
		// number that neither list knows leaves the source empty, so the call is then the same as
		// one without parameters.
		source = menu.fIsText ? menu.fReference : MenuBarReferenceByID(*manager, database, menu.fNumber);
	}
	SetResultString(ioBlock, manager->CreateMenu(source, database, false, true));
}

// 979
void MenuBarReference(CommandCallBlock& ioBlock)
{
	// Remains empty without a manager, and is then still set as the result.
	VString reference;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->GetProcessMenuBarReference(ReadProcessParam(ioBlock, 1), reference);
	SetResultString(ioBlock, reference);
}

// 430
void MenuTitle(CommandCallBlock& ioBlock)
{
	// The title is looked up by reference or number; ReadMenuDesignation fills just one of the
	// two, so both can be passed.
	const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
	VString title;
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->GetMenuTitle(menu.fReference, menu.fNumber, ReadProcessParam(ioBlock, 2), title);
	SetResultString(ioBlock, title);
}

// The optional parameters after the items text of 411 and 412, told apart by their kinds.
struct StItemsOptions {
	// Empty unless a text parameter follows the items text.
	VString fSubMenu;
	sLONG fProcess = -1;
	// Cleared by the star, which makes InsertItems hand over the text as one plain item.
	bool fInterpret = true;
};

// inFirst is 3 for 411 and 4 for 412. The options may come in any order, and of two of the same
// kind the later one wins. For 411 called as (M; text; 5; *), number 3 sets fProcess to 5 and
// number 4 clears fInterpret.
StItemsOptions ReadItemsOptions(CommandCallBlock& ioBlock, int32_t inFirst)
{
	StItemsOptions options;
	for (int32_t number = inFirst; number <= ioBlock.count; ++number) {
		uint8_t marker = 0;
		// The marker test comes first, so the kind of a parameter is looked at only when it is no
		// marker. A parameter that is neither marker, number nor text is passed over without an
		// error.
		if (GetParamMarker(ioBlock, number, &marker)) {
			options.fInterpret = marker != 3;
		} else if (IsParamNumeric(ioBlock, number)) {
			options.fProcess = GetParamLong(ioBlock, number);
		} else if (IsTextKind(GetParamKind(ioBlock, number))) {
			(void)GetParamString(ioBlock, number, options.fSubMenu);
		}
	}
	return options;
}

// Shared by 411 and 412. A negative inAfter means "append": the item count replaces it, so a menu
// of 4 items gets the new ones after item 4.
void InsertItems(CommandCallBlock& ioBlock, const MenuDesignation& inMenu, const VString& inItems, sLONG inAfter, const StItemsOptions& inOptions)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	// A copy, because CountMenuItems writes the count into it. The count is taken for the same
	// process as the insertion. If counting fails, nothing is inserted.
	sLONG after = inAfter;
	if (after < 0 && !manager->CountMenuItems(inMenu.fReference, inMenu.fNumber, inOptions.fProcess, after))
		return;
	// With the star the whole text is one item, taken as it stands.
	(void)manager->InsertMenuItems(inMenu.fReference, inMenu.fNumber, inItems, after, inOptions.fSubMenu, inOptions.fProcess, inOptions.fInterpret, inOptions.fInterpret);
	(void)ioBlock;
}

// 411
void MenuItemsAppend(CommandCallBlock& ioBlock)
{
	const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
	VString items;
	(void)GetParamString(ioBlock, 2, items);
	// The -1 asks InsertItems to append after the last item.
	InsertItems(ioBlock, menu, items, -1, ReadItemsOptions(ioBlock, 3));
}

// 412
void MenuItemsInsert(CommandCallBlock& ioBlock)
{
	const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
	const sLONG after = GetParamLong(ioBlock, 2);
	VString items;
	(void)GetParamString(ioBlock, 3, items);
	// A negative position is raised to 0 here, since InsertItems would otherwise read it as
	// "append". So -3 goes in after item 0, not at the end.
	InsertItems(ioBlock, menu, items, after < 0 ? 0 : after, ReadItemsOptions(ioBlock, 4));
}

// 413
void MenuItemDelete(CommandCallBlock& ioBlock)
{
	// Parameter 3 is the process, as the command takes no value of its own.
	const StItemParams params = ReadItemParams(ioBlock, 3);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->DeleteMenuItem(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess);
}

// 150
void MenuItemDisable(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 3);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->DisableMenuItem(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess);
}

// 149
void MenuItemEnable(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 3);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->EnableMenuItem(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess);
}

// 422
void MenuItemTextGet(CommandCallBlock& ioBlock)
{
	// The type T of GetItemValue follows from the last parameter of the getter, here VString, so
	// the result is "" when no title is found.
	SetResultString(ioBlock, GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemTitle));
}

// 348: the text as it stands.
void MenuItemTextSet(CommandCallBlock& ioBlock)
{
	// SetItemText can't serve here because SetMenuItemTitle takes a sixth argument after the text.
	const StItemParams params = ReadItemParams(ioBlock, 4);
	VString title;
	(void)GetParamString(ioBlock, 3, title);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->SetMenuItemTitle(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, title, false);
}

// 428: "" unchecked, the check mark (code 18) checked, "-" mixed; nothing for no item.
void MenuItemMarkGet(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 3);
	VTreeMenuManager* manager = GetTreeMenuManager();
	// Starts at -1 so that a getter that succeeds without giving a state is still treated as "no
	// item", and no result is set.
	sLONG state = -1;
	VString mark;
	if (!manager || !manager->GetMenuItemMark(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, state, mark) || state < 0)
		return;
	// Only the state decides the answer. The mark text the manager fills in is not returned, and a
	// state other than 0 or 1 reads as mixed.
	if (state == 0)
		SetResultString(ioBlock, VString());
	else if (state == 1)
		SetResultString(ioBlock, VString(kCheckMarkCode));
	else
		SetResultString(ioBlock, VString("-"));
}

// 208
void MenuItemMarkSet(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 4);
	VString mark;
	(void)GetParamString(ioBlock, 3, mark);
	// "" becomes 0, "-" becomes 2 and other text becomes 1. These are the states 428 tells apart,
	// so for state 1 it answers the check mark and not the text given here.
	const sLONG state = mark.IsEmpty() ? 0 : (mark == VString("-") ? 2 : 1);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->SetMenuItemMark(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, state, mark);
}

// 424
void MenuItemKeyGet(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemKey));
}

// 980
void MenuItemModifiersGet(CommandCallBlock& ioBlock)
{
	// Bits other than the three named ones are cut off before the result is set: a mask of 0x1200
	// comes out as 0x200. Without an item the mask is 0.
	const sLONG mask = GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemModifiers);
	SetResultLong(ioBlock, mask & (kMaskShift | kMaskAlt | kMaskAccelerator));
}

// 423: (M; I; character code; P) or (M; I; key text; modifiers; P).
void MenuItemShortcutSet(CommandCallBlock& ioBlock)
{
	const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
	const sLONG item = GetParamLong(ioBlock, 2);
	VTreeMenuManager* manager = GetTreeMenuManager();
	// The kind of parameter 3 selects the form of the call, and with it the place of the process:
	// 5 after a key text and its modifiers, 4 after a character code.
	if (IsTextKind(GetParamKind(ioBlock, 3))) {
		VString key;
		(void)GetParamString(ioBlock, 3, key);
		// The modifiers belong to the text form alone. This form passes 0 for the character and
		// true at the end; the other passes an empty key, no modifiers and false.
		const sLONG mask = GetParamLong(ioBlock, 4);
		if (manager)
			(void)manager->SetMenuItemShortcut(menu.fReference, menu.fNumber, item, ReadProcessParam(ioBlock, 5), 0, key, mask, true);
		return;
	}
	// A parameter of a kind other than text lands here and is read as a number.
	const sLONG character = GetParamLong(ioBlock, 3);
	if (manager)
		(void)manager->SetMenuItemShortcut(menu.fReference, menu.fNumber, item, ReadProcessParam(ioBlock, 4), character, VString(), 0, false);
}

// 426
void MenuItemStyleGet(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemStyle));
}

// 425
void MenuItemStyleSet(CommandCallBlock& ioBlock)
{
	// The style takes parameter 3, so the process is read from 4.
	const StItemParams params = ReadItemParams(ioBlock, 4);
	const sLONG style = GetParamLong(ioBlock, 3);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->SetMenuItemStyle(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, style);
}

// 981
void MenuItemMethodGet(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemMethod));
}

// 982
void MenuItemMethodSet(CommandCallBlock& ioBlock)
{
	SetItemText(ioBlock, &VTreeMenuManager::SetMenuItemMethod);
}

// 1003
void MenuItemReferenceGet(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, GetItemValue(ReadItemParams(ioBlock, 3), &VTreeMenuManager::GetMenuItemParameter));
}

// 1004
void MenuItemReferenceSet(CommandCallBlock& ioBlock)
{
	SetItemText(ioBlock, &VTreeMenuManager::SetMenuItemParameter);
}

// 983: a numeric variable gets the icon's picture number, a text variable its reference (0
// or the empty text without an icon).
void MenuItemIconGet(CommandCallBlock& ioBlock)
{
	// Parameter 3 is the variable to fill, which puts the process at 4.
	const StItemParams params = ReadItemParams(ioBlock, 4);
	VTreeMenuManager* manager = GetTreeMenuManager();
	// The unique_ptr takes over the proxy the manager hands out and deletes it on both ways out of
	// the body.
	std::unique_ptr<VQzPictureProxy> icon(manager ? manager->GetMenuItemIcon(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess) : nullptr);
	if (IsTextKind(GetParamKind(ioBlock, 3))) {
		VString reference;
		if (icon)
			(void)icon->GetPictureReference(reference, false);
		// Written without an icon too, so the variable doesn't keep a value from an earlier call.
		SetParamString(ioBlock, 3, reference);
		return;
	}
	SetParamLong(ioBlock, 3, icon ? icon->GetNumber() : 0);
}

// 984: a picture number or a picture reference, resolved through the pictures of the
// database; one that gives no picture leaves the item without an icon.
void MenuItemIconSet(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 4);
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	VQzDatabase* database = MenuCommandDatabase(ioBlock);
	// This body owns the proxy and deletes it on return. The manager receives only the plain
	// pointer, which is valid just for the length of the SetMenuItemIcon call.
	std::unique_ptr<VQzPictureProxy> proxy;
	if (IsTextKind(GetParamKind(ioBlock, 3))) {
		VString reference;
		(void)GetParamString(ioBlock, 3, reference);
		proxy.reset(GetPictureProxyByName(database, nullptr, reference));
	} else {
		// The lookup may give null. SetMenuItemIcon is still called then, since that is how an
		// icon is taken away.
		proxy.reset(GetPictureProxyByNumber(database, GetParamLong(ioBlock, 3)));
	}
	(void)manager->SetMenuItemIcon(params.fMenu.fReference, params.fMenu.fNumber, params.fItem, params.fProcess, proxy.get());
}

// 972: read by the kind of the variable; a text reads an action's name.
void MenuItemPropertyGet(CommandCallBlock& ioBlock)
{
	// The property name is at 3 and the variable to fill at 4, so the process comes at 5.
	const StItemParams params = ReadItemParams(ioBlock, 5);
	VString name;
	(void)GetParamString(ioBlock, 3, name);
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	// The kind the variable has now picks the manager's getter, and the value is written back in
	// that same kind. The defaults (empty, false or 0) are written when the getter finds nothing
	// and leaves them alone.
	const uint8_t kind = GetParamKind(ioBlock, 4);
	const MenuDesignation& menu = params.fMenu;
	// Only this branch exchanges kActionCode for kActionName. A numeric variable asked for
	// kActionCode gets the value stored under that key itself.
	if (IsTextKind(kind)) {
		VString text;
		(void)manager->GetMenuItemPropertyText(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name == VString(MenuItemKeys::kActionCode) ? VString(MenuItemKeys::kActionName) : name, text);
		SetParamString(ioBlock, 4, text);
	} else if (kind == lkBoolean) {
		bool flag = false;
		(void)manager->GetMenuItemPropertyBoolean(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name, flag);
		SetParamBoolean(ioBlock, 4, flag);
	} else if (IsRealKind(kind)) {
		Real number = 0;
		(void)manager->GetMenuItemPropertyReal(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name, number);
		SetParamReal(ioBlock, 4, number);
	} else {
		// The remaining kinds that are neither text, boolean nor real are all treated as a long.
		sLONG number = 0;
		(void)manager->GetMenuItemPropertyLong(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name, number);
		SetParamLong(ioBlock, 4, number);
	}
}

// 973: written from the value's kind; an action is kept both as its code and its name.
void MenuItemPropertySet(CommandCallBlock& ioBlock)
{
	const StItemParams params = ReadItemParams(ioBlock, 5);
	VString name;
	(void)GetParamString(ioBlock, 3, name);
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	const MenuDesignation& menu = params.fMenu;
	// Both helpers capture by reference and drop the manager's success flag, so a failed write
	// raises no error.
	auto writeLong = [&](const VString& inName, sLONG inValue) { (void)manager->SetMenuItemPropertyLong(menu.fReference, menu.fNumber, params.fItem, params.fProcess, inName, inValue); };
	auto writeValue = [&](const VString& inName, const VValueSingle& inValue) { (void)manager->SetMenuItemPropertyValue(menu.fReference, menu.fNumber, params.fItem, params.fProcess, inName, inValue); };
	const uint8_t kind = GetParamKind(ioBlock, 4);
	// An action is written under two keys, which must stay in step: 972 reads the name for a text
	// variable and the code for a numeric one.
	const bool isAction = name == VString(MenuItemKeys::kActionCode);
	if (IsTextKind(kind)) {
		VString text;
		(void)GetParamString(ioBlock, 4, text);
		if (isAction) {
			// Starts at 0, which is written as the code if the conversion fails without setting
			// one. The name is then kept as the caller spelled it.
			uBYTE code = 0;
			(void)ActionNameToActionCode(text, code);
			writeLong(name, code);
			writeValue(VString(MenuItemKeys::kActionName), text);
			// Leaves before the plain text write, which would put the name under the code's key.
			return;
		}
		writeValue(name, text);
	} else if (kind == lkBoolean) {
		(void)manager->SetMenuItemPropertyBoolean(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name, GetParamBoolean(ioBlock, 4));
	} else if (IsRealKind(kind) && !isAction) {
		(void)manager->SetMenuItemPropertyReal(menu.fReference, menu.fNumber, params.fItem, params.fProcess, name, GetParamReal(ioBlock, 4));
	} else {
		// A real value given for an action arrives here as well, because the branch above excludes
		// actions. It is stored as a long together with its name.
		const sLONG number = GetParamLong(ioBlock, 4);
		writeLong(name, number);
		if (isAction) {
			VString action;
			(void)ActionCodeToActionName(uBYTE(number), action);
			writeValue(VString(MenuItemKeys::kActionName), action);
		}
	}
}

// 977: ([menu bar;] titles; references), the arrays always last.
void MenuBarMenusGet(CommandCallBlock& ioBlock)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager || ioBlock.count < 2)
		return;
	// Counted from the end: (titles; references) gives 1 and 2, (bar; titles; references) gives 2
	// and 3. Fewer than two parameters leave everything untouched.
	const int32_t titlesParam = ioBlock.count - 1;
	const int32_t referencesParam = ioBlock.count;
	VString bar;
	if (ioBlock.count >= 3) {
		const MenuDesignation menu = ReadMenuDesignation(ioBlock, 1);
		VQzDatabase* database = MenuCommandDatabase(ioBlock);
		if (menu.fIsText) {
			// A stored bar's name, else a menu reference.
			CPseudoResContainer* container = database ? database->GetResourceContainer() : nullptr;
			// 0 stands for "no bar of that name"; the text is then taken to be a reference.
			const sLONG resource = container ? container->GetResourceIDByName(kMenuBarBagResType, menu.fReference) : 0;
			VMenuList* list = manager->FindStructureList(database);
			bar = resource != 0 && list ? list->GetMenuBarNameByNumber(resource) : VString();
			if (bar.IsEmpty())
				bar = menu.fReference;
		} else if (menu.fNumber > 0) {
			bar = MenuBarReferenceByID(*manager, database, menu.fNumber);
		}
	} else {
		// Without a bar parameter the bar of the current process is listed. A given number of 0 or
		// below doesn't come here and leaves the reference empty.
		manager->GetProcessMenuBarReference(-1, bar);
	}
	// Both maps are keyed by position and a std::map runs in ascending key order, so the arrays
	// come out in the order of the positions.
	std::map<sLONG, VString> references;
	std::map<sLONG, VString> titles;
	manager->ListMenuItems(bar, references, titles);
	std::vector<VString> titleList;
	std::vector<VString> referenceList;
	// The titles lead, and a title without a reference gets an empty text so that both arrays keep
	// the same length. Titles {1: File, 3: Edit} with references {1: a} give (File, Edit) and (a,
	// ""). A reference without a title is left out.
	for (const auto& [position, title] : titles) {
		titleList.push_back(title);
		const auto found = references.find(position);
		referenceList.push_back(found != references.end() ? found->second : VString());
	}
	// The references are written only once the titles have been accepted.
	if (SetParamTextArray(ioBlock, titlesParam, titleList))
		(void)SetParamTextArray(ioBlock, referencesParam, referenceList);
}

// 67: (menu bar; P; *): without the star a numbered bar reaches the other processes too.
void MenuBarSet(CommandCallBlock& ioBlock)
{
	const MenuDesignation bar = ReadMenuDesignation(ioBlock, 1);
	sLONG process = -1;
	bool keepSeparate = false;
	// Process and star may come in either order. Once a star is seen keepSeparate stays set,
	// whatever markers follow, and of several numbers the last one counts.
	for (int32_t number = 2; number <= ioBlock.count; ++number) {
		uint8_t marker = 0;
		if (GetParamMarker(ioBlock, number, &marker))
			keepSeparate = keepSeparate || marker == 3;
		else if (IsParamNumeric(ioBlock, number))
			process = GetParamLong(ioBlock, number);
	}
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager || !manager->SetMenuBar(bar.fReference, bar.fIsText ? 0 : bar.fNumber, process, keepSeparate, MenuCommandDatabase(ioBlock)))
		(void)RaiseCommandError(kMenuBarNotInstalled, ioBlock);
}

// 978
void MenuRelease(CommandCallBlock& ioBlock)
{
	// Read straight as a text: this command takes a reference only, never a menu number.
	VString reference;
	(void)GetParamString(ioBlock, 1, reference);
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		manager->ReleaseMenu(reference);
}

// The about item of command 316: the language context keeps the method it runs. The shell
// shows no application menu whose first item could take the text.
void SetAboutMenuItem(CommandCallBlock& ioBlock)
{
	VString method;
	(void)GetParamString(ioBlock, 2, method);
	// Only parameter 2 is used on this path. Without a context or its root the method name is
	// dropped without an error.
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (context && context->GetRoot())
		context->GetRoot()->SetAboutMethodName(method);
}

// 316: the menus decline it, so SetAboutMenuItem does the work.
void AboutMenuItemSet(CommandCallBlock& ioBlock)
{
	VString text;
	VString method;
	(void)GetParamString(ioBlock, 1, text);
	(void)GetParamString(ioBlock, 2, method);
	// With no manager at all, the command also goes on to SetAboutMenuItem.
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (manager && manager->OverrideTextCommand(text, method, MenuCommandDatabase(ioBlock)))
		return;
	SetAboutMenuItem(ioBlock);
}

// 432
void MenuBarHide(CommandCallBlock& ioBlock)
{
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->HideMenuBar(MenuCommandDatabase(ioBlock));
}

// 431
void MenuBarShow(CommandCallBlock& ioBlock)
{
	if (VTreeMenuManager* manager = GetTreeMenuManager())
		(void)manager->ShowMenuBar(MenuCommandDatabase(ioBlock));
}

} // namespace

bool IsParamNumeric(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// The range is tested before the marker and the kind, so a number of 0 or one past the count
	// is answered with false and never used to reach a parameter.
	uint8_t marker = 0;
	if (inNumber < 1 || inNumber > ioBlock.count || GetParamMarker(ioBlock, inNumber, &marker))
		return false;
	return IsNumericKind(GetParamKind(ioBlock, inNumber));
}

MenuDesignation ReadMenuDesignation(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// Only one of fReference and fNumber is filled and the other keeps its default, so callers can
	// hand both to the manager. Whatever is not text is read as a number.
	MenuDesignation menu;
	if (IsTextKind(GetParamKind(ioBlock, inNumber))) {
		menu.fIsText = true;
		(void)GetParamString(ioBlock, inNumber, menu.fReference);
	} else {
		menu.fNumber = GetParamLong(ioBlock, inNumber);
	}
	return menu;
}

// The bodies have internal linkage and are reached through this table, so a new one needs a row
// here. The rows are in ascending order of command number. Commands that write into the caller's
// variables, such as 972, 977 and 983, carry 0 and not kCommandSideEffectFree.
const CommandRow kMenuRows[] = {
	{ 67, &MenuBarSet, 0 },
	{ 149, &MenuItemEnable, 0 },
	{ 150, &MenuItemDisable, 0 },
	{ 208, &MenuItemMarkSet, 0 },
	{ 316, &AboutMenuItemSet, 0 },
	{ 348, &MenuItemTextSet, 0 },
	{ 404, &MenuBarMenuCount, kCommandSideEffectFree },
	{ 405, &MenuItemCount, kCommandSideEffectFree },
	{ 408, &MenuCreate, 0 },
	{ 411, &MenuItemsAppend, 0 },
	{ 412, &MenuItemsInsert, 0 },
	{ 413, &MenuItemDelete, 0 },
	{ 422, &MenuItemTextGet, kCommandSideEffectFree },
	{ 423, &MenuItemShortcutSet, 0 },
	{ 424, &MenuItemKeyGet, kCommandSideEffectFree },
	{ 425, &MenuItemStyleSet, 0 },
	{ 426, &MenuItemStyleGet, kCommandSideEffectFree },
	{ 428, &MenuItemMarkGet, kCommandSideEffectFree },
	{ 430, &MenuTitle, kCommandSideEffectFree },
	{ 431, &MenuBarShow, 0 },
	{ 432, &MenuBarHide, 0 },
	{ 972, &MenuItemPropertyGet, 0 },
	{ 973, &MenuItemPropertySet, 0 },
	{ 977, &MenuBarMenusGet, 0 },
	{ 978, &MenuRelease, 0 },
	{ 979, &MenuBarReference, 0 },
	{ 980, &MenuItemModifiersGet, 0 },
	{ 981, &MenuItemMethodGet, 0 },
	{ 982, &MenuItemMethodSet, 0 },
	{ 983, &MenuItemIconGet, 0 },
	{ 984, &MenuItemIconSet, 0 },
	{ 1003, &MenuItemReferenceGet, 0 },
	{ 1004, &MenuItemReferenceSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MenuCommands, kMenuRows);
