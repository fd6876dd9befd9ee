/*
 * Works out the state that menus and controls show for one text input's actions, and runs those
 * actions on its edit view. UpdateActionStates empties the cache and asks ComputeActionState about
 * each entry; HandleAction empties it, hands the parsed string to ExecuteAction and empties it
 * again once the action was handled. Where the view matters, both paths work from a fresh
 * GatherContext snapshot. Within one pass the selection's style and the checker's command sets are
 * read once and shared through the cache members, so a change to the text or the selection must be
 * followed by ClearStateCache before states are asked again.
 */
#include "forms/objects/text/VFormObjectTextActionController.h"

#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"

#include "forms/actions/TextObjectServices.h"
#include "forms/actions/stCompositeAction.h"
#include "forms/objects/text/TextCommands.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"

#include "platform/panes/VScrap.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDimensionCSS.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

using namespace ulmo;

namespace {

struct TextEditCommand {
	const char* fName;
	EFormEditCommand fCommand;
};

constexpr TextEditCommand kTextEditCommands[] = {
	{ "cut", EFormEditCommand::kCut },
	{ "copy", EFormEditCommand::kCopy },
	{ "paste", EFormEditCommand::kPaste },
	{ "clear", EFormEditCommand::kClear },
	{ "undo", EFormEditCommand::kUndo },
	{ "redo", EFormEditCommand::kRedo },
	{ "selectAll", EFormEditCommand::kSelectAll },
};

// Ties a toggle's action name to its bit in the view's style masks and to its member of
// VDocCharacterStyle. The member pointer lets one piece of code read or write whichever of the
// four attributes is meant.
struct FontToggle {
	const char* fName;
	uLONG fMask;
	std::optional<bool> VDocCharacterStyle::* fField;
};

const FontToggle kFontToggles[] = {
	{ "fontBold", kDocStyleBold, &VDocCharacterStyle::fBold },
	{ "fontItalic", kDocStyleItalic, &VDocCharacterStyle::fItalic },
	{ "fontUnderline", kDocStyleUnderline, &VDocCharacterStyle::fUnderline },
	{ "fontLinethrough", kDocStyleStrikeout, &VDocCharacterStyle::fStrikeout },
};

// The result points into the static table, so it stays valid for good; null means the name is not
// a font toggle.
const FontToggle* FindFontToggle(const VString& inName)
{
	for (const FontToggle& toggle : kFontToggles)
		if (inName == VString(toggle.fName))
			return &toggle;
	return nullptr;
}

// Alpha lands in the top byte, then red, green and blue: alpha 255 with red 255 and no green or
// blue gives 0xFFFF0000. Each shifted channel is widened to unsigned 32 bits first, so the shift
// by 24 cannot run into a sign bit.
uint32_t ColorAsRGBA(const VColor& inColor)
{
	return (uint32_t(inColor.fAlpha) << 24) | (uint32_t(inColor.fRed) << 16) | (uint32_t(inColor.fGreen) << 8) | inColor.fBlue;
}

// A value ending with "pt" read as a length; false when it is not one.
bool ParsePointSize(const VString& inValue, VDimensionCSS& outLength)
{
	// The suffix is tested before parsing, so "12" and "12px" are both refused here, whatever the
	// CSS reader would make of them.
	if (!inValue.EndsWith(VString("pt")))
		return false;
	return VDimensionCSS::FromStringCSS(inValue, 96, true, 240, 0, outLength) && outLength.GetUnit() != VDimensionCSS::eUnitNone;
}

} // namespace

bool ParseActionColor(const VString& inValue, VColor& outColor, bool inBackground)
{
	return ParseStyledTextColor(inValue, outColor, inBackground);
}

// Without an owner the defaults stand: no view, an empty selection, nothing editable.
VFormObjectTextActionController::Context VFormObjectTextActionController::GatherContext() const
{
	Context context;
	if (!fOwner)
		return context;
	context.fView = fOwner->GetEditView();
	if (context.fView) {
		context.fView->GetSelection(context.fStart, context.fEnd);
		// Ordered bounds let callers take fStart < fEnd as "something is selected", whichever way
		// the selection was made.
		if (context.fStart > context.fEnd)
			std::swap(context.fStart, context.fEnd);
		context.fPassword = context.fView->IsPassword();
	}
	// A missing view does not by itself clear fEditable; callers that touch the view must test
	// fView separately.
	context.fEditable = !fOwner->IsInactive() && fOwner->IsEnterable() && (!context.fView || context.fView->IsEditable());
	context.fMultiStyle = fOwner->IsStyledText();
	return context;
}

