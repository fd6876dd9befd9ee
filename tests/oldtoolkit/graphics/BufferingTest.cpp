/*
 * Draws through a screen painter into an off-screen buffer and checks when, and where, the drawing
 * reaches the window. A Window keeps its pixels in an image, so a test can read them directly
 * while the painter's DC is the buffer's. Beginning swaps that DC for a buffer of the frame's
 * size; ending copies all or part of it to the frame's place, and cancelling drops it. Afterwards
 * the tests look for what must be as before: the window DC, its clip and the caller's origin.
 */
#include "oldtoolkit/graphics/VPainter.h"
#include "oldtoolkit/views/VToolkitViews.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace oldulmo;
using ulmo::VColor;

namespace {

// Both values read the same with red and blue swapped, so they serve as COLORREFs for the painter
// and as the 0xRRGGBB that Window::Pixel returns.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A window: a white back buffer with a DC over it, and a screen painter on that DC.
class Window {
public:
	// Built from the bottom up: the context draws on the image, the DC on the context, the painter
	// on the DC.
	explicit Window(int32_t inWidth = 200, int32_t inHeight = 160)
		: fImage(ulmo::VImage::Create(inWidth, inHeight))
	{
		fImage->Fill(VColor::FromRGB(kWhite));
		fContext = std::make_unique<ulmo::VImageGraphicContext>(*fImage);
		fDC = CreateDCOverContext(*fContext, inWidth, inHeight, 72, false);
		fPainter = std::make_unique<VScreenPainter>(fDC);
	}
	~Window()
	{
		// The painter must go before the DC it draws on. The members then end in reverse order of
		// declaration, the context before the image below it.
		fPainter.reset();
		DeleteDC(fDC);
	}
	// The window's pixel as 0xRRGGBB.
	uint32_t Pixel(int32_t inX, int32_t inY)
	{
		const VColor color = fImage->GetPixel(inX, inY);
		return uint32_t(color.fRed) << 16 | uint32_t(color.fGreen) << 8 | color.fBlue;
	}
	// The window DC's clip box, none when it has no clip.
	std::optional<RECT> ClipBox() const
	{
		// GetClipRgn fills a region that already exists, so an empty one is made for it. It
		// returns 1 when the DC has a clip and 0 when it has none; the region is the caller's to
		// delete either way.
		HRGN region = CreateRectRgn(0, 0, 0, 0);
		std::optional<RECT> box;
		if (GetClipRgn(fDC, region) == 1) {
			box.emplace();
			GetRgnBox(region, &*box);
		}
		DeleteObject(region);
		return box;
	}
	// The position is local to the painter's current origin, not the window's.
	void FillBlack(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	{
		fPainter->SetFillColor(kBlack);
		fPainter->FillRect(inX, inY, inWidth, inHeight);
	}

	ulmo::VRefPtr<ulmo::VImage> fImage;
	std::unique_ptr<ulmo::VImageGraphicContext> fContext;
	HDC fDC;
	std::unique_ptr<VScreenPainter> fPainter;
};

bool SameBox(const std::optional<RECT>& inA, const std::optional<RECT>& inB)
{
	// Having no clip differs from having an empty one: none matches only none.
	if (!inA || !inB)
		return !inA && !inB;
	return inA->left == inB->left && inA->top == inB->top && inA->right == inB->right && inA->bottom == inB->bottom;
}

} // namespace

TEST(BufferingTest, DrawingLandsInTheBufferAndReachesTheWindowAtTheFramesOrigin)
{
	Window window;
	VFrame frame(40, 30, 50, 40);
	window.fPainter->PushOrigin(40, 30);
	window.FillBlack(0, 0, 10, 10);
	EXPECT_EQ(window.Pixel(40, 30), kBlack) << "unbuffered, local (0, 0) is the window's (40, 30)";
	EXPECT_EQ(window.Pixel(50, 40), kWhite);

	window.fPainter->BeginBuffering(frame);
	ASSERT_TRUE(window.fPainter->IsBuffering());
	int32_t bx, by;
	window.fPainter->GetBufferOrigin(bx, by);
	EXPECT_EQ(bx, 40);
	EXPECT_EQ(by, 30);
	ulmo::VImage* buffer = GetDCImage(window.fPainter->GetDC());
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->GetWidth(), 50);
	EXPECT_EQ(buffer->GetHeight(), 40);
	window.fPainter->SetBackColor(kWhite);
	// Whitens the buffer's full 50 x 40, which is why the black square drawn on the window at (40,
	// 30) is gone after the copy.
	window.fPainter->EraseRect(0, 0, 50, 40);
	window.FillBlack(10, 10, 10, 10);
	EXPECT_EQ(GetPixel(window.fPainter->GetDC(), 10, 10), kBlack) << "the buffer's (10, 10)";
	EXPECT_EQ(window.Pixel(50, 40), kWhite) << "nothing reaches the window before the end";

