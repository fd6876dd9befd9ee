#include "app/ProgramEntry.h"

#include "database/application/VApplicationDatabases.h"
#include "language/registry/LanguageCatalog.h"

#include <cstdio>

bool StartRuntime(void (*inStandIns)(VLegacyLanguage& ioCatalog))
{
	VApplicationDatabases::Install();
	return StartLanguage(false, inStandIns);
}

std::vector<std::string> ListUninstalledServices()
{
	std::vector<std::string> missing;
	auto check = [&](bool inInstalled, const char* inName) {
		if (!inInstalled)
			missing.emplace_back(inName);
	};
	check(RuntimeLanguageSlot().IsInstalled(), "IRuntimeLanguage");
	check(RuntimeDatabasesSlot().IsInstalled(), "IRuntimeDatabases");
	check(LanguageValueContextsSlot().IsInstalled(), "ILanguageValueContexts");
	check(LanguageMethodDatabasesSlot().IsInstalled(), "ILanguageMethodDatabases");
	return missing;
}

int QzProgramEntry(int, char**)
{
	std::printf("Qz Marrowin %s\n", QZ_VERSION);
	std::fflush(stdout);
	if (!StartRuntime()) {
		std::fprintf(stderr, "qz: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	// The application shell is not built yet: the runtime identifies itself and ends.
	return 0;
}
