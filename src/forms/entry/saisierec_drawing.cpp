// The data-entry context's window: drawing through the form's composition, each draw timed,
// the offscreen copy drawing commands draw into, pictures of the form, the window's size
// limits and the conversions between form and window coordinates.

#include "forms/entry/saisierec.h"

#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/VFormDurations.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr int32_t kFormEventResize = 29;

// Without a form record the form is resizable from 0 to 32000 each way.
constexpr int16_t kUnlimitedFormSize = 32000;

// What an object draws past its rectangle: its focus ring.
constexpr double kObjectDamageMargin = 4;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast to 16 bits would turn it
// into -25536 and put an edge on the wrong side.
int16_t ClampToShort(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

} // namespace

// Advances the profiling key on each call, even when both recorders already exist, and creates
// whichever recorder is absent. Draw and FollowWindowSize skip their timing when this returns
// false.
bool saisierec::EnsureDurations()
{
	++fProfilingKey;
	if (!fPaintDurations)
		fPaintDurations = VRefPtr<VFormDurations>(new VFormDurations, false);
	if (!fResizeDurations)
		fResizeDurations = VRefPtr<VFormDurations>(new VFormDurations, false);
	return fPaintDurations && fResizeDurations;
}

// Does nothing once the context has a composition, so callers may ask before each draw or live
// resize.
void saisierec::PrepareComposition()
{
	if (fContext && !fContext->GetComposition())
		(void)fContext->PrepareComposition(true);
}

void saisierec::Draw(VGraphicContext* inContext, const VRegion& inRegion)
{
	if (!inContext || !fContext)
		return;
	// While an offscreen copy exists it stands for the form: the whole image is copied whatever
	// inRegion says, no object draws and no time is recorded. DropDirtyOffscreen or a changed
	// content rectangle ends this.
	if (fOffscreenContext) {
		VImage& image = fOffscreenContext->GetImage();
		inContext->DrawImage(image, VRect::FromSize(0, 0, image.GetWidth(), image.GetHeight()));
		fNeedsRedraw = false;
		return;
	}
	const bool timing = EnsureDurations();
	const int64_t start = timing ? VSystem::GetProfilingCounter() : 0;
	// This call and the one after the drawing form a pair. A return added between them would leave
	// the count unbalanced.
	fContext->AdjustContextWindowDisableCount(false);
	PrepareComposition();
	fContext->Draw(inContext, inRegion);
	fContext->AdjustContextWindowDisableCount(true);
	fNeedsRedraw = false;
	if (timing)
		fPaintDurations->Record(fProfilingKey, start);
}

// A null inPart means the whole object. A given part goes to the window unconverted, so it must
// already be in window coordinates.
void saisierec::InvalidateObject(const VFormObject& inObject, const MacRect* inPart)
{
	// A redraw of the whole form is already due and covers this object.
	if (fNeedsRedraw)
		return;
	// The conversions below hold only for objects of this form's own context, so an object of
	// another context, or an overlay, costs a redraw of the whole form.
	if (!fWindow || !fContext || inObject.GetContext() != fContext || inObject.IsOverlay()) {
		fNeedsRedraw = true;
		return;
	}
	if (inPart) {
		fWindow->Invalidate(VRegion(VRect{ double(inPart->fLeft), double(inPart->fTop), double(inPart->fRight), double(inPart->fBottom) }));
		return;
	}
	// A list draws its band objects in their bands and its detail objects on every row (on the
	// edited one alone while a row is edited): their design place is not where they show.
	const MacRect rect = fList ? fList->ConvertListRectToWindow(inObject.GetRect(), -1) : fContext->ConvertRectToWindow(inObject.GetRect());
	const VRect bounds{ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) };
	// A negative inset enlarges the rectangle: edges at 10 and 50 become 6 and 54, which takes in
	// the focus ring.
	fWindow->Invalidate(VRegion(bounds.Inset(-kObjectDamageMargin, -kObjectDamageMargin)));
}

bool saisierec::UpdateNow()
{
	if (!fWindow)
		return false;
	// Reached again while an update is under way, for instance from code run by the drawing: it
	// yields and leaves the work to the outer call instead of painting inside a paint.
	if (fUpdating) {
		VTask::YieldNow();
		return false;
	}
	fUpdating = true;
	// The region is read once, so that exactly what was handed to Draw is validated afterwards. An
	// area outside it that is invalidated during the drawing stays pending.
	const VRegion pending = fWindow->GetInvalidRegion();
	if (!pending.IsEmpty()) {
		{
			std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
			Draw(context.get(), pending);
		}
		fWindow->Validate(pending);
		// Asked after Validate, which would otherwise wipe out the invalidation made here.
		if (TakeRedrawAfterUpdate())
			fWindow->InvalidateContent();
		fWindow->Present();
	}
	fUpdating = false;
	return false;
}

