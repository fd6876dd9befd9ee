#pragma once

// Colour icons ("cicn" resources, big-endian): a pixel map with its colour table, a mask bit
// map and a one-bit icon, made into a picture whose transparent pixels are those the mask
// leaves out.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <cstddef>

namespace ulmo {
class VImage;
class VPicture;
}

// The icon's pixels (premultiplied, transparent outside the mask); null when the data is no
// whole colour icon (short, a depth other than 1, 2, 4 or 8, a zero or oversized rectangle).
ulmo::VRefPtr<ulmo::VImage> DecodeColorIcon(const ulmo::uBYTE* inData, size_t inSize);
// The icon as a PNG picture; false (the picture left alone) when it cannot be decoded.
bool ConvertColorIconToPicture(const ulmo::uBYTE* inData, size_t inSize, ulmo::VPicture& outPicture);
