#pragma once

// The bridge between pictures and QuickDraw-era drawing: Mac pictures (PICT) played into
// enhanced metafiles, and bitmaps written as PICTs. PICT handles are memory handles of the
// emulation whose five header words (size, then the frame's top, left, bottom, right) stand
// in the machine's byte order, the rest most significant byte first.

#include "platform/paint/VPicture.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Metafile.h"

#include <cstdint>

// What GetObject tells of a DIB section: its size, row bytes, depth and bits, and the
// header it was made from (a positive height: rows stored bottom-up).
struct BITMAP {
	LONG bmType = 0;
	LONG bmWidth = 0;
	LONG bmHeight = 0;
	LONG bmWidthBytes = 0;
	WORD bmPlanes = 1;
	WORD bmBitsPixel = 0;
	void* bmBits = nullptr;
};
struct DIBSECTION {
	BITMAP dsBm;
	BITMAPINFOHEADER dsBmih;
};

// Installed in the graphics library when the library loads, so pictures of the Mac picture
// codec draw through it wherever pictures are drawn (forms, list boxes, printing, PDF).
class VPictureQDBridge final : public ulmo::VPictureQDBridgeBase {
public:
	VPictureQDBridge() = default;
	// Uninstalls itself when it is the graphics library's bridge.
	~VPictureQDBridge() override;
	VPictureQDBridge(const VPictureQDBridge&) = delete;
	VPictureQDBridge& operator=(const VPictureQDBridge&) = delete;

	// The picture played into a new metafile whose frame is the picture's, moved to 0, 0 (in
	// hundredths of millimetres at the screen's resolution); null for a handle that holds no
	// whole picture or a frame past the limits.
	HENHMETAFILE CreateEMFFromPicHandle(char** inPict) const;
	// The same for picture data of the PICT codec; null for other data.
	HENHMETAFILE CreateEMFFromPictureData(const ulmo::VPictureData& inData) const;
	// A version-2 PICT of the bitmap in a new emulation handle: 2, 4 and 8 bits per pixel as
	// packed indexed rows, 16 bits as big-endian words, 24 and 32 bits as packed red, green and
	// blue planes (packed whatever their width, as ImageMagick writes them too), 1 bit as
	// header and clip alone. Null (last error 2) for another depth, or
	// for rows the bits do not hold.
	char** CreatePicHandleFromDIBSection(const DIBSECTION& inSection) const;
	// The bitmap's pixels as a 32-bit top-down DIB section, then as above.
	char** CreatePicHandleFromHBITMAP(HBITMAP inBitmap) const;
	// Its own Mac picture copied when the settings' matrix is the identity; otherwise drawn on
	// white at the size the settings give it and written as a 32-bit pixel map (as above).
	char** CreatePicHandleFromPicture(const ulmo::VPicture& inPicture, const ulmo::VPictureDrawingSettings* inSettings) const override;
	// Plays the picture's opcodes on the context (a PDF or printer page keeps its shapes as
	// vectors): scaled into the rectangle, or tiled at its own size (at most 4,096 tiles);
	// transparent, its bit maps copied in QuickDraw's transparent mode.
	bool DrawPictureData(ulmo::VGraphicContext& ioContext, const ulmo::VPictureData& inData, const ulmo::VRect& inRect, bool inTransparent, bool inTiled) const override;
};

// The program's one bridge.
const VPictureQDBridge& GetPictureQDBridge();
