// Records and selections of a table: the moves through the current selection, making, saving,
// loading and deleting records, the record stack, read-only states, the questions about the
// current record and selection, and the process's default table. Each command takes an
// optional leading table (the process's default table without one), or a required table
// argument for the older table commands, and calls one operation of that table's context in
// the process; without a table nothing happens.

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// Moves and loads follow the automatic one- and many-relations.
constexpr sLONG kLoadRelated = 0x03;
// ReloadCurrentRecord joins it to kLoadRelated, so a read-only reload passes 0x03 | 0x04 = 0x07
// and a writable one 0x03.
constexpr sLONG kLoadReadOnly = 0x04;
// A saved new record becomes the selection alone, and the one-records it relates to are saved.
constexpr sLONG kSaveAsSelectionWithRelated = 0x03;
// A record number that names no record is an error too.
constexpr sLONG kGotoReportsMissing = 0x40;

// Loads the current record again from the file, at its position; read-only when the table is.
void ReloadCurrentRecord(VDBTableContext& ioTable, bool inWriteMode)
{
	// Number and position are both read before the unload, because they describe the current
	// record that the unload drops. A negative number ends the reload here, with the current
	// record left as it was.
	sLONG number = ioTable.GetCurrentRecordNumber();
	if (number < 0)
		return;
	sLONG position = ioTable.GetPositionInSelection();
	// The caller's wish for write access counts only while the table itself is writable. The three
	// commands that reload (52, 58 and 96) pass true, so for them the table's read-only state
	// decides alone.
	sLONG flags = kLoadRelated | (inWriteMode && !ioTable.IsReadOnly() ? 0 : kLoadReadOnly);
	ioTable.UnloadCurrentRecord(true);
	// Going by position keeps the place in the selection, but only if that place still holds the
	// same record. For record 12 at position 3, the reload uses position 3 when
	// GetRecordNumberAt(3) is 12. Otherwise, or when the position is negative, it goes to record
	// 12 by number.
	if (position >= 0 && ioTable.GetRecordNumberAt(position) == number)
		(void)ioTable.GoToSelectedRecord(position, flags);
	else
		(void)ioTable.GoToRecord(number, flags);
}

// The commands that call one operation of the table context and answer nothing.
void TableOperation(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	if (!table)
		return;
	// The command number picks the operation, so each number that kRecordRows sends here needs its
	// own case. A row added without one would fall into the default and do nothing, with no error.
	switch (ioBlock.commandNumber) {
		case 47: table->SelectAllRecords(kLoadRelated); break;
		case 50: (void)table->FirstRecord(kLoadRelated); break;
		case 51: (void)table->NextRecord(kLoadRelated); break;
		case 110: (void)table->PreviousRecord(kLoadRelated); break;
		case 200: (void)table->LastRecord(kLoadRelated); break;
		// The record is unloaded and fetched again, not just switched to write access, so its
		// fields hold what the file has at that moment.
		case 52: ReloadCurrentRecord(*table, true); break;
		case 53: (void)table->SaveCurrentRecord(kSaveAsSelectionWithRelated); break;
		case 58: ReloadCurrentRecord(*table, true); break;
		case 66: (void)table->DeleteSelection(GetCommandContext(ioBlock)); break;
		case 68: (void)table->CreateRecord(kLoadRelated); break;
		// This is the one case that turns a failed operation into a language error. The results of
		// the others are dropped, and the code finds the outcome by asking about the record or the
		// selection.
		case 176:
			if (!table->PushRecord())
				RaiseCommandError(kErrorRecordStackFull, ioBlock);
			break;
		case 177: (void)table->PopRecord(); break;
		case 189: (void)table->SelectCurrentRecordOnly(); break;
		case 212:
			// The current record is let go before the engine acts on the table. Keep this order,
			// or the action would run with that record still loaded.
			table->UnloadCurrentRecord(true);
			(void)table->ApplyTableEngineAction();
			break;
		// Unlike 212, nothing is unloaded first: the current record is still in place when the
		// engine action is called.
		case 225: (void)table->ApplyRecordEngineAction(); break;
		default: break;
	}
}

