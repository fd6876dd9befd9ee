#pragma once

// A CSS length: a number and its unit ("12pt", "1.5em", "50%", "3mm"). Parsed from and
// written back to its CSS text; the styled-document layer reads lengths of attribute values
// through it.

#include "platform/base/VString.h"

class VDimensionCSS {
public:
	enum EUnit { eUnitNone = 0, eUnitPixel, eUnitPoint, eUnitPica, eUnitInch, eUnitCentimeter, eUnitMillimeter, eUnitEm, eUnitEx, eUnitPercent };

	VDimensionCSS() = default;
	VDimensionCSS(double inValue, EUnit inUnit)
		: fValue(inValue)
		, fUnit(inUnit)
	{
	}

	double GetValue() const { return fValue; }
	EUnit GetUnit() const { return fUnit; }

	// Parses "<number><unit>" with blanks allowed around it. inDPI converts nothing here but is
	// kept with the length for ToPixels. A number without unit is taken only with
	// inAcceptBareNumber (as pixels). A value above inMaxValue (in its own unit; 0: no limit)
	// or with more than inMaxDecimals decimals, a negative value, an unknown unit or any other
	// text fail; outDimension is then left unchanged.
	static bool FromStringCSS(const ulmo::VString& inText, ulmo::sLONG inDPI, bool inAcceptBareNumber, ulmo::sLONG inMaxValue, ulmo::sLONG inMaxDecimals, VDimensionCSS& outDimension);
	// The CSS text: the number with no trailing zeros (at most 2 decimals), then the unit
	// ("12pt", "1.5em", "50%").
	void ToStringCSS(ulmo::sLONG inDPI, ulmo::VString& outText) const;
	// The length in device pixels at the resolution (em and ex at 16 px; percent: none, 0).
	double ToPixels(ulmo::sLONG inDPI) const;
	// The length in twips (1/1440 inch), rounded; pixels are taken at the resolution, em and ex
	// as ToPixels does. A percentage has no length of its own: 0.
	ulmo::sLONG GetNumberTWIPS(ulmo::sLONG inDPI = 96) const;

	bool operator==(const VDimensionCSS& inOther) const { return fValue == inOther.fValue && fUnit == inOther.fUnit; }

private:
	double fValue = 0;
	EUnit fUnit = eUnitNone;
};
