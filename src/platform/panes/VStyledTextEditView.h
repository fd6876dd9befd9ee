#pragma once

// The styled text edit view: a text of paragraphs (separated by "\r") laid out by Pango, one
// layout per paragraph, with a selection, a caret that moves by character, word, line, page
// and line ends, undo in groups with a dirty stamp, password bullets, an input method's
// preedit, and a filter delegate that typing, deletions and selection moves pass through.
// Positions are UTF-16 units from 0 (the uniform positions); a selection's end is exclusive.
// A styled view keeps character style runs over its text: typed text takes the style before
// it, a style applied to a selection is one undo group, and the text goes in and out as span
// text or RTF.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VView.h"
#include "platform/scribe/VDocCacheQzExp.h"
#include "platform/scribe/VDocParagraph.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ulmo {

class VMenu;
class VScrap;

class ITextFilterDelegate;
class VGraphicContext;

// Told of the view's changes (the owner's hooks).
class IStyledTextEditListener {
public:
	virtual ~IStyledTextEditListener() = default;
	virtual void StyledTextChanged() {}
	virtual void StyledTextSelectionChanged() {}
};

class VStyledTextEditView : public VView, public ISpellCheckerDelegate {
public:
	// Properties (SetProperty): multi-line text, a password's bullets, the selection kept
	// visible while the view is not focused.
	enum : sLONG { kPropertyMultiLine = 1, kPropertyPassword = 512, kPropertyShowSelection = 0x4000, kPropertyVisible = 0x40000, kPropertyStyled = 0x200000 };
	// Movements passed to the filter delegate.
	enum : sLONG { kMoveNone = 0, kMoveForward = 1, kMoveBackward = 2 };

	VStyledTextEditView();
	~VStyledTextEditView() override;

	// --- Text
	void SetText(const VString& inText);
	void GetText(VString& outText) const { outText = fText; }
	const VString& GetText() const { return fText; }
	// The text as the filter shows it (its template when empty); with inSelect the caret goes
	// to the first position the filter offers.
	void SetFilteredText(const VString& inText, bool inSelect);
	void SetFilterDelegate(ITextFilterDelegate* inDelegate) { fFilter = inDelegate; }
	ITextFilterDelegate* GetFilterDelegate() const { return fFilter; }
	void SetListener(IStyledTextEditListener* inListener) { fListener = inListener; }
	void SetPlaceholder(const VString& inText) { fPlaceholder = inText; }
	const VString& GetPlaceholder() const { return fPlaceholder; }
	// At most this many UTF-16 units (0: no limit).
	void SetTextLimit(sLONG inLimit) { fTextLimit = inLimit; }
	sLONG GetTextLimit() const { return fTextLimit; }

