/*
 * Draws one frame of a vertical picture strip, and loads pictures from files by name.
 * AttachPictureData stores the strip and its numbers, which DrawFrame then reads; before that call
 * DrawFrame draws nothing. The name lookup shares no state with them and hands back a decoded
 * image or null.
 */
#include "widgets/painters/VPictureData_Animator.h"

#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPictureCodec.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace ulmo;

void VPictureData_Animator::AttachPictureData(VImage& inStrip, sLONG inFrameCount, sLONG inDelay, sLONG inFirstFrame)
{
	fStrip = VRefPtr<VImage>(&inStrip);
	// A negative count becomes 0, which DrawFrame refuses before it divides by the count.
	fFrameCount = std::max<sLONG>(inFrameCount, 0);
	fDelay = inDelay;
	fFirstFrame = inFirstFrame;
}

void VPictureData_Animator::DrawFrame(VGraphicContext& inContext, sLONG inFrame, const VRect& inDestination) const
{
	if (!fStrip || fFrameCount <= 0 || inDestination.IsEmpty())
		return;
	// The second modulo brings negative numbers into range: with 8 frames and first frame 0, -1
	// gives -1, then 7.
	const sLONG frame = ((inFrame + fFirstFrame) % fFrameCount + fFrameCount) % fFrameCount;
	const double height = inDestination.GetHeight();
	// The whole strip scaled, shifted so the frame lands on the destination, clipped to it.
	inContext.SaveState();
	inContext.ClipRect(inDestination);
	const double top = inDestination.fTop - frame * height;
	// With a destination at 100, 16 high, frame 2 of 8 puts the strip from 68 to 196, so that
	// frame covers 100 to 116.
	inContext.DrawImage(*fStrip, { inDestination.fLeft, top, inDestination.fRight, top + height * fFrameCount });
	inContext.RestoreState();
}

VRefPtr<VImage> GetPictureProxyByName(const VString& inName)
{
	const std::string name = inName.ToUTF8();
	constexpr std::string_view kFilePrefix = "file:";
	if (!name.starts_with(kFilePrefix))
		return nullptr;
	const std::filesystem::path relative(name.substr(kFilePrefix.size()));
	// Resources only: no absolute path and no way up out of the folder.
	if (relative.is_absolute() || relative.empty())
		return nullptr;
	for (const auto& part : relative) {
		// Compared part by part: "a/../b" is refused, "a..b" is a plain name.
		if (part == "..")
			return nullptr;
	}
	VString folder;
	VProcess::GetResourcesFolderPath(folder);
	std::ifstream file(std::filesystem::path(folder.ToUTF8()) / relative, std::ios::binary);
	if (!file)
		return nullptr;
	const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(bytes.data(), VSize(bytes.size()));
	VRefPtr<VImage> image;
	if (codec == nullptr || codec->Decode(bytes.data(), VSize(bytes.size()), image) != VE_OK)
		return nullptr;
	return image;
}
