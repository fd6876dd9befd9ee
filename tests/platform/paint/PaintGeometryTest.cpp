// Colours, transforms and regions of the drawing library.

#include "platform/paint/VAffineTransform.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VRegion.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(PaintColorTest, ParsesTheTextFormsAndRefusesTheRest)
{
	struct Case {
		const char* fText;
		bool fParses;
		VColor fColor;
	};
	const Case cases[] = {
		{ "#ff8000", true, { 255, 128, 0, 255 } },
		{ "#FF800080", true, { 255, 128, 0, 128 } },
		{ "#f80", true, { 255, 136, 0, 255 } },
		{ "ff8000", false, {} },
		{ "#ff80", false, {} },
		{ "#gg8000", false, {} },
		{ "", false, {} },
	};
	for (const Case& c : cases) {
		VColor color{ 1, 2, 3, 4 };
		EXPECT_EQ(VColor::FromText(c.fText, color), c.fParses) << c.fText;
		EXPECT_EQ(color, (c.fParses ? c.fColor : VColor{ 1, 2, 3, 4 })) << c.fText;
	}
	EXPECT_EQ(VColor::FromRGB(0x102030).ToText(), "#102030");
	EXPECT_EQ(VColor::FromRGB(0x102030, 0x40).ToText(), "#10203040");
	// A Windows colour keeps red in its low byte.
	EXPECT_EQ(VColor::WIN_FromCOLORREF(0x0000FF), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(VColor::WIN_FromCOLORREF(0x302010), VColor::FromRGB(0x102030));
}

TEST(PaintTransformTest, StepsApplyInUserSpaceAndQuarterTurnsStayExact)
{
	VAffineTransform transform;
	transform.Translate(100, 0).Rotate(90);
	// The rotation acts first: (10, 0) turns to (0, 10), then moves by 100.
	EXPECT_EQ(transform.TransformPoint({ 10, 0 }), (VPoint{ 100, 10 }));
	EXPECT_TRUE(VAffineTransform().Rotate(180).IsRectilinear());
	EXPECT_FALSE(VAffineTransform().Rotate(30).IsRectilinear());
	EXPECT_EQ(VAffineTransform().Rotate(-90).TransformPoint({ 0, 10 }), (VPoint{ 10, 0 }));
	// About a point: the point stays, (60, 50) turns about (50, 50) to (50, 60).
	VAffineTransform about;
	about.RotateAt(90, { 50, 50 });
	EXPECT_EQ(about.TransformPoint({ 50, 50 }), (VPoint{ 50, 50 }));
	EXPECT_EQ(about.TransformPoint({ 60, 50 }), (VPoint{ 50, 60 }));

	VAffineTransform scaled;
	scaled.Scale(2, 3).Translate(5, 5);
	EXPECT_EQ(scaled.TransformPoint({ 0, 0 }), (VPoint{ 10, 15 }));
	EXPECT_EQ(scaled.TransformRect({ 0, 0, 10, 10 }), (VRect{ 10, 15, 30, 45 }));
}

TEST(PaintRegionTest, SetOperationsAndPixelWidening)
{
	VRegion region(VRect{ 0, 0, 10, 10 });
	region.Subtract(VRect{ 0, 0, 10, 5 });
	EXPECT_EQ(region.GetRects(), (std::vector<VRect>{ { 0, 5, 10, 10 } }));
	EXPECT_FALSE(region.Contains({ 2, 2 }));
	EXPECT_TRUE(region.Contains({ 2, 7 }));

	// A rectangle in fractions of a pixel covers every pixel it touches.
	VRegion fractional(VRect{ 0.5, 0.5, 2.2, 1.1 });
	EXPECT_EQ(fractional.GetBounds(), (VRect{ 0, 0, 3, 2 }));
	EXPECT_TRUE(VRegion(VRect{ 1, 1, 1.0, 5 }).IsEmpty());

	VRegion other(VRect{ 5, 0, 20, 20 });
	other.Intersect(region);
	EXPECT_EQ(other.GetBounds(), (VRect{ 5, 5, 10, 10 }));
	other.Offset(10, -5);
	EXPECT_EQ(other.GetBounds(), (VRect{ 15, 0, 20, 5 }));
	EXPECT_TRUE(other.Intersects({ 19, 4, 30, 30 }));
	EXPECT_FALSE(other.Intersects({ 20, 0, 30, 30 }));

	// Copies are their own; a moved-from region works again as an empty one.
	VRegion copy = region;
	copy.Clear();
	EXPECT_FALSE(region.IsEmpty());
	VRegion moved = std::move(region);
	EXPECT_FALSE(moved.IsEmpty());
	region.Add(VRect{ 0, 0, 1, 1 });
	EXPECT_EQ(region, VRegion(VRect{ 0, 0, 1, 1 }));
	EXPECT_EQ(VRegion(), VRegion(VRect{ 3, 3, 3, 9 }));
}

} // namespace
