#pragma once

// The database kind of pseudo-resource container: resources are the records of the table
// "Resources" kept in the structure file itself, reached through the engine's table,
// record, selection and index objects. Fields: 1 type, 2 id, 3 bytes, 4 native order,
// 5 stamp, 6 options, 7 name, 8 attributes, 9 modification time. Two records are not
// resources: (0, 0) holds the deletion log while the store is closed, (1, 1) the history
// of openings for writing. "resman_stamp" (the stamp counter, present only while the
// store is closed cleanly) and "resman_marker" live in the database's extra properties.

#include "platform/base/VCriticalSection.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CodeSourcesEpoch.h"
#include "resources/ReservedIDs.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace ulmo {
class VFile;
class VFolder;
class VProgressIndicator;
class VValueBag;
}
class CDBQzBaseContext;
class CDBQzDatabase;
class CDBQzIndex;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzTable;
class CResEntry;

// A type's folder in an export: "0x" and the type's bytes reversed in hexadecimal, after the
// four characters and "_" when each is a letter, a digit, '!' or '#' ("PICT_0x54434950").
std::string GetResourceTypeFolderName(ResType inType);
// Either form of such a name; false for another text.
bool ParseResourceTypeFolderName(const ulmo::VString& inName, ResType& outType);

// Fields of the table "Resources".
enum : ulmo::sLONG {
	kResFieldType = 1,
	kResFieldID = 2,
	kResFieldData = 3,
	kResFieldNative = 4,
	kResFieldStamp = 5,
	kResFieldOptions = 6,
	kResFieldName = 7,
	kResFieldAttributes = 8,
	kResFieldDate = 9
};

constexpr size_t kMaxDeletionLogEntries = 2000;
constexpr size_t kMaxOpenHistoryEntries = 20;

class CPseudoResDBQz : public CPseudoResContainer {
public:
	// A closed container over the file; an engine database handed in is retained and used
	// in place of opening the file.
	CPseudoResDBQz(ulmo::VFile* inFile, bool inReadOnly, CPseudoResManager* inManager, CDBQzDatabase* inDatabase, bool inCacheMode);
	~CPseudoResDBQz() override;

	// --- The store
	// 0 when the container has a context afterwards, else -1.
	virtual int16_t Open(bool inInsert, bool inCreateIndexes, bool inOption);
	// Makes the store in the container's file; true when table and context exist.
	bool CreateStore(ulmo::sLONG inValue1, ulmo::sLONG inValue2, bool inCreateIndexes, bool inOption);
	bool IsStoreOpen() const { return fContext != nullptr; }
	// Finds the three indexes, making those missing when asked; the container keeps the
	// composite one (none when it cannot be made, as over duplicate keys).
	bool CreateIndexes(bool inCreateMissing = true);
	bool HasCompositeIndex() const { return fTypeAndID != nullptr; }
	// Duplicates of (type, id): the most recently stamped record stays; the others are
	// deleted, or renumbered when their type is in inRenumber. Each pair is reported once.
	void FixDuplicateResources(const std::set<ResType>& inRenumber, std::vector<std::pair<ResType, ulmo::sLONG>>& outPairs);
	void SetStampCounter(ulmo::sLONG inStamp);
	ulmo::sLONG8 GetServerMarker();
	void SetServerMarker(ulmo::sLONG8 inMarker);
	// The companion alternate container ("QzA" beside the file), opened when its file
	// exists, else left closed until its first write. Null when it cannot be made.
	CPseudoResContainer* OpenAlternateContainer(ulmo::sLONG inValue1, ulmo::sLONG inValue2);
	// What the store keeps of itself, for the tool and tests.
	ulmo::sLONG8 GetOldestLoggedStamp() const { return fOldestLoggedStamp; }
	std::vector<std::array<ulmo::uLONG, 3>> GetDeletionLog() const;
	std::vector<ulmo::sLONG8> GetOpenHistory() const;
	CDBQzDatabase* GetResourceDatabase() const { return fDatabase; }

