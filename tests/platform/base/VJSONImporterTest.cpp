/*
 * Checks the JSON text reader and writer against each other and against fixed texts. ParseBoth
 * runs a text through the importer as UTF-8 and as UTF-16 and demands the same answer, and Write
 * gives the text of a value, so many tests go from text to value and back. Fixed tables cover
 * escapes, numbers and the exact place of errors, while generated texts cover number rounding and
 * damaged input. The later tests turn to the writer's layout, loops and depth, native objects that
 * render themselves, the error context and files.
 */
#include "platform/base/VCompareOptions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

// With no options undefined is written as such, so a value read from text can give that very text
// back. Dates and undefined elements change only under the options passed in.
std::string Write(const VJSONValue& inValue, sLONG inOptions = 0)
{
	VString s;
	VJSONWriter writer(inOptions);
	EXPECT_EQ(writer.StringifyValue(inValue, s), VE_OK);
	return s.ToUTF8();
}

// Parses the text both as UTF-8 bytes and as UTF-16, which must agree.
VError ParseBoth(std::string_view inText, VJSONValue& outValue, sLONG inOptions = 0, VJSONImporter* outImporter = nullptr)
{
	VJSONImporter utf8(inText, inOptions);
	VError err8 = utf8.Parse(outValue);
	VJSONValue v16;
	VJSONImporter utf16(VString(inText), inOptions);
	VError err16 = utf16.Parse(v16);
	EXPECT_EQ(err8, err16) << inText;
	// On success the two values must match; on failure the two places must. They can agree on the
	// column because it counts characters, not the bytes of one encoding.
	if (err8 == VE_OK && err16 == VE_OK) {
		VCompareOptions options;
		options.SetDiacritical(true);
		EXPECT_TRUE(outValue.DeepEqualTo(v16, options)) << inText;
	} else {
		EXPECT_EQ(utf8.GetErrorLine(), utf16.GetErrorLine()) << inText;
		EXPECT_EQ(utf8.GetErrorColumn(), utf16.GetErrorColumn()) << inText;
	}
	// Hands out the importer of the UTF-8 run, so the caller can ask it for the error's line,
	// column and message.
	if (outImporter)
		*outImporter = utf8;
	return err8;
}

} // namespace

TEST(VJSONImporter, TextToValuesToTextKeepsOrderDatesAndUndefined)
{
	// Spelled as the writer spells it, with no spaces and the number as -1.5e-7, because the test
	// compares the written text with this one character by character.
	const char* text = R"({"zeta":1,"alpha":"two","mid":[true,false,null,undefined,-1.5e-7],"when":"2020-01-31T10:05:07.009Z","nested":{"b":{},"a":[]},"gone":undefined})";
	VJSONValue v;
	ASSERT_EQ(ParseBoth(text, v, JSON_IMPORT_DATES), VE_OK);
	VJSONObject* o = v.GetObject();
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->GetNameAt(0), VString("zeta"));
	EXPECT_EQ(o->GetNameAt(5), VString("gone"));
	EXPECT_TRUE(o->GetProperty("when").IsDate());
	EXPECT_EQ(o->GetProperty("when").GetDateMilliseconds(), VJSONValue::DateFromYMD(2020, 1, 31, 10, 5, 7, 9));
	EXPECT_TRUE(o->GetProperty("mid").GetArray()->GetNth(3).IsUndefined());
	// A property set to undefined still exists: the name is kept at index 5 and HasProperty is
	// true.
	EXPECT_TRUE(o->HasProperty("gone"));
	// Written back: same text.
	EXPECT_EQ(Write(v), text);
	// Standard JSON leaves undefined properties out and writes undefined elements as null.
	EXPECT_EQ(Write(v, JSON_WRITER_STANDARD), R"({"zeta":1,"alpha":"two","mid":[true,false,null,null,-1.5e-7],"when":"2020-01-31T10:05:07.009Z","nested":{"b":{},"a":[]}})");
	// Without the date option a date text stays a string.
	VJSONValue plain;
	ASSERT_EQ(ParseBoth(text, plain), VE_OK);
	EXPECT_TRUE(plain.GetObject()->GetProperty("when").IsString());
}

