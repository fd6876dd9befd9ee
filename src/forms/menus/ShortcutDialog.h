#pragma once

// The "GetKeys" dialog, in which the user types a shortcut: for a form object (kind 0), a menu
// item (kind 1, where a character key always takes the command modifier and control has no
// place) or a one-character Mac shortcut (kind 2). The typed key, its code and the shortcut
// flags (forms/menus/ShortcutText.h) show in the variable "key" and the check boxes "mod1"
// (command) to "mod4" (control); "bClear5" empties them.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "platform/base/VString.h"
#include "platform/panes/VPaneEvent.h"

enum : ulmo::sLONG {
	kShortcutForObject = 0,
	kShortcutForMenuItem = 1,
	kShortcutForMacCharacter = 2,
};

struct VShortcutRecord {
	uint8_t fMacCharacter = 0; // kind 2: the key in the Mac character set, 0 for none
	uint8_t fMacKeyCode = 0; // kind 2
	ulmo::VString fKeyText; // kinds 0 and 1
	ulmo::sLONG fKeyCode = 0; // kinds 0 and 1: a virtual key
	uint32_t fFlags = 0;
};

// What the dialog shows and what the user's actions do to it, apart from the dialog.
class VShortcutEditorState {
public:
	VShortcutEditorState(ulmo::sLONG inKind, const ulmo::VString& inKeyText, ulmo::sLONG inKeyCode, uint32_t inFlags);

	// As the dialog opens: a menu item's character key takes command, and control goes.
	void Ready();
	// A key typed: its text without modifiers, its code and the modifiers held (VPaneEvent's).
	void KeyDown(const ulmo::VString& inText, ulmo::sLONG inKeyCode, uint32_t inPaneModifiers);
	// A check box (its new value) or the clear button.
	void ObjectCommand(const ulmo::VString& inObject, bool inChecked);

	ulmo::sLONG GetKind() const { return fKind; }
	const ulmo::VString& GetKeyText() const { return fKeyText; }
	ulmo::sLONG GetKeyCode() const { return fKeyCode; }
	uint32_t GetFlags() const { return fFlags; }
	bool IsCommandBoxEnabled() const { return fCommandBoxEnabled; }
	bool IsControlBoxEnabled() const { return fControlBoxEnabled; }
	// The variable "key": the key's display text.
	ulmo::VString GetDisplayText() const;
	// The check boxes' values, 1 to 4.
	ulmo::sLONG GetModifierBox(ulmo::sLONG inBox) const;

private:
	bool IsNamedKey() const;
	void SetFlag(uint32_t inFlag, bool inSet) { fFlags = inSet ? (fFlags | inFlag) : (fFlags & ~inFlag); }
	void TakeCommandForCharacterKey();

	ulmo::sLONG fKind;
	ulmo::VString fKeyText;
	ulmo::sLONG fKeyCode;
	uint32_t fFlags;
	bool fCommandBoxEnabled = true;
	bool fControlBoxEnabled = true;
};

class VShortcutEditorDelegate : public IQzDialogDelegate {
public:
	VShortcutEditorDelegate(ulmo::sLONG inKind, const ulmo::VString& inKeyText, ulmo::sLONG inKeyCode, uint32_t inFlags)
		: fState(inKind, inKeyText, inKeyCode, inFlags)
	{}
	virtual ~VShortcutEditorDelegate() = default;

	void OnDialogShown(VQzDialog* inDialog) override;
	bool OnKeyDown(VQzDialog* inDialog, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void OnDialogAccepted(VQzDialog*) override { fAccepted = true; }

	const VShortcutEditorState& GetState() const { return fState; }
	bool IsAccepted() const { return fAccepted; }

private:
	void Show(VQzDialog* inDialog) const;

	VShortcutEditorState fState;
	bool fAccepted = false;
};

// Runs "GetKeys" for the record; true, and the record changed, when the user accepted. False,
// the record untouched, when cancelled or when the dialog cannot be opened.
bool RunShortcutDialog(VShortcutRecord& ioRecord, ulmo::sLONG inKind);
