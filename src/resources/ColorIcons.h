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
// The icon as a new picture of its pixels: each pixel's colour looked up in the icon's table,
// those the mask leaves out transparent. False (the picture left alone) when it cannot be
// decoded. The handle's form takes a 'cicn' resource as it was loaded.
bool MakePictureFromColorIcon(const ulmo::uBYTE* inData, size_t inSize, ulmo::VPicture& outPicture);
bool MakePictureFromColorIcon(char** inIcon, ulmo::VPicture& outPicture);
// The pictures drawn from colour icon resources (the resource caches, the resource commands).
bool ConvertColorIconToPicture(const ulmo::uBYTE* inData, size_t inSize, ulmo::VPicture& outPicture);
