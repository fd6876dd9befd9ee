/*
 * Implements the list box as a form object that hosts a grid view and serves as its controller.
 * Presses, drawing and activation come in from the form and are passed on to the view, which calls
 * back through the controller answers. Language commands name the list box or one of its parts by
 * a reference, which is resolved to columns, headers and footers first. GetGridView answers null
 * until BuildGridView is done, so methods check it before use. The scroll position is held both
 * here and in the view, and must be carried over whenever one side moves. Work that has to wait
 * for the data is queued and run by FlushPendingOperations.
 */
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/VGridItemIterator.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/gridview/VGridEventRecorder.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_null.h"
#include "language/datasources/VDataSource_variable.h"
#include "runtime/formats/DisplayFormats.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"
#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace ulmo;

namespace {

// A missing record or one without parts gives null, and the callers then go on with their
// defaults.
const VValueBag* DescriptionBag(const ObjectDescriptionRecord* inRecord) { return inRecord && inRecord->fParts ? inRecord->fParts->fBag.Get() : nullptr; }

// Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. The colour's code is not looked
// at, so an unset colour gives whatever GetColor holds.
int32_t ToRGB(const VGridDynamicColor& inColor)
{
	const VColor& color = inColor.GetColor();
	return (int32_t(color.fRed) << 16) | (int32_t(color.fGreen) << 8) | int32_t(color.fBlue);
}

// The view takes this answer as not handled and applies its own cursor.
constexpr int32_t kGridCursorPass = kGridAnswerUnsupported;
// The sources of styled cells' expressions a list box keeps the values of.
constexpr size_t kExpressionCacheCapacity = 1000;

} // namespace

// Just the settings kept by the list box itself are read here; the view and its columns come
// later, in BuildGridView. "highlight_mode" stands at the root of the description and defaults to
// true, the others stand under "common" and default to false. Without a context there is no
// expression cache, so its users must check for null.
VFormGrid::VFormGrid(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormFrame_Base(inContext, inDescription, inPage, inSource)
	, fModel(std::make_unique<VGridModel>(*this))
{
	// A click armed for entry waits for the idle passes, and so do the styled cells'
	// expressions.
	SetWantsIdle(true);
	if (inContext) {
		fExpressionCache = VRefPtr<VDocCacheQzExp>(new VDocCacheQzExp(inContext->GetLanguageContext(), kExpressionCacheCapacity), false);
		fExpressionCache->SetDeferred(true);
	}
	const VValueBag* root = DescriptionBag(GetRecord());
	if (root)
		fModel->GetPropertiesList().SetHighlightMode(root->GetBoolOrDefault("highlight_mode", true));
	if (const VValueBag* common = root ? root->GetUniqueElement("common") : nullptr) {
		fExtendsSingleColumnVisibility = common->GetBoolOrDefault("extends_single_col_vis", false);
		fDragColumn = common->GetBoolOrDefault("drag_column", false);
		fDrawScrollbarWhenLinked = common->GetBoolOrDefault("draw_scrollbar_when_linked", false);
		fSingleClickEdit = common->GetBoolOrDefault("single_click_edit", false);
		fHideEmptyRows = common->GetBoolOrDefault("hide_empty_rows", false);
	}
}

// The order matters. The drop-down is closed and the list box deactivated while the view still
// exists. The resize mode is cleared so that ReportColumnResize raises no event while the view is
// taken down. The view then has to go before the members and the controller it refers to.
VFormGrid::~VFormGrid()
{
	CloseCellDropDown();
	if (IsActivated())
		Deactivate();
	fColumnResizeEventMode = 0;
	// The view goes before its controller.
	SetHostedFrame(nullptr);
	fGridViewReady = false;
}

// The cast relies on BuildGridView, which hosts a VGridView. Because the ready flag is raised last
// there, calls the view makes back during its own setup find no view and do nothing.
VGridView* VFormGrid::GetGridView() const { return fGridViewReady ? static_cast<VGridView*>(GetHostedFrame()) : nullptr; }

// Does nothing when a view is already hosted. The settings are loaded first because they bring the
// columns that the later steps work on: sources, choice lists, excluded lists, fonts. The plain
// pointer stays good after the move, since the view itself stays where it is and just changes its
// owner.
void VFormGrid::BuildGridView()
{
	if (GetHostedFrame())
		return;
	auto view = std::make_unique<VGridView>(nullptr, this, 0);
	VGridView* grid = view.get();
	const VValueBag* root = DescriptionBag(GetRecord());
	if (const VValueBag* settings = root ? root->GetUniqueElement("view") : nullptr)
		grid->LoadFromBag(*settings);
	grid->ResolveSources(this);
	// The lists the description gives its columns by number.
	if (const ObjectDescriptionRecord* record = GetRecord(); record && record->fParts)
		grid->ResolveDescriptionLists(record->fParts->GetLists());
	// Lists given by number are the database's.
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		grid->GetGridColumn(i)->ResolveExcludedList(grid);
	CompleteStyleSheetFonts(*grid);
	grid->SetDrawGhostRowCell(!fHideEmptyRows);
	SetHostedFrame(std::move(view));
	// Finalized at once, so that its geometry answers before the form shows it.
	grid->FinalizeInit();
	fModel->AttachView(grid);
	fEventRecorder = std::make_unique<VGridEventRecorder>(grid);
	// One flag for each column, starting unselected. ViewColumnsInserted and ViewColumnsDeleted
	// keep the size in step with the grid.
	fColumnSelection.assign(size_t(grid->GetColumnCount()), false);
	fGridViewReady = true;
}

void VFormGrid::SetHideEmptyRows(bool inOn)
{
	fHideEmptyRows = inOn;
	if (VGridView* grid = GetGridView())
		grid->SetDrawGhostRowCell(!inOn);
}

// A null reference stands for the list box as a whole. Callers with a reference that fails this
// test go on to look for a designated column, header or footer.
bool VFormGrid::DesignatesListBox(const VFormObjectRef* inRef) const { return !inRef || VFormObject::MatchesRef(*inRef); }

// The list box also answers for its parts, so that a command naming a column reaches it. What
// exactly was meant is sorted out later by DesignatesListBox.
bool VFormGrid::MatchesRef(const VFormObjectRef& inRef) const { return VFormObject::MatchesRef(inRef) || !FindColumns(&inRef).empty(); }

// --- Form object

void VFormGrid::Activate()
{
	VFormFrame_Base::Activate();
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	BoundsChanged();
	grid->FinalizeInit();
	// The first activation applies the columns' own visibility and restores their widths. Later
	// ones just lay the widths out again, so that changes made in the meantime survive.
	if (!fActivatedOnce) {
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			grid->SetColumnVisible(i, grid->GetGridColumn(i)->GetVisible(), false);
		grid->RestoreColumnWidths();
	} else {
		grid->DoColsWidthChanged(1);
	}
	bool redrawn = false;
	(void)SynchronizeWithData(redrawn, fActivatedOnce ? 0 : 1);
	RefreshAutomaticRowHeights(true);
	if (!fActivatedOnce) {
		SelectionLookChanged();
		fActivatedOnce = true;
		// Settings read before the first activation are applied here, after the initial visibility
		// and widths, which would otherwise overwrite them. They are used once and dropped.
		if (fPendingLayout) {
			grid->RestoreColumnsLayoutJSON(*fPendingLayout);
			fPendingLayout = nullptr;
		}
	}
	OnPageChanged();
}

// With the go-to-page action the selected row follows the form's page, held within the rows: page
// 7 in a list of 5 rows selects row 5. An empty list is left alone, which also keeps the upper
// bound of the clamp from falling below the lower one.
void VFormGrid::OnPageChanged()
{
	const VGridView* grid = GetGridView();
	const int32_t rows = GetDisplayRowCount();
	if (grid && grid->GoesToPage() && rows > 0 && fContext)
		SelectRows(std::clamp(fContext->GetCurrentPage(), 1, rows), 1, kGridRowReplace, true);
}

void VFormGrid::WriteSettingsJSON(VJSONObject& ioMember) const
{
	VFormFrame_Base::WriteSettingsJSON(ioMember);
	if (const VGridView* grid = GetGridView())
		grid->SaveColumnsLayoutJSON(ioMember);
}

// Before the first activation the layout is merely kept, as Activate would undo it when it sets up
// the columns.
void VFormGrid::ReadSettingsJSON(const VJSONObject& inMember)
{
	VFormFrame_Base::ReadSettingsJSON(inMember);
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	if (fActivatedOnce) {
		grid->RestoreColumnsLayoutJSON(inMember);
		return;
	}
	// This holds the caller's object itself, not a copy, so its content must stay unchanged until
	// Activate has used it. The const is cast away because the pointer type takes a non-const
	// object.
	fPendingLayout = VRefPtr<VJSONObject>(const_cast<VJSONObject*>(&inMember));
}

void VFormGrid::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	// A list box drawn before it was activated is activated here, so that its rows are in step
	// with the data. Automatic heights are then settled before painting, since the rows' places
	// depend on them.
	if (!IsActivated())
		Activate();
	RefreshAutomaticRowHeights(false);
	const bool antiAliasing = inContext.IsAntiAliasing();
	inContext.SetAntiAliasing(false);
	VFormFrame_Base::Draw(inContext, inFlags);
	DrawCellEditor(inContext);
	// The context belongs to the caller and gets back the setting it came with.
	inContext.SetAntiAliasing(antiAliasing);
}

