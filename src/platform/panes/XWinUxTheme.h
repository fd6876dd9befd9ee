#pragma once

// Visual styles of the desktop: whether the application is themed and the themed drawing of
// control parts, a class at a time. On Linux there are no visual styles: IsAppThemed answers false and the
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

// The theme classes a wrapper opens (the visual styles' class names in GetUxThemeClassName).
enum eUxThemeName : sLONG {
	eUxThemeButton,
	eUxThemeToolbar,
	eUxThemeHeader,
	eUxThemeTab,
	eUxThemeScrollBar,
	eUxThemeTrackBar,
	eUxThemeProgress,
	eUxThemeEdit,
	eUxThemeComboBox,
	eUxThemeWindow,
	eUxThemeTreeView,
	eUxThemeExplorerBar,
	eUxThemeSpin,
	eUxThemeTextStyle,
	eUxThemeTaskDialog
};

// "BUTTON", "TOOLBAR" ...; "" for a value outside the list.
const char* GetUxThemeClassName(eUxThemeName inName);

// Open one class, then draw and measure its parts; opening another closes it. Without a
// theme the calls answer false and change nothing (the painters send the calls that follow an
// Open that failed to such a theme).
class XWinUxTheme {
public:
	virtual ~XWinUxTheme() = default;

	virtual bool IsAppThemed() const { return false; }
	// Whether backgrounds can be drawn with options (the content left out).
	virtual bool CanUseBackgroundEx() const { return false; }
	// The id of the running visual style; 0 for none.
	virtual sLONG GetThemeNameID() const { return 0; }

	bool Open(eUxThemeName inName)
	{
		fOpenName = inName;
		fOpen = OpenClass(inName);
		return fOpen;
	}
	void Close() { fOpen = false; }
	bool IsOpen() const { return fOpen; }
	eUxThemeName GetOpenName() const { return fOpenName; }

	// Draws a part of the open class in a state; false when nothing could be drawn.
	virtual bool DrawBackground(VGraphicContext&, sLONG /*inPart*/, sLONG /*inState*/, const VRect& /*inRect*/) { return false; }
	// A classic edge (VWinClassicKit's edge and side flags) in the part's colours.
	virtual bool DrawEdge(VGraphicContext&, sLONG /*inPart*/, sLONG /*inState*/, const VRect& /*inRect*/, uLONG /*inEdge*/, uLONG /*inFlags*/) { return false; }
	// The part's natural size; false when the theme has none.
	virtual bool GetPartSize(sLONG /*inPart*/, sLONG /*inState*/, VRect& /*outSize*/) { return false; }

	// The part's content area inside a rectangle; false (and the rectangle as given) without a theme.
	virtual bool GetBackgroundContentRect(sLONG /*inPart*/, sLONG /*inState*/, const VRect& inRect, VRect& outContent)
	{
		outContent = inRect;
		return false;
	}
	// A colour property of the part (text 3803, border 3801 ...); false when it has none.
	virtual bool GetColor(sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, VColor& /*outColor*/) { return false; }
	// An integer property (chunk size 2411, space size 2412 ...).
	virtual bool GetInt(sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, sLONG& /*outValue*/) { return false; }
	// Margins (content margins 3602): left, right, top, bottom.
	virtual bool GetMargins(sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, sLONG (&/*outMargins*/)[4]) { return false; }

	// A font property of the part (font 210); false when it has none.
	virtual bool GetFont(sLONG /*inPart*/, sLONG /*inState*/, sLONG /*inProperty*/, XWinThemeFont& /*outFont*/) { return false; }
	// A system font (the message-box font 805); needs no open class.
	virtual bool GetSysFont(sLONG /*inProperty*/, XWinThemeFont& /*outFont*/) { return false; }

	// The theme of the process: the system's unless a test installed another.
	static XWinUxTheme& Get();
	// Null gives the system's back.
	static void Install(XWinUxTheme* inTheme);

protected:
	// Whether the class can be drawn: only with visual styles.
	virtual bool OpenClass(eUxThemeName) { return IsAppThemed(); }

private:
	eUxThemeName fOpenName = eUxThemeButton;
	bool fOpen = false;
};

} // namespace ulmo