	window.fPainter->EndBuffering(false);
	EXPECT_FALSE(window.fPainter->IsBuffering());
	// The buffer's (10, 10) plus the frame's (40, 30) is (50, 40). Ten pixels each way end at (59,
	// 49), so (60, 50) is the first beyond the corner.
	EXPECT_EQ(window.Pixel(50, 40), kBlack);
	EXPECT_EQ(window.Pixel(59, 49), kBlack);
	EXPECT_EQ(window.Pixel(60, 50), kWhite);
	EXPECT_EQ(window.Pixel(40, 30), kWhite) << "the whole buffer is copied over the frame";
	window.fPainter->GetBufferOrigin(bx, by);
	EXPECT_EQ(bx, 0);
	EXPECT_EQ(by, 0);
	// The origin is the caller's again.
	window.FillBlack(100, 100, 2, 2);
	// The origin pushed before buffering still holds: (100, 100) + (40, 30) = (140, 130).
	EXPECT_EQ(window.Pixel(140, 130), kBlack);
}

TEST(BufferingTest, KeepCopiesAndGoesOnWithTheSameBuffer)
{
	Window window;
	VFrame frame(20, 20, 60, 60);
	// The frame's own coordinates.
	window.fPainter->PushOrigin(20, 20);
	window.fPainter->BeginBuffering(frame);
	HDC buffer = window.fPainter->GetDC();
	window.fPainter->SetBackColor(kWhite);
	window.fPainter->EraseRect(0, 0, 60, 60);
	window.FillBlack(0, 0, 5, 5);
	window.fPainter->EndBuffering(true);
	EXPECT_EQ(window.Pixel(20, 20), kBlack);
	EXPECT_TRUE(window.fPainter->IsBuffering());
	EXPECT_EQ(window.fPainter->GetDC(), buffer);
	EXPECT_EQ(window.fPainter->GetBufferedFrame(), &frame);

	window.FillBlack(30, 30, 5, 5);
	// Local (30, 30) is the window's (50, 50). It was drawn after the copy, so it waits in the
	// buffer for the next end.
	EXPECT_EQ(window.Pixel(50, 50), kWhite);
	window.fPainter->EndBuffering(false);
	EXPECT_EQ(window.Pixel(50, 50), kBlack);
	EXPECT_EQ(window.Pixel(20, 20), kBlack) << "the kept buffer still held the first drawing";
	EXPECT_FALSE(window.fPainter->IsBuffering());
}