// Draws the form at its content size into an image of its own and wraps that as a PNG picture. The
// caller owns the result, which is null without a context, past the image limits, or when the
// image or its encoding fails. Since it goes through Draw, an existing offscreen copy is what the
// picture shows.
std::unique_ptr<VPicture> saisierec::GetFormPicture()
{
	if (!fContext)
		return nullptr;
	const int32_t width = fContext->GetContentWidth();
	const int32_t height = fContext->GetContentHeight();
	// The content size may reach 32767 each way: refused before any allocation.
	if (!VImage::FitsLimits(width, height))
		return nullptr;
	VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return nullptr;
	{
		VImageGraphicContext context(*image);
		VFormComposition* composition = fContext->GetComposition();
		// The composition's back buffer is switched off for this one draw, and the earlier setting
		// is put back rather than simply switched on, as it may have been off.
		const bool buffered = composition && composition->UsesBackBuffer();
		if (composition)
			composition->SetUseBackBuffer(false);
		Draw(&context, VRegion(VRect::FromSize(0, 0, width, height)));
		if (composition)
			composition->SetUseBackBuffer(buffered);
	}
	auto picture = std::make_unique<VPicture>();
	if (picture->SetImage(*image, VPictureCodec::GetPNGCodec()) != VE_OK)
		return nullptr;
	return picture;
}

// The context returned stays owned by this object and is reused from call to call. Callers must
// not keep the pointer: a changed content rectangle or DropDirtyOffscreen destroys it.
VGraphicContext* saisierec::GetOffscreenContext()
{
	if (!fWindow)
		return nullptr;
	const VRect content = fWindow->GetContentRect();
	if (fOffscreenContext && !(content == fOffscreenRect))
		fOffscreenContext.reset();
	if (fOffscreenContext)
		return fOffscreenContext.get();
	// The size is held in 64 bits until the limits have been checked, and only then narrowed for
	// the allocation.
	const sLONG8 width = sLONG8(content.GetWidth());
	const sLONG8 height = sLONG8(content.GetHeight());
	if (!VImage::FitsLimits(width, height))
		return nullptr;
	VRefPtr<VImage> image = VImage::Create(sLONG(width), sLONG(height));
	if (!image)
		return nullptr;
	fOffscreenRect = content;
	fOffscreenContext = std::make_unique<VImageGraphicContext>(*image);
	const VRect bounds = VRect::FromSize(0, 0, double(width), double(height));
	// A drawing-only form starts from a white sheet, and its copy is not marked dirty, so
	// DropDirtyOffscreen leaves it alone. Otherwise the copy starts from what the window shows now
	// and is marked to be dropped.
	if (fDrawingOnly)
		fOffscreenContext->EraseRect(bounds, kWhiteColor);
	else {
		fOffscreenContext->DrawImage(fWindow->GetBackBuffer(), VRect::FromSize(0, 0, fWindow->GetBackBuffer().GetWidth(), fWindow->GetBackBuffer().GetHeight()));
		fOffscreenDirty = true;
	}
	return fOffscreenContext.get();
}

// RunForForm calls this when the outermost action ends. Until the copy is gone, Draw keeps showing
// it instead of the objects, hence the full redraw asked for here.
void saisierec::DropDirtyOffscreen()
{
	if (!fOffscreenDirty)
		return;
	fOffscreenDirty = false;
	fOffscreenContext.reset();
	fNeedsRedraw = true;
	if (fWindow)
		fWindow->InvalidateContent();
}

// Returns whether the width may change at all. The limits are filled in either way, but callers
// use them only when the answer is true.
bool saisierec::GetHorizontalSizing(int16_t& outMin, int16_t& outMax) const
{
	const FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr;
	if (!form) {
		outMin = 0;
		outMax = kUnlimitedFormSize;
		return true;
	}
	outMin = form->fMinWidth;
	outMax = form->fMaxWidth;
	return form->fFixedWidth == 0;
}

bool saisierec::GetVerticalSizing(int16_t& outMin, int16_t& outMax) const
{
	const FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr;
	if (!form) {
		outMin = 0;
		outMax = kUnlimitedFormSize;
		return true;
	}
	outMin = form->fMinHeight;
	outMax = form->fMaxHeight;
	return form->fFixedHeight == 0;
}

