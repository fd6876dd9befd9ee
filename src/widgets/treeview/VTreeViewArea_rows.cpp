// Tree view rows: the row height, the metrics, the geometry of each row, the paint with its
// row cache, drawing a row, tips and the lookups between rows, items and points.

#include "widgets/treeview/VTreeView.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VLookHelper.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"

#include <algorithm>
#include <cmath>
#include <memory>

using ulmo::VColor;
using ulmo::VFont;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Walks stop descending here: lists read from outside are capped at this nesting already.
constexpr int32_t kMaxRowWalkDepth = kMaxTreeNesting;

// Negative sizes become 0, so a view too narrow for a row's parts yields empty rectangles instead
// of reversed ones.
VRect RectOf(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	return VRect::FromSize(inX, inY, std::max(0, inWidth), std::max(0, inHeight));
}

// The text up to, not including, its first carriage return.
VString FirstLine(const VString& inText)
{
	ulmo::VIndex cr = inText.FindUniChar(u'\r');
	return cr > 0 ? inText.GetSubString(1, cr - 1) : inText;
}

// Two bits are read and others ignored: 3 gives bold italic, 4 gives plain.
uint32_t FontStyleOf(int32_t inStyle)
{
	uint32_t style = 0;
	if (inStyle & 1)
		style |= ulmo::kFontBold;
	if (inStyle & 2)
		style |= ulmo::kFontItalic;
	return style;
}

} // namespace

// --- Row height and layout

VFont VTreeViewArea::RetainFont(const VString& inName, int32_t inStyle, int32_t inSize) const
{
	// An empty name, a negative style and a size of 0 each stand for the view's own setting; a
	// size still 0 after that becomes 12.
	const VString& name = inName.IsEmpty() ? fFontName : inName;
	int32_t style = inStyle < 0 ? fFontStyle : inStyle;
	int32_t size = inSize == 0 ? fFontSize : inSize;
	if (size == 0)
		size = 12;
	// Rows ask for the same font again and again: the last one is kept.
	if (!fLastFont || fLastFontStyle != style || fLastFontSize != size || !fLastFontName.EqualToStringRaw(name)) {
		fLastFont = std::make_unique<VFont>(name.IsEmpty() ? VFont().GetFamily() : name, size, FontStyleOf(style));
		// The name asked for is kept, even when it is empty and the default family was used, so
		// the same request matches next time.
		fLastFontName = name;
		fLastFontStyle = style;
		fLastFontSize = size;
	}
	return *fLastFont;
}

// Name, style and size are chosen separately: each comes from the item when its flag is set,
// otherwise from the view.
VFont VTreeViewArea::RetainItemFont(const VTreeItem* inItem, double inScale) const
{
	VString name = (inItem && (inItem->GetFlags() & kTreeItemOwnFontName)) ? inItem->GetFontName() : fFontName;
	int32_t style = (inItem && (inItem->GetFlags() & kTreeItemOwnStyle)) ? inItem->GetStyle() : fFontStyle;
	int32_t size = (inItem && (inItem->GetFlags() & kTreeItemOwnFontSize)) ? inItem->GetFontSize() : fFontSize;
	if (size == 0)
		size = 12;
	if (inScale == 1.0)
		return RetainFont(name, style, size);
	VFont font = RetainFont(name, style, size);
	// A scaled font is built apart and not kept, so the unscaled one stays at hand for the next
	// row.
	return VFont(font.GetFamily(), font.GetSize() * inScale, font.GetStyle());
}

void VTreeViewArea::UpdateRowHeightFromFont(ulmo::VGraphicContext*)
{
	VFont font = RetainFont(VString(), -1, 0);
	// Rounded up before the margin is added: a line height of 13.2 gives 14 + 5 = 19.
	SetRowHeight(int32_t(std::ceil(font.GetLineHeight())) + 5);
}

// Takes the requested height but not less than the tree's line height: 19 asked with a line height
// of 24 gives 24.
void VTreeViewArea::SetRowHeight(int32_t inHeight)
{
	if (inHeight == fRowHeight)
		return;
	int32_t old = fRowHeight;
	fRowHeight = inHeight;
	if (VTree* tree = GetLinkedTree())
		fRowHeight = std::max(fRowHeight, tree->GetLineHeight());
	// Compared again after the raise. DoDraw asks for the font's height on each paint, and without
	// this check a tree with taller lines would be laid out anew every time.
	if (fRowHeight == old)
		return;
	if (fScrollView)
		fScrollView->SetVerticalScrollStep(fRowHeight);
	SetVerticalUnitSize(fRowHeight);
	Layout();
	MarkRowsStale();
}

// More than a getter: when the tree's line height has grown past the kept height, it takes that
// over and passes it on to the scrolling. It does not call Layout, which itself calls this.
int32_t VTreeViewArea::GetRowHeight()
{
	VTree* tree = GetLinkedTree();
	if (tree && tree->GetLineHeight() > fRowHeight) {
		fRowHeight = tree->GetLineHeight();
		if (fScrollView)
			fScrollView->SetVerticalScrollStep(fRowHeight);
		SetVerticalUnitSize(fRowHeight);
	}
	return fRowHeight;
}