TEST(VJSONImporter, StringsEscapesAndUnicode)
{
	// Raw literals pass their backslashes on to the JSON reader, while the row with \xF0 holds
	// real UTF-8 bytes. In the last row the high surrogate is followed by an escape that is no low
	// surrogate, so it becomes U+FFFD and the A after it is kept.
	struct Case {
		const char* json;
		std::u16string expected;
	} cases[] = {
		{ R"("")", u"" },
		{ R"("a\"b\\c\/d\b\f\n\r\t")", u"a\"b\\c/d\b\f\n\r\t" },
		{ R"("\u00e9\u20AC")", u"é€" },
		{ R"("\ud83d\ude00")", u"\U0001F600" },
		{ "\"\xF0\x9F\x98\x80 \xC3\xA9\"", u"\U0001F600 é" },
		{ R"("\ud83d")", u"\uFFFD" }, // an unpaired surrogate cannot be held
		{ R"("\ude00x")", u"\uFFFDx" },
		{ R"("\ud83d\u0041")", u"\uFFFDA" },
	};
	for (const Case& c : cases) {
		VJSONValue v;
		ASSERT_EQ(ParseBoth(c.json, v), VE_OK) << c.json;
		ASSERT_TRUE(v.IsString());
		// Compares UTF-16 units directly, with no collation rule that could treat different
		// characters as equal.
		EXPECT_EQ(std::u16string(v.GetStringView()), c.expected) << c.json;
	}
	// Written and read back unchanged, control characters included.
	VString all;
	// Starts at 1, so it takes in the control characters, the quote, the backslash and 0x7F.
	for (UniChar ch = 1; ch < 0x80; ++ch)
		all.AppendUniChar(ch);
	all.AppendString(VString(u"\U0001F600é"));
	VString text;
	EXPECT_EQ(VJSONWriter().StringifyValue(VJSONValue(all), text), VE_OK);
	VJSONValue back;
	ASSERT_EQ(VJSONImporter::ParseString(text, back), VE_OK);
	EXPECT_EQ(back.GetString(), all);
}

TEST(VJSONImporter, Numbers)
{
	struct Case {
		const char* json;
		double expected;
	} cases[] = {
		{ "0", 0 },
		{ "-0", -0.0 },
		{ "12345678901234567890", 12345678901234567890.0 },
		{ "1.5e3", 1500 },
		{ "-2.25E-2", -0.0225 },
		{ "1e-400", 0 }, // too small: rounds to zero
		{ "0.1", 0.1 },
	};
	for (const Case& c : cases) {
		VJSONValue v;
		ASSERT_EQ(ParseBoth(c.json, v), VE_OK) << c.json;
		// This comparison treats -0 and 0 as equal; the bit comparison in the next test tells them
		// apart. The twenty-digit number is beyond 2^53 and must round to the same double as the
		// C++ literal.
		EXPECT_EQ(v.GetNumber(), c.expected) << c.json;
		// The written number reads back exactly.
		VJSONValue back;
		ASSERT_EQ(VJSONImporter::ParseUTF8(Write(v), back), VE_OK);
		EXPECT_EQ(back.GetNumber(), v.GetNumber());
	}
}

// Every number reads to the double the C library reads, sign of zero included: short ones (read
// from their digits), and those with more digits, more decimals or an exponent, at the edges
// between them and at random, in arrays and as object members.
TEST(VJSONImporter, NumbersReadToTheNearestDouble)
{
	// 9007199254740993 is 2^53 + 1, halfway between two doubles, and reads as 9007199254740992.
	// The runs of 15 and 16 nines lie on both sides of the length up to which any whole number
	// fits a double exactly. 5e-324 and 1.7976931348623157e308 are the smallest and largest
	// positive finite values.
	std::vector<std::string> texts = { "0", "-0", "0.0", "-0.000", "7", "-7.5", "999999999999999", "-999999999999999", "9999999999999999",
		"9007199254740993", "123456789012345.6", "12345678901234.56", "0.1", "0.3", "2.675", "0.000000000000001", "0.0000000000000001",
		"1.2345678901234567890123", "0.1234567890123456789012", "5e-324", "1.7976931348623157e308", "4.35", "1e22", "1E+2", "100", "10.00" };
	// A fixed seed: mt19937 gives the same sequence everywhere, so a failing text comes back on
	// the next run.
	std::mt19937 random(64);
	for (int i = 0; i < 4000; ++i) {
		std::string text = random() % 4 == 0 ? "-" : "";
		const int digits = 1 + int(random() % 18);
		// Ranges from 0 to digits. Both ends mean a whole number: 0 is ruled out by d > 0 below,
		// and digits is a position the loop does not reach.
		const int point = int(random() % unsigned(digits + 1));
		for (int d = 0; d < digits; ++d) {
			if (d == point && d > 0)
				text += '.';
			// JSON allows no leading zero before another digit, so the first digit is 1 to 9
			// unless it stands alone or the point follows it. With three digits, point 1 may give
			// 0.47, while point 2 gives something like 47.0.
			text += char('0' + (d == 0 && digits > 1 && point != 1 ? 1 + random() % 9 : random() % 10));
		}
		// One text in eight gets an exponent from -20 to 19.
		if (random() % 8 == 0)
			text += "e" + std::to_string(int(random() % 40) - 20);
		texts.push_back(text);
	}
	// Comparing the bits is stricter than ==, which holds for 0.0 and -0.0; those two differ in
	// the top bit.
	const auto bits = [](double inValue) {
		uint64_t b;
		std::memcpy(&b, &inValue, sizeof b);
		return b;
	};
	for (const std::string& text : texts) {
		const double expected = std::strtod(text.c_str(), nullptr);
		VJSONValue v;
		// Read once before ']' and once before '}', as an element and as a member, since the
		// character after a number is what ends it.
		ASSERT_EQ(ParseBoth("[" + text + "]", v), VE_OK) << text;
		ASSERT_EQ(bits(v.GetArray()->GetNth(0).GetNumber()), bits(expected)) << text;
		ASSERT_EQ(ParseBoth("{\"n\":" + text + "}", v), VE_OK) << text;
		ASSERT_EQ(bits(v.GetObject()->GetProperty("n").GetNumber()), bits(expected)) << text;
	}
}

