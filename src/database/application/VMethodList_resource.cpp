/*
 * Keeps a project method list as one block of bytes, a marker and a count followed by fixed-size
 * entries, and answers lookups with copies of entries. Name and id indexes, built on demand, give
 * 1-based positions, 0 meaning no match. A change takes the design lock, then the list's mutex,
 * re-reads the store if its stamp moved, edits the bytes and passes Changed a closure that can
 * repeat the edit. Outside a batch this saves at once; inside one, closures are kept for replay
 * over re-read bytes until the outermost EndBatch saves. Other routines convert and export an
 * older entry layout.
 */
#include "database/application/VMethodList_resource.h"
#include "database/application/ProjectMethodsStamp.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VBlob.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/MacResourceFiles.h"
#include "resources/VResourceChain.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <algorithm>
#include <array>

using namespace ulmo;

namespace {

constexpr sWORD kMethodListMarker = -1;

// The count sits at byte 4, after the two-byte marker and two bytes that new lists leave at zero.
sLONG StoredCount(const uBYTE* inBytes)
{
	sLONG count;
	std::memcpy(&count, inBytes + 4, sizeof(count));
	return count;
}

void StoreCount(uBYTE* ioBytes, sLONG inCount)
{
	std::memcpy(ioBytes + 4, &inCount, sizeof(inCount));
}

VIntlMgr* CurrentIntl()
{
	return VIntlMgr::GetDefaultMgr();
}

std::u16string Decoded(const uBYTE* inEntry)
{
	VString name;
	MacPascalToName(inEntry + kEntryName, name);
	return std::u16string(name.View());
}

// Reads resource inID of the container; -5 when absent, -6 when it holds nothing.
int16_t ReadListBytes(CPseudoResContainer* inContainer, sLONG inID, std::vector<uBYTE>& outBytes, sLONG* outStamp)
{
	VBlobWithPtr blob;
	bool swap = false;
	int16_t err = inContainer->GetResourceIntoValue(kMethodListResType, inID, 0, blob, &swap);
	// An empty resource counts as success with no bytes; LoadMethodList and RefreshLocked then put
	// a new empty list in its place.
	if (err == kPseudoResEmpty) {
		outBytes.clear();
		err = kPseudoResOK;
	} else if (err == kPseudoResOK) {
		outBytes.assign(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetSize());
		// Bytes stored in the other byte order must be swapped before anyone reads the marker or
		// the count; a failed swap fails the whole read.
		if (swap && !outBytes.empty() && !inContainer->SwapAfterRead(true, kMethodListResType, sLONG(outBytes.size()), outBytes.data()))
			err = kPseudoResFailed;
	}
	if (err == kPseudoResOK && outStamp)
		(void)inContainer->GetResourceStamp(kMethodListResType, inID, outStamp);
	return err;
}

} // namespace

std::vector<uBYTE> NewMethodListHandle()
{
	// The block has room for one zeroed entry although the count is 0. The validity test accepts
	// such spare bytes, and the first AppendEntry resizes to exactly this size and fills them.
	std::vector<uBYTE> bytes(size_t(kMethodListHeaderSize + kMethodListEntrySize), 0);
	std::memcpy(bytes.data(), &kMethodListMarker, sizeof(kMethodListMarker));
	return bytes;
}

bool IsValidMethodList(const uBYTE* inBytes, size_t inSize)
{
	if (inSize < size_t(kMethodListHeaderSize))
		return false;
	sWORD marker;
	std::memcpy(&marker, inBytes, sizeof(marker));
	sLONG count = StoredCount(inBytes);
	// The count is known to be non-negative before it is widened, and the product is formed in 64
	// bits, so a huge damaged count cannot wrap round and appear to fit.
	return marker == kMethodListMarker && count >= 0 && uint64_t(inSize) >= uint64_t(kMethodListHeaderSize) + uint64_t(count) * uint64_t(kMethodListEntrySize);
}

VMethodList_resource* LoadMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, sLONG inID)
{
	if (!inContainer)
		return nullptr;
	std::vector<uBYTE> bytes;
	sLONG stamp = 0;
	if (ReadListBytes(inContainer, inID, bytes, &stamp) != kPseudoResOK)
		return nullptr;
	// A resource that exists but is empty gives a usable empty list, while damaged bytes give
	// null, as an absent resource does.
	if (bytes.empty())
		bytes = NewMethodListHandle();
	else if (!IsValidMethodList(bytes.data(), bytes.size()))
		return nullptr;
	// The container's read-only state is taken once, here; a list that is not writable has its
	// changes refused by LockForChange.
	return new VMethodList_resource(inDatabase, inContainer, inID, std::move(bytes), stamp, !inContainer->IsReadOnly());
}

VMethodList_resource* CreateMethodList(VQzDatabase* inDatabase, CPseudoResContainer* inContainer)
{
	if (!inContainer || inContainer->IsReadOnly())
		return nullptr;
	int16_t err = 0;
	sLONG id = inContainer->GetUniqueID(kMethodListResType, &err);
	if (err != kPseudoResOK)
		return nullptr;
	std::vector<uBYTE> bytes = NewMethodListHandle();
	sLONG stamp = 0;
	// The empty list is stored at once, and the stamp of that save goes to the new object, so its
	// first refresh does not read back what was just written.
	if (inContainer->AddResourceData(bytes.data(), sLONG(bytes.size()), kMethodListResType, id, nullptr, &stamp, false) != kPseudoResOK)
		return nullptr;
	return new VMethodList_resource(inDatabase, inContainer, id, std::move(bytes), stamp, true);
}

