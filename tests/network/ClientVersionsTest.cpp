#include "network/client/ClientVersions.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(ClientVersions, ComparedByTheirLowHalfFirst)
{
	struct Case {
		uint32_t fVersion, fOther;
		bool fAtLeast;
	};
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
	};
	const Case cases[] = {
		{ "in every range", answer(0x00010305, 0x00010300, 7, 0, 0, "ABC", false), 0 },
		{ "no signature never fails", answer(0x00010305, 0x00010300, 7, 0, 0, "", false), 0 },
		{ "the base in the range", answer(0x00010305, 0x00010300, 1, 5, 9, "", false), 0 },
		{ "another signature", answer(0x00010305, 0x00010300, 7, 0, 0, "XYZ", false), kIncompatibleBuild },
		{ "too old, no upgrade", answer(0x00010306, 0x00010300, 7, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "too new, no upgrade", answer(0x00010305, 0x00000300, 7, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "another base, no upgrade", answer(0x00010305, 0x00010300, 8, 0, 0, "", false), kIncompatibleNoUpgrade },
		{ "another base, an upgrade range with no information", answer(0x00010305, 0x00010300, 8, 9, 12, "", false), kIncompatibleBuild },
		{ "a fitting client of a server in maintenance", answer(0x00010305, 0x00010300, 7, 0, 0, "", true), kServerInMaintenance },
	};
	for (const Case& c : cases)
		EXPECT_EQ(CheckServerCompatibility(c.fAnswer, build), c.fCode) << c.fWhat;
	EXPECT_STREQ(CompatibilityRefusalText(kIncompatibleNoUpgrade), "incompatible build and no upgrade offered");
}

} // namespace
