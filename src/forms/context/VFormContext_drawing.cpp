// The drawing of a form context: the background and the objects of the current list in two
// passes, the overlay objects in the second one so that nothing of the first paints over
// them; the object marks; the drawing context set from outside and the clip routines.

#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/records/FormRecords.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VWindow.h"
#include "resources/MacGeometry.h"

#include <cmath>

using namespace ulmo;

namespace {

// The description's hidden flag only gives the object its first state: shown or hidden since,
// the object's own state decides.
bool IsNotDrawnFlagged(const VFormObject& inObject)
{
	return !GetRecordHeader(inObject.GetDescription()) || !inObject.IsDrawable();
}

bool IsPluginArea(const VFormObject& inObject) { return inObject.IsKind(FormObjectKind::kPluginArea); }

// An image context that draws somewhere else than the window's back buffer.
bool IsBitmapContext(const VGraphicContext* inContext, const VWindow* inWindow)
{
	auto* image = dynamic_cast<const VImageGraphicContext*>(inContext);
	return image && (!inWindow || &image->GetImage() != &const_cast<VWindow*>(inWindow)->GetBackBuffer());
}

} // namespace

VWindow* VFormContext::GetWindow() const
{
	if (fSaisierec)
		return fSaisierec->GetWindow();
	VFormContext* enclosing = GetEnclosingContext();
	return enclosing ? enclosing->GetWindow() : nullptr;
}

VFormComposition* VFormContext::PrepareComposition(bool inUseBackBuffer)
{
	if (!fComposition && GetWindow())
		fComposition = std::make_unique<VFormComposition>(this, inUseBackBuffer);
	return fComposition.get();
}

void VFormContext::Draw(VGraphicContext* inContext, const VRegion& inRegion)
{
	if (!inContext || inRegion.IsEmpty())
		return;
	fDrawingAbove = false;
	CollectCurrentObjects(fDrawList);
	fDrawListHasPlugins = fCurrentListHasPlugins;
	fInDraw = true;
	VWindow* window = GetWindow();
	VRegion firstPass = inRegion;
	firstPass.Subtract(GetOverlayRegion(!IsBitmapContext(inContext, window)));
	ExcludeSizeGrip(firstPass);
	if (!fComposition)
		DrawPass(inContext, firstPass, true);
	else {
		VRegion drawn = firstPass;
		if (fComposition->UsesBackBuffer() && window && !window->GetInvalidRegion().IsEmpty()) {
			// What the buffer still waits for is drawn with this update.
			VRegion pending = window->GetInvalidRegion();
			pending.Subtract(fObjectRegion);
			ExcludeSizeGrip(pending);
			pending.Add(firstPass);
			drawn = pending;
		}
		fComposition->SetGraphicContext(inContext);
		if (fComposition->BeginDraw(drawn)) {
			VGraphicContext* target = fComposition->GetGraphicContext();
			DrawPass(target ? target : inContext, drawn, true);
		}
		fComposition->EndDraw();
		fComposition->SetGraphicContext(nullptr);
	}
	fDrawingAbove = true;
	DrawPass(inContext, inRegion, true);
	fDrawingAbove = false;
	fInDraw = false;
}

const std::vector<VFormObject*>& VFormContext::GetDrawList()
{
	if (!fInDraw)
		CollectCurrentObjects(fDrawList);
	return fDrawList;
}

void VFormContext::DrawPass(VGraphicContext* inContext, const VRegion& inRegion, bool inClip)
{
	if (!inContext || inRegion.IsEmpty() || (fIsList && fDrawingAbove))
		return;
	inContext->SaveState();
	if (inClip)
		(void)ClipGraphicContext(inContext, inRegion);
	if (!fDrawingAbove && !fNoBackground) {
		const VRect bounds = inRegion.GetBounds();
		MacRect legacy;
		legacy.fLeft = int16_t(std::floor(bounds.fLeft));
		legacy.fTop = int16_t(std::floor(bounds.fTop));
		legacy.fRight = int16_t(std::ceil(bounds.fRight));
		legacy.fBottom = int16_t(std::ceil(bounds.fBottom));
		DrawBackground(inContext, legacy, inClip, false);
	}
	const VRegion drawing = inRegion.Intersection(ConvertMacRectToVRect(GetFormFrameRect()));
	if (!drawing.IsEmpty())
		DrawObjects(inContext, drawing, 1, nullptr, !(drawing == inRegion));
	if (!fDrawingAbove && fScroller)
		fScroller->DrawBars(*inContext, GetFormFrameRect(), fContentWidth, fContentHeight);
	if (inClip)
		RestoreGraphicContextClip(inContext);
	inContext->RestoreState();
}

