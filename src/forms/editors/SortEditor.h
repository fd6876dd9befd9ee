#pragma once

// The sort editor: the internal dialog "order_by", in which the user builds the sort order of a
// table. "tFields" lists the fields that can be added, "tSortedFields" the sort lines in order,
// each drawn from its line with a direction triangle at its right; a click in the item's last
// 16 pixels flips the line's direction. The buttons "bOne" (the selected field), "bAdd" (a
// formula), "bEdit", "bRemoveOne" and "bRemoveAll" edit the lines; "bOK" needs one line.

#include "database/access/VSortLines.h"
#include "forms/dialogs/AlertDialogs.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

namespace ulmo {
class VWindow;
}
class VDBQzTableProxy;
class VQzDatabase;
class VTree;

// The width at the right of a sorted item whose click flips the line's direction.
constexpr ulmo::sLONG kSortDirectionClickWidth = 16;

// The working lines of the dialog and the "tSortedFields" list kept in step: item n stands for
// line n, carries no text of its own (its user data is the sort array) and is drawn from its
// line.
class ATriArray {
public:
	ATriArray(VDBQzTableProxy* inTable, VTree* inSortedList);
	~ATriArray();
	ATriArray(const ATriArray&) = delete;
	ATriArray& operator=(const ATriArray&) = delete;

	VSortLines& GetLines() { return fLines; }
	const VSortLines& GetLines() const { return fLines; }
	VTree* GetList() const { return fSortedList.Get(); }
	VDBQzTableProxy* GetTable() const { return fTable; }

	// One empty item per working line, the list emptied first.
	void RebuildList();
	// The line added (position below 1 or past the end: after the last), then its item; the
	// line taken back when the item cannot be made. Refused fields (pictures, BLOBs, subtables)
	// add nothing.
	bool AddFieldLine(VDBQzTableProxy* inTable, ulmo::sWORD inField, bool inAscending, ulmo::sLONG inPosition);
	// Takes the formula as the lines do.
	bool AddFormulaLine(VQzDatabase* inDatabase, MemHandle inFormula, bool inAscending, ulmo::sLONG inPosition);
	// Ignored unless 1 <= n <= the line count.
	void RemoveLine(ulmo::sLONG inLine);
	// Line and item from one position to another (past the end: after the last).
	bool MoveLine(ulmo::sLONG inFrom, ulmo::sLONG inTo);
	bool FlipDirection(ulmo::sLONG inLine);
	void Clear();

	// The text the line is drawn with and whether it is emphasised (an indexed field).
	bool GetLineText(ulmo::sLONG inLine, ulmo::VString& outText, bool& outEmphasised) const;

private:
	bool InsertItem(ulmo::sLONG inPosition);

	VSortLines fLines;
	ulmo::VRefPtr<VTree> fSortedList;
	VDBQzTableProxy* fTable;
};

// The enabled states of the dialog's buttons for a line count and a count of selected sorted
// items.
struct SortEditorButtonStates {
	bool fOK = false;
	bool fRemoveAll = false;
	bool fRemoveOne = false;
	bool fEdit = false;
};
SortEditorButtonStates ComputeSortEditorButtonStates(ulmo::sLONG inLineCount, ulmo::sLONG inSelectedCount);

// Whether a click at x flips the direction of an item whose right edge is at inItemRight.
inline bool IsDirectionClick(double inClickX, double inItemRight) { return inClickX > inItemRight - kSortDirectionClickWidth; }

class VEditSortsDelegate : public VStandardDialogDelegate {
public:
	VEditSortsDelegate(VDBQzTableProxy* inTable, ulmo::sLONG inFlags, const VSortLines& inLines);
	~VEditSortsDelegate();

	const VSortLines& GetLines() const { return fLines; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	bool OnKeyDown(VQzDialog* inDialog, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void OnDialogClosed(VQzDialog* inDialog) override;

private:
	void AddSelectedField(VQzDialog* inDialog, ulmo::sLONG inPosition);
	void AddFormulaSortLine(VQzDialog* inDialog);
	void EditSelectedSortLine(VQzDialog* inDialog);
	void ClickSortedItem(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPoint& inWhere);
	void UpdateButtons(VQzDialog* inDialog) const;
	void Republish(VQzDialog* inDialog) const;

	VDBQzTableProxy* fTable;
	ulmo::sLONG fFlags;
	ulmo::VRefPtr<VTree> fFieldList;
	ulmo::VRefPtr<VTree> fSortedList;
	ATriArray* fSortArray = nullptr;
	VSortLines fLines;
};

// The sort order of the table edited in the dialog over the parent window; accepted, the lines
// take the edited ones (cancelled, they stay as they were). True when accepted.
bool EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, ulmo::sLONG inFlags, ulmo::VWindow* inParent);
