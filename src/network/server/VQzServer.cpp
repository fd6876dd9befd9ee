/*
 * Turns accepted connections into client sessions and answers their requests. Connections wait in
 * fIncoming until the loop thread posts them to the network server's workers, where the handshake
 * leads either to a process waiting for a resume or to a new session; the older transport enters
 * at the new session after its own handshake. A session reads frames in turn, and each passes the
 * login gate, then the engine, then the dispatcher. fIncomingMutex guards the queue; fMutex guards
 * the maps shared by sessions, such as outboxes, client keys and attachment counts, and is not
 * held while a frame is written.
 */
#include "network/server/VQzServer.h"

#include "network/client/Handshake.h"
#include "backup/run/JournalFileSettings.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "network/client/NetworkLayer.h"
#include "network/client/NetworkLog.h"
#include "network/client/NetworkTexts.h"
#include "network/client/ResourceFolderNotifications.h"
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/requestlog/VRequestLogger.h"
#include "database/access/NamedSetRequests.h"
#include "network/server/VQzRequestReply.h"
#include "network/server/VResourceRequestHandler.h"
#include "network/server/VServerTwin.h"
#include "database/application/ServerRequests.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VSecurityToken.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/remote/DBQzEngineRequests.h"
#include "platform/engine/remote/DBQzRequestEntry.h"
#include "platform/base/VString.h"
#include "platform/base/VSystem.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/base/VTime.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "platform/win/EventLog.h"
#include "resources/ResourceRequests.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <sstream>
#include <utility>

using namespace ulmo;

namespace {

// Ticks of 1/60 s.
constexpr uLONG kHandshakeDeadlineTicks = 30 * 60;
// 300 ticks, 5 seconds: a refused address stays in fWatchMap this long before RunIdleTurn reports
// it. A proper connection from the same address in that time removes it unreported.
constexpr uLONG kWatchReportTicks = 5 * 60;
constexpr sLONG kIdleBeforeLoginMs = 60000;
// The first request of a connection: of a client that has a user, of any other.
constexpr sLONG kFirstRequestOfUserMs = 30000;
constexpr sLONG kFirstRequestMs = 3000;
// The system event log's warning of a first request that did not come.
constexpr uint32_t kFirstRequestEventCode = 0x80000006u;
// The number the clients address the structure's store by.
constexpr int16_t kServerResourceContainer = 1;
// What a refused peer reads before the close, when the connection is still plain.
constexpr char kRefusalText[] = "Connection refused";
// Pins the length Refuse sends: 18 characters, without the terminating zero.
static_assert(sizeof kRefusalText - 1 == 18);
constexpr sLONG kResumeSecretTimeoutMs = 10000;
constexpr int16_t kRequestStartMethodProcess = 65;
constexpr int16_t kRequestSetProcessVariables = 68;
constexpr int16_t kRequestGetProcessVariables = 69;
// The request log's component of the requests the server serves.
constexpr OsType kServerRequestComponent = MakeOsType("srvQ");

std::string UTF8Of(const VString& inText)
{
	return inText.ToUTF8();
}

} // namespace

// Prepares the server without an identity or a password checker; Start refuses to run until both
// are set. The detach work given to fUsers captures this object, so it must not run after the
// server is gone.
VQzServer::VQzServer(const VQzServerSettings& inSettings, IAcceptFilter* inFilter)
	: fSettings(inSettings)
	, fHandlerFactory(new VQzServerConnectionHandlerFactory(*this, inFilter, inSettings.fListenIP, true, inSettings.fPort), false)
	, fServer(*fHandlerFactory, nullptr, inSettings.fMaxSessions)
{
	// A remote administrator's registration ends with its user, and so do its connections
	// still queued.
	fUsers.SetDetachWork([this](VQzServerUser& inUser) {
		if (IsMonitorRunning(false))
			GetMonitor()->RemoveClient(inUser.GetUUID());
		if (!inUser.GetClientUUID().IsNullUUID())
			(void)RemoveQueuedConnection(inUser.GetClientUUID());
	});
}

VQzServer::VQzServer(const VQzServerSettings& inSettings, VTLSServerIdentity& inIdentity, IServerPasswords& inPasswords, IAcceptFilter* inFilter)
	: VQzServer(inSettings, inFilter)
{
	SetServedApplication(inSettings, inPasswords);
	fIdentity.Set(&inIdentity);
}

VQzServer::~VQzServer()
{
	Stop();
}

// Replaces the settings and the password checker but keeps the address, port and session limit
// already in use. The checker is kept by address, so it must live as long as the server may check
// a login.
void VQzServer::SetServedApplication(const VQzServerSettings& inSettings, IServerPasswords& inPasswords)
{
	// The handler factory and the network server were made with these.
	const std::string listenIP = fSettings.fListenIP;
	const uint16_t port = fSettings.fPort;
	const size_t maxSessions = fSettings.fMaxSessions;
	fSettings = inSettings;
	fSettings.fListenIP = listenIP;
	fSettings.fPort = port;
	fSettings.fMaxSessions = maxSessions;
	fPasswords = &inPasswords;
}

// Loads the pair into a local identity first: if the text does not load, the certificate, key and
// identity set earlier stay as they were.
VError VQzServer::SetTLSMaterial(const std::string& inCertificate, const std::string& inKey)
{
	VRefPtr<VTLSServerIdentity> identity;
	if (VError error = VTLSServerIdentity::LoadFromText(inCertificate, inKey, identity); error != VE_OK)
		return error;
	fCertificate = inCertificate;
	fPrivateKey = inKey;
	fIdentity = identity;
	return VE_OK;
}

// Opens one database at a time: without parameters or a structure file, or with a database still
// open, it returns false and leaves the status at 0. After an attempt the status tells how the
// opening went, whether it succeeded or not.
bool VQzServer::OpenServedDatabase(VDatabaseStartupParameters* inParameters, sWORD& outOpenStatus)
{
	outOpenStatus = 0;
	if (!inParameters || !inParameters->GetStructureFile() || fOpenedDatabase)
		return false;
	fOpenedDatabase.reset(OpenApplicationDatabase(inParameters, false, true));
	outOpenStatus = GetOpenStatus();
	if (!fOpenedDatabase)
		return false;
	fServedDatabase = fOpenedDatabase.get();
	return true;
}

void VQzServer::CloseServedDatabase()
{
	// A database that was not opened here stays served. For the one opened here the pointer is
	// cleared before the object goes, so that it does not point at a destroyed database.
	if (fServedDatabase == fOpenedDatabase.get())
		fServedDatabase = nullptr;
	fOpenedDatabase.reset();
}

// Starts either the network library's server or the older transport's listener, with the same loop
// thread beside it. An identity and a password checker must be set first, else it returns
// VE_INVALID_PARAMETER and starts nothing.
VError VQzServer::Start()
{
	if (!fIdentity || !fPasswords)
		return VE_INVALID_PARAMETER;
	// An earlier Stop leaves the flag set, and the loop and the sessions would end at once if it
	// stayed so.
	fStopping.store(false);
	if (!UsesLegacyNetworkLayer()) {
		// ReleaseNetworkPools drops the pool and a stopped one is not used again, so a restart
		// gets a new pool sized for the session limit.
		if (!fWorkerPool || fWorkerPool->IsStopped())
			fWorkerPool = std::make_shared<VWorkerPool>(fSettings.fMaxSessions);
		VError error = fServer.Start(fSettings.fListenIP, fSettings.fPort, fWorkerPool);
		fListening.store(error == VE_OK);
		if (error == VE_OK && !fServerLoop.joinable())
			fServerLoop = std::thread([this] { RunServerLoop(); });
		return error;
	}
	if (!fServerLoop.joinable())
		fServerLoop = std::thread([this] { RunServerLoop(); });
	// The older transport's sessions are TLS at their connection, with the server's identity.
	SetLegacyServerIdentity(fIdentity.Get());
	fLegacy = std::make_unique<VLegacyListener>(
		[this](VQzConnection& inConnection) {
			VUUID clientUUID(false);
			bool resume = false;
			if (ReadClientUUID(&inConnection, *fIdentity, clientUUID, resume) != VE_OK)
				Refuse(inConnection);
			else
				ServeNewConnection(inConnection);
		},
		fSettings.fMaxSessions);
	VError error = fLegacy->Start(fSettings.fDatabaseName, fSettings.fPort);
	// The loop was started before the listener. When the listener fails, the flag and the wake
	// make the loop return, the join completes, and a later Start finds no joinable thread and can
	// begin again.
	if (error != VE_OK) {
		fLegacy.reset();
		fStopping.store(true);
		{
			std::lock_guard<std::mutex> lock(fIncomingMutex);
			fIncomingChanged.notify_all();
		}
		fServerLoop.join();
	}
	return error;
}

// Ends the server in a fixed order: new work is turned away, postponed processes are woken to give
// up, the loop is joined, the queue is emptied, and then the client tasks and the network servers
// are ended. fStopping comes first because the loops and QueueIncomingConnection test it.
void VQzServer::Stop()
{
	fStopping.store(true);
	StopListening();
	fPostponed.ResumeAllPostponed(kPostponeGiveUp);
	fOutboxChanged.notify_all();
	{
		// Taking the mutex before the notify closes the moment in which the loop has tested
		// fStopping but does not sleep yet. Without it the wake could be lost and the loop would
		// see the stop only after its 200 ms wait.
		std::lock_guard<std::mutex> lock(fIncomingMutex);
		fIncomingChanged.notify_all();
	}
	// Joined before the queue is drained, so that the loop no longer takes connections from it at
	// the same time.
	if (fServerLoop.joinable())
		fServerLoop.join();
	// What the loop did not take is closed.
	while (VRefPtr<VQzConnection> queued = PopIncomingConnection()) {
		queued->Close();
		fServer.EndSession(queued->GetEndPoint());
	}
	EndClientTasks();
	ReleaseNetworkPools();
	StopNetworkServer();
	// For good: the connections users asleep would come back on end too.
	fServer.Stop();
	if (fLegacy)
		fLegacy->Stop();
	(void)fUsers.DetachPendingUsers();
}

