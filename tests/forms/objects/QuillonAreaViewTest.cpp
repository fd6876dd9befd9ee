// The styled-document area's view over a document: typing and deleting through it, clicks
// placing the caret on the character under them, points between window and pages and back,
// the focus moving between the body and the headers and footers of sections, and styled
// fragments going through a scrap.

#include "forms/objects/VFormObject_Quillon.h"

#include "platform/base/VNumbers.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VScrap.h"
#include "platform/scribe/VSpanTextRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ulmo::sLONG;
using ulmo::VPoint;
using ulmo::VString;

namespace {

// A view at (100, 50) of the window over the text, in page mode.
struct ViewFixture {
	explicit ViewFixture(const std::u16string& inText)
	{
		fDocument.ReplaceText(0, 0, VString(std::u16string_view(inText)));
		fView.SetFrame({ 100, 50 }, 400);
	}
	std::string Text() { return fDocument.GetText(0, -1).ToUTF8(); }
	// The window point just right of a body position's caret.
	VPoint WindowPointOf(sLONG inPosition)
	{
		sLONG page = 0;
		double x = 0, top = 0, height = 0;
		EXPECT_TRUE(fView.GetLayout().GetCaretBox(inPosition, page, x, top, height)) << inPosition;
		return fView.FrameToHwnd(fView.PageToFrameUserSpace({ x + 1, top + height / 2 }, page, 72));
	}
	std::pair<sLONG, sLONG> Selection()
	{
		std::pair<sLONG, sLONG> range;
		fView.GetSelection(range.first, range.second);
		return range;
	}

	VDocText fDocument;
	VQuillonAreaView fView{ fDocument };
};

} // namespace

TEST(QuillonAreaView, TypingAndDeletingEditTheDocumentAtTheCaret)
{
	ViewFixture f(u"Hello");
	f.fView.Select(5, 5);
	f.fView.ReplaceText(VString(" world"));
	EXPECT_EQ(f.Text(), "Hello world");
	sLONG start = 0, end = 0;
	f.fView.GetSelection(start, end);
	EXPECT_EQ(start, 11);
	EXPECT_EQ(end, 11);
	f.fView.DeleteBackward();
	f.fView.MoveCaret(-5);
	f.fView.DeleteForward();
	EXPECT_EQ(f.Text(), "Helloworl");
	// A selection is replaced whole; the caret never leaves the text.
	f.fView.Select(0, 5);
	f.fView.ReplaceText(VString("Hi"));
	EXPECT_EQ(f.Text(), "Hiworl");
	f.fView.Select(-4, 99);
	f.fView.GetSelection(start, end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 6);
	f.fView.Select(0, 0);
	f.fView.DeleteBackward();
	EXPECT_EQ(f.Text(), "Hiworl");
}

TEST(QuillonAreaView, AClickPutsTheCaretAtTheCharacterUnderIt)
{
	ViewFixture f(u"first line\rsecond line\fon page two");
	const VDocTextLayout& layout = f.fView.GetLayout();
	ASSERT_EQ(layout.GetNumPage(), 2);
	// Just right of each position's caret, the click lands on that position.
	for (const sLONG position : { 0, 3, 11, 17, 23, 27 }) {
		sLONG page = 0;
		double x = 0, top = 0, height = 0;
		ASSERT_TRUE(layout.GetCaretBox(position, page, x, top, height)) << position;
		const VPoint frame = f.fView.PageToFrameUserSpace({ x + 1, top + height / 2 }, page, 72);
		f.fView.ClickAt(f.fView.FrameToHwnd(frame));
		sLONG start = -1, end = -1;
		f.fView.GetSelection(start, end);
		EXPECT_EQ(start, position) << "page " << page;
		EXPECT_EQ(end, position);
		EXPECT_EQ(f.fView.GetCurrentPage(), page) << position;
	}
}

