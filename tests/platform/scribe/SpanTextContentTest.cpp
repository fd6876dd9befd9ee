// Span text edited in uniform positions: a reference counts as one character whatever it
// shows, so edits, styles and lookups past a reference land where the caller counts.

#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VSpanTextContent.h"

#include <gtest/gtest.h>

#include <string>

using ulmo::sLONG;
using ulmo::uLONG;
using ulmo::VString;

namespace {

// "ab", an expression showing "123", "cd": uniform length 5, character length 7.
const char* const kWithExpression = "ab<span qz-ref-type=\"0\" qz-ref=\"1+122\">123</span>cd";
const char* const kHalfBold = "<b>Bold</b> and plain";

VSpanTextContent Read(const char* inText)
{
	VSpanTextContent content;
	EXPECT_TRUE(content.Read(VString(inText))) << inText;
	return content;
}

std::string Plain(const VSpanTextContent& inContent)
{
	return inContent.GetPlainText().ToUTF8();
}

} // namespace

TEST(SpanTextContent, PositionsCountAReferenceAsOne)
{
	const VSpanTextContent content = Read(kWithExpression);
	EXPECT_EQ(content.GetLength(), 5);
	const struct {
		sLONG fUniform, fChar;
	} positions[] = { { 0, 0 }, { 2, 2 }, { 3, 5 }, { 4, 6 }, { 5, 7 }, { 99, 7 } };
	for (const auto& at : positions)
		EXPECT_EQ(content.UniformToCharPos(at.fUniform), at.fChar) << at.fUniform;
	// Inside the reference: its own position.
	EXPECT_EQ(content.CharPosToUniform(3), 2);
	EXPECT_EQ(content.CharPosToUniform(6), 4);
}

TEST(SpanTextContent, ReplacementsPastAReferenceLandWhereCounted)
{
	const struct {
		const char* fCase;
		sLONG fStart, fEnd;
		const char* fText;
		const char* fPlain;
	} cases[] = {
		{ "insert after the reference", 3, 3, "X", "ab123Xcd" },
		{ "replace the last character", 4, 5, "Y", "ab123cY" },
		{ "replace the reference itself", 2, 3, "Z", "abZcd" },
		{ "end -1 is the end", 3, -1, "", "ab123" },
		{ "an end past the text is clamped", 0, 50, "all", "all" },
	};
	for (const auto& test : cases) {
		VSpanTextContent content = Read(kWithExpression);
		content.ReplaceWithText(test.fStart, test.fEnd, VString(test.fText));
		EXPECT_EQ(Plain(content), test.fPlain) << test.fCase;
	}
	// Text typed after a reference does not become part of it.
	VSpanTextContent content = Read(kWithExpression);
	content.ReplaceWithText(3, 3, VString("X"));
	EXPECT_EQ(content.GetLength(), 6);
	EXPECT_EQ(content.GetReferenceAtRange(3, 4).fKind, ulmo::kSpanTextRef_None);
}

TEST(SpanTextContent, StyledContentKeepsItsStylesAndTheSurroundings)
{
	VSpanTextContent content = Read(kHalfBold);
	VDocParagraph inserted;
	ASSERT_TRUE(VDocHTMLParserSerializer::ParseSpanText(VString("<i>it</i>"), inserted));
	content.ReplaceWithContent(4, 4, inserted);
	EXPECT_EQ(Plain(content), "Boldit and plain");
	uLONG mixed = 0;
	// Inserted inside the bold run's end: the italic text takes the bold before it.
	const VDocCharacterStyle style = content.GetStyleOfRange(4, 6, mixed);
	EXPECT_EQ(mixed, 0u);
	EXPECT_EQ(style.fItalic, std::optional<bool>(true));
	EXPECT_EQ(style.fBold, std::optional<bool>(true));
	content.GetStyleOfRange(5, 10, mixed);
	EXPECT_NE(mixed & kDocStyleItalic, 0u);
}

