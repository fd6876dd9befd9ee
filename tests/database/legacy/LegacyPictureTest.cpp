// Pictures of legacy records made into the bytes of a picture field, from Mac pictures the
// fixture writer makes: a QuickTime-compressed JPEG or PNG image taken out as it stands, bit
// maps drawn into a PNG, and what neither reads kept as the Mac picture, its head turned back
// to big-endian. Damaged pictures never read past their bytes.

#include "database/legacy/LegacyPicture.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

class LegacyPicture : public ::testing::Test {
protected:
	void SetUp() override
	{
		fFolder = fs::temp_directory_path() / ("qz_legacy_picture_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::create_directories(fFolder);
	}
	void TearDown() override { fs::remove_all(fFolder); }

	std::string Picture(const std::string& inArguments)
	{
		const fs::path out = fFolder / "picture.pict";
		const std::string command = "python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_picture.py '" + out.string() + "' " + inArguments;
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return Read(out);
	}
	static std::string Read(const fs::path& inPath)
	{
		std::ifstream in(inPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// An image of the codec, written to a file for the writer.
	std::string Payload(const VPictureCodec& inCodec, const char* inName)
	{
		VRefPtr<VImage> image = VImage::Create(16, 8);
		image->Fill(VColor::FromRGB(0x3366CC));
		std::vector<uBYTE> bytes;
		EXPECT_EQ(inCodec.Encode(*image, bytes), VE_OK);
		std::ofstream(fFolder / inName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		return std::string(bytes.begin(), bytes.end());
	}
	// The head's five words back in big-endian order, as a Mac picture is.
	static std::string BigEndianHead(std::string inPicture)
	{
		for (size_t w = 0; w < 5; ++w)
			std::swap(inPicture[2 * w], inPicture[2 * w + 1]);
		return inPicture;
	}

	fs::path fFolder;
};

} // namespace

TEST_F(LegacyPicture, QuickTimeImagesAreTakenOutAsTheyStand)
{
	const std::string jpeg = Payload(VPictureCodec::GetJPEGCodec(), "image.jpg");
	const std::string png = Payload(VPictureCodec::GetPNGCodec(), "image.png");
	const std::string dir = "'" + fFolder.string() + "/";
	EXPECT_EQ(ConvertLegacyPicture(Picture("quicktime jpeg " + dir + "image.jpg'")), jpeg);
	EXPECT_EQ(ConvertLegacyPicture(Picture("quicktime 'png ' " + dir + "image.png'")), png);
	// A data size of 0 in the description: the image runs to the opcode's end.
	EXPECT_EQ(ConvertLegacyPicture(Picture("quicktime jpeg " + dir + "image.jpg' --data-size 0")), jpeg);

	// A codec this reader does not take, or bytes that are not of the named codec: the picture
	// stays a Mac picture.
	std::string other = Picture("quicktime 'rle ' " + dir + "image.jpg'");
	EXPECT_EQ(ConvertLegacyPicture(other), BigEndianHead(other));
	std::string mislabelled = Picture("quicktime jpeg " + dir + "image.png'");
	EXPECT_EQ(ConvertLegacyPicture(mislabelled), BigEndianHead(mislabelled));
	// An image size past the opcode: cut at the opcode's end, never read past it.
	EXPECT_EQ(ConvertLegacyPicture(Picture("quicktime jpeg " + dir + "image.jpg' --data-size 999999")), jpeg);
}

TEST_F(LegacyPicture, BitMapsAreDrawnIntoAPNG)
{
	const std::string converted = ConvertLegacyPicture(Picture("bitmap"));
	ASSERT_TRUE(VPictureCodec::GetPNGCodec().ValidateData(converted.data(), converted.size()));
	VRefPtr<VImage> image;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(converted.data(), converted.size(), image), VE_OK);
	ASSERT_EQ(image->GetWidth(), 16);
	ASSERT_EQ(image->GetHeight(), 8);
	for (sLONG y = 0; y < 8; ++y)
		for (sLONG x = 0; x < 16; ++x) {
			const bool black = x / 2 == y;
			EXPECT_EQ(image->GetPixel(x, y).GetRed(), black ? 0.0 : 1.0) << x << "," << y;
		}
}

TEST_F(LegacyPicture, WhatNoReaderTakesStaysAMacPicture)
{
	const std::string vector = Picture("vector");
	EXPECT_EQ(ConvertLegacyPicture(vector), BigEndianHead(vector)) << "a drawing, neither bit maps nor compressed";
	EXPECT_EQ(ConvertLegacyPicture(std::string()), std::string());
	EXPECT_EQ(ConvertLegacyPicture(std::string("\x01\x02\x03", 3)), std::string("\x02\x01\x03", 3));

	// Cut at every length, the compressed picture gives its image whole or the bytes it had.
	const std::string jpeg = Payload(VPictureCodec::GetJPEGCodec(), "image.jpg");
	const std::string whole = Picture("quicktime jpeg '" + (fFolder / "image.jpg").string() + "'");
	for (size_t cut = 0; cut < whole.size(); ++cut) {
		const std::string part = whole.substr(0, cut);
		const std::string converted = ConvertLegacyPicture(part);
		EXPECT_TRUE(converted.size() == part.size() || converted == jpeg) << cut;
	}
}
