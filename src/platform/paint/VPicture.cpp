/*
 * A picture is either one block of encoded bytes or a composition of two other pictures, with a
 * matrix in its settings on top. VPictureData decodes its bytes on first use and keeps the image,
 * under a mutex, for later callers. Changing pixels means copying that shared image and encoding
 * the copy as new PNG data. Sizes are worked out from the inside: the decoded image or the placed
 * parts first, then the matrix, then the frame that drawing and thumbnails use.
 */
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

// Held as a bare pointer, so the bridge must outlive its use.
const VPictureQDBridgeBase* VPictureData::sQDBridge = nullptr;

void VPicture::InitQDBridge(const VPictureQDBridgeBase* inBridge) { VPictureData::sQDBridge = inBridge; }

bool VPictureData::IsMacPicture() const { return fCodec && fCodec->GetName() == "pict"; }

// The decoder is chosen from fBytes, not from the parameter, which has been moved from by then;
// fBytes must stay declared before fCodec in the class. Bytes no decoder knows leave fCodec null,
// which shows only when the image is asked for.
VPictureData::VPictureData(std::vector<uBYTE> inBytes)
	: fBytes(std::move(inBytes))
	, fCodec(VPictureCodecFactory::RetainDecoder(fBytes.data(), fBytes.size()))
{}

VPictureData::~VPictureData() = default;

// Decodes at most once, whether that succeeds or not. The outcome is stored with the image, and a
// later call on bad data throws the stored error again without another attempt.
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

