#include "platform/base/VUnitSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

using namespace ulmo;

// Every place and every start answers as the standard library's search: patterns of one, two
// and more units, texts around the eight-unit blocks, starts past the end, empty patterns.
TEST(VUnitSearch, FindsWhatTheStandardSearchFinds)
{
	std::mt19937 random(64);
	const std::u16string alphabet = u"aab\u00e9\U0001F600";
	auto make = [&](size_t inLength) {
		std::u16string text;
		for (size_t k = 0; k < inLength; ++k)
			text.push_back(alphabet[random() % alphabet.size()]);
		return text;
	};
	int found = 0;
	for (int round = 0; round < 3000; ++round) {
		const std::u16string text = make(random() % 40);
		const std::u16string pattern = make(random() % 5);
		for (size_t from = 0; from <= text.size() + 1; ++from) {
			const size_t expected = std::u16string_view(text).find(pattern, from);
			ASSERT_EQ(FindUnits(text, pattern, from), expected) << round << " from " << from;
			found += expected != std::u16string_view::npos ? 1 : 0;
		}
	}
	EXPECT_GT(found, 10000);
	// A long text: the pattern at each place of a block and across one.
	for (size_t at = 990; at < 1010; ++at) {
		std::u16string text(2000, u'x');
		text.replace(at, 3, u"xyz");
		EXPECT_EQ(FindUnits(text, u"xyz"), at);
		EXPECT_EQ(FindUnits(text, u"xyz", at + 1), std::u16string_view::npos);
		EXPECT_EQ(FindUnits(text, u"yz", at), at + 1);
		EXPECT_EQ(FindUnits(text, u"z"), at + 2);
	}
	EXPECT_EQ(FindUnits(u"", u""), 0u);
	EXPECT_EQ(FindUnits(u"ab", u"", 2), 2u);
	EXPECT_EQ(FindUnits(u"ab", u"", 3), std::u16string_view::npos);
}

// A single unit at each place of a text spanning several sixteen-unit blocks, from each start:
// units whose sign bit is set, and texts ending right after the unit, as the standard search.
TEST(VUnitSearch, SingleUnitsFoundAtEveryPlaceOfTheBlocks)
{
	for (char16_t unit : { u'z', char16_t(0x8000), char16_t(0xFFFF), char16_t(0) })
		for (size_t length : { size_t(1), size_t(16), size_t(17), size_t(50) })
			for (size_t at = 0; at < length; ++at) {
				std::u16string text(length, u'x');
				text[at] = unit;
				for (size_t from = 0; from <= length + 1; ++from) {
					const size_t expected = std::u16string_view(text).find(unit, from);
					ASSERT_EQ(FindUnit(text, unit, from), expected) << int(unit) << " at " << at << " of " << length << " from " << from;
				}
			}
}
