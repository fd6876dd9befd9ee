#pragma once

// Painters: the older toolkit draws through one of these on a GDI device context, with
// QuickDraw-style state: pen, fill, background and text colours with 8 x 8 patterns, pen
// modes, a drawing origin with its stack, zoom and scale, a stack of clip regions and a look.
// Setting an attribute only stores it and marks what must be rebuilt; pens and brushes are
// made when a drawing needs them, selected around the one GDI call and deselected after. A
// painter owns the GDI objects it makes, never the DC it is given, which it hands back with
// its own objects, colours, alignment and origin.
//
// Sections: construction and attaching (VPainter.cpp); attributes and their realisation
// (VPainter_attributes.cpp); origins, zoom, scale and clipping (VPainter_coordinates.cpp);
// shapes, lines and pixels (VPainter_shapes.cpp).

#include "oldtoolkit/base/VStack.h"
#include "oldtoolkit/frames/VToolkitFrame.h"
#include "oldtoolkit/graphics/VFontBuffer.h"
#include "oldtoolkit/graphics/VIcon.h"
#include "oldtoolkit/graphics/VLookHandler.h"
#include "oldtoolkit/graphics/VPictureShape.h"
#include "oldtoolkit/graphics/VRegionShape.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Metafile.h"

#include <array>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

namespace oldulmo {

using VPattern = std::array<uint8_t, 8>;

// The pattern of a standard code (0 to 12); other codes leave the output unchanged.
void GetStandardPattern(int32_t inCode, VPattern& ioPattern);

// Modes a drawing puts into the DC.
enum : int16_t { kModeNone = 0, kModeFrame = 1, kModeFill = 2, kModeErase = 3, kModeText = 4 };

// The system kind the painters' rules name: 7 here (3 and 5 plot patterned lines point by
// point; 1 and 2 draw the grow box without its icon).
inline constexpr int32_t kPainterSystemKind = 7;

class VPainter : public VObject {
public:
	explicit VPainter(HDC inDC, bool inSavesDCState = true);
	VPainter();
	~VPainter() override;
	VPainter(const VPainter&) = delete;
	VPainter& operator=(const VPainter&) = delete;

	// --- Kinds
	virtual void Reset();
	virtual bool IsPictureRecorder() const { return false; }
	virtual int32_t IsPrinter() const { return 0; }
	virtual int32_t GetWidth() const { return 0; }
	virtual int32_t GetHeight() const { return 0; }

	// --- Device context
	void AttachDC(HDC inDC);
	// Gives the DC its state back; with forget, lets go of it.
	void RestoreDCState(bool inForget);
	// Nested: the outermost saves the DC state and the origin, the outermost Release restores them.
	void Prepare(HDC inDC = nullptr);
	int32_t Release();
	HDC GetDC() const { return hdc; }
	// True while drawing goes to a buffer instead of the DC attached.
	bool IsBuffering() const { return hdc != attachedDC; }

	// --- Buffering: only a screen painter buffers; on the other kinds these do nothing and
	// drawing goes straight to the DC.
	virtual void BeginBuffering(VFrame& ioFrame) { (void)ioFrame; }
	// Copies the buffer (or the part under the region or the shape, in the frame's local
	// coordinates) to the window; with keep, buffering goes on with the same buffer.
	virtual void EndBufferingInRegion(const VRegion& inRegion, bool inKeep) { (void)inRegion, (void)inKeep; }
	virtual void EndBufferingInRect(const VShape& inShape, bool inKeep) { (void)inShape, (void)inKeep; }
	virtual void EndBuffering(bool inKeep) { (void)inKeep; }
	// Drops the buffer without copying it.
	virtual void CancelBuffering() {}

