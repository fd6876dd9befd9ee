// The press a list box keeps: its cell, and whether the click has settled (the button up and
// more than the double-click time gone by on the list box's clock).

#include "forms/listbox/GridClickClock.h"
#include "forms/listbox/gridview/VGridEventRecorder.h"

#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class TestClock : public IGridClickClock {
public:
	uint32_t GetTicks() override { return fTicks; }
	uint32_t GetDoubleClickTicks() override { return 30; }
	uint32_t fTicks = 500;
};

} // namespace

TEST(GridEventRecorderTest, AClickSettlesOnceTheButtonIsUpAndTheDoubleClickTimeHasPassed)
{
	TestClock clock;
	StServiceInstaller<IGridClickClock> installed(GridClickClockSlot(), &clock);
	VGridEventRecorder recorder(nullptr);
	EXPECT_EQ(recorder.GetColumn(), -1);
	EXPECT_EQ(recorder.GetRow(), -1);
	recorder.SetCell(2, 7);
	recorder.SetClickTick();
	EXPECT_EQ(recorder.GetColumn(), 2);
	EXPECT_EQ(recorder.GetRow(), 7);
	EXPECT_EQ(recorder.GetClickTick(), 500u);
	struct Case {
		uint32_t fTicks;
		bool fElapsed;
	};
	for (const Case& c : std::initializer_list<Case>{ { 500, false }, { 530, false }, { 531, true }, { 900, true } }) {
		clock.fTicks = c.fTicks;
		EXPECT_EQ(recorder.IsDoubleClickTimeElapsed(), c.fElapsed) << c.fTicks;
		EXPECT_EQ(recorder.IsClickSettled(), c.fElapsed) << c.fTicks;
	}
	// A button held down keeps the click unsettled, whatever the time; released, it settles.
	for (const VMouseButton button : { VMouseButton::kLeft, VMouseButton::kRight, VMouseButton::kMiddle }) {
		VWindowMgr::Get().InjectMouseDown({ -1000, -1000 }, button);
		EXPECT_FALSE(recorder.IsNoButtonDown()) << int(button);
		EXPECT_FALSE(recorder.IsClickSettled()) << int(button);
		EXPECT_TRUE(recorder.IsDoubleClickTimeElapsed()) << int(button);
		VWindowMgr::Get().InjectMouseUp({ -1000, -1000 }, button);
		EXPECT_TRUE(recorder.IsClickSettled()) << int(button);
	}
	// A new click starts the time again.
	recorder.SetClickTick();
	EXPECT_FALSE(recorder.IsClickSettled());
}
