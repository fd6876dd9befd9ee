#pragma once

// QuickTime's picture services, ours over the picture codecs: pictures compressed into Mac
// pictures that hold one QuickTime image (opcode 0x8200: the image description and the
// compressed data), picture files compressed in place, and the graphics exporters offered to
// methods. The compressors are 'jpeg' (JPEG through its codec) and 'raw ' (32-bit pixels as
// they are); any other type is VE_PICTURE_NO_COMPRESSOR.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {
class VImage;
class VString;
class VValueBag;
}

// The spatial compression settings the compressors take: the compressor's four-character type,
// the compressor (0: any of the type), the depth (0: the compressor's own, 24 bits for JPEG, 32
// for raw pixels) and the spatial quality, from 0 (lowest) to 1024 (lossless).
struct VQTSpatialSettings {
	// The settings record as Mac resources keep it: type, compressor, depth, quality, big-endian.
	static constexpr size_t kRecordSize = 14;

	VQTSpatialSettings() = default;
	VQTSpatialSettings(uint32_t inCodecType, uint32_t inCodec, int16_t inDepth, uint32_t inSpatialQuality)
		: fCodecType(inCodecType), fCodec(inCodec), fDepth(inDepth), fSpatialQuality(inSpatialQuality)
	{}
	// From a settings record; all zero when the bytes are not one (another size).
	static VQTSpatialSettings FromRecord(const ulmo::uBYTE* inBytes, size_t inCount);

	// The bag form: "codec_type" (four characters), "depth" and "spatial_quality"; outKind is
	// the element name the bag goes under ("qt_spatial_settings").
	void SaveToBag(ulmo::VValueBag& ioBag, ulmo::VString& outKind) const;

	uint32_t fCodecType = 0;
	uint32_t fCodec = 0;
	int16_t fDepth = 0;
	uint32_t fSpatialQuality = 0;
};

// The image compressed with the settings into a version 2 Mac picture of the image's size
// holding one compressed-image opcode (no 512-byte file header).
[[nodiscard]] ulmo::VError CompressPictureData(const ulmo::VImage& inImage, const VQTSpatialSettings& inSettings, std::vector<ulmo::uBYTE>& outPict);

// A Mac picture file's bytes (its 512-byte header, then the picture) with their picture
// compressed by the settings: the file as it is written back. Any picture file the codecs read
// is taken; its header is kept.
[[nodiscard]] ulmo::VError CompressPictureFileWithSettings(const std::vector<ulmo::uBYTE>& inFile, const VQTSpatialSettings& inSettings, std::vector<ulmo::uBYTE>& outFile);

// A graphics exporter: its subtype (the format's Mac file type) and name.
struct VQT_IEComponentInfo {
	uint32_t fComponentSubType = 0;
	std::string fName;
};

// The components of the type: graphics exporters ('grex') for every format a codec writes;
// none for another type.
std::vector<VQT_IEComponentInfo> ListQuickTimeComponents(uint32_t inComponentType);

// The layer started when a database opens (once; later calls answer the same): its version is
// stored and the picture player's QuickTime image opcodes go to QuickTime's callback
// (InstallQuickTimeOpcodeCallback). True when QuickTime is available.
bool InitQuickTime();
// The callback taken back and the version -1 again.
void TerminateQuickTime();
// -1 before InitQuickTime, else the layer's version.
int32_t GetQuickTimeVersion();
