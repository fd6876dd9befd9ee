#include "web/auth/NTLMMessages.h"

#include <chrono>
#include <cstring>
#include <strings.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr char kSignature[8] = { 'N', 'T', 'L', 'M', 'S', 'S', 'P', 0 };
constexpr size_t kNegotiateHeaderSize = 32;
constexpr size_t kAuthenticateHeaderSize = 64;
constexpr size_t kChallengeMinSize = 48;
constexpr uint32_t kBaseFlags = 0x00000601;
constexpr uint32_t kDomainSuppliedFlag = 0x00001000;
constexpr uint32_t kWorkstationSuppliedFlag = 0x00002000;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ULL;

void Put16(std::string& ioBytes, size_t inAt, uint32_t inValue)
{
	ioBytes[inAt] = char(inValue & 0xFF);
	ioBytes[inAt + 1] = char((inValue >> 8) & 0xFF);
}

void Put32(std::string& ioBytes, size_t inAt, uint32_t inValue)
{
	Put16(ioBytes, inAt, inValue & 0xFFFF);
	Put16(ioBytes, inAt + 2, inValue >> 16);
}

void PutBuffer(std::string& ioBytes, size_t inAt, size_t inLength, size_t inOffset)
{
	Put16(ioBytes, inAt, uint32_t(inLength));
	Put16(ioBytes, inAt + 2, uint32_t(inLength));
	Put32(ioBytes, inAt + 4, uint32_t(inOffset));
}

uint32_t Get32(const std::vector<uBYTE>& inBytes, size_t inAt) { return uint32_t(inBytes[inAt]) | (uint32_t(inBytes[inAt + 1]) << 8) | (uint32_t(inBytes[inAt + 2]) << 16) | (uint32_t(inBytes[inAt + 3]) << 24); }

// The one-byte character set of the NEGOTIATE message: characters beyond it become "?".
std::string OneByte(const VString& inText)
{
	std::string bytes;
	for (char16_t c : inText.View())
		bytes += c < 256 ? char(c) : '?';
	return bytes;
}

std::string UTF16LE(const VString& inText)
{
	std::string bytes;
	for (char16_t c : inText.View()) {
		bytes += char(c & 0xFF);
		bytes += char(c >> 8);
	}
	return bytes;
}

std::array<uint8_t, 16> HMACMD5(const void* inKey, size_t inKeyLength, const std::string& inData)
{
	std::array<uint8_t, 16> digest{};
	unsigned int length = 0;
	HMAC(EVP_md5(), inKey, int(inKeyLength), reinterpret_cast<const unsigned char*>(inData.data()), inData.size(), digest.data(), &length);
	return digest;
}

void SetBase64(VString& outText, const std::string& inBytes) { outText.EncodeBase64(inBytes.data(), VSize(inBytes.size())); }

uint32_t Rotate(uint32_t inValue, int inBits) { return (inValue << inBits) | (inValue >> (32 - inBits)); }

} // namespace

