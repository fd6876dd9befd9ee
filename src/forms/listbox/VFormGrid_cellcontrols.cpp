// The list box's cell controls: the drop-down a cell shows, its list opened below the cell,
// the chosen item stored in the cell, the choice lists that take typed values in, and the
// buttons beside a cell's text.

#include "forms/listbox/VFormGridObject.h"

#include "forms/entry/saisierec.h"
#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/cells/VGridTreeItem.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VNumbers.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <functional>
#include <tuple>

using namespace ulmo;

// One null covers no grid, no such column and a column without data, so callers test once and then
// use GetData() without another check.
VGridColumn* VFormGrid::GetColumnWithData(int32_t inColumn) const
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	return column && column->GetData() ? column : nullptr;
}

// Columns of plain values use the column's own displayer, bound to the data again on every call,
// and the row plays no part. In an object column the row's value picks the displayer, so row 0, or
// a row whose value holds no object, gives null.
VGridCellDisplayer* VFormGrid::GetCellControlsDisplayer(int32_t inColumn, int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = GetColumnWithData(inColumn);
	if (!column)
		return nullptr;
	VGridData* data = column->GetData();
	VGridCellDisplayer& displayer = column->GetCellDisplayer();
	const GridValueType type = data->GetValueType();
	if (type != kGridObject) {
		displayer.BindToData(*data, grid, GetCheckBoxMode(*column));
		return &displayer;
	}
	// The row's value names its own lists and buttons: the column's child for cells of its
	// shape.
	const std::unique_ptr<VGridCellValue> value = inRow > 0 ? GetObjectCellValue(*data, inRow) : nullptr;
	return value ? &displayer.GetShapeDisplayer(grid, *value) : nullptr;
}

// Builds a control of its own, owned by the caller. The one from GetCellValueControl is shared by
// the column's rows and is set up again for each use, so it could not stay with an open list.
std::unique_ptr<VGridDropDown> VFormGrid::MakeCellDropDown(int32_t inColumn, int32_t inRow) const
{
	const VGridCellDisplayer* displayer = GetCellControlsDisplayer(inColumn, inRow);
	std::unique_ptr<VGridControl> control = displayer ? displayer->MakeValueControl(GetGridView()) : nullptr;
	if (!control || !control->IsDropDown())
		return nullptr;
	// The IsDropDown test above is what makes this cast valid. A control of another kind never
	// gets here and is destroyed with its unique_ptr.
	return std::unique_ptr<VGridDropDown>(static_cast<VGridDropDown*>(control.release()));
}

int32_t VFormGrid::GetCheckBoxMode(const VGridColumn& inColumn)
{
	return inColumn.GetFormatKind() == 2 ? VGridCellDisplayer::kCheckBoxThreeState : VGridCellDisplayer::kCheckBoxNone;
}

// The pointer is borrowed from the displayer and callers must not delete it. It may still carry
// the state of the last cell it served, so run it through PrepareCellControl before drawing it or
// sending it input.
VGridControl* VFormGrid::GetCellValueControl(int32_t inColumn, int32_t inRow) const
{
	const VGridCellDisplayer* displayer = GetCellControlsDisplayer(inColumn, inRow);
	return displayer ? displayer->GetValueControl() : nullptr;
}

VGridCheckBox* VFormGrid::GetCellCheckBox(int32_t inColumn, int32_t inRow) const
{
	// Object cells show their booleans as texts.
	const VGridColumn* column = GetColumnWithData(inColumn);
	VGridControl* control = column && column->GetData()->GetValueType() != kGridObject ? GetCellValueControl(inColumn, inRow) : nullptr;
	return control && control->IsCheckBox() ? static_cast<VGridCheckBox*>(control) : nullptr;
}

