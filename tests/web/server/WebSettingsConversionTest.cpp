// The web settings of older databases: log resources and keys whose meaning changed.

#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/memory/MemHandles.h"
#include "web/server/VWebLogBackupSettings.h"
#include "web/server/WebSettingsConversion.h"
#include "web/server/WebSettingsKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using namespace ulmo;

namespace {

// A structure's resources held in memory; like a store, it keeps the handles it gives.
class LegacyResources : public CPseudoResContainer {
public:
	LegacyResources()
		: CPseudoResContainer(nullptr, true, nullptr)
	{}
	~LegacyResources() override
	{
		// The container owns the handles it gives and frees them here, so code that got one must
		// not dispose it, nor use it once the container is gone.
		for (MemHandle handle : fGiven)
			(void)DisposeMemHandle(handle);
	}
	// The array reference takes a literal of four characters and its terminator, so a type of
	// another length does not compile. A second Put of the same type and ID replaces the bytes.
	void Put(const char (&inType)[5], sLONG inID, const std::string& inBytes) { fResources[{ MakeOsType(inType), inID }] = inBytes; }
	// Stores the value's bytes in the machine's own order, without any conversion.
	void PutLong(const char (&inType)[5], sLONG inID, sLONG inValue) { Put(inType, inID, std::string(reinterpret_cast<const char*>(&inValue), sizeof(inValue))); }
	// Looks up type and ID together. A hit gives a new handle holding a copy, so two calls for one
	// resource give two handles and a change to either leaves the map as it was. A miss gives null
	// and a nonzero error.
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		auto found = fResources.find({ inType, inID });
		if (found == fResources.end()) {
			*outError = -192;
			return nullptr;
		}
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		*outError = 0;
		return handle;
	}

private:
	std::vector<MemHandle> fGiven;
	std::map<std::pair<ResType, sLONG>, std::string> fResources;
};

// The defaults are passed as null, so the answer comes from this bag alone. The fallback "absent"
// tells a key that was not written from one written as "false".
std::string Text(const VValueBag& inBag, bool inRemote, const char* inElement, const char* inName)
{
	return websettings::ReadString(&inBag, nullptr, inRemote, inElement, inName, "absent").ToUTF8();
}

TEST(WebSettingsConversion, LegacyTokenDocuments)
{
	// The ELF list ends with an entry of 40, and the WLF list announces three entries but has no
	// Token_2. Each list tests one irregularity.
	const std::string document = "<PreferencesQz><LogFileTokens><NbELFToken>3</NbELFToken><ELF><Token_1>0</Token_1><Token_2>21</Token_2><Token_3>40</Token_3></ELF>"
								 "<NbWLFToken>3</NbWLFToken><WLF><Token_1>5</Token_1><Token_3>7</Token_3></WLF></LogFileTokens></PreferencesQz>";
	std::vector<sLONG> tokens;
	// The format number picks the list: 3 reads ELF and 4 reads WLF, as the two results show.
	ParseLegacyLogTokens(document.data(), document.size(), 3, tokens);
	EXPECT_EQ(tokens, (std::vector<sLONG>{ 0, 21 })) << "a third entry of 40 is dropped";
	ParseLegacyLogTokens(document.data(), document.size(), 4, tokens);
	EXPECT_EQ(tokens, (std::vector<sLONG>{ 5, 5, 7 })) << "an absent entry repeats the one before";
	// Format 1 has no token list. The vector still holds 5, 5, 7 from the call before, so the
	// empty result also shows that the parser clears its output.
	ParseLegacyLogTokens(document.data(), document.size(), 1, tokens);
	EXPECT_TRUE(tokens.empty());
	// The length 8 covers the whole text, which is not well-formed XML. The parser must give no
	// tokens instead of failing.
	ParseLegacyLogTokens("<not xml", 8, 3, tokens);
	EXPECT_TRUE(tokens.empty());
}

TEST(WebSettingsConversion, LogResourcesOfVersions16To18BecomeSettings)
{
	LegacyResources resources;
	// In this test ID -1 carries the local family's resources and -101 the remote family's.
	resources.PutLong("wlog", -1, 3);
	resources.Put("wlto", -1, "<PreferencesQz><LogFileTokens><NbELFToken>2</NbELFToken><ELF><Token_1>0</Token_1><Token_2>14</Token_2></ELF></LogFileTokens></PreferencesQz>");
	// Tuesday has an hour but Save is false, so the day must not reach the converted schedule.
	resources.Put("wlbk", -1, "<PreferencesQz><LogFileBackup><Settings><Advanced><BackupCriteria>4</BackupCriteria></Advanced><Scheduler><Weekly><Every>2</Every>"
							  "<Monday><Save>true</Save><Hour>8</Hour></Monday><Tuesday><Save>false</Save><Hour>9</Hour></Tuesday><Sunday><Save>true</Save><Hour>23</Hour></Sunday>"
							  "</Weekly></Scheduler></Settings></LogFileBackup></PreferencesQz>");
	resources.Put("wlbk", -101, "<PreferencesQz><LogFileBackup><Settings><Advanced><BackupCriteria>1</BackupCriteria><LogFileSize>5000</LogFileSize></Advanced></Settings></LogFileBackup></PreferencesQz>");

	VRefPtr<VValueBag> untouched(new VValueBag, false);
	// The structure version comes first and the data version second. At 19 the log resources are
	// left alone, although the container holds them.
	ConvertOldWebLogSettings(&resources, 19, 20, untouched.Get());
	EXPECT_EQ(Text(*untouched, false, "log", "format"), "absent") << "version 19 has nothing to convert";

	VRefPtr<VValueBag> settings(new VValueBag, false);
	ConvertOldWebLogSettings(&resources, 17, 20, settings.Get());
	EXPECT_EQ(Text(*settings, false, "log", "format"), "3");
	EXPECT_EQ(Text(*settings, false, "log", "tokens"), "DATE;SC-STATUS");
	EXPECT_EQ(Text(*settings, true, "log", "tokens"), "absent") << "no remote token resource";
	EXPECT_EQ(Text(*settings, false, "log/backup", "mode"), "4");
	// The text is the week interval, then pairs of day and hour with Sunday as day 0. Every 2,
	// Sunday at 23 and Monday at 8 give 2;0;23;1;8. Sunday comes first although the XML lists it
	// last, and Tuesday is left out.
	EXPECT_EQ(Text(*settings, false, "log/backup", "weekly"), "2;0;23;1;8");
	EXPECT_EQ(Text(*settings, true, "log/backup", "mode"), "1");
	EXPECT_EQ(Text(*settings, true, "log/backup", "size"), "5000");

	// The converted settings load back as the schedule they came from.
	VRefPtr<VWebLogBackupSettings> backup(new VWebLogBackupSettings, false);
	backup->LoadFromSettings(settings.Get(), nullptr);
	EXPECT_EQ(backup->GetEvery(), 2);
	EXPECT_EQ(backup->GetBackupHour(0), 23);
	EXPECT_EQ(backup->GetBackupHour(1), 8);
	EXPECT_FALSE(backup->HasBackupDay(2));
}

