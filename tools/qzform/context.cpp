// qzform context: a form loaded into a form context of process 1 of an application opened as
// the program opens it (qzapp open --full), printed as JSON.

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "database/access/StructureAccess.h"
#include "language/parser/StructureCodeNames.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageValueJSON.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VFile.h"
#include "platform/emulation/MacWindows.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VProcess.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <cstdio>
#include <memory>

using namespace ulmo;

namespace {

// An object without a data source, a failed read, a value that has no JSON form and a failed
// stringify all give JSON null, so a null in the output doesn't tell which of these happened. The
// value passes through text because the platform's JSON value and the printed JSON are different
// types.
nlohmann::ordered_json ValueOf(VFormObject& inObject, VDBLanguageContext* inContext)
{
	VDataSource* source = inObject.GetDataSource();
	if (!source)
		return nullptr;
	StLanguageValue cell;
	if (source->GetValue(cell.Get()) != 0)
		return nullptr;
	VJSONValue json;
	// Without a language context the conversion runs with code mode flags of 0.
	if (LanguageValueToJSON(cell.Get(), json, inContext ? inContext->GetCodeModeFlags() : 0) != 0 || json.IsUndefined())
		return nullptr;
	VString text;
	if (json.Stringify(text) != VE_OK)
		return nullptr;
	// The last argument turns parse exceptions off, so text that does not parse gives a discarded
	// value instead of throwing.
	return nlohmann::ordered_json::parse(text.ToUTF8(), nullptr, false);
}

// Keeps the order of the given list, which matters for the tab order. Starting from an explicit
// array makes an empty list print as [] and not as null.
nlohmann::ordered_json Names(const std::vector<VFormObject*>& inObjects)
{
	nlohmann::ordered_json names = nlohmann::ordered_json::array();
	for (VFormObject* object : inObjects)
		names.push_back(object->GetName().ToUTF8());
	return names;
}

// The order of the calls shapes the output: the page is set first, then the objects are
// initialised and updated, then they are described, and the form event runs only after that. Keys
// print in the order they are added.
nlohmann::ordered_json Describe(VFormContext& ioContext, const qzform::ContextOptions& inOptions)
{
	nlohmann::ordered_json out;
	out["serial"] = ioContext.GetSerial();
	out["pages"] = ioContext.GetPageCount();
	ioContext.SetCurrentPage(inOptions.fPage);
	ioContext.InitObjects();
	ioContext.UpdateObjects();
	// Read back from the context and not copied from the options, so it shows the page the context
	// really holds after the call above.
	out["page"] = ioContext.GetCurrentPage();
	out["recordState"] = ioContext.GetTableRecordState();
	out["current"] = Names(ioContext.GetCurrentObjects());
	nlohmann::ordered_json objects = nlohmann::ordered_json::array();
	for (VFormObject* object : ioContext.GetAllObjects()) {
		nlohmann::ordered_json entry;
		entry["page"] = object->GetPage();
		entry["name"] = object->GetName().ToUTF8();
		entry["kind"] = int(object->GetKind());
		entry["class"] = "VFormObject";
		ObjectDescriptionRecord* record = GetObjectRecord(object->GetDescription());
		// Null when the object has no record, the record has no parts, or its variable name is
		// empty. Both arms are wrapped as JSON because the conditional needs one common type.
		entry["source"] = record && record->fParts && !record->fParts->fVariableName.IsEmpty() ? nlohmann::ordered_json(record->fParts->fVariableName.ToUTF8()) : nlohmann::ordered_json(nullptr);
		entry["value"] = ValueOf(*object, ioContext.GetLanguageContext());
		objects.push_back(entry);
	}
	out["objects"] = objects;
	out["tabOrder"] = Names(ioContext.GetTabOrder());
	// The extent is brought up to date before the width and height are read.
	ioContext.UpdateExtent(true);
	out["extent"] = { { "width", ioContext.GetContentWidth() }, { "height", ioContext.GetContentHeight() } };
	// Event 0 means that no event was asked for; "methods" and "result" are then absent, not null.
	// The values listed above were taken before these methods ran, so their changes do not show
	// there.
	if (inOptions.fEvent != 0) {
		int32_t result = ioContext.CallFormEventMethods(inOptions.fEvent);
		nlohmann::ordered_json runs = nlohmann::ordered_json::array();
		for (const FormMethodRun& run : ioContext.GetMethodRuns())
			runs.push_back({ { "object", run.fObject.IsEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(run.fObject.ToUTF8()) }, { "event", run.fEvent }, { "result", run.fResult } });
		out["methods"] = runs;
		out["result"] = result;
	}
	// A flag of its own marks a given point, since 0,0 is a point too. A null "hit" means no
	// object lies there, and a missing "hit" means no point was given.
	if (inOptions.fHasPoint) {
		// Coordinates are narrowed to 16 bits, so they have to lie between -32768 and 32767.
		VFormObject* hit = ioContext.TopmostObjectAt(int16_t(inOptions.fX), int16_t(inOptions.fY), false);
		out["hit"] = hit ? nlohmann::ordered_json(hit->GetName().ToUTF8()) : nlohmann::ordered_json(nullptr);
	}
	return out;
}

} // namespace

