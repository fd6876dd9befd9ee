// Wrapped text in a box as plug-ins draw and measure it, on a port where every character is
// 4 pixels wide and a line 12 high (ascent 8, descent 2, leading 1).

#include "plugins/host/PluginTextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One DrawText call as the port saw it; fX is the left edge of the text and fY its baseline, so a
// first line in a box with top 0 has fY 8.
struct Drawn {
	std::string fText;
	double fX;
	double fY;
	// Coordinates are compared exactly, with no tolerance; the expected values are whole pixels.
	bool operator==(const Drawn&) const = default;
};

// Lets a failed EXPECT_EQ print the text and position instead of raw bytes.
std::ostream& operator<<(std::ostream& ioStream, const Drawn& inDrawn) { return ioStream << "\"" << inDrawn.fText << "\" at " << inDrawn.fX << "," << inDrawn.fY; }

class FixedPort final : public ITextBoxPort {
public:
	// Width depends on the count alone, so a case's breaks follow from arithmetic: five characters
	// fill a 20-wide box.
	double GetTextWidth(const uint8_t*, int32_t inCount) override { return 4.0 * inCount; }
	// These add up to 11, yet lines advance by 12: baselines fall at 8, 20 and 32.
	TextBoxFontInfo GetFontInfo() override { return { 8, 2, 1 }; }
	// Copies the characters, so a record stays valid after the caller's text is gone; calls are
	// kept in drawing order.
	void DrawText(const uint8_t* inText, int32_t inCount, double inX, double inY) override { fDrawn.push_back({ std::string(inText, inText + inCount), inX, inY }); }
	bool IsLegacyPrinter() const override { return fPrinter; }
	std::vector<Drawn> fDrawn;
	bool fPrinter = false;
};

// The pointer is borrowed from the string; for a temporary, as in Bytes("x"), it holds only until
// the end of the full expression.
const uint8_t* Bytes(const std::string& inText) { return reinterpret_cast<const uint8_t*>(inText.data()); }

TEST(PluginTextBox, LinesAreBrokenAndPlacedInTheBox)
{
	struct Case {
		const char* fName;
		std::string fText;
		MacRect fBox; // top, left, bottom, right
		int16_t fJustification;
		bool fPrinter;
		std::vector<Drawn> fDrawn;
	};
	// Left-aligned text starts one pixel inside the box. In the 30-high box the third line starts
	// at 24 and is drawn though it overruns the bottom, while the fourth would start at 36.
	const Case cases[] = {
		{ "a word wider than the box is cut, not dropped", "abcdefghij", { 0, 0, 100, 20 }, kTextBoxForcedLeft, false, { { "abcde", 1, 8 }, { "fghij", 1, 20 } } },
		{ "a box narrower than a character still shows one", "abc", { 0, 0, 100, 2 }, kTextBoxForcedLeft, false, { { "a", 1, 8 }, { "b", 1, 20 }, { "c", 1, 32 } } },
		{ "centred: a 40-wide line in 100 starts at 30", "abcdefghij", { 0, 10, 100, 110 }, kTextBoxCentred, false, { { "abcdefghij", 40, 8 } } },
		{ "right on screen", "abcdefghij", { 0, 0, 100, 100 }, kTextBoxRight, false, { { "abcdefghij", 60, 8 } } },
		{ "right through the legacy printer port: a pixel further left", "abcdefghij", { 0, 0, 100, 100 }, kTextBoxRight, true, { { "abcdefghij", 59, 8 } } },
		{ "words wrap; the next line starts after the space", "aaaa bbbb", { 0, 0, 100, 20 }, kTextBoxForcedLeft, false, { { "aaaa", 1, 8 }, { "bbbb", 1, 20 } } },
		{ "a line end breaks the line", "ab\rcd", { 0, 0, 100, 100 }, kTextBoxLeft, false, { { "ab", 1, 8 }, { "cd", 1, 20 } } },
		{ "lines below the box are not drawn", "a\rb\rc\rd", { 0, 0, 30, 100 }, kTextBoxLeft, false, { { "a", 1, 8 }, { "b", 1, 20 }, { "c", 1, 32 } } },
		{ "a box one line high: the first line, cut, no wrapping", "aaaa bbbb cccc\rnext", { 0, 0, 12, 30 }, kTextBoxLeft, false, { { "aaaa bb", 1, 8 } } },
	};
	for (const Case& c : cases) {
		// A new port for each case, since fDrawn only grows.
		FixedPort port;
		port.fPrinter = c.fPrinter;
		WrapAndDrawText(port, Bytes(c.fText), int32_t(c.fText.size()), c.fBox, c.fJustification);
		EXPECT_EQ(port.fDrawn, c.fDrawn) << c.fName;
	}
	// The pointer is valid and only the count is zero, so the count alone must stop the drawing.
	FixedPort nothing;
	WrapAndDrawText(nothing, Bytes("x"), 0, { 0, 0, 100, 100 }, kTextBoxLeft);
	EXPECT_TRUE(nothing.fDrawn.empty()) << "no characters";
}

TEST(PluginTextBox, MeasuresTheWrappedHeightAndTheWidestLine)
{
	struct Case {
		const char* fName;
		std::string fText;
		double fWidth;
		int32_t fHeight;
		int32_t fWidest;
	};
	// The widest line is reported one pixel over its text: "aaaa bbbb" is 36 wide, fits in 40 and
	// gives 37. With nothing to measure, no pixel is added.
	const Case cases[] = {
		{ "two short lines", "ab\rcd", 1000, 24, 9 },
		{ "a final line end adds no line", "ab\r", 1000, 12, 9 },
		{ "1,500 characters are measured on 1,000 a line", std::string(1500, 'x'), 100000, 24, 4001 },
		{ "words wrap at the width", "aaaa bbbb cccc", 40, 24, 37 },
		{ "nothing to measure", "", 100, 0, 0 },
		{ "no width", "abc", 0, 0, 0 },
	};
	for (const Case& c : cases) {
		FixedPort port;
		// Starting at -1 proves that both results are written, even when they are 0.
		int32_t widest = -1, height = -1;
		// The return value is the height of one line, 12 even where the block's height is 0.
		EXPECT_EQ(MeasureTextBlock(port, Bytes(c.fText), int32_t(c.fText.size()), widest, height, c.fWidth), 12) << c.fName;
		EXPECT_EQ(height, c.fHeight) << c.fName;
		EXPECT_EQ(widest, c.fWidest) << c.fName;
	}
}

TEST(PluginTextBox, CountsAndFitsCharactersToAWidth)
{
	FixedPort port;
	const std::string text = "abc defgh";
	EXPECT_EQ(CountCharsInWidth(port, 9, Bytes(text), 10), 3) << "the first count past 10 pixels";
	// Three characters fill 12 exactly, which is not past it, so the count goes on to 4.
	EXPECT_EQ(CountCharsInWidth(port, 9, Bytes(text), 12), 4);
	EXPECT_EQ(CountCharsInWidth(port, 9, Bytes(text), 1000), 9) << "all fit";
	// Six characters fit in 24, but that would split "defgh", so the line goes back to the space
	// and leaves it out of the count.
	EXPECT_EQ(FitLineToWidth(port, Bytes(text), 9, 24), 3) << "broken at the space";
	EXPECT_EQ(FitLineToWidth(port, Bytes(text), 9, 1000), 9);
	EXPECT_EQ(FitLineToWidth(port, Bytes(text), 9, 1), 1) << "never nothing";
	// The minimum of one character applies only when there is text.
	EXPECT_EQ(FitLineToWidth(port, Bytes(text), 0, 100), 0);
}

} // namespace
