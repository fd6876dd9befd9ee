// The picture codecs over data that cannot be trusted: round trips, files ImageMagick writes
// read and files written read by ImageMagick, claimed sizes beyond the limits refused before
// allocation, truncated and damaged data reported as errors.

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

VRefPtr<VImage> Sample(sLONG inWidth, sLONG inHeight)
{
	VRefPtr<VImage> image = VImage::Create(inWidth, inHeight);
	VImageGraphicContext context(*image);
	context.SetFillColor(VColor::FromRGB(0xFF0000));
	context.FillRect({ 0, 0, inWidth / 2.0, double(inHeight) });
	context.SetFillColor(VColor::FromRGB(0x00FF00, 128));
	context.FillRect({ inWidth / 2.0, 0, double(inWidth), double(inHeight) });
	return image;
}

std::vector<uBYTE> Encoded(const VPictureCodec& inCodec, const VImage& inImage)
{
	std::vector<uBYTE> bytes;
	EXPECT_EQ(inCodec.Encode(inImage, bytes), VE_OK);
	return bytes;
}

void PutBig32(std::vector<uBYTE>& ioBytes, size_t inAt, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		ioBytes[inAt + size_t(i)] = uBYTE(inValue >> (24 - 8 * i));
}

// A PNG's header claiming other dimensions, its checksum made right.
std::vector<uBYTE> WithClaimedSize(std::vector<uBYTE> inPNG, uint32_t inWidth, uint32_t inHeight)
{
	PutBig32(inPNG, 16, inWidth);
	PutBig32(inPNG, 20, inHeight);
	uLong crc = crc32(0, inPNG.data() + 12, 17); // "IHDR" and its 13 bytes
	PutBig32(inPNG, 29, uint32_t(crc));
	return inPNG;
}

// A JPEG whose frame header claims other dimensions.
std::vector<uBYTE> WithClaimedJPEGSize(std::vector<uBYTE> inJPEG, uint16_t inWidth, uint16_t inHeight)
{
	for (size_t i = 2; i + 9 < inJPEG.size(); ++i) {
		if (inJPEG[i] == 0xFF && (inJPEG[i + 1] == 0xC0 || inJPEG[i + 1] == 0xC2)) {
			inJPEG[i + 5] = uBYTE(inHeight >> 8), inJPEG[i + 6] = uBYTE(inHeight);
			inJPEG[i + 7] = uBYTE(inWidth >> 8), inJPEG[i + 8] = uBYTE(inWidth);
			break;
		}
	}
	return inJPEG;
}

VError DecodeError(const VPictureCodec& inCodec, const std::vector<uBYTE>& inBytes)
{
	StErrorContextInstaller errors(false);
	VRefPtr<VImage> image;
	VError error = inCodec.Decode(inBytes.data(), inBytes.size(), image);
	EXPECT_EQ(error == VE_OK, bool(image));
	return error;
}

TEST(PictureCodecTest, RoundTripsKeepPixels)
{
	VRefPtr<VImage> image = Sample(16, 8);
	std::vector<uBYTE> png = Encoded(VPictureCodec::GetPNGCodec(), *image);
	EXPECT_EQ(VPictureCodecFactory::RetainDecoder(png.data(), png.size()), &VPictureCodec::GetPNGCodec());
	VRefPtr<VImage> back;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(png.data(), png.size(), back), VE_OK);
	ASSERT_EQ(back->GetWidth(), 16);
	for (sLONG x : { 0, 7, 8, 15 })
		EXPECT_EQ(back->GetPixel(x, 3), image->GetPixel(x, 3)) << x;
	EXPECT_EQ(back->GetPixel(12, 3), (VColor{ 0, 255, 0, 128 }));

	// JPEG is lossy and opaque: colours come back near, translucency over black.
	std::vector<uBYTE> jpeg = Encoded(VPictureCodec::GetJPEGCodec(), *image);
	EXPECT_EQ(VPictureCodecFactory::RetainDecoder(jpeg.data(), jpeg.size()), &VPictureCodec::GetJPEGCodec());
	sLONG width = 0, height = 0;
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().ReadDimensions(jpeg.data(), jpeg.size(), width, height), VE_OK);
	EXPECT_EQ(width, 16);
	EXPECT_EQ(height, 8);
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().Decode(jpeg.data(), jpeg.size(), back), VE_OK);
	VColor red = back->GetPixel(2, 3);
	EXPECT_GT(red.fRed, 230);
	EXPECT_LT(red.fGreen, 30);
	EXPECT_EQ(red.fAlpha, 255);
	EXPECT_NEAR(back->GetPixel(13, 3).fGreen, 128, 12);
}

