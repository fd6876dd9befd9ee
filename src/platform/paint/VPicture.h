#pragma once

// A picture: shared, immutable picture data plus the drawing settings of this holder. The
// data is PNG or JPEG (or bytes no codec reads); it is decoded at its first use and the image
// kept with the data.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VAffineTransform.h"
#include "platform/paint/VColor.h"

#include <mutex>
#include <vector>

namespace ulmo {

class VGraphicContext;
class VImage;
class VPicture;
class VPictureCodec;
class VPictureQDBridgeBase;
struct VPictureDrawingSettings;
struct VRect;

class VPictureData : public IRefCountable {
public:
	explicit VPictureData(std::vector<uBYTE> inBytes);
	~VPictureData() override;
	const std::vector<uBYTE>& GetBytes() const { return fBytes; }
	// The codec whose signature the bytes carry; null when none.
	const VPictureCodec* GetCodec() const { return fCodec; }
	// Decodes once (any thread); later calls answer the same image or the same error,
	// thrown again.
	[[nodiscard]] VError GetImage(VRefPtr<VImage>& outImage) const;
	// The decoded image with its opaque white pixels made transparent, made once and kept;
	// the decoding error otherwise.
	[[nodiscard]] VError GetImageWithoutWhite(VRefPtr<VImage>& outImage) const;

	// New data of the image's pixels inside the rectangle (cut to the image), in PNG; null
	// when nothing of the image is inside or the data cannot be decoded.
	VRefPtr<VPictureData> CreateSubPicture(sLONG inLeft, sLONG inTop, sLONG inWidth, sLONG inHeight) const;
	// New PNG data of the image in gray (luminance), alpha kept; null when undecodable.
	VRefPtr<VPictureData> ConvertToGray() const;
	// New PNG data of the image with the pixels of that opaque colour (0xRRGGBB) made
	// transparent; null when undecodable.
	VRefPtr<VPictureData> MakeTransparent(uLONG inRGB) const;
	// Whether both decode to the same pixels. When they differ, outMask is PNG data of the
	// larger size: opaque black where the pixels differ (or only one picture has pixels),
	// opaque white elsewhere; null when they are equal. False without a mask when either
	// cannot be decoded.
	bool Compare(const VPictureData& inOther, VRefPtr<VPictureData>& outMask) const;
	// Data of the Mac picture codec ("pict"), which draws through the QuickDraw bridge.
	bool IsMacPicture() const;

	// The program's QuickDraw bridge (VPicture::InitQDBridge); null until one is installed.
	static const VPictureQDBridgeBase* sQDBridge;

private:
	std::vector<uBYTE> fBytes;
	const VPictureCodec* fCodec;
	mutable std::mutex fMutex;
	mutable bool fDecoded = false;
	mutable VError fDecodeError = 0;
	mutable VRefPtr<VImage> fImage;
	mutable VRefPtr<VImage> fImageWithoutWhite;
};

// The drawing matrix is affine: (x, y) -> (x * fScaleX + y * fSkewX + fTranslateX,
// x * fSkewY + y * fScaleY + fTranslateY); the alpha (0 to 255) fades the picture drawn.
struct VPictureDrawingSettings {
	sLONG fMode = 0;
	Real fScaleX = 1.0;
	Real fScaleY = 1.0;
	Real fTranslateX = 0.0;
	Real fTranslateY = 0.0;
	Real fSkewX = 0.0;
	Real fSkewY = 0.0;
	uBYTE fAlpha = 255;
	bool operator==(const VPictureDrawingSettings&) const = default;

