/*
 * Lays out and paints a menu bar in the top strip of one window, and shows a pulled-down menu and
 * its sub-menu as separate popup windows. HandleMouseDown drives it: it tries the sub-menu, then
 * the menu, then the strip, and opens a menu, closes what is open or reports a command. The
 * windows and menus on show are kept in file-level variables, read through getters that check both
 * halves of a pair. CloseMenu is the way back to the empty state, and runs before another menu
 * opens or the bar changes window. Rows have one fixed height, so drawing, hit testing and item
 * rectangles must keep the same arithmetic.
 */
#include "app/menus/MenuBarView.h"

#include "app/application/ApplicationActions.h"
#include "app/application/VQzApplication.h"
#include "app/scheduler/VQzScheduler.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/HelpMenu.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/menus/WindowMenu.h"

#include "app/windows/VServerWindowRef.h"
#include "app/windows/WindowPlacement.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace ulmo;

namespace {

constexpr double kTitlePadding = 8;
constexpr double kItemHeight = 20;
constexpr double kItemPadding = 10;
constexpr double kShortcutGap = 24;
constexpr VColor kBarColor = VColor::FromRGB(0xF0F0F0);
constexpr VColor kHiliteColor = VColor::FromRGB(0x3874D8);
constexpr VColor kDisabledColor = VColor::FromRGB(0x9A9A9A);

// Window and menu go in pairs: sMenuWindow with sOpenMenu, sSubMenuWindow with sOpenSubMenu. Both
// halves are set only once the window exists, and are cleared together.
VServerWindowRef sBarWindow;
VServerWindowRef sMenuWindow;
MenuHandle sOpenMenu = nullptr;
// The sub-menu opened from an item of the open menu.
VServerWindowRef sSubMenuWindow;
MenuHandle sOpenSubMenu = nullptr;

VFont MenuFont() { return VFont(VString("DejaVu Sans"), 12); }

void DrawTextIn(VImageGraphicContext& ioContext, const VFont& inFont, const VString& inText, double inX, const VRect& inLine, const VColor& inColor)
{
	// The baseline is found by centring the text's height in the line and adding the ascent, then
	// floored to a whole unit. For a line from 40 to 60 and a text 14 high with an ascent of 11,
	// that is 40 + 3 + 11 = 54.
	VTextMetrics metrics = inFont.MeasureText(inText);
	ioContext.SetTextColor(inColor);
	ioContext.DrawText(inText, { inX, std::floor(inLine.fTop + (inLine.GetHeight() - metrics.fHeight) / 2 + metrics.fAscent) });
}

void DrawMenuWindow(VWindow* inWindow, MenuHandle inMenu)
{
	if (!inWindow || !EmuIsLiveMenu(inMenu))
		return;
	auto context = inWindow->NewContentContext();
	const VRect& content = inWindow->GetContentRect();
	VFont font = MenuFont();
	context->SetFont(font);
	context->SetFillColor(kWhiteColor);
	context->FillRect({ 0, 0, content.GetWidth(), content.GetHeight() });
	for (int16_t item = 1; item <= CountMenuItems(inMenu); ++item) {
		// Items count from 1 and rows from 0, in the window's own coordinates: item 3 covers 40 to
		// 60. ItemAt and the item rectangle getters rely on this same layout.
		VRect line = VRect::FromSize(0, (item - 1) * kItemHeight, content.GetWidth(), kItemHeight);
		if (IsMenuItemSeparator(inMenu, item)) {
			context->SetFillColor(kDisabledColor);
			context->FillRect({ 4, line.fTop + kItemHeight / 2, line.fRight - 4, line.fTop + kItemHeight / 2 + 1 });
			continue;
		}
		const VColor& color = IsMenuItemChoosable(inMenu, item) ? kBlackColor : kDisabledColor;
		VString text = GetMenuItemText(inMenu, item);
		// In the classic Menu Manager the mark of a hierarchical item can hold its sub-menu's ID,
		// so a mark is read as a check only on an item without a sub-menu.
		if (GetItemMark(inMenu, item) == kCheckMark && GetMenuItemHierarchicalID(inMenu, item) == 0)
			text = VString("✓ " + text.ToUTF8());
		DrawTextIn(*context, font, text, kItemPadding, line, color);
		VString shortcut = GetShortcutDisplayText(inMenu, item);
		// An item with a sub-menu shows the arrow in the shortcut's place, whatever shortcut text
		// it had.
		if (GetMenuItemHierarchicalID(inMenu, item) != 0)
			shortcut = VString("▸");
		if (!shortcut.IsEmpty())
			DrawTextIn(*context, font, shortcut, content.GetWidth() - kItemPadding - font.GetTextWidth(shortcut), line, color);
	}
	context->SetLineColor(kDisabledColor);
	context->SetLineWidth(1);
	// A line one unit wide centred on 0.5 covers exactly 0 to 1, so the frame fills the outermost
	// units and is not split over two.
	context->FrameRect({ 0.5, 0.5, content.GetWidth() - 0.5, content.GetHeight() - 0.5 });
	context.reset();
	inWindow->ValidateAll();
	inWindow->Present();
}

// Whether the bar runs right to left: its titles from the right, its menus opening leftwards.
bool IsBarRightToLeft() { return VWindowMgr::IsWindowLayoutRTL(sBarWindow.Get()); }

// A pulled-down menu's window at a global point (its top right corner for a bar that runs
// right to left), drawn and shown; null when none can be made.
VWindow* ShowMenuWindow(MenuHandle inMenu, const VPoint& inCorner, VWindow* inOwner)
{
	VFont font = MenuFont();
	double width = 0;
	for (int16_t item = 1; item <= CountMenuItems(inMenu); ++item) {
		// The widest item sets the window's width. A text 50.4 wide with a shortcut 30 wide needs
		// 50.4 + 20 + 16 + 24 + 30 = 140.4, rounded up to 141; a narrow menu still gets 60.
		double itemWidth = font.GetTextWidth(GetMenuItemText(inMenu, item)) + 2 * kItemPadding + 16;
		VString shortcut = GetShortcutDisplayText(inMenu, item);
		if (!shortcut.IsEmpty())
			itemWidth += kShortcutGap + font.GetTextWidth(shortcut);
		width = std::max(width, std::ceil(itemWidth));
	}
	// A menu with no items still gets the height of one row, so the window is never made with a
	// zero height.
	double height = std::max<double>(1, CountMenuItems(inMenu)) * kItemHeight;
	width = std::max(width, 60.0);
	// In a right-to-left bar the corner is the right edge: a corner at 300 with a width of 120
	// gives a window from 180 to 300.
	VRect rect = VRect::FromSize(IsBarRightToLeft() ? inCorner.fX - width : inCorner.fX, inCorner.fY, width, height);
	VWindow* window = VWindowMgr::Get().NewWindow(rect, rect, kModalWindowLayer, inOwner);
	if (!window)
		return nullptr;
	window->SetStyle(window->GetStyle() | kWindowPopupStyle);
	DrawMenuWindow(window, inMenu);
	VWindowMgr::Get().ShowWindow(window, true);
	return window;
}

void CloseSubMenu()
{
	// The variables are cleared before the window is closed, so code that runs during the closing
	// already finds no sub-menu open.
	VWindow* window = sSubMenuWindow.Get();
	sSubMenuWindow.Set(nullptr);
	sOpenSubMenu = nullptr;
	if (window)
		VWindowMgr::Get().CloseWindow(window);
}

void OpenMenu(const VMenuTitleBox& inBox)
{
	// Whatever was open goes first, so an early return below leaves no menu open instead of the
	// former one.
	VMenuBarView::CloseMenu();
	VWindow* barWindow = sBarWindow.Get();
	if (!barWindow)
		return;
	// The design Window menu lists the windows open as it is pulled down.
	if (inBox.fMenu && inBox.fMenu == GetDesignMenu(1601)) {
		// The list has to be rebuilt before ShowMenuWindow, which counts and measures the items to
		// size the window.
		auto* application = dynamic_cast<VQzApplication*>(VQzCoreApplication::Get());
		BuildWindowMenu(application && application->GetOpenDatabase());
	}
	const VRect& bar = barWindow->GetContentRect();
	// Title boxes are in content coordinates, so the bar's global origin is added: with the
	// content's left at 100, a title starting at 60 opens its menu at 160.
	VWindow* window = ShowMenuWindow(inBox.fMenu, { bar.fLeft + (IsBarRightToLeft() ? inBox.fRect.fRight : inBox.fRect.fLeft), bar.fTop + kMenuBarHeight }, barWindow);
	if (!window)
		return;
	// Recorded before Draw is called, because Draw asks GetOpenMenu which title to light.
	sMenuWindow.Set(window);
	sOpenMenu = inBox.fMenu;
	HiliteMenu(GetMenuID(inBox.fMenu));
	VMenuBarView::Draw();
}

// The sub-menu of an item of the open menu, beside the item.
void OpenSubMenu(MenuHandle inSubMenu, int16_t inItem)
{
	// Only one sub-menu is open at a time; choosing another item's sub-menu replaces it, while the
	// parent menu stays.
	CloseSubMenu();
	VWindow* parent = sMenuWindow.Get();
	if (!parent)
		return;
	const VRect& content = parent->GetContentRect();
	// Owned by the bar's window, as the menu it opens from: both show over the bar's content.
	VWindow* window = ShowMenuWindow(inSubMenu, { IsBarRightToLeft() ? content.fLeft : content.fRight, content.fTop + (inItem - 1) * kItemHeight }, sBarWindow.Get());
	if (!window)
		return;
	sSubMenuWindow.Set(window);
	sOpenSubMenu = inSubMenu;
}

// The item of a menu window under a global point, 0 when outside.
int16_t ItemAt(VWindow* inWindow, MenuHandle inMenu, const VPoint& inWhere)
{
	if (!inWindow || !inMenu)
		return 0;
	const VRect& content = inWindow->GetContentRect();
	if (!content.Contains(inWhere))
		return 0;
	// A point 45 below the top gives floor(45 / 20) + 1 = 3. Separators and disabled items are
	// answered too, so callers must filter them; the range check covers the blank row of an empty
	// menu.
	const int16_t item = int16_t(std::floor((inWhere.fY - content.fTop) / kItemHeight)) + 1;
	return item >= 1 && item <= CountMenuItems(inMenu) ? item : 0;
}

} // namespace