// Adds to the caller's counters, which must start at 0. An expanded item with 2 children followed
// by a collapsed one with 3 gives 4 rows and 2 parents; with inForce it gives 7 rows.
void VTreeViewArea::CountRows(const VTree* inTree, int32_t& ioRows, int32_t& ioParents, bool inForce, int32_t inDepth) const
{
	if (!inTree || inDepth > kMaxRowWalkDepth || !HasStackForTreeWalk())
		return;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		++ioRows;
		if (!item->HasChildren())
			continue;
		++ioParents;
		// Collapsed children take no row unless forced. The lookups and the paint skip them in the
		// same way, which keeps the row numbers in agreement.
		if (inForce || !fExpansionState.IsCollapsed(item))
			CountRows(item->PeekSublist(), ioRows, ioParents, inForce, inDepth + 1);
	}
}

int32_t VTreeViewArea::CountVisibleRows(bool inForce, const VTree* inTree) const
{
	int32_t rows = 0, parents = 0;
	CountRows(inTree ? inTree : GetLinkedTree(), rows, parents, inForce);
	return rows;
}

// Sets the indentation and the size of the scrolled area from the rows shown now. It must run
// after the expansion changes, or the scroll range no longer fits the rows.
void VTreeViewArea::Layout()
{
	VTree* tree = GetLinkedTree();
	if (!tree) {
		SetVirtualSize(0, 0);
		return;
	}
	int32_t rows = 0, parents = 0;
	CountRows(tree, rows, parents, false);
	// A list without parents needs no expand boxes; a single parent gives every row room for one.
	// This is settled before the widest row is measured, because LayoutRow places the text after
	// the box.
	if (parents == 0) {
		fIndentationStep = 3;
		fBoxWidth = fBoxHeight = 0;
	} else {
		fIndentationStep = 15;
		fBoxWidth = fBoxHeight = 16;
	}
	SetVirtualSize(GetVirtualWidth(), double(GetRowHeight()) * rows);
	// With horizontal scrolling the area is at least as wide as the view and grows to the widest
	// measured row, unless the tree opts out of measuring.
	if (fScrollView && fScrollView->IsHScrollAllowed()) {
		int32_t width = int32_t(GetWidth());
		if (!tree->GetNoWidestRowMeasure()) {
			int32_t row = 0;
			width = ComputeWidestRow(tree, 0, row, width, true);
		}
		SetVirtualSize(width, GetVirtualHeight());
	}
}

int32_t VTreeViewArea::ComputeWidestRow(const VTree* inTree, int32_t inLevel, int32_t& ioRow, int32_t inWidth, bool inForce)
{
	if (!inTree || inLevel > kMaxRowWalkDepth || !HasStackForTreePaint())
		return inWidth;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		VTreeViewRow row;
		LayoutRow(item, inLevel, ++ioRow, row);
		// The full text counts here, not the part that fits, or the area could not grow to show
		// the rest.
		inWidth = std::max(inWidth, int32_t(row.fTextExtent.fRight));
		// Sublists are measured just under items whose expand mark is hidden. Other rows widen the
		// area when they are drawn, in DrawRowTexts.
		if (item->IsExpandMarkHidden() && item->HasChildren() && (inForce || !fExpansionState.IsCollapsed(item)))
			inWidth = ComputeWidestRow(item->PeekSublist(), inLevel + 1, ioRow, inWidth, inForce);
	}
	return inWidth;
}

ulmo::VTextMetrics VTreeViewArea::MeasureTextInFont(const VFont& inFont, const VString& inText) const
{
	// The paint library keeps the texts it laid out by font: the paint that draws the text
	// after this measure, and every later measure of it, finds it laid out.
	return inFont.MeasureText(inText);
}

void VTreeViewArea::MeasureItemText(VTreeItem* inItem, int32_t& outWidth, int32_t& outHeight, int32_t* outAdditionalWidth)
{
	VFont font = RetainItemFont(inItem, 1.0);
	ulmo::VTextMetrics metrics = MeasureTextInFont(font, inItem ? inItem->GetDisplayText() : VString());
	// Rounded up, since a width of 40.2 cut to 40 would leave the text too little room.
	outWidth = int32_t(std::ceil(metrics.fWidth));
	outHeight = int32_t(std::ceil(metrics.fHeight));
	if (outAdditionalWidth) {
		VString additional;
		*outAdditionalWidth = (inItem && inItem->GetAdditionalText(additional) && !additional.IsEmpty()) ? int32_t(std::ceil(MeasureTextInFont(font, additional).fWidth)) : 0;
	}
}

