// The palette and the colour indexes of forms and the language: the basic colours, the "no
// colour" indexes and palette entries clamped at both ends.

#include "runtime/formats/ColorPalette.h"

#include <gtest/gtest.h>

TEST(ColorPalette, EntriesAreClampedToTheLastOne)
{
	struct Case {
		int32_t fIndex;
		uint32_t fColor;
	};
	for (const Case& c : { Case{ 0, 0xFFFFFF }, Case{ 3, 0xEE0000 }, Case{ 15, 0x000000 }, Case{ 241, 0xEEEEEE }, Case{ 255, 0x000000 }, Case{ 300, 0x000000 }, Case{ -5, 0x000000 } })
		EXPECT_EQ(GetPaletteColor(c.fIndex), c.fColor) << c.fIndex;
}

TEST(ColorPalette, IndexPairsGiveBasicColoursPaletteEntriesOrNone)
{
	struct Case {
		int16_t fForeground, fBackground;
		int32_t fForegroundColor, fBackgroundColor;
	};
	const Case cases[] = {
		{ 0, 0, 0x000000, 0xFFFFFF }, // black on white: the background exchanges 0 and 1
		{ 1, 1, 0xFFFFFF, 0x000000 },
		{ 2, 7, 0xDD0806, 0xFCF305 },
		{ 1000, 1001, -1, -2 },
		{ 1001, 1000, int32_t(0x000000), int32_t(0x000000) }, // the other way round: palette entries, clamped
		{ 256 + 3, 256 + 241, 0xEE0000, 0xEEEEEE },
		{ -5, 9000, 0x000000, 0x000000 },
	};
	for (const Case& c : cases) {
		int32_t foreground = 7, background = 7;
		GetColorIndexPair(c.fForeground, c.fBackground, foreground, background);
		EXPECT_EQ(foreground, c.fForegroundColor) << c.fForeground;
		EXPECT_EQ(background, c.fBackgroundColor) << c.fBackground;
	}
}
