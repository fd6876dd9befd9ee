// The settings of an old structure in the current tree: the header's fields, the cache, the
// web servers' resources with their defaults, the virtual hosts and the memory resources.

#include "database/conversion/ConvertStructureSettings.h"
#include "database/conversion/VConversionResourceFilter.h"

#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order in which the old resources hold their numbers: 300 is
// 0x012C and gives 00 00 01 2C.
Bytes Long(uint32_t inValue)
{
	return { uint8_t(inValue >> 24), uint8_t(inValue >> 16), uint8_t(inValue >> 8), uint8_t(inValue) };
}

// A length byte, then the text without an end mark: "Books" gives 5 and its five letters. The
// length has a single byte, so the text must not exceed 255 bytes.
Bytes Str255(const std::string& inText)
{
	Bytes bytes{ uint8_t(inText.size()) };
	bytes.insert(bytes.end(), inText.begin(), inText.end());
	return bytes;
}

// An old header of the format with the flush delay in ticks at 44.
Bytes Header(uint8_t inFormat, uint32_t inDelay)
{
	Bytes header(90, 0);
	header[4] = inFormat;
	header[10] = 0x11, header[11] = 0x5C;
	Bytes delay = Long(inDelay);
	std::copy(delay.begin(), delay.end(), header.begin() + 44);
	return header;
}

// The bytes are copied out because the stream, and with it the data it points to, ends with this
// function.
Bytes BagBytes(const VValueBag& inBag)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(inBag.WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
	return Bytes(bytes, bytes + stream.GetDataSize());
}

// One resource as a table row. fType needs at least four characters, because Convert copies
// exactly four. fID is signed, since many ids here are negative.
struct Resource {
	const char* fType;
	int16_t fID;
	Bytes fData;
};

// Inside the fixture its own name hides the function under test, so Convert has to call that
// function with a leading ::.
class ConvertStructureSettings : public ::testing::Test {
protected:
	// Converts the resources (the header of inFormat added unless given) and keeps the tree.
	void Convert(uint8_t inFormat, std::vector<Resource> inResources, const MacResourceFork& inNew = MacResourceFork())
	{
		// The header gets a delay of 300 ticks; at 60 ticks a second this is the "5s" of the flush
		// delay row.
		MacResourceFork fork;
		SetForkResource(fork, MakeResType("PRQz"), 0, Header(inFormat, 300));
		for (Resource& r : inResources) {
			char four[5] = {};
			std::copy(r.fType, r.fType + 4, four);
			// inResources is a copy made for this call, so moving the data out leaves the caller's
			// table of cases intact.
			SetForkResource(fork, MakeResType(four), r.fID, std::move(r.fData));
		}
		fOld.Adopt(std::move(fork));
		// A new tree for each conversion, so no value of an earlier case can satisfy a later one.
		// A pointer from Element belongs to the tree of its time and must be fetched again after
		// the next Convert.
		fSettings.Adopt(new VPreferences);
		::ConvertStructureSettings(fOld, inFormat, inFormat, inNew, *fSettings);
	}
	const VValueBag* Element(const char* inPath) const { return fSettings->GetBag()->GetUniqueElementByPath(VString(inPath)); }
	// A missing element and a missing attribute both read as "(none)", which keeps them apart from
	// an attribute that is there but empty, as the publication name of "Qz Server" becomes.
	std::string Attribute(const char* inPath, const char* inName) const
	{
		const VValueBag* element = Element(inPath);
		VString value;
		if (!element || !element->GetString(inName, value))
			return "(none)";
		return value.ToUTF8();
	}

	VOldResourceContainer fOld;
	VRefPtr<VPreferences> fSettings;
};

