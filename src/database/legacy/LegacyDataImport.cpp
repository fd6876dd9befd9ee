/*
 * Copies the records of an opened legacy file into an engine base, table by table, inside a
 * transaction that is committed and restarted as the count of saved records grows.
 * ImportLegacyData sets up the log, the reader, the context and the cache, then ConvertTable takes
 * one table through reading, byte swapping, decoding and saving. RecordFiller copies the fields
 * between the last two steps and calls itself for subrecords. The tables share one TableRun, so
 * the record count, the stop flag and the list of engine errors carry on from one table to the
 * next. Trouble with a single record goes to the log and the run continues.
 */
#include "database/legacy/LegacyDataImport.h"

#include "database/legacy/LegacyDataErrors.h"
#include "database/legacy/LegacyPicture.h"
#include "database/legacy/LegacyQzData.h"
#include "database/legacy/LegacyQzDataMultiLangConverter.h"
#include "database/legacy/LegacyQzDataReader.h"
#include "database/legacy/LegacyQzRecord.h"
#include "database/legacy/VImportLog.h"

#include "platform/base/VBlob.h"
#include "platform/base/VScopeGuard.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzTypes.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

// Records saved between two commits of the run's transaction.
constexpr sLONG8 kRecordsPerCommit = 50000;

// The legacy kind a field of the engine kind asks for.
uint8_t RequestedKind(sLONG inEngineKind)
{
	// An engine kind not listed is read as a legacy long, which WriteValue stores through its own
	// default case.
	switch (inEngineKind) {
	case DBK_BOOLEAN: return kLegacyBoolean;
	case DBK_WORD: return kLegacyInteger;
	case DBK_LONG8: return kLegacyLong8;
	case DBK_REAL:
	case DBK_FLOAT: return kLegacyReal;
	case DBK_DATE: return kLegacyDate;
	case DBK_DURATION: return kLegacyTime;
	case DBK_STRING: return kLegacyAlpha;
	case DBK_TEXT: return kLegacyText;
	case DBK_PICTURE: return kLegacyPicture;
	case DBK_BLOB: return kLegacyBlob;
	default: return kLegacyLong;
	}
}

VString FromMac(const std::string& inBytes, CharSet inCharSet)
{
	VString text;
	(void)text.FromBlock(inBytes.data(), VSize(inBytes.size()), inCharSet);
	return text;
}

// A table's fields, fetched once, and for each subtable field the storage table and its link.
struct EngineTable {
	VRefPtr<CDBQzTable> fTable;
	std::vector<VRefPtr<CDBQzField>> fFields; // field i at i - 1, null for an empty slot
	sLONG fLinkField = 0; // in a subtable's storage table, the field linking to the record
};

EngineTable FetchTable(CDBQzTable* inTable)
{
	EngineTable table;
	table.fTable = VRefPtr<CDBQzTable>(inTable);
	// Empty slots are kept as null entries: dropping them would shift the later fields away from
	// index i - 1.
	for (sLONG i = 1; i <= inTable->CountFieldSlots(); ++i)
		table.fFields.emplace_back(inTable->RetainField(i), false);
	return table;
}

// The storage table of a subtable field and its link field's number; false when none.
bool StorageOf(const CDBQzField& inField, EngineTable& outStorage)
{
	// The field's own subtable relation comes first; only when it has none is the first incoming
	// relation taken. The relation starts at the link field, so that field's table is the storage
	// table.
	VRefPtr<CDBQzRelation> relation(inField.RetainSubtableRelation(), false);
	std::vector<VRefPtr<CDBQzRelation>> incoming;
	if (!relation) {
		inField.GetIncomingRelations(incoming);
		if (!incoming.empty())
			relation = incoming.front();
	}
	CDBQzField* link = relation ? relation->GetStartField() : nullptr;
	CDBQzTable* storage = link ? link->GetTable() : nullptr;
	// A relation that starts in the field's own table is refused, since the subrecords would be
	// saved among their parents.
	if (!storage || storage == inField.GetTable())
		return false;
	outStorage = FetchTable(storage);
	outStorage.fLinkField = link->GetNumber();
	return true;
}

