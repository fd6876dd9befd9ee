// Span references in the styled view: expressions evaluated through the installed delegate and
// the view's expression cache, shown as values or sources, frozen into text as one undo step,
// and written back into span text unchanged.

#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VSpanTextRef.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ulmo;

namespace {

// Answers "v:" and the source, counting the evaluations of each source.
class CountingDelegate : public ISpanTextRefDelegate {
public:
	// outValue is written only for an expression evaluated with a context. In the other cases it
	// stays as the caller passed it and no call is counted.
	void IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext* inContext) override
	{
		if (inKind != kSpanTextRef_Expression || !inContext)
			return;
		// Counted before fEmpty is looked at, so an evaluation that answers nothing still counts.
		// Reading fCalls with [] adds a zero entry for a source not seen yet.
		++fCalls[inReference.ToUTF8()];
		outValue = VString("v:") + inReference;
		if (fEmpty)
			outValue.Clear();
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	std::map<std::string, int> fCalls;
	bool fEmpty = false;
};

struct SpanReferencesView : ::testing::Test {
	CountingDelegate fDelegate;
	// Members go in reverse order of declaration: the view first, then this installer, then the
	// delegate, so the slot never points at a destroyed delegate while the view lives.
	StServiceInstaller<ISpanTextRefDelegate> fInstalled{ SpanTextRefDelegateSlot(), &fDelegate };
	// The view hands the context on to the delegate and never reads it.
	int fContextMarker = 0;
	VStyledTextEditView fView;
	SpanReferencesView()
	{
		fView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
		fView.SetTextBox(VRect::FromSize(10, 10, 300, 60));
		// The address only has to be non-null, since CountingDelegate answers nothing without a
		// context.
		fView.SetDBLanguageContext(reinterpret_cast<VDBLanguageContext*>(&fContextMarker));
	}
	std::string Text() const { return fView.GetText().ToUTF8(); }
	std::string Span() const
	{
		VString out;
		fView.GetSpanText(out);
		return out.ToUTF8();
	}
};

// Both references share the source x and the stored value "old", so "v:x" in the text shows an
// evaluation and the count for x shows whether the cache was used.
const char* const kTwoExpressions = "a <span qz-ref-type=\"0\" qz-ref=\"x\">old</span> b <span qz-ref-type=\"0\" qz-ref=\"x\">old</span>";

} // namespace

TEST_F(SpanReferencesView, LoadingEvaluatesEachSourceOnceThroughTheCache)
{
	ASSERT_TRUE(fView.SetSpanText(VString(kTwoExpressions)));
	EXPECT_EQ(Text(), "a v:x b v:x");
	EXPECT_EQ(fDelegate.fCalls["x"], 1) << "the second one came from the cache";
	EXPECT_TRUE(fView.HasSpanReferences());
	EXPECT_EQ(Span(), "a <span qz-ref-type=\"0\" qz-ref=\"x\">v:x</span> b <span qz-ref-type=\"0\" qz-ref=\"x\">v:x</span>");
	// Evaluated again only once the cache is cleared.
	fView.EvalExpressions(0, -1);
	EXPECT_EQ(fDelegate.fCalls["x"], 1);
	fView.ClearExpressionCache();
	// In "a v:x b v:x" the first reference lies at 2 to 5 and the second at 8 to 11, so the range
	// 0 to 3 reaches only the first.
	fView.EvalExpressions(0, 3);
	EXPECT_EQ(fDelegate.fCalls["x"], 2) << "only the first lies in the range";
}

TEST_F(SpanReferencesView, WithoutALanguageContextTheStoredValuesShowAndRoundTrip)
{
	// Has to come before the text is set, because loading already evaluates.
	fView.SetDBLanguageContext(nullptr);
	ASSERT_TRUE(fView.SetSpanText(VString(kTwoExpressions)));
	EXPECT_EQ(Text(), "a old b old");
	// Asks the map itself, since fCalls["x"] would add an entry. The delegate returns before
	// counting when it gets no context.
	EXPECT_TRUE(fDelegate.fCalls.empty());
	EXPECT_EQ(Span(), kTwoExpressions);
}

TEST_F(SpanReferencesView, SourcesShownByTheMaskAndValuesBack)
{
	// The stored value 3, the source 1+2 and the evaluated v:1+2 all differ, so the text tells
	// which of them is shown.
	ASSERT_TRUE(fView.SetSpanText(VString("<span qz-ref-type=\"0\" qz-ref=\"1+2\">3</span>!")));
	EXPECT_EQ(Text(), "v:1+2!");
	fView.ShowRefs(kShowRefsSources);
	EXPECT_EQ(Text(), "1+2!");
	EXPECT_EQ(Span(), "<span qz-ref-type=\"0\" qz-ref=\"1+2\">v:1+2</span>!") << "span text keeps the value";
	fView.ShowRefs(kShowRefsValues);
	EXPECT_EQ(Text(), "v:1+2!");
}

