// What the open-window command's window types open, and the pending size and title its
// empty rectangles and titles take.

#include "forms/commands/WindowCommands.h"
#include "platform/base/VString.h"
#include "runtime/windows/PendingWindowSettings.h"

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

TEST(WindowCommandsTest, EmptyRectanglesAndTitlesTakeThePendingSettings)
{
	using ulmo::VString;
	const struct {
		MacRect fGiven;
		ulmo::sLONG fWidth, fHeight;
		MacRect fExpected; // top, left, bottom, right
	} kCases[] = {
		{ { 10, 20, 110, 220 }, 50, 60, { 10, 20, 110, 220 } },  // a full rectangle stays
		{ { 10, 20, 10, 20 }, -1, -1, { 10, 20, 10, 20 } },      // empty, nothing pending
		{ { 10, 20, 5, 8 }, -1, -1, { 10, 20, 10, 20 } },        // no smaller than a point
		{ { 10, 20, 0, 0 }, 300, 200, { 10, 20, 210, 320 } },
		{ { 10, 20, 0, 0 }, 300, -1, { 10, 20, 10, 320 } },      // each pending edge alone
		{ { 10, 20, 500, 0 }, -1, 40, { 10, 20, 50, 20 } },
		{ { 30000, 32000, 0, 0 }, 2000, 5000, { 30000, 32000, 32767, 32767 } },
	};
	for (const auto& item : kCases) {
		VPendingWindowSettings pending;
		pending.fWidth = item.fWidth;
		pending.fHeight = item.fHeight;
		MacRect rect = item.fGiven;
		VString title("Own");
		ApplyPendingWindowSettings(rect, title, pending);
		EXPECT_EQ(rect, item.fExpected) << item.fGiven.fTop << "," << item.fGiven.fLeft << " " << item.fWidth << "x" << item.fHeight;
		EXPECT_EQ(title, VString("Own"));
	}
	VPendingWindowSettings pending;
	pending.fTitle = VString("Pending");
	MacRect rect{ 0, 0, 10, 10 };
	VString title;
	ApplyPendingWindowSettings(rect, title, pending);
	EXPECT_EQ(title, VString("Pending")) << "an empty title takes the pending one";
	pending.Reset();
	EXPECT_EQ(pending.fWidth, -1);
	EXPECT_EQ(pending.fHeight, -1);
	EXPECT_TRUE(pending.fTitle.IsEmpty());
}