TEST(QuillonAreaView, PointsGoFromWindowToPageAndBack)
{
	ViewFixture f(u"a\fb\fc");
	const auto& pages = f.fView.GetLayout().GetPages();
	ASSERT_EQ(pages.size(), 3u);
	EXPECT_EQ(f.fView.HwndToFrame({ 130, 70 }), (VPoint{ 30, 20 }));
	for (sLONG page = 0; page < 3; ++page) {
		const VPoint inPage{ 200, 300 };
		const VPoint window = f.fView.FrameToHwnd(f.fView.PageToFrameUserSpace(inPage, page, 72));
		sLONG back = -1;
		EXPECT_EQ(f.fView.FrameToPageUserSpace(f.fView.HwndToFrame(window), back, 72), inPage) << page;
		EXPECT_EQ(back, page);
	}
	// Pages stand one under another, a gap apart; at 144 dpi page units are twice the points.
	EXPECT_EQ(f.fView.GetPageOrigin(1).fY - f.fView.GetPageOrigin(0).fY, pages[0].fHeight + VQuillonAreaView::kPageGap);
	sLONG page = -1;
	EXPECT_EQ(f.fView.FrameToPageUserSpace(f.fView.PageToFrameUserSpace({ 10, 20 }, 1, 72), page, 144), (VPoint{ 20, 40 }));
	// Embedded, there is one page at the frame's origin.
	f.fView.SetPageMode(0);
	EXPECT_EQ(f.fView.FrameToPageUserSpace({ 5, 2000 }, page, 72), (VPoint{ 5, 2000 }));
	EXPECT_EQ(page, 0);
}

TEST(QuillonAreaView, TheFocusMovesBetweenTheBodyAndHeadersAndFooters)
{
	ViewFixture f(u"body\x1C" u"second");
	// The current page shows no header yet.
	EXPECT_FALSE(f.fView.SetFocusToHeader(false));
	EXPECT_EQ(f.fView.GetFocusPart(), nullptr);
	// A section's header is made where there was none, and typing goes into it.
	ASSERT_TRUE(f.fView.SetFocusToHeader(1, 0));
	ASSERT_NE(f.fView.GetFocusPart(), nullptr);
	EXPECT_EQ(*f.fView.GetFocusPart(), (VDocPagePartKey{ false, 1, 0 }));
	EXPECT_EQ(f.fView.GetCurrentPage(), 1) << "the section's first page";
	f.fView.ReplaceText(VString(u"top\fline"));
	ASSERT_NE(f.fDocument.GetPagePart({ false, 1, 0 }), nullptr);
	EXPECT_EQ(f.fDocument.GetPagePart({ false, 1, 0 })->GetText(0, -1).ToUTF8(), "topline") << "a header takes no page break";
	EXPECT_EQ(f.Text(), "body\x1C" "second");
	EXPECT_EQ(f.fView.GetLayout().GetPages()[1].fHeaderSubsection, 0) << "its page shows it";
	// Back in the body, then into the footer of the current page once it has one.
	f.fView.SetFocusToBody();
	EXPECT_EQ(f.fView.GetFocusPart(), nullptr);
	f.fView.Select(7, 7);
	EXPECT_TRUE(f.fView.SetFocusToHeader(false)) << "page 2 shows section 2's header";
	f.fView.SetFocusToBody();
	EXPECT_FALSE(f.fView.SetFocusToFooter(false));
	ASSERT_TRUE(f.fView.SetFocusToFooter(0, 3));
	f.fView.ReplaceText(VString("foot"));
	EXPECT_EQ(f.fDocument.GetPagePart({ true, 0, 3 })->GetText(0, -1).ToUTF8(), "foot");
	// Embedded text has no pages to hold a header.
	f.fView.SetFocusToBody();
	f.fView.SetPageMode(0);
	EXPECT_FALSE(f.fView.SetFocusToHeader(0, 0));
	EXPECT_EQ(f.fView.GetFocusPart(), nullptr);
}

TEST(QuillonAreaView, AClickInAHeaderTypesIntoItOnThatPage)
{
	ViewFixture f(u"one\ftwo");
	f.fDocument.MakePagePart({ false, 0, 0 })->ReplaceText(0, 0, VString("HEAD"));
	const VDocTextLayout& layout = f.fView.GetLayout();
	ASSERT_EQ(layout.GetNumPage(), 2);
	const VDocLayoutPage& second = layout.GetPages()[1];
	const VDocTextLayout* header = layout.GetPagePartLayout({ false, 0, 0 });
	ASSERT_NE(header, nullptr);
	sLONG page = 0;
	double x = 0, top = 0, height = 0;
	ASSERT_TRUE(header->GetCaretBox(2, page, x, top, height));
	// Just right of "HE" in page 2's header.
	const VPoint inPage{ second.fHeader.fLeft + x + 1, second.fHeader.fTop + top + height / 2 };
	f.fView.ClickAt(f.fView.FrameToHwnd(f.fView.PageToFrameUserSpace(inPage, 1, 72)));
	ASSERT_NE(f.fView.GetFocusPart(), nullptr);
	EXPECT_EQ(*f.fView.GetFocusPart(), (VDocPagePartKey{ false, 0, 0 }));
	EXPECT_EQ(f.fView.GetCurrentPage(), 1);
	f.fView.ReplaceText(VString("-"));
	EXPECT_EQ(f.fDocument.GetPagePart({ false, 0, 0 })->GetText(0, -1).ToUTF8(), "HE-AD");
	EXPECT_EQ(f.Text(), "one\ftwo");
	// A click in the body brings the focus back there.
	sLONG body = 0;
	ASSERT_TRUE(f.fView.GetLayout().GetCaretBox(5, body, x, top, height));
	f.fView.ClickAt(f.fView.FrameToHwnd(f.fView.PageToFrameUserSpace({ x + 1, top + height / 2 }, body, 72)));
	EXPECT_EQ(f.fView.GetFocusPart(), nullptr);
	sLONG start = 0, end = 0;
	f.fView.GetSelection(start, end);
	EXPECT_EQ(start, 5);
}

