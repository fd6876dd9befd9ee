#pragma once

// The standard context menu of a text input, built afresh at each run from the input and its
// view: the clipboard commands ("Cut", "Copy", "Paste"; a read-only run offers only "Copy",
// and a password's "Copy" is disabled), shown through the toolkit's contextual menu, the
// chosen item performed on the input. A pending command runs without showing the menu.
// Spelling items come from the view's spell checker, which answers none yet. A focused,
// enterable input with a styled view adds the font part: the font panel's item, the Style
// sub-menu with the
// selection's states (checked, or mixed when not uniform), the Size sub-menu and the text and
// background colour sub-menus, each performed on the view's selection as one undo group.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/panes/VGeometry.h"

#include <vector>

class VFormObject_TextEdit;

namespace ulmo {
class VMenu;
class VStyledTextEditView;
class VValueSingle;
}

class VFormObjectTextEdit_ContextMenu {
public:
	explicit VFormObjectTextEdit_ContextMenu(VFormObject_TextEdit* inOwner)
		: fOwner(inOwner)
	{}
	virtual ~VFormObjectTextEdit_ContextMenu() = default;

	// The point in the window's content coordinates; nothing without the owner's view.
	virtual void RunMenu(const ulmo::VPoint& inWhere, bool inReadOnly);
	virtual void SetPendingCommand(bool inSet, const ulmo::VString* inCommand);
	// An item "Style:Underline" (resp. "Style:LineThrough"): state 1 checked, 2 mixed.
	virtual void AddUnderlineItem(ulmo::VMenu& ioMenu, int32_t inState);
	virtual void AddLineThroughItem(ulmo::VMenu& ioMenu, int32_t inState);
	virtual void GetItemTitle(int32_t inNumber, ulmo::VString& ioTitle) const;
	virtual int32_t GetCommandNumber(const ulmo::VString& inPath) const;
	virtual int32_t GetCommandNumberAtLevel(const ulmo::VString& inPath, int32_t inLevels) const;
	virtual void OnOtherItemChosen(const ulmo::VString&, const ulmo::VValueSingle*) {}
	// A last used font's name (the item's value) on the selection; it becomes the latest used.
	virtual void OnLastUsedFontChosen(const ulmo::VString& inPath, const ulmo::VValueSingle* inValue);
	// A colour item's RGB value on the selection; the last item (value 1) runs the colour
	// panel from the selection's colour and applies what it answers.
	virtual void OnTextColorChosen(const ulmo::VString& inPath, const ulmo::VValueSingle* inValue);
	virtual void OnBackgroundColorChosen(const ulmo::VString& inPath, const ulmo::VValueSingle* inValue);
	virtual void OnPendingCommand(const ulmo::VString&) {}

	const std::vector<ulmo::VString>& GetCheckedItems() const { return fCheckedItems; }
	const std::vector<ulmo::VString>& GetDisabledItems() const { return fDisabledItems; }
	const std::vector<ulmo::VString>& GetMixedItems() const { return fMixedItems; }

	// The font panel, or the colour panel for the text (inBackground: its background), on the
	// selection of the owner's styled view, opened at the point (window coordinates) as the
	// menu's items open them; false without such a view.
	bool ShowPanel(bool inColor, bool inBackground, const ulmo::VPoint& inWhere);

	// Performs a chosen path ("Copy", "#action" ...) with its value.
	void PerformCommand(const ulmo::VString& inPath, const ulmo::VValueSingle* inValue);

protected:
	// An item of a command number at a path, titled as the number is.
	ulmo::VString AppendCommandItem(ulmo::VMenu& ioMenu, int32_t inNumber, const ulmo::VString& inPath);
	// The Style, Size and colour sub-menus of a styled view's selection.
	void AddFontItems(ulmo::VMenu& ioMenu);
	// A sub-menu under an item of the command number, identified by the command's name.
	void AppendSubMenu(ulmo::VMenu& ioMenu, int32_t inNumber, ulmo::VMenu* inSubMenu);
	void ApplyColor(const ulmo::VValueSingle* inValue, bool inBackground);
	// "ShowFontDialog": the font panel from the selection's font, its answer on the selection.
	void ShowFontPanel();

	VFormObject_TextEdit* fOwner;
	std::vector<ulmo::VString> fCheckedItems;
	std::vector<ulmo::VString> fDisabledItems;
	std::vector<ulmo::VString> fMixedItems;
	ulmo::VStyledTextEditView* fView = nullptr;
	bool fEditable = false;
	ulmo::VString fPendingCommand;
	// The states (0 off, 1 on, 2 mixed) of bold, italic, underline and strike-out when the
	// font part was built.
	int32_t fStyleStates[4] = { 0, 0, 0, 0 };
	ulmo::VPoint fMenuPoint; // where the menu last ran, in the window's content coordinates
};

// The colour sub-menus of 18 items ("Color:Color?1" ...; the last, value 1, opens the colour
// panel) under an item "Color" (resp. "BackgroundColor") appended to the menu.
void AppendTextColorMenu(ulmo::VMenu& ioMenu, bool inWithIcons);
void AppendBackgroundColorMenu(ulmo::VMenu& ioMenu, bool inWithIcons);
// The colours the colour panel offers: the sub-menu's (text or background) without the panel.
std::vector<ulmo::VColor> GetTextColorPanelPalette(bool inBackground);
