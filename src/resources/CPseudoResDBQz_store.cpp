#include "resources/CPseudoResDBQz.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VStream.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "resources/CPseudoCustResDbQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/CResEntry.h"
#include "resources/PseudoResRecordFields.h"
#include "runtime/dialogs/Alerts.h"

#include <cstring>
#include <typeinfo>
#include <filesystem>

using namespace ulmo;

namespace {

constexpr const char* kStampKey = "resman_stamp";
constexpr const char* kMarkerKey = "resman_marker";
constexpr const char* kTableName = "Resources";
constexpr const char* kIndexType = "TYPE only";
constexpr const char* kIndexStamp = "stamp";
constexpr const char* kIndexTypeAndID = "TYPE and ID";
constexpr size_t kLogEntrySize = 12;
constexpr size_t kHistoryEntrySize = 8;
constexpr const char* kGroupCacheSize = "PRAGMA main.cache_size=-16384"; // KiB
// Each record saved in a group is a savepoint of it, which keeps the pages it changes as they
// were: in memory, not written to a temporary file (rewriting a growing resource in a group
// wrote hundreds of megabytes there).
constexpr const char* kGroupTempStore = "PRAGMA temp_store=MEMORY";
constexpr const char* kDefaultTempStore = "PRAGMA temp_store=DEFAULT";

std::string PathOf(const VFile* inFile)
{
	VString path;
	inFile->GetPath(path);
	return path.ToUTF8();
}

} // namespace

CPseudoResDBQz::CPseudoResDBQz(VFile* inFile, bool inReadOnly, CPseudoResManager* inManager, CDBQzDatabase* inDatabase, bool inCacheMode)
	: CPseudoResContainer(inFile, inReadOnly, inManager)
	, fDatabase(RetainRefCountable(inDatabase))
	, fCacheMode(inCacheMode)
{
}

CPseudoResDBQz::~CPseudoResDBQz()
{
	for (auto& [key, entry] : fEntries)
		(void)DisposeMemHandle(entry->fHandle);
	fEntries.clear();
	CloseStore();
}

void CPseudoResDBQz::CloseStore()
{
	ReleaseRefCountable(&fGroupRecord);
	ReleaseRefCountable(&fTypeAndID);
	ReleaseRefCountable(&fTable);
	ReleaseRefCountable(&fContext);
	if (fDatabase && fOpenedDatabase)
		fDatabase->Close();
	ReleaseRefCountable(&fDatabase);
	fOpenedDatabase = false;
}

// --- Opening and creating

int16_t CPseudoResDBQz::Open(bool inInsert, bool inCreateIndexes, bool)
{
	if (!fDatabase) {
		if (!fFile || !fFile->Exists())
			return fContext ? kPseudoResOK : kPseudoResFailed;
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		if (manager->OpenDatabase(PathOf(fFile.Get()), "", &database, fReadOnly) != VE_OK || !database)
			return fContext ? kPseudoResOK : kPseudoResFailed;
		fDatabase = database;
		fOpenedDatabase = true;
	}
	if (!fTable) {
		for (sLONG n = 1; n <= fDatabase->CountTables() && !fTable; ++n) {
			CDBQzTable* table = fDatabase->GetTable(n);
			if (table && table->GetSpecialKind() == DBT_OWN_RECORDS && table->GetName().EqualToString(VString(kTableName)))
				fTable = RetainRefCountable(table);
		}
	}
	if (!fTable || !PseudoResRecordFields::HasResourceFields(fTable)) {
		CloseStore();
		return kPseudoResFailed;
	}
	if (!fContext) {
		VRefPtr<CDBQzContext> owner(fDatabase->NewContext(), false);
		fContext = owner ? owner->OpenBaseContext() : nullptr;
		if (!fContext) {
			CloseStore();
			return kPseudoResFailed;
		}
	}
	(void)CreateIndexes(inCreateIndexes);
	if (!fCacheMode && !fReadOnly) {
		// A store that cannot mark itself open must not change: an unclean close would go
		// unnoticed and its stamps be handed out again.
		if (MarkOpenForWriting() != VE_OK) {
			CloseStore();
			return kPseudoResFailed;
		}
	} else {
		VRefPtr<VValueBag> bag(fDatabase->RetainExtraProperties(), false);
		(void)ReadStampCounter(bag.Get());
		if (!fCacheMode)
			LoadOpenHistory();
	}
	if (inInsert && fManager)
		fManager->InsertContainer(this);
	return kPseudoResOK;
}