	// --- Attributes
	void SetPenSize(double inSize);
	void SetPenPattern(int32_t inCode);
	void SetPenPatternBits(const VPattern& inBits);
	void SetPenColor(uint32_t inColor);
	void SetLookPenColor(int32_t inIndex);
	int16_t SetPenMode(int16_t inMode);
	void SetPenStyle(uint8_t inStyle);
	void SetFillPattern(int32_t inCode);
	void SetFillPatternBits(const VPattern& inBits);
	void SetFillColor(uint32_t inColor);
	void SetLookFillColor(int32_t inIndex);
	void SetBackColor(uint32_t inColor);
	void SetLookBackColor(int32_t inIndex);
	void SetTextColor(uint32_t inColor);
	void SetLookTextColor(int32_t inIndex);
	int16_t SetTextMode(int16_t inMode);
	void SetBitmapForeColor(uint32_t inColor) { bitmapForeColor = StoredColor(inColor); }
	void SetBitmapBackColor(uint32_t inColor) { bitmapBackColor = StoredColor(inColor); }
	void SetExtraColor(uint32_t inColor) { extraColor = StoredColor(inColor); }
	// 7 when the name changed (the font is rebuilt), else 0.
	int16_t SetFontName(const std::u16string& inName);
	void SetFontSize(double inSize, bool inInPixels = false);
	void SetFontStyle(uint8_t inStyle);
	void SetFontBold(bool inOn) { SetFontStyleBit(1, inOn); }
	void SetFontItalic(bool inOn) { SetFontStyleBit(2, inOn); }
	void SetFontUnderline(bool inOn) { SetFontStyleBit(4, inOn); }
	// Kept in the style; the fonts draw without them.
	void SetFontOutline(bool inOn) { SetFontStyleBit(8, inOn); }
	void SetFontShadow(bool inOn) { SetFontStyleBit(16, inOn); }
	void SetFontCondense(bool inOn) { SetFontStyleBit(32, inOn); }
	void SetFontExtend(bool inOn) { SetFontStyleBit(64, inOn); }
	bool IsFontBold() const { return (fontStyle & 1) != 0; }
	bool IsFontItalic() const { return (fontStyle & 2) != 0; }
	bool IsFontUnderline() const { return (fontStyle & 4) != 0; }
	bool IsFontOutline() const { return (fontStyle & 8) != 0; }
	bool IsFontCondense() const { return (fontStyle & 32) != 0; }
	bool IsFontExtend() const { return (fontStyle & 64) != 0; }
	void SetFontPlain() { SetFontStyle(0); }
	void SetLookFont(int32_t inKind);
	// The previous kind; kinds below -1 change nothing.
	int16_t SetLook(int16_t inKind);

	uint32_t GetPenColor() const { return penColor & 0x02FFFFFF; }
	uint32_t GetFillColor() const { return fillColor & 0xFFFFFF; }
	uint32_t GetBackColor() const { return backColor & 0xFFFFFF; }
	uint32_t GetTextColor() const { return textColor & 0xFFFFFF; }
	void GetTextColorRGB(uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue) const
	{
		outRed = uint8_t(textColor);
		outGreen = uint8_t(textColor >> 8);
		outBlue = uint8_t(textColor >> 16);
	}
	int16_t GetPenMode() const { return penMode; }
	double GetPenSize() const { return penSize; }
	const VPattern& GetFillPatternBits() const { return fillPattern; }
	const VPattern& GetPenPatternBits() const { return penPattern; }
	const std::u16string& GetFontName() const { return fontName; }
	double GetFontSize() const { return fontSize; }
	uint8_t GetFontStyle() const { return fontStyle; }
	int16_t GetLookKind() const { return lookKind; }
	// A control part drawn by the painter's look.
	bool DrawLookPart(int32_t inPart, int32_t inState, const VShape& inShape, const std::u16string* inText = nullptr, const VLookPartExtra* inExtra = nullptr)
	{
		return lookHandler->DrawPart(*this, inPart, inState, inShape.x, inShape.y, inShape.width, inShape.height, inText, inExtra);
	}
	void InvalidateFont() { fontRebuildFlags = 7; }

	// --- Realisation (each Select balanced by its Restore)
	void SelectPen(bool inWithNullBrush);
	void RestorePen(bool inWithNullBrush);
	void SelectFillBrush(bool inWithNullPen);
	void RestoreFillBrush(bool inWithNullPen);
	void SelectBackBrush();
	void RestoreBackBrush();
	void SetDrawingMode(int16_t inMode);
	// A new brush owned by the caller.
	HBRUSH MakePatternBrush(const VPattern& inPattern, uint32_t inColor) const;
	HPEN MakePen();
	void ResetAttributes();

