#pragma once

// The application server: it listens over TLS, runs the handshake on each connection, reads
// its requests (bounded before and after login) and dispatches them, the login gate first.
// It keeps the users (network/users) and pushes their message boxes on their service
// connections.

#include "network/client/ClientVersions.h"
#include "network/client/ServerMessages.h"
#include "network/server/VClientToClientCalls.h"
#include "network/server/VLegacyListener.h"
#include "network/server/VPostponedConnections.h"
#include "network/server/VQzServerConnectionHandler.h"
#include "network/server/VShutdownAgent.h"
#include "network/users/VQzServerUser.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "platform/base/VSyncEvent.h"
#include "platform/wire/net/VServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CDBQzBaseContext;
class CDBQzDatabase;
class VDatabaseStartupParameters;
class VQzDatabase_application_impl;
class DBQzRequestEntry;
class VQzUserLockManager;
class IRequestLogger;
class CPseudoResDBQz;
class VQzConnection;
class VQzRequestReply;
class VQzDatabase;
class VQzTask;
class VResourceAction;
class VSecurityToken;
class VServerTwin;
class VResourceRequestHandler;
class VSpecialFolders;
namespace ulmo {
class VTLSServerIdentity;
}

// Reply codes of the dispatcher.
constexpr int16_t kReplyUnknownRequest = -50;
constexpr int16_t kReplyNotLoggedIn = -54;
constexpr int16_t kReplyBadPassword = -9978;
constexpr int16_t kReplyTooLarge = -108;
constexpr int16_t kReplyUnknownUser = 1515;

// Request codes served here.
enum : int16_t {
	kRequestOpenNewClient = 13,
	kRequestAuthenticateClient = 14,
	kRequestServiceConnection = 15,
	kRequestLogInWithPassword = 20,
	kRequestUserCount = 40,
	kRequestProcessCount = 41,
	kRequestNextJournalFile = 46,
	kRequestBackupNow = 47,
	kRequestBackupSettings = 48,
	kRequestStoreBackupSettings = 49,
	kRequestLastRestore = 50,
	kRequestJournalFilePath = 51,
	kRequestNoOperation = 52,
	kRequestShutdown = 91,
	kRequestCancelShutdown = 94,
	kRequestProcessNumberByName = 67,
	kRequestFlushCache = 72,
	kRequestServerTime = 73,
	kRequestMonitorUpdate = 84,
	kRequestMonitor = 85,
	kRequestSemaphore = 88,
	kRequestStructureUpdateCheck = 89,
	kRequestReserved95 = 95,
	kRequestPostponeAndWait = 97,
	kRequestPostponeAndSleep = 98,
	kRequestSignOnStep = 99,
};
constexpr int16_t kFirstEngineRequest = 10000;
constexpr int16_t kLastEngineRequest = 19999;
// The folder kind of the client upgrade, the one 54 and 58 may ask for before login.
constexpr int32_t kUpgradeFolderKind = 16;

// Checks a user name and password: the user's number (1 and up), or 0 for a refusal.
class IServerPasswords {
public:
	virtual ulmo::sLONG CheckPassword(const std::string& inUserName, const std::string& inPassword) = 0;
	// The security token of a user CheckPassword accepted (retained), under which the server
	// runs that user's methods; null when the users are not the structure's (then no method
	// runs as anyone).
	virtual VSecurityToken* RetainUserToken(ulmo::sLONG /*inUser*/) { return nullptr; }

protected:
	~IServerPasswords() = default;
};

struct VQzServerSettings {
	std::string fListenIP = "127.0.0.1";
	uint16_t fPort = 19813;
	std::string fDatabaseName;
	// The structure's name and identity, told to each client with the answer to its opening.
	std::string fStructureFileName;
	ulmo::VUUID fDatabaseUUID{ false };
	// The largest request body after login.
	uint32_t fMaxBody = 256u * 1024 * 1024;
	size_t fMaxSessions = 512;
	// How long a user may sleep before it is dropped and its processes end.
	ulmo::uLONG fMaxSleepSeconds = 172800;
	// The served data file: a swap asked by a client names another file of its folder.
	std::string fDataFilePath;
	// Single sign-on: each client must authenticate by the negotiate handshake (requests 99)
	// toward this service principal before its login is accepted. The keys are the GSS-API
	// library's (KRB5_KTNAME or the system's keytab).
	bool fSignOnAuthenticate = false;
	std::string fSignOnServicePrincipal;
	// The served application's build ("BuildCurrentVers") and the range of client builds it
	// works with, and its signature ("BuildHardLink"); 0 and empty for an application not
	// built for its clients, which every client of a fitting version opens.
	uint32_t fBaseVersion = 0;
	uint32_t fMinBaseVersion = 0;
	uint32_t fMaxBaseVersion = 0;
	std::string fEngineSignature;
};

