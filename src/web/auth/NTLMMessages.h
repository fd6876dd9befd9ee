#pragma once

// The client side of the NTLM handshake HTTP carries: from a challenge header's value, the
// message the client sends next, as Base64 text. A bare "NTLM" gives the NEGOTIATE message
// (type 1); a server CHALLENGE (type 2) gives the AUTHENTICATE message (type 3), whose NT
// response is NTLMv2: the HMAC-MD5 proof over the server challenge and a client blob with a
// time stamp, a client challenge and the server's target information.

#include "platform/base/VString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class NTLMSentMessage {
public:
	virtual ~NTLMSentMessage() = default;
	// Fills outText with the Base64 text of the message built from the fields.
	virtual void Build(ulmo::VString& outText) = 0;

	ulmo::VString fDomain;
	ulmo::VString fUserName;
	ulmo::VString fWorkstation;
	ulmo::VString fPassword;

	// The bytes of the message last built.
	const std::string& GetBytes() const { return fOutput; }

protected:
	std::string fOutput;
};

class NTLMClientNegociateMessage : public NTLMSentMessage {
public:
	void Build(ulmo::VString& outText) override;
};

using NTLMChallenge = std::array<uint8_t, 8>;

class NTLMClientAuthenticateMessage : public NTLMSentMessage {
public:
	NTLMClientAuthenticateMessage() = default;
	NTLMClientAuthenticateMessage(const NTLMChallenge& inServerChallenge, std::string inTargetInfo);
	void Build(ulmo::VString& outText) override;

	// Set by tests that check a message against a known one; random otherwise.
	void SetClientChallenge(const NTLMChallenge& inChallenge) { fClientChallenge = inChallenge; fClientChallengeSet = true; }
	// Windows file time (100 ns since 1601); now when 0.
	void SetTimeStamp(uint64_t inFileTime) { fTimeStamp = inFileTime; }

private:
	NTLMChallenge fServerChallenge{};
	bool fChallengeReceived = false;
	std::string fTargetInfo;
	NTLMChallenge fClientChallenge{};
	bool fClientChallengeSet = false;
	uint64_t fTimeStamp = 0;
};

class NTLMReceivedMessage {
public:
	virtual ~NTLMReceivedMessage() = default;
	bool IsValid() const { return fValid; }

protected:
	bool fValid = false;
};

class NTLMClientChallengeMessage : public NTLMReceivedMessage {
public:
	// Decodes a Base64 token; invalid when it is no CHALLENGE message of 48 bytes or more.
	explicit NTLMClientChallengeMessage(const char* inToken);
	const NTLMChallenge& GetServerChallenge() const { return fServerChallenge; }
	const std::string& GetTargetInfo() const { return fTargetInfo; }

private:
	NTLMChallenge fServerChallenge{};
	std::string fTargetInfo;
};

// The message to send for a challenge header value ("NTLM" then an optional token), or null
// when the value is no NTLM challenge or its token is no valid CHALLENGE message.
std::unique_ptr<NTLMSentMessage> ParseNTLMChallengeHeader(const char* inText, size_t inLength);

// MD4 of the bytes (the NT hash is the MD4 of the UTF-16LE password).
std::array<uint8_t, 16> ComputeMD4(const void* inBytes, size_t inLength);
