// Parse trees written back as token records, token buffers and text.

#include "language/objectsyntax/VQzParser.h"

#include "language/parser/CTokens2Text.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "language/tokens/VQzTokenIterator.h"
#include "values/tokens/VQzTokens.h"

#include <cstring>

using ulmo::VString;

namespace {

// Where emitted records go: a vector, or straight into token buffers.
class RecordSink {
public:
	virtual ~RecordSink() = default;
	virtual void Put(const TokenRecord& inRecord) = 0;
	uBYTE GetLastKind() const { return fLastKind; }

protected:
	// The emitter reads this after a sequence to see whether the line is already closed.
	uBYTE fLastKind = kNodeArgumentList; // none yet
};

class VectorSink : public RecordSink {
public:
	explicit VectorSink(std::vector<TokenRecord>& ioRecords)
		: fRecords(ioRecords)
	{
		// Records already in the vector count as written, so the last of them sets the starting
		// kind.
		if (!fRecords.empty())
			fLastKind = fRecords.back().Kind();
	}
	void Put(const TokenRecord& inRecord) override
	{
		fRecords.push_back(inRecord);
		fLastKind = inRecord.Kind();
	}

private:
	std::vector<TokenRecord>& fRecords;
};

// One buffer a line: an end of statement closes the line, a sequence record becomes an
// empty unparsed line between two statements.
class BufferSink : public RecordSink {
public:
	explicit BufferSink(VQzTokens& ioTokens)
		: fTokens(ioTokens)
	{}

	void Put(const TokenRecord& inRecord) override
	{
		// Kept up to date even after a failure, so the emitter takes the same decisions to the
		// end. The failure itself shows only in Finish.
		fLastKind = inRecord.Kind();
		if (fFailed)
			return;
		if (inRecord.Kind() == TokenEnd)
			CloseLine();
		else if (!fBuilder.AppendToken(inRecord.Kind() == kNodeSequence ? TokenRecord(TokenUnparsedLine) : inRecord))
			fFailed = true;
	}
	// False when a buffer could not be made.
	bool Finish()
	{
		// Records that no end of statement followed still make a last line.
		if (!fFailed && fBuilder.GetLength() > 0)
			CloseLine();
		return !fFailed;
	}

private:
	void CloseLine()
	{
		MemHandle buffer = fBuilder.MakeFormulaHandle();
		fBuilder.Clear();
		if (!buffer || !fTokens.AppendBuffer(buffer))
			fFailed = true;
	}

	VQzTokens& fTokens;
	VQzFormulaBuilder fBuilder;
	bool fFailed = false;
};

// Walks a tree and writes its records to the sink in source order. Emit decides whether a node is
// written and closes its statement, EmitNode chooses the form by kind, and the two call each other
// down the tree.
class Emitter {
public:
	Emitter(RecordSink& ioSink, bool inStatementStop)
		: fSink(ioSink)
		, fStatementStop(inStatementStop)
	{}

	void Emit(const VQzParseTreeNode* inNode, bool inHeadersOnly, bool inTop);

private:
	void Put(uBYTE inKind) { fSink.Put(TokenRecord(inKind)); }
	void Copy(const VQzParseTreeNode* inNode) { fSink.Put(inNode->GetToken()); }
	void CopyLiteral(const VQzParseTreeNode* inNode);
	void Child(const VQzParseTreeNode* inNode, int32_t inIndex, bool inHeadersOnly)
	{
		// A missing child writes nothing, while the punctuation around it is still written.
		if (const VQzParseTreeNode* child = inNode->GetChild(inIndex))
			Emit(child, inHeadersOnly, false);
	}
	// "(" condition ")" then the end of the header line.
	void Header(uBYTE inKeyword, const VQzParseTreeNode* inNode, bool inHeadersOnly, uBYTE inLineEnd = TokenEnd)
	{
		// The line end can be replaced so that an If may keep its body on the header's line.
		Put(inKeyword);
		Put(TokenOpenParen);
		Child(inNode, 0, inHeadersOnly);
		Put(TokenCloseParen);
		Put(inLineEnd);
	}
	void EmitNode(const VQzParseTreeNode* inNode, bool inHeadersOnly);
	// The control structures, keyword lines and blocks.
	void EmitIf(const VQzParseTreeNode* inNode, bool inHeadersOnly);
	void EmitCaseOf(const VQzParseTreeNode* inNode, bool inHeadersOnly);
	void EmitFor(const VQzParseTreeNode* inNode, bool inHeadersOnly);
	void EmitSQLBlock(const VQzParseTreeNode* inNode, bool inHeadersOnly);

