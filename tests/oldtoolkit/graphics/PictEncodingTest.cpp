/*
 * Draws on offscreen painters 8, 24 and 16 bits deep and turns each drawing into PICT data. For
 * the first two, the stored bytes are searched for the copy opcode and fields are read at fixed
 * offsets from it. All three are then rendered back to an image, whose pixels must match what was
 * drawn.
 */
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace oldulmo;

namespace {

// The PICT as stored: its header words big-endian.
std::vector<uint8_t> StoredBytes(VPictData& ioData)
{
	VHandle handle = ioData.GetDataHandle();
	// In memory the header is in the machine's order. The second swap undoes this one, so ioData
	// can still be used after the copy.
	SwapPictHeader(handle);
	std::vector<uint8_t> bytes(*handle, *handle + gMemoryMgr.GetHandleSize(handle));
	SwapPictHeader(handle);
	return bytes;
}

uint16_t WordAt(const std::vector<uint8_t>& inBytes, size_t inAt) { return uint16_t((inBytes[inAt] << 8) | inBytes[inAt + 1]); }

// Steps by two, so inFrom must be even to meet word-aligned opcodes. The first equal word wins,
// even one inside other data.
size_t FindWord(const std::vector<uint8_t>& inBytes, uint16_t inWord, size_t inFrom)
{
	for (size_t i = inFrom; i + 1 < inBytes.size(); i += 2)
		if (WordAt(inBytes, i) == inWord)
			return i;
	return std::string::npos;
}

// The picture as the player draws it.
ulmo::VRefPtr<ulmo::VImage> Played(VPictData& ioData)
{
	const std::vector<uint8_t> bytes = StoredBytes(ioData);
	return RenderPicture(bytes.data(), bytes.size());
}

} // namespace

TEST(PictEncodingTest, IndexedImagesPlayBackAtTheirSize)
{
	VOffscreenPainter painter(3, 2, 8);
	GetDCImage(painter.GetDC())->Fill(ulmo::kWhiteColor);
	painter.SetFillColor(RGB(255, 0, 0));
	painter.FillRect(0, 0, 1, 2);
	const std::unique_ptr<VPictData> data = painter.MakePictData();
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->GetWidth(), 3);
	EXPECT_EQ(data->GetHeight(), 2);
	const std::vector<uint8_t> bytes = StoredBytes(*data);
	const size_t copy = FindWord(bytes, 0x0098, 10);
	ASSERT_NE(copy, std::string::npos);
	EXPECT_EQ(WordAt(bytes, copy + 2), 0x8000 | 8); // row bytes of the DIB's 8 pixels
	// Stored as the last index, so 256 colours give 255.
	EXPECT_EQ(WordAt(bytes, copy + 54), 255); // colour table size
	const ulmo::VRefPtr<ulmo::VImage> played = Played(*data);
	ASSERT_NE(played, nullptr);
	EXPECT_EQ(played->GetWidth(), 3);
	EXPECT_EQ(played->GetHeight(), 2);
	EXPECT_EQ(played->GetPixel(0, 1), ulmo::VColor::FromRGB(0xFF0000));
	EXPECT_EQ(played->GetPixel(2, 0), ulmo::kWhiteColor);
}

TEST(PictEncodingTest, DirectImagesPackTheirPlanes)
{
	// At four bytes a pixel, 70 pixels make rows of 280 bytes; above 250, a packed row's count
	// takes a word instead of a byte. The 3 * 70 = 210 equal bytes need two runs (128 + 82) of two
	// bytes each.
	VOffscreenPainter painter(70, 3, 24);
	GetDCImage(painter.GetDC())->Fill(ulmo::kWhiteColor);
	painter.SetFillColor(RGB(0, 0, 255));
	painter.FillRect(10, 1, 20, 1);
	const std::unique_ptr<VPictData> data = painter.MakePictData();
	ASSERT_NE(data, nullptr);
	const std::vector<uint8_t> bytes = StoredBytes(*data);
	const size_t copy = FindWord(bytes, 0x009A, 10);
	ASSERT_NE(copy, std::string::npos);
	EXPECT_EQ(WordAt(bytes, copy + 6), 0x8000 | 280);
	EXPECT_EQ(WordAt(bytes, copy + 18), 4); // pack type
	EXPECT_EQ(WordAt(bytes, copy + 34), 32); // pixel size
	EXPECT_EQ(WordAt(bytes, copy + 38), 8); // component size
	// The first row's count is a word: three planes of 70 white bytes pack into four.
	EXPECT_EQ(WordAt(bytes, copy + 70), 4);
	const ulmo::VRefPtr<ulmo::VImage> played = Played(*data);
	ASSERT_NE(played, nullptr);
	EXPECT_EQ(played->GetWidth(), 70);
	// The blue covers columns 10 to 29 of row 1 only.
	EXPECT_EQ(played->GetPixel(15, 1), ulmo::VColor::FromRGB(0x0000FF));
	EXPECT_EQ(played->GetPixel(15, 2), ulmo::kWhiteColor);
	EXPECT_EQ(played->GetPixel(31, 1), ulmo::kWhiteColor);
}

TEST(PictEncodingTest, SixteenBitImagesKeepFiveBitsAComponent)
{
	VOffscreenPainter painter(8, 2, 16);
	GetDCImage(painter.GetDC())->Fill(ulmo::VColor::FromRGB(0x00FF00));
	const std::unique_ptr<VPictData> data = painter.MakePictData();
	ASSERT_NE(data, nullptr);
	const ulmo::VRefPtr<ulmo::VImage> played = Played(*data);
	ASSERT_NE(played, nullptr);
	// Full green is 31 in five bits and must widen to 255, not to 31 * 8 = 248.
	EXPECT_EQ(played->GetPixel(3, 1).fGreen, 255);
	EXPECT_EQ(played->GetPixel(3, 1).fRed, 0);
	EXPECT_EQ(VOffscreenPainter(4, 4, 12).MakePictData(), nullptr);
}
