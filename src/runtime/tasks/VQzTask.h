#pragma once

// A language process: one toolkit task (kind 'qzut', its number as kind data) paired with
// the VQzTask that carries what the process owns. Cooperative processes are fibers of the
// main task run by the main-task scheduler; preemptive ones (option 0x80) are threads.
// VQzTaskManager numbers, stores and finds them.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "platform/base/VUUID.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VSecurityToken.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class VDBBaseContext;
class VDBLanguageContext;
class VQzWorker;
struct VQzWorkerCallCache;

constexpr ulmo::OsType kProcessTaskKind = ulmo::MakeOsType("qzut");

// Stack added to every process's stack, whatever its size.
constexpr ulmo::VSize kProcessExtraStack = 40960;
constexpr ulmo::VSize kDefaultProcessStack = 524288;
// The largest stack a process is given; larger requests are cut to it.
constexpr ulmo::VSize kMaxProcessStack = 256 * 1024 * 1024;
constexpr ulmo::OsType kStackSizeResourceType = ulmo::MakeOsType("QSTK");

// Option flags of a new process.
enum : ulmo::sLONG {
	kProcessEngineContextOption = 0x01,
	kProcessOwnWindow = 0x02,
	kProcessDatabaseContext = 0x04,
	kProcessLanguageContext = 0x08,
	kProcessDebugFirstStatement = 0x10,
	kProcessNoLayer = 0x20,
	kProcessWaitForStart = 0x40,
	kProcessPreemptive = 0x80,
	kProcessWorker = 0x100
};

// Process types of this subsystem.
enum : ulmo::sLONG {
	kApplicationProcessType = -1,
	kNewProcessType = 4,
	kWorkerProcessType = 5,
	kBackgroundEventProcessType = -7,
	kEventCallProcessType = -8,
	// A server process running the requests of a client's process.
	kClientTaskProcessType = -18,
	kBridgeProcessType = -24
};

// Start states of a process.
enum : ulmo::sLONG {
	kProcessStarting = 0,
	kProcessStartFailed = 1,
	kProcessRunning = 2,
	kProcessEntryReturned = 3
};

// Requests other processes leave for a process (bits of its pending requests).
enum : ulmo::sLONG {
	kProcessAbortRequest = 1 << 1,
	kProcessDelayRequest = 1 << 2,
	kProcessMessagesRequest = 1 << 3
};

// How a process is made: its option flags, the database it belongs to (not retained), the
// engine-context and log UUIDs, and the creator, told when the start state changes.
class VTaskStartupOptions : public ulmo::IRefCountable {
public:
	VTaskStartupOptions(ulmo::sLONG inFlags, VQzDatabase* inDatabase);
	VTaskStartupOptions(ulmo::sLONG inFlags, VQzDatabase* inDatabase, const ulmo::VUUID& inEngineContextID, const ulmo::VUUID& inLogID);

	ulmo::sLONG GetFlags() const { return fFlags; }
	bool Has(ulmo::sLONG inFlag) const { return (fFlags & inFlag) != 0; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	const ulmo::VUUID& GetEngineContextID() const { return fEngineContextID; }
	const ulmo::VUUID& GetLogID() const { return fLogID; }
	ulmo::VTask* GetCreator() const { return fCreator.Get(); }

private:
	const ulmo::sLONG fFlags;
	VQzDatabase* const fDatabase;
	const ulmo::VUUID fEngineContextID;
	const ulmo::VUUID fLogID;
	const ulmo::VRefPtr<ulmo::VTask> fCreator;
};

class VQzTask;
// The process's main routine, given the process and its startup parameters.
using ProcessEntryRoutine = std::function<void(VQzTask* inProcess, ulmo::IRefCountable* inParameters)>;

class VQzTask : public ulmo::IRefCountable {
public:
	VQzTask(ulmo::sLONG inNumber, ulmo::VTask* inTask, ProcessEntryRoutine inEntry, ulmo::sLONG inType, VSecurityToken* inToken, VTaskStartupOptions* inOptions, ulmo::IRefCountable* inParameters);
	VQzTask(const VQzTask&) = delete;
	VQzTask& operator=(const VQzTask&) = delete;

