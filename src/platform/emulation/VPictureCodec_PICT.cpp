/*
 * Reads and writes PICT data for the picture layer, and registers one shared codec instance during
 * static initialisation. Decoding measures the frame first, so bad or oversized pictures are
 * refused before anything is rendered. Writing has two routes: Encode builds the opcode stream
 * from a bitmap, while EncodeToBlob copies the bridge's handle, or defers to the base codec when
 * there is no bridge. EncodeToFile wraps whatever EncodeToBlob produced.
 */
#include "platform/emulation/VPictureCodec_PICT.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

// Reaches just past the last word ValidateData reads, at offset 16.
constexpr size_t kPictHeaderBytes = 18;
constexpr size_t kPictFileHeaderBytes = 512;

// Big-endian read without a bounds check: the caller guarantees inAt + 1 is inside the data.
uint16_t Word(const uBYTE* inData, size_t inAt) { return uint16_t((inData[inAt] << 8) | inData[inAt + 1]); }

} // namespace

bool VPictureCodec_PICT::ValidateData(const void* inBytes, VSize inCount) const
{
	const auto* data = static_cast<const uBYTE*>(inBytes);
	if (!data || inCount < kPictHeaderBytes)
		return false;
	// The version follows the size word and the 8-byte frame, hence offset 10.
	return Word(data, 10) == 0x1101 || (Word(data, 10) == 0x0011 && Word(data, 12) == 0x02FF && (Word(data, 16) == 0xFFFF || Word(data, 16) == 0xFFFE));
}

VError VPictureCodec_PICT::ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const
{
	VRect frame;
	if (!GetPictureFrame(static_cast<const uBYTE*>(inBytes), inCount, frame))
		return vThrowError(VE_PICTURE_BAD_DATA);
	outWidth = sLONG(frame.GetWidth());
	outHeight = sLONG(frame.GetHeight());
	return VE_OK;
}

VError VPictureCodec_PICT::Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const
{
	sLONG width = 0, height = 0;
	if (VError error = ReadDimensions(inBytes, inCount, width, height); error != VE_OK)
		return error;
	if (!VImage::FitsLimits(width, height))
		return vThrowError(VE_PICTURE_TOO_LARGE);
	outImage = RenderPicture(static_cast<const uBYTE*>(inBytes), inCount);
	return outImage ? VE_OK : vThrowError(VE_PICTURE_BAD_DATA);
}

VError VPictureCodec_PICT::Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const
{
	const sLONG width = inImage.GetWidth(), height = inImage.GetHeight();
	if (width > 0x3FFF / 4 * 4 || height > 0x7FFF)
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	const uint16_t w = uint16_t(width), h = uint16_t(height);
	const uint16_t rowBytes = uint16_t(w * 4);
	outBytes.clear();
	PictBytesWriter pict(outBytes);
	// The leading size word stays 0. With the frame after it, 0x0011 lands at offset 10 and 0xFFFF
	// at 16, where ValidateData looks for them.
	pict.W(0).Rect(h, w).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF);
	pict.L(0).L(0).L(uint32_t(w) << 16).L(uint32_t(h) << 16).L(0); // left, top, right, bottom; reserved
	// A rectangular clip region: its size, 10, counts itself and the 8-byte rectangle.
	pict.W(0x0001).W(10).Rect(h, w);
	pict.W(0x009A).L(0xFF).W(0x8000 | rowBytes).Rect(h, w).W(0).W(4).L(0).L(0x00480000).L(0x00480000);
	pict.W(16).W(32).W(3).W(8).L(0).L(0).L(0).Rect(h, w).Rect(h, w).W(0);
	// One row as three consecutive planes without alpha: for two pixels, R0 R1 G0 G1 B0 B1.
	std::vector<uBYTE> planes(size_t(w) * 3), packed;
	for (sLONG y = 0; y < height; ++y) {
		const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * size_t(inImage.GetStride()));
		for (sLONG x = 0; x < width; ++x) {
			// Premultiplied over white: each component plus the part alpha leaves uncovered.
			const uint32_t pixel = row[x], uncovered = 255 - (pixel >> 24);
			// Cannot exceed 255, since a premultiplied component is at most its alpha: alpha 128
			// and red 64 give 64 + 127 = 191.
			planes[size_t(x)] = uBYTE(((pixel >> 16) & 0xFF) + uncovered);
			planes[size_t(w) + size_t(x)] = uBYTE(((pixel >> 8) & 0xFF) + uncovered);
			planes[2 * size_t(w) + size_t(x)] = uBYTE((pixel & 0xFF) + uncovered);
		}
		packed.clear();
		PackPictRow(planes.data(), planes.size(), packed);
		// The packed length takes a word once rowBytes passes 250, so 62 pixels (248) use a byte
		// and 63 (252) a word.
		if (rowBytes > 250)
			pict.W(uint16_t(packed.size()));
		else
			outBytes.push_back(uBYTE(packed.size()));
		outBytes.insert(outBytes.end(), packed.begin(), packed.end());
	}
	// Version 2 opcodes start at even offsets, and the packed rows may end on an odd one.
	if (outBytes.size() & 1)
		outBytes.push_back(0);
	pict.W(0x00FF);
	return VE_OK;
}

