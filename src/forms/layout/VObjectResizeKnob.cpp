/*
 * Loads the tinted handle pictures, places them around a rectangle, draws them and finds which one
 * a point hits. PlaceKnobs gives the list of handles for both drawing and hit testing; each handle
 * carries a one-bit position code, through which the picture classes are asked for a picture and
 * its size. The constructors load the pictures, and nothing is drawn while fLoaded is false. Two
 * shared sets are made on demand and live until ReleaseSelectionKnobs, after which references from
 * GetResizeKnobs and GetBuildingKnobs must not be used.
 */
#include "forms/layout/VObjectResizeKnob.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VLookHelper.h"
#include "widgets/painters/VPictureData_Animator.h"

#include <cstring>

#include <memory>

using namespace ulmo;

namespace {

// The look's colour the knobs are tinted with.
constexpr sLONG kKnobLookColor = 55;

constexpr uint32_t kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8, kTopMiddle = 16, kBottomMiddle = 32, kLeftMiddle = 64, kRightMiddle = 128;

// Entry i belongs to the position code 1 << i, so this order must follow the codes above: entry 4,
// Top.png, is code 16.
const char* const kBuildingKnobFiles[8] = { "TopLeft.png", "TopRight.png", "BtmLeft.png", "BtmRight.png", "Top.png", "Btm.png", "Left.png", "Right.png" };

// Every pixel takes the colour, keeping its own coverage.
void TintImage(VImage& ioImage, const VColor& inColor)
{
	uBYTE* rows = ioImage.GetData();
	// Rows are reached through the stride, in bytes, since a row may take more memory than its
	// pixels.
	const sLONG stride = ioImage.GetStride();
	for (sLONG y = 0; y < ioImage.GetHeight(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(rows + size_t(y) * size_t(stride));
		for (sLONG x = 0; x < ioImage.GetWidth(); ++x) {
			const uint32_t alpha = row[x] >> 24;
			// Channels are scaled by the coverage and rounded: channel 200 at alpha 128 gives
			// (25600 + 127) / 255 = 100. At alpha 0 the whole pixel becomes 0.
			auto premultiplied = [alpha](uint8_t inChannel) { return (uint32_t(inChannel) * alpha + 127) / 255; };
			row[x] = alpha << 24 | premultiplied(inColor.fRed) << 16 | premultiplied(inColor.fGreen) << 8 | premultiplied(inColor.fBlue);
		}
	}
	ioImage.MarkDirty();
}

// A knob placed by DrawKnobs and HitTestKnobs.
struct PlacedKnob {
	uint32_t fCode;
	int16_t fH;
	int16_t fV;
};

// The knobs of a rectangle in hit-test order (1, 2, 16, 64, 128, 4, 8, 32); middles shown
// only past four knob widths (heights) given.
int PlaceKnobs(const MacRect& inRect, int32_t inMiddleWidth16, int32_t inMiddleHeight, int32_t inMiddleWidth32, PlacedKnob (&outKnobs)[8])
{
	// The 16-bit sides are widened first, so a width such as 30000 - (-30000) = 60000 doesn't
	// overflow.
	const int32_t t = inRect.fTop, l = inRect.fLeft, b = inRect.fBottom, r = inRect.fRight;
	const int16_t hMiddle = int16_t(l + (r - l) / 2), vMiddle = int16_t(t + (b - t) / 2);
	int count = 0;
	outKnobs[count++] = { kTopLeft, int16_t(l), int16_t(t) };
	// A rectangle without width would put its right handles on its left ones, so they are left
	// out; a missing height does the same for the bottom ones. A single point keeps one handle,
	// the top-left.
	if (r != l) {
		outKnobs[count++] = { kTopRight, int16_t(r), int16_t(t) };
		// The comparison is strict: with a handle 7 wide the middle appears from a width of 29,
		// not at 28.
		if (4 * inMiddleWidth16 < r - l)
			outKnobs[count++] = { kTopMiddle, hMiddle, int16_t(t) };
	}
	if (4 * inMiddleHeight < b - t) {
		outKnobs[count++] = { kLeftMiddle, int16_t(l), vMiddle };
		if (r != l)
			outKnobs[count++] = { kRightMiddle, int16_t(r), vMiddle };
	}
	if (b != t) {
		outKnobs[count++] = { kBottomLeft, int16_t(l), int16_t(b) };
		if (r != l) {
			outKnobs[count++] = { kBottomRight, int16_t(r), int16_t(b) };
			if (4 * inMiddleWidth32 < r - l)
				outKnobs[count++] = { kBottomMiddle, hMiddle, int16_t(b) };
		}
	}
	return count;
}

// The results number the left and right middles before the top and bottom ones, so they don't
// follow the bit order: code 16 gives 7, code 64 gives 5.
int32_t HitResultOf(uint32_t inCode)
{
	switch (inCode) {
		case kTopLeft: return 1;
		case kTopRight: return 2;
		case kBottomLeft: return 3;
		case kBottomRight: return 4;
		case kLeftMiddle: return 5;
		case kRightMiddle: return 6;
		case kTopMiddle: return 7;
		case kBottomMiddle: return 8;
		default: return 0;
	}
}

} // namespace

void VObjectResizeKnob_Base::DrawKnobs(VGraphicContext& inContext, const MacRect& inRect, uint32_t inMask) const
{
	PlacedKnob knobs[8];
	const int count = PlaceKnobs(inRect, GetKnobWidth(kTopMiddle), GetKnobHeight(kLeftMiddle), GetKnobWidth(kBottomMiddle), knobs);
	for (int i = 0; i < count; ++i) {
		if (inMask == 0 || (knobs[i].fCode & inMask) != 0)
			DrawKnob(inContext, knobs[i].fH, knobs[i].fV, knobs[i].fCode);
	}
}

void VObjectResizeKnob_Base::DrawKnob(VGraphicContext& inContext, int16_t inH, int16_t inV, uint32_t inCode) const
{
	// A building set with one picture missing counts as not loaded, so none of its handles is
	// drawn although the others are held.
	if (!fLoaded)
		return;
	VImage* picture = GetKnobPicture(inCode);
	if (!picture)
		return;
	// The square's side is the width alone; with side 7 and a handle at 100 it starts at 97 and
	// ends before 104, centred on the point.
	const int32_t side = GetKnobWidth(inCode);
	const int32_t left = inH - side / 2, top = inV - side / 2;
	inContext.DrawImage(*picture, VRect::FromSize(left, top, side, side));
}

int32_t VObjectResizeKnob_Base::HitTestKnobs(const MacRect& inRect, int16_t inH, int16_t inV) const
{
	PlacedKnob knobs[8];
	const int count = PlaceKnobs(inRect, GetMaxKnobWidth(), GetMaxKnobHeight(), GetMaxKnobWidth(), knobs);
	// The first match wins, so where handles overlap the placement order decides: the top corners
	// come before the middles.
	for (int i = 0; i < count; ++i) {
		if (IsPointInKnob(knobs[i].fH, knobs[i].fV, inH, inV, knobs[i].fCode))
			return HitResultOf(knobs[i].fCode);
	}
	return 0;
}

bool VObjectResizeKnob_Base::IsPointInKnob(int16_t inKnobH, int16_t inKnobV, int16_t inH, int16_t inV, uint32_t inCode) const
{
	const int32_t width = GetKnobWidth(inCode), height = GetKnobHeight(inCode);
	const int32_t top = inKnobV - width / 2, left = inKnobH - height / 2;
	return inV >= top && inV < top + height && inH >= left && inH < left + width;
}

bool VObjectResizeKnob_Base::LoadKnobPicture(const VString& inPath, VRefPtr<VImage>& outPicture)
{
	outPicture = nullptr;
	VRefPtr<VImage> loaded = GetPictureProxyByName(VString("file:") + inPath);
	if (!loaded || loaded->GetWidth() <= 0 || loaded->GetHeight() <= 0)
		return false;
	// Tinting overwrites pixels in place, so it works on a clone and leaves the picture that was
	// looked up as it was.
	VRefPtr<VImage> tinted = loaded->Clone();
	if (!tinted)
		return false;
	TintImage(*tinted, VLookHelper::GetLookColor(kKnobLookColor));
	outPicture = tinted;
	return true;
}

VObjectResizeKnob::VObjectResizeKnob(const VString& inPicturePath)
	: fPath(inPicturePath)
{
	// The call reaches this class's own LoadPictures, since the object already has this type here,
	// and it needs fPath set before it. A failed load leaves the set not loaded.
	ReloadPictures();
}

VObjectResizeKnob::~VObjectResizeKnob() = default;

VImage* VObjectResizeKnob::GetKnobPicture(uint32_t) const { return fPicture.Get(); }

bool VObjectResizeKnob::LoadPictures()
{
	// Sizes go back to 0 first, so a failed reload doesn't keep those of the former picture.
	fWidth = fHeight = 0;
	if (!LoadKnobPicture(fPath, fPicture))
		return false;
	fWidth = int16_t(fPicture->GetWidth());
	fHeight = int16_t(fPicture->GetHeight());
	return true;
}

VObjectBuildingKnob::VObjectBuildingKnob(const VString& inFolderPath)
	: fFolder(inFolderPath)
{
	ReloadPictures();
}

VObjectBuildingKnob::~VObjectBuildingKnob() = default;

int32_t VObjectBuildingKnob::GetPositionIndex(uint32_t inCode)
{
	// Only an exact single code matches: 16 gives 4, while a combined mask such as 3 gives -1.
	for (int32_t index = 0; index < 8; ++index) {
		if (inCode == (1u << index))
			return index;
	}
	return -1;
}

VImage* VObjectBuildingKnob::GetKnobPicture(uint32_t inCode) const
{
	const int32_t index = GetPositionIndex(inCode);
	return index < 0 ? nullptr : fPictures[size_t(index)].Get();
}

int16_t VObjectBuildingKnob::GetKnobWidth(uint32_t inCode) const
{
	const int32_t index = GetPositionIndex(inCode);
	return index < 0 ? 0 : fWidths[size_t(index)];
}

int16_t VObjectBuildingKnob::GetKnobHeight(uint32_t inCode) const
{
	const int32_t index = GetPositionIndex(inCode);
	return index < 0 ? 0 : fHeights[size_t(index)];
}

bool VObjectBuildingKnob::LoadPictures()
{
	fMaxWidth = fMaxHeight = 0;
	bool all = true;
	// A failure doesn't stop the loop: the other pictures are still loaded, and the failed
	// position is emptied so that it keeps nothing from an earlier load.
	for (size_t index = 0; index < 8; ++index) {
		VRefPtr<VImage> picture;
		if (LoadKnobPicture(fFolder + VString(kBuildingKnobFiles[index]), picture)) {
			fWidths[index] = int16_t(picture->GetWidth());
			fHeights[index] = int16_t(picture->GetHeight());
			fPictures[index] = picture;
			fMaxWidth = std::max(fMaxWidth, fWidths[index]);
			fMaxHeight = std::max(fMaxHeight, fHeights[index]);
		} else {
			fWidths[index] = fHeights[index] = 0;
			fPictures[index] = nullptr;
			all = false;
		}
	}
	return all;
}

namespace {

std::unique_ptr<VObjectResizeKnob_Base>& ResizeKnobsSlot()
{
	// The slot starts empty and is shared by making, testing and releasing the set, so a released
	// set is made anew by the same code.
	static std::unique_ptr<VObjectResizeKnob_Base> sKnobs;
	return sKnobs;
}

std::unique_ptr<VObjectResizeKnob_Base>& BuildingKnobsSlot()
{
	static std::unique_ptr<VObjectResizeKnob_Base> sKnobs;
	return sKnobs;
}

} // namespace

VObjectResizeKnob_Base& GetResizeKnobs()
{
	auto& knobs = ResizeKnobsSlot();
	if (!knobs)
		knobs = std::make_unique<VObjectResizeKnob>(VString("Images/FormEditor/Handles/Bullet.png"));
	return *knobs;
}

VObjectResizeKnob_Base& GetBuildingKnobs()
{
	auto& knobs = BuildingKnobsSlot();
	if (!knobs)
		knobs = std::make_unique<VObjectBuildingKnob>(VString("Images/FormEditor/Handles/"));
	return *knobs;
}

void ReleaseSelectionKnobs()
{
	ResizeKnobsSlot().reset();
	BuildingKnobsSlot().reset();
}

bool AreSelectionKnobsMade()
{
	return ResizeKnobsSlot() != nullptr || BuildingKnobsSlot() != nullptr;
}
