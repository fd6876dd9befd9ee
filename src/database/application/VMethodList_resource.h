#pragma once

// The project method list of a database: the resource "TPQz" of its pseudo-resource container,
// a header (marker -1, two reserved bytes, the entry count N) then N entries of 76 bytes.
// Lookups by name go through an index of the entry numbers sorted with the current collator;
// lookups by code id through an ordered map. Every change empties both; they are rebuilt on
// the next lookup. Changes are saved through the container at once, and a change first
// re-reads the resource when another writer stamped it since.

#include "database/application/MethodListEntry.h"
#include "platform/base/VRefCountable.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CPseudoResContainer;
class VMethodInfo_resource;
class VQzDatabase;
class VQzUserLock;

constexpr ulmo::OsType kMethodListResType = ulmo::MakeOsType("TPQz");
constexpr ulmo::OsType kMethodCodeResType = ulmo::MakeOsType("CCQz");
constexpr ulmo::OsType kMethodHelpResType = ulmo::MakeOsType("CCHE");

// Results of AddMethod, RenameMethod and ReplaceMethodInfo.
constexpr ulmo::sLONG kMethodListChanged = 1;
constexpr ulmo::sLONG kMethodListMobileChanged = 257;	// the change touched a mobile publication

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
	// Sets the flag of the attribute to the value in every entry whose name matches the
	// pattern (the collator's wildcard); the code ids of the entries changed go to
	// outChangedIDs, each once.
	bool SetAttributeByName(ulmo::sLONG inAttribute, ulmo::uBYTE inValue, const ulmo::VString& inPattern, std::vector<ulmo::sLONG>& outChangedIDs, VQzUserLock* inHeldLock = nullptr);
	bool ClearMobilePublicationForTable(ulmo::sWORD inTable, VQzUserLock* inHeldLock = nullptr);
	// Each entry's parenthesised-name flag from its name's first character.
	bool UpdateParenthesisFlags(VQzUserLock* inHeldLock = nullptr);
	// Re-reads the resource when its stamp moved; true when it did.
	bool Refresh();

private:
	ulmo::sLONG CountLocked() const;
	const ulmo::uBYTE* EntryBytes(ulmo::sLONG inIndex) const;
	ulmo::uBYTE* EntryBytes(ulmo::sLONG inIndex);
	void BuildNameIndex();
	void BuildIDIndex();
	ulmo::sLONG FindIndexByNameLocked(const ulmo::VString& inName);
	ulmo::sLONG FindIndexByIdLocked(ulmo::sLONG inCodeID);
	VMethodInfo_resource* NewInfo(ulmo::sLONG inIndex) const;
	bool RefreshLocked();
	class StChange;
	// After a change: indexes emptied, the stamp moved, the bytes saved.
	void Changed(bool inAffectsCode);
	void ClearCodeResourceName(ulmo::sLONG inCodeID);

	VQzDatabase* const fDatabase;
	CPseudoResContainer* const fContainer;
	const ulmo::sLONG fID;
	const bool fWritable;
	mutable std::recursive_mutex fLock;
	std::vector<ulmo::uBYTE> fBytes;
	ulmo::sLONG fStamp;	// of the resource, last seen
	int16_t fLastSaveError = 0;
	std::atomic<ulmo::uLONG> fMethodsStamp{ 1 };

	// The name index: entry numbers sorted with the collator of the recorded dialect, with
	// the decoded names; exact names first go through a hash of their own.
	std::vector<std::u16string> fNames;	// entry i at i - 1
	std::vector<ulmo::sLONG> fNameOrder;
	std::unordered_map<std::u16string, ulmo::sLONG> fExactNames;
	ulmo::uLONG fIndexDialect = 0;
	std::map<ulmo::sLONG, ulmo::sLONG> fIDIndex;	// code id to entry number
};

// A new empty list: 84 bytes, marker -1, no entry.
std::vector<ulmo::uBYTE> NewMethodListBytes();
// Marker -1 and room for the count it holds.
bool IsValidMethodList(const ulmo::uBYTE* inBytes, size_t inSize);
// The list "TPQz" inID of the container; an empty resource is an empty list; null when the
// resource is absent or damaged.
VMethodList_resource* LoadMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, ulmo::sLONG inID);
// A new empty list under a new id of the container, added and saved; null on failure.
VMethodList_resource* CreateMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer);
