#include "platform/paint/VPictureValue.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VPictureCodec.h"

#include <vector>

namespace ulmo {

VPictureValue::VPictureValue(const VPicture& inPicture) { SetPicture(inPicture); }

VError VPictureValue::GetStoredBytes(const VPicture& inPicture, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	// Data no codec reads is kept as it is; a transformed picture is stored as drawn.
	if (inPicture.GetData() && inPicture.GetParts().empty() && (inPicture.GetSettings().IsPlain() || !inPicture.GetData()->GetCodec())) {
		outBytes = inPicture.GetData()->GetBytes();
		return VE_OK;
	}
	return inPicture.IsEmpty() ? VE_OK : inPicture.EncodeWith(VPictureCodec::GetPNGCodec(), outBytes);
}

void VPictureValue::SetPicture(const VPicture& inPicture)
{
	fPicture = inPicture;
	std::vector<uBYTE> bytes;
	StErrorContextInstaller errors(false);
	if (GetStoredBytes(inPicture, bytes) != VE_OK || fBytes.AssignData(bytes.data(), bytes.size()) != VE_OK)
		fBytes.Clear();
}

void VPictureValue::FromValue(const VValueSingle& inValue)
{
	if (inValue.GetValueKind() == VK_IMAGE) {
		if (const auto* picture = dynamic_cast<const VPictureValue*>(&inValue)) {
			SetPicture(picture->GetPicture());
			return;
		}
	}
	VBlob::FromValue(inValue);
}

VError VPictureValue::TakeBytes(VError inChange)
{
	fPicture.EncapsulateBlob(fBytes.GetDataPtr(), fBytes.GetSize());
	return inChange;
}

} // namespace ulmo
