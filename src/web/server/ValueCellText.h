#pragma once

// Texts that come with a web request stored into value cells of a given kind: a form field
// into a process variable, an argument into a method's parameter.

#include "platform/base/VString.h"

#include <cstdint>

class VLanguageParameterList;

// Stores inText into cell inIndex of ioCells as kind inKind: a Pascal string (0, at most 255
// bytes), a real (1), a text handle (2), a date (4, read from at most 80 characters), a boolean
// (6: false for "0" and "false" in any case, else true), an integer (8), a long integer (9), a
// time (11), a string of kind 24, a 64-bit integer (25), a BLOB (30: the text's UTF-8 bytes) or
// a Unicode text (33); any other kind gives a Unicode text. Numbers read as far as they go.
void TextToValueCell(const ulmo::VString& inText, uint8_t inKind, VLanguageParameterList& ioCells, int32_t inIndex);
