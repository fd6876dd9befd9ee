// The printing form context: the marker chain and its moves, the page geometry, and the
// drawing of a slice of the form on the printer's graphic context.

#include "forms/printing/VPrintingFormContext.h"

#include "forms/objects/VFormObject_Subform.h"
#include "forms/records/FormRecords.h"
#include "printing/PrintRecords.h"
#include "printing/VPrintPreviewMgr.h"

#include "language/context/VDBLanguageContext.h"

#include "platform/paint/VGraphicContext.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Sizing flags of a description: the object moves or grows vertically with the area.
constexpr uint8_t kSizingMoveY = 4;
constexpr uint8_t kSizingGrowY = 8;

// MacRect lists its sides top, left, bottom, right, while VRect takes left, top, right, bottom, so
// the sides are passed by name.
VRect ToVRect(const MacRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// coordinate.
int16_t ToWord(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

// With no header levels the range is empty, so slot 13 counts as unused; IsBreak treats slot 3 the
// same way.
bool IsHeaderLevel(int32_t inIndex, int32_t inHeaderLevels) { return inIndex >= kFirstHeaderLevelMarker && inIndex < kFirstHeaderLevelMarker + inHeaderLevels; }
bool IsBreak(int32_t inIndex, int32_t inBreakLevels) { return inIndex >= kFirstBreakMarker && inIndex < kFirstBreakMarker + inBreakLevels; }

// The printing contexts whose events run, innermost last.
thread_local std::vector<VPrintingFormContext*> sPrintingEvents;

bool IsPrintingEvent(int32_t inEvent)
{
	return inEvent == kEventOnHeader || inEvent == kEventOnPrintingBreak || inEvent == kEventOnPrintingFooter || inEvent == kEventOnPrintingDetail;
}

} // namespace

// Break codes count upward from the footer while break slots count downward from the detail, hence
// the subtraction: with 3 breaks, 300 gives slot 5, 301 slot 4 and 302 slot 3.
int32_t AreaCodeToMarkerIndex(int32_t inCode, int32_t inBreakLevels, int32_t inHeaderLevels)
{
	if (inCode == 0)
		return kDetailMarker;
	if (inCode == 100)
		return kFooterMarker;
	if (inCode == 200)
		return kHeaderMarker;
	// Code 201 gives slot 13, the first header level; a level beyond those in use falls through to
	// -1.
	if (inCode > 200 && inCode <= 200 + inHeaderLevels)
		return inCode - 188;
	if (inCode >= 300 && inCode < 300 + inBreakLevels)
		return inBreakLevels + 302 - inCode;
	return -1;
}

// Slot numbers don't follow the form's order, so neighbours are worked out by kind. With 2 header
// levels and 2 breaks, going back from the footer visits 0, 4, 3, 2, 14, 13, 1, then -1.
int32_t PreviousMarkerIndex(int32_t inIndex, int32_t inBreakLevels, int32_t inHeaderLevels)
{
	const int32_t lastHeader = inHeaderLevels > 0 ? kFirstHeaderLevelMarker + inHeaderLevels - 1 : kHeaderMarker;
	if (inIndex == kHeaderMarker)
		return -1;
	if (IsHeaderLevel(inIndex, inHeaderLevels))
		return inIndex == kFirstHeaderLevelMarker ? kHeaderMarker : inIndex - 1;
	if (inIndex == kDetailMarker)
		return lastHeader;
	if (IsBreak(inIndex, inBreakLevels))
		return inIndex == kFirstBreakMarker ? kDetailMarker : inIndex - 1;
	if (inIndex == kFooterMarker)
		return inBreakLevels > 0 ? kFirstBreakMarker + inBreakLevels - 1 : kDetailMarker;
	return -1;
}

int32_t NextMarkerIndex(int32_t inIndex, int32_t inBreakLevels, int32_t inHeaderLevels)
{
	// With no breaks this equals the detail slot, but it is read only after IsBreak has accepted
	// the index.
	const int32_t lastBreak = kFirstBreakMarker + inBreakLevels - 1;
	if (inIndex == kHeaderMarker)
		return inHeaderLevels > 0 ? kFirstHeaderLevelMarker : kDetailMarker;
	if (IsHeaderLevel(inIndex, inHeaderLevels))
		return inIndex == kFirstHeaderLevelMarker + inHeaderLevels - 1 ? kDetailMarker : inIndex + 1;
	if (inIndex == kDetailMarker)
		return inBreakLevels > 0 ? kFirstBreakMarker : kFooterMarker;
	if (IsBreak(inIndex, inBreakLevels))
		return inIndex == lastBreak ? kFooterMarker : inIndex + 1;
	// The footer ends here along with the unused slots; this -1 is what stops the loop in
	// MoveMarker.
	return -1;
}

int16_t ClampMarkerPosition(int32_t inPosition) { return int16_t(std::clamp<int32_t>(inPosition, 0, kMarkerLimit)); }

bool ComputePrintableRect(MemHandle inPrintRecord, const VQzPrintManager_Legacy::PrintableMargins& inMargins, MacRect& outRect)
{
	// Cleared before the check because UpdatePrintableRect ignores the result and returns the
	// rectangle as it stands.
	outRect = MacRect{};
	if (!inPrintRecord || GetMemHandleSize(inPrintRecord) < int32_t(kPrintRecordSize))
		return false;
	// A preview keeps the rectangles it started with.
	const VPrintPreviewMgr& previews = GetPrintPreviewMgr();
	const MacRect page = previews.GetPageRect(inPrintRecord), paper = previews.GetPaperRect(inPrintRecord);
	// A margin moves the side from the paper's edge; one left at -1 keeps the printer's.
	const auto side = [](int16_t inMargin, int16_t inPaper, int16_t inPage, int32_t inInward) { return inMargin >= 0 ? ToWord(inPaper + inInward * inMargin) : inPage; };
	// The last argument is the inward direction: a margin of 30 on a paper top of -20 gives 10,
	// and on a paper bottom of 800 gives 770. A margin of 0 puts the side on the paper's edge.
	outRect.fTop = side(inMargins.fTop, paper.fTop, page.fTop, 1);
	outRect.fLeft = side(inMargins.fLeft, paper.fLeft, page.fLeft, 1);
	outRect.fBottom = side(inMargins.fBottom, paper.fBottom, page.fBottom, -1);
	outRect.fRight = side(inMargins.fRight, paper.fRight, page.fRight, -1);
	return true;
}

MacRect UpdatePrintableRect(MemHandle inPrintRecord)
{
	MacRect printable;
	(void)ComputePrintableRect(inPrintRecord, GetLegacyPrintManager().GetPrintableMargins(), printable);
	return printable;
}

MacRect GetPrintableSizeRect(MemHandle inPrintRecord)
{
	const MacRect printable = UpdatePrintableRect(inPrintRecord);
	return MacRect{ 0, 0, ToWord(printable.fBottom - printable.fTop), ToWord(printable.fRight - printable.fLeft) };
}

// Left and top are not cut. In a printable area from 20 to 580, a span of 10 to 600 becomes 30 to
// 580; one starting at 700 comes out with its right before its left, which PrintRect draws as
// nothing.
MacRect SetPrintAreaRect(const MacRect& inPrintable, int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom)
{
	MacRect rect;
	rect.fLeft = ToWord(inPrintable.fLeft + inLeft);
	rect.fTop = ToWord(inPrintable.fTop + inTop);
	rect.fRight = ToWord(std::min<int32_t>(inPrintable.fLeft + inRight, inPrintable.fRight));
	rect.fBottom = ToWord(std::min<int32_t>(inPrintable.fTop + inBottom, inPrintable.fBottom));
	return rect;
}

VPrintingFormContext::VPrintingFormContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable)
	: VFormContext(inDatabase, inLanguageContext, inTable, true)
{
	// Objects draw at the page position of the origin, whatever their place in the form.
	SetWindowSize(32767, 32767);
}

