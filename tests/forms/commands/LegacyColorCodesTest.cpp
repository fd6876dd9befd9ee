// The older colour codes: a code's two palette indices, and the indices' colours.

#include "forms/commands/LegacyColorCodes.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ulmo;

namespace {

struct CodeCase {
	sLONG fCode;
	sLONG fForeground;
	sLONG fBackground;
};

TEST(LegacyColorCodes, DecodesCodesIntoPaletteIndices)
{
	const CodeCase cases[] = {
		{ 3, 3, 0 }, // the remainder and the quotient by 8
		{ 1, 0, 0 }, // foreground 1 becomes 0 ...
		{ 8, 1, 1 }, // ... and 0 becomes 1
		{ 63, 7, 7 },
		{ 200, 7, 7 }, // past 63: 63
		{ 0x8003, 1, 0 }, // bit 0x8000: 0
		{ 0, 256, 256 },
		{ -1282, 258, 261 }, // 256 + the low byte, 256 + the rest
		{ INT_MIN, 256, 256 + 8388608 }, // no 32-bit opposite
	};
	for (const CodeCase& c : cases) {
		sLONG foreground = -9, background = -9;
		DecodeLegacyColorCode(c.fCode, foreground, background);
		EXPECT_EQ(foreground, c.fForeground) << c.fCode;
		EXPECT_EQ(background, c.fBackground) << c.fCode;
	}
}

struct IndexCase {
	sLONG fForegroundIndex;
	sLONG fBackgroundIndex;
	sLONG fForeground;
	sLONG fBackground;
};

TEST(LegacyColorCodes, GivesTheColoursOfTheIndices)
{
	const IndexCase cases[] = {
		{ 0, 0, 0x000000, 0xFFFFFF }, // the background swaps the basic 0 and 1
		{ 1, 1, 0xFFFFFF, 0x000000 },
		{ 2, 7, 0xDD0806, 0xFCF305 },
		{ 256, 258, 0xFFFFFF, 0xFF6600 }, // the palette from 256
		{ 271, 511, 0x000000, 0x000000 }, // entries 15 and 255
		{ 9000, 8, 0x000000, 0x000000 }, // outside the palette: its last entry
		{ kNoForegroundIndex, kNoBackgroundIndex, -1, -2 },
	};
	for (const IndexCase& c : cases) {
		sLONG foreground = 0, background = 0;
		GetLegacyPaletteColors(c.fForegroundIndex, c.fBackgroundIndex, foreground, background);
		EXPECT_EQ(foreground, c.fForeground) << c.fForegroundIndex;
		EXPECT_EQ(background, c.fBackground) << c.fBackgroundIndex;
	}
}

TEST(LegacyColorCodes, PaletteHoldsEachOfItsFreeColoursOnce)
{
	EXPECT_EQ(GetPaletteColor(240), 0xFFFFFF);
	EXPECT_EQ(GetPaletteColor(243), 0xCCCCCC);
	EXPECT_EQ(GetPaletteColor(-5), GetPaletteColor(255));
	// The entries not given by number are all different from each other and from the given ones.
	for (sLONG i = 9; i < 240; ++i) {
		if (i == 15)
			continue;
		for (sLONG j = i + 1; j < 256; ++j)
			ASSERT_NE(GetPaletteColor(i), GetPaletteColor(j)) << i << " " << j;
	}
}

} // namespace
