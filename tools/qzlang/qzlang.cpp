// qzlang: the language from the command line, for tests and for people working on it.
//   qzlang tokenize FILE   each statement's tokens, one a line: kind, flags, payload
//   qzlang render FILE     the text rendered back from the tokens
//   qzlang eval EXPRESSION the value of an expression (eval.cpp); eval --each FILE, of each line
//   qzlang run FILE [ARG]  runs a method and prints the variables it set (run.cpp); with
//                          --transform, after object notation is rewritten into commands;
//                          run --each FILE..., each file as a run of its own
//   qzlang objsyntax --tree|--rewrite FILE, qzlang verify FILE (objsyntax.cpp)
//   qzlang commands [THEME] the built-in commands, built or not; of a theme, the built ones
//                          (commands.cpp)
//   qzlang signature LINE  a command signature line as the catalogue analyses it (signature.cpp)
//   qzlang datasource CODE the data source a formula gets (datasource.cpp)
// FILE is UTF-8 text with LF, CR or CR LF line ends, read alike by every command
// (ReadMethodTextFile). Commands are named by the grammar file (QZ_SHARE_DIR or the source
// tree's share/); --names FILE adds the commands, tables, fields, methods and plug-in
// commands of a names file; --dot turns object notation on; --mac makes the database of run
// keep its texts in the Mac character set. eval and run start the runtime as qz does
// (StartRuntime).

#include "language/parser/CTokens2Text.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "language/registry/LanguageCatalog.h"
#include "language/tokens/MethodTextFile.h"
#include "plugins/host/VPluginHost.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VProcess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

using ulmo::VString;

int RunEvalCommand(int argc, char** argv);
int RunCommandsCommand(int argc, char** argv);
int RunSignatureCommand(int argc, char** argv);
int RunDataSourceCommand(int argc, char** argv);
int RunCatalogueCommand(int argc, char** argv);
int RunTipsCommand(int argc, char** argv, VListCodeDatabase& ioDatabase);
int RunSyntaxAtCommand(int argc, char** argv, VListCodeDatabase& ioDatabase);