VMethodList_resource::VMethodList_resource(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, sLONG inID, std::vector<uBYTE>&& inBytes, sLONG inStamp, bool inWritable)
	: fDatabase(inDatabase)
	, fContainer(inContainer)
	, fID(inID)
	, fWritable(inWritable)
	, fBytes(std::move(inBytes))
	, fStamp(inStamp)
{
	// Later code computes entry addresses from the stored count without checking the block again,
	// so bytes that fail the test are replaced by an empty list here.
	if (!IsValidMethodList(fBytes.data(), fBytes.size()))
		fBytes = NewMethodListHandle();
}

VMethodList_resource::~VMethodList_resource()
{
	// A batch left open is saved.
	if (fBatchDepth > 0) {
		// However deeply batches are nested, setting the depth to 1 makes the single EndBatch
		// below the outermost one, which saves.
		fBatchDepth = 1;
		(void)EndBatch();
	}
}

sLONG VMethodList_resource::CountLocked() const
{
	return StoredCount(fBytes.data());
}

sLONG VMethodList_resource::CountMethods() const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return CountLocked();
}

// Positions start at 1, so entry 1 lies directly after the header. Nothing is checked: the caller
// holds the lock and passes 1 to the count. The pointer goes stale as soon as fBytes is resized or
// replaced.
const uBYTE* VMethodList_resource::EntryBytes(sLONG inIndex) const
{
	return fBytes.data() + kMethodListHeaderSize + size_t(inIndex - 1) * kMethodListEntrySize;
}

uBYTE* VMethodList_resource::EntryBytes(sLONG inIndex)
{
	return fBytes.data() + kMethodListHeaderSize + size_t(inIndex - 1) * kMethodListEntrySize;
}

bool VMethodList_resource::GetEntry(sLONG inIndex, MethodListEntry& outEntry) const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// A position outside 1 to the count answers false and leaves outEntry untouched.
	if (inIndex < 1 || inIndex > CountLocked())
		return false;
	std::memcpy(outEntry.fBytes, EntryBytes(inIndex), sizeof(outEntry.fBytes));
	return true;
}

// The caller must hold the lock and pass a valid position. The result is a snapshot owned by the
// caller: later changes to the list do not reach it.
VMethodInfo_resource* VMethodList_resource::NewInfo(sLONG inIndex) const
{
	MethodListEntry entry;
	std::memcpy(entry.fBytes, EntryBytes(inIndex), sizeof(entry.fBytes));
	return new VMethodInfo_resource(fDatabase, entry);
}

VMethodInfo_resource* VMethodList_resource::NewInfoNamed(sLONG inIndex) const
{
	// Needs fNames to describe the present bytes, which is why the caller looks the name up under
	// the same lock first.
	MethodListEntry entry;
	std::memcpy(entry.fBytes, EntryBytes(inIndex), sizeof(entry.fBytes));
	return new VMethodInfo_resource(fDatabase, entry, VString(std::u16string_view(fNames[size_t(inIndex - 1)])));
}

// --- Indexes

void VMethodList_resource::BuildNameIndex()
{
	VIntlMgr* intl = CurrentIntl();
	sLONG count = CountLocked();
	fNames.clear();
	fNames.reserve(size_t(count));
	fExactNames.clear();
	fPrimaryKeys.clear();
	// The collated order is left for later: fNameOrder is still in list order here, and only a
	// lookup that misses the exact names pays for the sorting.
	fCollated = false;
	fNameOrder.clear();
	for (sLONG n = 1; n <= count; ++n) {
		fNames.push_back(Decoded(EntryBytes(n)));
		fExactNames.emplace(fNames.back(), n); // the first of equal names wins
		fNameOrder.push_back(n);
	}
	fIndexDialect = intl->GetDialectCode();
}

void VMethodList_resource::BuildCollatedIndex()
{
	const VCollator* collator = CurrentIntl()->GetCollator();
	fPrimaryKeys.clear();
	fAllKeysSimple = true;
	for (sLONG n = 1; n <= sLONG(fNames.size()); ++n) {
		// One name without a simple key ends the use of keys for the whole list, since a miss
		// among partial keys would prove nothing; lookups then use the binary search.
		if (fAllKeysSimple && collator->GetSimplePrimaryKey(fNames[size_t(n - 1)], fKeyBuffer))
			fPrimaryKeys.emplace(fKeyBuffer, n); // the first, as the binary search finds it
		else
			fAllKeysSimple = false;
	}
	if (!fAllKeysSimple)
		fPrimaryKeys.clear();
	// A stable sort keeps list order among names the collator holds equal, so the binary search
	// lands on the earliest of them, the same one the key map keeps.
	std::stable_sort(fNameOrder.begin(), fNameOrder.end(), [&](sLONG inA, sLONG inB) {
		return collator->CompareString(fNames[size_t(inA - 1)], fNames[size_t(inB - 1)], false) == CR_SMALLER;
	});
	fCollated = true;
}

void VMethodList_resource::BuildIDIndex()
{
	fIDIndex.clear();
	sLONG count = CountLocked();
	for (sLONG n = 1; n <= count; ++n) {
		MethodListEntry entry;
		std::memcpy(entry.fBytes, EntryBytes(n), sizeof(entry.fBytes));
		// The first of repeated ids is kept, in agreement with ScanForId.
		fIDIndex.emplace(entry.GetCodeID(), n);
	}
}

