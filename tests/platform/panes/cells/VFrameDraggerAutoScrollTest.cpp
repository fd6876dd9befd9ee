// A dragger's automatic scrolling: nothing inside the view's visible part, a line step near
// its edges, a page step past 32 pixels, towards the side the pointer is on, and none on an
// axis left out.

#include "platform/panes/VScrollView.h"
#include "platform/panes/cells/VFrameDragger.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Visible over (100, 50)-(300, 250); the line speed steps 10, the page speed 100.
class FixedScrollable : public IScrollable {
public:
	double IScrollable_GetStep(sLONG inIndex) const override { return inIndex == VFrameDragger::kAutoScrollPageSpeed ? 100 : inIndex == VFrameDragger::kAutoScrollLineSpeed ? 10 : 1; }
	void IScrollable_GetBounds(VRect& outRect) const override { outRect = VRect{ 100, 50, 300, 250 }; }
	void IScrollable_DoScroll(const VMouseEvent*, double, double) override {}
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
