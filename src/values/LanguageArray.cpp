/*
 * Keeps each language array in one resizable memory handle and makes, grows, shrinks, checks and
 * measures it. An array of N elements has N + 1 slots, because element 0 exists beside 1 to N, and
 * the sizes and moves here count it. Booleans are packed bits, fixed texts follow a 16-bit stride,
 * and the other kinds are plain fixed-size elements. Inserting and deleting try a short path at
 * the array's end before the general one that moves the tail. Storage owned by elements must be
 * released before their bytes are overwritten, and addresses fetched again after a handle changes
 * size.
 */
#include "values/LanguageArray.h"
#include "values/LanguageArrayAppend.h"

#include "values/ValueHelpers.h"
#include "runtime/memory/MemHandleRooms.h"
#include "platform/base/VInlineString.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

constexpr int32_t kFixedTextHeader = 2; // the 16-bit stride before the slots

// Room for bits 0 to inCount in whole 16-bit units: 15 elements need 16 bits and take 2 bytes,
// while 16 elements need 17 bits and take 4.
int32_t BooleanBytesForCount(int32_t inCount)
{
	return 2 * ((inCount + 16) / 16);
}

// Moves inCount bits from bit inFrom to bit inTo, the ranges overlapping or not, as memmove
// moves bytes: the destination's whole bytes are written at once, the bits of its partial
// bytes at both ends one by one, in the order that reads every source bit before it is
// overwritten.
void MoveBits(uBYTE* ioBits, int32_t inFrom, int32_t inTo, int32_t inCount)
{
	if (inCount <= 0 || inFrom == inTo)
		return;
	// Moving 20 bits from 3 to 5 gives end 25, firstWhole 1, endWhole 3 and shift -2: bit 24 goes
	// first, then bytes 2 and 1, then bits 7 down to 5. The sums are 64-bit so that ranges near
	// the 32-bit limit do not overflow.
	const int64_t end = int64_t(inTo) + inCount;
	const int64_t firstWhole = (int64_t(inTo) + 7) / 8;
	const int64_t endWhole = end / 8;
	const int64_t shift = int64_t(inFrom) - inTo;
	auto moveBit = [&](int64_t inDest) { PutBit(ioBits, int32_t(inDest), TestBit(ioBits, int32_t(inDest + shift))); };
	// The 8 source bits of destination byte inByte, all inside the source range.
	auto sourceByte = [&](int64_t inByte) {
		const int64_t bit = inByte * 8 + shift;
		const int64_t at = bit >> 3;
		const int offset = int(bit & 7);
		// An unaligned source spans two bytes. With shift -2, destination byte 2 starts at source
		// bit 14, so the top 2 bits of byte 1 become its low bits and the low 6 bits of byte 2
		// fill the rest. An aligned source must not read the next byte, which may lie past the
		// range.
		return offset == 0 ? ioBits[at] : uBYTE((ioBits[at] >> offset) | (ioBits[at + 1] << (8 - offset)));
	};
	const bool up = inTo > inFrom;
	// No whole destination byte lies in the range, as when 4 bits move to bit 2 (firstWhole 1,
	// endWhole 0), so the bits go singly, the last one first when moving up.
	if (firstWhole >= endWhole) {
		for (int64_t i = 0; i < inCount; ++i)
			moveBit(up ? end - 1 - i : inTo + i);
		return;
	}
	// The 64 source bits of destination bytes inByte to inByte + 7, all inside the source range
	// (bit n of the array is bit n % 8 of byte n / 8: a little-endian word holds them in order).
	auto sourceWord = [&](int64_t inByte) {
		const int64_t bit = inByte * 8 + shift;
		const int64_t at = bit >> 3;
		const int offset = int(bit & 7);
		uint64_t word;
		std::memcpy(&word, ioBits + at, sizeof word);
		// Offset 0 is kept apart because shifting a 64-bit word by 64 is undefined, and because
		// the ninth byte then holds nothing that is needed.
		return offset == 0 ? word : (word >> offset) | (uint64_t(ioBits[at + 8]) << (64 - offset));
	};
	auto putWord = [&](int64_t inByte, uint64_t inWord) { std::memcpy(ioBits + inByte, &inWord, sizeof inWord); };
	constexpr bool kWords = std::endian::native == std::endian::little;
	if (up) {
		for (int64_t d = end - 1; d >= endWhole * 8; --d)
			moveBit(d);
		// From the top down: each word's source lies below what was written before it.
		int64_t k = endWhole;
		if (kWords)
			for (; k - 8 >= firstWhole; k -= 8)
				putWord(k - 8, sourceWord(k - 8));
		while (k > firstWhole) {
			--k;
			ioBits[k] = sourceByte(k);
		}
		for (int64_t d = firstWhole * 8 - 1; d >= inTo; --d)
			moveBit(d);
	} else {
		// Moving down, the source lies above the destination, so the work runs from the lowest bit
		// up: leading bits, words, leftover bytes, trailing bits. Reversing this would overwrite
		// source bits not yet read.
		for (int64_t d = inTo; d < firstWhole * 8; ++d)
			moveBit(d);
		int64_t k = firstWhole;
		if (kWords)
			for (; k + 8 <= endWhole; k += 8)
				putWord(k, sourceWord(k));
		for (; k < endWhole; ++k)
			ioBits[k] = sourceByte(k);
		for (int64_t d = endWhole * 8; d < end; ++d)
			moveBit(d);
	}
}

