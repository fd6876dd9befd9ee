#include "network/server/VServerTwin.h"

#include "database/access/NamedSetRequests.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/application/VBridgeMethods.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "values/VLanguageParameterList.h"
#include "network/server/VQzServer.h"
#include "network/users/VQzServerUser.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VariableReferenceCells.h"
#include "platform/base/VMessage.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/remote/DBQzEngineRequests.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "platform/base/VStream.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"

#include <algorithm>
#include <atomic>
#include <vector>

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

// The pairs of a block read, and written or read, in the target process's context.
class VProcessVariablesMessage final : public VMessage {
public:
	VProcessVariablesMessage(VStream& ioBlock, sLONG inPairs, bool inWrite)
		: fBlock(ioBlock)
		, fPairs(inPairs)
		, fWrite(inWrite)
	{}
	std::atomic<int16_t> fCode{ kNothingRun };
	VPtrStream fValues;

protected:
	void DoExecute() override
	{
		VQzTask* process = GetCurrentProcessContext();
		VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
		if (!context)
			return;
		(void)fValues.OpenWriting();
		int16_t code = 0;
		for (sLONG k = 0; k < fPairs && code == 0; ++k) {
			VariableDescriptor descriptor;
			StLanguageValue value;
			// Only the process's own variables and the interprocess ones: a run's locals are
			// nobody else's.
			if (!ReadParameterFromHandleStream(fBlock, descriptor, fWrite ? &value.Get() : nullptr, context) || descriptor.fScope == kPointerLocal) {
				code = kNothingRun;
				break;
			}
			VRefPtr<VDataSource_variable> variable(new VDataSource_variable(context, descriptor, VDataSource::kConvert), false);
			if (fWrite) {
				code = int16_t(variable->SetValue(*value, VDataSource::kHandOver));
			} else {
				code = int16_t(variable->GetValue(*value));
				if (code == 0 && WriteVariableToHandleStream(fValues, descriptor, &value.Get(), context) != VE_OK)
					code = kErrorMemoryFull;
			}
		}
		(void)fValues.CloseWriting();
		fCode.store(code);
	}

private:
	VStream& fBlock;
	const sLONG fPairs;
	const bool fWrite;
};

// Starts the method in a new process from the twin's process, so that it runs as its user.
class VStartMethodProcessMessage final : public VMessage {
public:
	VStartMethodProcessMessage(VStream& ioRequest, VQzServer* inServer, VQzDatabase* inDatabase, VQzServerUser* inRequester)
		: fRequest(ioRequest)
		, fServer(inServer)
		, fDatabase(inDatabase)
		, fRequester(inRequester)
	{}
	std::atomic<int16_t> fCode{ kNothingRun };
	std::atomic<sLONG> fNumber{ 0 };
	VString fName;

protected:
	void DoExecute() override
	{
		VQzTask* process = GetCurrentProcessContext();
		VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
		VString methodName;
		sLONG stack = 0, constant = 0, length = 0;
		sWORD count = 0;
		uBYTE unique = 0;
		if (!context || methodName.ReadFromStream(&fRequest) != VE_OK || fName.ReadFromStream(&fRequest) != VE_OK || fRequest.GetLong(stack) != VE_OK || fRequest.GetLong(constant) != VE_OK)
			return;
		count = fRequest.GetWord();
		unique = fRequest.GetByte();
		length = fRequest.GetLong();
		if (fRequest.GetLastError() != VE_OK || count < 0 || length < 0 || fRequest.GetAvailableBytes() < length)
			return;
		if (unique && !fName.IsEmpty()) {
			if (sLONG running = FindProcessByName(fName)) {
				fNumber.store(running);
				fCode.store(0);
				return;
			}
		}
		// Project methods only, and only those the user may run: no database method, no
		// compiler method.
		VRefPtr<VMethodInfo_resource> method(fDatabase ? fDatabase->FindOwnMethodByName(methodName) : nullptr, false);
		if (!method) {
			fCode.store(0);
			return;
		}
		if (method->IsCompilerMethod() || !method->UserMayAccess()) {
			fCode.store(kErrorMethodAccessDenied);
			return;
		}
		VLanguageParameterList parameters(count + 1, lkUndefined);
		if (parameters.GetCount() != count + 1)
			return;
		for (sWORD n = 1; n <= count; ++n) {
			VariableDescriptor descriptor;
			StLanguageValue value;
			if (!ReadParameterFromHandleStream(fRequest, descriptor, &value.Get(), context) || descriptor.fScope != kAnonymousValueRecord)
				return;
			parameters.SetValue(n, *value);
			value->fKind = lkUndefined; // the list took it over
		}
		constexpr sLONG kServerMethodProcessOptions = kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart;
		// The server's entry tells the requesting client when the method fails.
		ProcessEntryRoutine entry;
		if (fServer) {
			VQzServer* server = fServer;
			VRefPtr<VQzServerUser> requester(fRequester);
			const sLONG methodID = method->GetMethodID();
			entry = [server, requester, methodID](VQzTask* inProcess, IRefCountable* inParameters) { server->RunServerMethodTask(inProcess, inParameters, requester.Get(), methodID); };
		}
		// A process run for a client answers its errors to it rather than show them here.
		sLONG number = NewMethodProcess(method.Get(), VSize(stack > 0 ? std::max<sLONG>(stack, 16384) : 0), fName, fServer ? kClientTaskProcessType : kNewProcessType, kServerMethodProcessOptions, parameters, nullptr, entry);
		fNumber.store(number > 0 ? number : 0);
		fCode.store(number > 0 ? 0 : kErrorMemoryFull);
	}

private:
	VStream& fRequest;
	VQzServer* const fServer;
	VQzDatabase* const fDatabase;
	VQzServerUser* const fRequester;
};

} // namespace

