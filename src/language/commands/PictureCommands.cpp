// Pictures and their data: the size of a picture's data and its properties, a blob made a
// picture and a picture a blob, a picture converted to another codec, picture files read,
// written and tested, the codecs listed, the file name a picture remembers, and the older
// commands that compress pictures the QuickTime way and move Mac pictures to and from open
// documents. Codecs are named by MIME
// type, extension or another name of theirs ("com.apple.pict"); "blob" keeps bytes as they are.

#include "language/commands/SystemCommands.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/emulation/QuickTimeCompression.h"
#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureProxyCache.h"
#include "platform/paint/VPictureValue.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The identifier of raw data: a picture of bytes no codec reads.
bool IsRawDataIdentifier(const VString& inIdentifier) { return inIdentifier.EqualToUSASCIICString("blob"); }

constexpr size_t kPictFileHeaderSize = 512;

VString PosixPathOf(const VFile& inFile)
{
	VString path;
	inFile.GetPath().GetPosixPath(path);
	return path;
}

bool ReadPicturePath(const VFile& inFile, VPicture& outPicture, uLONG8& outStamp)
{
	return ReadPictureFile(PosixPathOf(inFile), outPicture, outStamp);
}

const VPictureCodec* CodecOfIdentifier(const VString& inIdentifier)
{
	return VPictureCodecFactory::RetainEncoderByIdentifier(inIdentifier.ToUTF8());
}

// Picture (356): the size of its stored data.
void PictureDataSize(CommandCallBlock& ioBlock)
{
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	std::vector<uBYTE> bytes;
	StErrorContextInstaller errors(false);
	SetResultLong(ioBlock, VPictureValue::GetStoredBytes(picture, bytes) == VE_OK ? int32_t(bytes.size()) : 0);
}

// Picture; width; height; optional horizontal offset, vertical offset, mode (457).
void PicturePropertiesGet(CommandCallBlock& ioBlock)
{
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	StErrorContextInstaller errors(false);
	SetParamLong(ioBlock, 2, picture.GetWidth());
	SetParamLong(ioBlock, 3, picture.GetHeight());
	if (ioBlock.count >= 4)
		SetParamLong(ioBlock, 4, picture.GetPicEnd_PosX());
	if (ioBlock.count >= 5)
		SetParamLong(ioBlock, 5, picture.GetPicEnd_PosY());
	if (ioBlock.count >= 6)
		SetParamLong(ioBlock, 6, picture.GetPicEnd_TransfertMode());
}

// Blob; picture; optional identifier (682). Without one the bytes must be of a codec's; an
// identifier no codec has keeps them as they are.
void PictureDecodeFromBlob(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VMemoryBuffer<> bytes;
	if (!GetParamBlobToBuffer(ioBlock, 1, bytes))
		return;
	VString identifier;
	const bool named = ioBlock.count >= 3 && GetParamStringIfText(ioBlock, 3, identifier) && !identifier.IsEmpty();
	const VPictureCodec* codec = named ? CodecOfIdentifier(identifier) : VPictureCodecFactory::RetainDecoder(bytes.GetDataPtr(), bytes.GetDataSize());
	if (bytes.GetDataSize() == 0) {
		if (named && IsRawDataIdentifier(identifier) && SetParamPicture(ioBlock, 2, VPicture()))
			SetSuccessFlag(ioBlock, 1);
		return;
	}
	if (codec ? !codec->ValidateData(bytes.GetDataPtr(), bytes.GetDataSize()) : !named)
		return;
	VPicture picture;
	if (VPicture::IsVPictureData(bytes.GetDataPtr(), bytes.GetDataSize())) {
		// Our own format holds the whole picture; a damaged one makes none.
		StErrorContextInstaller errors(false);
		if (picture.FromVPictureData(bytes.GetDataPtr(), bytes.GetDataSize()) != VE_OK)
			return;
	} else {
		picture.EncapsulateBlob(bytes.GetDataPtr(), bytes.GetDataSize());
	}
	if (SetParamPicture(ioBlock, 2, picture))
		SetSuccessFlag(ioBlock, 1);
}

