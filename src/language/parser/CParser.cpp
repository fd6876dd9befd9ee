/*
 * Runs a parse and keeps its results: Reset clears the state and makes a lexer, DispatchNext is
 * called until the text is used up, and EmitToken records each token in the formula builder, the
 * token array and the echoed text together. The lexer exists only during a parse, so the emit
 * methods need one in progress. Tokens, builder and echo stay available for queries and rendering
 * until the next Reset. CSQLParser replaces the loop with one choice per line: the end command or
 * raw SQL text.
 */
#include "language/parser/CParser.h"

#include "language/objects/VQzConstantsManager.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"

#include <string>

using ulmo::VString;

CParser::CParser(bool inAcceptEveryMethod, const ICodeDatabase* inDatabase, bool inUseVirtualStructure,
	const ILanguageCatalog* inCatalog, int inDotSyntaxOption)
	: fCatalog(inCatalog ? inCatalog : GetProgramLanguageCatalog())
	, fDatabase(inDatabase ? inDatabase : GetHostCodeDatabase())
	, fDotSyntaxOption(inDotSyntaxOption)
	, fAcceptEveryMethod(inAcceptEveryMethod)
	, fUseVirtualStructure(inUseVirtualStructure)
{
}

CParser::~CParser() = default;

void CParser::Reset(int16_t inDefaultTable, const VString& inText, const ACommandEnabler* inFilter)
{
	fFilter = inFilter;
	fDefaultTable = inDefaultTable;
	fSource = inText;
	fTokens.Reset();
	fBuilder.Clear();
	fEchoed.Clear();
	fError = 0;
	fTokenStart = 0;
	fLex = std::make_unique<CLex>(fSource, fDatabase, fDotSyntaxOption);
}

int32_t CParser::Parse(int16_t inDefaultTable, const VString& inText, bool, const ACommandEnabler* inFilter)
{
	Reset(inDefaultTable, inText, inFilter);
	// The loop ends only because DispatchNext moves the lexer forward; a path through it that
	// consumes nothing would never return.
	while (!fLex->AtEnd())
		DispatchNext();
	fLex.reset();
	return fError;
}

UniChar CParser::GetDecimalSeparator() const
{
	// The system separator of this platform's C locale is "." as well.
	return '.';
}

// --- Emitting

void CParser::EchoChar(UniChar inChar)
{
	// Moving fTokenStart past the source just read keeps EmitToken from copying it again, so the
	// echo can hold a character other than the one in the source.
	fEchoed.AppendUniChar(inChar);
	fTokenStart = fLex->GetPosition();
}

void CParser::EmitToken(TokenRecord& ioToken)
{
	// Lexer positions index fSource, while token spans index fEchoed, and the two can drift apart
	// through EchoChar. Characters echoed before this point lie outside the token's span.
	int32_t start = fEchoed.GetLength();
	int32_t pos = fLex->GetPosition();
	int32_t rawLength = pos - fTokenStart;
	if (rawLength > 0)
		fEchoed.AppendUniChars(fSource.GetCPointer() + fTokenStart, rawLength);
	// On overflow the token still goes into the array below, so the array can hold more tokens
	// than the builder.
	if (!fBuilder.AppendToken(ioToken) && fBuilder.HasOverflowed())
		fError = kParseTooLong;
	CToken token;
	token.fStart = start;
	token.fEnd = fEchoed.GetLength();
	int32_t trimmed = token.fEnd;
	// Only trailing blanks are cut: "abc" and two spaces echoed at 4 give fEnd 9 and fTrimmedEnd
	// 7.
	while (trimmed > start && (fEchoed[trimmed - 1] == ' ' || fEchoed[trimmed - 1] == '\t'))
		--trimmed;
	token.fTrimmedEnd = trimmed;
	token.fToken = ioToken;
	fTokens.Add(token);
	fTokenStart = pos;
	// Comments stay out of the history, so the token after one is judged by what stood before the
	// comment.
	if (ioToken.Kind() != TokenComment)
		fLex->PushTokenKind(ioToken.Kind());
}

