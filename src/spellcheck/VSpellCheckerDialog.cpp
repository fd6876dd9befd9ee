/*
 * Drives the program's single spell-check form, answering both the dialog engine's events and the
 * spell checker's calls with one object. A button becomes a call on the spell checker, whose walk
 * to another word comes back through SetSpellDialogMispelledWord and refills the form. An empty
 * word there means the end: completion is recorded and, in a modal run, the dialog is cancelled. A
 * modal run closes what is open and starts afresh, while the modeless display keeps its form and
 * hides or shows it. Both share one state record, reached under one lock.
 */
#include "spellcheck/VSpellCheckerDialog.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/SpellCheckDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VCriticalSection.h"
#include "platform/panes/VPaneEvent.h"

#include <memory>

using namespace ulmo;

namespace {

constexpr const char* kFormName = "SpellCheckerDialog";
constexpr sLONG kModalWindowType = 1;
constexpr sLONG kModelessWindowType = 2;
constexpr sLONG kOpenOptions = 6;

// These names are looked up in the form at run time, so their spelling, the single s of
// "Mispelled" included, has to match the form's own.
constexpr const char* kMispelledWord = "vMispelledWord";
constexpr const char* kNewWord = "vNewWord";
constexpr const char* kSuggestions = "vSuggestions";
constexpr const char* kIgnore = "vIgnore";
constexpr const char* kLearn = "vLearn";
constexpr const char* kReplace = "vReplace";
constexpr const char* kReplaceAlways = "vReplaceAlways";

// What the closing of a process's windows reaches: the open dialog, closed.
class VOpenSpellDialog final : public ISpellCheckDialog {
public:
	void CloseDialog() override;
};

// The program's dialog and the state of its opening, under the spell-check dialog's lock.
struct SpellDialogState {
	std::unique_ptr<VSpellCheckerDialog> fObject;
	VQzDialog* fOpen = nullptr; // one reference
	bool fOpening = false; // opening started: requests are refused until it is closed
	bool fNewWindow = false; // the modeless display opens the window anew
	bool fComplete = false; // no misspelled word left
	bool fModal = false; // a modal run: the end of the words closes the dialog
};

// Made at the first call. Callers take Lock() first and keep it for as long as they use the
// reference.
SpellDialogState& State()
{
	static SpellDialogState sState;
	return sState;
}

VCriticalSection& Lock() { return GetSpellCheckDialogLock(); }

// The open dialog closed and released, the closing of windows told it is gone.
void CloseOpenDialog()
{
	// If the engine answers the close with OnDialogClosing or OnDialogDestroyed on this task, they
	// take the same lock again, so it has to stay re-entrant.
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	if (state.fOpen) {
		// The registration goes first, so that the closing of windows cannot reach a dialog
		// already being released.
		HoldSpellCheckDialog(nullptr, 0);
		CloseAndReleaseDialog(&state.fOpen, false);
	}
	state.fOpening = false;
}

void VOpenSpellDialog::CloseDialog() { CloseOpenDialog(); }

// The form opened over the calling process's language context; false when refused (an opening
// under way) or when it does not open.
bool OpenSpellDialog(VSpellCheckerDialog& inDelegate)
{
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	if (state.fOpen)
		return true;
	// A request can arrive while the form is still being created, before fOpen is assigned. It is
	// refused, or a second form would be made and one of the two lost.
	if (state.fOpening)
		return false;
	state.fOpening = true;
	state.fNewWindow = true;
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	state.fOpen = context ? OpenInternalDialogInContext(context, VString(kFormName), &inDelegate, true) : nullptr;
	if (!state.fOpen) {
		state.fOpening = false;
		return false;
	}
	VRefPtr<VOpenSpellDialog> holder(new VOpenSpellDialog, false);
	// The delegate's address is taken at the moment of opening; a later change of delegate does
	// not update it.
	HoldSpellCheckDialog(holder.Get(), reinterpret_cast<uintptr_t>(VSpellChecker::Get().GetDelegate()));
	return true;
}

// The open dialog when it is open and visible; null otherwise.
VQzDialog* VisibleDialog()
{
	StLocker<VCriticalSection> locked(&Lock());
	VQzDialog* open = State().fOpen;
	return open && open->IsVisible() ? open : nullptr;
}

// The variable's text, or the text being typed into its input (a button that takes no focus
// leaves the entry under way).
VString EditedText(VQzDialog& inDialog, const char* inName)
{
	saisierec* entry = inDialog.GetEntryContext();
	// A dynamic_cast of null gives null, so a missing entry, no current object and an object that
	// is no control all end at the variable's text below.
	const auto* control = dynamic_cast<const VFormObject_Control*>(entry ? entry->GetCurrentObject() : nullptr);
	if (control && control->IsEditing() && control->GetName() == VString(inName))
		return control->GetEntryText();
	return inDialog.GetTextVariable(inName);
}

bool CanReplace()
{
	// Without a delegate there is no text to replace in, which counts as read-only.
	ISpellCheckerDelegate* delegate = VSpellChecker::Get().GetDelegate();
	return delegate && !delegate->SC_IsReadOnly();
}

} // namespace

