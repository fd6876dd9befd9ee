#pragma once

// Comparing and searching UTF-16 text against UTF-16 or ASCII text, with case folding
// limited to A-Z (when not case-sensitive, A-Z and a-z match; nothing else folds). An ASCII
// byte above 127 matches no character.

#include "platform/base/VTypes.h"

#include <cstddef>

// Equal: both given, of one length, every character matching. Two empty texts are equal.
bool EqualAsciiRaw(const ulmo::UniChar* inText, size_t inLength, const char* inASCII, size_t inASCIILength, bool inCaseSensitive);
bool EqualUnicodeRaw(const ulmo::UniChar* inText, size_t inLength, const ulmo::UniChar* inOther, size_t inOtherLength, bool inCaseSensitive);

// The 1-based position of the first occurrence of the pattern; 0 when there is none, when
// the pattern is longer than the text, empty, or either is missing.
size_t FindAsciiRaw(const ulmo::UniChar* inText, size_t inLength, const char* inPattern, size_t inPatternLength, bool inCaseSensitive);
size_t FindUnicodeRaw(const ulmo::UniChar* inText, size_t inLength, const ulmo::UniChar* inPattern, size_t inPatternLength, bool inCaseSensitive);
