#pragma once

// Language values with their kinds in two binary forms, both big-endian:
// - the variable document: per value a record (its kind byte and a zero byte, then a body by
//   kind), then the end record (kind 5, no body);
// - the channel stream: per value a tag byte, a length (2 or 4 bytes by tag) and the data; to
//   a serial port the length and the data go as hexadecimal text (two characters a byte, the
//   length counting those characters), the tag as it is.
// Lengths read are checked against what the source holds and kMaxTransferBytes before
// anything is allocated.

#include "values/LanguageValue.h"

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ulmo {
class VFileDesc;
}

// The most a record body or a tagged block may hold.
constexpr size_t kMaxTransferBytes = size_t(64) << 20;

enum class TransferRead {
	kValue, // a value read (for a document: kind 5 is the end record)
	kEnd, // the stream ended, or a tag that is none ended it
	kTooLong, // a length past kMaxTransferBytes or past what the source holds
	kBadData, // a body that is not of its kind's form
	kFailed // the source failed (its error already raised)
};

// --- The variable document
// The record of a value; false for a value without a document form (arrays, pointers, an
// undefined value, which would read as the end). Integers go as long integers, 64-bit ones as
// reals, texts as Unicode texts (a kind 2 text of up to 32,767 bytes as itself).
bool EncodeVariableRecord(const LanguageValue& inValue, std::vector<uint8_t>& outRecord);
[[nodiscard]] ulmo::VError WriteVariableRecord(ulmo::VFileDesc& ioFile, const LanguageValue& inValue);
// Reads one record from the file's position into a cell whose previous content is gone.
// VE_OK with the cell, kind 5 for the end record; VE_STREAM_EOF for a header or length cut
// short, VE_MEMORY_FULL for a body past kMaxTransferBytes or past the file's end,
// VE_STREAM_BAD_DATA for a body or kind the form does not have; on failure the cell is
// undefined.
[[nodiscard]] ulmo::VError ReadVariableRecord(ulmo::VFileDesc& ioFile, LanguageValue& outCell);

// --- The channel stream
// The tag and data of a value; false for a value without a channel form. A text goes with tag
// 4 in the Mac character set when it has at most 32,000 bytes there and loses nothing in it,
// else with tag 17 in UTF-8.
bool EncodeTaggedValue(const LanguageValue& inValue, uint8_t& outTag, std::vector<uint8_t>& outData);
// The length's width in bytes for a tag; 0 for a byte that is no tag.
size_t GetTagLengthWidth(uint8_t inTag);
// The length and data blocks of a tagged value as they go on the channel.
std::vector<uint8_t> MakeTaggedLength(uint8_t inTag, size_t inDataBytes, bool inHex);
std::vector<uint8_t> MakeTaggedData(const std::vector<uint8_t>& inData, bool inHex);
// Reads exactly the count into the vector; false when the source cannot give them (a
// document's end, a time-out).
using TransferByteSource = std::function<bool(size_t inCount, std::vector<uint8_t>& outBytes)>;
// Reads one tagged value: the tag, the length, the data (hexadecimal when inHex). inAvailable
// bounds the data (-1: no bound but kMaxTransferBytes). No tag byte is the end; a source
// failing after the tag is kFailed.
TransferRead ReadTaggedValue(const TransferByteSource& inRead, bool inHex, ulmo::sLONG8 inAvailable, LanguageValue& outCell);