// Fills the engine records of one legacy table. The storage tables are cached by parent field
// number alone, with no table number in the key, so a filler must not be used for a second table;
// ConvertTable makes a new one at each call.
class RecordFiller {
public:
	RecordFiller(CDBQzBaseContext* inContext, VImportLog& ioLog, LegacyQzDataMultiLangConverter& ioSets, std::vector<VError>& ioEngineErrors)
		: fContext(inContext)
		, fLog(ioLog)
		, fSets(ioSets)
		, fEngineErrors(ioEngineErrors)
	{}

	// Every field of the record into the engine record; subrecords saved into their tables.
	VError Fill(const LegacyQzRecord& inRecord, EngineTable& ioTable, CDBQzRecord& ioEngine, sLONG8 inLink, sLONG inSubtableField);

private:
	void WriteValue(const LegacyQzRecord& inRecord, sLONG inField, const CDBQzField& inEngineField, VValueSingle& ioValue);
	VError FillSubrecords(const LegacyQzRecord& inRecord, sLONG inField, const CDBQzField& inEngineField, sLONG8 inLink);

	CDBQzBaseContext* fContext;
	VImportLog& fLog;
	LegacyQzDataMultiLangConverter& fSets; // the table (or subtable) being filled selected
	// The run's own list, so that errors on subrecords are written in the same final step as those
	// on records.
	std::vector<VError>& fEngineErrors;
	std::map<sLONG, EngineTable> fStorage; // by the parent field's number
};

bool PutBytes(VBlob& ioBlob, const std::string& inBytes)
{
	return ioBlob.PutData(inBytes.data(), VSize(inBytes.size())) == VE_OK;
}

void RecordFiller::WriteValue(const LegacyQzRecord& inRecord, sLONG inField, const CDBQzField& inEngineField, VValueSingle& ioValue)
{
	// The engine field's kind decides how the legacy value is asked for, not the kind stored in
	// the record.
	const uint8_t kind = RequestedKind(inEngineField.GetKind());
	const LegacyValue value = inRecord.GetFieldValue(kind, inField);
	switch (kind) {
	case kLegacyAlpha:
	case kLegacyText: {
		std::string bytes = value.fBytes;
		// Only alpha values are cut, and in bytes before the character set conversion: with a
		// limit of 20, 25 bytes become 20. A limit of 0 or less cuts nothing.
		const sLONG limit = inEngineField.GetLimitingLength();
		if (kind == kLegacyAlpha && limit > 0 && bytes.size() > size_t(limit))
			bytes.resize(size_t(limit));
		// The character set is looked up by legacy field number in the table or subtable now
		// selected in fSets, so that selection must be made before any field is written.
		ioValue.FromString(FromMac(bytes, fSets.GetConverter(inField)));
		break;
	}
	case kLegacyReal: ioValue.FromReal(value.fReal); break;
	case kLegacyBoolean: ioValue.FromBoolean(value.fInteger != 0); break;
	case kLegacyDate:
		// A year of 0 and a date that FromUTCTime refuses both become null.
		if (auto* time = dynamic_cast<VTime*>(&ioValue); time && (value.fYear == 0 || !time->FromUTCTime(value.fYear, value.fMonth, value.fDay)))
			time->SetNull(true);
		break;
	case kLegacyTime:
		// The stored time is scaled to milliseconds: 90 becomes 90,000.
		if (auto* duration = dynamic_cast<VDuration*>(&ioValue))
			duration->SetMilliseconds(value.fInteger * 1000);
		break;
	case kLegacyPicture:
	case kLegacyBlob:
		// The order of these tests matters: the blob is emptied before the new bytes go in, and a
		// failure at any step ends in the null branch, so a half-written value is not kept as a
		// real one.
		if (auto* blob = dynamic_cast<VBlob*>(&ioValue); blob && value.fHasValue && !value.fBytes.empty() && blob->SetSize(0) == VE_OK && PutBytes(*blob, kind == kLegacyPicture ? ConvertLegacyPicture(value.fBytes) : value.fBytes))
			blob->SetNull(false);
		else
			ioValue.SetNull(true);
		break;
	default: ioValue.FromLong8(value.fInteger); break;
	}
}

