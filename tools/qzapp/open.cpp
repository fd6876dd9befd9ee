// qzapp open [--restore] [--journal yes|no] STRUCTURE [DATA]: opens an application's files as
// the program does (structure, settings levels, cache, data file and journal), prints what
// was decided, then closes. Exit status: the open status (0 opened, 3 unusable data file, 4
// journal not attached, 5 maintenance, 6 restore), 1 when the structure or the data file did
// not open, 2 a wrong command line.

#include "QzAppBuild.h"

#include "app/usermode/NewStructureResources.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "resources/CPseudoResManager.h"

#include <cstdio>
#include <iostream>

using namespace ulmo;

namespace {

std::string PathOf(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string("none");
}

void PrintSettingsFiles(const VSettingsLevels& inLevels)
{
	std::cout << "settings: structure\n";
	const char* names[] = { nullptr, "user settings", "data user settings" };
	for (auto level : { VSettingsLevels::kStructureUser, VSettingsLevels::kDataUser }) {
		if (inLevels.HasLevel(level))
			std::cout << "settings: " << names[level] << " " << PathOf(inLevels.GetLevelFile(level)) << "\n";
	}
	if (inLevels.GetUserPreferencesFile())
		std::cout << "settings: preferences " << PathOf(inLevels.GetUserPreferencesFile()) << "\n";
}

} // namespace

int CommandOpen(const std::vector<std::string>& inArgs)
{
	bool restore = false;
	sLONG journal = kJournalNotSpecified;
	std::vector<std::string> files;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--restore") {
			restore = true;
		} else if (inArgs[i] == "--journal" && i + 1 < inArgs.size() && (inArgs[i + 1] == "yes" || inArgs[i + 1] == "no")) {
			journal = inArgs[++i] == "yes" ? kJournalYes : kJournalNo;
		} else if (inArgs[i].rfind("--", 0) == 0) {
			std::cerr << "qzapp: unknown option " << inArgs[i] << "\n";
			return 2;
		} else {
			files.push_back(inArgs[i]);
		}
	}
	if (files.empty() || files.size() > 2) {
		std::cerr << "usage: qzapp open [--restore] [--journal yes|no] STRUCTURE [DATA]\n";
		return 2;
	}
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VRefPtr<VFile> structure(new VFile(qzapp::Text(files[0])), false);
	parameters->SetStructureFile(structure.Get(), false);
	if (files.size() == 2) {
		VRefPtr<VFile> data(new VFile(qzapp::Text(files[1])), false);
		parameters->SetDataFile(data.Get(), !data->Exists());
	}
	parameters->SetUseJournalFile(journal);
	if (restore)
		parameters->SetDataOpeningMode(kDataOpeningRestore);

	VNewStructureResources::Install();
	// The program's texts, as its start-up loads them: the alerts of the open show them.
	if (!GetApplicationLocalizationManager())
		(void)InitApplicationLocalization();
	CPseudoResManager resources;
	sWORD status = kOpenStatusCancelled;
	{
		VQzDatabase_application_impl database(parameters.Get(), false, false);
		status = OpenApplicationFiles(database, resources);
		for (const std::string& note : database.GetOpeningNotes())
			std::cout << note << "\n";
		if (database.GetEngineDatabase()) {
			std::cout << "structure: " << (database.IsStructureWritable() ? "writable" : "read-only") << "\n";
			std::cout << "data: " << (database.GetDataFile() ? (database.IsDataWritable() ? "writable" : "read-only") : "none") << "\n";
			PrintSettingsFiles(database.GetSettingsLevels());
		}
		std::cout << "status: " << status << "\n";
	}
	VRefPtr<VDatabaseStartupParameters> reopen(TakeScheduledReopen(), false);
	if (reopen) {
		std::cout << "next opening: " << (reopen->GetOpenTools() ? "maintenance centre" : reopen->GetDataOpeningMode() == kDataOpeningRestore ? "restore mode"
																																			  : "choose the data file")
				  << "\n";
	}
	return status == kOpenStatusCancelled ? 1 : status;
}
