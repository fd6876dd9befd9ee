/*
 * Checks the byte formats of frames and handshake packets, then the rules for addresses, network
 * errors, access lists and server versions, mostly as tables of cases run without a server.
 * Encoded bytes are compared with literal ones and read back through VMemorySource, which takes
 * the place of a connection. The tests do not depend on each other, but the access entries set
 * through SetAllowDenyEntries outlast their test and have to be opened again at its end.
 */
#include "network/client/NetworkLayer.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/WireFrames.h"
#include "network/server/AccessRules.h"
#include "platform/base/VErrorCodes.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VNetAddress.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Bytes a peer sent, read as the connection would: a short source ends broken.
class VMemorySource : public IByteSource {
public:
	explicit VMemorySource(std::vector<uBYTE> inBytes)
		: fBytes(std::move(inBytes))
	{}
	VError ReadExactly(void* outBuffer, size_t inLength, sLONG) override
	{
		// Compares with what is left instead of adding to fPos, which cannot wrap because fPos
		// never passes the size. A short source copies nothing and keeps its position.
		if (inLength > fBytes.size() - fPos)
			return VE_SRVR_CONNECTION_BROKEN;
		std::memcpy(outBuffer, fBytes.data() + fPos, inLength);
		fPos += inLength;
		return VE_OK;
	}
	// Shortens the request to what is left, so at the end of the bytes it succeeds with a length
	// of 0 instead of reporting a broken connection.
	VError ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs) override
	{
		*ioLength = std::min(*ioLength, fBytes.size() - fPos);
		return ReadExactly(outBuffer, *ioLength, inTimeoutMs);
	}

private:
	std::vector<uBYTE> fBytes;
	size_t fPos = 0;
};

// Encodes without swapping, which must agree with the false that the test passes to ReadFrame.
std::vector<uBYTE> Header(int16_t inCode, uint32_t inLength)
{
	auto bytes = EncodeFrameHeader({ inCode, inLength }, false);
	return { bytes.begin(), bytes.end() };
}

} // namespace

TEST(WireFrames, HeaderBytesInBothOrders)
{
	// A header is a two-byte code followed by a four-byte length. For example, -10004 is 0xD8EC in
	// 16 bits and travels unswapped as EC D8; swapped, the high byte goes first.
	const struct {
		int16_t fCode;
		uint32_t fLength;
		bool fSwap;
		std::vector<uBYTE> fBytes;
	} cases[] = {
		{ 0x0102, 6, true, { 0x01, 0x02, 0x00, 0x00, 0x00, 0x06 } },
		{ 0x0102, 6, false, { 0x02, 0x01, 0x06, 0x00, 0x00, 0x00 } },
		{ -10004, 8, false, { 0xEC, 0xD8, 0x08, 0x00, 0x00, 0x00 } },
		{ kReplyServerMessage, 0x01020304, true, { 0x7F, 0xFD, 0x01, 0x02, 0x03, 0x04 } },
	};
	for (const auto& test : cases) {
		auto bytes = EncodeFrameHeader({ test.fCode, test.fLength }, test.fSwap);
		EXPECT_EQ(std::vector<uBYTE>(bytes.begin(), bytes.end()), test.fBytes) << test.fCode;
		// Decoding takes the same swap flag as encoding; the negative code shows that the sign
		// survives the round trip.
		VFrameHeader back = DecodeFrameHeader(bytes.data(), test.fSwap);
		EXPECT_EQ(back.fCode, test.fCode);
		EXPECT_EQ(back.fLength, test.fLength);
	}
}

