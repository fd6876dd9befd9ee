// Field values of current records and of other selected records, queries, sorts and aggregates of selections for plug-ins.
// The table is C+0 (4001 when the host database has none of that number), the field C+2 (4003
// when the table has no such field, or it was deleted), and reading or writing a field needs a
// current record (4004). Values travel in the slot of the field's type: the classic slots when the
// plug-in called the classic entry, uniString for alpha and text fields otherwise. Pictures
// travel as a handle of their data through the classic entry and as a plug-in picture through
// the Unicode one; binary fields as a handle of their bytes through either.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginPictures.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/access/ArrayTransfers.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQueryLines.h"
#include "database/access/VQuerySettings.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "values/tokens/TokenFormat.h"
#include "database/access/VSortLines.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

constexpr int16_t kBadTable = 4001;
constexpr int16_t kBadField = 4003;
constexpr int16_t kNoCurrentRecord = 4004;
constexpr int16_t kDescending = 5;

// The handle selector 17 gave last (a text, picture or binary value): the host keeps it, the
// plug-in copies it before it calls again.
thread_local MemHandle tGivenHandle = nullptr;

// The handle as the one given last, in the text handle slot; false for none.
bool GiveHandle(ClassicParamBlock& ioBlock, MemHandle inHandle)
{
	if (tGivenHandle)
		(void)DisposeMemHandleAndClear(&tGivenHandle);
	tGivenHandle = inHandle;
	ioBlock.textHandle = tGivenHandle;
	return tGivenHandle != nullptr;
}

bool IsValidField(const VDBQzTableProxy* inTable, sWORD inField)
{
	return inField >= 1 && inField <= CountFields(inTable) && FieldExists(inTable, inField);
}

// The table context and the field's type of a field access; null, with the block's error
// set, when the table, the field or the current record is missing.
VDBTableContext* FindFieldAccess(PluginCall& ioCall, ClassicParamBlock& ioBlock, uBYTE& outType)
{
	VDBTableContext* table = GetCallTableContext(ioCall, ioBlock.tableNumber);
	if (!table) {
		ioBlock.error = kBadTable;
		return nullptr;
	}
	if (!IsValidField(table->GetTableProxy(), ioBlock.fieldNumber)) {
		ioBlock.error = kBadField;
		return nullptr;
	}
	if (!table->HasCurrentRecord()) {
		ioBlock.error = kNoCurrentRecord;
		return nullptr;
	}
	outType = GetFieldTypeAndLength(table->GetTableProxy(), ioBlock.fieldNumber, nullptr, false);
	ioBlock.long1 = outType;
	return table;
}

bool IsAlphaType(uBYTE inType)
{
	return inType == LFT_ALPHA || inType == lkFixedPascalText;
}

// The cell's text into the slot of an alpha or text field.
bool GiveText(PluginCall& ioCall, uBYTE inType, const LanguageValue& inCell)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VString text;
	(void)LanguageValueToString(inCell, text);
	if (!ioCall.fFromClassic)
		return FillInlineString(ioCall.Unicode().uniString, text);
	if (IsAlphaType(inType)) {
		CopyStringToPascal(text, block.name, 81);
		return true;
	}
	MemHandle handle = nullptr;
	if (text.IsEmpty())
		handle = NewMemHandle(0);
	else if (NewMacTextHandleFromString(text, &handle) != 0)
		handle = nullptr;
	return GiveHandle(block, handle);
}

// A picture cell: a plug-in picture (null for none) through the Unicode entry, a new handle of
// its data (null for none) through the classic one.
int16_t GivePicture(PluginCall& ioCall, const LanguageValue& inCell)
{
	const auto* picture = inCell.fKind == lkPicture ? static_cast<const VPicture*>(GetCellPointer(inCell)) : nullptr;
	if (!ioCall.fFromClassic) {
		ioCall.Unicode().picture = picture ? AdoptPluginPicture(std::make_unique<VPicture>(*picture)) : nullptr;
		return 0;
	}
	MemHandle handle = picture ? picture->GetPicHandle(false) : nullptr;
	(void)GiveHandle(ioCall.Unicode().classic, handle);
	return picture && !handle ? int16_t(-108) : int16_t(0);
}

