#include "network/client/ClientVersions.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

uint32_t VersionOf(const VValueBag& inAnswer, const char* inKey)
{
	return uint32_t(inAnswer.GetLong8OrDefault(inKey, 0));
}

} // namespace

int16_t CheckServerCompatibility(const VValueBag& inAnswer, const VClientBuild& inBuild)
{
	VString signature = inAnswer.GetStringOrDefault("engine_signature", VString());
	if (!signature.IsEmpty() && !signature.EqualToString(inBuild.fHardLink, true))
		return kIncompatibleBuild;
	const bool clientFits = VersionAtLeast(inBuild.fClientVersion, VersionOf(inAnswer, "min_client_version"))
		&& VersionAtLeast(VersionOf(inAnswer, "max_client_version"), ReleaseLineOf(inBuild.fClientVersion));
	const uint32_t base = inBuild.fBaseVersion;
	const uint32_t maxBase = VersionOf(inAnswer, "max_base_version");
	const bool baseFits = base == VersionOf(inAnswer, "base_version") || (base >= VersionOf(inAnswer, "min_base_version") && base <= maxBase);
	if (!clientFits || !baseFits)
		return maxBase == 0 ? kIncompatibleNoUpgrade : kIncompatibleBuild;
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