// The picture's bytes in the codec of the identifier. An empty identifier keeps the format of a
// picture of one picture data (bytes no codec reads as they are) and writes any other picture
// (empty, or drawn from several data) in our own format. False when the codec is unknown or the
// picture cannot be encoded.
bool EncodePicture(const VPicture& inPicture, const VString& inIdentifier, std::vector<uBYTE>& outBytes, double inQuality = -1)
{
	StErrorContextInstaller errors(false);
	if (inIdentifier.IsEmpty()) {
		if (inPicture.CountPictureData() != 1) {
			inPicture.WriteVPictureData(outBytes);
			return true;
		}
		const VPictureData* data = inPicture.GetPictureData(1);
		if (!data->GetCodec() || (inPicture.GetParts().empty() && inPicture.GetSettings().IsPlain())) {
			outBytes = data->GetBytes();
			return true;
		}
		return inPicture.EncodeWith(*data->GetCodec(), outBytes, inQuality) == VE_OK && !outBytes.empty();
	}
	if (IsRawDataIdentifier(inIdentifier)) {
		// Raw data: the bytes of a picture of one data as they are, none of an empty one.
		outBytes.clear();
		if (inPicture.IsEmpty())
			return true;
		if (inPicture.CountPictureData() != 1 || !inPicture.GetParts().empty())
			return false;
		outBytes = inPicture.GetPictureData(1)->GetBytes();
		return true;
	}
	const VPictureCodec* codec = CodecOfIdentifier(inIdentifier);
	return codec && inPicture.EncodeWith(*codec, outBytes, inQuality) == VE_OK && !outBytes.empty();
}

// The picture of parameter 1 into the blob of parameter 2 in the codec of the identifier.
void EncodePictureToBlob(CommandCallBlock& ioBlock, const VString& inIdentifier)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	std::vector<uBYTE> bytes;
	if (EncodePicture(picture, inIdentifier, bytes) && SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size())))
		SetSuccessFlag(ioBlock, 1);
}

// Picture; blob; identifier (692).
void PictureEncodeToBlob(CommandCallBlock& ioBlock)
{
	VString identifier;
	(void)GetParamString(ioBlock, 3, identifier);
	EncodePictureToBlob(ioBlock, identifier);
}

// Picture; blob (671): GIF data.
void PictureEncodeGIF(CommandCallBlock& ioBlock)
{
	EncodePictureToBlob(ioBlock, VString("image/gif"));
}

