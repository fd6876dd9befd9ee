/*
 * Shows a picture in a form input, either drawn directly by a placement rule or through a viewer
 * that scrolls or drags it. Drawing reads the picture from the data source each time; for the
 * viewer formats it brings the viewer up to date with the object's place, settings and picture
 * before drawing. Mouse presses do the same first, while keys and the wheel act only on a viewer
 * already made. The viewer works in window coordinates and the object in its own, so each crossing
 * between them shifts by the difference of the two rectangles.
 */
#include "forms/objects/VFormObject_Picture.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/objects/VPictureViewer.h"
#include "language/datasources/VDataSource.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// These are the code values held in descriptions and passed in formats, so the numbers must stay
// as they are. Zero is not among them: it reads as no format.
enum : uint8_t {
	kTruncatedCenter = 1,
	kScaled = 2,
	kOnBackground = 3,
	kTruncatedTopLeft = 4,
	kProportionalTopLeft = 5,
	kProportionalCenter = 6,
	kTiled = 7
};

// The kind of a typed display format that is a picture format.
constexpr uint8_t kPictureFormatKind = 3;

// Formats shown in a viewer: it scrolls the picture, or lets it be dragged.
bool IsViewerFormat(uint8_t inFormat) { return inFormat == kTruncatedTopLeft || inFormat == kOnBackground; }

// A description's bar setting (absent below 0) as a viewer's mode: shown when needed unless
// it says always (1) or never (0).
int32_t ViewerBarMode(int16_t inSetting) { return inSetting == 0 || inSetting == 1 ? inSetting : 2; }

} // namespace

bool PlacePicture(uint8_t inFormat, double inWidth, double inHeight, const VRect& inArea, VRect& outPlace)
{
	// Written as negated comparisons so that a size that is not a number fails too. On false the
	// output rectangle is left untouched.
	if (!(inWidth > 0) || !(inHeight > 0) || !std::isfinite(inWidth) || !std::isfinite(inHeight) || inArea.IsEmpty())
		return false;
	switch (inFormat) {
	// Both axes are stretched separately, so the proportions are not kept.
	case kScaled:
		outPlace = inArea;
		return true;
	case kTruncatedTopLeft:
	case kTiled:
		outPlace = VRect::FromSize(inArea.fLeft, inArea.fTop, inWidth, inHeight);
		return true;
	case kProportionalTopLeft:
	case kProportionalCenter: {
		// Shrunk to fit, never enlarged.
		const double scale = std::min({ 1.0, inArea.GetWidth() / inWidth, inArea.GetHeight() / inHeight });
		// A 400 by 200 picture in a 100 by 100 area gets the scale 0.25 and becomes 100 by 50;
		// centred, it starts 25 below the top. A picture smaller than the area keeps the scale 1.
		const double width = inWidth * scale, height = inHeight * scale;
		if (inFormat == kProportionalTopLeft)
			outPlace = VRect::FromSize(inArea.fLeft, inArea.fTop, width, height);
		else
			outPlace = VRect::FromSize(inArea.fLeft + (inArea.GetWidth() - width) / 2, inArea.fTop + (inArea.GetHeight() - height) / 2, width, height);
		return true;
	}
	default:
		// Also serves the background format and unknown codes. Rounding down keeps the picture on
		// whole pixels when the area is: 151 wide in an area of 100, it starts 26 to the left, and
		// the caller clips what sticks out.
		outPlace = VRect::FromSize(inArea.fLeft + std::floor((inArea.GetWidth() - inWidth) / 2), inArea.fTop + std::floor((inArea.GetHeight() - inHeight) / 2), inWidth, inHeight);
		return true;
	}
}

VFormObject_Picture::VFormObject_Picture(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{}

// Defined here, where the viewer's class is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
VFormObject_Picture::~VFormObject_Picture() = default;

uint8_t VFormObject_Picture::GetPictureFormat() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	// A format of another kind, or one with code 0, counts as none.
	return format && format->fKind == kPictureFormatKind && format->fCode != 0 ? format->fCode : uint8_t(kTruncatedCenter);
}