// The older table commands: parameter 1 is the table (or a field of it), required.
VDBTableContext* GetParamTableContext(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = nullptr;
	// The getter delivers a field number along with the table. It is received and dropped here,
	// since these commands work on the table even when a field of it was given.
	sWORD field = 0;
	(void)GetParamTableRef(ioBlock, 1, &proxy, &field);
	return GetCommandTableContextOfProxy(ioBlock, proxy);
}

// Does for the older commands what TableOperation does for the newer ones, with the same context
// calls. The difference lies in how the table is found: from parameter 1, without falling back on
// the default table in this code.
void RunTableNavigation(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetParamTableContext(ioBlock);
	if (!table)
		return;
	switch (ioBlock.commandNumber) {
		case 61: (void)table->FirstRecord(kLoadRelated); break;
		case 62: (void)table->NextRecord(kLoadRelated); break;
		case 111: (void)table->PreviousRecord(kLoadRelated); break;
		case 201: (void)table->LastRecord(kLoadRelated); break;
		case 72: (void)table->CreateRecord(kLoadRelated); break;
		case 96: ReloadCurrentRecord(*table, true); break;
		// Passes 0 where command 47 passes kLoadRelated, so this older form asks for no relations
		// to be followed.
		case 109: table->SelectAllRecords(0); break;
		default: break;
	}
}

// Without a table the count is 0, the same answer as for an empty selection.
void CountSelectedRecords(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetParamTableContext(ioBlock);
	SetResultLong(ioBlock, table ? table->CountRecordsInSelection() : 0);
}

// Without a table the answer is true, so a loop that runs until the end of the selection stops at
// once. Command 36 asks the same question in TableQuestion but answers false in that case.
void IsEndOfSelection(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetParamTableContext(ioBlock);
	SetResultBoolean(ioBlock, !table || table->IsAfterLastRecord());
}

// As with IsEndOfSelection, no table means true, while the newer command 198 answers false.
void IsBeforeSelection(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetParamTableContext(ioBlock);
	SetResultBoolean(ioBlock, !table || table->IsBeforeSelection());
}

// The questions with a long or boolean answer about the leading table's record and selection.
void TableQuestion(CommandCallBlock& ioBlock)
{
	// The table may be null from here on, and the cases test it themselves. Boolean questions then
	// answer false and counts 0, with 243 and 362 as the exceptions.
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	switch (ioBlock.commandNumber) {
		case 36: SetResultBoolean(ioBlock, table && table->IsAfterLastRecord()); break;
		// The lock is asked about only once a current record is known to exist; without one the
		// answer is false.
		case 147: SetResultBoolean(ioBlock, table && table->HasCurrentRecord() && table->IsCurrentRecordLocked()); break;
		case 198: SetResultBoolean(ioBlock, table && table->IsBeforeSelection()); break;
		case 314: SetResultBoolean(ioBlock, table && table->IsCurrentRecordModified(false)); break;
		// A record that was created but not yet saved has the reserved number kDBQzNewRecord, and
		// comparing with it is the whole test.
		case 668: SetResultBoolean(ioBlock, table && table->GetCurrentRecordNumber() == kDBQzNewRecord); break;
		case 669: SetResultBoolean(ioBlock, table && table->HasCurrentRecord()); break;
		case 76: SetResultLong(ioBlock, table ? table->CountRecordsInSelection() : 0); break;
		case 83: SetResultLong(ioBlock, table ? table->CountRecordsInTable() : 0); break;
		// The answer without a table is -1 and not 0, because 0 passes for a real record number:
		// ReloadCurrentRecord rejects only negative ones.
		case 243: SetResultLong(ioBlock, table ? table->GetCurrentRecordNumber() : -1); break;
		case 244: SetResultLong(ioBlock, table ? table->GetNextSequenceNumber() : 0); break;
		// Positions count from 0 inside and from 1 in the language, so 4 is answered as 5. A
		// position of -1 becomes 0, which is also the answer without a table.
		case 246: SetResultLong(ioBlock, table ? table->GetPositionInSelection() + 1 : 0); break;
		// Without a table no result is set at all, unlike the other questions here.
		case 362:
			if (table)
				SetResultBoolean(ioBlock, table->IsReadOnly());
			break;
		default: break;
	}
}