// Picture; identifier; optional quality and compression (1002): the picture in that codec.
void PictureConvert(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture picture;
	VString identifier;
	(void)GetParamPicture(ioBlock, 1, picture);
	if (!GetParamStringIfText(ioBlock, 2, identifier) || identifier.IsEmpty())
		return;
	// Our own format keeps any picture as it is.
	if (CodecOfIdentifier(identifier) == &VPictureCodec::GetQPCTCodec()) {
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	std::vector<uBYTE> bytes;
	double quality = -1;
	if (ioBlock.count >= 3 && GetOptionalParamReal(ioBlock, 3, quality))
		quality = std::clamp(quality, 0.0, 1.0);
	if (!EncodePicture(picture, identifier, bytes, quality))
		return;
	VPicture converted;
	converted.EncapsulateBlob(bytes.data(), bytes.size());
	converted.SetSettings(picture.GetSettings());
	if (SetParamPicture(ioBlock, 1, converted))
		SetSuccessFlag(ioBlock, 1);
}

// Path; optional * (1113): whether a codec reads the file.
void PictureFileIsReadable(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	VPicture picture;
	uLONG8 stamp = 0;
	VString path;
	const bool readable = GetParamStringIfText(ioBlock, 1, path) && !path.IsEmpty() && GetParamFile(ioBlock, 1, false, file) && file->Exists() && ReadPicturePath(*file, picture, stamp);
	SetResultBoolean(ioBlock, readable);
}

// Path (empty: the open dialog); picture; optional * (678).
void PictureFileRead(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VRefPtr<VFile> file;
	if (!GetParamFileByDialog(ioBlock, 1, VString(), false, file, false) || !file)
		return;
	VPicture picture;
	uLONG8 stamp = 0;
	const bool exists = file->Exists();
	const bool read = exists && ReadPicturePath(*file, picture, stamp);
	if (SetParamPicture(ioBlock, 2, read ? picture : VPicture()) && read && !picture.IsEmpty())
		SetSuccessFlag(ioBlock, 1);
	// The file opened, whether or not a codec read it.
	SetLastDocumentPath(ioBlock, exists ? PosixPathOf(*file) : VString());
}

// Path (empty: the save dialog); picture; optional identifier (680): the codec of the
// identifier, else of the file's extension, else PICT (VPictureCodec::EncodeToFile).
void PictureFileWrite(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture picture;
	VString identifier;
	(void)GetParamPicture(ioBlock, 2, picture);
	if (ioBlock.count >= 3)
		(void)GetParamString(ioBlock, 3, identifier);
	VRefPtr<VFile> file;
	if (!GetParamFileForWriting(ioBlock, 1, VString(), false, file) || !file)
		return;
	std::string extension = std::filesystem::path(file->GetPath().GetNativePath()).extension().string();
	if (extension.empty())
		extension = "pic";
	const VPictureCodec* codec = !identifier.IsEmpty() ? CodecOfIdentifier(identifier) : VPictureCodecFactory::RetainDecoderForExtension(extension);
	StErrorContextInstaller errors(false);
	const bool written = codec && codec->EncodeToFile(picture, -1, *file) == VE_OK;
	SetLastDocumentPath(ioBlock, written ? PosixPathOf(*file) : VString());
	if (written)
		SetSuccessFlag(ioBlock, 1);
}

// Identifiers array; optional names array; optional * (992): the codecs' MIME types and
// names, the built-in ones only unless the * asks for every one.
void PictureCodecsList(CommandCallBlock& ioBlock)
{
	const bool every = ioBlock.count >= 2 && IsParamStar(ioBlock, ioBlock.count);
	std::vector<VString> identifiers, names;
	for (const VPictureCodec* codec : VPictureCodecFactory::GetCodecList(!every)) {
		identifiers.emplace_back(std::string(codec->GetMIMEType()).c_str());
		names.emplace_back(std::string(codec->GetName()).c_str());
	}
	if (!SetParamTextArray(ioBlock, 1, identifiers))
		return;
	if (ioBlock.count >= (every ? 3 : 2))
		(void)SetParamTextArray(ioBlock, 2, names);
}

// Picture; identifiers array (1406): the codec of each of its picture data, empty for data no
// codec reads.
void PictureCodecsGet(CommandCallBlock& ioBlock)
{
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	std::vector<VString> identifiers;
	for (sLONG i = 1; i <= picture.CountPictureData(); ++i) {
		const VPictureCodec* codec = picture.GetPictureData(i)->GetCodec();
		identifiers.push_back(codec ? VString(std::string(codec->GetMIMEType()).c_str()) : VString());
	}
	(void)SetParamTextArray(ioBlock, 2, identifiers);
}

// Picture (1171): the file name remembered with it.
void PictureFileNameGet(CommandCallBlock& ioBlock)
{
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	SetResultString(ioBlock, picture.GetSourceFileName());
}

// Picture; file name (1172).
void PictureFileNameSet(CommandCallBlock& ioBlock)
{
	VPicture picture;
	VString name;
	(void)GetParamPicture(ioBlock, 1, picture);
	(void)GetParamString(ioBlock, 2, name);
	picture.SetSourceFileName(name);
	(void)SetParamPicture(ioBlock, 1, picture);
}

// An optional real parameter, the default when absent or not numeric.
double OptionalReal(CommandCallBlock& ioBlock, int32_t inNumber, double inDefault)
{
	double value = inDefault;
	return GetOptionalParamReal(ioBlock, inNumber, value) ? value : inDefault;
}

// The picture's crop to left, top, width, height (parameters 3 to 6); empty when out of it.
VPicture CropPicture(CommandCallBlock& ioBlock, const VPicture& inPicture)
{
	VPicture cropped;
	if (ioBlock.count != 6 || !inPicture.GetData() || !inPicture.GetParts().empty())
		return cropped;
	if (VRefPtr<VPictureData> data = inPicture.GetData()->CreateSubPicture(GetParamLong(ioBlock, 3), GetParamLong(ioBlock, 4), GetParamLong(ioBlock, 5), GetParamLong(ioBlock, 6)))
		cropped.SetData(data, inPicture.GetSettings());
	return cropped;
}

// The picture drawn at its size with the colour of parameter 3 (white by default) made
// transparent; a bitmap keeps its drawing settings.
VPicture PictureWithoutColor(CommandCallBlock& ioBlock, const VPicture& inPicture)
{
	double color = 0;
	const uLONG rgb = GetOptionalParamReal(ioBlock, 3, color) ? uLONG(sLONG8(color)) : 0xFFFFFFu;
	VPicture result;
	VPicture plain(inPicture);
	plain.SetSettings(VPictureDrawingSettings());
	std::vector<uBYTE> png;
	if (plain.IsEmpty() || plain.EncodeWith(VPictureCodec::GetPNGCodec(), png) != VE_OK)
		return result;
	VPictureData drawn(std::move(png));
	if (VRefPtr<VPictureData> data = drawn.MakeTransparent(rgb))
		result.SetData(data, inPicture.GetParts().empty() ? inPicture.GetSettings() : VPictureDrawingSettings());
	return result;
}

// Picture; operator; its arguments (988): the picture transformed, or empty for an unknown
// operator.
void PictureTransform(CommandCallBlock& ioBlock)
{
	VPicture source;
	if (ioBlock.count < 2) {
		(void)SetParamPicture(ioBlock, 1, source);
		return;
	}
	(void)GetParamPicture(ioBlock, 1, source);
	const int32_t op = GetParamLong(ioBlock, 2);
	StErrorContextInstaller errors(false);
	VPicture picture;
	picture.FromVPicture_Retain(source);
	VAffineTransform step;
	switch (op) {
		case 0: {
			VPictureDrawingSettings settings = picture.GetSettings();
			settings.SetMatrix(VAffineTransform());
			picture.SetSettings(settings);
			break;
		}
		case 1: {
			const double x = OptionalReal(ioBlock, 3, 1), y = OptionalReal(ioBlock, 4, 1);
			if (x >= 0 && y >= 0)
				picture.MultiplyMatrix(step.Scale(x, y), PMO_APPEND);
			break;
		}
		case 2: picture.MultiplyMatrix(step.Translate(OptionalReal(ioBlock, 3, 1), OptionalReal(ioBlock, 4, 1)), PMO_APPEND); break;
		case 3: picture.MultiplyMatrix(step.Scale(-1, 1), PMO_APPEND); break;
		case 4: picture.MultiplyMatrix(step.Scale(1, -1), PMO_APPEND); break;
		case 5: picture.MultiplyMatrix(step.Rotate(OptionalReal(ioBlock, 3, 1)), PMO_APPEND); break;
		case 9: {
			step.fXY = OptionalReal(ioBlock, 3, 0);
			step.fYX = OptionalReal(ioBlock, 4, 0);
			picture.MultiplyMatrix(step, PMO_APPEND);
			VPicture untransformed(picture);
			untransformed.SetSettings(VPictureDrawingSettings());
			double width = 0, height = 0;
			if (untransformed.GetNaturalSize(width, height)) {
				const VRect bounds = picture.GetSettings().GetMatrix().TransformRect(VRect::FromSize(0, 0, width, height));
				picture.MultiplyMatrix(VAffineTransform().Translate(-bounds.fLeft, -bounds.fTop), PMO_APPEND);
			}
			break;
		}
		case 100: picture = CropPicture(ioBlock, source); break;
		case 101:
			picture = VPicture();
			if (source.GetData() && source.GetParts().empty())
				if (VRefPtr<VPictureData> gray = source.GetData()->ConvertToGray())
					picture.SetData(gray, source.GetSettings());
			break;
		case 102: picture = PictureWithoutColor(ioBlock, source); break;
		case 1969: {
			const VAffineTransform matrix{ OptionalReal(ioBlock, 3, 1), OptionalReal(ioBlock, 4, 0), OptionalReal(ioBlock, 5, 0), OptionalReal(ioBlock, 6, 1), OptionalReal(ioBlock, 7, 0), OptionalReal(ioBlock, 8, 0) };
			int32_t order = PMO_PREPEND;
			(void)GetOptionalParamLong(ioBlock, 9, order);
			picture.MultiplyMatrix(matrix, order == PMO_APPEND ? PMO_APPEND : PMO_PREPEND);
			break;
		}
		case 1972: {
			VPictureDrawingSettings settings = picture.GetSettings();
			settings.fAlpha = uBYTE(sLONG8(OptionalReal(ioBlock, 3, 255)) & 0xFF);
			picture.SetSettings(settings);
			break;
		}
		default: picture = VPicture(); break;
	}
	(void)SetParamPicture(ioBlock, 1, picture);
}

// The thumbnail modes of 679: 5 keeps the proportions from the top left, 6 keeps them
// centred, any other stretches.
PictureThumbnailMode ThumbnailMode(int32_t inMode)
{
	switch (inMode) {
		case 5: return PTM_PROPORTIONAL;
		case 6: return PTM_PROPORTIONAL_CENTERED;
		default: return PTM_SCALE_TO_FIT;
	}
}

// Picture; thumbnail; optional width, height, mode (679): 48 by 48 in mode 6 by default, on
// white.
void PictureThumbnailCreate(CommandCallBlock& ioBlock)
{
	if (ioBlock.count < 2)
		return;
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	int32_t width = 48, height = 48, mode = 6;
	(void)GetOptionalParamLong(ioBlock, 3, width);
	(void)GetOptionalParamLong(ioBlock, 4, height);
	(void)GetOptionalParamLong(ioBlock, 5, mode);
	VPicture thumbnail;
	StErrorContextInstaller errors(false);
	if (picture.BuildThumbnail(width < 1 ? 48 : width, height < 1 ? 48 : height, ThumbnailMode(mode), false, kWhiteColor, thumbnail) != VE_OK)
		thumbnail = VPicture();
	(void)SetParamPicture(ioBlock, 2, thumbnail);
}

// Result; picture A; operator; picture B; optional offsets of B (987): A and B side by side
// (1), one below the other (2) or B over A moved by the offsets (3); empty otherwise.
void PictureCombine(CommandCallBlock& ioBlock)
{
	VPicture result, a, b;
	const int32_t op = ioBlock.count >= 4 ? GetParamLong(ioBlock, 3) : 0;
	if (op >= 1 && op <= 3) {
		(void)GetParamPicture(ioBlock, 2, a);
		(void)GetParamPicture(ioBlock, 4, b);
		if (op == 3) {
			b.MultiplyMatrix(VAffineTransform().Translate(OptionalReal(ioBlock, 5, 0), OptionalReal(ioBlock, 6, 0)), PMO_APPEND);
			result.BuildComposed(PC_SUPERIMPOSED, a, b);
		} else
			result.BuildComposed(op == 1 ? PC_HORIZONTAL : PC_VERTICAL, a, b);
	}
	(void)SetParamPicture(ioBlock, 1, result);
}

// Picture A; picture B; mask (1196): whether they show the same pixels; the mask marks where
// they differ.
void PictureCompare(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture a, b;
	const bool read = GetParamPicture(ioBlock, 1, a) && GetParamPicture(ioBlock, 2, b);
	StErrorContextInstaller errors(false);
	std::vector<uBYTE> bytesA, bytesB;
	if (!read || a.IsEmpty() || b.IsEmpty() || a.EncodeWith(VPictureCodec::GetPNGCodec(), bytesA) != VE_OK || b.EncodeWith(VPictureCodec::GetPNGCodec(), bytesB) != VE_OK) {
		SetResultBoolean(ioBlock, false);
		return;
	}
	VRefPtr<VPictureData> mask;
	const bool same = VPictureData(std::move(bytesA)).Compare(VPictureData(std::move(bytesB)), mask);
	VPicture maskPicture;
	if (mask)
		maskPicture.SetData(mask, VPictureDrawingSettings());
	SetResultBoolean(ioBlock, same);
	if (SetParamPicture(ioBlock, 3, maskPicture))
		SetSuccessFlag(ioBlock, 1);
}

// A four-character parameter: its type when the text has four characters, else 0.
uint32_t GetParamOSType(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	if (!GetParamString(ioBlock, inNumber, text) || text.GetLength() != 4)
		return 0;
	const std::string bytes = text.ToUTF8();
	if (bytes.size() != 4)
		return 0;
	return (uint32_t(uBYTE(bytes[0])) << 24) | (uint32_t(uBYTE(bytes[1])) << 16) | (uint32_t(uBYTE(bytes[2])) << 8) | uBYTE(bytes[3]);
}

// A compressor type in the spelling of the compressor it names in any case.
uint32_t NormalizeCompressorType(uint32_t inType)
{
	static constexpr const char* kCompressors[] = { "rpza", "jpeg", "rle ", "raw ", "smc ", "cvid" };
	const auto lower = [](uint32_t inValue) {
		uint32_t folded = 0;
		for (int shift = 24; shift >= 0; shift -= 8)
			folded = (folded << 8) | uint32_t(std::tolower(int((inValue >> shift) & 0xFF)));
		return folded;
	};
	for (const char* compressor : kCompressors) {
		const uint32_t type = (uint32_t(uBYTE(compressor[0])) << 24) | (uint32_t(uBYTE(compressor[1])) << 16) | (uint32_t(uBYTE(compressor[2])) << 8) | uBYTE(compressor[3]);
		if (lower(inType) == type)
			return type;
	}
	return inType;
}

// Type and quality parameters as spatial settings (any compressor of the type, its own depth).
VQTSpatialSettings SpatialSettingsOf(uint32_t inType, int32_t inQuality)
{
	return VQTSpatialSettings(inType, 0, 0, uint32_t(std::max(inQuality, 0)));
}

// A compression's failure raised with the message of the command family: a type no compressor
// has as such, another failure by its classic number.
void RaiseCompressionError(CommandCallBlock& ioBlock, sLONG inMessage, VError inError)
{
	const sLONG number = inError == VE_PICTURE_NO_COMPRESSOR ? kErrorNoPictureCompressor : MapErrorToLanguageCode(inError);
	ThrowLanguageError(GetCommandContext(ioBlock), inMessage, number != 0 ? number : kErrorNoPictureCompressor);
}

constexpr sLONG kMessageCompression = 97;
constexpr sLONG kMessageDocumentPictureRead = 98;
constexpr sLONG kMessageDocumentPictureWrite = 99;

// The whole of an open document.
VError ReadDocument(VFileDesc& inDocument, std::vector<uBYTE>& outBytes)
{
	outBytes.assign(size_t(std::max<sLONG8>(inDocument.GetSize(), 0)), 0);
	VSize read = 0;
	VError error = inDocument.GetDataAtPos(outBytes.data(), outBytes.size(), 0, &read);
	outBytes.resize(read);
	return error;
}

// The document's bytes replaced by these.
VError RewriteDocument(VFileDesc& ioDocument, const std::vector<uBYTE>& inBytes)
{
	if (VError error = ioDocument.PutDataAtPos(inBytes.data(), inBytes.size(), 0); error != VE_OK)
		return error;
	if (VError error = ioDocument.SetSize(sLONG8(inBytes.size())); error != VE_OK)
		return error;
	return ioDocument.SetPos(0);
}

// Picture variable; compressor type; quality (355): the picture made a Mac picture holding its
// image compressed, with the drawing settings it had.
void PictureCompress(CommandCallBlock& ioBlock)
{
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	uint32_t type = GetParamOSType(ioBlock, 2);
	if (type == 0x4A504547) // "JPEG"
		type = NormalizeCompressorType(type);
	const VQTSpatialSettings settings = SpatialSettingsOf(type, GetParamLong(ioBlock, 3));
	if (picture.IsEmpty()) {
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageCompression, kErrorNoPictureCompressor);
		return;
	}
	StErrorContextInstaller errors(false);
	VRefPtr<VImage> image;
	std::vector<uBYTE> pict;
	VError error = picture.RenderImage(image);
	if (error == VE_OK)
		error = CompressPictureData(*image, settings, pict);
	if (error != VE_OK) {
		RaiseCompressionError(ioBlock, kMessageCompression, error);
		return;
	}
	VPicture compressed;
	compressed.EncapsulateBlob(pict.data(), pict.size());
	compressed.SetSettings(picture.GetSettings());
	(void)SetParamPicture(ioBlock, 1, compressed);
}

