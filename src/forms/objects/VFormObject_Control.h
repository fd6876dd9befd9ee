#pragma once

// Controls: inputs (type 0, or 1 when not enterable), buttons (2, 28 and the bevel kinds 18
// to 20), radio buttons (3) and check boxes (4). A control reads and writes its value through
// its data source (its own value when it has none). A focused input edits in a styled text
// edit view through its entry filter (keys, clicks, undo) and commits on Tab, Return or focus
// loss after ValidateEntry (kind, limits, required and excluded lists); unfocused it shows its
// value through its display format. A "%password" input draws one bullet per character and
// refuses Cut and Copy. Buttons raise onClick and run their action; a check box toggles 0 and 1 (and 2 with
// three states); a radio button sets 1 and clears the others of its "radioGroup".

#include "forms/objects/VFormObject.h"

#include "platform/panes/VIMEManager.h"
#include "platform/panes/VStyledTextEditView.h"

#include <memory>
#include <vector>

struct LanguageValue;
class VDataSource_array;
class VEntryFilterMask;
class VFormObjectTextEdit_ContextMenu;
class VQzTextFilterDelegate;

// The plain text of a value: numbers in their shortest form, texts as they are, booleans as
// "True" and "False"; empty for an undefined value.
ulmo::VString FormatValueAsPlainText(const LanguageValue& inCell);

class VFormObject_Control : public VFormObject, private ulmo::IStyledTextEditListener, private ulmo::IIMEClient {
public:
	VFormObject_Control(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Control() override;
	const char* GetClassName() const override { return "VFormObject_Control"; }

	bool IsInput() const { return GetObjectType() == 0 || GetObjectType() == 1; }
	bool IsCheckBox() const { return GetObjectType() == 4; }
	bool IsRadioButton() const { return GetObjectType() == 3; }
	bool IsPassword() const;
	// "styledText": the value is span text (RTF in a BLOB), edited with its styles.
	bool IsStyledText() const;

	// --- Value
	// The value as a 32-bit integer (0 when it is none).
	int32_t GetLongValue() const;
	void SetLongValue(int32_t inValue);
	// The text shown: the edit view's while editing, else the value through its format.
	ulmo::VString GetDisplayText() const;
	// The value read into the cell; false when there is none.
	bool LoadValueCell(LanguageValue& outCell) const;
	// Whether the text may be stored: it converts to the value's kind, lies within the limits
	// and passes the required and excluded lists. The reason in outWhy when not.
	bool ValidateEntry(const ulmo::VString& inText, ulmo::VString* outWhy = nullptr) const;
	// Writes the entered text when it changed and validates; false (the text kept) when it
	// does not validate.
	bool CommitEntry();
	bool IsEditing() const { return fView != nullptr; }
	// The text entered: the edit view's, without its filter's literals.
	ulmo::VString GetEntryText() const;
	int32_t GetCaret() const;
	// The edit view while the input has the focus, else null.
	ulmo::VStyledTextEditView* GetEditView() const { return fView.get(); }
	// With a view, its selection as uniform positions counted from 1 (end exclusive plus
	// one); else -1 and -2.
	void GetSelection(int32_t& outStart, int32_t& outEnd) const;
	// Positions counted from 1, as GetSelection gives them; nothing without a view.
	void SelectRange(int32_t inStart, int32_t inEnd);
	// The installed filter's mask with one more reference for the caller, or null.
	VEntryFilterMask* GetEntryFilterObject() const;
	// The keys that go to the form rather than into the text: Tab, Return and Enter (Tab alone
	// in a multi-line entry).
	std::vector<uint32_t> GetFormKeys() const;
	// Inputs: the display text's size in the entry font with the text's margins.
	bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight) override;
	// Buttons: onClick, then the action; check boxes and radio buttons change their value.
	void TriggerAction();

	// --- Array source (VDataSource_array_ptr): made over the data source at the first use,
	// shared by its users with a count, deleted when the last one gives it back.
	// The source is a cache of the value: a const control lends it too.
	VDataSource_array* AcquireArraySource() const;
	void ReleaseArraySource() const;
	VDataSource_array* GetArraySource() const { return fArraySource; }
	int32_t GetArraySourceUsers() const { return fArrayUsers; }
	// A value through the control's display format (none when inIgnoreFormat).
	ulmo::VString FormatCellForDisplay(const LanguageValue& inCell, bool inIgnoreFormat) const;

	void DataSourceChanged() override;
	VIObj MakeWidgetPaintObject() const override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	void OnFocusGained() override;
	bool OnFocusLost() override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	void MouseMove(int16_t inX, int16_t inY) override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	bool DoEditCommand(EFormEditCommand inCommand) override;
	// Inputs: the editing actions ("cut", "copy", "paste", "clear", "selectAll", "undo",
	// "redo") on the entry's text while it has the focus; the clipboard is the public scrap.
	bool HandleAction(const ulmo::VString& inAction) override;
	// Inputs with the focus: whether each editing action may act now.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// Inputs: the standard text context menu (read only when not enterable).
	bool ShowContextMenu(const ulmo::VPoint& inWindowPoint) override;
	VFormObjectTextEdit_ContextMenu* GetContextMenu();
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;

private:
	// The value's text as entered (no display format).
	ulmo::VString GetPlainText() const;
	bool IsNumericTarget() const;
	// The target's kind when it is a date or a time (lkDate, lkTime); else 0.
	ulmo::uBYTE GetDateTimeTargetKind() const;
	// The edit view of a focused input, its filter from the description's entry filter.
	void OpenEditView();
	ulmo::VFont GetEntryFont() const;
	// "multiline": "yes", or automatic in a box of at least one and a half lines.
	bool IsMultiLineEntry(const ulmo::VFont& inFont) const;
	ulmo::VRect GetEntryTextBox(const ulmo::VFont& inFont) const;
	void StyledTextChanged() override;
	// The input method's preedit and commit, while the view has the focus.
	void IMESetMarkedText(const ulmo::VString& inText, ulmo::sLONG inCursor) override;
	void IMECommitText(const ulmo::VString& inText) override;

	int32_t fLocalValue = 0; // without a data source
	ulmo::VString fLocalText;
	std::unique_ptr<ulmo::VStyledTextEditView> fView;
	std::unique_ptr<VQzTextFilterDelegate> fFilterDelegate;
	std::unique_ptr<VFormObjectTextEdit_ContextMenu> fContextMenu;
	ulmo::VString fBufferAtStart;
	bool fSelecting = false; // a click in the view, its drag extending the selection
	ulmo::sLONG fClickSelection[2] = { -1, -1 }; // the view's selection when the click began
	bool fPressed = false;
	bool fInside = false;
	mutable VDataSource_array* fArraySource = nullptr; // owned while fArrayUsers > 0
	mutable int32_t fArrayUsers = 0;
};