// A binary cell's bytes in a new handle.
int16_t GiveBlob(ClassicParamBlock& ioBlock, const LanguageValue& inCell)
{
	MemHandle copy = nullptr;
	MemHandle bytes = inCell.fKind == lkBlob ? GetCellHandle(inCell, kBlobHandleOffset) : nullptr;
	if (!bytes)
		copy = NewMemHandle(0);
	else if (DuplicateMemHandle(bytes, &copy) != 0)
		copy = nullptr;
	return GiveHandle(ioBlock, copy) ? int16_t(0) : int16_t(-108);
}

// The field's value into the slot of its type; the result code.
int16_t GiveSlotValue(PluginCall& ioCall, uBYTE inType, const LanguageValue& inValue)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	int32_t number = 0;
	int16_t shortNumber = 0;
	bool flag = false;
	double real = 0;
	switch (inType) {
		case LFT_ALPHA:
		case lkFixedPascalText:
		case LFT_TEXT:
			return GiveText(ioCall, inType, inValue) ? 0 : -108;
		case LFT_PICTURE:
		case LFT_PICTURE_VALUE: return GivePicture(ioCall, inValue);
		case LFT_BLOB: return GiveBlob(block, inValue);
		case LFT_REAL:
			(void)LanguageValueToReal(inValue, &real, false);
			SetBlockReal(block, real);
			break;
		case LFT_DATE:
			block.date[0] = inValue.fKind == lkDate ? CellGet<int16_t>(&inValue, kDateDayOffset) : 0;
			block.date[1] = inValue.fKind == lkDate ? CellGet<int16_t>(&inValue, kDateMonthOffset) : 0;
			block.date[2] = inValue.fKind == lkDate ? CellGet<int16_t>(&inValue, kDateYearOffset) : 0;
			break;
		case LFT_BOOLEAN:
			(void)LanguageValueToBoolean(inValue, &flag, true);
			block.short1 = flag ? 1 : 0;
			break;
		case LFT_INTEGER:
			(void)LanguageValueToInteger(inValue, &shortNumber, true);
			block.short1 = shortNumber;
			break;
		case LFT_LONG:
		case LFT_TIME:
			(void)LanguageValueToLong(inValue, &number, true);
			block.long5 = number;
			break;
		default: return -1;
	}
	return 0;
}

// The picture of the slot as a cell: a null one clears the field; an address that is no live
// plug-in picture is refused.
bool TakePicture(const PluginCall& inCall, LanguageValue& outCell)
{
	std::unique_ptr<VPicture> picture;
	if (inCall.fFromClassic) {
		picture = std::make_unique<VPicture>();
		picture->FromMacPicHandle(static_cast<MemHandle>(inCall.Unicode().classic.textHandle));
	} else if (const void* address = inCall.Unicode().picture) {
		const VPicture* live = FindPluginPicture(address);
		if (!live)
			return false;
		picture = std::make_unique<VPicture>(*live);
	}
	outCell.fKind = lkPicture;
	SetCellPointer(outCell, picture.release());
	return true;
}

// The handle's bytes as a binary cell (none for a null handle).
bool TakeBlob(const ClassicParamBlock& inBlock, LanguageValue& outCell)
{
	InitLanguageValue(lkBlob, 0, outCell);
	MemHandle copy = nullptr;
	if (auto handle = static_cast<MemHandle>(inBlock.textHandle); handle && DuplicateMemHandle(handle, &copy) != 0)
		return false;
	SetCellHandle(outCell, kBlobHandleOffset, copy);
	CellSet<int32_t>(&outCell, kBlobSizeOffset, GetMemHandleSize(copy));
	return true;
}