VError VPictureCodec_PICT::EncodeToBlob(const VPicture& inPicture, double inQuality, std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	if (inPicture.IsEmpty())
		return VE_OK;
	if (!VPictureData::sQDBridge)
		return VPictureCodec::EncodeToBlob(inPicture, inQuality, outBytes);
	// Installed before the bridge call so that an error raised there can be returned instead of
	// the generic one.
	StErrorContextInstaller errors;
	char** handle = VPictureData::sQDBridge->CreatePicHandleFromPicture(inPicture, &inPicture.GetSettings());
	if (!handle)
		return errors.GetLastError() != VE_OK ? errors.GetLastError() : vThrowError(VE_PICTURE_CANNOT_ENCODE);
	// The bytes must be copied before the handle, owned here, is disposed of.
	outBytes.assign(reinterpret_cast<const uBYTE*>(*handle), reinterpret_cast<const uBYTE*>(*handle) + GetHandleSize(handle));
	DisposeHandle(handle);
	// The header words big-endian, as the data keeps them.
	for (size_t i = 0; i + 1 < outBytes.size() && i < 10; i += 2) {
		uint16_t word;
		std::memcpy(&word, outBytes.data() + i, 2);
		// Only the size and the four frame coordinates are converted: 300, held as 2C 01 on a
		// little-endian processor, becomes 01 2C.
		outBytes[i] = uBYTE(word >> 8);
		outBytes[i + 1] = uBYTE(word);
	}
	return VE_OK;
}

VError VPictureCodec_PICT::EncodeToFile(const VPicture& inPicture, double inQuality, const VFile& inFile) const
{
	std::vector<uBYTE> pict;
	if (VError error = EncodeToBlob(inPicture, inQuality, pict); error != VE_OK)
		return error;
	// An empty picture encodes successfully to no bytes, but a file of only the zero header would
	// be useless.
	if (pict.empty())
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	std::vector<uBYTE> file(kPictFileHeaderBytes, 0);
	file.insert(file.end(), pict.begin(), pict.end());
	return WriteFileContent(inFile, file);
}

const VPictureCodec_PICT& GetPICTCodec()
{
	// Built on first call, so the registration below can use it during static initialisation.
	static const VPictureCodec_PICT sCodec;
	return sCodec;
}

namespace {

const bool sPICTCodecRegistered = [] {
	VPictureCodecFactory::RegisterCodec(GetPICTCodec(), { "pict", "pct", "pic" }, { "com.apple.pict", "image/x-pict", "image/x-macpict" });
	return true;
}();

} // namespace
