#pragma once

// The stored form list ('TFQz'): a 12-byte header (count, 1-based current input and output
// form), then 282-byte records. Readers go by the count, never by the block's size: a block
// below 12 bytes, or a count outside 0 to (size - 12) / 282, is damaged, and only the whole
// records it holds are read or swapped. This is the one place that knows the field widths.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Offsets in a form record.
constexpr size_t kFormRecordNameOffset = 0;
constexpr size_t kFormRecordIDOffset = 32;
constexpr size_t kFormRecordMethodOffset = 36;
constexpr size_t kFormRecordDesignGroupOffset = 52;
constexpr size_t kFormRecordAccessGroupOffset = 56;
constexpr size_t kFormRecordTypeOffset = 88;
constexpr size_t kFormRecordListOptionOffset = 90;
constexpr size_t kFormRecordPrintOffset = 92;
constexpr size_t kFormRecordPrintSize = 120;
constexpr size_t kFormRecordNotListedOffset = 221;
constexpr size_t kFormRecordBreakLevelsOffset = 228;
constexpr size_t kFormRecordHeaderLevelsOffset = 232;
constexpr size_t kFormRecordMarkersOffset = 236;
constexpr int32_t kFormRecordMarkerCount = 23;

struct FormListShape {
	int32_t fCount = 0; // records that may be read (0 when damaged beyond the header)
	int32_t fStoredCount = 0; // the count the header holds
	int32_t fInput = 0;
	int32_t fOutput = 0;
	bool fDamaged = false;
};

// The header read in native order; a damaged block gives the whole records it holds.
FormListShape ReadFormListShape(const ulmo::uBYTE* inBlock, size_t inSize);
// Swaps the header and every whole record the count names (in native order: after the count's
// own swap when incoming, before it otherwise); nothing past the block.
void SwapFormListResource(ulmo::uBYTE* ioBlock, size_t inSize, bool inIncoming);

// Field access on a record (unaligned, native order).
int32_t GetFormRecordLong(const ulmo::uBYTE* inRecord, size_t inOffset);
void SetFormRecordLong(ulmo::uBYTE* ioRecord, size_t inOffset, int32_t inValue);
// A group as a form's information shows it: 1 to 15000 in magnitude moved 15000 further from
// zero (3 reads 15003, -7 reads -15007); 0 and larger magnitudes stay.
int32_t MoveAccessGroup(int32_t inStored);

// The older form list: an int16 count, int16 input and output positions, then 270-byte
// records from offset 6 (native order).
constexpr size_t kOldFormListHeaderSize = 6;
constexpr size_t kOldFormRecordSize = 270;
// Converts an older block in place into the current layout (count and positions as int32,
// 282-byte records, their fields moved and widened; the versions choose what older releases
// kept). 0; -108 when the block cannot grow; -9 when the count is negative or names more
// records than the block holds. On failure the block keeps its older content.
int32_t ConvertOldFormList(std::vector<ulmo::uBYTE>& ioBlock, int32_t inFirstVersion, int32_t inSecondVersion);
