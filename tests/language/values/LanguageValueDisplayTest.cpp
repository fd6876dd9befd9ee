// The display text of values: texts as they are or quoted, integers in decimal or hexadecimal,
// reals with 13 significant digits, dates and times in their display formats, BLOBs by size,
// arrays by their element count, objects and collections by their JSON text; the out text is
// cleared first. Values come from toolkit
// values as a bag's attributes give them.

#include "ValueFixtures.h"

#include "values/LanguageValueDisplay.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ulmo;

namespace {

std::string Display(const std::function<void(LanguageValue&)>& inMake, int32_t inFlags = 0)
{
	StLanguageValue cell;
	inMake(cell.Get());
	VString text("left over");
	FormatLanguageValueForDisplay(cell.Get(), -1, text, inFlags, nullptr);
	return text.ToUTF8();
}

std::string DisplayOf(const VValueSingle& inValue, int32_t inFlags = 0)
{
	return Display([&](LanguageValue& outCell) { EXPECT_EQ(SetLanguageValueFromVValue(inValue, outCell), 0); }, inFlags);
}

} // namespace

TEST(LanguageValueDisplay, ScalarsAndTheirFlags)
{
	EXPECT_EQ(Display([](LanguageValue& c) { MakeUnicodeCell(c, "été"); }), "été");
	EXPECT_EQ(Display([](LanguageValue& c) { MakeUnicodeCell(c, "été"); }, kDisplayQuoted), "\"été\"");
	EXPECT_EQ(Display([](LanguageValue& c) { MakePascalCell(c, "abc"); }, kDisplayQuoted), "\"abc\"");
	EXPECT_EQ(Display([](LanguageValue& c) { MakeLongCell(c, -42); }), "-42");
	EXPECT_EQ(Display([](LanguageValue& c) { MakeLongCell(c, 255); }, kDisplayHexadecimal), "0xFF");
	EXPECT_EQ(Display([](LanguageValue& c) { MakeRealCell(c, 1.0 / 3); }), "0.3333333333333");
	EXPECT_EQ(Display([](LanguageValue& c) { MakeRealCell(c, 2.5); }, kDisplayHexadecimal), "2.5");
	// Kinds without a display form leave the text empty.
	EXPECT_EQ(Display([](LanguageValue& c) { InitLanguageValue(lkPointer, 0, c); }), "");
}

TEST(LanguageValueDisplay, ToolkitValuesAsBagsHoldThem)
{
	EXPECT_EQ(DisplayOf(VLong(7)), "7");
	EXPECT_EQ(DisplayOf(VLong8(int64_t(1) << 40)), "1099511627776");
	EXPECT_EQ(DisplayOf(VReal(0.1 + 0.2)), "0.3");
	EXPECT_EQ(DisplayOf(VDuration(int64_t(3723) * 1000)), "01:02:03");
	EXPECT_EQ(DisplayOf(VBlobWithPtr("12345", 5)), "5");
}

TEST(LanguageValueDisplay, ArraysShowTheirCount)
{
	StLanguageValue array;
	ASSERT_EQ(ResizeLanguageArrayValue(array.Get(), lkLongArray, 0, 3, true), 0);
	VString text;
	FormatLanguageValueForDisplay(array.Get(), -1, text, 0, nullptr);
	EXPECT_EQ(text.ToUTF8().substr(0, 1), "3");
}

// Objects and collections by their JSON text: compact (undefined values left out), or with
// kDisplayQuoted an object by its description; an object variable holding none shows null.
TEST(LanguageValueDisplay, ObjectsAndCollectionsShowTheirJSON)
{
	const auto fromJSON = [](const char* inJSON) {
		return [inJSON](LanguageValue& outCell) {
			VJSONValue value;
			ASSERT_EQ(VJSONImporter(inJSON).Parse(value), VE_OK) << inJSON;
			outCell.fKind = value.IsArray() ? lkCollection : lkObject;
			bool owned = false;
			ASSERT_EQ(SetLanguageValueFromJSON(value, outCell, 0, &owned), 0) << inJSON;
		};
	};
	const struct {
		const char* json;
		int32_t flags;
		const char* shown;
	} cases[] = {
		{ "{\"name\":\"Ann\",\"tags\":[1,2]}", 0, "{\"name\":\"Ann\",\"tags\":[1,2]}" },
		{ "[\"a\",{\"b\":true},null]", 0, "[\"a\",{\"b\":true},null]" },
		{ "[]", kDisplayQuoted, "[]" },
		{ "{}", 0, "{}" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(Display(fromJSON(c.json), c.flags), c.shown) << c.json;
	// The description of an object is its indented JSON text.
	EXPECT_NE(Display(fromJSON("{\"a\":1}"), kDisplayQuoted).find("\"a\""), std::string::npos);
	EXPECT_EQ(Display([](LanguageValue& c) { InitLanguageValue(lkObject, 0, c); }), "null");
}