// Names read from object to object: the same ones at the same places, others at those places,
// a name spelled with an escape, the empty name, names of the same length and ends, a long one,
// objects nested at a place and many members; each name read is the text's own.
TEST(VJSONImporter, NamesOfObjectsSideBySideAreEachTheirOwn)
{
	const std::string longName(80, 'n');
	// The first two objects repeat their names in place and the third swaps them. The last two
	// have fourteen members: they agree on m0 and m1, then the second runs backwards from m13, so
	// a name guessed from its place in the previous object would be wrong there.
	const std::string text = "[{\"id\":1,\"city\":\"a\"},{\"id\":2,\"city\":\"b\"},{\"city\":3,\"id\":4},{\"i\\u0064\":5,\"\":6},"
							 "{\"\":7,\"ab\":8},{\"ab\":9,\"aab\":10,\"ACb\":11},{\"" + longName + "\":12,\"id\":{\"id\":13,\"x\":{\"city\":14}}},"
							 "{\"m0\":0,\"m1\":1,\"m2\":2,\"m3\":3,\"m4\":4,\"m5\":5,\"m6\":6,\"m7\":7,\"m8\":8,\"m9\":9,\"m10\":10,\"m11\":11,\"m12\":12,\"m13\":13},"
							 "{\"m0\":0,\"m1\":1,\"m13\":2,\"m12\":3,\"m11\":4,\"m10\":5,\"m9\":6,\"m8\":7,\"m7\":8,\"m6\":9,\"m5\":10,\"m4\":11,\"m3\":12,\"m2\":13}]";
	std::string expected = text;
	expected.replace(expected.find("i\\u0064"), 7, "id");
	VJSONValue v;
	ASSERT_EQ(ParseBoth(text, v), VE_OK);
	EXPECT_EQ(Write(v), expected);
	const VJSONObject* nested = v.GetArray()->GetNth(6).GetObject();
	ASSERT_NE(nested, nullptr);
	EXPECT_EQ(nested->GetNameAt(0).ToUTF8(), longName);
	EXPECT_EQ(nested->GetProperty("id").GetObject()->GetPropertyWithPath("x.city").GetNumber(), 14);
}

TEST(VJSONImporter, MalformedInputGivesAnErrorWithItsPlace)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// Lines and columns start at 1. Input that ends early is reported one past its last character,
	// so "[1,2" gives column 5, but an open string is reported at its opening quote. In "{\n
	// \"a\": tru\n}" the newline at column 11 is what breaks the word, hence a syntax error, while
	// "nul" simply ends. A number too large for a double, 1e999, is reported where it starts.
	struct Case {
		const char* json;
		VError error;
		sLONG line;
		sLONG column;
	} cases[] = {
		{ "", VE_JSON_UNEXPECTED_END, 1, 1 },
		{ "   \n  ", VE_JSON_UNEXPECTED_END, 2, 3 },
		{ "{", VE_JSON_UNEXPECTED_END, 1, 2 },
		{ "[1,2", VE_JSON_UNEXPECTED_END, 1, 5 },
		{ "[1,2,]", VE_JSON_SYNTAX_ERROR, 1, 6 },
		{ "{\"a\":1,}", VE_JSON_SYNTAX_ERROR, 1, 8 },
		{ "{\"a\" 1}", VE_JSON_SYNTAX_ERROR, 1, 6 },
		{ "{a:1}", VE_JSON_SYNTAX_ERROR, 1, 2 },
		{ "{\"a\":1 \"b\":2}", VE_JSON_SYNTAX_ERROR, 1, 8 },
		{ "[1]\n  x", VE_JSON_SYNTAX_ERROR, 2, 3 },
		{ "{\n  \"a\": tru\n}", VE_JSON_SYNTAX_ERROR, 2, 11 },
		{ "nul", VE_JSON_UNEXPECTED_END, 1, 4 },
		{ "NaN", VE_JSON_SYNTAX_ERROR, 1, 1 },
		{ "01", VE_JSON_SYNTAX_ERROR, 1, 2 },
		{ "1.", VE_JSON_UNEXPECTED_END, 1, 3 },
		{ "-", VE_JSON_UNEXPECTED_END, 1, 2 },
		{ "1e+", VE_JSON_UNEXPECTED_END, 1, 4 },
		{ "+1", VE_JSON_SYNTAX_ERROR, 1, 1 },
		{ "1e999", VE_JSON_SYNTAX_ERROR, 1, 1 },
		{ "\"abc", VE_JSON_UNEXPECTED_END, 1, 1 },
		{ "\"a\nb\"", VE_JSON_SYNTAX_ERROR, 1, 3 },
		{ "\"\\x\"", VE_JSON_SYNTAX_ERROR, 1, 3 },
		{ "\"\\u12\"", VE_JSON_SYNTAX_ERROR, 1, 6 },
		{ "\"\\u12", VE_JSON_UNEXPECTED_END, 1, 6 },
		{ "\"é\" x", VE_JSON_SYNTAX_ERROR, 1, 5 }, // columns count characters, not bytes
		{ "// comment\n1", VE_JSON_SYNTAX_ERROR, 1, 1 }, // comments only with the option
		{ "\xEF\xBB\xBF"
		  "1",
			VE_JSON_SYNTAX_ERROR, 1, 1 }, // a byte order mark only with the option
		{ "'a'", VE_JSON_SYNTAX_ERROR, 1, 1 },
		{ "[1}", VE_JSON_SYNTAX_ERROR, 1, 3 },
		{ "{\"a\":1]", VE_JSON_SYNTAX_ERROR, 1, 7 },
	};
	for (const Case& c : cases) {
		VJSONValue v(1.0);
		// Only a placeholder that ParseBoth overwrites with its own importer. The braces matter:
		// with parentheses, VJSONImporter importer(VString()) would declare a function.
		VJSONImporter importer{ VString() };
		EXPECT_EQ(ParseBoth(c.json, v, 0, &importer), c.error) << c.json;
		EXPECT_TRUE(v.IsUndefined()) << c.json;
		EXPECT_EQ(importer.GetErrorLine(), c.line) << c.json;
		EXPECT_EQ(importer.GetErrorColumn(), c.column) << c.json;
		EXPECT_FALSE(importer.GetErrorMessage().IsEmpty());
	}
	// The message names the place.
	VJSONImporter importer("{\n  \"a\": tru\n}");
	VJSONValue v;
	(void)importer.Parse(v); // fails: the message is what is checked
	// rfind with position 0 looks only at the start of the text, so this asks whether the message
	// begins with the place.
	EXPECT_EQ(importer.GetErrorMessage().ToUTF8().rfind("line 2, column 11: ", 0), 0u) << importer.GetErrorMessage().ToUTF8();
}

