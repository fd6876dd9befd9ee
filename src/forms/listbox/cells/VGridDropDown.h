#pragma once

// The drop-down a list box cell shows its value with: a boolean cell's two texts, or the
// cell's required or choice list. A drop-down over a required list (or a boolean's texts)
// covers the whole cell; over a choice list it is a button at the cell's right, the cell
// staying free for typing. The value it stores is, by its list kind, the chosen item's text,
// its position (or, over a hierarchical list, its reference), or for the two texts true for
// the first and false for the second. A press or a key opens its list for a row: the notify
// target (the grid view) is told, and gives it the list's window (AdoptPopup), whose choice
// and closing come back to the drop-down as the list's listener.

#include "forms/listbox/cells/VGridControl.h"

#include "platform/panes/VDropDown.h"

#include <memory>
#include <vector>

class VGridFormat;
class VGridListDataProvider;
class VGridView;

class VGridDropDown : public VGridControl, public ulmo::IDropDownListener {
public:
	// List kinds: the value is the item's text, its position or reference, a boolean.
	static constexpr int32_t kListText = 0;
	static constexpr int32_t kListPosition = 1;
	static constexpr int32_t kListBoolean = 2;
	// The button's width at the cell's right.
	static constexpr int32_t kButtonWidth = 16;

	// Over a list of texts.
	VGridDropDown(const VGridCellDisplayer* inDisplayer, const std::vector<ulmo::VString>& inItems, bool inFullWidth, int32_t inListKind);
	// Over a provider (borrowed; it outlives the drop-down): list kind 1 when the provider
	// saves references, else 0; full width when it has a required list.
	VGridDropDown(const VGridCellDisplayer* inDisplayer, const VGridListDataProvider* inProvider);
	~VGridDropDown() override;

	void SetNotifyTarget(IGridControlTarget* inTarget) { fNotifyTarget = inTarget; }
	bool IsFullWidth() const { return fFullWidth; }
	int32_t GetListKind() const { return fListKind; }
	const std::vector<ulmo::VString>& GetValueList() const { return fValueList; }
	// The value list made again from the provider's items for the cell.
	void BuildChoiceList(const VGridView* inView, const VGridFormat* inFormat, int32_t inValueType);
	// The reference of the provider's held list (required first); 0 without one.
	int32_t GetListReference() const;
	// The text of an item (0-based): the provider's for its position, else the value list's.
	bool GetItemText(int32_t inIndex, ulmo::VString& outText) const;
	bool IsListOpen() const { return fListOpen; }
	// The list opened for the row; the notify target told.
	void OpenList(int32_t inRow);
	// The list shown for the open list (owned from then on), and the window it belongs to.
	void AdoptPopup(std::unique_ptr<ulmo::VDropDown> inPopup, ulmo::VWindow* inParentWindow);
	ulmo::VDropDown* GetPopup() const { return fPopup.get(); }
	// The chosen item (0-based) becomes the change message's index, sent to the notify
	// target; the list closes.
	void ChooseItem(int32_t inIndex);
	// The list closed without a choice; the notify target told. Its window goes with the
	// drop-down, or with the next list (it may be the one calling).
	void ClosePopup();
	// The list's highlighted row (-1 without a list or row) and its text.
	ulmo::sLONG GetCurrentIndex() const { return fPopup ? fPopup->GetCurrentIndex() : -1; }
	bool GetCurrentItemText(ulmo::VString& outText) const;
	void IncCurrentIndex();
	void DecCurrentIndex();
	void SetCurrentValue(const ulmo::VString& inText);
	// The list's row at the index (0-based) of the value list becomes its current one.
	void SelectItem(int32_t inIndex);

	// --- The list's listener.
	void DropDownListClosed() override { ClosePopup(); }
	void DropDownItemChosen(ulmo::sLONG inIndex) override { ChooseItem(inIndex); }
	ulmo::VWindow* GetDropDownParentWindow() const override { return fParentWindow; }

	// Opens the list for the row, or closes it when it is open for that row.
	bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) override;
	// With the list open, the list takes the key; Tab chooses its current row and moves on
	// (Shift+Tab back). Closed, Down and Up open the list of the active row.
	int32_t HandleKey(const ulmo::VKeyEvent& inEvent) override;
	void CancelPopup() override { ClosePopup(); }
	// The value the chosen item (the message's index) gives; whether it changed.
	bool ApplyToValue(VGridCellValue& ioValue) override;
	// The cell's width when full width, else the button's; as high as the cell.
	void ComputeSize(double inCellWidth, double inCellHeight) override;
	// The current item text the value shows (the title).
	void SetValue(const VGridCellValue& inValue, bool inRedraw) override;
	bool IsDropDown() const override { return true; }
	bool CanDrawPressed() const override { return !(fFullWidth && fPressed); }
	// Where the value's text goes: the frame (in the parent) less the button.
	void GetTextRect(ulmo::VRect& outRect) const;

protected:
	// A full-width drop-down frames the cell and shows its title (through the display
	// format); every one draws its button with a down arrow, pressed while its list is open.
	void DoDraw() override;

private:
	void SetUp();
	void NotifyChange();

	std::vector<ulmo::VString> fValueList;
	const VGridListDataProvider* fProvider = nullptr;
	IGridControlTarget* fNotifyTarget = nullptr;
	bool fFullWidth;
	int32_t fListKind;
	bool fListOpen = false;
	std::unique_ptr<ulmo::VDropDown> fPopup;
	ulmo::VWindow* fParentWindow = nullptr;
};
