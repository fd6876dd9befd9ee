#pragma once

// The styled-document area: a form object whose variable holds a styled document (a language
// object whose implementation is an IDocTextHolder). Its view, VQuillonAreaView, shows the
// document's pages one under another (page mode 1) or its text embedded at the area's width
// (mode 0), keeps a caret and a selection in uniform positions of the text that has the focus
// (the body, or a header or footer of a section), takes typing and clicks, and converts points
// between the window, its own frame and a page's user space.

#include "forms/objects/VFormObject.h"

#include "platform/base/VRefCountable.h"
#include "platform/scribe/VDocText.h"
#include "platform/scribe/VDocTextLayout.h"
#include "platform/paint/VRect.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace ulmo {
class VJSONObject;
class VMenu;
class VScrap;
class VValueSingle;
}

// The scrap kind of a styled fragment: the kvq bytes of a document holding just the fragment
// (its text, styles and pictures). A scrap of a copy holds the fragment's plain text too.
inline constexpr const char* kQuillonScrapKind = "com.qz.styled-document";
// The document into the scrap (emptied first), as kvq and as text.
void PutDocumentInScrap(ulmo::VScrap& ioScrap, const VDocText& inDocument);
// The scrap's styled fragment; else a document of its text; false when it holds neither (or
// its kvq is no document).
bool GetDocumentFromScrap(const ulmo::VScrap& inScrap, VDocText& outDocument);

class VQuillonAreaView;

// The context menu's font part for a view's selection, after a separator: the Style sub-menu
// ("Style:Bold", "Style:Italic", "Style:Underline", "Style:LineThrough"; checked when the whole
// selection has it, mixed when part of it does) and the Size sub-menu ("Size:8pt" to
// "Size:72pt", each with its size as value; the selection's checked). Without a selection
// both sub-menus and their items are disabled.
struct QuillonFontItemStates {
	std::vector<ulmo::VString> fChecked, fMixed, fDisabled;
};
void AppendQuillonFontItems(ulmo::VMenu& ioMenu, VQuillonAreaView& inView, QuillonFontItemStates& outStates);
// A font item chosen: a style on over the selection when it was off, else off; a size set.
// One undo state; false for a path of another item, or without a selection.
bool DoQuillonFontCommand(VQuillonAreaView& ioView, const ulmo::VString& inPath, const ulmo::VValueSingle* inValue);

class VQuillonAreaView : public IDocTextView {
public:
	// Between pages, and around them, in page mode 1 (points).
	static constexpr double kPageGap = 10;

	explicit VQuillonAreaView(VDocText& inDocument);
	~VQuillonAreaView() override;
	VQuillonAreaView(const VQuillonAreaView&) = delete;
	VQuillonAreaView& operator=(const VQuillonAreaView&) = delete;

	VDocText& GetDocument() { return fDocument; }
	// 0 the text embedded at the frame's width, 1 its pages.
	void SetPageMode(int inMode);
	int GetPageMode() const { return fPageMode; }
	// Where the frame stands in the window, its width (the embedded text's) and the height
	// it shows (0: all of it).
	void SetFrame(const ulmo::VPoint& inWindowOrigin, double inWidth, double inHeight = 0);
	// --- Scrolling: the frame's point at the top of what the window shows, from 0 to what the
	// pages (or the embedded text) hold below the shown height.
	double GetScroll() const { return fScroll; }
	double GetMaxScroll() const;
	// False when the scroll stays (at an end already).
	bool ScrollTo(double inTop);
	// Scrolled just enough to show the caret: the end of the selection away from its anchor.
	void ScrollToCaret();
	// The layout of the body as the view shows it, laid out again after the text changed.
	const VDocTextLayout& GetLayout() const;
	// The view's layout, retained: the document's body layout while the document is attached.
	VDocTextLayout* RetainBodyLayout() override;
	// The document changed outside the view: its layout is made again, the selection clamped,
	// what shows the view told. Outside an undo group the undo states go (they no longer lead
	// back to this text).
	void DocumentChanged() override;
	// The selection moved with a change of the focused text from outside: past the stretch it
	// keeps its distance to the end, within it goes to the end of what went in.
	void TextReplaced(const VDocText& inText, ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::sLONG inLength) override;
	// Told after each change from outside (the area draws itself again).
	void SetChangedHandler(std::function<void()> inHandler) { fChangedHandler = std::move(inHandler); }
	// DocumentChanged when the document changed since the view last laid it out (a command
	// changed it without telling the view).
	void FollowDocument();
	// References shown as their values (kShowRefsValues, the start) or, kind by kind, as their
	// sources: the view then lays out a copy of the document showing them so.
	ulmo::uLONG GetShowRefs() const override { return fShowRefs; }
	void ShowRefs(ulmo::uLONG inShowRefs) override;

