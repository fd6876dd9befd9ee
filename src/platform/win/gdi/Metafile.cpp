// Metafile handles, the metafile DC, and the conversions to and from Windows metafiles.

#include "platform/win/gdi/EmfFormat.h"
#include "platform/win/gdi/GdiDC.h"
#include "platform/win/gdi/Metafile.h"

#include "platform/emulation/PictOpcodes.h"
#include "platform/paint/VImage.h"

#include <algorithm>
#include <cmath>
#include <optional>

using ulmo::VAffineTransform;
using ulmo::VColor;
using ulmo::VImage;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRegion;

// Keeps metafiles as checked EMF bytes with their parsed header and moves drawings in and out of
// that form. Recording goes through a DC that owns a VEmfGraphicContext; closing the DC turns the
// finished records into a handle through MakeMetafile, as happens with bytes given from outside.
// Playback maps a rectangle to device units and hands the bytes to PlayEnhMetaFileOnContext.
// Conversion to and from Windows metafiles is itself a playback, with the other format's recording
// context as its target.
struct GdiEnhMetaFile {
	std::vector<uint8_t> fBytes;
	// Parsed from fBytes at creation and not refreshed afterwards, so the two must be replaced
	// together.
	ENHMETAHEADER fHeader;
};

namespace {

constexpr LONG kScreenDPI = 72;

// One inch is 2540 hundredths of a millimetre, so 2540 gives 72 pixels and 1000 gives 28.35,
// rounded to 28.
LONG PixelsOf(LONG inHundredths) { return LONG(std::lround(double(inHundredths) * kScreenDPI / 2540)); }

// Takes the bytes over and checks them before anything is allocated, so a handle stands for a
// whole metafile. Bytes that fail give null with the invalid-parameter error.
HENHMETAFILE MakeMetafile(std::vector<uint8_t> inBytes)
{
	ENHMETAHEADER header;
	if (!IsEnhMetaFileData(inBytes.data(), inBytes.size(), &header)) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	auto* metafile = new GdiEnhMetaFile;
	metafile->fBytes = std::move(inBytes);
	metafile->fHeader = header;
	return metafile;
}

} // namespace

HDC CreateEnhMetaFileW(HDC, const char16_t*, const RECT* inFrame, const char16_t* inDescription)
{
	LONG width = kPictMaxSide, height = kPictMaxSide;
	if (inFrame) {
		// Each edge is rounded to a pixel before the subtraction, so the size is the distance
		// between rounded edges: a frame from 1000 to 3540 runs from 28 to 100 and is 72 wide.
		width = PixelsOf(inFrame->right) - PixelsOf(inFrame->left);
		height = PixelsOf(inFrame->bottom) - PixelsOf(inFrame->top);
		if (width <= 0 || height <= 0 || width > kPictMaxSide || height > kPictMaxSide) {
			SetLastError(kGdiErrorInvalidParameter);
			return nullptr;
		}
	}
	// A lone zero is kept as the separator and the scan stops at two zeros in a row, so App, zero,
	// Pic, zero, zero is stored as App, zero, Pic. The text must end in two zeros, because after a
	// zero the next character is read as well.
	std::u16string description;
	if (inDescription)
		// Two zero-ended strings: the application's name and the picture's.
		for (const char16_t* c = inDescription; *c || c[1]; ++c)
			description.push_back(*c);
	HDC dc = new GdiDC(GdiDC::Kind::kContext, width, height, kScreenDPI, false);
	dc->OwnTargetContext(std::make_unique<VEmfGraphicContext>(width, height, kScreenDPI, inFrame, description));
	return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC inDC)
{
	auto* recorder = inDC ? dynamic_cast<VEmfGraphicContext*>(inDC->GetOwnedTarget()) : nullptr;
	if (!recorder) {
		SetLastError(kGdiErrorInvalidHandle);
		return nullptr;
	}
	// The records have to be taken out first, since the recorder belongs to the DC that is deleted
	// next. The DC is gone even when MakeMetafile returns null.
	HENHMETAFILE metafile = MakeMetafile(recorder->Finish());
	DeleteDC(inDC);
	return metafile;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE inMetafile)
{
	if (!inMetafile) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	delete inMetafile;
	return 1;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE inMetafile, const char16_t*)
{
	if (!inMetafile) {
		SetLastError(kGdiErrorInvalidHandle);
		return nullptr;
	}
	return new GdiEnhMetaFile(*inMetafile);
}

