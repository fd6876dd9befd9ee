/*
 * Answers requests for resources by type and id from an in-memory map of loaded handles, and falls
 * back on the table's records when the map has no valid entry. A read passes through
 * ReadResourceRow, has its byte order settled, and lands in the map through AddToCache. A write
 * puts the record down first with the next stamp, then moves fStampCounter forward, then brings
 * the map into line. Public methods take fLock and call one another while holding it, so the code
 * counts on a lock that one thread can take repeatedly. Changes made through StNotifyAfter reach
 * the listeners after its destructor has let go of that lock.
 */
#include "resources/CPseudoResDBQz.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResManager.h"
#include "resources/CResEntry.h"
#include "resources/PseudoResRecordFields.h"
#include "resources/VBlobWithMacHandle.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

using namespace ulmo;
using namespace PseudoResRecordFields;

namespace {

constexpr sLONG kNameListEntrySize = 32;
// The type fills bytes 0 to 3 and the id bytes 4 to 7; the other 12 bytes keep the zeros the list
// was allocated with.
constexpr sLONG kRefListEntrySize = 20;

} // namespace

// Unlocks the container's lock before listeners are told; inside a group of changes they
// are told when it ends, once what they are told of is in the file for others to read.
class CPseudoResDBQz::StNotifyAfter {
public:
	// Declare it first in a method: later locals are destroyed before it, so their cleanup still
	// runs under the lock.
	explicit StNotifyAfter(CPseudoResDBQz& inContainer)
		: fContainer(inContainer)
	{
		fContainer.fLock.Lock();
	}
	~StNotifyAfter()
	{
		// Worked out before the unlock, because fChangesDepth and fPendingNotices are guarded by
		// the lock. An fAction of 0 means that Notify was not called, so an early error return
		// tells nobody.
		bool deferred = fAction && fContainer.fChangesDepth > 0;
		if (deferred)
			fContainer.fPendingNotices.push_back({ fType, fID, fAction });
		fContainer.fLock.Unlock();
		if (fAction && !deferred)
			NotifyResourceListeners(fType, fID, fAction);
	}
	StNotifyAfter(const StNotifyAfter&) = delete;
	StNotifyAfter& operator=(const StNotifyAfter&) = delete;

	// Only records what to tell; the destructor does the telling. A second call would replace the
	// first, so one object carries one notice.
	void Notify(ResType inType, sLONG inID, int16_t inAction)
	{
		fType = inType;
		fID = inID;
		fAction = inAction;
	}

private:
	CPseudoResDBQz& fContainer;
	ResType fType = 0;
	sLONG fID = 0;
	int16_t fAction = 0;
};

void CPseudoResDBQz::NotifyOrDefer(ResType inType, sLONG inID, int16_t inAction)
{
	// The work is in the destructor: the lock is held just long enough to look at the group depth
	// and, in a group, to queue the notice.
	StNotifyAfter notify(*this);
	notify.Notify(inType, inID, inAction);
}

// --- The cache of loaded resources

bool CPseudoResDBQz::FindLoaded(ResType inType, sLONG inID, MemHandle* outHandle)
{
	// An entry marked invalid or without a handle counts as not loaded, which sends the caller
	// back to the store. On false, outHandle is left as it was.
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end() || !found->second->fValid || !found->second->fHandle)
		return false;
	*outHandle = found->second->fHandle;
	return true;
}

// Settles who owns inHandle. On success the cache has it: a new entry adopts it, or its bytes are
// copied into the existing entry's handle and it is disposed. On failure it is still the caller's,
// which is why CacheBytes and CacheRecord dispose it themselves.
int16_t CPseudoResDBQz::AddToCache(ResType inType, sLONG inID, MemHandle inHandle)
{
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end()) {
		fEntries.emplace(EntryKey{ inType, inID }, std::make_unique<CResEntry>(inType, inID, inHandle));
		return kPseudoResOK;
	}
	// Refilled in place: whoever holds the handle sees the new bytes.
	CResEntry* entry = found->second.get();
	(void)LockMemHandle(inHandle);
	int16_t err = entry->SetData(*inHandle, GetMemHandleSize(inHandle));
	(void)UnlockMemHandle(inHandle);
	if (err != 0)
		return kPseudoResNoMemory;
	// An entry that an earlier failed refill left invalid is usable again once the copy has
	// succeeded.
	entry->fValid = true;
	(void)DisposeMemHandle(inHandle);
	return kPseudoResOK;
}

// A null *ioHandle asks for a new handle; any other is resized and filled in place, so that
// ReloadResource can keep the handle its holders know. A failure disposes only a handle made here;
// one passed in stays with the caller, perhaps already resized.
int16_t CPseudoResDBQz::ReadBlobIntoHandle(CDBQzRecord* inRecord, sLONG inField, MemHandle* ioHandle)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (!value || value->GetValueKind() != VK_BLOB)
		return kPseudoResFailed;
	// A null field is told apart from a blob of zero bytes: the first answers kPseudoResEmpty, the
	// second succeeds with an empty handle.
	if (value->IsNull())
		return kPseudoResEmpty;
	auto* blob = static_cast<const VBlob*>(value);
	VSize size = blob->GetSize();
	// Handle sizes are signed 32-bit values, so a larger blob would turn into a wrong or negative
	// size in the cast below.
	if (size > VSize(0x7FFFFFFF))
		return kPseudoResNoMemory;
	bool made = !*ioHandle;
	if (made) {
		*ioHandle = NewMemHandle(sLONG(size));
		if (!*ioHandle)
			return kPseudoResNoMemory;
	} else if (int16_t err = SetMemHandleSize(*ioHandle, sLONG(size)); err != 0) {
		return err;
	}
	if (size && blob->GetData(**ioHandle, size) != VE_OK) {
		if (made)
			(void)DisposeMemHandleAndClear(ioHandle);
		return kPseudoResFailed;
	}
	return kPseudoResOK;
}

