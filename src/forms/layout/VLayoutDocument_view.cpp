// Drawing a layout document's pages, and pictures of a page or of the selection.

#include "forms/layout/LayoutObjectIterator.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Measures and draws the pages of a layout document and renders them into an image. RenderPicture
// takes its size from ComputeFormBounds, then calls Draw, which paints the background and leaves
// the objects to DrawPages. Measuring and drawing both follow inherited forms recursively, passing
// along a vector of the resource numbers already visited. While a picture is made, fView must
// point to a view, so a document without one borrows a temporary view.
constexpr int16_t kMaxPictureWidth = 4000;

// Only widens ioBounds and only sets ioAny, so several chains can be joined in turn. The caller
// seeds the rectangle inside out, with top and left large and bottom and right small.
void JoinChain(const LayoutObjectChain& inChain, bool inSelectedOnly, MacRect& ioBounds, bool& ioAny)
{
	if (inChain.empty())
		return;
	for (LayoutObjectIterator it(inChain.front().get(), inSelectedOnly, true, false); it.GetCurrent(); it.Next()) {
		const LayoutObject& object = *it.GetCurrent();
		if (object.IsGroup())
			continue; // its members give its bounds
		const MacRect r = object.GetOuterRect();
		// A rectangle may be stored with its edges swapped: a top of 50 and a bottom of 20 count
		// here as 20 to 50.
		ioBounds.fTop = std::min(ioBounds.fTop, std::min(r.fTop, r.fBottom));
		ioBounds.fLeft = std::min(ioBounds.fLeft, std::min(r.fLeft, r.fRight));
		ioBounds.fBottom = std::max(ioBounds.fBottom, std::max(r.fTop, r.fBottom));
		ioBounds.fRight = std::max(ioBounds.fRight, std::max(r.fLeft, r.fRight));
		ioAny = true;
	}
}

} // namespace

// Takes GetRect with its edges as stored, where JoinChain takes the outer rectangle and orders the
// edges. Bottom and right start at 0 and so never come out negative; without objects the starting
// values are returned.
void GetChainBounds(const LayoutObject* inFirst, bool inAll, MacRect& outBounds)
{
	outBounds = MacRect{ 32767, 32767, 0, 0 };
	if (!inFirst)
		return;
	for (LayoutObjectIterator it(const_cast<LayoutObject*>(inFirst), !inAll, true, false); it.GetCurrent(); it.Next()) {
		if (it.GetCurrent()->IsGroup())
			continue;
		const MacRect& r = it.GetCurrent()->GetRect();
		outBounds.fTop = std::min(outBounds.fTop, r.fTop);
		outBounds.fLeft = std::min(outBounds.fLeft, r.fLeft);
		outBounds.fBottom = std::max(outBounds.fBottom, r.fBottom);
		outBounds.fRight = std::max(outBounds.fRight, r.fRight);
	}
}

bool VLayoutDocument::JoinObjectBounds(int32_t inPage, bool inWithPage0, bool inSelectedOnly, bool inInherited, std::vector<int32_t>& ioChain, MacRect& ioBounds)
{
	bool any = false;
	if (fPages) {
		// A page number out of range adds nothing. Page 0 is joined below only when it is not the
		// requested page, so it is not walked twice.
		if (inPage >= 0 && inPage < fPages->CountPages())
			JoinChain(fPages->GetPage(inPage), inSelectedOnly, ioBounds, any);
		if (inWithPage0 && inPage != 0 && fPages->CountPages() > 0)
			JoinChain(fPages->GetPage(0), inSelectedOnly, ioBounds, any);
	}
	if (inInherited) {
		ioChain.push_back(fResourceNumber);
		// The recursive call stands left of the || so that it runs even when objects were already
		// found; the other way round, the inherited bounds would be skipped. The recursion ends
		// when no inherited form is loaded.
		if (VLayoutDocument* inherited = LoadInheritedForm(&ioChain))
			any = inherited->JoinObjectBounds(1, true, false, true, ioChain, ioBounds) || any;
	}
	return any;
}

bool VLayoutDocument::GetPageObjectsBounds(int32_t inPage, MacRect& outBounds)
{
	MacRect found{ 32000, 32000, -32000, -32000 };
	std::vector<int32_t> chain;
	// When nothing is found, outBounds keeps the caller's value.
	if (!JoinObjectBounds(inPage, true, false, true, chain, found))
		return false;
	outBounds = found;
	return true;
}