// --- The dialog engine's calls

void VSpellCheckerDialog::OnDialogCreated(VQzDialog* inDialog)
{
	// There is no comparison with fOpen as in the shown and destroyed handlers: OpenSpellDialog
	// assigns it only once the creation has returned.
	if (inDialog)
		MakeDialogTextArray(inDialog->GetDialogRecord(), kSuggestions);
}

void VSpellCheckerDialog::OnDialogShown(VQzDialog* inDialog)
{
	StLocker<VCriticalSection> locked(&Lock());
	if (!inDialog || inDialog != State().fOpen)
		return;
	// The first key decides for all five: when its lookup fails, the others are not tried and the
	// labels keep what they held.
	if (LocalizeXliffKeyC("SCDlgNotInDictionary", fNotInDictionaryLabel)) {
		(void)LocalizeXliffKeyC("SCDlgBadGrammar", fBadGrammarLabel);
		(void)LocalizeXliffKeyC("SCDlgTextToReplace", fTextToReplaceLabel);
		(void)LocalizeXliffKeyC("SCDlgReplaceWith", fReplaceWithLabel);
		(void)LocalizeXliffKeyC("SCDlgSuggestedCorrectSpelling", fSuggestedSpellingLabel);
	}
	inDialog->SetTextVariable("vCommentMispelledWord", fNotInDictionaryLabel);
	inDialog->SetTextVariable("vCommentNewWord", fReplaceWithLabel);
	inDialog->SetTextVariable("vCommentSuggestions", fSuggestedSpellingLabel);
	// A word left from an earlier opening must not pass the Replace button's comparison.
	fCurrentWord.Clear();
}

void VSpellCheckerDialog::OnDialogClosing(VQzDialog*)
{
	StLocker<VCriticalSection> locked(&Lock());
	// With its window closed the form cannot simply be shown again; the flag sends the next
	// modeless display through OpenDefault.
	State().fNewWindow = true;
}

void VSpellCheckerDialog::OnDialogDestroyed(VQzDialog* inDialog)
{
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	if (!inDialog || inDialog != state.fOpen)
		return;
	// The engine's reference went with it.
	HoldSpellCheckDialog(nullptr, 0);
	state.fOpen = nullptr;
	state.fNewWindow = true;
	state.fOpening = false;
}

void VSpellCheckerDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Only the release of the button over an enabled object of the visible dialog acts; the press
	// alone does nothing.
	if (!inDialog || inDialog != VisibleDialog() || !inObject || inEvent.fType != kMouseUpEvent || !inObject->IsEnabled())
		return;
	VSpellChecker& checker = VSpellChecker::Get();
	const std::string name = inObject->GetName().ToUTF8();
	const VString shown = EditedText(*inDialog, kMispelledWord);
	// Ignore, Learn, both replacements and vNext go on to the move at the end of the method. The
	// early returns are for vPrev, unknown names and a Replace whose word was edited.
	if (name == kIgnore) {
		checker.IgnoreAlwaysWord(shown);
	} else if (name == kLearn) {
		(void)checker.LearnWord(shown);
	} else if (name == kReplace) {
		// The word edited since it was shown is not the one selected in the text.
		if (shown != fCurrentWord)
			return;
		(void)checker.ChangeMispelledWord(EditedText(*inDialog, kNewWord), false, nullptr);
	} else if (name == kReplaceAlways) {
		(void)checker.ChangeMispelledWord(EditedText(*inDialog, kNewWord), true, &shown);
	} else if (name == "vPrev") {
		(void)checker.MoveToPreviousMispelledWord();
		// The move back is already done; going on would step forward again and undo it.
		return;
	} else if (name != "vNext") {
		return;
	}
	(void)checker.MoveToNextMispelledWord();
}

