// The list box's clicks, keys and cell entry: the row selection a click or an arrow key
// makes, the click that opens a cell once the double-click time has passed, the in-cell
// editor's keys (Tab and Return between cells, Escape) and the storing of what was typed.

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridInputMSContextMenu.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/GridClickClock.h"
#include "forms/listbox/gridview/VGridEventRecorder.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridTreeItem.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "platform/base/VCompareOptions.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace ulmo;

namespace {

constexpr int32_t kFormEventAfterKeystroke = 28;
constexpr int32_t kFormEventBeforeDataEntry = 41;
constexpr int32_t kFormEventDeleteAction = 58;
constexpr int32_t kFormEventExpand = 43;
constexpr int32_t kFormEventCollapse = 44;
// The frame message a frame sends when it takes the focus from the cell's editor.
constexpr int32_t kGridMessageEndEntry = 1;
// The narrowest a column fitted to its cells gets.
constexpr int32_t kFittedColumnMinimum = 10;
// The frame message that stops the grid view's own handling.
constexpr int32_t kGridMessageIgnore = 20003;

// Control and Command count alike here, so either one toggles a row and keeps Return from ending
// an entry.
bool IsShortcut(uint32_t inModifiers) { return (inModifiers & (kControlKey | kCommandKey)) != 0; }

} // namespace

// --- Rows

bool VFormGrid::IsRowSelectable(int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	// The range test comes first so that the later calls get existing rows; callers may pass 0 or
	// a row past the end. The grid view is asked by data row, the other tests by display row.
	return inRow >= 1 && inRow <= GetDisplayRowCount() && IsRowVisible(inRow) && !IsBreakRow(inRow) && grid && grid->IsRowSelectable(DisplayRowToDataRow(inRow));
}

// Without a grid view a row counts as enabled, whereas IsRowSelectable answers false in that case.
bool VFormGrid::IsRowEnabled(int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	return !grid || grid->IsRowEnabled(DisplayRowToDataRow(inRow));
}

// Tries inStart itself first, then moves one row at a time. With 5 rows, starting at 4 forwards
// and only row 2 selectable, it tries 4, 5, 1 and 2 when inWrap is set, and gives up after 5 when
// it is not. outRow is -1 when nothing is found.
bool VFormGrid::FindSelectableRow(int32_t inStart, int32_t& outRow, bool inBackwards, bool inWrap)
{
	outRow = -1;
	const int32_t count = GetDisplayRowCount();
	if (count <= 0)
		return false;
	// One round over the rows at most: a start row that is no row any more ends the walk too.
	int32_t row = inStart;
	for (int32_t step = 0; step <= count; ++step) {
		if (IsRowSelectable(row)) {
			outRow = row;
			return true;
		}
		row += inBackwards ? -1 : 1;
		if (row < 1 || row > count) {
			if (!inWrap)
				return false;
			row = inBackwards ? count : 1;
		}
		// Back at the start after a full round. A start outside 1 to count is never met again, and
		// then the step limit ends the loop.
		if (row == inStart)
			return false;
	}
	return false;
}

// Keeps the display number and the data number of the current row in step; set them through here
// rather than one by one. Zero or less means no current row and gives data row 0.
void VFormGrid::SetCurrentRowNumbers(int32_t inDisplayRow)
{
	fCurrentDisplayRow = inDisplayRow;
	fCurrentDataRow = inDisplayRow > 0 ? DisplayRowToDataRow(inDisplayRow) : 0;
}

void VFormGrid::SetCurrentCell(int32_t inColumn, int32_t inRow, bool inNotify)
{
	// The cell is recorded before SetCurrentRow runs, so code reached from that call already reads
	// the new cell.
	fCurrentCellColumn = inColumn;
	fCurrentCellRow = inRow;
	SetCurrentRow(inRow, inNotify);
}

// Applies a plain, toggling or extending click to the row selection. Callers use the result to
// decide whether to raise the selection change event. False does not mean that nothing happened: a
// plain click on the one selected row still moves the anchor and the current row.
bool VFormGrid::ClickRow(int32_t inRow, int32_t inModifier, bool inNotify, bool inShownOnly)
{
	const VGridView* grid = GetGridView();
	if (!grid || GetDisplayRowCount() == 0 || !IsRowSelectable(inRow))
		return false;
	int32_t modifier = inModifier;
	switch (grid->GetCellSelectionMode()) {
	case kCellSelectionSingle:
		// In single selection a toggle can only take the selected row out. A toggle on another
		// row, or an extend, becomes a plain click, so no second row is added.
		if (modifier == kGridClickToggle && IsRowSelected(inRow)) {
			SelectRows(inRow, 1, kGridRowRemove, inNotify);
			return true;
		}
		modifier = kGridClickPlain;
		break;
	case kCellSelectionMultiple: break;
	default: return false;
	}
	switch (modifier) {
	case kGridClickToggle:
		if (IsRowSelected(inRow)) {
			SelectRows(inRow, 1, kGridRowRemove, inNotify);
			return true;
		}
		SelectRows(inRow, 1, kGridRowAdd, inNotify);
		// Adding a row makes it the anchor for the next extend; the removal above leaves the
		// anchor and the current row where they were.
		fAnchorRow = inRow;
		SetCurrentRowNumbers(inRow);
		return true;
	case kGridClickExtend: {
		// With no anchor yet the range starts at the first selectable row: if that is row 1,
		// extending to row 5 takes rows 1 to 5.
		if (fAnchorRow < 1) {
			int32_t first = 0;
			fAnchorRow = FindSelectableRow(1, first, false, false) ? first : inRow;
		}
		const int32_t low = std::min(fAnchorRow, inRow), high = std::max(fAnchorRow, inRow);
		bool first = true;
		// The range is selected in runs because rows that may not be taken can lie inside it.
		// Anchor 2, click on 8 and a break row at 5 give rows 2 to 4, replacing the old selection,
		// then rows 6 to 8, added to it. The anchor does not move, so the next extend measures
		// from row 2 again.
		for (int32_t row = low; row <= high;) {
			// With inShownOnly the run takes selectable rows, which leaves out hidden ones;
			// without it only break rows are skipped.
			const auto takes = [&](int32_t inAt) { return inShownOnly ? IsRowSelectable(inAt) : !IsBreakRow(inAt); };
			if (!takes(row)) {
				++row;
				continue;
			}
			int32_t end = row;
			while (end + 1 <= high && takes(end + 1))
				++end;
			SelectRows(row, end - row + 1, first ? kGridRowReplace : kGridRowAdd, inNotify);
			first = false;
			row = end + 1;
		}
		SetCurrentRowNumbers(inRow);
		return !first;
	}
	case kGridClickPlain:
		fAnchorRow = inRow;
		SetCurrentRowNumbers(inRow);
		// Tested after the anchor and current row have moved: a click on the one selected row
		// updates both but reports no change of selection.
		if (CountSelectedRows() == 1 && IsRowSelected(inRow))
			return false;
		SelectRows(inRow, 1, kGridRowReplace, inNotify);
		return true;
	default: return false;
	}
}

