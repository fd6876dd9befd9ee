// The byte-order swapper over untrusted input: the text before the first NUL is a template file,
// the byte after it a template number, the rest the data (its first four bytes also a resource
// type). Reading any text either fails or gives templates; a walk never writes past the data
// and, both ways, gives back the bytes it was given; so does the type dispatch.
#include "resources/ResourceSwapper.h"
#include "resources/VSwapMgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
	const size_t textSize = end ? size_t(end - data) : size;
	VSwapMgr templates;
	if (templates.LoadTemplates(std::string_view(reinterpret_cast<const char*>(data), textSize)) != 0 || textSize + 2 > size)
		return 0;
	const int32_t number = data[textSize + 1];
	const size_t length = size - textSize - 2;
	constexpr size_t kGuard = 16;
	std::vector<uint8_t> bytes(data + textSize + 2, data + size);
	bytes.resize(length + kGuard, 0xA5);
	const std::vector<uint8_t> original = bytes;
	auto guarded = [&]() {
		for (size_t i = length; i < bytes.size(); ++i)
			if (bytes[i] != 0xA5)
				std::abort();
	};
	(void)templates.Swap(number, bytes.data(), length, true, nullptr);
	guarded();
	(void)templates.Swap(number, bytes.data(), length, false, nullptr);
	if (bytes != original)
		std::abort();
	if (length >= 4) {
		const ulmo::uLONG type = (ulmo::uLONG(bytes[0]) << 24) | (ulmo::uLONG(bytes[1]) << 16) | (ulmo::uLONG(bytes[2]) << 8) | ulmo::uLONG(bytes[3]);
		const bool known = SwapResourceData(true, type, ulmo::sLONG(length - 4), bytes.data() + 4);
		guarded();
		if (SwapResourceData(false, type, ulmo::sLONG(length - 4), bytes.data() + 4) != known || bytes != original)
			std::abort();
	}
	return 0;
}