void CParser::EmitPunctuation(uBYTE inKind)
{
	// The stack holds 0 for "[[" and 1 for "[". An entry 2 has no closing token of its own: a
	// semicolon, an assignment or an operator removes it. An empty stack reports 3 and so matches
	// none of these.
	if (fLex->IsDotSyntax()) {
		switch (inKind) {
			case TokenOpenCharIndex: fLex->PushBracket(0); break;
			case TokenOpenBracket: fLex->PushBracket(1); break;
			case TokenCloseCharIndex:
			case TokenCloseBracket: fLex->PopBracket(); break;
			case TokenSemicolon:
			case TokenAssign:
				if (fLex->GetBracketTop() == 2)
					fLex->PopBracket();
				break;
			default: break;
		}
	}
	TokenRecord t(inKind);
	EmitToken(t);
}

void CParser::EmitOperator(uBYTE inCode)
{
	if (fLex->IsDotSyntax() && fLex->GetBracketTop() == 2)
		fLex->PopBracket();
	TokenRecord t(TokenOperator);
	t.fBytes[2] = inCode;
	EmitToken(t);
}

// Cuts the text into pieces of at most 251 UTF-8 bytes, one token each. The first token takes the
// whole echoed span; the rest get empty spans, because the lexer does not move between them. Empty
// text still yields one token of length 0.
void CParser::EmitTextTokens(uBYTE inKind, const VString& inText, bool inContinued)
{
	std::string utf8 = inText.ToUTF8();
	size_t pos = 0;
	bool first = true;
	do {
		size_t n = utf8.size() - pos;
		if (n > 251) {
			n = 251;
			// Steps back over continuation bytes so that no character is split: if a three-byte
			// character starts at byte 250, the piece ends at 250 and the next one begins with it.
			while (n > 0 && (uBYTE(utf8[pos + n]) & 0xC0) == 0x80)
				--n;
		}
		// Literal pieces are joined by a plus to keep the value one expression: 600 ASCII
		// characters become 251, plus, 251, plus, 98.
		if (!first && inKind == TokenLiteral)
			EmitOperator(OpPlus);
		TokenRecord t(inKind);
		if (inContinued)
			t.SetFlags(TOKEN_CONTINUES);
		t.fBytes[4] = uBYTE(n);
		std::memcpy(t.fBytes + 5, utf8.data() + pos, n);
		EmitToken(t);
		pos += n;
		first = false;
	} while (pos < utf8.size());
}

void CParser::EmitPascalToken(uBYTE inKind, const VString& inText, int32_t inMaxBytes)
{
	TokenRecord t(inKind);
	int offset = GetTokenTextOffset(inKind);
	ConvertToPascalUTF8(inText, t.fBytes + offset, inMaxBytes + 1);
	EmitToken(t);
}

// --- Token array queries

int32_t CParser::FindTokenBefore(int32_t inPosition, bool inInclusive) const
{
	// Starts never decrease, as the echo only grows, so the last match is the nearest token; -1
	// means none qualifies.
	int32_t found = -1;
	for (int32_t i = 0; i < fTokens.GetCount(); ++i) {
		int32_t start = fTokens.Get(i)->fStart;
		if (start < inPosition || (inInclusive && start == inPosition))
			found = i;
	}
	return found;
}

uBYTE CParser::GetFirstTokenKind() const
{
	return fTokens.GetCount() ? fTokens.Get(0)->fToken.Kind() : uBYTE(TokenEnd);
}

namespace {

bool KindOpensBlock(uBYTE inKind)
{
	switch (inKind) {
		case TokenWhile:
		case TokenIf:
		case TokenElse:
		case TokenCaseOf:
		case TokenCaseBranch:
		case TokenFor:
		case TokenRepeat:
		case TokenForEach:
		case TokenSqlBegin:
			return true;
		default:
			return false;
	}
}

} // namespace