TEST(BufferingTest, RectanglesAndRegionsCopyTheirPartOnly)
{
	struct Case {
		const char* name;
		std::function<void(VPainter&)> end;
		int32_t scrollX, scrollY;
		std::vector<std::pair<int32_t, int32_t>> black, white; // window pixels
	};
	const Case kCases[] = {
		{ "whole", [](VPainter& p) { p.EndBuffering(false); }, 0, 0, { { 10, 10 }, { 49, 49 } }, { { 50, 50 } } },
		{ "rectangle", [](VPainter& p) { p.EndBufferingInRect(VRect(0, 0, 10, 10), false); }, 0, 0, { { 10, 10 }, { 19, 19 } }, { { 20, 20 }, { 49, 49 } } },
		{ "region",
			[](VPainter& p) {
				// Taking the left ten columns out of a 20 x 20 square leaves columns 10 to 19;
				// with the frame at (10, 10) these are the window's 20 to 29, in rows 10 to 29.
				VRegion region(VRect(0, 0, 20, 20));
				region.Subtract(VRect(0, 0, 10, 20));
				p.EndBufferingInRegion(region, false);
			},
			0, 0, { { 20, 10 }, { 29, 29 } }, { { 10, 10 }, { 19, 29 }, { 30, 10 } } },
		// A scrolled view's rectangles are in its content: scrolled by (5, 5), the content's
		// (5, 5, 10, 10) is the buffer's (0, 0, 10, 10).
		{ "scrolled rectangle", [](VPainter& p) { p.EndBufferingInRect(VRect(5, 5, 10, 10), false); }, 5, 5, { { 10, 10 }, { 19, 19 } }, { { 20, 20 } } },
	};
	for (const Case& c : kCases) {
		Window window;
		VScrolledView frame(10, 10, 40, 40);
		frame.SetScrollPosition(c.scrollX, c.scrollY);
		window.fPainter->PushOrigin(10, 10);
		window.fPainter->BeginBuffering(frame);
		// The buffer is black well beyond the parts copied, so a white window pixel inside the
		// frame shows a part that was left out.
		window.FillBlack(0, 0, 40, 40);
		c.end(*window.fPainter);
		EXPECT_FALSE(window.fPainter->IsBuffering()) << c.name;
		for (const auto& [x, y] : c.black)
			EXPECT_EQ(window.Pixel(x, y), kBlack) << c.name << " at " << x << ", " << y;
		for (const auto& [x, y] : c.white)
			EXPECT_EQ(window.Pixel(x, y), kWhite) << c.name << " at " << x << ", " << y;
		EXPECT_FALSE(window.ClipBox()) << c.name << ": the region's clip lasts for the copy only";
	}
}

TEST(BufferingTest, TheWindowGetsItsClipBackAndCancellingCopiesNothing)
{
	const struct {
		const char* name;
		std::function<void(VPainter&)> end;
		// Whether the black drawn in the buffer should reach the window.
		bool copies;
	} kEnds[] = {
		{ "end", [](VPainter& p) { p.EndBuffering(false); }, true },
		{ "keep then end",
			[](VPainter& p) {
				// The first end copies and keeps buffering, so the window's clip has to survive
				// two copies.
				p.EndBuffering(true);
				p.EndBuffering(false);
			},
			true },
		{ "rectangle", [](VPainter& p) { p.EndBufferingInRect(VRect(0, 0, 30, 30), false); }, true },
		{ "region", [](VPainter& p) { p.EndBufferingInRegion(VRegion(VRect(0, 0, 30, 30)), false); }, true },
		{ "cancel", [](VPainter& p) { p.CancelBuffering(); }, false },
		{ "reset", [](VPainter& p) { p.Reset(); }, false },
	};
	for (const bool clipped : { false, true }) {
		for (const auto& end : kEnds) {
			Window window;
			if (clipped) {
				// Large enough to hold both pixels checked below, (20, 20) and (100, 100), so the
				// expected colours are the same with and without the clip.
				HRGN clip = CreateRectRgn(0, 0, 150, 120);
				SelectClipRgn(window.fDC, clip);
				// SelectClipRgn takes a copy of the region, so this one can be deleted at once.
				DeleteObject(clip);
			}
			const std::optional<RECT> before = window.ClipBox();
			VFrame frame(10, 10, 30, 30);
			window.fPainter->BeginBuffering(frame);
			ASSERT_TRUE(window.fPainter->IsBuffering());
			window.FillBlack(0, 0, 30, 30);
			end.end(*window.fPainter);
			const std::string name = std::string(end.name) + (clipped ? ", clipped" : "");
			EXPECT_FALSE(window.fPainter->IsBuffering()) << name;
			EXPECT_TRUE(SameBox(window.ClipBox(), before)) << name;
			// The window's (20, 20) is the buffer's (10, 10), inside the 30 x 30 rectangle and
			// region as well as the whole frame.
			EXPECT_EQ(window.Pixel(20, 20), end.copies ? kBlack : kWhite) << name;
			// Drawing goes to the window again.
			window.FillBlack(100, 100, 5, 5);
			EXPECT_EQ(window.Pixel(100, 100), kBlack) << name;
		}
	}
}

