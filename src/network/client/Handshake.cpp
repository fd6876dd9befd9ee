/*
 * Runs both ends of the exchange that opens a connection and leaves the client's and the
 * connection's UUIDs set on it. On the current transport the server sends base info, the client
 * answers with a first packet saying new or resume, both switch to TLS, and the client sends the
 * identifier block. WriteClientUUID and ReadClientUUID mirror each other step for step, so a
 * change to one needs the matching change in the other. A legacy connection replaces all this with
 * one 32-byte message.
 */
#include "network/client/Handshake.h"

#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr sLONG kClientStepTimeoutMs = 30000;
constexpr sLONG kServerStepTimeoutMs = 10000;
// A session of the older transport: the client UUID's and the connection UUID's bytes, one
// message.
constexpr size_t kLegacyIdentifiersSize = 32;

} // namespace

VError WriteClientUUID(VQzConnection* inConnection, const VUUID& inClientUUID, const VUUID& inConnectionUUID, const VTLSTrust& inTrust)
{
	if (!inConnection)
		return VE_HANDSHAKE_REFUSED;
	if (inConnection->IsLegacy()) {
		// inConnectionUUID is not used on this transport: each connection gets a new UUID, and the
		// reading side reports no resume.
		VUUID connectionUUID = VUUID::Generate();
		uBYTE block[kLegacyIdentifiersSize];
		std::memcpy(block, inClientUUID.GetBytes().data(), 16);
		std::memcpy(block + 16, connectionUUID.GetBytes().data(), 16);
		inConnection->SetIDs(inClientUUID, connectionUUID);
		VError error = inConnection->WriteExactly(block, sizeof block, kClientStepTimeoutMs);
		if (error != VE_OK)
			LogNetworkEvent(6, "Write client UUID, failed to write connection and client ID", error, inConnection);
		return error;
	}
	// The contents are not examined, but the bytes have to be taken off the stream before the TLS
	// handshake starts.
	uBYTE baseInfo[kBaseInfoSize];
	if (VError error = inConnection->ReadExactly(baseInfo, sizeof baseInfo, kClientStepTimeoutMs); error != VE_OK) {
		LogNetworkEvent(6, "Write client UUID, failed to read base info", error, inConnection);
		return error;
	}
	bool resume = !inConnectionUUID.IsNullUUID();
	auto first = MakeFirstPacket(resume);
	if (VError error = inConnection->WriteExactly(first.data(), first.size(), kClientStepTimeoutMs); error != VE_OK) {
		LogNetworkEvent(6, "Write client UUID, failed to write the first packet", error, inConnection);
		return error;
	}
	// Identifiers go out only after this succeeds, so they travel encrypted and a server that
	// fails the trust check never receives them.
	if (VError error = inConnection->PromoteToSecure(inTrust); error != VE_OK) {
		LogNetworkEvent(6, "Write client UUID, the server is not trusted", error, inConnection);
		return error;
	}
	VUUID connectionUUID = resume ? inConnectionUUID : VUUID::Generate();
	std::vector<uBYTE> block = MakeIdentifierBlock(inClientUUID, connectionUUID);
	inConnection->SetIDs(inClientUUID, connectionUUID);
	if (VError error = inConnection->WriteExactly(block.data(), block.size(), 0); error != VE_OK) {
		LogNetworkEvent(6, "Write client UUID, failed to write connection and client ID", error, inConnection);
		return error;
	}
	return VE_OK;
}

VError ReadClientUUID(VQzConnection* inConnection, const VTLSServerIdentity& inIdentity, VUUID& outClientUUID, bool& outIsResume)
{
	outIsResume = false;
	if (!inConnection)
		return VE_HANDSHAKE_REFUSED;
	if (inConnection->IsLegacy()) {
		// The client's UUID is joined to its connection's own random identity: a session can
		// only be the client of the TCP connection it came on.
		uBYTE block[kLegacyIdentifiersSize];
		if (VError error = inConnection->ReadExactly(block, sizeof block, kServerStepTimeoutMs); error != VE_OK) {
			LogNetworkEvent(6, "Read client UUID, failed to read IDs", error, inConnection);
			return error;
		}
		// Each byte is XORed with the connection's own, so the result is not simply the UUID the
		// client sent: 0x5A sent over 0x0F gives 0x55. The second 16 bytes are taken as they are.
		VUUID::Bytes client = inConnection->GetClientUUID().GetBytes();
		VUUID::Bytes connection{};
		for (size_t i = 0; i < client.size(); ++i) {
			client[i] ^= block[i];
			connection[i] = block[16 + i];
		}
		outClientUUID = VUUID(client);
		inConnection->SetIDs(outClientUUID, VUUID(connection));
		return VE_OK;
	}
	auto baseInfo = MakeBaseInfo();
	if (VError error = inConnection->WriteExactly(baseInfo.data(), baseInfo.size(), kServerStepTimeoutMs); error != VE_OK) {
		LogNetworkEvent(6, "Read client UUID, failed to write base info", error, inConnection);
		return error;
	}
	uBYTE first[kFirstPacketSize];
	if (VError error = inConnection->ReadExactly(first, sizeof first, kServerStepTimeoutMs); error != VE_OK) {
		LogNetworkEvent(6, "Read client UUID, failed to read the first packet", error, inConnection);
		return error;
	}
	// Only the first byte decides. Any other value gets the switch packet and a refusal, whether
	// or not that packet could be written, and TLS is not started.
	if (first[0] != kFirstPacketNew && first[0] != kFirstPacketResume) {
		auto switchPacket = MakeSwitchPacket();
		if (VError error = inConnection->WriteExactly(switchPacket.data(), switchPacket.size(), kServerStepTimeoutMs); error != VE_OK)
			LogNetworkEvent(6, "Read client UUID, failed to write the switch packet", error, inConnection);
		return VE_HANDSHAKE_REFUSED;
	}
	// Set before TLS and the identifiers, so it may be true although an error is returned; it
	// counts only with VE_OK.
	outIsResume = first[0] == kFirstPacketResume;
	if (VError error = inConnection->PromoteToSecureWithCertificate(inIdentity); error != VE_OK) {
		LogNetworkEvent(6, "Read client UUID, TLS handshake failed", error, inConnection);
		return error;
	}
	VUUID connectionUUID(false);
	if (VError error = ReadIdentifierBlock(*inConnection, kServerStepTimeoutMs, outClientUUID, connectionUUID); error != VE_OK) {
		LogNetworkEvent(6, error == VE_HANDSHAKE_REFUSED ? "Read client UUID, wrong number" : "Read client UUID, failed to read IDs", error, inConnection);
		return error;
	}
	// The IDs are stored only once the whole block was read and accepted.
	inConnection->SetIDs(outClientUUID, connectionUUID);
	return VE_OK;
}
