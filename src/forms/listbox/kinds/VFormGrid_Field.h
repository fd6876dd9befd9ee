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
#include "forms/lists/IListContext.h"
#include "platform/base/VRefCountable.h"

#include "forms/listbox/kinds/VGridSetContext.h"

#include <memory>
#include <vector>

namespace ulmo {
class VJSONArray;
class VValueBag;
class VWindow;
}
class VQzActionUIStateCollection;

class VDataSource;
class VDBTableContext;
class VGridDataCache;
class VGridSelectionContext;
class VGridSetCache;
class VNamedSet;

class VFormGrid_Field : public VFormGrid_Rows, public IListContext {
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
	// The rows are the elements of the collection that "collection_expr" gives; the current
	// item goes to "selected_expr" and its 1-based position to "selected_pos_expr", the
	// highlighted elements to "multisel_expr" as a collection.
	bool IsCollectionList() const { return fIsCollection; }
	int32_t GetSourceTable() const { return fTableNumber; }
	const ulmo::VString& GetSetName() const { return fSelectionName; }
	const ulmo::VString& GetHighlightSetName() const { return fHighlightSet; }
	// The names the language sets by property number: the set of highlighted records and the
	// named selection shown (read again at the next refresh pass), the action of a double
	// click ("", "editSubrecord" or "displaySubrecord") and the form records are entered in.
	void SetHighlightSetName(const ulmo::VString& inName);
	void SetSelectionName(const ulmo::VString& inName);
	const ulmo::VString& GetSelectionName() const { return fSelectionName; }
	const ulmo::VString& GetDoubleClickActionName() const { return fDoubleClickActionName; }
	void SetDoubleClickActionName(const ulmo::VString& inName) { fDoubleClickActionName = inName; }
	const ulmo::VString& GetInputFormName() const { return fInputFormName; }
	void SetInputFormName(const ulmo::VString& inName) { fInputFormName = inName; }
	// What the rows are now, in the form's language context; null without one.
	std::unique_ptr<VGridSelectionContext> MakeSelectionContext() const;
	// Which of those rows are highlighted: the records of the highlight set, or of the list
	// box's own set when it names none.
	std::unique_ptr<VGridSetContext> MakeSetContext(const VGridSelectionContext& inSelection) const;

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
	// The data cache follows the columns: their sources with a row cache are listed, or are
	// no longer.
	void ColumnsInserted(int32_t inFirst, int32_t inCount) override;
	void ColumnsDeleted(int32_t inFirst, int32_t inCount) override;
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

