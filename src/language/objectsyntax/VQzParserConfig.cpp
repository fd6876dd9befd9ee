/*
 * Turns token buffers or source text into one flat run of records and feeds it to the grammar as
 * terminals, making a node for each token read. The constructors close each line with an
 * end-of-line record and the run with a kNodeArgumentList record, which the lexer takes as the end
 * of input. The start symbol waits on the pending stack, so the first lexer call returns it before
 * any record is read. The same stack splits a member token into two terminals.
 */
#include "language/objectsyntax/VQzParserConfig.h"

#include "language/parser/CParser.h"
#include "language/tokens/VQzTokenIterator.h"
#include "values/tokens/VQzTokens.h"

#include <algorithm>

int32_t GetTerminalOfToken(const TokenRecord& inToken)
{
	// Indexed by operator code, so the entries must follow the order of the codes and not that of
	// the terminal enum: code 0 is kTermPlus, code 4 kTermInfBool. A code left without an entry
	// would hold 0, which is kTermEnd.
	static const int32_t kOperators[kLastOperatorCode + 1] = {
		kTermPlus, kTermMoins, kTermDivise, kTermMultiplie, kTermInfBool, kTermSupBool, kTermEgalBool,
		kTermDifBool, kTermEtBool, kTermOuBool, kTermPuissance, kTermInfEgal, kTermSupEgal, kTermFourchBool,
		kTermHomotHoriz, kTermHomotVerti, kTermDivEnt, kTermXModulo, kTermXorBool, kTermNotBool,
		kTermShiftRightBool, kTermShiftLeftBool, kTermBitSetBool, kTermBitClearBool, kTermBitTestBool
	};
	switch (inToken.Kind()) {
		case TokenOperator:
			return inToken.OperatorCodeOf() <= kLastOperatorCode ? kOperators[inToken.OperatorCodeOf()] : kTermNone;
		case TokenCommand: return kTermFonction;
		case TokenLiteral: return kTermConstante;
		case TokenFieldRef: return kTermXCritere;
		case TokenOpenParen: return kTermParenG;
		case TokenCloseParen: return kTermParenD;
		case TokenSemicolon: return kTermVirgule;
		case TokenAssign: return kTermAssigne;
		case TokenEnd: return kTermEOL;
		case TokenProcessVariable: return kTermVariab;
		case TokenMethodCall: return kTermXProc;
		// The value -1 marks a parameter declaration, which the emitter writes with its child in
		// braces.
		case TokenParameter: return inToken.Int16At2() == -1 ? kTermParamDecl : kTermParametre;
		case TokenWhile: return kTermTantQue;
		case TokenEndWhile: return kTermFinTant;
		case TokenIf: return kTermSi;
		case TokenElse: return kTermSinon;
		case TokenEndIf: return kTermFinSi;
		case TokenCaseOf: return kTermCaseOf;
		case TokenCaseBranch: return kTermDeuxPoint;
		case TokenEndCase: return kTermEndCase;
		case TokenPluginCommand: return kTermExternQz;
		case TokenComment: return kTermComment;
		case TokenOpenBrace: return kTermLeftBracket;
		case TokenCloseBrace: return kTermRightBracket;
		case TokenLocalVariable: return kTermLocalVar;
		case TokenUnparsedLine: return kTermErrChar;
		case TokenDereference: return kTermPointeur;
		case TokenFor: return kTermPour;
		case TokenEndFor: return kTermFinPour;
		case TokenRepeat: return kTermRepeter;
		case TokenUntil: return kTermJusqua;
		case TokenOpenCharIndex: return kTermLeftString;
		case TokenCloseCharIndex: return kTermRightString;
		case TokenInterprocessVariable: return kTermGlobGlobVar;
		case TokenConstant: return kTermXConstant;
		case TokenSqlBegin: return kTermBeginSql;
		case TokenSqlEnd: return kTermEndSql;
		case TokenSqlText: return kTermCodeSql;
		case TokenMember: return kTermTokenMember;
		case TokenTransient42: return kTermTokenVariable;
		case TokenOpenBracket: return kTermLeftSubscript;
		case TokenCloseBracket: return kTermRightSubscript;
		case TokenForEach: return kTermForEach;
		case TokenEndForEach: return kTermEndForEach;
		case TokenUse: return kTermUse;
		case TokenEndUse: return kTermEndUse;
		// This tree kind doubles as the end-of-input record that the constructors append.
		case kNodeArgumentList: return kTermEnd;
		default: return kTermNone;
	}
}

