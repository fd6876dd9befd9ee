/*
 * Lets the user edit a keyboard shortcut in an internal dialog. The delegate passes key presses
 * and clicks to a VShortcutEditorState, which holds the key and flags and applies the rules, and
 * then shows the whole state again. RunShortcutDialog loads the state from the caller's record and
 * writes it back only when the dialog is accepted. For a menu item, a character key must have the
 * command modifier, and control is not offered.
 */
#include "forms/menus/ShortcutDialog.h"

#include "forms/menus/ShortcutKeyCodes.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/menus/ShortcutKeys.h"
#include "forms/menus/ShortcutText.h"
#include "forms/objects/VFormObject.h"
#include "runtime/text/MacText.h"

using namespace ulmo;

namespace {

constexpr const char* kModifierBoxes[] = { "mod1", "mod2", "mod3", "mod4" };

// The pane's modifiers as shortcut flags: command, shift and option; control has no flag of
// its own there, caps lock is a toggle.
uint32_t PaneModifiersToFlags(uint32_t inModifiers)
{
	uint32_t flags = 0;
	if (inModifiers & kCommandKey)
		flags |= kShortcutCommand;
	if (inModifiers & kShiftKey)
		flags |= kShortcutShift;
	if (inModifiers & kAltKey)
		flags |= kShortcutOption;
	return flags;
}

// A key's text as typed without shift; none for the named keys.
VString KeyText(uint32_t inKey)
{
	if (inKey < 32 || inKey == 127 || inKey >= kFirstFunctionKey)
		return VString();
	UniChar character = UniChar(inKey);
	// Folds A to Z only, so the key 'K' gives "k"; other characters are kept as they come.
	if (character >= 'A' && character <= 'Z')
		character = UniChar(character - 'A' + 'a');
	return VString(std::u16string(1, character));
}

} // namespace

VShortcutEditorState::VShortcutEditorState(sLONG inKind, const VString& inKeyText, sLONG inKeyCode, uint32_t inFlags)
	: fKind(inKind)
	, fKeyText(inKeyText)
	, fKeyCode(inKeyCode)
	, fFlags(inFlags)
{}

bool VShortcutEditorState::IsNamedKey() const { return IsNamedShortcutKeyCode(fKeyCode); }

void VShortcutEditorState::TakeCommandForCharacterKey()
{
	// A named key leaves command to the user, so its box can be clicked; a character key locks the
	// box with command on.
	fCommandBoxEnabled = IsNamedKey();
	if (!fCommandBoxEnabled)
		SetFlag(kShortcutCommand, true);
}

void VShortcutEditorState::Ready()
{
	// Other kinds start with the flags they were given and both boxes as they are.
	if (fKind != kShortcutForMenuItem)
		return;
	TakeCommandForCharacterKey();
	SetFlag(kShortcutControl, false);
	fControlBoxEnabled = false;
}

void VShortcutEditorState::KeyDown(const VString& inText, sLONG inKeyCode, uint32_t inPaneModifiers)
{
	fKeyText = inText;
	fKeyCode = inKeyCode;
	// The flags are replaced, not added to: boxes ticked before the key press are lost unless
	// their modifier is held, and control is always cleared.
	fFlags = PaneModifiersToFlags(inPaneModifiers);
	// A press that gives neither text nor code leaves the command flag and box alone.
	if (fKind == kShortcutForMenuItem && (!fKeyText.IsEmpty() || fKeyCode != 0))
		TakeCommandForCharacterKey();
}

void VShortcutEditorState::ObjectCommand(const VString& inObject, bool inChecked)
{
	if (inObject == "mod1") {
		// A click on the locked command box changes nothing in the state, and the Show that
		// follows sets the box back.
		if (fKind != kShortcutForMenuItem || IsNamedKey())
			SetFlag(kShortcutCommand, inChecked);
	} else if (inObject == "mod2") {
		// Both shift flags count as shift in the box, so both are cleared before the plain one
		// takes the new value; unticking would otherwise leave the box on.
		SetFlag(kShortcutShift | kShortcutShiftToo, false);
		SetFlag(kShortcutShift, inChecked);
	} else if (inObject == "mod3") {
		SetFlag(kShortcutOption, inChecked);
	} else if (inObject == "mod4") {
		if (fKind != kShortcutForMenuItem)
			SetFlag(kShortcutControl, inChecked);
	} else if (inObject == "bClear5") {
		fKeyText.Clear();
		fKeyCode = 0;
		fFlags = 0;
	}
}