// Leaves the network server running while a user sleeps, because that client comes back through a
// new connection. Stop therefore calls fServer.Stop itself afterwards. With the older transport in
// use, this method only releases the pending users.
void VQzServer::StopNetworkServer()
{
	if (!fLegacy && fServer.IsStarted() && CountSleepingUsers() == 0)
		fServer.Stop();
	(void)fUsers.ReleasePendingUsers();
}

// Drops this object's share of the pool; the next Start sees a null pointer and makes another. The
// older transport does not use the pool.
void VQzServer::ReleaseNetworkPools()
{
	if (!fLegacy)
		fWorkerPool.reset();
}

// Asks the running processes to end and then yields once; it does not wait until they are gone.
void VQzServer::FinishProcesses(const std::function<bool(const VQzTask&)>& inSpared)
{
	if (VQzTaskManager::Get()) {
		VQzTask* current = GetCurrentProcessContext();
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next()) {
			VQzTask* process = it.GetCurrentTask();
			// Passed over are the calling process, which would otherwise kill itself, those
			// already in state TS_DEAD or beyond, and those inSpared accepts. An empty inSpared
			// spares none.
			if (process == current || process->GetTask()->GetState() >= TS_DEAD || (inSpared && inSpared(*process)))
				continue;
			KillProcess(process->GetNumber());
		}
	}
	VTask::Yield();
	fUsers.CountDetach();
}

// The older listener keeps its own listening flag, so fListening is touched only on the other
// path, and only once the network server has really started listening.
VError VQzServer::StartListening()
{
	if (fLegacy)
		return fLegacy->StartListening();
	VError error = fServer.StartListening();
	if (error == VE_OK)
		fListening.store(true);
	return error;
}

void VQzServer::QueueIncomingConnection(VQzConnection& inConnection)
{
	{
		// The flag is tested under the queue's mutex, which Stop takes after setting the flag. So
		// a connection either is in the queue when Stop drains it, or finds the flag set and is
		// closed below.
		std::lock_guard<std::mutex> lock(fIncomingMutex);
		// Once the stop has emptied the queue nobody would take it: its handler's job ends
		// the closed connection's session, which the network server's stop waits for.
		if (!fStopping.load()) {
			fIncoming.emplace_back(&inConnection);
			fIncomingChanged.notify_one();
			return;
		}
	}
	inConnection.Close();
}

// Gives the oldest queued connection together with the queue's reference to it, or null when the
// queue is empty. Both the loop and Stop use it, and a null result ends their draining.
VRefPtr<VQzConnection> VQzServer::PopIncomingConnection()
{
	std::lock_guard<std::mutex> lock(fIncomingMutex);
	if (fIncoming.empty())
		return nullptr;
	VRefPtr<VQzConnection> connection = std::move(fIncoming.front());
	fIncoming.pop_front();
	return connection;
}

// Drops the client's connections that no worker has taken yet and returns how many there were.
// They are moved out under the lock and closed after it, so that closing does not hold up the
// thread that queues new ones.
size_t VQzServer::RemoveQueuedConnection(const VUUID& inClientUUID)
{
	std::vector<VRefPtr<VQzConnection>> removed;
	{
		std::lock_guard<std::mutex> lock(fIncomingMutex);
		for (auto queued = fIncoming.begin(); queued != fIncoming.end();) {
			if ((*queued)->GetClientUUID() == inClientUUID) {
				removed.push_back(std::move(*queued));
				queued = fIncoming.erase(queued);
			} else {
				++queued;
			}
		}
	}
	for (const VRefPtr<VQzConnection>& connection : removed) {
		LogNetworkEvent(4, "Qz connection removed from incoming queue", VE_OK, connection.Get());
		connection->Close();
		// A connection of the older transport has no session on fServer to end.
		if (!connection->IsLegacy())
			fServer.EndSession(connection->GetEndPoint());
	}
	return removed.size();
}

bool VQzServer::HasQueuedConnections() const
{
	std::lock_guard<std::mutex> lock(fIncomingMutex);
	return !fIncoming.empty();
}

// Passes queued connections to the workers and lets orphaned users go. The wait is limited to 200
// ms, so that users leave even when no connection arrives.
void VQzServer::RunServerLoop()
{
	std::unique_lock<std::mutex> lock(fIncomingMutex);
	while (!fStopping.load()) {
		fIncomingChanged.wait_for(lock, std::chrono::milliseconds(200), [this] { return fStopping.load() || !fIncoming.empty(); });
		// PopIncomingConnection takes the same mutex, so holding it through the calls below would
		// deadlock this thread.
		lock.unlock();
		while (!fStopping.load() && AcceptNextClient()) {
		}
		// The users the turn found orphaned leave.
		(void)fUsers.PurgePendingUsers(VSystem::GetCurrentTicks());
		(void)fUsers.DetachPendingUsers();
		lock.lock();
	}
}

// Takes one connection off the queue and returns true even if it could not be posted, since true
// tells the loop to try the next one; false means the queue was empty.
bool VQzServer::AcceptNextClient()
{
	VRefPtr<VQzConnection> connection = PopIncomingConnection();
	if (!connection)
		return false;
	// The job captures a counted reference, which keeps the connection alive until a worker has
	// served it.
	bool posted = fServer.Post([this, connection] {
		ServeAcceptedConnection(*connection);
		fServer.EndSession(connection->GetEndPoint());
	});
	// A refused job will not run, so the closing and the end of the session that it would have led
	// to are done here.
	if (!posted) {
		connection->Close();
		fServer.EndSession(connection->GetEndPoint());
	}
	return true;
}

// Runs on a worker and sorts the connection by its handshake: refused, handed to a waiting
// process, or served as a new session. The caller ends the network session after it returns,
// whichever way it went.
void VQzServer::ServeAcceptedConnection(VQzConnection& inConnection)
{
	VQzConnection* connection = &inConnection;
	LogNetworkEvent(4, "Qz application, listen, connection", VE_OK, connection);
	// The time spent in the queue counts too: accepted at tick 1000 and taken at 2800, a
	// connection is 1800 ticks or 30 seconds old and is refused. The unsigned difference stays
	// right when the tick counter wraps.
	if (uLONG(VSystem::GetCurrentTicks() - inConnection.GetEndPoint().GetAcceptTick()) >= kHandshakeDeadlineTicks) {
		Refuse(*connection);
		return;
	}
	VUUID clientUUID(false);
	bool resume = false;
	if (ReadClientUUID(connection, *fIdentity, clientUUID, resume) != VE_OK) {
		Refuse(*connection);
		return;
	}
	if (resume) {
		ResumeConnection(*connection);
		return;
	}
	ServeNewConnection(*connection);
}

// Runs a whole session on the calling thread, from its first request to its cleanup. The session
// holds a bare pointer to the connection, so the caller must keep the connection alive until this
// returns.
void VQzServer::ServeNewConnection(VQzConnection& inConnection)
{
	VQzConnection* connection = &inConnection;
	LogNetworkEvent(4, "Qz application, listen, new connection", VE_OK, connection);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fWatchMap.erase(connection->GetPeerIP());
	}
	VQzClientSession session;
	session.fConnection = connection;
	// The number identifies the session from here on: it owns the session's semaphores and, for a
	// client's first login, becomes the key its other connections share.
	session.fProcessNumber = fNextProcessNumber.fetch_add(1);
	session.fContextUUID = VUUID::Generate();
	// A client that has a user gets longer for its first request; one that has none is a new
	// client, which a server that does not listen does not take.
	const bool known = fUsers.FindUserByContext(connection->GetClientUUID()) != nullptr;
	// Nothing has been attached to the session at this point, so it can be left without
	// EndSession.
	if (!known && !IsListening()) {
		LogFirstRequestFailure(kNetErrorFailed, *connection);
		connection->Close();
		return;
	}
	ServeRequests(session, known ? kFirstRequestOfUserMs : kFirstRequestMs);
	EndSession(session);
}

void VQzServer::LogFirstRequestFailure(int16_t inError, VQzConnection& inConnection)
{
	LogEvent(kFirstRequestEventCode, "Qz Server Client Manager got error " + std::to_string(inError) + " while waiting for first request after a client (" + inConnection.GetPeerIP() + ") initiated a tcp connection.");
}

