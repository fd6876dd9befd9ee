#pragma once

// The bit-map part of Mac pictures ("PICT" data, big-endian, versions 1 and 2): the copies of
// bit maps and pixel maps a picture holds, drawn onto its frame, and a picture with its mask
// (a second picture whose dark pixels are the shown ones).

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/emulation/MacMemory.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ulmo {
class VImage;
class VPicture;
}

// The picture's frame on white, with its bit-map copies drawn (indexed bit maps and pixel maps
// of 1, 2, 4 or 8 bits, packed or not; direct pixel maps of 32 bits). Null when the data is no
// whole picture, the frame is empty or oversized, or it holds an opcode this reader does not
// know (its size would be unknown).
ulmo::VRefPtr<ulmo::VImage> DecodePictBitmaps(const ulmo::uBYTE* inData, size_t inSize);

// The picture's pixels where the mask picture is dark, transparent elsewhere (and where the
// mask's frame does not reach), as a PNG picture; false when either is missing or cannot be
// decoded (the picture left alone).
bool MakePictureFromPictAndMask(const ulmo::uBYTE* inPict, size_t inPictSize, const ulmo::uBYTE* inMask, size_t inMaskSize, ulmo::VPicture& outPicture);
// The same from a "PICT" resource and its "MASK" resource: their handles, or their bytes.
bool NewPictureFromPictAndMask(Handle inPict, Handle inMask, ulmo::VPicture& outPicture);
bool CombinePictAndMask(const std::vector<ulmo::uBYTE>& inPict, const std::vector<ulmo::uBYTE>& inMask, ulmo::VPicture& outPicture);

// The image a version 2 picture holds compressed by QuickTime (its first compressed-image
// opcode) when its codec is JPEG or PNG: the image file's bytes and "jpeg" or "png". False for
// a picture without one, another codec, or sizes that reach past the opcode or the data.
bool ExtractPictCompressedImage(const ulmo::uBYTE* inData, size_t inSize, std::vector<ulmo::uBYTE>& outImage, std::string& outCodec);
