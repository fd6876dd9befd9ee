#include "platform/paint/VPicture.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/MacMemory.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ulmo {

VPictureData::VPictureData(std::vector<uBYTE> inBytes)
	: fBytes(std::move(inBytes))
	, fCodec(VPictureCodec::FindCodec(fBytes.data(), fBytes.size()))
{}

VPictureData::~VPictureData() = default;

VError VPictureData::GetImage(VRefPtr<VImage>& outImage) const
{
	std::lock_guard lock(fMutex);
	if (!fDecoded) {
		fDecoded = true;
		if (!fCodec)
			fDecodeError = vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
		else
			fDecodeError = fCodec->Decode(fBytes.data(), fBytes.size(), fImage);
		outImage = fImage;
		return fDecodeError;
	}
	outImage = fImage;
	return fDecodeError == VE_OK ? VE_OK : vThrowError(fDecodeError);
}

VError VPictureData::GetImageWithoutWhite(VRefPtr<VImage>& outImage) const
{
	VRefPtr<VImage> image;
	if (VError error = GetImage(image); error != VE_OK)
		return error;
	std::lock_guard lock(fMutex);
	if (!fImageWithoutWhite) {
		VRefPtr<VImage> copy = image->Clone();
		if (!copy)
			return vThrowError(VE_MEMORY_FULL);
		const sLONG stride = copy->GetStride();
		uBYTE* rows = copy->GetData();
		for (sLONG y = 0; y < copy->GetHeight(); ++y) {
			auto* row = reinterpret_cast<uint32_t*>(rows + sLONG8(y) * stride);
			for (sLONG x = 0; x < copy->GetWidth(); ++x)
				if (row[x] == 0xFFFFFFFFu)
					row[x] = 0;
		}
		copy->MarkDirty();
		fImageWithoutWhite = copy;
	}
	outImage = fImageWithoutWhite;
	return VE_OK;
}

VError VPicture::SetImage(const VImage& inImage, const VPictureCodec& inCodec)
{
	std::vector<uBYTE> bytes;
	if (VError error = inCodec.Encode(inImage, bytes); error != VE_OK)
		return error;
	fData = VRefPtr<VPictureData>(new VPictureData(std::move(bytes)), false);
	fParts.clear();
	fComposition = PC_NONE;
	return VE_OK;
}

VError VPicture::GetImage(VRefPtr<VImage>& outImage) const
{
	outImage = nullptr;
	if (!fData)
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	return fData->GetImage(outImage);
}

VError VPicture::GetImageWithoutWhite(VRefPtr<VImage>& outImage) const
{
	outImage = nullptr;
	if (!fData)
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	return fData->GetImageWithoutWhite(outImage);
}

bool VPicture::GetNaturalSize(double& outWidth, double& outHeight) const
{
	if (fComposition == PC_NONE) {
		VRefPtr<VImage> image;
		if (GetImage(image) != VE_OK)
			return false;
		outWidth = image->GetWidth();
		outHeight = image->GetHeight();
		return true;
	}
	double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
	if (fParts.size() != 2 || !fParts[0].GetNaturalSize(w1, h1) || !fParts[1].GetNaturalSize(w2, h2))
		return false;
	switch (fComposition) {
		case PC_HORIZONTAL:
			outWidth = w1 + w2, outHeight = std::max(h1, h2);
			break;
		case PC_VERTICAL:
			outWidth = std::max(w1, w2), outHeight = h1 + h2;
			break;
		default:
			outWidth = std::max(w1, w2), outHeight = std::max(h1, h2);
			break;
	}
	return true;
}

VError VPicture::EncodeWith(const VPictureCodec& inCodec, std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	if (IsEmpty())
		return VE_OK;
	if (fComposition == PC_NONE) {
		if (fData->GetCodec() == &inCodec) {
			outBytes = fData->GetBytes();
			return VE_OK;
		}
		VRefPtr<VImage> image;
		if (VError error = GetImage(image); error != VE_OK)
			return error;
		return inCodec.Encode(*image, outBytes);
	}
	double width = 0, height = 0;
	if (!GetNaturalSize(width, height))
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	VRefPtr<VImage> canvas = VImage::Create(sLONG(std::ceil(width)), sLONG(std::ceil(height)));
	if (!canvas)
		return VE_PICTURE_TOO_LARGE;
	{
		VImageGraphicContext context(*canvas);
		if (!context.DrawPicture(*this, VRect::FromSize(0, 0, width, height)))
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	}
	return inCodec.Encode(*canvas, outBytes);
}

void VPicture::EncapsulateBlob(const void* inBytes, VSize inCount)
{
	if (!inBytes || inCount == 0) {
		fData = nullptr;
		return;
	}
	const auto* p = static_cast<const uBYTE*>(inBytes);
	fData = VRefPtr<VPictureData>(new VPictureData(std::vector<uBYTE>(p, p + inCount)), false);
}

char** VPicture::GetPicHandle(bool) const
{
	if (!fData || fData->GetBytes().empty())
		return nullptr;
	const std::vector<uBYTE>& bytes = fData->GetBytes();
	Handle handle = NewHandle(Size(bytes.size()));
	if (handle)
		std::memcpy(*handle, bytes.data(), bytes.size());
	return handle;
}

void VPicture::FromMacPicHandle(char** inHandle)
{
	fParts.clear();
	if (!inHandle || !*inHandle) {
		fData = nullptr;
		return;
	}
	EncapsulateBlob(*inHandle, VSize(GetHandleSize(inHandle)));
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

sLONG VPicture::CountPictureData() const
{
	if (fParts.empty())
		return fData && !fData->GetBytes().empty() ? 1 : 0;
	sLONG count = 0;
	for (const VPicture& part : fParts)
		count += part.CountPictureData();
	return count;
}

const VPictureData* VPicture::GetPictureData(sLONG inIndex) const
{
	if (fParts.empty())
		return inIndex == 1 && CountPictureData() == 1 ? fData.Get() : nullptr;
	for (const VPicture& part : fParts) {
		const sLONG count = part.CountPictureData();
		if (inIndex <= count)
			return part.GetPictureData(inIndex);
		inIndex -= count;
	}
	return nullptr;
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
