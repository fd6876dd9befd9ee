#pragma once

// Message digests of bytes or of a text's UTF-8 bytes, written as lower-case hexadecimal.

#include "platform/base/VString.h"

#include <string>

namespace ulmo {

enum EChecksumKind : sLONG {
	eChecksumMD5,
	eChecksumSHA1,
	eChecksumSHA256,
	eChecksumSHA512
};

// The digest's bytes into outValue (room for 64), answering their count; 0 only when the
// digest library failed.
size_t GetChecksumBytes(EChecksumKind inKind, const void* inBytes, size_t inLength, unsigned char* outValue);
// The digest's hexadecimal text; empty only when the digest library failed.
std::string GetChecksumHexa(EChecksumKind inKind, const void* inBytes, size_t inLength);

template <EChecksumKind Kind>
class VChecksum {
public:
	static void GetChecksumFromBytesHexa(const void* inBytes, size_t inLength, VString& outHexa)
	{
		outHexa.FromUTF8(GetChecksumHexa(Kind, inBytes, inLength));
	}
	static void GetChecksumFromStringUTF8Hexa(const VString& inText, VString& outHexa)
	{
		std::string bytes = inText.ToUTF8();
		GetChecksumFromBytesHexa(bytes.data(), bytes.size(), outHexa);
	}
};

using VChecksumMD5 = VChecksum<eChecksumMD5>;
using VChecksumSHA1 = VChecksum<eChecksumSHA1>;
using VChecksumSHA256 = VChecksum<eChecksumSHA256>;
using VChecksumSHA512 = VChecksum<eChecksumSHA512>;

} // namespace ulmo
