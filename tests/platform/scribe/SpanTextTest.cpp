/*
 * Checks a styled paragraph and the two text forms it is exchanged in, span text and RTF. The
 * first test drives the paragraph's run list directly, and the later ones build paragraphs by
 * parsing and look at the text, at the style of single positions or at the whole run list. Round
 * trips write a paragraph, read the result into a second one and compare the runs for equality, so
 * an attribute that is lost, added or split differently fails. Positions count UTF-16 units,
 * ranges exclude their end, and a carriage return is the line break inside a paragraph.
 */
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"
#include "platform/scribe/VDocRTF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulmo::VColor;
using ulmo::VString;

namespace {

// Sets the one attribute and leaves the others without a value, which is different from setting
// them to false.
VDocCharacterStyle Bold()
{
	VDocCharacterStyle style;
	style.fBold = true;
	return style;
}

// A failed parse is recorded but does not stop the caller, which then goes on with whatever the
// paragraph holds.
VDocParagraph Parsed(const char* inSpanText, const VDocCharacterStyle* inBase = nullptr, ulmo::uLONG inMask = kDocStyleAll)
{
	VDocParagraph paragraph;
	EXPECT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString(inSpanText), paragraph, inBase, inMask));
	return paragraph;
}

// Without a base, attributes are written as they stand. With one, inWriteBase decides whether the
// base itself appears in the output.
std::string Serialized(const VDocParagraph& inParagraph, const VDocCharacterStyle* inBase = nullptr, bool inWriteBase = false)
{
	VString out;
	VDocHTMLParserSerializer::SerializeSpanText(inParagraph, out, inBase, inWriteBase);
	return out.ToUTF8();
}

} // namespace

TEST(DocParagraph, StylesApplyToExactlyTheRangeAndJoin)
{
	VDocParagraph paragraph;
	paragraph.SetText(VString("Hello world"));
	// Characters 6 to 10 are "world". The unstyled "Hello " gets no run of its own, so a single
	// run is expected.
	paragraph.ApplyStyle(6, 11, Bold());
	ASSERT_EQ(paragraph.GetRuns().size(), 1u);
	EXPECT_EQ(paragraph.GetRuns()[0].fStart, 6);
	EXPECT_EQ(paragraph.GetRuns()[0].fEnd, 11);

	// Touching runs of one style become one; a colour over part of it splits it.
	paragraph.ApplyStyle(2, 6, Bold(), kDocStyleBold);
	ASSERT_EQ(paragraph.GetRuns().size(), 1u);
	EXPECT_EQ(paragraph.GetRuns()[0].fStart, 2);
	VDocCharacterStyle red;
	red.fColor = VColor::FromRGB(0xFF0000);
	// The bold run 2..11 is cut into 2..4, 4..8 and 8..11, and only the middle one carries the
	// colour.
	paragraph.ApplyStyle(4, 8, red, kDocStyleColor);
	ASSERT_EQ(paragraph.GetRuns().size(), 3u);
	EXPECT_EQ(paragraph.GetStyleAt(5).fColor, VColor::FromRGB(0xFF0000));
	EXPECT_EQ(paragraph.GetStyleAt(5).fBold, true); // the mask kept the other attributes
	EXPECT_FALSE(paragraph.GetStyleAt(9).fColor.has_value());
	EXPECT_TRUE(paragraph.GetStyleAt(0).IsEmpty());
	EXPECT_EQ(paragraph.GetStyleAt(99).fBold, true); // past the end: the last character's

	// Clearing bold with the bold bit and no value removes it; outside ranges are clamped.
	paragraph.ApplyStyle(-5, 100, VDocCharacterStyle(), kDocStyleBold);
	for (const VDocStyleRun& run : paragraph.GetRuns())
		EXPECT_FALSE(run.fStyle.fBold.has_value());
	// The runs come back clipped to the range and counted from its start: with bold gone only the
	// red run 4..8 is left, and 5..7 of it becomes 0..2.
	std::vector<VDocStyleRun> cut = paragraph.GetRunsIn(5, 7);
	ASSERT_EQ(cut.size(), 1u);
	EXPECT_EQ(cut[0].fStart, 0);
	EXPECT_EQ(cut[0].fEnd, 2);
}