// Each lossless codec gives back the pixels it was given (GIF: opaque or transparent pixels
// only); ImageMagick reads what they write at its size, and they read what ImageMagick writes:
// palettes of 1, 4 and 8 bits, 16, 24 and 32-bit BMPs, both TIFF byte orders, lossless WebP.
TEST(PictureCodecTest, EachFormatRoundTripsAndReadsWhatImageMagickWrites)
{
	// Red on the left, translucent green on the right, a transparent corner.
	VRefPtr<VImage> image = Sample(10, 6);
	image->GetData()[0] = image->GetData()[1] = image->GetData()[2] = image->GetData()[3] = 0;
	image->MarkDirty();
	VRefPtr<VImage> opaque = VImage::CreateFilled(10, 6, VColor::FromRGB(0x3366CC));
	VImageGraphicContext(*opaque).FillRect({ 0, 0, 4, 6 });
	qztest::TempFolder folder("qz-codecs");
	struct Case {
		const VPictureCodec& fCodec;
		const char* fMagick; // ImageMagick's format name
		bool fKeepsAlpha;
	};
	const Case cases[] = {
		{ VPictureCodec::GetGIFCodec(), "GIF", false },
		{ VPictureCodec::GetTIFFCodec(), "TIFF", true },
		{ VPictureCodec::GetWebPCodec(), "WEBP", true },
		{ VPictureCodec::GetBMPCodec(), "BMP", true },
		{ VPictureCodec::GetJPEG2000Codec(), "JP2", true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fCodec.GetName()));
		const VImage& given = c.fKeepsAlpha ? *image : *opaque;
		std::vector<uBYTE> bytes = Encoded(c.fCodec, given);
		EXPECT_EQ(VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size()), &c.fCodec);
		sLONG width = 0, height = 0;
		ASSERT_EQ(c.fCodec.ReadDimensions(bytes.data(), bytes.size(), width, height), VE_OK);
		EXPECT_EQ(std::make_pair(width, height), std::make_pair(10, 6));
		VRefPtr<VImage> back;
		ASSERT_EQ(c.fCodec.Decode(bytes.data(), bytes.size(), back), VE_OK);
		for (sLONG x : { 0, 3, 4, 9 })
			for (sLONG y : { 0, 5 })
				EXPECT_EQ(back->GetPixel(x, y), given.GetPixel(x, y)) << x << "," << y;
		const std::string path = (folder.GetPath() / (std::string("out.") + std::string(c.fCodec.GetName()))).string();
		qztest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
		EXPECT_EQ(qztest::RunCommand("identify -format '%m %w %h' " + qztest::Quote(path)).fOutput, std::string(c.fMagick) + " 10 6");
	}
	// ImageMagick's files: a red-and-blue picture in each form.
	const std::string source = (folder.GetPath() / "source.png").string();
	std::vector<uBYTE> png = Encoded(VPictureCodec::GetPNGCodec(), *opaque);
	qztest::WriteFile(source, std::string(png.begin(), png.end()));
	struct Written {
		const char* fExtension;
		const char* fOptions;
		const char* fPrefix; // the output's format, when the extension does not say it all
	};
	const Written written[] = {
		{ "gif", "", "" }, { "tif", "-compress lzw", "" }, { "tif", "-endian MSB -compress zip", "" }, { "webp", "-define webp:lossless=true", "" },
		{ "bmp", "-type palette -colors 2", "BMP3:" }, { "bmp", "-colors 16", "BMP3:" }, { "bmp", "-type palette", "BMP3:" },
		{ "bmp", "-define bmp:subtype=RGB565", "BMP:" }, { "bmp", "", "BMP3:" }, { "bmp", "-alpha on", "BMP:" },
		{ "jp2", "", "" }, { "j2k", "", "" }, { "jp2", "-depth 8 -alpha on", "" },
	};
	int n = 0;
	for (const Written& w : written) {
		const std::string target = (folder.GetPath() / ("in" + std::to_string(n++) + "." + w.fExtension)).string();
		(void)qztest::RunCommand("convert " + qztest::Quote(source) + " " + w.fOptions + " " + w.fPrefix + qztest::Quote(target));
		SCOPED_TRACE(target + " " + w.fOptions + " " + w.fPrefix);
		const std::string file = qztest::ReadFile(target);
		ASSERT_FALSE(file.empty());
		const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(file.data(), file.size());
		ASSERT_TRUE(codec);
		VRefPtr<VImage> read;
		ASSERT_EQ(codec->Decode(file.data(), file.size(), read), VE_OK);
		ASSERT_EQ(std::make_pair(read->GetWidth(), read->GetHeight()), std::make_pair(10, 6));
		// Colours near what was drawn (16-bit pixels keep five or six bits of each).
		for (const auto& [x, colour] : { std::pair{ 1, VColor::FromRGB(0x000000) }, std::pair{ 8, VColor::FromRGB(0x3366CC) } }) {
			const VColor got = read->GetPixel(x, 3);
			EXPECT_NEAR(got.fRed, colour.fRed, 8) << x;
			EXPECT_NEAR(got.fGreen, colour.fGreen, 8) << x;
			EXPECT_NEAR(got.fBlue, colour.fBlue, 8) << x;
			EXPECT_EQ(got.fAlpha, 255) << x;
		}
	}
}

