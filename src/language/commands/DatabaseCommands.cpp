// The open database as a whole: the process's transactions, index builds (run by a preemptive
// task while the command waits, unless told not to), the journal, the paths of the data and
// journal files, opening another database or data file, and the engine values of tables and
// fields. What the engine values mean is in docs/engine-commands.md.

#include "backup/JournalServices.h"
#include "backup/run/JournalFileSettings.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseSwitch.h"
#include "language/commands/BackupProcess.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/VQzPointer.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzSQL.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Bodies of language commands that act on the open database. A body takes its arguments, its
// process and its database from the call block and answers through a result, the success flag or a
// raised error. Several command numbers can share one body, which then branches on the number, as
// the rows at the end show. Creating and deleting indexes both end in RunIndexBuild, whose closure
// holds its own references because it can outlive the command. Engine values go through one
// element of the owner's property bag, copied before it is changed.
constexpr sLONG kDefaultIndexKind = 7;
constexpr sLONG kKeywordIndexKind = -1;
// EnginePriority adds this before a priority is stored. Stored values already contain it, so
// another offset would apply only to priorities written afterwards.
constexpr sLONG kPriorityOffset = 1500;
constexpr int32_t kMessageOpenDatabase = 1;

// The engine values kept in a table's or field's property bag.
constexpr const char* kEngineElement = "engine";

VQzDatabase* CommandDatabase(CommandCallBlock& ioBlock)
{
	return GetCommandApplicationDatabase(ioBlock);
}

CDBQzDatabase* CommandEngineDatabase(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = CommandDatabase(ioBlock);
	return database ? database->GetEngineDatabase() : nullptr;
}

// Null when the command runs without a frame. The transaction bodies test for it and then either
// do nothing or answer as if no transaction were open.
VDBBaseContext* CommandBaseContext(CommandCallBlock& ioBlock)
{
	return ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
}

CDBQzBaseContext* CommandEngineContext(CommandCallBlock& ioBlock)
{
	VDBBaseContext* base = CommandBaseContext(ioBlock);
	return base ? base->GetEngineContext() : nullptr;
}

// Only the last argument is looked at, so the star is found whether or not the optional arguments
// before it were given. The count is tested first because a call without arguments has no last
// one.
bool EndsWithStar(CommandCallBlock& ioBlock)
{
	return ioBlock.count >= 1 && IsStarParam(ioBlock, ioBlock.count);
}

// The transaction mode flag of the command's database: nested transactions are allowed
// ("allow_nested_transactions" of "com.qz/database/misc", true by default).
bool AllowsNestedTransactionsFlag(VQzDatabase* inDatabase)
{
	const VValueBag* settings = inDatabase ? inDatabase->GetApplication()->GetSettings() : nullptr;
	// A missing link anywhere on the way (no database, no settings, no such element, no such
	// attribute) gives the default, true.
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/database/misc")) : nullptr;
	return misc ? misc->GetBoolOrDefault("allow_nested_transactions", true) : true;
}

// --- Transactions

void TransactionStart(CommandCallBlock& ioBlock)
{
	VDBBaseContext* base = CommandBaseContext(ioBlock);
	if (!base)
		return;
	// With nesting off, a start inside an open transaction is ignored without an error. Start,
	// start, validate then takes the level through 1, 1 and 0.
	if (!AllowsNestedTransactionsFlag(CommandDatabase(ioBlock)) && base->GetTransactionLevel() > 0)
		return;
	(void)base->StartTransaction();
}

