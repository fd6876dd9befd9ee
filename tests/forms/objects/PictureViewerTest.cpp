// The viewer of a picture truncated at the top left: its bars by mode and by the picture's
// size (a bar shown takes room from the other axis), the picture drawn at the content's top
// left, and scrolled by the wheel's steps and the keys; the other formats placed in the area
// without scrolling; a picture on the background dragged with the mouse; the focus ring.

#include "forms/objects/VPictureViewer.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"

#include "support/ScriptedModalLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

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
		// An axis the picture fits is bound to the area: nothing to scroll along it.
		const VPictureViewArea& area = viewer.GetArea();
		const bool fitsH = c.fWidth <= area.GetWidth(), fitsV = c.fHeight <= area.GetHeight();
		EXPECT_EQ(area.GetBindVirtualWidth(), fitsH) << c.fName;
		EXPECT_EQ(area.GetBindVirtualHeight(), fitsV) << c.fName;
		EXPECT_EQ(area.GetVirtualWidth(), fitsH ? area.GetWidth() : c.fWidth) << c.fName;
		EXPECT_EQ(area.GetVirtualHeight(), fitsV ? area.GetHeight() : c.fHeight) << c.fName;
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

namespace {

VRefPtr<VImage> DrawnViewer(VPictureViewer& ioViewer)
{
	VRefPtr<VImage> target = VImage::Create(200, 140);
	target->Fill(kWhiteColor);
	VImageGraphicContext context(*target);
	ioViewer.Draw(context);
	return target;
}

} // namespace

// A 300 x 200 picture in the 100 x 80 viewer: its area 85 x 65 beside both bars, 12 pixels a
// step. Each key from the top left, then where the area's content starts.
TEST(PictureViewerTest, KeysScrollByPagesStepsAndToTheEnds)
{
	VPictureViewer viewer;
	viewer.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
	viewer.GetArea().SetPicture(FilledPicture(300, 200, kBlackColor));
	ASSERT_EQ(viewer.GetArea().GetWidth(), 85);
	ASSERT_EQ(viewer.GetArea().GetHeight(), 65);
	const struct {
		const char* fName;
		uint32_t fKey, fModifiers;
		bool fHandled;
		double fX, fY;
	} cases[] = {
		{ "down", kFrameKeyDown, 0, true, 0, 12 },
		{ "right", kFrameKeyRight, 0, true, 12, 0 },
		{ "down with Alt: a pixel", kFrameKeyDown, kAltKey, true, 0, 1 },
		{ "right with Alt", kFrameKeyRight, kAltKey, true, 1, 0 },
		{ "page down", kFrameKeyPageDown, 0, true, 0, 65 },
		{ "page down with Shift: across", kFrameKeyPageDown, kShiftKey, true, 85, 0 },
		{ "end", kFrameKeyEnd, 0, true, 0, 135 },
		{ "end with Shift", kFrameKeyEnd, kShiftKey, true, 215, 0 },
		{ "up at the top: handled, nothing moves", kFrameKeyUp, 0, true, 0, 0 },
		{ "home at the start", kFrameKeyHome, 0, true, 0, 0 },
		{ "a letter", 0, 0, false, 0, 0 },
		{ "tab", kFrameKeyTab, 0, false, 0, 0 },
	};
	for (const auto& c : cases) {
		viewer.GetArea().SetVirtualPos(0, 0);
		VKeyEvent key;
		key.fKeyCode = c.fKey;
		key.fModifiers = c.fModifiers;
		if (c.fKey == 0)
			key.fText = VString("a");
		EXPECT_EQ(viewer.DoKeyDown(key), c.fHandled) << c.fName;
		EXPECT_EQ(viewer.GetArea().GetVirtualX(), c.fX) << c.fName;
		EXPECT_EQ(viewer.GetArea().GetVirtualY(), c.fY) << c.fName;
	}
	// Back from the far corner: page up, then home across.
	viewer.GetArea().SetVirtualPos(215, 135);
	VKeyEvent up;
	up.fKeyCode = kFrameKeyPageUp;
	EXPECT_TRUE(viewer.DoKeyDown(up));
	EXPECT_EQ(viewer.GetArea().GetVirtualY(), 70);
	VKeyEvent home;
	home.fKeyCode = kFrameKeyHome;
	home.fModifiers = kShiftKey;
	EXPECT_TRUE(viewer.DoKeyDown(home));
	EXPECT_EQ(viewer.GetArea().GetVirtualX(), 0);
	EXPECT_EQ(viewer.GetArea().GetVirtualY(), 70);
}

