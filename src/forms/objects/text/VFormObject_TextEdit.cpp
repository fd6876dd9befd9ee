// The running input object: text entry in an edit view over the object's value.
//
// Sections:
//   Entry filter, views and idle
//   Entry text, selection and sizes
//   Views: making, entry and refresh
//   Font, enterability, keyboard dialect and scroll bars
//   Marked text, focus, placeholder, colours and lists
//   Rotation and choice lists
//   Losing focus, edit commands, actions and the context menu
//   Display text, mouse and keys
//   JSON description
//   Text drags

#include "forms/objects/text/VFormObject_TextEdit.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/StyleSheetAccess.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VQzTextFilterDelegate.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/StTextRotate.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/TreeListMenus.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr uint32_t kKeyTab = 9;

// The view's justification of an alignment code (8 left, 9 right, 11 centre).
sLONG ViewJustification(int32_t inCode)
{
	return inCode == 9 ? VStyledTextEditView::kJustifyRight : inCode == 11 ? VStyledTextEditView::kJustifyCenter : VStyledTextEditView::kJustifyLeft;
}
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEnter = 3;

} // namespace

VFormObject_TextEdit::VFormObject_TextEdit(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_Control(inContext, inDescription, inPage, inSource)
{
	const ObjectDescriptionRecord* record = GetRecord();
	fDescribedFocusable = record && IsKind(FormObjectKind::kNonEnterableInput) && (record->fOptions & kObjectOptionFocusable) != 0;
	fSpellCheckOn = IsSpellcheckSet();
	NoteAlive(true);
}

VFormObject_TextEdit::~VFormObject_TextEdit()
{
	NoteAlive(false);
	VIMEManager::Get().RemoveClient(this);
	// The view calls the delegate: it goes first.
	CloseEditView();
}

// --- Entry filter, views and idle

void VFormObject_TextEdit::InstallEntryFilter(const VString& inFilter, VDBLanguageContext* inLanguage)
{
	RemoveEntryFilter();
	if (!fView || inFilter.IsEmpty())
		return;
	fFilterDelegate = std::make_unique<VQzTextFilterDelegate>();
	(void)fFilterDelegate->SetFilter(inFilter, inLanguage, IsNumericTarget() ? kFormatKindNumber : 2);
	fView->SetFilterDelegate(fFilterDelegate.get());
}

void VFormObject_TextEdit::RemoveEntryFilter()
{
	if (fView)
		fView->SetFilterDelegate(nullptr);
	fFilterDelegate.reset();
}

void VFormObject_TextEdit::SetEntryFilter(const VString& inFilter)
{
	VFormObject_Control::SetEntryFilter(inFilter);
	// The focused input does not wait for its next entry (a styled one takes no filter).
	if (IsEntering() && !fView->IsStyled())
		InstallEntryFilter(inFilter, fContext ? fContext->GetLanguageContext() : nullptr);
}

void VFormObject_TextEdit::MarkClean()
{
	fBufferAtStart = GetEntryText();
}

bool VFormObject_TextEdit::IsSpellcheckSet() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fOptions & kObjectOptionSpellCheck) != 0;
}

bool VFormObject_TextEdit::UsesEditView() const
{
	// Pictures, BLOBs, objects and collections are not edited as text.
	const ObjectDescriptionRecord* record = GetRecord();
	const int32_t kind = record ? int32_t(record->fValueKind) : -1;
	return kind != 3 && kind != 6 && kind != 7 && kind != 10;
}

bool VFormObject_TextEdit::HasEntryFormat() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr;
	return format && (format->fIsRecord || !format->fText.IsEmpty());
}

void VFormObject_TextEdit::CloseEditView()
{
	DestroyViews(false);
}

void VFormObject_TextEdit::DestroyViews(bool inAll)
{
	fEntering = false;
	const bool residentActive = fView && fView == fResidentView.get();
	if (fLiveView && VSpellChecker::Get().GetDelegate() == static_cast<ISpellCheckerDelegate*>(fLiveView.get()))
		VSpellChecker::Get().SetDelegate(nullptr);
	fLiveView.reset();
	fView = fResidentView.get();
	if (inAll || residentActive) {
		fResidentView.reset();
		fView = nullptr;
	}
}

void VFormObject_TextEdit::SetActiveView(VStyledTextEditView* inView)
{
	if (inView == nullptr || inView == fLiveView.get() || inView == fResidentView.get())
		fView = inView;
}

bool VFormObject_TextEdit::IsInListBody() const
{
	const auto* list = dynamic_cast<const VFormListContext*>(fContext);
	return list && list->LiesInDetailArea(*this);
}

bool VFormObject_TextEdit::WantsIdle() const
{
	return !(fView && fView->IsEnabledSpellCheck() && fView->IsEnabledContinuousSpellCheck() && fSelectionTick == 0 && !VSpellChecker::Get().IsContinuousSpellCheckDirty());
}

void VFormObject_TextEdit::Idle()
{
	SyncFontPanel(true);
	// Half a second after the last selection change the action states follow it.
	if (fSelectionTick != 0 && VSystem::GetCurrentTicks() - fSelectionTick > 30) {
		fSelectionTick = 0;
		if (saisierec* entry = GetSaisierec())
			(void)entry->RefreshObjectActionStates();
	}
}

void VFormObject_TextEdit::TouchSelectionTick()
{
	fSelectionTick = std::max<uint32_t>(1, uint32_t(VSystem::GetCurrentTicks()));
}