// Both the display row and the data row it maps to must be above 0. A value that holds no object
// is dropped, so the caller sees the same null as for a missing row.
std::unique_ptr<VGridCellValue> VFormGrid::GetObjectCellValue(VGridData& inData, int32_t inRow) const
{
	const int32_t dataRow = inRow > 0 ? DisplayRowToDataRow(inRow) : 0;
	std::unique_ptr<VGridCellValue> value(dataRow > 0 ? inData.GetCellValue(dataRow, 0) : nullptr);
	// The move has to be written out: returning a conditional expression does not move a local
	// implicitly, and a unique_ptr cannot be copied.
	return value && value->HasObject() ? std::move(value) : nullptr;
}

VGridControl* VFormGrid::GetCellButton(int32_t inColumn, int32_t inRow) const
{
	const VGridCellDisplayer* displayer = GetCellControlsDisplayer(inColumn, inRow);
	return displayer ? displayer->GetButtonControl() : nullptr;
}

// Break rows borrow the tree item of column 1, whichever level the cell belongs to. Each call
// overwrites that item's value, so use the result before asking for the next one.
VGridControl* VFormGrid::GetBreakRowItem(const GridHierarchyCell& inCell) const
{
	VGridColumn* column = GetColumnWithData(1);
	if (!column)
		return nullptr;
	VGridTreeItem& item = column->GetCellDisplayer().GetTreeItem();
	// The item's value means expanded, hence the negation: a collapsed break row sets false.
	item.SetValue(VGridCellValue(VBoolean(!inCell.fCollapsed)), false);
	return &item;
}

namespace {

void PrepareControl(VGridControl& ioControl, const VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont, const VColor& inPlain, const VColor& inRow)
{
	// A control serves every row of its column: nothing of the last row's use stays.
	ioControl.SetEnabled(true);
	ioControl.SetPressed(false);
	ioControl.SetFocused(false);
	ioControl.SetHighlighted(false);
	ioControl.SetFont(inFont);
	ioControl.SetTextColors(inPlain, inRow);
	ioControl.ComputeSize(inCell.GetWidth(), inCell.GetHeight());
	// With a null inValue the control keeps the value it had from its last use.
	if (inValue)
		ioControl.SetValue(*inValue, false);
	// Measured only after the font and the value are in, as both can change the title: a
	// drop-down's title is its current item.
	if (ioControl.HasTitle())
		ioControl.MeasureTitle();
	ioControl.SetCoordsBy(inCell.fLeft, inCell.fTop, inCell.GetWidth(), inCell.GetHeight());
}

} // namespace

// For callers with a single colour, which then serves as both the plain and the row text colour.
// The other overload takes the two from the displayer.
void VFormGrid::PrepareCellControl(VGridControl& ioControl, const VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont, const VColor& inTextColor)
{
	PrepareControl(ioControl, inCell, inValue, inFont, inTextColor, inTextColor);
}

void VFormGrid::PrepareCellControl(VGridControl& ioControl, const VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont,
	const VGridCellDisplayer& inColors)
{
	PrepareControl(ioControl, inCell, inValue, inFont, inColors.GetPlainTextColor(), inColors.GetRowTextColor());
}

void VFormGrid::DrawCellControl(VGridControl& ioControl, VCellScrolledView& ioFrame, const VRect& inCell)
{
	VGraphicContext* context = VFrame::GetPaintContext();
	if (!context)
		return;
	// The loan lasts until the end of the method, so the title below is drawn while the control
	// still belongs to the cell's frame.
	const StGridControlInCell lent(ioControl, ioFrame, inCell);
	ioControl.Draw(*context);
	// Only a check box shows its title beside it (a button's is its caption, a drop-down's its
	// current item), and not when it shows no box.
	if (ioControl.IsCheckBox() && static_cast<const VGridCheckBox&>(ioControl).GetState() != -1)
		ioControl.DrawTitle();
}

