#pragma once

// The language's tagged value: a fixed 260-byte cell, the kind byte at offset 0 and the
// payload from offset 2 at fixed offsets, read directly by other code. Fields stand
// unaligned, so they are reached through CellGet and CellSet. With 8-byte pointers the
// payload places are:
//   text handle (2):        length 16 bits at 2, handle at 4
//   BLOB (30):              size 32 bits at 2, handle at 6
//   arrays (13-22, 26, 31, 32, 34, 39, 41): count 32 bits at 2, handle at 6, current
//                           element 16 bits at 14; a two-dimensional row is the first
//                           16 bytes of a cell
//   picture, pointer record, object, pointer, collection (10, 23, 38, 40, 42): pointer at 2
//   Unicode text (33):      the 20-byte inline string record at 2
// The cell owns its handles, pictures and references; only these operations free them.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <algorithm>
#include <cstring>

using ulmo::uBYTE;

enum LanguageValueKind : uBYTE {
	lkPascalText = 0,
	lkReal = 1,
	lkTextHandle = 2,
	lkLegacyPicture = 3,
	lkDate = 4,
	lkUndefined = 5,
	lkBoolean = 6,
	lkInteger = 8,
	lkLongInteger = 9,
	lkPicture = 10,
	lkTime = 11,
	lkTwoDimArray = 13,
	lkRealArray = 14,
	lkIntegerArray = 15,
	lkLongArray = 16,
	lkDateArray = 17,
	lkTextArray = 18,
	lkPictureArray = 19,
	lkPointerRecordArray = 20,
	lkFixedTextArray = 21,
	lkBooleanArray = 22,
	lkPointerRecord = 23,
	lkFixedPascalText = 24,
	lkInt64 = 25,
	lkInt64Array = 26,
	lkBlob = 30,
	lkBlobArray = 31,
	lkTimeArray = 32,
	lkUnicodeText = 33,
	lkUnicodeTextArray = 34,
	lkReservedReal = 35,
	lkObject = 38,
	lkObjectArray = 39,
	lkPointer = 40,
	lkPointerArray = 41,
	lkCollection = 42,
	lkNull = 255
};

struct LanguageValue {
	uBYTE fKind;
	// How a parameter cell was passed (kPassLiteral, kPassReference, kPassWritableTemporary);
	// on a method's own parameter, not 0 when it is typed; 0 on any other cell.
	uBYTE fMode;
	uBYTE fPayload[258];
};
static_assert(sizeof(LanguageValue) == 260);

// Payload offsets, from the start of the cell.
constexpr int kValueOffset = 2; // a number, time or date number; a boolean is fPayload[0]
constexpr int kTextLengthOffset = 2;
constexpr int kTextHandleOffset = 4;
constexpr int kBlobSizeOffset = 2;
constexpr int kBlobHandleOffset = 6;
constexpr int kArrayCountOffset = 2;
constexpr int kArrayHandleOffset = 6;
constexpr int kArrayCurrentOffset = 14; // 32 bits: arrays hold more than 32,767 elements
// A two-dimensional array's row: an array cell up to its current element.
constexpr int kArrayRowSize = 18;
constexpr int kReferenceOffset = 2;
constexpr int kFixedWidthOffset = 2;
constexpr int kFixedTextOffset = 4;
constexpr int kInlineStringOffset = 2;
constexpr int kDateDayOffset = 2;
constexpr int kDateMonthOffset = 4;
constexpr int kDateYearOffset = 6;

// Result codes of value and array operations.
constexpr int32_t kLvOK = 0;
constexpr int32_t kLvWrongKind = -2;
constexpr int32_t kLvNoMemory = -3;
constexpr int32_t kLvConversionFailed = -4;
constexpr int32_t kLvBadSize = -5;
constexpr int32_t kLvOutOfRange = -7;
constexpr int32_t kLvEmptyReplacement = -8;

template <class T>
inline T CellGet(const void* inCell, int inOffset)
{
	T v;
	std::memcpy(&v, static_cast<const uBYTE*>(inCell) + inOffset, sizeof(T));
	return v;
}

template <class T>
inline void CellSet(void* ioCell, int inOffset, T inValue)
{
	std::memcpy(static_cast<uBYTE*>(ioCell) + inOffset, &inValue, sizeof(T));
}

inline uBYTE* CellBytes(LanguageValue& ioCell) { return reinterpret_cast<uBYTE*>(&ioCell); }
inline const uBYTE* CellBytes(const LanguageValue& inCell) { return reinterpret_cast<const uBYTE*>(&inCell); }

