#include "platform/base/VTextConverters.h"

#include "VStringPrinter.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

std::string Bytes(std::initializer_list<int> inBytes)
{
	std::string s;
	for (int b : inBytes)
		s.push_back(char(b));
	return s;
}

VString Text(std::u16string_view inChars)
{
	return VString(inChars);
}

std::string Encode(const VString& inText, CharSet inCharSet)
{
	std::string bytes;
	EXPECT_TRUE(VTextConverters::ConvertFromString(inText.GetCPointer(), inText.GetLength(), inCharSet, bytes));
	return bytes;
}

VString Decode(const std::string& inBytes, CharSet inCharSet)
{
	VString s;
	EXPECT_TRUE(s.FromBlock(inBytes.data(), inBytes.size(), inCharSet));
	return s;
}

bool IsWellFormed(const VString& s)
{
	for (VIndex i = 0; i < s.GetLength(); ++i) {
		UniChar c = s[i];
		if (c >= 0xD800 && c <= 0xDBFF) {
			if (i + 1 >= s.GetLength() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
				return false;
			++i;
		} else if (c >= 0xDC00 && c <= 0xDFFF)
			return false;
	}
	return true;
}

} // namespace

TEST(VTextConverters, NamesGiveCodes)
{
	struct Case {
		const char* name;
		CharSet code;
	} cases[] = {
		{ "UTF-8", VTC_UTF_8 },
		{ "utf8", VTC_UTF_8 },
		{ " UTF-8 ", VTC_UTF_8 },
		{ "UTF-16BE", VTC_UTF_16_BIGENDIAN },
		{ "utf-16le", VTC_UTF_16_SMALLENDIAN },
		{ "UTF-32", VTC_UTF_32 },
		{ "macintosh", VTC_MacOSAnsi },
		{ "x-mac-roman", VTC_MacOSAnsi },
		{ "windows-1252", VTC_Win32Ansi },
		{ "cp1252", VTC_Win32Ansi },
		{ "us-ascii", VTC_US_ASCII },
		{ "ISO-8859-1", VTC_ISO_8859_1_Web }, // the web code, never the alias
		{ "latin1", VTC_ISO_8859_1_Web },
		{ "ISO_8859-9", VTC_ISO_8859_9 },
		{ "iso-8859-15", VTC_ISO_8859_15 },
		{ "ISO-8859-16", VTC_ISO_8859_16 },
		{ "Shift_JIS", VTC_ShiftJIS },
		{ "sjis", VTC_ShiftJIS },
		{ "EUC-KR", VTC_EUC_KR },
		{ "Big5", VTC_Big5 },
		{ "KOI8-R", VTC_KOI8R },
		{ "x-mac-cyrillic", VTC_MacCyrillic },
		{ "MacCyrillic", VTC_MacCyrillic },
		{ "x-mac-ce", VTC_MacCentralEurope },
		{ "x-mac-greek", VTC_MacGreek },
		{ "", VTC_UNKNOWN },
		{ "no-such-set", VTC_UNKNOWN },
		{ "UTF-9", VTC_UNKNOWN },
	};
	for (const Case& c : cases)
		EXPECT_EQ(VTextConverters::GetCharSetFromName(VString(c.name)), c.code) << c.name;
	// The ISO 8859 family holds the codes 1005 to 1019, in order.
	VString name;
	ASSERT_TRUE(VTextConverters::GetNameFromCharSet(CharSet(1005), name));
	EXPECT_EQ(name, "ISO-8859-1");
	ASSERT_TRUE(VTextConverters::GetNameFromCharSet(CharSet(1013), name));
	EXPECT_EQ(name, "ISO-8859-9");
	ASSERT_TRUE(VTextConverters::GetNameFromCharSet(CharSet(1018), name));
	EXPECT_EQ(name, "ISO-8859-15");
}

