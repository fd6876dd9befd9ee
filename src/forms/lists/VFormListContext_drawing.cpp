// The drawing of a list form: onHeader, the header band, the break and footer bands, then
// the rows of the detail band, each after its record was loaded and onDisplayDetail ran, a
// highlighted row over the selection colour.

#include "forms/lists/VDrawListFormIterator.h"
#include "forms/lists/VFormListContext.h"

#include "database/access/VDBTableContext.h"
#include "database/access/VNamedSet.h"
#include "language/datasources/VDataSource.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"

#include "platform/base/VTask.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/MacGeometry.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// As in a page: the object's own hidden state, which its description's flag only starts.
bool IsListObjectDrawn(const VFormObject& inObject)
{
	// An object whose description yields no record header is passed over before its own visibility
	// is asked.
	return GetRecordHeader(inObject.GetDescription()) && inObject.IsDrawable();
}

// The objects the predicate takes, moved by the offset and clipped to the region.
template <class Take>
void DrawBandObjects(VFormListContext& inList, VGraphicContext& inContext, const VRegion& inRegion, int32_t inDx, int32_t inDy, Take inTake)
{
	// An update that misses the band ends here, before any state is saved.
	if (inRegion.IsEmpty())
		return;
	inContext.SaveState();
	// The clip is set in window coordinates, before any translation, so the band's edges hold
	// whatever offset its objects are drawn with.
	inContext.ClipRegion(inRegion);
	for (VFormObject* object : inList.GetDrawList()) {
		// The predicate sees the object's design rectangle; the offset plays no part in choosing
		// the band.
		if (!inTake(*object) || !IsListObjectDrawn(*object))
			continue;
		// A saved state per object keeps the translations from adding up from one object to the
		// next.
		inContext.SaveState();
		inContext.Translate(inDx, inDy);
		object->Draw(inContext, 1);
		inContext.RestoreState();
	}
	inContext.RestoreState();
}

// Makes the object show its current value at the next draw: the data source hears of the change
// first, then the object, and the object's cache is dropped last. An object without a data source
// still gets the last two steps.
void ReloadObjectValue(VFormObject& inObject)
{
	if (VDataSource* source = inObject.GetDataSource())
		source->NotifyChanged();
	inObject.DataSourceChanged();
	inObject.InvalidateCache();
}

} // namespace

VColor VFormListContext::GetHighlightColor() { return VColor::FromRGB(0x3875D7); }

// Paints from back to front: background, bands and rows, then the scroll bars over them. It passes
// true for the header event, so a draw that starts here loads its records and does not take the
// rows from the cache.
void VFormListContext::Draw(VGraphicContext* inContext, const VRegion& inRegion)
{
	if (!inContext || inRegion.IsEmpty())
		return;
	const MacRect frame = GetFormFrameRect();
	inContext->SaveState();
	(void)ClipGraphicContext(inContext, inRegion);
	// The background covers the whole region: the room kept for a bar that is not shown (the
	// content fits) is the form's too.
	const VRect bounds = inRegion.GetBounds();
	// The edges are rounded outwards, so a fractional region is fully covered: a top of 10.4 gives
	// 10 and a bottom of 20.2 gives 21.
	const MacRect area = { int16_t(std::floor(bounds.fTop)), int16_t(std::floor(bounds.fLeft)), int16_t(std::ceil(bounds.fBottom)), int16_t(std::ceil(bounds.fRight)) };
	DrawBackground(inContext, area, false, false);
	DrawList(inContext, inRegion, true, true);
	if (VFormScroller* scroller = GetScroller())
		scroller->DrawBars(*inContext, frame, GetContentWidth(), GetContentHeight());
	// The clip is undone before the state saved ahead of it is restored, the reverse of the order
	// above.
	RestoreGraphicContextClip(inContext);
	inContext->RestoreState();
}