std::array<uint8_t, 16> ComputeMD4(const void* inBytes, size_t inLength)
{
	std::string message(static_cast<const char*>(inBytes), inLength);
	uint64_t bits = uint64_t(inLength) * 8;
	message += char(0x80);
	while (message.size() % 64 != 56)
		message += '\0';
	for (int i = 0; i < 8; ++i)
		message += char((bits >> (8 * i)) & 0xFF);
	uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
	auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
	auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
	auto h = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
	static constexpr int kShifts[3][4] = { { 3, 7, 11, 19 }, { 3, 5, 9, 13 }, { 3, 9, 11, 15 } };
	static constexpr int kThirdOrder[16] = { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 };
	for (size_t block = 0; block < message.size(); block += 64) {
		uint32_t x[16];
		for (int i = 0; i < 16; ++i) {
			const auto* p = reinterpret_cast<const uint8_t*>(message.data() + block + 4 * i);
			x[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
		}
		uint32_t aa = a, bb = b, cc = c, dd = d;
		uint32_t* state[4] = { &a, &b, &c, &d };
		for (int i = 0; i < 16; ++i) {
			uint32_t& v = *state[(4 - i % 4) % 4];
			uint32_t x1 = *state[(5 - i % 4) % 4], x2 = *state[(6 - i % 4) % 4], x3 = *state[(7 - i % 4) % 4];
			v = Rotate(v + f(x1, x2, x3) + x[i], kShifts[0][i % 4]);
		}
		for (int i = 0; i < 16; ++i) {
			uint32_t& v = *state[(4 - i % 4) % 4];
			uint32_t x1 = *state[(5 - i % 4) % 4], x2 = *state[(6 - i % 4) % 4], x3 = *state[(7 - i % 4) % 4];
			v = Rotate(v + g(x1, x2, x3) + x[(i % 4) * 4 + i / 4] + 0x5a827999, kShifts[1][i % 4]);
		}
		for (int i = 0; i < 16; ++i) {
			uint32_t& v = *state[(4 - i % 4) % 4];
			uint32_t x1 = *state[(5 - i % 4) % 4], x2 = *state[(6 - i % 4) % 4], x3 = *state[(7 - i % 4) % 4];
			v = Rotate(v + h(x1, x2, x3) + x[kThirdOrder[i]] + 0x6ed9eba1, kShifts[2][i % 4]);
		}
		a += aa;
		b += bb;
		c += cc;
		d += dd;
	}
	std::array<uint8_t, 16> digest{};
	uint32_t words[4] = { a, b, c, d };
	for (int i = 0; i < 16; ++i)
		digest[size_t(i)] = uint8_t((words[i / 4] >> (8 * (i % 4))) & 0xFF);
	return digest;
}

void NTLMClientNegociateMessage::Build(VString& outText)
{
	std::string workstation = OneByte(fWorkstation), domain = OneByte(fDomain);
	uint32_t flags = kBaseFlags;
	if (!domain.empty())
		flags |= kDomainSuppliedFlag;
	if (!workstation.empty())
		flags |= kWorkstationSuppliedFlag;
	fOutput.assign(kNegotiateHeaderSize, '\0');
	std::memcpy(fOutput.data(), kSignature, sizeof(kSignature));
	Put32(fOutput, 8, 1);
	Put32(fOutput, 12, flags);
	PutBuffer(fOutput, 16, domain.size(), kNegotiateHeaderSize + workstation.size());
	PutBuffer(fOutput, 24, workstation.size(), kNegotiateHeaderSize);
	fOutput += workstation;
	fOutput += domain;
	SetBase64(outText, fOutput);
}

NTLMClientAuthenticateMessage::NTLMClientAuthenticateMessage(const NTLMChallenge& inServerChallenge, std::string inTargetInfo)
	: fServerChallenge(inServerChallenge)
	, fChallengeReceived(true)
	, fTargetInfo(std::move(inTargetInfo))
{
}

void NTLMClientAuthenticateMessage::Build(VString& outText)
{
	std::string domain = UTF16LE(fDomain), user = UTF16LE(fUserName), workstation = UTF16LE(fWorkstation);
	std::string response;
	if (!fPassword.IsEmpty() && fChallengeReceived) {
		std::string password = UTF16LE(fPassword);
		std::array<uint8_t, 16> ntHash = ComputeMD4(password.data(), password.size());
		VString upperUser = fUserName;
		upperUser.ToUpperCase();
		std::array<uint8_t, 16> v2Hash = HMACMD5(ntHash.data(), ntHash.size(), UTF16LE(upperUser) + domain);
		if (!fClientChallengeSet)
			RAND_bytes(fClientChallenge.data(), int(fClientChallenge.size()));
		uint64_t stamp = fTimeStamp;
		if (stamp == 0)
			stamp = kFileTimeOfUnixEpoch + uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count()) * 10;
		std::string blob("\x01\x01\0\0\0\0\0\0", 8);
		for (int i = 0; i < 8; ++i)
			blob += char((stamp >> (8 * i)) & 0xFF);
		blob.append(reinterpret_cast<const char*>(fClientChallenge.data()), fClientChallenge.size());
		blob.append(4, '\0');
		blob += fTargetInfo;
		blob.append(4, '\0');
		std::string challenged(reinterpret_cast<const char*>(fServerChallenge.data()), fServerChallenge.size());
		std::array<uint8_t, 16> proof = HMACMD5(v2Hash.data(), v2Hash.size(), challenged + blob);
		response.assign(reinterpret_cast<const char*>(proof.data()), proof.size());
		response += blob;
	}
	size_t stringsEnd = kAuthenticateHeaderSize + domain.size() + user.size() + workstation.size();
	fOutput.assign(kAuthenticateHeaderSize, '\0');
	std::memcpy(fOutput.data(), kSignature, sizeof(kSignature));
	Put32(fOutput, 8, 3);
	PutBuffer(fOutput, 12, 0, stringsEnd);
	PutBuffer(fOutput, 20, response.size(), stringsEnd);
	PutBuffer(fOutput, 28, domain.size(), kAuthenticateHeaderSize);
	PutBuffer(fOutput, 36, user.size(), kAuthenticateHeaderSize + domain.size());
	PutBuffer(fOutput, 44, workstation.size(), kAuthenticateHeaderSize + domain.size() + user.size());
	PutBuffer(fOutput, 52, 0, stringsEnd + response.size());
	Put32(fOutput, 60, kBaseFlags);
	fOutput += domain;
	fOutput += user;
	fOutput += workstation;
	fOutput += response;
	SetBase64(outText, fOutput);
}

NTLMClientChallengeMessage::NTLMClientChallengeMessage(const char* inToken)
{
	VString token(inToken ? inToken : "");
	std::vector<uBYTE> bytes;
	if (!token.DecodeBase64(bytes) || bytes.size() < kChallengeMinSize || std::memcmp(bytes.data(), kSignature, 7) != 0 || Get32(bytes, 8) != 2)
		return;
	std::memcpy(fServerChallenge.data(), bytes.data() + 24, fServerChallenge.size());
	// The target information's buffer; one that runs past the message is left out.
	size_t length = size_t(bytes[40]) | (size_t(bytes[41]) << 8);
	size_t offset = Get32(bytes, 44);
	if (length > 0 && offset <= bytes.size() && length <= bytes.size() - offset)
		fTargetInfo.assign(reinterpret_cast<const char*>(bytes.data() + offset), length);
	fValid = true;
}

std::unique_ptr<NTLMSentMessage> ParseNTLMChallengeHeader(const char* inText, size_t inLength)
{
	if (!inText || inLength < 4 || strncasecmp(inText, "ntlm", 4) != 0)
		return nullptr;
	size_t at = 4;
	if (at < inLength && inText[at] == ' ')
		++at;
	if (at >= inLength)
		return std::make_unique<NTLMClientNegociateMessage>();
	std::string token(inText + at, inLength - at);
	NTLMClientChallengeMessage challenge(token.c_str());
	if (!challenge.IsValid())
		return nullptr;
	return std::make_unique<NTLMClientAuthenticateMessage>(challenge.GetServerChallenge(), challenge.GetTargetInfo());
}
