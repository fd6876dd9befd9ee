/*
 * Works out how far a splitter can travel between its neighbours and how each neighbour follows
 * it. Both axes share one set of functions: a rectangle becomes a Span, the sums are done on its
 * low and high edges, and the result is turned back into a rectangle. A drag starts in
 * BeginObjectTracking, which swaps the scroller and raises the tracking depth; each Track call
 * measures the room, holds the mouse step within it and passes it to the context; the tracker's
 * destructor undoes the start. The same room measure, run with a one-pixel band, gives the size a
 * page needs.
 */
#include "forms/editors/VFormObjectSliderTracker.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/FormRecords.h"

#include "platform/panes/VWindow.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// Stands for "no edge" on an axis. It fits 16 bits, so it can be put in a MacRect and returned as
// an int16_t.
constexpr int32_t kUnbounded = 32000;
constexpr int32_t kSplitterClickEvent = 4;

// A rectangle on one axis: its low and high edges there and its span across.
struct Span {
	int32_t fLow, fHigh, fAcrossLow, fAcrossHigh;
};

Span SpanOf(const MacRect& inRect, bool inHorizontal)
{
	return inHorizontal ? Span{ inRect.fLeft, inRect.fRight, inRect.fTop, inRect.fBottom } : Span{ inRect.fTop, inRect.fBottom, inRect.fLeft, inRect.fRight };
}

MacRect RectOf(const Span& inSpan, bool inHorizontal)
{
	// Sums are done in 32 bits and held to the 16-bit range here, since a bare cast would wrap:
	// 40000 becomes 32767, not -25536.
	auto hold = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
	// The fields go in the order top, left, bottom, right, so on the horizontal axis the across
	// edges come first of each pair.
	return inHorizontal ? MacRect{ hold(inSpan.fAcrossLow), hold(inSpan.fLow), hold(inSpan.fAcrossHigh), hold(inSpan.fHigh) }
						: MacRect{ hold(inSpan.fLow), hold(inSpan.fAcrossLow), hold(inSpan.fHigh), hold(inSpan.fAcrossHigh) };
}

// A splitter that moves along the axis (a vertical one for the horizontal axis).
bool IsAxisSplitter(const VFormObject& inObject, bool inHorizontal)
{
	bool vertical = false;
	return IsSplitterObject(inObject, &vertical) && vertical == inHorizontal;
}

int32_t ModeOf(const VFormObject& inObject, bool inHorizontal) { return inHorizontal ? GetHorizontalSizingMode(inObject) : GetVerticalSizingMode(inObject); }

std::vector<VFormObject*> PageObjects(VFormContext& inContext, int32_t inPage)
{
	// The context's own list serves the current page; another page's objects are picked out of the
	// whole form, in the form's order.
	if (inPage == inContext.GetCurrentPage())
		return inContext.GetCurrentObjects();
	std::vector<VFormObject*> objects;
	for (VFormObject* object : inContext.GetAllObjects())
		if (object->GetPage() == inPage)
			objects.push_back(object);
	return objects;
}

bool Meets(const Span& inObject, int32_t inLow, int32_t inHigh, int32_t inAcrossLow, int32_t inAcrossHigh)
{
	// The comparisons are strict, so rectangles that merely share an edge do not meet: an object
	// ending at 20 is outside a range starting at 20.
	return inObject.fLow < inHigh && inObject.fHigh > inLow && inObject.fAcrossLow < inAcrossHigh && inObject.fAcrossHigh > inAcrossLow;
}

