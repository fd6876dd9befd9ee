/*
 * Runs the list box's grid: it keeps the columns with a filler column after the last one, the
 * sizes of rows, headers and footers, and the scrolling, and hands painting, presses and many
 * decisions to a controller through Ask. Width changes meet in DoColsWidthChanged, which lays out
 * the panes and, once the view is finalized, stretches the last column or sizes the filler by the
 * column-resizing mode; fAdjustingColumns keeps those adjustments from starting again. Heights
 * given in lines depend on measured fonts, so they are recomputed before drawing when marked
 * pending.
 */
#include "forms/listbox/gridview/VGridView.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VColHeaderScrolledView.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridColumnSizer.h"
#include "forms/listbox/gridview/VGridDynamicHeight.h"
#include "forms/listbox/gridview/VGridRightGadget.h"
#include "forms/listbox/gridview/VGridScrolledView.h"
#include "forms/listbox/model/VGridRowsHeights.h"

#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VLookHelper.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace ulmo;

namespace {

// Heights given in lines: a line of 15 pixels and two margins.
constexpr int32_t kGridLineHeight = 15;
constexpr int32_t kGridDefaultRowHeight = 20;

// A height element loaded into the height, which then takes the view's line metrics.
void LoadHeightElement(const VValueBag* inBag, VGridDynamicHeight& ioHeight)
{
	if (inBag)
		ioHeight.LoadFromBag(*inBag);
	// Set even when the bag has no element, so a height in lines can be converted at once; the
	// measured fonts replace these metrics later.
	ioHeight.SetLineMetrics(kGridLineHeight, 0);
}

void SaveHeightElement(VValueBag& ioBag, const char* inName, const VGridDynamicHeight& inHeight) { inHeight.SaveToBag(*ioBag.AddNewElement(inName)); }

void LoadLineColor(const VValueBag* inGrid, const char* inName, const char* inOlderName, bool& ioVisible, VGridDynamicColor& ioColor)
{
	// The older element is read only when the newer one is missing. With neither, the visibility
	// and colour passed in stay as they are.
	const VValueBag* line = inGrid ? inGrid->GetUniqueElement(inName) : nullptr;
	if (line) {
		ioColor.LoadFromBag(*line);
	} else if (const VValueBag* older = inGrid ? inGrid->GetUniqueElement(inOlderName) : nullptr) {
		line = older;
		ioColor.LoadFromLegacyBag(*older);
	}
	// An element without the attribute means visible lines, which is why SaveLineColor writes it
	// only for hidden ones.
	if (line)
		ioVisible = line->GetBoolOrDefault("visible", true);
}

void SaveLineColor(VValueBag& ioGrid, const char* inName, bool inVisible, const VGridDynamicColor& inColor)
{
	VValueBag* line = ioGrid.AddNewElement(inName);
	inColor.SaveToBag(*line);
	if (!inVisible)
		line->SetBool("visible", false);
}

// Drawing steps by speed, pixels.
constexpr std::array<double, 9> kAutoScrollSteps = { 0, 2, 4, 8, 16, 32, 32, 48, 64 };

// A refusal counts as an answer too: the controller has decided, and the view's own default is not
// carried out.
bool IsHandled(int32_t inAnswer) { return inAnswer == kGridAnswerRefused || inAnswer == kGridAnswerHandled; }

} // namespace

VGridView::VGridView(VFrame* inParent, IGridViewController* inController, int32_t)
	: fController(inController)
	, fStyleSources(std::make_unique<VGridStyleSources>(VGridStyleSources::kViewCount))
	, fRowsHeights(std::make_unique<VGridRowsHeights>(this, 20, kGridUnitPixels, 15))
{
	if (inParent)
		inParent->AddChild(this);
	// Text draws in the current rendering unless a database asks for the older one.
	SetUseTextLegacy(false);
	SetPaintOrder(1);
	SetDrawGhostRowCell(true);
	SetFixedColumns(0);
	SetLockedColumns(0, false);
	// The filler stands one position past the last real column; the column methods rely on finding
	// it there.
	InsertFillerColumn();
	SetCellSelectionMode(kCellSelectionMultiple);
	SetDefaultRowHeightPixels(kGridDefaultRowHeight);
	// Rows and footers have margins of 2, headers of 1 and at least the look's header height.
	for (VGridDynamicHeight* height : { &fRowsDynamicHeight, &fFootersDynamicHeight }) {
		height->SetFirstMargin(2);
		height->SetSecondMargin(2);
	}
	fHeadersDynamicHeight.SetFirstMargin(1);
	fHeadersDynamicHeight.SetSecondMargin(1);
	fHeadersDynamicHeight.SetLimits(int32_t(VLookHelper::GetMinHeaderHeight()), -1);
	for (VGridDynamicHeight* height : { &fHeadersDynamicHeight, &fFootersDynamicHeight }) {
		height->SetLineMetrics(kGridLineHeight, 0);
		height->SetHeight(1, VGridDynamicHeight::kLines);
	}
	fRowsDynamicHeight.SetLineMetrics(kGridLineHeight, 0);
	fRowsDynamicHeight.SetHeight(kGridDefaultRowHeight, VGridDynamicHeight::kPixels);
	// The dynamic heights hold the setting and its unit, while the cell view lays out in pixels,
	// so the converted values are passed on here.
	SetColHeaderHeight(fHeadersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels));
	SetColFooterHeight(fFootersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels));
}

VGridView::~VGridView() = default;

void VGridView::SetRowHeights(int32_t inHeight, int32_t inUnit)
{
	// SetRowHeight then receives the pixel value this setting gives, finds it equal and leaves the
	// unit alone. A value outside 1..32767 is clamped, and the clamped height replaces the
	// setting.
	fRowsDynamicHeight.SetHeight(inHeight, inUnit);
	SetRowHeight(std::clamp(fRowsDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
}

void VGridView::SetRowHeight(int32_t inHeight)
{
	// Rewriting the setting in pixels when the value already matches would lose a height given in
	// lines.
	if (inHeight != fRowsDynamicHeight.GetHeight(VGridDynamicHeight::kPixels))
		fRowsDynamicHeight.SetHeight(inHeight, VGridDynamicHeight::kPixels);
	const double was = GetDefaultRowHeightPixels();
	SetDefaultRowHeightPixels(inHeight);
	// The rows' heights model takes the value the cell view now reports, so both work with the
	// same default.
	fRowsHeights->SetDefaultHeight(int32_t(GetDefaultRowHeightPixels()));
	RowLayoutChanged();
	// The controller hears of real changes only; the layout above is refreshed in either case.
	if (GetDefaultRowHeightPixels() != was)
		(void)Ask([](IGridViewController& inController) { return inController.RowsHeightChanged(); });
}

void VGridView::DoHoverCell(sLONG inColumn, sLONG inRow)
{
	if (IsHoveredCell(inColumn, inRow))
		return;
	// The new cell is recorded before either redraw, so that both cells are painted from the new
	// state.
	const int32_t column = fHoveredColumn, row = fHoveredRow;
	fHoveredColumn = inColumn;
	fHoveredRow = inRow;
	if (column != 0 && row > 0)
		RedrawCell(column, row);
	if (inColumn != 0 && inRow > 0)
		RedrawCell(inColumn, inRow);
}

int32_t VGridView::GetVisibleRowCapacity() const
{
	double height = GetHeight();
	if (IsColHeadersVisible())
		height -= GetColHeaderHeight();
	if (IsColFootersVisible())
		height -= GetColFooterHeight();
	if (IsHScrollBarsVisible())
		height -= kScrollBarThickness;
	// Rows of their own heights are not considered; the default height gives the estimate.
	const double row = GetDefaultRowHeightPixels();
	if (height < 1 || row <= 0)
		return 0;
	// One row is added for a row partly in sight: 210 pixels of room and rows of 20 give 10 + 1 =
	// 11. An exact fit of 200 gives 11 as well.
	return int32_t(height / row) + 1;
}

void VGridView::SetHeaderHeight(int32_t inHeight, int32_t inUnit)
{
	fHeadersDynamicHeight.SetHeight(inHeight, inUnit);
	SetColHeaderHeight(fHeadersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels));
}

void VGridView::SetFooterHeight(int32_t inHeight, int32_t inUnit)
{
	fFootersDynamicHeight.SetHeight(inHeight, inUnit);
	SetColFooterHeight(fFootersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels));
}