// A body longer than the limit is refused from its header alone: nothing is allocated for it.
TEST(WireFrames, BodyLengthBoundedBeforeAnyAllocation)
{
	// fAnnounced is the length the header claims and fSent the number of bytes that really follow.
	// A body of exactly the limit passes, and one byte more is refused.
	const struct {
		uint32_t fAnnounced;
		size_t fSent;
		uint32_t fLimit;
		VError fExpected;
		size_t fBody;
	} cases[] = {
		{ 0xFFFFFFFFu, 0, kMaxBodyBeforeLogin, VE_FRAME_TOO_LARGE, 0 },
		{ kMaxBodyBeforeLogin + 1, 0, kMaxBodyBeforeLogin, VE_FRAME_TOO_LARGE, 0 },
		{ kMaxBodyBeforeLogin, kMaxBodyBeforeLogin, kMaxBodyBeforeLogin, VE_OK, kMaxBodyBeforeLogin },
		{ 10, 4, kMaxBodyBeforeLogin, VE_SRVR_CONNECTION_BROKEN, 0 },
		{ 0, 0, 0, VE_OK, 0 },
	};
	for (const auto& test : cases) {
		std::vector<uBYTE> bytes = Header(14, test.fAnnounced);
		bytes.resize(bytes.size() + test.fSent, 0x5A);
		VMemorySource source(bytes);
		VFrameHeader header;
		std::vector<uBYTE> body;
		EXPECT_EQ(ReadFrame(source, test.fLimit, false, 0, header, body), test.fExpected) << test.fAnnounced;
		// A failed read leaves the body empty: with 10 bytes announced and 4 sent, those 4 are not
		// handed on.
		EXPECT_EQ(body.size(), test.fBody) << test.fAnnounced;
		// The size alone would not show a buffer that was reserved for a refused length and then
		// cleared; the capacity does.
		EXPECT_LE(body.capacity(), size_t(kMaxBodyBeforeLogin)) << test.fAnnounced;
	}
}

TEST(Handshake, PacketsAsTheyTravel)
{
	auto base = MakeBaseInfo();
	// The 9 leading bytes, the 10 letters of the text and the 53 zeros counted below add up to 72,
	// the value in the fourth byte.
	EXPECT_EQ(std::vector<uBYTE>(base.begin(), base.begin() + 9), (std::vector<uBYTE>{ 0, 0, 0, 72, 0, 0, 0, 2, 10 }));
	EXPECT_EQ(std::string(base.begin() + 9, base.begin() + 19), "Disconnect");
	EXPECT_EQ(std::count(base.begin() + 19, base.end(), 0), 53);

	auto switchPacket = MakeSwitchPacket();
	// Puts the code together low byte first by hand, so the check does not depend on the byte
	// order of the machine running it.
	int16_t carried = int16_t(uint16_t(switchPacket[12]) | uint16_t(switchPacket[13]) << 8);
	EXPECT_EQ(carried, kSwitchToDefaultLayer);
	EXPECT_EQ(MakeFirstPacket(true)[0], 8);
	EXPECT_EQ(MakeFirstPacket(false)[0], 0);
}

TEST(Handshake, IdentifierBlockReadBackAndRefusals)
{
	VUUID client = VUUID::Generate();
	VUUID connection = VUUID::Generate();
	std::vector<uBYTE> block = MakeIdentifierBlock(client, connection);
	// A four-byte marker and a four-byte length come first, then the client's and the connection's
	// UUID as texts of 32 characters. The length has its high byte first, so byte 7 holds the 32.
	ASSERT_EQ(block.size(), 8u + 32 + 32);
	EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "CUID");
	EXPECT_EQ(block[7], 32);
	{
		VMemorySource source(block);
		VUUID readClient(false);
		VUUID readConnection(false);
		ASSERT_EQ(ReadIdentifierBlock(source, 0, readClient, readConnection), VE_OK);
		EXPECT_EQ(readClient, client);
		EXPECT_EQ(readConnection, connection);
	}
	const struct {
		const char* fWhat;
		size_t fOffset;
		std::vector<uBYTE> fPatch;
	} broken[] = {
		{ "wrong marker", 0, { 'C', 'U', 'I', 'E' } },
		{ "length of 4 GiB", 4, { 0xFF, 0xFF, 0xFF, 0xFF } },
		{ "length above the cap", 4, { 0, 0, 0, 65 } },
		{ "zero length", 4, { 0, 0, 0, 0 } },
		{ "a text that is no UUID", 8, { 'Z', 'Z' } },
	};
	// Each patch goes over a copy of the good block, so every case has a single defect.
	for (const auto& test : broken) {
		std::vector<uBYTE> bytes = block;
		std::copy(test.fPatch.begin(), test.fPatch.end(), bytes.begin() + long(test.fOffset));
		VMemorySource source(bytes);
		VUUID readClient(false);
		VUUID readConnection(false);
		// The code matters as much as the failure. Only 64 bytes follow the length field, so
		// trying to read 65 would end as a broken connection; VE_HANDSHAKE_REFUSED shows that the
		// length was judged first.
		EXPECT_EQ(ReadIdentifierBlock(source, 0, readClient, readConnection), VE_HANDSHAKE_REFUSED) << test.fWhat;
	}
}

