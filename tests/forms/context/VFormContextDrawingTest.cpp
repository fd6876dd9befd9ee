// The drawing of a form: the two passes with overlays above, the background through the
// form's painter leaving the overlays out, the object marks, the composition over a window's
// back buffer, and the paint timing of the data-entry context.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/VFormDurations.h"
#include "forms/entry/saisierec.h"
#include "forms/records/FormRecords.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// A filled rectangle half covered by a button made an overlay in the tests.
const char* const kOverlayForm = R"({"pages": [{"objects": {
	"box": {"type": "rectangle", "fill": "#FF0000", "left": 10, "top": 10, "width": 200, "height": 100},
	"over": {"type": "button", "text": "Over", "left": 110, "top": 10, "width": 100, "height": 100},
	"edge": {"type": "input", "left": 10, "top": 150, "width": 1, "height": 1},
	"far": {"type": "input", "left": 0, "top": 400, "width": 50, "height": 20}}}]})";

VRect ToVRect(const MacRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

bool CallReaches(const VDrawCall& inCall, const VRect& inRect)
{
	if (inCall.fArguments.size() < 4)
		return false;
	const VRect drawn = { inCall.fArguments[0], inCall.fArguments[1], inCall.fArguments[2], inCall.fArguments[3] };
	return !drawn.Intersection(inRect).IsEmpty();
}

// Whether the clip of the call leaves the rectangle out.
bool ClipLeavesOut(const VDrawCall& inCall, const VRect& inRect)
{
	if (!inCall.fClipped)
		return false;
	for (const VRect& part : inCall.fClip)
		if (!part.Intersection(inRect).IsEmpty())
			return false;
	return true;
}

class FormDrawingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kOverlayForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		Object("over")->SetOverlay(true);
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	uint8_t& Flags(const char* inName) { return GetRecordHeader(Object(inName)->GetDescription())->fFlags; }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(FormDrawingTest, OverlaysDrawInTheSecondPassAndNothingOfTheFirstCoversThem)
{
	VRecordingGraphicContext context;
	const VRect over = ToVRect(Object("over")->GetWindowQDRect());
	fContext.Draw(&context, VRegion(VRect::FromSize(0, 0, 300, 200)));
	const std::vector<VDrawCall>& calls = context.GetCalls();
	ASSERT_FALSE(calls.empty());
	// The background comes first, clipped so that the overlay's rectangle is left out.
	EXPECT_TRUE(calls.front().fOperation == "FillRect" || calls.front().fOperation == "EraseRect") << calls.front().ToJSON();
	EXPECT_TRUE(ClipLeavesOut(calls.front(), over)) << calls.front().ToJSON();
	// The second pass is the overlay's own drawing, last of all.
	VRecordingGraphicContext alone;
	Object("over")->Draw(alone, 1);
	const size_t own = alone.GetCalls().size();
	ASSERT_GT(own, 0u);
	ASSERT_GT(calls.size(), own);
	const size_t secondPass = calls.size() - own;
	for (size_t i = 0; i < own; ++i)
		EXPECT_EQ(calls[secondPass + i].fOperation, alone.GetCalls()[i].fOperation) << i;
	EXPECT_EQ(calls.back().fText, alone.GetCalls().back().fText);
	// Nothing of the first pass reaches the overlay's rectangle: the clip leaves it out.
	for (size_t i = 0; i < secondPass; ++i) {
		if (CallReaches(calls[i], over)) {
			EXPECT_TRUE(ClipLeavesOut(calls[i], over)) << i << " " << calls[i].ToJSON();
		}
	}
	EXPECT_FALSE(fContext.IsDrawingAbove());
}

TEST_F(FormDrawingTest, ARegionInsideAnOverlayDrawsNoBackgroundButTheOverlay)
{
	VRecordingGraphicContext context;
	fContext.Draw(&context, VRegion(VRect::FromSize(120, 20, 50, 50)));
	// The first pass has nothing left to draw: the calls are the overlay's own.
	VRecordingGraphicContext alone;
	Object("over")->Draw(alone, 1);
	ASSERT_EQ(context.GetCalls().size(), alone.GetCalls().size());
	for (size_t i = 0; i < alone.GetCalls().size(); ++i)
		EXPECT_EQ(context.GetCalls()[i].fOperation, alone.GetCalls()[i].fOperation) << i;
	EXPECT_EQ(fContext.GetOverlayRegion(true).GetBounds(), VRect::FromSize(110, 10, 100, 100));
	// Hidden overlays leave the region.
	Object("over")->SetHidden(true);
	EXPECT_TRUE(fContext.GetOverlayRegion(true).IsEmpty());
}

TEST_F(FormDrawingTest, NothingIsDrawnWithoutContextOrRegion)
{
	VRecordingGraphicContext context;
	fContext.Draw(nullptr, VRegion(VRect::FromSize(0, 0, 10, 10)));
	fContext.Draw(&context, VRegion());
	fContext.DrawObjectsInRect(&context, MacRect{ 5, 5, 5, 5 }, 1, nullptr, true);
	fContext.DrawBackground(&context, MacRect{ 5, 5, 5, 5 }, false, false);
	EXPECT_TRUE(context.GetCalls().empty());
	EXPECT_FALSE(VFormContext::ClipGraphicContext(nullptr, VRegion()));
}

TEST_F(FormDrawingTest, ObjectMarksFillOrPointAtTheirObjects)
{
	// A 1 by 1 object marked blue inside the rectangle: a 3 by 3 blue square.
	Flags("edge") |= kRecordFlagMarkBlue;
	{
		VRecordingGraphicContext context;
		fContext.DrawObjectMarks(&context, MacRect{ 100, 0, 300, 300 });
		ASSERT_EQ(context.GetCalls().size(), 1u);
		const VDrawCall& call = context.GetCalls()[0];
		EXPECT_EQ(call.fOperation, "FillRect");
		EXPECT_EQ(call.fArguments, (std::vector<double>{ 9, 149, 12, 152 }));
		EXPECT_EQ(call.fColor, (VColor{ 0, 0, 255, 255 }));
	}
	// Marked red and left of the rectangle: a vertical red line on its first column, the
	// object's height long.
	fContext.ClearObjectMarks(true);
	EXPECT_EQ(Flags("edge") & kRecordFlagMarkBlue, 0);
	EXPECT_EQ(fContext.GetMarkNesting(), 1);
	Flags("far") |= kRecordFlagMarkRed;
	VRecordingGraphicContext context;
	fContext.DrawObjectMarks(&context, MacRect{ 0, 100, 600, 300 });
	ASSERT_EQ(context.GetCalls().size(), 1u);
	const VDrawCall& call = context.GetCalls()[0];
	EXPECT_EQ(call.fOperation, "DrawLine");
	EXPECT_EQ(std::vector<double>(call.fArguments.begin(), call.fArguments.begin() + 4), (std::vector<double>{ 100.5, 400, 100.5, 420 }));
	EXPECT_EQ(call.fColor, (VColor{ 255, 0, 0, 255 }));
	fContext.ClearObjectMarks(false);
	EXPECT_EQ(fContext.GetMarkNesting(), 0);
}

TEST_F(FormDrawingTest, TheFormDrawsThroughItsWindowsBackBuffer)
{
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 320, 480), VRect::FromSize(0, 0, 320, 480), 0);
	fEntry.SetWindow(window);
	fEntry.PrepareComposition();
	VFormComposition* composition = fContext.GetComposition();
	ASSERT_NE(composition, nullptr);
	EXPECT_TRUE(composition->UsesBackBuffer());
	{
		std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
		fEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, 320, 480)));
	}
	VImage& buffer = window->GetBackBuffer();
	EXPECT_EQ(buffer.GetPixel(2, 2), VColor::FromRGB(0xD4D0C8));   // the form's background
	EXPECT_EQ(buffer.GetPixel(50, 50), VColor::FromRGB(0xFF0000)); // the rectangle
	EXPECT_NE(buffer.GetPixel(150, 50), VColor::FromRGB(0xFF0000)); // the overlay above it
	EXPECT_EQ(composition->GetBufferErases() + composition->GetDirectErases(), 1);
	EXPECT_EQ(fContext.GetWindowDisableCount(), 0);
	// Each draw is timed under its own serial.
	ASSERT_NE(fEntry.GetPaintDurations(), nullptr);
	EXPECT_TRUE(fEntry.GetPaintDurations()->Has(fEntry.GetProfilingKey()));

	// An update of a small region repaints that region only (nothing else waits).
	window->ValidateAll();
	buffer.Fill(kBlackColor);
	{
		std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
		fEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, 5, 5)));
	}
	EXPECT_EQ(buffer.GetPixel(2, 2), VColor::FromRGB(0xD4D0C8));
	EXPECT_EQ(buffer.GetPixel(50, 50), kBlackColor);
	fEntry.SetWindow(nullptr);
}

