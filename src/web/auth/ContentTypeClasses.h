#pragma once

// The class of a MIME content type, which decides whether a body is read as text.

#include "platform/base/VString.h"

enum EContentTypeClass : ulmo::sLONG {
	kContentTypeOther = 1,
	kContentTypeTextLike = 2,
	kContentTypeImage = 3
};

// Letters A to Z compared without case: 3 for "image/...", 2 for "text/...", types containing
// "message/http", "/json", "/javascript" or "+xml", and types beginning with "application/xml"
// or "application/x-www-form-urlencoded"; 1 otherwise.
ulmo::sLONG IsTextLikeContentType(const ulmo::VString& inContentType);
