// What the open-window command's window types open.

#include "language/commands/WindowCommands.h"

#include <gtest/gtest.h>

TEST(WindowCommandsTest, WindowTypesGiveTheirDefinitionKindAndStyle)
{
	const struct {
		ulmo::sLONG fType;
		int16_t fDefinition;
		ulmo::sLONG fKind;
		bool fNegative;
		uint32_t fStyle;
	} kCases[] = {
		{ 1, 1, 4, false, 10 },
		{ -1, 1, 4, true, 10 },
		{ -5, 5, 4, false, 10 },        // type 5 clears the negative flag
		{ -9, 5, 4, true, 10 },
		{ 32, 32, 8, false, 10 },
		{ 33, 1, 4, false, 10 },
		{ 34, 8, 4, false, 10 },
		{ 35, 1, 4, false, 10 },
		{ -2, 2, 2, true, 10 },         // a palette with the negative flag floats
		{ 2, 2, 1, false, 10 },
		{ 1985, 721, 1, false, 10 },
		{ -1995, 1995, 2, true, 10 },
		{ 0x804, 4, 1, false, 26 },     // 0x800: style 24
		{ 0x1008, 8, 1, false, 10 },    // 0x1000 is dropped
		{ 0x2000 | 0x4000 | 0x10000 | 3, 3, 1, false, 8 + 256 + 0x40 + 0x400 + 2 },
	};
	for (const auto& item : kCases) {
		const LanguageWindowType decoded = DecodeLanguageWindowType(item.fType);
		EXPECT_EQ(decoded.fDefinitionCode, item.fDefinition) << item.fType;
		EXPECT_EQ(decoded.fKind, item.fKind) << item.fType;
		EXPECT_EQ(decoded.fNegative, item.fNegative) << item.fType;
		EXPECT_EQ(decoded.fStyle, item.fStyle) << item.fType;
	}
}