TEST(SpanText, ReadsRunsBlocksAndEntities)
{
	struct Row {
		const char* fSpanText;
		const char* fText;
	};
	// Every kind of line end becomes one carriage return. Blocks are separated by a break, but the
	// last one adds none, and the content of the head is dropped.
	for (const Row& row : std::vector<Row>{
			 { "plain", "plain" },
			 { "a &lt;b&gt; &amp; c", "a <b> & c" },
			 { "one\rtwo", "one\rtwo" },
			 { "one\r\ntwo<br/>three", "one\rtwo\rthree" },
			 { "<p>first</p><p>second</p>", "first\rsecond" },
			 { "<span style=\"color:red\">x</span>y", "xy" },
			 { "<head><title>t</title></head>body", "body" },
			 { "", "" },
		 }) {
		EXPECT_EQ(Parsed(row.fSpanText).GetText().ToUTF8(), row.fText) << row.fSpanText;
	}

	// In "Hi there you", "there" covers 3..8 and "you" 9..12, so positions 4 and 10 below lie
	// inside them. Of the font list only the first name is kept, without its quotes.
	VDocParagraph styled = Parsed("Hi <span style=\"font-family:'DejaVu Serif', serif;font-size:14pt;font-weight:bold;text-decoration:underline line-through;color:#ff0000;background-color:rgb(0,255,0)\">there</span> <b><i>you</i></b>");
	EXPECT_EQ(styled.GetText().ToUTF8(), "Hi there you");
	VDocCharacterStyle there = styled.GetStyleAt(4);
	EXPECT_EQ(there.fFontName, VString("DejaVu Serif"));
	EXPECT_EQ(there.fFontSize, 14.0);
	EXPECT_EQ(there.fBold, true);
	EXPECT_EQ(there.fUnderline, true);
	EXPECT_EQ(there.fStrikeout, true);
	EXPECT_EQ(there.fColor, VColor::FromRGB(0xFF0000));
	EXPECT_EQ(there.fBackColor, VColor::FromRGB(0x00FF00));
	VDocCharacterStyle you = styled.GetStyleAt(10);
	EXPECT_EQ(you.fBold, true);
	EXPECT_EQ(you.fItalic, true);
	EXPECT_TRUE(styled.GetStyleAt(0).IsEmpty());

	// Bad values are skipped; the mask keeps only what it names; a base applies everywhere.
	VDocCharacterStyle odd = Parsed("<span style=\"font-size:huge;color:nocolor;font-weight:700\">x</span>").GetStyleAt(0);
	EXPECT_FALSE(odd.fFontSize.has_value());
	EXPECT_FALSE(odd.fColor.has_value());
	EXPECT_EQ(odd.fBold, true);
	// With bold masked out the style is empty, and an empty style leaves no run at all.
	EXPECT_EQ(Parsed("<b>x</b>", nullptr, kDocStyleItalic).GetRuns().size(), 0u);
	VDocCharacterStyle base;
	base.fFontSize = 10;
	VDocParagraph based = Parsed("a<b>b</b>", &base);
	EXPECT_EQ(based.GetStyleAt(0).fFontSize, 10.0);
	EXPECT_EQ(based.GetStyleAt(1).fFontSize, 10.0);
}

namespace {

// inDepth elements inside one another around "x", closed when inClosed.
std::string Nested(const char* inOpen, const char* inClose, int inDepth, bool inClosed)
{
	std::string text;
	for (int i = 0; i < inDepth; ++i)
		text += inOpen;
	text += "x";
	for (int i = 0; inClosed && i < inDepth; ++i)
		text += inClose;
	return text;
}

} // namespace