	// --- Properties
	void SetProperty(sLONG inProperty, bool inOn);
	bool GetProperty(sLONG inProperty) const { return (fProperties & inProperty) != 0; }
	bool IsPassword() const { return GetProperty(kPropertyPassword); }
	bool IsMultiLine() const { return GetProperty(kPropertyMultiLine); }
	// --- Spell checking through the spell checker's client (VSpellChecker): on when the view's
	// switch is and the checker has a client. Continuously, misspelled words are underlined.
	void EnableSpellCheck(bool inEnable) { fSpellCheck = inEnable; }
	bool IsEnabledSpellCheck() const;
	void EnableContinuousSpellCheck(bool inEnable) { fContinuousSpellCheck = inEnable; }
	bool IsEnabledContinuousSpellCheck() const { return fContinuousSpellCheck; }
	// The misspelled words of the text (start and length in UTF-16 units from 0).
	std::vector<std::pair<sLONG, sLONG>> GetMisspelledRanges();
	// The word at the position (-1: the selection's start) checked: when misspelled it becomes
	// the checker's current result, with its suggestions, and the commands that apply join
	// ioEnabled ("spellignore", "spelllearn", "spellsuggestion?N"), "spellunLearn" for a word
	// of the user's, "spellforgetIgnore" once a word was ignored; "spellenabled" always, and
	// in ioChecked while checking continuously.
	void SpellCheckAtCharPosAndGetStatusForCommandIDs(sLONG inPosition, std::set<VString>& ioEnabled, std::set<VString>& ioChecked, bool inUpdateResult);
	// The spelling items of a context menu for the word at the position, appended to the menu:
	// a misspelled word's suggestions (each item's value its text), then "Ignore Spelling"
	// and "Learn Spelling"; "Unlearn Spelling" for a word of the user's; "Forget Ignored
	// Words" once a word was ignored; "Check Spelling While Typing", checked while checking
	// continuously. Paths are the command keys above; the items to check and disable are
	// named in the two lists. outFound: the position's word is misspelled. False (nothing
	// added) while spell checking is off.
	bool GetSpellCheckContextMenuItems(VMenu& ioMenu, sLONG inPosition, std::vector<VString>& outChecked, std::vector<VString>& outDisabled, bool& outFound);
	// Runs a command of those keys; a suggestion replaces the word (inValue its text).
	bool OnSpellCheckContextMenuSelectItem(const VString& inKey, const VString* inValue);
	void SetEditable(bool inEditable) { fEditable = inEditable; }
	// The language the keyboard is meant to type while the view is edited (a dialect code, -2
	// none). Kept for its owner; SDL2 offers no keyboard layout switch to hand it to.
	void SetKeyboardDialect(sLONG inDialect) { fKeyboardDialect = inDialect; }
	sLONG GetKeyboardDialect() const { return fKeyboardDialect; }
	bool IsEditable() const { return fEditable; }
	void SetTextFont(const VFont& inFont);
	const VFont& GetTextFont() const { return fFont; }
	void SetTextForeColor(const VColor& inColor) { fForeColor = inColor; }
	const VColor& GetTextForeColor() const { return fForeColor; }
	// Lines placed at the box's left, right or centre (another value: left). A single line
	// wider than its box starts at the left and scrolls.
	enum : sLONG { kJustifyLeft = 0, kJustifyRight = 1, kJustifyCenter = 2 };
	void SetJustification(sLONG inJustification);
	sLONG GetJustification() const { return fJustification; }
	void SetTextBackColor(const VColor& inColor) { fBackColor = inColor; }
	const VColor& GetTextBackColor() const { return fBackColor; }
	// Where the text lies (its left, top and width in the owner's coordinates); wrapping at
	// the width when multi-line. With scroll bars the box given holds the bars too, along its
	// right and bottom edges, and the text keeps what they leave.
	void SetTextBox(const VRect& inBox);
	const VRect& GetTextBox() const { return fBox; }

	// --- Scroll bars: 0 none, 1 shown, 2 shown while the text does not fit (another mode is
	// none). A horizontal bar shows only in a single-line view.
	static constexpr double kScrollBarThickness = 15;
	void SetScrollBarModes(sLONG inHorizontal, sLONG inVertical);
	void GetScrollBarModes(sLONG& outHorizontal, sLONG& outVertical) const
	{
		outHorizontal = fBarModes[0];
		outVertical = fBarModes[1];
	}
	bool IsHScrollBarVisible();
	bool IsVScrollBarVisible();
	// The bar's rectangle in the owner's coordinates; empty when it does not show.
	VRect GetScrollBarRect(bool inVertical);
	// The text is wider (taller) than its box.
	bool CanScrollHorizontally();
	bool CanScrollVertically();
	// Scrolls by pixels, kept within the text; true when the scroll moved.
	bool ScrollBy(double inDX, double inDY);
	// A click on a bar beside its thumb scrolls a page; true when the point is on a bar.
	bool ClickScrollBar(const VPoint& inWhere);
	// The width and height of the laid-out text.
	void GetTextBoxSize(double& outWidth, double& outHeight);

