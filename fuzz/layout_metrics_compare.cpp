// Two JSON texts (cut at the first NUL) compared as styled documents' page metrics: never a
// crash, a leak or a hang, and the answer the same whichever comes first.
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/scribe/VDocTextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	const std::string_view bytes(reinterpret_cast<const char*>(data), size);
	const size_t cut = bytes.find('\0');
	const std::string_view first = bytes.substr(0, cut), second = cut == std::string_view::npos ? first : bytes.substr(cut + 1);
	ulmo::VJSONValue a, b;
	(void)ulmo::VJSONImporter::ParseUTF8(first, a);
	(void)ulmo::VJSONImporter::ParseUTF8(second, b);
	const bool forward = VDocTextLayout::CompareJSONObjectLayoutMetrics(a.GetObject(), b.GetObject());
	if (forward != VDocTextLayout::CompareJSONObjectLayoutMetrics(b.GetObject(), a.GetObject()))
		__builtin_trap();
	return 0;
}
