// Device contexts: their making, state, selection, modes, origins and clip.

#include "platform/win/gdi/GdiDC.h"

#include <cstring>

using ulmo::VColor;
using ulmo::VGraphicContext;
using ulmo::VImage;
using ulmo::VRect;
using ulmo::VRegion;

namespace {


// The raster operation of a pen mode on a source and destination pixel (bitwise, so the
// channels' order does not matter).
uint32_t ApplyROP2(LONG inMode, uint32_t inSource, uint32_t inDest)
{
	// R2_COPYPEN and unknown modes fall to the default and give the source unchanged. The
	// operators also change the alpha bits, so Paint sets those again afterwards.
	switch (inMode) {
	case R2_BLACK: return 0;
	case R2_NOTMERGEPEN: return ~(inDest | inSource);
	case R2_MASKNOTPEN: return inDest & ~inSource;
	case R2_NOTCOPYPEN: return ~inSource;
	case R2_MASKPENNOT: return inSource & ~inDest;
	case R2_NOT: return ~inDest;
	case R2_XORPEN: return inDest ^ inSource;
	case R2_NOTMASKPEN: return ~(inDest & inSource);
	case R2_MASKPEN: return inDest & inSource;
	case R2_NOTXORPEN: return ~(inDest ^ inSource);
	case R2_NOP: return inDest;
	case R2_MERGENOTPEN: return inDest | ~inSource;
	case R2_MERGEPENNOT: return inSource | ~inDest;
	case R2_MERGEPEN: return inDest | inSource;
	case R2_WHITE: return 0xFFFFFFFF;
	default: return inSource;
	}
}

// 8 x 8 hatches, set bits in the brush's colour.
std::array<uint8_t, 8> HatchRows(LONG inHatch)
{
	switch (inHatch) {
	case HS_HORIZONTAL: return { 0, 0, 0, 0xFF, 0, 0, 0, 0 };
	case HS_VERTICAL: return { 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08 };
	case HS_FDIAGONAL: return { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };
	case HS_BDIAGONAL: return { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 };
	case HS_CROSS: return { 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08 };
	default: return { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 };
	}
}

// The top byte of a COLORREF may hold a palette flag, as PALETTERGB sets it, and not colour; the
// mask drops it.
VColor ColorOf(COLORREF inColor) { return VColor::WIN_FromCOLORREF(inColor & 0xFFFFFF); }

HBITMAP MakeDefaultBitmap()
{
	// CreateBitmap reads rows padded to 16 bits, so even a single 1-bit pixel needs two bytes.
	const uint8_t row[2] = { 0xFF, 0 };
	return CreateBitmap(1, 1, 1, 1, row);
}

} // namespace

GdiDC::GdiDC(Kind inKind, LONG inWidth, LONG inHeight, LONG inDPI, bool inPrinter)
	: fKind(inKind)
	, fWidth(inWidth)
	, fHeight(inHeight)
	, fDPI(inDPI)
	, fPrinter(inPrinter)
{
	fState.fPen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
	fState.fBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
	fState.fFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
	fState.fPalette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
	// fBitmap is still null here, so Hold skips it. The default bitmap is counted by itself below,
	// since SelectBitmap leaves the count to its caller.
	Hold(fState, 1);
	if (inKind == Kind::kMemory) {
		fDefaultBitmap = MakeDefaultBitmap();
		fState.fBitmap = fDefaultBitmap;
		fDefaultBitmap->fSelections++;
		SelectBitmap(fDefaultBitmap);
	}
}

GdiDC::~GdiDC()
{
	// Saved states hold their objects apart from the live one, so both let go here; otherwise the
	// objects would stay counted as selected.
	Hold(fState, -1);
	for (const State& saved : fSaved)
		Hold(saved, -1);
	fBitmapContext.reset();
	if (fDefaultBitmap)
		DeleteObject(fDefaultBitmap);
}

void GdiDC::Hold(const State& inState, int32_t inDelta)
{
	for (HGDIOBJ object : { static_cast<HGDIOBJ>(inState.fPen), static_cast<HGDIOBJ>(inState.fBrush), static_cast<HGDIOBJ>(inState.fFont), static_cast<HGDIOBJ>(inState.fBitmap), static_cast<HGDIOBJ>(inState.fPalette) })
		if (object)
			object->fSelections += inDelta;
}