// The value of the slot of the field's type as a cell; false for a type without a slot.
bool TakeSlotValue(const PluginCall& inCall, uBYTE inType, LanguageValue& outCell)
{
	const ClassicParamBlock& block = inCall.Unicode().classic;
	VString text;
	switch (inType) {
		case LFT_ALPHA:
		case lkFixedPascalText:
		case LFT_TEXT: {
			if (!inCall.fFromClassic)
				text = InlineStringToString(inCall.Unicode().uniString);
			else if (IsAlphaType(inType))
				(void)CopyMacTextToString(block.name + 1, block.name[0], text);
			else if (auto handle = static_cast<MemHandle>(block.textHandle))
				(void)CopyMacTextToString(*handle, GetMemHandleSize(handle), text);
			SetLanguageValueFromString(text, outCell);
			return true;
		}
		case LFT_PICTURE:
		case LFT_PICTURE_VALUE: return TakePicture(inCall, outCell);
		case LFT_BLOB: return TakeBlob(block, outCell);
		case LFT_REAL:
			InitLanguageValue(lkReal, 0, outCell);
			CellSet<double>(&outCell, kValueOffset, GetBlockReal(block));
			return true;
		case LFT_DATE:
			InitLanguageValue(lkDate, 0, outCell);
			CellSet<int16_t>(&outCell, kDateDayOffset, block.date[0]);
			CellSet<int16_t>(&outCell, kDateMonthOffset, block.date[1]);
			CellSet<int16_t>(&outCell, kDateYearOffset, block.date[2]);
			return true;
		case LFT_BOOLEAN:
			InitLanguageValue(lkBoolean, 0, outCell);
			outCell.fPayload[0] = block.short1 != 0 ? 1 : 0;
			return true;
		case LFT_INTEGER:
			InitLanguageValue(lkInteger, 0, outCell);
			CellSet<int16_t>(&outCell, kValueOffset, block.short1);
			return true;
		case LFT_LONG:
		case LFT_TIME:
			InitLanguageValue(inType == LFT_LONG ? lkLongInteger : lkTime, 0, outCell);
			CellSet<int32_t>(&outCell, kValueOffset, block.long5);
			return true;
		default: return false;
	}
}

// The operation on the current record's field with a cell; its result code into the block.
template <class Operation>
void OnCurrentField(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	uBYTE type = 0;
	VDBTableContext* table = FindFieldAccess(ioCall, block, type);
	if (!table)
		return;
	StLanguageValue cell;
	block.error = inOperation(*table->GetCurrentRecord(), block.fieldNumber, type, cell.Get());
}

void GetFieldValue(PluginCall& ioCall)
{
	OnCurrentField(ioCall, [&ioCall](VDBRecord& ioRecord, sWORD inField, uBYTE inType, LanguageValue& ioCell) -> int16_t {
		return ioRecord.GetFieldValue(inField, 0, ioCell) == VE_OK ? GiveSlotValue(ioCall, inType, ioCell) : int16_t(-1);
	});
}

void SetFieldValue(PluginCall& ioCall)
{
	OnCurrentField(ioCall, [&ioCall](VDBRecord& ioRecord, sWORD inField, uBYTE inType, LanguageValue& ioCell) -> int16_t {
		return TakeSlotValue(ioCall, inType, ioCell) && ioRecord.SetFieldValue(inField, ioCell, 0) == VE_OK ? 0 : -1;
	});
}

// 559: field long1 of the record at position long2 + 1 of the selection of table C+0, or of
// the subtable behind its field C+2, into the slot of its type (long2 -1 reads the first);
// long1 becomes the type. The selection's position is the same afterwards.
void GetSelectedRecordField(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (table && block.fieldNumber != 0)
		table = table->GetSubtableContext(block.fieldNumber);
	if (!table) {
		block.error = kBadTable;
		return;
	}
	const sWORD field = sWORD(block.long1);
	if (!IsValidField(table->GetTableProxy(), field)) {
		block.error = kBadField;
		return;
	}
	const uBYTE type = GetFieldTypeAndLength(table->GetTableProxy(), field, nullptr, false);
	const sLONG kept = table->GetPositionInSelection();
	int16_t code = kNoCurrentRecord;
	if (table->GoToSelectedRecord(block.long2 + 1, 0) && table->HasCurrentRecord()) {
		StLanguageValue cell;
		code = table->GetCurrentRecord()->GetFieldValue(field, 0, cell.Get()) == VE_OK ? GiveSlotValue(ioCall, type, cell.Get()) : int16_t(-1);
	}
	block.long1 = type;
	(void)table->GoToSelectedRecord(kept, 0);
	block.error = code;
}

