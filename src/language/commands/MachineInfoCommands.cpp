// The machine as application code sees it (1571, 365) and the two constant commands (1572,
// 1573). Facts come from /proc, sysconf, uname, getifaddrs and statvfs; a fact that cannot be
// read is left empty or 0.

#include "language/registry/CommandRows.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VSystem.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>

#include <fstream>
#include <set>
#include <string>

using namespace ulmo;

namespace {

// Seconds since the system started, from the 64-bit clock that counts suspended time too (the
// clock of /proc/uptime): it does not wrap.
double GetUptimeSeconds()
{
	timespec now {};
	if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
		return 0;
	return double(now.tv_sec);
}

// The distinct (physical id, core id) pairs of /proc/cpuinfo; the thread count without them.
sLONG CountCores()
{
	std::ifstream in("/proc/cpuinfo");
	std::set<std::pair<std::string, std::string>> cores;
	std::string physical;
	for (std::string line; std::getline(in, line);) {
		size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string value = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos ? line.size() : line.find_first_not_of(' ', colon + 1));
		if (line.rfind("physical id", 0) == 0)
			physical = value;
		else if (line.rfind("core id", 0) == 0)
			cores.emplace(physical, value);
	}
	return cores.empty() ? VSystem::GetNumberOfProcessors() : sLONG(cores.size());
}

std::string ReadFirstLine(const char* inPath)
{
	std::ifstream in(inPath);
	std::string line;
	std::getline(in, line);
	return line;
}

VString GetFullOSName()
{
	std::ifstream release("/etc/os-release");
	for (std::string line; std::getline(release, line);) {
		if (line.rfind("PRETTY_NAME=", 0) == 0) {
			std::string name = line.substr(12);
			if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
				name = name.substr(1, name.size() - 2);
			return VString(name.c_str());
		}
	}
	utsname u {};
	return uname(&u) == 0 ? VString((std::string(u.sysname) + " " + u.release).c_str()) : VString();
}

// One object per interface address that is not the loopback: "name", "ipAddress", "type".
VJSONArray* MakeNetworkInterfaces()
{
	VJSONArray* interfaces = new VJSONArray;
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0)
		return interfaces;
	for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
		if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
			continue;
		int family = entry->ifa_addr->sa_family;
		if (family != AF_INET && family != AF_INET6)
			continue;
		char address[INET6_ADDRSTRLEN] = {};
		const void* raw = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr) : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
		if (!inet_ntop(family, raw, address, sizeof(address)))
			continue;
		VRefPtr<VJSONObject> item(new VJSONObject, false);
		item->SetPropertyAsString(VString("name"), VString(entry->ifa_name));
		item->SetPropertyAsString(VString("ipAddress"), VString(address));
		item->SetPropertyAsString(VString("type"), VString(family == AF_INET ? "ipv4" : "ipv6"));
		interfaces->Push(VJSONValue(item.Get()));
	}
	freeifaddrs(list);
	return interfaces;
}

// One object per mounted device file system: "mountPoint", "fileSystem", "capacity" and
// "available" in kilobytes.
VJSONArray* MakeVolumes()
{
	VJSONArray* volumes = new VJSONArray;
	std::ifstream mounts("/proc/self/mounts");
	for (std::string line; std::getline(mounts, line);) {
		char device[512] = {}, point[1024] = {}, type[64] = {};
		if (std::sscanf(line.c_str(), "%511s %1023s %63s", device, point, type) != 3 || device[0] != '/')
			continue;
		struct statvfs facts {};
		if (statvfs(point, &facts) != 0)
			continue;
		VRefPtr<VJSONObject> item(new VJSONObject, false);
		item->SetPropertyAsString(VString("mountPoint"), VString(point));
		item->SetPropertyAsString(VString("fileSystem"), VString(type));
		item->SetProperty(VString("capacity"), VJSONValue(Real(double(facts.f_blocks) * facts.f_frsize / 1024)));
		item->SetProperty(VString("available"), VJSONValue(Real(double(facts.f_bavail) * facts.f_frsize / 1024)));
		volumes->Push(VJSONValue(item.Get()));
	}
	return volumes;
}