void TransactionValidate(CommandCallBlock& ioBlock)
{
	VDBBaseContext* base = CommandBaseContext(ioBlock);
	// Having nothing to validate counts as success, so the flag is 1 here too.
	if (!base || base->GetTransactionLevel() == 0) {
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	bool ok = base->ValidateTransaction();
	// With nesting off, one validation closes the levels that are still open: from level 3 it goes
	// on through 2 and 1 to 0. The first failure ends the loop, leaves the remaining levels open
	// and makes the flag 0.
	if (!AllowsNestedTransactionsFlag(CommandDatabase(ioBlock))) {
		while (ok && base->GetTransactionLevel() > 0)
			ok = base->ValidateTransaction();
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

void TransactionCancel(CommandCallBlock& ioBlock)
{
	// A subrecord form's input goes first: its subrecord takes back its state at opening.
	(void)FrameEntryContextsSlot().Get().CancelSubrecordInput(GetCommandContext(ioBlock));
	VDBBaseContext* base = CommandBaseContext(ioBlock);
	// This test comes after the subrecord input is cancelled, so that input is given up even when
	// no transaction is open.
	if (!base || base->GetTransactionLevel() == 0)
		return;
	if (AllowsNestedTransactionsFlag(CommandDatabase(ioBlock))) {
		(void)base->CancelTransaction();
		return;
	}
	// The result of the cancel is part of the condition because a refused cancel would leave the
	// level above 0 and the loop would never end.
	while (base->GetTransactionLevel() > 0 && base->CancelTransaction()) {
	}
}

void TransactionFigures(CommandCallBlock& ioBlock)
{
	VDBBaseContext* base = CommandBaseContext(ioBlock);
	// Without a context the level is 0, so 961 answers 0 and 397 answers false instead of failing.
	sLONG level = base ? base->GetTransactionLevel() : 0;
	switch (ioBlock.commandNumber) {
		case 961: SetResultLong(ioBlock, level); break;
		case 397: SetResultBoolean(ioBlock, level > 0); break;
		// The suspended state is read from the engine's context, while suspending and resuming
		// below go through the process's own context and set no result.
		case 1387: {
			CDBQzBaseContext* engine = CommandEngineContext(ioBlock);
			SetResultBoolean(ioBlock, engine && engine->IsTransactionSuspended());
			break;
		}
		case 1385:
			if (base)
				(void)base->SuspendTransaction();
			break;
		case 1386:
			if (base)
				(void)base->ResumeTransaction();
			break;
		default: break;
	}
}

// --- Tables and fields of the parameters

// Parameter N as a field or table reference: the proxy and field number (0 for the table).
bool GetFieldOrTableParam(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField)
{
	*outTable = nullptr;
	*outField = 0;
	// Parameters are numbered from 1 and the array from 0. A parameter beyond the count or an
	// empty slot answers false, so callers can ask for optional parameters without testing the
	// count first.
	if (!ioBlock.frame || inNumber < 1 || inNumber > ioBlock.count || !ioBlock.params || !ioBlock.params[inNumber - 1])
		return false;
	const LanguageValue& cell = *ioBlock.params[inNumber - 1];
	// Tables and fields arrive as the same kind of reference; a field number of 0 is what marks a
	// table.
	if (!IsReferenceCell(cell) || cell.fKind != kFieldReference)
		return false;
	// Table number 0 stands for the frame's default table. The field number is filled in before
	// the table is known to exist, so callers must look at the answer before they use it.
	int16_t table = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
	*outField = CellGet<int16_t>(&cell, kFieldReferenceFieldOffset);
	*outTable = table == 0 ? ioBlock.frame->GetDefaultTable() : GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), table);
	return *outTable != nullptr;
}

// The optional leading table, else the default table; the engine table (borrowed) or null.
CDBQzTable* GetOptionalTableParam(CommandCallBlock& ioBlock, int32_t* outNext)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	*outNext = 1;
	// Only a reference with field number 0 is taken as the table. Anything else stays the
	// command's first own argument, so its value is read at position 1 without a table and at
	// position 2 with one.
	if (GetFieldOrTableParam(ioBlock, 1, &proxy, &field) && field == 0)
		*outNext = 2;
	else
		proxy = ioBlock.frame ? ioBlock.frame->GetDefaultTable() : nullptr;
	return proxy ? proxy->GetEngineTable() : nullptr;
}

// A field parameter: its engine table (borrowed) and number; error 18 when it names no field.
CDBQzTable* GetFieldParam(CommandCallBlock& ioBlock, int32_t inNumber, sWORD* outField)
{
	VDBQzTableProxy* proxy = nullptr;
	if (!GetFieldOrTableParam(ioBlock, inNumber, &proxy, outField) || *outField <= 0) {
		RaiseCommandError(kErrorFieldRefused, ioBlock);
		return nullptr;
	}
	CDBQzTable* table = proxy->GetEngineTable();
	// The field is retained only to prove that it exists and is let go on return. The caller gets
	// the borrowed table and the number, and retains the field again if it needs the object.
	VRefPtr<CDBQzField> field(table ? table->RetainField(*outField) : nullptr, false);
	if (!field) {
		RaiseCommandError(kErrorFieldRefused, ioBlock);
		return nullptr;
	}
	return table;
}

// --- Index builds

