#pragma once

// Pictures that pages show through tags: encoded once into a web format and kept in the
// page cache under the URL the tag wrote ("/QzImg/" and an identifier).

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>

namespace ulmo {
class VPicture;
}

// The URL prefix of the pictures the page cache answers.
constexpr const char* kPagePictureURLPrefix = "/QzImg/";

// inCodec: a codec by extension (".png", ".jpg"), or empty: stored JPEG, PNG or GIF data
// passed through when the picture is not transformed, else encoded in its own format (JPEG
// when it has none). Nothing filled without a picture or without such a codec; the codec's
// error, with the bytes emptied, when encoding fails.
[[nodiscard]] ulmo::VError EncodePictureForWeb(const ulmo::VPicture* inPicture, const ulmo::VString& inCodec, std::string& outBytes, ulmo::VString& outMediaType);

// True when the picture is (now) in the page cache under the URL for the host.
bool CachePictureForURL(const ulmo::VString& inURL, const ulmo::VString& inHostID, const ulmo::VPicture* inPicture);
