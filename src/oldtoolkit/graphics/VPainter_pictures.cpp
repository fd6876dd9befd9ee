// Painter pictures: a picture's data placed by its display mode, tiled or transparent.

#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VImage.h"

#include <cmath>

namespace oldulmo {

namespace {

// Works out where a picture goes and plays its metafile there. ComputePictureRects yields two
// device rectangles: the image, which the metafile fills, and the frame, which is the picture's
// own box. DrawPicture clips to the frame where the image can reach beyond it, then plays the
// metafile directly or goes through a white tile for repeated and transparent drawing. The clip
// and colours it changes are put back before it returns.
int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

// A memory DC drawing on a new white bitmap of a size.
struct MemoryCopy {
	MemoryCopy(LONG inWidth, LONG inHeight)
		: fDC(CreateCompatibleDC(nullptr))
		, fBitmap(CreateCompatibleBitmap(nullptr, inWidth, inHeight)) // the screen's depth, not the new DC's one bit
	{
		fPrevious = fBitmap ? SelectObject(fDC, fBitmap) : nullptr;
		// A new bitmap has undefined contents. White is the paper for the metafile and also the
		// colour that transparent drawing leaves out.
		if (fBitmap)
			GetDCImage(fDC)->Fill(ulmo::kWhiteColor);
	}
	~MemoryCopy()
	{
		// A bitmap cannot be deleted while it is selected, so the DC gets its former one back
		// first.
		if (fPrevious)
			SelectObject(fDC, fPrevious);
		if (fBitmap)
			DeleteObject(fBitmap);
		DeleteDC(fDC);
	}
	bool IsValid() const { return fBitmap && fPrevious; }
	HDC fDC;
	HBITMAP fBitmap;
	HGDIOBJ fPrevious = nullptr;
};

} // namespace

void VPainter::ComputePictureRects(double inFactor, const VPicture& inPicture, RECT& outImage, RECT& outFrame) const
{
	// Without data the image size stays 0, so the image rectangle is empty while the frame is
	// still computed.
	int32_t w = 0, h = 0, px = 0, py = 0;
	const int32_t W = inPicture.width, H = inPicture.height;
	if (inPicture.data && inPicture.data->HasData()) {
		inPicture.data->GetSize(w, h);
		px = inPicture.x;
		py = inPicture.y;
		const auto centre = [&] {
			// The shift rounds down, also for an image larger than its box: 100 - 41 gives 29, and
			// 40 - 101 gives -31. The factor applies to this offset but not to the picture's
			// position.
			px = inPicture.x + Trunc(((W - w) >> 1) * inFactor);
			py = inPicture.y + Trunc(((H - h) >> 1) * inFactor);
		};
		switch (inPicture.displayMode) {
		case 2: centre(); break;
		case 4:
		case 6:
			// An empty image would divide by zero below.
			if (w > 0 && h > 0) {
				const float rw = float(W) / float(w), rh = float(H) / float(h);
				// The smaller ratio fits both sides and keeps the proportions. An image of 200 x
				// 200 in a box of 100 x 50 gets 0.25 and becomes 50 x 50; mode 6 then centres it
				// with an offset of 25.
				const float r = rh > rw ? rw : rh;
				w = Trunc(w * r);
				h = Trunc(h * r);
				if (inPicture.displayMode == 6)
					centre();
			}
			break;
		case 5:
			w = W;
			h = H;
			break;
		default: break;
		}
	}
	if (!IsTransformed()) {
		outImage = { px + originX, py + originY, 0, 0 };
		outImage.right = Trunc(w * inFactor + outImage.left);
		outImage.bottom = Trunc(h * inFactor + outImage.top);
		outFrame = { inPicture.x + originX, inPicture.y + originY, 0, 0 };
		outFrame.right = Trunc(W * inFactor + outFrame.left);
		outFrame.bottom = Trunc(H * inFactor + outFrame.top);
		return;
	}
	const double h1 = scaleH * zoomH, v1 = scaleV * zoomV;
	outImage = { Trunc(px * h1 + originX), Trunc(py * v1 + originY), 0, 0 };
	// The factor enlarges the size on top of scale and zoom, while the corner follows scale and
	// zoom alone.
	outImage.right = Trunc(w * h1 * inFactor + outImage.left);
	outImage.bottom = Trunc(h * v1 * inFactor + outImage.top);
	outFrame = { Trunc(inPicture.x * h1 + originX), Trunc(inPicture.y * v1 + originY), 0, 0 };
	outFrame.right = Trunc(W * h1 * inFactor + outFrame.left);
	outFrame.bottom = Trunc(H * v1 * inFactor + outFrame.top);
}

void VPainter::DrawPicture(VPicture& ioPicture, double inFactor)
{
	if (!hdc || !ioPicture.data || !ioPicture.data->HasData())
		return;
	// The metafile: the data's own, or the one a PICT is played into once and kept.
	VImageData& data = *ioPicture.data;
	// Kind 2 already is a metafile and kind 1 is converted to one; other kinds end at the null
	// test below.
	const VEmfData* emf = data.GetImageKind() == 2 ? &static_cast<VEmfData&>(data) : data.GetImageKind() == 1 ? static_cast<VPictData&>(data).GetConvertedEmf() : nullptr;
	HENHMETAFILE metafile = emf ? emf->GetDataHandle() : nullptr;
	if (!metafile)
		return;
	RECT I, F;
	ComputePictureRects(inFactor, ioPicture, I, F);
	const int16_t mode = ioPicture.displayMode;
	const LONG iw = I.right - I.left, ih = I.bottom - I.top;
	// Tiles run past the frame by design, so mode 3 is clipped without a test. Modes 1 and 2 keep
	// the image's own size and are clipped just when it exceeds the frame.
	const bool clips = mode == 3 || ((mode == 1 || mode == 2) && (iw > F.right - F.left || ih > F.bottom - F.top));
	HRGN saved = nullptr;
	bool hadClip = false;
	if (clips) {
		saved = CreateRectRgn(0, 0, 0, 0);
		// Remembers whether there was a clip at all, since the saved region is empty when there
		// was none.
		hadClip = GetClipRgn(hdc, saved) == 1;
		if (hadClip) {
			IntersectClipRect(hdc, F.left, F.top, F.right, F.bottom);
		} else {
			HRGN frame = CreateRectRgnIndirect(&F);
			SelectClipRgn(hdc, frame);
			DeleteObject(frame);
		}
	}
	const bool transparent = ioPicture.transferMode == kTransparentTransfer;
	if (mode == 3 || transparent) {
		// The metafile played once into a white tile, then copied to every place it shows.
		const COLORREF back = ::SetBkColor(hdc, RGB(255, 255, 255)), text = ::SetTextColor(hdc, RGB(0, 0, 0));
		// A tile of no width or height has nowhere to go.
		if (iw > 0 && ih > 0) {
			MemoryCopy tile(iw, ih);
			const RECT whole { 0, 0, iw, ih };
			if (tile.IsValid() && PlayEnhMetaFile(tile.fDC, metafile, &whole)) {
				// The extra column covers the remainder: a frame of 100 with tiles of 30 takes 3 +
				// 1 = 4. The clip cuts off what runs over.
				const LONG columns = mode == 3 ? (F.right - F.left) / iw + 1 : 1;
				const LONG rows = mode == 3 ? (F.bottom - F.top) / ih + 1 : 1;
				for (LONG column = 0; column < columns; ++column)
					for (LONG row = 0; row < rows; ++row) {
						const RECT place { I.left + column * iw, I.top + row * ih, I.left + (column + 1) * iw, I.top + (row + 1) * ih };
						// Places wholly outside the clip are skipped, which also drops the surplus
						// column of an exact fit.
						if (!RectVisible(hdc, &place))
							continue;
						// The tile's white ground is left out, so what was drawn before shows
						// through.
						if (transparent)
							TransparentBlt(hdc, place.left, place.top, iw, ih, tile.fDC, 0, 0, iw, ih, RGB(255, 255, 255));
						else
							BitBlt(hdc, place.left, place.top, iw, ih, tile.fDC, 0, 0, SRCCOPY);
					}
			}
		}
		::SetBkColor(hdc, back);
		::SetTextColor(hdc, text);
	} else if (RectVisible(hdc, &I)) {
		PlayEnhMetaFile(hdc, metafile, &I);
	}
	if (clips) {
		// With no earlier clip, null removes the frame's clip instead of selecting the empty saved
		// region.
		SelectClipRgn(hdc, hadClip ? saved : nullptr);
		DeleteObject(saved);
	}
}

} // namespace oldulmo