TEST(WireTools, TransportAddresses)
{
	// A port of -1 means the text named none. Without brackets, several colons make the whole text
	// an IPv6 host, as in "fe80::1"; brackets are what lets a port follow. 65536 is one above the
	// largest port.
	const struct {
		const char* fText;
		bool fParsed;
		const char* fHost;
		int32_t fPort;
	} cases[] = {
		{ "myserver:19814", true, "myserver", 19814 },
		{ "myserver", true, "myserver", -1 },
		{ "[::1]:19814", true, "::1", 19814 },
		{ "[::1]", true, "::1", -1 },
		{ "fe80::1", true, "fe80::1", -1 },
		{ "10.0.0.1:65536", false, "10.0.0.1", -1 },
		{ "10.0.0.1:x", false, "10.0.0.1", -1 },
		{ "[::1", false, "", -1 },
		{ ":80", false, "", 80 },
	};
	for (const auto& test : cases) {
		std::string host;
		int32_t port = 0;
		EXPECT_EQ(ParseTransportAddress(test.fText, host, port), test.fParsed) << test.fText;
		// Host and port are compared for accepted texts alone; after a refusal a caller has no
		// promise about them from this test.
		if (test.fParsed) {
			EXPECT_EQ(host, test.fHost) << test.fText;
			EXPECT_EQ(port, test.fPort) << test.fText;
		}
	}
}

TEST(WireTools, AddressesAndLoopBacks)
{
	// Texts that are not numeric addresses give an empty IP, as does an octet with leading zeros.
	// A mapped address keeps its "::ffff:" form, yet its loop-back test looks at the IPv4 address
	// inside.
	const struct {
		const char* fText;
		const char* fCanonical;
		bool fLoopBack;
		bool fMapped;
	} cases[] = {
		{ "127.0.0.2", "127.0.0.2", true, false },
		{ "10.0.0.5", "10.0.0.5", false, false },
		{ "::1", "::1", true, false },
		{ "[::1]", "::1", true, false },
		{ "0:0:0:0:0:0:0:1", "::1", true, false },
		{ "::ffff:10.0.0.5", "::ffff:10.0.0.5", false, true },
		{ "::ffff:127.0.0.1", "::ffff:127.0.0.1", true, true },
		{ "0010.0.0.1", "", false, false },
		{ "myserver", "", false, false },
	};
	for (const auto& test : cases) {
		VNetAddress address(test.fText, 19813);
		EXPECT_EQ(address.GetIP(), test.fCanonical) << test.fText;
		EXPECT_EQ(address.IsLoopBack(), test.fLoopBack) << test.fText;
		EXPECT_EQ(address.IsV4MappedV6(), test.fMapped) << test.fText;
		EXPECT_EQ(BeautifyIPString(test.fText), test.fCanonical) << test.fText;
	}
	// The brackets keep the port's colon apart from those of an IPv6 address; IPv4 needs none.
	EXPECT_EQ(VNetAddress("::1", 5).GetText(), "[::1]:5");
	EXPECT_EQ(VNetAddress("10.0.0.1", 5).GetText(), "10.0.0.1:5");
	EXPECT_TRUE(IsLocalInterface("127.0.0.1"));
	// This address lies in a block reserved for documentation, so no interface should carry it.
	EXPECT_FALSE(IsLocalInterface("192.0.2.77"));
}