void VFormObjectTextActionController::Cache(const VString& inAction, const VQzUIState& inState)
{
	fStateCache.SetActionUIState(inAction, inState);
}

// The hidden state is cached too, so asking again for the same string in this pass is answered
// without working it out anew.
void VFormObjectTextActionController::Hide(const VString& inAction, VQzUIState& ioState)
{
	ioState.SetEnabled(false);
	ioState.SetVisible(false);
	Cache(inAction, ioState);
}

// fSelectionStyle keeps its old content here; clearing fStyleValid is what forces it to be read
// again. The spell sets and their fetched flag go together, otherwise old commands would count as
// current.
void VFormObjectTextActionController::ClearStateCache()
{
	fStyleValid = false;
	fStateCache.Clear();
	fSpellStatusFetched = false;
	fEnabledSpellCommands.clear();
	fCheckedSpellCommands.clear();
}

// "spell/suggestion?index=2" becomes "spellsuggestion?2": the slash is dropped, the "?" is kept,
// and the six characters "index=" are skipped.
VString VFormObjectTextActionController::GetSpellCommandKey(const VString& inAction)
{
	const std::string action = inAction.ToUTF8();
	static constexpr std::string_view kIndex = "?index=";
	std::string key;
	// Going byte by byte is sound in UTF-8, since "/" and "?" never occur inside a multi-byte
	// character.
	for (size_t i = 0; i < action.size(); ++i) {
		if (action[i] == '/')
			continue;
		key += action[i];
		// The "?" has just been copied, so i moves 6 places on to the "=", and the loop's own
		// increment then reaches the number.
		if (std::string_view(action).substr(i, kIndex.size()) == kIndex)
			i += kIndex.size() - 1;
	}
	return VString(key.c_str());
}

// Both spell paths test this before IsSpellCheckingView, because the dialog does not need the view
// to be checking as text is typed.
bool VFormObjectTextActionController::IsShowDialog(const stCompositeAction& inAction)
{
	return inAction.hasValue && inAction.name == VString("spell") && inAction.value == VString("?");
}

// The checker is one shared object, so the view's own switch is not enough: the view must also be
// the delegate the checker currently serves.
bool VFormObjectTextActionController::IsSpellCheckingView(const Context& inContext) const
{
	return inContext.fView && inContext.fView->IsEnabledSpellCheck() && VSpellChecker::Get().GetDelegate() == static_cast<ISpellCheckerDelegate*>(inContext.fView);
}

