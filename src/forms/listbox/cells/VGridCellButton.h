#pragma once

// The buttons a list box cell shows at its right, beside its text: a toggle button that steps
// through the cell's units (the value being the 1-based position of the unit shown), and an
// alternate button ("...") whose press the list box reports to the form. The text of the
// cell takes the rest of it.

#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

#include <vector>

namespace ulmo {
class VView;
struct VColor;
}
class VGridCellValue;
class VGridFont;
class VGridFormat;

class VGridCellButton {
public:
	virtual ~VGridCellButton() = default;

	// The button's width for its captions in the font: the widest caption plus 6, at least
	// the kind's minimum, rounded up to a whole pixel.
	double ComputeWidth(const VGridFont& inFont) const;
	// The button in a cell: at its right, inset by 1, as wide as ComputeWidth gives (no wider
	// than the cell).
	ulmo::VRect GetControlRect(const ulmo::VRect& inCell, const VGridFont& inFont) const;
	// The cell less the button: what the cell's text is drawn in.
	ulmo::VRect ExcludeButton(const ulmo::VRect& inCell, const VGridFont& inFont) const;
	// Into a view during its paint: the button with the caption the value shows centred in it.
	void Draw(ulmo::VView& ioView, const ulmo::VRect& inCell, const VGridFont& inFont, const VGridFormat& inFormat, const VGridCellValue& inValue,
		const ulmo::VColor& inTextColor) const;
	// The caption the button shows for the value.
	virtual ulmo::VString GetCaption(const VGridCellValue& inValue) const = 0;

protected:
	explicit VGridCellButton(double inMinimumWidth)
		: fMinimumWidth(inMinimumWidth)
	{}
	// Every caption the button may show, for its width.
	virtual std::vector<ulmo::VString> GetCaptions() const = 0;

private:
	double fMinimumWidth;
};

// A numeric cell's units: the label at the value's unit position (1-based), empty outside the
// labels; a press moves to the next unit, from the last back to the first.
class VGridToggleButton : public VGridCellButton {
public:
	static constexpr double kMinimumWidth = 50;

	explicit VGridToggleButton(std::vector<ulmo::VString> inLabels)
		: VGridCellButton(kMinimumWidth)
		, fLabels(std::move(inLabels))
	{}
	const std::vector<ulmo::VString>& GetLabels() const { return fLabels; }
	ulmo::VString GetCaption(const VGridCellValue& inValue) const override;
	// The unit u becomes (u mod n) + 1 of the n labels; false, the value left alone, without
	// labels.
	bool ApplyToValue(VGridCellValue& ioValue) const;

protected:
	std::vector<ulmo::VString> GetCaptions() const override { return fLabels; }

private:
	std::vector<ulmo::VString> fLabels;
};

// The "..." button of a cell whose value asks for one.
class VGridAlternateButton : public VGridCellButton {
public:
	static constexpr double kMinimumWidth = 20;

	explicit VGridAlternateButton(const ulmo::VString& inTitle)
		: VGridCellButton(kMinimumWidth)
		, fTitle(inTitle)
	{}
	ulmo::VString GetCaption(const VGridCellValue&) const override { return fTitle; }

protected:
	std::vector<ulmo::VString> GetCaptions() const override { return { fTitle }; }

private:
	ulmo::VString fTitle;
};
