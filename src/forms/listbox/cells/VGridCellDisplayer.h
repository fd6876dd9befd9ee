#pragma once

// The styles a list box column body or footer shows its values with: a font, a format and
// background colours, each owned or missing,
// and the entry filter of its cells. Its bag form is the "display" element's "format", "font"
// and "back_color" children.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"

#include <memory>

namespace ulmo {
class VValueBag;
}

class VGridCellDisplayer {
public:
	VGridCellDisplayer() = default;
	VGridCellDisplayer(const VGridCellDisplayer& inOther) { CopyStyle(inOther); }
	VGridCellDisplayer& operator=(const VGridCellDisplayer&) = delete;

	// The displayer's own styles (null when it has none).
	VGridFont* GetFont() const { return fFont.get(); }
	VGridFormat* GetFormat() const { return fFormat.get(); }
	VGridColor* GetBackColor() const { return fBackColor.get(); }
	// A zero mask does nothing. A missing font is made from the base font (from the given one
	// without a base) before the masked properties are copied. A font named "%password" makes
	// the format a password one (a missing format made from the default one).
	void SetFontStyle(const VGridFont& inFont, uint32_t inMask, const VGridFont* inBase);
	// Font, format and colour as the other has them (a missing one dropped here too).
	void CopyStyle(const VGridCellDisplayer& inOther);
	const ulmo::VString& GetEntryFilter() const { return fEntryFilter; }
	void SetEntryFilter(const ulmo::VString& inFilter) { fEntryFilter = inFilter; }

	// Each owned style in its element: format, font, back colour.
	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// A style whose element is there is made when missing and reads it.
	void LoadFromBag(const ulmo::VValueBag& inBag);

private:
	std::unique_ptr<VGridFont> fFont;
	std::unique_ptr<VGridFormat> fFormat;
	std::unique_ptr<VGridColor> fBackColor;
	ulmo::VString fEntryFilter;
};