	// --- Selection
	void GetSelection(sLONG& outStart, sLONG& outEnd) const
	{
		outStart = fSelStart;
		outEnd = fSelEnd;
	}
	// Clamped, never inside a pair of surrogates; a filter with a template puts it on one of
	// its positions.
	void SetSelection(sLONG inStart, sLONG inEnd);
	void SelectAll();
	// The view's positions as uniform positions (the same units here).
	void RangeToUniform(sLONG& ioStart, sLONG& ioEnd) const;
	bool HasSelection() const { return fSelStart != fSelEnd; }
	VString GetSelectedText() const;

	// --- Editing; false when nothing was done
	// Typed text (a key, a paste, a drop, an input method's commit) through the filter.
	bool TypeText(const VString& inText);
	// Deletes the selection, or the character before (backward) or after the caret.
	bool DeleteText(bool inBackward);
	// Keys: moves (arrows, Home, End, Page Up/Down; Ctrl by words or to the text's ends; Shift
	// extends), deletions, Return in a multi-line view, printable characters, Ctrl+A, Ctrl+Z,
	// Ctrl+Shift+Z and Ctrl+Y. Tab and the keys it leaves answer false.
	bool DoKey(uint32_t inKey, uint32_t inModifiers);
	// A click in the owner's coordinates: one places the caret (Shift extends), two select the
	// word, three the paragraph. With SetSelectAllOnClickOutside, a click off the laid-out text
	// (beside its lines, above or below them) selects the whole text instead.
	void DoClick(const VPoint& inWhere, sLONG inClickCount, bool inExtend);
	// Dragging after a click extends the selection (not after a click that selected all).
	void DoDrag(const VPoint& inWhere);
	void SetSelectAllOnClickOutside(bool inOn) { fSelectAllOnClickOutside = inOn; }
	bool GetSelectAllOnClickOutside() const { return fSelectAllOnClickOutside; }
	// The point (owner's coordinates) lies on a character of the laid-out text.
	bool IsPointInText(const VPoint& inWhere);
	// The mouse moves over the view, no button tracked (inWhere in the owner's coordinates):
	// the I-beam over the text, the arrow over a scroll bar.
	void DoMouseMoved(const VMouseEvent& inEvent, const VPoint& inWhere) override;
	// The text for the clipboard; false (nothing given) for a password.
	bool CopySelection(VString& outText) const;
	bool CutSelection(VString& outText);

	// --- Undo
	bool CanUndo() const { return fUndoCount > 0; }
	bool CanRedo() const { return fUndoCount < fGroups.size(); }
	bool Undo();
	bool Redo();
	void ClearUndo();
	// The edits and style changes between the two (nested pairs count once) undo and redo
	// as one.
	void BeginGroupUndo();
	void EndGroupUndo();
	// Ends the group being typed: the next edit starts a new one.
	void CloseUndoGroup() { fGroupOpen = false; }
	// Grows with each change (not within a VNoDirtyStyledTextEdit).
	sLONG GetDirtyStamp() const { return fDirtyStamp; }

