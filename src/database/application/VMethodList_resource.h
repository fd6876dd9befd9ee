#pragma once

// The project method list of a database: the resource "TPQz" of its pseudo-resource container,
// a header (marker -1, two reserved bytes, the entry count N) then N entries of 76 bytes.
// Lookups by name go through an index of the entry numbers sorted with the current collator;
// lookups by code id through an ordered map. Every change empties both; they are rebuilt on
// the next lookup. Changes are saved through the container at once (inside a batch, once at
// its end), and a change first re-reads the resource when another writer stamped it since.

#include "database/application/MethodListEntry.h"
#include "platform/base/VRefCountable.h"

namespace ulmo {
class VFolder;
}
class VResourceChain;
class VResourceInfo;

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CPseudoResContainer;
class VMethodInfo_resource;
class VQzDatabase;
class VQzUserLock;
class VQzTokens;

constexpr ulmo::OsType kMethodListResType = ulmo::MakeOsType("TPQz");
constexpr ulmo::OsType kMethodCodeResType = ulmo::MakeOsType("CCQz");
constexpr ulmo::OsType kMethodHelpResType = ulmo::MakeOsType("CCHE");
// The parameters of a method offered as a web service, derived from its code (web/soap).
constexpr ulmo::OsType kPublishedMethodResType = ulmo::MakeOsType("PrTo");

// Results of AddMethod, RenameMethod and ReplaceMethodInfo.
constexpr ulmo::sLONG kMethodListChanged = 1;
constexpr ulmo::sLONG kMethodListMobileChanged = 257; // the change touched a mobile publication

class VMethodList_resource {
public:
	// Over the bytes of resource inID of the container (null: a list of its own, never saved).
	VMethodList_resource(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, ulmo::sLONG inID, std::vector<ulmo::uBYTE>&& inBytes, ulmo::sLONG inStamp, bool inWritable);
	~VMethodList_resource();
	VMethodList_resource(const VMethodList_resource&) = delete;
	VMethodList_resource& operator=(const VMethodList_resource&) = delete;

	VQzDatabase* GetDatabase() const { return fDatabase; }
	bool IsWritable() const { return fWritable; }
	ulmo::sLONG GetResourceID() const { return fID; }
	ulmo::sLONG CountMethods() const;
	// Counts every change of the entries (a change here or one re-read from the container):
	// what a cache of lookups by name compares to know it is still right.
	ulmo::uLONG GetMethodsStamp() const { return fMethodsStamp.load(std::memory_order_acquire); }
	// The error of the last save through the container, 0 when it succeeded.
	int16_t GetLastSaveError() const { return fLastSaveError; }

	// --- Lookups (1-based entry numbers; 0 when absent)
	ulmo::sLONG FindIndexByName(const ulmo::VString& inName);
	ulmo::sLONG FindIndexById(ulmo::sLONG inCodeID);
	// One reference for the caller, or null.
	VMethodInfo_resource* FindByName(const ulmo::VString& inName);
	VMethodInfo_resource* FindById(ulmo::sLONG inCodeID);
	VMethodInfo_resource* GetByIndex(ulmo::sLONG inIndex);
	bool GetEntry(ulmo::sLONG inIndex, MethodListEntry& outEntry) const;
	ulmo::sLONG GetCodeIdByName(const ulmo::VString& inName);
	// False (the name emptied) when no entry has the id.
	bool GetNameById(ulmo::sLONG inCodeID, ulmo::VString& outName);

	// The method's tokenized code, read through the list's database (one reference); null
	// with *outError set when it cannot be read.
	VQzTokens* GetCodeTokens(const VMethodInfo_resource& inInfo, ulmo::sWORD* outError = nullptr) const;
	// When the code resource of entry inIndex exists and is empty, the method gets code of its
	// own: a comment that says it was repaired. Under the list's design lock, the list read
	// again first. True when repaired.
	bool RepairEmptyCode(ulmo::sLONG inIndex);
	// The name and date of entry inIndex's code resource, asked of the database's own
	// container: 0 with outInfo set; -1 when that container is not a database store (or there
	// is none), -5 when the entry is out of range or the store does not hold the resource.
	ulmo::sLONG GetCodeResourceInfo(ulmo::sLONG inIndex, VResourceInfo& outInfo) const;

	// Writes a new resource file inFileName in the folder holding, for each entry neither
	// invisible nor named "unused..." (any case) whose code resource exists, that code as a
	// "CCQz" resource named after the method under the next id counting up from inNextID, and
	// one "TPQz" resource listing them in the older layout (44-byte entries: the name, the new
	// 16-bit id, no flags). 0, or the error of the file's creation or opening.
	ulmo::sWORD ExportMethodsToResourceFile(const ulmo::VFolder& inFolder, const ulmo::VString& inFileName, ulmo::sWORD inNextID);

