#pragma once

// The tree view: one hierarchical list shown as indented rows with expand marks, icons and
// texts. VTreeView is the scroll view (background, scrolling, keys); VTreeViewArea the frame
// inside it that holds the rows and all behaviour, and a display link of the list. The view
// keeps its own selection and expansion state and reports what the user did to its owner as
// form events. Main task only. Rows: VTreeViewArea_rows.cpp; mouse and keys:
// VTreeViewArea_input.cpp; in-place editing: VTreeViewArea_edit.cpp.

#include "platform/panes/ITextFilterDelegate.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/paint/VPicture.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeDisplayLink.h"
#include "widgets/treeview/IEditActionStates.h"
#include "widgets/treeview/ITreeViewOwner.h"
#include "widgets/treeview/VTreeViewRow.h"
#include "widgets/treeview/VTreeViewSelection.h"
#include "widgets/treeview/VTreeViewStateManager.h"
#include "widgets/treeview/VTreeViewStack.h"
#include "runtime/ServiceSlot.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VFont;
}

class VQzDatabase;
class VTreeViewArea;

class VTreeView : public ulmo::VScrollView {
public:
	VTreeView(VQzDatabase* inDatabase, ulmo::VFrame* inParent, bool inHorizontalBar, bool inVerticalBar);

	VTreeViewArea* GetArea() const { return fArea; }
	ITreeViewOwner* GetOwner() const { return fOwner; }
	// Set right after construction, before any input or list change reaches the view.
	void SetOwner(ITreeViewOwner* inOwner) { fOwner = inOwner; }
	void SetTransparent(bool inTransparent) { fTransparent = inTransparent; }
	void UpdateLayout();
	void InvalidateRows();

	bool Scroll(ulmo::sLONG inUnit, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inFlag) override;
	void SetCoordsBy(double inX, double inY, double inWidth, double inHeight) override;
	bool DoFrameMessage(ulmo::sLONG inMessage) override;
	bool DoKeyDown(const ulmo::VKeyEvent& inKey) override;
	void DoLooseFocus() override;
	void DoMouseEnter() override;
	void DoMouseLeave() override;

	double IScrollable_GetStep(ulmo::sLONG inIndex) const override;
	void IScrollable_GetBounds(ulmo::VRect& outRect) const override;
	void IScrollable_DoScroll(const ulmo::VMouseEvent* inEvent, double inDX, double inDY) override;
	static ulmo::IScrollable* AsScrollable(VTreeView* inView) { return inView; }

protected:
	void DoDraw() override;

private:
	VTreeViewArea* fArea = nullptr; // the user frame, a child
	ITreeViewOwner* fOwner = nullptr; // not retained
	bool fTransparent = false;
	bool fReady = false;
	bool fScrollPending = false;
	ulmo::sLONG fPendingVertical = 0;
	ulmo::sLONG fPendingHorizontal = 0;
	ulmo::sLONG fPendingUnit = 0;
};

// The tree views' clock, in ticks (60ths of a second): the system's, which the program
// installs at start-up; tests install their own.
class ITreeViewClock {
public:
	virtual uint32_t GetTicks() = 0;

protected:
	~ITreeViewClock() = default;
};
class VSystemTreeViewClock : public ITreeViewClock {
public:
	uint32_t GetTicks() override;
};
VServiceSlot<ITreeViewClock>& TreeViewClockSlot();

class VTreeViewArea : public ulmo::VUserFrame, public IDisplayLink, public ITreeCollapseState {
public:
	VTreeViewArea(VQzDatabase* inDatabase, VTreeView* inScrollView);
	~VTreeViewArea() override;

	ITreeViewOwner* GetOwner() const { return fScrollView ? fScrollView->GetOwner() : nullptr; }
	VTreeView* GetTreeScrollView() const { return fScrollView; }
	VTreeViewSelection& GetSelection() { return fSelection; }
	VTreeViewStateManager& GetExpansionState() { return fExpansionState; }
	void RedrawOwner();
	void RefreshOwner(bool inRedraw);

