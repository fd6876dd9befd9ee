// The local copy of a server's store: the client writes what the server answered or pushed,
// with the server's stamps, and never counts stamps of its own.

#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CResEntry.h"
#include "resources/PseudoResRecordFields.h"

#include <limits>

using namespace ulmo;
using namespace PseudoResRecordFields;

// Keeps the stored records and the in-memory entries of `fEntries` in step when content arrives
// with its stamp already decided by the caller. The store methods write a record and then hand the
// bytes to the cache, while the stub, stale and delete paths mark cached entries invalid or forget
// them. Methods that touch the table hold `fLock` throughout; the two invalidate helpers take no
// lock themselves and rely on the caller's. List caches of a type are dropped before a record is
// stored or deleted.
void CPseudoResDBQz::InvalidateEntry(ResType inType, sLONG inID)
{
	if (auto found = fEntries.find({ inType, inID }); found != fEntries.end())
		found->second->fValid = false;
}

void CPseudoResDBQz::InvalidateType(ResType inType)
{
	// Keys sort by type, then id, so starting at the smallest `sLONG` also catches negative ids:
	// for type 5 with ids -3 and 7 the walk starts at (5, -3) and stops at the first key of
	// another type.
	for (auto it = fEntries.lower_bound({ inType, std::numeric_limits<sLONG>::min() }); it != fEntries.end() && it->first.first == inType; ++it)
		it->second->fValid = false;
}

int16_t CPseudoResDBQz::StoreCopy(const void* inData, sLONG inSize, ResType inType, sLONG inID, const VResourceInfo& inInfo, sLONG inStamp)
{
	StLocker<VCriticalSection> locker(fLock);
	DropListCaches(inType, false);
	int16_t err = WriteRecord(inType, inID, 0, inData, inSize, inInfo, inStamp);
	// A failed write skips the refresh, so bytes that were not stored are not put in the cache
	// here.
	if (err == kPseudoResOK)
		RefreshCachedData(inData, inSize, inType, inID);
	return err;
}

int16_t CPseudoResDBQz::StoreHandleCopy(MemHandle inHandle, ResType inType, sLONG inID, const VResourceInfo& inInfo, sLONG inStamp)
{
	if (!inHandle)
		return kPseudoResFailed;
	StLocker<VCriticalSection> locker(fLock);
	DropListCaches(inType, false);
	(void)LockMemHandle(inHandle);
	// The handle stays locked while `*inHandle` is in use as a plain pointer, and is unlocked
	// whether or not the write succeeded. It is attached to the entry only after success.
	int16_t err = WriteRecord(inType, inID, 0, *inHandle, GetMemHandleSize(inHandle), inInfo, inStamp);
	(void)UnlockMemHandle(inHandle);
	if (err == kPseudoResOK)
		AttachHandle(inHandle, inType, inID);
	return err;
}

// Writes the resource's info and stamp with no bytes, passing 1 where the full copies pass 0. Type
// 0 is refused before the lock is taken.
int16_t CPseudoResDBQz::StoreStub(ResType inType, sLONG inID, const VResourceInfo& inInfo, sLONG inStamp)
{
	if (inType == 0)
		return kPseudoResFailed;
	StLocker<VCriticalSection> locker(fLock);
	DropListCaches(inType, false);
	int16_t err = WriteRecord(inType, inID, 1, nullptr, 0, inInfo, inStamp);
	// Done even when the write failed, so the cached entry is no longer marked valid in either
	// case.
	InvalidateEntry(inType, inID);
	return err;
}

int16_t CPseudoResDBQz::MarkDataStale(ResType inType, sLONG inID, const VTime& inDate, sLONG inStamp)
{
	StLocker<VCriticalSection> locker(fLock);
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	// Only the data, stamp and date change; the record keeps its name and other fields, so the
	// resource still exists without its bytes.
	SetNull(record, kResFieldData);
	SetLong(record, kResFieldStamp, inStamp);
	SetDate(record, kResFieldDate, inDate);
	bool saved = SaveRecord(record);
	InvalidateEntry(inType, inID);
	return saved ? kPseudoResOK : kPseudoResFailed;
}

