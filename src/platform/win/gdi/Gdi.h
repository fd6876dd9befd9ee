#pragma once

// The GDI calls the older toolkit's painters make, over our own drawing. A device context
// (HDC) draws on a VGraphicContext (a window's back buffer, a printer page) or on the bitmap
// selected into it (memory DCs with DIB sections); any DC can also log each call it receives as
// one JSON line, and a recording DC only logs. Coordinates are logical units mapped to device
// pixels by the window and viewport origins (MM_TEXT); clip regions are in device pixels.
// Raster operations act on pixels of image targets and draw as copies on vector ones. Objects
// (pens, brushes, fonts, regions, bitmaps, palettes) are heap objects deleted by DeleteObject;
// stock objects are never deleted. Failures return 0 or null and set the last error code.

#include "platform/base/VTypes.h"
#include "platform/base/VRefCountable.h"
#include "platform/paint/VRegion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VGraphicContext;
class VImage;
}

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using COLORREF = uint32_t;

struct POINT {
	LONG x = 0;
	LONG y = 0;
};
struct SIZE {
	LONG cx = 0;
	LONG cy = 0;
};
struct RECT {
	LONG left = 0;
	LONG top = 0;
	LONG right = 0;
	LONG bottom = 0;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Object kinds, as GetObjectType answers them.
enum : DWORD { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_MEMDC = 10 };

struct GdiObject {
	explicit GdiObject(DWORD inType);
	virtual ~GdiObject() = default;
	GdiObject(const GdiObject&) = delete;
	GdiObject& operator=(const GdiObject&) = delete;
	const DWORD fType;
	const uint32_t fSerial; // names the object in call logs
	bool fStock = false;
	int32_t fSelections = 0; // DC states (current or saved) holding it: it cannot be deleted meanwhile
};

// Pens: the style's low bits, end caps and joins, geometric or cosmetic.
enum : DWORD {
	PS_SOLID = 0, PS_NULL = 5, PS_INSIDEFRAME = 6,
	PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200,
	PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
	PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000,
	PS_STYLE_MASK = 0xF, PS_ENDCAP_MASK = 0xF00, PS_JOIN_MASK = 0xF000,
};
// Brush styles and hatches.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : LONG { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };

struct LOGBRUSH {
	UINT lbStyle = BS_SOLID;
	COLORREF lbColor = 0;
	uintptr_t lbHatch = 0; // the hatch, or the HBITMAP of a pattern
};

struct GdiBitmap;
struct GdiPen : GdiObject {
	GdiPen() : GdiObject(OBJ_PEN) {}
	DWORD fStyle = PS_SOLID;
	LONG fWidth = 0;
	LOGBRUSH fBrush;
	std::array<uint8_t, 8> fPatternRows {}; // a pattern pen's bitmap rows, set bits drawn in the colour
};
struct GdiBrush : GdiObject {
	GdiBrush() : GdiObject(OBJ_BRUSH) {}
	UINT fStyle = BS_SOLID;
	COLORREF fColor = 0;
	LONG fHatch = 0;
	std::array<uint8_t, 8> fRows {}; // a pattern brush's bitmap rows: 0 bits paint the text colour
};
struct GdiFont : GdiObject {
	GdiFont() : GdiObject(OBJ_FONT) {}
	std::u16string fFace;
	LONG fHeight = 0;
	LONG fWeight = 400;
	bool fItalic = false;
	bool fUnderline = false;
	LONG fEscapement = 0; // tenths of a degree, counter-clockwise: the baseline's angle
};
struct GdiRegion : GdiObject {
	GdiRegion() : GdiObject(OBJ_REGION) {}
	ulmo::VRegion fArea;
};
struct GdiBitmap : GdiObject {
	GdiBitmap();
	~GdiBitmap() override;
	ulmo::VRefPtr<ulmo::VImage> fImage; // ARGB32 whatever the depth asked for
	WORD fBitsPixel = 32;
	std::array<uint8_t, 8> fMonoRows {}; // an 8 x 8 one-bit bitmap's rows, for pattern brushes
};
struct GdiPalette : GdiObject {
	GdiPalette() : GdiObject(OBJ_PAL) {}
};

class GdiDC;
using HDC = GdiDC*;
using HGDIOBJ = GdiObject*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HFONT = GdiFont*;
using HRGN = GdiRegion*;
using HBITMAP = GdiBitmap*;
using HPALETTE = GdiPalette*;

// --- Errors
// Last error codes the calls set.
inline constexpr DWORD kGdiErrorNotSupported = 2;
inline constexpr DWORD kGdiErrorInvalidHandle = 6;
inline constexpr DWORD kGdiErrorNotEnoughMemory = 8;
inline constexpr DWORD kGdiErrorInvalidParameter = 87;
DWORD GetLastError();
void SetLastError(DWORD inError);

// --- Objects
enum : LONG {
	WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
	WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13, DEFAULT_PALETTE = 15, DEFAULT_GUI_FONT = 17,
};
inline constexpr LONG kStockCount = DEFAULT_GUI_FONT + 1;
HGDIOBJ GetStockObject(LONG inKind);
// Refused (0) for an object a DC holds.
BOOL DeleteObject(HGDIOBJ inObject);
DWORD GetObjectType(HGDIOBJ inObject);
HPEN ExtCreatePen(DWORD inStyle, DWORD inWidth, const LOGBRUSH* inBrush, DWORD inStyleCount, const DWORD* inStyles);
HPEN CreatePen(LONG inStyle, LONG inWidth, COLORREF inColor);
HBRUSH CreateSolidBrush(COLORREF inColor);
HBRUSH CreateHatchBrush(LONG inHatch, COLORREF inColor);
HBRUSH CreatePatternBrush(HBITMAP inBitmap);
// A one-bit bitmap of rows padded to 16 bits (the only depth brushes are made of).
HBITMAP CreateBitmap(LONG inWidth, LONG inHeight, UINT inPlanes, UINT inBitsPixel, const void* inBits);
HBITMAP CreateCompatibleBitmap(HDC inDC, LONG inWidth, LONG inHeight);
struct BITMAPINFOHEADER {
	DWORD biSize = 40;
	LONG biWidth = 0;
	LONG biHeight = 0; // negative: rows top-down
	WORD biPlanes = 1;
	WORD biBitCount = 32;
	DWORD biCompression = 0;
	DWORD biSizeImage = 0;
	LONG biXPelsPerMeter = 0;
	LONG biYPelsPerMeter = 0;
	DWORD biClrUsed = 0;
	DWORD biClrImportant = 0;
};
struct RGBQUAD {
	BYTE rgbBlue = 0;
	BYTE rgbGreen = 0;
	BYTE rgbRed = 0;
	BYTE rgbReserved = 0;
};
struct BITMAPINFO {
	BITMAPINFOHEADER bmiHeader;
	RGBQUAD bmiColors[1];
};
enum : UINT { BI_RGB = 0, DIB_RGB_COLORS = 0 };
// The pixels are ARGB32 rows (the stride of the image) whatever the depth asked for: the depth
// is kept for BITSPIXEL. Null for a size of 0 or beyond the images' limits.
HBITMAP CreateDIBSection(HDC inDC, const BITMAPINFO* inInfo, UINT inUsage, void** outBits);
HFONT CreateFontW(LONG inHeight, LONG inWeight, bool inItalic, bool inUnderline, const char16_t* inFace, LONG inEscapement = 0);

// --- Regions
enum : LONG { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : LONG { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : LONG { ALTERNATE = 1, WINDING = 2 };
HRGN CreateRectRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
HRGN CreateRectRgnIndirect(const RECT* inRect);
HRGN CreateEllipticRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
HRGN CreateRoundRectRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom, LONG inWidth, LONG inHeight);
HRGN CreatePolygonRgn(const POINT* inPoints, LONG inCount, LONG inFillMode);
LONG CombineRgn(HRGN ioDest, HRGN inSource1, HRGN inSource2, LONG inMode);
LONG OffsetRgn(HRGN ioRegion, LONG inDX, LONG inDY);
LONG GetRgnBox(HRGN inRegion, RECT* outBox);
BOOL PtInRegion(HRGN inRegion, LONG inX, LONG inY);
BOOL RectInRegion(HRGN inRegion, const RECT* inRect);
BOOL EqualRgn(HRGN inA, HRGN inB);
// The region's rectangles as a RGNDATA block: a 32-byte header (dwSize 32, iType 1, nCount,
// nRgnSize, rcBound) then nCount RECTs. With no buffer or one too small, the size it needs.
DWORD GetRegionData(HRGN inRegion, DWORD inCount, void* outData);
// Null when the header's counts do not match the bytes given.
HRGN ExtCreateRegion(const void* inTransform, DWORD inCount, const void* inData);

// --- Device contexts
HDC CreateCompatibleDC(HDC inDC);
// A DC drawing on the context (the caller keeps it alive), of a size in pixels and a resolution.
HDC CreateDCOverContext(ulmo::VGraphicContext& inContext, LONG inWidth, LONG inHeight, LONG inDPI, bool inPrinter);
// A DC that draws nothing and logs every call.
HDC CreateRecordingDC(LONG inWidth, LONG inHeight);
BOOL DeleteDC(HDC inDC);
// Every call the DC receives from now on, one JSON object a line: {"call":NAME,"args":[...]}.
void StartCallLog(HDC inDC);
const std::vector<std::string>& GetCallLog(HDC inDC);
HGDIOBJ SelectObject(HDC inDC, HGDIOBJ inObject);
HGDIOBJ GetCurrentObject(HDC inDC, DWORD inType);
LONG SaveDC(HDC inDC);
BOOL RestoreDC(HDC inDC, LONG inSaved);
BOOL GdiFlush();

enum : LONG { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, LOGPIXELSX = 88, LOGPIXELSY = 90, TECHNOLOGY = 2 };
enum : LONG { DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };
LONG GetDeviceCaps(HDC inDC, LONG inIndex);

// Modes and colours
enum : LONG { R2_BLACK = 1, R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_NOTCOPYPEN, R2_MASKPENNOT, R2_NOT, R2_XORPEN, R2_NOTMASKPEN, R2_MASKPEN, R2_NOTXORPEN, R2_NOP, R2_MERGENOTPEN, R2_COPYPEN, R2_MERGEPENNOT, R2_MERGEPEN, R2_WHITE };
enum : LONG { TRANSPARENT = 1, OPAQUE = 2 };
enum : UINT { TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BASELINE = 24 };
UINT GetTextAlign(HDC inDC);
LONG SetROP2(HDC inDC, LONG inMode);
LONG GetROP2(HDC inDC);
LONG SetBkMode(HDC inDC, LONG inMode);
COLORREF SetBkColor(HDC inDC, COLORREF inColor);
COLORREF GetBkColor(HDC inDC);
COLORREF SetTextColor(HDC inDC, COLORREF inColor);
COLORREF GetTextColor(HDC inDC);
UINT SetTextAlign(HDC inDC, UINT inAlign);

// Coordinates
BOOL SetViewportOrgEx(HDC inDC, LONG inX, LONG inY, POINT* outOld);
BOOL GetViewportOrgEx(HDC inDC, POINT* outOrigin);
BOOL SetWindowOrgEx(HDC inDC, LONG inX, LONG inY, POINT* outOld);
BOOL MoveToEx(HDC inDC, LONG inX, LONG inY, POINT* outOld);

// Clipping (device pixels for regions, logical units for rectangles)
LONG SelectClipRgn(HDC inDC, HRGN inRegion);
LONG ExtSelectClipRgn(HDC inDC, HRGN inRegion, LONG inMode);
LONG IntersectClipRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
LONG ExcludeClipRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
// 1 with the clip copied into the region, 0 when the DC has none, -1 on error.
LONG GetClipRgn(HDC inDC, HRGN ioRegion);
BOOL RectVisible(HDC inDC, const RECT* inRect);

// Drawing
BOOL Rectangle(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
BOOL Ellipse(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom);
BOOL RoundRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom, LONG inWidth, LONG inHeight);
BOOL Polygon(HDC inDC, const POINT* inPoints, LONG inCount);
BOOL LineTo(HDC inDC, LONG inX, LONG inY);
BOOL BeginPath(HDC inDC);
BOOL EndPath(HDC inDC);
BOOL StrokePath(HDC inDC);
BOOL PaintRgn(HDC inDC, HRGN inRegion);
BOOL FillRgn(HDC inDC, HRGN inRegion, HBRUSH inBrush);
BOOL FrameRgn(HDC inDC, HRGN inRegion, HBRUSH inBrush, LONG inWidth, LONG inHeight);
BOOL InvertRgn(HDC inDC, HRGN inRegion);
BOOL InvertRect(HDC inDC, const RECT* inRect);
COLORREF SetPixel(HDC inDC, LONG inX, LONG inY, COLORREF inColor);
COLORREF GetPixel(HDC inDC, LONG inX, LONG inY);
// Fills with the selected brush the area of pixels connected to the point (left, right, up,
// down, within the clip): those of the colour (FLOODFILLSURFACE) or those up to a border of it
// (FLOODFILLBORDER). False when the point is not such a pixel, or on a DC without pixels of
// its own (a printer page, a metafile), which cannot be flooded.
enum : UINT { FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1 };
BOOL ExtFloodFill(HDC inDC, LONG inX, LONG inY, COLORREF inColor, UINT inType);

// Text, in the selected font (Pango at the DC's resolution, the font's height in pixels): at
// (x, y) or, with TA_UPDATECP, at the current position, which then advances; y is the
// baseline with TA_BASELINE, the top otherwise. Advances, when given, place each character.
enum : UINT { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
struct TEXTMETRICW {
	LONG tmHeight = 0;
	LONG tmAscent = 0;
	LONG tmDescent = 0;
	LONG tmInternalLeading = 0;
	LONG tmExternalLeading = 0;
	LONG tmAveCharWidth = 0;
	BYTE tmPitchAndFamily = 0;
	BYTE tmCharSet = 0;
};
enum : BYTE { TMPF_TRUETYPE = 4 };
BOOL ExtTextOutW(HDC inDC, LONG inX, LONG inY, UINT inOptions, const RECT* inClip, const char16_t* inText, UINT inCount, const LONG* inAdvances);
BOOL TextOutW(HDC inDC, LONG inX, LONG inY, const char16_t* inText, LONG inCount);
BOOL GetTextExtentPoint32W(HDC inDC, const char16_t* inText, LONG inCount, SIZE* outSize);
// How many characters fit in the extent, and the extent of each prefix.
BOOL GetTextExtentExPointW(HDC inDC, const char16_t* inText, LONG inCount, LONG inMaxExtent, LONG* outFit, LONG* outExtents, SIZE* outSize);
BOOL GetTextMetricsW(HDC inDC, TEXTMETRICW* outMetrics);
// Formatted text in a rectangle: lines broken at CR, LF and CR LF and, with DT_WORDBREAK, at
// spaces to fit the width; placed left, centred or right (DT_CENTER, DT_RIGHT), clipped to
// the rectangle unless DT_NOCLIP. With DT_CALCRECT nothing is drawn and the rectangle's
// right and bottom become the text's extent. A rotated font (escapement) lays the lines out
// as usual and turns them about the rectangle's top left. Answers the text's height.
enum : UINT { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000 };
LONG DrawTextExW(HDC inDC, const char16_t* inText, LONG inCount, RECT* ioRect, UINT inFormat, void* inParams);
BOOL GetCurrentPositionEx(HDC inDC, POINT* outPosition);

// Copies between DCs, the source a memory DC: scaled to the destination (nearest pixel),
// combined with the destination by the raster operation on image targets (drawn as copies on
// vector ones), within the destination's clip. TransparentBlt leaves the pixels under the
// source's key colour as they were.
enum : DWORD {
	SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, MERGEPAINT = 0x00BB0226, SRCINVERT = 0x00660046,
	SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
};
BOOL BitBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, DWORD inROP);
BOOL StretchBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, DWORD inROP);
BOOL TransparentBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, COLORREF inKey);
// AlphaBlend's blend: AC_SRC_OVER with a constant alpha (255 the source alone); with
// AC_SRC_ALPHA the source pixels' own alpha is multiplied in as well.
enum : BYTE { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
struct BLENDFUNCTION {
	BYTE BlendOp = AC_SRC_OVER;
	BYTE BlendFlags = 0;
	BYTE SourceConstantAlpha = 255;
	BYTE AlphaFormat = 0;
};
BOOL AlphaBlend(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, BLENDFUNCTION inBlend);
enum : LONG { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
// The mode is kept and answered; copies always take the nearest pixel.
LONG SetStretchBltMode(HDC inDC, LONG inMode);
// A bitmap drawing on an image of the caller's (retained).
HBITMAP CreateBitmapOverImage(ulmo::VImage& inImage);

// The image a memory DC draws on (its selected bitmap's), or null.
ulmo::VImage* GetDCImage(HDC inDC);
