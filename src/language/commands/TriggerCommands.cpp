// The trigger that is running: its event, the depth of the trigger calls in progress and what
// each level of them is about.

#include "database/access/VDBBaseContext.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

using namespace ulmo;

namespace {

void GetTriggerEvent(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	SetResultLong(ioBlock, database ? database->GetCurrentTriggerEvent() : 0);
}

void GetTriggerDepth(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	SetResultLong(ioBlock, database ? database->GetTriggerDepth() : 0);
}

void GetTriggerLevelInfo(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	int32_t level = GetParamLong(ioBlock, 1);
	sWORD table = 0;
	uBYTE event = 0;
	sLONG record = -1;
	if (!database || HasPendingLanguageError(ioBlock) || !database->GetTriggerCallInfo(level, &table, &event, &record))
		return;
	SetParamLong(ioBlock, 2, event);
	SetParamLong(ioBlock, 3, table);
	SetParamLong(ioBlock, 4, record);
}

} // namespace

const CommandRow kTriggerRows[] = {
	{ 369, &GetTriggerEvent, kCommandPreemptive | kCommandSideEffectFree },
	{ 398, &GetTriggerDepth, kCommandPreemptive | kCommandSideEffectFree },
	{ 399, &GetTriggerLevelInfo, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(TriggerCommands, kTriggerRows);
