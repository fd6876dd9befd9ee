// Records and selections of a table: the moves through the current selection, making, saving
// and deleting records, the record stack, and the counts of the selection and the table. Each
// command takes an optional leading table (the process's default table without one) and calls
// one operation of that table's context in the process; without a table nothing happens.

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ResultSetters.h"
#include "language/values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

// Moves and loads follow the automatic one- and many-relations.
constexpr sLONG kLoadRelated = 0x03;
// A saved new record becomes the selection alone, and the one-records it relates to are saved.
constexpr sLONG kSaveAsSelectionWithRelated = 0x03;

// The table of the optional leading table parameter, else the frame's default table; null
// when there is neither.
VDBQzTableProxy* GetLeadingTableParam(CommandCallBlock& ioBlock)
{
	if (!ioBlock.frame)
		return nullptr;
	if (ioBlock.count >= 1 && ioBlock.params && ioBlock.params[0]) {
		const LanguageValue& cell = *ioBlock.params[0];
		if (IsReferenceCell(cell) && cell.fKind == kFieldReference && CellGet<int16_t>(&cell, kFieldReferenceFieldOffset) == 0) {
			int16_t number = CellGet<int16_t>(&cell, kFieldReferenceTableOffset);
			return number == 0 ? ioBlock.frame->GetDefaultTable() : GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), number);
		}
	}
	return ioBlock.frame->GetDefaultTable();
}

// The calling process's context of the leading table (borrowed), made on first use.
VDBTableContext* GetCommandTableContext(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* table = GetLeadingTableParam(ioBlock);
	VDBBaseContext* database = ioBlock.frame ? ioBlock.frame->GetDatabaseContext() : nullptr;
	return table && database ? database->GetTableContext(table, true) : nullptr;
}

// The commands that call one operation of the table context and answer nothing.
void TableOperation(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	if (!table)
		return;
	switch (ioBlock.commandNumber) {
		case 47: table->SelectAllRecords(kLoadRelated); break;
		case 50: (void)table->FirstRecord(kLoadRelated); break;
		case 51: (void)table->NextRecord(kLoadRelated); break;
		case 110: (void)table->PreviousRecord(kLoadRelated); break;
		case 200: (void)table->LastRecord(kLoadRelated); break;
		case 53: (void)table->SaveCurrentRecord(kSaveAsSelectionWithRelated); break;
		case 66: (void)table->DeleteSelection(GetCommandContext(ioBlock)); break;
		case 68: (void)table->CreateRecord(kLoadRelated); break;
		case 176:
			if (!table->PushRecord())
				RaiseCommandError(kErrorRecordStackFull, ioBlock);
			break;
		case 177: (void)table->PopRecord(); break;
		case 189: (void)table->SelectCurrentRecordOnly(); break;
		default: break;
	}
}

void SelectionCount(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	SetResultLong(ioBlock, table ? table->CountRecordsInSelection() : 0);
}

void TableRecordCount(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	SetResultLong(ioBlock, table ? table->CountRecordsInTable() : 0);
}

void SelectionIsAfterLast(CommandCallBlock& ioBlock)
{
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	SetResultBoolean(ioBlock, table && table->IsAfterLastRecord());
}

} // namespace

void RegisterRecordCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 47, &TableOperation, kCommandPreemptive },
		{ 50, &TableOperation, kCommandPreemptive },
		{ 51, &TableOperation, kCommandPreemptive },
		{ 110, &TableOperation, kCommandPreemptive },
		{ 200, &TableOperation, kCommandPreemptive },
		{ 53, &TableOperation, kCommandPreemptive },
		{ 66, &TableOperation, kCommandPreemptive },
		{ 68, &TableOperation, kCommandPreemptive },
		{ 176, &TableOperation, kCommandPreemptive },
		{ 177, &TableOperation, kCommandPreemptive },
		{ 189, &TableOperation, kCommandPreemptive },
		{ 76, &SelectionCount, kCommandPreemptive },
		{ 83, &TableRecordCount, kCommandPreemptive },
		{ 36, &SelectionIsAfterLast, kCommandPreemptive },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
