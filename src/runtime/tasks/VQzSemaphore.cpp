#include "runtime/tasks/VQzSemaphore.h"

#include "platform/base/VSystem.h"

#include <algorithm>
#include <mutex>
#include <set>

using namespace ulmo;

namespace {

// The user state of a task waiting for a semaphore.
constexpr sLONG kSemaphoreWaitUserState = 7;

// Every list alive, so that a process's end reaches the lists of every language root. Never
// destroyed: roots of static databases release their lists during the program's exit.
std::mutex& ListsMutex()
{
	static std::mutex* mutex = new std::mutex;
	return *mutex;
}
std::set<VQzSemaphoreList*>& Lists()
{
	static std::set<VQzSemaphoreList*>* lists = new std::set<VQzSemaphoreList*>;
	return *lists;
}

} // namespace

// --- Semaphore

bool VQzSemaphore::Wait(sLONG inMilliseconds)
{
	VRefPtr<VTask> task(VTask::GetCurrent());
	sLONG state = task->PushUserState(kSemaphoreWaitUserState);
	bool released = false;
	{
		StLocker<VCriticalSection> lock(fLock);
		fWaiters.push_back(task);
		released = fReleased;
	}
	// A release between the list's lock and the registration above shows in the flag.
	bool woken = released || task->WaitAndExecuteMessages(inMilliseconds);
	{
		StLocker<VCriticalSection> lock(fLock);
		auto found = std::find(fWaiters.begin(), fWaiters.end(), task);
		if (found != fWaiters.end())
			fWaiters.erase(found);
	}
	task->PopUserState(state);
	return woken && !task->IsDying();
}

void VQzSemaphore::ReleaseWaiters()
{
	std::vector<VRefPtr<VTask>> waiters;
	{
		StLocker<VCriticalSection> lock(fLock);
		fReleased = true;
		waiters.swap(fWaiters);
	}
	for (const VRefPtr<VTask>& waiter : waiters)
		waiter->SetMessageQueueEvent();
}

// --- List

VQzSemaphoreList::VQzSemaphoreList()
{
	std::lock_guard<std::mutex> lock(ListsMutex());
	Lists().insert(this);
}

VQzSemaphoreList::~VQzSemaphoreList()
{
	std::lock_guard<std::mutex> lock(ListsMutex());
	Lists().erase(this);
}

VQzSemaphore* VQzSemaphoreList::NewSemaphore(sLONG inKey)
{
	StLocker<VCriticalSection> lock(fLock);
	return NewSemaphoreLocked(inKey);
}

VQzSemaphore* VQzSemaphoreList::NewSemaphoreLocked(sLONG inKey)
{
	// A waiter may still hold the spare of a release: then it is not reused.
	if (fSpare && fSpare->GetRefCount() == 1) {
		VQzSemaphore* semaphore = fSpare.Forget();
		semaphore->fOwner = inKey;
		semaphore->fWaiters.clear();
		semaphore->fReleased = false;
		return semaphore;
	}
	return new VQzSemaphore(inKey);
}

bool VQzSemaphoreList::TryLockLocked(const VString& inName, sLONG inKey, VRefPtr<VQzSemaphore>* outHolder)
{
	auto found = fEntries.find(inName);
	if (found == fEntries.end()) {
		fEntries.emplace(inName, VRefPtr<VQzSemaphore>(NewSemaphoreLocked(inKey), false));
		++fChangeCount;
		return true;
	}
	if (found->second->GetOwner() == inKey)
		return true;
	if (outHolder)
		*outHolder = found->second;
	return false;
}

bool VQzSemaphoreList::TryLock(const VString& inName, sLONG inKey)
{
	StLocker<VCriticalSection> lock(fLock);
	return TryLockLocked(inName, inKey, nullptr);
}

bool VQzSemaphoreList::LockWithTimeout(const VString& inName, sLONG inKey, sLONG inMilliseconds)
{
	const sLONG8 start = VSystem::GetCurrentMicroseconds() / 1000;
	for (;;) {
		VRefPtr<VQzSemaphore> holder;
		{
			StLocker<VCriticalSection> lock(fLock);
			if (TryLockLocked(inName, inKey, &holder))
				return true;
		}
		sLONG8 remaining = start + inMilliseconds - VSystem::GetCurrentMicroseconds() / 1000;
		if (remaining < 1 || !holder->Wait(sLONG(remaining)))
			return false;
		// Released: the name may have gone to a third process meanwhile.
	}
}

bool VQzSemaphoreList::Test(const VString& inName, sLONG& outOwner)
{
	StLocker<VCriticalSection> lock(fLock);
	auto found = fEntries.find(inName);
	outOwner = found == fEntries.end() ? 0 : found->second->GetOwner();
	return found != fEntries.end();
}

bool VQzSemaphoreList::Clear(const VString& inName, sLONG inKey)
{
	VRefPtr<VQzSemaphore> released, oldSpare;
	{
		StLocker<VCriticalSection> lock(fLock);
		auto found = fEntries.find(inName);
		if (found == fEntries.end() || found->second->GetOwner() != inKey)
			return false;
		released = std::move(found->second);
		fEntries.erase(found);
		oldSpare = std::move(fSpare);
		fSpare = released;
		++fChangeCount;
	}
	released->ReleaseWaiters();
	return true;
}

void VQzSemaphoreList::ReleaseAllOfOwner(sLONG inKey)
{
	std::vector<VRefPtr<VQzSemaphore>> released;
	{
		StLocker<VCriticalSection> lock(fLock);
		for (auto it = fEntries.begin(); it != fEntries.end();) {
			if (it->second->GetOwner() == inKey) {
				released.push_back(std::move(it->second));
				it = fEntries.erase(it);
			} else
				++it;
		}
		++fChangeCount;
	}
	for (const VRefPtr<VQzSemaphore>& semaphore : released)
		semaphore->ReleaseWaiters();
}

void VQzSemaphoreList::ListNames(std::vector<VString>& outNames)
{
	StLocker<VCriticalSection> lock(fLock);
	for (const auto& entry : fEntries)
		outNames.push_back(entry.first);
}

sLONG VQzSemaphoreList::GetChangeCount()
{
	StLocker<VCriticalSection> lock(fLock);
	return fChangeCount;
}

sLONG SplitSemaphoreName(const VString& inName, VString& outName)
{
	if (inName.GetLength() > 0 && inName.GetUniChar(1) == '$') {
		inName.GetSubString(2, inName.GetLength() - 1, outName);
		return 1;
	}
	outName = inName;
	return 2;
}

void ReleaseProcessSemaphores(sLONG inNumber)
{
	// Under the lists' lock: a list being destroyed waits for it before its entries go.
	// Releasing wakes waiters and never waits itself.
	std::lock_guard<std::mutex> lock(ListsMutex());
	for (VQzSemaphoreList* list : Lists())
		list->ReleaseAllOfOwner(inNumber);
}
