#pragma once

// The server's users: one per client that sent its opening request, found by the client UUID
// of its connections (its end point), its own UUID or its persistent peer id. A new user waits
// in the pending users until its first process or its login; one still there after 30 seconds
// is orphaned, and there are never more pending users than the cap. An orphaned user (its
// last process or its last connection gone) waits in the detach list for the server loop's
// next turn, which detaches it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/base/VTask.h"
#include "network/client/WireFrames.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class VQzConnection;
class VQzServerUser;
class VQzServerUserManager;
namespace ulmo {
class INegotiateRequest;
class VValueBag;
class VNegotiateInternalState;
class VTask;
}

// One client process on the server: up to two tasks (the first and the second of the
// process: its language process and the engine task paired with it), the user it belongs to
// and the process UUID. Each task slot keeps the language process's number and name.
class VQzServerTaskInfo : public ulmo::IRefCountable {
public:
	VQzServerTaskInfo(VQzServerUser& inUser, const ulmo::VUUID& inProcessUUID);
	VQzServerTaskInfo(const VQzServerTaskInfo&) = delete;
	VQzServerTaskInfo& operator=(const VQzServerTaskInfo&) = delete;

	VQzServerUser& GetUser() const { return *fUser; }
	const ulmo::VUUID& GetProcessUUID() const { return fProcessUUID; }
	ulmo::VTask* GetTask(bool inSecond) const;
	std::vector<std::pair<ulmo::sLONG, std::string>> GetLanguageProcesses() const;

private:
	friend class VQzServerUserManager;
	friend class VQzServerUser;
	struct Slot {
		// Retained: no other task takes its address while it is registered.
		ulmo::VRefPtr<ulmo::VTask> fTask;
		ulmo::sLONG fNumber = 0;
		std::string fName;
	};
	mutable std::mutex fMutex;
	// Retained: a user stays while one of its processes is registered.
	ulmo::VRefPtr<VQzServerUser> fUser;
	const ulmo::VUUID fProcessUUID;
	std::array<Slot, 2> fSlots;
};

class VQzServerUser : public ulmo::IRefCountable {
public:
	enum class EState { kPending, kSession, kShutDown };

	VQzServerUser(const ulmo::VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, ulmo::uLONG inCreatedTick);
	~VQzServerUser() override;
	VQzServerUser(const VQzServerUser&) = delete;
	VQzServerUser& operator=(const VQzServerUser&) = delete;

	const ulmo::VUUID& GetUUID() const { return fUUID; }
	const ulmo::VUUID& GetClientUUID() const { return fClientUUID; }
	const std::string& GetPersistentPeerID() const { return fPeerID; }
	const std::string& GetHostIP() const { return fPeerIP; }
	const std::string& GetMachineName() const { return fMachineName; }
	ulmo::uLONG GetCreatedTick() const { return fCreatedTick; }
	// 0 for a client's user; a special user's context (kMethodProcessesContext) otherwise.
	ulmo::sLONG GetClientContext() const { return fClientContext; }
	void SetClientContext(ulmo::sLONG inContext) { fClientContext = inContext; }
	// The number the server gave the user when it came (1 and up, in order of arrival).
	ulmo::sLONG GetServerNumber() const { return fServerNumber; }
	void SetServerNumber(ulmo::sLONG inNumber) { fServerNumber = inNumber; }

	EState GetState() const;
	std::string GetUserName() const;
	// What the client told of itself when it opened ("host_name", "host_type", "user_name"…),
	// kept as sent; null before.
	void SetInfoBag(ulmo::VValueBag* inBag);
	ulmo::VRefPtr<ulmo::VValueBag> GetInfoBag() const;
	// The client's operating-system user ("user_name" of the information bag); empty when the
	// client did not send one.
	std::string GetSessionName() const;
	// "host_type" of the information bag; 1 when missing.
	ulmo::sLONG GetMachineType() const;
	// When the session opened; the null time before.
	ulmo::sLONG8 GetLoginMillisecondsSince1970() const;
	ulmo::sLONG GetUserNumber() const;
	// The session opens for the user name checked by the password file.
	void OpenSession(const std::string& inUserName, ulmo::sLONG inUserNumber, const std::string& inTaskName);
	void ShutDown();

