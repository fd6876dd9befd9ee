#include "network/users/VQzServerUser.h"

#include "network/client/NetworkTexts.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VString.h"
#include "platform/base/VSystem.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "platform/base/VTime.h"
#include "platform/wire/negotiate/VNegotiate.h"
#include "runtime/tasks/VQzTask.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

using namespace ulmo;

namespace {

const char* StateName(VQzServerUser::EState inState)
{
	switch (inState) {
		case VQzServerUser::EState::kPending:
			return "pending";
		case VQzServerUser::EState::kSession:
			return "session";
		case VQzServerUser::EState::kShutDown:
			return "shut_down";
	}
	return "pending";
}

} // namespace

VQzServerUser::VQzServerUser(const VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, uLONG inCreatedTick)
	: fUUID(VUUID::Generate())
	, fClientUUID(inClientUUID)
	, fPeerID(inPeerID)
	, fPeerIP(inPeerIP)
	, fMachineName(inMachineName)
	, fCreatedTick(inCreatedTick)
{}

VQzServerUser::~VQzServerUser()
{
	DeleteNegotiateState(fNegotiate);
}

VNegotiateInternalState* VQzServerUser::GetNegotiateState()
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (!fNegotiate)
		fNegotiate = NewNegotiateServer();
	return fNegotiate;
}

void VQzServerUser::SetSSOInfo(const std::string& inLogin, const std::string& inDomain, bool inKerberos)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fSignedOn = true;
	fSignOnLogin = inLogin;
	fSignOnDomain = inDomain;
	fSignOnKerberos = inKerberos;
}

bool VQzServerUser::GetSSOInfo(std::string* outLogin, std::string* outDomain, bool* outKerberos) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (outLogin)
		*outLogin = fSignOnLogin;
	if (outDomain)
		*outDomain = fSignOnDomain;
	if (outKerberos)
		*outKerberos = fSignOnKerberos;
	return fSignedOn;
}

VQzServerUser::EState VQzServerUser::GetState() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fState;
}

std::string VQzServerUser::GetUserName() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUserName;
}

sLONG VQzServerUser::GetUserNumber() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUserNumber;
}

sLONG8 VQzServerUser::GetLoginMillisecondsSince1970() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fLoginMilliseconds;
}

void VQzServerUser::OpenSession(const std::string& inUserName, sLONG inUserNumber, const std::string& inTaskName)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fState == EState::kShutDown)
		return;
	if (fState != EState::kSession)
		fLoginMilliseconds = VTime::Now().GetMillisecondsSince1970();
	fState = EState::kSession;
	if (!fHasResumeSecret)
		fHasResumeSecret = ::RAND_bytes(fResumeSecret.data(), int(fResumeSecret.size())) == 1;
	fUserName = inUserName;
	fUserNumber = inUserNumber;
	fTaskNames.push_back(inTaskName);
}

void VQzServerUser::ShutDown()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fState = EState::kShutDown;
}

void VQzServerUser::SetServiceConnection(VQzConnection* inConnection)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fServiceConnection = VRefPtr<VQzConnection>(inConnection);
}

VRefPtr<VQzConnection> VQzServerUser::GetServiceConnection() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fServiceConnection;
}

std::vector<std::string> VQzServerUser::GetTaskNames() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fTaskNames;
}

bool VQzServerUser::MatchesResumeSecret(const uBYTE* inSecret) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fHasResumeSecret && fState == EState::kSession && ::CRYPTO_memcmp(fResumeSecret.data(), inSecret, fResumeSecret.size()) == 0;
}

void VQzServerUser::SetSleeping(bool inSleeping, uLONG inNowTick)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fSleeping = inSleeping;
	fSleepTick = inNowTick;
}

bool VQzServerUser::IsSleeping() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fSleeping;
}

uLONG VQzServerUser::GetSleepTick() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fSleepTick;
}

void VQzServerUser::AddProcess(sLONG inNumber)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fProcesses.push_back(inNumber);
}

void VQzServerUser::RemoveProcess(sLONG inNumber)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fProcesses.erase(std::remove(fProcesses.begin(), fProcesses.end(), inNumber), fProcesses.end());
}

std::vector<sLONG> VQzServerUser::GetProcesses() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fProcesses;
}

void VQzServerUser::AddLanguageProcess(sLONG inNumber, const std::string& inName)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fLanguageProcesses.emplace_back(inNumber, inName);
}

void VQzServerUser::RemoveLanguageProcess(sLONG inNumber)
{
	std::lock_guard<std::mutex> lock(fMutex);
	std::erase_if(fLanguageProcesses, [inNumber](const auto& inEntry) { return inEntry.first == inNumber; });
}

std::vector<std::pair<sLONG, std::string>> VQzServerUser::GetLanguageProcesses() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// A process started for the user ends on its own: it is listed while it lives.
	std::erase_if(fLanguageProcesses, [](const auto& inEntry) { return !VRefPtr<VQzTask>(FindProcessByNumber(inEntry.first), false); });
	return fLanguageProcesses;
}

