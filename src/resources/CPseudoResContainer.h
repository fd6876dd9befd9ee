#pragma once

// The abstract store of pseudo-resources (typed resources addressed by a four-character type
// and a 16-bit id carried in 32 bits): one open structure database, one resource file, or
// the server's store seen from a client. Every operation has a harmless default here; the
// kinds override what they support. A loaded resource is a memory handle that stays the
// container's until it is detached (HandleOperation 5) or the container is closed.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "resources/ResourceSwapper.h"
#include "runtime/memory/MemHandles.h"

#include <vector>

namespace ulmo {
class VFile;
class VBlob;
}
class CPseudoResManager;

using ResType = ulmo::uLONG;

// Result codes of container operations (16-bit).
constexpr int16_t kPseudoResOK = 0;
constexpr int16_t kPseudoResFailed = -1; // failure, or not supported by the kind
constexpr int16_t kPseudoResNoContainer = -3; // no container owns the handle or the resource
constexpr int16_t kPseudoResNoCurrent = -4; // the manager has no current container
constexpr int16_t kPseudoResNotFound = -5;
constexpr int16_t kPseudoResEmpty = -6; // the resource exists and holds nothing
constexpr int16_t kPseudoResReadOnly = -8;
constexpr int16_t kPseudoResNoUniqueID = -9;
constexpr int16_t kPseudoResNoMemory = -108;

// What listeners are told about a resource of their type.
constexpr int16_t kResActionDataReplaced = 1;
constexpr int16_t kResActionRenamed = 2;
constexpr int16_t kResActionAdded = 3;
constexpr int16_t kResActionRemoved = 4;
constexpr int16_t kResActionTypeRemoved = 5; // every resource of the type (id 0)

// Operations of HandleOperation.
constexpr int16_t kHandleLock = 1;
constexpr int16_t kHandleUnlock = 2;
constexpr int16_t kHandlePurgeable = 3;
constexpr int16_t kHandleNonPurgeable = 4;
constexpr int16_t kHandleDetach = 5; // the handle becomes the caller's
constexpr int16_t kHandleWrite = 6;

constexpr ResType kResTypeUnknown = ulmo::MakeOsType("????");
constexpr ResType kResTypeNoOwner = ulmo::MakeOsType("!!!!");
constexpr ulmo::sLONG kResNoID = -10000;
// Role codes: the application's own structure, an alternate container made as a companion.
constexpr ulmo::OsType kRoleBaseContainer = ulmo::MakeOsType("BAS5");
constexpr ulmo::OsType kRoleAlternate = ulmo::MakeOsType("AlDB");
// Kind codes of GetContainerKind.
constexpr ulmo::OsType kContainerKindLocal = ulmo::MakeOsType("LOCQ");
constexpr ulmo::OsType kContainerKindAlternate = ulmo::MakeOsType("BASA");

// Converts a resource's bytes in place between its stored byte order and this machine's
// (reading: stored to native). False when it cannot.
using ResourceSwapProc = bool (*)(bool inReading, ResType inType, ulmo::sLONG inSize, void* ioBytes);


// The name and date given with a resource to add.
class VResourceInfo {
public:
	VResourceInfo() = default;
	VResourceInfo(const ulmo::VString& inName, const ulmo::VTime& inDate)
		: fName(inName)
		, fDate(inDate)
	{}
	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VTime& GetDate() const { return fDate; }

private:
	ulmo::VString fName; // may be null
	ulmo::VTime fDate;
};

class CPseudoResContainer;

// Reads a resource's bytes where they are, without a copy when the kind can.
class IPseudoResFunctor {
public:
	virtual ~IPseudoResFunctor() = default;
	virtual void Read(CPseudoResContainer* inContainer, ResType inType, ulmo::sLONG inID, const ulmo::VBlob& inBytes) = 0;
};

// Chooses the resources CopyResourcesFrom copies.
class IResourceFilter {
public:
	virtual ~IResourceFilter() = default;
	virtual bool Accept(ResType inType, ulmo::sLONG inID, bool inProtected) = 0;
};

class CPseudoResContainer {
public:
	// Takes a reference number and, with a manager, registers with it.
	CPseudoResContainer(ulmo::VFile* inFile, bool inReadOnly, CPseudoResManager* inManager);
	CPseudoResContainer(const CPseudoResContainer&) = delete;
	CPseudoResContainer& operator=(const CPseudoResContainer&) = delete;
	virtual ~CPseudoResContainer();

