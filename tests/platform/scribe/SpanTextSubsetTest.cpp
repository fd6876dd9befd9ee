// Span text read without the markup parser: whatever the direct reader takes it reads exactly as
// gumbo does (text, runs, styles, references), what it declines gumbo reads, and the span text
// the serialiser writes is always taken, the document's marks in it kept.

#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using ulmo::VString;

namespace {

// The paragraph's text and its runs as span text, for comparison.
std::string Described(const VDocParagraph& inParagraph)
{
	VString spanText;
	VDocHTMLParserSerializer::SerializeSpanText(inParagraph, spanText);
	return inParagraph.GetText().ToUTF8() + "|" + spanText.ToUTF8();
}

// Whether the direct reader took the text; when it did, what it read is gumbo's.
bool TakenAlike(const std::u16string& inText)
{
	const VString text{ std::u16string_view(inText) };
	VDocParagraph direct, parsed;
	const bool taken = VDocHTMLParserSerializer::ReadMarkupSubset(text, direct);
	if (!taken) {
		EXPECT_EQ(direct.GetLength(), 0) << "a declined text leaves the paragraph empty";
		return false;
	}
	EXPECT_TRUE(VDocHTMLParserSerializer::ParseHTML(text, parsed));
	EXPECT_EQ(Described(direct), Described(parsed)) << VString(std::u16string_view(inText)).ToUTF8();
	return true;
}

} // namespace

TEST(SpanTextSubset, ReadsWhatItTakesAsTheMarkupParserDoes)
{
	struct Row {
		const char16_t* fText;
		bool fTaken;
	};
	const Row rows[] = {
		{ u"plain <span style=\"font-weight:bold\">bold</span> <span style='color:#ff0000;font-size:14pt'>red</span>", true },
		{ u"<B>upper</B> <i><u><s>three</s></u></i> <strong>s</strong><em>e</em><strike>k</strike><del>d</del>", true },
		{ u"a &amp; b &lt;c&gt; &quot;q&quot; &apos;&nbsp;&#65;&#x42;&#x1F600;", true },
		{ u"one\r\ntwo\rthree\nfour\f\tfive", true },
		{ u"<p>first</p><p>second</p>after<div>block</div><br>x<br/>y<br >", true },
		{ u"<span style=\"font-weight:bold\" style=\"font-style:italic\">first attribute wins</span>", true },
		{ u"<span qz-ref=\"1+1\" qz-ref-type=\"0\">2</span> <span qz-ref=\"x\"></span> <span qz-ref=\"javascript:alert(1)\" qz-ref-type=\"1\">link</span>", true },
		{ u"<span style=\"color:&#x23;00ff00\">entity in a value</span> unclosed <b>bold", true },
		{ u"\U0001F600 surrogates in pairs", true },
		// Left to the markup parser: each read as gumbo reads it.
		{ u"<!-- comment -->text", false },
		{ u"<p>one<p>two", false },
		{ u"<p><div>x</div></p>", false },
		{ u"<b><i>mis</b>nested</i>", false },
		{ u"</span>stray end", false },
		{ u"<span-x>longer name</span-x>", false },
		{ u"<span style=unquoted>x</span>", false },
		{ u"&lt without a semicolon &copy; &#128; &#0;", false },
		{ u"<span qz-ref=\"x\">with <b>markup</b></span>", false },
		{ u"<table><tr><td>cell</td></tr></table>", false },
		{ u"a < b", false },
		{ u"<span/>self-closed", false },
		{ u"</br>", false },
		{ u"a control \x01 and \x85", false },
	};
	for (const Row& row : rows) {
		const std::u16string text(row.fText);
		EXPECT_EQ(TakenAlike(text), row.fTaken) << VString(std::u16string_view(text)).ToUTF8();
		// Whoever reads it, ParseSpanText's result is gumbo's.
		VDocParagraph read, parsed;
		EXPECT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString(std::u16string_view(text)), read));
		EXPECT_TRUE(VDocHTMLParserSerializer::ParseHTML(VString(std::u16string_view(text)), parsed));
		EXPECT_EQ(Described(read), Described(parsed)) << VString(std::u16string_view(text)).ToUTF8();
	}
}

TEST(SpanTextSubset, RandomMarkupTakenIsReadAlike)
{
	// Pieces of the markup span text is made of, and of what lies next to it.
	const std::vector<std::u16string> pieces = { u"word", u" ", u"\r", u"\n", u"\r\n", u"\f", u"&amp;", u"&lt;", u"&#233;", u"&#x10400;", u"&nbsp;",
		u"&bogus;", u"<b>", u"</b>", u"<i>", u"</i>", u"<u>", u"</u>", u"<p>", u"</p>", u"<div>", u"</div>", u"<br>", u"<br/>",
		u"<span style=\"font-weight:bold\">", u"<span style=\"color:#0000ff;font-size:9pt\">", u"<SPAN STYLE='font-style:italic'>", u"</span>",
		u"<span qz-ref=\"a+b\" qz-ref-type=\"0\">v</span>", u"<span qz-ref=\"u\" qz-ref-type=\"1\"></span>", u"<s>", u"</s>", u"<em>", u"</em>",
		u"<!--c-->", u"<x>", u"</x>", u"&", u"<", u">", u"\u00e9", u"\t" };
	std::mt19937 random(20270102);
	std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), length(1, 24);
	int taken = 0;
	constexpr int kTexts = 3000;
	for (int i = 0; i < kTexts; ++i) {
		std::u16string text;
		for (size_t n = length(random); n > 0; --n)
			text += pieces[piece(random)];
		if (TakenAlike(text))
			++taken;
	}
	// Enough of them take the direct road for the comparison to mean something.
	EXPECT_GT(taken, kTexts / 20);
}

TEST(SpanTextSubset, WrittenSpanTextIsAlwaysTaken)
{
	VDocParagraph paragraph;
	ASSERT_TRUE(VDocHTMLParserSerializer::ParseHTML(
		VString("a <b>bold</b> <span style=\"color:#ff0000;font-size:14pt;font-family:Serif\">red &amp; big</span> <i><u>iu</u></i><s>s</s>\rnext <span qz-ref=\"1+1\" qz-ref-type=\"0\">2</span>"),
		paragraph));
	VString written;
	VDocHTMLParserSerializer::SerializeSpanText(paragraph, written);
	VDocParagraph again;
	EXPECT_TRUE(VDocHTMLParserSerializer::ReadMarkupSubset(written, again)) << written.ToUTF8();
	EXPECT_EQ(Described(again), Described(paragraph));

	// A table's cell and row ends, a column and a section break go through span text and back.
	VDocParagraph marks;
	marks.SetText(VString(u"a\x1F" u"b\x1E\vc\x1C" u"d"));
	VDocHTMLParserSerializer::SerializeSpanText(marks, written);
	ASSERT_TRUE(VDocHTMLParserSerializer::ParseSpanText(written, again));
	EXPECT_EQ(again.GetText().ToUTF8(), marks.GetText().ToUTF8());
}