	// Every resource into the folder: "AllResources.xml" and "<type folder>/<id>.blob" of the
	// stored bytes ("Group<n>" sub-folders past 1000 resources of a type). The folder is
	// emptied first; one that holds other files and no "AllResources.xml" is refused. True when
	// the list was written whole. The progress (a session per type, counting its resources) goes
	// to inProgress, or to an indicator of its own titled "Exporting pseudo-resources"; an
	// interruption stops the export, which then answers false.
	bool ExportResources(const ulmo::VFolder& inFolder, ulmo::VProgressIndicator* inProgress = nullptr);
	// The resources of such a list (a resource of the same type and id replaced), each with the
	// ".blob" found under its type folder beside the list (none: no data); its stamp the list's
	// when that is above this store's counter, else the store's next. False when the list
	// is missing or not well formed, or a resource could not be stored. The progress (a session
	// of unknown length per type) goes to inProgress, or to an indicator of its own titled
	// "Importing pseudo-resources".
	bool ImportResources(const ulmo::VFile& inList, ulmo::VProgressIndicator* inProgress = nullptr);
	// The stored forms of the two internal records, sizes checked before use: false (and
	// an empty result) for bytes that are not whole entries.
	static bool DecodeDeletionLog(const std::vector<ulmo::uBYTE>& inBytes, bool inNative, ulmo::sLONG8 inOldest, std::deque<std::array<ulmo::uLONG, 3>>& outLog, ulmo::sLONG8& outOldest);
	static bool DecodeOpenHistory(const std::vector<ulmo::uBYTE>& inBytes, bool inNative, std::vector<ulmo::sLONG8>& outHistory);

	// --- Record operations (no lock of their own)
	ulmo::sLONG FindRecordNumber(ResType inType, ulmo::sLONG inID);
	// The read of every resource reader: the record of (type, id) found and its order flag
	// and bytes read in one step; inRead sees them (null bytes: the field is null) while
	// they are valid and its answer is the result. kPseudoResNotFound without a record,
	// kPseudoResFailed when the bytes cannot be read.
	using ResourceRowReader = std::function<int16_t(bool inNative, const void* inBytes, ulmo::VSize inSize, bool inNull)>;
	int16_t ReadResourceRow(ResType inType, ulmo::sLONG inID, const ResourceRowReader& inRead);
	// Retained (the caller releases it); null when there is none.
	CDBQzRecord* LoadRecord(ResType inType, ulmo::sLONG inID, bool inReadOnly);
	// Releases the record in every case.
	bool SaveRecord(CDBQzRecord* inRecord);
	int16_t WriteRecord(ResType inType, ulmo::sLONG inID, ulmo::sLONG inDataMode, const void* inData, ulmo::sLONG inSize, const VResourceInfo& inInfo, ulmo::sLONG inStamp);
	CDBQzSelection* SelectType(ResType inType);
	CDBQzSelection* SelectTypeAndName(ResType inType, const ulmo::VString& inName);
	CDBQzSelection* SelectTypeAndID(ResType inType, ulmo::sLONG inID);
	// Never the internal records.
	CDBQzSelection* SelectChangedSince(const ulmo::sLONG* inStamp, const ResType* inType);
	CDBQzSelection* SelectEitherType(ResType inType1, ResType inType2);
	CDBQzSelection* SelectAll();
	void LogDeletion(ulmo::uLONG inWord1, ulmo::uLONG inWord2, ulmo::uLONG inStamp);

