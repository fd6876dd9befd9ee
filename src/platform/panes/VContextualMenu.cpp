/*
 * Shows a menu and its sub-menus as pop-up windows and runs a modal loop until an item is chosen
 * or the menu is dismissed. fLevels holds the open windows as a stack, the main menu first and
 * each sub-menu after its parent. Show opens the first level, and a sink passes events to
 * HandleEvent, which moves the highlight, opens and closes levels or makes the choice. Choosing
 * stores the answer and clears fTracking, which ends the loop. Items are numbered from 1 among the
 * visible ones, with 0 for none, and drawing and hit testing both count this way.
 */
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VModalEventSink.h"

#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ulmo {

namespace {

// Pop-up menus float above every window layer.
constexpr sLONG kContextualMenuLayer = 1000;
// Room on each side of a title; the tick or dash is drawn in the left one.
constexpr double kItemPadding = 22;
constexpr double kShortcutGap = 24;
constexpr double kMinimumWidth = 80;
// How long one wait of the menu loop lasts, in milliseconds.
constexpr sLONG kWaitMilliseconds = 10;
constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kReturnKey = 13;
constexpr uint32_t kEnterKey = 3;
constexpr VColor kHiliteColor = VColor::FromRGB(0x3874D8);
constexpr VColor kDisabledColor = VColor::FromRGB(0x9A9A9A);
constexpr VColor kFrameColor = VColor::FromRGB(0x7A7A7A);

// The menu whose loop is running, null when none is. It is shared by all menus, so it also refuses
// a second Show.
VContextualMenu* sTracking = nullptr;

VFont MenuFont() { return VFont(VString("DejaVu Sans"), 12); }

double RowHeight(const VMenuItem& inItem) { return inItem.IsSeparator() ? VContextualMenu::kSeparatorHeight : VContextualMenu::kRowHeight; }

// The shortcut as shown ("Ctrl+Shift+S").
VString ShortcutText(const VMenuItem& inItem)
{
	if (inItem.GetShortcutKey().IsEmpty())
		return VString();
	std::string text;
	const uint32_t modifiers = inItem.GetShortcutModifiers();
	if (modifiers & kMenuShortcutCtrl)
		text += "Ctrl+";
	if (modifiers & kMenuShortcutShift)
		text += "Shift+";
	if (modifiers & kMenuShortcutAlt)
		text += "Alt+";
	return VString(text + inItem.GetShortcutKey().ToUTF8());
}

// Separators and disabled items can be under the mouse, but they are neither lit nor chosen.
bool IsChoosable(const VMenuItem& inItem) { return inItem.IsEnabled() && !inItem.IsSeparator(); }

} // namespace

// Counts only the visible items: with a hidden item between A and C, number 2 is C. A number below
// 1 or past the last visible item gives null.
VMenuItem* GetShownMenuItem(const VMenu& inMenu, sLONG inShownItem)
{
	sLONG shown = 0;
	for (sLONG i = 1; i <= inMenu.CountItems(); ++i) {
		VMenuItem* item = inMenu.GetItem(i);
		if (item->IsVisible() && ++shown == inShownItem)
			return item;
	}
	return nullptr;
}

sLONG CountShownMenuItems(const VMenu& inMenu)
{
	sLONG shown = 0;
	for (sLONG i = 1; i <= inMenu.CountItems(); ++i)
		shown += inMenu.GetItem(i)->IsVisible() ? 1 : 0;
	return shown;
}

class VContextualMenu::Sink : public VModalEventSink {
public:
	Sink(VContextualMenu& inMenu, IPaneEventSink* inPrevious)
		: VModalEventSink(inPrevious)
		, fMenu(inMenu)
	{}

private:
	void HandleModalEvent(const VPaneEvent& inEvent) override { fMenu.HandleEvent(inEvent); }
	VContextualMenu& fMenu;
};

VContextualMenu::VContextualMenu(const VString& inName)
	: fName(inName)
{}

