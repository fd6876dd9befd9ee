#pragma once

// Inside the drawing library: TIFF files of several pages (the printed pages of a document).

#include "platform/base/VTypes.h"

#include <functional>
#include <vector>

namespace ulmo {

class VImage;

// The pages, each asked for in turn (null fails the encoding; the image need only last until
// the next page is asked for) and written as a directory of its own: 8-bit RGB when inOpaque,
// else RGBA with associated alpha; LZW-compressed.
[[nodiscard]] VError EncodeTIFFPages(int inPageCount, const std::function<const VImage*(int)>& inPage, bool inOpaque, std::vector<uBYTE>& outBytes);

} // namespace ulmo
