/*
 * Moves a string's text in from and out to raw byte blocks in a chosen character set. Reading
 * takes a direct path for UTF-8 and hands other sets to the shared converters. Writing measures
 * its optional length prefix and zero terminator in units of the set, sets their space aside
 * first, then converts into what remains.
 */
#include "platform/base/VString.h"

#include "platform/base/VTextConverters.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ulmo {

bool VString::FromBlock(const void* inBuffer, VSize inByteCount, CharSet inCharSet)
{
	// On this path a null buffer reads as zero bytes whatever the count says, and the result is
	// true.
	if (inCharSet == VTC_UTF_8) {
		FromUTF8(static_cast<const char*>(inBuffer), inBuffer ? inByteCount : 0);
		return true;
	}
	return VTextConverters::ConvertToString(inBuffer, inByteCount, inCharSet, *this);
}

namespace {

VSize UnitSize(CharSet inCharSet)
{
	switch (inCharSet) {
		case VTC_UTF_16:
		case VTC_UTF_16_BIGENDIAN:
		case VTC_UTF_16_SMALLENDIAN:
			return 2;
		case VTC_UTF_32:
		case VTC_UTF_32_BIGENDIAN:
		case VTC_UTF_32_SMALLENDIAN:
			return 4;
		default:
			return 1;
	}
}

// Writes a count in one unit of the character set, in its byte order.
void PutUnit(uBYTE* p, VSize inUnitSize, uLONG inValue, CharSet inCharSet)
{
	bool big = inCharSet == VTC_UTF_16_BIGENDIAN || inCharSet == VTC_UTF_32_BIGENDIAN
		|| ((inCharSet == VTC_UTF_16 || inCharSet == VTC_UTF_32) && std::endian::native == std::endian::big);
	for (VSize i = 0; i < inUnitSize; ++i) {
		VSize shift = 8 * (big ? inUnitSize - 1 - i : i);
		p[i] = uBYTE((inValue >> shift) & 0xFF);
	}
}

} // namespace

// Returns the bytes written, prefix and terminator included. With both asked for in UTF-16 and a
// 10-byte buffer, 4 bytes are reserved and 6 are left for text; if all 6 are used, the prefix
// holds 3 and the result is 10.
VSize VString::ToBlock(void* outBuffer, VSize inBufferSize, CharSet inCharSet, bool inWithTrailingZero, bool inWithLengthPrefix) const
{
	if (!outBuffer)
		return 0;
	// A converter of the call's own: nothing else holds it.
	if (!VTextConverters::IsCharSetAvailable(inCharSet))
		return 0;
	VFromUnicodeConverter converter(inCharSet);
	VSize unit = UnitSize(inCharSet);
	VSize reserved = (inWithTrailingZero ? unit : 0) + (inWithLengthPrefix ? unit : 0);
	if (inBufferSize < reserved)
		return 0;
	uBYTE* p = static_cast<uBYTE*>(outBuffer);
	VSize room = inBufferSize - reserved;
	if (inWithLengthPrefix) {
		// The prefix is one unit: it caps the text at 255 bytes, 65535 UTF-16 units.
		VSize maxUnits = unit == 4 ? 0xFFFFFFFFu : (unit == 2 ? 0xFFFFu : 0xFFu);
		room = std::min(room, maxUnits * unit);
	}
	uBYTE* text = p + (inWithLengthPrefix ? unit : 0);
	VSize written = converter.Convert(GetCPointer(), fLength, nullptr, text, room);
	// Written after the conversion because it counts the units actually produced, without the
	// terminator.
	if (inWithLengthPrefix)
		PutUnit(p, unit, uLONG(written / unit), inCharSet);
	VSize total = written + (inWithLengthPrefix ? unit : 0);
	if (inWithTrailingZero) {
		std::memset(p + total, 0, unit);
		total += unit;
	}
	return total;
}

} // namespace ulmo