VContextualMenu::~VContextualMenu()
{
	// The windows belong to the server, so they have to be closed here and do not go with the
	// levels.
	CloseLevelsFrom(0);
	if (sTracking == this)
		sTracking = nullptr;
}

// Takes ownership of the menu; null is ignored. When two menus have the same name, GetMenu finds
// the one added first.
void VContextualMenu::AddMenu(const VString& inName, VMenu* inMenu)
{
	if (inMenu)
		fMenus.push_back({ inName, std::unique_ptr<VMenu>(inMenu) });
}

VMenu* VContextualMenu::GetMenu(const VString& inName) const
{
	for (const NamedMenu& named : fMenus)
		if (named.fName.EqualToStringRaw(inName))
			return named.fMenu.get();
	return nullptr;
}

// Applies the function to the item that each menu gives for the command, so a command found in
// several menus changes in all of them. False when no menu has it.
template <class Fn>
bool VContextualMenu::ForEachItem(const VString& inCommandID, Fn inFn)
{
	bool found = false;
	for (const NamedMenu& named : fMenus) {
		if (VMenuItem* item = named.fMenu->GetItemByCommandID(inCommandID)) {
			inFn(*item);
			found = true;
		}
	}
	return found;
}

bool VContextualMenu::SetItemChecked(const VString& inCommandID, bool inChecked)
{
	return ForEachItem(inCommandID, [inChecked](VMenuItem& ioItem) { ioItem.SetChecked(inChecked); });
}

bool VContextualMenu::SetItemUniform(const VString& inCommandID, bool inUniform)
{
	return ForEachItem(inCommandID, [inUniform](VMenuItem& ioItem) { ioItem.SetUniform(inUniform); });
}

bool VContextualMenu::SetItemDisabled(const VString& inCommandID, bool inDisabled)
{
	return ForEachItem(inCommandID, [inDisabled](VMenuItem& ioItem) { ioItem.SetEnabled(!inDisabled); });
}

// Null until the latest Show has led to a choice.
const VValueSingle* VContextualMenu::GetSelectedValue() const { return fSelectedItem ? fSelectedItem->GetValue() : nullptr; }

// Replaces the command ID that Choose stored, when this menu is the delegate told of the choice.
void VContextualMenu::MenuCommandChosen(const VString& inCommandID) { fSelectedCommandID = inCommandID; }

VContextualMenu* VContextualMenu::GetTracking() { return sTracking; }

bool VContextualMenu::Show(const VPoint& inWhere, const VWindow* inWindow, sLONG inDefaultItem)
{
	VPaneEvent event;
	event.fType = kMouseDownEvent;
	event.fButton = VMouseButton::kLeft;
	// Event points are global, so a point given in the window's content coordinates is moved by
	// the content's corner.
	event.fWhere = inWindow ? VPoint{ inWhere.fX + inWindow->GetContentRect().fLeft, inWhere.fY + inWindow->GetContentRect().fTop } : inWhere;
	event.fTime = VWindowMgr::GetTime();
	return Show(event, inDefaultItem);
}

