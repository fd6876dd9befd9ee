// The client tasks: after its login a client's process connection is served by a language
// process of the server. The connection handler (a thread of the network library's pool)
// hands the session over and waits beside it; the task reads each request while it executes
// its messages, and executes it one after the other. A request's handler runs on the
// connection's own thread while the task keeps executing its messages, so that a handler that
// waits (a postpone, a semaphore, a method run in another process) holds no other process.

#include "network/server/VQzServer.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/tasks/VSecurityToken.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"

#include <atomic>
#include <set>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kOnServerOpenConnectionMethod = 5;
constexpr sLONG kOnServerCloseConnectionMethod = 7;
constexpr sLONG kEndWaitStepMs = 10;
// How long the server's stop lets its client tasks finish the requests they execute.
constexpr uLONG kEndGraceTicks = 10 * 60;
// A request that comes within this time of the last one's reply is read beside the task.
constexpr sLONG kFollowingRequestMs = 100;

// Processes are made on the main task, which owns their creation.
class VStartClientTaskMessage final : public VMessage {
public:
	VStartClientTaskMessage(VQzDatabase* inDatabase, VSecurityToken* inToken, const VString& inName, const VUUID& inProcessUUID, VTaskParams_gereclient& inParameters)
		: fDatabase(inDatabase)
		, fToken(inToken)
		, fName(inName)
		, fProcessUUID(inProcessUUID)
		, fParameters(&inParameters)
	{}
	std::atomic<sLONG> fNumber{ -1 };

protected:
	void DoExecute() override
	{
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(0, fDatabase, VUUID(false), fProcessUUID), false);
		fNumber.store(NewProcessWithOptions(&VQzServer::RunClientTaskEntry, 0, fName, kClientTaskProcessType, options.Get(), fToken, fParameters.Get()));
	}

private:
	VQzDatabase* const fDatabase;
	VSecurityToken* const fToken;
	const VString fName;
	const VUUID fProcessUUID;
	const VRefPtr<VTaskParams_gereclient> fParameters;
};

// The events a client task's waiters rely on are unlocked however the task ends.
class StClientTaskEnd {
public:
	explicit StClientTaskEnd(VTaskParams_gereclient& inParameters)
		: fParameters(inParameters)
	{}
	~StClientTaskEnd()
	{
		fParameters.fReadyEvent.Unlock();
		fParameters.fEndedEvent.Unlock();
	}

private:
	VTaskParams_gereclient& fParameters;
};

} // namespace

VTaskParams_gereclient::VTaskParams_gereclient(VQzServer& inServer, VQzServerUser& inUser, VQzConnection& inConnection, VSecurityToken* inToken, VQzClientSession& inSession)
	: fConnection(&inConnection)
	, fServer(inServer)
	, fUser(&inUser)
	, fToken(inToken)
	, fSession(inSession)
{
	if (fToken)
		fToken->Retain();
}

VTaskParams_gereclient::~VTaskParams_gereclient()
{
	if (fToken)
		fToken->Release();
}

int16_t VQzServer::StartClientTask(VQzServerUser& inUser, VQzConnection& inConnection, const VString& inName, VSecurityToken* inToken, const VUUID& inProcessUUID, VQzClientSession& ioSession,
	VRefPtr<VTaskParams_gereclient>& outTask)
{
	outTask = nullptr;
	VRefPtr<VTaskParams_gereclient> parameters(new VTaskParams_gereclient(*this, inUser, inConnection, inToken, ioSession), false);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fClientTasks.insert(parameters.Get());
	}
	VRefPtr<VStartClientTaskMessage> start(new VStartClientTaskMessage(fServedDatabase, inToken, inName, inProcessUUID, *parameters), false);
	// No time-out: a process made after its caller gave up would serve a session that is gone.
	if (start->SendTo(VTask::GetMain()) != VE_OK || start->fNumber.load() < 1) {
		std::lock_guard<std::mutex> lock(fMutex);
		fClientTasks.erase(parameters.Get());
		return kNetErrorMemory;
	}
	parameters->fReadyEvent.Lock();
	outTask = parameters;
	return parameters->fStatus.load();
}