// The splitters of the axis lying within [inLow, inHigh) that reach (touching) or pass the
// region's span across; their union's low and high edges on the axis.
bool FindCrossingSplitters(const std::vector<VFormObject*>& inObjects, bool inHorizontal, int32_t inLow, int32_t inHigh, int32_t inAcrossLow, int32_t inAcrossHigh, bool inTouching,
	const VFormObject* inExcluded, int32_t* outUnionLow = nullptr, int32_t* outUnionHigh = nullptr)
{
	bool found = false;
	// With no splitter found the union stays inverted (low 32000, high -32000), so a caller may
	// use the edges only when the result is true.
	int32_t unionLow = kUnbounded;
	int32_t unionHigh = -kUnbounded;
	for (const VFormObject* object : inObjects) {
		if (object == inExcluded || !IsAxisSplitter(*object, inHorizontal))
			continue;
		const Span s = SpanOf(object->GetRect(), inHorizontal);
		// The splitter must lie wholly inside the range on the axis, and overlap the region across
		// it by more than a shared edge.
		if (s.fLow < inLow || s.fHigh > inHigh || s.fAcrossHigh <= inAcrossLow || s.fAcrossLow >= inAcrossHigh)
			continue;
		// Reaching one end of the region is enough. For a region 100 to 200 across, a splitter
		// spanning 100 to 150 counts when touching is accepted; otherwise it must start below 100
		// or end above 200.
		const bool counts = inTouching ? (s.fAcrossLow <= inAcrossLow || s.fAcrossHigh >= inAcrossHigh) : (s.fAcrossLow < inAcrossLow || s.fAcrossHigh > inAcrossHigh);
		if (!counts)
			continue;
		found = true;
		unionLow = std::min(unionLow, s.fLow);
		unionHigh = std::max(unionHigh, s.fHigh);
	}
	if (outUnionLow)
		*outUnionLow = unionLow;
	if (outUnionHigh)
		*outUnionHigh = unionHigh;
	return found;
}

void GetSplitterRoom(VFormContext* inContext, bool inHorizontal, int32_t inPage, const MacRect& inBand, const VFormObject* inExcluded, int32_t inOption, int32_t inLimit,
	int32_t& outBefore, int32_t& outAfter)
{
	// The widest answer comes first and each object can only narrow it; without a context, or on
	// an empty page, the room stays 0 to the limit.
	outBefore = 0;
	outAfter = inLimit;
	if (!inContext)
		return;
	const std::vector<VFormObject*> objects = PageObjects(*inContext, inPage);
	const Span band = SpanOf(inBand, inHorizontal);
	const VFormObject* beforeStop = nullptr;
	const VFormObject* afterStop = nullptr;
	for (VFormObject* object : objects) {
		if (object == inExcluded || !object->IsShown())
			continue;
		const Span o = SpanOf(object->GetRect(), inHorizontal);
		// An object whose low edge is negative on either axis is left out of the measure.
		if (o.fLow < 0 || o.fAcrossLow < 0)
			continue;
		const int32_t mode = ModeOf(*object, inHorizontal);
		const bool splitter = IsAxisSplitter(*object, inHorizontal);
		const int32_t size = o.fHigh - o.fLow;
		// An object starting before the band belongs to this side even if it reaches into the
		// band, so a fixed one can give a stop beyond band.fLow. Track allows for that when it
		// builds its range. An object lying within the band's two edges limits neither side.
		if (Meets(o, -kUnbounded, band.fLow, band.fAcrossLow, band.fAcrossHigh)) {
			int32_t stop = 0;
			bool counts = true;
			// A splitter or a fixed object (mode 0) stays where it is, so the band can come back
			// no further than its far edge.
			if (splitter || mode == 0)
				stop = o.fHigh;
			else if (FindCrossingSplitters(objects, inHorizontal, o.fHigh, band.fLow, o.fAcrossLow, o.fAcrossHigh, inOption == 0, inExcluded))
				counts = false;
			else if (mode == 2)
				stop = band.fLow - size;
			else {
				int32_t unionHigh = 0;
				// A moving object can go back to the form's edge or to the splitters before it.
				// With the band at 300 and the object starting at 100, the stop is 200; if a
				// splitter before it ends at 40, the object has 60 to travel and the stop is 240.
				if (FindCrossingSplitters(objects, inHorizontal, -kUnbounded, o.fLow, o.fAcrossLow, o.fAcrossHigh, true, inExcluded, nullptr, &unionHigh))
					stop = band.fLow - o.fLow + unionHigh;
				else
					stop = band.fLow - o.fLow;
			}
			// The highest stop on this side wins, and the object that gave it is kept for marking.
			if (counts && stop > outBefore) {
				outBefore = stop;
				beforeStop = object;
			}
		} else if (Meets(o, band.fHigh, kUnbounded, band.fAcrossLow, band.fAcrossHigh)) {
			int32_t stop = inLimit;
			bool counts = true;
			// Past the band, without the option, a splitter and a mode 1 object do not give way,
			// so their near edge is the stop. MoveObjectWithSplitter likewise leaves them in place
			// unless splitters follow.
			if (inOption == 0 && (mode == 1 || splitter))
				stop = o.fLow;
			else if (FindCrossingSplitters(objects, inHorizontal, band.fHigh, o.fLow, o.fAcrossLow, o.fAcrossHigh, true, inExcluded))
				counts = false;
			else if (mode == 2 && !splitter && inOption == 0)
				stop = band.fHigh + size;
			else {
				// With the option the object is pushed along whatever its mode, and what stops it
				// is a splitter passing the band's own span instead of the object's.
				const int32_t acrossLow = inOption == 0 ? o.fAcrossLow : band.fAcrossLow;
				const int32_t acrossHigh = inOption == 0 ? o.fAcrossHigh : band.fAcrossHigh;
				int32_t unionLow = 0;
				// The object can travel until it meets the next splitter. With the band ending at
				// 310, the object at 350 to 400 and that splitter at 450, the stop is 310 + 50 =
				// 360.
				if (FindCrossingSplitters(objects, inHorizontal, o.fHigh, kUnbounded, acrossLow, acrossHigh, inOption == 0, inExcluded, &unionLow))
					stop = band.fHigh + (unionLow - o.fHigh);
				else if (inLimit >= kUnbounded || inLimit < o.fHigh)
					counts = false;
				else
					stop = band.fHigh + (inLimit - o.fHigh);
			}
			// The lowest stop wins on this side.
			if (counts && stop < outAfter) {
				outAfter = stop;
				afterStop = object;
			}
		}
	}
	// While marking, the two limiting objects show it.
	if (inContext->GetMarkNesting() > 0)
		for (VFormObject* object : objects)
			if (RecordHeader* header = GetRecordHeader(object->GetDescription())) {
				if (object == beforeStop || object == afterStop)
					header->fFlags |= kRecordFlagMarkBlue;
				else
					header->fFlags = uint8_t(header->fFlags & ~kRecordFlagMarkBlue);
			}
}