bool CPseudoResDBQz::CreateStore(sLONG, sLONG, bool inCreateIndexes, bool)
{
	if (!fDatabase) {
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		if (!fFile || manager->CreateDatabase(PathOf(fFile.Get()), "", &database) != VE_OK || !database)
			return false;
		fDatabase = database;
		fOpenedDatabase = true;
	}
	if (!fTable) {
		VRefPtr<CDBQzContext> owner(fDatabase->NewContext(), false);
		VError err = VE_OK;
		fTable = fDatabase->CreateOwnRecordsTable(owner.Get(), VString(kTableName), PseudoResRecordFields::Definitions(), &err);
		if (!fTable)
			return false;
	}
	if (!fContext) {
		VRefPtr<CDBQzContext> owner(fDatabase->NewContext(), false);
		fContext = owner ? owner->OpenBaseContext() : nullptr;
	}
	if (fContext)
		(void)CreateIndexes(inCreateIndexes);
	return fTable && fContext;
}

bool CPseudoResDBQz::IsUsableKeyIndex(CDBQzIndex* inIndex)
{
	if (!inIndex->IsValid() || !fContext)
		return false;
	VLong type(0);
	VLong id(0);
	VError err = VE_OK;
	(void)inIndex->FindKey(fContext, { &type, &id }, &err);
	return err == VE_OK;
}

bool CPseudoResDBQz::CreateIndexes(bool inCreateMissing)
{
	struct Wanted {
		const char* fName;
		std::vector<sWORD> fFields;
		bool fUnique;
	};
	const Wanted wanted[] = { { kIndexType, { kResFieldType }, false }, { kIndexStamp, { kResFieldStamp }, false }, { kIndexTypeAndID, { kResFieldType, kResFieldID }, true } };
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	fDatabase->GetIndexes(indexes);
	ReleaseRefCountable(&fTypeAndID);
	VRefPtr<CDBQzContext> owner(fDatabase->NewContext(), false);
	for (const Wanted& index : wanted) {
		CDBQzIndex* made = nullptr;
		for (auto& existing : indexes) {
			VString name;
			existing->GetName(name);
			if (existing->GetTableNumber() == fTable->GetNumber() && name.EqualToString(VString(index.fName)) && existing->GetFieldNumbers() == index.fFields && existing->IsUnique() == index.fUnique)
				made = RetainRefCountable(existing.Get());
		}
		if (made && index.fUnique && !IsUsableKeyIndex(made)) {
			// Listed in the catalog but gone from the file: dropped, to be made again.
			if (!fDatabase->IsReadOnly())
				(void)fDatabase->DeleteIndex(owner.Get(), made);
			ReleaseRefCountable(&made);
		}
		// Not made again when it is there; refused (duplicates, a read-only file): left out.
		if (!made && inCreateMissing && !fDatabase->IsReadOnly())
			made = fDatabase->CreateIndex(owner.Get(), fTable, index.fFields, index.fUnique, VString(index.fName), nullptr);
		if (made && index.fUnique && IsUsableKeyIndex(made))
			fTypeAndID = RetainRefCountable(made);
		ReleaseRefCountable(&made);
	}
	return true;
}

// --- The stamp counter, the deletion log and the open history

bool CPseudoResDBQz::ReadStampCounter(const VValueBag* inBag)
{
	sLONG stamp = 0;
	if (inBag && inBag->GetLong(kStampKey, stamp)) {
		fStampCounter = stamp;
		return true;
	}
	VRefPtr<CDBQzSelection> all(SelectAll(), false);
	sLONG8 highest = 0;
	bool any = false;
	if (all && all->ComputeMaximum(fContext, kResFieldStamp, &highest, &any) == VE_OK && any)
		fStampCounter = sLONG(highest);
	else
		fStampCounter = 0;
	return false;
}