TEST(QuillonAreaView, UndoBringsBackEachChangeAndATypedRunAtOnce)
{
	ViewFixture f(u"Hello");
	EXPECT_FALSE(f.fView.CanUndo());
	EXPECT_FALSE(f.fView.Undo());
	// Three characters typed one after another: one state.
	f.fView.Select(5, 5);
	for (const char16_t c : std::u16string(u" yo"))
		f.fView.ReplaceText(VString(std::u16string_view(&c, 1)));
	// A deletion, then a character typed where it was: two more.
	f.fView.DeleteBackward();
	f.fView.ReplaceText(VString("u"));
	// A selection replaced, and a paragraph break: two more.
	f.fView.Select(0, 5);
	f.fView.ReplaceText(VString("Hi"));
	f.fView.ReplaceText(VString(u"\r"));
	EXPECT_EQ(f.Text(), "Hi\r yu");
	// Nothing to delete leaves no state.
	f.fView.Select(0, 0);
	f.fView.DeleteBackward();
	struct Step {
		const char* fText;
		sLONG fStart, fEnd;
	};
	const Step kBack[] = {
		{ "Hi yu", 2, 2 }, { "Hello yu", 0, 5 }, { "Hello y", 7, 7 }, { "Hello yo", 8, 8 }, { "Hello", 5, 5 },
	};
	for (const Step& step : kBack) {
		ASSERT_TRUE(f.fView.Undo()) << step.fText;
		EXPECT_EQ(f.Text(), step.fText);
		EXPECT_EQ(f.Selection(), std::make_pair(step.fStart, step.fEnd)) << step.fText;
	}
	EXPECT_FALSE(f.fView.CanUndo());
	// Redo goes forward again; a new change drops what was left to redo.
	ASSERT_TRUE(f.fView.Redo());
	ASSERT_TRUE(f.fView.Redo());
	EXPECT_EQ(f.Text(), "Hello y");
	f.fView.ReplaceText(VString("!"));
	EXPECT_FALSE(f.fView.CanRedo());
	ASSERT_TRUE(f.fView.Undo());
	EXPECT_EQ(f.Text(), "Hello y");
}

TEST(QuillonAreaView, AGroupIsUndoneAtOnceAndOutsideChangesEndTheHistory)
{
	ViewFixture f(u"abc");
	f.fView.Select(3, 3);
	// Nested groups with the view's changes and a change the document is told of.
	f.fView.BeginGroupUndo();
	f.fView.ReplaceText(VString("d"));
	f.fView.BeginGroupUndo();
	f.fDocument.ReplaceText(0, 0, VString("0"));
	f.fView.DocumentChanged();
	f.fView.EndGroupUndo();
	EXPECT_FALSE(f.fView.Undo()) << "not while a group is open";
	f.fView.ReplaceText(VString("e"));
	f.fView.EndGroupUndo();
	EXPECT_EQ(f.Text(), "0abced");
	// An empty group leaves no state.
	f.fView.BeginGroupUndo();
	f.fView.EndGroupUndo();
	ASSERT_TRUE(f.fView.Undo());
	EXPECT_EQ(f.Text(), "abc");
	EXPECT_FALSE(f.fView.CanUndo());
	ASSERT_TRUE(f.fView.Redo());
	EXPECT_EQ(f.Text(), "0abced");
	// A header's text comes back too, with the focus in it, in the header object held before.
	ASSERT_TRUE(f.fView.SetFocusToHeader(0, 0));
	const std::shared_ptr<VDocText> held = f.fDocument.GetPagePart({ false, 0, 0 });
	f.fView.ReplaceText(VString("HEAD"));
	f.fView.SetFocusToBody();
	f.fView.ReplaceText(VString("x"));
	ASSERT_TRUE(f.fView.Undo());
	ASSERT_TRUE(f.fView.Undo());
	EXPECT_EQ(f.fDocument.GetPagePart({ false, 0, 0 }), held);
	EXPECT_EQ(held->GetText(0, -1).ToUTF8(), "");
	ASSERT_NE(f.fView.GetFocusPart(), nullptr);
	EXPECT_EQ(*f.fView.GetFocusPart(), (VDocPagePartKey{ false, 0, 0 }));
	EXPECT_EQ(f.Text(), "0abced");
	// A change made outside the view and outside a group: nothing leads back from it.
	f.fView.SetFocusToBody();
	f.fView.ReplaceText(VString("y"));
	f.fDocument.ReplaceText(0, 0, VString("z"));
	f.fView.DocumentChanged();
	EXPECT_FALSE(f.fView.CanUndo());
	EXPECT_FALSE(f.fView.CanRedo());
	EXPECT_EQ(f.Text(), "zy0abced");
}

