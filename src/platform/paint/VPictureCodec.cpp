/*
 * Finds picture codecs by data signature, MIME type, file extension or registered name, and turns
 * whole pictures into a codec's bytes or file. The built-in codecs come from fixed tables;
 * RegisterCodec appends others to one shared list, which every search reads after the built-ins
 * for the same kind of key. The first match wins, so table and registration order matter. Names
 * are folded to lower case both when registered and when looked up. For output, EncodeToFile gets
 * its bytes from EncodeToBlob before WriteFileContent touches the file.
 */
#include "platform/paint/VPictureCodec.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ulmo {

namespace {

struct RegisteredCodec {
	const VPictureCodec* fCodec;
	std::vector<std::string> fExtensions; // lower case
	std::vector<std::string> fOtherNames; // lower case
};

// Filled while the libraries load, read after.
std::vector<RegisteredCodec>& RegisteredCodecs()
{
	// Built at the first call, so a codec registering from another file's static initializer finds
	// the list ready whatever the initialization order. No lock guards it: registration has to be
	// over before other threads search.
	static std::vector<RegisteredCodec> sCodecs;
	return sCodecs;
}

std::string Lower(std::string_view inText)
{
	std::string lower;
	// tolower is defined only for unsigned char values and EOF, hence the cast for characters
	// above 127.
	for (char c : inText)
		lower += char(std::tolower(static_cast<unsigned char>(c)));
	return lower;
}

// The built-in codecs' file extensions.
struct BuiltInExtension {
	const char* fExtension;
	// A function rather than a codec reference lets the table be constexpr.
	const VPictureCodec& (*fCodec)();
};
constexpr BuiltInExtension kBuiltInExtensions[] = {
	{ "png", &VPictureCodec::GetPNGCodec }, { "jpg", &VPictureCodec::GetJPEGCodec }, { "jpeg", &VPictureCodec::GetJPEGCodec },
	{ "gif", &VPictureCodec::GetGIFCodec }, { "tif", &VPictureCodec::GetTIFFCodec }, { "tiff", &VPictureCodec::GetTIFFCodec },
	{ "webp", &VPictureCodec::GetWebPCodec }, { "bmp", &VPictureCodec::GetBMPCodec }, { "svg", &VPictureCodec::GetSVGCodec },
	{ "jp2", &VPictureCodec::GetJPEG2000Codec }, { "j2k", &VPictureCodec::GetJPEG2000Codec }, { "j2c", &VPictureCodec::GetJPEG2000Codec },
	{ "qpct", &VPictureCodec::GetQPCTCodec },
};

} // namespace

const std::vector<const VPictureCodec*>& VPictureCodecFactory::GetBuiltInCodecs()
{
	static const std::vector<const VPictureCodec*> sCodecs = { &VPictureCodec::GetPNGCodec(), &VPictureCodec::GetJPEGCodec(), &VPictureCodec::GetGIFCodec(), &VPictureCodec::GetTIFFCodec(), &VPictureCodec::GetWebPCodec(), &VPictureCodec::GetBMPCodec(), &VPictureCodec::GetSVGCodec(), &VPictureCodec::GetJPEG2000Codec(), &VPictureCodec::GetQPCTCodec() };
	return sCodecs;
}

std::vector<const VPictureCodec*> VPictureCodecFactory::GetCodecList(bool inBuiltInOnly)
{
	std::vector<const VPictureCodec*> codecs = GetBuiltInCodecs();
	// A codec registered twice has two entries in the registry but is listed once.
	if (!inBuiltInOnly)
		for (const RegisteredCodec& registered : RegisteredCodecs())
			if (std::find(codecs.begin(), codecs.end(), registered.fCodec) == codecs.end())
				codecs.push_back(registered.fCodec);
	return codecs;
}

void VPictureCodecFactory::RegisterCodec(const VPictureCodec& inCodec, std::initializer_list<std::string_view> inExtensions, std::initializer_list<std::string_view> inOtherNames)
{
	RegisteredCodec registered { &inCodec, {}, {} };
	// A leading dot is not removed here, while the lookup strips one from its argument, so
	// extensions must be given without it.
	for (std::string_view extension : inExtensions)
		registered.fExtensions.push_back(Lower(extension));
	for (std::string_view name : inOtherNames)
		registered.fOtherNames.push_back(Lower(name));
	RegisteredCodecs().push_back(std::move(registered));
}