TEST_F(SpanReferencesView, FreezingMakesPlainTextAndUndoesAsOneStep)
{
	ASSERT_TRUE(fView.SetSpanText(VString(kTwoExpressions)));
	// Drops what loading left to undo, so that CanUndo below speaks of the freeze alone.
	fView.ClearUndo();
	// The selection covers only the "a", yet both references are frozen: the range passed to
	// FreezeExpressions decides, and 0 to -1 is the whole text.
	fView.SetSelection(0, 1);
	fView.ClearExpressionCache();
	fView.BeginGroupUndo();
	fView.FreezeExpressions(0, -1);
	fView.EndGroupUndo();
	EXPECT_EQ(Text(), "a v:x b v:x");
	EXPECT_FALSE(fView.HasSpanReferences());
	EXPECT_EQ(Span(), "a v:x b v:x");
	ASSERT_TRUE(fView.Undo());
	EXPECT_FALSE(fView.CanUndo()) << "one step";
	EXPECT_TRUE(fView.HasSpanReferences());
	EXPECT_EQ(Span(), "a <span qz-ref-type=\"0\" qz-ref=\"x\">v:x</span> b <span qz-ref-type=\"0\" qz-ref=\"x\">v:x</span>");
	// A read-only view freezes nothing.
	fView.SetEditable(false);
	fView.FreezeExpressions(0, -1);
	EXPECT_TRUE(fView.HasSpanReferences());
}

TEST_F(SpanReferencesView, AnExpressionWithNoValueStaysAReference)
{
	// Set before loading, which evaluates at once: the stored 1 gives way to an empty value, and
	// the reference remains with no text between "a" and "b".
	fDelegate.fEmpty = true;
	ASSERT_TRUE(fView.SetSpanText(VString("a<span qz-ref-type=\"0\" qz-ref=\"y\">1</span>b")));
	EXPECT_TRUE(fView.HasSpanReferences());
	EXPECT_EQ(Span(), "a<span qz-ref-type=\"0\" qz-ref=\"y\"></span>b");
	fDelegate.fEmpty = false;
	// Without this the evaluation could be answered from the cache and not reach the delegate
	// again.
	fView.ClearExpressionCache();
	fView.EvalExpressions(0, -1);
	EXPECT_EQ(Text(), "av:yb");
}

TEST_F(SpanReferencesView, UniformPositionsCountAReferenceAsOneCharacter)
{
	ASSERT_TRUE(fView.SetSpanText(VString(kTwoExpressions)));
	ASSERT_EQ(Text(), "a v:x b v:x");
	// View:    a _ [v : x] _ b _ [v : x]   uniform: a _ R _ b _ R
	const std::pair<sLONG, sLONG> table[] = { { 0, 0 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 8, 6 }, { 11, 7 } };
	// Positions 3 and 4 lie inside the first reference and fall back to its start, 2. Each
	// three-character reference counts as one, so the end, 11, loses 2 twice and becomes 7.
	for (const auto& [view, uniform] : table)
		EXPECT_EQ(fView.CharPosToUniform(view), uniform) << view;
	// The way back has no 3 or 4 in the view, since no uniform position stands for the inside of a
	// reference.
	for (const auto& [view, uniform] : { std::pair<sLONG, sLONG>{ 0, 0 }, { 2, 2 }, { 5, 3 }, { 8, 6 }, { 11, 7 } })
		EXPECT_EQ(fView.UniformToCharPos(uniform), view) << uniform;
	sLONG start = 3, end = 7;
	fView.RangeFromUniform(start, end);
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(sLONG(5), sLONG(11)));
	start = 2, end = -1;
	fView.RangeFromUniform(start, end);
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(sLONG(2), sLONG(-1))) << "the end of the text stays";
}

TEST_F(SpanReferencesView, TextTypedAfterAReferenceStaysOutsideIt)
{
	ASSERT_TRUE(fView.SetSpanText(VString("<span qz-ref-type=\"0\" qz-ref=\"x\">1</span>")));
	// Position 3 is the end of "v:x", the border where typed text could join the reference or stay
	// out. With nothing selected, the bold waits for the next typed text.
	fView.SetSelection(3, 3);
	VDocCharacterStyle bold;
	bold.fBold = true;
	ASSERT_TRUE(fView.ApplyStyleToSelection(bold, kDocStyleBold));
	fView.TypeText(VString("!"));
	EXPECT_EQ(Text(), "v:x!");
	EXPECT_EQ(Span(), "<span qz-ref-type=\"0\" qz-ref=\"x\">v:x</span><span style=\"font-weight:bold\">!</span>");
}
