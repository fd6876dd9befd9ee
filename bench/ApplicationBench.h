#pragma once

// A benchmark program over a built application, opened as the program opens it: the runtime
// started, the structure's database opened in an application process under a headless main
// task, the structure's names known to the method parser and alerts silenced; the body runs
// the benchmarks inside that process with the database, its language context and the proxy
// of the named table.

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/StructureCodeNames.h"
#include "language/parser/VListCodeDatabase.h"
#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "widgets/painters/VI_Manager.h"

#include <cstdio>
#include <functional>
#include <memory>

// The body's view of the opened application.
struct OpenedApplication {
	VQzDatabase_application_impl* fDatabase = nullptr;
	VDBLanguageContext* fLanguage = nullptr;
	VDBQzTableProxy* fTable = nullptr;
};

// Runs inBody over the application at inStructurePath with inTableName's proxy; inPainters
// makes the interface painters first (what draws windows). 1 when the runtime does not start
// or the application, its process or the table cannot be had (inProgram names the program in
// the message), else 0.
inline int RunOverApplication(const char* inProgram, const char* inStructurePath, const char* inTableName, bool inPainters,
	const std::function<void(const OpenedApplication&)>& inBody)
{
	ulmo::VProcess program;
	program.SetProductName(ulmo::VString("Qz"));
	program.SetProductFolderName(ulmo::VString("qz"));
	if (!StartRuntime())
		return 1;
	VNewStructureResources::Install();
	if (inPainters)
		VI_Manager::Create();
	ulmo::VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	ulmo::VRefPtr<ulmo::VFile> structure(new ulmo::VFile(ulmo::VString(inStructurePath)), false);
	parameters->SetStructureFile(structure.Get(), false);
	ulmo::VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	int status = 1;
	ulmo::sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, ulmo::IRefCountable*) {
			std::unique_ptr<VQzDatabase_application_impl> database(OpenApplicationDatabase(parameters.Get(), false, true));
			VDBLanguageContext* language = inProcess->GetOwnLanguageContext();
			const ulmo::sWORD table = database ? FindTableNumberByName(ulmo::VString(inTableName)) : 0;
			if (database && language && table > 0) {
				static VListCodeDatabase names;
				AddStructureCodeNames(database.get(), names);
				ICodeDatabase* previousNames = GetHostCodeDatabase();
				SetHostCodeDatabase(&names);
				AlertSink previousSink = SetAlertSink([](const AlertRecord&) {});
				inBody({ database.get(), language, database->GetTableProxy(table) });
				SetAlertSink(previousSink);
				SetHostCodeDatabase(previousNames);
				status = 0;
			} else
				std::fprintf(stderr, "%s: cannot open %s\n", inProgram, inStructurePath);
			ProcessContextsSlot().Get().CloseContexts(inProcess);
		},
		8 * 1024 * 1024, ulmo::VString("Application process"), kApplicationProcessType, 0, nullptr);
	if (process == 1)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	VQzScheduler::RemoveMainTaskScheduler();
	if (inPainters)
		VI_Manager::Destroy();
	VQzTaskManager::Set(nullptr);
	return status;
}
