// The form scroller's bars at work: arrows step a line and the track a page (both repeating
// while held), the thumb follows the mouse, keys and wheel steps scroll and stop at the ends,
// a position past a shrunken maximum comes back to it, hidden bars take nothing; through the
// form window's host a press in a bar scrolls the form and reaches no object.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/context/VFormScroller.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormWindowHost.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Taller and wider than the 150 x 130 area the tests give it.
const char* const kTallForm = R"({"pages": [{"objects": {
	"box": {"type": "rectangle", "fill": "#FF0000", "left": 10, "top": 10, "width": 300, "height": 100},
	"bTop": {"type": "button", "text": "Top", "left": 10, "top": 120, "width": 60, "height": 20},
	"far": {"type": "input", "left": 0, "top": 600, "width": 50, "height": 20}}}]})";

class FormScrollerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kTallForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		Install(true, true);
	}
	void TearDown() override
	{
		fContext.SetScroller(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	void Install(bool inVertical, bool inHorizontal)
	{
		fScroller.Adopt(new VFormScroller(&fContext, inVertical, inHorizontal));
		fContext.SetScroller(fScroller.Get());
		fContext.SetWindowSize(150, 130);
		fContext.MarkExtentChanged();
		(void)fContext.UpdateExtent(true);
	}
	void Click(int16_t inX, int16_t inY)
	{
		ASSERT_TRUE(fScroller->HandleMouseDown(inX, inY));
		ASSERT_TRUE(fScroller->HandleMouseUp(inX, inY));
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VRefPtr<VFormScroller> fScroller;
};

} // namespace

// The vertical bar is x 150..165, y 0..130; the horizontal one y 130..145, x 0..150.
TEST_F(FormScrollerTest, ArrowsStepALineAndTheTrackAPage)
{
	const int32_t max = fContext.GetMaxScrollY();
	ASSERT_GT(max, 300);
	Click(157, 125); // the down arrow
	EXPECT_EQ(fContext.GetScrollY(), 10);
	EXPECT_EQ(fScroller->GetVerticalPosition(), 10);
	Click(157, 3); // the up arrow
	EXPECT_EQ(fContext.GetScrollY(), 0);
	Click(157, 3); // at the start it stays
	EXPECT_EQ(fContext.GetScrollY(), 0);
	Click(157, 100); // the track below the thumb: a page, the area's height
	EXPECT_EQ(fContext.GetScrollY(), 130);
	Click(140, 137); // the horizontal bar's right arrow
	EXPECT_EQ(fContext.GetScrollX(), 10);
	EXPECT_EQ(fContext.GetScrollY(), 130);
	EXPECT_FALSE(fScroller->IsTracking());
}

TEST_F(FormScrollerTest, AHeldPartRepeatsAfterItsDelayUntilTheThumbReachesTheMouse)
{
	ASSERT_TRUE(fScroller->HandleMouseDown(157, 125));
	ASSERT_TRUE(fScroller->IsTracking());
	EXPECT_EQ(fContext.GetScrollY(), 10);
	// The press's own tick: no repeat before the delay.
	const uint32_t pressed = uint32_t(VSystem::GetCurrentTicks());
	fScroller->Idle(pressed + 1);
	EXPECT_EQ(fContext.GetScrollY(), 10);
	fScroller->Idle(pressed + 10);
	EXPECT_EQ(fContext.GetScrollY(), 20);
	fScroller->Idle(pressed + 11);
	EXPECT_EQ(fContext.GetScrollY(), 30);
	ASSERT_TRUE(fScroller->HandleMouseUp(157, 125));
	fScroller->Idle(pressed + 30);
	EXPECT_EQ(fContext.GetScrollY(), 30);
	// The track repeats by pages while the thumb has not reached the mouse, then stops.
	(void)fContext.ScrollVerticallyTo(0);
	fScroller->SetPositions(0, 0);
	ASSERT_TRUE(fScroller->HandleMouseDown(157, 60));
	int32_t last = fContext.GetScrollY();
	EXPECT_EQ(last, 130);
	for (uint32_t turn = 10; turn < 40; ++turn)
		fScroller->Idle(pressed + turn);
	const int32_t reached = fContext.GetScrollY();
	EXPECT_GT(reached, last);
	EXPECT_LT(reached, fContext.GetMaxScrollY());
	(void)fScroller->HandleMouseUp(157, 60);
}

TEST_F(FormScrollerTest, TheThumbFollowsTheMouseUntilTheButtonComesUp)
{
	const int32_t max = fContext.GetMaxScrollY();
	// The thumb starts right below the up arrow.
	ASSERT_TRUE(fScroller->HandleMouseDown(157, 17));
	EXPECT_EQ(fContext.GetScrollY(), 0); // taking the thumb scrolls nothing
	EXPECT_TRUE(fScroller->HandleMouseMoved(157, 37));
	const int32_t moved = fContext.GetScrollY();
	EXPECT_GT(moved, 20); // the content moves more than the mouse
	EXPECT_LT(moved, max);
	EXPECT_TRUE(fScroller->HandleMouseMoved(157, 500)); // past the end: the maximum
	EXPECT_EQ(fContext.GetScrollY(), max);
	EXPECT_TRUE(fScroller->HandleMouseUp(157, 37));
	EXPECT_EQ(fContext.GetScrollY(), moved);
	// Afterwards the mouse moves nothing.
	EXPECT_FALSE(fScroller->HandleMouseMoved(157, 100));
	EXPECT_EQ(fContext.GetScrollY(), moved);
}

TEST_F(FormScrollerTest, KeysAndWheelStepsStopAtTheEnds)
{
	const int32_t max = fContext.GetMaxScrollY();
	const struct {
		uint32_t fKey;
		int32_t fY;
	} kSteps[] = { { 40, 10 }, { 34, 140 }, { 35, max }, { 34, max }, { 38, max - 10 }, { 36, 0 }, { 33, 0 } };
	for (const auto& step : kSteps) {
		EXPECT_FALSE(fScroller->HandleKey(step.fKey));
		EXPECT_EQ(fContext.GetScrollY(), step.fY) << step.fKey;
	}
	// Both deltas scroll both axes; a step away from the user scrolls back.
	fScroller->HandleWheel(-2, -3, false);
	EXPECT_EQ(fContext.GetScrollX(), 20);
	EXPECT_EQ(fContext.GetScrollY(), 30);
	fScroller->HandleWheel(0, 1, false);
	EXPECT_EQ(fContext.GetScrollY(), 20);
	fScroller->HandleWheel(0, -7, true); // smooth: pixels
	EXPECT_EQ(fContext.GetScrollY(), 27);
	// With the vertical bar alone, left and right do nothing.
	Install(true, false);
	(void)fContext.ScrollHorizontallyTo(0);
	EXPECT_FALSE(fScroller->HandleKey(39));
	EXPECT_EQ(fContext.GetScrollX(), 0);
	EXPECT_FALSE(fScroller->ScrollHorizontallyBy(10));
}

TEST_F(FormScrollerTest, APositionPastAShrunkenMaximumComesBackToIt)
{
	EXPECT_FALSE(fScroller->HandleKey(35));
	const int32_t max = fContext.GetMaxScrollY();
	ASSERT_EQ(fContext.GetScrollY(), max);
	fContext.SetWindowSize(150, 330);
	fContext.MarkExtentChanged();
	(void)fContext.UpdateExtent(true);
	fScroller->LayOutBars();
	EXPECT_EQ(fContext.GetScrollY(), max - 200);
	EXPECT_EQ(fScroller->GetVerticalPosition(), max - 200);
}

TEST_F(FormScrollerTest, HiddenBarsTakeNoPressAndLeaveTheRegion)
{
	VRegion region;
	fScroller->GetBarsRegion(region);
	EXPECT_TRUE(region.Contains({ 157, 60 }));
	EXPECT_TRUE(region.Contains({ 60, 137 }));
	EXPECT_FALSE(region.Contains({ 157, 137 })); // the corner is neither bar's
	fScroller->SetBarsVisible(false, true);
	fScroller->GetBarsRegion(region);
	EXPECT_TRUE(region.Contains({ 157, 60 }));
	EXPECT_FALSE(region.Contains({ 60, 137 }));
	EXPECT_FALSE(fScroller->HandleMouseDown(60, 137));
	EXPECT_FALSE(fScroller->HandleMouseDown(60, 60)); // the form area is not a bar
	EXPECT_EQ(fContext.GetScrollX(), 0);
}

TEST(FormScrollerHost, APressInABarScrollsTheFormAndReachesNoObject)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	{
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kTallForm).Get()), false);
		VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
		ASSERT_TRUE(info);
		VFormContext context(nullptr, nullptr, nullptr, false);
		ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
		context.SetCurrentPage(1);
		saisierec entry(&context);
		entry.SetScrollBars(true);
		const VRect content = VRect::FromSize(0, 0, 165, 145);
		VWindow* window = VWindowMgr::Get().NewWindow(content, content, 0);
		ASSERT_TRUE(window);
		{
			VFormWindowHost host(entry, window);
			VWindowMgr::Get().SetEventSink(&host);
			entry.InstallScroller(165, 145);
			entry.StartEntry();
			ASSERT_TRUE(context.GetScroller()->IsVerticalBarVisible());
			VWindowMgr& server = VWindowMgr::Get();
			const size_t events = entry.GetEventLog().size();
			server.InjectMouseDown({ 157, 125 });
			server.InjectMouseUp({ 157, 125 });
			EXPECT_EQ(context.GetScrollY(), 10);
			// The thumb dragged: the form follows; the button under the release gets no click.
			server.InjectMouseDown({ 157, 17 });
			server.InjectMouseMoved({ 157, 60 });
			server.InjectMouseUp({ 60, 130 });
			EXPECT_GT(context.GetScrollY(), 60);
			EXPECT_EQ(entry.GetEventLog().size(), events);
			// The wheel over the form's empty part scrolls it back.
			(void)context.ScrollVerticallyTo(100);
			context.GetScroller()->SetPositions(0, 100);
			server.InjectWheel({ 100, 80 }, 120, 0);
			EXPECT_EQ(context.GetScrollY(), 90);
			VWindowMgr::Get().SetEventSink(nullptr);
		}
		entry.CloseForm();
		VWindowMgr::Get().Reset();
	}
	VI_Manager::Destroy();
}
