// A list box in the form's drags: a press on a cell drags the cell's value (a draggable list
// box) and its row (rows that move); the list box recognises its own row drag coming back over
// it, shows where it would drop and moves the row there once the drop is over. Other drags go
// through its drag-over and drop events.

#include "forms/listbox/VFormGridObject.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/objects/VDragContext.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/VQzPointer.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Keys of two separate bags in the drag's scrap. The dragged column has a bag to itself, read by
// GetDragSourcePointer; the drag's id and the moved row share the other, read by IsOwnRowDrag and
// DropMovedRow.
constexpr const char* kDraggedColumnKey = "listbox_dragged_column";
constexpr const char* kDragIdKey = "listbox_uuid";
constexpr const char* kMovedRowKey = "listbox_moved_row";

bool IsDraggableObject(const VFormObject& inObject)
{
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	return record && record->fDragDrop.fDragEnabled;
}

// Stricter than the drag test above: an inactive object takes no drops even when its record
// enables them.
bool TakesDrops(const VFormObject& inObject)
{
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	return record && record->fDragDrop.fDropEnabled && !inObject.IsInactive();
}

// The bag of the kind in the drag's scrap, null without one.
VRefPtr<VValueBag> ScrapBag(VDragAndDrop* inDrag, const char* inKind)
{
	VRefPtr<VValueBag> bag;
	if (!inDrag || !inDrag->GetScrap() || !inDrag->GetScrap()->GetBag(VString(inKind), bag))
		return VRefPtr<VValueBag>();
	return bag;
}

// Below the middle of the row: strictly past its top plus half its height.
bool IsInLowerHalf(const VGridView& inGrid, int32_t inRow, const VPoint& inGlobal)
{
	const VRect row = inGrid.GetRowRect(inRow);
	const VPoint point = inGrid.GlobalToFrame(inGlobal);
	// For a row with top 40 and height 20, y 50 still counts as the upper half and y 51 as the
	// lower.
	return point.fY > row.fTop + row.GetHeight() / 2;
}

} // namespace

// --- Drag start

bool VFormGrid::TrackCellDrag(int32_t inColumn, int32_t inRow, const VMouseEvent& inEvent)
{
	// True means the press became a drag, or at least that one was tried; false leaves it an
	// ordinary press. Only a left press on a valid cell qualifies.
	VGridView* grid = GetGridView();
	if (!grid || inEvent.fButton != VMouseButton::kLeft || !grid->IsColumnIndexValid(inColumn) || !grid->IsRowIndexValid(inRow))
		return false;
	// Two independent reasons to drag: the object's setting lets the value go out as a copy, and
	// the grid's setting lets the row move. One drag can offer both.
	const bool draggable = IsDraggableObject(*this);
	const bool movesRows = grid->CanMoveRows();
	if (!draggable && !movesRows)
		return false;
	VWindowMgr& server = VWindowMgr::Get();
	// Until the mouse makes a drag gesture nothing has been changed, so a plain click can still be
	// handled by the caller.
	if (!VSystemDragAndDrop::WaitForDragGesture(server.GetMouseLocation()))
		return false;
	saisierec* entry = GetSaisierec();
	if (entry)
		entry->ReleaseTrackedObject();
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	VScrap& scrap = *drag->GetScrap();
	scrap.ClearAllData();
	VMouseEvent event = inEvent;
	// The mouse has moved since the press, so the event takes its present position. Without a
	// window the local point is simply the global one.
	event.fGlobal = server.GetMouseLocation();
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	event.fWhere = window ? window->GlobalToLocal(event.fGlobal) : event.fGlobal;
	sLONG actions = kDragEffectNone;
	bool accepted = false;
	if (draggable) {
		int32_t eventActions = kDragEffectCopy;
		// Only an answer of 0 lets the value go out. Any other answer refuses the value alone: a
		// row that can move is still dragged.
		if (RaiseBeginDragOver(*this, event, drag.Get(), eventActions) == 0) {
			accepted = true;
			::PutDragSourceInScrap(event, scrap, *this, DisplayRowToDataRow(inRow), 0, inColumn, 0);
			// Lets the drop side find the column's own data instead of the list box's, see
			// GetDragSourcePointer.
			if (fDragColumn) {
				VValueBag bag;
				bag.SetLong(kDraggedColumnKey, inColumn);
				scrap.PutBag(VString(kGridDraggedColumnKind), bag);
			}
			actions |= kDragEffectCopy;
		}
	}
	if (movesRows) {
		// Every row drag gets an id of its own, kept both here and in the scrap. Comparing the two
		// is how IsOwnRowDrag tells this drag from a row dragged out of another list box.
		fDragId = std::make_unique<VUUID>(true);
		VValueBag bag;
		bag.SetVUUID(kDragIdKey, *fDragId);
		bag.SetLong(kMovedRowKey, inRow);
		scrap.PutBag(VString(kGridMovedRowKind), bag);
		actions |= kDragEffectMove;
	}
	if (accepted || movesRows)
		(void)drag->DoDragDrop(window, event, actions, nullptr);
	EndMouseTracking();
	// Cleared as soon as the drag ends, so that no later drag is taken for this one.
	fDragId.reset();
	// The own row's drop moves it now that the drag is over.
	if (fPendingRowDrop) {
		// The member is emptied before the row moves, so whatever the row move event sets off
		// finds no drop still waiting.
		VRefPtr<VDragAndDrop> dropped = fPendingRowDrop;
		fPendingRowDrop = nullptr;
		DropMovedRow(*this, fPendingRowDropEvent, dropped.Get());
	}
	return accepted || movesRows;
}

