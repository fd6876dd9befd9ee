#pragma once

// LHA archives of -lh5- members for the lhasa checks: level-0 headers (size, checksum, method,
// stored and original sizes, time, attribute, level, name, CRC-16 of the original bytes).

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

inline uint16_t LhaCRC16(const std::vector<uint8_t>& inBytes)
{
	uint16_t crc = 0;
	for (uint8_t b : inBytes) {
		crc ^= b;
		for (int i = 0; i < 8; ++i)
			crc = uint16_t((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
	}
	return crc;
}

// Appends one member: inPacked is the -lh5- bit stream of inOriginal.
inline void AppendLh5Member(std::vector<uint8_t>& ioArchive, const std::string& inName, const std::vector<uint8_t>& inOriginal, const std::vector<uint8_t>& inPacked)
{
	std::vector<uint8_t> header;
	auto le32 = [&](uint32_t v) {
		for (int i = 0; i < 4; ++i)
			header.push_back(uint8_t(v >> (8 * i)));
	};
	header.push_back(0);
	header.push_back(0);
	for (char c : std::string("-lh5-"))
		header.push_back(uint8_t(c));
	le32(uint32_t(inPacked.size()));
	le32(uint32_t(inOriginal.size()));
	le32(0x5A210000);
	header.push_back(0x20);
	header.push_back(0);
	header.push_back(uint8_t(inName.size()));
	header.insert(header.end(), inName.begin(), inName.end());
	uint16_t crc = LhaCRC16(inOriginal);
	header.push_back(uint8_t(crc));
	header.push_back(uint8_t(crc >> 8));
	header[0] = uint8_t(header.size() - 2);
	uint8_t sum = 0;
	for (size_t i = 2; i < header.size(); ++i)
		sum = uint8_t(sum + header[i]);
	header[1] = sum;
	ioArchive.insert(ioArchive.end(), header.begin(), header.end());
	ioArchive.insert(ioArchive.end(), inPacked.begin(), inPacked.end());
}

// The end of the archive.
inline void EndLhaArchive(std::vector<uint8_t>& ioArchive)
{
	ioArchive.push_back(0);
}

} // namespace qztest
