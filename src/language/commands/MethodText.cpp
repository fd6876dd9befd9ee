// Method code rendered as indented text lines.

#include "language/commands/MethodText.h"

#include "language/parser/CTokens2Text.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"

using namespace ulmo;

void GetLineIndentation(uint8_t inFirstKind, int32_t inLevel, int32_t& outLineLevel, int32_t& outNextLevel)
{
	outLineLevel = inLevel;
	outNextLevel = inLevel;
	switch (inFirstKind) {
	case 14: case 16: case 29: case 31: case 37: case 46: case 49: // block openers
		outNextLevel = inLevel + 1;
		break;
	case 15: case 18: case 30: case 32: case 38: case 47: case 50: // block closers
		if (inLevel > 0)
			outLineLevel = outNextLevel = inLevel - 1;
		break;
	case 17: case 20: // branches inside a block
		if (inLevel > 0)
			outLineLevel = inLevel - 1;
		break;
	case 19: // opener of a two-level block
		outNextLevel = inLevel + 2;
		break;
	case 21: // closer of a two-level block
		if (inLevel > 1)
			outLineLevel = outNextLevel = inLevel - 2;
		break;
	default:
		break;
	}
}

namespace {

bool IsAttributesComment(const TokenRecord& inToken)
{
	if (inToken.Kind() != TokenComment)
		return false;
	VString text;
	ConvertFromPascalUTF8(inToken.PascalAt(4), text);
	return text.BeginsWith(VString("%attributes"), true);
}

} // namespace

void RenderMethodCodeLines(const VQzTokens* inTokens, int16_t inDefaultTable, bool inShowReferences, std::vector<VString>& outLines, const ICodeDatabase* inDatabase)
{
	outLines.clear();
	if (!inTokens)
		return;
	const bool continuations = inTokens->GetVersion() >= 12;
	int32_t level = 0;
	for (int32_t i = 1; i <= inTokens->GetCount(); ++i) {
		MemHandle buffer = inTokens->GetBuffer(i);
		TokenRecord first;
		int16_t offset = 0;
		(void)ReadNextToken(buffer, first, offset);
		int32_t lineLevel = 0, nextLevel = 0;
		GetLineIndentation(first.Kind(), level, lineLevel, nextLevel);
		level = nextLevel;
		if (IsAttributesComment(first))
			continue;
		CTokens2Text renderer(buffer, inDefaultTable, inShowReferences, continuations, nullptr, inDatabase);
		VString tabs;
		for (int32_t n = 0; n < lineLevel; ++n)
			tabs.AppendUniChar('\t');
		renderer.SetIndentation(tabs);
		VString text;
		renderer.GetText(text);
		outLines.push_back(text);
	}
}