// Clears inCount bits from bit inFrom.
void ClearBits(uBYTE* ioBits, int32_t inFrom, int32_t inCount)
{
	// Single bits up to a byte boundary, whole bytes at once, then the remaining bits. Clearing 12
	// bits from bit 5 does bits 5 to 7, byte 1, then bit 16, and leaves the neighbours in the
	// shared bytes alone.
	int64_t bit = inFrom;
	const int64_t end = int64_t(inFrom) + inCount;
	for (; bit < end && bit % 8 != 0; ++bit)
		PutBit(ioBits, int32_t(bit), false);
	if (const int64_t whole = (end - bit) / 8; whole > 0) {
		std::memset(ioBits + bit / 8, 0, size_t(whole));
		bit += whole * 8;
	}
	for (; bit < end; ++bit)
		PutBit(ioBits, int32_t(bit), false);
}

// Header bytes and element size of an array kind's handle.
void GetLayout(const LanguageValue& inArray, int32_t* outHeader, int32_t* outElement)
{
	// The element size of a fixed text array is read from its own handle, so the handle must
	// already carry its stride. Booleans have no size in bytes, and callers deal with them before
	// asking for a layout.
	if (inArray.fKind == lkFixedTextArray) {
		*outHeader = kFixedTextHeader;
		*outElement = GetFixedTextStride(inArray);
	} else {
		*outHeader = 0;
		*outElement = GetArrayElementSize(inArray.fKind);
	}
}

// Makes a gap of inCount zero elements at inPosition (1 to N + 1) in a handle of
// fixed-size elements; N grows by inCount.
int32_t InsertArrayGap(LanguageValue& ioArray, int32_t inHeader, int32_t inElement, int32_t inPosition, int32_t inCount)
{
	MemHandle h = GetArrayHandle(ioArray);
	int32_t count = GetArrayCount(ioArray);
	// The extra 1 is element 0: with 4-byte elements, count 3 and 2 inserted, the total is 4 * 6 =
	// 24 bytes. It is computed in 64 bits so that a size beyond a handle's 32-bit range is refused
	// instead of wrapping.
	int64_t total = int64_t(inHeader) + int64_t(inElement) * (int64_t(count) + inCount + 1);
	if (total > std::numeric_limits<int32_t>::max() || !h)
		return kLvNoMemory;
	// An empty array filled with several elements at once gets exactly the size it needs. Other
	// growth goes through GrowMemHandle, whose spare room serves later inserts.
	if (count == 0 && inCount > 1) {
		if (SetMemHandleSize(h, int32_t(total)) != 0)
			return kLvNoMemory;
	} else if (GetMemHandleSizeInLine(h) >= total) {
		LastMemError = 0; // the room an earlier growth left, as GrowMemHandle finds it
	} else if (GrowMemHandle(h, int32_t(total)) != 0) {
		return kLvNoMemory;
	}
	if (inPosition > count + 1)
		inPosition = count + 1;
	// The base is taken only now, since resizing may have moved the block.
	uBYTE* base = reinterpret_cast<uBYTE*>(*h) + inHeader;
	if (inPosition <= count) // nothing follows an append
		std::memmove(base + size_t(inPosition + inCount) * inElement, base + size_t(inPosition) * inElement, size_t(count + 1 - inPosition) * inElement);
	uBYTE* gap = base + size_t(inPosition) * inElement;
	// One number, the usual insert, zeroed in place.
	if (inCount == 1 && inElement == 8)
		CellSet<uint64_t>(gap, 0, 0);
	else if (inCount == 1 && inElement == 4)
		CellSet<uint32_t>(gap, 0, 0);
	else
		std::memset(gap, 0, size_t(inCount) * inElement);
	SetArrayCount(ioArray, count + inCount);
	return kLvOK;
}

// Closes the gap by moving the tail down, then shrinks the handle. It only moves bytes, so
// whatever the removed elements own must be released beforehand. With count 5, removing 2 at
// position 2 moves elements 4 and 5 to slots 2 and 3. A count reaching past the end is cut to what
// remains.
int32_t RemoveArrayRange(LanguageValue& ioArray, int32_t inHeader, int32_t inElement, int32_t inPosition, int32_t inCount)
{
	MemHandle h = GetArrayHandle(ioArray);
	int32_t count = GetArrayCount(ioArray);
	if (inPosition > count)
		return kLvOutOfRange;
	if (inCount > count - inPosition + 1)
		inCount = count - inPosition + 1;
	uBYTE* base = reinterpret_cast<uBYTE*>(*h) + inHeader;
	std::memmove(base + size_t(inPosition) * inElement, base + size_t(inPosition + inCount) * inElement, size_t(count + 1 - inPosition - inCount) * inElement);
	count -= inCount;
	SetArrayCount(ioArray, count);
	(void)SetMemHandleSize(h, inHeader + inElement * (count + 1)); // shrinking never fails
	return kLvOK;
}

} // namespace

