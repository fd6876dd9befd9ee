// The styled text edit view: caret moves by character, word, line and line ends, selection by
// Shift and by clicks, undo in groups with the dirty stamp, passwords kept off the
// clipboard and drawn as bullets, the preedit outside the text, the guards, and a filter
// delegate that typing, deletions and moves pass through.

#include "platform/panes/ITextFilterDelegate.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/paint/VGraphicContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

struct StyledTextView : ::testing::Test {
	VStyledTextEditView fView;
	StyledTextView() { fView.SetTextBox(VRect::FromSize(10, 10, 300, 60)); }
	std::string Text() const { return fView.GetText().ToUTF8(); }
	std::pair<sLONG, sLONG> Selection() const
	{
		sLONG s = 0, e = 0;
		fView.GetSelection(s, e);
		return { s, e };
	}
	void Type(const char* inText)
	{
		for (const char* c = inText; *c; ++c)
			fView.DoKey(uint32_t(uint8_t(*c)), 0);
	}
};

using Sel = std::pair<sLONG, sLONG>;

TEST_F(StyledTextView, CaretMovesAndShiftExtends)
{
	fView.SetText(VString("one two three"));
	EXPECT_EQ(Selection(), Sel(13, 13));
	fView.DoKey(kKeyHome, 0);
	EXPECT_EQ(Selection(), Sel(0, 0));
	fView.DoKey(kKeyRightArrow, kControlKey);
	EXPECT_EQ(Selection(), Sel(3, 3));
	fView.DoKey(kKeyRightArrow, kControlKey | kShiftKey);
	EXPECT_EQ(Selection(), Sel(3, 7));
	fView.DoKey(kKeyLeftArrow, 0); // collapses to the selection's start
	EXPECT_EQ(Selection(), Sel(3, 3));
	fView.DoKey(kKeyEnd, kShiftKey);
	EXPECT_EQ(Selection(), Sel(3, 13));
	fView.DoKey(kKeyLeftArrow, kControlKey);
	EXPECT_EQ(Selection(), Sel(8, 8));
	// A pair outside the basic plane is one step.
	fView.SetText(VString(std::u16string_view(u"a\U0001D11Eb")));
	fView.DoKey(kKeyLeftArrow, 0);
	fView.DoKey(kKeyLeftArrow, 0);
	EXPECT_EQ(Selection(), Sel(1, 1));
	fView.SetSelection(2, 2); // inside the pair: moved before it
	EXPECT_EQ(Selection(), Sel(1, 1));
	fView.DoKey(8, 0);
	EXPECT_EQ(Text(), "\xF0\x9D\x84\x9E" "b");
}

TEST_F(StyledTextView, LinesOfAMultiLineText)
{
	fView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	fView.SetText(VString("first line\rsecond\rthird one"));
	EXPECT_EQ(fView.GetLineCount(), 3);
	fView.SetSelection(6, 6);
	fView.DoKey(kKeyDownArrow, 0); // "first |line" to about the same x in "second"
	EXPECT_GE(Selection().first, 14);
	EXPECT_LE(Selection().first, 16);
	fView.DoKey(kKeyEnd, 0);
	EXPECT_EQ(Selection(), Sel(17, 17));
	fView.DoKey(kKeyDownArrow, kShiftKey);
	EXPECT_EQ(Selection().first, 17);
	EXPECT_GT(Selection().second, 18);
	fView.DoKey(kKeyHome, kControlKey);
	EXPECT_EQ(Selection(), Sel(0, 0));
	fView.DoKey(kKeyPageDown, 0); // three lines fit: to the last one
	EXPECT_GE(Selection().first, 18);
	// Return breaks the paragraph; a one-line view leaves Return to its owner.
	fView.SetSelection(5, 5);
	EXPECT_TRUE(fView.DoKey(13, 0));
	EXPECT_EQ(fView.GetLineCount(), 4);
	VStyledTextEditView single;
	EXPECT_FALSE(single.DoKey(13, 0));
	EXPECT_FALSE(single.DoKey(kKeyDownArrow, 0));
	EXPECT_FALSE(single.DoKey(9, 0));
}

