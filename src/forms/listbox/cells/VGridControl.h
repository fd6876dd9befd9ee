#pragma once

// The small controls a list box cell shows beside or in place of its text: check boxes,
// drop-downs, the expand triangle of a break row, a toggle button stepping through units and
// the "..." button. Each is a view lent to the cell it serves for one drawing or one press:
// it is given the cell's value, its flags and the cell's rectangle, made a child of the cell
// view for the call (StGridControlInCell), and taken back. A triggered control sends its change
// message up its parents to the first that takes control messages (the grid view), which asks
// the list box to apply the control to the cell's value.

#include "forms/descriptions/VGridFont.h"

#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/panes/VView.h"

#include <memory>
#include <vector>

class VGridCellDisplayer;
class VGridCellValue;
class VGridControl;

// Identifiers of the controls' change messages.
enum : ulmo::sLONG {
	kGridMessageDropDown = 20000,
	kGridMessageCheckBox = 20001,
	kGridMessageTreeItem = 20002,
	kGridMessageToggleButton = 20004,
	kGridMessageAlternateButton = 20005
};

// A control's change message: its identifier and the value the control shows (owned; none
// for the alternate button).
class VGridControlMessage {
public:
	VGridControlMessage(ulmo::sLONG inID, ulmo::VValueSingle* inData)
		: fID(inID)
		, fData(inData)
	{}
	ulmo::sLONG GetID() const { return fID; }
	ulmo::VValueSingle* GetData() const { return fData.get(); }
	// The previous value goes; the given one is kept (a clone of it unless adopted).
	void SetData(ulmo::VValueSingle* inData, bool inAdopt);

private:
	ulmo::sLONG fID;
	std::unique_ptr<ulmo::VValueSingle> fData;
};

// A frame that takes the messages of controls lent to the frames below it.
class IGridControlTarget {
public:
	virtual ~IGridControlTarget() = default;
	// True when the message was taken.
	virtual bool ReceiveControlMessage(VGridControl& inControl, const VGridControlMessage& inMessage) = 0;
	// The drop-down whose list is now open for its active row; null when none is.
	virtual void ForwardDropDown(VGridControl* inOpen) = 0;
};

class VGridControl : public ulmo::VView {
public:
	// Placements in the cell, each way.
	enum : int32_t { kAlignStart = 0, kAlignCentre = 1, kAlignEnd = 2, kAlignMiddleToo = 7 };

	~VGridControl() override = default;

	// --- Plain accessors.
	const ulmo::VString& GetTitle() const { return fTitle; }
	void SetTitle(const ulmo::VString& inTitle);
	void SetFont(const VGridFont& inFont) { fFont = inFont; }
	void SetFocused(bool inFocused) { fFocused = inFocused; }
	void SetEnabled(bool inEnabled) { fEnabled = inEnabled; }
	bool IsEnabled() const { return fEnabled; }
	void SetPressed(bool inPressed) { fPressed = inPressed; }
	bool IsPressed() const { return fPressed; }
	void SetHighlighted(bool inHighlighted) { fHighlighted = inHighlighted; }
	bool IsHighlighted() const { return fHighlighted; }
	void SetActiveRow(int32_t inRow) { fActiveRow = inRow; }
	int32_t GetActiveRow() const { return fActiveRow; }
	void SetAlignment(int32_t inHorizontal, int32_t inVertical);
	void SetTextAlignment(int32_t inHorizontal, int32_t inVertical);
	void SetDisplayFormat(const ulmo::VString& inFormat) { fDisplayFormat = inFormat; }
	void SetPreferredSize(int32_t inWidth, int32_t inHeight);
	float GetLabelWidth() const { return fLabelWidth; }
	float GetLabelHeight() const { return fLabelHeight; }
	// The colours of the title and texts: the plain one, and the row's (the selection's text
	// colour on a selected row).
	void SetTextColors(const ulmo::VColor& inPlain, const ulmo::VColor& inRow);
	// The change message's value; null without one.
	ulmo::VValueSingle* GetMessageValue() const;
	void SetMessageValue(ulmo::VValueSingle* inValue, bool inAdopt);
	const VGridControlMessage* GetChangeMessage() const { return fChangeMessage.get(); }