// Answers 0 for booleans, which are bits, for fixed texts, whose size varies with the array, and
// for kinds that are not arrays. Callers use that 0 to tell plain fixed-size elements from the
// rest.
int32_t GetArrayElementSize(uBYTE inArrayKind)
{
	switch (inArrayKind) {
		case lkTwoDimArray: return kArrayRowSize;
		case lkRealArray: return 8;
		case lkIntegerArray: return 2;
		case lkLongArray: return 4;
		case lkDateArray: return 6;
		case lkTextArray: return kTextElementSize;
		case lkPictureArray: return 8;
		case lkPointerRecordArray: return 42;
		case lkInt64Array: return 8;
		case lkBlobArray: return kBlobElementSize;
		case lkTimeArray: return 4;
		case lkUnicodeTextArray: return VInlineString::kSize;
		case lkObjectArray: return kReferenceElementSize;
		case lkPointerArray: return kReferenceElementSize;
		default: return 0;
	}
}

// Answers 0 when the value is no fixed text array or its handle is too short to hold a stride.
int32_t GetFixedTextStride(const LanguageValue& inArray)
{
	MemHandle h = GetArrayHandle(inArray);
	if (inArray.fKind != lkFixedTextArray || !h || GetMemHandleSize(h) < kFixedTextHeader)
		return 0;
	return CellGet<int16_t>(*h, 0);
}

// The bytes needed for elements 0 to inCount, which can be fewer than the handle has. A fixed text
// array of 3 elements with stride 12 needs 2 + 12 * 4 = 50. The 64-bit result lets callers compare
// it with the 32-bit limit before allocating.
int64_t GetArrayHandleBytes(uBYTE inArrayKind, int32_t inStride, int32_t inCount)
{
	if (inArrayKind == lkBooleanArray)
		return BooleanBytesForCount(inCount);
	if (inArrayKind == lkFixedTextArray)
		return kFixedTextHeader + int64_t(inStride) * (int64_t(inCount) + 1);
	return int64_t(GetArrayElementSize(inArrayKind)) * (int64_t(inCount) + 1);
}

// The index is not checked against the count. For a boolean array the answer is the byte that
// contains the bit, so the caller still has to pick bit inIndex % 8. The address holds only until
// the handle is resized.
uBYTE* GetArrayElementAddress(const LanguageValue& inArray, int32_t inIndex)
{
	MemHandle h = GetArrayHandle(inArray);
	if (!h)
		return nullptr;
	auto* base = reinterpret_cast<uBYTE*>(*h);
	switch (inArray.fKind) {
		case lkFixedTextArray: return base + kFixedTextHeader + size_t(inIndex) * GetFixedTextStride(inArray);
		case lkBooleanArray: return base + inIndex / 8;
		default: return base + size_t(inIndex) * GetArrayElementSize(inArray.fKind);
	}
}

// --- Making and describing

int32_t MakeLanguageArrayValue(LanguageValue& outCell, uBYTE inKind, int32_t inWidth, int32_t inCount)
{
	// The cell is overwritten without releasing what it held, so it must own nothing on entry.
	// Pointer record arrays are made as pointer arrays, and two-dimensional ones are refused
	// because they need a row 0, which NewTwoDimArrayValue gives them. Every failure leaves the
	// cell undefined.
	if (inKind == lkPointerRecordArray)
		inKind = lkPointerArray;
	if (!IsArrayKind(inKind) || inKind == lkTwoDimArray) {
		outCell.fKind = lkUndefined;
		return kLvWrongKind;
	}
	if (inCount < 0 || (inKind == lkFixedTextArray && (inWidth < 1 || inWidth > 255))) {
		outCell.fKind = lkUndefined;
		return kLvBadSize;
	}
	int32_t stride = inKind == lkFixedTextArray ? FixedTextStrideForWidth(inWidth) : 0;
	int64_t bytes = GetArrayHandleBytes(inKind, stride, inCount);
	// Small boolean arrays start with at least 4 bytes, a floor that CompactLanguageArray also
	// respects.
	if (inKind == lkBooleanArray && bytes < 4)
		bytes = 4;
	if (bytes > std::numeric_limits<int32_t>::max()) {
		outCell.fKind = lkUndefined;
		return kLvNoMemory;
	}
	MemHandle h = NewMemHandleFilled(int32_t(bytes), 0);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		outCell.fKind = lkUndefined;
		return kLvNoMemory;
	}
	// The stride has to be in the handle before an element address can be computed, since
	// GetArrayElementAddress reads it from there.
	if (inKind == lkFixedTextArray)
		CellSet<int16_t>(*h, 0, int16_t(stride));
	outCell.fKind = inKind;
	SetArrayCount(outCell, inCount);
	SetArrayHandle(outCell, h);
	SetArrayCurrent(outCell, 0);
	if (inKind == lkUnicodeTextArray)
		VInlineString::InitEmpty(*h);
	return kLvOK;
}