// The bitmap drawn on; the caller counts the selection.
void GdiDC::SelectBitmap(HBITMAP inBitmap)
{
	fBitmapContext.reset();
	fState.fBitmap = inBitmap;
	// A null bitmap, or one without an image, leaves no target and a size of 0 x 0; Paint then
	// returns at once and GetImage gives null.
	fTarget = nullptr;
	fWidth = fHeight = 0;
	if (inBitmap && inBitmap->fImage) {
		fBitmapContext = std::make_unique<ulmo::VImageGraphicContext>(*inBitmap->fImage);
		fTarget = fBitmapContext.get();
		fWidth = inBitmap->fImage->GetWidth();
		fHeight = inBitmap->fImage->GetHeight();
	}
}

VImage* GdiDC::GetImage() const { return fState.fBitmap && fBitmapContext ? fState.fBitmap->fImage.Get() : nullptr; }

// inDraw runs at most once, either on the target itself or on a separate layer, so it must draw
// only through the context it is handed.
void GdiDC::Paint(const std::function<void(VGraphicContext&)>& inDraw)
{
	if (!fTarget || fState.fROP2 == R2_NOP)
		return;
	VImage* image = GetImage();
	// Plain copying needs no look at the destination. A target without an image has no pixels to
	// read here, so other modes are drawn on it as a copy.
	if (fState.fROP2 == R2_COPYPEN || !image) {
		fTarget->SaveState();
		fTarget->SetAntiAliasing(false);
		if (fState.fClip)
			fTarget->ClipRegion(*fState.fClip);
		inDraw(*fTarget);
		fTarget->RestoreState();
		return;
	}
	// Other raster operations: the drawing made apart, then combined with each pixel it covers.
	ulmo::VRefPtr<VImage> layer = VImage::Create(image->GetWidth(), image->GetHeight());
	if (!layer)
		return;
	{
		ulmo::VImageGraphicContext context(*layer);
		// The loop below takes any alpha above zero as fully covered, so soft edges would come out
		// as full pixels.
		context.SetAntiAliasing(false);
		if (fState.fClip)
			context.ClipRegion(*fState.fClip);
		inDraw(context);
	}
	const uint8_t* source = layer->GetData();
	uint8_t* dest = image->GetData();
	const LONG stride = image->GetStride();
	for (LONG y = 0; y < image->GetHeight(); ++y) {
		for (LONG x = 0; x < image->GetWidth(); ++x) {
			uint32_t s, d;
			std::memcpy(&s, source + y * layer->GetStride() + x * 4, 4);
			if ((s >> 24) == 0)
				continue;
			std::memcpy(&d, dest + y * stride + x * 4, 4);
			// With R2_XORPEN, a white source 0xFFFFFFFF on 0xFF0000FF gives 0x00FFFF00; the mask
			// and the OR make it 0xFFFFFF00. Without them this pixel would end up with alpha zero.
			const uint32_t result = (ApplyROP2(fState.fROP2, s, d) & 0xFFFFFF) | 0xFF000000u;
			std::memcpy(dest + y * stride + x * 4, &result, 4);
		}
	}
	image->MarkDirty();
}