TEST(BufferingTest, BufferingDoesNotNestAndOtherPaintersDrawDirectly)
{
	Window window;
	VFrame first(10, 10, 30, 30), second(60, 60, 20, 20);
	// Not buffering: ends and cancels change nothing.
	window.fPainter->EndBuffering(false);
	window.fPainter->CancelBuffering();
	EXPECT_FALSE(window.fPainter->IsBuffering());
	EXPECT_EQ(window.fPainter->GetDC(), window.fDC);

	window.fPainter->BeginBuffering(first);
	HDC buffer = window.fPainter->GetDC();
	window.fPainter->BeginBuffering(second);
	EXPECT_EQ(window.fPainter->GetDC(), buffer);
	EXPECT_EQ(window.fPainter->GetBufferedFrame(), &first);
	// One end is enough, since the second begin was ignored and left no level of its own to close.
	window.fPainter->EndBuffering(false);
	EXPECT_FALSE(window.fPainter->IsBuffering());

	// A frame of no size has no buffer: the painter draws on the window as before.
	VFrame empty(10, 10, 0, 30);
	window.fPainter->BeginBuffering(empty);
	EXPECT_FALSE(window.fPainter->IsBuffering());
	window.FillBlack(0, 0, 5, 5);
	EXPECT_EQ(window.Pixel(0, 0), kBlack);
	int32_t lx, ly;
	// The frame stands at (10, 10), but a begin that makes no buffer must not move the origin
	// there.
	window.fPainter->GetLocalOrigin(lx, ly);
	EXPECT_EQ(lx, 0);
	EXPECT_EQ(ly, 0);

	// An off-screen painter has no buffering.
	VOffscreenPainter offscreen(40, 40, 32);
	HDC own = offscreen.GetDC();
	offscreen.BeginBuffering(first);
	EXPECT_FALSE(offscreen.IsBuffering());
	EXPECT_EQ(offscreen.GetDC(), own);
}

TEST(BufferingTest, ThePaintersObjectsAreMadeAgainInWhicheverDCIsCurrent)
{
	Window window;
	VFrame frame(0, 0, 40, 40);
	window.fPainter->SetFontName(u"DejaVu Sans");
	window.fPainter->SetFontSize(12);
	window.fPainter->MoveTo(2, 20);
	// Drawing now puts the font to use in the window DC, so the same string further down needs it
	// again in the buffer's DC.
	window.fPainter->DrawString(u"A");
	window.fPainter->BeginBuffering(frame);
	window.fPainter->SetPenColor(kBlack);
	window.fPainter->SetPenSize(3);
	window.fPainter->DrawLine(0, 30, 39, 30);
	window.fPainter->MoveTo(2, 20);
	window.fPainter->DrawString(u"A");
	window.fPainter->EndBuffering(false);
	// A pen 3 wide centred on row 30 covers rows 29 to 31; row 31 shows that the width, not just
	// the line, was applied.
	EXPECT_EQ(window.Pixel(20, 31), kBlack);
	// After the end the pen is realised in the window DC.
	window.fPainter->DrawLine(100, 100, 150, 100);
	EXPECT_EQ(window.Pixel(120, 101), kBlack);
}