// Typed payload access.
inline MemHandle GetCellHandle(const LanguageValue& inCell, int inOffset) { return CellGet<MemHandle>(&inCell, inOffset); }
inline void SetCellHandle(LanguageValue& ioCell, int inOffset, MemHandle inHandle) { CellSet<MemHandle>(&ioCell, inOffset, inHandle); }
inline int32_t GetArrayCount(const LanguageValue& inCell) { return CellGet<int32_t>(&inCell, kArrayCountOffset); }
inline void SetArrayCount(LanguageValue& ioCell, int32_t inCount) { CellSet<int32_t>(&ioCell, kArrayCountOffset, inCount); }
inline MemHandle GetArrayHandle(const LanguageValue& inCell) { return GetCellHandle(inCell, kArrayHandleOffset); }
inline void SetArrayHandle(LanguageValue& ioCell, MemHandle inHandle) { SetCellHandle(ioCell, kArrayHandleOffset, inHandle); }
inline int32_t GetArrayCurrent(const LanguageValue& inCell) { return CellGet<int32_t>(&inCell, kArrayCurrentOffset); }
inline void SetArrayCurrent(LanguageValue& ioCell, int32_t inCurrent) { CellSet<int32_t>(&ioCell, kArrayCurrentOffset, inCurrent); }
inline ulmo::IRefCountable* GetCellReference(const LanguageValue& inCell) { return CellGet<ulmo::IRefCountable*>(&inCell, kReferenceOffset); }
inline void SetCellReference(LanguageValue& ioCell, ulmo::IRefCountable* inObject) { CellSet<ulmo::IRefCountable*>(&ioCell, kReferenceOffset, inObject); }
inline void* GetCellPointer(const LanguageValue& inCell) { return CellGet<void*>(&inCell, kReferenceOffset); }
inline void SetCellPointer(LanguageValue& ioCell, void* inPointer) { CellSet<void*>(&ioCell, kReferenceOffset, inPointer); }

// Kind groups.
bool IsTextKind(uBYTE inKind);
bool IsNumericKind(uBYTE inKind);
bool IsRealKind(uBYTE inKind);
bool IsArrayKind(uBYTE inKind);
inline bool IsTextArrayKind(uBYTE inKind) { return inKind == lkTextArray || inKind == lkFixedTextArray || inKind == lkUnicodeTextArray; }
inline bool IsArrayValue(const LanguageValue& inCell) { return IsArrayKind(inCell.fKind); }
// Kinds whose cell holds the whole value: nothing to free, a plain copy is a deep one.
[[gnu::always_inline]] inline bool IsValueInCellKind(uBYTE inKind)
{
	switch (inKind) {
		case lkReal:
		case lkDate:
		case lkUndefined:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkInt64: return true;
		default: return false;
	}
}

// Makes an empty value of a kind; answers the result of making an array (0, -3, -5), else 0.
int32_t InitLanguageValue(uBYTE inKind, int32_t inExtra, LanguageValue& outCell);
// Frees what the cell owns and leaves its bytes; the cell must then be cleared or overwritten.
void FreeLanguageValueContents(LanguageValue& ioCell);
// Frees what the cell owns and leaves it undefined (kind 5).
void ClearLanguageValue(LanguageValue& ioCell);
// Moves a value: the destination takes the source's storage; free only one of the two.
void CopyLanguageValue(const LanguageValue& inSource, LanguageValue& outDest);
// Makes the destination an independent value equal to the source.
bool AssignLanguageValue(const LanguageValue& inSource, LanguageValue& ioDest);
bool AssignLanguageValueSameKind(const LanguageValue& inSource, LanguageValue& ioDest);
// Empties the value, keeping its kind.
void ResetLanguageValue(LanguageValue& ioCell);
bool LanguageValuesShareStorage(const LanguageValue& inA, const LanguageValue& inB);
int32_t GetLanguageValueAsLong(const LanguageValue& inCell);
// Gives each Unicode text of the value a buffer of its own; false when memory ran out.
bool UnshareLanguageValueStrings(LanguageValue& ioCell);
// Clears cells 0 to *ioLastIndex of a handle of cells, disposes it and resets both variables.
void FreeLanguageValueList(MemHandle* ioHandle, int32_t* ioLastIndex);
// Grows a handle to hold at least inSize bytes, rounding up so appends resize rarely.
int16_t GrowMemHandle(MemHandle inHandle, int32_t inSize);
// The multiple GrowMemHandle rounds a size of inSize bytes up to.
constexpr int32_t GrowthStep(int32_t inSize) { return inSize < 512 ? 64 : (inSize > 102399 ? 8192 : 1024); }
// Duplicates a kind 2 payload (16-bit length, then handle) at inSource into outDest.
bool DuplicateTextHandle(const void* inSource, void* outDest);
// Makes *ioDest hold a copy of the source's bytes (disposed for an empty source).
bool CopyHandleContents(MemHandle inSource, MemHandle* ioDest);

// RAII holder for a cell on the stack: starts undefined, cleared on destruction.
class StLanguageValue {
public:
	StLanguageValue() { fCell.fKind = lkUndefined; }
	~StLanguageValue() { ClearLanguageValue(fCell); }
	StLanguageValue(const StLanguageValue&) = delete;
	StLanguageValue& operator=(const StLanguageValue&) = delete;
	LanguageValue& operator*() { return fCell; }
	LanguageValue* operator->() { return &fCell; }
	LanguageValue& Get() { return fCell; }

private:
	LanguageValue fCell;
};
