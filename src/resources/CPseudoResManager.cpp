/*
 * Keeps the open resource containers and passes each request to the container that can answer it.
 * Requests by type and ID or name walk a linked chain from fCurrent until one container answers;
 * requests by handle scan fAll, whose members need not be in the chain; numbers are looked up in
 * fNumbered. Methods holding fLock call others that take it too, so the same task must be able to
 * re-enter it. Change notices use separate state under two mutexes: NotifyResourceListeners only
 * queues messages, and DispatchPendingResourceMessages runs them when the listener's own task
 * calls it.
 */
#include "resources/CPseudoResManager.h"

#include "platform/base/VFile.h"
#include "platform/base/VTask.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/ProcessOutputForms.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <new>
#include <mutex>

using namespace ulmo;

CPseudoResManager* gPseudoResManager = nullptr;

namespace {

struct ListenerEntry {
	ResType fType;
	ResourceListenerProc fCallback;
	// The process that is told: 0 for the main task, -1 when registered from a task that is
	// neither main nor a process.
	sLONG fProcess;
};

// Registration, removal and notification may run in different tasks.
std::mutex& ListenerMutex()
{
	static std::mutex* sMutex = new std::mutex; // used until exit
	return *sMutex;
}

// Hold ListenerMutex for as long as the returned reference is used.
std::vector<ListenerEntry>& Listeners()
{
	static std::vector<ListenerEntry>* sListeners = new std::vector<ListenerEntry>;
	return *sListeners;
}

// The main task has no process record: its messages wait here, run by its own pass.
struct MainTaskMessage {
	ResourceListenerProc fCallback;
	ResType fType;
	sLONG fID;
	int16_t fAction;
};

std::mutex& MainTaskMutex()
{
	static std::mutex* sMutex = new std::mutex; // used until exit
	return *sMutex;
}

// Hold MainTaskMutex while using the list; it is filled by any notifying task and emptied by the
// main one.
std::vector<MainTaskMessage>& MainTaskMessages()
{
	static std::vector<MainTaskMessage>* sMessages = new std::vector<MainTaskMessage>;
	return *sMessages;
}

// Must equal what GetCurrentProcessNumber answers in the main task, or listeners registered there
// would be looked up as processes.
constexpr sLONG kMainTaskNumber = 0;

// Keeps one entry per (type, callback) pair, so a change is queued once for each pair. If process
// 3 registers a pair and process 5 registers it again, only 5 is told afterwards.
void RecordListener(ResType inType, ResourceListenerProc inCallback, sLONG inProcess)
{
	std::lock_guard<std::mutex> guard(ListenerMutex());
	for (ListenerEntry& entry : Listeners()) {
		if (entry.fType == inType && entry.fCallback == inCallback) {
			entry.fProcess = inProcess;
			return;
		}
	}
	Listeners().push_back({ inType, inCallback, inProcess });
}

// Entries of a process (its listeners, its output form) go when it ends.
class VResourceListenerEnd : public IProcessEndListeners {
public:
	// Entries are keyed by process number alone, so one left behind would pass to a later process
	// given the same number.
	void ProcessEnded(sLONG inNumber) override
	{
		ForgetProcessResourceListeners(inNumber);
		ForgetProcessOutputForm(inNumber);
	}
};

} // namespace

CPseudoResManager* CreateResourceManager()
{
	// Static because the slot is given its address, which must stay valid after this function
	// returns.
	static VResourceListenerEnd sEnd;
	if (!gPseudoResManager) {
		// A failed allocation leaves the global null, so the next call tries again.
		gPseudoResManager = new (std::nothrow) CPseudoResManager;
		ProcessEndListenersSlot().Install(&sEnd);
	}
	return gPseudoResManager;
}

// --- The chain

template <class Visit>
bool CPseudoResManager::WalkChain(Visit inVisit)
{
	// Starts at fCurrent, not fTop: with the chain C, B, A and B current, C is not searched. A
	// null fCurrent visits nothing and answers false.
	for (CPseudoResContainer* container = fCurrent; container; container = container->GetNext())
		if (inVisit(container))
			return true;
	return false;
}

void CPseudoResManager::InsertContainer(CPseudoResContainer* inContainer)
{
	// The container must not be in the chain already: inserting the top again would make it its
	// own next, and the walks would not end.
	inContainer->SetNext(fTop);
	fTop = inContainer;
	fCurrent = inContainer;
}

