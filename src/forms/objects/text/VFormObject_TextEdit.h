#pragma once

// The text input (type 0, or 1 when not enterable): a control whose value is shown and edited
// in a styled text edit view. An enterable input gets its view when it is put in its window and
// keeps it until it leaves: unfocused, the view shows the value through its display format;
// focused, through the entry filter (keys, clicks, pastes, undo), committed on Tab, Return or
// focus loss through the control's entry validation. A display-only input draws its value
// without a view (it has one only while it holds the focus).
// A "%password" input shows one bullet per character in its view, nothing without one, and
// refuses Cut and Copy.

#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObjectTextActionController.h"

#include "platform/panes/VColorPanel.h"
#include "platform/panes/VFontPanel.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VStyledTextEditView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GCVI_Handler;
class VDBLanguageContext;
class VTextLayout;
class VQzTextFilterDelegate;
class VTree;

class VFormObject_TextEdit : public VFormObject_Control, public ulmo::IFontPanelDelegate, public ulmo::IColorPanelDelegate, private ulmo::IStyledTextEditListener, private ulmo::IIMEClient {
public:
	VFormObject_TextEdit(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_TextEdit() override;
	const char* GetClassName() const override { return "VFormObject_TextEdit"; }

	// The edit view's text while the input is entered, else the value through its format.
	ulmo::VString GetDisplayText() const override;
	// With the alignment it is shown with: the object's code; without one, right in a
	// right-to-left keyboard dialect (unless the main window is laid out right to left).
	ulmo::VString GetDisplayText(int32_t& outAlignment) const;
	bool CommitEntry() override;
	ulmo::VString GetEntryText() const override;
	int32_t GetCaret() const override;
	ulmo::VStyledTextEditView* GetEditView() const override { return fView; }
	void GetSelection(int32_t& outStart, int32_t& outEnd) const override;
	void SelectRange(int32_t inStart, int32_t inEnd) override;
	// The range's RTF (positions as SelectRange's), the selection kept; false without a view.
	bool GetStyledRange(ulmo::VString& outText, int32_t inStart, int32_t inEnd) const;
	VEntryFilterMask* GetEntryFilterObject() const override;
	// Tab alone in a multi-line entry.
	std::vector<uint32_t> GetFormKeys() const override;
	// The display text's size in the entry font with the text's margins.
	bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight) override;
	// The text laid out in the entry font, wrapped at the input's width less its margins: the
	// widest line and the height (at least one line), as printing lays it out.
	void MeasureForWidth(const ulmo::VString& inText, double& outWidth, double& outHeight) const;
	VFormObjectTextEdit_ContextMenu* GetContextMenu() override;
	// An edit view exists; it shows styled runs; it breaks lines.
	bool HasView() const { return fView != nullptr; }
	bool IsStyledView() const { return fView && fView->IsStyled(); }
	bool IsMultilineView() const { return fView && fView->IsMultiLine(); }
	// The view the input is edited through, null without one.
	ulmo::VStyledTextEditView* GetActiveView() const { return fView; }
	// --- The views: a live one while the input is edited; in the body of a list form outside
	// the row being entered, a detached, read-only one kept across rows (the resident view),
	// the active view then.
	ulmo::VStyledTextEditView* GetResidentView() const { return fResidentView.get(); }
	// Replaces the active view pointer, nothing destroyed; only the input's own views (or
	// none) are taken.
	void SetActiveView(ulmo::VStyledTextEditView* inView);
	// The live view goes, the resident one becoming active again; with inAll (or when the
	// resident view is the active one) the resident view goes too.
	void DestroyViews(bool inAll);
	// The input lies in the body band of a list form.
	bool IsInListBody() const;
	// False for pictures, BLOBs, objects and collections (value kinds 3, 6, 7, 10); the styled
	// kind always edits in a view.
	virtual bool UsesEditView() const;
	// The view the input's place calls for: live (the value through its display format), or,
	// in a list's body outside the row being entered, the detached read-only one.
	void CreateViews();
	// The view is edited: it holds the entry text and the entry filter (focus gained).
	bool IsEntering() const { return fView && fEntering; }
	// Itself while it is entered, a password excepted.
	ulmo::IIMEClient* GetInputMethodClient() override { return IsEntering() && !IsPassword() ? this : nullptr; }
	// The entry filter's delegate in the view (a new one; an empty filter leaves none), or none.
	void InstallEntryFilter(const ulmo::VString& inFilter, VDBLanguageContext* inLanguage);
	void RemoveEntryFilter();
	// The description's filter; an input being entered filters the keys typed next with it.
	void SetEntryFilter(const ulmo::VString& inFilter) override;
	// The view's text now counts as the value's: leaving commits nothing.
	void MarkClean();
	// The description's entry format: a typed format or a format string.
	bool HasEntryFormat() const;
	// Display only, or not inactive.
	bool ReceivesMouse() const;
	// Focusable, or enterable and not inactive: drops may be offered to it.
	bool AcceptsDrop() const;
	// The range of the text being dragged out of this input; -1, -1 when none.
	void GetDragSelection(int32_t& outStart, int32_t& outEnd) const;
	// The view's selection moved away from the one given: onSelectionChange and the selection
	// tick; false when it did not.
	bool NoteSelection(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	// "contextMenu": "automatic"; the menu opens by itself only in a focused input's view.
	void SetAutomaticContextMenu(bool inAutomatic);
	bool HasAutomaticContextMenu() const;
	bool WantsContextMenu() const;
	// A new standard text context menu for this input.
	virtual std::unique_ptr<VFormObjectTextEdit_ContextMenu> CreateContextMenu();

	// --- Scroll bars: 0 none, 1 shown, 2 shown while the text does not fit (the
	// description's; a mode it stores past 2 is none). Modes 0 to 2 are kept, others leave
	// that direction's mode as it is; the view follows.
	void SetScrollBars(int32_t inHorizontal, int32_t inVertical);
	// Whether each bar shows now, and the modes, from the view; false and 0 without one.
	void GetScrollBarVisibility(bool& outHorizontal, bool& outVertical) const;
	void GetScrollBarModes(int32_t& outHorizontal, int32_t& outVertical) const;
	// A bar's mode is not 0, or the view's text is wider (taller) than its box.
	bool CanScrollHorizontally() const;
	bool CanScrollVertically() const;
	// Notches (positive away from the user) scroll the view's text, 12 pixels each unless
	// smooth (pixels then); false when there is nothing to scroll.
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;

	// --- Idle work and the selection tick (the last selection change or action, pending until
	// the action states follow it half a second later)
	// False only while the view checks spelling continuously with nothing pending.
	bool WantsIdle() const override;
	void Idle() override;
	void TouchSelectionTick();
	bool HasSelectionTick() const { return fSelectionTick != 0; }
	void EnableContinuousSpellCheck(bool inEnable);
	// The description's "spellcheck".
	bool IsSpellcheckSet() const;
	// Spell checking of the input (from the description's "spellcheck"); the view follows.
	bool IsSpellCheckOn() const { return fSpellCheckOn; }
	void EnableSpellCheck(bool inEnable);
	// The spell check action: the spell checker's modal dialog walks the misspelled words of
	// the view being entered from its start; true when none is left (nothing runs without a
	// view).
	bool RunSpellCheck();
	void InvalidateFormObject(bool, bool) { Invalidate(); }

	// --- Placeholder: the object's own once set, else the description's
	ulmo::VString GetPlaceholder() const override;
	void SetPlaceholder(const ulmo::VString& inText) override;

	// --- Alignment, colours, lists and rotation
	// 8 left, 9 right, 11 centre, another code left; kept in the description's font.
	void SetHorizontalAlignment(ulmo::sLONG inCode) override;
	int32_t GetHorizontalAlignment() const;
	// The whole input's text colour, or with inSelectionOnly the selection's in a styled view.
	void SetTextColor(const ulmo::VColor& inColor, bool inSelectionOnly);
	void SetBackColor(const ulmo::VColor& inColor);
	// The colours the input draws with in its state (grey text when disabled).
	void GetDisplayColors(ulmo::VColor& outText, ulmo::VColor& outBack) const;
	// The colour the colour panel starts from: the text colour, or the background (opaque
	// white when transparent). False when there is none to give.
	virtual bool GetColorForPanel(ulmo::VColor& outColor, bool inTextColor) const;
	// The font and text colour the font panel starts from: the entry font and the display
	// text colour.
	virtual ulmo::VFont RetainFontAndColor(ulmo::VColor& outColor) const;
	// The database's choice list of the number as the required (excluded) list; -1 none.
	void SetRequiredList(int32_t inNumber);
	int32_t GetRequiredListNumber() const { return fListNumbers[0]; }
	void SetExcludedList(int32_t inNumber);
	int32_t GetExcludedListNumber() const { return fListNumbers[1]; }
	// A list given itself (held while kept); the number becomes -1.
	void SetRequiredListRef(VTree* inList);
	VTree* GetRequiredListRef() const { return fLists[0].Get(); }
	void SetExcludedListRef(VTree* inList);
	VTree* GetExcludedListRef() const { return fLists[1].Get(); }
	// The description's "textAngle" where rotated drawing is allowed (an input that takes no
	// entry), else 0; only 0, 90, 180 and 270 are taken.
	int32_t GetRotation() const;
	bool IsRotationAllowed() const;
	void SetRotation(int32_t inAngle);

	// --- The styled kind's storage: 1 RTF, another value span text; 65535 for a plain input.
	virtual void SetStorageFormat(int32_t) {}
	virtual int32_t GetStorageFormat() const { return 65535; }
	bool StoresRTF() const { return GetStorageFormat() == 1; }
	virtual bool IsMultiStyle() const { return false; }
	// The styled kind's content kept across a property change of the view; nothing here.
	virtual void SaveStyledContent(ulmo::VString&) const {}
	virtual void RestoreStyledContent(const ulmo::VString&) {}

	// --- The font and colour panels (VFormObject_TextEdit_Panels.cpp). What the panels last
	// opened for, process-wide while they run: the whole object or the selection, the colour's
	// target (8: the input's) and whether it is the text colour.
	struct PanelChoice {
		bool fontPanelWholeObject = false;
		bool colorPanelWholeObject = false;
		int32_t colorPanelTarget = 0;
		bool colorPanelTextColor = true;
	};
	static PanelChoice GetPanelChoice();
	// The font panel for the focused input: on its selection (a styled, enterable, active
	// input) or the whole object. The answer comes back through FontChanged; a refused change
	// leaves the view as it was. At the point (window coordinates), else under the input.
	void ShowFontPanel(bool inWholeObject, const ulmo::VPoint* inWhere = nullptr);
	// The colour panel for the text (else the background) colour, from GetColorForPanel; the
	// answer comes back through ColorChanged.
	void ShowColorPanel(bool inTextColor, bool inWholeObject, const ulmo::VPoint* inWhere = nullptr);
	// A panel on screen follows the selection's font and colour (only when the selection moved,
	// with inOnlyOnMove); a modal panel is left as it is.
	void SyncFontPanel(bool inOnlyOnMove);
	void SyncColorPanel();
	// The panels' answers: on the whole object (only when "allowFontColorPicker" allows it) or
	// on the selection in one undo group; onAfterEdit follows. A plain input's value is not
	// modified by them. Called on a preemptive task, they are posted to the main task.
	void FontChanged(const ulmo::VFont& inFont) override;
	void ForeColorChanged(const ulmo::VColor& inColor) override;
	void DocumentBackColorChanged(const ulmo::VColor& inColor) override;
	void ColorChanged(const ulmo::VColor& inColor) override;

	// --- Font, entry and keyboard
	// The parts given (an empty name, a negative style or a size of 0 leave theirs): the
	// description's font and the view's; "%password" makes it a password input (bullets, no
	// composition). Style bits: 0 bold, 1 italic, 2 underline.
	void ApplyFont(const ulmo::VString& inName, int32_t inStyle, int32_t inSize);
	// Enterable (type 0, focusable) or display only (type 1); a view takes typing or becomes
	// read only, composition follows.
	void SetEnterable(bool inEnterable) override;
	void SetFontName(const ulmo::VString& inName) override { ApplyFont(inName, -1, 0); }
	void SetFontSize(uint16_t inSize) override;
	void SetFontStyle(uint8_t inStyle) override;
	void SetColors(const VQzColor (&inColors)[4]) override;
	// The language the keyboard is set to while the input is edited (a dialect code; -2 none),
	// kept in the description and given to the view.
	void SetKeyboardDialect(int32_t inDialect);
	int32_t GetKeyboardDialect() const;

	// --- The value shown again
	// With a view: the entry text replaces the view's when it differs (always under an entry
	// filter or a format); the selection survives unless it covered the whole text; clean.
	void RefreshView();
	// The value changed since the view took it (or must be replaced regardless): text typed
	// meanwhile is committed first, then the entry text is loaded. Otherwise, asked to select,
	// a single line is selected whole. An unfocused view takes the display text.
	void ReloadValue(bool inSelect);
	// The entry text into the view (when it differs, or regardless), the undo history cleared;
	// asked to select, a single line is selected whole.
	void LoadEntryText(bool inSelect);
	// The view takes typing only when enterable; with inRefreshColors it takes the display
	// colours of the input's state (the view has no disabled state of its own).
	void ApplyEditState(bool inEnterable, bool inEnabled, bool inRefreshColors);
	// With the focus: an empty text, or a selection that was the whole text, selects all;
	// else the range.
	void RestoreSelection(ulmo::sLONG inTextLength, ulmo::sLONG inStart, ulmo::sLONG inEnd);

	// The description's choice list in a pop-up under the focused input, at a click in it:
	// the chosen item's text replaces the entered text (selected unless a template governs
	// it), which is then validated. False when nothing was chosen or there is no list.
	bool OpenChoiceList();

	// --- The value and the input's state followed (VFormObject_TextEdit_Refresh.cpp)
	// The source's value changed: shown again (RefreshAfterChange) unless typed text waits.
	void DataSourceChanged() override;
	// Put in the window: the control's activation, then OnActivate.
	void Activate() override;
	// The lists resolved; an enterable input gets its view (marked for rebuilding while
	// hidden).
	void OnActivate();
	// Out of the window: OnDeactivate, then the control's deactivation.
	void Deactivate() override;
	// The live view goes (the resident one stays), with the entry filter.
	void OnDeactivate();
	// Hidden: the focus leaves (and the view with it); a view kept meanwhile follows the
	// visibility, and shown again with a rebuild pending, the focused input gets its view back.
	void HiddenChanged(bool inHidden) override;
	// The view takes the display colours of the new state, a styled input's runs kept.
	void EnabledChanged() override;
	// The value is about to change: with a view, it is shown again at the next refresh; the
	// default style is rebuilt and the view takes its text limit again.
	void ValueChanging();
	// Whether the next refresh shows the value again; inClear clears the mark.
	bool IsRefreshPending(bool inClear);
	// The lists resolved; with a view the value read into it again (inReload) and its undo
	// history cleared.
	void LoadValue(bool inReload);
	// Once: the required and excluded lists the description hands over (or names by number)
	// are taken and held.
	void ResolveLists();
	// When the source's stamp, the input's entry state or a pending mark says so: the view
	// dropped when the value is not edited in one, then redrawn and RefreshView. The entry
	// side also gives the view its edit state. False when nothing changed.
	bool RefreshForDisplay(bool inRefresh);
	bool RefreshForEntry(bool inRefresh);
	// The entry side for an input on a field, else the display side.
	bool RefreshAfterChange(bool inRefresh);
	// In another row of a list: an enterable input, in the tab order (mode 2) only when
	// focusable by its description.
	bool CanTakeFocusInOtherRow(int32_t inMode) const;

	// --- Drawing and layout (VFormObject_TextEdit_Drawing.cpp)
	// The background, then through the view while editing (PaintLiveView), else DrawStatic.
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// Without a view: the background, the value laid out (BuildTextLayout) and drawn
	// (DrawTextLayout), turned to the object's angle (a password draws no text); true.
	bool DrawStatic(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags = 0);
	// The view draws the text, selection, preedit and caret in the object's box; then the
	// border unless hidden.
	void PaintLiveView(ulmo::VGraphicContext& inContext, ulmo::VStyledTextEditView& ioView, ulmo::sLONG inFlags = 0);
	// A list row: the styled kind through the detached view given (its runs over the display
	// colours), else the text drawn directly (a single line left or centred cut to 1024
	// characters); the border.
	void PaintResidentView(ulmo::VGraphicContext& inContext, ulmo::VStyledTextEditView& ioView);
	// The display text (the placeholder in grey when empty; nothing for a password) laid out
	// for the box: the object's font and alignment, its line modes, the styled kind's runs. A
	// single line aligned right or centred takes its own width (placed by PlaceRotatedLayout).
	ulmo::VRefPtr<VTextLayout> BuildTextLayout(const ulmo::VRect& inBox) const;
	// The layout in the object's box: the background (when the input uses a view and is not
	// transparent), the layout placed and turned, clipped to the box; the border.
	void DrawTextLayout(ulmo::VGraphicContext& inContext, VTextLayout& ioLayout);
	// The painter's frame of the input (focus ring included).
	void DrawBorder(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags = 0);
	// The display text laid out at the maximum width (0: one line of any width): its width
	// (0 when empty) and height in whole lines (inLineCount of them when counting lines),
	// the line height; turned sizes for 90 and 270 degrees.
	bool MeasureTextBox(ulmo::VGraphicContext& inContext, double& outWidth, double& outHeight, double inMaxWidth, bool inCountLines, ulmo::sLONG inLineCount, double* outLineHeight) const;
	// The alignment code set on the object, else 9 (right) for a right-to-left keyboard
	// dialect unless the main window is laid out right to left, else 8 (left).
	int32_t GetEffectiveAlignment() const;
	// No background of its own: the painter's is not used and no colour was set.
	bool IsTransparent() const;

	// --- View services (VFormObject_TextEdit_Services.cpp)
	// The style span text is read over: the entry font (name, size, face, strike-through) and
	// the display text colour. Built on first use, kept until a font, colour, alignment or
	// state change releases it.
	const VDocCharacterStyle& GetDefaultStyle() const;
	void ReleaseDefaultStyle() { fDefaultStyle.reset(); }
	// Span text into the view (none: the active one), over the default style unless told
	// without, the style mask's attributes kept, the alignment (-1: none) as the view's
	// justification; not quiet, an error raised meanwhile fails it. False without a view.
	bool LoadSpanText(ulmo::VStyledTextEditView* inView, const ulmo::VString& inSpanText, bool inWithoutDefaultStyle, bool inQuiet, ulmo::uLONG inStyleMask, ulmo::sLONG inAlignment, bool inLast);
	// LoadSpanText quietly with every attribute.
	bool LoadSpanTextDefault(ulmo::VStyledTextEditView* inView, const ulmo::VString& inSpanText, bool inWithoutDefaultStyle, ulmo::sLONG inAlignment, bool inLast);
	// The declared length of a fixed-length text field; 0: none.
	int32_t GetTextLimit() const;
	// The view's limit: none while a format shows (input pending, or no focus), else the
	// text limit; nothing without a limit or a view.
	void ApplyTextLimit(bool inInputPending);
	// A font theme (1 to 3) in place of a style sheet, its font applied; 0 is kept, not
	// applied. Styled runs survive.
	void SetFontValue(ulmo::sLONG inTheme);
	// The text and background colours (the alternates are a list's: a text input has none);
	// the view follows, its runs kept. Redrawn in every case.
	void SetColors(const ulmo::VColor& inText, const ulmo::VColor& inBack, const ulmo::VColor& inAltText, const ulmo::VColor& inAltBack);
	void OnFocusGained() override;
	// Its window made active: a focused input whose view was made meanwhile begins its entry.
	void WindowActivationChanged(bool inActive, bool inFocusChange) override;
	bool OnFocusLost() override;
	// The entry committed (false when refused: the focus stays), the view closed; with
	// inSignal onLosingFocus first.
	bool LoseFocus(bool inSignal);
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	// A drag after a press extends the selection (TrackMouse); otherwise the mouse is over the
	// input.
	void MouseMove(int16_t inX, int16_t inY) override;
	// The button held after a press in the view: the view follows the point.
	void TrackMouse(int16_t inX, int16_t inY);
	// The view follows the mouse (its cursor: the I-beam over the text).
	void MouseOver(int16_t inX, int16_t inY);
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// --- Text drags. A press on the selection of an input that drags automatically waits for
	// the gesture: the selected text is dragged (copied, or moved out of an enterable input);
	// released first, the press places the caret as any click. A password never drags.
	bool TrackTextDrag(int16_t inX, int16_t inY, uint32_t inModifiers);
	// The drag's scrap emptied and given the selection's text; the styled kind gives its runs
	// and the object's UUID ("com.qz.private.uuid") too. inWhere: the drag's start, in the
	// window's content coordinates.
	virtual void PutDragData(ulmo::VDragAndDrop* inDrag, const ulmo::VPoint& inWhere);
	// The view's selection into the scrap (its text; RTF too in a styled view).
	void PutSelectionInScrap(ulmo::VScrap& ioScrap) const;
	// The scrap's content inserted at the view position, one undo group; a move of this input's
	// own dragged text removes it first (the position shifted back when after it). False
	// without an enterable view, or when nothing was inserted.
	virtual bool DropScrap(const ulmo::VScrap& inScrap, ulmo::sLONG inPosition, bool inMove);
	// An enterable input that takes drops automatically takes dragged text at the drop point
	// (through its entry filter), taking the focus first; a move inside the input moves the
	// text. Custom drops are the base's.
	bool DoCanAcceptDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoDragEnter(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoReceiveDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	bool DoEditCommand(EFormEditCommand inCommand) override;
	// The text actions while the input has its view (VFormObjectTextActionController): the
	// editing actions on the entry's text (the clipboard is the public scrap) and, styled, the
	// font style, size and colours of the selection.
	bool HandleAction(const ulmo::VString& inAction) override;
	// With the focus: whether each editing action may act now.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// The standard text context menu (read only when not enterable); none without a view.
	bool ShowContextMenu(const ulmo::VPoint& inWindowPoint) override;
	// A context click: the menu only where it opens by itself (WantsContextMenu).
	bool PopUpContextMenu(const ulmo::VPoint& inWindowPoint) override;
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;
	// The base's description with the input's settings under the form description's names
	// (font, flags, scroll bars, lines, format, entry filter, keyboard, limits, lists).
	void DescribeAsJSON(ulmo::VJSONObject& ioJSON) const;

protected:
	// The styled kind: its value loaded into the view as styled content, its expressions
	// evaluated through the view's cache (false here: the view takes the plain text through
	// the entry filter). inFromEntry: loaded again after the entry's own change.
	virtual bool LoadStyledValue(ulmo::VStyledTextEditView&, bool /*inFromEntry*/) { return false; }
	// The styled kind: its stored value given to the layout, drawn with its runs (nothing
	// here: the display text is drawn).
	virtual void SetStyledLayoutValue(VTextLayout&) const {}
	// The entered text now matches the value: leaving commits nothing more.
	void MarkEntryStored(const ulmo::VString& inEntered) { fBufferAtStart = inEntered; }
	const ulmo::VString& GetEntryAtStart() const { return fBufferAtStart; }
	// What the unfocused view shows: the display text (nothing for a password); the styled
	// kind's formatted runs.
	virtual ulmo::VString DisplayContent() const;
	// A required or excluded list set by a method replaces the one held for validation.
	void EntryListChanged(int32_t inSelector) override;

private:
	ulmo::VFont GetEntryFont() const;
	ulmo::VFont OwnFontOr(const ulmo::VFont& inPainterFont) const;
	// "multiline": "yes", or automatic in a box of at least one and a half lines.
	bool IsMultiLineEntry(const ulmo::VFont& inFont) const;
	ulmo::VRect GetEntryTextBox(const ulmo::VFont& inFont) const;
	void StyledTextChanged() override;
	// The input method's preedit and commit, while the view has the focus.
	void IMESetMarkedText(const ulmo::VString& inText, ulmo::sLONG inCursor) override;
	void IMECommitText(const ulmo::VString& inText) override;

	// Drawing steps with the paint object made once.
	bool FillsBackground(const VIObj& inObject) const;
	void DrawBackground(ulmo::VGraphicContext& inContext, const VIObj& inObject) const;
	ulmo::VRefPtr<VTextLayout> BuildTextLayout(const ulmo::VRect& inBox, const VIObj& inObject, GCVI_Handler& inPainter, const ulmo::VString* inText = nullptr) const;
	void DrawLaidOutText(ulmo::VGraphicContext& inContext, VTextLayout& ioLayout, VIObj& ioObject, GCVI_Handler& inPainter, bool inFill, ulmo::sLONG inFlags);
	bool TakesAutomaticDrops() const;
	// The text a drag brings; false when it brings none.
	static bool GetDraggedText(const ulmo::VDragAndDrop* inDrag, ulmo::VString& outText);
	// The description's scroll-bar modes, read once.
	void ReadScrollBarModes() const;
	// The value as the focused view shows it: laid out in the entry filter's template, else
	// plain; whether a template governs it.
	ulmo::VString FormatEntryText(bool& outTemplated) const;
	// An entry filter or a format: the view's text is replaced even when it reads the same.
	bool MustReplaceText() const;
	// The unfocused view takes the display text (or the styled kind's formatted runs) and the
	// justification, when they differ or inRegardless; with inKeepSelection a non-empty
	// selection survives. Clean afterwards.
	void LoadDisplayText(bool inRegardless, bool inKeepSelection);
	// The unfocused live view takes its display text when first shown, and follows a value
	// changed without a notice (read as it is drawn).
	void SyncDisplayedValue();
	// Focus gained: the view takes the entry filter and the entry text.
	void BeginEntry();

	ulmo::VStyledTextEditView* fView = nullptr; // the active view: fLiveView's, fResidentView's or none
	std::unique_ptr<ulmo::VStyledTextEditView> fLiveView;
	std::unique_ptr<ulmo::VStyledTextEditView> fResidentView;
	mutable int32_t fBarModes[2] = { -1, -1 }; // -1: not read yet
	std::optional<ulmo::VString> fPlaceholder; // the object's own, else the description's
	std::optional<ulmo::VColor> fTextColor; // the object's own, else black
	std::optional<ulmo::VColor> fBackColor; // the object's own, else the painter's
	int32_t fListNumbers[2] = { -1, -1 }; // required, excluded
	ulmo::VRefPtr<VTree> fLists[2];
	uint32_t fSelectionTick = 0; // ticks; 0: none pending
	// The view leaves the spell checker.
	void CloseEditView();
	std::unique_ptr<VQzTextFilterDelegate> fFilterDelegate;
	std::unique_ptr<VFormObjectTextEdit_ContextMenu> fContextMenu;
	ulmo::VString fBufferAtStart;
	bool fSpellCheckOn = false;
	bool fDescribedFocusable = false; // display only and focusable by its description
	uint32_t fSourceStamp = 0; // the data source's stamp when the view took its value
	bool fSelecting = false; // a click in the view, its drag extending the selection
	ulmo::sLONG fClickSelection[2] = { -1, -1 }; // the view's selection when the click began
	bool fDoubleClick = false; // the click going on is a double click's second
	ulmo::sLONG fDragRange[2] = { -1, -1 }; // the text being dragged out of this input
	bool fDroppedOnSelf = false; // the drag ended in this input, which moved the text itself
	VFormObjectTextActionController fActionController{ this };
	ulmo::sLONG fPanelSelection[2] = { -1, -1 }; // the selection last given to the font panel
	bool fRefreshPending = false;
	bool fEntering = false; // the view holds the entry text (the input has the focus)
	bool fDisplayPending = false; // a new unfocused view, its display text not loaded yet
	ulmo::VString fShownContent; // what the unfocused view was given (DisplayContent)
	mutable std::optional<VDocCharacterStyle> fDefaultStyle;
	bool fRebuildPending = false; // a view kept while hidden
	bool fListsResolved = false;
	// The view's edit state differs from the input's (entry or enabled state changed).
	bool ViewStateDiffers() const;
	// Registered while alive, for the panel changes posted from another task.
	void NoteAlive(bool inAlive);
	// The panels' change on the whole object or the view's selection, onAfterEdit after it.
	void ApplyPanelChange(bool inWholeObject, const std::function<void()>& inWhole, const std::function<void()>& inSelection);
	friend class VFormObjectTextActionController; // redraws after a style change
};
