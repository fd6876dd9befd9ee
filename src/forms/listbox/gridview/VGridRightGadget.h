#pragma once

// The piece of the header band above a grid view's vertical scroll bar: an empty list header,
// so that the headers look continuous up to the list's right edge.

#include "platform/panes/VView.h"

class VGridRightGadget : public ulmo::VView {
protected:
	void DoDraw() override;
};