TEST(PictureCodecTest, ClaimedSizesBeyondTheLimitsAreRefusedBeforeDecoding)
{
	std::vector<uBYTE> png = Encoded(VPictureCodec::GetPNGCodec(), *Sample(4, 4));
	std::vector<uBYTE> huge = WithClaimedSize(png, 100000, 100000);
	sLONG width = 0, height = 0;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().ReadDimensions(huge.data(), huge.size(), width, height), VE_OK);
	EXPECT_EQ(width, 100000);
	EXPECT_EQ(DecodeError(VPictureCodec::GetPNGCodec(), huge), VE_PICTURE_TOO_LARGE);
	// Each side within the limit, the pixel count not.
	EXPECT_EQ(DecodeError(VPictureCodec::GetPNGCodec(), WithClaimedSize(png, 16000, 16000)), VE_PICTURE_TOO_LARGE);

	std::vector<uBYTE> jpeg = Encoded(VPictureCodec::GetJPEGCodec(), *Sample(8, 8));
	EXPECT_EQ(DecodeError(VPictureCodec::GetJPEGCodec(), WithClaimedJPEGSize(jpeg, 60000, 60000)), VE_PICTURE_TOO_LARGE);

	// A BMP's and a GIF's header claiming 60000 by 60000 (little-endian fields).
	std::vector<uBYTE> bmp = Encoded(VPictureCodec::GetBMPCodec(), *Sample(4, 4));
	std::vector<uBYTE> gif = Encoded(VPictureCodec::GetGIFCodec(), *Sample(4, 4));
	for (auto [bytes, at, wide] : { std::tuple{ &bmp, size_t(18), 4 }, std::tuple{ &gif, size_t(6), 2 } })
		for (size_t field : { at, at + size_t(wide) })
			for (int i = 0; i < wide; ++i)
				(*bytes)[field + size_t(i)] = uBYTE(60000 >> (8 * i));
	EXPECT_EQ(DecodeError(VPictureCodec::GetBMPCodec(), bmp), VE_PICTURE_TOO_LARGE);
	EXPECT_EQ(DecodeError(VPictureCodec::GetGIFCodec(), gif), VE_PICTURE_TOO_LARGE);
	// The codestream of a JPEG 2000 file, its size marker made to claim 60000 by 60000 (the
	// image's and the tile's big-endian sizes after the marker, its length and capabilities).
	std::vector<uBYTE> jp2 = Encoded(VPictureCodec::GetJPEG2000Codec(), *Sample(4, 4));
	const uBYTE start[] = { 0xFF, 0x4F, 0xFF, 0x51 };
	auto soc = std::search(jp2.begin(), jp2.end(), std::begin(start), std::end(start));
	ASSERT_NE(soc, jp2.end());
	std::vector<uBYTE> codestream(soc, jp2.end());
	for (size_t at : { 8, 12, 24, 28 })
		for (int i = 0; i < 4; ++i)
			codestream[at + size_t(i)] = uBYTE(60000u >> (24 - 8 * i));
	ASSERT_EQ(VPictureCodec::GetJPEG2000Codec().ReadDimensions(codestream.data(), codestream.size(), width, height), VE_OK);
	EXPECT_EQ(width, 60000);
	EXPECT_EQ(DecodeError(VPictureCodec::GetJPEG2000Codec(), codestream), VE_PICTURE_TOO_LARGE);

	StErrorContextInstaller errors(false);
	EXPECT_FALSE(VImage::Create(100000, 100000));
	EXPECT_EQ(vGetLastError(), VE_PICTURE_TOO_LARGE);
	EXPECT_FALSE(VImage::Create(0, 10));
}