void VFormGrid::SelectRowAlone(int32_t inRow)
{
	// A row that cannot be selected is not scrolled to either. ClickRow's answer is dropped, so
	// this method does not itself call RaiseSelectionChange.
	if (!IsRowSelectable(inRow))
		return;
	(void)ClickRow(inRow, kGridClickPlain, true, true);
	(void)RevealCell(inRow, false, 0);
}

void VFormGrid::RaiseSelectionChange() { (void)SignalEvent(kFormEventSelectionChange); }

int32_t VFormGrid::RaiseColumnEvent(int32_t inEvent, int32_t inColumn)
{
	// The previous column is put back afterwards because events can nest: if a handler for column
	// 2 causes an event for column 5, the outer handler finds 2 again when that one returns.
	const int32_t previous = std::exchange(fEventColumn, inColumn);
	const int32_t result = SignalEvent(inEvent);
	fEventColumn = previous;
	return result;
}

// --- Presses

bool VFormGrid::ClickCellControl(VGridColumn& ioColumn, int32_t inColumn, int32_t inRow, VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	// Offers the press to the cell's button, then its drop-down, then its check box. True means
	// the press is used up and MouseDownInCell does no row selection of its own; false lets it go
	// on as an ordinary click on the cell.
	const VGridView* grid = GetGridView();
	if (!grid || !ioColumn.GetData())
		return false;
	// The cell in the pane's coordinates, as the press's point is.
	VRect cell = grid->GetCellRect(inColumn, inRow);
	cell = VRect::FromSize(cell.fLeft - ioFrame.GetX(), cell.fTop - ioFrame.GetY(), cell.GetWidth(), cell.GetHeight());
	const std::unique_ptr<VGridCellValue> value(ioColumn.GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0));
	VGridFont font;
	ioColumn.GetFont(font);
	// CanEditCell can raise the before-data-entry event, so it is asked once here and the answer
	// serves the button, the drop-down and the check box.
	const bool enterable = ioColumn.IsEnterable() && CanEditCell(inColumn, inRow);
	// The button beside the text first; the rest of the cell is the value's. A toggle button
	// stores the next unit only in a cell open to entry.
	if (VGridControl* const button = GetCellButton(inColumn, inRow)) {
		PrepareCellControl(*button, cell, value.get(), font, kBlackColor);
		VRect control;
		button->GetControlRect(control, false);
		if (control.Contains(inPoint)) {
			// The alternate button works in a cell closed to entry too, since its message raises
			// an event and stores nothing.
			button->SetEnabled(button->GetChangeMessage()->GetID() == kGridMessageAlternateButton || enterable);
			(void)PressCellControl(*button, ioFrame, cell, inColumn, inRow, inEvent, inPoint);
			return true;
		}
		// From here on the cell is what the button leaves of it. A press in the room cut off, but
		// beside the button itself, belongs to no control.
		button->ExcludeAlternateButton(cell);
		if (!cell.Contains(inPoint))
			return false;
	}
	// A press on the drop-down selects its row and opens its list (or closes the list it has
	// open there); a cell that takes no entry is a plain cell to the press.
	const bool open = fDropDownControl && fDropDownColumn == inColumn && fDropDownRow == inRow;
	// A list already open for this cell keeps its control, so that the press reaches the control
	// that owns the list; a new one is made for another cell.
	std::unique_ptr<VGridDropDown> made = open ? nullptr : MakeCellDropDown(inColumn, inRow);
	if (VGridDropDown* dropDown = open ? fDropDownControl.get() : made.get()) {
		PrepareCellControl(*dropDown, cell, value.get(), font, kBlackColor);
		// The hit test takes a point relative to the cell's corner: a press at 130, 45 in a cell
		// at 100, 40 is tested as 30, 5.
		if (!dropDown->DoHitTest({ inPoint.fX - cell.fLeft, inPoint.fY - cell.fTop }) || !enterable)
			return false;
		// The row is selected and the click and selection events are raised before the list opens,
		// so their handlers see the row of the drop-down selected.
		const bool changed = ClickRow(inRow, kGridClickPlain, true, true);
		(void)RaiseColumnEvent(kFormEventClick, inColumn);
		if (changed)
			RaiseSelectionChange();
		if (!open) {
			// The list of the former cell is closed before the member takes the new control,
			// because there is one member for the whole grid. The move hands over ownership but
			// not the object's address, so dropDown stays usable below.
			CloseCellDropDown();
			made->SetNotifyTarget(GetGridView());
			fDropDownControl = std::move(made);
			fDropDownColumn = inColumn;
			fDropDownRow = inRow;
		}
		(void)PressCellControl(*dropDown, ioFrame, cell, inColumn, inRow, inEvent, inPoint);
		if (!dropDown->IsListOpen())
			CloseCellDropDown();
		fClosedDropDown.reset();
		return true;
	}
	VGridCheckBox* const box = GetCellCheckBox(inColumn, inRow);
	if (!box)
		return false;
	PrepareCellControl(*box, cell, value.get(), font, kBlackColor);
	if (!box->DoHitTest({ inPoint.fX - cell.fLeft, inPoint.fY - cell.fTop }))
		return false;
	ioColumn.GetCellDisplayer().SetControlsEnabled(enterable);
	(void)PressCellControl(*box, ioFrame, cell, inColumn, inRow, inEvent, inPoint);
	return true;
}

