/*
 * Keeps the server's users and the registry that ties running tasks to client processes and those
 * to users. AddServerUser puts a user in the user list and the pending list; its first registered
 * task or its login takes it off the pending list. When a client's user loses its last task it
 * goes to the detach list, which DetachPendingUsers empties. Locks nest in one order: the
 * registry's fMutex, then a task info's, then a user's. A user's method therefore copies fRegistry
 * under its own lock and releases that lock before it calls the registry.
 */
#include "network/users/VQzServerUser.h"

#include "network/client/NetworkLog.h"
#include "network/client/NetworkTexts.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VString.h"
#include "platform/base/VSystem.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/negotiate/VNegotiate.h"
#include "runtime/tasks/VQzTask.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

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
	// Reached only by a value outside the three states.
	return "pending";
}

} // namespace

// The user starts pending and without a registry. Until fRegistry is set, RegisterTask and
// UnregisterTask do nothing and GetLanguageProcesses is empty.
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
	// Pointers handed out by GetNegotiateState end here, so whoever steps the handshake has to
	// keep a reference to the user.
	DeleteNegotiateState(fNegotiate);
}

VNegotiateInternalState* VQzServerUser::GetNegotiateState()
{
	std::lock_guard<std::mutex> lock(fMutex);
	// When no state could be made the field stays null, and the next call tries again.
	if (!fNegotiate)
		fNegotiate = NewNegotiateServer();
	return fNegotiate;
}

void VQzServerUser::SetSSOInfo(const std::string& inLogin, const std::string& inDomain, bool inKerberos)
{
	// The flag and the three values change under one lock, so GetSSOInfo cannot return the login
	// of one handshake with the domain of another.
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
	VQzServerUserManager* registry = nullptr;
	std::unique_lock<std::mutex> lock(fMutex);
	// Shutting down is final: a login that arrives afterwards changes neither the name nor the
	// state.
	if (fState == EState::kShutDown)
		return;
	// Only the first opening sets the login time. A further login on an open session replaces the
	// name and number and adds its task name, but keeps the time.
	if (fState != EState::kSession)
		fLoginMilliseconds = VTime::Now().GetMillisecondsSince1970();
	fState = EState::kSession;
	// The secret is drawn once and kept through later logins, so a client that already holds it
	// can still resume. If RAND_bytes fails the flag stays false, no secret matches, and the next
	// login tries again.
	if (!fHasResumeSecret)
		fHasResumeSecret = ::RAND_bytes(fResumeSecret.data(), int(fResumeSecret.size())) == 1;
	fUserName = inUserName;
	fUserNumber = inUserNumber;
	fTaskNames.push_back(inTaskName);
	registry = fRegistry;
	// RemovePendingUser takes the registry's lock, and the registry takes user locks while it
	// holds its own. Keeping this lock across the call could deadlock.
	lock.unlock();
	// Logged in: it waits for nothing more.
	if (registry)
		(void)registry->RemovePendingUser(*this);
}

void VQzServerUser::ShutDown()
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Only the state changes. The user stays listed until it is detached or removed, but lookups
	// by client UUID and by peer id pass it over and its resume secret no longer matches.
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
	// inSecret must point to at least kResumeSecretSize bytes, because the comparison reads the
	// full length. The flag and the state come first, so an array that was not filled is not
	// compared.
	return fHasResumeSecret && fState == EState::kSession && ::CRYPTO_memcmp(fResumeSecret.data(), inSecret, fResumeSecret.size()) == 0;
}

void VQzServerUser::SetInfoBag(VValueBag* inBag)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fInfoBag = VRefPtr<VValueBag>(inBag);
}

VRefPtr<VValueBag> VQzServerUser::GetInfoBag() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fInfoBag;
}

std::string VQzServerUser::GetSessionName() const
{
	// The bag comes back retained, so it can be read without the lock even if SetInfoBag replaces
	// it meanwhile.
	VRefPtr<VValueBag> bag = GetInfoBag();
	VString name;
	if (bag)
		bag->GetString("user_name", name);
	return name.ToUTF8();
}

