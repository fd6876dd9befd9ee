#pragma once

// The peer's end of a socket pair reading one reply a handler sent: its frame's length must
// be what the handler wrote.

#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline void CheckReply(VQzRequestReply& ioRequest, int inPeer)
{
	size_t expected = size_t(ioRequest.GetReplyStream().GetSize());
	(void)ioRequest.SendReply();
	uint8_t header[kFrameHeaderSize];
	if (::recv(inPeer, header, sizeof header, MSG_WAITALL) != ssize_t(sizeof header))
		std::abort();
	VFrameHeader read = DecodeFrameHeader(header, false);
	if (read.fLength != expected)
		std::abort();
	std::vector<uint8_t> body(read.fLength);
	if (read.fLength && ::recv(inPeer, body.data(), body.size(), MSG_WAITALL) != ssize_t(body.size()))
		std::abort();
}