TEST_F(ConvertStructureSettings, ResourcesAndTheirDefaults)
{
	// Timeouts turn from ticks into minutes: 36000 / 60 = 600 seconds, so 10. The web cache is
	// 1048576 / 1024 = 1024 KB. With a maximum of 8 MB and a minimum of 64 MB, the maximum becomes
	// 64. The KEYS bytes go in groups of four with the key code in the second byte, so the third
	// group gives 67; a list of one group is ignored whole, even for the shortcut it could fill.
	struct Case {
		const char* fWhat;
		uint8_t fFormat;
		std::vector<Resource> fResources;
		const char* fPath;
		const char* fName;
		const char* fValue;
	} const cases[] = {
		{ "inactive timeout from ticks", 18, { { "tim!", -1, Long(36000) } }, "com.qz/web/standalone_server/options/web_processes", "timeout_for_inactives", "10" },
		{ "inactive timeout missing", 18, {}, "com.qz/web/standalone_server/options/web_processes", "timeout_for_inactives", "5" },
		{ "remote timeout from its own id", 18, { { "tim!", -101, Long(7200) }, { "tim!", -1, Long(36000) } }, "com.qz/web/remote/options/web_processes", "timeout_for_inactives", "2" },
		{ "web cache in KB", 18, { { "wpgc", -1, Long(1048576) } }, "com.qz/web/standalone_server/options/cache", "cache_max_size", "1024" },
		{ "character set 0", 18, { { "cset", -1, Long(0) } }, "com.qz/web/standalone_server/options/text_conversion", "standard_set", "UTF-8" },
		{ "character set missing", 18, {}, "com.qz/web/standalone_server/options/text_conversion", "standard_set", "UTF-8" },
		{ "publication name of the old server", 18, { { "PBNM", -1, Str255("Qz Server") } }, "com.qz/server/network/options", "publication_name", "" },
		{ "publication name of its own", 18, { { "PBNM", -1, Str255("Books") } }, "com.qz/server/network/options", "publication_name", "Books" },
		{ "publication port missing", 18, {}, "com.qz/server/network/options", "publication_port", "19813" },
		{ "flush delay in seconds", 17, {}, "com.qz/database/cache", "flush_buffer_delay", "5s" },
		{ "cache maximum of format 17", 17, {}, "com.qz/database/cache", "size_maximum", "100" },
		{ "cache minimum of format 17", 17, {}, "com.qz/database/cache", "size_minimum", "32" },
		{ "cache reserve of format 17", 17, {}, "com.qz/database/cache", "size_reserved", "128" },
		{ "fixed cache of format 17", 17, {}, "com.qz/database/cache", "size_fixed", "32" },
		{ "cache percentage of format 17", 17, {}, "com.qz/database/cache", "percentage", "50" },
		{ "adaptive cache of format 17", 17, {}, "com.qz/database/cache", "adaptative", "true" },
		{ "adaptive cache turned off", 17, { { "mem!", -8, Long(0) } }, "com.qz/database/cache", "adaptative", "false" },
		{ "maximum raised to the minimum", 17, { { "mem!", -2, Long(8 * 1048576) }, { "mem!", -3, Long(64 * 1048576) } }, "com.qz/database/cache", "size_maximum", "64" },
		{ "no cache settings from format 18", 18, {}, "com.qz/database/cache", "size_maximum", "(none)" },
		{ "no web rows after format 18", 19, {}, "com.qz/web/standalone_server/options/web_processes", "timeout_for_inactives", "(none)" },
		{ "dot syntax before format 23", 22, {}, "com.qz/database/misc", "accept_dot_syntax", "false" },
		{ "no dot syntax from format 23", 23, {}, "com.qz/database/misc", "accept_dot_syntax", "(none)" },
		{ "tokens of old structures", 18, {}, "com.qz/database/misc", "store_unicode_tokens", "false" },
		{ "shortcut of add subform", 18, { { "KEYS", -1, { 0, 65, 0x11, 0, 0, 66, 0, 0, 0, 67, 0, 0 } } }, "com.qz/interface/shortcuts/add_subform", "ctrl", "true" },
		{ "shortcut key code", 18, { { "KEYS", -1, { 0, 65, 0x11, 0, 0, 66, 0, 0, 0, 67, 0, 0 } } }, "com.qz/interface/shortcuts/cancel_input_form", "key_code", "67" },
		{ "a short shortcut list", 18, { { "KEYS", -1, { 0, 65, 0x11, 0 } } }, "com.qz/interface/shortcuts/add_subform", "key_code", "(none)" },
		{ "no scheduler resource", 18, {}, "com.qz/database/cpu_priority", "for_mono", "-2" },
		{ "no scheduler resource remote", 18, {}, "com.qz/database/cpu_priority", "for_remote", "-2" },
		{ "no scheduler resource server", 18, {}, "com.qz/database/cpu_priority", "for_server", "-2" },
		{ "a scheduler resource too short", 18, { { "schd", 1, { 0, 4, 2, 3 } } }, "com.qz/database/cpu_priority", "for_mono", "-2" },
		// 4 ticks, the third word's low byte the least time, the second's the most: 5 and 3 units.
		{ "scheduler timing packed", 18, { { "schd", 2, { 0, 4, 2, 3, 1, 5 } } }, "com.qz/database/cpu_priority", "for_remote", "328452" },
		{ "a scheduler preset", 18, { { "schd", 3, { 0, 5, 0, 1, 0, 0 } } }, "com.qz/database/cpu_priority", "for_server", "-1" },
	};
	// The packed scheduler timing is 5 * 65536 + 3 * 256 + 4 = 328452. No resource, or one of only
	// 4 bytes, gives -2, and the preset row, whose first word is 5, gives -1.
	for (const Case& c : cases) {
		Convert(c.fFormat, c.fResources);
		EXPECT_EQ(Attribute(c.fPath, c.fName), c.fValue) << c.fWhat;
	}
}