// Scaled, the picture fills the area and nothing scrolls, however large it is; back to the
// top left it scrolls again. A format past 9 leaves the layout as it was.
TEST(PictureViewerTest, OtherFormatsPlaceThePictureWithoutScrolling)
{
	VPictureViewer viewer;
	viewer.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
	VPictureViewArea& area = viewer.GetArea();
	area.SetPicture(FilledPicture(300, 200, VColor::FromRGB(0x0000FF)));
	ASSERT_TRUE(viewer.IsHScrollBarVisible() && viewer.IsVScrollBarVisible());
	area.SetVirtualPos(50, 50);
	area.SetDisplayFormat(2, true);
	EXPECT_FALSE(viewer.IsHScrollBarVisible() || viewer.IsVScrollBarVisible());
	EXPECT_EQ(area.GetVirtualX(), 0);
	EXPECT_EQ(area.GetVirtualWidth(), kViewerWidth);
	VRefPtr<VImage> scaled = DrawnViewer(viewer);
	EXPECT_EQ(scaled->GetPixel(98, 78), VColor::FromRGB(0x0000FF)) << "the whole viewer";
	EXPECT_EQ(scaled->GetPixel(1, 1), VColor::FromRGB(0x0000FF));
	VKeyEvent down;
	down.fKeyCode = kFrameKeyDown;
	EXPECT_TRUE(viewer.DoKeyDown(down));
	EXPECT_EQ(area.GetVirtualY(), 0) << "nothing to scroll";

	area.SetDisplayFormat(12, true);
	EXPECT_FALSE(viewer.IsHScrollBarVisible()) << "laid out as before";
	area.SetDisplayFormat(kPictureFormatTruncatedTopLeft, true);
	EXPECT_TRUE(viewer.IsHScrollBarVisible() && viewer.IsVScrollBarVisible());
	EXPECT_EQ(area.GetVirtualWidth(), 300);
}