sLONG VQzServerUser::GetMachineType() const
{
	VRefPtr<VValueBag> bag = GetInfoBag();
	sLONG type = 1;
	// Set again on failure, so the default does not depend on what a failed GetLong leaves in
	// type.
	if (bag && !bag->GetLong("host_type", type))
		type = 1;
	return type;
}

void VQzServerUser::SetSleeping(bool inSleeping, uLONG inNowTick)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fSleeping = inSleeping;
	// Waking stamps the tick too, so it marks the last change in either direction and tells the
	// start of a sleep only while fSleeping is true.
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
	// Takes out every entry with the number, since AddProcess does not look for duplicates: {3, 5,
	// 3} becomes {5} after one call with 3. An absent number changes nothing.
	fProcesses.erase(std::remove(fProcesses.begin(), fProcesses.end(), inNumber), fProcesses.end());
}

std::vector<sLONG> VQzServerUser::GetProcesses() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fProcesses;
}

VQzServerTaskInfo::VQzServerTaskInfo(VQzServerUser& inUser, const VUUID& inProcessUUID)
	: fUser(&inUser)
	, fProcessUUID(inProcessUUID)
{}

VTask* VQzServerTaskInfo::GetTask(bool inSecond) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// The caller gets no reference of its own: the slot's reference keeps the task alive only
	// while it stays registered.
	return fSlots[inSecond ? 1 : 0].fTask.Get();
}

std::vector<std::pair<sLONG, std::string>> VQzServerTaskInfo::GetLanguageProcesses() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	std::vector<std::pair<sLONG, std::string>> processes;
	// A slot whose number is 0 or less holds a task that is not reported as a language process.
	for (const Slot& slot : fSlots)
		if (slot.fTask && slot.fNumber > 0)
			processes.emplace_back(slot.fNumber, slot.fName);
	return processes;
}

void VQzServerUser::RegisterTask(const VUUID& inProcessUUID, VTask* inTask, bool inSecond, sLONG inNumber, const std::string& inName)
{
	VQzServerUserManager* registry = nullptr;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		registry = fRegistry;
	}
	if (!registry || !inTask)
		return;
	VRefPtr<VQzServerTaskInfo> info = registry->FindTaskInfoByUUID(inProcessUUID);
	// The UUID is registered for another user. This user gets a new info, and RegisterTaskInfo
	// then empties the older one, which can orphan that other user.
	if (info && &info->GetUser() != this)
		info = nullptr;
	if (!info) {
		info = VRefPtr<VQzServerTaskInfo>(new VQzServerTaskInfo(*this, inProcessUUID), false);
		{
			// The slot is filled before the info is registered, because RegisterTaskInfo enters
			// only the tasks it finds in the slots.
			std::lock_guard<std::mutex> lock(info->fMutex);
			info->fSlots[inSecond ? 1 : 0] = { VRefPtr<VTask>(inTask), inNumber, inName };
		}
		registry->RegisterTaskInfo(*info);
		return;
	}
	// inSecond has no say for an info that exists already: UpdateTaskInfo picks the slot by which
	// one is free.
	registry->UpdateTaskInfo(*info, inTask, false, inNumber, inName);
}

void VQzServerUser::UnregisterTask(VTask* inTask)
{
	VQzServerUserManager* registry = nullptr;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		registry = fRegistry;
	}
	if (!registry || !inTask)
		return;
	VRefPtr<VQzServerTaskInfo> info = registry->FindTaskInfoByTask(inTask);
	// A task registered for another user is left where it is.
	if (info && &info->GetUser() == this)
		registry->UpdateTaskInfo(*info, inTask, true);
}