// Each style sets both colour and pattern, so nothing of an earlier brush remains. BS_NULL is not
// told apart and would fill as solid, so callers test for it first, as HasBrush and FillArea do.
void GdiDC::ApplyBrush(VGraphicContext& ioContext, HBRUSH inBrush) const
{
	if (!inBrush)
		return;
	const VColor back = ColorOf(fState.fBkColor);
	switch (inBrush->fStyle) {
	case BS_PATTERN: {
		// The bitmap's 0 bits take the text colour, its 1 bits the background colour.
		std::array<uint8_t, 8> bits;
		// Set pattern bits take the fill colour, so the rows are turned over: 0xF0 becomes 0x0F,
		// and its four 0 bits now draw in the text colour.
		for (size_t i = 0; i < 8; ++i)
			bits[i] = uint8_t(~inBrush->fRows[i]);
		ioContext.SetFillColor(ColorOf(fState.fTextColor));
		ioContext.SetFillPattern(bits, back);
		break;
	}
	case BS_HATCHED:
		ioContext.SetFillColor(ColorOf(inBrush->fColor));
		ioContext.SetFillPattern(HatchRows(inBrush->fHatch), fState.fBkMode == OPAQUE ? back : ulmo::kTransparentColor);
		break;
	default:
		ioContext.SetFillColor(ColorOf(inBrush->fColor));
		ioContext.SetFillPattern({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, back);
		break;
	}
}

// The raster operation and the brush play no part here. The area is cut to the clip first, so
// neither branch has to set a clip.
void GdiDC::InvertArea(const VRegion& inArea)
{
	VRegion area = inArea;
	if (fState.fClip)
		area.Intersect(*fState.fClip);
	if (VImage* image = GetImage()) {
		// The bytes are written directly below, so the area must end at the image's edges or the
		// loop would run outside its memory.
		area.Intersect(VRegion(VRect { 0, 0, double(image->GetWidth()), double(image->GetHeight()) }));
		uint8_t* data = image->GetData();
		// The loop counts on rectangles that do not overlap, since a pixel inverted twice would be
		// back at its old value. Byte 3, the alpha, is left alone.
		for (const VRect& rect : area.GetRects())
			for (LONG y = LONG(rect.fTop); y < LONG(rect.fBottom); ++y)
				for (LONG x = LONG(rect.fLeft); x < LONG(rect.fRight); ++x)
					data[y * image->GetStride() + x * 4 + 0] ^= 0xFF, data[y * image->GetStride() + x * 4 + 1] ^= 0xFF, data[y * image->GetStride() + x * 4 + 2] ^= 0xFF;
		image->MarkDirty();
		return;
	}
	if (!fTarget)
		return;
	fTarget->SaveState();
	fTarget->SetAntiAliasing(false);
	fTarget->SetFillColor(ulmo::kWhiteColor);
	fTarget->SetFillInverting(true);
	for (const VRect& rect : area.GetRects())
		fTarget->FillRect(rect);
	fTarget->RestoreState();
}

VRegion GdiDC::GetClipOrDevice() const
{
	if (fState.fClip)
		return *fState.fClip;
	return VRegion(VRect { 0, 0, double(fWidth), double(fHeight) });
}

// --- Making and deleting

HDC CreateCompatibleDC(HDC) { return new GdiDC(GdiDC::Kind::kMemory, 1, 1, 72, false); }

HDC CreateDCOverContext(VGraphicContext& inContext, LONG inWidth, LONG inHeight, LONG inDPI, bool inPrinter)
{
	HDC dc = new GdiDC(GdiDC::Kind::kContext, inWidth, inHeight, inDPI, inPrinter);
	// The DC only borrows this context: its destructor does not delete it, so the context must
	// outlive the drawing done through the DC.
	dc->SetTargetContext(&inContext);
	return dc;
}

HDC CreateRecordingDC(LONG inWidth, LONG inHeight)
{
	// No target is set, so Paint draws nothing unless one is given later; state changes still take
	// effect and logged calls are kept as lines.
	HDC dc = new GdiDC(GdiDC::Kind::kRecording, inWidth, inHeight, 72, false);
	dc->StartLog();
	return dc;
}

BOOL DeleteDC(HDC inDC)
{
	if (!inDC) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	delete inDC;
	return 1;
}

void StartCallLog(HDC inDC)
{
	if (inDC)
		inDC->StartLog();
}

const std::vector<std::string>& GetCallLog(HDC inDC)
{
	// A static empty list gives the null case something lasting to refer to. For a real DC the
	// reference is to its own log and ends with DeleteDC.
	static const std::vector<std::string> kNone;
	return inDC ? inDC->GetLog() : kNone;
}

VImage* GetDCImage(HDC inDC) { return inDC ? inDC->GetImage() : nullptr; }

HGDIOBJ SelectObject(HDC inDC, HGDIOBJ inObject)
{
	if (!inDC || !inObject) {
		SetLastError(kGdiErrorInvalidHandle);
		return nullptr;
	}
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine("SelectObject", {}, GdiDescribeObject(inObject)));
	GdiDC::State& state = inDC->GetState();
	HGDIOBJ previous = nullptr;
	if (inObject->fType == OBJ_BITMAP) {
		// A bitmap is drawn on by one DC at a time.
		auto* bitmap = static_cast<HBITMAP>(inObject);
		// Tested before anything changes, so a refusal leaves the DC as it was. Selecting the
		// bitmap already in place is allowed, though its count is above zero.
		if (inDC->GetKind() != GdiDC::Kind::kMemory || (bitmap->fSelections > 0 && bitmap != state.fBitmap)) {
			SetLastError(kGdiErrorInvalidParameter);
			return nullptr;
		}
	}
	switch (inObject->fType) {
	case OBJ_PEN: previous = state.fPen; state.fPen = static_cast<HPEN>(inObject); break;
	case OBJ_BRUSH: previous = state.fBrush; state.fBrush = static_cast<HBRUSH>(inObject); break;
	case OBJ_FONT: previous = state.fFont; state.fFont = static_cast<HFONT>(inObject); break;
	case OBJ_PAL: previous = state.fPalette; state.fPalette = static_cast<HPALETTE>(inObject); break;
	case OBJ_BITMAP:
		previous = state.fBitmap;
		state.fBitmap = static_cast<HBITMAP>(inObject);
		inDC->SelectBitmap(state.fBitmap);
		break;
	default: SetLastError(kGdiErrorInvalidParameter); return nullptr;
	}
	if (previous)
		previous->fSelections--;
	inObject->fSelections++;
	return previous;
}

