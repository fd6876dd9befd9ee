// PNG and JPEG codecs over data that cannot be trusted: round trips, claimed sizes beyond the
// limits refused before allocation, truncated and damaged data reported as errors.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>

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
	EXPECT_EQ(VPictureCodec::FindCodec(png.data(), png.size()), &VPictureCodec::GetPNGCodec());
	VRefPtr<VImage> back;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(png.data(), png.size(), back), VE_OK);
	ASSERT_EQ(back->GetWidth(), 16);
	for (sLONG x : { 0, 7, 8, 15 })
		EXPECT_EQ(back->GetPixel(x, 3), image->GetPixel(x, 3)) << x;
	EXPECT_EQ(back->GetPixel(12, 3), (VColor{ 0, 255, 0, 128 }));

	// JPEG is lossy and opaque: colours come back near, translucency over black.
	std::vector<uBYTE> jpeg = Encoded(VPictureCodec::GetJPEGCodec(), *image);
	EXPECT_EQ(VPictureCodec::FindCodec(jpeg.data(), jpeg.size()), &VPictureCodec::GetJPEGCodec());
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
	const Case cases[] = {
		{ &VPictureCodec::GetPNGCodec(), Encoded(VPictureCodec::GetPNGCodec(), *image) },
		{ &VPictureCodec::GetJPEGCodec(), Encoded(VPictureCodec::GetJPEGCodec(), *image) },
	};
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
	const char text[] = "GIF89a";
	EXPECT_EQ(VPictureCodec::FindCodec(text, sizeof(text)), nullptr);
	EXPECT_EQ(VPictureCodec::FindCodecByExtension(".JPG"), &VPictureCodec::GetJPEGCodec());
	EXPECT_EQ(VPictureCodec::FindCodecByExtension("png"), &VPictureCodec::GetPNGCodec());
	EXPECT_EQ(VPictureCodec::FindCodecByExtension("gif"), nullptr);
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
	ASSERT_TRUE(jpeg.HasSignature(bytes.data(), bytes.size()));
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