	RecordSink& fSink;
	bool fStatementStop;
};

// A literal held as in-memory Unicode text is written as stored text.
void Emitter::CopyLiteral(const VQzParseTreeNode* inNode)
{
	const TokenRecord& token = inNode->GetToken();
	if (token.LiteralType() != kLiteralMemoryText) {
		fSink.Put(token);
		return;
	}
	TokenRecord literal(TokenLiteral);
	literal.SetFlags(token.Flags());
	literal.fBytes[2] = kLiteralText;
	// Byte 6 holds the text's length, and the extra 1 copies that byte too: a text of 5 bytes
	// moves 6 bytes from offset 6 to offset 4.
	std::memcpy(literal.PascalAt(4), token.PascalAt(6), size_t(token.fBytes[6]) + 1);
	fSink.Put(literal);
}

// Answers 0 for a kind without a closing partner, which the generic case of EmitNode takes as
// nothing to add.
uBYTE CloserOf(uBYTE inKind)
{
	switch (inKind) {
		case TokenOpenParen: return TokenCloseParen;
		case TokenOpenBrace: return TokenCloseBrace;
		case TokenOpenCharIndex: return TokenCloseCharIndex;
		case TokenOpenBracket: return TokenCloseBracket;
		default: return 0;
	}
}

void Emitter::Emit(const VQzParseTreeNode* inNode, bool inHeadersOnly, bool inTop)
{
	// The top node is exempt because it is usually a statement end itself. For a While taken as
	// top, the condition is written and the flagged statements of its body are left out.
	if (!inTop && fStatementStop && inNode->IsStatementEnd())
		return;
	EmitNode(inNode, inHeadersOnly);
	// The statement end is written here and not by most of the kinds, so one node gives the same
	// records inside a line and at its end.
	if (inNode->IsStatementEnd())
		Put(TokenEnd);
}

void Emitter::EmitIf(const VQzParseTreeNode* inNode, bool inHeadersOnly)
{
	int32_t count = inNode->CountChildren();
	// The children are the condition, the first branch and the branch after Else. A condition
	// alone is a bare header line, which gets no closing keyword.
	if (count < 1 || count > 3)
		return;
	const VQzParseTreeNode* parent = inNode->GetParent();
	// An If without Else directly under a sequence shares its source line: If, condition, sequence
	// record, body and End if follow each other without a line end after the header.
	uBYTE lineEnd = count == 2 && parent && parent->Kind() == kNodeSequence ? kNodeSequence : uBYTE(TokenEnd);
	Header(TokenIf, inNode, inHeadersOnly, lineEnd);
	if (count >= 2)
		Child(inNode, 1, inHeadersOnly);
	if (count == 3) {
		Put(TokenElse);
		Put(TokenEnd);
		Child(inNode, 2, inHeadersOnly);
	}
	if (count >= 2)
		Put(TokenEndIf);
}

void Emitter::EmitCaseOf(const VQzParseTreeNode* inNode, bool inHeadersOnly)
{
	int32_t count = inNode->CountChildren();
	Put(TokenCaseOf);
	if (count == 0) {
		Put(TokenEnd);
		return;
	}
	int32_t k = 0;
	// A leading list has to bring its own line ends, as none is written after the keyword in that
	// case. It also shifts the rest by one: with three children k is 1, and the third is written
	// after Else because 3 == k + 2.
	if (inNode->GetChild(0)->Kind() == kNodeList) {
		Child(inNode, 0, inHeadersOnly);
		k = 1;
	} else {
		Put(TokenEnd);
	}
	Child(inNode, k, inHeadersOnly);
	if (count == k + 2) {
		Put(TokenElse);
		Put(TokenEnd);
		Child(inNode, k + 1, inHeadersOnly);
	}
	Put(TokenEndCase);
}

void Emitter::EmitFor(const VQzParseTreeNode* inNode, bool inHeadersOnly)
{
	int32_t count = inNode->CountChildren();
	Put(TokenFor);
	Put(TokenOpenParen);
	Child(inNode, 0, inHeadersOnly);
	Put(TokenSemicolon);
	Child(inNode, 1, inHeadersOnly);
	// In the full form the last child is the loop body, so the limits are one higher: four
	// children are three header parts and a body, five add a fourth part. With headers only the
	// tree has no body, and three children are three parts.
	if (count >= (inHeadersOnly ? 3 : 4)) {
		Put(TokenSemicolon);
		Child(inNode, 2, inHeadersOnly);
	}
	if (count >= (inHeadersOnly ? 4 : 5)) {
		Put(TokenSemicolon);
		Child(inNode, 3, inHeadersOnly);
	}
	Put(TokenCloseParen);
	Put(TokenEnd);
	if (!inHeadersOnly) {
		// The body is the last child, wherever the optional header parts have pushed it.
		Child(inNode, count - 1, false);
		Put(TokenEndFor);
	}
}

void Emitter::EmitSQLBlock(const VQzParseTreeNode* inNode, bool inHeadersOnly)
{
	Put(TokenSqlBegin);
	Put(TokenEnd);
	if (inHeadersOnly)
		return;
	if (const VQzParseTreeNode* lines = inNode->GetChild(0)) {
		for (const VQzParseTreeNode* line : lines->GetChildren()) {
			// The lines of the block get their line end from this loop.
			Emit(line, false, false);
			Put(TokenEnd);
		}
	}
	Put(TokenSqlEnd);
	Put(TokenEnd);
}

void Emitter::EmitNode(const VQzParseTreeNode* inNode, bool inHeadersOnly)
{
	int32_t count = inNode->CountChildren();
	uBYTE kind = inNode->Kind();
	switch (kind) {
		case TokenCommand:
		case TokenMethodCall:
		case TokenPluginCommand:
			Copy(inNode);
			// Parentheses appear only around at least one argument: a call with an empty list is
			// written as its bare name, one with two arguments as name ( a ; b ).
			if (count == 1 && inNode->GetChild(0)->CountChildren() > 0) {
				Put(TokenOpenParen);
				Child(inNode, 0, inHeadersOnly);
				Put(TokenCloseParen);
			}
			return;
		case TokenLiteral:
			CopyLiteral(inNode);
			return;
		case TokenOpenParen:
			Put(TokenOpenParen);
			Child(inNode, 0, inHeadersOnly);
			Put(TokenCloseParen);
			return;
		case TokenEnd:
			// An empty line: its end comes from the statement-end flag in Emit, so writing the
			// token here as well would double it.
			return;
		case TokenParameter:
			if (inNode->GetToken().Int16At2() != -1) {
				Copy(inNode);
			} else if (count == 1) {
				// A declaration is written as its token and its one child in braces; with another
				// number of children it writes nothing.
				Copy(inNode);
				Put(TokenOpenBrace);
				Child(inNode, 0, inHeadersOnly);
				Put(TokenCloseBrace);
			}
			return;
		case TokenComment:
		case TokenSqlText:
		case TokenEndWhile:
		case TokenElse:
		case TokenEndIf:
		case TokenEndCase:
		case TokenEndFor:
		case TokenEndForEach:
		case TokenEndUse:
			Copy(inNode);
			return;
		case TokenWhile:
			Header(TokenWhile, inNode, inHeadersOnly);
			if (!inHeadersOnly) {
				Child(inNode, 1, false);
				Put(TokenEndWhile);
			}
			return;
		case TokenIf:
			EmitIf(inNode, inHeadersOnly);
			return;
		case TokenCaseOf:
			EmitCaseOf(inNode, inHeadersOnly);
			return;
		case TokenCaseBranch:
			// One child is the condition alone, a second one the statements of the branch.
			if (count == 1 || count == 2) {
				Header(TokenCaseBranch, inNode, inHeadersOnly);
				if (count == 2)
					Child(inNode, 1, inHeadersOnly);
			}
			return;
		case TokenFor:
			EmitFor(inNode, inHeadersOnly);
			return;
		case TokenRepeat:
			// No children means a lone header line. With two, the body comes first and the
			// condition second, the reverse of While; a single child writes nothing.
			if (count == 0) {
				Put(TokenRepeat);
				Put(TokenEnd);
			} else if (count == 2) {
				Put(TokenRepeat);
				Put(TokenEnd);
				Child(inNode, 0, inHeadersOnly);
				Put(TokenUntil);
				Put(TokenOpenParen);
				Child(inNode, 1, inHeadersOnly);
				Put(TokenCloseParen);
			}
			return;
		case TokenUntil:
			Put(TokenUntil);
			Put(TokenOpenParen);
			Child(inNode, 0, inHeadersOnly);
			Put(TokenCloseParen);
			return;
		case TokenSqlBegin:
			EmitSQLBlock(inNode, inHeadersOnly);
			return;
		case kNodeList:
			for (const VQzParseTreeNode* child : inNode->GetChildren())
				Emit(child, inHeadersOnly, false);
			return;
		case kNodeArgumentList:
			for (int32_t i = 0; i < count; ++i) {
				// The separator depends on the position alone, so an argument that writes no
				// record still keeps its place among the others.
				if (i > 0)
					Put(TokenSemicolon);
				Child(inNode, i, inHeadersOnly);
			}
			return;
		case TokenMember:
			if (inNode->IsMemberToken()) {
				Copy(inNode);
			} else {
				// The object and the member follow each other with no record between them: a
				// member token already stands for its dot, as the lexer shows when it splits it.
				Child(inNode, 0, inHeadersOnly);
				Child(inNode, 1, inHeadersOnly);
			}
			return;
		case kNodeObjectCall:
			// Unlike the calls of commands and methods, the parentheses are written even without
			// an argument list, since they tell a call from a plain member read.
			Child(inNode, 0, inHeadersOnly);
			Put(TokenOpenParen);
			Child(inNode, 1, inHeadersOnly);
			Put(TokenCloseParen);
			return;
		case kNodeSequence:
			// Two statements a and b give a, the sequence record, b. The line end is added only
			// when the last child has not closed the line already, which would otherwise leave an
			// extra empty line.
			for (int32_t i = 0; i < count; ++i) {
				if (i > 0)
					Put(kNodeSequence);
				Child(inNode, i, inHeadersOnly);
			}
			if (count > 0 && fSink.GetLastKind() != TokenEnd)
				Put(TokenEnd);
			return;
		case TokenUse:
			Header(TokenUse, inNode, inHeadersOnly);
			if (!inHeadersOnly) {
				Child(inNode, 1, false);
				Put(TokenEndUse);
			}
			return;
		default:
			break;
	}
	// The remaining kinds are written by their number of children: a leaf as itself, one child
	// after the token as with a prefix operator, two around it. An opening bracket with children a
	// and b thus gives a [ b ], its closer added at the end; three or more children write nothing.
	if (count == 0) {
		Copy(inNode);
		return;
	}
	if (count == 1) {
		Copy(inNode);
		Child(inNode, 0, inHeadersOnly);
	} else if (count == 2) {
		Child(inNode, 0, inHeadersOnly);
		Copy(inNode);
		Child(inNode, 1, inHeadersOnly);
	} else {
		return;
	}
	if (uBYTE closer = CloserOf(kind))
		Put(closer);
}

// The records up to the first end of statement as one formula, sequences as empty
// unparsed lines.
MemHandle FormulaOfFirstLine(const std::vector<TokenRecord>& inRecords)
{
	VQzFormulaBuilder builder;
	for (const TokenRecord& record : inRecords) {
		// The line end itself stays out of the formula, and the records after it are ignored.
		if (record.Kind() == TokenEnd)
			break;
		builder.AppendToken(record.Kind() == kNodeSequence ? TokenRecord(TokenUnparsedLine) : record);
	}
	return builder.MakeFormulaHandle();
}

} // namespace