	// --- Settings
	void SetFontName(const ulmo::VString& inName) { fFontName = inName; }
	const ulmo::VString& GetFontName() const { return fFontName; }
	void SetFontStyle(int32_t inStyle) { fFontStyle = inStyle; }
	int32_t GetFontStyle() const { return fFontStyle; }
	void SetFontSize(int32_t inSize) { fFontSize = inSize; }
	int32_t GetFontSize() const { return fFontSize; }
	void SetBackgroundColor(const ulmo::VColor& inColor) { fBackgroundColor = inColor; }
	const ulmo::VColor& GetBackgroundColor() const { return fBackgroundColor; }
	void SetTextColor(const ulmo::VColor& inColor) { fTextColor = inColor; }
	// 0 or 2: Return sends "onDoubleClick" in mode 2.
	void SetReturnKeyMode(int32_t inMode) { fReturnKeyMode = inMode; }
	int32_t GetReturnKeyMode() const { return fReturnKeyMode; }
	void SetRowCacheEnabled(bool inEnabled) { fRowCacheEnabled = inEnabled; }
	bool IsRowCacheEnabled() const { return fRowCacheEnabled; }
	bool AreRowsStale() const { return fRowsStale; }
	void MarkRowsStale();
	bool IsLayoutStale() const { return fLayoutStale; }
	void SetLayoutStale() { fLayoutStale = true; }
	void ClearLayoutStale() { fLayoutStale = false; }
	int32_t GetIndentationStep() const { return fIndentationStep; }
	int32_t GetBoxWidth() const { return fBoxWidth; }
	int32_t GetBoxHeight() const { return fBoxHeight; }
	const std::vector<VTreeViewRow>& GetStoredRows() const { return fRows; }
	void SetLastClickTime(uint32_t inTicks) { fLastClickTime = inTicks; }
	bool IsEditPending() const { return fEditPending; }
	ulmo::VRefPtr<VTreeItem> GetHoverItem() const { return ulmo::VRefPtr<VTreeItem>(fHoverItem.Get()); }
	int32_t GetHoverPart() const { return fHoverPart; }

	// --- Rows (VTreeViewArea_rows.cpp)
	void UpdateRowHeightFromFont(ulmo::VGraphicContext* inContext);
	void SetRowHeight(int32_t inHeight);
	int32_t GetRowHeight();
	void Layout();
	void CountRows(const VTree* inTree, int32_t& ioRows, int32_t& ioParents, bool inForce, int32_t inDepth = 0) const;
	int32_t CountVisibleRows(bool inForce, const VTree* inTree = nullptr) const;
	int32_t ComputeWidestRow(const VTree* inTree, int32_t inLevel, int32_t& ioRow, int32_t inWidth, bool inForce);
	void LayoutRow(VTreeItem* inItem, int32_t inLevel, int32_t inRow, VTreeViewRow& outRow);
	void LayoutRowOfItem(VTreeItem* inItem, VTreeViewRow& outRow, bool inUseStored);
	ulmo::VRefPtr<VTreeItem> GetItemAtRow(int32_t inRow) const;
	int32_t GetRowOfItem(const VTreeItem* inItem, int32_t* outLevel = nullptr) const;
	ulmo::VRefPtr<VTreeItem> GetItemAtY(const VTree* inTree, int32_t& outLevel, int32_t& outRow, double inY) const;
	int32_t FindRowAtPoint(const ulmo::VPoint& inPoint, VTreeViewRow& outRow) const;
	bool FindStoredRow(const VTreeItem* inItem, VTreeViewRow& outRow) const;
	void StoreRow(const VTreeItem* inItem, const VTreeViewRow& inRow);
	void ScrollToRow(int32_t inRow, bool inToTop);
	// The point as the area shows it (the virtual position is added).
	bool GetTipAtPoint(const ulmo::VPoint& inPoint, ulmo::VRect& outRect, ulmo::VString& outText) override;
	void MeasureItemText(VTreeItem* inItem, int32_t& outWidth, int32_t& outHeight, int32_t* outAdditionalWidth);
	ulmo::VFont RetainItemFont(const VTreeItem* inItem, double inScale) const;
	ulmo::VTextMetrics MeasureTextInFont(const ulmo::VFont& inFont, const ulmo::VString& inText) const;
	// A font from a name, style and size as rows give them (empty, -1 and 0: the view's).
	ulmo::VFont RetainFont(const ulmo::VString& inName, int32_t inStyle, int32_t inSize) const;
	void DrawRow(VTreeViewRow& ioRow);
	// The text and the additional text of a row (unless edited: the additional text only).
	void DrawRowTexts(VTreeViewRow& ioRow, bool inEdited);
	// The row cache is on and not stale.
	bool IsRowCacheUsable() const { return fRowCacheEnabled && !fRowsStale; }

