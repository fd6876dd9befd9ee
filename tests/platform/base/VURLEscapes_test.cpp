// Percent escapes: what is kept, what is escaped, and the two ways bad escapes are read.

#include "platform/base/VURLEscapes.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

TEST(VURLEscapes, EncodeKeepsTheUnreservedAndTheCharactersAsked)
{
	struct Case {
		std::string fText;
		const char* fKept;
		std::string fEncoded;
	};
	const Case cases[] = {
		{ "/a b/é~x", "/", "/a%20b/%C3%A9~x" },
		{ "a?b=c&d", "/", "a%3Fb%3Dc%26d" },
		{ "a?b=c&d", "?=&", "a?b=c&d" },
		{ std::string("\x00\x7F\xFF", 3), "", "%00%7F%FF" },
		// Characters asked to be kept are ASCII ones: a byte above 0x7F is always escaped.
		{ "\xC3\xA9", "\xC3\xA9", "%C3%A9" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(PercentEncode(c.fText, c.fKept), c.fEncoded) << c.fText;
}

TEST(VURLEscapes, DecodeLenientOrStrict)
{
	struct Case {
		std::string fText;
		bool fStrict;
		bool fAnswer;
		std::string fDecoded;
	};
	const Case cases[] = {
		{ "/a%20b/%c3%A9", false, true, "/a b/\xC3\xA9" },
		{ "/a%20b/%c3%A9", true, true, "/a b/\xC3\xA9" },
		{ "100%", false, true, "100%" },
		{ "100%", true, false, "" },
		{ "%zz%4", false, true, "%zz%4" },
		{ "%zz", true, false, "" },
		{ "a%00b", false, true, std::string("a\0b", 3) },
		{ "a%00b", true, false, "" },
		{ "%41", true, true, "A" },
	};
	for (const Case& c : cases) {
		std::string decoded;
		EXPECT_EQ(PercentDecode(c.fText, decoded, c.fStrict), c.fAnswer) << c.fText;
		if (c.fAnswer) {
			EXPECT_EQ(decoded, c.fDecoded) << c.fText;
		}
	}
	EXPECT_EQ(HexDigitValue('f'), 15);
	EXPECT_EQ(HexDigitValue('G'), -1);
}
