/*
 * Directs a form's drawing either to the graphic context it was given or through the window's back
 * buffer. BeginDraw swaps fGraphicContext for a context over the buffer and EndDraw puts the saved
 * one back, so buffered erases and clips between them land in the buffer. Without a form context
 * or a graphic context, BeginDraw and EndDraw switch nothing; Reset clears the graphic context, so
 * one must be set again before drawing. During a live resize that changed something, erases go
 * straight to the current graphic context.
 */
#include "forms/context/VFormComposition.h"

#include "forms/context/VFormContext.h"
#include "forms/editors/FormEditorRoutines.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"
#include "resources/MacGeometry.h"

using namespace ulmo;

void DrawFormBackgroundArea(VGraphicContext& inContext, const MacRect& inRect) { DrawWidgetArea(inContext, inRect, nullptr, nullptr); }

bool CanUseD2D(bool*)
{
	// The drawing-engine setting may ask for Direct2D (1 or 3), but it is never available.
	return false;
}

VFormComposition::VFormComposition(VFormContext* inContext, bool inUseBackBuffer) { Reset(inContext, inUseBackBuffer); }

VFormComposition::~VFormComposition()
{
	fBufferContext.reset();
}

void VFormComposition::Reset(VFormContext* inContext, bool inUseBackBuffer)
{
	fBufferContext.reset();
	// A context without a window counts as none: GetView then answers null and the back buffer
	// stays off.
	fContext = inContext && inContext->GetWindow() ? inContext : nullptr;
	fUseBackBuffer = fContext && inUseBackBuffer;
	fGraphicContext = nullptr;
	fSavedContext = nullptr;
	fLiveResize = false;
	fLiveResizeChanged = false;
	fD2DNesting = 0;
	fD2DContext = nullptr;
	fGDIContext = nullptr;
	fClipDepth = 0;
}

VWindow* VFormComposition::GetView() const { return fContext ? fContext->GetWindow() : nullptr; }

void VFormComposition::SetUseBackBuffer(bool inUse)
{
	if (!fContext)
		inUse = false;
	if (!inUse && fUseBackBuffer)
		fBufferContext.reset();
	fUseBackBuffer = inUse;
}

bool VFormComposition::BeginDraw(const VRegion& inRegion)
{
	// True here means only that the caller may go on: nothing was switched, and EndDraw stops at
	// the same test.
	if (!fContext || !fGraphicContext)
		return true;
	VWindow* view = GetView();
	if (!fUseBackBuffer || !view) {
		// A null saved context tells EndDraw that there is nothing to undo.
		fSavedContext = nullptr;
		return true;
	}
	fSavedContext = fGraphicContext;
	// Plug-in areas draw themselves: what the buffer holds of them is stale.
	VRegion plugins;
	if (fContext->GetPluginAreasRegion(plugins, true, false))
		view->Invalidate(plugins);
	// A context that already draws into the back buffer serves; else one is made over it.
	auto* given = dynamic_cast<VImageGraphicContext*>(fGraphicContext);
	VGraphicContext* buffer = nullptr;
	// Compared by address: only a context over this window's own back buffer is reused.
	if (given && &given->GetImage() == &view->GetBackBuffer())
		buffer = given;
	else {
		fBufferContext = view->NewContentContext();
		buffer = fBufferContext.get();
	}
	// Paired with RestoreState in EndDraw, so a reused context gets its former clip back.
	buffer->SaveState();
	buffer->ClipRegion(inRegion);
	fGraphicContext = buffer;
	fBufferOpen = true;
	return true;
}

void VFormComposition::EndDraw()
{
	if (!fContext || !fGraphicContext || !fSavedContext)
		return;
	if (fBufferOpen) {
		// Must run before the reset below, because the current context may be the one
		// fBufferContext owns.
		fGraphicContext->RestoreState();
		fBufferOpen = false;
	}
	fBufferContext.reset();
	fGraphicContext = fSavedContext;
	fSavedContext = nullptr;
}

void VFormComposition::DrawFormBackground(VGraphicContext& inContext, const MacRect& inRect) const { DrawFormBackgroundArea(inContext, inRect); }