	// --- Queries on the whole list
	// Some entry is shared and its name is not parenthesised.
	bool HasSharedMethods() const;
	void CollectServerMethodIds(std::vector<ulmo::sLONG>& outIDs) const;
	// Code ids of the methods named "Compiler" followed by anything.
	void CollectCompilerMethodIds(std::vector<ulmo::sLONG>& outIDs) const;
	// Infos of the methods published for mobile use on the table (any table for 0), not
	// parenthesised.
	void CollectMobileMethods(ulmo::sWORD inTable, std::vector<ulmo::VRefPtr<VMethodInfo_resource>>& outMethods) const;
	// From the 1-based position, the first shared entry (the position moved to it); null
	// when there is none.
	VMethodInfo_resource* NextShared(ulmo::sLONG& ioPosition) const;

	// --- Changes: false (or 0) at once on a list that is not writable or has no database,
	// and when the design lock of the list is refused. Each takes that lock for its time
	// (a held lock that covers it serves), re-reads the list when it was changed elsewhere,
	// then saves it.
	// The design lock of the list (one reference), or null when refused.
	VQzUserLock* LockForChange(VQzUserLock* inHeldLock);
	// Appends the entry under the code id: kMethodListChanged or kMethodListMobileChanged.
	ulmo::sLONG AddMethod(ulmo::sLONG inCodeID, const MethodListEntry& inEntry, VQzUserLock* inHeldLock = nullptr);
	bool DeleteMethod(ulmo::sLONG inCodeID, VQzUserLock* inHeldLock = nullptr);
	// The name cut to 31 characters; 0 when no entry has the id or the name has a character
	// the Mac set lacks.
	ulmo::sLONG RenameMethod(ulmo::sLONG inCodeID, const ulmo::VString& inName, VQzUserLock* inHeldLock = nullptr);
	// Every field but the name and the code id.
	ulmo::sLONG ReplaceMethodInfo(ulmo::sLONG inCodeID, const MethodListEntry& inEntry, VQzUserLock* inHeldLock = nullptr);
	// The attributes of the record (every field but the name and the code id) stored for the
	// method of the record's code id; false when refused or no entry has that id.
	bool UpdateMethodInfo(const MethodListEntry& inRecord, VQzUserLock* inHeldLock = nullptr);
	// Sets the flag of the attribute to the value in every entry whose name matches the
	// pattern (the collator's wildcard); the code ids of the entries changed go to
	// outChangedIDs, each once.
	bool SetAttributeByName(ulmo::sLONG inAttribute, ulmo::uBYTE inValue, const ulmo::VString& inPattern, std::vector<ulmo::sLONG>& outChangedIDs, VQzUserLock* inHeldLock = nullptr);
	bool ClearMobilePublicationForTable(ulmo::sWORD inTable, VQzUserLock* inHeldLock = nullptr);
	// Each entry's parenthesised-name flag from its name's first character.
	bool UpdateParenthesisFlags(VQzUserLock* inHeldLock = nullptr);
	// Re-reads the resource when its stamp moved; true when it did. The changes of an open
	// batch are made again over what was read.
	bool Refresh();

	// --- Batches: the changes made until the matching EndBatch are saved once, when the
	// outermost batch ends, with the list's design lock held throughout (the held lock when
	// it covers the list). Batches nest. A save by another writer meanwhile is read back
	// before the next change, and the batch's changes are made again over it.
	// False when the list is not writable or the design lock is refused.
	bool BeginBatch(VQzUserLock* inHeldLock = nullptr);
	// The outermost end: the error of the save (0 when saved or nothing changed).
	int16_t EndBatch();

private:
	ulmo::sLONG CountLocked() const;
	const ulmo::uBYTE* EntryBytes(ulmo::sLONG inIndex) const;
	ulmo::uBYTE* EntryBytes(ulmo::sLONG inIndex);
	void BuildNameIndex();
	// The collator's keys and order of the names, made at the first lookup that is no exact
	// name (making the collator's tables costs far more than every exact lookup).
	void BuildCollatedIndex();
	void BuildIDIndex();
	ulmo::sLONG FindIndexByNameLocked(const ulmo::VString& inName);
	ulmo::sLONG FindIndexByIdLocked(ulmo::sLONG inCodeID);
	VMethodInfo_resource* NewInfo(ulmo::sLONG inIndex) const;
	// The same, its name taken from the name index (built).
	VMethodInfo_resource* NewInfoNamed(ulmo::sLONG inIndex) const;
	bool RefreshLocked();
	class StChange;
	using Change = std::function<void()>;
	// After a change made by inChange (which a batch keeps to make it again): indexes
	// emptied, the stamp moved, the bytes saved.
	void Changed(bool inAffectsCode, Change inChange);
	void Save();
	void ClearCodeResourceName(ulmo::sLONG inCodeID);
	// The changes themselves, on the bytes as they are (entries found by a walk).
	ulmo::sLONG ScanForId(ulmo::sLONG inCodeID) const;
	void AppendEntry(const MethodListEntry& inEntry);
	bool RemoveEntry(ulmo::sLONG inCodeID);
	bool SetEntryName(ulmo::sLONG inCodeID, const ulmo::uBYTE* inPascal); // 32 bytes
	bool SetEntryInfo(ulmo::sLONG inCodeID, const MethodListEntry& inEntry);
	bool SetAttributeOfMatches(int inOffset, ulmo::uBYTE inValue, const ulmo::VString& inPattern, std::vector<ulmo::sLONG>* outChangedIDs);
	bool ClearMobileTable(ulmo::sWORD inTable);
	bool SetParenthesisFlags();