TEST(SpanTextContent, ReferencesFoundEvaluatedAndFrozen)
{
	VSpanTextContent content = Read(kWithExpression);
	const struct {
		const char* fCase;
		sLONG fStart, fEnd;
		ulmo::eSpanTextRef fKind;
		sLONG fRefStart;
	} lookups[] = {
		{ "the reference's own range", 2, 3, ulmo::kSpanTextRef_Expression, 2 },
		{ "an empty range on it", 2, 2, ulmo::kSpanTextRef_Expression, 2 },
		{ "a range over it", 0, 5, ulmo::kSpanTextRef_Expression, 2 },
		{ "plain text before", 0, 2, ulmo::kSpanTextRef_None, 0 },
		{ "plain text after", 3, 5, ulmo::kSpanTextRef_None, 0 },
	};
	for (const auto& test : lookups) {
		const VSpanRefAtRange found = content.GetReferenceAtRange(test.fStart, test.fEnd);
		EXPECT_EQ(found.fKind, test.fKind) << test.fCase;
		if (test.fKind != ulmo::kSpanTextRef_None) {
			EXPECT_EQ(found.fStart, test.fRefStart) << test.fCase;
			EXPECT_EQ(found.fEnd, test.fRefStart + 1) << test.fCase;
			EXPECT_EQ(found.fRef->GetReference().ToUTF8(), "1+122") << test.fCase;
		}
	}
	// Shown as the source with the sources' mask.
	EXPECT_EQ(content.GetPlainText(ulmo::kShowRefsSources).ToUTF8(), "ab1+122cd");

	// Evaluated through a cache that knows the source; outside the range nothing moves.
	ulmo::VSpanExpressionCache cache{ { u"1+122", VString("a longer value") } };
	EXPECT_FALSE(content.EvalExpressions(0, 2, nullptr, &cache));
	EXPECT_EQ(Plain(content), "ab123cd");
	EXPECT_TRUE(content.EvalExpressions(0, -1, nullptr, &cache));
	EXPECT_EQ(Plain(content), "aba longer valuecd");
	EXPECT_EQ(content.GetLength(), 5);

	// Frozen: the value becomes text of its own, the positions count it whole.
	EXPECT_FALSE(content.FreezeExpressions(3, 5));
	EXPECT_TRUE(content.FreezeExpressions(0, 5));
	EXPECT_EQ(Plain(content), "aba longer valuecd");
	EXPECT_EQ(content.GetLength(), 18);
	EXPECT_EQ(content.GetReferenceAtRange(0, -1).fKind, ulmo::kSpanTextRef_None);
}

TEST(SpanTextContent, AnInsertedReferenceStandsOnItsValueAndWritesBack)
{
	VSpanTextContent content = Read("plain");
	content.ReplaceWithSpanRef(2, 2, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, VString("1+1"), VString(" ")));
	EXPECT_EQ(Plain(content), "pl ain");
	EXPECT_EQ(content.GetLength(), 6);
	// An empty value keeps a zero-width space, which the plain text leaves out.
	content.ReplaceWithSpanRef(0, 0, ulmo::VSpanTextRef(ulmo::kSpanTextRef_URL, VString("http://x.org/"), VString()));
	EXPECT_EQ(Plain(content), "pl ain");
	EXPECT_EQ(content.GetLength(), 7);
	EXPECT_EQ(content.GetReferenceAtRange(0, 0).fKind, ulmo::kSpanTextRef_URL);

	VSpanTextContent again;
	ASSERT_TRUE(again.Read(content.Write()));
	EXPECT_EQ(again.GetLength(), 7);
	const VSpanRefAtRange expression = again.GetReferenceAtRange(3, 4);
	EXPECT_EQ(expression.fKind, ulmo::kSpanTextRef_Expression);
	EXPECT_EQ(expression.fRef->GetValue().ToUTF8(), " ");
}

