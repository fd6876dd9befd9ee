// qzlang objsyntax --tree|--rewrite FILE   the object-syntax parse tree of a method, or the
//   method after object notation is rewritten into command calls (one line a buffer, the
//   statements a line holds joined by "; "). Parse messages and errors go to stderr with
//   their lines; a method that does not parse exits with status 1.
// qzlang verify FILE   the verification code of the method's tokens ("code N"), then each
//   variable whose name holds ".", "[" or "]" with the first line that uses it.

#include "app/ProgramEntry.h"
#include "language/interpreter/MethodTokenVerification.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzParser.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/tokens/MethodTextFile.h"
#include "values/tokens/VQzTokens.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace ulmo;

namespace {

// Shows what the object-syntax parser and the token verifier make of a method file. Both commands
// check their arguments, start the runtime, install the caller's code database as host and only
// then tokenize the file, because the text is read against that database. RunObjectSyntaxCommand
// then parses for a tree or rewrites the tokens, while RunVerifyCommand lists what verification
// finds. Results go to stdout and problems to stderr, so the output can be compared on its own.
const char* NodeKindName(uBYTE inKind)
{
	switch (inKind) {
		case kNodeList: return "List";
		case kNodeObjectCall: return "ObjectCall";
		case kNodeSequence: return "Sequence";
		case kNodeArgumentList: return "Arguments";
		default: return GetTokenKindName(inKind);
	}
}

// Prints a node before its children, two spaces deeper for each level, so a node at depth 2 starts
// after four spaces. The recursion goes as deep as the tree.
void PrintTree(const VQzParseTreeNode* inNode, int inDepth)
{
	std::string line(size_t(inDepth) * 2, ' ');
	uBYTE kind = inNode->Kind();
	line += NodeKindName(kind);
	// One kind serves two sorts of node: the member's own token and the access that is no such
	// token. The suffix tells them apart.
	if (kind == TokenMember && !inNode->IsMemberToken())
		line += " access";
	line += " line " + std::to_string(inNode->GetLine());
	if (inNode->IsStatementEnd())
		line += " end";
	// These nodes are shown by kind and line alone; the rest may also carry their token's source
	// text.
	bool structural = kind == kNodeList || kind == kNodeObjectCall || kind == kNodeSequence || kind == kNodeArgumentList || kind == TokenEnd
		|| (kind == TokenMember && !inNode->IsMemberToken()) || inNode->GetToken().Kind() == TokenUnparsedLine;
	// The bound keeps node kinds above the token range away from the text conversion, which works
	// on tokens.
	if (!structural && kind <= kLastTokenKind) {
		VString text;
		AppendTokenAsText(0, inNode->GetToken(), text, 0, nullptr);
		std::string word = text.ToUTF8();
		// Trailing spaces from the rendering are cut, and a token left with no text adds nothing
		// to the line.
		while (!word.empty() && word.back() == ' ')
			word.pop_back();
		if (!word.empty())
			line += " " + word;
	}
	std::cout << line << "\n";
	for (const VQzParseTreeNode* child : inNode->GetChildren())
		PrintTree(child, inDepth + 1);
}

void PrintParseProblems(const VQzParserConfig& inConfig)
{
	for (const VQzParseMessage& message : inConfig.GetMessages())
		std::fprintf(stderr, "Parse error: %s\nError at line: %d\n", message.fText.c_str(), int(message.fLine));
	for (const VQzParseError& error : inConfig.GetParseErrors())
		std::fprintf(stderr, "error %d at line %d\n", int(error.fCode), error.fNode ? int(error.fNode->GetLine()) : 0);
}

// The caller owns the tokens answered and must release them. Null means that a message has already
// been printed, so callers just exit with 1.
VQzTokens* TokenizeFile(const char* inPath)
{
	VString text;
	if (!ReadMethodTextFile(inPath, text)) {
		std::fprintf(stderr, "qzlang: cannot read %s\n", inPath);
		return nullptr;
	}
	int32_t result = 0;
	VQzTokens* tokens = TokenizeText(text, 0, &result);
	if (!tokens)
		std::fprintf(stderr, "qzlang: %s can't be tokenized (%d)\n", inPath, int(result));
	return tokens;
}

} // namespace

int RunObjectSyntaxCommand(int argc, char** argv, VListCodeDatabase& ioDatabase)
{
	// argv[0] is the command's own name, since main passes the arguments from there on; three
	// means the name, the mode and the file.
	if (argc != 3 || (std::string(argv[1]) != "--tree" && std::string(argv[1]) != "--rewrite")) {
		std::fprintf(stderr, "usage: qzlang [--dot] objsyntax --tree|--rewrite FILE\n");
		return 2;
	}
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	SetHostCodeDatabase(&ioDatabase);
	VRefPtr<VQzTokens> tokens(TokenizeFile(argv[2]), false);
	if (!tokens)
		return 1;
	VQzParser parser(&ioDatabase);
	if (std::string(argv[1]) == "--tree") {
		VQzParseTreeNode* root = parser.ParseMethodTokens(tokens.Get());
		// Printed before the root is tested, so the messages appear even when no tree came back.
		PrintParseProblems(*parser.GetConfig());
		if (root)
			PrintTree(root, 0);
		// A tree can come back along with parse errors: it is printed all the same, but the status
		// is 1.
		return root && parser.GetConfig()->GetParseErrors().empty() ? 0 : 1;
	}
	ACompilerErrorList errors;
	VRefPtr<VQzTokens> result(parser.TransformTokens(VString(argv[2]), tokens.Get(), tokens->GetCount(), &errors), false);
	PrintParseProblems(*parser.GetConfig());
	// The rewrite reports through this list as well as through the parser's configuration, so both
	// are printed.
	for (const ACompilerError& error : errors.GetErrors())
		std::fprintf(stderr, "line %d: %s\n", int(error.GetLine()), error.GetMessage().ToUTF8().c_str());
	// Here the status follows the result alone: with tokens to show it is 0, even if problems were
	// listed.
	if (!result)
		return 1;
	VString text;
	VQzParser::TokensToLogText(result.Get(), text);
	std::cout << text.ToUTF8();
	return 0;
}

int RunVerifyCommand(int argc, char** argv, VListCodeDatabase& ioDatabase)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: qzlang verify FILE\n");
		return 2;
	}
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	SetHostCodeDatabase(&ioDatabase);
	VRefPtr<VQzTokens> tokens(TokenizeFile(argv[1]), false);
	if (!tokens)
		return 1;
	VerifyNameList names;
	// Fills names with pairs of a variable's name and a line while computing the code.
	int32_t code = VerifyTokens(&ioDatabase, 0, tokens.Get(), names);
	std::cout << "code " << code << "\n";
	for (auto& name : names)
		std::cout << name.first << " " << name.second << "\n";
	// The code is output, not a verdict: the status is 0 whatever its value.
	return 0;
}