VError CPseudoResDBQz::MarkOpenForWriting()
{
	VRefPtr<VValueBag> bag(fDatabase->RetainExtraProperties(), false);
	bool found = ReadStampCounter(bag.Get());
	// One transaction: the counter taken out, the deletion log read and taken out, the opening
	// recorded. Undone whole, it leaves the file as it was. Not flushed on its own: lost in a
	// system crash, it takes nothing with it that depends on it, since every later commit that
	// waits for the disk (a resource saved, the close's checkpoint) flushes it first, the log
	// keeping commits in order; a kill of the process loses nothing.
	VError err = fContext->SetFlushEachCommit(false);
	if (err == VE_OK)
		err = fContext->StartTransaction();
	if (err != VE_OK) {
		(void)fContext->SetFlushEachCommit(true);
		return err;
	}
	if (found) {
		// Present only while the store is closed cleanly: its absence at the next opening
		// tells of an unclean close.
		bag->RemoveAttribute(kStampKey);
		err = fDatabase->SetExtraProperties(fContext, bag.Get());
	}
	if (err == VE_OK)
		err = LoadDeletionLog(found);
	if (err == VE_OK)
		err = RecordOpening();
	if (err == VE_OK)
		err = fContext->ValidateTransaction();
	if (err != VE_OK) {
		(void)fContext->CancelTransaction();
		fDeletionLog.clear();
		fOpenHistory.clear();
	}
	VError flushed = fContext->SetFlushEachCommit(true);
	return err != VE_OK ? err : flushed;
}

VError CPseudoResDBQz::WriteClosingState()
{
	// The log and the counter in one transaction: the counter, which marks the close as
	// clean, is never there without the log of the same session. Flushed by the checkpoint
	// that follows (CloseAndDelete), not twice; lost in a system crash, the close reads as
	// an unclean one.
	VError err = fContext->SetFlushEachCommit(false);
	if (err == VE_OK)
		err = fContext->StartTransaction();
	if (err != VE_OK) {
		(void)fContext->SetFlushEachCommit(true);
		return err;
	}
	if (!fCacheMode)
		err = SaveDeletionLog();
	if (err == VE_OK) {
		VRefPtr<VValueBag> bag(fDatabase->RetainExtraProperties(), false);
		if (!bag)
			bag.Adopt(new VValueBag);
		bag->SetLong(kStampKey, fStampCounter.load());
		err = fDatabase->SetExtraProperties(fContext, bag.Get());
	}
	if (err == VE_OK)
		err = fContext->ValidateTransaction();
	if (err != VE_OK)
		(void)fContext->CancelTransaction();
	VError flushed = fContext->SetFlushEachCommit(true);
	return err != VE_OK ? err : flushed;
}

void CPseudoResDBQz::LogDeletion(uLONG inWord1, uLONG inWord2, uLONG inStamp)
{
	if (fCacheMode)
		return;
	if (fDeletionLog.size() >= kMaxDeletionLogEntries) {
		fOldestLoggedStamp = fDeletionLog.front()[2];
		fDeletionLog.pop_front();
	}
	fDeletionLog.push_back({ inWord1, inWord2, inStamp });
}

VError CPseudoResDBQz::LoadDeletionLog(bool inCounterFound)
{
	fDeletionLog.clear();
	fOldestLoggedStamp = fStampCounter.load();
	CDBQzRecord* record = LoadRecord(0, 0, false);
	if (!record)
		return VE_OK;
	if (inCounterFound) {
		// A log left by an unclean close is not complete: only one closed cleanly is read.
		bool native = PseudoResRecordFields::GetBoolean(record, kResFieldNative);
		sLONG8 oldest = PseudoResRecordFields::GetLong(record, kResFieldStamp);
		std::vector<uBYTE> bytes;
		if (PseudoResRecordFields::GetBytes(record, kResFieldData, bytes))
			(void)DecodeDeletionLog(bytes, native, oldest, fDeletionLog, fOldestLoggedStamp);
	}
	VError err = fTable->DeleteRecord(record);
	ReleaseRefCountable(&record);
	return err;
}

VError CPseudoResDBQz::SaveDeletionLog()
{
	CDBQzRecord* record = LoadRecord(0, 0, false);
	if (!record) {
		ErrorOr<VRefPtr<CDBQzRecord>> made = fTable->NewRecord(fContext);
		if (made.IsError())
			return made.GetError();
		record = made.ReleaseValue().Forget();
		PseudoResRecordFields::SetLong(record, kResFieldType, 0);
		PseudoResRecordFields::SetLong(record, kResFieldID, 0);
	}
	std::vector<uBYTE> bytes(fDeletionLog.size() * kLogEntrySize);
	for (size_t i = 0; i < fDeletionLog.size(); ++i)
		std::memcpy(bytes.data() + i * kLogEntrySize, fDeletionLog[i].data(), kLogEntrySize);
	PseudoResRecordFields::SetBytes(record, kResFieldData, bytes.data(), bytes.size());
	PseudoResRecordFields::SetLong(record, kResFieldStamp, sLONG(fOldestLoggedStamp));
	PseudoResRecordFields::SetBoolean(record, kResFieldNative, true);
	VError err = record->Save();
	ReleaseRefCountable(&record);
	return err;
}