// The server's shutdown progress as its operator would see it.
struct VShutdownProgress {
	bool fShown = false;
	std::string fText;
	ulmo::sLONG8 fShutdownTime = 0;
	size_t fUserCount = 0;
};

class VQzServer;
struct VQzClientSession;

// A client's process on the server: a language process that runs the connection methods of
// the database ("onServerOpenConnection", whose non-zero result refuses the client, and
// "onServerCloseConnection") and executes the requests of its connection one after the other.
// The connection handler waits beside it until it ends.
class VTaskParams_gereclient final : public ulmo::IRefCountable {
public:
	VTaskParams_gereclient(VQzServer& inServer, VQzServerUser& inUser, VQzConnection& inConnection, VSecurityToken* inToken, VQzClientSession& inSession);
	~VTaskParams_gereclient() override;

	VQzConnection* const fConnection;
	VQzServer& fServer;
	const ulmo::VRefPtr<VQzServerUser> fUser;
	VSecurityToken* const fToken; // retained
	VQzClientSession& fSession;
	// Unlocked by the task once the connection method ran.
	ulmo::VSyncEvent fReadyEvent;
	// The task waits for it before it executes requests: the reply to the login leaves first.
	ulmo::VSyncEvent fGoEvent;
	// Unlocked when the task ended, its closing method run.
	ulmo::VSyncEvent fEndedEvent;
	// 0, or -10515 when the connection method refused the client.
	std::atomic<int16_t> fStatus{ 0 };
	std::atomic<ulmo::VTask*> fTask{ nullptr };
	// Under the server's fMutex: the server's stop gave up on a task that had not started.
	bool fAbandoned = false;
};

// The connection method refused the client.
constexpr int16_t kReplyClientRefused = -10515;

// What the server knows of one connection while it serves it.
struct VQzClientSession {
	VQzConnection* fConnection = nullptr;
	ulmo::VRefPtr<VQzServerUser> fUser;
	// The user's number once a login on this connection succeeded; 0 before.
	ulmo::sLONG fToken = 0;
	bool fIsServiceConnection = false;
	// The server process's number, which it keeps across its client's sleeps.
	ulmo::sLONG fProcessNumber = 0;
	// The process as the request log names it.
	ulmo::VUUID fContextUUID{ false };
	// The connection a resume handed over, kept while the process serves it.
	ulmo::VRefPtr<VQzConnection> fResumed;
	// The client task that executes the requests once the login opened the session.
	ulmo::VRefPtr<VTaskParams_gereclient> fClientTask;
	// The connection method refused the client: the connection closes after the reply.
	bool fRefused = false;
	// What the client's connections share (its twins, its client-to-client registration) is
	// named by the process number of its first login's connection; 0 before a login.
	ulmo::sLONG fClientKey = 0;
};

inline ulmo::sLONG ClientKeyOf(const VQzClientSession& inSession)
{
	return inSession.fClientKey != 0 ? inSession.fClientKey : inSession.fProcessNumber;
}

class VQzServer final : public ulmo::IRefCountable {
public:
	// A server made before the application it serves opens: the listening address, port and
	// session cap of inSettings are kept; the rest comes with SetServedApplication.
	VQzServer(const VQzServerSettings& inSettings, ulmo::IAcceptFilter* inFilter);
	VQzServer(const VQzServerSettings& inSettings, ulmo::VTLSServerIdentity& inIdentity, IServerPasswords& inPasswords, ulmo::IAcceptFilter* inFilter);
	~VQzServer() override;

