#pragma once

// Text comparisons in which the letters A to Z match their lower case and every other
// character only itself: equality, and the 1-based position of a pattern (0 for none).

#include "platform/base/VString.h"

#include <cstdint>
#include <type_traits>
#include <vector>

inline uint32_t FoldAsciiLetter(uint32_t inChar) { return (inChar >= 'A' && inChar <= 'Z') ? inChar + 32 : inChar; }

// Knuth-Morris-Pratt over a counted text and a counted pattern of characters or bytes (bytes
// are read unsigned); the 0-based index of the first occurrence, -1 for none, for an empty
// pattern or one longer than the text.
template <typename TextChar, typename PatternChar>
int32_t FindNoCaseIn(const TextChar* inText, int32_t inCount, const PatternChar* inPattern, int32_t inPatternLength)
{
	if (inPatternLength <= 0 || inPatternLength > inCount)
		return -1;
	auto pattern = [inPattern](int32_t inIndex) { return FoldAsciiLetter(uint32_t(std::make_unsigned_t<PatternChar>(inPattern[inIndex]))); };
	int32_t stackTable[256];
	std::vector<int32_t> heapTable;
	int32_t* table = stackTable;
	if (inPatternLength > 256) {
		heapTable.resize(size_t(inPatternLength));
		table = heapTable.data();
	}
	table[0] = 0;
	for (int32_t i = 1, k = 0; i < inPatternLength; ++i) {
		while (k > 0 && pattern(i) != pattern(k))
			k = table[k - 1];
		if (pattern(i) == pattern(k))
			++k;
		table[i] = k;
	}
	for (int32_t i = 0, k = 0; i < inCount; ++i) {
		const uint32_t c = FoldAsciiLetter(uint32_t(std::make_unsigned_t<TextChar>(inText[i])));
		while (k > 0 && c != pattern(k))
			k = table[k - 1];
		if (c == pattern(k))
			++k;
		if (k == inPatternLength)
			return i - inPatternLength + 1;
	}
	return -1;
}

// Equal lengths and characters; two empty texts are not equal.
bool EqualStringsNoCase(const ulmo::VString& inA, const ulmo::VString& inB);
bool EqualToAsciiNoCase(const ulmo::VString& inString, const char* inAscii);
bool EqualUniCToAsciiNoCase(const ulmo::UniChar* inText, const char* inAscii);

// The 1-based position of the first occurrence of the pattern; 0 for none.
ulmo::VIndex FindStringNoCase(const ulmo::VString& inString, const ulmo::VString& inPattern);
ulmo::VIndex FindAsciiInStringNoCase(const ulmo::VString& inString, const char* inPattern);
ulmo::VIndex FindAsciiInUniCNoCase(const ulmo::UniChar* inText, const char* inPattern);

// The low 16 bits as a signed number.
inline int16_t ToShort(int32_t inValue) { return int16_t(uint16_t(uint32_t(inValue) & 0xFFFF)); }
