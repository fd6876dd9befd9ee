/*
 * Exercises the TLS settings that SslFramework keeps in static state: the minimum version, the
 * cipher list, an extra certificate and the default DH parameters. Tests change them through
 * static setters, then read them back directly or through GetSettings. Where it matters, OpenSSL
 * itself is the judge, through a real context or the openssl command. As the state outlives a
 * test, the fixture resets it after each one.
 */
#include "platform/wire/SslFramework.h"

#include "platform/wire/http/HTTPErrors.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <memory>

using namespace ulmo;

namespace {

class SslFrameworkTest : public ::testing::Test {
protected:
	// Runs even when an ASSERT ends the test early, so a lowered TLS version or a test certificate
	// does not reach the next test.
	void TearDown() override { SslFramework::ResetToSecureDefaults(); }
};

} // namespace

TEST_F(SslFrameworkTest, MinimumVersionsAndTheirProtocolNumbers)
{
	struct Case {
		int32_t fAsked;
		bool fTaken;
		int32_t fProtocol; // what a connection then asks of the library
	};
	const Case cases[] = {
		{ 0, true, TLS1_2_VERSION }, // the default is TLS 1.2, never "any version"
		{ 1, true, TLS1_VERSION },
		{ 2, true, TLS1_1_VERSION },
		{ 3, true, TLS1_2_VERSION },
		{ 4, true, TLS1_3_VERSION },
		{ 5, false, TLS1_3_VERSION }, // refused: TLS 1.3 set before stays
		{ -1, false, TLS1_3_VERSION },
	};
	for (const Case& c : cases) {
		// Each case starts from TLS 1.3, so its result does not depend on the row before: asking
		// for 0 must bring the minimum down to TLS 1.2, and a refused 5 or -1 must leave it at
		// 1.3.
		ASSERT_TRUE(SslFramework::SetMinTLSVersion(4));
		EXPECT_EQ(SslFramework::SetMinTLSVersion(c.fAsked), c.fTaken) << c.fAsked;
		EXPECT_EQ(SslFramework::GetSettings().GetMinProtocolVersion(), c.fProtocol) << c.fAsked;
	}
}

TEST_F(SslFrameworkTest, ResetGivesBackSecureDefaultsTheLibraryAccepts)
{
	// Three settings are moved off their defaults first, so that the reset has something to undo.
	SslFramework::SetDefaultCipherList("ECDHE-RSA-AES128-GCM-SHA256");
	ASSERT_TRUE(SslFramework::SetMinTLSVersion(1));
	SslFramework::SetExtraCert("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
	VTLSSettings chosen = SslFramework::GetSettings();
	EXPECT_EQ(chosen.GetEffectiveCipherList(), "ECDHE-RSA-AES128-GCM-SHA256");
	EXPECT_FALSE(chosen.fExtraCert.empty());
	SslFramework::CleanExtraCert();
	EXPECT_TRUE(SslFramework::GetExtraCert().empty());
	// Cleaning the certificate must leave the cipher list as it was chosen.
	EXPECT_EQ(SslFramework::GetDefaultCipherList(), "ECDHE-RSA-AES128-GCM-SHA256");

	SslFramework::ResetToSecureDefaults();
	VTLSSettings reset = SslFramework::GetSettings();
	EXPECT_TRUE(reset.fCipherList.empty());
	EXPECT_EQ(reset.fMinTLSVersion, SslFramework::kMinTLSVersionDefault);
	EXPECT_TRUE(reset.fExtraCert.empty());

	// A context made from the reset settings refuses TLS 1.1 and uses the library's ciphers.
	std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
	ASSERT_TRUE(context);
	// The stored list is empty after a reset, so the context gets what GetEffectiveCipherList
	// makes of it, and OpenSSL must accept that.
	EXPECT_EQ(SSL_CTX_set_cipher_list(context.get(), reset.GetEffectiveCipherList().c_str()), 1);
	EXPECT_EQ(SSL_CTX_set_min_proto_version(context.get(), reset.GetMinProtocolVersion()), 1);
	EXPECT_EQ(SSL_CTX_get_min_proto_version(context.get()), TLS1_2_VERSION);
	// This context is left as the library makes it and serves as the reference. The names are
	// joined in order, so a different preference order fails the comparison as well.
	std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> library(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
	ASSERT_TRUE(library);
	auto names = [](SSL_CTX* inContext) {
		std::string list;
		// The stack belongs to the context and must not be freed here.
		STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(inContext);
		for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
			list += std::string(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i))) + ":";
		return list;
	};
	EXPECT_EQ(names(context.get()), names(library.get()));
}