// Runs the handling and raises a single scroll event if the cells stand elsewhere afterwards, in
// either direction. A handling that scrolls away and back raises none. The position kept here is
// updated before the event, so that a method run by it reads the new one.
template <typename THandling>
void VFormGrid::NotifyScrollAround(THandling&& inHandling)
{
	const VGridView* grid = GetGridView();
	const VCellScrolledView* cells = grid ? grid->GetUserFrame() : nullptr;
	const VPoint before = cells ? VPoint{ cells->GetVirtualX(), cells->GetVirtualY() } : VPoint{};
	inHandling();
	// The handling may have rebuilt the view.
	grid = GetGridView();
	cells = grid ? grid->GetUserFrame() : nullptr;
	if (!cells || (cells->GetVirtualX() == before.fX && cells->GetVirtualY() == before.fY))
		return;
	fScrollX = cells->GetVirtualX();
	fScrollY = cells->GetVirtualY();
	(void)SignalEvent(kFormEventScroll);
}

void VFormGrid::MouseMove(int16_t inX, int16_t inY)
{
	NotifyScrollAround([&] {
		if (DragScrollThumb(MakeMouseEvent(inX, inY, 0, 0).fWhere))
			return;
		// The mode is 1 just while a mouse move is passed on. This is how ReportColumnResize tells
		// a user's drag from a width changed by a command or by layout.
		fColumnResizeEventMode = 1;
		VFormFrame_Base::MouseMove(inX, inY);
		fColumnResizeEventMode = 0;
	});
}

void VFormGrid::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	NotifyScrollAround([&] {
		// The scroll bars are drawn by the grid view, not views of their own: it takes their
		// presses before its panes do.
		if (PressScrollBar(MakeMouseEvent(inX, inY, inModifiers, inClickCount).fWhere)) {
			Invalidate();
			return;
		}
		VFormFrame_Base::MouseDown(inX, inY, inModifiers, inClickCount);
	});
}

void VFormGrid::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	NotifyScrollAround([&] {
		// The release is first applied as a last move of the thumb, then the drag ends. It is not
		// passed on, since the press that began the drag was not passed to the panes either.
		if (DragScrollThumb(MakeMouseEvent(inX, inY, inModifiers, 0).fWhere)) {
			fThumbDrag.fActive = false;
			return;
		}
		VFormFrame_Base::MouseUp(inX, inY, inModifiers);
	});
}

bool VFormGrid::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	VGridView* grid = GetGridView();
	if (!grid || !grid->GetUserFrame())
		return false;
	bool moved = false;
	NotifyScrollAround([&] { moved = grid->ScrollWheel(inDeltaX, inDeltaY, inSmooth); });
	if (moved)
		Invalidate();
	return moved;
}

// Headers and footers are shown or hidden as a whole: naming one column's header affects the
// headers of all columns. Without a view, or with a reference to the list box, the form object
// itself is hidden.
void VFormGrid::SetHidden(bool inHidden, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (DesignatesListBox(inRef) || !grid) {
		VFormObject::SetHidden(inHidden);
		return;
	}
	bool changed = false;
	for (const GridItem& part : FindDesignatedParts(*inRef, kGridSubParts)) {
		changed = true;
		if (part.fKind == kGridPartHeader)
			grid->ShowColHeaders(!inHidden);
		else if (part.fKind == kGridPartFooter)
			grid->ShowColFooters(!inHidden);
		else {
			// Two things change: the column's own setting and what the view currently shows.
			grid->GetGridColumn(part.fColumn)->SetVisibleSetting(!inHidden);
			grid->SetColumnVisible(part.fColumn, !inHidden, false);
			// With this setting on, a list box of a single column is hidden and shown along with
			// that column.
			if (fExtendsSingleColumnVisibility && grid->GetColumnCount() == 1)
				VFormObject::SetHidden(inHidden);
		}
	}
	if (changed)
		Invalidate();
}

// When several parts match, the first one answers for them. A reference that matches no part falls
// back to the state of the whole list box.
bool VFormGrid::IsHidden(const VFormObjectRef* inRef) const
{
	const VGridView* grid = GetGridView();
	if (grid && !DesignatesListBox(inRef)) {
		const std::vector<GridItem> parts = FindDesignatedParts(*inRef, kGridSubParts);
		if (!parts.empty()) {
			const GridItem& part = parts.front();
			if (part.fKind == kGridPartHeader)
				return !grid->IsColHeadersVisible();
			if (part.fKind == kGridPartFooter)
				return !grid->IsColFootersVisible();
			return !grid->GetGridColumn(part.fColumn)->IsVisible();
		}
	}
	return VFormObject::IsHidden();
}

// Go-to-page is the one action the view holds. Other codes switch it off, and GetActionCode then
// answers 0.
void VFormGrid::SetActionCode(int32_t inCode)
{
	if (VGridView* grid = GetGridView())
		grid->SetGoToPage(inCode == kGridActionGotoPage);
}

int32_t VFormGrid::GetActionCode() const
{
	const VGridView* grid = GetGridView();
	return grid && grid->GoesToPage() ? kGridActionGotoPage : 0;
}

void VFormGrid::SetActionName(const VString& inName)
{
	// A query part after the action's name is cut off. Positions count from 1: in "gotoPage?x" the
	// question mark is at 9, so 8 characters are kept. A name that starts with one becomes empty
	// and switches the action off.
	VString name = inName;
	if (const VIndex question = name.FindUniChar('?'); question > 0)
		name.Truncate(question - 1);
	if (VGridView* grid = GetGridView())
		grid->SetGoToPage(name == "gotoPage");
}

VString VFormGrid::GetActionName() const { return GetActionCode() == kGridActionGotoPage ? VString("gotoPage") : VString(); }

bool VFormGrid::IsValueMemorized() const
{
	const VGridView* grid = GetGridView();
	return grid && grid->IsValueMemorized();
}

bool VFormGrid::ReportColumnResize(const VGridColumn&)
{
	if (fColumnResizeEventMode != 1)
		return false;
	(void)SignalEvent(kFormEventColumnResize);
	return true;
}

// --- Row state

GridRowState VFormGrid::GetLinkState() const { return { GetRowHeight(), GetRowCount(), fScrollY }; }

// Rows and their height are set before the scroll position, because the position has to be applied
// to a content that already has its new size. The height is held to at least 1 and the position to
// at least 0.
void VFormGrid::ApplyLinkState(const GridRowState& inState)
{
	SetRowCount(inState.fRowCount);
	if (VGridView* grid = GetGridView())
		grid->SetRowHeight(std::max(1, inState.fRowHeight));
	fScrollY = std::max(0.0, inState.fScrollY);
	ApplyScrollToView();
	Invalidate();
}

int32_t VFormGrid::GetRowCount() const
{
	const VGridView* grid = GetGridView();
	return grid ? grid->GetCellRowCount() : 0;
}

int32_t VFormGrid::GetRowHeight() const
{
	const VGridView* grid = GetGridView();
	return grid ? grid->GetDefaultRowHeight() : 0;
}

void VFormGrid::SetRowCount(int32_t inCount)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	grid->SetCellRowCount(std::max(0, inCount));
	// The count is read back from the grid, so that the followers hear what it took and not what
	// was asked.
	DoRowCountChanged(grid->GetCellRowCount());
}

// --- Rows

void VFormGrid::SelectRowsByRef(int32_t inRow, int32_t inAction, const VFormObjectRef* inRef)
{
	// The row is a data row and is turned into a display row for the selection. Row 0 stands for
	// the whole list: the range then runs from 1 over the row count, and the current cell and row
	// stay as they are.
	if (inRow < 0 || inRow > GetDataRowCount() || (inRef && !DesignatesListBox(inRef)))
		return;
	const int32_t row = inRow == 0 ? 0 : DataRowToDisplayRow(inRow);
	const int32_t count = GetRowCount();
	if (count > 0 && RequestSelectRows(row == 0 ? 1 : row, row == 0 ? count : 1, inAction, false) && row > 0) {
		fCurrentCellColumn = 0;
		fCurrentCellRow = row;
		SetCurrentRow(row, false);
		// Taking a row out of the selection does not make it the current one, so its numbers are
		// updated just for replacing and adding.
		if (inAction == kGridRowReplace || inAction == kGridRowAdd)
			SetCurrentRowNumbers(row);
	}
	Invalidate();
}