TEST(QuillonAreaView, ADragSelectsFromThePressEitherWay)
{
	ViewFixture f(u"first line\rsecond line\fon page two");
	struct Drag {
		sLONG fFrom, fTo, fStart, fEnd;
	};
	const Drag kDrags[] = {
		{ 3, 9, 3, 9 }, // forward on a line
		{ 9, 3, 3, 9 }, // backward
		{ 2, 17, 2, 17 }, // onto the next line
		{ 27, 4, 4, 27 }, // back from page 2 to page 1
		{ 5, 5, 5, 5 }, // back where it began
	};
	for (const Drag& drag : kDrags) {
		f.fView.ClickAt(f.WindowPointOf(drag.fFrom));
		// Through another position first: the selection follows the pointer, the press stays.
		f.fView.ExtendTo(f.WindowPointOf(drag.fFrom == 0 ? 1 : 0));
		f.fView.ExtendTo(f.WindowPointOf(drag.fTo));
		EXPECT_EQ(f.Selection(), std::make_pair(drag.fStart, drag.fEnd)) << drag.fFrom << " to " << drag.fTo;
	}
	// Typing replaces the dragged selection.
	f.fView.ClickAt(f.WindowPointOf(0));
	f.fView.ExtendTo(f.WindowPointOf(6));
	f.fView.ReplaceText(VString("1st "));
	EXPECT_EQ(f.Text(), "1st line\rsecond line\fon page two");
}

TEST(QuillonAreaView, ADragOutOfAHeaderStopsAtItsEnd)
{
	ViewFixture f(u"one\ftwo");
	f.fDocument.MakePagePart({ false, 0, 0 })->ReplaceText(0, 0, VString("HEAD"));
	const VDocTextLayout& layout = f.fView.GetLayout();
	const VDocLayoutPage& first = layout.GetPages()[0];
	const VDocTextLayout* header = layout.GetPagePartLayout({ false, 0, 0 });
	ASSERT_NE(header, nullptr);
	sLONG page = 0;
	double x = 0, top = 0, height = 0;
	ASSERT_TRUE(header->GetCaretBox(1, page, x, top, height));
	const VPoint inPage{ first.fHeader.fLeft + x + 1, first.fHeader.fTop + top + height / 2 };
	f.fView.ClickAt(f.fView.FrameToHwnd(f.fView.PageToFrameUserSpace(inPage, 0, 72)));
	ASSERT_NE(f.fView.GetFocusPart(), nullptr);
	// Down into the body: to the header's end, the focus kept.
	f.fView.ExtendTo(f.WindowPointOf(2));
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(1), sLONG(4)));
	ASSERT_NE(f.fView.GetFocusPart(), nullptr);
	EXPECT_EQ(*f.fView.GetFocusPart(), (VDocPagePartKey{ false, 0, 0 }));
	EXPECT_EQ(f.Text(), "one\ftwo");
}

