#include "runtime/bridges/VBridgeMethodCall.h"

#include "platform/base/VValue.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/BridgeWaits.h"
#include "runtime/bridges/VCooperativeExecutor.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include <deque>
#include <mutex>

using namespace ulmo;

namespace {

constexpr sLONG kNoBridgeProcess = 0xFFFFFF;
constexpr sLONG kBridgeNameList = 170;
constexpr sLONG kBridgeNameIndex = 8;
constexpr sWORD kSQLAuthenticationMethod = 12;
// How often a waiting caller looks whether its serving process still lives.
constexpr sLONG kServingCheckMilliseconds = 100;
// How long the idle bridge process waits on its queue before it looks at its own state.
constexpr sLONG kBridgeIdleWait = 250;
// Own window, database context, language context.
constexpr sLONG kBridgeProcessOptions = kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext;

// The calls waiting for the bridge process, and the process: its unique ID (the marker) and
// number. Taking the queue's lock orders a caller's look at the marker with the process's
// last look at the queue.
struct VBridgeCallQueue {
	std::mutex fMutex;
	std::deque<VBridgeMethodCall*> fCalls;
	VSyncEvent fEvent;
	sLONG fMarker = kNoBridgeProcess;
	sLONG fNumber = -1;
};

VBridgeCallQueue& Queue()
{
	static VBridgeCallQueue queue;
	return queue;
}

void Answer(VBridgeMethodCall& ioCall, VError inError)
{
	VRefPtr<VBridgeCallDone> done(ioCall.fDone); // the caller may let go of the call at once
	ioCall.fError = inError;
	if (done)
		done->fEvent.Unlock();
}

bool ProcessServes(sLONG inNumber, sLONG inUniqueID)
{
	VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
	return process && process->GetUniqueID() == inUniqueID && process->GetStartState() != kProcessStartFailed && process->GetTask()->GetState() != TS_DEAD;
}

bool IsLanguageProcess(VQzTask* inProcess) { return inProcess && inProcess->GetOwnLanguageContext(); }

void RunBridgeProcess(VQzTask* inProcess, IRefCountable*)
{
	VBridgeCallQueue& queue = Queue();
	VTask* task = inProcess->GetTask();
	while (task->GetState() < TS_DYING) {
		VBridgeMethodCall* call = nullptr;
		{
			std::lock_guard<std::mutex> lock(queue.fMutex);
			if (!queue.fCalls.empty()) {
				call = queue.fCalls.front();
				queue.fCalls.pop_front();
			}
			queue.fEvent.Reset();
		}
		if (call)
			(void)ExecuteBridgeMethodCall(*call, false);
		else
			(void)queue.fEvent.Lock(kBridgeIdleWait);
	}
	// Calls queued for this process are answered: none waits for a process that is gone.
	std::deque<VBridgeMethodCall*> left;
	{
		std::lock_guard<std::mutex> lock(queue.fMutex);
		if (queue.fMarker == inProcess->GetUniqueID())
			queue.fMarker = kNoBridgeProcess;
		left.swap(queue.fCalls);
	}
	for (VBridgeMethodCall* call : left)
		Answer(*call, kBridgeMethodNotRun);
}

// Under the queue's lock.
bool StartBridgeProcessLocked(VBridgeCallQueue& ioQueue)
{
	if (ioQueue.fMarker != kNoBridgeProcess && ProcessServes(ioQueue.fNumber, ioQueue.fMarker))
		return true;
	VString name;
	GetBridgeProcessName("Component Bridge Process", name);
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kBridgeProcessOptions, GetRuntimeDatabases().GetContextDatabase(nullptr)), false);
	sLONG uniqueID = 0;
	// It serves outside calls: no token unless a call brings an authenticated user.
	sLONG number = NewProcessWithOptions(&RunBridgeProcess, 0, name, kBridgeProcessType, options.Get(), nullptr, nullptr, &uniqueID);
	ioQueue.fNumber = number;
	ioQueue.fMarker = number < 0 ? kNoBridgeProcess : uniqueID;
	return number >= 0;
}

} // namespace

// --- Shared

bool WaitWhileProcessServes(VSyncEvent& inEvent, sLONG inNumber, sLONG inUniqueID)
{
	while (!inEvent.Lock(kServingCheckMilliseconds)) {
		if (!ProcessServes(inNumber, inUniqueID))
			return inEvent.TryToLock();
	}
	return true;
}

void GetBridgeProcessName(const char* inDefault, VString& outName)
{
	if (!GetListStringOrId(kBridgeNameList, kBridgeNameIndex, outName) || outName.IsEmpty())
		outName = VString(inDefault);
}

// --- The call

VBridgeMethodCall::VBridgeMethodCall()
	: fDone(new VBridgeCallDone, false)
{}

VBridgeMethodCall::~VBridgeMethodCall() { delete fResult; }

VValueSingle* VBridgeMethodCall::TakeResult() { return std::exchange(fResult, nullptr); }

