#include "web/auth/ContentTypeClasses.h"

#include "platform/wire/http/VHTTPHeader.h"

#include <string>

using namespace ulmo;

sLONG IsTextLikeContentType(const VString& inContentType)
{
	const std::string type = inContentType.ToUTF8();
	if (BeginsWithNoCase(type, "image/"))
		return kContentTypeImage;
	if (BeginsWithNoCase(type, "text/") || FindNoCase(type, "message/http") != std::string::npos || FindNoCase(type, "/json") != std::string::npos || FindNoCase(type, "/javascript") != std::string::npos || BeginsWithNoCase(type, "application/xml") || FindNoCase(type, "+xml") != std::string::npos || BeginsWithNoCase(type, "application/x-www-form-urlencoded"))
		return kContentTypeTextLike;
	return kContentTypeOther;
}