// Runs in a fixed order: synchronize with the selection, run onHeader, draw the three bands
// outside the rows, refresh the highlight cache, then draw the rows. The bands come after onHeader
// because they show what it computed.
void VFormListContext::DrawList(VGraphicContext* inContext, const VRegion& inRegion, bool inRunHeaderEvent, bool)
{
	VDBLanguageContext* language = GetLanguageContext();
	// A leftover error code would be taken below for a failure of onHeader, and in DrawRows it
	// would end the walk after the first row.
	if (language)
		language->SetOwnErrorCode(0);
	// A kept click survives the redraw its own click asks for; one kept before the rows
	// moved is dropped when it comes due.
	(void)Synchronize();
	// While a row is edited or the form is in the background, a redraw without the header event
	// loads no records: it relies on the row range, highlight bits and rows picture kept from
	// before.
	const bool fromCache = !inRunHeaderEvent && (IsInBackground() || IsEditingRow());
	const MacRect frame = GetFormFrameRect();
	if (inRunHeaderEvent && !fDisplayEventsStopped) {
		// onHeader: the objects' methods, then the form's; the objects outside the rows show
		// what it computed.
		saisierec* entry = GetSaisierec();
		if (entry)
			(void)entry->DispatchFormEvent({ kFormEventHeader, nullptr, true, false });
		// An error in onHeader sets the same flag as a stopped onDisplayDetail: while it is set,
		// draws skip onHeader and the iterator runs no display events. The rows are still drawn.
		if (language && language->PeekLanguageErrorCode() != 0)
			fDisplayEventsStopped = 1;
		// Cleared again so that an error from onHeader does not make DrawRows stop after one row.
		if (language)
			language->SetOwnErrorCode(0);
		// Objects inside the detail area are left out, as the iterator reloads them for each
		// record it loads.
		for (VFormObject* object : GetCurrentObjects())
			if (object->IsDrawable() && !LiesInDetailArea(*object))
				ReloadObjectValue(*object);
	}
	const int16_t H = GetHeaderMarker(), D = GetDetailMarker(), B = GetBreakMarker(), F = GetFooterMarker();
	const int32_t dx = frame.fLeft - GetScrollX();
	// Header band.
	DrawBandObjects(*this, *inContext, inRegion.Intersection(ConvertMacRectToVRect(GetHeaderRect())), dx, frame.fTop,
		[H](const VFormObject& inObject) { return inObject.GetRect().fTop < H; });
	// Break band, then the footer (which does not scroll sideways).
	DrawBandObjects(*this, *inContext, inRegion.Intersection(ConvertMacRectToVRect(GetBreakRect())), dx, GetBreakRect().fBottom - B,
		[D, B](const VFormObject& inObject) { return inObject.GetRect().fTop >= D && inObject.GetRect().fTop < B; });
	// The offset puts the design's footer marker on the bottom of the frame. With F at 200 and a
	// frame bottom of 500 the shift is 300, so an object at 180 in the design is drawn at 480.
	DrawBandObjects(*this, *inContext, inRegion.Intersection(ConvertMacRectToVRect(GetFooterRect())), frame.fLeft, frame.fBottom - F,
		[B](const VFormObject& inObject) { return inObject.GetRect().fTop >= B; });
	// Must come before DrawRows, which reads the highlight bits in mode 2. When drawing from the
	// cache the old range and bits stay, since they belong to the rows already shown.
	if (!fromCache)
		RebuildHighlightCache();
	const VRegion detail = inRegion.Intersection(ConvertMacRectToVRect(GetDetailRect()));
	if (!detail.IsEmpty()) {
		(void)ClipGraphicContext(inContext, detail);
		const VRect bounds = detail.GetBounds();
		const MacRect rect = { int16_t(bounds.fTop), int16_t(bounds.fLeft), int16_t(bounds.fBottom), int16_t(bounds.fRight) };
		// The bounding rectangle chooses the rows to walk; the region itself decides which of them
		// are touched and how they are clipped.
		DrawRows(inContext, rect, detail, fromCache);
		RestoreGraphicContextClip(inContext);
	}
}

