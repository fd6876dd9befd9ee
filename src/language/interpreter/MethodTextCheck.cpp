/*
 * Walks a method's tokens and gathers a message for each problem found. A line first updates a
 * stack of open control structures, then goes through token verification, then through a second
 * walk that counts brackets and looks up called methods; the first fault of these token checks
 * ends them for that line. The stack lives from line to line, so lines have to come in ascending
 * order, and what is still open is reported after the last one. Problems are therefore found out
 * of order and sorted by line at the end.
 */
#include "language/interpreter/MethodTextCheck.h"

#include "language/interpreter/MethodTokenVerification.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

// The check's messages ("^0" and "^1" stand for the names they give).
constexpr sLONG kMethodCheckList = 873;
constexpr sLONG kUnreadableText = 1; // ^0 the text
constexpr sLONG kUnknownCall = 2; // ^0 the name
constexpr sLONG kUnknownCommandNumber = 3;
constexpr sLONG kNoSuchTableOrField = 4;
constexpr sLONG kUnreadableLine = 5;
constexpr sLONG kNotClosed = 6; // ^0 the opening keyword, ^1 its end
constexpr sLONG kClosesNothing = 7; // ^0 the end, ^1 the opening keyword
constexpr sLONG kOutsideStructure = 8; // ^0 Else or ":", ^1 the structure it belongs in
// Why a formula is refused: the balance of its parentheses, braces and character indexes.
constexpr sLONG kBalanceMessageList = 872;
constexpr sLONG kBraceClosesNothing = 1;
constexpr sLONG kBraceNotClosed = 2;
constexpr sLONG kParenthesisClosesNothing = 3;
constexpr sLONG kParenthesisNotClosed = 4;
constexpr sLONG kIndexClosesNothing = 5;
constexpr sLONG kIndexNotClosed = 6;

// Both names default to empty, for messages that hold only one marker or none.
VString CheckMessage(sLONG inList, sLONG inItem, const VString& inFirst = VString(), const VString& inSecond = VString())
{
	VString text;
	GetListStringOrId(inList, inItem, text);
	text.ExchangeRawString("^0", inFirst);
	text.ExchangeRawString("^1", inSecond);
	return text;
}

// Counts one kind of bracket along a line. A close with nothing open is remembered instead of
// taking the count below zero, so ")(" is refused although it has as many closes as opens.
struct LineBalance {
	int32_t fOpen = 0;
	bool fClosedNothing = false;
	void Opened() { ++fOpen; }
	void Closed()
	{
		if (fOpen == 0)
			fClosedNothing = true;
		else
			--fOpen;
	}
};

// The structures: the keyword that opens one, the keyword that ends it.
struct ControlStructure {
	uBYTE fOpen;
	uBYTE fClose;
};
constexpr ControlStructure kStructures[] = {
	{ TokenIf, TokenEndIf }, { TokenCaseOf, TokenEndCase }, { TokenWhile, TokenEndWhile }, { TokenRepeat, TokenUntil },
	{ TokenFor, TokenEndFor }, { TokenForEach, TokenEndForEach }, { TokenUse, TokenEndUse }
};

// Both lookups return entries of the one static table, so two structures are the same exactly when
// their addresses are equal; the checker relies on this.
const ControlStructure* OpenedBy(uBYTE inKind)
{
	for (const ControlStructure& structure : kStructures)
		if (structure.fOpen == inKind)
			return &structure;
	return nullptr;
}

const ControlStructure* ClosedBy(uBYTE inKind)
{
	for (const ControlStructure& structure : kStructures)
		if (structure.fClose == inKind)
			return &structure;
	return nullptr;
}

// Empty for a kind that carries no text, which its text offset of 0 or less tells.
VString ProblemTokenText(const TokenRecord& inToken)
{
	VString text;
	int offset = GetTokenTextOffset(inToken.Kind());
	if (offset > 0)
		ConvertFromPascalUTF8(inToken.PascalAt(offset), text);
	return text;
}