TEST(SpanTextContent, StyleRunsEndAtChangesAndReferences)
{
	const struct {
		const char* fText;
		sLONG fStart, fEnd;
	} cases[] = {
		{ kHalfBold, 0, 4 },
		{ kHalfBold, 2, 4 },
		{ kHalfBold, 4, 14 },
		{ kWithExpression, 0, 2 },
		{ kWithExpression, 3, 5 },
	};
	for (const auto& test : cases)
		EXPECT_EQ(Read(test.fText).GetUniformStyleEnd(test.fStart), test.fEnd) << test.fText << " from " << test.fStart;
}

TEST(SpanTextContent, AttributesOverARange)
{
	uLONG mixed = 0;
	EXPECT_EQ(GetSpanTextAttributes(VString(kHalfBold), 0, 4, mixed).fBold, std::optional<bool>(true));
	EXPECT_EQ(mixed, 0u);
	GetSpanTextAttributes(VString(kHalfBold), 2, 8, mixed);
	EXPECT_EQ(mixed, kDocStyleBold);
	// RTF is read first.
	EXPECT_EQ(GetSpanTextAttributes(VString("{\\rtf1\\ansi {\\b Bold} plain}"), 0, 3, mixed).fBold, std::optional<bool>(true));

	// Past a reference the range is counted uniformly.
	VString text(kWithExpression);
	VDocCharacterStyle italic;
	italic.fItalic = true;
	ASSERT_TRUE(SetSpanTextAttributes(text, 3, 5, italic, kDocStyleItalic));
	EXPECT_EQ(GetSpanTextAttributes(text, 3, 5, mixed).fItalic, std::optional<bool>(true));
	EXPECT_EQ(mixed, 0u);
	EXPECT_FALSE(GetSpanTextAttributes(text, 0, 3, mixed).fItalic.has_value());
	EXPECT_EQ(mixed, 0u);
	// The reference is still there, whole.
	VSpanTextContent content;
	ASSERT_TRUE(content.Read(text));
	EXPECT_EQ(content.GetReferenceAtRange(2, 3).fKind, ulmo::kSpanTextRef_Expression);

	// An empty mask leaves the text.
	VString unchanged(kHalfBold);
	EXPECT_FALSE(SetSpanTextAttributes(unchanged, 0, 4, italic, 0));
	EXPECT_EQ(unchanged.ToUTF8(), kHalfBold);
}

TEST(SpanTextContent, LinksThatRunScriptsAreReadAsTheirText)
{
	const struct {
		const char* fURL;
		bool fKept;
	} links[] = {
		{ "http://example.org/", true },
		{ "mailto:someone@example.org", true },
		{ "javascript:alert(1)", false },
		{ " JavaScript:alert(1)", false },
		{ "java&#9;script:alert(1)", false },
		{ "VBScript:msgbox", false },
		{ "javascripts:nothing", true },
	};
	for (const auto& link : links) {
		const VSpanTextContent content = Read((std::string("see <span qz-ref-type=\"1\" qz-ref=\"") + link.fURL + "\">this</span>").c_str());
		EXPECT_EQ(Plain(content), "see this") << link.fURL;
		EXPECT_EQ(content.GetReferenceAtRange(0, -1).fKind, link.fKept ? ulmo::kSpanTextRef_URL : ulmo::kSpanTextRef_None) << link.fURL;
	}
}

// A reference whose shown value is styled in pieces is written back once, with its first piece's
// style: a span for each piece read back as as many references.
TEST(SpanTextContent, AReferenceStyledInPiecesIsWrittenOnce)
{
	VSpanTextContent content = Read("<b qz-ref-type=\"0\" qz-ref=\"1+122\">12<i>3</i></b>x");
	ASSERT_EQ(content.GetLength(), 2);
	ASSERT_GE(content.GetParagraph().GetRuns().size(), 2u);
	VSpanTextContent again;
	ASSERT_TRUE(again.Read(content.Write()));
	EXPECT_EQ(again.GetLength(), 2);
	EXPECT_EQ(Plain(again), "123x");
	EXPECT_EQ(again.GetReferenceAtRange(0, 1).fKind, ulmo::kSpanTextRef_Expression);
	uLONG mixed = 0;
	EXPECT_EQ(again.GetStyleOfRange(0, 1, mixed).fBold, std::optional<bool>(true));
}