// Undoes what the session gathered, whichever request or error ended it. Parts shared by the
// client's connections go with the connection that named them; the rest goes with this session.
void VQzServer::EndSession(VQzClientSession& ioSession)
{
	// Wakes the handler blocked in ResumePostponedConnection, which may then close the connection.
	// From here on the session must not use it.
	if (ioSession.fResumed) {
		fPostponed.ReleaseConnection(ioSession.fResumed.Get());
		ioSession.fResumed = nullptr;
	}
	// The client's twins go with its first connection: what they left unfinished is
	// cancelled; a process's semaphores go with its own.
	if (ClientKeyOf(ioSession) == ioSession.fProcessNumber) {
		if (fEngine)
			fEngine->CloseTwinsOfConnection(ioSession.fProcessNumber);
		fClientCalls.ForgetConnection(ioSession.fProcessNumber);
		std::lock_guard<std::mutex> lock(fMutex);
		// Erased only while it still names this connection: a later password login of the same
		// user may have put its own number there.
		if (auto found = fClientKeys.find(ioSession.fUser.Get()); found != fClientKeys.end() && found->second == ioSession.fProcessNumber)
			fClientKeys.erase(found);
	}
	fSemaphores->ReleaseAllOfOwner(ioSession.fProcessNumber);
	if (ioSession.fUser) {
		// An awake client's service connection ends only with the client: its connections
		// postponed while idle wait for nobody.
		if (ioSession.fIsServiceConnection && !ioSession.fUser->IsSleeping() && !fStopping.load())
			fPostponed.SetPostponedState(ioSession.fUser->GetClientUUID(), kPostponeGiveUp, false);
		// The process leaves the user before Detach, since Detach may orphan the user if this was
		// its last connection.
		ioSession.fUser->RemoveProcess(ioSession.fProcessNumber);
		Detach(*ioSession.fUser);
	}
}

// Hands a returning client's connection to the process that waits for it, once the secret that
// follows the handshake matches the user's. An unknown client, a wrong secret and a process that
// no longer waits get the same answer, the refusal byte, and then the close.
void VQzServer::ResumeConnection(VQzConnection& inConnection)
{
	VQzServerUser::ResumeSecret secret{};
	if (inConnection.ReadExactly(secret.data(), secret.size(), kResumeSecretTimeoutMs) != VE_OK) {
		Refuse(inConnection);
		return;
	}
	VRefPtr<VQzServerUser> user = fUsers.FindUserByContext(inConnection.GetClientUUID());
	bool matches = user && user->MatchesResumeSecret(secret.data());
	// Wiped here because the call below can block for as long as the process serves the
	// connection, and the secret would stay in memory all that time.
	std::fill(secret.begin(), secret.end(), uBYTE(0));
	// The waiting process answers an accepted resume; a refusal is answered here.
	if (!matches) {
		LogNetworkEvent(5, "Qz server, resume refused: unknown client or wrong resume secret", VE_OK, &inConnection);
	} else if (fPostponed.ResumePostponedConnection(inConnection)) {
		return;
	}
	const uBYTE refused = kResumeRefused;
	(void)inConnection.WriteExactly(&refused, sizeof refused, 1000);
	inConnection.Close();
}

// Answers the postpone request, gives up the current socket and blocks until the client returns or
// the wait is ended. On success the session continues on the new connection, and ServeRequests
// picks it up at its next turn.
void VQzServer::HandlePostpone(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	bool sleep = ioRequest.GetCode() == kRequestPostponeAndSleep;
	VUUID clientUUID = ioSession.fConnection->GetClientUUID();
	VUUID connectionUUID = ioSession.fConnection->GetConnectionUUID();
	ioRequest.SetReplyStatus(0);
	// The reply has to leave before the abort below, which ends the socket it travels on. The two
	// identifiers were copied beforehand for the wait.
	if (ioRequest.SendReply() != VE_OK)
		LogNetworkEvent(6, "Qz server, postpone, failed to reply", VE_OK, ioSession.fConnection);
	// The old socket is gone: the client opens a new one when it comes back. A connection an
	// earlier resume gave goes back to its handler, and stays the session's (aborted) until
	// the next one comes: a wait that ends without one leaves the session on it.
	ioSession.fConnection->Abort();
	if (ioSession.fResumed)
		fPostponed.ReleaseConnection(ioSession.fResumed.Get());
	if (sleep && ioSession.fUser)
		ioSession.fUser->SetSleeping(true, VSystem::GetCurrentTicks());
	LogNetworkEvent(4, sleep ? "Qz server, postpone and sleep" : "Qz server, postpone and wait", VE_OK, ioSession.fConnection);
	// A stop that has already woken the waiting processes would not wake one that starts to wait
	// after it.
	if (fStopping.load())
		return;
	VError state = VE_OK;
	// A client's process waits: its own task when one serves the connection (the wait runs on
	// the connection's thread beside it), else the handler's.
	VTask* clientTask = ioSession.fClientTask ? ioSession.fClientTask->fTask.load() : nullptr;
	const VTaskID waiting = clientTask ? clientTask->GetID() : VTask::GetCurrentID();
	VRefPtr<VQzConnection> resumed = fPostponed.WaitForResume(clientUUID, connectionUUID, waiting, !ioSession.fIsServiceConnection, state);
	LogNetworkEvent(4, sleep ? "Qz server, after postpone and sleep" : "Qz server, after postpone and wait", state, resumed.Get());
	if (!resumed)
		return;
	const uBYTE accepted = kResumeAccepted;
	// The client learns here that its resume was accepted. If the byte cannot be written, the
	// connection goes back to its handler and the session stays on the aborted one.
	if (resumed->WriteExactly(&accepted, sizeof accepted, 0) != VE_OK) {
		fPostponed.ReleaseConnection(resumed.Get());
		return;
	}
	// fConnection is a bare pointer and fResumed the reference that keeps it valid, so the two
	// change together. The handler of this connection stays blocked until EndSession or the next
	// postpone releases it.
	ioSession.fConnection = resumed.Get();
	ioSession.fResumed = resumed;
}

// Ends the users whose sleep has lasted longer than the settings allow. Their waiting processes
// are told to give up before the user is shut down, or they would go on waiting for a client that
// can no longer be matched.
void VQzServer::CheckSleepingUsers(uLONG inNowTick)
{
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers()) {
		// Seconds become ticks of 1/60 s: a limit of 3600 seconds gives 216,000 ticks, and a user
		// at exactly that age is still kept.
		if (!user->IsSleeping() || uLONG(inNowTick - user->GetSleepTick()) <= fSettings.fMaxSleepSeconds * 60)
			continue;
		LogNetworkEvent(4, "Qz server, sleeping user (" + user->GetUserName() + ") dropped after its sleep time-out");
		fPostponed.SetPostponedState(user->GetClientUUID(), kPostponeGiveUp, false);
		ShutdownUserNow(*user);
	}
}

// Turns a connection away and notes its address for the report of incompatible clients.
void VQzServer::Refuse(VQzConnection& inConnection)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// emplace leaves an existing entry alone, so an address that keeps trying is timed from
		// its first refusal and its report is not put off.
		fWatchMap.emplace(inConnection.GetPeerIP(), VSystem::GetCurrentTicks());
	}
	// The text is meant for a peer that speaks no TLS. On a connection that is already secure it
	// would be sent for nothing, and a closed one cannot take it.
	if (!inConnection.IsSecure() && !inConnection.IsClosed())
		(void)inConnection.WriteExactly(kRefusalText, sizeof kRefusalText - 1, 1000);
	inConnection.Close();
}

// Reads and answers frames until the connection, the user or the server ends, or until the session
// is taken over by a client task or becomes a service connection. It returns without cleaning up;
// ServeNewConnection calls EndSession afterwards.
void VQzServer::ServeRequests(VQzClientSession& ioSession, sLONG inFirstTimeoutMs)
{
	for (bool first = true; !fStopping.load(); first = false) {
		// A resume gives the process a new connection.
		VQzConnection& connection = *ioSession.fConnection;
		if (connection.IsClosed())
			return;
		VFrameHeader header;
		std::vector<uBYTE> body;
		// Until the login the smaller limit applies, so a peer nobody knows yet cannot make the
		// server take in a large body.
		uint32_t limit = ioSession.fToken ? fSettings.fMaxBody : kMaxBodyBeforeLogin;
		// A peer that has not logged in does not hold its thread for long.
		sLONG timeout = first ? inFirstTimeoutMs : ioSession.fToken ? -1 : kIdleBeforeLoginMs;
		VError error = ReadFrame(connection, limit, false, timeout, header, body);
		if (error == VE_FRAME_TOO_LARGE) {
			LogNetworkEvent(5, "Qz server, request body of " + std::to_string(header.fLength) + " bytes refused", VE_OK, &connection);
			(void)WriteServerFrame(connection, kReplyTooLarge, nullptr, 0);
			if (first)
				LogFirstRequestFailure(kReplyTooLarge, connection);
			return;
		}
		if (error != VE_OK) {
			if (first)
				LogFirstRequestFailure(ToNetworkError(error), connection);
			return;
		}
		VQzRequestReply request(connection, header.fCode, std::move(body));
		HandleRequest(request, ioSession);
		if (ioSession.fRefused)
			return;
		// Set by a successful login when a database is served. From then on this loop reads no
		// more requests itself: the client's task has the connection until it ends.
		if (ioSession.fClientTask) {
			ServeThroughClientTask(ioSession);
			if (ioSession.fIsServiceConnection && !fStopping.load())
				ServeServiceConnection(ioSession);
			return;
		}
		if (ioSession.fIsServiceConnection) {
			ServeServiceConnection(ioSession);
			return;
		}
		if (ioSession.fUser && ioSession.fUser->GetState() == VQzServerUser::EState::kShutDown)
			return;
	}
}