int32_t InitStringArrayValue(LanguageValue& outCell, int32_t inCount)
{
	return MakeLanguageArrayValue(outCell, lkUnicodeTextArray, 0, inCount);
}

// Makes an array without rows whose element 0 is an empty array of the row kind. That row is the
// model from which later insertions take their kind, width and element count, so it is made first
// and its errors are passed on.
int32_t NewTwoDimArrayValue(LanguageValue& outCell, uBYTE inRowKind, int32_t inWidth)
{
	LanguageValue row;
	int32_t err = MakeLanguageArrayValue(row, inRowKind, inWidth, 0);
	if (err != kLvOK) {
		outCell.fKind = lkUndefined;
		return err;
	}
	MemHandle h = NewMemHandleFilled(kArrayRowSize, 0);
	if (!h) {
		// The row is not yet stored anywhere, so it has to be released here or its handle would
		// leak.
		ClearLanguageValue(row);
		outCell.fKind = lkUndefined;
		return kLvNoMemory;
	}
	StoreRow(row, reinterpret_cast<uBYTE*>(*h));
	outCell.fKind = lkTwoDimArray;
	SetArrayCount(outCell, 0);
	SetArrayHandle(outCell, h);
	SetArrayCurrent(outCell, 0);
	return kLvOK;
}

int32_t GetLanguageArraySize(const LanguageValue& inCell)
{
	return IsArrayKind(inCell.fKind) ? GetArrayCount(inCell) : 0;
}

bool GetArrayCountAndCurrent(const LanguageValue& inCell, int32_t* outCount, int32_t* outCurrent)
{
	if (!IsArrayKind(inCell.fKind))
		return false;
	*outCount = GetArrayCount(inCell);
	*outCurrent = GetArrayCurrent(inCell);
	return true;
}

int32_t GetArrayCurrentElement(const LanguageValue& inCell)
{
	return IsArrayKind(inCell.fKind) ? GetArrayCurrent(inCell) : 0;
}

void SetArrayCurrentElement(LanguageValue& ioCell, int32_t inCurrent)
{
	if (IsArrayKind(ioCell.fKind))
		SetArrayCurrent(ioCell, inCurrent);
}

// For kinds 0, 21 and 24 the width decides: 0 or less gives a text array, 20 gives a fixed text
// array. An unknown kind answers false and leaves outArrayKind untouched.
bool GetArrayKindForValueKind(uBYTE inKind, int32_t inWidth, uBYTE* outArrayKind)
{
	uBYTE kind;
	switch (inKind) {
		case 0:
		case 21:
		case 24: kind = inWidth <= 0 ? lkTextArray : lkFixedTextArray; break;
		case 1:
		case 14:
		case 35: kind = lkRealArray; break;
		case 2:
		case 18: kind = lkTextArray; break;
		case 3:
		case 10:
		case 19: kind = lkPictureArray; break;
		case 4:
		case 17: kind = lkDateArray; break;
		case 6:
		case 22: kind = lkBooleanArray; break;
		case 8:
		case 15: kind = lkIntegerArray; break;
		case 9:
		case 16: kind = lkLongArray; break;
		case 11:
		case 32: kind = lkTimeArray; break;
		case 20:
		case 23:
		case 40:
		case 41: kind = lkPointerArray; break;
		case 25:
		case 26: kind = lkInt64Array; break;
		case 30:
		case 31: kind = lkBlobArray; break;
		case 33:
		case 34: kind = lkUnicodeTextArray; break;
		case 38:
		case 39: kind = lkObjectArray; break;
		default: return false;
	}
	*outArrayKind = kind;
	return true;
}

uBYTE GetElementKindForArrayKind(uBYTE inArrayKind)
{
	switch (inArrayKind) {
		case lkTwoDimArray: return lkTwoDimArray;
		case lkRealArray: return lkReal;
		case lkIntegerArray: return lkInteger;
		case lkLongArray: return lkLongInteger;
		case lkDateArray: return lkDate;
		case lkTextArray: return lkTextHandle;
		case lkPictureArray: return lkPicture;
		case lkPointerRecordArray: return lkPointer;
		case lkFixedTextArray: return lkFixedPascalText;
		case lkBooleanArray: return lkBoolean;
		case lkInt64Array: return lkInt64;
		case lkBlobArray: return lkBlob;
		case lkTimeArray: return lkTime;
		case lkUnicodeTextArray: return lkUnicodeText;
		case lkObjectArray: return lkObject;
		case lkPointerArray: return lkPointer;
		default: return lkUndefined;
	}
}

