/*
 * Walks a UTF-16 text one visible character at a time for the code parser, and adds a small bit
 * set at the end. Peeking, advancing and reading all go through SkipHidden, so they step over
 * hidden runs alike, while fPos counts raw units, hidden ones included. The parser feeds back
 * token kinds and bracket entries, which later tell whether an operand is due and whether "]]" is
 * one character.
 */
#include "language/parser/CLex.h"

#include "language/parser/ICodeDatabase.h"
#include "values/tokens/TokenFormat.h"

#include <cstdlib>
#include <cstring>

CLex::CLex(const ulmo::VString& inText, const ICodeDatabase* inDatabase, int inDotSyntaxOption)
	: fText(inText)
	, fChars(fText.GetCPointer())
	, fLength(fText.GetLength())
	, fHistory{ TokenEnd, TokenEnd }
{
	// Any value other than 1 or 2 leaves the choice to the database; without a database, object
	// notation is off.
	if (inDotSyntaxOption == 1)
		fDotSyntax = true;
	else if (inDotSyntaxOption == 2)
		fDotSyntax = false;
	else
		fDotSyntax = inDatabase && inDatabase->AcceptsDotSyntax();
}

int32_t CLex::SkipHidden(int32_t inPos) const
{
	// A unit 0 to 4 opens a run of (value + 2) units that no reader sees.
	while (inPos < fLength && fChars[inPos] <= 4)
		inPos += fChars[inPos] + 2;
	// A run can claim more units than the text has left, so the result is cut back to fLength.
	return inPos < fLength ? inPos : fLength;
}

UniChar CLex::PeekChar(int32_t inAhead, int32_t* outUnits) const
{
	int32_t pos = SkipHidden(fPos);
	for (int32_t i = 0; i < inAhead && pos < fLength; ++i)
		pos = SkipHidden(pos + 1);
	if (pos >= fLength) {
		if (outUnits)
			*outUnits = 0;
		// 0 can only mean the end, because a unit 0 in the text opens a hidden run and is skipped.
		return 0;
	}
	// Counted from fPos, hidden units included: a unit 1, its two followers and then "A" give 4.
	if (outUnits)
		*outUnits = pos + 1 - fPos;
	return fChars[pos];
}

void CLex::Advance(int32_t inCount)
{
	for (int32_t i = 0; i < inCount; ++i) {
		int32_t pos = SkipHidden(fPos);
		if (pos >= fLength) {
			fPos = fLength;
			return;
		}
		fPos = pos + 1;
	}
}

bool CLex::ReadChar(UniChar& outChar)
{
	int32_t pos = SkipHidden(fPos);
	if (pos >= fLength) {
		fPos = fLength;
		outChar = 0;
		return false;
	}
	outChar = fChars[pos];
	fPos = pos + 1;
	return true;
}

bool CLex::ReadMappedChar(UniChar& outChar)
{
	if (!ReadChar(outChar))
		return false;
	outChar = MapDigraph(outChar);
	return true;
}

UniChar CLex::MapDigraph(UniChar inChar)
{
	// inChar is already consumed here, so its possible partner is the character at offset 0.
	UniChar next = PeekChar(0);
	switch (inChar) {
		case '-':
			if (next == '>') {
				Advance();
				return kCharDereference;
			}
			break;
		case '<':
			if (next == '>') {
				Advance();
				return kCharInterprocess;
			}
			break;
		case '[':
			if (next == '[') {
				Advance();
				return kCharOpenCharIndex;
			}
			break;
		case ']':
			// In object notation "a[b[1]]" has to close two plain brackets, so "]]" joins only
			// when the innermost open bracket is "[[" (entry 0).
			if (next == ']' && (!fDotSyntax || (!fBrackets.empty() && fBrackets.back() == 0))) {
				Advance();
				return kCharCloseCharIndex;
			}
			break;
		case '?':
			if (next == '?' || next == '-' || next == '+')
				return '?';
			return kCharTimeMark;
		default:
			break;
	}
	return inChar;
}

bool CLex::IsWordDelimiter(UniChar inChar) const
{
	switch (inChar) {
		case 0:
		case '"':
		case '#':
		case '$':
		case '%':
		case '&':
		case '(':
		case ')':
		case '*':
		case '+':
		case '-':
		case '/':
		case ';':
		case '<':
		case '=':
		case '>':
		case '?':
		case '\\':
		case '^':
		case '`':
		case '{':
		case '|':
		case '}':
		case '~':
		case 0x00A5:
		case kCharInvalid:
		case kCharPlusMinus:
		case kCharDereference:
		case kCharQuotedReference:
		case kCharTimeMark:
		case kCharOpenCharIndex:
		case kCharCloseCharIndex:
		case kCharInterprocess:
			return true;
		case ':':
			// The tested character is still unread, so offset 1 is the one after it; ":" ends a
			// word only as part of ":=".
			return PeekChar(1) == '=';
		case ']':
			return PeekChar(1) == ']';
		case '[':
			return fDotSyntax || PeekChar(1) == '[';
		default:
			return false;
	}
}

namespace {

int ClassOfKind(uint8_t inKind, bool inBeforeDereference)
{
	switch (inKind) {
		case TokenOperator:
		case TokenOpenParen:
		case TokenSemicolon:
		case TokenAssign:
		case TokenEnd:
		case TokenOpenBrace:
		case TokenOpenCharIndex:
			return 1;
		case TokenCloseCharIndex:
			return inBeforeDereference ? 1 : 0;
		case TokenCommand:
		case TokenFieldRef:
		case TokenCloseParen:
		case TokenProcessVariable:
		case TokenMethodCall:
		case TokenParameter:
		case TokenCloseBrace:
		case TokenLocalVariable:
		case TokenInterprocessVariable:
		case TokenMember:
		case TokenCloseBracket:
			return 2;
		case TokenDereference:
			return inBeforeDereference ? 2 : 0;
		default:
			return 0;
	}
}

} // namespace

int CLex::GetPreviousTokenClass() const
{
	// A final "->" takes its class from the token before it: 2 after a field reference, 1 after an
	// operator.
	uint8_t last = fHistory[fHistoryIndex];
	if (last == TokenDereference)
		return ClassOfKind(fHistory[1 - fHistoryIndex], true);
	return ClassOfKind(last, false);
}

void CLex::PushTokenKind(uint8_t inKind)
{
	fHistoryIndex = 1 - fHistoryIndex;
	fHistory[fHistoryIndex] = inKind;
}

CBitMask::CBitMask(int32_t inCount)
	: fCount(inCount > 0 ? inCount : 0)
	, fBits(static_cast<uint8_t*>(std::calloc(size_t(fCount + 7) / 8 + 1, 1)))
{
}

CBitMask::~CBitMask()
{
	std::free(fBits);
}

void CBitMask::Set(int32_t inBit)
{
	// Bits out of range are ignored, so SetRange may run past either end. Bit 10 is mask 0x20 of
	// byte 1.
	if (fBits && inBit >= 0 && inBit < fCount)
		fBits[inBit / 8] |= uint8_t(0x80 >> (inBit % 8));
}

void CBitMask::SetRange(int32_t inFirst, int32_t inCount)
{
	for (int32_t i = 0; i < inCount; ++i)
		Set(inFirst + i);
}

bool CBitMask::Test(int32_t inBit) const
{
	return fBits && inBit >= 0 && inBit < fCount && (fBits[inBit / 8] & (0x80 >> (inBit % 8))) != 0;
}
