#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/base/VErrorContext.h"

#include "platform/emulation/MacMemory.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <cmath>
#include <cstring>
#include <vector>

using ulmo::uBYTE;

namespace {

constexpr LONG kScreenDPI = 72;

// The handle's bytes with the header words big-endian, as the player reads pictures.
std::vector<uBYTE> BigEndianPicture(char** inPict)
{
	std::vector<uBYTE> bytes;
	if (!inPict || !*inPict)
		return bytes;
	const Size size = GetHandleSize(inPict);
	if (size < 10)
		return bytes;
	bytes.assign(reinterpret_cast<const uBYTE*>(*inPict), reinterpret_cast<const uBYTE*>(*inPict) + size);
	for (size_t i = 0; i < 10; i += 2) {
		uint16_t word;
		std::memcpy(&word, bytes.data() + i, 2);
		bytes[i] = uBYTE(word >> 8);
		bytes[i + 1] = uBYTE(word);
	}
	return bytes;
}

// The image's premultiplied rows as a 32-bit top-down DIB section (opaque images: the colours).
DIBSECTION SectionOfImage(ulmo::VImage& inImage)
{
	DIBSECTION section;
	section.dsBm.bmWidth = inImage.GetWidth();
	section.dsBm.bmHeight = inImage.GetHeight();
	section.dsBm.bmWidthBytes = inImage.GetStride();
	section.dsBm.bmBitsPixel = 32;
	section.dsBm.bmBits = inImage.GetData();
	section.dsBmih.biWidth = inImage.GetWidth();
	section.dsBmih.biHeight = -inImage.GetHeight();
	section.dsBmih.biBitCount = 32;
	return section;
}

// The five header words between big-endian and the machine's order.
void SwapHeaderWords(char** ioHandle)
{
	if (GetHandleSize(ioHandle) < 10)
		return;
	for (size_t i = 0; i < 10; i += 2) {
		uint16_t word;
		std::memcpy(&word, *ioHandle + i, 2);
		const uBYTE bigEndian[2] = { uBYTE(word >> 8), uBYTE(word) };
		std::memcpy(*ioHandle + i, bigEndian, 2);
	}
}

void PutRowCount(PictBytesWriter& ioWriter, std::vector<uBYTE>& ioBytes, size_t inCount, bool inWord)
{
	if (inWord)
		ioWriter.W(uint16_t(inCount));
	else
		ioBytes.push_back(uBYTE(inCount));
}

} // namespace

