#pragma once

// Texts carried by token buffers, converted in place between the Mac character set (older
// code) and UTF-8. A converted text literal that no longer fits 255 bytes is split into
// literals joined by "+"; names that no longer fit keep their first part.

#include "values/tokens/TokenFormat.h"

// Converts one Pascal string into outPascal (at most inCapacity - 1 bytes, up to 255);
// outLeftOut is the number of trailing source bytes that did not fit. outLossy (optional)
// is set when a character had no equivalent in the target set.
using PascalConverter = bool (*)(const uBYTE* inPascal, uBYTE* outPascal, int32_t inCapacity, uBYTE& outLeftOut, bool* outLossy);

bool ConvertPascalMacToUTF8(const uBYTE* inPascal, uBYTE* outPascal, int32_t inCapacity, uBYTE& outLeftOut, bool* outLossy);
bool ConvertPascalUTF8ToMac(const uBYTE* inPascal, uBYTE* outPascal, int32_t inCapacity, uBYTE& outLeftOut, bool* outLossy);

// Every text of the buffer; stops at the first failure, leaving the buffer consistent.
// Returns false when it stopped early; outLossy set when a character was lost.
bool ConvertTokenBufferTexts(MemHandle ioBuffer, PascalConverter inConverter, bool* outLossy = nullptr);
bool ConvertFormulaStringsToUTF8(MemHandle ioBuffer);
bool ConvertTokenListToUTF8(MemHandle* ioBuffers, int32_t inCount);
bool ConvertFormulaStringsToMacCharset(MemHandle ioBuffer, bool* outLossy = nullptr);

// A legacy-layout buffer rebuilt in the current layout with UTF-8 texts; null on failure.
MemHandle RebuildLegacyFormula(MemHandle inLegacy);