// Only unlinks: the container stays in fAll and fNumbered until it is unregistered, and it is not
// deleted here.
void CPseudoResManager::RemoveContainerFromChain(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* previous = nullptr;
	for (CPseudoResContainer* container = fTop; container; previous = container, container = container->GetNext()) {
		if (container != inContainer)
			continue;
		// Chosen before the links change, since the container's next is cleared below. In the
		// chain C, B, A, removing a current B makes A current; removing a current A, which has no
		// next, makes B current; removing the sole container leaves null.
		if (fCurrent == inContainer)
			fCurrent = inContainer->GetNext() ? inContainer->GetNext() : previous;
		if (previous)
			previous->SetNext(inContainer->GetNext());
		else
			fTop = inContainer->GetNext();
		inContainer->SetNext(nullptr);
		break;
	}
	// Done outside the loop, so the base is forgotten even when the container was not in the
	// chain.
	if (fBase == inContainer)
		fBase = nullptr;
}

void CPseudoResManager::SetCurrentContainer(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	if (!inContainer) {
		fCurrent = nullptr;
		return;
	}
	// Compares addresses only, so inContainer is not dereferenced before it is found in the chain.
	for (CPseudoResContainer* container = fTop; container; container = container->GetNext()) {
		if (container == inContainer) {
			fCurrent = inContainer;
			return;
		}
	}
}

// The base need not be in the chain. A base that is replaced or cleared keeps the role it was
// given.
void CPseudoResManager::SetBaseContainer(CPseudoResContainer* inContainer)
{
	fBase = inContainer;
	if (inContainer)
		inContainer->SetRole(kRoleBaseContainer);
}

void CPseudoResManager::RegisterNumberedContainer(CPseudoResContainer* inContainer, int16_t inNumber)
{
	StLocker<VCriticalSection> locker(fLock);
	// A number already in use passes to the new container. One container may hold several numbers.
	fNumbered[inNumber] = inContainer;
}

CPseudoResContainer* CPseudoResManager::FindNumberedContainer(int16_t inNumber)
{
	StLocker<VCriticalSection> locker(fLock);
	auto found = fNumbered.find(inNumber);
	return found == fNumbered.end() ? nullptr : found->second;
}

void CPseudoResManager::UnregisterNumberedContainer(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	// Searches by container, not by number, to drop every number it holds.
	std::erase_if(fNumbered, [&](auto& inEntry) { return inEntry.second == inContainer; });
}

// Looks for the address without touching the container, so it can be asked about a pointer whose
// container may be gone.
bool CPseudoResManager::IsContainerOpen(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	return std::find(fAll.begin(), fAll.end(), inContainer) != fAll.end();
}

void CPseudoResManager::RegisterContainer(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	fAll.push_back(inContainer);
}

// Drops the numbers too, so that FindNumberedContainer cannot return a container no longer
// registered. The chain is left alone; RemoveContainerFromChain handles that.
void CPseudoResManager::UnregisterContainer(CPseudoResContainer* inContainer)
{
	StLocker<VCriticalSection> locker(fLock);
	std::erase(fAll, inContainer);
	std::erase_if(fNumbered, [&](auto& inEntry) { return inEntry.second == inContainer; });
}

// --- Opening

CPseudoResDBQz* CPseudoResManager::OpenDBQz(VFile* inFile, CDBQzDatabase* inDatabase, bool inReadOnly)
{
	CPseudoResDBQz* container = new (std::nothrow) CPseudoResDBQz(inFile, inReadOnly, this, inDatabase, false);
	if (!container)
		return nullptr;
	if (container->Open(true, true, true) != kPseudoResOK) {
		delete container;
		return nullptr;
	}
	return container;
}

CPseudoResDBQz* CPseudoResManager::CreateDBContainer(VFile* inFile, sLONG inValue1, sLONG inValue2, bool inFlag)
{
	CPseudoResDBQz* container = new (std::nothrow) CPseudoResDBQz(inFile, false, this, nullptr, false);
	if (!container)
		return nullptr;
	if (!container->CreateStore(inValue1, inValue2, true, inFlag)) {
		delete container;
		return nullptr;
	}
	// Joins the chain only once its store exists, so a failed creation changes neither the top nor
	// the current container.
	InsertContainer(container);
	return container;
}