// Runs the engine edit on a preemptive task of its own (readers of the data file go on, the
// log being written ahead). With inWait the calling process waits for its end on an event,
// which lets the other processes run, and the build's error is raised here; the answer is
// then the build's success. Without, the answer is whether the build was started, and the
// database does not close before it ends.
bool RunIndexBuild(CDBQzDatabase* inDatabase, std::function<VError()> inBuild, bool inWait)
{
	// Shared by the calling process and the task through a shared pointer, because either can
	// finish first: without waiting, the command returns while the build still needs its closure
	// and its database.
	struct Build {
		std::function<VError()> fRun;
		VRefPtr<CDBQzDatabase> fDatabase;
		bool fDetached = false;
		VSyncEvent fDone;
		std::atomic<VError> fError{ VE_OK };
	};
	auto build = std::make_shared<Build>();
	build->fRun = std::move(inBuild);
	build->fDatabase = VRefPtr<CDBQzDatabase>(inDatabase);
	build->fDetached = !inWait;
	// Announced before the task starts, so there is no moment when the command has returned and
	// the database does not yet know of the edit. It needs exactly one matching end, given by the
	// task or, when the task cannot start, by the branch below.
	if (build->fDetached)
		inDatabase->BeginDetachedEdit();
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [build](VTask*) {
		// The order matters: the error is stored before the event is unlocked, since the waiting
		// process reads it as soon as it wakes.
		build->fError.store(build->fRun());
		if (build->fDetached)
			build->fDatabase->EndDetachedEdit();
		build->fDone.Unlock();
		return sLONG(0);
	}),
		false);
	task->SetName(VString("Index build"));
	// When no task can be started, the build runs here in the calling process, even if the command
	// asked not to wait. The detached edit is ended first, because the task that would have ended
	// it never runs. The answer is then the build's own success in both modes.
	if (!task->Run()) {
		if (build->fDetached)
			inDatabase->EndDetachedEdit();
		VError err = build->fRun();
		if (err != VE_OK)
			vThrowError(err);
		return err == VE_OK;
	}
	if (!inWait)
		return true;
	// The error may be read only after this wait; before it, the value could still be the initial
	// VE_OK of an unfinished build.
	build->fDone.Lock();
	VError err = build->fError.load();
	if (err != VE_OK)
		vThrowError(err);
	return err == VE_OK;
}

// An index over several fields does not match, even when the field is among them: one over fields
// 3 and 5 is not an index of field 3. Commands that work on a single field therefore leave
// composite indexes alone.
bool IndexCoversOnly(const CDBQzIndex& inIndex, sWORD inTable, sWORD inField)
{
	return inIndex.GetTableNumber() == inTable && inIndex.GetFieldNumbers().size() == 1 && inIndex.GetFieldNumbers()[0] == inField;
}

// Creates the index, a keyword index for kind -1 (a field given alone that already has its
// own index of that kind keeps it).
bool CreateIndexOn(CommandCallBlock& ioBlock, CDBQzTable* inTable, const std::vector<sWORD>& inFields, sLONG inKind, const VString& inName, bool inWait)
{
	CDBQzDatabase* database = inTable ? inTable->GetDatabase() : nullptr;
	CDBQzBaseContext* engine = CommandEngineContext(ioBlock);
	if (!database || !engine)
		return false;
	// This is all the engine is told of the kind: -1 makes a keyword index, and other kinds, such
	// as 1 and 7, make the same ordinary one.
	bool keyword = inKind == kKeywordIndexKind;
	// An existing match answers true without a build, and a name given for the new index is not
	// applied to it. An ordinary index does not stand in for a keyword one, nor the reverse. Lists
	// of several fields skip this test.
	if (inFields.size() == 1) {
		std::vector<VRefPtr<CDBQzIndex>> indexes;
		database->GetIndexes(indexes);
		for (const auto& index : indexes) {
			if (index->IsKeyword() == keyword && IndexCoversOnly(*index, inTable->GetNumber(), inFields[0]))
				return true;
		}
	}
	// The closure can run after the command has returned, so it captures held references and
	// copies, never the call block or the bare pointers.
	VRefPtr<CDBQzDatabase> keptDatabase(database);
	VRefPtr<CDBQzTable> keptTable(inTable);
	VRefPtr<CDBQzContext> context(engine->GetOwner());
	return RunIndexBuild(database, [keptDatabase, keptTable, context, inFields, inName, keyword] {
		VError err = VE_OK;
		// The new index is released at once; only the error is wanted from the call.
		VRefPtr<CDBQzIndex> index(keptDatabase->CreateIndex(context.Get(), keptTable.Get(), inFields, false, inName, &err, nullptr, keyword), false);
		return err;
	},
		inWait);
}

bool DeleteIndexes(CommandCallBlock& ioBlock, std::vector<VRefPtr<CDBQzIndex>> inIndexes, bool inWait)
{
	CDBQzDatabase* database = CommandEngineDatabase(ioBlock);
	CDBQzBaseContext* engine = CommandEngineContext(ioBlock);
	if (!database || !engine)
		return false;
	// Nothing to delete is a success, so 967 with a name that no index bears sets the flag to 1
	// and starts no task.
	if (inIndexes.empty())
		return true;
	VRefPtr<CDBQzDatabase> keptDatabase(database);
	VRefPtr<CDBQzContext> context(engine->GetOwner());
	return RunIndexBuild(database, [keptDatabase, context, inIndexes] {
		for (const auto& index : inIndexes) {
			// The first failure ends the loop and becomes the result; the indexes after it are not
			// tried.
			if (VError err = keptDatabase->DeleteIndex(context.Get(), index.Get()); err != VE_OK)
				return err;
		}
		return VE_OK;
	},
		inWait);
}