// 1571
void SystemInfoGet(CommandCallBlock& ioBlock)
{
	VString machine, account, user, processor, language;
	VSystem::GetHostName(machine);
	VSystem::GetLoginUserName(account);
	VSystem::GetCurrentUserName(user);
	VSystem::GetProcessorTypeString(processor);
	if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(VIntlMgr::GetCurrentDialectCode(), language, u'-'))
		language.Clear();
	VString model(ReadFirstLine("/sys/devices/virtual/dmi/id/sys_vendor").c_str());
	VRefPtr<VJSONArray> interfaces(MakeNetworkInterfaces(), false);
	VRefPtr<VJSONArray> volumes(MakeVolumes(), false);
	VRefPtr<VJSONObject> info(new VJSONObject, false);
	info->SetPropertyAsString(VString("machineName"), machine);
	info->SetPropertyAsString(VString("accountName"), account);
	info->SetPropertyAsString(VString("userName"), user);
	info->SetPropertyAsString(VString("osVersion"), GetFullOSName());
	info->SetProperty(VString("uptime"), VJSONValue(Real(GetUptimeSeconds())));
	info->SetProperty(VString("physicalMemory"), VJSONValue(Real(double(VSystem::GetPhysicalMemSize() / 1024))));
	info->SetPropertyAsString(VString("osLanguage"), language);
	info->SetPropertyAsString(VString("processor"), processor);
	info->SetPropertyAsLong(VString("cores"), CountCores());
	info->SetPropertyAsLong(VString("cpuThreads"), VSystem::GetNumberOfProcessors());
	info->SetProperty(VString("networkInterfaces"), VJSONValue(interfaces.Get()));
	info->SetPropertyAsString(VString("model"), model);
	info->SetProperty(VString("volumes"), VJSONValue(volumes.Get()));
	SetResultObject(ioBlock, info.Get());
}

void LegacyConstantFalse(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
}

void LegacyConstantTrue(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, true);
}

// 365: the platform code 3, then the system's version (major + minor x 256), the processor
// code and the current dialect's low byte, each only when its variable is given.
void SystemPlatformGet(CommandCallBlock& ioBlock)
{
	constexpr sLONG kPlatformCode = 3;
	constexpr sLONG kProcessorCode = 586;
	SetParamLong(ioBlock, 1, kPlatformCode);
	if (ioBlock.count >= 2) {
		utsname u {};
		int major = 0, minor = 0;
		if (uname(&u) == 0)
			std::sscanf(u.release, "%d.%d", &major, &minor);
		SetParamLong(ioBlock, 2, major + minor * 256);
	}
	if (ioBlock.count >= 3)
		SetParamLong(ioBlock, 3, kProcessorCode);
	if (ioBlock.count >= 4)
		SetParamLong(ioBlock, 4, sLONG(VIntlMgr::GetCurrentDialectCode()) & 0xFF);
}

// 1355: the single-sign-on login, the domain into the first variable and the protocol into the
// second. The sign-on facts come with a server's connection; a stand-alone application signs no
// one on that way: the login, the domain and the protocol are empty.
void SignOnInfoGet(CommandCallBlock& ioBlock)
{
	if (ioBlock.count >= 1)
		SetParamString(ioBlock, 1, VString());
	if (ioBlock.count >= 2)
		SetParamString(ioBlock, 2, VString());
	SetResultString(ioBlock, VString());
}

const CommandRow kMachineInfoRows[] = {
	{ 1571, &SystemInfoGet, kCommandPreemptive },
	{ 1572, &LegacyConstantFalse, kCommandPreemptive },
	{ 1573, &LegacyConstantTrue, kCommandPreemptive },
	{ 365, &SystemPlatformGet, kCommandPreemptive },
	{ 1355, &SignOnInfoGet, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(MachineInfoCommands, kMachineInfoRows);