// Document; compressor type; quality (359): the Mac picture file compressed in place.
void PictureDocumentCompress(CommandCallBlock& ioBlock)
{
	VFileDesc* document = FindProcessDocument(ioBlock, GetParamLong(ioBlock, 1));
	if (!document) {
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageCompression, kErrorBadDocumentReference);
		return;
	}
	const VQTSpatialSettings settings = SpatialSettingsOf(NormalizeCompressorType(GetParamOSType(ioBlock, 2)), GetParamLong(ioBlock, 3));
	StErrorContextInstaller errors(false);
	std::vector<uBYTE> file, compressed;
	VError error = ReadDocument(*document, file);
	if (error == VE_OK)
		error = CompressPictureFileWithSettings(file, settings, compressed);
	if (error == VE_OK)
		error = RewriteDocument(*document, compressed);
	if (error != VE_OK)
		RaiseCompressionError(ioBlock, kMessageCompression, error);
}

// Document; compressor type; quality; picture variable (357): the Mac picture of the document,
// compressed when a type is given.
void PictureDocumentRead(CommandCallBlock& ioBlock)
{
	VFileDesc* document = FindProcessDocument(ioBlock, GetParamLong(ioBlock, 1));
	if (!document || ioBlock.count < 4)
		return;
	const uint32_t type = NormalizeCompressorType(GetParamOSType(ioBlock, 2));
	const VQTSpatialSettings settings = SpatialSettingsOf(type, GetParamLong(ioBlock, 3));
	StErrorContextInstaller errors(false);
	std::vector<uBYTE> file;
	VError error = ReadDocument(*document, file);
	const uBYTE* pict = file.data() + std::min(file.size(), kPictFileHeaderSize);
	const size_t size = file.size() - std::min(file.size(), kPictFileHeaderSize);
	if (error == VE_OK && (file.size() <= kPictFileHeaderSize || !GetPICTCodec().ValidateData(pict, size)))
		error = VE_PICTURE_UNKNOWN_FORMAT;
	VPicture picture;
	if (error == VE_OK && type == 0) {
		picture.EncapsulateBlob(pict, size);
	} else if (error == VE_OK) {
		VRefPtr<VImage> image;
		std::vector<uBYTE> compressed;
		error = GetPICTCodec().Decode(pict, size, image);
		if (error == VE_OK)
			error = CompressPictureData(*image, settings, compressed);
		if (error == VE_OK)
			picture.EncapsulateBlob(compressed.data(), compressed.size());
	}
	(void)SetParamPicture(ioBlock, 4, error == VE_OK ? picture : VPicture());
	if (error != VE_OK)
		RaiseCompressionError(ioBlock, kMessageDocumentPictureRead, error);
}

