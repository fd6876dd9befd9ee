#pragma once

// The two kinds of list box, as stand-ins until the list boxes over arrays and over records
// are built: rows are counted and selected on the list box itself, not read from arrays or
// records. VFormGrid_Array is the list box over arrays (it joins the link of its key),
// VFormGrid_Field the one over a table's records or a collection.

#include "forms/listbox/VFormGridObject.h"

#include <vector>

// How a list box is made: with the link option and its key (-1 none).
struct GridMakeOption {
	bool fLinked = false;
	int32_t fLinkKey = -1;
};

// The rows both kinds keep until they read them from their data: a count and a selection.
class VFormGrid_Rows : public VFormGrid {
public:
	VFormGrid_Rows(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);

	void ClearSelection(bool inNotify) override;
	// The range from max(first, 1), cut at the row count; mode 0 replaces, 1 adds, 2 removes.
	void SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify) override;
	bool IsRowSelected(int32_t inRow) const override;
	int32_t CountSelectedRows() const override;
	int32_t GetDataRowCount() const override { return GetRowCount(); }
	// The selection follows the row count; true when rows past it were dropped.
	bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) override;

protected:
	void DoRowCountChanged(int32_t inCount) override { fSelected.resize(size_t(inCount), false); }

private:
	std::vector<bool> fSelected; // by row - 1
};

class VFormGrid_Array : public VFormGrid_Rows {
public:
	// With the link option and a key other than -1, joins the context's link of that key.
	VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	~VFormGrid_Array() override;
	const char* GetClassName() const override { return "VFormGrid_Array"; }
	int32_t GetLinkKey() const { return fLinkKey; }

private:
	int32_t fLinkKey = -1;
};

class VFormGrid_Field : public VFormGrid_Rows {
public:
	VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	const char* GetClassName() const override { return "VFormGrid_Field"; }

	// The records shown: the table's current selection (inKind 0) or a named set (1), with the
	// set that holds the highlighted records.
	void SetTableSource(int32_t inKind, int32_t inTable, const ulmo::VString& inSetName, const ulmo::VString& inHighlightSet);
	int32_t GetSourceKind() const { return fSourceKind; }
	int32_t GetSourceTable() const { return fTable; }
	const ulmo::VString& GetSetName() const { return fSetName; }
	const ulmo::VString& GetHighlightSetName() const { return fHighlightSet; }
	// Selects the record's row (1-based position in the records shown); with inScroll the
	// view scrolls to show it. Whether the row exists.
	bool SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef);
	// The rows are read again (the field columns' refresh).
	void RefreshRows();
	int32_t GetRowRefreshCount() const { return fRowRefreshes; }
	void SetRecordCount(int32_t inCount) { SetRowCount(inCount); }

private:
	int32_t fSourceKind = 0;
	int32_t fTable = 0;
	ulmo::VString fSetName;
	ulmo::VString fHighlightSet;
	int32_t fRowRefreshes = 0;
};
