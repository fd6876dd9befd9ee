// Moving and resizing form objects by reference: relative moves held to the 16-bit range,
// absolute rectangles put in order, lines keeping their direction; the objects following a
// window resized by the user, within the form's limits, and the form's size.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/context/FormPageObjects.h"
#include "forms/context/VFormContext.h"
#include "forms/context/VFormComposition.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/editors/FormEditorRoutines.h"
#include "forms/editors/VFormObjectSliderTracker.h"
#include "forms/entry/VFormDurations.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormWindowHost.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/emulation/MacWindows.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

const char* const kMovesForm = R"({"pages": [{"objects": {
	"bOK": {"type": "button", "text": "OK", "left": 100, "top": 50, "width": 60, "height": 20},
	"bFar": {"type": "button", "text": "Far", "left": 32000, "top": 32000, "width": 700, "height": 700},
	"Line": {"type": "line", "startPoint": "bottomLeft", "left": 10, "top": 10, "width": 40, "height": 30}}}]})";

class FormObjectMovesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kMovesForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override { VI_Manager::Destroy(); }
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	static FormGeometryRequest Relative(int32_t inX, int32_t inY, int32_t inWidth = 0, int32_t inHeight = 0)
	{
		FormGeometryRequest request;
		request.fHorizontalMove = inX;
		request.fVerticalMove = inY;
		request.fWidthChange = inWidth;
		request.fHeightChange = inHeight;
		return request;
	}
	// The line's drawn start and end.
	std::vector<double> LineCall()
	{
		VRecordingGraphicContext context;
		Object("Line")->Draw(context, 0);
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "DrawLine" && call.fArguments.size() >= 4)
				return { call.fArguments.begin(), call.fArguments.begin() + 4 }; // the points, not the width
		return {};
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
};

} // namespace

TEST_F(FormObjectMovesTest, RelativeMovesAddInThirtyTwoBitsAndHoldToTheShortRange)
{
	const struct {
		const char* fName;
		int32_t fX, fY, fWidth, fHeight;
		MacRect fExpected; // top, left, bottom, right
	} kCases[] = {
		{ "bOK", 0, 0, 0, 0, { 50, 100, 70, 160 } },
		{ "bOK", 10, 0, 0, 0, { 50, 110, 70, 170 } },
		{ "bOK", 0, -5, 20, 10, { 45, 110, 75, 190 } },
		// Past the range: held at its end, never wrapped to the far side.
		{ "bFar", 100, 0, 0, 0, { 32000, 32100, 32700, 32767 } },
		{ "bFar", 70000, 70000, 0, 0, { 32767, 32767, 32767, 32767 } },
		{ "bOK", -100000, 0, 0, 0, { 45, -32768, 75, -32768 } },
	};
	for (const auto& item : kCases) {
		(void)MoveObjectsByReference(&fContext, nullptr, VString(item.fName), Relative(item.fX, item.fY, item.fWidth, item.fHeight), false);
		EXPECT_EQ(Object(item.fName)->GetRect(), item.fExpected) << item.fName << " " << item.fX << "," << item.fY;
	}
	EXPECT_FALSE(MoveObjectsByReference(&fContext, nullptr, VString("bOK"), Relative(0, 0), false));
	EXPECT_FALSE(MoveObjectsByReference(&fContext, nullptr, VString("nothing"), Relative(5, 5), false));
}

TEST_F(FormObjectMovesTest, AbsoluteRectanglesArePutInOrder)
{
	FormGeometryRequest request;
	request.fRect = { 90, 200, 10, 150 }; // bottom above top, right left of left
	EXPECT_TRUE(MoveObjectsByReference(&fContext, nullptr, VString("b@"), request, true));
	EXPECT_EQ(Object("bOK")->GetRect(), (MacRect{ 10, 150, 90, 200 }));
	EXPECT_EQ(Object("bFar")->GetRect(), (MacRect{ 10, 150, 90, 200 }));
}

