// Resource byte order over untrusted bytes, the program's types and the older toolkit's: the first four bytes name the type, the rest are
// the resource. Converting never writes past the resource, and writing back gives the bytes read.
#include "platform/emulation/FlipResource.h"
#include "platform/emulation/FlipResourceByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 4 || size > (1 << 16))
		return 0;
	const ResType type = (ResType(data[0]) << 24) | (ResType(data[1]) << 16) | (ResType(data[2]) << 8) | ResType(data[3]);
	const size_t length = size - 4;
	constexpr size_t kGuard = 16;
	std::vector<uint8_t> bytes(length + kGuard, 0xA5);
	std::memcpy(bytes.data(), data + 4, length);
	const std::vector<uint8_t> original = bytes;
	for (auto flip : { &FlipResource, &FlipResourceByteOrder }) {
		const bool known = flip(true, type, length, bytes.data());
		for (size_t i = length; i < bytes.size(); ++i)
			if (bytes[i] != 0xA5)
				std::abort();
		if (flip(false, type, length, bytes.data()) != known || bytes != original)
			std::abort();
	}
	return 0;
}