void VFormComposition::EraseBackground(const MacRect& inRect, bool inUseBuffer)
{
	if (!fContext || !fGraphicContext)
		return;
	VWindow* view = GetView();
	if (fUseBackBuffer && inUseBuffer && view && !(fLiveResize && fLiveResizeChanged)) {
		++fBufferErases;
		// An open buffer is already the current context; otherwise a context over the buffer is
		// made for this one erase.
		if (fBufferOpen)
			DrawFormBackground(*fGraphicContext, inRect);
		else {
			std::unique_ptr<VImageGraphicContext> buffer = view->NewContentContext();
			DrawFormBackground(*buffer, inRect);
		}
		return;
	}
	++fDirectErases;
	DrawFormBackground(*fGraphicContext, inRect);
}

void VFormComposition::InvalidateBufferRect(const MacRect& inRect)
{
	if (VWindow* view = GetView(); view && fUseBackBuffer)
		view->Invalidate(VRegion(ConvertMacRectToVRect(inRect)));
}

void VFormComposition::InvalidateBufferRegion(const VRegion& inRegion)
{
	// The bounding box is marked, not the exact shape: two 10 by 10 squares at opposite corners of
	// a 100 by 100 area mark all of it.
	if (VWindow* view = GetView(); view && fUseBackBuffer && !inRegion.IsEmpty())
		view->Invalidate(VRegion(inRegion.GetBounds()));
}

void VFormComposition::BeginD2D(VGraphicContext*& ioContext, const MacRect&)
{
	if (!fContext || !fGraphicContext)
		return;
	// Inside an open section only the depth grows; ioContext is left as it is.
	if (fD2DNesting > 0) {
		++fD2DNesting;
		return;
	}
	if (!ioContext || !GetView() || !CanUseD2D(nullptr))
		return;
	// A Direct2D context would be made over the bounds here; there is none to make, so the
	// drawing stays on the plain context and no section opens.
}

int32_t VFormComposition::EndD2D(VGraphicContext*& outContext)
{
	if (!fContext || !fGraphicContext || fD2DNesting == 0)
		return 0;
	// Only the outermost end hands the plain context back: from depth 2 the first call answers 0
	// and the second 1.
	if (--fD2DNesting > 0)
		return 0;
	fGraphicContext = fGDIContext;
	outContext = fGDIContext;
	fD2DContext = nullptr;
	fGDIContext = nullptr;
	return 1;
}

void VFormComposition::BeginD2DIfBuffered(VGraphicContext*& ioContext, const MacRect& inBounds)
{
	// The flag is read again by EndD2DIfBuffered, so it must not change between the two calls.
	if (fUseBackBuffer)
		BeginD2D(ioContext, inBounds);
}

int32_t VFormComposition::EndD2DIfBuffered(VGraphicContext*& outContext) { return fUseBackBuffer ? EndD2D(outContext) : 0; }

// Clips nest, and must be closed before EndDraw switches the graphic context, since the state is
// saved on the current one.
void VFormComposition::ClipToRegion(const VRegion& inRegion)
{
	if (!fGraphicContext)
		return;
	fGraphicContext->SaveState();
	fGraphicContext->ClipRegion(inRegion);
	++fClipDepth;
}

void VFormComposition::RestoreClip()
{
	// The depth check keeps an extra call from popping a state that ClipToRegion did not save.
	if (!fGraphicContext || fClipDepth == 0)
		return;
	fGraphicContext->RestoreState();
	--fClipDepth;
}

void VFormComposition::BeginLiveResize()
{
	fLiveResize = true;
	fLiveResizeChanged = false;
}

void VFormComposition::NoteLiveResizeChange()
{
	if (fLiveResize)
		fLiveResizeChanged = true;
}

void VFormComposition::EndLiveResize()
{
	// Copied first because both flags are cleared before the window is invalidated; a resize
	// without a noted change invalidates nothing.
	const bool changed = fLiveResizeChanged;
	fLiveResize = false;
	fLiveResizeChanged = false;
	if (changed)
		if (VWindow* view = GetView())
			view->InvalidateContent();
}