TEST_F(FormDrawingTest, TheOffscreenCopyLastsUntilTheActionEnds)
{
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 100, 80), VRect::FromSize(0, 0, 100, 80), 0);
	fEntry.SetWindow(window);
	fEntry.BeginAction(false);
	VGraphicContext* offscreen = fEntry.GetOffscreenContext();
	ASSERT_NE(offscreen, nullptr);
	EXPECT_EQ(fEntry.GetOffscreenContext(), offscreen);
	offscreen->EraseRect(VRect::FromSize(0, 0, 100, 80), VColor::FromRGB(0x00FF00));
	{
		std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
		fEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, 100, 80)));
	}
	EXPECT_EQ(window->GetBackBuffer().GetPixel(50, 50), VColor::FromRGB(0x00FF00));
	// A resize replaces it on the next request.
	window->SetFrame(VRect::FromSize(0, 0, 120, 90));
	VGraphicContext* resized = fEntry.GetOffscreenContext();
	ASSERT_NE(resized, nullptr);
	EXPECT_EQ(static_cast<VImageGraphicContext*>(resized)->GetImage().GetWidth(), 120);
	fEntry.EndAction(false);
	EXPECT_FALSE(fEntry.HasOffscreenContext());
	EXPECT_TRUE(fEntry.NeedsRedraw());
	// A drawing-only window keeps it.
	fEntry.SetDrawingOnly(true);
	fEntry.BeginAction(false);
	ASSERT_NE(fEntry.GetOffscreenContext(), nullptr);
	fEntry.EndAction(false);
	EXPECT_TRUE(fEntry.HasOffscreenContext());
	fEntry.SetWindow(nullptr);
}

