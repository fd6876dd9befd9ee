/*
 * Builds the context menu of a text input, shows it or resolves a pending command against it, and
 * carries out the chosen item. RunMenu sets the view, the menu point and the lists of checked,
 * mixed and disabled paths, fills the menu, then passes the chosen path and a copy of the item's
 * value to PerformCommand. Items are identified by colon-separated command paths: the same string
 * names the item, marks it and, through its parent part, selects how it is performed. The style
 * handling relies on fStyleStates, which AddFontItems records while the menu is built. ShowPanel
 * reaches the font and colour panels without a menu.
 */
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"

#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/TextCommands.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VNumbers.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VFontPanel.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VStyledTextEditView.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

// One menu row for both colour menus: the title key and RGB value of the text colour, then those
// of the background colour.
struct TextColorEntry {
	const char* fTextKey;
	uint32_t fText;
	const char* fBackKey;
	uint32_t fBack;
};

// The value 1 in the last row is a marker, not a colour: ApplyColor opens the colour panel for it
// and GetTextColorPanelPalette leaves it out. A real colour must therefore never be 1.
constexpr TextColorEntry kColorEntries[18] = {
	{ "FrontColor_0", 0x000000, "Color_0", 0xFFFFFF }, { "FrontColor_1", 0xAA753F, "Color_1", 0xEDD3B5 },
	{ "FrontColor_2", 0xCC7A02, "Color_2", 0xFCBF49 }, { "FrontColor_3", 0xEF6B00, "Color_3", 0xFF993F },
	{ "FrontColor_4", 0xD81E05, "Color_4", 0xF9827F }, { "FrontColor_5", 0xBF30B5, "Color_5", 0xE29ED6 },
	{ "FrontColor_6", 0x6607A5, "Color_6", 0xB591D1 }, { "FrontColor_7", 0x0051BA, "Color_7", 0xA8CEE2 },
	{ "FrontColor_8", 0x0099B5, "Color_8", 0x72D1DD }, { "FrontColor_9", 0x009E60, "Color_9", 0x96D8AF },
	{ "FrontColor_10", 0x4BB51E, "Color_10", 0xB5DF95 }, { "FrontColor_11", 0xBAD80A, "Color_11", 0xE0EA68 },
	{ "FrontColor_12", 0x877530, "Color_12", 0xCFD1A5 }, { "FrontColor_13", 0x66594C, "Color_13", 0xBAAA9E },
	{ "FrontColor_14", 0x777772, "Color_14", 0xC4C1BA }, { "FrontColor_15", 0x3F6075, "Color_15", 0xAFBCBF },
	{ "FrontColor_16", 0x66746B, "Color_16", 0xA0AE9E }, { "FrontColor_17", 1, "Color_17", 1 },
};

void AppendColorMenu(VMenu& ioMenu, bool inBackground)
{
	// The sub-menu's identifier: the parent's identifier, when it has one, before the name.
	const VString name = GetTextCommandName(inBackground ? kTextCommandBackgroundColor : kTextCommandColor);
	// This bare name is the parent part of each item's path; PerformCommand recognises a colour
	// choice by it, so the two must stay equal.
	const VString base = name;
	const VString prefix = base + ":" + GetTextCommandName(kTextCommandColorItem);
	auto* sub = new VMenu;
	for (int i = 0; i < 18; ++i) {
		const TextColorEntry& entry = kColorEntries[i];
		VString title;
		(void)LocalizeXliffKeyC(inBackground ? entry.fBackKey : entry.fTextKey, title);
		auto* item = new VMenuItem(kMenuItemCommand, title);
		VString path = prefix;
		// Items are numbered from 1, so the 18 paths end in 1 to 18, the last one being the panel
		// item.
		path.AppendLong(i + 1);
		item->SetCommandID(path);
		// The colour travels as the item's value, which is all ApplyColor looks at; the number in
		// the path only makes the item unique.
		VLong value(sLONG(inBackground ? entry.fBack : entry.fText));
		item->SetValue(&value);
		sub->AppendItem(item);
	}
	VString title;
	(void)LocalizeXliffKeyC(inBackground ? "AppCommonBackgroundColor" : "Color", title);
	auto* parent = new VMenuItem(kMenuItemSubMenu, title);
	parent->SetCommandID(base);
	parent->SetSubMenu(sub);
	ioMenu.AppendItem(parent);
}

} // namespace