	// --- Container operations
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
	ulmo::sLONG CountAllResources() override;
	ulmo::sLONG CountResources(ResType inType) override;
	ulmo::sLONG GetUniqueID(ResType inType, int16_t* outError) override;
	ulmo::sLONG GetUniqueID1(ResType inType, int16_t* outError) override;
	bool RemoveAllResources() override;
	ulmo::sLONG GetCurrentStamp() override;
	bool HandleOperation(MemHandle inHandle, int16_t inOperation) override;
	// One write transaction of the store's context (a savepoint inside one already open).
	bool BeginChanges() override;
	int16_t EndChanges() override;
	ulmo::sLONG GetUniqueIDAcrossTypes(ResType inType1, ResType inType2, int16_t* outError);
	virtual int16_t StoreResource(const void* inData, ulmo::sLONG inSize, MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo* inInfo, ulmo::sLONG* outStamp);

	// The id at a 1-based index of the type's id list; -5 (and id 0) out of range.
	int16_t GetIndexedID(ResType inType, ulmo::sLONG inIndex, ulmo::sLONG* outID);

	// What a client's copy needs of each resource changed after the stamp (every resource
	// for a null stamp): its key, stamp, name and date, never the internal records.
	struct VResourceDescription {
		ResType fType;
		ulmo::sLONG fID;
		ulmo::sLONG fStamp;
		ulmo::VString fName;
		ulmo::VTime fDate;
	};
	bool ListChangedSince(const ulmo::sLONG* inStamp, std::vector<VResourceDescription>& outList);

	// --- The local copy of a server's store (a cache-mode container). The stamps are the
	// server's: none of these touches the stamp counter. Each takes the lock.
	int16_t StoreCopy(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, const VResourceInfo& inInfo, ulmo::sLONG inStamp);
	// The container keeps the handle.
	int16_t StoreHandleCopy(MemHandle inHandle, ResType inType, ulmo::sLONG inID, const VResourceInfo& inInfo, ulmo::sLONG inStamp);
	// A placeholder: name, date and stamp, no bytes (read as -6 until its bytes are fetched).
	int16_t StoreStub(ResType inType, ulmo::sLONG inID, const VResourceInfo& inInfo, ulmo::sLONG inStamp);
	// The bytes dropped (the resource becomes a placeholder of the date).
	int16_t MarkDataStale(ResType inType, ulmo::sLONG inID, const ulmo::VTime& inDate, ulmo::sLONG inStamp);
	int16_t SetLocalNameAndStamp(ResType inType, ulmo::sLONG inID, const ulmo::VString& inName, ulmo::sLONG inStamp);
	int16_t ReplaceLocalData(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID, ulmo::sLONG inStamp, const ulmo::VTime& inDate, const ulmo::VString& inName);
	// With inDispose the loaded handle is disposed, else it stays with its holders, invalid.
	int16_t DeleteLocalResource(ResType inType, ulmo::sLONG inID, bool inDispose);
	int16_t DeleteLocalType(ResType inType, bool inDispose);
	// Bytes in the foreign order converted in place by type; false when native.
	bool SwapIfForeign(ResType inType, void* ioBytes, ulmo::sLONG inSize, bool inNative);

protected:
	using EntryKey = std::pair<ResType, ulmo::sLONG>;
	class StNotifyAfter;
	struct PendingNotice {
		ResType fType;
		ulmo::sLONG fID;
		int16_t fAction;
	};

	// Listeners are told at once, or when the open group of changes ends. Not under the lock.
	void NotifyOrDefer(ResType inType, ulmo::sLONG inID, int16_t inAction);
	// Under the lock: ends the outermost group; the notices to give once unlocked.
	int16_t FinishChanges(std::vector<PendingNotice>& outNotices);
	// After a group was undone: the loaded resources read again from the store.
	void ReloadCachedEntries();

