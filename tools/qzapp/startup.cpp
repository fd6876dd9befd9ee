// qzapp verify APP.QzB [DATA]: the maintenance open of the structure; prints each log entry (the
// step that failed) and each index the structure and the data file (DATA, else the ".QzD"
// beside the structure) do not agree on, as an index build cut short leaves them; exits 1 when
// there is one, else prints "verified" and exits 0.
// qzapp open --full APP.QzB [DATA]: the full open sequence in process 1, as the program opens
// an application (components beside this executable included, errors left pending reported);
// prints the open status and the managers built, then closes. Exit status 0
// when it opened, 1 otherwise.

#include "QzAppBuild.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "database/application/ApplicationPlugins.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/MaintenanceLogNames.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VProcess.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>

using namespace ulmo;

namespace {

VRefPtr<VDatabaseStartupParameters> ParametersFor(const std::vector<std::string>& inFiles)
{
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VRefPtr<VFile> structure(new VFile(qzapp::Text(inFiles[0])), false);
	parameters->SetStructureFile(structure.Get(), false);
	if (inFiles.size() == 2) {
		VRefPtr<VFile> data(new VFile(qzapp::Text(inFiles[1])), false);
		parameters->SetDataFile(data.Get(), !data->Exists());
	}
	return parameters;
}

void PrintManagers(VQzDatabase_application_impl& inDatabase)
{
	// The resource store's own table is the engine's, not the application's.
	sLONG tables = 0;
	CDBQzDatabase* engine = inDatabase.GetEngineDatabase();
	for (sWORD t = inDatabase.GetNextTableNumber(0); t != 0; t = inDatabase.GetNextTableNumber(t)) {
		CDBQzTable* table = engine ? engine->GetTable(t) : nullptr;
		if (table && table->GetSpecialKind() != DBT_OWN_RECORDS)
			++tables;
	}
	std::cout << "tables proxied: " << tables << "\n";
	if (VMethodList_resource* list = inDatabase.GetMethodList()) {
		std::cout << "methods: " << list->CountMethods() << "\n";
		for (sLONG n = 1; n <= list->CountMethods(); ++n) {
			MethodListEntry entry;
			VString name;
			if (list->GetEntry(n, entry)) {
				entry.GetName(name);
				std::cout << "method: " << name.ToUTF8() << "\n";
			}
		}
	}
	std::cout << "mode: " << (inDatabase.IsCompiled() ? "compiled" : "interpreted") << "\n";
	std::cout << "menu bars: " << inDatabase.GetMenuList().CountMenuBars() << "\n";
	std::cout << "plug-ins: " << ApplicationPluginsSlot().Get().CountPlugins(inDatabase) << "\n";
	for (sLONG i = 0; i < inDatabase.CountLoadedComponents(); ++i)
		std::cout << "component: " << inDatabase.GetLoadedComponent(i)->GetName().ToUTF8() << "\n";
	std::cout << "window title: " << inDatabase.GetWindowTitle().ToUTF8() << "\n";
	std::cout << "title band: " << GetPrintTitleBandHeight() << "\n";
}

// The verify's log, dated, in "Logs" beside the structure as the maintenance tools keep it;
// its path, or empty when it could not be written.
std::string WriteVerifyLog(const std::string& inStructure, const VMaintenanceLog& inLog)
{
	std::error_code ec;
	const VFilePath structure(VString(std::filesystem::absolute(inStructure, ec).string().c_str()), FPS_POSIX);
	VString base;
	structure.GetFileName(base, false);
	const VFilePath file = NewMaintenanceLogFile(GetLogsFolderBeside(structure, true), kVerifyLog, base, true);
	if (!file.IsFile())
		return std::string();
	VRefPtr<VValueBag> log(new VValueBag, false);
	for (const VMaintenanceLog::Entry& entry : inLog.GetEntries()) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		element->SetString("kind", VString(entry.fError ? "error" : "warning"));
		element->SetLong("list", entry.fList);
		element->SetLong("item", entry.fItem);
		element->SetString("Name", VString(entry.fName.c_str()));
		if (!entry.fName2.empty())
			element->SetString("Name2", VString(entry.fName2.c_str()));
		log->AddElement("entry", element.Get());
	}
	VString xml;
	log->DumpXML(xml, VString("verify_log"), true);
	std::ofstream out(file.GetNativePath(), std::ios::binary);
	out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml.ToUTF8() << "\n";
	return out ? file.GetNativePath() : std::string();
}

} // namespace