void VQzServerUser::AttachProcess(VTask* inTask, sLONG inNumber, const std::string& inName)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// The first task attached stays the main one however many follow, until
		// OnLastTaskUnregistered clears it.
		if (!fMainTask)
			fMainTask = inTask;
	}
	// A fresh UUID gives each attached process its own info, so each adds 1 to fTaskInfoCount.
	RegisterTask(VUUID::Generate(), inTask, false, inNumber, inName);
}

VTask* VQzServerUser::GetMainTask() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fMainTask;
}

size_t VQzServerUser::GetTaskInfoCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fTaskInfoCount;
}

std::vector<std::pair<sLONG, std::string>> VQzServerUser::GetLanguageProcesses() const
{
	VQzServerUserManager* registry = nullptr;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		registry = fRegistry;
	}
	std::vector<std::pair<sLONG, std::string>> processes;
	if (!registry)
		return processes;
	// GetTaskInfosOf first drops tasks that have ended, so even this const call can change the
	// registry and orphan the user.
	for (const VRefPtr<VQzServerTaskInfo>& info : registry->GetTaskInfosOf(*this))
		for (auto& entry : info->GetLanguageProcesses())
			processes.push_back(std::move(entry));
	// The process map is ordered by UUID, so the pairs are sorted here by number and, for equal
	// numbers, by name.
	std::sort(processes.begin(), processes.end());
	return processes;
}

void VQzServerUserManager::RegisterTaskInfo(VQzServerTaskInfo& inInfo)
{
	VQzServerUser& user = inInfo.GetUser();
	std::lock_guard<std::mutex> lock(fMutex);
	VRefPtr<VQzServerTaskInfo> info(&inInfo);
	// Decides whether the user's count goes up: registering the same info again must not count it
	// twice. A different info found under the UUID loses both its tasks, which lowers the count of
	// its own user.
	bool isNew = true;
	if (auto found = fProcessMap.find(inInfo.GetProcessUUID()); found != fProcessMap.end()) {
		isNew = found->second.Get() != &inInfo;
		if (isNew)
			DetachTaskLocked(*found->second, nullptr);
	}
	{
		std::lock_guard<std::mutex> infoLock(inInfo.fMutex);
		for (const VQzServerTaskInfo::Slot& slot : inInfo.fSlots)
			if (slot.fTask) {
				// The task may still be entered for another info, which has to give it up. The
				// test against inInfo also matters for locking: DetachTaskLocked locks the info it
				// is given, and the mutex of inInfo is already held here.
				if (auto older = fTaskMap.find(slot.fTask.Get()); older != fTaskMap.end() && older->second.Get() != &inInfo)
					DetachTaskLocked(*older->second, slot.fTask.Get());
				fTaskMap[slot.fTask.Get()] = info;
			}
	}
	fProcessMap[inInfo.GetProcessUUID()] = info;
	// Infos are counted, not tasks: a process with two tasks adds 1.
	if (isNew) {
		std::lock_guard<std::mutex> userLock(user.fMutex);
		++user.fTaskInfoCount;
	}
	// Its first process came.
	fPendingUsers.erase(std::remove_if(fPendingUsers.begin(), fPendingUsers.end(), [&](const VRefPtr<VQzServerUser>& inPending) { return inPending.Get() == &user; }), fPendingUsers.end());
}