UINT GetEnhMetaFileBits(HENHMETAFILE inMetafile, UINT inSize, uint8_t* outData)
{
	if (!inMetafile)
		return 0;
	const UINT size = UINT(inMetafile->fBytes.size());
	if (!outData)
		return size;
	if (inSize < size)
		return 0;
	std::copy(inMetafile->fBytes.begin(), inMetafile->fBytes.end(), outData);
	return size;
}

HENHMETAFILE SetEnhMetaFileBits(UINT inSize, const uint8_t* inData)
{
	if (!inData)
		return nullptr;
	return MakeMetafile(std::vector<uint8_t>(inData, inData + inSize));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE inMetafile, UINT inSize, ENHMETAHEADER* outHeader)
{
	if (!inMetafile)
		return 0;
	if (!outHeader)
		return sizeof(ENHMETAHEADER);
	if (inSize < sizeof(ENHMETAHEADER))
		return 0;
	*outHeader = inMetafile->fHeader;
	return sizeof(ENHMETAHEADER);
}

const std::vector<uint8_t>& GetEnhMetaFileData(HENHMETAFILE inMetafile)
{
	// Gives a null handle something to refer to, as the function returns a reference. For a real
	// handle the reference points into the metafile and ends with DeleteEnhMetaFile.
	static const std::vector<uint8_t> kNone;
	return inMetafile ? inMetafile->fBytes : kNone;
}

BOOL PlayEnhMetaFile(HDC inDC, HENHMETAFILE inMetafile, const RECT* inRect)
{
	if (!inDC || !inMetafile || !inRect) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine("PlayEnhMetaFile", { inRect->left, inRect->top, inRect->right, inRect->bottom }));
	const VRect destination { double(inDC->DeviceX(inRect->left)), double(inDC->DeviceY(inRect->top)), double(inDC->DeviceX(inRect->right)), double(inDC->DeviceY(inRect->bottom)) };
	bool played = true;
	if (inDC->GetTarget()) {
		// Cleared first because Paint may not run the function it is given, and a playback that
		// did not happen must not pass for one; R2_NOP is the exception made below.
		played = false;
		inDC->Paint([&](ulmo::VGraphicContext& context) { played = PlayEnhMetaFileOnContext(inMetafile->fBytes.data(), inMetafile->fBytes.size(), context, destination); });
		// A DC whose raster operation draws nothing.
		if (inDC->GetState().fROP2 == R2_NOP)
			played = true;
	}
	return played ? 1 : 0;
}

// --- Windows metafiles

namespace {

// Draws as Windows metafile records, in device pixels: every figure makes its pen and brush
// (slots 0 and 1) or its font (slot 2), selects them, draws and deletes them; a clip change
// restores the saved state and intersects the new clip's bounds.
class VWmfGraphicContext : public ulmo::VGraphicContext {
public:
	// Writes the state that holds for the picture before its first figure. PlayWmfRecord reads
	// these as mapping mode, window origin, window extent, polygon fill mode, background mode and
	// text alignment. The extent is stored height first, and both sides are held to 32767, the
	// most a signed 16-bit word takes.
	VWmfGraphicContext(LONG inWidth, LONG inHeight)
	{
		Record(0x0103, { MM_ANISOTROPIC });
		Record(0x020B, { 0, 0 });
		Record(0x020C, { int16_t(std::min<LONG>(inHeight, 32767)), int16_t(std::min<LONG>(inWidth, 32767)) });
		Record(0x0106, { WINDING });
		Record(0x0102, { TRANSPARENT });
		Record(0x012E, { TA_BASELINE });
	}