void EmitTreeTokens(const VQzParseTreeNode* inNode, std::vector<TokenRecord>& ioRecords, bool inHeadersOnly, bool inStatementStop, bool inTop)
{
	if (!inNode)
		return;
	// Records are appended after those the vector already holds, and a null tree adds none.
	VectorSink sink(ioRecords);
	Emitter emitter(sink, inStatementStop);
	emitter.Emit(inNode, inHeadersOnly, inTop);
}

VQzTokens* VQzParser::TreeToTokens(const VQzParseTreeNode* inNode, int32_t inLineCount)
{
	ulmo::VRefPtr<VQzTokens> tokens(NewEmptyTokens(), false);
	if (!tokens || !inNode)
		return nullptr;
	// The records go straight into the line buffers: a method's run of records is never held.
	BufferSink sink(*tokens);
	Emitter emitter(sink, false);
	// The statement stop is off, so nested statements are written as well. A line count of 1
	// limits blocks to their headers.
	emitter.Emit(inNode, inLineCount == 1, true);
	// Only a complete result leaves the smart pointer; after a failure the partly filled tokens
	// are released with it and the caller gets null.
	return sink.Finish() ? tokens.Forget() : nullptr;
}

void VQzParser::TreeToText(const VQzParseTreeNode* inNode, VString& ioText, int32_t inLineCount)
{
	ulmo::VRefPtr<VQzTokens> tokens(TreeToTokens(inNode, inLineCount), false);
	if (!tokens)
		return;
	for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
		for (VQzTokenIterator it(tokens->GetBuffer(n)); it.HasToken(); it.Next()) {
			const TokenRecord& token = it.GetToken();
			if (token.Kind() == TokenMember) {
				VString name;
				// The name is a Pascal string: its length is at byte 2, the byte whose nonzero
				// value marks a member token.
				ConvertFromPascalUTF8(token.PascalAt(2), name);
				ioText.AppendString(name);
			} else {
				AppendTokenAsText(0, token, ioText, 0, nullptr, nullptr, fDatabase);
			}
		}
		if (inLineCount > 1)
			ioText.AppendUniChar('\n');
	}
}