HGDIOBJ GetCurrentObject(HDC inDC, DWORD inType)
{
	if (!inDC)
		return nullptr;
	const GdiDC::State& state = inDC->GetState();
	switch (inType) {
	case OBJ_PEN: return state.fPen;
	case OBJ_BRUSH: return state.fBrush;
	case OBJ_FONT: return state.fFont;
	case OBJ_PAL: return state.fPalette;
	case OBJ_BITMAP: return state.fBitmap;
	default: return nullptr;
	}
}

LONG SaveDC(HDC inDC)
{
	if (!inDC)
		return 0;
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine("SaveDC", {}));
	// The copy has its own holds on the objects, so they stay counted while others are selected in
	// their place. The depth returned can go straight to RestoreDC.
	inDC->GetSaved().push_back(inDC->GetState());
	GdiDC::Hold(inDC->GetState(), 1);
	return LONG(inDC->GetSaved().size());
}

BOOL RestoreDC(HDC inDC, LONG inSaved)
{
	if (!inDC)
		return 0;
	std::vector<GdiDC::State>& saved = inDC->GetSaved();
	const LONG depth = LONG(saved.size());
	// Negative numbers count back from the newest: at depth 3, -1 gives 3 and -3 gives 1. A
	// positive number names the level itself, and zero is refused below.
	const LONG target = inSaved < 0 ? depth + inSaved + 1 : inSaved;
	if (target < 1 || target > depth) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine("RestoreDC", { inSaved }));
	// Copied out because the resize below drops this entry along with those above it.
	GdiDC::State state = saved[size_t(target - 1)];
	// The state restored keeps the hold it had as saved; the current one and those above it let go.
	GdiDC::Hold(inDC->GetState(), -1);
	for (size_t i = size_t(target); i < saved.size(); ++i)
		GdiDC::Hold(saved[i], -1);
	saved.resize(size_t(target - 1));
	// Width, height and target are not part of State, so a different bitmap has to go through
	// SelectBitmap. The comparison must come before the assignment below, which makes the two
	// equal.
	if (state.fBitmap != inDC->GetState().fBitmap)
		inDC->SelectBitmap(state.fBitmap);
	inDC->GetState() = std::move(state);
	return 1;
}

BOOL GdiFlush() { return 1; }

