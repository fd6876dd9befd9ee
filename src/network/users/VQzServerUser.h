#pragma once

// The server's users: one per client that sent its opening request, found by the client UUID
// of its connections (its end point), its own UUID or its persistent peer id. A user is
// pending until it logs in; a pending user older than 30 seconds is dropped, and there are
// never more pending users than the cap.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "network/client/WireFrames.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class VQzConnection;
namespace ulmo {
class INegotiateRequest;
class VNegotiateInternalState;
}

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
	// The language processes the server runs for the user's processes (their methods run on
	// the server), by number with their names.
	void AddLanguageProcess(ulmo::sLONG inNumber, const std::string& inName);
	void RemoveLanguageProcess(ulmo::sLONG inNumber);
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
	ulmo::sLONG fUserNumber = 0;
	ulmo::sLONG8 fLoginMilliseconds = 0;
	std::vector<std::string> fTaskNames;
	ulmo::VRefPtr<VQzConnection> fServiceConnection;
	ResumeSecret fResumeSecret{};
	bool fHasResumeSecret = false;
	bool fSleeping = false;
	ulmo::uLONG fSleepTick = 0;
	std::vector<ulmo::sLONG> fProcesses;
	mutable std::vector<std::pair<ulmo::sLONG, std::string>> fLanguageProcesses;
	ulmo::VNegotiateInternalState* fNegotiate = nullptr;
	bool fSignedOn = false;
	std::string fSignOnLogin;
	std::string fSignOnDomain;
	bool fSignOnKerberos = false;
};

constexpr size_t kMaxPendingUsers = 256;
// The special user of the method processes the server starts for its clients.
constexpr ulmo::sLONG kMethodProcessesContext = -5;
// Ticks of 1/60 s.
constexpr ulmo::uLONG kPendingUserLifeTicks = 30 * 60;

class VQzServerUserManager {
public:
	// A new pending user; null when the pending users are at their cap.
	ulmo::VRefPtr<VQzServerUser> AddServerUser(const ulmo::VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, ulmo::uLONG inNowTick);
	ulmo::VRefPtr<VQzServerUser> FindUserByContext(const ulmo::VUUID& inClientUUID) const;
	ulmo::VRefPtr<VQzServerUser> FindUserByUUID(const ulmo::VUUID& inUUID) const;
	// A user other than inExcept with the persistent peer id (never for an empty one or one
	// beginning "LocalClient").
	ulmo::VRefPtr<VQzServerUser> FindUserByPeerId(const std::string& inPeerID, const VQzServerUser* inExcept) const;
	void Remove(const VQzServerUser& inUser);
	// Drops the pending users created more than kPendingUserLifeTicks before inNowTick: their
	// count.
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
	ulmo::sLONG fNextUserId = 0;
};