	// --- Undo. Each change the view makes is one undo state, unless a group is open: then every
	// change until the group ends (the view's own and those the document is told of by
	// DocumentChanged) is undone at once. Groups nest; an empty group leaves no state.
	void BeginGroupUndo() override;
	void EndGroupUndo() override;
	bool CanUndo() const { return !fUndo.empty(); }
	bool CanRedo() const { return !fRedo.empty(); }
	// The document, focus and selection as they were before the last state (after it); false
	// when there is none.
	bool Undo();
	bool Redo();

	// --- The focus: the body, or a header or footer (made when the section has none yet).
	void SetFocusToBody();
	// Of the current page (inOfCurrentPage), which must show one; false when the focus stays.
	bool SetFocusToHeader(bool inOfCurrentPage) { return SetFocusToPagePart(false); }
	bool SetFocusToFooter(bool inOfCurrentPage) { return SetFocusToPagePart(true); }
	// Of a section (from 0) and subsection (0 to 3); false when the focus stays.
	bool SetFocusToHeader(size_t inSection, int inSubsection) { return SetFocusTo({ false, inSection, inSubsection }); }
	bool SetFocusToFooter(size_t inSection, int inSubsection) { return SetFocusTo({ true, inSection, inSubsection }); }
	// The header or footer with the focus; null for the body.
	const VDocPagePartKey* GetFocusPart() const { return fFocus ? &*fFocus : nullptr; }
	// The text with the focus.
	VDocText& GetFocusedText();

