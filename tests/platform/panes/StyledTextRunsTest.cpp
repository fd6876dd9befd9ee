// A styled view's runs: styles over a selection as undo groups, typing that takes the style
// before it, span text and RTF in and out, and drawing run by run.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

struct StyledRuns : ::testing::Test {
	VStyledTextEditView fView;
	StyledRuns()
	{
		fView.SetTextBox(VRect::FromSize(10, 10, 400, 60));
		fView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
	}
	std::string Span() const
	{
		VString out;
		fView.GetSpanText(out);
		return out.ToUTF8();
	}
	void Type(const char* inText)
	{
		for (const char* c = inText; *c; ++c)
			fView.DoKey(uint32_t(uint8_t(*c)), 0);
	}
	static VDocCharacterStyle Bold(bool inOn = true)
	{
		VDocCharacterStyle style;
		style.fBold = inOn;
		return style;
	}
};

} // namespace

TEST_F(StyledRuns, BoldOverASelectionCoversExactlyItAndUndoes)
{
	fView.SetText(VString("one two three"));
	fView.SetSelection(4, 7);
	ASSERT_TRUE(fView.ApplyStyleToSelection(Bold(), kDocStyleBold));
	EXPECT_EQ(Span(), "one <span style=\"font-weight:bold\">two</span> three");
	ASSERT_EQ(fView.GetStyleRuns().size(), 1u);
	EXPECT_EQ(fView.GetStyleRuns()[0].fStart, 4);
	EXPECT_EQ(fView.GetStyleRuns()[0].fEnd, 7);
	EXPECT_EQ(fView.GetSelectionStyle().fBold, true);

	// Typing inside and at the end of the run continues it; before it, not.
	fView.SetSelection(7, 7);
	Type("s");
	fView.SetSelection(0, 0);
	Type(">");
	EXPECT_EQ(Span(), "&gt;one <span style=\"font-weight:bold\">twos</span> three");

	// Undo takes back the typing, then the style; redo brings them again.
	ASSERT_TRUE(fView.Undo());
	ASSERT_TRUE(fView.Undo());
	EXPECT_EQ(Span(), "one <span style=\"font-weight:bold\">two</span> three");
	ASSERT_TRUE(fView.Undo());
	EXPECT_EQ(Span(), "one two three");
	ASSERT_TRUE(fView.Redo());
	EXPECT_EQ(Span(), "one <span style=\"font-weight:bold\">two</span> three");

	// Deleting the run's text removes the run; a plain or read-only view takes no style.
	fView.SetSelection(4, 7);
	fView.DeleteText(true);
	EXPECT_TRUE(fView.GetStyleRuns().empty());
	VStyledTextEditView plain;
	plain.SetText(VString("x"));
	plain.SelectAll();
	EXPECT_FALSE(plain.ApplyStyleToSelection(Bold(), kDocStyleBold));
	fView.SetEditable(false);
	fView.SelectAll();
	EXPECT_FALSE(fView.ApplyStyleToSelection(Bold(), kDocStyleBold));
}

TEST_F(StyledRuns, AStyleAtTheCaretGoesToWhatIsTypedNext)
{
	fView.SetText(VString("ab"));
	fView.SetSelection(2, 2);
	ASSERT_TRUE(fView.ApplyStyleToSelection(Bold(), kDocStyleBold));
	EXPECT_EQ(fView.GetSelectionStyle().fBold, true);
	EXPECT_TRUE(fView.GetStyleRuns().empty());
	Type("cd");
	EXPECT_EQ(Span(), "ab<span style=\"font-weight:bold\">cd</span>");
	// Moving the caret drops a pending style.
	fView.SetSelection(1, 1);
	ASSERT_TRUE(fView.ApplyStyleToSelection(Bold(), kDocStyleBold));
	fView.SetSelection(0, 0);
	Type("z");
	EXPECT_EQ(Span(), "zab<span style=\"font-weight:bold\">cd</span>");
}

TEST_F(StyledRuns, SpanTextAndRTFGoInAndOut)
{
	ASSERT_TRUE(fView.SetSpanText(VString("a <span style=\"color:#ff0000;font-style:italic\">red</span>\rline")));
	EXPECT_EQ(fView.GetText().ToUTF8(), "a red\rline");
	EXPECT_EQ(Span(), "a <span style=\"font-style:italic;color:#ff0000\">red</span>\rline");
	VString rtf;
	fView.GetRTFText(rtf);
	ASSERT_TRUE(VDocRTF::IsRTF(rtf));
	EXPECT_NE(rtf.ToUTF8().find("\\i\\cf1 red}"), std::string::npos) << rtf.ToUTF8();

	VStyledTextEditView other;
	other.SetProperty(VStyledTextEditView::kPropertyStyled, true);
	EXPECT_FALSE(other.SetRTFText(VString("not rtf")));
	ASSERT_TRUE(other.SetRTFText(rtf));
	EXPECT_EQ(other.GetText(), fView.GetText());
	EXPECT_EQ(other.GetStyleRuns(), fView.GetStyleRuns());
	// Setting the content is one undo group.
	ASSERT_TRUE(other.Undo());
	EXPECT_TRUE(other.GetText().IsEmpty());
	EXPECT_TRUE(other.GetStyleRuns().empty());

	// Written relative to a base, the base's attributes are left out.
	VDocCharacterStyle base;
	base.fColor = VColor::FromRGB(0xFF0000);
	VString relative;
	fView.GetSpanText(relative, &base);
	EXPECT_EQ(relative.ToUTF8(), "a <span style=\"font-style:italic\">red</span>\rline");
}

TEST_F(StyledRuns, DrawsEachRunInItsColourAndLines)
{
	fView.SetText(VString("plain red under"));
	VDocCharacterStyle red;
	red.fColor = VColor::FromRGB(0xFF0000);
	fView.SetSelection(6, 9);
	ASSERT_TRUE(fView.ApplyStyleToSelection(red, kDocStyleColor));
	VDocCharacterStyle under;
	under.fUnderline = true;
	fView.SetSelection(10, 15);
	ASSERT_TRUE(fView.ApplyStyleToSelection(under, kDocStyleUnderline));
	VRecordingGraphicContext recording;
	fView.DrawText(recording, false);
	std::vector<std::string> pieces;
	std::vector<double> lefts;
	VColor redColor;
	size_t lines = 0;
	for (const auto& call : recording.GetCalls()) {
		if (call.fOperation == "DrawText") {
			pieces.push_back(call.fText);
			lefts.push_back(call.fArguments.empty() ? 0 : call.fArguments[0]);
			if (call.fText == "red")
				redColor = call.fColor;
		}
		lines += call.fOperation == "DrawLine";
	}
	EXPECT_EQ(pieces, (std::vector<std::string>{ "plain ", "red", " ", "under" }));
	EXPECT_EQ(redColor, VColor::FromRGB(0xFF0000));
	ASSERT_EQ(lefts.size(), 4u);
	EXPECT_LT(lefts[0], lefts[1]);
	EXPECT_LT(lefts[1], lefts[2]);
	EXPECT_EQ(lines, 1u); // the underline; no caret unfocused

	// A password view draws bullets only, runs or not.
	fView.SetProperty(VStyledTextEditView::kPropertyPassword, true);
	VRecordingGraphicContext bullets;
	fView.DrawText(bullets, false);
	size_t texts = 0;
	for (const auto& call : bullets.GetCalls())
		texts += call.fOperation == "DrawText";
	EXPECT_EQ(texts, 1u);
}
