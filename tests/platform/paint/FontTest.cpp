// Fonts come from the project's fontconfig file only, measured at 72 dpi.

#include "platform/paint/VFont.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(PaintFontTest, TheProjectsFontsAreTheOnlyOnes)
{
	EXPECT_EQ(GetFontConfigurationStatus(), VE_OK);
	struct Case {
		const char* fAsked;
		const char* fResolved;
	};
	const Case cases[] = {
		{ "DejaVu Sans", "DejaVu Sans" },
		{ "DejaVu Serif", "DejaVu Serif" },
		{ "monospace", "DejaVu Sans Mono" },
		{ "No Such Family", "DejaVu Sans" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(VFont(VString(c.fAsked), 12).GetResolvedFamily(), VString(c.fResolved)) << c.fAsked;
}

TEST(PaintFontTest, MeasuresScaleWithSizeAndStyle)
{
	VFont font(VString("DejaVu Sans"), 12);
	VTextMetrics twelve = font.MeasureText(VString("Marrowin"));
	VTextMetrics twentyFour = VFont(VString("DejaVu Sans"), 24).MeasureText(VString("Marrowin"));
	EXPECT_GT(twelve.fWidth, 40);
	EXPECT_LT(twelve.fWidth, 70);
	EXPECT_NEAR(twentyFour.fWidth, 2 * twelve.fWidth, 0.5); // no hinting: widths scale
	EXPECT_NEAR(twelve.fHeight, 14, 1); // DejaVu's line is about 1.16 em
	EXPECT_GT(VFont(VString("DejaVu Sans"), 12, kFontBold).GetTextWidth(VString("Marrowin")), twelve.fWidth);
	EXPECT_EQ(font.GetTextWidth(VString()), 0);
	// Markup is text like any other.
	EXPECT_GT(font.GetTextWidth(VString("<b>x</b>")), font.GetTextWidth(VString("x")) * 4);
}

} // namespace