void CPseudoResDBQz::ReadOpenHistory(CDBQzRecord* inRecord)
{
	fOpenHistory.clear();
	bool native = PseudoResRecordFields::GetBoolean(inRecord, kResFieldNative);
	std::vector<uBYTE> bytes;
	if (PseudoResRecordFields::GetBytes(inRecord, kResFieldData, bytes))
		(void)DecodeOpenHistory(bytes, native, fOpenHistory);
}

void CPseudoResDBQz::LoadOpenHistory()
{
	fOpenHistory.clear();
	CDBQzRecord* record = LoadRecord(1, 1, true);
	if (record)
		ReadOpenHistory(record);
	ReleaseRefCountable(&record);
}

VError CPseudoResDBQz::RecordOpening()
{
	fOpenHistory.clear();
	VError err = VE_OK;
	CDBQzRecord* record = LoadRecord(1, 1, false);
	if (record) {
		ReadOpenHistory(record);
	} else {
		ErrorOr<VRefPtr<CDBQzRecord>> made = fTable->NewRecord(fContext);
		if (made.IsError())
			return made.GetError();
		record = made.ReleaseValue().Forget();
		PseudoResRecordFields::SetLong(record, kResFieldType, 1);
		PseudoResRecordFields::SetLong(record, kResFieldID, 1);
	}
	while (fOpenHistory.size() >= kMaxOpenHistoryEntries)
		fOpenHistory.erase(fOpenHistory.begin());
	fOpenHistory.push_back(VTime::Now().GetStamp());
	PseudoResRecordFields::SetBytes(record, kResFieldData, fOpenHistory.data(), fOpenHistory.size() * kHistoryEntrySize);
	PseudoResRecordFields::SetBoolean(record, kResFieldNative, true);
	err = record->Save();
	ReleaseRefCountable(&record);
	return err;
}

bool CPseudoResDBQz::DecodeDeletionLog(const std::vector<uBYTE>& inBytes, bool inNative, sLONG8 inOldest, std::deque<std::array<uLONG, 3>>& outLog, sLONG8& outOldest)
{
	// Whole 12-byte entries only: anything else is damage, and the log starts empty.
	if (inBytes.size() % kLogEntrySize != 0)
		return false;
	outLog.clear();
	for (size_t offset = 0; offset < inBytes.size(); offset += kLogEntrySize) {
		std::array<uLONG, 3> entry{};
		std::memcpy(entry.data(), inBytes.data() + offset, kLogEntrySize);
		if (!inNative)
			for (uLONG& word : entry)
				word = SwapLong(word);
		outLog.push_back(entry);
	}
	outOldest = inOldest;
	// A log longer than the store keeps loses its oldest entries as LogDeletion would.
	while (outLog.size() > kMaxDeletionLogEntries) {
		outOldest = outLog.front()[2];
		outLog.pop_front();
	}
	return true;
}

bool CPseudoResDBQz::DecodeOpenHistory(const std::vector<uBYTE>& inBytes, bool inNative, std::vector<sLONG8>& outHistory)
{
	outHistory.clear();
	if (inBytes.size() % kHistoryEntrySize != 0)
		return false;
	for (size_t offset = 0; offset < inBytes.size(); offset += kHistoryEntrySize) {
		uint64_t stamp = 0;
		std::memcpy(&stamp, inBytes.data() + offset, kHistoryEntrySize);
		outHistory.push_back(sLONG8(inNative ? stamp : __builtin_bswap64(stamp)));
	}
	// Only the latest entries are kept.
	if (outHistory.size() > kMaxOpenHistoryEntries)
		outHistory.erase(outHistory.begin(), outHistory.end() - long(kMaxOpenHistoryEntries));
	return true;
}

std::vector<std::array<uLONG, 3>> CPseudoResDBQz::GetDeletionLog() const
{
	StLocker<VCriticalSection> locker(fLock);
	return { fDeletionLog.begin(), fDeletionLog.end() };
}