VTreeMenu* RefreshShownMenuBarStates()
{
	VQzScheduler* scheduler = VQzScheduler::Get();
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!scheduler || !manager)
		return nullptr;
	const sLONG front = scheduler->GetFrontProcess(false);
	// The default front process is asked both when there is no front process and when the front
	// one has no bar.
	VTreeMenu* bar = front > 0 ? manager->RefreshProcessMenuBarStates(front, nullptr) : nullptr;
	if (!bar)
		bar = manager->RefreshProcessMenuBarStates(scheduler->GetDefaultFrontProcess(), nullptr);
	return bar;
}

std::vector<VMenuTitleBox> LayoutMenuBar()
{
	std::vector<VMenuTitleBox> boxes;
	VFont font = MenuFont();
	double x = 0;
	// The first position without a menu ends the list.
	for (int16_t position = 1; MenuHandle menu = GetNthMenu(position); ++position) {
		// Widths are rounded up to whole units, so every title starts on one: a text 30.3 wide
		// plus 16 of padding takes 47.
		double width = std::ceil(font.GetTextWidth(GetMenuTitle(menu)) + 2 * kTitlePadding);
		boxes.push_back({ menu, VRect::FromSize(x, 0, width, kMenuBarHeight) });
		x += width;
	}
	// The design environment's Help menu closes every bar.
	MenuHandle help = IsDesignEnvironmentPresent() ? GetHelpMenu() : nullptr;
	// Added only when the list does not already hold it, which would show the title twice.
	if (help && std::none_of(boxes.begin(), boxes.end(), [help](const VMenuTitleBox& inBox) { return inBox.fMenu == help; }))
		boxes.push_back({ help, VRect::FromSize(x, 0, std::ceil(font.GetTextWidth(GetMenuTitle(help)) + 2 * kTitlePadding), kMenuBarHeight) });
	if (IsBarRightToLeft()) {
		// The finished layout is mirrored: in a strip 800 wide, a box from 0 to 47 moves to 753 to
		// 800, so the first title ends up rightmost.
		const double width = sBarWindow.Get()->GetContentRect().GetWidth();
		for (VMenuTitleBox& box : boxes)
			box.fRect = { width - box.fRect.fRight, 0, width - box.fRect.fLeft, kMenuBarHeight };
	}
	return boxes;
}

