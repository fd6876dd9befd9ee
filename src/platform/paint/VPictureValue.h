#pragma once

// A picture as a toolkit value (kind VK_IMAGE), as list box cells, bags and bindings take
// values. Read as a blob it gives the picture's stored data (its codec's bytes; a composed
// picture drawn as PNG); bytes written into it become its data.

#include "platform/base/VBlob.h"
#include "platform/paint/VPicture.h"

#include <vector>

namespace ulmo {

class VPictureValue : public VBlob {
public:
	VPictureValue() = default;
	explicit VPictureValue(const VPicture& inPicture);

	// A picture's stored data: its codec's bytes, a composed picture drawn as PNG; empty for an
	// empty picture, the encoding's error otherwise.
	[[nodiscard]] static VError GetStoredBytes(const VPicture& inPicture, std::vector<uBYTE>& outBytes);

	const VPicture& GetPicture() const { return fPicture; }
	void SetPicture(const VPicture& inPicture);

	ValueKind GetValueKind() const override { return VK_IMAGE; }
	VValue* Clone() const override { return new VPictureValue(*this); }
	// Another picture value's picture is shared; any other value is read as a blob's bytes.
	void FromValue(const VValueSingle& inValue) override;

	VSize GetSize() const override { return fBytes.GetSize(); }
	[[nodiscard]] VError SetSize(VSize inNewSize) override { return TakeBytes(fBytes.SetSize(inNewSize)); }
	[[nodiscard]] VError GetData(void* outBuffer, VSize inCount, VSize inOffset = 0, VSize* outRead = nullptr) const override { return fBytes.GetData(outBuffer, inCount, inOffset, outRead); }
	[[nodiscard]] VError PutData(const void* inBuffer, VSize inCount, VSize inOffset = 0) override { return TakeBytes(fBytes.PutData(inBuffer, inCount, inOffset)); }

private:
	// The bytes as they are now become the picture's data; the change's result passed on.
	VError TakeBytes(VError inChange);

	VPicture fPicture;
	VBlobWithPtr fBytes;
};

} // namespace ulmo
