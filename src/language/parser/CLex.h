#pragma once

// The character reader of the code parser: visible characters of one UTF-16 text (hidden
// runs skipped), the digraphs that read as one character, word delimiters, the two last
// token kinds and, in object notation, the bracket stack.

#include "platform/base/VString.h"

using ulmo::uBYTE;
using ulmo::UniChar;

#include <cstdint>
#include <deque>

class ICodeDatabase;

// Characters the digraphs map to.
constexpr UniChar kCharDereference = 0x00BB; // "->"
constexpr UniChar kCharInterprocess = 0x25CA; // "<>"
constexpr UniChar kCharOpenCharIndex = 0x2264; // "[["
constexpr UniChar kCharCloseCharIndex = 0x2265; // "]]"
constexpr UniChar kCharTimeMark = 0x2020; // a lone "?"
constexpr UniChar kCharQuotedReference = 0x2018;
constexpr UniChar kCharInvalid = 0x00A7;
constexpr UniChar kCharPlusMinus = 0x00B1;

class CLex {
public:
	// Object-notation option: 0 the database's default, 1 on, 2 off.
	CLex(const ulmo::VString& inText, const ICodeDatabase* inDatabase, int inDotSyntaxOption);

	// The k-th visible character ahead (0 when the text ends first); outUnits, when given,
	// is the number of code units up to and including it (0 at the end).
	UniChar PeekChar(int32_t inAhead = 0, int32_t* outUnits = nullptr) const;
	void Advance(int32_t inCount = 1);
	bool ReadChar(UniChar& outChar);
	bool ReadMappedChar(UniChar& outChar);
	UniChar MapDigraph(UniChar inChar);
	bool IsWordDelimiter(UniChar inChar) const;
	// 1 an operand is expected, 2 an operand just ended, 0 otherwise.
	int GetPreviousTokenClass() const;
	void PushTokenKind(uint8_t inKind);
	uint8_t GetLastTokenKind() const { return fHistory[fHistoryIndex]; }

	void PushBracket(int32_t inEntry) { fBrackets.push_back(inEntry); }
	int32_t GetBracketTop() const { return fBrackets.empty() ? 3 : fBrackets.back(); }
	void PopBracket()
	{
		if (!fBrackets.empty())
			fBrackets.pop_back();
	}

	bool IsDotSyntax() const { return fDotSyntax; }
	int32_t GetPosition() const { return fPos; }
	void SetPosition(int32_t inPos) { fPos = inPos < 0 ? 0 : (inPos > fLength ? fLength : inPos); }
	bool AtEnd() const { return SkipHidden(fPos) >= fLength; }
	int32_t GetLength() const { return fLength; }
	const ulmo::VString& GetText() const { return fText; }

private:
	int32_t SkipHidden(int32_t inPos) const;

	ulmo::VString fText;
	const UniChar* fChars;
	int32_t fLength;
	int32_t fPos = 0;
	std::deque<int32_t> fBrackets;
	uint8_t fHistory[2];
	int fHistoryIndex = 0;
	bool fDotSyntax;
};

// The first code points of the two further digit sets the preferences configure (48 or 0:
// none); date and time literals accept their digits. Set once at start-up.
void SetDigitOrigins(int32_t inFirst, int32_t inSecond);

// A set of bits; bit 0 is the high bit of byte 0. Does nothing when it could not allocate.
class CBitMask {
public:
	explicit CBitMask(int32_t inCount);
	~CBitMask();
	CBitMask(const CBitMask&) = delete;
	CBitMask& operator=(const CBitMask&) = delete;

	void Set(int32_t inBit);
	void SetRange(int32_t inFirst, int32_t inCount);
	bool Test(int32_t inBit) const;

private:
	int32_t fCount;
	uint8_t* fBits;
};
