#pragma once

// A list form: the detail band of the form repeated once per record of the table context's
// selection, row under row, between a header band above and a break and footer band below.
// Rows are 0-based positions of the selection (-1 none). The list keeps which rows are
// highlighted (mode 0: the edited row; 1: one row; 2: any number, held as the table
// context's "UserSet"), lets one row be edited in place, answers the mouse, the keys and the
// list's standard actions, deletes highlighted records after confirmation, follows changes
// of the selection made elsewhere and opens a row's record in the input form. Geometry and
// drawing are in VFormListContext_geometry.cpp and VFormListContext_drawing.cpp.

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/lists/IListContext.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VImage.h"

#include <memory>
#include <set>
#include <vector>

class VDrawListFormIterator;
class VUserSet;

// Zones of a list's hit test.
enum : int32_t {
	kListZoneOutside = 0, // outside the detail band
	kListZoneRow = 1,
	kListZoneBelowRows = 2
};

// Highlight kinds of VFormListContext::SetHighlight.
enum : int32_t {
	kHighlightAlone = 0,
	kHighlightToggle = 1,
	kHighlightExtend = 2
};

// The list form events (onSelectionChange is the objects' too).
constexpr int32_t kFormEventHeader = 5;
constexpr int32_t kFormEventDisplayDetail = 8;
constexpr int32_t kFormEventOpenDetail = 25;
constexpr int32_t kFormEventCloseDetail = 26;
constexpr int32_t kFormEventLoadRecord = 40;

// Ticks (1/60 s) within which typed characters make one type-ahead text.
constexpr uint32_t kTypeAheadTicks = 45;

// The confirmation of a deletion: item 11 of string list 27 for one record, item 10 for
// several, with "%d" given the number.
ulmo::VString RecordDeletionQuestion(int32_t inCount);
// The record at the 0-based position of the table's selection deleted: a record another
// process holds gets the alert of string list 154 item 2 on the window, any other failure goes
// through the task's error handling; the errors are then cleared. Whether it was deleted.
bool DeleteListRecordAt(VDBTableContext* inTable, int32_t inRow, ulmo::VWindow* inWindow, VDBLanguageContext* inContext);

