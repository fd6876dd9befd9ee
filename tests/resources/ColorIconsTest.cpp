// Colour icons made pictures: each pixel takes its colour-table entry, pixels outside the
// mask are transparent, and data that is no whole icon gives none.

#include "resources/ColorIcons.h"

#include "platform/emulation/MacMemory.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

void PutWord(std::vector<uBYTE>& ioBytes, size_t inAt, uint16_t inValue)
{
	ioBytes[inAt] = uBYTE(inValue >> 8);
	ioBytes[inAt + 1] = uBYTE(inValue);
}

void AppendWord(std::vector<uBYTE>& ioBytes, uint16_t inValue)
{
	ioBytes.push_back(uBYTE(inValue >> 8));
	ioBytes.push_back(uBYTE(inValue));
}

// A 4 by 2 icon of depth 2: row 0 indexes 0 1 2 3, row 1 indexes 3 2 1 0; the mask leaves
// out the last pixel of row 0 and the first of row 1. Entries (value, r, g, b): black, red,
// green, blue.
std::vector<uBYTE> MakeIcon(uint16_t inDepth = 2)
{
	std::vector<uBYTE> icon(82, 0);
	PutWord(icon, 4, 0x8000 | 2); // a pixel map of 2 bytes a row
	PutWord(icon, 10, 2); // bottom
	PutWord(icon, 12, 4); // right
	PutWord(icon, 32, inDepth);
	PutWord(icon, 54, 2); // the mask: 2 bytes a row, 4 by 2
	PutWord(icon, 60, 2);
	PutWord(icon, 62, 4);
	PutWord(icon, 68, 2); // the one-bit icon likewise
	PutWord(icon, 74, 2);
	PutWord(icon, 76, 4);
	for (uBYTE b : { 0xE0, 0, 0x70, 0 }) // mask rows 1110 and 0111
		icon.push_back(b);
	for (int n = 0; n < 4; ++n) // the one-bit icon's rows
		icon.push_back(0xF0);
	for (int n = 0; n < 6; ++n) // seed and flags
		icon.push_back(0);
	AppendWord(icon, 3); // four entries
	const uint16_t colors[4][3] = { { 0, 0, 0 }, { 0xFFFF, 0, 0 }, { 0, 0xFFFF, 0 }, { 0, 0, 0xFFFF } };
	for (uint16_t n = 0; n < 4; ++n) {
		AppendWord(icon, n);
		for (uint16_t c : colors[n])
			AppendWord(icon, c);
	}
	for (uBYTE b : { 0x1B, 0, 0xE4, 0 }) // 00 01 10 11, then 11 10 01 00
		icon.push_back(b);
	return icon;
}

uint32_t Pixel(const VImage& inImage, int inX, int inY)
{
	return reinterpret_cast<const uint32_t*>(inImage.GetData() + inY * inImage.GetStride())[inX];
}

TEST(ColorIcons, PixelsTakeTheirColoursAndTheMask)
{
	std::vector<uBYTE> icon = MakeIcon();
	VRefPtr<VImage> image = DecodeColorIcon(icon.data(), icon.size());
	ASSERT_TRUE(image);
	ASSERT_EQ(image->GetWidth(), 4);
	ASSERT_EQ(image->GetHeight(), 2);
	const uint32_t expected[2][4] = { { 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0 }, { 0, 0xFF00FF00, 0xFFFF0000, 0xFF000000 } };
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(Pixel(*image, x, y), expected[y][x]) << x << "," << y;

	// As a picture: PNG data decoding to the same pixels.
	VPicture picture;
	ASSERT_TRUE(ConvertColorIconToPicture(icon.data(), icon.size(), picture));
	ASSERT_GT(picture.GetDataSize(), 8u);
	VRefPtr<VImage> decoded;
	ASSERT_EQ(picture.GetImage(decoded), VE_OK);
	ASSERT_TRUE(decoded);
	EXPECT_EQ(Pixel(*decoded, 1, 0), 0xFFFF0000u);
	EXPECT_EQ(Pixel(*decoded, 3, 0), 0u);

	// From the resource's handle, the same picture; no handle, or one cut short, none.
	Handle handle = NewHandle(Size(icon.size()));
	ASSERT_TRUE(handle);
	std::memcpy(*handle, icon.data(), icon.size());
	VPicture fromHandle;
	ASSERT_TRUE(MakePictureFromColorIcon(handle, fromHandle));
	EXPECT_TRUE(fromHandle.HasSameData(picture));
	SetHandleSize(handle, Size(icon.size() - 1));
	VPicture cut;
	EXPECT_FALSE(MakePictureFromColorIcon(handle, cut));
	EXPECT_TRUE(cut.IsEmpty());
	DisposeHandle(handle);
	EXPECT_FALSE(MakePictureFromColorIcon(static_cast<char**>(nullptr), cut));
}

TEST(ColorIcons, DataThatIsNoWholeIconGivesNone)
{
	const std::vector<uBYTE> whole = MakeIcon();
	// Cut anywhere short of the last pixel byte.
	for (size_t size : { size_t(0), size_t(40), size_t(82), size_t(90), whole.size() - 1 }) {
		SCOPED_TRACE(size);
		EXPECT_FALSE(DecodeColorIcon(whole.data(), size));
	}
	// A depth the pixel maps of icons do not have, rows too short for the width.
	std::vector<uBYTE> deep = MakeIcon(16);
	EXPECT_FALSE(DecodeColorIcon(deep.data(), deep.size()));
	std::vector<uBYTE> narrow = MakeIcon(8);
	EXPECT_FALSE(DecodeColorIcon(narrow.data(), narrow.size()));
	// An empty rectangle, and a huge count of colour entries running past the data.
	std::vector<uBYTE> empty = whole;
	PutWord(empty, 12, 0);
	EXPECT_FALSE(DecodeColorIcon(empty.data(), empty.size()));
	std::vector<uBYTE> entries = whole;
	PutWord(entries, 82 + 4 + 4 + 6, 0xFFFF);
	EXPECT_FALSE(DecodeColorIcon(entries.data(), entries.size()));
	VPicture picture;
	EXPECT_FALSE(ConvertColorIconToPicture(entries.data(), entries.size(), picture));
	EXPECT_TRUE(picture.IsEmpty());
}

} // namespace