std::vector<VRefPtr<CDBQzIndex>> IndexesOfField(CDBQzDatabase* inDatabase, sWORD inTable, sWORD inField)
{
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	std::vector<VRefPtr<CDBQzIndex>> found;
	if (inDatabase)
		inDatabase->GetIndexes(indexes);
	for (const auto& index : indexes) {
		if (IndexCoversOnly(*index, inTable, inField))
			found.push_back(index);
	}
	return found;
}

// 344: field; boolean (create or delete) or long kind; optional percentage; optional "*".
void FieldIndexSet(CommandCallBlock& ioBlock)
{
	sWORD field = 0;
	CDBQzTable* table = GetFieldParam(ioBlock, 1, &field);
	if (!table)
		return;
	bool wait = !EndsWithStar(ioBlock);
	bool create = true;
	sLONG kind = kDefaultIndexKind;
	// True creates with kind 7 and false deletes. A number always creates: 0 becomes 7, -1 asks
	// for a keyword index, and other numbers are passed on as given.
	if (GetParamKind(ioBlock, 2) == lkBoolean) {
		create = GetParamBoolean(ioBlock, 2);
	} else {
		sLONG given = GetParamLong(ioBlock, 2);
		kind = given == 0 ? kDefaultIndexKind : given;
	}
	// The fill percentage the engine would reserve: SQLite's pages fill as they do.
	int32_t percentage = 0;
	if (ioBlock.count >= 3 && !IsStarParam(ioBlock, 3) && GetOptionalParamLong(ioBlock, 3, percentage))
		percentage = std::clamp(percentage, 0, 100);
	// Deleting takes both the ordinary and the keyword index of the field, since the search for
	// them compares only table and field. Creating looks at one of the two.
	bool ok = create ? CreateIndexOn(ioBlock, table, { field }, kind, VString(), wait)
					 : DeleteIndexes(ioBlock, IndexesOfField(table->GetDatabase(), table->GetNumber(), field), wait);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 966: optional table; array of field pointers; kind; name; optional "*".
void IndexCreate(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	CDBQzTable* table = GetOptionalTableParam(ioBlock, &next);
	bool wait = !EndsWithStar(ioBlock);
	// The positions shift with the optional table: array, kind and name are parameters 2, 3 and 4
	// after a table, and 1, 2 and 3 without one.
	StParamValue array(ioBlock, next);
	sLONG kind = GetParamLong(ioBlock, next + 1);
	VString name;
	(void)GetParamString(ioBlock, next + 2, name);
	const LanguageValue& cell = array.Get();
	// An argument of the wrong type raises an error as well as clearing the flag; unsuitable
	// contents, tested below, only clear the flag.
	if (cell.fKind != lkPointerArray && cell.fKind != lkPointerRecordArray) {
		RaiseCommandError(kErrorPointerArrayExpected, ioBlock);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t size = GetLanguageArraySize(cell);
	std::vector<sWORD> fields;
	CDBQzTable* fieldTable = nullptr;
	// An empty array is refused, and so is a kind below -1. A keyword index takes exactly one
	// field, so -1 with two pointers is refused.
	bool valid = size > 0 && (kind >= 0 || (kind == kKeywordIndexKind && size == 1));
	for (int32_t i = 1; valid && i <= size; ++i) {
		VQzPointer* pointer = nullptr;
		if (GetPointerArrayElement(cell, i, &pointer) != 0 || !pointer || !pointer->IsField() || pointer->GetField() <= 0) {
			valid = false;
		} else {
			VDBQzTableProxy* proxy = GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), pointer->GetTable());
			CDBQzTable* engineTable = proxy ? proxy->GetEngineTable() : nullptr;
			// The first pointer settles the table and later ones must agree with it: a field of
			// table 2 followed by one of table 3 makes the whole list invalid.
			if (!engineTable || (fieldTable && engineTable != fieldTable))
				valid = false;
			fieldTable = engineTable;
			fields.push_back(pointer->GetField());
		}
		// Each element fetched is a reference to give back, also when it failed the tests above,
		// so the release stands outside both branches.
		if (pointer)
			pointer->Release();
	}
	// A table given must be the pointed fields' table.
	if (valid && table && fieldTable != table)
		valid = false;
	if (!valid) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SetSuccessFlag(ioBlock, CreateIndexOn(ioBlock, fieldTable, fields, kind == 0 ? kDefaultIndexKind : kind, name, wait) ? 1 : 0);
}

