#pragma once

// Controls: buttons (2, 28 and the bevel kinds 18 to 20), radio buttons (3), check boxes (4)
// and the base of text inputs (type 0, or 1 when not enterable: VFormObject_TextEdit). A
// control reads and writes its value through its data source (its own value when it has
// none); an input's text is checked by ValidateEntry (kind, limits, required and excluded
// lists) and shown through its display format. Buttons raise onClick and run their action; a
// check box toggles 0 and 1 (and 2 with three states); a radio button sets 1 and clears the
// others of its "radioGroup". The entry operations answer as for a control without an edit
// view; the text input replaces them.

#include "forms/objects/VFormObject.h"

#include "platform/base/VUUID.h"
#include "platform/panes/VStyledTextEditView.h"

#include <memory>
#include <vector>

struct LanguageValue;
class VDataSource_array;
class VEntryFilterMask;
class VFormObjectTextEdit_ContextMenu;
class VTree;

// The plain text of a value: numbers in their shortest form, texts as they are, booleans as
// "True" and "False"; empty for an undefined value.
ulmo::VString FormatValueAsPlainText(const LanguageValue& inCell);

class VFormObject_Control : public VFormObject {
public:
	VFormObject_Control(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Control() override;
	const char* GetClassName() const override { return "VFormObject_Control"; }

	bool IsInput() const { return IsKind(FormObjectKind::kEnterableInput) || IsKind(FormObjectKind::kNonEnterableInput); }
	bool IsCheckBox() const { return IsKind(FormObjectKind::kCheckBox); }
	bool IsRadioButton() const { return IsKind(FormObjectKind::kRadioButton); }
	// Bound to a field's criterion in a form run in query mode.
	bool IsQueryCriterion() const;
	bool IsPassword() const;
	// "styledText": the value is span text (RTF in a BLOB), edited with its styles.
	bool IsStyledText() const;

	// --- Value
	// The value as a 32-bit integer (0 when it is none).
	int32_t GetLongValue() const;
	void SetLongValue(int32_t inValue);
	// The text shown: the value through its format (an input's edit view's while editing).
	virtual ulmo::VString GetDisplayText() const;
	// The value read into the cell; false when there is none.
	bool LoadValueCell(LanguageValue& outCell) const;
	// Whether the text may be stored: it converts to the value's kind, lies within the limits
	// and passes the required and excluded lists. The reason in outWhy when not.
	bool ValidateEntry(const ulmo::VString& inText, ulmo::VString* outWhy = nullptr) const;
	// Writes the entered text when it changed and validates; false (the text kept) when it
	// does not validate. Without an edit view: nothing to write.
	virtual bool CommitEntry() { return true; }
	bool CommitTypedValue() override { return CommitEntry(); }
	bool IsEditing() const { return GetEditView() != nullptr; }
	// The text entered: the edit view's, without its filter's literals; empty without one.
	virtual ulmo::VString GetEntryText() const { return {}; }
	virtual int32_t GetCaret() const { return 0; }
	// The edit view while the input has the focus, else null.
	virtual ulmo::VStyledTextEditView* GetEditView() const { return nullptr; }
	// With a view, its selection as uniform positions counted from 1 (end exclusive plus
	// one); else -1 and -2.
	virtual void GetSelection(int32_t& outStart, int32_t& outEnd) const
	{
		outStart = -1;
		outEnd = -2;
	}
	// Positions counted from 1, as GetSelection gives them; nothing without a view.
	virtual void SelectRange(int32_t, int32_t) {}
	// The installed filter's mask with one more reference for the caller, or null.
	virtual VEntryFilterMask* GetEntryFilterObject() const { return nullptr; }
	// The keys that go to the form rather than into the text: Tab, Return and Enter.
	virtual std::vector<uint32_t> GetFormKeys() const { return { 9, 13, 3 }; }
	// The text input's context menu; null for other controls.
	virtual VFormObjectTextEdit_ContextMenu* GetContextMenu() { return nullptr; }
	// Buttons: onClick, then the action; check boxes and radio buttons change their value.
	void TriggerAction();
	// The object's identifying UUID, made at its first use; drags carry it.
	void GetObjectUUID(ulmo::VUUID& outUUID) const;

	// --- Array source (VDataSource_array_ptr): made over the data source at the first use,
	// shared by its users with a count, deleted when the last one gives it back.
	// The source is a cache of the value: a const control lends it too.
	VDataSource_array* AcquireArraySource() const;
	void ReleaseArraySource() const;
	VDataSource_array* GetArraySource() const { return fArraySource; }
	int32_t GetArraySourceUsers() const { return fArrayUsers; }
	// A value through the control's display format (none when inIgnoreFormat).
	ulmo::VString FormatCellForDisplay(const LanguageValue& inCell, bool inIgnoreFormat) const;
	// The description's display format replaced; the object is drawn again.
	void SetFormatPascal(const uint8_t* inFormat) override;

	VIObj MakeWidgetPaintObject() const override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	void MouseMove(int16_t inX, int16_t inY) override;
	// The press ends without a click (a pop-up took the mouse-up).
	void EndMouseTracking() override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;

protected:
	// The value's text as entered (no display format).
	ulmo::VString GetPlainText() const;
	bool IsNumericTarget() const;
	// The target's kind when it is a date or a time (lkDate, lkTime); else 0.
	ulmo::uBYTE GetDateTimeTargetKind() const;
	// The number kind a numeric target takes (its value's, else the description's).
	ulmo::uBYTE GetNumericTargetKind() const;
	// The entry validation: validates the entered text and writes it to the data source (to
	// the local text without one) as the value's kind reads it, then onDataChange. False,
	// nothing written, when it does not validate or cannot be stored.
	bool StoreEnteredText(const ulmo::VString& inEntered);
	const ulmo::VString& GetLocalText() const { return fLocalText; }

	// Lists that replace the description's required and excluded lists in ValidateEntry
	// (null: the description's).
	void SetValidationLists(VTree* inRequired, VTree* inExcluded);

private:
	ulmo::VRefPtr<VTree> fRequiredOverride;
	ulmo::VRefPtr<VTree> fExcludedOverride;
	int32_t fLocalValue = 0; // without a data source
	ulmo::VString fLocalText;
	bool fPressed = false;
	bool fInside = false;
	mutable VDataSource_array* fArraySource = nullptr; // owned while fArrayUsers > 0
	mutable int32_t fArrayUsers = 0;
	mutable ulmo::VUUID fObjectUUID; // null until asked
};