// Gives the shift of the line itself or, with the flag clear, of the lines after it. Added to a
// running level, a case block at 0 puts the level at 2, each branch line drops to 1 and its body
// returns to 2, and the end line comes back to 0.
int32_t GetIndentChangeOfKind(uBYTE inKind, bool inForLineItself)
{
	if (inForLineItself) {
		switch (inKind) {
			case TokenEndWhile:
			case TokenElse:
			case TokenEndIf:
			case TokenCaseBranch:
			case TokenEndFor:
			case TokenUntil:
			case TokenEndForEach:
			case TokenSqlEnd:
				return -1;
			case TokenEndCase:
				return -2;
			default:
				return 0;
		}
	}
	if (inKind == TokenCaseOf)
		return 2;
	return KindOpensBlock(inKind) ? 1 : 0;
}

bool OpensBlockOfKind(uBYTE inKind)
{
	return KindOpensBlock(inKind);
}

bool CParser::OpensBlock() const
{
	return fTokens.GetCount() && KindOpensBlock(GetFirstTokenKind());
}

int32_t CParser::GetIndentChange(bool inForLineItself) const
{
	if (!fTokens.GetCount())
		return 0;
	return GetIndentChangeOfKind(GetFirstTokenKind(), inForLineItself);
}

bool CParser::IsSingleWord(const VString& inText)
{
	if (inText.IsEmpty())
		return false;
	// The lexer of a parse in progress is set aside and put back at the end, since the calls below
	// work on fLex.
	std::unique_ptr<CLex> saved = std::move(fLex);
	fLex = std::make_unique<CLex>(inText, fDatabase, fDotSyntaxOption);
	UniChar c = 0;
	bool result = false;
	if (fLex->ReadChar(c)) {
		int32_t code = CombineOperator(fLex->MapDigraph(c));
		// These may not begin a word. MapDigraph has already run, so "->", "[[" and "]]" are
		// listed as the single characters they map to; "$" and the character for "<>" are absent.
		static const char16_t kRefused[] = u" !\"#%&'()*+-/:;<=>?[]^`{|}~\u00A0\u00A7\u00B1\u00BB\u2018\u2020\u2264\u2265";
		bool refused = code >= 0x10000 || code == '\t';
		for (const char16_t* p = kRefused; *p && !refused; ++p)
			refused = code == *p;
		if (!refused) {
			result = true;
			while (!fLex->AtEnd()) {
				// A space is no delimiter, so the rest of "My Method" gets through, while "a+b"
				// stops at the plus.
				if (fLex->IsWordDelimiter(fLex->PeekChar(0))) {
					result = false;
					break;
				}
				fLex->Advance();
			}
		}
	}
	fLex = std::move(saved);
	return result;
}

bool IsSingleWordText(const VString& inText)
{
	// With no database given, the host database settles the notation, and with it whether a lone
	// "[" ends a word.
	CParser parser(false, nullptr, false);
	return parser.IsSingleWord(inText);
}

void CParser::RenderTokens(VString& outText, bool inRender, bool inShowReferences) const
{
	if (!inRender) {
		outText = fEchoed;
		return;
	}
	MemHandle formula = fBuilder.MakeFormulaHandle();
	CTokens2Text renderer(formula, fDefaultTable, inShowReferences, false, fCatalog, fDatabase);
	renderer.SetUseVirtualStructure(fUseVirtualStructure);
	renderer.GetText(outText);
	DisposeHandleAndClear(&formula);
}