	virtual int16_t AddResourceData(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, ulmo::sLONG* outStamp, bool inFlag);
	virtual int16_t AddResource(MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, bool inFlag);
	virtual ulmo::sLONG GetResourceIDByName(ResType inType, const ulmo::VString& inName);
	virtual int16_t GetResourceName(ResType inType, ulmo::sLONG inID, ulmo::VString& outName);
	virtual int16_t SetResourceName(ResType inType, ulmo::sLONG inID, const ulmo::VString& inName);
	// One 32-byte Pascal name per resource of the type.
	virtual MemHandle GetResourceNameList(ResType inType);
	virtual int16_t GetResourceIDList(ResType inType, std::vector<ulmo::sLONG>& ioIDs);
	// The caller deletes the list.
	virtual std::vector<ulmo::sLONG>* NewResourceIDList(ResType inType);
	virtual int16_t GetResourceIDListMatching(ResType inType, ulmo::sLONG inStamp, std::vector<ulmo::sLONG>& ioIDs);
	virtual std::vector<ResType>* NewResourceTypeList();
	virtual ulmo::sLONG GetResourceSize(ResType inType, ulmo::sLONG inID);
	virtual ResType GetIndType(ulmo::sLONG inIndex);
	virtual MemHandle GetResource(ResType inType, ulmo::sLONG inID, int16_t* outError);
	virtual int16_t GetResourceIntoValue(ResType inType, ulmo::sLONG inID, ulmo::sLONG inOption, ulmo::VBlob& outValue, bool* outNeedsSwap);
	virtual MemHandle GetIndResource(ResType inType, ulmo::sLONG inIndex);
	virtual int16_t ReadResourceData(ResType inType, ulmo::sLONG inID, IPseudoResFunctor* inReader);
	virtual int16_t RemoveResource(ResType inType, ulmo::sLONG inID);
	virtual int16_t RemoveResourcesOfType(ResType inType);
	virtual bool GetResourceFlag(MemHandle inHandle);
	virtual ulmo::sLONG CountTypes();
	virtual MemHandle GetLoadedResource(ResType inType, ulmo::sLONG inID);
	virtual bool GetResourceInfo(MemHandle inHandle, ulmo::sLONG* outID, ResType* outType);
	virtual bool ReloadResource(MemHandle inHandle);
	// 20-byte records: type, id, then 12 bytes of the kind's.
	virtual MemHandle NewResourceRefList();
	virtual int16_t WriteResource(MemHandle inHandle);
	virtual int16_t SetResourceData(ResType inType, ulmo::sLONG inID, const void* inData, ulmo::sLONG inSize, ulmo::sLONG* outStamp);
	virtual bool HasResource(ResType inType, ulmo::sLONG inID);
	virtual ulmo::sLONG PurgeResources(ulmo::sLONG inBytesWanted, ulmo::sLONG inLevel);
	// Closes the companion first, then deletes this container.
	virtual void CloseAndDelete(bool inFlush);
	virtual bool OwnsHandle(MemHandle inHandle);
	virtual bool IsResourceProtected(MemHandle inHandle);
	bool LockResource(MemHandle inHandle) { return HandleOperation(inHandle, kHandleLock); }
	bool UnlockResource(MemHandle inHandle) { return HandleOperation(inHandle, kHandleUnlock); }
	bool MakeResourcePurgeable(MemHandle inHandle) { return HandleOperation(inHandle, kHandlePurgeable); }
	bool MakeResourceNonPurgeable(MemHandle inHandle) { return HandleOperation(inHandle, kHandleNonPurgeable); }
	bool DetachResource(MemHandle inHandle) { return HandleOperation(inHandle, kHandleDetach); }
	virtual int16_t SetResourcePurgeable(ResType inType, ulmo::sLONG inID, bool inPurgeable);
	virtual uint16_t GetIndResourceAttributes(ResType inType, ulmo::sLONG inIndex, ulmo::sLONG* outID);
	virtual int16_t GetResourceStamp(ResType inType, ulmo::sLONG inID, ulmo::sLONG* outStamp);
	virtual bool GetResourceDate(ResType inType, ulmo::sLONG inID, ulmo::VTime& outDate);
	virtual ulmo::sLONG CountAllResources();
	virtual ulmo::sLONG CountResources(ResType inType);
	virtual ulmo::sLONG GetUniqueID(ResType inType, int16_t* outError);
	virtual ulmo::sLONG GetUniqueID1(ResType inType, int16_t* outError);
	virtual bool RemoveAllResources();
	virtual ulmo::sLONG GetCurrentStamp();
	virtual ulmo::OsType GetContainerKind() { return kContainerKindLocal; }
	virtual bool HandleOperation(MemHandle inHandle, int16_t inOperation);

