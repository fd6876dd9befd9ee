// Painters: construction, attaching and detaching device contexts, Prepare and Release, Reset,
// and the off-screen and measuring kinds.

#include "oldtoolkit/graphics/VPainter.h"

namespace oldulmo {

namespace {

uint32_t sPainterCounter = 0;

// The window server's back buffers are 32-bit.
constexpr int32_t kScreenDepth = 32;

} // namespace

// Starts with no DC: AttachDC returns before saving anything and prepareCount stays 0, so the
// first Prepare given a DC does the attaching.
VPainter::VPainter()
	: VPainter(nullptr, true)
{}

VPainter::VPainter(HDC inDC, bool inSavesDCState)
	: painterNumber(sPainterCounter++)
{
	// The look is set while hdc is still null. The AttachDC below resets the colours but leaves
	// lookKind and lookHandler alone.
	SetLook(-1);
	savesDCState = inSavesDCState;
	AttachDC(inDC);
	// Construction counts as the outermost Prepare. A later Prepare and Release pair only moves
	// the count from 1 to 2 and back, without saving or restoring the DC again.
	if (dcStateSaved)
		prepareCount = 1;
}

VPainter::~VPainter()
{
	// Must precede the deletions, since GDI will not delete a pen or brush still selected in a DC.
	// Objects deleted here are set to null, so the loop below skips them.
	RestoreDCState(true);
	for (HRGN region : clipStack)
		if (region)
			DeleteObject(region);
	clipStack.clear();
	for (HGDIOBJ object : { static_cast<HGDIOBJ>(frameBrush), static_cast<HGDIOBJ>(backBrush), static_cast<HGDIOBJ>(fillBrush), static_cast<HGDIOBJ>(pen) })
		if (object && !DeleteObject(object))
			(void)::GetLastError();
}

// Runs at each AttachDC, so attributes set earlier do not survive a new attachment. The look, the
// font name and the stacks are kept, and existing pens and brushes are only marked stale, not
// deleted.
void VPainter::BuildEmptyState()
{
	// Patterns not set yet: the sentinel words 0x12345678.
	static constexpr VPattern kUnset { 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12 };
	penPattern = fillPattern = frameBrushPattern = kUnset;
	penColor = fillColor = backColor = textColor = kNoLookColor;
	penSize = 0;
	penMode = textMode = 0;
	penStyle = 0;
	bitmapForeColor = 0;
	bitmapBackColor = 0xFFFFFF;
	extraColor = 0xFFFFFF;
	fontStyle = 0;
	fontSize = -1;
	fontSizeInPixels = false;
	penPointByPoint = false;
	scaled = false;
	scaleH = scaleV = 1;
	zoomed = false;
	zoomH = zoomV = 1;
	originX = originY = 0;
	textAngle = 0;
	penX = penY = 0;
	penXRemainder = 0;
	fontIsTrueType = false;
	drawModeByte = 0;
	realisedMode = kModeNone;
	// 7 = 1 + 2 + 4: font buffer, GDI font and line metrics, the parts UpdateFont takes.
	fontRebuildFlags = 7;
	penDirty = fillBrushDirty = backBrushDirty = true;
}

void VPainter::AttachDC(HDC inDC)
{
	// Equal handles mean "not buffering" to IsBuffering.
	hdc = attachedDC = inDC;
	BuildEmptyState();
	if (!inDC || !savesDCState)
		return;
	// TA_UPDATECP makes text output start at the DC's current position and advance it. Like the
	// SelectObject calls below, this returns the previous setting, which is what gets saved.
	savedTextAlign = ::SetTextAlign(inDC, TA_BASELINE | TA_UPDATECP);
	savedBrush = SelectObject(inDC, GetStockObject(BLACK_BRUSH));
	savedPen = SelectObject(inDC, GetStockObject(BLACK_PEN));
	savedFont = SelectObject(inDC, GetStockObject(SYSTEM_FONT));
	savedTextColor = ::GetTextColor(inDC);
	savedBackColor = ::GetBkColor(inDC);
	GetViewportOrgEx(inDC, &savedViewportOrigin);
	dcStateSaved = true;
	ResetAttributes();
}

void VPainter::RestoreDCState(bool inForget)
{
	// Clearing dcStateSaved at the end makes a second call leave the DC untouched.
	if (hdc && savesDCState && dcStateSaved) {
		GdiFlush();
		::SetTextAlign(hdc, savedTextAlign);
		SetViewportOrgEx(hdc, savedViewportOrigin.x, savedViewportOrigin.y, nullptr);
		// The painter's own objects, displaced by the DC's, are deleted and forgotten.
		if (HGDIOBJ displaced = SelectObject(hdc, savedBrush); displaced && displaced == fillBrush) {
			DeleteObject(fillBrush);
			fillBrush = nullptr;
			fillBrushDirty = true;
		}
		if (HGDIOBJ displaced = SelectObject(hdc, savedPen); displaced && displaced == pen) {
			DeleteObject(pen);
			pen = nullptr;
			penDirty = true;
		}
		// Compared with the saved font, not with a member as above: any other font found in the DC
		// is taken as the painter's to delete.
		if (HGDIOBJ displaced = SelectObject(hdc, savedFont); displaced && displaced != savedFont)
			DeleteObject(displaced);
		::SetTextColor(hdc, savedTextColor);
		::SetBkColor(hdc, savedBackColor);
		dcStateSaved = false;
	}
	// Without inForget the handle stays, so a later Prepare without an argument can attach the
	// same DC again.
	if (inForget)
		hdc = attachedDC = nullptr;
}

void VPainter::Prepare(HDC inDC)
{
	if (prepareCount == 0 && !IsBuffering()) {
		savesDCState = true;
		// Comes before AttachDC, whose BuildEmptyState zeroes originX and originY; savesDCState
		// must be true by then too, or AttachDC would save nothing.
		PushOrigin(-originX, -originY);
		AttachDC(inDC ? inDC : hdc);
	}
	++prepareCount;
}

int32_t VPainter::Release()
{
	if (prepareCount == 0)
		return 0;
	if (--prepareCount == 0 && !IsBuffering()) {
		// Needs savesDCState still true, so the flag is cleared only afterwards.
		RestoreDCState(false);
		PopOrigin();
		savesDCState = false;
	}
	return prepareCount;
}

void VPainter::Reset()
{
	// The three restore stacks are dropped without deleting their handles, whereas the clip
	// regions below belong to the painter and are deleted. The DC, prepareCount and the colours
	// stay as they are.
	objectRestoreStack.clear();
	brushRestoreStack.clear();
	penRestoreStack.clear();
	drawModeStack.Clear();
	originStack.Clear();
	zoomStack.Clear();
	penPositionStack.Clear();
	for (HRGN region : clipStack)
		if (region)
			DeleteObject(region);
	clipStack.clear();
	zoomH = zoomV = scaleH = scaleV = 1;
	originX = originY = 0;
	drawModeByte = 0;
	zoomed = scaled = false;
	textAngle = 0;
	penXRemainder = 0;
	fontRebuildFlags = 7;
	penDirty = fillBrushDirty = backBrushDirty = true;
}

// --- Off-screen painters

VOffscreenPainter::VOffscreenPainter(int32_t inWidth, int32_t inHeight, int32_t inDepth)
	: width(inWidth)
	, height(inHeight)
{
	ownDC = CreateCompatibleDC(nullptr);
	if (!ownDC)
		return;
	BITMAPINFO info;
	// The bitmap is at least 8 by 1, while width and height keep the sizes asked for: 5 by 0 makes
	// an 8 by 1 bitmap, but GetWidth still returns 5. The negative height makes the rows run from
	// the top down.
	info.bmiHeader.biWidth = inWidth < 8 ? 8 : inWidth;
	info.bmiHeader.biHeight = -(inHeight < 1 ? 1 : inHeight);
	// Depth 0 is the screen's: a new memory DC holds a one-bit bitmap, so its own depth is not it.
	info.bmiHeader.biBitCount = WORD(inDepth ? inDepth : kScreenDepth);
	info.bmiHeader.biXPelsPerMeter = info.bmiHeader.biYPelsPerMeter = 2800;
	bitmap = CreateDIBSection(ownDC, &info, DIB_RGB_COLORS, &bits);
	if (!bitmap)
		return;
	savedBitmap = SelectObject(ownDC, bitmap);
	AttachDC(ownDC);
	if (dcStateSaved)
		prepareCount = 1;
}

VOffscreenPainter::~VOffscreenPainter()
{
	// Clears hdc, so the base destructor does not touch the DC deleted here. The bitmap must then
	// be deselected before it can be deleted.
	RestoreDCState(true);
	if (ownDC && savedBitmap)
		SelectObject(ownDC, savedBitmap);
	if (bitmap)
		DeleteObject(bitmap);
	if (ownDC)
		DeleteDC(ownDC);
}

VComputingPainter::VComputingPainter()
{
	ownDC = CreateCompatibleDC(nullptr);
	// If no DC could be made, AttachDC takes the null handle and only resets the attributes;
	// prepareCount then stays 0.
	AttachDC(ownDC);
	if (dcStateSaved)
		prepareCount = 1;
}

VComputingPainter::~VComputingPainter()
{
	RestoreDCState(true);
	if (ownDC)
		DeleteDC(ownDC);
}

VPictureRecorder::VPictureRecorder(HDC inReference, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inUseScreen)
	: width(inWidth)
	, height(inHeight)
{
	// The frame in hundredths of millimetres from the reference device's size and resolution
	// (the screen's at 72 dpi without one), truncated.
	const int64_t hSize = inReference ? GetDeviceCaps(inReference, HORZSIZE) : 0, hRes = inReference ? GetDeviceCaps(inReference, HORZRES) : 0;
	const int64_t vSize = inReference ? GetDeviceCaps(inReference, VERTSIZE) : 0, vRes = inReference ? GetDeviceCaps(inReference, VERTRES) : 0;
	// Without a reference 72 pixels give 72 * 2540 / 72 = 2540, one inch. On a device 300 mm and
	// 1500 pixels wide, 100 pixels give 100 * 300 * 100 / 1500 = 2000, or 20 mm.
	const auto hundredths = [](int64_t inPixels, int64_t inSize, int64_t inRes) { return LONG(inSize > 0 && inRes > 0 ? inPixels * inSize * 100 / inRes : inPixels * 2540 / 72); };
	// Far edges are converted from the sum, so truncation does not add up: without a reference, x
	// = 3 and width = 3 give 105 and 211, not 105 + 105 = 210.
	const RECT frame { hundredths(inX, hSize, hRes), hundredths(inY, vSize, vRes), hundredths(int64_t(inX) + inWidth, hSize, hRes), hundredths(int64_t(inY) + inHeight, vSize, vRes) };
	(void)inUseScreen; // without a reference the screen is the only one
	static const char16_t kDescription[] = u"Qz Marrowin\0Temporary picture\0";
	metafileDC = CreateEnhMetaFileW(nullptr, nullptr, &frame, kDescription);
	if (!metafileDC)
		return;
	ownsMetafile = true;
	AttachDC(metafileDC);
	// Maps logical (inX, inY) to the viewport origin, so callers draw in their own coordinates.
	SetWindowOrgEx(metafileDC, inX, inY, nullptr);
	IntersectClipRect(metafileDC, inX, inY, inX + inWidth, inY + inHeight);
}

VPictureRecorder::~VPictureRecorder()
{
	if (ownsMetafile)
		DeleteEnhMetaFile(StopRecording());
}

HENHMETAFILE VPictureRecorder::StopRecording()
{
	if (!ownsMetafile)
		return nullptr;
	// Has to happen while the metafile DC exists, as CloseEnhMetaFile ends it.
	RestoreDCState(true);
	// From here the handle is the caller's: the destructor will not delete it and further calls
	// return null.
	ownsMetafile = false;
	HENHMETAFILE metafile = CloseEnhMetaFile(metafileDC);
	metafileDC = nullptr;
	return metafile;
}

HENHMETAFILE VPictureRecorder::CloseMetafile() { return StopRecording(); }

std::unique_ptr<VEmfData> VPictureRecorder::GetImageData()
{
	HENHMETAFILE metafile = CloseMetafile();
	return metafile ? std::make_unique<VEmfData>(metafile, true) : nullptr;
}

std::unique_ptr<VPicture> VPictureRecorder::GetPicture()
{
	std::unique_ptr<VEmfData> data = GetImageData();
	if (!data)
		return nullptr;
	int32_t pictureWidth = 0, pictureHeight = 0;
	// The size is read before std::move leaves data empty.
	data->GetSize(pictureWidth, pictureHeight);
	return std::make_unique<VPicture>(std::move(data), 0, 0, pictureWidth, pictureHeight, int16_t(1));
}

} // namespace oldulmo
