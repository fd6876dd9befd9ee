#pragma once

// Named sets: a set of records of one table (an engine set) with the record that was
// current when it was made, kept by name in a process's list or in the interprocess list
// of a database. A set added to the interprocess list becomes shared: it takes its own lock
// for every engine call from then on. Binary operations on two sets take both locks in
// address order, so two threads combining the same two sets in opposite roles cannot wait
// for each other.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class CDBQzBaseContext;
class CDBQzSelection;
class CDBQzSet;
class VDBBaseContext;
namespace ulmo {
class VStream;
}

// Names of sets and named selections in their lists, ordered as the toolkit compares strings.
struct VSetNameOrder {
	bool operator()(const ulmo::VString& inA, const ulmo::VString& inB) const;
};

// The entry of the name in a list's map, retained for the caller; null when absent.
template <class Map>
auto RetainEntry(const Map& inMap, const ulmo::VString& inName) -> decltype(inMap.begin()->second.Get())
{
	auto found = inMap.find(inName);
	if (found == inMap.end())
		return nullptr;
	found->second->Retain();
	return found->second.Get();
}

class VNamedSet : public ulmo::IRefCountable {
public:
	// Retains the engine set (which must not be null).
	VNamedSet(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSet* inSet, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint);

	ulmo::sWORD GetTableNumber() const { return fTable; }
	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetCurrentRecord() const { return fCurrentRecord.load(); }
	void SetCurrentRecord(ulmo::sLONG inRecord) { fCurrentRecord.store(inRecord); }
	ulmo::sLONG GetHint() const { return fHint.load(); }
	ulmo::sLONG GetStamp() const { return fStamp.load(); }
	void SetStamp(ulmo::sLONG inStamp) { fStamp.store(inStamp); }
	bool IsShared() const { return fLock.load() != nullptr; }
	// Gives the set its lock; a shared set stays shared.
	void MakeShared();

	// --- Content
	bool Contains(ulmo::sLONG inRecordNumber) const;
	ulmo::sLONG CountRecords() const;
	ulmo::sLONG FindNextRecord(ulmo::sLONG inFrom) const;
	void AddRecord(ulmo::sLONG inRecordNumber);
	void RemoveRecord(ulmo::sLONG inRecordNumber);
	void ClearRecords();
	// A new empty engine set replaces the content (cleared instead when none can be had).
	void Reset();
	// The content, whose reference passes to the caller; a new empty set replaces it. Null,
	// and nothing changes, when no new set can be had.
	CDBQzSet* TakeEngineSet();
	void ReplaceEngineSet(CDBQzSet* inSet);
	// False for a null other set or an engine error. Only this set's lock is taken.
	bool CopyContentFrom(const VNamedSet* inOther);
	// A copy of the content (the caller owns it), null with the engine's error.
	CDBQzSet* CloneEngineSet(ulmo::VError* outError) const;
	// A new named set (retained) under the name over a copy of the content, unshared, with
	// a new stamp; null when the content cannot be copied.
	VNamedSet* CloneWithName(const ulmo::VString& inName) const;
	// Record numbers in ascending order into the buffer (at most inCount).
	[[nodiscard]] ulmo::VError GetRecordNumbers(ulmo::sLONG* outBuffer, ulmo::sLONG inCount) const;
	// One bit per record number, most significant first.
	[[nodiscard]] ulmo::VError GetBits(void* outBits, ulmo::sLONG inBitCount) const;
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;

	// --- Algebra: engine error codes; a null other set is the toolkit's error 3
	[[nodiscard]] ulmo::VError Intersect(const VNamedSet* inOther);
	[[nodiscard]] ulmo::VError Union(const VNamedSet* inOther);
	[[nodiscard]] ulmo::VError Subtract(const VNamedSet* inOther);
	// this := other - this.
	[[nodiscard]] ulmo::VError SubtractFrom(const VNamedSet* inOther);
	[[nodiscard]] ulmo::VError UnionWithEngineSet(const CDBQzSet* inSet);