std::vector<sLONG8> CPseudoResDBQz::GetOpenHistory() const
{
	StLocker<VCriticalSection> locker(fLock);
	return fOpenHistory;
}

void CPseudoResDBQz::SetStampCounter(sLONG inStamp)
{
	StLocker<VCriticalSection> locker(fLock);
	fStampCounter = inStamp;
}

sLONG8 CPseudoResDBQz::GetServerMarker()
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<VValueBag> bag(fDatabase ? fDatabase->RetainExtraProperties() : nullptr, false);
	sLONG8 marker = 0;
	if (!bag || !bag->GetLong8(kMarkerKey, marker))
		marker = 0;
	return marker;
}

void CPseudoResDBQz::SetServerMarker(sLONG8 inMarker)
{
	StLocker<VCriticalSection> locker(fLock);
	if (!fDatabase)
		return;
	VRefPtr<VValueBag> bag(fDatabase->RetainExtraProperties(), false);
	if (!bag)
		bag.Adopt(new VValueBag);
	bag->SetLong8(kMarkerKey, inMarker);
	(void)fDatabase->SetExtraProperties(bag.Get());
}

// --- Groups of changes

bool CPseudoResDBQz::BeginChanges()
{
	StLocker<VCriticalSection> locker(fLock);
	if (fReadOnly || !fContext)
		return false;
	if (fChangesDepth > 0) {
		++fChangesDepth;
		return true;
	}
	DBQzConnection* connection = nullptr;
	if (fContext->GetConnection(&connection) != VE_OK)
		return false;
	// A transaction of the store's context (a level of one already open), so that its saves
	// take the engine's in-transaction path: one statement each, sequence numbers written once
	// at the commit.
	fChangesNested = fContext->GetTransactionLevel() > 0;
	// The kind of temporary storage cannot change inside a transaction.
	if (!fChangesNested)
		(void)connection->Execute(kGroupTempStore);
	if (fContext->StartTransaction() != VE_OK) {
		if (!fChangesNested)
			(void)connection->Execute(kDefaultTempStore);
		return false;
	}
	fChangesDepth = 1;
	// The group's pages stay in memory until it ends rather than being written to the log
	// (and written again) as the context's small page cache overflows.
	fChangesCacheSize = 0;
	VError err = VE_OK;
	if (DBQzStatement* size = fContext->GetStatement("PRAGMA main.cache_size", &err); err == VE_OK) {
		DBQzStatementUse use{ size };
		bool row = false;
		if (size->Step(&row) == VE_OK && row)
			fChangesCacheSize = size->GetLong8(0);
	}
	if (fChangesCacheSize != 0)
		(void)fContext->RunStatement(kGroupCacheSize);
	return true;
}

int16_t CPseudoResDBQz::EndChanges()
{
	std::vector<PendingNotice> notices;
	int16_t result = kPseudoResOK;
	{
		StLocker<VCriticalSection> locker(fLock);
		if (fChangesDepth == 0 || --fChangesDepth > 0)
			return kPseudoResOK;
		result = FinishChanges(notices);
	}
	for (const PendingNotice& notice : notices)
		NotifyResourceListeners(notice.fType, notice.fID, notice.fAction);
	return result;
}

int16_t CPseudoResDBQz::FinishChanges(std::vector<PendingNotice>& outNotices)
{
	fChangesDepth = 0;
	// Before the end of the transaction, so that an undoing cancel finds no record of it.
	ReleaseRefCountable(&fGroupRecord);
	VError err = fContext ? fContext->ValidateTransaction() : VE_DBQZ_TABLE_DELETED;
	// A commit that failed leaves the transaction open: it goes whole.
	if (err != VE_OK && fContext)
		(void)fContext->CancelTransaction();
	DBQzConnection* connection = nullptr;
	if (fContext && fContext->GetConnection(&connection) == VE_OK) {
		if (fChangesCacheSize != 0)
			(void)connection->Execute("PRAGMA main.cache_size=" + std::to_string(fChangesCacheSize));
		if (!fChangesNested)
			(void)connection->Execute(kDefaultTempStore);
	}
	if (err != VE_OK) {
		// Nothing of the group is in the file: neither listeners nor the cache may show it.
		fPendingNotices.clear();
		ReloadCachedEntries();
		return kPseudoResFailed;
	}
	outNotices.swap(fPendingNotices);
	fPendingNotices.clear();
	return kPseudoResOK;
}

