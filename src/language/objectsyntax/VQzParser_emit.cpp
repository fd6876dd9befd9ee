// Parse trees written back as token records, token buffers and text.

#include "language/objectsyntax/VQzParser.h"

#include "language/parser/CTokens2Text.h"
#include "language/tokens/VQzFormulaBuilder.h"
#include "language/tokens/VQzTokenIterator.h"
#include "language/tokens/VQzTokens.h"

#include <cstring>

using ulmo::VString;

namespace {

class Emitter {
public:
	Emitter(std::vector<TokenRecord>& ioRecords, bool inStatementStop) : fRecords(ioRecords), fStatementStop(inStatementStop) {}

	void Emit(const VQzParseTreeNode* inNode, bool inHeadersOnly, bool inTop);

private:
	void Put(uBYTE inKind) { fRecords.emplace_back(inKind); }
	void Copy(const VQzParseTreeNode* inNode) { fRecords.push_back(inNode->GetToken()); }
	void Child(const VQzParseTreeNode* inNode, int32_t inIndex, bool inHeadersOnly)
	{
		if (const VQzParseTreeNode* child = inNode->GetChild(inIndex))
			Emit(child, inHeadersOnly, false);
	}
	// "(" condition ")" then the end of the header line.
	void Header(uBYTE inKeyword, const VQzParseTreeNode* inNode, bool inHeadersOnly, uBYTE inLineEnd = TokenEnd)
	{
		Put(inKeyword);
		Put(TokenOpenParen);
		Child(inNode, 0, inHeadersOnly);
		Put(TokenCloseParen);
		Put(inLineEnd);
	}
	void EmitNode(const VQzParseTreeNode* inNode, bool inHeadersOnly);

	std::vector<TokenRecord>& fRecords;
	bool fStatementStop;
};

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
	if (!inTop && fStatementStop && inNode->IsStatementEnd())
		return;
	EmitNode(inNode, inHeadersOnly);
	if (inNode->IsStatementEnd())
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
			if (count == 1 && inNode->GetChild(0)->CountChildren() > 0) {
				Put(TokenOpenParen);
				Child(inNode, 0, inHeadersOnly);
				Put(TokenCloseParen);
			}
			return;
		case TokenLiteral: {
			Copy(inNode);
			TokenRecord& literal = fRecords.back();
			if (literal.LiteralType() == kLiteralMemoryText) {
				uBYTE text[256];
				std::memcpy(text, literal.PascalAt(6), size_t(literal.fBytes[6]) + 1);
				std::memset(literal.fBytes + 4, 0, kTokenImageSize - 4);
				std::memcpy(literal.PascalAt(4), text, size_t(text[0]) + 1);
				literal.fBytes[2] = kLiteralText;
			}
			return;
		}
		case TokenOpenParen:
			Put(TokenOpenParen);
			Child(inNode, 0, inHeadersOnly);
			Put(TokenCloseParen);
			return;
		case TokenEnd:
			return;
		case TokenParameter:
			if (inNode->GetToken().Int16At2() != -1) {
				Copy(inNode);
			} else if (count == 1) {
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
		case TokenIf: {
			if (count < 1 || count > 3)
				return;
			const VQzParseTreeNode* parent = inNode->GetParent();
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
			return;
		}
		case TokenCaseOf: {
			Put(TokenCaseOf);
			if (count == 0) {
				Put(TokenEnd);
				return;
			}
			int32_t k = 0;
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
			return;
		}
		case TokenCaseBranch:
			if (count == 1 || count == 2) {
				Header(TokenCaseBranch, inNode, inHeadersOnly);
				if (count == 2)
					Child(inNode, 1, inHeadersOnly);
			}
			return;
		case TokenFor:
			Put(TokenFor);
			Put(TokenOpenParen);
			Child(inNode, 0, inHeadersOnly);
			Put(TokenSemicolon);
			Child(inNode, 1, inHeadersOnly);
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
				Child(inNode, count - 1, false);
				Put(TokenEndFor);
			}
			return;
		case TokenRepeat:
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
			Put(TokenSqlBegin);
			Put(TokenEnd);
			if (!inHeadersOnly) {
				if (const VQzParseTreeNode* lines = inNode->GetChild(0)) {
					for (const VQzParseTreeNode* line : lines->GetChildren()) {
						Emit(line, false, false);
						Put(TokenEnd);
					}
				}
				Put(TokenSqlEnd);
				Put(TokenEnd);
			}
			return;
		case kNodeList:
			for (const VQzParseTreeNode* child : inNode->GetChildren())
				Emit(child, inHeadersOnly, false);
			return;
		case kNodeArgumentList:
			for (int32_t i = 0; i < count; ++i) {
				if (i > 0)
					Put(TokenSemicolon);
				Child(inNode, i, inHeadersOnly);
			}
			return;
		case TokenMember:
			if (inNode->IsMemberToken()) {
				Copy(inNode);
			} else {
				Child(inNode, 0, inHeadersOnly);
				Child(inNode, 1, inHeadersOnly);
			}
			return;
		case kNodeObjectCall:
			Child(inNode, 0, inHeadersOnly);
			Put(TokenOpenParen);
			Child(inNode, 1, inHeadersOnly);
			Put(TokenCloseParen);
			return;
		case kNodeSequence:
			for (int32_t i = 0; i < count; ++i) {
				if (i > 0)
					Put(kNodeSequence);
				Child(inNode, i, inHeadersOnly);
			}
			if (count > 0 && (fRecords.empty() || fRecords.back().Kind() != TokenEnd))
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
		if (record.Kind() == TokenEnd)
			break;
		builder.AppendToken(record.Kind() == kNodeSequence ? TokenRecord(TokenUnparsedLine) : record);
	}
	return builder.MakeFormulaHandle();
}

}	// namespace

