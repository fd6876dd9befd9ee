#include "forms/objects/VFormObject_Quillon.h"

#include "forms/context/VFormContext.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource.h"

#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr uint32_t kKeyBackspace = 8, kKeyReturn = 13, kKeyDelete = 127;

} // namespace

// --- The view

VQuillonAreaView::VQuillonAreaView(VDocText& inDocument)
	: fDocument(inDocument)
{}

void VQuillonAreaView::SetPageMode(int inMode)
{
	fPageMode = inMode == 0 ? 0 : 1;
	fLayout.reset();
}

void VQuillonAreaView::SetFrame(const VPoint& inWindowOrigin, double inWidth)
{
	fWindowOrigin = inWindowOrigin;
	if (inWidth != fWidth) {
		fWidth = inWidth;
		fLayout.reset();
	}
}

const VDocTextLayout& VQuillonAreaView::GetLayout() const
{
	if (!fLayout) {
		fLayout = std::make_unique<VDocTextLayout>(fDocument);
		fLayout->SetPageMode(fPageMode);
		if (fPageMode == 0)
			fLayout->SetFrameWidth(std::max(fWidth, 1.0));
		fPartLayout.reset();
	}
	return *fLayout;
}

void VQuillonAreaView::DocumentChanged()
{
	fLayout.reset();
	fPartLayout.reset();
	if (fFocus && !fDocument.GetPagePart(*fFocus))
		fFocus.reset();
	Select(fStart, fEnd);
}

void VQuillonAreaView::SetFocusToBody()
{
	fFocus.reset();
	fStart = fEnd = 0;
}

bool VQuillonAreaView::SetFocusToPagePart(bool inFooter)
{
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	const sLONG current = GetCurrentPage();
	if (fPageMode != 1 || current < 0 || size_t(current) >= pages.size())
		return false;
	const VDocLayoutPage& page = pages[size_t(current)];
	const int subsection = inFooter ? page.fFooterSubsection : page.fHeaderSubsection;
	return subsection >= 0 && SetFocusTo({ inFooter, page.fSection, subsection });
}

bool VQuillonAreaView::SetFocusTo(const VDocPagePartKey& inKey)
{
	if (fPageMode != 1 || !fDocument.MakePagePart(inKey))
		return false;
	fFocus = inKey;
	fFocusPage = -1;
	fStart = fEnd = 0;
	fLayout.reset(); // a part made now shows on its pages
	return true;
}

VDocText& VQuillonAreaView::GetFocusedText()
{
	const std::shared_ptr<VDocText> part = fFocus ? fDocument.GetPagePart(*fFocus) : nullptr;
	return part ? *part : fDocument;
}

void VQuillonAreaView::Select(sLONG inStart, sLONG inEnd)
{
	const sLONG length = GetFocusedText().GetLength();
	fStart = std::clamp(inStart, sLONG(0), length);
	fEnd = std::clamp(inEnd, fStart, length);
}

void VQuillonAreaView::GetSelection(sLONG& outStart, sLONG& outEnd) const
{
	outStart = fStart;
	outEnd = fEnd;
}

sLONG VQuillonAreaView::GetCurrentPage() const
{
	const VDocTextLayout& layout = GetLayout();
	if (fFocus && fFocusPage >= 0 && fFocusPage < layout.GetNumPage())
		return fFocusPage;
	if (fFocus)
		return std::max(layout.GetFirstPageOfSection(fFocus->fSection), sLONG(0));
	sLONG section = 0, page = 0, column = 0, line = 0, position = 0;
	(void)layout.GetPositionFromCharPos(fStart, section, page, column, line, position);
	return page;
}

void VQuillonAreaView::ReplaceText(const VString& inText)
{
	VDocText& text = GetFocusedText();
	// A header or footer ends paragraphs only.
	VString typed = inText;
	if (fFocus) {
		std::u16string units(inText.View());
		std::erase_if(units, [](char16_t c) { return c == kDocPageBreak || c == kDocColumnBreak || c == kDocSectionBreak; });
		typed = VString(std::u16string_view(units));
	}
	const sLONG inserted = text.ReplaceText(fStart, fEnd, typed);
	fStart = fEnd = fStart + inserted;
	DocumentChanged();
}

