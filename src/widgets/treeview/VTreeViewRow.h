#pragma once

// One laid-out row of a tree view: the rectangles of its parts in the view's content
// coordinates (row 1 starts at y 0), the item it shows and its state. A value: copies retain
// the item. Also what a list's own row-drawing procedure gets, with the services below.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/panes/VGeometry.h"
#include "widgets/hierlist/VTreeItem.h"

#include <cstdint>

class VTreeItem;
class VTreeViewArea;

// Parts of a row, as VTreeViewRow::HitTest answers them.
enum ETreeRowPart : int32_t {
	kTreeRowNone = 0,
	kTreeRowBox = 1,
	kTreeRowIcon = 2,
	kTreeRowText = 3,
	kTreeRowEditor = 4,
	kTreeRowRest = 5
};

class VTreeViewRow {
public:
	int32_t fRight = 0;
	int32_t fIndentation = 0;
	int32_t fTop = 0;
	ulmo::VRect fRowRect;
	ulmo::VRect fIndentedRect;
	ulmo::VRect fBoxRect;
	ulmo::VRect fIconRect;
	ulmo::VRect fTextArea;
	ulmo::VRect fTextExtent;
	ulmo::VRect fTextRect;
	ulmo::VRect fAvailableTextRect;
	ulmo::VRect fEditorRect;
	int32_t fAdditionalWidth = 0;
	bool fTruncated = false;
	ulmo::VPoint fMiddle;
	int32_t fLevel = 0;
	int32_t fRowNumber = 0;
	bool fCollapsed = false;
	ulmo::VRefPtr<VTreeItem> fItem;
	bool fSelected = false;
	bool fActive = false;
	VTreeViewArea* fView = nullptr;

	// The part under a point of the view's content; 0 for none.
	int32_t HitTest(const ulmo::VPoint& inPoint) const;

	// --- Services of the view, for a list's row-drawing procedure; nothing without a view.
	// A text in a font (empty name: the view's; style -1: the view's; size 0: the view's),
	// vertically centred, highlighted in the selection's text colour when asked.
	void DrawText(const ulmo::VRect& inRect, const ulmo::VString& inText, const ulmo::VColor& inColor, const ulmo::VString& inFontName, int32_t inStyle, int32_t inSize, bool inHighlight, bool inActive, bool inLeftAligned) const;
	// The width and height of the text in that font, truncated.
	void MeasureText(int32_t& ioWidth, int32_t& ioHeight, const ulmo::VString& inText, const ulmo::VString& inFontName, int32_t inStyle, int32_t inSize) const;
	// The window coordinates of the view's origin.
	void ToWindowPoint(int32_t& ioX, int32_t& ioY) const;
};