	// The connection that pushed messages go to (the service connection), retained.
	void SetServiceConnection(VQzConnection* inConnection);
	ulmo::VRefPtr<VQzConnection> GetServiceConnection() const;
	std::vector<std::string> GetTaskNames() const;

	// The secret a resumed connection must carry, made by the login: whoever learns only the
	// connection's UUID cannot take the session over.
	using ResumeSecret = std::array<ulmo::uBYTE, kResumeSecretSize>;
	const ResumeSecret& GetResumeSecret() const { return fResumeSecret; }
	// Compared in constant time; never true before a login.
	bool MatchesResumeSecret(const ulmo::uBYTE* inSecret) const;

	// Set by a postpone for sleep, cleared when the service connection comes back.
	void SetSleeping(bool inSleeping, ulmo::uLONG inNowTick);
	bool IsSleeping() const;
	ulmo::uLONG GetSleepTick() const;

	// The numbers of the server processes that serve the user's connections.
	void AddProcess(ulmo::sLONG inNumber);
	void RemoveProcess(ulmo::sLONG inNumber);
	std::vector<ulmo::sLONG> GetProcesses() const;
	// The language processes the server runs for the user (their methods run on the server):
	// each task is registered under the UUID of the client process it serves, as that
	// process's first or second task, with the language process's number and name. The last
	// task unregistered tells the registry.
	void RegisterTask(const ulmo::VUUID& inProcessUUID, ulmo::VTask* inTask, bool inSecond, ulmo::sLONG inNumber, const std::string& inName);
	void UnregisterTask(ulmo::VTask* inTask);
	// The process's task becomes the user's main task when it has none, then is registered
	// under a process UUID of its own.
	void AttachProcess(ulmo::VTask* inTask, ulmo::sLONG inNumber, const std::string& inName);
	ulmo::VTask* GetMainTask() const;
	size_t GetTaskInfoCount() const;
	// The number and name of every language process registered for the user, by number.
	std::vector<std::pair<ulmo::sLONG, std::string>> GetLanguageProcesses() const;

	// The server's side of the user's sign-on handshake, made at the first call (null when the
	// GSS-API library is missing), deleted with the user. One task steps it at a time.
	ulmo::VNegotiateInternalState* GetNegotiateState();
	// What a completed handshake authenticated: the client's account name, its realm and
	// whether Kerberos carried it.
	void SetSSOInfo(const std::string& inLogin, const std::string& inDomain, bool inKerberos);
	// False before a handshake completed; the outs (any may be null) are filled.
	bool GetSSOInfo(std::string* outLogin, std::string* outDomain, bool* outKerberos) const;

private:
	mutable std::mutex fMutex;
	ulmo::VUUID fUUID;
	ulmo::VUUID fClientUUID;
	std::string fPeerID;
	std::string fPeerIP;
	std::string fMachineName;
	ulmo::uLONG fCreatedTick;
	ulmo::sLONG fServerNumber = 0;
	ulmo::sLONG fClientContext = 0;
	EState fState = EState::kPending;
	std::string fUserName;
	ulmo::VRefPtr<ulmo::VValueBag> fInfoBag;
	ulmo::sLONG fUserNumber = 0;
	ulmo::sLONG8 fLoginMilliseconds = 0;
	std::vector<std::string> fTaskNames;
	ulmo::VRefPtr<VQzConnection> fServiceConnection;
	ResumeSecret fResumeSecret{};
	bool fHasResumeSecret = false;
	bool fSleeping = false;
	ulmo::uLONG fSleepTick = 0;
	std::vector<ulmo::sLONG> fProcesses;
	friend class VQzServerUserManager;
	VQzServerUserManager* fRegistry = nullptr;
	ulmo::VTask* fMainTask = nullptr;
	size_t fTaskInfoCount = 0;
	ulmo::VNegotiateInternalState* fNegotiate = nullptr;
	bool fSignedOn = false;
	std::string fSignOnLogin;
	std::string fSignOnDomain;
	bool fSignOnKerberos = false;
};