void VSpellCheckerDialog::OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (!inDialog || inDialog != VisibleDialog() || !inObject || !inObject->IsEnabled() || inObject->GetName() != VString("vListSuggestions"))
		return;
	DialQzRec* record = inDialog->GetDialogRecord();
	// Elements count from 1. With three suggestions, 1 to 3 copy their text, while 0 or 4 leaves
	// the word empty and so clears the replacement.
	const sLONG current = GetDialogArrayCurrentElement(record, kSuggestions);
	VString word;
	if (current >= 1 && current <= CountDialogArrayElements(record, kSuggestions))
		GetDialogArrayElementString(record, kSuggestions, current, word);
	inDialog->SetTextVariable(kNewWord, word);
}

// --- The spell checker's calls

void VSpellCheckerDialog::ShowSpellDialog(bool inShow)
{
	if (inShow) {
		if (!IsSpellDialogOpen()) {
			(void)ShowModelessSpellDialog();
			// The empty word puts the new form into its end state, buttons disabled, until a walk
			// shows a word. It has no effect when the dialog did not become visible.
			SetSpellDialogMispelledWord(VString(), {}, false);
		}
	} else if (IsSpellDialogOpen()) {
		HideSpellDialog();
	}
}

bool VSpellCheckerDialog::IsSpellDialogVisible() const { return IsSpellDialogOpen(); }

bool VSpellCheckerDialog::RunModalSpellDialog()
{
	// The flag is set here and not inside RunModalSpellCheck: a caller that goes there directly
	// without it gets a dialog that stays open after the last word.
	SetModalSpellCheckRunning(true);
	const bool complete = RunModalSpellCheck();
	SetModalSpellCheckRunning(false);
	return complete;
}

void VSpellCheckerDialog::SetSpellDialogMispelledWord(const VString& inWord, const std::vector<VString>& inSuggestions, bool inIsReplacement)
{
	// A hidden dialog takes no word, and fCurrentWord then keeps its former value too.
	VQzDialog* dialog = VisibleDialog();
	if (!dialog)
		return;
	dialog->SetTextVariable("vCommentMispelledWord", inIsReplacement ? fTextToReplaceLabel : fNotInDictionaryLabel);
	dialog->SetTextVariable(kMispelledWord, inWord);
	// Kept equal to the variable just set; the Replace button compares the two to notice an edit.
	fCurrentWord = inWord;
	if (inWord.IsEmpty())
		ShowEnd(*dialog);
	else
		ShowWord(*dialog, inSuggestions, inIsReplacement);
}

void VSpellCheckerDialog::ShowWord(VQzDialog& ioDialog, const std::vector<VString>& inSuggestions, bool inIsReplacement)
{
	FillDialogTextArray(ioDialog.GetDialogRecord(), kSuggestions, inSuggestions);
	ioDialog.MarkVariablesChanged();
	ioDialog.RefreshIfChanged();
	// The first suggestion is proposed: "their" and "there" put "their" into the input, and an
	// empty list clears it.
	ioDialog.SetTextVariable(kNewWord, inSuggestions.empty() ? VString() : inSuggestions.front());
	// Ignoring and learning are for unknown words, so both are disabled when the word is shown as
	// text to replace.
	ioDialog.SetObjectsEnabled(kIgnore, false, !inIsReplacement);
	ioDialog.SetObjectsEnabled(kLearn, false, !inIsReplacement);
	const bool replace = CanReplace();
	ioDialog.SetObjectsEnabled(kReplace, false, replace);
	ioDialog.SetObjectsEnabled(kReplaceAlways, false, replace);
}

void VSpellCheckerDialog::ShowEnd(VQzDialog& ioDialog)
{
	for (const char* button : { kIgnore, kLearn, kReplace, kReplaceAlways })
		ioDialog.SetObjectsEnabled(button, false, false);
	ioDialog.SetTextVariable(kNewWord, VString());
	FillDialogTextArray(ioDialog.GetDialogRecord(), kSuggestions, {});
	ioDialog.MarkVariablesChanged();
	ioDialog.RefreshIfChanged();
	// The flag is copied under the lock and used after its release, so that Cancel runs without
	// holding it.
	bool modal = false;
	{
		StLocker<VCriticalSection> locked(&Lock());
		State().fComplete = true;
		modal = State().fModal;
	}
	if (modal)
		ioDialog.Cancel();
}

// --- The module

VSpellCheckerDialog* GetSpellCheckDialog()
{
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	if (!state.fObject) {
		state.fObject = std::make_unique<VSpellCheckerDialog>();
		// Asked only when the object is made: a client's own dialog present at that moment keeps
		// its place, and later calls do not ask again.
		if (!VSpellChecker::Get().HasClientSpellDialog())
			VSpellChecker::Get().SetDialogDelegate(state.fObject.get());
	}
	return state.fObject.get();
}