TEST_F(FormDrawingTest, APictureOfTheFormHasItsContentSizeAndTooLargeAnswersNull)
{
	fContext.UpdateExtent(true);
	std::unique_ptr<VPicture> picture = fEntry.GetFormPicture();
	ASSERT_NE(picture, nullptr);
	double width = 0;
	double height = 0;
	ASSERT_TRUE(picture->GetNaturalSize(width, height));
	EXPECT_EQ(width, fContext.GetContentWidth());
	EXPECT_EQ(height, fContext.GetContentHeight());
	// A form of 32767 by 32767 pixels is past the image limits: no gigabytes allocated.
	Object("far")->GetRecord()->fRect = MacRect{ 32700, 32700, 32767, 32767 };
	fContext.MarkExtentChanged();
	fContext.UpdateExtent(true);
	EXPECT_GT(fContext.GetContentWidth(), 16384);
	EXPECT_EQ(fEntry.GetFormPicture(), nullptr);
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 20000, 20000), VRect::FromSize(0, 0, 20000, 20000), 0);
	fEntry.SetWindow(window);
	EXPECT_EQ(fEntry.GetOffscreenContext(), nullptr);
	EXPECT_FALSE(fEntry.IsOffscreenDirty());
	fEntry.SetWindow(nullptr);
}