void VGridView::SetHeaderHeightUnit(int32_t inUnit)
{
	fHeadersDynamicHeight.SetUnit(inUnit);
	SetColHeaderHeight(std::clamp(fHeadersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
}

void VGridView::SetFooterHeightUnit(int32_t inUnit)
{
	fFootersDynamicHeight.SetUnit(inUnit);
	SetColFooterHeight(std::clamp(fFootersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
}

sLONG VGridView::FindRow(double inY) const
{
	if (!fRowsHeights->HasPerRowHeights())
		return VCellView::FindRow(inY);
	if (inY < 0)
		return 0;
	// The model counts rows from 0 and the view from 1: an offset in the model's row 4 is row 5
	// here. A result at or past the row count gives 0, as does a negative offset.
	const int32_t row = fRowsHeights->GetRowAtOffset(inY);
	return row < GetCellRowCount() ? row + 1 : 0;
}

double VGridView::GetRowHeight(sLONG inRow) const
{
	if (!fRowsHeights->HasPerRowHeights())
		return VCellView::GetRowHeight(inRow);
	// A row that is not displayed counts as 0 high.
	return fRowsHeights->IsRowDisplayed(inRow - 1) ? fRowsHeights->GetRowHeight(inRow - 1, true) : 0;
}

double VGridView::GetCVRowTop(sLONG inRow) const
{
	if (!fRowsHeights->HasPerRowHeights())
		return VCellView::GetCVRowTop(inRow);
	// Rows below 1 are taken as row 1, so row 0 gives the first row's top.
	return double(fRowsHeights->GetRowOffset(std::max<sLONG>(inRow, 1) - 1));
}

bool VGridView::IsRuntime() const
{
	bool allows = false;
	(void)Ask([&](IGridViewController& inController) { return inController.AllowsStyledTextTools(allows); });
	// The value is the controller's answer on whether styled text tools are allowed; it stays
	// false when nothing sets it.
	return allows;
}

VQzDatabase* VGridView::GetDatabase() const
{
	VQzDatabase* database = nullptr;
	(void)Ask([&](IGridViewController& inController) { return inController.GetDatabase(database); });
	return database;
}

VTree* VGridView::GetChoiceList(int32_t inNumber) const
{
	VTree* list = nullptr;
	const int32_t answer = Ask([&](IGridViewController& inController) { return inController.GetChoiceList(inNumber, list); });
	// Either answer is final, and the list may then be null; the database is searched only when
	// the controller gives neither.
	if (answer == kGridAnswerHandled || answer == kGridAnswerRefused)
		return list;
	return ::GetChoiceListTree(inNumber, GetDatabase());
}

const VGridFont& VGridView::GetDefaultCellFont()
{
	static const VGridFont font;
	return font;
}

const VGridColor& VGridView::GetDefaultBackColor()
{
	// Built once and shared; SaveToBag leaves out the view's back colours when they equal these.
	static const VGridColor colors = [] {
		VGridColor white;
		white.SetEvenColor(VGridDynamicColor(kWhiteColor));
		white.SetOddColor(VGridDynamicColor(kWhiteColor));
		return white;
	}();
	return colors;
}

const VGridFont& VGridView::GetDefaultHeaderFont()
{
	static const VGridFont font;
	return font;
}

const VGridFont& VGridView::GetDefaultFooterFont()
{
	static const VGridFont font;
	return font;
}

// --- Columns

VGridColumn* VGridView::GetGridColumn(int32_t inPosition) const { return IsColumnIndexValid(inPosition) ? dynamic_cast<VGridColumn*>(GetCellColumn(inPosition)) : nullptr; }

VGridHeader* VGridView::GetGridHeader(int32_t inPosition) const
{
	// A position without a grid column gives null here and in GetGridFooter.
	const VGridColumn* column = GetGridColumn(inPosition);
	return column ? column->GetHeader() : nullptr;
}

VGridFooter* VGridView::GetGridFooter(int32_t inPosition) const
{
	const VGridColumn* column = GetGridColumn(inPosition);
	return column ? column->GetFooter() : nullptr;
}

VGridColumn* VGridView::FindColumnByName(const VString& inName) const
{
	// The lowest position wins when several columns share a name.
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (GetGridColumn(i)->GetName() == inName)
			return GetGridColumn(i);
	return nullptr;
}

VGridHeader* VGridView::FindHeaderByName(const VString& inName) const
{
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (GetGridHeader(i)->GetName() == inName)
			return GetGridHeader(i);
	return nullptr;
}

VGridFooter* VGridView::FindFooterByName(const VString& inName) const
{
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (GetGridFooter(i)->GetName() == inName)
			return GetGridFooter(i);
	return nullptr;
}

int32_t VGridView::GetColumnPosition(const VGridColumn* inColumn) const
{
	const int32_t position = GetCellColumnPosition(inColumn);
	// A position that is not valid becomes 0, which callers can test as no such column.
	return IsColumnIndexValid(position) ? position : 0;
}

int32_t VGridView::GetHeaderPosition(const VGridHeader* inHeader) const { return inHeader ? GetColumnPosition(inHeader->GetGridColumn()) : 0; }

int32_t VGridView::GetColumnWidth(int32_t inPosition) const
{
	const VGridColumn* column = GetGridColumn(inPosition);
	return column ? int32_t(column->GetWidth()) : 0;
}

bool VGridView::IsColumnVisible(int32_t inPosition) const
{
	const VGridColumn* column = GetGridColumn(inPosition);
	return column && column->IsVisible();
}

bool VGridView::IsColumnResizable(int32_t inPosition) const
{
	const VGridColumn* column = GetGridColumn(inPosition);
	return column && column->IsResizable();
}

std::pair<int32_t, int32_t> VGridView::GetColumnLimits(int32_t inPosition) const
{
	double minWidth = 0;
	double maxWidth = 0;
	// Without such a column both limits stay 0; fractions are cut off.
	if (const VGridColumn* column = GetGridColumn(inPosition))
		column->GetLimits(minWidth, maxWidth);
	return { int32_t(minWidth), int32_t(maxWidth) };
}

void VGridView::InsertFillerColumn()
{
	// Does nothing when a filler is already in place, so the view keeps a single one.
	if (!GetFakeColumn())
		_InsertColumn(GetColumnCount() + 1, std::make_unique<VFakeColumn>());
}

VFakeColumn* VGridView::GetFakeColumn() const { return dynamic_cast<VFakeColumn*>(GetCellColumn(GetColumnCount() + 1)); }

bool VGridView::IsFillerEmpty() const
{
	const VFakeColumn* filler = GetFakeColumn();
	// A view without a filler counts as having an empty one.
	return !filler || filler->GetWidth() == 0;
}

int32_t VGridView::GetLastVisibleColumn() const
{
	for (int32_t i = GetColumnCount(); i >= 1; --i)
		if (IsColumnVisible(i))
			return i;
	return 0;
}

int32_t VGridView::GetVisibleColumnsWidth() const
{
	int32_t width = 0;
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (IsColumnVisible(i))
			width += GetColumnWidth(i);
	return width;
}

void VGridView::InsertCols(int32_t inPosition, int32_t inCount)
{
	if (inCount <= 0)
		return;
	// The highest position allowed is the filler's, so new columns push the filler along and it
	// stays last: with 3 columns, a request for position 9 inserts at 4.
	const int32_t at = std::clamp(inPosition, 1, GetColumnCount() + 1);
	// The stretched column is known by its position: its own width comes back first.
	ResetStretchedColumn();
	// Rising positions keep the new columns together, in the order they are made.
	for (int32_t i = 0; i < inCount; ++i)
		_InsertColumn(at + i, std::make_unique<VGridColumn>(this));
	// Before that, linking is left to DoFinalizeInit.
	if (IsFinalized()) {
		LinkColumnsToFrames();
		DoColsWidthChanged(1);
	}
	(void)Ask([&](IGridViewController& inController) { return inController.ViewColumnsInserted(at, inCount); });
}

void VGridView::DelCols(int32_t inPosition, int32_t inCount)
{
	if (!IsColumnIndexValid(inPosition) || inCount <= 0)
		return;
	// Cut to the columns that exist: with 5 columns, deleting 3 from position 4 removes 2.
	const int32_t count = std::min(inCount, GetColumnCount() - inPosition + 1);
	ResetStretchedColumn();
	// Each removal moves the next column into the same position, so the position does not advance.
	for (int32_t i = 0; i < count; ++i)
		(void)_RemoveColumn(inPosition);
	// At least one column must be left to scroll: with 3 locked columns and 2 columns remaining,
	// the count becomes 1.
	fLockedColumns = std::min(fLockedColumns, std::max(0, GetColumnCount() - 1));
	// A hovered cell of a column that is gone is forgotten.
	if (fHoveredColumn > GetColumnCount()) {
		fHoveredColumn = 0;
		fHoveredRow = 0;
	}
	DoColsWidthChanged(1);
	(void)Ask([&](IGridViewController& inController) { return inController.ViewColumnsDeleted(inPosition, count); });
}

void VGridView::SetColumnWidth(int32_t inColumn, int32_t inWidth, bool inScroll, bool inSetDefault)
{
	const int32_t first = inColumn == 0 ? 1 : inColumn;
	const int32_t last = inColumn == 0 ? GetColumnCount() : inColumn;
	// The widths change between SkipReset and StopToSkipReset so that the layout work they call
	// for is not repeated for each column.
	SkipReset();
	for (int32_t i = first; i <= last; ++i)
		if (VGridColumn* column = GetGridColumn(i)) {
			column->SetWidth(inWidth);
			// The default is the width the column took, not the one asked for, and
			// RestoreColumnWidths goes back to it.
			if (inSetDefault)
				column->SetDefaultWidth(column->GetWidth());
		}
	StopToSkipReset();
	// Only a column of the scrolling pane can be brought to its left edge; column 0 and locked
	// columns leave the scroll position alone.
	if (inScroll && IsColumnIndexValid(inColumn))
		if (VCellScrolledView* pane = GetFrame(GetGridColumn(inColumn)->GetVGroup(), kCellHGroupCells); pane && pane == GetUserFrame())
			pane->SetVirtualPos(pane->GetColLeft(inColumn), pane->GetVirtualY());
}

void VGridView::SetColumnVisible(int32_t inColumn, bool inVisible, bool inRedraw)
{
	VGridColumn* column = GetGridColumn(inColumn);
	if (!column)
		return;
	column->SetVisible(inVisible);
	DoColsWidthChanged(1);
	if (inRedraw)
		Redraw();
}

bool VGridView::CanMoveColumn(int32_t inFrom, int32_t inTo) const
{
	// The first column of a hierarchical view carries the hierarchy, so it neither moves nor gives
	// up its place.
	if (inFrom == inTo || (fHierarchical && (inFrom == 1 || inTo == 1)))
		return false;
	// Both ends must lie on the same side of the lock: with 2 locked columns, 2 to 3 is refused
	// while 3 to 5 passes this test.
	if ((inFrom <= fLockedColumns) != (inTo <= fLockedColumns))
		return false;
	return inFrom > GetFixedColumnCount() && inTo > GetFixedColumnCount();
}

bool VGridView::MoveColumn(int32_t inFrom, int32_t inTo)
{
	if (!IsColumnIndexValid(inFrom) || !IsColumnIndexValid(inTo) || !CanMoveColumn(inFrom, inTo))
		return false;
	// inTo is the final position, counted after the removal: moving 1 to 3 in A B C D gives B C A
	// D.
	_InsertColumn(inTo, _RemoveColumn(inFrom));
	// Told after the move, since it restores the stretched column at its new position, and before
	// DoColsWidthChanged, which may stretch another column.
	if (auto* body = dynamic_cast<VGridScrolledView*>(GetUserFrame()))
		body->DoColumnMoved(inFrom, inTo);
	if (IsFinalized())
		LinkColumnsToFrames();
	(void)Ask([&](IGridViewController& inController) { return inController.ViewColumnMoved(inFrom, inTo); });
	DoColsWidthChanged(1);
	return true;
}

void VGridView::SaveColumnsLayoutJSON(VJSONObject& ioJSON) const
{
	VRefPtr<VJSONArray> columns(new VJSONArray, false);
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		const VGridColumn* column = GetGridColumn(i);
		VRefPtr<VJSONObject> item(new VJSONObject, false);
		item->SetPropertyAsString(VString("lb_colName"), column->GetName());
		item->SetProperty(VString("lb_colWidth"), VJSONValue(column->GetWidth()));
		// Positions are saved from 1 in the current order, so a restore that follows the array
		// fills the places from left to right.
		item->SetProperty(VString("lb_colPos"), VJSONValue(sLONG(i)));
		item->SetProperty(VString("lb_colVisible"), VJSONValue(column->IsVisible()));
		(void)columns->SetNth(columns->GetCount(), VJSONValue(item.Get()));
	}
	ioJSON.SetProperty(VString("lb_columns"), VJSONValue(columns.Get()));
	// Saved as hidden flags, the reverse of the view's visibility, and turned round again when
	// restored.
	ioJSON.SetProperty(VString("lb_headerhidden"), VJSONValue(!IsColHeadersVisible()));
	ioJSON.SetProperty(VString("lb_footerhidden"), VJSONValue(!IsColFootersVisible()));
}

void VGridView::RestoreColumnsLayoutJSON(const VJSONObject& inJSON)
{
	const VJSONArray* columns = inJSON.GetProperty(VString("lb_columns")).GetArray();
	// A layout saved for another number of columns is ignored as a whole, though the header and
	// footer flags below still apply.
	if (columns && columns->GetCount() != 0 && columns->GetCount() == VSize(GetColumnCount())) {
		for (VSize i = 0; i < columns->GetCount(); ++i) {
			const VJSONObject* item = columns->GetNth(i).GetObject();
			// Columns are matched by name, and an item whose name is unknown is passed over.
			VGridColumn* column = item ? FindColumnByName(item->GetProperty(VString("lb_colName")).GetString()) : nullptr;
			if (!column)
				continue;
			// Asked anew for each item, because the moves made for earlier ones shift the columns.
			// With A B C on screen and C A B saved, moving C from 3 to 1 already puts A at 2 and B
			// at 3.
			const int32_t position = GetColumnPosition(column);
			// The file is the user's: a width that is no finite number, or a position outside
			// the columns, is skipped.
			const VJSONValue width = item->GetProperty(VString("lb_colWidth"));
			if (width.IsNumber() && std::isfinite(width.GetNumber())) {
				double min = 0, max = 0;
				column->GetLimits(min, max);
				column->SetWidth(std::clamp(width.GetNumber(), min, max));
			}
			const VJSONValue target = item->GetProperty(VString("lb_colPos"));
			// A move that CanMoveColumn refuses leaves the column where it stands, and its
			// visibility is still restored.
			if (target.IsNumber() && target.GetNumber() >= 1 && target.GetNumber() <= GetColumnCount())
				(void)MoveColumn(position, int32_t(target.GetNumber()));
			const VJSONValue visible = item->GetProperty(VString("lb_colVisible"));
			// The position is looked up again here, since the move above may have changed it.
			if (visible.IsBool())
				SetColumnVisible(GetColumnPosition(column), visible.GetBool(), false);
		}
		DoColsWidthChanged(1);
	}
	if (const VJSONValue hidden = inJSON.GetProperty(VString("lb_headerhidden")); hidden.IsBool())
		ShowColHeaders(!hidden.GetBool());
	if (const VJSONValue hidden = inJSON.GetProperty(VString("lb_footerhidden")); hidden.IsBool())
		ShowColFooters(!hidden.GetBool());
}

// --- Settings

void VGridView::SetLockedColumns(int32_t inCount, bool inAllColumns)
{
	// Unless inAllColumns is set, one column must remain to scroll: asking for 4 of 4 columns
	// locks 3. The result depends on the columns present, so they must be inserted before this
	// call.
	fLockedColumns = std::clamp(inCount, 0, std::max(0, GetColumnCount() - (inAllColumns ? 0 : 1)));
	SetHasRowHeaders(fLockedColumns != 0);
	// The group decides the pane: the first fLockedColumns columns belong to the locked one, the
	// others to the scrolling one.
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		GetGridColumn(i)->SetVGroup(i <= fLockedColumns ? kCellVGroupLocked : kCellVGroupMain);
	if (IsFinalized())
		LinkColumnsToFrames();
}

void VGridView::SetVScrollbarMode(int32_t inMode)
{
	fVScrollbarMode = std::clamp(inMode, 0, 2);
	ApplyScrollbarModes();
}

void VGridView::SetHScrollbarMode(int32_t inMode)
{
	fHScrollbarMode = std::clamp(inMode, 0, 2);
	ApplyScrollbarModes();
}

void VGridView::ApplyScrollbarModes()
{
	// Mode 0 hides a bar, 1 shows it and 2 shows it with automatic hiding.
	ShowVScrollBars(fVScrollbarMode != 0);
	SetAutoHideVScrollbars(fVScrollbarMode == 2);
	ShowHScrollBars(fHScrollbarMode != 0);
	SetAutoHideHScrollbars(fHScrollbarMode == 2);
	UpdateRightGadget();
	DoColsWidthChanged(0);
}

void VGridView::UpdateRightGadget()
{
	if (!IsVScrollBarsShown())
		return;
	// Hidden headers leave nothing to continue above the bar, so a null view is set there instead.
	SetVScrollBarForeView(IsColHeadersVisible() ? std::make_unique<VGridRightGadget>() : nullptr);
}

void VGridView::SetTransparent(bool inTransparent)
{
	fTransparent = inTransparent;
	(void)Ask([&](IGridViewController& inController) { return inController.SetTransparent(inTransparent); });
}

void VGridView::SetHierarchical(bool inHierarchical)
{
	fHierarchical = inHierarchical;
	SetPaintOrder(inHierarchical ? 0 : 1);
}

void VGridView::CopySettingsFrom(const VGridView& inOther)
{
	// Columns and style sources are not copied, and the locked count is clamped to this view's own
	// columns, so the columns should be in place first.
	fFixedColumns = inOther.fFixedColumns;
	SetLockedColumns(inOther.fLockedColumns, false);
	SetCellSelectionMode(inOther.GetCellSelectionMode());
	fSortable = inOther.fSortable;
	fFocusable = inOther.fFocusable;
	fGoToPage = inOther.fGoToPage;
	fHasHeaders = inOther.fHasHeaders;
	fHasFooters = inOther.fHasFooters;
	fMoveableRows = inOther.fMoveableRows;
	SetRowHeight(inOther.GetDefaultRowHeight());
	ShowColHeaders(inOther.IsColHeadersVisible());
	ShowColFooters(inOther.IsColFootersVisible());
	fVScrollbarMode = inOther.fVScrollbarMode;
	fHScrollbarMode = inOther.fHScrollbarMode;
	ApplyScrollbarModes();
	SetColHeaderHeight(inOther.GetColHeaderHeight());
	SetColFooterHeight(inOther.GetColFooterHeight());
	fHorizontalLines = inOther.fHorizontalLines;
	fHorizontalColor = inOther.fHorizontalColor;
	fVerticalLines = inOther.fVerticalLines;
	fVerticalColor = inOther.fVerticalColor;
	fFont = inOther.fFont;
	fBackColor = inOther.fBackColor;
	SetTransparent(inOther.fTransparent);
	SetHierarchical(inOther.fHierarchical);
}

// --- Header hover

void VGridView::SetHoveredHeader(int32_t inColumn)
{
	// At most one header is in the hovered state, and -1 stands for none; GetGridHeader gives null
	// for it, so no separate test is needed here.
	const int32_t previous = fHoveredHeader;
	if (previous == inColumn)
		return;
	if (VGridHeader* header = GetGridHeader(previous))
		header->SetState(VGridHeader::kStateNormal);
	if (VGridHeader* header = GetGridHeader(inColumn))
		header->SetState(VGridHeader::kStateHovered);
	// A position without a header is stored as -1, so moving between two such places reports no
	// change to the controller.
	fHoveredHeader = GetGridHeader(inColumn) ? inColumn : -1;
	if (fHoveredHeader != previous)
		(void)Ask([&](IGridViewController& inController) { return inController.HeaderHoverChanged(previous, fHoveredHeader); });
}

void VGridView::TrackHeaderHover(const VPoint& inPoint)
{
	if (!fHeaderHoverEnabled || !IsColHeadersVisible() || HasPendingAction(kPendingHoverSuspended))
		return;
	const VCellScrolledView* user = GetUserFrame();
	// Points right of the scrolling pane, such as those above the vertical scroll bar, hit no
	// header.
	const double right = user ? user->GetX() + user->GetWidth() : 0;
	sLONG column = 0;
	sLONG row = 0;
	if (inPoint.fY >= 0 && inPoint.fY < GetColHeaderHeight() && inPoint.fX <= right && FindCellAtPos(inPoint, column, row))
		SetHoveredHeader(column);
	else
		SetHoveredHeader(-1);
}

void VGridView::EndHeaderHover()
{
	if (fHeaderHoverEnabled && fHoveredHeader != -1 && !HasPendingAction(kPendingHoverSuspended))
		SetHoveredHeader(-1);
}

// --- Scrolling

void VGridView::ScrollBy(int32_t inUnit, int32_t inDX, int32_t inDY, bool inFlag)
{
	// When the controller takes the scroll over for later, nothing is scrolled now.
	if (Ask([&](IGridViewController& inController) { return inController.ScrollLater(inUnit, inDX, inDY); }) != kGridAnswerHandled)
		(void)Scroll(inUnit, inDX, inDY, inFlag);
}

bool VGridView::RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode)
{
	VCellScrolledView* user = GetUserFrame();
	if (!user || !IsRowVisible(inRow))
		return false;
	const double top = GetCVRowTop(inRow);
	const double bottom = top + GetRowHeight(inRow);
	// The smallest scroll that shows the row is chosen unless inToTop is set. With the pane at 100
	// and 200 high, a row from 290 to 310 gives 310 - 200 = 110, a scroll of 10 pixels down.
	double y = user->GetVirtualY();
	if (inToTop)
		y = top;
	else if (top < y)
		y = top;
	else if (bottom > y + user->GetHeight())
		y = bottom - user->GetHeight();
	return Scroll(kScrollUnitPixel, 0, sLONG(y - user->GetVirtualY()), inRedrawMode != 0);
}

bool VGridView::ScrollColumnIntoView(int32_t inColumn, bool inAlignLeft, int32_t inRedrawMode)
{
	VCellScrolledView* user = GetUserFrame();
	// A locked column is outside the scrolling pane, so no scroll can bring it into view.
	if (!user || !IsColumnIndexValid(inColumn) || !IsColVisible(inColumn) || inColumn <= GetLockedColumnCount())
		return false;
	const double left = GetCellLeft(inColumn);
	// Only the horizontal extent matters to ScrollRectIntoView, hence the height of 0.
	const VRect column = VRect::FromSize(left, user->GetVirtualY(), GetGridColumn(inColumn)->GetWidth(), 0);
	if (!inAlignLeft)
		return ScrollRectIntoView(column, inRedrawMode);
	const sLONG distance = sLONG(std::lround(left - user->GetVirtualX()));
	return distance != 0 && Scroll(kScrollUnitPixel, distance, 0, inRedrawMode != 0);
}

bool VGridView::ScrollRectIntoView(const VRect& inRect, int32_t inRedrawMode)
{
	VCellScrolledView* user = GetUserFrame();
	if (!user)
		return false;
	// The left edge in sight, or the right edge when it ends past the pane, unless that would
	// hide the left edge (a rectangle wider than the pane).
	double x = user->GetVirtualX();
	// With the pane at 0 and 300 wide, a rectangle from 250 to 350 moves it to 50. One from 250 to
	// 650 moves it to 250 instead of 350, keeping the left edge in sight.
	if (inRect.fLeft < x)
		x = inRect.fLeft;
	else if (inRect.fRight > x + user->GetWidth())
		x = std::min(inRect.fLeft, inRect.fRight - user->GetWidth());
	// A distance that rounds to 0 counts as no scroll.
	const sLONG distance = sLONG(std::lround(x - user->GetVirtualX()));
	return distance != 0 && Scroll(kScrollUnitPixel, distance, 0, inRedrawMode != 0);
}

bool VGridView::Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inRedraw)
{
	// Steps down or up go row by row, whatever the rows' heights.
	const auto* body = dynamic_cast<const VGridScrolledView*>(GetUserFrame());
	const bool rows = inUnit == kScrollUnitStep && inVertical != 0 && body;
	// The whole scroll then goes in pixels, so the horizontal steps are converted as well. The
	// controller is told the amounts asked for, in the caller's unit, whether or not anything
	// moved.
	const bool moved = rows ? VCellView::Scroll(kScrollUnitPixel, sLONG(inHorizontal * GetScrollStep(false)),
								  sLONG(std::lround(body->GetScrollUnitHeight(inVertical, body->GetVirtualY()))), inRedraw)
							: VCellView::Scroll(inUnit, inHorizontal, inVertical, inRedraw);
	(void)Ask([&](IGridViewController& inController) { return inController.DidScroll(inHorizontal, inVertical); });
	return moved;
}

bool VGridView::ScrollWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	if (!GetUserFrame())
		return false;
	// Smooth deltas are pixels and others are notches. Both are negated: a notch of 1 scrolls one
	// row up, and a smooth -3.4 scrolls 3 pixels down.
	const double step = inSmooth ? 1 : GetDefaultRowHeight();
	// Notches scroll by rows (rows of their own heights by theirs).
	const sLONG notches = inSmooth ? 0 : sLONG(std::lround(-inDeltaY));
	bool moved = notches != 0 ? Scroll(kScrollUnitStep, 0, notches, false) : false;
	const sLONG dy = inSmooth ? sLONG(std::lround(-inDeltaY)) : 0;
	// Scroll stands before the || so that the horizontal part runs even when the rows have already
	// moved.
	if (const sLONG dx = sLONG(std::lround(-inDeltaX * step)); dx != 0 || dy != 0)
		moved = Scroll(kScrollUnitPixel, dx, dy, false) || moved;
	return moved;
}

