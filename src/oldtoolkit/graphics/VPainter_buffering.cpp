// Screen painter buffering: one frame drawn into a compatible bitmap whose corner is the frame's
// window origin, copied to the window whole, by rectangle or by region. While the buffer is in
// use the window DC's clip is saved on the clip stack and the clip's box is excluded from it.

#include "oldtoolkit/graphics/VPainter.h"

namespace oldulmo {

VScreenPainter::~VScreenPainter()
{
	if (IsBuffering())
		CancelBuffering();
}

void VScreenPainter::Reset()
{
	if (IsBuffering())
		CancelBuffering();
	VPainter::Reset();
}

void VScreenPainter::GetBufferOrigin(int32_t& outX, int32_t& outY) const
{
	outX = IsBuffering() ? fBuffer.x : 0;
	outY = IsBuffering() ? fBuffer.y : 0;
}

void VScreenPainter::BeginBuffering(VFrame& ioFrame)
{
	int32_t x, y;
	ioFrame.GetOrigin(x, y);
	penXRemainder = 0;
	if (IsBuffering() || !attachedDC)
		return;
	GdiFlush();
	HDC bufferDC = CreateCompatibleDC(attachedDC);
	if (!bufferDC)
		return;
	// The screen has no palette (NUMCOLORS -1): no palette to carry into the buffer.
	const int32_t width = ioFrame.GetWidth(), height = ioFrame.GetHeight();
	HBITMAP bitmap = CreateCompatibleBitmap(attachedDC, width, height);
	if (!bitmap) {
		DeleteDC(bufferDC);
		return;
	}
	::SetTextAlign(bufferDC, TA_BASELINE | TA_UPDATECP);
	PushClipRegion(true);
	fBuffer = { SelectObject(bufferDC, bitmap), bitmap, &ioFrame, width, height, x, y };
	hdc = bufferDC;
	PushOrigin(-x, -y);
	fontRebuildFlags = 7;
	penDirty = fillBrushDirty = backBrushDirty = true;
	IntersectClipRect(bufferDC, 0, 0, width, height);
}

void VScreenPainter::SelectStockObjects()
{
	for (LONG stock : { WHITE_BRUSH, BLACK_PEN, DEFAULT_GUI_FONT }) {
		HGDIOBJ displaced = SelectObject(hdc, GetStockObject(stock));
		if (!displaced || displaced->fStock)
			continue;
		// The painter forgets what is deleted.
		const auto forget = [displaced](auto*& ioOwn) {
			if (ioOwn == displaced)
				ioOwn = nullptr;
		};
		forget(fillBrush);
		forget(pen);
		forget(backBrush);
		forget(frameBrush);
		DeleteObject(displaced);
	}
	fontRebuildFlags = 7;
	penDirty = fillBrushDirty = backBrushDirty = true;
}

void VScreenPainter::ReleaseBuffer(HDC inBufferDC)
{
	SelectObject(inBufferDC, fBuffer.displacedBitmap);
	DeleteObject(fBuffer.bitmap);
	DeleteDC(inBufferDC);
	fBuffer = {};
	PopOrigin();
}

void VScreenPainter::FinishBuffering(const VShape* inShape, const VRegion* inRegion, bool inKeep)
{
	penXRemainder = 0;
	if (!IsBuffering())
		return;
	GdiFlush();
	if (!inKeep)
		SelectStockObjects();
	int32_t sx = 0, sy = 0;
	if (!fBuffer.frame->GetScrollPosition(sx, sy))
		sx = sy = 0;
	HDC bufferDC = hdc;
	hdc = attachedDC;
	HRGN saved = clipStack.empty() ? nullptr : clipStack.back();
	if (!clipStack.empty())
		clipStack.pop_back();

	// The copy lands within the saved clip, and within the region when one is given.
	const int32_t dx = originX - sx, dy = originY - sy;
	if (inRegion) {
		HRGN area = CreateRectRgn(0, 0, 0, 0);
		CombineRgn(area, inRegion->hrgn, nullptr, RGN_COPY);
		OffsetRgn(area, dx + fBuffer.x, dy + fBuffer.y);
		if (saved)
			CombineRgn(area, area, saved, RGN_AND);
		SelectClipRgn(attachedDC, area);
		DeleteObject(area);
	} else {
		SelectClipRgn(attachedDC, saved);
	}
	RECT source { 0, 0, fBuffer.width, fBuffer.height };
	if (inShape || inRegion) {
		const VShape& bounds = inShape ? *inShape : *inRegion;
		source = { bounds.x + dx, bounds.y + dy, bounds.GetRight() + dx, bounds.GetBottom() + dy };
	}
	if (!BitBlt(attachedDC, source.left + fBuffer.x, source.top + fBuffer.y, source.right - source.left, source.bottom - source.top, bufferDC, source.left, source.top, SRCCOPY))
		(void)::GetLastError();
	// The window gets its own clip back: the region's clip lasts for the copy only.
	if (inRegion)
		SelectClipRgn(attachedDC, saved);

	if (inKeep) {
		// Buffering goes on: the frame's area is kept out of the window again.
		clipStack.push_back(saved);
		if (saved) {
			RECT box;
			GetRgnBox(saved, &box);
			ExcludeClipRect(attachedDC, box.left, box.top, box.right, box.bottom);
		}
		hdc = bufferDC;
		return;
	}
	if (saved)
		DeleteObject(saved);
	ReleaseBuffer(bufferDC);
}

void VScreenPainter::CancelBuffering()
{
	penXRemainder = 0;
	if (!IsBuffering())
		return;
	SelectStockObjects();
	HDC bufferDC = hdc;
	ReleaseBuffer(bufferDC);
	hdc = attachedDC;
	PopClipRegion();
}

} // namespace oldulmo