// True means the press fell on a scroll bar or the corner between two bars, even when nothing
// scrolls. On the thumb it starts a drag for DragScrollThumb; on the track it scrolls one page
// towards the press.
bool VFormGrid::PressScrollBar(const VPoint& inPoint)
{
	// Cleared first, so that a drag left from an earlier press does not go on after a press
	// elsewhere.
	fThumbDrag.fActive = false;
	VGridView* grid = GetGridView();
	const VCellScrolledView* cells = grid ? grid->GetUserFrame() : nullptr;
	if (!cells)
		return false;
	// The bands the grid view draws its bars in, along its right and bottom edges.
	const double thickness = VPaneSplitter::kScrollBarThickness;
	const double vBar = grid->IsVScrollBarsVisible() ? thickness : 0;
	const double hBar = grid->IsHScrollBarsVisible() ? thickness : 0;
	// Each bar stops short of the other. With both bars 10 thick in a view of 300 by 200, the
	// vertical one covers 290 to 300 across and 0 to 190 down, the horizontal one 0 to 290 across
	// and 190 to 200 down.
	const VRect vertical = VRect::FromSize(grid->GetWidth() - vBar, 0, vBar, std::max(0.0, grid->GetHeight() - hBar));
	const VRect horizontal = VRect::FromSize(0, grid->GetHeight() - hBar, std::max(0.0, grid->GetWidth() - vBar), hBar);
	const bool onVertical = vBar > 0 && vertical.Contains(inPoint);
	if (!onVertical && !(hBar > 0 && horizontal.Contains(inPoint)))
		// The corner between two bars takes the press and does nothing.
		return vBar > 0 && hBar > 0 && inPoint.fX >= vertical.fLeft && inPoint.fY >= horizontal.fTop;
	const VRect& bar = onVertical ? vertical : horizontal;
	const double track = onVertical ? bar.GetHeight() : bar.GetWidth();
	const double shown = onVertical ? cells->GetHeight() : cells->GetWidth();
	const double content = onVertical ? cells->GetVirtualHeight() : cells->GetVirtualWidth();
	const double position = onVertical ? cells->GetVirtualY() : cells->GetVirtualX();
	const VRect thumb = VScrollBar::ComputeThumbRect(onVertical, track, thickness, shown, content, position);
	// Without a thumb there is nothing to drag or page, but the press still belongs to the bar.
	if (thumb.IsEmpty())
		return true;
	// Measured along the track from its start, as the thumb's own start and length are.
	const double at = onVertical ? inPoint.fY - bar.fTop : inPoint.fX - bar.fLeft;
	const double start = onVertical ? thumb.fTop : thumb.fLeft;
	const double length = onVertical ? thumb.GetHeight() : thumb.GetWidth();
	if (at >= start && at < start + length) {
		// The last member is how far the content moves for each pixel of drag. Content of 1000,
		// 200 of it shown, on a track of 200 with a thumb of 40 gives 800 / 160 = 5. A thumb as
		// long as the track gives 0, which avoids dividing by zero.
		fThumbDrag = { true, onVertical, onVertical ? inPoint.fY : inPoint.fX, position, track > length ? (content - shown) / (track - length) : 0 };
		return true;
	}
	(void)FrameMessage(onVertical ? kGridMessageScrollPagesDown : kGridMessageScrollPagesAcross, at < start ? -1 : 1);
	return true;
}

bool VFormGrid::DragScrollThumb(const VPoint& inPoint)
{
	VGridView* grid = GetGridView();
	const VCellScrolledView* cells = grid ? grid->GetUserFrame() : nullptr;
	if (!fThumbDrag.fActive || !cells)
		return false;
	const double at = fThumbDrag.fVertical ? inPoint.fY : inPoint.fX;
	// The position is worked out from the press each time, not from the last move, so rounding
	// does not add up. Pressed at 50 with the content at 100 and a scale of 5, a pointer at 60
	// wants 150; if the view is at 130, it scrolls by 20.
	const double wanted = fThumbDrag.fPressedPosition + (at - fThumbDrag.fPressedAt) * fThumbDrag.fScale;
	const double now = fThumbDrag.fVertical ? cells->GetVirtualY() : cells->GetVirtualX();
	const sLONG delta = sLONG(std::lround(wanted - now));
	if (delta != 0)
		(void)FrameMessage(fThumbDrag.fVertical ? kGridMessageScrollPixelsDown : kGridMessageScrollPixelsAcross, delta);
	return true;
}

