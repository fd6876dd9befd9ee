// The text input's drawing: through its view while it has one, else its value laid out
// (VTextLayout) in its box; the border last. Measuring lays the text out the same way.

#include "forms/objects/text/VFormObject_TextEdit.h"

#include "forms/context/VFormContext.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VTextLayout.h"

#include "platform/base/VIntlMgr.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr uLONG kRenderingLegacy = 0x10, kRenderingModern = 0x20;

// The layout's alignment of an alignment code (8 left, 9 right, 11 centre).
sLONG TextLayoutAlignment(int32_t inCode)
{
	return inCode == 9 ? VTextLayout::kAlignRight : inCode == 11 ? VTextLayout::kAlignCenter : VTextLayout::kAlignLeft;
}

// The rendering mode text is laid out in without a view, for the helper's lifetime.
class StTextLayoutRendering {
public:
	explicit StTextLayoutRendering(VGraphicContext& inContext)
		: fContext(inContext)
		, fSaved(inContext.GetTextRenderingMode())
	{
		fContext.SetTextRenderingMode((fSaved | kRenderingLegacy) & ~kRenderingModern);
	}
	~StTextLayoutRendering() { fContext.SetTextRenderingMode(fSaved); }
	StTextLayoutRendering(const StTextLayoutRendering&) = delete;
	StTextLayoutRendering& operator=(const StTextLayoutRendering&) = delete;

private:
	VGraphicContext& fContext;
	uLONG fSaved;
};

} // namespace

namespace {

VFormListContext* DrawingListContext(VFormContext* inContext)
{
	auto* list = inContext && inContext->IsList() ? dynamic_cast<VFormListContext*>(inContext) : nullptr;
	return list && list->GetObjectRow() >= 0 ? list : nullptr;
}

// The view's justification of an alignment code (8 left, 9 right, 11 centre).
sLONG ViewJustificationOf(int32_t inCode)
{
	return inCode == 9 ? VStyledTextEditView::kJustifyRight : inCode == 11 ? VStyledTextEditView::kJustifyCenter : VStyledTextEditView::kJustifyLeft;
}

constexpr VIndex kListRowTextLimit = 1024;

} // namespace

bool VFormObject_TextEdit::FillsBackground(const VIObj& inObject) const
{
	// A colour set at run time or the description's own; else the automatic one, unless the
	// description makes the input transparent.
	if (fBackColor || !inObject.fUseDefaultBack)
		return true;
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectDrawingSpec* drawing = record && record->fParts ? record->fParts->fDrawingSpec.get() : nullptr;
	return !drawing || drawing->GetFillColorCode() != kColorCodeTransparent;
}

bool VFormObject_TextEdit::IsTransparent() const { return !FillsBackground(MakeWidgetPaintObject()); }

void VFormObject_TextEdit::DrawBackground(VGraphicContext& inContext, const VIObj& inObject) const
{
	if (!FillsBackground(inObject))
		return;
	// Without a colour of its own, the painter's back colour of the kind: the window colour
	// where it can be entered, the button face where it is read only.
	VColor back = kWhiteColor;
	if (fBackColor) {
		back = *fBackColor;
	} else if (!inObject.fUseDefaultBack) {
		back = inObject.fBackColor.GetColor();
	} else if (GCVI_Handler* painter = inObject.fPainter ? inObject.fPainter : GetWidgetPainter(0)) {
		VIObj object = inObject;
		VColor text;
		painter->GetColors(object, text, back);
	}
	inContext.SaveState();
	inContext.EraseRect(inObject.GetRect(), back);
	inContext.RestoreState();
}

void VFormObject_TextEdit::DrawBorder(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (painter)
		GCVI_Handler::DrawObject(*painter, inContext, object, inFlags);
}

int32_t VFormObject_TextEdit::GetEffectiveAlignment() const
{
	// The description's justification, unless automatic.
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectFontSpec* spec = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	const sLONG code = spec ? spec->fJustification : kFontJustAutomatic;
	if (code == kFontJustLeft || code == kFontJustRight || code == kFontJustCenter)
		return int32_t(code);
	const int32_t dialect = GetKeyboardDialect();
	if (dialect != -2 && VIntlMgr::IsRightToLeftDialect(DialectCode(dialect)) && !VWindowMgr::IsMainWindowLayoutRTL())
		return 9;
	return 8;
}

void VFormObject_TextEdit::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	// A list's rows draw the view only in the row being entered.
	VFormListContext* list = DrawingListContext(fContext);
	if (fView && fView != fResidentView.get() && (!list || list->IsEditingCurrentRow())) {
		// An unfocused view shows the value as it is now.
		SyncDisplayedValue();
		VIObj object = MakeWidgetPaintObject();
		DrawBackground(inContext, object);
		PaintLiveView(inContext, *fView, inFlags);
		return;
	}
	if (list) {
		// Rows keep no view: a detached one is made for the row. It has no language context, so a
		// paint shows references' stored values and runs no expression.
		VStyledTextEditView resident;
		PaintResidentView(inContext, resident);
		return;
	}
	(void)DrawStatic(inContext, inFlags);
}