	void FillRect(const VRect& inRect) override { Box(0x041B, inRect, true, false); }
	void FrameRect(const VRect& inRect) override { Box(0x041B, inRect, false, true); }
	void EraseRect(const VRect& inRect, const VColor& inColor) override
	{
		SaveState();
		SetFillColor(inColor);
		SetFillPattern({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, ulmo::kWhiteColor);
		FillRect(inRect);
		RestoreState();
	}
	void FillOval(const VRect& inRect) override { Box(0x0418, inRect, true, false); }
	void FrameOval(const VRect& inRect) override { Box(0x0418, inRect, false, true); }
	void DrawLine(const VPoint& inFrom, const VPoint& inTo) override { Poly(0x0325, { inFrom, inTo }, false, true); }
	void FillPolygon(const std::vector<VPoint>& inPoints) override { Poly(0x0324, inPoints, true, false); }
	void FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed) override { Poly(inClosed ? 0x0324 : 0x0325, inPoints, false, true); }
	void DrawText(const ulmo::VString& inText, const VPoint& inBaseline) override
	{
		if (inText.IsEmpty())
			return;
		Clip();
		const VAffineTransform& t = GetTransform();
		const VPoint at = t.TransformPoint(inBaseline);
		const double scale = std::hypot(t.fXY, t.fYY);
		const ulmo::VFont& font = GetFont();
		// A turned baseline is the font's escapement, in tenths of a degree counter-clockwise.
		const int16_t escapement = int16_t(std::lround(std::atan2(-t.fYX, t.fXX) * 1800 / M_PI));
		// Five words of height, width, escapement, orientation and weight, followed by eight bytes
		// and a 32-byte face. The italic flag thus stands 16 bytes into the record and the face
		// 24, where PlayWmfRecord looks for them.
		std::vector<int16_t> logfont { int16_t(-std::lround(font.GetSize() * scale)), 0, escapement, escapement, int16_t(font.GetStyle() & ulmo::kFontBold ? 700 : 400) };
		// Italic, underline, strike-out, character set, precisions, quality, pitch; the face.
		std::vector<uint8_t> bytes { uint8_t(font.GetStyle() & ulmo::kFontItalic ? 1 : 0), 0, 0, 0, 0, 0, 0, 0 };
		const std::u16string_view face = font.GetFamily().View();
		for (size_t i = 0; i < 32; ++i)
			bytes.push_back(i < face.size() && i < 31 && face[i] < 0x100 ? uint8_t(face[i]) : 0);
		for (size_t i = 0; i < bytes.size(); i += 2)
			logfont.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
		Record(0x02FB, logfont);
		// Slot 0 is right for the font because a new object takes the lowest free slot, and
		// DropTools has emptied both slots of the figure before.
		Record(0x012D, { 0 });
		const COLORREF colour = RefOf(GetTextColor());
		Record(0x0209, { int16_t(colour & 0xFFFF), int16_t(colour >> 16) });
		const std::u16string_view text = inText.View();
		std::vector<int16_t> words { int16_t(std::lround(at.fY)), int16_t(std::lround(at.fX)), int16_t(text.size()), 0 };
		// Two characters share a word, the first in the low byte: Hi becomes 0x6948. An odd last
		// character is paired with zero, and characters past 0xFF turn into question marks.
		for (size_t i = 0; i < text.size(); i += 2) {
			const auto latin = [](char16_t inChar) { return uint8_t(inChar < 0x100 ? inChar : '?'); };
			words.push_back(int16_t(latin(text[i]) | (i + 1 < text.size() ? latin(text[i + 1]) << 8 : 0)));
		}
		Record(0x0A32, words);
		Record(0x01F0, { 0 });
	}
	void DrawImage(const VImage& inImage, const VRect& inDestination) override
	{
		Clip();
		const VRect device = GetTransform().TransformRect(inDestination);
		const int32_t width = inImage.GetWidth(), height = inImage.GetHeight();
		const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
		if (width <= 0 || height <= 0 || stride * height > 64u << 20)
			return;
		std::vector<int16_t> words;
		const auto word32 = [&](uint32_t inValue) { words.push_back(int16_t(inValue & 0xFFFF)), words.push_back(int16_t(inValue >> 16)); };
		word32(SRCCOPY);
		words.push_back(0); // DIB_RGB_COLORS
		// Source before destination, heights before widths, y before x. With the raster operation
		// and the colour use this makes 11 words, so the bitmap starts at byte 28 of the record.
		for (int16_t value : { int16_t(height), int16_t(width), int16_t(0), int16_t(0), int16_t(std::lround(device.GetHeight())), int16_t(std::lround(device.GetWidth())), int16_t(std::lround(device.fTop)), int16_t(std::lround(device.fLeft)) })
			words.push_back(value);
		std::vector<uint8_t> dib;
		emf::Writer writer(dib);
		writer.U32(40).I32(width).I32(height).U16(1).U16(24).U32(0).U32(uint32_t(stride * height)).I32(2835).I32(2835).U32(0).U32(0);
		// Bottom-up 24-bit rows, each pixel over white.
		for (int32_t y = height - 1; y >= 0; --y) {
			const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * inImage.GetStride());
			for (int32_t x = 0; x < width; ++x) {
				// The colour parts are premultiplied, so adding the missing alpha puts them over
				// white without passing 255: alpha 128 with red 64 gives 64 + 127 = 191.
				const uint32_t pixel = row[x], white = 255 - (pixel >> 24);
				writer.U8(uint8_t((pixel & 0xFF) + white)).U8(uint8_t(((pixel >> 8) & 0xFF) + white)).U8(uint8_t(((pixel >> 16) & 0xFF) + white));
			}
			writer.Pad4();
		}
		for (size_t i = 0; i < dib.size(); i += 2)
			words.push_back(int16_t(dib[i] | (i + 1 < dib.size() ? dib[i + 1] << 8 : 0)));
		Record(0x0F43, words);
	}

