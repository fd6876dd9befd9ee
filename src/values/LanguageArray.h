#pragma once

// Arrays inside value cells: the count N, one handle of N + 1 elements (element 0 first,
// never counted nor deleted) and the current element. Element layouts by array kind:
//   13 rows (16-byte array cells)   14 double            15 int16         16 int32
//   17 day, month, year (int16 ×3)  18 int16 length + text handle (10)    19 VPicture*
//   20 42-byte pointer record       21 int16 stride S, then slots of S bytes (Pascal)
//   22 bits (element i is bit i % 8 of byte i / 8)                        26 int64
//   31 int32 size + BLOB handle (12)  32 int32 seconds   34 inline string record (20)
//   39 object reference             41 pointer reference
// Reading an element always gives a value of its own: clearing it never touches the array.

#include "values/LanguageValue.h"

#include "platform/base/VString.h"

namespace ulmo {
class VCollator;
class VPicture;
}
class VQzPointer;
class VDBLanguageContext;

constexpr int32_t kTextElementSize = 10;
constexpr int32_t kBlobElementSize = 12;
constexpr int32_t kReferenceElementSize = 8;

// Bytes of one element (0 for kinds 21 and 22, whose layout is special, and non-arrays).
int32_t GetArrayElementSize(uBYTE inArrayKind);
// The slot stride of a fixed-width text array for a declared width of 1 to 255.
inline int32_t FixedTextStrideForWidth(int32_t inWidth) { return ((inWidth + 2) / 2) * 2; }
int32_t GetFixedTextStride(const LanguageValue& inArray);
// Bytes the handle needs for N elements.
int64_t GetArrayHandleBytes(uBYTE inArrayKind, int32_t inStride, int32_t inCount);
// Address of element inIndex in the array's handle (valid until the handle next moves).
uBYTE* GetArrayElementAddress(const LanguageValue& inArray, int32_t inIndex);

// --- Making and describing
int32_t MakeLanguageArrayValue(LanguageValue& outCell, uBYTE inKind, int32_t inWidth, int32_t inCount);
int32_t InitStringArrayValue(LanguageValue& outCell, int32_t inCount);
int32_t NewTwoDimArrayValue(LanguageValue& outCell, uBYTE inRowKind, int32_t inWidth);
int32_t GetLanguageArraySize(const LanguageValue& inCell);
bool GetArrayCountAndCurrent(const LanguageValue& inCell, int32_t* outCount, int32_t* outCurrent);
int32_t GetArrayCurrentElement(const LanguageValue& inCell);
void SetArrayCurrentElement(LanguageValue& ioCell, int32_t inCurrent);
bool GetArrayKindForValueKind(uBYTE inKind, int32_t inWidth, uBYTE* outArrayKind);
uBYTE GetElementKindForArrayKind(uBYTE inArrayKind);
bool ArrayAcceptsValueKind(uBYTE inArrayKind, uBYTE inValueKind);
uBYTE GetValueKindAndMaxLength(const LanguageValue& inCell, int32_t* outMaxLength);

// --- Reading elements (index 0 to N)
// Element inIndex as an independent value of the element kind. For kind 13 a column of -1
// gives a copy of the row, another column that element of the row. *outOwned tells whether
// the value holds storage of its own (it must then be cleared).
int32_t GetLanguageArrayElement(const LanguageValue& inArray, int32_t inIndex, int32_t inColumn, LanguageValue& outValue, bool* outOwned, bool inKeepIntegers);
bool GetBooleanArrayElement(const LanguageValue& inArray, int32_t inIndex);
int32_t GetBlobByte(const LanguageValue& inBlob, int32_t inIndex, LanguageValue& outValue);
void GetDateArrayElement(const LanguageValue& inArray, int32_t inIndex, int16_t* outDay, int16_t* outMonth, int16_t* outYear);
int32_t GetNumericArrayElementAsLong(const LanguageValue& inArray, int32_t inIndex);
double GetNumericArrayElementAsReal(const LanguageValue& inArray, int32_t inIndex);
int16_t GetIntegerArrayElement(const LanguageValue& inArray, int32_t inIndex);
// The pointer of element inIndex with one reference for the caller; *ioPointer's old one is released.
int32_t GetPointerArrayElement(const LanguageValue& inArray, int32_t inIndex, VQzPointer** ioPointer);
int32_t GetTextArrayElement(const LanguageValue& inArray, int32_t inIndex, ulmo::VString& outText);
int32_t GetTextArrayElementPascal(const LanguageValue& inArray, int32_t inIndex, uBYTE* outPascal, int32_t inSize);
int32_t GetFixedTextElementPascal(const LanguageValue& inArray, int32_t inIndex, uBYTE* outPascal, int32_t inSize);
int32_t GetTextArrayElementHandle(const LanguageValue& inArray, int32_t inIndex, MemHandle* outHandle);