// Copies the bytes into a handle of its own before swapping, since inBytes belongs to the row
// being read and is valid only during the reader's call.
int16_t CPseudoResDBQz::CacheBytes(ResType inType, sLONG inID, bool inNative, const void* inBytes, VSize inSize)
{
	if (inSize > VSize(0x7FFFFFFF))
		return kPseudoResNoMemory;
	MemHandle handle = NewMemHandle(sLONG(inSize));
	if (!handle)
		return kPseudoResNoMemory;
	if (inSize)
		std::memcpy(*handle, inBytes, inSize);
	// Bytes still in the foreign order go through the swap procedure; the record keeps its
	// order. Bytes that cannot be swapped are never handed out.
	if (!inNative && !SwapAfterRead(true, inType, GetMemHandleSize(handle), *handle)) {
		(void)DisposeMemHandle(handle);
		return kPseudoResFailed;
	}
	int16_t err = AddToCache(inType, inID, handle);
	if (err != kPseudoResOK)
		(void)DisposeMemHandle(handle);
	return err;
}

// Takes the type and id from the record itself, so the key in the cache is that of the row read.
// The record is not released here; it remains the caller's.
int16_t CPseudoResDBQz::CacheRecord(CDBQzRecord* inRecord)
{
	if (!inRecord)
		return kPseudoResNotFound;
	MemHandle handle = nullptr;
	int16_t err = ReadBlobIntoHandle(inRecord, kResFieldData, &handle);
	if (err != kPseudoResOK)
		return err;
	auto type = ResType(GetLong(inRecord, kResFieldType));
	auto id = sLONG(GetLong(inRecord, kResFieldID));
	// Bytes still in the foreign order go through the swap procedure; the record keeps its
	// order. Bytes that cannot be swapped are never handed out.
	if (!GetBoolean(inRecord, kResFieldNative) && !SwapAfterRead(true, type, GetMemHandleSize(handle), *handle)) {
		(void)DisposeMemHandle(handle);
		return kPseudoResFailed;
	}
	err = AddToCache(type, id, handle);
	if (err != kPseudoResOK)
		(void)DisposeMemHandle(handle);
	return err;
}

// Brings a loaded copy into line after the store was written; a resource that is not loaded stays
// so. A purgeable entry is simply dropped and will be read again on demand. Any other is refilled
// in place, because its handle may be in use.
void CPseudoResDBQz::RefreshCachedData(const void* inData, sLONG inSize, ResType inType, sLONG inID)
{
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end())
		return;
	CResEntry* entry = found->second.get();
	if (entry->fPurgeable) {
		(void)DisposeMemHandle(entry->fHandle);
		fEntries.erase(found);
		return;
	}
	// When the refill fails the entry stays, but invalid: FindLoaded passes over it and the next
	// read goes to the store.
	entry->fValid = entry->SetData(inData, inSize) == 0;
}

// Makes inHandle the loaded handle of the key and takes ownership of it. A different handle held
// before is disposed, so pointers to it end here; when it is the same handle, the comparison keeps
// it from being disposed while in use.
void CPseudoResDBQz::AttachHandle(MemHandle inHandle, ResType inType, sLONG inID)
{
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end()) {
		fEntries.emplace(EntryKey{ inType, inID }, std::make_unique<CResEntry>(inType, inID, inHandle));
		return;
	}
	CResEntry* entry = found->second.get();
	if (entry->fHandle != inHandle)
		(void)DisposeMemHandle(entry->fHandle);
	entry->fHandle = inHandle;
	entry->fValid = true;
}

void CPseudoResDBQz::ForgetEntry(ResType inType, sLONG inID)
{
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end())
		return;
	(void)DisposeMemHandle(found->second->fHandle);
	fEntries.erase(found);
}

void CPseudoResDBQz::ForgetType(ResType inType)
{
	// Keys sort by type and then by id, so starting at the smallest possible id takes in the
	// negative ids too, and the walk ends at the first key of another type. The loop header has no
	// step, since erase returns the next position.
	for (auto it = fEntries.lower_bound({ inType, std::numeric_limits<sLONG>::min() }); it != fEntries.end() && it->first.first == inType;) {
		(void)DisposeMemHandle(it->second->fHandle);
		it = fEntries.erase(it);
	}
}

// With the flag, both lists go, whichever type the id list was made for. Without it, only the id
// list goes, and only when it is of inType.
void CPseudoResDBQz::DropListCaches(ResType inType, bool inDropTypeList)
{
	if (inDropTypeList)
		fTypeList.reset();
	if (fIDList && (inDropTypeList || fIDListType == inType))
		fIDList.reset();
}

// Walks all loaded entries, as the map is keyed by type and id and not by handle; the cost grows
// with the number of loaded resources. Null is refused first, because it would match an entry
// whose fHandle is null.
CResEntry* CPseudoResDBQz::FindEntryOfHandle(MemHandle inHandle)
{
	if (!inHandle)
		return nullptr;
	for (auto& [key, entry] : fEntries)
		if (entry->fHandle == inHandle)
			return entry.get();
	return nullptr;
}