void VQzServer::RunClientTaskEntry(VQzTask* inProcess, IRefCountable* inParameters)
{
	VRefPtr<VTaskParams_gereclient> parameters(dynamic_cast<VTaskParams_gereclient*>(inParameters));
	if (!parameters || !inProcess)
		return;
	{
		// A task the server's stop gave up on before it started serves nothing.
		std::lock_guard<std::mutex> lock(parameters->fServer.fMutex);
		if (parameters->fAbandoned)
			return;
		parameters->fTask.store(inProcess->GetTask());
	}
	StClientTaskEnd end(*parameters);
	parameters->fServer.RunClientTask(inProcess, *parameters);
	parameters->fTask.store(nullptr);
	std::lock_guard<std::mutex> lock(parameters->fServer.fMutex);
	parameters->fServer.fClientTasks.erase(parameters.Get());
}

sLONG VQzServer::RunConnectionMethod(VQzTask* inProcess, sLONG inSlot, VTaskParams_gereclient& inParameters)
{
	VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
	if (!fServedDatabase || !context || fServedDatabase->GetDatabaseMethod(inSlot) == 0)
		return 0;
	VLanguageParameterList cells(4, lkUndefined);
	if (cells.GetCount() != 4)
		return 0;
	cells.SetLong(1, inParameters.fUser->GetServerNumber());
	cells.SetLong(2, inParameters.fSession.fProcessNumber);
	cells.SetLong(3, 0);
	(void)fServedDatabase->ExecuteDatabaseMethod(context, inSlot, 3, reinterpret_cast<LanguageValue**>(cells.GetCells()));
	int32_t result = 0;
	if (!LanguageValueToLong(*cells.GetCell(0), &result, true))
		result = 0;
	ProcessContextsSlot().Get().CleanUpTopLevel(inProcess);
	return result;
}

void VQzServer::RunClientTask(VQzTask* inProcess, VTaskParams_gereclient& inParameters)
{
	VQzServerUser& user = *inParameters.fUser;
	const sLONG number = inProcess->GetNumber();
	if (!ProcessContextsSlot().Get().AttachToMainProcess(fServedDatabase, inProcess)) {
		inParameters.fStatus.store(kNetErrorMemory);
		return;
	}
	VString name;
	inProcess->GetName(name);
	VTask* task = inProcess->GetTask();
	// The client's process: this task first, its engine twin second.
	user.RegisterTask(inParameters.fSession.fContextUUID, task, false, number, name.ToUTF8());
	const bool refused = RunConnectionMethod(inProcess, kOnServerOpenConnectionMethod, inParameters) != 0;
	inParameters.fStatus.store(refused ? kReplyClientRefused : 0);
	inParameters.fReadyEvent.Unlock();
	(void)inParameters.fGoEvent.Lock();
	if (refused) {
		LogNetworkEvent(5, "Qz server, client refused by the connection method, user (" + user.GetUserName() + ")", VE_OK, inParameters.fConnection);
		user.UnregisterTask(task);
		return;
	}
	VQzClientSession& session = inParameters.fSession;
	while (!task->IsDying() && !fStopping.load()) {
		int16_t error = ExecuteNextRequest(inProcess, *session.fConnection, session, -1);
		if (error != 0) {
			LogNetworkEvent(4, "Qz server, client task, exit, code " + std::to_string(error), VE_OK, session.fConnection);
			break;
		}
		// A connection turned service connection, or a user shut down, is the handler's again.
		if (session.fIsServiceConnection || user.GetState() == VQzServerUser::EState::kShutDown || session.fConnection->IsClosed())
			break;
		VTask::Yield();
	}
	(void)RunConnectionMethod(inProcess, kOnServerCloseConnectionMethod, inParameters);
	user.UnregisterTask(task);
}