// One object for a splitter band moved by the amount: the splitter itself never moves, nor
// does a splitter of the axis unless the splitters follow.
void MoveObjectWithSplitter(VFormContext* inContext, bool inHorizontal, const VFormObject* inSplitter, const MacRect& inBand, VFormObject& ioObject, int32_t inPage,
	int32_t inAmount, bool inFollowSplitters, bool inMoveBefore, bool inMoveAfter, int32_t inRedrawOption)
{
	if (!inContext || &ioObject == inSplitter || inAmount == 0)
		return;
	if (!inFollowSplitters && IsAxisSplitter(ioObject, inHorizontal))
		return;
	const Span band = SpanOf(inBand, inHorizontal);
	Span o = SpanOf(ioObject.GetRect(), inHorizontal);
	// An object beside the band, or just sharing an edge with it across the axis, does not follow.
	if (o.fAcrossHigh <= band.fAcrossLow || o.fAcrossLow >= band.fAcrossHigh)
		return;
	// The object's own width never stops it: the splitters crossing it are the others.
	std::vector<VFormObject*> objects = PageObjects(*inContext, inPage);
	std::erase(objects, &ioObject);
	const int32_t mode = ModeOf(ioObject, inHorizontal);
	// The rectangle before the move serves twice: the crossing tests use its span across, and the
	// end of the function compares with it to see whether anything changed.
	const Span old = o;
	// An empty range counts as not crossed, so an object flush against the band still follows it.
	auto crossed = [&](int32_t inLow, int32_t inHigh) { return inHigh > inLow && FindCrossingSplitters(objects, inHorizontal, inLow, inHigh, old.fAcrossLow, old.fAcrossHigh, true, inSplitter); };
	if (o.fHigh <= band.fLow) {
		if (inMoveBefore && mode != 0 && !crossed(o.fHigh, band.fLow)) {
			// Before the band, a growing object keeps its low edge and its high edge follows: at
			// 100 to 250, an amount of 20 gives 100 to 270. Other modes except 0 shift whole,
			// provided no splitter lies within the object's own extent.
			if (mode == 2)
				o.fHigh += inAmount;
			else if (!crossed(o.fLow, o.fHigh)) {
				o.fLow += inAmount;
				o.fHigh += inAmount;
			}
		}
	} else if (o.fLow >= band.fHigh) {
		// After the band the modes act differently: mode 0 objects shift, growing ones give up or
		// gain room at their low edge, and mode 1 objects stay. When splitters follow, all of them
		// shift whole and keep their size.
		if (inMoveAfter && (inFollowSplitters || mode != 1) && !crossed(band.fHigh, o.fLow)) {
			if (mode == 2 && !inFollowSplitters)
				o.fLow += inAmount;
			else if (!crossed(o.fLow, o.fHigh)) {
				o.fLow += inAmount;
				o.fHigh += inAmount;
			}
		}
	} else {
		// The object overlaps the band, so one edge may follow while the other stays: its low edge
		// in mode 1, its high edge in mode 2 or when splitters follow. A splitter between that
		// edge and the band holds the edge.
		if (mode == 1 && inMoveBefore && !crossed(o.fLow, band.fLow))
			o.fLow += inAmount;
		if ((mode == 2 || inFollowSplitters) && inMoveAfter && !crossed(band.fHigh, o.fHigh))
			o.fHigh += inAmount;
	}
	if (o.fLow == old.fLow && o.fHigh == old.fHigh)
		return;
	ioObject.SetQDRect(RectOf(o, inHorizontal));
	if (saisierec* entry = inRedrawOption != 0 ? ioObject.GetSaisierec() : nullptr)
		entry->Invalidate();
}

} // namespace