class VFormListContext : public IListContext, public virtual VFormContext {
public:
	// The most derived class constructs the VFormContext base (in list mode).
	VFormListContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable);
	~VFormListContext() override;

	// --- IListContext
	bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) override;
	bool CreateRecord(bool inNotify) override;
	saisierec* GetSaisierec() const override { return VFormContext::GetSaisierec(); }
	VDBTableContext* GetTableContext() const override { return VFormContext::GetTableContext(); }
	VFormObject* GetSubformObject() const override { return nullptr; }
	bool OpenRowRecord(int32_t inRow, int32_t inExtra) override;
	bool OpenNewRecord(int32_t inExtra) override;
	bool Refresh(bool inRecompute) override;
	bool DeleteRowRecord(int32_t inRow) override;
	int32_t NotifyOpenDetail() override;
	int32_t NotifyCloseDetail() override;
	virtual VDrawListFormIterator* NewDrawIterator(int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents);
	// Follows the table context: its selection, its current position and the highlight set;
	// whether anything changed.
	virtual bool Synchronize();

	void ResetState();

	// --- Settings
	int32_t GetHighlightMode() const { return fHighlightMode; }
	void SetHighlightMode(int32_t inMode) { fHighlightMode = inMode; }
	ulmo::VString GetRowDoubleClickAction() const { return fRowDoubleClickAction; }
	ulmo::VString GetEmptyAreaDoubleClickAction() const { return fEmptyAreaDoubleClickAction; }
	void SetDoubleClickActions(const ulmo::VString& inRowAction, const ulmo::VString& inEmptyAreaAction)
	{
		fRowDoubleClickAction = inRowAction;
		fEmptyAreaDoubleClickAction = inEmptyAreaAction;
	}
	bool IsEnterableInList() const { return fEnterableInList != 0; }
	void SetEnterableInList(bool inEnterable) { fEnterableInList = inEnterable ? 1 : 0; }
	bool IsDeleteByKey() const { return fDeleteByKey != 0; }
	void SetDeleteByKey(bool inDelete) { fDeleteByKey = inDelete ? 1 : 0; }
	uint8_t GetListOption() const { return fListOption; }
	void SetListOption(uint8_t inOption) { fListOption = inOption; }
	bool AreDisplayEventsStopped() const { return fDisplayEventsStopped != 0; }

	// --- Rows
	int32_t GetRecordCount() const;
	int32_t GetObjectRow() const { return fObjectRow; }
	int32_t GetEditedRow() const { return fEditedRow; }
	int32_t GetSelectedRow() const { return fSelectedRow; }
	bool IsEditingRow() const { return fEditedRow != -1; }
	bool IsEditingCurrentRow() const { return IsEditingRow() && fObjectRow == fEditedRow; }
	// A row is edited and the objects show another one.
	bool IsInBackground() const { return IsEditingRow() && fObjectRow != fEditedRow; }

	// --- Highlight
	int32_t GetFirstHighlightedRow() const;
	int32_t GetLastHighlightedRow() const;
	int32_t GetHighlightCount() const;
	bool IsHighlightEmpty() const;
	bool IsRowHighlighted(int32_t inRow) const;
	bool IsRowHighlightedCached(int32_t inRow) const;
	bool IsObjectRowHighlighted() const;
	// Mode 1: the selected row's rectangle; mode 2: the union of the highlighted visible rows'
	// rectangles; else empty.
	void GetHighlightRegion(ulmo::VRegion& outRegion) const;
	// The table context's highlight set; null in other modes' tables or when none can be made.
	VUserSet* GetHighlightSet() const;
	void SetHighlight(int32_t inRow, int32_t inKind, bool inNotify);
	void ClearHighlight(bool inRedraw);
	void SelectAll();

	// --- In-place editing
	bool EditRow(int32_t inRow);
	bool EditRowAt(int32_t inNumber);
	bool BeginRowEditing(int32_t inRow);
	bool EndRowEditing(bool inSave);
	// Kind 1 ends the row editing, saving, first; true.
	bool EndRowEditingBefore(int32_t inKind) override;
	bool EndRowEditingIfRecordChanged();
	bool AddRowInList();

	// --- Deletion
	bool DeleteHighlighted(bool inConfirm);
	bool DeleteRecordAt(int32_t inRow);
	bool DeleteRecordsOfSet(VUserSet* inSet);
	void AfterDeletion();

	// --- Input (window coordinates; ticks of 1/60 s)
	// Whether the list took the key.
	bool HandleKeyDown(uint32_t inKey, uint32_t inModifiers, uint32_t inTick);
	void HandleMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount, bool inDelayed);
	// A kept click is given once the double-click time has passed since it.
	void FlushPendingClick(uint32_t inTick);
	bool HasPendingClick() const { return fPendingClick.fKept; }
	bool FindRowByTypedText(const ulmo::VString& inText);
	const ulmo::VString& GetTypeAhead() const { return fTypeAhead; }
	void RequestScroll(int32_t inRow, bool inToTop);
	// A mouse-down to an object outside the detail area, through the data-entry context; a
	// mouse-up to that context's mouse-tracking object (window coordinates).
	void ForwardMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount);
	void ForwardMouseUp(int16_t inX, int16_t inY, uint32_t inModifiers);
	// Whether the reference's pointer designates the list's table.
	bool RefersToListTable(const VFormObjectRef& inReference) const;

	// --- Standard actions
	bool HandleListAction(const ulmo::VString& inAction);
	// The list's actions present in the collection: enabled as the highlight and the entry's
	// modify setting allow.
	void UpdateListActionStates(VQzActionUIStateCollection& ioCollection);
	// Whether the data-entry context over the list may modify records.
	virtual bool IsEntryModifying() const { return false; }

	// --- Geometry (window coordinates)
	MacRect GetHeaderRect() const;
	MacRect GetDetailRect() const;
	MacRect GetBreakRect() const;
	MacRect GetFooterRect() const;
	MacRect GetRowRect(int32_t inRow) const;
	// Design: the row template's height; else the detail band's.
	int32_t GetRowHeight(bool inDesign) const;
	int16_t GetHeaderMarker() const { return GetListMarkers()[1]; }
	int16_t GetDetailMarker() const { return GetListMarkers()[2]; }
	int16_t GetBreakMarker() const { return GetListMarkers()[3]; }
	int16_t GetFooterMarker() const { return GetListMarkers()[0]; }
	enum ListBand : int32_t { kBandHeader = 0, kBandDetail = 1, kBandBreak = 2, kBandFooter = 3 };
	// Design: the band's marker; else the window bottom of the detail band, the break band,
	// the frame (for the footer) or the header band.
	int32_t GetMarkerPosition(ListBand inBand, bool inDesign) const;
	// The window height of the break, footer or header band (the detail band's: its rows').
	int32_t GetBandHeight(ListBand inBand) const;
	// The row places that meet the rectangle: the first row and how many exist of inCount;
	// outPlaces the places drawn, outFirstVisible the first fully visible row.
	int32_t GetVisibleRows(const MacRect& inRect, int32_t inCount, int32_t* outPlaces, int32_t* outFirstVisible) const;
	// 1-based first fully visible row and the number of row places; (0, 0) for no record.
	void GetVisibleRowRange(int32_t& outFirst, int32_t& outCount) const;
	// Zone of the point; with outObject the last object of the page that passes the row hit
	// test (and is enterable with inEnterableOnly); outRow the row (-1 none).
	int32_t FindObjectAt(int16_t inX, int16_t inY, bool inEnterableOnly, VFormObject** outObject, int32_t* outRow) const;
	// The point lands in the row template of its band.
	void ConvertPointFromWindow(int16_t& ioX, int16_t& ioY) const override;
	// A design rectangle in the window, for a row of the detail band (-1: objectRow).
	MacRect ConvertListRectToWindow(const MacRect& inRect, int32_t inRow) const;
	void GetContentExtent(int32_t& outWidth, int32_t& outHeight) override;
	void ScrollToRow(int32_t inRow);
	void ScrollToFirstHighlighted();
	// The band of a design rectangle: 0 header, 1 detail, 2 break, 3 footer.
	int32_t GetBandOf(const MacRect& inRect) const;
	bool LiesInDetailArea(const VFormObject& inObject) const;
	// The base ordering of the band markers, then the list option of the form's record.
	void AdjustListSettings() override;

	// --- Drawing
	void Draw(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion) override;
	void DrawList(ulmo::VGraphicContext* inContext, const ulmo::VRegion& inRegion, bool inRunHeaderEvent, bool inExtendBreak);
	void DrawRows(ulmo::VGraphicContext* inContext, const MacRect& inRect, const ulmo::VRegion& inRegion, bool inFromCache);
	void RebuildHighlightCache();
	// The visible rows as drawn now, kept as a picture that stands for the rows not edited
	// while a row is edited in place (no record is loaded then).
	void CaptureRowsPicture();
	// Each object of the page gets its row-state mask (1 existing rows, 2 outside the rows,
	// 4 highlighted rows, 8 places past the last record) from where it lies and on which rows
	// it shows; an object lying inside another passes on the rows the outer one shows on.
	void ComputeObjectRowStates();
	// The rows whose record could not be loaded for drawing.
	const std::set<int32_t>& GetFailedRows() const { return fFailedRows; }
	void NoteFailedRow(int32_t inRow) { fFailedRows.insert(inRow); }
	// Runs onDisplayDetail for the object row: the detail objects' methods, then the form's.
	int32_t RunDisplayDetailEvent();
	// The fill behind the detail objects of a highlighted row.
	static ulmo::VColor GetHighlightColor();
	// The window's point of the last conversion (input handlers take it).
	void GetLastWindowPoint(int16_t& outX, int16_t& outY) const
	{
		outX = fLastWindowX;
		outY = fLastWindowY;
	}