// --- Writing elements
constexpr int32_t kSetElementMove = 2; // the array takes the value's storage
constexpr int32_t kSetElementConvert = 4; // a value of another kind is converted
int32_t SetLanguageArrayElement(LanguageValue& ioArray, int32_t inIndex, int32_t inColumn, LanguageValue& ioValue, int32_t inFlags);
void SetNumericArrayElementFromLong(LanguageValue& ioArray, int32_t inIndex, int32_t inValue);
void SetNumericArrayElementFromReal(LanguageValue& ioArray, int32_t inIndex, double inValue);
// Makes a numeric array hold inValues in elements 0 to inCount - 1 (size inCount - 1, 0 for no
// value; element 0 kept then). The handle keeps its room when the size falls and grows only past
// it. kLvWrongKind for an array of another kind or without a handle.
int32_t SetNumericArrayFromLongs(LanguageValue& ioArray, const int32_t* inValues, int32_t inCount);
void SetNumericArrayElementFromInteger(LanguageValue& ioArray, int32_t inIndex, int16_t inValue);
bool SetPictureArrayElement(LanguageValue& ioArray, int32_t inIndex, const ulmo::VPicture& inPicture);
int32_t SetTextArrayElement(LanguageValue& ioArray, int32_t inIndex, const ulmo::VString& inText);
int32_t SetTextArrayElementFromPascal(LanguageValue& ioArray, int32_t inIndex, const uBYTE* inPascal);
int32_t SetTextArrayElementFromHandle(LanguageValue& ioArray, int32_t inIndex, MemHandle inHandle);
int32_t SetBlobArrayElement(LanguageValue& ioArray, int32_t inIndex, MemHandle inHandle);
int32_t SetBlobByte(LanguageValue& ioBlob, int32_t inIndex, const LanguageValue& inNumber);
int32_t ResizeBlobValue(LanguageValue& ioBlob, int32_t inSize, bool inFill, uBYTE inFillByte);

// --- Appending
int32_t AppendLanguageValueToArray(LanguageValue& ioArray, const LanguageValue& inValue);
int32_t AppendStringToTextArray(LanguageValue& ioArray, const ulmo::VString& inText);

// --- Inserting, deleting, resizing
int32_t InsertLanguageArrayElements(LanguageValue& ioArray, int32_t inPosition, int32_t inCount);
int32_t DeleteLanguageArrayElements(LanguageValue& ioArray, int32_t inPosition, int32_t inCount);
int32_t ResizeLanguageArrayValue(LanguageValue& ioCell, uBYTE inKind, int32_t inWidth, int32_t inSize, bool inClearFirst);
void CompactLanguageArray(LanguageValue& ioCell);
int32_t CopyArrayElementsAcross(const LanguageValue& inSource, LanguageValue& ioDest);

// --- Searching
int32_t FindInLanguageArray(const LanguageValue& inArray, const LanguageValue& inValue, int32_t inStart, int32_t* outFound, int32_t* outMatchCount, VDBLanguageContext* inContext, bool inSorted, bool inAscending, bool* outFoundFlag);
int32_t FindInNumericArray(const LanguageValue& inArray, int32_t inValue, int32_t inStart);
int32_t FindInNumericArrayReal(const LanguageValue& inArray, double inValue, int32_t inStart);
int32_t FindInNumericArrayInteger(const LanguageValue& inArray, int16_t inValue, int32_t inStart);
int32_t FindTextInArray(const LanguageValue& inArray, const ulmo::VString& inText, int32_t inStart, VDBLanguageContext* inContext);
int32_t FindTextInArrayPascal(const LanguageValue& inArray, const uBYTE* inPascal, int32_t inStart, VDBLanguageContext* inContext);

// --- Checking arrays that come from outside (streams, handles, older data)
// kLvOK when the count, the handle's size, the fixed-text stride and, for two-dimensional
// arrays, every row (an array of row 0's kind whose own storage is consistent) agree;
// kLvBadSize otherwise. Such an array is refused before any element is reached.
int32_t ValidateLanguageArray(const LanguageValue& inCell);

// --- Memory
int64_t GetLanguageValueMemorySize(const LanguageValue& inCell);

// Frees the owned storage of elements [inFirst, inFirst + inCount) without moving anything.
void FreeArrayElementsStorage(LanguageValue& ioArray, int32_t inFirst, int32_t inCount);