bool VTreeViewArea::IsActiveRow() const
{
	return IsActive() && fScrollView && fScrollView->IsOnDuty();
}

// Computes a row's rectangles in the coordinates of the whole scrolled content, not of the window.
// From the left come the indentation, the expand box, the icon, a gap of 2 and the text.
void VTreeViewArea::LayoutRow(VTreeItem* inItem, int32_t inLevel, int32_t inRow, VTreeViewRow& outRow)
{
	int32_t height = GetRowHeight();
	outRow.fActive = IsActiveRow();
	outRow.fSelected = fSelection.Contains(inItem);
	outRow.fRight = int32_t(GetWidth() + GetVirtualX() - 1);
	outRow.fIndentation = inLevel * fIndentationStep;
	outRow.fTop = (inRow - 1) * height;
	outRow.fLevel = inLevel;
	outRow.fRowNumber = inRow;
	// With a height of 19, row 3 starts at 38 and its middle is 47.5; a box 16 high then starts at
	// 39.5, cut to 39.
	double middle = outRow.fTop + height * 0.5;
	int32_t indent = outRow.fIndentation;
	outRow.fRowRect = RectOf(0, outRow.fTop, outRow.fRight, height);
	outRow.fIndentedRect = RectOf(indent, outRow.fTop, outRow.fRight - indent, height);
	outRow.fBoxRect = RectOf(indent, int32_t(middle - fBoxHeight / 2.0), fBoxWidth, fBoxHeight);
	int32_t iconWidth = 0, iconHeight = 0;
	GetIconSize(inItem, iconWidth, iconHeight);
	outRow.fIconRect = RectOf(indent + fBoxWidth, int32_t(middle - iconHeight / 2.0), iconWidth, iconHeight);
	// At level 2 with steps of 15, a box of 16 and an icon of 16, the text starts at 30 + 16 + 16
	// + 2 = 64.
	int32_t textX = indent + fBoxWidth + iconWidth + 2;
	outRow.fTextArea = RectOf(textX, outRow.fTop, outRow.fRight - textX, height);
	int32_t textWidth = 0, textHeight = 0, additionalWidth = 0;
	// Rows are also laid out outside a paint, for a click or a scroll, so the measuring brackets
	// its own use of a context.
	BeginUsingContext(true);
	MeasureItemText(inItem, textWidth, textHeight, &additionalWidth);
	EndUsingContext();
	outRow.fTextExtent = RectOf(textX, outRow.fTop, textWidth, height);
	outRow.fAdditionalWidth = additionalWidth;
	outRow.fTextRect = outRow.fTextArea;
	outRow.fAvailableTextRect = outRow.fTextArea;
	VTree* list = inItem ? inItem->GetParentTreeBorrowed() : nullptr;
	// A list with its own draw procedure keeps the whole text area, as the procedure decides what
	// goes there.
	if (!(list && list->GetRowDrawProc())) {
		if (additionalWidth == 0) {
			if (outRow.fTextRect.GetWidth() > textWidth)
				outRow.fTextRect = RectOf(textX, outRow.fTop, textWidth, height);
		} else {
			// The additional text keeps its width plus a gap of 3. In an area 200 wide with 40
			// taken, 157 remain, and a text 180 wide is cut to that and marked truncated below.
			int32_t w = std::max(0, int32_t(outRow.fTextArea.GetWidth()) - additionalWidth - 3);
			outRow.fAvailableTextRect = RectOf(textX, outRow.fTop, w, height);
			outRow.fTextRect = RectOf(textX, outRow.fTop, std::min(w, textWidth), height);
		}
	}
	// GetTipAtPoint reads this to offer the full text as a tip.
	outRow.fTruncated = outRow.fTextExtent.GetWidth() > outRow.fTextRect.GetWidth();
	outRow.fMiddle = { double(int32_t(outRow.fIconRect.fLeft)), double(int32_t(middle)) };
	outRow.fItem = VRefPtr<VTreeItem>(inItem);
	outRow.fView = this;
	// Empty until BeginEdit or FitEditorToText stores a rectangle; HitTest skips an empty one.
	outRow.fEditorRect = VRect();
}

// Uses the stored row when allowed and found, otherwise finds the item's row by walking the list.
// Items that are not shown have row 0, which places them just above the first row.
void VTreeViewArea::LayoutRowOfItem(VTreeItem* inItem, VTreeViewRow& outRow, bool inUseStored)
{
	if (inUseStored && IsRowCacheUsable() && FindStoredRow(inItem, outRow))
		return;
	int32_t level = 0;
	int32_t row = GetRowOfItem(inItem, &level);
	LayoutRow(inItem, level, row, outRow);
}

// --- Paint