void VQzServerUserManager::UpdateTaskInfo(VQzServerTaskInfo& inInfo, VTask* inTask, bool inDetach, sLONG inNumber, const std::string& inName)
{
	if (!inTask)
		return;
	std::unique_lock<std::mutex> lock(fMutex);
	VRefPtr<VQzServerTaskInfo> keep(&inInfo);
	if (inDetach) {
		LogNetworkEvent(4, "Qz server, update task info, detach, task id (" + std::to_string(inNumber) + "), user (" + inInfo.GetUser().GetUserName() + ")");
		DetachTaskLocked(inInfo, inTask);
		return;
	}
	std::string text = "Qz server, update task info, attach, task id (" + std::to_string(inNumber) + ")";
	// A task belongs to one info at a time. Taking it from its previous info may leave that one
	// empty and orphan its user.
	if (auto previous = fTaskMap.find(inTask); previous != fTaskMap.end() && previous->second.Get() != &inInfo) {
		text += ", previous task info user (" + previous->second->GetUser().GetUserName() + "), ip (" + previous->second->GetUser().GetHostIP() + ")";
		DetachTaskLocked(*previous->second, inTask);
	}
	LogNetworkEvent(4, text);
	{
		std::lock_guard<std::mutex> infoLock(inInfo.fMutex);
		// The first slot is preferred: with both free the task becomes the process's first, and
		// with the first taken it goes to the second.
		VQzServerTaskInfo::Slot& slot = !inInfo.fSlots[0].fTask ? inInfo.fSlots[0] : inInfo.fSlots[1];
		slot = { VRefPtr<VTask>(inTask), inNumber, inName };
	}
	fTaskMap[inTask] = keep;
	// RegisterTask looks the info up and calls here under separate locks. If its last task left in
	// between, the info is out of the process map and no longer counted, so both are restored.
	if (fProcessMap.find(inInfo.GetProcessUUID()) == fProcessMap.end()) {
		fProcessMap[inInfo.GetProcessUUID()] = keep;
		std::lock_guard<std::mutex> userLock(inInfo.GetUser().fMutex);
		++inInfo.GetUser().fTaskInfoCount;
	}
}

void VQzServerUserManager::DetachTaskLocked(VQzServerTaskInfo& inInfo, VTask* inTask)
{
	// The map entries erased below may hold the last references to the info, which is still used
	// after that.
	VRefPtr<VQzServerTaskInfo> keep(&inInfo);
	bool empty = false;
	{
		std::lock_guard<std::mutex> infoLock(inInfo.fMutex);
		// A null inTask empties both slots; otherwise only the slot that holds inTask is cleared.
		for (VQzServerTaskInfo::Slot& slot : inInfo.fSlots)
			if (slot.fTask && (!inTask || slot.fTask.Get() == inTask)) {
				// An entry that already points to another info is that info's own and stays.
				if (auto mapped = fTaskMap.find(slot.fTask.Get()); mapped != fTaskMap.end() && mapped->second.Get() == &inInfo)
					fTaskMap.erase(mapped);
				slot = {};
			}
		empty = !inInfo.fSlots[0].fTask && !inInfo.fSlots[1].fTask;
	}
	if (!empty)
		return;
	auto entry = fProcessMap.find(inInfo.GetProcessUUID());
	// The UUID may have no entry, or one for another info. The count then stays as it is, so
	// detaching from an info that is already out does not lower it twice.
	if (entry == fProcessMap.end() || entry->second.Get() != &inInfo)
		return;
	fProcessMap.erase(entry);
	VQzServerUser& user = inInfo.GetUser();
	size_t left = 0;
	{
		// The lock ends with this block because OnLastTaskUnregistered takes it again. With two
		// processes, the first to go brings the count from 2 to 1 and nothing follows; the second
		// brings it to 0 and the user is orphaned.
		std::lock_guard<std::mutex> userLock(user.fMutex);
		if (user.fTaskInfoCount > 0)
			--user.fTaskInfoCount;
		left = user.fTaskInfoCount;
	}
	if (left == 0)
		OnLastTaskUnregistered(user);
}

// The caller must hold the registry's fMutex, since the detach list is changed without locking
// here.
void VQzServerUserManager::OnLastTaskUnregistered(VQzServerUser& inUser)
{
	{
		std::lock_guard<std::mutex> userLock(inUser.fMutex);
		inUser.fMainTask = nullptr;
	}
	// A special user outlives its processes. Its main task is cleared all the same, so the next
	// process attached becomes the main one.
	if (inUser.GetClientContext() != 0)
		return;
	LogNetworkEvent(4, "Qz server, last task unregistered, user orphaned, user (" + inUser.GetUserName() + "), ip (" + inUser.GetHostIP() + ")");
	OrphanUserLocked(inUser);
}