void VFormObject_TextEdit::EnableSpellCheck(bool inEnable)
{
	if (inEnable == fSpellCheckOn)
		return;
	fSpellCheckOn = inEnable;
	if (fView) {
		fView->EnableSpellCheck(inEnable && !IsPassword());
		fView->EnableContinuousSpellCheck(inEnable && VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	}
	Invalidate();
}

bool VFormObject_TextEdit::RunSpellCheck()
{
	if (!fView || !fEntering)
		return false;
	VSpellChecker& checker = VSpellChecker::Get();
	ISpellCheckerDialog* dialog = checker.GetDialogDelegate();
	if (!dialog)
		return false;
	// A complete check: the walk starts at the text's start.
	checker.SetDelegate(fView);
	fView->SetSelection(0, 0);
	return dialog->RunModalSpellDialog();
}

void VFormObject_TextEdit::EnableContinuousSpellCheck(bool inEnable)
{
	if (fView)
		fView->EnableContinuousSpellCheck(inEnable);
	Invalidate();
}

// --- Entry text, selection and sizes

VString VFormObject_TextEdit::GetEntryText() const
{
	if (!fView)
		return VString();
	VString entered;
	if (fFilterDelegate)
		(void)fFilterDelegate->ExtractEnteredText(fView->GetText(), entered);
	else
		entered = fView->GetText();
	return entered;
}

int32_t VFormObject_TextEdit::GetCaret() const
{
	sLONG start = 0, end = 0;
	if (fView)
		fView->GetSelection(start, end);
	return end;
}

void VFormObject_TextEdit::GetSelection(int32_t& outStart, int32_t& outEnd) const
{
	if (!fView) {
		outStart = -1;
		outEnd = -2;
		return;
	}
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	fView->RangeToUniform(start, end);
	outStart = std::min(start, end) + 1;
	outEnd = std::max(start, end) + 1;
}

void VFormObject_TextEdit::SelectRange(int32_t inStart, int32_t inEnd)
{
	if (!fView)
		return;
	fView->SetSelection(inStart - 1, inEnd < 0 ? -1 : inEnd - 1);
	Invalidate();
}

bool VFormObject_TextEdit::GetStyledRange(VString& outText, int32_t inStart, int32_t inEnd) const
{
	outText.Clear();
	if (!fView)
		return false;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	VNoDrawStyledTextEdit still(fView);
	fView->SetSelection(inStart - 1, inEnd < 0 ? -1 : inEnd - 1);
	fView->GetSelectionRTFText(outText);
	fView->SetSelection(start, end);
	return true;
}

VEntryFilterMask* VFormObject_TextEdit::GetEntryFilterObject() const
{
	return fFilterDelegate ? fFilterDelegate->RetainMask() : nullptr;
}

std::vector<uint32_t> VFormObject_TextEdit::GetFormKeys() const
{
	if (fView && fView->IsMultiLine())
		return { kKeyTab };
	return { kKeyTab, kKeyReturn, kKeyEnter };
}

bool VFormObject_TextEdit::ComputeBestSize(int16_t& outWidth, int16_t& outHeight)
{
	// Measured by a view of its own, as the text would be laid out; a password measures empty.
	VStyledTextEditView view;
	const VFont font = GetEntryFont();
	view.SetTextFont(font);
	view.SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
	view.SetFilteredText(IsPassword() ? VString() : GetDisplayText(), false);
	double width = 0, height = 0;
	view.GetTextBoxSize(width, height);
	if (view.GetText().IsEmpty())
		width = 0;
	outWidth = int16_t(std::min(32000.0, std::ceil(width) + 6));
	outHeight = int16_t(std::ceil(std::max(height, font.GetLineHeight())) + 4);
	return true;
}

void VFormObject_TextEdit::MeasureForWidth(const VString& inText, double& outWidth, double& outHeight) const
{
	VStyledTextEditView view;
	const VFont font = GetEntryFont();
	view.SetTextFont(font);
	view.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	const double width = std::max(1.0, double(fRect.fRight - fRect.fLeft) - 6);
	view.SetTextBox({ 0, 0, width, font.GetLineHeight() });
	view.SetFilteredText(IsPassword() ? VString() : inText, false);
	view.GetTextBoxSize(outWidth, outHeight);
	if (view.GetText().IsEmpty())
		outWidth = 0;
	outHeight = std::max(outHeight, font.GetLineHeight());
}

bool VFormObject_TextEdit::CommitEntry()
{
	// An unfocused view shows the display text: nothing of it is entered.
	if (!IsEntering())
		return true;
	const VString entered = GetEntryText();
	if (entered == fBufferAtStart)
		return true;
	if (!StoreEnteredText(entered))
		return false;
	fBufferAtStart = entered;
	Invalidate();
	return true;
}

VFont VFormObject_TextEdit::GetEntryFont() const
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	return OwnFontOr(painter ? painter->RetainObjectFont(object, 1) : VFont());
}

VFont VFormObject_TextEdit::OwnFontOr(const VFont& inPainterFont) const
{
	// A style sheet's font, or a font of the description's own (no theme): its family, size
	// and face; a password keeps the painter's family for its bullets.
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectFontSpec* fontSpec = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	if (VFont sheet; RetainObjectStyleSheetVFont(fContext, fontSpec, 0, sheet))
		return IsPassword() ? VFont(inPainterFont.GetFamily(), sheet.GetSize(), sheet.GetStyle()) : sheet;
	if (!fontSpec || !fontSpec->UsesOwnFont() || fontSpec->GetFontName().IsEmpty())
		return inPainterFont;
	const VString family = IsPassword() ? inPainterFont.GetFamily() : fontSpec->GetFontName();
	return VFont(family, fontSpec->fSize > 0 ? double(fontSpec->fSize) : inPainterFont.GetSize(), fontSpec->GetToolkitFace());
}

bool VFormObject_TextEdit::IsMultiLineEntry(const VFont& inFont) const
{
	ObjectDescriptionRecord* record = GetRecord();
	const uint8_t mode = record ? record->fMultiline : 0;
	if (mode == 1 || mode == 2)
		return mode == 1;
	return double(fRect.fBottom - fRect.fTop) >= 1.5 * inFont.GetLineHeight();
}

VRect VFormObject_TextEdit::GetEntryTextBox(const VFont& inFont) const
{
	const double lineHeight = inFont.GetLineHeight();
	// Several lines: the box less 3 points of margin; one line, as the unfocused text sits:
	// 3 points in, centred vertically.
	if (IsMultiLineEntry(inFont))
		return { double(fRect.fLeft) + 3, double(fRect.fTop) + 2, std::max(double(fRect.fLeft) + 3, double(fRect.fRight) - 3), std::max(double(fRect.fTop) + 2 + lineHeight, double(fRect.fBottom) - 2) };
	// A horizontal scroll bar's room goes below the line, the two centred together.
	ReadScrollBarModes();
	const double barRoom = fBarModes[0] != 0 ? VStyledTextEditView::kScrollBarThickness : 0;
	const double left = double(fRect.fLeft) + 3, right = std::max(left, double(fRect.fRight) - 3);
	const double top = std::floor(double(fRect.fTop) + (double(fRect.fBottom - fRect.fTop) - lineHeight - barRoom) / 2);
	return { left, top, right, top + lineHeight + barRoom };
}

// --- Views: making, entry and refresh