	void CloseStore();
	// The record object of the group's next addition: the one of its previous addition
	// renewed, or a new one. Borrowed; null when the table refuses.
	CDBQzRecord* RenewGroupRecord();
	// The composite index answers lookups (its SQL index is there).
	bool IsUsableKeyIndex(CDBQzIndex* inIndex);
	// Under the lock.
	bool FindLoaded(ResType inType, ulmo::sLONG inID, MemHandle* outHandle);
	int16_t AddToCache(ResType inType, ulmo::sLONG inID, MemHandle inHandle);
	int16_t CacheRecord(CDBQzRecord* inRecord);
	// Bytes of a row made a loaded resource, swapped when not native (refused when they cannot be).
	int16_t CacheBytes(ResType inType, ulmo::sLONG inID, bool inNative, const void* inBytes, ulmo::VSize inSize);
	void RefreshCachedData(const void* inData, ulmo::sLONG inSize, ResType inType, ulmo::sLONG inID);
	void AttachHandle(MemHandle inHandle, ResType inType, ulmo::sLONG inID);
	void InvalidateEntry(ResType inType, ulmo::sLONG inID);
	void InvalidateType(ResType inType);
	void ForgetEntry(ResType inType, ulmo::sLONG inID);
	void ForgetType(ResType inType);
	void DropListCaches(ResType inType, bool inDropTypeList);
	CResEntry* FindEntryOfHandle(MemHandle inHandle);
	int16_t ReadBlobIntoHandle(CDBQzRecord* inRecord, ulmo::sLONG inField, MemHandle* ioHandle);
	int16_t DoGetResource(ResType inType, ulmo::sLONG inID, MemHandle* outHandle);
	int16_t DoWriteResource(MemHandle inHandle, ResType* outType, ulmo::sLONG* outID);
	// Unique ids: the ids of the selection's records in ascending order, until inVisit
	// answers false.
	void ForEachIDInOrder(CDBQzSelection* inSelection, const std::function<bool(ulmo::sLONG inID)>& inVisit);

	// The counter from the stored value (true), else the highest stamp of the table.
	bool ReadStampCounter(const ulmo::VValueBag* inBag);
	// An opening for writing: the counter taken, the deletion log loaded, the opening
	// recorded, all in one transaction.
	[[nodiscard]] ulmo::VError MarkOpenForWriting();
	// A clean close: the deletion log and the counter in one transaction.
	[[nodiscard]] ulmo::VError WriteClosingState();
	[[nodiscard]] ulmo::VError LoadDeletionLog(bool inCounterFound);
	[[nodiscard]] ulmo::VError SaveDeletionLog();
	void ReadOpenHistory(CDBQzRecord* inRecord);
	void LoadOpenHistory();
	[[nodiscard]] ulmo::VError RecordOpening();

	CDBQzDatabase* fDatabase = nullptr; // retained
	bool fOpenedDatabase = false; // opened here: closed with the container
	CDBQzTable* fTable = nullptr; // retained
	CDBQzIndex* fTypeAndID = nullptr; // retained
	CDBQzBaseContext* fContext = nullptr; // retained
	const bool fCacheMode;
	mutable ulmo::VCriticalSection fLock;
	std::map<EntryKey, std::unique_ptr<CResEntry>> fEntries;
	std::unique_ptr<std::vector<ResType>> fTypeList;
	std::unique_ptr<std::vector<ulmo::sLONG>> fIDList;
	ResType fIDListType = 0;
	// Written under fLock; read without it by GetCurrentStamp, which every method call asks.
	VResourceStampCounter fStampCounter;
	std::deque<std::array<ulmo::uLONG, 3>> fDeletionLog;
	ulmo::sLONG8 fOldestLoggedStamp = 0;
	std::vector<ulmo::sLONG8> fOpenHistory;
	std::map<ResType, VReservedIDs> fReservedIDs;
	ulmo::sLONG fChangesDepth = 0; // nested groups of changes open
	bool fChangesNested = false; // the outermost group is a savepoint of an open transaction
	ulmo::sLONG8 fChangesCacheSize = 0; // the context's page cache size before the group (0: unknown)
	std::vector<PendingNotice> fPendingNotices;
	// Retained while a group is open, released when it ends: after its save it holds the lock
	// of the record it wrote.
	CDBQzRecord* fGroupRecord = nullptr;

	friend class VResman_Handlers;
};
