#pragma once

// Which clients a server works with: the client's build against the server's ranges, and the
// application's build against the server's application.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <string>

namespace ulmo {
class VValueBag;
}

// This program's client version, sent with the login as "client_version"; the server serves
// clients from kMinClientVersion up to its own release line.
constexpr uint32_t kQzClientVersion = 0xF0011700u;
constexpr uint32_t kMinClientVersion = 0xF0011700u;

// Refusals of the compatibility check.
constexpr int16_t kIncompatibleBuild = -9956;
constexpr int16_t kIncompatibleNoUpgrade = -10004;
constexpr int16_t kServerInMaintenance = -10516;

// The version with its low 8 bits 0: the release line it belongs to.
constexpr uint32_t ReleaseLineOf(uint32_t inVersion)
{
	return inVersion & ~uint32_t(0xFF);
}

// Versions compare by their low 16 bits first, then by their high 16 bits.
constexpr bool VersionAtLeast(uint32_t inVersion, uint32_t inOther)
{
	const uint32_t low = inVersion & 0xFFFF, otherLow = inOther & 0xFFFF;
	return low != otherLow ? low > otherLow : (inVersion >> 16) >= (inOther >> 16);
}

// What the client knows of its own build: its version, the version of the application it
// was built with ("BuildCurrentVers") and the signature of that build ("BuildHardLink"),
// both empty for a client that opens any server's application.
struct VClientBuild {
	uint32_t fClientVersion = kQzClientVersion;
	uint32_t fBaseVersion = 0;
	ulmo::VString fHardLink;
	// The upgrade from the server: asked of the user unless set; its archive must be signed
	// by the key (PEM), none accepting no upgrade.
	bool fNoQueryForUpgrade = false;
	std::string fUpgradePublicKey;
};

// The running application's build, from "Info.plist" in the "Resources" folder beside its
// executable; every key absent (0, empty, false) for a program that was not built.
struct VApplicationBuildInfo {
	uint32_t fCurrentVersion = 0; // "BuildCurrentVers"
	uint32_t fMinVersion = 0; // "BuildRangeVersMin"
	uint32_t fMaxVersion = 0; // "BuildRangeVersMax"
	ulmo::VString fHardLink; // "BuildHardLink"
	ulmo::VString fBuildName; // "BuildName"
	ulmo::VString fPublishName; // "PublishName"
	bool fNoQueryForUpgrade = false; // "NoQueryForUpgrade"
	std::string fUpgradePublicKey; // "UpgradePublicKey": PEM of the Ed25519 key upgrades are signed with
};

// False, leaving the defaults, when the folder has no readable "Resources/Info.plist".
bool ReadApplicationBuildInfo(const ulmo::VFilePath& inExecutableFolder, VApplicationBuildInfo& outInfo);
// The running program's.
void GetApplicationBuildInfo(VApplicationBuildInfo& outInfo);
// This program as a client of that build: its own client version, the build's version and link.
VClientBuild MakeClientBuild(const VApplicationBuildInfo& inInfo);

// The login answer's ranges against the build: 0; kIncompatibleBuild for another
// application's signature, or for a build outside the ranges when the server names an
// application range (the upgrade finds no information: no upgrade is fetched);
// kIncompatibleNoUpgrade for a build outside them when the server offers no upgrade
// ("max_base_version" 0); kServerInMaintenance for a compatible client of a server in
// maintenance. outUpgrade, when given, tells whether the refusal is one the client may upgrade
// itself from (a build outside the ranges of a server that offers an application range).
int16_t CheckServerCompatibility(const ulmo::VValueBag& inAnswer, const VClientBuild& inBuild, bool* outUpgrade = nullptr);

// The reason a refusal gives its user.
const char* CompatibilityRefusalText(int16_t inCode);
