#pragma once

// The device context behind an HDC, shared by the sources of the GDI layer: its state (what
// is selected, colours, modes, origins, clip, path), what it draws on and its call log.

#include "platform/win/gdi/Gdi.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <functional>
#include <optional>


class GdiDC {
public:
	struct State {
		HPEN fPen = nullptr;
		HBRUSH fBrush = nullptr;
		HFONT fFont = nullptr;
		HBITMAP fBitmap = nullptr;
		HPALETTE fPalette = nullptr;
		COLORREF fTextColor = 0;
		COLORREF fBkColor = 0xFFFFFF;
		LONG fBkMode = OPAQUE;
		LONG fROP2 = R2_COPYPEN;
		LONG fStretchMode = BLACKONWHITE;
		UINT fTextAlign = 0;
		POINT fViewportOrigin;
		POINT fWindowOrigin;
		POINT fPosition;
		std::optional<ulmo::VRegion> fClip; // device pixels
	};

	enum class Kind { kContext, kMemory, kRecording };

	// Counts (or uncounts) a state's objects as held.
	static void Hold(const State& inState, int32_t inDelta);

	GdiDC(Kind inKind, LONG inWidth, LONG inHeight, LONG inDPI, bool inPrinter);
	~GdiDC();

	Kind GetKind() const { return fKind; }
	State& GetState() { return fState; }
	std::vector<State>& GetSaved() { return fSaved; }

	// What it draws on: the context given, the selected bitmap's image, or nothing.
	ulmo::VGraphicContext* GetTarget() const { return fTarget; }
	void SetTargetContext(ulmo::VGraphicContext* inContext) { fTarget = inContext; }
	// A context the DC owns and draws on (a metafile DC's recording).
	void OwnTargetContext(std::unique_ptr<ulmo::VGraphicContext> inContext)
	{
		fOwnedTarget = std::move(inContext);
		fTarget = fOwnedTarget.get();
	}
	ulmo::VGraphicContext* GetOwnedTarget() const { return fOwnedTarget.get(); }
	void SelectBitmap(HBITMAP inBitmap);
	ulmo::VImage* GetImage() const;

	LONG GetWidth() const { return fWidth; }
	LONG GetHeight() const { return fHeight; }
	LONG GetDPI() const { return fDPI; }
	bool IsPrinter() const { return fPrinter; }

	// Logical to device.
	LONG DeviceX(LONG inX) const { return inX - fState.fWindowOrigin.x + fState.fViewportOrigin.x; }
	LONG DeviceY(LONG inY) const { return inY - fState.fWindowOrigin.y + fState.fViewportOrigin.y; }

	// Draws with the clip in force, the DC's raster operation applied on image targets.
	void Paint(const std::function<void(ulmo::VGraphicContext&)>& inDraw);
	// The brush's fill (colour or pattern with the DC's text and background colours) in the context.
	void ApplyBrush(ulmo::VGraphicContext& ioContext, HBRUSH inBrush) const;
	// Inverts the pixels of a device area (within the clip).
	void InvertArea(const ulmo::VRegion& inArea);
	// The clip, or the whole device when nothing clips.
	ulmo::VRegion GetClipOrDevice() const;
	// Logical to device pixels of a region.
	ulmo::VRegion DeviceArea(HRGN inRegion) const
	{
		ulmo::VRegion area = inRegion->fArea;
		area.Offset(DeviceX(0), DeviceY(0));
		return area;
	}

	// Call log
	bool IsLogging() const { return fLogging; }
	void StartLog() { fLogging = true; }
	void Log(const std::string& inLine) { fLog.push_back(inLine); }
	const std::vector<std::string>& GetLog() const { return fLog; }

	// The bits of the path begun by BeginPath: line segments in device pixels.
	bool fInPath = false;
	std::vector<std::pair<POINT, POINT>> fPath;

private:
	Kind fKind;
	LONG fWidth;
	LONG fHeight;
	LONG fDPI;
	bool fPrinter;
	State fState;
	std::vector<State> fSaved;
	ulmo::VGraphicContext* fTarget = nullptr;
	std::unique_ptr<ulmo::VGraphicContext> fOwnedTarget;
	HBITMAP fDefaultBitmap = nullptr; // a memory DC's own 1 x 1 bitmap
	std::unique_ptr<ulmo::VImageGraphicContext> fBitmapContext;
	bool fLogging = false;
	std::vector<std::string> fLog;
};

// The JSON of one call: {"call":NAME,"args":[...]} with an object's description when given.
std::string GdiCallLine(const char* inCall, std::initializer_list<LONG> inArgs, const std::string& inObject = {});
std::string GdiDescribeObject(HGDIOBJ inObject);