TEST(VJSONImporter, InvalidUTF8IsRefused)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// Uses the UTF-8 entry point alone: turning these bytes into a VString would put replacement
	// characters in their place, and the UTF-16 reader would see nothing wrong.
	const char* cases[] = {
		"\"\xC3\"", // truncated sequence
		"\"\xC0\xAF\"", // overlong
		"\"\xED\xA0\x80\"", // encoded surrogate
		"\"\xF4\x90\x80\x80\"", // past U+10FFFF
		"\"\x80\"", // stray continuation byte
		"\"\xFF\"",
	};
	for (const char* c : cases) {
		VJSONValue v;
		EXPECT_EQ(VJSONImporter::ParseUTF8(c, v), VE_JSON_INVALID_UTF8);
	}
}

TEST(VJSONImporter, EveryTruncationFailsCleanly)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	// The outermost value is an object, so no shorter prefix is complete; a bare number would not
	// do, since 12 is a valid start of 123. The text is pure ASCII, so a cut cannot split a
	// character, which would make the two readings of ParseBoth differ.
	const std::string text = R"({"a":[1,-2.5e3,true,false,null,undefined,"s\u00e9\n"],"b":{"c":{}},"d":"x"})";
	VJSONValue full;
	ASSERT_EQ(VJSONImporter::ParseUTF8(text, full), VE_OK);
	for (size_t n = 0; n < text.size(); ++n) {
		VJSONValue v;
		VError err = ParseBoth(std::string_view(text).substr(0, n), v);
		EXPECT_NE(err, VE_OK) << n;
		EXPECT_TRUE(v.IsUndefined());
	}
}