void AppendTextColorMenu(VMenu& ioMenu, bool)
{
	AppendColorMenu(ioMenu, false);
}

void AppendBackgroundColorMenu(VMenu& ioMenu, bool)
{
	AppendColorMenu(ioMenu, true);
}

// A null or empty command clears the pending one even when inSet is true. RunMenu does not reset a
// pending command, so it holds for each run until it is cleared here.
void VFormObjectTextEdit_ContextMenu::SetPendingCommand(bool inSet, const VString* inCommand)
{
	if (inSet && inCommand && !inCommand->IsEmpty())
		fPendingCommand = *inCommand;
	else
		fPendingCommand.Clear();
}

void VFormObjectTextEdit_ContextMenu::GetItemTitle(int32_t inNumber, VString& ioTitle) const
{
	LocalizeTextCommand(inNumber, ioTitle);
}

int32_t VFormObjectTextEdit_ContextMenu::GetCommandNumber(const VString& inPath) const
{
	return GetTextCommandNumber(inPath);
}

int32_t VFormObjectTextEdit_ContextMenu::GetCommandNumberAtLevel(const VString& inPath, int32_t inLevels) const
{
	return GetTextCommandNumberAtLevel(inPath, inLevels);
}

// Gives the path back so that the caller can put the very same string in the checked, mixed or
// disabled list.
VString VFormObjectTextEdit_ContextMenu::AppendCommandItem(VMenu& ioMenu, int32_t inNumber, const VString& inPath)
{
	VString title;
	GetItemTitle(inNumber, title);
	auto* item = new VMenuItem(kMenuItemCommand, title);
	item->SetCommandID(inPath);
	ioMenu.AppendItem(item);
	return inPath;
}

void VFormObjectTextEdit_ContextMenu::AddUnderlineItem(VMenu& ioMenu, int32_t inState)
{
	VString path = GetTextCommandName(kTextCommandStyle) + ":" + GetTextCommandName(kTextCommandUnderline);
	AppendCommandItem(ioMenu, kTextCommandUnderline, path);
	// State 2 stands for mixed, any other non-zero value for on, and 0 leaves the item unmarked.
	// The marks are only collected here; RunMenu applies them once the menu is complete.
	if (inState == 2)
		fMixedItems.push_back(path);
	else if (inState != 0)
		fCheckedItems.push_back(path);
}

void VFormObjectTextEdit_ContextMenu::AddLineThroughItem(VMenu& ioMenu, int32_t inState)
{
	VString path = GetTextCommandName(kTextCommandStyle) + ":" + GetTextCommandName(kTextCommandLineThrough);
	AppendCommandItem(ioMenu, kTextCommandLineThrough, path);
	if (inState == 2)
		fMixedItems.push_back(path);
	else if (inState != 0)
		fCheckedItems.push_back(path);
}

void VFormObjectTextEdit_ContextMenu::AppendSubMenu(VMenu& ioMenu, int32_t inNumber, VMenu* inSubMenu)
{
	VString title;
	GetItemTitle(inNumber, title);
	auto* parent = new VMenuItem(kMenuItemSubMenu, title);
	// The submenu's identifier is the plain command name, the same text that comes before the
	// colon in its items' paths.
	parent->SetCommandID(GetTextCommandName(inNumber));
	parent->SetSubMenu(inSubMenu);
	ioMenu.AppendItem(parent);
}