int16_t CPseudoResManager::OpenClientServerContainer(VFile* inFile, const VUUID& inID, IResourceServer& inServer, CPseudoResContainer** outContainer)
{
	// Cleared first, so each early return leaves the caller with null, including the successful
	// one for number 0.
	if (outContainer)
		*outContainer = nullptr;
	std::unique_ptr<IResourceRequest> request = inServer.MakeResourceRequest(kResRequestServerContainer);
	if (!request)
		return kPseudoResFailed;
	if (int16_t err = request->Send(); err != 0)
		return err;
	// The reply holds two words in this order. The stream's error is tested once, after both
	// reads, and before either number is used.
	int16_t number = request->GetReplyStream().GetWord();
	int16_t alternate = request->GetReplyStream().GetWord();
	if (request->GetReplyStream().GetLastError() != VE_OK)
		return kPseudoResFailed;
	if (number == 0)
		return kPseudoResOK;
	auto* container = new (std::nothrow) CPseudoResClientServer(inFile, inID, this, inServer);
	if (!container)
		return kPseudoResNoMemory;
	// The role is set before Open, so it is already in place while the container opens.
	container->SetRole(kRoleBaseContainer);
	if (int16_t err = container->Open(number, alternate); err != kPseudoResOK) {
		delete container;
		return err;
	}
	if (outContainer)
		*outContainer = container;
	return kPseudoResOK;
}

// --- Lookups

MemHandle CPseudoResManager::GetPseudoResource(ResType inType, sLONG inID, int16_t* outError)
{
	// Preset for an empty walk, where no container is there to set it.
	if (outError)
		*outError = kPseudoResNotFound;
	StLocker<VCriticalSection> locker(fLock);
	MemHandle found = nullptr;
	WalkChain([&](CPseudoResContainer* inContainer) {
		found = inContainer->GetResource(inType, inID, outError);
		return found != nullptr;
	});
	return found;
}

MemHandle CPseudoResManager::GetLoadedPseudoResource(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	MemHandle found = nullptr;
	WalkChain([&](CPseudoResContainer* inContainer) {
		// Stops at the first container holding the resource, even if it is not loaded there. The
		// answer is then null, rather than an older container's resource with the same type and
		// ID.
		if (!inContainer->HasResource(inType, inID))
			return false;
		found = inContainer->GetLoadedResource(inType, inID);
		return true;
	});
	return found;
}

sLONG CPseudoResManager::GetResourceIDByName(ResType inType, const VString& inName)
{
	StLocker<VCriticalSection> locker(fLock);
	sLONG id = 0;
	// An ID of 0 means not found here, so the walk goes on past it.
	WalkChain([&](CPseudoResContainer* inContainer) { return (id = inContainer->GetResourceIDByName(inType, inName)) != 0; });
	return id;
}

sLONG CPseudoResManager::GetResourceIDByPascalName(ResType inType, const uBYTE* inPascalName)
{
	VString name;
	// The first byte is the length and the text follows: 3, 'a', 'b', 'c' gives "abc". A null
	// pointer searches for an empty name.
	if (inPascalName)
		(void)CopyMacTextToString(inPascalName + 1, inPascalName[0], name);
	return GetResourceIDByName(inType, name);
}

int16_t CPseudoResManager::GetResourceName(ResType inType, sLONG inID, VString& outName)
{
	outName.Clear();
	StLocker<VCriticalSection> locker(fLock);
	bool found = WalkChain([&](CPseudoResContainer* inContainer) { return inContainer->GetResourceName(inType, inID, outName) != kPseudoResNotFound; });
	return found ? kPseudoResOK : kPseudoResNotFound;
}

sLONG CPseudoResManager::GetResourceSize(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	// An empty resource has size 0 and ends the walk; only a negative size moves on, and -1 is
	// left when the chain is empty.
	sLONG size = -1;
	WalkChain([&](CPseudoResContainer* inContainer) { return (size = inContainer->GetResourceSize(inType, inID)) >= 0; });
	return size;
}

int16_t CPseudoResManager::ReadResourceData(ResType inType, sLONG inID, IPseudoResFunctor* inReader)
{
	StLocker<VCriticalSection> locker(fLock);
	int16_t result = kPseudoResNotFound;
	// An error other than kPseudoResNotFound also ends the walk, so a failed read is reported and
	// not covered by an older container's resource.
	WalkChain([&](CPseudoResContainer* inContainer) { return (result = inContainer->ReadResourceData(inType, inID, inReader)) != kPseudoResNotFound; });
	return result;
}

int16_t CPseudoResManager::SetResourceName(ResType inType, sLONG inID, const VString& inName)
{
	StLocker<VCriticalSection> locker(fLock);
	int16_t result = kPseudoResNotFound;
	WalkChain([&](CPseudoResContainer* inContainer) {
		// Presence is tested by getting the resource. The first container that gives a handle
		// takes the name, and its result is final.
		if (!inContainer->GetResource(inType, inID, nullptr))
			return false;
		result = inContainer->SetResourceName(inType, inID, inName);
		return true;
	});
	return result;
}