// The current record of the field's table (borrowed), null when there is none.
VDBRecord* GetFieldRecord(CommandCallBlock& ioBlock, sWORD* outField)
{
	VDBQzTableProxy* proxy = nullptr;
	// The field number is written through outField by this call, so callers must start it at a
	// defined value in case the parameter is refused.
	if (!GetParamFieldRef(ioBlock, 1, &proxy, outField))
		return nullptr;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	return table ? table->GetCurrentRecord() : nullptr;
}

void IsFieldModified(CommandCallBlock& ioBlock)
{
	sWORD field = 0;
	VDBRecord* record = GetFieldRecord(ioBlock, &field);
	// Reads the touched flag of the record wrapper, not the state of the engine record beneath it.
	// SetFieldNull has to set that flag by hand for this answer to be right.
	SetResultBoolean(ioBlock, record && record->IsFieldTouched(field));
}

// The value the file holds for the field of the current record: a changed field of a saved
// record is read again from the file, a new record's is the field's empty value.
void FieldOldValue(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	VDBRecord* record = table ? table->GetCurrentRecord() : nullptr;
	if (!record)
		return;
	CDBQzRecord* engine = record->GetEngineRecord();
	StLanguageValue value;
	// Only a changed field of a saved record needs the file. An unchanged field still holds the
	// stored value in memory, and a new record has nothing stored to read.
	if (engine && !engine->IsNew() && engine->IsFieldModified(field) && table->GetEngineTable()) {
		// A second copy of the record is loaded under the same number, so the edits in the current
		// record stay untouched. The value fetched from it belongs to that copy, which must
		// therefore live until the conversion is done.
		VRefPtr<CDBQzRecord> stored = table->GetEngineTable()->LoadRecord(table->GetEngineContext(), engine->GetRecordNumber(), false).ValueOr(nullptr);
		VValueSingle* storedValue = stored ? stored->GetFieldValue(field).ValueOr(nullptr) : nullptr;
		if (!storedValue || SetLanguageValueFromVValue(*storedValue, value.Get()) != kLvOK)
			return;
	} else if (engine && engine->IsNew()) {
		// The reference is already counted by the Retain call, hence false: counting it again
		// would leave the null record with one reference too many.
		VRefPtr<VDBRecord> empty(table->RetainNullRecord(), false);
		if (!empty || empty->GetFieldValue(field, 1, value.Get()) != VE_OK)
			return;
	} else if (record->GetFieldValue(field, 1, value.Get()) != VE_OK) {
		// Reached when the value in memory could not be read. As on the other failing paths, the
		// command's result has not been touched yet.
		return;
	}
	// The old content of the result is cleared before the new value goes in. Resetting the local's
	// kind afterwards makes the holder leave scope as an undefined value, so the content stands in
	// the result alone.
	ClearLanguageValue(*ioBlock.result);
	CopyLanguageValue(value.Get(), *ioBlock.result);
	value->fKind = lkUndefined;
}

// The engine record's value of the field (owned by the record), null without one.
VValueSingle* GetEngineFieldValue(CommandCallBlock& ioBlock, CDBQzRecord** outRecord, sWORD* outField, VError* outError)
{
	*outError = VE_OK;
	*outRecord = nullptr;
	VDBRecord* record = GetFieldRecord(ioBlock, outField);
	CDBQzRecord* engine = record ? record->GetEngineRecord() : nullptr;
	// A null return with VE_OK means there is no record to ask, while a null return with an error
	// means the engine could not deliver the field.
	if (!engine)
		return nullptr;
	*outRecord = engine;
	ErrorOr<VValueSingle*> value = engine->GetFieldValue(*outField);
	*outError = value.GetError();
	return value.ValueOr(nullptr);
}

void IsFieldNull(CommandCallBlock& ioBlock)
{
	CDBQzRecord* record = nullptr;
	sWORD field = 0;
	VError err = VE_OK;
	VValueSingle* value = GetEngineFieldValue(ioBlock, &record, &field, &err);
	// A missing record or a value that could not be read answers false, so false does not prove
	// that the field holds a value.
	SetResultBoolean(ioBlock, value && value->IsNull());
}

