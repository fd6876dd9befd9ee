/*
 * Builds a formatting menu tree once, shows it at a point and turns the choice into an edit of the
 * text view's selection. ShowAndApply reads the selection's styles, builds the tree while
 * fRootMenu is still null, refreshes the check marks and shows the menu. The menu id and item
 * value that come back are the numbers the builders stored, and Apply switches on that pair, so
 * builders and Apply must stay in step. The styles read before showing are passed on, and Apply
 * toggles from them.
 */
#include "forms/listbox/cells/VGridInputMSContextMenu.h"

#include "database/application/VQzDatabase.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuContextualResults.h"
#include "forms/menus/VTreeMenuItem.h"
#include "resources/VQzPictureProxy.h"

#include "platform/paint/VColor.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocParagraph.h"

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

// The entry at index n pairs with the title and picture numbered n in BuildColorMenu, so inserting
// or moving a colour means renumbering those too. The last entry must stay kOtherColor: Apply
// leaves it out when it fills the colour panel's palette.
const int32_t VGridInputMSContextMenu::kTextColors[kPaletteSize] = { 0x000000, 0xaa753f, 0xcc7a02, 0xef6b00, 0xd81e05, 0xbf30b5, 0x6607a5, 0x0051ba, 0x0099b5, 0x009e60,
	0x4bb51e, 0xbad80a, 0x877530, 0x66594c, 0x777772, 0x3f6075, 0x66746b, kOtherColor };
const int32_t VGridInputMSContextMenu::kBackColors[kPaletteSize] = { 0xffffff, 0xedd3b5, 0xfcbf49, 0xff993f, 0xf9827f, 0xe29ed6, 0xb591d1, 0xa8cee2, 0x72d1dd, 0x96d8af,
	0xb5df95, 0xe0ea68, 0xcfd1a5, 0xbaaa9e, 0xc4c1ba, 0xafbcbf, 0xa0ae9e, kOtherColor };
const int32_t VGridInputMSContextMenu::kSizes[18] = { 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72 };

namespace {

VString Key(const char* inKey) { return VString((std::string(":xliff:") + inKey).c_str()); }

// A new item of the menu with its title (and value), placed last.
VRefPtr<VTreeMenuItem> AppendItem(VTreeMenu& ioMenu, const VString& inTitle, int32_t inValue)
{
	VRefPtr<VTreeMenuItem> item(ioMenu.InsertNewItem(inTitle, ioMenu.CountItems() + 1, false), false);
	if (item)
		item->SetCustomDataLong(inValue);
	return item;
}

// An item for the host carrying the menu under its title key.
VRefPtr<VTreeMenuItem> CarryingItem(VQzDatabase* inHost, const char* inTitleKey, VTreeMenu* inMenu, int32_t inMenuID)
{
	VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(inHost);
	item->SetTitle(Key(inTitleKey), false);
	// The id goes on the submenu, not on the carrying item, since ShowAndApply reads it from the
	// menu that held the choice. Without a menu, as for the font item, inMenuID is unused.
	if (inMenu) {
		item->SetSubMenu(inMenu);
		inMenu->SetID(inMenuID);
	}
	return item;
}

} // namespace

VGridInputMSContextMenu::VGridInputMSContextMenu(VStyledTextEditView* inEditView)
	: fEditView(inEditView)
{}

// Defined here, where VTreeMenu and VTreeMenuItem are complete types; the header only declares
// them, and the reference members release them on destruction.
VGridInputMSContextMenu::~VGridInputMSContextMenu() = default;

void VGridInputMSContextMenu::NewTreeMenu(VQzDatabase* inHost, VRefPtr<VTreeMenu>& ioMenu) { ioMenu = ::NewTreeMenu(inHost); }

