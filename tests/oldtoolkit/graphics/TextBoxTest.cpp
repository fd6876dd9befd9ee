#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oldulmo;

namespace {

// The bounds of the pixels that are not white.
RECT InkBounds(const VOffscreenPainter& inPainter)
{
	const ulmo::VImage& image = *GetDCImage(inPainter.GetDC());
	RECT ink { image.GetWidth(), image.GetHeight(), -1, -1 };
	for (int32_t y = 0; y < image.GetHeight(); ++y)
		for (int32_t x = 0; x < image.GetWidth(); ++x)
			if (!(image.GetPixel(x, y) == ulmo::kWhiteColor)) {
				ink.left = std::min<LONG>(ink.left, x);
				ink.top = std::min<LONG>(ink.top, y);
				ink.right = std::max<LONG>(ink.right, x + 1);
				ink.bottom = std::max<LONG>(ink.bottom, y + 1);
			}
	return ink;
}

} // namespace

// Lines of rotated text each get a rectangle for the angle: at 90 degrees the second line
// stands one line step right of the first, at -90 one step left, at 180 one step above.
TEST(TextBoxTest, RotatedLinesGetRectanglesOneLineStepApart)
{
	VOffscreenPainter painter(200, 200, 32);
	painter.SetFontSize(12);
	TEXTMETRICW metrics;
	painter.UpdateFont(7, 1.0);
	ASSERT_TRUE(GetTextMetricsW(painter.GetDC(), &metrics));
	const LONG s = metrics.tmHeight;
	const RECT box { 20, 30, 120, 90 };
	const std::vector<std::u16string> lines { u"one", u"two" };
	painter.SetTextAngle(90);
	std::vector<RECT> rects = painter.GetRotatedLineRects(box, lines, 0, 1);
	ASSERT_EQ(rects.size(), 2u);
	// The box moved right by a step; its lines at -s and 0 from there.
	EXPECT_EQ(rects[0].left, box.left + s - s);
	EXPECT_EQ(rects[1].left, box.left + s);
	painter.SetTextAngle(-90);
	rects = painter.GetRotatedLineRects(box, lines, 0, 0);
	EXPECT_EQ(rects[0].left, box.left + 2 * s);
	EXPECT_EQ(rects[1].left, box.left + s);
	painter.SetTextAngle(180);
	rects = painter.GetRotatedLineRects(box, lines, 0, 0);
	EXPECT_EQ(rects[0].top, rects[1].top + s); // the first line is the lowest
	EXPECT_TRUE(painter.IsTextHorizontal());
	painter.SetTextAngle(90);
	EXPECT_FALSE(painter.IsTextHorizontal());
	EXPECT_TRUE(painter.IsTextRotated90());
}

// Text at 90 degrees runs upwards: its ink is taller than wide, and it starts at the pen.
TEST(TextBoxTest, RotatedTextRunsUpTheBaseline)
{
	for (const double angle : { 0.0, 90.0 }) {
		VOffscreenPainter painter(160, 160, 32);
		GetDCImage(painter.GetDC())->Fill(ulmo::kWhiteColor);
		painter.SetFontSize(14);
		painter.SetTextAngle(angle);
		painter.MoveTo(80, 120);
		painter.DrawString(u"WWWWWW");
		const RECT ink = InkBounds(painter);
		ASSERT_LT(ink.left, ink.right) << angle;
		if (angle == 0) {
			EXPECT_GT(ink.right - ink.left, 2 * (ink.bottom - ink.top));
		} else {
			EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
			EXPECT_LE(ink.bottom, 121); // upwards from the pen
			EXPECT_LT(ink.right, 81); // the glyphs' tops to the left of the baseline
		}
	}
}

// A wrapped box breaks its text at spaces; its middle alignment measures it first.
TEST(TextBoxTest, WrappedTextBreaksAtSpacesWithinTheBox)
{
	VOffscreenPainter painter(200, 120, 32);
	GetDCImage(painter.GetDC())->Fill(ulmo::kWhiteColor);
	painter.SetFontSize(12);
	const std::u16string text = u"alpha beta gamma delta epsilon zeta";
	RECT measured { 0, 0, 60, 0 };
	painter.UpdateFont(7, 1.0);
	painter.SelectTextFont(1.0);
	const LONG height = DrawTextExW(painter.GetDC(), text.data(), LONG(text.size()), &measured, DT_WORDBREAK | DT_CALCRECT, nullptr);
	TEXTMETRICW metrics;
	GetTextMetricsW(painter.GetDC(), &metrics);
	EXPECT_GE(height, 3 * metrics.tmHeight);
	EXPECT_LE(measured.right, 60);
	painter.DrawTextBox(text, 0, 1, VRect(10, 10, 62, 100), true);
	const RECT ink = InkBounds(painter);
	EXPECT_GE(ink.left, 11);
	EXPECT_LE(ink.right, 70);
	EXPECT_GT(ink.bottom - ink.top, 2 * metrics.tmHeight);
	// Middle: as much room above as below, within a line.
	EXPECT_NEAR(ink.top - 10, 110 - ink.bottom, metrics.tmHeight);
}

TEST(TextBoxTest, FontNamesResolveThroughTheFontList)
{
	const std::vector<ulmo::VString> families = ulmo::VFont::GetInstalledFamilyNames();
	ASSERT_FALSE(families.empty());
	const std::u16string installed(families.front().View());
	std::u16string lower = installed;
	for (char16_t& unit : lower)
		unit = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
	// Found in any case, the same record each time; a missing name only when asked to make it.
	const VFontRecord* record = FindFontRecord(installed, false);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->faceName, installed);
	EXPECT_EQ(FindFontRecord(lower, false), record);
	const std::u16string missing = u"No Such Face " + std::u16string(60, u'x');
	EXPECT_EQ(FindFontRecord(missing, false), nullptr);
	const VFontRecord* made = FindFontRecord(missing, true);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->faceName, missing.substr(0, 63));
	EXPECT_TRUE(made->fullName.empty());
	EXPECT_EQ(FindFontRecord(missing.substr(0, 63), false), made);
	EXPECT_EQ(FindFontRecord(installed, false), record) << "still found after an insertion";

	// A painter's font takes the record's face as the list spells it.
	VOffscreenPainter painter(40, 20, 32);
	painter.SetFontName(lower);
	painter.SetFontSize(12);
	EXPECT_GT(painter.GetStringWidth(u"Face"), 0.0f);
	const auto* font = static_cast<HFONT>(GetCurrentObject(painter.GetDC(), OBJ_FONT));
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->fFace, installed);
}
