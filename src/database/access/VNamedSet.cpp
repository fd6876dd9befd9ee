/*
 * Does the work behind named record sets: membership, algebra, conversion to and from selections,
 * and the lists that keep sets by name. Calls on the content follow one path: take the set's lock,
 * which is null until the set is shared, call the engine set, then move the stamp if the content
 * may have changed. The stamp also moves when the engine reports an error, so a new stamp means
 * the content may differ, not that it does. An operation on two named sets either clones the other
 * set first or holds both locks. The free functions create sets and choose which operand
 * CombineSets may overwrite.
 */
#include "database/access/VNamedSet.h"

#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "platform/base/VErrorCodes.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzFaults.h"
#include "runtime/errors/LanguageErrors.h"

#include <new>

using namespace ulmo;

const VString kUserSetName("UserSet");

namespace {

std::atomic<uLONG> sSetStamps{ 0 };

// Starting values lie 65536 apart, which leaves the low 16 bits for counting a set's own changes:
// the first set starts at 65536 and stands at 65539 after three changes, while the second starts
// at 131072. The atomic counter gives two threads different values.
sLONG NewStamp()
{
	return sLONG((sSetStamps.fetch_add(1) + 1) << 16);
}

// Both sets' locks, the lower address first; one lock when they are the same.
class StPairLocker {
public:
	StPairLocker(VCriticalSection* inA, VCriticalSection* inB)
	{
		// Combining a shared set with itself passes the same lock twice.
		if (inA == inB)
			inB = nullptr;
		// Either pointer may be null, since an unshared set has no lock. Only two real locks need
		// ordering, and a null is skipped both here and in the destructor.
		if (inA && inB && inB < inA)
			std::swap(inA, inB);
		fFirst = inA;
		fSecond = inB;
		if (fFirst)
			fFirst->Lock();
		if (fSecond)
			fSecond->Lock();
	}
	~StPairLocker()
	{
		if (fSecond)
			fSecond->Unlock();
		if (fFirst)
			fFirst->Unlock();
	}
	StPairLocker(const StPairLocker&) = delete;
	StPairLocker& operator=(const StPairLocker&) = delete;

private:
	VCriticalSection* fFirst;
	VCriticalSection* fSecond;
};

// Answers null without a database context, without a context for the table, or when that context
// is of another class, so callers test one pointer for all three.
VDBTableContext_dbqz_Table* EngineTableContext(VDBBaseContext* inDatabaseContext, sWORD inTable)
{
	VDBTableContext* context = inDatabaseContext ? inDatabaseContext->GetTableContextByNumber(inTable, true) : nullptr;
	return dynamic_cast<VDBTableContext_dbqz_Table*>(context);
}

} // namespace

// --- Named sets

VNamedSet::VNamedSet(sWORD inTable, const VString& inName, CDBQzSet* inSet, sLONG inCurrentRecord, sLONG inHint)
	: fTable(inTable)
	, fName(inName)
	, fSet(inSet)
	, fCurrentRecord(inCurrentRecord)
	, fHint(inHint)
	, fStamp(NewStamp())
{
}

VNamedSet::~VNamedSet()
{
	delete fLock.load();
}

void VNamedSet::MakeShared()
{
	if (Lock())
		return;
	auto* lock = new VCriticalSection;
	VCriticalSection* none = nullptr;
	// Two threads may share the same set at once. Only the first exchange finds null and installs
	// its lock; the other deletes the one it made, so a lock that was already handed out is never
	// replaced.
	if (!fLock.compare_exchange_strong(none, lock, std::memory_order_acq_rel))
		delete lock;
}

// Asks the engine set already held for its table, so no table proxy is looked up. Callers must be
// ready for null.
CDBQzSet* VNamedSet::NewEmptyEngineSet() const
{
	CDBQzTable* table = fSet ? fSet->GetTable() : nullptr;
	if (!table || DBQzFaults::MemoryFails())
		return nullptr;
	return table->NewSet();
}

bool VNamedSet::Contains(sLONG inRecordNumber) const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->Contains(inRecordNumber);
}

sLONG VNamedSet::CountRecords() const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->CountRecords();
}

sLONG VNamedSet::FindNextRecord(sLONG inFrom) const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->FindNextOn(inFrom);
}