void VTreeViewArea::DoDraw()
{
	ulmo::VGraphicContext* context = BeginUsingContext(false);
	// Comes before the layout check and the rows: a new height lays the view out again and marks
	// the stored rows stale.
	UpdateRowHeightFromFont(context);
	VTree* tree = GetLinkedTree();
	if (tree) {
		if (fLayoutStale) {
			Layout();
			fLayoutStale = false;
			// The stored rows still have positions from before the layout, so they must not be
			// drawn again.
			MarkRowsStale();
		}
		if (!fRowCacheEnabled || fRowsStale) {
			fRows.clear();
			PaintTopLevel(tree);
		} else {
			bool active = IsActiveRow();
			for (VTreeViewRow& stored : fRows) {
				// The active state can change without the rows becoming stale, so it is refreshed
				// here; DrawRow does the same for the selection.
				stored.fActive = active;
				DrawRow(stored);
			}
		}
		// Cleared after the paint, because PaintItem stores rows just while this is set.
		fRowsStale = false;
		// Drawn last, so that the editor lies over its row.
		DrawEditor();
	}
	EndUsingContext();
}

// Counts an item and its shown descendants into ioRow and draws those in sight. False tells the
// callers to stop, as the rows from here on lie below the visible part.
bool VTreeViewArea::PaintItem(VTreeItem* inItem, int32_t inLevel, int32_t& ioRow, int32_t inDepth)
{
	int32_t height = fRowHeight;
	int32_t top = int32_t(GetVirtualY());
	// The rows below the visible part are neither laid out nor drawn: the walk ends there.
	if (ioRow * height > top + int32_t(GetHeight()))
		return false;
	bool collapsed = fExpansionState.IsCollapsed(inItem);
	++ioRow;
	// Rows above the visible part are counted but not laid out. With rows 20 high and 100 to 300
	// visible, rows 5 to 16 are drawn.
	if (ioRow * height >= top) {
		VTreeViewRow row;
		LayoutRow(inItem, inLevel, ioRow, row);
		row.fCollapsed = collapsed;
		if (fRowCacheEnabled && fRowsStale)
			fRows.push_back(row);
		DrawRow(row);
	}
	// The children are walked even when their parent was above the visible part, since they may
	// reach into it.
	return collapsed || !inItem->HasChildren() || PaintRows(inItem->PeekSublist(), inLevel + 1, ioRow, inDepth + 1);
}

bool VTreeViewArea::PaintRows(const VTree* inTree, int32_t inLevel, int32_t& ioRow, int32_t inDepth)
{
	// True here: a sublist that is skipped must not end the paint of the items after it.
	if (!inTree || inDepth > kMaxRowWalkDepth || !HasStackForTreePaint())
		return true;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (!PaintItem(item, inLevel, ioRow, inDepth))
			return false;
	}
	return true;
}

void VTreeViewArea::PaintTopLevel(const VTree* inTree)
{
	// The rows above a top-level item, noted every kRowCheckpointStep items as paints pass
	// them: a paint further down starts at the last one above the visible part instead of
	// counting every row above it. Any change of the list, the expansion or the row height
	// drops them.
	const int32_t count = inTree->GetCount();
	if (fCheckpointTree != inTree || fCheckpointGeneration != fExpansionState.GetGeneration() || fCheckpointCount != count || fCheckpointHeight != fRowHeight) {
		fCheckpoints.clear();
		fCheckpointTree = inTree;
		fCheckpointGeneration = fExpansionState.GetGeneration();
		fCheckpointCount = count;
		fCheckpointHeight = fRowHeight;
	}
	const int32_t top = int32_t(GetVirtualY());
	int32_t first = 1, row = 0;
	// The checkpoints are in ascending order. With rows 20 high, a top of 1000 and 0, 30 and 70
	// rows above, they lie at 0, 600 and 1400, and the paint starts at the second with 30 rows
	// counted.
	for (const RowCheckpoint& checkpoint : fCheckpoints) {
		if (checkpoint.fRowsAbove * fRowHeight >= top)
			break;
		first = checkpoint.fItem;
		row = checkpoint.fRowsAbove;
	}
	for (int32_t i = first; i <= count; ++i) {
		// Noted before PaintItem counts the item, so row holds just the rows above it. The test
		// against the last entry keeps the order and avoids duplicates when a paint starts at a
		// known checkpoint.
		if ((i - 1) % kRowCheckpointStep == 0 && (fCheckpoints.empty() || fCheckpoints.back().fItem < i))
			fCheckpoints.push_back(RowCheckpoint{ i, row });
		if (!PaintItem(inTree->PeekItem(i), 0, row, 0))
			return;
	}
}