int16_t TransferServerProcessVariables(VQzServerUser& inUser, VStream& ioRequest, VStream& ioReply, bool inWrite)
{
	VString database;
	sLONG length = 0;
	if (database.ReadFromStream(&ioRequest) != VE_OK || ioRequest.GetLong(length) != VE_OK || length < 4 || ioRequest.GetAvailableBytes() < length)
		return kDBQzReplyRefused;
	std::vector<uBYTE> bytes(size_t(length), 0);
	if (ioRequest.GetData(bytes.data(), VSize(length)) != VE_OK)
		return kDBQzReplyRefused;
	VConstPtrStream block(bytes.data(), bytes.size());
	(void)block.OpenReading();
	const sLONG number = sLONG(uWORD(block.GetWord()));
	const sLONG pairs = sLONG(uWORD(block.GetWord()));
	const auto owned = inUser.GetLanguageProcesses();
	if (std::none_of(owned.begin(), owned.end(), [number](const auto& inEntry) { return inEntry.first == number; }))
		return kErrorMethodAccessDenied;
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VTask* task = process ? process->GetTask() : nullptr;
	if (!task)
		return kNothingRun;
	VRefPtr<VProcessVariablesMessage> transfer(new VProcessVariablesMessage(block, pairs, inWrite), false);
	if (transfer->SendTo(task) != VE_OK || !transfer->IsAnswered())
		return kNothingRun;
	const int16_t code = transfer->fCode.load();
	if (inWrite || code != 0)
		return code;
	ioReply.PutLong(sLONG(2 + transfer->fValues.GetDataSize()));
	ioReply.PutWord(0);
	if (transfer->fValues.GetDataSize() > 0)
		(void)ioReply.PutData(transfer->fValues.GetDataPtr(), transfer->fValues.GetDataSize());
	return 0;
}

VServerTwin::VServerTwin(VQzServer* inServer, VQzDatabase* inDatabase, CDBQzBaseContext* inEngine, VSecurityToken* inToken, VQzServerUser* inUser, const VString& inProcessName, const VUUID& inProcessUUID)
	: fSetLists(new VServerSetLists, false)
	, fServer(inServer)
	, fDatabase(inDatabase)
	, fEngine(inEngine)
	, fToken(inToken)
	, fUser(inUser)
	, fProcessName(inProcessName)
	, fProcessUUID(inProcessUUID)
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
		fUser->UnregisterTask(fTask.Get());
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
		fUser->RegisterTask(fProcessUUID, fTask.Get(), true, fProcessNumber, fProcessName.ToUTF8());
	return fTask.Get();
}

int16_t VServerTwin::StartMethodProcess(VStream& ioRequest, VStream& ioReply)
{
	VTask* task = StartProcess();
	if (!task)
		return kNothingRun;
	VRefPtr<VStartMethodProcessMessage> start(new VStartMethodProcessMessage(ioRequest, fServer, fDatabase, fUser.Get()), false);
	if (start->SendTo(task) != VE_OK || !start->IsAnswered())
		return kNothingRun;
	const int16_t code = start->fCode.load();
	if (code != 0)
		return code;
	const sLONG number = start->fNumber.load();
	// The user's to reach through its variables.
	if (number > 0 && fUser) {
		const auto owned = fUser->GetLanguageProcesses();
		VRefPtr<VQzTask> started(FindProcessByNumber(number), false);
		if (started && started->GetTask() && std::none_of(owned.begin(), owned.end(), [number](const auto& inEntry) { return inEntry.first == number; }))
			fUser->AttachProcess(started->GetTask(), number, start->fName.ToUTF8());
	}
	ioReply.PutLong(number);
	return 0;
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
