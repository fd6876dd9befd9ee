// "qpct", our own picture format: a whole picture, however many picture data it is drawn from,
// in one blob. Every value big-endian:
//   "qpct", version (16 bits, 1), then the picture as a node:
//   kind (8 bits: 0 empty, 1 data, 2 composed), mode (32), the matrix's scale x, scale y,
//   translation x, translation y, skew x, skew y (IEEE doubles), alpha (8), keywords and the
//   source file's name (each a 32-bit length and UTF-8);
//   data: its size (32) and its bytes, which are of another format;
//   composed: the composition (8 bits: 0 beside, 1 below, 2 over) and its two parts as nodes.
// The blob comes from fields, files and methods: every length is checked against what is left,
// parts nest at most 32 deep, and data that is itself "qpct" is refused.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace ulmo {

namespace {

constexpr uBYTE kMagic[4] = { 'q', 'p', 'c', 't' };
constexpr uint16_t kVersion = 1;
constexpr int kMaxDepth = 32;

enum NodeKind : uBYTE { NK_EMPTY = 0, NK_DATA = 1, NK_COMPOSED = 2 };

class Writer {
public:
	explicit Writer(std::vector<uBYTE>& outBytes)
		: fBytes(outBytes)
	{}
	void Byte(uBYTE inValue) { fBytes.push_back(inValue); }
	void Word(uint16_t inValue) { Byte(uBYTE(inValue >> 8)), Byte(uBYTE(inValue)); }
	void Long(uint32_t inValue) { Word(uint16_t(inValue >> 16)), Word(uint16_t(inValue)); }
	void Double(double inValue)
	{
		const uint64_t bits = std::bit_cast<uint64_t>(inValue);
		Long(uint32_t(bits >> 32)), Long(uint32_t(bits));
	}
	void Bytes(const uBYTE* inBytes, size_t inCount) { fBytes.insert(fBytes.end(), inBytes, inBytes + inCount); }
	void Text(const VString& inText)
	{
		const std::string utf8 = inText.ToUTF8();
		Long(uint32_t(utf8.size()));
		Bytes(reinterpret_cast<const uBYTE*>(utf8.data()), utf8.size());
	}

private:
	std::vector<uBYTE>& fBytes;
};

// Reads what is left; a read past the end marks the reader truncated and gives zeros.
class Reader {
public:
	Reader(const uBYTE* inBytes, size_t inCount)
		: fAt(inBytes)
		, fLeft(inCount)
	{}
	bool Truncated() const { return fTruncated; }
	size_t Left() const { return fLeft; }
	const uBYTE* Take(size_t inCount)
	{
		if (fTruncated || inCount > fLeft) {
			fTruncated = true;
			return nullptr;
		}
		const uBYTE* at = fAt;
		fAt += inCount, fLeft -= inCount;
		return at;
	}
	uBYTE Byte()
	{
		const uBYTE* at = Take(1);
		return at ? *at : 0;
	}
	uint16_t Word()
	{
		const uBYTE* at = Take(2);
		return at ? uint16_t(at[0] << 8 | at[1]) : 0;
	}
	uint32_t Long()
	{
		const uBYTE* at = Take(4);
		return at ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3] : 0;
	}
	double Double()
	{
		const uint64_t high = Long();
		return std::bit_cast<double>(high << 32 | Long());
	}
	bool Text(VString& outText)
	{
		const uint32_t size = Long();
		const uBYTE* at = Take(size);
		if (!at)
			return false;
		outText.FromUTF8(reinterpret_cast<const char*>(at), size);
		return true;
	}

private:
	const uBYTE* fAt;
	size_t fLeft;
	bool fTruncated = false;
};

void WriteNode(Writer& ioWriter, const VPicture& inPicture)
{
	const PictureComposition composition = inPicture.GetComposition();
	const bool composed = composition != PC_NONE && inPicture.GetParts().size() == 2;
	const VPictureData* data = inPicture.GetData();
	ioWriter.Byte(composed ? NK_COMPOSED : data && !data->GetBytes().empty() ? NK_DATA : NK_EMPTY);
	const VPictureDrawingSettings& settings = inPicture.GetSettings();
	ioWriter.Long(uint32_t(settings.fMode));
	for (Real value : { settings.fScaleX, settings.fScaleY, settings.fTranslateX, settings.fTranslateY, settings.fSkewX, settings.fSkewY })
		ioWriter.Double(value);
	ioWriter.Byte(settings.fAlpha);
	ioWriter.Text(inPicture.GetKeywords());
	ioWriter.Text(inPicture.GetSourceFileName());
	if (composed) {
		ioWriter.Byte(uBYTE(composition));
		WriteNode(ioWriter, inPicture.GetParts()[0]);
		WriteNode(ioWriter, inPicture.GetParts()[1]);
	} else if (data && !data->GetBytes().empty()) {
		ioWriter.Long(uint32_t(data->GetBytes().size()));
		ioWriter.Bytes(data->GetBytes().data(), data->GetBytes().size());
	}
}

