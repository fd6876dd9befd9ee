/*
 * Works out a form's window settings and page pictures by loading the form into a short-lived
 * context, and keeps a form's window within the form's size limits when it is maximized. The
 * limits are content sizes carried in a bag: GetFormSizeLimits fills it from the entry running in
 * the window, and the fitting tests and MaximizeWithinFormLimits read it. Maximizing and restoring
 * both resize the running form before the window is placed, so that the frame can be corrected to
 * the size the form really took.
 */
#include "forms/context/FormWindowServices.h"

#include "database/access/BagKeys.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/entry/saisierec.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// The largest 16-bit value, used as the maximum of an axis that has none.
constexpr int16_t kUnlimitedWindowSize = 32767;

} // namespace

QZ_DEFINE_SERVICE_SLOT(IFormWindowOpener, VNoFormWindowOpener, FormWindowOpenerSlot);

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, VString* outTitle)
{
	return ComputeFormWindowSettings(inContext, inTable, inForm, outWidth, outHeight, outPages, outFixedWidth, outFixedHeight, outTitle, nullptr);
}

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, VString* outTitle, VFormGeometrySettings* outGeometry)
{
	VFormWindowSettings settings;
	const bool computed = ComputeFormWindowSettings(inContext, inTable, inForm, settings);
	// Width and height are written even on failure; the optional results are touched only on
	// success.
	outWidth = settings.fWidth;
	outHeight = settings.fHeight;
	if (!computed)
		return false;
	if (outPages)
		*outPages = settings.fPages;
	if (outFixedWidth)
		*outFixedWidth = settings.fFixedWidth;
	if (outFixedHeight)
		*outFixedHeight = settings.fFixedHeight;
	if (outTitle)
		*outTitle = settings.fTitle;
	if (outGeometry)
		*outGeometry = settings.fGeometry;
	return true;
}

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, VFormWindowSettings& outSettings)
{
	// Starts from defaults so that nothing from an earlier use of the caller's structure survives.
	outSettings = VFormWindowSettings();
	if (!inTable && FindShippedFormWindowSettings(inForm, outSettings))
		return true;
	VFormContext context(inContext ? inContext->GetDatabase() : nullptr, inContext, inTable, false);
	// Gives up only when the load fails and the context holds no form either.
	if (!context.LoadForm(inForm, VString(), true, false, 0) && !context.HasForm())
		return false;
	context.GetContentExtent(outSettings.fWidth, outSettings.fHeight);
	FormHeaderRecord* form = GetFormHeader(context.GetFormRecord());
	outSettings.fPages = context.GetPageCount();
	outSettings.fFixedWidth = form->fFixedWidth != 0;
	outSettings.fFixedHeight = form->fFixedHeight != 0;
	outSettings.fTitle = form->fHeader.fName ? *form->fHeader.fName : VString();
	outSettings.fGeometry.fMemorizeGeometry = form->fMemorizeGeometry != 0;
	outSettings.fGeometry.fGeometryStamp = form->fGeometryStamp;
	// Same condition as the lookup at the top: settings of a form that belongs to a table are
	// neither looked up nor kept there.
	if (!inTable)
		KeepShippedFormWindowSettings(inForm, outSettings);
	return true;
}

bool MakeFormPagePicture(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t inPage, VPicture& outPicture)
{
	VFormContext context(inContext ? inContext->GetDatabase() : nullptr, inContext, inTable, false);
	if (!context.LoadForm(inForm, VString(), true, false, 0) && !context.HasForm())
		return false;
	// Page 0 is accepted as well as the last page, so a form of three pages takes 0 to 3.
	if (inPage < 0 || inPage > context.GetPageCount())
		return false;
	context.SetCurrentPage(inPage);
	int32_t width = 0;
	int32_t height = 0;
	context.GetContentExtent(width, height);
	if (!VImage::FitsLimits(width, height))
		return false;
	VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return false;
	// The context gets the whole extent as its window size before drawing, matching the image and
	// the region drawn.
	context.SetWindowSize(int16_t(width), int16_t(height));
	{
		// The inner block ends the graphics context before the image is handed over to the
		// picture.
		VImageGraphicContext graphics(*image);
		context.Draw(&graphics, VRegion(VRect::FromSize(0, 0, width, height)));
	}
	return outPicture.SetImage(*image, VPictureCodec::GetPNGCodec()) == VE_OK;
}

// --- Size limits and maximizing