class MethodChecker {
public:
	// Either pointer can still be null after the fallback, so each use in this class tests it
	// first or passes it to code that does.
	MethodChecker(const ICodeDatabase* inStructure, const ILanguageCatalog* inCatalog)
		: fStructure(inStructure ? inStructure : GetHostCodeDatabase())
		, fCatalog(inCatalog ? inCatalog : GetProgramLanguageCatalog())
	{}

	void CheckLine(MemHandle inLine, int32_t inNumber)
	{
		TokenRecord token;
		int16_t offset = 0;
		// The structure first: a line that fails below still opens or closes its own.
		if (ReadNextToken(inLine, token, offset) == 0 && offset >= 0)
			CheckStructure(token.Kind(), inNumber);
		VerifyNameList names;
		// Table 0 means that no method table is known, so a bare field reference without a
		// subtable path passes. The call needs a list for dotted names, but the names are not used
		// here.
		switch (VerifyTokenLine(fStructure, 0, inLine, names, inNumber, fCatalog)) {
			case kVerifySound: break;
			case kVerifyUnknownCommand: Add(inNumber, CheckMessage(kMethodCheckList, kUnknownCommandNumber)); return;
			case kVerifyNoSuchField: Add(inNumber, CheckMessage(kMethodCheckList, kNoSuchTableOrField)); return;
			// A missing line buffer, an unknown kind, operator or literal type and an impossible
			// parameter number all share this message.
			default: Add(inNumber, CheckMessage(kMethodCheckList, kUnreadableLine)); return;
		}
		LineBalance parentheses, braces, indexes;
		// The structure check moved the offset past the first token, so the walk has to start
		// again from 0.
		offset = 0;
		while (ReadNextToken(inLine, token, offset) == 0 && offset >= 0 && token.Kind() != TokenEnd) {
			switch (token.Kind()) {
				case TokenOpenParen: parentheses.Opened(); break;
				case TokenCloseParen: parentheses.Closed(); break;
				case TokenOpenBrace: braces.Opened(); break;
				case TokenCloseBrace: braces.Closed(); break;
				case TokenOpenCharIndex: indexes.Opened(); break;
				case TokenCloseCharIndex: indexes.Closed(); break;
				// The rest of the line is one unparsed text, so its bracket counts would mean
				// nothing and are not reported.
				case TokenUnparsedLine: Add(inNumber, CheckMessage(kMethodCheckList, kUnreadableText, ProblemTokenText(token))); return;
				case TokenMethodCall: {
					VString name = ProblemTokenText(token), stored;
					bool visible = false, flagged = false;
					// Without a structure there is nothing to look the name up in, and the call
					// passes.
					if (fStructure && !fStructure->FindMethodByName(name, stored, visible, flagged)) {
						Add(inNumber, CheckMessage(kMethodCheckList, kUnknownCall, name));
						return;
					}
					break;
				}
				default: break;
			}
		}
		const struct {
			const LineBalance& fBalance;
			sLONG fClosesNothing, fNotClosed;
		} balances[] = { { parentheses, kParenthesisClosesNothing, kParenthesisNotClosed }, { braces, kBraceClosesNothing, kBraceNotClosed },
			{ indexes, kIndexClosesNothing, kIndexNotClosed } };
		// One balance problem at most is reported for a line, parentheses before braces before
		// indexes. A close without an open wins over an open left over: ")(" gives the message for
		// the close.
		for (const auto& balance : balances) {
			if (balance.fBalance.fClosedNothing || balance.fBalance.fOpen > 0) {
				Add(inNumber, CheckMessage(kBalanceMessageList, balance.fBalance.fClosedNothing ? balance.fClosesNothing : balance.fNotClosed), true);
				return;
			}
		}
	}