void VNamedSet::AddRecord(sLONG inRecordNumber)
{
	StLocker<VCriticalSection> lock(Lock());
	(void)fSet->SetOn(inRecordNumber, true);
	// Moves even if the record was already in the set or SetOn failed, as its result is dropped.
	++fStamp;
}

void VNamedSet::RemoveRecord(sLONG inRecordNumber)
{
	StLocker<VCriticalSection> lock(Lock());
	(void)fSet->SetOn(inRecordNumber, false);
	++fStamp;
}

void VNamedSet::ClearRecords()
{
	StLocker<VCriticalSection> lock(Lock());
	fSet->ClearAll();
	++fStamp;
}

void VNamedSet::Reset()
{
	StLocker<VCriticalSection> lock(Lock());
	// Putting in a fresh engine set leaves the old one intact for anyone else holding a reference
	// to it; the ClearAll fallback empties that same object. Passing false makes the pointer adopt
	// the reference it is given instead of adding one.
	VRefPtr<CDBQzSet> fresh(NewEmptyEngineSet(), false);
	if (fresh)
		fSet = fresh;
	else
		fSet->ClearAll();
	++fStamp;
}

CDBQzSet* VNamedSet::TakeEngineSet()
{
	StLocker<VCriticalSection> lock(Lock());
	VRefPtr<CDBQzSet> fresh(NewEmptyEngineSet(), false);
	if (!fresh)
		return nullptr;
	// After the swap fresh holds the old content, and Forget passes that reference on without
	// releasing it.
	std::swap(fSet, fresh);
	++fStamp;
	return fresh.Forget();
}

void VNamedSet::ReplaceEngineSet(CDBQzSet* inSet)
{
	if (!inSet)
		return;
	StLocker<VCriticalSection> lock(Lock());
	// Retains inSet, so the caller still owns its own reference.
	fSet = VRefPtr<CDBQzSet>(inSet);
	++fStamp;
}

bool VNamedSet::CopyContentFrom(const VNamedSet* inOther)
{
	if (!inOther)
		return false;
	if (inOther == this)
		return true;
	VError err = VE_OK;
	// The other set may be shared: its content is copied under its own lock first.
	VRefPtr<CDBQzSet> copy(inOther->CloneEngineSet(&err), false);
	StLocker<VCriticalSection> lock(Lock());
	// The other set's lock was given back when the clone was done, so the two locks are not held
	// together and need no address order. If cloning failed, the content stays and err carries the
	// reason.
	if (copy)
		err = fSet->CopyFrom(*copy);
	++fStamp;
	return err == VE_OK;
}

CDBQzSet* VNamedSet::CloneEngineSet(VError* outError) const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->Clone(outError);
}

VNamedSet* VNamedSet::CloneWithName(const VString& inName) const
{
	VRefPtr<CDBQzSet> copy(CloneEngineSet(nullptr), false);
	if (!copy || DBQzFaults::MemoryFails())
		return nullptr;
	// The new set retains the engine copy, and the local pointer drops its own reference on
	// return. The hint can be carried over because it is a position among the same records.
	auto* clone = new (std::nothrow) VNamedSet(fTable, inName, copy.Get(), GetCurrentRecord(), GetHint());
	return clone;
}

VError VNamedSet::GetRecordNumbers(sLONG* outBuffer, sLONG inCount) const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->GetRecordNumbers(outBuffer, inCount);
}

VError VNamedSet::GetBits(void* outBits, sLONG inBitCount) const
{
	// A null buffer is accepted when no bits are asked for.
	if (inBitCount < 0 || (inBitCount > 0 && !outBits))
		return VE_DBQZ_INVALID_ARGUMENT;
	StLocker<VCriticalSection> lock(Lock());
	fSet->GetBits(outBits, inBitCount);
	return VE_OK;
}

VError VNamedSet::WriteToStream(VStream& ioStream) const
{
	StLocker<VCriticalSection> lock(Lock());
	return fSet->WriteToStream(ioStream);
}

// --- Algebra