const VBagKeyLong kFormLimitMinWidth{ "minWidth", 0 };
const VBagKeyLong kFormLimitMaxWidth{ "maxWidth", kUnlimitedWindowSize };
const VBagKeyLong kFormLimitMinHeight{ "minHeight", 0 };
const VBagKeyLong kFormLimitMaxHeight{ "maxHeight", kUnlimitedWindowSize };

namespace {

// Null without a window, and also when the window's live entry is of another type.
saisierec* RunningEntryOfWindow(const VWindow* inWindow) { return inWindow ? dynamic_cast<saisierec*>(FindLiveEntryOfWindow(inWindow)) : nullptr; }

// What the window's frame adds to its content each way.
VRect FrameInsets(const VWindow& inWindow)
{
	const VRect& frame = inWindow.GetFrame();
	const VRect& content = inWindow.GetContentRect();
	return { content.fLeft - frame.fLeft, content.fTop - frame.fTop, frame.fRight - content.fRight, frame.fBottom - content.fBottom };
}

// The form running in the window takes the frame's content size first, so that its objects
// follow: on an axis it may be resized along, the size it takes (within its own limits) is
// the frame's; a fixed axis takes the frame's size as given.
void FollowWithForm(VWindow* inWindow, VRect& ioFrame)
{
	saisierec* entry = RunningEntryOfWindow(inWindow);
	if (!entry)
		return;
	// Measured before the form is resized, because that resize may change the window's own frame,
	// which is read back below. For a frame asking for 800 when the form only takes 640, the right
	// edge becomes left + 640.
	const VRect insets = FrameInsets(*inWindow);
	(void)entry->ResizeWindowContent(int32_t(std::lround(ioFrame.GetWidth() - insets.fLeft - insets.fRight)), int32_t(std::lround(ioFrame.GetHeight() - insets.fTop - insets.fBottom)));
	int16_t min = 0, max = 0;
	if (entry->GetHorizontalSizing(min, max))
		ioFrame.fRight = ioFrame.fLeft + inWindow->GetFrame().GetWidth();
	if (entry->GetVerticalSizing(min, max))
		ioFrame.fBottom = ioFrame.fTop + inWindow->GetFrame().GetHeight();
}

// The window takes the frame, maximized with inRestore to go back to, its form following.
void ZoomFormWindow(VWindow* inWindow, VRect inFrame, const VRect& inRestore)
{
	// Must come before maximizing, as it may change the frame the window is to take. The frame is
	// passed by value, so the caller's rectangle stays as it was.
	FollowWithForm(inWindow, inFrame);
	(void)MaximizeWindow(inWindow, &inFrame, &inRestore);
}

} // namespace

bool GetFormSizeLimits(const VWindow* inWindow, VValueBag* ioLimits)
{
	saisierec* entry = RunningEntryOfWindow(inWindow);
	if (!entry || !entry->GetFormContext())
		return false;
	// Starting values for an entry that sets no limit of its own: no minimum and no maximum.
	int16_t minWidth = 0, maxWidth = kUnlimitedWindowSize, minHeight = 0, maxHeight = kUnlimitedWindowSize;
	entry->ComputeWindowSize(minWidth, maxWidth, minHeight, maxHeight);
	SetBagLongOrRemoveDefault(kFormLimitMinWidth, ioLimits, minWidth);
	SetBagLongOrRemoveDefault(kFormLimitMaxWidth, ioLimits, maxWidth);
	SetBagLongOrRemoveDefault(kFormLimitMinHeight, ioLimits, minHeight);
	SetBagLongOrRemoveDefault(kFormLimitMaxHeight, ioLimits, maxHeight);
	return true;
}

bool FitsFormSizeLimits(const VWindow* inWindow, const VValueBag* inLimits)
{
	// Without limits or without a window there is nothing to exceed, so the answer is yes.
	if (!inLimits || !inWindow)
		return true;
	const VRect& content = inWindow->GetContentRect();
	// Only the maximums are tested, and a content exactly at its maximum fits.
	return GetBagLong(inLimits, kFormLimitMaxWidth) >= std::lround(content.GetWidth()) && GetBagLong(inLimits, kFormLimitMaxHeight) >= std::lround(content.GetHeight());
}

bool MaximumSizeCoversScreen(const VWindow* inWindow, const VValueBag* inLimits)
{
	if (!inLimits)
		return true;
	VRect area;
	(void)GetWindowAvailableRect(inWindow, area);
	return GetBagLong(inLimits, kFormLimitMaxWidth) >= std::lround(area.GetWidth()) && GetBagLong(inLimits, kFormLimitMaxHeight) >= std::lround(area.GetHeight());
}

