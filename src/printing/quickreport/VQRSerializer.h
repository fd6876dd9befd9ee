#pragma once

// The ".qzqr" report file: a big-endian prefix (0x801A and the format kind), then an IFF body
// (kind 2, VQRSerializer_IFF) or the binary body of older versions (VQRSerializer_Legacy,
// read only). A file without the prefix is an older body of version 0. Files come from
// users: every count and size is checked against what is left before it is used.

#include <cstdint>
#include <vector>

namespace ulmo {
class VStream;
}
class VQRDocument;

constexpr uint16_t kQRFileMagic = 0x801A;
constexpr uint16_t kQRFileKindIFF = 2;

class VQRSerializer {
public:
	// Reads the document from the stream (opened and closed here); false when it fails.
	static bool Load(ulmo::VStream& ioStream, VQRDocument& ioDocument, bool inFormulaText = false);
	static bool Save(ulmo::VStream& ioStream, VQRDocument& ioDocument);
	// 2 for the IFF body, the older version otherwise, 0 without prefix (the stream moved back
	// to its start), -1 when the prefix cannot be read.
	static int32_t ReadFileHeader(ulmo::VStream& ioStream);
};

class VQRSerializer_IFF {
public:
	static bool Read(ulmo::VStream& ioStream, VQRDocument& ioDocument, bool inFormulaText);
	static bool Write(ulmo::VStream& ioStream, VQRDocument& ioDocument);
};

// Sizes of the older records.
constexpr int32_t kQRLegacyHeaderSize = 834;
constexpr int32_t kQRLegacyColumnSize = 194;
constexpr int32_t kQRLegacyColumnSizeV0 = 174;
constexpr int32_t kQRLegacyBreakSize = 112;

class VQRSerializer_Legacy {
public:
	static bool Read(ulmo::VStream& ioStream, VQRDocument& ioDocument, int32_t inVersion);
};