TEST(VTextConverters, CodesGiveNamesAndMIBNumbers)
{
	struct Case {
		CharSet code;
		const char* name;
		sLONG mib;
	} cases[] = {
		{ VTC_UTF_8, "UTF-8", 106 },
		{ VTC_UTF_16, "UTF-16", 1015 },
		{ VTC_UTF_16_BIGENDIAN, "UTF-16BE", 1013 },
		{ VTC_UTF_32_SMALLENDIAN, "UTF-32LE", 1019 },
		{ VTC_MacOSAnsi, "macintosh", 2027 },
		{ VTC_MacOSAnsi_Stored, "macintosh", 2027 },
		{ VTC_Win32Ansi, "windows-1252", 2252 },
		{ VTC_US_ASCII, "US-ASCII", 3 },
		{ VTC_ISO_8859_1, "ISO-8859-1", 4 },
		{ VTC_ShiftJIS, "Shift_JIS", 17 },
	};
	for (const Case& c : cases) {
		VString name;
		EXPECT_TRUE(VTextConverters::GetNameFromCharSet(c.code, name)) << c.code;
		EXPECT_EQ(name, c.name);
		EXPECT_EQ(VTextConverters::GetMIBEnumFromCharSet(c.code), c.mib) << c.code;
	}
	// The aliases' MIB numbers lead back to the listed codes.
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(4), VTC_ISO_8859_1_Web);
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(2027), VTC_MacOSAnsi);
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(106), VTC_UTF_8);
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(0), VTC_UNKNOWN);
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(-106), VTC_UNKNOWN);
	EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(999999), VTC_UNKNOWN);

	VString name("kept");
	EXPECT_FALSE(VTextConverters::GetNameFromCharSet(CharSet(4242), name));
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_EQ(VTextConverters::GetMIBEnumFromCharSet(VTC_UNKNOWN), 0);
}

TEST(VTextConverters, EveryListedSetRoundTripsThroughNameAndMIB)
{
	std::vector<VString> names;
	std::vector<CharSet> codes;
	VTextConverters::EnumCharsets(names, codes);
	ASSERT_EQ(names.size(), codes.size());
	ASSERT_GE(codes.size(), 30u);
	for (size_t i = 0; i < codes.size(); ++i) {
		EXPECT_EQ(VTextConverters::GetCharSetFromName(names[i]), codes[i]) << names[i].ToUTF8();
		sLONG mib = VTextConverters::GetMIBEnumFromCharSet(codes[i]);
		// The Mac sets of other scripts have no IANA number.
		const bool unnumbered = codes[i] == VTC_MacCyrillic || codes[i] == VTC_MacCentralEurope || codes[i] == VTC_MacGreek;
		if (unnumbered) {
			EXPECT_EQ(mib, 0) << names[i].ToUTF8();
		} else {
			EXPECT_GT(mib, 0) << names[i].ToUTF8();
			EXPECT_EQ(VTextConverters::GetCharSetFromMIBEnum(mib), codes[i]) << names[i].ToUTF8();
		}
		// Every listed set converts plain ASCII both ways.
		VString back = Decode(Encode(VString("Abc 123"), codes[i]), codes[i]);
		EXPECT_EQ(back, "Abc 123") << names[i].ToUTF8();
	}
	std::vector<VString> web;
	VTextConverters::EnumWebCharsets(web);
	ASSERT_FALSE(web.empty());
	EXPECT_EQ(web.front(), "UTF-8");
	for (const VString& n : web)
		EXPECT_NE(VTextConverters::GetCharSetFromName(n), VTC_UNKNOWN);
}

TEST(VTextConverters, ParseBOM)
{
	struct Case {
		std::string bytes;
		CharSet charSet;
		VSize size;
	} cases[] = {
		{ Bytes({ 0xEF, 0xBB, 0xBF, 'a' }), VTC_UTF_8, 3 },
		{ Bytes({ 0xFE, 0xFF, 0, 'a' }), VTC_UTF_16_BIGENDIAN, 2 },
		{ Bytes({ 0xFF, 0xFE, 'a', 0 }), VTC_UTF_16_SMALLENDIAN, 2 },
		{ Bytes({ 0xFF, 0xFE, 0, 0 }), VTC_UTF_32_SMALLENDIAN, 4 },
		{ Bytes({ 0, 0, 0xFE, 0xFF }), VTC_UTF_32_BIGENDIAN, 4 },
		{ Bytes({ 0xFF, 0xFE }), VTC_UTF_16_SMALLENDIAN, 2 },
		{ Bytes({ 0xEF, 0xBB }), VTC_UNKNOWN, 0 }, // cut short
		{ Bytes({ 0xFE }), VTC_UNKNOWN, 0 },
		{ "plain", VTC_UNKNOWN, 0 },
		{ "", VTC_UNKNOWN, 0 },
	};
	for (const Case& c : cases) {
		VSize size = 99;
		CharSet found = VTC_UTF_7;
		EXPECT_EQ(VTextConverters::ParseBOM(c.bytes.data(), c.bytes.size(), size, found), c.size != 0);
		EXPECT_EQ(found, c.charSet);
		EXPECT_EQ(size, c.size);
	}
	VSize size = 0;
	CharSet found = VTC_UNKNOWN;
	EXPECT_FALSE(VTextConverters::ParseBOM(nullptr, 4, size, found));
	EXPECT_EQ(VTextConverters::GetBOMForCharSet(VTC_UTF_8), Bytes({ 0xEF, 0xBB, 0xBF }));
	EXPECT_EQ(VTextConverters::GetBOMForCharSet(VTC_UTF_16_BIGENDIAN), Bytes({ 0xFE, 0xFF }));
	EXPECT_EQ(VTextConverters::GetBOMForCharSet(VTC_UTF_32_SMALLENDIAN), Bytes({ 0xFF, 0xFE, 0, 0 }));
	EXPECT_EQ(VTextConverters::GetBOMForCharSet(VTC_MacOSAnsi), "");
}