// Works in a fixed order: the area past the last column, the styled text menu, the end of a
// running entry, the current cell, the cell's controls and last the row selection. The click or
// double-click event goes out after the selection has been updated, and the selection change
// follows it.
int32_t VFormGrid::MouseDownInCell(VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return kGridAnswerHandled;
	const bool validRow = inRow >= 1 && inRow <= GetDisplayRowCount();
	// There is no real column here, so the click is signalled without an event column and the row
	// selection is left alone.
	if (grid->IsPastLastColumn(inColumn)) {
		SetCurrentCell(inColumn, validRow ? inRow : 0, true);
		(void)SignalEvent(kFormEventClick);
		return kGridAnswerHandled;
	}
	// A context click in a styled editor shows its menu of styles.
	if (inEvent.fButton == VMouseButton::kRight && HasCellContextMenu() && fEditColumn == inColumn && fEditRow == inRow)
		if (VGridInputMSContextMenu* menu = fEditControl->GetStyledTextMenu()) {
			VQzDatabase* host = nullptr;
			(void)GetDatabase(host);
			menu->ShowAndApply(inEvent.GetGlobalPos(), host);
			Invalidate();
			return kGridAnswerHandled;
		}
	// A value the column refuses keeps its editor open, and the press does nothing else.
	const bool wasEditing = fEditColumn > 0;
	// EndCellEdit resets fEditRow, so the row is kept to tell later whether the press is in the
	// row that was being edited.
	const int32_t editedRow = fEditRow;
	if (wasEditing && !EndCellEdit(fEditColumn, true, false, false, true))
		return kGridAnswerHandled;
	SetCurrentCell(grid->IsColumnIndexValid(inColumn) ? inColumn : 0, validRow ? inRow : 0, true);
	VGridColumn* column = grid->GetGridColumn(inColumn);
	if (!column)
		return kGridAnswerHandled;
	// Drops an edit still waiting from an earlier press. This is how the second press of a double
	// click keeps the first one from opening the cell.
	grid->ClearAllPendingActions();
	fEventRecorder->SetCell(inColumn, inRow);

	// A press on a break row's box, or on the cell's control, is theirs alone. The box's
	// group and, with Alt, every group inside it collapse or expand.
	GridHierarchyCell tree;
	if (validRow && inEvent.fButton == VMouseButton::kLeft && IsBreakRow(inRow) && GetHierarchyCell(inRow, tree)) {
		// The cell rectangle comes in the view's coordinates; taking off the pane's position puts
		// it in those of the press.
		VRect cell = grid->GetCellRect(inColumn, inRow);
		cell = GetBreakItemBounds(VRect::FromSize(cell.fLeft - ioFrame.GetX(), cell.fTop - ioFrame.GetY(), cell.GetWidth(), cell.GetHeight()), tree.fLevel);
		// The triangle is the first column's displayer's, whatever column the press is in.
		VGridControl* item = GetBreakRowItem(tree);
		VGridColumn* first = GetColumnWithData(1);
		if (item && first && RunPressedControl(*item, inColumn, inRow, [&] { return first->GetCellDisplayer().ClickTreeItem(ioFrame, inRow, cell, inEvent, inPoint); })) {
			Invalidate();
			return kGridAnswerHandled;
		}
	}
	if (validRow && inEvent.fButton == VMouseButton::kLeft && !IsBreakRow(inRow) && ClickCellControl(*column, inColumn, inRow, ioFrame, inEvent, inPoint)) {
		Invalidate();
		return kGridAnswerHandled;
	}
	const bool shift = (inEvent.fModifiers & kShiftKey) != 0;
	const bool shortcut = IsShortcut(inEvent.fModifiers);
	const bool alt = (inEvent.fModifiers & kAltKey) != 0;
	const bool doubleClick = inEvent.fClickCount >= 2;
	// Answers whether any row was selected before, so that a press on empty space with nothing
	// selected raises no selection change.
	const auto deselectAll = [&] {
		const bool had = CountSelectedRows() > 0;
		ClearSelection(false);
		return had;
	};
	bool changed = false;
	// A context click on a selected row leaves a selection of several rows as it is; on another
	// row it selects that row alone.
	if (inEvent.fButton == VMouseButton::kRight) {
		if (!validRow)
			changed = deselectAll();
		else if (!IsRowSelected(inRow))
			changed = ClickRow(inRow, kGridClickPlain, true, true);
		(void)RaiseColumnEvent(doubleClick ? kFormEventDoubleClick : kFormEventClick, inColumn);
	} else if (doubleClick) {
		// A double click below the last row clears the selection and still raises its event, but
		// runs no double-click action.
		if (!validRow)
			changed = deselectAll();
		else {
			changed = ClickRow(inRow, kGridClickPlain, true, true);
			(void)RevealCell(inRow, false, 0);
		}
		(void)RaiseColumnEvent(kFormEventDoubleClick, inColumn);
		if (validRow)
			(void)RunDoubleClickAction();
	} else if (!validRow) {
		changed = deselectAll();
		SetCurrentRowNumbers(0);
		(void)RaiseColumnEvent(kFormEventClick, inColumn);
	} else {
		// Read before ClickRow changes the selection: the delayed edit further down depends on
		// whether the row was selected before this press.
		const bool wasSelected = IsRowSelected(inRow);
		const bool accepts = column->IsEnterable() && column->GetData() && !column->GetData()->IsReadOnly();
		// With single-click entry, a cell that takes no entry acts as a plain row selector, and
		// Shift, Control and Command make no difference to it.
		if (fSingleClickEdit && !accepts) {
			if (IsRowSelectable(inRow)) {
				changed = ClickRow(inRow, kGridClickPlain, true, true);
				(void)RevealCell(inRow, false, 0);
			} else
				changed = deselectAll();
		} else if (shift)
			changed = ClickRow(inRow, kGridClickExtend, true, true);
		else if (shortcut)
			changed = ClickRow(inRow, kGridClickToggle, true, true);
		else {
			// With single-click entry the press is meant for the cell, so the row selection stays
			// as it was; Alt also leaves it alone.
			if (!fSingleClickEdit && !alt)
				changed = ClickRow(inRow, kGridClickPlain, true, true);
			if (fCurrentDisplayRow > 0)
				(void)RevealCell(fCurrentDisplayRow, false, 0);
			// A drag ends the press: no click, the selection change still told.
			if (TrackCellDrag(inColumn, inRow, inEvent)) {
				Invalidate();
				if (changed)
					RaiseSelectionChange();
				return kGridAnswerHandled;
			}
			// The editor is not opened here: the cell is marked as pending and Idle opens it.
			// Without single-click entry the row must have been selected before the press, and if
			// a cell was being edited the press must be in the same row. Leaving an editor in row
			// 3 by pressing in row 5 therefore only ends the entry, while pressing another cell of
			// row 3 opens that one.
			if ((wasSelected || fSingleClickEdit) && (!wasEditing || fSingleClickEdit || inRow == editedRow) && accepts) {
				fEventRecorder->SetClickTick();
				grid->SetPendingActions(kGridPendingCellEdit);
				fClickedWhileEditing = wasEditing;
			}
		}
		(void)RaiseColumnEvent(kFormEventClick, inColumn);
	}
	Invalidate();
	if (changed)
		RaiseSelectionChange();
	return kGridAnswerHandled;
}

// Finishes work that has to wait: deferred expressions, header titles, and the cell edit that
// MouseDownInCell left pending.
void VFormGrid::Idle()
{
	VFormFrame_Base::Idle();
	if (fExpressionCache && fExpressionCache->HasDeferredEvaluations() && fExpressionCache->EvaluateDeferred())
		Invalidate();
	VGridView* grid = GetGridView();
	// Header titles holding references follow what they name.
	bool retitled = false;
	// The refresh call stands to the left of the ||, so it runs for each header even after an
	// earlier one has changed. The other way round, the remaining titles would stay stale.
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i)
		if (VGridHeader* header = grid->GetGridHeader(i))
			retitled = header->RefreshTitleReferences(GetContext()) || retitled;
	if (retitled)
		Invalidate();
	if (!grid || !grid->HasPendingAction(kGridPendingCellEdit))
		return;
	// The pending edit is kept and looked at again on the next idle call, which leaves time for a
	// second press to cancel it.
	if (!fEventRecorder->IsClickSettled())
		return;
	// Cleared before the cell opens, so the same click cannot open it twice. An edit whose row is
	// no longer selectable is dropped here as well.
	grid->ClearAllPendingActions();
	const int32_t column = fEventRecorder->GetColumn();
	const int32_t row = fEventRecorder->GetRow();
	if (grid->GetGridColumn(column) && IsRowSelectable(row)) {
		(void)RevealCell(row, false, 0);
		BeginCellEdit(column, row, false);
		Invalidate();
	}
}

// --- Entry

bool VFormGrid::CanEditCell(int32_t inColumn, int32_t inRow)
{
	// Not a mere query: once the other tests pass it raises the before-data-entry event, and a
	// handler answering -1 refuses the entry. Ask once for each attempt and keep the answer.
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || !column->CanEnterValues() || !IsRowSelectable(inRow) || !IsCellRowEnabled(inColumn, inRow))
		return false;
	if (column->GetData()->GetValueType() == kGridObject) {
		// An object cell opens only over a value of one of the plain kinds.
		std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0));
		const GridValueType type = value ? value->GetValueType() : kGridNoType;
		// The range test relies on the enumerators from kGridText to kGridTime standing together.
		// An object cell without a value counts as kGridNoType.
		if (!((type >= kGridText && type <= kGridTime) || type == kGridColor || type == kGridLineDash))
			return false;
	}
	return RaiseColumnEvent(kFormEventBeforeDataEntry, inColumn) != -1;
}

void VFormGrid::BeginCellEdit(int32_t inColumn, int32_t inRow, bool inRedraw)
{
	const VGridView* grid = GetGridView();
	// One cell at a time: a call made while another entry is open does nothing, so the old editor
	// has to be ended first.
	if (!grid || fEditColumn > 0 || !IsRowSelectable(inRow) || !grid->GetGridColumn(inColumn))
		return;
	(void)RaiseColumnEvent(kFormEventGettingFocus, inColumn);
	(void)BeginCellEditSilently(inColumn, inRow, inRedraw);
}

