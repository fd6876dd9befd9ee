#pragma once

// Command syntax lines: "[result <==] name : theme : items [// comment]".

#include "platform/base/VString.h"

using ulmo::uBYTE;
using ulmo::UniChar;

// Where the name of a syntax line (a Pascal string) lies: 1-based start and length; false
// for an empty line.
bool FindSyntaxLineName(const uBYTE* inPascalLine, int32_t& outStart, int32_t& outLength);
void GetSyntaxLineName(const uBYTE* inPascalLine, ulmo::VString& outName);
// The same on a text line.
void GetSyntaxLineName(const ulmo::VString& inLine, ulmo::VString& outName);