	ulmo::sLONG GetNumber() const { return fNumber; }
	// Never reused in a run: tells a new process from an ended one of the same number.
	ulmo::sLONG GetUniqueID() const { return fUniqueID; }
	ulmo::sLONG GetType() const { return fType.load(); }
	void SetType(ulmo::sLONG inType) { fType.store(inType); }
	ulmo::sLONG GetStartState() const { return fStartState.load(); }
	ulmo::VTask* GetTask() const { return fTask.Get(); }
	bool IsPreemptive() const { return !fTask->IsCooperative(); }
	VTaskStartupOptions* GetOptions() const { return fOptions.Get(); }
	ulmo::IRefCountable* GetStartupParameters() const { return fParameters.Get(); }
	void GetName(ulmo::VString& outName) const { fTask->GetName(outName); }
	// The web settings' flag as it was when the process was made.
	bool GetWebFlag() const { return fWebFlag; }

	// --- Contexts: set and released by the installed IProcessContexts, which owns the
	// references.
	// The language context for code of the calling task; null for a preemptive process,
	// and for a preemptive caller other than the main task.
	VDBLanguageContext* GetLanguageContext() const;
	// The same context, retained (the caller releases it). A template so that only callers
	// that see the context's class instantiate it.
	template<class Context = VDBLanguageContext>
	Context* RetainLanguageContext() const
	{
		Context* context = GetLanguageContext();
		if (context)
			context->Retain();
		return context;
	}
	VDBLanguageContext* GetOwnLanguageContext() const { return fLanguageContext; }
	void SetLanguageContext(VDBLanguageContext* inContext) { fLanguageContext = inContext; }
	VDBBaseContext* GetBaseContext() const { return fBaseContext; }
	void SetBaseContext(VDBBaseContext* inContext) { fBaseContext = inContext; }

	// --- Security token, under the process lock. Retained.
	VSecurityToken* GetSecurityToken() const;
	void SetSecurityToken(VSecurityToken* inToken);

	// --- Requests left by other processes
	void SetRequest(ulmo::sLONG inRequest) { fPendingRequests.fetch_or(inRequest); }
	// Consumes the request: true when it was set.
	bool TakeRequest(ulmo::sLONG inRequest) { return (fPendingRequests.fetch_and(~inRequest) & inRequest) != 0; }
	bool HasRequest(ulmo::sLONG inRequest) const { return (fPendingRequests.load() & inRequest) != 0; }
	ulmo::sLONG GetDelayAmount() const { return fDelayAmount.load(); }
	void SetDelayAmount(ulmo::sLONG inAmount) { fDelayAmount.store(inAmount); }

	// --- Control by other processes: requests the process consumes itself
	// Kills its worker, asks its language context to abort and its task to end, and ends a
	// status wait it is in.
	void Abort();
	// Called by the process itself where it waits and at the interpreter's check points:
	// takes the first pending request (delay or pause, abort, messages) and acts on it.
	void HandlePendingRequests();
	// The process waits, executing messages meanwhile: paused (amount <= 0) until resumed,
	// or delayed for amount milliseconds unless resumed first. A new delay or pause asked
	// meanwhile takes over; a kill or an abort request ends the wait. Other wakes of the
	// task (a semaphore's, a call's, one left over from another wait) do not.
	void DelaySelf(ulmo::sLONG inAmount);
	// A resume asked by another process: it ends the delay or pause under way.
	void SetResumed() { fResumed.store(true); }

	// --- The worker the process serves (its own or the worker it was made for). Retained.
	VQzWorker* RetainWorker() const;
	void SetWorker(VQzWorker* inWorker);
	// What the process's last worker call found; the process's own, used by its code alone
	// and dropped when it ends.
	VQzWorkerCallCache& GetWorkerCallCache();
	// The same, null before the process's first worker call.
	VQzWorkerCallCache* FindWorkerCallCache() const { return fWorkerCallCache.get(); }

	// Set by the process's code when the SQL authentication method accepts the user.
	bool IsAuthenticationAccepted() const { return fAuthenticationAccepted.load(); }
	void SetAuthenticationAccepted(bool inAccepted) { fAuthenticationAccepted.store(inAccepted); }

