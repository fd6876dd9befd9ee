// A cell displayer's drawing: the lines a text shows (masked, broken at line ends, wrapped or
// cut with an ellipsis), where they are placed by the font's alignments inside the inset
// rectangle, and what each grid value type draws.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VView.h"
#include "platform/scribe/VDocCacheQzExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds a cell value from one JSON object. A failed parse is reported with the JSON but doesn't
// stop the caller's test, because an ASSERT can't be used in a function that returns a value.
std::unique_ptr<VGridCellValue> CellOfJSON(const char* inJSON)
{
	VJSONValue parsed;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK) << inJSON;
	return std::make_unique<VGridCellValue>(parsed.GetObject());
}

// Standard strings let gtest compare all the lines at once and print them when they differ.
std::vector<std::string> UTF8(const std::vector<VString>& inLines)
{
	std::vector<std::string> lines;
	for (const VString& line : inLines)
		lines.push_back(line.ToUTF8());
	return lines;
}

// A view that paints what it is given, recorded.
class PaintingView : public VView {
public:
	PaintingView() { SetCoordsBy(0, 0, 300, 200); }
	// Draw leads to DoDraw, which hands this view to the callback. The context is new for each
	// call, so the calls returned are those of this painting alone. The lambdas passed capture
	// locals by reference: they run before Paint returns, but the stored copy stays until the next
	// Paint, so the view shouldn't be drawn in any other way.
	std::vector<VDrawCall> Paint(std::function<void(VView&)> inPaint)
	{
		fPaint = std::move(inPaint);
		VRecordingGraphicContext context;
		Draw(context);
		return context.GetCalls();
	}

protected:
	// Needs a callback set by Paint first: calling an empty std::function throws.
	void DoDraw() override { fPaint(*this); }

private:
	std::function<void(VView&)> fPaint;
};

// The text calls in drawing order. The pointers lead into inCalls, so that vector must outlive the
// result; a temporary will do only within a single expression.
std::vector<const VDrawCall*> Texts(const std::vector<VDrawCall>& inCalls)
{
	std::vector<const VDrawCall*> texts;
	for (const VDrawCall& call : inCalls)
		if (call.fOperation == "DrawText")
			texts.push_back(&call);
	return texts;
}

} // namespace

