#pragma once

// Visual styles of the desktop: whether the application is themed and the themed drawing of
// control parts. On Linux there are no visual styles: IsAppThemed answers false and the
// drawing calls do nothing, so painters keep their classic look.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VRect.h"

namespace ulmo {

class VGraphicContext;

// A theme font as the desktop describes it: the height in device pixels (negative for the
// character height), the weight (400 normal, 700 bold) and the slant.
struct XWinThemeFont {
	VString fFace;
	sLONG fHeight = 0;
	sLONG fWeight = 400;
	bool fItalic = false;
};

class XWinUxTheme {
public:
	virtual ~XWinUxTheme() = default;

	virtual bool IsAppThemed() const { return false; }
	// Whether backgrounds can be drawn with options (the content left out).
	virtual bool CanUseBackgroundEx() const { return false; }
	// The id of the running visual style; 0 for none.
	virtual sLONG GetThemeNameID() const { return 0; }
	// Draws a part of a control class in a state; false when nothing could be drawn.
	virtual bool DrawThemeBackground(VGraphicContext&, const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, const VRect& /*inRect*/) { return false; }
	// A classic edge (VWinClassicKit's edge and side flags) in the part's colours.
	virtual bool DrawThemeEdge(VGraphicContext&, const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, const VRect& /*inRect*/, uLONG /*inEdge*/, uLONG /*inFlags*/) { return false; }
	// The part's natural size; false when the theme has none.
	virtual bool GetThemePartSize(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, VRect& /*outSize*/) { return false; }

	// The part's content area inside a rectangle; false (and the rectangle as given) without a theme.
	virtual bool GetThemeBackgroundContentRect(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, const VRect& inRect, VRect& outContent)
	{
		outContent = inRect;
		return false;
	}
	// A colour property of the part (text 3803, border 3801 ...); false when it has none.
	virtual bool GetThemeColor(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, VColor& /*outColor*/) { return false; }
	// An integer property (chunk size 2411, space size 2412 ...).
	virtual bool GetThemeInt(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, sLONG& /*outValue*/) { return false; }
	// Margins (content margins 3602): left, right, top, bottom.
	virtual bool GetThemeMargins(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, sLONG (&/*outMargins*/)[4]) { return false; }

	// A font property of the part (font 210); false when it has none.
	virtual bool GetThemeFont(const char* /*inClass*/, sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, XWinThemeFont& /*outFont*/) { return false; }
	// A system font (the message-box font 805).
	virtual bool GetSysFont(sLONG /*inProperty*/, XWinThemeFont& /*outFont*/) { return false; }

	// The theme of the process: the system's unless a test installed another.
	static XWinUxTheme& Get();
	// Null gives the system's back.
	static void Install(XWinUxTheme* inTheme);
};

} // namespace ulmo
