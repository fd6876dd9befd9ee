#pragma once

// Object notation: ".name" and "[expression]" after a value that holds an object or a
// collection, and calls of their member functions.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"

#include <cstdint>

using ulmo::uBYTE;

namespace ulmo {
class VString;
}
class calculLink;
struct LanguageValue;

// Applies every member access and index that follows at the cursor to ioValue, replacing it
// by the result. inFirst, when given, is a member token just read that is the first access.
// ioFailed says that an earlier step failed (nothing is done then) and is set on failure.
void ApplyObjectNotation(bool& ioFailed, LanguageValue& ioValue, const uBYTE* inFirst, calculLink& ioCursor);

// The index a number that is not whole designates (ObjectNotationIndex's other road).
bool RoundedObjectNotationIndex(double inNumber, int32_t& outIndex);
// The index a number designates in "[number]": a real must round the same way away from zero
// and to even (2.5 is refused). False for no index. Inline: a whole number in range is its own.
inline bool ObjectNotationIndex(double inNumber, int32_t& outIndex)
{
	if (inNumber >= -2147483648.0 && inNumber <= 2147483647.0) {
		const int32_t whole = int32_t(inNumber);
		if (double(whole) == inNumber) {
			outIndex = whole;
			return true;
		}
	}
	return RoundedObjectNotationIndex(inNumber, outIndex);
}

// Reads one access: a member token's name, or the bracketed expression after "[" (an index,
// with its decimal text as the name, or a name). inOfObject tells whether the value accessed
// is an object (for the error number). False with an error raised when it fails.
bool ReadMemberName(bool inOfObject, const uBYTE* inToken, int32_t& outIndex, ulmo::VString& outName, bool& outByName, calculLink& ioCursor);

// Runs a statement line whose start is an object path: navigation, then an assignment or a
// call. False when the start did not evaluate as a path (the line is then run as an ordinary
// one from its start).
bool ExecuteObjectPathLine(calculLink& ioCursor);