// GetTextLines is checked without any drawing: first on texts that fit in 200 pixels, then on a
// sentence too wide for 80, which is cut, kept whole or wrapped as the format says.
TEST(GridCellDrawingTest, TheLinesOfATextFollowTheFormat)
{
	const VGridFont font;
	const VString sentence("The quick brown fox jumps over the lazy dog");
	struct Case {
		const char* fName;
		const char* fText;
		bool fPassword;
		bool fWordwrap;
		bool fEllipsis;
		std::vector<std::string> fLines; // empty: checked below
	};
	const Case cases[] = {
		{ "password", "abcd", true, false, true, { "****" } },
		{ "short", "abc", false, false, true, { "abc" } },
		{ "line ends", "one\rtwo", false, false, true, { "one", "two" } },
	};
	for (const Case& c : cases) {
		VGridFormat format;
		format.SetPassword(c.fPassword);
		format.SetWordwrap(c.fWordwrap);
		format.SetTruncateWithEllipsis(c.fEllipsis);
		EXPECT_EQ(UTF8(VGridCellDisplayer::GetTextLines(VString(c.fText), 200, font, format)), c.fLines) << c.fName;
	}
	// A font named "%password" masks the text too.
	VGridFont masking;
	masking.SetName(VString("%password"));
	// The format is the default one, so the mask comes from the font's name alone, one star for
	// each character.
	EXPECT_EQ(UTF8(VGridCellDisplayer::GetTextLines(VString("xyz"), 200, masking, VGridFormat())), (std::vector<std::string>{ "***" }));
	// A font without a name or a size is the standard one; a set one is kept.
	EXPECT_EQ(font.RetainFont(), VFont::RetainStdFont(0));
	// Only the size is set here, so the family must still fall back to the standard one: the two
	// are completed separately.
	VGridFont sized;
	sized.SetSize(20);
	EXPECT_EQ(sized.RetainFont().GetSize(), 20);
	EXPECT_EQ(sized.RetainFont().GetFamily(), VFont::RetainStdFont(0).GetFamily());
	// Too wide for 80 pixels: cut to what fits before an ellipsis, or kept whole without it.
	VGridFormat format;
	// The default format cuts with an ellipsis. The inset takes 2 pixels on each side, so of the
	// 80 given the text has 76, the limit checked below.
	const std::vector<VString> cut = VGridCellDisplayer::GetTextLines(sentence, 80, font, format);
	ASSERT_EQ(cut.size(), 1u);
	const std::string text = cut[0].ToUTF8();
	EXPECT_LT(cut[0].GetLength(), sentence.GetLength());
	// The ellipsis is one character but three bytes in UTF-8, hence the 3 here and in the next
	// check.
	EXPECT_EQ(text.substr(text.size() - 3), "\xE2\x80\xA6");
	// Searching backwards from position 0 can only match at the start, so this tests that the part
	// kept is a prefix of the sentence.
	EXPECT_EQ(sentence.ToUTF8().rfind(text.substr(0, text.size() - 3), 0), 0u);
	EXPECT_LE(font.RetainFont().GetTextWidth(cut[0]), 76);
	format.SetTruncateWithEllipsis(false);
	EXPECT_EQ(UTF8(VGridCellDisplayer::GetTextLines(sentence, 80, font, format)), (std::vector<std::string>{ sentence.ToUTF8() }));
	// Wrapped: several lines that hold every word.
	format.SetWordwrap(true);
	const std::vector<VString> wrapped = VGridCellDisplayer::GetTextLines(sentence, 80, font, format);
	EXPECT_GT(wrapped.size(), 2u);
	// Joining the lines with single spaces must give the sentence back: no word is lost or split,
	// and no line keeps the space it was broken at.
	std::string joined;
	for (const VString& line : wrapped) {
		EXPECT_LE(font.RetainFont().GetTextWidth(line), 76) << line.ToUTF8();
		joined += (joined.empty() ? "" : " ") + line.ToUTF8();
	}
	EXPECT_EQ(joined, sentence.ToUTF8());
}

TEST(GridCellDrawingTest, TextSitsInTheInsetRectangleByTheFontsAlignments)
{
	PaintingView view;
	const VRect cell{ 10, 10, 110, 50 }; // inset: 12..108 across, 12..48 down
	const VFont toolkitFont = VGridFont().RetainFont();
	const double width = toolkitFont.GetTextWidth(VString("abc"));
	// An empty text still has the font's line height and ascent, which are all that is needed
	// here.
	const VTextMetrics line = toolkitFont.MeasureText(VString());
	struct Case {
		int32_t fHorizontal;
		int32_t fVertical;
		double fX;
		double fTop;
	};
	const Case cases[] = {
		{ 0, 0, 12, 12 },
		{ 2, 0, std::round(108 - width), 12 },
		{ 1, 1, std::round(12 + (96 - width) / 2), 12 + std::floor((36 - line.fHeight) / 2) },
		{ 0, 2, 12, 48 - line.fHeight },
		// Automatic vertical alignment is the bottom.
		{ 0, 7, 12, 48 - line.fHeight },
	};
	for (const Case& c : cases) {
		VGridFont font;
		font.SetHorizontalAlignment(c.fHorizontal);
		font.SetVerticalAlignment(c.fVertical);
		const auto calls = view.Paint([&](VView& ioView) { VGridCellDisplayer::DrawText(ioView, VString("abc"), cell, font, VGridFormat(), kBlackColor); });
		const auto texts = Texts(calls);
		// Must stop the test on failure, because texts[0] is read next.
		ASSERT_EQ(texts.size(), 1u) << c.fHorizontal << " " << c.fVertical;
		EXPECT_EQ(texts[0]->fArguments[0], c.fX) << c.fHorizontal << " " << c.fVertical;
		// The second argument is the baseline, not the top: the top is rounded first and the
		// ascent added after, so a fractional ascent stays in the result.
		EXPECT_EQ(texts[0]->fArguments[1], std::round(c.fTop) + line.fAscent) << c.fHorizontal << " " << c.fVertical;
	}
	// Wrapped lines go down one line height at a time; an empty text draws nothing.
	VGridFormat wrap;
	wrap.SetWordwrap(true);
	const auto wrapCalls = view.Paint([&](VView& ioView) { VGridCellDisplayer::DrawText(ioView, VString("aaaa bbbb cccc"), VRect{ 0, 0, 40, 100 }, VGridFont(), wrap, kBlackColor); });
	const auto lines = Texts(wrapCalls);
	ASSERT_GE(lines.size(), 2u);
	// Within 1 and not equal, since each line's position may be rounded by itself.
	EXPECT_NEAR(lines[1]->fArguments[1] - lines[0]->fArguments[1], line.fHeight, 1);
	EXPECT_TRUE(Texts(view.Paint([&](VView& ioView) { VGridCellDisplayer::DrawText(ioView, VString(), cell, VGridFont(), VGridFormat(), kBlackColor); })).empty());
}