TEST(VJSONImporter, MutatedTextNeverCrashesAndWhatParsesRoundTrips)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	const std::string text = R"({"a":[1,-2.5e3,true,false,null,undefined,"s\u00e9\n\ud83d\ude00"],"b":{"c":{"d":[[],{}]}},"Ã©":"â¬"})";
	// Mostly characters that mean something in JSON, to hit the grammar often, plus bytes that
	// make or break UTF-8 sequences. sizeof counts the closing zero, hence the - 1 where it is
	// used.
	const char alphabet[] = "{}[]\",:0123456789.eE+-\\untrfals \n\xC3\xA9\x80\xFF";
	uLONG seed = 12345;
	// A small linear congruential generator with a fixed start, so the rounds are repeatable. It
	// returns bits 16 to 30, a number from 0 to 32767, because the low bits of such a generator
	// repeat after short periods.
	auto next = [&seed]() {
		seed = seed * 1103515245 + 12345;
		return (seed >> 16) & 0x7FFF;
	};
	VCompareOptions exact;
	exact.SetDiacritical(true);
	int parsed = 0;
	for (int round = 0; round < 3000; ++round) {
		std::string mutated = text;
		// One to three edits in a round: replace a character, erase one to four, or insert one.
		// erase stops at the end of the text by itself.
		for (uLONG edits = 1 + next() % 3; edits > 0; --edits) {
			size_t at = next() % mutated.size();
			switch (next() % 3) {
				case 0: mutated[at] = alphabet[next() % (sizeof(alphabet) - 1)]; break;
				case 1: mutated.erase(at, 1 + next() % 4); break;
				case 2: mutated.insert(at, 1, alphabet[next() % (sizeof(alphabet) - 1)]); break;
			}
			// The next edit takes a remainder by the size, which must not be zero.
			if (mutated.empty())
				mutated = "x";
		}
		VJSONValue v;
		VError err = VJSONImporter::ParseUTF8(mutated, v);
		if (err == VE_JSON_INVALID_UTF8)
			continue; // as UTF-16 the bad bytes would be replacement characters: no comparison
		VJSONValue v16;
		// Both readers have to agree on the error code too, not just on success or failure.
		EXPECT_EQ(VJSONImporter::ParseString(VString(mutated), v16), err) << mutated;
		if (err != VE_OK)
			continue;
		EXPECT_TRUE(v.DeepEqualTo(v16, exact)) << mutated;
		++parsed;
		// Whatever was accepted is written and read back to an equal value.
		VJSONValue back;
		ASSERT_EQ(VJSONImporter::ParseUTF8(Write(v), back), VE_OK) << mutated;
		EXPECT_TRUE(v.DeepEqualTo(back, exact)) << mutated;
	}
	// If no mutated text were accepted, the round trip above would not have been tested at all.
	EXPECT_GT(parsed, 0);
}

TEST(VJSONImporter, DeepNestingIsRefused)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	for (const char* pair : { "[]", "{}" }) {
		// The limit itself is still accepted and one more is refused. 100000 levels must be
		// stopped by the depth count, not by running out of stack.
		for (size_t depth : { size_t(kJSONMaxDepth), size_t(kJSONMaxDepth) + 1, size_t(100000) }) {
			std::string text;
			for (size_t i = 0; i < depth; ++i)
				text += pair[0] == '[' ? "[" : "{\"k\":";
			// The innermost value, needed because "{\"k\":" has to be followed by one. It adds no
			// level of nesting.
			text += "1";
			for (size_t i = 0; i < depth; ++i)
				text += pair[1];
			VJSONValue v;
			VError err = VJSONImporter::ParseUTF8(text, v);
			if (depth <= size_t(kJSONMaxDepth))
				EXPECT_EQ(err, VE_OK) << depth;
			else
				EXPECT_EQ(err, VE_JSON_TOO_DEEP) << depth;
		}
	}
}

TEST(VJSONImporter, Options)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	VJSONValue v;
	EXPECT_EQ(VJSONImporter::ParseUTF8("\xEF\xBB\xBF[1]", v, JSON_IMPORT_SKIP_BOM), VE_OK);
	// U+FEFF is the same mark as the three bytes above, once the text is UTF-16.
	EXPECT_EQ(VJSONImporter::ParseString(VString(u"\uFEFF[1]"), v, JSON_IMPORT_SKIP_BOM), VE_OK);
	EXPECT_EQ(VJSONImporter::ParseUTF8("// head\n[1, /* two\n lines */ 2] // tail", v, JSON_IMPORT_ALLOW_COMMENTS), VE_OK);
	EXPECT_EQ(v.GetArray()->GetCount(), 2u);
	VJSONImporter unterminated("[1 /* open", JSON_IMPORT_ALLOW_COMMENTS);
	EXPECT_EQ(unterminated.Parse(v), VE_JSON_UNEXPECTED_END);
	EXPECT_EQ(unterminated.GetErrorColumn(), 4);
	// Dates: only whole ISO texts become dates.
	ASSERT_EQ(VJSONImporter::ParseUTF8(R"(["2020-01-01","2020-01-01T10:00:00+02:00","2020-01-01 and more","20200101"])", v, JSON_IMPORT_DATES), VE_OK);
	VJSONArray* a = v.GetArray();
	EXPECT_TRUE(a->GetNth(0).IsDate());
	// 10:00 at an offset of +02:00 is 08:00 UTC.
	EXPECT_EQ(a->GetNth(1).GetDateMilliseconds(), VJSONValue::DateFromYMD(2020, 1, 1, 8));
	EXPECT_TRUE(a->GetNth(2).IsString());
	// Eight digits without dashes are left as text.
	EXPECT_TRUE(a->GetNth(3).IsString());
}

