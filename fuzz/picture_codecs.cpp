// GIF, TIFF, WebP, BMP, SVG and JPEG 2000 data from fields, files and resources: the codec the
// data's signature names decodes it without crashing, over-reading or ending the program; what
// decodes encodes and decodes again at the same size (SVG, read only, draws as vectors instead).
#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	const ulmo::VPictureCodec* codec = ulmo::VPictureCodecFactory::RetainDecoder(data, size);
	// PNG and JPEG have targets of their own.
	if (!codec || codec == &ulmo::VPictureCodec::GetPNGCodec() || codec == &ulmo::VPictureCodec::GetJPEGCodec())
		return 0;
	// Claims beyond a million pixels cost a large allocation each; the unit tests cover the
	// limits, so such inputs stop at the header here.
	ulmo::sLONG width = 0, height = 0;
	if (codec->ReadDimensions(data, size, width, height) != ulmo::VE_OK || ulmo::sLONG8(width) * height > (1 << 20))
		return 0;
	ulmo::VRefPtr<ulmo::VImage> image;
	if (codec->Decode(data, size, image) != ulmo::VE_OK || !image)
		return 0;
	if (image->GetWidth() * image->GetHeight() > 256 * 256)
		return 0;
	if (codec == &ulmo::VPictureCodec::GetSVGCodec()) {
		ulmo::VImageGraphicContext context(*image);
		(void)codec->RenderVectors(data, size, context.GetCairo(), 0, 0, 64, 64);
		return 0;
	}
	std::vector<uint8_t> bytes;
	if (codec->Encode(*image, bytes) != ulmo::VE_OK)
		__builtin_trap();
	ulmo::VRefPtr<ulmo::VImage> again;
	if (codec->Decode(bytes.data(), bytes.size(), again) != ulmo::VE_OK || again->GetWidth() != image->GetWidth() || again->GetHeight() != image->GetHeight())
		__builtin_trap();
	return 0;
}
