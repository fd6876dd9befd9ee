#pragma once

// The state of one object-syntax parse: the input as a flat run of token records, the lexer
// that feeds the grammar, the line counter, every node made for the parse (and later by the
// rewrite and the emitter) and the parse errors with their messages.

#include "language/objectsyntax/VQzParseTreeNode.h"
#include "platform/base/VString.h"

#include <deque>
#include <string>
#include <vector>

class ICodeDatabase;
class VQzTokens;

// Terminal numbers of the grammar; 0 is the end of input.
enum ObjectSyntaxTerminal : int32_t {
	kTermEnd = 0,
	kTermConstante = 258,
	kTermXCritere,
	kTermLocalVar,
	kTermGlobGlobVar,
	kTermParametre,
	kTermParamDecl,
	kTermVariab,
	kTermTokenMember,
	kTermTokenVariable,
	kTermXProc,
	kTermExternQz,
	kTermFonction,
	kTermPour,
	kTermFinPour,
	kTermForEach,
	kTermEndForEach,
	kTermRepeter,
	kTermJusqua,
	kTermTantQue,
	kTermFinTant,
	kTermSi,
	kTermSinon,
	kTermFinSi,
	kTermUse,
	kTermEndUse,
	kTermCaseOf,
	kTermDeuxPoint,
	kTermEndCase,
	kTermVirgule,
	kTermAssigne,
	kTermPointeur,
	kTermParenG,
	kTermParenD,
	kTermLeftBracket,
	kTermRightBracket,
	kTermLeftSubscript,
	kTermRightSubscript,
	kTermLeftString,
	kTermRightString,
	kTermComment,
	kTermErrChar,
	kTermXConstant,
	kTermBeginSql,
	kTermEndSql,
	kTermCodeSql,
	kTermPlus,
	kTermMoins,
	kTermDivise,
	kTermMultiplie,
	kTermPuissance,
	kTermDivEnt,
	kTermXModulo,
	kTermHomotHoriz,
	kTermHomotVerti,
	kTermShiftRightBool,
	kTermShiftLeftBool,
	kTermBitSetBool,
	kTermBitClearBool,
	kTermBitTestBool,
	kTermInfBool,
	kTermSupBool,
	kTermEgalBool,
	kTermDifBool,
	kTermEtBool,
	kTermOuBool,
	kTermInfEgal,
	kTermSupEgal,
	kTermXorBool,
	kTermNotBool,
	kTermFourchBool,
	kTermTrue,
	kTermFalse,
	kTermDot,
	kTermNone,
	kTermEOL,
	kTermStartStatement,
	kTermStartMethod,
	kTermStartLoopHeader,
	kTermStartLoopTrailer,
	kTermStartBranchHeader,
	kTermStartBranchTrailer,
	kTermStartLine,
	kTermUnary
};

// The terminal a token record reads as (a member token as TOKENMEMBER; the lexer splits it).
int32_t GetTerminalOfToken(const TokenRecord& inToken);

// A message of the parse routine with the line counter when it was given.
struct VQzParseMessage {
	std::string fText;
	int32_t fLine = 0;
};

class VQzParserConfig {
public:
	// One line per token buffer, each read up to its first end of statement; then the end
	// record. Null tokens give an empty method (one empty line).
	VQzParserConfig(const VQzTokens* inTokens, const ICodeDatabase* inDatabase, int32_t inStartTerminal);
	// The same over buffers the caller keeps.
	VQzParserConfig(const MemHandle* inBuffers, int32_t inCount, const ICodeDatabase* inDatabase, int32_t inStartTerminal);
	// Source text: every statement of the text joined into one line.
	VQzParserConfig(const ulmo::VString& inText, const ICodeDatabase* inDatabase, int32_t inStartTerminal);
	VQzParserConfig(const VQzParserConfig&) = delete;
	VQzParserConfig& operator=(const VQzParserConfig&) = delete;

	// The lexer: the next terminal, and the node made for its token (null for a start symbol
	// and for the DOT half of a member token; left alone at the end of input).
	int32_t NextToken(VQzParseTreeNode*& outNode);
	int32_t PeekPending() const { return fPending.empty() ? kTermNone : fPending.back(); }
	void PopPending()
	{
		if (!fPending.empty())
			fPending.pop_back();
	}
	void PushPending(int32_t inTerminal) { fPending.push_back(inTerminal); }

	VQzParseTreeNode* MakeNode(uBYTE inKind);
	VQzParseTreeNode* MakeNode(const TokenRecord& inToken);
	VQzParseTreeNode* GetMostRecentNode() const { return fMostRecent; }
	int32_t CountMadeNodes() const { return int32_t(fNodes.size()); }

	VQzParseTreeNode* GetRoot() const { return fRoot; }
	VQzParseTreeNode*& GetRootSlot() { return fRoot; }
	void SetRoot(VQzParseTreeNode* inRoot) { fRoot = inRoot; }

	int32_t GetLine() const { return fLine; }
	void NextLine() { ++fLine; }

	void RecordParseError(VQzParseTreeNode* inNode, int32_t inCode) { fErrors.push_back({ inNode, inCode }); }
	const std::vector<VQzParseError>& GetParseErrors() const { return fErrors; }
	// A message of the parse routine, kept with the current line; the caller decides where
	// messages are shown.
	void ReportParseError(const char* inMessage) { fMessages.push_back({ inMessage, fLine }); }
	const std::vector<VQzParseMessage>& GetMessages() const { return fMessages; }

	int32_t CountRecords() const { return int32_t(fRecords.size()); }
	const TokenRecord& GetRecord(int32_t inIndex) const { return fRecords[size_t(inIndex)]; }
	const ICodeDatabase* GetDatabase() const { return fDatabase; }

private:
	void AppendBuffer(MemHandle inBuffer);
	void AppendEndOfLine();
	void Finish(int32_t inStartTerminal);

	std::vector<TokenRecord> fRecords;
	size_t fCurrent = 0;
	std::vector<int32_t> fPending;
	VQzParseTreeNode* fRoot = nullptr;
	int32_t fLine = 1;
	const ICodeDatabase* fDatabase;
	VQzParseTreeNode* fMostRecent = nullptr;
	std::vector<VQzParseError> fErrors;
	std::vector<VQzParseMessage> fMessages;
	std::deque<VQzParseTreeNode> fNodes;
};

// Runs the grammar over the configuration. 0 accepted (the root is set; errors that recovery
// absorbed may be listed), 1 abandoned on a syntax error, 2 out of stack ("memory exhausted").
int ParseObjectSyntax(VQzParserConfig& ioConfig);
