#pragma once

// Bodies compressed for the client with zlib: gzip (RFC 1952) or deflate (the zlib format of
// RFC 1950, as HTTP's "deflate" means it).

#include "platform/base/VTypes.h"

#include <string>
#include <string_view>

namespace ulmo {

enum class EHTTPCompression {
	kNone,
	kGzip,
	kDeflate
};

// The coding the Accept-Encoding field allows, gzip first; none when both are refused (q=0).
EHTTPCompression ChooseHTTPCompression(std::string_view inAcceptEncoding);
// Level -1 is zlib's default, 1 to 9 its levels. False (nothing in outData) when zlib fails.
bool CompressHTTPBody(std::string_view inData, EHTTPCompression inKind, sLONG inLevel, std::string& outData);

} // namespace ulmo
