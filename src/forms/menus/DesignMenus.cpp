/*
 * Turns a JSON list of menu resources into the design menus and the six bars that share them, and
 * turns menu choices back into application codes. The build works on a menu list of its own: menus
 * are pushed, filed as submenus and deleted, and a bar is made whenever the list holds the wanted
 * set, so the order of the steps decides what a bar shows. A map by menu ID serves lookup and
 * disposal, and a stack remembers the pushed menus so that a shorter list can be restored.
 */
#include "forms/menus/DesignMenus.h"

#include "forms/menus/DesignFrontWindow.h"
#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/HelpMenu.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/ShortcutFile.h"
#include "forms/menus/VQzMenuBar.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VFont.h"

#include <array>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IDesignMenuShell, VNoDesignMenuShell, DesignMenuShellSlot);

namespace {

// The Tools menu: its items from 3 on are the plug-ins' menu commands.
constexpr sLONG kToolsMenuID = 1801;
constexpr sLONG kFirstPluginToolsItem = 3;

struct MenuResource {
	VString fTitle;
	std::vector<VString> fItems; // classic notation, one item each
};

struct DesignMenuResources {
	std::map<sLONG, MenuResource> fMenus;
	VString fAbout;
	VString fFontMenuTitle;
	bool fLoaded = false;
};

DesignMenuResources& Resources()
{
	static DesignMenuResources sResources;
	return sResources;
}

// The menus and bars of the last build. Positions 1 to 18 of the stack are used.
struct DesignMenuState {
	// Position 0 lies outside the pushed menus; the build puts menu 1704 there, which is in none
	// of the bars.
	std::array<MenuHandle, 19> fStack{};
	sLONG fCount = 0;
	// Indexed by bar number; the build fills 1 to 6.
	std::array<VQzMenuBar*, 20> fBars{};
	std::map<sLONG, MenuHandle> fMenus; // every menu built, by ID
};

// Never destroyed: the menus stay in use until the process ends (and a leak check at exit,
// after the static destructors, finds them still held).
DesignMenuState& State()
{
	static DesignMenuState* sState = new DesignMenuState();
	return *sState;
}

// Registers the menu under its ID. Menu() finds, and DisposeDesignMenus() disposes of, only what
// went through here. A second menu of the same ID would replace the first, which would then never
// be disposed of, so a build loads each ID once.
MenuHandle Keep(MenuHandle inMenu)
{
	if (inMenu)
		State().fMenus[GetMenuID(inMenu)] = inMenu;
	return inMenu;
}

MenuHandle Load(sLONG inMenuID) { return Keep(LoadDesignMenuResource(inMenuID)); }

MenuHandle Menu(sLONG inMenuID)
{
	auto found = State().fMenus.find(inMenuID);
	return found == State().fMenus.end() ? nullptr : found->second;
}

// Pushing: the next stack position, inserted at the end of the current list (bar menus) or
// filed among its submenus.
void Push(MenuHandle inMenu, bool inSubmenu = false)
{
	DesignMenuState& state = State();
	// fCount is the last position in use. At 18 the next would be 19, past the end of the array,
	// and the menu is left out of both the stack and the list.
	if (!inMenu || state.fCount + 1 >= sLONG(state.fStack.size()))
		return;
	state.fStack[size_t(++state.fCount)] = inMenu;
	InsertMenu(inMenu, inSubmenu ? kInsertHierarchicalMenu : 0);
}

void File(MenuHandle inMenu)
{
	if (inMenu)
		InsertMenu(inMenu, kInsertHierarchicalMenu);
}

// Files the submenu and attaches it to the parent's item.
void Attach(MenuHandle inParent, sLONG inItem, MenuHandle inSubmenu)
{
	File(inSubmenu);
	// The item refers to its submenu by ID, not by handle. The link therefore outlives a cleared
	// menu list, and filing the submenu again is enough to make it work.
	SetMenuItemHierarchicalID(inParent, int16_t(inItem), inSubmenu ? GetMenuID(inSubmenu) : 0);
}

// Back to the menus of stack positions 1 to n - 1.
void ResetDesignMenuBar(sLONG inCount)
{
	// ResetDesignMenuBar(2) puts back position 1 alone, the application menu, and sets fCount to
	// 1, so the next Push takes position 2. Submenus filed before are gone from the list and have
	// to be filed again by the caller.
	DesignMenuState& state = State();
	ClearMenuBar();
	for (sLONG position = 1; position < inCount && position <= state.fCount; ++position)
		InsertMenu(state.fStack[size_t(position)], 0);
	state.fCount = inCount - 1;
}

// No menus are passed: the bar comes from the menu list current at the call, so the list must be
// complete by then.
void MakeBar(sLONG inIndex) { State().fBars[size_t(inIndex)] = new VQzMenuBar(1); }

void AppendFontNames(MenuHandle inMenu)
{
	// Added as plain text, so that characters of a family name are not read as item
	// metacharacters.
	for (const VString& name : VFont::GetFamilyNames())
		MacAppendMenuItemText(inMenu, name);
}

bool ReadResources(const VJSONValue& inValue)
{
	VJSONObject* root = inValue.GetObject();
	VJSONArray* menus = root ? root->GetProperty(VString("menus")).GetArray() : nullptr;
	if (!menus)
		return false;
	// Filled apart and moved into place at the end, so a list that turns out malformed leaves the
	// resources read earlier untouched.
	DesignMenuResources read;
	read.fAbout = root->GetProperty(VString("about")).GetString();
	read.fFontMenuTitle = root->GetProperty(VString("fontMenuTitle")).GetString();
	for (VSize i = 0; i < menus->GetCount(); ++i) {
		VJSONObject* menu = (*menus)[i].GetObject();
		if (!menu)
			return false;
		const sLONG id = sLONG(menu->GetProperty(VString("id")).GetNumber());
		// An ID that occurs twice shares one entry: the later title wins and the later items are
		// added after the earlier ones.
		MenuResource& resource = read.fMenus[id];
		resource.fTitle = menu->GetProperty(VString("title")).GetString();
		if (VJSONArray* items = menu->GetProperty(VString("items")).GetArray())
			for (VSize n = 0; n < items->GetCount(); ++n)
				resource.fItems.push_back((*items)[n].GetString());
	}
	read.fLoaded = true;
	Resources() = std::move(read);
	return true;
}

} // namespace

