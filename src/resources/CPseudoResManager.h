#pragma once

// The pseudo-resource manager: the open containers of one application in a chain, searched
// from the current container toward those opened before it, under one lock; loaded handles
// routed to the container that owns them; and the process-wide listeners told of changes
// through their process's message queue.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VUUID.h"
#include "resources/CPseudoResContainer.h"
#include "resources/ResourceRequests.h"

#include <map>
#include <string>
#include <vector>

namespace ulmo {
class VFile;
}
class CDBQzDatabase;
class CPseudoResDBQz;

class CPseudoResManager {
public:
	CPseudoResManager() = default;
	// Open containers are not closed.
	~CPseudoResManager() = default;
	CPseudoResManager(const CPseudoResManager&) = delete;
	CPseudoResManager& operator=(const CPseudoResManager&) = delete;

	// --- The chain
	// On top, and current. No lock: called by the task that opens the container.
	void InsertContainer(CPseudoResContainer* inContainer);
	void RemoveContainerFromChain(CPseudoResContainer* inContainer);
	// Null: no current container; a container not in the chain changes nothing.
	void SetCurrentContainer(CPseudoResContainer* inContainer);
	CPseudoResContainer* GetCurrentContainer() const { return fCurrent; }
	CPseudoResContainer* GetTopContainer() const { return fTop; }
	void SetBaseContainer(CPseudoResContainer* inContainer);
	CPseudoResContainer* GetBaseContainer() const { return fBase; }
	void RegisterNumberedContainer(CPseudoResContainer* inContainer, int16_t inNumber);
	CPseudoResContainer* FindNumberedContainer(int16_t inNumber);
	void UnregisterNumberedContainer(CPseudoResContainer* inContainer);
	bool IsContainerOpen(CPseudoResContainer* inContainer);
	// Called by the container base.
	void RegisterContainer(CPseudoResContainer* inContainer);
	void UnregisterContainer(CPseudoResContainer* inContainer);

	// --- Opening
	// A database container over a structure file (or over an engine database opened
	// without its data file), open and on top of the chain; null on failure.
	CPseudoResDBQz* OpenDBQz(ulmo::VFile* inFile, CDBQzDatabase* inDatabase, bool inReadOnly);
	// A new store in the file (which must not exist), open and on top of the chain.
	CPseudoResDBQz* CreateDBContainer(ulmo::VFile* inFile, ulmo::sLONG inValue1, ulmo::sLONG inValue2, bool inFlag);
	// Asks the server for its container's number and its alternate's (request 11) and opens
	// a client container of them over the cache file, role 'BAS5': 0 or the error; no
	// container when the number is 0.
	int16_t OpenClientServerContainer(ulmo::VFile* inFile, const ulmo::VUUID& inID, IResourceServer& inServer, CPseudoResContainer** outContainer);

	// --- Lookups through the chain
	MemHandle GetPseudoResource(ResType inType, ulmo::sLONG inID, int16_t* outError = nullptr);
	MemHandle GetLoadedPseudoResource(ResType inType, ulmo::sLONG inID);
	ulmo::sLONG GetResourceIDByName(ResType inType, const ulmo::VString& inName);
	ulmo::sLONG GetResourceIDByPascalName(ResType inType, const ulmo::uBYTE* inPascalName);
	int16_t GetResourceName(ResType inType, ulmo::sLONG inID, ulmo::VString& outName);
	ulmo::sLONG GetResourceSize(ResType inType, ulmo::sLONG inID);
	int16_t ReadResourceData(ResType inType, ulmo::sLONG inID, IPseudoResFunctor* inReader);
	int16_t SetResourceName(ResType inType, ulmo::sLONG inID, const ulmo::VString& inName);
	CPseudoResContainer* FindContainerOfResource(ResType inType, ulmo::sLONG inID);

	// --- On the container that holds the resource
	uint16_t GetResourceStamp(ResType inType, ulmo::sLONG inID, ulmo::sLONG* outStamp);
	bool GetResourceDate(ResType inType, ulmo::sLONG inID, ulmo::VTime& outDate);
	int16_t RemoveResource(ResType inType, ulmo::sLONG inID);