TEST(QuillonAreaView, ScrollingShowsTheCaretAndClicksLandOnWhatIsShown)
{
	ViewFixture f(u"one\ftwo\fthree");
	ASSERT_EQ(f.fView.GetLayout().GetNumPage(), 3);
	EXPECT_EQ(f.fView.GetMaxScroll(), 0) << "no shown height: nothing to scroll";
	EXPECT_FALSE(f.fView.ScrollTo(100));
	f.fView.SetFrame({ 100, 50 }, 400, 300);
	const double max = f.fView.GetMaxScroll();
	const VDocLayoutPage& last = f.fView.GetLayout().GetPages().back();
	EXPECT_DOUBLE_EQ(max, f.fView.GetPageOrigin(2).fY + last.fHeight + VQuillonAreaView::kPageGap - 300);
	EXPECT_FALSE(f.fView.ScrollTo(-20)) << "already at the top";
	ASSERT_TRUE(f.fView.ScrollTo(max + 500));
	EXPECT_DOUBLE_EQ(f.fView.GetScroll(), max);
	// The caret at the start, scrolled into the shown height, then the end of the text.
	const auto caretShown = [&f](sLONG inPosition) {
		const VPoint window = f.WindowPointOf(inPosition);
		return window.fY >= 50 && window.fY <= 350;
	};
	f.fView.Select(0, 0);
	EXPECT_FALSE(caretShown(0));
	f.fView.ScrollToCaret();
	EXPECT_TRUE(caretShown(0)) << f.fView.GetScroll();
	f.fView.Select(13, 13);
	f.fView.ScrollToCaret();
	EXPECT_TRUE(caretShown(13)) << f.fView.GetScroll();
	EXPECT_GT(f.fView.GetScroll(), 0);
	// A click where page 3's text shows lands in it, and window and page points agree.
	f.fView.ClickAt(f.WindowPointOf(10));
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(10), sLONG(10)));
	sLONG page = -1;
	const VPoint inPage = f.fView.FrameToPageUserSpace(f.fView.HwndToFrame({ 180, 120 }), page, 72);
	const VPoint back = f.fView.FrameToHwnd(f.fView.PageToFrameUserSpace(inPage, page, 72));
	EXPECT_NEAR(back.fX, 180, 1e-9);
	EXPECT_NEAR(back.fY, 120, 1e-9);
	// Text taken out scrolls back within what is left.
	f.fView.Select(3, 14);
	f.fView.ReplaceText(VString());
	ASSERT_EQ(f.fView.GetLayout().GetNumPage(), 1);
	EXPECT_LT(f.fView.GetMaxScroll(), max);
	EXPECT_DOUBLE_EQ(f.fView.GetScroll(), f.fView.GetMaxScroll());
}

TEST(QuillonAreaView, AClickPastALinesEndPutsTheCaretAtItsEnd)
{
	ViewFixture f(u"first line\rsecond line\fon page two");
	struct Row {
		sLONG fLineStart, fCaret;
	};
	// A line ended by a paragraph end or a page break: before it; the text's last line: the end.
	const Row kRows[] = { { 0, 10 }, { 11, 22 }, { 23, 34 } };
	for (const Row& row : kRows) {
		const VPoint start = f.WindowPointOf(row.fLineStart);
		f.fView.ClickAt({ start.fX + 400, start.fY });
		EXPECT_EQ(f.Selection(), std::make_pair(row.fCaret, row.fCaret)) << row.fLineStart;
	}
}

TEST(QuillonAreaView, ChangesTheViewWasNotToldOfAreFollowed)
{
	ViewFixture f(u"one");
	f.fView.Select(3, 3);
	f.fView.ReplaceText(VString("!"));
	ASSERT_EQ(f.fView.GetLayout().GetNumPage(), 1);
	// Nothing changed: the view keeps its layout and its undo state.
	const VDocTextLayout* before = &f.fView.GetLayout();
	f.fView.FollowDocument();
	EXPECT_EQ(&f.fView.GetLayout(), before);
	EXPECT_TRUE(f.fView.CanUndo());
	// The text, a header's text and the attributes changed behind the view's back.
	const std::function<void(VDocText&)> kChanges[] = {
		[](VDocText& ioText) { ioText.ReplaceText(0, 0, VString(u"zero\f")); },
		[](VDocText& ioText) { ioText.MakePagePart({ false, 0, 0 })->ReplaceText(0, 0, VString("HEAD")); },
		[](VDocText& ioText) { (void)ioText.GetDocumentAttributes(); },
	};
	for (const auto& change : kChanges) {
		f.fView.ReplaceText(VString("?"));
		ASSERT_TRUE(f.fView.CanUndo());
		change(f.fDocument);
		f.fView.FollowDocument();
		EXPECT_FALSE(f.fView.CanUndo()) << "no state leads back past a change the view did not make";
	}
	EXPECT_EQ(f.fView.GetLayout().GetNumPage(), 2) << "laid out again with the page break";
	ASSERT_NE(f.fView.GetLayout().GetPagePartLayout({ false, 0, 0 }), nullptr);
}

