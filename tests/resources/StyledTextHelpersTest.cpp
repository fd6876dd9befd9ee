// Styled text made plain: span text and RTF read, markup that does not read kept as it is.

#include "resources/VStyledTextHelpers.h"

#include "platform/scribe/VSpanTextContent.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Checks that styled text can be reduced to plain text, that style attributes can be read and set
// over a range, and that text arrays convert element by element. The attribute tests parse markup
// into a VSpanTextContent and pass a record of pointers, where a null pointer means the attribute
// is left alone. Ranges count characters of the plain text, from the start up to but not including
// the end. This string serves both the single text test and the array test.
const VString kHalfBold(u"<span style=\"font-weight:bold\">Bold</span> and plain");

TEST(StyledTextHelpersTest, PlainTextOfSpanTextAndRTF)
{
	const struct {
		const char* fCase;
		VString fText;
		const char* fPlain;
	} cases[] = {
		{ "span text", kHalfBold, "Bold and plain" },
		{ "RTF", VString(u"{\\rtf1\\ansi {\\b Bold} plain}"), "Bold plain" },
		{ "plain text", VString(u"a < b"), "a < b" },
	};
	for (const auto& test : cases) {
		VString plain;
		ConvertSpanTextToPlainText(test.fText, plain, nullptr);
		EXPECT_EQ(plain.ToUTF8(), test.fPlain) << test.fCase;
	}
	// Markup nested deeper than the parser takes stays as it is.
	std::u16string deep;
	// The 300 unclosed tags and the "x" make 300 * 6 + 1 = 1801 characters. The result must have
	// the same length, so no tag was dropped.
	for (int i = 0; i < 300; ++i)
		deep += u"<span>";
	deep += u"x";
	VString plain;
	ConvertSpanTextToPlainText(VString(std::u16string_view(deep)), plain, nullptr);
	EXPECT_EQ(plain.GetLength(), VIndex(deep.size()));
}

// Every attribute of a record read over a range of the text.
struct ReadAll {
	VString fName;
	double fSize = 0;
	// A read answers 0 for off, 1 for on and 2 for mixed, so a -1 left over shows that the face
	// was not read.
	sLONG fBold = -1, fItalic = -1, fUnderline = -1, fStrikeout = -1;
	VColor fFore, fBack;
	// Points at the fields of this same object. A copy of a ReadAll would still point at the
	// original's fields, so each read uses its own fresh object.
	TextStyleAttributes fRecord{ &fName, &fSize, &fBold, &fItalic, &fUnderline, &fStrikeout, &fFore, &fBack };
};

TEST(StyledTextHelpersTest, AttributesOfARangeTellWhatVaries)
{
	VSpanTextContent content;
	ASSERT_TRUE(content.Read(VString(u"<span style=\"font-weight:bold;font-family:'DejaVu Serif';font-size:18pt;color:#FF0000\">Bold</span> and plain")));
	// The plain text is "Bold and plain", 14 characters. Range 2 to 8 is "ld and", partly bold,
	// which gives 2, an empty name and size -1. Unset text also gives an empty name, so the size
	// tells the two apart: -1 when mixed, 12 when nothing is set.
	const struct {
		const char* fCase;
		sLONG fStart, fEnd;
		sLONG fBold;
		const char* fName;
		double fSize;
		VColor fFore;
	} cases[] = {
		{ "the bold word", 0, 4, 1, "DejaVu Serif", 18, VColor::FromRGB(0xFF0000) },
		{ "half bold: mixed", 2, 8, 2, "", -1, kBlackColor },
		{ "the plain words: nothing set", 5, 14, 0, "", 12, kBlackColor },
		{ "a range past the end, clamped", 9, 400, 0, "", 12, kBlackColor },
	};
	for (const auto& test : cases) {
		ReadAll read;
		GetSpanTextStyleAttributes(content, read.fRecord, test.fStart, test.fEnd);
		EXPECT_EQ(read.fBold, test.fBold) << test.fCase;
		EXPECT_EQ(read.fName.ToUTF8(), test.fName) << test.fCase;
		EXPECT_EQ(read.fSize, test.fSize) << test.fCase;
		EXPECT_EQ(read.fFore, test.fFore) << test.fCase;
		EXPECT_EQ(read.fBack, kWhiteColor) << test.fCase;
		EXPECT_EQ(read.fItalic, 0) << test.fCase;
	}
	// Only what the record points at is read.
	sLONG bold = -1;
	TextStyleAttributes onlyBold;
	onlyBold.fBold = &bold;
	GetSpanTextStyleAttributes(content, onlyBold, 0, 2);
	EXPECT_EQ(bold, 1);
}

