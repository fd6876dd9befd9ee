#pragma once

// The short text people see for a language value: texts as they are (quoted with
// kDisplayQuoted), numbers in decimal (integers in hexadecimal with kDisplayHexadecimal), reals
// with 13 significant digits, dates in date format 4, times in time format 1, booleans and the
// empty value by the localized texts, BLOBs by their size in bytes, arrays by
// their element count, objects and collections by their JSON text. Kinds without a display
// form (pointers, references) give an empty text.

#include "values/LanguageValue.h"

#include "platform/base/VString.h"

class VDBLanguageContext;

constexpr int32_t kDisplayQuoted = 1;
constexpr int32_t kDisplayHexadecimal = 2;

// inElement -1: the whole value; scalars ignore it. The context may be null.
void FormatLanguageValueForDisplay(const LanguageValue& inCell, int32_t inElement, ulmo::VString& outText, int32_t inFlags, VDBLanguageContext* inContext);