void VGridInputMSContextMenu::SetItemIcon(VTreeMenuItem& ioItem, const VString& inReference)
{
	const std::unique_ptr<VQzPictureProxy> proxy(GetPictureProxyByName(ioItem.GetHost(), nullptr, inReference));
	if (proxy)
		ioItem.SetIconProxy(proxy.get());
}

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildColorMenu(VQzDatabase* inHost, const char* inTitle, const char* inItemStem, const int32_t* inColors, int32_t inMenuID)
{
	VRefPtr<VTreeMenu> menu;
	NewTreeMenu(inHost, menu);
	for (int32_t n = 0; n < kPaletteSize; ++n) {
		// One name serves both title and picture: for the text palette n = 7 gives FrontColor_7,
		// titled by that key, shown with file:Images/Colors/FrontColor_7.png and valued 0x0051ba.
		const std::string name = std::string(inItemStem) + std::to_string(n);
		VRefPtr<VTreeMenuItem> item = AppendItem(*menu, Key(name.c_str()), 0);
		if (!item)
			continue;
		SetItemIcon(*item, VString(("file:Images/Colors/" + name + ".png").c_str()));
		item->SetCustomDataLong(inColors[n]);
	}
	return CarryingItem(inHost, inTitle, menu.Get(), inMenuID);
}

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildTextColorMenu(VQzDatabase* inHost) { return BuildColorMenu(inHost, "Color", "FrontColor_", kTextColors, kTextColorMenuID); }

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildBackgroundColorMenu(VQzDatabase* inHost)
{
	return BuildColorMenu(inHost, "AppCommonBackgroundColor", "Color_", kBackColors, kBackColorMenuID);
}

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildSizeMenu(VQzDatabase* inHost)
{
	VRefPtr<VTreeMenu> menu;
	NewTreeMenu(inHost, menu);
	for (int32_t size : kSizes)
		(void)AppendItem(*menu, VString(std::to_string(size).c_str()), size);
	return CarryingItem(inHost, "CommonSize", menu.Get(), kSizeMenuID);
}

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildStyleMenu(VQzDatabase* inHost)
{
	VRefPtr<VTreeMenu> menu;
	NewTreeMenu(inHost, menu);
	// The order here is tied to UpdateCheckMarks, which finds the items by position 1 to 4, while
	// Apply goes by value (1, 2, 4, 8). A style added or moved here needs the marks array changed
	// as well.
	static constexpr std::pair<const char*, int32_t> kStyles[] = { { "CommonBold", kStyleBold }, { "CommonItalic", kStyleItalic }, { "CommonUnderline", kStyleUnderline },
		{ "AppCommonStrikethrough", kStyleStrikethrough } };
	for (const auto& [key, value] : kStyles)
		if (VRefPtr<VTreeMenuItem> item = AppendItem(*menu, Key(key), value))
			item->SetCheckable(true);
	return CarryingItem(inHost, "CommonStyle", menu.Get(), kStyleMenuID);
}

VRefPtr<VTreeMenuItem> VGridInputMSContextMenu::BuildFontItem(VQzDatabase* inHost)
{
	// No submenu and no id are given: the item is flagged as the system font item, and Apply
	// handles its choice under kFontMenuID by title.
	VRefPtr<VTreeMenuItem> item = CarryingItem(inHost, "AppCommonFont", nullptr, 0);
	item->SetSystemFontItem(true);
	return item;
}

void VGridInputMSContextMenu::BuildMenu(VQzDatabase* inHost)
{
	VRefPtr<VTreeMenuItem> separator = NewTreeMenuItem(inHost);
	separator->SetSeparator(true);
	// Setting fRootMenu is what keeps ShowAndApply from building again, not fBuilt. A second call
	// here would replace the tree and the five item references together.
	NewTreeMenu(inHost, fRootMenu);
	(void)AppendItem(*fRootMenu, Key("CommonMenuItemCut"), kItemCut);
	(void)AppendItem(*fRootMenu, Key("CommonMenuItemCopy"), kItemCopy);
	(void)AppendItem(*fRootMenu, Key("CommonMenuItemPaste"), kItemPaste);
	fRootMenu->InsertItem(separator.Get(), fRootMenu->CountItems() + 1);
	fTextColorItem = BuildTextColorMenu(inHost);
	fBackColorItem = BuildBackgroundColorMenu(inHost);
	fFontItem = BuildFontItem(inHost);
	fSizeItem = BuildSizeMenu(inHost);
	fStyleItem = BuildStyleMenu(inHost);
	for (VTreeMenuItem* item : { fFontItem.Get(), fStyleItem.Get(), fSizeItem.Get(), fTextColorItem.Get(), fBackColorItem.Get() })
		fRootMenu->InsertItem(item, fRootMenu->CountItems() + 1);
	fRootMenu->SetID(kRootMenuID);
	fBuilt = true;
}

void VGridInputMSContextMenu::UpdateCheckMarks(bool inBold, bool inItalic, bool inUnderline, bool inStrikethrough, double, const VString& inFontName)
{
	if (fStyleItem) {
		VRefPtr<VTreeMenu> styles(fStyleItem->GetSubMenu(), false);
		// Marks are in menu order. They are set or cleared on every call, because the tree is
		// reused and would otherwise keep the marks of the previous selection.
		const bool marks[] = { inBold, inItalic, inUnderline, inStrikethrough };
		for (sLONG i = 1; styles && i <= 4; ++i)
			if (VRefPtr<VTreeMenuItem> item(styles->GetItem(i), false); item)
				item->SetChecked(marks[i - 1] ? 1 : 0);
	}
	if (fFontItem && !inFontName.IsEmpty())
		fFontItem->SetSystemFontDefault(inFontName);
}