// Opens the cell without the getting-focus event that BeginCellEdit raises; the before-data-entry
// event still comes, through CanEditCell. False means that no editor was opened and the edit
// fields are unchanged.
bool VFormGrid::BeginCellEditSilently(int32_t inColumn, int32_t inRow, bool inRedraw)
{
	VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || fEditColumn > 0 || !IsRowSelectable(inRow) || !CanEditCell(inColumn, inRow))
		return false;
	// A check box cell takes its clicks, not typing, and a cell that must take a value of its
	// list takes it from the list.
	if (GetCellCheckBox(inColumn, inRow))
		return false;
	if (const std::unique_ptr<VGridDropDown> dropDown = MakeCellDropDown(inColumn, inRow); dropDown && dropDown->IsFullWidth())
		return false;
	// The row is loaded before CreateCellEditor reads the value from it. A successful load is
	// paired with ReleaseEditRow: below if no editor could be made, otherwise in CloseCellEditor.
	if (!LoadRowForEdit(inColumn, DisplayRowToDataRow(inRow), true))
		return false;
	if (!CreateCellEditor(inColumn, inRow)) {
		ReleaseEditRow(DisplayRowToDataRow(inRow), false);
		return false;
	}
	// The edit fields are set last because CreateCellEditor refuses to work while fEditColumn is
	// above 0. From here on that field tells the other methods that an entry is open.
	column->SetEditMode(true);
	fEditColumn = inColumn;
	fEditRow = inRow;
	if (inRedraw)
		Invalidate();
	return true;
}

bool VFormGrid::CreateCellEditor(int32_t inColumn, int32_t inRow)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (fEditColumn > 0 || !column || !column->GetData() || inRow > GetDisplayRowCount())
		return false;
	// A row below 1 is treated as row 1.
	const int32_t row = std::max(1, inRow);
	std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(DisplayRowToDataRow(row), 0));
	if (!value || value->IsEmpty())
		return false;
	VGridFont font;
	column->GetFont(font);
	std::unique_ptr<VGridInputTextBox> editor = column->GetCellDisplayer().CreateEditor(font, column->HasStyledTextContextMenu() && grid->IsRuntime());
	// A styled editor's expressions evaluate where the cells' do.
	if (fExpressionCache && editor->GetEditView()->IsStyled())
		editor->GetEditView()->SetDBLanguageContext(fExpressionCache->GetDBLanguageContext());
	VString filter;
	value->GetEntryFilter(filter);
	editor->SetEntryFilter(filter, fContext ? fContext->GetLanguageContext() : nullptr, LanguageKindOfGridValueType(value->GetValueType()));
	(void)editor->SetEditedCell(inColumn, row);
	editor->SetEditFlags(grid->HasHorizontalLines(), grid->IsVerticalGridVisible() && inColumn != grid->GetLastVisibleColumn());
	// The initial value is kept for StoreEditedValue to compare with. Filling in the text must not
	// count as typing, so the undo record and the modified mark are reset after it; an untouched
	// cell then stores nothing when it closes.
	editor->SetInitialValue(*value);
	editor->SetEditValue(*value, VGridFormat(), 0, -1);
	editor->ResetUndo();
	editor->MarkClean(false);
	// The member takes the editor once it is fully set up, so a failure above leaves no half-made
	// one behind.
	fEditControl = std::move(editor);
	return true;
}

bool VFormGrid::GetEditedCell(int32_t& outColumn, int32_t& outRow) const
{
	outColumn = fEditColumn;
	outRow = fEditRow;
	return fEditColumn > 0;
}

// Gives what is in the editor now, whether or not it has been stored; without an open entry the
// text is cleared.
bool VFormGrid::GetEditedText(VString& outText) const
{
	if (!fEditControl || fEditColumn == 0) {
		outText.Clear();
		return false;
	}
	outText = fEditControl->GetText();
	return true;
}

bool VFormGrid::HasCellContextMenu() const
{
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid && fEditControl ? grid->GetGridColumn(fEditColumn) : nullptr;
	return column && column->HasStyledTextContextMenu();
}

VStyledTextEditView* VFormGrid::GetEditedTextView() const { return fEditControl && fEditColumn > 0 ? fEditControl->GetEditView() : nullptr; }

bool VFormGrid::HasTextEditor() const { return GetEditedTextView() != nullptr; }

bool VFormGrid::IsEditorStyled() const
{
	const VStyledTextEditView* view = GetEditedTextView();
	return view && view->IsStyled();
}

// Positions count from 1: offsets 3 and 7 come out as 4 and 8, and a caret before the first
// character as 1 and 1. Without an editor the result is -1 and -2, which no selection gives.
void VFormGrid::GetTextSelection(int32_t& outStart, int32_t& outEnd) const
{
	outStart = -1;
	outEnd = -2;
	const VStyledTextEditView* view = fEditControl && fEditColumn > 0 ? fEditControl->GetEditView() : nullptr;
	if (!view)
		return;
	sLONG start = 0, end = 0;
	view->GetSelection(start, end);
	view->RangeToUniform(start, end);
	// The two ends are put in order here, whichever way round the view gives them.
	outStart = std::min(start, end) + 1;
	outEnd = std::max(start, end) + 1;
}

// True means the cell took a new value, and callers then raise the data change event. False with
// outError unset covers an untouched, unchanged or refused value; outError is set for a value out
// of range. The editor stays open in each case.
bool VFormGrid::StoreEditedValue(bool& outError)
{
	outError = false;
	if (!fEditControl || fEditColumn == 0 || !fEditControl->IsModified())
		return false;
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(fEditColumn) : nullptr;
	if (!column || !column->GetData())
		return false;
	std::unique_ptr<VGridCellValue> value(fEditControl->GetEditedValue());
	if (!value)
		return false;
	// What the editor evaluated, the cells show without evaluating again.
	if (const VStyledTextEditView* view = fEditControl->GetEditView(); view && fExpressionCache && view->IsStyled())
		fExpressionCache->AppendFromCache(view->GetExpressionCache());
	if (const VGridCellValue* initial = fEditControl->GetInitialValue()) {
		// Stays false when the cell was null and now has a value, so that value is stored without
		// a comparison. Changing "Paris" to "paris" is also a change, since texts are compared
		// exactly.
		bool same = false;
		if (initial->GetKind() == VK_STRING && value->GetKind() == VK_STRING) {
			// Texts compare exactly: case and accents count.
			VString was, now;
			initial->GetString(was);
			value->GetString(now);
			same = was.View() == now.View();
		} else if (!(initial->IsNull() && !value->IsNull()))
			same = value->CompareTo(*initial, VCompareOptions()) == 0;
		if (same)
			return false;
	}
	// The value is not stored and the range message takes the place of the text in the editor.
	// outError is what makes EndCellEdit keep the cell open.
	if (!value->IsInRange()) {
		outError = true;
		VString message;
		(void)value->GetRangeMessage(message);
		fEditControl->SetText(message);
		return false;
	}
	const bool stored = SetCellValue(fEditColumn, DisplayRowToDataRow(fEditRow), *value);
	if (stored) {
		// The stored value becomes the new point of comparison, because ValidatePendingEntry
		// leaves the editor open and the same text may come through here again.
		fEditControl->SetInitialValue(*value);
		InsertIntoChoiceList(fEditColumn, *value);
	}
	// Done whether or not the cell took the value, so the same text is not offered again until it
	// is edited further.
	fEditControl->MarkClean(false);
	return stored;
}

