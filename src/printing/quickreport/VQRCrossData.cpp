/*
 * Collects the values of a cross table and answers the results of its cells and totals. AddValue
 * finds or makes a record's column and row, then adds the value to that cell, the column's total
 * and the total column if there is one. Each column holds one accumulator per row key, a match
 * that FindOrAddColumn and FindOrAddRow keep as the table grows. The total column has to be made
 * before the first value, and the columns sorted after the last.
 */
#include "printing/quickreport/VQRCrossData.h"

#include <algorithm>
#include <functional>

size_t VQRValueHash::operator()(const VQRValue& inValue) const
{
	// Equal values hash alike: numbers by value (0 and -0 alike), texts by their bytes.
	if (inValue.IsNumeric())
		return std::hash<double>()(inValue.fNumber == 0 ? 0.0 : inValue.fNumber);
	return std::hash<std::string>()(inValue.fText) ^ 0x9E3779B97F4A7C15ull;
}

// Data columns share one layout column, so a position set here lasts until the next of them is
// placed. An automatic column placed at 100 with a measured width of 60 returns 160.
int32_t VQRCrossData_Column::PlaceAt(int32_t inX)
{
	if (!fLayout)
		return inX;
	const int32_t width = fLayout->fAutoWidth ? fMeasuredWidth : fLayout->GetWidth();
	if (fLayout->fAutoWidth)
		fLayout->fFixedWidth = fLayout->fEffectiveWidth = int16_t(width);
	fLayout->fX = inX;
	return inX + width;
}

void VQRCrossData_HeaderColumn::GetCellValues(std::vector<VQRValue>& outValues, int32_t inRow) const
{
	outValues.clear();
	if (inRow >= 0 && inRow < int32_t(fRowKeys.size()))
		outValues.push_back(fRowKeys[size_t(inRow)]);
}

// Gives one value in every case: the text of break 2, or an empty text without such a cell.
void VQRCrossData_HeaderColumn::GetTotalValues(std::vector<VQRValue>& outValues) const
{
	outValues.clear();
	const VQRDocument_Break* cell = fLayout ? fLayout->GetBreak(2) : nullptr;
	outValues.push_back(VQRValue::Text(cell ? cell->fText : std::string()));
}

namespace {

// Gives the results of the operations chosen in the break cell, in flag order. An operation
// without a result leaves no gap, so a value's place does not tell its operation.
void Results(const SubtotalAccumulator& inAccumulator, const VQRDocument_Column* inLayout, int32_t inBreak, std::vector<VQRValue>& outValues)
{
	outValues.clear();
	const VQRDocument_Break* cell = inLayout ? inLayout->GetBreak(inBreak) : nullptr;
	if (!cell || inAccumulator.fCount == 0)
		return;
	const uint8_t kind = inLayout->GetValueKind();
	for (uint8_t operation = kQRSum; operation <= kQRDeviation; operation = uint8_t(operation << 1))
		if (cell->fOperations & operation)
			if (auto result = inAccumulator.Result(operation, kind))
				outValues.push_back(*result);
}

} // namespace

void VQRCrossData_DataColumn::GetCellValues(std::vector<VQRValue>& outValues, int32_t inRow) const
{
	if (inRow < 0 || inRow >= int32_t(fCells.size())) {
		outValues.clear();
		return;
	}
	// Cells take their operations from break 1, totals from break 2.
	Results(fCells[size_t(inRow)], fLayout, 1, outValues);
}

void VQRCrossData_DataColumn::GetTotalValues(std::vector<VQRValue>& outValues) const
{
	Results(fTotal, fLayout, 2, outValues);
}

void VQRCrossData_DataColumn::AccumulateCrossValue(int32_t inRow, const VQRValue& inValue)
{
	if (inRow >= 0 && inRow < int32_t(fCells.size()))
		fCells[size_t(inRow)].Add(&inValue);
	fTotal.Add(&inValue);
}

VQRCrossData::VQRCrossData(VQRDocument_Column* inFirst, VQRDocument_Column* inSecond)
	: fRowTitles(inFirst, fRowKeys)
	, fTemplate(inSecond)
{
}

VQRCrossData_DataColumn* VQRCrossData::GetColumn(int32_t inIndex) const
{
	return inIndex >= 0 && inIndex < GetColumnCount() ? fColumns[size_t(inIndex)].get() : nullptr;
}

void VQRCrossData::CreateTotalColumn(VQRDocument_Column* inLayout)
{
	fTotal = std::make_unique<VQRCrossData_DataColumn>(inLayout);
	// Rows known so far get empty accumulators; values added earlier are not counted in.
	fTotal->fCells.resize(fRowKeys.size());
}

int32_t VQRCrossData::FindOrAddColumn(const VQRValue& inValue)
{
	const auto found = fColumnIndex.find(inValue);
	if (found != fColumnIndex.end())
		return found->second;
	auto column = std::make_unique<VQRCrossData_DataColumn>(fTemplate);
	column->fKey = inValue;
	column->fCells.resize(fRowKeys.size());
	fColumns.push_back(std::move(column));
	const int32_t index = GetColumnCount() - 1;
	fColumnIndex.emplace(inValue, index);
	return index;
}

int32_t VQRCrossData::FindOrAddRow(const VQRValue& inValue)
{
	const auto found = fRowIndex.find(inValue);
	if (found != fRowIndex.end())
		return found->second;
	fRowKeys.push_back(inValue);
	// A row number has to be a valid index in every column, the total column included.
	for (const auto& column : fColumns)
		column->fCells.emplace_back();
	if (fTotal)
		fTotal->fCells.emplace_back();
	const int32_t index = GetRowCount() - 1;
	fRowIndex.emplace(inValue, index);
	return index;
}

void VQRCrossData::AddValue(const VQRValue* inColumnValue, const VQRValue* inRowValue, const VQRValue* inCellValue)
{
	// Without a column or row value the record is dropped; without a cell value it still makes its
	// column and row.
	if (!inColumnValue || !inRowValue)
		return;
	const int32_t column = FindOrAddColumn(*inColumnValue);
	const int32_t row = FindOrAddRow(*inRowValue);
	if (!inCellValue)
		return;
	// Copied because a time is scaled: 2 becomes 2000.
	VQRValue number = *inCellValue;
	if (number.fKind == kQRKindTime)
		number.fNumber *= 1000; // durations count in milliseconds
	fColumns[size_t(column)]->AccumulateCrossValue(row, number);
	if (fTotal)
		fTotal->AccumulateCrossValue(row, number);
}

void VQRCrossData::SortColumns()
{
	if (fColumnOrder == 0)
		return;
	// Descending swaps the operands; negating the ascending test would put equal keys before each
	// other, which a sort does not allow.
	std::stable_sort(fColumns.begin(), fColumns.end(), [this](const auto& inA, const auto& inB) { return fColumnOrder > 0 ? *inA->fKey < *inB->fKey : *inB->fKey < *inA->fKey; });
	// Positions have changed, so column numbers returned earlier no longer hold.
	fColumnIndex.clear();
	for (int32_t i = 0; i < GetColumnCount(); ++i)
		fColumnIndex.emplace(*fColumns[size_t(i)]->fKey, i);
}