void GetSplitterRoomHorizontal(VFormContext* inContext, int32_t inPage, const MacRect& inBand, const VFormObject* inExcluded, int32_t inOption, int32_t inLimit, int32_t& outBefore,
	int32_t& outAfter)
{
	GetSplitterRoom(inContext, true, inPage, inBand, inExcluded, inOption, inLimit, outBefore, outAfter);
}

void GetSplitterRoomVertical(VFormContext* inContext, int32_t inPage, const MacRect& inBand, const VFormObject* inExcluded, int32_t inOption, int32_t inLimit, int32_t& outBefore,
	int32_t& outAfter)
{
	GetSplitterRoom(inContext, false, inPage, inBand, inExcluded, inOption, inLimit, outBefore, outAfter);
}

void MoveObjectWithSplitterHorizontal(VFormContext* inContext, const VFormObject* inSplitter, const MacRect& inBand, VFormObject& ioObject, int32_t inPage, int32_t inDelta,
	bool inFollowSplitters, bool inMoveBefore, bool inMoveAfter, int32_t inRedrawOption)
{
	MoveObjectWithSplitter(inContext, true, inSplitter, inBand, ioObject, inPage, inDelta, inFollowSplitters, inMoveBefore, inMoveAfter, inRedrawOption);
}

void MoveObjectWithSplitterVertical(VFormContext* inContext, const VFormObject* inSplitter, const MacRect& inBand, VFormObject& ioObject, int32_t inPage, int32_t inDelta,
	bool inFollowSplitters, bool inMoveBefore, bool inMoveAfter, int32_t inRedrawOption)
{
	MoveObjectWithSplitter(inContext, false, inSplitter, inBand, ioObject, inPage, inDelta, inFollowSplitters, inMoveBefore, inMoveAfter, inRedrawOption);
}

int16_t GetFreeExtent(VFormContext* inContext, bool inVerticalAxis)
{
	if (!inContext)
		return 0;
	VFormScroller* scroller = inContext->GetScroller();
	if (scroller && (inVerticalAxis ? scroller->IsVerticalBarVisible() : scroller->IsHorizontalBarVisible()))
		return int16_t(kUnbounded);
	const MacRect frame = inContext->GetFormFrameRect();
	return int16_t(inVerticalAxis ? frame.fBottom - frame.fTop : frame.fRight - frame.fLeft);
}

std::unique_ptr<VFormObjectSliderTracker> BeginObjectTracking(VFormObject* inObject, bool inPushOption, int16_t inX, int16_t inY)
{
	VFormContext* context = inObject ? inObject->GetContext() : nullptr;
	if (!context)
		return nullptr;
	// The reference is taken before SetScroller replaces the context's scroller; the tracker keeps
	// it for putting back at the end.
	VRefPtr<VFormScroller> saved(context->GetScroller());
	// The scroller is replaced when at least one bar is visible; otherwise the context keeps its
	// own, and the destructor sets that same one again.
	if (VFormScroller* scroller = context->GetScroller(); scroller && (scroller->IsHorizontalBarVisible() || scroller->IsVerticalBarVisible())) {
		VRefPtr<VFormScroller> during(new VFormScroller(context, scroller->HasVerticalBar(), scroller->HasHorizontalBar()), false);
		context->SetScroller(during.Get());
	}
	// Paired with the decrement in the tracker's destructor, so code that constructs a tracker
	// directly must raise the depth itself.
	if (saisierec* entry = inObject->GetSaisierec())
		entry->AdjustTrackingDepth(1);
	return std::make_unique<VFormObjectSliderTracker>(inObject, saved.Get(), inX, inY, inPushOption, false);
}