TEST(VTextConverters, MacRomanRoundTripsEveryByte)
{
	std::string all;
	for (int b = 0; b < 256; ++b)
		all.push_back(char(b));
	for (CharSet cs : { VTC_MacOSAnsi, VTC_MacOSAnsi_Stored }) {
		VString text = Decode(all, cs);
		ASSERT_EQ(text.GetLength(), 256);
		EXPECT_EQ(text.GetUniChar(0x41 + 1), u'A');
		EXPECT_EQ(text.GetUniChar(0x80 + 1), u'\u00C4'); // Ä
		EXPECT_EQ(text.GetUniChar(0x8E + 1), u'\u00E9'); // é
		EXPECT_EQ(text.GetUniChar(0xA5 + 1), u'\u2022'); // bullet
		EXPECT_EQ(text.GetUniChar(0xCA + 1), u'\u00A0'); // no-break space
		EXPECT_EQ(text.GetUniChar(0xD0 + 1), u'\u2013'); // en dash
		EXPECT_EQ(text.GetUniChar(0xD7 + 1), u'\u25CA'); // lozenge
		EXPECT_EQ(text.GetUniChar(0xC6 + 1), u'\u2206'); // increment, in Apple's current table
		EXPECT_EQ(Encode(text, cs), all);
	}
	// Characters outside the set become '?'.
	EXPECT_EQ(Encode(Text(u"a\u65E5b"), VTC_MacOSAnsi), "a?b");
}

TEST(VTextConverters, EightBitSets)
{
	struct Case {
		CharSet charSet;
		std::string bytes;
		std::u16string text;
	} cases[] = {
		{ VTC_Win32Ansi, Bytes({ 0x80, 0xE9, 0x93 }), u"\u20AC\u00E9\u201C" },
		{ VTC_ISO_8859_1, Bytes({ 0xE9, 0xFF }), u"\u00E9\u00FF" },
		{ VTC_ISO_8859_1_Web, Bytes({ 0xE9, 0xFF }), u"\u00E9\u00FF" },
		{ VTC_ISO_8859_15, Bytes({ 0xA4 }), u"\u20AC" },
		{ VTC_ISO_8859_2, Bytes({ 0xB1 }), u"\u0105" },
		{ VTC_Windows1251, Bytes({ 0xC0 }), u"\u0410" },
		{ VTC_ShiftJIS, Bytes({ 0x93, 0xFA, 0x96, 0x7B }), u"\u65E5\u672C" },
		{ VTC_EUC_KR, Bytes({ 0xC7, 0xD1 }), u"\uD55C" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Decode(c.bytes, c.charSet).View(), c.text) << c.charSet;
		EXPECT_EQ(Encode(Text(c.text), c.charSet), c.bytes) << c.charSet;
	}
	// ASCII has no room for é; bytes above 0x7F do not decode to characters.
	EXPECT_EQ(Encode(Text(u"caf\u00E9"), VTC_US_ASCII), "caf?");
	VString bad = Decode(Bytes({ 'a', 0xE9 }), VTC_US_ASCII);
	EXPECT_EQ(bad.View(), u"a\uFFFD");
}

