// qzapp picture info IN
//   the picture's codec, size and data size, and for a Mac picture the codec of the
//   QuickTime image it holds (a 512-byte file header is skipped when the data has one); a
//   picture of several data (our own format) lists each data's codec and size
// qzapp picture convert IN OUT [--codec ID]
//   the picture written in the codec of ID (a MIME type, an extension or another name of a
//   codec's), else of OUT's extension; a Mac picture after the 512-byte file header; a Mac
//   picture to OUT.emf becomes an enhanced metafile of its drawing
// qzapp picture draw IN OUT.png|OUT.pdf
//   the picture drawn at its natural size: into an image written as PNG, or onto a PDF page
//   (vector pictures stay vector there)
// Exit status 0 done, 1 the picture or the output failed, 2 a command-line error.

#include "QzAppBuild.h"

#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureProxyCache.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kPictFileHeader = 512;

// Why a picture file gives no picture: it is missing, unreadable, or no codec reads its data.
std::string NoPictureText(const std::string& inPath)
{
	std::error_code error;
	const std::filesystem::file_status status = std::filesystem::status(inPath, error);
	if (!std::filesystem::exists(status))
		return inPath + " does not exist";
	if (std::filesystem::is_directory(status))
		return inPath + " is a folder";
	if (!std::ifstream(inPath, std::ios::binary))
		return "cannot read " + inPath;
	return "no codec reads " + inPath;
}

int Usage()
{
	std::fprintf(stderr, "usage: qzapp picture info IN | convert IN OUT [--codec ID] | draw IN OUT.png|OUT.pdf\n");
	return 2;
}

bool ReadPicture(const std::string& inPath, VPicture& outPicture)
{
	uLONG8 stamp = 0;
	StErrorContextInstaller errors(false);
	return ReadPictureFile(VString(inPath.c_str()), outPicture, stamp) && !outPicture.IsEmpty();
}

std::string ExtensionOf(const std::string& inPath)
{
	const std::string extension = std::filesystem::path(inPath).extension().string();
	return extension.empty() ? extension : extension.substr(1);
}

bool WriteBytes(const std::string& inPath, const std::vector<uBYTE>& inBytes)
{
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	return bool(out.flush());
}

int Info(const std::string& inPath)
{
	VPicture picture;
	if (!ReadPicture(inPath, picture))
		return qzapp::Fail(NoPictureText(inPath));
	double width = 0, height = 0;
	(void)picture.GetNaturalSize(width, height);
	const VPictureData* data = picture.GetData();
	if (!data) {
		// Drawn from several data: our own format holds it, each data in its codec.
		std::vector<uBYTE> whole;
		picture.WriteVPictureData(whole);
		std::printf("codec: %s\n", std::string(VPictureCodec::GetQPCTCodec().GetMIMEType()).c_str());
		std::printf("size: %ld x %ld\n", std::lround(width), std::lround(height));
		std::printf("bytes: %zu\n", whole.size());
		for (sLONG i = 1; i <= picture.CountPictureData(); ++i) {
			const VPictureData* part = picture.GetPictureData(i);
			const VPictureCodec* codec = part->GetCodec();
			std::printf("data %d: %s, %zu bytes\n", int(i), codec ? std::string(codec->GetMIMEType()).c_str() : "none", part->GetBytes().size());
		}
		return 0;
	}
	const VPictureCodec* codec = data->GetCodec();
	std::printf("codec: %s\n", codec ? std::string(codec->GetMIMEType()).c_str() : "none");
	std::printf("size: %ld x %ld\n", std::lround(width), std::lround(height));
	std::printf("bytes: %zu\n", data->GetBytes().size());
	if (codec && codec->GetName() == "pict") {
		const std::vector<uBYTE>& bytes = data->GetBytes();
		std::vector<uBYTE> image;
		std::string compressor;
		VRect frame;
		const size_t start = bytes.size() > kPictFileHeader && !GetPictureFrame(bytes.data(), bytes.size(), frame) ? kPictFileHeader : 0;
		if (ExtractPictCompressedImage(bytes.data() + start, bytes.size() - start, image, compressor))
			std::printf("quicktime: %s, %zu bytes\n", compressor.c_str(), image.size());
	}
	return 0;
}