VPrintingFormContext::~VPrintingFormContext()
{
	NotifyPluginAreas(false);
	if (fPrintContext)
		ReleaseDrawingContext();
}

void VPrintingFormContext::GetPrintOrigin(int16_t& outH, int16_t& outV) const
{
	const MacRect frame = GetFormFrameRect();
	outH = frame.fLeft;
	outV = frame.fTop;
}

int16_t VPrintingFormContext::GetMarker(int32_t inIndex) const
{
	return inIndex >= 0 && inIndex < kMarkerSlots ? GetListMarkers()[inIndex] : 0;
}

// An unused slot has no previous marker either, so it answers 0 just as the header does.
int16_t VPrintingFormContext::GetAreaTop(int32_t inIndex) const
{
	const int32_t previous = PreviousMarkerIndex(inIndex, GetBreakLevelCount(), GetHeaderLevelCount());
	return previous >= 0 ? GetMarker(previous) : 0;
}

bool VPrintingFormContext::MoveMarker(int32_t inIndex, int32_t inPosition, bool inWithFollowing)
{
	if (inIndex < 0 || inIndex >= kMarkerSlots)
		return false;
	const int32_t breaks = GetBreakLevelCount(), headers = GetHeaderLevelCount();
	// Read before any marker changes, since it is the upper bound in both branches.
	const int16_t top = GetAreaTop(inIndex);
	const int16_t position = ClampMarkerPosition(inPosition);
	if (!inWithFollowing) {
		const int32_t next = NextMarkerIndex(inIndex, breaks, headers);
		const int16_t bottom = next >= 0 ? GetMarker(next) : int16_t(kMarkerLimit);
		// A next marker lying above the area's top would give std::clamp a low bound over its high
		// one, which is undefined; the max then pins the marker to the top.
		SetListMarker(inIndex, std::clamp<int16_t>(position, top, std::max(top, bottom)));
		return true;
	}
	const int16_t old = GetMarker(inIndex);
	// The top limits the shift itself, so the following markers move by what this one really
	// moves: from 100 with a top of 60, a request for 40 gives -40, not -60.
	const int32_t delta = std::max(position, top) - old;
	if (delta == 0)
		return true;
	// The marker itself moves first, then those after it up to the footer. Each is clamped on its
	// own, so markers pushed against 0 or the limit lose their spacing.
	for (int32_t index = inIndex; index >= 0; index = NextMarkerIndex(index, breaks, headers))
		SetListMarker(index, ClampMarkerPosition(GetMarker(index) + delta));
	// Uses the old position because the objects still lie where they were before the markers
	// moved.
	ShiftObjectsBelow(old, int16_t(delta), true);
	return true;
}