TEST(VTextConverters, UnicodeFormsInBothByteOrders)
{
	VString text(Text(u"A\u20AC\U0001F600"));
	struct Case {
		CharSet charSet;
		std::string bytes;
	} cases[] = {
		{ VTC_UTF_8, Bytes({ 'A', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80 }) },
		{ VTC_UTF_16_BIGENDIAN, Bytes({ 0, 'A', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00 }) },
		{ VTC_UTF_16_SMALLENDIAN, Bytes({ 'A', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE }) },
		{ VTC_UTF_32_BIGENDIAN, Bytes({ 0, 0, 0, 'A', 0, 0, 0x20, 0xAC, 0, 0x01, 0xF6, 0x00 }) },
		{ VTC_UTF_32_SMALLENDIAN, Bytes({ 'A', 0, 0, 0, 0xAC, 0x20, 0, 0, 0x00, 0xF6, 0x01, 0 }) },
		{ VTC_UTF_16, Bytes({ 'A', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE }) }, // native: little endian here
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Encode(text, c.charSet), c.bytes) << c.charSet;
		EXPECT_EQ(Decode(c.bytes, c.charSet), text) << c.charSet;
	}
	// The native forms follow a leading mark and drop it; the explicit forms keep U+FEFF.
	EXPECT_EQ(Decode(Bytes({ 0xFE, 0xFF, 0, 'A' }), VTC_UTF_16).View(), u"A");
	EXPECT_EQ(Decode(Bytes({ 0xFF, 0xFE, 'A', 0 }), VTC_UTF_16).View(), u"A");
	EXPECT_EQ(Decode(Bytes({ 0, 0, 0xFE, 0xFF, 0, 0, 0, 'A' }), VTC_UTF_32).View(), u"A");
	EXPECT_EQ(Decode(Bytes({ 0xFE, 0xFF, 0, 'A' }), VTC_UTF_16_BIGENDIAN).View(), u"\uFEFFA");
}

TEST(VTextConverters, MalformedInputGivesReplacementCharacters)
{
	struct Case {
		CharSet charSet;
		std::string bytes;
		std::u16string text;
	} cases[] = {
		{ VTC_UTF_8, Bytes({ 0xC3 }), u"\uFFFD" }, // truncated two-byte sequence
		{ VTC_UTF_8, Bytes({ 'a', 0xE2, 0x82 }), u"a\uFFFD" }, // truncated three-byte sequence
		{ VTC_UTF_8, Bytes({ 0xFF, 'b' }), u"\uFFFDb" },
		{ VTC_UTF_8, Bytes({ 0x80, 0x80 }), u"\uFFFD\uFFFD" }, // lone continuation bytes
		{ VTC_UTF_8, Bytes({ 0xC0, 0xAF }), u"\uFFFD\uFFFD" }, // overlong '/'
		{ VTC_UTF_8, Bytes({ 0xED, 0xA0, 0x80 }), u"\uFFFD\uFFFD\uFFFD" }, // encoded surrogate
		{ VTC_UTF_16_BIGENDIAN, Bytes({ 0, 'a', 0 }), u"a\uFFFD" }, // odd byte count
		{ VTC_UTF_16_BIGENDIAN, Bytes({ 0xD8, 0x3D, 0, 'a' }), u"\uFFFDa" }, // lone high surrogate
		{ VTC_UTF_16_SMALLENDIAN, Bytes({ 0x00, 0xDE }), u"\uFFFD" }, // lone low surrogate
		{ VTC_UTF_32_BIGENDIAN, Bytes({ 0, 0x11, 0, 0 }), u"\uFFFD" }, // beyond U+10FFFF
		{ VTC_UTF_32_BIGENDIAN, Bytes({ 0, 0, 0xD8, 0 }), u"\uFFFD" }, // surrogate code point
		{ VTC_UTF_32_SMALLENDIAN, Bytes({ 'a', 0, 0, 0, 'b' }), u"a\uFFFD" }, // cut short
		{ VTC_ShiftJIS, Bytes({ 0x93 }), u"\uFFFD" }, // lead byte alone
	};
	for (const Case& c : cases) {
		VString s = Decode(c.bytes, c.charSet);
		EXPECT_EQ(s.View(), c.text) << c.charSet << " " << c.bytes.size();
		EXPECT_TRUE(IsWellFormed(s));
	}
	// Lone surrogates in text are written as U+FFFD, never as ill-formed bytes.
	EXPECT_EQ(Encode(Text(u"a\xD800z"), VTC_UTF_8), "a\xEF\xBF\xBDz");
	EXPECT_EQ(Encode(Text(u"\xDC00"), VTC_UTF_16_BIGENDIAN), Bytes({ 0xFF, 0xFD }));
	// Missing input: nothing read, nothing written, no crash.
	VString none("kept");
	EXPECT_TRUE(none.FromBlock(nullptr, 0, VTC_MacOSAnsi));
	EXPECT_TRUE(none.IsEmpty());
	EXPECT_FALSE(VTextConverters::ConvertToString(nullptr, 5, VTC_MacOSAnsi, none));
	std::string noBytes;
	EXPECT_FALSE(VTextConverters::ConvertFromString(nullptr, 5, VTC_UTF_8, noBytes));
	EXPECT_TRUE(VTextConverters::ConvertFromString(nullptr, 0, VTC_UTF_8, noBytes));
	EXPECT_TRUE(noBytes.empty());
	// An unknown set is a failure, not an empty success.
	VString s("kept");
	EXPECT_FALSE(s.FromBlock("abc", 3, CharSet(4242)));
	std::string bytes;
	EXPECT_FALSE(VTextConverters::ConvertFromString(u"abc", 3, CharSet(4242), bytes));
}

