#pragma once

// The trigger manager the engine calls when a record of a table with a trigger is saved or
// deleted: the trigger runs in the process whose code owns the engine context, in the calling
// task (a preemptive process runs it in its own thread). A task that runs no such process
// cannot run it, and the write is refused rather than done without its trigger.

#include "platform/engine/DBQzTriggerManager.h"

class CDBQzBaseContext;
class CDBQzRecord;
class VDBLanguageContext;
class VQzDatabase;
class VQzWebProcess;

class VBQzTriggerManager : public DBQzTriggerManager {
public:
	// The database is not retained: it removes the manager before it goes.
	explicit VBQzTriggerManager(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}
	~VBQzTriggerManager() override = default;

	bool HasTrigger(DBQzTriggerEvent inEvent, ulmo::sLONG inTableNumber) override;
	[[nodiscard]] ulmo::VError CallTrigger(DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext) override;

	// Runs the trigger in the language context, which must own the engine context: 0, or
	// ('QzRT', n) for a refusal n, pushed on the task. VE_DBQZ_NO_TRIGGER_RUNNER (raised)
	// for a context of another process.
	[[nodiscard]] static ulmo::VError ExecuteTriggerInContext(VDBLanguageContext* inLanguage, DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext);

	// The same in the language context of the current task's process; the web process the
	// trigger was handed to is not read.
	[[nodiscard]] static ulmo::VError ExecuteTriggerInCurrentProcess(VQzWebProcess* inWebProcess, DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext);

private:
	VQzDatabase* fDatabase;
};

// Installs a manager on the database's engine database (replacing, and deleting, one
// installed before); removes and deletes it. Nothing without an engine database.
void InstallTriggerManager(VQzDatabase* inDatabase);
void RemoveTriggerManager(VQzDatabase* inDatabase);