TEST_F(FormDrawingTest, WindowSizeLimitsFollowTheFormsSizing)
{
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	form->fFixedWidth = 1;
	form->fMinHeight = 50;
	form->fMaxHeight = 600;
	int16_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
	fEntry.ComputeWindowSize(minWidth, maxWidth, minHeight, maxHeight);
	int32_t width = 0, height = 0;
	fContext.GetContentExtent(width, height);
	EXPECT_EQ(minWidth, width);
	EXPECT_EQ(maxWidth, width);
	EXPECT_EQ(maxHeight, 600);
	EXPECT_EQ(minHeight, std::max<int32_t>(50, height)); // no vertical bar: the whole page
	// With scroll bars both include the bar's thickness.
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, true), false);
	fContext.SetScroller(scroller.Get());
	fContext.GetContentExtent(width, height); // less the bars' thickness now
	fEntry.ComputeWindowSize(minWidth, maxWidth, minHeight, maxHeight);
	EXPECT_EQ(minWidth, width + GetScrollBarWidth());
	EXPECT_EQ(maxWidth, width + GetScrollBarWidth());
	EXPECT_EQ(minHeight, 50); // the bar shows: the origin, or the form's minimum
}

TEST(FormDurations, KeepsTwentyOneSerialsAndAveragesTheLastSix)
{
	VRefPtr<VFormDurations> log(new VFormDurations, false);
	int32_t ms = -7;
	EXPECT_FALSE(log->GetAverageMilliseconds(1, ms));
	EXPECT_EQ(ms, -7);
	for (int32_t serial = 1; serial <= 30; ++serial)
		log->RecordDuration(serial, int64_t(serial) * 1000000);
	EXPECT_FALSE(log->Has(9));
	EXPECT_TRUE(log->Has(10));
	EXPECT_EQ(log->GetSize(), 21u);
	int64_t total = 0;
	int32_t count = 0;
	ASSERT_TRUE(log->GetTotal(30, total, count));
	EXPECT_EQ(count, 6);
	EXPECT_EQ(total, int64_t(25 + 26 + 27 + 28 + 29 + 30) * 1000000);
	ASSERT_TRUE(log->GetAverageMilliseconds(30, ms));
	EXPECT_EQ(ms, 27); // 27.5 truncated
	// A serial logged already keeps its first duration.
	log->RecordDuration(30, 1);
	ASSERT_TRUE(log->GetTotal(30, total, count));
	EXPECT_EQ(total, int64_t(165) * 1000000);
}

TEST_F(FormDrawingTest, CompositionHasNoDirect2DAndFollowsLiveResize)
{
	EXPECT_FALSE(CanUseD2D(nullptr));
	bool software = true;
	EXPECT_FALSE(CanUseD2D(&software));
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 100, 80), VRect::FromSize(0, 0, 100, 80), 0);
	fEntry.SetWindow(window);
	VFormComposition composition(&fContext, true);
	VRecordingGraphicContext recording;
	composition.SetGraphicContext(&recording);
	VGraphicContext* context = &recording;
	composition.BeginD2D(context, MacRect{ 0, 0, 10, 10 });
	EXPECT_EQ(composition.GetD2DNesting(), 0);
	EXPECT_EQ(context, &recording);
	EXPECT_EQ(composition.EndD2D(context), 0);

	// A change noted during a live resize sends the erase straight to the graphic context
	// until the resize ends, which asks for a redraw.
	window->ValidateAll();
	composition.BeginLiveResize();
	composition.EraseBackground(MacRect{ 0, 0, 10, 10 }, true);
	EXPECT_EQ(composition.GetBufferErases(), 1);
	composition.NoteLiveResizeChange();
	composition.EraseBackground(MacRect{ 0, 0, 10, 10 }, true);
	EXPECT_EQ(composition.GetDirectErases(), 1);
	EXPECT_FALSE(recording.GetCalls().empty());
	composition.EndLiveResize();
	EXPECT_FALSE(composition.IsLiveResizing());
	EXPECT_FALSE(window->GetInvalidRegion().IsEmpty());
	// A composition of a context without a window keeps nothing.
	fEntry.SetWindow(nullptr);
	VFormComposition orphan(&fContext, true);
	EXPECT_EQ(orphan.GetContext(), nullptr);
	EXPECT_FALSE(orphan.UsesBackBuffer());
}

