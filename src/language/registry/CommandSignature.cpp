/*
 * Parses one signature line into a syntax buffer and a grammar buffer, and reads 16-bit header
 * fields back out of such buffers. The line is parsed twice, and the grammar pass runs only when
 * the syntax pass found something.
 */
#include "language/registry/CommandSignature.h"

#include "values/LanguageValue.h"

#include <cstring>

namespace {

int16_t HeaderField(const VSyntaxBuffer& inBuffer, size_t inOffset)
{
	// A buffer too short for the field, an empty one included, reads as 0.
	if (inBuffer.GetDataSize() < inOffset + 2)
		return 0;
	int16_t value = 0;
	std::memcpy(&value, static_cast<const uBYTE*>(inBuffer.GetDataPtr()) + inOffset, 2);
	return value;
}

} // namespace

bool AnalyseCommandSignature(const ulmo::VString& inLine, CommandSignature& outSignature)
{
	// Cleared first, so that a failed syntax step leaves no grammar from an earlier call.
	outSignature.fGrammar = VSyntaxBuffer();
	VMakeSYNT syntax;
	if (!syntax.AnalyseSyntax(inLine, outSignature.fSyntax, outSignature.fName, outSignature.fTheme))
		return false;
	if (HeaderField(outSignature.fSyntax, 0) == 0 && HeaderField(outSignature.fSyntax, 2) == 0 && outSignature.fName.IsEmpty())
		return false;
	VMakeGRAM grammar;
	return grammar.AnalyseGrammar(inLine, outSignature.fGrammar);
}

int16_t GetSyntaxNodeCount(const VSyntaxBuffer& inSyntax)
{
	return HeaderField(inSyntax, 0);
}

int16_t GetGrammarNodeCount(const VSyntaxBuffer& inGrammar)
{
	return HeaderField(inGrammar, 0);
}

int16_t GetGrammarResultKind(const VSyntaxBuffer& inGrammar)
{
	return HeaderField(inGrammar, 2);
}

int16_t GetGrammarResultLength(const VSyntaxBuffer& inGrammar)
{
	return HeaderField(inGrammar, 4);
}

// A kind of 4 gives lkLongInteger; a buffer under 4 bytes reads as kind 0 and gives lkUndefined.
uBYTE GetGrammarResultLanguageKind(const VSyntaxBuffer& inGrammar)
{
	// The result's item codes (see AnalyseGrammarPascal): L, R, a, B, D, T.
	switch (GetGrammarResultKind(inGrammar)) {
		case 4: return lkLongInteger;
		case 3: return lkReal;
		case 14: return lkUnicodeText;
		case 10: return lkBoolean;
		case 15: return lkDate;
		case 8: return lkTime;
		default: return lkUndefined;
	}
}

const uBYTE* GetEmptyCommandSyntax()
{
	// Static, so the pointer stays valid after the return.
	static const uBYTE empty[kSyntaxHeaderSize] = { 0, 0, 0, 0 };
	return empty;
}