TEST_F(StyledTextView, AnUndoGroupJoinsEditsAndStyleChanges)
{
	fView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
	Type("one");
	fView.DoKey(kKeyLeftArrow, 0);
	// Typed text, a style change and a deletion in one group (nested pairs count once).
	fView.BeginGroupUndo();
	Type(" two");
	fView.BeginGroupUndo();
	fView.SetSelection(0, 3);
	VDocCharacterStyle bold;
	bold.fBold = true;
	ASSERT_TRUE(fView.ApplyStyleToSelection(bold, kDocStyleBold));
	fView.EndGroupUndo();
	fView.SetSelection(7, 7);
	fView.DoKey(8, 0);
	fView.EndGroupUndo();
	EXPECT_EQ(Text(), "on two");
	EXPECT_EQ(fView.GetStyleRuns().size(), 1u);
	EXPECT_TRUE(fView.Undo());
	EXPECT_EQ(Text(), "one");
	EXPECT_TRUE(fView.GetStyleRuns().empty());
	EXPECT_TRUE(fView.Redo());
	EXPECT_EQ(Text(), "on two");
	EXPECT_EQ(fView.GetStyleRuns().size(), 1u);
	EXPECT_FALSE(fView.Redo());
	// Undone twice: the group, then "one".
	EXPECT_TRUE(fView.Undo());
	EXPECT_TRUE(fView.Undo());
	EXPECT_EQ(Text(), "");
	// An unmatched end changes nothing.
	fView.EndGroupUndo();
	EXPECT_FALSE(fView.Undo());
}

TEST_F(StyledTextView, ClicksPlaceTheCaretAndSelectWordsAndParagraphs)
{
	fView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	fView.SetText(VString("alpha beta\rgamma"));
	const VFont& font = fView.GetTextFont();
	const double y = 10 + font.GetLineHeight() / 2;
	const double xBeta = 10 + font.GetTextWidth(VString("alpha be")) + 1;
	fView.DoClick({ xBeta, y }, 1, false);
	EXPECT_EQ(Selection(), Sel(8, 8));
	fView.DoClick({ 10.5, y }, 1, true);
	EXPECT_EQ(Selection(), Sel(0, 8));
	fView.DoClick({ xBeta, y }, 2, false);
	EXPECT_EQ(Selection(), Sel(6, 10));
	fView.DoClick({ 12, y + font.GetLineHeight() }, 3, false);
	EXPECT_EQ(Selection(), Sel(11, 16));
	fView.DoClick({ 10.5, y }, 1, false);
	fView.DoDrag({ xBeta, y });
	EXPECT_EQ(Selection(), Sel(0, 8));
}