// The caller must hold the lock. The search goes from cheap to costly: exact text, then simple
// primary keys, then a binary search with the collator. If entries 1 and 2 are \"abc\" and \"ABC\"
// and the collator holds them equal, \"ABC\" finds 2 by exact text, while \"Abc\" finds 1.
sLONG VMethodList_resource::FindIndexByNameLocked(const VString& inName)
{
	VIntlMgr* intl = CurrentIntl();
	// A dialect switch forces a rebuild as well, because the sort order and the keys came from the
	// collator of the earlier dialect.
	if (fNameOrder.size() != size_t(CountLocked()) || fIndexDialect != intl->GetDialectCode())
		BuildNameIndex();
	std::u16string_view name = inName.View();
	if (name.size() > kMaxMethodNameLength)
		return 0; // no stored name is longer
	if (auto exact = fExactNames.find(name); exact != fExactNames.end())
		return exact->second;
	if (!fCollated)
		BuildCollatedIndex();
	const VCollator* collator = intl->GetCollator();
	// Keys equal exactly when the collator answers equal: a miss is no entry at all. A text
	// with a character outside the keys may still equal one: the search below decides.
	if (fAllKeysSimple && collator->GetSimplePrimaryKey(name, fKeyBuffer)) {
		auto found = fPrimaryKeys.find(std::u16string_view(fKeyBuffer));
		return found != fPrimaryKeys.end() ? found->second : 0;
	}
	auto found = std::lower_bound(fNameOrder.begin(), fNameOrder.end(), name, [&](sLONG inEntry, std::u16string_view inWanted) {
		return collator->CompareString(fNames[size_t(inEntry - 1)], inWanted, false) == CR_SMALLER;
	});
	// The binary search gives the first name not smaller than the wanted one, which may be merely
	// the next larger name, so equality is still tested.
	if (found != fNameOrder.end() && collator->EqualString(fNames[size_t(*found - 1)], name, false))
		return *found;
	return 0;
}

sLONG VMethodList_resource::FindIndexByName(const VString& inName)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return FindIndexByNameLocked(inName);
}

sLONG VMethodList_resource::FindIndexByIdLocked(sLONG inCodeID)
{
	if (fIDIndex.size() != size_t(CountLocked()))
		BuildIDIndex();
	auto found = fIDIndex.find(inCodeID);
	return found == fIDIndex.end() ? 0 : found->second;
}

sLONG VMethodList_resource::FindIndexById(sLONG inCodeID)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return FindIndexByIdLocked(inCodeID);
}

VMethodInfo_resource* VMethodList_resource::FindByName(const VString& inName)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	sLONG index = FindIndexByNameLocked(inName);
	// The lookup built the name index: the entry's name needs no second decoding.
	return index ? NewInfoNamed(index) : nullptr;
}

VMethodInfo_resource* VMethodList_resource::FindById(sLONG inCodeID)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	sLONG index = FindIndexByIdLocked(inCodeID);
	return index ? NewInfo(index) : nullptr;
}

VMethodInfo_resource* VMethodList_resource::GetByIndex(sLONG inIndex)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return inIndex >= 1 && inIndex <= CountLocked() ? NewInfo(inIndex) : nullptr;
}

// Answers 0 when no method has the name.
sLONG VMethodList_resource::GetCodeIdByName(const VString& inName)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	sLONG index = FindIndexByNameLocked(inName);
	if (!index)
		return 0;
	MethodListEntry entry;
	std::memcpy(entry.fBytes, EntryBytes(index), sizeof(entry.fBytes));
	return entry.GetCodeID();
}

bool VMethodList_resource::GetNameById(sLONG inCodeID, VString& outName)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// Cleared before the lookup, so an unknown id leaves an empty name rather than the caller's
	// old text.
	outName.Clear();
	sLONG index = FindIndexByIdLocked(inCodeID);
	if (!index)
		return false;
	MacPascalToName(EntryBytes(index) + kEntryName, outName);
	return true;
}

// --- Whole-list queries

bool VMethodList_resource::HasSharedMethods() const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// Parenthesised names do not count here, whereas NextShared hands out a shared method whatever
	// its name.
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n)
		if (EntryBytes(n)[kEntryShared] && !EntryBytes(n)[kEntryParenthesised])
			return true;
	return false;
}

// Ids are added after what outIDs already holds; the vector is not cleared.
void VMethodList_resource::CollectServerMethodIds(std::vector<sLONG>& outIDs) const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		MethodListEntry entry;
		std::memcpy(entry.fBytes, EntryBytes(n), sizeof(entry.fBytes));
		if (entry.Flag(kEntryOnServer))
			outIDs.push_back(entry.GetCodeID());
	}
}

void VMethodList_resource::CollectCompilerMethodIds(std::vector<sLONG>& outIDs) const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	VIntlMgr* intl = CurrentIntl();
	std::u16string pattern = u"Compiler_";
	// The wildcard character comes from the international settings. The pattern asks for the
	// underscore as well, which VMethodInfo_resource::IsCompilerMethod does not.
	pattern += char16_t(intl->GetWildChar());
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		MethodListEntry entry;
		std::memcpy(entry.fBytes, EntryBytes(n), sizeof(entry.fBytes));
		if (intl->GetCollator()->EqualString_Like(Decoded(entry.fBytes), pattern, false))
			outIDs.push_back(entry.GetCodeID());
	}
}