void VGridInputMSContextMenu::ShowAndApply(const VPoint& inGlobal, VQzDatabase* inHost)
{
	if (!fEditView)
		return;
	const VDocCharacterStyle style = fEditView->GetSelectionStyle();
	// A style the selection leaves unset counts as off, so choosing it turns it on.
	const bool bold = style.fBold.value_or(false), italic = style.fItalic.value_or(false);
	const bool underline = style.fUnderline.value_or(false), strikethrough = style.fStrikeout.value_or(false);
	const double size = style.fFontSize.value_or(0);
	const VString fontName = style.fFontName.value_or(VString());
	if (!fRootMenu)
		BuildMenu(inHost);
	UpdateCheckMarks(bold, italic, underline, strikethrough, size, fontName);
	const VTreeMenuContextualResults results = fRootMenu->ShowContextual(nullptr, sLONG(int16_t(inGlobal.fX)), sLONG(int16_t(inGlobal.fY)), 0);
	if (!results.fItem || !results.fMenu)
		return;
	Apply(results.fMenu->GetID(), results.fItem->GetCustomDataLong(), results.fItem->GetTitle(), bold, italic, underline, strikethrough);
}

void VGridInputMSContextMenu::Apply(int32_t inMenuID, int32_t inValue, const VString& inTitle, bool inBold, bool inItalic, bool inUnderline, bool inStrikethrough)
{
	if (!fEditView)
		return;
	VDocCharacterStyle style;
	// Yields the colour to apply, or false when the panel was cancelled. A palette value such as
	// 0x0051ba is used as it stands; only kOtherColor opens the panel, which is handed the colour
	// of that value, 0x000001.
	const auto chooseColor = [&](VColor& outColor) {
		outColor = VColor::FromRGBColor(uint32_t(inValue));
		if (inValue != kOtherColor)
			return true;
		// The shared panel offers the palette the choice came from.
		std::vector<VColor> palette;
		// Stops one short, at index 16, so the kOtherColor marker is not offered as a colour.
		for (int32_t n = 0; n + 1 < kPaletteSize; ++n)
			palette.push_back(VColor::FromRGBColor(uint32_t((inMenuID == kTextColorMenuID ? kTextColors : kBackColors)[n])));
		VColorPanel& panel = VColorPanel::Get();
		panel.SetPalette(palette);
		VColor chosen;
		if (!panel.RunModal(outColor, VPoint{}, nullptr, chosen))
			return false;
		outColor = chosen;
		return true;
	};
	switch (inMenuID) {
		case kSizeMenuID:
			// The mask passed along names the one attribute set in style; the others stay unset
			// and are left out of the mask.
			style.fFontSize = double(inValue);
			(void)fEditView->ApplyStyleToSelection(style, kDocStyleFontSize);
			break;
		case kStyleMenuID:
			switch (inValue) {
				case kStyleBold:
					style.fBold = !inBold;
					(void)fEditView->ApplyStyleToSelection(style, kDocStyleBold);
					break;
				case kStyleItalic:
					style.fItalic = !inItalic;
					(void)fEditView->ApplyStyleToSelection(style, kDocStyleItalic);
					break;
				case kStyleUnderline:
					style.fUnderline = !inUnderline;
					(void)fEditView->ApplyStyleToSelection(style, kDocStyleUnderline);
					break;
				case kStyleStrikethrough:
					style.fStrikeout = !inStrikethrough;
					(void)fEditView->ApplyStyleToSelection(style, kDocStyleStrikeout);
					break;
				default: break;
			}
			break;
		case kRootMenuID: {
			VScrap& scrap = VScrap::GetPublicScrap();
			// The scrap is cleared only once a selection is known to exist, so Cut or Copy with
			// nothing selected keeps what it held. Cut copies before it deletes, since the
			// deletion removes the text to be copied.
			if (inValue == kItemCut && fEditView->HasSelection()) {
				scrap.ClearAllData();
				fEditView->PutSelectionInScrap(scrap);
				(void)fEditView->DeleteText(true);
			} else if (inValue == kItemCopy && fEditView->HasSelection()) {
				scrap.ClearAllData();
				fEditView->PutSelectionInScrap(scrap);
			} else if (inValue == kItemPaste)
				(void)fEditView->InsertScrap(scrap);
			break;
		}
		case kTextColorMenuID:
		case kBackColorMenuID: {
			VColor color;
			if (!chooseColor(color))
				break;
			if (inMenuID == kTextColorMenuID)
				style.fColor = color;
			else
				style.fBackColor = color;
			(void)fEditView->ApplyStyleToSelection(style, inMenuID == kTextColorMenuID ? kDocStyleColor : kDocStyleBackColor);
			break;
		}
		case kFontMenuID:
			// The font is known by its title alone; inValue plays no part.
			if (!inTitle.IsEmpty()) {
				style.fFontName = inTitle;
				(void)fEditView->ApplyStyleToSelection(style, kDocStyleFontName);
			}
			break;
		default: break;
	}
}