	// Call it once, after the last figure, because it appends the closing records to fRecords. The
	// header is made last as it needs the total size and the longest record, both counted in
	// 16-bit words.
	std::vector<uint8_t> Finish()
	{
		if (fClipSaved)
			Record(0x0127, { -1 });
		Record(0x0000, {});
		std::vector<uint8_t> bytes;
		emf::Writer writer(bytes);
		writer.U16(1).U16(9).U16(0x0300).U32(uint32_t((18 + fRecords.size()) / 2)).U16(3).U32(fMaxRecord).U16(0);
		writer.Bytes(fRecords.data(), fRecords.size());
		return bytes;
	}

private:
	static COLORREF RefOf(const VColor& inColor) { return RGB(inColor.fRed, inColor.fGreen, inColor.fBlue); }

	void Record(uint16_t inFunction, std::initializer_list<int16_t> inWords) { Record(inFunction, std::vector<int16_t>(inWords)); }
	void Record(uint16_t inFunction, const std::vector<int16_t>& inWords)
	{
		// Sizes count 16-bit words and include the three that hold size and function, so a select
		// record with its one parameter is 4 long.
		const uint32_t size = uint32_t(3 + inWords.size());
		emf::Writer writer(fRecords);
		writer.U32(size).U16(inFunction);
		for (int16_t word : inWords)
			writer.U16(uint16_t(word));
		fMaxRecord = std::max(fMaxRecord, size);
	}
	int16_t Coord(double inValue) const { return int16_t(std::clamp<long>(std::lround(inValue), -32768, 32767)); }