// Decides whether a request may be handled before the session has a token. Let through are the
// requests that lead to a login, the reading of one kind of folder, and a service connection whose
// user has logged in elsewhere.
bool VQzServer::PassesLoginGate(const VQzRequestReply& inRequest, const VQzClientSession& inSession) const
{
	if (inSession.fToken != 0)
		return true;
	switch (inRequest.GetCode()) {
		case kRequestOpenNewClient:
		case kRequestAuthenticateClient:
		case kRequestLogInWithPassword:
		case kRequestSignOnStep:
			return true;
		case kRequestListFolder:
		case kRequestDownloadFork: {
			// The folder kind leads the body, in the server's order.
			const std::vector<uBYTE>& body = inRequest.GetBody();
			int32_t kind = 0;
			// A body shorter than the 4 bytes of the kind cannot say which folder it wants, and is
			// turned away like a wrong kind.
			if (body.size() < sizeof kind)
				return false;
			std::memcpy(&kind, body.data(), sizeof kind);
			return kind == kUpgradeFolderKind;
		}
		case kRequestServiceConnection: {
			// A service connection does not log in itself: its client UUID must lead to a user
			// whose session a login on another connection has opened.
			VRefPtr<VQzServerUser> user = fUsers.FindUserByContext(inSession.fConnection->GetClientUUID());
			return user && user->GetState() == VQzServerUser::EState::kSession;
		}
		default:
			return false;
	}
}

// Takes one request through the gate, the engine and the dispatcher, then sends the reply and logs
// the request. The result is the code of a request that was refused or unknown, else 0; a status
// set by a handler shows only in the reply.
int16_t VQzServer::HandleRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	fRequestCount.fetch_add(1);
	auto start = std::chrono::steady_clock::now();
	int16_t code = 0;
	if (!PassesLoginGate(ioRequest, ioSession))
		code = kReplyNotLoggedIn;
	else if (!ForwardEngineRequest(ioRequest, ioSession) && !DispatchRequest(ioRequest, ioSession))
		code = kReplyUnknownRequest;
	// Covers handlers that filled the reply without sending it. For one that has replied itself,
	// such as a postpone, the SendReply below does nothing.
	if (code != 0)
		ioRequest.SetReplyStatus(code);
	(void)ioRequest.SendReply();
	if (fRequestLogger && fRequestLogger->IsEnabled())
		LogRequest(ioRequest, ioSession, sLONG(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
	return code;
}

// Describes a request to the request log, with sizes counted as they crossed the wire: a body of
// 10 bytes counts as 16. The caller checks beforehand that a logger is set and enabled.
void VQzServer::LogRequest(const VQzRequestReply& inRequest, const VQzClientSession& inSession, sLONG inDurationMs)
{
	// Bytes in and out with their 6-byte headers.
	sLONG in = sLONG(inRequest.GetBody().size() + kFrameHeaderSize);
	sLONG out = sLONG(inRequest.GetReplySize() + kFrameHeaderSize);
	// Before its login the process is no one's yet: it is described at its first request
	// after it.
	if (inSession.fToken == 0) {
		fRequestLogger->LogRequest(kServerRequestComponent, nullptr, inRequest.GetCode(), in, out, inDurationMs);
		return;
	}
	VRequestLogContext context;
	context.fUUID = inSession.fContextUUID;
	context.fTaskID = inSession.fProcessNumber;
	context.fServerProcessID = inSession.fProcessNumber;
	context.fServerProcessUniqueID = inSession.fProcessNumber;
	context.fIsRemote = true;
	if (inSession.fUser) {
		std::vector<std::string> tasks = inSession.fUser->GetTaskNames();
		// The last name on the user's list is logged, or an empty one when the list is empty.
		context.fTaskName = tasks.empty() ? std::string() : tasks.back();
		context.fUserName = inSession.fUser->GetUserName();
		context.fHostName = inSession.fUser->GetMachineName();
	}
	context.fConnectionID = inSession.fProcessNumber;
	context.fIP = inSession.fConnection->GetPeerIP();
	context.fConnectionUUID = inSession.fConnection->GetConnectionUUID();
	fRequestLogger->LogRequest(kServerRequestComponent, &context, inRequest.GetCode(), in, out, inDurationMs);
}

// Null takes the engine away; engine requests are then answered as unknown, and the dispatcher
// leaves out the method and set requests that need it.
void VQzServer::SetEngineBase(CDBQzDatabase* inBase)
{
	fEngine = inBase ? std::make_unique<DBQzRequestEntry>(inBase) : nullptr;
}

size_t VQzServer::CountEngineTwins() const
{
	return fEngine ? fEngine->CountTwins() : 0;
}

// Answers the requests whose codes lie in the engine's range. True means the request is settled,
// including with an error; false leaves it to DispatchRequest.
bool VQzServer::ForwardEngineRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	int16_t code = ioRequest.GetCode();
	if (code < kFirstEngineRequest || code > kLastEngineRequest)
		return false;
	// The code belongs to the engine even when none is set, so it is answered as unknown here and
	// not offered to the dispatcher.
	if (!fEngine) {
		ioRequest.SetReplyStatus(kReplyUnknownRequest);
		return true;
	}
	DBQzRequester requester;
	// The client's shared key, not this session's own number: the twins one connection opened are
	// found by the client's other connections too.
	requester.fConnection = ClientKeyOf(ioSession);
	if (ioSession.fUser) {
		requester.fUserName.FromUTF8(ioSession.fUser->GetUserName());
		requester.fMachineName.FromUTF8(ioSession.fUser->GetMachineName());
	}
	std::vector<uBYTE> reply;
	VError error = VE_OK;
	const std::vector<uBYTE>& body = ioRequest.GetBody();
	int16_t status = fEngine->Execute(code, requester, body.data(), body.size(), reply, error);
	// A status travels in the frame's header, an error as a reply of its own. With neither, the
	// bytes are the reply, and an empty result goes out as a plain success.
	if (status != 0) {
		if (status == kDBQzReplyRefused)
			LogNetworkEvent(5, "Qz server, engine request " + std::to_string(code) + " refused", VE_OK, &ioRequest.GetConnection());
		ioRequest.SetReplyStatus(status);
	} else if (error != VE_OK) {
		(void)ioRequest.ReplyWithError(error);
	} else if (!reply.empty()) {
		(void)ioRequest.GetReplyStream().PutData(reply.data(), VSize(reply.size()));
	}
	return true;
}

void VQzServer::HandleDesignLockRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	// 1 to lock or 0 to test, the request bag; the answer: the status (0 granted, -1 held by
	// another, whose locker follows the identifier), the identifier, then the stamp of the
	// user's messages the client is to have before it edits.
	VStream& request = ioRequest.GetRequestStream();
	uBYTE lock = 0;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (request.GetByte(lock) != VE_OK || lock > 1 || request.GetValue(*bag) != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	VRefPtr<VValueBag> holder;
	VUUID id;
	// Either call can leave a holder behind when it grants nothing; the answer further down
	// depends on that.
	bool granted = lock ? fDesignLocks->Lock(bag.Get(), &holder, id) : fDesignLocks->TestLock(bag.Get(), &holder, id);
	uint32_t stamp = 0;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		// A granted test takes no lock, so it is not noted. Noted locks are what the unlock
		// request may give back and what Detach releases when the user's last connection ends.
		if (granted && lock)
			fUserDesignLocks[ioSession.fUser.Get()].insert(id);
		if (auto outbox = fOutboxes.find(ioSession.fUser.Get()); outbox != fOutboxes.end())
			stamp = outbox->second.fBox.GetStamp();
	}
	VStream& reply = ioRequest.GetReplyStream();
	// Not granted with a holder gives -1, and the holder's description follows the identifier. Not
	// granted without one gives -2, and the stamp follows the identifier directly.
	const bool conflict = !granted && holder;
	(void)reply.PutLong(granted ? 0 : conflict ? -1 : -2);
	(void)reply.PutValue(id, false);
	if (conflict)
		(void)reply.PutValue(*holder);
	(void)reply.PutLong(sLONG(stamp));
}

// Gives back a design lock and answers 0, or -1 when the user does not hold it or the unlocking
// fails. A negative answer is part of the reply's data; the status is -1 only for a body that does
// not read.
void VQzServer::HandleDesignUnlockRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VUUID id;
	if (ioRequest.GetRequestStream().GetValue(id) != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	// Only a lock the user holds: another's identifier is not its to give back.
	bool held = false;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		auto found = fUserDesignLocks.find(ioSession.fUser.Get());
		// Taken off the list before the unlocking, so that Detach does not release the same
		// identifier a second time. erase returns 1 only if the identifier was there.
		held = found != fUserDesignLocks.end() && found->second.erase(id) == 1;
	}
	(void)ioRequest.GetReplyStream().PutLong(held && fDesignLocks->Unlock(id) ? 0 : -1);
}

void VQzServer::HandleSemaphoreRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	// The name, the operation (0 set, 1 set waiting up to the milliseconds that follow, 2 test,
	// 3 clear); the answer is non-zero for true: the name held by another for 0 and 1, the
	// holder's number negated for 2, cleared for 3.
	VStream& request = ioRequest.GetRequestStream();
	VString name;
	uBYTE operation = 0;
	sLONG wait = 0;
	if (name.ReadFromStream(&request) != VE_OK || request.GetByte(operation) != VE_OK || operation > 3 || (operation == 1 && (request.GetLong(wait) != VE_OK || wait < 0))) {
		// A body that does not read as the request's.
		ioRequest.SetReplyStatus(-1);
		return;
	}
	// Semaphores belong to the single session, not to the client's shared key, so two processes of
	// one client exclude each other. EndSession releases what this number still holds.
	const sLONG key = ioSession.fProcessNumber;
	sLONG answer = 0;
	switch (operation) {
		case 0:
			answer = fSemaphores->TryLock(name, key) ? 0 : 1;
			break;
		case 1:
			// Waits on the thread that serves this connection, so the client's next request on it
			// is not read until the lock is taken or the time is over.
			answer = fSemaphores->LockWithTimeout(name, key, wait) ? 0 : 1;
			break;
		case 2: {
			sLONG owner = 0;
			// A name held by process 12 answers -12; a free name answers 0.
			answer = fSemaphores->Test(name, owner) ? -owner : 0;
			break;
		}
		default:
			answer = fSemaphores->Clear(name, key) ? 1 : 0;
			break;
	}
	(void)ioRequest.GetReplyStream().PutLong(answer);
}

