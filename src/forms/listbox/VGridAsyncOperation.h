#pragma once

// A request a list box keeps for its next refresh pass, run before the kind synchronises with
// its data or after it (VFormGrid::Enqueue): what code asked for in terms of rows that exist
// only once the pass has brought the list box in line with its arrays.

#include <cstdint>

class VFormGrid;

class VGridAsyncOperation {
public:
	virtual ~VGridAsyncOperation() = default;
	// Whether it changed what the list box shows.
	virtual bool Execute(VFormGrid& ioGrid) = 0;
};

// A row and a column brought into sight (VFormGrid::ScrollToCell).
class VGridAsyncOpScrollList : public VGridAsyncOperation {
public:
	VGridAsyncOpScrollList(int32_t inRow, int32_t inColumn, bool inToTop)
		: fRow(inRow)
		, fColumn(inColumn)
		, fToTop(inToTop)
	{}
	bool Execute(VFormGrid& ioGrid) override;

private:
	int32_t fRow;
	int32_t fColumn;
	bool fToTop;
};

// Break rows collapsed or expanded (VFormGrid::ExpandCollapse's arguments).
class VGridAsyncOpExpandCollapse : public VGridAsyncOperation {
public:
	VGridAsyncOpExpandCollapse(bool inCollapse, bool inRecursive, int32_t inSelector, int32_t inRow, int32_t inLevel)
		: fCollapse(inCollapse)
		, fRecursive(inRecursive)
		, fSelector(inSelector)
		, fRow(inRow)
		, fLevel(inLevel)
	{}
	bool Execute(VFormGrid& ioGrid) override;

private:
	bool fCollapse;
	bool fRecursive;
	int32_t fSelector;
	int32_t fRow;
	int32_t fLevel;
};
