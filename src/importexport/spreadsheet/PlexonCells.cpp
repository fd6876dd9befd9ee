// The cell list: each record read into the "cells" array and a map by position, then the
// formula pass over the map in column-then-row order.

#include "importexport/spreadsheet/PlexonConverter.h"
#include "importexport/spreadsheet/PlexonFormula.h"

namespace ulmo {

namespace {

// The kinds are compared with a long read in the stream's byte order, so one set of values serves
// both big-endian and little-endian documents.
constexpr uLONG kKindEmpty = 0x454D5054;    // 'EMPT'
constexpr uLONG kKindField = 0x46494C44;    // 'FILD'
constexpr uLONG kKindFormula = 0x464F524D;  // 'FORM'
constexpr uLONG kKindControl = 0x50564343;  // 'PVCC'
constexpr uLONG kKindVariable = 0x56415234; // 'VAR4'
constexpr uLONG kKindValue = 0x5656414C;    // 'VVAL'
// Length, column, row and kind.
constexpr sLONG kCellHeaderBytes = 16;

// Each caller here hands the new object straight to a VRefPtr with false, which takes over the
// reference it was created with.
VJSONObject* NewCell(const char* inKind)
{
	VJSONObject* cell = new VJSONObject;
	cell->SetProperty(VString("kind"), VJSONValue(inKind));
	return cell;
}

} // namespace

// Renders the formula text at once but hands the tokens back, because translating them needs the
// map of all cells. outTokens is filled only when the whole block was read.
void VPlexonConverter::ReadFormulaCell(VJSONObject& ioCell, sLONG inColumn, sLONG inRow, std::unique_ptr<PlexonTokenBuffer>& outTokens)
{
	outTokens.reset();
	const uWORD version = fStream.GetUWord();
	if (version > 3) {
		SetError(kPlexonRecordError);
		return;
	}
	(void)fStream.GetLong();
	if (version > 2)
		(void)fStream.GetLong();
	const sLONG hasValue = fStream.GetLong();
	// Versions 0 and 1 store either a value or tokens, versions 2 and 3 a value and then tokens.
	// Version 1 with the flag set ends after the value; version 3 with it clear still reads both.
	if (hasValue != 0 || version > 1)
		ReadValueRecord(ioCell, "value", true);
	if (hasValue != 0 && version < 2)
		return;
	const sLONG size = fStream.GetLong();
	if (size <= 0)
		return;
	if (size > BytesLeft()) {
		// A size past the end of the data: no block, and the data ends here.
		SetError(kPlexonRecordError);
		SeekTo(fStream.GetSize());
		return;
	}
	auto tokens = std::make_unique<PlexonTokenBuffer>();
	if (!tokens->SetSizeAndLength(VSize(size))) {
		SetError(kPlexonRecordError);
		return;
	}
	if (fStream.GetData(tokens->GetDataPtr(), VSize(size)) != VE_OK)
		return;
	// The block is kept in swapped form, so the later translation must not swap it again.
	if (fStream.NeedSwap())
		SwapFormulaBlock(*tokens);
	VString text;
	RenderOldFormula(*tokens, text, inColumn, inRow);
	ioCell.SetProperty(VString("formula"), VJSONValue(text));
	outTokens = std::move(tokens);
}

// Returns false only when the header could not be read, which ends the list. A refused cell
// records an error and returns true, so the next record is still tried.
bool VPlexonConverter::ReadCellRecord(VJSONArray& ioCells, PlexonCellMap& ioMap)
{
	const sLONG8 start = fStream.GetPos();
	const sLONG length = fStream.GetLong();
	const sLONG column = fStream.GetLong();
	const sLONG row = fStream.GetLong();
	const uLONG kind = fStream.GetULong();
	if (fStream.GetLastError() != VE_OK)
		return false;
	VRefPtr<VJSONObject> cell;
	std::unique_ptr<PlexonTokenBuffer> tokens;
	switch (kind) {
		case kKindEmpty:
			if (ReadVersion(1, 1))
				cell = VRefPtr<VJSONObject>(NewCell("empty"), false);
			break;
		case kKindField:
			if (ReadVersion(1, 1)) {
				cell = VRefPtr<VJSONObject>(NewCell("field"), false);
				cell->SetProperty(VString("table"), VJSONValue(Real(fStream.GetWord())));
				cell->SetProperty(VString("field"), VJSONValue(Real(fStream.GetWord())));
			}
			break;
		case kKindFormula:
			cell = VRefPtr<VJSONObject>(NewCell("formula"), false);
			ReadFormulaCell(*cell, column, row, tokens);
			break;
		case kKindControl: {
			cell = VRefPtr<VJSONObject>(NewCell("control"), false);
			cell->SetProperty(VString("controlType"), VJSONValue(Real(fStream.GetLong())));
			// On a refused version the cell stays in the list with its control type alone.
			if (!ReadVersion(0, 2))
				break;
			const sWORD scope = fStream.GetWord();
			ReadVariableName(*cell, scope);
			VString method;
			(void)ReadTextRecord(method);
			cell->SetProperty(VString("method"), VJSONValue(method));
			cell->SetProperty(VString("command"), VJSONValue(Real(fStream.GetLong())));
			if (fStream.GetUByte() == 'T')
				ReadTextProperty(*cell, "title");
			break;
		}
		case kKindVariable:
			if (ReadVersion(1, 1)) {
				cell = VRefPtr<VJSONObject>(NewCell("variable"), false);
				const sWORD scope = fStream.GetWord();
				ReadVariableName(*cell, scope);
			}
			break;
		case kKindValue:
			if (ReadVersion(1, 1)) {
				cell = VRefPtr<VJSONObject>(NewCell("value"), false);
				ReadValueRecord(*cell, "value", true);
			}
			break;
		default:
			if (length > 0)
				SeekTo(fStream.GetPos() + length);
			break;
	}
	// The length counts from the record's start, header included. A record at 1000 with length 40
	// whose reader stopped at 1030 is moved on to 1040; nothing is moved backwards.
	if (fStream.GetPos() - start < sLONG8(length))
		SeekTo(start + length);
	// The style follows the record and lies outside its length. It is read even when there is no
	// cell, since the next record starts after it.
	if (fVersion > 3 && fStream.GetUByte() != 0) {
		const sLONG8 styleStart = fStream.GetPos();
		const sLONG styleLength = fStream.GetLong();
		ReadStyleRecord(cell.Get(), "style", true);
		if (fStream.GetPos() - styleStart < sLONG8(styleLength))
			SeekTo(styleStart + styleLength);
	}
	// The cell is still null after an unknown kind or a refused version. The check waits until the
	// style is consumed, which keeps the stream in step.
	if (!cell || column > fColumnCount || row > fRowCount) {
		SetError(kPlexonRecordError);
		return true;
	}
	cell->SetProperty(VString("column"), VJSONValue(Real(column)));
	cell->SetProperty(VString("row"), VJSONValue(Real(row)));
	ioCells.Push(VJSONValue(cell.Get()));
	// A later cell at a taken position is listed but neither typed nor translated.
	auto [entry, added] = ioMap.try_emplace({ column, row });
	if (added) {
		entry->second.fColumn = column;
		entry->second.fRow = row;
		entry->second.fCell = cell.Get();
		entry->second.fValueType = PlexonValueTypeOf(*cell);
		entry->second.fTokens = std::move(tokens);
	}
	return true;
}

// Works in two passes because a formula can refer to a cell that comes later in the list.
void VPlexonConverter::ReadCells()
{
	VRefPtr<VJSONArray> cells(new VJSONArray, false);
	PlexonCellMap map;
	const sLONG count = ReadCount(kCellHeaderBytes);
	for (sLONG i = 0; i < count; ++i)
		if (!ReadCellRecord(*cells, map))
			break;
	for (const auto& [position, entry] : map)
		if (entry.fTokens)
			TranslateCellFormula(*entry.fCell, entry.fColumn, entry.fRow, *entry.fTokens, map);
	fResult.SetProperty(VString("cells"), VJSONValue(cells.Get()));
}

} // namespace ulmo