// --- Reading

int16_t CPseudoResDBQz::DoGetResource(ResType inType, sLONG inID, MemHandle* outHandle)
{
	*outHandle = nullptr;
	if (FindLoaded(inType, inID, outHandle))
		return kPseudoResOK;
	// The reader runs while the row's bytes are valid. A null field becomes kPseudoResEmpty and
	// leaves nothing in the cache.
	int16_t err = ReadResourceRow(inType, inID, [&](bool inNative, const void* inBytes, VSize inSize, bool inNull) {
		return inNull ? kPseudoResEmpty : CacheBytes(inType, inID, inNative, inBytes, inSize);
	});
	// The handle is looked up again instead of being passed out of the reader: AddToCache may have
	// copied the bytes into an older entry's handle and disposed the new one.
	if (err == kPseudoResOK && !FindLoaded(inType, inID, outHandle))
		err = kPseudoResNotFound;
	return err;
}

MemHandle CPseudoResDBQz::GetResource(ResType inType, sLONG inID, int16_t* outError)
{
	StLocker<VCriticalSection> locker(fLock);
	MemHandle handle = nullptr;
	int16_t err = DoGetResource(inType, inID, &handle);
	if (outError)
		*outError = err;
	return handle;
}

// Never reads the store. Unlike FindLoaded it also answers the handle of an entry marked invalid.
MemHandle CPseudoResDBQz::GetLoadedResource(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	auto found = fEntries.find({ inType, inID });
	return found == fEntries.end() ? nullptr : found->second->fHandle;
}

bool CPseudoResDBQz::HasResource(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	// Asks the store and not the cache, so no bytes are loaded.
	return FindRecordNumber(inType, inID) != kDBQzNoRecord;
}

// Loads the whole resource to measure it, and it stays in the cache afterwards. The answer 0
// stands for a missing resource, a null field, a failed read and a resource of zero bytes alike.
sLONG CPseudoResDBQz::GetResourceSize(ResType inType, sLONG inID)
{
	StLocker<VCriticalSection> locker(fLock);
	MemHandle handle = nullptr;
	return DoGetResource(inType, inID, &handle) == kPseudoResOK ? GetMemHandleSize(handle) : 0;
}

int16_t CPseudoResDBQz::GetResourceIntoValue(ResType inType, sLONG inID, sLONG, VBlob& outValue, bool* outNeedsSwap)
{
	StLocker<VCriticalSection> locker(fLock);
	MemHandle handle = nullptr;
	// Loaded bytes are already in native order, so no swap is asked for. From the store the bytes
	// go out as they are stored, with outNeedsSwap telling the caller whether to convert them, and
	// the cache is not filled.
	if (FindLoaded(inType, inID, &handle)) {
		if (outNeedsSwap)
			*outNeedsSwap = false;
		outValue.SetNull(false);
		if (outValue.SetSize(0) != VE_OK || outValue.PutData(*handle, GetMemHandleSize(handle)) != VE_OK)
			return kPseudoResNoMemory;
		return kPseudoResOK;
	}
	return ReadResourceRow(inType, inID, [&](bool inNative, const void* inBytes, VSize inSize, bool inNull) {
		if (outNeedsSwap)
			*outNeedsSwap = !inNative;
		if (inNull)
			return kPseudoResEmpty;
		VError err = VE_OK;
		// typeid compares the exact class: an object of a class derived from VBlobWithPtr takes
		// the general branch below.
		if (typeid(outValue) == typeid(VBlobWithPtr)) {
			err = static_cast<VBlobWithPtr&>(outValue).AssignData(inBytes, inSize);
		} else {
			outValue.SetNull(false);
			err = outValue.SetSize(0);
			if (err == VE_OK && inSize)
				err = outValue.PutData(inBytes, inSize);
		}
		return err == VE_OK ? kPseudoResOK : kPseudoResNoMemory;
	});
}

int16_t CPseudoResDBQz::ReadResourceData(ResType inType, sLONG inID, IPseudoResFunctor* inReader)
{
	// Reading needs no write access: a read-only container reads too.
	StLocker<VCriticalSection> locker(fLock);
	MemHandle handle = nullptr;
	// Three ways lead to the reader. Loaded bytes are given from their handle. Native bytes in the
	// store are given straight from the row and are not cached. Foreign bytes are first cached in
	// swapped form, and the lookup after the read then finds them. After the native way that
	// lookup fails, so the function returns there and the reader is not called twice. In each case
	// the reader runs under the lock.
	if (!FindLoaded(inType, inID, &handle)) {
		int16_t err = ReadResourceRow(inType, inID, [&](bool inNative, const void* inBytes, VSize inSize, bool inNull) {
			if (inNull)
				return kPseudoResEmpty;
			if (!inNative)
				return CacheBytes(inType, inID, inNative, inBytes, inSize);
			if (inReader)
				inReader->Read(this, inType, inID, VBlobWithPtr(inBytes, inSize));
			return kPseudoResOK;
		});
		// Native bytes were read in place; swapped ones are loaded now.
		if (err != kPseudoResOK || !FindLoaded(inType, inID, &handle))
			return err;
	}
	if (inReader)
		inReader->Read(this, inType, inID, VBlobWithMacHandle(*handle, VSize(GetMemHandleSize(handle))));
	return kPseudoResOK;
}