// Finds the handler for a request the engine did not take. False makes HandleRequest answer that
// the request is unknown, also for a known code whose component, such as the folders or the
// journal base, is not set. True means handled, whatever status the handler chose.
bool VQzServer::DispatchRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	switch (ioRequest.GetCode()) {
		case kRequestOpenNewClient:
			HandleOpenNewClient(ioRequest, ioSession);
			return true;
		case kRequestAuthenticateClient:
			HandleAuthenticateClient(ioRequest, ioSession);
			return true;
		case kRequestServiceConnection:
			AttachServiceConnection(ioRequest, ioSession);
			return true;
		case kRequestLogInWithPassword:
			LogInWithPassword(ioRequest, ioSession);
			return true;
		case kRequestNoOperation:
		// The structure-update check asks nothing of this server: answered with no data.
		case kRequestStructureUpdateCheck:
			return true;
		case kRequestPostponeAndWait:
		case kRequestPostponeAndSleep:
			HandlePostpone(ioRequest, ioSession);
			return true;
		case kRequestShutdown:
			HandleShutdownRequest(ioRequest, ioSession);
			return true;
		case kRequestCancelShutdown:
			HandleCancelShutdown(ioRequest, ioSession);
			return true;
		case kRequestSemaphore:
			HandleSemaphoreRequest(ioRequest, ioSession);
			return true;
		case kRequestDesignLock:
		case kRequestDesignUnlock:
			if (!fDesignLocks || !ioSession.fUser)
				return false;
			if (ioRequest.GetCode() == kRequestDesignLock)
				HandleDesignLockRequest(ioRequest, ioSession);
			else
				HandleDesignUnlockRequest(ioRequest, ioSession);
			return true;
		case kRequestFolderChange: {
			// Told again to every client, the one that changed the folder too: its copy is
			// the server's folder's no more than the others'.
			VResourceFolderChangeNotification notification;
			if (notification.ReadFromRequest(ioRequest.GetRequestStream()) != VE_OK) {
				ioRequest.SetReplyStatus(-1);
				return true;
			}
			VValueBag bag;
			notification.ToBag(bag);
			PushToSessions(VServerMessage(bag), nullptr);
			return true;
		}
		case kRequestBackupNow:
		case kRequestBackupSettings:
		case kRequestStoreBackupSettings:
		case kRequestLastRestore:
			AnswerBackup(ioRequest, ioSession);
			return true;
		case kRequestFlushCache:
			// The served files take what the engine holds; the client is told success whatever
			// the flush gave, which the log keeps.
			if (fJournalBase) {
				if (VError error = fJournalBase->Flush(); error != VE_OK)
					LogNetworkEvent(5, "Qz server, cache flush asked by a client failed", error, ioSession.fConnection);
			}
			return true;
		case kRequestNextJournalFile:
		case kRequestJournalFilePath:
			if (!fJournalBase)
				return false;
			AnswerJournal(ioRequest, ioSession);
			return true;
		case kRequestUserCount:
		case kRequestProcessCount:
		case kRequestProcessNumberByName:
		case kRequestServerTime:
		case kRequestReserved95:
			AnswerStatus(ioRequest);
			return true;
		case kRequestMonitorUpdate:
		case kRequestMonitor: {
			// The monitor gets the address of the user's UUID, or null for a session without a
			// user, and whether the token is an administrator's.
			VMonitorRequester requester{ ioSession.fUser ? &ioSession.fUser->GetUUID() : nullptr, IsAdministrator(ioSession.fToken) };
			if (ioRequest.GetCode() == kRequestMonitorUpdate)
				HandleMonitorUpdateRequest(ioRequest.GetRequestStream(), ioRequest.GetReplyStream(), requester);
			else
				HandleMonitorRequest(ioRequest.GetRequestStream(), ioRequest.GetReplyStream(), requester);
			return true;
		}
		case kRequestSignOnStep:
			HandleSSOCompletion(ioRequest, ioSession);
			return true;
		case kRequestListFolder:
		case kRequestDownloadFork:
			if (!fFolders)
				return false;
			if (ioRequest.GetCode() == kRequestListFolder)
				fFolders->HandleListFolder(ioRequest);
			else
				fFolders->HandleDownloadFork(ioRequest);
			return true;
		default:
			break;
	}
	if (fEngine && fServedDatabase && (ioRequest.GetCode() == kRequestExecuteMethod || ioRequest.GetCode() == kRequestStartMethodProcess)) {
		ServeExecuteOnServerRequest(ioRequest, ioSession);
		return true;
	}
	// A test by range: the client-call codes must stay contiguous, with the registration first and
	// the fetch last.
	if (ioRequest.GetCode() >= kRequestRegisterClient && ioRequest.GetCode() <= kRequestFetchClientCall) {
		ServeClientCallRequest(ioRequest, ioSession);
		return true;
	}
	if (ioRequest.GetCode() == kRequestSetProcessVariables || ioRequest.GetCode() == kRequestGetProcessVariables) {
		if (!ioSession.fUser)
			return false;
		// The last argument chooses the direction: true sets the process's variables from the
		// request, false reads them into the reply.
		int16_t code = TransferServerProcessVariables(*ioSession.fUser, ioRequest.GetRequestStream(), ioRequest.GetReplyStream(), ioRequest.GetCode() == kRequestSetProcessVariables);
		if (code == kErrorMethodAccessDenied)
			LogNetworkEvent(5, "Qz server, variables of a process not the user's (" + ioSession.fUser->GetUserName() + ") refused", VE_OK, ioSession.fConnection);
		if (code != 0)
			ioRequest.SetReplyStatus(code);
		return true;
	}
	if (fEngine && IsNamedSetRequest(ioRequest.GetCode())) {
		ServeNamedSetRequest(ioRequest, ioSession);
		return true;
	}
	if (fFolders && VSpecialFolders::IsFileRequest(ioRequest.GetCode())) {
		fFolders->HandleFileRequest(ioRequest);
		return true;
	}
	return fResources && VResourceRequestHandler::IsResourceRequest(ioRequest.GetCode()) && ServeResourceRequest(ioRequest, ioSession);
}

// Runs a resource request with the rights of the session's token and passes a resulting change on
// to the other clients.
bool VQzServer::ServeResourceRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VRefPtr<VResourceAction> action;
	fResources->Handle(ioRequest, ioSession.fToken, action);
	if (ioRequest.GetReplyStatus() == kReplyAccessDenied)
		LogNetworkEvent(5, "Qz server, resource request " + std::to_string(ioRequest.GetCode()) + " refused: user (" + (ioSession.fUser ? ioSession.fUser->GetUserName() : std::string()) + ") is not the designer", VE_OK, ioSession.fConnection);
	// An action is filled in only when there is something to tell; the user that asked is skipped
	// in the broadcast.
	if (action)
		BroadcastResourceAction(*action, ioSession.fUser.Get());
	return true;
}

// Runs a set request against the lists kept for one twin. The body starts with the twin's UUID,
// and the handler reads on from the byte after it; a UUID that does not read is refused like a
// request the engine turns down.
void VQzServer::ServeNamedSetRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& request = ioRequest.GetRequestStream();
	VUUID twin;
	int16_t code = twin.ReadFromStream(&request) == VE_OK ? 0 : kDBQzReplyRefused;
	if (code == 0) {
		code = fEngine->RunInTwin(twin, ClientKeyOf(ioSession), [&](CDBQzBaseContext& inEngine, VRefPtr<IRefCountable>& ioAttachment) -> int16_t {
			return HandleNamedSetRequest(ioRequest.GetCode(), request, ioRequest.GetReplyStream(), TwinOf(ioAttachment, inEngine, ioSession).GetSetLists(), inEngine);
		});
	}
	if (code == kDBQzReplyRefused)
		LogNetworkEvent(5, "Qz server, set request " + std::to_string(ioRequest.GetCode()) + " refused", VE_OK, ioSession.fConnection);
	// The handlers write their reply only when they answer 0.
	if (code != 0)
		ioRequest.SetReplyStatus(code);
}

// Gives the server's object for an engine twin, made at the first request that needs it. It is
// stored in the twin's attachment, so later requests of the same twin find the same object and the
// state it holds.
VServerTwin& VQzServer::TwinOf(VRefPtr<IRefCountable>& ioAttachment, CDBQzBaseContext& inEngine, const VQzClientSession& inSession)
{
	if (!ioAttachment) {
		VRefPtr<VSecurityToken> token(inSession.fToken > 0 ? fPasswords->RetainUserToken(inSession.fToken) : nullptr, false);
		VString name;
		name.FromUTF8("Client " + (inSession.fUser ? inSession.fUser->GetUserName() : std::string()) + " " + std::to_string(inSession.fProcessNumber));
		ioAttachment = VRefPtr<IRefCountable>(new VServerTwin(this, fServedDatabase, &inEngine, token.Get(), inSession.fUser.Get(), name, inSession.fContextUUID), false);
	}
	// The cast relies on the attachment having been filled by this method; storing another type
	// there would break it.
	return *static_cast<VServerTwin*>(ioAttachment.Get());
}