// All cases share one set of format texts and differ in the value and the boolean kind. The
// numeric format applies to integers as well as reals, so 36 shows as "36.00"; kinds 1 and 2 show
// the true and false texts, kind 0 shows none.
TEST(GridCellDrawingTest, EachValueTypeDrawsWhatItShows)
{
	struct Case {
		const char* fJSON;
		int32_t fBooleanKind;
		const char* fText; // null: no text
		bool fFill;
	};
	const Case cases[] = {
		{ R"({"valueType":"text","value":"Ada"})", 1, "Ada", false },
		{ R"({"valueType":"real","value":1234.5})", 1, "1,234.50", false },
		{ R"({"valueType":"integer","value":36})", 1, "36.00", false },
		{ R"({"valueType":"boolean","value":true})", 1, "Yes", false },
		{ R"({"valueType":"boolean","value":false})", 2, "No", false },
		// Booleans of another kind, empty dates and events draw no text.
		{ R"({"valueType":"boolean","value":true})", 0, nullptr, false },
		{ R"({"valueType":"date","value":"0000-00-00"})", 1, nullptr, false },
		{ R"({"valueType":"event","label":"Go"})", 1, nullptr, false },
		// A colour without a text fills the cell.
		{ R"({"valueType":"color","value":255})", 1, nullptr, true },
	};
	PaintingView view;
	for (const Case& c : cases) {
		VGridFormat format;
		format.SetNumericFormat(VString("###,##0.00"));
		format.SetTrueText(VString("Yes"));
		format.SetFalseText(VString("No"));
		format.SetBooleanKind(c.fBooleanKind);
		const VGridFont font;
		const std::unique_ptr<VGridCellValue> value = CellOfJSON(c.fJSON);
		// The displayer's own format, read from its bag form.
		VGridCellDisplayer styled;
		VValueBag bag;
		// The format reaches the displayer only through the bag, so the bag must be filled before
		// LoadFromBag. The texts expected below therefore also check that the format survives
		// being saved and read.
		format.SaveToBag(*bag.AddNewElement(VGridFormat::kElementName));
		styled.LoadFromBag(bag);
		const auto calls = view.Paint([&](VView& ioView) { styled.DrawValue(ioView, *value, VRect{ 0, 0, 100, 20 }, font, kBlackColor); });
		const auto texts = Texts(calls);
		if (c.fText) {
			ASSERT_EQ(texts.size(), 1u) << c.fJSON;
			EXPECT_EQ(texts[0]->fText, c.fText) << c.fJSON;
		} else {
			EXPECT_TRUE(texts.empty()) << c.fJSON;
		}
		int fills = 0;
		// The colour value 255 is 0x0000FF. Only fills of that colour count, each adding 1, so a
		// fill of another colour wouldn't disturb the result.
		for (const VDrawCall& call : calls)
			fills += call.fOperation == "FillRect" && call.fColor == VColor::FromRGB(0x0000FF);
		EXPECT_EQ(fills, c.fFill ? 1 : 0) << c.fJSON;
	}
}

