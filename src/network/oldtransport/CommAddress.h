#pragma once

// The older transport's address record, the texts that name one, the local machine's
// addresses and name, and the conversion of names that travel in discovery datagrams.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

namespace oldtransport {

struct CommAddress {
	uint16_t fFamily = AF_INET;
	uint16_t fPort = 0; // network order
	uint32_t fAddress = 0; // network order
	uint8_t fZero[8] = {};
	uint8_t fSpare[12] = {};
	uint16_t fPortCopy = 0;
	uint16_t fProtocol = 6;

	sockaddr_in ToSocketAddress() const;
};

// "host", "host:port" or "host,port" (255 characters at most); none when it does not resolve.
CommAddress* ResolveAddress(const char* inText, uint16_t inDefaultPort);
bool CommAddressEqual(const CommAddress& inA, const CommAddress& inB);
CommAddress* DuplicateCommAddress(const CommAddress* inAddress);
void DeleteCommAddress(CommAddress* inAddress);
std::string FormatDottedAddress(const sockaddr_in& inAddress);
std::string FormatDottedAddress(uint32_t inNetworkAddress);
// Host order; the count stored.
int32_t LocalAddresses(uint32_t* outAddresses, int32_t inMaximum);
// At most 32 characters.
const char* GetLocalComputerName();
// Windows ANSI letters to their Mac Roman bytes, in place; nothing when the process's
// encoding takes several bytes a character.
void ConvertAnsiToMac(uint8_t* ioBuffer, size_t inLength);
// The table's conversion alone, whatever the encoding.
void ConvertAnsiToMacTable(uint8_t* ioBuffer, size_t inLength);

} // namespace oldtransport