constexpr size_t kMaxPendingUsers = 256;
// The special user of the method processes the server starts for its clients.
constexpr ulmo::sLONG kMethodProcessesContext = -5;
// Its name: this string of this list.
constexpr ulmo::sLONG kMethodProcessesUserList = 218;
constexpr ulmo::sLONG kMethodProcessesUserIndex = 1;
// Ticks of 1/60 s.
constexpr ulmo::uLONG kPendingUserLifeTicks = 30 * 60;

// A second user for a client context that has one.
constexpr int16_t kReplyUserExists = -50;
constexpr int16_t kReplyPendingUsersFull = -108;

class VQzServerUserManager {
public:
	// A new user, in the pending users. Null when the client context has a user still after
	// the detach list was detached and 100 ms passed (*outError -50), or when the pending
	// users are at their cap (-108).
	ulmo::VRefPtr<VQzServerUser> AddServerUser(const ulmo::VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, ulmo::uLONG inNowTick,
		int16_t* outError = nullptr);
	// False when the user was not pending.
	bool RemovePendingUser(const VQzServerUser& inUser);
	// The user goes at the next DetachPendingUsers (a special user never does).
	void OrphanUser(VQzServerUser& inUser);
	// Detaches every user of the detach list (DetachUser) and empties it: their count.
	size_t DetachPendingUsers();
	// Out of the users, counted; the server's own detach work first (SetDetachWork). A user
	// not in the list is left alone.
	void DetachUser(VQzServerUser& inUser);
	// What the server does for each user it detaches, before it leaves the list.
	void SetDetachWork(std::function<void(VQzServerUser&)> inWork);
	size_t GetDetachListCount() const;
	ulmo::VRefPtr<VQzServerUser> FindUserByContext(const ulmo::VUUID& inClientUUID) const;
	ulmo::VRefPtr<VQzServerUser> FindUserByUUID(const ulmo::VUUID& inUUID) const;
	// A user other than inExcept with the persistent peer id (never for an empty one or one
	// beginning "LocalClient").
	ulmo::VRefPtr<VQzServerUser> FindUserByPeerId(const std::string& inPeerID, const VQzServerUser* inExcept) const;
	void Remove(const VQzServerUser& inUser);
	// Orphans the pending users created more than kPendingUserLifeTicks before inNowTick:
	// their count.
	size_t PurgePendingUsers(ulmo::uLONG inNowTick);
	size_t GetCount() const;
	size_t GetPendingCount() const;
	// The last number given to a user.
	ulmo::sLONG GetNextUserId() const;
	// The special user of the context, made at the first call with string inIndex of list
	// inListId as its name and this machine as its host; no client finds it, and it counts
	// among no client's users. No reference is added for the caller.
	VQzServerUser* GetSpecialUser(ulmo::sLONG inContext, ulmo::sLONG inListId, ulmo::sLONG inIndex);
	std::vector<ulmo::VRefPtr<VQzServerUser>> GetUsers() const;
	// The special user of the method processes started for clients (list 218, string 1).
	VQzServerUser* GetMethodProcessUser();
	// The method process's task is attached to that user: its user.
	VQzServerUser* AttachToMethodProcessUser(ulmo::VTask* inTask, ulmo::sLONG inNumber, const std::string& inName);
	// The last number given to a user (a new user gets it plus one).
	ulmo::sLONG GetLastUserID() const { return GetNextUserId(); }
	// Empties outUUIDs, then appends the UUID of every user in list order, or of those whose
	// number is above inSinceNumber when it is not 0.
	void CollectUserUUIDs(std::vector<ulmo::VUUID>& outUUIDs, ulmo::sLONG inSinceNumber) const;
	void GetUserUUIDsSince(ulmo::sLONG inSinceNumber, std::vector<ulmo::VUUID>& outUUIDs) const { CollectUserUUIDs(outUUIDs, inSinceNumber); }
	// Users removed so far, and the ends of the server's processes.
	ulmo::sLONG GetDetachCount() const;
	void CountDetach();
	// The pending users leave that list (still users until detached): their count.
	size_t ReleasePendingUsers();