	// Calls the swap procedure when asked to; true when nothing was to be done.
	bool SwapAfterRead(bool inSwap, ResType inType, ulmo::sLONG inSize, void* ioBytes);
	bool SwapBeforeWrite(bool inSwap, ResType inType, ulmo::sLONG inSize, void* ioBytes);
	void SetSwapProc(ResourceSwapProc inProc) { fSwapProc = inProc; }
	ResourceSwapProc GetSwapProc() const { return fSwapProc; }
	// Sets the shared flag of this container and of every companion down the chain.
	void SetSharedFlag(bool inShared);
	bool IsShared() const { return fShared; }
	// Copies every resource of the source, as one group of changes; false when a resource of
	// it is damaged.
	bool CopyResourcesFrom(CPseudoResContainer* inSource, IResourceFilter* inFilter);
	// The changes made between BeginChanges and the matching EndChanges are written together
	// where the kind keeps its resources in a transaction: they are durable once the
	// outermost group ends (and not before), and listeners are told then. Groups nest. A kind
	// that writes each change at once has nothing to group and answers true and OK.
	virtual bool BeginChanges() { return true; }
	// kPseudoResOK when the group's changes are kept; otherwise none of them is.
	virtual int16_t EndChanges() { return kPseudoResOK; }

	ulmo::VFile* GetFile() const { return fFile.Get(); }
	CPseudoResManager* GetManager() const { return fManager; }
	bool IsReadOnly() const { return fReadOnly; }
	int16_t GetRefNum() const { return fRefNum; }
	ulmo::OsType GetRole() const { return fRole; }
	void SetRole(ulmo::OsType inRole) { fRole = inRole; }
	CPseudoResContainer* GetCompanion() const { return fCompanion; }
	// Takes ownership (the previous companion must have been closed).
	void SetCompanion(CPseudoResContainer* inCompanion) { fCompanion = inCompanion; }
	// The manager's chain link.
	CPseudoResContainer* GetNext() const { return fNext; }
	void SetNext(CPseudoResContainer* inNext) { fNext = inNext; }

protected:
	const ulmo::VRefPtr<ulmo::VFile> fFile;
	CPseudoResManager* const fManager;
	ulmo::OsType fRole = 0;
	CPseudoResContainer* fCompanion = nullptr; // owned
	CPseudoResContainer* fNext = nullptr;
	const bool fReadOnly;
	bool fShared = false;
	int16_t fRefNum = 0;
	ResourceSwapProc fSwapProc = SwapResourceData; // the byte-order swapper of Mac-era resources
};

// A group of changes of one container for the length of a scope (see BeginChanges). When
// the group cannot begin, each change is written on its own.
class StPseudoResChanges {
public:
	explicit StPseudoResChanges(CPseudoResContainer* inContainer)
		: fContainer(inContainer && inContainer->BeginChanges() ? inContainer : nullptr)
	{}
	~StPseudoResChanges() { (void)End(); }
	StPseudoResChanges(const StPseudoResChanges&) = delete;
	StPseudoResChanges& operator=(const StPseudoResChanges&) = delete;

	// Ends the group now; what EndChanges answers.
	int16_t End()
	{
		CPseudoResContainer* container = fContainer;
		fContainer = nullptr;
		return container ? container->EndChanges() : kPseudoResOK;
	}

private:
	CPseudoResContainer* fContainer;
};

// --- Reference numbers: process-wide, a container's 1-based index in one table.
// The new number, or 0 when every 16-bit number is taken.
int16_t AllocateContainerRefNum(CPseudoResContainer* inContainer);
// Clears the entry when it still holds the container.
void FreeContainerRefNum(int16_t inRefNum, CPseudoResContainer* inContainer);
// Null for 0, a negative number or one past the table.
CPseudoResContainer* GetResourceContainer(int16_t inRefNum);