	// --- Coordinates
	void PushOrigin(int32_t inDX, int32_t inDY);
	void PopOrigin();
	void PushZoom(double inZoomH, double inZoomV);
	void PopZoom();
	void SetScale(double inScaleH, double inScaleV);
	void GetZoom(double& outZoomH, double& outZoomV) const;
	// The buffered frame's window origin while buffering, else (0, 0).
	virtual void GetBufferOrigin(int32_t& outX, int32_t& outY) const;
	void GetLocalOrigin(int32_t& outX, int32_t& outY) const;
	void ShapeToWindow(VShape& ioShape) const;
	bool IsTransformed() const { return zoomed || scaled; }

	// --- Clipping
	int32_t ClipToRect(const VShape& inShape, bool inIntersect);
	int32_t ClipToDeviceRect(const VShape& inShape, bool inIntersect);
	void ClipToRegion(const VRegion& inRegion, bool inIntersect);
	int32_t ClipToDeviceRegion(const VRegion& inRegion, bool inIntersect);
	int32_t SetDeviceClipRegion(const VRegion& inRegion);
	void PushClipRegion(bool inExclude);
	void PopClipRegion();
	void GetClipRegion(VRegion& ioRegion) const;
	bool IsRectVisible(const VShape& inShape) const;
	bool IsShapeVisible(const VShape& inShape) const;
	bool RegionIntersectsClip(const VRegion& inRegion) const;

	// --- Shapes
	void DrawRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void DrawRect(const VShape& inShape) { DrawRect(inShape.x, inShape.y, inShape.width, inShape.height); }
	void DrawOval(const VShape& inShape);
	void DrawRoundRect(const VRoundRect& inShape);
	void DrawPolygon(const VPolygon& inPolygon);
	void EraseRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void EraseRect(const VShape& inShape) { EraseRect(inShape.x, inShape.y, inShape.width, inShape.height); }
	void EraseOval(const VShape& inShape);
	void EraseRoundRect(const VRoundRect& inShape);
	void ErasePolygon(const VPolygon& inPolygon);
	void EraseRegion(VRegion& ioRegion);
	void FillRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void FillShapeRect(const VShape& inShape) { FillRect(inShape.x, inShape.y, inShape.width, inShape.height); }
	void FillOval(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { FillOval(VOval(inX, inY, inWidth, inHeight)); }
	void FillOval(const VShape& inShape);
	void FillRoundRect(const VRoundRect& inShape);
	void FillPolygon(const VPolygon& inPolygon);
	void FillRegion(VRegion& ioRegion);
	void FillRectCheckered(const VShape& inShape);
	void FrameRect(const VShape& inShape) { FrameRect(inShape.x, inShape.y, inShape.width, inShape.height); }
	void FrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void FrameOval(const VShape& inShape);
	void FrameOval(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { FrameOval(VOval(inX, inY, inWidth, inHeight)); }
	void FrameRoundRect(const VRoundRect& inShape);
	void FramePolygon(const VPolygon& inPolygon);
	void FrameRegion(VRegion& ioRegion);
	void InvertRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void InvertRect(const VShape& inShape) { InvertRect(inShape.x, inShape.y, inShape.width, inShape.height); }
	void HiliteRect(const VShape& inShape) { InvertRect(inShape); }
	void InvertPolygon(const VPolygon& inPolygon);
	void HilitePolygon(const VPolygon& inPolygon) { InvertPolygon(inPolygon); }
	void InvertRegion(VRegion& ioRegion);
	void HiliteRegion(VRegion& ioRegion) { InvertRegion(ioRegion); }
	void HiliteFrameRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	void HiliteFrameRegion(VRegion& ioRegion);
	void InvertFrameRegion(VRegion& ioRegion) { HiliteFrameRegion(ioRegion); }
	// Arcs, pies and chords are accepted and draw nothing.
	void DrawArc(const VArc&) {}

	void DrawLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2);
	void DrawLine(const VLine& inLine);
	void DrawLineBy(int32_t inX, int32_t inY, int32_t inDX, int32_t inDY);
	void DrawCorner(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2, int32_t inX3, int32_t inY3);
	void DrawCornerBy(int32_t inX, int32_t inY, int32_t inDX1, int32_t inDY1, int32_t inDX2, int32_t inDY2);
	// Steps (dx, dy) from (x, y), ended by a pair 0, 0 after the first (always drawn).
	void DrawLinesBy(int32_t inX, int32_t inY, const std::vector<int32_t>& inSteps);
	// Device coordinates: the end point moved one unit further for wide pens.
	void StrokeLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2);
	uint32_t GetPixel(int32_t inX, int32_t inY) const;
	void SetPixel(int32_t inX, int32_t inY, uint32_t inColor);
	// Fills with the colour the area connected to the point that has the colour found there
	// (origin added, not zoomed or scaled); the fill colour stays as it was. Only painters on
	// pixels of their own (offscreen ones) have an area to fill; the last argument is unused.
	void FloodFill(int32_t inX, int32_t inY, uint32_t inColor, int32_t inUnused = 0);

