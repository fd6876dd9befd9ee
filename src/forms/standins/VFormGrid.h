#pragma once

// The list box over a table's records or a collection, a stand-in until it reads its rows
// from them: rows are counted and selected on the list box itself. The list box over arrays
// is VFormGrid_Array.

#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/kinds/VFormGrid_Rows.h"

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