// Installs the process-wide task manager and scheduler, starts process 1, which opens the
// application and calls inWork, and runs the scheduler here until no process is alive. The
// database and table handed to inWork belong to that process and must not be kept after inWork
// returns.
int qzform::RunInApplication(const std::string& inApplication, const std::string& inTable, const ApplicationWork& inWork)
{
	VProcess program;
	program.SetProductName(VString("Qz"));
	program.SetProductFolderName(VString("qz"));
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzform: cannot start the language\n");
		return 1;
	}
	VNewStructureResources::Install();
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	VRefPtr<VFile> structure(new VFile(VString(inApplication.c_str())), false);
	parameters->SetStructureFile(structure.Get(), false);
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	// Stays 1 unless inWork runs and returns its own status, so a database that does not open or a
	// process that does not start ends as a failure.
	int status = 1;
	// The routine captures this function's locals by reference, which works because the scheduler
	// loop below keeps this frame alive until the processes have ended.
	sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			std::unique_ptr<VQzDatabase_application_impl> database(OpenApplicationDatabase(parameters.Get(), false, true));
			VDBLanguageContext* language = inProcess->GetOwnLanguageContext();
			if (!database || !language) {
				std::fprintf(stderr, "qzform: cannot open %s\n", inApplication.c_str());
			} else {
				// The start-up method runs first, as it does when the program opens the application.
				if (sLONG slot = FindDatabaseMethodNumber(VString("onStartup")); slot != 0) {
					// The call's result is dropped: a start-up method that fails does not keep
					// inWork from running.
					VLanguageParameterList cells(1, lkUndefined);
					(void)database->ExecuteDatabaseMethod(language, slot, 0, reinterpret_cast<LanguageValue**>(cells.GetCells()));
				}
				// Formula texts of the form (data sources) name the structure's tables and fields: the
				// parser learns them from the structure, as qzapp's tokenizer does.
				static VListCodeDatabase names;
				AddStructureCodeNames(database.get(), names);
				names.SetAcceptsDotSyntax(true);
				// The former code database is kept here and put back after the work, so that this
				// one is the host's only while inWork runs.
				ICodeDatabase* previousNames = GetHostCodeDatabase();
				SetHostCodeDatabase(&names);
				VDBQzTableProxy* table = nullptr;
				// The table stays null both for an empty name and for a name without a positive
				// table number, so inWork can't tell the two apart.
				if (!inTable.empty()) {
					sWORD number = FindTableNumberByName(VString(inTable.c_str()));
					table = number > 0 ? database->GetTableProxy(number) : nullptr;
				}
				status = inWork(database.get(), language, table);
				SetHostCodeDatabase(previousNames);
				// The processes the start-up method began hold contexts on the database: they
				// end before it closes.
				EndOtherProcesses();
			}
			// Runs whether or not the database opened. The database pointer is a local of this
			// routine and is destroyed after this line, so the contexts close while the database
			// still exists.
			ProcessContextsSlot().Get().CloseContexts(inProcess);
		},
		8 * 1024 * 1024, VString("Application process"), kApplicationProcessType, 0, nullptr);
	if (process == 1)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	else
		std::fprintf(stderr, "qzform: cannot start process 1\n");
	// Windows the processes left open go with the program.
	EmuDisposeAllWindows();
	// The scheduler and the manager are unregistered before the event source and the manager, both
	// locals here, are destroyed.
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	return status;
}

// The status of the inner routine becomes the command's status: 1 when the form is not found or
// does not load, with a message on standard error and nothing written to outStream.
int qzform::Context(const ContextOptions& inOptions, std::ostream& outStream)
{
	return RunInApplication(inOptions.fApplication, inOptions.fTable, [&](VQzDatabase_application_impl* inDatabase, VDBLanguageContext* inLanguage, VDBQzTableProxy* inTable) {
		VFormInfo form;
		if (!inDatabase->FindFormInfo(inTable, VString(inOptions.fForm.c_str()), form)) {
			std::fprintf(stderr, "qzform: no form %s\n", inOptions.fForm.c_str());
			return 1;
		}
		// A local of the work routine, so it is gone before the start-up processes are ended and
		// the database closes.
		VFormContext context(inDatabase, inLanguage, inTable, false);
		if (!context.LoadForm(form, VString(), true, true, 0)) {
			std::fprintf(stderr, "qzform: the form %s does not load\n", inOptions.fForm.c_str());
			return 1;
		}
		outStream << Describe(context, inOptions).dump() << "\n";
		return 0;
	});
}
