/*
 * Runs scheduled backups of the host database in a language process of their own and connects the
 * backup module to the language. RunBackupCheckTurn gives the periodic check a host object,
 * through which the check can call StartBackupProcess; the new process then runs
 * RunScheduledBackup with a VLanguageBackupHost for the database methods and waits. The process
 * number kept by the backup module is shared with command 887, so a process clears only its own.
 * For a client, GetClientBackupServer wraps the connection's requests instead.
 */
#include "language/commands/BackupProcess.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/MaintenanceLogNames.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "platform/base/VTask.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/VErrorQz.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

#include <chrono>
#include <memory>

using namespace ulmo;

namespace {

// Database method slots the backup runs.
constexpr sLONG kBackupStartupMethod = 9;
constexpr sLONG kBackupShutdownMethod = 10;

bool IsQuitting()
{
	return EventProcessHostSlot().Get().IsApplicationQuitting();
}

// The host database when it is a local one with its data file open.
VQzDatabase* LocalHostDatabase()
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* base = host ? host->GetEngineDatabase() : nullptr;
	// A non-null base implies a non-null host, so the null test must stay ahead of the calls on
	// host.
	if (!base || host->IsApplicationRemote() || !base->IsOpen() || !base->HasDataFile())
		return nullptr;
	return host;
}

void RunBackupProcess(VQzTask* inProcess, IRefCountable*)
{
	// The database is looked up again, not passed in: one closed since the process was started
	// simply means no backup.
	if (VQzDatabase* host = LocalHostDatabase()) {
		VLanguageBackupHost backupHost(inProcess ? inProcess->GetLanguageContext() : nullptr, host);
		RunScheduledBackup(host->GetEngineDatabase(), &backupHost);
	}
	// A number that another backup has set meanwhile, as command 887 does, is left alone.
	if (inProcess && GetBackupProcessNumber() == inProcess->GetNumber())
		SetBackupProcessNumber(0);
}

class VApplicationBackupCheckHost : public IBackupCheckHost {
public:
	bool MayCheckBackup() override { return !IsQuitting() && LocalHostDatabase() != nullptr; }
	std::string GetDataFilePath() override
	{
		VQzDatabase* host = LocalHostDatabase();
		return host ? host->GetEngineDatabase()->GetDataPath() : std::string();
	}
	sLONG8 GetTicks() override
	{
		// Sixtieths of a second from a clock that ignores changes of the system time. Multiplying
		// before dividing keeps the fraction: 1550 ms gives 93 ticks.
		return sLONG8(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count() * 60 / 1000);
	}
	bool BackupProcessExists(sLONG inNumber) override { return bool(VRefPtr<VQzTask>(FindProcessByNumber(inNumber), false)); }
	// The leading :: reaches the free function; without it the method would call itself without
	// end.
	sLONG StartBackupProcess() override { return ::StartBackupProcess(); }
};

// A request of the backup area over one of the connection's.
class VClientBackupRequest : public IBackupRequest {
public:
	explicit VClientBackupRequest(VQzRequest* inRequest)
		: fRequest(inRequest, false)
	{}
	VStream* GetOutputStream() override { return fRequest->GetOutputStream(); }
	VError Send() override
	{
		// A write that failed while the request was being filled shows up here, so an incomplete
		// request is not sent.
		VStream* output = fRequest->GetOutputStream();
		if (!output || output->GetLastError() != VE_OK)
			return VE_STREAM_CANNOT_WRITE;
		fRequest->Send();
		const int16_t code = fRequest->GetErrorCode();
		return code == 0 ? VE_OK : MakeVError(kCOMPONENT_QZRT, code);
	}
	VStream* GetReplyStream() override { return fRequest->GetReplyStream(); }

private:
	VRefPtr<VQzRequest> fRequest;
};

class VClientBackupServer : public IBackupServer {
public:
	std::unique_ptr<IBackupRequest> MakeRequest(int32_t inRequestCode) override
	{
		// Null when no request could be made, so the caller tests the result before using its
		// streams.
		VQzRequest* request = MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), inRequestCode);
		return request ? std::make_unique<VClientBackupRequest>(request) : nullptr;
	}
};

} // namespace

IBackupServer& GetClientBackupServer()
{
	// Lives until the program ends, so the backup settings may keep a pointer to it.
	static VClientBackupServer sServer;
	return sServer;
}

sLONG VLanguageBackupHost::RunBackupStartupMethod()
{
	if (!fContext || !fDatabase || fDatabase->GetDatabaseMethod(kBackupStartupMethod) == 0)
		return 0;
	// Cell 0 receives the method's result; the count is checked before the raw cells are handed
	// on.
	VLanguageParameterList cells(1, lkUndefined);
	if (cells.GetCount() != 1)
		return 0;
	(void)fDatabase->ExecuteDatabaseMethod(fContext, kBackupStartupMethod, 0, reinterpret_cast<LanguageValue**>(cells.GetCells()));
	// The method's result, $0.
	int32_t result = 0;
	return LanguageValueToLong(*cells.GetCell(0), &result, true) ? result : 0;
}

void VLanguageBackupHost::RunBackupShutdownMethod(sLONG inValue)
{
	if (!fContext || !fDatabase || fDatabase->GetDatabaseMethod(kBackupShutdownMethod) == 0)
		return;
	// Cell 0 is again the result and cell 1 the argument, so two cells go with a parameter count
	// of 1.
	VLanguageParameterList cells(2, lkUndefined);
	if (cells.GetCount() != 2)
		return;
	cells.SetLong(1, inValue);
	(void)fDatabase->ExecuteDatabaseMethod(fContext, kBackupShutdownMethod, 1, reinterpret_cast<LanguageValue**>(cells.GetCells()));
}

void VLanguageBackupHost::StoreLastBackupPath(const VString& inArchivePath)
{
	if (CPseudoResContainer* resources = fDatabase ? fDatabase->GetResourceContainer() : nullptr)
		(void)SetBackupTextLBKP(*resources, inArchivePath); // a read-only structure keeps none
}

bool VLanguageBackupHost::ReportBackupProgress(sLONG, uLONG8, uLONG8)
{
	// The progress figures are ignored; the call serves to let other processes run during a long
	// backup.
	VTask::Yield();
	return false;
}

bool VLanguageBackupHost::WaitBeforeRetry(sLONG inSeconds)
{
	// Seconds become milliseconds: 30 sleeps 30000. Quitting is tested after the sleep, so a quit
	// during the wait is still noticed.
	VTask::Sleep(inSeconds * 1000);
	return !IsQuitting();
}

sLONG StartBackupProcess()
{
	if (!LocalHostDatabase())
		return 0;
	const sLONG flags = kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext;
	const sLONG number = NewLanguageProcess(&RunBackupProcess, 0, VString("BackupProcess"), kNewProcessType, flags, nullptr);
	return number > 0 ? number : 0;
}

void RunBackupCheckTurn()
{
	static VApplicationBackupCheckHost sHost;
	RunPeriodicBackupCheck(sHost);
}
