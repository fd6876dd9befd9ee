#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace oldulmo;

namespace {

void Word(std::vector<uint8_t>& ioData, int inValue)
{
	ioData.push_back(uint8_t(inValue >> 8));
	ioData.push_back(uint8_t(inValue));
}

// A version-2 picture of a size, red over the rectangle given (white elsewhere), its header
// words in the machine's order as PICT data holds them.
std::unique_ptr<VPictData> RedPicture(int inWidth, int inHeight, int inTop, int inLeft, int inBottom, int inRight)
{
	std::vector<uint8_t> data;
	for (int value : { 0, 0, 0, inHeight, inWidth })
		Word(data, value);
	Word(data, 0x0011);
	Word(data, 0x02FF);
	Word(data, 0x0C00);
	data.insert(data.end(), 24, 0);
	Word(data, 0x001A); // foreground colour
	for (int component : { 0xFFFF, 0, 0 })
		Word(data, component);
	Word(data, 0x0031); // paint rectangle
	for (int edge : { inTop, inLeft, inBottom, inRight })
		Word(data, edge);
	Word(data, 0x00FF);
	for (size_t i = 0; i < 10; i += 2)
		std::swap(data[i], data[i + 1]);
	auto picture = std::make_unique<VPictData>();
	picture->SetDataBytes(data.data(), int32_t(data.size()));
	return picture;
}

// The copies (and metafile playbacks) a drawing makes on a DC that logs its calls.
std::vector<std::string> Copies(VPicture& ioPicture, double inFactor = 1.0)
{
	HDC dc = CreateRecordingDC(400, 400);
	std::vector<std::string> copies;
	{
		VScreenPainter painter(dc);
		const size_t from = GetCallLog(dc).size();
		painter.DrawPicture(ioPicture, inFactor);
		for (size_t i = from; i < GetCallLog(dc).size(); ++i)
			if (GetCallLog(dc)[i].find("Blt\"") != std::string::npos || GetCallLog(dc)[i].find("PlayEnhMetaFile") != std::string::npos)
				copies.push_back(GetCallLog(dc)[i]);
	}
	DeleteDC(dc);
	return copies;
}

} // namespace

TEST(PicturePainterTest, DisplayModesPlaceTheImage)
{
	const struct {
		const char* name;
		int width, height; // the picture's
		int x, y, boundsWidth, boundsHeight;
		int16_t mode;
		const char* copy;
	} kCases[] = {
		{ "natural", 40, 40, 5, 6, 100, 60, 1, "\"PlayEnhMetaFile\",\"args\":[5,6,45,46]" },
		{ "centred", 40, 40, 0, 0, 100, 60, 2, "\"PlayEnhMetaFile\",\"args\":[30,10,70,50]" },
		{ "centred, odd slack", 40, 40, 0, 0, 100, 61, 2, "\"PlayEnhMetaFile\",\"args\":[30,10,70,50]" },
		{ "fitted and centred", 200, 100, 0, 0, 100, 100, 6, "\"PlayEnhMetaFile\",\"args\":[0,25,100,75]" },
		{ "fitted", 200, 100, 0, 0, 100, 100, 4, "\"PlayEnhMetaFile\",\"args\":[0,0,100,50]" },
		{ "stretched", 30, 20, 1, 2, 100, 50, 5, "\"PlayEnhMetaFile\",\"args\":[1,2,101,52]" },
	};
	for (const auto& c : kCases) {
		VPicture picture(RedPicture(c.width, c.height, 0, 0, 10, 10), c.x, c.y, c.boundsWidth, c.boundsHeight, c.mode);
		const std::vector<std::string> copies = Copies(picture);
		ASSERT_EQ(copies.size(), 1u) << c.name;
		EXPECT_NE(copies[0].find(c.copy), std::string::npos) << c.name << ": " << copies[0];
	}
}

