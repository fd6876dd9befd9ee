/*
 * Runs what a menu item stands for: a method looked up by name in the item's host database or,
 * when the item names no method, its standard action. A method goes one of three ways, tested in
 * this order: a new process, the menu dispatch of the form input that is running, or a direct call
 * in the current language context. The access test comes before the ways part, so it holds for all
 * three.
 */
#include "forms/menus/MenuItemExecution.h"

#include "database/application/VBridgeMethods.h"
#include "database/application/VQzDatabase.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VTreeMenuItem.h"
#include "language/context/MethodErrorReport.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

#include <atomic>

using namespace ulmo;

namespace {

// The last number handed out. The increment comes before the answer, so the first process after a
// reset is "ML_1".
std::atomic<sLONG> sMenuProcessCounter{ 0 };

constexpr sLONG kMenuProcessOptions = kProcessEngineContextOption | kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext;

} // namespace

sLONG IncrementMenuProcessCounter() { return ++sMenuProcessCounter; }
void ResetMenuProcessCounter() { sMenuProcessCounter.store(0); }

void ExecuteMenuItem(VTreeMenuItem* inItem, sLONG inMenuCommand)
{
	VQzDatabase* host = inItem ? inItem->GetHost() : nullptr;
	if (!host)
		return;
	VString methodName;
	inItem->GetMethodName(methodName);
	if (!methodName.IsEmpty()) {
		VRefPtr<VMethodInfo_resource> method(host->FindMethodByName(methodName), false);
		// A name that finds no method ends the run: the standard action is not tried in its place.
		if (!method)
			return;
		VQzTask* process = GetCurrentProcessContext();
		// Null is allowed here: a new process can still be started without a context, while the
		// two ways in the current process need one.
		VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
		// A method the user may not run is refused alike here and in a new process, with the
		// error a refused call raises.
		if (!method->UserMayAccess()) {
			(void)ThrowLanguageError(context, kMessageMethodNotRun, kErrorMethodAccessDenied);
			return;
		}
		if (inItem->GetStartNewProcess() != 0) {
			const VString name = VString::Printf("ML_%d", int(IncrementMenuProcessCounter()));
			VLanguageParameterList parameters(1, lkUndefined);
			(void)NewMethodProcess(method.Get(), 0, name, kNewProcessType, kMenuProcessOptions, parameters, nullptr);
			return;
		}
		// While a form's input runs, the method is the form's onMenuSelect. Either way its
		// errors are shown as those of any method run from the top.
		if (saisierec* entry = context ? saisierec::GetRunningEntry(context) : nullptr) {
			ReportMethodErrors(context, int16_t(entry->DispatchMenuSelect(inMenuCommand, methodName, nullptr)));
			return;
		}
		if (context) {
			// The selection is on the stack for the call alone and is popped before the errors are
			// reported.
			context->PushMenuSelection(inMenuCommand, 0);
			const int16_t code = context->ExecuteMethodByRef(method.Get(), -1, nullptr, nullptr, nullptr, 0, 0, nullptr);
			context->PopMenuSelection();
			ReportMethodErrors(context, code);
		}
		return;
	}
	VString action;
	inItem->GetStandardActionName(action);
	VQzActionManager* manager = VQzActionManager::Get();
	if (!action.IsEmpty() && manager)
		(void)manager->RouteStandardAction(action, nullptr);
}
