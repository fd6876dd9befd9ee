/*
 * Converts message frames and handshake packets to and from bytes. Frame headers are in this
 * machine's order, swapped on request, while the numbers in the base info and the identifier block
 * are big-endian on any machine. Lengths announced by a peer are checked against a limit before
 * memory is allocated for them.
 */
#include "network/client/WireFrames.h"

#include "platform/base/VString.h"

#include <cstring>

using namespace ulmo;

namespace {

uint16_t Swap16(uint16_t inValue)
{
	// 0x1234 gives 0x3412; the cast drops the bits that the left shift pushes above 16.
	return uint16_t((inValue >> 8) | (inValue << 8));
}

uint32_t Swap32(uint32_t inValue)
{
	return __builtin_bswap32(inValue);
}

void PutBigEndian32(uBYTE* outBytes, uint32_t inValue)
{
	outBytes[0] = uBYTE(inValue >> 24);
	outBytes[1] = uBYTE(inValue >> 16);
	outBytes[2] = uBYTE(inValue >> 8);
	outBytes[3] = uBYTE(inValue);
}

uint32_t GetBigEndian32(const uBYTE* inBytes)
{
	return (uint32_t(inBytes[0]) << 24) | (uint32_t(inBytes[1]) << 16) | (uint32_t(inBytes[2]) << 8) | uint32_t(inBytes[3]);
}

constexpr uBYTE kMarker[4] = { 'C', 'U', 'I', 'D' };

} // namespace

std::array<uBYTE, kFrameHeaderSize> EncodeFrameHeader(const VFrameHeader& inHeader, bool inSwap)
{
	uint16_t code = uint16_t(inHeader.fCode);
	uint32_t length = inHeader.fLength;
	if (inSwap) {
		code = Swap16(code);
		length = Swap32(length);
	}
	// The fields are copied one by one because the struct has padding after the 16-bit code,
	// whereas on the wire the length starts at byte 2.
	std::array<uBYTE, kFrameHeaderSize> bytes{};
	std::memcpy(bytes.data(), &code, 2);
	std::memcpy(bytes.data() + 2, &length, 4);
	return bytes;
}

VFrameHeader DecodeFrameHeader(const uBYTE* inBytes, bool inSwap)
{
	uint16_t code = 0;
	uint32_t length = 0;
	std::memcpy(&code, inBytes, 2);
	std::memcpy(&length, inBytes + 2, 4);
	if (inSwap) {
		code = Swap16(code);
		length = Swap32(length);
	}
	return { int16_t(code), length };
}

VError ReadFrame(IByteSource& inSource, uint32_t inMaxBody, bool inSwap, sLONG inTimeoutMs, VFrameHeader& outHeader, std::vector<uBYTE>& outBody)
{
	outBody.clear();
	uBYTE header[kFrameHeaderSize];
	// Header and body are each given the full timeout, so one call may wait about twice as long.
	if (VError error = inSource.ReadExactly(header, sizeof header, inTimeoutMs); error != VE_OK)
		return error;
	outHeader = DecodeFrameHeader(header, inSwap);
	// The body stays unread in the source, which is then no longer at the start of a frame; the
	// caller cannot simply read the next one.
	if (outHeader.fLength > inMaxBody)
		return VE_FRAME_TOO_LARGE;
	outBody.resize(outHeader.fLength);
	if (outHeader.fLength == 0)
		return VE_OK;
	VError error = inSource.ReadExactly(outBody.data(), outBody.size(), inTimeoutMs);
	if (error != VE_OK)
		outBody.clear();
	return error;
}

std::array<uBYTE, kBaseInfoSize> MakeBaseInfo()
{
	std::array<uBYTE, kBaseInfoSize> bytes{};
	PutBigEndian32(bytes.data(), uint32_t(kBaseInfoSize));
	PutBigEndian32(bytes.data() + 4, 2);
	static const char kText[] = "Disconnect";
	// One length byte, 10, then the text without its terminating zero; the bytes from 19 to the
	// end stay zero.
	bytes[8] = uBYTE(sizeof kText - 1);
	std::memcpy(bytes.data() + 9, kText, sizeof kText - 1);
	return bytes;
}

std::array<uBYTE, kFirstPacketSize> MakeFirstPacket(bool inResume)
{
	std::array<uBYTE, kFirstPacketSize> bytes{};
	bytes[0] = inResume ? kFirstPacketResume : kFirstPacketNew;
	return bytes;
}

std::array<uBYTE, kSwitchPacketSize> MakeSwitchPacket()
{
	return { 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x02, 0x03, 0x04, 0x09, 0xB5, 0x00, 0x00, 0x00, 0x00 };
}

std::vector<uBYTE> MakeIdentifierBlock(const VUUID& inClientUUID, const VUUID& inConnectionUUID)
{
	VString clientText;
	VString connectionText;
	inClientUUID.GetString(clientText);
	inConnectionUUID.GetString(connectionText);
	std::string client = clientText.ToUTF8();
	std::string connection = connectionText.ToUTF8();
	std::vector<uBYTE> block(8);
	std::memcpy(block.data(), kMarker, 4);
	// Only the client text's length is written, and ReadIdentifierBlock applies it to both texts,
	// so they must be equally long: 32 digits each make 8 + 32 + 32 = 72 bytes.
	PutBigEndian32(block.data() + 4, uint32_t(client.size()));
	block.insert(block.end(), client.begin(), client.end());
	block.insert(block.end(), connection.begin(), connection.end());
	return block;
}

VError ReadIdentifierBlock(IByteSource& inSource, sLONG inTimeoutMs, VUUID& outClientUUID, VUUID& outConnectionUUID)
{
	uBYTE head[8];
	if (VError error = inSource.ReadExactly(head, sizeof head, inTimeoutMs); error != VE_OK)
		return error;
	uint32_t length = GetBigEndian32(head + 4);
	if (std::memcmp(head, kMarker, 4) != 0 || length == 0 || length > kMaxUUIDTextLength)
		return VE_HANDSHAKE_REFUSED;
	std::vector<char> text(length);
	VUUID* targets[2] = { &outClientUUID, &outConnectionUUID };
	// The client UUID may already be set when the second text is refused, so both outputs count
	// only on VE_OK.
	for (VUUID* target : targets) {
		if (VError error = inSource.ReadExactly(text.data(), length, inTimeoutMs); error != VE_OK)
			return error;
		bool valid = false;
		VString uuidText;
		uuidText.FromUTF8(std::string_view(text.data(), length));
		target->FromString(uuidText, &valid);
		if (!valid)
			return VE_HANDSHAKE_REFUSED;
	}
	return VE_OK;
}