VString VShortcutEditorState::GetDisplayText() const
{
	VString text;
	// The code is passed for named keys alone; a character key is shown by its text.
	FormatShortcutKey(text, fKeyText, IsNamedKey() ? fKeyCode : 0);
	return text;
}

sLONG VShortcutEditorState::GetModifierBox(sLONG inBox) const
{
	// Box 1 answers the flag's own value, to be read as zero or not. Boxes 3 and 4 are bits 3 and
	// 4 brought down to 0 or 1: flags 8 give 1 and 0, flags 24 give 1 and 1.
	switch (inBox) {
	case 1: return sLONG(fFlags & kShortcutCommand);
	case 2: return (fFlags & (kShortcutShift | kShortcutShiftToo)) ? 1 : 0;
	case 3: return sLONG((fFlags >> 3) & 1);
	case 4: return sLONG((fFlags >> 4) & 1);
	default: return 0;
	}
}

void VShortcutEditorDelegate::Show(VQzDialog* inDialog) const
{
	inDialog->SetTextVariable("key", fState.GetDisplayText());
	for (sLONG box = 1; box <= 4; ++box)
		inDialog->SetLongVariable(kModifierBoxes[box - 1], fState.GetModifierBox(box));
	inDialog->SetObjectsEnabled("mod1", true, fState.IsCommandBoxEnabled());
	inDialog->SetObjectsEnabled("mod4", true, fState.IsControlBoxEnabled());
}

void VShortcutEditorDelegate::OnDialogShown(VQzDialog* inDialog)
{
	// The menu item rules must be applied first, so that the first display already has the forced
	// flags and locked boxes.
	fState.Ready();
	Show(inDialog);
}

bool VShortcutEditorDelegate::OnKeyDown(VQzDialog* inDialog, const VPaneEvent& inEvent)
{
	// No key is filtered out here: each one that arrives replaces the shortcut, and the answer is
	// always true.
	fState.KeyDown(KeyText(inEvent.fKey), PaneKeyToKeyCode(inEvent.fKey), inEvent.fModifiers);
	Show(inDialog);
	inDialog->MarkVariablesChanged();
	return true;
}

void VShortcutEditorDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Acts on the release of the button, so one click counts once.
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VShortcutEditorDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	const bool box = name.size() == 4 && name.rfind("mod", 0) == 0;
	// The dialog variable is read for the "mod" boxes only; the clear button passes false, which
	// the state ignores.
	fState.ObjectCommand(inObjectName, box && inDialog->GetLongVariable(name.c_str()) != 0);
	Show(inDialog);
}

bool RunShortcutDialog(VShortcutRecord& ioRecord, sLONG inKind)
{
	VString keyText = ioRecord.fKeyText;
	sLONG keyCode = ioRecord.fKeyCode;
	// This kind keeps its key as a Mac character and key code, so the editor's text and code are
	// derived from these and converted back at the end.
	if (inKind == kShortcutForMacCharacter) {
		keyText.Clear();
		if (ioRecord.fMacCharacter)
			(void)CopyMacTextToString(&ioRecord.fMacCharacter, 1, keyText);
		keyCode = MacKeyCodeToKeyCode(ioRecord.fMacKeyCode);
	}
	VShortcutEditorDelegate delegate(inKind, keyText, keyCode, ioRecord.fFlags);
	// On cancel or failure the record is left untouched.
	if (!RunInternalDialog(VString("GetKeys"), delegate, nullptr) || !delegate.IsAccepted())
		return false;
	const VShortcutEditorState& state = delegate.GetState();
	ioRecord.fKeyText = state.GetKeyText();
	ioRecord.fKeyCode = state.GetKeyCode();
	ioRecord.fFlags = state.GetFlags();
	if (inKind == kShortcutForMacCharacter) {
		// Room for a length byte and one character; an empty text has length 0 and stores 0 as the
		// character.
		uBYTE pascal[2] = { 0, 0 };
		CopyStringToPascal(state.GetKeyText(), pascal, sizeof(pascal));
		ioRecord.fMacCharacter = pascal[0] ? pascal[1] : 0;
		ioRecord.fMacKeyCode = KeyCodeToMacKeyCode(state.GetKeyCode());
	}
	return true;
}