TEST_F(ConvertStructureSettings, FlushDelayInWholeMinutes)
{
	// Whole minutes are written as a bare number and other delays as seconds with an "s": 3600
	// ticks are 60 seconds, so "1", while 3660 are 61 seconds, so "61s". Zero counts as whole
	// minutes.
	struct Case {
		uint32_t fTicks;
		const char* fText;
	} const cases[] = { { 300, "5s" }, { 3600, "1" }, { 7200, "2" }, { 3660, "61s" }, { 0, "0" } };
	for (const Case& c : cases) {
		VRefPtr<VPreferences> settings(new VPreferences, false);
		ConvertHeaderSettings(VOldBytes(Header(16, c.fTicks)), 16, *settings);
		VString text;
		ASSERT_TRUE(settings->GetBag()->GetUniqueElementByPath(VString("com.qz/database/cache"))->GetString("flush_buffer_delay", text));
		EXPECT_EQ(text.ToUTF8(), c.fText) << c.fTicks;
	}
	// Outside formats 10 to 17 the header holds no settings.
	VRefPtr<VPreferences> settings(new VPreferences, false);
	// The same 300 ticks that give "5s" in format 16; here not even the cache element is made.
	ConvertHeaderSettings(VOldBytes(Header(18, 300)), 18, *settings);
	EXPECT_EQ(settings->GetBag()->GetUniqueElementByPath(VString("com.qz/database/cache")), nullptr);
}

TEST_F(ConvertStructureSettings, AllowDenyEntriesOfWholeRecords)
{
	// Two records of 34 bytes, each with its sign at 0, the length of the address at 2 and the
	// address from 3. The second starts at 34, so its length is at 36 and its text at 37.
	Bytes two(68, 0);
	two[0] = '+', two[2] = 8;
	std::string first = "10.0.0.1";
	std::copy(first.begin(), first.end(), two.begin() + 3);
	two[34] = '-', two[36] = 3;
	std::copy_n("a.b", 3, two.begin() + 37);
	Convert(18, { { "ALDN", -1, two } });
	const VValueBag* table = Element("com.qz/server/ip_config/allow_deny_table");
	ASSERT_NE(table, nullptr);
	ASSERT_EQ(table->GetElementsCount("allow_deny"), 2);
	EXPECT_EQ(table->GetNthElement("allow_deny", 1)->GetStringOrDefault("address", VString()).ToUTF8(), "10.0.0.1");
	// The defaults here and on the next line are the opposite of what is expected, so a missing
	// attribute fails the test.
	EXPECT_TRUE(table->GetNthElement("allow_deny", 1)->GetBoolOrDefault("allow", false));
	EXPECT_FALSE(table->GetNthElement("allow_deny", 2)->GetBoolOrDefault("allow", true));

	// One byte more than a record, filled with 3, which is neither '+' nor '-'. No table and an
	// empty table are both accepted.
	Convert(18, { { "ALDN", -1, Bytes(35, 3) } });
	table = Element("com.qz/server/ip_config/allow_deny_table");
	EXPECT_TRUE(table == nullptr || table->GetElementsCount("allow_deny") == 0) << "35 bytes are no whole entry";
}

