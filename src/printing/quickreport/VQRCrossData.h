#pragma once

// The cells of a cross table: the first document column's values make the data columns, the
// second's the rows, the third's are accumulated where they meet. Keys are found through a
// hash index beside the ordered columns and rows (the values' own equality), so each record
// costs the same however many columns and rows there are.

#include "printing/quickreport/VQRDocument_Column.h"
#include "printing/quickreport/VQRTypes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct VQRValueHash {
	size_t operator()(const VQRValue& inValue) const;
};

class VQRCrossData_Column {
public:
	explicit VQRCrossData_Column(VQRDocument_Column* inLayout)
		: fLayout(inLayout)
	{
	}
	virtual ~VQRCrossData_Column() = default;

	virtual void GetCellValues(std::vector<VQRValue>& outValues, int32_t inRow) const = 0;
	virtual void GetTotalValues(std::vector<VQRValue>& outValues) const = 0;
	// Sets the layout column's position (and its width when automatic); the next position.
	int32_t PlaceAt(int32_t inX);
	VQRDocument_Column* GetLayout() const { return fLayout; }
	const std::optional<VQRValue>& GetKey() const { return fKey; }

	std::optional<VQRValue> fKey;
	int32_t fMeasuredWidth = 4;

protected:
	VQRDocument_Column* fLayout;
};

class VQRCrossData_HeaderColumn : public VQRCrossData_Column {
public:
	VQRCrossData_HeaderColumn(VQRDocument_Column* inLayout, const std::vector<VQRValue>& inRowKeys)
		: VQRCrossData_Column(inLayout)
		, fRowKeys(inRowKeys)
	{
	}
	void GetCellValues(std::vector<VQRValue>& outValues, int32_t inRow) const override;
	void GetTotalValues(std::vector<VQRValue>& outValues) const override;

private:
	const std::vector<VQRValue>& fRowKeys;
};

class VQRCrossData_DataColumn : public VQRCrossData_Column {
public:
	using VQRCrossData_Column::VQRCrossData_Column;
	void GetCellValues(std::vector<VQRValue>& outValues, int32_t inRow) const override;
	void GetTotalValues(std::vector<VQRValue>& outValues) const override;
	void AccumulateCrossValue(int32_t inRow, const VQRValue& inValue);

	std::vector<SubtotalAccumulator> fCells;
	SubtotalAccumulator fTotal;
};

class VQRCrossData {
public:
	VQRCrossData(VQRDocument_Column* inFirst, VQRDocument_Column* inSecond);

	void AddValue(const VQRValue* inColumnValue, const VQRValue* inRowValue, const VQRValue* inCellValue);
	void CreateTotalColumn(VQRDocument_Column* inLayout);
	void SortColumns();
	int32_t GetColumnCount() const { return int32_t(fColumns.size()); }
	int32_t GetRowCount() const { return int32_t(fRowKeys.size()); }
	VQRCrossData_DataColumn* GetColumn(int32_t inIndex) const;
	VQRCrossData_HeaderColumn& GetRowTitleColumn() { return fRowTitles; }
	VQRCrossData_DataColumn* GetTotalColumn() const { return fTotal.get(); }
	// Above 0 ascending, below 0 descending, 0 in the order of first appearance.
	void SetColumnOrder(int16_t inOrder) { fColumnOrder = inOrder; }

	int32_t FindOrAddColumn(const VQRValue& inValue);
	int32_t FindOrAddRow(const VQRValue& inValue);

private:
	std::vector<VQRValue> fRowKeys;
	std::unordered_map<VQRValue, int32_t, VQRValueHash> fRowIndex;
	VQRCrossData_HeaderColumn fRowTitles;
	std::vector<std::unique_ptr<VQRCrossData_DataColumn>> fColumns;
	std::unordered_map<VQRValue, int32_t, VQRValueHash> fColumnIndex;
	std::unique_ptr<VQRCrossData_DataColumn> fTotal;
	VQRDocument_Column* fTemplate;
	int16_t fColumnOrder = 0;
};