void VGridView::_DoScrollDone(double inDX, double inDY)
{
	VCellView::_DoScrollDone(inDX, inDY);
	(void)Ask([&](IGridViewController& inController) { return inController.PaneScrollDone(inDX, inDY); });
}

void VGridView::InvalidateArea(const VRect& inArea)
{
	(void)Ask([&](IGridViewController& inController) { return inController.InvalidateArea(inArea); });
}

bool VGridView::IsFullWidthRow(sLONG inRow) const
{
	bool spans = false;
	(void)Ask([&](IGridViewController& inController) { return inController.IsRowSpanningColumns(inRow, spans); });
	return spans;
}

bool VGridView::FindVisibleRow(int32_t inStart, int32_t& outRow, bool inBackwards) const
{
	int32_t row = inStart;
	// With rows 3 and 4 hidden, a start at 3 gives 5 forwards and 2 backwards. When the search
	// runs off the rows, outRow is 0 or one past the last row and the result is false.
	while (row >= 1 && row <= GetCellRowCount() && !IsRowVisible(row))
		row += inBackwards ? -1 : 1;
	outRow = row;
	return row >= 1 && row <= GetCellRowCount();
}

void VGridView::GetFirstVisibleCell(int32_t& outRow, int32_t& outColumn) const
{
	outRow = outColumn = 0;
	const VCellScrolledView* user = GetUserFrame();
	if (!user)
		return;
	const double y = user->GetVirtualY();
	// FindRow may give 0, so the search starts at row 1 at least. It passes over rows 0 high and
	// rows that end at or above the pane's top.
	for (int32_t row = std::max(1, int32_t(FindRow(y))); row >= 1 && row <= GetCellRowCount(); ++row)
		if (GetCVRowTop(row) + GetRowHeight(row) > y && GetRowHeight(row) > 0) {
			outRow = row;
			break;
		}
	const double x = user->GetVirtualX();
	// A visible locked column is in sight however far the pane has scrolled, so with one the
	// search stops there.
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (IsColVisible(i) && (i <= GetLockedColumnCount() || GetCellLeft(i) + GetGridColumn(i)->GetWidth() > x)) {
			outColumn = i;
			break;
		}
}

