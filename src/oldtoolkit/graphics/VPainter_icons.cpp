// Painter icons: QuickDraw bit maps and pixel maps made into GDI bitmaps, icons copied
// through their mask, and the size box of a window corner.

#include "oldtoolkit/graphics/VPainter.h"

#include "oldtoolkit/graphics/VIcon.h"

#include "platform/paint/VImage.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace oldulmo {

namespace {

// Turns QuickDraw bit maps and pixel maps into GDI bitmaps and draws icons from such bitmaps.
// Pixel map rows are read in sequence into a buffer, unpacked if need be, and then converted pixel
// by pixel to opaque 32-bit colours. The data pointer and the count of bytes left move together,
// so a row that cannot be read makes the rest unusable and the bitmap is given up. Icons are
// combined with what lies beneath them by successive raster operations, whose order matters.
int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

// PackBits into at most inOutCount bytes from at most inCount; false when the data ends first.
bool UnpackBits(const uint8_t* inData, int32_t inCount, uint8_t* outBytes, int32_t inOutCount)
{
	int32_t at = 0, written = 0;
	while (written < inOutCount) {
		if (at >= inCount)
			return false;
		// The header is signed. From 0 to 127 it announces header + 1 literal bytes, from -1 to
		// -127 a byte repeated 1 - header times, and -128 is skipped. The bytes FE 07 thus give
		// three sevens.
		const int8_t header = int8_t(inData[at++]);
		if (header >= 0) {
			const int32_t literal = header + 1;
			// The whole literal must be present, even when the row has room for just part of it.
			if (at + literal > inCount)
				return false;
			const int32_t taken = std::min(literal, inOutCount - written);
			std::memcpy(outBytes + written, inData + at, size_t(taken));
			written += taken;
			at += literal;
		} else if (header != -128) {
			if (at >= inCount)
				return false;
			const int32_t run = std::min(1 - header, inOutCount - written);
			std::memset(outBytes + written, inData[at++], size_t(run));
			written += run;
		}
	}
	return true;
}

// One packed row: its byte count (a word in the machine's order when the row bytes pass 250),
// then its data, unpacked into the row; false when the data does not hold it.
bool ReadPackedRow(const uint8_t*& ioData, int32_t& ioAvailable, int32_t inRowBytes, uint8_t* outRow, int32_t inRowSize)
{
	int32_t count;
	if (inRowBytes > 250) {
		if (ioAvailable < 2)
			return false;
		uint16_t word;
		// Copied bytewise because the count can lie at an odd address.
		std::memcpy(&word, ioData, 2);
		count = word;
		ioData += 2, ioAvailable -= 2;
	} else {
		if (ioAvailable < 1)
			return false;
		count = *ioData;
		ioData += 1, ioAvailable -= 1;
	}
	if (count > ioAvailable || !UnpackBits(ioData, count, outRow, inRowSize))
		return false;
	// The step follows the stored count, not what UnpackBits used, so the next row starts in the
	// right place even if this one had bytes to spare.
	ioData += count, ioAvailable -= count;
	return true;
}

uint32_t Opaque(uint8_t inRed, uint8_t inGreen, uint8_t inBlue) { return 0xFF000000u | (uint32_t(inRed) << 16) | (uint32_t(inGreen) << 8) | inBlue; }

} // namespace

HBITMAP VPainter::MakeBitMapBitmap(const BitMap& inBitMap)
{
	const int32_t width = inBitMap.right - inBitMap.left;
	const int32_t height = std::max(inBitMap.bottom - inBitMap.top, 0);
	// Rows are rounded up to whole bytes, and the mask drops the flag in the top bit of the row
	// bytes.
	const int32_t sourceRow = (width + 7) >> 3, rowBytes = inBitMap.rowBytes & 0x7FFF;
	// CreateBitmap expects rows of whole words: 17 pixels take 3 bytes in the source and 4 here.
	const int32_t destRow = (sourceRow + 1) & ~1;
	// The last row needs just its used bytes, not its padding: 16 rows of 4 bytes with 3 in use
	// need 15 * 4 + 3 = 63. The product is 64-bit so that large sizes do not overflow.
	if (width <= 0 || height <= 0 || (int64_t(height) - 1) * rowBytes + sourceRow > inBitMap.available)
		return nullptr;
	std::vector<uint8_t> rows(size_t(height) * size_t(destRow), 0);
	// The bits are inverted because a set bit is black in QuickDraw but takes the background
	// colour, normally white, in a GDI monochrome bitmap.
	for (int32_t y = 0; y < height; ++y)
		for (int32_t i = 0; i < sourceRow; ++i)
			rows[size_t(y * destRow + i)] = uint8_t(~inBitMap.bits[y * rowBytes + i]);
	return CreateBitmap(width, height, 1, 1, rows.data());
}