// Each span of the markup becomes a run with its own colour and size, drawn by its own text call.
// The left-aligned runs are the reference that the right-aligned ones are compared with.
TEST(GridCellDrawingTest, AMultiStyleTextDrawsItsRunsAndMeasuresTheirHeight)
{
	PaintingView view;
	const VRect cell{ 10, 10, 210, 60 };
	const VGridFont font;
	const VString styled(R"(Plain <span style="color:#FF0000;font-size:20pt">Red</span>)");
	VGridFormat format;
	format.SetMultistyle(true);
	struct Run {
		std::string fText;
		double fX, fBaseline, fSize;
		VColor fColor;
	};
	// The runs are copied out because the pointers Texts gives lead into the local list of calls,
	// which ends with the lambda. The arguments of a text call are read as x, baseline and font
	// size.
	const auto runs = [&](int32_t inHorizontal, const VString& inText, const VGridFormat& inFormat) {
		VGridFont aligned;
		aligned.SetHorizontalAlignment(inHorizontal);
		std::vector<Run> found;
		const std::vector<VDrawCall> calls = view.Paint([&](VView& ioView) { VGridCellDisplayer::DrawText(ioView, inText, cell, aligned, inFormat, kBlackColor); });
		for (const VDrawCall* call : Texts(calls))
			found.push_back({ call->fText, call->fArguments[0], call->fArguments[1], call->fArguments[2], call->fColor });
		return found;
	};
	const std::vector<Run> left = runs(0, styled, format);
	ASSERT_EQ(left.size(), 2u);
	EXPECT_EQ(left[0].fText, "Plain ");
	EXPECT_EQ(left[0].fColor, kBlackColor);
	EXPECT_EQ(left[0].fX, 12);
	EXPECT_EQ(left[1].fText, "Red");
	EXPECT_EQ(left[1].fColor, VColor::FromRGB(0xFF0000));
	EXPECT_EQ(left[1].fSize, 20);
	EXPECT_GT(left[1].fSize, left[0].fSize);
	// One line: both runs on one baseline, the second after the first.
	EXPECT_EQ(left[0].fBaseline, left[1].fBaseline);
	EXPECT_GT(left[1].fX, left[0].fX);
	// Right-aligned, the line ends at the inset box's right; the runs keep their spacing.
	const std::vector<Run> right = runs(2, styled, format);
	ASSERT_EQ(right.size(), 2u);
	// Both runs must move by the same amount: alignment applies to the line as a whole, not to
	// each run.
	const double shift = right[0].fX - left[0].fX;
	EXPECT_GT(shift, 50);
	EXPECT_NEAR(right[1].fX - left[1].fX, shift, 0.5);
	// The last run has to be measured in its own size of 20: with the cell's font the right end
	// would come out short of 208, which is the cell's right, 210, less the inset of 2.
	const VFont red = VFont(font.RetainFont().GetFamily(), 20);
	EXPECT_NEAR(right[1].fX + red.GetTextWidth(VString("Red")), 208, 1.5);
	// Without the flag the markup is the text.
	VGridFormat whole;
	// The markup is long as plain text, so the ellipsis is turned off to compare it whole.
	whole.SetTruncateWithEllipsis(false);
	const std::vector<Run> plain = runs(0, styled, whole);
	ASSERT_EQ(plain.size(), 1u);
	EXPECT_EQ(plain[0].fText, styled.ToUTF8());
	// Characters the markup would take for its own are shown as they stand.
	const VString broken("a < b & c");
	format.SetTruncateWithEllipsis(false);
	// The format still asks for styled text here, so it is the multistyle path that must show "a <
	// b & c" unchanged, in one run.
	const std::vector<Run> unread = runs(0, broken, format);
	ASSERT_EQ(unread.size(), 1u);
	EXPECT_EQ(unread[0].fText, broken.ToUTF8());
	format.SetTruncateWithEllipsis(true);
	const std::vector<Run> plainCut = runs(0, styled, VGridFormat());
	ASSERT_EQ(plainCut.size(), 1u);
	// A cell's automatic height follows its tallest run.
	VGridCellDisplayer displayer;
	displayer.SetFormatStyle(format, VGridFormat::kCopyMultistyle);
	VGridCellDisplayer plainDisplayer;
	const std::unique_ptr<VGridCellValue> value = CellOfJSON(R"({"valueType":"text","value":"Plain <span style=\"font-size:20pt\">Red</span>"})");
	const std::unique_ptr<VGridCellValue> small = CellOfJSON(R"({"valueType":"text","value":"Plain"})");
	// The 20 point run has to raise the height by clearly more than rounding, hence the 5.
	EXPECT_GT(displayer.MeasureCell(*value, 200, font), displayer.MeasureCell(*small, 200, font) + 5);
	// A text without spans must measure the same with and without styles, give or take a pixel.
	EXPECT_NEAR(displayer.MeasureCell(*small, 200, font), plainDisplayer.MeasureCell(*small, 200, font), 1);
}