// With position 100 and delta 20, an object from 100 to 130 goes to 120 to 150; one from 80 to 110
// goes to 100 to 130 with the move flag, to 80 to 130 with only the grow flag, and otherwise
// stays.
void VPrintingFormContext::ShiftObjectsBelow(int16_t inPosition, int16_t inDelta, bool inRecord)
{
	if (inRecord)
		RecordMarkerShift(inPosition, inDelta);
	for (VFormObject* object : GetCurrentObjects()) {
		MacRect rect = object->GetRect();
		const uint8_t sizing = object->GetSizing();
		if (rect.fTop >= inPosition) {
			rect.fTop = ToWord(rect.fTop + inDelta);
			rect.fBottom = ToWord(rect.fBottom + inDelta);
		} else if (rect.fBottom >= inPosition && (sizing & kSizingMoveY)) {
			// Tested before the grow flag, so an object with both flags moves and keeps its
			// height.
			rect.fTop = ToWord(rect.fTop + inDelta);
			rect.fBottom = ToWord(rect.fBottom + inDelta);
		} else if (rect.fBottom >= inPosition && (sizing & kSizingGrowY)) {
			// A negative delta may shrink the object to zero height but never turn it upside down.
			rect.fBottom = ToWord(std::max<int32_t>(rect.fBottom + inDelta, rect.fTop));
		} else {
			continue;
		}
		object->SetQDRect(rect);
	}
}