bool VContextualMenu::Show(const VPaneEvent& inEvent, sLONG inDefaultItem)
{
	// The last answer is cleared before anything can fail, so a Show that returns false leaves no
	// old choice behind.
	fSelectedItemID = 0;
	fSelectedCommandID.Clear();
	fSelectedItem = nullptr;
	const VMenu* menu = GetMainMenu();
	// One menu is shown at a time: a second one asked for meanwhile shows nothing.
	if (!menu || sTracking || CountShownMenuItems(*menu) == 0)
		return false;
	VWindowMgr& server = VWindowMgr::Get();
	// The release of the press that opened the menu must not choose what lies under it, so
	// HandleEvent compares the mouse with this point and notes in fMoved that it has moved.
	fOpenedAt = inEvent.fWhere;
	fMoved = false;
	const sLONG shown = CountShownMenuItems(*menu);
	// A default item out of range opens the menu with nothing highlighted.
	if (!OpenLevel(menu, inEvent.fWhere, inDefaultItem >= 1 && inDefaultItem <= shown ? inDefaultItem : 0))
		return false;
	Sink sink(*this, server.GetEventSink());
	sTracking = this;
	fTracking = true;
	// Each round lets the program's own work run (its messages may bring input), then waits
	// for the server's input; when the server lost the windows (closed from elsewhere) nothing
	// is shown any more.
	sink.RunModalLoop(server, fTracking, [&]() { return fLevels.empty() || !server.IsWindow(fLevels.front().fWindow); }, [this]() { Dismiss(); },
		kWaitMilliseconds);
	sTracking = nullptr;
	// Closes what is still open, whether the loop ended by a choice, a dismissal or the loss of
	// the windows.
	CloseLevelsFrom(0);
	// A chosen item's number is at least 1 and fills the low half of the ID, so 0 can only mean no
	// choice.
	return fSelectedItemID != 0;
}

void VContextualMenu::Dismiss() { fTracking = false; }

const VMenu* VContextualMenu::GetOpenMenu(sLONG inLevel) const { return inLevel >= 0 && size_t(inLevel) < fLevels.size() ? fLevels[size_t(inLevel)].fMenu : nullptr; }

VWindow* VContextualMenu::GetOpenWindow(sLONG inLevel) const { return inLevel >= 0 && size_t(inLevel) < fLevels.size() ? fLevels[size_t(inLevel)].fWindow : nullptr; }

sLONG VContextualMenu::GetHighlightedItem(sLONG inLevel) const { return inLevel >= 0 && size_t(inLevel) < fLevels.size() ? fLevels[size_t(inLevel)].fHighlighted : 0; }

// The rectangle is global and as wide as the content. It is found by adding up the heights of the
// visible rows from 1 below the top, the same walk as in DrawLevel; if the two differ, clicks land
// on the wrong row.
VRect VContextualMenu::GetShownItemRect(sLONG inLevel, sLONG inShownItem) const
{
	if (inLevel < 0 || size_t(inLevel) >= fLevels.size())
		return {};
	const Level& level = fLevels[size_t(inLevel)];
	const VRect& content = level.fWindow->GetContentRect();
	double top = content.fTop + 1;
	sLONG shown = 0;
	for (sLONG i = 1; i <= level.fMenu->CountItems(); ++i) {
		const VMenuItem& item = *level.fMenu->GetItem(i);
		if (!item.IsVisible())
			continue;
		if (++shown == inShownItem)
			return VRect::FromSize(content.fLeft, top, content.GetWidth(), RowHeight(item));
		top += RowHeight(item);
	}
	return {};
}

