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

VGridColumn* VFormGrid::GetColumnWithData(int32_t inColumn) const
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	return column && column->GetData() ? column : nullptr;
}

std::unique_ptr<VGridDropDown> VFormGrid::MakeCellDropDown(int32_t inColumn, int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = GetColumnWithData(inColumn);
	if (!column)
		return nullptr;
	VGridData* data = column->GetData();
	const VGridCellDisplayer& displayer = column->GetCellDisplayer();
	const GridValueType type = data->GetValueType();
	if (type == kGridObject) {
		// The row's value names its own lists.
		const std::unique_ptr<VGridCellValue> value = GetObjectCellValue(*data, inRow);
		if (!value)
			return nullptr;
		VGridCellDisplayer own;
		value->ConfigureDisplayer(grid, own);
		const VGridListDataProvider* lists = own.GetListProvider();
		if (!lists || !(lists->HasRequiredList() || lists->HasChoiceList()))
			return nullptr;
		std::vector<VString> items;
		lists->GetListItems(grid, nullptr, value->GetValueType(), nullptr, items);
		const int32_t kind = lists->GetSaveMode() == VGridListDataProvider::kSaveReference ? VGridDropDown::kListPosition : VGridDropDown::kListText;
		return std::make_unique<VGridDropDown>(&displayer, items, lists->HasRequiredList(), kind);
	}
	std::unique_ptr<VGridControl> control = column->GetCellDisplayer().MakeValueControl(grid, type, GetCheckBoxMode(*column));
	if (!control || !control->IsDropDown())
		return nullptr;
	return std::unique_ptr<VGridDropDown>(static_cast<VGridDropDown*>(control.release()));
}

int32_t VFormGrid::GetCheckBoxMode(const VGridColumn& inColumn) { return inColumn.GetFormatKind() == 2 ? VGridCellDisplayer::kCheckBoxThreeState : 0; }

VGridControl* VFormGrid::GetColumnValueControl(int32_t inColumn) const
{
	VGridColumn* column = GetColumnWithData(inColumn);
	if (!column || column->GetData()->GetValueType() == kGridObject)
		return nullptr;
	VGridCellDisplayer& displayer = column->GetCellDisplayer();
	displayer.RefreshControls(GetGridView(), column->GetData()->GetValueType(), GetCheckBoxMode(*column));
	return displayer.GetValueControl();
}

VGridCheckBox* VFormGrid::GetCellCheckBox(int32_t inColumn) const
{
	VGridControl* control = GetColumnValueControl(inColumn);
	return control && control->IsCheckBox() ? static_cast<VGridCheckBox*>(control) : nullptr;
}

std::unique_ptr<VGridCellValue> VFormGrid::GetObjectCellValue(VGridData& inData, int32_t inRow) const
{
	const int32_t dataRow = inRow > 0 ? DisplayRowToDataRow(inRow) : 0;
	std::unique_ptr<VGridCellValue> value(dataRow > 0 ? inData.GetCellValue(dataRow, 0) : nullptr);
	return value && value->HasObject() ? std::move(value) : nullptr;
}

VFormGrid::CellButton VFormGrid::MakeCellButton(int32_t inColumn, int32_t inRow) const
{
	CellButton made;
	const VGridView* grid = GetGridView();
	VGridColumn* column = GetColumnWithData(inColumn);
	if (!column)
		return made;
	VGridData* data = column->GetData();
	if (data->GetValueType() != kGridObject) {
		// The column's own, kept by its displayer.
		VGridCellDisplayer& displayer = column->GetCellDisplayer();
		displayer.RefreshControls(grid, data->GetValueType(), GetCheckBoxMode(*column));
		made.fControl = displayer.GetButtonControl();
		return made;
	}
	// The row's value names its units and its button: a displayer and a button of its own.
	const std::unique_ptr<VGridCellValue> value = GetObjectCellValue(*data, inRow);
	if (!value)
		return made;
	made.fDisplayer = std::make_unique<VGridCellDisplayer>();
	value->ConfigureDisplayer(grid, *made.fDisplayer);
	made.fOwned = made.fDisplayer->MakeButtonControl(grid);
	made.fControl = made.fOwned.get();
	return made;
}

VGridControl* VFormGrid::GetBreakRowItem(const GridHierarchyCell& inCell) const
{
	VGridColumn* column = GetColumnWithData(1);
	if (!column)
		return nullptr;
	VGridTreeItem& item = column->GetCellDisplayer().GetTreeItem();
	item.SetValue(VGridCellValue(VBoolean(!inCell.fCollapsed)), false);
	return &item;
}

void VFormGrid::PrepareCellControl(VGridControl& ioControl, const VRect& inCell, const VGridCellValue* inValue, const VGridFont& inFont, const VColor& inTextColor)
{
	// A control serves every row of its column: nothing of the last row's use stays.
	ioControl.SetEnabled(true);
	ioControl.SetPressed(false);
	ioControl.SetFocused(false);
	ioControl.SetHighlighted(false);
	ioControl.SetFont(inFont);
	ioControl.SetTextColors(inTextColor, inTextColor);
	ioControl.ComputeSize(inCell.GetWidth(), inCell.GetHeight());
	if (inValue)
		ioControl.SetValue(*inValue, false);
	if (ioControl.HasTitle())
		ioControl.MeasureTitle();
	ioControl.SetCoordsBy(inCell.fLeft, inCell.fTop, inCell.GetWidth(), inCell.GetHeight());
}

