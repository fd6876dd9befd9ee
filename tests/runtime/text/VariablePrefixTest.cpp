// The scope prefix of interprocess names, the lozenge of older texts, and rounding of reals.

#include "runtime/text/VariablePrefix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ulmo::VString;

namespace {

// Checks how a variable name's prefix is normalized, recognized and stripped, and how a real is
// rounded to a 32-bit integer. The prefix is shared state: SetVariablePrefix changes it for
// whatever runs afterwards, so the test that sets others ends by setting "<>" again, which the
// remaining tests expect. Names travel as UTF-8 strings, which is why the lozenge character is
// built in a VString and converted.
std::string Lozenge(const char* inRest)
{
	VString text;
	text.AppendUniChar(kVariablePrefixLozenge);
	text += inRest;
	return text.ToUTF8();
}

} // namespace

TEST(VariablePrefix, NormalizingAndStrippingKeepShortNames)
{
	struct Case {
		std::string fName;
		std::string fNormalized;
		std::string fStripped;
		bool fStrippedSomething;
	};
	// A lozenge before "ab" normalizes to "<>ab" and strips to "ab". When nothing follows the
	// prefix, both calls leave the name as it was and stripping answers false.
	const Case cases[] = {
		{ Lozenge("ab"), "<>ab", "ab", true },
		{ Lozenge(""), Lozenge(""), Lozenge(""), false }, // the lozenge alone stays
		{ "<>a", "<>a", "a", true },
		{ "<>", "<>", "<>", false }, // the prefix alone is no name
		{ "abc", "abc", "abc", false },
	};
	for (const Case& c : cases) {
		VString normalized(std::string_view{ c.fName });
		NormalizeVariablePrefix(normalized);
		EXPECT_EQ(normalized.ToUTF8(), c.fNormalized) << c.fName;
		// Both calls change their argument in place, so stripping starts from a fresh copy of the
		// name, not from the normalized one.
		VString stripped(std::string_view{ c.fName });
		EXPECT_EQ(StripVariablePrefix(stripped), c.fStrippedSomething) << c.fName;
		EXPECT_EQ(stripped.ToUTF8(), c.fStripped) << c.fName;
	}
}

TEST(VariablePrefix, BeginsOnlyWithAShortPrefixBeforeAName)
{
	EXPECT_TRUE(BeginsWithVariablePrefix(VString("<>a")));
	EXPECT_FALSE(BeginsWithVariablePrefix(VString("<>"))) << "the name equal to the prefix";
	EXPECT_FALSE(BeginsWithVariablePrefix(VString("a<>")));
	// A Pascal string: the first byte is the length, the characters follow.
	const uint8_t longPrefix[] = { 3, 'a', 'b', 'c' };
	SetVariablePrefix(longPrefix);
	// The name does begin with "abc", so it is the length of the prefix alone that makes the
	// answer false.
	EXPECT_FALSE(BeginsWithVariablePrefix(VString("abcdef"))) << "three characters are never a prefix";
	const uint8_t lozenge[] = { 1, 0xD7 };
	SetVariablePrefix(lozenge);
	// GetUniChar counts from 1, so this is the first and only character.
	EXPECT_EQ(GetVariablePrefix().GetUniChar(1), kVariablePrefixLozenge) << "read in the Mac character set";
	EXPECT_TRUE(BeginsWithVariablePrefix(VString(std::string_view{ Lozenge("x") })));
	const uint8_t standard[] = { 2, '<', '>' };
	// Without this the lozenge would stay the prefix for tests that run later in the same process.
	SetVariablePrefix(standard);
}

TEST(VariablePrefix, RoundingTakesHalvesAwayFromZero)
{
	struct Case {
		double fValue;
		int32_t fRounded;
	};
	// Adding a half and rounding down would give -2 for -2.5, where -3 is wanted. Values beyond
	// the 32-bit range stop at its ends, as 1e12 does at 2147483647, and a value that is not a
	// number gives 0.
	for (const Case& c : { Case{ 2.5, 3 }, Case{ -2.5, -3 }, Case{ 2.4, 2 }, Case{ 1e12, std::numeric_limits<int32_t>::max() }, Case{ -1e12, std::numeric_limits<int32_t>::min() }, Case{ std::nan(""), 0 } }) {
		EXPECT_EQ(RoundRealToLong(&c.fValue), c.fRounded) << c.fValue;
	}
}