void VFormObject_TextEdit::PaintResidentView(VGraphicContext& inContext, VStyledTextEditView& ioView)
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (!painter)
		return;
	const VRect box = object.GetRect();
	DrawBackground(inContext, object);
	const VFont font = OwnFontOr(painter->RetainObjectFont(object, 1));
	int32_t alignment = 8;
	VString text = GetDisplayText(alignment);
	const sLONG justification = ViewJustificationOf(alignment);
	const bool multiLine = IsMultiLineEntry(font);
	VRefPtr<VTextLayout> styled = IsMultiStyle() && IsStyledText() ? BuildTextLayout(box, object, *painter) : VRefPtr<VTextLayout>();
	if (styled && styled->IsStyled()) {
		// The styled kind through the view: its runs over the display colours.
		VNoDirtyStyledTextEdit clean(&ioView);
		VColor textColor, backColor;
		GetDisplayColors(textColor, backColor);
		ioView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
		ioView.SetProperty(VStyledTextEditView::kPropertyMultiLine, multiLine);
		ioView.SetTextFont(font);
		ioView.SetTextBackColor(kTransparentColor);
		ioView.SetTextForeColor(textColor);
		ioView.SetTextLimit(multiLine || justification != VStyledTextEditView::kJustifyLeft ? 0 : sLONG(kListRowTextLimit));
		const VString& value = styled->GetStyledValue();
		if (!(VDocRTF::IsRTF(value) ? ioView.SetRTFText(value) : LoadSpanText(&ioView, value, false, false, kDocStyleAll, justification, true)))
			(void)LoadSpanTextDefault(&ioView, value, false, justification, true);
		ioView.SetJustification(justification);
		ioView.SetTextBox(GetEntryTextBox(font));
		inContext.SaveState();
		inContext.ClipRect(box);
		ioView.DrawText(inContext, false);
		inContext.RestoreState();
		GCVI_Handler::DrawObject(*painter, inContext, object, 0);
		return;
	}
	// Drawn directly: a single line aligned left or centred shows its first 1024 characters (a
	// surrogate pair kept whole); aligned right, the box loses a pixel of width.
	if (IsPassword())
		text.Clear();
	if (!multiLine && justification != VStyledTextEditView::kJustifyRight && text.GetLength() > kListRowTextLimit) {
		VIndex keep = kListRowTextLimit;
		if (const UniChar last = text[keep - 1]; last >= 0xD800 && last <= 0xDBFF)
			--keep;
		text.Truncate(keep);
	}
	VRect textBox = box;
	if (justification == VStyledTextEditView::kJustifyRight && textBox.GetWidth() > 0)
		textBox.fRight -= 1;
	object.fTextAlign = sWORD(alignment);
	VRefPtr<VTextLayout> layout = BuildTextLayout(textBox, object, *painter, &text);
	DrawLaidOutText(inContext, *layout, object, *painter, false, 0);
}

void VFormObject_TextEdit::PaintLiveView(VGraphicContext& inContext, VStyledTextEditView& ioView, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (!painter)
		return;
	VColor textColor, backColor;
	GetDisplayColors(textColor, backColor);
	// The view draws the text, its selection, preedit and caret in the object's box.
	const VFont font = OwnFontOr(painter->RetainObjectFont(object, 1));
	ioView.SetTextFont(font);
	ioView.SetTextBox(GetEntryTextBox(font));
	ioView.SetTextForeColor(textColor);
	inContext.SaveState();
	inContext.ClipRect(object.GetRect());
	ioView.DrawText(inContext, HasFocus());
	inContext.RestoreState();
	if (!IsHidden())
		GCVI_Handler::DrawObject(*painter, inContext, object, inFlags);
}

bool VFormObject_TextEdit::DrawStatic(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (!painter)
		return true;
	const bool fills = FillsBackground(object);
	if (fills && !UsesEditView())
		DrawBackground(inContext, object);
	VRefPtr<VTextLayout> layout = BuildTextLayout(object.GetRect(), object, *painter);
	DrawLaidOutText(inContext, *layout, object, *painter, fills && UsesEditView(), inFlags);
	return true;
}

void VFormObject_TextEdit::DrawTextLayout(VGraphicContext& inContext, VTextLayout& ioLayout)
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (painter)
		DrawLaidOutText(inContext, ioLayout, object, *painter, FillsBackground(object) && UsesEditView(), 0);
}

void VFormObject_TextEdit::DrawLaidOutText(VGraphicContext& inContext, VTextLayout& ioLayout, VIObj& ioObject, GCVI_Handler& inPainter, bool inFill, sLONG inFlags)
{
	const VRect box = ioObject.GetRect();
	if (inFill)
		DrawBackground(inContext, ioObject);
	if (!ioLayout.GetText().IsEmpty() || ioLayout.IsStyled()) {
		StTextLayoutRendering rendering(inContext);
		const sLONG rotation = GetRotation();
		VRect placed = box;
		PlaceRotatedLayout(inContext, ioLayout, placed, rotation);
		if (!IsInListBody() && rotation != 0)
			ioLayout.SetTextRotation(rotation, placed);
		ioLayout.UpdateLayout(inContext);
		inContext.SaveState();
		inContext.ClipRect(box);
		ioLayout.Draw(inContext, { placed.fLeft, placed.fTop }, 1);
		inContext.RestoreState();
	}
	GCVI_Handler::DrawObject(inPainter, inContext, ioObject, inFlags);
}

