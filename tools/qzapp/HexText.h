#pragma once

// Bytes as lower-case hexadecimal and back, as the client tools print and take them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qzapp {

inline std::string HexOf(const void* inData, size_t inLength)
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text;
	const auto* bytes = static_cast<const uint8_t*>(inData);
	for (size_t i = 0; i < inLength; ++i) {
		text += kDigits[bytes[i] >> 4];
		text += kDigits[bytes[i] & 15];
	}
	return text;
}

// False for an odd count of digits or a character that is no hexadecimal digit.
inline bool BytesOfHex(const std::string& inHex, std::vector<uint8_t>& outBytes)
{
	if (inHex.size() % 2)
		return false;
	for (size_t i = 0; i < inHex.size(); i += 2) {
		char* end = nullptr;
		std::string pair = inHex.substr(i, 2);
		long value = std::strtol(pair.c_str(), &end, 16);
		if (*end || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ')
			return false;
		outBytes.push_back(uint8_t(value));
	}
	return true;
}

} // namespace qzapp