// Draws the row places that meet the rectangle, into the window or into the image of
// CaptureRowsPicture. With a table and no cache, each row with a record goes through BeginRow,
// drawing and EndRow, and the table's current record is put back at the end.
void VFormListContext::DrawRows(VGraphicContext* inContext, const MacRect& inRect, const VRegion& inRegion, bool inFromCache)
{
	VDBTableContext* table = GetTableContext();
	// From the cache, rows end where the cached range ends: a first row of 10 with 5 rows gives
	// 15, and later places count as empty.
	const int32_t count = inFromCache ? fCachedFirstRow + fCachedRowCount : GetRecordCount();
	int32_t places = 0;
	const int32_t first = GetVisibleRows(inRect, count, &places, nullptr);
	// The iterator gets the places that have a record, not the empty ones after them: first 8, 5
	// places and 10 records give 2.
	const int32_t number = first >= count ? 0 : (first + places - 1 >= count ? count - first : places);
	ComputeObjectRowStates();
	// The picture fits only at the scroll position it was taken at; anywhere else its rows would
	// land in the wrong places.
	const bool picture = fRowsPicture && fRowsPictureScrollX == GetScrollX() && fRowsPictureScrollY == GetScrollY();
	// ConvertListRectToWindow uses fObjectRow when no row is passed, so it follows the loop below
	// and gets its former value back afterwards.
	const int32_t savedRow = fObjectRow;
	fObjectRow = -1;
	// The walk moves the table's current record, so its position is noted here and restored after
	// the loop.
	const sLONG position = table ? table->GetPositionInSelection() : -1;
	std::unique_ptr<VDrawListFormIterator> iterator;
	if (!inFromCache && table)
		iterator.reset(NewDrawIterator(first, number, !fDisplayEventsStopped));
	const MacRect frame = GetFormFrameRect();
	const int32_t height = GetRowHeight(true);
	const int16_t H = GetHeaderMarker();
	const int16_t D = GetDetailMarker();
	VTask* task = VTask::GetCurrent();
	// The first row can be negative when the rectangle starts above row 0. The loop runs past the
	// last record on purpose, as some objects draw on empty places.
	for (int32_t row = std::max(0, first); row < first + places; ++row) {
		const MacRect rowRect = GetRowRect(row);
		const VRegion part = inRegion.Intersection(ConvertMacRectToVRect(rowRect));
		if (part.IsEmpty())
			continue;
		fObjectRow = row;
		const bool exists = row < count;
		// The record is loaded and onDisplayDetail run before anything of the row is drawn, and
		// after fObjectRow names the row, so methods and objects agree on where they are.
		if (iterator && exists)
			iterator->BeginRow(row);
		const bool highlighted = exists && (fHighlightMode == 2 ? IsRowHighlightedCached(row) : IsRowHighlighted(row));
		if (inContext && inFromCache && row != fEditedRow && picture) {
			// A row not edited shows what it showed when the editing began.
			inContext->SaveState();
			// The whole detail picture is drawn each time, and the clip lets through just this
			// row's part. The edited row takes the other branch and is drawn from its live
			// objects.
			inContext->ClipRegion(part);
			inContext->DrawImage(*fRowsPicture, ConvertMacRectToVRect(GetDetailRect()));
			inContext->RestoreState();
		} else if (inContext) {
			inContext->SaveState();
			inContext->ClipRegion(part);
			if (highlighted && IsObjectRowHighlighted()) {
				inContext->SetFillColor(GetHighlightColor());
				inContext->FillRect(ConvertMacRectToVRect(rowRect));
			}
			// Existing rows show the objects of their state, places past the last record
			// those that draw there.
			const uint8_t state = !exists ? 8 : highlighted ? 4 : 1;
			{
				// The header height is not added, because the design rectangles already include
				// it. With H at 40, rows of 20 and a scroll of 10, row 3 shifts by 50 from the
				// frame's top: an object at 45 lands at 95, 5 below the row's top at 90.
				const int32_t dy = frame.fTop + row * height - GetScrollY();
				for (VFormObject* object : GetDrawList()) {
					const MacRect rect = object->GetRect();
					// The state is 1, 4 or 8, so an object whose mask is 2, one outside the detail
					// area, is not drawn with the rows.
					if (rect.fTop < H || rect.fTop >= D || !(object->GetRowStateMask() & state) || !IsListObjectDrawn(*object))
						continue;
					inContext->SaveState();
					inContext->Translate(frame.fLeft - GetScrollX(), dy);
					object->Draw(*inContext, 1);
					inContext->RestoreState();
				}
			}
			inContext->RestoreState();
		}
		if (iterator && exists)
			iterator->EndRow(row);
		VDBLanguageContext* language = GetLanguageContext();
		// Checked after EndRow, so the row is closed properly. The break still leads through the
		// restoring of the row and the record below.
		if ((language && language->PeekLanguageErrorCode() != 0) || (task && task->IsDying()))
			break;
	}
	// A nonzero answer from a display method lasts beyond this draw: the next iterators are
	// created without display events.
	if (iterator && iterator->GetStopResult() != 0)
		fDisplayEventsStopped = 1;
	iterator.reset();
	fObjectRow = savedRow;
	if (!inFromCache && table) {
		// The rows' walk lets its read pass go: other processes write meanwhile.
		(void)table->ApplyTableEngineAction();
		// The methods run during the walk may have shrunk the selection, so the old position is
		// checked against the present count. If it is gone, no record stays current. UpdateObjects
		// follows so that the objects match the outcome.
		if (position >= 0 && position < table->CountRecordsInSelection())
			(void)table->GoToSelectedRecord(position, 16);
		else
			(void)table->UnloadCurrentRecord(true);
		UpdateObjects();
	}
}