	// The clip in force: the saved state restored, the new clip's bounds intersected.
	void Clip()
	{
		// An intersection can only narrow a clip, so a changed one starts again from the saved
		// unclipped state. Restoring also brings back the objects selected at the save, which is
		// why the figures call this before they select their tools or font.
		VRegion clip;
		const bool clipped = GetClip(clip);
		if (clipped == fClipped && (!clipped || clip == fClip))
			return;
		if (fClipSaved)
			Record(0x0127, { -1 });
		Record(0x001E, {});
		fClipSaved = true;
		if (clipped) {
			const VRect bounds = clip.GetBounds();
			Record(0x0416, { Coord(bounds.fBottom), Coord(bounds.fRight), Coord(bounds.fTop), Coord(bounds.fLeft) });
		}
		fClipped = clipped;
		fClip = clip;
	}
	// Creates the pen and then the brush, which land in slots 0 and 1 because both are free
	// between figures. A part that is not wanted is still created, as a null pen or null brush, so
	// the slot numbers stay the same and no earlier selection shows through.
	void Tools(bool inFill, bool inFrame, bool inInside)
	{
		const double width = GetLineWidth() > 0 ? GetLineWidth() * std::hypot(GetTransform().fXX, GetTransform().fYX) : 0;
		const COLORREF pen = RefOf(GetLineColor());
		Record(0x02FA, { int16_t(inFrame ? (inInside ? 6 : 0) : 5), Coord(width), 0, int16_t(pen & 0xFFFF), int16_t(pen >> 16) });
		const COLORREF fill = RefOf(GetFillColor());
		const auto& bits = GetFillPatternBits();
		const bool pattern = inFill && std::any_of(bits.begin(), bits.end(), [](uint8_t inRow) { return inRow != 0xFF; });
		if (!pattern) {
			Record(0x02FC, { int16_t(inFill ? 0 : 1), int16_t(fill & 0xFFFF), int16_t(fill >> 16), 0 });
		} else {
			// An 8 x 8 one-bit DIB whose set bits take the fill colour, the rest the background.
			const COLORREF back = RefOf(GetState().fFillBack);
			std::vector<uint8_t> dib;
			emf::Writer writer(dib);
			// Two colours of blue, green, red and a filler byte follow the 40-byte header,
			// background first so that a clear bit picks it. Rows go bottom-up, one byte padded to
			// four, 80 bytes in all.
			writer.U32(40).I32(8).I32(8).U16(1).U16(1).U32(0).U32(32).I32(0).I32(0).U32(2).U32(0);
			writer.U8(uint8_t(back >> 16)).U8(uint8_t(back >> 8)).U8(uint8_t(back)).U8(0);
			writer.U8(uint8_t(fill >> 16)).U8(uint8_t(fill >> 8)).U8(uint8_t(fill)).U8(0);
			for (int row = 7; row >= 0; --row)
				writer.U8(bits[size_t(row)]).Zeros(3);
			std::vector<int16_t> words { 5, 0 }; // BS_DIBPATTERNPT, DIB_RGB_COLORS
			for (size_t i = 0; i < dib.size(); i += 2)
				words.push_back(int16_t(dib[i] | dib[i + 1] << 8));
			Record(0x0142, words);
		}
		Record(0x012D, { 0 });
		Record(0x012D, { 1 });
	}
	void DropTools()
	{
		Record(0x01F0, { 0 });
		Record(0x01F0, { 1 });
	}
	void Box(uint16_t inFunction, const VRect& inRect, bool inFill, bool inFrame)
	{
		if (inRect.IsEmpty())
			return;
		if (!GetTransform().IsRectilinear() && inFunction == 0x041B) {
			Poly(0x0324, { { inRect.fLeft, inRect.fTop }, { inRect.fRight, inRect.fTop }, { inRect.fRight, inRect.fBottom }, { inRect.fLeft, inRect.fBottom } }, inFill, inFrame);
			return;
		}
		Clip();
		Tools(inFill, inFrame, true);
		const VRect device = GetTransform().TransformRect(inRect);
		// Without a pen GDI fills a pixel short of the right and bottom edges.
		const double extra = inFrame ? 0 : 1;
		// A borderless box from 10 to 20 is written as 10 to 21, and the player's compatible boxes
		// take the unit off again.
		Record(inFunction, { Coord(device.fBottom + extra), Coord(device.fRight + extra), Coord(device.fTop), Coord(device.fLeft) });
		DropTools();
	}
	void Poly(uint16_t inFunction, const std::vector<VPoint>& inPoints, bool inFill, bool inFrame)
	{
		if (inPoints.size() < 2 || inPoints.size() > 16000)
			return;
		Clip();
		Tools(inFill, inFrame, false);
		std::vector<int16_t> words { int16_t(inPoints.size()) };
		for (const VPoint& point : inPoints) {
			const VPoint device = GetTransform().TransformPoint(point);
			words.push_back(Coord(device.fX));
			words.push_back(Coord(device.fY));
		}
		Record(inFunction, words);
		DropTools();
	}