// One bar's thickness, taken off both width and height as soon as either bar exists: a form with a
// vertical bar alone gives up the same height as width.
int32_t saisierec::ScrollBarAllowance() const
{
	const VFormScroller* scroller = fContext ? fContext->GetScroller() : nullptr;
	return scroller && (scroller->HasHorizontalBar() || scroller->HasVerticalBar()) ? GetScrollBarWidth() : 0;
}

void saisierec::InstallScroller(int32_t inContentWidth, int32_t inContentHeight)
{
	if (!fContext)
		return;
	// The scroller must be set on the context before the area is fitted, because
	// ScrollBarAllowance reads it from there.
	VRefPtr<VFormScroller> scroller(new VFormScroller(fContext, fScrollBars, fScrollBars), false);
	fContext->SetScroller(scroller.Get());
	FitFormArea(inContentWidth, inContentHeight);
}

void saisierec::FitFormArea(int32_t inContentWidth, int32_t inContentHeight)
{
	if (!fContext)
		return;
	const MacRect frame = fContext->GetFormFrameRect();
	const int32_t bar = ScrollBarAllowance();
	// With a content width of 800, a frame starting at 10 and a bar of 16, the form gets 774. A
	// window too small for frame and bar gives 0, not a negative size.
	fContext->SetWindowSize(ClampToShort(std::max(inContentWidth - frame.fLeft - bar, 0)), ClampToShort(std::max(inContentHeight - frame.fTop - bar, 0)));
	// The extent counts the bars' room: it is computed again with them.
	fContext->MarkExtentChanged();
	(void)fContext->UpdateExtent(true);
}

// Without a context the four results are left as the caller set them.
void saisierec::ComputeWindowSize(int16_t& outMinWidth, int16_t& outMaxWidth, int16_t& outMinHeight, int16_t& outMaxHeight)
{
	if (!fContext)
		return;
	const MacRect frame = fContext->GetFormFrameRect();
	VFormScroller* scroller = fContext->GetScroller();
	const int32_t bar = ScrollBarAllowance();
	int32_t width = 0;
	int32_t height = 0;
	fContext->GetContentExtent(width, height);
	const int32_t extraX = frame.fLeft + bar;
	const int32_t extraY = frame.fTop + bar;
	int16_t min = 0;
	int16_t max = 0;
	// A fixed width gives equal limits: an extent of 600 with a frame at 10 and a bar of 16 gives
	// 626 for both.
	if (!GetHorizontalSizing(min, max))
		outMinWidth = outMaxWidth = ClampToShort(width + extraX);
	else {
		outMaxWidth = max;
		// With no visible bar to scroll by, the window may not become narrower than the whole
		// content. With one it may shrink to the form's minimum, though not below the frame's left
		// edge. For a minimum of 200 and the 626 above, the result is 626 or 200.
		const bool barHidden = !scroller || !scroller->IsHorizontalBarVisible();
		outMinWidth = std::max<int16_t>(min, barHidden ? ClampToShort(width + extraX) : frame.fLeft);
	}
	if (!GetVerticalSizing(min, max))
		outMinHeight = outMaxHeight = ClampToShort(height + extraY);
	else {
		outMaxHeight = max;
		const bool barHidden = !scroller || !scroller->IsVerticalBarVisible();
		outMinHeight = std::max<int16_t>(min, barHidden ? ClampToShort(height + extraY) : frame.fTop);
	}
}

namespace {

// The maximum is tested first, so the result is defined even when inMin exceeds inMax, which
// std::clamp does not allow: with 300 and 200, 500 gives 200 and 100 gives 300.
int32_t HoldWithin(int32_t inValue, int16_t inMin, int16_t inMax)
{
	if (inValue > inMax)
		return inMax;
	return std::max<int32_t>(inValue, inMin);
}

} // namespace

// Returns true only when the window's size really changed. A direction that is not resizable keeps
// its present size whatever is asked.
bool saisierec::ResizeWindowContent(int32_t inWidth, int32_t inHeight)
{
	if (!fContext || !fWindow)
		return false;
	const VRect content = fWindow->GetContentRect();
	const int32_t oldWidth = int32_t(content.GetWidth());
	const int32_t oldHeight = int32_t(content.GetHeight());
	int16_t min = 0;
	int16_t max = 0;
	// The minimum is raised to at least 1, so a form with a minimum of 0 does not let the window
	// collapse. Each sizing call refills min and max before HoldWithin reads them.
	const int32_t width = GetHorizontalSizing(min, max) ? HoldWithin(inWidth, std::max<int16_t>(min, 1), max) : oldWidth;
	const int32_t height = GetVerticalSizing(min, max) ? HoldWithin(inHeight, std::max<int16_t>(min, 1), max) : oldHeight;
	if (width == oldWidth && height == oldHeight)
		return false;
	const VRect frame = fWindow->GetFrame();
	// Only the difference in content size is added to the frame, so the thickness of the window's
	// borders need not be known.
	fWindow->SetFrame({ frame.fLeft, frame.fTop, frame.fRight + (width - oldWidth), frame.fBottom + (height - oldHeight) });
	FollowWindowSize(oldWidth, oldHeight, width, height, true);
	return true;
}