void VFormContext::DrawObjects(VGraphicContext* inContext, const VRegion& inRegion, sLONG inDrawFlag, const VFormObjectFilter* inFilter, bool inClip)
{
	if (!inContext || inRegion.IsEmpty())
		return;
	if (inClip)
		(void)ClipGraphicContext(inContext, inRegion);
	VGraphicContext* context = inContext;
	if (!fDrawingAbove && fComposition && fComposition->UsesBackBuffer())
		fComposition->BeginD2D(context, GetFormFrameRect());
	const MacRect frame = GetFormFrameRect();
	const double dx = double(frame.fLeft) - fScrollX;
	const double dy = double(frame.fTop) - fScrollY;
	const double mirror = GetMirrorWidth();
	// The region's bounds pass most objects over before the exact test.
	const VRect bounds = inRegion.GetBounds();
	const bool rectangular = inRegion.GetRects().size() == 1;
	for (VFormObject* object : GetDrawList()) {
		// The second pass draws the overlays only (subforms have no contexts of their own yet).
		if (fDrawingAbove && !object->IsOverlay())
			continue;
		// The pen may reach a pixel past the rectangle (lines of no height among them). In a
		// mirrored window the object is drawn as it is at its rectangle's mirrored place.
		const MacRect rect = object->GetRect();
		const double left = mirror > 0 ? mirror - (rect.fRight + dx) : rect.fLeft + dx;
		const double tx = left - rect.fLeft;
		const VRect drawn = VRect{ left, rect.fTop + dy, left + (rect.fRight - rect.fLeft), rect.fBottom + dy }.Inset(-1, -1);
		if (drawn.Intersection(bounds).IsEmpty() || (!rectangular && !inRegion.Intersects(drawn)))
			continue;
		if (IsNotDrawnFlagged(*object) || (inFilter && *inFilter && !(*inFilter)(*object)))
			continue;
		bool draw;
		if (!fDrawingAbove)
			draw = !object->IsOverlay();
		else
			draw = object->IsOverlay(); // subforms have no contexts of their own yet
		if (!draw)
			continue;
		if (tx != 0 || dy != 0) {
			context->SaveState();
			context->Translate(tx, dy);
			object->Draw(*context, inDrawFlag);
			context->RestoreState();
		} else
			object->Draw(*context, inDrawFlag);
	}
	if (!fDrawingAbove && fComposition && fComposition->UsesBackBuffer())
		(void)fComposition->EndD2D(context);
	if (inClip)
		RestoreGraphicContextClip(inContext);
}

void VFormContext::DrawObjectsInRect(VGraphicContext* inContext, const MacRect& inRect, sLONG inDrawFlag, const VFormObjectFilter* inFilter, bool inClip)
{
	if (!inContext || ConvertMacRectToVRect(inRect).IsEmpty())
		return;
	DrawObjects(inContext, VRegion(ConvertMacRectToVRect(inRect)), inDrawFlag, inFilter, inClip);
}

void VFormContext::DrawBackground(VGraphicContext* inContext, const MacRect& inRect, bool inClip, bool inErase)
{
	if (!inContext || (inRect.fRight == inRect.fLeft && inRect.fBottom == inRect.fTop))
		return;
	inContext->SaveState();
	if (inClip) {
		VRegion rest(ConvertMacRectToVRect(inRect));
		// Inside a draw the overlay region is the one the draw took.
		rest.Subtract(fInDraw ? fObjectRegion : GetOverlayRegion(true));
		if (rest.IsEmpty()) {
			inContext->RestoreState();
			return;
		}
		inContext->ClipRegion(rest);
	}
	if (!fComposition)
		DrawFormBackgroundArea(*inContext, inRect);
	else {
		const bool lent = fComposition->GetGraphicContext() == nullptr;
		if (lent)
			fComposition->SetGraphicContext(inContext);
		fComposition->EraseBackground(inRect, inErase);
		if (lent)
			fComposition->SetGraphicContext(nullptr);
	}
	inContext->RestoreState();
}

const VRegion& VFormContext::GetOverlayRegion(bool inIncludeWebAreas)
{
	fObjectRegion.Clear();
	for (VFormObject* object : GetDrawList()) {
		if (!object->IsOverlay() || IsNotDrawnFlagged(*object))
			continue;
		if (object->GetKind() == kRecordKindWebArea && !inIncludeWebAreas)
			continue;
		fObjectRegion.Add(ConvertMacRectToVRect(object->GetWindowQDRect()));
	}
	return fObjectRegion;
}

bool VFormContext::GetPluginAreasRegion(VRegion& outRegion, bool, bool inIncludeOverlays) const
{
	// No plug-in registers options here, so none is left out for its second option.
	outRegion.Clear();
	// Inside a draw the list was taken at its start, with whether it holds plug-in areas.
	if (fInDraw && !fDrawListHasPlugins)
		return false;
	const std::vector<VFormObject*> taken = fInDraw ? std::vector<VFormObject*>() : GetCurrentObjects();
	for (VFormObject* object : fInDraw ? fDrawList : taken) {
		if (!IsPluginArea(*object) || IsNotDrawnFlagged(*object))
			continue;
		if (object->IsOverlay() && !inIncludeOverlays)
			continue;
		outRegion.Add(ConvertMacRectToVRect(object->GetWindowQDRect()));
	}
	return !outRegion.IsEmpty();
}

