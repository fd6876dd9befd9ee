#pragma once

// QuickTime's side of the picture player's image opcodes (0x8200 compressed, 0x8201
// uncompressed). Installed, the player hands each such opcode to DrawQuickTimeImageOpcode,
// which writes a version 2 picture holding nothing but that opcode, has it rendered as an
// image of the destination's size (where the opcode puts its image) and copies the image into
// the destination. Not installed, the player draws the opcode's image itself
// (DrawQuickTimeImage).

#include "platform/emulation/PictOpcodes.h"

#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ulmo {
class VGraphicContext;
} // namespace ulmo

// The data of a version 2 picture's header opcode (0x0C00), as the picture holds them.
struct PictHeaderRecord {
	uint16_t fVersion = 0xFFFE;
	uint16_t fReserved = 0;
	uint32_t fHorizontalResolution = 0x00480000; // 16.16 fixed
	uint32_t fVerticalResolution = 0x00480000;
	PictRect fSource;
	uint32_t fReservedLong = 0;
};

// Copies the next bytes of the picture being played into the buffer; false (the buffer
// filled with zeros) when the picture holds fewer.
using PictReadProc = std::function<bool(void* outBuffer, size_t inCount)>;

// The one-opcode picture in a new emulation memory handle (the caller disposes of it) of
// L + 64 bytes, L the opcode's data length read first: its frame the destination's size, the
// header's words, resolutions and reserved long copied from the record, its source rectangle
// and clip the source rectangle, then the opcode, L and its data (the image's matrix remapped
// so that the transformed source rectangle falls on the source rectangle), a no-op and the end.
// Null when no handle of that size can be made: the opcode's data is read and dropped then.
char** MakeQuickTimeOpcodePicture(const PictReadProc& inRead, const PictRect& inSourceRect, const PictHeaderRecord& inHeader, const ulmo::VRect& inDestination, int16_t inOpcode);

// The picture rendered at its frame's size on a transparent image and copied into the
// destination: pixel for pixel when the destination has the image's size, else stretched onto
// it. Nothing is drawn for a picture that does not render.
void DrawQuickTimePictHandle(ulmo::VGraphicContext& ioContext, char** inPicture, const ulmo::VRect& inDestination);

// The callback: the picture made (MakeQuickTimeOpcodePicture), drawn (DrawQuickTimePictHandle)
// and disposed of.
void DrawQuickTimeImageOpcode(ulmo::VGraphicContext& ioContext, const PictReadProc& inRead, const PictRect* inSourceRect, const PictHeaderRecord* inHeader, const ulmo::VRect* inDestination, int16_t inOpcode);

// Where an image opcode's data (after its length) puts its image: the source rectangle it
// gives (the image's own) and that rectangle through its matrix, in the picture's coordinates.
// False for data too short to hold them or a matrix that leaves nothing.
bool GetQuickTimeImagePlace(const ulmo::uBYTE* inData, size_t inSize, PictRect& outSource, ulmo::VRect& outPlace);

// The player hands its image opcodes to DrawQuickTimeImageOpcode (with the image's source
// rectangle, the picture's header record and the image's place in the context's user space)
// from now on, or, for a QuickTime version of 0, draws them itself again.
void InstallQuickTimeOpcodeCallback(int32_t inQuickTimeVersion);
bool IsQuickTimeOpcodeCallbackInstalled();