// UTF-16 decoded from its native bytes: a lone surrogate at any place of a text of any length
// (the decoder looks at several units at once) becomes U+FFFD, a pair stays, and the other
// units, surrogate-like ones included (U+D7FF, U+E000, U+F800), stay as they were.
TEST(VTextConverters, LoneSurrogatesAtEveryPlaceOfUTF16)
{
	const std::u16string plains[] = { u"abcdefghijklm", u"\uD7FF\uE000\uF800\uFFFF\uD7FF\uE000\uF800\uFFFF\uD7FF\uE000\uF800\uFFFF\uD7FF" };
	for (const std::u16string& plain : plains) {
		for (size_t length = 1; length <= plain.size(); ++length) {
			const std::u16string base = plain.substr(0, length);
			auto decoded = [](const std::u16string& inUnits) {
				VString s;
				EXPECT_TRUE(s.FromBlock(inUnits.data(), inUnits.size() * 2, VTC_UTF_16));
				return std::u16string(s.View());
			};
			ASSERT_EQ(decoded(base), base);
			for (size_t at = 0; at < length; ++at) {
				for (char16_t lone : { u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF' }) {
					std::u16string units = base, expected = base;
					units[at] = lone;
					expected[at] = u'\xFFFD';
					EXPECT_EQ(decoded(units), expected) << length << " " << at << " " << int(lone);
				}
				if (at + 1 < length) {
					std::u16string pair = base;
					pair[at] = u'\xD83D';
					pair[at + 1] = u'\xDE00';
					EXPECT_EQ(decoded(pair), pair) << length << " " << at;
				}
			}
		}
	}
}

TEST(VTextConverters, ToBlockFitsWholeCharacters)
{
	VString text(Text(u"a\u00E9\U0001F600"));
	char buffer[32];
	// UTF-8: a(1) é(2) 😀(4). Room for 4 bytes holds "aé" only.
	std::memset(buffer, 'x', sizeof(buffer));
	EXPECT_EQ(text.ToBlock(buffer, 4, VTC_UTF_8), 3u);
	EXPECT_EQ(std::string(buffer, 3), "a\xC3\xA9");
	EXPECT_EQ(buffer[3], 'x'); // nothing written past the cut
	// With terminator, a byte is kept for it.
	EXPECT_EQ(text.ToBlock(buffer, 3, VTC_UTF_8, true), 2u);
	EXPECT_EQ(std::string(buffer, 2), std::string("a\0", 2));
	// With length prefix, the first byte holds the byte count.
	EXPECT_EQ(text.ToBlock(buffer, sizeof(buffer), VTC_UTF_8, false, true), 8u);
	EXPECT_EQ(uBYTE(buffer[0]), 7);
	EXPECT_EQ(std::string(buffer + 1, 7), "a\xC3\xA9\xF0\x9F\x98\x80");
	// UTF-16 big endian: the prefix is one 16-bit unit counting units; a pair is never split.
	EXPECT_EQ(text.ToBlock(buffer, 8, VTC_UTF_16_BIGENDIAN, false, true), 6u);
	EXPECT_EQ(std::string(buffer, 6), Bytes({ 0, 2, 0, 'a', 0, 0xE9 }));
	EXPECT_EQ(text.ToBlock(buffer, sizeof(buffer), VTC_UTF_16_BIGENDIAN, true, false), 10u);
	EXPECT_EQ(std::string(buffer, 10), Bytes({ 0, 'a', 0, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0, 0 }));
	// Mac Roman with a Pascal length byte.
	EXPECT_EQ(VString(Text(u"caf\u00E9")).ToBlock(buffer, sizeof(buffer), VTC_MacOSAnsi, false, true), 5u);
	EXPECT_EQ(std::string(buffer, 5), Bytes({ 4, 'c', 'a', 'f', 0x8E }));
	// A Pascal string holds at most 255 bytes.
	VString longText;
	longText.AppendUniCharRepeat(u'z', 300);
	std::vector<char> big(400);
	EXPECT_EQ(longText.ToBlock(big.data(), big.size(), VTC_MacOSAnsi, false, true), 256u);
	EXPECT_EQ(uBYTE(big[0]), 255);
	// Too small for prefix and terminator, or an unknown set: nothing.
	EXPECT_EQ(text.ToBlock(buffer, 1, VTC_UTF_16_BIGENDIAN, true, false), 0u);
	EXPECT_EQ(text.ToBlock(buffer, sizeof(buffer), CharSet(4242)), 0u);
	EXPECT_EQ(text.ToBlock(nullptr, 10, VTC_UTF_8), 0u);
}

TEST(VTextConverters, StreamedDecodingKeepsSplitCharacters)
{
	const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!";
	VRefPtr<VToUnicodeConverter> cnv = VTextConverters::RetainToUnicodeConverter(VTC_UTF_8);
	ASSERT_TRUE(cnv);
	VString text;
	for (char b : utf8)
		ASSERT_TRUE(cnv->Convert(&b, 1, text, false));
	cnv->Convert(nullptr, 0, text, true);
	EXPECT_EQ(text.View(), u"\u00E9\u20AC\U0001F600!");

	// A piece cut short at the end of the stream becomes U+FFFD once flushed.
	text.Clear();
	cnv->Convert("a\xE2\x82", 3, text, false);
	EXPECT_EQ(text.View(), u"a");
	cnv->Convert(nullptr, 0, text, true);
	EXPECT_EQ(text.View(), u"a\uFFFD");

	// Native UTF-16 whose mark arrives one byte at a time.
	VRefPtr<VToUnicodeConverter> utf16 = VTextConverters::RetainToUnicodeConverter(VTC_UTF_16);
	const std::string be = Bytes({ 0xFE, 0xFF, 0, 'h', 0, 'i' });
	text.Clear();
	for (char b : be)
		utf16->Convert(&b, 1, text, false);
	utf16->Convert(nullptr, 0, text, true);
	EXPECT_EQ(text, "hi");

	EXPECT_FALSE(VTextConverters::RetainToUnicodeConverter(CharSet(4242)));
	EXPECT_FALSE(VTextConverters::RetainFromUnicodeConverter(VTC_UNKNOWN));
}

TEST(VTextConverters, FromUnicodeConverterAppendsAndCuts)
{
	VRefPtr<VFromUnicodeConverter> cnv = VTextConverters::GetNativeFromUnicodeConverter();
	ASSERT_TRUE(cnv);
	EXPECT_EQ(cnv->GetCharSet(), VTC_UTF_8);
	std::string bytes = "head:";
	ASSERT_TRUE(cnv->ConvertRealloc(u"\u00E9t\u00E9", 3, bytes));
	EXPECT_EQ(bytes, "head:\xC3\xA9t\xC3\xA9");

	VRefPtr<VFromUnicodeConverter> sjis = VTextConverters::RetainFromUnicodeConverter(VTC_ShiftJIS);
	ASSERT_TRUE(sjis);
	char buffer[3];
	VIndex consumed = -1;
	// Two-byte characters: three bytes of room hold one of them.
	EXPECT_EQ(sjis->Convert(u"\u65E5\u672C", 2, &consumed, buffer, sizeof(buffer)), 2u);
	EXPECT_EQ(consumed, 1);
	EXPECT_EQ(std::string(buffer, 2), Bytes({ 0x93, 0xFA }));
}

TEST(VTextConverters, SingleByteSetsAgreeWithTheSystemConverters)
{
	// glibc's iconv tables, written by others, as the reference for every byte they define.
	struct Case {
		CharSet charSet;
		const char* iconvName;
	} cases[] = {
		{ VTC_ISO_8859_1, "ISO-8859-1" },
		{ VTC_ISO_8859_2, "ISO-8859-2" },
		{ VTC_ISO_8859_15, "ISO-8859-15" },
		{ VTC_ISO_8859_16, "ISO-8859-16" },
		{ VTC_Win32Ansi, "CP1252" },
		{ VTC_Windows1251, "CP1251" },
		{ VTC_KOI8R, "KOI8-R" },
		{ VTC_MacOSAnsi, "MACINTOSH" },
		{ VTC_MacCyrillic, "MACCYRILLIC" },
		{ VTC_MacCentralEurope, "MAC-CENTRALEUROPE" },
	};
	for (const Case& c : cases) {
		iconv_t cd = iconv_open("UTF-16LE", c.iconvName);
		ASSERT_NE(cd, iconv_t(-1)) << c.iconvName;
		int compared = 0;
		for (int b = 0; b < 256; ++b) {
			char in = char(b);
			char out[8];
			char* inPtr = &in;
			char* outPtr = out;
			size_t inLeft = 1, outLeft = sizeof(out);
			iconv(cd, nullptr, nullptr, nullptr, nullptr);
			if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != sizeof(out) - 2)
				continue; // a byte the system's table leaves undefined
			char16_t expected = char16_t(uBYTE(out[0]) | (uBYTE(out[1]) << 8));
			// Where the Mac tables differ: the Apple logo is a private-use character, a different
			// one in each; 0xC6 is INCREMENT in Apple's current table, DELTA in the older one.
			if (c.charSet == VTC_MacOSAnsi && (b == 0xF0 || b == 0xC6))
				continue;
			// 0xFF of Mac Cyrillic: the euro sign in Apple's current table, as in the Mac set's
			// own, where the older one had the currency sign.
			if (c.charSet == VTC_MacCyrillic && b == 0xFF)
				continue;
			VString decoded = Decode(std::string(1, in), c.charSet);
			ASSERT_EQ(decoded.GetLength(), 1);
			EXPECT_EQ(decoded[0], expected) << c.iconvName << " byte " << b;
			EXPECT_EQ(Encode(decoded, c.charSet), std::string(1, in)) << c.iconvName << " byte " << b;
			++compared;
		}
		iconv_close(cd);
		EXPECT_GE(compared, 250) << c.iconvName;
	}
	// ICU's data has no ISO-8859-16 table: ours is used, streamed too.
	EXPECT_TRUE(VTextConverters::IsCharSetAvailable(VTC_ISO_8859_16));
	VRefPtr<VToUnicodeConverter> cnv = VTextConverters::RetainToUnicodeConverter(VTC_ISO_8859_16);
	ASSERT_TRUE(cnv);
	VString text;
	cnv->Convert("\xAA\xDE", 2, text);
	EXPECT_EQ(text.View(), u"\u0218\u021A");
	EXPECT_EQ(Encode(Text(u"\u0218\u65E5\U0001F600"), VTC_ISO_8859_16), "\xAA??");
}