TEST_F(FormObjectMovesTest, LinesKeepTheirDirection)
{
	// From the bottom left to the top right, before and after a move and a stretch.
	EXPECT_EQ(LineCall(), (std::vector<double>{ 10, 40, 50, 10 }));
	EXPECT_TRUE(MoveObjectsByReference(&fContext, nullptr, VString("Line"), Relative(0, 0, 20, 0), false));
	EXPECT_EQ(Object("Line")->GetRect(), (MacRect{ 10, 10, 40, 70 }));
	EXPECT_EQ(LineCall(), (std::vector<double>{ 10, 40, 70, 10 }));
	EXPECT_TRUE(MoveObjectsByReference(&fContext, nullptr, VString("Line"), Relative(5, 5), false));
	EXPECT_EQ(LineCall(), (std::vector<double>{ 15, 45, 75, 15 }));
	// An absolute rectangle with right left of left: stored in order, running right to left.
	FormGeometryRequest request;
	request.fRect = { 0, 100, 50, 20 };
	EXPECT_TRUE(MoveObjectsByReference(&fContext, nullptr, VString("Line"), request, true));
	EXPECT_EQ(Object("Line")->GetRect(), (MacRect{ 0, 20, 50, 100 }));
	const uint8_t direction = Object("Line")->GetRecord()->fLineDirection;
	EXPECT_TRUE(IsLineRightToLeft(direction));
	EXPECT_FALSE(IsLineBottomToTop(direction));
	EXPECT_EQ(LineCall(), (std::vector<double>{ 100, 0, 20, 50 }));
	// A relative move keeps it.
	EXPECT_TRUE(MoveObjectsByReference(&fContext, nullptr, VString("Line"), Relative(0, 10), false));
	EXPECT_EQ(LineCall(), (std::vector<double>{ 100, 10, 20, 60 }));
}

namespace {

// Notes grows with the window, OK moves with it; the window is at least 350 wide.
const char* const kResizeForm = R"({"windowMinWidth": 350, "windowMinHeight": 100, "events": ["onResize"], "pages": [{"objects": {
	"Notes": {"type": "input", "left": 10, "top": 10, "width": 300, "height": 100, "sizingX": "grow"},
	"bOK": {"type": "button", "text": "OK", "left": 250, "top": 150, "width": 60, "height": 20, "sizingX": "move"},
	"Fixed": {"type": "text", "text": "Label", "left": 10, "top": 150, "width": 60, "height": 20}}}]})";

class FormResizeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kResizeForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		const VRect content = VRect::FromSize(0, 0, 400, 200);
		fWindow = VWindowMgr::Get().NewWindow(content, content, 0);
		fContext.SetWindowSize(400, 200);
		fHost = std::make_unique<VFormWindowHost>(fEntry, fWindow);
		VWindowMgr::Get().SetEventSink(fHost.get());
	}
	void TearDown() override
	{
		VWindowMgr::Get().SetEventSink(nullptr);
		fHost.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	int32_t Resizes() const
	{
		int32_t count = 0;
		for (const FormEventLogEntry& entry : fEntry.GetEventLog())
			count += entry.fEvent == 29 && entry.fObject.IsEmpty();
		return count;
	}
	void UserResize(double inWidth, double inHeight)
	{
		VWindowMgr::Get().InjectSizeMove(fWindow, true);
		VWindowMgr::Get().InjectWindowResize(fWindow, inWidth, inHeight);
		VWindowMgr::Get().InjectSizeMove(fWindow, false);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	std::unique_ptr<VFormWindowHost> fHost;
};

} // namespace

TEST_F(FormResizeTest, ObjectsFollowALiveResizeByTheirSizingModes)
{
	UserResize(500, 200);
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 500);
	EXPECT_EQ(Object("Notes")->GetRect(), (MacRect{ 10, 10, 110, 410 }));
	EXPECT_EQ(Object("bOK")->GetRect(), (MacRect{ 150, 350, 170, 410 }));
	EXPECT_EQ(Object("Fixed")->GetRect(), (MacRect{ 150, 10, 170, 70 }));
	EXPECT_EQ(Resizes(), 1);
	ASSERT_NE(fEntry.GetResizeDurations(), nullptr);
	EXPECT_EQ(fEntry.GetResizeDurations()->GetSize(), 1u);
	// The resize changed the window during the move: the composition asked for a redraw.
	ASSERT_NE(fContext.GetComposition(), nullptr);
	EXPECT_FALSE(fContext.GetComposition()->IsLiveResizing());

	// Shrinking past the minimum width stops at it: the objects come back only that far.
	UserResize(200, 200);
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 350);
	EXPECT_EQ(Object("Notes")->GetRect(), (MacRect{ 10, 10, 110, 260 }));
	EXPECT_EQ(Object("bOK")->GetRect(), (MacRect{ 150, 200, 170, 260 }));
	EXPECT_EQ(Resizes(), 2);
	// The same size again is no resize.
	UserResize(350, 200);
	EXPECT_EQ(Resizes(), 2);
}

