#pragma once

// The tags, sizes and little helpers shared by the archive's writer, reader and stream layers.
// A tag is stored as a little-endian 32-bit integer, so its letters stand reversed in a file.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ulmo::archive {

constexpr uint32_t kArchiveTag = 0x4650424b; // FPBK
constexpr uint8_t kArchiveVersion = 4;
constexpr uint32_t kListTag = 0x4c495354; // LIST
constexpr uint32_t kFileTag = 0x66696c65; // file
constexpr uint32_t kDataTag = 0x46646174; // Fdat
constexpr uint32_t kSecondTag = 0x4672657a; // Frez
constexpr uint32_t kCompressTag = 0x436f6d70; // Comp
constexpr uint32_t kGroupTag = 0x52444359; // RDCY
constexpr uint32_t kBlockTag = 0x53434232; // SCB2
constexpr uint32_t kOldBlockTag = 0x5343424b; // SCBK
constexpr uint32_t kInterlaceTag = 0x494e5452; // INTR
constexpr uint32_t kSegmentTag = 0x424b3037; // BK07

// One buffer of this size carries file bytes in both directions.
constexpr size_t kFileBufferSize = 1048576;
// The longest entry text read back, in UTF-16 units: a path, never a length to trust.
constexpr int32_t kMaxEntryTextUnits = 32768;

constexpr size_t kDigestSize = 16;

inline uint32_t LoadLE32(const uint8_t* inBytes)
{
	uint32_t value;
	std::memcpy(&value, inBytes, sizeof(value));
	return value;
}

inline void StoreLE32(uint8_t* outBytes, uint32_t inValue)
{
	std::memcpy(outBytes, &inValue, sizeof(inValue));
}

// A tag as written on either kind of machine.
inline bool IsTag(uint32_t inValue, uint32_t inTag)
{
	return inValue == inTag || inValue == SwapLong(inTag);
}

// MD5 of the bytes; false only when the digest library failed.
bool DigestMD5(const void* inBytes, size_t inLength, uint8_t outDigest[kDigestSize]);

// Reads exactly inCount bytes from a stream that may end: an end before any byte is
// VE_STREAM_EOF, an end part-way VE_UNEXPECTED_ARCHIVE_DATA.
[[nodiscard]] VError ReadWhole(VStream& inStream, void* outBuffer, size_t inCount);

} // namespace ulmo::archive