TEST(SpanText, NestingPastTheDepthLimitIsRefusedWithoutRecursion)
{
	constexpr int kLimit = VDocHTMLParserSerializer::kMaxSpanTextDepth;
	const char* const kSpan = "<span style=\"font-weight:bold\">";
	const char* const kRef = "<span qz-ref-type=\"1\" qz-ref=\"[a]b\">";
	struct Row {
		std::string fSpanText;
		bool fRead;
	};
	for (const Row& row : std::vector<Row>{
			 // The innermost element has kLimit ancestors: still read.
			 { Nested(kSpan, "</span>", kLimit + 1, true), true },
			 { Nested("<i>", "</i>", kLimit + 1, false), true },
			 { Nested(kSpan, "</span>", kLimit + 2, true), false },
			 { Nested(kSpan, "</span>", 5000, true), false },
			 // Left open: the parser's errors would each copy the open elements.
			 { Nested(kSpan, "</span>", 20000, false), false },
			 // A reference reads the text of all its descendants first.
			 { std::string(kRef) + Nested("<b>", "</b>", 20000, true) + "</span>", false },
		 }) {
		VDocParagraph paragraph;
		// Text put in beforehand shows that a refusal empties the paragraph instead of leaving the
		// old content.
		paragraph.SetText(VString("before"));
		// Failures print the length only, since the longest input here runs to more than 600,000
		// characters.
		EXPECT_EQ(VDocHTMLParserSerializer::ParseSpanText(VString(row.fSpanText), paragraph), row.fRead) << row.fSpanText.size();
		EXPECT_EQ(paragraph.GetText().ToUTF8(), row.fRead ? "x" : "") << row.fSpanText.size();
		if (row.fRead)
			EXPECT_TRUE(paragraph.GetStyleAt(0).fBold == true || paragraph.GetStyleAt(0).fItalic == true);
		else
			EXPECT_TRUE(paragraph.GetRuns().empty());
	}
}

TEST(SpanText, WritesWhatItReads)
{
	VDocParagraph paragraph;
	paragraph.SetText(VString("a<b & c\rnext"));
	// Bold covers only the "b" at position 2; the "<" before it stays unstyled and must be
	// escaped.
	paragraph.ApplyStyle(2, 3, Bold());
	VDocCharacterStyle colored;
	colored.fColor = VColor::FromRGB(0x0000FF);
	// The apostrophe has to survive the quoting of a font name inside a style attribute.
	colored.fFontName = VString("It's");
	// An explicit false must come back as false and not as an absent value, or the run comparison
	// below fails.
	colored.fUnderline = false;
	colored.fStrikeout = false; // text-decoration is written whole
	// 7..11 takes in the line break and "nex", so a run that starts on a break and ends before the
	// last letter is covered too.
	paragraph.ApplyStyle(7, 11, colored);
	std::string text = Serialized(paragraph);
	// The 34 characters are 5 for the escaped "a<", 13 up to the opening quote of the attribute
	// and 16 for the declaration.
	EXPECT_EQ(text.substr(0, 34), "a&lt;<span style=\"font-weight:bold");
	VDocParagraph again;
	ASSERT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString(text.c_str()), again));
	EXPECT_EQ(again.GetText(), paragraph.GetText());
	EXPECT_EQ(again.GetRuns(), paragraph.GetRuns()) << text;

	// Relative to a base: attributes equal to the base's are left out; written with the base,
	// the whole text is wrapped in it.
	VDocCharacterStyle base = Bold();
	base.fFontSize = 12;
	VDocParagraph same;
	same.AppendText(VString("all"), base);
	EXPECT_EQ(Serialized(same, &base), "all");
	EXPECT_EQ(Serialized(same, &base, true), "<span style=\"font-size:12pt;font-weight:bold\">all</span>");
	EXPECT_EQ(VDocHTMLParserSerializer::GetPlainText(VString("<i>x</i>&amp;y")).ToUTF8(), "x&y");
}