bool VFormGrid::InsertRowsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef)
{
	if ((inRef && !DesignatesListBox(inRef)) || !CanInsertRows())
		return false;
	(void)SynchronizeRowCount();
	if (!GetGridView() || inPosition < 0 || inCount < 1)
		return false;
	// Position 0 inserts before the first row and one past the end appends: in a list of 5 rows,
	// 99 becomes 6.
	const int32_t first = std::clamp(inPosition, 1, GetDataRowCount() + 1);
	const int32_t firstShown = DataRowToDisplayRow(first);
	// An entry goes on in its row, now further down.
	if (fEditRow > 0 && fEditRow >= firstShown)
		fEditRow += inCount;
	const bool done = InsertRows(first, inCount);
	// The current row moves down with its content: with row 4 current, 2 rows inserted at row 3
	// make it row 6. The threshold was computed before the insertion, in the old numbering, as
	// this comparison requires.
	if (fCurrentDisplayRow > 0 && fCurrentDisplayRow >= firstShown)
		SetCurrentRowNumbers(fCurrentDisplayRow + inCount);
	Invalidate();
	return done;
}

bool VFormGrid::DeleteRowsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef)
{
	if (inRef && !DesignatesListBox(inRef))
		return false;
	const bool done = DeleteRowRange(inPosition, inCount);
	Invalidate();
	return done;
}

// The row count is first brought in step with the data, so that the range is checked against the
// rows that exist now. A range running past the end is shortened: from row 8 of 10, a count of 5
// deletes 3.
bool VFormGrid::DeleteRowRange(int32_t inFirst, int32_t inCount)
{
	if (!CanDeleteRows())
		return false;
	(void)SynchronizeRowCount();
	const int32_t rows = GetDataRowCount();
	if (!GetGridView() || inFirst < 1 || inFirst > rows || inCount < 1)
		return false;
	const int32_t count = std::min(inCount, rows - inFirst + 1);
	// An entry open in one of the rows to be deleted is ended while its row still exists.
	if (fEditColumn > 0) {
		const int32_t edited = DisplayRowToDataRow(fEditRow);
		if (edited >= inFirst && edited < inFirst + count)
			(void)EndCellEdit(fEditColumn, true, false, true, false);
	}
	// The display numbers are taken before the deletion, which changes the mapping from data rows.
	const int32_t firstShown = DataRowToDisplayRow(inFirst);
	const int32_t lastShown = DataRowToDisplayRow(inFirst + count - 1);
	const bool done = DeleteRows(inFirst, count);
	// A current row below the range moves up: row 9, with rows 3 to 5 deleted, becomes 9 - (5 - 3
	// + 1) = 6. A current row inside the range is gone, and its number becomes 0.
	if (fCurrentDisplayRow >= firstShown)
		SetCurrentRowNumbers(fCurrentDisplayRow > lastShown ? fCurrentDisplayRow - (lastShown - firstShown + 1) : 0);
	return done;
}

// The answer is the topmost selected row, or 0 when nothing is selected, which can differ from
// fCurrentDisplayRow. It is found by walking the rows.
int32_t VFormGrid::GetCurrentRow() const
{
	for (int32_t row = 1; row <= GetRowCount(); ++row)
		if (IsRowSelected(row))
			return row;
	return 0;
}

// --- View

double VFormGrid::GetCellsHeight() const
{
	const VGridView* grid = GetGridView();
	const VCellScrolledView* cells = grid ? grid->GetUserFrame() : nullptr;
	return cells ? cells->GetHeight() : 0;
}

// The view scrolls by distances, so the difference is sent: with the view at 40 and 100 wanted, it
// moves by 60. Distances are rounded to whole pixels. The qualified call goes to VCellView's
// Scroll directly, without virtual dispatch.
void VFormGrid::ApplyScrollToView()
{
	VGridView* grid = GetGridView();
	const VCellScrolledView* cells = grid ? grid->GetUserFrame() : nullptr;
	if (!cells)
		return;
	const double dx = fScrollX - cells->GetVirtualX();
	const double dy = fScrollY - cells->GetVirtualY();
	if (dx != 0 || dy != 0)
		(void)grid->VCellView::Scroll(kScrollUnitPixel, sLONG(std::lround(dx)), sLONG(std::lround(dy)), false);
}

// The content's height is the top of the row after the last. With 500 pixels of rows in cells 200
// high the limit is 300; rows that fit completely give 0.
double VFormGrid::GetMaxScrollY() const
{
	const VGridView* grid = GetGridView();
	const double rows = grid ? grid->GetCVRowTop(grid->GetCellRowCount() + 1) : 0;
	return std::max(0.0, rows - GetCellsHeight());
}

// Meant for when the rows have become fewer or lower: a position past the new limit is pulled
// back, any other is left alone without a redraw.
void VFormGrid::KeepScrollWithinRows()
{
	const double maxY = GetMaxScrollY();
	if (fScrollY <= maxY)
		return;
	fScrollY = maxY;
	ApplyScrollToView();
	Invalidate();
}

// A negative value leaves its direction as it is, which ScrollToCell uses to move across and not
// down. The vertical position is capped to the rows; the horizontal one is taken as given. Row
// heights are refreshed after the move, as other rows may have come into view.
void VFormGrid::ScrollView(int32_t inHorizontal, int32_t inVertical, bool inRedraw)
{
	const double maxY = GetMaxScrollY();
	if (inHorizontal >= 0)
		fScrollX = inHorizontal;
	if (inVertical >= 0)
		fScrollY = std::min(double(inVertical), maxY);
	ApplyScrollToView();
	RefreshAutomaticRowHeights(false);
	if (inRedraw)
		Invalidate();
}

// The column is checked for its range, with 0 accepted, but does not affect the result, which
// concerns the vertical position. In cells 100 high, a row from 90 to 110 is visible but not
// wholly.
bool VFormGrid::IsCellVisible(int32_t inColumn, int32_t inRow, bool inWholly) const
{
	const VGridView* grid = GetGridView();
	if (!grid || inRow < 1 || inRow > grid->GetCellRowCount() || inColumn < 0 || inColumn > grid->GetColumnCount())
		return false;
	const double top = grid->GetCVRowTop(inRow) - fScrollY;
	const double bottom = top + grid->GetRowHeight(inRow);
	const double height = GetCellsHeight();
	return inWholly ? top >= 0 && bottom <= height : bottom > 0 && top < height;
}

void VFormGrid::RefreshView()
{
	++fViewRefreshes;
	if (VGridView* grid = GetGridView())
		grid->DoColsWidthChanged(1);
	Invalidate();
}

// The row is measured before the view scrolls, since its place depends on the heights. The
// vertical position is then read back from the view, so that a later ApplyScrollToView does not
// undo the move.
bool VFormGrid::RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode)
{
	VGridView* grid = GetGridView();
	if (grid)
		grid->GetRowsHeights().GetAutomaticCache().EnsureRowMeasured(inRow, inToTop);
	if (!grid || !grid->RevealCell(inRow, inToTop, inRedrawMode))
		return false;
	fScrollY = grid->GetUserFrame()->GetVirtualY();
	return true;
}

// --- Columns

std::vector<VFormGrid::Column> VFormGrid::GetColumns() const
{
	std::vector<Column> columns;
	const VGridView* grid = GetGridView();
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		const VGridColumn* column = grid->GetGridColumn(i);
		columns.push_back({ column->GetName(), column->GetHeader()->GetName(), column->GetFooter()->GetName(), grid->GetColumnWidth(i), grid->GetColumnMinWidth(i), grid->GetColumnMaxWidth(i) });
	}
	return columns;
}

// Without a view the result is empty, so a caller that gets columns may use the view unchecked.
std::vector<int32_t> VFormGrid::FindColumns(const VFormObjectRef* inRef) const
{
	std::vector<int32_t> found;
	const VGridView* grid = GetGridView();
	if (!grid)
		return found;
	if (DesignatesListBox(inRef)) {
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			found.push_back(i);
		return found;
	}
	// A column designated by itself, its header or its footer.
	for (const GridItem& part : FindDesignatedParts(*inRef, kGridSubParts))
		found.push_back(part.fColumn);
	// One column can match by itself, by its header and by its footer. Sorting brings the repeats
	// together, as unique requires: 3, 2, 3 becomes 2, 3.
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end()), found.end());
	return found;
}