VError ExecuteBridgeMethodCall(VBridgeMethodCall& ioCall, bool inBypass)
{
	VQzTask* process = GetCurrentProcessContext();
	VRefPtr<VSecurityToken> ownToken;
	bool userChanged = false;
	VError err = 0;
	delete ioCall.TakeResult();
	ioCall.fErrorText.Clear();
	if (ioCall.fUserName && !ioCall.fUserName->IsEmpty()) {
		VRefPtr<VSecurityToken> token(BridgeUsersSlot().Get().OpenTokenForUserName(*ioCall.fUserName, ioCall.fPassword ? *ioCall.fPassword : VString(), ioCall.fPasswordOption), false);
		if (!token || !process)
			err = kBridgeBadUser;
		else {
			ownToken.Adopt(process->GetSecurityToken());
			process->SetSecurityToken(token.Get());
			userChanged = true;
		}
	}
	if (err == 0) {
		// An acceptance is the authentication method's answer to this call, never a former one.
		if (ioCall.fDatabaseMethod == kSQLAuthenticationMethod && process)
			process->SetAuthenticationAccepted(false);
		err = BridgeMethodsSlot().Get().RunCall(ioCall, inBypass);
	}
	if (err != 0)
		delete ioCall.TakeResult();
	if (ioCall.fDatabaseMethod > 0 && (err == 0 || err == kBridgeAuthenticationRefused)) {
		VRefPtr<VSecurityToken> current(process ? process->GetSecurityToken() : nullptr, false);
		ioCall.fUserNumber = current ? current->GetUserID() : 0;
		if (ioCall.fDatabaseMethod == kSQLAuthenticationMethod && !(process && process->IsAuthenticationAccepted()))
			err = kBridgeAuthenticationRefused; // the result stays
	}
	if (userChanged)
		process->SetSecurityToken(ownToken.Get());
	Answer(ioCall, err);
	return err;
}

VError CallMethodFromAnyTask(VBridgeMethodCall& ioCall, VValueSingle** outResult)
{
	if (outResult)
		*outResult = nullptr;
	VRefPtr<VQzTask> caller(FindProcessOfTask(VTask::GetCurrent()), false);
	if (IsLanguageProcess(caller.Get()))
		(void)ExecuteBridgeMethodCall(ioCall, false);
	else {
		VBridgeCallQueue& queue = Queue();
		sLONG number = -1, uniqueID = 0;
		bool queued = false;
		{
			std::lock_guard<std::mutex> lock(queue.fMutex);
			if (StartBridgeProcessLocked(queue)) {
				queue.fCalls.push_back(&ioCall);
				queue.fEvent.Unlock();
				number = queue.fNumber;
				uniqueID = queue.fMarker;
				queued = true;
			}
		}
		if (!queued)
			ioCall.fError = kBridgeMethodNotRun;
		else if (!WaitWhileProcessServes(ioCall.fDone->fEvent, number, uniqueID)) {
			// The process never took the call: it must not find it later.
			std::lock_guard<std::mutex> lock(queue.fMutex);
			std::erase(queue.fCalls, &ioCall);
			if (queue.fMarker == uniqueID)
				queue.fMarker = kNoBridgeProcess;
			if (!ioCall.fDone->fEvent.TryToLock())
				ioCall.fError = kBridgeMethodNotRun;
		}
	}
	VValueSingle* result = ioCall.TakeResult();
	if (outResult)
		*outResult = result;
	else
		delete result;
	ioCall.fContextObject = nullptr;
	return ioCall.fError;
}

VError CallDatabaseMethodFromAnyTask(VBridgeMethodCall& ioCall, ICooperativeOwner* inOwner, VCooperativeExecutor* inExecutor, VValueSingle** outResult, sLONG* outUserNumber)
{
	if (outResult)
		*outResult = nullptr;
	if (!BridgeMethodsSlot().Get().HasDatabaseMethod(ioCall.fDatabaseMethod))
		return kBridgeNoSuchMethod;
	VError err = 0;
	if (inOwner) {
		DBMethodAction action(&ioCall);
		action.fUUID = ioCall.fUUID;
		err = inExecutor ? inExecutor->Execute(&action, inOwner) : kBridgeBadParameter;
	} else {
		VRefPtr<VQzTask> caller(FindProcessOfTask(VTask::GetCurrent()), false);
		err = IsLanguageProcess(caller.Get()) ? ExecuteBridgeMethodCall(ioCall, false) : kBridgeNoOwner;
	}
	VValueSingle* result = ioCall.TakeResult();
	if (outResult)
		*outResult = result;
	else
		delete result;
	if (outUserNumber && ioCall.fUserNumber != -1)
		*outUserNumber = ioCall.fUserNumber;
	ioCall.fContextObject = nullptr;
	return err;
}

bool StartBridgeProcess()
{
	VBridgeCallQueue& queue = Queue();
	std::lock_guard<std::mutex> lock(queue.fMutex);
	return StartBridgeProcessLocked(queue);
}

bool IsBridgeProcessRunning()
{
	VBridgeCallQueue& queue = Queue();
	std::lock_guard<std::mutex> lock(queue.fMutex);
	return queue.fMarker != kNoBridgeProcess;
}

size_t CountQueuedBridgeCalls()
{
	VBridgeCallQueue& queue = Queue();
	std::lock_guard<std::mutex> lock(queue.fMutex);
	return queue.fCalls.size();
}