// Catches up with a window whose size changed without ResizeWindowContent: the old size is worked
// out from the area the form last knew. RefreshRecordState calls it after events, and an unchanged
// size ends it early.
bool saisierec::AdaptToWindowSize(bool inSendResize)
{
	if (!fContext || !fWindow)
		return false;
	const VRect content = fWindow->GetContentRect();
	const int32_t width = int32_t(content.GetWidth());
	const int32_t height = int32_t(content.GetHeight());
	if (width == 0 && height == 0)
		return false;
	const int32_t bar = ScrollBarAllowance();
	const MacRect area = fContext->GetFormFrameRect();
	const int32_t knownWidth = area.fRight - area.fLeft;
	const int32_t knownHeight = area.fBottom - area.fTop;
	// A form never told its window's size has nothing to follow from.
	if (knownWidth >= 32767 - area.fLeft || knownHeight >= 32767 - area.fTop) {
		// The size is only noted: no object moves and no resize event is sent or left pending.
		fContext->SetWindowSize(ClampToShort(width - bar), ClampToShort(height - bar));
		return false;
	}
	const int32_t oldWidth = knownWidth + bar;
	const int32_t oldHeight = knownHeight + bar;
	if (oldWidth == width && oldHeight == height)
		return false;
	FollowWindowSize(oldWidth, oldHeight, width, height, inSendResize);
	return true;
}

// Callers have checked fContext and fWindow, and the window already has its new size. The old size
// must come from them, as the context's own is overwritten at once.
void saisierec::FollowWindowSize(int32_t inOldWidth, int32_t inOldHeight, int32_t inWidth, int32_t inHeight, bool inSendResize)
{
	const bool timing = EnsureDurations();
	const int64_t start = timing ? VSystem::GetProfilingCounter() : 0;
	const int32_t bar = ScrollBarAllowance();
	fContext->SetWindowSize(ClampToShort(inWidth - bar), ClampToShort(inHeight - bar));
	// The old edges in form coordinates: what lies at or past them follows the window.
	const MacRect area = fContext->GetFormFrameRect();
	// An old width of 800, a bar of 16, a frame at 10 and a scroll of 50 put the edge at 824 in
	// form coordinates. The growth passed below is signed, negative when the window shrinks.
	const int32_t edgeX = inOldWidth - bar - area.fLeft + fContext->GetScrollX();
	const int32_t edgeY = inOldHeight - bar - area.fTop + fContext->GetScrollY();
	// The current list (page 0's objects with the page's), then every other page's own.
	const int32_t current = fContext->GetCurrentPage();
	fContext->ApplyHorizontalGrowth(edgeX, current, inWidth - inOldWidth, nullptr, 0);
	fContext->ApplyVerticalGrowth(edgeY, current, inHeight - inOldHeight, 0);
	// The other pages are adjusted now because the old edges are known only during this call; a
	// page shown later could not catch up.
	for (int32_t page = 1; page <= fContext->GetPageCount(); ++page) {
		if (page == current)
			continue;
		fContext->ApplyHorizontalGrowth(edgeX, page, inWidth - inOldWidth, nullptr, 0);
		fContext->ApplyVerticalGrowth(edgeY, page, inHeight - inOldHeight, 0);
	}
	ResizeContentView();
	fContext->MarkExtentChanged();
	(void)fContext->UpdateExtent(false);
	if (VFormComposition* composition = fContext->GetComposition())
		composition->NoteLiveResizeChange();
	if (inSendResize) {
		// Cleared before the event goes out, so that a size change made by its methods without
		// sending the event can set it again and is not forgotten.
		fPendingResizeEvent = false;
		BeginAction(false);
		SendEventToObjectsAndForm(kFormEventResize);
		EndAction(true);
	} else {
		fPendingResizeEvent = true;
	}
	fNeedsRedraw = true;
	fWindow->InvalidateContent();
	if (timing)
		fResizeDurations->Record(fProfilingKey, start);
}

