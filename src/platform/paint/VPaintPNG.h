#pragma once

// Inside the drawing library: PNG encoding with a choice of speed over size (captures).

#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {

class VImage;

[[nodiscard]] VError EncodePNG(const VImage& inImage, bool inFast, std::vector<uBYTE>& outBytes);

} // namespace ulmo