// Without an anchor, a positive fWidth is the form's own width. Otherwise the size comes from the
// anchor or the objects, and the absolute fWidth and fHeight are margins: objects reaching 300
// with an fWidth of -20 give a right edge of 320.
MacRect VLayoutDocument::ComputeFormBounds(int32_t inPage, bool inWithPage0, bool inSelectedOnly)
{
	const FormProperties& props = fProperties;
	int16_t marginH = int16_t(std::abs(props.fWidth));
	int16_t marginV = int16_t(std::abs(props.fHeight));
	MacRect bounds;
	if (props.fSizeAnchor.IsEmpty() && props.fWidth > 0) {
		bounds = MacRect{ 0, 0, marginV, marginH };
	} else {
		MacRect found{ 32000, 32000, -32000, -32000 };
		bool any = false;
		int32_t page = inPage < 0 ? fCurrentPage : inPage;
		// Pages are searched from 0 up and the first object of that name wins; the break leaves
		// one page's loop and any ends the outer one. An anchor that is not found leads to the
		// default size below.
		if (fPages && !props.fSizeAnchor.IsEmpty()) {
			// The anchor object gives the size.
			for (int32_t p = 0; p < fPages->CountPages() && !any; ++p) {
				for (const auto& object : fPages->GetPage(p)) {
					if (object->GetName() == props.fSizeAnchor) {
						const MacRect& r = object->GetRect();
						found = MacRect{ 0, 0, std::max(r.fTop, r.fBottom), std::max(r.fLeft, r.fRight) };
						any = true;
						break;
					}
				}
			}
		} else {
			std::vector<int32_t> chain;
			any = JoinObjectBounds(page, inWithPage0, inSelectedOnly, inWithPage0 && !inSelectedOnly, chain, found);
		}
		if (!any)
			return inSelectedOnly ? MacRect{} : MacRect{ 0, 0, 480, 640 };
		bounds = found;
		if (!inSelectedOnly) {
			// The sum is limited before it is narrowed to 16 bits: 32700 plus a margin of 100
			// gives 32767 instead of wrapping to a negative edge.
			bounds.fRight = int16_t(std::min<int32_t>(bounds.fRight + marginH, 32767));
			bounds.fBottom = int16_t(std::min<int32_t>(bounds.fBottom + marginV, 32767));
		}
	}
	// Only the width is limited, measured from the left edge: 100 to 5000 becomes 100 to 4100.
	if (bounds.fRight - bounds.fLeft > kMaxPictureWidth)
		bounds.fRight = int16_t(bounds.fLeft + kMaxPictureWidth);
	return bounds;
}

void VLayoutDocument::DrawPages(VGraphicContext& ioContext, bool inSelectedOnly, int32_t inPage, bool inWithPage0, int16_t inOffsetH, int16_t inOffsetV, std::vector<int32_t>& ioChain)
{
	// A page past the end draws nothing at all, not even the inherited form. A negative page
	// passes, and then only the inherited form and page 0 can be drawn.
	if (!fPages || inPage >= fPages->CountPages())
		return;
	auto drawChain = [&](const LayoutObjectChain& inChain) {
		for (const auto& object : inChain) {
			if (!inSelectedOnly || object->IsSelected())
				object->Draw(ioContext, inOffsetH, inOffsetV);
			else if (object->IsGroup()) {
				// Selected members of a group not selected itself.
				for (LayoutObjectIterator it(object->GetFirstSubObject(), true, true, false); it.GetCurrent(); it.Next())
					it.GetCurrent()->Draw(ioContext, inOffsetH, inOffsetV);
			}
		}
	};
	// Later drawing covers earlier, so the order is inherited form, page 0, page. Page 0 is left
	// out here when it is itself the page, as it would be drawn twice.
	bool withPage0 = inWithPage0 && !inSelectedOnly && inPage != 0;
	if (inWithPage0 && !inSelectedOnly) {
		// The inherited form first: its page 1 and its page 0, followed along its own chain.
		ioChain.push_back(fResourceNumber);
		if (VLayoutDocument* inherited = LoadInheritedForm(&ioChain))
			inherited->DrawPages(ioContext, false, 1, true, inOffsetH, inOffsetV, ioChain);
	}
	if (withPage0)
		drawChain(fPages->GetPage(0));
	if (inPage >= 0)
		drawChain(fPages->GetPage(inPage));
}