// 967: index name or field pointer; optional "*".
void IndexDelete(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* database = CommandEngineDatabase(ioBlock);
	if (!database)
		return;
	bool wait = !EndsWithStar(ioBlock);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	std::vector<VRefPtr<CDBQzIndex>> chosen;
	database->GetIndexes(indexes);
	VString name;
	// A text chooses by name and takes all the indexes that match it. Anything else is read as a
	// field pointer and chooses the indexes that cover just that field.
	if (GetParamStringIfText(ioBlock, 1, name)) {
		for (const auto& index : indexes) {
			VString indexName;
			index->GetName(indexName);
			if (indexName.EqualToString(name, true))
				chosen.push_back(index);
		}
	} else {
		VQzPointer* pointer = nullptr;
		GetParamPointer(ioBlock, 1, pointer);
		if (!pointer || !pointer->IsField() || pointer->GetField() <= 0) {
			if (pointer)
				pointer->Release();
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		// The table and field numbers are read before the pointer is released on the next line.
		chosen = IndexesOfField(database, pointer->GetTable(), pointer->GetField());
		pointer->Release();
	}
	SetSuccessFlag(ioBlock, DeleteIndexes(ioBlock, chosen, wait) ? 1 : 0);
}

// --- Journal and files

// 345: optional journal path, or "*" to stop it.
void JournalFileSelect(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* database = CommandEngineDatabase(ioBlock);
	if (!CheckCommandNotRemote(ioBlock))
		return;
	VError err = VE_OK;
	// A failure to stop the journal shows only in the success flag, whereas a failure to select a
	// file is raised as well.
	if (IsStarParam(ioBlock, 1)) {
		err = DisableJournal(database);
	} else {
		VString text;
		(void)GetParamString(ioBlock, 1, text);
		VFilePath path;
		if (text.IsEmpty()) {
			// No dialog without an interface: the empty choice is the cancelled one.
			err = VE_FILE_BAD_NAME; // 614, what a cancelled file dialog answers
		} else if (!ResolvePathText(ioBlock, text, path, false)) {
			err = VE_DBQZ_INVALID_ARGUMENT;
		} else {
			err = EnableJournal(database, path.GetNativePath());
		}
		if (err != VE_OK)
			vThrowError(err);
	}
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

// 928: the journal file's path.
void JournalFilePath(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* database = CommandEngineDatabase(ioBlock);
	VString path;
	if (VQzDatabase* application = GetCommandApplicationDatabase(ioBlock); application && application->IsApplicationRemote()) {
		// The server's journal.
		sLONG state = -1;
		GetJournalFilePath(database, path, state, &GetClientBackupServer());
	} else if (database) {
		path = VString(database->GetJournalPath().c_str());
	}
	SetResultString(ioBlock, path);
	SetSuccessFlag(ioBlock, path.IsEmpty() ? 0 : 1);
}

// The data file's path of the command's database, or with the star of the host database.
VString DataFilePathOf(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = EndsWithStar(ioBlock) ? VQzDatabase::GetHostDatabase() : CommandDatabase(ioBlock);
	CDBQzDatabase* engine = database ? database->GetEngineDatabase() : nullptr;
	// A database without a data file of its own answers with the host database's path, so the star
	// makes no difference for it.
	if (engine && engine->HasDataFile())
		return VString(engine->GetDataPath().c_str());
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* hostEngine = host ? host->GetEngineDatabase() : nullptr;
	return hostEngine ? VString(hostEngine->GetDataPath().c_str()) : VString();
}

void DataFilePath(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, DataFilePathOf(ioBlock));
}


// 527: the data file's path as the array's only element.
void DataFileSegmentsGet(CommandCallBlock& ioBlock)
{
	VString path = DataFilePathOf(ioBlock);
	std::vector<VString> texts;
	// With no path the array is left empty instead of holding one empty text.
	if (!path.IsEmpty())
		texts.push_back(path);
	SetParamTextArray(ioBlock, 1, texts);
}

void RaiseDatabaseNotOpened(CommandCallBlock& ioBlock, const VString& inPath)
{
	VValueBag bag;
	bag.SetString("database_name", inPath);
	ThrowGenericErrorWithBag(GetCommandContext(ioBlock), kErrorDatabaseNotOpened, bag);
}

bool IsPackageFolder(const VFilePath& inFolder)
{
	std::string path = inFolder.GetNativePath();
	// Trailing slashes would hide the extension, so they are removed first, but a lone "/" is
	// kept. If the extension were "pkg", "/data/App.pkg/" would pass and "/data/App.PKG" would
	// not, as the comparison respects case.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	std::string extension = std::string(".") + kPackageExtension;
	return path.size() > extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

// 1321: a structure file or project folder to open instead of this one.
void DatabaseOpen(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	VFilePath path;
	int32_t what = ResolveFileOrFolder(ioBlock, text, path);
	if (what == kPathIsNothing) {
		// Nothing exists at the path, so only its spelling tells what was meant: "Sales/" reports
		// a missing folder and "Sales" a missing file.
		ThrowErrorWithPath(ioBlock, kMessageOpenDatabase, text.EndsWith(VString("/")) ? kErrorFolderNotFound : kErrorFileNotFound, text);
		return;
	}
	bool accepted = what == kPathIsFolder ? IsPackageFolder(path) : (HasExtension(path, kStructureExtension) || HasExtension(path, kCompiledStructureExtension));
	if (!accepted) {
		ThrowErrorWithPath(ioBlock, kMessageOpenDatabase, kErrorWrongFileKind, text);
		return;
	}
	// A folder with the right extension can still lack a structure, which leaves this path empty
	// and ends in the error for a database that could not be opened.
	VFilePath structure = what == kPathIsFolder ? FindStructureInPackage(path) : path;
	IDatabaseSwitch& switcher = DatabaseSwitchSlot().Get();
	if (structure.IsEmpty() || !switcher.AcceptsDatabaseSwitch()) {
		RaiseDatabaseNotOpened(ioBlock, text);
		return;
	}
	// The data path is left empty because the command names only a structure; 312 and 313 fill in
	// both.
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(structure, VFilePath()), false);
	switcher.SwitchDatabase(request.Get());
}

// 312, 313: the current database again with another data file (313 makes it).
void DataFileOpenOrCreate(CommandCallBlock& ioBlock)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* engine = host ? host->GetEngineDatabase() : nullptr;
	// The files come from the host database even when the command runs in another one, while the
	// remote test is made on the command's own database.
	if (IsCommandDatabaseRemote(ioBlock) || !engine) {
		RaiseCommandError(kErrorUnknownCommand, ioBlock);
		return;
	}
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	VFilePath data;
	// An empty text means the data file in use. Command 313 then creates nothing: both its test
	// for an existing file and its creation flag require that a path was given, so it reopens the
	// current file as 312 does.
	bool current = text.IsEmpty();
	if (current)
		data = VFilePath(VString(engine->GetDataPath().c_str()));
	else if (!ResolvePathText(ioBlock, text, data, false)) {
		ThrowErrorWithPath(ioBlock, kMessageOpenDatabase, kErrorNotADataFile, text);
		return;
	}
	if (!HasExtension(data, kDataFileExtension)) {
		ThrowErrorWithPath(ioBlock, kMessageOpenDatabase, kErrorNotADataFile, text);
		return;
	}
	std::error_code ec;
	// Creating refuses a path that is already taken, so existing data is not replaced. With the
	// error code argument, a lookup that fails does not throw and counts as not existing.
	if (ioBlock.commandNumber == 313 && !current && std::filesystem::exists(data.GetNativePath(), ec)) {
		ThrowErrorWithPath(ioBlock, kMessageOpenDatabase, kErrorFileAlreadyExists, text);
		return;
	}
	IDatabaseSwitch& switcher = DatabaseSwitchSlot().Get();
	VFilePath structure(VString(engine->GetStructurePath().c_str()));
	if (!switcher.AcceptsDatabaseSwitch()) {
		// The error names the structure that was to be reopened, not the data file that was asked
		// for.
		RaiseDatabaseNotOpened(ioBlock, structure.GetPath());
		return;
	}
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(structure, data), false);
	request->fCreateData = ioBlock.commandNumber == 313 && !current;
	switcher.SwitchDatabase(request.Get());
}

