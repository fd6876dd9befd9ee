#include "monitor/commands/AdministrationWindowCommands.h"

#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ResultSetters.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "platform/base/VStream.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// Message 129 of the language's error list: the user may not do it.
constexpr sLONG kAccessDeniedMessage = 129;

constexpr int32_t kMonitorRequest = 85;
// The argument the settings services carry.
constexpr sLONG kSettingsRequestTag = 2147483647;

// 1047: nothing without a database; a local one has no server to administer.
void OpenAdministrationWindow(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	if (!database)
		return;
	if (!database->IsApplicationRemote()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (!CanShowMonitor(database)) {
		SetSuccessFlag(ioBlock, 0);
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kAccessDeniedMessage, kErrorMethodAccessDenied);
		return;
	}
	SetSuccessFlag(ioBlock, ShowMonitor(database) ? 1 : 0);
}

const CommandRow kAdministrationWindowRows[] = {
	{ 1047, &OpenAdministrationWindow, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(AdministrationWindowCommands, kAdministrationWindowRows);

bool CanShowMonitor(VQzDatabase* inDatabase)
{
	if (!inDatabase || !inDatabase->IsApplicationRemote())
		return false;
	// A monitor already showing this database's server was allowed.
	VQzMonitor* monitor = GetMonitor();
	if (VQzMonitorDialog::Get() && monitor->GetDatabase() == inDatabase)
		return true;
	// The settings services answer an administrator with status 0 and anyone else -9991.
	VRefPtr<VQzRequest> request(MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), kMonitorRequest), false);
	if (!request)
		return false;
	VStream& out = *request->GetOutputStream();
	out.PutLong(kMonitorServiceGetUpdateInterval);
	out.PutLong(kSettingsRequestTag);
	out.PutLong(0);
	request->Send();
	if (request->GetErrorCode() != 0)
		return false;
	VStream& reply = *request->GetReplyStream();
	const sLONG8 status = reply.GetLong8();
	return reply.GetLastError() == VE_OK && status == 0;
}

bool ShowMonitor(VQzDatabase* inDatabase)
{
	return OpenAdministrationWindowFor(inDatabase);
}