bool VContextualMenu::OpenLevel(const VMenu* inMenu, const VPoint& inTopLeft, sLONG inHighlighted)
{
	VFont font = MenuFont();
	// The 2 is the frame's line above and below the rows, and so matches the rows starting at 1.
	double width = kMinimumWidth, height = 2;
	for (sLONG i = 1; i <= inMenu->CountItems(); ++i) {
		const VMenuItem& item = *inMenu->GetItem(i);
		if (!item.IsVisible())
			continue;
		height += RowHeight(item);
		if (item.IsSeparator())
			continue;
		const VFont& itemFont = item.GetFont() ? *item.GetFont() : font;
		double itemWidth = itemFont.GetTextWidth(item.GetTitle()) + 2 * kItemPadding;
		const VString shortcut = ShortcutText(item);
		if (!shortcut.IsEmpty())
			itemWidth += kShortcutGap + font.GetTextWidth(shortcut);
		width = std::max(width, std::ceil(itemWidth));
	}
	// Kept on the screen that holds the point: moved left and up when it would go past it.
	VRect rect = VRect::FromSize(std::floor(inTopLeft.fX), std::floor(inTopLeft.fY), width, height);
	VWindowMgr& server = VWindowMgr::Get();
	// On a screen that ends at 1920, a menu 200 wide opened at 1800 moves to 1720. The max keeps
	// the left or top edge on the screen when the menu is larger than the screen. A point on no
	// screen leaves the rectangle as it is.
	for (const VRect& screen : server.GetScreens()) {
		if (!screen.Contains(inTopLeft))
			continue;
		if (rect.fRight > screen.fRight)
			rect = VRect::FromSize(std::max(screen.fLeft, screen.fRight - width), rect.fTop, width, height);
		if (rect.fBottom > screen.fBottom)
			rect = VRect::FromSize(rect.fLeft, std::max(screen.fTop, screen.fBottom - height), width, height);
		break;
	}
	VWindow* window = server.NewWindow(rect, rect, kContextualMenuLayer, nullptr);
	if (!window)
		return false;
	window->SetStyle(window->GetStyle() | kWindowPopupStyle);
	// Adding a level may move the others in memory, so callers hold level indexes or menu pointers
	// across this call, not references to a level.
	fLevels.push_back({ inMenu, window, inHighlighted });
	DrawLevel(fLevels.back());
	server.ShowWindow(window, true);
	return true;
}

// Closes the deepest level first, down to and including the one given; 0 closes everything. Each
// level leaves the stack before its window is closed, and a window the server has already lost is
// skipped.
void VContextualMenu::CloseLevelsFrom(size_t inLevel)
{
	while (fLevels.size() > inLevel) {
		VWindow* window = fLevels.back().fWindow;
		fLevels.pop_back();
		if (VWindowMgr::Get().IsWindow(window))
			VWindowMgr::Get().CloseWindow(window);
	}
}

// Redraws the whole level in the window's own coordinates, so a change of highlight needs no
// separate erasing of the old row.
void VContextualMenu::DrawLevel(const Level& inLevel) const
{
	if (!VWindowMgr::Get().IsWindow(inLevel.fWindow))
		return;
	auto context = inLevel.fWindow->NewContentContext();
	const VRect& content = inLevel.fWindow->GetContentRect();
	const VFont font = MenuFont();
	context->EraseRect({ 0, 0, content.GetWidth(), content.GetHeight() }, kWhiteColor);
	double top = 1;
	sLONG shown = 0;
	for (sLONG i = 1; i <= inLevel.fMenu->CountItems(); ++i) {
		const VMenuItem& item = *inLevel.fMenu->GetItem(i);
		if (!item.IsVisible())
			continue;
		++shown;
		const VRect row = VRect::FromSize(1, top, content.GetWidth() - 2, RowHeight(item));
		top += RowHeight(item);
		if (item.IsSeparator()) {
			context->SetFillColor(kDisabledColor);
			// A line one unit high through the middle of the row, 6 in from each side of the
			// window.
			context->FillRect({ 6, std::floor(row.fTop + row.GetHeight() / 2), row.fRight - 5, std::floor(row.fTop + row.GetHeight() / 2) + 1 });
			continue;
		}
		// The highlight can rest on a disabled item or a separator, as the mouse passes over it,
		// but it is not painted there.
		const bool lit = shown == inLevel.fHighlighted && IsChoosable(item);
		if (lit)
			context->EraseRect(row, kHiliteColor);
		const VColor color = lit ? kWhiteColor : (item.IsEnabled() ? kBlackColor : kDisabledColor);
		const VFont& itemFont = item.GetFont() ? *item.GetFont() : font;
		context->SetFont(itemFont);
		context->SetTextColor(color);
		// Centres the line of text in the row, then goes down by the ascent, as text is drawn from
		// its baseline. The item's own font is used, so a larger one stays centred too.
		const double baseline = std::floor(row.fTop + (row.GetHeight() - itemFont.GetLineHeight()) / 2 + itemFont.GetAscent());
		// A checked item shows a tick, a checked one that is not uniform a dash (mixed).
		if (item.IsChecked())
			context->DrawText(VString(item.IsUniform() ? "✓" : "–"), { row.fLeft + 5, baseline });
		context->DrawText(item.GetTitle(), { row.fLeft + kItemPadding - 1, baseline });
		// The mark at the right uses the menu's font even when the title has its own.
		context->SetFont(font);
		VString right = item.GetSubMenu() ? VString("▸") : ShortcutText(item);
		if (!right.IsEmpty())
			context->DrawText(right, { row.fRight - 8 - font.GetTextWidth(right), baseline });
	}
	context->SetLineColor(kFrameColor);
	context->SetLineWidth(1);
	context->FrameRect({ 0.5, 0.5, content.GetWidth() - 0.5, content.GetHeight() - 0.5 });
	context.reset();
	inLevel.fWindow->ValidateAll();
	inLevel.fWindow->Present();
}