// The point comes in the pane's coordinates and the control wants the cell's. For a cell at left
// 100, top 40, a press at (112, 45) reaches the control as (12, 5), both in the event and as the
// separate point.
bool VFormGrid::PressCellControl(VGridControl& ioControl, VCellScrolledView& ioFrame, const VRect& inCell, int32_t inColumn, int32_t inRow,
	const VMouseEvent& inEvent, const VPoint& inPoint)
{
	return RunLentControl(ioControl, ioFrame, inCell, inColumn, inRow, [&] {
		const VPoint local{ inPoint.fX - inCell.fLeft, inPoint.fY - inCell.fTop };
		VMouseEvent event = inEvent;
		event.fWhere = local;
		return ioControl.HandleClick(event, local, inRow);
	});
}

// The loan encloses the press record: RunPressedControl puts the earlier record back first, then
// the control is given back.
bool VFormGrid::RunLentControl(VGridControl& ioControl, VCellScrolledView& ioFrame, const VRect& inCell, int32_t inColumn, int32_t inRow,
	const std::function<bool()>& inCall)
{
	const StGridControlInCell lent(ioControl, ioFrame, inCell);
	return RunPressedControl(ioControl, inColumn, inRow, inCall);
}

// While inCall runs, the three members name the control at work and its cell. The earlier values
// come back afterwards, so calls may nest: if a press in column 2, row 5 leads to one in column 3,
// row 1, the members name column 2, row 5 again once the inner call ends.
bool VFormGrid::RunPressedControl(VGridControl& ioControl, int32_t inColumn, int32_t inRow, const std::function<bool()>& inCall)
{
	const std::tuple previous{ std::exchange(fPressedControl, &ioControl), std::exchange(fPressedColumn, inColumn), std::exchange(fPressedRow, inRow) };
	const bool took = inCall();
	std::tie(fPressedControl, fPressedColumn, fPressedRow) = previous;
	return took;
}

// Gives a key to the current cell's check box, and to no other kind of control. False means the
// key was not used, because the cell cannot be edited, has no check box, or the box did not handle
// the key.
bool VFormGrid::KeyCellControl(const VKeyEvent& inEvent)
{
	VGridView* grid = GetGridView();
	const int32_t columnNumber = fCurrentCellColumn, row = fCurrentCellRow;
	VGridColumn* column = GetColumnWithData(columnNumber);
	if (!grid || !column || !IsRowSelectable(row) || !column->IsEnterable() || !CanEditCell(columnNumber, row))
		return false;
	VGridCheckBox* const box = GetCellCheckBox(columnNumber, row);
	// Locked columns are drawn in a pane of their own. With 2 locked columns, column 2 is in the
	// locked pane and column 3 in the main one.
	VCellScrolledView* pane = grid->GetFrame(columnNumber <= grid->GetLockedColumnCount() ? kCellVGroupLocked : kCellVGroupMain, kCellHGroupCells);
	// The value is read only when there is a box and a pane, so the one null test below covers all
	// three.
	const std::unique_ptr<VGridCellValue> value(box && pane ? column->GetData()->GetCellValue(DisplayRowToDataRow(row), 0) : nullptr);
	if (!value)
		return false;
	// The cell in the pane's coordinates.
	VRect cell = grid->GetCellRect(columnNumber, row);
	// GetCellRect answers in the grid view's coordinates. With the pane at x 80, a cell at x 130
	// starts at 50 inside it.
	cell = VRect::FromSize(cell.fLeft - pane->GetX(), cell.fTop - pane->GetY(), cell.GetWidth(), cell.GetHeight());
	VGridFont font;
	column->GetFont(font);
	// The box is shared by the column and may have served another row last, so it must take this
	// cell's value before it sees the key.
	PrepareCellControl(*box, cell, value.get(), font, kBlackColor);
	return RunLentControl(*box, *pane, cell, columnNumber, row, [&] { return box->HandleKey(inEvent) == VGridControl::kKeyHandled; });
}