	// The process registry: the task map (task to its process's info) and the process map
	// (process UUID to info).
	// Enters the info under each task it has and under its UUID, replacing older entries; its
	// user is pending no more.
	void RegisterTaskInfo(VQzServerTaskInfo& inInfo);
	// Puts inTask in the info's first free slot, or takes it out of the info (inDetach); an
	// info without a task leaves the process map.
	void UpdateTaskInfo(VQzServerTaskInfo& inInfo, ulmo::VTask* inTask, bool inDetach, ulmo::sLONG inNumber = 0, const std::string& inName = std::string());
	// The user's last process unregistered: it has no main task any more and is orphaned.
	void OnLastTaskUnregistered(VQzServerUser& inUser);
	ulmo::VRefPtr<VQzServerUser> FindUserByTask(const ulmo::VTask* inTask) const;
	ulmo::VRefPtr<VQzServerUser> FindServerUserOfTask(const ulmo::VTask* inTask) const { return FindUserByTask(inTask); }
	ulmo::VRefPtr<VQzServerUser> FindUserByProcessUUID(const ulmo::VUUID& inProcessUUID) const;
	ulmo::VRefPtr<VQzServerTaskInfo> FindTaskInfoByTask(const ulmo::VTask* inTask) const;
	ulmo::VRefPtr<VQzServerTaskInfo> FindTaskInfoByUUID(const ulmo::VUUID& inProcessUUID) const;
	// The first task of the process, or its second.
	ulmo::VTask* FindProcessTask(const ulmo::VUUID& inProcessUUID, bool inSecond) const;
	// The other task of the process that holds inTask; null when it has none.
	ulmo::VTask* FindTwinTask(const ulmo::VTask* inTask) const;
	ulmo::VTask* GetPairedTask(const ulmo::VTask* inTask) const { return FindTwinTask(inTask); }
	// The infos registered for the user; a task that ended without unregistering (a method
	// process started for the user ends on its own) leaves the registry first.
	std::vector<ulmo::VRefPtr<VQzServerTaskInfo>> GetTaskInfosOf(const VQzServerUser& inUser) const;

	// {"users":[{"uuid","name","peer_ip","persistent_peer_id","machine","state","tasks":[...],
	// "processes":[N...], and once a sign-on authenticated it "sign_on":"LOGIN@DOMAIN"}...],
	// "count":N,"pending":N}; the pending users are listed too, with an empty name; a sleeping
	// user's state is "sleeping". The special users made so far follow as "special_users"
	// [{"uuid","name","context","language_processes"}...].
	std::string GetSessionsJSON() const;

private:
	mutable std::mutex fMutex;
	std::vector<ulmo::VRefPtr<VQzServerUser>> fUsers;
	std::vector<ulmo::VRefPtr<VQzServerUser>> fSpecialUsers;
	std::vector<ulmo::VRefPtr<VQzServerUser>> fPendingUsers;
	std::vector<ulmo::VRefPtr<VQzServerUser>> fDetachList;
	std::function<void(VQzServerUser&)> fDetachWork;
	ulmo::sLONG fNextUserId = 0;
	ulmo::sLONG fDetachCount = 0;
	std::unordered_map<const ulmo::VTask*, ulmo::VRefPtr<VQzServerTaskInfo>> fTaskMap;
	std::map<ulmo::VUUID, ulmo::VRefPtr<VQzServerTaskInfo>> fProcessMap;

	// Under fMutex.
	// The users waiting for their first process or their login (retained by the list); each
	// at most once.
	void AddPendingUser(VQzServerUser& inUser);
	void DetachTaskLocked(VQzServerTaskInfo& inInfo, ulmo::VTask* inTask);
	void PurgeEndedTasksLocked();
	void OrphanUserLocked(VQzServerUser& inUser);
	ulmo::VRefPtr<VQzServerUser> FindUserByContextLocked(const ulmo::VUUID& inClientUUID) const;
};
