#pragma once

// The language's access to a list box's properties by number: those of the list box itself
// (headers, footers, scroll bars and positions, selection mode, column resizing, the row
// height unit, the record list box's names and expressions ...) and those of its columns
// (format flags, resizable, automatic row height, format kind, style expressions, width
// limits). Values are read as longs; answers are new long or text values. An unknown number
// reads -1 and is ignored when set.

#include <cstdint>
#include <memory>

namespace ulmo {
class VValueSingle;
}
class VFormObjectRef;
class VGridColumn;
class VGridModel;

// Property numbers.
enum : int32_t {
	kGridPropHeadersShown = 0,
	kGridPropHeaderHeight = 1,
	kGridPropHScrollShown = 2,
	kGridPropHScrollHeight = 3,
	kGridPropVScrollShown = 4,
	kGridPropVScrollWidth = 5,
	kGridPropHScrollPosition = 6,
	kGridPropVScrollPosition = 7,
	kGridPropFootersShown = 8,
	kGridPropFooterHeight = 9,
	kGridPropSelectionMode = 10,
	kGridPropColumnResizing = 11,
	kGridPropEllipsis = 12,
	kGridPropGhostRowsHidden = 13,
	kGridPropWordwrap = 14,
	kGridPropResizable = 15,
	kGridPropHighlightHidden = 16,
	kGridPropRowHeightUnit = 17,
	kGridPropDoubleClickAction = 18,
	kGridPropInputForm = 19,
	kGridPropSortable = 20,
	kGridPropFormatKind = 21,
	kGridPropBackColorExpression = 22,
	kGridPropFontColorExpression = 23,
	kGridPropFontStyleExpression = 24,
	kGridPropMinWidth = 25,
	kGridPropMaxWidth = 26,
	kGridPropHighlightSet = 27,
	kGridPropSelectionName = 28,
	kGridPropSingleClickEdit = 29,
	kGridPropMultistyle = 30,
	kGridPropAutomaticRowHeight = 31,
	kGridPropMetaInfoExpression = 32
};

class VGridPropertiesList {
public:
	using Value = std::unique_ptr<ulmo::VValueSingle>;

	explicit VGridPropertiesList(VGridModel& inModel)
		: fModel(inModel)
	{}

	// True while the system selection highlight shows.
	bool GetHighlightMode() const { return fHighlightMode; }
	void SetHighlightMode(bool inOn) { fHighlightMode = inOn; }

	// A reference naming the list box (or none) asks the list box; one naming columns,
	// headers or footers the last such column (reading) or each of them (writing).
	Value GetProperty(int32_t inNumber, const VFormObjectRef* inRef) const;
	// 0 when taken (or ignored); a refused value gives a non-zero answer and changes nothing.
	int32_t SetProperty(int32_t inNumber, const VFormObjectRef* inRef, const ulmo::VValueSingle& inValue);

	Value GetListBoxProperty(int32_t inNumber) const;
	int32_t SetListBoxProperty(int32_t inNumber, const ulmo::VValueSingle& inValue);
	Value GetItemProperty(int32_t inNumber, const VFormObjectRef& inRef) const;
	int32_t SetItemProperty(int32_t inNumber, const VFormObjectRef& inRef, const ulmo::VValueSingle& inValue);
	// Column 1-based.
	Value GetColumnProperty(int32_t inNumber, int32_t inColumn) const;
	int32_t SetColumnProperty(int32_t inNumber, int32_t inColumn, const ulmo::VValueSingle& inValue);
	int32_t SetAllColumnsProperty(int32_t inNumber, const ulmo::VValueSingle& inValue);
	// The list box's boolean properties; false for a number that is not one.
	bool GetBoolProperty(int32_t inNumber, bool& outValue) const;
	// 0 or 1 taken (0); another value refused (the value minus 1).
	int32_t SetBoolProperty(int32_t inNumber, int32_t inValue);

private:
	// The flag of a column for the any-column and every-column properties.
	static bool GetColumnFlag(const VGridColumn& inColumn, int32_t inNumber);
	void SetColumnFlag(VGridColumn& ioColumn, int32_t inNumber, bool inOn);
	void Redraw() const;

	VGridModel& fModel;
	bool fHighlightMode = true;
};
