#pragma once

// One drawing interface over three kinds of target: an image (Cairo on an ARGB32 surface),
// a PDF document (Cairo on a PDF surface, a page at a time) and a recording that lists each
// call with its arguments and the clip and transform in force. Coordinates are user space:
// the current transform maps them to the target's pixels (image) or points (PDF).
// A context and what it draws into are used from one thread at a time.

#include "platform/base/VRefCountable.h"
#include "platform/paint/VAffineTransform.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRegion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace ulmo {

class VImage;
class VPicture;
class VPictureData;

class VGraphicContext {
public:
	virtual ~VGraphicContext();
	VGraphicContext(const VGraphicContext&) = delete;
	VGraphicContext& operator=(const VGraphicContext&) = delete;

	// --- State. SaveState and RestoreState pair up; a restore without a save does nothing.
	virtual void SaveState();
	virtual void RestoreState();
	void SetFillColor(const VColor& inColor) { fState.fFill = inColor; }
	void SetLineColor(const VColor& inColor) { fState.fLine = inColor; }
	void SetTextColor(const VColor& inColor) { fState.fText = inColor; }
	// Widths of 0 or less draw hairlines of one pixel.
	void SetLineWidth(double inWidth) { fState.fLineWidth = inWidth; }
	void SetFont(const VFont& inFont) { fState.fFont = inFont; }
	const VColor& GetFillColor() const { return fState.fFill; }
	const VColor& GetLineColor() const { return fState.fLine; }
	const VColor& GetTextColor() const { return fState.fText; }
	double GetLineWidth() const { return fState.fLineWidth; }
	const VFont& GetFont() const { return fState.fFont; }
	// Standard line patterns: 1000 solid, 1003 dotted (one on, one off), 1004 dashed (three on,
	// three off); any other number draws solid.
	void SetLineStdPattern(sLONG inPattern);
	// On and off lengths in pixels (at line width 1; they grow with wider lines); empty draws
	// solid. Frames start each side with an "on" at its corner.
	void SetLineDashPattern(std::vector<double> inDash) { fState.fDash = std::move(inDash); }
	const std::vector<double>& GetLineDashPattern() const { return fState.fDash; }
	// Anti-aliasing of lines, shapes and images (text keeps its own rendering). On at first.
	void SetAntiAliasing(bool inOn) { fState.fAntiAliasing = inOn; }
	bool IsAntiAliasing() const { return fState.fAntiAliasing; }
	// The text rendering mode's bits (0x10 legacy, 0x20 modern, the low bits the rendering
	// kind). Text is laid out the same in every mode (72 dpi, no hinting) so that pixels stay
	// the same on every machine; the mode is kept for whoever reads it back.
	void SetTextRenderingMode(uLONG inMode) { fState.fTextRenderingMode = inMode; }
	uLONG GetTextRenderingMode() const { return fState.fTextRenderingMode; }
	// Fills (not lines or text) in an 8 by 8 pattern aligned on the target's pixels: the fill
	// colour where the bits of each row byte are set (the high bit leftmost), inBack elsewhere
	// (transparent leaves what is there). All bits set is a plain fill.
	void SetFillPattern(const std::array<uint8_t, 8>& inBits, const VColor& inBack)
	{
		fState.fFillBits = inBits;
		fState.fFillBack = inBack;
	}
	const std::array<uint8_t, 8>& GetFillPatternBits() const { return fState.fFillBits; }
	// Fills invert what they cover where they paint (each colour component less the fill's)
	// instead of painting over it: white inverts.
	void SetFillInverting(bool inOn) { fState.fFillInverting = inOn; }
	bool IsFillInverting() const { return fState.fFillInverting; }

	// --- Transform (applied to what is drawn after; clips keep the transform they were set in).
	const VAffineTransform& GetTransform() const { return fState.fTransform; }
	virtual void SetTransform(const VAffineTransform& inTransform);
	void ConcatTransform(const VAffineTransform& inTransform) { SetTransform(fState.fTransform.Multiply(inTransform)); }
	void Translate(double inX, double inY);
	void Scale(double inX, double inY);
	void Rotate(double inDegrees);

	// --- Clip: each call narrows the clip; RestoreState widens it back.
	virtual void ClipRect(const VRect& inRect);
	virtual void ClipRegion(const VRegion& inRegion);
	// The clip in device space: the bounds of each clip's transformed area, intersected.
	// False when nothing clips.
	bool GetClip(VRegion& outClip) const;
	// True when the clip leaves no pixel of the rectangle (in the current transform), so that
	// drawing inside it can be skipped; false whenever a pixel may still be painted.
	bool IsClippedOut(const VRect& inRect) const;