TEST(VJSONImporter, PathsAndLines)
{
	const char* text = "{\n\t\"a\": 1,\n\t\"b\": {\n\t\t\"c\": [\n\t\t\t10,\n\t\t\t{\"d\": 2}\n\t\t]\n\t}\n}";
	VJSONImporter importer(std::string_view(text), JSON_IMPORT_TRACK_PATHS);
	VJSONValue v;
	ASSERT_EQ(importer.Parse(v), VE_OK);
	// The result is a flat object whose names are whole paths, so "b.c[0]" is one name. That is
	// why GetProperty is used below and not GetPropertyWithPath, which would take the path apart.
	VJSONObject* lines = importer.GetPathsLines().GetObject();
	ASSERT_NE(lines, nullptr);
	struct {
		const char* path;
		Real line;
	} expected[] = { { "a", 2 }, { "b", 3 }, { "b.c", 4 }, { "b.c[0]", 5 }, { "b.c[1]", 6 }, { "b.c[1].d", 6 } };
	// One entry for each member and element, containers included, and none for the outermost
	// object.
	EXPECT_EQ(lines->GetCount(), 6);
	for (const auto& e : expected)
		EXPECT_EQ(lines->GetProperty(e.path).GetNumber(), e.line) << e.path;
	EXPECT_FALSE(VJSONImporter::sNameOfThePropertyWithPathsAndLines.IsEmpty());
}

TEST(VJSONWriter, IndentedLayout)
{
	VJSONValue v;
	ASSERT_EQ(VJSONImporter::ParseUTF8(R"({"a":[1,{"b":null}],"e":{},"f":[]})", v), VE_OK);
	// Containers with content put each item on its own line with one more tab, while empty ones
	// stay on the line as {} and [].
	EXPECT_EQ(Write(v, JSON_WRITER_INDENT), "{\n\t\"a\": [\n\t\t1,\n\t\t{\n\t\t\t\"b\": null\n\t\t}\n\t],\n\t\"e\": {},\n\t\"f\": []\n}");
	// What the indented writer gives reads back equal.
	VJSONValue back;
	ASSERT_EQ(VJSONImporter::ParseUTF8(Write(v, JSON_WRITER_INDENT), back), VE_OK);
	EXPECT_TRUE(v.DeepEqualTo(back, VCompareOptions()));
}

TEST(VJSONWriter, StringsAndNumbersAsWritten)
{
	struct StringCase {
		std::u16string text;
		const char* written;
	} strings[] = {
		{ u"", R"("")" },
		{ u"plain é€", "\"plain \xC3\xA9\xE2\x82\xAC\"" },
		{ u"a\"b\\c/d", R"("a\"b\\c/d")" },
		{ u"\n\r\t\b\f", R"("\n\r\t\b\f")" },
		{ std::u16string(u"\x01\x1f x\x00", 5), R"("\u0001\u001f x\u0000")" },
		{ u"\U0001F600", "\"\xF0\x9F\x98\x80\"" },
		{ u"\xD83Dx", R"("\ud83dx")" }, // unpaired surrogates are escaped so the text stays valid
		{ u"x\xDE00", R"("x\ude00")" },
		{ u"\xDE00\xD83D", R"("\ude00\ud83d")" },
	};
	for (const StringCase& c : strings)
		EXPECT_EQ(Write(VJSONValue(VString(std::u16string_view(c.text)))), c.written) << c.written;
	// 9007199254740992 is 2^53 and 18014398509481984 is 2^54; both keep their plain digits, while
	// 1e21 goes over to the exponent form with an explicit plus sign.
	struct NumberCase {
		double number;
		const char* written;
	} numbers[] = {
		{ 0, "0" },
		{ -0.0, "-0" },
		{ 7, "7" },
		{ -42, "-42" },
		{ 9007199254740992.0, "9007199254740992" },
		{ -9007199254740992.0, "-9007199254740992" },
		{ 18014398509481984.0, "18014398509481984" },
		{ 0.5, "0.5" },
		{ 1.5e-7, "1.5e-7" },
		{ 1e21, "1e+21" },
		{ -2.5e300, "-2.5e+300" },
	};
	for (const NumberCase& c : numbers)
		EXPECT_EQ(Write(VJSONValue(c.number)), c.written) << c.written;
	// Texts whose every character is escaped grow the text six times over, in objects and
	// arrays written after one another by the same writer.
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	std::u16string controls;
	std::string expected = "[";
	for (int i = 0; i < 3000; ++i) {
		// Cycles through the codes 1 to 31. After every 1000 characters the string goes into an
		// object of its own, so the array ends up with three.
		controls += char16_t(1 + i % 31);
		if (i % 1000 == 999) {
			VRefPtr<VJSONObject> o(new VJSONObject, false);
			o->SetProperty(VString(u"k\n"), VJSONValue(VString(std::u16string_view(controls))));
			a->Push(VJSONValue(o.Get()));
			// At this point a length of 1 means only the opening bracket is there, so the first
			// object gets no comma.
			expected += expected.size() > 1 ? ",{\"k\\n\":\"" : "{\"k\\n\":\"";
			for (char16_t ch : controls) {
				// Indexed by character code: 8, 9, 10, 12 and 13 have short escapes and the others
				// fall back to hex. It holds 14 entries, hence the test ch < 14 before it is read.
				static const char* const kShort[] = { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "\\b", "\\t", "\\n", nullptr, "\\f", "\\r" };
				char hex[8];
				std::snprintf(hex, sizeof(hex), "\\u%04x", unsigned(ch));
				expected += ch < 14 && kShort[ch] ? kShort[ch] : hex;
			}
			expected += "\"}";
			controls.clear();
		}
	}
	expected += "]";
	VJSONWriter writer;
	// The second round shows that the writer keeps nothing from the first that would change its
	// output.
	for (int round = 0; round < 2; ++round) {
		VString text;
		ASSERT_EQ(writer.StringifyValue(VJSONValue(a.Get()), text), VE_OK);
		EXPECT_EQ(text.ToUTF8(), expected);
	}
	// Begins with a character already in place, since both functions add to the text and must not
	// replace it.
	std::u16string appended = u"x";
	VJSONWriter::AppendQuotedString(appended, u"\"\x01");
	VJSONWriter::AppendNumber(appended, -12.25);
	EXPECT_EQ(appended, u"x\"\\\"\\u0001\"-12.25");
}

