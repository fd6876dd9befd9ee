/*
 * Wraps one compressed image in a version 2 Mac picture, and answers for the QuickTime layer's
 * exporters and version. CompressPictureFileWithSettings decodes the picture behind a 512-byte
 * header and hands the image to CompressPictureData, which compresses the pixels first, since the
 * opcode's length and the image description need the data's size, and then writes header, opcode,
 * description and data in that order. Both empty their output first and fill it only once
 * compression has succeeded. The version and the opcode callback change together under one mutex,
 * in InitQuickTime and TerminateQuickTime.
 */
#include "platform/emulation/QuickTimeCompression.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickTimeImageOpcode.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

using namespace ulmo;

namespace {

constexpr uint32_t MakeType(const char (&inText)[5])
{
	// The first character goes into the top byte: "raw " gives 0x72617720. The uBYTE casts keep a
	// character above 0x7F from sign-extending over the others.
	return (uint32_t(uBYTE(inText[0])) << 24) | (uint32_t(uBYTE(inText[1])) << 16) | (uint32_t(uBYTE(inText[2])) << 8) | uBYTE(inText[3]);
}

constexpr uint32_t kCompressorJPEG = MakeType("jpeg");
constexpr uint32_t kCompressorRaw = MakeType("raw ");
constexpr size_t kFileHeaderSize = 512;
constexpr size_t kDescriptionSize = 86;

// The image's pixels as the 'raw ' compressor keeps them: rows of 32-bit pixels, a pad byte
// then red, green and blue, over white.
void WriteRawPixels(const VImage& inImage, std::vector<uBYTE>& outBytes)
{
	outBytes.reserve(outBytes.size() + size_t(inImage.GetWidth()) * size_t(inImage.GetHeight()) * 4);
	for (sLONG y = 0; y < inImage.GetHeight(); ++y) {
		const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * size_t(inImage.GetStride()));
		for (sLONG x = 0; x < inImage.GetWidth(); ++x) {
			// The share of white that shows through the pixel. With premultiplied components, none
			// above the alpha, the sums stay within 255: 0x80400000 has 127 uncovered and gives
			// the bytes 0, 191, 127, 127.
			const uint32_t pixel = row[x], uncovered = 255 - (pixel >> 24);
			outBytes.insert(outBytes.end(), { 0, uBYTE(((pixel >> 16) & 0xFF) + uncovered), uBYTE(((pixel >> 8) & 0xFF) + uncovered), uBYTE((pixel & 0xFF) + uncovered) });
		}
	}
}

// The compressor's data for the image.
VError CompressImage(const VImage& inImage, const VQTSpatialSettings& inSettings, std::vector<uBYTE>& outData)
{
	outData.clear();
	if (inSettings.fCodecType == kCompressorRaw) {
		WriteRawPixels(inImage, outData);
		return VE_OK;
	}
	if (inSettings.fCodecType != kCompressorJPEG)
		return vThrowError(VE_PICTURE_NO_COMPRESSOR);
	// Scales the quality to a fraction of 1, with a floor of 10: 512 gives 0.5, 1024 gives 1.0,
	// and 0 is raised to 10, about 0.01.
	const double quality = double(std::clamp<uint32_t>(inSettings.fSpatialQuality, 10, 1024)) / 1024;
	return VPictureCodec::GetJPEGCodec().EncodeWithQuality(inImage, quality, outData);
}

