// Current record and selection navigation for plug-ins: each selector names its table in C+0
// and answers 4001 for a table the host database does not have. Records made, saved, reloaded
// and tested; the current record as a record image in a memory handle (26), and an image
// loaded into it (27); the records related to it (43, 44, 412, 413); a subtable's count, the
// current record added to a set (36, 74) and two questions about a table's state (533, 537).

#include "plugins/selectors/SelectorSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/RecordImage.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/memory/MemHandles.h"

#include <cstring>

namespace {

constexpr int16_t kBadTable = 4001;
constexpr int16_t kOutOfRange = 4002;
constexpr int16_t kNotARelation = -9951;

// The move flags of C+8 and C+9: bit 1 and bit 0.
int32_t MoveFlags(const ClassicParamBlock& inBlock)
{
	return (inBlock.byte1 != 0 ? 2 : 0) | (inBlock.byte2 != 0 ? 1 : 0);
}

// Runs the operation on the table's context; the result code is the language error code it
// leaves (or the operation's own range code).
template <class Operation>
void OnTableContext(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Classic();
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

void CreateRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		(void)ioTable.CreateRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void SaveRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock&) -> int16_t {
		(void)ioTable.SaveCurrentRecord(1);
		return 0;
	});
}

void IsRecordLocked(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.HasCurrentRecord() && ioTable.IsCurrentRecordLocked() ? 1 : 0;
		return 0;
	});
}

// C+272 1 makes the table read-only for the process, any other value read-write.
void SetTableReadOnly(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioTable.SetReadOnly(ioBlock.long1 == 1);
		return 0;
	});
}

// The record at the current position loaded again; nothing without a position.
void ReloadCurrentRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock&) -> int16_t {
		const ulmo::sLONG position = ioTable.GetPositionInSelection();
		if (position >= 0)
			(void)ioTable.GoToSelectedRecord(position, 0);
		return 0;
	});
}

// 43 loads the one-records the current record relates to, 44 its many-records.
void ApplyRecordOperation(PluginCall& ioCall, bool inOne, bool inMany)
{
	OnTableContext(ioCall, [inOne, inMany](VDBTableContext& ioTable, ClassicParamBlock&) -> int16_t {
		if (ioTable.HasCurrentRecord())
			ioTable.LoadRelatedRecords(inOne, inMany, 0);
		return 0;
	});
}

void NextRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		(void)ioTable.NextRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void PreviousRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		(void)ioTable.PreviousRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void GotoSelectedRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		if (ioBlock.recordNumber < 0 || ioBlock.recordNumber >= ioTable.CountRecordsInSelection())
			return kOutOfRange;
		(void)ioTable.GoToSelectedRecord(ioBlock.recordNumber, MoveFlags(ioBlock));
		return 0;
	});
}

void FirstRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		(void)ioTable.FirstRecord(MoveFlags(ioBlock));
		return 0;
	});
}

void RecordsInSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.CountRecordsInSelection();
		return 0;
	});
}

void AllRecords(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock&) -> int16_t {
		ioTable.SelectAllRecords(0);
		return 0;
	});
}

void BeforeSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.IsBeforeSelection() ? 1 : 0;
		return 0;
	});
}

void EndSelection(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.CountRecordsInSelection() == 0 || ioTable.IsAfterLastRecord() ? 1 : 0;
		return 0;
	});
}

void SelectedRecordPosition(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.long1 = ioTable.GetPositionInSelection();
		return 0;
	});
}

void CurrentRecordNumber(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.recordNumber = ioTable.GetRecordNumberAt(ioTable.GetPositionInSelection());
		return 0;
	});
}

void GotoRecord(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		if (ioBlock.recordNumber < 0)
			return kOutOfRange;
		(void)ioTable.GoToRecord(ioBlock.recordNumber, 0);
		return 0;
	});
}

// 26: a new handle in `handle` with the current record's image (-3 without a record).
void GetRecordImage(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ioBlock.handle = nullptr;
		ulmo::VMemoryBuffer<> image;
		if (const ulmo::sLONG code = WriteRecordImage(&ioTable, image))
			return int16_t(code);
		MemHandle handle = NewMemHandle(int32_t(image.GetDataSize()));
		if (!handle)
			return -108;
		std::memcpy(*handle, image.GetDataPtr(), image.GetDataSize());
		ioBlock.handle = handle;
		return 0;
	});
}