// Keeps an image of the rows for later draws from the cache. The old picture is dropped first, so
// each early return leaves none and DrawRows then draws the objects instead.
void VFormListContext::CaptureRowsPicture()
{
	fRowsPicture = VRefPtr<VImage>();
	const MacRect detail = GetDetailRect();
	const int32_t width = detail.fRight - detail.fLeft;
	const int32_t height = detail.fBottom - detail.fTop;
	if (!GetTableContext() || !VImage::FitsLimits(width, height))
		return;
	VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return;
	{
		VImageGraphicContext context(*image);
		// DrawRows works in window coordinates, so the band's top left corner is moved to the
		// image's origin.
		context.Translate(-double(detail.fLeft), -double(detail.fTop));
		// Not from the cache: the records are loaded and the display events can run, as in a
		// normal draw.
		DrawRows(&context, detail, VRegion(ConvertMacRectToVRect(detail)), false);
	}
	// Stored once the image context is gone and the drawing finished, along with the scroll
	// offsets DrawRows compares.
	fRowsPicture = image;
	fRowsPictureScrollX = GetScrollX();
	fRowsPictureScrollY = GetScrollY();
}

// Gives each object a mask of the row states it draws in: 1 a row not highlighted, 4 a highlighted
// row, 8 a place past the last record, and 2 for an object outside the detail area. One forward
// pass is enough, because an object passes its mask on to later objects only.
void VFormListContext::ComputeObjectRowStates()
{
	const std::vector<VFormObject*> objects = GetCurrentObjects();
	std::vector<uint8_t> masks(objects.size(), 0);
	std::vector<uint8_t> rowDisplay(objects.size(), 0); // 0 every row, 1 highlighted only, 2 others only
	for (size_t i = 0; i < objects.size(); ++i)
		if (const ObjectDescriptionRecord* record = objects[i]->GetRecord())
			rowDisplay[i] = record->fRowVisibility;
	const bool enterable = fEnterableInList != 0;
	for (size_t i = 0; i < objects.size(); ++i) {
		VFormObject& object = *objects[i];
		if (!LiesInDetailArea(object)) {
			masks[i] |= 2;
			continue;
		}
		const bool inLists = enterable || object.DrawsInLists();
		// 9 is 1 and 8 together. An object shown on every row that draws in lists and on empty
		// places ends with 9 and 4, that is 13.
		if (rowDisplay[i] != 1)
			masks[i] |= object.DrawsOnEmptyPlaces() ? 9 : inLists ? 1 : 0;
		if (rowDisplay[i] != 2 && inLists)
			masks[i] |= 4;
		// The later objects lying inside it show on the rows it shows on.
		const MacRect outer = object.GetRect();
		for (size_t j = i + 1; j < objects.size(); ++j) {
			const MacRect inner = objects[j]->GetRect();
			// Shared edges count as inside, so an object of the same size lying on another one
			// inherits from it too.
			if (inner.fLeft < outer.fLeft || inner.fTop < outer.fTop || inner.fRight > outer.fRight || inner.fBottom > outer.fBottom)
				continue;
			if (!enterable && !objects[j]->DrawsInLists() && LiesInDetailArea(*objects[j]))
				continue;
			// The inner object's own row setting still filters what it inherits: from an outer
			// mask of 13, one set to highlighted rows only takes 4 and leaves the 9.
			if (rowDisplay[j] != 2)
				masks[j] |= masks[i] & 4;
			if (rowDisplay[j] != 1)
				masks[j] |= masks[i] & 9;
		}
	}
	for (size_t i = 0; i < objects.size(); ++i)
		objects[i]->SetRowStateMask(masks[i]);
}