// The ellipsis has to go into the last run that is still shown, while the runs before it stay as
// they are. The cell 90 wide has an inset box from 12 to 98, room for "Plain " and part of the red
// run. The cell 5 wide has a box of 1 pixel, and the ellipsis is drawn all the same.
TEST(GridCellDrawingTest, AStyledLineTooWideEndsWithAnEllipsisInItsLastStyle)
{
	PaintingView view;
	const VString styled(R"(Plain <span style="color:#FF0000">red and much longer than the cell</span>)");
	VGridFormat format;
	format.SetMultistyle(true);
	format.SetWordwrap(false);
	struct Case {
		const char* fName;
		double fWidth;
		bool fEllipsis;
		std::string fLast; // the end of the last run drawn
	};
	const Case cases[] = {
		{ "wide enough", 400, true, "cell" },
		{ "cut in the red run", 90, true, "\u2026" },
		{ "without the flag", 90, false, "cell" },
		{ "narrower than the ellipsis", 5, true, "\u2026" },
	};
	for (const Case& c : cases) {
		format.SetTruncateWithEllipsis(c.fEllipsis);
		const VRect cell{ 10, 10, 10 + c.fWidth, 40 };
		const std::vector<VDrawCall> calls = view.Paint([&](VView& ioView) { VGridCellDisplayer::DrawText(ioView, styled, cell, VGridFont(), format, kBlackColor); });
		const std::vector<const VDrawCall*> texts = Texts(calls);
		ASSERT_FALSE(texts.empty()) << c.fName;
		const VDrawCall& last = *texts.back();
		// An "ends with" test. The size is compared first, because subtracting a longer expected
		// end from a shorter text would wrap round, the sizes being unsigned.
		EXPECT_TRUE(last.fText.size() >= c.fLast.size() && last.fText.compare(last.fText.size() - c.fLast.size(), c.fLast.size(), c.fLast) == 0) << c.fName << ": " << last.fText;
		// The cell of 5 is left out since the ellipsis can't fit its box, and the case without the
		// flag since its text runs past the edge.
		if (c.fEllipsis && c.fWidth >= 90) {
			// Within the inset box; the ellipsis keeps the red of the run it ends.
			const VFont font = VGridFont().RetainFont();
			// The standard font is right for this run because its span changes only the colour.
			// The half pixel allows for rounding.
			EXPECT_LE(last.fArguments[0] + font.GetTextWidth(VString(last.fText.c_str())), cell.fRight - 2 + 0.5) << c.fName;
			EXPECT_EQ(last.fColor, VColor::FromRGB(0xFF0000)) << c.fName;
			EXPECT_EQ(texts.front()->fText, "Plain ") << c.fName;
		}
	}
}

// Answers the source reversed, counting the evaluations.
class ReversingDelegate : public ISpanTextRefDelegate {
public:
	// Reversing makes the value differ both from its source and from the "0" stored in the text,
	// so what is drawn tells which of the three was used. "latot_yrev_gnol" becomes
	// "long_very_total".
	void IDSTR_Eval(eSpanTextRef, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext*) override
	{
		++fCount;
		// Kept in a variable because both iterators below must come from the same string.
		std::string text = inReference.ToUTF8();
		outValue = VString(std::string(text.rbegin(), text.rend()));
	}
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
	int fCount = 0;
};

// The order of the steps matters, as the count of evaluations runs through the test: 0 after the
// deferred drawing, 1 after EvaluateDeferred, 2 after measuring with an emptied cache.
TEST(GridCellDrawingTest, AStyledCellsExpressionsShowTheirValuesThroughTheCacheLent)
{
	ReversingDelegate delegate;
	// The delegate is set for all span references, not just this cell's, and points to a local
	// object. It has to be taken away again before the test returns, so the checks here are
	// EXPECTs, which don't leave early as an ASSERT would.
	VSpanTextRef::SetDelegate(&delegate);
	PaintingView view;
	const VRect cell{ 10, 10, 400, 60 };
	VGridFormat format;
	format.SetMultistyle(true);
	format.SetTruncateWithEllipsis(false);
	VGridCellDisplayer displayer;
	displayer.SetFormatStyle(format, VGridFormat::kCopyMultistyle);
	// Both spans have the same source, so one evaluation must serve the two of them.
	const std::unique_ptr<VGridCellValue> value = CellOfJSON(
		R"({"valueType":"text","value":"Sum <span qz-ref-type=\"0\" qz-ref=\"latot_yrev_gnol\">0</span> <span qz-ref-type=\"0\" qz-ref=\"latot_yrev_gnol\">0</span>"})");
	VRefPtr<VDocCacheQzExp> cache(new VDocCacheQzExp(nullptr, 10), false);
	// Has to be on before the first drawing, or the sources would not be put off as the checks
	// below expect.
	cache->SetDeferred(true);
	// The text is joined from all the calls, since a styled text may be drawn in several runs.
	const auto shown = [&](VDocCacheQzExp* inCache) {
		std::string text;
		const std::vector<VDrawCall> calls = view.Paint([&](VView& ioView) { displayer.DrawValue(ioView, *value, cell, VGridFont(), kBlackColor, inCache); });
		for (const VDrawCall* call : Texts(calls))
			text += call->fText;
		return text;
	};
	// Deferred while drawing: the stored values, the source noted once, nothing evaluated.
	EXPECT_EQ(shown(cache.Get()), "Sum 0 0");
	EXPECT_EQ(delegate.fCount, 0);
	EXPECT_TRUE(cache->HasDeferredEvaluations());
	EXPECT_TRUE(cache->EvaluateDeferred());
	// One evaluation for two spans: the source was noted once, and the next drawing shows its
	// value in both places.
	EXPECT_EQ(delegate.fCount, 1);
	EXPECT_EQ(shown(cache.Get()), "Sum long_very_total long_very_total");
	// Without a cache, the stored values.
	EXPECT_EQ(shown(nullptr), "Sum 0 0");
	// Measuring evaluates at once (the deferral off meanwhile, then back), and the size is the
	// value's.
	const VGridFont font;
	// The width of "Sum 0 0", measured without a cache, to compare with the width of the evaluated
	// text.
	const double storedWidth = [&] {
		double width = 0, height = 0;
		displayer.MeasureCellSize(*value, 400, font, width, height);
		return width;
	}();
	// Forgets the value found above, so that measuring must evaluate again and the count goes from
	// 1 to 2.
	cache->Clear();
	double width = 0, height = 0;
	displayer.MeasureCellSize(*value, 400, font, width, height, cache.Get());
	EXPECT_EQ(delegate.fCount, 2);
	// The deferral must be back on after measuring, or the next drawing would evaluate in the
	// middle of painting.
	EXPECT_TRUE(cache->IsDeferred());
	EXPECT_FALSE(cache->HasDeferredEvaluations());
	EXPECT_GT(width, storedWidth + 50);
	VSpanTextRef::SetDelegate(nullptr);
}

