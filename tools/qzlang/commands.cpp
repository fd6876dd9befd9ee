// qzlang commands [THEME]: the built-in commands as the runtime installs them.
//   qzlang commands         every command (internal ones too), one a line: number, name, theme number and
//                           "built" when its row has a body or "33" when a call raises error 33
//                           (tab-separated; tools/gen_commands_doc.py reads it)
//   qzlang commands THEME   the built commands of one theme (its name, any case, or its
//                           number), one a line: name and parameter list from the grammar

#include "app/ProgramEntry.h"
#include "language/registry/CommandRows.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VProcess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ulmo::VString;

namespace {

std::vector<std::string> ReadGrammarLines()
{
	const char* env = std::getenv("QZ_SHARE_DIR");
	std::filesystem::path share = env && *env ? std::filesystem::path(env) : ulmo::GetSourceShareFolder();
	std::ifstream in(share / "gram.qzsyntax", std::ios::binary);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
}

// The parameter list of a grammar line: after its second ":", without a comment.
std::string ParametersOf(const std::string& inLine)
{
	std::string line = inLine.substr(0, inLine.find("//"));
	size_t first = line.find(':');
	size_t second = first == std::string::npos ? first : line.find(':', first + 1);
	if (second == std::string::npos)
		return "";
	std::string params = line.substr(second + 1);
	size_t begin = params.find_first_not_of(" \t");
	size_t end = params.find_last_not_of(" \t");
	return begin == std::string::npos ? "" : params.substr(begin, end - begin + 1);
}

std::string Lower(std::string inText)
{
	for (char& c : inText)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return inText;
}

// The theme a command-line word names: its number, or its name in any case; 0 for none.
int32_t FindTheme(const VLegacyLanguage& inCatalog, const std::string& inWord)
{
	const std::vector<VString>& names = inCatalog.GetThemeNames();
	char* end = nullptr;
	long number = std::strtol(inWord.c_str(), &end, 10);
	if (!inWord.empty() && *end == 0)
		return number >= 1 && size_t(number) <= names.size() ? int32_t(number) : 0;
	for (size_t t = 0; t < names.size(); ++t)
		if (Lower(names[t].ToUTF8()) == Lower(inWord))
			return int32_t(t + 1);
	return 0;
}

} // namespace

int RunCommandsCommand(int argc, char** argv)
{
	if (argc > 2) {
		std::fprintf(stderr, "usage: qzlang commands [THEME]\n");
		return 2;
	}
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	const VLegacyLanguage& catalog = GetLanguageCatalogue();
	int32_t theme = 0;
	if (argc == 2) {
		theme = FindTheme(catalog, argv[1]);
		if (theme == 0) {
			std::fprintf(stderr, "qzlang: no theme is named %s; the themes are:\n", argv[1]);
			const std::vector<VString>& names = catalog.GetThemeNames();
			for (size_t t = 0; t < names.size(); ++t)
				std::fprintf(stderr, "  %zu %s\n", t + 1, names[t].ToUTF8().c_str());
			return 1;
		}
	}
	std::vector<std::string> grammar = theme ? ReadGrammarLines() : std::vector<std::string>();
	int32_t shown = 0;
	for (int32_t n = 1; n <= catalog.GetRecordCount(); ++n) {
		const VQzLanguageCommand* command = catalog.GetCommand(n);
		if (!command || command->IsEmpty() || (theme != 0 && command->IsHidden()))
			continue;
		const CommandRow* row = FindCommandRow(n);
		bool built = row && row->fBody;
		std::string name = command->GetName().ToUTF8();
		if (theme == 0) {
			std::printf("%d\t%s\t%d\t%s\n", int(n), name.c_str(), int(command->GetTheme()), built ? "built" : "33");
		} else if (built && command->GetTheme() == theme) {
			std::string params = size_t(n) <= grammar.size() ? ParametersOf(grammar[size_t(n - 1)]) : "";
			std::printf("%s%s%s%s\n", name.c_str(), params.empty() ? "" : "(", params.c_str(), params.empty() ? "" : ")");
			++shown;
		}
	}
	if (theme != 0 && shown == 0)
		std::fprintf(stderr, "qzlang: no command of the theme %s is built yet\n", catalog.GetThemeNames()[size_t(theme - 1)].ToUTF8().c_str());
	return 0;
}
