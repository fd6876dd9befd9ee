// The document layout the styled-document commands share: a command's changes reach the view
// the document is attached to as one undo group told once, reading never touches the view, and
// the layout on pages follows the document without being made again for every question.

#include "document/VQuillonDocumentObject.h"
#include "document/commands/StyledDocumentParams.h"

#include "platform/scribe/VDocTextLayout.h"
#include "platform/scribe/VTreeTextStyle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using ulmo::sLONG;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// A view that writes down what the layout tells it.
class RecordingView final : public IDocTextView {
public:
	explicit RecordingView(const VDocText& inDocument)
		: fLayout(new VDocTextLayout(inDocument), false)
	{
		fLayout->SetPageMode(0);
	}
	VDocTextLayout* RetainBodyLayout() override
	{
		fLayout->Retain();
		return fLayout.Get();
	}
	void BeginGroupUndo() override { fCalls += "begin "; }
	void EndGroupUndo() override { fCalls += "end "; }
	void DocumentChanged() override { fCalls += "changed "; }
	void TextReplaced(const VDocText&, sLONG inStart, sLONG inEnd, sLONG inLength) override
	{
		fCalls += "replaced " + std::to_string(inStart) + "-" + std::to_string(inEnd) + "+" + std::to_string(inLength) + " ";
	}
	ulmo::uLONG GetShowRefs() const override { return fShowRefs; }
	void ShowRefs(ulmo::uLONG inShowRefs) override { fShowRefs = inShowRefs; }

	ulmo::uLONG fShowRefs = ulmo::kShowRefsValues;

	VRefPtr<VDocTextLayout> fLayout;
	std::string fCalls;
};

VRefPtr<VQuillonDocumentObject> NewDocument(const char* inText)
{
	VRefPtr<VQuillonDocumentObject> document(new VQuillonDocumentObject(), false);
	document->GetDocText().ReplaceText(0, 0, VString(inText));
	return document;
}

} // namespace

TEST(QuillonDocumentLayout, ACommandsChangesAreOneUndoGroupOfTheAttachedView)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("Hello");
	VRefPtr<VQuillonDocumentObject> range(document->NewRange(0, 5, kQuillonTextRange), false);
	RecordingView view(document->GetDocText());
	range->AttachView(&view);
	EXPECT_TRUE(document->IsShownInView()) << "every object of the document shares the attachment";
	EXPECT_EQ(document->GetView(), &view);
	{
		// A read-only use changes nothing and never opens a group.
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(document.Get(), layout, true);
		ASSERT_NE(layout, nullptr);
		EXPECT_EQ(layout->ReplaceText(VString("x"), 0, 0), 0);
		EXPECT_EQ(layout->GetTextLength(), 5);
	}
	EXPECT_EQ(view.fCalls, "");
	{
		// Two changes under a writing use, and the same document read within it: one group,
		// the view told once the last use ends.
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(range.Get(), layout, false);
		ASSERT_NE(layout, nullptr);
		EXPECT_EQ(layout->ReplaceText(VString("Hi "), 0, 0), 3);
		{
			VQuillonDocumentLayout* source = nullptr;
			stQuillonGetDocumentInterface reading(document.Get(), source, true);
			EXPECT_EQ(source, layout);
			EXPECT_EQ(layout->ReplaceWithFragment(source->CreateFragment(3, 8), 8, 8, nullptr), 5);
		}
		EXPECT_EQ(view.fCalls, "begin replaced 0-0+3 replaced 8-8+5 ");
	}
	EXPECT_EQ(view.fCalls, "begin replaced 0-0+3 replaced 8-8+5 changed end ");
	EXPECT_EQ(document->GetDocText().GetText(0, -1).ToUTF8(), "Hi HelloHello");
	EXPECT_EQ(document->RetainPageLayout().Get() == view.fLayout.Get(), false) << "paging never uses the view's layout";

	// A writing use that changes nothing leaves the view alone (a missing bookmark removed).
	view.fCalls.clear();
	{
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		EXPECT_FALSE(layout->RemoveBookmark(VString("none")));
	}
	EXPECT_EQ(view.fCalls, "");

	// The view going away within a command closes its group; the rest of the command changes
	// the document alone.
	{
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		(void)layout->ReplaceText(VString("!"), 0, 0);
		document->DetachView(&view);
		EXPECT_EQ(layout->ReplaceText(VString("!"), 0, 0), 1);
	}
	EXPECT_EQ(view.fCalls, "begin replaced 0-0+1 end ");
	EXPECT_FALSE(range->IsShownInView());
	EXPECT_EQ(document->GetDocText().GetText(0, -1).ToUTF8(), "!!Hi HelloHello");
}