VString GetShortcutDisplayText(MenuHandle inMenu, int16_t inItem)
{
	uint8_t key = GetItemCmd(inMenu, inItem);
	// The hierarchical marker shares the field of the command key, so it must not be shown as a
	// shortcut.
	if (key == 0 || key == hMenuCmd)
		return VString();
	uint8_t modifiers = GetMenuItemModifiers(inMenu, inItem);
	std::string text;
	// This bit works the other way round from the two below: Ctrl is shown unless it is set.
	if ((modifiers & kMenuNoCommandModifier) == 0)
		text += "Ctrl+";
	if (modifiers & kMenuShiftModifier)
		text += "Shift+";
	if (modifiers & kMenuOptionModifier)
		text += "Alt+";
	// Codes 0xE1 to 0xEF are F1 to F15, so 0xE5 shows as F5. Printable ASCII is shown as a
	// capital; for another code the modifiers gathered so far are dropped and the result is empty.
	if (key >= 0xE1 && key <= 0xEF)
		text += "F" + std::to_string(key - 0xE0);
	else if (key >= 0x20 && key < 0x7F)
		text.push_back(char(std::toupper(key)));
	else
		return VString();
	return VString(text);
}

void VMenuBarView::SetBarWindow(VWindow* inWindow)
{
	// Done while the former window is still the bar's, so the open menu is taken down and its
	// title unlit there.
	CloseMenu();
	sBarWindow.Set(inWindow);
	Draw();
}