// The table of C+0 with the block's error 0; null with 4001 when there is none.
VDBTableContext* FindBlockTable(PluginCall& ioCall, ClassicParamBlock& ioBlock)
{
	VDBTableContext* table = GetCallTableContext(ioCall, ioBlock.tableNumber);
	ioBlock.error = table ? 0 : kBadTable;
	return table;
}

// Each of the `tailCount` lines after the block handed with its field's table (a table of 0
// is the block's); 4001 or 4003 for the first line of a missing table or field, else 0.
template <class Line, class Take>
int16_t TakeTailLines(PluginCall& ioCall, const ClassicParamBlock& inBlock, Take inTake)
{
	const auto* lines = reinterpret_cast<const Line*>(&inBlock + 1);
	for (int16_t i = 0; i < inBlock.tailCount; ++i) {
		Line line;
		std::memcpy(&line, lines + i, sizeof line);
		VDBTableContext* table = GetCallTableContext(ioCall, line.table == 0 ? inBlock.tableNumber : line.table);
		if (!table)
			return kBadTable;
		if (!IsValidField(table->GetTableProxy(), line.field))
			return kBadField;
		inTake(line, table->GetTableProxy());
	}
	return 0;
}

// 13: the entries after the block sort the selection (a table of 0 is C+0's); without
// entries the sort editor would be shown, which a plug-in's call cannot host: nothing is
// sorted then.
void SortSelection(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBTableContext* table = FindBlockTable(ioCall, block);
	if (!table || block.tailCount <= 0)
		return;
	VSortLines lines;
	block.error = TakeTailLines<QzTailEntry>(ioCall, block, [&lines](const QzTailEntry& inLine, VDBQzTableProxy* inTable) {
		(void)lines.AddField(inTable, inLine.field, inLine.order == kDescending ? 0 : 1, -1);
	});
	if (block.error == 0 && !table->SortSelection(lines))
		block.error = -1;
}

// A number of a query line's value bytes as a cell of the kind.
template <class Number>
void NumberCell(const QzQueryLine& inLine, uBYTE inKind, LanguageValue& outCell)
{
	Number number{};
	std::memcpy(&number, inLine.value.bytes, sizeof number);
	InitLanguageValue(inKind, 0, outCell);
	CellSet<Number>(&outCell, kValueOffset, number);
}

// A query line's value as a cell of its field's type: texts from the caller's form, numbers,
// dates and booleans from their bytes; another type gives its kind with no value.
void ReadQueryValue(const QzQueryLine& inLine, uBYTE inType, bool inFromClassic, LanguageValue& outCell)
{
	VString text;
	switch (inType) {
		case LFT_ALPHA:
		case lkFixedPascalText:
		case LFT_TEXT: {
			if (const auto* pascal = static_cast<const uint8_t*>(inLine.value.text); pascal && inFromClassic) {
				(void)CopyMacTextToString(pascal + 1, std::min<int32_t>(pascal[0], 80), text);
			} else if (const auto* units = static_cast<const uint16_t*>(inLine.value.text)) {
				int32_t length = 0;
				while (length < (1 << 20) && units[length] != 0)
					++length;
				text = VString(reinterpret_cast<const UniChar*>(units), length);
			}
			SetLanguageValueFromString(text, outCell);
			return;
		}
		case LFT_REAL: NumberCell<double>(inLine, lkReal, outCell); return;
		case LFT_DATE: {
			QzDate date;
			std::memcpy(&date, inLine.value.bytes, sizeof date);
			InitLanguageValue(lkDate, 0, outCell);
			CellSet<int16_t>(&outCell, kDateDayOffset, date.day);
			CellSet<int16_t>(&outCell, kDateMonthOffset, date.month);
			CellSet<int16_t>(&outCell, kDateYearOffset, date.year);
			return;
		}
		case LFT_BOOLEAN:
			InitLanguageValue(lkBoolean, 0, outCell);
			outCell.fPayload[0] = inLine.value.bytes[0] != 0 ? 1 : 0;
			return;
		case LFT_INTEGER: NumberCell<int16_t>(inLine, lkInteger, outCell); return;
		case LFT_LONG: NumberCell<int32_t>(inLine, lkLongInteger, outCell); return;
		case LFT_TIME: NumberCell<int32_t>(inLine, lkTime, outCell); return;
		case LFT_LONG8: NumberCell<int64_t>(inLine, lkInt64, outCell); return;
		default: outCell.fKind = inType; return;
	}
}

