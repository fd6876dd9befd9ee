#pragma once

// The editor placed over a list box cell while it is edited: the cell's value shown as text,
// typed under the column's entry filter and turned back into a cell value when the entry
// ends. The list box decides when editing starts and ends, and draws the editor over the
// cell.

#include "forms/listbox/cells/VGridCellValue.h"
#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

#include <memory>

namespace ulmo {
class VGraphicContext;
class VFont;
class VStyledTextEditView;
struct VKeyEvent;
} // namespace ulmo
class VDBLanguageContext;
class VGridFormat;
class VGridInputMSContextMenu;
class VQzTextFilterDelegate;

// Key answers of cell controls and editors.
enum : int32_t {
	kGridKeyHandled = 0,
	kGridKeyNotHandled = 1,
	kGridKeyNextCell = 2,
	kGridKeyPreviousCell = 3
};

class VGridInputControl {
public:
	VGridInputControl() = default;
	virtual ~VGridInputControl();
	VGridInputControl(const VGridInputControl&) = delete;
	VGridInputControl& operator=(const VGridInputControl&) = delete;

	// The edited cell: taken only while none is set; cleared once.
	bool SetEditedCell(int32_t inColumn, int32_t inRow);
	bool ClearEditedCell();
	bool GetEditedCell(int32_t& outColumn, int32_t& outRow) const;
	// Lines drawn along the bottom and the right of the editor.
	void SetEditFlags(bool inBottomLine, bool inRightLine)
	{
		fBottomLine = inBottomLine;
		fRightLine = inRightLine;
	}
	bool HasBottomLine() const { return fBottomLine; }
	bool HasRightLine() const { return fRightLine; }
	// A copy of the value the cell had when the entry began.
	void SetInitialValue(const VGridCellValue& inValue);
	const VGridCellValue* GetInitialValue() const { return fInitialValue.get(); }

	// The value shown for entry, with a text selection (an end of -1: to the end).
	virtual void SetEditValue(const VGridCellValue& inValue, const VGridFormat& inFormat, int32_t inStart, int32_t inEnd) = 0;
	// The typed value as a new cell value of the initial value's kind (the caller deletes it);
	// null when the text does not make one.
	virtual VGridCellValue* GetEditedValue() = 0;
	virtual void SetTextLimit(int32_t inLimit) = 0;
	// Unless told to keep it, what is typed from now on counts as the modification.
	virtual void MarkClean(bool inKeep) = 0;
	virtual bool IsModified() const = 0;
	// A key of the frames (a code and the text it types): kGridKeyHandled, kGridKeyNotHandled.
	virtual int32_t HandleKey(const ulmo::VKeyEvent& inKey) = 0;
	virtual void SetEntryFilter(const ulmo::VString& inFilter, VDBLanguageContext* inContext, int32_t inValueKind) = 0;
	virtual void ResetUndo() = 0;
	// Replaces what is shown (the range message of a refused value).
	virtual void SetText(const ulmo::VString& inText) = 0;
	virtual ulmo::VString GetText() const = 0;
	virtual ulmo::VStyledTextEditView* GetEditView() const { return nullptr; }
	// The context menu of a styled editor; null for a plain one.
	virtual VGridInputMSContextMenu* GetStyledTextMenu() { return nullptr; }
	// Drawn over the cell's rectangle (window coordinates), with the caret when focused.
	virtual void Draw(ulmo::VGraphicContext& inContext, const ulmo::VRect& inCell, bool inFocused) = 0;

private:
	int32_t fEditedColumn = -1;
	int32_t fEditedRow = -1;
	bool fBottomLine = false;
	bool fRightLine = false;
	std::unique_ptr<VGridCellValue> fInitialValue;
};

// The text box: a single-line styled text edit view with the entry filter as its delegate.
class VGridInputTextBox : public VGridInputControl {
public:
	explicit VGridInputTextBox(const ulmo::VFont& inFont);
	~VGridInputTextBox() override;

	void SetEditValue(const VGridCellValue& inValue, const VGridFormat& inFormat, int32_t inStart, int32_t inEnd) override;
	VGridCellValue* GetEditedValue() override;
	void SetTextLimit(int32_t inLimit) override;
	void MarkClean(bool inKeep) override;
	bool IsModified() const override;
	int32_t HandleKey(const ulmo::VKeyEvent& inKey) override;
	void SetEntryFilter(const ulmo::VString& inFilter, VDBLanguageContext* inContext, int32_t inValueKind) override;
	void ResetUndo() override;
	void SetText(const ulmo::VString& inText) override;
	ulmo::VString GetText() const override;
	ulmo::VStyledTextEditView* GetEditView() const override { return fEditView.get(); }
	// Styled text (a multistyle column's): the value's span text shown with its styles, the
	// edited value span text again, and, with inContextMenu, the styles' context menu.
	void SetStyled(bool inStyled, bool inContextMenu);
	VGridInputMSContextMenu* GetStyledTextMenu() override { return fContextMenu.get(); }
	void Draw(ulmo::VGraphicContext& inContext, const ulmo::VRect& inCell, bool inFocused) override;
	// The text's rectangle in a cell: 2 pixels in from each side.
	static ulmo::VRect GetTextRect(const ulmo::VRect& inCell);

private:
	std::unique_ptr<ulmo::VStyledTextEditView> fEditView;
	std::unique_ptr<VQzTextFilterDelegate> fFilter;
	std::unique_ptr<VGridInputMSContextMenu> fContextMenu;
	int32_t fCleanStamp = 0;
};