// 27: the image in the handle at `handle` loaded into the current record, or into a new one
// when there is none; -4 for bytes that are no image of this table's records.
void SetRecordImage(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		const auto handle = static_cast<MemHandle>(ioBlock.handle);
		if (!handle)
			return -4;
		ulmo::uBYTE fieldType = 0;
		return int16_t(ReadRecordImage(&ioTable, *handle, ulmo::VSize(GetMemHandleSize(handle)), !ioTable.HasCurrentRecord(), &fieldType));
	});
}

// 412: table `fieldNumber`'s context loads its many related records through its field
// `tableNumber` (the two slots are this way round); `byte1` 1 when the table and field exist.
void LoadRelatedMany(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBTableContext* table = GetCallTableContext(ioCall, block.fieldNumber);
	const bool known = table && block.tableNumber >= 1 && block.tableNumber <= CountFields(table->GetTableProxy()) && FieldExists(table->GetTableProxy(), block.tableNumber);
	if (known)
		table->RelateManyForField(block.tableNumber, 0);
	block.byte1 = known ? 1 : 0;
}

// 413: the record related to table C+0's current record through its field C+2 is loaded;
// -9951 for a field that is no relation.
void LoadRelatedOne(PluginCall& ioCall)
{
	OnTableContext(ioCall, [](VDBTableContext& ioTable, ClassicParamBlock& ioBlock) -> int16_t {
		ulmo::sWORD endField = 0;
		if (!ioTable.GetRelatedTableContext(ioBlock.fieldNumber, &endField))
			return kNotARelation;
		ioTable.RelateOneForField(ioBlock.fieldNumber, 1);
		return 0;
	});
}

// 36: the records selected in table C+0, or in the subtable behind its field C+2.
void CountSubtableSelection(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (table && block.fieldNumber != 0)
		table = table->GetSubtableContext(block.fieldNumber);
	if (!table) {
		block.error = kBadTable;
		return;
	}
	block.long1 = table->CountRecordsInSelection();
}

// 74: the current record of C+0 into the set named in uniText1 (39 when there is none, 35 for
// another table's); nothing without a current record.
void AddCurrentRecordToSet(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table) {
		block.error = kBadTable;
		return;
	}
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	const ulmo::sLONG record = table->GetCurrentRecordNumber();
	block.error = 0;
	if (record >= 0 && context)
		block.error = AddOrRemoveRecordInNamedSet(context, GetUniText(ioCall.Unicode().uniText1), table->GetTableNumber(), record, true);
}

// 533: for an existing table, modes 1 and 2 are served (1) and others answered as asked; 0
// for a table there is not.
void TableSupportsMode(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const bool known = database && block.tableNumber >= 1 && block.tableNumber <= database->CountTableSlots() && database->GetTableProxy(block.tableNumber);
	if (!known)
		block.long1 = 0;
	else if (block.long1 == 1 || block.long1 == 2)
		block.long1 = 1;
}

// 537: `byte1` 1 when the table's context (made when missing, the number not validated) is
// outside every relation walk of the process, 0 inside one or without a context.
void QueryTableContextState(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	VDBTableContext* table = base ? base->GetTableContextByNumber(block.tableNumber, true) : nullptr;
	block.byte1 = table && !table->IsInRelationWalk() ? 1 : 0;
}

constexpr SelectorHandlerRow kRecordSelectors[] = {
	{ 1, &CreateRecord },
	{ 2, &SaveRecord },
	{ 3, &NextRecord },
	{ 4, &PreviousRecord },
	{ 5, &GotoSelectedRecord },
	{ 6, &RecordsInSelection },
	{ 7, &AllRecords },
	{ 8, &FirstRecord },
	{ 15, &BeforeSelection },
	{ 16, &EndSelection },
	{ 26, &GetRecordImage },
	{ 27, &SetRecordImage },
	{ 36, &CountSubtableSelection },
	{ 40, &IsRecordLocked },
	{ 41, &SetTableReadOnly },
	{ 42, &ReloadCurrentRecord },
	{ 43, [](PluginCall& ioCall) { ApplyRecordOperation(ioCall, true, false); } },
	{ 44, [](PluginCall& ioCall) { ApplyRecordOperation(ioCall, false, true); } },
	{ 51, &SelectedRecordPosition },
	{ 73, &CurrentRecordNumber },
	{ 74, &AddCurrentRecordToSet },
	{ 96, &GotoRecord },
	{ 412, &LoadRelatedMany },
	{ 413, &LoadRelatedOne },
	{ 533, &TableSupportsMode },
	{ 537, &QueryTableContextState },
};

const StSelectorFamily sRecordFamily(kRecordSelectors);

} // namespace