void CPseudoResDBQz::ReloadCachedEntries()
{
	DropListCaches(0, true);
	for (auto it = fEntries.begin(); it != fEntries.end();) {
		CDBQzRecord* record = LoadRecord(it->first.first, it->first.second, true);
		if (!record) {
			// Added by the group: no longer a resource, its handle is the caller's again.
			it = fEntries.erase(it);
			continue;
		}
		// Refilled in place: the handles held stay valid.
		it->second->fValid = CacheRecord(record) == kPseudoResOK;
		ReleaseRefCountable(&record);
		++it;
	}
}

void CPseudoResDBQz::CloseAndDelete(bool inFlush)
{
	std::vector<PendingNotice> notices;
	{
		// A group left open is ended: its changes were answered as made.
		StLocker<VCriticalSection> locker(fLock);
		if (fChangesDepth > 0)
			(void)FinishChanges(notices);
	}
	for (const PendingNotice& notice : notices)
		NotifyResourceListeners(notice.fType, notice.fID, notice.fAction);
	if (inFlush && !fReadOnly && fContext) {
		StLocker<VCriticalSection> locker(fLock);
		// The log is copied into the file by the connection that wrote it and synced it: the
		// base's connection, closing last, has nothing left to copy (its own descriptor of
		// the log would sync the folder too).
		if (WriteClosingState() == VE_OK)
			(void)fContext->DoDeferredWork();
	}
	CPseudoResContainer::CloseAndDelete(inFlush);
}

// --- Records

sLONG CPseudoResDBQz::FindRecordNumber(ResType inType, sLONG inID)
{
	if (!fContext)
		return kDBQzNoRecord;
	if (fTypeAndID) {
		VLong type{ sLONG(inType) };
		VLong id(inID);
		VError err = VE_OK;
		sLONG number = fTypeAndID->ReadKey(fContext, { &type, &id }, 0, [](const DBQzStatement&) {}, &err);
		if (err == VE_OK)
			return number;
	}
	VRefPtr<CDBQzSelection> selection(SelectTypeAndID(inType, inID), false);
	return selection && selection->GetCount() > 0 ? selection->GetRecordNumber(0) : kDBQzNoRecord;
}

int16_t CPseudoResDBQz::ReadResourceRow(ResType inType, sLONG inID, const ResourceRowReader& inRead)
{
	if (!fContext)
		return kPseudoResNotFound;
	if (fTypeAndID) {
		VLong type{ sLONG(inType) };
		VLong id(inID);
		VError err = VE_OK;
		int16_t result = kPseudoResNotFound;
		// Columns: the number, the bytes, the order flag.
		constexpr uLONG8 kBytesAndFlag = (uLONG8(1) << (kResFieldData - 1)) | (uLONG8(1) << (kResFieldNative - 1));
		(void)fTypeAndID->ReadKey(
			fContext, { &type, &id }, kBytesAndFlag,
			[&](const DBQzStatement& inRow) {
				DBQzColumn bytes = inRow.GetColumn(1);
				DBQzColumn native = inRow.GetColumn(2);
				VSize size = 0;
				const bool isNull = bytes.IsNull();
				const void* data = isNull ? nullptr : bytes.GetBlobBytes(&size);
				result = inRead(!native.IsNull() && native.GetLong8() != 0, data, size, isNull);
			},
			&err);
		if (err == VE_OK)
			return result;
	}
	// Without a usable composite index: through the record.
	CDBQzRecord* record = LoadRecord(inType, inID, true);
	if (!record)
		return kPseudoResNotFound;
	const bool native = PseudoResRecordFields::GetBoolean(record, kResFieldNative);
	const VValueSingle* value = record->GetFieldValue(kResFieldData).ValueOr(nullptr);
	int16_t result = kPseudoResFailed;
	if (value && value->GetValueKind() == VK_BLOB) {
		auto* blob = static_cast<const VBlob*>(value);
		if (blob->IsNull()) {
			result = inRead(native, nullptr, 0, true);
		} else if (typeid(*blob) == typeid(VBlobWithPtr)) {
			result = inRead(native, static_cast<const VBlobWithPtr*>(blob)->GetDataPtr(), blob->GetSize(), false);
		} else {
			std::vector<uBYTE> bytes(blob->GetSize());
			if (bytes.empty() || blob->GetData(bytes.data(), bytes.size()) == VE_OK)
				result = inRead(native, bytes.data(), bytes.size(), false);
		}
	}
	ReleaseRefCountable(&record);
	return result;
}