// Returns false only before ioState has been touched, so an action that is not this input's leaves
// the caller's state as it was.
bool VFormObjectTextActionController::ComputeSpellState(const stCompositeAction& inAction, const Context& inContext, VQzUIState& ioState)
{
	// The dialog walks the whole text of the focused input, read-only ones too (ignoring and
	// learning still act), whether or not it checks as it is typed.
	if (IsShowDialog(inAction)) {
		if (!inContext.fView || !fOwner || !fOwner->HasFocus())
			return false;
		const bool available = VSpellChecker::Get().GetDialogDelegate() != nullptr;
		ioState.SetEnabled(available);
		ioState.SetVisible(available);
		ioState.SetChecked(false);
		Cache(inAction.text, ioState);
		return true;
	}
	if (!IsSpellCheckingView(inContext)) {
		// Not this view's: hidden while the input has the focus, else someone else's.
		if (fOwner && fOwner->HasFocus()) {
			Hide(inAction.text, ioState);
			return true;
		}
		return false;
	}
	// Everything starts switched off; a command in neither of the view's sets therefore stays
	// disabled, unchecked and hidden.
	ioState.SetEnabled(false);
	ioState.SetChecked(false);
	ioState.SetVisible(false);
	// One fetch fills both sets for all the spell actions of a pass; ClearStateCache is what
	// allows the next one.
	if (!fSpellStatusFetched) {
		const bool idle = fOwner && fOwner->WantsIdle();
		VSpellChecker& checker = VSpellChecker::Get();
		if (inContext.fView->IsEnabledContinuousSpellCheck() && idle && checker.IsContinuousSpellCheckDirty() && !checker.IsSpellDialogVisible())
			fOwner->TouchSelectionTick();
		// While the owner wants idle time -1 is passed in place of a text position; otherwise the
		// check is made at the start of the selection.
		inContext.fView->SpellCheckAtCharPosAndGetStatusForCommandIDs(idle ? -1 : inContext.fStart, fEnabledSpellCommands, fCheckedSpellCommands, true);
		fSpellStatusFetched = true;
	}
	// The view's sets are searched with the shortened key, while the cache below keeps the whole
	// action text; mixing up the two forms would make the lookups miss.
	const VString key = GetSpellCommandKey(inAction.text);
	// In a read-only input an enabled command stays disabled and hidden, though it may still be
	// marked as checked below.
	if (fEnabledSpellCommands.count(key) && inContext.fEditable) {
		ioState.SetEnabled(true);
		ioState.SetVisible(true);
	}
	if (fCheckedSpellCommands.count(key))
		ioState.SetChecked(true);
	// A suggestion the checker really has is shown even when the view did not list its command as
	// enabled; it then appears disabled.
	if (inAction.hasValue && inAction.name == VString("suggestion")) {
		const SpellCheckResult* result = VSpellChecker::Get().GetCurSpellCheckResult();
		// Indexes count from 1. Text that is not a number reads as 0 and fails the range test, as
		// does an index past the end of the list.
		const long index = std::strtol(inAction.value.ToUTF8().c_str(), nullptr, 10);
		if (!(fOwner && fOwner->WantsIdle()) && result && index >= 1 && size_t(index) <= result->fSuggestions.size())
			ioState.SetVisible(true);
	}
	Cache(inAction.text, ioState);
	return true;
}

