#pragma once

// A height given in pixels or in lines of text: the grid view keeps one for its rows, its
// column headers and its column footers. The unit says which is given (1 pixels; any other
// value lines, kept as 2) and the other follows from the line height, the spacing and two margins; the
// pixel height reads within an optional minimum and maximum.
//
// Bag form ("dh_unit", "dh_pixel", "dh_line", "dh_height" the line height truncated), each
// left out when 0 and read as 0 when missing. An element without "dh_unit" is a form
// description's or an older view's: pixels, 20 pixels and one line unless given, and a pixel
// height in "dh_height" when "dh_pixel" is missing.

#include <cstdint>

namespace ulmo {
class VValueBag;
}

class VGridDynamicHeight {
public:
	static constexpr int32_t kPixels = 1;
	static constexpr int32_t kLines = 2;

	// 1 the pixel height clamped to the limits; any other value the line count.
	int32_t GetHeight(int32_t inWhich) const;
	int32_t GetUnit() const { return fUnit; }
	int32_t GetPixelHeight() const { return fPixels; }
	int32_t GetLineCount() const { return fLines; }
	int32_t GetMinimum() const { return fMinimum; }
	int32_t GetMaximum() const { return fMaximum; }
	float GetLineHeight() const { return fLineHeight; }

	// Unit 1 sets the pixel height, another the line count; the other follows.
	void SetHeight(int32_t inValue, int32_t inUnit);
	void SetUnit(int32_t inUnit);
	// The line height rounded up to whole pixels.
	void SetLineMetrics(float inLineHeight, float inSpacing);
	// A negative limit is none (-1).
	void SetLimits(int32_t inMinimum, int32_t inMaximum);
	void SetFirstMargin(int32_t inPixels) { fFirstMargin = inPixels; }
	void SetSecondMargin(int32_t inPixels) { fSecondMargin = inPixels; }
	void CopyFrom(const VGridDynamicHeight& inOther) { *this = inOther; }
	// Unit 1: lines from pixels; else pixels from lines.
	void Recompute();

	// Loading does not recompute.
	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

private:
	int32_t fUnit = kPixels;
	int32_t fPixels = 20;
	int32_t fLines = 1;
	float fLineHeight = 20;
	float fSpacing = 0;
	int32_t fMinimum = -1;
	int32_t fMaximum = -1;
	int32_t fFirstMargin = 0;
	int32_t fSecondMargin = 0;
};