sLONG CPseudoResDBQz::GetResourceIDByName(ResType inType, const VString& inName)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectTypeAndName(inType, inName), false);
	// The name must belong to exactly one resource of the type. 0 is the answer for no match and
	// for several, and also when the record cannot be loaded.
	if (!selection || selection->GetCount() != 1)
		return 0;
	CDBQzRecord* record = fTable->LoadRecord(fContext, selection->GetRecordNumber(0), false).ValueOr(nullptr).Forget();
	sLONG id = record ? sLONG(GetLong(record, kResFieldID)) : 0;
	ReleaseRefCountable(&record);
	return id;
}

int16_t CPseudoResDBQz::GetResourceName(ResType inType, sLONG inID, VString& outName)
{
	StLocker<VCriticalSection> locker(fLock);
	CDBQzRecord* record = LoadRecord(inType, inID, true);
	if (!record) {
		outName.Clear();
		return kPseudoResNotFound;
	}
	GetText(record, kResFieldName, outName);
	ReleaseRefCountable(&record);
	return kPseudoResOK;
}

int16_t CPseudoResDBQz::GetResourceStamp(ResType inType, sLONG inID, sLONG* outStamp)
{
	StLocker<VCriticalSection> locker(fLock);
	if (outStamp)
		*outStamp = 0;
	CDBQzRecord* record = LoadRecord(inType, inID, true);
	if (!record)
		return kPseudoResNotFound;
	if (outStamp)
		*outStamp = sLONG(GetLong(record, kResFieldStamp));
	ReleaseRefCountable(&record);
	return kPseudoResOK;
}

bool CPseudoResDBQz::GetResourceDate(ResType inType, sLONG inID, VTime& outDate)
{
	StLocker<VCriticalSection> locker(fLock);
	CDBQzRecord* record = LoadRecord(inType, inID, true);
	if (!record)
		return false;
	GetDate(record, kResFieldDate, outDate);
	ReleaseRefCountable(&record);
	return true;
}

// --- Lists and counts

MemHandle CPseudoResDBQz::GetResourceNameList(ResType inType)
{
	StLocker<VCriticalSection> locker(fLock);
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type{ sLONG(inType) };
	VString empty;
	// The three conditions hold together: the right type, and a name that is neither empty nor
	// null. Unnamed resources therefore take no slot in the list.
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_EQUAL, &type);
	query.AddCriterion(DBQ_AND, kResFieldName, DBQ_NOT_EQUAL, &empty);
	query.AddCriterion(DBQ_AND, kResFieldName, DBQ_NOT_EQUAL, nullptr);
	VRefPtr<CDBQzSelection> selection(query.Execute(fContext, nullptr), false);
	if (!selection)
		return nullptr;
	sLONG count = selection->GetCount();
	MemHandle list = NewMemHandleFilled(count * kNameListEntrySize, 0);
	if (!list)
		return nullptr;
	for (sLONG i = 0; i < count; ++i) {
		CDBQzRecord* record = fTable->LoadRecord(fContext, selection->GetRecordNumber(i), false).ValueOr(nullptr).Forget();
		// One record that cannot be loaded gives up the whole list, so a caller does not get an
		// empty slot in the middle that looks like a name.
		if (!record) {
			(void)DisposeMemHandle(list);
			return nullptr;
		}
		VString name;
		GetText(record, kResFieldName, name);
		// Each name is cut to 31 bytes so that it stays inside its 32-byte slot.
		CopyStringToPascal(name, reinterpret_cast<uBYTE*>(*list + i * kNameListEntrySize), kNameListEntrySize);
		ReleaseRefCountable(&record);
	}
	return list;
}

// Adds to ioIDs without clearing it, so lists of several types can be gathered in one vector. On
// failure nothing has been added.
int16_t CPseudoResDBQz::GetResourceIDList(ResType inType, std::vector<sLONG>& ioIDs)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	std::vector<sLONG8> ids;
	if (!selection || selection->GetLongValues(fContext, kResFieldID, ids) != VE_OK)
		return kPseudoResFailed;
	for (sLONG8 id : ids)
		ioIDs.push_back(sLONG(id));
	return kPseudoResOK;
}

std::vector<sLONG>* CPseudoResDBQz::NewResourceIDList(ResType inType)
{
	std::vector<sLONG> ids;
	if (GetResourceIDList(inType, ids) != kPseudoResOK)
		return nullptr;
	// The caller owns the vector; GetIndexedID and NewResourceRefList hold it in a unique_ptr.
	return new (std::nothrow) std::vector<sLONG>(std::move(ids));
}

int16_t CPseudoResDBQz::GetResourceIDListMatching(ResType inType, sLONG inStamp, std::vector<sLONG>& ioIDs)
{
	// A stamp of 0 means that the caller knows nothing yet, and it gets every id of the type.
	if (inStamp == 0)
		return GetResourceIDList(inType, ioIDs);
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectChangedSince(&inStamp, &inType), false);
	std::vector<sLONG8> ids;
	if (selection && selection->GetLongValues(fContext, kResFieldID, ids) == VE_OK)
		for (sLONG8 id : ids)
			ioIDs.push_back(sLONG(id));
	return kPseudoResOK;
}

std::vector<ResType>* CPseudoResDBQz::NewResourceTypeList()
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> all(SelectAll(), false);
	std::vector<sLONG8> types;
	if (!all || all->GetDistinctLongValues(fContext, kResFieldType, types) != VE_OK)
		return nullptr;
	auto* list = new (std::nothrow) std::vector<ResType>;
	if (list)
		for (sLONG8 type : types)
			list->push_back(ResType(type));
	return list;
}