// 14: the `tailCount` QzQueryLine records after the block query table C+0 (a negative count
// runs the query with no line); without lines the query editor would be shown, which a
// plug-in's call cannot host: nothing runs. The caller's success flag tells whether it ran.
void QueryTable(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBTableContext* table = FindBlockTable(ioCall, block);
	if (!table)
		return;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	auto* engine = dynamic_cast<VDBTableContext_dbqz_Table*>(table);
	bool ran = false;
	if (block.tailCount != 0 && engine && context) {
		VQueryLines lines;
		block.error = TakeTailLines<QzQueryLine>(ioCall, block, [&](const QzQueryLine& inLine, VDBQzTableProxy* inTable) {
			StLanguageValue value;
			ReadQueryValue(inLine, GetFieldTypeAndLength(inTable, inLine.field, nullptr, false), ioCall.fFromClassic, value.Get());
			lines.AddLine(inTable, inLine.field, inLine.comparison, inLine.conjunction, value.Get(), nullptr);
		});
		if (block.error != 0)
			return;
		VQuerySettings settings;
		ran = engine->QueryWithLines(context, lines, settings);
	}
	if (context)
		GetEffectiveLanguageContext(context)->SetOK(ran);
}

// The request of selector 504 and one column of its answer (64-bit: the element handle takes
// 8 bytes).
#pragma pack(push, 2)
struct ArraysRequest {
	int32_t fFirst; // 1-based; 0: all the records
	int32_t fCount;
	int16_t fTable;
	int16_t fColumnCount; // then that many (table, field) pairs; field 0: the record numbers
};
struct ArrayColumn {
	int16_t fKind;
	int32_t fCount;
	MemHandle fElements;
};
#pragma pack(pop)
static_assert(sizeof(ArraysRequest) == 12 && sizeof(ArrayColumn) == 14);

// 504: the columns the request in `handle` names, of its range of the table's selection, into
// new arrays; `handle` then holds a new handle of a 16-bit column count and each column's
// array (kind, count, elements), all the plug-in's. The request is left to the plug-in.
void SelectionToNewArrays(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	const auto request = static_cast<MemHandle>(block.handle);
	block.handle = nullptr;
	const int32_t size = request ? GetMemHandleSize(request) : 0;
	ArraysRequest head{};
	if (size >= int32_t(sizeof head))
		std::memcpy(&head, *request, sizeof head);
	if (size < int32_t(sizeof head) || head.fColumnCount < 0 || size < int32_t(sizeof head) + head.fColumnCount * 4) {
		block.error = -1;
		return;
	}
	VDBTableContext* table = GetCallTableContext(ioCall, head.fTable);
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (!table || !context) {
		block.error = kBadTable;
		return;
	}
	std::vector<LanguageValue> cells(size_t(head.fColumnCount));
	VSelectionToArraySettings settings;
	for (int16_t i = 0; i < head.fColumnCount; ++i) {
		int16_t pair[2];
		std::memcpy(pair, *request + sizeof head + size_t(i) * 4, sizeof pair);
		VDBTableContext* columnTable = GetCallTableContext(ioCall, pair[0]);
		if (!columnTable || (pair[1] != 0 && !IsValidField(columnTable->GetTableProxy(), pair[1]))) {
			block.error = columnTable ? kBadField : kBadTable;
			return;
		}
		cells[size_t(i)].fKind = lkUndefined;
		VRefPtr<VDataSource> source(new VDataSource_value(cells[size_t(i)], true, 0), false);
		(void)settings.AddPair(source.Get(), columnTable->GetTableProxy(), pair[1]);
	}
	const sLONG first = head.fFirst <= 0 ? 0 : head.fFirst - 1;
	const sLONG last = head.fFirst <= 0 ? -1 : head.fFirst + head.fCount - 2;
	MemHandle answer = nullptr;
	if (head.fColumnCount > 0 && settings.Execute(context, first, last))
		answer = NewMemHandleFilled(int32_t(sizeof(int16_t) + cells.size() * sizeof(ArrayColumn)), 0);
	settings.Clear();
	if (!answer) {
		for (LanguageValue& cell : cells)
			ClearLanguageValue(cell);
		block.error = -1;
		return;
	}
	std::memcpy(*answer, &head.fColumnCount, sizeof head.fColumnCount);
	for (size_t i = 0; i < cells.size(); ++i) {
		const ArrayColumn column{ cells[i].fKind, GetArrayCount(cells[i]), GetArrayHandle(cells[i]) };
		std::memcpy(*answer + sizeof(int16_t) + i * sizeof column, &column, sizeof column);
	}
	block.handle = answer;
	block.error = 0;
}

