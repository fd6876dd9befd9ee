#pragma once

// How a channel read ends its packet: at a stop string or at a count of bytes. The bytes come
// in chunks as the port or the document gives them; ScanPacketBytes takes a chunk's bytes one
// at a time into the packet until it ends, leaving the rest of the chunk for the next read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Ends a packet at a stop string (not empty): one byte is asked at a time so that nothing
// after the stop string is taken from a port.
struct StopStringAccept {
	const std::vector<uint8_t>& fStop;
	size_t Wanted(const std::vector<uint8_t>&) const { return 1; }
	bool Done(const std::vector<uint8_t>& inBytes, size_t& outPacket) const
	{
		if (fStop.empty() || inBytes.size() < fStop.size() || !std::equal(fStop.begin(), fStop.end(), inBytes.end() - std::ptrdiff_t(fStop.size())))
			return false;
		outPacket = inBytes.size() - fStop.size();
		return true;
	}
};

// Ends a packet at a count of bytes.
struct CountAccept {
	size_t fCount;
	size_t Wanted(const std::vector<uint8_t>& inBytes) const { return inBytes.size() < fCount ? fCount - inBytes.size() : 0; }
	bool Done(const std::vector<uint8_t>& inBytes, size_t& outPacket) const
	{
		outPacket = std::min(inBytes.size(), fCount);
		return inBytes.size() >= fCount;
	}
};

enum class PacketScan {
	kMore, // every byte of the chunk taken, the packet not ended
	kDone, // the packet ended: ioBytes holds it (a stop string left out)
	kTooLong // the packet would pass the limit
};

// Takes the chunk's bytes into ioBytes until the packet ends or holds inLimit bytes;
// outUsed counts the chunk's bytes taken.
template <class Accept>
PacketScan ScanPacketBytes(const Accept& inAccept, const uint8_t* inChunk, size_t inCount, size_t inLimit, std::vector<uint8_t>& ioBytes, size_t& outUsed)
{
	outUsed = 0;
	while (outUsed < inCount) {
		if (ioBytes.size() >= inLimit)
			return PacketScan::kTooLong;
		ioBytes.push_back(inChunk[outUsed++]);
		if (size_t packet = 0; inAccept.Done(ioBytes, packet)) {
			ioBytes.resize(packet);
			return PacketScan::kDone;
		}
	}
	return PacketScan::kMore;
}
