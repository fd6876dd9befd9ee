#pragma once

// The classic look's drawing calls, drawn on a graphic context pixel for pixel: every mark is
// a filled one-pixel-aligned rectangle, so nothing is anti-aliased and what the kit draws lands
// under the context's clip and transform like any other drawing. System colours come from a
// fixed table.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VRect.h"

namespace ulmo {

class VGraphicContext;

// System colour indexes.
inline constexpr sLONG COLOR_SCROLLBAR = 0;
inline constexpr sLONG COLOR_BACKGROUND = 1;
inline constexpr sLONG COLOR_ACTIVECAPTION = 2;
inline constexpr sLONG COLOR_INACTIVECAPTION = 3;
inline constexpr sLONG COLOR_MENU = 4;
inline constexpr sLONG COLOR_WINDOW = 5;
inline constexpr sLONG COLOR_WINDOWFRAME = 6;
inline constexpr sLONG COLOR_MENUTEXT = 7;
inline constexpr sLONG COLOR_WINDOWTEXT = 8;
inline constexpr sLONG COLOR_CAPTIONTEXT = 9;
inline constexpr sLONG COLOR_ACTIVEBORDER = 10;
inline constexpr sLONG COLOR_INACTIVEBORDER = 11;
inline constexpr sLONG COLOR_APPWORKSPACE = 12;
inline constexpr sLONG COLOR_HIGHLIGHT = 13;
inline constexpr sLONG COLOR_HIGHLIGHTTEXT = 14;
inline constexpr sLONG COLOR_BTNFACE = 15;
inline constexpr sLONG COLOR_BTNSHADOW = 16;
inline constexpr sLONG COLOR_GRAYTEXT = 17;
inline constexpr sLONG COLOR_BTNTEXT = 18;
inline constexpr sLONG COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr sLONG COLOR_BTNHIGHLIGHT = 20;
inline constexpr sLONG COLOR_3DDKSHADOW = 21;
inline constexpr sLONG COLOR_3DLIGHT = 22;
inline constexpr sLONG COLOR_INFOTEXT = 23;
inline constexpr sLONG COLOR_INFOBK = 24;
inline constexpr sLONG COLOR_HOTLIGHT = 26;
inline constexpr sLONG COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr sLONG COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr sLONG COLOR_MENUHILIGHT = 29;
inline constexpr sLONG COLOR_MENUBAR = 30;

// Frame control types and states.
inline constexpr uLONG DFC_CAPTION = 1;
inline constexpr uLONG DFC_MENU = 2;
inline constexpr uLONG DFC_SCROLL = 3;
inline constexpr uLONG DFC_BUTTON = 4;
inline constexpr uLONG DFC_POPUPMENU = 5;

inline constexpr uLONG DFCS_BUTTONCHECK = 0x0000;
inline constexpr uLONG DFCS_BUTTONRADIO = 0x0004;
inline constexpr uLONG DFCS_BUTTON3STATE = 0x0008;
inline constexpr uLONG DFCS_BUTTONPUSH = 0x0010;
inline constexpr uLONG DFCS_MENUARROW = 0x0000;
inline constexpr uLONG DFCS_MENUARROWDOWN = 0x0010;
inline constexpr uLONG DFCS_SCROLLUP = 0x0000;
inline constexpr uLONG DFCS_SCROLLDOWN = 0x0001;
inline constexpr uLONG DFCS_SCROLLLEFT = 0x0002;
inline constexpr uLONG DFCS_SCROLLRIGHT = 0x0003;
inline constexpr uLONG DFCS_SCROLLCOMBOBOX = 0x0005;

inline constexpr uLONG DFCS_INACTIVE = 0x0100;
inline constexpr uLONG DFCS_PUSHED = 0x0200;
inline constexpr uLONG DFCS_CHECKED = 0x0400;
inline constexpr uLONG DFCS_TRANSPARENT = 0x0800;
inline constexpr uLONG DFCS_FLAT = 0x4000;
inline constexpr uLONG DFCS_MONO = 0x8000;

// Edges and their sides.
inline constexpr uLONG BDR_RAISEDOUTER = 0x0001;
inline constexpr uLONG BDR_SUNKENOUTER = 0x0002;
inline constexpr uLONG BDR_RAISEDINNER = 0x0004;
inline constexpr uLONG BDR_SUNKENINNER = 0x0008;
inline constexpr uLONG EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr uLONG EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr uLONG EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr uLONG EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

inline constexpr uLONG BF_LEFT = 0x0001;
inline constexpr uLONG BF_TOP = 0x0002;
inline constexpr uLONG BF_RIGHT = 0x0004;
inline constexpr uLONG BF_BOTTOM = 0x0008;
inline constexpr uLONG BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr uLONG BF_MIDDLE = 0x0800;
inline constexpr uLONG BF_FLAT = 0x4000;

// System metrics indexes.
inline constexpr sLONG SM_CXVSCROLL = 2;
inline constexpr sLONG SM_CYHSCROLL = 3;
inline constexpr sLONG SM_CYVTHUMB = 9;
inline constexpr sLONG SM_CXHTHUMB = 10;
inline constexpr sLONG SM_CXEDGE = 45;
inline constexpr sLONG SM_CYEDGE = 46;
inline constexpr sLONG SM_CXFOCUSBORDER = 83;
inline constexpr sLONG SM_CYFOCUSBORDER = 84;

// DrawTextA formats.
inline constexpr uLONG DT_LEFT = 0x0;
inline constexpr uLONG DT_CENTER = 0x1;
inline constexpr uLONG DT_RIGHT = 0x2;
inline constexpr uLONG DT_VCENTER = 0x4;
inline constexpr uLONG DT_BOTTOM = 0x8;
inline constexpr uLONG DT_SINGLELINE = 0x20;

class VWinClassicKit {
public:
	// The fixed table; an unknown index gives black.
	static VColor GetSysColor(sLONG inIndex);
	// 0 for an unknown index.
	static sLONG GetSystemMetrics(sLONG inIndex);

	// Rectangles are rounded to whole pixels first; an empty one draws nothing.
	static void FillRect(VGraphicContext& inContext, const VRect& inRect, const VColor& inColor);
	// A one-pixel frame inside the rectangle.
	static void FrameRect(VGraphicContext& inContext, const VRect& inRect, const VColor& inColor);
	// Two-pixel edges (one per border named); BF_MIDDLE fills the inside with the face colour.
	static void DrawEdge(VGraphicContext& inContext, const VRect& inRect, uLONG inEdge, uLONG inFlags);
	// Buttons (push, 13 by 13 check and radio boxes), scroll arrows, combo box buttons and menu arrows.
	static void DrawFrameControl(VGraphicContext& inContext, const VRect& inRect, uLONG inType, uLONG inState);
	// Dotted black frame inside the rectangle: one pixel on, one off, from its top-left pixel.
	static void DrawFocusRect(VGraphicContext& inContext, const VRect& inRect);
	// Text in the context's font and text colour placed in the rectangle by the format: left,
	// centred or right; top, or (single line) centred or at the bottom. Whole-pixel positions.
	static void DrawTextA(VGraphicContext& inContext, const VString& inText, const VRect& inRect, uLONG inFormat);
};

} // namespace ulmo