void VFormGrid::DrawCellControl(VGridControl& ioControl, VCellScrolledView& ioFrame, const VRect& inCell)
{
	VGraphicContext* context = VFrame::GetPaintContext();
	if (!context)
		return;
	const StGridControlInCell lent(ioControl, ioFrame, inCell);
	ioControl.Draw(*context);
	// Only a check box shows its title beside it (a button's is its caption, a drop-down's its
	// current item), and not when it shows no box.
	if (ioControl.IsCheckBox() && static_cast<const VGridCheckBox&>(ioControl).GetState() != -1)
		ioControl.DrawTitle();
}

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

bool VFormGrid::RunLentControl(VGridControl& ioControl, VCellScrolledView& ioFrame, const VRect& inCell, int32_t inColumn, int32_t inRow,
	const std::function<bool()>& inCall)
{
	const StGridControlInCell lent(ioControl, ioFrame, inCell);
	const std::tuple previous{ std::exchange(fPressedControl, &ioControl), std::exchange(fPressedColumn, inColumn), std::exchange(fPressedRow, inRow) };
	const bool took = inCall();
	std::tie(fPressedControl, fPressedColumn, fPressedRow) = previous;
	return took;
}

bool VFormGrid::KeyCellControl(const VKeyEvent& inEvent)
{
	VGridView* grid = GetGridView();
	const int32_t columnNumber = fCurrentCellColumn, row = fCurrentCellRow;
	VGridColumn* column = GetColumnWithData(columnNumber);
	if (!grid || !column || !IsRowSelectable(row) || !column->IsEnterable() || !CanEditCell(columnNumber, row))
		return false;
	VGridCheckBox* const box = GetCellCheckBox(columnNumber);
	VCellScrolledView* pane = grid->GetFrame(columnNumber <= grid->GetLockedColumnCount() ? kCellVGroupLocked : kCellVGroupMain, kCellHGroupCells);
	const std::unique_ptr<VGridCellValue> value(box && pane ? column->GetData()->GetCellValue(DisplayRowToDataRow(row), 0) : nullptr);
	if (!value)
		return false;
	// The cell in the pane's coordinates.
	VRect cell = grid->GetCellRect(columnNumber, row);
	cell = VRect::FromSize(cell.fLeft - pane->GetX(), cell.fTop - pane->GetY(), cell.GetWidth(), cell.GetHeight());
	VGridFont font;
	column->GetFont(font);
	PrepareCellControl(*box, cell, value.get(), font, kBlackColor);
	return RunLentControl(*box, *pane, cell, columnNumber, row, [&] { return box->HandleKey(inEvent) == VGridControl::kKeyHandled; });
}

void VFormGrid::ApplyControlToCell(VGridControl& ioControl, int32_t inColumn, int32_t inRow)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	// The rows may have gone meanwhile.
	if (!column || !column->GetData() || !IsRowSelectable(inRow))
		return;
	const int32_t dataRow = DisplayRowToDataRow(inRow);
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, 0));
	if (value && ioControl.ApplyToValue(*value) && SetCellValue(inColumn, dataRow, *value))
		(void)RaiseColumnEvent(kFormEventDataChange, inColumn);
	Invalidate();
}

int32_t VFormGrid::DropDownListChanged(VGridControl* inOpen)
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
	if (const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0)); value)
		control->SetValue(*value, false);
	control->SetNotifyTarget(grid);
	fDropDownControl = std::move(control);
	fDropDownColumn = inColumn;
	fDropDownRow = inRow;
	fDropDownControl->OpenList(inRow);
	return GetCellDropDownList() != nullptr;
}

bool VFormGrid::ShowCellDropDown()
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(fDropDownColumn) : nullptr;
	saisierec* entry = GetSaisierec();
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
		fDropDownControl->AdoptPopup(nullptr, nullptr);
		return false;
	}
	(void)entry->SetDropDownListener(this);
	Invalidate();
	return true;
}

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
	if (fClosedDropDown)
		fClosedDropDown->CancelPopup();
	fDropDownColumn = fDropDownRow = 0;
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
	fClosedDropDown.reset();
}

bool VFormGrid::KeyCellDropDown(const VKeyEvent& inEvent)
{
	if (!GetCellDropDownList())
		return false;
	const int32_t column = fDropDownColumn, row = fDropDownRow;
	const int32_t answer = fDropDownControl->HandleKey(inEvent);
	int32_t nextColumn = -1, nextRow = -1;
	if ((answer == VGridControl::kKeyNextCell || answer == VGridControl::kKeyPreviousCell) &&
		FindNextEnterableCell(column, row, nextColumn, nextRow, answer == VGridControl::kKeyPreviousCell))
		OpenCellForEntry(nextColumn, nextRow);
	fClosedDropDown.reset();
	return true;
}

void VFormGrid::InsertIntoChoiceList(int32_t inColumn, const VGridCellValue& inValue)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	VGridListDataProvider* lists = column ? column->GetCellDisplayer().GetListProvider() : nullptr;
	if (!lists || !lists->GetAutoInsert() || lists->HasRequiredList())
		return;
	VString text;
	inValue.GetString(text);
	(void)lists->InsertChoice(text);
}