bool LoadDesignMenuResources(const VString& inPath)
{
	VString path = inPath;
	if (path.IsEmpty()) {
		VProcess::GetResourcesFolderPath(path);
		std::string folder = path.ToUTF8();
		if (!folder.empty() && folder.back() != '/')
			folder += '/';
		path = VString(folder + "menus/DesignMenus.json");
	}
	VJSONValue value;
	VRefPtr<VFile> file(new VFile(path), false);
	if (VJSONImporter::ParseFile(*file, value) != VE_OK || !ReadResources(value)) {
		std::fprintf(stderr, "qz: the design menus cannot be read from \"%s\"\n", path.ToUTF8().c_str());
		return false;
	}
	return true;
}

MenuHandle LoadDesignMenuResource(sLONG inMenuID)
{
	const DesignMenuResources& resources = Resources();
	auto found = resources.fMenus.find(inMenuID);
	if (found == resources.fMenus.end())
		return nullptr;
	// Each call makes a separate menu that the caller has to dispose of; it is neither registered
	// nor inserted here.
	MenuHandle menu = NewMenu(int16_t(inMenuID), found->second.fTitle);
	for (const VString& item : found->second.fItems)
		AppendMenu(menu, item);
	return menu;
}

bool BuildDesignMenus()
{
	if (!Resources().fLoaded && !LoadDesignMenuResources())
		return false;
	// The state is reset in place, so the reference taken next stays valid. The previous menus are
	// gone from here on, even if the build then fails.
	DisposeDesignMenus();
	DesignMenuState& state = State();
	// Kept to be put back at the end; everything in between happens in the work list.
	Handle saved = GetMenuList();
	Handle work = NewMenuList();
	if (!work)
		return false;
	SetMenuList(work);

	MenuHandle application = Keep(NewMenu(1, VString(std::u16string(1, char16_t(20)))));
	VString about = Resources().fAbout;
	about.ExchangeAll(VString("{Application}"), VProcess::Get() ? VProcess::Get()->GetProductName() : VString("Qz"));
	AppendMenuItemText(application, about);

	MenuHandle settings = Keep(NewMenuWithTitle(164, VString()));
	for (const char* text : { "Structure Settings...", "User Settings...", "User Data Settings..." })
		AppendMenuItemText(settings, VString(text));
	File(settings);
	Load(262);

	MenuHandle file = Load(1400);
	MenuHandle exporting = Load(174);
	// The structure's pseudo-resources are written only from a program that carries them.
	DeleteMenuItem(exporting, 5);
	Attach(file, 1, Load(141));
	Attach(file, 2, Load(142));
	Attach(file, 3, Load(143));
	Attach(file, 16, Load(173));
	Attach(file, 17, exporting);
	MenuHandle edit = Load(1500);
	Attach(edit, 14, Load(151));
	Load(1502);
	MenuHandle design = Load(1600);
	Attach(design, 1, Load(161));
	Attach(design, 2, Load(162));
	MenuHandle records = Load(1800);
	Attach(records, 13, Load(181));
	Attach(records, 2, Load(182));
	// Its third item stands for the plug-ins' commands that follow.
	DeleteMenuItem(Load(kToolsMenuID), kFirstPluginToolsItem);
	MenuHandle window = Load(1601);

	// The application menu must be pushed first: ResetDesignMenuBar(2) and SelectDesignMenuBar()
	// rely on finding it at position 1.
	Push(application);
	state.fStack[0] = Load(1704);
	for (sLONG id : { 1400, 1500, 1502, 1600, 1800, 1801 })
		Push(Menu(id));
	Push(window);
	MakeBar(2);

	// The Window menu has to stay last. It is at position 8 here, after the application menu and
	// six others; the method menu takes over position 8 and the Window menu is pushed again at 9.
	DeleteMenu(1601);
	MenuHandle method = Load(300);
	Attach(method, 19, Load(184));
	Attach(method, 20, Load(186));
	Attach(method, 21, Load(189));
	Attach(method, 22, Load(190));
	state.fStack[size_t(state.fCount)] = method;
	InsertMenu(method, 0);
	Push(window);
	MakeBar(4);

	DeleteMenu(1601);
	DeleteMenu(300);
	// From 9 back to 7, which drops the method and Window menus from the stack; the next Push
	// overwrites position 8.
	state.fCount -= 2;
	Push(Load(289));
	Push(Load(288));
	// Only made and registered at this point; bars 5 and 6 push it by its ID.
	MenuHandle fonts = Keep(NewMenu(281, Resources().fFontMenuTitle));
	AppendFontNames(fonts);
	Load(282);
	// Submenus pushed this way take stack positions too: 289 and 288 are at 8 and 9, these four at
	// 10 to 13, 110 at 14 and the Window menu at 15.
	for (sLONG id : { 105, 106, 109, 107 })
		Push(Load(id), true);
	MenuHandle formFonts = Load(110);
	AppendFontNames(formFonts);
	Push(formFonts, true);
	Push(window);
	MakeBar(3);

	// Bars 5 and 6: the application menu, their own first menu, then 332 and the fonts' menus.
	Load(332);
	for (auto [first, index] : { std::pair{ 331, 5 }, std::pair{ 333, 6 } }) {
		ResetDesignMenuBar(2);
		Push(Load(first));
		for (sLONG id : { 332, 281, 282 })
			Push(Menu(id));
		MakeBar(index);
	}

	// Bar 1 is made last, so the stack ends up describing it. The resets above emptied the list of
	// submenus, hence the filing again of those its menus refer to.
	ResetDesignMenuBar(2);
	File(settings);
	for (sLONG id : { 141, 142, 143, 173, 174, 151, 161, 162, 182, 181 })
		File(Menu(id));
	for (sLONG id : { 1400, 1500, 1502, 1600, 1800, 1801, 1601 })
		Push(Menu(id));
	MakeBar(1);

	(void)ApplyShortcutFile(false);
	ClearMenuBar();
	// The caller's list returns before the work list is disposed of, so the current list is never
	// a disposed one.
	SetMenuList(saved);
	DisposeHandle(work);
	// The new Window menu lists the windows at the next update, whatever was seen before.
	ForgetDesignFrontWindow();
	return true;
}

