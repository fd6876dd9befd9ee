// qzapp locate PATH [--data DATA]: the start-up parameters the opening would use, without
// opening. PATH names a structure, a compiled structure, a shortcut or a package folder (as
// on qz's command line), or else a built application's executable, whose folder holds
// "Resources/Info.plist" and "Database". Prints the structure, the data file, whether it is to
// be created, the structure opening mode, the lookup mode and the steps that decided, and for
// a built client the server its link names; exits 1 when no database would be opened.

#include "QzAppBuild.h"

#include "database/opening/DatabaseLocation.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/ServerLink.h"
#include "database/opening/StartupLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"

#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

bool IsDatabaseKind(const fs::path& inPath)
{
	std::error_code ec;
	VFilePath path(qzapp::Text(inPath.string()));
	return fs::is_directory(inPath, ec) || IsStructureKind(path) || HasExtension(path, kShortcutExtension);
}

std::string PathText(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string("(none)");
}

} // namespace

int CommandLocate(const std::vector<std::string>& inArgs)
{
	if (inArgs.empty() || (inArgs.size() != 1 && (inArgs.size() != 3 || inArgs[1] != "--data"))) {
		std::fputs("usage: qzapp locate PATH [--data DATA]\n", stderr);
		return 2;
	}
	fs::path named = fs::absolute(inArgs[0]);
	VStartupLayout layout;
	if (inArgs.size() == 3)
		layout.fCommandLineData = qzapp::Text(fs::absolute(inArgs[2]).string());
	if (IsDatabaseKind(named)) {
		layout.fCommandLineStructure = qzapp::Text(named.string());
	} else {
		layout.fExecutableFolder = VFilePath(qzapp::Text(named.parent_path().string() + "/"));
		layout.fExecutableName = qzapp::Text(named.filename().string());
		layout.fExecutablePath = qzapp::Text(named.string());
		VString hardLink;
		if (!ReadBuiltApplicationSettings(layout.fExecutableFolder, layout, hardLink)) {
			std::fputs("qzapp: Invalid datafile path storage/lookup mode\n", stderr);
			return 1;
		}
		// The link beside the executable; this tool has no user folders of the program.
		UseRememberedServerAtStartup(layout, VFilePath(), VFilePath());
	}
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VLocationReport report;
	bool found = LocateStartupDatabase(*parameters, layout, &report);
	std::printf("structure: %s\n", PathText(parameters->GetStructureFile()).c_str());
	std::printf("data: %s\n", PathText(parameters->GetDataFile()).c_str());
	std::printf("create data: %s\n", parameters->GetCreateDataFile() ? "yes" : "no");
	std::printf("structure opening mode: %d\n", int(parameters->GetStructureOpeningMode()));
	std::printf("data conversion mode: %d\n", int(parameters->GetDataConversionMode()));
	std::printf("lookup mode: %d\n", int(layout.fLookupMode));
	std::printf("step: %s\n", report.fStep);
	std::printf("data step: %s\n", report.fDataStep);
	if (parameters->IsRemote()) {
		VString server;
		parameters->GetServerDatabaseName(server);
		std::printf("server: %s (%s)\n", server.ToUTF8().c_str(), parameters->GetServerPath().ToUTF8().c_str());
	}
	return found && parameters->HasStructureFile() ? 0 : 1;
}