bool saisierec::ApplyFormSize()
{
	if (!fContext || !fWindow)
		return false;
	std::vector<VFormObject*> objects = fContext->GetCurrentObjects();
	// A page without objects passes a null description.
	MemHandle first = objects.empty() ? nullptr : objects.front()->GetDescription();
	int32_t width = 0;
	int32_t height = 0;
	ComputeFormSizeFromProperties(fContext->GetFormRecord(), first, width, height);
	const int32_t bar = ScrollBarAllowance();
	const MacRect area = fContext->GetFormFrameRect();
	// The form's size becomes a window content size by adding the frame's origin and the bar. The
	// form's limits still apply, so the window may end up with another size than the one computed.
	return ResizeWindowContent(width + area.fLeft + bar, height + area.fTop + bar);
}

// Changes the form record only. The window keeps its size, and later resizes read the new setting.
void saisierec::SetHorizontalResizable(bool inResizable)
{
	if (FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr)
		form->fFixedWidth = inResizable ? 0 : 1;
}

void saisierec::SetVerticalResizable(bool inResizable)
{
	if (FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr)
		form->fFixedHeight = inResizable ? 0 : 1;
}

// The limits take effect at the next resize, or at once through ApplyWindowLimits.
void saisierec::SetHorizontalSizeLimits(int16_t inMinimum, int16_t inMaximum)
{
	if (FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr) {
		form->fMinWidth = inMinimum;
		form->fMaxWidth = inMaximum;
	}
}

void saisierec::SetVerticalSizeLimits(int16_t inMinimum, int16_t inMaximum)
{
	if (FormHeaderRecord* form = fContext ? GetFormHeader(fContext->GetFormRecord()) : nullptr) {
		form->fMinHeight = inMinimum;
		form->fMaxHeight = inMaximum;
	}
}

void saisierec::MakeWindowSelectable(bool inActivate)
{
	if (!fWindow || !VWindowMgr::Get().IsWindow(fWindow))
		return;
	SetWindowActivatable(fWindow, true);
	if (inActivate)
		(void)ActivateWindow(fWindow, true);
}

bool saisierec::ApplyWindowLimits()
{
	if (!fWindow)
		return false;
	const VRect content = fWindow->GetContentRect();
	// Asking for the present size lets the limits alone decide: a window 500 wide under a new
	// maximum of 400 becomes 400 and the form gets its resize event, while one within the limits
	// is untouched.
	return ResizeWindowContent(int32_t(content.GetWidth()), int32_t(content.GetHeight()));
}

void saisierec::BeginLiveResize()
{
	// The composition is created first if need be, so that it hears of the start and of each
	// change FollowWindowSize reports. EndLiveResize creates none.
	PrepareComposition();
	if (VFormComposition* composition = fContext ? fContext->GetComposition() : nullptr)
		composition->BeginLiveResize();
}

void saisierec::EndLiveResize()
{
	if (VFormComposition* composition = fContext ? fContext->GetComposition() : nullptr)
		composition->EndLiveResize();
}

MacRect saisierec::FormRectToWindow(const MacRect& inRect) const
{
	if (!fContext)
		return inRect;
	const MacRect frame = fContext->GetFormFrameRect();
	MacRect rect = { ClampToShort(inRect.fTop + frame.fTop), ClampToShort(inRect.fLeft + frame.fLeft), ClampToShort(inRect.fBottom + frame.fTop), ClampToShort(inRect.fRight + frame.fLeft) };
	// The bar comes off the right and bottom edges only: 20 to 120 with a frame at 10 and a bar of
	// 16 becomes 30 to 114. The scroll position is not applied.
	if (const int32_t bar = ScrollBarAllowance()) {
		rect.fRight = ClampToShort(rect.fRight - bar);
		rect.fBottom = ClampToShort(rect.fBottom - bar);
	}
	return rect;
}

// Unlike a rectangle's left and top, both coordinates are moved back by the bar: 100 with a frame
// at 10 and a bar of 16 gives 94.
void saisierec::FormPointToWindow(int16_t& ioX, int16_t& ioY) const
{
	if (!fContext)
		return;
	const MacRect frame = fContext->GetFormFrameRect();
	const int32_t bar = ScrollBarAllowance();
	ioX = ClampToShort(ioX + frame.fLeft - bar);
	ioY = ClampToShort(ioY + frame.fTop - bar);
}

// Undoes FormPointToWindow, 94 giving 100 again, as long as neither result was clamped. A change
// to one of the two must be made in the other.
void saisierec::WindowPointToForm(int16_t& ioX, int16_t& ioY) const
{
	if (!fContext)
		return;
	const MacRect frame = fContext->GetFormFrameRect();
	const int32_t bar = ScrollBarAllowance();
	ioX = ClampToShort(ioX - frame.fLeft + bar);
	ioY = ClampToShort(ioY - frame.fTop + bar);
}
