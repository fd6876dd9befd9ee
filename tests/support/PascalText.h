#pragma once

// A Pascal string (length byte, then at most 255 bytes) of a C++ string, for the calls that
// take one.

#include <cstdint>
#include <cstring>
#include <string>

namespace qztest {

struct Pascal {
	explicit Pascal(const std::string& inText)
	{
		const size_t length = inText.size() < 255 ? inText.size() : 255;
		fBytes[0] = uint8_t(length);
		std::memcpy(fBytes + 1, inText.data(), length);
	}
	operator const unsigned char*() const { return fBytes; }
	unsigned char fBytes[256] = {};
};

} // namespace qztest
