// A dragger's automatic scrolling: nothing inside the view's visible part, a line step near
// its edges, a page step past 32 pixels, towards the side the pointer is on, and none on an
// axis left out; a pointer resting past the edge steps again each time the view's delay has
// passed.

#include "platform/panes/VScrollView.h"
#include "platform/panes/cells/VFrameDragger.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// Visible over (100, 50)-(300, 250); the line speed steps 10, the page speed 100.
class FixedScrollable : public IScrollable {
public:
	double IScrollable_GetStep(sLONG inIndex) const override { return inIndex == VFrameDragger::kAutoScrollPageSpeed ? 100 : inIndex == VFrameDragger::kAutoScrollLineSpeed ? 10 : 1; }
	void IScrollable_GetBounds(VRect& outRect) const override { outRect = VRect{ 100, 50, 300, 250 }; }
	void IScrollable_DoScroll(const VMouseEvent*, double inDX, double inDY) override { fScrolls.emplace_back(inDX, inDY); }
	sLONG IScrollable_GetDelay() const override { return fDelay; }
	std::vector<std::pair<double, double>> fScrolls;
	sLONG fDelay = 100;
};

// Counts the moves the drag is told of.
class CountingDragger : public VFrameDragger {
public:
	CountingDragger()
		: VFrameDragger(nullptr)
	{}
	int fMoves = 0;

protected:
	void DoMove(const VMouseEvent&) override { ++fMoves; }
};

} // namespace

TEST(VFrameDraggerAutoScrollTest, AmountsFollowTheDistancePastTheEdges)
{
	FixedScrollable view;
	VFrameDragger dragger(nullptr);
	// Without a view nothing scrolls.
	EXPECT_EQ(dragger.GetAutoScrollAmounts({ 0, 0 }), (std::pair<double, double>{ 0, 0 }));
	dragger.SetAutoScrollView(&view, false, false);
	struct Case {
		double fX, fY;
		double fDX, fDY;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 150, 100, 0, 0 }, // inside
			 { 100, 50, 0, 0 }, // the left and top edges are inside
			 { 300, 250, 0, 0 }, // on the right and bottom edges: no distance
			 { 68, 100, -10, 0 }, // 32 left: a line
			 { 67, 100, -100, 0 }, // 33 left: a page
			 { 301, 100, 10, 0 },
			 { 333, 100, 100, 0 },
			 { 150, 40, 0, -10 },
			 { 150, 400, 0, 100 },
			 { 20, 300, -100, 100 }, // both axes
		 }) {
		EXPECT_EQ(dragger.GetAutoScrollAmounts({ c.fX, c.fY }), (std::pair<double, double>{ c.fDX, c.fDY })) << c.fX << "," << c.fY;
	}
	// An axis left out never scrolls.
	dragger.SetAutoScrollView(&view, false, true);
	EXPECT_EQ(dragger.GetAutoScrollAmounts({ 20, 300 }), (std::pair<double, double>{ -100, 0 }));
	dragger.SetAutoScrollView(&view, true, false);
	EXPECT_EQ(dragger.GetAutoScrollAmounts({ 20, 300 }), (std::pair<double, double>{ 0, 100 }));
}

TEST(VFrameDraggerAutoScrollTest, ARestingPointerStepsOnceADelay)
{
	FixedScrollable view;
	CountingDragger dragger;
	// Without a view nothing steps.
	EXPECT_FALSE(dragger.StepAutoScroll({ 20, 300 }, 1000));
	dragger.SetAutoScrollView(&view, false, false);
	struct Case {
		VPoint fPoint;
		uLONG fNow;
		bool fStepped;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { { 20, 300 }, 99, false }, // the delay has not passed since the start
			 { { 20, 300 }, 100, true },
			 { { 20, 300 }, 150, false },
			 { { 20, 300 }, 200, true },
			 { { 150, 100 }, 400, false }, // inside: nothing to scroll
			 { { 301, 100 }, 401, true },
		 })
		EXPECT_EQ(dragger.StepAutoScroll(c.fPoint, c.fNow), c.fStepped) << c.fNow;
	EXPECT_EQ(view.fScrolls, (std::vector<std::pair<double, double>>{ { -100, 100 }, { -100, 100 }, { 10, 0 } }));
	EXPECT_EQ(dragger.fMoves, 3);
	// A view without a delay scrolls only as the pointer moves.
	view.fDelay = 0;
	EXPECT_FALSE(dragger.StepAutoScroll({ 20, 300 }, 5000));
	// The tick count wrapping around still counts the time passed.
	view.fDelay = 100;
	EXPECT_TRUE(dragger.StepAutoScroll({ 20, 300 }, 0xFFFFFFF0u));
	EXPECT_FALSE(dragger.StepAutoScroll({ 20, 300 }, 0x00000010u));
	EXPECT_TRUE(dragger.StepAutoScroll({ 20, 300 }, 0x00000060u));
}
