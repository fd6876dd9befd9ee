#include "platform/paint/VPicture.h"

#include <cstring>

namespace ulmo {

void VPicture::EncapsulateBlob(const void* inBytes, VSize inCount)
{
	if (!inBytes || inCount == 0) {
		fData = nullptr;
		return;
	}
	const auto* p = static_cast<const uBYTE*>(inBytes);
	fData = VRefPtr<VPictureData>(new VPictureData(std::vector<uBYTE>(p, p + inCount)), false);
}

bool VPicture::HasSameData(const VPicture& inOther) const
{
	if (fComposition != inOther.fComposition || fParts.size() != inOther.fParts.size())
		return false;
	for (size_t i = 0; i < fParts.size(); ++i)
		if (!fParts[i].HasSameData(inOther.fParts[i]) || !(fParts[i].fSettings == inOther.fParts[i].fSettings))
			return false;
	if (fData == inOther.fData)
		return true;
	if (!fData || !inOther.fData)
		return IsEmpty() && inOther.IsEmpty();
	return fData->GetBytes() == inOther.fData->GetBytes();
}

void VPicture::BuildComposed(PictureComposition inKind, const VPicture& inFirst, const VPicture& inSecond)
{
	std::vector<VPicture> parts{ inFirst, inSecond };
	fParts = std::move(parts);
	fComposition = inKind;
	fData = nullptr;
	fSettings = VPictureDrawingSettings();
	fKeywords.Clear();
}

} // namespace ulmo