	// The natural size of an item's icon (0 x 0 without icon proxy or picture), kept per picture.
	void GetIconSize(const VTreeItem* inItem, int32_t& outWidth, int32_t& outHeight) const;
	// The expand-box picture of a reference (0: none; high word 1: the PICT picture of the low
	// word; up to 0xFFFF: that picture of the picture manager's cache; others and the picture
	// library, which has none: none), from the picture manager of the view's database, else
	// the list's. Empty when there is none.
	ulmo::VPicture GetExpandMarkPicture(int32_t inReference) const;

	// --- Mouse and keys (VTreeViewArea_input.cpp)
	void DoMouseDown(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void DoMouseMoved(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	bool DoKeyDown(const ulmo::VKeyEvent& inKey) override;
	void ClickItem(VTreeItem* inItem, bool inDoubleClick, bool inOtherButton, bool inToggle);
	void ClickItemText(VTreeItem* inItem, double inX, double inY, bool inDoubleClick, int32_t inRow, bool inToggle);
	bool TypeAhead(const ulmo::VString& inText, bool inRestart);
	ulmo::VRefPtr<VTreeItem> FindNextItemByPrefix(VTreeItem* inCurrent, const ulmo::VString& inPrefix) const;
	ulmo::VRefPtr<VTreeItem> FindItemByPrefix(const VTree* inTree, int32_t inStart, const ulmo::VString& inPrefix, int32_t inDepth = 0) const;
	void SelectAllItems(const VTree* inTree);
	void DoViewMouseEnter() {}
	// Leaving the view keeps the hover item.
	void DoViewMouseLeave() {}
	// The clock of the type-ahead and the slow second click, in ticks (TreeViewClockSlot).
	static uint32_t GetTicks();

	// --- In-place editing (VTreeViewArea_edit.cpp)
	// Opens the editor over the item's first line (committing an edit in progress); null only
	// ends the current edit.
	void BeginEdit(VTreeItem* inItem);
	// Commits (unless cancelled) the editor's text, through the owner's filter, followed by the
	// item's text from its first "\r"; with close the editor goes.
	void EndEdit(bool inCancel, bool inClose);
	void FitEditorToText();
	// Opens the edit a slow second click left pending once the double-click time has passed.
	void Idle();
	ulmo::VStyledTextEditView* GetEditor() const { return fEditor.get(); }
	bool Cut();
	bool Copy();
	bool Paste();
	bool Clear();
	void Undo();
	void Redo();
	bool SelectAll();
	// Sets "cut", "copy", "paste", "clear" and "selectAll" where the collection holds them; true
	// when it held one. Without an editor a parent handler sets the states instead (false).
	bool UpdateEditActionStates(IEditActionStates& ioCollection, IEditActionParent* inParentHandler) const;

	// --- Drops (VTreeViewArea_drag.cpp), called by the owner on the drop calls it receives.
	// The drag-over and drop items become null.
	void ClearDragItems(const ulmo::VMouseEvent& inEvent);
	// The drag-over item becomes the item under the event; outside the view the effect is 0.
	void TrackDragOver(const ulmo::VMouseEvent& inEvent, int32_t& ioEffect);
	void EndDragOver(const ulmo::VMouseEvent& inEvent);
	// The drop item becomes the item dropped on (null below the last row or outside the view,
	// where the effect becomes 0).
	void AcceptDrop(const ulmo::VMouseEvent& inEvent, int32_t& ioEffect);
	// The row of the drag-over item, else of the drop item, else -1; the column is -1.
	void GetDropRow(int32_t& outRow, int32_t& outColumn) const;
	// Whether the event's global point is inside the scroll view; the item of its row.
	bool HitTestDrag(const ulmo::VMouseEvent& inEvent, ulmo::VRefPtr<VTreeItem>& ioItem) const;
	// A press on the item starts a drag: the owner allows dragging and the mouse moves past the
	// drag threshold before the button is released.
	bool TrackDragStart(const ulmo::VMouseEvent& inEvent) const;
	// Selects the item when it is not, then (unless the owner refuses) runs a system drag of it.
	void StartDrag(VTreeItem* inItem, const ulmo::VMouseEvent& inEvent, bool inDoubleClick);
	// The effect of the last drag from the view (0: none).
	int32_t GetLastDragEffect() const { return fLastDragEffect; }
	ulmo::VRefPtr<VTreeItem> GetDragOverItem() const { return fDragOverItem; }
	ulmo::VRefPtr<VTreeItem> GetDropItem() const { return fDropItem; }

	// --- Selection and expansion
	void ExpandAncestors(VTreeItem* inItem);
	void ApplySelectionRequests(VTree* inTree);
	void CopyStateFrom(const VTreeViewArea& inOther);
	ulmo::VRefPtr<VTreeItem> FindItemByReference(int32_t inReference) const;
	// The owner's name and this link become the list's current link, then the event goes.
	void SendEvent(int32_t inCode);

	// --- IDisplayLink, ITreeCollapseState
	void NotifyTreeChanged(VTree* inTree, VTreeItem* inItem, int32_t inCode, int32_t inExtra) override;
	EKind GetDisplayLinkKind() const override { return eKindTreeView; }
	bool GetLinkObjectName(ulmo::VString& outName) const override;
	// The owner's answers; none without an owner.
	VFormContext* GetLinkFormContext() const override;
	bool IsLinkActivated() const override;
	bool IsLinkHidden() const override;
	bool LinkHasFocus() const override;
	bool GetLinkDescriptionName(ulmo::VString& outName) const override;
	bool IsItemShownCollapsed(const VTreeItem* inItem) const override { return fExpansionState.IsCollapsed(inItem); }

protected:
	void DoDraw() override;
	void DoVirtualPosChanged() override;

private:
	// False once past the visible part.
	bool PaintRows(const VTree* inTree, int32_t inLevel, int32_t& ioRow, int32_t inDepth);
	bool PaintItem(VTreeItem* inItem, int32_t inLevel, int32_t& ioRow, int32_t inDepth);
	void PaintTopLevel(const VTree* inTree);
	struct RowCheckpoint {
		int32_t fItem; // 1-based among the top-level items
		int32_t fRowsAbove;
	};
	static constexpr int32_t kRowCheckpointStep = 256;
	std::vector<RowCheckpoint> fCheckpoints;
	const VTree* fCheckpointTree = nullptr;
	uint32_t fCheckpointGeneration = 0;
	int32_t fCheckpointCount = -1;
	int32_t fCheckpointHeight = 0;
	bool GetItemAtYFrom(const VTree* inTree, int32_t inLevel, int32_t& ioRow, double inY, ulmo::VRefPtr<VTreeItem>& outItem, int32_t& outLevel, int32_t inDepth) const;
	bool GetItemAtRowFrom(const VTree* inTree, int32_t& ioRow, int32_t inTarget, ulmo::VRefPtr<VTreeItem>& outItem, int32_t inDepth) const;
	bool GetRowOfItemFrom(const VTree* inTree, int32_t inLevel, int32_t& ioRow, const VTreeItem* inItem, int32_t* outLevel, int32_t inDepth) const;
	void SelectRows(const VTree* inTree, int32_t inDepth);
	void ToggleItem(VTreeItem* inItem, bool inExclusive);
	bool IsActiveRow() const;
	void SelectOnly(VTreeItem* inItem);

	bool fRowCacheEnabled = true;
	bool fRowsStale = true;
	ulmo::VRefPtr<VTreeItem> fKeyboardItem;
	ulmo::VRefPtr<VTreeItem> fTipItem;
	std::vector<VTreeViewRow> fRows;
	VTreeView* fScrollView;
	VTreeViewStateManager fExpansionState;
	VTreeViewSelection fSelection;
	bool fLayoutStale = false;
	int32_t fIndentationStep = 15;
	int32_t fBoxWidth = 16;
	int32_t fBoxHeight = 16;
	ulmo::VString fFontName;
	int32_t fFontStyle = 0;
	int32_t fFontSize = 11;
	ulmo::VColor fBackgroundColor;
	ulmo::VColor fTextColor;
	bool fEditPending = false;
	uint32_t fLastClickTime = 0;
	// The in-place editor of the edited item and its filter (the filter outlives the editor).
	std::unique_ptr<ulmo::ITextFilterDelegate> fEditorFilter;
	std::unique_ptr<ulmo::VStyledTextEditView> fEditor;
	// Keys given to the editor; false when they end the edit instead.
	bool EditorKeyDown(const ulmo::VKeyEvent& inKey);
	void DrawEditor();
	int32_t fReturnKeyMode = 0;
	int32_t fRowHeight = 0;
	ulmo::VRefPtr<VTreeItem> fDragOverItem;
	ulmo::VRefPtr<VTreeItem> fDropItem;
	int32_t fLastDragEffect = 0;
	ulmo::VRefPtr<VTreeItem> fHoverItem;
	int32_t fHoverPart = 0;
	VQzDatabase* fDatabase = nullptr;
	struct IconSize {
		ulmo::VPicture fPicture; // keeps the data the key points at
		int32_t fWidth = 0;
		int32_t fHeight = 0;
	};
	static constexpr size_t kMaxIconSizes = 1024;
	mutable std::unordered_map<const void*, IconSize> fIconSizes;
	struct MarkPicture {
		int32_t fReference = 0;
		ulmo::VPicture fPicture;
	};
	// The expand-box pictures last asked for, by the parity of their reference.
	mutable MarkPicture fMarkPictures[2];
	mutable std::unique_ptr<ulmo::VFont> fLastFont;
	mutable ulmo::VString fLastFontName;
	mutable int32_t fLastFontStyle = 0;
	mutable int32_t fLastFontSize = 0;
};

// The area of the tree view among the list's display links shown under the object name (by
// variable: the name of its description); null for a null list or none.
VTreeViewArea* FindTreeViewOfList(VTree* inTree, const ulmo::VString& inName, bool inByVariable);

// Depth-first walks (the items of a list in order, each item's sublist right after it when
// the item has children). Retained, or null.
// The first item with the reference number.
ulmo::VRefPtr<VTreeItem> FindTreeItemByReference(const VTree* inTree, int32_t inReference);
// The n-th item counting from 1; with visible-only set the sublists of collapsed items (by
// their own flag) are not entered.
ulmo::VRefPtr<VTreeItem> GetItemAtDepthFirstPosition(const VTree* inTree, int32_t inPosition, bool inVisibleOnly);

// A tag argument that, with any-tag set, matches every tag.
constexpr int32_t kTreeAnyTag = -32744;
// The first item whose user data is the given one and whose tag (the bag's long "X", 0 when
// absent) is the tag; sublists are searched with any-tag set.
ulmo::VRefPtr<VTreeItem> FindTreeItemByUserData(const VTree* inTree, void* inUserData, int32_t inTag, bool inAnyTag);
// The same, and the bag's kind (its long "Xl", 0 when absent) is the kind.
ulmo::VRefPtr<VTreeItem> FindTreeItemByUserDataAndKind(const VTree* inTree, void* inUserData, int32_t inTag, int32_t inKind, bool inAnyTag);
// The first item with the user data, whatever its tag.
ulmo::VRefPtr<VTreeItem> FindTreeItemByUserDataOnly(const VTree* inTree, void* inUserData);