	// The opened application's part of the settings (its name, identity, data file, builds,
	// sign-on, limits) and the users' passwords (the caller keeps them while the server runs),
	// given before Start; the listening address, port and session cap stay those the server
	// was made with.
	void SetServedApplication(const VQzServerSettings& inSettings, IServerPasswords& inPasswords);
	// The certificate chain and private key (PEM texts) connections are made secure with,
	// kept and made the server's TLS identity: VE_SRVR_CERTIFICATE_FAILED, the identity
	// unchanged, when they do not load or do not match.
	[[nodiscard]] ulmo::VError SetTLSMaterial(const std::string& inCertificate, const std::string& inKey);
	const std::string& GetCertificate() const { return fCertificate; }
	// VE_INVALID_PARAMETER before the served application and the TLS material are given.
	[[nodiscard]] ulmo::VError Start();
	// Opens the application to serve from the start-up parameters and keeps it (the served
	// database): false without parameters or a structure file, while one is open, or when it
	// did not open. outOpenStatus is the opening's status. The process that opened it closes it.
	bool OpenServedDatabase(VDatabaseStartupParameters* inParameters, ulmo::sWORD& outOpenStatus);
	VQzDatabase_application_impl* GetOpenedDatabase() const { return fOpenedDatabase.get(); }
	void CloseServedDatabase();
	// True from the start of the server's process until its loop ended and the application
	// closed: the program waits on it before it makes the next server.
	bool IsRunning() const { return fRunning.load(); }
	void SetRunning(bool inRunning) { fRunning.store(inRunning); }
	// Stops listening, ends the client tasks, releases the pools, stops the network server
	// and detaches the pending users; Start serves again.
	void Stop();
	bool IsStopping() const { return fStopping.load(); }
	// The network server stops, unless a user sleeps (its client comes back to it); the
	// pending users are released either way.
	void StopNetworkServer();
	// The server lets go of its worker pool (the network server still running keeps it until
	// it stops); the next Start makes another.
	void ReleaseNetworkPools();
	std::weak_ptr<ulmo::VWorkerPool> GetWorkerPool() const { return fWorkerPool; }
	bool IsNetworkServerRunning() const { return fServer.IsStarted(); }
	// Asks every language process but the caller's, and those inSpared keeps, to end, yields
	// once and counts one detach: observers of the users see the change.
	void FinishProcesses(const std::function<bool(const VQzTask&)>& inSpared = nullptr);
	ulmo::sLONG GetDetachCount() const { return fUsers.GetDetachCount(); }

	// The incoming queue: the accepted connections the server loop has not taken yet, oldest
	// first (each retained by the queue).
	void QueueIncomingConnection(VQzConnection& inConnection);
	// The oldest queued connection, out of the queue; null when it is empty.
	ulmo::VRefPtr<VQzConnection> PopIncomingConnection();
	// Every queued connection of that client UUID leaves the queue, closed: their count.
	size_t RemoveQueuedConnection(const ulmo::VUUID& inClientUUID);
	bool HasQueuedConnections() const;
	// The server loop's accept step: the next queued connection gets its handshake and its
	// first request on a thread of the pool (a silent peer holds no other client). True when
	// it took one, and the loop takes the next at once.
	bool AcceptNextClient();
	uint16_t GetPort() const { return fLegacy ? fLegacy->GetPort() : fServer.GetPort(); }

