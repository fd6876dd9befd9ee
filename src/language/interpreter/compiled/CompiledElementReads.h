#pragma once

// Reading an element of an array cell, shared by the compiled runner's element and pointer
// reads.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/OperatorKernels.h"

#include "values/LanguageArray.h"

namespace compiled {

// An index as the walk reads $a{i}: a number rounded to a long; false for what is no number.
[[gnu::always_inline]] inline bool ElementPosition(const LanguageValue& inIndex, int32_t& outPosition)
{
	switch (inIndex.fKind) {
		case lkReal: outPosition = operators::RoundToLongOfWhole(CellGet<double>(&inIndex, kValueOffset)); break;
		case lkLongInteger: outPosition = CellGet<int32_t>(&inIndex, kValueOffset); break;
		default:
			if (!IsNumericValueKind(inIndex.fKind) || !LanguageValueToLong(inIndex, &outPosition, false))
				return false;
			break;
	}
	return outPosition >= 0;
}

[[gnu::always_inline]] inline bool ElementPosition(const NumberValue& inIndex, int32_t& outPosition)
{
	if (inIndex.fKind == lkLongInteger)
		outPosition = inIndex.fLong;
	else if (inIndex.fKind == lkReal)
		outPosition = operators::RoundToLongOfWhole(inIndex.fReal);
	else
		return false;
	return outPosition >= 0;
}

// The array of a bound variable with an element at inPosition, its storage made; null for
// what the general element access reads or refuses.
[[gnu::always_inline]] inline const uBYTE* ElementStorage(const LanguageValue& inArray, int32_t inPosition)
{
	switch (inArray.fKind) {
		case lkLongArray: case lkRealArray: case lkIntegerArray: case lkBooleanArray: case lkUnicodeTextArray: break;
		default: return nullptr; // a cell of another kind has no count or handle to read
	}
	if (inPosition > GetArrayCount(inArray))
		return nullptr;
	const MemHandle h = GetArrayHandle(inArray);
	return h ? reinterpret_cast<const uBYTE*>(*h) : nullptr;
}

// The element at inPosition (>= 0) of a long or real array that has one, its storage made: a
// long into outWhole (outLong set) or a real into outReal; false for another kind or place.
[[gnu::always_inline]] inline bool NumberElementAt(const LanguageValue& inArray, int32_t inPosition, bool& outLong, int32_t& outWhole, double& outReal)
{
	const uBYTE kind = inArray.fKind;
	if ((kind != lkLongArray && kind != lkRealArray) || inPosition > GetArrayCount(inArray))
		return false;
	const MemHandle handle = GetArrayHandle(inArray);
	if (!handle)
		return false;
	const uBYTE* const storage = reinterpret_cast<const uBYTE*>(*handle);
	outLong = kind == lkLongArray;
	if (outLong)
		outWhole = CellGet<int32_t>(storage, size_t(inPosition) * 4);
	else
		outReal = CellGet<double>(storage, size_t(inPosition) * 8);
	return true;
}

// ReadElement's reading of an array's element at a position (>= 0) into ioTarget, which holds
// a number or nothing until then.
[[gnu::always_inline]] inline bool ReadElementAt(const LanguageValue& array, int32_t position, LanguageValue& ioTarget)
{
	if (const uBYTE* storage = ElementStorage(array, position)) {
		LanguageValue& target = ioTarget;
		const size_t at = size_t(position);
		switch (array.fKind) {
			case lkLongArray:
				target.fKind = lkLongInteger;
				target.fMode = 0;
				CellSet<int32_t>(&target, kValueOffset, CellGet<int32_t>(storage, at * 4));
				return true;
			case lkRealArray:
				target.fKind = lkReal;
				target.fMode = 0;
				CellSet<double>(&target, kValueOffset, CellGet<double>(storage, at * 8));
				return true;
			case lkIntegerArray:
				target.fKind = lkLongInteger;
				target.fMode = 0;
				CellSet<int32_t>(&target, kValueOffset, CellGet<int16_t>(storage, at * 2));
				return true;
			case lkBooleanArray:
				target.fKind = lkBoolean;
				target.fMode = 0;
				target.fPayload[0] = (storage[at / 8] >> (at % 8)) & 1;
				return true;
			case lkUnicodeTextArray:
				target.fKind = lkUnicodeText;
				target.fMode = 0;
				VInlineString::InitCopy(CellBytes(target) + kInlineStringOffset, storage + at * VInlineString::kSize);
				return true;
			default: break;
		}
	}
	if (!IsArrayKind(array.fKind) || array.fKind == lkTwoDimArray || position > GetArrayCount(array))
		return false;
	ClearLanguageValue(ioTarget);
	return GetArrayElementValue(array, position, -1, ioTarget, nullptr);
}

} // namespace compiled