	bool IsHidden() const { return fHidden.load(); }
	void SetHidden(bool inHidden) { fHidden.store(inHidden); }
	bool GetLanguageFlag() const { return fLanguageFlag; }
	void SetLanguageFlag(bool inFlag) { fLanguageFlag = inFlag; }
	ProcessWindowRef GetProcessWindow() const { return fProcessWindow; }
	uint8_t GetMessagesOff() const { return fMessagesOff; }
	void SetMessagesOff(uint8_t inValue) { fMessagesOff = inValue; }
	// Set while the process prints a selection with a form: the statistics then read the
	// printing totals.
	bool IsPrintingInProgress() const { return fPrintingInProgress; }
	void SetPrintingInProgress(bool inPrinting) { fPrintingInProgress = inPrinting; }
	// The totals of the process's print runs, which the forms make on first need.
	class IPrintingTotals {
	public:
		virtual ~IPrintingTotals() = default;
	};
	IPrintingTotals* GetPrintingTotals() const { return fPrintingTotals.get(); }
	void SetPrintingTotals(std::unique_ptr<IPrintingTotals> inTotals) { fPrintingTotals = std::move(inTotals); }
	// Where the classic open-window command puts the next window (-1 each way: unset); reset
	// after each form window is made.
	void SetNextWindowPosition(int16_t inH, int16_t inV)
	{
		fNextWindowH.store(inH);
		fNextWindowV.store(inV);
	}
	void GetNextWindowPosition(int16_t& outH, int16_t& outV) const
	{
		outH = fNextWindowH.load();
		outV = fNextWindowV.load();
	}
	void ResetNextWindowPosition() { SetNextWindowPosition(-1, -1); }

	// --- Resource change notices queued for the process by other tasks, run in the
	// process when it dispatches them, in queue order.
	using ResourceMessageProc = void (*)(ulmo::uLONG inType, ulmo::sLONG inID, int16_t inAction);
	void QueueResourceMessage(ResourceMessageProc inCallback, ulmo::uLONG inType, ulmo::sLONG inID, int16_t inAction);
	// Messages queued by the callbacks wait for the next dispatch.
	void DispatchResourceMessages();
	ulmo::sLONG CountResourceMessages() const;

	// --- The process's own connection to the server of its remote application (the client
	// layer's object, retained), released when the process ends; null: none.
	ulmo::IRefCountable* GetActiveConnection() const;
	void SetActiveConnection(ulmo::IRefCountable* inConnection);

	// Always 0 and false: read by the server's client handling; nothing sets them.
	ulmo::sLONG GetReservedNumber() const { return 0; }
	bool GetReservedFlag() const { return false; }

	// The routine every process's task runs.
	static ulmo::sLONG RunProcessTask(ulmo::VTask* inTask);
	// Where the process window of a process goes on a screen with a tool bar of that height.
	static VProcessWindowRect ComputeProcessWindowRect(ulmo::sLONG inNumber, ulmo::sLONG inToolBarHeight, const VProcessWindowRect& inScreen);

protected:
	~VQzTask() override;

private:
	void StartProcess();
	void EndProcess();
	bool OpenProcessWindow();
	void SetStartState(ulmo::sLONG inState);

