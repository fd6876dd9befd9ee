/*
 * Turns the server's parsed options back into a command line for its service unit, and installs or
 * removes that unit. The removal needs only the structure and the unit's place; the installation
 * also passes the rebuilt arguments. Both outcomes are printed and reduced to an exit status of 0
 * or 1.
 */
#include "app/server/ServerService.h"

#include "platform/win/ServiceWrapper.h"

#include <filesystem>
#include <iostream>

using namespace ulmo;

namespace {

std::string AbsolutePath(const std::string& inPath)
{
	// Relative paths are resolved against the folder the installing command runs in, then tidied
	// by text alone: "../db/./a" from /srv/app gives /srv/db/a. Symbolic links are not followed.
	return std::filesystem::absolute(inPath).lexically_normal().string();
}

} // namespace

std::vector<std::string> ServiceUnitArguments(const VQzServerApplication::Options& inOptions)
{
	std::vector<std::string> arguments;
	// The first file is the structure, which InstallService receives separately; a second one goes
	// ahead of the options, without an option name.
	if (inOptions.fFiles.size() > 1)
		arguments.push_back(AbsolutePath(inOptions.fFiles[1]));
	// An address with a colon is IPv6 and needs brackets to keep its port apart: "::1" with port
	// 8080 becomes "[::1]:8080".
	arguments.insert(arguments.end(), { "--listen", inOptions.fListenIP.find(':') != std::string::npos ? "[" + inOptions.fListenIP + "]:" + std::to_string(inOptions.fPort) : inOptions.fListenIP + ":" + std::to_string(inOptions.fPort) });
	if (!inOptions.fUsersFile.empty())
		arguments.insert(arguments.end(), { "--users", AbsolutePath(inOptions.fUsersFile) });
	if (!inOptions.fIdentityFolder.empty())
		arguments.insert(arguments.end(), { "--identity", AbsolutePath(inOptions.fIdentityFolder) });
	if (!inOptions.fStatusFile.empty())
		arguments.insert(arguments.end(), { "--status-file", AbsolutePath(inOptions.fStatusFile) });
	for (const std::string& rule : inOptions.fAccessRules)
		arguments.insert(arguments.end(), { "--access-rule", rule });
	arguments.insert(arguments.end(), { "--sleep-timeout", std::to_string(inOptions.fSleepTimeoutSeconds) });
	// The discovery port is written only along with a published name.
	if (!inOptions.fPublishedName.empty())
		arguments.insert(arguments.end(), { "--publish", inOptions.fPublishedName, "--discovery-port", std::to_string(inOptions.fDiscoveryPort) });
	if (!inOptions.fSignOnPrincipal.empty())
		arguments.insert(arguments.end(), { "--sign-on", inOptions.fSignOnPrincipal });
	return arguments;
}

int RunServiceAction(const VQzServerApplication::Options& inOptions)
{
	VServiceUnitPlace place = GetDefaultServiceUnitPlace();
	if (!inOptions.fUnitFolder.empty())
		place.fFolder = inOptions.fUnitFolder;
	// The caller must have put the structure first in fFiles; it is read here without a check.
	const std::string& structure = inOptions.fFiles[0];
	const std::string unit = GetServiceName(structure);
	if (inOptions.fServiceAction == VQzServerApplication::Options::EServiceAction::kRemove) {
		if (!RemoveService(structure, place)) {
			std::cerr << "qzserver: cannot remove " << unit << " from " << place.fFolder << "\n";
			return 1;
		}
		std::cout << "removed " << unit << std::endl;
		return 0;
	}
	const int status = InstallService(structure, ServiceUnitArguments(inOptions), place);
	switch (status) {
	case 0:
		std::cout << "installed " << unit << " in " << place.fFolder << std::endl;
		return 0;
	case -1:
		std::cerr << "qzserver: " << structure << " cannot be written in a unit (an empty name, or a line end or control character in a path or option)\n";
		break;
	case -2:
		std::cerr << "qzserver: a service of this executable runs under another name; stop it first\n";
		break;
	case -3:
		std::cerr << "qzserver: cannot write the unit in " << place.fFolder << "\n";
		break;
	// Statuses other than 0 and the three refusals above are reported as systemctl's own.
	default:
		std::cerr << "qzserver: systemctl failed (status " << status << ") for " << unit << "\n";
	}
	return 1;
}