void VFormObject_Picture::SetFormatPascal(const uint8_t* inFormat)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts || !inFormat)
		return;
	uint8_t code = 0;
	// The first byte is the length: the bytes 1, 4 give code 4. The typed form starts with 4 and 0
	// and carries the code in byte 3 and the kind in byte 4, so 5 followed by 3 there gives code
	// 5.
	if (inFormat[0] == 1 && inFormat[1] > 0 && inFormat[1] < 32)
		code = inFormat[1];
	else if (inFormat[0] == 4 && inFormat[1] == 0 && inFormat[4] == kPictureFormatKind)
		code = inFormat[3];
	// Neither form matched, so the present format stays and nothing is redrawn.
	if (code == 0)
		return;
	// A new record replaces the old field whole, so no text or kind of an earlier format survives.
	auto format = std::make_unique<FormatField>();
	format->fIsRecord = true;
	format->fCode = code;
	format->fKind = kPictureFormatKind;
	record->fParts->fFormat = std::move(format);
	if (fViewer)
		fViewer->GetArea().SetDisplayFormat(code, true);
	Invalidate();
}

// A viewer once made stays in use even when the format changes to one that would be drawn
// directly.
bool VFormObject_Picture::UsesViewer() const { return fViewer || IsViewerFormat(GetPictureFormat()); }

bool VFormObject_Picture::CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const
{
	// Asks the format and not UsesViewer: an input whose viewer was left over from an earlier
	// format does not take the focus.
	return IsViewerFormat(GetPictureFormat()) && VFormObject::CanTakeFocus(inMode, inRow, inEvent, inPageCheck);
}

void VFormObject_Picture::OnFocusGained()
{
	// Before the first draw there is no viewer to tell; PlaceViewer asks for the focus itself when
	// it makes one.
	if (fViewer)
		fViewer->SetOnDuty(true);
	Invalidate();
}

bool VFormObject_Picture::OnFocusLost()
{
	if (fViewer)
		fViewer->SetOnDuty(false);
	Invalidate();
	return true;
}

VIObj VFormObject_Picture::MakeWidgetPaintObject() const
{
	VIObj object = VFormObject::MakeWidgetPaintObject();
	if (UsesViewer())
		object.fFlags &= ~kVIObjFocusRing;
	return object;
}

void VFormObject_Picture::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	// The base draws first, since the picture goes on top of the frame.
	VFormObject::Draw(inContext, inFlags);
	VPicture picture;
	// A missing source or a failed read counts as an empty picture. It still goes to the viewer,
	// which would otherwise keep showing the previous one.
	if (!fSource || fSource->GetPicture(picture) != 0)
		picture = VPicture();
	if (UsesViewer()) {
		DrawInViewer(inContext, picture);
		return;
	}
	double width = 0, height = 0;
	if (picture.IsEmpty() || !picture.GetNaturalSize(width, height))
		return;
	(void)DrawPictureInArea(inContext, picture, GetPictureFormat(), VRect{ double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) }, false);
}

bool DrawPictureInArea(VGraphicContext& ioContext, const VPicture& inPicture, uint8_t inFormat, const VRect& inArea, bool inWhiteTransparent)
{
	double width = 0, height = 0;
	VRect place;
	if (inPicture.IsEmpty() || !inPicture.GetNaturalSize(width, height) || !PlacePicture(inFormat, width, height, inArea, place))
		return false;
	// The tiles repeat over the whole area, so the place found for the first one is not used here.
	if (inFormat == kTiled) {
		(void)ioContext.DrawTiledPicture(inPicture, inArea, inWhiteTransparent);
		return true;
	}
	// Truncated pictures may be larger than the area, and the clip cuts them. The result of the
	// drawing call is dropped: true means there was something to draw, not that it succeeded.
	ioContext.SaveState();
	ioContext.ClipRect(inArea);
	(void)ioContext.DrawPicture(inPicture, place, inWhiteTransparent);
	ioContext.RestoreState();
	return true;
}