LONG GetDeviceCaps(HDC inDC, LONG inIndex)
{
	if (!inDC)
		return 0;
	switch (inIndex) {
	case TECHNOLOGY: return inDC->IsPrinter() ? DT_RASPRINTER : DT_RASDISPLAY;
	// Millimetres are pixels x 25.4 / DPI, kept in whole numbers by scaling both sides by ten: 816
	// pixels at 96 DPI give 207264 / 960 = 215, rounded down.
	case HORZSIZE: return inDC->GetWidth() * 254 / (inDC->GetDPI() * 10);
	case VERTSIZE: return inDC->GetHeight() * 254 / (inDC->GetDPI() * 10);
	case HORZRES: return inDC->GetWidth();
	case VERTRES: return inDC->GetHeight();
	case BITSPIXEL: return inDC->GetState().fBitmap ? inDC->GetState().fBitmap->fBitsPixel : 32;
	case PLANES: return 1;
	case NUMCOLORS: return -1; // no palette
	case LOGPIXELSX:
	case LOGPIXELSY: return inDC->GetDPI();
	default: return 0;
	}
}

// --- Modes and colours

#define QZ_GDI_SETTER(Name, Type, Field)                             \
	Type Name(HDC inDC, Type inValue)                                \
	{                                                                \
		if (!inDC)                                                   \
			return 0;                                                \
		if (inDC->IsLogging())                                       \
			inDC->Log(GdiCallLine(#Name, { LONG(inValue) }));        \
		const Type previous = Type(inDC->GetState().Field);          \
		inDC->GetState().Field = inValue;                            \
		return previous;                                             \
	}

// These setters store the value unchecked and return the one before, so the caller can put it
// back. An unknown raster operation matters only when drawing, where ApplyROP2 treats it as a
// copy.
QZ_GDI_SETTER(SetROP2, LONG, fROP2)
QZ_GDI_SETTER(SetBkMode, LONG, fBkMode)
QZ_GDI_SETTER(SetBkColor, COLORREF, fBkColor)
QZ_GDI_SETTER(SetTextColor, COLORREF, fTextColor)
QZ_GDI_SETTER(SetTextAlign, UINT, fTextAlign)
#undef QZ_GDI_SETTER

LONG GetROP2(HDC inDC) { return inDC ? inDC->GetState().fROP2 : 0; }
COLORREF GetBkColor(HDC inDC) { return inDC ? inDC->GetState().fBkColor : CLR_INVALID; }
COLORREF GetTextColor(HDC inDC) { return inDC ? inDC->GetState().fTextColor : CLR_INVALID; }

// --- Coordinates

namespace {

BOOL SetOrigin(HDC inDC, const char* inCall, POINT GdiDC::State::*inField, LONG inX, LONG inY, POINT* outOld)
{
	if (!inDC)
		return 0;
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine(inCall, { inX, inY }));
	POINT& origin = inDC->GetState().*inField;
	if (outOld)
		*outOld = origin;
	origin = { inX, inY };
	return 1;
}

} // namespace

// A device coordinate is logical - window origin + viewport origin: with a viewport origin of 10
// and a window origin of 3, x = 5 lands on pixel 12.
BOOL SetViewportOrgEx(HDC inDC, LONG inX, LONG inY, POINT* outOld) { return SetOrigin(inDC, "SetViewportOrgEx", &GdiDC::State::fViewportOrigin, inX, inY, outOld); }
BOOL SetWindowOrgEx(HDC inDC, LONG inX, LONG inY, POINT* outOld) { return SetOrigin(inDC, "SetWindowOrgEx", &GdiDC::State::fWindowOrigin, inX, inY, outOld); }
// The position stays in logical units, so moving an origin afterwards also moves where the next
// LineTo starts.
BOOL MoveToEx(HDC inDC, LONG inX, LONG inY, POINT* outOld) { return SetOrigin(inDC, "MoveToEx", &GdiDC::State::fPosition, inX, inY, outOld); }

BOOL GetViewportOrgEx(HDC inDC, POINT* outOrigin)
{
	if (!inDC || !outOrigin)
		return 0;
	*outOrigin = inDC->GetState().fViewportOrigin;
	return 1;
}

// --- Clipping

namespace {

LONG ClipComplexity(HDC inDC)
{
	const auto& clip = inDC->GetState().fClip;
	if (!clip)
		return SIMPLEREGION;
	// An empty clip is not the same as none: it lets nothing through, while no clip means the
	// whole device.
	if (clip->IsEmpty())
		return NULLREGION;
	return clip->GetRects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

VRect DeviceRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	return VRect { double(inDC->DeviceX(std::min(inLeft, inRight))), double(inDC->DeviceY(std::min(inTop, inBottom))), double(inDC->DeviceX(std::max(inLeft, inRight))), double(inDC->DeviceY(std::max(inTop, inBottom))) };
}

} // namespace

// The region is taken as device pixels and not shifted by the origins, unlike the rectangles of
// IntersectClipRect. Its area is copied, so the region itself is not held.
LONG ExtSelectClipRgn(HDC inDC, HRGN inRegion, LONG inMode)
{
	if (!inDC) {
		SetLastError(kGdiErrorInvalidHandle);
		return RGN_ERROR;
	}
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine("ExtSelectClipRgn", { inMode }, GdiDescribeObject(inRegion)));
	auto& clip = inDC->GetState().fClip;
	if (!inRegion) {
		if (inMode != RGN_COPY) {
			SetLastError(kGdiErrorInvalidParameter);
			return RGN_ERROR;
		}
		clip.reset();
		return SIMPLEREGION;
	}
	VRegion area = inDC->GetClipOrDevice();
	switch (inMode) {
	case RGN_COPY: area = inRegion->fArea; break;
	case RGN_AND: area.Intersect(inRegion->fArea); break;
	case RGN_OR: area.Add(inRegion->fArea); break;
	case RGN_DIFF: area.Subtract(inRegion->fArea); break;
	// Union less overlap, with the overlap taken before the union changes area: 0-10 with 5-15 has
	// 5-10 in common and leaves 0-5 and 10-15.
	case RGN_XOR: {
		VRegion both = area;
		both.Intersect(inRegion->fArea);
		area.Add(inRegion->fArea);
		area.Subtract(both);
		break;
	}
	default: SetLastError(kGdiErrorInvalidParameter); return RGN_ERROR;
	}
	clip = std::move(area);
	return ClipComplexity(inDC);
}