	// --- Drawing
	virtual void FillRect(const VRect& inRect) = 0;
	virtual void FrameRect(const VRect& inRect) = 0;
	// Paints the rectangle with the colour, replacing what is there (alpha included).
	virtual void EraseRect(const VRect& inRect, const VColor& inColor) = 0;
	virtual void FillOval(const VRect& inRect) = 0;
	virtual void FrameOval(const VRect& inRect) = 0;
	virtual void DrawLine(const VPoint& inFrom, const VPoint& inTo) = 0;
	virtual void FillPolygon(const std::vector<VPoint>& inPoints) = 0;
	virtual void FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed) = 0;
	// Rectangles with each corner a quarter circle of the diameter (capped by the smaller
	// side); the frame lies inside the rectangle, as FrameRect's does. Polygons here.
	virtual void FillRoundRect(const VRect& inRect, double inDiameter);
	virtual void FrameRoundRect(const VRect& inRect, double inDiameter);
	// The corner radius these draw with: half the diameter, within 0 and half the smaller side.
	static double GetCornerRadius(const VRect& inRect, double inDiameter) { return std::clamp(inDiameter / 2, 0.0, std::max(std::min(inRect.GetWidth(), inRect.GetHeight()) / 2, 0.0)); }
	// Plain text from the left end of its baseline, in the font and text colour.
	virtual void DrawText(const VString& inText, const VPoint& inBaseline) = 0;
	// The image scaled into the rectangle.
	virtual void DrawImage(const VImage& inImage, const VRect& inDestination) = 0;
	// The picture decoded and scaled into the rectangle; a composed picture draws its parts
	// side by side, one below the other or one over the other. False (and the error thrown)
	// when its data cannot be decoded. With inWhiteTransparent its white pixels let what is
	// under them show. Its drawing settings' matrix and alpha apply within its frame.
	// Mac pictures play through the QuickDraw bridge when one is installed (as vectors, with
	// only their bit maps' white transparent).
	bool DrawPicture(const VPicture& inPicture, const VRect& inDestination, bool inWhiteTransparent = false);
	// The picture at its natural size, repeated from the area's top left across and down
	// while a tile's top-left corner lies inside the area, clipped to it; at most 4,096 tiles.
	// False as DrawPicture.
	bool DrawTiledPicture(const VPicture& inPicture, const VRect& inArea, bool inWhiteTransparent = false);
	// Vector picture data drawn as vectors into the rectangle; false (the caller draws its
	// image) on a context that draws no vectors, for raster data, or data that does not draw.
	virtual bool DrawVectorPicture(const VPictureData& inData, const VRect& inDestination) { return false; }

	// A context that measures without drawing anywhere shown: text and sizes come out as on
	// every other context (72 dpi, no hinting). The kind is the caller's (0 default, 3 for
	// printing, 4 software); every kind measures alike here. Null when no surface is made.
	static std::unique_ptr<VGraphicContext> CreateForComputingMetrics(sLONG inKind);

	// --- Text in a box: lines broken at line ends and, without kStyledTextSingleLine, wrapped at
	// the box's width, drawn from its top-left in the font and text colour.
	enum : uLONG { kStyledTextSingleLine = 1, kStyledTextLayout = 4096 };
	// The box's top-left with the laid-out text's width and height.
	void GetStyledTextBoxBounds(const VString& inText, const VRect& inBox, uLONG inFlags, VRect& outBounds) const;
	// The lines the box would draw, their trailing blanks and line ends cut; a width of 0 or
	// less keeps nothing on a line but what cannot be broken. At least one (empty) line.
	// outOverflow tells whether a line is wider than the width all the same.
	std::vector<VString> GetStyledTextBoxLines(const VString& inText, double inWidth, bool* outOverflow = nullptr) const;
	// The same in a font, without a context.
	static std::vector<VString> GetStyledTextBoxLines(const VFont& inFont, const VString& inText, double inWidth, bool* outOverflow = nullptr);
	// Each line through DrawText; nothing outside the box's width is clipped unless a clip is set.
	void DrawStyledText(const VString& inText, const VRect& inBox, uLONG inFlags);

protected:
	struct State {
		VColor fFill = kBlackColor;
		VColor fLine = kBlackColor;
		VColor fText = kBlackColor;
		double fLineWidth = 1;
		std::vector<double> fDash;
		bool fAntiAliasing = true;
		uLONG fTextRenderingMode = 0;
		std::array<uint8_t, 8> fFillBits { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
		VColor fFillBack = kWhiteColor;
		bool fFillInverting = false;
		VFont fFont;
		VAffineTransform fTransform;
		bool fClipped = false;
		VRegion fClip; // device space, when clipped
	};

	VGraphicContext() = default;
	const State& GetState() const { return fState; }
	// The path a rounded frame strokes: the rectangle inset by half the line, the diameter
	// less the line. False when nothing is left.
	bool GetRoundFramePath(const VRect& inRect, double inDiameter, VRect& outPath, double& outDiameter) const;

private:
	void NarrowClip(const VRegion& inDeviceArea);
	bool DrawTransformedPicture(const VPicture& inPicture, const VRect& inDestination, bool inWhiteTransparent);

	State fState;
	std::vector<State> fSaved;
};

// Cairo underneath: the image and PDF kinds.
class VCairoGraphicContext : public VGraphicContext {
public:
	~VCairoGraphicContext() override;

	void SaveState() override;
	void RestoreState() override;
	void ClipRect(const VRect& inRect) override;
	void ClipRegion(const VRegion& inRegion) override;