	// --- The kind's operations.
	virtual void GetPreferredSize(int32_t& outWidth, int32_t& outHeight) const;
	// The control in its frame (local), or in its parent's coordinates: the frame inset by 1,
	// placed by the alignments and sized to the preferred size.
	virtual void GetControlRect(ulmo::VRect& outRect, bool inLocal) const;
	// Where the title goes; false when it has no room.
	virtual bool GetLabelRect(ulmo::VRect& outRect, bool inLocal) const;
	// A press at a point of the frame: triggers an enabled control under the point.
	virtual bool HandleClick(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow);
	virtual bool Trigger(const ulmo::VMouseEvent& inEvent, const ulmo::VPoint& inPoint, int32_t inRow) = 0;
	// Answers to a key.
	enum : int32_t { kKeyHandled = 0, kKeyNotHandled = 1, kKeyNextCell = 2, kKeyPreviousCell = 3 };
	virtual int32_t HandleKey(const ulmo::VKeyEvent& inEvent);
	virtual void CancelPopup() {}
	// The control's state written into the value; whether it changed.
	virtual bool ApplyToValue(VGridCellValue& ioValue);
	// The preferred size for a cell of that size.
	virtual void ComputeSize(double inCellWidth, double inCellHeight);
	// The state the value shows.
	virtual void SetValue(const VGridCellValue& inValue, bool inRedraw);
	virtual bool IsCheckBox() const { return false; }
	virtual bool IsDropDown() const { return false; }
	virtual bool IsTreeItem() const { return false; }
	// False for the buttons, which sit beside the cell's text.
	virtual bool IsCellContent() const { return true; }
	virtual bool HasTitle() const { return !fTitle.IsEmpty(); }
	virtual bool CanDrawPressed() const { return true; }
	// The point (in the frame) is on the control.
	virtual bool DoHitTest(const ulmo::VPoint& inPoint) const;

	// The title in the row's text colour in the label rectangle, once the control is drawn.
	void DrawTitle();
	// Measures the title in the control's font into the label size.
	void MeasureTitle();
	// A rectangle of the parent less the control's room beside it.
	void ExcludeAlternateButton(ulmo::VRect& ioRect) const;

	// Sends the change message up the parents to the first control target; false when none
	// took it.
	bool SendChangeMessage();

protected:
	VGridControl(const VGridCellDisplayer* inDisplayer, VGridControlMessage* inMessage);
	// The frame's rectangle (local or in the parent) inset each way.
	ulmo::VRect GetInsetBounds(double inInset, bool inLocal) const;
	// The control's rectangle inside a frame rectangle already inset.
	ulmo::VRect PlaceControl(const ulmo::VRect& inInset) const;
	// The title beside the control (the check box and buttons).
	bool GetLabelRectBesideControl(ulmo::VRect& outRect, bool inLocal) const;
	// A rectangle of the frame (local) in the parent's coordinates.
	ulmo::VRect LocalToParent(const ulmo::VRect& inRect) const;
	// Whole pixels, so that edges stay crisp.
	static ulmo::VRect Snap(const ulmo::VRect& inRect);
	// A button's width for its captions in the control's font: the widest plus 6, at least
	// the minimum, rounded up.
	int32_t ComputeButtonWidth(const std::vector<ulmo::VString>& inCaptions, int32_t inMinimum) const;
	// The control's rectangle as a button, pressed or not, the caption centred in it in the
	// plain text colour.
	void DrawButton(const ulmo::VString& inCaption);

	std::unique_ptr<VGridControlMessage> fChangeMessage;
	ulmo::VString fTitle;
	VGridFont fFont;
	const VGridCellDisplayer* fDisplayer;
	ulmo::VColor fPlainTextColor = ulmo::kBlackColor;
	ulmo::VColor fRowTextColor = ulmo::kBlackColor;
	bool fFocused = false;
	bool fEnabled = true;
	bool fPressed = false;
	bool fHighlighted = false;
	int32_t fActiveRow = 0;
	int32_t fHorizontalAlignment = kAlignStart;
	int32_t fVerticalAlignment = kAlignCentre;
	int32_t fTextHorizontalAlignment = kAlignStart;
	int32_t fTextVerticalAlignment = kAlignEnd;
	ulmo::VString fDisplayFormat;
	int32_t fPreferredWidth = 0;
	int32_t fPreferredHeight = 0;
	float fLabelWidth = 0;
	float fLabelHeight = 0;
};

// A control lent to a cell of a view for the guard's life: the view's child at the cell's
// rectangle (in the view's coordinates), given back at the end.
class StGridControlInCell {
public:
	StGridControlInCell(VGridControl& ioControl, ulmo::VFrame& ioHost, const ulmo::VRect& inCell);
	~StGridControlInCell();
	StGridControlInCell(const StGridControlInCell&) = delete;
	StGridControlInCell& operator=(const StGridControlInCell&) = delete;

private:
	VGridControl& fControl;
	ulmo::VFrame& fHost;
};