void VFormObjectTextEdit_ContextMenu::AddFontItems(VMenu& ioMenu)
{
	uLONG mixed = 0;
	const VDocCharacterStyle style = fView->GetSelectionStyle(mixed);
	// The order has to follow the command numbers from kTextCommandBold to
	// kTextCommandLineThrough, since states are looked up by number minus kTextCommandBold both
	// here and in PerformCommand.
	const std::pair<uLONG, const std::optional<bool>*> styles[4] = {
		{ kDocStyleBold, &style.fBold }, { kDocStyleItalic, &style.fItalic }, { kDocStyleUnderline, &style.fUnderline }, { kDocStyleStrikeout, &style.fStrikeout }
	};
	// 2 means mixed, 1 on, 0 off; the mixed bit wins over whatever value the style holds.
	// PerformCommand later reads these states to decide which way a toggle goes.
	for (int i = 0; i < 4; ++i)
		fStyleStates[i] = (mixed & styles[i].first) ? 2 : (styles[i].second->value_or(false) ? 1 : 0);
	// A separator is added only below existing items, so the menu never begins with one.
	if (ioMenu.CountItems() > 0)
		ioMenu.AppendItem(new VMenuItem(kMenuItemSeparator));
	AppendCommandItem(ioMenu, kTextCommandShowFontDialog, GetTextCommandName(kTextCommandShowFontDialog));
	// The last used fonts, the selection's checked.
	std::vector<VString> lastUsed;
	VFont::GetLastUsedFontNameList(lastUsed);
	if (!lastUsed.empty()) {
		auto* fontsMenu = new VMenu;
		VString base;
		MakeTextCommandPath(base, kTextCommandLastUsedFonts, kTextCommandFontItem);
		// If the style carries no font name, the view's own text font is used to decide which item
		// is checked.
		const VString current = style.fFontName.value_or(fView->GetTextFont().GetFamily());
		for (size_t i = 0; i < lastUsed.size(); ++i) {
			VString path = base; // "LastUsedFonts:Font?N"
			path.AppendLong(sLONG(i + 1));
			auto* item = new VMenuItem(kMenuItemCommand, lastUsed[i]);
			item->SetCommandID(path);
			// The font's name is stored as the value, so OnLastUsedFontChosen can apply it without
			// looking the path's number up in a list that may have changed.
			item->SetValue(&lastUsed[i]);
			fontsMenu->AppendItem(item);
			if (current.EqualToString(lastUsed[i], true))
				fCheckedItems.push_back(path);
		}
		AppendSubMenu(ioMenu, kTextCommandLastUsedFonts, fontsMenu);
	}

	auto* styleMenu = new VMenu;
	for (int32_t number : { kTextCommandBold, kTextCommandItalic }) {
		const VString path = AppendCommandItem(*styleMenu, number, GetTextCommandName(kTextCommandStyle) + ":" + GetTextCommandName(number));
		const int32_t state = fStyleStates[number - kTextCommandBold];
		if (state == 2)
			fMixedItems.push_back(path);
		else if (state == 1)
			fCheckedItems.push_back(path);
	}
	AddUnderlineItem(*styleMenu, fStyleStates[2]);
	AddLineThroughItem(*styleMenu, fStyleStates[3]);
	AppendSubMenu(ioMenu, kTextCommandStyle, styleMenu);

	// Sizes 8 to 14 are commands 20 to 26, 16 to 72 commands 28 to 38 ("15pt", 27, is not offered).
	constexpr int32_t kSizes[18] = { 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72 };
	// Rounded to whole points, so 12.4 checks the item 12. Without a size, -1 matches none of the
	// offered ones.
	const sLONG current = style.fFontSize ? sLONG(std::lround(*style.fFontSize)) : -1;
	auto* sizeMenu = new VMenu;
	for (int i = 0; i < 18; ++i) {
		// The jump over command 27 falls between the 7th and 8th sizes: i = 6 gives 26 for 14
		// points, i = 7 gives 28 for 16, and i = 17 gives 38 for 72.
		const int32_t number = i < 7 ? 20 + i : 21 + i;
		VString title;
		title.AppendLong(kSizes[i]);
		auto* item = new VMenuItem(kMenuItemCommand, title);
		const VString path = GetTextCommandName(kTextCommandSize) + ":" + GetTextCommandName(number);
		item->SetCommandID(path);
		// PerformCommand applies this value as the size in points; it does not read the size from
		// the path.
		VLong value(kSizes[i]);
		item->SetValue(&value);
		sizeMenu->AppendItem(item);
		if (kSizes[i] == current)
			fCheckedItems.push_back(path);
	}
	AppendSubMenu(ioMenu, kTextCommandSize, sizeMenu);
	AppendTextColorMenu(ioMenu, true);
	AppendBackgroundColorMenu(ioMenu, true);
}

std::vector<VColor> GetTextColorPanelPalette(bool inBackground)
{
	// The colour sub-menu's colours but its last item (the panel itself).
	std::vector<VColor> palette;
	// Only the marker 1 is dropped, so 17 colours remain in either column; black, which is 0, is
	// kept.
	for (const TextColorEntry& entry : kColorEntries)
		if ((inBackground ? entry.fBack : entry.fText) != 1)
			palette.push_back(VColor::FromRGB(inBackground ? entry.fBack : entry.fText));
	return palette;
}

