/*
 * Turns the bytes of a saved print settings BLOB into one settings structure, choosing the byte
 * order from the tag and format word. The entry function at the end validates the header, then
 * lets the print record fill the settings if the kind calls for it. If that record has version 0,
 * or the kind is another one, the values come from the header itself and the paper size stays 0.
 * The field reader does no bounds checks, so the sizes must be tested before it is used.
 */
#include "printing/LegacyPrintSettings.h"

#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

constexpr size_t kHeaderSize = 46; // up to the scale's double
constexpr size_t kRecordSize = 0x74; // up to the Windows scale
constexpr sWORD kOlderRecordVersion = 0x400;
constexpr sWORD kOlderLandscape = 869;

// Reads in the BLOB's byte order.
class Fields {
public:
	Fields(const uint8_t* inBytes, bool inBigEndian)
		: fBytes(inBytes)
		, fBig(inBigEndian)
	{}
	uint16_t Word(size_t inAt) const { return fBig ? uint16_t((fBytes[inAt] << 8) | fBytes[inAt + 1]) : uint16_t(fBytes[inAt] | (fBytes[inAt + 1] << 8)); }
	uint8_t Byte(size_t inAt) const { return fBytes[inAt]; }
	sWORD Short(size_t inAt) const { return sWORD(Word(inAt)); }
	// Built from two Words, so the bytes 00 01 00 00 give 0x10000 in big-endian order and 0x100 in
	// little-endian order.
	sLONG Long(size_t inAt) const { return fBig ? sLONG((uint32_t(Word(inAt)) << 16) | Word(inAt + 2)) : sLONG((uint32_t(Word(inAt + 2)) << 16) | Word(inAt)); }
	double Double(size_t inAt) const
	{
		uint8_t bytes[8];
		for (size_t i = 0; i < 8; ++i)
			bytes[i] = fBytes[inAt + (fBig ? 7 - i : i)];
		double value = 0;
		std::memcpy(&value, bytes, 8);
		return value;
	}

private:
	const uint8_t* fBytes;
	bool fBig;
};

sLONG PageOf(sWORD inValue)
{
	// Both values mean an open range and become -1, the settings' mark for "to the end".
	return (inValue == 0 || inValue == 32767) ? -1 : inValue;
}

bool FromRecord(const Fields& inRecord, VLegacyPrintSettings& ioSettings)
{
	sWORD version = inRecord.Short(0x00);
	// Leaves before anything is written, so the caller can still fill the untouched settings from
	// the header.
	if (version == 0)
		return false;
	bool older = version < kOlderRecordVersion;
	sLONG scale = inRecord.Short(0x32);
	if (older) {
		// These sizes are in 1/120 inch: 1020 by 1320 becomes 612 by 792 points.
		ioSettings.fPaperWidth = std::round(inRecord.Short(0x1C) * 72.0 / 120.0);
		ioSettings.fPaperHeight = std::round(inRecord.Short(0x1A) * 72.0 / 120.0);
		ioSettings.fLandscape = inRecord.Short(0x18) == kOlderLandscape;
	} else {
		ioSettings.fPaperWidth = double(inRecord.Short(0x16) - inRecord.Short(0x12));
		ioSettings.fPaperHeight = double(inRecord.Short(0x14) - inRecord.Short(0x10));
		ioSettings.fLandscape = ioSettings.fPaperHeight < ioSettings.fPaperWidth;
		// The fields beyond the classic record count only when both marker words are present; a
		// scale of 0 there keeps the one read at 0x32.
		if (inRecord.Word(0x52) == 0x120F && inRecord.Word(0x54) == 0xCA1C) {
			if (inRecord.Short(0x72) != 0)
				scale = inRecord.Short(0x72);
			sWORD code = inRecord.Short(0x66);
			if ((inRecord.Byte(0x5E) & 0x2) && code >= 1 && code <= 118)
				ioSettings.fWindowsPaperCode = code;
		}
	}
	if (ioSettings.fPaperWidth <= 0 || ioSettings.fPaperHeight <= 0)
		ioSettings.fPaperWidth = ioSettings.fPaperHeight = 0;
	ioSettings.fScale = scale;
	ioSettings.fFirstPage = inRecord.Short(0x3E);
	ioSettings.fLastPage = PageOf(inRecord.Short(0x40));
	ioSettings.fCopies = inRecord.Short(0x42);
	return true;
}

} // namespace

ErrorOr<VLegacyPrintSettings> ConvertLegacyPrintSettings(const void* inBytes, size_t inSize)
{
	const uint8_t* bytes = static_cast<const uint8_t*>(inBytes);
	if (!bytes || inSize <= 8)
		return VFailure(VE_UNKNOWN_ERROR);
	bool bigTag = std::memcmp(bytes, "PSQz", 4) == 0;
	if (!bigTag && std::memcmp(bytes, "zQSP", 4) != 0)
		return VFailure(VE_UNKNOWN_ERROR);
	uint32_t format = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16) | (uint32_t(bytes[7]) << 24);
	VLegacyPrintSettings settings;
	if (format != 0x100 && format != 0x10000) {
		settings.fCurrentFormat = true;
		return settings;
	}
	// Written on a big-endian machine: the tag in its order and the format word reversed.
	const bool big = bigTag && format == 0x100;
	if (inSize < kHeaderSize)
		return VFailure(VE_UNKNOWN_ERROR);
	Fields header(bytes, big);
	sWORD kind = header.Short(22);
	sLONG offset = header.Long(8);
	// Subtracting from the size, at least 46 here, avoids overflow from a huge offset. With offset
	// 38 the BLOB needs 8 + 38 + 116 = 162 bytes.
	bool recordFits = offset >= 0 && size_t(offset) <= inSize - 8 && inSize - 8 - size_t(offset) >= kRecordSize;
	// Kinds 0 and 1 carry the settings in the record (a record of version 0 is none).
	if (kind == 0 || kind == 1) {
		if (!recordFits)
			return VFailure(VE_UNKNOWN_ERROR);
		if (FromRecord(Fields(bytes + 8 + offset, big), settings)) {
			// Kind 1 takes its copies from the header, replacing the record's count.
			if (kind == 1)
				settings.fCopies = header.Long(24);
			return settings;
		}
	}
	settings.fCopies = header.Long(24);
	settings.fScale = double(float(header.Double(38)));
	settings.fLandscape = header.Short(36) != 1;
	settings.fFirstPage = header.Long(28);
	settings.fLastPage = header.Long(32);
	return settings;
}
