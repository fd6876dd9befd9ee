// Fonts come from the project's fontconfig file only, measured at 72 dpi.

#include "platform/paint/VFont.h"
#include "platform/paint/VPaintText.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <set>
#include <string>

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
		{ "Courier", "DejaVu Sans Mono" }, // the older systems' fixed-width families
		{ "Courier New", "DejaVu Sans Mono" },
		{ "Monaco", "DejaVu Sans Mono" },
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

// The families Pango draws the text's runs with, and how many of its characters no font has.
std::set<std::string> RunFamilies(const VFont& inFont, const std::string& inText, int& outUnknown)
{
	auto lock = LockPaintText();
	PangoLayout* layout = pango_layout_new(GetMeasuringPangoContext());
	SetLayoutText(layout, inFont, inText);
	outUnknown = pango_layout_get_unknown_glyphs_count(layout);
	std::set<std::string> families;
	for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next) {
		PangoFontDescription* described = pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
		families.insert(pango_font_description_get_family(described));
		pango_font_description_free(described);
	}
	g_object_unref(layout);
	return families;
}

// Chinese, Japanese and Korean text finds its glyphs in the CJK face; Latin text stays in
// DejaVu whatever family was asked for.
TEST(PaintFontTest, CJKTextFallsBackToTheCJKFaceAndLatinStaysDejaVu)
{
	struct Case {
		const char* fFamily;
		const char* fText;
		std::set<std::string> fFamilies;
	} cases[] = {
		{ "DejaVu Sans", "Marrowin \u4E2D\u6587\u3072\u3089\u304C\u306A\uD55C\uAD6D\uC5B4", { "DejaVu Sans", "WenQuanYi Micro Hei" } },
		{ "No Such Family", "\u6F22\u5B57", { "WenQuanYi Micro Hei" } },
		{ "SimSun", "Marrowin", { "DejaVu Sans" } },
		{ "sans-serif", "Marrowin", { "DejaVu Sans" } },
		{ "DejaVu Serif", "Marrowin", { "DejaVu Serif" } },
		{ "WenQuanYi Micro Hei Mono", "Marrowin", { "DejaVu Sans" } }, // not one of ours
	};
	for (const Case& test : cases) {
		int unknown = -1;
		EXPECT_EQ(RunFamilies(VFont(VString(test.fFamily), 12), test.fText, unknown), test.fFamilies) << test.fFamily << " " << test.fText;
		EXPECT_EQ(unknown, 0) << test.fFamily << " " << test.fText;
	}
	EXPECT_GT(VFont(VString("DejaVu Sans"), 12).GetTextWidth(VString("\u4E2D\u6587")), 20);
}

// A family name longer than any font's is not looked for: the text draws in the fallback
// family, and quickly (the name is a quarter of a million characters).
TEST(PaintFontTest, OverlongFamilyNamesDrawInTheFallbackFamily)
{
	std::string name;
	for (int i = 0; i < 1 << 16; ++i)
		name += "\u00E9\u00E8\u00EA\u00EB";
	const VFont longest(VString(std::string(VFont::kMaxFamilyLength, 'x')), 12);
	const VFont overlong(VString(name), 12);
	EXPECT_EQ(longest.GetResolvedFamily(), VString("DejaVu Sans"));
	EXPECT_EQ(overlong.GetResolvedFamily(), VString("DejaVu Sans"));
	EXPECT_EQ(overlong.GetTextWidth(VString("Marrowin")), VFont(VString("DejaVu Sans"), 12).GetTextWidth(VString("Marrowin")));
	EXPECT_EQ(std::string(pango_font_description_get_family(overlong.GetPangoDescription())), "sans-serif");
	EXPECT_EQ(std::string(pango_font_description_get_family(longest.GetPangoDescription())), std::string(VFont::kMaxFamilyLength, 'x'));
}

} // namespace
