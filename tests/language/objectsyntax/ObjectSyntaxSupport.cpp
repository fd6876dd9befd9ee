/*
 * Turns parse trees and token buffers into short strings that a test can compare with one expected
 * text. Both describers take their words from one helper, so a token reads alike in a tree and in
 * a buffer, except where a tree node is a member access. A separate function produces such buffers
 * from source lines and switches object notation on first.
 */
#include "ObjectSyntaxSupport.h"

#include "language/parser/CTokens2Text.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/tokens/VQzTokenIterator.h"

using ulmo::VString;

namespace {

std::string TokenWord(const TokenRecord& inToken, bool inMemberAccess)
{
	VString text;
	switch (inToken.Kind()) {
		case kNodeList: return "List";
		case kNodeObjectCall: return "Call";
		case kNodeSequence: return "Seq";
		case kNodeArgumentList: return "Args";
		case TokenOpenBracket: return "Index";
		case TokenAssign: return ":=";
		case TokenEnd: return "EOL";
		case TokenUnparsedLine: return "Unparsed";
		case TokenOperator: return "op" + std::to_string(inToken.OperatorCodeOf());
		case TokenCommand: return "cmd" + std::to_string(inToken.Int16At2());
		case TokenMember:
			// DescribeTokens passes false here, so in its output a member token is written by its
			// name, such as ".name".
			if (inMemberAccess)
				return "Access";
			ConvertFromPascalUTF8(inToken.PascalAt(2), text);
			return "." + text.ToUTF8();
		case TokenLocalVariable:
		case TokenProcessVariable:
		case TokenInterprocessVariable:
			ConvertFromPascalUTF8(inToken.PascalAt(2), text);
			return text.ToUTF8();
		case TokenLiteral:
			FormatLiteralText(inToken, text);
			return text.ToUTF8();
		default:
			return GetTokenKindName(inToken.Kind());
	}
}

} // namespace

std::string DescribeTree(const VQzParseTreeNode* inNode)
{
	if (!inNode)
		return "null";
	std::string out = TokenWord(inNode->GetToken(), inNode->IsMemberAccess());
	if (inNode->IsStatementEnd())
		out += "!";
	if (inNode->CountChildren() > 0) {
		out += "(";
		for (int32_t i = 0; i < inNode->CountChildren(); ++i) {
			if (i > 0)
				out += " ";
			out += DescribeTree(inNode->GetChild(i));
		}
		out += ")";
	}
	return out;
}

std::string DescribeTokens(const VQzTokens* inTokens)
{
	if (!inTokens)
		return "null";
	std::string out;
	// Buffers are numbered from 1. An empty buffer after the first adds no word but still gets its
	// separator.
	for (int32_t n = 1; n <= inTokens->GetCount(); ++n) {
		if (n > 1)
			out += " | ";
		bool first = true;
		for (VQzTokenIterator it(inTokens->GetBuffer(n)); it.HasToken(); it.Next()) {
			if (!first)
				out += " ";
			first = false;
			out += TokenWord(it.GetToken(), false);
		}
	}
	return out;
}

VQzTokens* TokenizeMethod(std::initializer_list<const char*> inLines)
{
	// The switch is set before tokenizing and stays on afterwards. If the host database is of
	// another type, the cast gives null and the switch is left alone.
	auto* database = dynamic_cast<VListCodeDatabase*>(GetHostCodeDatabase());
	if (database)
		database->SetAcceptsDotSyntax(true);
	std::vector<VString> lines;
	for (const char* line : inLines)
		lines.emplace_back(line);
	return TokenizeLines(0, lines);
}
