// Layout objects drawn: their fonts, colours and paint descriptions, heights fitted to their
// text, and the in-place editor over their text.

#include "forms/layout/LayoutObject.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/context/TextReferences.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "forms/layout/EditableObject.h"
#include "forms/layout/VEditInPlace.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/MacFontNames.h"
#include "resources/MacGeometry.h"
#include "resources/VStyleSheetManager.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VIObj.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VTextLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

// One function-local static serves every caller, so the reference stays valid while the program
// runs and no object needs a spec of its own to be drawn. FillDrawInfo and ApplyDrawingColours
// fall back to it when FindDrawingSpec finds none.
const VLayoutObjectDrawingSpec& DefaultDrawingSpec()
{
	static const VLayoutObjectDrawingSpec sDefault;
	return sDefault;
}

} // namespace

// A zoom of 0 means the font's natural size, so the branch without a painter must not multiply by
// it. With a painter the zoom is handed on and the painter does any scaling.
VFont LayoutObject::GetThemeFont(double inZoom) const
{
	GCVI_Handler* painter = GetPainter();
	if (!painter) {
		VFont font = VFont::RetainStdFont(2);
		return inZoom != 0 ? font.DeriveFontSize(font.GetSize() * inZoom) : font;
	}
	return painter->RetainFont(kVIPlainArea, 0, inZoom, GetFontCode());
}

// The sources are tried in a fixed order: style sheet, then theme, then the spec's own name and
// size. A style sheet of -1 means none, and one whose lookup fails falls through to the next
// source. Without a font spec the standard font comes back unscaled, whatever the zoom.
VFont LayoutObject::GetFont(double inZoom) const
{
	const VLayoutObjectFontSpec* fontSettings = FindFontSpec();
	if (!fontSettings)
		return VFont::RetainStdFont(2);
	if (fontSettings->fStyleSheet != -1) {
		VString name;
		uint16_t size = 0, face = 0;
		if (GetStyleSheetManager()->GetStyleSheetFont(fontSettings->fStyleSheet, name, size, face))
			return VFont(name, inZoom != 0 ? size * inZoom : size, MacStyleToFontFace(uint8_t(face)));
	}
	if (fontSettings->HasTheme()) {
		VFont font = GetThemeFont(inZoom);
		// The spec's face is added to the theme font's style by OR, so it can add italic to a bold
		// theme font but cannot take the bold away.
		return fontSettings->fFace != 0 ? font.DeriveFontFace(font.GetStyle() | fontSettings->GetToolkitFace()) : font;
	}
	const VString name = fontSettings->fName.IsEmpty() ? VFont::RetainStdFont(2).GetFamily() : fontSettings->fName;
	return VFont(name, inZoom != 0 ? fontSettings->fSize * inZoom : fontSettings->fSize, fontSettings->GetToolkitFace());
}

// Measures the theme font, not the one GetFont would pick, and answers a fixed 12 without a
// context. The result is rounded up and given one unit more: a measured 13.2 becomes 14, then 15.
// The text rendering mode is changed only for the measurement and put back, since the context
// belongs to the caller.
int16_t LayoutObject::GetLineHeight(VGraphicContext* inContext) const
{
	if (!inContext)
		return 12;
	const uLONG mode = inContext->GetTextRenderingMode();
	inContext->SetTextRenderingMode(16);
	const int16_t height = int16_t(std::ceil(GetThemeFont(0).GetLineHeight()) + 1);
	inContext->SetTextRenderingMode(mode);
	return height;
}

// Fills the painter's description from the drawing spec or its default. Two fields keep what the
// caller had put there: the title when inText is null, and the drawing mode when the object has no
// document. A null inRect means the object's own rectangle.
void LayoutObject::FillDrawInfo(VIObj& outInfo, int32_t inState, const VRect* inRect, int32_t inData, const VString* inText) const
{
	const VLayoutObjectDrawingSpec* drawing = FindDrawingSpec();
	if (!drawing)
		drawing = &DefaultDrawingSpec();
	outInfo.fMouseState = inState;
	outInfo.fTextColor = drawing->GetLineColor();
	outInfo.fBackColor = drawing->GetFillColor();
	outInfo.fUseDefaultBack = false;
	outInfo.fBorderStyle = sWORD(fBorderStyle);
	outInfo.SetFrameFromRect(inRect ? *inRect : ConvertMacRectToVRect(fRect));
	outInfo.fEditorFlag = 1;
	outInfo.fValue = inData;
	if (inText)
		outInfo.fTitle = *inText;
	outInfo.fLineWidth = drawing->GetLineWidth();
	outInfo.fCornerRadius = sWORD(drawing->GetCornerRadius());
	if (fDocument)
		outInfo.fDrawingMode = fDocument->GetProperties().fLook != 0 ? 2 : 1;
}