TEST(StyledTextHelpersTest, AttributesSetOnARange)
{
	VSpanTextContent content;
	ASSERT_TRUE(content.Read(VString(u"one two three")));
	// The record holds pointers, so these values need variables that live until the call is done.
	sLONG on = 1, off = 0;
	VColor blue = VColor::FromRGB(0x0000FF);
	TextStyleAttributes italicBlue;
	italicBlue.fItalic = &on;
	italicBlue.fForeColor = &blue;
	ASSERT_TRUE(SetSpanTextStyleAttributes(content, italicBlue, 4, 7));
	ReadAll two, around;
	GetSpanTextStyleAttributes(content, two.fRecord, 4, 7);
	EXPECT_EQ(two.fItalic, 1);
	EXPECT_EQ(two.fFore, blue);
	EXPECT_EQ(two.fBold, 0);
	GetSpanTextStyleAttributes(content, around.fRecord, 0, 13);
	// The range 0 to 13 covers the whole text, of which only "two" is italic, hence mixed.
	EXPECT_EQ(around.fItalic, 2);
	// A face set to 0 turns it off; an empty record or a reversed range changes nothing.
	TextStyleAttributes plain;
	plain.fItalic = &off;
	// Only the "t" of "two" is cleared; "wo" lies outside the range.
	ASSERT_TRUE(SetSpanTextStyleAttributes(content, plain, 4, 5));
	ReadAll first;
	GetSpanTextStyleAttributes(content, first.fRecord, 4, 5);
	EXPECT_EQ(first.fItalic, 0);
	// The written markup serves as a snapshot to compare after the two refused calls.
	const VString before = content.Write();
	EXPECT_FALSE(SetSpanTextStyleAttributes(content, TextStyleAttributes(), 0, 3));
	EXPECT_FALSE(SetSpanTextStyleAttributes(content, italicBlue, 5, 2));
	EXPECT_EQ(content.Write(), before);
	EXPECT_TRUE(TextStyleAttributes().IsEmpty());
	// What counts is whether a pointer is set, not its value: plain asks for italic 0 and is still
	// not empty.
	EXPECT_FALSE(plain.IsEmpty());
	EXPECT_EQ(NewTextStyleFromAttributes(italicBlue).Mask(), kDocStyleItalic | kDocStyleColor);
}

} // namespace

TEST(StyledTextHelpersTest, TextArraysMadePlainKeepTheirKind)
{
	for (const uBYTE kind : { uBYTE(lkTextArray), uBYTE(lkFixedTextArray), uBYTE(lkUnicodeTextArray) }) {
		StLanguageValue styled;
		// Only the fixed kind needs a length. 80 leaves room for the longest source text, the 52
		// characters of kHalfBold.
		ASSERT_EQ(MakeLanguageArrayValue(styled.Get(), kind, kind == lkFixedTextArray ? 80 : 0, 3), 0);
		ASSERT_EQ(SetTextArrayElement(styled.Get(), 1, kHalfBold), 0);
		ASSERT_EQ(SetTextArrayElement(styled.Get(), 2, VString(u"{\\rtf1\\ansi {\\b Bold} plain}")), 0);
		ASSERT_EQ(SetTextArrayElement(styled.Get(), 3, VString(u"a < b")), 0);
		StLanguageValue plain;
		ASSERT_TRUE(ConvertTextArrayToPlainText(styled.Get(), plain.Get(), nullptr)) << int(kind);
		EXPECT_EQ(plain.Get().fKind, kind);
		ASSERT_EQ(GetLanguageArraySize(plain.Get()), 3);
		// Element 0 exists beside the three that the size counts. It was never set, so it must
		// come out empty.
		const char* expected[] = { "", "Bold and plain", "Bold plain", "a < b" };
		for (int32_t index = 0; index <= 3; ++index) {
			VString text;
			ASSERT_EQ(GetTextArrayElement(plain.Get(), index, text), 0);
			EXPECT_EQ(text.ToUTF8(), expected[index]) << int(kind) << " " << index;
		}
		VString source;
		ASSERT_EQ(GetTextArrayElement(styled.Get(), 1, source), 0);
		EXPECT_EQ(source, kHalfBold) << "the source array is left as it was";
	}
	// Any other value is copied as it is.
	StLanguageValue numbers;
	ASSERT_EQ(MakeLanguageArrayValue(numbers.Get(), lkLongArray, 0, 2), 0);
	StLanguageValue copy;
	ASSERT_TRUE(ConvertTextArrayToPlainText(numbers.Get(), copy.Get(), nullptr));
	EXPECT_EQ(copy.Get().fKind, uBYTE(lkLongArray));
	EXPECT_EQ(GetLanguageArraySize(copy.Get()), 2);
}