CPseudoResContainer* CPseudoResManager::FindContainerOfResource(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* found = nullptr;
	WalkChain([&](CPseudoResContainer* inContainer) {
		if (!inContainer->HasResource(inType, inID))
			return false;
		found = inContainer;
		return true;
	});
	return found;
}

uint16_t CPseudoResManager::GetResourceStamp(ResType inType, sLONG inID, sLONG* outStamp)
{
	// Held across both steps, so no task that takes fLock can unregister or unlink the container
	// between finding and using it. FindContainerOfResource takes it again.
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfResource(inType, inID);
	if (!container) {
		if (outStamp)
			*outStamp = 0;
		// The cast keeps the 16 bits, so a negative code comes out above 32767; -1, for example,
		// would be 65535.
		return uint16_t(kPseudoResNoContainer);
	}
	return uint16_t(container->GetResourceStamp(inType, inID, outStamp));
}

bool CPseudoResManager::GetResourceDate(ResType inType, sLONG inID, VTime& outDate)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfResource(inType, inID);
	// With no container found, outDate is left as it was.
	return container && container->GetResourceDate(inType, inID, outDate);
}

int16_t CPseudoResManager::RemoveResource(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfResource(inType, inID);
	return container ? container->RemoveResource(inType, inID) : kPseudoResNotFound;
}

// --- Handles

CPseudoResContainer* CPseudoResManager::FindContainerOfHandle(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	// Scans fAll rather than the chain, so a handle is still found when its owner lies above the
	// current container.
	for (CPseudoResContainer* container : fAll)
		if (container->OwnsHandle(inHandle))
			return container;
	return nullptr;
}

bool CPseudoResManager::OnHandle(MemHandle inHandle, int16_t inOperation)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfHandle(inHandle);
	return container && container->HandleOperation(inHandle, inOperation);
}

bool CPseudoResManager::GetResourceInfo(MemHandle inHandle, sLONG* outID, ResType* outType)
{
	StLocker<VCriticalSection> locker(fLock);
	if (CPseudoResContainer* container = FindContainerOfHandle(inHandle))
		return container->GetResourceInfo(inHandle, outID, outType);
	if (outType)
		*outType = kResTypeNoOwner;
	if (outID)
		*outID = kResNoID;
	return false;
}

uint16_t CPseudoResManager::WriteResource(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = inHandle ? FindContainerOfHandle(inHandle) : nullptr;
	return uint16_t(container ? container->WriteResource(inHandle) : kPseudoResNoContainer);
}

bool CPseudoResManager::ReloadResource(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfHandle(inHandle);
	return container && container->ReloadResource(inHandle);
}

bool CPseudoResManager::IsResourceProtected(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfHandle(inHandle);
	return container && container->IsResourceProtected(inHandle);
}

bool CPseudoResManager::GetResourceFlag(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CPseudoResContainer* container = FindContainerOfHandle(inHandle);
	return container && container->GetResourceFlag(inHandle);
}

// --- The current container

int16_t CPseudoResManager::AddResourceToCurrent(MemHandle inHandle, ResType inType, sLONG inID, bool inFlag)
{
	// Works on fCurrent alone; the older containers are not tried when it fails.
	return fCurrent ? fCurrent->AddResource(inHandle, inType, inID, nullptr, inFlag) : kPseudoResNoCurrent;
}

sLONG CPseudoResManager::CountResourcesInCurrent(ResType inType)
{
	return fCurrent ? fCurrent->CountResources(inType) : 0;
}

std::vector<sLONG>* CPseudoResManager::NewResourceIDListOfCurrent(ResType inType)
{
	return fCurrent ? fCurrent->NewResourceIDList(inType) : nullptr;
}

MemHandle CPseudoResManager::GetResourceNameListOfCurrent(ResType inType)
{
	return fCurrent ? fCurrent->GetResourceNameList(inType) : nullptr;
}

std::vector<ResType>* CPseudoResManager::NewResourceTypeListOfCurrent()
{
	return fCurrent ? fCurrent->NewResourceTypeList() : nullptr;
}

// The ID is asked of the current container alone, so other containers in the chain may already use
// it. Without a current container the answer is 0, with the error set.
sLONG CPseudoResManager::GetUniqueIDInCurrent(ResType inType, int16_t* outError)
{
	if (fCurrent)
		return fCurrent->GetUniqueID(inType, outError);
	if (outError)
		*outError = kPseudoResNoContainer;
	return 0;
}