	VAffineTransform GetMatrix() const { return { fScaleX, fSkewY, fSkewX, fScaleY, fTranslateX, fTranslateY }; }
	void SetMatrix(const VAffineTransform& inMatrix);
	// Drawn as the data is: identity matrix, opaque.
	bool IsPlain() const { return GetMatrix().IsIdentity() && fAlpha == 255; }
};

// How a matrix joins the picture's: applied before it (prepend) or after it (append).
enum PictureMatrixOrder : sLONG { PMO_PREPEND = 0, PMO_APPEND = 1 };

// How a thumbnail places the picture: stretched to the thumbnail, scaled to fit keeping its
// proportions from the top left, or the same centred.
enum PictureThumbnailMode : sLONG { PTM_SCALE_TO_FIT = 5, PTM_PROPORTIONAL = 7, PTM_PROPORTIONAL_CENTERED = 8 };

// How a composed picture places its second part against its first.
enum PictureComposition : sLONG {
	PC_NONE = -1,
	PC_HORIZONTAL = 0, // beside, to the right
	PC_VERTICAL = 1, // below
	PC_SUPERIMPOSED = 2 // over
};

// What the graphics library leaves to the program for Mac pictures: QuickDraw drawing. The
// program installs one bridge (VPicture::InitQDBridge), which lives as long as the process.
class VPictureQDBridgeBase {
public:
	virtual ~VPictureQDBridgeBase() = default;
	// Plays Mac picture data into the rectangle of the context, clipped to it: once, scaled to
	// it, or tiled at the picture's own size from its top left across and down while a tile's
	// corner lies inside. Transparent: the white of its bit maps lets what is under them show
	// (QuickDraw's transparent copies); its shapes draw as they are. False for other data or
	// data that does not play whole (what came before the damage stays drawn).
	virtual bool DrawPictureData(VGraphicContext& ioContext, const VPictureData& inData, const VRect& inRect, bool inTransparent, bool inTiled) const = 0;
	// The picture as a Mac picture in a new emulation handle (header words in the machine's
	// order), which the caller disposes of: its own data when it is one and the settings (the
	// picture's without any) leave its matrix alone, else the picture drawn under them on
	// white at the size they give it. Null, the error thrown, when it cannot be drawn.
	virtual char** CreatePicHandleFromPicture(const VPicture& inPicture, const VPictureDrawingSettings* inSettings) const = 0;
};

class VPicture {
public:
	// Installs the program's bridge (null removes it); the caller keeps it alive.
	static void InitQDBridge(const VPictureQDBridgeBase* inBridge);

	VPicture() = default;
	VPicture(const VPicture& inSource) = default;
	VPicture& operator=(const VPicture& inSource) = default;

	// Shares the source's data and takes its settings.
	void FromVPicture_Retain(const VPicture& inSource) { *this = inSource; }
	// Wraps bytes as picture data; no bytes give an empty picture. Bytes of our own format
	// ("qpct", IsVPictureData) become the whole picture they hold.
	void EncapsulateBlob(const void* inBytes, VSize inCount);

	// Our own format: the whole picture (its data, parts, drawing settings, keywords and file
	// name) in one blob, however many picture data it is drawn from.
	static bool IsVPictureData(const void* inBytes, VSize inCount);
	void WriteVPictureData(std::vector<uBYTE>& outBytes) const;
	// Becomes the picture the blob holds; VE_PICTURE_BAD_DATA or VE_PICTURE_TRUNCATED (thrown)
	// for one that is damaged, the picture left as it was.
	[[nodiscard]] VError FromVPictureData(const void* inBytes, VSize inCount);
	// The data in a new emulation memory handle, which the caller disposes of; null for a
	// picture without data of its own (empty or composed) or when memory runs out. Pictures
	// keep one format here, so the data goes as stored whatever inConvert asks.
	char** GetPicHandle(bool inConvert) const;
	// The handle's bytes become the data (the handle stays the caller's); null or empty: an
	// empty picture.
	void FromMacPicHandle(char** inHandle);

	// Encodes the image with the codec and holds the result as its data.
	[[nodiscard]] VError SetImage(const VImage& inImage, const VPictureCodec& inCodec);
	// The decoded image of the data (not of a composed picture): VE_PICTURE_UNKNOWN_FORMAT
	// for data no codec reads, or the codec's error.
	[[nodiscard]] VError GetImage(VRefPtr<VImage>& outImage) const;
	// The same with white as the transparent colour (VPictureData::GetImageWithoutWhite).
	[[nodiscard]] VError GetImageWithoutWhite(VRefPtr<VImage>& outImage) const;

