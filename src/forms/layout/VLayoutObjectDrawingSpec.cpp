/*
 * Compares the line and fill settings of a layout object and moves them to and from a value bag.
 * Numbers and flags are stored as attributes, while each colour has a child element of its own.
 * Loading replaces every setting, so nothing from before the call remains.
 */
#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "database/access/BagKeys.h"
#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

// Each default serves both ways: it is the value read when the attribute is absent, and the value
// left out on saving. Changing one therefore changes the meaning of bags already stored without
// that attribute.
constexpr VBagKeyLong kDrawingKeyVersion{ "version", 1 };
constexpr VBagKeyLong kDrawingKeyCornerRadius{ "corner_radius", 5 };
constexpr VBagKeyLong kDrawingKeyLineWidth{ "line_width", 1 };
constexpr VBagKeyBool kDrawingKeyHairline{ "line_hairlined", false };
constexpr VBagKeyLong kDrawingKeyDashIndex{ "line_dashindex", 0 };
constexpr VBagKeyLong kDrawingKeyLineMode{ "line_mode", 1 };
constexpr VBagKeyLong kDrawingKeyFillMode{ "fill_mode", 1 };
constexpr const char* kDrawingKeyLineColor = "line_color";
constexpr const char* kDrawingKeyFillColor = "fill_color";

} // namespace

// Compares member by member, so padding bytes in the block cannot make two equal specs differ, as
// they can in HasSameBytes.
bool VLayoutObjectDrawingSpec::IsEqual(const VLayoutObjectDrawingSpec& inOther) const
{
	return fValues.fLineWidth == inOther.fValues.fLineWidth && fValues.fHairline == inOther.fValues.fHairline && fValues.fDashIndex == inOther.fValues.fDashIndex && fValues.fLineColor == inOther.fValues.fLineColor && fValues.fLineMode == inOther.fValues.fLineMode && fValues.fFillColor == inOther.fValues.fFillColor && fValues.fFillMode == inOther.fValues.fFillMode && fValues.fCornerRadius == inOther.fValues.fCornerRadius;
}

VError VLayoutObjectDrawingSpec::LoadFromBag(const VValueBag& inBag)
{
	fValues.fCornerRadius = GetBagLong(&inBag, kDrawingKeyCornerRadius);
	fValues.fLineWidth = sWORD(GetBagLong(&inBag, kDrawingKeyLineWidth));
	fValues.fHairline = GetBagBool(&inBag, kDrawingKeyHairline);
	fValues.fDashIndex = sWORD(GetBagLong(&inBag, kDrawingKeyDashIndex));
	fValues.fLineMode = sWORD(GetBagLong(&inBag, kDrawingKeyLineMode));
	fValues.fFillMode = sWORD(GetBagLong(&inBag, kDrawingKeyFillMode));
	// The colour is set before the element is looked up, so a bag without a line colour gives
	// black instead of keeping the previous one. The fill below works the same way with white.
	fValues.fLineColor = VQzColor::Black();
	if (const VValueBag* line = inBag.GetUniqueElement(kDrawingKeyLineColor))
		fValues.fLineColor.LoadFromBag(*line);
	fValues.fFillColor = VQzColor::White();
	if (const VValueBag* fill = inBag.GetUniqueElement(kDrawingKeyFillColor))
		fValues.fFillColor.LoadFromBag(*fill);
	return VE_OK;
}

VError VLayoutObjectDrawingSpec::SaveToBag(VValueBag& ioBag, VString& outKind) const
{
	// Version 1 equals the key's default, so no version attribute is left in the bag.
	SetBagLongOrRemoveDefault(kDrawingKeyVersion, &ioBag, 1);
	SetBagLongOrRemoveDefault(kDrawingKeyCornerRadius, &ioBag, fValues.fCornerRadius);
	SetBagLongOrRemoveDefault(kDrawingKeyLineWidth, &ioBag, fValues.fLineWidth);
	SetBagBoolOrRemoveDefault(kDrawingKeyHairline, &ioBag, fValues.fHairline);
	SetBagLongOrRemoveDefault(kDrawingKeyDashIndex, &ioBag, fValues.fDashIndex);
	// The mode is held in 32 bits but stored as 16, matching the narrowing in LoadFromBag.
	SetBagLongOrRemoveDefault(kDrawingKeyLineMode, &ioBag, sWORD(fValues.fLineMode));
	VRefPtr<VValueBag> line(new VValueBag, false);
	fValues.fLineColor.SaveToBag(*line);
	// Unlike the attributes, the colour elements are added even when they hold the default black
	// or white.
	ioBag.AddElement(kDrawingKeyLineColor, line.Get());
	SetBagLongOrRemoveDefault(kDrawingKeyFillMode, &ioBag, sWORD(fValues.fFillMode));
	VRefPtr<VValueBag> fill(new VValueBag, false);
	fValues.fFillColor.SaveToBag(*fill);
	ioBag.AddElement(kDrawingKeyFillColor, fill.Get());
	outKind = "LayoutObjectDrawingSpec";
	return VE_OK;
}
