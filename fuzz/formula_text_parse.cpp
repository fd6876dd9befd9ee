// Formula texts from untrusted bytes, through the parser and back to text as 1576 does: the
// text regenerated from the tokens parses again and, when the lexer placed every character,
// regenerates to itself. Pieces it could not place keep their text as typed, unnormalised: glued
// to what follows ("11E" then "+1") they may read differently the next time.
#include "language/parser/CParser.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ICodeDatabase.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ulmo;

namespace {

// The tokens' text, empty when the parse made none.
VString ParseAndRender(const VString& inText, bool* outParsed, bool* outUnplaced = nullptr)
{
	CParser parser(true, GetHostCodeDatabase(), false);
	*outParsed = parser.Parse(0, inText) == 0;
	if (outUnplaced) {
		*outUnplaced = false;
		for (int32_t i = 0; i < parser.GetTokenCount(); ++i)
			*outUnplaced = *outUnplaced || parser.GetToken(i)->fToken.Kind() == TokenUnparsedLine;
	}
	VString text;
	if (parser.GetTokenCount() == 0)
		return text;
	MemHandle tokens = parser.MakeFormulaHandle();
	if (!tokens)
		return text;
	CTokens2Text renderer(tokens, 0, false, false, parser.GetCatalog(), GetHostCodeDatabase());
	renderer.GetText(text);
	DisposeMemHandleAndClear(&tokens);
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 2000)
		return 0;
	StErrorContextInstaller errors(false);
	VString text;
	text.FromUTF8(std::string(reinterpret_cast<const char*>(data), size));
	bool parsed = false;
	bool unplaced = false;
	VString once = ParseAndRender(text, &parsed, &unplaced);
	if (!parsed || once.IsEmpty())
		return 0;
	bool again = false;
	VString twice = ParseAndRender(once, &again);
	if (unplaced)
		return 0;
	if (!again || !twice.EqualToStringRaw(once))
		__builtin_trap(); // normalised text that does not normalise to itself
	return 0;
}
