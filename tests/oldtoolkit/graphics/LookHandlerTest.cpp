/*
 * Looks up colours and fonts of several looks through GetLookHandler and compares them with fixed
 * values. Missing entries are part of the contract: a colour comes back as kNoLookColor, and a
 * font lookup returns false.
 */
#include "oldtoolkit/graphics/VLookHandler.h"

#include "platform/win/VWinClassicKit.h"

#include <gtest/gtest.h>

using namespace oldulmo;

TEST(LookHandlerTest, ColoursOfEachLook)
{
	const ulmo::VColor face = ulmo::VWinClassicKit::GetSysColor(ulmo::COLOR_BTNFACE);
	// Packs red into the lowest byte: red 0xD4, green 0xD0 and blue 0xC8 become 0xC8D0D4.
	const uint32_t faceRef = uint32_t(face.fRed) | (uint32_t(face.fGreen) << 8) | (uint32_t(face.fBlue) << 16);
	const struct {
		int32_t kind, index;
		uint32_t color;
	} kCases[] = {
		{ 2, 17, faceRef }, { 1, 17, 0xDDDDDD }, { 7, 17, 0xDDDDDD }, { 4, 17, 0xDDDDDD },
		{ 2, 100, kNoLookColor }, { 7, 100, 0x000000 }, { 4, 100, 0xFF0FFF }, { 1, 100, kNoLookColor },
		{ 2, 3, 0xB3B3B3 }, { 4, 11, 0x0000FF }, { 4, 46, 0x555555 }, { 4, 45, 0x666666 }, { 4, 47, 0x444444 },
		{ 7, 30, 0xAAAAAA }, { 1, 30, 0xFFCC99 }, { 4, 21, 0x888888 }, { 1, 59, kNoLookColor }, { 7, 60, 0xCCCCCC },
		{ 2, -1, kNoLookColor },
	};
	for (const auto& c : kCases)
		EXPECT_EQ(GetLookHandler(c.kind).GetColor(c.index), c.color) << "kind " << c.kind << " index " << c.index;
}

TEST(LookHandlerTest, KindsWithoutAHandlerTakeKindSix)
{
	// Comparing addresses shows that these kinds share one handler object, not merely equal
	// values.
	for (const int32_t kind : { 0, 8, -1, 100 })
		EXPECT_EQ(&GetLookHandler(kind), &GetLookHandler(6)) << kind;
	EXPECT_NE(&GetLookHandler(2), &GetLookHandler(6));
}

TEST(LookHandlerTest, FontsOfEachLook)
{
	// The one variable is reused on purpose: the failed lookup below must leave Arial from the
	// first.
	VLookFont font;
	ASSERT_TRUE(GetLookHandler(1).GetFont(0, font));
	EXPECT_EQ(font.face, u"Arial");
	EXPECT_EQ(font.size, 10);
	EXPECT_TRUE(font.bold);
	EXPECT_FALSE(GetLookHandler(4).GetFont(3, font));
	EXPECT_EQ(font.face, u"Arial"); // untouched
	ASSERT_TRUE(GetLookHandler(2).GetFont(6, font));
	EXPECT_EQ(font.face, u"Times New Roman");
	EXPECT_FALSE(GetLookHandler(2).GetFont(8, font));
}
