/*
 * Computes the response expected for a client's Digest credentials, supplies challenge nonces
 * through a replaceable service slot, and compares two digests without stopping at the first
 * difference. The three parts share no state.
 */
#include "platform/wire/http/HTTPDigest.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VUUID.h"
#include "platform/wire/http/VHTTPHeader.h"


namespace ulmo {

namespace {

std::string MD5Hex(const std::string& inText) { return GetChecksumHexa(eChecksumMD5, inText.data(), inText.size()); }

} // namespace

std::string CalcDigestPasswordChallenge(const std::string& inMethod, const std::string& inUserName, const std::string& inPassword, const VDigestFields& inFields)
{
	std::string ha1 = MD5Hex(inUserName + ":" + inFields.fRealm + ":" + inPassword);
	// The session variant hashes the first digest again with both nonces; an empty algorithm is
	// handled as plain MD5.
	if (EqualsNoCase(inFields.fAlgorithm, "MD5-sess"))
		ha1 = MD5Hex(ha1 + ":" + inFields.fNonce + ":" + inFields.fCNonce);
	else if (!inFields.fAlgorithm.empty() && !EqualsNoCase(inFields.fAlgorithm, "MD5"))
		return {};
	const std::string ha2 = MD5Hex(inMethod + ":" + inFields.fURI);
	if (inFields.fQop.empty())
		return MD5Hex(ha1 + ":" + inFields.fNonce + ":" + ha2);
	if (!EqualsNoCase(inFields.fQop, "auth"))
		return {};
	// The qop is hashed in the letter case the client sent, although the test above ignores case:
	// "AUTH" passes and goes into the text as "AUTH".
	return MD5Hex(ha1 + ":" + inFields.fNonce + ":" + inFields.fNC + ":" + inFields.fCNonce + ":" + inFields.fQop + ":" + ha2);
}

std::string VRandomDigestNonces::MakeNonce()
{
	VString text;
	VUUID(true).GetString(text);
	return text.ToUTF8();
}

QZ_DEFINE_SERVICE_SLOT(IDigestNonceSource, VRandomDigestNonces, DigestNonceSourceSlot);

std::string MakeChallengeNonce() { return DigestNonceSourceSlot().Get().MakeNonce(); }

bool EqualDigestsConstantTime(const std::string& inA, const std::string& inB)
{
	if (inA.size() != inB.size())
		return false;
	// Differences gather over the full length, with no early exit that would tell where the first
	// one lies. Two empty strings compare equal.
	unsigned char difference = 0;
	for (size_t i = 0; i < inA.size(); ++i) {
		// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); other bytes stay as they are.
		auto lower = [](unsigned char c) { return static_cast<unsigned char>(c | ((c >= 'A' && c <= 'Z') ? 0x20 : 0)); };
		difference |= static_cast<unsigned char>(lower(static_cast<unsigned char>(inA[i])) ^ lower(static_cast<unsigned char>(inB[i])));
	}
	return difference == 0;
}

} // namespace ulmo