// Tells whether values of a kind may go into an array, with numbers interchangeable among
// themselves and texts likewise. Long and time arrays also take times. A two-dimensional array
// accepts nothing here, which is why ResizeLanguageArrayValue skips this test for it.
bool ArrayAcceptsValueKind(uBYTE inArrayKind, uBYTE inValueKind)
{
	auto numeric = [](uBYTE k) { return k == lkReal || k == lkInteger || k == lkLongInteger || k == lkInt64; };
	auto text = [](uBYTE k) { return k == lkPascalText || k == lkTextHandle || k == lkFixedPascalText || k == lkUnicodeText; };
	switch (inArrayKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkInt64Array: return numeric(inValueKind);
		case lkLongArray:
		case lkTimeArray: return numeric(inValueKind) || inValueKind == lkTime;
		case lkDateArray: return inValueKind == lkDate;
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray: return text(inValueKind);
		case lkPictureArray: return inValueKind == lkLegacyPicture || inValueKind == lkPicture || inValueKind == lkBlob;
		case lkPointerRecordArray:
		case lkPointerArray: return inValueKind == lkPointerRecord || inValueKind == lkPointer;
		case lkBooleanArray: return inValueKind == lkBoolean;
		case lkBlobArray: return inValueKind == lkBlob;
		case lkObjectArray: return inValueKind == lkObject;
		default: return false;
	}
}

// The length is 0 for kinds without a fixed limit. For a fixed text array it is one less than the
// stride, so a stride of 22 answers 21.
uBYTE GetValueKindAndMaxLength(const LanguageValue& inCell, int32_t* outMaxLength)
{
	switch (inCell.fKind) {
		case lkPascalText: *outMaxLength = 255; break;
		case lkFixedTextArray: *outMaxLength = GetFixedTextStride(inCell) - 1; break;
		case lkFixedPascalText: *outMaxLength = CellGet<int16_t>(&inCell, kFixedWidthOffset); break;
		default: *outMaxLength = 0; break;
	}
	return inCell.fKind;
}

// --- Storage of elements

namespace {

// Whether elements of the kind hold storage of their own (texts, pictures, blobs, references,
// rows): plain elements own nothing.
bool ElementsOwnStorage(uBYTE inArrayKind)
{
	switch (inArrayKind) {
		case lkTextArray:
		case lkPictureArray:
		case lkBlobArray:
		case lkUnicodeTextArray:
		case lkObjectArray:
		case lkPointerArray:
		case lkTwoDimArray: return true;
		default: return false;
	}
}

} // namespace

// Releases what the elements own but leaves the slots and the count as they are, so the caller
// must then remove or refill them. Element 0 is included when the range starts at 0.
void FreeArrayElementsStorage(LanguageValue& ioArray, int32_t inFirst, int32_t inCount)
{
	MemHandle h = GetArrayHandle(ioArray);
	if (!h || inCount <= 0)
		return;
	uBYTE kind = ioArray.fKind;
	if (!ElementsOwnStorage(kind))
		return;
	int32_t size = GetArrayElementSize(kind);
	if (size == 0)
		return;
	// Never beyond the handle, whatever the count says.
	int32_t available = GetMemHandleSize(h) / size;
	// The sum is 64-bit so that a huge count cannot wrap. A negative start is skipped, not
	// shifted: first -2 with count 5 gives last 3 and releases elements 0 to 2.
	int32_t last = std::min<int64_t>(int64_t(inFirst) + inCount, available);
	if (kind == lkUnicodeTextArray) {
		// The buffers go in the elements' order, which after a sort is no order in memory: the
		// buffer a few elements on is fetched meanwhile, its count at hand when it is reached.
		constexpr int32_t kAhead = 8;
		uBYTE* const elements = reinterpret_cast<uBYTE*>(*h);
		for (int32_t i = std::max(inFirst, 0); i < last; ++i) {
			if (i + kAhead < last)
				if (const UniChar* ahead = VInlineString::GetBuffer(elements + size_t(i + kAhead) * size))
					__builtin_prefetch(VString::BufferHeader(ahead), 1);
			VInlineString::Release(elements + size_t(i) * size);
		}
		return;
	}
	for (int32_t i = std::max(inFirst, 0); i < last; ++i) {
		uBYTE* element = reinterpret_cast<uBYTE*>(*h) + size_t(i) * size;
		switch (kind) {
			case lkTextArray:
				DisposeMemHandle(CellGet<MemHandle>(element, 2));
				// The slot is emptied after its storage goes, here and in the cases below, so that
				// a second release of the same element finds nothing.
				CellSet<MemHandle>(element, 2, nullptr);
				break;
			case lkPictureArray:
				delete CellGet<VPicture*>(element, 0);
				CellSet<VPicture*>(element, 0, nullptr);
				break;
			case lkBlobArray:
				DisposeMemHandle(CellGet<MemHandle>(element, 4));
				CellSet<MemHandle>(element, 4, nullptr);
				break;
			case lkObjectArray:
			case lkPointerArray:
				if (IRefCountable* object = CellGet<IRefCountable*>(element, 0))
					object->Release();
				CellSet<IRefCountable*>(element, 0, nullptr);
				break;
			case lkTwoDimArray: {
				LanguageValue row;
				// A row is unpacked into a value so that clearing it also releases what its own
				// elements hold, then the cleared value is written back over the slot.
				LoadRow(element, row);
				ClearLanguageValue(row);
				StoreRow(row, element);
				break;
			}
			default:
				return; // plain elements own nothing
		}
	}
}

