#pragma once

// The list box over records: row N is the Nth record of a table's current selection, or of a
// named selection of the process. The cells of a row exist only while its record is current,
// so the list box keeps a window of computed rows (VGridDataCache) around the rows shown: twice
// the rows the view can show, centred on them, loaded record by record with the table's
// current record pushed and popped around the loads, and slid as the view scrolls. Sorting by
// field columns is a sort of the table's selection by the engine. The list box over arrays is
// VFormGrid_Array.

#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/kinds/VFormGrid_Rows.h"

#include <memory>
#include <vector>

class VGridDataCache;
class VGridSelectionContext;

class VFormGrid_Field : public VFormGrid_Rows {
public:
	VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption);
	~VFormGrid_Field() override;
	const char* GetClassName() const override { return "VFormGrid_Field"; }

	// --- Source
	// The records shown: the table's current selection (inKind 0) or the named selection of
	// that name (1), with the set that holds the highlighted records. The rows are read again
	// at the next refresh pass; the highlighted rows are cleared.
	void SetTableSource(int32_t inKind, int32_t inTable, const ulmo::VString& inSelectionName, const ulmo::VString& inHighlightSet);
	int32_t GetSourceKind() const { return fByName ? 1 : 0; }
	int32_t GetSourceTable() const { return fTableNumber; }
	const ulmo::VString& GetSetName() const { return fSelectionName; }
	const ulmo::VString& GetHighlightSetName() const { return fHighlightSet; }
	// The names the language sets by property number: the set of highlighted records and the
	// named selection shown (read again at the next refresh pass), the action of a double
	// click ("", "editSubrecord" or "displaySubrecord") and the form records are entered in.
	void SetHighlightSetName(const ulmo::VString& inName);
	void SetSelectionName(const ulmo::VString& inName);
	const ulmo::VString& GetSelectionName() const { return fSelectionName; }
	const ulmo::VString& GetDoubleClickActionName() const { return fDoubleClickAction; }
	void SetDoubleClickActionName(const ulmo::VString& inName) { fDoubleClickAction = inName; }
	const ulmo::VString& GetInputFormName() const { return fInputForm; }
	void SetInputFormName(const ulmo::VString& inName) { fInputForm = inName; }
	// What the rows are now, in the form's language context; null without one.
	std::unique_ptr<VGridSelectionContext> MakeSelectionContext() const;

	// Selects the record's row (1-based position in the records shown); with inScroll the
	// view scrolls to show it. Whether the row exists.
	bool SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef);
	// The window's rows are read again at the next refresh pass (the field columns' refresh);
	// the highlighted rows stay.
	void RefreshRows();
	int32_t GetRowRefreshCount() const { return fRowRefreshes; }
	// The row count of a list box whose form has no language to read records with.
	void SetRecordCount(int32_t inCount) { SetRowCount(inCount); }

	// Once, before the first load: each column's data made again from its text, in the form's
	// language, so that a column naming a field alone is a field column (sortable, entered
	// through its record) and the rest expressions or variables; the data cache is emptied.
	void FinishLoading();
	bool IsLoadingFinished() const { return fLoaded; }

	// --- Row window (rows 0-based)
	// The window placed around the visible rows a to b: twice the view's row capacity (cut at
	// the row count), centred on them, kept inside the rows; only the rows that enter it load.
	void LoadWindowForRows(int32_t inFirst, int32_t inLast, const VGridSelectionContext& inSelection);
	// The rows the view shows, from its top row on for its capacity, cut at the row count;
	// 0 and 0 without a view or capacity.
	void GetVisibleRows(int32_t& outFirst, int32_t& outLast, const VGridSelectionContext& inSelection) const;
	// The window emptied and loaded again around the visible rows.
	void ReloadVisibleRows(const VGridSelectionContext& inSelection);
	// The window (-1 and -1 when empty), and the rows loaded so far.
	int32_t GetWindow(int32_t& outFirst, int32_t& outLast) const;
	int64_t GetLoadedRowCount() const;

	// --- Kind answers
	// The refresh pass: when the source changed (another selection, its stamp, a forced
	// refresh) the row count follows it, the highlighted rows are cleared and the window is
	// loaded again; a pending reload (bounds or look changed) or columns whose data changed
	// (inserted, deleted, another formula) reload the window alone.
	bool SynchronizeWithData(bool& outRedrawn, int32_t inExtra) override;
	// The table's current record follows the row made current (read-write); a named
	// selection keeps the position itself.
	void SetCurrentRow(int32_t inRow, bool inNotify) override;
	// The current row, 0-based: the table's position or the named selection's kept one.
	int32_t GetCurrentPosition() const;
	// After the panes scrolled, the window follows the visible rows.
	int32_t PaneScrollDone(double inDX, double inDY) override;
	// The next refresh pass reloads the window.
	void SelectionLookChanged() override { ++fReloadRequests; }

protected:
	// A table source sorts its selection through the engine by the key columns that show a
	// field (the first record of the sorted selection becomes current); a named selection, or
	// keys without any field column, do not sort.
	bool DoSortRows(const std::vector<GridSortKey>& inKeys) override;

private:
	void MakeDataCache();
	// The columns' data, in column order.
	std::vector<VGridData*> GetColumnData() const;
	// Sent for each loaded row while its record is current (onDisplayDetail).
	void RowLoaded(int32_t inRow);

	bool fByName = false;
	int32_t fTableNumber = -1;
	ulmo::VString fSelectionName;
	ulmo::VString fHighlightSet;
	ulmo::VString fDoubleClickAction;
	ulmo::VString fInputForm;
	int32_t fNamedPosition = 0;
	uint32_t fSelectionStamp = 0;
	bool fForceRefresh = true;
	int32_t fReloadRequests = 0;
	int32_t fSuppressDisplayEvents = 0;
	std::unique_ptr<VGridDataCache> fDataCache;
	int32_t fRowRefreshes = 0;
	bool fLoaded = false;
};