int CommandVerify(const std::vector<std::string>& inArgs)
{
	if (inArgs.empty() || inArgs.size() > 2) {
		std::cerr << "usage: qzapp verify APP.QzB [DATA]\n";
		return 2;
	}
	// The files as they were left, read before the open: the data file given, else the one
	// beside the structure.
	std::string data = inArgs.size() == 2 ? inArgs[1] : std::filesystem::path(inArgs[0]).replace_extension(".QzD").string();
	std::error_code missing;
	if (inArgs.size() == 1 && !std::filesystem::exists(data, missing))
		data.clear();
	std::vector<std::string> mismatches;
	VError checked = CDBQzDatabase::FindIndexMismatches(inArgs[0], data, mismatches);
	for (const std::string& mismatch : mismatches)
		std::cout << "mismatch: " << mismatch << "\n";
	VMaintenanceLog log;
	std::unique_ptr<VQzDatabase_application_impl> database(OpenApplicationDatabaseForMaintenance(ParametersFor({ inArgs[0] }).Get(), log));
	for (const VMaintenanceLog::Entry& entry : log.GetEntries())
		std::cout << "log: " << entry.fList << "/" << entry.fItem << " Name=" << entry.fName << (entry.fName2.empty() ? "" : " Name2=" + entry.fName2) << (entry.fError ? "" : " (warning)") << "\n";
	if (WriteVerifyLog(inArgs[0], log).empty())
		std::cerr << "qzapp: the verify log cannot be written in \"Logs\" beside the structure\n";
	if (!database)
		return 1;
	// A file that is not a structure is named by the open's log; a data file, here.
	if (checked != VE_OK)
		std::cout << "indexes: the data file cannot be read (error " << checked << ")\n";
	if (checked != VE_OK || !mismatches.empty())
		return 1;
	std::cout << "verified\n";
	return 0;
}

bool StartProgramRuntime(VProcess& ioProgram)
{
	ioProgram.SetProductName(VString(kQzProductName));
	ioProgram.SetProductFolderName(VString("qz"));
	if (StartRuntime())
		return true;
	std::cerr << "qzapp: cannot start the language (grammar file or texts missing)\n";
	return false;
}

int RunInApplicationProcess(const std::vector<std::string>& inFiles, const std::function<int(VQzDatabase_application_impl*, VQzTask*)>& inWork, bool inWindowInput)
{
	// The program's process object, as the program has it: its folder holds the components beside
	// it, and its settings and state go to the program's own folders.
	VProcess program;
	if (!StartProgramRuntime(program))
		return 1;
	VNewStructureResources::Install();
	VRefPtr<VDatabaseStartupParameters> parameters = ParametersFor(inFiles);
	VRefPtr<VHeadlessEventSource> events(inWindowInput ? new VPaneEventSource : new VHeadlessEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	int status = 1;
	sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			std::unique_ptr<VQzDatabase_application_impl> database(OpenApplicationDatabase(parameters.Get(), false, true));
			status = inWork(database.get(), inProcess);
			ProcessContextsSlot().Get().CloseContexts(inProcess);
		},
		8 * 1024 * 1024, VString("Application process"), kApplicationProcessType, 0, nullptr);
	if (process == 1)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	else
		std::cerr << "qzapp: cannot start process 1\n";
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	return status;
}

int CommandOpenFull(const std::vector<std::string>& inArgs)
{
	if (inArgs.empty() || inArgs.size() > 2) {
		std::cerr << "usage: qzapp open --full APP.QzB [DATA]\n";
		return 2;
	}
	return RunInApplicationProcess(inArgs, [](VQzDatabase_application_impl* inDatabase, VQzTask*) {
		// Errors left pending by an open that went on (a component refused) are reported too,
		// as the program reports them.
		int status = 1;
		if (inDatabase) {
			for (const std::string& note : inDatabase->GetOpeningNotes())
				std::cout << note << "\n";
			PrintManagers(*inDatabase);
			status = 0;
		}
		std::cout << "status: " << GetOpenStatus() << "\n";
		return status;
	});
}
