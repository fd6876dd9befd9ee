#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "database/access/BagKeys.h"
#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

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

bool VLayoutObjectDrawingSpec::IsEqual(const VLayoutObjectDrawingSpec& inOther) const
{
	return fLineWidth == inOther.fLineWidth && fHairline == inOther.fHairline && fDashIndex == inOther.fDashIndex && fLineColor == inOther.fLineColor && fLineMode == inOther.fLineMode && fFillColor == inOther.fFillColor && fFillMode == inOther.fFillMode && fCornerRadius == inOther.fCornerRadius;
}

VError VLayoutObjectDrawingSpec::LoadFromBag(const VValueBag& inBag)
{
	fCornerRadius = GetBagLong(&inBag, kDrawingKeyCornerRadius);
	fLineWidth = sWORD(GetBagLong(&inBag, kDrawingKeyLineWidth));
	fHairline = GetBagBool(&inBag, kDrawingKeyHairline);
	fDashIndex = sWORD(GetBagLong(&inBag, kDrawingKeyDashIndex));
	fLineMode = sWORD(GetBagLong(&inBag, kDrawingKeyLineMode));
	fFillMode = sWORD(GetBagLong(&inBag, kDrawingKeyFillMode));
	fLineColor = VQzColor::Black();
	if (const VValueBag* line = inBag.GetUniqueElement(kDrawingKeyLineColor))
		fLineColor.LoadFromBag(*line);
	fFillColor = VQzColor::White();
	if (const VValueBag* fill = inBag.GetUniqueElement(kDrawingKeyFillColor))
		fFillColor.LoadFromBag(*fill);
	return VE_OK;
}

VError VLayoutObjectDrawingSpec::SaveToBag(VValueBag& ioBag, VString& outKind) const
{
	SetBagLongOrRemoveDefault(kDrawingKeyVersion, &ioBag, 1);
	SetBagLongOrRemoveDefault(kDrawingKeyCornerRadius, &ioBag, fCornerRadius);
	SetBagLongOrRemoveDefault(kDrawingKeyLineWidth, &ioBag, fLineWidth);
	SetBagBoolOrRemoveDefault(kDrawingKeyHairline, &ioBag, fHairline);
	SetBagLongOrRemoveDefault(kDrawingKeyDashIndex, &ioBag, fDashIndex);
	SetBagLongOrRemoveDefault(kDrawingKeyLineMode, &ioBag, sWORD(fLineMode));
	VRefPtr<VValueBag> line(new VValueBag, false);
	fLineColor.SaveToBag(*line);
	ioBag.AddElement(kDrawingKeyLineColor, line.Get());
	SetBagLongOrRemoveDefault(kDrawingKeyFillMode, &ioBag, sWORD(fFillMode));
	VRefPtr<VValueBag> fill(new VValueBag, false);
	fFillColor.SaveToBag(*fill);
	ioBag.AddElement(kDrawingKeyFillColor, fill.Get());
	outKind = "LayoutObjectDrawingSpec";
	return VE_OK;
}