// Speeds outside the table take its nearest end: -1 gives 0 and 12 gives 64.
double VGridView::IScrollable_GetStep(sLONG inSpeed) const { return kAutoScrollSteps[size_t(std::clamp<sLONG>(inSpeed, 0, sLONG(kAutoScrollSteps.size()) - 1))]; }

void VGridView::IScrollable_GetBounds(VRect& outRect) const
{
	outRect = {};
	const VCellScrolledView* user = GetUserFrame();
	if (!user)
		return;
	outRect = user->FrameToHwnd(VRect::FromSize(user->GetVirtualX(), user->GetVirtualY(), user->GetWidth(), user->GetHeight()));
	// The pane's rectangle starts after the locked columns, so it is extended left by their pane's
	// width.
	if (HasRowHeaders())
		outRect.fLeft -= GetFrame(kCellVGroupLocked, kCellHGroupCells)->GetWidth();
}

// The automatic steps are pixels (IScrollable_GetStep), not rows or column steps.
void VGridView::IScrollable_DoScroll(const VMouseEvent*, double inDX, double inDY) { ScrollBy(kScrollUnitPixel, int32_t(inDX), int32_t(inDY), true); }

// --- Frames, focus and messages

void VGridView::LinkColumnsToFrames()
{
	double lockedWidth = 0;
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		VGridColumn* column = GetGridColumn(i);
		const bool locked = i <= fLockedColumns;
		// Each pane numbers its columns from 1: with 2 locked columns, column 5 is the third of
		// the scrolling pane.
		LinkColumnToFrame(column, locked ? kCellVGroupLocked : kCellVGroupMain, locked ? i : i - fLockedColumns);
		if (locked && column->IsVisible())
			lockedWidth += column->GetWidth();
	}
	// The locked pane is as wide as its visible columns together.
	SetRowHeaderWidth(lockedWidth);
}

VCellScrolledView* VGridView::CreateColHeaderFrame() { return new VColHeaderScrolledView(this, kCellVGroupMain); }

VCellScrolledView* VGridView::CreateForeColHeaderFrame() { return new VColHeaderScrolledView(this, kCellVGroupLocked); }

bool VGridView::BeginColumnResize(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, bool inResizableOnly, int32_t& outColumn)
{
	if (!IsColsSizeable())
		return false;
	const sLONG group = ioFrame.GetVGroup();
	const double x = std::trunc(inEvent.fWhere.fX);
	auto inGroup = [&](int32_t inColumn) { return GetCellColumn(inColumn)->GetVGroup() == group && IsColumnVisible(inColumn); };
	// The visible column of the group before a position (and, with the flag, resizable).
	auto previous = [&](int32_t inColumn) {
		for (int32_t i = inColumn - 1; i >= 1; --i)
			if (inGroup(i) && (!inResizableOnly || IsColumnResizable(i)))
				return i;
		return 0;
	};
	int32_t target = 0;
	if (const int32_t column = FindCol(x, group); column > 0) {
		bool first = true;
		// The left edge of a group's first visible column has no column before it to resize, so it
		// is no target.
		for (int32_t i = column - 1; i >= 1 && first; --i)
			first = !inGroup(i);
		// Near the left edge the column before is meant, near the right edge this one. With
		// inResizableOnly, previous passes over columns that cannot be resized and takes the next
		// one to the left.
		if (!first && x - ioFrame.GetColLeft(column) <= kColumnEdgeSlop)
			target = previous(column);
		else if (ioFrame.GetColRight(column) - x <= kColumnEdgeSlop)
			target = column;
	} else if (x >= 0) {
		// Past the group's columns: the edge of the last one.
		const int32_t last = previous(GetColumnCount() + 1);
		if (last > 0 && x - ioFrame.GetColRight(last) <= kColumnEdgeSlop)
			target = last;
	}
	// A right edge was taken without looking at the flag, so the target is checked once more.
	if (target <= 0 || (inResizableOnly && !IsColumnResizable(target)))
		return false;
	// Set before the fit or the drag, so the caller knows the column in either case.
	outColumn = target;
	// The second click of a double click fits the column to what it shows.
	if (inEvent.fClickCount == 2 && fController && fController->FrameMessage(kGridMessageFitColumn, target) == kGridAnswerHandled)
		return true;
	// A double click whose fit the controller does not handle ends here too, as a drag.
	VGridColumnSizer sizer(this, &ioFrame, target);
	// Dragged past the scrolling pane's side, the columns scroll towards the pointer.
	if (ioFrame.GetVGroup() == kCellVGroupMain)
		sizer.SetAutoScrollView(this, false, true);
	(void)sizer.Run(inEvent);
	return true;
}