// Indexes start at 1. The list is read once and kept in fTypeList until DropListCaches lets it go,
// so a walk over the indexes does not query the store at each step.
ResType CPseudoResDBQz::GetIndType(sLONG inIndex)
{
	StLocker<VCriticalSection> locker(fLock);
	if (!fTypeList)
		fTypeList.reset(NewResourceTypeList());
	auto index = sWORD(inIndex);
	if (!fTypeList || index < 1 || size_t(index) > fTypeList->size())
		return kResTypeUnknown;
	return (*fTypeList)[size_t(index - 1)];
}

sLONG CPseudoResDBQz::CountTypes()
{
	// Queries the store each time and does not use fTypeList.
	std::unique_ptr<std::vector<ResType>> types(NewResourceTypeList());
	return types ? sLONG(types->size()) : 0;
}

sLONG CPseudoResDBQz::CountAllResources()
{
	StLocker<VCriticalSection> locker(fLock);
	sLONG8 count = 0;
	if (!fContext || fTable->CountRecords(fContext, &count) != VE_OK)
		return 0;
	return sLONG(count);
}

sLONG CPseudoResDBQz::CountResources(ResType inType)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	return selection ? selection->GetCount() : 0;
}

int16_t CPseudoResDBQz::GetIndexedID(ResType inType, sLONG inIndex, sLONG* outID)
{
	StLocker<VCriticalSection> locker(fLock);
	// One id list is kept at a time, so asking by turns for two types reads the list anew at each
	// change of type. A list that could not be read leaves fIDList null and is tried again at the
	// next call.
	if (!fIDList || fIDListType != inType) {
		fIDList.reset(NewResourceIDList(inType));
		fIDListType = inType;
	}
	if (!fIDList || inIndex < 1 || size_t(inIndex) > fIDList->size()) {
		if (outID)
			*outID = 0;
		return kPseudoResNotFound;
	}
	if (outID)
		*outID = (*fIDList)[size_t(inIndex - 1)];
	return kPseudoResOK;
}

MemHandle CPseudoResDBQz::GetIndResource(ResType inType, sLONG inIndex)
{
	StLocker<VCriticalSection> locker(fLock);
	sLONG id = 0;
	if (GetIndexedID(inType, inIndex, &id) != kPseudoResOK)
		return nullptr;
	MemHandle handle = nullptr;
	(void)DoGetResource(inType, id, &handle);
	return handle;
}

// Takes no lock of its own: each call below locks by itself, and the store may change between
// them. Three records make 60 bytes with entries at offsets 0, 20 and 40; entries left unfilled
// stay zero.
MemHandle CPseudoResDBQz::NewResourceRefList()
{
	sLONG count = CountAllResources();
	MemHandle list = NewMemHandleFilled(count * kRefListEntrySize, 0);
	if (!list)
		return nullptr;
	sLONG offset = 0;
	sLONG types = CountTypes();
	for (sLONG i = 1; i <= types; ++i) {
		ResType type = GetIndType(i);
		std::unique_ptr<std::vector<sLONG>> ids(NewResourceIDList(type));
		if (!ids)
			continue;
		for (sLONG id : *ids) {
			// Records added meanwhile find no room: the list is as long as the count was.
			if (offset + kRefListEntrySize > GetMemHandleSize(list))
				break;
			std::memcpy(*list + offset, &type, 4);
			std::memcpy(*list + offset + 4, &id, 4);
			offset += kRefListEntrySize;
		}
	}
	return list;
}

uint16_t CPseudoResDBQz::GetIndResourceAttributes(ResType, sLONG, sLONG*)
{
	return 0;
}

// --- Writing

int16_t CPseudoResDBQz::StoreResource(const void* inData, sLONG inSize, MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo* inInfo, sLONG* outStamp)
{
	// Takes no lock: AddResourceData and AddResource already hold it through their StNotifyAfter,
	// and another caller must do likewise.
	if (fReadOnly) {
		if (outStamp)
			*outStamp = 0;
		return kPseudoResReadOnly;
	}
	DropListCaches(inType, false);
	// Without an info: no name (null) and the current time.
	VString none;
	none.SetNull(true);
	const VResourceInfo info = inInfo ? *inInfo : VResourceInfo(none, VTime::Now());
	// The stamp is provisional until the record is written. With the counter at 41 the record gets
	// 42, and only success moves the counter to 42; after a failure the next write tries 42 again.
	sLONG stamp = fStampCounter + 1;
	int16_t err = WriteRecord(inType, inID, 0, inData, inSize, info, stamp);
	if (err == kPseudoResOK) {
		fStampCounter = stamp;
		// A reserved id now held by a record is free to be handed out no more.
		if (auto reserved = fReservedIDs.find(inType); reserved != fReservedIDs.end())
			reserved->second.Erase(inID);
		// A handle passed in becomes the loaded one and belongs to the container from here. With
		// bare bytes, only a copy that is already loaded is updated, and nothing new is loaded.
		if (inHandle)
			AttachHandle(inHandle, inType, inID);
		else
			RefreshCachedData(inData, inSize, inType, inID);
	}
	if (outStamp)
		*outStamp = err == kPseudoResOK ? stamp : 0;
	return err;
}