// Runs a method, or starts a process for one, in the twin named at the head of the body. It uses
// the same twin objects as the set requests, so both work on one shared state.
void VQzServer::ServeExecuteOnServerRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& request = ioRequest.GetRequestStream();
	VUUID twin;
	int16_t code = twin.ReadFromStream(&request) == VE_OK ? 0 : kDBQzReplyRefused;
	if (code == 0) {
		code = fEngine->RunInTwin(twin, ClientKeyOf(ioSession), [&](CDBQzBaseContext& inEngine, VRefPtr<IRefCountable>& ioAttachment) -> int16_t {
			VServerTwin& served = TwinOf(ioAttachment, inEngine, ioSession);
			if (ioRequest.GetCode() == kRequestStartMethodProcess)
				return served.StartMethodProcess(request, ioRequest.GetReplyStream());
			return served.ExecuteServerRequest(request, ioRequest.GetReplyStream());
		});
	}
	if (code == kErrorMethodAccessDenied)
		LogNetworkEvent(5, "Qz server, method run refused for user (" + (ioSession.fUser ? ioSession.fUser->GetUserName() : std::string()) + ")", VE_OK, ioSession.fConnection);
	if (code != 0)
		ioRequest.SetReplyStatus(code);
}

// Tells whether the user may run the method. A missing database, user or method gives false, and
// so does a compiler method.
bool VQzServer::UserMayRunProjectMethod(const VQzServerUser* inUser, const VString& inMethod)
{
	VRefPtr<VMethodInfo_resource> method(fServedDatabase && inUser ? fServedDatabase->FindOwnMethodByName(inMethod) : nullptr, false);
	if (!method || method->IsCompilerMethod())
		return false;
	// Owner group 0 means no group was set, so the method is open to the users that reach this
	// point. Otherwise the user's token must belong to the group.
	if (method->GetOwnerGroup() == 0)
		return true;
	VRefPtr<VSecurityToken> token(fPasswords->RetainUserToken(inUser->GetUserNumber()), false);
	return token && token->BelongsToGroup(method->GetOwnerGroup());
}

// Serves the calls clients make on one another: registering, listing, sending and fetching. The
// sender's data comes from the session and not from the body, so a client cannot name itself as
// another.
void VQzServer::ServeClientCallRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VClientCallSender sender;
	sender.fConnectionKey = ClientKeyOf(ioSession);
	sender.fUser = ioSession.fUser.Get();
	sender.fConnectionUUID = ioSession.fConnection->GetClientUUID();
	sender.fPeerAddress = VString(ioSession.fConnection->GetPeerIP());
	const std::string userName = ioSession.fUser ? ioSession.fUser->GetUserName() : std::string();
	int16_t code = 0;
	switch (ioRequest.GetCode()) {
		case kRequestRegisterClient:
			code = ioSession.fUser ? fClientCalls.HandleRegisterClientRequest(ioRequest.GetRequestStream(), ioRequest.GetReplyStream(), sender) : kErrorMethodAccessDenied;
			break;
		case kRequestUnregisterClient:
			code = fClientCalls.HandleUnregisterClientRequest(sender);
			break;
		case kRequestListRegisteredClients:
			code = fClientCalls.HandleListRegisteredClientsRequest(ioRequest.GetReplyStream());
			break;
		case kRequestExecuteOnClient:
			code = fClientCalls.HandleExecuteOnClientRequest(
				ioRequest.GetRequestStream(), sender, [this](VQzServerUser* inUser, const VString& inMethod) { return UserMayRunProjectMethod(inUser, inMethod); },
				[this](VQzServerUser* inUser, sLONG) {
					// The message pushed to the target says just that a call is waiting; the call
					// itself goes out when that client asks for it with a fetch request.
					VValueBag bag;
					bag.SetString("kind", VString(kClientCallPendingKind));
					if (inUser)
						(void)PushMessage(*inUser, VServerMessage(bag));
				});
			if (code == kErrorMethodAccessDenied)
				LogNetworkEvent(5, "Qz server, client-to-client call refused for user (" + userName + ")", VE_OK, ioSession.fConnection);
			break;
		default:
			// The right to run the method is asked again when the call is handed over, for the
			// user named to this check: the check made at the sending does not settle it for the
			// receiver.
			code = fClientCalls.HandleFetchClientCallRequest(ioRequest.GetReplyStream(), sender, [this, &ioSession, &userName](VQzServerUser* inUser, const VString& inMethod) {
				if (UserMayRunProjectMethod(inUser, inMethod))
					return true;
				LogNetworkEvent(5, "Qz server, client-to-client call not handed to user (" + userName + ")", VE_OK, ioSession.fConnection);
				return false;
			});
			break;
	}
	if (code != 0)
		ioRequest.SetReplyStatus(code);
}

// Builds the description of the server that a new client reads. The caller owns the returned
// reference and has to release it, as HandleOpenNewClient does by taking it into a counted
// pointer.
VValueBag* VQzServer::MakeServerInfoBag() const
{
	VRefPtr<VValueBag> made(new VValueBag, false);
	VValueBag& answer = *made;
	answer.SetLong8("min_client_version", sLONG8(kMinClientVersion));
	answer.SetLong8("max_client_version", sLONG8(ReleaseLineOf(kQzClientVersion)));
	// The application's build and range, omitted at 0, and its signature, omitted when empty.
	const std::pair<const char*, uint32_t> builds[] = { { "base_version", fSettings.fBaseVersion }, { "min_base_version", fSettings.fMinBaseVersion }, { "max_base_version", fSettings.fMaxBaseVersion } };
	for (const auto& [key, version] : builds) {
		if (version != 0)
			answer.SetLong8(key, sLONG8(version));
	}
	if (!fSettings.fEngineSignature.empty()) {
		VString signature;
		signature.FromUTF8(fSettings.fEngineSignature);
		answer.SetString("engine_signature", signature);
	}
	VString name;
	name.FromUTF8(fSettings.fDatabaseName);
	answer.SetString("database_name", name);
	name.FromUTF8(fSettings.fStructureFileName);
	answer.SetString("structure_file_name", name);
	VString databaseUUID;
	fSettings.fDatabaseUUID.GetString(databaseUUID);
	answer.SetString("database_uuid", databaseUUID);
	// Says whether the server has a resource store at all; whether this user may change it is told
	// later, in the reply to the login.
	answer.SetBool("is_structure_writable", fResources != nullptr);
	answer.SetTime("time", VTime::Now());
	answer.SetBool("small_endian", true);
	return made.Forget();
}

// Creates the user for a client's first connection and describes the server to it. The session has
// a user after this but no token yet, so the login gate still holds back other requests.
void VQzServer::HandleOpenNewClient(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VQzConnection& connection = *ioSession.fConnection;
	VRefPtr<VValueBag> sent(new VValueBag, false);
	VValueBag& clientBag = *sent;
	if (clientBag.ReadFromStream(&ioRequest.GetRequestStream()) != VE_OK) {
		ioRequest.SetReplyStatus(kReplyTooLarge);
		return;
	}
	VString peerText;
	VString machineText;
	clientBag.GetString("persistent_peer_id", peerText);
	clientBag.GetString("machine_name", machineText);
	std::string peerID = UTF8Of(peerText);
	LogNetworkEvent(4, "Open app, new client, persistent peer id (" + peerID + ")", VE_OK, &connection);
	int16_t refusal = 0;
	VRefPtr<VQzServerUser> user = fUsers.AddServerUser(connection.GetClientUUID(), peerID, connection.GetPeerIP(), UTF8Of(machineText), VSystem::GetCurrentTicks(), &refusal);
	if (!user) {
		if (refusal == kReplyPendingUsersFull)
			LogNetworkEvent(5, "Open app, new client, too many users waiting for their login", VE_OK, &connection);
		ioRequest.SetReplyStatus(refusal);
		return;
	}
	// Another user with the same peer id is just noted here. HandleAuthenticateClient settles the
	// collision, because until then the new client has not shown who it is, and it must not push
	// out a user at work.
	if (VRefPtr<VQzServerUser> older = fUsers.FindUserByPeerId(peerID, user.Get())) {
		LogNetworkEvent(4, "Open app, new client, persistent peer id collision, id (" + peerID + "), previous user " + TextOfUUID(older->GetUUID()), VE_OK, &connection);
		std::lock_guard<std::mutex> lock(fMutex);
		fCollisions[user.Get()] = older;
	}
	user->SetInfoBag(sent.Get());
	if (ioSession.fUser)
		Detach(*ioSession.fUser);
	ioSession.fUser = user;
	Attach(*user);

	VRefPtr<VValueBag> info(MakeServerInfoBag(), false);
	VValueBag& answer = *info;
	VString uuidText;
	user->GetUUID().GetString(uuidText);
	answer.SetString("server_user_uuid", uuidText);
	VUUID::Generate().GetString(uuidText);
	answer.SetString("dbqz_context_uuid", uuidText);
	answer.SetBool("use_ssl", connection.IsSecure());
	// Offered only when the server is set to sign on and the client's bag says it knows the
	// protocol. The user then counts as pending, and RunIdleTurn expires pending ones.
	if (fSettings.fSignOnAuthenticate && clientBag.GetBoolOrDefault("sso_protocol", false)) {
		answer.SetBool("sso_authenticate", true);
		VString principal;
		principal.FromUTF8(fSettings.fSignOnServicePrincipal);
		answer.SetString("sso_spn", principal);
		AddPendingSSOUser(*user);
	}
	if (answer.WriteToStream(&ioRequest.GetReplyStream()) != VE_OK)
		ioRequest.SetReplyStatus(kReplyTooLarge);
}