// Records the row range now in view and, in highlight mode 2, one bit for each of its rows. Later
// draws from the cache use both without asking the selection.
void VFormListContext::RebuildHighlightCache()
{
	const int32_t count = GetRecordCount();
	int32_t places = 0;
	const int32_t first = GetVisibleRows(GetDetailRect(), count, &places, nullptr);
	fCachedFirstRow = std::max(0, first);
	// Places past the last record are cut off: first 8, 5 places and 10 records leave 2 rows. A
	// first row beyond the records gives 0, not a negative count.
	fCachedRowCount = std::max(0, std::min(places, count - fCachedFirstRow));
	fHighlightBits.clear();
	if (fHighlightMode != 2)
		return;
	// The size is rounded up to whole 16-bit units: 17 rows take 4 bytes, 16 rows take 2.
	fHighlightBits.assign(size_t((fCachedRowCount + 15) / 16) * 2, 0);
	// Bits count from the first cached row, lowest bit first: the row 10 places after it is bit 2
	// of byte 1.
	for (int32_t i = 0; i < fCachedRowCount; ++i)
		if (IsRowInSet(fCachedFirstRow + i))
			fHighlightBits[size_t(i / 8)] = uint8_t(fHighlightBits[size_t(i / 8)] | (1u << (i % 8)));
}

// The caller owns the result; DrawRows holds it in a unique_ptr. The false marks it as not a
// subform list, so EndRow leaves the record loaded.
VDrawListFormIterator* VFormListContext::NewDrawIterator(int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents)
{
	return new VDrawListFormIterator(this, false, inFirstRow, inRowCount, inRunDisplayEvents);
}

// Runs onDisplayDetail for the row's objects first, then for the form. The first nonzero answer
// wins: the objects after it and the form are skipped, and BeginRow takes it as the sign to stop.
int32_t VFormListContext::RunDisplayDetailEvent()
{
	saisierec* entry = GetSaisierec();
	if (!entry)
		return 0;
	int32_t answer = 0;
	for (VFormObject* object : GetCurrentObjects())
		if (LiesInDetailArea(*object) && object->HasEvent(kFormEventDisplayDetail) && answer == 0)
			answer = entry->DispatchFormEvent({ kFormEventDisplayDetail, object, false, false });
	if (answer == 0)
		answer = entry->DispatchFormEvent({ kFormEventDisplayDetail, nullptr, true, false });
	return answer;
}

// --- The row iterator

VDrawListFormIterator::VDrawListFormIterator(VFormListContext* inList, bool inIsSubformList, int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents)
	: fList(inList)
	, fTableContext(inList ? inList->GetTableContext() : nullptr)
	, fFirstRow(inFirstRow)
	, fRowCount(inRowCount)
	, fIsSubformList(inIsSubformList ? 1 : 0)
	, fRunDisplayEvents(inRunDisplayEvents ? 1 : 0)
{
}

VDrawListFormIterator::~VDrawListFormIterator() = default;

// Loads the row's record, runs the display event, then reloads the objects a second time, since
// the methods may have changed what they show.
void VDrawListFormIterator::BeginRow(int32_t inRow)
{
	if (IsInRange(inRow))
		LoadRow(inRow);
	if (!fRunDisplayEvents || !fList)
		return;
	const int32_t answer = RunRowDisplayEvent();
	for (VFormObject* object : fList->GetCurrentObjects())
		if (fList->LiesInDetailArea(*object))
			ReloadObjectValue(*object);
	// Ends the events for the rest of this walk; later rows are still loaded. DrawRows reads the
	// stop result when the walk is over.
	if (answer != 0) {
		fStopResult = int16_t(answer);
		fRunDisplayEvents = 0;
	}
}

// A row whose record could not be loaded is noted in the list, and later walks do not try it again
// while it is noted there.
void VDrawListFormIterator::LoadRow(int32_t inRow)
{
	if (!fList || !fTableContext || fList->GetFailedRows().count(inRow))
		return;
	// Read-only, with the related one records.
	if (!fTableContext->GoToSelectedRecord(inRow, 38))
		fList->NoteFailedRow(inRow);
	// Done after a failed load as well, so the objects do not go on with a value cached for the
	// row before.
	for (VFormObject* object : fList->GetCurrentObjects())
		if (fList->LiesInDetailArea(*object))
			ReloadObjectValue(*object);
}

int32_t VDrawListFormIterator::RunRowDisplayEvent() { return fList ? fList->RunDisplayDetailEvent() : 0; }

void VDrawListFormIterator::EndRow(int32_t inRow)
{
	if (IsInRange(inRow))
		EndRowRecord(inRow);
}

// Unloads the record for a subform list only. In the other case DrawRows puts the current record
// back itself.
void VDrawListFormIterator::EndRowRecord(int32_t)
{
	if (!fTableContext || fTableContext->IsSubTable())
		return;
	if (fIsSubformList)
		(void)fTableContext->UnloadCurrentRecord(true);
}
