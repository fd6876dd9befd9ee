// Processes: a new process running one method call (317), the current process's number (322), and the application's event-call method
// (190 installs or stops it, 705 names it), one method that runs in a process of its own for
// every mouse-down and key-down of the application.

#include "database/application/VBridgeMethods.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VMethodInfo_resource.h"
#include "language/values/LanguageValue.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/ProcessControl.h"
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

// The options of a process the language starts: a database and a language context, a window
// and an engine context unless the name begins with "$", and its start awaited.
constexpr sLONG kNewProcessOptions = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;

// Method name; stack bytes (0: the type's); process name; the method's parameters; a last "*"
// answers the process already of that name rather than starting another. The new number, 0
// when the method does not exist (its error raised) or no process could be made.
void ProcessStart(CommandCallBlock& ioBlock)
{
	VString methodName;
	GetParamString(ioBlock, 1, methodName);
	sLONG stack = GetParamLong(ioBlock, 2);
	const bool unique = ioBlock.count >= 3 && IsStarParam(ioBlock, ioBlock.count);
	const int32_t last = unique ? ioBlock.count - 1 : ioBlock.count;
	VString name;
	if (last >= 3)
		GetParamString(ioBlock, 3, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (unique && !name.IsEmpty()) {
		if (sLONG running = FindProcessByName(name)) {
			SetResultLong(ioBlock, running);
			return;
		}
	}
	VQzDatabase* database = GetCallingDatabase(ioBlock);
	VRefPtr<VMethodInfo_resource> method(database ? database->FindMethodByName(methodName) : nullptr, false);
	if (!method) {
		ThrowLanguageErrorWithText(GetCommandContext(ioBlock), kMessageMethodNotRun, kErrorNoMethod, methodName);
		SetResultLong(ioBlock, 0);
		return;
	}
	const int32_t count = last > 3 ? last - 3 : 0;
	VLanguageParameterList parameters(count + 1, lkUndefined);
	if (parameters.GetCount() != count + 1) {
		SetResultLong(ioBlock, 0);
		return;
	}
	for (int32_t n = 1; n <= count; ++n) {
		LanguageValue cell {};
		cell.fKind = lkUndefined;
		GetParamValue(ioBlock, 3 + n, cell);
		parameters.SetValue(n, cell);
	}
	sLONG options = kNewProcessOptions;
	if (name.GetLength() > 0 && name[0] == '$')
		options &= ~kProcessEngineContextOption;
	if (stack < 0)
		stack = 0;
	sLONG number = NewMethodProcess(method.Get(), VSize(stack), name, kNewProcessType, options, parameters, nullptr);
	SetResultLong(ioBlock, number > 0 ? number : 0);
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
		{ 317, &ProcessStart, 0 },
		{ 322, &ProcessCurrent, kCommandPreemptive },
		{ 190, &EventCallMethodSet, 0 },
		{ 705, &EventCallMethodGet, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
