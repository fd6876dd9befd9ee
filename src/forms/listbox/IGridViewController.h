#pragma once

// What a grid view asks its owner: painting, presses, keys, cursors, scrolling, sizes, column
// changes and the services the view draws with. Status answers: 0 handled with a negative
// answer, 1 handled, 2 not handled (the view applies its own default), 3 unsupported (taken
// as 2; also assumed without a controller). Every operation has a default body.

#include "platform/base/VString.h"
#include "platform/panes/VFrame.h"

class VGridControl;
class VGridFont;
class VQzDatabase;
class VTree;

// A column header's double click on its column's right edge: the column takes its best width.
constexpr int32_t kGridMessageFitColumn = 671;

// The grid view's scroll messages, the message's data the distance: by steps across and down,
// both (across in the data's high 16 bits, down in its low 16, each signed), by pages across and
// down, by pixels across and down.
enum : int32_t {
	kGridMessageScrollStepsAcross = 3,
	kGridMessageScrollStepsDown = 4,
	kGridMessageScrollStepsBoth = 5,
	kGridMessageScrollPagesAcross = 6,
	kGridMessageScrollPagesDown = 7,
	kGridMessageScrollPixelsAcross = 8,
	kGridMessageScrollPixelsDown = 9
};

namespace ulmo {
class VCellScrolledView;
class VDocCacheQzExp;
class VRegion;
} // namespace ulmo

enum : int32_t {
	kGridAnswerRefused = 0,
	kGridAnswerHandled = 1,
	kGridAnswerNotHandled = 2,
	kGridAnswerUnsupported = 3
};

class IGridViewController {
public:
	using Region = ulmo::VRegion;
	using Frame = ulmo::VCellScrolledView;
	using Rect = ulmo::VRect;
	using Point = ulmo::VPoint;
	using Mouse = ulmo::VMouseEvent;

	virtual ~IGridViewController() = default;