	// --- Highlighted rows (1-based): the records of the highlight set. The flags of the
	// window's rows are kept as the window moves.
	void ClearSelection(bool inNotify) override;
	// The range from max(first, 1), cut at the last row; mode 0 replaces, 1 adds, 2 removes.
	// The list box takes the set's new stamp, so the refresh pass sees no change by code.
	void SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify) override;
	bool IsRowSelected(int32_t inRow) const override;
	int32_t CountSelectedRows() const override;
	// The window of highlighted flags (-1 and 0 when empty).
	int32_t GetSetWindow(int32_t& outFirst) const;

	// --- Kind answers
	// The description, then the source: "listboxType" ("namedSelection" or
	// "currentSelection" or "collection"), "selectionName", "highlightSet", "table" (its name),
	// the double-click action's name and detail form as the description gave them, and a
	// collection's "dataSource", "currentItemSource", "currentItemPositionSource" and
	// "selectedItemsSource", and its "metaSource".
	void GetDescriptionJSON(ulmo::VJSONObject& ioJSON) const override;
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
	// The current row, 0-based, of a collection (-1 for none).
	int32_t GetCurrentItemRow() const { return fCurrentItemRow; }

	// --- Field cells (data rows 1-based). An entry in a field column goes through the row's
	// record: loaded for writing when it is not the current one, refused (with the record in
	// use message when asked and the table is not read-only) while another process holds it.
	bool LoadRowForEdit(int32_t inColumn, int32_t inRow, bool inAlert) override;
	// The record loaded for the entry, when still current, is saved (with inSave) and unloaded.
	void ReleaseEditRow(int32_t inRow, bool inSave) override;
	// The row is the one loaded for entry, or becomes it.
	bool EnsureEditRow(int32_t inColumn, int32_t inRow);
	// A field cell is written into the row's record, which is saved: the answer is the save's;
	// a record held elsewhere is not written. Other cells write through their data.
	bool SetCellValue(int32_t inColumn, int32_t inDataRow, const VGridCellValue& inValue) override;
	// The footer of the column (1-based) computed by the engine over every record shown: sum,
	// average, maximum, minimum or count of a field column, into the footer's variable
	// (cleared without records); the other calculations keep the variable's value. False for
	// a column without calculation, a column that is no field or an invalid source.
	bool ComputeFooter(int32_t inColumn);
	// 0-based; -1 when no record is loaded for entry.
	int32_t GetEditedRow() const { return fEditedRow; }

	// --- The list of records the record input form works with (rows 0-based positions of
	// the table source; a collection source has no table context and answers false).
	// The row's record current, for writing or read-only; with inNotify onOpenDetail.
	bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) override;
	// A new current record of the table; with inNotify onOpenDetail.
	bool CreateRecord(bool inNotify) override;
	saisierec* GetSaisierec() const override { return VFormGrid_Rows::GetSaisierec(); }
	// The source table's context while the source is valid.
	VDBTableContext* GetTableContext() const override;
	VFormObject* GetSubformObject() const override { return nullptr; }
	// The detail form on the row's record, modifiable while the list opens records editable.
	bool OpenRowRecord(int32_t inRow, int32_t inExtra) override;
	// The detail form on a new record.
	bool OpenNewRecord(int32_t inExtra) override;
	// The detail form closed: the rows are read again, the form activated again and, with
	// inTakeFocus, the list box takes the focus and the current row is selected and revealed.
	bool Refresh(bool inTakeFocus) override;
	// The record at the position deleted; a record another process holds gets its alert.
	// The deletion's language error is cleared in every case.
	bool DeleteRowRecord(int32_t inRow) override;
	int32_t NotifyOpenDetail() override;
	int32_t NotifyCloseDetail() override;

	// --- Subrecord actions: "editSubrecord" and "displaySubrecord" open the current row's
	// record (when there is one) modifiable or for display, "deleteSubrecord" deletes the
	// highlighted records after a confirmation, "addSubrecord" opens a new record. True for
	// those four names even when nothing could be done; false for any other.
	bool HandleSubrecordAction(const ulmo::VString& inName);
	// The highlighted records deleted (the confirmation asked with inConfirm; a refusal, or no
	// record highlighted, answers false); records another process holds stay, with an alert.
	bool DeleteSelectedRecords(bool inConfirm);
	// The double-click action named by the list box.
	bool RunDoubleClickAction() override;
	bool HandleAction(const ulmo::VString& inAction) override;
	// While the list box has the focus: adding enabled, editing, displaying and deleting while
	// a row of the window is highlighted.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// A collection's row under the point adds its element as "element".
	void FillEventInfo(int32_t inX, int32_t inY, ulmo::VJSONObject& ioInfo) const override;

	// A row of the view outside the window, or before the window of a new source is loaded,
	// is not drawn: its values are not known yet.
	int32_t PaintCellContent(const ulmo::VRegion& inRegion, ulmo::VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const ulmo::VRect& inRect, bool inRowHeader,
		uint16_t inFlags) override;
	// The row style of a cell (kGridStyle...): the column's style source, else the list box's,
	// else the row's meta information object ("stroke", "fill", "fontStyle", "fontWeight",
	// "textDecoration", and under "cell" the same by column name); kGridNoStyle for none.
	int32_t GetCellStyle(int32_t inKind, int32_t inRow, int32_t inColumn) const override;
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
	// The collection's expression and the sources of its current item, position and
	// highlighted elements: each in an element of its name (the collection's in
	// "collection"), or as an attribute of "collection".
	void ReadCollectionSources(const ulmo::VValueBag& inRoot, const ulmo::VValueBag& inCollection);
	// A collection expression's value read again when its stamp moved; whether the rows are
	// another collection (the highlighted elements and the current item are reset).
	bool CheckCollectionSource();
	// The current item sources say there is none.
	void ResetCurrentItem();
	// A collection sorted in place by the key columns that read a property of the row's element
	// (the others are no keys); false without any such key.
	bool SortCollection(const std::vector<GridSortKey>& inKeys, const VGridSelectionContext& inSelection);
	// The highlighted elements, in order, into the selected items source.
	void PublishSelectedItems(const VGridSelectionContext& inSelection);
	// Whether the row's record (0-based row) is the table's current record.
	bool IsRowRecordCurrent(const VGridSelectionContext& inSelection, int32_t inRow) const;
	// The row's record made current for writing; false when it cannot be loaded.
	bool LoadRowRecordForWrite(const VGridSelectionContext& inSelection, int32_t inRow) const;
	// The record in use message when asked and the table is not read-only.
	void AlertRecordLocked(VDBTableContext& ioTable, bool inAlert) const;
	// The set cache follows the data cache's window, or is emptied with it.
	void ReloadSetCache(VGridSetContext& inSet, const VGridSelectionContext& inSelection, bool inClearFirst);
	// Takes the set's stamp; whether it differed (or the flags were stale).
	bool UpdateSetStamp(VGridSetContext& inSet);
	// The window alerts are shown on.
	ulmo::VWindow* GetAlertWindow() const;
	// The columns' data, in column order (from the first to the last column given, then the
	// list box's own sources when the columns run to the end).
	std::vector<VGridData*> GetColumnData(int32_t inFirst = 1, int32_t inLast = -1) const;
	// Sent for each loaded row while its record is current (onDisplayDetail).
	void RowLoaded(int32_t inRow);

	bool fByName = false;
	int32_t fTableNumber = -1;
	ulmo::VString fSelectionName;
	ulmo::VString fHighlightSet;
	ulmo::VString fInputFormName;
	ulmo::VString fDoubleClickActionName;
	int32_t fNamedPosition = 0;
	uint32_t fSelectionStamp = 0;
	bool fForceRefresh = true;
	int32_t fReloadRequests = 0;
	int32_t fSuppressDisplayEvents = 0;
	std::unique_ptr<VGridDataCache> fDataCache;
	std::unique_ptr<VGridSetCache> fSetCache;
	uint32_t fSetStamp = 0;
	bool fSetCacheStale = false;
	int32_t fEditedRow = -1;
	// A collection source.
	bool fIsCollection = false;
	// The texts of the collection's expression and of the current item, position and selected
	// items sources, in that order.
	std::vector<ulmo::VString> fCollectionTexts;
	ulmo::VRefPtr<VDataSource> fCollectionSource;
	ulmo::VRefPtr<VDataSource> fCurrentItemSource;
	ulmo::VRefPtr<VDataSource> fCurrentPositionSource;
	ulmo::VRefPtr<VDataSource> fSelectedItemsSource;
	ulmo::VRefPtr<ulmo::VJSONArray> fCollection;
	uint32_t fCollectionStamp = 0;
	int32_t fCurrentItemRow = -1;
	mutable VGridSelectedItems fSelectedItems;
	// A field cell was written: the footers are computed again at the next pass.
	bool fFootersPending = false;
	// The set of a list box that names no highlight set, made for its table when first asked.
	mutable ulmo::VRefPtr<VNamedSet> fOwnSet;
	int32_t fRowRefreshes = 0;
	bool fLoaded = false;
};
