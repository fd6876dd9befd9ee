#pragma once

// Enhanced metafiles: a recorded drawing that plays back on any DC or graphic context, held
// as its EMF bytes (ECMA-234 records written and read by our own code). A metafile DC records
// every drawing it receives (raster operations as copies, as on any vector target);
// VEmfGraphicContext records a graphic context's drawing the same way, so that whatever draws
// on a context (the QuickDraw player, a DC over it) can be kept as a metafile. Windows
// metafiles (WMF) convert to and from them. Bytes from outside are checked record by record:
// a record past the data, a count past its record or a bitmap larger than the limits makes
// the bytes no metafile (null) or ends the playback there (false).

#include "platform/win/gdi/Gdi.h"

#include "platform/paint/VGraphicContext.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GdiEnhMetaFile;
using HENHMETAFILE = GdiEnhMetaFile*;

struct SIZEL {
	LONG cx = 0;
	LONG cy = 0;
};

// The header record's fields (bounds in device pixels of the reference device, frame in
// hundredths of a millimetre).
struct ENHMETAHEADER {
	DWORD iType = 1;
	DWORD nSize = 0;
	RECT rclBounds;
	RECT rclFrame;
	DWORD dSignature = 0;
	DWORD nVersion = 0;
	DWORD nBytes = 0;
	DWORD nRecords = 0;
	WORD nHandles = 0;
	DWORD nDescription = 0;
	SIZEL szlDevice;
	SIZEL szlMillimeters;
	SIZEL szlMicrometers; // 0, 0 in headers without the extension
};

// Records what is drawn on it from its creation to Finish, in pixels of a device of a size and
// resolution (dots per inch). Clips, transforms, colours, patterns, dashes, fonts and images
// go into records as the drawing needs them.
class VEmfGraphicContext : public ulmo::VGraphicContext {
public:
	// inFrame: the picture's frame in hundredths of a millimetre, null for the bounds of what
	// was drawn.
	VEmfGraphicContext(LONG inWidth, LONG inHeight, LONG inDPI, const RECT* inFrame = nullptr, const std::u16string& inDescription = {});
	~VEmfGraphicContext() override;

	void FillRect(const ulmo::VRect& inRect) override;
	void FrameRect(const ulmo::VRect& inRect) override;
	void EraseRect(const ulmo::VRect& inRect, const ulmo::VColor& inColor) override;
	void FillOval(const ulmo::VRect& inRect) override;
	void FrameOval(const ulmo::VRect& inRect) override;
	void DrawLine(const ulmo::VPoint& inFrom, const ulmo::VPoint& inTo) override;
	void FillPolygon(const std::vector<ulmo::VPoint>& inPoints) override;
	void FramePolygon(const std::vector<ulmo::VPoint>& inPoints, bool inClosed) override;
	void FillRoundRect(const ulmo::VRect& inRect, double inDiameter) override;
	void FrameRoundRect(const ulmo::VRect& inRect, double inDiameter) override;
	void DrawText(const ulmo::VString& inText, const ulmo::VPoint& inBaseline) override;
	void DrawImage(const ulmo::VImage& inImage, const ulmo::VRect& inDestination) override;

	// The records with their header and end; nothing more is recorded after.
	std::vector<uint8_t> Finish();

	struct Impl;

private:
	std::unique_ptr<Impl> fImpl;
};

// --- Metafiles
// A DC recording into a new metafile; the reference DC and the file name are not used (the
// screen at 72 dpi; memory metafiles only). Null when the frame is empty or past the limits.
HDC CreateEnhMetaFileW(HDC inReference, const char16_t* inFileName, const RECT* inFrame, const char16_t* inDescription);
// Ends the recording and deletes the DC; null for a DC that is no metafile DC.
HENHMETAFILE CloseEnhMetaFile(HDC inDC);
BOOL DeleteEnhMetaFile(HENHMETAFILE inMetafile);
// A copy in memory (the file name is not used).
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE inMetafile, const char16_t* inFileName);
// The bytes; with no buffer, their size. 0 for no metafile or a buffer too small.
UINT GetEnhMetaFileBits(HENHMETAFILE inMetafile, UINT inSize, uint8_t* outData);
// Null for bytes that are no whole metafile (checked record by record).
HENHMETAFILE SetEnhMetaFileBits(UINT inSize, const uint8_t* inData);
UINT GetEnhMetaFileHeader(HENHMETAFILE inMetafile, UINT inSize, ENHMETAHEADER* outHeader);
// Plays the records with the picture's frame mapped onto the rectangle (logical units of the
// DC): on a DC over a context or an image through its clip (and raster operation), on a
// recording DC as one logged call, on a metafile DC into its records. False when a record is
// damaged (what came before it stays drawn).
BOOL PlayEnhMetaFile(HDC inDC, HENHMETAFILE inMetafile, const RECT* inRect);

// The same on a graphic context, the frame mapped onto a rectangle of its user space.
bool PlayEnhMetaFileOnContext(const uint8_t* inData, size_t inSize, ulmo::VGraphicContext& ioContext, const ulmo::VRect& inDestination);
// Whether the bytes are a whole metafile (header, records within it and their sizes, the end).
bool IsEnhMetaFileData(const uint8_t* inData, size_t inSize, ENHMETAHEADER* outHeader = nullptr);
// The frame of a metafile in pixels of its reference device.
bool GetEnhMetaFileFrame(const ENHMETAHEADER& inHeader, ulmo::VRect& outFrame);

// --- Windows metafiles
enum : LONG { MM_TEXT = 1, MM_ANISOTROPIC = 8, MM_ISOTROPIC = 7 };
struct METAFILEPICT {
	LONG mm = MM_ANISOTROPIC;
	LONG xExt = 0;
	LONG yExt = 0;
	void* hMF = nullptr;
};
// The metafile's drawing as Windows metafile records (an 18-byte header, records of 16-bit
// words, the end record), in device pixels under an anisotropic window of the frame's size;
// with no buffer, the size. 0 for no metafile or a buffer too small.
UINT GetWinMetaFileBits(HENHMETAFILE inMetafile, UINT inSize, uint8_t* outData, LONG inMapMode, HDC inReference);
// A metafile drawing the Windows metafile; its frame the picture's extents (hundredths of a
// millimetre) when given, else the window's extent at 72 dpi. Null for bytes that are no
// whole Windows metafile (checked record by record).
HENHMETAFILE SetWinMetaFileBits(UINT inSize, const uint8_t* inData, HDC inReference, const METAFILEPICT* inPicture);
// Whether the bytes are a whole Windows metafile (an optional placeable header, the header,
// records within the data, the end record), and its frame in 72-dpi pixels (the placeable
// box, else the first window extent).
bool IsWinMetaFileData(const uint8_t* inData, size_t inSize);
bool GetWinMetaFileFrame(const uint8_t* inData, size_t inSize, ulmo::VRect& outFrame);
// Plays Windows metafile records with the window mapped onto the rectangle of the context.
bool PlayWinMetaFileOnContext(const uint8_t* inData, size_t inSize, ulmo::VGraphicContext& ioContext, const ulmo::VRect& inDestination);

// The metafile's bytes (for callers that keep them elsewhere).
const std::vector<uint8_t>& GetEnhMetaFileData(HENHMETAFILE inMetafile);
