#pragma once

// What both kinds of list box keep on the list box itself: the row selection by row, with the
// bounds of the rows that may be selected, so that a change reaches only the rows it changes
// (a click in a million rows writes two elements, not a million). The array kind writes it
// through to its selection array.

#include "forms/listbox/VFormGridObject.h"

#include <vector>

// How a list box is made: with the link option and its key (-1 none).
struct GridMakeOption {
	bool fLinked = false;
	int32_t fLinkKey = -1;
};

class VFormGrid_Rows : public VFormGrid {
public:
	VFormGrid_Rows(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);

	void ClearSelection(bool inNotify) override;
	// The range from max(first, 1), cut at the row count; mode 0 replaces, 1 adds, 2 removes.
	void SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify) override;
	bool IsRowSelected(int32_t inRow) const override;
	int32_t CountSelectedRows() const override;
	int32_t GetDataRowCount() const override { return GetRowCount(); }
	// The selection follows the row count; true when rows past it were dropped.
	bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) override;

protected:
	void DoRowCountChanged(int32_t inCount) override;
	// The selection changed from the first row to the last (1-based, inclusive).
	virtual void DoSelectionChanged(int32_t, int32_t) {}
	const std::vector<bool>& GetSelectedRows() const { return fSelected; }
	// The selection as code left it in the selection array, taken without writing it back.
	void TakeSelectedRows(std::vector<bool> inSelected);

private:
	// The bounds kept within the row count; none when nothing is left.
	void ClampBounds();
	// Every row of the bounds cleared and told; the bounds become none.
	void ClearBounds();

	std::vector<bool> fSelected; // by row - 1
	// No row outside [fFirstMarked, fLastMarked] (1-based) is selected; 0 and -1 for none.
	int32_t fFirstMarked = 0;
	int32_t fLastMarked = -1;
};