// True when the point is inside an open level, even if no row is there: outShownItem is then 0, as
// on the frame's line. False means outside all levels.
bool VContextualMenu::HitTest(const VPoint& inWhere, size_t& outLevel, sLONG& outShownItem) const
{
	// The deepest level first: sub-menus cover their parents.
	for (size_t level = fLevels.size(); level-- > 0;) {
		const VRect& content = fLevels[level].fWindow->GetContentRect();
		if (!content.Contains(inWhere))
			continue;
		outLevel = level;
		outShownItem = 0;
		const sLONG count = CountShownMenuItems(*fLevels[level].fMenu);
		for (sLONG shown = 1; shown <= count; ++shown)
			if (GetShownItemRect(sLONG(level), shown).Contains(inWhere))
				outShownItem = shown;
		return true;
	}
	return false;
}

void VContextualMenu::Highlight(size_t inLevel, sLONG inShownItem)
{
	Level& level = fLevels[inLevel];
	// Mouse moves within one row end here, without a redraw.
	if (level.fHighlighted == inShownItem)
		return;
	level.fHighlighted = inShownItem;
	DrawLevel(level);
}

// What a click or Return does on an item: one with a sub-menu opens it, another is chosen. Item 0
// finds no item, so a click on the frame does nothing and the menu stays open.
void VContextualMenu::Activate(size_t inLevel, sLONG inShownItem)
{
	const VMenu* menu = fLevels[inLevel].fMenu;
	VMenuItem* item = GetShownMenuItem(*menu, inShownItem);
	if (!item || !IsChoosable(*item))
		return;
	Highlight(inLevel, inShownItem);
	if (const VMenu* sub = item->GetSubMenu()) {
		// The sub-menu opens beside its item; deeper levels of another item go.
		CloseLevelsFrom(inLevel + 1);
		// A sub-menu with no visible items opens no window; the item just stays lit.
		if (CountShownMenuItems(*sub) > 0) {
			const VRect row = GetShownItemRect(sLONG(inLevel), inShownItem);
			(void)OpenLevel(sub, { row.fRight, row.fTop - 1 }, 0);
		}
		return;
	}
	Choose(menu, inShownItem);
}

// Checks the item again, because a mouse release comes here without passing through Activate.
void VContextualMenu::Choose(const VMenu* inMenu, sLONG inShownItem)
{
	VMenuItem* item = GetShownMenuItem(*inMenu, inShownItem);
	if (!item || !IsChoosable(*item) || item->GetSubMenu())
		return;
	fSelectedItem = item;
	// The menu's ID goes in the high 16 bits and the item's shown number in the low ones: item 2
	// of menu 3 gives 0x00030002, or 196610.
	fSelectedItemID = sLONG((uint32_t(inMenu->GetMenuID()) << 16) | (uint32_t(inShownItem) & 0xFFFF));
	fSelectedCommandID = item->GetCommandID();
	// The item's delegate hears of it (this menu, for the items built with it).
	(void)item->Choose();
	fTracking = false;
}

