#pragma once

// Inside the drawing library: images hold premultiplied native ARGB (B, G, R, A bytes on
// little-endian); codecs read and write straight (unpremultiplied) B, G, R, A bytes.

#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {

class VImage;

// Straight BGRA rows become premultiplied in place.
void PremultiplyBGRARows(uBYTE* ioRows, sLONG inWidth, sLONG inHeight, sLONG inStride);
// The image's pixels as straight BGRA rows of inWidth * 4 bytes, top row first.
std::vector<uBYTE> StraightBGRARows(const VImage& inImage);

} // namespace ulmo
