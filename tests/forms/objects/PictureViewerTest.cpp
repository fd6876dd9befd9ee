// The viewer of a picture truncated at the top left: its bars by mode and by the picture's
// size (a bar shown takes room from the other axis), the picture drawn at the content's top
// left, and scrolled by the wheel's steps.

#include "forms/objects/VPictureViewer.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

constexpr double kViewerWidth = 100, kViewerHeight = 80;

VPicture FilledPicture(sLONG inWidth, sLONG inHeight, const VColor& inColor)
{
	VPicture picture;
	VRefPtr<VImage> image = VImage::CreateFilled(inWidth, inHeight, inColor);
	EXPECT_TRUE(image);
	if (image) {
		EXPECT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	}
	return picture;
}

struct BarCase {
	const char* fName;
	sLONG fWidth, fHeight;
	int32_t fHorizontalMode, fVerticalMode;
	bool fHorizontal, fVertical;
};

constexpr BarCase kBarCases[] = {
	{ "smaller", 60, 40, 2, 2, false, false },
	{ "exactly the viewer's size", 100, 80, 2, 2, false, false },
	{ "wider and exactly as high", 150, 80, 2, 2, true, true },
	{ "wider and lower than the bar leaves", 150, 60, 2, 2, true, false },
	{ "higher only", 60, 200, 2, 2, false, true },
	{ "always, though smaller", 60, 40, 1, 1, true, true },
	{ "never, though larger", 300, 300, 0, 0, false, false },
};

} // namespace

TEST(PictureViewerTest, BarsShowAsTheModesAndThePicturesSizeAsk)
{
	for (const BarCase& c : kBarCases) {
		VPictureViewer viewer;
		viewer.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
		viewer.GetArea().SetScrollBarModes(c.fHorizontalMode, c.fVerticalMode);
		viewer.GetArea().SetPicture(FilledPicture(c.fWidth, c.fHeight, kBlackColor));
		EXPECT_EQ(viewer.IsHScrollBarVisible(), c.fHorizontal) << c.fName;
		EXPECT_EQ(viewer.IsVScrollBarVisible(), c.fVertical) << c.fName;
		EXPECT_EQ(viewer.GetArea().GetVirtualWidth(), c.fWidth) << c.fName;
	}
}

TEST(PictureViewerTest, ThePictureDrawsAtTheTopLeftAndScrolls)
{
	VPictureViewer viewer;
	viewer.SetCoordsBy(10, 10, kViewerWidth, kViewerHeight);
	// Red on its left half, blue on its right one.
	VPicture picture;
	VRefPtr<VImage> image = VImage::CreateFilled(200, 60, VColor::FromRGB(0x0000FF));
	ASSERT_TRUE(image);
	{
		VImageGraphicContext halves(*image);
		halves.SetFillColor(VColor::FromRGB(0xFF0000));
		halves.FillRect(VRect::FromSize(0, 0, 100, 60));
	}
	ASSERT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	viewer.GetArea().SetPicture(picture);
	ASSERT_TRUE(viewer.IsHScrollBarVisible());
	auto drawn = [&] {
		VRefPtr<VImage> target = VImage::Create(200, 120);
		target->Fill(kWhiteColor);
		VImageGraphicContext context(*target);
		viewer.Draw(context);
		return target;
	};
	VRefPtr<VImage> first = drawn();
	EXPECT_EQ(first->GetPixel(12, 12), VColor::FromRGB(0xFF0000)) << "the top left";
	EXPECT_EQ(first->GetPixel(105, 72), kWhiteColor) << "below the picture";
	EXPECT_NE(first->GetPixel(50, 85), VColor::FromRGB(0xFF0000)) << "the bar under the picture";
	// Ten notches of 12 pixels: the blue half comes in at the left.
	EXPECT_TRUE(viewer.Scroll(0, 120, 0, true));
	EXPECT_EQ(viewer.GetArea().GetVirtualX(), 100) << "kept inside the content";
	VRefPtr<VImage> scrolled = drawn();
	EXPECT_EQ(scrolled->GetPixel(12, 12), VColor::FromRGB(0x0000FF));
}
