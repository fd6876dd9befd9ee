// Character attributes set over a range of untrusted span text: never a crash or a leak, and
// the attributes set read back over that range.
#include "platform/scribe/VSpanTextContent.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 3 || size > 16384)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	// The first two bytes pick the range, the third the attributes.
	const ulmo::sLONG start = data[0] % 64, end = start + data[1] % 64;
	VDocCharacterStyle style;
	style.fBold = (data[2] & 1) != 0;
	style.fItalic = (data[2] & 2) != 0;
	style.fFontSize = 8 + data[2] % 16;
	ulmo::VString text(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
	if (!SetSpanTextAttributes(text, start, end, style, kDocStyleBold | kDocStyleItalic | kDocStyleFontSize))
		return 0;
	VSpanTextContent content;
	if (!content.Read(text))
		__builtin_trap();
	const ulmo::sLONG length = content.GetLength();
	if (start >= std::min(end, length))
		return 0;
	ulmo::uLONG mixed = 0;
	const VDocCharacterStyle read = content.GetStyleOfRange(start, end, mixed);
	if ((mixed & (kDocStyleBold | kDocStyleItalic)) != 0 || read.fBold != style.fBold || read.fItalic != style.fItalic)
		__builtin_trap();
	return 0;
}