VFormObjectSliderTracker::VFormObjectSliderTracker(VFormObject* inObject, VFormScroller* inSavedScroller, int16_t inX, int16_t inY, bool inPushOption, bool inInspectMode)
	: fObject(inObject)
	, fSavedScroller(inSavedScroller)
	, fLastX(inX)
	, fLastY(inY)
	, fPushOption(inPushOption)
	, fInspectMode(inInspectMode)
{
}

VFormObjectSliderTracker::~VFormObjectSliderTracker()
{
	// The object is borrowed but still used here, so it must outlive the tracker.
	VFormContext* context = fObject ? fObject->GetContext() : nullptr;
	if (!context)
		return;
	saisierec* entry = fObject->GetSaisierec();
	if (entry)
		entry->AdjustTrackingDepth(-1);
	// Runs even when no scroller was saved, which puts the context back to having none.
	context->SetScroller(fSavedScroller.Get());
	if (fInspectMode) {
		context->ClearObjectMarks(false);
		if (entry)
			entry->Invalidate();
	}
}

void VFormObjectSliderTracker::Track(int16_t inX, int16_t inY)
{
	VFormContext* context = fObject ? fObject->GetContext() : nullptr;
	if (!context)
		return;
	const MacRect rect = fObject->GetRect();
	if (rect.fRight <= rect.fLeft || rect.fBottom <= rect.fTop)
		return;
	// The shape decides the axis: 8 wide by 200 high moves horizontally, while a square one moves
	// vertically.
	const bool horizontal = (rect.fRight - rect.fLeft) < (rect.fBottom - rect.fTop); // a vertical splitter
	// GetFreeExtent asks for the vertical axis, the opposite of the flag used here, hence the
	// negation.
	const int32_t limit = GetFreeExtent(context, !horizontal);
	int32_t before = 0;
	int32_t after = 0;
	GetSplitterRoom(context, horizontal, context->GetCurrentPage(), rect, fObject, fPushOption ? 1 : 0, limit, before, after);
	const Span span = SpanOf(rect, horizontal);
	// The range the splitter may cover, never narrower than where it is.
	const int32_t rangeStart = std::min(before + 1, span.fLow);
	// Both ends include the splitter's present place, so a step of zero is never turned into a
	// movement by the limits below.
	const int32_t rangeEnd = std::max(after - 1, span.fHigh);
	VWindowMgr::Get().SetCursor(horizontal ? 8 : 9);
	const int32_t point = horizontal ? inX : inY;
	const int32_t last = horizontal ? fLastX : fLastY;
	// Measured from the point last reached, not the last mouse position. With the splitter and
	// last point at 300 and the range starting at 241, a mouse at 200 gives -59 and the point
	// becomes 241; a later 220 then gives nothing, and 250 gives 9.
	int32_t delta = point - last;
	if (span.fLow + delta < rangeStart)
		delta = rangeStart - span.fLow;
	else if (span.fHigh + delta > rangeEnd)
		delta = rangeEnd - span.fHigh;
	// The point reached: moving back does nothing until the mouse passes it again.
	if (horizontal)
		fLastX = int16_t(std::clamp<int32_t>(last + delta, -32768, 32767));
	else
		fLastY = int16_t(std::clamp<int32_t>(last + delta, -32768, 32767));
	// A step held back entirely moves nothing and sends no event.
	if (delta == 0)
		return;
	context->PushObjectsAfter(limit, fObject, horizontal, span.fLow, delta);
	// The control's value becomes this step's movement, not the total of the drag. It is set
	// before the event goes out, so a handler reading it sees the step being reported.
	if (auto* control = dynamic_cast<VFormObject_Control*>(fObject))
		control->SetLongValue(delta);
	if (saisierec* entry = fObject->GetSaisierec()) {
		(void)entry->SendObjectEventAfterCommit(fObject, kSplitterClickEvent);
		entry->Invalidate();
	} else
		(void)fObject->SignalEvent(kSplitterClickEvent);
}