// A Mac picture's drawing kept as an enhanced metafile.
int ConvertToMetafile(const std::string& inPath, const std::string& inOut)
{
	VPicture picture;
	if (!ReadPicture(inPath, picture))
		return qzapp::Fail(NoPictureText(inPath));
	StErrorContextInstaller errors(false);
	HENHMETAFILE metafile = picture.GetData() ? GetPictureQDBridge().CreateEMFFromPictureData(*picture.GetData()) : nullptr;
	if (!metafile)
		return qzapp::Fail(inPath + " is no Mac picture that plays whole");
	const std::vector<uBYTE> bytes = GetEnhMetaFileData(metafile);
	DeleteEnhMetaFile(metafile);
	return WriteBytes(inOut, bytes) ? 0 : qzapp::Fail("cannot write " + inOut);
}

int Convert(const std::string& inPath, const std::string& inOut, const std::string& inCodec)
{
	if (inCodec.empty() && ExtensionOf(inOut) == "emf")
		return ConvertToMetafile(inPath, inOut);
	const VPictureCodec* codec = inCodec.empty() ? VPictureCodecFactory::RetainDecoderForExtension(ExtensionOf(inOut)) : VPictureCodecFactory::RetainEncoderByIdentifier(inCodec);
	if (!codec)
		return qzapp::Fail("no codec for " + (inCodec.empty() ? inOut : inCodec));
	VPicture picture;
	if (!ReadPicture(inPath, picture))
		return qzapp::Fail(NoPictureText(inPath));
	std::vector<uBYTE> bytes;
	StErrorContextInstaller errors(false);
	if (picture.EncodeWith(*codec, bytes) != VE_OK || bytes.empty())
		return qzapp::Fail(std::string("the picture cannot be written as ") + std::string(codec->GetName()));
	if (codec->GetName() == "pict") // a Mac picture file opens with a header of its own
		bytes.insert(bytes.begin(), kPictFileHeader, 0);
	return WriteBytes(inOut, bytes) ? 0 : qzapp::Fail("cannot write " + inOut);
}

int Draw(const std::string& inPath, const std::string& inOut)
{
	VPicture picture;
	if (!ReadPicture(inPath, picture))
		return qzapp::Fail(NoPictureText(inPath));
	double width = 0, height = 0;
	if (!picture.GetNaturalSize(width, height) || width <= 0 || height <= 0)
		return qzapp::Fail("the picture has no size");
	const VRect place = VRect::FromSize(0, 0, width, height);
	StErrorContextInstaller errors(false);
	if (ExtensionOf(inOut) == "pdf") {
		VPDFGraphicContext pdf(VString(inOut.c_str()), width, height);
		if (!pdf.IsValid())
			return qzapp::Fail("cannot write " + inOut);
		const bool drawn = pdf.DrawPicture(picture, place);
		if (pdf.Close() != VE_OK)
			return qzapp::Fail("cannot write " + inOut);
		return drawn ? 0 : qzapp::Fail("the picture does not draw");
	}
	VRefPtr<VImage> canvas = VImage::CreateToCover(width, height);
	if (!canvas)
		return qzapp::Fail("the picture is too large to draw");
	{
		VImageGraphicContext context(*canvas);
		if (!context.DrawPicture(picture, place))
			return qzapp::Fail("the picture does not draw");
	}
	// Written as a drawing is (the fast compression, as ImageMagick's default is).
	return canvas->WritePNGFile(qzapp::Text(inOut)) == VE_OK ? 0 : qzapp::Fail("cannot write " + inOut);
}

} // namespace

int CommandPicture(const std::vector<std::string>& inArgs)
{
	// inArgs: the verb, then its arguments.
	if (inArgs.size() < 2)
		return Usage();
	const std::string& verb = inArgs[0];
	if (verb == "info" && inArgs.size() == 2)
		return Info(inArgs[1]);
	if (verb == "draw" && inArgs.size() == 3)
		return Draw(inArgs[1], inArgs[2]);
	if (verb == "convert" && (inArgs.size() == 3 || (inArgs.size() == 5 && inArgs[3] == "--codec")))
		return Convert(inArgs[1], inArgs[2], inArgs.size() == 5 ? inArgs[4] : std::string());
	return Usage();
}