void VFormObject_TextEdit::CreateViews()
{
	// In a list's body outside the row being entered: one detached view for every row.
	const auto* list = dynamic_cast<const VFormListContext*>(fContext);
	if (IsInListBody() && !list->IsEditingCurrentRow()) {
		if (!fView || fView != fResidentView.get()) {
			RemoveEntryFilter();
			DestroyViews(true);
			int32_t alignment = 8;
			(void)GetDisplayText(alignment);
			const VString shown = IsPassword() ? VString() : VFormObject_Control::GetDisplayText();
			const VFont font = GetEntryFont();
			fResidentView = std::make_unique<VStyledTextEditView>();
			fResidentView->SetDBLanguageContext(fContext ? fContext->GetLanguageContext() : nullptr);
			fResidentView->SetTextFont(font);
			fResidentView->SetJustification(ViewJustification(alignment));
			fResidentView->SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
			fResidentView->SetProperty(VStyledTextEditView::kPropertyMultiLine, !IsPassword() && IsMultiLineEntry(font));
			fResidentView->SetTextBox(GetEntryTextBox(font));
			// The styled kind's rows show its formatted runs (their references' stored values:
			// the detached view evaluates nothing).
			if (!LoadStyledValue(*fResidentView, false))
				fResidentView->SetText(shown);
			fResidentView->SetEditable(false);
			fResidentView->ClearUndo();
			fView = fResidentView.get();
		}
		Invalidate();
		return;
	}
	RemoveEntryFilter();
	CloseEditView();
	fEntering = false;
	fLiveView = std::make_unique<VStyledTextEditView>();
	fView = fLiveView.get();
	fView->SetDBLanguageContext(fContext ? fContext->GetLanguageContext() : nullptr);
	const VFont font = GetEntryFont();
	fView->SetTextFont(font);
	fView->SetJustification(ViewJustification(GetHorizontalAlignment()));
	fView->SetProperty(VStyledTextEditView::kPropertyMultiLine, !IsPassword() && IsMultiLineEntry(font));
	fView->EnableSpellCheck(!IsPassword() && fSpellCheckOn);
	fView->EnableContinuousSpellCheck(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	fView->SetPlaceholder(GetPlaceholder());
	ReadScrollBarModes();
	fView->SetScrollBarModes(fBarModes[0], fBarModes[1]);
	fView->SetTextBox(GetEntryTextBox(font));
	fView->SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
	fView->SetProperty(VStyledTextEditView::kPropertyVisible, !fHidden);
	// Read-only unless enterable and active (not hidden, not disabled).
	fView->SetEditable(!IsKind(FormObjectKind::kNonEnterableInput) && !IsInactive());
	ObjectDescriptionRecord* record = GetRecord();
	if (record && (record->fOptions & kObjectOptionHasKeyboardDialect) != 0)
		fView->SetKeyboardDialect(sLONG(record->fKeyboardDialect));
	// "showSelection": the selection stays drawn while the input is not focused.
	fView->SetProperty(VStyledTextEditView::kPropertyShowSelection, record && (record->fOptions & kObjectOptionShowSelection) != 0);
	// The value through its display format comes in when the view is first shown (or
	// entered): a form's sources are read only once its run is the running one (a form put
	// in the window of another, suspended, would read that one's form data).
	fDisplayPending = true;
	fShownContent.Clear();
	fBufferAtStart.Clear();
	ReleaseDefaultStyle();
	// A number is retyped whole: a click beside its digits selects them all.
	fView->SetSelectAllOnClickOutside(record && IsNumericKind(record->fValueKind));
	// Made while the input holds the focus in the active window (rebuilt when shown, or
	// replacing a view of the wrong kind): the entry goes on in the new view.
	if (HasFocus() && (!fContext || fContext->IsOutermostWindowActive()))
		BeginEntry();
	Invalidate();
}

void VFormObject_TextEdit::BeginEntry()
{
	// A detached view only shows rows.
	if (!fView || fView == fResidentView.get())
		return;
	fEntering = true;
	fDisplayPending = false;
	// The checker works for the focused input's view.
	VSpellChecker::Get().SetDelegate(fView);
	ApplyTextLimit(false);
	ObjectDescriptionRecord* record = GetRecord();
	const VString filter = record && record->fParts ? record->fParts->GetEntryFilter() : VString();
	// The styled kind loads its runs; others the plain text through the entry filter.
	if (!LoadStyledValue(*fView, false)) {
		if (!filter.IsEmpty())
			InstallEntryFilter(filter, fContext ? fContext->GetLanguageContext() : nullptr);
		bool templated = false;
		const VString shown = FormatEntryText(templated);
		if (templated || MustReplaceText() || shown != fView->GetText())
			fView->SetFilteredText(shown, templated);
		if (!templated)
			fView->SelectAll();
	}
	fView->ClearUndo();
	MarkClean();
	// What the entry starts from: a commit stores only a change of it.
	fBufferAtStart = GetEntryText();
	fSourceStamp = fSource ? fSource->GetStamp() : 0;
	fView->SetListener(this);
	// No composition in a password.
	if (IsPassword())
		VIMEManager::Get().RemoveClient(this);
	else
		VIMEManager::Get().SetClient(this);
}

VString VFormObject_TextEdit::DisplayContent() const
{
	return IsPassword() ? VString() : VFormObject_Control::GetDisplayText();
}

void VFormObject_TextEdit::LoadDisplayText(bool inRegardless, bool inKeepSelection)
{
	if (!fView)
		return;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	const VString content = DisplayContent();
	int32_t alignment = 8;
	(void)GetDisplayText(alignment);
	{
		VNoDrawStyledTextEdit still(fView);
		VNoDirtyStyledTextEdit clean(fView);
		// The styled kind loads its runs again; plain text only when it differs.
		if (!LoadStyledValue(*fView, false) && (inRegardless || content != fView->GetText()))
			fView->SetFilteredText(content, false);
		fView->SetJustification(ViewJustification(alignment));
	}
	fShownContent = content;
	fDisplayPending = false;
	// A format shows the text longer than what is stored: no limit while it shows.
	ApplyTextLimit(false);
	if (inKeepSelection && start != end && end <= fView->GetText().GetLength())
		fView->SetSelection(start, end);
	MarkClean();
}

void VFormObject_TextEdit::SyncDisplayedValue()
{
	if (!fView || fEntering || fView == fResidentView.get())
		return;
	const bool first = fDisplayPending;
	if (first || DisplayContent() != fShownContent) {
		LoadDisplayText(true, false);
		// A new view: the caret at the start.
		if (first)
			fView->SetSelection(0, 0);
		fView->ClearUndo();
		fSourceStamp = fSource ? fSource->GetStamp() : 0;
	}
}

VString VFormObject_TextEdit::FormatEntryText(bool& outTemplated) const
{
	outTemplated = false;
	const VString plain = GetPlainText();
	if (!fFilterDelegate)
		return plain;
	VRefPtr<VEntryFilterMask> mask(fFilterDelegate->RetainMask(), false);
	if (!mask)
		return plain;
	VString shown;
	mask->LayOutValue(plain, shown, 0, true);
	outTemplated = mask->HasTemplate();
	return outTemplated && shown.IsEmpty() ? fFilterDelegate->GetTemplateText() : shown;
}

bool VFormObject_TextEdit::MustReplaceText() const
{
	// A typed format (picture, date, time) or a format string.
	if (HasEntryFormat())
		return true;
	VRefPtr<VEntryFilterMask> mask(GetEntryFilterObject(), false);
	return mask && !mask->IsEmpty();
}

void VFormObject_TextEdit::RefreshView()
{
	if (!fView)
		return;
	const bool regardless = MustReplaceText();
	// Expressions are evaluated anew with the value.
	fView->ClearExpressionCache();
	// Unfocused, the view shows the display text.
	if (!fEntering) {
		LoadDisplayText(regardless, true);
		ApplyEditState(IsKind(FormObjectKind::kEnterableInput) && !IsInactive(), fEnabled, false);
		fView->ClearUndo();
		fSourceStamp = fSource ? fSource->GetStamp() : 0;
		Invalidate();
		return;
	}
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	if (start > end)
		std::swap(start, end);
	const sLONG length = fView->GetText().GetLength();
	{
		VNoDrawStyledTextEdit still(fView);
		if (!LoadStyledValue(*fView, false)) {
			bool templated = false;
			const VString shown = FormatEntryText(templated);
			if (regardless || shown != fView->GetText())
				fView->SetFilteredText(shown, templated);
		}
		fView->SetJustification(ViewJustification(GetHorizontalAlignment()));
	}
	ApplyEditState(IsKind(FormObjectKind::kEnterableInput) && !IsInactive(), fEnabled, false);
	// The caret stays where it was unless the whole text was selected.
	RestoreSelection(fView->GetText().IsEmpty() ? 0 : length, start, end);
	fView->ClearUndo();
	MarkClean();
	fSourceStamp = fSource ? fSource->GetStamp() : 0;
	Invalidate();
}

void VFormObject_TextEdit::ApplyEditState(bool inEnterable, bool, bool inRefreshColors)
{
	if (!fView)
		return;
	VNoDrawStyledTextEdit still(fView);
	VNoDirtyStyledTextEdit clean(fView);
	if (inRefreshColors) {
		VColor text, back;
		GetDisplayColors(text, back);
		fView->SetTextForeColor(text);
		fView->SetTextBackColor(back);
	}
	// A detached view only shows rows: it never takes typing.
	fView->SetEditable(inEnterable && fView != fResidentView.get());
}

void VFormObject_TextEdit::RestoreSelection(sLONG inTextLength, sLONG inStart, sLONG inEnd)
{
	if (!fView || !HasFocus())
		return;
	if (inTextLength == 0 || inTextLength == inEnd - inStart)
		fView->SelectAll();
	else
		fView->SetSelection(inStart, inEnd);
}

void VFormObject_TextEdit::LoadEntryText(bool inSelect)
{
	if (!fView)
		return;
	{
		VNoDrawStyledTextEdit still(fView);
		if (!LoadStyledValue(*fView, true)) {
			bool templated = false;
			const VString shown = FormatEntryText(templated);
			if (MustReplaceText() || shown != fView->GetText())
				fView->SetFilteredText(shown, templated);
		}
	}
	fView->ClearUndo();
	if (inSelect && !fView->IsMultiLine())
		fView->SelectAll();
	fBufferAtStart = GetEntryText();
	fSourceStamp = fSource ? fSource->GetStamp() : 0;
	Invalidate();
}

void VFormObject_TextEdit::ReloadValue(bool inSelect)
{
	if (!fView)
		return;
	// Unfocused, the view shows the display text.
	if (!fEntering) {
		LoadDisplayText(MustReplaceText(), false);
		fView->ClearUndo();
		fSourceStamp = fSource ? fSource->GetStamp() : 0;
		Invalidate();
		return;
	}
	const bool changed = (fSource && fSource->GetStamp() != fSourceStamp) || MustReplaceText();
	if (changed) {
		// What was typed meanwhile is not lost: it goes to the value first.
		if (GetEntryText() != fBufferAtStart)
			(void)CommitEntry();
		LoadEntryText(inSelect);
	} else if (inSelect && !fView->IsMultiLine()) {
		fView->SelectAll();
		Invalidate();
	}
}

// --- Font, enterability, keyboard dialect and scroll bars

void VFormObject_TextEdit::ApplyFont(const VString& inName, int32_t inStyle, int32_t inSize)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts)
		return;
	if (!record->fParts->fFontSpec)
		record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
	VLayoutObjectFontSpec& fontSpec = *record->fParts->fFontSpec.Mutable();
	if (!inName.IsEmpty()) {
		// A font of its own: no theme or style sheet decides it any more.
		fontSpec.fName = inName;
		fontSpec.SetFont(0);
	}
	if (inSize > 0)
		fontSpec.fSize = uint16_t(std::min(inSize, 0xFFFF));
	if (inStyle >= 0)
		fontSpec.SetFace(uint16_t(inStyle & 7), 7);
	if (fView) {
		VNoDirtyStyledTextEdit clean(fView);
		const VFont font = GetEntryFont();
		fView->SetTextFont(font);
		fView->SetProperty(VStyledTextEditView::kPropertyPassword, IsPassword());
		fView->SetProperty(VStyledTextEditView::kPropertyMultiLine, !IsPassword() && IsMultiLineEntry(font));
		fView->SetTextBox(GetEntryTextBox(font));
		if (IsPassword()) {
			VIMEManager::Get().RemoveClient(this);
			fView->EnableSpellCheck(false);
		} else if (fView->IsEditable() && fEntering) {
			VIMEManager::Get().SetClient(this);
		}
	}
	ReleaseDefaultStyle();
	SyncFontPanel(false);
	Invalidate();
}