int16_t VQzServer::ExecuteNextRequest(VQzTask* inProcess, VQzConnection& inConnection, VQzClientSession& ioSession, sLONG inTimeoutMs)
{
	(void)inProcess;
	uBYTE bytes[kFrameHeaderSize];
	if (int16_t error = ReadWithMessages(&inConnection, bytes, sizeof bytes, inTimeoutMs); error != 0)
		return error;
	int16_t result = 0;
	const bool ran = inConnection.RunBeside([&] {
		// One request, its header read: false once the session's requests end here.
		auto execute = [&](const uBYTE* inHeader) {
			const VFrameHeader header = DecodeFrameHeader(inHeader, false);
			VQzConnection& connection = *ioSession.fConnection;
			const uint32_t limit = ioSession.fToken ? fSettings.fMaxBody : kMaxBodyBeforeLogin;
			if (header.fLength > limit) {
				LogNetworkEvent(5, "Qz server, request body of " + std::to_string(header.fLength) + " bytes refused", VE_OK, &connection);
				(void)WriteServerFrame(connection, kReplyTooLarge, nullptr, 0);
				result = kReplyTooLarge;
				return false;
			}
			std::vector<uBYTE> body(header.fLength);
			if (header.fLength > 0) {
				if (int16_t error = ToNetworkError(connection.ReadExactly(body.data(), body.size(), inTimeoutMs)); error != 0) {
					(void)WriteServerFrame(connection, error, nullptr, 0);
					result = error;
					return false;
				}
			}
			VQzRequestReply request(connection, header.fCode, std::move(body));
			(void)HandleRequest(request, ioSession);
			VQzConnection& next = *ioSession.fConnection;
			return !(fStopping.load() || ioSession.fIsServiceConnection || next.IsClosed() || (ioSession.fUser && ioSession.fUser->GetState() == VQzServerUser::EState::kShutDown));
		};
		// Over the older transport, the requests that come while this thread waits are
		// executed by the transport's reader in its place, which spares a wake for each.
		class VFollowingRequests final : public ILegacyServer {
		public:
			VFollowingRequests(const decltype(execute)& inExecute, VQzClientSession& inSession, int16_t& outResult)
				: fExecute(inExecute)
				, fSession(inSession)
				, fResult(outResult)
			{}
			size_t CountFollowingMessages(const uint8_t* inFirst, size_t inLength) override
			{
				return inLength == kFrameHeaderSize && DecodeFrameHeader(inFirst, false).fLength > 0 ? 1 : 0;
			}
			bool Serve(std::vector<uint8_t>& ioMessage) override
			{
				VQzConnection* waitedOn = fSession.fConnection;
				// A message of another length is lost, as a read of the header would lose it.
				if (ioMessage.size() != kFrameHeaderSize) {
					waitedOn->Abort();
					fResult = kNetErrorFailed;
					fEnded = true;
					return false;
				}
				if (!fExecute(ioMessage.data())) {
					fEnded = true;
					return false;
				}
				// A resume gave the session another connection: its waiter waits there.
				return fSession.fConnection == waitedOn;
			}
			bool fEnded = false;

		private:
			const decltype(execute)& fExecute;
			VQzClientSession& fSession;
			int16_t& fResult;
		};
		VFollowingRequests following(execute, ioSession, result);
		if (!execute(bytes))
			return;
		// The requests that follow at once are executed here too: the task waits for the next
		// one only once its client paused.
		for (;;) {
			VQzConnection& next = *ioSession.fConnection;
			if (!next.HasUnreadData() && !next.WaitReadableServed(kFollowingRequestMs, following))
				return;
			if (following.fEnded)
				return;
			// A resume during a serve: the next request comes on the new connection.
			if (ioSession.fConnection != &next)
				continue;
			// Once it comes, a frame is read as its client sends it, without a time-out.
			VError error = next.ReadExactly(bytes, sizeof bytes, -1);
			if (error != VE_OK) {
				result = ToNetworkError(error);
				return;
			}
			if (!execute(bytes))
				return;
		}
	});
	// The connection ended while the request waited for its thread: it was never read.
	return ran ? result : kNetErrorNoConnection;
}

void VQzServer::ServeThroughClientTask(VQzClientSession& ioSession)
{
	VTaskParams_gereclient* task = ioSession.fClientTask.Get();
	if (!task)
		return;
	task->fGoEvent.Unlock();
	(void)task->fEndedEvent.Lock();
}

size_t VQzServer::CountClientTasks() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fClientTasks.size();
}