std::vector<GridItem> VFormGrid::FindDesignatedParts(const VFormObjectRef& inRef, uint32_t inKinds) const
{
	std::vector<GridItem> parts;
	// The kinds are a bit mask with one bit for each part kind: a search for columns alone passes
	// 1u << kGridPartColumn.
	const auto accepts = [inKinds](int32_t inKind) { return (inKinds & (1u << inKind)) != 0; };
	VGridItemIterator items(this, &inRef, accepts(kGridPartListBox), accepts(kGridPartColumn), accepts(kGridPartHeader), accepts(kGridPartFooter));
	uint8_t kind = kGridItemNone;
	uint32_t column = 0, variableIndex = 0;
	while (items.Next(kind, column, variableIndex))
		parts.push_back({ kind, int32_t(column) });
	return parts;
}

GridItem VFormGrid::FindDesignatedItem(const VFormObjectRef& inRef) const
{
	const std::vector<GridItem> parts = FindDesignatedParts(inRef, kGridAllParts);
	return parts.empty() ? GridItem{} : parts.front();
}

bool VFormGrid::SetColumnWidth(int32_t inWidth, int32_t inMin, int32_t inMax, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	const std::vector<int32_t> columns = FindColumns(inRef);
	for (int32_t index : columns) {
		VGridColumn* column = grid->GetGridColumn(index);
		const int32_t minWidth = std::max(0, inMin);
		// The maximum is never below the minimum: 50 and 30 give limits of 50 and 50. A maximum of
		// 0 or less means the default one. The limits come before the width, so that the width is
		// set under the new ones.
		column->SetLimits(minWidth, inMax > 0 ? std::max(inMax, minWidth) : VGridColumn::kDefaultMaxWidth);
		column->SetWidth(std::max(0, inWidth));
	}
	if (!columns.empty()) {
		grid->DoColsWidthChanged(1);
		Invalidate();
	}
	return !columns.empty();
}

bool VFormGrid::SetHeaderFooterHeight(int32_t inHeight, int32_t inUnit, int32_t inWhich, const VFormObjectRef*)
{
	VGridView* grid = GetGridView();
	if (!grid || inHeight < 0 || (inWhich != 0 && inWhich != 1))
		return false;
	// Unit 1 counts in rows: 2 rows of 18 pixels make 36. Other units are taken as pixels. The
	// factor is the default row height, not that of a particular row.
	const int32_t pixels = inUnit == 1 ? inHeight * grid->GetDefaultRowHeight() : inHeight;
	if (inWhich == 0)
		grid->SetHeaderHeight(pixels);
	else
		grid->SetFooterHeight(pixels);
	Invalidate();
	return true;
}

int32_t VFormGrid::GetHeaderHeight() const
{
	const VGridView* grid = GetGridView();
	return grid ? int32_t(grid->GetColHeaderHeight()) : 0;
}

int32_t VFormGrid::GetFooterHeight() const
{
	const VGridView* grid = GetGridView();
	return grid ? int32_t(grid->GetColFooterHeight()) : 0;
}

// The keys are checked before anything is sorted, so that one bad column or direction leaves rows
// and indicators untouched. The indicators change after the sort has succeeded. An empty list of
// keys is valid and ends with no indicator shown.
bool VFormGrid::SortByColumns(const std::vector<GridSortKey>& inKeys)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return false;
	for (const GridSortKey& key : inKeys)
		if (!grid->IsColumnIndexValid(key.fColumn) || key.fDirection < 0 || key.fDirection > 2)
			return false;
	if (!DoSortRows(inKeys))
		return false;
	fSortKeys = inKeys;
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		grid->GetGridHeader(i)->SetSortIndicator(0);
	for (const GridSortKey& key : inKeys)
		grid->GetGridHeader(key.fColumn)->SetSortIndicator(key.fDirection);
	fSortColumn = inKeys.empty() ? 0 : inKeys.front().fColumn;
	Invalidate();
	return true;
}

// An order of -1 switches the direction: a header at order 1 goes to 2, otherwise 1 is used. An
// open entry is ended before the sort moves its row, and this happens even for a column that turns
// out not to be sortable.
bool VFormGrid::SortByColumn(int32_t inColumn, int32_t inOrder)
{
	VGridView* grid = GetGridView();
	if (!grid || !grid->IsColumnIndexValid(inColumn))
		return false;
	VGridData* data = grid->GetGridColumn(inColumn)->GetData();
	// A column without data can't be sorted, nor can pictures, objects and pointers, which have no
	// order to sort by.
	bool sortable = data != nullptr;
	if (data)
		switch (data->GetValueKind()) {
			case lkLegacyPicture:
			case lkUndefined:
			case lkPicture:
			case lkPictureArray:
			case lkObject:
			case lkObjectArray:
			case lkPointer:
			case lkPointerArray:
				sortable = false;
				break;
			default:
				break;
		}
	if (fEditColumn > 0)
		(void)EndCellEdit(fEditColumn, true, false, true, true);
	if (!sortable)
		return false;
	VGridHeader* header = grid->GetGridHeader(inColumn);
	const int32_t order = inOrder == -1 ? (header->GetSortOrder() == 1 ? 2 : 1) : inOrder;
	if (!SortByColumns({ GridSortKey{ inColumn, order } })) {
		header->SetSortIndicator(0);
		Invalidate();
		return false;
	}
	// The rows have changed places, so the old current row number would name a different row.
	SetCurrentRowNumbers(0);
	return true;
}

namespace {

VString GridColorHex(const VColor& inColor)
{
	// Exactly one '#', six digits and the closing zero: 255, 128, 0 gives "#ff8000".
	char text[8];
	std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(inColor.fRed), unsigned(inColor.fGreen), unsigned(inColor.fBlue));
	return VString(text);
}

const char* GridScrollbarModeName(int32_t inMode) { return inMode == 1 ? "visible" : inMode == 2 ? "automatic" : "hidden"; }

} // namespace