TEST(PictureCodecTest, TruncatedAndDamagedDataAreErrors)
{
	struct Case {
		const VPictureCodec* fCodec;
		std::vector<uBYTE> fFull;
	};
	VRefPtr<VImage> image = Sample(32, 32);
	std::vector<Case> cases;
	for (const VPictureCodec* codec : VPictureCodecFactory::GetBuiltInCodecs())
		if (codec != &VPictureCodec::GetSVGCodec()) // read only: SVGPictureTest
			cases.push_back({ codec, Encoded(*codec, *image) });
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fCodec->GetName()));
		const std::vector<uBYTE>& full = c.fFull;
		// Cut in the pixel data, and cut inside the headers.
		EXPECT_EQ(DecodeError(*c.fCodec, std::vector<uBYTE>(full.begin(), full.begin() + std::ptrdiff_t(full.size() * 2 / 3))), VE_PICTURE_TRUNCATED);
		EXPECT_EQ(DecodeError(*c.fCodec, std::vector<uBYTE>(full.begin(), full.begin() + 20)), VE_PICTURE_TRUNCATED);
		EXPECT_EQ(DecodeError(*c.fCodec, {}), VE_PICTURE_TRUNCATED);
		// The signature with noise after it.
		std::vector<uBYTE> noise(full.begin(), full.begin() + 8);
		for (int i = 0; i < 200; ++i)
			noise.push_back(uBYTE(i * 37 + 11));
		VError error = DecodeError(*c.fCodec, noise);
		EXPECT_TRUE(error == VE_PICTURE_BAD_DATA || error == VE_PICTURE_TRUNCATED) << error;
	}
	const char text[] = "GIF88a";
	EXPECT_EQ(VPictureCodecFactory::RetainDecoder(text, sizeof(text)), nullptr);
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension(".JPG"), &VPictureCodec::GetJPEGCodec());
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension("png"), &VPictureCodec::GetPNGCodec());
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension("TIF"), &VPictureCodec::GetTIFFCodec());
	EXPECT_EQ(VPictureCodecFactory::RetainEncoderByIdentifier("image/webp"), &VPictureCodec::GetWebPCodec());
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension("xcf"), nullptr);
}

TEST(PictureCodecTest, APNGFileIsWrittenWholeOrNotAtAll)
{
	std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_png_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	VRefPtr<VImage> image = Sample(8, 8);
	std::string path = (folder / "shot.png").string();
	ASSERT_EQ(image->WritePNGFile(VString(path)), VE_OK);
	EXPECT_TRUE(std::filesystem::exists(path));
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

	// A folder where the file should be: the write fails and leaves no partial file beside it.
	std::filesystem::create_directory(folder / "taken.png");
	StErrorContextInstaller errors(false);
	EXPECT_NE(image->WritePNGFile(VString((folder / "taken.png").string())), VE_OK);
	EXPECT_NE(image->WritePNGFile(VString((folder / "missing" / "x.png").string())), VE_OK);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
	std::filesystem::remove_all(folder);
}

} // namespace

