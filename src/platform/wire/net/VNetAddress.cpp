/*
 * Parses a numeric address with inet_pton and keeps the text inet_ntop writes back, so equal
 * addresses compare as equal strings. An empty fIP marks an invalid object, and the queries parse
 * fIP again when they need its bytes.
 */
#include "platform/wire/net/VNetAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ulmo {

VNetAddress::VNetAddress(const std::string& inIP, int32_t inPort)
	: fPort(inPort)
{
	std::string text = inIP;
	if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
		text = text.substr(1, text.size() - 2);
	char canonical[INET6_ADDRSTRLEN] = {};
	in_addr v4{};
	in6_addr v6{};
	if (inet_pton(AF_INET, text.c_str(), &v4) == 1 && inet_ntop(AF_INET, &v4, canonical, sizeof canonical)) {
		fIP = canonical;
		fIsV4 = true;
	} else if (inet_pton(AF_INET6, text.c_str(), &v6) == 1 && inet_ntop(AF_INET6, &v6, canonical, sizeof canonical)) {
		fIP = canonical;
	}
}

bool VNetAddress::IsV4MappedV6() const
{
	in6_addr v6{};
	return IsV6() && inet_pton(AF_INET6, fIP.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6);
}

bool VNetAddress::IsLoopBack() const
{
	// The canonical text has no leading zeros, so the prefix covers the whole 127 block.
	if (fIsV4)
		return fIP.compare(0, 4, "127.") == 0;
	in6_addr v6{};
	if (!IsValid() || inet_pton(AF_INET6, fIP.c_str(), &v6) != 1)
		return false;
	if (IN6_IS_ADDR_LOOPBACK(&v6))
		return true;
	return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string VNetAddress::GetText() const
{
	if (fPort < 0)
		return fIP;
	return (fIsV4 ? fIP : "[" + fIP + "]") + ":" + std::to_string(fPort);
}

} // namespace ulmo