TEST_F(FormResizeTest, TheFormsSizeAndLimitsSizeTheWindow)
{
	// 20 right of the label's right edge, 10 below its bottom (the label stays in place).
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	form->fFormWidth = -20;
	form->fFormHeight = -10;
	*form->fSizeAnchor = VString("Fixed");
	EXPECT_TRUE(fEntry.ApplyFormSize());
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 350); // 90 held to the minimum
	EXPECT_EQ(fWindow->GetContentRect().GetHeight(), 180);
	form->fMinWidth = 0;
	(void)fEntry.ApplyFormSize();
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 90);
	// With scroll bars the bars' thickness is added.
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, true), false);
	fContext.SetScroller(scroller.Get());
	(void)fEntry.ApplyFormSize();
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 90 + GetScrollBarWidth());
	EXPECT_EQ(fWindow->GetContentRect().GetHeight(), 180 + GetScrollBarWidth());
	fContext.SetScroller(nullptr);
	// Limits of 200 to 400: a window asked 500 wide is 400.
	form->fFixedWidth = 0;
	form->fMinWidth = 200;
	form->fMaxWidth = 400;
	EXPECT_TRUE(fEntry.ResizeWindowContent(500, 180) || fWindow->GetContentRect().GetWidth() == 400);
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 400);
	// A fixed axis keeps its size.
	form->fFixedWidth = 1;
	EXPECT_FALSE(fEntry.ResizeWindowContent(300, 180));
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 400);
}

namespace {

// A splitter button between a text area that grows and a field that moves.
const char* const kSplitterForm = R"({"pages": [{"objects": {
	"Area": {"type": "input", "left": 10, "top": 10, "width": 200, "height": 200, "sizingX": "grow"},
	"Split": {"type": "button", "text": "", "action": "automaticSplitter", "left": 212, "top": 10, "width": 4, "height": 200, "events": ["onClick"]},
	"Field": {"type": "input", "left": 220, "top": 10, "width": 100, "height": 20, "sizingX": "move"}}}]})";

class SplitterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kSplitterForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fContext.SetWindowSize(400, 220);
	}
	void TearDown() override { VI_Manager::Destroy(); }
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	int32_t Clicks() const
	{
		int32_t count = 0;
		for (const FormEventLogEntry& entry : fEntry.GetEventLog())
			count += entry.fEvent == 4 && entry.fObject == "Split";
		return count;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(SplitterTest, ASplitterDragsWithinItsRoomAndItsNeighboursFollow)
{
	bool vertical = false;
	ASSERT_TRUE(IsSplitterObject(*Object("Split"), &vertical));
	EXPECT_TRUE(vertical);
	fEntry.MouseDown(214, 100, 0, 1);
	ASSERT_NE(fEntry.GetSliderTracker(), nullptr);
	EXPECT_EQ(fEntry.GetTrackingDepth(), 1);
	EXPECT_EQ(Clicks(), 1);
	// Along the splitter: nothing moves, no event.
	fEntry.MouseMoved(214, 150);
	EXPECT_EQ(Clicks(), 1);
	fEntry.MouseMoved(264, 100);
	EXPECT_EQ(Object("Area")->GetRect(), (MacRect{ 10, 10, 210, 260 }));
	EXPECT_EQ(Object("Split")->GetRect(), (MacRect{ 10, 262, 210, 266 }));
	EXPECT_EQ(Object("Field")->GetRect(), (MacRect{ 10, 270, 30, 370 }));
	EXPECT_EQ(Clicks(), 2);
	// Far past the room: the field stops a pixel inside the form's right edge (400).
	fEntry.MouseMoved(764, 100);
	EXPECT_EQ(Object("Field")->GetRect().fRight, 399);
	EXPECT_EQ(Object("Split")->GetRect().fLeft, 291);
	// Back by 10: nothing moves until the mouse passes the point reached.
	const MacRect area = Object("Area")->GetRect();
	fEntry.MouseMoved(754, 100);
	EXPECT_EQ(Object("Area")->GetRect(), area);
	fEntry.MouseMoved(284, 100);
	EXPECT_EQ(Object("Split")->GetRect().fLeft, 284 - 2);
	fEntry.MouseUp(284, 100, 0);
	EXPECT_EQ(fEntry.GetSliderTracker(), nullptr);
	EXPECT_EQ(fEntry.GetTrackingDepth(), 0);
	// Leftwards the area shrinks to nothing at most.
	fEntry.MouseDown(284, 100, 0, 1);
	fEntry.MouseMoved(-500, 100);
	EXPECT_EQ(Object("Area")->GetRect().fRight, Object("Area")->GetRect().fLeft + 1);
	fEntry.MouseUp(-500, 100, 0);
}

TEST_F(FormResizeTest, AWindowDragFollowsTheMouseWhileItsButtonIsHeld)
{
	VWindowMgr& server = VWindowMgr::Get();
	// Nothing starts with the button up.
	EXPECT_FALSE(fEntry.StartWindowDrag());
	server.InjectMouseDown({ 200, 130 });
	ASSERT_TRUE(fEntry.StartWindowDrag());
	EXPECT_EQ(fEntry.GetIdlePeriod(), 1);
	server.InjectMouseMoved({ 230.7, 150.2 });
	EXPECT_EQ(fWindow->GetFrame(), VRect::FromSize(30, 20, 400, 200));
	server.InjectMouseUp({ 240, 160 });
	EXPECT_FALSE(fEntry.IsMovingWindow());
	EXPECT_EQ(fWindow->GetFrame(), VRect::FromSize(40, 30, 400, 200));
	// Afterwards the mouse moves nothing.
	server.InjectMouseMoved({ 300, 300 });
	EXPECT_EQ(fWindow->GetFrame(), VRect::FromSize(40, 30, 400, 200));
}

TEST(FormEditorRoutines, TrailingNumbers)
{
	const struct {
		const char* fText;
		int16_t fNumber;
	} kCases[] = { { "Button12", 12 }, { "Button", 0 }, { "7", 7 }, { "", 0 }, { "a1b", 0 }, { "x99999", 32767 } };
	for (const auto& item : kCases) {
		uint8_t pascal[64] = { uint8_t(std::strlen(item.fText)) };
		std::memcpy(pascal + 1, item.fText, pascal[0]);
		EXPECT_EQ(GetTrailingNumber(pascal), item.fNumber) << item.fText;
	}
}

TEST_F(FormObjectMovesTest, ADialogButtonGrowsLeftToItsTitle)
{
	// 60 wide: a long title needs more; the right edge stays, then both move by the offset.
	const MacRect old = Object("bOK")->GetRect();
	const int16_t moved = FitDialogObjectToTitle(&fContext, VString("bOK"), VString("A much longer title"), -5);
	const MacRect rect = Object("bOK")->GetRect();
	EXPECT_EQ(rect.fRight, old.fRight - 5);
	EXPECT_LT(rect.fLeft, old.fLeft - 5);
	EXPECT_EQ(moved, rect.fLeft - old.fLeft);
	EXPECT_EQ(Object("bOK")->GetTitle(), "A much longer title");
	// A short title never shrinks it; no control of that name moves nothing.
	EXPECT_EQ(FitDialogObjectToTitle(&fContext, VString("bOK"), VString("OK"), 0), 0);
	EXPECT_EQ(Object("bOK")->GetRect(), rect);
	EXPECT_EQ(FitDialogObjectToTitle(&fContext, VString("Line"), VString("x"), 10), 0);
	EXPECT_EQ(FitDialogObjectToTitle(&fContext, VString("nothing"), VString("x"), 10), 0);
}

TEST_F(FormResizeTest, ThePagesObjectsGiveTheSmallestWidth)
{
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	form->fMinWidth = 0;
	form->fMinHeight = 0;
	fContext.UpdateExtent(true);
	// A margin of 20: Notes may shrink to nothing, OK come back to the left edge, the label
	// stays: the label's right edge (70) is the most room the band before the margin needs.
	form->fFormWidth = -20;
	form->fSizeAnchor->Clear();
	EXPECT_EQ(GetPageNeededWidth(&fContext, 1), 70 + 20);
	// A fixed setting is taken as it is; the form's minimum raises it.
	form->fFormWidth = 250;
	EXPECT_EQ(GetPageNeededWidth(&fContext, 1), 250);
	form->fMinWidth = 300;
	EXPECT_EQ(GetFormNeededWidth(&fContext), 300);
	// By an anchor: its right edge plus the margin.
	form->fMinWidth = 0;
	form->fFormWidth = -10;
	*form->fSizeAnchor = VString("bOK");
	EXPECT_EQ(GetPageNeededWidth(&fContext, 1), 310 + 10);
	// No form: 0.
	VFormContext empty{ nullptr, nullptr, nullptr, false };
	EXPECT_EQ(GetFormNeededWidth(&empty), 0);
}

TEST_F(FormResizeTest, TheSizeGripsDragResizesTheWindowLiveWithinItsLimits)
{
	VWindowMgr& server = VWindowMgr::Get();
	// No grow box: a press in the corner is the form's.
	server.InjectMouseDown({ 395, 195 });
	server.InjectMouseUp({ 435, 215 });
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 400);
	fWindow->SetGrowBox(true);
	server.InjectMouseDown({ 395, 195 });
	EXPECT_TRUE(fHost->IsDraggingSizeGrip());
	ASSERT_NE(fContext.GetComposition(), nullptr);
	EXPECT_TRUE(fContext.GetComposition()->IsLiveResizing());
	server.InjectMouseMoved({ 435.6, 215.2 });
	EXPECT_EQ(fWindow->GetContentRect(), VRect::FromSize(0, 0, 440, 220));
	EXPECT_EQ(Object("bOK")->GetRect(), (MacRect{ 150, 290, 170, 350 }));
	EXPECT_EQ(Resizes(), 1);
	// Past the minimum width the window stops there; the release ends the live resize.
	server.InjectMouseMoved({ 200, 215 });
	EXPECT_EQ(fWindow->GetContentRect().GetWidth(), 350);
	server.InjectMouseUp({ 200, 215 });
	EXPECT_FALSE(fHost->IsDraggingSizeGrip());
	EXPECT_FALSE(fContext.GetComposition()->IsLiveResizing());
	EXPECT_EQ(Resizes(), 2);
	EXPECT_EQ(Object("bOK")->GetRect(), (MacRect{ 150, 200, 170, 260 }));
	// The grip is drawn over the form, in the new corner.
	fHost->Redraw(true);
	EXPECT_EQ(fWindow->GetBackBuffer().GetPixel(347, 217), VColor::FromRGB(0x808080));
}