// Reads the cell's value, lets the control write its state into it and stores it back. inRow is a
// display row, while the data is read and written by data row.
void VFormGrid::ApplyControlToCell(VGridControl& ioControl, int32_t inColumn, int32_t inRow)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	// The rows may have gone meanwhile.
	if (!column || !column->GetData() || !IsRowSelectable(inRow))
		return;
	const int32_t dataRow = DisplayRowToDataRow(inRow);
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, 0));
	// The chain stops at the first failure, so the data change event is raised only for a value
	// that was really stored.
	if (value && ioControl.ApplyToValue(*value) && SetCellValue(inColumn, dataRow, *value))
		(void)RaiseColumnEvent(kFormEventDataChange, inColumn);
	Invalidate();
}

// Null closes the open list. A control other than fDropDownControl is ignored, and a list that
// cannot be shown is closed again, so no control without a list stays behind. The answer is the
// same in each case.
int32_t VFormGrid::SetOpenDropDown(VGridControl* inOpen)
{
	if (!inOpen)
		CloseCellDropDown();
	else if (inOpen == fDropDownControl.get() && !ShowCellDropDown())
		CloseCellDropDown();
	return kGridAnswerHandled;
}

VDropDown* VFormGrid::GetCellDropDownList() const { return fDropDownControl ? fDropDownControl->GetPopup() : nullptr; }

bool VFormGrid::GetDropDownCell(int32_t& outColumn, int32_t& outRow) const
{
	// Open means that the list exists. fDropDownControl alone would not do, as OpenCellDropDown
	// stores it before there is a list.
	const bool open = GetCellDropDownList() != nullptr;
	outColumn = open ? fDropDownColumn : 0;
	outRow = open ? fDropDownRow : 0;
	return open;
}

VWindow* VFormGrid::GetDropDownParentWindow() const
{
	saisierec* entry = GetSaisierec();
	return entry ? entry->GetWindow() : nullptr;
}

VWindow* VFormGrid::GetPopUpWindow() const
{
	const VDropDown* list = GetCellDropDownList();
	return list ? list->GetWindow() : nullptr;
}

// Any open list closes first, even if this cell then turns out to have none to open. True is
// returned only when the new list is really there.
bool VFormGrid::OpenCellDropDown(int32_t inColumn, int32_t inRow)
{
	CloseCellDropDown();
	VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column || !GetSaisierec() || !IsRowSelectable(inRow))
		return false;
	std::unique_ptr<VGridDropDown> control = MakeCellDropDown(inColumn, inRow);
	if (!control)
		return false;
	// GetData() needs no test here: MakeCellDropDown gives a control only for a column that has
	// data.
	if (const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0)); value)
		control->SetValue(*value, false);
	control->SetNotifyTarget(grid);
	fDropDownControl = std::move(control);
	fDropDownColumn = inColumn;
	fDropDownRow = inRow;
	// The control and its cell must be stored before this call: SetOpenDropDown accepts only the
	// stored control, and ShowCellDropDown places the list by the stored cell.
	fDropDownControl->OpenList(inRow);
	return GetCellDropDownList() != nullptr;
}

bool VFormGrid::ShowCellDropDown()
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(fDropDownColumn) : nullptr;
	saisierec* entry = GetSaisierec();
	// With no items there is nothing to show; the false makes SetOpenDropDown close the drop-down.
	if (!fDropDownControl || !column || !entry || fDropDownControl->GetValueList().empty())
		return false;
	// Below the cell, in the screen's coordinates (the grid view's are the window's).
	const VRect cell = grid->FrameToHwnd(grid->GetCellRect(fDropDownColumn, fDropDownRow));
	const VPoint topLeft = WindowToGlobal({ cell.fLeft, cell.fTop });
	// The drop-down is the list's listener.
	fDropDownControl->AdoptPopup(std::make_unique<VDropDown>(fDropDownControl.get(), fDropDownControl->GetValueList(), fDropDownControl->GetTitle(),
									 VRect::FromSize(topLeft.fX, topLeft.fY, cell.GetWidth(), cell.GetHeight()), true),
		GetDropDownParentWindow());
	if (!fDropDownControl->GetPopup()->Show()) {
		// The list was adopted before it was shown. Left in place, it would make
		// GetCellDropDownList report an open list.
		fDropDownControl->AdoptPopup(nullptr, nullptr);
		return false;
	}
	(void)entry->SetDropDownListener(this);
	Invalidate();
	return true;
}