// On the background the picture lies at its offset and follows the mouse, whole pixels at a
// time; truncated at the top left a press drags nothing.
TEST(PictureViewerTest, APictureOnTheBackgroundFollowsTheMouse)
{
	VWindowMgr::Get().Reset();
	VPictureViewer viewer;
	viewer.SetCoordsBy(0, 0, 120, 100);
	VPictureViewArea& area = viewer.GetArea();
	area.SetDisplayFormat(kPictureFormatOnBackground, true);
	area.SetPicture(FilledPicture(30, 20, VColor::FromRGB(0xFF0000)));
	EXPECT_FALSE(viewer.IsHScrollBarVisible() || viewer.IsVScrollBarVisible());
	area.SetPictureOffset({ 10, 10 });
	VRefPtr<VImage> before = DrawnViewer(viewer);
	EXPECT_EQ(before->GetPixel(12, 12), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(before->GetPixel(5, 5), kWhiteColor);

	const auto press = [&](VPoint inAt) {
		VWindowMgr::Get().InjectMouseDown(inAt);
		VMouseEvent event;
		event.fWhere = inAt;
		event.fGlobal = inAt;
		viewer.MouseDown(event);
	};
	ScriptedModalLoop loop;
	// Half a pixel is no step; then 25 across and 15 down in two moves.
	loop.Script({ [] { VWindowMgr::Get().InjectMouseMoved({ 15.5, 15 }); }, [] { VWindowMgr::Get().InjectMouseMoved({ 30.5, 25 }); },
		[] { VWindowMgr::Get().InjectMouseMoved({ 40.5, 30 }); }, [] { VWindowMgr::Get().InjectMouseUp({ 40.5, 30 }); } });
	press({ 15, 15 });
	EXPECT_EQ(area.GetPictureOffset().fX, 35);
	EXPECT_EQ(area.GetPictureOffset().fY, 25);
	EXPECT_EQ(VFrameDragger::GetTracking(), nullptr);
	VRefPtr<VImage> after = DrawnViewer(viewer);
	EXPECT_EQ(after->GetPixel(12, 12), kWhiteColor) << "gone from where it was";
	EXPECT_EQ(after->GetPixel(37, 27), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(after->GetPixel(64, 44), VColor::FromRGB(0xFF0000)) << "its bottom right corner";

	// Truncated at the top left, the same press and moves leave the picture where it is.
	area.SetDisplayFormat(kPictureFormatTruncatedTopLeft, true);
	loop.Script({ [] { VWindowMgr::Get().InjectMouseMoved({ 60, 60 }); }, [] { VWindowMgr::Get().InjectMouseUp({ 60, 60 }); } });
	press({ 15, 15 });
	EXPECT_EQ(area.GetPictureOffset().fX, 35);
	EXPECT_EQ(area.GetPictureOffset().fY, 25);
	loop.Reset();
	VWindowMgr::Get().Reset();
}

// The focused viewer frames its area dotted, 2 pixels inside; not with the ring hidden, nor
// without the focus. Unless told not to, the area is filled under the picture.
TEST(PictureViewerTest, TheFocusRingAndTheFill)
{
	VPictureViewer viewer;
	viewer.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
	VPictureViewArea& area = viewer.GetArea();
	area.SetPicture(FilledPicture(20, 20, VColor::FromRGB(0x00FF00)));
	const struct {
		const char* fName;
		bool fOnDuty, fNoFocusRing;
		bool fRing;
	} cases[] = {
		{ "focused", true, false, true },
		{ "focused, the ring hidden", true, true, false },
		{ "not focused", false, false, false },
	};
	for (const auto& c : cases) {
		viewer.SetOnDuty(c.fOnDuty);
		area.SetNoFocusRing(c.fNoFocusRing);
		VRefPtr<VImage> image = DrawnViewer(viewer);
		// Along the bottom side of the ring, a dotted line: one pixel on, one off.
		const bool on = image->GetPixel(50, 77) == kBlackColor && image->GetPixel(51, 77) == kWhiteColor;
		EXPECT_EQ(on || (image->GetPixel(51, 77) == kBlackColor && image->GetPixel(50, 77) == kWhiteColor), c.fRing) << c.fName;
		EXPECT_EQ(image->GetPixel(50, 70), kWhiteColor) << c.fName << ": inside the ring";
	}
	viewer.SetOnDuty(false);
	area.SetFill(false, VColor::FromRGB(0x808080));
	VRefPtr<VImage> filled = DrawnViewer(viewer);
	EXPECT_EQ(filled->GetPixel(50, 50), VColor::FromRGB(0x808080));
	EXPECT_EQ(filled->GetPixel(10, 10), VColor::FromRGB(0x00FF00)) << "the picture over the fill";
}

// A copy of an area shows what it shows: the picture, the format, the modes, the fill, the
// focus ring setting, the offset and the scroll.
TEST(PictureViewerTest, ACopiedAreaShowsWhatTheOtherShows)
{
	VPictureViewer source;
	source.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
	VPictureViewArea& from = source.GetArea();
	from.SetScrollBarModes(1, 2);
	from.SetFill(false, VColor::FromRGB(0x404040));
	from.SetNoFocusRing(true);
	from.SetPictureOffset({ 7, 9 });
	from.SetPicture(FilledPicture(300, 60, kBlackColor));
	from.SetVirtualPos(40, 0);

	VPictureViewer copy;
	copy.SetCoordsBy(0, 0, kViewerWidth, kViewerHeight);
	VPictureViewArea& to = copy.GetArea();
	to.CopyFrom(from);
	EXPECT_TRUE(to.GetPicture().HasSameData(from.GetPicture()));
	EXPECT_EQ(to.GetDisplayFormat(), from.GetDisplayFormat());
	EXPECT_EQ(to.GetScrollBarMode(false), 1);
	EXPECT_EQ(to.GetScrollBarMode(true), 2);
	EXPECT_FALSE(to.IsNoFill());
	EXPECT_EQ(to.GetFillColor(), VColor::FromRGB(0x404040));
	EXPECT_TRUE(to.IsNoFocusRing());
	EXPECT_EQ(to.GetPictureOffset().fX, 7);
	EXPECT_EQ(to.GetPictureOffset().fY, 9);
	EXPECT_EQ(to.GetVirtualX(), 40);
	EXPECT_EQ(to.GetVirtualWidth(), 300);
	EXPECT_TRUE(copy.IsHScrollBarVisible());
	EXPECT_EQ(DrawnViewer(copy)->GetPixel(10, 10), DrawnViewer(source)->GetPixel(10, 10));
}