void VQzParser::TokensToLogText(const VQzTokens* inTokens, VString& ioText)
{
	if (!inTokens)
		return;
	for (int32_t n = 1; n <= inTokens->GetCount(); ++n) {
		for (VQzTokenIterator it(inTokens->GetBuffer(n)); it.HasToken(); it.Next()) {
			uBYTE kind = it.GetToken().Kind();
			// BufferSink has already turned sequence records into unparsed-line tokens, so both
			// kinds are read as the joint between two statements.
			if (kind == TokenUnparsedLine || kind == kNodeSequence)
				ioText.AppendCString("; ");
			else
				AppendTokenAsText(0, it.GetToken(), ioText, 0, nullptr);
		}
		ioText.AppendUniChar('\n');
	}
}

MemHandle VQzParser::BuildLineFormula(const VQzParseTreeNode* inNode)
{
	// The member vector is reused from call to call; clearing it matters because the emission
	// appends.
	fRecords.clear();
	EmitTreeTokens(inNode, fRecords, true, true, true);
	return FormulaOfFirstLine(fRecords);
}

namespace {

const VQzParseTreeNode* StatementOf(const VQzParseTreeNode* inNode)
{
	const VQzParseTreeNode* node = inNode;
	// Climbs to the nearest node flagged as a statement end, or to the root when no ancestor is
	// flagged. A null node stays null, and the emission then adds no records.
	while (node && !node->IsStatementEnd() && node->GetParent())
		node = node->GetParent();
	return node;
}

} // namespace

MemHandle BuildStatementFormula(const VQzParseError& inError)
{
	std::vector<TokenRecord> records;
	EmitTreeTokens(StatementOf(inError.fNode), records, false, true, true);
	return FormulaOfFirstLine(records);
}

void GetStatementText(const VQzParseError& inError, VString& outText)
{
	outText.Clear();
	MemHandle formula = BuildStatementFormula(inError);
	if (!formula)
		return;
	CTokens2Text renderer(formula, 0, false, false);
	renderer.GetText(outText);
	// The formula was made for this call, so it is disposed here, after the renderer has taken the
	// text from it.
	DisposeMemHandle(formula);
}