HBITMAP VPainter::MakePixMapBitmap(const PixMap& inPixMap) const
{
	const int32_t width = inPixMap.right - inPixMap.left, height = inPixMap.bottom - inPixMap.top;
	const bool direct = inPixMap.pixelType == 16;
	if (width <= 0 || height <= 0 || (!direct && inPixMap.componentCount != 1))
		return nullptr;
	const int32_t depth = inPixMap.componentSize;
	// These depths divide a byte evenly, so an index does not straddle two bytes.
	if (!direct && depth != 1 && depth != 2 && depth != 4 && depth != 8)
		return nullptr;
	uint32_t colors[256];
	// Without a table, or for an index it does not list, 0 is white and the rest are black.
	colors[0] = Opaque(255, 255, 255);
	for (int i = 1; i < 256; ++i)
		colors[i] = Opaque(0, 0, 0);
	for (int32_t i = 0; !direct && inPixMap.table && i < inPixMap.tableEntries; ++i) {
		// An entry is four 16-bit words: the index, then red, green and blue, whose high bytes are
		// kept. The index is masked so that it stays inside the array.
		int16_t spec[4];
		std::memcpy(spec, inPixMap.table + i * 8, 8);
		colors[spec[0] & 255] = Opaque(uint8_t(uint16_t(spec[1]) >> 8), uint8_t(uint16_t(spec[2]) >> 8), uint8_t(uint16_t(spec[3]) >> 8));
	}
	const int32_t rowBytes = inPixMap.rowBytes & 0x7FFF;
	// Rows under 8 bytes are stored plain whatever the pack type says. A pack type of 0 selects a
	// default: 3 for 16-bit direct pixels, 4 for other direct ones and 1 for indexed ones.
	const int32_t packing = rowBytes < 8 ? 1 : inPixMap.packType ? inPixMap.packType : direct ? (inPixMap.pixelSize == 16 ? 3 : 4) : 1;
	BITMAPINFO info;
	info.bmiHeader.biWidth = width;
	// A negative height makes the bitmap top-down, so row 0 comes first.
	info.bmiHeader.biHeight = -height;
	void* bits = nullptr;
	HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits);
	ulmo::VImage* image = bitmap ? bitmap->fImage.Get() : nullptr;
	if (!image)
		return bitmap;
	const uint8_t* data = inPixMap.bits;
	int32_t available = inPixMap.available;
	// Large enough for a stored row or for three planes of one byte per pixel, whichever is more.
	std::vector<uint8_t> row(static_cast<size_t>(std::max(rowBytes, 3 * width)));
	const auto put = [&](int32_t inX, int32_t inY, uint32_t inPixel) { std::memcpy(image->GetData() + inY * image->GetStride() + inX * 4, &inPixel, 4); };
	bool whole = true;
	for (int32_t y = 0; y < height && whole; ++y) {
		// The row's bytes as they are in the image, unpacked.
		if (packing == 4) {
			for (int plane = 0; plane < 3 && whole; ++plane)
				whole = ReadPackedRow(data, available, rowBytes, row.data() + plane * width, width);
			for (int32_t x = 0; whole && x < width; ++x)
				put(x, y, Opaque(row[size_t(x)], row[size_t(width + x)], row[size_t(2 * width + x)]));
			continue;
		}
		if (packing == 3) {
			whole = ReadPackedRow(data, available, rowBytes, row.data(), rowBytes);
		} else {
			// A plain row needs its full row bytes, the last one included.
			whole = rowBytes <= available;
			if (whole) {
				std::memcpy(row.data(), data, size_t(rowBytes));
				data += rowBytes, available -= rowBytes;
			}
		}
		for (int32_t x = 0; whole && x < width; ++x) {
			if (direct && inPixMap.pixelSize == 16) {
				// A row too short for the width ends here, and its remaining pixels are not
				// written.
				if (2 * x + 1 >= rowBytes)
					break;
				const uint16_t p = uint16_t((row[size_t(2 * x)] << 8) | row[size_t(2 * x + 1)]);
				// Five bits are widened to eight so that 31 reaches 255; 16 gives 131.
				put(x, y, Opaque(uint8_t(((p >> 10) & 31) * 255 / 31), uint8_t(((p >> 5) & 31) * 255 / 31), uint8_t((p & 31) * 255 / 31)));
			} else if (direct) {
				// Pack type 2 stores three bytes per pixel. Otherwise there are four, and size - 3
				// skips the leading one.
				const int32_t size = packing == 2 ? 3 : 4;
				if (size * x + size > rowBytes)
					break;
				const uint8_t* p = row.data() + size * x + (size - 3);
				put(x, y, Opaque(p[0], p[1], p[2]));
			} else {
				const int32_t bit = x * depth;
				if (bit / 8 >= rowBytes)
					break;
				// The leftmost pixel sits in the highest bits. At depth 2, pixel 5 starts at bit
				// 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
				const uint8_t index = uint8_t((row[size_t(bit / 8)] >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
				put(x, y, colors[index]);
			}
		}
	}
	image->MarkDirty();
	if (!whole) {
		// A packed row past the data: no image rather than part of one.
		DeleteObject(bitmap);
		return nullptr;
	}
	return bitmap;
}

void VPainter::DrawIcon(VIcon& ioIcon, int32_t inMode)
{
	if (!hdc)
		return;
	// The bitmaps are built at the first drawing; with no data, or if building fails, nothing is
	// drawn.
	if (!ioIcon.HasBitmaps() && (!ioIcon.iconData || !ioIcon.BuildBitmaps(*this)))
		return;
	HDC memory = CreateCompatibleDC(hdc);
	if (!memory)
		return;
	const COLORREF back = ::SetBkColor(hdc, lookHandler->GetColor(0));
	const COLORREF text = ::SetTextColor(hdc, lookHandler->GetColor(10));
	HGDIOBJ displaced = nullptr;
	const auto copy = [&](HBITMAP inBitmap, int32_t inDX, DWORD inROP) {
		HGDIOBJ previous = SelectObject(memory, inBitmap);
		// Only the first selection displaces the DC's own bitmap. Later ones displace the icon's
		// bitmaps, which must not be remembered here.
		if (!displaced)
			displaced = previous;
		if (!IsTransformed())
			BitBlt(hdc, ioIcon.x + inDX + originX, ioIcon.y + inDX + originY, ioIcon.width, ioIcon.height, memory, 0, 0, inROP);
		else
			StretchBlt(hdc, Trunc((ioIcon.x + inDX) * zoomH * scaleH + originX), Trunc((ioIcon.y + inDX) * zoomV * scaleV + originY), Trunc(ioIcon.width * zoomH * scaleH), Trunc(ioIcon.height * zoomV * scaleV), memory, 0, 0, ioIcon.width, ioIcon.height, inROP);
	};
	// MERGEPAINT turns the target white where the mask is black and leaves it alone where the mask
	// is white. SRCAND then lays the colours into the white, so the order cannot be changed.
	if (inMode == 0) {
		copy(ioIcon.maskBitmap, 0, MERGEPAINT);
		copy(ioIcon.colorBitmap, 0, SRCAND);
	} else {
		// The copy shifted by one pixel right and down goes first, so that the unshifted ones lie
		// over it.
		if (inMode == 2)
			copy(ioIcon.iconBitmap, 1, MERGEPAINT);
		copy(ioIcon.iconBitmap, 0, MERGEPAINT);
		// The text colour changes just for this last copy; the merge above needs colour 10.
		if (inMode == 1 || inMode == 2) {
			::SetTextColor(hdc, lookHandler->GetColor(21));
			copy(ioIcon.iconBitmap, 0, SRCAND);
		}
	}
	// The DC's own bitmap goes back in first, so that the icon's bitmap is not left selected in a
	// DC being deleted.
	if (displaced)
		SelectObject(memory, displaced);
	DeleteDC(memory);
	::SetBkColor(hdc, back);
	::SetTextColor(hdc, text);
}

void VPainter::DrawGrowBox(int32_t inX, int32_t inY)
{
	// The size box's icon; system kinds 1 and 2 draw the square alone.
	static const std::unique_ptr<VIcon> sIcon = kPainterSystemKind == 1 || kPainterSystemKind == 2 ? nullptr : LoadLookIcon("GrowWin95");
	// The painter keeps this fill colour after the call.
	SetLookFillColor(18);
	FillRect(inX, inY, 16, 16);
	if (sIcon) {
		// The icon is shared by all painters, so its position is set just before each drawing.
		sIcon->SetPosition(inX, inY);
		DrawIcon(*sIcon, 0);
	}
}

} // namespace oldulmo
