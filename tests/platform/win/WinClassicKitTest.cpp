// The classic kit's frame controls, edges and focus rectangle, pixel for pixel.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/win/VWinClassicKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The magenta is not among the five colours KitLetterColor names, so a pixel the kit left alone
// cannot be mistaken for one it painted.
constexpr VColor kBackdrop = VColor::FromRGB(0xFF00FF);

// One letter a pixel: '.' untouched, H white, F face, S shadow, D dark shadow, K black.
VColor KitLetterColor(char inLetter)
{
	switch (inLetter) {
		case 'H': return VColor::FromRGB(0xFFFFFF);
		case 'F': return VColor::FromRGB(0xD4D0C8);
		case 'S': return VColor::FromRGB(0x808080);
		case 'D': return VColor::FromRGB(0x404040);
		case 'K': return VColor::FromRGB(0x000000);
		// Any character outside the five letters means the backdrop, so a mistyped letter in a
		// picture expects an untouched pixel.
		default: return kBackdrop;
	}
}

class ClassicKitTest : public ::testing::Test {
protected:
	// Each call replaces the image with a new one filled with the backdrop, so nothing of an
	// earlier drawing shows in the next. The context lives only inside this call: inDraw must not
	// keep it, and pixels are read after it is gone.
	void Draw(sLONG inWidth, sLONG inHeight, const std::function<void(VGraphicContext&)>& inDraw)
	{
		fImage = VImage::Create(inWidth, inHeight);
		ASSERT_TRUE(fImage);
		fImage->Fill(kBackdrop);
		VImageGraphicContext context(*fImage);
		inDraw(context);
	}
	// Rows run from the top down and characters from left to right. Only pixels covered by the
	// rows are compared, so a picture smaller than the image leaves the rest unchecked.
	void ExpectPixels(const std::vector<std::string>& inRows) const
	{
		for (size_t y = 0; y < inRows.size(); ++y) {
			for (size_t x = 0; x < inRows[y].size(); ++x)
				EXPECT_EQ(fImage->GetPixel(sLONG(x), sLONG(y)), KitLetterColor(inRows[y][x])) << "pixel " << x << ", " << y;
		}
	}

	VRefPtr<VImage> fImage;
};

TEST_F(ClassicKitTest, CheckedBoxIsThirteenPixelsWithSunkenEdgeAndMark)
{
	// The rectangle is left, top, right, bottom, with the last two outside it: 0 to 13 covers
	// pixels 0 to 12.
	Draw(13, 13, [](VGraphicContext& ioContext) { VWinClassicKit::DrawFrameControl(ioContext, { 0, 0, 13, 13 }, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED); });
	ExpectPixels({
		"SSSSSSSSSSSSH",
		"SDDDDDDDDDDFH",
		"SDHHHHHHHHHFH",
		"SDHHHHHHHKHFH",
		"SDHHHHHHKKHFH",
		"SDHKHHHKKKHFH",
		"SDHKKHKKKHHFH",
		"SDHKKKKKHHHFH",
		"SDHHKKKHHHHFH",
		"SDHHHKHHHHHFH",
		"SDHHHHHHHHHFH",
		"SFFFFFFFFFFFH",
		"HHHHHHHHHHHHH",
	});
}

TEST_F(ClassicKitTest, BoxStatesChangeItsInsideAndMark)
{
	// Inactive and three-state boxes are face-coloured inside with a shadow mark; unchecked has no mark.
	struct Case {
		uLONG fState;
		char fInside;
		char fMark;
	} cases[] = {
		{ DFCS_BUTTONCHECK, 'H', 'H' },
		{ DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, 'F', 'S' },
		{ DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE, 'F', 'S' },
		{ DFCS_BUTTONCHECK | DFCS_PUSHED, 'F', 'F' },
	};
	for (const Case& test : cases) {
		Draw(13, 13, [&](VGraphicContext& ioContext) { VWinClassicKit::DrawFrameControl(ioContext, { 0, 0, 13, 13 }, DFC_BUTTON, test.fState); });
		// Pixel (2, 2) is the first one within the two-pixel edge, and (9, 3) is the top of the
		// tick's long arm in the picture of the checked box. An unchecked box therefore shows its
		// inside colour at both, which is why fMark equals fInside there.
		EXPECT_EQ(fImage->GetPixel(2, 2), KitLetterColor(test.fInside)) << test.fState;
		EXPECT_EQ(fImage->GetPixel(9, 3), KitLetterColor(test.fMark)) << test.fState;
	}
}

