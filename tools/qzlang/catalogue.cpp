// qzlang catalogue: the language catalogue's queries for editors and completion.
//   qzlang catalogue themes                 every theme, one a line: number, name and the
//                                           count of its visible commands (tab-separated)
//   qzlang catalogue like PATTERN [--all]   the command names, then the keywords, that the
//                                           pattern matches ("@" or "*" for any text); at most
//                                           three of each without --all
//   qzlang catalogue help N [--source S] [--url U] [--local-path P] [--local-base B]
//                                           opens command N's documentation page as the
//                                           documentation preferences given would, and prints
//                                           the opening's result

#include "app/ProgramEntry.h"
#include "design/language/CatalogueQueries.h"
#include "language/registry/LanguageCatalog.h"
#include "runtime/help/VHelpList.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using ulmo::VString;

namespace {

void PrintThemes(const VLegacyLanguage& inCatalog)
{
	const std::vector<VString>& names = inCatalog.GetThemeNames();
	for (size_t index = 0; index < names.size(); ++index) {
		size_t count = 0;
		for (const LanguageTheme& theme : inCatalog.GetThemes())
			if (theme.fNumber == int32_t(index + 1))
				count = theme.fCommands.size();
		std::printf("%zu\t%s\t%zu\n", index + 1, names[index].ToUTF8().c_str(), count);
	}
}

void PrintNames(const char* inKind, const std::vector<VString>& inNames)
{
	for (const VString& name : inNames)
		std::printf("%s\t%s\n", inKind, name.ToUTF8().c_str());
}

// "help N" and its preferences; false for anything else.
bool ReadHelpArguments(int argc, char** argv, ulmo::sLONG& outCommand, VDocumentationSettings& outSettings, std::string& outLocalBase)
{
	if (argc < 3 || std::string(argv[1]) != "help")
		return false;
	char* end = nullptr;
	outCommand = ulmo::sLONG(std::strtol(argv[2], &end, 10));
	if (*argv[2] == 0 || *end != 0 || outCommand < 1)
		return false;
	for (int i = 3; i < argc; i += 2) {
		const std::string option = argv[i];
		if (i + 1 >= argc)
			return false;
		if (option == "--source")
			outSettings.fSource = VString(argv[i + 1]);
		else if (option == "--url")
			outSettings.fURL = VString(argv[i + 1]);
		else if (option == "--local-path")
			outSettings.fLocalPath = VString(argv[i + 1]);
		else if (option == "--local-base")
			outLocalBase = argv[i + 1];
		else
			return false;
	}
	return true;
}

} // namespace

int RunCatalogueCommand(int argc, char** argv)
{
	ulmo::sLONG command = 0;
	VDocumentationSettings settings;
	std::string localBase;
	if (ReadHelpArguments(argc, argv, command, settings, localBase)) {
		std::printf("%d\n", int(ShowCommandHelp(command, settings, localBase)));
		return 0;
	}
	const std::string query = argc >= 2 ? argv[1] : "";
	const bool all = argc == 4 && std::string(argv[3]) == "--all";
	if (!(query == "themes" && argc == 2) && !(query == "like" && (argc == 3 || all))) {
		std::fprintf(stderr, "usage: qzlang catalogue themes | like PATTERN [--all] | help N [--source S] [--url U] [--local-path P] [--local-base B]\n");
		return 2;
	}
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	const VLegacyLanguage& catalog = GetLanguageCatalogue();
	if (query == "themes") {
		PrintThemes(catalog);
		return 0;
	}
	const VString pattern(argv[2]);
	PrintNames("command", FindCommandNamesLike(catalog, pattern, false, all));
	PrintNames("keyword", FindKeywordsLike(catalog, pattern, all));
	return 0;
}
