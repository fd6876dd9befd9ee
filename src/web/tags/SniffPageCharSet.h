#pragma once

// The character set a page names for itself: a META element with http-equiv Content-Type
// and a charset parameter, or the encoding of an XML declaration, searched in the bytes.

#include "platform/base/VString.h"

#include <cstddef>

// True when a known character set was found (outCharSet 0 otherwise).
bool SniffPageCharSet(const char* inBytes, size_t inCount, ulmo::CharSet& outCharSet);
// A byte-order mark first, then SniffPageCharSet.
bool SniffPageCharSetWithBOM(const char* inBytes, size_t inCount, ulmo::CharSet& outCharSet);
// The character set of a name (quotes and outer spaces removed); 0 for an unknown one.
ulmo::CharSet CharSetFromNameText(const char* inBytes, size_t inCount);