// Takes a data row, unlike most methods here, which take display rows; convert with
// DisplayRowToDataRow first.
bool VFormGrid::SetCellValue(int32_t inColumn, int32_t inDataRow, const VGridCellValue& inValue)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	// Only kGridCellRefused counts as a failure; any other answer is taken as stored.
	if (!column || !column->GetData() || column->GetData()->SetCellValue(inDataRow, inValue, 0) == kGridCellRefused)
		return false;
	// The column's footer computes again at the next refresh pass.
	if (VGridFooter* footer = column->GetFooter())
		footer->SetNeedsRecompute(true);
	Invalidate();
	return true;
}

// Removes the editor and raises no events; EndCellEdit is the way out that tells the form. The
// result says whether a value was stored, not whether the editor closed.
bool VFormGrid::CloseCellEditor(int32_t inColumn, bool inValidate, bool, bool inRedraw)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || fEditColumn == 0)
		return false;
	bool stored = false;
	if (fEditControl && inValidate) {
		bool error = false;
		stored = StoreEditedValue(error);
	}
	fEditControl.reset();
	column->SetEditMode(false);
	// The row is copied because the fields are cleared before ReleaseEditRow needs it. Clearing
	// first means that code reached from that call finds no entry open.
	const int32_t row = fEditRow;
	fEditColumn = fEditRow = 0;
	ReleaseEditRow(DisplayRowToDataRow(row), false);
	if (inRedraw)
		Invalidate();
	return stored;
}

// True means the caller may go on, which includes the case that nothing was being edited. False
// comes only from a value out of range when inForceClose is not set. inColumn is merely checked to
// be a column; the cell that closes is the one in fEditColumn.
bool VFormGrid::EndCellEdit(int32_t inColumn, bool inValidate, bool inKeepKindUninformed, bool inForceClose, bool inRedraw)
{
	const VGridView* grid = GetGridView();
	if (!grid || !grid->GetGridColumn(inColumn) || fEditColumn == 0 || !fEditControl)
		return true;
	const int32_t column = fEditColumn;
	// Without inValidate the typed text is dropped. With it, the data change event comes before
	// the losing-focus event, and the editor is removed after both.
	if (inValidate) {
		bool error = false;
		if (StoreEditedValue(error))
			(void)RaiseColumnEvent(kFormEventDataChange, column);
		// When forced, the cell closes even so and the value out of range is lost, because
		// CloseCellEditor is then called without storing.
		if (error && !inForceClose)
			return false;
	}
	(void)RaiseColumnEvent(kFormEventLosingFocus, column);
	(void)CloseCellEditor(column, false, inKeepKindUninformed, inRedraw);
	return true;
}

// Stores what has been typed so far and leaves the cell open. The answer is true even for a value
// that was refused or out of range.
bool VFormGrid::ValidatePendingEntry()
{
	bool error = false;
	if (fEditColumn > 0 && StoreEditedValue(error))
		(void)RaiseColumnEvent(kFormEventDataChange, fEditColumn);
	return true;
}

bool VFormGrid::FindNextEnterableCell(int32_t inColumn, int32_t inRow, int32_t& outColumn, int32_t& outRow, bool inBackwards)
{
	outColumn = outRow = -1;
	const VGridView* grid = GetGridView();
	const int32_t columns = grid ? grid->GetColumnCount() : 0;
	const int32_t rows = GetDisplayRowCount();
	if (!grid->IsColumnIndexValid(inColumn) || inRow < 1 || inRow > rows)
		return false;
	int32_t column = inColumn, row = inRow;
	// Each cell once at most.
	for (int64_t step = 0; step < int64_t(columns) * rows; ++step) {
		// Moves along the row, then to the next selectable row, going round at the ends. With 3
		// columns, column 3 of row 2 leads forwards to column 1 of row 3; backwards, column 1 of
		// row 1 leads to column 3 of the last row, if those rows are selectable.
		column += inBackwards ? -1 : 1;
		if (column < 1 || column > columns) {
			int32_t next = -1;
			const int32_t from = inBackwards ? (row > 1 ? row - 1 : rows) : (row < rows ? row + 1 : 1);
			if (!FindSelectableRow(from, next, inBackwards, true))
				return false;
			row = next;
			column = inBackwards ? columns : 1;
		}
		if (column == inColumn && row == inRow)
			return false;
		// The cell becomes the current one before CanEditCell raises its event, so a handler reads
		// the cell being tried. When no cell accepts, the last one tried stays current.
		SetCurrentCell(column, row, false);
		// A check box cell has no editor: its clicks tick it.
		if (!GetCellCheckBox(column, row) && CanEditCell(column, row)) {
			outColumn = column;
			outRow = row;
			return true;
		}
	}
	return false;
}

// --- Keys

bool VFormGrid::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	const VGridView* grid = GetGridView();
	if (!grid || !grid->IsFocusable() || IsInactive())
		return false;
	// An object on page 0 passes whichever page is showing.
	return !inPageCheck || GetPage() == 0 || !fContext || GetPage() == fContext->GetCurrentPage();
}

int32_t VFormGrid::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	const VKeyEvent key = VKeyEvent::FromPaneKey(inKey, inModifiers);
	// An open list takes the keys.
	if (KeyCellDropDown(key))
		return kKeyHandled;
	// Without a cell open for entry Tab leaves the list box.
	if (key.fKeyCode == kFrameKeyTab && fEditColumn == 0)
		return (inModifiers & kShiftKey) ? kKeyGotoPrevious : kKeyGotoNext;
	bool handled = false;
	(void)KeyDown(key, handled);
	return handled ? kKeyHandled : kKeyNotHandled;
}