// Serves the colour items and ShowPanel alike; inValue is a colour, the marker 1, or null.
void VFormObjectTextEdit_ContextMenu::ApplyColor(const VValueSingle* inValue, bool inBackground)
{
	if (!fView)
		return;
	// A missing value counts as the marker, which is how ShowPanel asks for the colour panel.
	const sLONG rgb = inValue ? inValue->GetLong() : 1;
	if (rgb == 1) {
		// The last item: the colour panel on the selection, from its colour.
		fOwner->ShowColorPanel(!inBackground, false, &fMenuPoint);
		return;
	}
	VDocCharacterStyle style;
	(inBackground ? style.fBackColor : style.fColor) = VColor::FromRGBColor(uint32_t(rgb));
	fView->BeginGroupUndo();
	(void)fView->ApplyStyleToSelection(style, inBackground ? kDocStyleBackColor : kDocStyleColor);
	fView->EndGroupUndo();
	// The font panel is brought up to date for a text colour only; a background change does not
	// call for it.
	if (!inBackground)
		fOwner->SyncFontPanel(false);
}

void VFormObjectTextEdit_ContextMenu::ShowFontPanel()
{
	if (!fView || !fView->IsStyled())
		return;
	// The panel starts from the selection's font; its answer replaces name, size and face.
	VFontPanel& panel = VFontPanel::Get();
	// The command works as a switch: a panel already on screen is closed instead of being opened
	// again.
	if (panel.IsVisible())
		panel.Dismiss();
	else
		fOwner->ShowFontPanel(false, &fMenuPoint);
}

bool VFormObjectTextEdit_ContextMenu::ShowPanel(bool inColor, bool inBackground, const VPoint& inWhere)
{
	// There is no RunMenu before this call, so the view and the menu point, which ApplyColor and
	// ShowFontPanel read, have to be set here first.
	fView = fOwner ? fOwner->GetEditView() : nullptr;
	if (!fView || !fView->IsStyled())
		return false;
	fMenuPoint = inWhere;
	if (inColor)
		ApplyColor(nullptr, inBackground);
	else
		ShowFontPanel();
	// True says the input could take the request; for the font this includes the case where a
	// visible panel was closed.
	return true;
}

void VFormObjectTextEdit_ContextMenu::OnLastUsedFontChosen(const VString&, const VValueSingle* inValue)
{
	VString name;
	if (inValue)
		inValue->GetString(name);
	// An item without a value, or with an empty name, changes neither the text nor the list of
	// last used fonts.
	if (!fView || name.IsEmpty())
		return;
	VDocCharacterStyle style;
	style.fFontName = name;
	fView->BeginGroupUndo();
	(void)fView->ApplyStyleToSelection(style, kDocStyleFontName);
	fView->EndGroupUndo();
	fOwner->SyncFontPanel(false);
	VFont::AddLastUsedFontName(name);
}

void VFormObjectTextEdit_ContextMenu::OnTextColorChosen(const VString&, const VValueSingle* inValue)
{
	ApplyColor(inValue, false);
}

void VFormObjectTextEdit_ContextMenu::OnBackgroundColorChosen(const VString&, const VValueSingle* inValue)
{
	ApplyColor(inValue, true);
}

