// The directory component's own checks: which values are texts (the rest travel as Base64),
// which hosts count as loopback (a password may go in clear only to those), an entry's
// attributes found without case, URLs it cannot use refused before anything is sent, and a
// search's entries and value bytes held to their limits.

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/wire/ldap/VDirectoryService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ulmo;

TEST(DirectoryService, ValuesThatAreText)
{
	struct Case {
		std::string fBytes;
		bool fText;
	};
	const Case cases[] = {
		{ "", true },
		{ "alice@example.org", true },
		{ "\xC3\xA9t\xC3\xA9", true },          // été
		{ "\xE2\x82\xAC", true },               // U+20AC
		{ "\xF0\x9F\x98\x80", true },           // U+1F600
		{ "\xFF\xD8\xFF\xE0", false },          // a JPEG's first bytes
		{ "\xC3", false },                      // cut short
		{ "a\xE2\x82", false },                 // cut short at the end
		{ "\xC0\xAF", false },                  // overlong
		{ "\xE0\x80\xAF", false },              // overlong
		{ "\xED\xA0\x80", false },              // a surrogate
		{ "\xF4\x90\x80\x80", false },          // past U+10FFFF
		{ "\x80", false },                      // a continuation alone
		{ "ok\xC3\xA9\xC3", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(IsValidUTF8(c.fBytes.data(), c.fBytes.size()), c.fText) << c.fBytes;
}

TEST(DirectoryService, LoopbackHosts)
{
	struct Case {
		const char* fHost;
		bool fLoopback;
	};
	const Case cases[] = {
		{ "127.0.0.1", true }, { "127.1.2.3", true }, { "localhost", true }, { "::1", true }, { "[::1]", true },
		{ "127.0.0.1.example.org", false }, { "127.example.org", false }, { "127.0.0", false }, { "127.0.0.1234", false },
		{ "128.0.0.1", false }, { "10.0.0.1", false }, { "", false }, { "localhost.example.org", false }, { "127..0.1", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(IsLoopbackHost(c.fHost), c.fLoopback) << c.fHost;
}

TEST(DirectoryService, EntryAttributesByName)
{
	VRefPtr<VDirectoryEntry> entry(new VDirectoryEntry({ { VString("cn"), { VString("Alice") } },
														 { VString("mail"), { VString("a@example.org"), VString("alice@example.org") } },
														 { VString("description"), {} } }),
		false);
	ASSERT_EQ(entry->CountAttributes(), 3);
	VString name;
	ASSERT_TRUE(entry->GetAttributeName(2, name));
	EXPECT_EQ(name.ToUTF8(), "mail");
	EXPECT_FALSE(entry->GetAttributeName(0, name));
	EXPECT_FALSE(entry->GetAttributeName(4, name));
	EXPECT_EQ(entry->CountValues(VString("MAIL")), 2);
	EXPECT_EQ(entry->GetValue(VString("Mail"), 2).ToUTF8(), "alice@example.org");
	EXPECT_EQ(entry->GetValue(VString("mail"), 3).ToUTF8(), "");
	EXPECT_EQ(entry->CountValues(VString("description")), 0);
	EXPECT_EQ(entry->CountValues(VString("sn")), 0);
	EXPECT_EQ(entry->GetValue(VString("sn"), 1).ToUTF8(), "");
}

TEST(DirectoryService, UnusableURLsAreRefused)
{
	if (!IsDirectoryServiceAvailable())
		GTEST_SKIP() << "no directory client library";
	for (const char* url : { "http://127.0.0.1/", "not a url", "" }) {
		StErrorContextInstaller errors(false); // the refusal is raised: it stays in the test
		VRefPtr<VJSONObject> options(new VJSONObject, false);
		options->SetPropertyAsString(VString("url"), VString(url));
		VRefPtr<VDirectoryConnection_ldap> connection(CreateConnection(*options), false);
		EXPECT_FALSE(connection) << url;
		EXPECT_EQ(errors.GetLastError(), MakeDirectoryError(kDirectoryResultBase - 9)) << url; // the client's LDAP_PARAM_ERROR
	}
}

TEST(DirectoryService, SearchLimitsStopTheCountsPastThem)
{
	// The search's own limits: the entry that makes 100,001 is refused, and 256 MiB of values
	// pass while one byte more does not.
	VDirectorySearchTally defaults;
	for (sLONG i = 0; i < kDirectoryMaxEntries; ++i)
		ASSERT_TRUE(defaults.AddEntry()) << i;
	EXPECT_FALSE(defaults.AddEntry());
	EXPECT_FALSE(defaults.AddEntry()) << "it stays past the limit";
	EXPECT_TRUE(defaults.AddValueBytes(kDirectoryMaxValueBytes - 1));
	EXPECT_TRUE(defaults.AddValueBytes(1));
	EXPECT_FALSE(defaults.AddValueBytes(1));

	struct Case {
		const char* fName;
		std::vector<size_t> fValues;
		size_t fAcceptedCount; // the values accepted before the first refusal
	};
	const Case cases[] = {
		{ "under", { 3, 3, 3 }, 3 },
		{ "exactly at the limit", { 4, 6 }, 2 },
		{ "one byte past", { 4, 6, 1 }, 2 },
		{ "one large value", { 11 }, 0 },
		{ "a size that would wrap the sum", { 5, SIZE_MAX - 2 }, 1 },
		{ "small values after a refusal stay refused", { 8, 5, 1, 1 }, 1 },
	};
	for (const Case& c : cases) {
		VDirectorySearchTally tally(3, 10);
		size_t accepted = 0;
		bool refused = false;
		for (size_t value : c.fValues) {
			const bool taken = tally.AddValueBytes(value);
			EXPECT_FALSE(taken && refused) << c.fName << ": a value taken after a refusal";
			refused = refused || !taken;
			accepted += taken ? 1 : 0;
		}
		EXPECT_EQ(accepted, c.fAcceptedCount) << c.fName;
	}
}