// Document; picture (358): the document becomes a Mac picture file of the picture (the
// 512-byte header of zeros, then the picture).
void PictureDocumentWrite(CommandCallBlock& ioBlock)
{
	VFileDesc* document = FindProcessDocument(ioBlock, GetParamLong(ioBlock, 1));
	if (!document) {
		ThrowLanguageError(GetCommandContext(ioBlock), kMessageDocumentPictureWrite, kErrorBadDocumentReference);
		return;
	}
	VPicture picture;
	(void)GetParamPicture(ioBlock, 2, picture);
	StErrorContextInstaller errors(false);
	std::vector<uBYTE> pict;
	VError error = picture.IsEmpty() ? VE_PICTURE_UNKNOWN_FORMAT : picture.EncodeWith(GetPICTCodec(), pict);
	if (error == VE_OK) {
		std::vector<uBYTE> file(kPictFileHeaderSize, 0);
		file.insert(file.end(), pict.begin(), pict.end());
		error = RewriteDocument(*document, file);
	}
	if (error != VE_OK)
		RaiseCompressionError(ioBlock, kMessageDocumentPictureWrite, error);
}

// Types array; optional names array (681): the graphics exporters' subtypes and names.
void PictureExportTypesList(CommandCallBlock& ioBlock)
{
	std::vector<VString> types, names;
	for (const VQT_IEComponentInfo& exporter : ListQuickTimeComponents(0x67726578)) { // 'grex'
		const char type[5] = { char(exporter.fComponentSubType >> 24), char(exporter.fComponentSubType >> 16), char(exporter.fComponentSubType >> 8), char(exporter.fComponentSubType), 0 };
		types.emplace_back(type);
		names.emplace_back(exporter.fName.c_str());
	}
	if (types.empty())
		types = names = { VString("PICT") };
	if (!SetParamTextArray(ioBlock, 1, types))
		return;
	if (ioBlock.count >= 2)
		(void)SetParamTextArray(ioBlock, 2, names);
}

