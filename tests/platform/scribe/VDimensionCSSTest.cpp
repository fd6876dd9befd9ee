// CSS lengths read and written back as the action titles show them.

#include "platform/scribe/VDimensionCSS.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// fWritten is compared only for texts that parse; the refused rows leave it empty.
struct CSSLengthCase {
	const char* fText;
	bool fParses;
	const char* fWritten;
};

} // namespace

// Accepted rows show what is normalised on the way back: surrounding and inner spaces go, units
// become lower case, a missing leading zero is added and trailing zeros are dropped, so " 1.50em "
// is written as "1.5em".
TEST(VDimensionCSSTest, LengthsReadAndWriteBack)
{
	const CSSLengthCase cases[] = {
		{ "12pt", true, "12pt" },
		{ " 1.50em ", true, "1.5em" },
		{ "150%", true, "150%" },
		{ "3MM", true, "3mm" },
		{ ".5in", true, "0.5in" },
		{ "10 px", true, "10px" },
		{ "12", false, "" }, // no unit, and bare numbers not accepted
		{ "12.pt", false, "" },
		{ "1.255pt", false, "" }, // more decimals than allowed
		{ "-2pt", false, "" },
		{ "300pt", false, "" }, // above the limit
		{ "12furlongs", false, "" },
		{ "#A0AE9E", false, "" },
		{ "Normal", false, "" },
		{ "", false, "" },
	};
	for (const CSSLengthCase& c : cases) {
		// Starts from a value that no row produces, so that a refused text can be seen to leave it
		// alone.
		VDimensionCSS dimension(7, VDimensionCSS::eUnitPoint);
		// Read at 96 dots per inch, with bare numbers refused, 240 as the upper limit and at most
		// two decimals.
		EXPECT_EQ(VDimensionCSS::FromStringCSS(VString(c.fText), 96, false, 240, 2, dimension), c.fParses) << c.fText;
		if (c.fParses) {
			VString written;
			dimension.ToStringCSS(96, written);
			EXPECT_EQ(written.ToUTF8(), c.fWritten) << c.fText;
		} else {
			EXPECT_TRUE(dimension == VDimensionCSS(7, VDimensionCSS::eUnitPoint)) << c.fText << ": left unchanged";
		}
	}
}

TEST(VDimensionCSSTest, BareNumbersAndPixels)
{
	VDimensionCSS dimension;
	// The same "12" that is refused above is accepted once bare numbers are allowed, and counts as
	// pixels.
	ASSERT_TRUE(VDimensionCSS::FromStringCSS(VString("12"), 96, true, 0, 2, dimension));
	EXPECT_EQ(dimension.GetUnit(), VDimensionCSS::eUnitPixel);
	ASSERT_TRUE(VDimensionCSS::FromStringCSS(VString("1000pt"), 96, false, 0, 2, dimension)); // 0: no limit
	ASSERT_TRUE(VDimensionCSS::FromStringCSS(VString("72pt"), 96, false, 240, 2, dimension));
	// 72 points are one inch, which makes 96 pixels at 96 dots per inch.
	EXPECT_DOUBLE_EQ(dimension.ToPixels(96), 96.0);
	ASSERT_TRUE(VDimensionCSS::FromStringCSS(VString("2.54cm"), 96, false, 240, 2, dimension));
	// 2.54 cm is one inch as well. The resolution given here decides the result, not the 96 passed
	// when the text was read.
	EXPECT_DOUBLE_EQ(dimension.ToPixels(72), 72.0);
}

// A twip is a twentieth of a point, 1440 to the inch. So 12 points give 240, and 16 pixels at 96
// dots per inch are a sixth of an inch, also 240. An em counts as 12 points here, and a percentage
// has no length of its own and gives 0.
TEST(VDimensionCSSTest, LengthsInTwips)
{
	struct TwipsCase {
		double fValue;
		VDimensionCSS::EUnit fUnit;
		sLONG fTwips;
	};
	const TwipsCase cases[] = {
		{ 12, VDimensionCSS::eUnitPoint, 240 }, { 16, VDimensionCSS::eUnitPixel, 240 },
		{ 1, VDimensionCSS::eUnitInch, 1440 }, { 2.54, VDimensionCSS::eUnitCentimeter, 1440 },
		{ 1, VDimensionCSS::eUnitPica, 240 }, { 1, VDimensionCSS::eUnitEm, 240 },
		{ 50, VDimensionCSS::eUnitPercent, 0 },
	};
	for (const TwipsCase& c : cases)
		EXPECT_EQ(VDimensionCSS(c.fValue, c.fUnit).GetNumberTWIPS(96), c.fTwips) << c.fValue << " " << c.fUnit;
}
