/*
 * Reverses the byte order of 16-bit and 32-bit integers, in place or on a copy read from raw
 * memory, and turns a list of file types into kinds on a dialog filter. The in-place routines come
 * down to two swap helpers, and the run forms return a pointer from which a caller can go on.
 * Swapping twice gives the value back, so the same routines serve reading and writing; none of
 * them looks at the machine's own byte order.
 */
#include "forms/context/ByteOrderRoutines.h"

#include "platform/panes/VFileDialogFilter.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

uint16_t SwapShortBytes(uint16_t inValue)
{
	// The shift works on an int, and the cast drops what lies above 16 bits: 0x1234 gives
	// 0x123412, then 0x3412.
	return uint16_t((inValue << 8) | (inValue >> 8));
}

uint32_t SwapLongBytes(uint32_t inValue)
{
	return (inValue << 24) | ((inValue << 8) & 0x00FF0000u) | ((inValue >> 8) & 0x0000FF00u) | (inValue >> 24);
}

} // namespace

int16_t ByteSwapShortInPlace(int16_t* ioValue)
{
	*ioValue = int16_t(SwapShortBytes(uint16_t(*ioValue)));
	return *ioValue;
}

void ByteSwapShort(int16_t* ioValue)
{
	(void)ByteSwapShortInPlace(ioValue);
}

int16_t* ByteSwapShorts(int16_t* ioFirst, int32_t inCount)
{
	for (int32_t i = 0; i < inCount; ++i)
		ByteSwapShort(ioFirst + i);
	return ioFirst + (inCount > 0 ? inCount : 0);
}

int16_t* ByteSwapShortRange(int16_t* ioFirst, const void* inEnd)
{
	// Measured in bytes because the end is untyped and may fall inside a value: 5 bytes count as 3
	// values.
	std::ptrdiff_t distance = static_cast<const char*>(inEnd) - reinterpret_cast<const char*>(ioFirst);
	if (distance < 0)
		return ioFirst;
	return ByteSwapShorts(ioFirst, int32_t((distance + 1) / 2));
}

int16_t* ByteSwapShortsTo(int16_t* ioFirst, int32_t inIndex)
{
	return ByteSwapShortRange(ioFirst, ioFirst + inIndex);
}

int16_t* ByteSwapShortSpan(int16_t* ioFirst, int16_t* inEnd)
{
	for (int16_t* value = ioFirst; value < inEnd; ++value)
		ByteSwapShort(value);
	return inEnd;
}

void ByteSwapLong(int32_t* ioValue)
{
	*ioValue = int32_t(SwapLongBytes(uint32_t(*ioValue)));
}

int32_t* ByteSwapLongRange(int32_t* ioFirst, int32_t* inEnd)
{
	for (int32_t* value = ioFirst; value < inEnd; ++value)
		ByteSwapLong(value);
	return inEnd;
}

int32_t* ByteSwapLongsTo(int32_t* ioFirst, int32_t inIndex)
{
	return ByteSwapLongRange(ioFirst, ioFirst + inIndex);
}

int16_t ReadSwappedShort(const void* inValue)
{
	uint16_t value;
	// Copied bytewise, so the address needs no alignment and the source stays unswapped.
	std::memcpy(&value, inValue, sizeof(value));
	return int16_t(SwapShortBytes(value));
}

int32_t ReadSwappedLong(const void* inValue)
{
	uint32_t value;
	std::memcpy(&value, inValue, sizeof(value));
	return int32_t(SwapLongBytes(value));
}

void AddFileKindsFromTypeList(VFileDialogFilter& ioFilter, const VString& inTypes)
{
	std::vector<VString> parts;
	VString part;
	// Runs one step past the end so that the last part is stored without a closing ';'. An empty
	// list yields one empty part, which is skipped below.
	for (VIndex i = 1; i <= inTypes.GetLength() + 1; ++i) {
		if (i > inTypes.GetLength() || inTypes.GetUniChar(i) == ';') {
			parts.push_back(part);
			part.Clear();
		} else {
			part.AppendUniChar(inTypes.GetUniChar(i));
		}
	}
	for (VString type : parts) {
		if (type.IsEmpty() || type == "*" || type == ".*" || type == "*.*")
			continue;
		// The replacement has three characters, so it bypasses the four-character lookup and is
		// found as an extension.
		if (type == "TEXT")
			type = "txt";
		VString extension = type;
		if (extension.GetUniChar(1) == '.')
			extension.Remove(1, 1);
		VFileKind kind;
		bool found = (type.GetLength() == 4 && VFileKindManager::FindFirstFileKindMatchingWithOsKind(type, kind))
			|| VFileKindManager::FindFirstFileKindMatchingWithExtension(extension, kind)
			|| VFileKindManager::FindFileKindWithIdentifier(type, kind);
		if (found) {
			(void)ioFilter.AddFileKind(kind);
		} else {
			// An unknown "abcde" is added under its full name with the extension "abc".
			VString shortExtension = extension;
			if (shortExtension.GetLength() > 3)
				shortExtension.Truncate(3);
			ioFilter.AddTransientFileKind(type, shortExtension);
		}
	}
}