void SetFieldNull(CommandCallBlock& ioBlock)
{
	// Success is set only on the last line, after both records are marked. The early return leaves
	// it unset.
	StCommandSuccess success(ioBlock);
	CDBQzRecord* record = nullptr;
	sWORD field = 0;
	VError err = VE_OK;
	VValueSingle* value = GetEngineFieldValue(ioBlock, &record, &field, &err);
	if (!value || err != VE_OK)
		return;
	// The value belongs to the engine record, so it is changed in place and nothing is written
	// back. The engine record must then be told that the field changed.
	value->SetNull(true);
	record->TouchField(field);
	// The wrapper keeps a touched flag of its own. If only the engine record were marked, command
	// 32 would still report the field as unmodified.
	if (VDBRecord* wrapper = GetFieldRecord(ioBlock, &field))
		wrapper->SetFieldTouched(field, true);
	success.Set(true);
}

void GetFieldValueAsLong(CommandCallBlock& ioBlock)
{
	// Zero is set first, so every early return below already has its answer.
	SetResultLong(ioBlock, 0);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	VDBRecord* record = table && table->HasCurrentRecord() ? table->GetCurrentRecord() : nullptr;
	CDBQzRecord* engine = record ? record->GetEngineRecord() : nullptr;
	if (!engine)
		return;
	VValueSingle* value = engine->GetFieldValue(field).ValueOr(nullptr);
	// A missing value counts as VK_EMPTY, which fails the integer test below and ends in the same
	// error as a text or a date. Nothing is converted from other kinds.
	ValueKind kind = value ? value->GetValueKind() : VK_EMPTY;
	if (kind != VK_WORD && kind != VK_LONG && kind != VK_LONG8) {
		RaiseCommandError(kErrorTableOrFieldExpected, ioBlock);
		return;
	}
	SetResultLong(ioBlock, value->GetLong());
}

void LockInfo(CommandCallBlock& ioBlock)
{
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	if (!table)
		return;
	// The outputs follow the optional table: parameters 2 to 5 when one was given, 1 to 4 when
	// not.
	int32_t first = taken ? 2 : 1;
	sLONG process = 0, user = 0;
	VString userName, hostName, processName;
	sLONG state = table->GetLockInfo(&process, &user, &userName, &hostName, &processName);
	// In these two states the process number from the table is replaced by -1.
	if (state == 5 || state == 6)
		process = -1;
	SetParamLong(ioBlock, first, process);
	// In state 0 the user name is answered empty, whatever GetLockInfo filled in.
	SetParamString(ioBlock, first + 1, state != 0 ? userName : VString());
	SetParamString(ioBlock, first + 2, processName);
	SetParamString(ioBlock, first + 3, hostName);
}

void GotoRecordByNumber(CommandCallBlock& ioBlock)
{
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	// The number is read before the checks, so that a bad parameter shows up as a pending error
	// and stops the move.
	int32_t number = GetParamLong(ioBlock, taken ? 2 : 1);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	// The selection is reduced to the record only after the move succeeded. When the number names
	// no record, this step is skipped and the selection is not replaced.
	if (table->GoToRecord(number, kLoadRelated | kGotoReportsMissing))
		(void)table->SelectCurrentRecordOnly();
}

void GotoSelectedRecord(CommandCallBlock& ioBlock)
{
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	int32_t position = GetParamLong(ioBlock, taken ? 2 : 1);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	// Position 0 is a request of its own, passed on as -1 with no relations. Others are shifted to
	// count from 0: with 10 selected records, 10 goes to index 9, while 11 or -3 does nothing.
	if (position == 0)
		(void)table->GoToSelectedRecord(-1, 0);
	else if (position >= 1 && position <= table->CountRecordsInSelection())
		(void)table->GoToSelectedRecord(position - 1, kLoadRelated);
}

void SetReadOnlyState(CommandCallBlock& ioBlock)
{
	bool readOnly = ioBlock.commandNumber == 145;
	// The star stands where the table would, so it is tested before a table is looked for. It
	// applies the state to the whole database.
	if (IsParamStar(ioBlock, 1)) {
		if (VDBBaseContext* database = GetCommandDatabaseContext(ioBlock))
			database->SetAllTablesReadOnly(readOnly);
		return;
	}
	if (VDBTableContext* table = GetCommandTableContext(ioBlock))
		table->SetReadOnly(readOnly);
}