TEST(QuillonDocumentLayout, OnlyTheAttachedViewIsDetachedAndTheLastOneWins)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("abc");
	RecordingView first(document->GetDocText()), second(document->GetDocText());
	document->AttachView(&first);
	document->AttachView(&second);
	document->DetachView(&first); // no longer attached: nothing happens
	EXPECT_EQ(document->GetView(), &second);
	{
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		(void)layout->ReplaceText(VString("z"), 3, 3);
	}
	EXPECT_EQ(first.fCalls, "");
	EXPECT_EQ(second.fCalls, "begin replaced 3-3+1 changed end ");
	// The body layout is the attached view's, the page layout the document's own.
	EXPECT_EQ(document->AcquireLayout(true)->RetainBodyLayout().Get(), second.fLayout.Get());
	document->ReleaseLayout();
}

TEST(QuillonDocumentLayout, ACommandOfAnotherThreadLeavesTheViewAlone)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("abc");
	RecordingView view(document->GetDocText());
	document->AttachView(&view);
	std::thread other([&] {
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		EXPECT_EQ(layout->ReplaceText(VString("z"), 3, 3), 1);
		EXPECT_NE(layout->RetainBodyLayout().Get(), view.fLayout.Get());
	});
	other.join();
	EXPECT_EQ(view.fCalls, "") << "the view is its own thread's";
	EXPECT_EQ(document->GetDocText().GetText(0, -1).ToUTF8(), "abcz");
}

TEST(QuillonDocumentLayout, AHeadersLayoutChangesGoThroughTheDocumentsViewAndGoWithIt)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("body");
	ASSERT_TRUE(document->GetDocText().MakePagePart({ false, 0, 0 }));
	VRefPtr<VQuillonDocumentObject> header(document->NewElementObject(VQuillonDocumentObject::GetPagePartElementID({ false, 0, 0 })), false);
	ASSERT_TRUE(header);
	RecordingView view(document->GetDocText());
	document->AttachView(&view);
	{
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(header.Get(), layout, false);
		ASSERT_NE(layout, nullptr);
		EXPECT_EQ(layout->ReplaceText(VString("HEAD"), 0, 0), 4);
		EXPECT_EQ(layout->GetView(), &view);
	}
	EXPECT_EQ(view.fCalls, "begin replaced 0-0+4 changed end ");
	EXPECT_EQ(header->GetDocument().GetText(0, -1).ToUTF8(), "HEAD");
	EXPECT_EQ(document->GetDocText().GetText(0, -1).ToUTF8(), "body");

	// The header made anew (its old text gone): an object of the old one has no layout, and a
	// command on it fails as on no document.
	VDocText fresh;
	fresh.ReplaceText(0, 0, VString("body"));
	document->GetDocText() = fresh;
	ASSERT_TRUE(document->GetDocText().MakePagePart({ false, 0, 0 }));
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(header.Get(), layout, false);
	EXPECT_EQ(layout, nullptr);
}