void VQzServerUserManager::OrphanUserLocked(VQzServerUser& inUser)
{
	if (inUser.GetClientContext() != 0)
		return;
	// Listed at most once, so DetachPendingUsers counts the user once. It also remains in fUsers
	// until it is detached.
	for (const VRefPtr<VQzServerUser>& user : fDetachList)
		if (user.Get() == &inUser)
			return;
	fDetachList.emplace_back(&inUser);
}

void VQzServerUserManager::OrphanUser(VQzServerUser& inUser)
{
	std::lock_guard<std::mutex> lock(fMutex);
	OrphanUserLocked(inUser);
}

void VQzServerUserManager::AddPendingUser(VQzServerUser& inUser)
{
	for (const VRefPtr<VQzServerUser>& user : fPendingUsers)
		if (user.Get() == &inUser)
			return;
	fPendingUsers.emplace_back(&inUser);
}

bool VQzServerUserManager::RemovePendingUser(const VQzServerUser& inUser)
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = std::find_if(fPendingUsers.begin(), fPendingUsers.end(), [&](const VRefPtr<VQzServerUser>& inPending) { return inPending.Get() == &inUser; });
	if (found == fPendingUsers.end())
		return false;
	fPendingUsers.erase(found);
	return true;
}

void VQzServerUserManager::SetDetachWork(std::function<void(VQzServerUser&)> inWork)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fDetachWork = std::move(inWork);
}

size_t VQzServerUserManager::GetDetachListCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fDetachList.size();
}

size_t VQzServerUserManager::DetachPendingUsers()
{
	// The list is swapped out under the lock and walked without it, because DetachUser takes the
	// same lock. Users orphaned meanwhile go to the emptied list and wait for the next call.
	std::vector<VRefPtr<VQzServerUser>> orphans;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		orphans.swap(fDetachList);
	}
	for (const VRefPtr<VQzServerUser>& user : orphans)
		DetachUser(*user);
	return orphans.size();
}

void VQzServerUserManager::DetachUser(VQzServerUser& inUser)
{
	std::function<void(VQzServerUser&)> work;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// A user that Remove or an earlier detach took out is skipped here, so the detach work
		// does not run for it.
		if (std::none_of(fUsers.begin(), fUsers.end(), [&](const VRefPtr<VQzServerUser>& inKept) { return inKept.Get() == &inUser; }))
			return;
		work = fDetachWork;
	}
	// The server's work may read the users: outside the lock.
	if (work)
		work(inUser);
	// The erase below may drop the list's reference, and the log line after it still reads the
	// user.
	VRefPtr<VQzServerUser> keep(&inUser);
	size_t left = 0;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		const size_t before = fUsers.size();
		fUsers.erase(std::remove_if(fUsers.begin(), fUsers.end(), [&](const VRefPtr<VQzServerUser>& inKept) { return inKept.Get() == &inUser; }), fUsers.end());
		fPendingUsers.erase(std::remove_if(fPendingUsers.begin(), fPendingUsers.end(), [&](const VRefPtr<VQzServerUser>& inPending) { return inPending.Get() == &inUser; }), fPendingUsers.end());
		// Counts what this call really took out: 1, or 0 when another thread removed the user
		// while the detach work ran.
		fDetachCount += sLONG(before - fUsers.size());
		left = fUsers.size();
	}
	std::ostringstream text;
	text << "Qz server, detach server user, user count (" << left << "), user (" << static_cast<const void*>(&inUser) << "), ip (" << inUser.GetHostIP() << ")";
	LogNetworkEvent(4, text.str());
}