	static const std::vector<std::vector<int16_t>>& GetDashTable();

	// --- Pictures
	// The picture's data placed in its bounds by its display mode, at the factor.
	void DrawPicture(VPicture& ioPicture, double inFactor = 1.0);
	// The image rectangle (one copy of the image) and the frame rectangle (the bounds), in
	// device units.
	void ComputePictureRects(double inFactor, const VPicture& inPicture, RECT& outImage, RECT& outFrame) const;

	// --- Copies
	// The source rectangle (moved by this painter's origin) onto the target rectangle of the
	// destination (moved by its origin), stretched to the nearest pixel when the sizes differ;
	// monochrome sources take this painter's bitmap colours. Modes: 0 SRCCOPY, 1 SRCPAINT,
	// 2 SRCINVERT, 3 SRCERASE, 4 NOTSRCCOPY, 5 MERGEPAINT, 7 NOTSRCERASE, 9 SRCAND, 10 blended over
	// the destination with this painter's blend alpha; other modes copy nothing.
	void CopyToPainter(const VShape& inSource, VPainter& ioDestination, const VShape& inTarget, int32_t inMode);
	// The source block with its white pixels left out. Always 1.
	int32_t TransparentCopy(HDC inDestination, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, HDC inSource, int32_t inSourceX, int32_t inSourceY);
	// AlphaBlend with the blend's four bytes (operation, flags, constant alpha, alpha format) packed
	// from the low byte up. Always 1.
	int32_t BlendCopy(HDC inDestination, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, HDC inSource, int32_t inSourceX, int32_t inSourceY, int32_t inSourceWidth, int32_t inSourceHeight, uint32_t inBlend);
	// The rectangle covered by a look colour at an alpha (255 opaque).
	void HiliteRectBlended(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int32_t inAlpha, int32_t inLookColor);
	void HiliteRectBlended(const VShape& inShape, int32_t inAlpha, int32_t inLookColor) { HiliteRectBlended(inShape.x, inShape.y, inShape.width, inShape.height, inAlpha, inLookColor); }
	uint8_t GetBlendAlpha() const { return blendAlpha; }

	// --- Icons
	// Modes: 0 normal, 1 greyed, 2 disabled (embossed one unit right and down), 3 erased.
	void DrawIcon(VIcon& ioIcon, int32_t inMode = 0);
	void DrawIconGrayed(VIcon& ioIcon) { DrawIcon(ioIcon, 1); }
	void DrawIconDisabled(VIcon& ioIcon) { DrawIcon(ioIcon, 2); }
	void EraseIcon(VIcon& ioIcon) { DrawIcon(ioIcon, 3); }
	// The size box of a window corner: the 16 by 16 square at (x, y) in look colour 18 with the
	// "GrowWin95" icon over it, loaded at the first call and kept (none on system kinds 1 and 2).
	void DrawGrowBox(int32_t inX, int32_t inY);
	// A QuickDraw bit map: bits (with what the data holds from them), row bytes, bounds.
	struct BitMap {
		const uint8_t* bits;
		int32_t available;
		int16_t rowBytes, top, left, bottom, right;
	};
	// A monochrome bitmap of the bit map's bits inverted (set bits black); null when its rows
	// lie past the data.
	static HBITMAP MakeBitMapBitmap(const BitMap& inBitMap);
	// A pixel map with its colour table: indexed pixels of 1 to 8 bits or direct ones, unpacked
	// or PackBits rows (each row bounded by its row bytes and the data).
	struct PixMap {
		const uint8_t* bits;
		int32_t available;
		int16_t rowBytes, top, left, bottom, right, packType, pixelType, pixelSize, componentCount, componentSize;
		const uint8_t* table; // the colour specifications: index, red, green, blue (16 bits each)
		int32_t tableEntries;
	};
	HBITMAP MakePixMapBitmap(const PixMap& inPixMap) const;