// The row is scrolled into view first because the list's place is worked out from the cell's
// rectangle. The control made here only answers whether the drop-down fills the cell;
// OpenCellDropDown makes its own. Any other cell starts a text edit.
void VFormGrid::OpenCellForEntry(int32_t inColumn, int32_t inRow)
{
	(void)RevealCell(inRow, false, 0);
	SetCurrentCell(inColumn, inRow, false);
	if (const std::unique_ptr<VGridDropDown> dropDown = MakeCellDropDown(inColumn, inRow); dropDown && dropDown->IsFullWidth())
		(void)OpenCellDropDown(inColumn, inRow);
	else
		BeginCellEdit(inColumn, inRow, true);
}

void VFormGrid::CloseCellDropDown()
{
	if (!fDropDownControl)
		return;
	// The drop-down may be handling the press that closed its list: it goes after it.
	fClosedDropDown = std::move(fDropDownControl);
	// fDropDownControl is already empty here, so if cancelling leads back to this method through
	// SetOpenDropDown, the nested call returns at once.
	if (fClosedDropDown)
		fClosedDropDown->CancelPopup();
	fDropDownColumn = fDropDownRow = 0;
	// The listener is cleared only while it is still this list box, so an object that has taken
	// the role since keeps it.
	if (saisierec* entry = GetSaisierec(); entry && entry->GetDropDownListener() == this)
		(void)entry->SetDropDownListener(nullptr);
	Invalidate();
}

void VFormGrid::PopUpClick(const VPoint& inGlobal)
{
	// A choice comes back through the drop-down's message; the list's window goes once the
	// press is over.
	if (VDropDown* list = GetCellDropDownList())
		list->HandleClick(inGlobal);
	// Destroys the control that CloseCellDropDown set aside, now that none of its code is running.
	// With nothing set aside this does nothing.
	fClosedDropDown.reset();
}

bool VFormGrid::KeyCellDropDown(const VKeyEvent& inEvent)
{
	if (!GetCellDropDownList())
		return false;
	// Copied before the key is handled: if the key closes the list, CloseCellDropDown sets both
	// members to 0 and the search for the next cell would lose its start.
	const int32_t column = fDropDownColumn, row = fDropDownRow;
	const int32_t answer = fDropDownControl->HandleKey(inEvent);
	int32_t nextColumn = -1, nextRow = -1;
	// Only the two cell-changing answers move on, and the last argument turns the search
	// backwards. If no enterable cell is found, nothing more opens.
	if ((answer == VGridControl::kKeyNextCell || answer == VGridControl::kKeyPreviousCell) &&
		FindNextEnterableCell(column, row, nextColumn, nextRow, answer == VGridControl::kKeyPreviousCell))
		OpenCellForEntry(nextColumn, nextRow);
	fClosedDropDown.reset();
	// An open list takes every key, whatever the control answered.
	return true;
}

// Adds an entered value to the column's choice list, but only if the list takes new items
// automatically and the column has no required list, which would limit what may be entered.
void VFormGrid::InsertIntoChoiceList(int32_t inColumn, const VGridCellValue& inValue)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	VGridListDataProvider* lists = column ? column->GetCellDisplayer().GetListProvider() : nullptr;
	if (!lists || !lists->GetAutoInsert() || lists->HasRequiredList())
		return;
	// The choice is added as text, whatever the value's type.
	VString text;
	inValue.GetString(text);
	(void)lists->InsertChoice(text);
}