VPictureViewer& VFormObject_Picture::PlaceViewer(const VPicture& inPicture)
{
	if (!fViewer) {
		fViewer = std::make_unique<VPictureViewer>(this);
		// The focus may have come before the viewer existed, when OnFocusGained had nothing to
		// tell.
		fViewer->SetOnDuty(HasFocus());
	}
	VPictureViewArea& area = fViewer->GetArea();
	const MacRect window = GetWindowQDRect();
	fViewer->SetWindow(fContext ? fContext->GetWindow() : nullptr);
	const ObjectDescriptionRecord* record = GetRecord();
	// Laid out again only when the place, the format, the bars' modes or the picture changed:
	// a draw after a scroll keeps the layout.
	bool layout = false;
	const VRect place = VRect::FromSize(window.fLeft, window.fTop, window.fRight - window.fLeft, window.fBottom - window.fTop);
	if (place.GetWidth() != fViewer->GetWidth() || place.GetHeight() != fViewer->GetHeight() || place.fLeft != fViewer->GetX() || place.fTop != fViewer->GetY()) {
		fViewer->SetCoordsBy(place.fLeft, place.fTop, place.GetWidth(), place.GetHeight());
		layout = true;
	}
	const int32_t horizontal = ViewerBarMode(record ? record->fHorizontalScrollbar : -1), vertical = ViewerBarMode(record ? record->fVerticalScrollbar : -1);
	// The old modes and format are compared before the setters below run; after them the two sides
	// would be equal and the layout would be missed.
	layout = layout || horizontal != area.GetScrollBarMode(false) || vertical != area.GetScrollBarMode(true);
	layout = layout || area.GetDisplayFormat() != GetPictureFormat();
	area.SetScrollBarModes(horizontal, vertical, false);
	area.SetDisplayFormat(GetPictureFormat(), false);
	area.SetNoFocusRing(IsFocusRingHidden());
	area.SetPictureOffset(fPictureOffset);
	// Compared by data, because each draw reads the picture into a new object. Setting an
	// unchanged picture every time would give up the layout that a scroll relies on.
	if (!area.GetPicture().HasSameData(inPicture))
		area.SetPicture(inPicture);
	else if (layout)
		area.UpdateLayout();
	return *fViewer;
}

void VFormObject_Picture::DrawInViewer(VGraphicContext& ioContext, const VPicture& inPicture)
{
	VPictureViewer& viewer = PlaceViewer(inPicture);
	const MacRect window = GetWindowQDRect();
	// The viewer draws in window coordinates.
	ioContext.SaveState();
	// Moves the window position onto the object's own: with the object at 10 and its window
	// rectangle at 60, the shift is -50 and the viewer's 60 lands on 10.
	ioContext.Translate(fRect.fLeft - window.fLeft, fRect.fTop - window.fTop);
	viewer.Draw(ioContext);
	ioContext.RestoreState();
}

void VFormObject_Picture::SetPictureOffset(double inHorizontal, double inVertical)
{
	// Stored here as well as in the viewer, because PlaceViewer hands this value to the viewer on
	// each draw. No redraw is asked for.
	fPictureOffset = { inHorizontal, inVertical };
	if (fViewer)
		fViewer->GetArea().SetPictureOffset(fPictureOffset);
}

void VFormObject_Picture::RedrawMovedPicture()
{
	Invalidate();
	if (fContext)
		(void)fContext->UpdateNow();
}

void VFormObject_Picture::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	if (!UsesViewer() || IsInactive())
		return;
	VPicture picture;
	if (!fSource || fSource->GetPicture(picture) != 0)
		picture = VPicture();
	// Brought up to date before the press is converted: the form may have scrolled since the last
	// draw, or nothing may have been drawn yet.
	VPictureViewer& viewer = PlaceViewer(picture);
	// The viewer stands at the object's window rectangle, in the window's coordinates.
	const MacRect window = GetWindowQDRect();
	// The reverse of the shift in DrawInViewer: with the object at 10 and the window rectangle at
	// 60, a press at 15 becomes 65.
	const VPoint inWindow{ double(inX + window.fLeft - fRect.fLeft), double(inY + window.fTop - fRect.fTop) };
	VMouseEvent event;
	event.fWhere = viewer.ParentToFrame(inWindow);
	event.fModifiers = inModifiers;
	event.fClickCount = inClickCount;
	event.fGlobal = inWindow;
	if (VWindow* shown = fContext ? fContext->GetWindow() : nullptr)
		event.fGlobal = { inWindow.fX + shown->GetContentRect().fLeft, inWindow.fY + shown->GetContentRect().fTop };
	VEventMgr::SetModifiers(inModifiers);
	// Copied, not referenced: the viewer may change the member during the press, and the
	// comparison after it needs the old value.
	const VPoint offset = fPictureOffset;
	const double x = viewer.GetArea().GetVirtualX(), y = viewer.GetArea().GetVirtualY();
	viewer.MouseDown(event);
	if (offset.fX != fPictureOffset.fX || offset.fY != fPictureOffset.fY || x != viewer.GetArea().GetVirtualX() || y != viewer.GetArea().GetVirtualY())
		Invalidate();
}