	// --- Text (UTF-16), at the pen position on its baseline
	void DrawString(const std::u16string& inText) { DrawChars(inText.data(), int32_t(inText.size()), 1.0); }
	void DrawChars(const char16_t* inChars, int32_t inCount, double inFactor);
	// Justified in the rectangle: horizontal 0 left, 1 and 3 centre, 2 right; vertical 0 top,
	// 1 and 3 middle, 2 bottom. A single line too wide ends with an ellipsis; other text
	// breaks after spaces.
	void DrawTextInRect(const std::u16string& inText, int16_t inHorizontal, int16_t inVertical, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inSingleLine);
	void DrawTextInShape(const std::u16string& inText, int16_t inHorizontal, int16_t inVertical, const VShape& inShape, bool inSingleLine) { DrawTextInRect(inText, inHorizontal, inVertical, inShape.x, inShape.y, inShape.width, inShape.height, inSingleLine); }
	void MoveTo(double inX, double inY, bool inForce = false);
	void MoveBy(double inDX, double inDY);
	void MovePenBy(float inDX);
	void GetPenPosition(double& outX, double& outY) const;
	void PushPenPosition();
	void PopPenPosition();
	float MeasureChars(const char16_t* inChars, int32_t inCount, double inFactor);
	float GetStringWidth(const std::u16string& inText) { return MeasureChars(inText.data(), int32_t(inText.size()), 1.0); }
	float MeasureChar(char16_t inUnit, double inFactor);
	int16_t GetAscent();
	int16_t GetDescent();
	int16_t GetLeading();
	int16_t GetAscentDescent() { return int16_t(GetAscent() + GetDescent()); }
	int16_t GetLineHeight() { return int16_t(GetAscent() + GetDescent() + GetLeading()); }
	void SetTextAngle(double inDegrees);
	bool IsTextRotated() const { return textAngle != 0; }
	bool IsTextRotated90() const { return textAngle == 90; }
	bool IsTextRotatedMinus90() const { return textAngle == -90; }
	bool IsTextRotated180() const { return textAngle == 180; }
	bool IsTextHorizontal() const { return !IsTextRotated() || IsTextRotated180(); }
	// Formatted text in the shape's box (one unit kept free left and right): horizontal 0
	// left, 1 centre, 2 right; vertical 0 top, 1 middle, 2 bottom; with wrap, broken at spaces.
	// Rotated text without wrap draws each line in a rectangle of its own for the angle.
	void DrawTextBox(const std::u16string& inText, int16_t inHorizontal, int16_t inVertical, const VShape& inShape, bool inWrap);
	// The rectangles DrawTextBox gives the lines of rotated text in the box (line step and
	// descent from the DC's metrics).
	std::vector<RECT> GetRotatedLineRects(const RECT& inBox, const std::vector<std::u16string>& inLines, int16_t inHorizontal, int16_t inVertical);
	// Realises the parts asked (1 the font buffer, 2 the GDI font, 4 the line metrics).
	void UpdateFont(int16_t inParts, double inFactor);
	// A new font buffer for the font name, style and size (pixels at the DC's resolution,
	// times the factor), in place of the one held.
	void MakeFontBuffer(double inFactor);
	void SelectTextFont(double inFactor);

protected:
	uint32_t StoredColor(uint32_t inColor) const;
	void SetFontStyleBit(uint8_t inBit, bool inOn);
	void BuildEmptyState();
	// Shape mapping (rectangles, ovals, regions) and line mapping, local to device.
	int32_t MapX(double inX) const;
	int32_t MapY(double inY) const;
	int32_t MapSizeH(int32_t inSize) const;
	int32_t MapSizeV(int32_t inSize) const;
	int32_t LineX(int32_t inX) const;
	int32_t LineY(int32_t inY) const;
	int32_t LineStepX(int32_t inDX) const;
	int32_t LineStepY(int32_t inDY) const;
	// The shape mapping of a box (far edges mapped from x + width and y + height); with extend,
	// the far edges one further, as fills without a pen need.
	RECT MapBox(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inExtend) const;
	// The tools of a way of drawing: fill brush and pen, background brush, fill brush, pen.
	enum class Tools { kDraw, kErase, kFill, kFrame };
	enum class BoxKind { kRectangle, kOval, kRoundRect };
	void SelectTools(Tools inTools);
	void RestoreTools(Tools inTools);
	void BoxShape(Tools inTools, BoxKind inKind, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int32_t inOvalWidth = 0, int32_t inOvalHeight = 0);
	void PolygonShape(Tools inTools, const VPolygon& inPolygon);
	// The polygon's vertices in device coordinates.
	std::vector<POINT> DevicePolygon(const VPolygon& inPolygon) const;
	void PolygonCall(const VPolygon& inPolygon);
	void MakeFrameBrushCurrent();
	void ApplyRegionClip(HRGN inRegion, bool inIntersect);
	// The device rectangle of a shape as clipping maps it: the far edges from the mapped size.
	RECT ClipRectOf(const VShape& inShape) const;