// Changes two fields of an existing record and leaves its data, its date and the validity of its
// cached entry alone.
int16_t CPseudoResDBQz::SetLocalNameAndStamp(ResType inType, sLONG inID, const VString& inName, sLONG inStamp)
{
	StLocker<VCriticalSection> locker(fLock);
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	SetText(record, kResFieldName, inName);
	SetLong(record, kResFieldStamp, inStamp);
	return SaveRecord(record) ? kPseudoResOK : kPseudoResFailed;
}

int16_t CPseudoResDBQz::ReplaceLocalData(const void* inData, sLONG inSize, ResType inType, sLONG inID, sLONG inStamp, const VTime& inDate, const VString& inName)
{
	StLocker<VCriticalSection> locker(fLock);
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	// A negative size is stored as 0 bytes; cast directly to `size_t`, -1 would become a huge
	// length.
	SetBytes(record, kResFieldData, inData, size_t(std::max<sLONG>(inSize, 0)));
	SetBoolean(record, kResFieldNative, true);
	SetLong(record, kResFieldStamp, inStamp);
	SetDate(record, kResFieldDate, inDate);
	SetText(record, kResFieldName, inName);
	RefreshCachedData(inData, inSize, inType, inID);
	return SaveRecord(record) ? kPseudoResOK : kPseudoResFailed;
}

int16_t CPseudoResDBQz::DeleteLocalResource(ResType inType, sLONG inID, bool inDispose)
{
	StLocker<VCriticalSection> locker(fLock);
	// The caches are handled before the record is looked up, so they are cleared even when the
	// result is `kPseudoResNotFound`.
	DropListCaches(inType, true);
	if (inDispose)
		ForgetEntry(inType, inID);
	else
		InvalidateEntry(inType, inID);
	// Deleted through a record taken for writing: the engine deletes only a locked one.
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (!record)
		return kPseudoResNotFound;
	int16_t err = fTable->DeleteRecord(record) == VE_OK ? kPseudoResOK : kPseudoResFailed;
	ReleaseRefCountable(&record);
	return err;
}

int16_t CPseudoResDBQz::DeleteLocalType(ResType inType, bool inDispose)
{
	StLocker<VCriticalSection> locker(fLock);
	DropListCaches(inType, true);
	if (inDispose)
		ForgetType(inType);
	else
		InvalidateType(inType);
	VRefPtr<CDBQzSelection> selection(SelectType(inType), false);
	if (!selection)
		return kPseudoResFailed;
	return selection->DeleteRecords(fContext) == VE_OK ? kPseudoResOK : kPseudoResFailed;
}

bool CPseudoResDBQz::SwapIfForeign(ResType inType, void* ioBytes, sLONG inSize, bool inNative)
{
	if (inNative)
		return false;
	return SwapAfterRead(true, inType, inSize, ioBytes);
}

// Appends to `outList` without clearing it. A record that fails to load ends the run with false,
// and the entries added before it stay in the list.
bool CPseudoResDBQz::ListChangedSince(const sLONG* inStamp, std::vector<VResourceDescription>& outList)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> selection(SelectChangedSince(inStamp, nullptr), false);
	if (!selection)
		return false;
	sLONG count = selection->GetCount();
	// Room is reserved on top of what the list already holds: 3 entries and 5 changed records
	// reserve 8.
	outList.reserve(outList.size() + size_t(std::max<sLONG>(count, 0)));
	for (sLONG i = 0; i < count; ++i) {
		CDBQzRecord* record = fTable->LoadRecord(fContext, selection->GetRecordNumber(i), false).ValueOr(nullptr).Forget();
		if (!record)
			return false;
		VResourceDescription entry{ ResType(GetLong(record, kResFieldType)), sLONG(GetLong(record, kResFieldID)), sLONG(GetLong(record, kResFieldStamp)), VString(), VTime() };
		GetText(record, kResFieldName, entry.fName);
		GetDate(record, kResFieldDate, entry.fDate);
		ReleaseRefCountable(&record);
		outList.push_back(std::move(entry));
	}
	return true;
}