void VMethodList_resource::CollectMobileMethods(sWORD inTable, std::vector<VRefPtr<VMethodInfo_resource>>& outMethods) const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		MethodListEntry entry;
		std::memcpy(entry.fBytes, EntryBytes(n), sizeof(entry.fBytes));
		// Table 0 accepts methods of any table, but the mobile scope mark is required in both
		// cases.
		if (!entry.Flag(kEntryParenthesised) && entry.Flag(kEntryMobileScope) && (inTable == 0 || entry.GetMobileTable() == inTable))
			outMethods.emplace_back(NewInfo(n), false);
	}
}

VMethodInfo_resource* VMethodList_resource::NextShared(sLONG& ioPosition) const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// The search includes ioPosition itself, and a hit is written back there: after a hit at 3 the
	// caller passes 4 to go on, as passing 3 again gives the same method. Values below 1 start at
	// the first entry, and a miss leaves ioPosition unchanged.
	for (sLONG n = std::max<sLONG>(ioPosition, 1), count = CountLocked(); n <= count; ++n) {
		if (EntryBytes(n)[kEntryShared]) {
			ioPosition = n;
			return NewInfo(n);
		}
	}
	return nullptr;
}

// --- Changes

VQzUserLock* VMethodList_resource::LockForChange(VQzUserLock* inHeldLock)
{
	VQzUserLockManager* locks = fDatabase ? fDatabase->GetUserLockManager() : nullptr;
	if (!fWritable || !locks)
		return nullptr;
	return locks->LockProjectMethodList(fID, 0, inHeldLock);
}

// The caller must hold the lock. Answers true only when the bytes were replaced; an unchanged
// stamp, a failed read and damaged bytes all leave the list as it was.
bool VMethodList_resource::RefreshLocked()
{
	if (!fContainer)
		return false;
	sLONG stamp = 0;
	// The stamp is read before the bytes. If another save lands between the two reads, the older
	// stamp is kept with the newer bytes and the next refresh simply reads again.
	if (fContainer->GetResourceStamp(kMethodListResType, fID, &stamp) != kPseudoResOK || stamp == fStamp)
		return false;
	std::vector<uBYTE> bytes;
	if (ReadListBytes(fContainer, fID, bytes, nullptr) != kPseudoResOK)
		return false;
	if (bytes.empty())
		bytes = NewMethodListHandle();
	if (!IsValidMethodList(bytes.data(), bytes.size()))
		return false; // a damaged store keeps what this list holds
	fStamp = stamp;
	// The stored bytes lack the open batch's edits, so these are replayed in their original order.
	// If the batch added a method and another writer renamed a different one, the result holds
	// both changes.
	fBytes = std::move(bytes);
	// The batch's unsaved changes come after the other writer's.
	for (const Change& change : fBatchChanges)
		change();
	fNameOrder.clear();
	fIDIndex.clear();
	fMethodsStamp.fetch_add(1, std::memory_order_acq_rel);
	NoteProjectMethodsChanged(); // lookups remembered by callers see the change
	return true;
}

bool VMethodList_resource::Refresh()
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return RefreshLocked();
}

bool VMethodList_resource::BeginBatch(VQzUserLock* inHeldLock)
{
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		// Joining an open batch needs no new design lock, since the batch already holds one.
		if (fBatchDepth > 0) {
			++fBatchDepth;
			return true;
		}
	}
	// The mutex has been released by now, so the design lock is requested first and the mutex
	// taken after it, the order StChange follows too. Taking them in opposite orders could leave
	// two threads waiting for each other.
	VRefPtr<VQzUserLock> design(LockForChange(inHeldLock), false);
	if (!design)
		return false;
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// The depth is examined again because another thread may have opened a batch while the mutex
	// was free. In that case only the depth grows and the extra design lock goes when this
	// function returns.
	if (fBatchDepth++ == 0)
		fBatchLock = design;
	return true;
}

int16_t VMethodList_resource::EndBatch()
{
	VRefPtr<VQzUserLock> design; // let go of once the list is saved and unlocked
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// A call without an open batch, or one closing an inner level, answers 0 without saving; only
	// the outermost call reports a save error.
	if (fBatchDepth == 0 || --fBatchDepth > 0)
		return 0;
	design = std::move(fBatchLock);
	int16_t err = 0;
	if (!fBatchChanges.empty()) {
		// Another writer's save since the last change is read back under the batch's changes.
		(void)RefreshLocked();
		// Cleared only after the refresh, which replays them. Left in place, they would be applied
		// again by a later refresh, and an added method would then appear twice.
		fBatchChanges.clear();
		if (fBatchAffectsCode && fDatabase)
			fDatabase->IncrementSourceCodeStamp();
		Save();
		err = fLastSaveError;
	}
	fBatchAffectsCode = false;
	return err;
}

void VMethodList_resource::Save()
{
	if (!fContainer)
		return;
	// The save failing leaves the change made in memory; the error is kept.
	sLONG stamp = 0;
	fLastSaveError = fContainer->AddResourceData(fBytes.data(), sLONG(fBytes.size()), kMethodListResType, fID, nullptr, &stamp, false);
	// Taking over the stamp of our own save keeps RefreshLocked from mistaking it for another
	// writer's.
	if (fLastSaveError == kPseudoResOK)
		fStamp = stamp;
}