	// --- Styled text (runs over the text; none in a plain view)
	bool IsStyled() const { return GetProperty(kPropertyStyled); }
	const std::vector<VDocStyleRun>& GetStyleRuns() const { return fRuns; }
	// Text and runs from span text (styles relative to inBase, attributes of inMask kept),
	// as one undo group; false when the markup cannot be read (nothing changes then). With a
	// language context its expressions are evaluated (through the expression cache).
	bool SetSpanText(const VString& inSpanText, const VDocCharacterStyle* inBase = nullptr, uLONG inMask = kDocStyleAll);
	// The text as span text (attributes equal to inBase's left out; wrapped in its span with
	// inWriteBase).
	void GetSpanText(VString& outSpanText, const VDocCharacterStyle* inBase = nullptr, bool inWriteBase = false) const;
	// A text beginning "{\rtf" as text and runs, one undo group; false for another text.
	bool SetRTFText(const VString& inRTF);
	void GetRTFText(VString& outRTF) const;
	// The selection's text with its runs, as RTF.
	void GetSelectionRTFText(VString& outRTF) const;
	// The styled kind of a scrap: the RTF of a selection, as UTF-8 bytes.
	static constexpr const char* kScrapKindRTF = "public.rtf";
	// The selection into the scrap: its text, and its RTF in a styled view; nothing from a
	// password.
	void PutSelectionInScrap(VScrap& ioScrap) const;
	// The scrap's content typed over the selection (through the filter), with its runs in a
	// styled view when it has RTF; one undo group. False when nothing was inserted.
	bool InsertScrap(const VScrap& inScrap);
	// The text typed over the selection, then given the content's runs.
	bool InsertStyledContent(const VDocParagraph& inContent);
	// The attributes of inMask over the selection, one undo group; with no selection, the
	// style the next typed text takes. False in a plain or read-only view.
	bool ApplyStyleToSelection(const VDocCharacterStyle& inStyle, uLONG inMask);
	// The style of the selection's first character (of the one before the caret), over the
	// view's font and colour: what a font panel shows.
	VDocCharacterStyle GetSelectionStyle() const;
	// The same, with the bits of the attributes that vary over the selection.
	VDocCharacterStyle GetSelectionStyle(uLONG& outMixed) const;

	// --- Span references (expressions, URLs): a reference is one run showing its value or
	// its source as the show mask says (kShowRefsValues, kShowRefsSources).
	bool HasSpanReferences() const;
	// Evaluates again the expressions over the range (end -1: the text's end), through the
	// expression cache and the view's language context, and shows them anew; one undo group.
	void EvalExpressions(sLONG inStart, sLONG inEnd);
	// The same for a content outside the view: its expressions evaluated through the cache and
	// the view's context, every reference shown as the view shows references.
	void EvalExpressionsIn(VDocParagraph& ioContent);
	// Turns each expression over the range into its value as plain text; one undo group.
	void FreezeExpressions(sLONG inStart, sLONG inEnd);
	// Uniform positions count each reference as one character; view positions count what it
	// shows. A view position inside a reference gives the reference's uniform position.
	sLONG CharPosToUniform(sLONG inPosition) const;
	sLONG UniformToCharPos(sLONG inUniform) const;
	void RangeFromUniform(sLONG& ioStart, sLONG& ioEnd) const;
	uLONG GetShowRefs() const { return fShowRefs; }
	// The references shown anew by the mask (not an undoable change).
	void ShowRefs(uLONG inMask);
	void SetDBLanguageContext(VDBLanguageContext* inContext) { fLanguageContext = inContext; }
	VDBLanguageContext* GetDBLanguageContext() const { return fLanguageContext; }
	// The values of expressions evaluated since the last clearing, by source.
	void ClearExpressionCache() { fExpressionCache.clear(); }
	// A cache of its owner's that evaluates the view's expressions in place of its own (none:
	// the view's own); the owner keeps it.
	void SetDocumentCache(VDocCacheQzExp* inCache) { fDocumentCache = inCache; }
	const VSpanExpressionCache& GetExpressionCache() const { return fExpressionCache; }