int32_t VFormObject_Picture::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (!fViewer || IsInactive())
		return kKeyNotHandled;
	VEventMgr::SetModifiers(inModifiers);
	const double x = fViewer->GetArea().GetVirtualX(), y = fViewer->GetArea().GetVirtualY();
	if (!fViewer->DoKeyDown(VKeyEvent::FromPaneKey(inKey, inModifiers)))
		return kKeyNotHandled;
	// A key the viewer took counts as handled even when nothing moved, for instance at the end of
	// the picture; then there is just nothing to redraw.
	const bool horizontal = x != fViewer->GetArea().GetVirtualX(), vertical = y != fViewer->GetArea().GetVirtualY();
	if (horizontal || vertical) {
		const MacRect changed = GetScrolledArea(horizontal, vertical);
		if (saisierec* entry = GetSaisierec())
			entry->InvalidateObject(*this, &changed);
	}
	return kKeyHandled;
}

void VFormObject_Picture::CopyFrom(const VFormObject& inSource)
{
	VFormObject::CopyFrom(inSource);
	// A source of another class gives only what the base copies.
	const auto* picture = dynamic_cast<const VFormObject_Picture*>(&inSource);
	if (!picture)
		return;
	fPictureOffset = picture->fPictureOffset;
	if (picture->fViewer) {
		if (!fViewer)
			fViewer = std::make_unique<VPictureViewer>(this);
		// The size and place are copied along with the area, so that PlaceViewer finds no
		// difference when both objects lie at the same place, and keeps the copied layout.
		fViewer->SetCoordsBy(picture->fViewer->GetX(), picture->fViewer->GetY(), picture->fViewer->GetWidth(), picture->fViewer->GetHeight());
		fViewer->GetArea().CopyFrom(picture->fViewer->GetArea());
	}
}

bool VFormObject_Picture::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	// A picture on the background is dragged, not scrolled, so the wheel is left to others even
	// when it has a viewer.
	if (!fViewer || GetPictureFormat() != kTruncatedTopLeft)
		return false;
	const double step = inSmooth ? 1 : kPictureViewerStep;
	// The sign turns over: a delta of -1 without smoothing scrolls 12 pixels forward.
	const sLONG dx = sLONG(-inDeltaX * step), dy = sLONG(-inDeltaY * step);
	if (!fViewer->Scroll(0, dx, dy, true))
		return false;
	fViewer->AdjustScrollbarsState(false);
	const MacRect changed = GetScrolledArea(dx != 0, dy != 0);
	if (saisierec* entry = GetSaisierec())
		entry->InvalidateObject(*this, &changed);
	return true;
}

MacRect VFormObject_Picture::GetScrolledArea(bool inHorizontal, bool inVertical) const
{
	if (!fViewer)
		return {};
	VRect changed = fViewer->GetArea().GetVisibleWindowRect();
	for (const bool vertical : { false, true }) {
		const VScrollBar* bar = fViewer->GetScrollBar(vertical);
		const bool shown = vertical ? fViewer->IsVScrollBarVisible() : fViewer->IsHScrollBarVisible();
		// A bar that is missing, hidden or on an axis that did not scroll gives an empty rectangle
		// and is skipped.
		const VRect place = bar && shown && (vertical ? inVertical : inHorizontal) ? bar->GetVisibleWindowRect() : VRect{};
		if (place.IsEmpty())
			continue;
		// An empty rectangle is replaced, not united: its zero corner would stretch the result to
		// the window's origin.
		changed = changed.IsEmpty() ? place : VRect{ std::min(changed.fLeft, place.fLeft), std::min(changed.fTop, place.fTop), std::max(changed.fRight, place.fRight), std::max(changed.fBottom, place.fBottom) };
	}
	if (changed.IsEmpty())
		return {};
	// The viewer stands where the object was last drawn; the form may have scrolled since.
	const MacRect window = GetWindowQDRect();
	const double dx = window.fLeft - fViewer->GetX(), dy = window.fTop - fViewer->GetY();
	// Rounded outwards so that partly covered pixels are included: 10.4 to 20.2 becomes 10 to 21.
	// The order is top, left, bottom, right.
	return { int16_t(std::floor(changed.fTop + dy)), int16_t(std::floor(changed.fLeft + dx)), int16_t(std::ceil(changed.fBottom + dy)), int16_t(std::ceil(changed.fRight + dx)) };
}
