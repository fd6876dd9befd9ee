#pragma once

// Picture codecs: PNG, JPEG, GIF, TIFF, WebP, BMP, SVG (read only, and drawn as vectors),
// JPEG 2000, our own "qpct" (and the codecs registered) data to and from images. Data comes from fields, files and
// resources, so a codec trusts none of it: dimensions are checked against the image limits
// before pixels are allocated, the libraries' errors come back as errors (never an exit),
// and truncated data is an error.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace ulmo {

class VFile;
class VImage;
class VPicture;

class VPictureCodec {
public:
	virtual ~VPictureCodec() = default;

	static const VPictureCodec& GetPNGCodec();
	static const VPictureCodec& GetJPEGCodec();
	static const VPictureCodec& GetGIFCodec();
	static const VPictureCodec& GetTIFFCodec();
	static const VPictureCodec& GetWebPCodec();
	static const VPictureCodec& GetBMPCodec();
	static const VPictureCodec& GetSVGCodec();
	static const VPictureCodec& GetJPEG2000Codec();
	// Our own format ("qpct"), holding a whole picture of any number of picture data
	// (VPicture::WriteVPictureData); decoded, the picture drawn.
	static const VPictureCodec& GetQPCTCodec();
	// "png", "jpeg", "gif", "tiff", "webp", "bmp", "svg", "jpeg2000", "qpct"
	virtual std::string_view GetName() const = 0;
	virtual std::string_view GetMIMEType() const = 0;
	// Whether the data is of this codec's format, by its signature or header.
	virtual bool ValidateData(const void* inBytes, VSize inCount) const = 0;
	// The dimensions the data claims, read from its header only.
	[[nodiscard]] virtual VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const = 0;
	// VE_PICTURE_BAD_DATA, VE_PICTURE_TRUNCATED or VE_PICTURE_TOO_LARGE thrown on failure.
	[[nodiscard]] virtual VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const = 0;
	[[nodiscard]] virtual VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const = 0;
	// With an image quality from 0 (smallest) to 1 (best); a lossless codec ignores it.
	[[nodiscard]] virtual VError EncodeWithQuality(const VImage& inImage, double inQuality, std::vector<uBYTE>& outBytes) const { return Encode(inImage, outBytes); }
	// A vector format draws its data stretched into the rectangle of the Cairo context, at the
	// context's own resolution; a raster format (its image is drawn instead) and data that does
	// not draw answer false.
	virtual bool RenderVectors(const void* inBytes, VSize inCount, cairo_t* inCairo, double inLeft, double inTop, double inWidth, double inHeight) const { return false; }

	// The picture (its data, parts and drawing settings) as bytes of this codec: the data as it
	// is when it is of this codec, drawn plainly and no quality is asked, else the picture drawn
	// at its natural size and encoded (with the quality, from 0 to 1, when one is given).
	// Empty for an empty picture.
	[[nodiscard]] virtual VError EncodeToBlob(const VPicture& inPicture, double inQuality, std::vector<uBYTE>& outBytes) const;
	// The same bytes as the file's whole content (a file already there is replaced); nothing is
	// written on an error (VE_PICTURE_CANNOT_ENCODE thrown for no bytes).
	[[nodiscard]] virtual VError EncodeToFile(const VPicture& inPicture, double inQuality, const VFile& inFile) const;

protected:
	// The bytes as the file's whole content.
	[[nodiscard]] static VError WriteFileContent(const VFile& inFile, const std::vector<uBYTE>& inBytes);
};

// The codecs pictures are read and written with, and their searches. Codecs live as long as the
// program, so what a search answers needs no release.
class VPictureCodecFactory {
public:
	// The codecs of the drawing library itself, in the order the searches try them.
	static const std::vector<const VPictureCodec*>& GetBuiltInCodecs();
	// The built-in ones, then, with the flag off, those registered beside them (the older
	// formats').
	static std::vector<const VPictureCodec*> GetCodecList(bool inBuiltInOnly);
	// The codec whose signature the data starts with; null when none.
	static const VPictureCodec* RetainDecoder(const void* inBytes, VSize inCount);
	// By file extension ("png", "jpg", "jpeg", "gif", "tif", "tiff", "webp", "bmp", "svg", "jp2",
	// "j2k", "j2c", "qpct", those of the codecs registered, any case, with or without the dot);
	// null when none.
	static const VPictureCodec* RetainDecoderForExtension(std::string_view inExtension);
	// By identifier: a MIME type, a file extension or another name a codec registered with
	// ("com.apple.pict"), any case; null when none. It decodes too; SVG's never encodes.
	static const VPictureCodec* RetainEncoderByIdentifier(std::string_view inIdentifier);
	// The file extensions the codec is found by (lower case, without the dot), in the order of
	// the searches; empty for a codec not among them.
	static std::vector<std::string> GetFileExtensions(const VPictureCodec& inCodec);
	// A codec of another platform library (PICT) joins the searches, after the built-in ones;
	// made once when its library loads, it lives as long as the program.
	static void RegisterCodec(const VPictureCodec& inCodec, std::initializer_list<std::string_view> inExtensions, std::initializer_list<std::string_view> inOtherNames = {});
};

} // namespace ulmo