// --- Drop side

bool VFormGrid::IsOwnRowDrag(VDragAndDrop* inDrag) const
{
	// fDragId exists only while TrackCellDrag is running its drag, so outside of that the answer
	// is false without looking into the scrap.
	const VGridView* grid = GetGridView();
	if (!grid || !grid->CanMoveRows() || !fDragId)
		return false;
	VRefPtr<VValueBag> bag = ScrapBag(inDrag, kGridMovedRowKind);
	VUUID id;
	return bag && bag->GetVUUID(kDragIdKey, id) && id == *fDragId;
}

bool VFormGrid::DoCanAcceptDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag)
{
	if (GetGridView() && IsOwnRowDrag(inDrag))
		return true;
	return VFormObject::DoCanAcceptDrag(inEvent, inDrag);
}

// The kind of drag is settled here once, and DoDragOver, DoReceiveDrag and PostDraw go by it: a
// row move for the own row, a frame for other drags, none without a grid or a scrap.
void VFormGrid::DoDragEnter(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	fDropRow = fDropColumn = -1;
	fDropIndicator = kGridDropNone;
	if (GetGridView() && inDrag && inDrag->GetScrap())
		fDropIndicator = IsOwnRowDrag(inDrag) ? kGridDropRowMove : kGridDropFrame;
	// The list box's own row needs no drop settings; the drag-over that follows decides.
	if (fDropIndicator != kGridDropRowMove)
		VFormObject::DoDragEnter(inEvent, inDrag, ioEffect);
}

void VFormGrid::DoDragOver(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	// FindDropCell sets both members to -1 when the mouse is over no pane, so an old position does
	// not stay marked.
	if (!FindDropCell(inEvent, fDropRow, fDropColumn))
		ioEffect = kDragEffectNone;
	if (fDropIndicator == kGridDropFrame) {
		if (!TakesDrops(*this))
			ioEffect = kDragEffectNone;
		else if (ioEffect != kDragEffectNone && DragOver(inEvent, inDrag, ioEffect) != 0)
			ioEffect = kDragEffectNone;
	} else if (fDropIndicator == kGridDropRowMove) {
		if (grid->IsRowIndexValid(fDropRow)) {
			// For a row move fDropRow is the row to insert before. The lower half of row 3 gives
			// 4; the lower half of the last of 10 rows gives 11, one past the end, which PostDraw
			// draws below the last row.
			if (IsInLowerHalf(*grid, fDropRow, inEvent.GetGlobalPos()))
				++fDropRow;
			// Only a move makes sense for the own row. If the drag does not allow one, no effect
			// is left and the event below is not raised.
			ioEffect &= kDragEffectMove;
		} else
			ioEffect = kDragEffectNone;
		// The event has the last word on a row move too: any answer but 0 refuses this position.
		if (ioEffect != kDragEffectNone && DragOver(inEvent, inDrag, ioEffect) != 0)
			ioEffect = kDragEffectNone;
	} else
		return;
	EndMouseTracking();
	Invalidate();
}