VError RecordFiller::FillSubrecords(const LegacyQzRecord& inRecord, sLONG inField, const CDBQzField& inEngineField, sLONG8 inLink)
{
	// The storage table is looked up at the first record that needs it and then kept for the rest
	// of the table. A field without one has its subrecords passed over with VE_OK.
	auto found = fStorage.find(inField);
	if (found == fStorage.end()) {
		EngineTable storage;
		if (!StorageOf(inEngineField, storage))
			return VE_OK;
		found = fStorage.emplace(inField, std::move(storage)).first;
	}
	// The subtable's character sets apply only while its subrecords are filled. The guard puts the
	// previous selection back on the early return below too; otherwise the parent's remaining
	// fields would be converted with the subtable's sets.
	const sLONG previous = fSets.EnterSubtable(inField);
	StScopeGuard leave([&] { fSets.LeaveSubtable(previous); });
	for (const LegacyQzRecord& sub : inRecord.GetSubrecords(inField)) {
		// A subrecord that cannot be created ends the loop with its error, while one that cannot
		// be filled or saved is logged and the next is tried.
		ErrorOr<VRefPtr<CDBQzRecord>> made = found->second.fTable->NewRecord(fContext);
		if (!made)
			return made.GetError();
		VRefPtr<CDBQzRecord> engine = made.ValueOr(nullptr);
		VError err = Fill(sub, found->second, *engine, inLink, inField);
		if (err == VE_OK)
			err = engine->Save();
		// This also takes in a subrecord with too many fields: Fill's error skips Save. The log
		// gets both record numbers here, and the engine's or Fill's error is kept for the final
		// step.
		if (err != VE_OK) {
			fLog.ReportError(VE_LEGACY_SAVE_FAILED, sub.GetRecordNumber(), inRecord.GetRecordNumber(), inField);
			fEngineErrors.push_back(err);
		}
	}
	return VE_OK;
}

// Two counters run side by side: i over the engine fields and legacy over the legacy ones. The
// link field uses up an engine field but no legacy one. In a storage table whose field 2 is the
// link, legacy field 1 goes to engine field 1, inLink to field 2 and legacy field 2 to field 3. An
// empty engine slot does not use up a legacy field either.
VError RecordFiller::Fill(const LegacyQzRecord& inRecord, EngineTable& ioTable, CDBQzRecord& ioEngine, sLONG8 inLink, sLONG inSubtableField)
{
	const bool subrecord = inSubtableField != 0;
	// The link field has no legacy counterpart and is not counted: a storage table of 5 slots has
	// room for 4 subrecord fields. Going over is logged, and the fields that fit are still filled.
	const sLONG engineFields = sLONG(ioTable.fFields.size()) - (subrecord ? 1 : 0);
	VError result = VE_OK;
	if (inRecord.CountFields() > engineFields) {
		result = subrecord ? VE_LEGACY_SUBRECORD_FIELDS : VE_LEGACY_TOO_MANY_FIELDS;
		fLog.ReportError(result, inRecord.GetRecordNumber(), subrecord ? inLink : 0, inSubtableField);
	}
	for (sLONG i = 1, legacy = 1; i <= sLONG(ioTable.fFields.size()); ++i) {
		CDBQzField* field = ioTable.fFields[size_t(i - 1)].Get();
		if (!field)
			continue;
		ErrorOr<VValueSingle*> value = ioEngine.GetFieldValue(i);
		if (!value)
			continue;
		if (subrecord && i == ioTable.fLinkField)
			value.GetValue()->FromLong8(inLink);
		else if (legacy > inRecord.CountFields())
			value.GetValue()->SetNull(true);
		else if (!subrecord && inRecord.GetKind(legacy) == kLegacySubtable) {
			// The record's number links its subrecords to it.
			value.GetValue()->FromLong8(inRecord.GetRecordNumber());
			// The subrecords are saved here, before their record, which ConvertTable saves once
			// Fill has returned. This works because the link is the legacy record number, known in
			// advance, and not a value given by the save. Subtables inside subrecords do not come
			// this way, so the recursion is one level deep.
			if (VError err = FillSubrecords(inRecord, legacy, *field, inRecord.GetRecordNumber()); err != VE_OK)
				result = err;
			++legacy;
		} else
			WriteValue(inRecord, legacy++, *field, *value.GetValue());
		ioEngine.TouchField(i);
	}
	return result;
}