void VGridView::ForwardFormatRequest(VString& ioFormat, int32_t inValueKind) const
{
	if (fController)
		(void)fController->ResolveCellFormat(ioFormat, inValueKind);
}

bool VGridView::LocalizeItemText(VString& ioText) const
{
	// The controller goes first; the application's manager is asked only when it does not handle
	// the text, and ioText changes there only once a reference was resolved.
	if (fController && fController->LocalizeText(ioText, nullptr) == kGridAnswerHandled)
		return true;
	const VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	VString resolved;
	if (!manager || !manager->ResolveReference(ioText, nullptr, nullptr, resolved))
		return false;
	ioText = resolved;
	return true;
}

void VGridView::DoFinalizeInit()
{
	for (int32_t i = 1; i <= std::min(fLockedColumns, GetColumnCount()); ++i)
		GetGridColumn(i)->SetVGroup(kCellVGroupLocked);
	VCellView::DoFinalizeInit();
	// Geometry answers before the first draw.
	UpdatePendingLineHeights();
	// Comes after the base class has finalized, since DoColsWidthChanged does part of its work
	// only for a finalized view.
	ApplyScrollbarModes();
	if (GetActivePane())
		LinkColumnsToFrames();
}

void VGridView::DoColsWidthChanged(sLONG inMode)
{
	// The locked pane follows its columns before the base class lays out the panes.
	if (IsFinalized() && HasRowHeaders()) {
		double lockedWidth = 0;
		for (int32_t i = 1; i <= fLockedColumns; ++i)
			if (IsColumnVisible(i))
				lockedWidth += GetColumnWidth(i);
		SetRowHeaderWidth(lockedWidth);
	}
	VCellView::DoColsWidthChanged(inMode);
	// The adjustments below change widths and would lead back here; fAdjustingColumns ends such a
	// nested call after the plain layout.
	if (fAdjustingColumns || !IsFinalized() || (fColumnResizing != 1 && fColumnResizing != 2))
		return;
	fAdjustingColumns = true;
	if (fColumnResizing == 1)
		StretchLastColumn();
	else
		UpdateFillerColumn();
	fAdjustingColumns = false;
	// The adjustments may have changed widths after the first layout, so the panes are laid out
	// once more.
	VCellView::DoColsWidthChanged(inMode);
}

double VGridView::GetBodyWidth() const
{
	const VCellScrolledView* body = GetUserFrame();
	return body ? body->GetWidth() : 0;
}

void VGridView::SetWidthQuietly(int32_t inColumn, double inWidth)
{
	SkipReset();
	SetColWidth(inColumn, inWidth);
	// The panes are laid out by the caller.
	const bool adjusting = fAdjustingColumns;
	// Covers a width change reported while StopToSkipReset runs, so that it does not start a new
	// stretch or filler update.
	fAdjustingColumns = true;
	StopToSkipReset();
	// The earlier value comes back rather than false, because the caller may be adjusting columns
	// itself.
	fAdjustingColumns = adjusting;
}

void VGridView::ResetStretchedColumn()
{
	if (auto* body = dynamic_cast<VGridScrolledView*>(GetUserFrame()))
		body->RestoreStretchedColumn();
}

void VGridView::StretchLastColumn()
{
	if (auto* body = dynamic_cast<VGridScrolledView*>(GetUserFrame()))
		body->StretchLastColumn();
}

void VGridView::GetStretchedColumn(int32_t& outColumn, int32_t& outOwnWidth, int32_t& outWidth) const
{
	const auto* body = dynamic_cast<const VGridScrolledView*>(GetUserFrame());
	// -1 in all three outputs means that no column is stretched.
	outColumn = body ? body->GetStretchedColumn() : -1;
	outOwnWidth = body ? body->GetOwnWidth() : -1;
	outWidth = outColumn >= 1 ? GetColumnWidth(outColumn) : -1;
}

void VGridView::ColumnWidthSet(const VGridColumn& inColumn)
{
	// Passes the column's new width to the pane, which records it as the own width of a stretched
	// column, so a later restore does not bring back an older width.
	if (auto* body = dynamic_cast<VGridScrolledView*>(GetUserFrame()))
		if (const int32_t position = GetColumnPosition(&inColumn); position > 0)
			body->DoColumnWidthSet(position, int32_t(inColumn.GetWidth()));
}

VCellScrolledView* VGridView::CreateUserFrame() { return new VGridScrolledView(this, kCellVGroupMain); }

VCellScrolledView* VGridView::CreateRowHeaderFrame() { return new VGridScrolledView(this, kCellVGroupLocked); }

VCellScrolledView* VGridView::CreateColFooterFrame() { return new VColFooterScrolledView(this, kCellVGroupMain); }

VCellScrolledView* VGridView::CreateForeColFooterFrame() { return new VColFooterScrolledView(this, kCellVGroupLocked); }

void VGridView::SetColumnResizing(int32_t inMode)
{
	fColumnResizing = inMode;
	// Whatever the mode, the stretched column is first given back its own width.
	ResetStretchedColumn();
	// In mode 1 the last column takes the free room, so the filler is emptied and hidden. In mode
	// 2 the filler takes it, after the columns are brought within their limits; DoColsWidthChanged
	// then does the sizing.
	if (inMode == 1) {
		if (VCellColumn* filler = GetCellColumn(GetColumnCount() + 1)) {
			filler->SetWidth(0);
			filler->SetVisible(false);
		}
	} else if (inMode == 2) {
		for (int32_t i = 1; i <= GetColumnCount(); ++i)
			GetGridColumn(i)->ApplyWidthLimits();
	}
	DoColsWidthChanged(1);
}

bool VGridView::ShrinkColumns(double inDelta)
{
	// inDelta is negative, so left is the width still to be taken away. With -50, a filler of 20
	// goes to 0, a column of 100 with a minimum of 80 gives 20 and the next one the last 10.
	double left = -inDelta;
	if (VCellColumn* filler = GetCellColumn(GetColumnCount() + 1)) {
		const double width = filler->GetWidth();
		filler->SetWidth(std::max(0.0, width - left));
		left = std::max(0.0, left - width);
	}
	bool changed = false;
	for (int32_t i = 1; i <= GetColumnCount() && left > 0; ++i) {
		VGridColumn* column = GetGridColumn(i);
		if (!column->IsResizable() || !IsColumnVisible(i))
			continue;
		double min = 0, max = 0;
		column->GetLimits(min, max);
		const double taken = std::min(left, std::max(0.0, column->GetWidth() - min));
		if (taken <= 0)
			continue;
		SetWidthQuietly(i, column->GetWidth() - taken);
		left -= taken;
		changed = true;
	}
	// Tells whether a column changed; the filler alone does not count.
	return changed;
}

bool VGridView::GrowColumns(double)
{
	const VCellScrolledView* body = GetUserFrame();
	// The room is measured from the pane, so the size change passed in is not used.
	double content = body ? body->GetColumnsWidth() : 0;
	// The filler's room is part of the content, whether or not the pane lists it.
	if (const VCellColumn* filler = GetCellColumn(GetColumnCount() + 1); body && filler && filler->IsVisible() && !body->HasColumn(filler))
		content += filler->GetWidth();
	if (!body || content <= 0 || body->GetWidth() <= content)
		return false;
	double extra = body->GetWidth() - content;
	bool changed = false;
	// Columns grow from the right, the reverse of ShrinkColumns. With 60 pixels extra, a last
	// column of 100 with a maximum of 130 takes 30 and the one before it takes the rest if its
	// maximum allows.
	for (int32_t i = GetColumnCount(); i >= 1 && extra > 0; --i) {
		VGridColumn* column = GetGridColumn(i);
		if (!column->IsResizable() || !IsColumnVisible(i))
			continue;
		double min = 0, max = 0;
		column->GetLimits(min, max);
		const double given = std::min(extra, std::max(0.0, max - column->GetWidth()));
		if (given <= 0)
			continue;
		SetWidthQuietly(i, column->GetWidth() + given);
		extra -= given;
		changed = true;
	}
	return changed;
}

void VGridView::RestoreColumnWidths()
{
	// A column without a default width keeps the one it has.
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (VGridColumn* column = GetGridColumn(i); column->GetDefaultWidth() > 0)
			column->SetWidth(column->GetDefaultWidth());
	UpdateFillerColumn();
	DoColsWidthChanged(1);
}

void VGridView::UpdateFillerColumn()
{
	VCellColumn* filler = GetCellColumn(GetColumnCount() + 1);
	if (!filler)
		return;
	double used = 0;
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		if (IsColumnVisible(i))
			used += GetColumnWidth(i);
	// Locked columns count as used because the width is the whole view's. A view 500 wide with no
	// scroll bar and columns of 420 in all gets a filler of 80.
	const double room = GetWidth() - (IsVScrollBarsVisible() ? kScrollBarThickness : 0) - used;
	// In the other modes, or without room, the filler is emptied and hidden.
	const bool fills = fColumnResizing == 2 && room > 0;
	filler->SetWidth(fills ? room : 0);
	filler->SetVisible(fills);
}

void VGridView::DoSizeChangedBy(double inDX, double inDY, bool inFlag)
{
	// The base class goes first so that the panes have their new sizes when the columns are fitted
	// to them.
	VCellView::DoSizeChangedBy(inDX, inDY, inFlag);
	if (IsFinalized() && !fAdjustingColumns) {
		fAdjustingColumns = true;
		if (fColumnResizing == 1) {
			// StretchLastColumn widens but does not narrow, so the own width comes back first;
			// otherwise a narrower pane would keep the old stretched width.
			ResetStretchedColumn();
			StretchLastColumn();
		} else if (fColumnResizing == 2 && inDX != 0 && dynamic_cast<VFormGrid*>(fController)) {
			(void)(inDX < 0 ? ShrinkColumns(inDX) : GrowColumns(inDX));
		}
		UpdateFillerColumn();
		// Cleared before the call below, which would otherwise stop after the plain layout.
		fAdjustingColumns = false;
		DoColsWidthChanged(1);
	}
	(void)Ask([&](IGridViewController& inController) { return inController.SizeChanged(inDX, inDY); });
}

bool VGridView::DoKeyDown(const VKeyEvent& inEvent)
{
	bool handled = false;
	(void)Ask([&](IGridViewController& inController) { return inController.KeyDown(inEvent, handled); });
	return handled;
}