TEST(NetworkLayer, ServerAddressesResolve)
{
	// A leading "^" is dropped and a missing port becomes 19813. A comma may stand before the port
	// of an IPv4 address, but after a bracketed IPv6 address only the colon is accepted. Names
	// under ".invalid" are reserved never to resolve.
	const struct {
		const char* fText;
		int16_t fResult;
		const char* fIP;
		int32_t fPort;
	} cases[] = {
		{ "^127.0.0.1:19814", 0, "127.0.0.1", 19814 },
		{ "127.0.0.1", 0, "127.0.0.1", 19813 },
		{ "10.0.0.1,19814", 0, "10.0.0.1", 19814 },
		{ "[::1],19814", kNetErrorAddressNotFound, "", 0 },
		{ "[::1]:19814", 0, "::1", 19814 },
		{ "localhost:7", 0, "127.0.0.1", 7 },
		{ "", kNetErrorAddressNotFound, "", 0 },
		{ "^", kNetErrorAddressNotFound, "", 0 },
		{ "no-such-host.invalid", kNetErrorAddressNotFound, "", 0 },
	};
	for (const auto& test : cases) {
		VNetAddress* address = nullptr;
		EXPECT_EQ(ResolveServerAddress(test.fText, &address), test.fResult) << test.fText;
		// Takes ownership before the assertions, since a failing ASSERT returns from the test and
		// would leak the address.
		std::unique_ptr<VNetAddress> owned(address);
		if (test.fResult == 0) {
			ASSERT_NE(address, nullptr) << test.fText;
			EXPECT_EQ(address->GetIP(), test.fIP) << test.fText;
			EXPECT_EQ(address->GetPort(), test.fPort) << test.fText;
		} else {
			EXPECT_EQ(address, nullptr) << test.fText;
		}
	}
}

TEST(NetworkLayer, NetworkErrorsOfLibraryErrors)
{
	const struct {
		VError fError;
		int16_t fNetwork;
	} cases[] = {
		{ VE_OK, 0 },
		{ VE_SRVR_CONNECTION_BROKEN, kNetErrorNoConnection },
		{ VE_INDEX_OUT_OF_RANGE, kNetErrorNoConnection },
		{ VE_SRVR_SOCKET_ERROR, kNetErrorFailed },
		{ VE_SRVR_TIMED_OUT, kNetErrorFailed },
	};
	for (const auto& test : cases)
		EXPECT_EQ(ToNetworkError(test.fError), test.fNetwork) << std::hex << test.fError;
	// Without a connection both calls return the error a lost connection gives, so callers need no
	// null check of their own.
	EXPECT_EQ(ReadExactly(nullptr, nullptr, 1, 0, false), kNetErrorNoConnection);
	EXPECT_EQ(WriteExactly(nullptr, "x", 1, 0), kNetErrorNoConnection);
}

TEST(AccessRules, WildcardPatterns)
{
	// "?" stands for exactly one character and "*" for any run, even an empty one. In "abcbcd"
	// against "a*bcd" the star first takes nothing and fails at the second "b"; the matcher must
	// go back and let it take "bc".
	const struct {
		const char* fText;
		const char* fPattern;
		bool fMatch;
	} cases[] = {
		{ "192.168.3.1", "192.168.?.1", true },
		{ "192.168.30.1", "192.168.?.1", false },
		{ "10.0.0.5", "10.0.0.*", true },
		{ "10.0.1.5", "10.0.0.*", false },
		{ "10.0.0.", "10.0.0.*", true },
		{ "abcbcd", "a*bcd", true },
		{ "abcbce", "a*bcd", false },
		{ "anything", "*", true },
		{ "", "*", true },
		{ "", "?", false },
		{ "abc", "**c", true },
		{ "ABC", "abc", false },
		{ "127.0.0.1", "*.1", true },
		{ "127.0.0.12", "*.1", false },
	};
	for (const auto& test : cases)
		EXPECT_EQ(WildcardMatch(test.fText, test.fPattern), test.fMatch) << test.fText << " ~ " << test.fPattern;
}

