#include "runtime/bridges/VCooperativeExecutor.h"

#include "platform/base/VMessage.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeWaits.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "runtime/tasks/VQzTask.h"

#include <algorithm>

namespace {
constexpr ulmo::sLONG kMainTaskSendMilliseconds = 30000;
}

using namespace ulmo;

namespace {

// How long the creation of an owner's process may take on the main task.
constexpr sLONG kCreateTimeout = 15000;
// How long an idle executor process waits before it looks at its own state.
constexpr sLONG kExecutorIdleWait = 250;
// Database context, language context.
constexpr sLONG kExecutorProcessOptions = kProcessDatabaseContext | kProcessLanguageContext;

void RunExecutorProcess(VQzTask* inProcess, IRefCountable* inParameters)
{
	VRefPtr<VTaskParameter> parameter(dynamic_cast<VTaskParameter*>(inParameters));
	if (!parameter)
		return;
	VTask* task = inProcess->GetTask();
	while (task->GetState() < TS_DYING && parameter->fRunning.load() != 0) {
		(void)parameter->fWake.Lock(kExecutorIdleWait);
		ICooperativeAction* action = parameter->fPending.exchange(nullptr);
		if (action)
			parameter->fResult = action->Execute();
		parameter->fWake.Reset();
		if (action)
			parameter->fDone.Unlock();
	}
}

// Makes the owner's process on the main task, which owns the creation of processes.
class VCreateQzTaskMessage : public VMessage {
public:
	VCreateQzTaskMessage(VTaskParameter* inParameter, const VString& inName, const VUUID& inActionID)
		: fParameter(inParameter)
		, fName(inName)
		, fActionID(inActionID)
	{}

	sLONG fNumber = -1;
	sLONG fUniqueID = 0;

protected:
	void DoExecute() override
	{
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kExecutorProcessOptions, GetRuntimeDatabases().GetContextDatabase(nullptr), fParameter->GetOwner()->GetEngineContextID(), fActionID), false);
		// It serves outside calls: no token unless a call brings an authenticated user.
		fNumber = NewProcessWithOptions(&RunExecutorProcess, 0, fName, kBridgeProcessType, options.Get(), nullptr, fParameter.Get(), &fUniqueID);
	}

private:
	const VRefPtr<VTaskParameter> fParameter;
	const VString fName;
	const VUUID fActionID;
};

} // namespace

VError DBMethodAction::Execute() { return fCall ? ExecuteBridgeMethodCall(*fCall, false) : 0; }

VCooperativeExecutor::~VCooperativeExecutor() { StopAll(); }

VTaskParameter* VCooperativeExecutor::RetainParameter(ICooperativeOwner* inOwner, bool inCreate)
{
	StLocker<VCriticalSection> lock(fLock);
	auto found = std::find_if(fParameters.begin(), fParameters.end(), [&](VTaskParameter* inParameter) { return inParameter && inParameter->GetOwner() == inOwner; });
	if (found != fParameters.end())
		return RetainRefCountable(*found);
	if (!inCreate)
		return nullptr;
	VTaskParameter* parameter = new VTaskParameter(inOwner);
	fParameters.push_back(parameter);
	return RetainRefCountable(parameter);
}

VError VCooperativeExecutor::Execute(ICooperativeAction* inAction, ICooperativeOwner* inOwner)
{
	if (!inAction || !inOwner)
		return kBridgeBadParameter;
	VRefPtr<VTaskParameter> parameter(RetainParameter(inOwner, true), false);
	std::lock_guard<std::mutex> oneAtATime(parameter->fCallLock);
	if (parameter->fProcessNumber.load() < 0) {
		VString name;
		GetBridgeProcessName("Component Bridge Cooperative Executor", name);
		VRefPtr<VCreateQzTaskMessage> create(new VCreateQzTaskMessage(parameter.Get(), name, inAction->fUUID), false);
		VError sent = create->SendTo(VTask::GetMain(), kCreateTimeout);
		if (sent != 0 || create->fNumber < 0) {
			// No process serves the owner: its next action tries again.
			Stop(parameter.Get());
			return kBridgeMethodNotRun;
		}
		parameter->fProcessUniqueID.store(create->fUniqueID);
		parameter->fProcessNumber.store(create->fNumber);
	}
	parameter->fDone.Reset();
	parameter->fPending.store(inAction);
	parameter->fWake.Unlock();
	if (!WaitWhileProcessServes(parameter->fDone, parameter->fProcessNumber.load(), parameter->fProcessUniqueID.load())) {
		// The process is gone: the action must not run later, and the owner starts afresh.
		parameter->fPending.store(nullptr);
		Stop(parameter.Get());
		return kBridgeMethodNotRun;
	}
	parameter->fDone.Reset();
	return parameter->fResult;
}

void VCooperativeExecutor::Stop(VTaskParameter* inParameter)
{
	VTaskParameter* removed = nullptr;
	{
		StLocker<VCriticalSection> lock(fLock);
		auto found = std::find(fParameters.begin(), fParameters.end(), inParameter);
		if (found != fParameters.end()) {
			removed = *found;
			fParameters.erase(found);
		}
	}
	inParameter->fRunning.store(0);
	inParameter->fPending.store(nullptr);
	inParameter->fWake.Unlock();
	if (removed)
		removed->Release();
}

void VCooperativeExecutor::RemoveOwner(ICooperativeOwner* inOwner)
{
	VRefPtr<VTaskParameter> parameter(RetainParameter(inOwner, false), false);
	if (parameter)
		Stop(parameter.Get());
}

void VCooperativeExecutor::StopAll()
{
	std::vector<VTaskParameter*> parameters;
	{
		StLocker<VCriticalSection> lock(fLock);
		parameters.swap(fParameters);
	}
	for (VTaskParameter* parameter : parameters) {
		parameter->fRunning.store(0);
		parameter->fPending.store(nullptr);
		parameter->fWake.Unlock();
		parameter->Release();
	}
	VTask::YieldNow();
}

size_t VCooperativeExecutor::CountOwners()
{
	StLocker<VCriticalSection> lock(fLock);
	return fParameters.size();
}

VError RunOnMainTask(VMessage* inMessage)
{
	if (!inMessage)
		return VE_OK;
	if (VTask::GetCurrent()->GetTaskStyle() == eTaskStylePreemptive)
		return inMessage->SendTo(VTask::GetMain(), kMainTaskSendMilliseconds);
	inMessage->Execute();
	return VE_OK;
}