	const ulmo::sLONG fNumber;
	const ulmo::sLONG fUniqueID;
	std::atomic<ulmo::sLONG> fType;
	std::atomic<ulmo::sLONG> fStartState{ kProcessStarting };
	const ulmo::VRefPtr<ulmo::VTask> fTask;
	const ulmo::VRefPtr<VTaskStartupOptions> fOptions;
	ulmo::VRefPtr<ulmo::IRefCountable> fParameters;
	ProcessEntryRoutine fEntry;
	VDBLanguageContext* fLanguageContext = nullptr;
	VDBBaseContext* fBaseContext = nullptr;
	ulmo::VRefPtr<VSecurityToken> fToken;
	const bool fWebFlag;
	ulmo::VRefPtr<VQzWorker> fWorker;
	ulmo::VRefPtr<ulmo::IRefCountable> fActiveConnection;
	std::unique_ptr<VQzWorkerCallCache> fWorkerCallCache;
	std::atomic<ulmo::sLONG> fDelayAmount{ 0 };
	std::atomic<ulmo::sLONG> fPendingRequests{ 0 };
	std::atomic<bool> fResumed{ false };
	std::atomic<bool> fHidden{ false };
	std::atomic<bool> fAuthenticationAccepted{ false };
	bool fLanguageFlag = true;
	ProcessWindowRef fProcessWindow = 0;
	uint8_t fMessagesOff = 0;
	bool fPrintingInProgress = false;
	std::unique_ptr<IPrintingTotals> fPrintingTotals;
	std::atomic<int16_t> fNextWindowH{ -1 };
	std::atomic<int16_t> fNextWindowV{ -1 };
	struct ResourceMessage {
		ResourceMessageProc fCallback;
		ulmo::uLONG fType;
		ulmo::sLONG fID;
		int16_t fAction;
	};
	std::vector<ResourceMessage> fResourceMessages;
	mutable ulmo::VCriticalSection fLock; // the token, the resource messages, the worker and the connection
};

// --- Access to processes. Lookups answer retained processes (callers release them).
// The process of the calling task, not retained; null outside a language process (the main
// task, tasks of other kinds) and before the process manager exists.
VQzTask* GetCurrentProcessContext();
VQzTask* FindProcessByNumber(ulmo::sLONG inNumber);
VQzTask* FindProcessOfTask(ulmo::VTask* inTask);
// Only while the number is in use by the process of that unique ID and it runs.
VQzTask* FindRunningProcess(ulmo::sLONG inNumber, ulmo::sLONG inUniqueID);
void GetProcessName(ulmo::sLONG inNumber, ulmo::VString& outName);
bool ProcessExists(ulmo::sLONG inNumber);
ulmo::sLONG CountProcesses();
ulmo::sLONG CountAliveProcesses();
bool IsAnyProcessAlive();
// 0 for a number not in use.
ulmo::sLONG GetProcessType(ulmo::sLONG inNumber);
void SetProcessType(ulmo::sLONG inNumber, ulmo::sLONG inType);
// The current process's token, retained; null outside a process or when it has none. A
// process without a token never borrows another's: a process made for an outside call would
// otherwise act as whichever user process 1 runs as.
VSecurityToken* GetCurrentSecurityToken();
void SetProcessSecurityToken(VQzTask* inProcess, VSecurityToken* inToken);
// Makes the connection the current process's active connection (null clears it); nothing
// outside a process.
void SetActiveConnection(ulmo::IRefCountable* inConnection);
// The stack-size resource ('QSTK') of the type's processes; 0 for types without one.
ulmo::sLONG GetStackResourceIDForType(ulmo::sLONG inType);
// Bytes of stack for a process of the type when its creator names none: the first 32-bit
// integer of the type's stack-size resource, else kDefaultProcessStack.
ulmo::VSize GetStackSizeForType(ulmo::sLONG inType);
// Asks the process to end: its task is killed and a status wait ends with -10052.
void KillProcess(ulmo::sLONG inNumber);
// The end of a run: kills every process but the calling one and waits, letting them run,
// until each has ended, so that nothing they hold outlives the databases and language roots
// torn down next. Processes started meanwhile are killed too.
void EndOtherProcesses();

// The cooperative process the scheduler made current (null on the main task); the scheduler
// swaps it at every switch, so both are inline.
extern VQzTask* CurrentCooperativeProcess;
inline VQzTask* GetCurrentCooperativeProcess() { return ulmo::VTask::GetCurrent()->IsCooperative() ? CurrentCooperativeProcess : nullptr; }
inline void SetCurrentCooperativeProcess(VQzTask* inProcess) { CurrentCooperativeProcess = inProcess; }

// --- Creation. Each answers the new number, or -1; outUniqueID gets 0 on failure.
// Options from the flags over the current database, with the current security token.
ulmo::sLONG NewLanguageProcess(ProcessEntryRoutine inEntry, ulmo::VSize inStackSize, const ulmo::VString& inName, ulmo::sLONG inType, ulmo::sLONG inOptionFlags, ulmo::IRefCountable* inParameters, ulmo::sLONG* outUniqueID = nullptr);
ulmo::sLONG NewProcessWithOptions(ProcessEntryRoutine inEntry, ulmo::VSize inStackSize, const ulmo::VString& inName, ulmo::sLONG inType, VTaskStartupOptions* inOptions, VSecurityToken* inToken, ulmo::IRefCountable* inParameters, ulmo::sLONG* outUniqueID = nullptr);

// Sets the messages-off byte of the current cooperative process for its lifetime; restores
// it only when that process is still current at the end. Does nothing in a preemptive task.
class StMessageOffSetter {
public:
	explicit StMessageOffSetter(uint8_t inValue);
	~StMessageOffSetter();
	StMessageOffSetter(const StMessageOffSetter&) = delete;
	StMessageOffSetter& operator=(const StMessageOffSetter&) = delete;

private:
	ulmo::sLONG fNumber = -1;
	uint8_t fOldValue = 0;
};