// The settings kept by the list box are written first, because a list box without a view stops
// after them. What follows is read from the view.
void VFormGrid::GetDescriptionJSON(VJSONObject& ioJSON) const
{
	VFormFrame_Base::GetDescriptionJSONBase(ioJSON);
	const auto setBool = [&](const char* inName, bool inValue) { ioJSON.SetProperty(VString(inName), VJSONValue(inValue)); };
	const auto setText = [&](const char* inName, const VString& inText) { ioJSON.SetPropertyAsString(VString(inName), inText); };
	const auto setNumber = [&](const char* inName, int32_t inValue) { ioJSON.SetProperty(VString(inName), VJSONValue(sLONG(inValue))); };
	setBool("hideFocusRing", IsFocusRingHidden());
	setBool("hideExtraBlankRows", fHideEmptyRows);
	setBool("singleClickEdit", fSingleClickEdit);
	const VGridView* grid = GetGridView();
	if (!grid)
		return;
	setBool("memorizeValue", grid->IsValueMemorized());
	setText("action", VString(grid->GoesToPage() ? "gotoPage" : ""));
	setBool("focusable", grid->IsFocusable());
	setText("scrollbarHorizontal", VString(GridScrollbarModeName(grid->GetHScrollbarMode())));
	setText("scrollbarVertical", VString(GridScrollbarModeName(grid->GetVScrollbarMode())));
	setBool("showHeaders", grid->IsColHeadersVisible());
	setBool("showFooters", grid->IsColFootersVisible());
	if (grid->IsTransparent()) {
		setText("fill", VString("transparent"));
		setText("alternateFill", VString("transparent"));
	} else {
		VGridColor colors;
		grid->GetBackColor(colors);
		setText("fill", GridColorHex(colors.GetEvenColor().GetColor()));
		setText("alternateFill", GridColorHex(colors.GetOddColor().GetColor()));
	}
	setNumber("staticColumnCount", grid->GetFixedColumnCount());
	setNumber("lockedColumnCount", grid->GetLockedColumnCount());
	setBool("sortable", grid->IsSortable());
	setBool("movableRows", grid->CanMoveRows());
	// Heights are kept in pixels.
	const auto setPixels = [&](const char* inName, double inPixels) {
		VString text;
		// The conversion drops fractions: 20.5 is written as "20px".
		text.AppendLong(sLONG(inPixels));
		text.AppendCString("px");
		setText(inName, text);
	};
	setPixels("rowHeight", grid->GetDefaultRowHeight());
	setPixels("headerHeight", grid->GetColHeaderHeight());
	setPixels("footerHeight", grid->GetColFooterHeight());
	// Lines without a colour of their own are drawn in the default grey.
	const auto lineColor = [](const VGridDynamicColor& inColor) { return inColor.GetCode() == VGridDynamicColor::kUnset ? VColor::FromRGB(VGridView::kDefaultLineRGBA & 0xFFFFFF) : inColor.GetColor(); };
	setText("horizontalLineStroke", grid->HasHorizontalLines() ? GridColorHex(lineColor(grid->GetHorizontalLineColor())) : VString("transparent"));
	setText("verticalLineStroke", grid->IsVerticalGridVisible() ? GridColorHex(lineColor(grid->GetVerticalLineColor())) : VString("transparent"));
	const int32_t mode = grid->GetCellSelectionMode();
	setText("selectionMode", VString(mode == kCellSelectionNone ? "none" : mode == kCellSelectionSingle ? "single" : "multiple"));
	// Each column with its header and footer.
	VRefPtr<VJSONArray> columns(new VJSONArray, false);
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		// The object made by WriteJSON is taken over with its reference, as are the header's and
		// footer's, and is released at the end of the turn.
		VRefPtr<VJSONObject> column(grid->GetGridColumn(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> header(grid->GetGridHeader(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> footer(grid->GetGridFooter(i)->WriteJSON(), false);
		column->SetProperty(VString("header"), VJSONValue(header.Get()));
		column->SetProperty(VString("footer"), VJSONValue(footer.Get()));
		columns->Push(VJSONValue(column.Get()));
	}
	ioJSON.SetProperty(VString("columns"), VJSONValue(columns.Get()));
}

// Scroll bars have no place on paper, so their state is saved and they are hidden until
// EndPrintedPart. The first page is then laid out.
void VFormGrid::BeginPrintedPart()
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	if (!IsActivated())
		Activate();
	fPrinting = true;
	fPrintShowsVBar = grid->IsVScrollBarsShown();
	fPrintShowsHBar = grid->IsHScrollBarsShown();
	grid->ShowVScrollBars(false);
	grid->ShowHScrollBars(false);
	const MacRect rect = GetRect();
	// LayoutPrintPage expects the height left for rows and adds headers and footers itself, so
	// they are taken off here: a box of 300 with 20 for each leaves 260.
	int32_t height = rect.fBottom - rect.fTop;
	if (grid->IsColHeadersVisible())
		height -= int32_t(grid->GetColHeaderHeight());
	if (grid->IsColFootersVisible())
		height -= int32_t(grid->GetColFooterHeight());
	(void)LayoutPrintPage(int16_t(std::clamp<int32_t>(height, 0, std::numeric_limits<int16_t>::max())));
}

void VFormGrid::EndPrintedPart()
{
	VGridView* grid = GetGridView();
	// Without a BeginPrintedPart before it there is no saved scroll bar state to put back.
	if (!grid || !fPrinting)
		return;
	grid->ShowVScrollBars(fPrintShowsVBar);
	grid->ShowHScrollBars(fPrintShowsHBar);
	fPrinting = false;
}

// Lays out the rows that follow the last printed one and shrinks the list box to them. It answers
// false once no shown row is left. fPrintLastRow carries the progress from page to page.
bool VFormGrid::LayoutPrintPage(int16_t inHeight)
{
	const VGridView* grid = GetGridView();
	const int32_t rows = GetRowCount();
	// Gives the next row that is not hidden, or one past the last when there is none, so that
	// callers can compare with the row count.
	const auto nextShown = [&](int32_t inAfter) {
		int32_t row = 0;
		return grid && grid->FindVisibleRow(inAfter + 1, row, false) && row <= rows ? row : rows + 1;
	};
	const int32_t first = nextShown(fPrintLastRow);
	if (!grid || first > rows) {
		fPrintLastRow = rows;
		return false;
	}
	const int32_t rowHeight = GetRowHeight();
	// Pages are counted in rows of the default height: 260 pixels at 18 hold 14. At least one row
	// is taken even if none fits, as printing would otherwise make no progress.
	const int32_t wanted = std::max(1, rowHeight > 0 ? inHeight / rowHeight : 0);
	int32_t count = 0;
	int32_t last = first;
	for (int32_t row = first; row <= rows && count < wanted; row = nextShown(row)) {
		last = row;
		++count;
	}
	int32_t height = count * rowHeight;
	if (grid->IsColHeadersVisible())
		height += int32_t(grid->GetColHeaderHeight());
	if (grid->IsColFootersVisible())
		height += int32_t(grid->GetColFooterHeight());
	MacRect rect = GetRect();
	// Coordinates are 16-bit, so the bottom edge is capped before it is narrowed.
	rect.fBottom = int16_t(std::min<int32_t>(rect.fTop + height, std::numeric_limits<int16_t>::max()));
	SetQDRect(rect);
	// The view takes the page's height before it scrolls to the page's first row.
	BoundsChanged();
	fPrintedHeight = height;
	fPrintRowCount = count;
	fPrintPageLastRow = last;
	// If just hidden rows remain after this page, they are counted as printed too, so that the
	// next call finds the list finished.
	fPrintLastRow = nextShown(last) <= rows ? last : rows;
	return RevealCell(first, true, 0);
}

// This forgets the sort keys and clears the marks; the rows keep the order they have.
void VFormGrid::ClearSortIndicators()
{
	fSortKeys.clear();
	fSortColumn = 0;
	if (VGridView* grid = GetGridView())
		for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
			grid->GetGridHeader(i)->SetSortIndicator(0);
	Invalidate();
}

// A name must be unique in the whole form: the own columns, headers and footers are searched, then
// the form's objects and the parts of its other list boxes. Without a context just the own parts
// can be checked.
bool VFormGrid::IsItemNameTaken(const VString& inName) const
{
	const auto bears = [&](const VGridView* inGrid) { return inGrid && (inGrid->FindColumnByName(inName) || inGrid->FindHeaderByName(inName) || inGrid->FindFooterByName(inName)); };
	if (bears(GetGridView()))
		return true;
	if (!fContext)
		return false;
	for (VFormObject* object : fContext->GetAllObjects()) {
		if (object->GetName() == inName)
			return true;
		if (auto* listBox = dynamic_cast<VFormGrid*>(object); listBox && bears(listBox->GetGridView()))
			return true;
	}
	return false;
}

// A name that is free and not empty is kept. Otherwise its trailing digits are cut off and the
// next free number is put in their place: "Column12", when taken, gives the stem "Column" and, if
// the context proposes 3 and it is free, "Column3". Names made here go into ioTaken, as they are
// not yet on a part where the search would find them.
void VFormGrid::MakeUniqueItemName(VString& ioName, std::vector<VString>& ioTaken) const
{
	const auto taken = [&](const VString& inName) { return IsItemNameTaken(inName) || std::find(ioTaken.begin(), ioTaken.end(), inName) != ioTaken.end(); };
	if (!ioName.IsEmpty() && !taken(ioName))
		return;
	std::u16string stemText(ioName.View());
	while (!stemText.empty() && stemText.back() >= u'0' && stemText.back() <= u'9')
		stemText.pop_back();
	const VString stem(stemText);
	VFormContext* context = fContext;
	int32_t number = context ? context->GetNextNameSuffix(stem) : 1;
	VString name;
	for (;; ++number) {
		name = stem;
		name.AppendLong(number);
		if (!taken(name))
			break;
	}
	ioTaken.push_back(name);
	// The number is left with the context, so that the next search for this stem does not start
	// over.
	if (context)
		context->SetNameSuffix(stem, number);
	ioName = name;
}

std::unique_ptr<VFormObject> VFormGrid::Duplicate(const VDuplicateFromObjectParam& inParams) const
{
	std::unique_ptr<VFormObject> copy = VFormObject::Duplicate(inParams);
	if (auto* grid = dynamic_cast<VFormGrid*>(copy.get()))
		grid->RenameItemsUnique(*this);
	return copy;
}

void VFormGrid::RenameItemsUnique(const VFormGrid& inSource)
{
	// The copy brings the source's part names with it, so it has to come before the renaming.
	CopyFrom(inSource);
	VGridView* grid = GetGridView();
	std::vector<VString> taken;
	// A part without a name is designated by none and keeps none.
	const auto rename = [&](const VString& inName, const auto& inSet) {
		if (inName.IsEmpty())
			return;
		VString name = inName;
		// A part's name is found taken here in any case, because the search also covers this list
		// box's own parts. Each named part of the duplicate therefore gets a new number.
		MakeUniqueItemName(name, taken);
		inSet(name);
	};
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		rename(column->GetName(), [&](const VString& inName) { column->SetName(inName); });
		rename(column->GetHeader()->GetName(), [&](const VString& inName) { column->GetHeader()->SetName(inName); });
		rename(column->GetFooter()->GetName(), [&](const VString& inName) { column->GetFooter()->SetName(inName); });
	}
}

namespace {

// The new column's data, header and footer variables attached and bound to the list box.
void AttachColumnSources(const VFormGrid& inGrid, VGridColumn& ioColumn, VGridData* inData, VDataSource* inHeaderVariable, VDataSource* inFooterVariable)
{
	// The data and the variables' sources are set before they are resolved against the list box. A
	// null argument leaves what the column, header or footer already has.
	if (inData) {
		ioColumn.SetData(inData);
		inData->Resolve(&inGrid);
	}
	if (inHeaderVariable)
		ioColumn.GetHeader()->GetVariable()->SetSource(inHeaderVariable);
	if (inFooterVariable)
		ioColumn.GetFooter()->GetVariable()->SetSource(inFooterVariable);
	ioColumn.GetHeader()->ResolveVariables(&inGrid);
	ioColumn.GetFooter()->ResolveVariables(&inGrid);
}

} // namespace

// Needs a reference to the list box itself, or none; InsertColumn handles references to a column.
// The position is held between 1 and one past the last column. The names are made unique against
// the form and against each other's newly made names.
bool VFormGrid::InsertDefaultColumn(int32_t inPosition, const VString& inColumnName, const VString& inHeaderName, const VString& inFooterName, VGridData* inData,
	VDataSource* inHeaderVariable, VDataSource* inFooterVariable, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || !DesignatesListBox(inRef))
		return false;
	const int32_t position = std::clamp(inPosition, 1, grid->GetColumnCount() + 1);
	grid->InsertCols(position, 1);
	VGridColumn* column = grid->GetGridColumn(position);
	VString columnName = inColumnName, headerName = inHeaderName, footerName = inFooterName.IsEmpty() ? VString("Footer") : inFooterName;
	std::vector<VString> taken;
	MakeUniqueItemName(columnName, taken);
	MakeUniqueItemName(headerName, taken);
	MakeUniqueItemName(footerName, taken);
	column->SetName(columnName);
	column->GetHeader()->SetName(headerName);
	column->GetFooter()->SetName(footerName);
	ApplyDefaultColumnStyle(position);
	ApplyDefaultHeaderStyle(position);
	ApplyDefaultFooterStyle(position);
	AttachColumnSources(*this, *column, inData, inHeaderVariable, inFooterVariable);
	grid->DoColsWidthChanged(1);
	// Reported after the column is complete, with its styles, sources and width in place.
	ColumnsInserted(position, 1);
	Invalidate();
	return true;
}