TEST(QuillonDocumentLayout, ThePageLayoutFollowsTheDocumentAndKeepsItsOwnPaper)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("one\ftwo");
	VRefPtr<VDocTextLayout> pages = document->RetainPageLayout();
	EXPECT_EQ(pages->GetNumPage(), 2);
	const double width = pages->GetPages().front().fWidth;
	const VDocTextLayout* kept = pages.Get();
	pages = nullptr;
	// Asked again: the same layout, which follows the change made since.
	{
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		(void)layout->InsertBreakOfType1(3, 3);
	}
	pages = document->RetainPageLayout();
	EXPECT_EQ(pages.Get(), kept);
	EXPECT_EQ(pages->GetNumPage(), 3) << "laid out again after the change";
	// Asked while it is held, another layout: a printer's paper set on the one held changes
	// nothing for the other; and it is gone once the held one is asked for again.
	pages->SetPageSize(200, 300);
	EXPECT_EQ(pages->GetPages().front().fWidth, 200);
	VRefPtr<VDocTextLayout> other = document->RetainPageLayout();
	EXPECT_NE(other.Get(), pages.Get());
	EXPECT_EQ(other->GetPages().front().fWidth, width);
	other = nullptr;
	pages = nullptr;
	pages = document->RetainPageLayout();
	EXPECT_EQ(pages.Get(), kept);
	EXPECT_EQ(pages->GetPages().front().fWidth, width);
}

TEST(QuillonDocumentLayout, StylesAndReferencesChangeThroughTheAttachedView)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("Hello world");
	RecordingView view(document->GetDocText());
	document->AttachView(&view);
	VQuillonDocumentLayout* layout = nullptr;
	{
		stQuillonGetDocumentInterface writing(document.Get(), layout, false);
		VDocCharacterStyle bold;
		bold.fBold = true;
		EXPECT_TRUE(layout->ApplyStyle(VTreeTextStyle(bold, kDocStyleAll, 0, 5), true));
		EXPECT_FALSE(layout->ApplyStyle(VTreeTextStyle(bold, kDocStyleAll, 0, 5), true)) << "bold already";
		// A link showing a label of four characters is one position; "42" shown by an
		// expression becomes two positions when frozen.
		EXPECT_EQ(layout->ReplaceWithSpanRef(ulmo::VSpanTextRef(ulmo::kSpanTextRef_URL, VString("http://x.org"), VString("link")), 11, 11, nullptr), 1);
		EXPECT_EQ(layout->ReplaceWithSpanRef(ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, VString("6*7"), VString("42")), 6, 6, nullptr), 1);
		EXPECT_TRUE(layout->FreezeExpressions(0, -1));
		EXPECT_FALSE(layout->FreezeExpressions(0, -1)) << "no expression left";
	}
	// The style changes no text (the selection stays); the freeze grew position 6 into two.
	EXPECT_EQ(view.fCalls, "begin replaced 11-11+1 replaced 6-6+1 replaced 6-7+2 changed end ");
	EXPECT_EQ(document->GetDocText().GetText(0, -1).ToUTF8(), "Hello 42worldlink");

	stQuillonGetDocumentInterface reading(document.Get(), layout, true);
	EXPECT_EQ(layout->GetUniChar(6), u'4');
	EXPECT_EQ(layout->GetUniChar(13), u'l') << "a reference's first character";
	EXPECT_EQ(layout->GetUniChar(14), 0) << "past the end";
	const VSpanRefAtRange link = layout->GetReferenceAtRange(2, 14);
	EXPECT_EQ(link.fKind, ulmo::kSpanTextRef_URL);
	EXPECT_EQ(link.fStart, 13);
	EXPECT_EQ(link.fEnd, 14);

	// The styles of the stretch, counted from its start or not.
	ulmo::uLONG mixed = 0;
	VRefPtr<VTreeTextStyle> styles = layout->RetainStyles(3, 8, true);
	EXPECT_EQ(styles->CreateUniformStyleOnRange(0, 2, mixed).fBold, std::optional<bool>(true));
	EXPECT_EQ(mixed, 0u);
	(void)styles->CreateUniformStyleOnRange(0, 3, mixed);
	EXPECT_EQ(mixed, kDocStyleBold);
	EXPECT_EQ(layout->RetainStyles(0, 14, false)->GetFirstUniformStyleRange(0), 5);
	EXPECT_EQ(layout->RetainStyles(0, 14, false)->GetFirstUniformStyleRange(6), 13) << "up to the link";
	// An empty stretch: the style of the character there.
	EXPECT_EQ(layout->RetainStyles(4, 4, false)->CreateUniformStyleOnRange(4, 4, mixed).fBold, std::optional<bool>(true));
	EXPECT_FALSE(layout->RetainStyles(5, 5, false)->CreateUniformStyleOnRange(5, 5, mixed).fBold.has_value());
}