void VQuillonAreaView::DeleteBackward()
{
	if (fStart == fEnd && fStart > 0)
		--fStart;
	ReplaceText(VString());
}

void VQuillonAreaView::DeleteForward()
{
	if (fStart == fEnd)
		fEnd = std::min(fEnd + 1, GetFocusedText().GetLength());
	ReplaceText(VString());
}

void VQuillonAreaView::MoveCaret(int inBy)
{
	const sLONG at = (inBy < 0 ? fStart : fEnd) + (fStart == fEnd ? inBy : 0);
	Select(at, at);
}

void VQuillonAreaView::ClickAt(const VPoint& inWindowPoint)
{
	sLONG page = 0;
	const VPoint point = FrameToPageUserSpace(HwndToFrame(inWindowPoint), page, 72);
	const VDocTextLayout& layout = GetLayout();
	// In the box of a header or footer the page shows: the focus goes there, on this page.
	if (fPageMode == 1 && page >= 0 && size_t(page) < layout.GetPages().size()) {
		const VDocLayoutPage& shown = layout.GetPages()[size_t(page)];
		for (const bool footer : { false, true }) {
			const VDocPageBox& box = footer ? shown.fFooter : shown.fHeader;
			const int subsection = footer ? shown.fFooterSubsection : shown.fHeaderSubsection;
			const VDocTextLayout* part = subsection >= 0 ? layout.GetPagePartLayout({ footer, shown.fSection, subsection }) : nullptr;
			const double height = part ? std::max(box.fHeight, part->GetPages().front().fHeight) : 0;
			if (!part || point.fX < box.fLeft || point.fX >= box.fLeft + box.fWidth || point.fY < box.fTop || point.fY >= box.fTop + height)
				continue;
			fFocus = VDocPagePartKey{ footer, shown.fSection, subsection };
			fFocusPage = page;
			const sLONG at = part->GetCharPosFromPoint(0, point.fX - box.fLeft, point.fY - box.fTop);
			Select(at, at);
			return;
		}
	}
	fFocus.reset();
	const sLONG at = layout.GetCharPosFromPoint(page, point.fX, point.fY);
	Select(at, at);
}

VPoint VQuillonAreaView::HwndToFrame(const VPoint& inWindowPoint) const
{
	return { inWindowPoint.fX - fWindowOrigin.fX, inWindowPoint.fY - fWindowOrigin.fY };
}

VPoint VQuillonAreaView::FrameToHwnd(const VPoint& inFramePoint) const
{
	return { inFramePoint.fX + fWindowOrigin.fX, inFramePoint.fY + fWindowOrigin.fY };
}

VPoint VQuillonAreaView::GetPageOrigin(sLONG inPage) const
{
	if (fPageMode == 0)
		return {};
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	double top = kPageGap;
	for (size_t i = 0; i < pages.size() && sLONG(i) < inPage; ++i)
		top += pages[i].fHeight + kPageGap;
	return { kPageGap, top };
}

VPoint VQuillonAreaView::FrameToPageUserSpace(const VPoint& inFramePoint, sLONG& outPage, double inDPI) const
{
	const std::vector<VDocLayoutPage>& pages = GetLayout().GetPages();
	outPage = 0;
	// The page whose band (itself and the gap under it) holds the point; the last one below.
	for (size_t i = 0; fPageMode != 0 && i + 1 < pages.size(); ++i) {
		if (inFramePoint.fY < GetPageOrigin(sLONG(i)).fY + pages[i].fHeight + kPageGap / 2)
			break;
		outPage = sLONG(i + 1);
	}
	const VPoint origin = GetPageOrigin(outPage);
	const double scale = inDPI > 0 ? inDPI / 72 : 1;
	return { (inFramePoint.fX - origin.fX) * scale, (inFramePoint.fY - origin.fY) * scale };
}