// --- The engine context of the process

// 1044: whether each commit of the process waits for the disk.
void EngineContextOptionSet(CommandCallBlock& ioBlock)
{
	CDBQzBaseContext* engine = CommandEngineContext(ioBlock);
	bool on = GetParamBoolean(ioBlock, 1);
	if (engine) {
		if (VError err = engine->SetFlushEachCommit(on); err != VE_OK)
			vThrowError(err);
	}
}

// 1045: the name of the table of that number; 1046: the SQL table that holds its records.
void EngineContextText(CommandCallBlock& ioBlock)
{
	CDBQzDatabase* database = CommandEngineDatabase(ioBlock);
	sLONG number = GetParamLong(ioBlock, 1);
	// The number is limited to 1 through 32767 before the lookup. A number outside that range, or
	// one without a table, gives an empty text and no error.
	CDBQzTable* table = database && number > 0 && number <= 32767 ? database->GetTable(number) : nullptr;
	VString text;
	if (table && ioBlock.commandNumber == 1045)
		table->GetName(text);
	else if (table)
		text = VString(DBQzSQL::TableName(number).c_str());
	SetResultString(ioBlock, text);
}

// --- Engine values of tables and fields, kept in their property bags

const char* EngineValueName(int32_t inCommand)
{
	// A command that writes and the one that reads it back must share a key: 1429 with 1426, 1431
	// with 1428, 1430 with 1427. Renaming a key would make values already stored read as 0.
	// Commands 1400 and 1401 use the same key without clashing, because one writes to a table's
	// bag and the other to a field's.
	switch (inCommand) {
		case 1429:
		case 1426: return "value_1";
		case 1431:
		case 1428: return "value_2";
		case 1430:
		case 1427: return "value";
		case 1400: return "priority";
		case 1425: return "secondary_priority";
		case 1401: return "priority";
		default: return "value";
	}
}