// Called with the lock held and the bytes already edited. inChange must repeat the same edit on
// re-read bytes, so it finds entries by code id or by content, not by a remembered position.
// inAffectsCode tells whether the database's source-code stamp moves too.
void VMethodList_resource::Changed(bool inAffectsCode, Change inChange)
{
	fNameOrder.clear();
	// The index maps ids to positions, and a removal shifts them: deleting entry 2 of 5 turns
	// entries 3 to 5 into 2 to 4.
	fIDIndex.clear();
	fMethodsStamp.fetch_add(1, std::memory_order_acq_rel);
	NoteProjectMethodsChanged(); // lookups remembered by callers see the change
	if (fBatchDepth > 0) {
		// Saved (and the source-code stamp moved) once, when the batch ends.
		fBatchAffectsCode = fBatchAffectsCode || inAffectsCode;
		if (fContainer)
			fBatchChanges.push_back(std::move(inChange));
		return;
	}
	if (inAffectsCode && fDatabase)
		fDatabase->IncrementSourceCodeStamp();
	Save();
}

// What every change holds for its time: the list's design lock (an open batch's serves),
// then its own lock, over the list re-read when it was changed elsewhere. False when the
// design lock is refused.
class VMethodList_resource::StChange {
public:
	StChange(VMethodList_resource& inList, VQzUserLock* inHeldLock)
	{
		VRefPtr<VQzUserLock> batch;
		{
			std::lock_guard<std::recursive_mutex> lock(inList.fLock);
			// Copying the reference under the mutex keeps the batch's lock alive while it is
			// passed on, even if another thread ends the batch meanwhile.
			batch = inList.fBatchLock;
		}
		fDesign = VRefPtr<VQzUserLock>(inList.LockForChange(batch ? batch.Get() : inHeldLock), false);
		// When refused, the mutex is not taken either, so a caller must test the object before it
		// touches the list.
		if (!fDesign)
			return;
		fLock = std::unique_lock<std::recursive_mutex>(inList.fLock);
		// The edit must start from the latest stored list, or its save would overwrite another
		// writer's changes. Positions found before this point may no longer be right.
		inList.RefreshLocked();
	}
	explicit operator bool() const { return fDesign.Get() != nullptr; }

private:
	// Members are destroyed in reverse order, so the mutex is released before the design lock.
	// Swapping the two declarations would reverse that.
	VRefPtr<VQzUserLock> fDesign;
	std::unique_lock<std::recursive_mutex> fLock;
};

void VMethodList_resource::ClearCodeResourceName(sLONG inCodeID)
{
	if (fContainer)
		(void)fContainer->SetResourceName(kMethodCodeResType, inCodeID, VString());
}

// --- The changes on the bytes

sLONG VMethodList_resource::ScanForId(sLONG inCodeID) const
{
	// Reads the bytes rather than the id index, because RefreshLocked replays changes through here
	// before it clears the index, which at that moment still describes the replaced bytes.
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		sLONG id;
		std::memcpy(&id, EntryBytes(n) + kEntryCodeID, sizeof(id));
		if (id == inCodeID)
			return n;
	}
	return 0;
}

void VMethodList_resource::AppendEntry(const MethodListEntry& inEntry)
{
	sLONG count = CountLocked();
	// The size follows from the count, not from the present length, so spare bytes after the last
	// entry are reused or cut off. The resize may move the block, hence the entry address is
	// computed afterwards.
	fBytes.resize(size_t(kMethodListHeaderSize) + size_t(count + 1) * kMethodListEntrySize);
	std::memcpy(EntryBytes(count + 1), inEntry.fBytes, sizeof(inEntry.fBytes));
	StoreCount(fBytes.data(), count + 1);
}

bool VMethodList_resource::RemoveEntry(sLONG inCodeID)
{
	sLONG index = ScanForId(inCodeID);
	if (!index)
		return false;
	sLONG count = CountLocked();
	uBYTE* entry = EntryBytes(index);
	// With 5 entries and index 2, the three entries after it move down by one. The ranges overlap,
	// which memmove allows; for the last entry, nothing is moved.
	std::memmove(entry, entry + kMethodListEntrySize, size_t(count - index) * kMethodListEntrySize);
	fBytes.resize(size_t(kMethodListHeaderSize) + size_t(count - 1) * kMethodListEntrySize);
	StoreCount(fBytes.data(), count - 1);
	return true;
}

bool VMethodList_resource::SetEntryName(sLONG inCodeID, const uBYTE* inPascal)
{
	sLONG index = ScanForId(inCodeID);
	if (index)
		std::memcpy(EntryBytes(index) + kEntryName, inPascal, 32);
	return index != 0;
}

bool VMethodList_resource::SetEntryInfo(sLONG inCodeID, const MethodListEntry& inEntry)
{
	sLONG index = ScanForId(inCodeID);
	// Name and code id stay.
	if (index)
		std::memcpy(EntryBytes(index) + kEntryOwner, inEntry.fBytes + kEntryOwner, size_t(kMethodListEntrySize) - kEntryOwner);
	return index != 0;
}

