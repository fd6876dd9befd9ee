/*
 * Lets a text input hold text with character runs: it reads the stored value, loads it into the
 * edit view, writes it back and draws it with its runs. While the input is being entered the view
 * gets the stored value as it is; otherwise the value first passes through the display format, and
 * that result feeds the view, the plain display text and the text layout. On commit the view's
 * content is serialised and either written straight to a BLOB or left to the base class. Without a
 * view, or when the text is not styled, most methods fall back to the base class or do nothing.
 */
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/objects/text/StyledEntryText.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "runtime/formats/DisplayFormats.h"
#include "widgets/painters/VTextLayout.h"

#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <optional>

using namespace ulmo;

VFormObject_TextEdit_MultiStyle::VFormObject_TextEdit_MultiStyle(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_TextEdit(inContext, inDescription, inPage, inSource)
{
	int16_t length = 0;
	// Decided once from the source's kind; no source, or one of another kind, starts at 0.
	// SetStorageFormat can change it later without changing the kind.
	fStorageFormat = inSource && inSource->GetKind(&length) == lkBlob ? 1 : 0;
}

VString VFormObject_TextEdit_MultiStyle::ReadStoredValue() const
{
	return fSource ? ReadStyledValueText(*fSource) : GetLocalText();
}

VString VFormObject_TextEdit_MultiStyle::GetEntryText() const
{
	VStyledTextEditView* view = GetEditView();
	if (!view || !IsStyledText())
		return VFormObject_TextEdit::GetEntryText();
	return GetStyledStorageText(*view, StoresRTF());
}

bool VFormObject_TextEdit_MultiStyle::CommitEntry()
{
	VStyledTextEditView* view = IsEntering() ? GetEditView() : nullptr;
	if (view && IsStyledText() && fSource) {
		int16_t length = 0;
		// The source's kind is asked again rather than inferred from the storage format, because a
		// BLOB may also hold span text.
		if (fSource->GetKind(&length) == lkBlob) {
			const VString entered = GetEntryText();
			// The compared text includes the runs, so a change of style alone counts as a change.
			// Equal text succeeds without writing to the BLOB.
			if (entered == GetEntryAtStart())
				return true;
			// Any result but 0 is a failure: the entry is then not marked as stored and the input
			// is not redrawn.
			if (CommitStyledBlob(*fSource, entered) != 0)
				return false;
			MarkEntryStored(entered);
			Invalidate();
			return true;
		}
	}
	return VFormObject_TextEdit::CommitEntry();
}

bool VFormObject_TextEdit_MultiStyle::GetColorForPanel(VColor& outColor, bool inTextColor) const
{
	VStyledTextEditView* view = GetEditView();
	if (!view)
		return false;
	// A panel opened for the whole object starts from the object's colours.
	if (GetPanelChoice().colorPanelWholeObject)
		return VFormObject_TextEdit::GetColorForPanel(outColor, inTextColor);
	const VDocCharacterStyle current = view->GetSelectionStyle();
	if (inTextColor)
		outColor = current.fColor ? *current.fColor : view->GetTextForeColor();
	else if (current.fBackColor && !current.fBackColor->IsTransparent())
		outColor = *current.fBackColor;
	else
		outColor = view->GetTextBackColor().IsTransparent() ? kWhiteColor : view->GetTextBackColor();
	return true;
}

VFont VFormObject_TextEdit_MultiStyle::RetainFontAndColor(VColor& outColor) const
{
	VStyledTextEditView* view = GetEditView();
	if (!view || GetPanelChoice().fontPanelWholeObject)
		return VFormObject_TextEdit::RetainFontAndColor(outColor);
	const VDocCharacterStyle current = view->GetSelectionStyle();
	// An unset style counts as off: bold set and italic unset gives kFontBold alone.
	const uint32_t face = (current.fBold.value_or(false) ? uint32_t(kFontBold) : 0u) | (current.fItalic.value_or(false) ? uint32_t(kFontItalic) : 0u);
	outColor = current.fColor ? *current.fColor : view->GetTextForeColor();
	return VFont(current.fFontName.value_or(view->GetTextFont().GetFamily()), current.fFontSize.value_or(12), face);
}

void VFormObject_TextEdit_MultiStyle::SaveStyledContent(VString& outText) const
{
	outText.Clear();
	// Empty output means there was nothing to save, and RestoreStyledContent ignores an empty
	// text.
	if (VStyledTextEditView* view = GetEditView(); view && view->IsStyled())
		view->GetSpanText(outText);
}

void VFormObject_TextEdit_MultiStyle::RestoreStyledContent(const VString& inText)
{
	VStyledTextEditView* view = GetEditView();
	if (!view || !view->IsStyled() || inText.IsEmpty())
		return;
	VNoAutoScrollStyledTextEdit still(view);
	sLONG start = 0, end = 0;
	// Loading replaces the whole content, so the selection is read first and put back by its
	// offsets afterwards.
	view->GetSelection(start, end);
	SetStyledText(inText, true, true);
	view->SetSelection(start, end);
}

void VFormObject_TextEdit_MultiStyle::SetStyledText(const VString& inText, bool, bool inSuppressDraw)
{
	VStyledTextEditView* view = GetEditView();
	if (!view)
		return;
	// Held in an optional at function level so that drawing, when suspended, stays so until the
	// load is over.
	std::optional<VNoDrawStyledTextEdit> still;
	if (inSuppressDraw)
		still.emplace(view);
	LoadStyledEntryText(*view, inText);
}

VString VFormObject_TextEdit_MultiStyle::GetDisplayText() const
{
	if (IsEntering() || !IsStyledText())
		return VFormObject_TextEdit::GetDisplayText();
	return GetStyledPlainText(GetStyledDisplayText());
}

VString VFormObject_TextEdit_MultiStyle::GetStyledDisplayText() const
{
	VString value = ReadStoredValue();
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	if (!format || format->fIsRecord || format->fText.IsEmpty())
		return value;
	if (fSource) {
		int16_t length = 0;
		const uBYTE kind = fSource->GetKind(&length);
		// The format applies to text kinds only; a BLOB is shown as stored. Without a source, the
		// local text is formatted too.
		if (kind != lkUnicodeText && kind != lkTextHandle && kind != lkPascalText && kind != lkFixedPascalText)
			return value;
	}
	// The parser reads span text, so RTF is converted first. If parsing then fails, the value is
	// returned as this conversion left it.
	ConvertRTFToSpanText(value);
	VDocParagraph document;
	if (!VDocHTMLParserSerializer::ParseSpanText(value, document))
		return value;
	// Expressions must be evaluated before the plain text is taken, so that the mask works on
	// their results.
	if (VStyledTextEditView* view = GetEditView())
		view->EvalExpressionsIn(document);
	VString plain = document.GetText();
	ApplyNumberMask(plain, format->fText);
	// The runs of the first character cover the formatted text.
	document.ReplaceRange(0, document.GetLength(), plain);
	VString shown;
	VDocHTMLParserSerializer::SerializeSpanText(document, shown);
	return shown;
}

bool VFormObject_TextEdit_MultiStyle::LoadStyledValue(VStyledTextEditView& ioView, bool inFromEntry)
{
	if (!IsStyledText())
		return false;
	ioView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
	// Entered, the stored runs are edited (a format's characters never reach the value);
	// otherwise the value is shown as formatted.
	LoadStyledEntryText(ioView, inFromEntry || IsEntering() ? ReadStoredValue() : GetStyledDisplayText());
	// Any earlier selection in the view is replaced by the whole text.
	ioView.SelectAll();
	return true;
}

VString VFormObject_TextEdit_MultiStyle::DisplayContent() const
{
	return IsStyledText() && !IsPassword() ? GetStyledDisplayText() : VFormObject_TextEdit::DisplayContent();
}

void VFormObject_TextEdit_MultiStyle::SetStyledLayoutValue(VTextLayout& ioLayout) const
{
	// BuildTextLayout calls this only for a value that is not empty, so neither a placeholder nor
	// a password gets here.
	if (IsStyledText())
		ioLayout.SetStyledValue(GetStyledDisplayText());
}

void VFormObject_TextEdit_MultiStyle::PutDragData(VDragAndDrop* inDrag, const VPoint& inWhere)
{
	VFormObject_TextEdit::PutDragData(inDrag, inWhere);
	if (!inDrag || !GetEditView())
		return;
	VScrap& scrap = *inDrag->GetScrap();
	// Drops what the base class put in the scrap. The selection and the UUID have to follow this
	// call, or they would be erased as well.
	scrap.ClearAllData();
	PutSelectionInScrap(scrap);
	VUUID uuid;
	GetObjectUUID(uuid);
	const VUUID::Bytes& bytes = uuid.GetBytes();
	scrap.PutData(VString("com.qz.private.uuid"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