	std::vector<uint8_t> fRecords;
	uint32_t fMaxRecord = 3;
	bool fClipped = false, fClipSaved = false;
	VRegion fClip;
};

} // namespace

UINT GetWinMetaFileBits(HENHMETAFILE inMetafile, UINT inSize, uint8_t* outData, LONG, HDC)
{
	if (!inMetafile)
		return 0;
	VRect frame;
	if (!GetEnhMetaFileFrame(inMetafile->fHeader, frame) || frame.IsEmpty())
		return 0;
	const LONG width = LONG(std::lround(frame.GetWidth())), height = LONG(std::lround(frame.GetHeight()));
	VWmfGraphicContext writer(width, height);
	// The whole conversion runs on each call, the size query included. The picture is drawn at its
	// own frame size, so one frame pixel is one window unit.
	if (!PlayEnhMetaFileOnContext(inMetafile->fBytes.data(), inMetafile->fBytes.size(), writer, VRect { 0, 0, double(width), double(height) }))
		return 0;
	const std::vector<uint8_t> bytes = writer.Finish();
	if (!outData)
		return UINT(bytes.size());
	if (inSize < bytes.size())
		return 0;
	std::copy(bytes.begin(), bytes.end(), outData);
	return UINT(bytes.size());
}

HENHMETAFILE SetWinMetaFileBits(UINT inSize, const uint8_t* inData, HDC, const METAFILEPICT* inPicture)
{
	VRect frame;
	if (!inData || !IsWinMetaFileData(inData, inSize) || !GetWinMetaFileFrame(inData, inSize, frame)) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	// Positive extents in one of the two scalable modes replace the frame: 2540 by 1270 gives 72
	// by 36 pixels.
	if (inPicture && (inPicture->mm == MM_ANISOTROPIC || inPicture->mm == MM_ISOTROPIC) && inPicture->xExt > 0 && inPicture->yExt > 0)
		frame = { 0, 0, double(PixelsOf(inPicture->xExt)), double(PixelsOf(inPicture->yExt)) };
	const LONG width = LONG(std::lround(frame.GetWidth())), height = LONG(std::lround(frame.GetHeight()));
	if (width <= 0 || height <= 0 || width > kPictMaxSide || height > kPictMaxSide) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	// Computed back from the whole pixels, so frame and recording size agree: 100 pixels become
	// 3528 hundredths, which round to 100 again.
	const RECT hundredths { 0, 0, LONG(std::lround(width * 2540.0 / kScreenDPI)), LONG(std::lround(height * 2540.0 / kScreenDPI)) };
	VEmfGraphicContext recorder(width, height, kScreenDPI, &hundredths);
	if (!PlayWinMetaFileOnContext(inData, inSize, recorder, VRect { 0, 0, double(width), double(height) })) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	return MakeMetafile(recorder.Finish());
}