// The reference must name a column, which serves as the model: the new column copies its settings
// and those of its header and footer. A reference to the list box, to nothing or to no existing
// column is refused.
bool VFormGrid::InsertColumn(int32_t inPosition, const VString& inColumnName, const VString& inHeaderName, const VString& inFooterName, VGridData* inData,
	VDataSource* inHeaderVariable, VDataSource* inFooterVariable, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || !inRef || DesignatesListBox(inRef))
		return false;
	const std::vector<GridItem> models = FindDesignatedParts(*inRef, 1u << kGridPartColumn);
	const int32_t model = models.empty() ? 0 : models.front().fColumn;
	if (model == 0)
		return false;
	const int32_t position = std::clamp(inPosition, 1, grid->GetColumnCount() + 1);
	grid->InsertCols(position, 1);
	// The insertion has moved the model if it stood at or after the position. With model 3,
	// inserting at 2 makes it 4, while inserting at 5 leaves it at 3.
	const VGridColumn* designated = grid->GetGridColumn(position <= model ? model + 1 : model);
	VGridColumn* column = grid->GetGridColumn(position);
	column->CopySettingsFrom(*designated);
	column->GetHeader()->CopySettingsFrom(designated->GetHeader());
	column->GetFooter()->CopySettingsFrom(designated->GetFooter());
	// The names are set after the settings are copied, so that the ones given prevail.
	column->SetName(inColumnName);
	column->GetHeader()->SetName(inHeaderName);
	VString footerName = inFooterName;
	if (footerName.IsEmpty()) {
		footerName = designated->GetFooter()->GetName();
		std::vector<VString> taken;
		// The designated footer bears its own name: the stem's next free number is taken.
		MakeUniqueItemName(footerName, taken);
	}
	column->GetFooter()->SetName(footerName);
	// The declared type is taken over before the data is attached and resolved.
	if (inData && designated->GetData())
		inData->SetDeclaredType(designated->GetData()->GetDeclaredType());
	AttachColumnSources(*this, *column, inData, inHeaderVariable, inFooterVariable);
	grid->DoColsWidthChanged(1);
	ColumnsInserted(position, 1);
	Invalidate();
	return true;
}

void VFormGrid::ApplyDefaultColumnStyle(int32_t inColumn)
{
	VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	if (!column)
		return;
	column->SetLimits(VGridColumn::kDefaultMinWidth, VGridColumn::kDefaultMaxWidth);
	// The qualified call sets the width through the base class and not through VGridColumn's own
	// method; the default width is recorded separately.
	column->ulmo::VCellColumn::SetWidth(VGridColumn::kDefaultWidth);
	column->SetDefaultWidth(VGridColumn::kDefaultWidth);
	column->SetFont(VGridView::GetDefaultCellFont(), 0xFFFFFFFF);
	grid->DoColsWidthChanged(1);
}

void VFormGrid::ApplyDefaultHeaderStyle(int32_t inColumn)
{
	VGridView* grid = GetGridView();
	if (VGridHeader* header = grid ? grid->GetGridHeader(inColumn) : nullptr)
		header->SetFont(VGridView::GetDefaultHeaderFont(), 0xFFFFFFFF);
}

void VFormGrid::ApplyDefaultFooterStyle(int32_t inColumn)
{
	VGridView* grid = GetGridView();
	if (VGridFooter* footer = grid ? grid->GetGridFooter(inColumn) : nullptr)
		footer->SetFont(VGridView::GetDefaultFooterFont(), 0xFFFFFFFF);
}

void VFormGrid::SetGridLines(bool inHorizontal, bool inVertical, const VFormObjectRef*)
{
	if (VGridView* grid = GetGridView()) {
		grid->SetHorizontalGridVisible(inHorizontal);
		grid->SetVerticalGridVisible(inVertical);
	}
	Invalidate();
}

bool VFormGrid::ShowsHorizontalLines() const
{
	const VGridView* grid = GetGridView();
	return grid && grid->HasHorizontalLines();
}

bool VFormGrid::ShowsVerticalLines() const
{
	const VGridView* grid = GetGridView();
	return grid && grid->IsVerticalGridVisible();
}

void VFormGrid::SetGridLineColors(int32_t inHorizontal, int32_t inVertical, const VFormObjectRef*)
{
	if (VGridView* grid = GetGridView()) {
		grid->SetHorizontalGridColor(VGridDynamicColor(VColor::FromRGBColor(uint32_t(inHorizontal))));
		grid->SetVerticalGridColor(VGridDynamicColor(VColor::FromRGBColor(uint32_t(inVertical))));
	}
	Invalidate();
}

int32_t VFormGrid::GetHorizontalLineColor() const
{
	const VGridView* grid = GetGridView();
	return grid ? ToRGB(grid->GetHorizontalLineColor()) : 0;
}

int32_t VFormGrid::GetVerticalLineColor() const
{
	const VGridView* grid = GetGridView();
	return grid ? ToRGB(grid->GetVerticalLineColor()) : 0;
}

// --- Kind interface

void VFormGrid::SelectColumns(int32_t inFirst, int32_t inCount, int32_t inMode, bool& outChanged)
{
	SelectRangeInArrayBoolean(fColumnSelection, inFirst, inCount, inMode, outChanged);
}

// The count is taken before the flags are cleared, so the answer tells whether there was a
// selection to clear.
bool VFormGrid::ClearColumnSelection()
{
	const bool any = CountSelectedColumns() > 0;
	std::fill(fColumnSelection.begin(), fColumnSelection.end(), false);
	return any;
}

bool VFormGrid::IsColumnSelected(int32_t inColumn) const { return inColumn >= 1 && inColumn <= int32_t(fColumnSelection.size()) && fColumnSelection[size_t(inColumn - 1)]; }

int32_t VFormGrid::CountSelectedColumns() const { return int32_t(std::count(fColumnSelection.begin(), fColumnSelection.end(), true)); }

bool VFormGrid::IsRowVisible(int32_t inRow) const
{
	const VGridView* grid = GetGridView();
	return grid && grid->IsRowVisible(inRow);
}

bool VFormGrid::IsColumnVisible(int32_t inColumn) const
{
	const VGridView* grid = GetGridView();
	return grid && grid->IsColumnVisible(inColumn);
}

bool VFormGrid::RunQueue(std::vector<std::unique_ptr<VGridAsyncOperation>>& ioQueue)
{
	// Taken whole first: what the operations queue meanwhile runs in the same walk.
	std::vector<std::unique_ptr<VGridAsyncOperation>> queue = std::exchange(ioQueue, {});
	bool changed = false;
	// Walked by index because the queue grows during the loop, which would invalidate iterators.
	// An operation must not queue a successor each time it runs, or the walk would not end.
	for (size_t i = 0; i < queue.size(); ++i) {
		// Execute stands first in the expression: the other way round, operations after the first
		// change would be skipped.
		changed = queue[i]->Execute(*this) || changed;
		for (std::unique_ptr<VGridAsyncOperation>& later : std::exchange(ioQueue, {}))
			queue.push_back(std::move(later));
	}
	return changed;
}