// The image description of the compressed data: 86 bytes, then the data.
void WriteImageDescription(PictBytesWriter& ioPict, uint32_t inCodecType, uint16_t inWidth, uint16_t inHeight, uint32_t inQuality, size_t inDataSize, std::vector<uBYTE>& ioBytes)
{
	ioPict.L(kDescriptionSize).L(inCodecType).L(0).W(0).W(0); // size, type, reserved, data reference
	ioPict.W(0).W(0).L(0).L(0).L(inQuality);                   // version, revision, vendor, temporal and spatial quality
	ioPict.W(inWidth).W(inHeight).L(0x00480000).L(0x00480000);  // width, height, 72 dpi each way
	ioPict.L(uint32_t(inDataSize)).W(1);                       // data size, frame count
	const std::string_view name = inCodecType == kCompressorJPEG ? "Photo - JPEG" : "None";
	// The name is a Pascal string in a 32-byte field: a length byte, the characters, then zeros,
	// so "None" takes 5 bytes and 27 zeros. ioBytes must be the vector ioPict appends to, or the
	// name would land outside the description.
	ioBytes.push_back(uBYTE(name.size()));
	ioBytes.insert(ioBytes.end(), name.begin(), name.end());
	ioPict.Zeros(31 - name.size());
	ioPict.W(inCodecType == kCompressorJPEG ? 24 : 32).W(0xFFFF); // depth, no colour table
}

} // namespace

VQTSpatialSettings VQTSpatialSettings::FromRecord(const uBYTE* inBytes, size_t inCount)
{
	// The size must match exactly, as longAt does no bounds check of its own. The fields lie at 0,
	// 4, 8 and 10; depth bytes 00 18 read as 24.
	if (!inBytes || inCount != kRecordSize)
		return VQTSpatialSettings();
	const auto longAt = [inBytes](size_t inAt) { return (uint32_t(inBytes[inAt]) << 24) | (uint32_t(inBytes[inAt + 1]) << 16) | (uint32_t(inBytes[inAt + 2]) << 8) | inBytes[inAt + 3]; };
	return VQTSpatialSettings(longAt(0), longAt(4), int16_t((inBytes[8] << 8) | inBytes[9]), longAt(10));
}

void VQTSpatialSettings::SaveToBag(VValueBag& ioBag, VString& outKind) const
{
	// The type goes out as its four characters, high byte first. fCodec has no entry in the bag.
	const char type[5] = { char(fCodecType >> 24), char(fCodecType >> 16), char(fCodecType >> 8), char(fCodecType), 0 };
	VString codecType;
	codecType.FromBlock(type, 4, VTC_MacOSAnsi);
	ioBag.SetString("codec_type", codecType);
	ioBag.SetLong("depth", fDepth);
	ioBag.SetLong("spatial_quality", sLONG(fSpatialQuality));
	outKind = VString("qt_spatial_settings");
}

VError CompressPictureData(const VImage& inImage, const VQTSpatialSettings& inSettings, std::vector<uBYTE>& outPict)
{
	outPict.clear();
	const sLONG width = inImage.GetWidth(), height = inImage.GetHeight();
	// The picture's rectangles hold signed 16-bit coordinates, so 32767 is the longest side that
	// can be written.
	if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF)
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	std::vector<uBYTE> data;
	if (VError error = CompressImage(inImage, inSettings, data); error != VE_OK)
		return error;
	const uint16_t w = uint16_t(width), h = uint16_t(height);
	PictBytesWriter pict(outPict);
	// Size word (0: the data's), frame, version 2 and its extended header at 72 dpi.
	pict.W(0).Rect(h, w).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFE0000).L(0x00480000).L(0x00480000).Rect(h, w).L(0);
	pict.W(0x0001).W(10).Rect(h, w); // the clip region: the frame
	// The compressed image: its opcode and length, then version, the identity matrix, no matte,
	// copy mode, the source rectangle, accuracy and no mask.
	const size_t length = 68 + kDescriptionSize + data.size();
	// The length counts the 68 fixed bytes, the 86-byte description and the data, but not the pad
	// byte after them: 1001 bytes of data give 1155.
	pict.W(0x8200).L(uint32_t(length));
	pict.W(0).L(0x00010000).L(0).L(0).L(0).L(0x00010000).L(0).L(0).L(0).L(0x40000000);
	pict.L(0).Rect(0, 0).W(0x0040).Rect(h, w).L(0).L(0);
	WriteImageDescription(pict, inSettings.fCodecType, w, h, inSettings.fSpatialQuality, data.size(), outPict);
	outPict.insert(outPict.end(), data.begin(), data.end());
	// Version 2 opcodes start at even offsets. 212 bytes come before the data, so an odd data size
	// needs this byte for the end opcode to be found.
	if (outPict.size() & 1)
		outPict.push_back(0);
	pict.W(0x00FF);
	// The size word holds the low 16 bits of the picture's size.
	outPict[0] = uBYTE(outPict.size() >> 8);
	outPict[1] = uBYTE(outPict.size());
	return VE_OK;
}

