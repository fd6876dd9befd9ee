#include "resources/PictBitmaps.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr uint32_t kPictWhite = 0xFFFFFFFFu;

} // namespace

bool MakePictureFromPict(const uBYTE* inData, size_t inSize, VPicture& outPicture)
{
	std::vector<uBYTE> bytes;
	std::string codec;
	if (!ExtractPictCompressedImage(inData, inSize, bytes, codec)) {
		StErrorContextInstaller errors(false);
		VRecordingGraphicContext recording;
		VRect frame;
		if (!GetPictureFrame(inData, inSize, frame) || DrawPicture(inData, inSize, recording, frame) != VE_OK)
			return false;
		// Bit-map copies alone are an image; anything else stays a picture the player draws.
		const std::vector<VDrawCall>& calls = recording.GetCalls();
		const bool image = !calls.empty() && std::all_of(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawImage"; });
		VRefPtr<VImage> drawn = image ? RenderPicture(inData, inSize) : nullptr;
		if (!drawn || VPictureCodec::GetPNGCodec().Encode(*drawn, bytes) != VE_OK || bytes.empty())
			bytes.assign(inData, inData + inSize);
	}
	outPicture.EncapsulateBlob(bytes.data(), bytes.size());
	return true;
}

bool MakePictureFromPictAndMask(const uBYTE* inPict, size_t inPictSize, const uBYTE* inMask, size_t inMaskSize, VPicture& outPicture)
{
	StErrorContextInstaller errors(false);
	VRefPtr<VImage> image = RenderPicture(inPict, inPictSize);
	VRefPtr<VImage> mask = image ? RenderPicture(inMask, inMaskSize) : nullptr;
	if (!mask)
		return false;
	uBYTE* data = image->GetData();
	const uBYTE* maskData = mask->GetData();
	for (sLONG y = 0; y < image->GetHeight(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(image->GetStride()));
		const auto* maskRow = y < mask->GetHeight() ? reinterpret_cast<const uint32_t*>(maskData + size_t(y) * size_t(mask->GetStride())) : nullptr;
		for (sLONG x = 0; x < image->GetWidth(); ++x) {
			const uint32_t bit = maskRow && x < mask->GetWidth() ? maskRow[x] : kPictWhite;
			const uint32_t light = ((bit >> 16) & 0xFF) + ((bit >> 8) & 0xFF) + (bit & 0xFF);
			// Opaque or fully transparent: premultiplied is the colour or nothing.
			if (light >= 3 * 128)
				row[x] = 0;
		}
	}
	image->MarkDirty();
	VPicture picture;
	if (picture.SetImage(*image, VPictureCodec::GetPNGCodec()) != VE_OK || picture.IsEmpty())
		return false;
	outPicture = picture;
	return true;
}

bool NewPictureFromPictAndMask(Handle inPict, Handle inMask, VPicture& outPicture)
{
	if (!inPict || !*inPict || !inMask || !*inMask)
		return false;
	return MakePictureFromPictAndMask(reinterpret_cast<const uBYTE*>(*inPict), size_t(GetHandleSize(inPict)), reinterpret_cast<const uBYTE*>(*inMask), size_t(GetHandleSize(inMask)), outPicture);
}

bool CombinePictAndMask(const std::vector<uBYTE>& inPict, const std::vector<uBYTE>& inMask, VPicture& outPicture)
{
	if (inPict.empty() || inMask.empty())
		return false;
	return MakePictureFromPictAndMask(inPict.data(), inPict.size(), inMask.data(), inMask.size(), outPicture);
}