// Paints from back to front: background, expand mark, icon, text, and last the frame of a drag. It
// does nothing without a paint context, an item or a linked tree.
void VTreeViewArea::DrawRow(VTreeViewRow& ioRow)
{
	ulmo::VGraphicContext* context = GetPaintContext();
	VTreeItem* item = ioRow.fItem.Get();
	VTree* tree = GetLinkedTree();
	if (!context || !item || !tree)
		return;
	bool separator = false;
	if (ulmo::VValueBag* bag = item->GetBag()) {
		ulmo::sLONG value = 0;
		separator = bag->GetLong(ulmo::VValueBag::StKey("Qz_separator"), value) && value == 1;
	}
	VRefPtr<VTreeItem> editedItem = tree->GetEditedItem();
	bool edited = editedItem.Get() == item;
	bool hovered = fHoverItem.Get() == item;
	// Read anew, since a row from the cache may predate the current selection.
	ioRow.fSelected = fSelection.Contains(item);

	VRect full = ioRow.fRowRect;
	full.fLeft = 1;
	// The background covers the full scrolled width, so it has no end when the view is scrolled
	// sideways.
	if (GetVirtualWidth() > full.fRight)
		full.fRight = GetVirtualWidth();
	if (ioRow.fSelected) {
		// A selected separator is highlighted across its text area and not the full row.
		VRect area = separator ? ioRow.fTextArea : full;
		ulmo::VLookHelper::DrawItemBackground(*context, ioRow.fActive ? ulmo::kPaintStatusActive : ulmo::kPaintStatusNormal, FrameToHwnd(area));
	} else if (hovered) {
		ulmo::VLookHelper::DrawItemBackground(*context, ulmo::kPaintStatusHover, FrameToHwnd(full));
	}

	bool hasMark = !item->IsExpandMarkHidden() && (item->HasChildren() || item->IsExpandMarkForced());
	// The system's mark serves when the tree sets no expand icon and its appearance is 0 or 2;
	// otherwise the next block draws a picture.
	if (hasMark && tree->GetExpandIcon() == 0 && (tree->GetAppearance() == 0 || tree->GetAppearance() == 2)) {
		bool overBox = hovered && fHoverPart == kTreeRowBox;
		ulmo::sLONG state = ioRow.fCollapsed ? (overBox ? ulmo::kPaintStatusHover : ulmo::kPaintStatusNormal) : (overBox ? ulmo::kPaintStatusHoverActive : ulmo::kPaintStatusActive);
		ulmo::VLookHelper::DrawCollapseExpand(*context, state, FrameToHwnd(ioRow.fBoxRect), ioRow.fSelected, ioRow.fActive);
	}
	if (hasMark && !(tree->GetExpandIcon() == 0 && (tree->GetAppearance() == 0 || tree->GetAppearance() == 2))) {
		// The reference names the collapsed picture and the next number the expanded one: 140 and
		// 141 for appearance 1, or the tree's own icon and its successor.
		int32_t collapsed = tree->GetExpandIcon() != 0 ? tree->GetExpandIcon() : tree->GetAppearance() == 1 ? 140 : 0;
		ulmo::VPicture mark = GetExpandMarkPicture(ioRow.fCollapsed ? collapsed : collapsed + 1);
		// Tested on the collapsed reference, because with 0, meaning no picture, the expanded one
		// would be 1 and look valid.
		if (collapsed != 0 && !mark.IsEmpty())
			(void)context->DrawPicture(mark, FrameToHwnd(ioRow.fBoxRect));
	}
	if (VQzPictureProxy* icon = item->GetIconProxy(); icon && !icon->GetPicture().IsEmpty() && !ioRow.fIconRect.IsEmpty())
		(void)context->DrawPicture(icon->GetPicture(), FrameToHwnd(ioRow.fIconRect));

	// The tree's draw procedure replaces the text and the separator line, while background, mark
	// and icon are already painted.
	if (tree->GetRowDrawProc()) {
		tree->GetRowDrawProc()(&ioRow, item, ioRow.fRowNumber);
	} else if (separator) {
		SetLineColor(ulmo::kBlackColor);
		DrawLine({ ioRow.fTextArea.fLeft, ioRow.fMiddle.fY }, { ioRow.fTextArea.fRight, ioRow.fMiddle.fY });
	} else {
		DrawRowTexts(ioRow, edited);
	}
	if (fDragOverItem.Get() == item) {
		SetLineColor(VColor{ 0, 0, 128, 255 });
		FrameRect(ioRow.fTextRect);
	}
}

