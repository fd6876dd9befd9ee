// The text input's services to its view: span text loaded over the default style, the text
// limit, the font value and the colours set from outside.

#include "forms/objects/text/VFormObject_TextEdit.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VErrorContext.h"

#include <optional>

using namespace ulmo;

const VDocCharacterStyle& VFormObject_TextEdit::GetDefaultStyle() const
{
	if (fDefaultStyle)
		return *fDefaultStyle;
	// The entry font's name, size and face, and the display text colour.
	const VFont font = GetEntryFont();
	VDocCharacterStyle& style = fDefaultStyle.emplace();
	style.fFontName = font.GetFamily();
	style.fFontSize = font.GetSize();
	style.fBold = (font.GetStyle() & kFontBold) != 0;
	style.fItalic = (font.GetStyle() & kFontItalic) != 0;
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectFontSpec* spec = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	style.fUnderline = spec && (spec->fFace & 4) != 0;
	style.fStrikeout = record && (record->fOptions & kObjectOptionStrikeThrough) != 0;
	VColor text, back;
	GetDisplayColors(text, back);
	style.fColor = text;
	return style;
}

bool VFormObject_TextEdit::LoadSpanText(VStyledTextEditView* inView, const VString& inSpanText, bool inWithoutDefaultStyle, bool inQuiet, uLONG inStyleMask, sLONG inAlignment, bool)
{
	VStyledTextEditView* view = inView ? inView : GetActiveView();
	if (!view)
		return false;
	std::optional<VDocCharacterStyle> base;
	if (!inWithoutDefaultStyle)
		base = GetDefaultStyle();
	if (inAlignment != -1)
		view->SetJustification(inAlignment);
	if (inQuiet) {
		(void)view->SetSpanText(inSpanText, base ? &*base : nullptr, inStyleMask);
		return true;
	}
	StErrorContextInstaller errors;
	const bool read = view->SetSpanText(inSpanText, base ? &*base : nullptr, inStyleMask);
	return read && errors.GetLastError() == VE_OK;
}

bool VFormObject_TextEdit::LoadSpanTextDefault(VStyledTextEditView* inView, const VString& inSpanText, bool inWithoutDefaultStyle, sLONG inAlignment, bool inLast)
{
	return LoadSpanText(inView, inSpanText, inWithoutDefaultStyle, true, kDocStyleAll, inAlignment, inLast);
}

int32_t VFormObject_TextEdit::GetTextLimit() const
{
	// A fixed-length text field: its declared length.
	int16_t length = 0;
	if (fSource)
		(void)fSource->GetKind(&length);
	return length > 0 ? int32_t(length) : 0;
}

void VFormObject_TextEdit::ApplyTextLimit(bool inInputPending)
{
	const int32_t limit = GetTextLimit();
	if (limit == 0 || !fView)
		return;
	// A format lays the text out longer than what is stored: no limit while it shows.
	fView->SetTextLimit(HasEntryFormat() && (inInputPending || !fEntering) ? 0 : limit);
}

void VFormObject_TextEdit::SetFontValue(sLONG inTheme)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts)
		return;
	if (!record->fParts->fFontSpec)
		record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
	VLayoutObjectFontSpec& spec = *record->fParts->fFontSpec.Mutable();
	if (spec.fTheme == inTheme && spec.fStyleSheet == -1)
		return;
	VString content;
	SaveStyledContent(content);
	// The theme replaces a style sheet; theme 0 is kept without being applied.
	spec.SetFont(inTheme);
	// The theme's font (the painter's) goes to the view.
	if (inTheme != 0)
		ApplyFont(VString(), -1, 0);
	RestoreStyledContent(content);
	Invalidate();
}

void VFormObject_TextEdit::SetColors(const VColor& inText, const VColor& inBack, const VColor&, const VColor&)
{
	VColor text, back;
	GetDisplayColors(text, back);
	if (inText != text || inBack != back) {
		fTextColor = inText;
		fBackColor = inBack;
		if (fView) {
			VString content;
			SaveStyledContent(content);
			GetDisplayColors(text, back);
			fView->SetTextForeColor(text);
			fView->SetTextBackColor(back);
			RestoreStyledContent(content);
		}
	}
	Invalidate();
}

void VFormObject_TextEdit::SetColors(const VQzColor (&inColors)[4])
{
	VFormObject::SetColors(inColors);
	SetColors(inColors[0].GetColor(), inColors[2].GetColor(), inColors[1].GetColor(), inColors[3].GetColor());
}

// The description's font changed: the edit view takes it again.
void VFormObject_TextEdit::SetFontSize(uint16_t inSize)
{
	VFormObject::SetFontSize(inSize);
	ApplyFont(VString(), -1, 0);
}

void VFormObject_TextEdit::SetFontStyle(uint8_t inStyle)
{
	VFormObject::SetFontStyle(inStyle);
	ApplyFont(VString(), -1, 0);
}
