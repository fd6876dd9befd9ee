#pragma once

// The server's resources seen from a client: a local copy (a cache-mode database container
// over a cache file) answers reads, a resource known only by its description is fetched when
// read, every change goes to the server first and lands in the copy with the server's stamp,
// and the actions the server pushes keep the copy current. The copy's stamp counter is the
// last server stamp applied in order; stamps that came ahead of it wait in a set.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VUUID.h"
#include "resources/CPseudoResContainer.h"
#include "resources/ResourceRequests.h"

#include <memory>
#include <set>

class CDBQzDatabase;
class CPseudoResDBQz;
class VResourceAction;

class CPseudoResClientServer : public CPseudoResContainer {
public:
	CPseudoResClientServer(ulmo::VFile* inCacheFile, const ulmo::VUUID& inID, CPseudoResManager* inManager, IResourceServer& inServer);
	~CPseudoResClientServer() override;

	// Opens the copy (none when it cannot be opened), synchronises it (once more over a new
	// copy when that fails), then joins the manager's chain under its number. 0 or the error.
	int16_t Open(int16_t inContainerNumber, int16_t inCompanionNumber);
	// The copy's changes since its stamp counter from the server (request 8).
	int16_t Synchronize();
	// Applies a pushed change to the copy; nothing without a copy.
	void ApplyResourceAction(const VResourceAction& inAction);
	// The alternate resources' container, over the cache file's name with "REA", made at the
	// first call (kept even when its opening failed).
	CPseudoResContainer* OpenCompanionContainer();
	CDBQzDatabase* GetCacheDatabase() const;
	CPseudoResDBQz* GetCache() const { return fCache; }
	int16_t GetContainerNumber() const { return fNumber; }
	const ulmo::VUUID& GetID() const { return fID; }
	// The stamps applied ahead of the copy's counter.
	std::set<ulmo::sLONG> GetOutOfOrderStamps() const;

	int16_t AddResourceData(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, ulmo::sLONG* outStamp, bool inFlag) override;
	int16_t AddResource(MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, bool inFlag) override;
	ulmo::sLONG GetResourceIDByName(ResType inType, const ulmo::VString& inName) override;
	int16_t GetResourceName(ResType inType, ulmo::sLONG inID, ulmo::VString& outName) override;
	int16_t SetResourceName(ResType inType, ulmo::sLONG inID, const ulmo::VString& inName) override;
	MemHandle GetResourceNameList(ResType inType) override;
	int16_t GetResourceIDList(ResType inType, std::vector<ulmo::sLONG>& ioIDs) override;
	std::vector<ulmo::sLONG>* NewResourceIDList(ResType inType) override;
	int16_t GetResourceIDListMatching(ResType inType, ulmo::sLONG inStamp, std::vector<ulmo::sLONG>& ioIDs) override;
	std::vector<ResType>* NewResourceTypeList() override;
	ulmo::sLONG GetResourceSize(ResType inType, ulmo::sLONG inID) override;
	ResType GetIndType(ulmo::sLONG inIndex) override;
	MemHandle GetResource(ResType inType, ulmo::sLONG inID, int16_t* outError) override;
	int16_t GetResourceIntoValue(ResType inType, ulmo::sLONG inID, ulmo::sLONG inOption, ulmo::VBlob& outValue, bool* outNeedsSwap) override;
	MemHandle GetIndResource(ResType inType, ulmo::sLONG inIndex) override;
	int16_t ReadResourceData(ResType inType, ulmo::sLONG inID, IPseudoResFunctor* inReader) override;
	int16_t RemoveResource(ResType inType, ulmo::sLONG inID) override;
	int16_t RemoveResourcesOfType(ResType inType) override;
	bool GetResourceFlag(MemHandle inHandle) override;
	ulmo::sLONG CountTypes() override;
	MemHandle GetLoadedResource(ResType inType, ulmo::sLONG inID) override;
	bool GetResourceInfo(MemHandle inHandle, ulmo::sLONG* outID, ResType* outType) override;
	bool ReloadResource(MemHandle inHandle) override;
	MemHandle NewResourceRefList() override;
	int16_t WriteResource(MemHandle inHandle) override;
	int16_t SetResourceData(ResType inType, ulmo::sLONG inID, const void* inData, ulmo::sLONG inSize, ulmo::sLONG* outStamp) override;
	bool HasResource(ResType inType, ulmo::sLONG inID) override;
	ulmo::sLONG PurgeResources(ulmo::sLONG inBytesWanted, ulmo::sLONG inLevel) override;
	void CloseAndDelete(bool inFlush) override;
	bool OwnsHandle(MemHandle inHandle) override;
	bool IsResourceProtected(MemHandle inHandle) override;
	int16_t SetResourcePurgeable(ResType inType, ulmo::sLONG inID, bool inPurgeable) override;
	uint16_t GetIndResourceAttributes(ResType inType, ulmo::sLONG inIndex, ulmo::sLONG* outID) override;
	int16_t GetResourceStamp(ResType inType, ulmo::sLONG inID, ulmo::sLONG* outStamp) override;
	bool GetResourceDate(ResType inType, ulmo::sLONG inID, ulmo::VTime& outDate) override;
	ulmo::sLONG CountResources(ResType inType) override;
	ulmo::sLONG GetUniqueID(ResType inType, int16_t* outError) override;
	ulmo::sLONG GetUniqueID1(ResType inType, int16_t* outError) override;
	bool RemoveAllResources() override;
	ulmo::sLONG GetCurrentStamp() override;
	ulmo::OsType GetContainerKind() override { return -1; }
	bool HandleOperation(MemHandle inHandle, int16_t inOperation) override;

private:
	// The request with the container number written; null without a connection.
	std::unique_ptr<IResourceRequest> NewRequest(int16_t inCode);
	// The bytes as the request's stream wants them: a swapped copy when its order differs.
	void PutResourceBytes(IResourceRequest& ioRequest, ResType inType, const void* inData, ulmo::sLONG inSize);
	// Request 1: the resource's bytes into the copy, unless a newer change was pushed while the
	// server answered. outStamp: the stamp of the bytes the server sent.
	int16_t Fetch(ResType inType, ulmo::sLONG inID, ulmo::sLONG* outStamp = nullptr);
	// Request 2: 0 and the server's stamp, or the error.
	int16_t SendAddition(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, const VResourceInfo& inInfo, bool inFlag, ulmo::sLONG& outStamp);
	// The info given, or no name (null) and the current time.
	static VResourceInfo InfoOrNow(const VResourceInfo* inInfo);
	// Under the lock.
	void RecordStamp(ulmo::sLONG inStamp);
	bool OpenCache();
	int16_t RebuildCache();
	ulmo::sLONG RequestUniqueID(int16_t inCode, ResType inType, int16_t* outError);

	IResourceServer& fServer;
	const ulmo::VUUID fID;
	// Of a companion: the container that owns it, which forgets it when it goes first (a
	// companion is in the manager's chain too, and may be deleted from there).
	CPseudoResClientServer* fOwner = nullptr;
	CPseudoResDBQz* fCache = nullptr; // owned
	int16_t fNumber = 0;
	int16_t fCompanionNumber = 0;
	std::set<ulmo::sLONG> fOutOfOrder;
	mutable ulmo::VCriticalSection fLock;
};

// The action to the client container of the manager registered under its number; false when
// none has that number.
bool ApplyPushedResourceAction(CPseudoResManager& inManager, const VResourceAction& inAction);