void VFormGrid::Enqueue(std::unique_ptr<VGridAsyncOperation> inOperation, bool inBeforeRefresh)
{
	if (inOperation)
		(inBeforeRefresh ? fQueueBeforeRefresh : fQueueAfterRefresh).push_back(std::move(inOperation));
}

void VFormGrid::ScrollTo(int32_t inRow, int32_t inColumn, bool inToTop, const VFormObjectRef*)
{
	// The scroll is put off until the rows are in step with the data, hence the queue after the
	// refresh. Row or column 0 drops the request.
	if (inRow != 0 && inColumn != 0)
		Enqueue(std::make_unique<VGridAsyncOpScrollList>(inRow, inColumn, inToTop), false);
}

// Scrolls to a language cell, or with row -1 to the first selected visible row. Answers whether
// something could be scrolled to.
bool VFormGrid::ScrollToCell(int32_t inRow, int32_t inColumn, bool inToTop)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return false;
	const int32_t rows = GetDisplayRowCount();
	// The language cell as a grid cell: a group level's column gives its group's break row; a
	// row or column past the last one none.
	int32_t first = inRow, wanted = inColumn;
	if (inRow != -1) {
		int32_t gridRow = inRow, gridColumn = inColumn;
		(void)LanguageCellToGridCell(inRow, inColumn, gridRow, gridColumn);
		// A row that does not exist becomes one past the last, so the search below finds nothing
		// and the vertical position stays.
		first = gridRow == -1 ? rows + 1 : gridRow;
		if (inColumn > 0)
			wanted = gridColumn == -1 ? grid->GetColumnCount() + 1 : gridColumn;
	}
	// A hidden column is replaced by the next visible one to its right. If there is none, the
	// wanted number stays and is refused by the check before scrolling.
	int32_t column = wanted;
	for (int32_t i = std::max(wanted, 1); i <= grid->GetColumnCount(); ++i)
		if (grid->IsColVisible(i)) {
			column = i;
			break;
		}
	// A named row that is hidden or a break row gives way to the next suitable one below it; 0
	// means none was found.
	int32_t row = 0;
	for (int32_t i = inRow == -1 ? 1 : first; i >= 1 && i <= rows && row == 0; ++i)
		if (inRow == -1 ? IsRowSelected(i) && IsRowVisible(i) : !IsBreakRow(i) && IsRowVisible(i))
			row = i;
	if (row > 0)
		(void)ExpandAncestors(row);
	if (fEditColumn > 0)
		(void)EndCellEdit(fEditColumn, true, false, false, true);
	bool scrolled = false;
	// Locked columns do not scroll, so a column among them needs no horizontal move.
	if (grid->IsColumnIndexValid(column) && grid->IsColVisible(column) && column > grid->GetLockedColumnCount()) {
		// The view is first brought to the position kept here. It then scrolls to the column, and
		// its new horizontal place is taken back while -1 leaves the vertical one alone.
		ApplyScrollToView();
		(void)grid->ScrollColumnIntoView(column, false, 0);
		ScrollView(int32_t(std::lround(grid->GetUserFrame() ? grid->GetUserFrame()->GetVirtualX() : fScrollX)), -1, true);
		scrolled = true;
	}
	if (row > 0) {
		(void)RevealCell(row, inToTop, 0);
		scrolled = true;
	}
	return scrolled;
}

void VFormGrid::GetScrollPosition(int32_t& outRow, int32_t& outColumn) const
{
	outRow = outColumn = 0;
	const VGridView* grid = GetGridView();
	if (!grid)
		return;
	int32_t row = 0;
	grid->GetFirstVisibleCell(row, outColumn);
	// The row's data row (a break row's first).
	if (row >= 1) {
		outRow = DisplayRowToDataRow(row);
		for (int32_t next = row + 1; outRow < 1 && next <= GetDisplayRowCount(); ++next)
			outRow = DisplayRowToDataRow(next);
	}
}

// The order is the point: result arrays first, then the operations that must precede the data, the
// synchronization, the operations that need its rows, and last the automatic heights. An inactive
// list box keeps its queues for later. The answer tells whether something was redrawn or has to
// be.
bool VFormGrid::FlushPendingOperations(bool inForce)
{
	FlushResultArrays();
	// What the expressions of styled cells show may have changed: evaluated again at the next
	// idle, shown as they were until then.
	if (fExpressionCache)
		fExpressionCache->MarkStale();
	if (!IsActivated())
		return false;
	bool redrawn = false;
	bool changed = RunQueue(fQueueBeforeRefresh);
	changed = SynchronizeWithData(redrawn, 0) || changed;
	changed = RunQueue(fQueueAfterRefresh) || changed;
	RefreshAutomaticRowHeights(changed);
	if (changed || inForce) {
		Invalidate();
		return true;
	}
	return redrawn;
}

// The answer is true even when no cell is current, so callers have to look at the numbers, where
// column 0 means none.
bool VFormGrid::GetCurrentCell(int32_t& outColumn, int32_t& outRow) const
{
	outColumn = fCurrentCellColumn;
	outRow = fCurrentCellRow;
	return true;
}

void VFormGrid::GetColumnVariablePointer(int32_t inLanguageColumn, VQzPointer*& ioPointer, const VFormObjectRef*) const
{
	const VGridView* grid = GetGridView();
	if (grid && grid->IsColumnIndexValid(inLanguageColumn)) {
		grid->GetGridColumn(inLanguageColumn)->GetDataPointer(ioPointer);
		return;
	}
	// The pointer is in and out: what the caller passed is released before it is replaced by null,
	// so it must be null or a valid reference.
	if (ioPointer)
		ioPointer->Release();
	ioPointer = nullptr;
}

void VFormGrid::GetCurrentCellVariable(int32_t& outColumn, int32_t& outRow, VQzPointer*& ioPointer, const VFormObjectRef* inRef) const
{
	outColumn = 0;
	outRow = 0;
	if (ioPointer)
		ioPointer->Release();
	ioPointer = nullptr;
	if (!GetGridView() || !GetCurrentCell(outColumn, outRow))
		return;
	// Converts both numbers in place. The row comes first here, unlike in GetCurrentCell, and both
	// are integers, so a swap would go unnoticed.
	GridCellToLanguageCell(outRow, outColumn);
	GetColumnVariablePointer(outColumn, ioPointer, inRef);
}

bool VFormGrid::ShowsHorizontalGridLines() const { return ShowsHorizontalLines(); }

bool VFormGrid::ShowsVerticalGridLines(int32_t) const { return ShowsVerticalLines(); }

// --- Controller answers

int32_t VFormGrid::FindCursorAtColumnEdge(VCellScrolledView& ioFrame, const VPoint& inPoint, int32_t& outCursor) const
{
	// The standard cursor is set in advance and stands wherever kGridAnswerHandled is returned.
	// The pass answer leaves the choice to the view, for a column that can be resized.
	outCursor = kCellCursorStandard;
	const VGridView* grid = GetGridView();
	if (!grid || !grid->IsColsSizeable())
		return kGridAnswerHandled;
	const sLONG group = ioFrame.GetVGroup();
	const double x = std::trunc(inPoint.fX);
	int32_t column = grid->FindCol(x, group);
	if (column <= 0)
		return kGridAnswerHandled;
	const double left = ioFrame.GetColLeft(column);
	const int32_t before = grid->FindCol(left - 1, group);
	if (x - left <= VCellView::kColumnEdgeSlop && before > 0) {
		// The edge belongs to the column on its left: the nearest one that can be sized, not
		// past the one under the pixel left of the edge.
		int32_t search = column - 1;
		// Hidden and fixed-width columns are stepped over. At the left edge of column 4, with 3
		// hidden and 2 under the pixel before the edge, the search goes from 3 to 2 and stops
		// there.
		while (search > before && (!grid->GetGridColumn(search) || !grid->IsColumnVisible(search) || !grid->IsColumnResizable(search)))
			--search;
		column = search;
	}
	return grid->IsColumnResizable(column) ? kGridCursorPass : kGridAnswerHandled;
}

int32_t VFormGrid::FindCursorInColHeader(VCellScrolledView& ioFrame, const VPoint& inPoint, int32_t& outCursor) { return FindCursorAtColumnEdge(ioFrame, inPoint, outCursor); }

int32_t VFormGrid::FindCursorInColFooter(VCellScrolledView& ioFrame, const VPoint& inPoint, int32_t& outCursor) { return FindCursorAtColumnEdge(ioFrame, inPoint, outCursor); }