	int32_t prepareCount = 0;
	bool dcStateSaved = false;
	uint32_t painterNumber = 0;
	HDC hdc = nullptr;
	HDC attachedDC = nullptr;
	int16_t lookKind = -3;
	const VLookHandler* lookHandler = nullptr;
	std::vector<HGDIOBJ> objectRestoreStack;
	std::vector<HGDIOBJ> brushRestoreStack;
	std::vector<HGDIOBJ> penRestoreStack;
	VByteStack drawModeStack;
	VLongStack originStack;
	std::vector<HRGN> clipStack; // a region, or null when there was no clip
	VRealStack zoomStack;
	bool savesDCState = true;
	std::unique_ptr<VFontBuffer> fontBuffer;
	VRealStack penPositionStack;
	double penX = 0;
	double penY = 0;
	float penXRemainder = 0;
	bool fontIsTrueType = false;
	double penSize = 0;
	uint32_t penColor = kNoLookColor;
	VPattern penPattern {};
	bool penPointByPoint = false;
	VPattern fillPattern {};
	uint32_t fillColor = kNoLookColor;
	uint32_t backColor = kNoLookColor;
	uint32_t textColor = kNoLookColor;
	uint32_t bitmapForeColor = 0;
	uint32_t bitmapBackColor = 0xFFFFFF;
	int16_t penMode = 0;
	int16_t textMode = 0;
	uint8_t penStyle = 0;
	std::u16string fontName;
	uint8_t fontStyle = 0;
	double fontSize = -1;
	bool fontSizeInPixels = false;
	int16_t fontRebuildFlags = 7;
	double textAngle = 0;
	uint8_t drawModeByte = 0;
	bool zoomed = false;
	double zoomH = 1;
	double zoomV = 1;
	int32_t originX = 0;
	int32_t originY = 0;
	bool scaled = false;
	double scaleH = 1;
	double scaleV = 1;
	bool penDirty = true;
	bool fillBrushDirty = true;
	bool backBrushDirty = true;
	HBRUSH frameBrush = nullptr;
	VPattern frameBrushPattern {};
	uint32_t frameBrushColor = kNoLookColor;
	HBRUSH backBrush = nullptr;
	int16_t realisedMode = kModeNone;
	UINT savedTextAlign = 0;
	HGDIOBJ savedBrush = nullptr;
	HGDIOBJ savedPen = nullptr;
	HGDIOBJ savedFont = nullptr;
	COLORREF savedTextColor = 0;
	COLORREF savedBackColor = 0;
	HBRUSH fillBrush = nullptr;
	HPEN pen = nullptr;
	POINT savedViewportOrigin;
	uint32_t extraColor = 0xFFFFFF;
	uint8_t blendAlpha = 255;
};

// A window's DC, given by the caller. It can buffer one frame: drawing goes into a bitmap of
// the frame's size (the frame's origin at its corner) and is copied to the window whole, by
// rectangle or by region, while the frame's area is kept out of the window's clip.
class VScreenPainter : public VPainter {
public:
	explicit VScreenPainter(HDC inDC)
		: VPainter(inDC, true)
	{}
	~VScreenPainter() override;
	void Reset() override;