	// --- On a loaded handle's owner (the first registered container that owns it)
	CPseudoResContainer* GetHandleContainer(MemHandle inHandle) { return FindContainerOfHandle(inHandle); }
	bool LockResource(MemHandle inHandle) { return OnHandle(inHandle, kHandleLock); }
	bool UnlockResource(MemHandle inHandle) { return OnHandle(inHandle, kHandleUnlock); }
	bool MakeResourcePurgeable(MemHandle inHandle) { return OnHandle(inHandle, kHandlePurgeable); }
	bool MakeResourceNonPurgeable(MemHandle inHandle) { return OnHandle(inHandle, kHandleNonPurgeable); }
	bool DetachResource(MemHandle inHandle) { return OnHandle(inHandle, kHandleDetach); }
	// '!!!!' and -10000 for a handle no container owns.
	bool GetResourceInfo(MemHandle inHandle, ulmo::sLONG* outID, ResType* outType);
	uint16_t WriteResource(MemHandle inHandle);
	bool ReloadResource(MemHandle inHandle);
	bool IsResourceProtected(MemHandle inHandle);
	bool GetResourceFlag(MemHandle inHandle);

	// --- On the current container (no lock)
	int16_t AddResourceToCurrent(MemHandle inHandle, ResType inType, ulmo::sLONG inID, bool inFlag);
	ulmo::sLONG CountResourcesInCurrent(ResType inType);
	std::vector<ulmo::sLONG>* NewResourceIDListOfCurrent(ResType inType);
	MemHandle GetResourceNameListOfCurrent(ResType inType);
	std::vector<ResType>* NewResourceTypeListOfCurrent();
	ulmo::sLONG GetUniqueIDInCurrent(ResType inType, int16_t* outError);
	ulmo::sLONG GetUniqueID1InCurrent(ResType inType, int16_t* outError);

	// Asks every container to free inCount × 4 bytes of purgeable handles, by levels 1,
	// 2 and 32000 while less was freed; answers the bytes freed.
	ulmo::sLONG PurgeResources(ulmo::sLONG inCount);

private:
	CPseudoResContainer* FindContainerOfHandle(MemHandle inHandle);
	bool OnHandle(MemHandle inHandle, int16_t inOperation);
	// The chain from the current container; the lock must be held.
	template <class Visit>
	bool WalkChain(Visit inVisit);

	mutable ulmo::VCriticalSection fLock;
	CPseudoResContainer* fCurrent = nullptr;
	CPseudoResContainer* fTop = nullptr;
	CPseudoResContainer* fBase = nullptr;
	std::vector<CPseudoResContainer*> fAll; // construction order
	std::map<int16_t, CPseudoResContainer*> fNumbered;
};

// The process-wide manager (null until created).
extern CPseudoResManager* gPseudoResManager;
// Creates it once; answers it (null when it cannot be made).
CPseudoResManager* CreateResourceManager();

// --- Listeners: process-wide, keyed by (type, callback), told through their process.
using ResourceListenerProc = void (*)(ResType inType, ulmo::sLONG inID, int16_t inAction);

// 0 in the main task, the process number in a language process, -1 in other tasks.
ulmo::sLONG GetCurrentProcessNumber();
// Records the pair under the calling process; a pair already there takes the new number.
void RegisterResourceTypeListener(ResType inType, ResourceListenerProc inCallback);
// The same for the main task (process 0) whichever task calls: the open runs in the
// application process, yet some of its listeners serve the main task.
void RegisterMainTaskResourceTypeListener(ResType inType, ResourceListenerProc inCallback);
void UnregisterResourceTypeListener(ResType inType, ResourceListenerProc inCallback);
// Removes every entry of the process (called when a language process ends).
void ForgetProcessResourceListeners(ulmo::sLONG inProcessNumber);
// Queues the change to the process of each listener of the type; nothing runs here.
void NotifyResourceListeners(ResType inType, ulmo::sLONG inID, int16_t inAction);
// Runs the calling process's queued messages, in order; on the main task, the main task's.
void DispatchPendingResourceMessages();
// Messages queued for the main task and not yet dispatched.
ulmo::sLONG CountMainTaskResourceMessages();
