#pragma once

// The object-syntax parser's entry object: parses tokenized code or source text into a tree
// (one configuration per parse, which owns the tree), runs the rewrite of object notation
// into command calls and writes trees back as tokens and text. A tree handed out is valid
// until the next parse of the same parser.

#include "language/objectsyntax/VQzParserConfig.h"

#include <memory>

class ACompilerErrorList;
class ICodeDatabase;
class VQzTokens;

class VQzParser {
public:
	explicit VQzParser(const ICodeDatabase* inDatabase = nullptr)
		: fDatabase(inDatabase)
	{}

	// Null when the parse failed (its messages stay on the configuration).
	VQzParseTreeNode* ParseMethodTokens(const VQzTokens* inTokens);
	// One buffer as one line; the buffer stays the caller's.
	VQzParseTreeNode* ParseLineTokens(MemHandle inBuffer);
	// The whole text as one line.
	VQzParseTreeNode* ParseText(const ulmo::VString& inText);

	// Object notation of the method rewritten into command calls: new tokens (the caller
	// releases them), or null with the failures added to the error list as compiler errors
	// at their lines.
	VQzTokens* TransformTokens(const ulmo::VString& inMethod, const VQzTokens* inTokens, int32_t inLineCount, ACompilerErrorList* ioErrors);
	void TransformTokensToText(const ulmo::VString& inMethod, const VQzTokens* inTokens, int32_t inLineCount, ulmo::VString& outText);

	// The tree as tokens, one buffer per line (block headers only when the line count is 1).
	VQzTokens* TreeToTokens(const VQzParseTreeNode* inNode, int32_t inLineCount);
	// Appends the text of the tree's tokens, member tokens as bare names, a line feed after
	// each line when the line count is above 1.
	void TreeToText(const VQzParseTreeNode* inNode, ulmo::VString& ioText, int32_t inLineCount);
	// One text line per buffer, statement ends as "; ".
	static void TokensToLogText(const VQzTokens* inTokens, ulmo::VString& ioText);
	// The first line of the node's emission as a formula; null when memory is short.
	MemHandle BuildLineFormula(const VQzParseTreeNode* inNode);

	VQzParserConfig* GetConfig() const { return fConfig.get(); }
	const ICodeDatabase* GetDatabase() const { return fDatabase; }

private:
	VQzParseTreeNode* Run(std::unique_ptr<VQzParserConfig> inConfig);

	const ICodeDatabase* fDatabase;
	std::unique_ptr<VQzParserConfig> fConfig;
	std::vector<TokenRecord> fRecords;
};

// Emits the node's records into ioRecords (appended). Headers only: block nodes write their
// header line and stop. Statement stop: a statement other than the first one writes nothing.
void EmitTreeTokens(const VQzParseTreeNode* inNode, std::vector<TokenRecord>& ioRecords, bool inHeadersOnly, bool inStatementStop, bool inTop);

// The statement holding the error's node, as a formula and as text.
MemHandle BuildStatementFormula(const VQzParseError& inError);
void GetStatementText(const VQzParseError& inError, ulmo::VString& outText);

// The compiler's copy of a method's code: with the error list's object-notation option on and
// at least one line, the code rewritten by TransformTokens. When the rewrite gives nothing
// the original code is kept (never empty code) and the failure is a compiler error. One
// reference for the caller; null only for null code.
VQzTokens* CopyMethodCodeForCompiler(const ulmo::VString& inMethod, VQzTokens* inCode, ACompilerErrorList& ioErrors);

// The text of list 519's message for a transform failure code (0, 1, 15, 16, 17).
void GetObjectSyntaxMessage(int32_t inCode, ulmo::VString& outText);