bool MaximizeWithinFormLimits(VWindow* inWindow, const VValueBag* inLimits)
{
	VRect area;
	if (!GetWindowAvailableRect(inWindow, area) || area.IsEmpty())
		return false;
	// The current frame is the place to go back to, unless the window is already maximized: then
	// its earlier restore frame is kept, so maximizing twice doesn't lose it.
	VRect restore = inWindow->GetFrame();
	(void)GetMaximizedFrames(inWindow, nullptr, &restore);
	if (MaximumSizeCoversScreen(inWindow, inLimits)) {
		ZoomFormWindow(inWindow, area, restore);
		return true;
	}
	// The limits are content sizes: the frame's insets come on top.
	const VRect insets = FrameInsets(*inWindow);
	const double extraWidth = insets.fLeft + insets.fRight;
	const double extraHeight = insets.fTop + insets.fBottom;
	// The limits can't be null from here on: without them MaximumSizeCoversScreen answers true and
	// the function has returned.
	const double minWidth = GetBagLong(inLimits, kFormLimitMinWidth) + extraWidth;
	const double maxWidth = GetBagLong(inLimits, kFormLimitMaxWidth) + extraWidth;
	const double minHeight = GetBagLong(inLimits, kFormLimitMinHeight) + extraHeight;
	const double maxHeight = GetBagLong(inLimits, kFormLimitMaxHeight) + extraHeight;
	// The minimum wins over both the maximum and the area. With insets of 16 in all, a maximum of
	// 600 and an area 1000 wide, the width is 616; a minimum of 1200 would make it 1216, wider
	// than the area.
	const double width = std::max(minWidth, std::min(maxWidth, area.GetWidth()));
	const double height = std::max(minHeight, std::min(maxHeight, area.GetHeight()));
	// Grown around its centre, then pushed back inside the area (right then left, bottom
	// then top).
	const VRect& frame = inWindow->GetFrame();
	// A frame at left 100, 400 wide, growing to 616 starts at 100 - 108 = -8; in an area starting
	// at 0 it is then pushed back to 0.
	VRect zoomed = VRect::FromSize(std::trunc(frame.fLeft - (width - frame.GetWidth()) / 2), std::trunc(frame.fTop - (height - frame.GetHeight()) / 2), std::trunc(width), std::trunc(height));
	if (zoomed.fRight > area.fRight)
		zoomed = zoomed.Offset(area.fRight - zoomed.fRight, 0);
	// Done after the right edge so that it has the last word: a window wider than the area starts
	// at the area's left and overflows on the right.
	if (zoomed.fLeft < area.fLeft)
		zoomed = zoomed.Offset(area.fLeft - zoomed.fLeft, 0);
	if (zoomed.fBottom > area.fBottom)
		zoomed = zoomed.Offset(0, area.fBottom - zoomed.fBottom);
	// Likewise the top edge wins when the window is taller than the area.
	if (zoomed.fTop < area.fTop)
		zoomed = zoomed.Offset(0, area.fTop - zoomed.fTop);
	ZoomFormWindow(inWindow, zoomed, restore);
	return true;
}

bool RestoreFormWindow(VWindow* inWindow)
{
	// Answers false, with nothing moved, when there are no maximized frames to go back from.
	VRect restore;
	if (!GetMaximizedFrames(inWindow, nullptr, &restore))
		return false;
	VRect frame = restore;
	FollowWithForm(inWindow, frame);
	// The form's resize ends the maximized state: the window then goes back by itself.
	if (!RestoreWindow(inWindow)) {
		// Taken again here, after the form's resize, since the frame may have changed with the
		// maximized state.
		const VRect insets = FrameInsets(*inWindow);
		const double width = frame.GetWidth() - insets.fLeft - insets.fRight;
		const double height = frame.GetHeight() - insets.fTop - insets.fBottom;
		// Compared in whole units, so a fractional difference that rounds away causes no resize.
		if (std::lround(width) != std::lround(inWindow->GetContentRect().GetWidth()) || std::lround(height) != std::lround(inWindow->GetContentRect().GetHeight()))
			ResizeWindow(inWindow, width, height, true);
		// The frame's corner plus the insets gives the content's corner, in keeping with the
		// content size used above.
		MoveWindow(inWindow, frame.fLeft + insets.fLeft, frame.fTop + insets.fTop, false);
	}
	return true;
}