// Saves the context's state first and leaves it saved on both ways out, so each call must be
// matched by RestoreDrawingContext. The line and fill start as the spec's plain colours, which
// therefore stand when there is no painter to resolve them. Text takes the line colour.
void LayoutObject::ApplyDrawingColours(VGraphicContext& ioContext) const
{
	ioContext.SaveState();
	GCVI_Handler* painter = GetPainter();
	const VLayoutObjectDrawingSpec* drawing = FindDrawingSpec();
	if (!drawing)
		drawing = &DefaultDrawingSpec();
	VColor line = drawing->GetLineColor().GetColor();
	VColor fill = drawing->GetFillColor().GetColor();
	if (!IsVarObject()) {
		if (painter) {
			painter->ResolveColor(drawing->GetLineColor(), line, false, 0);
			painter->ResolveColor(drawing->GetFillColor(), fill, false, 0);
		}
		ioContext.SetLineColor(line);
		ioContext.SetFillColor(fill);
		ioContext.SetTextColor(line);
		return;
	}
	VIObj info;
	FillDrawInfo(info, 0, nullptr, 0, nullptr);
	// The cast relies on IsVarObject being true only for objects derived from EditableObject.
	// Enterability and font go into the description before GetColors is called, because the
	// painter sees nothing of the object but that description.
	const auto& editable = static_cast<const EditableObject&>(*this);
	if (editable.GetEnterable())
		info.fFlags |= kVIObjEnterable;
	else
		info.fFlags &= uBYTE(~kVIObjEnterable);
	if (const VLayoutObjectFontSpec* font = FindFontSpec())
		EditableObject::SetDrawInfoFont(info, font->fName, int16_t(font->fSize), font->fFace);
	if (painter)
		painter->GetColors(info, line, fill);
	ioContext.SetFillColor(fill);
	ioContext.SetLineColor(line);
	ioContext.SetTextColor(line);
}

void LayoutObject::RestoreDrawingContext(VGraphicContext& ioContext) const
{
	ioContext.RestoreState();
}

void LayoutObject::ApplyFontToContext(VGraphicContext& ioContext, int16_t inFontNumber, int16_t inSize, uint16_t inFace, bool)
{
	ioContext.SetFont(VFont(GetMacFontName(inFontNumber), inSize, MacStyleToFontFace(uint8_t(inFace))));
}

// Turns a height into that of a whole number of lines, at least one, by measuring a sample text.
// With a height of 40 and a line height of 15, floor(2.67) gives 2 lines; if the layout measures
// 29, which is less than 2 lines, the result is raised to 30. A line height of zero or less leaves
// the height alone, which also avoids the division.
void LayoutObject::SnapHeightToLines(const VFont& inFont, int16_t& ioHeight, double inLineHeight, bool inWordWrap)
{
	if (inLineHeight <= 0)
		return;
	const int32_t lines = std::max<int32_t>(1, int32_t(std::floor(ioHeight / inLineHeight)));
	VString text;
	for (int32_t line = 0; line < lines; ++line) {
		if (line > 0)
			text.AppendUniChar('\r');
		// The sample pairs a letter that descends with one that ascends, so the measured lines
		// have their full extent.
		text.AppendCString("jf");
	}
	VRefPtr<VTextLayout> layout(new VTextLayout(text, inFont, 0), false);
	layout->SetMultiLine(true);
	layout->SetLayoutMode(inWordWrap ? uLONG(0) : uLONG(VTextLayout::kLayoutPlain));
	int32_t height = std::max<int32_t>(1, int32_t(std::ceil(layout->GetTypographicBounds().GetHeight())));
	if (height / inLineHeight < lines)
		height = int32_t(std::ceil(lines * inLineHeight));
	// The height was worked out in 32 bits and is capped before it is narrowed, so a large value
	// cannot wrap to a negative one.
	ioHeight = int16_t(std::min<int32_t>(height, 32767));
}

// The order is fixed: object name, display text, then the table name if there is one. The list
// thus holds two or three entries, or none when the document, the name or the display text is
// missing.
void LayoutObject::ListDisplayTexts(std::vector<VString>& outTexts) const
{
	outTexts.clear();
	if (!fDocument || !HasName() || fDocument->GetDisplayText().IsEmpty())
		return;
	outTexts.push_back(GetName());
	outTexts.push_back(fDocument->GetDisplayText());
	if (!fDocument->GetTableName().IsEmpty())
		outTexts.push_back(fDocument->GetTableName());
}