TEST(PictureCodecTest, PicturesEncodeIntoTheAskedFormat)
{
	const VPictureCodec& png = VPictureCodec::GetPNGCodec();
	const VPictureCodec& jpeg = VPictureCodec::GetJPEGCodec();
	std::vector<uBYTE> pngBytes = Encoded(png, *Sample(8, 4));
	VPicture picture;
	picture.EncapsulateBlob(pngBytes.data(), pngBytes.size());
	std::vector<uBYTE> bytes;
	// Its own format: the bytes as they are.
	ASSERT_EQ(picture.EncodeWith(png, bytes), VE_OK);
	EXPECT_EQ(bytes, pngBytes);
	// Another: decoded and encoded again, the same size.
	ASSERT_EQ(picture.EncodeWith(jpeg, bytes), VE_OK);
	sLONG width = 0, height = 0;
	ASSERT_TRUE(jpeg.ValidateData(bytes.data(), bytes.size()));
	ASSERT_EQ(jpeg.ReadDimensions(bytes.data(), bytes.size(), width, height), VE_OK);
	EXPECT_EQ(width, 8);
	EXPECT_EQ(height, 4);
	// Composed: drawn at the parts' size put together, each part in its place.
	VPicture composed;
	composed.BuildComposed(PC_VERTICAL, picture, picture);
	ASSERT_EQ(composed.EncodeWith(png, bytes), VE_OK);
	VRefPtr<VImage> image;
	ASSERT_EQ(png.Decode(bytes.data(), bytes.size(), image), VE_OK);
	EXPECT_EQ(image->GetWidth(), 8);
	EXPECT_EQ(image->GetHeight(), 8);
	EXPECT_EQ(image->GetPixel(1, 6), VColor::FromRGB(0xFF0000));
	// Empty gives no bytes; data no codec reads is an error.
	ASSERT_EQ(VPicture().EncodeWith(png, bytes), VE_OK);
	EXPECT_TRUE(bytes.empty());
	StErrorContextInstaller errors(false);
	VPicture unknown;
	unknown.EncapsulateBlob("not a picture", 13);
	EXPECT_NE(unknown.EncodeWith(png, bytes), VE_OK);
}

// A file written by a codec holds its bytes alone, whatever was there before; a picture the
// codec cannot write leaves the file as it was.
TEST(PictureCodecTest, PicturesAreWrittenAsWholeFilesOrNotAtAll)
{
	qztest::TempFolder folder("qz-codec-file");
	const auto contentOf = [&](const char* inName) {
		std::ifstream in(folder.Path(inName), std::ios::binary);
		return std::vector<uBYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	};
	const auto fileAt = [&](const char* inName) { return VRefPtr<VFile>(new VFile(VString(folder.Path(inName).c_str()), FPS_POSIX), false); };
	const std::vector<uBYTE> longer(100000, 0xAB);
	for (const char* name : { "a.png", "b.svg", "c.png" })
		std::ofstream(folder.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(longer.data()), std::streamsize(longer.size()));

	const VPictureCodec& png = VPictureCodec::GetPNGCodec();
	VPicture picture;
	ASSERT_EQ(picture.SetImage(*Sample(8, 4), VPictureCodec::GetJPEGCodec()), VE_OK);
	std::vector<uBYTE> blob;
	ASSERT_EQ(png.EncodeToBlob(picture, -1, blob), VE_OK);
	ASSERT_TRUE(png.ValidateData(blob.data(), blob.size()));
	ASSERT_EQ(png.EncodeToFile(picture, -1, *fileAt("a.png")), VE_OK);
	EXPECT_EQ(contentOf("a.png"), blob);

	StErrorContextInstaller errors(false);
	EXPECT_EQ(VPictureCodec::GetSVGCodec().EncodeToFile(picture, -1, *fileAt("b.svg")), VE_PICTURE_CANNOT_ENCODE);
	EXPECT_EQ(png.EncodeToFile(VPicture(), -1, *fileAt("c.png")), VE_PICTURE_CANNOT_ENCODE);
	EXPECT_EQ(contentOf("b.svg"), longer);
	EXPECT_EQ(contentOf("c.png"), longer);
	// A file in a folder that is not there is the file system's error.
	EXPECT_NE(png.EncodeToFile(picture, -1, *fileAt("missing/d.png")), VE_OK);
}

