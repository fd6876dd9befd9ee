// Processes: the current process's number (322), and the application's event-call method
// (190 installs or stops it, 705 names it), one method that runs in a process of its own for
// every mouse-down and key-down of the application.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// The message of the refused install.
constexpr sLONG kMessageEventCallNotStarted = 93;
// The default process name: item 4 of the application's string list 170.
constexpr sLONG kProcessNameList = 170;
constexpr sLONG kProcessNameItem = 4;
const char kDefaultProcessName[] = "Event call";

VQzDatabase* GetCallingDatabase(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetDatabase() : VQzDatabase::GetHostDatabase();
}

// 0 in the main task, -1 in a task that is no language process.
void ProcessCurrent(CommandCallBlock& ioBlock)
{
	if (VQzTask* process = GetCurrentProcessContext())
		SetResultLong(ioBlock, process->GetNumber());
	else
		SetResultLong(ioBlock, VTask::IsCurrentMain() ? 0 : -1);
}

void EventCallMethodSet(CommandCallBlock& ioBlock)
{
	if (!CheckCommandAllowedInComponent(ioBlock))
		return;
	VString method;
	GetParamString(ioBlock, 1, method);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	if (!database)
		return;
	VOnEventCallBackController* controller = database->GetEventCallController();
	if (method.IsEmpty()) {
		controller->Stop();
		return;
	}
	VString process;
	if (ioBlock.count >= 2) {
		GetParamString(ioBlock, 2, process);
		if (HasPendingLanguageError(ioBlock))
			return;
	} else if (!GetRuntimeDatabases().GetDatabaseListString(database, kProcessNameList, kProcessNameItem, process) || process.IsEmpty())
		process = VString(kDefaultProcessName);
	if (!controller->Install(database, process, method))
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageEventCallNotStarted, kErrorEventCallNotStarted);
}

void EventCallMethodGet(CommandCallBlock& ioBlock)
{
	VString method;
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	// A component that may not install one learns of none.
	bool allowed = !database || !database->IsComponent() || database->GetComponentCommandFlag();
	if (database && allowed)
		database->GetEventCallController()->GetRunningMethodName(method);
	SetResultString(ioBlock, method);
}

} // namespace

void RegisterProcessCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 322, &ProcessCurrent, kCommandPreemptive },
		{ 190, &EventCallMethodSet, 0 },
		{ 705, &EventCallMethodGet, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