namespace {

// "Hello " plain, "bold" bold, then an inline picture and " end".
VDocText StyledWithPicture()
{
	VDocText document;
	VDocCharacterStyle bold;
	bold.fBold = true;
	VDocParagraph content;
	content.AppendText(VString("Hello "), VDocCharacterStyle());
	content.AppendText(VString("bold"), bold);
	document.SetContent(content);
	const VString id = document.AddImage({ "image/png", std::make_shared<const std::vector<ulmo::uBYTE>>(std::vector<ulmo::uBYTE>{ 9, 8, 7 }), VString("pic") });
	VSpanTextContent picture;
	picture.ReplaceWithSpanRef(0, 0, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Image, id));
	(void)document.ReplaceWithContent(10, 10, picture.GetParagraph());
	(void)document.ReplaceText(11, 11, VString(" end"));
	return document;
}

bool IsBold(const VDocText& inText, sLONG inStart, sLONG inEnd)
{
	ulmo::uLONG mixed = 0;
	return inText.GetBody().GetStyleOfRange(inStart, inEnd, mixed).fBold.value_or(false) && mixed == 0;
}

} // namespace

TEST(QuillonAreaView, CopiedSelectionsPasteWithTheirStylesAndPicturesThroughAScrap)
{
	VDocText source = StyledWithPicture();
	VQuillonAreaView from(source);
	from.Select(8, 11); // "ld" bold and the picture
	ulmo::VScrap scrap;
	PutDocumentInScrap(scrap, from.CopySelection());
	VString text;
	ASSERT_TRUE(scrap.GetText(text));
	EXPECT_EQ(text.ToUTF8(), "ld"); // a picture has no text

	ViewFixture f(u"<>");
	f.fView.Select(1, 1);
	VDocText pasted;
	ASSERT_TRUE(GetDocumentFromScrap(scrap, pasted));
	f.fView.ReplaceWithDocument(pasted);
	EXPECT_EQ(f.fDocument.GetLength(), 5);
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(4), sLONG(4)));
	EXPECT_TRUE(IsBold(f.fDocument, 1, 3));
	EXPECT_FALSE(IsBold(f.fDocument, 0, 1));
	// The picture's bytes came along: the document holds them under the same identifier.
	const VString id = f.fDocument.GetInlineImageIn(3, 4);
	ASSERT_FALSE(id.IsEmpty());
	ASSERT_NE(f.fDocument.GetImage(id), nullptr);
	EXPECT_EQ(*f.fDocument.GetImage(id)->fBytes, (std::vector<ulmo::uBYTE>{ 9, 8, 7 }));
	// One undo state for the paste.
	ASSERT_TRUE(f.fView.Undo());
	EXPECT_EQ(f.Text(), "<>");
	EXPECT_FALSE(f.fView.CanUndo());
}

TEST(QuillonAreaView, PastedTextIsCheckedAndKeptToWhatTheFocusedTextHolds)
{
	struct Case {
		const char* fName;
		std::u16string fScrapText; // empty: a styled fragment with a page break instead
		bool fInHeader;
		std::string fExpected;
	};
	const Case cases[] = {
		// Another program's table marks make no cells; its line ends are paragraph ends.
		{ "foreign marks", u"a\x1F" u"b\x1E" u"c\rd", false, "abc\rd" },
		{ "text into a header", u"x\fy", true, "xy" },
		{ "fragment with a page break into a header", u"", true, "pq" },
		{ "fragment with a page break into the body", u"", false, "p\fq" },
	};
	for (const Case& c : cases) {
		ulmo::VScrap scrap;
		if (c.fScrapText.empty()) {
			VDocText fragment;
			(void)fragment.ReplaceText(0, 0, VString("p\fq"));
			PutDocumentInScrap(scrap, fragment);
		} else {
			scrap.SetText(VString(std::u16string_view(c.fScrapText)));
		}
		ViewFixture f(u"");
		if (c.fInHeader) {
			ASSERT_TRUE(f.fView.SetFocusToHeader(0, 0)) << c.fName;
		}
		VDocText pasted;
		ASSERT_TRUE(GetDocumentFromScrap(scrap, pasted)) << c.fName;
		f.fView.ReplaceWithDocument(pasted);
		EXPECT_EQ(f.fView.GetFocusedText().GetText(0, -1).ToUTF8(), c.fExpected) << c.fName;
		EXPECT_TRUE(f.fDocument.GetTables().empty()) << c.fName;
	}
	// An empty scrap, or one whose styled kind is no document, pastes nothing of it.
	ulmo::VScrap empty;
	VDocText pasted;
	EXPECT_FALSE(GetDocumentFromScrap(empty, pasted));
	empty.PutData(VString(kQuillonScrapKind), { '{', '}' });
	EXPECT_FALSE(GetDocumentFromScrap(empty, pasted));
}