namespace {

VPicture PictureOf(const VImage& inImage, const VPictureCodec& inCodec)
{
	VPicture picture;
	EXPECT_EQ(picture.SetImage(inImage, inCodec), VE_OK);
	return picture;
}

// Our own format's bytes with the value at inAt replaced.
std::vector<uBYTE> Patched(std::vector<uBYTE> inBytes, size_t inAt, std::initializer_list<uBYTE> inValue)
{
	std::copy(inValue.begin(), inValue.end(), inBytes.begin() + std::ptrdiff_t(inAt));
	return inBytes;
}

} // namespace

// Our own format holds a composed picture whole: its parts' data as they were (PNG and JPEG
// side by side), every part's drawing settings, the keywords and the file name; an empty
// picture too. What is damaged is refused and leaves the picture as it was.
TEST(PictureCodecTest, OurOwnFormatKeepsAWholePicture)
{
	const VPictureCodec& qpct = VPictureCodec::GetQPCTCodec();
	VPicture png = PictureOf(*Sample(20, 10), VPictureCodec::GetPNGCodec());
	VPicture jpeg = PictureOf(*VImage::CreateFilled(8, 8, VColor::FromRGB(0x3366CC)), VPictureCodec::GetJPEGCodec());
	VPictureDrawingSettings scaled;
	scaled.fScaleX = 2, scaled.fScaleY = 0.5, scaled.fTranslateX = 3, scaled.fAlpha = 200, scaled.fMode = 4;
	jpeg.SetSettings(scaled);
	VPicture inner, whole;
	inner.BuildComposed(PC_VERTICAL, png, jpeg);
	whole.BuildComposed(PC_SUPERIMPOSED, inner, png);
	whole.SetKeywords(VString("two, parts"));
	whole.SetSourceFileName(VString("pair.png"));

	std::vector<uBYTE> bytes;
	ASSERT_EQ(whole.EncodeWith(qpct, bytes), VE_OK);
	ASSERT_TRUE(VPicture::IsVPictureData(bytes.data(), bytes.size()));
	EXPECT_EQ(VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size()), &qpct);
	EXPECT_EQ(VPictureCodecFactory::RetainEncoderByIdentifier("image/x-qpct"), &qpct);
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension(".qpct"), &qpct);

	VPicture back;
	back.EncapsulateBlob(bytes.data(), bytes.size());
	EXPECT_TRUE(back.HasSameData(whole));
	ASSERT_EQ(back.CountPictureData(), 3);
	EXPECT_EQ(back.GetPictureData(1)->GetBytes(), png.GetData()->GetBytes());
	EXPECT_EQ(back.GetPictureData(2)->GetBytes(), jpeg.GetData()->GetBytes());
	EXPECT_EQ(back.GetParts()[0].GetParts()[1].GetSettings(), scaled);
	EXPECT_EQ(back.GetComposition(), PC_SUPERIMPOSED);
	EXPECT_EQ(back.GetParts()[0].GetComposition(), PC_VERTICAL);
	EXPECT_TRUE(back.GetKeywords().EqualToUSASCIICString("two, parts"));
	EXPECT_TRUE(back.GetSourceFileName().EqualToUSASCIICString("pair.png"));
	std::vector<uBYTE> again;
	ASSERT_EQ(back.EncodeWith(qpct, again), VE_OK);
	EXPECT_EQ(again, bytes);

	// Decoded as a codec: the picture drawn, at its natural size.
	double width = 0, height = 0;
	ASSERT_TRUE(whole.GetNaturalSize(width, height));
	sLONG claimedWidth = 0, claimedHeight = 0;
	ASSERT_EQ(qpct.ReadDimensions(bytes.data(), bytes.size(), claimedWidth, claimedHeight), VE_OK);
	EXPECT_EQ(claimedWidth, sLONG(std::ceil(width)));
	EXPECT_EQ(claimedHeight, sLONG(std::ceil(height)));
	VRefPtr<VImage> drawn, expected;
	ASSERT_EQ(qpct.Decode(bytes.data(), bytes.size(), drawn), VE_OK);
	ASSERT_EQ(whole.RenderImage(expected), VE_OK);
	ASSERT_EQ(drawn->GetWidth(), expected->GetWidth());
	for (sLONG y = 0; y < drawn->GetHeight(); ++y)
		ASSERT_EQ(std::memcmp(drawn->GetData() + y * drawn->GetStride(), expected->GetData() + y * expected->GetStride(), size_t(drawn->GetWidth()) * 4), 0) << y;

	std::vector<uBYTE> empty;
	ASSERT_EQ(VPicture().EncodeWith(qpct, empty), VE_OK);
	VPicture emptyBack = png;
	ASSERT_EQ(emptyBack.FromVPictureData(empty.data(), empty.size()), VE_OK);
	EXPECT_TRUE(emptyBack.IsEmpty());

	// A one-data picture of ours nested as data, and nesting past 32 parts, are refused.
	std::vector<uBYTE> single;
	ASSERT_EQ(png.EncodeWith(qpct, single), VE_OK);
	VPicture nesting;
	nesting.SetData(VRefPtr<VPictureData>(new VPictureData(single), false), VPictureDrawingSettings());
	std::vector<uBYTE> nested;
	ASSERT_EQ(nesting.EncodeWith(qpct, nested), VE_OK);
	VPicture deep = png;
	for (int i = 0; i < 40; ++i) {
		VPicture next;
		next.BuildComposed(PC_HORIZONTAL, deep, png);
		deep = next;
	}
	std::vector<uBYTE> tooDeep;
	ASSERT_EQ(deep.EncodeWith(qpct, tooDeep), VE_OK);
	// The first node's kind at 6, its matrix from 11, its keywords' length at 60.
	const size_t kKind = 6, kScaleX = 11, kKeywords = 60;
	struct Damaged {
		const char* fName;
		std::vector<uBYTE> fBytes;
		VError fError;
	};
	const Damaged damaged[] = {
		{ "cut in the data", std::vector<uBYTE>(bytes.begin(), bytes.end() - 10), VE_PICTURE_TRUNCATED },
		{ "only the signature", std::vector<uBYTE>(bytes.begin(), bytes.begin() + 6), VE_PICTURE_TRUNCATED },
		{ "bytes after the picture", [&] { std::vector<uBYTE> b = bytes; b.push_back(0); return b; }(), VE_PICTURE_BAD_DATA },
		{ "another version", Patched(bytes, 5, { 2 }), VE_PICTURE_BAD_DATA },
		{ "an unknown kind", Patched(bytes, kKind, { 9 }), VE_PICTURE_BAD_DATA },
		{ "a matrix that is no number", Patched(bytes, kScaleX, { 0x7F, 0xF8, 0, 0, 0, 0, 0, 0 }), VE_PICTURE_BAD_DATA },
		{ "keywords past the end", Patched(bytes, kKeywords, { 0xFF, 0xFF, 0xFF, 0xF0 }), VE_PICTURE_TRUNCATED },
		{ "our own format as data", nested, VE_PICTURE_BAD_DATA },
		{ "parts nested too deep", tooDeep, VE_PICTURE_BAD_DATA },
	};
	for (const Damaged& d : damaged) {
		SCOPED_TRACE(d.fName);
		StErrorContextInstaller errors(false);
		VPicture kept = png;
		EXPECT_EQ(kept.FromVPictureData(d.fBytes.data(), d.fBytes.size()), d.fError);
		EXPECT_TRUE(kept.HasSameData(png));
		EXPECT_EQ(DecodeError(qpct, d.fBytes), d.fError);
	}
}