bool VGridView::DoAllowTakeFocus(VFrame* inOther) { return fFocusable && VCellView::DoAllowTakeFocus(inOther); }

void VGridView::DoPutOffDuty()
{
	VCellView::DoPutOffDuty();
	(void)Ask([&](IGridViewController& inController) { return inController.FocusLost(this); });
}

bool VGridView::DoFrameMessage(sLONG inMessage)
{
	// Handled gives true and refused gives false; in both cases the base class does not see the
	// message.
	const int32_t answer = Ask([&](IGridViewController& inController) { return inController.FrameMessage(inMessage, 0); });
	if (IsHandled(answer))
		return answer == kGridAnswerHandled;
	const bool handled = VCellView::DoFrameMessage(inMessage);
	// The comparison relies on the step and page messages having consecutive numbers.
	if (fController && inMessage >= kPaneMessageStepUp && inMessage <= kPaneMessagePageUp) {
		(void)fController->UpdateOwner();
		(void)fController->InvalidateOwner();
	}
	return handled;
}

bool VGridView::ReceiveControlMessage(VGridControl&, const VGridControlMessage& inMessage)
{
	return Ask([&](IGridViewController& inController) { return inController.FrameMessage(inMessage.GetID(), 0); }) == kGridAnswerHandled;
}

void VGridView::ForwardDropDown(VGridControl* inOpen)
{
	(void)Ask([&](IGridViewController& inController) { return inController.SetOpenDropDown(inOpen); });
}

void VGridView::ResolveColors()
{
	// Lines without a colour of their own take the default one.
	if (fHorizontalColor.GetCode() == VGridDynamicColor::kUnset)
		fHorizontalColor = VGridDynamicColor(VColor::FromRGB(kDefaultLineRGBA & 0xFFFFFF, uint8_t(kDefaultLineRGBA >> 24)));
	if (fVerticalColor.GetCode() == VGridDynamicColor::kUnset)
		fVerticalColor = VGridDynamicColor(VColor::FromRGB(kDefaultLineRGBA & 0xFFFFFF, uint8_t(kDefaultLineRGBA >> 24)));
}

void VGridView::DoDraw()
{
	// Both steps come before the base class paints, so that the lines have a colour and heights in
	// lines match the current fonts.
	ResolveColors();
	UpdatePendingLineHeights();
	VCellView::DoDraw();
}

void VGridView::MeasureFontLine(const VGridFont& inFont, float& ioMaxHeight, float& ioLeading)
{
	const float height = float(inFont.RetainFont().MeasureText(VString()).fHeight);
	// The height only rises, so over several calls the tallest font decides.
	if (height > ioMaxHeight) {
		ioMaxHeight = height;
		// Text layouts have no external leading.
		ioLeading = 0;
	}
}

void VGridView::UpdatePendingLineHeights()
{
	if (fRowLineHeightPending)
		UpdateRowLineHeight();
	if (fHeaderLineHeightPending)
		UpdateHeaderLineHeight();
	if (fFooterLineHeightPending)
		UpdateFooterLineHeight();
}

void VGridView::UpdateRowLineHeight()
{
	float height = 0, leading = 0;
	// Without columns the view's own font stands in for theirs.
	if (GetColumnCount() == 0)
		MeasureFontLine(fFont, height, leading);
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		VGridFont font;
		GetGridColumn(i)->GetFont(font);
		MeasureFontLine(font, height, leading);
	}
	// Cleared before the new height is applied, so a layout started by that does not measure
	// again.
	fRowLineHeightPending = false;
	// Rounded up so that a line of 16.2 pixels gets 17 and is not cut.
	const int32_t line = int32_t(std::ceil(height));
	if (line <= 0)
		return;
	fRowsDynamicHeight.SetLineMetrics(float(line), leading);
	// The model gets the line height and the unit besides the pixel height, which SetRowHeight
	// alone would not give it.
	fRowsHeights->SetMetrics(std::clamp(fRowsDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767), line, int32_t(leading),
		fRowsDynamicHeight.GetUnit() == VGridDynamicHeight::kPixels ? kGridUnitPixels : kGridUnitLines);
	SetRowHeight(std::clamp(fRowsDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
}

void VGridView::UpdateHeaderLineHeight()
{
	float height = 0, leading = 0;
	if (GetColumnCount() == 0)
		MeasureFontLine(fFont, height, leading);
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		VGridFont font;
		GetGridHeader(i)->GetFont(font);
		MeasureFontLine(font, height, leading);
	}
	fHeaderLineHeightPending = false;
	if (const int32_t line = int32_t(std::ceil(height)); line > 0) {
		fHeadersDynamicHeight.SetLineMetrics(float(line), leading);
		// A height in pixels does not depend on the font and stays as it is.
		if (fHeadersDynamicHeight.GetUnit() == VGridDynamicHeight::kLines)
			SetColHeaderHeight(std::clamp(fHeadersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
	}
}

void VGridView::UpdateFooterLineHeight()
{
	float height = 0, leading = 0;
	// With no columns the default footer font is measured, not the view's font as for rows and
	// headers.
	if (GetColumnCount() == 0)
		MeasureFontLine(GetDefaultFooterFont(), height, leading);
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		VGridFont font;
		if (const VGridFooter* footer = GetGridFooter(i))
			footer->GetFont(font);
		else
			font = GetDefaultFooterFont();
		MeasureFontLine(font, height, leading);
	}
	fFooterLineHeightPending = false;
	if (const int32_t line = int32_t(std::ceil(height)); line > 0) {
		fFootersDynamicHeight.SetLineMetrics(float(line), leading);
		if (fFootersDynamicHeight.GetUnit() == VGridDynamicHeight::kLines)
			SetColFooterHeight(std::clamp(fFootersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
	}
}

// --- Painting

void VGridView::FillWhite(VView& ioView, const VRect& inRect)
{
	VGraphicContext* context = GetPaintContext();
	const bool antiAliasing = context && context->IsAntiAliasing();
	// Without anti-aliasing the fill has hard edges and does not blend with its neighbours; the
	// context's own setting is put back after.
	if (context)
		context->SetAntiAliasing(false);
	ioView.SetFillColor(kWhiteColor);
	ioView.FillRect(inRect);
	if (context)
		context->SetAntiAliasing(antiAliasing);
}

void VGridView::DoPaintCellPrepare(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags)
{
	// A transparent view leaves what lies behind its cells in place.
	if (!fTransparent)
		FillWhite(ioFrame, inRect);
	// Reset for each pass, so that no font is carried over from an earlier one.
	fPaintFont = VGridFont();
	(void)Ask([&](IGridViewController& inController) { return inController.PaintCellsPrepare(inRegion, ioFrame, inRect, inFlags); });
}

void VGridView::DoPaintRowHeaderPrepare(const VRegion&, VCellScrolledView& ioFrame, const VRect& inRect, uWORD)
{
	if (!fTransparent)
		FillWhite(ioFrame, inRect);
	fPaintFont = VGridFont();
}

// Header and footer panes are filled in a transparent view too.
void VGridView::DoPaintColHeaderPrepare(const VRegion&, VCellScrolledView& ioFrame, const VRect& inRect, uWORD) { FillWhite(ioFrame, inRect); }

void VGridView::DoPaintColFooterPrepare(const VRegion&, VCellScrolledView& ioFrame, const VRect& inRect, uWORD) { FillWhite(ioFrame, inRect); }

// The view draws nothing of its own for cells; without the controller only the prepared background
// remains.
void VGridView::DoPaintCellBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool inRowHeader, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintCellBackground(inRegion, ioFrame, inColumn, inRow, inRect, inRowHeader, inFlags); });
}

void VGridView::DoPaintCellContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool inRowHeader, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintCellContent(inRegion, ioFrame, inColumn, inRow, inRect, inRowHeader, inFlags); });
}

void VGridView::DoPaintCellRestore(const VRegion& inRegion, VCellScrolledView& ioFrame, const VRect& inRect, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintCellsRestore(inRegion, ioFrame, inRect, inFlags); });
}

void VGridView::DoPaintRowHeaderBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintRowHeaderBackground(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); });
}

void VGridView::DoPaintRowHeaderContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintRowHeaderContent(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); });
}

void VGridView::DoPaintColHeaderBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	// A refused answer also suppresses the standard header.
	if (IsHandled(Ask([&](IGridViewController& inController) { return inController.PaintColHeaderBackground(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); })))
		return;
	// A hovered header shows it.
	const VGridHeader* header = GetGridHeader(inColumn);
	VLookHelper::DrawListHeader(ioFrame, inRect, header ? header->GetState() : VGridHeader::kStateNormal);
}

uint32_t VGridView::ApplyControllerFontInfo(VGridFont& ioFont) const
{
	// The returned mask names the attributes that changed, so 0 means the font was left as it is.
	if (ioFont.GetStyleSheet() == VGridFont::kNoStyleSheet)
		return 0;
	VString name;
	double size = 0;
	int32_t face = 0;
	if (Ask([&](IGridViewController& inController) { return inController.ResolveStyleSheetFont(ioFont, name, size, face); }) != kGridAnswerHandled)
		return 0;
	uint32_t mask = 0;
	static constexpr struct {
		int32_t fFace;
		uint32_t fMask;
	} kFaces[] = { { VGridFont::kBold, VGridFont::kCopyBold }, { VGridFont::kItalic, VGridFont::kCopyItalic }, { VGridFont::kUnderline, VGridFont::kCopyUnderline } };
	// Faces are added, not removed: an italic font with a bold style sheet becomes bold italic,
	// and the mask gets kCopyBold.
	for (const auto& bit : kFaces)
		if ((face & bit.fFace) != 0 && (ioFont.GetFace() & bit.fFace) == 0) {
			ioFont.SetFace(ioFont.GetFace() | bit.fFace);
			mask |= bit.fMask;
		}
	if (!name.EqualToStringRaw(ioFont.GetName())) {
		ioFont.SetName(name);
		mask |= VGridFont::kCopyName;
	}
	// Fractions are cut, so 12.7 becomes 12, and the clamp keeps the value within 16 bits.
	if (const int16_t points = int16_t(std::clamp(size, 0.0, 32767.0)); points != ioFont.GetSize()) {
		ioFont.SetSize(points);
		mask |= VGridFont::kCopySize;
	}
	return mask;
}