void DisposeDesignMenus()
{
	DesignMenuState& state = State();
	// The bars go before the menus they share.
	for (VQzMenuBar*& bar : state.fBars) {
		VQzMenuBar::Release(bar);
		bar = nullptr;
	}
	for (auto& [id, menu] : state.fMenus)
		DisposeMenu(menu);
	state = DesignMenuState();
	DisposeHelpMenu();
}

VQzMenuBar* GetDesignMenuBar(sLONG inIndex)
{
	return inIndex >= 1 && inIndex <= 6 ? State().fBars[size_t(inIndex)] : nullptr;
}

VQzMenuBar* SelectDesignMenuBar(sLONG inIndex)
{
	// Bar 1 is not given to the process; its application menu is added to the bar the process
	// already has. An index out of range changes nothing, and the bar is still redrawn.
	if (inIndex == 1) {
		if (MenuHandle application = State().fStack[1])
			InsertProcessMenu(application, 0);
	} else if (VQzMenuBar* bar = GetDesignMenuBar(inIndex)) {
		SetCurrentProcessMenuBar(bar);
	}
	return RedrawProcessMenuBar();
}

MenuHandle GetDesignMenu(sLONG inMenuID) { return Menu(inMenuID); }

MenuHandle FindDesignMenuItem(sLONG inCommand, sLONG& outItem)
{
	outItem = 0;
	// For example 98435076 is 1502 << 16 | 4: menu 1502, item 4, found only if that menu has at
	// least four items.
	MenuHandle menu = Menu(MenuCommandID(inCommand));
	const sLONG item = MenuCommandItem(inCommand);
	if (!menu || item < 1 || item > CountMenuItems(menu))
		return nullptr;
	outItem = item;
	return menu;
}