// The best size is the widest line and the sum of the line heights, plus 4 each way for the inset
// of 2 on both sides. An empty text needs nothing, not even the inset. Without wrapping the cell's
// width of 10 has no effect, even though the texts are wider.
TEST(GridCellDrawingTest, ACellsBestSizeIsWhatItsTextNeeds)
{
	const VGridFont font;
	const VFont toolkitFont = font.RetainFont();
	const double line = toolkitFont.MeasureText(VString()).fHeight;
	VGridCellDisplayer displayer;
	struct Case {
		const char* fJSON;
		bool fWordwrap;
		double fCellWidth;
		double fWidth; // -1: at most the cell's width
		double fHeight;
	};
	const double abc = toolkitFont.GetTextWidth(VString("abc"));
	const double longest = toolkitFont.GetTextWidth(VString("three"));
	// In the wrapped case the cell is the width of "three" plus 10, which leaves 6 beyond the word
	// once the inset is taken: enough for one word but not two, so the text takes three lines.
	const Case cases[] = {
		{ R"({"valueType":"text","value":"abc"})", false, 10, abc + 4, line + 4 },
		{ R"({"valueType":"text","value":"one\rthree"})", false, 10, longest + 4, 2 * line + 4 },
		{ R"({"valueType":"text","value":""})", false, 10, 0, 0 },
		// Wrapped at the cell's width, the lines are as wide as their words.
		{ R"({"valueType":"text","value":"three three three"})", true, longest + 10, longest + 4, 3 * line + 4 },
	};
	for (const Case& c : cases) {
		VGridFormat format;
		format.SetWordwrap(c.fWordwrap);
		// The displayer is shared by the cases, so the wrapping is set each time, off as well as
		// on; otherwise a case would keep that of the one before.
		displayer.SetFormatStyle(format, VGridFormat::kCopyWordwrap);
		double width = 0, height = 0;
		displayer.MeasureCellSize(*CellOfJSON(c.fJSON), c.fCellWidth, font, width, height);
		EXPECT_NEAR(width, c.fWidth, 0.01) << c.fJSON;
		EXPECT_NEAR(height, c.fHeight, 0.01) << c.fJSON;
		// MeasureCell must give exactly the height of MeasureCellSize, with no tolerance, so the
		// two can't drift apart.
		EXPECT_EQ(displayer.MeasureCell(*CellOfJSON(c.fJSON), c.fCellWidth, font), height) << c.fJSON;
	}
}