VPoint VQuillonAreaView::PageToFrameUserSpace(const VPoint& inPagePoint, sLONG inPage, double inDPI) const
{
	const VPoint origin = GetPageOrigin(std::max(inPage, sLONG(0)));
	const double scale = inDPI > 0 ? 72 / inDPI : 1;
	return { inPagePoint.fX * scale + origin.fX, inPagePoint.fY * scale + origin.fY };
}

const VDocTextLayout* VQuillonAreaView::GetFocusedLayout(VPoint& outOrigin) const
{
	const VDocTextLayout& layout = GetLayout();
	if (!fFocus) {
		outOrigin = {};
		return &layout;
	}
	const sLONG page = GetCurrentPage();
	if (size_t(page) >= layout.GetPages().size())
		return nullptr;
	const VDocPageBox& box = fFocus->fFooter ? layout.GetPages()[size_t(page)].fFooter : layout.GetPages()[size_t(page)].fHeader;
	const VPoint pageOrigin = GetPageOrigin(page);
	outOrigin = { pageOrigin.fX + box.fLeft, pageOrigin.fY + box.fTop };
	if (const VDocTextLayout* shown = layout.GetPagePartLayout(*fFocus))
		return shown;
	// A part that no page shows (another subsection than its pages'): laid out at the box's width.
	const std::shared_ptr<VDocText> part = fDocument.GetPagePart(*fFocus);
	if (!part)
		return nullptr;
	if (!fPartLayout) {
		fPartLayout = std::make_unique<VDocTextLayout>(*part);
		fPartLayout->SetPageMode(0);
		fPartLayout->SetFrameWidth(box.fWidth);
	}
	return fPartLayout.get();
}

bool VQuillonAreaView::GetCaretInFrame(sLONG inPosition, double& outX, double& outTop, double& outHeight) const
{
	VPoint origin;
	const VDocTextLayout* layout = GetFocusedLayout(origin);
	sLONG page = 0;
	if (!layout || !layout->GetCaretBox(inPosition, page, outX, outTop, outHeight))
		return false;
	if (!fFocus)
		origin = GetPageOrigin(page);
	outX += origin.fX;
	outTop += origin.fY;
	return true;
}

void VQuillonAreaView::Draw(cairo_t* inCairo, bool inFocused) const
{
	const VDocTextLayout& layout = GetLayout();
	const std::vector<VDocLayoutPage>& pages = layout.GetPages();
	for (size_t i = 0; i < pages.size(); ++i) {
		const VPoint origin = GetPageOrigin(sLONG(i));
		cairo_save(inCairo);
		cairo_translate(inCairo, origin.fX, origin.fY);
		if (fPageMode == 1) {
			cairo_rectangle(inCairo, 0, 0, pages[i].fWidth, pages[i].fHeight);
			cairo_set_source_rgb(inCairo, 1, 1, 1);
			cairo_fill_preserve(inCairo);
			cairo_set_source_rgb(inCairo, 0.6, 0.6, 0.6);
			cairo_set_line_width(inCairo, 1);
			cairo_stroke(inCairo);
		}
		layout.PrintPage(inCairo, sLONG(i));
		cairo_restore(inCairo);
	}
	// The selection as one band a line, the caret as a bar.
	double x = 0, top = 0, height = 0, endX = 0, endTop = 0, endHeight = 0;
	if (!GetCaretInFrame(fStart, x, top, height))
		return;
	if (fStart != fEnd && GetCaretInFrame(fEnd, endX, endTop, endHeight)) {
		cairo_set_source_rgba(inCairo, 0.2, 0.4, 1, 0.3);
		if (endTop == top)
			cairo_rectangle(inCairo, x, top, std::max(endX - x, 1.0), height);
		else
			cairo_rectangle(inCairo, x, top, std::max(fWidth - x, 1.0), endTop - top + endHeight);
		cairo_fill(inCairo);
	} else if (inFocused) {
		cairo_set_source_rgb(inCairo, 0, 0, 0);
		cairo_rectangle(inCairo, x, top, 1, height);
		cairo_fill(inCairo);
	}
}

// --- The form object

