#pragma once

// Bytes the backup tests compress and archive: random ones (that do not compress) and text.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace backup_test {

using Bytes = std::vector<uint8_t>;

inline Bytes RandomBytes(size_t inCount, uint32_t inSeed)
{
	std::mt19937 random(inSeed);
	Bytes bytes(inCount);
	for (auto& b : bytes)
		b = uint8_t(random());
	return bytes;
}

} // namespace backup_test