void VGridView::DoPaintColHeaderContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	if (IsHandled(Ask([&](IGridViewController& inController) { return inController.PaintColHeaderContent(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); })))
		return;
	// The sort indicator, and the title centred in what it leaves.
	const VGridHeader* header = GetGridHeader(inColumn);
	if (!header)
		return;
	const VRect title = VLookHelper::DrawSortIndicator(ioFrame, inRect, header->GetSortOrder());
	// The title as the column's item shows it (localized), else the header's own.
	VString text;
	const auto* pane = dynamic_cast<const VColHeaderScrolledView*>(&ioFrame);
	// A title from the pane is taken as it comes; the header's own title still has to be
	// localized.
	if (!pane || !pane->GetItemTitle(inColumn, text)) {
		text = header->GetTitle();
		if (!text.IsEmpty())
			(void)LocalizeItemText(text);
	}
	if (text.IsEmpty())
		return;
	// A header font of a style sheet (completed when the list box was built) draws the title;
	// the frame's font stays.
	VGridFont font;
	header->GetFont(font);
	// Without a style sheet, or when no font name was found for it, the title uses the font the
	// pane already has.
	if (font.GetStyleSheet() == VGridFont::kNoStyleSheet || font.GetName().IsEmpty()) {
		ioFrame.DrawTextBox(text, kAlignCenter, 1, title, 0);
		return;
	}
	const VFont frameFont = ioFrame.GetFont();
	ioFrame.SetFont(font.RetainFont());
	ioFrame.DrawTextBox(text, kAlignCenter, 1, title, 0);
	ioFrame.SetFont(frameFont);
}

void VGridView::DoPaintColFooterBackground(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintColFooterBackground(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); });
}

void VGridView::DoPaintColFooterContent(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintColFooterContent(inRegion, ioFrame, inColumn, inRow, inRect, inFlags); });
}

void VGridView::DoPaintForeColHeader(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool inFlag, uWORD inFlags)
{
	// Unlike the locked footer below, the locked header has a drawing by the base class to fall
	// back on.
	if (!IsHandled(Ask([&](IGridViewController& inController) { return inController.PaintForeColHeader(inRegion, ioFrame, inColumn, inRow, inRect, inFlag, inFlags); })))
		VCellView::DoPaintForeColHeader(inRegion, ioFrame, inColumn, inRow, inRect, inFlag, inFlags);
}

void VGridView::DoPaintForeColFooter(const VRegion& inRegion, VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VRect& inRect, bool inFlag, uWORD inFlags)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PaintForeColFooter(inRegion, ioFrame, inColumn, inRow, inRect, inFlag, inFlags); });
}

void VGridView::DoPostDraw(const VRegion& inRegion)
{
	(void)Ask([&](IGridViewController& inController) { return inController.PostDraw(inRegion); });
}

// --- Presses and cursors