TEST(VJSONWriter, NonFiniteNumbersAndDates)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	// JSON has no spelling for NaN or infinity, so both come out as null.
	a->Push(VJSONValue(std::numeric_limits<double>::quiet_NaN()));
	a->Push(VJSONValue(std::numeric_limits<double>::infinity()));
	// One millisecond before the start of 1970 in UTC, which tries the rounding of negative times.
	a->Push(VJSONValue::MakeDate(-1));
	EXPECT_EQ(Write(VJSONValue(a.Get())), R"([null,null,"1969-12-31T23:59:59.999Z"])");
	// Local dates carry an offset and read back to the same instant.
	VJSONValue back;
	ASSERT_EQ(VJSONImporter::ParseUTF8(Write(VJSONValue(a.Get()), JSON_WRITER_LOCAL_DATES), back, JSON_IMPORT_DATES), VE_OK);
	EXPECT_EQ(back.GetArray()->GetNth(2).GetDateMilliseconds(), -1);
}

TEST(VJSONWriter, CyclesAndDepthAreErrorsNotCrashes)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	o->SetProperty("list", VJSONValue(a.Get()));
	a->Push(VJSONValue(o.Get()));
	// Filled beforehand, so that finding it empty shows that a refused write clears the old text.
	VString text("previous");
	VJSONWriter writer;
	EXPECT_EQ(writer.StringifyObject(o.Get(), text), VE_JSON_CYCLE);
	EXPECT_TRUE(text.IsEmpty());
	// Cuts the loop between the object and the array, both for the next check and so that the two
	// can be freed.
	a->Clear();
	// The same object twice, side by side, is no cycle.
	a->Push(VJSONValue(1.0));
	VRefPtr<VJSONObject> shared(new VJSONObject, false);
	o->SetProperty("x", VJSONValue(shared.Get()));
	o->SetProperty("y", VJSONValue(shared.Get()));
	EXPECT_EQ(writer.StringifyObject(o.Get(), text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), R"({"list":[1],"x":{},"y":{}})");

	// Nesting built in memory beyond the limit.
	VRefPtr<VJSONArray> root(new VJSONArray, false);
	VRefPtr<VJSONArray> level = root;
	// Counting root this makes kJSONMaxDepth + 6 arrays, and the writer has to stop by its own
	// count because no parser was involved.
	for (int i = 0; i < kJSONMaxDepth + 5; ++i) {
		VRefPtr<VJSONArray> next(new VJSONArray, false);
		level->Push(VJSONValue(next.Get()));
		level = next;
	}
	EXPECT_EQ(writer.StringifyArray(root.Get(), text), VE_JSON_TOO_DEEP);
	// No array at all is not an error: it is written as null, over the text left by the call
	// before.
	EXPECT_EQ(writer.StringifyArray(nullptr, text), VE_OK);
	EXPECT_EQ(text, VString("null"));
}

namespace {

// Writes its object as a JSON string through the writer, the way a native object renders itself.
class RenderedImpl : public IJSONObject {
public:
	// Returns the text that takes the object's place in the output, or an error with its code in
	// outError.
	JSONImplStatus IJSON_Stringify(const VJSONObject& inObject, VJSONWriter& inWriter, VString& outText, VError& outError) const override
	{
		if (inObject.HasProperty("fail")) {
			outError = VE_INVALID_PARAMETER;
			return JSON_IMPL_ERROR;
		}
		// Calls back into the writer while it is writing.
		VJSONValue inner;
		EXPECT_EQ(VJSONImporter::ParseUTF8(R"({"rendered":true})", inner), VE_OK);
		// Uses the very writer that is in the middle of the outer object, so the inner call must
		// leave the text gathered so far untouched.
		return inWriter.StringifyValue(inner, outText) == VE_OK ? JSON_IMPL_OK : JSON_IMPL_ERROR;
	}
};

} // namespace