// Logs a client in by password, or joins a further process connection to a login by its resume
// secret. The token is set after the last check that can refuse, so a refused login leaves the
// session without rights. On success the reply holds the resume secret, the right to change the
// structure and the user's number.
void VQzServer::HandleAuthenticateClient(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& stream = ioRequest.GetRequestStream();
	VString taskName;
	VString userName;
	VString password;
	VUUID contextUUID(false);
	(void)stream.GetValue(taskName);
	(void)stream.GetValue(userName);
	(void)stream.GetValue(password);
	(void)stream.GetValue(contextUUID);
	// A process connection of a logged-in client carries the session's resume secret in place
	// of the password, which the client does not keep.
	VQzServerUser::ResumeSecret processSecret{};
	bool processLogin = false;
	// The rest of the body tells the two forms apart: exactly one mark byte and a secret mean a
	// process connection, another length a password login. A rest of that length with a wrong mark
	// is refused.
	if (stream.GetLastError() == VE_OK && ioRequest.GetRequestRemaining() == 1 + processSecret.size()) {
		processLogin = stream.GetByte() == kProcessLoginMark && stream.GetData(processSecret.data(), processSecret.size()) == VE_OK;
		if (!processLogin) {
			ioRequest.SetReplyStatus(-1);
			return;
		}
	}
	if (stream.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	// Sought by the client UUID and not taken from the session, because a further process
	// connection has not opened a client itself and has no user yet.
	VRefPtr<VQzServerUser> user = fUsers.FindUserByContext(ioSession.fConnection->GetClientUUID());
	if (!user) {
		ioRequest.SetReplyStatus(kReplyUnknownRequest);
		return;
	}
	std::string name = UTF8Of(userName);
	sLONG number = 0;
	if (processLogin) {
		// Only the user that logged in with its password, by its own name, on this client.
		const bool matches = user->MatchesResumeSecret(processSecret.data()) && user->GetUserName() == name && !ioSession.fIsServiceConnection;
		std::fill(processSecret.begin(), processSecret.end(), uBYTE(0));
		password.Clear();
		number = matches ? user->GetUserNumber() : 0;
		// 0 also covers a user that has no login yet, whose number cannot be lent to a process
		// connection.
		if (number == 0) {
			LogNetworkEvent(5, "Qz server, process connection refused for user (" + name + ")", VE_OK, ioSession.fConnection);
			ioRequest.SetReplyStatus(kReplyBadPassword);
			return;
		}
	} else {
		if (fSettings.fSignOnAuthenticate && !user->GetSSOInfo(nullptr, nullptr, nullptr)) {
			password.Clear();
			LogNetworkEvent(5, "Qz server, login refused: the client did not sign on", VE_OK, ioSession.fConnection);
			ioRequest.SetReplyStatus(kReplyBadPassword);
			return;
		}
		std::string secret = UTF8Of(password);
		password.Clear();
		number = fPasswords->CheckPassword(name, secret);
		std::fill(secret.begin(), secret.end(), '\0');
		if (number == 0) {
			LogNetworkEvent(5, "Qz server, login refused for user (" + name + ")", VE_OK, ioSession.fConnection);
			ioRequest.SetReplyStatus(kReplyBadPassword);
			return;
		}
	}
	// A client's connections share what belongs to the client (its processes' twins, its
	// client-to-client registration): its first login's connection names them.
	if (processLogin) {
		// If the first login came on process 3, a process connection numbered 5 gets key 3 and
		// shares its twins. Once that first connection has ended, the entry is gone and 5 becomes
		// its own key.
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fClientKeys.find(user.Get());
		ioSession.fClientKey = found != fClientKeys.end() ? found->second : ioSession.fProcessNumber;
	} else {
		std::lock_guard<std::mutex> lock(fMutex);
		fClientKeys[user.Get()] = ioSession.fProcessNumber;
		ioSession.fClientKey = ioSession.fProcessNumber;
	}
	// The client's process is served by a process of its own from now on, which the
	// connection method may refuse.
	if (fServedDatabase && !ioSession.fClientTask && !ioSession.fIsServiceConnection && !fStopping.load()) {
		VRefPtr<VSecurityToken> token(fPasswords->RetainUserToken(number), false);
		VString processName;
		processName.FromUTF8("Client task " + name + " " + std::to_string(ioSession.fProcessNumber));
		VRefPtr<VTaskParams_gereclient> task;
		int16_t status = StartClientTask(*user, *ioSession.fConnection, processName, token.Get(), ioSession.fContextUUID, ioSession, task);
		if (status != 0) {
			// The refused task ends at once; the session it names goes only after it.
			if (task) {
				task->fGoEvent.Unlock();
				(void)task->fEndedEvent.Lock();
			}
			ioSession.fRefused = true;
			LogNetworkEvent(5, "Qz server, login of user (" + name + ") refused: " + std::to_string(status), VE_OK, ioSession.fConnection);
			ioRequest.SetReplyStatus(status);
			return;
		}
		ioSession.fClientTask = task;
	}
	// A process connection joins the session its user opened (its task names stay the login's).
	if (!processLogin)
		user->OpenSession(name, number, UTF8Of(taskName));
	// From here on the login gate lets the session's requests pass, and ServeRequests allows the
	// larger bodies.
	ioSession.fToken = number;
	if (ioSession.fUser != user) {
		if (ioSession.fUser)
			Detach(*ioSession.fUser);
		ioSession.fUser = user;
		Attach(*user);
	}
	user->AddProcess(ioSession.fProcessNumber);
	// Inside TLS: what a resume of this client's connections must carry.
	const VQzServerUser::ResumeSecret& resumeSecret = user->GetResumeSecret();
	(void)ioRequest.GetReplyStream().PutData(resumeSecret.data(), resumeSecret.size());
	// Whether this user may change the structure (the resource requests that change it are
	// the designer's): the client's copy is writable only then.
	(void)ioRequest.GetReplyStream().PutByte(fResources && number == kDesignerUserNumber ? 1 : 0);
	// The user's number: the client's processes run as this user.
	(void)ioRequest.GetReplyStream().PutLong(number);
	VRefPtr<VQzServerUser> older;
	{
		// Taken out in a scope of its own, because ShutdownUserNow below takes fMutex again and
		// would deadlock inside it.
		std::lock_guard<std::mutex> lock(fMutex);
		if (auto found = fCollisions.find(user.Get()); found != fCollisions.end()) {
			older = found->second;
			fCollisions.erase(found);
		}
	}
	if (!older)
		return;
	// The same name on the same peer id is taken as one client that came back, so its earlier user
	// is shut down. With different names two people may share the machine, and neither is removed.
	if (older->GetUserName() == name) {
		ShutdownUserNow(*older);
	} else {
		LogNetworkEvent(4, "Open app, persistent peer id collision between users (" + older->GetUserName() + ") and (" + name + "): both stay", VE_OK, ioSession.fConnection);
	}
}

// Turns the session into the user's service connection, on which the server pushes messages. It
// moves the session to that user if needed, so that the attachment counts stay right.
void VQzServer::AttachServiceConnection(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VRefPtr<VQzServerUser> user = fUsers.FindUserByContext(ioSession.fConnection->GetClientUUID());
	if (!user) {
		ioRequest.SetReplyStatus(kReplyUnknownRequest);
		return;
	}
	if (ioSession.fUser != user) {
		if (ioSession.fUser)
			Detach(*ioSession.fUser);
		ioSession.fUser = user;
		Attach(*user);
	}
	// ServeRequests sees this flag after the reply has gone out, stops reading requests and goes
	// on to ServeServiceConnection.
	ioSession.fIsServiceConnection = true;
	user->SetServiceConnection(ioSession.fConnection);
	// Back from its sleep.
	user->SetSleeping(false, 0);
}

void VQzServer::LogInWithPassword(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& stream = ioRequest.GetRequestStream();
	VString userName;
	VString password;
	(void)stream.GetValue(userName);
	(void)stream.GetValue(password);
	if (stream.GetLastError() != VE_OK)
		return;
	// The converted copy of the password is overwritten as soon as it has been checked, and the
	// string it came from is cleared before that.
	std::string secret = UTF8Of(password);
	password.Clear();
	sLONG number = fPasswords->CheckPassword(UTF8Of(userName), secret);
	std::fill(secret.begin(), secret.end(), '\0');
	if (number == 0) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	// Only the token is set: no user is looked up or attached here, and no client task is started.
	ioSession.fToken = number;
}

// Adds a message to the user's outbox and, if a service connection exists, writes the box as bytes
// for that connection's thread to send. The caller does not wait for the client's socket. fMutex
// is taken here, so a caller must not hold it.
ulmo::VError VQzServer::PushMessage(VQzServerUser& inUser, const VServerMessage& inMessage)
{
	std::lock_guard<std::mutex> lock(fMutex);
	UserOutbox& outbox = fOutboxes[&inUser];
	outbox.fBox.AddMessage(inMessage);
	// Without a service connection the message stays in the box, and ServeServiceConnection sends
	// it when it starts.
	if (!inUser.GetServiceConnection())
		return VE_OK;
	VPtrStream stream;
	(void)stream.OpenWriting();
	VError error = outbox.fBox.WriteToStream(stream);
	(void)stream.CloseWriting();
	const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	outbox.fWritten.emplace_back(bytes, bytes + stream.GetDataSize());
	fOutboxChanged.notify_all();
	return error;
}

// Tells a user to leave and removes it from the user list. The caller should hold a reference of
// its own, as the callers here do, since the object is still used after the steps that may let go
// of it.
void VQzServer::ShutdownUserNow(VQzServerUser& inUser)
{
	VValueBag notice;
	notice.SetString("kind", VString("server_shutdown"));
	notice.SetBool("shutdown_now", true);
	notice.SetLong("user_count", sLONG(GetUserCount()));
	(void)PushMessage(inUser, VServerMessage(notice));
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// Set after the notice was pushed: the service loop sends what is written before it looks
		// at this flag, so the client gets the notice before its connection ends.
		fOutboxes[&inUser].fShutDown = true;
	}
	inUser.ShutDown();
	fUsers.Remove(inUser);
	fOutboxChanged.notify_all();
}

