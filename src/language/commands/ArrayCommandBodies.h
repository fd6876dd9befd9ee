#pragma once

// What callers that run the array commands' work themselves need to know of their bodies.

#include "language/registry/CommandCallBlock.h"
#include "values/LanguageValue.h"

#include <cstdint>

// Whether inBody is the array commands' own body of command inCommand (array_size,
// array_elements_insert, array_elements_delete, array_find, array_match_count): a context that runs
// another body for it (a table installed by a test, a command replaced) is not one whose calls
// may skip the body.
bool IsArrayCommandBody(int16_t inCommand, LanguageCommandProc inBody);

// The same bodies, for the check made inline where calls are made: array_size's, the inserts'
// and deletes' one, array_find's and array_match_count's one.
extern const LanguageCommandProc kArraySizeBody;
extern const LanguageCommandProc kArrayEditBody;
extern const LanguageCommandProc kArraySearchBody;

// IsArrayKind answered inline, for the steps that test it on every call.
constexpr uint64_t kArrayKindBits = (((uint64_t(1) << (lkBooleanArray + 1)) - 1) & ~((uint64_t(1) << lkTwoDimArray) - 1)) | uint64_t(1) << lkInt64Array
	| uint64_t(1) << lkBlobArray | uint64_t(1) << lkTimeArray | uint64_t(1) << lkUnicodeTextArray | uint64_t(1) << lkObjectArray | uint64_t(1) << lkPointerArray;
static_assert(lkPointerArray < 64);
[[gnu::always_inline]] inline bool IsArrayKindAtOnce(uBYTE inKind)
{
	return inKind < 64 && (kArrayKindBits >> inKind & 1) != 0;
}
