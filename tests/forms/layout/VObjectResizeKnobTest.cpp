// The knobs of selected layout objects: where each knob stands for a rectangle, which knob a
// point hits (the bottom and right edges of a knob outside it), the pictures of both sets
// drawn tinted, and the area an edit invalidates.

#include "forms/layout/VLayoutDirtyArea.h"
#include "forms/layout/VObjectResizeKnob.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

MacRect TLBR(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) { return { inTop, inLeft, inBottom, inRight }; }

// A set of fixed sizes: 6 wide and 4 high everywhere, the middles 10 wide and 8 high at most.
class SizedKnobs : public VObjectResizeKnob_Base {
public:
	SizedKnobs() { ReloadPictures(); }
	VImage* GetKnobPicture(uint32_t) const override { return nullptr; }
	int16_t GetKnobWidth(uint32_t) const override { return 6; }
	int16_t GetKnobHeight(uint32_t) const override { return 4; }
	int16_t GetMaxKnobWidth() const override { return 10; }
	int16_t GetMaxKnobHeight() const override { return 8; }
	bool LoadPictures() override { return true; }
};

TEST(VObjectResizeKnob, HitResultsByPlacement)
{
	SizedKnobs knobs;
	const MacRect rect = TLBR(100, 200, 200, 400);
	struct Case {
		int16_t h, v;
		int32_t hit;
	};
	// The square of a knob: top = v - width / 2, left = h - height / 2, height high, width wide.
	const Case cases[] = {
		{ 200, 100, 1 }, { 198, 97, 1 }, { 203, 100, 1 }, { 204, 100, 0 }, { 200, 101, 0 },
		{ 400, 100, 2 }, { 300, 100, 7 }, { 200, 150, 5 }, { 400, 150, 6 },
		{ 200, 200, 3 }, { 400, 200, 4 }, { 300, 200, 8 }, { 250, 150, 0 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(knobs.HitTestKnobs(rect, c.h, c.v), c.hit) << c.h << ", " << c.v;
	// Middles only past four of the largest knobs: 40 wide and 32 high are not enough.
	const MacRect small = TLBR(0, 0, 32, 40);
	EXPECT_EQ(knobs.HitTestKnobs(small, 20, 0), 0);
	EXPECT_EQ(knobs.HitTestKnobs(small, 0, 16), 0);
	EXPECT_EQ(knobs.HitTestKnobs(TLBR(0, 0, 33, 41), 20, 0), 7);
	EXPECT_EQ(knobs.HitTestKnobs(TLBR(0, 0, 33, 41), 0, 16), 5);
	// No width: only 1, 4 and, tall enough, 64; no height: only 1, 2 and, wide enough, 16.
	const MacRect line = TLBR(0, 50, 100, 50);
	EXPECT_EQ(knobs.HitTestKnobs(line, 50, 100), 3);
	EXPECT_EQ(knobs.HitTestKnobs(line, 50, 50), 5);
	const MacRect flat = TLBR(50, 0, 50, 100);
	EXPECT_EQ(knobs.HitTestKnobs(flat, 100, 50), 2);
	EXPECT_EQ(knobs.HitTestKnobs(flat, 50, 50), 7);
	EXPECT_TRUE(knobs.IsPointInKnob(10, 10, 8, 7, 1));
	EXPECT_FALSE(knobs.IsPointInKnob(10, 10, 14, 7, 1)) << "the right edge";
	EXPECT_FALSE(knobs.IsPointInKnob(10, 10, 8, 11, 1)) << "the bottom edge";
}

TEST(VObjectResizeKnob, SetsLoadTheirPicturesAndDrawThemTinted)
{
	VObjectResizeKnob_Base& resize = GetResizeKnobs();
	ASSERT_TRUE(resize.IsLoaded());
	EXPECT_EQ(resize.GetKnobWidth(16), 7);
	EXPECT_EQ(resize.GetMaxKnobHeight(), 7);
	VObjectResizeKnob_Base& building = GetBuildingKnobs();
	ASSERT_TRUE(building.IsLoaded());
	EXPECT_EQ(building.GetKnobWidth(1), 8);
	EXPECT_EQ(building.GetKnobWidth(16), 9);
	EXPECT_EQ(building.GetKnobHeight(64), 9);
	EXPECT_EQ(building.GetKnobWidth(3), 0) << "not a position";
	EXPECT_EQ(building.GetKnobPicture(3), nullptr);
	EXPECT_EQ(building.GetMaxKnobWidth(), 9);
	EXPECT_EQ(building.GetMaxKnobHeight(), 9);
	EXPECT_EQ(VObjectBuildingKnob::GetPositionIndex(1), 0);
	EXPECT_EQ(VObjectBuildingKnob::GetPositionIndex(128), 7);
	EXPECT_EQ(VObjectBuildingKnob::GetPositionIndex(6), -1);

	VRefPtr<VImage> image = VImage::Create(120, 120);
	{
		VImageGraphicContext context(*image);
		resize.DrawKnobs(context, TLBR(20, 20, 100, 100), 1 | 8 | 16);
	}
	// Drawn knobs show the tint (the look's colour) over their whole picture; skipped ones
	// and the middle of the rectangle stay clear.
	for (auto [x, y] : { std::pair{ 20, 20 }, std::pair{ 100, 100 }, std::pair{ 60, 20 }, std::pair{ 17, 17 } })
		EXPECT_EQ(image->GetPixel(x, y).fAlpha, 255) << x << ", " << y;
	EXPECT_EQ(image->GetPixel(20, 20).fRed, image->GetPixel(17, 17).fRed) << "one colour over the picture, its edge too";
	for (auto [x, y] : { std::pair{ 100, 20 }, std::pair{ 20, 100 }, std::pair{ 60, 60 }, std::pair{ 24, 24 } })
		EXPECT_EQ(image->GetPixel(x, y).fAlpha, 0) << x << ", " << y;

	VObjectBuildingKnob missing(VString("Images/FormEditor/None/"));
	EXPECT_FALSE(missing.IsLoaded());
	EXPECT_EQ(missing.GetMaxKnobWidth(), 0);
	VRefPtr<VImage> untouched = VImage::Create(40, 40);
	{
		VImageGraphicContext context(*untouched);
		missing.DrawKnobs(context, TLBR(5, 5, 30, 30), 0);
	}
	EXPECT_EQ(untouched->GetPixel(5, 5).fAlpha, 0) << "a set that did not load draws nothing";
	EXPECT_EQ(missing.HitTestKnobs(TLBR(5, 5, 30, 30), 5, 5), 0) << "its knobs have no size";
}

TEST(VLayoutDirtyArea, RectanglesGrowAndTheViewGetsTheirUnion)
{
	VLayoutDirtyArea none(nullptr);
	none.AddRect(TLBR(10, 10, 20, 20));
	none.InvalidateView(); // no view: nothing to do
	EXPECT_EQ(none.GetArea(), TLBR(5, 5, 25, 25));

	const VRect bounds = VRect::FromSize(0, 0, 400, 300);
	VWindow* view = VWindowMgr::Get().NewWindow(bounds, bounds, 0);
	view->ValidateAll();
	VLayoutDirtyArea area(view);
	EXPECT_FALSE(area.HasArea());
	area.AddRect(TLBR(100, 120, 60, 80)); // reversed edges are ordered
	EXPECT_EQ(area.GetArea(), TLBR(55, 75, 105, 125));
	area.SetOffsets(10, 20);
	area.AddRect(TLBR(150, 150, 160, 170));
	EXPECT_EQ(area.GetArea(), TLBR(55, 75, 185, 185));
	area.InvalidateView();
	EXPECT_EQ(view->GetInvalidRegion().GetBounds(), (VRect{ 59, 39, 201, 201 }));
	EXPECT_TRUE(area.HasArea()) << "kept";

	// An object's area reaches 21 beyond its rectangle.
	view->ValidateAll();
	VLayoutDirtyArea one(view);
	one.AddRect(TLBR(100, 100, 140, 180));
	one.InvalidateView();
	EXPECT_EQ(view->GetInvalidRegion().GetBounds(), (VRect{ 79, 79, 201, 161 }));
	VWindowMgr::Get().CloseWindow(view);
	one.InvalidateView(); // the view is gone: nothing
}

} // namespace
