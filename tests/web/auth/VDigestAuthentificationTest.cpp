// Digest credentials on the server side: reading a client's parameters, the response a client
// that knows the password computes, and the nonces, each accepted once within two minutes.

#include "web/auth/VDigestAuthentification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

using namespace ulmo;

namespace {

std::string Parameter(const std::string& inHeader, const char* inName)
{
	VString value;
	GetDigestParameter(inHeader.data(), inHeader.size(), VTC_UTF_8, inName, value);
	return value.ToUTF8();
}

uLONG NowMilliseconds()
{
	return uLONG(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

TEST(DigestParameters, NamesMatchExactlyAndQuotedValuesKeepTheirCommas)
{
	const std::string header = R"(username="Mu, fasa", realm="r", nonce="12:ab", uri="/a?b=1", cnonce="0a4f", nc=00000001, qop=auth, response="6629", Realm=other)";
	struct Case {
		const char* fName;
		const char* fValue;
	} cases[] = {
		{ "username", "Mu, fasa" }, // a comma inside quotes stays
		{ "nonce", "12:ab" }, // not cnonce's value
		{ "cnonce", "0a4f" },
		{ "nc", "00000001" }, // "nc" is not the start of "nonce"
		{ "qop", "auth" },
		{ "uri", "/a?b=1" },
		{ "realm", "r" }, // letter case counts: not "Realm"
		{ "Realm", "other" },
		{ "opaque", "" },
		{ "respons", "" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Parameter(header, c.fName), c.fValue) << c.fName;
}

TEST(DigestParameters, ReadsTheTenFieldsAndTheResponseOfRFC2617)
{
	const std::string header = R"(username="Mufasa", realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", qop=auth, nc=00000001, cnonce="0a4f113b", response="6629fae49393a05397450978507c4ef1", opaque="5ccc069c403ebaf9f0171e9517f40e41")";
	VDigestAuthentification digest;
	digest.ReadParameters(header.data(), header.size(), VTC_UTF_8);
	EXPECT_EQ(digest.fUserName.ToUTF8(), "Mufasa");
	EXPECT_EQ(digest.fOpaque.ToUTF8(), "5ccc069c403ebaf9f0171e9517f40e41");
	EXPECT_EQ(digest.fAlgorithm.ToUTF8(), "");
	const std::string expected = CalcDigestPasswordChallenge("GET", "Mufasa", "Circle Of Life", digest.GetFields());
	EXPECT_EQ(expected, "6629fae49393a05397450978507c4ef1");
	EXPECT_TRUE(EqualDigestsConstantTime(expected, "6629FAE49393A05397450978507C4EF1"));
	EXPECT_FALSE(EqualDigestsConstantTime(expected, "6629fae49393a05397450978507c4ef"));
	EXPECT_FALSE(EqualDigestsConstantTime(expected, "7629fae49393a05397450978507c4ef1"));
	EXPECT_NE(CalcDigestPasswordChallenge("GET", "Mufasa", "circle of life", digest.GetFields()), expected);
	EXPECT_NE(CalcDigestPasswordChallenge("POST", "Mufasa", "Circle Of Life", digest.GetFields()), expected);
	VDigestFields unknown = digest.GetFields();
	unknown.fAlgorithm = "SHA-999";
	EXPECT_EQ(CalcDigestPasswordChallenge("GET", "Mufasa", "Circle Of Life", unknown), "");
}

class DigestNonces : public ::testing::Test {
protected:
	// The registry is the program's: other tests' requests leave their nonces in it.
	void SetUp() override { ClearDigestNonces(); }
	void TearDown() override { ClearDigestNonces(); }
	static bool Accept(const std::string& inNonce)
	{
		VDigestAuthentification digest;
		digest.fNonce.FromUTF8(inNonce);
		return digest.AcceptNonce();
	}
};

TEST_F(DigestNonces, AreTimeColonThirtyTwoHexDigitsAndAcceptedOnce)
{
	VDigestNonceSource source;
	const std::string nonce = source.MakeNonce();
	EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9]+:[0-9a-f]{32}"))) << nonce;
	EXPECT_NE(source.MakeNonce(), nonce);
	EXPECT_TRUE(Accept(nonce));
	EXPECT_FALSE(Accept(nonce)) << "each nonce is accepted once";
	EXPECT_FALSE(Accept(""));
	EXPECT_FALSE(Accept(nonce.substr(nonce.find(':'))));
	EXPECT_FALSE(Accept(nonce.substr(0, nonce.find(':'))));
}

TEST_F(DigestNonces, OnlyThoseMadeHereWithinTwoMinutes)
{
	VString time, text;
	MakeDigestNonce(time, text);
	const std::string made = text.ToUTF8();
	const uLONG now = NowMilliseconds();
	// The registered text under a time too old or in the future is refused without a look at
	// the registry, so the real nonce stays acceptable.
	EXPECT_FALSE(Accept(std::to_string(now - 120001 - 1000) + ":" + made));
	EXPECT_FALSE(Accept(std::to_string(now + 60000) + ":" + made));
	EXPECT_FALSE(Accept("12a:" + made));
	// A well-formed nonce of the right time that this server never made.
	EXPECT_FALSE(Accept(std::to_string(now) + ":" + std::string(32, 'a')));
	EXPECT_TRUE(Accept(time.ToUTF8() + ":" + made));
}

TEST_F(DigestNonces, RegistryIsClearedAndCounted)
{
	VDigestNonceSource source;
	for (int i = 0; i < 5; ++i)
		(void)source.MakeNonce();
	EXPECT_EQ(CountDigestNonces(), 5u);
	const std::string nonce = source.MakeNonce();
	ClearDigestNonces();
	EXPECT_EQ(CountDigestNonces(), 0u);
	EXPECT_FALSE(Accept(nonce));
}

} // namespace