void VFormGrid::DoDragLeave(const VMouseEvent& inEvent, VDragAndDrop* inDrag)
{
	fDropRow = fDropColumn = -1;
	fDropIndicator = kGridDropNone;
	VFormObject::DoDragLeave(inEvent, inDrag);
	Invalidate();
}

// Drops of other drags go to the base class at once. The own row is only noted here, because
// TrackCellDrag is still inside its drag; it moves the row when that returns.
void VFormGrid::DoReceiveDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	VGridView* grid = GetGridView();
	if (!grid)
		return;
	if (!FindDropCell(inEvent, fDropRow, fDropColumn))
		ioEffect = kDragEffectNone;
	if (fDropIndicator == kGridDropFrame) {
		if (AcceptsDrop() && ioEffect != kDragEffectNone)
			VFormObject::DoReceiveDrag(inEvent, inDrag, ioEffect);
		else
			ioEffect = kDragEffectNone;
		fDropIndicator = kGridDropNone;
	} else if (fDropIndicator == kGridDropRowMove) {
		if (grid->IsRowIndexValid(fDropRow) && (ioEffect & kDragEffectMove) != 0) {
			ioEffect = kDragEffectMove;
			// The reference keeps the drag and its scrap alive until TrackCellDrag picks them up.
			// fDropRow is now the row under the mouse, without the step for the lower half, so
			// DropMovedRow works out the position again from the kept event.
			fPendingRowDrop = VRefPtr<VDragAndDrop>(inDrag);
			fPendingRowDropEvent = inEvent;
		} else {
			ioEffect = kDragEffectNone;
			fDropRow = fDropColumn = -1;
			fDropIndicator = kGridDropNone;
		}
	}
	Invalidate();
}

// Raises the drag-over event with a context that holds the source, the position and the action. 0
// accepts; on any other answer DoDragOver sets the effect to none.
int32_t VFormGrid::DragOver(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioAction)
{
	int32_t element = -1, process = 0;
	VFormObject* source = inDrag && inDrag->GetScrap() ? FindDragSourceObject(*inDrag->GetScrap(), fContext, element, &process) : nullptr;
	VRefPtr<VDragContext> context(new VDragContext(inEvent, inDrag, int32_t(ioAction), nullptr), false);
	context->SetSource(source, element, process);
	int32_t row = -1, column = -1;
	GetDragCell(row, column);
	context->SetDropPosition(column, row);
	int32_t answer = 0;
	{
		// The context is current only inside these braces, so code run by the event can reach it
		// and nothing after the event does.
		StCurrentDragContext current(context.Get());
		const VGridView* grid = GetGridView();
		// Over a valid column the event goes to that column, elsewhere to the list box itself.
		answer = grid && grid->IsColumnIndexValid(column) ? RaiseColumnEvent(kFormEventDragOver, column) : SignalEvent(kFormEventDragOver);
	}
	// The context started with the caller's action, so this passes on a change made during the
	// event, or else the same action.
	ioAction = context->GetAction();
	return answer;
}

// Anything below 1 is reported as -1. During a row move the row can be one past the last, as it
// names the row to insert before.
bool VFormGrid::GetDropCell(int32_t& outRow, int32_t& outColumn) const
{
	outRow = fDropRow >= 1 ? fDropRow : -1;
	outColumn = fDropColumn >= 1 ? fDropColumn : -1;
	return true;
}

// The own row may be dropped even when the object's drop setting is off, provided the grid lets
// rows move.
bool VFormGrid::AcceptsDrop() const
{
	if (TakesDrops(*this))
		return true;
	const VGridView* grid = GetGridView();
	return fDropIndicator == kGridDropRowMove && grid && grid->CanMoveRows();
}

IDropable* VFormGrid::GetDropTarget() { return GetGridView() ? this : nullptr; }

