#pragma once

// The drop-down a list box cell shows its value with: a boolean cell's two texts, or the
// cell's required or choice list. A drop-down over a required list (or a boolean's texts)
// covers the whole cell; over a choice list it is a button at the cell's right, the cell
// staying free for typing. The value it stores is, by its list kind, the chosen item's text,
// its position (or, over a hierarchical list, its reference), or for the two texts true for
// the first and false for the second.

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
class VGridListDataProvider;
class VGridView;

class VGridDropDown {
public:
	// List kinds: the value is the item's text, its position or reference, a boolean.
	static constexpr int32_t kListText = 0;
	static constexpr int32_t kListPosition = 1;
	static constexpr int32_t kListBoolean = 2;
	// The button's width at the cell's right.
	static constexpr double kButtonWidth = 16;

	// Over a list of texts.
	VGridDropDown(const std::vector<ulmo::VString>& inItems, bool inFullWidth, int32_t inListKind);
	// Over a provider (borrowed; it outlives the drop-down): list kind 1 when the provider
	// saves references, else 0; full width when it has a required list.
	explicit VGridDropDown(const VGridListDataProvider* inProvider);

	bool IsFullWidth() const { return fFullWidth; }
	int32_t GetListKind() const { return fListKind; }
	const std::vector<ulmo::VString>& GetValueList() const { return fValueList; }
	// The value list made again from the provider's items for the cell.
	void BuildChoiceList(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType);
	// The reference of the provider's held list (required first); 0 without one.
	int32_t GetListReference() const;
	// The text of an item (0-based): the provider's for its position, else the value list's.
	bool GetItemText(int32_t inIndex, ulmo::VString& outText) const;

	// The current item text the value shows.
	void SetValue(const VGridCellValue& inValue);
	const ulmo::VString& GetTitle() const { return fTitle; }
	// The value the chosen item (0-based) gives, written into ioValue; whether it changed.
	bool ApplyToValue(VGridCellValue& ioValue, int32_t inIndex) const;

	// The drop-down in a cell: the cell inset by 1 when full width, else the button at its right.
	ulmo::VRect GetControlRect(const ulmo::VRect& inCell) const;
	// Where the value's text goes: the cell less the button.
	static ulmo::VRect GetTextRect(const ulmo::VRect& inCell);
	// Into a view during its paint: a full-width drop-down frames the cell and shows its title
	// (through the display format); every one draws its button with a down arrow, pressed
	// while its list is open.
	void Draw(ulmo::VView& ioView, const ulmo::VRect& inCell, const VGridFont& inFont, const VGridFormat& inFormat, const ulmo::VColor& inTextColor, bool inPressed) const;

private:
	std::vector<ulmo::VString> fValueList;
	const VGridListDataProvider* fProvider = nullptr;
	bool fFullWidth;
	int32_t fListKind;
	ulmo::VString fTitle;
};