int16_t CPseudoResDBQz::AddResourceData(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo* inInfo, sLONG* outStamp, bool)
{
	StNotifyAfter notify(*this);
	int16_t err = StoreResource(inData, inSize, nullptr, inType, inID, inInfo, outStamp);
	if (err == kPseudoResOK)
		notify.Notify(inType, inID, kResActionAdded);
	return err;
}

int16_t CPseudoResDBQz::AddResource(MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo* inInfo, bool)
{
	if (!inHandle)
		return kPseudoResFailed;
	StNotifyAfter notify(*this);
	(void)LockMemHandle(inHandle);
	// On success the handle is the container's; on an error it has not been attached and is still
	// the caller's.
	int16_t err = StoreResource(*inHandle, GetMemHandleSize(inHandle), inHandle, inType, inID, inInfo, nullptr);
	(void)UnlockMemHandle(inHandle);
	if (err == kPseudoResOK)
		notify.Notify(inType, inID, kResActionAdded);
	return err;
}

// Renaming takes a new stamp, so that the resource counts as changed, but leaves the modification
// date and the loaded bytes alone.
int16_t CPseudoResDBQz::SetResourceName(ResType inType, sLONG inID, const VString& inName)
{
	StNotifyAfter notify(*this);
	if (fReadOnly)
		return kPseudoResReadOnly;
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	SetText(record, kResFieldName, inName);
	sLONG stamp = fStampCounter + 1;
	SetLong(record, kResFieldStamp, stamp);
	// SaveRecord releases the record whether it succeeds or not, hence no release on either path
	// here.
	if (!SaveRecord(record))
		return kPseudoResFailed;
	fStampCounter = stamp;
	notify.Notify(inType, inID, kResActionRenamed);
	return kPseudoResOK;
}

// Replaces the bytes of an existing resource and creates none: a missing record answers
// kPseudoResNotFound. Name and attributes are not touched.
int16_t CPseudoResDBQz::SetResourceData(ResType inType, sLONG inID, const void* inData, sLONG inSize, sLONG* outStamp)
{
	StNotifyAfter notify(*this);
	if (outStamp)
		*outStamp = 0;
	if (fReadOnly)
		return kPseudoResReadOnly;
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	SetBytes(record, kResFieldData, inData, size_t(std::max<sLONG>(inSize, 0)));
	// The new bytes come from memory in native order. A record that held foreign bytes must change
	// its flag with them, or the next read would swap good data.
	SetBoolean(record, kResFieldNative, true);
	SetDate(record, kResFieldDate, VTime::Now());
	sLONG stamp = fStampCounter + 1;
	SetLong(record, kResFieldStamp, stamp);
	if (!SaveRecord(record))
		return kPseudoResFailed;
	fStampCounter = stamp;
	RefreshCachedData(inData, inSize, inType, inID);
	if (outStamp)
		*outStamp = stamp;
	notify.Notify(inType, inID, kResActionDataReplaced);
	return kPseudoResOK;
}

// Writes the bytes of a loaded handle back to its record, for WriteResource and HandleOperation,
// which hold the lock and give the notice. The out values are set as soon as the entry is known,
// so they are meaningful only when the answer is kPseudoResOK.
int16_t CPseudoResDBQz::DoWriteResource(MemHandle inHandle, ResType* outType, sLONG* outID)
{
	if (fReadOnly)
		return kPseudoResReadOnly;
	CResEntry* entry = FindEntryOfHandle(inHandle);
	if (!entry)
		return kPseudoResNotFound;
	*outType = entry->fType;
	*outID = entry->fID;
	CDBQzRecord* record = LoadRecord(entry->fType, entry->fID, false);
	if (!record)
		return kPseudoResFailed;
	(void)LockMemHandle(inHandle);
	SetBytes(record, kResFieldData, *inHandle, size_t(GetMemHandleSize(inHandle)));
	(void)UnlockMemHandle(inHandle);
	SetBoolean(record, kResFieldNative, true);
	sLONG stamp = fStampCounter + 1;
	SetLong(record, kResFieldStamp, stamp);
	SetDate(record, kResFieldDate, VTime::Now());
	if (!SaveRecord(record))
		return kPseudoResFailed;
	fStampCounter = stamp;
	// The handle is already the entry's own, so nothing is disposed; this marks the entry valid
	// again.
	AttachHandle(inHandle, *outType, *outID);
	return kPseudoResOK;
}

int16_t CPseudoResDBQz::WriteResource(MemHandle inHandle)
{
	StNotifyAfter notify(*this);
	ResType type = 0;
	sLONG id = 0;
	int16_t err = DoWriteResource(inHandle, &type, &id);
	if (err == kPseudoResOK)
		notify.Notify(type, id, kResActionDataReplaced);
	return err;
}

int16_t CPseudoResDBQz::RemoveResource(ResType inType, sLONG inID)
{
	StNotifyAfter notify(*this);
	if (fReadOnly)
		return kPseudoResReadOnly;
	DropListCaches(inType, true);
	int16_t err = kPseudoResOK;
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record) {
		err = kPseudoResNotFound;
	} else if (fTable->DeleteRecord(record) != VE_OK) {
		err = kPseudoResFailed;
	} else {
		// A deletion takes a stamp of its own, as no record remains to carry one; the log entry is
		// what tells of it later.
		++fStampCounter;
		LogDeletion(inType, uLONG(inID), uLONG(fStampCounter));
	}
	ReleaseRefCountable(&record);
	// Disposes the loaded handle even when the record was not found or not deleted, so a caller
	// must not go on using it after this call.
	ForgetEntry(inType, inID);
	if (err == kPseudoResOK)
		notify.Notify(inType, inID, kResActionRemoved);
	return err;
}