void VPrintingFormContext::ReplayMarkerShifts()
{
	// Replayed in recorded order, as each position refers to the layout the earlier shifts left.
	// Passing false matters: recording here would append to the vector being iterated and could
	// invalidate the loop.
	for (const auto& [position, delta] : fMarkerShifts)
		ShiftObjectsBelow(position, delta, false);
}

void VPrintingFormContext::AdjustListSettings()
{
	// The shifts go on top of what the base class sets up, so it has to run first.
	VFormContext::AdjustListSettings();
	ReplayMarkerShifts();
}

void VPrintingFormContext::BeginPrintDrawing(bool inSaveClip)
{
	// A new page brings a context of its own: the one of the open page is taken again.
	VGraphicContext* current = GetLegacyPrintManager().GetGraphicContext();
	// Compared on nested calls too, so a page opened between two Begins replaces the context still
	// held from the previous one.
	if (current != fPrintContext) {
		fPrintContext = current;
		if (fPrintContext)
			SetDrawingContext(fPrintContext);
		else
			ReleaseDrawingContext();
	}
	if (inSaveClip && fPrintContext)
		(void)fPrintContext->GetClip(fPageClip);
	// Counted even when no page is open, so each Begin needs its End whether or not there was a
	// context.
	++fDrawingUses;
}

void VPrintingFormContext::EndPrintDrawing()
{
	// A surplus End is ignored instead of driving the count below zero. The page clip is left as
	// it was.
	if (fDrawingUses > 0 && --fDrawingUses == 0 && fPrintContext) {
		ReleaseDrawingContext();
		fPrintContext = nullptr;
	}
}

void VPrintingFormContext::PrintRect(const MacRect& inPageRect, const VFormObjectFilter* inFilter)
{
	if (inPageRect.fRight <= inPageRect.fLeft || inPageRect.fBottom <= inPageRect.fTop)
		return;
	PrintRegion(VRegion(ToVRect(inPageRect)), inFilter);
}

void VPrintingFormContext::PrintRegion(const VRegion& inPageRegion, const VFormObjectFilter* inFilter)
{
	VGraphicContext* context = GetSetDrawingContext();
	if (!context)
		return;
	VRegion area = inPageRegion;
	// A page clip of nothing (none taken yet) leaves the area as it is.
	if (!fPageClip.IsEmpty())
		area.Intersect(fPageClip);
	if (area.IsEmpty())
		return;
	// Values are refreshed before drawing, so the slice shows the record being printed and not the
	// one read earlier.
	ReadObjectValues();
	// Subforms print their records in their frames rather than the rows a window shows.
	const VFormObjectFilter noSubforms = [inFilter](const VFormObject& inObject) { return inObject.GetKind() != kRecordKindSubform && (!inFilter || (*inFilter)(inObject)); };
	context->SaveState();
	DrawObjects(context, area, 1, &noSubforms, true);
	context->RestoreState();
	const std::vector<VFormObject_Subform*> subforms = CollectSubformsIn(area);
	// Must come before the loop, which prints each subform through the forms assigned here.
	if (!subforms.empty())
		ApplySubformForms();
	for (VFormObject_Subform* subform : subforms) {
		// The caller's filter is asked again because the drawing pass above excluded subforms
		// before consulting it.
		if (inFilter && !(*inFilter)(*subform))
			continue;
		const VRegion clip = fPageClip;
		// The member clip carries the limit into the subform's own drawing, keeping it inside this
		// slice; the page's clip is put back after each one.
		fPageClip = area;
		PrintFixedSubform(*subform);
		fPageClip = clip;
	}
}