void SetPluginToolsItems(const std::vector<VString>& inNames)
{
	MenuHandle tools = Menu(kToolsMenuID);
	if (!tools)
		return;
	// Removed from the end down to item 2, so repeated calls replace the earlier names instead of
	// adding to them.
	while (CountMenuItems(tools) >= kFirstPluginToolsItem)
		DeleteMenuItem(tools, CountMenuItems(tools));
	if (inNames.empty())
		return;
	// The separator becomes item 3, so the first name is item 4.
	AppendMenu(tools, VString("(-"));
	// As they stand: a name's characters are no item metacharacters.
	for (const VString& name : inNames)
		MacAppendMenuItemText(tools, name);
}

DesignCommandCode GetDesignCommandCode(sLONG inCommand)
{
	const sLONG menuID = MenuCommandID(inCommand);
	const sLONG item = MenuCommandItem(inCommand);
	// The Tools menu's items from 3 on are the plug-ins' menu commands.
	if (menuID == kToolsMenuID && item >= kFirstPluginToolsItem) {
		MenuHandle tools = Menu(kToolsMenuID);
		if (!tools || item > CountMenuItems(tools))
			return {};
		// The menu shows names without their leading "_", and the lookup needs it back: an item
		// "Sort" is searched as "_Sort".
		VString name("_");
		name += GetMenuItemText(tools, int16_t(item));
		const int32_t command = PluginHostSlot().Get().FindPluginCommandByName(name);
		return command >= 1 ? DesignCommandCode{ MakeOsType("OpTl"), sLONG(command), false } : DesignCommandCode{};
	}
	DesignCommandCode code = FindTableDesignCommandCode(inCommand);
	if (code.fCode != 0)
		return code;
	switch (menuID) {
	case 1601:
		return { MakeOsType("WSEL"), item, false };
	case 46:
		return { MakeOsType("mEXM"), item, false };
	case 143: {
		const sLONG count = CountMenuItems(Menu(143));
		if (count <= 0 || item < 1 || item > count)
			return {};
		// With five items, 1 to 4 give "OpRt" with their number and 5 gives "ClRt".
		return item == count ? DesignCommandCode{ MakeOsType("ClRt"), 0, false } : DesignCommandCode{ MakeOsType("OpRt"), item, false };
	}
	default:
		return {};
	}
}

DesignCommandCode TranslateMenuCommand(sLONG inChoice)
{
	MenuHandle menu = Menu(MenuCommandID(inChoice));
	// IDs alone do not suffice: the list shown may hold another menu of the same ID, so the
	// handles have to be the same one.
	if (!menu || GetMenuHandle(MenuCommandID(inChoice)) != menu)
		return {};
	return GetDesignCommandCode(inChoice);
}
