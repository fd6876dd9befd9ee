#pragma once

// Texts in the Mac character set: Pascal strings (a length byte and at most 255 bytes),
// text handles (at most 32000 bytes) and byte runs, converted to and from VString through
// a converter (the application's when none is given).

#include "runtime/memory/MemHandles.h"
#include "runtime/text/VUniToMacConverter.h"

constexpr int32_t kMaxTextHandleBytes = 32000;
constexpr int32_t kMacTextNoMemory = -3;

// A UTF-16 text as a unit count and a pointer, the form Unicode text values keep.
struct UniCharRun {
	int32_t fCount;
	const UniChar* fChars;
};

bool ConvertMacTextToString(const void* inBytes, int32_t inLength, ulmo::VString& outString, const VUniToMacConverter* inConverter);
bool CopyMacTextToString(const void* inBytes, int32_t inLength, ulmo::VString& outString);
// The text into a Pascal buffer of inSize bytes (at most 256), cut at a character boundary.
void CopyStringToPascal(const ulmo::VString& inString, uBYTE* outPascal, int32_t inSize);
void UniCharsToPascal(const UniCharRun& inRun, uBYTE* outPascal, int32_t inSize);
// A new handle with the text (at most 32000 bytes); null for an empty text. 0 or -3.
int32_t NewMacTextHandleFromString(const ulmo::VString& inString, MemHandle* outHandle);
int32_t UniCharsToNewMacTextHandle(const UniCharRun& inRun, MemHandle* outHandle);
int32_t ConvertTextToMacHandle(const UniChar* inChars, int32_t inCount, int32_t inLimit, MemHandle* outHandle);
int32_t ConvertStringToMacHandle(ulmo::VString inString, int32_t inLimit, MemHandle* outHandle);
// Refills an existing handle (at most 31999 bytes); the limit is not used. 0 or -3.
int32_t SetMacTextHandleFromString(const ulmo::VString& inString, int32_t inLimit, MemHandle inHandle);
// Cuts a Pascal string to at most inMaxLength bytes without splitting a two-byte character.
void CutPascalString(uBYTE* ioPascal, int32_t inMaxLength);
// Code of the first character (lead × 256 + trail for a two-byte one), or 0.
uint32_t GetMacCharCode(const uBYTE* inBytes, int32_t inByteCount);
// 0 equal (or matching the pattern), 1 the first is bigger, 2 the first is smaller.
int32_t CompareMacTexts(const void* inBytes1, const void* inBytes2, int32_t inLength1, int32_t inLength2, bool inLike);