// Fills the same menu for a shown run and for a pending command, so both follow the same rules on
// which items exist, what values they carry and which are disabled.
void VFormObjectTextEdit_ContextMenu::RunMenu(const VPoint& inWhere, bool inReadOnly)
{
	if (!fOwner || !fOwner->GetEditView())
		return;
	fView = fOwner->GetEditView();
	fEditable = !fOwner->IsInactive() && !inReadOnly;
	VPoint where = inWhere;
	// Keeps the point as it was given; the shifts made to the local copy below move the menu but
	// not the panels opened from it.
	fMenuPoint = inWhere;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	// With just a caret and no selected text, the menu opens 8 units to the right of the given
	// point.
	if (start >= end)
		where.fX += 8;
	// The lists are members and outlive a run; without clearing, marks of the previous menu would
	// be applied to this one.
	fCheckedItems.clear();
	fDisabledItems.clear();
	fMixedItems.clear();
	auto* menu = new VMenu;
	// The spelling items come first, from the view's spell checker when it is on, then a
	// separator; the menu opens under a misspelled word.
	bool found = false;
	if (fOwner->HasFocus() && fOwner->IsSpellCheckOn() && fView->IsEnabledSpellCheck())
		(void)fView->GetSpellCheckContextMenuItems(*menu, std::min(start, end), fCheckedItems, fDisabledItems, found);
	if (found) {
		fView->GetSelection(start, end);
		// The caret is moved by the difference between the input's window frame and its own
		// rectangle: caret left 100, frame left 320 and rectangle left 20 give 100 + 2 + 300 =
		// 402. This replaces the given point together with its 8-unit shift.
		const VRect caret = fView->GetCaretRect();
		const MacRect frame = fOwner->GetWindowQDRect();
		const MacRect rect = fOwner->GetRect();
		where = { caret.fLeft + 2 + (frame.fLeft - rect.fLeft), std::ceil(caret.fBottom + 2) + (frame.fTop - rect.fTop) };
	}
	if (menu->CountItems() > 0)
		menu->AppendItem(new VMenuItem(kMenuItemSeparator));
	if (!inReadOnly)
		AppendCommandItem(*menu, kTextCommandCut, GetTextCommandName(kTextCommandCut));
	// Copy is added in a read-only input too, while Cut and Paste are left out of the menu there.
	const VString copy = AppendCommandItem(*menu, kTextCommandCopy, GetTextCommandName(kTextCommandCopy));
	// A password's text never goes to the clipboard: its Copy is offered disabled.
	if (fView->IsPassword()) {
		fDisabledItems.push_back(copy);
		if (!inReadOnly)
			fDisabledItems.push_back(GetTextCommandName(kTextCommandCut));
	}
	if (!inReadOnly)
		AppendCommandItem(*menu, kTextCommandPaste, GetTextCommandName(kTextCommandPaste));
	// Font items need the focus, an editable run and a styled view; without them AddFontItems is
	// skipped and fStyleStates is not refreshed.
	if (fOwner->HasFocus() && !fOwner->IsInactive() && fEditable && fView->IsStyled())
		AddFontItems(*menu);

	VContextualMenu contextual(VString("TEContextMenu"));
	contextual.AddMenu(VString("TEContextMenu"), menu);
	// Marks are set by path, so this has to come after the menu has been filled and added to the
	// contextual menu.
	for (const VString& path : fCheckedItems)
		(void)contextual.SetItemChecked(path, true);
	// A mixed item is checked first and then flagged as not uniform, which sets it apart from one
	// that is fully on.
	for (const VString& path : fMixedItems) {
		(void)contextual.SetItemChecked(path, true);
		(void)contextual.SetItemUniform(path, false);
	}
	for (const VString& path : fDisabledItems)
		(void)contextual.SetItemDisabled(path, true);

	VString chosen;
	std::unique_ptr<VValueSingle> value;
	if (fPendingCommand.IsEmpty()) {
		saisierec* entry = fOwner->GetSaisierec();
		const bool picked = contextual.Show(where, entry ? entry->GetWindow() : nullptr, -1);
		// Called before the test of the result, so mouse tracking also ends when the menu is
		// closed without a choice.
		fOwner->EndMouseTracking();
		if (!picked)
			return;
		chosen = contextual.GetSelectedCommandID();
		// The value is cloned, so PerformCommand works on a copy of its own that does not depend
		// on the menu item.
		if (const VValueSingle* selected = contextual.GetSelectedValue())
			value.reset(static_cast<VValueSingle*>(selected->Clone()));
	} else {
		chosen = fPendingCommand;
		// A pending command is looked up among the items just built. One that is not there is
		// either SelectAll, Undo or Redo, run directly on the view, or goes to OnPendingCommand.
		VMenuItem* item = menu->GetItemByCommandID(chosen);
		if (!item) {
			if (chosen.EqualToString(VString("SelectAll"), false))
				fView->SelectAll();
			else if (chosen.EqualToString(VString("Undo"), false))
				(void)fView->Undo();
			else if (chosen.EqualToString(VString("Redo"), false))
				(void)fView->Redo();
			else
				OnPendingCommand(chosen);
			return;
		}
		if (item->GetValue())
			value.reset(static_cast<VValueSingle*>(item->GetValue()->Clone()));
		// A disabled item is not performed.
		if (!item->IsEnabled())
			return;
	}
	// The pointer is null for an item without a value: a colour command then opens its panel and a
	// size command falls back to 12 points.
	PerformCommand(chosen, value.get());
}