// Moves the light in the deepest level to the next item that can be chosen, wrapping at both ends:
// of 4 items, a step down from 4 goes to 1. With nothing lit, a step down starts at the first and
// a step up at the last. Trying each item at most once ends the search when none can be chosen.
void VContextualMenu::MoveHighlight(int inStep)
{
	Level& level = fLevels.back();
	const sLONG count = CountShownMenuItems(*level.fMenu);
	sLONG shown = level.fHighlighted;
	for (sLONG tries = 0; tries < count; ++tries) {
		shown += inStep;
		if (shown < 1)
			shown = count;
		if (shown > count)
			shown = 1;
		if (IsChoosable(*GetShownMenuItem(*level.fMenu, shown))) {
			Highlight(fLevels.size() - 1, shown);
			return;
		}
	}
}

void VContextualMenu::HandleEvent(const VPaneEvent& inEvent)
{
	// Events that still arrive after a choice or a dismissal are dropped, and the cases below can
	// count on at least one open level.
	if (!fTracking || fLevels.empty())
		return;
	size_t level = 0;
	sLONG shown = 0;
	switch (inEvent.fType) {
	case kMouseMovedEvent:
		if (inEvent.fWhere.fX != fOpenedAt.fX || inEvent.fWhere.fY != fOpenedAt.fY)
			fMoved = true;
		// Moving only shifts the light; sub-menus open by a press or a key. Outside all levels the
		// last light stays.
		if (HitTest(inEvent.fWhere, level, shown))
			Highlight(level, shown);
		break;
	case kMouseDownEvent:
		if (!HitTest(inEvent.fWhere, level, shown)) {
			Dismiss(); // a click outside takes the menu away
			break;
		}
		Activate(level, shown);
		break;
	case kMouseUpEvent:
		// Pressed where the menu opened, dragged and released over an item: chosen.
		if (fMoved && HitTest(inEvent.fWhere, level, shown)) {
			VMenuItem* item = GetShownMenuItem(*fLevels[level].fMenu, shown);
			// Releasing over an item with a sub-menu leaves the menu open, so the press that
			// opened the sub-menu does not end the loop.
			if (item && !item->GetSubMenu())
				Choose(fLevels[level].fMenu, shown);
		}
		break;
	case kKeyDownEvent:
		if (inEvent.fKey == kEscapeKey) {
			// Escape goes back one level and dismisses the menu only from the first. The left
			// arrow also goes back, but never dismisses.
			if (fLevels.size() > 1)
				CloseLevelsFrom(fLevels.size() - 1);
			else
				Dismiss();
		} else if (inEvent.fKey == kKeyDownArrow || inEvent.fKey == kKeyUpArrow) {
			MoveHighlight(inEvent.fKey == kKeyDownArrow ? 1 : -1);
		} else if (inEvent.fKey == kKeyLeftArrow) {
			if (fLevels.size() > 1)
				CloseLevelsFrom(fLevels.size() - 1);
		} else if (inEvent.fKey == kKeyRightArrow || inEvent.fKey == kReturnKey || inEvent.fKey == kEnterKey) {
			// Keys act on the deepest level, and its index is kept because Activate may add
			// another level after it.
			const size_t last = fLevels.size() - 1;
			const sLONG lit = fLevels[last].fHighlighted;
			VMenuItem* item = lit ? GetShownMenuItem(*fLevels[last].fMenu, lit) : nullptr;
			// The right arrow only opens sub-menus, while Return and Enter also choose a plain
			// item.
			if (item && (item->GetSubMenu() || inEvent.fKey != kKeyRightArrow)) {
				Activate(last, lit);
				// If the sub-menu did open, its first item that can be chosen is lit, so the arrow
				// keys go on from there.
				if (item->GetSubMenu() && fLevels.size() > last + 1)
					MoveHighlight(1);
			}
		}
		break;
	default:
		break;
	}
}

} // namespace ulmo