LONG SelectClipRgn(HDC inDC, HRGN inRegion) { return ExtSelectClipRgn(inDC, inRegion, RGN_COPY); }

namespace {

// The clip (or the whole device) narrowed by a rectangle of logical units.
LONG NarrowClip(HDC inDC, const char* inCall, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom, bool inExclude)
{
	if (!inDC)
		return RGN_ERROR;
	if (inDC->IsLogging())
		inDC->Log(GdiCallLine(inCall, { inLeft, inTop, inRight, inBottom }));
	VRegion area = inDC->GetClipOrDevice();
	// The origins are applied now, so changing them later does not move the clip.
	const VRect rect = DeviceRect(inDC, inLeft, inTop, inRight, inBottom);
	if (inExclude)
		area.Subtract(rect);
	else
		area.Intersect(VRegion(rect));
	inDC->GetState().fClip = std::move(area);
	return ClipComplexity(inDC);
}

} // namespace

LONG IntersectClipRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom) { return NarrowClip(inDC, "IntersectClipRect", inLeft, inTop, inRight, inBottom, false); }

LONG ExcludeClipRect(HDC inDC, LONG inLeft, LONG inTop, LONG inRight, LONG inBottom) { return NarrowClip(inDC, "ExcludeClipRect", inLeft, inTop, inRight, inBottom, true); }

LONG GetClipRgn(HDC inDC, HRGN ioRegion)
{
	if (!inDC || !ioRegion) {
		SetLastError(kGdiErrorInvalidHandle);
		return -1;
	}
	// Zero tells that nothing clips, and ioRegion keeps what it had; 1 means it received a copy of
	// the clip in device pixels.
	if (!inDC->GetState().fClip)
		return 0;
	ioRegion->fArea = *inDC->GetState().fClip;
	return 1;
}

BOOL RectVisible(HDC inDC, const RECT* inRect)
{
	if (!inDC || !inRect)
		return 0;
	return inDC->GetClipOrDevice().Intersects(DeviceRect(inDC, inRect->left, inRect->top, inRect->right, inRect->bottom));
}