void VQzServerUserManager::PurgeEndedTasksLocked()
{
	// Collected first, because DetachTaskLocked erases from fTaskMap and would invalidate the
	// iterator of a loop over it. The pairs retain the infos, and their slots keep the tasks until
	// each is detached.
	std::vector<std::pair<VRefPtr<VQzServerTaskInfo>, VTask*>> ended;
	for (const auto& [task, info] : fTaskMap)
		if (task->GetState() == TS_DEAD)
			ended.emplace_back(info, const_cast<VTask*>(task));
	for (auto& [info, task] : ended)
		DetachTaskLocked(*info, task);
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByTask(const VTask* inTask) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// The pointer serves only as a key and is not followed. Registered tasks are retained, so a
	// new task cannot take the address of one still in the map.
	auto found = fTaskMap.find(inTask);
	return found == fTaskMap.end() ? nullptr : VRefPtr<VQzServerUser>(&found->second->GetUser());
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByProcessUUID(const VUUID& inProcessUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fProcessMap.find(inProcessUUID);
	return found == fProcessMap.end() ? nullptr : VRefPtr<VQzServerUser>(&found->second->GetUser());
}

VRefPtr<VQzServerTaskInfo> VQzServerUserManager::FindTaskInfoByTask(const VTask* inTask) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fTaskMap.find(inTask);
	return found == fTaskMap.end() ? nullptr : found->second;
}

VRefPtr<VQzServerTaskInfo> VQzServerUserManager::FindTaskInfoByUUID(const VUUID& inProcessUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fProcessMap.find(inProcessUUID);
	return found == fProcessMap.end() ? nullptr : found->second;
}

VTask* VQzServerUserManager::FindProcessTask(const VUUID& inProcessUUID, bool inSecond) const
{
	VRefPtr<VQzServerTaskInfo> info = FindTaskInfoByUUID(inProcessUUID);
	return info ? info->GetTask(inSecond) : nullptr;
}

VTask* VQzServerUserManager::FindTwinTask(const VTask* inTask) const
{
	VRefPtr<VQzServerTaskInfo> info = FindTaskInfoByTask(inTask);
	if (!info)
		return nullptr;
	VTask* first = info->GetTask(false);
	// The second task gets the first as its twin, and the first gets the second. Either answer is
	// null when the other slot is empty.
	return first == inTask ? info->GetTask(true) : first;
}

std::vector<VRefPtr<VQzServerTaskInfo>> VQzServerUserManager::GetTaskInfosOf(const VQzServerUser& inUser) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// The cast lets a const query clean the registry. It runs before the infos are gathered, so a
	// process whose tasks have all ended is not returned.
	const_cast<VQzServerUserManager*>(this)->PurgeEndedTasksLocked();
	std::vector<VRefPtr<VQzServerTaskInfo>> infos;
	for (const auto& [uuid, info] : fProcessMap)
		if (&info->GetUser() == &inUser)
			infos.push_back(info);
	return infos;
}

void VQzServerUserManager::CollectUserUUIDs(std::vector<VUUID>& outUUIDs, sLONG inSinceNumber) const
{
	outUUIDs.clear();
	std::lock_guard<std::mutex> lock(fMutex);
	// With users numbered 3, 5 and 8, a since number of 5 gives only the third, and 0 gives all
	// three.
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (inSinceNumber == 0 || user->GetServerNumber() > inSinceNumber)
			outUUIDs.push_back(user->GetUUID());
}

void VQzServerUserManager::CountDetach()
{
	std::lock_guard<std::mutex> lock(fMutex);
	++fDetachCount;
}

size_t VQzServerUserManager::ReleasePendingUsers()
{
	// Declared outside the locked block, so the references are dropped after the lock is released.
	std::vector<VRefPtr<VQzServerUser>> released;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		released.swap(fPendingUsers);
	}
	return released.size();
}

sLONG VQzServerUserManager::GetDetachCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fDetachCount;
}