	// Whether the request may be served: every code with a login, before it only 13, 14, 20
	// and 99, 54 and 58 for the client upgrade's folder, 15 for a logged-in user's connection.
	bool PassesLoginGate(const VQzRequestReply& inRequest, const VQzClientSession& inSession) const;
	// The reply code it set (0 when a handler ran and set none); the reply is sent.
	int16_t HandleRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// The engine's requests, run in the requesting process's twin on the engine base.
	bool ForwardEngineRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	bool DispatchRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);

	// Adds a message to the user's box and writes the box to its service connection.
	ulmo::VError PushMessage(VQzServerUser& inUser, const VServerMessage& inMessage);
	// Ends the user: a box with "kind" "server_shutdown", "shutdown_now" true and the
	// "user_count", then it is gone.
	void ShutdownUserNow(VQzServerUser& inUser);
	// The message to every logged-in user with a service connection but the one to skip.
	void PushToSessions(const VServerMessage& inMessage, const VQzServerUser* inSkip);
	// The action to every user with a service connection but the one to skip.
	void BroadcastResourceAction(VResourceAction& inAction, const VQzServerUser* inSkip);

	// The structure's store the resource requests serve (the caller keeps it open while the
	// server runs); without one they are unknown requests.
	void SetResourceStore(CPseudoResDBQz* inStore);
	// The special folders requests 54 and 58 serve (the caller keeps them while the server
	// runs); without them those requests are unknown.
	void SetSpecialFolders(VSpecialFolders* inFolders) { fFolders = inFolders; }
	// The served data's engine base, whose journal requests 46 and 51 name (the caller keeps
	// it open while the server runs).
	void SetJournalBase(CDBQzDatabase* inBase) { fJournalBase = inBase; }
	// The served data's engine base, on which the engine's requests run in the twins of the
	// clients' processes (the caller keeps it open while the server runs); without one they
	// are unknown requests.
	void SetEngineBase(CDBQzDatabase* inBase);
	// The application whose methods the clients' processes run on the server (request 66);
	// without one none runs.
	void SetServedDatabase(VQzDatabase* inDatabase) { fServedDatabase = inDatabase; }
	// The twins of the clients' processes open now.
	size_t CountEngineTwins() const;
	// The served database's local manager of the design locks requests 86 and 87 ask (the
	// caller keeps it while the server runs); without one they are unknown requests. A user's
	// locks are given back when it ends.
	void SetDesignLockManager(VQzUserLockManager* inManager) { fDesignLocks = inManager; }
	// Where each request served is logged while the log runs (the caller keeps it).
	void SetRequestLogger(IRequestLogger* inLogger) { fRequestLogger = inLogger; }
	// The user numbers of the administrators: the designer and the administrator.
	static bool IsAdministrator(ulmo::sLONG inUserNumber) { return inUserNumber == 1 || inUserNumber == 2; }

	VQzServerUserManager& GetUsers() { return fUsers; }
	std::string GetSessionsJSON() const { return fUsers.GetSessionsJSON(); }
	// The sessions' JSON with "listening" and, while a shutdown runs, "shutdown":
	// {"text","shutdown_time_ms","user_count"}.
	std::string GetStatusJSON() const;
	// The application's turn beside the server loop: sleeping users checked, the shutdown's
	// tick, old watch-map entries logged.
	void RunIdleTurn();
	size_t GetWatchedAddressCount() const;
	VPostponedConnections& GetPostponed() { return fPostponed; }

	// Shutdown (server side, see VShutdownAgent). Times are VTime stamps in milliseconds. A
	// delay of 0 or less: when the users have left; of exactly 1: the sleeping users go first.
	void RequestShutdownIn(ulmo::sLONG inDelaySeconds, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const ulmo::VUUID& inLastUser,
		ulmo::sLONG8 inNow);
	void RequestShutdownWhenAlone(std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const ulmo::VUUID& inLastUser, ulmo::sLONG8 inNow);
	// Stops listening and installs the first agent, whose notice goes out at once.
	void RequestShutdown(ulmo::sLONG8 inShutdownTime, std::optional<std::string> inMessage, std::optional<std::string> inClientMessage, std::optional<VServerRestart> inRestart, const ulmo::VUUID& inLastUser,
		ulmo::sLONG8 inNow);
	// Shuts down, then opens the data file again (or the one inMakeDataFile gives once the
	// database has closed): after inDelaySeconds when given, else once the users have left.
	// Nothing without a data file.
	void RequestRestart(std::optional<ulmo::sLONG> inDelaySeconds, std::optional<std::string> inMessage, std::function<std::string()> inMakeDataFile = nullptr);
	// The same, reopening on inNewDataFile, which must be another file of the data file's
	// folder (false, nothing done, otherwise).
	bool RequestSwapDataFiles(std::optional<ulmo::sLONG> inDelaySeconds, const std::string& inNewDataFile, std::optional<std::string> inMessage, const ulmo::VUUID& inLastUser = ulmo::VUUID(false));
	// A cancel taken at the next tick; the server listens again when asked.
	void RequestCancelShutdown(bool inRestartListening);
	// One step of the current agent, from the server loop.
	void ShutdownTick(ulmo::sLONG8 inNow);
	ulmo::VRefPtr<VShutdownAgent> GetShutdownAgent() const;
	// True once, with what follows, when the schedule ended.
	bool TakeFinishedShutdown(std::optional<VServerRestart>& outRestart);
	VShutdownProgress GetShutdownProgress() const;
	bool IsListening() const { return fLegacy ? fLegacy->IsListening() : fListening.load(); }
	// Whether new clients are taken, switched by an administrator and by a shutdown: the open
	// sessions go on meanwhile, and the clients that have a user (a sleeping one coming back,
	// another connection of a logged-in one) still connect.
	void StopListening()
	{
		if (fLegacy)
			fLegacy->StopListening();
		else
			fListening.store(false);
	}
	[[nodiscard]] ulmo::VError StartListening();

	// What the agent asks of the server.
	size_t GetUserCount() const;
	size_t CountSleepingUsers() const;
	bool IsOnlyUser(const ulmo::VUUID& inUserUUID) const;
	void BroadcastBag(const ulmo::VValueBag& inBag);
	void DropSleepingUsers();
	void KillOtherUsersProcesses(const ulmo::VUUID& inLastUser);
	void ShowShutdownProgress(const std::string& inText, ulmo::sLONG8 inShutdownTime, size_t inUserCount);
	void CloseShutdownProgress();
	void FinishShutdown(const std::optional<VServerRestart>& inRestart);
	void SetMaxSleepSeconds(ulmo::uLONG inSeconds) { fSettings.fMaxSleepSeconds = inSeconds; }
	uint64_t GetRequestCount() const { return fRequestCount.load(); }

	// The client task of a session whose login succeeded, started from the main task: 0 once
	// it ran the connection method, -10515 when that refused the client, -108 when no process
	// started. On 0 and -10515 outTask is the task's, whose fGoEvent the caller unlocks once
	// the reply has left.
	int16_t StartClientTask(VQzServerUser& inUser, VQzConnection& inConnection, const ulmo::VString& inName, VSecurityToken* inToken, const ulmo::VUUID& inProcessUUID, VQzClientSession& ioSession,
		ulmo::VRefPtr<VTaskParams_gereclient>& outTask);
	static void RunClientTaskEntry(VQzTask* inProcess, ulmo::IRefCountable* inParameters);
	void RunClientTask(VQzTask* inProcess, VTaskParams_gereclient& inParameters);
	// Reads one request of the connection while the task executes its messages, and executes
	// it: 0, or the network error that ends the connection (-108 for a body above the cap).
	int16_t ExecuteNextRequest(VQzTask* inProcess, VQzConnection& inConnection, VQzClientSession& ioSession, ulmo::sLONG inTimeoutMs);
	size_t CountClientTasks() const;
	// The entry of a method process started on the server for a client (request 65): the
	// process is the method processes' special user's while its worker runs the method; a
	// method that ends in an error is told to the requesting user (may be null) as
	// "method_execution_error" with "method_id" and "error_code".
	void RunServerMethodTask(VQzTask* inProcess, ulmo::IRefCountable* inParameters, VQzServerUser* inRequester, ulmo::sLONG inMethodID);

