// The NTLM messages the client sends: the NEGOTIATE message of a bare challenge, the checks on
// a server CHALLENGE, and an AUTHENTICATE message whose NTLMv2 proof python3-ntlm-auth
// recomputes from the password and the message's own blob.

#include "web/auth/NTLMMessages.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::array<uint8_t, 16>& inDigest)
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text;
	for (uint8_t byte : inDigest) {
		text += kDigits[byte >> 4];
		text += kDigits[byte & 15];
	}
	return text;
}

std::string Base64(const std::string& inBytes)
{
	ulmo::VString text;
	// The size is passed explicitly because messages hold zero bytes, which would end a C string
	// early.
	text.EncodeBase64(inBytes.data(), ulmo::VSize(inBytes.size()));
	return text.ToUTF8();
}

// Copies four bytes in the host's order, which gives the message's little-endian value on a
// little-endian machine. The caller must make sure that inAt + 4 lies within the bytes.
uint32_t Get32(const std::string& inBytes, size_t inAt)
{
	uint32_t value = 0;
	std::memcpy(&value, inBytes.data() + inAt, 4);
	return value;
}

// The uint8_t casts keep a byte of 0x80 or more from being sign-extended where char is signed. Low
// byte first: 0x2C, 0x01 gives 300.
uint16_t Get16(const std::string& inBytes, size_t inAt) { return uint16_t(uint8_t(inBytes[inAt]) | (uint8_t(inBytes[inAt + 1]) << 8)); }

// A CHALLENGE message of that many bytes: signature, type 2, the challenge at 24.
std::string ChallengeBytes(size_t inSize, uint32_t inType = 2)
{
	// inSize must be at least 32, since the last copy below ends at 24 + 8. Whatever is not
	// written stays zero.
	std::string bytes(inSize, '\0');
	// Eight bytes for seven letters: the literal's closing zero is part of the signature.
	std::memcpy(bytes.data(), "NTLMSSP", 8);
	std::memcpy(bytes.data() + 8, &inType, 4);
	std::memcpy(bytes.data() + 24, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
	return bytes;
}

TEST(NTLMMessagesTest, MD4MatchesTheStandardsVectors)
{
	// The last input has 80 characters, more than MD4's 64-byte block, so it also exercises the
	// carry from one block to the next.
	const std::pair<const char*, const char*> cases[] = {
		{ "", "31d6cfe0d16ae931b73c59d7e0c089c0" },
		{ "abc", "a448017aaf21d8525fc10ae87aa6729d" },
		{ "message digest", "d9130a8164549fe818874806e1c7014b" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "e33b4ddc9c38f2199c3e7b164fcc0536" },
	};
	for (const auto& [text, digest] : cases)
		EXPECT_EQ(Hex(ComputeMD4(text, std::strlen(text))), digest) << text;
}

TEST(NTLMMessagesTest, ChoosesTheMessageFromTheHeader)
{
	struct Case {
		std::string fHeader;
		enum { kNone, kNegotiate, kAuthenticate } fExpected;
	};
	// The 48 and 47 byte challenges sit on either side of the smallest accepted size. The type 3
	// message has a sufficient length and is refused for its type alone.
	const Case cases[] = {
		{ "NTLM", Case::kNegotiate },
		{ "ntlm ", Case::kNegotiate },
		{ "NtLm", Case::kNegotiate },
		{ "NTL", Case::kNone },
		{ "Basic realm=\"x\"", Case::kNone },
		{ "NTLM " + Base64(ChallengeBytes(48)), Case::kAuthenticate },
		{ "NTLM " + Base64(ChallengeBytes(47)), Case::kNone },
		{ "NTLM " + Base64(ChallengeBytes(48, 3)), Case::kNone },
		{ "NTLM !!not base64!!", Case::kNone },
	};
	for (const Case& c : cases) {
		std::unique_ptr<NTLMSentMessage> message = ParseNTLMChallengeHeader(c.fHeader.data(), c.fHeader.size());
		switch (c.fExpected) {
		case Case::kNone: EXPECT_EQ(message, nullptr) << c.fHeader; break;
		// A dynamic_cast of a null pointer gives null, so a header wrongly refused fails here
		// without a crash.
		case Case::kNegotiate: EXPECT_NE(dynamic_cast<NTLMClientNegociateMessage*>(message.get()), nullptr) << c.fHeader; break;
		case Case::kAuthenticate: EXPECT_NE(dynamic_cast<NTLMClientAuthenticateMessage*>(message.get()), nullptr) << c.fHeader; break;
		}
	}
}

TEST(NTLMMessagesTest, NegotiateMessageCarriesWorkstationThenDomain)
{
	NTLMClientNegociateMessage bare;
	ulmo::VString text;
	bare.Build(text);
	EXPECT_EQ(text.ToUTF8().substr(0, 16), "TlRMTVNTUAABAAAA");
	EXPECT_EQ(Get32(bare.GetBytes(), 12), 0x601u);
	EXPECT_EQ(bare.GetBytes().size(), 32u);

	NTLMClientNegociateMessage named;
	named.fDomain = ulmo::VString("DOM");
	named.fWorkstation = ulmo::VString("WS01");
	named.Build(text);
	const std::string& bytes = named.GetBytes();
	// Giving both names adds two bits to the value the bare message has.
	EXPECT_EQ(Get32(bytes, 12), 0x601u | 0x1000u | 0x2000u);
	// Each name has its length and, four bytes later, its offset. The domain's pair comes first
	// but its text comes last: "WS01" starts at 32, so "DOM" starts at 32 + 4 = 36.
	EXPECT_EQ(Get16(bytes, 16), 3);
	EXPECT_EQ(Get32(bytes, 20), 36u);
	EXPECT_EQ(Get16(bytes, 24), 4);
	EXPECT_EQ(Get32(bytes, 28), 32u);
	EXPECT_EQ(bytes.substr(32), "WS01DOM");
}

TEST(NTLMMessagesTest, AuthenticateMessageWithoutPasswordHasNoResponse)
{
	NTLMClientAuthenticateMessage message({ 1, 2, 3, 4, 5, 6, 7, 8 }, std::string());
	message.fDomain = ulmo::VString("D");
	message.fUserName = ulmo::VString("u");
	ulmo::VString text;
	message.Build(text);
	const std::string& bytes = message.GetBytes();
	// A 64-byte header, then "D" and "u" at two bytes each; no response bytes follow. It is an
	// ASSERT because the reads below need the whole header.
	ASSERT_EQ(bytes.size(), 64u + 4u);
	EXPECT_EQ(Get16(bytes, 20), 0);
	EXPECT_EQ(Get32(bytes, 56), 68u); // the session key's offset: the strings' end
	EXPECT_EQ(Get32(bytes, 60), 0x601u);
}

// Lets an independent NTLM implementation act as the server, through a Python script run once per
// call. The configuration file must exist before the first call, so SetUp writes it into the
// test's own folder.
class NTLMPeerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// ntlm-auth takes MD4 from OpenSSL, which keeps it in its legacy provider.
		qztest::WriteFile(fFolder.GetPath() / "openssl.cnf",
			"openssl_conf = init\n[init]\nproviders = providers\n[providers]\ndefault = on\nlegacy = on\n[on]\nactivate = 1\n");
	}
	// The arguments reach the shell as given, so callers quote what it could interpret. Error
	// output is merged into the answer, which puts a Python failure into the assertion's text;
	// trailing newlines go so that answers compare exactly and can be put into the next command.
	std::string Peer(const std::string& inArguments)
	{
		qztest::CommandResult result = qztest::RunCommand("OPENSSL_CONF=" + qztest::Quote((fFolder.GetPath() / "openssl.cnf").string()) + " /usr/bin/python3 " +
			qztest::Quote(std::string(QZ_TESTS_SOURCE_DIR) + "/web/auth/ntlm_peer.py") + " " + inArguments + " 2>&1");
		std::string output = result.fOutput;
		while (!output.empty() && output.back() == '\n')
			output.pop_back();
		return output;
	}

	qztest::TempFolder fFolder;
};