	void FillRect(const VRect& inRect) override;
	void FrameRect(const VRect& inRect) override;
	void EraseRect(const VRect& inRect, const VColor& inColor) override;
	void FillOval(const VRect& inRect) override;
	void FrameOval(const VRect& inRect) override;
	void DrawLine(const VPoint& inFrom, const VPoint& inTo) override;
	void FillPolygon(const std::vector<VPoint>& inPoints) override;
	void FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed) override;
	void FillRoundRect(const VRect& inRect, double inDiameter) override;
	void FrameRoundRect(const VRect& inRect, double inDiameter) override;
	void DrawText(const VString& inText, const VPoint& inBaseline) override;
	void DrawImage(const VImage& inImage, const VRect& inDestination) override;
	bool DrawVectorPicture(const VPictureData& inData, const VRect& inDestination) override;

	cairo_t* GetCairo() const { return fCairo; }

protected:
	explicit VCairoGraphicContext(cairo_surface_t* inSurface);

private:
	void ApplyTransform();
	void SetSource(const VColor& inColor);
	// The fill colour, or its pattern, and the inverting operator when set.
	void SetFillSource();
	void Stroke();
	bool FillDashedFrame(const VRect& inRect);
	void OvalPath(const VRect& inRect);
	void RoundRectPath(const VRect& inRect, double inDiameter);
	void PolygonPath(const std::vector<VPoint>& inPoints, bool inClosed);

	cairo_t* fCairo;
	PangoContext* fPango = nullptr;
	PangoLayout* fLayout = nullptr;
	sLONG fSaveDepth = 0;
};

// Draws into an image, which it retains.
class VImageGraphicContext : public VCairoGraphicContext {
public:
	explicit VImageGraphicContext(VImage& inImage);
	~VImageGraphicContext() override;
	VImage& GetImage() const { return *fImage; }

private:
	VRefPtr<VImage> fImage;
};

// A PDF document: pages of a size in points (1/72 inch), written to a file when closed.
class VPDFGraphicContext : public VCairoGraphicContext {
public:
	// Check IsValid: the file may not be writable.
	VPDFGraphicContext(const VString& inPath, double inWidth, double inHeight);
	~VPDFGraphicContext() override;
	bool IsValid() const { return fValid; }
	// Ends the page and starts one of the same size.
	void NewPage();
	// Ends the document; VE_PAINT_SURFACE_FAILED when the file could not be written.
	[[nodiscard]] VError Close();

private:
	cairo_surface_t* fSurface;
	bool fValid;
	bool fClosed = false;
};

// For its lifetime, the context's text rendering mode in the legacy setting (bit 0x20 cleared,
// bit 0x10 set); the mode as it was afterwards.
class StUseTextLegacy {
public:
	explicit StUseTextLegacy(VGraphicContext& inContext)
		: fContext(inContext)
		, fMode(inContext.GetTextRenderingMode())
	{
		inContext.SetTextRenderingMode((fMode & ~uLONG(0x20)) | 0x10);
	}
	~StUseTextLegacy() { fContext.SetTextRenderingMode(fMode); }
	StUseTextLegacy(const StUseTextLegacy&) = delete;
	StUseTextLegacy& operator=(const StUseTextLegacy&) = delete;

private:
	VGraphicContext& fContext;
	uLONG fMode;
};

// One call as the recording context saw it.
struct VDrawCall {
	std::string fOperation; // the call's name: "FillRect", "DrawText" ...
	std::vector<double> fArguments; // its numbers, in the order of its parameters
	std::string fText; // DrawText's text (UTF-8)
	VColor fColor; // the colour it draws with
	std::vector<double> fDash; // the dash pattern of lines and frames, empty for solid
	VAffineTransform fTransform;
	bool fClipped = false;
	std::vector<VRect> fClip; // device space, when clipped
	// One JSON object on one line.
	std::string ToJSON() const;
};

// Draws nothing: lists each drawing call (state changes show in the calls after them).
class VRecordingGraphicContext : public VGraphicContext {
public:
	VRecordingGraphicContext() = default;

	void FillRect(const VRect& inRect) override;
	void FrameRect(const VRect& inRect) override;
	void EraseRect(const VRect& inRect, const VColor& inColor) override;
	void FillOval(const VRect& inRect) override;
	void FrameOval(const VRect& inRect) override;
	void DrawLine(const VPoint& inFrom, const VPoint& inTo) override;
	void FillPolygon(const std::vector<VPoint>& inPoints) override;
	void FramePolygon(const std::vector<VPoint>& inPoints, bool inClosed) override;
	void DrawText(const VString& inText, const VPoint& inBaseline) override;
	void DrawImage(const VImage& inImage, const VRect& inDestination) override;

	const std::vector<VDrawCall>& GetCalls() const { return fCalls; }
	void ClearCalls() { fCalls.clear(); }

private:
	VDrawCall& Record(const char* inOperation, const VColor& inColor, std::vector<double> inArguments);

	std::vector<VDrawCall> fCalls;
};

} // namespace ulmo