TEST_F(ConvertStructureSettings, VirtualHostsOnlyWhenNotTheDefaultOnes)
{
	// "WebFolder" with "index.html" is the default pair and makes no element. A relative folder
	// gets "./" in front and a slash at the end, not doubled for "Site/", while a path with a
	// drive stays as it is.
	struct Case {
		const char* fFolder; // null: a host not named "Default"
		const char* fPage;
		const char* fRoot; // null: no host element
		const char* fHome;
	} const cases[] = {
		{ "WebFolder", "index.html", nullptr, nullptr },
		{ "Site", "index.html", "./Site/", "index.html" },
		{ "Site/", "home.htm", "./Site/", "home.htm" },
		{ "C:\\web", "a.htm", "C:\\web", "a.htm" },
		{ nullptr, "", "", "" },
	};
	for (const Case& c : cases) {
		MacResourceFork created;
		if (c.fFolder) {
			SetForkResource(created, MakeResType("vhos"), 1, MakeVirtualHostResource(VString(c.fFolder), VString(c.fPage)));
		} else {
			VRefPtr<VValueBag> bag(new VValueBag, false);
			// The only host is named "Other", so there is no folder or page to take over; a host
			// element is still expected, with both texts empty.
			bag->AddNewElement("WebVirtualHost")->SetString("DisplayName", VString("Other"));
			SetForkResource(created, MakeResType("vhos"), 1, BagBytes(*bag));
		}
		VRefPtr<VPreferences> settings(new VPreferences, false);
		ConvertWebVirtualHost(created, false, *settings);
		const VValueBag* hosts = settings->GetBag()->GetUniqueElementByPath(VString("com.qz/web/standalone_server/configuration/hosts"));
		if (!c.fRoot) {
			EXPECT_EQ(hosts, nullptr) << c.fFolder;
			continue;
		}
		ASSERT_NE(hosts, nullptr) << (c.fFolder ? c.fFolder : "no default");
		ASSERT_EQ(hosts->GetElementsCount("host"), 1);
		const VValueBag* host = hosts->GetNthElement("host", 1);
		// The default "?" tells a missing attribute from an empty one, which the last row expects.
		// The -1 does the same for the id 0.
		EXPECT_EQ(host->GetStringOrDefault("html_root", VString("?")).ToUTF8(), c.fRoot);
		EXPECT_EQ(host->GetStringOrDefault("home_page", VString("?")).ToUTF8(), c.fHome);
		EXPECT_EQ(host->GetLongOrDefault("id", -1), 0);
	}
}

TEST_F(ConvertStructureSettings, OldMemoryResourcesKeptWithinTheirBounds)
{
	// Without resources the maximum is 100 MB and the minimum 32 MB. A maximum of 1000 is raised
	// to 32 MB and a minimum of 2000000000 lowered to 1 GB, each within its own bounds, so the
	// minimum may end above the maximum here. 3000000000 is cut to 2500000000; both exceed a
	// signed 32-bit number, so the values must stay unsigned.
	struct Case {
		std::vector<Resource> fOld;
		uint32_t fMaximum, fMinimum;
	} const cases[] = {
		{ {}, 104857600, 33554432 },
		{ { { "mem!", -2, Long(1000) }, { "mem!", -3, Long(2000000000) } }, 33554432, 1073741824 },
		{ { { "mem!", -2, Long(3000000000u) }, { "mem!", -3, Long(40000000) } }, 2500000000u, 40000000 },
	};
	for (const Case& c : cases) {
		MacResourceFork fork;
		for (const Resource& r : c.fOld)
			SetForkResource(fork, MakeResType("mem!"), r.fID, r.fData);
		VOldResourceContainer old;
		old.Adopt(std::move(fork));
		MacResourceFork created;
		AdjustOldMemorySettings(old, created);
		VOldResourceContainer result;
		result.Adopt(std::move(created));
		EXPECT_EQ(result.Get(MakeResType("mem!"), -2).Long(0), c.fMaximum);
		EXPECT_EQ(result.Get(MakeResType("mem!"), -3).Long(0), c.fMinimum);
		// No row gives the ids -8, -5 or -6, so these are the values filled in for missing ones;
		// 134217728 bytes are 128 MB.
		EXPECT_EQ(result.Get(MakeResType("mem!"), -8).Long(0), 1u);
		EXPECT_EQ(result.Get(MakeResType("mem!"), -5).Long(0), 134217728u);
		EXPECT_EQ(result.Get(MakeResType("mem!"), -6).Long(0), 50u);
	}
}

} // namespace
