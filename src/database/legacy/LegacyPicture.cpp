/*
 * Swaps the picture's head words back to big-endian, then lets MakePictureFromPict try to build an
 * image from the result.
 */
#include "database/legacy/LegacyPicture.h"

#include "resources/PictBitmaps.h"

#include "platform/paint/VPicture.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kPictHeadWords = 5;

} // namespace

std::string ConvertLegacyPicture(const std::string& inPicture)
{
	std::vector<uBYTE> pict(inPicture.begin(), inPicture.end());
	// Only whole words are swapped: 7 bytes give three swaps and leave the last byte alone.
	for (size_t w = 0; w < kPictHeadWords && 2 * w + 2 <= pict.size(); ++w)
		std::swap(pict[2 * w], pict[2 * w + 1]);
	VPicture picture;
	if (MakePictureFromPict(pict.data(), pict.size(), picture))
		return std::string(picture.GetData()->GetBytes().begin(), picture.GetData()->GetBytes().end());
	// The fallback returns the swapped bytes, not the input.
	return std::string(pict.begin(), pict.end());
}