	// What is still open at the end of the method.
	void Finish()
	{
		// Runs from the innermost structure outwards and reports each at the line that opened it,
		// not at the method's last line.
		for (auto it = fOpen.rbegin(); it != fOpen.rend(); ++it)
			Add(it->second, CheckMessage(kMethodCheckList, kNotClosed, Keyword(it->first->fOpen), Keyword(it->first->fClose)));
	}

	std::vector<MethodTextProblem> Take()
	{
		// An unclosed structure is found late but belongs to an early line, hence the sort;
		// stability keeps problems of one line in the order found. The list is moved out, so this
		// is the last call to make on a checker.
		std::stable_sort(fProblems.begin(), fProblems.end(), [](const MethodTextProblem& a, const MethodTextProblem& b) { return a.fLine < b.fLine; });
		return std::move(fProblems);
	}

private:
	void CheckStructure(uBYTE inKind, int32_t inLine)
	{
		if (const ControlStructure* opened = OpenedBy(inKind)) {
			fOpen.emplace_back(opened, inLine);
		} else if (const ControlStructure* closed = ClosedBy(inKind)) {
			if (!fOpen.empty() && fOpen.back().first == closed) {
				fOpen.pop_back();
				return;
			}
			// An end of another structure than the innermost one: the inner one is left open
			// when the end closes an outer one, else the end closes nothing.
			auto outer = std::find_if(fOpen.rbegin(), fOpen.rend(), [closed](const auto& inOpen) { return inOpen.first == closed; });
			if (outer == fOpen.rend()) {
				Add(inLine, CheckMessage(kMethodCheckList, kClosesNothing, Keyword(closed->fClose), Keyword(closed->fOpen)));
				return;
			}
			while (!fOpen.empty() && fOpen.back().first != closed) {
				Add(fOpen.back().second, CheckMessage(kMethodCheckList, kNotClosed, Keyword(fOpen.back().first->fOpen), Keyword(fOpen.back().first->fClose)));
				fOpen.pop_back();
			}
			// The loop stopped with the matching structure on top; it is closed without a message.
			fOpen.pop_back();
		} else if (inKind == TokenElse || inKind == TokenCaseBranch) {
			// Else belongs in an If or a Case of, a ":" branch in a Case of.
			uBYTE innermost = fOpen.empty() ? 0 : fOpen.back().first->fOpen;
			// Only the innermost structure counts: an Else inside a While is out of place even
			// when that While stands in an If.
			bool inPlace = innermost == TokenCaseOf || (inKind == TokenElse && innermost == TokenIf);
			if (!inPlace)
				Add(inLine, CheckMessage(kMethodCheckList, kOutsideStructure, Keyword(inKind), Keyword(inKind == TokenElse ? TokenIf : TokenCaseOf)));
		}
	}

	// Empty without a catalogue: the message is still made, with no keyword in it.
	VString Keyword(uBYTE inKind) const
	{
		VString text;
		if (fCatalog)
			fCatalog->GetKeywordText(inKind, text);
		return text;
	}

	void Add(int32_t inLine, const VString& inMessage, bool inUnbalanced = false) { fProblems.push_back(MethodTextProblem{ inLine, inMessage, inUnbalanced }); }

	const ICodeDatabase* fStructure;
	const ILanguageCatalog* fCatalog;
	std::vector<std::pair<const ControlStructure*, int32_t>> fOpen; // the open structures and their lines
	std::vector<MethodTextProblem> fProblems;
};

} // namespace

std::vector<MethodTextProblem> CheckMethodTokens(const VQzTokens* inTokens, const ICodeDatabase* inStructure, const ILanguageCatalog* inCatalog)
{
	MethodChecker checker(inStructure, inCatalog);
	// No tokens give no problems, so a caller that must tell missing code from sound code has to
	// test for it.
	if (!inTokens)
		return {};
	for (int32_t line = 1; line <= inTokens->GetCount(); ++line)
		checker.CheckLine(inTokens->GetBuffer(line), line);
	checker.Finish();
	return checker.Take();
}