namespace {

int16_t GetPageNeededSize(VFormContext* inContext, int32_t inPage, bool inHorizontal)
{
	const FormHeaderRecord* form = inContext ? GetFormHeader(inContext->GetFormRecord()) : nullptr;
	if (!form)
		return 0;
	const int32_t setting = inHorizontal ? form->fFormWidth : form->fFormHeight;
	const bool fixed = (inHorizontal ? form->fFixedWidth : form->fFixedHeight) != 0;
	const int32_t content = inHorizontal ? inContext->GetContentWidth() : inContext->GetContentHeight();
	// The room before a band one pixel thick across the whole page at the position.
	auto roomBefore = [&](int32_t inPosition) {
		// The band spans the whole page across the axis, so each shown object before the position
		// can limit it.
		const int16_t low = int16_t(-kUnbounded);
		const int16_t high = int16_t(kUnbounded);
		const MacRect band = inHorizontal ? MacRect{ low, int16_t(inPosition), high, int16_t(inPosition + 1) } : MacRect{ int16_t(inPosition), low, int16_t(inPosition + 1), high };
		int32_t before = 0;
		int32_t after = 0;
		GetSplitterRoom(inContext, inHorizontal, inPage, band, nullptr, 0, kUnbounded, before, after);
		return before;
	};
	int32_t needed = 0;
	const VString anchor = form->fSizeAnchor ? *form->fSizeAnchor : VString();
	if (anchor.IsEmpty()) {
		// A setting of zero or less is a margin at the far edge, and the content beyond the last
		// stop can be given up. With content 800 and setting -20 the band stands at 780; if the
		// room before is 500, the page needs 520. A positive setting is the size itself.
		if (setting <= 0)
			needed = roomBefore(content + setting) - setting;
		else
			needed = setting;
	} else {
		// With an anchor the sign of the setting is dropped: an anchor object ending at 450 with a
		// setting of 20 or -20 needs 470.
		const int32_t margin = setting < 0 ? -setting : setting;
		VFormObject* found = nullptr;
		for (VFormObject* object : PageObjects(*inContext, inPage))
			if (object->MatchesName(anchor)) {
				found = object;
				break;
			}
		if (found)
			needed = (inHorizontal ? found->GetRect().fRight : found->GetRect().fBottom) + margin;
		else
			needed = roomBefore(content - margin) + margin;
	}
	if (!fixed) {
		// The maximum is applied last, so it wins if the two limits contradict each other.
		needed = std::max<int32_t>(needed, inHorizontal ? form->fMinWidth : form->fMinHeight);
		needed = std::min<int32_t>(needed, inHorizontal ? form->fMaxWidth : form->fMaxHeight);
	}
	// Taken off after the limits, so the result can be smaller than the form's minimum. The
	// scroller's presence decides, not whether a bar is visible.
	if (inContext->GetScroller())
		needed -= GetScrollBarWidth();
	return int16_t(std::clamp<int32_t>(needed, -32768, 32767));
}

int16_t GetFormNeededSize(VFormContext* inContext, bool inHorizontal)
{
	const FormHeaderRecord* form = inContext ? GetFormHeader(inContext->GetFormRecord()) : nullptr;
	if (!form)
		return 0;
	// Starting from 0 keeps a negative page result from becoming the form's size.
	int16_t needed = 0;
	for (int32_t page = form->fPageCount; page >= 1; --page)
		needed = std::max(needed, GetPageNeededSize(inContext, page, inHorizontal));
	return needed;
}

} // namespace

int16_t GetPageNeededWidth(VFormContext* inContext, int32_t inPage) { return GetPageNeededSize(inContext, inPage, true); }
int16_t GetPageNeededHeight(VFormContext* inContext, int32_t inPage) { return GetPageNeededSize(inContext, inPage, false); }
int16_t GetFormNeededWidth(VFormContext* inContext) { return GetFormNeededSize(inContext, true); }
int16_t GetFormNeededHeight(VFormContext* inContext) { return GetFormNeededSize(inContext, false); }
