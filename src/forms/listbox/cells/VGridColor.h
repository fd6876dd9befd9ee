#pragma once

// A list box's background colours: one for the even rows, one for the odd ones, each of
// which may be symbolic. Saved in a bag's "back_color" element.

#include "forms/descriptions/VGridDynamicColor.h"

#include <cstdint>

struct IFFContext;

class VGridColor {
public:
	static constexpr const char* kElementName = "back_color";

	const VGridDynamicColor& GetEvenColor() const { return fEven; }
	const VGridDynamicColor& GetOddColor() const { return fOdd; }
	void SetEvenColor(const VGridDynamicColor& inColor) { fEven = inColor; }
	void SetOddColor(const VGridDynamicColor& inColor) { fOdd = inColor; }
	// From form colour values: the code, and the colour too when the code is 0.
	void SetEvenQzColor(const VQzColor& inColor) { fEven = VGridDynamicColor(inColor); }
	void SetOddQzColor(const VQzColor& inColor) { fOdd = VGridDynamicColor(inColor); }
	void SetQzColors(const VQzColor& inEven, const VQzColor& inOdd)
	{
		SetEvenQzColor(inEven);
		SetOddQzColor(inOdd);
	}
	// Copy masks: 0x1 the even colour, 0x2 the odd one (-1 both).
	enum : uint32_t { kCopyEven = 0x1, kCopyOdd = 0x2 };
	void CopyFrom(const VGridColor& inOther, uint32_t inMask)
	{
		if (inMask & kCopyEven)
			fEven = inOther.fEven;
		if (inMask & kCopyOdd)
			fOdd = inOther.fOdd;
	}
	// The symbolic colours drawn white (their codes kept).
	void WhitenSymbolicColors();

	// Elements "even_ulmo" and "odd_ulmo"; loading takes the older "even" and "odd" for a
	// missing one, and a colour in neither form keeps its value.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	void LoadFromBag(const ulmo::VValueBag& inBag);
	// The older forms' chunk: the even then the odd colour as older colour values.
	[[nodiscard]] int32_t ReadLegacy(IFFContext& ioContext);

	bool operator==(const VGridColor&) const = default;

private:
	VGridDynamicColor fEven;
	VGridDynamicColor fOdd;
};