VRefPtr<VQzServerUser> VQzServerUserManager::AddServerUser(const VUUID& inClientUUID, const std::string& inPeerID, const std::string& inPeerIP, const std::string& inMachineName, uLONG inNowTick,
	int16_t* outError)
{
	if (outError)
		*outError = 0;
	std::unique_lock<std::mutex> lock(fMutex);
	if (VRefPtr<VQzServerUser> older = FindUserByContextLocked(inClientUUID)) {
		// An orphan of the same client may be on its way out: once.
		lock.unlock();
		LogNetworkEvent(4, "/!\\ Waiting for orphan user to be freed, user (" + older->GetUserName() + "), ip (" + older->GetHostIP() + ")");
		// This reference is let go first, so that it does not keep the orphan alive through the
		// detach.
		older = nullptr;
		(void)DetachPendingUsers();
		// Another thread may have swapped the detach list out and still be working through it. The
		// pause, with the lock released, gives it time to finish.
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		lock.lock();
		// Looked up afresh, as the users may have changed while the lock was released.
		if ((older = FindUserByContextLocked(inClientUUID))) {
			LogNetworkEvent(6, "Qz server, user already exists, user (" + older->GetUserName() + "), ip (" + older->GetHostIP() + "), active (" + std::to_string(older->GetState() == VQzServerUser::EState::kSession) + ")");
			if (outError)
				*outError = kReplyUserExists;
			return nullptr;
		}
	}
	// With 255 users waiting one more is let in, and with 256 the next is refused. Nothing has
	// been added at this point, so a refusal leaves the lists as they were.
	if (fPendingUsers.size() >= kMaxPendingUsers) {
		if (outError)
			*outError = kReplyPendingUsersFull;
		return nullptr;
	}
	VRefPtr<VQzServerUser> user(new VQzServerUser(inClientUUID, inPeerID, inPeerIP, inMachineName, inNowTick), false);
	user->fRegistry = this;
	fUsers.push_back(user);
	AddPendingUser(*user);
	// Counting up before use makes the first number 1, which leaves 0 free to mean all users in
	// CollectUserUUIDs.
	user->SetServerNumber(++fNextUserId);
	LogNetworkEvent(4, "Qz server, new server user added, user count (" + std::to_string(fUsers.size()) + "), ip (" + inPeerIP + ")");
	return user;
}

VQzServerUser* VQzServerUserManager::GetSpecialUser(sLONG inContext, sLONG inListId, sLONG inIndex)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// The search and the creation share one lock, so two callers cannot make two users for the
	// same context.
	for (const VRefPtr<VQzServerUser>& user : fSpecialUsers)
		if (user->GetClientContext() == inContext)
			return user.Get();
	VString name;
	(void)GetListStringOrId(inListId, inIndex, name);
	VString host;
	VSystem::GetHostName(host);
	VRefPtr<VQzServerUser> user(new VQzServerUser(VUUID(false), std::string(), std::string(), host.ToUTF8(), VSystem::GetCurrentTicks()), false);
	user->SetClientContext(inContext);
	// Its session opens before it knows the registry, whose lock this holds.
	user->OpenSession(name.ToUTF8(), 0, std::string());
	user->fRegistry = this;
	fSpecialUsers.push_back(user);
	// Uses up a number without giving it to the user, so the numbers of client users can have
	// gaps.
	++fNextUserId;
	// The pointer stays valid as long as the manager, because no method takes users out of
	// fSpecialUsers.
	return user.Get();
}

VQzServerUser* VQzServerUserManager::GetMethodProcessUser()
{
	return GetSpecialUser(kMethodProcessesContext, kMethodProcessesUserList, kMethodProcessesUserIndex);
}

VQzServerUser* VQzServerUserManager::AttachToMethodProcessUser(VTask* inTask, sLONG inNumber, const std::string& inName)
{
	VQzServerUser* user = GetMethodProcessUser();
	// GetSpecialUser has released the registry's lock by now, which registering the task takes
	// again.
	user->AttachProcess(inTask, inNumber, inName);
	return user;
}