void VTreeViewArea::DrawRowTexts(VTreeViewRow& ioRow, bool inEdited)
{
	VTreeItem* item = ioRow.fItem.Get();
	bool edited = inEdited;
	VString text = FirstLine(item->GetDisplayText());
	// 0 means the view's text colour, so black has its own value, -1; other values are taken as
	// RGB.
	VColor colour = item->GetColor() == 0 ? fTextColor : item->GetColor() == -1 ? ulmo::kBlackColor : VColor::FromRGB(uint32_t(item->GetColor()));
	// Where the item has no setting of its own, an empty name, -1 and 0 are passed on, which
	// RetainFont reads as the view's settings.
	VString name = (item->GetFlags() & kTreeItemOwnFontName) ? item->GetFontName() : VString();
	int32_t style = (item->GetFlags() & kTreeItemOwnStyle) ? item->GetStyle() : -1;
	int32_t size = (item->GetFlags() & kTreeItemOwnFontSize) ? item->GetFontSize() : 0;
	// The editor draws the text of the edited item, so drawing it here too would show it twice.
	if (!edited) {
		VRect box = ioRow.fTextExtent;
		// Cut to the available width, which leaves the right end free for the additional text.
		box.fRight = box.fLeft + std::min(box.GetWidth(), ioRow.fAvailableTextRect.GetWidth());
		ioRow.DrawText(box, text, colour, name, style, size, ioRow.fSelected, ioRow.fActive, true);
	}
	// A row wider than the area extends it as it is drawn, which covers rows that Layout did not
	// measure.
	if (ioRow.fTextExtent.fRight > int32_t(GetVirtualWidth()))
		SetVirtualSize(ioRow.fTextExtent.fRight, GetVirtualHeight());
	VString additional;
	if (item->GetAdditionalText(additional) && !additional.IsEmpty())
		ioRow.DrawText(ioRow.fTextArea, additional, colour, name, style, size, ioRow.fSelected && !edited, ioRow.fActive, false);
}

// --- Row services

int32_t VTreeViewRow::HitTest(const VPoint& inPoint) const
{
	// The order settles overlaps: the editor lies over the text area, so it must be tested first,
	// and the row rectangle, which spans the other parts, comes last.
	if (fBoxRect.Contains(inPoint))
		return kTreeRowBox;
	if (fIconRect.Contains(inPoint))
		return kTreeRowIcon;
	if (fEditorRect.GetWidth() != 0 && fEditorRect.GetHeight() != 0 && fEditorRect.Contains(inPoint))
		return kTreeRowEditor;
	if (fTextArea.Contains(inPoint))
		return kTreeRowText;
	if (fRowRect.Contains(inPoint))
		return kTreeRowRest;
	return kTreeRowNone;
}

void VTreeViewRow::DrawText(const VRect& inRect, const VString& inText, const VColor& inColor, const VString& inFontName, int32_t inStyle, int32_t inSize, bool inHighlight, bool inActive, bool inLeftAligned) const
{
	if (!fView)
		return;
	// The view's drawing colour, not the tree view's text colour setting of the same name.
	ulmo::VView& view = *fView;
	// A highlighted row takes its colour from the platform's look, so an item's own colour shows
	// just while it is not highlighted.
	view.SetTextColor(inHighlight ? ulmo::VLookHelper::GetItemTextColor(inActive ? ulmo::kPaintStatusActive : ulmo::kPaintStatusNormal) : inColor);
	view.SetFont(fView->RetainFont(inFontName, inStyle, inSize));
	view.DrawTextBox(inText, inLeftAligned ? ulmo::VView::kAlignLeft : ulmo::VView::kAlignRight, 1, inRect, 1025);
}

// Without a view both arguments keep the values they came in with.
void VTreeViewRow::MeasureText(int32_t& ioWidth, int32_t& ioHeight, const VString& inText, const VString& inFontName, int32_t inStyle, int32_t inSize) const
{
	if (!fView)
		return;
	ulmo::VTextMetrics metrics = fView->RetainFont(inFontName, inStyle, inSize).MeasureText(inText);
	ioWidth = int32_t(metrics.fWidth);
	ioHeight = int32_t(metrics.fHeight);
}

void VTreeViewRow::ToWindowPoint(int32_t& ioX, int32_t& ioY) const
{
	if (!fView)
		return;
	VPoint origin = fView->FrameToHwnd(VPoint{ 0, 0 });
	ioX = int32_t(origin.fX);
	ioY = int32_t(origin.fY);
}

// --- Lookups

bool VTreeViewArea::GetItemAtRowFrom(const VTree* inTree, int32_t& ioRow, int32_t inTarget, VRefPtr<VTreeItem>& outItem, int32_t inDepth) const
{
	if (!inTree || inDepth > kMaxRowWalkDepth || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		// One counter runs through all levels and is raised before the comparison, which numbers
		// the rows from 1 in the order they are painted.
		if (++ioRow == inTarget) {
			outItem = VRefPtr<VTreeItem>(item);
			return true;
		}
		if (item->HasChildren() && !fExpansionState.IsCollapsed(item) && GetItemAtRowFrom(item->PeekSublist(), ioRow, inTarget, outItem, inDepth + 1))
			return true;
	}
	return false;
}

VRefPtr<VTreeItem> VTreeViewArea::GetItemAtRow(int32_t inRow) const
{
	VRefPtr<VTreeItem> found;
	int32_t row = 0;
	// 0 is what GetRowOfItem returns for an item it cannot find, so no walk is needed for it.
	if (inRow >= 1)
		GetItemAtRowFrom(GetLinkedTree(), row, inRow, found, 0);
	return found;
}

