#include "app/menus/MenuBarView.h"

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

VServerWindowRef sBarWindow;
VServerWindowRef sMenuWindow;
MenuHandle sOpenMenu = nullptr;

VFont MenuFont() { return VFont(VString("DejaVu Sans"), 12); }

void DrawTextIn(VImageGraphicContext& ioContext, const VFont& inFont, const VString& inText, double inX, const VRect& inLine, const VColor& inColor)
{
	VTextMetrics metrics = inFont.MeasureText(inText);
	ioContext.SetTextColor(inColor);
	ioContext.DrawText(inText, { inX, std::floor(inLine.fTop + (inLine.GetHeight() - metrics.fHeight) / 2 + metrics.fAscent) });
}

void DrawOpenMenu()
{
	VWindow* window = sMenuWindow.Get();
	if (!window || !EmuIsLiveMenu(sOpenMenu))
		return;
	auto context = window->NewContentContext();
	const VRect& content = window->GetContentRect();
	VFont font = MenuFont();
	context->SetFont(font);
	context->SetFillColor(kWhiteColor);
	context->FillRect({ 0, 0, content.GetWidth(), content.GetHeight() });
	for (int16_t item = 1; item <= CountMenuItems(sOpenMenu); ++item) {
		VRect line = VRect::FromSize(0, (item - 1) * kItemHeight, content.GetWidth(), kItemHeight);
		if (IsMenuItemSeparator(sOpenMenu, item)) {
			context->SetFillColor(kDisabledColor);
			context->FillRect({ 4, line.fTop + kItemHeight / 2, line.fRight - 4, line.fTop + kItemHeight / 2 + 1 });
			continue;
		}
		const VColor& color = IsMenuItemChoosable(sOpenMenu, item) ? kBlackColor : kDisabledColor;
		VString text = GetMenuItemText(sOpenMenu, item);
		if (GetItemMark(sOpenMenu, item) == kCheckMark)
			text = VString("✓ " + text.ToUTF8());
		DrawTextIn(*context, font, text, kItemPadding, line, color);
		VString shortcut = GetShortcutDisplayText(sOpenMenu, item);
		if (!shortcut.IsEmpty())
			DrawTextIn(*context, font, shortcut, content.GetWidth() - kItemPadding - font.GetTextWidth(shortcut), line, color);
	}
	context->SetLineColor(kDisabledColor);
	context->SetLineWidth(1);
	context->FrameRect({ 0.5, 0.5, content.GetWidth() - 0.5, content.GetHeight() - 0.5 });
	context.reset();
	window->ValidateAll();
	window->Present();
}

void OpenMenu(const VMenuTitleBox& inBox)
{
	VMenuBarView::CloseMenu();
	VFont font = MenuFont();
	double width = 0;
	for (int16_t item = 1; item <= CountMenuItems(inBox.fMenu); ++item) {
		double itemWidth = font.GetTextWidth(GetMenuItemText(inBox.fMenu, item)) + 2 * kItemPadding + 16;
		VString shortcut = GetShortcutDisplayText(inBox.fMenu, item);
		if (!shortcut.IsEmpty())
			itemWidth += kShortcutGap + font.GetTextWidth(shortcut);
		width = std::max(width, std::ceil(itemWidth));
	}
	double height = std::max<double>(1, CountMenuItems(inBox.fMenu)) * kItemHeight;
	VWindow* barWindow = sBarWindow.Get();
	if (!barWindow)
		return;
	const VRect& bar = barWindow->GetContentRect();
	VRect rect = VRect::FromSize(bar.fLeft + inBox.fRect.fLeft, bar.fTop + kMenuBarHeight, std::max(width, 60.0), height);
	VWindow* window = VWindowMgr::Get().NewWindow(rect, rect, kModalWindowLayer, barWindow);
	if (!window)
		return;
	window->SetStyle(window->GetStyle() | kWindowPopupStyle);
	sMenuWindow.Set(window);
	sOpenMenu = inBox.fMenu;
	HiliteMenu(GetMenuID(inBox.fMenu));
	DrawOpenMenu();
	VWindowMgr::Get().ShowWindow(window, true);
	VMenuBarView::Draw();
}

} // namespace

std::vector<VMenuTitleBox> LayoutMenuBar()
{
	std::vector<VMenuTitleBox> boxes;
	VFont font = MenuFont();
	double x = 0;
	for (int16_t position = 1; MenuHandle menu = GetNthMenu(position); ++position) {
		double width = std::ceil(font.GetTextWidth(GetMenuTitle(menu)) + 2 * kTitlePadding);
		boxes.push_back({ menu, VRect::FromSize(x, 0, width, kMenuBarHeight) });
		x += width;
	}
	return boxes;
}

VString GetShortcutDisplayText(MenuHandle inMenu, int16_t inItem)
{
	uint8_t key = GetItemCmd(inMenu, inItem);
	if (key == 0 || key == hMenuCmd)
		return VString();
	uint8_t modifiers = GetMenuItemModifiers(inMenu, inItem);
	std::string text;
	if ((modifiers & kMenuNoCommandModifier) == 0)
		text += "Ctrl+";
	if (modifiers & kMenuShiftModifier)
		text += "Shift+";
	if (modifiers & kMenuOptionModifier)
		text += "Alt+";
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
		bool lit = hilited != 0 && GetMenuID(box.fMenu) == hilited;
		if (lit) {
			context->SetFillColor(kHiliteColor);
			context->FillRect(box.fRect);
		}
		const VColor& color = lit ? kWhiteColor : (MacIsMenuItemEnabled(box.fMenu, 0) ? kBlackColor : kDisabledColor);
		DrawTextIn(*context, font, GetMenuTitle(box.fMenu), box.fRect.fLeft + kTitlePadding, box.fRect, color);
	}
	context.reset();
	window->Validate(VRegion(strip));
	window->Present();
}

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
	outChoice = 0;
	if (MenuHandle menu = GetOpenMenu()) {
		const VRect& content = sMenuWindow.Get()->GetContentRect();
		if (content.Contains(inWhere)) {
			int16_t item = int16_t(std::floor((inWhere.fY - content.fTop) / kItemHeight)) + 1;
			if (IsMenuItemChoosable(menu, item) && !IsMenuItemSeparator(menu, item)) {
				outChoice = MakeMenuCommand(GetMenuID(menu), item);
				CloseMenu();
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
	if (GetOpenMenu()) {
		CloseMenu();
		return true;
	}
	return false;
}

void VMenuBarView::CloseMenu()
{
	VWindow* window = sMenuWindow.Get();
	sMenuWindow.Set(nullptr);
	sOpenMenu = nullptr;
	if (window)
		VWindowMgr::Get().CloseWindow(window);
	if (GetHilitedMenu() != 0) {
		HiliteMenu(0);
		Draw();
	}
}
