/*
 * Decides whether this client may work with a server. ReadApplicationBuildInfo loads the build's
 * settings, MakeClientBuild keeps what a client needs of them, and CheckServerCompatibility holds
 * that against the ranges in the login answer. A key absent from the settings or the answer counts
 * as its default, which for versions is 0.
 */
#include "network/client/ClientVersions.h"

#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VInfoPlistTools.h"

using namespace ulmo;

namespace {

uint32_t VersionOf(const VValueBag& inAnswer, const char* inKey)
{
	// Read as 64 bits because a version such as 0xF0011700 (4026603264) exceeds a signed 32-bit
	// integer; an absent key gives 0.
	return uint32_t(inAnswer.GetLong8OrDefault(inKey, 0));
}

void ReadVersion(const VInfoPlistTools& inSettings, const char* inKey, uint32_t& outVersion)
{
	sLONG value = 0;
	if (inSettings.GetLong(inKey, value))
		outVersion = uint32_t(value);
}

} // namespace

bool ReadApplicationBuildInfo(const VFilePath& inExecutableFolder, VApplicationBuildInfo& outInfo)
{
	outInfo = VApplicationBuildInfo();
	if (!inExecutableFolder.IsFolder())
		return false;
	VFilePath path(inExecutableFolder);
	path.ToSubFolder(VString("Resources"));
	VInfoPlistTools settings;
	if (!settings.Load(path.ToSubFile(VString("Info.plist"))))
		return false;
	ReadVersion(settings, "BuildCurrentVers", outInfo.fCurrentVersion);
	ReadVersion(settings, "BuildRangeVersMin", outInfo.fMinVersion);
	ReadVersion(settings, "BuildRangeVersMax", outInfo.fMaxVersion);
	settings.GetString("BuildHardLink", outInfo.fHardLink);
	settings.GetString("BuildName", outInfo.fBuildName);
	settings.GetString("PublishName", outInfo.fPublishName);
	settings.GetBool("NoQueryForUpgrade", outInfo.fNoQueryForUpgrade);
	VString key;
	if (settings.GetString("UpgradePublicKey", key))
		outInfo.fUpgradePublicKey = key.ToUTF8();
	return true;
}

void GetApplicationBuildInfo(VApplicationBuildInfo& outInfo)
{
	outInfo = VApplicationBuildInfo();
	VProcess* process = VProcess::Get();
	VRefPtr<VFolder> folder(process ? process->RetainFolder(MakeOsType("EXEC")) : nullptr, false);
	if (folder)
		ReadApplicationBuildInfo(folder->GetPath(), outInfo);
}

VClientBuild MakeClientBuild(const VApplicationBuildInfo& inInfo)
{
	// fClientVersion keeps its initial value, kQzClientVersion: it belongs to this program, not to
	// the build settings.
	VClientBuild build;
	build.fBaseVersion = inInfo.fCurrentVersion;
	build.fHardLink = inInfo.fHardLink;
	build.fNoQueryForUpgrade = inInfo.fNoQueryForUpgrade;
	build.fUpgradePublicKey = inInfo.fUpgradePublicKey;
	return build;
}

int16_t CheckServerCompatibility(const VValueBag& inAnswer, const VClientBuild& inBuild, bool* outUpgrade)
{
	if (outUpgrade)
		*outUpgrade = false;
	// A server without a signature skips this test; one with a signature refuses a client whose
	// link is empty. outUpgrade stays false here, which tells this kIncompatibleBuild from the one
	// below.
	VString signature = inAnswer.GetStringOrDefault("engine_signature", VString());
	if (!signature.IsEmpty() && !signature.EqualToString(inBuild.fHardLink, true))
		return kIncompatibleBuild;
	// Client 0xF0011705 passes a maximum of 0xF0011700 because its low 8 bits are cleared first.
	// An absent maximum reads as 0 and refuses it, as 0x1700 is more than 0.
	const bool clientFits = VersionAtLeast(inBuild.fClientVersion, VersionOf(inAnswer, "min_client_version"))
		&& VersionAtLeast(VersionOf(inAnswer, "max_client_version"), ReleaseLineOf(inBuild.fClientVersion));
	const uint32_t base = inBuild.fBaseVersion;
	const uint32_t maxBase = VersionOf(inAnswer, "max_base_version");
	// Application versions compare as plain integers: with base_version 9 and a range of 3 to 7,
	// builds 5 and 9 fit and 8 does not.
	const bool baseFits = base == VersionOf(inAnswer, "base_version") || (base >= VersionOf(inAnswer, "min_base_version") && base <= maxBase);
	if (!clientFits || !baseFits) {
		if (outUpgrade)
			*outUpgrade = maxBase != 0;
		return maxBase == 0 ? kIncompatibleNoUpgrade : kIncompatibleBuild;
	}
	return inAnswer.GetBoolOrDefault("server_maintenance_mode", false) ? kServerInMaintenance : 0;
}

const char* CompatibilityRefusalText(int16_t inCode)
{
	switch (inCode) {
		case kIncompatibleBuild:
			return "incompatible build (signature), no upgrade information, or the user declined the upgrade";
		case kIncompatibleNoUpgrade:
			return "incompatible build and no upgrade offered";
		case kServerInMaintenance:
			return "the server is in maintenance mode";
		default:
			return "";
	}
}