VRefPtr<VQzServerUser> VQzServerUserManager::AddServerUser(const VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, uLONG inNowTick)
{
	std::lock_guard<std::mutex> lock(fMutex);
	size_t pending = size_t(std::count_if(fUsers.begin(), fUsers.end(), [](const VRefPtr<VQzServerUser>& inUser) { return inUser->GetState() == VQzServerUser::EState::kPending; }));
	if (pending >= kMaxPendingUsers)
		return nullptr;
	VRefPtr<VQzServerUser> user(new VQzServerUser(inClientUUID, inPeerID, inPeerIP, inMachineName, inNowTick), false);
	fUsers.push_back(user);
	user->SetServerNumber(++fNextUserId);
	return user;
}

VQzServerUser* VQzServerUserManager::GetSpecialUser(sLONG inContext, sLONG inListId, sLONG inIndex)
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (const VRefPtr<VQzServerUser>& user : fSpecialUsers)
		if (user->GetClientContext() == inContext)
			return user.Get();
	VString name;
	(void)GetListStringOrId(inListId, inIndex, name);
	VString host;
	VSystem::GetHostName(host);
	VRefPtr<VQzServerUser> user(new VQzServerUser(VUUID(false), std::string(), std::string(), host.ToUTF8(), VSystem::GetCurrentTicks()), false);
	user->SetClientContext(inContext);
	user->OpenSession(name.ToUTF8(), 0, std::string());
	fSpecialUsers.push_back(user);
	++fNextUserId;
	return user.Get();
}

sLONG VQzServerUserManager::GetNextUserId() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fNextUserId;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByContext(const VUUID& inClientUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (user->GetClientUUID() == inClientUUID && user->GetState() != VQzServerUser::EState::kShutDown)
			return user;
	return nullptr;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByUUID(const VUUID& inUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (user->GetUUID() == inUUID)
			return user;
	return nullptr;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByPeerId(const std::string& inPeerID, const VQzServerUser* inExcept) const
{
	if (inPeerID.empty() || inPeerID.compare(0, 11, "LocalClient") == 0)
		return nullptr;
	std::lock_guard<std::mutex> lock(fMutex);
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (user.Get() != inExcept && user->GetPersistentPeerID() == inPeerID && user->GetState() != VQzServerUser::EState::kShutDown)
			return user;
	return nullptr;
}

void VQzServerUserManager::Remove(const VQzServerUser& inUser)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fUsers.erase(std::remove_if(fUsers.begin(), fUsers.end(), [&](const VRefPtr<VQzServerUser>& inKept) { return inKept.Get() == &inUser; }), fUsers.end());
}

size_t VQzServerUserManager::PurgePendingUsers(uLONG inNowTick)
{
	std::lock_guard<std::mutex> lock(fMutex);
	size_t before = fUsers.size();
	fUsers.erase(std::remove_if(fUsers.begin(), fUsers.end(),
					 [&](const VRefPtr<VQzServerUser>& inUser) { return inUser->GetState() == VQzServerUser::EState::kPending && uLONG(inNowTick - inUser->GetCreatedTick()) > kPendingUserLifeTicks; }),
		fUsers.end());
	return before - fUsers.size();
}

size_t VQzServerUserManager::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUsers.size();
}

size_t VQzServerUserManager::GetPendingCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return size_t(std::count_if(fUsers.begin(), fUsers.end(), [](const VRefPtr<VQzServerUser>& inUser) { return inUser->GetState() == VQzServerUser::EState::kPending; }));
}

std::string VQzServerUserManager::GetSessionsJSON() const
{
	nlohmann::json users = nlohmann::json::array();
	size_t pending = 0;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (const VRefPtr<VQzServerUser>& user : fUsers) {
			VQzServerUser::EState state = user->GetState();
			pending += state == VQzServerUser::EState::kPending;
			nlohmann::json entry = { { "uuid", TextOfUUID(user->GetUUID()) }, { "name", user->GetUserName() }, { "peer_ip", user->GetHostIP() },
				{ "persistent_peer_id", user->GetPersistentPeerID() }, { "machine", user->GetMachineName() }, { "state", user->IsSleeping() ? "sleeping" : StateName(state) },
				{ "tasks", user->GetTaskNames() }, { "processes", user->GetProcesses() } };
			nlohmann::json languageProcesses = nlohmann::json::array();
			for (const auto& [number, name] : user->GetLanguageProcesses())
				languageProcesses.push_back({ { "number", number }, { "name", name } });
			entry["language_processes"] = std::move(languageProcesses);
			std::string login;
			std::string domain;
			if (user->GetSSOInfo(&login, &domain, nullptr))
				entry["sign_on"] = domain.empty() ? login : login + "@" + domain;
			users.push_back(std::move(entry));
		}
	}
	nlohmann::json special = nlohmann::json::array();
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (const VRefPtr<VQzServerUser>& user : fSpecialUsers) {
			nlohmann::json processes = nlohmann::json::array();
			for (const auto& [number, name] : user->GetLanguageProcesses())
				processes.push_back({ { "number", number }, { "name", name } });
			special.push_back({ { "uuid", TextOfUUID(user->GetUUID()) }, { "name", user->GetUserName() }, { "context", user->GetClientContext() }, { "language_processes", std::move(processes) } });
		}
	}
	nlohmann::json sessions = { { "users", users }, { "count", users.size() }, { "pending", pending } };
	if (!special.empty())
		sessions["special_users"] = std::move(special);
	return sessions.dump();
}

std::vector<VRefPtr<VQzServerUser>> VQzServerUserManager::GetUsers() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUsers;
}