void VFormObject_TextEdit::SetEnterable(bool inEnterable)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !IsInput())
		return;
	record->fObjectType = inEnterable ? 0 : 1;
	// An enterable input takes the focus; one made display only keeps it only when it was
	// made focusable as display only.
	if (inEnterable)
		record->fOptions |= kObjectOptionFocusable;
	else if (!fDescribedFocusable)
		record->fOptions &= ~kObjectOptionFocusable;
	if (record->fEntryControl) {
		EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		fields.fEnterable = inEnterable;
		SetEntryControlFields(record->fEntryControl, fields);
	}
	if (fView) {
		ApplyEditState(inEnterable && !IsInactive(), fEnabled, false);
		if (inEnterable && !IsPassword() && fEntering)
			VIMEManager::Get().SetClient(this);
		else
			VIMEManager::Get().RemoveClient(this);
	}
	Invalidate();
}

void VFormObject_TextEdit::SetKeyboardDialect(int32_t inDialect)
{
	if (ObjectDescriptionRecord* record = GetRecord()) {
		record->fKeyboardDialect = uint32_t(inDialect);
		if (inDialect == -2)
			record->fOptions &= ~kObjectOptionHasKeyboardDialect;
		else
			record->fOptions |= kObjectOptionHasKeyboardDialect;
	}
	if (fView)
		fView->SetKeyboardDialect(inDialect);
}

int32_t VFormObject_TextEdit::GetKeyboardDialect() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fOptions & kObjectOptionHasKeyboardDialect) != 0 ? int32_t(record->fKeyboardDialect) : -2;
}

void VFormObject_TextEdit::ReadScrollBarModes() const
{
	if (fBarModes[0] >= 0)
		return;
	fBarModes[0] = fBarModes[1] = 0;
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record)
		return;
	// The description's own words, else the entry controls' bytes; 3 and up are none.
	int32_t horizontal = record->fHorizontalScrollbar, vertical = record->fVerticalScrollbar;
	if (record->fEntryControl) {
		const EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		if (horizontal < 0)
			horizontal = fields.fModes[0];
		if (vertical < 0)
			vertical = fields.fModes[1];
	}
	fBarModes[0] = horizontal >= 0 && horizontal <= 2 ? horizontal : 0;
	fBarModes[1] = vertical >= 0 && vertical <= 2 ? vertical : 0;
}

void VFormObject_TextEdit::SetScrollBars(int32_t inHorizontal, int32_t inVertical)
{
	ReadScrollBarModes();
	if (inHorizontal >= 0 && inHorizontal <= 2)
		fBarModes[0] = inHorizontal;
	if (inVertical >= 0 && inVertical <= 2)
		fBarModes[1] = inVertical;
	if (fView)
		fView->SetScrollBarModes(fBarModes[0], fBarModes[1]);
	Invalidate();
}

void VFormObject_TextEdit::GetScrollBarVisibility(bool& outHorizontal, bool& outVertical) const
{
	outHorizontal = fView && fView->IsHScrollBarVisible();
	outVertical = fView && fView->IsVScrollBarVisible();
}

void VFormObject_TextEdit::GetScrollBarModes(int32_t& outHorizontal, int32_t& outVertical) const
{
	sLONG horizontal = 0, vertical = 0;
	if (fView)
		fView->GetScrollBarModes(horizontal, vertical);
	outHorizontal = horizontal;
	outVertical = vertical;
}

bool VFormObject_TextEdit::CanScrollHorizontally() const
{
	int32_t horizontal = 0, vertical = 0;
	GetScrollBarModes(horizontal, vertical);
	return horizontal != 0 || (fView && fView->CanScrollHorizontally());
}

bool VFormObject_TextEdit::CanScrollVertically() const
{
	int32_t horizontal = 0, vertical = 0;
	GetScrollBarModes(horizontal, vertical);
	return vertical != 0 || (fView && fView->CanScrollVertically());
}

