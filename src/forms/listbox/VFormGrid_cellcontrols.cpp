// The list box's cell controls: the drop-down a cell shows, its list opened below the cell,
// the chosen item stored in the cell, the choice lists that take typed values in, and the
// buttons beside a cell's text.

#include "forms/listbox/VFormGridObject.h"

#include "forms/entry/saisierec.h"
#include "forms/listbox/cells/VGridCellButton.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/panes/VWindow.h"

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
	const VGridFormat* format = displayer.GetFormat();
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
		return std::make_unique<VGridDropDown>(items, lists->HasRequiredList(), kind);
	}
	if (type == kGridBoolean) {
		if (!format || format->GetBooleanKind() != VGridFormat::kBooleanTexts)
			return nullptr;
		return std::make_unique<VGridDropDown>(std::vector<VString>{ format->GetTrueText(), format->GetFalseText() }, true, VGridDropDown::kListBoolean);
	}
	// Numbers shown as check boxes have no list; pictures and the rest past times neither.
	if (type != kGridText && !(type >= kGridInteger && type <= kGridPicture))
		return nullptr;
	if (type >= kGridInteger && type <= kGridReal && column->GetFormatKind() == 2)
		return nullptr;
	const VGridListDataProvider* lists = displayer.FindListProvider();
	if (!lists || !(lists->HasRequiredList() || lists->HasChoiceList()))
		return nullptr;
	auto dropDown = std::make_unique<VGridDropDown>(lists);
	dropDown->BuildChoiceList(grid, format, type);
	return dropDown;
}

std::unique_ptr<VGridCellValue> VFormGrid::GetObjectCellValue(VGridData& inData, int32_t inRow) const
{
	const int32_t dataRow = inRow > 0 ? DisplayRowToDataRow(inRow) : 0;
	std::unique_ptr<VGridCellValue> value(dataRow > 0 ? inData.GetCellValue(dataRow, 0) : nullptr);
	return value && value->HasObject() ? std::move(value) : nullptr;
}

std::unique_ptr<VGridCellButton> VFormGrid::MakeCellButton(int32_t inColumn, int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = GetColumnWithData(inColumn);
	if (!column)
		return nullptr;
	VGridData* data = column->GetData();
	const VGridCellDisplayer* displayer = &column->GetCellDisplayer();
	VGridCellDisplayer own;
	if (data->GetValueType() == kGridObject) {
		const std::unique_ptr<VGridCellValue> value = GetObjectCellValue(*data, inRow);
		if (!value)
			return nullptr;
		value->ConfigureDisplayer(grid, own);
		displayer = &own;
	}
	if (const VGridListDataProvider* lists = displayer->FindListProvider(); lists && lists->HasUnitsList()) {
		std::vector<VString> labels;
		lists->GetUnitsItems(grid, displayer->GetFormat(), labels);
		return std::make_unique<VGridToggleButton>(std::move(labels));
	}
	if (displayer->HasAlternateButton())
		return std::make_unique<VGridAlternateButton>(displayer->GetAlternateButtonText());
	return nullptr;
}

bool VFormGrid::GetDropDownCell(int32_t& outColumn, int32_t& outRow) const
{
	outColumn = fDropDownList ? fDropDownColumn : 0;
	outRow = fDropDownList ? fDropDownRow : 0;
	return fDropDownList != nullptr;
}

VWindow* VFormGrid::GetDropDownParentWindow() const
{
	saisierec* entry = GetSaisierec();
	return entry ? entry->GetWindow() : nullptr;
}

VWindow* VFormGrid::GetPopUpWindow() const { return fDropDownList ? fDropDownList->GetWindow() : nullptr; }

bool VFormGrid::OpenCellDropDown(int32_t inColumn, int32_t inRow)
{
	CloseCellDropDown();
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	saisierec* entry = GetSaisierec();
	if (!column || !entry || !IsRowSelectable(inRow))
		return false;
	std::unique_ptr<VGridDropDown> control = MakeCellDropDown(inColumn, inRow);
	if (!control || control->GetValueList().empty())
		return false;
	if (const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(DisplayRowToDataRow(inRow), 0)); value)
		control->SetValue(*value);
	// Below the cell, in the screen's coordinates (the grid view's are the window's).
	const VRect cell = grid->FrameToHwnd(grid->GetCellRect(inColumn, inRow));
	const VPoint topLeft = WindowToGlobal({ cell.fLeft, cell.fTop });
	auto list = std::make_unique<VDropDown>(this, control->GetValueList(), control->GetTitle(), VRect::FromSize(topLeft.fX, topLeft.fY, cell.GetWidth(), cell.GetHeight()), true);
	VGridFont font;
	column->GetFont(font);
	list->SetFont(font.RetainFont());
	if (!list->Show())
		return false;
	fDropDownList = std::move(list);
	fDropDownControl = std::move(control);
	fDropDownColumn = inColumn;
	fDropDownRow = inRow;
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
	if (!fDropDownList && !fDropDownControl)
		return;
	fDropDownList.reset();
	fDropDownControl.reset();
	fDropDownColumn = fDropDownRow = 0;
	if (saisierec* entry = GetSaisierec(); entry && entry->GetDropDownListener() == this)
		(void)entry->SetDropDownListener(nullptr);
	Invalidate();
}

void VFormGrid::PopUpClick(const VPoint& inGlobal)
{
	if (fDropDownList)
		fDropDownList->HandleClick(inGlobal);
}

void VFormGrid::DropDownListClosed() { CloseCellDropDown(); }

void VFormGrid::DropDownItemChosen(sLONG inIndex)
{
	const int32_t columnNumber = fDropDownColumn, row = fDropDownRow;
	const std::unique_ptr<VGridDropDown> control = std::move(fDropDownControl);
	CloseCellDropDown();
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(columnNumber) : nullptr;
	// The rows may have gone meanwhile.
	if (!control || !column || !column->GetData() || !IsRowSelectable(row))
		return;
	const int32_t dataRow = DisplayRowToDataRow(row);
	const std::unique_ptr<VGridCellValue> value(column->GetData()->GetCellValue(dataRow, 0));
	if (value && control->ApplyToValue(*value, inIndex) && SetCellValue(columnNumber, dataRow, *value))
		(void)RaiseColumnEvent(kFormEventDataChange, columnNumber);
	Invalidate();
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
