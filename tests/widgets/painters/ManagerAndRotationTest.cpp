// The painter manager's look codes and the rotated-text helper.

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_Printer.h"
#include "widgets/painters/GCVI_Handler_WindowsTheme.h"
#include "widgets/painters/StTextRotate.h"
#include "widgets/painters/VPictureData_Animator.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ulmo;

namespace {

TEST(PainterManagerTest, LookCodesChooseThePainter)
{
	// The manager is one per process, so this holds only while no earlier test has left one
	// behind; the Destroy at the end keeps the same promise to later tests.
	EXPECT_EQ(GetWidgetPainter(3), nullptr); // no manager yet
	VI_Manager* manager = VI_Manager::Create();
	ASSERT_NE(manager, nullptr);
	// A second Create hands back the existing manager instead of stacking another, so a single
	// Destroy is enough to end it.
	EXPECT_EQ(VI_Manager::Create(), manager);
	for (sWORD code : { sWORD(-1), sWORD(0), sWORD(3), sWORD(6) }) {
		EXPECT_EQ(GetWidgetPainter(code), &manager->GetScreenPainter()) << code;
		EXPECT_NE(dynamic_cast<GCVI_Handler_WindowsClassic*>(GetWidgetPainter(code)), nullptr);
	}
	EXPECT_EQ(GetWidgetPainter(7), &manager->GetPrinterPainter());
	EXPECT_NE(dynamic_cast<GCVI_Handler_Printer*>(GetWidgetPainter(7)), nullptr);
	// GetLookCode is not a plain inverse of GetWidgetPainter: a null painter answers 3 and the
	// marker answers 6, yet both codes lead to the same screen painter above.
	EXPECT_EQ(manager->GetLookCode(nullptr), 3);
	EXPECT_EQ(manager->GetLookCode(&manager->GetPrinterPainter()), 7);
	EXPECT_EQ(manager->GetLookCode(kVIPainterMarker), 6);
	// Linux has no visual styles: the screen painter is the classic one, never themed.
	EXPECT_EQ(dynamic_cast<GCVI_Handler_WindowsTheme*>(&manager->GetScreenPainter()), nullptr);
	EXPECT_FALSE(IsThemedDrawing());

	// The printer paints automatic backgrounds white; the screen the button face.
	VIObj field;
	field.fAppearance = kVIFieldFrame;
	field.fWidgetKind = 0;
	VColor text, back;
	manager->GetPrinterPainter().GetColors(field, text, back);
	EXPECT_EQ(back, kWhiteColor);
	manager->GetScreenPainter().GetColors(field, text, back);
	EXPECT_EQ(back, VColor::FromRGB(0xD4D0C8));

	VI_Manager::Destroy();
	EXPECT_EQ(VI_Manager::Get(), nullptr);
	EXPECT_EQ(GetWidgetPainter(7), nullptr);
}

TEST(TextRotateTest, RectanglesAndRotationPoints)
{
	// The edges are 10, 20, 110 and 50. A turn by 90 starts at the top right corner (110, 20) and
	// one by 270 at the bottom left (10, 50), both with width and height swapped; other angles
	// keep the rectangle and turn about its centre, (10 + 50, 20 + 15).
	const VRect rect = VRect::FromSize(10, 20, 100, 30);
	struct Case {
		double fAngle;
		VRect fRect;
		VPoint fPoint;
	} cases[] = {
		{ 90, VRect::FromSize(110, 20, 30, 100), { 110, 20 } },
		{ 270, VRect::FromSize(10, 50, 30, 100), { 10, 50 } },
		{ 45, rect, { 60, 35 } },
		{ 180, rect, { 60, 35 } },
	};
	for (const Case& test : cases) {
		VRecordingGraphicContext context;
		// A mapping is already in force, so the test can tell a rotation added to it, and later
		// undone, from one that starts from or returns to the identity.
		context.Translate(5, 7);
		const VAffineTransform before = context.GetTransform();
		{
			// The destructor puts the context back, so the checks for the old transform and the
			// missing clip have to come after this block closes.
			StTextRotate rotate(context, test.fAngle, rect);
			EXPECT_EQ(rotate.GetRect(), test.fRect) << test.fAngle;
			EXPECT_EQ(rotate.GetRotationPoint(), test.fPoint) << test.fAngle;
			// The rotation point stays where it was; the context is clipped to the rectangle.
			const VPoint moved = context.GetTransform().TransformPoint(test.fPoint);
			EXPECT_NEAR(moved.fX, test.fPoint.fX + 5, 1e-9);
			EXPECT_NEAR(moved.fY, test.fPoint.fY + 7, 1e-9);
			VRegion clip;
			EXPECT_TRUE(context.GetClip(clip));
			// The clip is the unturned rectangle in device coordinates, edges 15, 27, 115 and 57;
			// the swapped rectangle would give other bounds.
			EXPECT_EQ(clip.GetBounds(), rect.Offset(5, 7));
		}
		EXPECT_EQ(context.GetTransform(), before);
		VRegion clip;
		EXPECT_FALSE(context.GetClip(clip));
	}
}

TEST(TextRotateTest, QuarterTurnMapsItsRectangleOntoTheOriginal)
{
	const VRect rect = VRect::FromSize(10, 20, 100, 30);
	VRecordingGraphicContext context;
	// The turned rectangle has edges 110, 20, 140 and 120. Turning about (110, 20) sends its far
	// corner (140, 120) to (10, 50), which closes the original rectangle.
	StTextRotate rotate(context, 90, rect);
	const VRect mapped = context.GetTransform().TransformRect(rotate.GetRect());
	EXPECT_NEAR(mapped.fLeft, 10, 1e-9);
	EXPECT_NEAR(mapped.fTop, 20, 1e-9);
	EXPECT_NEAR(mapped.fRight, 110, 1e-9);
	EXPECT_NEAR(mapped.fBottom, 50, 1e-9);
}

TEST(TextRotateTest, NoAngleChangesNothing)
{
	VRecordingGraphicContext context;
	const VRect rect = VRect::FromSize(10, 20, 100, 30);
	{
		// At angle 0 even the clip is left out, so text may run past the rectangle, unlike at the
		// angles above.
		StTextRotate rotate(context, 0, rect);
		EXPECT_EQ(rotate.GetRect(), rect);
		EXPECT_TRUE(context.GetTransform().IsIdentity());
		VRegion clip;
		EXPECT_FALSE(context.GetClip(clip));
	}
	EXPECT_TRUE(context.GetTransform().IsIdentity());
}

TEST(PictureProxyTest, ResolvesShippedFilesOnly)
{
	VRefPtr<VImage> strip = GetPictureProxyByName(VString("file:Images/Common/chasing16.png"));
	ASSERT_TRUE(strip);
	EXPECT_EQ(strip->GetWidth(), 16);
	EXPECT_EQ(strip->GetHeight(), 128);
	// In turn: a missing file, a path that climbs with "..", an absolute path, a name without the
	// "file:" prefix, and the prefix alone. Each gives a null picture.
	for (const char* name : { "file:Images/Common/none.png", "file:../share/Images/Common/chasing16.png", "file:/etc/passwd", "Images/Common/chasing16.png", "file:" })
		EXPECT_FALSE(GetPictureProxyByName(VString(name))) << name;
}

} // namespace