// Line ends made while decoding agree with decoding first and rewriting the line ends after:
// random texts of ASCII, line ends, well-formed and broken sequences, at every position
// against the 8-byte words the decoder takes whole.
TEST(VTextConverters, LineEndsMadeWhileDecodingUTF8)
{
	const std::vector<std::string> pieces = { "a", "bc", "\r", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xFF", "\x80", "12345678" };
	auto reference = [](const VString& inText, UniChar inEnd) {
		std::u16string out;
		std::u16string_view text = inText.View();
		for (size_t i = 0; i < text.size(); ++i) {
			if (text[i] == u'\r' || text[i] == u'\n') {
				if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
					++i;
				out += char16_t(inEnd);
			} else {
				out += text[i];
			}
		}
		return out;
	};
	uint32_t seed = 12345;
	auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
	for (int n = 0; n < 5000; ++n) {
		std::string bytes;
		for (uint32_t count = next() % 24; count > 0; --count)
			bytes += pieces[next() % pieces.size()];
		VString plain;
		ASSERT_TRUE(VTextConverters::ConvertToString(bytes.data(), bytes.size(), VTC_UTF_8, plain));
		for (UniChar end : { UniChar('\r'), UniChar('\n') }) {
			VString made;
			ASSERT_TRUE(VTextConverters::ConvertUTF8ToString(bytes.data(), bytes.size(), end, made));
			ASSERT_EQ(std::u16string(made.View()), reference(plain, end)) << testing::PrintToString(bytes);
			ASSERT_EQ(made.GetCPointer()[made.GetLength()], 0);
		}
		VString kept;
		ASSERT_TRUE(VTextConverters::ConvertUTF8ToString(bytes.data(), bytes.size(), 0, kept));
		ASSERT_EQ(std::u16string(kept.View()), std::u16string(plain.View()));
	}
	VString empty("x");
	EXPECT_TRUE(VTextConverters::ConvertUTF8ToString(nullptr, 0, '\r', empty));
	EXPECT_TRUE(empty.IsEmpty());
}

// One-shot conversions reuse the converters of their thread: no state of a conversion, a
// cut character or a shift into another set, passes to the next one, on any thread.
TEST(VTextConverters, ReusedConvertersStartEachConversionAfresh)
{
	const VString japanese(Text(u"a\u65E5\u672Cb"));
	const std::string jis = Encode(japanese, VTC_ISO_2022_JP);
	ASSERT_NE(jis.find("\x1B$B"), std::string::npos); // shifted into JIS X 0208 and back
	auto check = [&] {
		for (int round = 0; round < 3; ++round) {
			EXPECT_EQ(Encode(japanese, VTC_ISO_2022_JP), jis);
			EXPECT_EQ(Decode(jis, VTC_ISO_2022_JP).View(), japanese.View());
			// Ends shifted into JIS X 0208 and cut inside a character.
			EXPECT_EQ(Decode(jis.substr(0, 5), VTC_ISO_2022_JP).View(), std::u16string_view(u"a\uFFFD"));
			EXPECT_EQ(Decode("ab", VTC_ISO_2022_JP).View(), std::u16string_view(u"ab"));
			EXPECT_EQ(Decode(Bytes({ 0x93 }), VTC_ShiftJIS).View(), std::u16string_view(u"\uFFFD"));
			EXPECT_EQ(Decode(Bytes({ 0x93, 0xFA, 'x' }), VTC_ShiftJIS).View(), std::u16string_view(u"\u65E5x"));
		}
	};
	check();
	std::thread other(check);
	other.join();
}

// Texts of older files name their set by the Mac script they were written in.
TEST(VTextConverters, MacScriptsGiveTheirSets)
{
	struct Case {
		sLONG script;
		CharSet charSet;
	} cases[] = {
		{ 0, VTC_MacOSAnsi }, { 1, VTC_ShiftJIS }, { 2, VTC_Big5 }, { 3, VTC_EUC_KR }, { 6, VTC_MacGreek },
		{ 7, VTC_MacCyrillic }, { 25, VTC_GB2312 }, { 29, VTC_MacCentralEurope },
		{ 4, VTC_UNKNOWN }, { 32, VTC_UNKNOWN }, { -1, VTC_UNKNOWN },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(VTextConverters::GetCharSetFromMacScript(c.script), c.charSet) << c.script;
		if (c.charSet != VTC_UNKNOWN) {
			EXPECT_TRUE(VTextConverters::IsCharSetAvailable(c.charSet)) << c.script;
		}
	}
	// Mac Greek, which the system's converters lack, against Apple's table: Ä, Γ, α, β, ψ, Ν.
	EXPECT_EQ(Decode("\x80\xA1\xE1\xE2\xE3\xC1", VTC_MacGreek).View(), u"\u00C4\u0393\u03B1\u03B2\u03C8\u039D");
	// Mac Cyrillic words both ways, a character outside the set as '?'.
	EXPECT_EQ(Decode("\x8F\xF0\xE8\xE2\xE5\xF2", VTC_MacCyrillic).View(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
	EXPECT_EQ(Encode(Text(u"\u0416\u0436\u00E9"), VTC_MacCyrillic), "\x86\xE6?");
	EXPECT_EQ(Decode("\xFF", VTC_MacCyrillic).View(), u"\u20AC");
}
