#pragma once

// The value of a styled text input ("styledText"): span text in a text value, RTF as UTF-16
// bytes in a BLOB. A focused input edits it in a styled view; unfocused it shows the plain
// text. Expressions in span text are evaluated side-effect free in the form's language
// context (VQzDocSpanTextRefDelegate); without one they show the value stored with them.

#include "platform/base/VString.h"

class VDataSource;
class VDBLanguageContext;

namespace ulmo {
class VFont;
class VGraphicContext;
class VStyledTextEditView;
struct VColor;
struct VRect;
}

// The value's text: a BLOB's bytes read as UTF-16, else its text.
ulmo::VString ReadStyledValueText(VDataSource& inSource);
// RTF ("{\rtf") or span text into the view, as its whole content; a text that does not read
// goes in as plain text.
void LoadStyledEntryText(ulmo::VStyledTextEditView& ioView, const ulmo::VString& inValue);
// What the view's content stores: span text, or RTF.
ulmo::VString GetStyledStorageText(const ulmo::VStyledTextEditView& inView, bool inRTF);
// The text shown without a view: markup removed.
ulmo::VString GetStyledPlainText(const ulmo::VString& inValue);
// The stored text (RTF or span text) as UTF-16 bytes into the BLOB; the data source's status.
int32_t CommitStyledBlob(VDataSource& ioSource, const ulmo::VString& inStored);