TEST_F(FormResizeTest, AWindowLaidOutRightToLeftGrowsLeftwardsFromItsGripAtTheBottomLeft)
{
	VWindowMgr& server = VWindowMgr::Get();
	fWindow->SetStyle(fWindow->GetStyle() | kWindowLayoutRTLStyle);
	fWindow->SetGrowBox(true);
	// The bottom-right corner is the form's there.
	server.InjectMouseDown({ 395, 195 });
	EXPECT_FALSE(fHost->IsDraggingSizeGrip());
	server.InjectMouseUp({ 395, 195 });
	server.InjectMouseDown({ 5, 195 });
	ASSERT_TRUE(fHost->IsDraggingSizeGrip());
	server.InjectMouseMoved({ -35, 215.2 });
	EXPECT_EQ(fWindow->GetFrame(), VRect::FromSize(-40, 0, 440, 220)) << "the right edge stays";
	// Back to the right past the minimum width: the window stops there, its right edge kept.
	server.InjectMouseMoved({ 300, 215 });
	server.InjectMouseUp({ 300, 215 });
	EXPECT_FALSE(fHost->IsDraggingSizeGrip());
	EXPECT_EQ(fWindow->GetFrame(), VRect::FromSize(50, 0, 350, 220));
	EXPECT_EQ(Resizes(), 2);
}

TEST(FormWindowHostGrowBox, AnEmulatedWindowShowsTheGrowBoxOfItsDefinition)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kResizeForm).Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context{ nullptr, nullptr, nullptr, false };
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	saisierec entry{ &context };
	const struct {
		int16_t fDefinition;
		bool fGrowBox;
	} cases[] = { { 8, true }, { 0, true }, { 1990, true }, { 4, false }, { 5, false }, { 1984, false } };
	for (const auto& c : cases) {
		WindowRecord* record = NewCWindow({ 100, 100, 500, 300 }, VString("W"), true, c.fDefinition, kInFrontOfAllWindows, true, 0);
		ASSERT_NE(record, nullptr);
		VWindow* window = record->fWindow.Get();
		{
			VFormWindowHost host(entry, window);
			EXPECT_EQ(window->HasGrowBox(), c.fGrowBox) << c.fDefinition;
			// What the form draws leaves the grip out.
			VRegion region(VRect::FromSize(0, 0, 400, 200));
			context.ExcludeSizeGrip(region);
			EXPECT_EQ(region.Contains({ 392, 192 }), !c.fGrowBox) << c.fDefinition;
			// Maximized, the window shows no grip; restored, it has it again.
			const VRect zoomed = VRect::FromSize(0, 0, 800, 600);
			ASSERT_TRUE(MaximizeWindow(window, &zoomed));
			host.Redraw(true);
			EXPECT_FALSE(window->HasGrowBox()) << c.fDefinition;
			ASSERT_TRUE(RestoreWindow(window));
			host.Redraw(true);
			EXPECT_EQ(window->HasGrowBox(), c.fGrowBox) << c.fDefinition;
		}
		MacDisposeWindow(record);
	}
	VWindowMgr::Get().Reset();
	VI_Manager::Destroy();
}