template <class Operation>
VError VNamedSet::Combine(const VNamedSet* inOther, bool inForgetHint, Operation inOperation)
{
	if (!inOther)
		return VE_INDEX_OUT_OF_RANGE; // the toolkit's error 3
	VError err = VE_OK;
	{
		// Holding both locks keeps the other content still while this one is computed from it.
		StPairLocker locks(Lock(), inOther->Lock());
		err = inOperation(*fSet, *inOther->fSet);
		if (err == VE_OK)
			fSet->Compact();
		++fStamp;
	}
	// The hint is a position in the selection made from this content, so records coming in or
	// going out can shift it. Intersect may keep it because MakeSelection compares it with the
	// remembered record before using it.
	if (inForgetHint)
		fHint = -1;
	return err;
}

VError VNamedSet::Intersect(const VNamedSet* inOther)
{
	return Combine(inOther, false, [](CDBQzSet& ioSet, const CDBQzSet& inSet) { return ioSet.Intersect(inSet); });
}

VError VNamedSet::Union(const VNamedSet* inOther)
{
	return Combine(inOther, true, [](CDBQzSet& ioSet, const CDBQzSet& inSet) { return ioSet.Union(inSet); });
}

VError VNamedSet::Subtract(const VNamedSet* inOther)
{
	return Combine(inOther, true, [](CDBQzSet& ioSet, const CDBQzSet& inSet) {
		// The engine's Subtract gives no error to pass on, so a set of another table is turned
		// away before the call.
		if (ioSet.GetTable() != inSet.GetTable())
			return VE_DBQZ_INVALID_ARGUMENT;
		ioSet.Subtract(inSet);
		return VE_OK;
	});
}

VError VNamedSet::SubtractFrom(const VNamedSet* inOther)
{
	return Combine(inOther, true, [](CDBQzSet& ioSet, const CDBQzSet& inSet) {
		// A set minus itself is empty. The steps below would invert both sides at once, as they
		// are one object.
		if (&ioSet == &inSet) {
			ioSet.ClearAll();
			return VE_OK;
		}
		// Computes the difference in place: match the other's capacity, invert, then keep what the
		// other also holds. With this {2, 3} and other {1, 2}, the inverted set holds 1 but
		// neither 2 nor 3, and the intersection leaves {1}. The capacity comes first because
		// Invert must also turn on records beyond this set's old end.
		VError err = ioSet.SetCapacity(inSet.GetCapacity());
		if (err == VE_OK)
			ioSet.Invert();
		if (err == VE_OK)
			err = ioSet.Intersect(inSet);
		return err;
	});
}

// Locks only this set, so the caller must see to it that nothing changes the engine set passed in
// meanwhile.
VError VNamedSet::UnionWithEngineSet(const CDBQzSet* inSet)
{
	if (!inSet)
		return VE_INDEX_OUT_OF_RANGE;
	VError err = VE_OK;
	{
		StLocker<VCriticalSection> lock(Lock());
		err = fSet->Union(*inSet);
		if (err == VE_OK)
			fSet->Compact();
		++fStamp;
	}
	fHint = -1;
	return err;
}

// --- Selections

CDBQzSelection* VNamedSet::MakeSelection(CDBQzBaseContext*, sLONG* outPosition) const
{
	StLocker<VCriticalSection> lock(Lock());
	CDBQzSelection* selection = fSet->MakeSelection();
	if (!outPosition)
		return selection;
	*outPosition = -1;
	if (!selection || GetCurrentRecord() == -1 || selection->GetCount() == 0)
		return selection;
	sLONG current = GetCurrentRecord(), hint = GetHint();
	// A hint that still fits saves the search. With records 4, 7 and 9 and a current record of 7,
	// hint 1 is used at once, while hint 0 meets record 4 and falls back to FindRecord.
	if (hint != -1 && selection->GetRecordNumber(hint) == current) {
		*outPosition = hint;
	} else {
		sLONG found = selection->FindRecord(current);
		*outPosition = found >= 0 ? found : 0;
	}
	return selection;
}

void VNamedSet::UseAsSelection(VDBBaseContext* inDatabaseContext) const
{
	// Built before the table is touched, so a failure leaves its current record and selection
	// alone.
	VRefPtr<CDBQzSelection> selection(MakeSelection(nullptr, nullptr), false);
	VDBTableContext_dbqz_Table* table = EngineTableContext(inDatabaseContext, fTable);
	if (!selection || !table)
		return;
	table->UnloadCurrentRecord(false);
	table->SetCurrentSelection(selection.Get());
}