TEST(VJSONWriter, NativeObjectsRenderThemselves)
{
	VRefPtr<IJSONObject> impl(new RenderedImpl, false);
	VRefPtr<VJSONObject> native(new VJSONObject(impl.Get()), false);
	VRefPtr<VJSONObject> outer(new VJSONObject, false);
	outer->SetProperty("before", VJSONValue(1.0));
	outer->SetProperty("native", VJSONValue(native.Get()));
	outer->SetProperty("after", VJSONValue(2.0));
	// "before" and "after" stand around the native object to show that the output goes on properly
	// once the inner call is done.
	EXPECT_EQ(Write(VJSONValue(outer.Get())), R"({"before":1,"native":{"rendered":true},"after":2})");
	native->SetProperty("fail", VJSONValue(true));
	VString text;
	// The code set by the implementation comes out of the outer call unchanged, though the object
	// is nested.
	EXPECT_EQ(VJSONWriter().StringifyObject(outer.Get(), text), VE_INVALID_PARAMETER);
}

TEST(VJSONImporter, FailuresArePushedOnTheErrorContext)
{
	StErrorContextInstaller context(false);
	VJSONValue v;
	EXPECT_EQ(VJSONImporter::ParseUTF8("[1,\n  x]", v), VE_JSON_SYNTAX_ERROR);
	// The pushed error carries the same code as the return value, and its description starts with
	// the place, here the x on the second line after two spaces.
	VErrorBase* error = context.GetContext()->GetLast();
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->GetError(), VE_JSON_SYNTAX_ERROR);
	VString action;
	error->GetActionDescription(action);
	EXPECT_EQ(action.ToUTF8().rfind("line 2, column 3: ", 0), 0u) << action.ToUTF8();
	// Emptied first, so that the last check speaks only of the successful parse.
	context.Flush();
	EXPECT_EQ(VJSONImporter::ParseUTF8("[1]", v), VE_OK);
	EXPECT_TRUE(context.GetContext()->IsEmpty());
}

TEST(VJSONImporter, FilesReadAndWritten)
{
	// The process id keeps test processes that run at the same time out of each other's files.
	std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qz-json-" + std::to_string(::getpid()));
	std::filesystem::create_directories(dir);
	VRefPtr<VFile> filePtr = VRefPtr<VFile>::Make(VString((dir / "value.json").string()));
	const VFile& file = *filePtr;
	VJSONValue v;
	ASSERT_EQ(VJSONImporter::ParseUTF8(R"({"bounds":{"left":1,"top":2},"name":"Zoë","gone":undefined,"when":"2020-01-01T00:00:00.000Z"})", v, JSON_IMPORT_DATES), VE_OK);
	ASSERT_EQ(v.SaveToFile(file, true), VE_OK);
	// Saved as standard JSON: undefined left out, the date as text.
	std::string bytes;
	{
		std::ifstream in(dir / "value.json", std::ios::binary);
		// Reads the raw bytes, which must match exactly; the empty braces make the end iterator.
		bytes.assign(std::istreambuf_iterator<char>(in), {});
	}
	EXPECT_EQ(bytes, "{\n\t\"bounds\": {\n\t\t\"left\": 1,\n\t\t\"top\": 2\n\t},\n\t\"name\": \"Zo\xC3\xAB\",\n\t\"when\": \"2020-01-01T00:00:00.000Z\"\n}");
	VJSONValue back;
	ASSERT_EQ(back.LoadFromFile(file), VE_OK);
	EXPECT_EQ(back.GetObject()->GetPropertyWithPath("bounds.top").GetNumber(), 2);
	EXPECT_EQ(back.GetObject()->GetProperty("name").GetString(), VString("Zoë"));
	// With a byte order mark, as some editors save.
	{
		std::ofstream out(dir / "bom.json", std::ios::binary);
		// Written in a block of its own so that the stream is closed, and its bytes are in the
		// file, before it is parsed.
		out << "\xEF\xBB\xBF{\"a\":1}";
	}
	VRefPtr<VFile> bomPtr = VRefPtr<VFile>::Make(VString((dir / "bom.json").string()));
	const VFile& bom = *bomPtr;
	EXPECT_EQ(VJSONImporter::ParseFile(bom, back, JSON_IMPORT_SKIP_BOM), VE_OK);
	{
		StErrorContextInstaller quiet(false);
		EXPECT_NE(VJSONImporter::ParseFile(bom, back), VE_OK);
		EXPECT_NE(VJSONImporter::ParseFile(*VRefPtr<VFile>::Make(VString((dir / "missing.json").string())), back), VE_OK);
		// back held the value parsed just above; failed reads must not leave it standing.
		EXPECT_TRUE(back.IsUndefined());
	}
	// The writer's own file entry point, with its options.
	VJSONWriter writer(JSON_WRITER_DEFAULT);
	// Unlike SaveToFile, the writer with its default options keeps undefined, so "gone" is in the
	// file and is read back as a property that exists.
	ASSERT_EQ(writer.StringifyValueToFile(v, file), VE_OK);
	ASSERT_EQ(VJSONImporter::ParseFile(file, back), VE_OK);
	EXPECT_TRUE(back.GetObject()->GetProperty("gone").IsUndefined());
	EXPECT_TRUE(back.GetObject()->HasProperty("gone"));
	std::filesystem::remove_all(dir);
}