bool VFormObject_TextEdit::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	if (!fView)
		return false;
	const double step = inSmooth ? 1 : 12;
	bool moved = false;
	if (inDeltaY != 0 && CanScrollVertically())
		moved = fView->ScrollBy(0, -inDeltaY * step);
	if (inDeltaX != 0 && CanScrollHorizontally())
		moved = fView->ScrollBy(-inDeltaX * step, 0) || moved;
	if (moved)
		Invalidate();
	return moved;
}

// --- Marked text, focus, placeholder, colours and lists

void VFormObject_TextEdit::IMESetMarkedText(const VString& inText, sLONG inCursor)
{
	if (!fView || !fView->IsEditable())
		return;
	fView->SetMarkedText(inText, inCursor);
	Invalidate();
}

void VFormObject_TextEdit::IMECommitText(const VString& inText)
{
	if (!fView)
		return;
	(void)fView->CommitMarkedText(inText);
	Invalidate();
}

void VFormObject_TextEdit::StyledTextChanged()
{
	SignalEvent(kFormEventAfterEdit);
}

void VFormObject_TextEdit::OnFocusGained()
{
	// A focused input that is not enterable still selects and copies its text in a
	// read-only view; a password's has nothing to give.
	if (IsKind(FormObjectKind::kNonEnterableInput) && IsPassword())
		return;
	// The view made at activation takes the entry; one is made now where there is none (a
	// display-only input, or one not yet put in its window), or where a detached view shows
	// the rows of a list.
	if (!fView || fView == fResidentView.get())
		CreateViews();
	if (!fEntering)
		BeginEntry();
	Invalidate();
	// Given the focus otherwise than by the keyboard or a click (which opens it itself), an
	// enterable input shows its choice list.
	const saisierec* entry = GetSaisierec();
	const int32_t reason = entry ? entry->GetFocusReason() : saisierec::kFocusByProgram;
	if (reason != saisierec::kFocusByKeyboard && reason != saisierec::kFocusByClick && IsKind(FormObjectKind::kEnterableInput))
		(void)OpenChoiceList();
}

void VFormObject_TextEdit::WindowActivationChanged(bool inActive, bool inFocusChange)
{
	VFormObject_Control::WindowActivationChanged(inActive, inFocusChange);
	if (inActive && !inFocusChange && HasFocus() && fView && !fEntering && fView != fResidentView.get()) {
		BeginEntry();
		Invalidate();
	}
}

VString VFormObject_TextEdit::GetPlaceholder() const
{
	if (fPlaceholder)
		return *fPlaceholder;
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetPlaceholder() : VString();
}

void VFormObject_TextEdit::SetPlaceholder(const VString& inText)
{
	fPlaceholder = inText;
	if (fView)
		fView->SetPlaceholder(inText);
	Invalidate();
}

void VFormObject_TextEdit::SetHorizontalAlignment(sLONG inCode)
{
	const int32_t code = inCode == 9 || inCode == 11 ? inCode : 8;
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts) {
		if (!record->fParts->fFontSpec)
			record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
		record->fParts->fFontSpec.Mutable()->fJustification = code;
	}
	if (fView) {
		VString styled;
		SaveStyledContent(styled);
		VNoDrawStyledTextEdit still(fView);
		VNoDirtyStyledTextEdit clean(fView);
		fView->SetJustification(ViewJustification(code));
		RestoreStyledContent(styled);
	}
	ReleaseDefaultStyle();
	SyncFontPanel(false);
	Invalidate();
}

int32_t VFormObject_TextEdit::GetHorizontalAlignment() const
{
	const sWORD align = MakeWidgetPaintObject().fTextAlign;
	return align == 9 || align == 11 ? align : 8;
}

void VFormObject_TextEdit::SetTextColor(const VColor& inColor, bool inSelectionOnly)
{
	if (inSelectionOnly && fView && fView->IsStyled()) {
		VDocCharacterStyle style;
		style.fColor = inColor;
		(void)fView->ApplyStyleToSelection(style, kDocStyleColor);
	} else {
		fTextColor = inColor;
		if (fView) {
			VNoDirtyStyledTextEdit clean(fView);
			fView->SetTextForeColor(inColor);
		}
	}
	ReleaseDefaultStyle();
	SyncFontPanel(false);
	Invalidate();
}

void VFormObject_TextEdit::SetBackColor(const VColor& inColor)
{
	fBackColor = inColor;
	if (fView)
		fView->SetTextBackColor(inColor);
	ReleaseDefaultStyle();
	SyncFontPanel(false);
	Invalidate();
}

void VFormObject_TextEdit::GetDisplayColors(VColor& outText, VColor& outBack) const
{
	outText = !fEnabled ? VColor::FromRGB(0x808080) : fTextColor ? *fTextColor : kBlackColor;
	if (fBackColor) {
		outBack = *fBackColor;
		return;
	}
	const VIObj object = MakeWidgetPaintObject();
	outBack = object.fUseDefaultBack ? kWhiteColor : object.fBackColor.GetColor();
}

bool VFormObject_TextEdit::GetColorForPanel(VColor& outColor, bool inTextColor) const
{
	VColor text, back;
	GetDisplayColors(text, back);
	outColor = inTextColor ? text : back.IsTransparent() ? kWhiteColor : back;
	return true;
}

VFont VFormObject_TextEdit::RetainFontAndColor(VColor& outColor) const
{
	VColor back;
	GetDisplayColors(outColor, back);
	return GetEntryFont();
}

void VFormObject_TextEdit::SetRequiredList(int32_t inNumber)
{
	fListNumbers[0] = inNumber;
	// The list is the language's (its registry holds it); without a database there is none.
	fLists[0] = VRefPtr<VTree>(inNumber == -1 || !GetDatabase() ? nullptr : GetChoiceListTree(inNumber, GetDatabase()));
	SetValidationLists(fLists[0].Get(), fLists[1].Get());
}

void VFormObject_TextEdit::SetExcludedList(int32_t inNumber)
{
	fListNumbers[1] = inNumber;
	fLists[1] = VRefPtr<VTree>(inNumber == -1 || !GetDatabase() ? nullptr : GetChoiceListTree(inNumber, GetDatabase()));
	SetValidationLists(fLists[0].Get(), fLists[1].Get());
}

void VFormObject_TextEdit::EntryListChanged(int32_t inSelector)
{
	const ObjectDescriptionRecord* record = GetRecord();
	const int32_t offset = inSelector == 1 ? kEntryControlRequiredListOffset : kEntryControlExcludedListOffset;
	auto* list = record && record->fEntryControl && (inSelector == 1 || inSelector == 2) ? static_cast<VTree*>(GetEntryControlList(record->fEntryControl, offset)) : nullptr;
	if (inSelector == 1)
		SetRequiredListRef(list);
	else if (inSelector == 2)
		SetExcludedListRef(list);
	VFormObject_Control::EntryListChanged(inSelector);
}

void VFormObject_TextEdit::SetRequiredListRef(VTree* inList)
{
	fListNumbers[0] = -1;
	fLists[0] = VRefPtr<VTree>(inList);
	SetValidationLists(fLists[0].Get(), fLists[1].Get());
}

void VFormObject_TextEdit::SetExcludedListRef(VTree* inList)
{
	fListNumbers[1] = -1;
	fLists[1] = VRefPtr<VTree>(inList);
	SetValidationLists(fLists[0].Get(), fLists[1].Get());
}

// --- Rotation and choice lists