// The changed copy is made once and kept beside the original, which stays as decoded for GetImage.
VError VPictureData::GetImageWithoutWhite(VRefPtr<VImage>& outImage) const
{
	VRefPtr<VImage> image;
	if (VError error = GetImage(image); error != VE_OK)
		return error;
	// Taken only after GetImage has returned, because GetImage locks the same mutex itself.
	std::lock_guard lock(fMutex);
	if (!fImageWithoutWhite) {
		VRefPtr<VImage> copy = image->Clone();
		if (!copy)
			return vThrowError(VE_MEMORY_FULL);
		const sLONG stride = copy->GetStride();
		uBYTE* rows = copy->GetData();
		for (sLONG y = 0; y < copy->GetHeight(); ++y) {
			auto* row = reinterpret_cast<uint32_t*>(rows + sLONG8(y) * stride);
			// Only fully opaque pure white is cleared: 0xFFFFFFFE and translucent white
			// (0x80808080) stay.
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

namespace {

using PixelMap = uint32_t (*)(uint32_t inPixel, uLONG inArgument);

// New PNG data of the image with each pixel mapped; null when the image cannot be had.
VRefPtr<VPictureData> MapPixels(const VPictureData& inData, PixelMap inMap, uLONG inArgument)
{
	VRefPtr<VImage> image;
	if (inData.GetImage(image) != VE_OK)
		return nullptr;
	// The decoded image is shared by everyone who asks for it, so the mapping works on a copy.
	VRefPtr<VImage> copy = image->Clone();
	if (!copy)
		return nullptr;
	for (sLONG y = 0; y < copy->GetHeight(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(copy->GetData() + sLONG8(y) * copy->GetStride());
		for (sLONG x = 0; x < copy->GetWidth(); ++x)
			row[x] = inMap(row[x], inArgument);
	}
	copy->MarkDirty();
	std::vector<uBYTE> bytes;
	// The result is PNG whatever the source format was.
	if (VPictureCodec::GetPNGCodec().Encode(*copy, bytes) != VE_OK)
		return nullptr;
	return VRefPtr<VPictureData>(new VPictureData(std::move(bytes)), false);
}

// Premultiplied components stay premultiplied: the luminance of premultiplied ones is.
uint32_t GrayPixel(uint32_t inPixel, uLONG)
{
	const uint32_t r = (inPixel >> 16) & 0xFF, g = (inPixel >> 8) & 0xFF, b = inPixel & 0xFF;
	// The weights add up to 1000 and the 500 rounds to nearest: opaque red gives (255 * 299 + 500)
	// / 1000 = 76, so 0xFF4C4C4C. The gray cannot exceed the largest component, so it stays within
	// alpha as premultiplied pixels require.
	const uint32_t gray = (r * 299 + g * 587 + b * 114 + 500) / 1000;
	return (inPixel & 0xFF000000u) | (gray << 16) | (gray << 8) | gray;
}

// Exact match on opaque pixels only: 0xFF0000 clears 0xFFFF0000, but a half transparent red or a
// neighbouring shade is kept.
uint32_t TransparentPixel(uint32_t inPixel, uLONG inRGB) { return inPixel == (0xFF000000u | inRGB) ? 0 : inPixel; }

VRefPtr<VPictureData> DataOfImage(const VImage& inImage)
{
	std::vector<uBYTE> bytes;
	if (VPictureCodec::GetPNGCodec().Encode(inImage, bytes) != VE_OK)
		return nullptr;
	return VRefPtr<VPictureData>(new VPictureData(std::move(bytes)), false);
}

uint32_t PixelAt(const VImage& inImage, sLONG inX, sLONG inY)
{
	// Only the right and bottom are checked, so callers must not pass negative coordinates.
	if (inX >= inImage.GetWidth() || inY >= inImage.GetHeight())
		return 0;
	return reinterpret_cast<const uint32_t*>(inImage.GetData() + sLONG8(inY) * inImage.GetStride())[inX];
}

} // namespace

VRefPtr<VPictureData> VPictureData::CreateSubPicture(sLONG inLeft, sLONG inTop, sLONG inWidth, sLONG inHeight) const
{
	VRefPtr<VImage> image;
	if (inLeft < 0 || inTop < 0 || GetImage(image) != VE_OK)
		return nullptr;
	// Cuts the request to what the image has: from left 80 in an image 100 wide, a width of 50
	// becomes 20. A start beyond the edge gives zero or less and is refused below.
	const sLONG width = std::min(inWidth, image->GetWidth() - inLeft), height = std::min(inHeight, image->GetHeight() - inTop);
	if (width <= 0 || height <= 0)
		return nullptr;
	VRefPtr<VImage> part = VImage::Create(width, height);
	if (!part)
		return nullptr;
	// Row by row, since the part's stride differs from that of a wider source.
	for (sLONG y = 0; y < height; ++y)
		std::memcpy(part->GetData() + sLONG8(y) * part->GetStride(), image->GetData() + sLONG8(y + inTop) * image->GetStride() + sLONG8(inLeft) * 4, size_t(width) * 4);
	part->MarkDirty();
	return DataOfImage(*part);
}

VRefPtr<VPictureData> VPictureData::ConvertToGray() const { return MapPixels(*this, &GrayPixel, 0); }

VRefPtr<VPictureData> VPictureData::MakeTransparent(uLONG inRGB) const { return MapPixels(*this, &TransparentPixel, inRGB & 0xFFFFFF); }

// True only when size and pixels are all equal. The mask is as large as the larger image each way,
// white where the two agree and black where they differ. False with a null mask means that an
// image could not be decoded or the mask could not be made.
bool VPictureData::Compare(const VPictureData& inOther, VRefPtr<VPictureData>& outMask) const
{
	outMask = nullptr;
	VRefPtr<VImage> a, b;
	if (GetImage(a) != VE_OK || inOther.GetImage(b) != VE_OK)
		return false;
	const sLONG width = std::max(a->GetWidth(), b->GetWidth()), height = std::max(a->GetHeight(), b->GetHeight());
	std::vector<uint32_t> mask(size_t(width) * size_t(height), 0xFFFFFFFFu);
	bool same = true;
	// A pixel outside either image counts as different even where PixelAt returns 0 for both, so a
	// transparent margin does not pass as equal: 2 by 2 against 3 by 2 blackens the third column.
	for (sLONG y = 0; y < height; ++y)
		for (sLONG x = 0; x < width; ++x)
			if (PixelAt(*a, x, y) != PixelAt(*b, x, y) || x >= std::min(a->GetWidth(), b->GetWidth()) || y >= std::min(a->GetHeight(), b->GetHeight())) {
				mask[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u;
				same = false;
			}
	if (same)
		return true;
	VRefPtr<VImage> maskImage = VImage::Create(width, height);
	if (maskImage) {
		for (sLONG y = 0; y < height; ++y)
			std::memcpy(maskImage->GetData() + sLONG8(y) * maskImage->GetStride(), &mask[size_t(y) * size_t(width)], size_t(width) * 4);
		maskImage->MarkDirty();
		outMask = DataOfImage(*maskImage);
	}
	return false;
}

void VPictureDrawingSettings::SetMatrix(const VAffineTransform& inMatrix)
{
	fScaleX = inMatrix.fXX;
	fSkewY = inMatrix.fYX;
	fSkewX = inMatrix.fXY;
	fScaleY = inMatrix.fYY;
	fTranslateX = inMatrix.fX0;
	fTranslateY = inMatrix.fY0;
}

void VPicture::MultiplyMatrix(const VAffineTransform& inMatrix, PictureMatrixOrder inOrder)
{
	const VAffineTransform current = fSettings.GetMatrix();
	// The side the new matrix takes matters, as products do not commute: doubling and moving by 10
	// takes x = 1 to 12 in one order and to 22 in the other.
	fSettings.SetMatrix(inOrder == PMO_APPEND ? inMatrix.Multiply(current) : current.Multiply(inMatrix));
}

void VPicture::SetData(VRefPtr<VPictureData> inData, const VPictureDrawingSettings& inSettings)
{
	// Parts and composition are dropped with the old data, so that the picture is not a block of
	// bytes and a composition at once.
	fData = std::move(inData);
	fParts.clear();
	fComposition = PC_NONE;
	fSettings = inSettings;
}

bool VPicture::GetFrame(VRect& outFrame) const
{
	double width = 0, height = 0;
	if (!GetUntransformedSize(width, height))
		return false;
	const VRect bounds = fSettings.GetMatrix().TransformRect(VRect::FromSize(0, 0, width, height));
	// The frame is stretched to include the origin. An image 100 wide moved right by 10 spans 0 to
	// 110 and is 110 wide; moved left by 10 it spans -10 to 90 and is still 100 wide.
	outFrame = { std::min(bounds.fLeft, 0.0), std::min(bounds.fTop, 0.0), std::max(bounds.fRight, 0.0), std::max(bounds.fBottom, 0.0) };
	return true;
}

bool VPicture::GetNaturalSize(double& outWidth, double& outHeight) const
{
	VRect frame;
	if (!GetFrame(frame))
		return false;
	outWidth = frame.GetWidth();
	outHeight = frame.GetHeight();
	return true;
}

sLONG VPicture::GetWidth() const
{
	double width = 0, height = 0;
	// Cuts the fraction off: 100.9 gives 100. A picture without a usable image gives 0.
	return GetNaturalSize(width, height) ? sLONG(width) : 0;
}

sLONG VPicture::GetHeight() const
{
	double width = 0, height = 0;
	return GetNaturalSize(width, height) ? sLONG(height) : 0;
}

VError VPicture::BuildThumbnail(sLONG inWidth, sLONG inHeight, PictureThumbnailMode inMode, bool inTransparentUnder, const VColor& inBackground, VPicture& outThumbnail) const
{
	VRefPtr<VImage> canvas = VImage::CreateFilled(inWidth, inHeight, inBackground);
	if (!canvas)
		return VE_PICTURE_TOO_LARGE;
	double width = 0, height = 0;
	// An empty picture is no error: its thumbnail is the bare background.
	if (!IsEmpty()) {
		if (!GetNaturalSize(width, height))
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
		VRect destination = VRect::FromSize(0, 0, inWidth, inHeight);
		// Zero sizes are kept away from the division. A 400 by 200 picture in a 100 by 100
		// thumbnail takes the smaller scale, 0.25, and becomes 100 by 50; centred, it moves down
		// by 25.
		if (inMode != PTM_SCALE_TO_FIT && width > 0 && height > 0) {
			const double scale = std::min(inWidth / width, inHeight / height);
			destination = VRect::FromSize(0, 0, width * scale, height * scale);
			if (inMode == PTM_PROPORTIONAL_CENTERED)
				destination = destination.Offset((inWidth - destination.GetWidth()) / 2, (inHeight - destination.GetHeight()) / 2);
		}
		VImageGraphicContext context(*canvas);
		if (!context.DrawPicture(*this, destination, inTransparentUnder))
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	}
	// Built apart, so outThumbnail changes only on success.
	VPicture thumbnail;
	if (VError error = thumbnail.SetImage(*canvas, VPictureCodec::GetPNGCodec()); error != VE_OK)
		return error;
	outThumbnail = thumbnail;
	return VE_OK;
}

VError VPicture::SetImage(const VImage& inImage, const VPictureCodec& inCodec)
{
	// Encoded before anything is replaced: on an error the picture keeps what it had.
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
	// A composition has no data of its own, so it fails here; RenderImage is the way to its
	// pixels.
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

// Size before this picture's own matrix. For a composition the call goes through GetPartRects to
// each part's GetFrame and back here, so nested compositions work out from the innermost images.
bool VPicture::GetUntransformedSize(double& outWidth, double& outHeight) const
{
	if (fComposition == PC_NONE) {
		VRefPtr<VImage> image;
		if (GetImage(image) != VE_OK)
			return false;
		outWidth = image->GetWidth();
		outHeight = image->GetHeight();
		return true;
	}
	VRect first, second;
	if (!GetPartRects(first, second))
		return false;
	// Right and bottom suffice because GetPartRects places no part left of or above 0.
	outWidth = std::max(first.fRight, second.fRight);
	outHeight = std::max(first.fBottom, second.fBottom);
	return true;
}

bool VPicture::GetPartRects(VRect& outFirst, VRect& outSecond) const
{
	VRect f1, f2;
	if (fParts.size() != 2 || !fParts[0].GetFrame(f1) || !fParts[1].GetFrame(f2))
		return false;
	outFirst = VRect::FromSize(0, 0, f1.GetWidth(), f1.GetHeight());
	outSecond = VRect::FromSize(0, 0, f2.GetWidth(), f2.GetHeight());
	// Side by side, 100 by 50 and 60 by 80 put the second part at 100 to 160, for a total of 160
	// by 80.
	switch (fComposition) {
		case PC_HORIZONTAL: outSecond = outSecond.Offset(f1.GetWidth(), 0); break;
		case PC_VERTICAL: outSecond = outSecond.Offset(0, f1.GetHeight()); break;
		default: {
			// Over each other where their frames are: a part moved up or left shifts the other.
			const double left = std::min(f1.fLeft, f2.fLeft), top = std::min(f1.fTop, f2.fTop);
			// Moves both by the same amount, so the leftmost and topmost edges land on 0: with
			// lefts of -10 and 0, the first stays at 0 and the second goes to 10.
			outFirst = outFirst.Offset(f1.fLeft - left, f1.fTop - top);
			outSecond = outSecond.Offset(f2.fLeft - left, f2.fTop - top);
			break;
		}
	}
	return true;
}

VError VPicture::EncodeWith(const VPictureCodec& inCodec, std::vector<uBYTE>& outBytes, double inQuality) const
{
	return inCodec.EncodeToBlob(*this, inQuality, outBytes);
}

VError VPicture::RenderImage(VRefPtr<VImage>& outImage) const
{
	outImage = nullptr;
	if (IsEmpty())
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	// With nothing to apply, the shared decoded image itself is returned, not a copy, so callers
	// must not write to it.
	if (fComposition == PC_NONE && fSettings.IsPlain())
		return GetImage(outImage);
	double width = 0, height = 0;
	if (!GetNaturalSize(width, height))
		return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	// The canvas is rounded up while the drawing keeps the exact size, so a fractional last column
	// or row is not cut off.
	VRefPtr<VImage> canvas = VImage::CreateToCover(width, height);
	if (!canvas)
		return VE_PICTURE_TOO_LARGE;
	{
		VImageGraphicContext context(*canvas);
		if (!context.DrawPicture(*this, VRect::FromSize(0, 0, width, height)))
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT);
	}
	outImage = canvas;
	return VE_OK;
}

void VPicture::EncapsulateBlob(const void* inBytes, VSize inCount)
{
	if (!inBytes || inCount == 0) {
		fData = nullptr;
		return;
	}
	if (IsVPictureData(inBytes, inCount)) {
		StErrorContextInstaller errors(false);
		// If this fails, the bytes are kept whole as ordinary picture data below.
		if (FromVPictureData(inBytes, inCount) == VE_OK)
			return;
	}
	const auto* p = static_cast<const uBYTE*>(inBytes);
	fData = VRefPtr<VPictureData>(new VPictureData(std::vector<uBYTE>(p, p + inCount)), false);
}

// A new handle with a copy of the bytes in their own format, which the caller must dispose of.
// Null without data, as for a composition, or when no handle can be allocated.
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
	// A handle whose master pointer is null has lost its block and counts as no picture.
	if (!inHandle || !*inHandle) {
		fData = nullptr;
		return;
	}
	EncapsulateBlob(*inHandle, VSize(GetHandleSize(inHandle)));
}

// Settings are compared for the parts, where they shape the composed result, but not for the two
// pictures themselves: the same bytes under different matrices are the same data.
bool VPicture::HasSameData(const VPicture& inOther) const
{
	if (fComposition != inOther.fComposition || fParts.size() != inOther.fParts.size())
		return false;
	for (size_t i = 0; i < fParts.size(); ++i)
		if (!fParts[i].HasSameData(inOther.fParts[i]) || !(fParts[i].fSettings == inOther.fParts[i].fSettings))
			return false;
	// Pictures sharing one block, or compositions with none, are settled without comparing bytes.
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

// Numbers the blocks from 1 in drawing-tree order, first part before second. With two blocks in
// the first part, index 3 becomes 1 in the second. An index out of range gives null; the pointer
// is borrowed from the picture.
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
	// Both are copied before any member changes, since either may be this very picture or one of
	// its parts.
	std::vector<VPicture> parts{ inFirst, inSecond };
	fParts = std::move(parts);
	fComposition = inKind;
	fData = nullptr;
	// The parts keep their own settings; the composition starts with fresh ones, or an old matrix
	// would apply on top.
	fSettings = VPictureDrawingSettings();
	fKeywords.Clear();
}

} // namespace ulmo