template <class Owner>
sLONG ReadEngineValue(const Owner& inOwner, const char* inName)
{
	// A missing bag, element or value reads as 0, so the caller cannot tell a value never set from
	// a stored 0.
	VRefPtr<VValueBag> properties(inOwner.RetainProperties(), false);
	const VValueBag* engine = properties ? properties->GetUniqueElement(kEngineElement) : nullptr;
	sLONG value = 0;
	if (engine)
		(void)engine->GetLong(inName, value);
	return value;
}

template <class Owner>
void WriteEngineValue(CommandCallBlock& ioBlock, Owner& ioOwner, const char* inName, sLONG inValue)
{
	CDBQzBaseContext* context = CommandEngineContext(ioBlock);
	if (!context)
		return;
	// Both the bag and its engine element are cloned before the change. The other properties and
	// engine values are carried over, and the bag the owner holds stays as it was if SetProperties
	// fails.
	VRefPtr<VValueBag> stored(ioOwner.RetainProperties(), false);
	VRefPtr<VValueBag> properties(stored ? stored->Clone() : new VValueBag, false);
	const VValueBag* engine = properties->GetUniqueElement(kEngineElement);
	VRefPtr<VValueBag> values(engine ? engine->Clone() : new VValueBag, false);
	values->SetLong(inName, inValue);
	properties->ReplaceElement(kEngineElement, values.Get());
	if (VError err = ioOwner.SetProperties(properties.Get(), context->GetOwner()); err != VE_OK)
		vThrowError(err);
}

// The priority as the engine keeps it: -1 passes 0, anything else 1500 more.
sLONG EnginePriority(sLONG inGiven)
{
	// For example, -1 gives 0, 0 gives 1500 and 10 gives 1510. The sum is made in 64 bits and then
	// clamped, so a value near the 32-bit maximum stays at that maximum instead of wrapping to a
	// negative one.
	if (inGiven == -1)
		return 0;
	return sLONG(std::clamp<sLONG8>(sLONG8(inGiven) + kPriorityOffset, INT32_MIN, INT32_MAX));
}

void TableEngineValue(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	CDBQzTable* table = GetOptionalTableParam(ioBlock, &next);
	if (!table)
		return;
	const char* name = EngineValueName(ioBlock.commandNumber);
	switch (ioBlock.commandNumber) {
		case 1426:
		case 1428: SetResultLong(ioBlock, ReadEngineValue(*table, name)); break;
		case 1429:
		// The value follows the optional table, so it is read at the position that
		// GetOptionalTableParam reported.
		case 1431: WriteEngineValue(ioBlock, *table, name, GetParamLong(ioBlock, next)); break;
		case 1400:
		case 1425: WriteEngineValue(ioBlock, *table, name, EnginePriority(GetParamLong(ioBlock, next))); break;
		default: break;
	}
}

void FieldEngineValue(CommandCallBlock& ioBlock)
{
	sWORD number = 0;
	CDBQzTable* table = GetFieldParam(ioBlock, 1, &number);
	VRefPtr<CDBQzField> field(table ? table->RetainField(number) : nullptr, false);
	// GetFieldParam has already raised the error for a bad field, so there is nothing more to
	// report here.
	if (!field)
		return;
	const char* name = EngineValueName(ioBlock.commandNumber);
	switch (ioBlock.commandNumber) {
		case 1427: SetResultLong(ioBlock, ReadEngineValue(*field, name)); break;
		case 1430: WriteEngineValue(ioBlock, *field, name, GetParamLong(ioBlock, 2)); break;
		case 1401: WriteEngineValue(ioBlock, *field, name, EnginePriority(GetParamLong(ioBlock, 2))); break;
		default: break;
	}
}