TEST_F(NTLMPeerTest, ServerRecomputesTheNTLMv2Proof)
{
	std::string challenge = Peer("challenge");
	ASSERT_EQ(challenge.substr(0, 16), "TlRMTVNTUAACAAAA") << challenge;
	std::string header = "NTLM " + challenge;
	std::unique_ptr<NTLMSentMessage> message = ParseNTLMChallengeHeader(header.data(), header.size());
	ASSERT_NE(message, nullptr);
	// A letter outside ASCII, in UTF-8: NTLMv2 hashes the user name uppercased and in UTF-16, so
	// both sides must convert it alike.
	message->fUserName = ulmo::VString("Ren\xC3\xA9");
	message->fDomain = ulmo::VString("DOMAIN");
	message->fWorkstation = ulmo::VString("WS");
	message->fPassword = ulmo::VString("S3cret!");
	ulmo::VString text;
	message->Build(text);
	const std::string& bytes = message->GetBytes();
	// The header's offsets follow the NT response's real length.
	size_t response = Get16(bytes, 20);
	// An NTLMv1 response is exactly 24 bytes; NTLMv2's is a 16-byte proof followed by its blob,
	// hence longer.
	EXPECT_GT(response, 24u);
	// The NT response is the last thing in the message, so its offset plus its length gives both
	// the session key's offset and the total size.
	EXPECT_EQ(Get32(bytes, 56), Get32(bytes, 24) + response);
	EXPECT_EQ(bytes.size(), Get32(bytes, 24) + response);
	EXPECT_EQ(Peer("verify " + challenge + " " + text.ToUTF8() + " " + qztest::Quote("Ren\xC3\xA9") + " DOMAIN " + qztest::Quote("S3cret!")), "verified");
	// The same message checked against another password. The call above has shown that the peer
	// runs and verifies, so the password makes the difference here.
	EXPECT_NE(Peer("verify " + challenge + " " + text.ToUTF8() + " " + qztest::Quote("Ren\xC3\xA9") + " DOMAIN wrong"), "verified");
}

} // namespace