int16_t CPseudoResDBQz::RemoveResourcesOfType(ResType inType)
{
	StNotifyAfter notify(*this);
	if (fReadOnly)
		return kPseudoResReadOnly;
	DropListCaches(inType, true);
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	if (!selection)
		return kPseudoResNotFound;
	int16_t err = kPseudoResOK;
	if (selection->DeleteRecords(fContext) != VE_OK) {
		err = kPseudoResFailed;
	} else {
		++fStampCounter;
		// A first word of 0 marks the removal of a whole type, with the type in the second word. A
		// single removal logs the type first and the id second.
		LogDeletion(0, inType, uLONG(fStampCounter));
	}
	ForgetType(inType);
	// The id 0 goes with kResActionTypeRemoved: one notice stands for all the resources of the
	// type.
	if (err == kPseudoResOK)
		notify.Notify(inType, 0, kResActionTypeRemoved);
	return err;
}

bool CPseudoResDBQz::RemoveAllResources()
{
	StLocker<VCriticalSection> locker(fLock);
	if (fReadOnly || !fTable || !fContext)
		return false;
	VRefPtr<CDBQzSelection> all(SelectAll(), false);
	if (!all || all->DeleteRecords(fContext) != VE_OK)
		return false;
	// The loaded handles go with their resources, as a single removal's does.
	for (auto& [key, entry] : fEntries)
		(void)DisposeMemHandle(entry->fHandle);
	fEntries.clear();
	// The type given does not matter, since the flag drops both lists.
	DropListCaches(0, true);
	return true;
}

// --- Handles

bool CPseudoResDBQz::OwnsHandle(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	return FindEntryOfHandle(inHandle) != nullptr;
}

bool CPseudoResDBQz::GetResourceInfo(MemHandle inHandle, sLONG* outID, ResType* outType)
{
	StLocker<VCriticalSection> locker(fLock);
	CResEntry* entry = FindEntryOfHandle(inHandle);
	if (!entry)
		return false;
	if (outID)
		*outID = entry->fID;
	if (outType)
		*outType = entry->fType;
	return true;
}

bool CPseudoResDBQz::GetResourceFlag(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CResEntry* entry = FindEntryOfHandle(inHandle);
	return entry && entry->fFlag;
}

bool CPseudoResDBQz::IsResourceProtected(MemHandle)
{
	return false; // this kind never sets the protected attribute
}

bool CPseudoResDBQz::ReloadResource(MemHandle inHandle)
{
	StLocker<VCriticalSection> locker(fLock);
	CResEntry* entry = FindEntryOfHandle(inHandle);
	if (!entry)
		return false;
	CDBQzRecord* record = LoadRecord(entry->fType, entry->fID, true);
	if (!record)
		return false;
	// ReadBlobIntoHandle wants the address of a handle. As this one is not null it is refilled in
	// place, and the caller's handle stays the same.
	MemHandle handle = inHandle;
	bool reloaded = ReadBlobIntoHandle(record, kResFieldData, &handle) == kPseudoResOK;
	ReleaseRefCountable(&record);
	return reloaded;
}

int16_t CPseudoResDBQz::SetResourcePurgeable(ResType inType, sLONG inID, bool inPurgeable)
{
	StLocker<VCriticalSection> locker(fLock);
	auto found = fEntries.find({ inType, inID });
	if (found == fEntries.end())
		return kPseudoResNotFound;
	// Concerns the loaded copy alone and is not stored: a resource that is not loaded answers
	// kPseudoResNotFound.
	found->second->fPurgeable = inPurgeable;
	return kPseudoResOK;
}

// Runs one operation on a handle of this container and answers false for a handle it does not
// hold. The inner block ends the lock before the notice for a write is given, so that listeners
// are not called under it.
bool CPseudoResDBQz::HandleOperation(MemHandle inHandle, int16_t inOperation)
{
	ResType type = 0;
	sLONG id = 0;
	int16_t err = kPseudoResOK;
	{
		StLocker<VCriticalSection> locker(fLock);
		CResEntry* entry = FindEntryOfHandle(inHandle);
		if (!entry)
			return false;
		switch (inOperation) {
			case kHandleLock:
				err = LockMemHandle(inHandle);
				break;
			case kHandleUnlock:
				err = UnlockMemHandle(inHandle);
				break;
			case kHandlePurgeable:
				entry->fPurgeable = true;
				break;
			case kHandleNonPurgeable:
				entry->fPurgeable = false;
				break;
			// Erasing an entry does not dispose its handle, which is why the other removals
			// dispose it explicitly first. Here the handle must survive. The next request for the
			// resource reads it from the store into a new handle.
			case kHandleDetach:
				// The handle is the caller's from now on.
				fEntries.erase({ entry->fType, entry->fID });
				break;
			case kHandleWrite:
				err = DoWriteResource(inHandle, &type, &id);
				break;
			default:
				err = kPseudoResFailed;
				break;
		}
	}
	if (inOperation == kHandleWrite && err == kPseudoResOK)
		NotifyOrDefer(type, id, kResActionDataReplaced);
	return err == kPseudoResOK;
}