bool VTreeViewArea::GetRowOfItemFrom(const VTree* inTree, int32_t inLevel, int32_t& ioRow, const VTreeItem* inItem, int32_t* outLevel, int32_t inDepth) const
{
	if (!inTree || inDepth > kMaxRowWalkDepth || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		++ioRow;
		if (item == inItem) {
			if (outLevel)
				*outLevel = inLevel;
			return true;
		}
		if (item->HasChildren() && !fExpansionState.IsCollapsed(item) && GetRowOfItemFrom(item->PeekSublist(), inLevel + 1, ioRow, inItem, outLevel, inDepth + 1))
			return true;
	}
	return false;
}

// The reverse of GetItemAtRow. The result is 0, with level 0, for a null item or one inside a
// collapsed parent.
int32_t VTreeViewArea::GetRowOfItem(const VTreeItem* inItem, int32_t* outLevel) const
{
	int32_t row = 0;
	if (outLevel)
		*outLevel = 0;
	if (!inItem || !GetRowOfItemFrom(GetLinkedTree(), 0, row, inItem, outLevel, 0))
		return 0;
	return row;
}

bool VTreeViewArea::GetItemAtYFrom(const VTree* inTree, int32_t inLevel, int32_t& ioRow, double inY, VRefPtr<VTreeItem>& outItem, int32_t& outLevel, int32_t inDepth) const
{
	if (!inTree || inDepth > kMaxRowWalkDepth || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		++ioRow;
		// Both ends count, and the walk meets the upper row first: with rows 20 high, 20 belongs
		// to row 1 and 20.5 to row 2.
		if ((ioRow - 1) * double(fRowHeight) <= inY && inY <= ioRow * double(fRowHeight)) {
			outItem = VRefPtr<VTreeItem>(item);
			outLevel = inLevel;
			return true;
		}
		if (item->HasChildren() && !fExpansionState.IsCollapsed(item) && GetItemAtYFrom(item->PeekSublist(), inLevel + 1, ioRow, inY, outItem, outLevel, inDepth + 1))
			return true;
	}
	return false;
}

// Tries the stored rows first and walks the list for heights they do not cover. Without a match
// the item is null and row and level are 0.
VRefPtr<VTreeItem> VTreeViewArea::GetItemAtY(const VTree* inTree, int32_t& outLevel, int32_t& outRow, double inY) const
{
	outLevel = 0;
	outRow = 0;
	if (!inTree)
		return VRefPtr<VTreeItem>();
	if (IsRowCacheUsable()) {
		// The x lies just inside the visible left edge, so that the hit test depends on the height
		// alone.
		VPoint point{ GetVirtualX() + 1, inY };
		for (const VTreeViewRow& row : fRows) {
			if (row.fItem && row.HitTest(point) != kTreeRowNone) {
				outLevel = row.fLevel;
				outRow = row.fRowNumber;
				return row.fItem;
			}
		}
	}
	VRefPtr<VTreeItem> found;
	int32_t row = 0;
	// Rows without height would all lie at 0, and the first would match there, so the walk needs a
	// positive height.
	if (fRowHeight > 0 && GetItemAtYFrom(inTree, 0, row, inY, found, outLevel, 0))
		outRow = row;
	return found;
}

int32_t VTreeViewArea::FindRowAtPoint(const VPoint& inPoint, VTreeViewRow& outRow) const
{
	// Stale rows may have old positions. The caller gets no hit and has to look the item up in the
	// list.
	if (fRowsStale)
		return kTreeRowNone;
	for (const VTreeViewRow& row : fRows) {
		if (!row.fItem)
			continue;
		if (int32_t part = row.HitTest(inPoint)) {
			outRow = row;
			return part;
		}
	}
	return kTreeRowNone;
}

// Hands out a copy, so changes to it take effect just when they are passed back through StoreRow.
bool VTreeViewArea::FindStoredRow(const VTreeItem* inItem, VTreeViewRow& outRow) const
{
	if (fRowsStale)
		return false;
	for (const VTreeViewRow& row : fRows) {
		if (row.fItem.Get() == inItem) {
			outRow = row;
			return true;
		}
	}
	return false;
}

// Replaces a row that is already stored and adds none. While the rows are stale the change is
// dropped, as the next paint starts them afresh.
void VTreeViewArea::StoreRow(const VTreeItem* inItem, const VTreeViewRow& inRow)
{
	if (fRowsStale)
		return;
	for (VTreeViewRow& row : fRows) {
		if (row.fItem.Get() == inItem) {
			row = inRow;
			return;
		}
	}
}