CDBQzRecord* CPseudoResDBQz::LoadRecord(ResType inType, sLONG inID, bool inReadOnly)
{
	sLONG number = FindRecordNumber(inType, inID);
	if (number == kDBQzNoRecord)
		return nullptr;
	return fTable->LoadRecord(fContext, number, !inReadOnly).ValueOr(nullptr).Forget();
}

bool CPseudoResDBQz::SaveRecord(CDBQzRecord* inRecord)
{
	bool saved = inRecord && inRecord->Save() == VE_OK;
	ReleaseRefCountable(&inRecord);
	return saved;
}

int16_t CPseudoResDBQz::WriteRecord(ResType inType, sLONG inID, sLONG inDataMode, const void* inData, sLONG inSize, const VResourceInfo& inInfo, sLONG inStamp)
{
	if (inType == 0 || !fContext)
		return kPseudoResFailed;
	auto fill = [&](CDBQzRecord* ioRecord) {
		if (inDataMode == 0)
			PseudoResRecordFields::SetBytes(ioRecord, kResFieldData, inData, size_t(std::max<sLONG>(inSize, 0)));
		else if (inDataMode == 1)
			PseudoResRecordFields::SetNull(ioRecord, kResFieldData);
		PseudoResRecordFields::SetLong(ioRecord, kResFieldStamp, inStamp);
		PseudoResRecordFields::SetBoolean(ioRecord, kResFieldNative, true);
		PseudoResRecordFields::SetText(ioRecord, kResFieldName, inInfo.GetName());
		PseudoResRecordFields::SetDate(ioRecord, kResFieldDate, inInfo.GetDate());
	};
	auto fillNew = [&](CDBQzRecord* ioRecord) {
		PseudoResRecordFields::SetLong(ioRecord, kResFieldType, sLONG(inType));
		PseudoResRecordFields::SetLong(ioRecord, kResFieldID, inID);
		fill(ioRecord);
	};
	// Inside a group the write is a statement of its transaction, which a refused statement
	// leaves as it was: over the unique index a resource is first inserted, and only a key
	// already there is looked up and updated. Additions then cost no lookup, and share one
	// record object. (The refusal is noted as the transaction's status, which nothing reads
	// of the store's own context.)
	if (fChangesDepth > 0 && fTypeAndID) {
		CDBQzRecord* added = RenewGroupRecord();
		if (!added)
			return kPseudoResFailed;
		fillNew(added);
		VError err = added->Save();
		if (err == VE_OK)
			return kPseudoResOK;
		if (err != VE_DBQZ_DUPLICATE_KEY)
			return kPseudoResFailed;
	}
	CDBQzRecord* record = LoadRecord(inType, inID, false);
	if (record) {
		fill(record);
	} else if ((record = fTable->NewRecord(fContext).ValueOr(nullptr).Forget()) != nullptr) {
		fillNew(record);
	}
	return SaveRecord(record) ? kPseudoResOK : kPseudoResFailed;
}

CDBQzRecord* CPseudoResDBQz::RenewGroupRecord()
{
	// Renewed, it is a new record again: no number, no lock, no value, a sequence number of
	// its own, and nothing of it left for a cancel of the transaction to undo.
	VError err = VE_OK;
	if (fGroupRecord && fGroupRecord->GetContext() == fContext && fGroupRecord->GetTableDefinition() == fTable && fTable->RenewRecord(*fGroupRecord, &err))
		return fGroupRecord;
	ReleaseRefCountable(&fGroupRecord);
	fGroupRecord = fTable->NewRecord(fContext).ValueOr(nullptr).Forget();
	return fGroupRecord;
}

// --- Queries

CDBQzSelection* CPseudoResDBQz::SelectType(ResType inType)
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type{ sLONG(inType) };
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_EQUAL, &type);
	return query.Execute(fContext, nullptr);
}

CDBQzSelection* CPseudoResDBQz::SelectTypeAndName(ResType inType, const VString& inName)
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type{ sLONG(inType) };
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_EQUAL, &type);
	query.AddCriterion(DBQ_AND, kResFieldName, DBQ_EQUAL, &inName);
	return query.Execute(fContext, nullptr);
}