// --- Inserting, deleting, resizing

namespace {

int32_t InsertElementsOtherwise(LanguageValue& ioArray, int32_t inPosition, int32_t inCount);
int32_t DeleteElementsOtherwise(LanguageValue& ioArray, int32_t inPosition, int32_t inCount);

} // namespace

int32_t InsertLanguageArrayElements(LanguageValue& ioArray, int32_t inPosition, int32_t inCount)
{
	// One number or text after the last, in the room an earlier growth left: the usual append.
	if (inCount == 1 && AppendElementInRoom(ioArray, inPosition))
		return kLvOK;
	return InsertElementsOtherwise(ioArray, inPosition, inCount);
}

namespace {

// InsertLanguageArrayElements past its append in the room.
[[gnu::noinline]] int32_t InsertElementsOtherwise(LanguageValue& ioArray, int32_t inPosition, int32_t inCount)
{
	// One element of another kind after the last, in the room: appended as the numbers are
	// (an element of zeros is the default of every kind of fixed elements but rows, which are
	// made after).
	if (const int32_t element = GetArrayElementSize(ioArray.fKind); element != 0 && inCount == 1 && ioArray.fKind != lkTwoDimArray) {
		const int32_t count = GetArrayCount(ioArray);
		const MemHandle h = GetArrayHandle(ioArray);
		// Room is needed for elements 0 to count plus the new one: with 8-byte elements and count
		// 3, that is 8 * 5 = 40 bytes. Booleans and fixed texts have element size 0 and so never
		// get here.
		if (inPosition > count && h && int64_t(element) * (int64_t(count) + 2) <= GetMemHandleSizeInLine(h)) {
			std::memset(reinterpret_cast<uBYTE*>(*h) + size_t(count + 1) * size_t(element), 0, size_t(element));
			SetArrayCount(ioArray, count + 1);
			LastMemError = 0;
			return kLvOK;
		}
	}
	if (!IsArrayKind(ioArray.fKind))
		return kLvWrongKind;
	if (inCount < 0 || inPosition < 0)
		return kLvBadSize;
	if (inCount == 0)
		return kLvOK;
	MemHandle h = GetArrayHandle(ioArray);
	if (!h)
		return kLvWrongKind;
	int32_t count = GetArrayCount(ioArray);
	// Element 0 always stays first.
	int32_t position = std::clamp(inPosition, 1, count + 1);
	uBYTE kind = ioArray.fKind;
	if (kind == lkBooleanArray) {
		// The margin below the 32-bit limit keeps the rounding in BooleanBytesForCount from
		// overflowing.
		if (int64_t(count) + inCount > std::numeric_limits<int32_t>::max() - 32)
			return kLvNoMemory;
		int32_t total = count + inCount;
		if (GrowMemHandle(h, BooleanBytesForCount(total)) != 0)
			return kLvNoMemory;
		auto* bits = reinterpret_cast<uBYTE*>(*h);
		// Inserting 3 at position 5 of 20 booleans moves bits 5 to 20 up to 8 to 23. Bits 5 to 7
		// still hold old values afterwards, so they are cleared.
		MoveBits(bits, position, position + inCount, count + 1 - position);
		ClearBits(bits, position, inCount);
		SetArrayCount(ioArray, total);
		return kLvOK;
	}
	int32_t header, element;
	GetLayout(ioArray, &header, &element);
	// For fixed-size elements the zeroed gap is already the finished result. Only rows need more,
	// since each must have an array of its own.
	int32_t err = InsertArrayGap(ioArray, header, element, position, inCount);
	if (err != kLvOK || kind != lkTwoDimArray)
		return err;
	// New rows are arrays like row 0: same kind, width and element count.
	LanguageValue row0;
	// The model row is only borrowed: row 0 in the array still owns the handle, so this copy must
	// not be cleared.
	LoadRow(GetArrayElementAddress(ioArray, 0), row0);
	int32_t width = row0.fKind == lkFixedTextArray ? GetFixedTextStride(row0) - 1 : 0;
	for (int32_t i = 0; i < inCount; ++i) {
		LanguageValue row;
		int32_t made = MakeLanguageArrayValue(row, row0.fKind, width, GetArrayCount(row0));
		if (made != kLvOK) {
			// Undoes a partial insertion: the i rows made so far are released first, while their
			// slots are still in place, then the whole gap is closed, which brings back the former
			// count.
			FreeArrayElementsStorage(ioArray, position, i);
			RemoveArrayRange(ioArray, header, element, position, inCount);
			return made;
		}
		StoreRow(row, GetArrayElementAddress(ioArray, position + i));
	}
	return kLvOK;
}

} // namespace