void VTreeViewArea::ScrollToRow(int32_t inRow, bool inToTop)
{
	// The pending layout is done first, so that the scroll range already includes rows that have
	// just been expanded.
	if (fLayoutStale) {
		Layout();
		fLayoutStale = false;
		MarkRowsStale();
	}
	if (inRow == -1)
		inRow = GetRowOfItem(fSelection.GetLastItem().Get());
	int32_t height = GetRowHeight();
	if (height <= 0 || !fScrollView)
		return;
	int32_t vy = int32_t(GetVirtualY());
	int32_t h = int32_t(GetHeight());
	int32_t bottom = inRow * height;
	int32_t top = bottom - height;
	bool scroll = true;
	int32_t n = 0;
	// Rounded away from 0 so the row comes fully into view. With rows 20 high and 110 to 310
	// visible, row 18 ends at 360, and 50 / 20 = 2.5 becomes 3 rows down. Row 3 starts at 40, and
	// -3.5 becomes 4 rows up.
	if (bottom > vy + h)
		n = int32_t(std::ceil(double(inToTop ? top - vy : bottom - h - vy) / height));
	else if (top <= vy)
		n = int32_t(std::floor(double(top - vy) / height));
	else if (inToTop)
		n = (top - vy) / height;
	else
		scroll = false;
	if (scroll)
		fScrollView->Scroll(1, 0, n, true);
	AdjustScrollerState(true, false);
}

// An item's own tip comes first, then the full text of a truncated row; text that fits gets none.
// The item is remembered so that DoMouseMoved keeps the tip open over it.
bool VTreeViewArea::GetTipAtPoint(const VPoint& inPoint, VRect& outRect, VString& outText)
{
	// The rows are kept in content coordinates, so the scroll position is added before the hit
	// test.
	VPoint point{ inPoint.fX + GetVirtualX(), inPoint.fY + GetVirtualY() };
	for (const VTreeViewRow& row : fRows) {
		if (!row.fItem || row.HitTest(point) != kTreeRowText)
			continue;
		if (!row.fItem->GetTip(outText)) {
			if (!row.fTruncated) {
				fTipItem = nullptr;
				return false;
			}
			outText = row.fItem->GetDisplayText();
		}
		outRect = row.fTextExtent;
		fTipItem = row.fItem;
		return true;
	}
	return false;
}

// --- Pictures

void VTreeViewArea::GetIconSize(const VTreeItem* inItem, int32_t& outWidth, int32_t& outHeight) const
{
	// An item without a picture keeps 0 by 0, so its text starts right after the expand box and
	// the gap.
	outWidth = outHeight = 0;
	VQzPictureProxy* proxy = inItem ? inItem->GetIconProxy() : nullptr;
	if (!proxy || proxy->GetPicture().IsEmpty())
		return;
	const ulmo::VPicture& picture = proxy->GetPicture();
	// Decoding gives the size: once per picture data (composed pictures are measured anew).
	const void* key = picture.GetData();
	if (key) {
		auto found = fIconSizes.find(key);
		if (found != fIconSizes.end()) {
			outWidth = found->second.fWidth;
			outHeight = found->second.fHeight;
			return;
		}
	}
	double width = 0, height = 0;
	if (!picture.GetNaturalSize(width, height))
		return;
	outWidth = int32_t(width);
	outHeight = int32_t(height);
	if (key) {
		// A full table is emptied as a whole, which bounds its size; the icons still in use are
		// simply measured again.
		if (fIconSizes.size() >= kMaxIconSizes)
			fIconSizes.clear();
		fIconSizes[key] = IconSize{ picture, outWidth, outHeight };
	}
}

ulmo::VPicture VTreeViewArea::GetExpandMarkPicture(int32_t inReference) const
{
	if (inReference == 0)
		return ulmo::VPicture();
	const MarkPicture& kept = fMarkPictures[uint32_t(inReference) & 1];
	// An empty picture is kept as well, so a reference that leads nowhere is not looked up again
	// on each paint.
	if (kept.fReference == inReference)
		return kept.fPicture;
	ulmo::VPicture picture;
	// The upper 16 bits give the kind and the lower 16 the number: 0x2008C is kind 2, number 140.
	const uint32_t kind = uint32_t(inReference) >> 16;
	const ulmo::sLONG number = ulmo::sLONG(uint32_t(inReference) & 0xFFFF);
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	// The view's own database comes before that of the linked tree. Without either, the picture
	// stays empty.
	VQzDatabase* database = fDatabase ? fDatabase : (GetLinkedTree() ? GetLinkedTree()->GetDatabase() : nullptr);
	const ISpecialFolderDatabase* pictures = services && database ? services->GetPictureDatabase(database) : nullptr;
	VQzPictureManager* manager = pictures ? pictures->GetPictureManager() : nullptr;
	// Kind 0 and 1 name the PICT cache's pictures, kind 2 the picture library's.
	if (manager && (kind == 0 || kind == 1))
		manager->GetPictPicture(number, picture, nullptr);
	else if (kind == 2 && services && database)
		if (std::unique_ptr<VQzPictureProxy> proxy(services->GetLibraryPictureProxy(database, number)); proxy)
			picture = proxy->GetPicture();
	// The collapsed and the expanded references differ by one: each has its own slot.
	fMarkPictures[uint32_t(inReference) & 1] = MarkPicture{ inReference, picture };
	return picture;
}
