#pragma once

// The framing of client/server messages: a 6-byte header (16-bit code, 32-bit body length)
// and the body, and the packets of the handshake that opens each connection. Readers take
// their bytes from an IByteSource, so that what a peer sends is judged the same way whether
// it comes from a socket or from memory.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/wire/net/NetErrors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IByteSource {
public:
	virtual ulmo::VError ReadExactly(void* outBuffer, size_t inLength, ulmo::sLONG inTimeoutMs) = 0;
	virtual ulmo::VError ReadWithTimeout(void* outBuffer, size_t* ioLength, ulmo::sLONG inTimeoutMs) = 0;

protected:
	~IByteSource() = default;
};

constexpr size_t kFrameHeaderSize = 6;
// A pushed server message, not the reply.
constexpr int16_t kReplyServerMessage = 32765;
constexpr int16_t kReplyErrorOnly = -10004;
constexpr int16_t kReplyErrorDetails = -10005;

struct VFrameHeader {
	int16_t fCode = 0;
	uint32_t fLength = 0;
};

// In this machine's order, both fields swapped when inSwap.
std::array<ulmo::uBYTE, kFrameHeaderSize> EncodeFrameHeader(const VFrameHeader& inHeader, bool inSwap);
VFrameHeader DecodeFrameHeader(const ulmo::uBYTE* inBytes, bool inSwap);

// The largest body a peer may announce before it has logged in, and after (the default of
// the configured cap).
constexpr uint32_t kMaxBodyBeforeLogin = 64 * 1024;
constexpr uint32_t kDefaultMaxBody = 256u * 1024 * 1024;

// The header, then, when its length is within inMaxBody, the body (nothing allocated before
// the check). VE_FRAME_TOO_LARGE for a longer body, with the header read.
constexpr ulmo::VError VE_FRAME_TOO_LARGE = ulmo::VE_SRVR_FRAME_TOO_LARGE;
[[nodiscard]] ulmo::VError ReadFrame(IByteSource& inSource, uint32_t inMaxBody, bool inSwap, ulmo::sLONG inTimeoutMs, VFrameHeader& outHeader, std::vector<ulmo::uBYTE>& outBody);

// Handshake packets.
constexpr size_t kBaseInfoSize = 72;
constexpr size_t kFirstPacketSize = 12;
constexpr size_t kSwitchPacketSize = 18;
constexpr ulmo::uBYTE kFirstPacketNew = 0;
constexpr ulmo::uBYTE kFirstPacketResume = 8;
// After the identifiers of a resume the client sends its resume secret (the login's reply
// gave it) and the server answers one byte.
constexpr size_t kResumeSecretSize = 32;
constexpr ulmo::uBYTE kResumeAccepted = 0;
constexpr ulmo::uBYTE kResumeRefused = 1;
// Follows the process UUID of a process connection's login (14), then the session's resume
// secret, which stands for the password there.
constexpr ulmo::uBYTE kProcessLoginMark = 0x50;
// The error a legacy client finds in bytes 12 and 13 of the switch packet (little-endian).
constexpr int16_t kSwitchToDefaultLayer = -19191;
// The UUID texts of the identifier block are 32 digits; a longer announced length is refused
// before anything is allocated.
constexpr uint32_t kMaxUUIDTextLength = 64;
constexpr ulmo::VError VE_HANDSHAKE_REFUSED = ulmo::VE_SRVR_HANDSHAKE_REFUSED;

std::array<ulmo::uBYTE, kBaseInfoSize> MakeBaseInfo();
std::array<ulmo::uBYTE, kFirstPacketSize> MakeFirstPacket(bool inResume);
std::array<ulmo::uBYTE, kSwitchPacketSize> MakeSwitchPacket();
// 'CUID', n, the client UUID's text, the connection UUID's text.
std::vector<ulmo::uBYTE> MakeIdentifierBlock(const ulmo::VUUID& inClientUUID, const ulmo::VUUID& inConnectionUUID);
// Reads an identifier block; VE_HANDSHAKE_REFUSED for a wrong marker, a length above
// kMaxUUIDTextLength or a text that is no UUID.
[[nodiscard]] ulmo::VError ReadIdentifierBlock(IByteSource& inSource, ulmo::sLONG inTimeoutMs, ulmo::VUUID& outClientUUID, ulmo::VUUID& outConnectionUUID);