	void BeginBuffering(VFrame& ioFrame) override;
	void EndBufferingInRegion(const VRegion& inRegion, bool inKeep) override { FinishBuffering(nullptr, &inRegion, inKeep); }
	void EndBufferingInRect(const VShape& inShape, bool inKeep) override { FinishBuffering(&inShape, nullptr, inKeep); }
	void EndBuffering(bool inKeep) override { FinishBuffering(nullptr, nullptr, inKeep); }
	void CancelBuffering() override;
	void GetBufferOrigin(int32_t& outX, int32_t& outY) const override;
	const VFrame* GetBufferedFrame() const { return IsBuffering() ? fBuffer.frame : nullptr; }

private:
	// What a buffering keeps while it lasts: the bitmap the buffer displaced, the frame with its
	// size and window origin.
	struct Buffer {
		HGDIOBJ displacedBitmap = nullptr;
		HBITMAP bitmap = nullptr;
		VFrame* frame = nullptr;
		int32_t width = 0, height = 0, x = 0, y = 0;
	};
	void FinishBuffering(const VShape* inShape, const VRegion* inRegion, bool inKeep);
	// The buffer DC's drawing objects back to the stock ones, the painter's own deleted.
	void SelectStockObjects();
	void ReleaseBuffer(HDC inBufferDC);

	Buffer fBuffer;
};

// A memory DC holding a DIB section of a size and depth (0 the screen's).
class VOffscreenPainter : public VPainter {
public:
	VOffscreenPainter(int32_t inWidth, int32_t inHeight, int32_t inDepth = 0);
	~VOffscreenPainter() override;
	int32_t GetWidth() const override { return width; }
	int32_t GetHeight() const override { return height; }
	HBITMAP GetBitmap() const { return bitmap; }
	// The constant alpha of its blended copies (mode 10); the previous one.
	uint8_t SetBlendAlpha(uint8_t inAlpha)
	{
		const uint8_t previous = blendAlpha;
		blendAlpha = inAlpha;
		return previous;
	}
	void* GetBits() const { return bits; }
	// A version-2 PICT of the image: packed indexed rows for depths 2 to 8 (colours matched to
	// a fixed palette), packed red, green and blue planes for 24 and 32 bits, 16-bit pixels for
	// 16; null for other depths or when the stream fails.
	std::unique_ptr<VPictData> MakePictData() const;

private:
	void* bits = nullptr;
	HBITMAP bitmap = nullptr;
	HGDIOBJ savedBitmap = nullptr;
	HDC ownDC = nullptr;
	int32_t width;
	int32_t height;
};

// Measures without a window: a memory DC holding a 1 x 1 bitmap.
class VComputingPainter : public VPainter {
public:
	VComputingPainter();
	~VComputingPainter() override;

private:
	HDC ownDC = nullptr;
};

// A printer page's DC, given by the caller; a scaled one maps through its factors.
class VPrinterPainter : public VPainter {
public:
	explicit VPrinterPainter(HDC inDC)
		: VPainter(inDC, true)
	{}
	VPrinterPainter(HDC inDC, double inScaleH, double inScaleV)
		: VPainter(inDC, true)
	{
		SetScale(inScaleH, inScaleV);
	}
	int32_t IsPrinter() const override { return 1; }
};

// Records what is drawn into an enhanced metafile: on a new one of its own (the rectangle its
// frame, in the reference DC's or the screen's units), or on a caller's metafile DC, which it
// does not own.
class VPictureRecorder : public VPainter {
public:
	VPictureRecorder(HDC inReference, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inUseScreen = true);
	explicit VPictureRecorder(HDC inMetafileDC)
		: VPainter(inMetafileDC, true)
	{}
	~VPictureRecorder() override;
	bool IsPictureRecorder() const override { return true; }
	int32_t GetWidth() const override { return width; }
	int32_t GetHeight() const override { return height; }
	// Ends the recording: the metafile, which the caller then owns; null when not recording
	// (made on a caller's DC, or closed already). CloseMetafile is the same.
	HENHMETAFILE StopRecording();
	HENHMETAFILE CloseMetafile();
	// The closed metafile as picture data owning it; null when not recording.
	std::unique_ptr<VEmfData> GetImageData();
	// That data in a new picture of the recorder's size (display mode 1); null when not
	// recording.
	std::unique_ptr<VPicture> GetPicture();

private:
	HDC metafileDC = nullptr;
	bool ownsMetafile = false;
	int32_t width = 0;
	int32_t height = 0;
};

} // namespace oldulmo
