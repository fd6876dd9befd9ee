/*
 * Matches toolkit strings, zero-ended UniChar text and plain byte text without regard to ASCII
 * case. Each entry point reduces its arguments to a pointer and a count, with LengthOf doing so
 * for uncounted text. Equality then goes to EqualNoCase here and searching to FindNoCaseIn in the
 * header.
 */
#include "resources/TextNoCase.h"

#include <cstring>

using namespace ulmo;

namespace {

int32_t LengthOf(const UniChar* inText)
{
	int32_t length = 0;
	if (inText)
		while (inText[length] != 0)
			++length;
	return length;
}

int32_t LengthOf(const char* inText) { return inText ? int32_t(std::strlen(inText)) : 0; }

template <typename AChar, typename BChar>
bool EqualNoCase(const AChar* inA, int32_t inACount, const BChar* inB, int32_t inBCount)
{
	// A null text counts as 0 in LengthOf, so it stops here before a character is read.
	if (inACount == 0 || inACount != inBCount)
		return false;
	// Going through the unsigned type of the same width keeps byte 0xE9 at 233 instead of
	// sign-extending it.
	for (int32_t i = 0; i < inACount; ++i)
		if (FoldAsciiLetter(uint32_t(std::make_unsigned_t<AChar>(inA[i]))) != FoldAsciiLetter(uint32_t(std::make_unsigned_t<BChar>(inB[i]))))
			return false;
	return true;
}

} // namespace

bool EqualStringsNoCase(const VString& inA, const VString& inB)
{
	return EqualNoCase(inA.GetCPointer(), inA.GetLength(), inB.GetCPointer(), inB.GetLength());
}

bool EqualToAsciiNoCase(const VString& inString, const char* inAscii)
{
	return EqualNoCase(inString.GetCPointer(), inString.GetLength(), inAscii, LengthOf(inAscii));
}

bool EqualUniCToAsciiNoCase(const UniChar* inText, const char* inAscii)
{
	return EqualNoCase(inText, LengthOf(inText), inAscii, LengthOf(inAscii));
}

VIndex FindStringNoCase(const VString& inString, const VString& inPattern)
{
	// Adding 1 turns index 0 into position 1 and the -1 for no match into 0.
	return FindNoCaseIn(inString.GetCPointer(), inString.GetLength(), inPattern.GetCPointer(), inPattern.GetLength()) + 1;
}

VIndex FindAsciiInStringNoCase(const VString& inString, const char* inPattern)
{
	return FindNoCaseIn(inString.GetCPointer(), inString.GetLength(), inPattern, LengthOf(inPattern)) + 1;
}

VIndex FindAsciiInUniCNoCase(const UniChar* inText, const char* inPattern)
{
	return FindNoCaseIn(inText, LengthOf(inText), inPattern, LengthOf(inPattern)) + 1;
}