bool VMethodList_resource::SetAttributeOfMatches(int inOffset, uBYTE inValue, const VString& inPattern, std::vector<sLONG>* outChangedIDs)
{
	const VCollator* collator = CurrentIntl()->GetCollator();
	bool changed = false;
	// A negative offset skips the loop, so nothing is written and the answer is false.
	for (sLONG n = 1, count = CountLocked(); inOffset >= 0 && n <= count; ++n) {
		uBYTE* entry = EntryBytes(n);
		if (!collator->EqualString_Like(Decoded(entry), inPattern.View(), false))
			continue;
		// Stored marks are compared as 0 or 1: with inValue 1, a stored 5 already counts as set
		// and is left alone, which avoids a needless save.
		if (uBYTE(entry[inOffset] != 0) == inValue)
			continue;
		entry[inOffset] = inValue;
		changed = true;
		// A replay passes null, as the ids were reported and the code resources' names cleared
		// when the change was first made.
		if (!outChangedIDs)
			continue;
		MethodListEntry copy;
		std::memcpy(copy.fBytes, entry, sizeof(copy.fBytes));
		if (std::find(outChangedIDs->begin(), outChangedIDs->end(), copy.GetCodeID()) == outChangedIDs->end())
			outChangedIDs->push_back(copy.GetCodeID());
		ClearCodeResourceName(copy.GetCodeID());
	}
	return changed;
}

bool VMethodList_resource::ClearMobileTable(sWORD inTable)
{
	bool changed = false;
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		MethodListEntry entry;
		std::memcpy(entry.fBytes, EntryBytes(n), sizeof(entry.fBytes));
		// An entry tied to the table but without the mobile scope mark is left as it is.
		if (entry.Flag(kEntryMobileScope) && entry.GetMobileTable() == inTable) {
			entry.fBytes[kEntryMobileScope] = 0;
			entry.SetMobileTable(0);
			std::memcpy(EntryBytes(n), entry.fBytes, sizeof(entry.fBytes));
			changed = true;
		}
	}
	return changed;
}

bool VMethodList_resource::SetParenthesisFlags()
{
	bool changed = false;
	for (sLONG n = 1, count = CountLocked(); n <= count; ++n) {
		uBYTE* entry = EntryBytes(n);
		// The length byte is tested first, so a character left over behind an empty name is not
		// taken for a parenthesis.
		uBYTE parenthesised = entry[kEntryName] > 0 && entry[kEntryName + 1] == '(' ? 1 : 0;
		if (entry[kEntryParenthesised] != parenthesised) {
			entry[kEntryParenthesised] = parenthesised;
			changed = true;
		}
	}
	return changed;
}

// --- Changes

sLONG VMethodList_resource::AddMethod(sLONG inCodeID, const MethodListEntry& inEntry, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return 0;
	MethodListEntry entry = inEntry;
	entry.SetCodeID(inCodeID);
	AppendEntry(entry);
	// The closure holds its own copy of the entry, because in a batch it outlives this call and
	// the caller's argument.
	Changed(true, [this, entry] { AppendEntry(entry); });
	return entry.Flag(kEntryMobileScope) ? kMethodListMobileChanged : kMethodListChanged;
}

// Only the list entry goes; the method's code resource is not deleted here.
bool VMethodList_resource::DeleteMethod(sLONG inCodeID, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change || !RemoveEntry(inCodeID))
		return false;
	Changed(true, [this, inCodeID] { (void)RemoveEntry(inCodeID); });
	return true;
}

sLONG VMethodList_resource::RenameMethod(sLONG inCodeID, const VString& inName, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return 0;
	sLONG index = FindIndexByIdLocked(inCodeID);
	uBYTE pascal[32];
	// An unknown id, or a name that cannot be converted to Pascal form, answers 0 before anything
	// has been changed.
	if (!index || !NameToMacPascal(inName, pascal))
		return 0;
	bool mobile = EntryBytes(index)[kEntryMobileScope] != 0;
	(void)SetEntryName(inCodeID, pascal);
	ClearCodeResourceName(inCodeID);
	std::array<uBYTE, 32> name;
	std::memcpy(name.data(), pascal, sizeof(pascal));
	Changed(true, [this, inCodeID, name] { (void)SetEntryName(inCodeID, name.data()); });
	return mobile ? kMethodListMobileChanged : kMethodListChanged;
}

sLONG VMethodList_resource::ReplaceMethodInfo(sLONG inCodeID, const MethodListEntry& inEntry, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return 0;
	sLONG index = FindIndexByIdLocked(inCodeID);
	if (!index)
		return 0;
	const uBYTE* entry = EntryBytes(index);
	// Both comparisons need the old bytes, so they come before SetEntryInfo writes over them.
	bool preemptiveChanged = entry[kEntryPreemptive] != inEntry.fBytes[kEntryPreemptive];
	bool mobileChanged = std::memcmp(entry + kEntryMobileScope, inEntry.fBytes + kEntryMobileScope, 3) != 0;
	(void)SetEntryInfo(inCodeID, inEntry);
	ClearCodeResourceName(inCodeID);
	// Among the attributes, only a different preemptive mark moves the source-code stamp.
	Changed(preemptiveChanged, [this, inCodeID, inEntry] { (void)SetEntryInfo(inCodeID, inEntry); });
	return mobileChanged ? kMethodListMobileChanged : kMethodListChanged;
}

bool VMethodList_resource::UpdateMethodInfo(const MethodListEntry& inRecord, VQzUserLock* inHeldLock)
{
	return ReplaceMethodInfo(inRecord.GetCodeID(), inRecord, inHeldLock) != 0;
}

bool VMethodList_resource::SetAttributeByName(sLONG inAttribute, uBYTE inValue, const VString& inPattern, std::vector<sLONG>& outChangedIDs, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return false;
	int offset = MethodAttributeOffset(inAttribute);
	// The pattern as the names are: Mac characters, at most 255.
	VString pattern = inPattern.GetLength() > 255 ? inPattern.GetSubString(1, 255) : inPattern;
	// A pattern that matches nothing, or only entries already at the value, causes no save; the
	// call still answers true, since false is kept for a refused lock.
	if (SetAttributeOfMatches(offset, inValue, pattern, &outChangedIDs))
		Changed(false, [this, offset, inValue, pattern] { (void)SetAttributeOfMatches(offset, inValue, pattern, nullptr); });
	return true;
}

