#pragma once

// The items of one list box a form-object reference designates: the list box itself, then its
// columns, their headers, their footers, each kind walked after the one before is exhausted.

#include <cstdint>

class VFormGrid;
class VFormObjectRef;

// Item kinds Next reports.
enum : uint8_t { kGridItemNone = 255, kGridItemListBox = 0, kGridItemColumn = 1, kGridItemHeader = 2, kGridItemFooter = 3 };

class VGridItemIterator {
public:
	VGridItemIterator(const VFormGrid* inListBox, const VFormObjectRef* inReference, bool inAcceptListBox, bool inAcceptColumns, bool inAcceptHeaders,
		bool inAcceptFooters);
	virtual ~VGridItemIterator() = default;

	// The next matching item: its kind, its column (1-based; 0 for the list box) and, for a
	// column, the 1-based hierarchy variable that matched (1 for a plain column). False, kind
	// kGridItemNone, once every accepted kind is exhausted.
	bool Next(uint8_t& outKind, uint32_t& outColumn, uint32_t& outVariableIndex);

private:
	// The next match among the columns (inKind 1), headers (2) or footers (3) past fPosition.
	bool NextPart(uint8_t inKind, uint32_t& outColumn, uint32_t& outVariableIndex);

	const VFormGrid* fListBox;
	const VFormObjectRef* fReference;
	bool fAcceptListBox;
	bool fAcceptColumns;
	bool fAcceptHeaders;
	bool fAcceptFooters;
	uint32_t fPosition = 0;
};