void VNamedSet::LoadFromCurrentSelection(VDBBaseContext* inDatabaseContext)
{
	VDBTableContext_dbqz_Table* table = EngineTableContext(inDatabaseContext, fTable);
	CDBQzSelection* current = table ? table->GetCurrentSelection() : nullptr;
	VError err = VE_OK;
	// Made before the lock is taken. If the engine cannot turn the selection into a set, the old
	// content stays and only the stamp moves.
	VRefPtr<CDBQzSet> made(current ? current->MakeSet(&err) : NewEmptyEngineSet(), false);
	StLocker<VCriticalSection> lock(Lock());
	if (made && err == VE_OK)
		fSet = made;
	++fStamp;
}

void VNamedSet::AddSelectionRange(VDBBaseContext*, const CDBQzSelection* inSelection, sLONG inFrom, sLONG inTo)
{
	// A range that fails counts as no range: nothing is added, though the stamp still moves.
	VRefPtr<CDBQzSet> range = inSelection ? inSelection->MakeSetFromRange(inFrom, inTo).ValueOr(nullptr) : nullptr;
	StLocker<VCriticalSection> lock(Lock());
	if (range)
		(void)fSet->Union(*range);
	++fStamp;
}

void VNamedSet::AddCurrentSelectionRange(VDBBaseContext* inDatabaseContext, sLONG inFrom, sLONG inTo)
{
	VDBTableContext_dbqz_Table* table = EngineTableContext(inDatabaseContext, fTable);
	AddSelectionRange(inDatabaseContext, table ? table->GetCurrentSelection() : nullptr, inFrom, inTo);
}

// --- User sets

VUserSet::VUserSet(sWORD inTable, CDBQzSet* inSet)
	: VNamedSet(inTable, kUserSetName, inSet, -1, -1)
{
}

VUserSet::~VUserSet() = default;

// --- Creation

VNamedSet* NewEmptyNamedSet(sWORD inTable, const VString& inName)
{
	CDBQzTable* table = GetProxyEngineTable(GetTableProxy(inTable));
	if (!table || DBQzFaults::MemoryFails())
		return nullptr;
	// NewNamedSet refuses a null engine set, which covers a failed NewSet. The named set takes its
	// own reference, so this one can go on return.
	VRefPtr<CDBQzSet> set(table->NewSet(), false);
	return NewNamedSet(inTable, inName, set.Get(), -1, -1);
}

VNamedSet* NewNamedSet(sWORD inTable, const VString& inName, CDBQzSet* inSet, sLONG inCurrentRecord, sLONG inHint)
{
	if (!inSet || DBQzFaults::MemoryFails())
		return nullptr;
	return new (std::nothrow) VNamedSet(inTable, inName, inSet, inCurrentRecord, inHint);
}

VNamedSet* NewNamedSetWithStamp(sWORD inTable, const VString& inName, CDBQzSet* inSet, sLONG inCurrentRecord, sLONG inHint, sLONG inStamp)
{
	VNamedSet* set = NewNamedSet(inTable, inName, inSet, inCurrentRecord, inHint);
	// Overwrites the stamp the constructor drew from the counter.
	if (set)
		set->SetStamp(inStamp);
	return set;
}

VUserSet* NewUserSet(sWORD inTable)
{
	CDBQzTable* table = GetProxyEngineTable(GetTableProxy(inTable));
	if (!table || DBQzFaults::MemoryFails())
		return nullptr;
	VRefPtr<CDBQzSet> set(table->NewSet(), false);
	return new (std::nothrow) VUserSet(inTable, set.Get());
}

// --- Lists

bool VSetNameOrder::operator()(const VString& inA, const VString& inB) const
{
	// Names that compare as equal are not smaller either way, so the maps treat them as one key.
	return inA.CompareToString(inB) == CR_SMALLER;
}

VNamedSetList::VNamedSetList(bool inShared)
	: fLock(inShared ? new VCriticalSection : nullptr)
{
}

VNamedSetList::~VNamedSetList()
{
	delete fLock;
	fLock = nullptr;
	fTableCache.clear();
	fSets.clear();
}