// True means the request has been refused and answered, and the handler has to return at once.
bool VQzServer::RefuseUnlessAdministrator(VQzRequestReply& ioRequest, const VQzClientSession& inSession, const char* inWhat)
{
	if (IsAdministrator(inSession.fToken))
		return false;
	LogNetworkEvent(5, std::string("Qz server, ") + inWhat + " refused: user (" + (inSession.fUser ? inSession.fUser->GetUserName() : std::string()) + ") is no administrator", VE_OK, inSession.fConnection);
	ioRequest.SetReplyStatus(kReplyAccessDenied);
	return true;
}

// Tells the journal's path, or changes the next one. Asking for the path needs no special right,
// changing it takes an administrator. The result of a change travels as 8 bytes in the reply, with
// the status left at 0.
void VQzServer::AnswerJournal(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& out = ioRequest.GetReplyStream();
	if (ioRequest.GetCode() == kRequestJournalFilePath) {
		VString path;
		sLONG state = -1;
		GetJournalFilePath(fJournalBase, path, state);
		(void)out.PutValue(path, false);
		return;
	}
	if (RefuseUnlessAdministrator(ioRequest, ioSession, "next journal file"))
		return;
	VStream& in = ioRequest.GetRequestStream();
	VString path;
	(void)in.GetValue(path);
	if (in.GetLastError() != VE_OK) {
		ioRequest.SetReplyStatus(-1);
		return;
	}
	VError result = VE_OK;
	// An empty path is the request to switch the journal off, not a bad name.
	if (path.IsEmpty()) {
		result = DisableJournal(fJournalBase);
	} else {
		std::filesystem::path file(path.ToUTF8());
		std::error_code error;
		// A relative path, or one that ends in a slash as "/data/" does, is a bad name.
		// "/data/next" passes this test but cannot be created when "/data" is no directory. The
		// error_code form keeps a failed look-up from throwing.
		if (!file.is_absolute() || !file.has_filename())
			result = VE_FILE_BAD_NAME;
		else if (!std::filesystem::is_directory(file.parent_path(), error))
			result = VE_FILE_CANNOT_CREATE;
		else
			result = SetNextJournalPath(fJournalBase, path);
	}
	(void)out.PutLong8(sLONG8(result));
}

// Answers short questions about the server's state from its own counts and clock. They read no
// data of the user, so the session is not needed.
void VQzServer::AnswerStatus(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	VStream& out = ioRequest.GetReplyStream();
	switch (ioRequest.GetCode()) {
		case kRequestUserCount:
			(void)out.PutLong(sLONG(fUsers.GetCount()));
			break;
		case kRequestProcessCount:
			(void)out.PutWord(CountUserProcesses());
			break;
		case kRequestProcessNumberByName: {
			VString name;
			(void)in.GetValue(name);
			if (in.GetLastError() != VE_OK) {
				ioRequest.SetReplyStatus(-1);
				return;
			}
			(void)out.PutWord(sWORD(FindProcessByName(name)));
			break;
		}
		case kRequestServerTime: {
			(void)out.PutValue(VTime::Now(), false);
			// The offset from UTC follows the time, in seconds: 3600 for a zone one hour ahead, so
			// a client can bring the time into its own zone.
			time_t now = ::time(nullptr);
			struct tm local {};
			(void)::localtime_r(&now, &local);
			(void)out.PutLong(sLONG(local.tm_gmtoff));
			break;
		}
		default:
			(void)in.GetLong();
			(void)out.PutLong(0);
			break;
	}
}

// Null removes the handler; resource requests are then answered as unknown, and new clients are
// told that the structure is not writable.
void VQzServer::SetResourceStore(CPseudoResDBQz* inStore)
{
	fResources = inStore ? std::make_unique<VResourceRequestHandler>(*inStore, kServerResourceContainer) : nullptr;
}

void VQzServer::PushToSessions(const VServerMessage& inMessage, const VQzServerUser* inSkip)
{
	for (const VRefPtr<VQzServerUser>& user : fUsers.GetUsers()) {
		// A client synchronises after its service connection opens: one without it misses
		// nothing it will not ask for.
		if (user.Get() != inSkip && user->GetState() == VQzServerUser::EState::kSession && user->GetServiceConnection())
			(void)PushMessage(*user, inMessage);
	}
}

void VQzServer::BroadcastResourceAction(VResourceAction& inAction, const VQzServerUser* inSkip)
{
	PushToSessions(VServerMessage(inAction), inSkip);
}

// Sends the user's boxes over its service connection until the client goes, the user is shut down
// or the server stops. It keeps the session's thread for that whole time and is the place where
// pushed messages are written to the socket.
void VQzServer::ServeServiceConnection(VQzClientSession& ioSession)
{
	VQzConnection& connection = *ioSession.fConnection;
	const VQzServerUser* user = ioSession.fUser.Get();
	{
		// Messages added before the connection came leave now, as one box.
		std::lock_guard<std::mutex> lock(fMutex);
		UserOutbox& outbox = fOutboxes[user];
		if (!outbox.fBox.GetMessages().empty()) {
			VPtrStream stream;
			(void)stream.OpenWriting();
			(void)outbox.fBox.WriteToStream(stream);
			(void)stream.CloseWriting();
			const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
			outbox.fWritten.emplace_back(bytes, bytes + stream.GetDataSize());
		}
	}
	std::unique_lock<std::mutex> lock(fMutex);
	while (!fStopping.load()) {
		// Looked up again at each turn: the lock is released in between, and Detach may erase the
		// entry then, which would leave an older reference dangling.
		UserOutbox& outbox = fOutboxes[user];
		if (!outbox.fWritten.empty()) {
			// The boxes are swapped out and written without the lock, so a slow client holds up
			// just this thread and not those that push messages.
			std::vector<std::vector<uBYTE>> boxes;
			boxes.swap(outbox.fWritten);
			lock.unlock();
			for (const std::vector<uBYTE>& box : boxes)
				if (WriteServerFrame(connection, kReplyServerMessage, box.data(), box.size()) != VE_OK)
					return;
			lock.lock();
			// Boxes may have arrived during the writing; they are sent before the shutdown flag is
			// looked at.
			continue;
		}
		if (outbox.fShutDown)
			return;
		fOutboxChanged.wait_for(lock, std::chrono::milliseconds(200));
		lock.unlock();
		// The client sends nothing more here: a read that ends tells that it went.
		uBYTE ignored = 0;
		size_t count = 1;
		VError error = connection.ReadWithTimeout(&ignored, &count, 1);
		lock.lock();
		// A timeout means the client is still there and silent, as expected; another error means
		// the connection has ended.
		if (error != VE_OK && error != VE_SRVR_TIMED_OUT)
			return;
	}
}

// Counts the sessions that use a user. Each call needs its Detach, or the user would not be let go
// when its last connection ends.
void VQzServer::Attach(VQzServerUser& inUser)
{
	std::lock_guard<std::mutex> lock(fMutex);
	++fAttached[&inUser];
}

// Takes one session off the user's count and clears what was kept for the user once the last is
// gone. With two connections, the first Detach brings 2 to 1 and leaves the outbox and design
// locks alone; the second removes them.
void VQzServer::Detach(VQzServerUser& inUser)
{
	bool last = false;
	std::set<VUUID> designLocks;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fAttached.find(&inUser);
		if (found != fAttached.end() && --found->second <= 0) {
			fAttached.erase(found);
			fOutboxes.erase(&inUser);
			fCollisions.erase(&inUser);
			if (auto locks = fUserDesignLocks.find(&inUser); locks != fUserDesignLocks.end()) {
				// Moved out so that the locks can be released below without fMutex held.
				designLocks.swap(locks->second);
				fUserDesignLocks.erase(locks);
			}
			last = true;
		}
	}
	for (const VUUID& id : designLocks)
		(void)fDesignLocks->Unlock(id);
	// Its last connection went: it leaves at the loop's next turn.
	if (last)
		fUsers.OrphanUser(inUser);
}

// Does the work that depends on time passing: sign-ons left pending, users asleep too long, the
// shutdown's steps and the report of refused addresses. It has to be called repeatedly for these
// limits to take effect.
void VQzServer::RunIdleTurn()
{
	uLONG now = VSystem::GetCurrentTicks();
	ExpirePendingSSOUsers(now);
	CheckSleepingUsers(now);
	ShutdownTick(VTime::Now().GetStamp());
	std::vector<std::string> incompatible;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (auto entry = fWatchMap.begin(); entry != fWatchMap.end();) {
			// An address refused at tick 1000 is reported at the first turn after tick 1300. Its
			// entry is erased at the same time, so one refusal gives one report.
			if (uLONG(now - entry->second) > kWatchReportTicks) {
				incompatible.push_back(entry->first);
				entry = fWatchMap.erase(entry);
			} else {
				++entry;
			}
		}
	}
	for (const std::string& ip : incompatible)
		LogNetworkEvent(4, "Incompatible client connected from " + ip + " using legacy networking code");
}

size_t VQzServer::GetWatchedAddressCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fWatchMap.size();
}