// Frees whole entries in key order until enough is gone. With purgeable entries of 100 and 300
// bytes and 150 wanted, both go and the answer is 400. Entries not marked purgeable are left, and
// a wanted amount of 0 or less frees nothing.
sLONG CPseudoResDBQz::PurgeResources(sLONG inBytesWanted, sLONG)
{
	StLocker<VCriticalSection> locker(fLock);
	sLONG8 freed = 0;
	// Restarted from the first entry after each purge; ends when a whole walk finds no
	// purgeable entry, even when less than asked could be freed.
	bool purged = true;
	while (purged && freed < inBytesWanted) {
		purged = false;
		for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
			CResEntry* entry = it->second.get();
			if (!entry->fHandle || !entry->fPurgeable)
				continue;
			// The size has to be read before the handle is disposed.
			freed += GetMemHandleSize(entry->fHandle);
			(void)DisposeMemHandle(entry->fHandle);
			fEntries.erase(it);
			purged = true;
			// The erase has ended the iterator's life, so the walk cannot go on from it.
			break;
		}
	}
	// The sum is kept in 64 bits and capped, so that a large total does not come out negative.
	return sLONG(std::min<sLONG8>(freed, 0x7FFFFFFF));
}

sLONG CPseudoResDBQz::GetCurrentStamp()
{
	return fStampCounter.load(std::memory_order_acquire);
}

// --- Unique ids

void CPseudoResDBQz::ForEachIDInOrder(CDBQzSelection* inSelection, const std::function<bool(sLONG)>& inVisit)
{
	// The id column alone, ordered here: no record is loaded.
	std::vector<sLONG8> ids;
	// With no selection, an empty one or unreadable ids, inVisit is not called at all, and the
	// caller goes on with its starting value.
	if (!inSelection || inSelection->GetCount() == 0 || inSelection->GetLongValues(fContext, kResFieldID, ids) != VE_OK)
		return;
	std::sort(ids.begin(), ids.end());
	for (sLONG8 id : ids) {
		if (!inVisit(sLONG(id)))
			return;
	}
}

// Finds the lowest positive id missing from the stored ones. Nothing is reserved: until a record
// is stored, a second call gives the same id. For the ids -3, 0, 1, 2 and 5 the answer is 3.
sLONG CPseudoResDBQz::GetUniqueID(ResType inType, int16_t* outError)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	sLONG count = selection ? selection->GetCount() : 0;
	// Stands when the walk finds no gap: the ids 1, 2 and 3 give 4.
	sLONG answer = count + 1;
	if (count > 0) {
		sLONG expected = 1;
		bool leading = true;
		ForEachIDInOrder(selection.Get(), [&](sLONG inID) {
			// Ids below 1 come first in the order and are skipped, so that counting starts with
			// the first positive one.
			if (leading && inID < 1)
				return true;
			leading = false;
			if (inID != expected) {
				answer = (expected & 0xFFFF) == 0 ? count + 1 : expected;
				return false;
			}
			++expected;
			return true;
		});
	}
	// Ids are 16-bit: no positive one is left rather than a wrapped or negative one.
	if (answer < 1 || answer > 0x7FFF) {
		if (outError)
			*outError = kPseudoResNoUniqueID;
		return 0;
	}
	if (outError)
		*outError = kPseudoResOK;
	return answer;
}

// Like GetUniqueID, but the id handed out is remembered in fReservedIDs, so calls made before
// anything is stored get different ids.
sLONG CPseudoResDBQz::GetUniqueID1(ResType inType, int16_t* outError)
{
	StLocker<VCriticalSection> locker(fLock);
	VReservedIDs& reserved = fReservedIDs[inType];
	// The first gap in the stored ids that is not reserved; a reserved gap is stepped over
	// whole, up to the next stored id.
	sLONG candidate = 1;
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	ForEachIDInOrder(selection.Get(), [&](sLONG inID) {
		reserved.Erase(inID); // a record holds it now
		if (candidate < inID) {
			if (!reserved.Contains(candidate))
				return false;
			// With 1, 2 and 5 stored and 3 reserved, the walk reaches 5 with candidate 3 and goes
			// on at 6; the id 4 is not tried.
			candidate = inID + 1;
		} else if (inID == candidate) {
			++candidate;
		}
		return true;
	});
	// The walk tests reservations only inside gaps. Past the last stored id the candidate may be
	// reserved too, so the search continues in the reserved ids.
	candidate = reserved.FirstFreeFrom(candidate);
	if (candidate < 1 || candidate > 0x7FFF) {
		if (outError)
			*outError = kPseudoResNoUniqueID;
		return 0;
	}
	// The reservation lasts until a record takes the id: StoreResource erases it then, and so does
	// the walk above on meeting a stored id.
	reserved.Insert(candidate);
	if (outError)
		*outError = kPseudoResOK;
	return candidate;
}

// The lowest positive id free in both types at once. With 1 and 2 in one type and 2 and 4 in the
// other, the order is 1, 2, 2, 4: the second 2 is below the answer by then and changes nothing,
// and the 4 stops the walk at 3. Reservations are not consulted.
sLONG CPseudoResDBQz::GetUniqueIDAcrossTypes(ResType inType1, ResType inType2, int16_t* outError)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectEitherType(inType1, inType2), false);
	sLONG answer = 1;
	ForEachIDInOrder(selection.Get(), [&](sLONG inID) {
		if (answer < inID)
			return false;
		if (inID == answer)
			++answer;
		return true;
	});
	if (answer < 1 || answer > 0x7FFF) {
		if (outError)
			*outError = kPseudoResNoUniqueID;
		return 0;
	}
	if (outError)
		*outError = kPseudoResOK;
	return answer;
}