HENHMETAFILE VPictureQDBridge::CreateEMFFromPicHandle(char** inPict) const
{
	const std::vector<uBYTE> picture = BigEndianPicture(inPict);
	ulmo::VRect frame;
	if (picture.empty() || !GetPictureFrame(picture.data(), picture.size(), frame))
		return nullptr;
	const double width = frame.GetWidth(), height = frame.GetHeight();
	// The frame in hundredths of millimetres from the screen's size and resolution, truncated.
	const double perPixel = 2540.0 / kScreenDPI;
	const RECT emfFrame { 0, 0, LONG(width * perPixel), LONG(height * perPixel) };
	VEmfGraphicContext recorder(LONG(width), LONG(height), kScreenDPI, &emfFrame);
	recorder.ClipRect(ulmo::VRect { 0, 0, width, height });
	if (DrawPicture(picture.data(), picture.size(), recorder, ulmo::VRect { 0, 0, width, height }) != ulmo::VE_OK)
		return nullptr;
	const std::vector<uint8_t> bytes = recorder.Finish();
	return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

HENHMETAFILE VPictureQDBridge::CreateEMFFromPictureData(const ulmo::VPictureData& inData) const
{
	if (inData.GetCodec() != &GetPICTCodec())
		return nullptr;
	ulmo::VPicture picture;
	picture.EncapsulateBlob(inData.GetBytes().data(), inData.GetBytes().size());
	char** handle = picture.GetPicHandle(false);
	if (!handle)
		return nullptr;
	// The data's header words are big-endian: into the machine's order, as handles keep them.
	SwapHeaderWords(handle);
	HENHMETAFILE metafile = CreateEMFFromPicHandle(handle);
	DisposeHandle(handle);
	return metafile;
}

char** VPictureQDBridge::CreatePicHandleFromDIBSection(const DIBSECTION& inSection) const
{
	const LONG width = inSection.dsBm.bmWidth, height = std::abs(inSection.dsBm.bmHeight);
	const LONG rowBytes = inSection.dsBm.bmWidthBytes;
	const WORD depth = inSection.dsBm.bmBitsPixel;
	const bool bottomUp = inSection.dsBmih.biHeight > 0;
	const bool indexed = depth == 2 || depth == 4 || depth == 8, direct = depth == 16 || depth == 24 || depth == 32;
	if (!indexed && !direct && depth != 1) {
		SetLastError(kGdiErrorNotSupported);
		return nullptr;
	}
	if (width <= 0 || height <= 0 || width > kPictMaxSide || height > kPictMaxSide || rowBytes <= 0 || (depth != 1 && !inSection.dsBm.bmBits)) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	// 16-bit rows step by the row bytes rounded up to 4.
	const size_t stride = depth == 16 && rowBytes % 4 ? size_t(rowBytes) + 2 : size_t(rowBytes);
	const size_t pixelBytes = depth == 16 ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : 0;
	if ((direct && stride < size_t(width) * pixelBytes) || (indexed && size_t(rowBytes) * 8 < size_t(width) * depth)) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	const auto* bits = static_cast<const uBYTE*>(inSection.dsBm.bmBits);
	const auto row = [&](LONG inRow) { return bits + stride * size_t(bottomUp ? height - 1 - inRow : inRow); };

	std::vector<uBYTE> bytes;
	PictBytesWriter out(bytes);
	// The header words in the machine's order; the rest big-endian.
	const uint16_t header[5] = { 0, 0, 0, uint16_t(height), uint16_t(width) };
	bytes.resize(10);
	std::memcpy(bytes.data(), header, 10);
	out.W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(uint32_t(width) << 16).L(uint32_t(height) << 16).L(0);
	out.W(0x0001).W(10).Rect(uint16_t(height), uint16_t(width));
	if (indexed) {
		const uint16_t packedRowBytes = uint16_t((rowBytes + 1) & ~1);
		const uint16_t entries = uint16_t(1u << depth);
		out.W(0x0098).W(uint16_t(packedRowBytes | 0x8000)).Rect(uint16_t(height), uint16_t(width));
		out.W(0).W(0).L(0).L(0x00480000).L(0x00480000).W(0).W(depth).W(1).W(depth).L(0).L(0).L(0);
		// The colour table: its entries a grey ramp from white (a DIB section carries none here).
		out.L(0).W(0).W(uint16_t(entries - 1));
		for (uint16_t i = 0; i < entries; ++i) {
			const uint16_t grey = uint16_t(0xFFFF - uint32_t(i) * 0xFFFF / (entries - 1));
			out.W(i).W(grey).W(grey).W(grey);
		}
		out.Rect(uint16_t(height), uint16_t(width)).Rect(uint16_t(height), uint16_t(width)).W(0);
		std::vector<uBYTE> line(packedRowBytes, 0), packed;
		for (LONG y = 0; y < height; ++y) {
			std::memcpy(line.data(), row(y), size_t(rowBytes));
			if (packedRowBytes < 8) {
				bytes.insert(bytes.end(), line.begin(), line.end());
				continue;
			}
			packed.clear();
			PackPictRow(line.data(), line.size(), packed);
			PutRowCount(out, bytes, packed.size(), packedRowBytes > 250);
			bytes.insert(bytes.end(), packed.begin(), packed.end());
		}
	} else if (direct) {
		const uint16_t packedRowBytes = uint16_t(depth == 16 ? width * 2 : width * 4);
		out.W(0x009A).L(0x000000FF).W(uint16_t(packedRowBytes | 0x8000)).Rect(uint16_t(height), uint16_t(width));
		out.W(0).W(depth == 16 ? 1 : 4).L(0).L(0x00480000).L(0x00480000).W(16).W(depth == 16 ? 16 : 32).W(3).W(depth == 16 ? 5 : 8).L(0).L(0).L(0);
		out.Rect(uint16_t(height), uint16_t(width)).Rect(uint16_t(height), uint16_t(width)).W(0);
		std::vector<uBYTE> planes(size_t(width) * 3), packed;
		for (LONG y = 0; y < height; ++y) {
			const uBYTE* source = row(y);
			if (depth == 16) {
				for (LONG x = 0; x < width; ++x)
					out.W(uint16_t(source[2 * x] | source[2 * x + 1] << 8));
				continue;
			}
			for (LONG x = 0; x < width; ++x) {
				const uBYTE* pixel = source + size_t(x) * pixelBytes;
				planes[size_t(x)] = pixel[2];
				planes[size_t(width + x)] = pixel[1];
				planes[size_t(2 * width + x)] = pixel[0];
			}
			packed.clear();
			PackPictRow(planes.data(), planes.size(), packed);
			PutRowCount(out, bytes, packed.size(), packedRowBytes >= 251);
			bytes.insert(bytes.end(), packed.begin(), packed.end());
		}
	}
	if (bytes.size() % 2)
		bytes.push_back(0);
	out.W(0x00FF);
	char** handle = NewHandle(Size(bytes.size()));
	if (!handle)
		return nullptr;
	std::memcpy(*handle, bytes.data(), bytes.size());
	return handle;
}

char** VPictureQDBridge::CreatePicHandleFromHBITMAP(HBITMAP inBitmap) const
{
	ulmo::VImage* image = inBitmap ? inBitmap->fImage.Get() : nullptr;
	return image ? CreatePicHandleFromDIBSection(SectionOfImage(*image)) : nullptr;
}

char** VPictureQDBridge::CreatePicHandleFromPicture(const ulmo::VPicture& inPicture, const ulmo::VPictureDrawingSettings* inSettings) const
{
	const ulmo::VPictureDrawingSettings settings = inSettings ? *inSettings : inPicture.GetSettings();
	const ulmo::VPictureData* data = inPicture.GetData();
	if (inPicture.GetComposition() == ulmo::PC_NONE && data && data->IsMacPicture() && settings.GetMatrix().IsIdentity()) {
		const std::vector<uBYTE>& bytes = data->GetBytes();
		char** handle = NewHandle(Size(bytes.size()));
		if (!handle)
			return nullptr;
		std::memcpy(*handle, bytes.data(), bytes.size());
		SwapHeaderWords(handle);
		return handle;
	}
	ulmo::VPicture drawn(inPicture);
	drawn.SetSettings(settings);
	double width = 0, height = 0;
	if (!drawn.GetNaturalSize(width, height)) {
		ulmo::vThrowError(ulmo::VE_PICTURE_UNKNOWN_FORMAT);
		return nullptr;
	}
	const ulmo::sLONG pixelsWide = ulmo::sLONG(std::ceil(width)), pixelsHigh = ulmo::sLONG(std::ceil(height));
	if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > kPictMaxSide || pixelsHigh > kPictMaxSide || !ulmo::VImage::FitsLimits(pixelsWide, pixelsHigh)) {
		ulmo::vThrowError(ulmo::VE_PICTURE_TOO_LARGE);
		return nullptr;
	}
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(pixelsWide, pixelsHigh, ulmo::kWhiteColor);
	if (!image)
		return nullptr;
	{
		ulmo::VImageGraphicContext context(*image);
		if (!context.DrawPicture(drawn, ulmo::VRect::FromSize(0, 0, width, height)))
			return nullptr;
	}
	return CreatePicHandleFromDIBSection(SectionOfImage(*image));
}

