#pragma once

// The context menu of a styled cell editor: Cut, Copy and Paste, then the font, the styles,
// the sizes and two colour palettes (text and background), built once as a menu tree on the
// first context click and applied to the edit view's selection. Each choice is known by its
// menu's id and the item's value.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

#include <cstdint>

namespace ulmo {
class VStyledTextEditView;
}
class VQzDatabase;
class VTreeMenu;
class VTreeMenuItem;

class VGridInputMSContextMenu {
public:
	// The menus' ids; a choice in the system font list comes back with kFontMenuID.
	enum : int32_t { kFontMenuID = -1, kSizeMenuID = 4, kStyleMenuID = 5, kRootMenuID = 6, kTextColorMenuID = 7, kBackColorMenuID = 9 };
	// Root items' values and the style bits.
	enum : int32_t { kItemCut = 1, kItemCopy = 2, kItemPaste = 3 };
	enum : int32_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikethrough = 8 };
	// The palettes' last value, which opens the colour panel.
	static constexpr int32_t kOtherColor = 1;
	static constexpr int32_t kPaletteSize = 18;
	static const int32_t kTextColors[kPaletteSize];
	static const int32_t kBackColors[kPaletteSize];
	static const int32_t kSizes[18];

	// The edit view is the editor's, not owned.
	explicit VGridInputMSContextMenu(ulmo::VStyledTextEditView* inEditView);
	~VGridInputMSContextMenu();
	VGridInputMSContextMenu(const VGridInputMSContextMenu&) = delete;
	VGridInputMSContextMenu& operator=(const VGridInputMSContextMenu&) = delete;

	// Shows the menu at the global point (built first, under the host) with its check marks
	// from the selection, then applies the choice to the selection. A click that chooses
	// nothing, an empty font name or a cancelled colour panel changes nothing.
	void ShowAndApply(const ulmo::VPoint& inGlobal, VQzDatabase* inHost);
	// The choice of an item of the menu of that id, as ShowAndApply applies it; the selection's
	// styles as they were before it (the styles toggle from them). The font's title for the
	// font list.
	void Apply(int32_t inMenuID, int32_t inValue, const ulmo::VString& inTitle, bool inBold, bool inItalic, bool inUnderline, bool inStrikethrough);

	// The builders, each an item carrying its submenu.
	ulmo::VRefPtr<VTreeMenuItem> BuildTextColorMenu(VQzDatabase* inHost);
	ulmo::VRefPtr<VTreeMenuItem> BuildBackgroundColorMenu(VQzDatabase* inHost);
	ulmo::VRefPtr<VTreeMenuItem> BuildSizeMenu(VQzDatabase* inHost);
	ulmo::VRefPtr<VTreeMenuItem> BuildStyleMenu(VQzDatabase* inHost);
	ulmo::VRefPtr<VTreeMenuItem> BuildFontItem(VQzDatabase* inHost);
	// The root: Cut, Copy, Paste, a separator, the font, style, size, text colour and
	// background colour items.
	void BuildMenu(VQzDatabase* inHost);
	// Items 1 to 4 of the style menu checked by the four styles; a font name becomes the font
	// item's current system font.
	void UpdateCheckMarks(bool inBold, bool inItalic, bool inUnderline, bool inStrikethrough, double inSize, const ulmo::VString& inFontName);
	// An empty menu tree for the host into ioMenu.
	static void NewTreeMenu(VQzDatabase* inHost, ulmo::VRefPtr<VTreeMenu>& ioMenu);
	// The reference ("file:Images/...") as a picture proxy of the current database, the item's
	// icon.
	static void SetItemIcon(VTreeMenuItem& ioItem, const ulmo::VString& inReference);

	bool IsBuilt() const { return fBuilt; }
	VTreeMenu* GetRootMenu() const { return fRootMenu.Get(); }

private:
	ulmo::VRefPtr<VTreeMenuItem> BuildColorMenu(VQzDatabase* inHost, const char* inTitle, const char* inItemStem, const int32_t* inColors, int32_t inMenuID);

	ulmo::VRefPtr<VTreeMenu> fRootMenu;
	ulmo::VRefPtr<VTreeMenuItem> fTextColorItem;
	ulmo::VRefPtr<VTreeMenuItem> fBackColorItem;
	ulmo::VRefPtr<VTreeMenuItem> fFontItem;
	ulmo::VRefPtr<VTreeMenuItem> fSizeItem;
	ulmo::VRefPtr<VTreeMenuItem> fStyleItem;
	ulmo::VStyledTextEditView* fEditView;
	bool fBuilt = false;
};