// Parameters made here are accepted by the library and by openssl's own check; what is not a
// set of DH parameters, or a size the library refuses, or a search asked to stop, fails.
TEST_F(SslFrameworkTest, DHParametersAreMadeCheckedAndRefused)
{
	std::string pem;
	ASSERT_EQ(SslFramework::GenerateDHparams(512, 2, pem), VE_OK);
	// A search from the end that may start no later than position 0 can only match at the start,
	// so 0 means the text begins with this header.
	EXPECT_EQ(pem.rfind("-----BEGIN DH PARAMETERS-----", 0), 0u) << pem;
	EXPECT_TRUE(SslFramework::CheckDHparams(pem));
	qztest::TempFolder folder{ "qz-dhparams" };
	qztest::WriteFile(folder.Path("dh.pem"), pem);
	EXPECT_EQ(qztest::RunCommand("openssl dhparam -check -noout -in " + qztest::Quote(folder.Path("dh.pem")) + " 2>&1").fStatus, 0);

	std::string broken = pem;
	// The replacement differs from whatever stood there: an 'A' becomes 'B' and anything else
	// becomes 'A'.
	broken[broken.size() / 2] = broken[broken.size() / 2] == 'A' ? 'B' : 'A';
	for (const std::string& text : { std::string(), std::string("not parameters"), broken })
		EXPECT_FALSE(SslFramework::CheckDHparams(text)) << text;

	// Filled beforehand to show that a failed call empties its output rather than leaving old text
	// in it.
	std::string refused = "left";
	EXPECT_EQ(SslFramework::GenerateDHparams(64, 2, refused), VE_HTTP_TLS_ERROR);
	EXPECT_TRUE(refused.empty());
	EXPECT_EQ(SslFramework::GenerateDHparams(512, 1, refused), VE_HTTP_TLS_ERROR);
	// The size and generator are not what fails here: the callback's false stops the search, which
	// is reported with the same error as a refused size.
	EXPECT_EQ(SslFramework::GenerateDHparams(2048, 2, refused, [] { return false; }), VE_HTTP_TLS_ERROR);

	EXPECT_EQ(SslFramework::SetDefaultDHparams("not parameters"), VE_HTTP_TLS_ERROR);
	// A refused text is not stored, so the default is still empty.
	EXPECT_TRUE(SslFramework::GetDefaultDHparams().empty());
	ASSERT_EQ(SslFramework::SetDefaultDHparams(pem), VE_OK);
	EXPECT_EQ(SslFramework::GetDefaultDHparams(), pem);
}

TEST_F(SslFrameworkTest, VersionTextAndForwardSecrecyOfCipherLists)
{
	EXPECT_EQ(SslFramework::GetVersionText().rfind("OpenSSL ", 0), 0u);
	EXPECT_TRUE(SslFramework::SupportsForwardSecrecy(""));
	EXPECT_TRUE(SslFramework::SupportsForwardSecrecy("ECDHE-RSA-AES128-GCM-SHA256"));
	// TLS 1.3's suites are always on and always ephemeral.
	EXPECT_TRUE(SslFramework::SupportsForwardSecrecy("AES128-GCM-SHA256"));
	// A list without a single known cipher gets false, even though TLS 1.3's suites do not depend
	// on the list.
	EXPECT_FALSE(SslFramework::SupportsForwardSecrecy("no-such-cipher"));
}