	// --- Painting
	virtual int32_t PaintCellsPrepare(const Region&, Frame&, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintCellBackground(const Region&, Frame&, int32_t, int32_t, const Rect&, bool, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintCellContent(const Region&, Frame&, int32_t, int32_t, const Rect&, bool, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintCellsRestore(const Region&, Frame&, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PostDraw(const Region&) { return kGridAnswerNotHandled; }
	virtual int32_t IsRowSpanningColumns(int32_t, bool&) { return kGridAnswerNotHandled; }
	// How many steps a cell's content stands in (a hierarchical list box's first column).
	virtual int32_t GetIndentLevel(int32_t, int32_t, int32_t&) { return kGridAnswerNotHandled; }
	virtual int32_t PaintColHeaderBackground(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintColHeaderContent(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintColFooterBackground(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintColFooterContent(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintForeColHeader(const Region&, Frame&, int32_t, int32_t, const Rect&, bool, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintForeColFooter(const Region&, Frame&, int32_t, int32_t, const Rect&, bool, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintRowHeaderBackground(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaintRowHeaderContent(const Region&, Frame&, int32_t, int32_t, const Rect&, uint16_t) { return kGridAnswerNotHandled; }

	// --- Presses, cursors, keys
	virtual int32_t MouseDownInCell(Frame&, int32_t, int32_t, const Mouse&, const Point&) { return kGridAnswerNotHandled; }
	virtual int32_t MouseDownInColHeader(Frame&, int32_t, int32_t, const Mouse&, const Point&) { return kGridAnswerNotHandled; }
	virtual int32_t MouseDownInRowHeader(Frame&, int32_t, int32_t, const Mouse&, const Point&) { return kGridAnswerNotHandled; }
	virtual int32_t MouseDownInColFooter(Frame&, int32_t, int32_t, const Mouse&, const Point&) { return kGridAnswerNotHandled; }
	virtual int32_t MouseDownInForeColFooter(Frame&, int32_t, int32_t, const Mouse&, const Point&) { return kGridAnswerNotHandled; }
	virtual int32_t FindCursorInColHeader(Frame&, const Point&, int32_t&) { return kGridAnswerNotHandled; }
	virtual int32_t FindCursorInColFooter(Frame&, const Point&, int32_t&) { return kGridAnswerNotHandled; }
	virtual int32_t KeyDown(const ulmo::VKeyEvent&, bool&) { return kGridAnswerNotHandled; }
	virtual int32_t FocusLost(void*) { return kGridAnswerNotHandled; }

	// --- Scrolling and sizes
	virtual int32_t DidScroll(int32_t, int32_t) { return kGridAnswerNotHandled; }
	virtual int32_t ScrollLater(int32_t, int32_t, int32_t) { return kGridAnswerNotHandled; }
	virtual int32_t PaneScrollDone(double, double) { return kGridAnswerNotHandled; }
	virtual int32_t SizeChanged(double, double) { return kGridAnswerNotHandled; }
	// The rectangle's height becomes what the cell (column, display row) needs at the
	// rectangle's width.
	virtual int32_t MeasureCell(int32_t, int32_t, Rect&) { return kGridAnswerNotHandled; }
	// The width and height the cell (column, display row) needs at its column's width.
	virtual int32_t GetCellBestSize(int32_t, int32_t, double& outWidth, double& outHeight)
	{
		outWidth = outHeight = 0;
		return kGridAnswerNotHandled;
	}
	// The values of the expressions its styled-text cells show, or none.
	virtual ulmo::VDocCacheQzExp* GetExpressionCache() const { return nullptr; }
	virtual int32_t AllowsStyledTextTools(bool& outAllows)
	{
		outAllows = false;
		return kGridAnswerNotHandled;
	}
	// A message of a frame inside the grid view; a header's names its column (else 0).
	virtual int32_t FrameMessage(int32_t, int32_t) { return kGridAnswerNotHandled; }
	// The default row height changed.
	virtual int32_t RowsHeightChanged() { return kGridAnswerNotHandled; }
	// A cell's drop-down opened its list (the control given) or closed it (null).
	virtual int32_t SetOpenDropDown(VGridControl*) { return kGridAnswerNotHandled; }
	virtual int32_t InvalidateArea(const Rect&) { return kGridAnswerNotHandled; }
	virtual int32_t ViewColumnsInserted(int32_t, int32_t) { return kGridAnswerNotHandled; }
	virtual int32_t ViewColumnsDeleted(int32_t, int32_t) { return kGridAnswerNotHandled; }
	// A column moved from one position to another (1-based, the positions before the move).
	virtual int32_t ViewColumnMoved(int32_t, int32_t) { return kGridAnswerNotHandled; }

	// --- Services
	virtual int32_t LocalizeText(ulmo::VString&, void*) { return kGridAnswerNotHandled; }
	// A cell format (a named one, a reference) as the text the cells are formatted with.
	virtual int32_t ResolveCellFormat(ulmo::VString&, int32_t) { return kGridAnswerNotHandled; }
	virtual int32_t ResolveStyleSheetFont(const VGridFont&, ulmo::VString&, double&, int32_t&) { return kGridAnswerNotHandled; }
	virtual int32_t GetDatabase(VQzDatabase*&) { return kGridAnswerNotHandled; }
	// The choice list of that number (as GetChoiceListTree makes it), null for none.
	virtual int32_t GetChoiceList(int32_t, VTree*& outList)
	{
		outList = nullptr;
		return kGridAnswerNotHandled;
	}
	virtual int32_t HeaderHoverChanged(int32_t, int32_t) { return kGridAnswerNotHandled; }
	virtual int32_t SetTransparent(bool) { return kGridAnswerNotHandled; }
	virtual int32_t InvalidateOwner() { return kGridAnswerNotHandled; }
	virtual int32_t UpdateOwner() { return kGridAnswerNotHandled; }

	// --- Pre-press hooks: true when the controller took the press.
	virtual bool PreMouseDownInCell(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInForeColHeader(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInColHeader(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInAfterColHeader(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInRowHeader(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInForeColFooter(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInColFooter(Frame&, const Mouse&, const Point&) { return false; }
	virtual bool PreMouseDownInAfterColFooter(Frame&, const Mouse&, const Point&) { return false; }

	// Settings saved before version 1 are being loaded.
	virtual int32_t ConvertLegacySettings() { return kGridAnswerNotHandled; }
	virtual void SelectionLookChanged() {}
};
