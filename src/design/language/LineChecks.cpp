/*
 * Checks one parsed line in a single pass over its tokens, then reports one problem at most. The
 * pass counts three kinds of bracket pairs, notes misplaced keywords and keeps a stack of the
 * commands still open, from which the command at the cursor is taken. The findings are weighed
 * only after the loop, in a fixed order of importance, and GetLineCheckText turns the chosen
 * number into text.
 */
#include "design/language/LineChecks.h"

#include "language/parser/CParser.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/tokens/TokenFormat.h"

#include <vector>

using namespace ulmo;

namespace {

// An excess of closings stays reported however many openings follow.
constexpr int32_t kClosedTooEarly = -100000;

// For ")(" the closing sets fOpened to -100000 and the opening raises it to -99999, still below
// fClosed, though the plain counts would be equal.
struct Pairs {
	int32_t fOpened = 0;
	int32_t fClosed = 0;
	void Open() { ++fOpened; }
	void Close()
	{
		if (++fClosed > fOpened)
			fOpened = kClosedTooEarly;
	}
	bool ClosedMore() const { return fClosed > fOpened; }
	bool OpenedMore() const { return fOpened > fClosed; }
};

// fDepth counts the parentheses opened since the command; 0 means that it has none open yet.
struct OpenCommand {
	int32_t fCommand;
	int16_t fDepth;
};

bool IsStandAloneKeyword(uBYTE inKind)
{
	switch (inKind) {
	case TokenEndWhile:
	case TokenElse:
	case TokenEndIf:
	case TokenCaseOf:
	case TokenEndCase:
	case TokenEndFor:
	case TokenRepeat:
	case TokenEndForEach:
	case TokenUse:
	case TokenEndUse: return true;
	default: return false;
	}
}

bool IsOpeningKeyword(uBYTE inKind)
{
	switch (inKind) {
	case TokenWhile:
	case TokenIf:
	case TokenCaseBranch:
	case TokenFor:
	case TokenUntil:
	case TokenForEach: return true;
	default: return false;
	}
}

} // namespace

VLineCheck CheckParsedLine(const CParser& inParser, int32_t inCursor)
{
	VLineCheck check;
	Pairs parentheses, braces, indexes;
	bool unparsed = false, standAlone = false, keywordNotFirst = false;
	std::vector<OpenCommand> stack;
	int32_t index = -1;
	for (int32_t n = 0; n < inParser.GetTokenCount(); ++n) {
		const CToken& token = *inParser.GetToken(n);
		const uBYTE kind = token.fToken.Kind();
		// Comments don't count as a position, so a keyword after a comment can still be the first
		// token, at index 0.
		++index;
		if (kind == TokenComment)
			--index;
		switch (kind) {
		case TokenCommand: stack.push_back({ token.fToken.Int16At2(), 0 }); break;
		case TokenOpenParen:
			if (!stack.empty())
				++stack.back().fDepth;
			parentheses.Open();
			break;
		case TokenCloseParen:
			// Inner parentheses only raise and lower the depth; the command leaves the stack when
			// its own one closes.
			if (!stack.empty() && --stack.back().fDepth == 0)
				stack.pop_back();
			parentheses.Close();
			break;
		case TokenSemicolon:
			// A command written without parentheses ends at the semicolon, which makes the
			// enclosing call the top of the stack again.
			if (!stack.empty() && stack.back().fDepth == 0)
				stack.pop_back();
			break;
		case TokenAssign: stack.clear(); break;
		case TokenOpenBrace: braces.Open(); break;
		case TokenCloseBrace: braces.Close(); break;
		case TokenOpenCharIndex: indexes.Open(); break;
		case TokenCloseCharIndex: indexes.Close(); break;
		case TokenUnparsedLine: unparsed = true; break;
		default:
			if (IsStandAloneKeyword(kind))
				standAlone = true;
			if ((IsStandAloneKeyword(kind) || IsOpeningKeyword(kind)) && index > 0)
				keywordNotFirst = true;
			break;
		}
		if (inCursor > 0 && token.fEnd >= inCursor && !stack.empty())
			check.fCommand = stack.back().fCommand;
	}
	// The first condition that holds wins, so an unparsed line hides all other findings. Message
	// 11 needs at least three tokens besides comments, as index now holds the last one's position.
	if (unparsed)
		check.fMessage = 8;
	else if (standAlone && index > 1)
		check.fMessage = 11;
	else if (keywordNotFirst)
		check.fMessage = 12;
	else if (parentheses.ClosedMore())
		check.fMessage = 3;
	else if (parentheses.OpenedMore())
		check.fMessage = 4;
	else if (braces.ClosedMore())
		check.fMessage = 1;
	else if (braces.OpenedMore())
		check.fMessage = 2;
	else if (indexes.ClosedMore())
		check.fMessage = 5;
	else if (indexes.OpenedMore())
		check.fMessage = 6;
	return check;
}

VString GetLineCheckText(sLONG inMessage)
{
	VString text;
	// Numbers of 0 and below have no text and give an empty string without a lookup.
	if (inMessage > 0)
		(void)GetListStringOrId(kLineCheckMessages, inMessage, text);
	return text;
}