bool VPictureQDBridge::DrawPictureData(ulmo::VGraphicContext& ioContext, const ulmo::VPictureData& inData, const ulmo::VRect& inRect, bool inTransparent, bool inTiled) const
{
	if (!inData.IsMacPicture())
		return false;
	const std::vector<uBYTE>& bytes = inData.GetBytes();
	ulmo::VRect frame;
	if (!GetPictureFrame(bytes.data(), bytes.size(), frame)) {
		ulmo::vThrowError(ulmo::VE_PICTURE_BAD_DATA);
		return false;
	}
	if (inRect.IsEmpty())
		return true;
	const auto play = [&](const ulmo::VRect& inInto) { return DrawPicture(bytes.data(), bytes.size(), ioContext, inInto, true, inTransparent) == ulmo::VE_OK; };
	if (!inTiled)
		return play(inRect);
	constexpr int kMaxTiles = 4096; // a tiny picture in a large area
	const double width = frame.GetWidth(), height = frame.GetHeight();
	bool whole = true;
	int tiles = 0;
	ioContext.SaveState();
	ioContext.ClipRect(inRect);
	for (double top = inRect.fTop; top < inRect.fBottom && whole && tiles < kMaxTiles; top += height)
		for (double left = inRect.fLeft; left < inRect.fRight && whole && tiles < kMaxTiles; left += width, ++tiles)
			whole = play(ulmo::VRect::FromSize(left, top, width, height));
	ioContext.RestoreState();
	return whole;
}

VPictureQDBridge::~VPictureQDBridge()
{
	if (ulmo::VPictureData::sQDBridge == this)
		ulmo::VPicture::InitQDBridge(nullptr);
}

const VPictureQDBridge& GetPictureQDBridge()
{
	static const VPictureQDBridge sBridge;
	return sBridge;
}

namespace {

const bool sBridgeInstalled = [] {
	ulmo::VPicture::InitQDBridge(&GetPictureQDBridge());
	return true;
}();

} // namespace