int32_t VFormGrid::AllowsStyledTextTools(bool& outAllows)
{
	outAllows = true;
	return kGridAnswerHandled;
}

// The rectangle is ignored and the whole list box is redrawn.
int32_t VFormGrid::InvalidateArea(const VRect&)
{
	Invalidate();
	return kGridAnswerHandled;
}

// The edited column is recorded twice, here and in the edit control, and both must agree. The
// control's cell is cleared before the new one is set, with its row unchanged. Callers have
// checked that the control exists.
void VFormGrid::MoveEditedColumn(int32_t inColumn)
{
	VGridView* grid = GetGridView();
	if (grid && grid->IsColumnIndexValid(inColumn) && grid->IsRowIndexValid(fEditRow))
		fEditColumn = inColumn;
	int32_t column = 0, row = 0;
	if (fEditControl->GetEditedCell(column, row) && fEditControl->ClearEditedCell())
		(void)fEditControl->SetEditedCell(inColumn, row);
}

int32_t VFormGrid::ViewColumnsInserted(int32_t inFirst, int32_t inCount)
{
	// The cell being edited stays the same cell: its column number follows the insertion.
	if (inCount > 0 && fEditControl && fEditColumn > 0 && fEditRow > 0 && fEditColumn >= inFirst)
		MoveEditedColumn(fEditColumn + inCount);
	// Column numbers count from 1 and the flags from 0: inserting at column 3 puts the new flags
	// at index 2. A position past the end appends. New columns start unselected.
	const size_t at = size_t(std::clamp(inFirst, 1, int32_t(fColumnSelection.size()) + 1) - 1);
	fColumnSelection.insert(fColumnSelection.begin() + std::ptrdiff_t(at), size_t(std::max(0, inCount)), false);
	return kGridAnswerHandled;
}

// The entry's column moves left when the deleted range lies wholly before it: with columns 2 and 3
// deleted, an entry in 5 continues in 3. An entry inside the range is not moved;
// DeleteColumnsByRef closes it beforehand.
int32_t VFormGrid::ViewColumnsDeleted(int32_t inFirst, int32_t inCount)
{
	if (inCount > 0 && fEditControl && fEditColumn > 0 && fEditRow > 0 && inFirst + inCount - 1 < fEditColumn)
		MoveEditedColumn(fEditColumn - inCount);
	const int32_t size = int32_t(fColumnSelection.size());
	// The end of the range is capped to the flags there are: with 5 flags, deleting 9 from column
	// 4 erases the last two.
	if (inFirst >= 1 && inFirst <= size && inCount > 0)
		fColumnSelection.erase(fColumnSelection.begin() + (inFirst - 1), fColumnSelection.begin() + std::min(size, inFirst - 1 + inCount));
	return kGridAnswerHandled;
}

bool VFormGrid::DeleteColumnsByRef(int32_t inPosition, int32_t inCount, const VFormObjectRef* inRef)
{
	VGridView* grid = GetGridView();
	if (!grid || !DesignatesListBox(inRef) || !grid->IsColumnIndexValid(inPosition) || inCount < 1)
		return false;
	const int32_t count = std::min(inCount, grid->GetColumnCount() - inPosition + 1);
	int32_t editColumn = 0, editRow = 0;
	if (GetEditedCell(editColumn, editRow) && editColumn >= inPosition && editColumn < inPosition + count)
		(void)CloseCellEditor(editColumn, true, false, true);
	// Reported before the view deletes the columns, while they can still be read. InsertColumn
	// does it the other way round and reports afterwards.
	ColumnsDeleted(inPosition, count);
	grid->DelCols(inPosition, count);
	Invalidate();
	return true;
}

// The form object's own database is preferred, with the host database as the fallback. Without
// either the request is refused and the list is null.
int32_t VFormGrid::GetChoiceList(int32_t inNumber, VTree*& outList)
{
	outList = nullptr;
	VQzDatabase* database = VFormObject::GetDatabase();
	if (!database)
		database = VQzDatabase::GetHostDatabase();
	if (!database)
		return kGridAnswerRefused;
	outList = GetChoiceListTree(inNumber, database);
	return kGridAnswerHandled;
}

int32_t VFormGrid::GetDatabase(VQzDatabase*& outDatabase)
{
	outDatabase = VFormObject::GetDatabase();
	return kGridAnswerHandled;
}

// A right click raises the event and does nothing more. Otherwise the open entry is ended before
// the header's method runs, so the method sees the entered value. The sort switches direction with
// each click, and the after-sort event follows a sort that succeeded.
int32_t VFormGrid::MouseDownInColHeader(VCellScrolledView&, int32_t inColumn, int32_t, const VMouseEvent& inEvent, const VPoint&)
{
	VGridView* grid = GetGridView();
	if (!grid || !grid->IsColumnIndexValid(inColumn))
		return kGridAnswerHandled;
	if (inEvent.fButton == VMouseButton::kRight) {
		(void)RaiseColumnEvent(kFormEventHeaderClick, inColumn);
		return kGridAnswerHandled;
	}
	if (fEditColumn > 0)
		(void)EndCellEdit(fEditColumn, true, false, true, true);
	// A method answering other than 0 keeps the rows as they are.
	if (RaiseColumnEvent(kFormEventHeaderClick, inColumn) == 0 && grid->IsSortable() && SortByColumn(inColumn, -1))
		(void)RaiseColumnEvent(kFormEventAfterSort, inColumn);
	(void)ClearColumnSelection();
	Invalidate();
	return kGridAnswerHandled;
}

int32_t VFormGrid::MouseDownInColFooter(VCellScrolledView&, int32_t, int32_t, const VMouseEvent&, const VPoint&)
{
	(void)SignalEvent(kFormEventFooterClick);
	return kGridAnswerHandled;
}

int32_t VFormGrid::MouseDownInForeColFooter(VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	return MouseDownInColFooter(ioFrame, inColumn, inRow, inEvent, inPoint);
}

int32_t VFormGrid::HeaderHoverChanged(int32_t inPrevious, int32_t inColumn)
{
	const VGridView* grid = GetGridView();
	if (grid && (grid->IsColumnIndexValid(inPrevious) || grid->IsColumnIndexValid(inColumn)))
		Invalidate();
	return kGridAnswerHandled;
}

int32_t VFormGrid::InvalidateOwner()
{
	Invalidate();
	return kGridAnswerHandled;
}

int32_t VFormGrid::UpdateOwner()
{
	if (VGridView* grid = GetGridView())
		grid->Redraw();
	return kGridAnswerHandled;
}

// --- Data sources of the columns

VDataSource* VFormGrid::MakeExpressionSource(MemHandle inFormula) const
{
	// The result is never null: without a context, a formula or a usable source, a
	// VDataSource_null takes its place, so that columns need no check. The other makers below keep
	// the same rule.
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	VDataSource* source = inFormula && language ? MakeDataSourceFromFormula(language, inFormula, language->GetDataSourceModeFlags() | VDataSource::kConvert) : nullptr;
	return source ? source : new VDataSource_null;
}

VDataSource* VFormGrid::MakeFieldSource(VDBQzTableProxy* inTable, int16_t inField) const
{
	VDBBaseContext* base = GetContext() ? GetContext()->GetDatabaseContext() : nullptr;
	if (inTable && inField > 0 && base) {
		// This reference to the record is given up at the end of the block, so the field source
		// has to hold its own.
		VRefPtr<VFieldRecordAccess> record(RetainFieldRecordAccess(base, inTable), false);
		if (record)
			return new VDataSource_field(record.Get(), inField, VDataSource::kConvert, inTable);
	}
	return new VDataSource_null;
}

VDataSource* VFormGrid::MakeVariableSource(uint8_t inScope, const VString& inName) const
{
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	if (inName.IsEmpty() || !language)
		return new VDataSource_null;
	// A Pascal string has a length byte in front, so 256 bytes hold a name of up to 255 bytes in
	// UTF-8, which can be fewer characters.
	uBYTE name[256];
	StringToPascalUTF8(inName, name);
	return new VDataSource_variable(language, inScope, name, language->GetDataSourceModeFlags() | VDataSource::kConvert);
}

VDataSource* VFormGrid::MakeDynamicVariable(uint8_t inValueKind, bool inMakeArray) const
{
	VDataSource* source = MakeFormDynamicVariable(GetContext(), inValueKind, inMakeArray);
	return source ? source : new VDataSource_null;
}

int32_t VFormGrid::ResolveCellFormat(VString& ioFormat, int32_t inValueKind)
{
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	// The format is replaced in place, and the answer is handled even when there is no language
	// context to resolve it with.
	ResolveDisplayFormat(language, ioFormat, inValueKind);
	return kGridAnswerHandled;
}