sLONG VQzServerUserManager::GetNextUserId() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fNextUserId;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByContext(const VUUID& inClientUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return FindUserByContextLocked(inClientUUID);
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByContextLocked(const VUUID& inClientUUID) const
{
	// Shut-down users are passed over, so a client can get a new user while its old one is still
	// waiting to be detached.
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (user->GetClientUUID() == inClientUUID && user->GetState() != VQzServerUser::EState::kShutDown)
			return user;
	return nullptr;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByUUID(const VUUID& inUUID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Shut-down users are found here too, unlike in the lookups by client UUID and by peer id.
	for (const VRefPtr<VQzServerUser>& user : fUsers)
		if (user->GetUUID() == inUUID)
			return user;
	return nullptr;
}

VRefPtr<VQzServerUser> VQzServerUserManager::FindUserByPeerId(const std::string& inPeerID, const VQzServerUser* inExcept) const
{
	// 11 is the length of "LocalClient", so "LocalClient7" is refused as well. An id shorter than
	// that is compared as it is and does not match.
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
	// Unlike DetachUser, this runs no detach work. A user also on the detach list stays there
	// until the next DetachPendingUsers, where DetachUser no longer finds it in fUsers and
	// returns.
	std::lock_guard<std::mutex> lock(fMutex);
	const size_t before = fUsers.size();
	fUsers.erase(std::remove_if(fUsers.begin(), fUsers.end(), [&](const VRefPtr<VQzServerUser>& inKept) { return inKept.Get() == &inUser; }), fUsers.end());
	fPendingUsers.erase(std::remove_if(fPendingUsers.begin(), fPendingUsers.end(), [&](const VRefPtr<VQzServerUser>& inPending) { return inPending.Get() == &inUser; }), fPendingUsers.end());
	fDetachCount += sLONG(before - fUsers.size());
}

size_t VQzServerUserManager::PurgePendingUsers(uLONG inNowTick)
{
	std::lock_guard<std::mutex> lock(fMutex);
	size_t purged = 0;
	for (auto user = fPendingUsers.begin(); user != fPendingUsers.end();) {
		// The limit is 1800 ticks: a user created at tick 1000 stays at 2800 and goes at 2801. The
		// unsigned difference also holds when the counter wraps: created 10 ticks before the wrap
		// and seen 20 after it, the user is 30 ticks old.
		if (uLONG(inNowTick - (*user)->GetCreatedTick()) <= kPendingUserLifeTicks) {
			++user;
			continue;
		}
		// Only moves the user to the detach list; it still counts as a user until
		// DetachPendingUsers runs.
		OrphanUserLocked(**user);
		user = fPendingUsers.erase(user);
		++purged;
	}
	return purged;
}

size_t VQzServerUserManager::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fUsers.size();
}

size_t VQzServerUserManager::GetPendingCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fPendingUsers.size();
}

std::string VQzServerUserManager::GetSessionsJSON() const
{
	nlohmann::json users = nlohmann::json::array();
	size_t pending = 0;
	// Each user's processes come from the registry, which takes the lock itself.
	const std::vector<VRefPtr<VQzServerUser>> snapshot = GetUsers();
	std::vector<VRefPtr<VQzServerUser>> specialUsers;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		specialUsers = fSpecialUsers;
	}
	{
		for (const VRefPtr<VQzServerUser>& user : snapshot) {
			VQzServerUser::EState state = user->GetState();
			// Counts by state, not by the pending list: a user whose first process came before its
			// login has left that list but still counts here, so the figure can exceed
			// GetPendingCount.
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
			// Login "ana" with domain "EXAMPLE" gives "ana@EXAMPLE"; without a domain the login
			// stands alone.
			if (user->GetSSOInfo(&login, &domain, nullptr))
				entry["sign_on"] = domain.empty() ? login : login + "@" + domain;
			users.push_back(std::move(entry));
		}
	}
	nlohmann::json special = nlohmann::json::array();
	{
		for (const VRefPtr<VQzServerUser>& user : specialUsers) {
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
	// The copy retains each user, so callers can walk it without the lock while users are
	// detached.
	return fUsers;
}