TEST_F(ClassicKitTest, EdgesAreTwoPixelsOnTheSidesAsked)
{
	Draw(6, 5, [](VGraphicContext& ioContext) { VWinClassicKit::DrawEdge(ioContext, { 0, 0, 6, 5 }, EDGE_SUNKEN, BF_RECT | BF_MIDDLE); });
	ExpectPixels({
		"SSSSSH",
		"SDDDFH",
		"SDFFFH",
		"SFFFFH",
		"HHHHHH",
	});
	// Without BF_MIDDLE the inside is not filled, so pixels (2, 2) and (3, 2) keep the backdrop.
	Draw(6, 5, [](VGraphicContext& ioContext) { VWinClassicKit::DrawEdge(ioContext, { 0, 0, 6, 5 }, EDGE_RAISED, BF_RECT); });
	ExpectPixels({
		"FFFFFD",
		"FHHHSD",
		"FH..SD",
		"FSSSSD",
		"DDDDDD",
	});
	// Etched, the separator's right side only.
	Draw(4, 3, [](VGraphicContext& ioContext) { VWinClassicKit::DrawEdge(ioContext, { 0, 0, 4, 3 }, EDGE_ETCHED, BF_RIGHT); });
	ExpectPixels({
		"..SH",
		"..SH",
		"..SH",
	});
}

TEST_F(ClassicKitTest, FocusRectIsDottedFromItsCorner)
{
	// The image is one column wider than the rectangle, to show that the right side is exclusive.
	// Border pixels are black where x + y is even: (4, 2) is painted, (4, 1) is not, and the
	// bottom row starts at x = 1 because y is 3.
	Draw(6, 4, [](VGraphicContext& ioContext) { VWinClassicKit::DrawFocusRect(ioContext, { 0, 0, 5, 4 }); });
	ExpectPixels({
		"K.K.K.",
		"......",
		"K...K.",
		".K.K..",
	});
}

TEST_F(ClassicKitTest, DrawsUnderTheTransformAndKeepsTheFillColour)
{
	Draw(5, 4, [](VGraphicContext& ioContext) {
		// The frame's corner at 0, 0 lands on pixel (2, 1), so it spans x 2 to 4 and y 1 to 3,
		// with its centre untouched.
		ioContext.Translate(2, 1);
		ioContext.SetFillColor(kBlackColor);
		VWinClassicKit::FrameRect(ioContext, { 0, 0, 3, 3 }, VWinClassicKit::GetSysColor(COLOR_BTNSHADOW));
		// FrameRect paints in the shadow colour, yet the caller's black must be the fill colour
		// again when it returns.
		EXPECT_EQ(ioContext.GetFillColor(), kBlackColor);
	});
	ExpectPixels({
		".....",
		"..SSS",
		"..S.S",
		"..SSS",
	});
}

} // namespace

TEST(ClassicKitTextTest, DrawTextPlacesTheTextByItsFormat)
{
	VRecordingGraphicContext context;
	const VFont font(VString("DejaVu Sans"), 12);
	context.SetFont(font);
	// Expectations are computed from the font's own measurements, so they hold whatever size the
	// glyph has on this machine.
	const VTextMetrics metrics = font.MeasureText(VString("?"));
	const VRect box{ 10, 20, 50, 60 };
	struct Case {
		uLONG fFormat;
		double fX, fTop;
	};
	// Right-aligned and centred positions are rounded to whole pixels: a width of 7.4 would put
	// right-aligned text at 50 - 7.4 = 42.6, so 43.
	const Case cases[] = {
		{ ulmo::DT_LEFT, 10, 20 },
		{ ulmo::DT_RIGHT, std::round(50 - metrics.fWidth), 20 },
		{ ulmo::DT_SINGLELINE | ulmo::DT_VCENTER | ulmo::DT_CENTER, std::round(30 - metrics.fWidth / 2), std::round(40 - metrics.fHeight / 2) },
		{ ulmo::DT_SINGLELINE | ulmo::DT_BOTTOM, 10, std::round(60 - metrics.fHeight) },
		{ ulmo::DT_VCENTER, 10, 20 }, // centring needs a single line
	};
	for (const Case& c : cases) {
		context.ClearCalls();
		VWinClassicKit::DrawTextA(context, VString("?"), box, c.fFormat);
		ASSERT_EQ(context.GetCalls().size(), 1u) << c.fFormat;
		const VDrawCall& call = context.GetCalls()[0];
		EXPECT_EQ(call.fText, "?");
		EXPECT_DOUBLE_EQ(call.fArguments[0], c.fX) << c.fFormat;
		// The recorded y is the baseline while fTop is the top of the text, hence the ascent
		// added.
		EXPECT_DOUBLE_EQ(call.fArguments[1], c.fTop + metrics.fAscent) << c.fFormat;
	}
	context.ClearCalls();
	VWinClassicKit::DrawTextA(context, VString(), box, ulmo::DT_LEFT);
	EXPECT_TRUE(context.GetCalls().empty());
}