void CParser::GetSwappedAssignmentText(VString& ioText) const
{
	int32_t assign = -1;
	// The search starts at 1 because an assignment needs a left side; if none is found, ioText is
	// left as it was.
	for (int32_t i = 1; i < fTokens.GetCount(); ++i)
		if (fTokens.Get(i)->fToken.Kind() == TokenAssign) {
			assign = i;
			break;
		}
	if (assign < 0)
		return;
	VQzFormulaBuilder builder;
	int32_t comment = -1;
	for (int32_t i = assign + 1; i < fTokens.GetCount(); ++i) {
		if (fTokens.Get(i)->fToken.Kind() == TokenComment) {
			comment = i;
			break;
		}
		builder.AppendToken(fTokens.Get(i)->fToken);
	}
	builder.AppendSimpleToken(TokenAssign);
	for (int32_t i = 0; i < assign; ++i)
		builder.AppendToken(fTokens.Get(i)->fToken);
	// The comment and what follows it stay last: the tokens a, :=, b, comment come out as b, :=,
	// a, comment.
	if (comment >= 0)
		for (int32_t i = comment; i < fTokens.GetCount(); ++i)
			builder.AppendToken(fTokens.Get(i)->fToken);
	MemHandle formula = builder.MakeFormulaHandle();
	CTokens2Text renderer(formula, fDefaultTable, false, false, fCatalog, fDatabase);
	renderer.GetText(ioText);
	DisposeHandleAndClear(&formula);
}

int32_t CParser::MarkLineBreaks(const std::vector<int32_t>& inIndexes)
{
	int32_t repeats = 0;
	for (size_t i = 0; i < inIndexes.size(); ++i) {
		if (CToken* token = fTokens.Get(inIndexes[i]))
			token->fToken.SetFlags(uBYTE(token->fToken.Flags() | TOKEN_CONTINUES));
		// Counts adjacent repeats only: 2, 2, 5, 5, 5 gives 3.
		if (i > 0 && inIndexes[i] == inIndexes[i - 1])
			++repeats;
	}
	// The builder was filled before the flags changed, so it is refilled from the array; otherwise
	// rendering and formula handles would miss them.
	fBuilder.Clear();
	for (int32_t i = 0; i < fTokens.GetCount(); ++i)
		if (!fBuilder.AppendToken(fTokens.Get(i)->fToken) && fBuilder.HasOverflowed())
			fError = kParseTooLong;
	return repeats;
}

bool CParser::MatchSqlWord(const VString& inWord, uBYTE& outKind, int32_t* outLength) const
{
	if (!fCatalog)
		return false;
	VString word(inWord);
	int32_t leading = 0;
	while (leading < word.GetLength() && (word[leading] == ' ' || word[leading] == '\t'))
		++leading;
	// GetSubString counts from 1, hence leading + 1.
	VString rest = word.GetSubString(leading + 1, word.GetLength() - leading);
	// The names are read from the catalogue for each parser; they cost a lookup by number.
	VString begin, end;
	fCatalog->GetCommandName(kCommandSqlBegin, begin);
	fCatalog->GetCommandName(kCommandSqlEnd, end);
	// An empty name must not count as a match. The reported length includes the leading blanks, so
	// it can serve directly as a position in inWord.
	if (!begin.IsEmpty() && rest.BeginsWith(begin)) {
		outKind = TokenSqlBegin;
		if (outLength)
			*outLength = leading + begin.GetLength();
		return true;
	}
	if (!end.IsEmpty() && rest.BeginsWith(end)) {
		outKind = TokenSqlEnd;
		if (outLength)
			*outLength = leading + end.GetLength();
		return true;
	}
	return false;
}

CSQLParser::CSQLParser(bool inAcceptEveryMethod, const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog)
	: CParser(inAcceptEveryMethod, inDatabase, false, inCatalog, 0)
{
}

int32_t CSQLParser::Parse(int16_t inDefaultTable, const VString& inText, bool, const ACommandEnabler* inFilter)
{
	Reset(inDefaultTable, inText, inFilter);
	uBYTE kind = 0;
	int32_t length = 0;
	// Only the end command is special; a line starting with the begin command is kept as SQL text.
	// Moving the lexer first makes the token's echo cover the blanks and the name.
	if (MatchSqlWord(inText, kind, &length) && kind == TokenSqlEnd) {
		fLex->SetPosition(length);
		EmitPunctuation(TokenSqlEnd);
	} else {
		ScanRestOfLine(TokenSqlText);
	}
	fLex.reset();
	return 0;
}
