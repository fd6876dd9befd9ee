#pragma once

// The styled text input ("styledText"): its value is span text in a text value, or RTF as
// UTF-16 bytes in a BLOB. The view keeps the runs while it has the focus; unfocused, the value
// is drawn with its runs. With a "%password" font it behaves as a plain input.

#include "forms/objects/text/VFormObject_TextEdit.h"

class VFormObject_TextEdit_MultiStyle : public VFormObject_TextEdit {
public:
	using VFormObject_TextEdit::VFormObject_TextEdit;
	const char* GetClassName() const override { return "VFormObject_TextEdit_MultiStyle"; }

	// The view's content as the value stores it: span text.
	ulmo::VString GetEntryText() const override;
	// A BLOB takes the RTF's UTF-16 bytes, unvalidated and without onDataChange; a text
	// value the span text, through the entry validation.
	bool CommitEntry() override;

protected:
	bool LoadStyledView(ulmo::VStyledTextEditView& ioView) override;
	bool DrawStyledValueText(ulmo::VGraphicContext& inContext, const ulmo::VFont& inFont, const ulmo::VRect& inBox, const ulmo::VColor& inColor, bool inMultiLine) override;

private:
	ulmo::VString ReadStoredValue() const;
};