namespace {

int Usage(std::FILE* inStream = stderr)
{
	std::fprintf(inStream, "usage: qzlang [--names FILE] [--dot] tokenize|render FILE\n");
	std::fprintf(inStream, "       qzlang [--dot] [--mac] [--plugins FOLDER] run [--transform] [--walk] [--walked] [--dictionaries FOLDER] [--method NAME=FILE ...] FILE [ARG ...]\n");
	std::fprintf(inStream, "       qzlang [--dot] [--mac] [--plugins FOLDER] run --each [--transform] [--method NAME=FILE ...] FILE ... [-- ARG ...]\n");
	std::fprintf(inStream, "       qzlang run [--writable] --structure FILE.QzB NAME [ARG ...]\n");
	std::fprintf(inStream, "       qzlang [--dot] [--mac] eval EXPRESSION | --each FILE\n");
	std::fprintf(inStream, "       qzlang [--names FILE] [--dot] objsyntax --tree|--rewrite FILE\n");
	std::fprintf(inStream, "       qzlang [--names FILE] [--dot] verify FILE\n");
	std::fprintf(inStream, "       qzlang commands [THEME]\n");
	std::fprintf(inStream, "       qzlang signature LINE\n");
	std::fprintf(inStream, "       qzlang datasource CODE\n");
	std::fprintf(inStream, "       qzlang catalogue themes | like PATTERN [--all] | help N [--source S] [--url U] [--local-path P] [--local-base B]\n");
	std::fprintf(inStream, "       qzlang [--names FILE] tips|syntax-at FILE LINE COLUMN\n");
	return inStream == stdout ? 0 : 2;
}

std::string Hex(const uBYTE* inBytes, int inCount)
{
	std::string out;
	char buf[4];
	for (int i = 0; i < inCount; ++i) {
		std::snprintf(buf, sizeof(buf), "%02X", inBytes[i]);
		out += buf;
	}
	return out;
}

std::string Quoted(const uBYTE* inPascal)
{
	VString text;
	ConvertFromPascalUTF8(inPascal, text);
	VString quoted;
	QuoteTextLiteral(inPascal, quoted);
	return quoted.ToUTF8();
}

std::string DescribePayload(const TokenRecord& inToken)
{
	std::ostringstream out;
	uBYTE kind = inToken.Kind();
	switch (kind) {
		case TokenOperator: {
			TokenRecord alone(TokenOperator);
			alone.fBytes[2] = inToken.OperatorCodeOf();
			VString text;
			AppendTokenAsText(0, alone, text, 0, nullptr);
			out << "code " << int(inToken.OperatorCodeOf()) << " '" << text.ToUTF8() << "'";
			break;
		}
		case TokenCommand:
		case TokenParameter:
			out << inToken.Int16At2();
			break;
		case TokenLiteral: {
			VString text;
			FormatLiteralText(inToken, text);
			static const char* const kTypes[] = { "text", "real", "", "", "date", "", "", "", "", "long", "", "time" };
			uBYTE type = inToken.LiteralType();
			out << (type < 12 ? kTypes[type] : (type == kLiteralLong8 ? "long8" : "?")) << " format " << int(inToken.LiteralFormat()) << " " << text.ToUTF8();
			break;
		}
		case TokenFieldRef: {
			int16_t steps = inToken.Get<int16_t>(6);
			out << "table " << inToken.Get<int16_t>(4) << " field " << inToken.Int16At2() << " steps " << steps;
			for (int16_t i = 0; i < steps && 8 + 2 * i < kTokenImageSize; ++i)
				out << " " << inToken.Get<int16_t>(8 + 2 * i);
			break;
		}
		case TokenPluginCommand:
		case TokenConstant:
			if (inToken.fBytes[2] == kBinaryReferenceLength && inToken.fBytes[3] == kBinaryReferenceMarker) {
				out << "ref " << inToken.Get<int16_t>(4) << ";" << inToken.Get<int16_t>(6);
				break;
			}
			out << Quoted(inToken.PascalAt(2));
			break;
		default: {
			int textOffset = GetTokenTextOffset(kind);
			if (textOffset == 4)
				out << "bytes " << Hex(inToken.fBytes + 2, 2) << " " << Quoted(inToken.PascalAt(4));
			else if (textOffset == 2)
				out << Quoted(inToken.PascalAt(2));
			break;
		}
	}
	return out.str();
}

std::filesystem::path ShareDir()
{
	const char* env = std::getenv("QZ_SHARE_DIR");
	return env && *env ? env : ulmo::GetSourceShareFolder();
}

} // namespace

namespace {

// The plug-ins of the folder in place of the program's, their commands named in the code.
void LoadPluginNames(const char* inFolder, VListCodeDatabase& ioDatabase)
{
	VPluginHost& host = GetPluginHost();
	(void)host.LoadFolders({ inFolder });
	VString name;
	PluginCommandDeclaration declaration;
	for (int32_t command = 1; host.GetPluginCommand(command, name, declaration); ++command)
		ioDatabase.AddPluginCommand(int16_t(declaration.fPluginNumber), int16_t(declaration.fIndex), name);
}

} // namespace

int RunMethodCommand(int argc, char** argv, VListCodeDatabase& ioDatabase, bool inUnicode);
int RunObjectSyntaxCommand(int argc, char** argv, VListCodeDatabase& ioDatabase);
int RunVerifyCommand(int argc, char** argv, VListCodeDatabase& ioDatabase);