	// --- The spell checker's walk over the whole text
	void SC_GetRange(sLONG& outStart, sLONG& outEnd) override;
	void SC_GetText(sLONG inStart, sLONG inEnd, VString& outText) override;
	bool SC_IsReadOnly() override { return !fEditable; }
	// One undo group, through the filter as typing is.
	bool SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText) override;
	void SC_Select(sLONG inStart, sLONG inEnd) override { SetSelection(inStart, inEnd); }
	void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) override { GetSelection(outStart, outEnd); }

	// --- Input method: the preedit is drawn at the caret, outside the text and undo.
	void SetMarkedText(const VString& inText, sLONG inCursor);
	const VString& GetMarkedText() const { return fMarked; }
	bool HasMarkedText() const { return !fMarked.IsEmpty(); }
	bool CommitMarkedText(const VString& inText);

	// --- Positions and drawing
	// The position nearest to a point in the owner's coordinates.
	sLONG GetPositionAt(const VPoint& inWhere) { return PositionAt(inWhere, nullptr); }
	// The caret's rectangle (a line's height, no width) in the owner's coordinates.
	VRect GetCaretRect();
	// Background, selection, text (bullets for a password), preedit underlined and, when
	// focused, the caret. Unfocused, the selection shows only with kPropertyShowSelection, in
	// the inactive selection colour. Nothing within a VNoDrawStyledTextEdit.
	void DrawText(VGraphicContext& inContext, bool inFocused);
	// The scroll that keeps the caret in the box (moves of the caret bring it in at the next
	// use, so that several edits lay the text out once).
	double GetScrollX()
	{
		ResolveScroll();
		return fScrollX;
	}
	double GetScrollY()
	{
		ResolveScroll();
		return fScrollY;
	}
	void Scroll(double inX, double inY);
	sLONG GetLineCount();

	// Guards' counters.
	bool IsDrawSuspended() const { return fNoDraw > 0; }
	bool IsDirtySuspended() const { return fNoDirty > 0; }
	bool IsAutoScrollSuspended() const { return fNoAutoScroll > 0; }

private:
	friend class VNoDrawStyledTextEdit;
	friend class VNoDirtyStyledTextEdit;
	friend class VNoAutoScrollStyledTextEdit;
	struct Paragraph;
	struct Edit {
		sLONG fPosition;
		VString fRemoved;
		VString fInserted;
	};
	enum class GroupKind { kTyping, kDeleting, kOther };
	struct Group {
		GroupKind fKind;
		std::vector<Edit> fEdits;
		sLONG fStartBefore, fEndBefore, fStartAfter, fEndAfter;
		std::vector<VDocStyleRun> fRunsBefore, fRunsAfter;
	};

	bool UsesFilter() const;
	bool HasTemplate() const;
	// Replaces the text with a new one, recorded as one edit of the kind.
	void ChangeText(const VString& inNew, sLONG inStart, sLONG inEnd, GroupKind inKind);
	void ApplyEdit(const Edit& inEdit, bool inReverse);
	// Text and runs replaced whole, as one group.
	void ReplaceStyledContent(const VDocParagraph& inContent);
	// The references over the range shown by the show mask; evaluated first with inEval,
	// replaced by their values as plain text with inFreeze. True when anything changed.
	bool ResolveReferences(VDocParagraph& ioContent, sLONG inStart, sLONG inEnd, bool inEval, bool inFreeze);
	// The view's text and runs with the references resolved, put in as one group; the
	// selection stays where it can.
	void ChangeReferences(sLONG inStart, sLONG inEnd, bool inEval, bool inFreeze);
	// The view ranges of the references, in text order.
	std::vector<std::pair<sLONG, sLONG>> GetReferenceStretches() const;
	void DrawStyledLine(VGraphicContext& inContext, const Paragraph& inParagraph, void* inLine, double inLeft, double inBaseline, double inTop, double inBottom);
	VFont FontOfStyle(const VDocCharacterStyle& inStyle) const;
	void SetSelectionRaw(sLONG inStart, sLONG inEnd);
	// The position nearest to the point; outInside: the point is on the text's characters.
	sLONG PositionAt(const VPoint& inWhere, bool* outInside);
	void MoveCaret(sLONG inTo, bool inExtend, sLONG inMovement);
	void TextChanged();
	void Layout();
	// The paragraph holding a position, and the position's offset in it.
	size_t ParagraphAt(sLONG inPosition, sLONG& outOffset);
	sLONG VisualLineMove(sLONG inPosition, sLONG inLines);
	sLONG LineEdge(sLONG inPosition, bool inEnd);
	sLONG WordEdge(sLONG inPosition, bool inForward) const;
	void ScrollToCaret();
	void ResolveScroll();
	// The text box from the area given: the bars shown take their room first.
	void PlaceTextBox();
	void DrawScrollBar(VGraphicContext& inContext, bool inVertical);
	VRect GetThumbRect(bool inVertical);
	double GetLineHeight() const;

	VString fText;
	VString fPlaceholder;
	VString fMarked;
	sLONG fMarkedCursor = 0;
	sLONG fSelStart = 0;
	sLONG fSelEnd = 0;
	sLONG fAnchor = 0;
	sLONG fClickCount = 0;
	bool fSelectAllOnClickOutside = false;
	bool fClickSelectedAll = false; // the last click was off the text and selected all
	sLONG fProperties = 0;
	sLONG fTextLimit = 0;
	int32_t fUndoGroupDepth = 0;
	size_t fUndoGroupMark = 0; // the first group made inside the outer pair
	bool fEditable = true;
	sLONG fKeyboardDialect = -2;
	VFont fFont;
	sLONG fJustification = kJustifyLeft;
	VColor fForeColor = kBlackColor;
	VColor fBackColor = kWhiteColor;
	VRect fBox;
	VRect fArea; // the box given, bars included
	sLONG fBarModes[2] = { 0, 0 };
	bool fBarShown[2] = { false, false };
	double fScrollX = 0;
	double fScrollY = 0;
	bool fScrollPending = false; // the caret moved since the scroll last followed it
	ITextFilterDelegate* fFilter = nullptr;
	IStyledTextEditListener* fListener = nullptr;
	std::vector<VDocStyleRun> fRuns;
	uLONG fShowRefs = kShowRefsValues;
	VDBLanguageContext* fLanguageContext = nullptr;
	VSpanExpressionCache fExpressionCache;
	VDocCacheQzExp* fDocumentCache = nullptr;
	std::optional<VDocCharacterStyle> fTypingStyle; // for the next typed text, until the caret moves
	std::vector<std::unique_ptr<Paragraph>> fParagraphs;
	bool fLaidOut = false;
	std::vector<Group> fGroups;
	size_t fUndoCount = 0; // groups done; those after it can be redone
	bool fGroupOpen = false;
	sLONG fDirtyStamp = 0;
	sLONG fNoDraw = 0;
	sLONG fNoDirty = 0;
	sLONG fNoAutoScroll = 0;
	bool fSpellCheck = false;
	bool fContinuousSpellCheck = false;
	// The last continuous check: the text's dirty stamp it saw, and its findings.
	sLONG fSpellStamp = -1;
	uLONG fSpellChanges = 0;
	std::vector<std::pair<sLONG, sLONG>> fMisspelled;
	// The word the current result is about (its start, its text).
	sLONG fResultStart = -1;
	VString fResultWord;
};