VFormObject_Quillon::VFormObject_Quillon(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject(inContext, inDescription, inPage, inSource)
{}

VFormObject_Quillon::~VFormObject_Quillon() = default;

VQuillonAreaView* VFormObject_Quillon::GetView()
{
	if (!fView)
		ReadDocument();
	PlaceView();
	return fView.get();
}

void VFormObject_Quillon::ReadDocument()
{
	VJSONObject* object = nullptr;
	if (fSource)
		(void)fSource->GetObjectValue(object);
	VRefPtr<VJSONObject> kept(object, false);
	IDocTextHolder* holder = kept ? dynamic_cast<IDocTextHolder*>(kept->GetImplementation()) : nullptr;
	if (!holder) {
		fObject = nullptr;
		fView.reset();
		return;
	}
	if (!fView || &fView->GetDocument() != &holder->GetDocText())
		fView = std::make_unique<VQuillonAreaView>(holder->GetDocText());
	else
		fView->DocumentChanged();
	fObject = kept;
}

void VFormObject_Quillon::DocumentChanged()
{
	if (fView)
		fView->DocumentChanged();
	Invalidate();
}

void VFormObject_Quillon::PlaceView()
{
	if (!fView)
		return;
	const MacRect window = GetWindowQDRect();
	fView->SetFrame({ double(window.fLeft), double(window.fTop) }, double(window.fRight - window.fLeft));
}

void VFormObject_Quillon::DataSourceChanged()
{
	ReadDocument();
	VFormObject::DataSourceChanged();
}

void VFormObject_Quillon::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VFormObject::Draw(inContext, inFlags);
	auto* cairoContext = dynamic_cast<VCairoGraphicContext*>(&inContext);
	VQuillonAreaView* view = GetView();
	if (!cairoContext || !view)
		return;
	cairo_t* cairo = cairoContext->GetCairo();
	cairo_save(cairo);
	const VAffineTransform& t = inContext.GetTransform();
	cairo_matrix_t matrix{ t.fXX, t.fYX, t.fXY, t.fYY, t.fX0, t.fY0 };
	cairo_set_matrix(cairo, &matrix);
	cairo_rectangle(cairo, fRect.fLeft, fRect.fTop, fRect.fRight - fRect.fLeft, fRect.fBottom - fRect.fTop);
	cairo_clip(cairo);
	cairo_translate(cairo, fRect.fLeft, fRect.fTop);
	view->Draw(cairo, HasFocus());
	cairo_restore(cairo);
}

bool VFormObject_Quillon::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || (record->fOptions & kObjectOptionFocusable) == 0 || IsInactive())
		return false;
	return !inPageCheck || GetPage() == 0 || !GetContext() || GetPage() == GetContext()->GetCurrentPage();
}

bool VFormObject_Quillon::IsTypable() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fEntryControl && GetEntryControlFields(record->fEntryControl).fEnterable && !IsInactive();
}

void VFormObject_Quillon::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	VQuillonAreaView* view = GetView();
	if (!view || IsInactive())
		return;
	// Form coordinates to the window's: the object's window rectangle against its own.
	const MacRect window = GetWindowQDRect();
	view->ClickAt({ double(inX - fRect.fLeft + window.fLeft), double(inY - fRect.fTop + window.fTop) });
	Invalidate();
}

int32_t VFormObject_Quillon::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	VQuillonAreaView* view = GetView();
	if (!view || !IsTypable())
		return kKeyNotHandled;
	switch (inKey) {
	case kKeyBackspace: view->DeleteBackward(); break;
	case kKeyDelete: view->DeleteForward(); break;
	case kKeyLeftArrow: view->MoveCaret(-1); break;
	case kKeyRightArrow: view->MoveCaret(1); break;
	case kKeyReturn: view->ReplaceText(VString(UniChar(kDocParagraphBreak))); break;
	default:
		if (inKey < 32 || inKey >= kFirstFunctionKey || (inKey >= 0xD800 && inKey < 0xE000))
			return kKeyNotHandled;
		view->ReplaceText(VString(UniChar(inKey)));
		break;
	}
	Invalidate();
	return kKeyHandled;
}