// While a cell is open for entry, every key ends in the first block, so arrows and paging keys do
// not move the rows. Otherwise the cell's control gets the key first, and then the list's own
// handling. outHandled, not the returned answer, tells the other KeyDown whether the key was used.
int32_t VFormGrid::KeyDown(const VKeyEvent& inEvent, bool& outHandled)
{
	outHandled = false;
	VGridView* grid = GetGridView();
	if (!grid)
		return kGridAnswerHandled;
	const uint32_t code = inEvent.fKeyCode;
	const bool shift = (inEvent.fModifiers & kShiftKey) != 0;
	if (fEditColumn > 0 && fEditControl) {
		// onBeforeKeystroke came through the form's keystroke handling already.
		const int32_t column = fEditColumn, row = fEditRow;
		int32_t answer = kGridKeyNotHandled;
		if (code == kFrameKeyTab)
			answer = shift ? kGridKeyPreviousCell : kGridKeyNextCell;
		else if ((code == kFrameKeyReturn && !IsShortcut(inEvent.fModifiers)) || code == kFrameKeyEscape) {
			// Escape closes without storing, Return stores. The close is forced, so Return ends
			// the entry even with a value out of range.
			const bool escape = code == kFrameKeyEscape;
			(void)EndCellEdit(column, !escape, false, true, !escape);
			if (!fSingleClickEdit)
				(void)ClickRow(row, kGridClickPlain, true, true);
			Invalidate();
			outHandled = true;
			return kGridAnswerHandled;
		} else {
			answer = fEditControl->HandleKey(inEvent);
			(void)RaiseColumnEvent(kFormEventAfterKeystroke, column);
			(void)RaiseColumnEvent(kFormEventAfterEdit, column);
		}
		// Tab leads here, and so does a key the editor itself answers with a move to another cell.
		if (answer == kGridKeyNextCell || answer == kGridKeyPreviousCell) {
			// A value out of range keeps its editor open and the move is given up. If no other
			// cell takes entry, the entry simply ends.
			if (EndCellEdit(column, true, false, false, true)) {
				int32_t nextColumn = -1, nextRow = -1;
				if (FindNextEnterableCell(column, row, nextColumn, nextRow, answer == kGridKeyPreviousCell) && !(nextColumn == column && nextRow == row))
					OpenCellForEntry(nextColumn, nextRow);
			}
			answer = kGridKeyHandled;
		}
		Invalidate();
		outHandled = answer != kGridKeyNotHandled;
		return kGridAnswerHandled;
	}
	if (KeyCellControl(inEvent)) {
		outHandled = true;
		Invalidate();
		return kGridAnswerHandled;
	}
	const int32_t rows = GetDisplayRowCount();
	int32_t target = 0;
	switch (code) {
	case kFrameKeyBackspace:
	case kFrameKeyDelete:
		// Only the event is raised; no row is removed here. The key counts as handled even with
		// nothing selected.
		if (CountSelectedRows() > 0)
			(void)SignalEvent(kFormEventDeleteAction);
		outHandled = true;
		return kGridAnswerHandled;
	case kFrameKeyPageUp:
	case kFrameKeyPageDown: {
		const VCellScrolledView* cells = grid->GetUserFrame();
		const double page = cells ? cells->GetHeight() : 0;
		// Paging up stops at the top: from 120 with a page of 200 the result is 0, not -80.
		ScrollView(-1, int32_t(std::max(0.0, GetScrollY() + (code == kFrameKeyPageUp ? -page : page))), true);
		outHandled = true;
		return kGridAnswerHandled;
	}
	case kFrameKeyHome:
	case kFrameKeyEnd:
		ScrollView(-1, code == kFrameKeyHome ? 0 : INT32_MAX, true);
		outHandled = true;
		return kGridAnswerHandled;
	case kFrameKeyLeft:
	case kFrameKeyRight: {
		// The current row's group (the break row's own) collapses or expands; with Alt the
		// groups inside follow. Without a current row (none selected) the last one clicked.
		const int32_t current = fCurrentDisplayRow >= 1 ? fCurrentDisplayRow : fAnchorRow;
		GridHierarchyCell cell;
		if (!grid->IsHierarchical() || !GetHierarchyCell(current, cell))
			return kGridAnswerNotHandled;
		// ExpandCollapse works from a data row, so a break row is swapped for the first row below
		// it that is not one: with break rows at 4 and 5, row 6 is used.
		int32_t dataRow = current;
		while (dataRow <= rows && IsBreakRow(dataRow))
			++dataRow;
		// A break row stands one level above the rows it groups. On a break row of level 0 the
		// group level is 1, and the search below stops at that row itself; on a data row of level
		// 1 it climbs to the nearest break row of level 0.
		const int32_t level = cell.fBreakRow ? cell.fLevel + 1 : cell.fLevel;
		// The group's break row: the row itself, or the nearest one above of the group's level.
		int32_t breakRow = current;
		GridHierarchyCell above;
		while (breakRow > 1 && !(IsBreakRow(breakRow) && GetHierarchyCell(breakRow, above) && above.fLevel == level - 1))
			--breakRow;
		const bool collapse = code == kFrameKeyLeft;
		if (dataRow <= rows && ExpandCollapse(collapse, (inEvent.fModifiers & kAltKey) != 0, 2, DisplayRowToDataRow(dataRow), level)) {
			// The row went out of sight with its group: the break row becomes the current one.
			if (collapse) {
				// The anchor moves along with the current row, so a later extend does not start
				// from a row that is hidden now.
				SetCurrentRowNumbers(breakRow);
				fAnchorRow = breakRow;
			}
			(void)SignalEvent(collapse ? kFormEventCollapse : kFormEventExpand);
		}
		outHandled = true;
		return kGridAnswerHandled;
	}
	case kFrameKeyUp:
		// At the first row the key is left unhandled, so the caller can pass it on; Down does the
		// same at the last row.
		if (fCurrentDisplayRow == 1 || rows == 0)
			return kGridAnswerHandled;
		// Without a usable current row, none at all or one past the end, Up starts from the last
		// row and Down from the first.
		if (!FindSelectableRow(fCurrentDisplayRow > 1 && fCurrentDisplayRow <= rows ? fCurrentDisplayRow - 1 : rows, target, true, false))
			return kGridAnswerHandled;
		break;
	case kFrameKeyDown:
		if (fCurrentDisplayRow == rows || rows == 0)
			return kGridAnswerHandled;
		if (!FindSelectableRow(fCurrentDisplayRow >= 1 && fCurrentDisplayRow < rows ? fCurrentDisplayRow + 1 : 1, target, false, false))
			return kGridAnswerHandled;
		break;
	default: return kGridAnswerNotHandled;
	}
	const bool changed = ClickRow(target, shift ? kGridClickExtend : kGridClickPlain, true, true);
	// Repeated after ClickRow because that returns early when the grid allows no selection; the
	// current row follows the arrows in that case too.
	SetCurrentRowNumbers(target);
	(void)RevealCell(target, false, 0);
	// Column 0: after an arrow key there is a current row but no current column.
	SetCurrentCell(0, target, true);
	outHandled = true;
	Invalidate();
	if (changed)
		RaiseSelectionChange();
	return kGridAnswerHandled;
}