bool VMethodList_resource::ClearMobilePublicationForTable(sWORD inTable, VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return false;
	if (ClearMobileTable(inTable))
		Changed(false, [this, inTable] { (void)ClearMobileTable(inTable); });
	return true;
}

bool VMethodList_resource::UpdateParenthesisFlags(VQzUserLock* inHeldLock)
{
	StChange change(*this, inHeldLock);
	if (!change)
		return false;
	if (SetParenthesisFlags())
		Changed(false, [this] { (void)SetParenthesisFlags(); });
	return true;
}

VMethodListIterator::VMethodListIterator(VQzDatabase* inDatabase, bool inIncludeComponents)
	: fDatabase(inDatabase)
	, fIncludeComponents(inIncludeComponents)
{
	(void)Next();
}

VMethodListIterator::~VMethodListIterator() = default;

bool VMethodListIterator::Next()
{
	fCurrent = nullptr;
	while (fDatabase) {
		VQzDatabase* database = fComponent == 0 ? fDatabase : fDatabase->GetComponent(fComponent);
		VMethodList_resource* list = database ? database->GetMethodList() : nullptr;
		// fIndex is the position last handed out, 0 before the first. The count is asked for on
		// each turn, so methods added behind the current position are still reached.
		if (list && fIndex < list->CountMethods()) {
			++fIndex;
			fCurrent = VRefPtr<VMethodInfo_resource>(list->GetByIndex(fIndex), false);
			if (fCurrent)
				return true;
			// The list may shrink between the count and the fetch; the loop then looks again
			// instead of returning an empty current method.
			continue;
		}
		// Component 0 stands for the database itself, and its components follow from 1 up to their
		// count. At the end neither position moves, so another call answers false again unless
		// something was added.
		if (!fIncludeComponents || fComponent >= fDatabase->CountComponents())
			return false;
		++fComponent;
		fIndex = 0;
	}
	return false;
}

namespace {

// The older layout's entry: the name at 0, the 16-bit code id at 32, the flag word at 34.
constexpr size_t kOldMethodListEntrySize = 44;
constexpr size_t kOldEntryCodeID = 32;
constexpr size_t kOldEntryFlags = 34;
constexpr size_t kOldEntryOwner = 38;
constexpr size_t kOldEntryAccess = 40;

} // namespace

VQzTokens* VMethodList_resource::GetCodeTokens(const VMethodInfo_resource& inInfo, sWORD* outError) const
{
	if (!fDatabase) {
		if (outError)
			*outError = kPseudoResNotFound;
		return nullptr;
	}
	sWORD err = 0;
	// A successful call hands one reference to the caller and sets the error to 0, whatever err
	// holds.
	VQzTokens* tokens = fDatabase->RetainMethodTokens(inInfo.GetMethodID(), &err);
	if (outError)
		*outError = tokens ? 0 : err;
	return tokens;
}

bool VMethodList_resource::RepairEmptyCode(sLONG inIndex)
{
	if (!fWritable || !fDatabase || !fContainer)
		return false;
	VRefPtr<VQzUserLock> lock(LockForChange(nullptr), false);
	if (!lock)
		return false;
	(void)Refresh();
	MethodListEntry entry;
	if (!GetEntry(inIndex, entry))
		return false;
	int16_t err = 0;
	MemHandle code = fContainer->GetResource(kMethodCodeResType, entry.GetCodeID(), &err);
	// Only code that exists with a size of 0 is repaired; a missing resource or one with content
	// answers false and stays untouched.
	if (!code || GetMemHandleSize(code) != 0)
		return false;
	VRefPtr<VQzTokens> repaired(TokenizeText(VString("// automatically repaired method"), 0), false);
	return repaired && fDatabase->StoreMethodTokens(entry.GetCodeID(), repaired.Get()) == 0;
}

sLONG VMethodList_resource::GetCodeResourceInfo(sLONG inIndex, VResourceInfo& outInfo) const
{
	// Uses the database's own resource container, and answers -1 when it is not the kind of store
	// that keeps names and dates this way.
	auto* store = fDatabase ? dynamic_cast<CPseudoResDBQz*>(fDatabase->GetResourceContainer()) : nullptr;
	if (!store)
		return -1;
	MethodListEntry entry;
	if (!GetEntry(inIndex, entry))
		return kPseudoResNotFound;
	VString name;
	if (store->GetResourceName(kMethodCodeResType, entry.GetCodeID(), name) != kPseudoResOK)
		return kPseudoResNotFound;
	VTime date;
	(void)store->GetResourceDate(kMethodCodeResType, entry.GetCodeID(), date);
	outInfo = VResourceInfo(name, date);
	return 0;
}

