#pragma once

// The usual insertion of one element after the last of an array of numbers or texts, in the
// room an earlier growth left, in line: for a caller that appends one at a time.

#include "values/LanguageArray.h"
#include "runtime/memory/MemHandleRooms.h"
#include "platform/base/VInlineString.h"

#include <cstring>

// The element size of the arrays of numbers (an element of zeros is the kind's default), 0
// for the other kinds.
inline int32_t NumberElementSize(uBYTE inArrayKind)
{
	return inArrayKind == lkLongArray ? 4 : inArrayKind == lkRealArray ? 8 : inArrayKind == lkIntegerArray ? 2 : 0;
}

// The element size of the kinds whose element appended in line is zeroed there: the numbers
// and the texts (a null inline text is the empty text), 0 for the other kinds.
inline int32_t AppendedElementSize(uBYTE inArrayKind)
{
	return inArrayKind == lkUnicodeTextArray ? ulmo::VInlineString::kSize : NumberElementSize(inArrayKind);
}

// InsertLanguageArrayElements(ioArray, inPosition, 1) for a position past the last, where the
// element fits in the handle's room: zeroed as InsertArrayGap zeroes it. False, nothing done,
// for another kind or position, or no room.
[[gnu::always_inline]] inline bool AppendElementInRoom(LanguageValue& ioArray, int32_t inPosition)
{
	const int32_t size = AppendedElementSize(ioArray.fKind);
	if (size == 0)
		return false;
	const int32_t count = GetArrayCount(ioArray);
	const MemHandle h = GetArrayHandle(ioArray);
	if (inPosition <= count || !h || int64_t(size) * (int64_t(count) + 2) > GetMemHandleSizeInLine(h))
		return false;
	uBYTE* const added = reinterpret_cast<uBYTE*>(*h) + size_t(count + 1) * size_t(size);
	if (size == ulmo::VInlineString::kSize) {
		// Three stores, not a string operation.
		static_assert(ulmo::VInlineString::kSize == 20, "an inline text's record zeroed in three stores");
		CellSet<uint64_t>(added, 0, 0);
		CellSet<uint64_t>(added, 8, 0);
		CellSet<uint32_t>(added, 16, 0);
	} else if (size == 8) {
		CellSet<uint64_t>(added, 0, 0);
	} else if (size == 4) {
		CellSet<uint32_t>(added, 0, 0);
	} else {
		CellSet<uint16_t>(added, 0, 0);
	}
	SetArrayCount(ioArray, count + 1);
	LastMemError = 0;
	return true;
}
