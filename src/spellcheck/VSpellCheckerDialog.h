#pragma once

// The spell-check dialog: the form "SpellCheckerDialog" of the internal dialogs, one for the
// program, installed as the spell checker's dialog. The checker's walk shows each misspelled
// word in it; its buttons ignore, learn or replace the word and walk on. It runs modal (a
// complete check of one text: a view's spell check action, the bridge of the older frames)
// or modeless beside a view that checks its spelling continuously. Its state is guarded by
// the spell-check dialog's lock, which the closing of a process's windows takes too.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"
#include "platform/panes/VSpellChecker.h"

#include <vector>

class VSpellCheckerDialog final : public IQzDialogDelegate, public ulmo::ISpellCheckerDialog {
public:
	VSpellCheckerDialog() = default;
	~VSpellCheckerDialog() override = default;
	VSpellCheckerDialog(const VSpellCheckerDialog&) = delete;
	VSpellCheckerDialog& operator=(const VSpellCheckerDialog&) = delete;

	// --- The dialog engine's calls
	// The suggestions' array made before the form loads, so that its list shows its texts.
	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	void OnDialogDestroyed(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	// A suggestion chosen in the list becomes the replacement.
	void OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override { OnSelectionChange(inDialog, inObject); }

	// --- The spell checker's calls
	void ShowSpellDialog(bool inShow) override;
	bool IsSpellDialogVisible() const override;
	bool RunModalSpellDialog() override;
	void SetSpellDialogMispelledWord(const ulmo::VString& inWord, const std::vector<ulmo::VString>& inSuggestions, bool inIsReplacement) override;

	// The word last shown: the Replace button acts only while the shown word still equals it.
	const ulmo::VString& GetCurrentWord() const { return fCurrentWord; }

private:
	// The word's suggestions into the open dialog; the buttons that apply enabled.
	void ShowWord(VQzDialog& ioDialog, const std::vector<ulmo::VString>& inSuggestions, bool inIsReplacement);
	void ShowEnd(VQzDialog& ioDialog);

	ulmo::VString fCurrentWord;
	ulmo::VString fNotInDictionaryLabel;
	ulmo::VString fBadGrammarLabel;
	ulmo::VString fTextToReplaceLabel;
	ulmo::VString fReplaceWithLabel;
	ulmo::VString fSuggestedSpellingLabel;
};

// The dialog, made at the first call and installed as the spell checker's dialog unless its
// client has one of its own.
VSpellCheckerDialog* GetSpellCheckDialog();
// Start-up's call: the same.
void InstallSpellCheckDialog();
// A complete check of the spell checker's delegate in the modal dialog, opened only when there
// is a misspelled word; true when none is left.
bool RunModalSpellCheck();
// The caller of RunModalSpellCheck marks its run: the end of the words then closes the dialog.
void SetModalSpellCheckRunning(bool inRunning);
// The modeless dialog opened or shown while the checker checks continuously and has a
// delegate, else hidden; whether it is open and visible.
bool ShowModelessSpellDialog();
void HideSpellDialog();
bool IsSpellDialogOpen();
// At quit: the open dialog closed, the dialog removed from the spell checker and destroyed.
void ShutdownSpellCheckDialog();