void VNamedSetList::Add(VNamedSet* inSet)
{
	if (!inSet)
		return;
	StLocker<VCriticalSection> lock(fLock);
	// Done before the set enters the map, so no other thread can find it there without a lock.
	if (fLock)
		inSet->MakeShared();
	// A new name yields a null entry to fill. Adding the same set again keeps the entry but still
	// moves the counter.
	VRefPtr<VNamedSet>& entry = fSets[inSet->GetName()];
	if (entry.Get() != inSet)
		entry = VRefPtr<VNamedSet>(inSet);
	++fChangeCounter;
}

bool VNamedSetList::Remove(const VString& inName)
{
	VRefPtr<VNamedSet> removed; // released once the lock is given back
	StLocker<VCriticalSection> lock(fLock);
	++fChangeCounter;
	auto found = fSets.find(inName);
	if (found == fSets.end())
		return false;
	removed = std::move(found->second);
	fSets.erase(found);
	return true;
}

VNamedSet* VNamedSetList::Find(const VString& inName) const
{
	StLocker<VCriticalSection> lock(fLock);
	// Retained while the list is locked; otherwise a Remove on another thread could drop the last
	// reference between lookup and retain.
	return RetainEntry(fSets, inName);
}

void VNamedSetList::GetNames(std::vector<VString>& outNames) const
{
	outNames.clear();
	StLocker<VCriticalSection> lock(fLock);
	for (const auto& entry : fSets)
		outNames.push_back(entry.first);
}

sLONG VNamedSetList::GetChangeCounter() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fChangeCounter;
}

sWORD VNamedSetList::GetCachedTable(const VString& inName) const
{
	StLocker<VCriticalSection> lock(fLock);
	auto found = fTableCache.find(inName);
	return found == fTableCache.end() ? 0 : found->second;
}

void VNamedSetList::SetCachedTable(const VString& inName, sWORD inTable)
{
	StLocker<VCriticalSection> lock(fLock);
	try {
		fTableCache[inName] = inTable;
	} catch (const std::bad_alloc&) {
		// Only a cache: the next query asks again.
	}
}

// --- Set algebra by operation number

sWORD CombineSets(sLONG inOperation, VNamedSet* inFirst, VNamedSet* inSecond, const VString& inResultName, VRefPtr<VNamedSet>& ioResult)
{
	if (!inFirst || !inSecond)
		return kErrorNoSuchSet;
	if (inFirst->GetTableNumber() != inSecond->GetTableNumber())
		return kErrorSetOfAnotherTable;
	VError err = VE_OK;
	// Also taken when both operands and the result are one set. An unknown operation number
	// changes nothing here and answers 0.
	if (ioResult.Get() == inFirst) {
		switch (inOperation) {
			case 1: err = inFirst->Intersect(inSecond); break;
			case 2: err = inFirst->Union(inSecond); break;
			case 3: err = inFirst->Subtract(inSecond); break;
			default: return 0;
		}
	} else if (ioResult.Get() == inSecond) {
		// Intersection and union may swap their operands, but a difference may not, hence
		// SubtractFrom: with first {1, 2, 3} and second {2}, the second becomes {1, 3}.
		switch (inOperation) {
			case 1: err = inSecond->Intersect(inFirst); break;
			case 2: err = inSecond->Union(inFirst); break;
			case 3: err = inSecond->SubtractFrom(inFirst); break;
			default: break;
		}
		// The result takes the first operand's current record, as the new set below does.
		inSecond->SetCurrentRecord(inFirst->GetCurrentRecord());
	} else {
		// Works on a copy, so both operands keep their content. The holder is replaced before the
		// operation runs, so it has the new set even if the engine then fails. An unknown
		// operation number leaves a plain copy of the first.
		VRefPtr<CDBQzSet> clone(inFirst->CloneEngineSet(&err), false);
		if (!clone)
			return kErrorMemoryFull;
		ioResult = VRefPtr<VNamedSet>(NewNamedSet(inFirst->GetTableNumber(), inResultName, clone.Get(), inFirst->GetCurrentRecord(), -1), false);
		if (!ioResult)
			return kErrorMemoryFull;
		switch (inOperation) {
			case 1: err = ioResult->Intersect(inSecond); break;
			case 2: err = ioResult->Union(inSecond); break;
			case 3: err = ioResult->Subtract(inSecond); break;
			default: break;
		}
	}
	return err == VE_OK ? 0 : kErrorMemoryFull;
}
