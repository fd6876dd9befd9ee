#include "forms/objects/VFormObject_Picture.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/objects/VPictureViewer.h"
#include "language/datasources/VDataSource.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

enum : uint8_t {
	kTruncatedCenter = 1,
	kScaled = 2,
	kTruncatedTopLeft = 4,
	kProportionalTopLeft = 5,
	kProportionalCenter = 6,
	kTiled = 7
};

// Tiles past this many are not drawn: a tiny picture in a large area.
constexpr int kMaxTiles = 4096;

// A description's bar setting (absent below 0) as a viewer's mode: shown when needed unless
// it says always (1) or never (0).
int32_t ViewerBarMode(int16_t inSetting) { return inSetting == 0 || inSetting == 1 ? inSetting : 2; }

} // namespace

bool PlacePicture(uint8_t inFormat, double inWidth, double inHeight, const VRect& inArea, VRect& outPlace)
{
	if (!(inWidth > 0) || !(inHeight > 0) || !std::isfinite(inWidth) || !std::isfinite(inHeight) || inArea.IsEmpty())
		return false;
	switch (inFormat) {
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
		const double width = inWidth * scale, height = inHeight * scale;
		if (inFormat == kProportionalTopLeft)
			outPlace = VRect::FromSize(inArea.fLeft, inArea.fTop, width, height);
		else
			outPlace = VRect::FromSize(inArea.fLeft + (inArea.GetWidth() - width) / 2, inArea.fTop + (inArea.GetHeight() - height) / 2, width, height);
		return true;
	}
	default:
		outPlace = VRect::FromSize(inArea.fLeft + std::floor((inArea.GetWidth() - inWidth) / 2), inArea.fTop + std::floor((inArea.GetHeight() - inHeight) / 2), inWidth, inHeight);
		return true;
	}
}

VFormObject_Picture::VFormObject_Picture(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{}

VFormObject_Picture::~VFormObject_Picture() = default;

uint8_t VFormObject_Picture::GetPictureFormat() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	return format && format->fKind == 3 && format->fCode != 0 ? format->fCode : uint8_t(kTruncatedCenter);
}

void VFormObject_Picture::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VFormObject::Draw(inContext, inFlags);
	VPicture picture;
	if (!fSource || fSource->GetPicture(picture) != 0 || picture.IsEmpty())
		return;
	double width = 0, height = 0;
	if (!picture.GetNaturalSize(width, height))
		return;
	const uint8_t format = GetPictureFormat();
	if (format == kTruncatedTopLeft) {
		DrawInViewer(inContext, picture);
		return;
	}
	(void)DrawPictureInArea(inContext, picture, format, VRect{ double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) }, false);
}

bool DrawPictureInArea(VGraphicContext& ioContext, const VPicture& inPicture, uint8_t inFormat, const VRect& inArea, bool inWhiteTransparent)
{
	double width = 0, height = 0;
	VRect place;
	if (inPicture.IsEmpty() || !inPicture.GetNaturalSize(width, height) || !PlacePicture(inFormat, width, height, inArea, place))
		return false;
	ioContext.SaveState();
	ioContext.ClipRect(inArea);
	if (inFormat != kTiled)
		(void)ioContext.DrawPicture(inPicture, place, inWhiteTransparent);
	else {
		int tiles = 0;
		for (double top = place.fTop; top < inArea.fBottom && tiles < kMaxTiles; top += height)
			for (double left = place.fLeft; left < inArea.fRight && tiles < kMaxTiles; left += width, ++tiles)
				(void)ioContext.DrawPicture(inPicture, VRect::FromSize(left, top, width, height), inWhiteTransparent);
	}
	ioContext.RestoreState();
	return true;
}

void VFormObject_Picture::DrawInViewer(VGraphicContext& ioContext, const VPicture& inPicture)
{
	if (!fViewer)
		fViewer = std::make_unique<VPictureViewer>();
	VPictureViewArea& area = fViewer->GetArea();
	const MacRect window = GetWindowQDRect();
	fViewer->SetWindow(fContext ? fContext->GetWindow() : nullptr);
	// Laid out again only when the place, the bars' modes or the picture changed: a draw after
	// a scroll keeps the layout. A new size places the bars again (the scroll view's placing).
	const VRect place = VRect::FromSize(window.fLeft, window.fTop, window.fRight - window.fLeft, window.fBottom - window.fTop);
	if (place.GetWidth() != fViewer->GetWidth() || place.GetHeight() != fViewer->GetHeight() || place.fLeft != fViewer->GetX() || place.fTop != fViewer->GetY())
		fViewer->SetCoordsBy(place.fLeft, place.fTop, place.GetWidth(), place.GetHeight());
	const ObjectDescriptionRecord* record = GetRecord();
	area.SetScrollBarModes(ViewerBarMode(record ? record->fHorizontalScrollbar : -1), ViewerBarMode(record ? record->fVerticalScrollbar : -1));
	if (!area.GetPicture().HasSameData(inPicture))
		area.SetPicture(inPicture);
	// The viewer draws in window coordinates.
	ioContext.SaveState();
	ioContext.Translate(fRect.fLeft - window.fLeft, fRect.fTop - window.fTop);
	fViewer->Draw(ioContext);
	ioContext.RestoreState();
}

bool VFormObject_Picture::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	if (!fViewer || GetPictureFormat() != kTruncatedTopLeft)
		return false;
	const double step = inSmooth ? 1 : 12;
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
		const VRect place = bar && shown && (vertical ? inVertical : inHorizontal) ? bar->GetVisibleWindowRect() : VRect{};
		if (place.IsEmpty())
			continue;
		changed = changed.IsEmpty() ? place : VRect{ std::min(changed.fLeft, place.fLeft), std::min(changed.fTop, place.fTop), std::max(changed.fRight, place.fRight), std::max(changed.fBottom, place.fBottom) };
	}
	if (changed.IsEmpty())
		return {};
	// The viewer stands where the object was last drawn; the form may have scrolled since.
	const MacRect window = GetWindowQDRect();
	const double dx = window.fLeft - fViewer->GetX(), dy = window.fTop - fViewer->GetY();
	return { int16_t(std::floor(changed.fTop + dy)), int16_t(std::floor(changed.fLeft + dx)), int16_t(std::ceil(changed.fBottom + dy)), int16_t(std::ceil(changed.fRight + dx)) };
}