// The text of the value is read as numbers up to the first part that isn't one, so "5 x 2" gives
// only 5. The box and the line are the same for every pattern; only the dashes differ.
TEST(GridCellDrawingTest, ALineDashCellDrawsItsPatternAcrossAWhiteBox)
{
	struct Case {
		const char* fJSON;
		std::vector<double> fDash;
		bool fLine;
	};
	const Case cases[] = {
		{ R"({"valueType":"linedash","value":"4 2"})", { 4, 2 }, true },
		{ R"({"valueType":"linedash","value":"3 1 1"})", { 3, 1, 1 }, true },
		// No numbers: a solid line; a text that stops being numbers keeps those before.
		{ R"({"valueType":"linedash","value":""})", {}, true },
		{ R"({"valueType":"linedash","value":"5 x 2"})", { 5 }, true },
	};
	PaintingView view;
	for (const Case& c : cases) {
		const std::unique_ptr<VGridCellValue> value = CellOfJSON(c.fJSON);
		VGridCellDisplayer displayer;
		const auto calls = view.Paint([&](VView& ioView) { displayer.DrawValue(ioView, *value, VRect{ 10, 20, 110, 40 }, VGridFont(), kBlackColor); });
		// Both lists point into calls, which lives to the end of the loop's body.
		std::vector<const VDrawCall*> fills, lines;
		for (const VDrawCall& call : calls) {
			if (call.fOperation == "FillRect")
				fills.push_back(&call);
			if (call.fOperation == "DrawLine")
				lines.push_back(&call);
		}
		ASSERT_EQ(fills.size(), 1u) << c.fJSON;
		// The box is the cell less 3 on each side: 10, 20, 110, 40 becomes 13, 23, 107, 37.
		EXPECT_EQ(fills[0]->fArguments, (std::vector<double>{ 13, 23, 107, 37 })) << c.fJSON;
		EXPECT_EQ(fills[0]->fColor, kWhiteColor) << c.fJSON;
		ASSERT_EQ(lines.size(), 1u) << c.fJSON;
		EXPECT_EQ(lines[0]->fDash, c.fDash) << c.fJSON;
		EXPECT_EQ(lines[0]->fColor, kBlackColor) << c.fJSON;
		// From 1 in, 2 shorter than the box, at its middle (half a pixel down), one pixel wide.
		EXPECT_EQ(lines[0]->fArguments, (std::vector<double>{ 14, 30.5, 106, 30.5, 1 })) << c.fJSON;
	}
	// A box of 8 or less is filled with no line.
	const std::unique_ptr<VGridCellValue> narrow = CellOfJSON(R"({"valueType":"linedash","value":"4 2"})");
	VGridCellDisplayer displayer;
	// A cell 14 wide less 3 on each side leaves a box of exactly 8, the widest that still gets no
	// line.
	const auto calls = view.Paint([&](VView& ioView) { displayer.DrawValue(ioView, *narrow, VRect{ 0, 0, 14, 20 }, VGridFont(), kBlackColor); });
	EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawLine"; }), 0);
	EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "FillRect"; }), 1);
	// What comes after draws with the context as it was: solid, anti-aliased.
	VRecordingGraphicContext context;
	const std::unique_ptr<VGridCellValue> dashed = CellOfJSON(R"({"valueType":"linedash","value":"4 2"})");
	// The state of the context is read inside DoDraw, straight after the pattern is drawn and
	// while the view is still painting, so it shows what a later drawing in the same view would
	// start with.
	class After : public VView {
	public:
		const VGridCellValue* fValue = nullptr;
		// Both members start with the opposite of what is expected, so the checks can pass only if
		// DoDraw ran and wrote them.
		std::vector<double> fDash{ 9 };
		bool fAntiAliasing = false;

	protected:
		void DoDraw() override
		{
			// Called directly and not through DrawValue, so the dashes and the anti-aliasing must
			// be put back by this method itself.
			VGridCellDisplayer::DrawLinePatternCell(*this, *fValue, VRect{ 0, 0, 100, 20 });
			fDash = GetPaintContext()->GetLineDashPattern();
			fAntiAliasing = GetPaintContext()->IsAntiAliasing();
		}
	} after;
	after.SetCoordsBy(0, 0, 200, 100);
	// Set before Draw, because DoDraw dereferences it; dashed keeps the ownership and outlives the
	// drawing.
	after.fValue = dashed.get();
	after.Draw(context);
	EXPECT_TRUE(after.fDash.empty());
	EXPECT_TRUE(after.fAntiAliasing);
}
