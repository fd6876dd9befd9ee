#pragma once

// The scope prefix of interprocess variable names ("<>" unless the catalogue sets another)
// and the lozenge older texts use in its place, with the small conversions the forms, lists
// and values share: rounding of reals and colour references.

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
inline int32_t RoundRealToInteger(const double* inValue) { return RoundRealToLong(inValue); }
// Byte k (the lowest first) of the colour times 257, as red, green and blue.
void ColorRefToRGBColor(uint32_t inColor, uint16_t& outRed, uint16_t& outGreen, uint16_t& outBlue);
