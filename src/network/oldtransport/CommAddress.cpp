/*
 * Turns texts into address records and records into texts, reports the local machine's IPv4
 * addresses and name, and converts names in place. Records keep port and address in network order
 * and so go into a sockaddr_in unchanged, while LocalAddresses gives host order. ResolveAddress
 * and DuplicateCommAddress hand out new records, which the caller ends with DeleteCommAddress.
 * What stays between calls is the computer name's buffer and the decision whether to convert.
 */
#include "network/oldtransport/CommAddress.h"

#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

namespace oldtransport {

namespace {

char gComputerName[33];

// Indexed by the byte minus 0x80: 0x80 reads entry 0, 0xFF entry 127. Several entries share a
// value, so a converted text cannot be turned back.
const uint8_t kAnsiToMacHigh[128] = {
	0x80,
	0x81,
	0xAB,
	0xC4,
	0xD3,
	0xC9,
	0xA0,
	0xE0,
	0xF6,
	0xE4,
	0xA4,
	0x3C,
	0xCE,
	0xC4,
	0xC4,
	0xC4,
	0xC4,
	0xE2,
	0xE2,
	0xD3,
	0xD2,
	0xA5,
	0xD0,
	0xD1,
	0xD3,
	0xAA,
	0xC4,
	0x3E,
	0xCF,
	0xC4,
	0xC4,
	0xD9,
	0xC4,
	0xC1,
	0xA2,
	0xA3,
	0xDB,
	0xB4,
	0xC4,
	0xA4,
	0xAC,
	0xA9,
	0xBB,
	0xC7,
	0xC2,
	0xF8,
	0xA8,
	0xC4,
	0xA1,
	0xB1,
	0xC4,
	0xC4,
	0xAB,
	0xB5,
	0xA6,
	0xE1,
	0xFE,
	0xF5,
	0xA1,
	0xC8,
	0xC4,
	0xC4,
	0xC4,
	0xC0,
	0xCB,
	0xE7,
	0xE5,
	0xCC,
	0x80,
	0x81,
	0xAE,
	0x82,
	0xE9,
	0x83,
	0xE6,
	0xE8,
	0x93,
	0x92,
	0x94,
	0x95,
	0xC4,
	0x84,
	0xF1,
	0xEE,
	0xEF,
	0xCD,
	0x85,
	0xC4,
	0xAF,
	0xF4,
	0xF2,
	0xF3,
	0x86,
	0xC4,
	0xC4,
	0xA7,
	0x88,
	0x87,
	0x89,
	0x8B,
	0x8A,
	0x8C,
	0xBE,
	0x8D,
	0x8F,
	0x8E,
	0x90,
	0x91,
	0x93,
	0x92,
	0x94,
	0x95,
	0xB6,
	0x96,
	0x98,
	0x97,
	0x99,
	0x9B,
	0x9A,
	0xD6,
	0xBF,
	0x9D,
	0x9C,
	0x9E,
	0x9F,
	0xC4,
	0xC4,
	0xC4,
};

bool OnlyDigitsAndDots(const std::string& inText)
{
	return !inText.empty() && inText.find_first_not_of("0123456789.") == std::string::npos;
}

} // namespace

sockaddr_in CommAddress::ToSocketAddress() const
{
	sockaddr_in address{};
	address.sin_family = fFamily;
	address.sin_port = fPort;
	address.sin_addr.s_addr = fAddress;
	return address;
}

// For "server,4000" the separator is at 6, the port becomes 4000 and "server" is looked up. A
// comma wins over a colon, and a separator with no number after it gives port 0, not
// inDefaultPort.
CommAddress* ResolveAddress(const char* inText, uint16_t inDefaultPort)
{
	if (!inText)
		return nullptr;
	std::string text(inText, strnlen(inText, 255));
	uint16_t port = inDefaultPort;
	size_t separator = text.find(',');
	if (separator == std::string::npos)
		separator = text.find(':');
	if (separator != std::string::npos) {
		port = uint16_t(std::strtoul(text.c_str() + separator + 1, nullptr, 10));
		text.resize(separator);
	}
	auto* record = new CommAddress;
	record->fPort = htons(port);
	record->fPortCopy = htons(port);
	if (OnlyDigitsAndDots(text)) {
		in_addr numeric{};
		if (inet_pton(AF_INET, text.c_str(), &numeric) == 1 && numeric.s_addr != 0 && numeric.s_addr != INADDR_BROADCAST) {
			record->fAddress = numeric.s_addr;
			return record;
		}
	}
	// A TAB names a database and a computer, found by discovery, never by the name service.
	if (text.find('\t') == std::string::npos && !text.empty()) {
		// Asking for AF_INET alone makes the cast to sockaddr_in below valid. The address is
		// copied out before freeaddrinfo releases the list.
		addrinfo hints{};
		hints.ai_family = AF_INET;
		hints.ai_socktype = SOCK_STREAM;
		addrinfo* found = nullptr;
		if (getaddrinfo(text.c_str(), nullptr, &hints, &found) == 0 && found) {
			uint32_t first = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
			freeaddrinfo(found);
			if (first != INADDR_BROADCAST) {
				record->fAddress = first;
				return record;
			}
		}
	}
	delete record;
	return nullptr;
}

// fPortCopy and fProtocol are left out, so records filled by different routes can still compare
// equal. For a family other than AF_INET an equal family is enough.
bool CommAddressEqual(const CommAddress& inA, const CommAddress& inB)
{
	if (inA.fFamily != inB.fFamily)
		return false;
	return inA.fFamily != AF_INET || (inA.fPort == inB.fPort && inA.fAddress == inB.fAddress);
}

CommAddress* DuplicateCommAddress(const CommAddress* inAddress)
{
	return inAddress ? new CommAddress(*inAddress) : nullptr;
}

void DeleteCommAddress(CommAddress* inAddress)
{
	delete inAddress;
}

std::string FormatDottedAddress(uint32_t inNetworkAddress)
{
	const auto* bytes = reinterpret_cast<const uint8_t*>(&inNetworkAddress);
	char text[16];
	std::snprintf(text, sizeof text, "%.1hu.%.1hu.%.1hu.%.1hu", bytes[0], bytes[1], bytes[2], bytes[3]);
	return text;
}

std::string FormatDottedAddress(const sockaddr_in& inAddress)
{
	return FormatDottedAddress(inAddress.sin_addr.s_addr);
}

int32_t LocalAddresses(uint32_t* outAddresses, int32_t inMaximum)
{
	char name[256] = "";
	if (gethostname(name, sizeof name - 1) != 0)
		return 0;
	addrinfo hints{};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* found = nullptr;
	if (getaddrinfo(name, nullptr, &hints, &found) != 0)
		return 0;
	int32_t count = 0;
	for (addrinfo* entry = found; entry && count < inMaximum; entry = entry->ai_next)
		outAddresses[count++] = ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
	freeaddrinfo(found);
	return count;
}

// When gethostname fails, the name from the last successful call is returned, or an empty one. The
// pointer stays valid, but the next call rewrites the text behind it.
const char* GetLocalComputerName()
{
	char name[HOST_NAME_MAX + 1] = "";
	if (gethostname(name, sizeof name - 1) == 0) {
		std::strncpy(gComputerName, name, sizeof gComputerName - 1);
		gComputerName[sizeof gComputerName - 1] = 0;
	}
	return gComputerName;
}

void ConvertAnsiToMacTable(uint8_t* ioBuffer, size_t inLength)
{
	for (size_t i = inLength; i-- > 0;)
		if (ioBuffer[i] >= 0x80)
			ioBuffer[i] = kAnsiToMacHigh[ioBuffer[i] - 0x80];
}

// MB_CUR_MAX follows the process's locale, so setlocale has to run before the first call here.
void ConvertAnsiToMac(uint8_t* ioBuffer, size_t inLength)
{
	// Decided once: a multi-byte encoding (UTF-8) leaves names as they are.
	static const bool sOff = MB_CUR_MAX > 1;
	if (!sOff)
		ConvertAnsiToMacTable(ioBuffer, inLength);
}

} // namespace oldtransport