int32_t DeleteLanguageArrayElements(LanguageValue& ioArray, int32_t inPosition, int32_t inCount)
{
	// The last number alone, the usual removal one by one: nothing moves, and the handle is
	// shrunk only when more is left over than a growth to that size would leave
	// (GrowMemHandle's step), once in a while. Any other removal shrinks it to fit.
	if (const int32_t size = NumberElementSize(ioArray.fKind); size != 0 && inCount == 1) {
		const int32_t count = GetArrayCount(ioArray);
		const MemHandle h = GetArrayHandle(ioArray);
		if (inPosition == count && count > 0 && h) {
			SetArrayCount(ioArray, count - 1);
			// Elements 0 to count - 1 remain, which is count slots: removing the last of 100
			// 8-byte numbers leaves 800 bytes in use.
			const int32_t needed = size * count;
			if (GetMemHandleSizeInLine(h) - needed >= GrowthStep(needed))
				(void)SetMemHandleSize(h, needed); // shrinking never fails
			else
				LastMemError = 0;
			return kLvOK;
		}
	}
	return DeleteElementsOtherwise(ioArray, inPosition, inCount);
}

namespace {

// DeleteLanguageArrayElements past its removal of the last number.
[[gnu::noinline]] int32_t DeleteElementsOtherwise(LanguageValue& ioArray, int32_t inPosition, int32_t inCount)
{
	if (!IsArrayKind(ioArray.fKind))
		return kLvWrongKind;
	// Deleting nothing succeeds at any position, even in an empty array, because this comes before
	// the range check. Otherwise position 0 is refused, so element 0 is never deleted.
	if (inCount == 0)
		return kLvOK;
	if (inCount < 0)
		return kLvBadSize;
	int32_t count = GetArrayCount(ioArray);
	if (inPosition <= 0 || inPosition > count || !GetArrayHandle(ioArray))
		return kLvOutOfRange;
	if (inCount > count - inPosition + 1)
		inCount = count - inPosition + 1;
	MemHandle h = GetArrayHandle(ioArray);
	if (ioArray.fKind == lkBooleanArray) {
		auto* bits = reinterpret_cast<uBYTE*>(*h);
		// Deleting 3 at position 5 of 20 booleans moves the 13 bits from 8 to 20 down to 5. Old
		// bits may remain past the new end, which is why an insertion clears its gap.
		MoveBits(bits, inPosition + inCount, inPosition, count + 1 - inPosition - inCount);
		SetArrayCount(ioArray, count - inCount);
		(void)SetMemHandleSize(h, BooleanBytesForCount(count - inCount)); // shrinking never fails
		return kLvOK;
	}
	// This must come before the move, which overwrites the only references to that storage.
	if (ElementsOwnStorage(ioArray.fKind))
		FreeArrayElementsStorage(ioArray, inPosition, inCount);
	int32_t header, element;
	GetLayout(ioArray, &header, &element);
	return RemoveArrayRange(ioArray, header, element, inPosition, inCount);
}

} // namespace

// Sets the element count to inSize, making the array first when the cell is undefined. In an
// existing array element 0 keeps its value, and inWidth plays no part.
int32_t ResizeLanguageArrayValue(LanguageValue& ioCell, uBYTE inKind, int32_t inWidth, int32_t inSize, bool inClearFirst)
{
	if (inSize < 0)
		return kLvBadSize;
	if (ioCell.fKind == lkUndefined) {
		uBYTE arrayKind;
		if (!GetArrayKindForValueKind(inKind, inWidth, &arrayKind))
			return kLvWrongKind;
		return MakeLanguageArrayValue(ioCell, arrayKind, inWidth, inSize);
	}
	if (!IsArrayKind(ioCell.fKind))
		return kLvWrongKind;
	uBYTE valueKind = IsArrayKind(inKind) ? GetElementKindForArrayKind(inKind) : inKind;
	// An array kind has been reduced to its element kind by now, so both forms of inKind get the
	// same test. An undefined kind asks for no particular type and passes.
	if (valueKind != lkUndefined && ioCell.fKind != lkTwoDimArray && !ArrayAcceptsValueKind(ioCell.fKind, valueKind))
		return kLvWrongKind;
	int32_t count = GetArrayCount(ioCell);
	// The old elements go before the new ones are made, so if the insertion then runs out of
	// memory the array stays empty.
	if (inClearFirst) {
		int32_t err = DeleteLanguageArrayElements(ioCell, 1, count);
		if (err != kLvOK && count > 0)
			return err;
		return InsertLanguageArrayElements(ioCell, 1, inSize);
	}
	if (inSize > count)
		return InsertLanguageArrayElements(ioCell, count + 1, inSize - count);
	// Going from 5 elements to 3 deletes 2 at position 4, so the first ones are kept.
	if (inSize < count)
		return DeleteLanguageArrayElements(ioCell, inSize + 1, count - inSize);
	return kLvOK;
}