// A column entry of selector 166 (42 bytes).
#pragma pack(push, 2)
struct NamedArrayColumn {
	uint8_t fName[32]; // Pascal, Mac characters, at most 31
	int32_t fOwner;
	uint8_t fScope; // 0 local, 1 process, 2 interprocess
	uint8_t fReserved;
	int16_t fTable;
	int16_t fField; // 0: the record numbers
};
#pragma pack(pop)
static_assert(sizeof(NamedArrayColumn) == 42);

// 166: the `long3` column entries of the handle in `handle` name arrays of the caller that get
// the columns of records `long1` to `long2` (1-based) of the selection; entries of a missing
// table or field are passed over, the first table left drives the load. The result code is
// the language's after the load (-1 without entries).
void SelectionToArrays(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const auto entries = static_cast<MemHandle>(block.handle);
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (block.long3 <= 0 || !entries || !context || GetMemHandleSize(entries) < int64_t(block.long3) * int32_t(sizeof(NamedArrayColumn))) {
		block.error = -1;
		return;
	}
	VSelectionToArraySettings settings;
	for (int32_t i = 0; i < block.long3; ++i) {
		NamedArrayColumn column;
		std::memcpy(&column, *entries + size_t(i) * sizeof column, sizeof column);
		VDBTableContext* table = GetCallTableContext(ioCall, column.fTable);
		if (!table || (column.fField != 0 && !IsValidField(table->GetTableProxy(), column.fField)))
			continue;
		VString name;
		(void)CopyMacTextToString(column.fName + 1, std::min<int32_t>(column.fName[0], 31), name);
		uBYTE pascal[256] = {};
		StringToPascalUTF8(name, pascal);
		VRefPtr<VDataSource> source(new VDataSource_variable(context, column.fScope, pascal, 0), false);
		(void)settings.AddPair(source.Get(), table->GetTableProxy(), column.fField);
	}
	if (settings.CountPairs() == 0) {
		block.error = -1;
		return;
	}
	SetLanguageErrorCode(context, 0);
	(void)settings.Execute(context, std::max(block.long1 - 1, 0), block.long2 - 1);
	block.error = GetEffectiveLanguageContext(context)->GetLanguageErrorCode();
}

// 510: kinds 1 to 4 (sum, average, maximum, minimum) into the real; any other kind leaves 0.
void ComputeSelectionAggregate(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	SetBlockReal(block, 0);
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table) {
		block.error = kBadTable;
		return;
	}
	if (!IsValidField(table->GetTableProxy(), block.fieldNumber)) {
		block.error = kBadField;
		return;
	}
	if (block.long1 < 1 || block.long1 > 4)
		return;
	StLanguageValue result;
	double value = 0;
	if (!table->ComputeStatisticOnSelection(block.fieldNumber, block.long1, result.Get(), 0) || !LanguageValueToReal(result.Get(), &value, false)) {
		block.error = -1;
		return;
	}
	SetBlockReal(block, value);
}

constexpr SelectorHandlerRow kSelectionSelectors[] = {
	{ 13, &SortSelection },
	{ 14, &QueryTable },
	{ 17, &GetFieldValue },
	{ 18, &SetFieldValue },
	{ 166, &SelectionToArrays },
	{ 504, &SelectionToNewArrays },
	{ 559, &GetSelectedRecordField },
	{ 510, &ComputeSelectionAggregate },
};

const StSelectorFamily sSelectionFamily(kSelectionSelectors);

} // namespace