void InstallSpellCheckDialog() { (void)GetSpellCheckDialog(); }

void SetModalSpellCheckRunning(bool inRunning)
{
	StLocker<VCriticalSection> locked(&Lock());
	State().fModal = inRunning;
}

bool RunModalSpellCheck()
{
	{
		StLocker<VCriticalSection> locked(&Lock());
		State().fComplete = false;
	}
	// An open modeless dialog has to go first, as OpenSpellDialog would hand it back instead of
	// making a new one for the modal run.
	CloseOpenDialog();
	VSpellChecker& checker = VSpellChecker::Get();
	// Without a delegate there is nothing to check, and that is reported as complete.
	VSpellCheckerDialog* dialog = checker.GetDelegate() ? GetSpellCheckDialog() : nullptr;
	if (!dialog)
		return true;
	const bool continuous = checker.IsEnabledContinuousSpellCheck();
	if (!continuous)
		checker.EnableContinuousSpellCheck(true);
	bool complete = true;
	// The step forward tests whether there is any misspelled word; the step back returns to the
	// start, so that the move made after the opening finds the first word again with the form
	// there to show it.
	if (checker.MoveToNextMispelledWord()) {
		(void)checker.MoveToPreviousMispelledWord();
		if (OpenSpellDialog(*dialog)) {
			VQzDialog* open = nullptr;
			{
				// A reference of its own keeps the dialog alive through the modal loop, even if a
				// closing of windows releases the one in the state meanwhile.
				StLocker<VCriticalSection> locked(&Lock());
				open = State().fOpen;
				if (open)
					open->Retain();
			}
			// The loop runs outside the lock: the buttons' walk and other processes take it.
			// The dialog's own inputs do not become the checker's delegate.
			checker.HoldDelegate(true);
			// The window opens before the move, because SetSpellDialogMispelledWord drops a word
			// that comes while the dialog is not visible.
			if (open && open->OpenDefault(kModalWindowType, kOpenOptions)) {
				(void)checker.MoveToNextMispelledWord();
				open->RunModal();
			}
			checker.HoldDelegate(false);
			if (open)
				open->Release();
			CloseOpenDialog();
			StLocker<VCriticalSection> locked(&Lock());
			// True only when the walk reached ShowEnd; a dialog the user closes earlier leaves the
			// false set at the start.
			complete = State().fComplete;
		}
	} else {
		StLocker<VCriticalSection> locked(&Lock());
		State().fComplete = true;
	}
	// The checker gets back the setting it had before the run.
	if (checker.IsEnabledContinuousSpellCheck() != continuous)
		checker.EnableContinuousSpellCheck(continuous);
	return complete;
}

bool ShowModelessSpellDialog()
{
	VSpellCheckerDialog* dialog = GetSpellCheckDialog();
	if (!dialog)
		return false;
	VSpellChecker& checker = VSpellChecker::Get();
	if (!checker.IsEnabledContinuousSpellCheck() || !checker.GetDelegate()) {
		HideSpellDialog();
		return IsSpellDialogOpen();
	}
	if (IsSpellDialogOpen())
		return true;
	if (!OpenSpellDialog(*dialog))
		return false;
	// The lock was free between the opening and this point, so fOpen is tested again before its
	// use.
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	if (!state.fOpen)
		return false;
	// A form just opened, or one whose window was closed, needs OpenDefault. After HideSpellDialog
	// the flag is still false and Show brings the same window back.
	if (state.fNewWindow) {
		state.fNewWindow = false;
		(void)state.fOpen->OpenDefault(kModelessWindowType, kOpenOptions);
	} else {
		state.fOpen->Show();
	}
	return state.fOpen->IsVisible();
}

void HideSpellDialog()
{
	StLocker<VCriticalSection> locked(&Lock());
	// Hidden, not closed: fOpen and its registration stay for the next display.
	if (VQzDialog* open = State().fOpen)
		open->Hide();
}

bool IsSpellDialogOpen() { return VisibleDialog() != nullptr; }

void ShutdownSpellCheckDialog()
{
	// The dialog closes before the object is destroyed, since the engine calls that object as the
	// dialog's delegate.
	CloseOpenDialog();
	StLocker<VCriticalSection> locked(&Lock());
	SpellDialogState& state = State();
	// Only this object's installation is withdrawn; a client's own dialog stays installed.
	if (VSpellChecker::Get().GetDialogDelegate() == state.fObject.get())
		VSpellChecker::Get().SetDialogDelegate(nullptr);
	state.fObject.reset();
}
