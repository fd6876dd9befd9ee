#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "database/access/BagKeys.h"
#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

constexpr VBagKeyLong kVersion{ "version", 1 };
constexpr VBagKeyLong kCornerRadius{ "corner_radius", 5 };
constexpr VBagKeyLong kLineWidth{ "line_width", 1 };
constexpr VBagKeyBool kHairline{ "line_hairlined", false };
constexpr VBagKeyLong kDashIndex{ "line_dashindex", 0 };
constexpr VBagKeyLong kLineMode{ "line_mode", 1 };
constexpr VBagKeyLong kFillMode{ "fill_mode", 1 };
constexpr const char* kLineColor = "line_color";
constexpr const char* kFillColor = "fill_color";

} // namespace

bool VLayoutObjectDrawingSpec::IsEqual(const VLayoutObjectDrawingSpec& inOther) const
{
	return fLineWidth == inOther.fLineWidth && fHairline == inOther.fHairline && fDashIndex == inOther.fDashIndex && fLineColor == inOther.fLineColor && fLineMode == inOther.fLineMode && fFillColor == inOther.fFillColor && fFillMode == inOther.fFillMode && fCornerRadius == inOther.fCornerRadius;
}

VError VLayoutObjectDrawingSpec::LoadFromBag(const VValueBag& inBag)
{
	fCornerRadius = GetBagLong(&inBag, kCornerRadius);
	fLineWidth = sWORD(GetBagLong(&inBag, kLineWidth));
	fHairline = GetBagBool(&inBag, kHairline);
	fDashIndex = sWORD(GetBagLong(&inBag, kDashIndex));
	fLineMode = sWORD(GetBagLong(&inBag, kLineMode));
	fFillMode = sWORD(GetBagLong(&inBag, kFillMode));
	fLineColor = VQzColor::Black();
	if (const VValueBag* line = inBag.GetUniqueElement(kLineColor))
		fLineColor.LoadFromBag(*line);
	fFillColor = VQzColor::White();
	if (const VValueBag* fill = inBag.GetUniqueElement(kFillColor))
		fFillColor.LoadFromBag(*fill);
	return VE_OK;
}

VError VLayoutObjectDrawingSpec::SaveToBag(VValueBag& ioBag, VString& outKind) const
{
	SetBagLongOrRemoveDefault(kVersion, &ioBag, 1);
	SetBagLongOrRemoveDefault(kCornerRadius, &ioBag, fCornerRadius);
	SetBagLongOrRemoveDefault(kLineWidth, &ioBag, fLineWidth);
	SetBagBoolOrRemoveDefault(kHairline, &ioBag, fHairline);
	SetBagLongOrRemoveDefault(kDashIndex, &ioBag, fDashIndex);
	SetBagLongOrRemoveDefault(kLineMode, &ioBag, sWORD(fLineMode));
	VRefPtr<VValueBag> line(new VValueBag, false);
	fLineColor.SaveToBag(*line);
	ioBag.AddElement(kLineColor, line.Get());
	SetBagLongOrRemoveDefault(kFillMode, &ioBag, sWORD(fFillMode));
	VRefPtr<VValueBag> fill(new VValueBag, false);
	fFillColor.SaveToBag(*fill);
	ioBag.AddElement(kFillColor, fill.Get());
	outKind = "LayoutObjectDrawingSpec";
	return VE_OK;
}