bool VPrintingFormContext::PrintObject(const VFormObjectRef& inReference, const MacRect& inRect, bool inHasX, bool inHasY, bool inHasWidth, bool inHasHeight)
{
	BeginPrintDrawing(true);
	VGraphicContext* context = GetSetDrawingContext();
	bool printed = false;
	if (context) {
		ReadObjectValues();
		for (VFormObject* object : GetCurrentObjects()) {
			if (!object->MatchesRef(inReference))
				continue;
			const MacRect own = object->GetRect();
			const int16_t x = inHasX ? inRect.fLeft : own.fLeft, y = inHasY ? inRect.fTop : own.fTop;
			// The size comes from the difference of the given sides, independent of whether the
			// position was given: with only a width and sides 0 and 200, an object at 50 stays at
			// 50 and prints 200 wide.
			const int16_t width = ToWord(inHasWidth ? inRect.fRight - inRect.fLeft : own.fRight - own.fLeft);
			const int16_t height = ToWord(inHasHeight ? inRect.fBottom - inRect.fTop : own.fBottom - own.fTop);
			// The call stands before the "or" so that a first success does not short-circuit the
			// remaining matches.
			printed = PrintObjectAt(*object, *context, x, y, width, height) || printed;
		}
	}
	EndPrintDrawing();
	return printed;
}

bool VPrintingFormContext::PrintObjectAt(VFormObject& ioObject, VGraphicContext& ioContext, int16_t inX, int16_t inY, int16_t inWidth, int16_t inHeight)
{
	if (!ioObject.IsDrawable())
		return false;
	const MacRect own = ioObject.GetRect();
	const MacRect at{ inY, inX, ToWord(inY + inHeight), ToWord(inX + inWidth) };
	// The object is really moved for the time of the drawing, so every path after this point must
	// reach the restore below.
	ioObject.SetQDRect(at);
	// The object lays out the part it prints this time, which may change its rectangle.
	ioObject.BeginPrintedPart();
	const VFormObject* only = &ioObject;
	const VFormObjectFilter filter = [only](const VFormObject& inObject) { return &inObject == only; };
	ioContext.SaveState();
	// The rectangle is read again here, not taken from the one set above, to include any change
	// made by BeginPrintedPart. The filter compares addresses, so overlapping objects stay out.
	DrawObjects(&ioContext, VRegion(ToVRect(ConvertRectToWindow(ioObject.GetRect()))), 1, &filter, false);
	ioContext.RestoreState();
	ioObject.EndPrintedPart();
	ioObject.SetQDRect(own);
	return true;
}

void VPrintingFormContext::ReadObjectValues()
{
	for (VFormObject* object : GetCurrentObjects()) {
		RereadForCurrentRecord(*object);
		object->DataSourceChanged();
	}
}

int32_t VPrintingFormContext::RunPrintingEvent(int32_t inEvent, int32_t inTop, int32_t inBottom)
{
	// Events can nest, so the contexts form a stack; the push and pop must enclose both the object
	// methods and the form method.
	sPrintingEvents.push_back(this);
	int32_t result = CallObjectMethodsInBand(inEvent, inTop, inBottom);
	// A nonzero result from the object methods skips the form method and is returned to the
	// caller.
	if (result == 0)
		result = ExecuteFormMethod(inEvent);
	sPrintingEvents.pop_back();
	return result;
}

VPrintingFormContext* VPrintingFormContext::FindRunningPrintingEvent(VDBLanguageContext* inContext)
{
	// The current event is checked first: while some other event runs inside a printing one, the
	// stack is not empty but the answer is still null.
	if (!IsPrintingEvent(GetCurrentFormEvent(inContext)))
		return nullptr;
	VDBLanguageContext* effective = inContext ? inContext->GetEffectiveContext() : nullptr;
	for (auto it = sPrintingEvents.rbegin(); it != sPrintingEvents.rend(); ++it) {
		VDBLanguageContext* owner = (*it)->GetLanguageContext();
		// Contexts also match when they share an effective context, so code running in a different
		// context object still finds its form.
		if (owner == inContext || (owner && owner->GetEffectiveContext() == effective))
			return *it;
	}
	return nullptr;
}
