/*
 * Answers the engine's question whether a table has a trigger for an event, and runs that trigger.
 * CallTrigger picks a language context; ExecuteTriggerInContext checks that it owns the engine
 * context, wraps the engine's record for the language and turns the trigger's verdict into an
 * engine error. InstallTriggerManager and RemoveTriggerManager put the manager on the engine
 * database and take it off again.
 */
#include "database/access/VBQzTriggerManager.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VErrorContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// Ownership means the very same engine context object; a missing language, base or engine context
// counts as not owning.
bool OwnsEngineContext(VDBLanguageContext* inLanguage, CDBQzBaseContext* inContext)
{
	VDBBaseContext* base = inLanguage ? GetDatabaseLanguage().GetBaseContext(inLanguage) : nullptr;
	return base && inContext && base->GetEngineContext() == inContext;
}

VError Refuse()
{
	vThrowError(VE_DBQZ_NO_TRIGGER_RUNNER);
	return VE_DBQZ_NO_TRIGGER_RUNNER;
}

} // namespace

bool VBQzTriggerManager::HasTrigger(DBQzTriggerEvent inEvent, sLONG inTableNumber)
{
	if (inEvent < kDBQzTriggerInsert || inEvent > kDBQzTriggerDelete || !fDatabase || !fDatabase->AreTriggersEnabled())
		return false;
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(fDatabase, sWORD(inTableNumber));
	return proxy && proxy->IsValid() && fDatabase->TableHasTrigger(proxy, inEvent);
}

VError VBQzTriggerManager::CallTrigger(DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext)
{
	// The code running in this task, or the process the task is; the trigger runs here only
	// when that process owns the engine context.
	VDBLanguageContext* language = GetDatabaseLanguage().GetTaskContext();
	// This test only picks the context. ExecuteTriggerInContext repeats it, so the fallback below
	// is refused as well when the process does not own the engine context.
	if (OwnsEngineContext(language, inContext))
		return ExecuteTriggerInContext(language, inEvent, inRecord, inContext);
	return ExecuteTriggerInCurrentProcess(nullptr, inEvent, inRecord, inContext);
}

VError VBQzTriggerManager::ExecuteTriggerInCurrentProcess(VQzWebProcess* /*inWebProcess*/, DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext)
{
	VQzTask* task = GetCurrentProcessContext();
	return ExecuteTriggerInContext(task ? task->GetLanguageContext() : nullptr, inEvent, inRecord, inContext);
}

VError VBQzTriggerManager::ExecuteTriggerInContext(VDBLanguageContext* inLanguage, DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext)
{
	if (!OwnsEngineContext(inLanguage, inContext) || !inRecord || !inRecord->GetTableDefinition())
		return Refuse();
	// An event outside the range from insert to delete reaches the language as 0.
	uBYTE event = inEvent >= kDBQzTriggerInsert && inEvent <= kDBQzTriggerDelete ? uBYTE(inEvent) : 0;
	IDatabaseLanguage& language = GetDatabaseLanguage();
	// Not null here, since OwnsEngineContext has just found this same base context.
	VDBBaseContext* base = language.GetBaseContext(inLanguage);
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(language.GetDatabase(inLanguage), inRecord->GetTableDefinition()->GetNumber());
	VDBTableContext* table = base->GetTableContext(proxy, true);
	if (!table)
		return Refuse();
	VRefPtr<VDBRecord> record(new VDBRecord_dbqz(table, inRecord), false);
	sWORD verdict = base->CallTrigger(inLanguage, record.Get(), event);
	if (verdict == 0)
		return VE_OK;
	// A verdict of 5 becomes the error ('QzRT', 5). It is both pushed on the task's error context,
	// for whoever reads the errors there, and returned to the engine.
	VError refusal = MakeLanguageError(verdict);
	VRefPtr<VErrorQz_generic> error(new VErrorQz_generic(refusal, VString(), VString()), false);
	VErrorTaskContext::GetCurrent()->PushError(error.Get());
	return refusal;
}

void InstallTriggerManager(VQzDatabase* inDatabase)
{
	CDBQzDatabase* engine = inDatabase ? inDatabase->GetEngineDatabase() : nullptr;
	if (!engine)
		return;
	// The engine gets the new manager before the old one is deleted, so it is not left pointing at
	// a deleted object. The cast gives null for no manager or one of another class, and deleting
	// null does nothing.
	DBQzTriggerManager* previous = engine->SetTriggerManager(new VBQzTriggerManager(inDatabase));
	delete dynamic_cast<VBQzTriggerManager*>(previous);
}

void RemoveTriggerManager(VQzDatabase* inDatabase)
{
	CDBQzDatabase* engine = inDatabase ? inDatabase->GetEngineDatabase() : nullptr;
	if (!engine)
		return;
	delete dynamic_cast<VBQzTriggerManager*>(engine->SetTriggerManager(nullptr));
}
