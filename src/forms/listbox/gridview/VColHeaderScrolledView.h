#pragma once

// A header pane of a grid view: it carries a list header whose items stand for the pane's
// columns (and the filler, in the scrolling group), kept in step with them before each draw
// and press. The items draw through the grid view's header painting; a press goes to the
// controller's pre-press, then to the column sizer at an edge, then to the list header, which
// moves a dragged column and hands a click to the grid view's header press.

#include "platform/panes/cells/VCellScrolledView.h"
#include "platform/panes/cells/VListHeader.h"

class VGridHeader;
class VGridView;

class VColHeaderScrolledView : public ulmo::VCellScrolledView, public ulmo::IListHeaderOwner {
public:
	VColHeaderScrolledView(VGridView* inGrid, ulmo::sLONG inVGroup);

	ulmo::VListHeader* GetListHeader() const { return fListHeader; }
	// The items from the columns: made anew with inRebuild or when they no longer stand for
	// the pane's columns in order, else updated (title, width, limits, flags, visibility, sort
	// indicator).
	void SyncHeaderItems(bool inRebuild);
	// A column's item from its header: the title localized, the sort indicator, the width
	// (when above 0) and the visibility. Nothing for the filler or a column without an item.
	void UpdateHeaderItem(ulmo::sLONG inColumn, const VGridHeader& inHeader);
	// The title the column's item shows; false when the column has no item here.
	bool GetItemTitle(ulmo::sLONG inColumn, ulmo::VString& outTitle) const;
	// The view's column an item stands for (0 when none).
	ulmo::sLONG GetItemColumn(ulmo::sLONG inItemPosition) const;

	void SetCoordsBy(double inX, double inY, double inWidth, double inHeight) override;
	void SetVirtualSizeTo(double inWidth, double inHeight) override;

	bool DrawListHeaderItem(ulmo::VListHeader& ioHeader, ulmo::sLONG inPosition, const ulmo::VRect& inRect) override;
	bool ListHeaderPreMouseDown(ulmo::VListHeader& ioHeader, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void ListHeaderItemClicked(ulmo::VListHeader& ioHeader, ulmo::sLONG inPosition, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void ListHeaderItemResized(ulmo::VListHeader& ioHeader, ulmo::sLONG inPosition, double inWidth) override;
	bool ListHeaderCanMoveItem(ulmo::VListHeader& ioHeader, ulmo::sLONG inFrom, ulmo::sLONG inTo) override;
	void ListHeaderItemMoved(ulmo::VListHeader& ioHeader, ulmo::sLONG inFrom, ulmo::sLONG inTo) override;
	void ListHeaderMouseMoved(ulmo::VListHeader& ioHeader, const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint) override;
	void ListHeaderMouseLeft(ulmo::VListHeader& ioHeader) override;

protected:
	// The pane is prepared; its list header draws the items.
	void DoDraw() override;

private:
	// The columns the items stand for, in order.
	std::vector<ulmo::VCellColumn*> ItemColumns() const;
	void FitListHeader();

	VGridView* fGrid;
	ulmo::VListHeader* fListHeader; // child
};
