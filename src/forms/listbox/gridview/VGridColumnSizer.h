#pragma once

// Resizes a grid column while the user drags its header edge: the width follows the pointer
// from where the press was, held within the column's limits (0 and 32000 when it has none),
// so that a pointer dragged past a limit makes the column change again only once it is back.
// The grid view takes each new width, without scrolling and without a new default width. The
// pointer counts in the pane's content, so that a pane scrolled while the drag goes on (the
// pointer past its side) widens the column by the distance scrolled.

#include "platform/panes/cells/VFrameDragger.h"

class VGridView;

class VGridColumnSizer : public ulmo::VFrameDragger {
public:
	static constexpr int32_t kDefaultMaxWidth = 32000;

	// The frame is the pane the press was in; the column a position of the view.
	VGridColumnSizer(VGridView* inGrid, ulmo::VFrame* inFrame, int32_t inColumn);

	int32_t GetColumn() const { return fColumn; }
	int32_t GetWidth() const { return fWidth; }
	int32_t GetMinWidth() const { return fMinWidth; }
	int32_t GetMaxWidth() const { return fMaxWidth; }

protected:
	bool DoStart(const ulmo::VMouseEvent& inEvent) override;
	void DoMove(const ulmo::VMouseEvent& inEvent) override;

private:
	// The pane's horizontal scroll position (0 for a frame that does not scroll).
	double GetScrollX() const;
	VGridView* fGrid;
	int32_t fColumn;
	double fStartX = 0;
	int32_t fStartWidth = 0;
	int32_t fWidth = 0;
	int32_t fMinWidth = 0;
	int32_t fMaxWidth = kDefaultMaxWidth;
};