TEST_F(FormDrawingTest, TheScrollBarsDrawBesideTheFormArea)
{
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, true), false);
	fContext.SetScroller(scroller.Get());
	fContext.SetWindowSize(250, 130);
	fContext.UpdateExtent(true);
	ASSERT_GT(fContext.GetContentHeight(), 130);
	VRefPtr<VImage> keep = VImage::Create(265, 145);
	ASSERT_TRUE(keep);
	VImage* image = keep.Get();
	auto draw = [&] {
		VImageGraphicContext context(*image);
		fContext.Draw(&context, VRegion(VRect::FromSize(0, 0, 265, 145)));
	};
	draw();
	// The vertical bar right of the area: the up arrow's frame, a thumb for the part shown.
	// The content fits the width: no horizontal bar.
	const VColor face = VColor::FromRGB(0xD4D0C8);
	EXPECT_NE(image->GetPixel(264, 1), face);
	EXPECT_NE(image->GetPixel(264, 30), face);
	EXPECT_EQ(image->GetPixel(1, 144), face);
	// Narrower than the content: the horizontal bar below, the corner between them.
	fContext.SetWindowSize(150, 130);
	fContext.UpdateExtent(true);
	image->Fill(kBlackColor);
	draw();
	EXPECT_NE(image->GetPixel(1, 144), face);
	EXPECT_EQ(image->GetPixel(157, 137), face);
	// Hidden bars are not drawn: the form's background is there.
	scroller->SetBarsVisible(false, false);
	image->Fill(kBlackColor);
	draw();
	EXPECT_EQ(image->GetPixel(164, 1), face);
	EXPECT_EQ(image->GetPixel(1, 144), face);
	fContext.SetScroller(nullptr);
}

