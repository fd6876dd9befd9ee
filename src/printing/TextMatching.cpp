/*
 * Compares and searches UTF-16 text against ASCII or UTF-16 through one set of templates, to which
 * the four public functions pass their arguments. Characters are widened to 32 bits and folded as
 * they are compared, so neither text is copied. Comparison goes code unit by code unit, without
 * joining surrogate pairs. The search takes time proportional to the two lengths together, at the
 * price of a table as long as the pattern.
 */
#include "printing/TextMatching.h"

#include <vector>

using namespace ulmo;

namespace {

// An ASCII byte as a character: above 127 none, so that it matches nothing.
constexpr int32_t kNoCharacter = -1;

// The cast makes the test hold whether plain char is signed or not: byte 0xE9 is negative either
// way.
int32_t CharacterOf(char inByte)
{
	return static_cast<signed char>(inByte) < 0 ? kNoCharacter : int32_t(inByte);
}

int32_t CharacterOf(UniChar inChar)
{
	return int32_t(inChar);
}

int32_t Fold(int32_t inChar, bool inCaseSensitive)
{
	return (!inCaseSensitive && inChar >= 'A' && inChar <= 'Z') ? inChar + ('a' - 'A') : inChar;
}

template<class Other>
bool Matches(UniChar inChar, Other inOther, bool inCaseSensitive)
{
	const int32_t other = CharacterOf(inOther);
	return other != kNoCharacter && Fold(CharacterOf(inChar), inCaseSensitive) == Fold(other, inCaseSensitive);
}

// A null pointer fails even with length 0, so two empty texts are equal only when both pointers
// are given.
template<class Other>
bool Equal(const UniChar* inText, size_t inLength, const Other* inOther, size_t inOtherLength, bool inCaseSensitive)
{
	if (!inText || !inOther || inLength != inOtherLength)
		return false;
	for (size_t i = 0; i < inLength; ++i)
		if (!Matches(inText[i], inOther[i], inCaseSensitive))
			return false;
	return true;
}

// Two bytes above 127 differ even when identical, as they do against the text; without the
// sentinel tests both would be -1 and match.
template<class Other>
bool SamePatternChar(Other inA, Other inB, bool inCaseSensitive)
{
	const int32_t a = CharacterOf(inA);
	const int32_t b = CharacterOf(inB);
	return a != kNoCharacter && b != kNoCharacter && Fold(a, inCaseSensitive) == Fold(b, inCaseSensitive);
}

// Knuth-Morris-Pratt over the folded characters.
template<class Other>
size_t Find(const UniChar* inText, size_t inLength, const Other* inPattern, size_t inPatternLength, bool inCaseSensitive)
{
	// Past this test the pattern has a first character, which both loops below rely on.
	if (!inText || !inPattern || inPatternLength == 0 || inPatternLength > inLength)
		return 0;
	// border[i]: the longest proper border of the pattern's first i + 1 characters.
	std::vector<size_t> border(inPatternLength, 0);
	// k is the length of the border being extended; on a mismatch the next shorter border is
	// tried. The pattern "abab" gives 0, 0, 1, 2.
	for (size_t i = 1, k = 0; i < inPatternLength; ++i) {
		while (k > 0 && !SamePatternChar(inPattern[i], inPattern[k], inCaseSensitive))
			k = border[k - 1];
		if (SamePatternChar(inPattern[i], inPattern[k], inCaseSensitive))
			++k;
		border[i] = k;
	}
	// The text index never goes back; only matched falls. For "aab" in "aaab", the third a drops
	// matched from 2 to 1 and raises it to 2 again, then b completes the pattern.
	for (size_t i = 0, matched = 0; i < inLength; ++i) {
		while (matched > 0 && !Matches(inText[i], inPattern[matched], inCaseSensitive))
			matched = border[matched - 1];
		if (Matches(inText[i], inPattern[matched], inCaseSensitive))
			++matched;
		// Here i is the 0-based index of the last matched character. In the example above i is 3,
		// so the result is 3 + 2 - 3 = 2, the 1-based start.
		if (matched == inPatternLength)
			return i + 2 - inPatternLength;
	}
	return 0;
}

} // namespace

bool EqualAsciiRaw(const UniChar* inText, size_t inLength, const char* inASCII, size_t inASCIILength, bool inCaseSensitive)
{
	return Equal(inText, inLength, inASCII, inASCIILength, inCaseSensitive);
}

bool EqualUnicodeRaw(const UniChar* inText, size_t inLength, const UniChar* inOther, size_t inOtherLength, bool inCaseSensitive)
{
	return Equal(inText, inLength, inOther, inOtherLength, inCaseSensitive);
}

// A pattern holding a byte above 127 is never found, since that position cannot match.
size_t FindAsciiRaw(const UniChar* inText, size_t inLength, const char* inPattern, size_t inPatternLength, bool inCaseSensitive)
{
	return Find(inText, inLength, inPattern, inPatternLength, inCaseSensitive);
}

size_t FindUnicodeRaw(const UniChar* inText, size_t inLength, const UniChar* inPattern, size_t inPatternLength, bool inCaseSensitive)
{
	return Find(inText, inLength, inPattern, inPatternLength, inCaseSensitive);
}