TEST(AccessRules, FirstMatchingEntryDecides)
{
	const struct {
		std::vector<std::string> fEntries;
		const char* fAddress;
		bool fAllowed;
	} cases[] = {
		{ {}, "10.0.0.5", true },
		{ { "+10.0.0.*" }, "10.0.0.5", true },
		{ { "+10.0.0.*" }, "10.0.1.5", false },
		{ { "-10.0.0.7", "+10.0.0.*" }, "10.0.0.7", false },
		{ { "-10.0.0.7", "+10.0.0.*" }, "10.0.0.8", true },
		{ { "+10.0.0.*", "-10.0.0.7" }, "10.0.0.7", true },
		{ { "-127.0.0.2", "+127.0.0.*" }, "127.0.0.1", true },
		{ { "-127.0.0.2", "+127.0.0.*" }, "127.0.0.2", false },
		// An entry without its sign is skipped: the table stays empty and allows all.
		{ { "10.0.0.1" }, "10.9.9.9", true },
		{ { "10.0.0.1", "+10.0.0.2" }, "10.0.0.1", false },
	};
	for (const auto& test : cases) {
		VAllowDenyTable table;
		table.SetEntries(test.fEntries);
		EXPECT_EQ(table.IsAllowed(test.fAddress), test.fAllowed) << test.fAddress << " with " << test.fEntries.size() << " entries";
	}
	VAllowDenyTable kept;
	kept.SetEntries({ "+10.0.0.*" });
	kept.SetEntries(nullptr, 0);
	EXPECT_FALSE(kept.IsAllowed("10.0.1.5")) << "a count of 0 keeps the list";

	SetAllowDenyEntries({ "+10.0.0.*" });
	// The patterns are written for IPv4, so a mapped peer has to be matched by the IPv4 address
	// inside it.
	EXPECT_TRUE(CheckPeerAddress("::ffff:10.0.0.5"));
	EXPECT_FALSE(CheckPeerAddress("::ffff:10.0.1.5"));
	// Opens the shared list again, so that later tests in this process are not held to 10.0.0.*.
	SetAllowDenyEntries({ "+*" });
}

TEST(ClientRequests, ServerVersionAtLeast)
{
	const uint32_t empty[] = { 0 };
	// A 0 ends the table. The entry that shares bits 8 to 15 with the version is the one compared:
	// 0x17FF0300 is measured against 0x18000300 and is too low, although it is above 0x17000100.
	const uint32_t table[] = { 0x17000100, 0x18000300, 0 };
	const struct {
		uint32_t fVersion;
		const uint32_t* fTable;
		bool fAtLeast;
	} cases[] = {
		{ 0, empty, false },
		{ 0x12345678, empty, true },
		{ 0x17000100, table, true },
		{ 0x16000100, table, false },
		{ 0x17010100, table, true },
		{ 0x18000200, table, true }, // bits 8 to 15 are 2: no entry has them
		{ 0x17FF0300, table, false },
		{ 0x19000300, table, true },
	};
	for (const auto& test : cases)
		EXPECT_EQ(VQzClientRequest::ServerVersionAtLeast(test.fVersion, test.fTable), test.fAtLeast) << std::hex << test.fVersion;
}

TEST(ClientRequests, ErrorCodeBeforeSending)
{
	VQzClientRequest request(nullptr, 52, false, false);
	EXPECT_EQ(request.GetErrorCode(), 0);
	// SendRequest returns the network error wrapped as a language error, while GetErrorCode gives
	// the bare code; before sending it is 0.
	EXPECT_EQ(request.SendRequest(), MakeLanguageError(kNetErrorNoConnection));
	EXPECT_EQ(request.GetErrorCode(), kNetErrorNoConnection);
}
