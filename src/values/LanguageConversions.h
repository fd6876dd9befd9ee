#pragma once

// Reading value cells as numbers, booleans, texts and pointers; making cells from texts
// and toolkit values; converting a value into the kind of a typed cell; the text payload
// operations of kind 2 cells and 10-byte text elements (16-bit length, then handle).

#include "values/LanguageValue.h"

#include "platform/base/VString.h"

namespace ulmo {
class VValue;
class VValueSingle;
}
class VQzPointer;

// --- Readers: true when the kind was accepted; the output is 0 / empty otherwise.
bool LanguageValueToLong(const LanguageValue& inCell, int32_t* outValue, bool inAllowBoolean, bool* outInexact = nullptr);
bool LanguageValueToInteger(const LanguageValue& inCell, int16_t* outValue, bool inAllowBoolean);
bool LanguageValueToInt64(const LanguageValue& inCell, int64_t* outValue, bool inAllowBoolean);
bool LanguageValueToReal(const LanguageValue& inCell, double* outValue, bool inAllowBoolean);
bool LanguageValueToBoolean(const LanguageValue& inCell, bool* outValue, bool inNumeric);
bool LanguageValueToString(const LanguageValue& inCell, ulmo::VString& outString);
bool LanguageValueToPascal(const LanguageValue& inCell, uBYTE* outPascal, int32_t inCapacity, bool inAllowCut);
bool LanguageValueToTextHandle(const LanguageValue& inCell, MemHandle* outHandle);
bool LanguageValueToPointer(const LanguageValue& inCell, VQzPointer** ioPointer);
// Length in UTF-16 units (inUnicode) or in Mac bytes; -2 for non-text kinds, -3 on failure.
int32_t GetTextLength(const LanguageValue& inCell, int32_t* outLength, bool inUnicode);

// Days from 1 January 1904 to a date (the number a date reads as).
int32_t DaysSince1904(int16_t inDay, int16_t inMonth, int16_t inYear);

// --- Makers
// The cell becomes a Unicode text sharing the string's buffer; its old content is not freed.
void SetLanguageValueFromString(const ulmo::VString& inString, LanguageValue& outCell);
// From a toolkit value: booleans, numbers, times (a date from the UTC day), durations (whole
// seconds), texts, UUIDs (their text), BLOBs and pictures; other kinds give kind 5 and -2.
int32_t SetLanguageValueFromVValue(const ulmo::VValueSingle& inValue, LanguageValue& outCell);
// A new toolkit value for the cell (the caller deletes it; a picture's is a VPictureValue);
// null and -2 for kinds without one.
int32_t MakeVValueFromLanguageValue(const LanguageValue& inCell, ulmo::VValueSingle** outValue);
// Stores the cell into an existing toolkit value of a matching kind; -2 leaves it unchanged.
int32_t CopyLanguageValueIntoVValue(const LanguageValue& inCell, ulmo::VValueSingle& ioValue);
// An assignment whose objects and collections (kinds 38, 42, and the elements of object
// arrays, also in two-dimensional rows) are deep clones; false when a clone fails.
bool DeepCopyLanguageValue(const LanguageValue& inSource, LanguageValue& outDest, int32_t inCloneOptions);

// --- Conversions into typed cells
bool ConvertLanguageValue(const LanguageValue& inSource, LanguageValue& ioDest, bool inAllowBoolean, bool inAllowCut);
constexpr int32_t kConvertNumbersAndBooleans = 8;
bool ConvertLanguageValueToKind(const LanguageValue& inSource, LanguageValue& outDest, uBYTE inKind, int32_t inWidth, int32_t inFlags);
constexpr int32_t kStoreMove = 2;
constexpr int32_t kStoreConvert = 4;
constexpr int32_t kStoreAllowBoolean = 8;
int32_t StoreLanguageValue(LanguageValue& ioDest, LanguageValue& ioSource, bool inAllowRetyping, int32_t inFlags);

// --- Text characters (1-based positions)
int32_t GetTextCharacter(const LanguageValue& inCell, int32_t inPosition, LanguageValue& outValue, bool inUnicode);
int32_t SetTextCharacter(LanguageValue& ioCell, int32_t inPosition, const ulmo::VString& inReplacement, bool inUnicode);

// --- Text forms: Mac texts (0, 2, 24, 18, 21) and Unicode texts (33, 34)
bool NeedsTextFormConversion(const LanguageValue& inCell, bool inToUnicode);
int32_t ConvertLanguageValueTextForm(LanguageValue& ioCell, bool inToUnicode, bool inFreeOld, bool* outChanged);

// --- Pointer forms: older records (23, 20) and pointers (40, 41)
bool NeedsPointerUpgrade(const LanguageValue& inCell);
int32_t UpgradeLegacyPointerValue(LanguageValue& ioCell, bool inFreeOld, bool* outChanged);
int32_t DowngradePointerValue(LanguageValue& ioCell, bool inFreeOld, bool* outChanged);

// --- 80-bit extended reals, big-endian (sign and exponent first)
double ConvertExtended80ToDouble(const uBYTE inExtended[10]);
void ConvertDoubleToExtended80(double inValue, uBYTE outExtended[10]);
bool ConvertExtended80HandleToDoubles(MemHandle* ioHandle);
bool ConvertDoubleHandleToExtended80(MemHandle* ioHandle);

// --- Text payloads (16-bit length, then handle), under the 32000-byte rule
void SetTextHandlePayload(MemHandle inHandle, void* outPayload);
bool NewTextHandlePayload(const void* inFirst, const void* inSecond, int32_t inFirstLength, int32_t inSecondLength, void* outPayload);
bool ResizeTextHandlePayload(void* ioPayload, int32_t inLength);
bool CopyTextPayloadBytes(void* ioDest, const void* inSource);
bool SetTextPayloadBytes(void* ioPayload, const void* inBytes, int32_t inLength);
bool SetTextPayloadFromTwoRuns(void* ioPayload, const void* inFirst, const void* inSecond, int32_t inFirstLength, int32_t inSecondLength);
void DisposeTextPayload(void* ioPayload);
void SetTextPayloadFromPascal(const uBYTE* inPascal, LanguageValue& ioCell);
void CutPascalText(uBYTE* ioPascal, int32_t inLength);
bool CopyBytesToPascal(const void* inBytes, int32_t inCount, uBYTE* outPascal, int32_t inCapacity, bool inAllowCut);