std::vector<uBYTE> ConvertOldMethodList(const uBYTE* inBytes, size_t inSize, sLONG inVersion)
{
	// Incomplete trailing bytes are ignored: 100 bytes hold two 44-byte entries and the last 12
	// are dropped. Null input gives a valid list with no entries.
	const size_t count = inBytes ? inSize / kOldMethodListEntrySize : 0;
	std::vector<uBYTE> bytes(size_t(kMethodListHeaderSize) + count * size_t(kMethodListEntrySize), 0);
	std::memcpy(bytes.data(), &kMethodListMarker, sizeof(kMethodListMarker));
	const sLONG stored = sLONG(count);
	std::memcpy(bytes.data() + 4, &stored, sizeof(stored));
	for (size_t i = 0; i < count; ++i) {
		const uBYTE* old = inBytes + i * kOldMethodListEntrySize;
		MethodListEntry entry;
		std::memcpy(entry.fBytes + kEntryName, old, 32);
		// The length byte is capped so that a damaged one cannot claim more characters than a
		// stored name may have.
		entry.fBytes[kEntryName] = std::min<uBYTE>(old[0], kMaxMethodNameLength);
		sWORD codeID, flags, owner, access;
		std::memcpy(&codeID, old + kOldEntryCodeID, 2);
		std::memcpy(&flags, old + kOldEntryFlags, 2);
		std::memcpy(&owner, old + kOldEntryOwner, 2);
		std::memcpy(&access, old + kOldEntryAccess, 2);
		entry.SetCodeID(codeID);
		entry.SetOwner(owner);
		entry.SetAccess(access);
		entry.SetFlag(kEntryInvisible, (flags & 0x01) != 0);
		entry.SetFlag(kEntrySoap, (flags & 0x02) != 0);
		entry.SetFlag(kEntryWsdl, (flags & 0x04) != 0);
		// This bit has the opposite sense to the others: when it is clear, the method is offered
		// to the web.
		entry.SetFlag(kEntryWeb, (flags & 0x08) == 0);
		// The higher bits count only from certain versions on. With version 15 and flags 0x50, the
		// method is marked parenthesised but not shared, which needs version 16.
		entry.SetFlag(kEntryParenthesised, inVersion > 14 && (flags & 0x10) != 0);
		entry.SetFlag(kEntryShared, inVersion > 15 && (flags & 0x40) != 0);
		std::memcpy(bytes.data() + size_t(kMethodListHeaderSize) + i * size_t(kMethodListEntrySize), entry.fBytes, size_t(kMethodListEntrySize));
	}
	return bytes;
}

VMethodList_resource* LoadMethodListFromResourceChain(VQzDatabase* inDatabase, const VResourceChain& inChain, sLONG inID)
{
	constexpr sLONG kOldListVersion = 15;
	Handle stored = inChain.GetResource(kMethodListResType, inID);
	std::vector<uBYTE> bytes = stored ? ConvertOldMethodList(reinterpret_cast<const uBYTE*>(*stored), size_t(GetHandleSize(stored)), kOldListVersion) : ConvertOldMethodList(nullptr, 0, kOldListVersion);
	// Without a container and not writable, the list has its changes refused and Refresh does
	// nothing. An absent resource yields an empty list, not null.
	return new VMethodList_resource(inDatabase, nullptr, inID, std::move(bytes), 0, false);
}

sWORD VMethodList_resource::ExportMethodsToResourceFile(const VFolder& inFolder, const VString& inFileName, sWORD inNextID)
{
	VRefPtr<VFile> file(new VFile(inFolder, inFileName), false);
	sWORD err = CreateMacResourceFile(file.Get(), true);
	if (err != 0)
		return err;
	sWORD refNum = -1;
	err = OpenMacResourceFile(file.Get(), fsRdWrPerm, &refNum);
	if (err != 0)
		return err;
	const ResFileRefNum saved = CurResFile();
	UseResFile(refNum);
	std::vector<uBYTE> oldEntries;
	sWORD id = inNextID;
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		for (sLONG index = 1; index <= CountLocked(); ++index) {
			MethodListEntry entry;
			std::memcpy(entry.fBytes, EntryBytes(index), sizeof(entry.fBytes));
			VString name;
			entry.GetName(name);
			// Skipped methods, these and those without code below, use up no id: starting at 100
			// with the second of three methods invisible, the others get 100 and 101.
			if (entry.Flag(kEntryInvisible) || name.BeginsWith(VString("unused")))
				continue;
			int16_t readErr = 0;
			MemHandle code = fContainer ? fContainer->GetResource(kMethodCodeResType, entry.GetCodeID(), &readErr) : nullptr;
			if (!code)
				continue;
			// The container keeps its handle: the file gets a copy.
			Size size = GetHandleSize(code);
			Handle copy = NewHandle(size);
			if (!copy)
				continue;
			if (size > 0)
				std::memcpy(*copy, *code, size_t(size));
			uBYTE pascal[32] = {};
			std::memcpy(pascal, entry.fBytes + kEntryName, sizeof pascal);
			AddResource(copy, kMethodCodeResType, id, pascal);
			std::vector<uBYTE> old(kOldMethodListEntrySize, 0);
			std::memcpy(old.data(), pascal, sizeof pascal);
			// The list entry gets the same new id as the code resource added above, which ties the
			// two together in the file. Fields other than name and id stay zero.
			std::memcpy(old.data() + kOldEntryCodeID, &id, sizeof id);
			oldEntries.insert(oldEntries.end(), old.begin(), old.end());
			++id;
		}
	}
	Handle list = NewHandle(Size(oldEntries.size()));
	if (list) {
		// With no method exported the vector may have no storage to copy from; an empty list
		// resource is still added.
		if (!oldEntries.empty())
			std::memcpy(*list, oldEntries.data(), oldEntries.size());
		const uBYTE noName[1] = { 0 };
		AddResource(list, kMethodListResType, Unique1ID(kMethodListResType), noName);
	}
	CloseResFile(refNum);
	UseResFile(saved);
	return 0;
}