void EmitTreeTokens(const VQzParseTreeNode* inNode, std::vector<TokenRecord>& ioRecords, bool inHeadersOnly, bool inStatementStop, bool inTop)
{
	if (!inNode)
		return;
	Emitter emitter(ioRecords, inStatementStop);
	emitter.Emit(inNode, inHeadersOnly, inTop);
}

VQzTokens* VQzParser::TreeToTokens(const VQzParseTreeNode* inNode, int32_t inLineCount)
{
	fRecords.clear();
	size_t wanted = inLineCount == 1 ? 4096 : size_t(std::max(2 * CountNodes(inNode) + 1, 2 * GetRootTokenCount(inNode) + 1));
	fRecords.reserve(wanted);
	EmitTreeTokens(inNode, fRecords, inLineCount == 1, false, true);

	ulmo::VRefPtr<VQzTokens> tokens(NewEmptyTokens(), false);
	if (!tokens)
		return nullptr;
	VQzFormulaBuilder builder;
	auto closeLine = [&]() -> bool {
		MemHandle buffer = builder.MakeFormulaHandle();
		builder.Clear();
		if (!buffer)
			return false;
		if (!tokens->AppendBuffer(buffer)) {
			DisposeMemHandle(buffer);
			return false;
		}
		return true;
	};
	for (const TokenRecord& record : fRecords) {
		if (record.Kind() == TokenEnd) {
			if (!closeLine())
				return nullptr;
		} else if (!builder.AppendToken(record.Kind() == kNodeSequence ? TokenRecord(TokenUnparsedLine) : record)) {
			return nullptr;
		}
	}
	if (builder.GetLength() > 0 && !closeLine())
		return nullptr;
	return tokens.Forget();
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
	fRecords.clear();
	EmitTreeTokens(inNode, fRecords, true, true, true);
	return FormulaOfFirstLine(fRecords);
}

namespace {

const VQzParseTreeNode* StatementOf(const VQzParseTreeNode* inNode)
{
	const VQzParseTreeNode* node = inNode;
	while (node && !node->IsStatementEnd() && node->GetParent())
		node = node->GetParent();
	return node;
}

}	// namespace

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
	DisposeMemHandle(formula);
}