// What the tables of one run share. fStop is set when a commit or the start of the next
// transaction fails, and it ends both the slot loop and the table loop. A stop asked for through
// fProgress does not set it, so the next table is still converted.
struct TableRun {
	LegacyQzDataReader& fReader;
	VImportLog& fLog;
	LegacyQzDataMultiLangConverter& fSets;
	CDBQzBaseContext* fContext;
	ILegacyImportProgress* fProgress;
	VLegacyImportResult& fResult;
	std::vector<VError> fEngineErrors; // written once the tables are done
	bool fStop = false;
};

VError ConvertTable(TableRun& ioRun, LegacyQzData& inData, CDBQzTable& ioTable, sLONG inTable)
{
	// A table whose block index cannot be loaded is left before its status is set; the caller goes
	// on to the next table.
	if (VError err = ioRun.fReader.LoadBlockIndex(inTable); err != VE_OK)
		return err;
	const sLONG slots = inData.GetSlotCount(inTable);
	ioRun.fLog.SetTableStatus(inTable, slots, ioTable.GetName());
	EngineTable table = FetchTable(&ioTable);
	// Selected before any record is filled, since WriteValue asks for character sets by field
	// number only.
	ioRun.fSets.SelectTable(inTable);
	RecordFiller filler(ioRun.fContext, ioRun.fLog, ioRun.fSets, ioRun.fEngineErrors);
	VError result = VE_OK;
	std::vector<uint8_t> bytes;
	std::vector<LegacyRecordProblem> problems;
	// Slots count from 0 and record numbers from 1, so slot 0 is record 1 for the progress, the
	// log and the links of subrecords.
	for (sLONG slot = 0; slot < slots && !ioRun.fStop; ++slot) {
		if (ioRun.fProgress && !ioRun.fProgress->Advance(inTable, slot + 1)) {
			ioRun.fLog.ReportError(VE_LEGACY_USER_STOP, slot + 1, 0, 0);
			break;
		}
		bool present = false, swapped = false;
		problems.clear();
		(void)ioRun.fReader.ReadRecordBlock(inTable, slot, &problems, bytes, present, swapped);
		// Reported before the test for presence, so that problems found in a slot reach the log
		// even when it yields no record.
		for (const LegacyRecordProblem& problem : problems)
			ioRun.fLog.ReportError(problem.fError, problem.fRecord, 0, 0);
		if (!present || bytes.empty())
			continue;
		(void)SwapLegacyRecordData(bytes.data(), bytes.size(), !swapped);
		// Read decodes the buffer after SwapLegacyRecordData has gone over it, so the swap must
		// stay ahead of this step; both are given the state that ReadRecordBlock found.
		LegacyQzRecord record(inTable, slot + 1, 0, false);
		size_t position = 0;
		// A record that fails to decode, or turns out not to be present, is skipped without being
		// counted.
		if (record.Read(bytes.data(), bytes.size(), position, &ioRun.fLog, swapped) != VE_OK || !record.IsPresent())
			continue;
		ErrorOr<VRefPtr<CDBQzRecord>> made = ioTable.NewRecord(ioRun.fContext);
		VError err = made.GetError();
		// Fill's result is dropped on purpose here: a record with too many fields has been logged
		// already and is still saved with those that fit. A subrecord in the same case is not
		// saved.
		if (made) {
			VRefPtr<CDBQzRecord> engine = made.ValueOr(nullptr);
			(void)filler.Fill(record, table, *engine, 0, 0);
			err = engine->Save();
		}
		// Covers both a record that could not be created and one that could not be saved. The loop
		// goes on, and result keeps the last such error.
		if (err != VE_OK) {
			ioRun.fLog.WriteGeneralError(VE_LEGACY_SAVE_FAILED);
			ioRun.fEngineErrors.push_back(err);
			result = err;
			continue;
		}
		// The count runs across tables and leaves subrecords out: after 30,000 records from table
		// 1, the first commit comes at the 20,000th saved from the next. The new transaction must
		// start at once for the records that follow, so a failure of either call stops the whole
		// run.
		if (++ioRun.fResult.fRecords % kRecordsPerCommit == 0 && (ioRun.fContext->ValidateTransaction() != VE_OK || ioRun.fContext->StartTransaction() != VE_OK)) {
			ioRun.fLog.ReportError(VE_LEGACY_RUN_STOPPED, slot + 1, 0, 0);
			ioRun.fStop = true;
		}
	}
	ioRun.fLog.FlushTableStatus();
	return result;
}