VError CompressPictureFileWithSettings(const std::vector<uBYTE>& inFile, const VQTSpatialSettings& inSettings, std::vector<uBYTE>& outFile)
{
	outFile.clear();
	// A file of just the header is refused too. inFile and outFile must be different vectors,
	// since the output is cleared before the input is read.
	if (inFile.size() <= kFileHeaderSize)
		return vThrowError(VE_PICTURE_TRUNCATED);
	const uBYTE* picture = inFile.data() + kFileHeaderSize;
	const size_t size = inFile.size() - kFileHeaderSize;
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(picture, size);
	if (!codec)
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	VRefPtr<VImage> image;
	if (VError error = codec->Decode(picture, size, image); error != VE_OK)
		return error;
	std::vector<uBYTE> compressed;
	if (VError error = CompressPictureData(*image, inSettings, compressed); error != VE_OK)
		return error;
	outFile.assign(inFile.begin(), inFile.begin() + kFileHeaderSize);
	outFile.insert(outFile.end(), compressed.begin(), compressed.end());
	return VE_OK;
}

std::vector<VQT_IEComponentInfo> ListQuickTimeComponents(uint32_t inComponentType)
{
	struct Exporter {
		std::string_view fCodec; // the codec's name
		uint32_t fComponentSubType;
		const char* fName;
	};
	static constexpr Exporter kExporters[] = {
		{ "png", MakeType("PNGf"), "PNG" }, { "jpeg", MakeType("JPEG"), "JPEG" }, { "gif", MakeType("GIFf"), "GIF" },
		{ "tiff", MakeType("TIFF"), "TIFF" }, { "bmp", MakeType("BMPf"), "BMP" }, { "webp", MakeType("WEBP"), "WebP" },
		{ "jpeg2000", MakeType("jp2 "), "JPEG 2000" }, { "pict", MakeType("PICT"), "PICT" },
	};
	std::vector<VQT_IEComponentInfo> exporters;
	if (inComponentType != MakeType("grex"))
		return exporters;
	const std::vector<const VPictureCodec*> codecs = VPictureCodecFactory::GetCodecList(false);
	// The result follows the table's order, not the codec list's. A codec whose name has no row
	// here is not offered.
	for (const Exporter& exporter : kExporters) {
		const bool present = std::any_of(codecs.begin(), codecs.end(), [&](const VPictureCodec* inCodec) { return inCodec->GetName() == exporter.fCodec; });
		if (present)
			exporters.push_back({ exporter.fComponentSubType, exporter.fName });
	}
	return exporters;
}

namespace {

// QuickTime 7.6.9's number for the selector 'qtim': the layer answers as it.
constexpr int32_t kQuickTimeLayerVersion = 0x07698000;

// -1 stands for a layer that is not started. Atomic so that GetQuickTimeVersion can read it
// without taking the mutex.
std::atomic<int32_t> sQuickTimeVersion { -1 };
std::mutex sQuickTimeMutex;

} // namespace

bool InitQuickTime()
{
	std::lock_guard lock(sQuickTimeMutex);
	// Only the first call installs the callback; later ones find the version set. Once
	// TerminateQuickTime has put -1 back, the layer can be started again.
	if (sQuickTimeVersion.load() < 0) {
		sQuickTimeVersion.store(kQuickTimeLayerVersion);
		InstallQuickTimeOpcodeCallback(kQuickTimeLayerVersion);
	}
	return sQuickTimeVersion.load() > 0;
}

void TerminateQuickTime()
{
	std::lock_guard lock(sQuickTimeMutex);
	InstallQuickTimeOpcodeCallback(0);
	sQuickTimeVersion.store(-1);
}

int32_t GetQuickTimeVersion() { return sQuickTimeVersion.load(); }