	// --- Selections
	// The content as a selection in ascending order (the caller owns it), null when memory
	// fails. With outPosition: the 0-based position of the remembered record, the first
	// record when it is no longer there, -1 without one or for an empty selection.
	CDBQzSelection* MakeSelection(CDBQzBaseContext* inEngineContext, ulmo::sLONG* outPosition) const;
	// The content becomes the current selection of the set's table in the database context.
	void UseAsSelection(VDBBaseContext* inDatabaseContext) const;
	// The table's current selection becomes the content (an empty one without a selection).
	void LoadFromCurrentSelection(VDBBaseContext* inDatabaseContext);
	// Adds the records at the 0-based positions inFrom to inTo of the selection.
	void AddSelectionRange(VDBBaseContext* inDatabaseContext, const CDBQzSelection* inSelection, ulmo::sLONG inFrom, ulmo::sLONG inTo);
	void AddCurrentSelectionRange(VDBBaseContext* inDatabaseContext, ulmo::sLONG inFrom, ulmo::sLONG inTo);

protected:
	~VNamedSet() override;

private:
	template <class Operation>
	ulmo::VError Combine(const VNamedSet* inOther, bool inForgetHint, Operation inOperation);
	ulmo::VCriticalSection* Lock() const { return fLock.load(std::memory_order_acquire); }
	// A new empty engine set of the set's table, retained; null when none can be had.
	CDBQzSet* NewEmptyEngineSet() const;

	ulmo::sWORD fTable;
	ulmo::VString fName;
	ulmo::VRefPtr<CDBQzSet> fSet;
	// Other processes may read these while an operation changes them.
	std::atomic<ulmo::sLONG> fCurrentRecord;
	std::atomic<ulmo::sLONG> fHint;
	std::atomic<ulmo::VCriticalSection*> fLock{ nullptr };
	std::atomic<ulmo::sLONG> fStamp;
};

// The set of the records highlighted in a table's list; each table context owns one.
class VUserSet : public VNamedSet {
public:
	VUserSet(ulmo::sWORD inTable, CDBQzSet* inSet);
	ulmo::uBYTE GetFlag() const { return fFlag; }
	void SetFlag(ulmo::uBYTE inFlag) { fFlag = inFlag; }

protected:
	~VUserSet() override;

private:
	ulmo::uBYTE fFlag = 1;
};

// The name of every table's user set.
extern const ulmo::VString kUserSetName;

// Creation, each answering a retained set or null when no engine set can be had.
VNamedSet* NewEmptyNamedSet(ulmo::sWORD inTable, const ulmo::VString& inName);
VNamedSet* NewNamedSet(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSet* inSet, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint);
VNamedSet* NewNamedSetWithStamp(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSet* inSet, ulmo::sLONG inCurrentRecord, ulmo::sLONG inHint, ulmo::sLONG inStamp);
VUserSet* NewUserSet(ulmo::sWORD inTable);

// Sets by bare name, ordered by the toolkit's string comparison. A shared list (the
// interprocess one) takes its lock for every operation and shares the sets added to it.
class VNamedSetList : public ulmo::IRefCountable {
public:
	explicit VNamedSetList(bool inShared);

	bool IsShared() const { return fLock != nullptr; }
	// Replaces a set of the same name; a holder of the old set keeps it.
	void Add(VNamedSet* inSet);
	// True when an entry was erased; the change counter moves either way.
	bool Remove(const ulmo::VString& inName);
	// Retained, or null.
	VNamedSet* Find(const ulmo::VString& inName) const;
	void GetNames(std::vector<ulmo::VString>& outNames) const;
	ulmo::sLONG GetChangeCounter() const;
	// The table of a set another side keeps, 0 when unknown.
	ulmo::sWORD GetCachedTable(const ulmo::VString& inName) const;
	void SetCachedTable(const ulmo::VString& inName, ulmo::sWORD inTable);

protected:
	~VNamedSetList() override;

private:
	std::map<ulmo::VString, ulmo::VRefPtr<VNamedSet>, VSetNameOrder> fSets;
	std::map<ulmo::VString, ulmo::sWORD, VSetNameOrder> fTableCache;
	ulmo::sLONG fChangeCounter = 0;
	ulmo::VCriticalSection* fLock;
};

// Combines two sets into ioResult (on entry the set bearing the result's name, or null):
// 1 intersection, 2 union, 3 first - second. A result that is one of the operands is
// computed in place; otherwise a new set under inResultName replaces the holder's. Answers
// 0, 39 (an operand missing), 35 (two tables) or -108 (an engine failure).
ulmo::sWORD CombineSets(ulmo::sLONG inOperation, VNamedSet* inFirst, VNamedSet* inSecond, const ulmo::VString& inResultName, ulmo::VRefPtr<VNamedSet>& ioResult);