uLONG8 PhysicalMemory()
{
	// sysconf gives -1 for a value it cannot tell; the result is then 0, for which ImportCacheSize
	// leaves the cache alone.
	const long pages = ::sysconf(_SC_PHYS_PAGES);
	const long pageSize = ::sysconf(_SC_PAGE_SIZE);
	return pages > 0 && pageSize > 0 ? uLONG8(pages) * uLONG8(pageSize) : 0;
}

// The engine cache enlarged for the run, and put back as it was when the run ends.
class ImportCacheScope {
public:
	explicit ImportCacheScope(CDBQzDatabase& ioBase)
		: fBase(ioBase)
		, fSaved(ioBase.GetCacheSize())
	{
		const uLONG8 wanted = ImportCacheSize(PhysicalMemory());
		uLONG8 obtained = 0;
		if (wanted == 0 || fBase.SetCacheSize(wanted, false, &obtained) != VE_OK)
			return;
		// Set only once the size has really been changed, so that the destructor leaves an
		// untouched cache as it is. The threshold is worked out from the size obtained, which may
		// differ from the size wanted.
		fChanged = true;
		(void)fBase.SetFlushThreshold(ImportFlushThreshold(obtained));
	}
	~ImportCacheScope()
	{
		if (!fChanged)
			return;
		uLONG8 obtained = 0;
		(void)fBase.SetCacheSize(fSaved, false, &obtained);
		// The threshold the opening gives beside a cache: a tenth of it.
		(void)fBase.SetFlushThreshold(obtained / 10);
	}
	// Not copyable: a second object would put the saved size back a second time, perhaps in the
	// middle of the run.
	ImportCacheScope(const ImportCacheScope&) = delete;
	ImportCacheScope& operator=(const ImportCacheScope&) = delete;

private:
	CDBQzDatabase& fBase;
	uLONG8 fSaved;
	bool fChanged = false;
};

} // namespace

uLONG8 ImportCacheSize(uLONG8 inPhysicalMemory)
{
	constexpr uLONG8 kKept = 268435456; // 256 MB
	constexpr uLONG8 kLargest = 0x7FFFFFFF;
	constexpr uLONG8 kSmallest = 16777216; // 16 MB
	// Besides small machines, this keeps the unsigned subtraction below from wrapping round.
	if (inPhysicalMemory <= kKept)
		return 0;
	// With 8 GB the memory counts as 2,147,483,647 bytes, and a quarter of what exceeds 256 MB is
	// 469,762,047. With 320 MB the quarter is exactly 16 MB, which still gives 0.
	const uLONG8 quarter = (std::min(inPhysicalMemory, kLargest) - kKept) / 4;
	return quarter <= kSmallest ? 0 : quarter;
}

uLONG8 ImportFlushThreshold(uLONG8 inObtainedCache)
{
	// A cache of 100 MB gives 5 MB; from 200 MB upwards the limit of 10 MB applies.
	return std::min<uLONG8>(inObtainedCache / 20, 10485760);
}

std::string LegacyImportLogPath(const std::string& inFolder)
{
	return (std::filesystem::path(inFolder) / "DataConversion_Log.log").string();
}