	// --- The selection, in uniform positions of the focused text (start at most end).
	void Select(ulmo::sLONG inStart, ulmo::sLONG inEnd);
	void GetSelection(ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	// The page (from 0) the caret is on: the body's, the page a click focused a part on, or the
	// first page of the focused part's section.
	ulmo::sLONG GetCurrentPage() const;

	// --- Editing through the view: the selection replaced, the caret after what went in.
	void ReplaceText(const ulmo::VString& inText);
	// The selection, or the position before (after) the caret when it is empty, taken out.
	void DeleteBackward();
	void DeleteForward();
	// The caret moved a position, the selection dropped; or, inExtend (shift), the selection
	// from its anchor to the caret's new place.
	void MoveCaret(int inBy, bool inExtend = false);
	// The caret on the line above (inBy -1) or below (1), nearest to where it stands across;
	// or at the start or end of its line (inToEnd). The selection dropped, or extended.
	void MoveCaretToLine(int inBy, bool inExtend = false);
	void MoveCaretInLine(bool inToEnd, bool inExtend = false);
	// The caret at the position nearest to a window point: in the header or footer of the page
	// when the point is in its box, else in the body (the focus moves there).
	void ClickAt(const ulmo::VPoint& inWindowPoint);
	// The selection from where the last click left the caret to the position nearest to a
	// window point in the same text (a drag, or a click with shift).
	void ExtendTo(const ulmo::VPoint& inWindowPoint);
	// The whole focused text selected.
	void SelectAll() { Select(0, GetFocusedText().GetLength()); fAnchor = 0; }
	bool HasSelection() const { return fStart < fEnd; }
	// The style of the selection's first character and the bits of what varies over it.
	VDocCharacterStyle GetSelectionStyle(ulmo::uLONG& outMixed);
	// The attributes inMask names set over the selection (one undo state); false when it is
	// empty.
	bool ApplyStyleToSelection(const VDocCharacterStyle& inStyle, ulmo::uLONG inMask);
	// A document of the selection alone: its text, styles and the pictures it shows.
	VDocText CopySelection();
	// The selection replaced by another document's body with its styles and pictures (one
	// undo state), the caret after it. In a header or footer a body holding page, column or
	// section breaks goes in as its text, without them.
	void ReplaceWithDocument(const VDocText& inFragment);

	// --- Coordinates: window, frame (the view's own, in points from its top left), and a
	// page's user space at inDPI (72: points).
	ulmo::VPoint HwndToFrame(const ulmo::VPoint& inWindowPoint) const;
	ulmo::VPoint FrameToHwnd(const ulmo::VPoint& inFramePoint) const;
	// The page the point is over (the nearest one) and the point in its space.
	ulmo::VPoint FrameToPageUserSpace(const ulmo::VPoint& inFramePoint, ulmo::sLONG& outPage, double inDPI) const;
	ulmo::VPoint PageToFrameUserSpace(const ulmo::VPoint& inPagePoint, ulmo::sLONG inPage, double inDPI) const;
	// The top left of a page in the frame.
	ulmo::VPoint GetPageOrigin(ulmo::sLONG inPage) const;

	// Draws the view on a context whose user space is the frame's: the pages (white, framed)
	// with their text, the selection, and the caret when inFocused.
	void Draw(cairo_t* inCairo, bool inFocused) const;

private:
	// What an undo state brings back.
	struct UndoState {
		VDocText fDocument;
		std::optional<VDocPagePartKey> fFocus;
		ulmo::sLONG fFocusPage = -1, fStart = 0, fEnd = 0;
	};
	UndoState SaveState() const;
	void RestoreState(UndoState&& inState);
	// The state before a change, kept once a group (or a single change) begins.
	void WillChange();
	// The focused text's range replaced (one undo state, or part of the typed run or the open
	// group), the caret after what went in.
	void Replace(ulmo::sLONG inStart, ulmo::sLONG inEnd, const ulmo::VString& inText);
	// The layout made again and the selection clamped after a change.
	void Relayout();
	// What is under a window point: the text (a header or footer a page shows, else the body),
	// the page, the nearest position in that text and the nearest in the body.
	struct Hit {
		std::optional<VDocPagePartKey> fPart;
		ulmo::sLONG fPage = 0, fPosition = 0, fBodyPosition = 0;
	};
	Hit HitTest(const ulmo::VPoint& inWindowPoint) const;

	bool SetFocusToPagePart(bool inFooter);
	bool SetFocusTo(const VDocPagePartKey& inKey);
	// The selection collapsed to the caret (the end away from the anchor), moved, then drawn
	// from the anchor to where the caret went.
	template <typename Move>
	void ExtendByMove(Move inMove);
	// The caret at the focused text's position nearest to a frame point (kept where the point
	// is over another text).
	void MoveCaretNear(const ulmo::VPoint& inFramePoint);
	// Where the focused text's position stands in the frame: its caret's left, top, height.
	bool GetCaretInFrame(ulmo::sLONG inPosition, double& outX, double& outTop, double& outHeight) const;
	// The selection's bands, or the caret when inFocused and the selection is empty.
	void DrawSelection(cairo_t* inCairo, bool inFocused) const;
	// The layout of the focused text and its origin in the frame.
	const VDocTextLayout* GetFocusedLayout(ulmo::VPoint& outOrigin) const;

	VDocText& fDocument;
	int fPageMode = 1;
	ulmo::VPoint fWindowOrigin;
	double fWidth = 0, fHeight = 0, fScroll = 0;
	std::optional<VDocPagePartKey> fFocus;
	ulmo::sLONG fFocusPage = -1; // the page a click put the focus on in its header or footer
	ulmo::sLONG fStart = 0, fEnd = 0;
	ulmo::sLONG fAnchor = 0; // the end of the selection a drag keeps
	std::vector<UndoState> fUndo, fRedo;
	std::optional<UndoState> fGroupState; // the state before the open group
	int fGroupDepth = 0;
	bool fGroupChanged = false;
	uint64_t fSeenRevision = 0; // the document's revision the view last followed
	ulmo::sLONG fTypedEnd = -1; // the caret after a run of typed characters (one undo state)
	std::function<void()> fChangedHandler;
	ulmo::uLONG fShowRefs = ulmo::kShowRefsValues;
	mutable ulmo::VRefPtr<VDocTextLayout> fLayout;
	mutable std::unique_ptr<VDocTextLayout> fPartLayout; // of a focused part no page shows yet
};

class VFormObject_Quillon : public VFormObject {
public:
	VFormObject_Quillon(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Quillon() override;
	const char* GetClassName() const override { return "VFormObject_Quillon"; }

	// The document object of its variable (an object implementing IDocTextHolder), null when
	// it holds none; and the view over it.
	ulmo::VJSONObject* GetDocumentObject() const { return fObject.Get(); }
	VQuillonAreaView* GetView();
	// The document attached to the area's view (detached from any other view); false when the
	// area shows no document.
	bool AttachView();
	// True when the document shown is attached to the area's own view.
	bool IsViewAttached() const;
	// The view changed from outside (a command): drawn again.
	void ViewChanged() { Invalidate(); }
	// The document changed from outside: laid out and drawn again.
	void DocumentChanged();

	void DataSourceChanged() override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	// It takes the focus when its description says so, and typing when it is enterable.
	bool CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const override;
	bool IsTypable() const;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseMove(int16_t inX, int16_t inY) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	// The Edit menu's actions (undo, redo, cut, copy, paste, clear, select all) as its items,
	// their keys or the context menu give them; the clipboard's hold styled fragments.
	bool HandleAction(const ulmo::VString& inAction) override;
	bool DoEditCommand(EFormEditCommand inCommand) override;
	// Whether the edit command can act now: undo and redo with a state to go to, cut and copy
	// with a selection, paste with something on the clipboard; those that change the document
	// only when the area is enterable.
	bool CanDoEditCommand(EFormEditCommand inCommand);
	// The focused area's edit actions enabled or greyed in the collection.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// The edit actions as a menu at a point of the window's content (an area that is not
	// enterable offers copy and select all); the chosen one done.
	bool ShowContextMenu(const ulmo::VPoint& inWindowPoint) override;

private:
	// The document of the variable read again; the view made over it when it changed.
	void ReadDocument();
	// The view placed where the object stands in the window.
	void PlaceView();
	// What the variable's object is over; null when it holds no document.
	IDocTextHolder* GetHolder() const;
	// The window point of a form point in the object.
	ulmo::VPoint ToWindow(int16_t inX, int16_t inY) const;

	ulmo::VRefPtr<ulmo::VJSONObject> fObject;
	std::unique_ptr<VQuillonAreaView> fView;
	bool fSelecting = false; // a press in the area, until its release
};
