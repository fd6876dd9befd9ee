// Mac pictures from fields, files and resources, played onto an image and a recording: no
// crash, over-read or exit whatever the opcodes claim, a picture that plays on one plays on the
// other, with QuickTime's callback drawing the image opcodes too, and the PICT codec decodes
// what has its signature at the frame's size or not at all.
#include "platform/base/VErrorContext.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/emulation/QuickTimeImageOpcode.h"
#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	ulmo::VRect frame;
	// Large frames cost their pixels on every input, and an image has no side past its
	// limit (only the recording would play those); the limits have their unit tests.
	if (!GetPictureFrame(data, size, frame) || frame.GetWidth() * frame.GetHeight() > 256 * 256 || frame.GetWidth() > ulmo::VImage::kMaxDimension
		|| frame.GetHeight() > ulmo::VImage::kMaxDimension)
		return 0;
	ulmo::VRefPtr<ulmo::VImage> image = RenderPicture(data, size);
	ulmo::VRecordingGraphicContext recording;
	const bool recorded = DrawPicture(data, size, recording, { 0, 0, 100, 100 }) == ulmo::VE_OK;
	if (bool(image) != recorded)
		__builtin_trap();
	// The image opcodes through the one-opcode pictures QuickTime's callback writes and plays.
	InstallQuickTimeOpcodeCallback(1);
	ulmo::VRefPtr<ulmo::VImage> throughQuickTime = RenderPicture(data, size);
	InstallQuickTimeOpcodeCallback(0);
	if (bool(throughQuickTime) != recorded)
		__builtin_trap();
	const ulmo::VPictureCodec& codec = GetPICTCodec();
	ulmo::VRefPtr<ulmo::VImage> decoded;
	if (codec.ValidateData(data, size) && codec.Decode(data, size, decoded) == ulmo::VE_OK) {
		if (!decoded || decoded->GetWidth() != ulmo::sLONG(frame.GetWidth()) || decoded->GetHeight() != ulmo::sLONG(frame.GetHeight()))
			__builtin_trap();
	}
	return 0;
}