std::vector<std::string> VPictureCodecFactory::GetFileExtensions(const VPictureCodec& inCodec)
{
	std::vector<std::string> extensions;
	// Codecs are told apart by address. JPEG, with two rows in the table, answers "jpg" then
	// "jpeg".
	for (const BuiltInExtension& builtIn : kBuiltInExtensions)
		if (&builtIn.fCodec() == &inCodec)
			extensions.push_back(builtIn.fExtension);
	for (const RegisteredCodec& registered : RegisteredCodecs())
		if (registered.fCodec == &inCodec)
			extensions.insert(extensions.end(), registered.fExtensions.begin(), registered.fExtensions.end());
	return extensions;
}

const VPictureCodec* VPictureCodecFactory::RetainEncoderByIdentifier(std::string_view inIdentifier)
{
	const std::string lower = Lower(inIdentifier);
	for (const VPictureCodec* codec : GetBuiltInCodecs()) {
		if (lower == Lower(codec->GetMIMEType()))
			return codec;
	}
	for (const RegisteredCodec& registered : RegisteredCodecs()) {
		if (lower == Lower(registered.fCodec->GetMIMEType()) || std::find(registered.fOtherNames.begin(), registered.fOtherNames.end(), lower) != registered.fOtherNames.end())
			return registered.fCodec;
	}
	// Extensions come last, so a registered MIME type or other name equal to a built-in extension
	// would win over it.
	return RetainDecoderForExtension(lower);
}

const VPictureCodec* VPictureCodecFactory::RetainDecoder(const void* inBytes, VSize inCount)
{
	for (const VPictureCodec* codec : GetBuiltInCodecs()) {
		if (codec->ValidateData(inBytes, inCount))
			return codec;
	}
	for (const RegisteredCodec& registered : RegisteredCodecs()) {
		if (registered.fCodec->ValidateData(inBytes, inCount))
			return registered.fCodec;
	}
	return nullptr;
}

const VPictureCodec* VPictureCodecFactory::RetainDecoderForExtension(std::string_view inExtension)
{
	// One dot at most is dropped: ".PNG" is searched as "png".
	if (!inExtension.empty() && inExtension.front() == '.')
		inExtension.remove_prefix(1);
	const std::string lower = Lower(inExtension);
	for (const BuiltInExtension& builtIn : kBuiltInExtensions)
		if (lower == builtIn.fExtension)
			return &builtIn.fCodec();
	for (const RegisteredCodec& registered : RegisteredCodecs()) {
		for (const std::string& extension : registered.fExtensions)
			if (extension == lower)
				return registered.fCodec;
	}
	return nullptr;
}

VError VPictureCodec::EncodeToBlob(const VPicture& inPicture, double inQuality, std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	if (inPicture.IsEmpty())
		return VE_OK;
	const VPictureData* data = inPicture.GetData();
	// Stored bytes are copied only when drawing would change nothing and no quality is asked,
	// which spares lossy data another encoding. A quality of -1 can take this path; 0 encodes
	// again.
	if (data && inPicture.GetComposition() == PC_NONE && inPicture.GetSettings().IsPlain() && data->GetCodec() == this && inQuality < 0) {
		outBytes = data->GetBytes();
		return VE_OK;
	}
	VRefPtr<VImage> image;
	if (VError error = inPicture.RenderImage(image); error != VE_OK)
		return error;
	return inQuality < 0 ? Encode(*image, outBytes) : EncodeWithQuality(*image, inQuality, outBytes);
}

VError VPictureCodec::EncodeToFile(const VPicture& inPicture, double inQuality, const VFile& inFile) const
{
	std::vector<uBYTE> bytes;
	if (VError error = EncodeToBlob(inPicture, inQuality, bytes); error != VE_OK)
		return error;
	// An empty picture encodes to no bytes without an error; stopping here keeps it from replacing
	// an existing file.
	if (bytes.empty())
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	return WriteFileContent(inFile, bytes);
}

VError VPictureCodec::WriteFileContent(const VFile& inFile, const std::vector<uBYTE>& inBytes)
{
	// When the delete fails, its error is returned and nothing is written.
	if (inFile.Exists())
		if (VError error = inFile.Delete(); error != VE_OK)
			return error;
	return inFile.SetContent(inBytes.data(), inBytes.size());
}

} // namespace ulmo