// The base class only decides whether the point hits the object; what it returns is replaced by
// this list box's own target.
IDropable* VFormGrid::GetDropableAt(int16_t inX, int16_t inY) { return VFormObject::GetDropableAt(inX, inY) ? GetDropTarget() : nullptr; }

// Prefers the dragged column's data pointer. If column drags are off, the bag is missing, or the
// column is no longer valid or has no data, the base class answers for the whole list box.
VQzPointer* VFormGrid::GetDragSourcePointer(const VScrap& inScrap) const
{
	VRefPtr<VValueBag> bag;
	sLONG column = 0;
	const VGridView* grid = GetGridView();
	if (fDragColumn && grid && inScrap.GetBag(VString(kGridDraggedColumnKind), bag) && bag->GetLong(kDraggedColumnKey, column) && grid->IsColumnIndexValid(column))
		if (grid->GetGridColumn(column)->GetData()) {
			VQzPointer* pointer = nullptr;
			grid->GetGridColumn(column)->GetDataPointer(pointer);
			// Returned as it is, even if it is still null: there is no falling back to the base
			// class from here.
			return pointer;
		}
	return VFormObject::GetDragSourcePointer();
}

// True means that a pane was hit, not a cell. Over a header or footer the column can be valid
// while the row is -1, and below the last row both panes of cells also give row -1.
bool VFormGrid::FindDropCell(const VMouseEvent& inEvent, int32_t& outRow, int32_t& outColumn) const
{
	outRow = outColumn = -1;
	const VGridView* grid = GetGridView();
	if (!grid)
		return false;
	const VPoint point = grid->GlobalToFrame(inEvent.GetGlobalPos());
	// The rows' panes, then the header and footer bands.
	static constexpr sLONG kPanes[][2] = { { kCellVGroupMain, kCellHGroupCells }, { kCellVGroupLocked, kCellHGroupCells }, { kCellVGroupMain, kCellHGroupHeaders },
		{ kCellVGroupLocked, kCellHGroupHeaders }, { kCellVGroupMain, kCellHGroupFooters }, { kCellVGroupLocked, kCellHGroupFooters } };
	for (size_t i = 0; i < std::size(kPanes); ++i) {
		const VCellScrolledView* frame = grid->GetFrame(kPanes[i][0], kPanes[i][1]);
		// Panes without any size are passed over, such as a locked pane or a band that is not
		// shown.
		if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0 || !VRect::FromSize(frame->GetX(), frame->GetY(), frame->GetWidth(), frame->GetHeight()).Contains(point))
			continue;
		const VPoint content = frame->ParentToFrame(point);
		sLONG column = 0, row = 0;
		frame->FindCell(content.fX, content.fY, column, row);
		outColumn = grid->IsColumnIndexValid(column) ? column : -1;
		// Only the first two entries of kPanes hold rows of data, so their order matters: a row
		// found in a header or footer band must not count as a drop row.
		outRow = i < 2 && grid->IsRowIndexValid(row) ? row : -1;
		return true;
	}
	return false;
}

void VFormGrid::DropMovedRow(VFormGrid& ioGrid, const VMouseEvent& inEvent, VDragAndDrop* inDrag)
{
	VGridView* grid = ioGrid.GetGridView();
	int32_t dropRow = -1, dropColumn = -1;
	if (grid && inDrag && inDrag->GetScrap() && ioGrid.FindDropCell(inEvent, dropRow, dropColumn) && grid->IsRowIndexValid(dropRow)) {
		if (IsInLowerHalf(*grid, dropRow, inEvent.GetGlobalPos()))
			++dropRow;
		VRefPtr<VValueBag> bag = ScrapBag(inDrag, kGridMovedRowKind);
		sLONG source = 0;
		if (bag && bag->GetLong(kMovedRowKey, source) && grid->IsRowIndexValid(source)) {
			// Taking the source out moves the rows after it up by one. Row 2 dropped on the lower
			// half of row 5 gives dropRow 6 and target 5; row 7 dropped on the upper half of row 3
			// gives target 3. Row 4 on the lower half of row 3 gives target 4, its own place, and
			// nothing moves.
			const int32_t target = source < dropRow ? dropRow - 1 : dropRow;
			if (source != target) {
				ioGrid.MoveRow(source, target);
				(void)ioGrid.ClickRow(target, kGridClickPlain, false, false);
				// Rows moved by hand no longer follow a column's order, so no column stays marked
				// as sorted.
				ioGrid.fSortColumn = 0;
				// Stored before the event is raised, so that GetLastMove already gives this move
				// to code run by the event.
				ioGrid.fLastRowMove = { source, target };
				(void)ioGrid.SignalEvent(kFormEventRowMove);
			}
		}
		ioGrid.Invalidate();
	}
	// Reached on every path, so the drop mark goes even when no row was moved.
	ioGrid.fDropRow = ioGrid.fDropColumn = -1;
	ioGrid.fDropIndicator = kGridDropNone;
}