TEST(QuillonDocumentLayout, TheReferenceDisplayIsTheAttachedViews)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("ab");
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface reading(document.Get(), layout, true);
	EXPECT_EQ(layout->GetReferenceDisplay(), ulmo::kShowRefsValues) << "no view: values";
	EXPECT_FALSE(layout->ShowReferences(ulmo::kShowRefsSources));
	RecordingView view(document->GetDocText());
	document->AttachView(&view);
	EXPECT_TRUE(layout->ShowReferences(ulmo::kShowRefsSources));
	EXPECT_EQ(view.fShowRefs, ulmo::kShowRefsSources);
	EXPECT_EQ(layout->GetReferenceDisplay(), ulmo::kShowRefsSources);
	EXPECT_EQ(view.fCalls, "") << "the document itself does not change";
}

TEST(QuillonDocumentLayout, AStyleTreeAppliesItsChildrenOverIt)
{
	VRefPtr<VQuillonDocumentObject> document = NewDocument("abcdef");
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(document.Get(), layout, false);
	VDocCharacterStyle bold, italic, notBold;
	bold.fBold = true;
	italic.fItalic = true;
	notBold.fBold = false;
	ASSERT_TRUE(layout->ApplyStyle(VTreeTextStyle(bold, kDocStyleAll, 0, 6), true));
	VTreeTextStyle tree(italic, kDocStyleAll, 0, 4);
	tree.AddChild(VRefPtr<VTreeTextStyle>(new VTreeTextStyle(notBold, kDocStyleBold, 2, 3), false));
	ASSERT_TRUE(layout->ApplyStyle(tree, true));
	// Without keeping the others, the stretch takes the style alone.
	ASSERT_TRUE(layout->ApplyStyle(VTreeTextStyle(italic, kDocStyleAll, 5, 6), false));
	const VRefPtr<VTreeTextStyle> styles = layout->RetainStyles(0, 6, false);
	const char* expected[] = { "bold italic", "bold italic", "italic", "bold italic", "bold", "italic" };
	for (sLONG at = 0; at < 6; ++at) {
		const VDocCharacterStyle style = styles->GetStyleAt(at);
		std::string found = style.fBold.value_or(false) ? "bold" : "";
		if (style.fItalic.value_or(false))
			found += found.empty() ? "italic" : " italic";
		EXPECT_EQ(found, expected[at]) << "position " << at;
	}
}

TEST(QuillonDocumentLayout, PagesAreLaidOutWithTheExpressionsComputed)
{
	// An expression showing "old" (computed here it has no value) and a page number, which only
	// the pages compute.
	const auto make = [] {
		VRefPtr<VQuillonDocumentObject> document = NewDocument("ab");
		VDocText& text = document->GetDocText();
		VSpanTextContent body = text.GetBody();
		body.ReplaceWithSpanRef(1, 1, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, VString("6*7"), VString("old")));
		body.ReplaceWithSpanRef(3, 3, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, VString(std::u16string_view(kDocPagingPageNumber)), VString("9")));
		text.SetBody(body);
		return document;
	};
	// Shown by no view: computed in the document itself.
	VRefPtr<VQuillonDocumentObject> alone = make();
	VRefPtr<VDocTextLayout> pages = alone->RetainComputedPageLayout(nullptr);
	EXPECT_EQ(alone->GetDocText().GetText(0, -1).ToUTF8(), "ab9");
	EXPECT_EQ(pages->GetNumPage(), 1);

	// Shown in a view: a copy computed and laid out, the view and its document left alone.
	VRefPtr<VQuillonDocumentObject> shown = make();
	RecordingView view(shown->GetDocText());
	shown->AttachView(&view);
	pages = shown->RetainComputedPageLayout(nullptr);
	EXPECT_EQ(shown->GetDocText().GetText(0, -1).ToUTF8(), "aoldb9");
	EXPECT_EQ(view.fCalls, "");
	EXPECT_NE(&pages->GetDocument(), &shown->GetDocText());
	EXPECT_EQ(pages->GetDocument().GetText(0, -1).ToUTF8(), "ab9");
	EXPECT_EQ(pages->GetNumPage(), 1);
}