// 1127: 100 × unused bytes ÷ page bytes of the table's pages; 0 for a table without records
// (its empty root page is no fragmentation) and when the second is 0.
void TableFragmentation(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	CDBQzTable* table = GetOptionalTableParam(ioBlock, &next);
	CDBQzDatabase* database = table ? table->GetDatabase() : nullptr;
	CDBQzBaseContext* engine = CommandEngineContext(ioBlock);
	uLONG8 unused = 0;
	uLONG8 pages = 0;
	sLONG8 records = 0;
	if (database && engine) {
		// The records are counted first, and the space is asked for only when there are some;
		// otherwise the page count stays 0 and so does the answer. With 2048 unused bytes in 8192
		// the answer is 25.
		VError err = table->CountRecords(engine, &records);
		if (err == VE_OK && records > 0)
			err = database->GetTableSpace(table->GetNumber(), &unused, &pages);
		if (err != VE_OK)
			vThrowError(err);
	}
	SetResultReal(ioBlock, pages == 0 ? 0.0 : 100.0 * double(unused) / double(pages));
}

// 1293: the table's statistics refreshed; with "*" its indexes rebuilt. 1294: its indexes
// listed by the engine (nothing is kept). 1051: the success flag is the table's check.
void TableEngineOperation(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	CDBQzTable* table = GetOptionalTableParam(ioBlock, &next);
	CDBQzDatabase* database = table ? table->GetDatabase() : nullptr;
	// The table check, 1051, is exempt from the remote test. It also has to answer through the
	// flag when there is no table, where the other two simply return.
	if (ioBlock.commandNumber != 1051 && !CheckCommandNotRemote(ioBlock))
		return;
	if (!database) {
		if (ioBlock.commandNumber == 1051)
			SetSuccessFlag(ioBlock, 0);
		return;
	}
	VError err = VE_OK;
	switch (ioBlock.commandNumber) {
		// The star is looked for right after the optional table: as parameter 2 when a table is
		// given, as parameter 1 when not.
		case 1293: err = database->RefreshTable(table->GetNumber(), IsStarParam(ioBlock, next)); break;
		case 1294: {
			std::vector<std::string> names;
			err = database->ListTableIndexes(table->GetNumber(), names);
			break;
		}
		case 1051:
			// A failed check is this command's answer, not an error, so it returns before the
			// raise below.
			err = database->CheckTableIntegrity(table->GetNumber());
			SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
			return;
		default: break;
	}
	if (err != VE_OK)
		vThrowError(err);
}

} // namespace

// A number listed here for a shared body also needs its case in that body's switch; without one
// the command falls into the default branch. Bodies that pick a value by name need it in
// EngineValueName too. Rows with 0 do not carry the preemptive flag, among them the commands that
// switch databases.
const CommandRow kDatabaseRows[] = {
	{ 239, &TransactionStart, kCommandPreemptive },
	{ 240, &TransactionValidate, kCommandPreemptive },
	{ 241, &TransactionCancel, kCommandPreemptive },
	{ 961, &TransactionFigures, kCommandPreemptive },
	{ 397, &TransactionFigures, kCommandPreemptive | kCommandSideEffectFree },
	{ 1387, &TransactionFigures, kCommandPreemptive },
	{ 1385, &TransactionFigures, kCommandPreemptive },
	{ 1386, &TransactionFigures, kCommandPreemptive },
	{ 344, &FieldIndexSet, kCommandPreemptive },
	{ 966, &IndexCreate, kCommandPreemptive },
	{ 967, &IndexDelete, kCommandPreemptive },
	{ 345, &JournalFileSelect, 0 },
	{ 928, &JournalFilePath, kCommandPreemptive },
	{ 490, &DataFilePath, kCommandPreemptive | kCommandSideEffectFree },
	{ 527, &DataFileSegmentsGet, 0 },
	{ 1321, &DatabaseOpen, 0 },
	{ 312, &DataFileOpenOrCreate, 0 },
	{ 313, &DataFileOpenOrCreate, 0 },
	{ 1044, &EngineContextOptionSet, kCommandPreemptive },
	{ 1045, &EngineContextText, kCommandPreemptive },
	{ 1046, &EngineContextText, kCommandPreemptive },
	{ 1429, &TableEngineValue, kCommandPreemptive },
	{ 1431, &TableEngineValue, kCommandPreemptive },
	{ 1426, &TableEngineValue, kCommandPreemptive },
	{ 1428, &TableEngineValue, kCommandPreemptive },
	{ 1400, &TableEngineValue, kCommandPreemptive },
	{ 1425, &TableEngineValue, kCommandPreemptive },
	{ 1430, &FieldEngineValue, kCommandPreemptive },
	{ 1427, &FieldEngineValue, kCommandPreemptive },
	{ 1401, &FieldEngineValue, kCommandPreemptive },
	{ 1127, &TableFragmentation, kCommandPreemptive },
	{ 1293, &TableEngineOperation, kCommandPreemptive },
	{ 1294, &TableEngineOperation, kCommandPreemptive },
	{ 1051, &TableEngineOperation, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(DatabaseCommands, kDatabaseRows);