bool VFormObject_TextEdit::IsRotationAllowed() const
{
	// Only an input that takes neither entry nor focus and shows no scroll bar turns.
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || !IsKind(FormObjectKind::kNonEnterableInput) || (record->fOptions & kObjectOptionFocusable) != 0)
		return false;
	ReadScrollBarModes();
	return fBarModes[0] == 0 && fBarModes[1] == 0;
}

int32_t VFormObject_TextEdit::GetRotation() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && IsRotationAllowed() ? record->fTextAngle : 0;
}

void VFormObject_TextEdit::SetRotation(int32_t inAngle)
{
	if (inAngle != 0 && inAngle != 90 && inAngle != 180 && inAngle != 270)
		return;
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !IsRotationAllowed() || record->fTextAngle == inAngle)
		return;
	record->fTextAngle = inAngle;
	Invalidate();
}

bool VFormObject_TextEdit::OpenChoiceList()
{
	if (!fView || !fView->IsEditable() || !IsKind(FormObjectKind::kEnterableInput) || IsInactive() || VEventMgr::IsAlternateKeyDown())
		return false;
	const ObjectDescriptionRecord* record = GetRecord();
	const auto* list = record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr;
	if (!list || !list->HasItems())
		return false;
	static const VString kPrefix("choice:");
	VContextualMenu popup(VString("ChoiceList"));
	popup.AddMenu(VString("ChoiceList"), MakeMenuFromTree(list, nullptr, nullptr, nullptr, kPrefix, nullptr));
	saisierec* entry = GetSaisierec();
	const MacRect rect = GetWindowQDRect();
	if (!popup.Show(VPoint{ double(rect.fLeft), double(rect.fBottom) }, entry ? entry->GetWindow() : nullptr, -1))
		return false;
	const VTreeItem* item = FindTreeItemOfMenuCommand(list, popup.GetSelectedCommandID(), kPrefix);
	if (!item)
		return false;
	const bool templated = fFilterDelegate && fView->GetFilterDelegate() && VRefPtr<VEntryFilterMask>(fFilterDelegate->RetainMask(), false)->HasTemplate();
	fView->SelectAll();
	fView->CloseUndoGroup();
	if (item->GetTextRef().IsEmpty())
		(void)fView->DeleteText(true);
	else
		(void)fView->TypeText(item->GetTextRef());
	fView->CloseUndoGroup();
	if (!templated)
		fView->SelectAll();
	Invalidate();
	// Validated at once: the text stays entered only when it does not validate.
	(void)CommitEntry();
	return true;
}

// --- Losing focus, edit commands, actions and the context menu

bool VFormObject_TextEdit::OnFocusLost()
{
	// The record-input context has sent onLosingFocus itself.
	return LoseFocus(false);
}

bool VFormObject_TextEdit::LoseFocus(bool inSignal)
{
	if (inSignal)
		SignalEvent(kFormEventLosingFocus);
	if (!fView)
		return true;
	if (!CommitEntry())
		return false;
	VIMEManager::Get().RemoveClient(this);
	const bool regardless = MustReplaceText();
	RemoveEntryFilter();
	fEntering = false;
	// The edits of an unfocused view are the value's own: no onAfterEdit for them.
	if (fView)
		fView->SetListener(nullptr);
	if (VSpellChecker::Get().GetDelegate() == static_cast<ISpellCheckerDelegate*>(fView))
		VSpellChecker::Get().SetDelegate(nullptr);
	fSelecting = false;
	// A display-only input goes back to drawing without a view; an enterable one shows the
	// value through its display format again, its scroll position and selection kept.
	if (!IsKind(FormObjectKind::kEnterableInput) || !UsesEditView() || fView == fResidentView.get()) {
		CloseEditView();
	} else {
		std::optional<VNoAutoScrollStyledTextEdit> still;
		if (!regardless)
			still.emplace(fView);
		LoadDisplayText(regardless, !regardless);
		fView->ClearUndo();
		fSourceStamp = fSource ? fSource->GetStamp() : 0;
	}
	Invalidate();
	return true;
}

bool VFormObject_TextEdit::DoEditCommand(EFormEditCommand inCommand)
{
	if (!fView)
		return false;
	VString text;
	VScrap& scrap = VScrap::GetPublicScrap();
	switch (inCommand) {
		case EFormEditCommand::kCut:
		case EFormEditCommand::kCopy:
			// A password's text never reaches the clipboard (the view gives none).
			if (inCommand == EFormEditCommand::kCut ? !fView->CutSelection(text) : !fView->CopySelection(text))
				return false;
			scrap.SetText(text);
			break;
		case EFormEditCommand::kPaste:
			if (!scrap.GetText(text))
				return false;
			(void)fView->TypeText(text);
			break;
		case EFormEditCommand::kClear:
			if (!fView->HasSelection())
				fView->SelectAll();
			(void)fView->DeleteText(true);
			break;
		case EFormEditCommand::kSelectAll: fView->SelectAll(); break;
		case EFormEditCommand::kUndo: (void)fView->Undo(); break;
		case EFormEditCommand::kRedo: (void)fView->Redo(); break;
	}
	Invalidate();
	return true;
}

bool VFormObject_TextEdit::HandleAction(const VString& inAction)
{
	if (!fView || !fActionController.HandleAction(inAction))
		return VFormObject::HandleAction(inAction);
	TouchSelectionTick();
	return true;
}

void VFormObject_TextEdit::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	if (!fView || !HasFocus())
		return;
	fActionController.UpdateActionStates(ioCollection);
}

VFormObjectTextEdit_ContextMenu* VFormObject_TextEdit::GetContextMenu()
{
	if (!fContextMenu)
		fContextMenu = CreateContextMenu();
	return fContextMenu.get();
}

std::unique_ptr<VFormObjectTextEdit_ContextMenu> VFormObject_TextEdit::CreateContextMenu()
{
	return std::make_unique<VFormObjectTextEdit_ContextMenu>(this);
}

bool VFormObject_TextEdit::WantsContextMenu() const
{
	return HasAutomaticContextMenu() && fView && HasFocus();
}

bool VFormObject_TextEdit::HasAutomaticContextMenu() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fOptions & kObjectOptionContextMenu) != 0;
}

void VFormObject_TextEdit::SetAutomaticContextMenu(bool inAutomatic)
{
	if (ObjectDescriptionRecord* record = GetRecord()) {
		if (inAutomatic)
			record->fOptions |= kObjectOptionContextMenu;
		else
			record->fOptions &= ~kObjectOptionContextMenu;
	}
}

bool VFormObject_TextEdit::PopUpContextMenu(const VPoint& inWindowPoint)
{
	return WantsContextMenu() && ShowContextMenu(inWindowPoint);
}

bool VFormObject_TextEdit::ShowContextMenu(const VPoint& inWindowPoint)
{
	// An unfocused input takes the focus first, for the menu (focus reason 3).
	constexpr int32_t kFocusForContextMenu = 3;
	if (!HasFocus())
		if (saisierec* entry = GetSaisierec())
			(void)entry->GotoObject(this, kFocusForContextMenu);
	VFormObjectTextEdit_ContextMenu* menu = GetContextMenu();
	if (!menu || !fView)
		return false;
	menu->RunMenu(inWindowPoint, IsKind(FormObjectKind::kNonEnterableInput) || IsInactive() || !fView->IsEditable());
	Invalidate();
	return true;
}

// --- Display text, mouse and keys

VString VFormObject_TextEdit::GetDisplayText() const
{
	if (IsEntering())
		return fView->GetText();
	return VFormObject_Control::GetDisplayText();
}