bool VFormContext::GetWebAreasRegion(VRegion& outRegion) const
{
	outRegion.Clear();
	for (VFormObject* object : GetCurrentObjects())
		if (object->GetKind() == kRecordKindWebArea)
			outRegion.Add(ConvertMacRectToVRect(object->GetWindowQDRect()));
	return !outRegion.IsEmpty();
}

void VFormContext::ExcludeSizeGrip(VRegion& ioRegion) const
{
	// The grow box's child control (VWindow::kSizeGripControlID) draws itself.
	VWindow* window = GetWindow();
	VRect grip;
	if (window && window->HasGrowBox() && window->GetSizeGripRect(grip))
		ioRegion.Subtract(grip);
}

void VFormContext::DrawObjectMarks(VGraphicContext* inContext, const MacRect& inRect)
{
	if (!inContext)
		return;
	const VRect area = ConvertMacRectToVRect(inRect);
	inContext->SaveState();
	inContext->ClipRect(area);
	for (VFormObject* object : GetCurrentObjects()) {
		const RecordHeader* header = GetRecordHeader(object->GetDescription());
		const uint8_t flags = header ? header->fFlags : 0;
		if (!(flags & (kRecordFlagMarkBlue | kRecordFlagMarkRed)))
			continue;
		VRect rect = ConvertMacRectToVRect(object->GetWindowQDRect());
		if (rect.GetWidth() <= 1 && rect.GetHeight() <= 1)
			rect = rect.Inset(-1, -1);
		const VColor color = { uint8_t((flags & kRecordFlagMarkRed) ? 255 : 0), 0, uint8_t((flags & kRecordFlagMarkBlue) ? 255 : 0), 255 };
		inContext->SetFillColor(color);
		inContext->SetLineColor(color);
		inContext->SetLineWidth(1);
		if (!area.Intersection(rect).IsEmpty()) {
			inContext->FillRect(rect);
			continue;
		}
		// Toward the object: a line on the rectangle's edge nearest to it.
		if (flags & kRecordFlagMarkBlue) {
			const double y = (rect.fTop >= area.fBottom ? area.fBottom - 1 : area.fTop) + 0.5;
			inContext->DrawLine({ rect.fLeft, y }, { rect.fRight, y });
		} else {
			const double x = (rect.fLeft >= area.fRight ? area.fRight - 1 : area.fLeft) + 0.5;
			inContext->DrawLine({ x, rect.fTop }, { x, rect.fBottom });
		}
	}
	inContext->RestoreState();
}

void VFormContext::ClearObjectMarks(bool inEntering)
{
	for (VFormObject* object : GetCurrentObjects())
		if (RecordHeader* header = GetRecordHeader(object->GetDescription()))
			header->fFlags = uint8_t(header->fFlags & ~(kRecordFlagMarkBlue | kRecordFlagMarkRed));
	fMarkNesting += inEntering ? 1 : -1;
}

void VFormContext::BeginDrawingContext(VGraphicContext* inContext)
{
	fDrawingContext = inContext;
	if (fDrawingContext)
		fDrawingContext->SaveState();
}

void VFormContext::EndDrawingContext()
{
	if (fDrawingContext)
		fDrawingContext->RestoreState();
	fDrawingContext = nullptr;
}

VGraphicContext* VFormContext::GetSetDrawingContext() const { return fDrawingContext; }

std::unique_ptr<VGraphicContext> CreateMetricsContext(const VFormContext&)
{
	bool software = true;
	return VGraphicContext::CreateForComputingMetrics(CanUseD2D(&software) ? 0 : 4);
}

VGraphicContext* VFormContext::GetDrawingContext(std::unique_ptr<VGraphicContext>& outMade) const
{
	outMade.reset();
	if (fDrawingContext)
		return fDrawingContext;
	outMade = CreateMetricsContext(*this);
	return outMade.get();
}

std::unique_ptr<VPicture> VFormContext::GetPictureUnlessDrawing()
{
	if (fDrawingContext || !fSaisierec)
		return nullptr;
	return fSaisierec->GetFormPicture();
}

bool VFormContext::ClipGraphicContext(VGraphicContext* inContext, const VRegion& inRegion)
{
	if (!inContext)
		return false;
	inContext->SaveState();
	inContext->ClipRegion(inRegion);
	return true;
}

void VFormContext::RestoreGraphicContextClip(VGraphicContext* inContext)
{
	if (inContext)
		inContext->RestoreState();
}

void VFormContext::AdjustContextWindowDisableCount(bool inRemove) { fWindowDisableCount += inRemove ? -1 : 1; }