	VQzDatabase* const fDatabase;
	CPseudoResContainer* const fContainer;
	const ulmo::sLONG fID;
	const bool fWritable;
	mutable std::recursive_mutex fLock;
	std::vector<ulmo::uBYTE> fBytes;
	ulmo::sLONG fStamp; // of the resource, last seen
	int16_t fLastSaveError = 0;
	std::atomic<ulmo::uLONG> fMethodsStamp{ 1 };
	ulmo::sLONG fBatchDepth = 0;
	ulmo::VRefPtr<VQzUserLock> fBatchLock;
	std::vector<Change> fBatchChanges; // made since the last save, in order
	bool fBatchAffectsCode = false;

	// The name index: entry numbers sorted with the collator of the recorded dialect, with
	// the decoded names; exact names first go through a hash of their own. When every name
	// has a simple primary key (VCollator::GetSimplePrimaryKey), names in another case or
	// with other accents go through a hash of those keys instead of the binary search.
	struct NameHash {
		using is_transparent = void;
		size_t operator()(std::u16string_view inName) const { return std::hash<std::u16string_view>{}(inName); }
	};
	using NameMap = std::unordered_map<std::u16string, ulmo::sLONG, NameHash, std::equal_to<>>;
	std::vector<std::u16string> fNames; // entry i at i - 1
	std::vector<ulmo::sLONG> fNameOrder;
	NameMap fExactNames;
	NameMap fPrimaryKeys; // the first entry of each key
	bool fAllKeysSimple = false;
	bool fCollated = false; // fPrimaryKeys and the order of fNameOrder are made
	std::u16string fKeyBuffer;
	ulmo::uLONG fIndexDialect = 0;
	std::map<ulmo::sLONG, ulmo::sLONG> fIDIndex; // code id to entry number
};

// A batch of changes of a list for the length of a scope (see BeginBatch). When the batch
// cannot begin, each change is saved on its own (and refused as it would be).
class StMethodListBatch {
public:
	explicit StMethodListBatch(VMethodList_resource* inList, VQzUserLock* inHeldLock = nullptr)
		: fList(inList && inList->BeginBatch(inHeldLock) ? inList : nullptr)
	{}
	~StMethodListBatch() { (void)End(); }
	StMethodListBatch(const StMethodListBatch&) = delete;
	StMethodListBatch& operator=(const StMethodListBatch&) = delete;

	// Ends the batch now; what EndBatch answers.
	int16_t End()
	{
		VMethodList_resource* list = fList;
		fList = nullptr;
		return list ? list->EndBatch() : 0;
	}

private:
	VMethodList_resource* fList;
};

// A new empty list: 84 bytes, marker -1, no entry.
std::vector<ulmo::uBYTE> NewMethodListHandle();
// Marker -1 and room for the count it holds.
bool IsValidMethodList(const ulmo::uBYTE* inBytes, size_t inSize);
// The list "TPQz" inID of the container; an empty resource is an empty list; null when the
// resource is absent or damaged.
VMethodList_resource* LoadMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, ulmo::sLONG inID);
// The list of the older layout (44-byte entries without a header: name, 16-bit code id, a
// flag word, 16-bit owner and access) in the current one, its flags read as the structure
// format version wrote them.
std::vector<ulmo::uBYTE> ConvertOldMethodList(const ulmo::uBYTE* inBytes, size_t inSize, ulmo::sLONG inVersion);
// The list "TPQz" inID of a Mac resource chain, converted from the older layout (format
// version 15), read-only; an empty read-only list when the chain has none.
VMethodList_resource* LoadMethodListFromResourceChain(VQzDatabase* inDatabase, const VResourceChain& inChain, ulmo::sLONG inID);
// A new empty list under a new id of the container, added and saved; null on failure.
VMethodList_resource* CreateMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer);

// The project methods of a database, in list order, then, when asked, those of each of its
// components in turn.
class VMethodListIterator {
public:
	VMethodListIterator(VQzDatabase* inDatabase, bool inIncludeComponents);
	~VMethodListIterator();
	VMethodListIterator(const VMethodListIterator&) = delete;
	VMethodListIterator& operator=(const VMethodListIterator&) = delete;

	// The current method (borrowed), null once past the last.
	VMethodInfo_resource* GetCurrent() const { return fCurrent.Get(); }
	// Moves to the next method; false past the last.
	bool Next();

private:
	VQzDatabase* const fDatabase;
	const bool fIncludeComponents;
	ulmo::sLONG fComponent = 0; // 0 the database itself, then 1..N
	ulmo::sLONG fIndex = 0;
	ulmo::VRefPtr<VMethodInfo_resource> fCurrent;
};
