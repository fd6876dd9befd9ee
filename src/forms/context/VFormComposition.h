#pragma once

// The drawing composition of a form on screen: it routes the form's first pass through the
// back buffer of the form's window, erases the background there through the form's painter,
// keeps plug-in areas fresh in it and follows the user's live moving and resizing of the
// window. Direct2D has no counterpart on this platform (CanUseD2D answers false), so no
// Direct2D section ever opens and every draw stays on the plain graphic context.

#include "resources/MacGeometry.h"

#include <cstdint>
#include <memory>

namespace ulmo {
class VGraphicContext;
class VImageGraphicContext;
class VRegion;
class VWindow;
} // namespace ulmo
class VFormContext;

class VFormComposition {
public:
	// The context is kept only when it has a window (its view).
	VFormComposition(VFormContext* inContext, bool inUseBackBuffer);
	~VFormComposition();
	VFormComposition(const VFormComposition&) = delete;
	VFormComposition& operator=(const VFormComposition&) = delete;

	// The constructor's settings again.
	void Reset(VFormContext* inContext, bool inUseBackBuffer);
	VFormContext* GetContext() const { return fContext; }
	bool UsesBackBuffer() const { return fUseBackBuffer; }
	void SetUseBackBuffer(bool inUse);
	ulmo::VGraphicContext* GetGraphicContext() const { return fGraphicContext; }
	void SetGraphicContext(ulmo::VGraphicContext* inContext) { fGraphicContext = inContext; }

	// Opens a back-buffer draw clipped to the region: the graphic context becomes the back
	// buffer's until EndDraw. Whether the form should be drawn.
	bool BeginDraw(const ulmo::VRegion& inRegion);
	void EndDraw();
	// The form's background in the rectangle (window coordinates): into the back buffer when
	// it is used and the window did not change during a live resize, else straight into the
	// graphic context.
	void EraseBackground(const MacRect& inRect, bool inUseBuffer);
	void InvalidateBufferRect(const MacRect& inRect);
	void InvalidateBufferRegion(const ulmo::VRegion& inRegion);

	// Direct2D sections: they nest; with no Direct2D here none opens.
	void BeginD2D(ulmo::VGraphicContext*& ioContext, const MacRect& inBounds);
	int32_t EndD2D(ulmo::VGraphicContext*& outContext);
	void BeginD2DIfBuffered(ulmo::VGraphicContext*& ioContext, const MacRect& inBounds);
	int32_t EndD2DIfBuffered(ulmo::VGraphicContext*& outContext);
	int32_t GetD2DNesting() const { return fD2DNesting; }

	// Act on the graphic context like the form's clip routines.
	void ClipToRegion(const ulmo::VRegion& inRegion);
	void RestoreClip();

	// Live resize: the window server's enter-size-move, size-move and exit-size-move notices.
	void BeginLiveResize();
	void NoteLiveResizeChange();
	void EndLiveResize();
	bool IsLiveResizing() const { return fLiveResize; }
	bool HasLiveResizeChanged() const { return fLiveResizeChanged; }

	// Counters of the test probes: back-buffer erases and direct erases.
	int32_t GetBufferErases() const { return fBufferErases; }
	int32_t GetDirectErases() const { return fDirectErases; }

private:
	ulmo::VWindow* GetView() const;
	// The form's painter fills the rectangle of the context.
	void DrawFormBackground(ulmo::VGraphicContext& inContext, const MacRect& inRect) const;

	VFormContext* fContext = nullptr;
	ulmo::VGraphicContext* fGraphicContext = nullptr;
	bool fUseBackBuffer = false;
	ulmo::VGraphicContext* fSavedContext = nullptr;
	std::unique_ptr<ulmo::VImageGraphicContext> fBufferContext; // made when the given context is not the buffer's
	bool fBufferOpen = false;
	bool fLiveResize = false;
	bool fLiveResizeChanged = false;
	int32_t fD2DNesting = 0;
	ulmo::VGraphicContext* fD2DContext = nullptr;
	ulmo::VGraphicContext* fGDIContext = nullptr;
	int32_t fBufferErases = 0;
	int32_t fDirectErases = 0;
	int32_t fClipDepth = 0;
};

// Whether Direct2D may draw: the application's drawing-engine setting must allow it and
// Direct2D must exist, which it never does here. The software flag is left as it is.
bool CanUseD2D(bool* ioSoftware);

// The form's background: a plain area drawn with the form's painter (the screen painter).
void DrawFormBackgroundArea(ulmo::VGraphicContext& inContext, const MacRect& inRect);
