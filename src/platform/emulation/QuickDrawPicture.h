#pragma once

// QuickDraw's picture player: a Mac picture ("PICT" data, versions 1 and 2) drawn onto a
// graphic context, each opcode as the context's own drawing (so a PDF target stays vector):
// lines, rectangles, rounded rectangles, ovals, arcs, polygons and regions with their pen,
// pattern and colours, text in its Mac font, bit maps and pixel maps, and the QuickTime image
// opcodes. Damaged data is an error, never more than what it holds drawn.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {
class VGraphicContext;
class VImage;
} // namespace ulmo

struct PictRect;

// The frame and the version (1 or 2) of the picture's header; false for data that is no
// picture's start (a frame that is empty or past the limits, no version opcode).
bool GetPictureFrame(const ulmo::uBYTE* inData, size_t inSize, ulmo::VRect& outFrame, int* outVersion = nullptr);

// Plays the picture with its frame mapped onto the destination (in the context's user space),
// clipped to it; a version 2 picture whose header gives a source rectangle (version -2) draws
// that rectangle's coordinates onto its frame. VE_PICTURE_BAD_DATA (thrown) for data that is no
// whole picture: an opcode of unknown length, a size past the data or the limits; what came
// before it stays drawn. The QuickTime image opcodes go to the installed callback
// (QuickTimeImageOpcode.h) unless inQuickTimeCallback is false. With inTransparentBits every
// bit map and pixel map is copied in the transparent mode (its white left out).
[[nodiscard]] ulmo::VError DrawPicture(const ulmo::uBYTE* inData, size_t inSize, ulmo::VGraphicContext& ioContext, const ulmo::VRect& inDestination, bool inQuickTimeCallback = true, bool inTransparentBits = false);

// The picture drawn at its frame's size on white; null with the error thrown for data that is
// not a whole picture.
ulmo::VRefPtr<ulmo::VImage> RenderPicture(const ulmo::uBYTE* inData, size_t inSize);

// The image of a QuickTime image opcode (0x8200 compressed, 0x8201 uncompressed; inData its
// data after the length) drawn where its matrix places its source rectangle, in the context's
// user space: JPEG and PNG images through their codecs, 32-bit raw ones as they are. False for
// a description the data does not hold or a codec without a decoder; nothing is drawn then.
bool DrawQuickTimeImage(ulmo::VGraphicContext& ioContext, const ulmo::uBYTE* inData, size_t inSize, uint16_t inOpcode);

// The image a version 2 picture holds compressed by QuickTime (its first compressed-image
// opcode) when its codec is JPEG or PNG: the image file's bytes and "jpeg" or "png". False for
// a picture without one, another codec, or sizes that reach past the opcode or the data.
bool ExtractPictCompressedImage(const ulmo::uBYTE* inData, size_t inSize, std::vector<ulmo::uBYTE>& outImage, std::string& outCodec);