VString VFormObject_TextEdit::GetDisplayText(int32_t& outAlignment) const
{
	outAlignment = GetHorizontalAlignment();
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectFontSpec* font = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	if (outAlignment == 8 && (!font || font->fJustification == kFontJustAutomatic))
		outAlignment = GetEffectiveAlignment();
	if (fContext && fContext->IsMirroredInWindow())
		outAlignment = VFormContext::MirrorAlignment(outAlignment);
	return GetDisplayText();
}

void VFormObject_TextEdit::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	// Tracking only: the click events come at the mouse-up.
	VFormObject::MouseDown(inX, inY, inModifiers, 1);
	fDoubleClick = inClickCount == 2;
	// The caret goes to the character nearest to the click; two select a word, three the text.
	if (fView) {
		fView->SetTextBox(GetEntryTextBox(fView->GetTextFont()));
		// A click on a scroll bar scrolls; the caret stays.
		if (fView->ClickScrollBar({ double(inX), double(inY) })) {
			Invalidate();
			return;
		}
		if (inClickCount == 1 && TrackTextDrag(inX, inY, inModifiers)) {
			fDoubleClick = false;
			Invalidate();
			return;
		}
		fView->GetSelection(fClickSelection[0], fClickSelection[1]);
		fView->DoClick({ double(inX), double(inY) }, inClickCount, (inModifiers & kShiftKey) != 0);
		fSelecting = true;
	}
	Invalidate();
	if (HasFocus() && fView && fView->IsEditable())
		(void)OpenChoiceList();
}

void VFormObject_TextEdit::MouseMove(int16_t inX, int16_t inY)
{
	if (!fSelecting || !fView) {
		MouseOver(inX, inY);
		return;
	}
	TrackMouse(inX, inY);
	VFormObject::MouseMove(inX, inY);
}

void VFormObject_TextEdit::TrackMouse(int16_t inX, int16_t inY)
{
	if (!fSelecting || !fView)
		return;
	fView->DoDrag({ double(inX), double(inY) });
	Invalidate();
}

void VFormObject_TextEdit::MouseOver(int16_t inX, int16_t inY)
{
	if (fView) {
		VMouseEvent moved;
		moved.fButton = VMouseButton::kNone;
		moved.fWhere = { double(inX), double(inY) };
		fView->DoMouseMoved(moved, moved.fWhere);
	}
	VFormObject::MouseMove(inX, inY);
}

void VFormObject_TextEdit::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	// A click or drag in the text that moved the selection: onSelectionChange, once.
	if (fSelecting)
		(void)NoteSelection(fClickSelection[0], fClickSelection[1]);
	fSelecting = false;
	VFormObject::MouseUp(inX, inY, inModifiers);
	// Then onDoubleClick for the second click of a double click, else onClick.
	SignalEvent(fDoubleClick ? kFormEventDoubleClick : kFormEventClick);
	fDoubleClick = false;
	Invalidate();
}

bool VFormObject_TextEdit::NoteSelection(sLONG inStart, sLONG inEnd)
{
	if (!fView)
		return false;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	if (start == inStart && end == inEnd)
		return false;
	SignalEvent(kFormEventSelectionChange);
	TouchSelectionTick();
	return true;
}

int32_t VFormObject_TextEdit::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (inKey == kKeyTab) {
		if (!CommitEntry())
			return kKeyHandled; // the entry stays with its text and the focus
		return (inModifiers & kShiftKey) ? kKeyGotoPrevious : kKeyGotoNext;
	}
	if (!fView)
		return kKeyNotHandled;
	Invalidate();
	// Return breaks a line of a multi-line entry; elsewhere it, and Enter, commit.
	if ((inKey == kKeyReturn && !fView->IsMultiLine()) || inKey == kKeyEnter) {
		(void)CommitEntry();
		return kKeyHandled;
	}
	return fView->DoKey(inKey, inModifiers) ? kKeyHandled : kKeyNotHandled;
}

// --- JSON description

void VFormObject_TextEdit::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject::GetDescriptionJSONBase(ioJSON);
	// A password's text stays out of every description.
	if (!IsPassword())
		ioJSON.SetPropertyAsString(VString("value"), GetDisplayText());
}

void VFormObject_TextEdit::DescribeAsJSON(VJSONObject& ioJSON) const
{
	GetDescriptionJSONBase(ioJSON);
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts)
		return;
	const ObjectDescriptionParts& parts = *record->fParts;
	if (parts.fFontSpec)
		WriteFontSpec(*parts.fFontSpec, false, ioJSON);
	ioJSON.SetProperty("textAngle", VJSONValue(sLONG(record->fTextAngle)));
	const uint32_t options = record->fOptions;
	const auto flag = [&](const char* inName, bool inOn) { ioJSON.SetPropertyAsBool(inName, inOn); };
	flag("memorizeValue", MemorizesValue());
	flag("focusable", (options & kObjectOptionFocusable) != 0);
	flag("hideFocusRing", (options & kObjectOptionHideFocusRing) != 0);
	flag("showSelection", (options & kObjectOptionShowSelection) != 0);
	flag("spellcheck", (options & kObjectOptionSpellCheck) != 0);
	flag("enterable", IsKind(FormObjectKind::kEnterableInput));
	flag("styledText", (options & kObjectOptionStyledText) != 0);
	flag("allowFontColorPicker", (options & kObjectOptionFontColorPicker) != 0);
	flag("storeDefaultStyle", (options & kObjectOptionStoreDefaultStyle) != 0);
	ioJSON.SetPropertyAsString("contextMenu", VString((options & kObjectOptionContextMenu) != 0 ? "automatic" : "none"));
	ioJSON.SetPropertyAsString("printFrame", VString((options & kObjectOptionVariableFrame) != 0 ? "variable" : "fixed"));
	if ((options & kObjectOptionStrikeThrough) != 0)
		ioJSON.SetPropertyAsString("textDecoration", VString("lineThrough"));
	if (const VString placeholder = GetPlaceholder(); !placeholder.IsEmpty())
		ioJSON.SetPropertyAsString("placeholder", placeholder);
	ReadScrollBarModes();
	WriteScrollbars(fBarModes[0], fBarModes[1], ioJSON);
	WriteMultiline(record->fMultiline, record->fWordwrap, ioJSON);
	VString property, text;
	if (parts.fFormat && (parts.fFormat->fIsRecord || !parts.fFormat->fText.IsEmpty()) && GetFormatProperty(record->fValueKind, *parts.fFormat, property, text))
		ioJSON.SetPropertyAsString(property, text);
	if (!parts.GetEntryFilter().IsEmpty())
		ioJSON.SetPropertyAsString("entryFilter", parts.GetEntryFilter());
	VString dialect;
	if (const int32_t code = GetKeyboardDialect(); code != -2 && VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(DialectCode(code), dialect))
		ioJSON.SetPropertyAsString("keyboardDialect", dialect);
	if (record->fEntryControl) {
		const EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		VJSONValue limit;
		if (WriteLimitValue(fields.fMinimum, limit))
			ioJSON.SetProperty("min", limit);
		if (WriteLimitValue(fields.fMaximum, limit))
			ioJSON.SetProperty("max", limit);
		static constexpr std::pair<const char*, int32_t> kLists[] = { { "choiceList", kEntryControlChoiceListOffset }, { "requiredList", kEntryControlRequiredListOffset }, { "excludedList", kEntryControlExcludedListOffset } };
		for (const auto& [name, offset] : kLists) {
			const auto* list = static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, offset));
			VJSONValue value;
			if (list)
				list->WriteToJSON(value);
			if (!value.IsUndefined())
				ioJSON.SetProperty(name, value);
		}
	}
}

