// The styled-document area's view over a document: typing and deleting through it, clicks
// placing the caret on the character under them, points between window and pages and back,
// and the focus moving between the body and the headers and footers of sections.

#include "forms/objects/VFormObject_Quillon.h"

#include <gtest/gtest.h>

#include <string>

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