VWindow* VMenuBarView::GetBarWindow() { return sBarWindow.Get(); }

void VMenuBarView::Draw()
{
	VWindow* window = GetBarWindow();
	if (!window)
		return;
	auto context = window->NewContentContext();
	VFont font = MenuFont();
	context->SetFont(font);
	VRect strip{ 0, 0, window->GetContentRect().GetWidth(), kMenuBarHeight };
	context->SetFillColor(kBarColor);
	context->FillRect(strip);
	int16_t hilited = GetHilitedMenu();
	for (const VMenuTitleBox& box : LayoutMenuBar()) {
		// The Help menu is in no list: its title is lit while it is pulled down.
		bool lit = (hilited != 0 && GetMenuID(box.fMenu) == hilited) || box.fMenu == GetOpenMenu();
		if (lit) {
			context->SetFillColor(kHiliteColor);
			context->FillRect(box.fRect);
		}
		// Item 0 stands for the menu as a whole, as in the classic Menu Manager.
		const VColor& color = lit ? kWhiteColor : (MacIsMenuItemEnabled(box.fMenu, 0) ? kBlackColor : kDisabledColor);
		DrawTextIn(*context, font, GetMenuTitle(box.fMenu), box.fRect.fLeft + kTitlePadding, box.fRect, color);
	}
	context.reset();
	// Only the strip is marked as drawn, so updates pending for the rest of the window are kept.
	window->Validate(VRegion(strip));
	window->Present();
}

// Answers null as soon as either the window or the menu is gone, even though the variable keeps
// its value until CloseMenu.
MenuHandle VMenuBarView::GetOpenMenu() { return sMenuWindow.Get() && EmuIsLiveMenu(sOpenMenu) ? sOpenMenu : nullptr; }

VWindow* VMenuBarView::GetOpenMenuWindow() { return GetOpenMenu() ? sMenuWindow.Get() : nullptr; }

VRect VMenuBarView::GetOpenItemRect(int16_t inItem)
{
	MenuHandle menu = GetOpenMenu();
	if (!menu || inItem < 1 || inItem > CountMenuItems(menu))
		return {};
	const VRect& content = sMenuWindow.Get()->GetContentRect();
	return VRect::FromSize(content.fLeft, content.fTop + (inItem - 1) * kItemHeight, content.GetWidth(), kItemHeight);
}