bool VGridView::DoPreMouseDownInCell(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInCell(ioFrame, inEvent, inPoint); }
// These presses are answered with a plain yes or no instead of a grid answer; without a controller
// the result is false.
bool VGridView::DoPreMouseDownInRowHeader(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInRowHeader(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInColHeader(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInColHeader(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInAfterColHeader(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInAfterColHeader(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInForeColHeader(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInForeColHeader(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInColFooter(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInColFooter(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInAfterColFooter(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInAfterColFooter(ioFrame, inEvent, inPoint); }
bool VGridView::DoPreMouseDownInForeColFooter(VCellScrolledView& ioFrame, const VMouseEvent& inEvent, const VPoint& inPoint) { return fController && fController->PreMouseDownInForeColFooter(ioFrame, inEvent, inPoint); }

void VGridView::DoMouseDownInCell(VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	(void)Ask([&](IGridViewController& inController) { return inController.MouseDownInCell(ioFrame, inColumn, inRow, inEvent, inPoint); });
}

void VGridView::DoMouseDownInRowHeader(VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	(void)Ask([&](IGridViewController& inController) { return inController.MouseDownInRowHeader(ioFrame, inColumn, inRow, inEvent, inPoint); });
}

void VGridView::DoMouseDownInColHeader(VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	(void)Ask([&](IGridViewController& inController) { return inController.MouseDownInColHeader(ioFrame, inColumn, inRow, inEvent, inPoint); });
}

void VGridView::DoMouseDownInColFooter(VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	(void)Ask([&](IGridViewController& inController) { return inController.MouseDownInColFooter(ioFrame, inColumn, inRow, inEvent, inPoint); });
}

void VGridView::DoMouseDownInForeColFooter(VCellScrolledView& ioFrame, sLONG inColumn, sLONG inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	(void)Ask([&](IGridViewController& inController) { return inController.MouseDownInForeColFooter(ioFrame, inColumn, inRow, inEvent, inPoint); });
}

sLONG VGridView::DoFindCursorInColHeader(VCellScrolledView& ioFrame, const VPoint& inPoint)
{
	int32_t cursor = kCellCursorStandard;
	// Here a refused answer does not count, and the base class chooses the cursor.
	if (Ask([&](IGridViewController& inController) { return inController.FindCursorInColHeader(ioFrame, inPoint, cursor); }) == kGridAnswerHandled)
		return cursor;
	return VCellView::DoFindCursorInColHeader(ioFrame, inPoint);
}

sLONG VGridView::DoFindCursorInColFooter(VCellScrolledView& ioFrame, const VPoint& inPoint)
{
	int32_t cursor = kCellCursorStandard;
	if (Ask([&](IGridViewController& inController) { return inController.FindCursorInColFooter(ioFrame, inPoint, cursor); }) == kGridAnswerHandled)
		return cursor;
	return VCellView::DoFindCursorInColFooter(ioFrame, inPoint);
}

// --- Value bag

void VGridView::LoadFromBag(const VValueBag& inBag)
{
	// The fonts read give the lines their heights.
	fRowLineHeightPending = fHeaderLineHeightPending = fFooterLineHeightPending = true;
	// A bag with no version, or one below 1, lets the controller convert older settings before the
	// columns are read.
	if (inBag.GetLongOrDefault("bag_version", 0) < 1)
		(void)Ask([&](IGridViewController& inController) { return inController.ConvertLegacySettings(); });
	// Columns are appended one at a time, after those already present, and must be in place before
	// the locked count is read, which is clamped by their number.
	for (VIndex i = 1; i <= inBag.GetElementsCount("column"); ++i) {
		InsertCols(GetColumnCount() + 1, 1);
		GetGridColumn(GetColumnCount())->LoadFromBag(*inBag.GetNthElement("column", i));
	}
	fFixedColumns = std::max<sLONG>(0, inBag.GetLongOrDefault("fixed_columns", 0));
	SetLockedColumns(inBag.GetLongOrDefault("locked_columns", 0), false);
	const sLONG selection = inBag.GetLongOrDefault("selection", kCellSelectionMultiple);
	// An unknown value becomes multiple selection.
	SetCellSelectionMode(selection == kCellSelectionNone || selection == kCellSelectionSingle ? selection : kCellSelectionMultiple);
	fSortable = inBag.GetBoolOrDefault("sortable", true);
	fFocusable = inBag.GetBoolOrDefault("focusable", true);
	fGoToPage = inBag.GetBoolOrDefault("gotopage", false);
	fMoveableRows = inBag.GetBoolOrDefault("moveable_rows", true);
	fMemorizeValue = inBag.GetBoolOrDefault("memorize_value", false);
	fQuickReportFeatures = inBag.GetBoolOrDefault("enable_qr_features", false);
	SetTransparent(inBag.GetBoolOrDefault("transparent", false));
	SetHierarchical(inBag.GetBoolOrDefault("hierarchical", false));
	// Needs the columns loaded, since the hierarchy belongs to the data of the first one.
	if (VGridData* first = fHierarchical && GetColumnCount() >= 1 ? GetGridColumn(1)->GetData() : nullptr)
		first->SetHierarchical(true);
	fColumnResizing = inBag.GetLongOrDefault("column_resizing", 1);
	// Bags without the element carry a plain height in pixels instead.
	if (const VValueBag* rowHeight = inBag.GetUniqueElement("rows_dynamic_height")) {
		LoadHeightElement(rowHeight, fRowsDynamicHeight);
		SetRowHeight(std::clamp(fRowsDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
	} else {
		SetRowHeight(std::clamp<sLONG>(inBag.GetLongOrDefault("row_height", kGridDefaultRowHeight), 1, 32767));
	}
	if (const VValueBag* font = inBag.GetUniqueElement(VGridFont::kElementName))
		fFont.LoadFromBag(*font);
	if (const VValueBag* back = inBag.GetUniqueElement(VGridColor::kElementName))
		fBackColor.LoadFromBag(*back);
	if (const VValueBag* display = inBag.GetUniqueElement("display")) {
		fHasHeaders = display->GetBoolOrDefault("has_headers", true);
		fHasFooters = display->GetBoolOrDefault("has_footers", false);
		ShowColHeaders(display->GetBoolOrDefault("show_headers", true));
		ShowColFooters(display->GetBoolOrDefault("show_footers", false));
		// Without a mode, the older show attribute decides: shown means 2, hiding automatically,
		// for the horizontal bar but 1, permanent, for the vertical one.
		fHScrollbarMode = std::clamp<sLONG>(display->GetLongOrDefault("h_scrollbar_mode", display->GetBoolOrDefault("show_h_scrollbar", true) ? 2 : 0), 0, 2);
		fVScrollbarMode = std::clamp<sLONG>(display->GetLongOrDefault("v_scrollbar_mode", display->GetBoolOrDefault("show_v_scrollbar", true) ? 1 : 0), 0, 2);
		ApplyScrollbarModes();
		// Headers never below the look's least header height (their minimum).
		// A file's heights are held within 1..32767 pixels.
		LoadHeightElement(display->GetUniqueElement("headers_dynamic_height"), fHeadersDynamicHeight);
		SetColHeaderHeight(std::clamp(fHeadersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
		LoadHeightElement(display->GetUniqueElement("footers_dynamic_height"), fFootersDynamicHeight);
		SetColFooterHeight(std::clamp(fFootersDynamicHeight.GetHeight(VGridDynamicHeight::kPixels), 1, 32767));
	}
	const VValueBag* grid = inBag.GetUniqueElement("grid");
	LoadLineColor(grid, "h_grid_ulmo", "h_grid", fHorizontalLines, fHorizontalColor);
	LoadLineColor(grid, "v_grid_ulmo", "v_grid", fVerticalLines, fVerticalColor);
	fStyleSources->LoadFromBag(inBag);
}

void VGridView::ResolveSources(const VFormGrid* inGrid)
{
	// Sources that are not set are skipped; the columns then resolve their own.
	for (size_t i = 0; i < VGridStyleSources::kViewCount; ++i)
		if (VGridData* source = fStyleSources->Get(i))
			source->Resolve(inGrid);
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		GetGridColumn(i)->ResolveSources(inGrid);
}

void VGridView::SaveToBag(VValueBag& ioBag) const
{
	ioBag.SetLong("bag_version", 1);
	// The count includes the filler; loading goes by the column elements instead.
	ioBag.SetLong("columns", GetColumnCount() + 1);
	for (int32_t i = 1; i <= GetColumnCount(); ++i)
		GetGridColumn(i)->SaveToBag(*ioBag.AddNewElement("column"));
	// From here to the hierarchical flag a value is written only when it differs from the default
	// LoadFromBag assumes, so a default has to change in both places.
	if (fFixedColumns != 0)
		ioBag.SetLong("fixed_columns", fFixedColumns);
	if (fLockedColumns != 0)
		ioBag.SetLong("locked_columns", fLockedColumns);
	if (GetCellSelectionMode() != kCellSelectionMultiple)
		ioBag.SetLong("selection", GetCellSelectionMode());
	if (!fSortable)
		ioBag.SetBool("sortable", false);
	if (!fFocusable)
		ioBag.SetBool("focusable", false);
	if (fGoToPage)
		ioBag.SetBool("gotopage", true);
	if (!fMoveableRows)
		ioBag.SetBool("moveable_rows", false);
	if (fMemorizeValue)
		ioBag.SetBool("memorize_value", true);
	if (fQuickReportFeatures)
		ioBag.SetBool("enable_qr_features", true);
	if (fTransparent)
		ioBag.SetBool("transparent", true);
	if (fHierarchical)
		ioBag.SetBool("hierarchical", true);
	fStyleSources->SaveToBag(ioBag);
	ioBag.SetLong("column_resizing", fColumnResizing);
	SaveHeightElement(ioBag, "rows_dynamic_height", fRowsDynamicHeight);
	if (!(fFont == VGridFont()))
		fFont.SaveToBag(*ioBag.AddNewElement(VGridFont::kElementName));
	if (!(fBackColor == GetDefaultBackColor()))
		fBackColor.SaveToBag(*ioBag.AddNewElement(VGridColor::kElementName));
	VValueBag* display = ioBag.AddNewElement("display");
	if (!fHasHeaders)
		display->SetBool("has_headers", false);
	if (fHasFooters)
		display->SetBool("has_footers", true);
	// Current visibility is written in either case, separately from whether the view has headers
	// or footers at all.
	display->SetBool("show_headers", IsColHeadersVisible());
	display->SetBool("show_footers", IsColFootersVisible());
	display->SetLong("h_scrollbar_mode", fHScrollbarMode);
	display->SetLong("v_scrollbar_mode", fVScrollbarMode);
	SaveHeightElement(*display, "headers_dynamic_height", fHeadersDynamicHeight);
	SaveHeightElement(*display, "footers_dynamic_height", fFootersDynamicHeight);
	VValueBag* grid = ioBag.AddNewElement("grid");
	SaveLineColor(*grid, "h_grid_ulmo", fHorizontalLines, fHorizontalColor);
	SaveLineColor(*grid, "v_grid_ulmo", fVerticalLines, fVerticalColor);
}

// --- Row control

namespace {

constexpr size_t kMetaInformationSource = 3;
constexpr size_t kExtraPropertiesSource = 4;

// The flag of a data row: the bit of the extra-properties number, else the boolean property
// of the meta information's object; nothing (false) without either.
bool RowControlFlag(const VGridStyleSources& inSources, int32_t inDataRow, int32_t inBit, const char* inProperty, bool inMetaToo)
{
	if (inDataRow < 1)
		return false;
	// An array of extra properties decides alone: when its bit is clear, the meta information is
	// not asked. A value of 6 has bits 2 and 4, a row both disabled and unselectable.
	if (VGridData* extra = inSources.Get(kExtraPropertiesSource); extra && extra->GetDataKind() == kGridDataArray) {
		// The cell value belongs to the caller and is released by the unique_ptr.
		const std::unique_ptr<VGridCellValue> value(extra->GetCellValue(inDataRow, 0));
		return value && (value->GetLong() & inBit) != 0;
	}
	VGridData* meta = inMetaToo ? inSources.Get(kMetaInformationSource) : nullptr;
	const std::unique_ptr<VGridCellValue> value(meta ? meta->GetCellValue(inDataRow, 0) : nullptr);
	VJSONObject* object = value ? value->GetObject() : nullptr;
	if (!object)
		return false;
	const VJSONValue flag = object->GetProperty(VString(inProperty));
	// A property that is missing or not a boolean counts as false.
	return flag.IsBool() && flag.GetBool();
}

} // namespace

// Without any source the flag is false, so a row is enabled, and selectable, by default.
bool VGridView::IsRowEnabled(int32_t inDataRow) const { return !RowControlFlag(*fStyleSources, inDataRow, 2, "disabled", true); }

bool VGridView::IsRowSelectable(int32_t inDataRow) const { return !RowControlFlag(*fStyleSources, inDataRow, 4, "unselectable", true); }

// Only the extra-properties number can set this flag; the meta information is not asked.
bool VGridView::GetRowControlBit0(int32_t inDataRow) const { return RowControlFlag(*fStyleSources, inDataRow, 1, "", false); }

// --- List-box-wide row sources

namespace {

// Kinds 0 to 3, the last being the meta information; the extra properties at 4 have accessors of
// their own.
constexpr size_t kListBoxRowStyleKinds = 4;

} // namespace

VGridData* VGridView::GetRowStyleSource(int32_t inKind) const
{
	return inKind >= 0 && size_t(inKind) < kListBoxRowStyleKinds ? fStyleSources->Get(size_t(inKind)) : nullptr;
}

VGridData* VGridView::GetExtraPropertiesSource() const { return fStyleSources->Get(kExtraPropertiesSource); }

void VGridView::SetListBoxData(int32_t inWhich, VGridData* inSource)
{
	// Other numbers are ignored, so this cannot replace the extra-properties source.
	if (inWhich >= 0 && size_t(inWhich) < kListBoxRowStyleKinds)
		fStyleSources->Set(size_t(inWhich), inSource);
}

void VGridView::SetExtraPropertiesData(VGridData* inSource) { fStyleSources->Set(kExtraPropertiesSource, inSource); }

void VGridView::SetListBoxStyleValue(int32_t inWhich, int32_t inRow, int32_t inValue)
{
	// Only a source backed by an array can be written; for others the call does nothing.
	if (auto* array = dynamic_cast<VGridDataArray*>(GetRowStyleSource(inWhich)))
		array->SetNumberAt(inRow, inValue);
}

int32_t VGridView::GetRowStyleValue(int32_t inKind, int32_t inRow, bool inAlternate) const
{
	// Returned when the row has no style of its own.
	constexpr int32_t kNoStyle = -255;
	// An array source answers alone for a row other than 0: an element without a usable value
	// gives kNoStyle, not the alternating colour.
	if (VGridData* data = GetRowStyleSource(inKind); data && data->GetDataKind() == kGridDataArray && inRow != 0) {
		const std::unique_ptr<VGridCellValue> value(data->GetCellValue(inRow, 0));
		return value && value->CanBeEvaluated() ? value->GetLong() : kNoStyle;
	}
	// Only kind 2, the back colour, has an alternating value.
	if (inKind != 2 || !inAlternate || inRow < 1)
		return kNoStyle;
	// The alternation follows the rows shown, as the cells are painted.
	const int32_t position = fRowsHeights->HasPerRowHeights() ? fRowsHeights->RowToPosition(inRow) : inRow;
	// Position 1 takes the colour GetEvenColor gives and position 2 the one from GetOddColor.
	const VGridDynamicColor& color = position % 2 == 1 ? fBackColor.GetEvenColor() : fBackColor.GetOddColor();
	if (color.IsSymbolic())
		return color.GetCode();
	const VColor& rgb = color.GetColor();
	// Packed as red, green, blue from the high byte down: 255, 128, 0 gives 0xFF8000.
	return (int32_t(rgb.fRed) << 16) | (int32_t(rgb.fGreen) << 8) | int32_t(rgb.fBlue);
}

// --- Column limits

namespace {

// Column inColumn, or every column for 0.
template <typename TChange>
void ForColumns(const VGridView& inView, int32_t inColumn, TChange&& inChange)
{
	// A position without a column is passed over, so a wrong number changes nothing.
	for (int32_t i = inColumn == 0 ? 1 : inColumn; i <= (inColumn == 0 ? inView.GetColumnCount() : inColumn); ++i)
		if (VGridColumn* column = inView.GetGridColumn(i))
			inChange(*column);
}

} // namespace

void VGridView::SetColumnMinWidth(int32_t inColumn, int32_t inMinimum)
{
	ForColumns(*this, inColumn, [&](VGridColumn& ioColumn) {
		double minimum = 0, maximum = 0;
		// Both limits are read first, because SetLimits takes the pair and the maximum must be
		// kept. ApplyWidthLimits then brings the present width within the new range.
		ioColumn.GetLimits(minimum, maximum);
		ioColumn.SetLimits(inMinimum, maximum);
		ioColumn.ApplyWidthLimits();
	});
}

void VGridView::SetColumnMaxWidth(int32_t inColumn, int32_t inMaximum)
{
	ForColumns(*this, inColumn, [&](VGridColumn& ioColumn) {
		double minimum = 0, maximum = 0;
		// Here the minimum is the limit kept; a column wider than the new maximum is narrowed at
		// once.
		ioColumn.GetLimits(minimum, maximum);
		ioColumn.SetLimits(minimum, inMaximum);
		ioColumn.ApplyWidthLimits();
	});
}

void VGridView::SetColumnResizable(int32_t inColumn, bool inResizable)
{
	ForColumns(*this, inColumn, [&](VGridColumn& ioColumn) { ioColumn.SetResizable(inResizable); });
	DoColsWidthChanged(0);
}