TEST(PicturePainterTest, TilesCoverTheBoundsAndATileOfNoSizeDrawsNothing)
{
	VPicture picture(RedPicture(30, 20, 0, 0, 10, 10), 0, 0, 100, 50, 3);
	const std::vector<std::string> copies = Copies(picture);
	EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [](const std::string& call) { return call.find("\"BitBlt\"") != std::string::npos; }), 4 * 3);
	EXPECT_NE(std::find(copies.begin(), copies.end(), R"({"call":"BitBlt","args":[90,40,30,20,0,0,30,20]})"), copies.end());
	// At a factor that leaves the tile no width, nothing is copied (nor divided by).
	EXPECT_TRUE(Copies(picture, 0.01).empty());
	// The picture is converted to a metafile once, however often it is drawn.
	const VEmfData* converted = static_cast<VPictData&>(*picture.data).GetConvertedEmf();
	ASSERT_NE(converted, nullptr);
	Copies(picture);
	EXPECT_EQ(static_cast<VPictData&>(*picture.data).GetConvertedEmf(), converted);
	EXPECT_EQ(converted->GetWidth(), 30);
	EXPECT_EQ(converted->GetHeight(), 20);
}

TEST(PicturePainterTest, TransparentCopiesLeaveWhatIsUnderWhite)
{
	VOffscreenPainter painter(40, 30, 32);
	ulmo::VImage* target = GetDCImage(painter.GetDC());
	ASSERT_NE(target, nullptr);
	target->Fill(ulmo::VColor::FromRGB(0x0000FF));
	VPicture picture(RedPicture(20, 20, 0, 0, 10, 10), 5, 5, 20, 20, 1);
	picture.transferMode = kTransparentTransfer;
	painter.DrawPicture(picture);
	EXPECT_EQ(painter.GetPixel(6, 6), RGB(255, 0, 0)); // the red part
	EXPECT_EQ(painter.GetPixel(20, 20), RGB(0, 0, 255)); // under the picture's white
	// Played straight from its metafile, a picture paints only what it draws.
	target->Fill(ulmo::VColor::FromRGB(0x00FF00));
	picture.transferMode = 0;
	painter.DrawPicture(picture);
	EXPECT_EQ(painter.GetPixel(6, 6), RGB(255, 0, 0));
	EXPECT_EQ(painter.GetPixel(20, 20), RGB(0, 255, 0));
}

TEST(PicturePainterTest, ARecorderHandsWhatItRecordedOutOnce)
{
	// As a picture: its data the closed metafile, its bounds the recording's size.
	VPictureRecorder recorder(nullptr, 0, 0, 40, 30);
	ASSERT_NE(recorder.GetDC(), nullptr);
	recorder.SetFillColor(RGB(255, 0, 0));
	recorder.FillRect(5, 5, 10, 20);
	std::unique_ptr<VPicture> picture = recorder.GetPicture();
	ASSERT_NE(picture, nullptr);
	ASSERT_NE(picture->data, nullptr);
	EXPECT_EQ(picture->data->GetImageKind(), 2);
	EXPECT_NE(static_cast<VEmfData&>(*picture->data).GetDataHandle(), nullptr);
	EXPECT_EQ(picture->width, 40);
	EXPECT_EQ(picture->height, 30);
	EXPECT_EQ(picture->displayMode, 1);
	// Drawn, it is what was recorded.
	VOffscreenPainter offscreen(40, 30, 32);
	offscreen.EraseRect(0, 0, 40, 30);
	offscreen.DrawPicture(*picture);
	const auto* bits = static_cast<const uint32_t*>(offscreen.GetBits());
	EXPECT_EQ(bits[10 * 40 + 10] & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ(bits[25 * 40 + 35] & 0xFFFFFF, 0xFFFFFFu);
	// Closed, the recorder has nothing more to give.
	EXPECT_EQ(recorder.GetPicture(), nullptr);
	EXPECT_EQ(recorder.GetImageData(), nullptr);
	EXPECT_EQ(recorder.CloseMetafile(), nullptr);

	// A recorder on a caller's metafile DC gives none: the metafile is the caller's to close.
	HDC callers = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE(callers, nullptr);
	{
		VPictureRecorder onCallers(callers);
		EXPECT_EQ(onCallers.GetImageData(), nullptr);
	}
	DeleteEnhMetaFile(CloseEnhMetaFile(callers));
}