TEST(RTF, ReadsTheRunsOfOtherWriters)
{
	const char* rtf =
		"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman Times New Roman;}}"
		"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\*\\generator Other;}{\\stylesheet{\\s0 Normal;}}"
		"\\pard\\plain\\f0\\fs24 Plain {\\b bold}{\\i\\cf1 red} caf\\'e9 \\u8364? {\\ul\\f1\\fs32 big}\\par\n"
		"{\\strike gone}\\tab x\\{y\\}\\\\{\\*\\unknown skipped}{\\pict 0102}}";
	VDocParagraph paragraph;
	ASSERT_TRUE(VDocRTF::ReadRTF(VString(rtf), paragraph));
	EXPECT_EQ(paragraph.GetText().ToUTF8(), "Plain boldred caf\xC3\xA9 \xE2\x82\xAC big\rgone\tx{y}\\");
	EXPECT_EQ(paragraph.GetStyleAt(0).fFontName, VString("Helvetica"));
	EXPECT_EQ(paragraph.GetStyleAt(0).fFontSize, 12.0);
	// Bold belongs to the group around "bold", so the text before it has no value rather than
	// false.
	EXPECT_FALSE(paragraph.GetStyleAt(0).fBold.has_value());
	EXPECT_EQ(paragraph.GetStyleAt(6).fBold, true);
	EXPECT_EQ(paragraph.GetStyleAt(10).fItalic, true);
	EXPECT_EQ(paragraph.GetStyleAt(10).fColor, VColor::FromRGB(0xFF0000));
	// Position 22 is inside "big" (21..24), and 26 below is inside "gone" (25..29).
	VDocCharacterStyle big = paragraph.GetStyleAt(22);
	EXPECT_EQ(big.fFontName, VString("Times New Roman"));
	EXPECT_EQ(big.fFontSize, 16.0);
	EXPECT_EQ(big.fUnderline, true);
	EXPECT_EQ(paragraph.GetStyleAt(26).fStrikeout, true);

	// Not RTF, and damaged RTF: nothing read, or what could be read.
	EXPECT_FALSE(VDocRTF::ReadRTF(VString("plain"), paragraph));
	EXPECT_TRUE(paragraph.GetText().IsEmpty());
	// The unclosed groups and the cut-off hex escape at the end cost nothing but themselves.
	EXPECT_TRUE(VDocRTF::ReadRTF(VString("{\\rtf1 open {\\b and\\'"), paragraph));
	EXPECT_EQ(paragraph.GetText().ToUTF8(), "open and");
	// A thousand groups opened and never closed; the letter inside the innermost one must still be
	// read.
	std::string deep = "{\\rtf1 ";
	for (int i = 0; i < 1000; ++i)
		deep += "{";
	deep += "x";
	EXPECT_TRUE(VDocRTF::ReadRTF(VString(deep.c_str()), paragraph));
	EXPECT_EQ(paragraph.GetText().ToUTF8(), "x");
}

TEST(RTF, WritesWhatItReadsAndConverts)
{
	VDocParagraph paragraph;
	// Holds what RTF has to escape: letters outside ASCII, braces, a backslash, a line break and a
	// character that takes two UTF-16 units.
	paragraph.SetText(VString("Grüße {x}\\\rline two \xF0\x9D\x84\x9E"));
	VDocCharacterStyle style;
	style.fFontName = VString("DejaVu Sans");
	style.fFontSize = 13;
	style.fBold = true;
	style.fItalic = false;
	style.fStrikeout = true;
	style.fColor = VColor::FromRGB(0x102030);
	style.fBackColor = VColor::FromRGB(0xFFFF00);
	paragraph.ApplyStyle(0, 5, style);
	VDocCharacterStyle under;
	under.fUnderline = true;
	// 11..15 is "line", the first word after the break at position 10.
	paragraph.ApplyStyle(11, 15, under);
	VString rtf;
	VDocRTF::WriteRTF(paragraph, rtf);
	ASSERT_TRUE(VDocRTF::IsRTF(rtf));
	for (char16_t c : rtf.View())
		ASSERT_LT(c, 0x80) << rtf.ToUTF8(); // written in ASCII
	VDocParagraph again;
	ASSERT_TRUE(VDocRTF::ReadRTF(rtf, again));
	EXPECT_EQ(again.GetText(), paragraph.GetText()) << rtf.ToUTF8();
	EXPECT_EQ(again.GetRuns(), paragraph.GetRuns()) << rtf.ToUTF8();

	// The conversions between the two forms keep text and runs; each leaves its own form alone.
	VString text("a <b>bold</b> c");
	ConvertSpanTextToRTF(text);
	ASSERT_TRUE(VDocRTF::IsRTF(text));
	// Converting a text that is already RTF must not wrap it a second time.
	VString back = text;
	ConvertSpanTextToRTF(back);
	EXPECT_EQ(back, text);
	ConvertRTFToSpanText(text);
	EXPECT_EQ(text.ToUTF8(), "a <span style=\"font-weight:bold\">bold</span> c");
	VString plain("not rtf");
	ConvertRTFToSpanText(plain);
	EXPECT_EQ(plain.ToUTF8(), "not rtf");
}

