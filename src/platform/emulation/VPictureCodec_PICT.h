#pragma once

// Mac pictures ("PICT") as a picture codec: the data recognised by its header, decoded by the
// QuickDraw player, and images written as version 2 pictures of one 32-bit pixel map packed by
// component (what other programs read back at the same size).

namespace ulmo {
class VPictureCodec;
}

const ulmo::VPictureCodec& GetPICTCodec();