int main(int argc, char** argv)
{
	if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
		return Usage(stdout);
	if ((argc >= 3 && std::string(argv[argc - 2]) == "eval") || (argc >= 4 && std::string(argv[argc - 3]) == "eval" && std::string(argv[argc - 2]) == "--each"))
		return RunEvalCommand(argc, argv);
	if (argc >= 2 && std::string(argv[1]) == "commands")
		return RunCommandsCommand(argc - 1, argv + 1);
	if (argc >= 2 && std::string(argv[1]) == "signature")
		return RunSignatureCommand(argc - 1, argv + 1);
	if (argc >= 2 && std::string(argv[1]) == "datasource")
		return RunDataSourceCommand(argc - 1, argv + 1);
	if (argc >= 2 && std::string(argv[1]) == "catalogue")
		return RunCatalogueCommand(argc - 1, argv + 1);
	VListLanguageCatalog catalog;
	VListCodeDatabase database;
	const char* names = nullptr;
	bool unicode = true;
	int i = 1;
	for (; i < argc && argv[i][0] == '-'; ++i) {
		std::string option = argv[i];
		if (option == "--names" && i + 1 < argc)
			names = argv[++i];
		else if (option == "--dot")
			database.SetAcceptsDotSyntax(true);
		else if (option == "--mac")
			unicode = false;
		else if (option == "--plugins" && i + 1 < argc)
			LoadPluginNames(argv[++i], database);
		else
			return Usage();
	}
	if (i < argc && std::string(argv[i]) == "run")
		return RunMethodCommand(argc - i, argv + i, database, unicode);
	if (i < argc && (std::string(argv[i]) == "objsyntax" || std::string(argv[i]) == "verify" || std::string(argv[i]) == "tips" || std::string(argv[i]) == "syntax-at")) {
		if (names && !database.LoadNamesFile(names)) {
			std::fprintf(stderr, "qzlang: cannot read %s\n", names);
			return 1;
		}
		if (std::string(argv[i]) == "tips")
			return RunTipsCommand(argc - i, argv + i, database);
		if (std::string(argv[i]) == "syntax-at")
			return RunSyntaxAtCommand(argc - i, argv + i, database);
		if (std::string(argv[i]) == "verify")
			return RunVerifyCommand(argc - i, argv + i, database);
		return RunObjectSyntaxCommand(argc - i, argv + i, database);
	}
	if (argc - i != 2)
		return Usage();
	std::string command = argv[i];
	if (command != "tokenize" && command != "render")
		return Usage();
	if (names) {
		// A names file's own commands over the grammar's, for tests of the parser.
		std::filesystem::path grammar = ShareDir() / "gram.qzsyntax";
		if (!catalog.LoadGrammarFile(grammar)) {
			std::fprintf(stderr, "qzlang: cannot read the grammar file %s\n", grammar.c_str());
			return 1;
		}
		if (!(catalog.LoadNamesFile(names) && database.LoadNamesFile(names))) {
			std::fprintf(stderr, "qzlang: cannot read %s\n", names);
			return 1;
		}
		SetProgramLanguageCatalog(&catalog);
		SetHostCodeDatabase(&database);
	} else if (!UseLanguageForMethodText(&database)) {
		// As run reads the text, and as qzapp build stores it.
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}

	VString text;
	if (!ReadMethodTextFile(argv[i + 1], text)) {
		std::fprintf(stderr, "qzlang: cannot read %s\n", argv[i + 1]);
		return 1;
	}
	int32_t result = 0;
	VQzTokens* tokens = TokenizeText(text, 0, &result);
	if (!tokens) {
		std::fprintf(stderr, "qzlang: the method can't be tokenized (%s)\n",
			result == kTokensRefused ? "a statement is longer than 32,767 bytes of tokens" : "out of memory");
		return 1;
	}
	if (command == "render") {
		VString rendered;
		tokens->GetText(0, rendered);
		std::string out = rendered.ToUTF8();
		for (char& c : out)
			if (c == '\r')
				c = '\n';
		std::cout << out << "\n";
	} else {
		for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
			std::cout << "statement " << n << "\n";
			TokenRecord token;
			int16_t offset = 0;
			while (ReadNextToken(tokens->GetBuffer(n), token, offset) == 0 && token.Kind() != TokenEnd) {
				std::cout << "  " << GetTokenKindName(token.Kind()) << " flags " << int(token.Flags());
				std::string payload = DescribePayload(token);
				if (!payload.empty())
					std::cout << " " << payload;
				std::cout << "\n";
			}
		}
	}
	tokens->Release();
	return 0;
}