// A host that defers its drawing leaves the events' drawing to its owner's next redraw: keys
// coming together are drawn once. Each draw takes a new profiling key.
TEST_F(FormResizeTest, ADeferringHostDrawsTheEventsOnceAtItsOwnersRedraw)
{
	fEntry.StartEntry();
	fHost->Redraw(true);
	const auto draws = fEntry.GetProfilingKey();
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectKey('a');
	EXPECT_EQ(fEntry.GetProfilingKey(), draws + 1); // at once by default
	fHost->SetDeferredDrawing(true);
	for (char key : std::string("bcd"))
		server.InjectKey(uint32_t(key));
	EXPECT_EQ(fEntry.GetProfilingKey(), draws + 1);
	fHost->Redraw();
	EXPECT_EQ(fEntry.GetProfilingKey(), draws + 2);
	fHost->Redraw(); // nothing changed since
	EXPECT_EQ(fEntry.GetProfilingKey(), draws + 2);
}

TEST_F(FormObjectMovesTest, TheFirstDesignatedObjectIsTheFirstMatchInPageOrder)
{
	const struct {
		const char* fPattern;
		const char* fFirst; // null: none matches
	} kCases[] = { { "b@", "bOK" }, { "bF@", "bFar" }, { "line", "Line" }, { "nothing", nullptr } };
	for (const auto& item : kCases) {
		VRefPtr<VFormObjectRef> reference(new VFormObjectRef(VString(item.fPattern), false), false);
		VFormObject* first = FindFirstDesignatedFormObject(&fContext, *reference);
		EXPECT_EQ(first, item.fFirst ? Object(item.fFirst) : nullptr) << item.fPattern;
		int32_t visited = 0;
		ForEachMatchingFormObject(&fContext, nullptr, VString(item.fPattern), [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
			if (visited++ == 0) {
				EXPECT_EQ(&ioObject, first) << item.fPattern;
			}
		});
		EXPECT_EQ(visited > 0, first != nullptr) << item.fPattern;
	}
	VRefPtr<VFormObjectRef> any(new VFormObjectRef(VString("@"), false), false);
	EXPECT_EQ(FindFirstDesignatedFormObject(nullptr, *any), nullptr);
}

namespace {

// A list box with a field below it and one beside it, and a tall list box with a field to its
// right, in a form that does not scroll.
const char* const kGrowthForm = R"({"pages": [{"objects": {
	"Rows": {"type": "listbox", "left": 10, "top": 10, "width": 200, "height": 100},
	"Below": {"type": "input", "left": 10, "top": 120, "width": 100, "height": 20},
	"Beside": {"type": "input", "left": 300, "top": 10, "width": 50, "height": 20},
	"Tall": {"type": "listbox", "left": 400, "top": 10, "width": 50, "height": 150},
	"Right": {"type": "input", "left": 460, "top": 50, "width": 50, "height": 20}}}]})";

class ListBoxGrowthTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kGrowthForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fContext.SetWindowSize(600, 220);
	}
	void TearDown() override { VI_Manager::Destroy(); }
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(ListBoxGrowthTest, AGrowingListBoxPushesTheObjectsAfterItWithinTheForm)
{
	fContext.GrowListBox(Object("Rows"), 110, 50);
	EXPECT_EQ(Object("Rows")->GetRect(), (MacRect{ 10, 10, 160, 210 }));
	EXPECT_EQ(Object("Below")->GetRect(), (MacRect{ 170, 10, 190, 110 }));
	EXPECT_EQ(Object("Beside")->GetRect(), (MacRect{ 10, 300, 30, 350 }));
	// More than the form holds: the field below stops at the form's bottom edge.
	fContext.GrowListBox(Object("Rows"), 160, 100);
	EXPECT_EQ(Object("Rows")->GetRect().fBottom, 190);
	EXPECT_EQ(Object("Below")->GetRect(), (MacRect{ 200, 10, 220, 110 }));
	// Shrinking pulls it back; never below the list box's top.
	fContext.GrowListBox(Object("Rows"), 190, -40);
	EXPECT_EQ(Object("Rows")->GetRect().fBottom, 150);
	EXPECT_EQ(Object("Below")->GetRect().fTop, 160);
	fContext.GrowListBox(Object("Rows"), 150, -500);
	EXPECT_EQ(Object("Rows")->GetRect().fBottom, 10);
	EXPECT_EQ(Object("Below")->GetRect().fTop, 20);
	// A tall list box grows sideways.
	fContext.GrowListBox(Object("Tall"), 450, 30);
	EXPECT_EQ(Object("Tall")->GetRect(), (MacRect{ 10, 400, 160, 480 }));
	EXPECT_EQ(Object("Right")->GetRect(), (MacRect{ 50, 490, 70, 540 }));
	EXPECT_EQ(Object("Beside")->GetRect().fLeft, 300);
}

TEST_F(ListBoxGrowthTest, GrowthsQueuedDuringAnActionRunAtItsEndTheLastRequestWinning)
{
	fEntry.BeginAction(false);
	fEntry.DeferListBoxGrowth(Object("Rows"), 10);
	fEntry.DeferListBoxGrowth(Object("Tall"), 0);
	fEntry.DeferListBoxGrowth(Object("Rows"), 30);
	EXPECT_EQ(fEntry.CountDeferredGrowths(), 1u);
	EXPECT_EQ(Object("Rows")->GetRect().fBottom, 110);
	fEntry.RunListBoxGrowths();
	EXPECT_EQ(fEntry.CountDeferredGrowths(), 0u);
	EXPECT_EQ(Object("Rows")->GetRect().fBottom, 140);
	EXPECT_EQ(Object("Below")->GetRect().fTop, 150);
	fEntry.EndAction(false);
	// Suppressed requests are dropped.
	fEntry.SetGrowthsSuppressed(1);
	fEntry.DeferListBoxGrowth(Object("Rows"), 20);
	EXPECT_EQ(fEntry.CountDeferredGrowths(), 0u);
}

TEST(FormComputedSize, TheLargestEdgeOfTheDescriptionsAtLeastOne)
{
	MemHandle form = NewRuntimeFormRecord(2);
	ASSERT_TRUE(form);
	EXPECT_EQ(GetFormComputedWidth(form), 1);
	EXPECT_EQ(GetFormComputedHeight(nullptr), 1);
	auto add = [&](int32_t inPage, MacRect inRect) {
		MemHandle record = NewObjectDescriptionRecord(kRecordKindVariable);
		GetObjectRecord(record)->fRect = inRect;
		PageEntry* page = GetFormPage(form, inPage);
		if (page->fLast)
			GetRecordHeader(page->fLast)->fNext = record;
		else
			page->fFirst = record;
		page->fLast = record;
	};
	add(0, { 10, 10, 40, 300 });
	add(2, { 50, 20, 260, 120 });
	EXPECT_EQ(GetFormComputedWidth(form), 300);
	EXPECT_EQ(GetFormComputedHeight(form), 260);
	// A chain alone: page 2's.
	EXPECT_EQ(GetFormComputedWidth(GetFormPage(form, 2)->fFirst), 120);
	DisposeFormHeaderRecord(form);
}