// Returns true only when a reference was resolved, and ioText changes only then, because the
// result is built in a separate string. An empty parameter list is passed as null.
bool LayoutObject::LocalizeDisplayedText(VString& ioText, bool inWithObjectKey) const
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VQzLocalizationManager* localization = database ? database->GetLocalizationManager() : nullptr;
	if (!localization || ioText.IsEmpty())
		return false;
	std::vector<VString> parameters;
	if (inWithObjectKey)
		ListDisplayTexts(parameters);
	const VQzTask* process = GetCurrentProcessContext();
	VString resolved;
	if (!localization->ResolveReference(ioText, parameters.empty() ? nullptr : &parameters, process ? process->GetLanguageContext() : nullptr, resolved))
		return false;
	ioText = resolved;
	return true;
}

// Needs a current process with a language context; otherwise the text stays as it is. The table
// proxy is passed only for a form table above 0 with a host database at hand.
void LayoutObject::EvaluateDisplayedReferences(VString& ioText) const
{
	const VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	if (!context)
		return;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const int16_t table = fDocument ? fDocument->GetFormTable() : 0;
	ResolveTextReferences(context, ioText, database && table > 0 ? GetTableProxyOfDatabase(database, table) : nullptr);
}

VLayoutDocumentView* LayoutObject::GetDocumentView() const
{
	return fDocument ? fDocument->GetView() : nullptr;
}

// Only the bottom edge moves: ClampSize may change the local width too, but that is dropped. If no
// metrics context can be made, neither the rectangle nor an open editor's font is touched.
void LayoutObject::FitHeight(bool inFlag)
{
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	if (!context)
		return;
	int16_t width = int16_t(fRect.fRight - fRect.fLeft);
	int16_t height = int16_t(fRect.fBottom - fRect.fTop);
	ClampSize(context.get(), width, height, inFlag);
	MacRect rect = fRect;
	rect.fBottom = int16_t(rect.fTop + height);
	SetRect(rect);
	if (fEditView)
		fEditView->SetTextFont(GetFont(0));
}

// --- In-place editing.

void LayoutObject::GetEditRect(VRect& outRect, bool& outFinal) const
{
	outRect = ConvertMacRectToVRect(fRect);
	outFinal = true;
}

// Opens at most one editor per object and answers false if one is already open. The font is needed
// before the view exists, since the text is measured to place it.
bool LayoutObject::BeginEditInPlace()
{
	if (fEditView)
		return false;
	const double zoom = 1; // the document view draws unzoomed
	const VFont font = GetFont(zoom);
	VRect rect;
	bool final = true;
	GetEditRect(rect, final);
	VString text;
	GetEditText(text);
	int16_t horizontal = 0, vertical = 0;
	GetEditAlignment(horizontal, vertical);
	// An empty text is measured as "A", so that a centred editor does not start with no width.
	const VTextMetrics size = font.MeasureText(text.IsEmpty() ? VString("A") : text);
	// The centred editor shrinks to its text around the middle of the object. For edges 10 and 110
	// and a text 30.4 wide, the middle is 60, the left edge floor(44.8) = 44 and the right edge 44
	// + 31 = 75.
	if (horizontal == 11) {
		const double middle = (rect.fLeft + rect.fRight) / 2;
		rect.fLeft = std::floor(middle - size.fWidth / 2);
		rect.fRight = rect.fLeft + std::ceil(size.fWidth);
	}
	// Runs only when GetEditRect has cleared its final flag; a rectangle reported as final keeps
	// its top and bottom.
	if (vertical == 11 && !final) {
		const double middle = (rect.fTop + rect.fBottom) / 2;
		rect.fTop = std::floor(middle - size.fHeight / 2);
		rect.fBottom = rect.fTop + std::ceil(size.fHeight);
	}
	const uLONG options = IsMultiline() ? 0x220E4085 : 0x220E4080;
	fEditView = std::make_unique<VEditInPlace>(GetDocumentView(), rect, text, true, options);
	fEditView->SetTextFont(font);
	fEditView->SetOnDuty(true);
	return true;
}

// The view goes off duty and is detached before it is destroyed. Clearing the pointer is what lets
// BeginEditInPlace open an editor again; with none open the call does nothing.
void LayoutObject::EndEditInPlace(bool)
{
	if (!fEditView)
		return;
	fEditView->SetOnDuty(false);
	fEditView->Detach();
	fEditView.reset();
}