void VQzServer::EndClientTasks()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (auto it = fClientTasks.begin(); it != fClientTasks.end();) {
			VTaskParams_gereclient* parameters = *it;
			if (!parameters->fTask.load()) {
				// Not started yet: its connection handler goes on without it.
				parameters->fAbandoned = true;
				parameters->fStatus.store(kNetErrorFailed);
				parameters->fReadyEvent.Unlock();
				parameters->fEndedEvent.Unlock();
				it = fClientTasks.erase(it);
				continue;
			}
			++it;
			// A task still in its connection method or waiting for its go reads no more; one
			// executing its requests ends with its connection.
			parameters->fGoEvent.Unlock();
			VQzConnection* connection = parameters->fSession.fConnection;
			if (connection)
				connection->Abort();
			if (VTask* task = parameters->fTask.load(); task && connection) {
				VRefPtr<VServerMessagePending> stop(new VServerMessagePending(*connection, kNetErrorFailed), false);
				(void)stop->PostTo(task);
			}
		}
	}
	// The tasks run their closing method in the main task's fibers: the caller's turn lets
	// them. A task still executing a request past the grace (a method that loops or waits,
	// whose client may be gone) is aborted: the stop never waits on a client's method.
	const uLONG start = VSystem::GetCurrentTicks();
	bool aborted = false;
	while (CountClientTasks() > 0) {
		if (!aborted && VSystem::GetCurrentTicks() - start >= kEndGraceTicks) {
			aborted = true;
			// The task and the processes it waits on (the methods it runs for its client).
			std::set<sLONG> numbers;
			std::vector<VRefPtr<VQzServerUser>> users;
			{
				std::lock_guard<std::mutex> lock(fMutex);
				for (VTaskParams_gereclient* parameters : fClientTasks) {
					if (VTask* task = parameters->fTask.load())
						numbers.insert(VQzTaskManager::GetTaskProcessNumber(task));
					users.push_back(parameters->fUser);
				}
			}
			for (const VRefPtr<VQzServerUser>& user : users)
				for (const auto& [number, name] : user->GetLanguageProcesses())
					numbers.insert(number);
			if (VQzTask* current = GetCurrentProcessContext())
				numbers.erase(current->GetNumber());
			for (sLONG number : numbers) {
				LogNetworkEvent(4, "Qz server, stop, client task aborted, process " + std::to_string(number));
				KillProcess(number);
			}
		}
		VTask::Sleep(kEndWaitStepMs);
	}
}

void VQzServer::RunServerMethodTask(VQzTask* inProcess, IRefCountable* inParameters, VQzServerUser* inRequester, sLONG inMethodID)
{
	const sLONG number = inProcess->GetNumber();
	VString name;
	inProcess->GetName(name);
	VQzServerUser* owner = fUsers.AttachToMethodProcessUser(inProcess->GetTask(), number, name.ToUTF8());
	sLONG error = -1;
	if (VRefPtr<VQzWorker> worker(dynamic_cast<VQzWorker*>(inParameters)); worker) {
		inProcess->SetWorker(worker.Get());
		error = worker->Run(inProcess);
		// A method aborted after its error was shown here answers the abort: the client is
		// told the error; an abort without one is no error.
		if (error == kErrorAborted) {
			VDBLanguageContext* context = inProcess->GetLanguageContext();
			VErrorContext* errors = context ? context->GetLastErrors() : nullptr;
			std::vector<VRefPtr<VErrorBase>> stack;
			if (errors)
				stack = errors->GetErrorStack();
			error = stack.empty() ? 0 : sLONG(stack.front()->GetErrorNumber());
		}
	}
	owner->UnregisterTask(inProcess->GetTask());
	if (error == 0 || !inRequester)
		return;
	// Only to a user still connected.
	VRefPtr<VQzServerUser> requester = fUsers.FindUserByUUID(inRequester->GetUUID());
	if (!requester || requester->GetState() != VQzServerUser::EState::kSession)
		return;
	VValueBag bag;
	bag.SetString("kind", VString("method_execution_error"));
	bag.SetLong("method_id", inMethodID);
	bag.SetLong("error_code", error);
	LogNetworkEvent(4, "Qz server, method process " + std::to_string(number) + " ended with error " + std::to_string(error) + ", told to user (" + requester->GetUserName() + ")");
	(void)PushMessage(*requester, VServerMessage(bag));
}
