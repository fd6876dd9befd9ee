#pragma once

// How a layout object's frame and inside are drawn: line and fill colours and modes, line
// width, dash and corner radius.

#include "platform/base/VTypes.h"
#include "widgets/painters/VQzColor.h"

namespace ulmo {
class VValueBag;
class VString;
} // namespace ulmo

class VLayoutObjectDrawingSpec {
public:
	VLayoutObjectDrawingSpec() = default;
	virtual ~VLayoutObjectDrawingSpec() = default;
	VLayoutObjectDrawingSpec(const VLayoutObjectDrawingSpec&) = default;
	VLayoutObjectDrawingSpec& operator=(const VLayoutObjectDrawingSpec&) = default;

	bool IsEqual(const VLayoutObjectDrawingSpec& inOther) const;

	ulmo::sWORD GetLineWidth() const { return fLineWidth; }
	void SetLineWidth(ulmo::sWORD inWidth) { fLineWidth = inWidth; }
	bool IsHairline() const { return fHairline; }
	void SetHairline(bool inHairline) { fHairline = inHairline; }
	ulmo::sWORD GetDashIndex() const { return fDashIndex; }
	void SetDashIndex(ulmo::sWORD inIndex) { fDashIndex = inIndex; }
	const VQzColor& GetLineColor() const { return fLineColor; }
	void SetLineColor(const VQzColor& inColor) { fLineColor = inColor; }
	ulmo::sLONG GetLineMode() const { return fLineMode; }
	void SetLineMode(ulmo::sLONG inMode) { fLineMode = inMode; }
	const VQzColor& GetFillColor() const { return fFillColor; }
	void SetFillColor(const VQzColor& inColor) { fFillColor = inColor; }
	ulmo::sLONG GetFillMode() const { return fFillMode; }
	void SetFillMode(ulmo::sLONG inMode) { fFillMode = inMode; }
	ulmo::sLONG GetCornerRadius() const { return fCornerRadius; }
	void SetCornerRadius(ulmo::sLONG inRadius) { fCornerRadius = inRadius; }

	ulmo::sWORD GetLineColorCode() const { return fLineColor.GetCode(); }
	ulmo::sWORD GetFillColorCode() const { return fFillColor.GetCode(); }
	// The mode, or 0 (not drawn) when the colour is transparent.
	ulmo::sLONG GetEffectiveLineMode() const { return fLineColor.GetCode() == kColorCodeTransparent ? 0 : fLineMode; }
	ulmo::sLONG GetEffectiveFillMode() const { return fFillColor.GetCode() == kColorCodeTransparent ? 0 : fFillMode; }

	// Attributes equal to their defaults are left out (removed).
	virtual ulmo::VError LoadFromBag(const ulmo::VValueBag& inBag);
	virtual ulmo::VError SaveToBag(ulmo::VValueBag& ioBag, ulmo::VString& outKind) const;

private:
	ulmo::sWORD fLineWidth = 1;
	bool fHairline = false;
	ulmo::sWORD fDashIndex = 1;
	VQzColor fLineColor = VQzColor::Black();
	ulmo::sLONG fLineMode = 1;
	VQzColor fFillColor = VQzColor::White();
	ulmo::sLONG fFillMode = 1;
	ulmo::sLONG fCornerRadius = 5;
};