bool VFormGrid::ScrollByMessage(int32_t inMessage, int32_t inData)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return false;
	// The unit, then the distances across and down.
	std::tuple<sLONG, sLONG, sLONG> scroll;
	switch (inMessage) {
	case kGridMessageScrollStepsAcross: scroll = { kScrollUnitStep, inData, 0 }; break;
	case kGridMessageScrollStepsDown: scroll = { kScrollUnitStep, 0, inData }; break;
	// Two signed 16-bit distances share one number, across in the high half and down in the low
	// half: 0xFFFF0002 scrolls -1 across and 2 down.
	case kGridMessageScrollStepsBoth: scroll = { kScrollUnitStep, int16_t(uint32_t(inData) >> 16), int16_t(uint32_t(inData) & 0xFFFF) }; break;
	case kGridMessageScrollPagesAcross: scroll = { kScrollUnitPage, inData, 0 }; break;
	case kGridMessageScrollPagesDown: scroll = { kScrollUnitPage, 0, inData }; break;
	case kGridMessageScrollPixelsAcross: scroll = { kScrollUnitPixel, inData, 0 }; break;
	case kGridMessageScrollPixelsDown: scroll = { kScrollUnitPixel, 0, inData }; break;
	default: return false;
	}
	const auto [unit, across, down] = scroll;
	// If the view did not scroll, the recorded position stays as it was.
	if (!grid->Scroll(unit, across, down, true))
		return false;
	// The list box's own record of its position follows the view.
	fScrollX = grid->GetUserFrame()->GetVirtualX();
	fScrollY = grid->GetUserFrame()->GetVirtualY();
	return true;
}

// The second argument depends on the message: a distance for the scroll messages, a column for
// fitting. The cell controls' messages ignore it and use the cell remembered for the pressed
// control or the open drop-down.
int32_t VFormGrid::FrameMessage(int32_t inMessage, int32_t inColumn)
{
	switch (inMessage) {
	case kGridMessageScrollStepsAcross:
	case kGridMessageScrollStepsDown:
	case kGridMessageScrollStepsBoth:
	case kGridMessageScrollPagesAcross:
	case kGridMessageScrollPagesDown:
	case kGridMessageScrollPixelsAcross:
	case kGridMessageScrollPixelsDown:
		(void)ScrollByMessage(inMessage, inColumn);
		return kGridAnswerHandled;
	// The cell controls' changes, for the cell the control was lent to (a drop-down's list
	// is open for its own).
	case kGridMessageCheckBox:
	case kGridMessageToggleButton:
		if (fPressedControl)
			ApplyControlToCell(*fPressedControl, fPressedColumn, fPressedRow);
		return kGridAnswerHandled;
	case kGridMessageDropDown:
		if (fDropDownControl)
			ApplyControlToCell(*fDropDownControl, fDropDownColumn, fDropDownRow);
		return kGridAnswerHandled;
	case kGridMessageAlternateButton:
		if (fPressedControl)
			(void)RaiseColumnEvent(kFormEventAlternateClick, fPressedColumn);
		return kGridAnswerHandled;
	case kGridMessageTreeItem: {
		// The message carries whether Alt was down: the inner groups follow.
		const VValueSingle* alt = fPressedControl ? fPressedControl->GetMessageValue() : nullptr;
		if (fPressedControl && fPressedControl->IsTreeItem())
			(void)ClickBreakRow(fPressedRow, alt && alt->GetBoolean());
		return kGridAnswerHandled;
	}
	case kGridMessageFitColumn: {
		VGridView* grid = GetGridView();
		if (!grid || !grid->IsColumnIndexValid(inColumn))
			return kGridAnswerHandled;
		// Rounded up so that the widest cell is not cut, then held to the minimum: 83.2 becomes
		// 84, and 6.5 becomes 7 and then 10.
		const double best = std::ceil(grid->GetColumnBestWidth(inColumn, true));
		// Set just around the width change and put back to 0 right after it, so the mode covers
		// this one call.
		fColumnResizeEventMode = 1;
		grid->SetColumnWidth(inColumn, std::max(kFittedColumnMinimum, int32_t(best)), false, false);
		fColumnResizeEventMode = 0;
		(void)UpdateOwner();
		Invalidate();
		return kGridAnswerHandled;
	}
	case kGridMessageEndEntry:
		// A value out of range keeps the editor open here too; the answer is the same whether or
		// not an entry was ended.
		if (fEditColumn > 0)
			(void)EndCellEdit(fEditColumn, true, false, false, true);
		return kGridAnswerUnsupported;
	case kGridMessageIgnore: return kGridAnswerRefused;
	default: return kGridAnswerUnsupported;
	}
}

void VFormGrid::DrawCellEditor(VGraphicContext& inContext)
{
	const VGridView* grid = GetGridView();
	if (!fEditControl || !grid)
		return;
	// Asked for at each drawing, so the editor follows its cell when the view scrolls. An empty
	// rectangle means there is nothing to draw.
	VRect cell = grid->GetCellRect(fEditColumn, fEditRow);
	if (cell.IsEmpty())
		return;
	// A button beside the text keeps its room.
	if (VGridControl* const button = GetCellButton(fEditColumn, fEditRow)) {
		VGridFont font;
		grid->GetGridColumn(fEditColumn)->GetFont(font);
		// No value is passed, since the button is prepared here only to find out how much room it
		// takes from the text.
		PrepareCellControl(*button, cell, nullptr, font, kBlackColor);
		button->ExcludeAlternateButton(cell);
	}
	const VPoint offset = GetFormToWindowOffset();
	inContext.SaveState();
	// The rectangles below are in window coordinates, so the form's offset is taken off: with an
	// offset of 20, 30, a cell at 150, 90 in the window lands at 130, 60.
	inContext.Translate(-offset.fX, -offset.fY);
	// Within the pane of cells that holds the column: a cell scrolled under the headers, the
	// footers or the locked columns shows no editor there.
	const bool locked = fEditColumn <= grid->GetLockedColumnCount();
	if (const VCellScrolledView* pane = grid->GetFrame(locked ? kCellVGroupLocked : kCellVGroupMain, kCellHGroupCells))
		inContext.ClipRect(pane->FrameToHwnd(VRect::FromSize(0, 0, pane->GetWidth(), pane->GetHeight())));
	fEditControl->Draw(inContext, grid->FrameToHwnd(cell), HasFocus());
	// Takes back both the shift and the clip, so later drawing is not affected.
	inContext.RestoreState();
}