TEST(SpanReferences, ReadWithKindSourceAndValueAndWrittenBackAsTheyCame)
{
	const char* texts[] = {
		"a <span qz-ref-type=\"0\" qz-ref=\"1+2\">3</span> b",
		"<span style=\"font-weight:bold\" qz-ref-type=\"0\" qz-ref=\"text_length(&quot;a&amp;b&quot;)\">3</span>",
		"<span qz-ref-type=\"1\" qz-ref=\"https://example.org/?a=1&amp;b=2\">site</span>x",
		"<span qz-ref-type=\"0\" qz-ref=\"x\">1</span><span qz-ref-type=\"0\" qz-ref=\"x\">1</span>",
	};
	for (const char* text : texts) {
		VDocParagraph paragraph = Parsed(text);
		// The comparison is by exact text, so attribute order and the escaping of quotes and
		// ampersands count as well.
		EXPECT_EQ(Serialized(paragraph), text);
	}
	VDocParagraph paragraph = Parsed(texts[1]);
	ASSERT_EQ(paragraph.GetRuns().size(), 1u);
	const auto& reference = paragraph.GetRuns()[0].fStyle.fSpanRef;
	ASSERT_TRUE(reference);
	EXPECT_EQ(reference->GetKind(), ulmo::kSpanTextRef_Expression);
	// The reference is held with its entities resolved; the escaping is put back only on writing.
	EXPECT_EQ(reference->GetReference(), VString("text_length(\"a&b\")"));
	// The value is the text between the tags, which is also what the paragraph shows.
	EXPECT_EQ(reference->GetValue(), VString("3"));
	EXPECT_EQ(paragraph.GetText(), VString("3"));
	EXPECT_EQ(paragraph.GetRuns()[0].fStyle.fBold, true);
	// Two equal references side by side stay two.
	EXPECT_EQ(Parsed(texts[3]).GetRuns().size(), 2u);
	// A kind the toolkit does not have is plain styled text.
	EXPECT_FALSE(Parsed("<span qz-ref-type=\"9\" qz-ref=\"x\">y</span>").GetRuns().size());
}

TEST(SpanReferences, TextTypedNextToAReferenceIsNotPartOfIt)
{
	VDocParagraph paragraph = Parsed("<span qz-ref-type=\"0\" qz-ref=\"1+2\">3</span>");
	// Inserts at the end of the reference first and then at its start; neither neighbour may take
	// over its style.
	paragraph.ReplaceRange(1, 1, VString("x"));
	paragraph.ReplaceRange(0, 0, VString("y"));
	EXPECT_EQ(paragraph.GetText(), VString("y3x"));
	EXPECT_EQ(Serialized(paragraph), "y<span qz-ref-type=\"0\" qz-ref=\"1+2\">3</span>x");
	// A style over it keeps it a reference.
	paragraph.ApplyStyle(0, 3, Bold(), kDocStyleBold);
	// All three characters are bold now, yet the runs do not join, because only the middle one
	// carries a reference.
	ASSERT_EQ(paragraph.GetRuns().size(), 3u);
	EXPECT_TRUE(paragraph.GetRuns()[1].fStyle.fSpanRef);
	EXPECT_EQ(VDocHTMLParserSerializer::GetPlainText(VString(Serialized(paragraph).c_str())), VString("y3x"));
}