VQzParserConfig::VQzParserConfig(const VQzTokens* inTokens, const ICodeDatabase* inDatabase, int32_t inStartTerminal)
	: fDatabase(inDatabase)
{
	if (inTokens) {
		// A token takes two bytes at least: the records are reserved once.
		size_t bytes = 0;
		// Buffers are numbered from 1. The clamp keeps a negative length from wrapping to a huge
		// size_t.
		for (int32_t n = 1; n <= inTokens->GetCount(); ++n)
			bytes += size_t(std::max(GetCheckedTokensLength(inTokens->GetBuffer(n)), int32_t(0)));
		// Two lines of 10 and 6 bytes reserve 16 / 2 + 2 + 2 = 12 records, enough for at most 8
		// tokens, 2 line ends and the end record.
		fRecords.reserve(bytes / 2 + size_t(inTokens->GetCount()) + 2);
		for (int32_t n = 1; n <= inTokens->GetCount(); ++n)
			AppendBuffer(inTokens->GetBuffer(n));
		fRecords.emplace_back(kNodeArgumentList);
	}
	Finish(inStartTerminal);
}

VQzParserConfig::VQzParserConfig(const MemHandle* inBuffers, int32_t inCount, const ICodeDatabase* inDatabase, int32_t inStartTerminal)
	: fDatabase(inDatabase)
{
	for (int32_t n = 0; n < inCount; ++n)
		AppendBuffer(inBuffers[n]);
	fRecords.emplace_back(kNodeArgumentList);
	Finish(inStartTerminal);
}

// One line: the buffer's tokens up to its first end of statement.
void VQzParserConfig::AppendBuffer(MemHandle inBuffer)
{
	// A null buffer still gets its line end below, so the line numbers after it stay right.
	if (inBuffer) {
		for (VQzTokenIterator it(inBuffer); it.HasToken(); it.Next())
			fRecords.push_back(it.GetToken());
	}
	AppendEndOfLine();
}

VQzParserConfig::VQzParserConfig(const ulmo::VString& inText, const ICodeDatabase* inDatabase, int32_t inStartTerminal)
	: fDatabase(inDatabase)
{
	CParser parser(true, inDatabase, false, nullptr, 1);
	parser.ParseString(0, inText);
	const CTokenArray& tokens = parser.GetTokenArray();
	for (int32_t i = 0; i < tokens.GetCount(); ++i) {
		const TokenRecord& token = tokens.Get(i)->fToken;
		if (token.Kind() != TokenEnd)
			fRecords.push_back(token);
	}
	AppendEndOfLine();
	fRecords.emplace_back(kNodeArgumentList);
	Finish(inStartTerminal);
}

void VQzParserConfig::AppendEndOfLine()
{
	fRecords.emplace_back(TokenEnd);
}

void VQzParserConfig::Finish(int32_t inStartTerminal)
{
	// Reached with no records when the token object was null; one empty line and the end record
	// give the lexer something to read.
	if (fRecords.empty()) {
		AppendEndOfLine();
		fRecords.emplace_back(kNodeArgumentList);
	}
	fPending.push_back(inStartTerminal);
}

int32_t VQzParserConfig::NextToken(VQzParseTreeNode*& outNode)
{
	// Terminals above kTermEOL are start symbols: each is handed out once and consumes no record.
	if (!fPending.empty() && fPending.back() > kTermEOL) {
		int32_t start = fPending.back();
		fPending.pop_back();
		outNode = nullptr;
		return start;
	}
	const TokenRecord& record = fRecords[fCurrent];
	int32_t terminal = GetTerminalOfToken(record);
	// A member token takes two calls. The first finds nothing pending, pushes kTermTokenMember and
	// returns kTermDot without moving on; the second meets the same record, pops the entry and
	// returns kTermTokenMember with the node. When something else is pending, the record is
	// consumed and reads as kTermNone.
	if (record.Kind() == TokenMember) {
		if (fPending.empty()) {
			fPending.push_back(kTermTokenMember);
			outNode = nullptr;
			return kTermDot;
		}
		if (fPending.back() == kTermTokenMember)
			fPending.pop_back();
		else
			terminal = kTermNone;
	}
	// The position does not move past the end record, so further calls keep answering kTermEnd.
	if (record.Kind() == kNodeArgumentList)
		return kTermEnd;
	if (fCurrent + 1 < fRecords.size())
		++fCurrent;
	outNode = MakeNode(record);
	return terminal;
}

VQzParseTreeNode* VQzParserConfig::MakeNode(uBYTE inKind)
{
	return MakeNode(TokenRecord(inKind));
}

VQzParseTreeNode* VQzParserConfig::MakeNode(const TokenRecord& inToken)
{
	// A deque does not move its elements when it grows at the end, so the node pointers held by
	// links, errors and the root stay valid. The node takes the line the counter stands at now.
	fMostRecent = &fNodes.emplace_back(inToken, fLine);
	return fMostRecent;
}