// The parent part of the path picks the branch and the item's own number the action within it: a
// path made of the style name, a colon and the bold name reaches the style case with number
// kTextCommandBold.
void VFormObjectTextEdit_ContextMenu::PerformCommand(const VString& inPath, const VValueSingle* inValue)
{
	if (!fOwner)
		return;
	// Paths starting with "#" go straight to OnOtherItemChosen, before any attempt to read them as
	// a known command.
	if (!inPath.IsEmpty() && inPath[0] == '#') {
		OnOtherItemChosen(inPath, inValue);
		return;
	}
	const int32_t number = GetCommandNumber(inPath);
	VString parent;
	GetParentTextCommandPath(inPath, parent);
	// A path without a parent is a top-level item and is handled under kTextCommandRoot.
	const int32_t parentNumber = parent.IsEmpty() ? kTextCommandRoot : GetCommandNumber(parent);
	// The view tells its owner of each change (onAfterEdit); the value is written when the
	// input commits.
	switch (parentNumber) {
	case kTextCommandRoot:
		// A spelling item: the view runs it, the input follows the continuous switch.
		if (number == 0 && fView && fView->IsEnabledSpellCheck() && inPath.BeginsWith(VString("spell"))) {
			VString text;
			if (inValue)
				inValue->GetString(text);
			(void)fView->OnSpellCheckContextMenuSelectItem(inPath, inValue ? &text : nullptr);
			// The item may have switched continuous checking in the shared checker, so the input
			// takes over the checker's setting and is redrawn.
			fOwner->EnableContinuousSpellCheck(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
			fOwner->InvalidateFormObject(false, true);
			break;
		}
		switch (number) {
			case kTextCommandCut:
				(void)fOwner->DoEditCommand(EFormEditCommand::kCut);
				// Cutting and pasting can leave the selection on text of another style, so the
				// font panel is updated; copying changes nothing and needs no update.
				fOwner->SyncFontPanel(false);
				break;
			case kTextCommandCopy: (void)fOwner->DoEditCommand(EFormEditCommand::kCopy); break;
			case kTextCommandPaste:
				(void)fOwner->DoEditCommand(EFormEditCommand::kPaste);
				fOwner->SyncFontPanel(false);
				break;
			case kTextCommandShowFontDialog: ShowFontPanel(); break;
			default: OnOtherItemChosen(inPath, inValue); break;
		}
		break;
	case kTextCommandSize:
		if (fView) {
			VDocCharacterStyle style;
			style.fFontSize = double(inValue ? inValue->GetLong() : 12);
			fView->BeginGroupUndo();
			(void)fView->ApplyStyleToSelection(style, kDocStyleFontSize);
			fView->EndGroupUndo();
			fOwner->SyncFontPanel(false);
		}
		break;
	case kTextCommandStyle:
		// The range test also guards the indexing below: number minus kTextCommandBold stays
		// within 0 to 3 for the states, the bits and the targets. Other numbers under this parent
		// go to OnOtherItemChosen.
		if (fView && number >= kTextCommandBold && number <= kTextCommandLineThrough) {
			// A style off becomes on; one on or mixed becomes off.
			const bool on = fStyleStates[number - kTextCommandBold] == 0;
			VDocCharacterStyle style;
			// Both arrays follow the order in which AddFontItems fills fStyleStates; reordering
			// one alone would apply one style's value under another style's bit.
			constexpr uLONG kBits[4] = { kDocStyleBold, kDocStyleItalic, kDocStyleUnderline, kDocStyleStrikeout };
			std::optional<bool>* const targets[4] = { &style.fBold, &style.fItalic, &style.fUnderline, &style.fStrikeout };
			*targets[number - kTextCommandBold] = on;
			fView->BeginGroupUndo();
			(void)fView->ApplyStyleToSelection(style, kBits[number - kTextCommandBold]);
			fView->EndGroupUndo();
			fOwner->SyncFontPanel(false);
		} else
			OnOtherItemChosen(inPath, inValue);
		break;
	case kTextCommandLastUsedFonts: OnLastUsedFontChosen(inPath, inValue); break;
	case kTextCommandColor: OnTextColorChosen(inPath, inValue); break;
	case kTextCommandBackgroundColor: OnBackgroundColorChosen(inPath, inValue); break;
	default: OnOtherItemChosen(inPath, inValue); break;
	}
}