// --- Text drags

bool VFormObject_TextEdit::TrackTextDrag(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (!fView || IsPassword() || !record || !record->fDragDrop.fDragEnabled || !record->fDragDrop.fDragAutomatic || (inModifiers & kAltKey) != 0 || !fView->HasSelection())
		return false;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	const sLONG low = std::min(start, end), high = std::max(start, end);
	const sLONG at = fView->GetPositionAt({ double(inX), double(inY) });
	if (at < low || at >= high)
		return false;
	VWindowMgr& server = VWindowMgr::Get();
	if (!VSystemDragAndDrop::WaitForDragGesture(server.GetMouseLocation()))
		return false;
	EndMouseTracking();
	saisierec* entry = GetSaisierec();
	if (entry)
		entry->ReleaseTrackedObject();
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	const bool enterable = IsKind(FormObjectKind::kEnterableInput) && !IsInactive() && fView->IsEditable();
	VMouseEvent event;
	event.fGlobal = server.GetMouseLocation();
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	event.fWhere = window ? window->GlobalToLocal(event.fGlobal) : event.fGlobal;
	PutDragData(drag.Get(), event.fWhere);
	// The drag says which object it comes from, for drops on objects of the same form.
	::PutDragSourceInScrap(event, *drag->GetScrap(), *this, -1, 0, 0, 0);
	fDragRange[0] = low;
	fDragRange[1] = high;
	fDroppedOnSelf = false;
	const VString dragged = fView->GetSelectedText();
	const sLONG effect = drag->DoDragDrop(window, event, enterable ? (kDragEffectCopy | kDragEffectMove) : kDragEffectCopy, nullptr);
	// Moved elsewhere: the text leaves this input, when it is still where it was.
	if (effect == kDragEffectMove && enterable && !fDroppedOnSelf && fView && fView->GetText().GetSubString(low + 1, high - low) == dragged) {
		fView->SetSelection(low, high);
		fView->CloseUndoGroup();
		(void)fView->DeleteText(true);
		fView->CloseUndoGroup();
	}
	fDragRange[0] = fDragRange[1] = -1;
	fDroppedOnSelf = false;
	fSelecting = false;
	Invalidate();
	return true;
}

bool VFormObject_TextEdit::AcceptsDrop() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	const bool focusable = record && (record->fOptions & kObjectOptionFocusable) != 0;
	return focusable || (IsKind(FormObjectKind::kEnterableInput) && !IsInactive());
}

bool VFormObject_TextEdit::ReceivesMouse() const
{
	return IsKind(FormObjectKind::kNonEnterableInput) || !IsInactive();
}

void VFormObject_TextEdit::GetDragSelection(int32_t& outStart, int32_t& outEnd) const
{
	outStart = fDragRange[0];
	outEnd = fDragRange[1];
}

bool VFormObject_TextEdit::TakesAutomaticDrops() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fDragDrop.fDropEnabled && record->fDragDrop.fDropAutomatic;
}

bool VFormObject_TextEdit::GetDraggedText(const VDragAndDrop* inDrag, VString& outText)
{
	return inDrag && inDrag->GetScrap()->GetText(outText) && !outText.IsEmpty();
}

bool VFormObject_TextEdit::DoCanAcceptDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag)
{
	if (!AcceptsDrop())
		return false;
	if (!TakesAutomaticDrops())
		return VFormObject::DoCanAcceptDrag(inEvent, inDrag);
	VString text;
	return IsKind(FormObjectKind::kEnterableInput) && GetDraggedText(inDrag, text);
}

void VFormObject_TextEdit::DoDragEnter(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	if (!TakesAutomaticDrops()) {
		VFormObject::DoDragEnter(inEvent, inDrag, ioEffect);
		return;
	}
	DoDragOver(inEvent, inDrag, ioEffect);
}

void VFormObject_TextEdit::DoDragOver(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	if (!TakesAutomaticDrops()) {
		VFormObject::DoDragOver(inEvent, inDrag, ioEffect);
		return;
	}
	if (!DoCanAcceptDrag(inEvent, inDrag)) {
		ioEffect = kDragEffectNone;
		return;
	}
	// A move where the source allows it, else a copy.
	const sLONG allowed = inDrag->GetAllowedEffects();
	ioEffect = (allowed & kDragEffectMove) != 0 ? kDragEffectMove : allowed & kDragEffectCopy;
}

void VFormObject_TextEdit::DoReceiveDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	if (!TakesAutomaticDrops()) {
		VFormObject::DoReceiveDrag(inEvent, inDrag, ioEffect);
		return;
	}
	VString text;
	saisierec* entry = GetSaisierec();
	if (!DoCanAcceptDrag(inEvent, inDrag) || !GetDraggedText(inDrag, text) || (!HasFocus() && (!entry || !entry->GotoObject(this, saisierec::kFocusByClick))) || !fView) {
		ioEffect = kDragEffectNone;
		return;
	}
	DoDragOver(inEvent, inDrag, ioEffect);
	// The drop point: the window's content point in the form's coordinates.
	int16_t x = int16_t(std::floor(inEvent.fWhere.fX)), y = int16_t(std::floor(inEvent.fWhere.fY));
	if (fContext)
		fContext->ConvertPointFromWindow(x, y);
	fView->SetTextBox(GetEntryTextBox(fView->GetTextFont()));
	const sLONG at = fView->GetPositionAt({ double(x), double(y) });
	// Moved inside this input: onto the dragged text itself changes nothing.
	if (fDragRange[0] >= 0 && ioEffect == kDragEffectMove && at >= fDragRange[0] && at <= fDragRange[1]) {
		fDroppedOnSelf = true;
		ioEffect = kDragEffectNone;
		return;
	}
	if (!DropScrap(*inDrag->GetScrap(), at, ioEffect == kDragEffectMove))
		ioEffect = kDragEffectNone;
}

void VFormObject_TextEdit::PutDragData(VDragAndDrop* inDrag, const VPoint&)
{
	if (!inDrag || !fView)
		return;
	VScrap& scrap = *inDrag->GetScrap();
	scrap.ClearAllData();
	// A password gives nothing (the view refuses to copy it).
	VString text;
	if (fView->CopySelection(text))
		scrap.SetText(text);
}

void VFormObject_TextEdit::PutSelectionInScrap(VScrap& ioScrap) const
{
	if (fView)
		fView->PutSelectionInScrap(ioScrap);
}

bool VFormObject_TextEdit::DropScrap(const VScrap& inScrap, sLONG inPosition, bool inMove)
{
	if (!fView || !fView->IsEditable())
		return false;
	sLONG at = inPosition;
	fView->CloseUndoGroup();
	fView->BeginGroupUndo();
	if (fDragRange[0] >= 0 && inMove) {
		fView->SetSelection(fDragRange[0], fDragRange[1]);
		(void)fView->DeleteText(true);
		if (at > fDragRange[1])
			at -= fDragRange[1] - fDragRange[0];
		fDroppedOnSelf = true;
	}
	fView->SetSelection(at, at);
	const bool inserted = fView->InsertScrap(inScrap);
	fView->EndGroupUndo();
	fView->CloseUndoGroup();
	Invalidate();
	return inserted;
}