private:
	// Runs database method 5 or 7 of a client task with the user's number, the process's
	// connection number and 0; the method's result.
	ulmo::sLONG RunConnectionMethod(VQzTask* inProcess, ulmo::sLONG inSlot, VTaskParams_gereclient& inParameters);
	// The connection handler's part once a client task serves the session.
	void ServeThroughClientTask(VQzClientSession& ioSession);
	// Ends the client tasks' waits and waits for their end, executing the caller's turn.
	void EndClientTasks();

	// The server loop's thread: each turn it waits for the incoming queue (at most 200 ms),
	// takes each connection queued, orphans the pending users past their time and detaches the
	// orphans.
	void RunServerLoop();
	// What the accept step runs for one connection: the UUID exchange (a refusal closes it), a
	// resume handed to its waiting process, or the new connection served.
	void ServeAcceptedConnection(VQzConnection& inConnection);
	// A connection whose client is known (past the handshake, or a session of the older
	// transport): its requests until it ends. Its first request must come within 30 s when its
	// client has a user, 3 s otherwise, and one without a user is refused while the server
	// does not listen.
	void ServeNewConnection(VQzConnection& inConnection);
	void ServeRequests(VQzClientSession& ioSession, ulmo::sLONG inFirstTimeoutMs);
	// To the system's event log: the connection is closed.
	void LogFirstRequestFailure(int16_t inError, VQzConnection& inConnection);
	void ServeServiceConnection(VQzClientSession& ioSession);
	void Refuse(VQzConnection& inConnection);
	// A connection the handshake marked as a resume: handed to the process that waits for it
	// when it carries the user's resume secret.
	void ResumeConnection(VQzConnection& inConnection);
	// 97 and 98: the reply first, then the connection waits for its client to come back.
	void HandlePostpone(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// Users asleep longer than allowed are dropped and their waiting processes end.
	void CheckSleepingUsers(ulmo::uLONG inNowTick);
	void EndSession(VQzClientSession& ioSession);
	void LogRequest(const VQzRequestReply& inRequest, const VQzClientSession& inSession, ulmo::sLONG inDurationMs);
	// 91 and 94, an administrator's only.
	void HandleShutdownRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// Requests 86 and 87: design locks asked of the served database's manager for the user.
	void HandleDesignLockRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	void HandleDesignUnlockRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// Request 88: the clients' global semaphores, held by their server processes.
	void HandleSemaphoreRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	void HandleCancelShutdown(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	bool IsInDataFolder(const std::string& inPath) const;
	// True, with the refusal logged and set on the reply, for a user who is no administrator.
	bool RefuseUnlessAdministrator(VQzRequestReply& ioRequest, const VQzClientSession& inSession, const char* inWhat);
	void Attach(VQzServerUser& inUser);
	// A session leaves its user; the last one orphans it.
	void Detach(VQzServerUser& inUser);
	// Request 99: one step of the user's sign-on handshake; once it ends the user leaves the
	// users in negotiation, with what it authenticated recorded.
	void HandleSSOCompletion(VQzRequestReply& ioRequest, VQzClientSession& ioSession);

public:
	// The users told to sign on are kept while their client reconnects for each step, at most
	// kPendingUserLifeTicks.
	void AddPendingSSOUser(VQzServerUser& inUser);
	// False when the user was not waiting.
	bool RemovePendingSSOUser(VQzServerUser& inUser);
	void ExpirePendingSSOUsers(ulmo::uLONG inNowTick);
	size_t GetPendingSSOUserCount() const;

private:

	// What the answer to an opening tells every client of the served application (a new bag).
	ulmo::VValueBag* MakeServerInfoBag() const;
	void HandleOpenNewClient(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	void HandleAuthenticateClient(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	void AttachServiceConnection(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	void LogInWithPassword(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	bool ServeResourceRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// 21 to 39: the sets and named selections of the client process whose twin UUID leads
	// the body, kept beside its twin.
	void ServeNamedSetRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// 66: a method of the served database run in the twin's server process; 65: one started
	// from there in a process of its own.
	void ServeExecuteOnServerRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// What the server keeps beside the twin, made at its first request.
	VServerTwin& TwinOf(ulmo::VRefPtr<ulmo::IRefCountable>& ioAttachment, CDBQzBaseContext& inEngine, const VQzClientSession& inSession);
	// 46 (an administrator's only) and 51: the next journal file, the journal file.
	void AnswerJournal(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// 47 to 50 over the served database's backup module: a backup now, its settings read and
	// stored (an administrator's only), the last restore.
	void AnswerBackup(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	bool IsRefusingBackups() const;
	// 40, 41, 67, 73 and 95: counts, a process's number, the server's time.
	void AnswerStatus(VQzRequestReply& ioRequest);
	// 74 to 78: client-to-client calls, a method run only when both the caller's user and
	// the target's may run it.
	void ServeClientCallRequest(VQzRequestReply& ioRequest, VQzClientSession& ioSession);
	// A project method of the served database (no compiler method) whose owner group takes
	// the user; false without a served database.
	bool UserMayRunProjectMethod(const VQzServerUser* inUser, const ulmo::VString& inMethod);

	struct UserOutbox {
		VServerMessageBox fBox;
		std::vector<std::vector<ulmo::uBYTE>> fWritten;
		bool fShutDown = false;
	};

	VQzServerSettings fSettings;
	ulmo::VRefPtr<ulmo::VTLSServerIdentity> fIdentity;
	// The PEM texts of fIdentity, when SetTLSMaterial gave it.
	std::string fCertificate;
	std::string fPrivateKey;
	// Made at the first Start, shared with the network server.
	std::shared_ptr<ulmo::VWorkerPool> fWorkerPool;
	IServerPasswords* fPasswords = nullptr;
	std::atomic<bool> fRunning{ false };
	const ulmo::VRefPtr<VQzServerConnectionHandlerFactory> fHandlerFactory;
	ulmo::VServer fServer;
	// The incoming queue, under its own lock.
	mutable std::mutex fIncomingMutex;
	std::condition_variable fIncomingChanged;
	std::deque<ulmo::VRefPtr<VQzConnection>> fIncoming;
	std::thread fServerLoop;
	// Listening on the older transport, in place of fServer, when the process uses that layer.
	std::unique_ptr<VLegacyListener> fLegacy;
	VQzServerUserManager fUsers;
	std::unique_ptr<VResourceRequestHandler> fResources;
	VSpecialFolders* fFolders = nullptr;
	CDBQzDatabase* fJournalBase = nullptr;
	std::unique_ptr<DBQzRequestEntry> fEngine;
	VQzDatabase* fServedDatabase = nullptr;
	// The application OpenServedDatabase opened.
	std::unique_ptr<VQzDatabase_application_impl> fOpenedDatabase;
	ulmo::VRefPtr<VQzSemaphoreList> fSemaphores{ new VQzSemaphoreList, false };
	VClientToClientRegistry fClientCalls;
	VQzUserLockManager* fDesignLocks = nullptr;
	// The design locks each user holds, under fMutex.
	std::map<const VQzServerUser*, std::set<ulmo::VUUID>> fUserDesignLocks;
	IRequestLogger* fRequestLogger = nullptr;
	mutable std::mutex fMutex;
	std::condition_variable fOutboxChanged;
	std::map<const VQzServerUser*, UserOutbox> fOutboxes;
	std::map<const VQzServerUser*, int> fAttached;
	// A new user whose peer id another user has: the older one, shut down only when the new
	// one logs in as the same user name.
	std::map<const VQzServerUser*, ulmo::VRefPtr<VQzServerUser>> fCollisions;
	// Under fMutex: each logged-in user's client key (VQzClientSession::fClientKey).
	std::map<const VQzServerUser*, ulmo::sLONG> fClientKeys;
	// The users whose sign-on runs, with the tick they were told to sign on.
	std::map<const VQzServerUser*, std::pair<ulmo::VRefPtr<VQzServerUser>, ulmo::uLONG>> fPendingSSO;
	// A handshake's state takes one step at a time, whatever its client sends at once.
	std::mutex fSignOnMutex;
	std::map<std::string, ulmo::uLONG> fWatchMap;
	VPostponedConnections fPostponed;
	// Under fShutdownMutex: the current agent, the cancel flags, the progress and the end.
	mutable std::recursive_mutex fShutdownMutex;
	ulmo::VRefPtr<VShutdownAgent> fShutdownAgent;
	bool fCancelShutdown = false;
	bool fRestartListening = false;
	VShutdownProgress fProgress;
	bool fShutdownFinished = false;
	std::optional<VServerRestart> fFinishedRestart;
	std::atomic<ulmo::sLONG> fNextProcessNumber{ 1 };
	std::atomic<uint64_t> fRequestCount{ 0 };
	std::atomic<bool> fStopping{ false };
	// New clients are taken (the default layer; the older transport's listener keeps its own).
	std::atomic<bool> fListening{ false };
	// The client tasks running, under fMutex.
	std::set<VTaskParams_gereclient*> fClientTasks;
};
