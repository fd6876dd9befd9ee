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
	if (fData == inOther.fData)
		return true;
	if (!fData || !inOther.fData)
		return IsEmpty() && inOther.IsEmpty();
	return fData->GetBytes() == inOther.fData->GetBytes();
}

}	// namespace ulmo