// With the setting, a click off the laid-out text selects all of it; on the text, the caret
// goes where it is clicked; without the setting every click places the caret.
TEST_F(StyledTextView, AClickOffTheTextSelectsAllWhenAsked)
{
	fView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	fView.SetText(VString("12345\r67"));
	const VFont& font = fView.GetTextFont();
	const double line = font.GetLineHeight();
	const double y = 10 + line / 2;
	const double onDigit = 10 + font.GetTextWidth(VString("12")) + 1;
	const double rightOfFirst = 10 + font.GetTextWidth(VString("12345")) + 20;
	const double rightOfSecond = 10 + font.GetTextWidth(VString("67")) + 20;
	struct Case {
		const char* fWhere;
		VPoint fPoint;
		bool fInText;
		Sel fCaret; // where the caret goes without the setting
	};
	const Case cases[] = {
		{ "on a digit", { onDigit, y }, true, { 2, 2 } },
		{ "on the second line", { 10 + font.GetTextWidth(VString("6")) + 1, y + line }, true, { 7, 7 } },
		{ "right of the first line", { rightOfFirst, y }, false, { 5, 5 } },
		{ "right of the shorter second line", { rightOfSecond, y + line }, false, { 8, 8 } },
		{ "below the text", { onDigit, 10 + 2 * line + 10 }, false, { 8, 8 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhere);
		EXPECT_EQ(fView.IsPointInText(c.fPoint), c.fInText);
		fView.SetSelectAllOnClickOutside(false);
		fView.SetSelection(1, 1);
		fView.DoClick(c.fPoint, 1, false);
		EXPECT_EQ(Selection(), c.fCaret);
		fView.SetSelectAllOnClickOutside(true);
		fView.SetSelection(1, 1);
		fView.DoClick(c.fPoint, 1, false);
		EXPECT_EQ(Selection(), c.fInText ? c.fCaret : Sel(0, 8));
	}
	// The pointer moving after a click that selected all keeps the selection; a shifted click
	// off the text selects all too.
	fView.DoClick({ rightOfFirst, y }, 1, false);
	fView.DoDrag({ onDigit, y });
	EXPECT_EQ(Selection(), Sel(0, 8));
	fView.SetSelection(3, 3);
	fView.DoClick({ rightOfFirst, y }, 1, true);
	EXPECT_EQ(Selection(), Sel(0, 8));
	// A click on the text after it drags as before.
	fView.DoClick({ 10.5, y }, 1, false);
	fView.DoDrag({ onDigit, y });
	EXPECT_EQ(Selection(), Sel(0, 2));
	// Right-justified, the room left of the line is off the text.
	fView.SetJustification(VStyledTextEditView::kJustifyRight);
	EXPECT_FALSE(fView.IsPointInText({ 15, y }));
	EXPECT_TRUE(fView.IsPointInText({ 310 - font.GetTextWidth(VString("5")) / 2, y }));
	// An empty text: every click selects its nothing.
	fView.SetText(VString());
	fView.DoClick({ 15, y }, 1, false);
	EXPECT_EQ(Selection(), Sel(0, 0));
}

TEST_F(StyledTextView, UndoWorksInGroups)
{
	const sLONG stamp = fView.GetDirtyStamp();
	Type("hello");
	EXPECT_GT(fView.GetDirtyStamp(), stamp);
	fView.DoKey(kKeyLeftArrow, 0); // a move closes the typing group
	Type("X");
	fView.DoKey(8, 0);
	fView.DoKey(8, 0);
	EXPECT_EQ(Text(), "helo");
	EXPECT_TRUE(fView.Undo()); // the two deletions
	EXPECT_EQ(Text(), "hellXo");
	EXPECT_TRUE(fView.Undo()); // "X"
	EXPECT_EQ(Text(), "hello");
	EXPECT_EQ(Selection(), Sel(4, 4));
	EXPECT_TRUE(fView.Undo()); // "hello" as one group
	EXPECT_EQ(Text(), "");
	EXPECT_FALSE(fView.Undo());
	EXPECT_TRUE(fView.Redo());
	EXPECT_EQ(Text(), "hello");
	fView.DoKey('z', kControlKey);
	EXPECT_EQ(Text(), "");
	fView.DoKey('z', kControlKey | kShiftKey);
	EXPECT_EQ(Text(), "hello");
	// A new edit ends the redo history.
	Type("!");
	EXPECT_FALSE(fView.CanRedo());
	fView.ClearUndo();
	EXPECT_FALSE(fView.CanUndo());
	{
		VNoDirtyStyledTextEdit noDirty(&fView);
		const sLONG before = fView.GetDirtyStamp();
		fView.SetText(VString("quiet"));
		EXPECT_EQ(fView.GetDirtyStamp(), before);
	}
	// Limits: the typed text is cut to the room left.
	fView.SetText(VString());
	fView.SetTextLimit(3);
	EXPECT_TRUE(fView.TypeText(VString("abcdef")));
	EXPECT_EQ(Text(), "abc");
	EXPECT_FALSE(fView.TypeText(VString("d")));
}

TEST_F(StyledTextView, PasswordsStayOffTheClipboardAndDrawBullets)
{
	fView.SetText(VString("secret"));
	fView.SelectAll();
	VString copied;
	EXPECT_TRUE(fView.CopySelection(copied));
	EXPECT_EQ(copied.ToUTF8(), "secret");
	fView.SetProperty(VStyledTextEditView::kPropertyPassword, true);
	copied.Clear();
	EXPECT_FALSE(fView.CopySelection(copied));
	EXPECT_FALSE(fView.CutSelection(copied));
	EXPECT_TRUE(copied.IsEmpty());
	EXPECT_EQ(Text(), "secret");
	VRecordingGraphicContext recording;
	fView.DrawText(recording, true);
	bool sawText = false;
	for (const auto& call : recording.GetCalls())
		if (call.fOperation == "DrawText") {
			EXPECT_EQ(call.fText, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
			sawText = true;
		}
	EXPECT_TRUE(sawText);
	VRecordingGraphicContext suspended;
	{
		VNoDrawStyledTextEdit noDraw(&fView);
		fView.DrawText(suspended, true);
	}
	EXPECT_TRUE(suspended.GetCalls().empty());
}

TEST_F(StyledTextView, PreeditStaysOutsideTheTextUntilCommitted)
{
	fView.SetText(VString("ab"));
	const sLONG stamp = fView.GetDirtyStamp();
	fView.SetMarkedText(VString("ka"), 2);
	EXPECT_EQ(Text(), "ab");
	EXPECT_EQ(fView.GetDirtyStamp(), stamp);
	VRecordingGraphicContext recording;
	fView.DrawText(recording, true);
	bool preedit = false, underline = false;
	for (const auto& call : recording.GetCalls()) {
		preedit |= call.fOperation == "DrawText" && call.fText == "ka";
		underline |= call.fOperation == "DrawLine" && preedit;
	}
	EXPECT_TRUE(preedit);
	EXPECT_TRUE(underline);
	EXPECT_TRUE(fView.CommitMarkedText(VString(std::u16string_view(u"\u304B"))));
	EXPECT_FALSE(fView.HasMarkedText());
	EXPECT_EQ(Text(), "ab\xE3\x81\x8B");
	EXPECT_TRUE(fView.Undo());
	EXPECT_EQ(Text(), "ab");
}

// A filter of fixed positions "##-##" over digits, as an entry filter's delegate answers.
class DigitsTemplate : public ITextFilterDelegate {
public:
	sLONG ExtractEnteredText(const VString& inText, VString& outText) override
	{
		outText.Clear();
		for (VIndex i = 0; i < inText.GetLength(); ++i)
			if (i != 2)
				outText.AppendUniChar(inText[i]);
		return outText.GetLength();
	}
	void ApplyTypedText(VString& ioText, sLONG& ioStart, sLONG& ioEnd, const VString& inTyped, sLONG inMovement) override
	{
		fMovements.push_back(inMovement);
		sLONG d = ioStart;
		if (inTyped.IsEmpty()) {
			for (; d < ioEnd; ++d)
				if (d != 2)
					ioText.SetUniChar(d + 1, '_');
			ioEnd = ioStart + 1;
			return;
		}
		for (UniChar c : inTyped.View()) {
			if (d == 2)
				++d;
			if (d > 4 || c < '0' || c > '9')
				continue;
			ioText.SetUniChar(++d, c);
		}
		ioStart = d;
		ioEnd = d + 1;
		AdjustSelection(ioStart, ioEnd, inMovement);
	}
	bool AdjustSelection(sLONG& ioStart, sLONG& ioEnd, sLONG inMovement) override
	{
		if (ioStart == 2)
			ioStart = inMovement == 2 ? 1 : 3;
		ioStart = std::min(ioStart, sLONG(5));
		ioEnd = ioStart + 1;
		return true;
	}
	bool IsFilterEmpty() override { return false; }
	bool HasTemplate() override { return true; }
	std::vector<sLONG> fMovements;
};

TEST_F(StyledTextView, TypingDeletionsAndMovesPassTheFilter)
{
	DigitsTemplate filter;
	fView.SetFilterDelegate(&filter);
	fView.SetFilteredText(VString("__-__"), true);
	EXPECT_EQ(Selection(), Sel(0, 1));
	Type("1x2");
	EXPECT_EQ(Text(), "12-__");
	EXPECT_EQ(Selection(), Sel(3, 4));
	EXPECT_EQ(filter.fMovements.back(), VStyledTextEditView::kMoveForward);
	fView.DoKey(kKeyLeftArrow, 0); // over the literal
	EXPECT_EQ(Selection(), Sel(1, 2));
	fView.DoKey(8, 0); // Backspace clears the position before
	EXPECT_EQ(Text(), "_2-__");
	EXPECT_EQ(Selection(), Sel(0, 1));
	fView.DoKey(kKeyEnd, 0); // the last position
	EXPECT_EQ(Selection(), Sel(4, 5));
	EXPECT_TRUE(fView.Undo());
	EXPECT_EQ(Text(), "12-__");
}

} // namespace

TEST_F(StyledTextView, AnotherFontLaysTheTextOutAgain)
{
	const VFont font(VString("DejaVu Sans"), 12);
	fView.SetTextFont(font);
	fView.SetText(VString("12345"));
	double width = 0, height = 0;
	fView.GetTextBoxSize(width, height);
	ASSERT_GT(width, 0);
	// An equal font (as owners set on every paint) measures the same; a larger one, wider.
	fView.SetTextFont(VFont(VString("DejaVu Sans"), 12));
	double same = 0;
	fView.GetTextBoxSize(same, height);
	EXPECT_EQ(same, width);
	fView.SetTextFont(font.DeriveFontSize(24));
	double larger = 0;
	fView.GetTextBoxSize(larger, height);
	EXPECT_GT(larger, width * 1.5);
	fView.SetTextFont(font.DeriveFontFace(1));
	double bold = 0;
	fView.GetTextBoxSize(bold, height);
	EXPECT_NE(bold, width);
}

TEST_F(StyledTextView, TheScrollFollowsTheCaretByTheTimeItIsUsed)
{
	fView.SetTextBox(VRect::FromSize(10, 10, 40, 20));
	fView.SetText(VString("0123456789012345678901234567890123456789"));
	Type("x");
	// The caret at the end: scrolled so that it shows at the box's right edge.
	EXPECT_GT(fView.GetScrollX(), 0);
	VRect caret = fView.GetCaretRect();
	EXPECT_GE(caret.fLeft, 10);
	EXPECT_LE(caret.fLeft, 49);
	// Several moves before anyone looks: the scroll follows the last one.
	fView.SetSelection(0, 0);
	fView.SetSelection(20, 20);
	fView.DoKey(kKeyHome, 0);
	EXPECT_EQ(fView.GetScrollX(), 0);
	EXPECT_EQ(fView.GetPositionAt({ 11, 15 }), 0);
	// A scroll set after a move stands.
	fView.SetSelection(41, 41);
	fView.Scroll(5, 0);
	EXPECT_EQ(fView.GetScrollX(), 5);
	fView.DoKey(kKeyEnd, 0); // already there: nothing moves, nothing scrolls
	EXPECT_EQ(fView.GetScrollX(), 5);
	fView.DoKey(kKeyLeftArrow, 0);
	caret = fView.GetCaretRect();
	EXPECT_GE(caret.fLeft, 10);
	EXPECT_LE(caret.fLeft, 49);
}

TEST_F(StyledTextView, JustifiedLinesPlaceTextCaretAndClicksTogether)
{
	// Box 10..310: "abc" right-justified ends at the box's right edge, centred sits in its middle;
	// the caret, the drawn text and the click positions move with it.
	fView.SetText(VString("abc"));
	const VFont& font = fView.GetTextFont();
	const double width = font.GetTextWidth(VString("abc"));
	const double y = 10 + font.GetLineHeight() / 2;
	const auto drawnLeft = [&] {
		VRecordingGraphicContext recording;
		fView.DrawText(recording, false);
		for (const auto& call : recording.GetCalls())
			if (call.fOperation == "DrawText")
				return call.fArguments[0];
		return -1.0;
	};
	EXPECT_NEAR(drawnLeft(), 10, 0.01);
	fView.SetJustification(VStyledTextEditView::kJustifyRight);
	EXPECT_NEAR(drawnLeft(), 310 - width, 1);
	fView.SetSelection(3, 3);
	EXPECT_NEAR(fView.GetCaretRect().fLeft, 310, 1);
	fView.DoClick({ 20, y }, 1, false); // left of the text: its start
	EXPECT_EQ(Selection(), Sel(0, 0));
	fView.DoClick({ 310 - width + font.GetTextWidth(VString("a")) + 0.5, y }, 1, false);
	EXPECT_EQ(Selection(), Sel(1, 1));
	fView.SetJustification(VStyledTextEditView::kJustifyCenter);
	EXPECT_NEAR(drawnLeft(), 10 + std::floor((300 - width) / 2), 1);
	fView.SetJustification(42); // unknown: left
	EXPECT_EQ(fView.GetJustification(), VStyledTextEditView::kJustifyLeft);
	EXPECT_NEAR(drawnLeft(), 10, 0.01);
	// Wrapped lines each take their place: the short second line ends at the right too.
	fView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	fView.SetText(VString("abcdef\rab"));
	fView.SetJustification(VStyledTextEditView::kJustifyRight);
	fView.SetSelection(9, 9);
	EXPECT_NEAR(fView.GetCaretRect().fLeft, 310, 1);
	VRecordingGraphicContext recording;
	fView.DrawText(recording, false);
	std::vector<double> lefts;
	for (const auto& call : recording.GetCalls())
		if (call.fOperation == "DrawText")
			lefts.push_back(call.fArguments[0]);
	ASSERT_EQ(lefts.size(), 2u);
	EXPECT_NEAR(lefts[0], 310 - font.GetTextWidth(VString("abcdef")), 1);
	EXPECT_NEAR(lefts[1], 310 - font.GetTextWidth(VString("ab")), 1);
}

TEST_F(StyledTextView, TheSelectionShowsUnfocusedOnlyWhenKeptVisible)
{
	// The selection's fills (FillRect calls) as the view draws with the focus or without.
	const auto selectionFills = [&](bool inFocused) {
		VRecordingGraphicContext recording;
		fView.DrawText(recording, inFocused);
		std::vector<VColor> fills;
		for (const auto& call : recording.GetCalls())
			if (call.fOperation == "FillRect")
				fills.push_back(call.fColor);
		return fills;
	};
	const VColor focusedColour = VColor::FromRGB(0xB5D5FF), inactiveColour = VColor::FromRGB(0xD4D4D4);
	fView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	fView.SetText(VString("first line\rsecond"));
	fView.SetSelection(6, 14); // "line" and the paragraph break, "sec"
	struct Case {
		bool fKeepVisible;
		bool fFocused;
		size_t fFills;
		VColor fColour;
	};
	for (const Case& c : { Case{ false, true, 2, focusedColour }, Case{ false, false, 0, VColor() }, Case{ true, true, 2, focusedColour }, Case{ true, false, 2, inactiveColour } }) {
		SCOPED_TRACE(testing::Message() << "keep visible " << c.fKeepVisible << ", focused " << c.fFocused);
		fView.SetProperty(VStyledTextEditView::kPropertyShowSelection, c.fKeepVisible);
		EXPECT_EQ(fView.GetProperty(VStyledTextEditView::kPropertyShowSelection), c.fKeepVisible);
		const std::vector<VColor> fills = selectionFills(c.fFocused);
		ASSERT_EQ(fills.size(), c.fFills);
		for (const VColor& fill : fills)
			EXPECT_TRUE(fill == c.fColour);
	}
	// An empty selection draws no fill, kept visible or not.
	fView.SetSelection(3, 3);
	EXPECT_TRUE(selectionFills(false).empty());
	EXPECT_TRUE(selectionFills(true).empty());
}