	// The bytes in the codec's format (VPictureCodec::EncodeToBlob): the data's own when it is of
	// that format, else the picture (composed ones drawn at their natural size) encoded by the
	// codec; Mac pictures come from the QuickDraw bridge when one is installed, our own format
	// holds the picture as it is. Empty for an empty picture; the decoding or encoding error
	// otherwise. A quality from 0 to 1 (a lossy codec's) encodes the image again even when the
	// data is of that format already.
	[[nodiscard]] VError EncodeWith(const VPictureCodec& inCodec, std::vector<uBYTE>& outBytes, double inQuality = -1) const;
	// The picture as one image: its data's, or, composed or with drawing settings, the picture
	// drawn at its natural size.
	[[nodiscard]] VError RenderImage(VRefPtr<VImage>& outImage) const;
	// The natural size: the frame's (the image's, or the parts' put together, under the
	// matrix); false when a part's data cannot be decoded.
	bool GetNaturalSize(double& outWidth, double& outHeight) const;
	// The natural size in whole pixels; 0 when it cannot be had.
	sLONG GetWidth() const;
	sLONG GetHeight() const;
	// Where the picture is drawn from (its drawing settings' offsets) and its transfer mode.
	sLONG GetPicEnd_PosX() const { return sLONG(fSettings.fTranslateX); }
	sLONG GetPicEnd_PosY() const { return sLONG(fSettings.fTranslateY); }
	sLONG GetPicEnd_TransfertMode() const { return fSettings.fMode; }
	// The frame the picture is drawn in, in its own coordinates: the data's rectangle under the
	// matrix, widened to take in the origin. False as GetNaturalSize.
	bool GetFrame(VRect& outFrame) const;
	// Joins the matrix to the drawing settings' in that order.
	void MultiplyMatrix(const VAffineTransform& inMatrix, PictureMatrixOrder inOrder);
	// A picture of inWidth by inHeight pixels on the background, the picture placed in the
	// mode; VE_PICTURE_UNKNOWN_FORMAT for a picture that cannot be drawn, the encoding's
	// error otherwise. inTransparentUnder keeps the picture's white transparent.
	[[nodiscard]] VError BuildThumbnail(sLONG inWidth, sLONG inHeight, PictureThumbnailMode inMode, bool inTransparentUnder, const VColor& inBackground, VPicture& outThumbnail) const;
	// Becomes a picture of that data with these settings.
	void SetData(VRefPtr<VPictureData> inData, const VPictureDrawingSettings& inSettings);

	bool IsEmpty() const { return (!fData || fData->GetBytes().empty()) && fParts.empty(); }
	VSize GetDataSize() const { return fData ? fData->GetBytes().size() : 0; }
	const VPictureData* GetData() const { return fData.Get(); }
	bool HasSameData(const VPicture& inOther) const;
	const VPictureDrawingSettings& GetSettings() const { return fSettings; }
	void SetSettings(const VPictureDrawingSettings& inSettings) { fSettings = inSettings; }

	// Becomes a picture made of two others (each keeping its own data and settings), with
	// no data of its own and the identity matrix.
	void BuildComposed(PictureComposition inKind, const VPicture& inFirst, const VPicture& inSecond);
	PictureComposition GetComposition() const { return fComposition; }
	const std::vector<VPicture>& GetParts() const { return fParts; }
	// Where a composed picture's two parts go in its own coordinates (before its matrix), the
	// union starting at 0, 0; false when not composed or a part cannot be decoded.
	bool GetPartRects(VRect& outFirst, VRect& outSecond) const;

	const VString& GetKeywords() const { return fKeywords; }
	void SetKeywords(const VString& inKeywords) { fKeywords = inKeywords; }
	// The name of the file the picture is remembered as coming from (empty: none).
	const VString& GetSourceFileName() const { return fSourceFileName; }
	void SetSourceFileName(const VString& inName) { fSourceFileName = inName; }
	// The picture data it is drawn from, its parts' in order for a composed picture.
	sLONG CountPictureData() const;
	// The data at the 1-based position of that order; null past it.
	const VPictureData* GetPictureData(sLONG inIndex) const;

private:
	// The data's size (a composed picture's parts put together) before the matrix.
	bool GetUntransformedSize(double& outWidth, double& outHeight) const;

	VRefPtr<VPictureData> fData;
	VPictureDrawingSettings fSettings;
	PictureComposition fComposition = PC_NONE;
	std::vector<VPicture> fParts;
	VString fKeywords;
	VString fSourceFileName;
};

} // namespace ulmo