TEST(QuillonAreaView, ArrowsUpAndDownAndHomeAndEndMoveAlongTheLines)
{
	// Three lines alike, the third on page two: 0-6, 7-13 (the page break at 13), 14-20.
	ViewFixture f(u"abcdef\rabcdef\fabcdef");
	const struct {
		sLONG fFrom;
		std::function<void(VQuillonAreaView&)> fMove;
		sLONG fTo;
		const char* fName;
	} cases[] = {
		{ 10, [](VQuillonAreaView& v) { v.MoveCaretToLine(-1); }, 3, "up keeps the place across" },
		{ 3, [](VQuillonAreaView& v) { v.MoveCaretToLine(1); }, 10, "down" },
		{ 17, [](VQuillonAreaView& v) { v.MoveCaretToLine(-1); }, 10, "up from a page's first line to the last of the page before" },
		{ 10, [](VQuillonAreaView& v) { v.MoveCaretToLine(1); }, 17, "down onto the next page" },
		{ 3, [](VQuillonAreaView& v) { v.MoveCaretToLine(-1); }, 3, "up on the first line stays" },
		{ 17, [](VQuillonAreaView& v) { v.MoveCaretToLine(1); }, 17, "down on the last line stays" },
		{ 10, [](VQuillonAreaView& v) { v.MoveCaretInLine(false); }, 7, "home" },
		{ 9, [](VQuillonAreaView& v) { v.MoveCaretInLine(true); }, 13, "end, before the page break" },
		{ 17, [](VQuillonAreaView& v) { v.MoveCaretInLine(false); }, 14, "home on page two" },
	};
	ASSERT_EQ(f.fView.GetLayout().GetNumPage(), 2);
	for (const auto& c : cases) {
		f.fView.Select(c.fFrom, c.fFrom);
		c.fMove(f.fView);
		EXPECT_EQ(f.Selection(), std::make_pair(c.fTo, c.fTo)) << c.fName;
	}
	// A selection goes: up from its start, down from its end.
	f.fView.Select(3, 10);
	f.fView.MoveCaretToLine(1);
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(17), sLONG(17)));
}

TEST(QuillonAreaView, ShiftWithTheArrowsMovesTheCaretEndOfTheSelection)
{
	// As above: 0-6, 7-13 (the page break at 13), 14-20.
	ViewFixture f(u"abcdef\rabcdef\fabcdef");
	using Move = std::function<void(VQuillonAreaView&)>;
	const Move right = [](VQuillonAreaView& v) { v.MoveCaret(1, true); };
	const Move left = [](VQuillonAreaView& v) { v.MoveCaret(-1, true); };
	const Move up = [](VQuillonAreaView& v) { v.MoveCaretToLine(-1, true); };
	const Move down = [](VQuillonAreaView& v) { v.MoveCaretToLine(1, true); };
	const Move home = [](VQuillonAreaView& v) { v.MoveCaretInLine(false, true); };
	const Move end = [](VQuillonAreaView& v) { v.MoveCaretInLine(true, true); };
	// Each run from a caret at fFrom; the selection after each of its moves.
	const struct {
		sLONG fFrom;
		std::vector<std::pair<Move, std::pair<sLONG, sLONG>>> fMoves;
		const char* fName;
	} runs[] = {
		{ 3, { { right, { 3, 4 } }, { right, { 3, 5 } }, { left, { 3, 4 } }, { left, { 3, 3 } }, { left, { 2, 3 } } }, "right, then back over the anchor" },
		{ 10, { { up, { 3, 10 } }, { down, { 10, 10 } }, { down, { 10, 17 } } }, "up, down over the anchor, down onto page two" },
		{ 10, { { home, { 7, 10 } }, { end, { 10, 13 } } }, "home, then end past the anchor" },
		{ 0, { { left, { 0, 0 } }, { up, { 0, 0 } } }, "nothing before the start" },
		{ 20, { { right, { 20, 20 } }, { home, { 14, 20 } } }, "nothing after the end" },
	};
	for (const auto& run : runs) {
		f.fView.Select(run.fFrom, run.fFrom);
		size_t step = 0;
		for (const auto& [move, selection] : run.fMoves) {
			move(f.fView);
			EXPECT_EQ(f.Selection(), selection) << run.fName << ", move " << ++step;
		}
	}
	// A drag backward keeps its press as the anchor: shift+right moves the start.
	f.fView.ClickAt(f.WindowPointOf(9));
	f.fView.ExtendTo(f.WindowPointOf(5));
	ASSERT_EQ(f.Selection(), std::make_pair(sLONG(5), sLONG(9)));
	right(f.fView);
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(6), sLONG(9)));
	// Without shift the selection drops to its start.
	f.fView.MoveCaret(-1);
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(6), sLONG(6)));
}