TEST(WebSettingsConversion, KeysOfOlderStructuresAndDataFiles)
{
	// The expected texts are those read back after the conversion, with "absent" where it must
	// write nothing.
	struct Case {
		sLONG fStructure, fData;
		const char* fSessions;
		const char* fCache;
	};
	// The rows separate the two version checks. Structure 18 writes the session flag, data version
	// 19 writes the cache flag, and 19 with 20 writes neither.
	const Case cases[] = {
		{ 18, 20, "false", "absent" },
		{ 19, 20, "absent", "absent" },
		{ 19, 19, "absent", "false" },
	};
	for (const Case& c : cases) {
		VRefPtr<VValueBag> settings(new VValueBag, false);
		// These keys are converted without any resource, so the container may be null here.
		ConvertOldWebSettings(nullptr, c.fStructure, c.fData, settings.Get());
		// Both families must get the same result, the local one and the remote one.
		for (bool remote : { false, true }) {
			EXPECT_EQ(Text(*settings, remote, "configuration", "automatic_session_management"), c.fSessions) << c.fStructure;
			EXPECT_EQ(Text(*settings, remote, "options/cache", "use_qz_web_cache"), c.fCache) << c.fData;
		}
	}
	VRefPtr<VValueBag> settings(new VValueBag, false);
	// The address is read from the high byte down: 0x0A, 0x00, 0x00, 0x01 becomes 10.0.0.1.
	websettings::WriteLong(settings.Get(), false, "configuration", "ip_address", sLONG(0x0A000001));
	websettings::WriteLong(settings.Get(), true, "configuration", "ip_address", 0);
	// A cache flag already stored as true must stay true. The table above shows that false is
	// written only where the key is missing.
	websettings::WriteBool(settings.Get(), false, "options/cache", "use_qz_web_cache", true);
	ConvertOldWebSettings(nullptr, 19, 19, settings.Get());
	EXPECT_EQ(Text(*settings, false, "configuration", "listening_address"), "10.0.0.1");
	EXPECT_EQ(Text(*settings, true, "configuration", "listening_address"), "0.0.0.0");
	EXPECT_EQ(Text(*settings, false, "options/cache", "use_qz_web_cache"), "true");
}

// Below data version 20 the two flags are stored with inherit: a value the defaults hold too
// is left to them, a different one is the settings' own.
TEST(WebSettingsConversion, FlagsEqualToTheDefaultsAreInherited)
{
	VRefPtr<VValueBag> defaults(new VValueBag, false);
	websettings::WriteBool(defaults.Get(), false, "misc", "automatic_variables_management", true);
	websettings::WriteBool(defaults.Get(), false, "options/cache", "use_qz_web_cache", true);
	// The remote cache default differs from the local one, so the same converted value of false is
	// stored in one family and inherited in the other.
	websettings::WriteBool(defaults.Get(), true, "options/cache", "use_qz_web_cache", false);
	VRefPtr<VValueBag> settings(new VValueBag, false);
	websettings::WriteBool(settings.Get(), false, "misc", "automatic_variables_management", true);
	websettings::WriteBool(settings.Get(), true, "misc", "automatic_variables_management", true);
	ConvertOldWebSettings(nullptr, 19, 19, settings.Get(), defaults.Get());

	EXPECT_EQ(Text(*settings, false, "misc", "automatic_variables_management"), "absent") << "equal to the defaults: inherited";
	EXPECT_EQ(Text(*settings, true, "misc", "automatic_variables_management"), "true") << "the remote defaults hold nothing";
	EXPECT_EQ(Text(*settings, false, "options/cache", "use_qz_web_cache"), "false") << "not held by the settings: false, unlike the defaults";
	EXPECT_EQ(Text(*settings, true, "options/cache", "use_qz_web_cache"), "absent") << "false as the defaults";
	// The key is gone from the settings, yet the read through the defaults gives true. The
	// fallback is false, so a true can only come from the defaults.
	EXPECT_TRUE(websettings::ReadBool(settings.Get(), defaults.Get(), false, "misc", "automatic_variables_management", false));
}

} // namespace