void VLayoutDocument::Draw(VGraphicContext& ioContext, bool inSelectedOnly, int32_t inPage, bool inWithPage0, bool inDrawBackground, const MacRect& inRect, int16_t inOffsetH, int16_t inOffsetV, const VColor* inFill)
{
	int32_t page = inPage < 0 ? fCurrentPage : inPage;
	if (!fPages || fPages->CountPages() < 2 || page >= fPages->CountPages())
		return;
	ioContext.SaveState();
	VRect rect{ double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) };
	// A given fill colour takes precedence over the white background. Either one must be painted
	// before the objects, which it would otherwise cover.
	if (inFill) {
		ioContext.SetFillColor(*inFill);
		ioContext.FillRect(rect);
	} else if (inDrawBackground) {
		ioContext.SetFillColor(kWhiteColor);
		ioContext.FillRect(rect);
	}
	std::vector<int32_t> chain;
	DrawPages(ioContext, inSelectedOnly, page, inWithPage0, inOffsetH, inOffsetV, chain);
	ioContext.RestoreState();
}

void VLayoutDocument::DrawInheritedForm(VGraphicContext& ioContext, const MacRect&, int16_t inOffsetH, int16_t inOffsetV)
{
	// The chain starts with this form's own number, as DrawPages does before it loads the
	// inherited form.
	std::vector<int32_t> chain{ fResourceNumber };
	if (VLayoutDocument* inherited = LoadInheritedForm(&chain))
		inherited->DrawPages(ioContext, false, 1, true, inOffsetH, inOffsetV, chain);
}

VRefPtr<VImage> VLayoutDocument::RenderPicture(bool inSelectedOnly, int32_t inPage, bool inWithPage0, bool inDrawBackground, const VColor* inFill, int16_t inMargin)
{
	MacRect bounds = ComputeFormBounds(inPage, inWithPage0, inSelectedOnly);
	int16_t shiftH = 0, shiftV = 0;
	int32_t width = bounds.fRight, height = bounds.fBottom;
	if (inSelectedOnly) {
		// The margin moves the edges inwards, so a negative one adds room: with -4, a selection
		// from 10 to 50 becomes 6 to 54, 48 wide and shifted by -6. A whole page is not shifted
		// and ignores the margin.
		bounds.fTop = int16_t(bounds.fTop + inMargin);
		bounds.fLeft = int16_t(bounds.fLeft + inMargin);
		bounds.fBottom = int16_t(bounds.fBottom - inMargin);
		bounds.fRight = int16_t(bounds.fRight - inMargin);
		shiftH = int16_t(-bounds.fLeft);
		shiftV = int16_t(-bounds.fTop);
		width = bounds.fRight - bounds.fLeft;
		height = bounds.fBottom - bounds.fTop;
	}
	if (width <= 0 || height <= 0 || !VImage::FitsLimits(width, height))
		return VRefPtr<VImage>();
	VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return image;
	{
		VImageGraphicContext context(*image);
		// The document's view draws into the bitmap; a document without one gets a view of
		// the picture's size for the time of the drawing.
		std::unique_ptr<VLayoutDocumentView> temporary;
		VLayoutDocumentView* view = fView;
		if (!view) {
			// The frame is in document coordinates: a shift of -6 puts its left edge at 6.
			const VRect frame = VRect::FromSize(-double(shiftH), -double(shiftV), width, height);
			temporary = std::make_unique<VLayoutDocumentView>(this, &frame);
			view = temporary.get();
			fView = view;
		}
		view->SetGraphicContext(&context);
		Draw(context, inSelectedOnly, inPage, inWithPage0, inDrawBackground, MacRect{ 0, 0, int16_t(height), int16_t(width) }, shiftH, shiftV, inFill);
		// The context is local to this block, so a lasting view must let go of it here.
		view->SetGraphicContext(nullptr);
		// fView is cleared before the temporary view is destroyed; otherwise it would be left
		// pointing at a dead object.
		if (temporary) {
			fView = nullptr;
			temporary->ReleaseDocument();
		}
	}
	image->MarkDirty();
	return image;
}

VRefPtr<VImage> MakeFormPicture(int16_t inTable, int32_t inFormNumber, bool inDrawBackground, CPseudoResContainer* inContainer, int32_t inResourceNumber)
{
	if (inFormNumber <= 0 || !inContainer)
		return VRefPtr<VImage>();
	VLayoutDocument document(inContainer, inResourceNumber);
	if (!document.ReadForm(-1))
		return VRefPtr<VImage>();
	// The table only tells which form list names the form: the resource number found there
	// is what is read.
	(void)inTable;
	return document.RenderPicture(false, 1, true, inDrawBackground, nullptr, 0);
}
