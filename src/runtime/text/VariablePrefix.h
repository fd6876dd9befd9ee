#pragma once

// The scope prefix of interprocess variable names ("<>" unless the catalogue sets another)
// and the lozenge older texts use in its place, with the rounding of reals the values and
// data sources share.

#include "platform/base/VString.h"

#include <cstdint>

// The lozenge of older texts: U+25CA, and 0xD7 in the Mac character set.
constexpr ulmo::UniChar kVariablePrefixLozenge = 0x25CA;

// Sets the prefix from a length-prefixed text in the Mac character set.
void SetVariablePrefix(const uint8_t* inPascal);
ulmo::VString GetVariablePrefix();
// Whether the name begins with a one- or two-character prefix and is longer than it.
bool BeginsWithVariablePrefix(const ulmo::VString& inName);
// A lozenge starting a name longer than one character becomes the prefix.
void NormalizeVariablePrefix(ulmo::VString& ioName);
// Removes a leading lozenge (names longer than one character), else a leading "<>" (names of
// three characters or more). Whether something was removed.
bool StripVariablePrefix(ulmo::VString& ioName);

// The nearest integer, halves away from zero; out of range: the nearest bound.
int32_t RoundRealToLong(const double* inValue);
