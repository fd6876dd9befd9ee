#pragma once

// A list header: a row of items side by side, each with a title, a width within its limits,
// a visibility, a sort indicator and whether the user may resize or move it. Items are found
// by the identifier the header gives them. A press within kEdgeSlop of an item's edge drags
// the edge, a drag of a movable item moves it, any other press is a click; the owner takes
// presses first, draws the items it wants to and learns of each change. The buddy is the view
// the header stands for (the cells under it).

#include "platform/panes/VView.h"

#include <vector>

namespace ulmo {

class VListHeader;

struct VListHeaderItem {
	sLONG fID = 0;
	VString fTitle;
	double fWidth = 0;
	double fMinWidth = 0;
	double fMaxWidth = 32767;
	bool fResizable = true;
	bool fMovable = true;
	bool fVisible = true;
	// 0 none, 1 ascending, 2 descending.
	sLONG fSortIndicator = 0;
};

class IListHeaderOwner {
public:
	virtual ~IListHeaderOwner() = default;
	// Draws the item at the position itself (the rectangle in the header's coordinates); false
	// leaves it to the header's look.
	virtual bool DrawListHeaderItem(VListHeader&, sLONG, const VRect&) { return false; }
	// A press the owner takes before the header (true: taken).
	virtual bool ListHeaderPreMouseDown(VListHeader&, const VMouseEvent&, const VPoint&) { return false; }
	// A press on an item that neither resized nor moved it; past the items, position 0.
	virtual void ListHeaderItemClicked(VListHeader&, sLONG, const VMouseEvent&, const VPoint&) {}
	// The user dragged the item's edge: its new width (already the item's).
	virtual void ListHeaderItemResized(VListHeader&, sLONG, double) {}
	// Whether the user may drop the item at another position; told once it moved.
	virtual bool ListHeaderCanMoveItem(VListHeader&, sLONG, sLONG) { return true; }
	virtual void ListHeaderItemMoved(VListHeader&, sLONG, sLONG) {}
	// The pointer over the header (the header's coordinates) and out of it.
	virtual void ListHeaderMouseMoved(VListHeader&, const VMouseEvent&, const VPoint&) {}
	virtual void ListHeaderMouseLeft(VListHeader&) {}
};

class VListHeader : public VView {
public:
	// How far either side of an item's right edge a press takes the edge.
	static constexpr double kEdgeSlop = 3;
	// How far a press must move before it drags an item.
	static constexpr double kMoveThreshold = 4;

	VListHeader() = default;

	// --- Items; positions are 1-based. The new item's identifier is answered.
	sLONG AppendItem(const VString& inTitle, double inWidth, bool inResizable, bool inMovable);
	// At the position, held within 1..count + 1.
	sLONG InsertItem(sLONG inPosition, const VString& inTitle, double inWidth, bool inResizable, bool inMovable);
	bool RemoveItemByID(sLONG inID);
	void RemoveAllItems();
	// The item from one position to the other; false when either is outside the items.
	bool MoveItem(sLONG inFrom, sLONG inTo);
	sLONG GetItemCount() const { return sLONG(fItems.size()); }
	// 0 when no item has it.
	sLONG GetItemPosition(sLONG inID) const;
	const VListHeaderItem* GetItem(sLONG inPosition) const;
	const VListHeaderItem* GetItemByID(sLONG inID) const { return GetItem(GetItemPosition(inID)); }

	// Setters by identifier; an unknown one does nothing. Widths are held within the limits.
	void SetItemTitle(sLONG inID, const VString& inTitle);
	void SetItemWidth(sLONG inID, double inWidth);
	// A maximum below the minimum becomes the minimum.
	void SetLimits(sLONG inID, double inMin, double inMax);
	void SetItemVisible(sLONG inID, bool inVisible);
	// Every item.
	void SetItemsVisible(bool inVisible);
	void SetItemResizable(sLONG inID, bool inResizable);
	void SetItemMovable(sLONG inID, bool inMovable);
	void SetItemSortIndicator(sLONG inID, sLONG inIndicator);

	// --- Geometry in the header's coordinates: visible items side by side from x = 0.
	// Empty for a hidden item or a position outside the items.
	VRect GetItemRect(sLONG inPosition) const;
	double GetItemsWidth() const;
	// The visible item under x, 0 when none.
	sLONG FindItemAt(double inX) const;
	// The visible item whose right edge x is within kEdgeSlop of: the item left of an edge
	// when x is just right of it; 0 when none.
	sLONG FindEdgeAt(double inX) const;
	// Where an item dragged to x lands: the item under x, the last one past them.
	sLONG FindDropPosition(double inX) const;

	void SetOwner(IListHeaderOwner* inOwner) { fOwner = inOwner; }
	IListHeaderOwner* GetOwner() const { return fOwner; }
	void SetBuddy(VFrame* inBuddy) { fBuddy = inBuddy; }
	VFrame* GetBuddy() const { return fBuddy; }
	// The item under the pointer (0 none), drawn hovered by the header's look.
	sLONG GetHoveredItem() const { return fHovered; }
	// While an item is dragged: its position and where it would land (0 when none).
	sLONG GetDraggedItem() const { return fDragged; }
	sLONG GetDropTarget() const { return fDropTarget; }

	void DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint) override;
	void DoMouseMoved(const VMouseEvent& inEvent, const VPoint& inPoint) override;
	void DoMouseLeave() override;

protected:
	void DoDraw() override;

private:
	class EdgeDragger;
	class ItemDragger;
	friend class EdgeDragger;
	friend class ItemDragger;
	VListHeaderItem* FindItem(sLONG inID);
	void DrawItem(const VListHeaderItem& inItem, const VRect& inRect, bool inHovered);
	void SetDrag(sLONG inDragged, sLONG inTarget);

	std::vector<VListHeaderItem> fItems;
	sLONG fNextID = 1;
	IListHeaderOwner* fOwner = nullptr;
	VFrame* fBuddy = nullptr;
	sLONG fHovered = 0;
	sLONG fDragged = 0;
	sLONG fDropTarget = 0;
};

} // namespace ulmo