// An action counts as handled once the view is the one being checked, even when a suggestion's
// index matches nothing and no command is run.
bool VFormObjectTextActionController::ExecuteSpellAction(const stCompositeAction& inAction)
{
	if (IsShowDialog(inAction))
		return fOwner && fOwner->HasFocus() && fOwner->RunSpellCheck();
	const Context context = GatherContext();
	if (!IsSpellCheckingView(context))
		return false;
	const VString key = GetSpellCommandKey(inAction.text);
	if (inAction.hasValue && inAction.name == VString("suggestion")) {
		const SpellCheckResult* result = VSpellChecker::Get().GetCurSpellCheckResult();
		const long index = std::strtol(inAction.value.ToUTF8().c_str(), nullptr, 10);
		if (result && index >= 1 && size_t(index) <= result->fSuggestions.size()) {
			// The view gets a separate copy of the text, not a reference into the checker's own
			// result.
			const VString suggestion = result->fSuggestions[size_t(index) - 1];
			(void)context.fView->OnSpellCheckContextMenuSelectItem(key, &suggestion);
		}
	} else {
		(void)context.fView->OnSpellCheckContextMenuSelectItem(key, nullptr);
	}
	// The command may have flipped the checker's continuous switch, so the input is brought in
	// line with it. fOwner is set at this point: GatherContext yields a view only when there is an
	// owner.
	fOwner->EnableContinuousSpellCheck(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	fOwner->InvalidateFormObject(false, true);
	return true;
}

// With three suggestions, index 3 gives the third one, while index 4 gives an empty title and
// still returns true: the string was recognised, there is just nothing to show.
bool VFormObjectTextActionController::GetSuggestionTitle(const VString& inAction, VString& outTitle) const
{
	if (!inAction.BeginsWith(VString("spell/")))
		return false;
	const stCompositeAction parsed(inAction);
	if (parsed.kind != stCompositeAction::eKindSpell || !parsed.hasValue || parsed.name != VString("suggestion"))
		return false;
	// Cleared only after the string has proved to be a suggestion, so a caller's title survives a
	// false return.
	outTitle.Clear();
	const SpellCheckResult* result = VSpellChecker::Get().GetCurSpellCheckResult();
	const long index = std::strtol(parsed.value.ToUTF8().c_str(), nullptr, 10);
	if (result && index >= 1 && size_t(index) <= result->fSuggestions.size())
		outTitle = result->fSuggestions[size_t(index) - 1];
	return true;
}

bool VFormObjectTextActionController::LookupCachedState(const VString& inAction, VQzUIState& outState) const
{
	if (fStateCache.Find(inAction) == fStateCache.end())
		return false;
	outState.CopyFlags(fStateCache.GetActionUIState(inAction));
	return true;
}

// Reads the selection once, caching the four toggles under their short names and keeping the
// uniform attributes in fSelectionStyle for the size and colour actions.
bool VFormObjectTextActionController::CacheSelectionStyle()
{
	const Context context = GatherContext();
	// Starting from an empty style keeps attributes of an earlier selection from passing as
	// uniform. The style is marked valid even without a view, so it is not asked for again in the
	// same pass.
	fSelectionStyle = VDocCharacterStyle();
	fStyleValid = true;
	if (!context.fView)
		return true;
	uLONG mixed = 0;
	const VDocCharacterStyle style = context.fView->GetSelectionStyle(mixed);
	for (const FontToggle& toggle : kFontToggles) {
		VQzUIState state;
		const bool on = (style.*toggle.fField).value_or(false);
		// A mixed attribute is reported as both checked and mixed; ExecuteAction depends on this
		// to switch a mixed selection off rather than on.
		state.SetChecked(on || (mixed & toggle.fMask) != 0);
		state.SetMixed((mixed & toggle.fMask) != 0);
		state.SetEnabled(context.fView->IsEditable());
		state.SetVisible(context.fView->IsEditable());
		Cache(VString(toggle.fName), state);
		fSelectionStyle.*toggle.fField = state.IsChecked();
	}
	// An attribute left unset here means "not uniform": with 12 and 14 point text selected the
	// size bit is set in mixed, fFontSize stays empty, and "fontSize" is reported as mixed.
	if (!(mixed & kDocStyleFontName))
		fSelectionStyle.fFontName = style.fFontName;
	if (!(mixed & kDocStyleFontSize))
		fSelectionStyle.fFontSize = style.fFontSize;
	if (!(mixed & kDocStyleColor))
		fSelectionStyle.fColor = style.fColor;
	if (!(mixed & kDocStyleBackColor))
		fSelectionStyle.fBackColor = style.fBackColor;
	return true;
}

// Tries the cache, then the edit commands, the spell actions, the actions without a value and last
// those with one. False means the action is not one of this input's.
bool VFormObjectTextActionController::ComputeActionState(stCompositeAction& ioAction, VQzUIState& ioState)
{
	ioAction.currentValue.Clear();
	ioState.SetVisible(true);
	const VString& action = ioAction.text;
	const Context context = GatherContext();
	if (!fStateCache.IsEmpty() && LookupCachedState(action, ioState))
		return true;
	// Only ever narrows the state: without a view nothing stays enabled, and an item already
	// hidden is not shown again.
	auto finish = [&](bool inVisible) {
		ioState.SetEnabled(context.fView != nullptr && ioState.IsEnabled());
		ioState.SetVisible(inVisible && ioState.IsVisible());
		return true;
	};

	// Edit commands are not cached, since their state hangs on the selection, the clipboard and
	// the undo stack, which are cheap to ask for each time.
	if (ioAction.kind == stCompositeAction::eKindNone && !ioAction.hasValue) {
		for (const TextEditCommand& command : kTextEditCommands) {
			if (!ioAction.simpleName.EqualToString(VString(command.fName), false))
				continue;
			const bool selection = context.fStart < context.fEnd;
			bool enabled = false;
			switch (command.fCommand) {
				// Cut and Copy need a selection and are refused on a password; Clear asks only for
				// an editable input.
				case EFormEditCommand::kCut: enabled = selection && context.fEditable && !context.fPassword; break;
				case EFormEditCommand::kCopy: enabled = selection && !context.fPassword; break;
				case EFormEditCommand::kPaste: enabled = context.fEditable && VScrap::GetPublicScrap().IsTextAvailable(); break;
				case EFormEditCommand::kClear: enabled = context.fEditable; break;
				case EFormEditCommand::kUndo: enabled = context.fView && context.fView->CanUndo() && context.fEditable; break;
				case EFormEditCommand::kRedo: enabled = context.fView && context.fView->CanRedo() && context.fEditable; break;
				// Enabled without conditions here; the finish step turns it off when there is no
				// view.
				case EFormEditCommand::kSelectAll: enabled = true; break;
			}
			ioState.SetEnabled(enabled);
			ioState.SetVisible(true);
			return finish(true);
		}
	}
	if (ioAction.kind == stCompositeAction::eKindSpell)
		return ComputeSpellState(ioAction, context, ioState);
	// Changing a style takes an input that is both editable and styled. Otherwise the style
	// actions are hidden, not merely greyed.
	const bool en = context.fEditable && context.fMultiStyle;
	auto styleUpToDate = [&]() {
		if (!fStyleValid)
			(void)CacheSelectionStyle();
	};
	auto enable = [&]() {
		ioState.SetEnabled(en);
		ioState.SetVisible(en);
		Cache(action, ioState);
		return finish(true);
	};
	// The name counts as a text action only under kind none; with another kind it is left
	// unhandled, here and in ExecuteAction.
	const bool background = ioAction.GetName() == VString("backgroundColor");
	if (background && ioAction.kind != stCompositeAction::eKindNone)
		return false;
	if (!ioAction.hasValue) {
		const VString& name = ioAction.simpleName;
		// The span references' actions: shown only on a styled view.
		if (name == VString("computeExpressions") || name == VString("freezeExpressions") || name == VString("visibleReferences")) {
			// Computing expressions and showing references also work in a read-only input;
			// freezing rewrites the text, so it needs an editable one.
			const bool on = context.fView && context.fMultiStyle && (name != VString("freezeExpressions") || context.fEditable);
			ioState.SetEnabled(on);
			ioState.SetVisible(on);
			if (name == VString("visibleReferences"))
				ioState.SetChecked(on && (context.fView->GetShowRefs() & kShowRefsSourceBits) != 0);
			Cache(action, ioState);
			return finish(true);
		}
		if (const FontToggle* toggle = FindFontToggle(name)) {
			if (!context.fView)
				return false;
			if (!context.fMultiStyle) {
				Hide(action, ioState);
				return finish(true);
			}
			// CacheSelectionStyle stores the toggles under their table names, so the lookup that
			// follows uses the toggle's name rather than the action text.
			styleUpToDate();
			(void)LookupCachedState(VString(toggle->fName), ioState);
			return finish(true);
		}
		if (name == VString("fontSize") || name == VString("color") || background) {
			if (!context.fMultiStyle) {
				Hide(action, ioState);
				return finish(true);
			}
			styleUpToDate();
			VString text;
			if (name == VString("fontSize")) {
				if (!fSelectionStyle.fFontSize) {
					ioState.SetMixed(true);
				} else {
					VDimensionCSS(*fSelectionStyle.fFontSize, VDimensionCSS::eUnitPoint).ToStringCSS(96, text);
					ioAction.currentValue = VString("fontSize?value=") + text;
				}
			} else {
				const std::optional<VColor>& color = background ? fSelectionStyle.fBackColor : fSelectionStyle.fColor;
				if (!color) {
					ioState.SetMixed(true);
				} else {
					// Only a background whose four channels are all zero is written as
					// "transparent"; a text colour with the same value goes through the normal
					// formatting.
					if (background && ColorAsRGBA(*color) == 0)
						text = VString("transparent");
					else
						FormatColorValue(ColorAsRGBA(*color), text);
					ioAction.currentValue = VString(background ? "backgroundColor?value=" : "color?value=") + text;
				}
			}
			return enable();
		}
		return false;
	}

	const VString& name = ioAction.name;
	if (name == VString("font")) {
		// Only "?" (the font panel) is a font action.
		if (!context.fMultiStyle || ioAction.value != VString("?")) {
			Hide(action, ioState);
			return finish(true);
		}
		return enable();
	}
	if (name == VString("fontSize")) {
		VDimensionCSS length;
		if (!context.fMultiStyle || !ParsePointSize(ioAction.value, length)) {
			Hide(action, ioState);
			return finish(true);
		}
		styleUpToDate();
		// Both sizes are compared in twentieths of a point, as whole numbers: 10.5 points gives
		// 210 on each side, with no floating-point comparison. A mixed selection has no size and
		// leaves the check mark alone.
		if (fSelectionStyle.fFontSize)
			ioState.SetChecked(std::lround(*fSelectionStyle.fFontSize * 20) == length.GetNumberTWIPS(96));
		return enable();
	}
	if (name == VString("color") || background) {
		if (!context.fMultiStyle) {
			Hide(action, ioState);
			return finish(true);
		}
		// "?" opens the colour panel (a modal one: never shown while states are asked).
		if (ioAction.value == VString("?"))
			return enable();
		styleUpToDate();
		const std::optional<VColor>& current = background ? fSelectionStyle.fBackColor : fSelectionStyle.fColor;
		VColor parsed;
		if (current && ParseActionColor(ioAction.value, parsed, background))
			ioState.SetChecked(ColorAsRGBA(parsed) == ColorAsRGBA(*current));
		return enable();
	}
	return false;
}

// Styled actions that the input cannot carry out now, for being read-only or unstyled, still
// return true: they are recognised and consumed without any effect.
bool VFormObjectTextActionController::ExecuteAction(const stCompositeAction& inAction)
{
	if (!fOwner)
		return false;
	if (inAction.kind == stCompositeAction::eKindNone && !inAction.hasValue) {
		for (const TextEditCommand& command : kTextEditCommands)
			if (inAction.text.EqualToString(VString(command.fName), false))
				return fOwner->DoEditCommand(command.fCommand); // a refused command goes on along the chain
	}
	if (inAction.kind == stCompositeAction::eKindSpell)
		return ExecuteSpellAction(inAction);
	const Context context = GatherContext();
	if (!context.fView)
		return false;
	const bool editable = context.fEditable && context.fMultiStyle;
	if (!inAction.hasValue) {
		const VString& simple = inAction.simpleName;
		if (simple == VString("computeExpressions") || simple == VString("freezeExpressions") || simple == VString("visibleReferences")) {
			if (!context.fMultiStyle)
				return true;
			if (simple == VString("computeExpressions")) {
				context.fView->EvalExpressions(0, -1);
			} else if (simple == VString("freezeExpressions")) {
				if (!editable)
					return true;
				context.fView->BeginGroupUndo();
				context.fView->FreezeExpressions(0, -1);
				context.fView->EndGroupUndo();
			} else {
				// Flips the display: if any source bit is on the view goes back to values,
				// otherwise it shows sources.
				context.fView->ShowRefs((context.fView->GetShowRefs() & kShowRefsSourceBits) != 0 ? kShowRefsValues : kShowRefsSources);
			}
			ClearStateCache();
			fOwner->Invalidate();
			return true;
		}
		const FontToggle* toggle = inAction.kind == stCompositeAction::eKindSpell ? nullptr : FindFontToggle(inAction.simpleName);
		if (!toggle)
			return false;
		if (editable) {
			// A mixed selection is switched off.
			stCompositeAction parsed(inAction.text);
			VQzUIState state;
			// HandleAction has already emptied the state cache; with the style marked stale as
			// well, ComputeActionState reads the live selection instead of answering from a kept
			// state.
			fStyleValid = false;
			(void)ComputeActionState(parsed, state);
			VDocCharacterStyle style;
			// Plain text is unchecked and becomes bold, while bold or partly bold text is checked
			// and becomes plain. Only the toggle's own bit is applied, so other attributes stay as
			// they are.
			style.*toggle->fField = !state.IsChecked();
			context.fView->BeginGroupUndo();
			(void)context.fView->ApplyStyleToSelection(style, toggle->fMask);
			context.fView->EndGroupUndo();
			fOwner->SyncFontPanel(false);
			fOwner->Invalidate();
		}
		return true;
	}
	const VString& name = inAction.name;
	const bool background = name == VString("backgroundColor");
	if (background && inAction.kind != stCompositeAction::eKindNone)
		return false;
	if (name == VString("font")) {
		// "?": the font panel on the selection; other values do nothing.
		if (editable && inAction.value == VString("?"))
			OpenPanel(false, false, context);
		return true;
	}
	if (name == VString("fontSize")) {
		VDimensionCSS length;
		if (editable && ParsePointSize(inAction.value, length)) {
			VDocCharacterStyle style;
			// Sizes are rounded to whole points: "10.5pt" is 210 twips, 210 / 20 + 0.5 is 11, so
			// 11 is applied; "10.4pt" is 208 twips and gives 10.
			style.fFontSize = std::floor(length.GetNumberTWIPS(96) / 20.0 + 0.5);
			context.fView->BeginGroupUndo();
			(void)context.fView->ApplyStyleToSelection(style, kDocStyleFontSize);
			context.fView->EndGroupUndo();
			fOwner->SyncFontPanel(false);
			fOwner->Invalidate();
		}
		return true;
	}
	if (name == VString("color") || background) {
		VColor color;
		// Tested before parsing, because "?" asks for the panel and is not a colour.
		if (editable && inAction.value == VString("?")) {
			OpenPanel(true, background, context);
			return true;
		}
		if (editable && ParseActionColor(inAction.value, color, background)) {
			VDocCharacterStyle style;
			(background ? style.fBackColor : style.fColor) = color;
			context.fView->BeginGroupUndo();
			(void)context.fView->ApplyStyleToSelection(style, background ? kDocStyleBackColor : kDocStyleColor);
			context.fView->EndGroupUndo();
			if (!background)
				fOwner->SyncFontPanel(false);
			fOwner->Invalidate();
		}
		return true;
	}
	return false;
}

void VFormObjectTextActionController::OpenPanel(bool inColor, bool inBackground, const Context& inContext)
{
	// Under the input, as its choice list opens; a panel shown for the selection goes away.
	const VFormObject_TextEdit::PanelChoice choice = VFormObject_TextEdit::GetPanelChoice();
	const MacRect rect = fOwner->GetWindowQDRect();
	const VPoint where{ double(rect.fLeft), double(rect.fBottom) };
	// Remembered so that a change made to the text while the panel is being opened can be noticed
	// below.
	const sLONG stamp = inContext.fView->GetDirtyStamp();
	if (!inColor) {
		if (VFontPanel& panel = VFontPanel::Get(); panel.IsVisible() && !choice.fontPanelWholeObject)
			panel.Dismiss();
		else
			fOwner->ShowFontPanel(false, &where);
	} else if (VColorPanel& panel = VColorPanel::Get(); panel.IsVisible() && !choice.colorPanelWholeObject && choice.colorPanelTextColor == !inBackground) {
		// Reached only when the visible panel serves the selection and the same colour, text or
		// background, as this action. In any other case the panel is shown afresh for the
		// requested one.
		panel.Dismiss();
	} else {
		fOwner->ShowColorPanel(!inBackground, false, &where);
	}
	// The view is fetched again and tested, rather than reusing the one in inContext, as the input
	// may no longer have it after the panel call.
	if (fOwner->GetEditView() && fOwner->GetEditView()->GetDirtyStamp() != stamp)
		fOwner->Invalidate();
}

bool VFormObjectTextActionController::HandleAction(const VString& inAction)
{
	// Emptied first so that execution sees the live selection, and again after a handled action,
	// whose effect makes the states computed on the way out of date.
	ClearStateCache();
	const stCompositeAction parsed(inAction);
	const bool handled = ExecuteAction(parsed);
	if (handled)
		ClearStateCache();
	return handled;
}

void VFormObjectTextActionController::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	// No pending selection tick: every state is computed anew.
	ClearStateCache();
	for (VQzActionUIState& actionState : ioCollection) {
		stCompositeAction parsed(actionState.GetActionString());
		// The state is worked on as a copy; an entry this input does not handle keeps its own
		// state and value.
		VQzUIState state(actionState.GetUIState());
		if (!ComputeActionState(parsed, state))
			continue;
		actionState.SetUIState(state);
		actionState.SetValue(parsed.currentValue);
	}
}
