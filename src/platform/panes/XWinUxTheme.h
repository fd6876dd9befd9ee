#pragma once

// Visual styles of the desktop: whether the application is themed and the themed drawing of
// control parts. On Linux there are no visual styles: IsAppThemed answers false and the
// drawing calls do nothing, so painters keep their classic look.

#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

namespace ulmo {

class VGraphicContext;

class XWinUxTheme {
public:
	virtual ~XWinUxTheme() = default;

	virtual bool IsAppThemed() const { return false; }
	// Draws a part of a control class in a state; false when nothing could be drawn.
	virtual bool DrawThemeBackground(VGraphicContext&, const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, const VRect& /*inRect*/) { return false; }
	// The part's natural size; false when the theme has none.
	virtual bool GetThemePartSize(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, VRect& /*outSize*/) { return false; }

	// The part's content area inside a rectangle; false (and the rectangle as given) without a theme.
	virtual bool GetThemeBackgroundContentRect(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, const VRect& inRect, VRect& outContent)
	{
		outContent = inRect;
		return false;
	}

	// The theme of the process: the system's unless a test installed another.
	static XWinUxTheme& Get();
	// Null gives the system's back.
	static void Install(XWinUxTheme* inTheme);
};

} // namespace ulmo
