/*
 * Serves generated sales records to a quick report from memory and sets up the report that lists
 * them. Sorting and navigation work on fSelection, a list of record indexes, while fRecords stays
 * in its original order. GoToRecord picks the current record, which GetFieldValue then reads.
 */
#pragma once

// The rows the quick report benchmarks list: Region (text), City (text), Year (long) and
// Amount (real) of every record, read through the reports' database interface from memory.

#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRTypes.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace qzbench {

class Rows : public VQRFieldDatabase {
public:
	explicit Rows(int32_t inRecords)
	{
		// Record 10 is R3, C10, 2010 and 185.0 (370 * 0.5). The cycles 7, 97 and 13 share no
		// factor, so a Region, City and Year combination first repeats after 8827 records.
		for (int32_t i = 0; i < inRecords; ++i)
			fRecords.push_back({ VQRValue::Text("R" + std::to_string(i % 7)), VQRValue::Text("C" + std::to_string(i % 97)), VQRValue::Number(2000 + i % 13, kQRKindLongInteger), VQRValue::Number((i * 37) % 1000 * 0.5) });
		Reset();
	}
	// Undoes a sort, which would otherwise leave the next one with rows already in order.
	void Reset()
	{
		fSelection.resize(fRecords.size());
		std::iota(fSelection.begin(), fSelection.end(), 0);
	}
	int32_t CountTables() const override { return 1; }
	bool TableExists(int32_t inTable) const override { return inTable == 1; }
	std::string TableName(int32_t) const override { return "Sales"; }
	int32_t CountFields(int32_t) const override { return 4; }
	bool FieldExists(int32_t inTable, int32_t inField) const override { return inTable == 1 && inField >= 1 && inField <= 4; }
	std::string FieldName(int32_t, int32_t inField) const override { return kNames[inField - 1]; }
	uint8_t FieldKind(int32_t, int32_t inField) const override { return inField <= 2 ? kQRKindText : inField == 3 ? kQRKindLongInteger : kQRKindReal; }
	int32_t CountRecords(int32_t) override { return int32_t(fSelection.size()); }
	// The index counts from 0 in the selection's current order and must be below CountRecords; it
	// is not checked.
	bool GoToRecord(int32_t, int32_t inIndex, bool) override
	{
		fCurrent = fSelection[size_t(inIndex)];
		return true;
	}
	bool GetFieldValue(int32_t, int32_t inField, VQRValue& outValue) override
	{
		// Fields count from 1, and the field must be 1 to 4.
		outValue = fRecords[size_t(fCurrent)][size_t(inField - 1)];
		return true;
	}
	bool SortSelection(int32_t, const std::vector<QRSortLine>& inLines) override
	{
		// The first differing line decides; records equal on every line keep their former order.
		std::stable_sort(fSelection.begin(), fSelection.end(), [&](int32_t inA, int32_t inB) {
			for (const QRSortLine& line : inLines) {
				const VQRValue& a = fRecords[size_t(inA)][size_t(line.fField - 1)];
				const VQRValue& b = fRecords[size_t(inB)][size_t(line.fField - 1)];
				// Descending swaps the operands, which keeps the strict ordering the sort
				// requires.
				if (!(a == b))
					return line.fDescending ? b < a : a < b;
			}
			return false;
		});
		return true;
	}

	std::vector<std::vector<VQRValue>> fRecords;

private:
	static constexpr const char* kNames[4] = { "Region", "City", "Year", "Amount" };
	std::vector<int32_t> fSelection;
	int32_t fCurrent = 0;
};

// The four columns, sorted on Region, City and Year, with Amount summed on every break row.
inline void MakeSortedReport(VQRDocument& ioDocument)
{
	ioDocument.SetMasterTable(1);
	// Each column goes at the end, so in an empty document they take positions 0 to 3 and Amount
	// is 3.
	for (const char* source : { "Region", "City", "Year", "Amount" })
		ioDocument.InsertColumn(ioDocument.CountColumns(), source);
	ioDocument.SetSortOrder({ 1, 2, 3 });
	for (int32_t level = 0; level < 4; ++level)
		ioDocument.SetBreakOperations(3, level, kQRSum);
}

} // namespace qzbench