VRefPtr<VTextLayout> VFormObject_TextEdit::BuildTextLayout(const VRect& inBox) const
{
	VIObj object = MakeWidgetPaintObject();
	GCVI_Handler* painter = object.fPainter ? object.fPainter : GetWidgetPainter(0);
	if (!painter) {
		VRefPtr<VTextLayout> empty(new VTextLayout(VString(), GetEntryFont(), inBox.GetHeight()), false);
		return empty;
	}
	return BuildTextLayout(inBox, object, *painter);
}

VRefPtr<VTextLayout> VFormObject_TextEdit::BuildTextLayout(const VRect& inBox, const VIObj& inObject, GCVI_Handler& inPainter, const VString* inText) const
{
	const VFont font = OwnFontOr(inPainter.RetainObjectFont(inObject, 1));
	const sLONG rotation = GetRotation();
	const bool across = rotation == 90 || rotation == 270;
	// A password shows nothing without its view: not even how long it is. An empty value
	// shows the placeholder, in grey.
	int32_t code = inObject.fTextAlign;
	VString text = IsPassword() ? VString() : inText ? *inText : GetDisplayText(code);
	const VString placeholder = text.IsEmpty() && !IsPassword() ? GetPlaceholder() : VString();
	if (!placeholder.IsEmpty())
		text = placeholder;
	// A single line is centred in the box's height, turned with the text.
	VRefPtr<VTextLayout> layout(new VTextLayout(text, font, across ? inBox.GetWidth() : inBox.GetHeight()), false);
	VColor textColor, backColor;
	GetDisplayColors(textColor, backColor);
	layout->SetTextColor(placeholder.IsEmpty() ? textColor : VColor::FromRGB(0x808080));
	const sLONG alignment = TextLayoutAlignment(code);
	layout->SetTextAlignment(alignment);
	const bool multiLine = IsMultiLineEntry(font);
	layout->SetMultiLine(multiLine);
	// The box keeps room for a horizontal scroll bar below a single line.
	ReadScrollBarModes();
	if (!multiLine && rotation == 0 && fBarModes[0] != 0)
		layout->SetBottomRoom(VStyledTextEditView::kScrollBarThickness);
	const int32_t dialect = GetKeyboardDialect();
	const bool rightToLeft = dialect != -2 && VIntlMgr::IsRightToLeftDialect(DialectCode(dialect));
	layout->SetLayoutMode((multiLine ? 0u : uLONG(VTextLayout::kLayoutNoWrap)) | (rightToLeft ? uLONG(VTextLayout::kLayoutRightToLeft) : 0u) | (IsMultiStyle() ? 0u : uLONG(VTextLayout::kLayoutPlain)));
	// Aligned right or centred, a single line takes its own width and is placed in the box.
	const bool inBoxAlignment = multiLine || alignment == VTextLayout::kAlignLeft;
	layout->SetMaxWidth(inBoxAlignment && !across ? inBox.GetWidth() : 0);
	layout->SetMaxHeight(inBoxAlignment && across ? inBox.GetHeight() : 0);
	if (!text.IsEmpty() && placeholder.IsEmpty())
		SetStyledLayoutValue(*layout);
	return layout;
}

bool VFormObject_TextEdit::MeasureTextBox(VGraphicContext& inContext, double& outWidth, double& outHeight, double inMaxWidth, bool inCountLines, sLONG inLineCount, double* outLineHeight) const
{
	const VFont font = GetEntryFont();
	const double line = font.GetLineHeight();
	const VRect box = inMaxWidth > 0 ? VRect{ 0, 0, inMaxWidth, 2 * line } : VRect{ 0, 0, 0, line };
	VRefPtr<VTextLayout> layout = BuildTextLayout(box);
	{
		StTextLayoutRendering rendering(inContext);
		layout->UpdateLayout(inContext);
	}
	const VRect bounds = layout->GetTypographicBounds();
	outWidth = layout->GetText().IsEmpty() && !layout->IsStyled() ? 0 : std::ceil(bounds.GetWidth());
	// Whole lines: as many as laid out, or the count asked for.
	const sLONG lines = inCountLines && inLineCount > 0 ? inLineCount : layout->GetLineCount();
	outHeight = std::max(bounds.GetHeight(), double(lines) * line);
	if (inCountLines && inLineCount > 0)
		outHeight = double(inLineCount) * line;
	if (outLineHeight)
		*outLineHeight = line;
	const sLONG rotation = GetRotation();
	if (rotation == 90 || rotation == 270)
		std::swap(outWidth, outHeight);
	return true;
}