const CommandRow kPictureRows[] = {
	{ 988, &PictureTransform, kCommandPreemptive },
	{ 987, &PictureCombine, kCommandPreemptive },
	{ 679, &PictureThumbnailCreate, kCommandPreemptive },
	{ 1196, &PictureCompare, kCommandPreemptive },
	{ 992, &PictureCodecsList, kCommandPreemptive },
	{ 1406, &PictureCodecsGet, kCommandPreemptive },
	{ 1171, &PictureFileNameGet, kCommandPreemptive | kCommandSideEffectFree },
	{ 1172, &PictureFileNameSet, kCommandPreemptive },
	{ 356, &PictureDataSize, kCommandPreemptive | kCommandSideEffectFree },
	{ 457, &PicturePropertiesGet, kCommandPreemptive },
	{ 682, &PictureDecodeFromBlob, kCommandPreemptive },
	{ 692, &PictureEncodeToBlob, kCommandPreemptive },
	{ 1002, &PictureConvert, kCommandPreemptive },
	{ 1113, &PictureFileIsReadable, kCommandPreemptive },
	{ 678, &PictureFileRead, kCommandPreemptive },
	{ 680, &PictureFileWrite, kCommandPreemptive },
	{ 671, &PictureEncodeGIF, kCommandPreemptive },
	{ 355, &PictureCompress, kCommandPreemptive },
	{ 359, &PictureDocumentCompress, kCommandPreemptive },
	{ 357, &PictureDocumentRead, kCommandPreemptive },
	{ 358, &PictureDocumentWrite, kCommandPreemptive },
	{ 681, &PictureExportTypesList, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PictureCommands, kPictureRows);
