#pragma once

// Address helpers of the network library: transport addresses split into host and port,
// names resolved, the host's own addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {

// Address families of GetHostIPs.
constexpr int32_t kFamilyV4 = 1;
constexpr int32_t kFamilyV6 = 2;
constexpr int32_t kFamilyAny = 3;

// "host:port", "[v6]:port", "host" or "[v6]": the host (brackets removed) and the port, -1
// when none is given. False for an empty host, an unclosed bracket or a port that is not a
// number from 0 to 65535.
bool ParseTransportAddress(const std::string& inText, std::string& outHost, int32_t& outPort);

// The host's interface addresses of the families, as canonical texts, loop-backs last.
// 0, or the errno of the failure.
int GetHostIPs(std::vector<std::string>& outIPs, int32_t inFamilies);

// The host's first interface address, IPv4 first and loop-backs last; empty when it has none.
std::string GetFirstLocalAddress();

// The first address the name resolves to (a numeric address is its own), canonical; empty
// when it resolves to none. IPv4 addresses are preferred.
std::string GetFirstResolvedAddress(const std::string& inName);

// The canonical text of a numeric address ("::ffff:10.0.0.1" stays as written by the library,
// "0010.0.0.1" is not an address): empty for a text that is not one.
std::string BeautifyIPString(const std::string& inIP);

// The idle time-out of client connections that are given none of their own, in
// milliseconds: a connection idle that long gives up its socket until its next use.
int32_t GetDefaultClientIdleTimeOut();
// 0 or less: none.
void SetDefaultClientIdleTimeOut(int32_t inMilliseconds);

// Whether the address is one of this host's interfaces (loop-backs included).
bool IsLocalInterface(const std::string& inIP);
bool IsLoopBack(const std::string& inIP);

} // namespace ulmo
