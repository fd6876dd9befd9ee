// The styled-document commands on tables: a new table put in through a range, a row of
// values appended, and the objects of a table's rows, columns and cells.

#include "document/VQuillonComponent.h"
#include "document/commands/StyledDocumentParams.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageValue.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace ulmo;

namespace {

constexpr sLONG kMostTableRows = 1000;
constexpr sLONG kMostTableColumns = 100;
constexpr sLONG kMostCountAsked = 10000;

// The table element of parameter 1 and its table as it is now; ('qln1', 114) for another
// object.
VRefPtr<VQuillonDocumentObject> GetTableParam(CommandCallBlock& ioBlock, VDocTableInfo& outTable, size_t& outIndex)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (target && (target->GetKind() != kQuillonTable || !target->GetTable(outTable, outIndex))) {
		VQuillonComponent::PushError(kQuillonErrorNotATable);
		target = nullptr;
	}
	return target;
}

// 1473: mode, option, columns, rows: a table of empty cells put in through the range; the
// table's element.
void InsertDocumentTable(CommandCallBlock& ioBlock)
{
	int32_t columns = 0, rows = 0;
	const bool columnsGiven = GetOptionalParamLong(ioBlock, 4, columns);
	if (!GetOptionalParamLong(ioBlock, 5, rows))
		rows = columnsGiven ? 1 : 0;
	if (uint32_t(rows) > uint32_t(kMostTableRows) || uint32_t(columns) > uint32_t(kMostTableColumns)) {
		VQuillonComponent::PushError(kQuillonErrorTableSize);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	InsertionMode mode;
	VRefPtr<VQuillonDocumentObject> range;
	if (ReadInsertionMode(ioBlock, 2, 0, mode))
		range = GetDocumentObjectParam(ioBlock, 1);
	if (!range || !range->IsRange()) {
		if (range)
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	sLONG start = 0, end = 0, from = 0, to = 0;
	range->GetRange(start, end);
	mode.GetStretch(start, end, from, to);
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(range.Get(), layout, false);
	if (!layout) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	// At a table's start a table goes before it; anywhere further in, it would be inside.
	if (const std::optional<VQuillonNode> table = layout->RetainLayoutFromCharPos(from, kQuillonNodeTable); table && from > table->fStart) {
		VQuillonComponent::PushError(kQuillonErrorTableInTable);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	const std::optional<VDocParagraph> fragment = layout->GetDocText().MakeTableFragment(from, to, rows, columns);
	const sLONG inserted = fragment ? layout->ReplaceWithFragment(*fragment, from, to, nullptr) : 0;
	// The new table, after the paragraph end put before it when there is one.
	std::optional<VQuillonNode> made = layout->RetainLayoutFromCharPos(from, kQuillonNodeTable);
	if (!made || made->fStart != from)
		made = layout->RetainLayoutFromCharPos(from + 1, kQuillonNodeTable);
	if (inserted == 0 || !made) {
		vThrowError(VE_UNKNOWN_ERROR);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	mode.MoveRange(*range, start, end, inserted);
	SetResultDocumentObject(ioBlock, range->NewElementObject(made->fID));
}

// The localized texts of booleans: items 7 (true) and 8 (false) of list 50.
constexpr sLONG kBooleanTextsList = 50;
constexpr sLONG kTrueTextItem = 7;
constexpr sLONG kFalseTextItem = 8;

// A number, date, time or boolean parameter as a cell shows it.
VString FormatCellValue(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	switch (GetParamKind(ioBlock, inNumber)) {
	case lkReal:
		FormatRealToString(GetParamReal(ioBlock, inNumber), text, false);
		break;
	case lkBoolean: {
		const bool value = GetParamBoolean(ioBlock, inNumber);
		VQzLocalizationManager* manager = GetApplicationLocalizationManager();
		if (!manager || !manager->GetListString(kBooleanTextsList, value ? kTrueTextItem : kFalseTextItem, text) || text.IsEmpty())
			text = value ? "True" : "False";
		break;
	}
	case lkDate: {
		DateFields date;
		GetParamDate(ioBlock, inNumber, date);
		FormatDateWithTime(date, 0, 1, text);
		break;
	}
	case lkTime:
		FormatDurationText(sLONG8(GetParamTime(ioBlock, inNumber)) * 1000, 1, text);
		break;
	default:
		text = VString(std::to_string(GetParamReal(ioBlock, inNumber) < 0 ? sLONG8(GetParamReal(ioBlock, inNumber) - 0.5) : sLONG8(GetParamReal(ioBlock, inNumber) + 0.5)));
		break;
	}
	return text;
}

// A value of parameter N as a cell's content: a text, a number, date, time or boolean as its
// text, a picture inline (kept by the document). False for another kind (an array among them).
bool ReadCellValue(CommandCallBlock& ioBlock, int32_t inNumber, VDocText& ioDocument, VDocParagraph& outCell)
{
	switch (GetParamKind(ioBlock, inNumber)) {
	case lkPicture: {
		VPicture picture;
		if (!GetParamPicture(ioBlock, inNumber, picture) || !picture.GetData())
			return false;
		const std::vector<uBYTE>& bytes = picture.GetData()->GetBytes();
		const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size());
		if (!codec)
			return false;
		const std::string type(codec->GetMIMEType());
		const VString id = ioDocument.AddImage({ type, std::make_shared<const std::vector<uBYTE>>(bytes), VString(type) });
		VSpanTextContent cell;
		cell.ReplaceWithSpanRef(0, 0, VSpanTextRef(kSpanTextRef_Image, id));
		outCell = cell.GetParagraph();
		return true;
	}
	case lkUnicodeText: {
		VString text;
		if (!GetParamString(ioBlock, inNumber, text))
			return false;
		outCell.SetText(text);
		return true;
	}
	case lkReal:
	case lkLongInteger:
	case lkInteger:
	case lkInt64:
	case lkBoolean:
	case lkDate:
	case lkTime:
		outCell.SetText(FormatCellValue(ioBlock, inNumber));
		return true;
	default:
		return false;
	}
}

// 1474: up to 100 values: a row after the table's last, one cell a value; the rows object
// of the new row.
void AppendTableRow(CommandCallBlock& ioBlock)
{
	if (ioBlock.count - 1 > kMostTableColumns) {
		VQuillonComponent::PushError(kQuillonErrorTableSize);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	VDocTableInfo table;
	size_t index = 0;
	VRefPtr<VQuillonDocumentObject> target = GetTableParam(ioBlock, table, index);
	if (!target) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	if (sLONG(table.fRows.size()) >= kMostTableRows) {
		VQuillonComponent::PushError(kQuillonErrorTableFull);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	// Every value makes its cell before the document changes (a picture's bytes are kept
	// either way, harmlessly, under their identifier).
	VDocText& document = target->GetDocument();
	std::vector<VDocParagraph> cells;
	for (int32_t number = 2; number <= ioBlock.count; ++number) {
		VDocParagraph cell;
		if (!ReadCellValue(ioBlock, number, document, cell)) {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
			SetResultDocumentObject(ioBlock, nullptr);
			return;
		}
		cells.push_back(std::move(cell));
	}
	const sLONG rows = sLONG(table.fRows.size());
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(target.Get(), layout, false);
	if (!layout) {
		VQuillonComponent::PushError(kQuillonErrorNotATable);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	if (!layout->AppendTableRow(index, cells)) {
		vThrowError(VE_UNKNOWN_ERROR);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	SetResultDocumentObject(ioBlock, target->NewTablePart(kQuillonTableRows, { 0, rows, 0, 1 }));
}

// A first row or column (from 1) and an optional count (one when none is given): the first
// from 0 and the count cut to what is left (at most 10000); false after the error of a count
// below 1 or a first one outside.
bool ReadTableSpan(CommandCallBlock& ioBlock, int32_t inFirst, int32_t inCount, sLONG inSize, sLONG& outFirst, sLONG& outCount)
{
	const int32_t first = GetParamLong(ioBlock, inFirst);
	int32_t count = 1;
	if (GetOptionalParamLong(ioBlock, inCount, count) && count < 1) {
		VQuillonComponent::PushError(kQuillonErrorTableSize);
		return false;
	}
	if (first < 1 || first > inSize) {
		VQuillonComponent::PushError(kQuillonErrorOutsideTable);
		return false;
	}
	outFirst = first - 1;
	outCount = std::min<sLONG>(std::min<sLONG>(count, kMostCountAsked), inSize - outFirst);
	return true;
}

// The most cells a row of the table has.
sLONG ColumnCount(const VDocTableInfo& inTable)
{
	size_t columns = 0;
	for (const auto& row : inTable.fRows)
		columns = std::max(columns, row.size());
	return sLONG(columns);
}

// The count given as a whole (the cells' commands check it before the table's bounds).
bool CheckCountParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	int32_t count = 0;
	if (GetOptionalParamLong(ioBlock, inNumber, count) && count < 1) {
		VQuillonComponent::PushError(kQuillonErrorTableSize);
		return false;
	}
	return true;
}

// 1475 and 1476: a first row (or column) and a count: the rows (or columns) object.
void GetTableRowsOrColumns(CommandCallBlock& ioBlock, bool inColumns)
{
	VDocTableInfo table;
	size_t index = 0;
	VRefPtr<VQuillonDocumentObject> target;
	sLONG first = 0, count = 0;
	if (CheckCountParam(ioBlock, 3))
		target = GetTableParam(ioBlock, table, index);
	if (!target || !ReadTableSpan(ioBlock, 2, 3, inColumns ? ColumnCount(table) : sLONG(table.fRows.size()), first, count)) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	if (inColumns)
		SetResultDocumentObject(ioBlock, target->NewTablePart(kQuillonTableColumns, { first, 0, count, 0 }));
	else
		SetResultDocumentObject(ioBlock, target->NewTablePart(kQuillonTableRows, { 0, first, 0, count }));
}

void GetTableRows(CommandCallBlock& ioBlock)
{
	GetTableRowsOrColumns(ioBlock, false);
}

void GetTableColumns(CommandCallBlock& ioBlock)
{
	GetTableRowsOrColumns(ioBlock, true);
}

// 1477: column, row, column count, row count: the cells object (the row checked first).
void GetTableCells(CommandCallBlock& ioBlock)
{
	VDocTableInfo table;
	size_t index = 0;
	VRefPtr<VQuillonDocumentObject> target;
	sLONG firstColumn = 0, columns = 0, firstRow = 0, rows = 0;
	if (CheckCountParam(ioBlock, 4) && CheckCountParam(ioBlock, 5))
		target = GetTableParam(ioBlock, table, index);
	if (!target || !ReadTableSpan(ioBlock, 3, 5, sLONG(table.fRows.size()), firstRow, rows) || !ReadTableSpan(ioBlock, 2, 4, ColumnCount(table), firstColumn, columns)) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	SetResultDocumentObject(ioBlock, target->NewTablePart(kQuillonTableCells, { firstColumn, firstRow, columns, rows }));
}

const CommandRow kStyledDocumentTableRows[] = {
	{ 1473, &InsertDocumentTable, kCommandPreemptive },
	{ 1474, &AppendTableRow, kCommandPreemptive },
	{ 1475, &GetTableRows, kCommandPreemptive },
	{ 1476, &GetTableColumns, kCommandPreemptive },
	{ 1477, &GetTableCells, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentTableCommands, kStyledDocumentTableRows);
