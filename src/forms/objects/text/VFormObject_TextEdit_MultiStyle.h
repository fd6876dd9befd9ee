#pragma once

// The styled text input ("styledText"): its value is span text, or RTF (storage format 1),
// in a text value or as UTF-16 bytes in a BLOB; an input on a BLOB stores RTF unless told
// otherwise, one on a text span text. The view keeps the runs while it has the focus; unfocused, the value
// is drawn with its runs. With a "%password" font it behaves as a plain input.

#include "forms/objects/text/VFormObject_TextEdit.h"

class VFormObject_TextEdit_MultiStyle : public VFormObject_TextEdit {
public:
	VFormObject_TextEdit_MultiStyle(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	const char* GetClassName() const override { return "VFormObject_TextEdit_MultiStyle"; }

	// The view's content as the value stores it: RTF with storage format 1, else span text.
	ulmo::VString GetEntryText() const override;
	// A BLOB takes the stored text's UTF-16 bytes, unvalidated and without onDataChange; a
	// text value the stored text, through the entry validation.
	bool CommitEntry() override;
	void SetStorageFormat(int32_t inFormat) override { fStorageFormat = inFormat; }
	int32_t GetStorageFormat() const override { return fStorageFormat; }
	// Without a view, the plain text of the styled display text.
	ulmo::VString GetDisplayText() const override;
	using VFormObject_TextEdit::GetDisplayText;
	// The stored value as shown: with a display format on a text value, span text whose plain
	// text (expressions evaluated by the view, when there is one) went through the format as
	// a number mask; otherwise the stored value as it is.
	ulmo::VString GetStyledDisplayText() const;
	bool UsesEditView() const override { return true; }
	bool IsMultiStyle() const override { return true; }
	// From the selection with a view (its background, else the view's, else opaque white);
	// nothing without one.
	bool GetColorForPanel(ulmo::VColor& outColor, bool inTextColor) const override;
	// With a view, the selection's font (size 12 when unset; bold, italic) and text colour.
	ulmo::VFont RetainFontAndColor(ulmo::VColor& outColor) const override;
	// The view's span text / that text loaded again with drawing and scrolling suspended.
	void SaveStyledContent(ulmo::VString& outText) const override;
	void RestoreStyledContent(const ulmo::VString& inText) override;
	// The selection's text and RTF, and the object's UUID under "com.qz.private.uuid".
	void PutDragData(ulmo::VDragAndDrop* inDrag, const ulmo::VPoint& inWhere) override;
	// RTF or span text as the view's whole content (a text that does not read goes in plain).
	void SetStyledText(const ulmo::VString& inText, bool inQuiet, bool inSuppressDraw);

protected:
	bool LoadStyledValue(ulmo::VStyledTextEditView& ioView, bool inFromEntry) override;
	void SetStyledLayoutValue(VTextLayout& ioLayout) const override;
	// The formatted runs (GetStyledDisplayText) of a styled value.
	ulmo::VString DisplayContent() const override;

private:
	ulmo::VString ReadStoredValue() const;

	int32_t fStorageFormat = 0;
};