CDBQzSelection* CPseudoResDBQz::SelectTypeAndID(ResType inType, sLONG inID)
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type{ sLONG(inType) };
	VLong id(inID);
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_EQUAL, &type);
	query.AddCriterion(DBQ_AND, kResFieldID, DBQ_EQUAL, &id);
	return query.Execute(fContext, nullptr);
}

CDBQzSelection* CPseudoResDBQz::SelectChangedSince(const sLONG* inStamp, const ResType* inType)
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type(inType ? sLONG(*inType) : 0);
	VLong history(1);
	query.AddCriterion(DBQ_AND, kResFieldType, inType ? DBQ_EQUAL : DBQ_NOT_EQUAL, &type);
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_NOT_EQUAL, &history);
	VLong stamp(inStamp ? *inStamp : 0);
	if (inStamp)
		query.AddCriterion(DBQ_AND, kResFieldStamp, DBQ_GREATER, &stamp);
	return query.Execute(fContext, nullptr);
}

CDBQzSelection* CPseudoResDBQz::SelectEitherType(ResType inType1, ResType inType2)
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	VLong type1{ sLONG(inType1) };
	VLong type2{ sLONG(inType2) };
	query.AddCriterion(DBQ_AND, kResFieldType, DBQ_EQUAL, &type1);
	query.AddCriterion(DBQ_OR, kResFieldType, DBQ_EQUAL, &type2);
	return query.Execute(fContext, nullptr);
}

CDBQzSelection* CPseudoResDBQz::SelectAll()
{
	if (!fContext)
		return nullptr;
	CDBQzQuery query(fTable);
	return query.Execute(fContext, nullptr);
}

// --- Repairs

void CPseudoResDBQz::FixDuplicateResources(const std::set<ResType>& inRenumber, std::vector<std::pair<ResType, sLONG>>& outPairs)
{
	StLocker<VCriticalSection> locker(fLock);
	VRefPtr<CDBQzSelection> all(SelectAll(), false);
	if (!all || all->SortByFields(fContext, { { kResFieldType, true }, { kResFieldID, true }, { kResFieldStamp, false } }) != VE_OK)
		return;
	bool found = false;
	bool first = true;
	EntryKey previous{ 0, 0 };
	for (sLONG number : all->GetRecordNumbers()) {
		CDBQzRecord* record = fTable->LoadRecord(fContext, number, !fReadOnly).ValueOr(nullptr).Forget();
		if (!record)
			continue;
		EntryKey key{ ResType(PseudoResRecordFields::GetLong(record, kResFieldType)), sLONG(PseudoResRecordFields::GetLong(record, kResFieldID)) };
		if (first || key != previous) {
			first = false;
			previous = key;
			ReleaseRefCountable(&record);
			continue;
		}
		found = true;
		if (outPairs.empty() || outPairs.back() != key)
			outPairs.push_back(key);
		if (!fReadOnly) {
			if (inRenumber.count(key.first)) {
				int16_t err = 0;
				sLONG id = GetUniqueID1(key.first, &err);
				if (err == 0) {
					PseudoResRecordFields::SetLong(record, kResFieldID, id);
					(void)SaveRecord(record);
					record = nullptr;
				}
			} else {
				(void)fTable->DeleteRecord(record);
			}
		}
		ReleaseRefCountable(&record);
	}
	if (found && !fReadOnly) {
		// Loaded copies may be of a dropped record: refilled at their next load.
		for (auto& [entryKey, entry] : fEntries)
			entry->fValid = false;
		DropListCaches(0, true);
		(void)CreateIndexes(true);
	}
}

// --- The alternate container

CPseudoResContainer* CPseudoResDBQz::OpenAlternateContainer(sLONG inValue1, sLONG inValue2)
{
	if (fCompanion || !fFile)
		return fCompanion;
	std::filesystem::path path(PathOf(fFile.Get()));
	path.replace_extension("QzA");
	VRefPtr<VFile> file(new VFile(VString(path.string().c_str())), false);
	auto* alternate = new (std::nothrow) CPseudoCustResDbQz(file.Get(), fReadOnly, inValue1, inValue2, fManager);
	if (!alternate)
		return nullptr;
	fCompanion = alternate;
	alternate->SetRole(kRoleAlternate);
	if (file->Exists() && alternate->Open(false, false, false) != kPseudoResOK) {
		fCompanion = nullptr;
		delete alternate;
		ShowPlainAlert(VString("TBD:Your alternate file is damaged."));
		return nullptr;
	}
	return alternate;
}
