/*
 * Checks how a client decides whether it fits a server and where its own build data comes from.
 * Versions are compared first, then whole server answers, held as bags, are judged against a
 * client build. The last test writes an Info.plist, reads it into a build record and turns that
 * into the build a client presents.
 */
#include "network/client/ClientVersions.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ulmo;

namespace {

TEST(ClientVersions, ComparedByTheirLowHalfFirst)
{
	struct Case {
		uint32_t fVersion, fOther;
		bool fAtLeast;
	};
	// When the low halves are equal the high halves decide, so 0x00010300 is at least 0x00000300
	// but not the other way round. With equal high halves, 0x0305 is below 0x0306.
	const Case cases[] = {
		{ 0x00010305, 0x00010305, true },
		{ 0x00010305, 0x00000305, true },
		{ 0x00010305, 0x00010306, false },
		// The release line against a maximum.
		{ 0x00010300, 0x00010300, true },
		{ 0x00000300, 0x00010300, false },
		{ 0x00010300, 0x00000300, true },
		{ 0x00000300, 0x00010300 + 1, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(VersionAtLeast(c.fVersion, c.fOther), c.fAtLeast) << std::hex << c.fVersion << " " << c.fOther;
	EXPECT_EQ(ReleaseLineOf(0x00010305), 0x00010300u);
}

TEST(ClientVersions, TheServersRangesDecide)
{
	// The versions go in as 8-byte integers, so one above 2^31 does not turn negative.
	auto answer = [](uint32_t inMin, uint32_t inMax, uint32_t inBase, uint32_t inMinBase, uint32_t inMaxBase, const char* inSignature, bool inMaintenance) {
		VValueBag bag;
		bag.SetLong8("min_client_version", inMin);
		bag.SetLong8("max_client_version", inMax);
		bag.SetLong8("base_version", inBase);
		bag.SetLong8("min_base_version", inMinBase);
		bag.SetLong8("max_base_version", inMaxBase);
		bag.SetString("engine_signature", VString(inSignature));
		bag.SetBool("server_maintenance_mode", inMaintenance);
		return bag;
	};
	VClientBuild build;
	build.fClientVersion = 0x00010305;
	build.fBaseVersion = 7;
	build.fHardLink = VString("ABC");
	struct Case {
		const char* fWhat;
		VValueBag fAnswer;
		int16_t fCode;
		// The refusal is one the client may upgrade itself from.
		bool fUpgrade = false;
	};
	// The maximum is held against the release line: the client 0x00010305 counts as 0x00010300 and
	// fits that maximum. A server base other than 7 still fits when 7 lies in its base range, as
	// in 5 to 9. Outside a given range, as in 9 to 12, an upgrade is possible; 0 and 0 mean no
	// range and no upgrade. Another signature refuses the client without an upgrade, even when
	// there is a range.
	const Case cases[] = {
		{ "in every range", answer(0x00010305, 0x00010300, 7, 0, 0, "ABC", false), 0 },
		{ "no signature never fails", answer(0x00010305, 0x00010300, 7, 0, 0, "", false), 0 },
		{ "the base in the range", answer(0x00010305, 0x00010300, 1, 5, 9, "", false), 0 },
		{ "another signature", answer(0x00010305, 0x00010300, 7, 0, 0, "XYZ", false), kIncompatibleBuild },
		{ "too old, no upgrade", answer(0x00010306, 0x00010300, 7, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "too new, no upgrade", answer(0x00010305, 0x00000300, 7, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "another base, no upgrade", answer(0x00010305, 0x00010300, 8, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "another base, an upgrade range with no information", answer(0x00010305, 0x00010300, 8, 9, 12, "", false), kIncompatibleBuild, true },
		{ "too old for a server with an upgrade range", answer(0x00010306, 0x00010300, 7, 9, 12, "", false), kIncompatibleBuild, true },
		{ "another signature, though an upgrade range", answer(0x00010305, 0x00010300, 8, 9, 12, "XYZ", false), kIncompatibleBuild, false },
		{ "a fitting client of a server in maintenance", answer(0x00010305, 0x00010300, 7, 0, 0, "", true), kServerInMaintenance },
	};
	for (const Case& c : cases) {
		// Starts as the opposite of what is expected, so a check that leaves it unset fails, for
		// fitting clients too.
		bool upgrade = !c.fUpgrade;
		EXPECT_EQ(CheckServerCompatibility(c.fAnswer, build, &upgrade), c.fCode) << c.fWhat;
		EXPECT_EQ(upgrade, c.fUpgrade) << c.fWhat;
	}
	EXPECT_STREQ(CompatibilityRefusalText(kIncompatibleNoUpgrade), "incompatible build and no upgrade offered");

	// A server of an application not built for its clients omits the keys: a client not built
	// either fits, a built one does not, and no upgrade is offered.
	VValueBag unbuilt;
	unbuilt.SetLong8("min_client_version", 0x00010305);
	unbuilt.SetLong8("max_client_version", 0x00010300);
	EXPECT_EQ(CheckServerCompatibility(unbuilt, build), kIncompatibleNoUpgrade);
	// Its base version and hard link stay at their defaults, which match an answer without those
	// keys.
	VClientBuild plain;
	plain.fClientVersion = 0x00010305;
	EXPECT_EQ(CheckServerCompatibility(unbuilt, plain), 0);
}

// The build's "Info.plist" as a built application carries it, its versions above 2^31 too.
TEST(ClientVersions, TheBuildIsReadFromTheSettingsBesideTheExecutable)
{
	namespace fs = std::filesystem;
	// The process id keeps two runs at the same time out of each other's folder.
	fs::path folder = fs::temp_directory_path() / ("qz-build-info-" + std::to_string(getpid()));
	fs::create_directories(folder / "Resources");
	VApplicationBuildInfo info;
	info.fCurrentVersion = 99;
	VFilePath folderPath(VString((folder.string() + "/").c_str()));
	EXPECT_FALSE(ReadApplicationBuildInfo(folderPath, info));
	EXPECT_EQ(info.fCurrentVersion, 0u) << "no settings: nothing of an earlier build stays";
	{
		// The inner block closes the file, so the text is written out before the read below.
		std::ofstream plist(folder / "Resources" / "Info.plist");
		plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
			  << "<key>BuildCurrentVers</key><integer>5</integer>"
			  << "<key>BuildRangeVersMin</key><integer>3</integer>"
			  << "<key>BuildRangeVersMax</key><integer>-268364032</integer>"
			  << "<key>BuildHardLink</key><string>Shop-7F3A</string>"
			  << "<key>BuildName</key><string>Shop</string>"
			  << "<key>NoQueryForUpgrade</key><true/>"
			  << "</dict></plist>\n";
	}
	ASSERT_TRUE(ReadApplicationBuildInfo(folderPath, info));
	EXPECT_EQ(info.fCurrentVersion, 5u);
	EXPECT_EQ(info.fMinVersion, 3u);
	// The plist holds this as -268364032. As an unsigned 32-bit number that is 4294967296 -
	// 268364032 = 4026603264, or 0xF0011700.
	EXPECT_EQ(info.fMaxVersion, 0xF0011700u);
	EXPECT_EQ(info.fHardLink.ToUTF8(), "Shop-7F3A");
	EXPECT_EQ(info.fBuildName.ToUTF8(), "Shop");
	EXPECT_TRUE(info.fPublishName.IsEmpty());
	EXPECT_TRUE(info.fNoQueryForUpgrade);
	VClientBuild build = MakeClientBuild(info);
	EXPECT_EQ(build.fBaseVersion, 5u);
	EXPECT_EQ(build.fHardLink.ToUTF8(), "Shop-7F3A");
	// This comes from the program's own constant, not from the plist, while the base version above
	// is the plist's current version, 5.
	EXPECT_EQ(build.fClientVersion, kQzClientVersion);
	fs::remove_all(folder);
}

} // namespace