// Scopes over a view: no drawing, no dirty stamp change, no scrolling to the caret.
class VNoDrawStyledTextEdit {
public:
	explicit VNoDrawStyledTextEdit(VStyledTextEditView* inView);
	~VNoDrawStyledTextEdit();
	VNoDrawStyledTextEdit(const VNoDrawStyledTextEdit&) = delete;
	VNoDrawStyledTextEdit& operator=(const VNoDrawStyledTextEdit&) = delete;

private:
	VStyledTextEditView* fView;
};

class VNoDirtyStyledTextEdit {
public:
	explicit VNoDirtyStyledTextEdit(VStyledTextEditView* inView);
	~VNoDirtyStyledTextEdit();
	VNoDirtyStyledTextEdit(const VNoDirtyStyledTextEdit&) = delete;
	VNoDirtyStyledTextEdit& operator=(const VNoDirtyStyledTextEdit&) = delete;

private:
	VStyledTextEditView* fView;
};

class VNoAutoScrollStyledTextEdit {
public:
	explicit VNoAutoScrollStyledTextEdit(VStyledTextEditView* inView);
	~VNoAutoScrollStyledTextEdit();
	VNoAutoScrollStyledTextEdit(const VNoAutoScrollStyledTextEdit&) = delete;
	VNoAutoScrollStyledTextEdit& operator=(const VNoAutoScrollStyledTextEdit&) = delete;

private:
	VStyledTextEditView* fView;
};

} // namespace ulmo
