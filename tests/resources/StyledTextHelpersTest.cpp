// Styled text made plain (RTF first read, markup that does not read kept as it is, text
// arrays element by element) and its character styles read and set over a range.

#include "platform/scribe/VDocRTF.h"
#include "resources/VStyledTextHelpers.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

const VString kHalfBold(u"<span style=\"font-weight:bold\">Bold</span> and plain");

struct Read {
	VString fName;
	double fSize = -1;
	sLONG fBold = -1, fItalic = -1, fUnderline = -1, fStrikeout = -1;
	VColor fFore = kTransparentColor, fBack = kTransparentColor;
	TextStyleAttributes Record() { return { &fName, &fSize, &fBold, &fItalic, &fUnderline, &fStrikeout, &fFore, &fBack }; }
};

Read ReadRange(const VString& inText, sLONG inStart, sLONG inEnd)
{
	Read read;
	TextStyleAttributes record = read.Record();
	GetSpanTextStyleAttributes(inText, record, inStart, inEnd);
	return read;
}

TEST(StyledTextHelpersTest, RangesReadOnMixedAndOff)
{
	const struct {
		const char* fCase;
		VString fText;
		sLONG fStart, fEnd;
		sLONG fBold;
	} cases[] = {
		{ "the bold word", kHalfBold, 0, 4, kTextStyleOn },
		{ "across both", kHalfBold, 2, 8, kTextStyleMixed },
		{ "the plain words", kHalfBold, 5, 14, kTextStyleOff },
		{ "an end past the text, clamped", kHalfBold, 0, 1000, kTextStyleMixed },
		{ "a negative start, clamped", kHalfBold, -5, 3, kTextStyleOn },
		{ "RTF read first", VString(u"{\\rtf1\\ansi {\\b Bold} plain}"), 0, 3, kTextStyleOn },
		{ "no styles at all", VString(u"just text"), 0, 4, kTextStyleOff },
	};
	for (const auto& test : cases) {
		const Read read = ReadRange(test.fText, test.fStart, test.fEnd);
		EXPECT_EQ(read.fBold, test.fBold) << test.fCase;
		EXPECT_EQ(read.fItalic, kTextStyleOff) << test.fCase;
		EXPECT_EQ(read.fStrikeout, kTextStyleOff) << test.fCase;
	}
	// Colours not given: opaque black on opaque white.
	const Read plain = ReadRange(kHalfBold, 5, 8);
	EXPECT_EQ(plain.fFore, kBlackColor);
	EXPECT_EQ(plain.fBack, kWhiteColor);
	const Read coloured = ReadRange(VString(u"<span style=\"color:#ff0000;font-family:DejaVu Serif;font-size:18pt\">Red</span>"), 0, 3);
	EXPECT_EQ(coloured.fFore, VColor::FromRGB(0xFF0000));
	EXPECT_EQ(coloured.fName.ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(coloured.fSize, 18);
}

TEST(StyledTextHelpersTest, SettingARangeKeepsWhatTheRecordLeavesOut)
{
	// Italic on "and": the bold word keeps its bold, the rest of the text stays plain.
	VString text = kHalfBold;
	sLONG italic = kTextStyleOn;
	TextStyleAttributes record;
	record.fItalic = &italic;
	SetSpanTextStyleAttributes(text, record, 5, 8);
	EXPECT_EQ(ReadRange(text, 5, 8).fItalic, kTextStyleOn);
	EXPECT_EQ(ReadRange(text, 5, 8).fBold, kTextStyleOff);
	EXPECT_EQ(ReadRange(text, 0, 4).fBold, kTextStyleOn);
	EXPECT_EQ(ReadRange(text, 0, 4).fItalic, kTextStyleOff);
	EXPECT_EQ(ReadRange(text, 9, 14).fItalic, kTextStyleOff);

	// Mixed, as read from a range, changes nothing; on and off do.
	VString again = kHalfBold;
	sLONG bold = kTextStyleMixed;
	record = {};
	record.fBold = &bold;
	SetSpanTextStyleAttributes(again, record, 0, 14);
	EXPECT_EQ(ReadRange(again, 0, 14).fBold, kTextStyleMixed);
	bold = kTextStyleOff;
	SetSpanTextStyleAttributes(again, record, 0, 14);
	EXPECT_EQ(ReadRange(again, 0, 14).fBold, kTextStyleOff);

	// An end before the start leaves the text; RTF becomes span text all the same.
	VString rtf(u"{\\rtf1\\ansi {\\b Bold} plain}");
	bold = kTextStyleOn;
	SetSpanTextStyleAttributes(rtf, record, 4, 2);
	EXPECT_FALSE(VDocRTF::IsRTF(rtf));
	EXPECT_EQ(ReadRange(rtf, 5, 9).fBold, kTextStyleOff);
	// A colour set on a text without styles.
	VString bare(u"abc");
	VColor blue = VColor::FromRGB(0x0000FF);
	record = {};
	record.fForeColor = &blue;
	SetSpanTextStyleAttributes(bare, record, 1, 2);
	EXPECT_EQ(ReadRange(bare, 1, 2).fFore, blue);
	EXPECT_EQ(ReadRange(bare, 0, 1).fFore, kBlackColor);
}

TEST(StyledTextHelpersTest, StylesFromARecordTakeOnlyItsAttributes)
{
	VString name("DejaVu Serif");
	sLONG underline = kTextStyleOn, strike = kTextStyleMixed;
	TextStyleAttributes record;
	record.fFontName = &name;
	record.fUnderline = &underline;
	record.fStrikeout = &strike;
	EXPECT_FALSE(record.IsEmpty());
	EXPECT_TRUE(TextStyleAttributes().IsEmpty());
	const VDocCharacterStyle style = NewTextStyleFromAttributes(record);
	EXPECT_EQ(style.Mask(), kDocStyleFontName | kDocStyleUnderline);
	EXPECT_EQ(style.fFontName->ToUTF8(), "DejaVu Serif");
	EXPECT_TRUE(*style.fUnderline);
	// Read back with the mixed bits.
	sLONG bold = -1, italic = -1;
	TextStyleAttributes out;
	out.fBold = &bold;
	out.fItalic = &italic;
	VDocCharacterStyle both;
	both.fBold = true;
	ReadTextStyleAttributes(out, both, kDocStyleItalic);
	EXPECT_EQ(bold, kTextStyleOn);
	EXPECT_EQ(italic, kTextStyleMixed);
}

TEST(StyledTextHelpersTest, PlainTextOfSpanTextRTFAndArrays)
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
	for (int i = 0; i < 300; ++i)
		deep += u"<span>";
	deep += u"x";
	VString plain;
	ConvertSpanTextToPlainText(VString(std::u16string_view(deep)), plain, nullptr);
	EXPECT_EQ(plain.GetLength(), VIndex(deep.size()));

	for (const uBYTE kind : { uBYTE(lkUnicodeTextArray), uBYTE(lkTextArray), uBYTE(lkFixedTextArray) }) {
		StLanguageValue styled, made;
		ASSERT_EQ(MakeLanguageArrayValue(*styled, kind, kind == lkFixedTextArray ? 80 : 0, 2), kLvOK);
		ASSERT_EQ(SetTextArrayElement(*styled, 1, kHalfBold), kLvOK);
		ASSERT_EQ(SetTextArrayElement(*styled, 2, VString(u"<b>x</b>y")), kLvOK);
		SetArrayCurrentElement(*styled, 2);
		ASSERT_EQ(ConvertTextArrayToPlainText(*styled, *made, nullptr), kLvOK) << int(kind);
		EXPECT_EQ(made->fKind, kind);
		EXPECT_EQ(GetLanguageArraySize(*made), 2);
		EXPECT_EQ(GetArrayCurrentElement(*made), 2);
		VString element;
		ASSERT_EQ(GetTextArrayElement(*made, 1, element), kLvOK);
		EXPECT_EQ(element.ToUTF8(), "Bold and plain") << int(kind);
		ASSERT_EQ(GetTextArrayElement(*made, 2, element), kLvOK);
		EXPECT_EQ(element.ToUTF8(), "xy") << int(kind);
		// The source array is left as it was.
		ASSERT_EQ(GetTextArrayElement(*styled, 2, element), kLvOK);
		EXPECT_EQ(element.ToUTF8(), "<b>x</b>y");
	}
	// Anything else is copied.
	StLanguageValue text, copied;
	SetLanguageValueFromString(VString(u"<b>kept</b>"), *text);
	ASSERT_EQ(ConvertTextArrayToPlainText(*text, *copied, nullptr), kLvOK);
	EXPECT_EQ(copied->fKind, text->fKind);
	EXPECT_FALSE(LanguageValuesShareStorage(*text, *copied)) << "a copy of its own";
}

} // namespace