bool VMenuBarView::HandleMouseDown(const VPoint& inWhere, sLONG& outChoice)
{
	// The sub-menu is tested before its parent and both before the strip, so a point where they
	// overlap goes to the one opened last. A click on a separator or a disabled item is taken, but
	// leaves the menus open and outChoice at 0.
	outChoice = 0;
	if (MenuHandle sub = GetOpenSubMenu()) {
		if (sSubMenuWindow.Get()->GetContentRect().Contains(inWhere)) {
			const int16_t item = ItemAt(sSubMenuWindow.Get(), sub, inWhere);
			if (item != 0 && IsMenuItemChoosable(sub, item) && !IsMenuItemSeparator(sub, item)) {
				outChoice = MakeMenuCommand(GetMenuID(sub), item);
				CloseMenu();
			}
			return true;
		}
	}
	if (MenuHandle menu = GetOpenMenu()) {
		if (sMenuWindow.Get()->GetContentRect().Contains(inWhere)) {
			const int16_t item = ItemAt(sMenuWindow.Get(), menu, inWhere);
			if (item != 0 && IsMenuItemChoosable(menu, item) && !IsMenuItemSeparator(menu, item)) {
				// An item that opens a sub-menu shows it; the others are chosen.
				const int16_t subID = GetMenuItemHierarchicalID(menu, item);
				// An item whose sub-menu ID finds no menu is chosen like an ordinary item.
				if (MenuHandle sub = subID != 0 ? ::GetMenuHandle(subID) : nullptr) {
					OpenSubMenu(sub, item);
				} else {
					outChoice = MakeMenuCommand(GetMenuID(menu), item);
					CloseMenu();
				}
			}
			return true;
		}
	}
	VWindow* bar = GetBarWindow();
	if (bar) {
		const VRect& content = bar->GetContentRect();
		VPoint local{ inWhere.fX - content.fLeft, inWhere.fY - content.fTop };
		if (local.fX >= 0 && local.fX < content.GetWidth() && local.fY >= 0 && local.fY < kMenuBarHeight) {
			MenuHandle open = GetOpenMenu();
			for (const VMenuTitleBox& box : LayoutMenuBar()) {
				if (!box.fRect.Contains(local))
					continue;
				// A second click on the open menu's title closes it, and a click on a disabled
				// title closes whatever is open.
				if (box.fMenu == open || !MacIsMenuItemEnabled(box.fMenu, 0))
					CloseMenu();
				else
					OpenMenu(box);
				return true;
			}
			CloseMenu();
			return true;
		}
	}
	// The click that dismisses a menu is used up by that. False is answered only when no menu was
	// open and the point is outside the strip.
	if (GetOpenMenu()) {
		CloseMenu();
		return true;
	}
	return false;
}

MenuHandle VMenuBarView::GetOpenSubMenu() { return sSubMenuWindow.Get() && EmuIsLiveMenu(sOpenSubMenu) ? sOpenSubMenu : nullptr; }

VRect VMenuBarView::GetOpenSubItemRect(int16_t inItem)
{
	MenuHandle menu = GetOpenSubMenu();
	if (!menu || inItem < 1 || inItem > CountMenuItems(menu))
		return {};
	const VRect& content = sSubMenuWindow.Get()->GetContentRect();
	return VRect::FromSize(content.fLeft, content.fTop + (inItem - 1) * kItemHeight, content.GetWidth(), kItemHeight);
}

void VMenuBarView::CloseMenu()
{
	// The sub-menu goes before its parent, and the variables are cleared before Draw, which would
	// otherwise light the title again. With nothing open or highlighted there is no repaint.
	CloseSubMenu();
	VWindow* window = sMenuWindow.Get();
	sMenuWindow.Set(nullptr);
	sOpenMenu = nullptr;
	if (window)
		VWindowMgr::Get().CloseWindow(window);
	if (GetHilitedMenu() != 0 || window) {
		HiliteMenu(0);
		Draw();
	}
}