// --- The default table, kept by the outermost context of the chain

void SetDefaultTable(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	// Only 46 has a table parameter. Command 993 leaves the table null, which gives number 0 below
	// and so clears the default.
	if (ioBlock.commandNumber == 46)
		(void)GetParamTableRef(ioBlock, 1, &table, &field);
	// An unresolved table in 46 must stop here, otherwise it would look like 993 and clear the
	// default.
	if (!context || (ioBlock.commandNumber == 46 && !table))
		return;
	int16_t number = table ? int16_t(GetTableNumber(table)) : int16_t(0);
	// The context and the running frame each hold the default table. They are set together, with
	// the same number, so that they do not disagree.
	context->SetDefaultTableNumber(number);
	ioBlock.frame->SetDefaultTable(table, number);
}

void GetDefaultTable(CommandCallBlock& ioBlock)
{
	SetResultTablePointer(ioBlock, GetDefaultTableOfCall(ioBlock));
}

} // namespace

// Numbers that share a handler are told apart inside it, so a new row for TableOperation,
// RunTableNavigation or TableQuestion also needs a case there.
const CommandRow kRecordRows[] = {
	{ 47, &TableOperation, kCommandPreemptive },
	{ 50, &TableOperation, kCommandPreemptive },
	{ 51, &TableOperation, kCommandPreemptive },
	{ 110, &TableOperation, kCommandPreemptive },
	{ 200, &TableOperation, kCommandPreemptive },
	{ 52, &TableOperation, kCommandPreemptive },
	{ 53, &TableOperation, kCommandPreemptive },
	{ 58, &TableOperation, kCommandPreemptive },
	{ 66, &TableOperation, kCommandPreemptive },
	{ 68, &TableOperation, kCommandPreemptive },
	{ 176, &TableOperation, kCommandPreemptive },
	{ 177, &TableOperation, kCommandPreemptive },
	{ 189, &TableOperation, kCommandPreemptive },
	{ 212, &TableOperation, kCommandPreemptive },
	{ 225, &TableOperation, kCommandPreemptive },
	{ 242, &GotoRecordByNumber, kCommandPreemptive },
	{ 245, &GotoSelectedRecord, kCommandPreemptive },
	{ 145, &SetReadOnlyState, kCommandPreemptive },
	{ 146, &SetReadOnlyState, kCommandPreemptive },
	{ 36, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 147, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 198, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 314, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 668, &TableQuestion, kCommandPreemptive },
	{ 669, &TableQuestion, kCommandPreemptive },
	{ 76, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 83, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 243, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 244, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 246, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 362, &TableQuestion, kCommandPreemptive | kCommandSideEffectFree },
	{ 32, &IsFieldModified, kCommandSideEffectFree },
	{ 35, &FieldOldValue, kCommandPreemptive | kCommandSideEffectFree },
	{ 964, &IsFieldNull, kCommandPreemptive },
	{ 965, &SetFieldNull, kCommandPreemptive },
	{ 353, &LockInfo, 0 },
	{ 46, &SetDefaultTable, kCommandPreemptive },
	{ 993, &SetDefaultTable, kCommandPreemptive },
	{ 363, &GetDefaultTable, kCommandPreemptive | kCommandSideEffectFree },
	// The older table commands run in cooperative processes only.
	{ 7, &CountSelectedRecords, kCommandSideEffectFree },
	{ 37, &IsEndOfSelection, kCommandSideEffectFree },
	{ 199, &IsBeforeSelection, kCommandSideEffectFree },
	{ 61, &RunTableNavigation, 0 },
	{ 62, &RunTableNavigation, 0 },
	{ 111, &RunTableNavigation, 0 },
	{ 201, &RunTableNavigation, 0 },
	{ 72, &RunTableNavigation, 0 },
	{ 96, &RunTableNavigation, 0 },
	{ 109, &RunTableNavigation, 0 },
	{ 1137, &GetFieldValueAsLong, kCommandPreemptive },
};

// The handlers are local to this file and are reached only through these rows, so a command left
// out of the table cannot run.
QZ_REGISTER_COMMAND_ROWS(RecordCommands, kRecordRows);
