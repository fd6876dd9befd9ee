// Current record and selection navigation for plug-ins: each selector names its table in C+0
// and answers 4001 for a table the host database does not have.

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/VDBTableContext.h"
#include "language/context/VDBLanguageContext.h"

namespace {

constexpr int16_t kBadTable = 4001;
constexpr int16_t kOutOfRange = 4002;

// The move flags of C+8 and C+9: bit 1 and bit 0.
int32_t MoveFlags(const QzClassicBlock& inBlock)
{
	return (inBlock.byte1 != 0 ? 2 : 0) | (inBlock.byte2 != 0 ? 1 : 0);
}

// Runs the operation on the table's context; the result code is the language error code it
// leaves (or the operation's own range code).
template <class Operation>
void OnTableContext(PluginCall& ioCall, Operation inOperation)
{
	QzClassicBlock& block = ioCall.Classic();
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table) {
		block.error = kBadTable;
		return;
	}
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (context)
		SetLanguageErrorCode(context, 0);
	const int16_t own = inOperation(*table, block);
	block.error = own != 0 ? own : (context ? GetEffectiveLanguageContext(context)->GetLanguageErrorCode() : 0);
}

void NextRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		(void)ioTable.NextRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void PreviousRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		(void)ioTable.PreviousRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void GotoSelectedRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		if (ioBlock.recordNumber < 0 || ioBlock.recordNumber >= ioTable.CountRecordsInSelection())
			return kOutOfRange;
		(void)ioTable.GoToSelectedRecord(ioBlock.recordNumber, MoveFlags(ioBlock));
		return 0;
	});
}

void FirstRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		(void)ioTable.FirstRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void RecordsInSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.CountRecordsInSelection();
		return 0;
	});
}

void AllRecords(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock&) -> int16_t {
		ioTable.SelectAllRecords(0);
		return 0;
	});
}

void BeforeSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.IsBeforeSelection() ? 1 : 0;
		return 0;
	});
}

void EndSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.CountRecordsInSelection() == 0 || ioTable.IsAfterLastRecord() ? 1 : 0;
		return 0;
	});
}

void SelectedRecordPosition(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.GetPositionInSelection();
		return 0;
	});
}

void CurrentRecordNumber(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		ioBlock.recordNumber = ioTable.GetRecordNumberAt(ioTable.GetPositionInSelection());
		return 0;
	});
}

void GotoRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, QzClassicBlock& ioBlock) -> int16_t {
		if (ioBlock.recordNumber < 0)
			return kOutOfRange;
		(void)ioTable.GoToRecord(ioBlock.recordNumber, 0);
		return 0;
	});
}

constexpr SelectorHandlerRow kRecordSelectors[] = {
	{ 3, &NextRecord },
	{ 4, &PreviousRecord },
	{ 5, &GotoSelectedRecord },
	{ 6, &RecordsInSelection },
	{ 7, &AllRecords },
	{ 8, &FirstRecord },
	{ 15, &BeforeSelection },
	{ 16, &EndSelection },
	{ 51, &SelectedRecordPosition },
	{ 73, &CurrentRecordNumber },
	{ 96, &GotoRecord },
};

const StSelectorFamily sRecordFamily(kRecordSelectors);

} // namespace
