#include "database/legacy/LegacyPicture.h"

#include "resources/PictBitmaps.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kPictHeadWords = 5;

} // namespace

std::string ConvertLegacyPicture(const std::string& inPicture)
{
	std::vector<uBYTE> pict(inPicture.begin(), inPicture.end());
	for (size_t w = 0; w < kPictHeadWords && 2 * w + 2 <= pict.size(); ++w)
		std::swap(pict[2 * w], pict[2 * w + 1]);
	std::vector<uBYTE> image;
	std::string codec;
	if (ExtractPictCompressedImage(pict.data(), pict.size(), image, codec))
		return std::string(image.begin(), image.end());
	if (VRefPtr<VImage> drawn = DecodePictBitmaps(pict.data(), pict.size())) {
		std::vector<uBYTE> png;
		if (VPictureCodec::GetPNGCodec().Encode(*drawn, png) == VE_OK && !png.empty())
			return std::string(png.begin(), png.end());
	}
	return std::string(pict.begin(), pict.end());
}
