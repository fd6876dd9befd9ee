/*
 * Turns address text into host, port and canonical IP, and lists or resolves addresses through
 * getifaddrs and getaddrinfo. Numeric text goes through VNetAddress by way of BeautifyIPString and
 * IsLoopBack, so addresses can be compared as plain strings. GetHostIPs supplies the lists that
 * GetFirstLocalAddress and IsLocalInterface work from. The one value kept between calls is the
 * atomic default idle time-out.
 */
#include "platform/wire/net/UlmoWireTools.h"

#include "platform/wire/net/VNetAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace ulmo {

namespace {

// Ten minutes: a session left alone that long frees its socket on both sides.
std::atomic<int32_t> sDefaultClientIdleTimeOut{ 10 * 60 * 1000 };

} // namespace

int32_t GetDefaultClientIdleTimeOut()
{
	return sDefaultClientIdleTimeOut.load();
}

void SetDefaultClientIdleTimeOut(int32_t inMilliseconds)
{
	// Negative values are stored as 0, so a reader gets 0 or a positive time.
	sDefaultClientIdleTimeOut.store(inMilliseconds > 0 ? inMilliseconds : 0);
}

static bool ParsePort(const std::string& inText, int32_t& outPort)
{
	// The digit test comes first because strtol would accept " 80" or "+80". Five digits at most
	// keep the value within a long; "99999" passes here and fails the range test below.
	if (inText.empty() || inText.size() > 5 || inText.find_first_not_of("0123456789") != std::string::npos)
		return false;
	long port = std::strtol(inText.c_str(), nullptr, 10);
	if (port > 65535)
		return false;
	outPort = int32_t(port);
	return true;
}

bool ParseTransportAddress(const std::string& inText, std::string& outHost, int32_t& outPort)
{
	outHost.clear();
	outPort = -1;
	std::string portText;
	bool hasPort = false;
	if (!inText.empty() && inText.front() == '[') {
		// "[::1]:80" has its closing bracket at 4: the host is "::1" and the rest ":80". "[::1]:"
		// leaves an empty port text, which ParsePort refuses.
		size_t close = inText.find(']');
		if (close == std::string::npos)
			return false;
		outHost = inText.substr(1, close - 1);
		std::string rest = inText.substr(close + 1);
		if (!rest.empty()) {
			if (rest.front() != ':')
				return false;
			portText = rest.substr(1);
			hasPort = true;
		}
	} else {
		size_t colon = inText.find(':');
		// Two colons without brackets: a bare IPv6 address, no port.
		if (colon != std::string::npos && inText.find(':', colon + 1) == std::string::npos) {
			outHost = inText.substr(0, colon);
			portText = inText.substr(colon + 1);
			hasPort = true;
		} else {
			outHost = inText;
		}
	}
	if (outHost.empty())
		return false;
	// On this failure outHost keeps the host already split off, so a caller must go by the result.
	if (hasPort && !ParsePort(portText, outPort)) {
		outPort = -1;
		return false;
	}
	return true;
}

int GetHostIPs(std::vector<std::string>& outIPs, int32_t inFamilies)
{
	outIPs.clear();
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0)
		return errno;
	std::vector<std::string> loopBacks;
	for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
		// An interface without an address is listed with a null ifa_addr.
		if (!entry->ifa_addr)
			continue;
		char text[INET6_ADDRSTRLEN] = {};
		int family = entry->ifa_addr->sa_family;
		if (family == AF_INET && (inFamilies & kFamilyV4))
			inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
		else if (family == AF_INET6 && (inFamilies & kFamilyV6))
			inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
		else
			continue;
		std::string ip = text;
		auto& target = IsLoopBack(ip) ? loopBacks : outIPs;
		// Two interfaces may carry the same text, as inet_ntop writes no scope for a link-local
		// IPv6 address; it is listed once.
		if (std::find(target.begin(), target.end(), ip) == target.end())
			target.push_back(ip);
	}
	freeifaddrs(list);
	outIPs.insert(outIPs.end(), loopBacks.begin(), loopBacks.end());
	return 0;
}

std::string GetFirstResolvedAddress(const std::string& inName)
{
	// Numeric text, bracketed or not, is answered here without asking the resolver.
	std::string numeric = BeautifyIPString(inName);
	if (!numeric.empty())
		return numeric;
	addrinfo hints{};
	// Without a socket type getaddrinfo would return each address once per type.
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* results = nullptr;
	if (inName.empty() || getaddrinfo(inName.c_str(), nullptr, &hints, &results) != 0)
		return {};
	std::string first;
	for (addrinfo* entry = results; entry; entry = entry->ai_next) {
		char text[INET6_ADDRSTRLEN] = {};
		if (entry->ai_family == AF_INET) {
			inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof text);
			first = text;
			break;
		}
		// An IPv6 address is held as a fallback while the loop goes on: for the results IPv6, IPv4
		// the second one replaces it.
		if (entry->ai_family == AF_INET6 && first.empty()) {
			inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr, text, sizeof text);
			first = text;
		}
	}
	freeaddrinfo(results);
	return first;
}

std::string GetFirstLocalAddress()
{
	std::vector<std::string> own;
	if (GetHostIPs(own, kFamilyV4) != 0 || own.empty()) {
		own.clear();
		if (GetHostIPs(own, kFamilyAny) != 0)
			return std::string();
	}
	return own.empty() ? std::string() : own.front();
}

std::string BeautifyIPString(const std::string& inIP)
{
	return VNetAddress(inIP, -1).GetIP();
}

bool IsLoopBack(const std::string& inIP)
{
	return VNetAddress(inIP, -1).IsLoopBack();
}

bool IsLocalInterface(const std::string& inIP)
{
	// Canonical form makes the string search below valid: "[0:0:0:0:0:0:0:1]" becomes "::1".
	std::string ip = BeautifyIPString(inIP);
	if (ip.empty())
		return false;
	// Any 127.x.x.x address counts as local, even when the interface itself lists just 127.0.0.1.
	if (IsLoopBack(ip))
		return true;
	std::vector<std::string> own;
	if (GetHostIPs(own, kFamilyAny) != 0)
		return false;
	return std::find(own.begin(), own.end(), ip) != own.end();
}

} // namespace ulmo