protected:
	// The click on a row, the double-click on one and the click below the rows.
	void ClickRow(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount, VFormObject* inObject, int32_t inRow, bool inDelayed);
	// The event under the event-accepted flag: whether its default action runs (no method
	// cleared the flag nor answered non-zero).
	bool SendDefaultCancellableEvent(int32_t inEvent);
	void DoubleClickRow(int32_t inRow);
	void ClickEmptyArea(int32_t inClickCount);
	bool SaveRowRecord();
	// An event through the data-entry context; 0 without one.
	virtual int32_t SendListEvent(int32_t inEvent);
	// Whether the focused object lets the focus go (true without one).
	bool FocusedObjectLetsGo() const;
	// A request to redraw the rows or the whole form.
	void InvalidateRows();
	void InvalidateAll() override;
	void RecomputeContentHeight();
	// A highlighted row in mode 2, from the table's set.
	bool IsRowInSet(int32_t inRow) const;

private:
	struct KeptClick {
		bool fKept = false;
		int16_t fX = 0;
		int16_t fY = 0;
		uint32_t fModifiers = 0;
		uint32_t fTick = 0;
		int32_t fScrollX = 0; // the list's scroll position when the click was kept
		int32_t fScrollY = 0;
	};

	ulmo::VRefPtr<ulmo::VImage> fRowsPicture; // the detail band, at the scroll position below
	int32_t fRowsPictureScrollX = 0;
	int32_t fRowsPictureScrollY = 0;
	int32_t fObjectRow = -1;
	int32_t fEditedRow = -1;
	int32_t fSelectedRow = -1;
	int32_t fOpeningRow = -1;
	int16_t fRecordStamp = 0;
	uint32_t fSelectionStamp = 0;
	int32_t fHighlightStamp = 0;
	uint8_t fListOption = 1;
	int32_t fHighlightMode = 1;
	ulmo::VString fRowDoubleClickAction;
	ulmo::VString fEmptyAreaDoubleClickAction;
	uint8_t fEnterableInList = 0;
	uint8_t fDeleteByKey = 0;
	uint8_t fDisplayEventsStopped = 0;
	std::set<int32_t> fFailedRows;
	std::vector<uint8_t> fHighlightBits;
	int32_t fCachedRowCount = 0;
	int32_t fCachedFirstRow = 0;
	int32_t fScrollRequest = 0;
	int32_t fScrollRequestRow = -1;
	KeptClick fPendingClick;
	ulmo::VString fTypeAhead;
	uint32_t fTypeAheadTick = 0;
	mutable int16_t fLastWindowX = 0;
	mutable int16_t fLastWindowY = 0;
};

// The row of the selection a list of the language context shows as its current row (1-based,
// the innermost running list's), 0 outside a list.
int32_t GetListPositionInForm(VDBLanguageContext* inContext);

// A list that runs its own methods outside a data-entry context of its own (a subform's list)
// is the innermost running list of the language context meanwhile.
class StRunningList {
public:
	StRunningList(VDBLanguageContext* inContext, VFormListContext* inList);
	~StRunningList();
	StRunningList(const StRunningList&) = delete;
	StRunningList& operator=(const StRunningList&) = delete;
	// The innermost running list of the language context; null when none.
	static VFormListContext* Find(VDBLanguageContext* inContext);
};