TEST(AdjustAttachedEdges, TheEdgesFollowingTheMovedPaneEdge)
{
	const FreeAreaPane pane{ { 0, 0, 100, 100 }, 1, 2, 3, 4 }; // top, left, bottom, right tags
	const struct {
		int32_t fTag;
		int32_t fTop, fBottom, fLeft, fRight; // side values
		uint8_t fMovedBefore;
		MacRect fExpected;
		uint8_t fMovedAfter;
	} kCases[] = {
		{ 1, 1, 1, 0, 0, 0, { 15, 20, 60, 80 }, kMovedTopEdge }, // top tag: top on side 1
		{ 1, 0, 0, 0, 0, 0, { 10, 20, 65, 80 }, kMovedBottomEdge }, // bottom on side 0
		{ 1, 1, 1, 0, 0, kMovedTopEdge, { 10, 20, 60, 80 }, kMovedTopEdge }, // already moved
		{ 2, 0, 0, 1, 0, 0, { 10, 25, 60, 85 }, kMovedLeftEdge | kMovedRightEdge },
		{ 4, 0, 0, 0, 1, 0, { 10, 25, 60, 85 }, kMovedLeftEdge | kMovedRightEdge },
		{ 4, 0, 0, 1, 0, 0, { 10, 20, 60, 80 }, 0 },
		{ 3, 0, 1, 0, 0, 0, { 15, 20, 65, 80 }, kMovedTopEdge | kMovedBottomEdge },
		{ 9, 1, 1, 1, 1, 0, { 10, 20, 60, 80 }, 0 }, // another tag
	};
	for (const auto& item : kCases) {
		MacRect target{ 10, 20, 60, 80 };
		uint8_t moved = item.fMovedBefore;
		AdjustAttachedEdges(pane, item.fTop, item.fBottom, item.fLeft, item.fRight, target, moved, item.fTag, 5);
		EXPECT_EQ(target, item.fExpected) << item.fTag;
		EXPECT_EQ(moved, item.fMovedAfter) << item.fTag;
	}
	MacRect target{ 10, 20, 60, 80 };
	uint8_t moved = 0;
	AdjustAttachedEdges(pane, 1, 1, 1, 1, target, moved, 1, 0);
	EXPECT_EQ(moved, 0);
}

namespace {

// A horizontal splitter with, below it, a growing, a moving and a fixed field and another
// splitter.
const char* const kHorizontalSplitterForm = R"({"pages": [{"objects": {
	"Split": {"type": "button", "text": "", "action": "automaticSplitter", "left": 10, "top": 100, "width": 300, "height": 4},
	"Grows": {"type": "input", "left": 10, "top": 110, "width": 50, "height": 50, "sizingY": "grow"},
	"Moves": {"type": "input", "left": 70, "top": 110, "width": 50, "height": 20, "sizingY": "move"},
	"Fixed": {"type": "input", "left": 130, "top": 110, "width": 50, "height": 20},
	"Second": {"type": "button", "text": "", "action": "automaticSplitter", "left": 190, "top": 140, "width": 100, "height": 4}}}]})";

} // namespace

TEST(MoveObjectWithSplitter, ObjectsAfterAHorizontalSplitterFollowByTheirSizingModes)
{
	RegisterJSONFormObjectReaders();
	VI_Manager::Create();
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kHorizontalSplitterForm).Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	auto context = std::make_unique<VFormContext>(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context->LoadForm(*info, VString(), true, false, 0));
	context->SetCurrentPage(1);
	auto object = [&](const char* inName) { return context->FindReferencedFormObject(VString(inName)); };
	VFormObject* splitter = object("Split");
	const MacRect band = splitter->GetRect();
	for (const char* name : { "Split", "Grows", "Moves", "Fixed", "Second" })
		MoveObjectWithSplitterVertical(context.get(), splitter, band, *object(name), 1, 10, false, false, true, 0);
	EXPECT_EQ(object("Split")->GetRect(), band); // the splitter itself never moves
	EXPECT_EQ(object("Grows")->GetRect(), (MacRect{ 120, 10, 160, 60 })); // its top edge follows
	EXPECT_EQ(object("Moves")->GetRect(), (MacRect{ 110, 70, 130, 120 })); // a moving one stays
	EXPECT_EQ(object("Fixed")->GetRect(), (MacRect{ 120, 130, 140, 180 }));
	EXPECT_EQ(object("Second")->GetRect(), (MacRect{ 140, 190, 144, 290 }));
	// With the splitters following: the moving field and the other splitter are shifted.
	for (const char* name : { "Moves", "Second" })
		MoveObjectWithSplitterVertical(context.get(), splitter, band, *object(name), 1, 10, true, false, true, 0);
	EXPECT_EQ(object("Moves")->GetRect(), (MacRect{ 120, 70, 140, 120 }));
	EXPECT_EQ(object("Second")->GetRect(), (MacRect{ 150, 190, 154, 290 }));
	// Without moveAfter nothing after the band follows.
	MoveObjectWithSplitterVertical(context.get(), splitter, band, *object("Fixed"), 1, 10, true, true, false, 0);
	EXPECT_EQ(object("Fixed")->GetRect().fTop, 120);
	context.reset();
	VI_Manager::Destroy();
}
