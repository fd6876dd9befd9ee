#pragma once

// Mac pictures ("PICT" data) with their masks: a picture played on white, shown where a second
// picture, its mask, is dark.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/emulation/MacMemory.h"

#include <cstddef>
#include <vector>

namespace ulmo {
class VPicture;
}

// A picture of a Mac picture's data: the JPEG or PNG image it holds compressed by QuickTime,
// kept as it is; a picture of bit-map copies alone played on white, as PNG; any other the
// Mac picture as it is (the PICT codec draws it). False (the picture left alone) for data that
// is no whole picture.
bool MakePictureFromPict(const ulmo::uBYTE* inData, size_t inSize, ulmo::VPicture& outPicture);

// The picture's pixels where the mask picture is dark, transparent elsewhere (and where the
// mask's frame does not reach), as a PNG picture; false when either is missing or cannot be
// decoded (the picture left alone).
bool MakePictureFromPictAndMask(const ulmo::uBYTE* inPict, size_t inPictSize, const ulmo::uBYTE* inMask, size_t inMaskSize, ulmo::VPicture& outPicture);
// The same from a "PICT" resource and its "MASK" resource: their handles, or their bytes.
bool NewPictureFromPictAndMask(Handle inPict, Handle inMask, ulmo::VPicture& outPicture);
bool CombinePictAndMask(const std::vector<ulmo::uBYTE>& inPict, const std::vector<ulmo::uBYTE>& inMask, ulmo::VPicture& outPicture);
