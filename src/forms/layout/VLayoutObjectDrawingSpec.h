#pragma once

// How a layout object's frame and inside are drawn: line and fill colours and modes, line
// width, dash and corner radius.

#include "platform/base/VTypes.h"
#include "widgets/painters/VQzColor.h"

#include <cstring>
#include <type_traits>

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
	// Every setting the same, byte for byte (settings equal in another way, which the padding
	// of their block may hide, answer false).
	bool HasSameBytes(const VLayoutObjectDrawingSpec& inOther) const { return std::memcmp(&fValues, &inOther.fValues, sizeof(Values)) == 0; }

	ulmo::sWORD GetLineWidth() const { return fValues.fLineWidth; }
	void SetLineWidth(ulmo::sWORD inWidth) { fValues.fLineWidth = inWidth; }
	bool IsHairline() const { return fValues.fHairline; }
	void SetHairline(bool inHairline) { fValues.fHairline = inHairline; }
	ulmo::sWORD GetDashIndex() const { return fValues.fDashIndex; }
	void SetDashIndex(ulmo::sWORD inIndex) { fValues.fDashIndex = inIndex; }
	const VQzColor& GetLineColor() const { return fValues.fLineColor; }
	void SetLineColor(const VQzColor& inColor) { fValues.fLineColor = inColor; }
	ulmo::sLONG GetLineMode() const { return fValues.fLineMode; }
	void SetLineMode(ulmo::sLONG inMode) { fValues.fLineMode = inMode; }
	const VQzColor& GetFillColor() const { return fValues.fFillColor; }
	void SetFillColor(const VQzColor& inColor) { fValues.fFillColor = inColor; }
	ulmo::sLONG GetFillMode() const { return fValues.fFillMode; }
	void SetFillMode(ulmo::sLONG inMode) { fValues.fFillMode = inMode; }
	ulmo::sLONG GetCornerRadius() const { return fValues.fCornerRadius; }
	void SetCornerRadius(ulmo::sLONG inRadius) { fValues.fCornerRadius = inRadius; }

	ulmo::sWORD GetLineColorCode() const { return fValues.fLineColor.GetCode(); }
	ulmo::sWORD GetFillColorCode() const { return fValues.fFillColor.GetCode(); }
	// The mode, or 0 (not drawn) when the colour is transparent.
	ulmo::sLONG GetEffectiveLineMode() const { return fValues.fLineColor.GetCode() == kColorCodeTransparent ? 0 : fValues.fLineMode; }
	ulmo::sLONG GetEffectiveFillMode() const { return fValues.fFillColor.GetCode() == kColorCodeTransparent ? 0 : fValues.fFillMode; }

	// Attributes equal to their defaults are left out (removed).
	virtual ulmo::VError LoadFromBag(const ulmo::VValueBag& inBag);
	virtual ulmo::VError SaveToBag(ulmo::VValueBag& ioBag, ulmo::VString& outKind) const;

private:
	// The settings in one trivially copied block: they are copied for each record made (a
	// copy member by member costs three times the instructions).
	struct Values {
		ulmo::sWORD fLineWidth = 1;
		bool fHairline = false;
		ulmo::sWORD fDashIndex = 1;
		VQzColor fLineColor = VQzColor::Black();
		ulmo::sLONG fLineMode = 1;
		VQzColor fFillColor = VQzColor::White();
		ulmo::sLONG fFillMode = 1;
		ulmo::sLONG fCornerRadius = 5;
	};
	static_assert(std::is_trivially_copyable_v<Values>);
	Values fValues;
};