TEST(FormPagePicture, APageOfAFormIsDrawnAtTheFormsSize)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	// Page 0 holds a red box, page 1 a blue one below it.
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"pages": [
		{"objects": {"shared": {"type": "rectangle", "fill": "#FF0000", "left": 0, "top": 0, "width": 50, "height": 20}}},
		{"objects": {"own": {"type": "rectangle", "fill": "#0000FF", "left": 0, "top": 30, "width": 50, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	auto pixels = [&](int32_t inPage, VRefPtr<VImage>& outImage) {
		VPicture picture;
		if (!MakeFormPagePicture(nullptr, nullptr, *info, inPage, picture))
			return false;
		return picture.GetImage(outImage) == VE_OK && outImage;
	};
	VRefPtr<VImage> image;
	ASSERT_TRUE(pixels(1, image));
	EXPECT_EQ(image->GetPixel(10, 10), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(image->GetPixel(10, 40), VColor::FromRGB(0x0000FF));
	// Page 0: the shared objects alone.
	ASSERT_TRUE(pixels(0, image));
	EXPECT_EQ(image->GetPixel(10, 10), VColor::FromRGB(0xFF0000));
	EXPECT_NE(image->GetPixel(10, 40), VColor::FromRGB(0x0000FF));
	// Past the page count: no picture.
	EXPECT_FALSE(pixels(2, image));
	EXPECT_FALSE(pixels(-1, image));
	VI_Manager::Destroy();
}

TEST_F(FormDrawingTest, UpdateNowPaintsWhatTheWindowWaitsFor)
{
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 320, 480), VRect::FromSize(0, 0, 320, 480), 0);
	fEntry.SetWindow(window);
	window->ValidateAll();
	window->GetBackBuffer().Fill(kBlackColor);
	window->Invalidate(VRegion(VRect::FromSize(0, 0, 20, 20)));
	EXPECT_FALSE(fEntry.UpdateNow());
	EXPECT_TRUE(window->GetInvalidRegion().IsEmpty());
	EXPECT_EQ(window->GetBackBuffer().GetPixel(2, 2), VColor::FromRGB(0xD4D0C8));
	EXPECT_EQ(window->GetBackBuffer().GetPixel(50, 50), kBlackColor); // outside what waited
	fEntry.SetWindow(nullptr);
	EXPECT_FALSE(fEntry.UpdateNow());
}

TEST_F(FormDrawingTest, TheDrawingContextIsTheOneSetElseANewMetricsContext)
{
	std::unique_ptr<VGraphicContext> made;
	VGraphicContext* metrics = fContext.GetDrawingContext(made);
	ASSERT_NE(metrics, nullptr);
	EXPECT_EQ(metrics, made.get());
	// It measures text as the screen does.
	VImageGraphicContext screen(*VImage::Create(10, 10));
	VRect measured, shown;
	metrics->GetStyledTextBoxBounds(VString("Marrowin"), VRect::FromSize(0, 0, 200, 50), 0, measured);
	screen.GetStyledTextBoxBounds(VString("Marrowin"), VRect::FromSize(0, 0, 200, 50), 0, shown);
	EXPECT_EQ(measured, shown);
	EXPECT_GT(measured.GetWidth(), 0);
	// With a picture of the form while none is set; none while one is.
	(void)fContext.UpdateExtent(true);
	ASSERT_GT(fContext.GetContentWidth(), 0);
	EXPECT_NE(fContext.GetPictureUnlessDrawing(), nullptr);
	VRecordingGraphicContext set;
	fContext.SetDrawingContext(&set);
	EXPECT_EQ(fContext.GetDrawingContext(made), &set);
	EXPECT_EQ(made, nullptr);
	EXPECT_EQ(fContext.GetPictureUnlessDrawing(), nullptr);
	fContext.ReleaseDrawingContext();
	// Without a data-entry context there is no picture.
	VFormContext alone{ nullptr, nullptr, nullptr, false };
	EXPECT_EQ(alone.GetPictureUnlessDrawing(), nullptr);
}

TEST_F(FormDrawingTest, APlugInAreaWaitsToBeDrawnAgainAfterEachDrawThroughTheBuffer)
{
	// The overlay form has none: nothing waits after a draw.
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 320, 480), VRect::FromSize(0, 0, 320, 480), 0);
	fEntry.SetWindow(window);
	auto draw = [window](saisierec& inEntry) {
		window->ValidateAll();
		std::unique_ptr<VImageGraphicContext> context = window->NewContentContext();
		inEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, 320, 480)));
	};
	draw(fEntry);
	EXPECT_TRUE(window->GetInvalidRegion().IsEmpty());
	fEntry.SetWindow(nullptr);
	// A plug-in area draws itself: what the buffer holds of it is stale after every draw.
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Plug", nullptr, ParseObject(R"({"pages": [{"objects": {
		"plug": {"type": "plugin", "left": 30, "top": 60, "width": 40, "height": 30},
		"box": {"type": "rectangle", "fill": "#FF0000", "left": 100, "top": 100, "width": 50, "height": 50}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context{ nullptr, nullptr, nullptr, false };
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	context.SetCurrentPage(1);
	saisierec entry{ &context };
	entry.SetWindow(window);
	for (int round = 0; round < 2; ++round) {
		draw(entry);
		EXPECT_EQ(window->GetInvalidRegion().GetBounds(), VRect::FromSize(30, 60, 40, 30)) << round;
	}
	entry.SetWindow(nullptr);
}
