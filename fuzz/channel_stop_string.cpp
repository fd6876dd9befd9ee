// A packet read up to a stop string, from untrusted bytes: the first byte sizes the stop
// string, the second the chunks the bytes arrive in, the rest is the stream. The packet is what
// precedes the stop string's first occurrence, and nothing after the stop string is taken;
// without one the packet stops at the limit or takes the whole stream. A count ends a packet
// at exactly that many bytes.
#include "language/commands/ChannelPackets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class Accept>
PacketScan Feed(const Accept& inAccept, const std::vector<uint8_t>& inStream, size_t inChunk, size_t inLimit, std::vector<uint8_t>& outPacket, size_t& outTaken)
{
	outPacket.clear();
	outTaken = 0;
	if (size_t packet = 0; inAccept.Done(outPacket, packet))
		return PacketScan::kDone;
	while (outTaken < inStream.size()) {
		const size_t wanted = std::min({ inChunk, inAccept.Wanted(outPacket), inStream.size() - outTaken });
		if (wanted == 0)
			std::abort();
		size_t used = 0;
		const PacketScan scan = ScanPacketBytes(inAccept, inStream.data() + outTaken, wanted, inLimit, outPacket, used);
		if (used > wanted)
			std::abort();
		outTaken += used;
		if (scan != PacketScan::kMore)
			return scan;
	}
	return PacketScan::kMore;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize < 2)
		return 0;
	const size_t stopLength = std::min<size_t>(inData[0] % 8 + 1, inSize - 2);
	const size_t chunk = inData[1] % 16 + 1;
	const std::vector<uint8_t> stop(inData + 2, inData + 2 + stopLength);
	const std::vector<uint8_t> stream(inData + 2 + stopLength, inData + inSize);
	const size_t limit = 64;
	std::vector<uint8_t> packet;
	size_t taken = 0;
	if (!stop.empty()) {
		const PacketScan scan = Feed(StopStringAccept{ stop }, stream, chunk, limit, packet, taken);
		const auto found = std::search(stream.begin(), stream.end(), stop.begin(), stop.end());
		const size_t before = size_t(found - stream.begin());
		if (found != stream.end() && before + stop.size() <= limit) {
			if (scan != PacketScan::kDone || taken != before + stop.size() || !std::equal(packet.begin(), packet.end(), stream.begin(), found) || packet.size() != before)
				std::abort();
		} else if (stream.size() >= limit + 1 ? scan != PacketScan::kTooLong || packet.size() != limit : scan != PacketScan::kMore || taken != stream.size())
			std::abort();
	}
	const size_t count = inData[0];
	const PacketScan counted = Feed(CountAccept{ count }, stream, chunk, 1024, packet, taken);
	if (count <= stream.size() ? counted != PacketScan::kDone || packet.size() != count || !std::equal(packet.begin(), packet.end(), stream.begin()) : counted != PacketScan::kMore)
		std::abort();
	return 0;
}