// Gives back the spare room that growth left, without changing elements or count.
void CompactLanguageArray(LanguageValue& ioCell)
{
	MemHandle h = GetArrayHandle(ioCell);
	if (!IsArrayKind(ioCell.fKind) || !h)
		return;
	int32_t count = GetArrayCount(ioCell);
	if (ioCell.fKind == lkTwoDimArray) {
		for (int32_t i = 0; i <= count; ++i) {
			LanguageValue row;
			LoadRow(GetArrayElementAddress(ioCell, i), row);
			CompactLanguageArray(row);
			// The compacted row is written back so that the slot matches the value after its
			// handle was resized.
			StoreRow(row, GetArrayElementAddress(ioCell, i));
		}
	}
	int64_t bytes = GetArrayHandleBytes(ioCell.fKind, GetFixedTextStride(ioCell), count);
	if (ioCell.fKind == lkBooleanArray && bytes < 4)
		bytes = 4;
	// Only a surplus is acted on, so a boolean handle already below the 4-byte floor is not
	// enlarged.
	if (bytes < GetMemHandleSize(h))
		(void)SetMemHandleSize(h, int32_t(bytes)); // shrinking never fails
}

// --- Checking

int32_t ValidateLanguageArray(const LanguageValue& inCell)
{
	uBYTE kind = inCell.fKind;
	if (!IsArrayKind(kind))
		return kLvWrongKind;
	int32_t count = GetArrayCount(inCell);
	MemHandle h = GetArrayHandle(inCell);
	if (count < 0)
		return kLvBadSize;
	// Even an empty array needs storage for its element 0. Only a two-dimensional array without
	// rows may lack a handle.
	if (!h)
		return (kind == lkTwoDimArray && count == 0) ? kLvOK : kLvBadSize;
	int32_t stride = 0;
	if (kind == lkFixedTextArray) {
		if (GetMemHandleSize(h) < kFixedTextHeader)
			return kLvBadSize;
		stride = GetFixedTextStride(inCell);
		// A stride must be even and lie between 2 and 256, the largest matching the 255-character
		// limit on widths.
		if (stride < 2 || stride > 256 || (stride & 1))
			return kLvBadSize;
	}
	// Spare room is fine, so only a handle too small for elements 0 to count is refused.
	if (GetArrayHandleBytes(kind, stride, count) > GetMemHandleSize(h))
		return kLvBadSize;
	if (kind != lkTwoDimArray)
		return kLvOK;
	uBYTE rowKind = 0;
	for (int32_t i = 0; i <= count; ++i) {
		LanguageValue row;
		LoadRow(GetArrayElementAddress(inCell, i), row);
		if (i == 0)
			rowKind = row.fKind;
		// All rows, row 0 included, must share one kind and be valid themselves. Rows that are
		// two-dimensional are refused, so the recursion goes one level deep at most.
		if (row.fKind != rowKind || rowKind == lkTwoDimArray || ValidateLanguageArray(row) != kLvOK)
			return kLvBadSize;
	}
	return kLvOK;
}

// --- Memory

int64_t GetLanguageValueMemorySize(const LanguageValue& inCell)
{
	// These single values count just the handle they hold. Any other value that is not an array
	// counts 0.
	switch (inCell.fKind) {
		case lkTextHandle: return GetMemHandleSize(GetCellHandle(inCell, kTextHandleOffset));
		case lkPointerRecord: return GetMemHandleSize(GetCellHandle(inCell, kReferenceOffset));
		case lkBlob: return GetMemHandleSize(GetCellHandle(inCell, kBlobHandleOffset));
		default: break;
	}
	MemHandle h = GetArrayHandle(inCell);
	if (!IsArrayKind(inCell.fKind) || !h)
		return 0;
	int64_t total = GetMemHandleSize(h);
	int32_t count = GetArrayCount(inCell);
	// Element 0 is counted too, since it can own storage like the others.
	for (int32_t i = 0; i <= count; ++i) {
		const uBYTE* element = GetArrayElementAddress(inCell, i);
		switch (inCell.fKind) {
			case lkTextArray: total += GetMemHandleSize(CellGet<MemHandle>(element, 2)); break;
			case lkBlobArray: total += GetMemHandleSize(CellGet<MemHandle>(element, 4)); break;
			case lkPictureArray:
				if (auto* picture = CellGet<VPicture*>(element, 0))
					total += int64_t(picture->GetDataSize());
				break;
			case lkTwoDimArray: {
				LanguageValue row;
				LoadRow(element, row);
				total += GetLanguageValueMemorySize(row);
				break;
			}
			// For the remaining kinds the first pass ends the loop, and the answer is the size of
			// the array's own handle.
			default: return total;
		}
	}
	return total;
}