sLONG CPseudoResManager::GetUniqueID1InCurrent(ResType inType, int16_t* outError)
{
	if (fCurrent)
		return fCurrent->GetUniqueID1(inType, outError);
	if (outError)
		*outError = kPseudoResNoContainer;
	return 0;
}

sLONG CPseudoResManager::PurgeResources(sLONG inCount)
{
	// Counted in 64 bits, since four times a large count overflows 32: 600,000,000 gives
	// 2,400,000,000.
	const sLONG8 wanted = sLONG8(inCount) * 4;
	sLONG8 freed = 0;
	std::vector<CPseudoResContainer*> containers;
	{
		StLocker<VCriticalSection> locker(fLock);
		// Copied so that fLock is not held by this method while the containers free their handles.
		containers = fAll;
	}
	for (sLONG level : { 1, 2, 32000 }) {
		if (freed >= wanted)
			break;
		for (CPseudoResContainer* container : containers)
			freed += container->PurgeResources(sLONG(std::min<sLONG8>(wanted - freed, 0x7FFFFFFF)), level);
	}
	return sLONG(std::min<sLONG8>(freed, 0x7FFFFFFF));
}

// --- Listeners

sLONG GetCurrentProcessNumber()
{
	if (VQzTask* process = GetCurrentProcessContext())
		return process->GetNumber();
	return VTask::IsCurrentMain() ? 0 : -1;
}

void RegisterResourceTypeListener(ResType inType, ResourceListenerProc inCallback)
{
	RecordListener(inType, inCallback, GetCurrentProcessNumber());
}

void RegisterMainTaskResourceTypeListener(ResType inType, ResourceListenerProc inCallback)
{
	RecordListener(inType, inCallback, kMainTaskNumber);
}

// Main task messages already queued carry their own copy of the callback and still run, so the
// function must stay callable after this.
void UnregisterResourceTypeListener(ResType inType, ResourceListenerProc inCallback)
{
	std::lock_guard<std::mutex> guard(ListenerMutex());
	std::erase_if(Listeners(), [&](const ListenerEntry& inEntry) { return inEntry.fType == inType && inEntry.fCallback == inCallback; });
}

void ForgetProcessResourceListeners(sLONG inProcessNumber)
{
	std::lock_guard<std::mutex> guard(ListenerMutex());
	std::erase_if(Listeners(), [&](const ListenerEntry& inEntry) { return inEntry.fProcess == inProcessNumber; });
}

void NotifyResourceListeners(ResType inType, sLONG inID, int16_t inAction)
{
	// A copy: the processes are looked up without the list's lock.
	std::vector<ListenerEntry> listeners;
	{
		std::lock_guard<std::mutex> guard(ListenerMutex());
		for (const ListenerEntry& entry : Listeners())
			if (entry.fType == inType)
				listeners.push_back(entry);
	}
	for (const ListenerEntry& entry : listeners) {
		if (entry.fProcess == kMainTaskNumber) {
			std::lock_guard<std::mutex> guard(MainTaskMutex());
			MainTaskMessages().push_back({ entry.fCallback, inType, inID, inAction });
			continue;
		}
		VRefPtr<VQzTask> process(FindProcessByNumber(entry.fProcess), false);
		// The process may have ended since the list was copied; the change is then dropped for
		// that listener.
		if (process)
			process->QueueResourceMessage(entry.fCallback, inType, inID, inAction);
	}
}

void DispatchPendingResourceMessages()
{
	if (VQzTask* process = GetCurrentProcessContext()) {
		process->DispatchResourceMessages();
		return;
	}
	if (!VTask::IsCurrentMain())
		return;
	// Taken out first: what the callbacks cause waits for the next pass.
	std::vector<MainTaskMessage> taken;
	{
		std::lock_guard<std::mutex> guard(MainTaskMutex());
		// Swapping empties the shared list and keeps the order. The callbacks then run without the
		// mutex, which is not recursive: a callback that causes a notification would otherwise
		// deadlock.
		taken.swap(MainTaskMessages());
	}
	for (const MainTaskMessage& message : taken)
		message.fCallback(message.fType, message.fID, message.fAction);
}

// Messages taken by a running dispatch no longer count. If a pass takes three and the first
// callback queues one, the count is 1.
sLONG CountMainTaskResourceMessages()
{
	std::lock_guard<std::mutex> guard(MainTaskMutex());
	return sLONG(MainTaskMessages().size());
}