int32_t VFormGrid::PostDraw(const VRegion&)
{
	VGridView* grid = GetGridView();
	if (!grid || fDropIndicator == kGridDropNone || fDropRow < 1)
		return kGridAnswerHandled;
	constexpr VColor kIndicator = VColor::FromRGB(0x000080);
	if (fDropIndicator == kGridDropRowMove) {
		const int32_t rows = grid->GetCellRowCount();
		VRect band;
		if (grid->IsRowIndexValid(fDropRow)) {
			const VRect row = grid->GetRowRect(fDropRow);
			// The band lies across the boundary above the row: for a top of 40 it covers 39 to 41.
			band = VRect::FromSize(row.fLeft, row.fTop - 1, row.GetWidth(), 2);
		} else if (rows > 0) {
			const VRect last = grid->GetRowRect(rows);
			// Past the end there is no next row, so the band sits inside the last one: for a
			// bottom of 200 it covers 198 to 200.
			band = VRect::FromSize(last.fLeft, last.fBottom - 2, last.GetWidth(), 2);
		}
		if (!band.IsEmpty()) {
			grid->SetFillColor(kIndicator);
			grid->FillRect(band);
			grid->SetFillColor(kWhiteColor);
		}
	} else if (grid->IsRowIndexValid(fDropRow)) {
		grid->SetLineColor(kIndicator);
		grid->FrameRect(grid->GetRowRect(fDropRow));
	}
	return kGridAnswerHandled;
}

// --- Moves by the language

bool VFormGrid::MoveColumnByRef(int32_t inTarget, const VFormObjectRef* inRef)
{
	// Several columns may match the reference; only the first is moved.
	VGridView* grid = GetGridView();
	const std::vector<int32_t> columns = FindColumns(inRef);
	if (!grid || columns.empty() || grid->GetColumnCount() < 1)
		return false;
	const int32_t source = columns.front();
	// A target out of range goes to the nearest end: with 5 columns, 9 becomes 5 and 0 becomes 1.
	// The column count test above matters here, as std::clamp needs an upper bound not below the
	// lower one.
	const int32_t target = std::clamp(inTarget, 1, grid->GetColumnCount());
	if (!grid->MoveColumn(source, target))
		return false;
	RecordColumnMove(source, target);
	// The sort mark follows its column. Moving column 2 to 5 turns a mark on 4 into 3; moving 5 to
	// 2 turns a mark on 3 into 4. A value of 0 means no sorted column and stays.
	if (fSortColumn == source)
		fSortColumn = target;
	else if (fSortColumn > 0) {
		// The columns between shift by one.
		if (source < fSortColumn && fSortColumn <= target)
			--fSortColumn;
		else if (target <= fSortColumn && fSortColumn < source)
			++fSortColumn;
	}
	grid->DoColsWidthChanged(1);
	Invalidate();
	return true;
}

// Kind 1 asks for the last column move, kind 2 for the last row move. Any other kind, a missing
// grid or a reference that does not match this list box leaves both results at 0.
void VFormGrid::GetLastMove(int32_t inKind, int32_t& outFrom, int32_t& outTo, const VFormObjectRef* inRef) const
{
	outFrom = outTo = 0;
	if (!GetGridView() || (inRef && !MatchesRef(*inRef)))
		return;
	if (inKind == 1)
		std::tie(outFrom, outTo) = GetLastColumnMove();
	else if (inKind == 2)
		std::tie(outFrom, outTo) = fLastRowMove;
}
