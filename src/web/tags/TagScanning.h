#pragma once

// Helpers shared by the tag scanners, the includes and the character-set sniffing: searches
// in which the ASCII letters compare without case, prefix tests and substrings.

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"
#include "platform/wire/http/HTTPErrors.h"
#include "resources/TextNoCase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qztags {

using ulmo::CharSet;
using ulmo::UniChar;
using ulmo::VIndex;

inline uint32_t FoldASCII(uint32_t inChar) { return (inChar >= 'a' && inChar <= 'z') ? inChar - 32 : inChar; }

inline int32_t FindNoCase(const UniChar* inText, int32_t inCount, const char* inPattern)
{
	return ::FindNoCaseIn(inText, inCount, inPattern, int32_t(std::strlen(inPattern)));
}

inline int32_t FindBytesNoCase(const char* inBytes, int32_t inCount, const char* inPattern, int32_t inPatternLength)
{
	return ::FindNoCaseIn(inBytes, inCount, inPattern, inPatternLength);
}

// The text begins with the pattern, ASCII letters without case.
inline bool MatchesTagPrefix(const UniChar* inText, int32_t inCount, const char* inPattern)
{
	int32_t length = int32_t(std::strlen(inPattern));
	if (inCount < length)
		return false;
	for (int32_t i = 0; i < length; ++i)
		if (FoldASCII(inText[i]) != FoldASCII(uint8_t(inPattern[i])))
			return false;
	return true;
}

// Characters inFirst to inLast, both included; empty for a range outside the text.
inline void CopySubstring(const UniChar* inText, int32_t inCount, int32_t inFirst, int32_t inLast, ulmo::VString& outText)
{
	outText.Clear();
	if (inFirst < 0 || inLast >= inCount || inLast < inFirst)
		return;
	outText.AppendUniChars(inText + inFirst, inLast - inFirst + 1);
}

// Characters [inFirst, inEnd) with the trailing spaces (U+0020) removed.
inline ulmo::VString TrimmedArgument(const UniChar* inText, int32_t inFirst, int32_t inEnd)
{
	while (inEnd > inFirst && inText[inEnd - 1] == ' ')
		--inEnd;
	ulmo::VString text;
	if (inEnd > inFirst)
		text.AppendUniChars(inText + inFirst, inEnd - inFirst);
	return text;
}

inline void AppendRun(ulmo::VString& ioOutput, const UniChar* inText, int32_t inFirst, int32_t inEnd)
{
	if (inEnd > inFirst)
		ioOutput.AppendUniChars(inText + inFirst, inEnd - inFirst);
}

// Marks around what a tag wrote: later passes do not scan it (removed from the final text).
constexpr UniChar kFinalStart = 0xFDD0;
constexpr UniChar kFinalEnd = 0xFDD1;

// The next "<!--" from inFrom that lies outside the parts tags wrote; -1 for none.
inline int32_t FindTagOpen(const UniChar* inText, int32_t inCount, int32_t inFrom)
{
	for (int32_t i = inFrom; i + 3 < inCount; ++i) {
		if (inText[i] == kFinalStart) {
			int32_t level = 1;
			while (level > 0 && ++i < inCount)
				level += inText[i] == kFinalStart ? 1 : inText[i] == kFinalEnd ? -1 : 0;
			continue;
		}
		if (inText[i] == '<' && inText[i + 1] == '!' && inText[i + 2] == '-' && inText[i + 3] == '-')
			return i;
	}
	return -1;
}

// The first "-->" at or after inFrom; -1 for none.
inline int32_t FindTagClose(const UniChar* inText, int32_t inCount, int32_t inFrom)
{
	for (int32_t i = inFrom < 0 ? 0 : inFrom; i + 2 < inCount; ++i)
		if (inText[i + 2] == '>' && inText[i + 1] == '-' && inText[i] == '-')
			return i;
	return -1;
}

// Removes the marks from a text.
inline void RemoveFinalMarks(ulmo::VString& ioText, ulmo::VIndex inFrom = 0)
{
	const UniChar* chars = ioText.GetCPointer();
	ulmo::VIndex length = ioText.GetLength();
	ulmo::VIndex i = inFrom;
	while (i < length && chars[i] != kFinalStart && chars[i] != kFinalEnd)
		++i;
	if (i == length)
		return;
	// The runs between marks are copied whole.
	ulmo::VString kept;
	kept.EnsureSize(length);
	ulmo::VIndex run = 0;
	for (; i < length; ++i) {
		if (chars[i] != kFinalStart && chars[i] != kFinalEnd)
			continue;
		if (i > run)
			kept.AppendUniChars(chars + run, i - run);
		run = i + 1;
	}
	if (length > run)
		kept.AppendUniChars(chars + run, length - run);
	ioText = kept;
}

// HTML escaping with the run's character set: the seven replaced characters, and from
// U+007E up numeric references for ISO 8859 output when send-extended is off.
void EscapeCharsForHTML(const UniChar* inChars, int32_t inCount, ulmo::VString& ioOutput, ulmo::CharSet inCharSet, bool inSendExtended);

} // namespace qztags