VError ImportLegacyData(LegacyQzData& ioData, CDBQzDatabase& ioBase, const std::string& inLogPath, VLegacyImportResult& outResult, ILegacyImportProgress* inProgress, const std::string& inSetsFolder)
{
	// Reset first, so that an early error returns no figures from a previous run.
	outResult = VLegacyImportResult();
	VImportLog log;
	if (!log.Open(inLogPath))
		return VE_STREAM_CANNOT_WRITE;
	LegacyQzDataReader reader(ioData);
	if (VError err = reader.OpenSegmentReaders(); err != VE_OK)
		return err;
	// Declared before the context opened from it, and so released after it.
	VRefPtr<CDBQzContext> owner(ioBase.NewContext(), false);
	VRefPtr<CDBQzBaseContext> context(owner ? owner->OpenBaseContext() : nullptr, false);
	if (!context)
		return VE_MEMORY_FULL;
	// Lives until the function returns, so the old cache size comes back only after the last
	// commit.
	ImportCacheScope cache(ioBase);
	// Tables are matched by number. With 12 legacy tables and 10 in the base, the first 10 are
	// imported and the log tells of the rest.
	sLONG tables = ioData.CountTables();
	if (ioBase.CountTables() < tables) {
		log.WriteGeneralError(VE_LEGACY_TOO_MANY_TABLES);
		tables = ioBase.CountTables();
	}
	log.WriteStep(ImportLogText(kImportLogTemplates, kImportLogTableStep));
	// If this fails, no table is converted, but the log is still completed and the error returned.
	VError err = context->StartTransaction();
	LegacyQzDataMultiLangConverter sets(inSetsFolder.empty() ? ioData.GetFolder() : inSetsFolder);
	TableRun run{ reader, log, sets, context.Get(), inProgress, outResult, {} };
	for (sLONG t = 1; t <= tables && !run.fStop && err == VE_OK; ++t) {
		VRefPtr<CDBQzTable> table(ioBase.RetainTable(t), false);
		if (!table)
			continue;
		log.WriteStep(table->GetName());
		(void)ConvertTable(run, ioData, *table, t);
		log.WriteEndStep();
	}
	log.WriteEndStep();
	// Commits what was saved since the last full 50,000: of 120,000 records, the final 20,000.
	if (err == VE_OK)
		err = context->ValidateTransaction();
	log.WriteStep(ImportLogText(kImportLogTemplates, kImportLogFinalStep));
	for (VError engineError : run.fEngineErrors)
		log.WriteEngineError(engineError, VString(), VString());
	log.WriteEndStep();
	outResult.fReported = log.HasReported();
	log.Close();
	log.ShowDetails();
	return err;
}

VError CarryOverSequenceNumbers(const LegacyQzData& inData, CDBQzDatabase& ioBase)
{
	VRefPtr<CDBQzContext> owner(ioBase.NewContext(), false);
	VRefPtr<CDBQzBaseContext> context(owner ? owner->OpenBaseContext() : nullptr, false);
	if (!context)
		return VE_MEMORY_FULL;
	// An error returns at once, leaving the tables with lower numbers without their carried-over
	// value.
	for (sLONG t = inData.CountTables(); t >= 1; --t) {
		const sLONG last = inData.GetLastSequenceNumber(t);
		VRefPtr<CDBQzTable> table(ioBase.RetainTable(t), false);
		if (last == 0 || !table)
			continue;
		VError err = VE_OK;
		// An existing key has its value replaced, so carrying the same numbers over twice gives
		// the same result.
		DBQzStatement* write = context->GetStatement("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", &err);
		if (err != VE_OK)
			return err;
		DBQzStatementUse use{ write };
		write->BindUTF8(1, CDBQzTable::SequenceKey(t));
		// Widened before the addition: 41 is stored as 42, and 2,147,483,647 as 2,147,483,648
		// without overflow.
		write->BindLong8(2, sLONG8(last) + 1);
		if ((err = write->Run()) != VE_OK)
			return err;
	}
	return VE_OK;
}

VError ImportLegacyDataFiles(const std::vector<std::string>& inFiles, CDBQzDatabase& ioBase, const std::string& inLogPath, VLegacyImportResult& outResult, const std::string& inSetsFolder)
{
	outResult = VLegacyImportResult();
	if (inFiles.empty())
		return VE_OK;
	// A single file finds its segments through its own descriptors; with several, the list itself
	// says where they are.
	std::unique_ptr<LegacyQzData> data = inFiles.size() == 1 ? std::make_unique<LegacyQzData>(inFiles.front()) : std::make_unique<LegacyQzData>(inFiles);
	// Missing segments are not tolerated here, so an incomplete set of files imports nothing.
	if (VError err = data->Open(false); err != VE_OK)
		return err;
	VError err = ImportLegacyData(*data, ioBase, inLogPath, outResult, nullptr, inSetsFolder);
	// Must come before Close, which empties the table definitions: the numbers would then read as
	// 0 and be skipped.
	if (err == VE_OK)
		err = CarryOverSequenceNumbers(*data, ioBase);
	data->Close();
	return err;
}