VError ReadNode(Reader& ioReader, int inDepth, VPicture& outPicture)
{
	if (inDepth > kMaxDepth)
		return VE_PICTURE_BAD_DATA;
	const uBYTE kind = ioReader.Byte();
	VPictureDrawingSettings settings;
	settings.fMode = sLONG(ioReader.Long());
	Real* values[] = { &settings.fScaleX, &settings.fScaleY, &settings.fTranslateX, &settings.fTranslateY, &settings.fSkewX, &settings.fSkewY };
	for (Real* value : values)
		*value = ioReader.Double();
	settings.fAlpha = ioReader.Byte();
	VString keywords, sourceName;
	if (!ioReader.Text(keywords) || !ioReader.Text(sourceName))
		return VE_PICTURE_TRUNCATED;
	if (ioReader.Truncated())
		return VE_PICTURE_TRUNCATED;
	for (Real* value : values)
		if (!std::isfinite(*value))
			return VE_PICTURE_BAD_DATA;
	outPicture = VPicture();
	switch (kind) {
	case NK_EMPTY:
		break;
	case NK_DATA: {
		const uint32_t size = ioReader.Long();
		const uBYTE* bytes = ioReader.Take(size);
		if (!bytes)
			return VE_PICTURE_TRUNCATED;
		if (size == 0 || VPicture::IsVPictureData(bytes, size))
			return VE_PICTURE_BAD_DATA;
		outPicture.SetData(VRefPtr<VPictureData>(new VPictureData(std::vector<uBYTE>(bytes, bytes + size)), false), settings);
		break;
	}
	case NK_COMPOSED: {
		const uBYTE composition = ioReader.Byte();
		if (ioReader.Truncated())
			return VE_PICTURE_TRUNCATED;
		if (composition > PC_SUPERIMPOSED)
			return VE_PICTURE_BAD_DATA;
		VPicture first, second;
		if (VError error = ReadNode(ioReader, inDepth + 1, first); error != VE_OK)
			return error;
		if (VError error = ReadNode(ioReader, inDepth + 1, second); error != VE_OK)
			return error;
		outPicture.BuildComposed(PictureComposition(composition), first, second);
		break;
	}
	default:
		return VE_PICTURE_BAD_DATA;
	}
	outPicture.SetSettings(settings);
	outPicture.SetKeywords(keywords);
	outPicture.SetSourceFileName(sourceName);
	return VE_OK;
}

class VQPCTCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "qpct"; }
	std::string_view GetMIMEType() const override { return "image/x-qpct"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override { return VPicture::IsVPictureData(inBytes, inCount); }
	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		outWidth = outHeight = 0;
		VPicture picture;
		if (VError error = picture.FromVPictureData(inBytes, inCount); error != VE_OK)
			return error;
		double width = 0, height = 0;
		// Sizes a picture of parts claims beyond what a side can hold are damaged data.
		constexpr double kLargestSide = 2147483647.0;
		if (!picture.GetNaturalSize(width, height) || !(width >= 0 && width <= kLargestSide) || !(height >= 0 && height <= kLargestSide))
			return vThrowError(VE_PICTURE_BAD_DATA);
		outWidth = sLONG(std::ceil(width)), outHeight = sLONG(std::ceil(height));
		return VE_OK;
	}
	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		VPicture picture;
		if (VError error = picture.FromVPictureData(inBytes, inCount); error != VE_OK)
			return error;
		return picture.RenderImage(outImage);
	}
	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override
	{
		VPicture picture;
		if (VError error = picture.SetImage(inImage, GetPNGCodec()); error != VE_OK)
			return error;
		picture.WriteVPictureData(outBytes);
		return VE_OK;
	}
	// Any picture as it is, empty ones too.
	VError EncodeToBlob(const VPicture& inPicture, double, std::vector<uBYTE>& outBytes) const override
	{
		outBytes.clear();
		inPicture.WriteVPictureData(outBytes);
		return VE_OK;
	}
};

} // namespace

bool VPicture::IsVPictureData(const void* inBytes, VSize inCount)
{
	return inBytes && inCount >= sizeof(kMagic) + 2 && std::memcmp(inBytes, kMagic, sizeof(kMagic)) == 0;
}

void VPicture::WriteVPictureData(std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	Writer writer(outBytes);
	writer.Bytes(kMagic, sizeof(kMagic));
	writer.Word(kVersion);
	WriteNode(writer, *this);
}

VError VPicture::FromVPictureData(const void* inBytes, VSize inCount)
{
	if (!IsVPictureData(inBytes, inCount))
		return vThrowError(inCount < sizeof(kMagic) + 2 ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA);
	Reader reader(static_cast<const uBYTE*>(inBytes) + sizeof(kMagic), inCount - sizeof(kMagic));
	if (reader.Word() != kVersion)
		return vThrowError(VE_PICTURE_BAD_DATA);
	VPicture picture;
	VError error = ReadNode(reader, 0, picture);
	if (error == VE_OK && reader.Left() != 0)
		error = VE_PICTURE_BAD_DATA;
	if (error != VE_OK)
		return vThrowError(error);
	*this = std::move(picture);
	return VE_OK;
}

const VPictureCodec& VPictureCodec::GetQPCTCodec()
{
	static const VQPCTCodec sCodec;
	return sCodec;
}

} // namespace ulmo