TEST(QuillonAreaView, TheContextMenusFontPartShowsAndSetsTheSelectionsStyle)
{
	ViewFixture f(u"Hello world");
	const auto menuOf = [&](ulmo::VMenu& ioMenu) {
		QuillonFontItemStates states;
		AppendQuillonFontItems(ioMenu, f.fView, states);
		return states;
	};
	const auto has = [](const std::vector<VString>& inIDs, const char* inID) { return std::find(inIDs.begin(), inIDs.end(), VString(inID)) != inIDs.end(); };
	const auto bold = [&](sLONG inStart, sLONG inEnd) {
		ulmo::uLONG mixed = 0;
		f.fView.Select(inStart, inEnd);
		const VDocCharacterStyle style = f.fView.GetSelectionStyle(mixed);
		return (mixed & kDocStyleBold) ? "mixed" : style.fBold.value_or(false) ? "bold" : "plain";
	};

	f.fView.Select(0, 5);
	ulmo::VMenu menu;
	QuillonFontItemStates states = menuOf(menu);
	ASSERT_EQ(menu.CountItems(), 2);
	ulmo::VMenu* styles = menu.GetItem(1)->GetSubMenu();
	ulmo::VMenu* sizes = menu.GetItem(2)->GetSubMenu();
	ASSERT_TRUE(styles && sizes);
	std::vector<std::string> ids;
	for (sLONG i = 1; i <= styles->CountItems(); ++i)
		ids.push_back(styles->GetItem(i)->GetCommandID().ToUTF8());
	EXPECT_EQ(ids, (std::vector<std::string>{ "Style:Bold", "Style:Italic", "Style:Underline", "Style:LineThrough" }));
	EXPECT_EQ(sizes->CountItems(), 18);
	EXPECT_TRUE(states.fChecked.empty() && states.fMixed.empty() && states.fDisabled.empty());

	// Bold on the first word, then on the whole text (mixed) off; each one undo state.
	ASSERT_TRUE(DoQuillonFontCommand(f.fView, VString("Style:Bold"), nullptr));
	EXPECT_EQ(f.Selection(), std::make_pair(sLONG(0), sLONG(5))) << "the selection stays";
	EXPECT_STREQ(bold(0, 5), "bold");
	EXPECT_STREQ(bold(5, 11), "plain");
	f.fView.Select(0, 5);
	ulmo::VMenu checked;
	EXPECT_TRUE(has(menuOf(checked).fChecked, "Style:Bold"));
	f.fView.Select(0, 11);
	ulmo::VMenu mixed;
	states = menuOf(mixed);
	EXPECT_TRUE(has(states.fMixed, "Style:Bold") && !has(states.fChecked, "Style:Bold"));
	ASSERT_TRUE(DoQuillonFontCommand(f.fView, VString("Style:Bold"), nullptr));
	EXPECT_STREQ(bold(0, 11), "plain");
	ASSERT_TRUE(f.fView.Undo());
	EXPECT_STREQ(bold(0, 5), "bold");
	EXPECT_STREQ(bold(5, 11), "plain");

	// A size: its item checked after.
	f.fView.Select(6, 11);
	const ulmo::VLong eighteen(18);
	ASSERT_TRUE(DoQuillonFontCommand(f.fView, VString("Size:18pt"), &eighteen));
	ulmo::uLONG sized = 0;
	EXPECT_EQ(f.fView.GetSelectionStyle(sized).fFontSize.value_or(0), 18);
	ulmo::VMenu sizedMenu;
	EXPECT_TRUE(has(menuOf(sizedMenu).fChecked, "Size:18pt"));

	// The caret alone: every item disabled, nothing done; another item's path is no font item.
	f.fView.Select(3, 3);
	ulmo::VMenu caret;
	EXPECT_EQ(menuOf(caret).fDisabled.size(), 24u);
	EXPECT_FALSE(DoQuillonFontCommand(f.fView, VString("Style:Italic"), nullptr));
	f.fView.Select(0, 5);
	EXPECT_FALSE(DoQuillonFontCommand(f.fView, VString("copy"), nullptr));
	EXPECT_FALSE(DoQuillonFontCommand(f.fView, VString("Size:Bold"), nullptr));
}
