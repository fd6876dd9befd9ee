#include "network/server/VServerTwin.h"

#include "database/access/NamedSetRequests.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "network/users/VQzServerUser.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "platform/base/VMessage.h"
#include "platform/base/VStream.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"

#include <atomic>

using namespace ulmo;

namespace {

constexpr int16_t kNothingRun = -1;
constexpr sLONG kStartTimeoutMs = 15000;
constexpr sLONG kMessageWaitMs = 500;
constexpr int kEndWaitSteps = 500;

class VTwinProcessParameters final : public IRefCountable {
public:
	VTwinProcessParameters(VQzDatabase* inDatabase, CDBQzBaseContext* inEngine)
		: fDatabase(inDatabase)
		, fEngine(inEngine)
	{}
	VQzDatabase* const fDatabase;
	const VRefPtr<CDBQzBaseContext> fEngine;
};

// The process's contexts are made over the twin's engine context, then it serves the
// messages of its client's requests until the twin ends it.
void RunTwinProcess(VQzTask* inProcess, IRefCountable* inParameters)
{
	auto* parameters = dynamic_cast<VTwinProcessParameters*>(inParameters);
	if (!parameters || !inProcess)
		return;
	inProcess->SetBaseContext(new VDBBaseContext_dbqz(parameters->fDatabase, parameters->fEngine.Get()));
	if (!ProcessContextsSlot().Get().AttachToMainProcess(parameters->fDatabase, inProcess))
		return;
	VTask* task = inProcess->GetTask();
	while (!task->IsDying())
		(void)task->ExecuteMessagesWithTimeout(kMessageWaitMs);
}

// Processes are made on the main task, which owns their creation.
class VStartTwinProcessMessage final : public VMessage {
public:
	VStartTwinProcessMessage(VQzDatabase* inDatabase, CDBQzBaseContext* inEngine, VSecurityToken* inToken, const VString& inName)
		: fDatabase(inDatabase)
		, fEngine(inEngine)
		, fToken(inToken)
		, fName(inName)
	{}
	std::atomic<sLONG> fNumber{ -1 };

protected:
	void DoExecute() override
	{
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(0, fDatabase), false);
		VRefPtr<VTwinProcessParameters> parameters(new VTwinProcessParameters(fDatabase, fEngine), false);
		fNumber.store(NewProcessWithOptions(&RunTwinProcess, 0, fName, kClientTaskProcessType, options.Get(), fToken, parameters.Get()));
	}

private:
	VQzDatabase* const fDatabase;
	CDBQzBaseContext* const fEngine;
	VSecurityToken* const fToken;
	const VString fName;
};

// A request run in the twin's process, in its language context.
class VExecuteOnServerMessage final : public VMessage {
public:
	VExecuteOnServerMessage(VStream& ioRequest, VStream& ioReply)
		: fRequest(ioRequest)
		, fReply(ioReply)
	{}
	std::atomic<int16_t> fCode{ kNothingRun };

protected:
	void DoExecute() override
	{
		VQzTask* process = GetCurrentProcessContext();
		VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
		auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context ? context->GetInterpretedContext() : nullptr);
		if (interpreted)
			fCode.store(interpreted->ExecuteServerRequest(fRequest, fReply));
	}

private:
	VStream& fRequest;
	VStream& fReply;
};

} // namespace

VServerTwin::VServerTwin(VQzDatabase* inDatabase, CDBQzBaseContext* inEngine, VSecurityToken* inToken, VQzServerUser* inUser, const VString& inProcessName)
	: fSetLists(new VServerSetLists, false)
	, fDatabase(inDatabase)
	, fEngine(inEngine)
	, fToken(inToken)
	, fUser(inUser)
	, fProcessName(inProcessName)
{}

VServerTwin::~VServerTwin()
{
	if (!fTask)
		return;
	fTask->Kill();
	// Its contexts stand on the twin's engine context: the process ends before the twin does.
	for (int i = 0; i < kEndWaitSteps && fTask->GetState() != TS_DEAD; ++i)
		VTask::Sleep(10);
	if (fUser)
		fUser->RemoveLanguageProcess(fProcessNumber);
}

sLONG VServerTwin::GetProcessNumber() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fProcessNumber;
}

VTask* VServerTwin::StartProcess()
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fTask || !fDatabase || !fEngine)
		return fTask.Get();
	VRefPtr<VStartTwinProcessMessage> start(new VStartTwinProcessMessage(fDatabase, fEngine.Get(), fToken.Get(), fProcessName), false);
	if (start->SendTo(VTask::GetMain(), kStartTimeoutMs) != VE_OK || start->fNumber.load() < 1)
		return nullptr;
	VRefPtr<VQzTask> process(FindProcessByNumber(start->fNumber.load()), false);
	if (!process || !process->GetTask() || process->GetStartState() == kProcessStartFailed)
		return nullptr;
	fTask = VRefPtr<VTask>(process->GetTask());
	fProcessNumber = start->fNumber.load();
	if (fUser)
		fUser->AddLanguageProcess(fProcessNumber, fProcessName.ToUTF8());
	return fTask.Get();
}

int16_t VServerTwin::ExecuteServerRequest(VStream& ioRequest, VStream& ioReply)
{
	VTask* task = StartProcess();
	if (!task)
		return kNothingRun;
	VRefPtr<VExecuteOnServerMessage> run(new VExecuteOnServerMessage(ioRequest, ioReply), false);
	// The client waits for the method as long as it runs.
	if (run->SendTo(task) != VE_OK || !run->IsAnswered())
		return kNothingRun;
	return run->fCode.load();
}
