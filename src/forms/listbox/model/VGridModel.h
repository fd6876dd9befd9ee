#pragma once

// What ties one list box together: its controller (the running list box), its grid view, the
// view's row heights and the properties list through which the language reads and writes the
// list box's and its columns' properties by number. A column's own part, its automatic row
// height flag, is its column model.

#include "forms/listbox/model/VGridPropertiesList.h"

#include <cstdint>

namespace ulmo {
class VValueBag;
}
class VDataSource;
class VFormGrid;
class VGridData;
class VGridDataArray;
class VGridRowsHeights;
class VGridView;

class VGridColumnModel {
public:
	static constexpr const char* kElementName = "column_model";
	bool GetAutomaticRowHeight() const { return fAutomaticRowHeight; }
	void SetAutomaticRowHeight(bool inOn) { fAutomaticRowHeight = inOn; }
	// "automatic_row_height", false when missing; saved only when true.
	void LoadFromBag(const ulmo::VValueBag& inBag);
	void SaveToBag(ulmo::VValueBag& ioBag) const;

private:
	bool fAutomaticRowHeight = false;
};

class VGridModel {
public:
	explicit VGridModel(VFormGrid& inController);
	VGridModel(const VGridModel&) = delete;
	VGridModel& operator=(const VGridModel&) = delete;

	VFormGrid& GetController() const { return fController; }
	VGridView* GetView() const { return fView; }
	// Stores the view and gives its row heights the view's metrics: its default row height
	// in the heights' unit, its text line height and spacing.
	void AttachView(VGridView* inView);
	// The view's row heights; null before a view is attached.
	VGridRowsHeights* GetRowsHeights() const;
	VGridPropertiesList& GetPropertiesList() { return fProperties; }
	const VGridPropertiesList& GetPropertiesList() const { return fProperties; }

	// --- The row heights array (retained by the heights; null unbinds).
	void SetHeightsArray(VGridDataArray* inArray);
	// Array data made from the source (a language array); null, or a source that is no array,
	// unbinds.
	void SetHeightsArrayFromSource(VDataSource* inSource);

	// Row 1-based: false only when the row control array's element for it hides it (true, or
	// bit 0 set); true without such an array or element.
	bool IsRowDisplayed(int32_t inRow) const;
	// The (column, row) at a point of the list box's form coordinates: in the cells of the
	// locked or the scrolled pane, each through its own scrolling; 0 for a row or column past
	// the counts and for a point outside the list box. Whether a cell was found.
	bool HitTestCell(double inX, double inY, int32_t& outColumn, int32_t& outRow) const;
	// Calls the controller's SelectionLookChanged while the system selection highlight is
	// hidden.
	void NotifySelectionLook();

	int32_t GetColumnCount() const;
	int32_t GetRowCount() const;
	VGridData* GetRowControlData() const;
	bool IsHierarchical() const;
	bool IsRecordListBox() const;
	// The column's model (1-based); null outside the columns.
	VGridColumnModel* GetColumnModel(int32_t inColumn) const;

private:
	VFormGrid& fController;
	VGridView* fView = nullptr;
	VGridPropertiesList fProperties;
};
