// A form context inside another one and its window: scrolling invalidates the content and
// draws at once when asked, a list subform's context forwards its window, view, invalidation,
// updates and action handler to the form that shows it and takes no bar from its extent.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/sousrec.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/records/FormRecords.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// A tall page 1 and a list subform over its top.
const char* const kOuterForm = R"({"pages": [{"objects": {}}, {"objects": {
	"sub": {"type": "subform", "listForm": "Lines", "left": 20, "top": 30, "width": 200, "height": 100},
	"low": {"type": "input", "left": 10, "top": 600, "width": 50, "height": 20}}}]})";

class FormEnclosingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Outer", nullptr, ParseObject(kOuterForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fContext.SetWindowSize(300, 200);
		fContext.UpdateExtent(true);
		fWindow = VWindowMgr::Get().NewWindow(VRect::FromSize(40, 60, 400, 300), VRect::FromSize(40, 60, 400, 300), 0);
		ASSERT_TRUE(fWindow);
		fEntry.SetWindow(fWindow);
		fEntry.CreateContentView(); // as the display start makes it
		fSubform = dynamic_cast<VFormObject_Subform_list*>(fContext.FindReferencedFormObject("sub"));
		ASSERT_TRUE(fSubform);
	}
	void TearDown() override
	{
		fEntry.SetWindow(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	void ValidateAll() { fWindow->Validate(VRegion(VRect::FromSize(0, 0, 10000, 10000))); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	VFormObject_Subform_list* fSubform = nullptr;
};

} // namespace

TEST_F(FormEnclosingTest, ScrollingInvalidatesTheContentAndDrawsAtOnceWhenAsked)
{
	ASSERT_GT(fContext.GetMaxScrollY(), 0);
	ValidateAll();
	EXPECT_FALSE(fContext.ScrollVerticallyTo(-5)) << "already at the top";
	EXPECT_TRUE(fWindow->GetInvalidRegion().IsEmpty()) << "no change, nothing invalidated";
	EXPECT_TRUE(fContext.ScrollVerticallyTo(40));
	EXPECT_EQ(fContext.GetScrollY(), 40);
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), VRect::FromSize(0, 0, 300, 200)) << "the form frame";

	// With redraw, what waits is drawn first and the scrolled content at once.
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, false), false);
	fContext.SetScroller(scroller.Get());
	EXPECT_TRUE(fContext.ScrollVerticallyTo(fContext.GetMaxScrollY() + 50, true, true));
	EXPECT_EQ(fContext.GetScrollY(), fContext.GetMaxScrollY()) << "stops at the maximum";
	EXPECT_EQ(scroller->GetVerticalPosition(), fContext.GetScrollY()) << "the bar follows";
	EXPECT_TRUE(fWindow->GetInvalidRegion().IsEmpty()) << "drawn";
	// Without updating the scroller the bar stays where it was.
	EXPECT_TRUE(fContext.ScrollVerticallyTo(0, false, false));
	EXPECT_NE(scroller->GetVerticalPosition(), 0);

	// The whole frame with the visible bar beside it.
	ValidateAll();
	scroller->SetBarsVisible(false, true);
	fContext.InvalidateAll();
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), VRect::FromSize(0, 0, 300 + GetScrollBarWidth(), 200));
	fContext.SetScroller(nullptr);
}

TEST_F(FormEnclosingTest, AListSubformForwardsToTheFormThatShowsIt)
{
	sousrec list(nullptr, fSubform, &fContext, nullptr);
	EXPECT_EQ(list.GetEnclosingObject(), fSubform);
	EXPECT_EQ(list.GetEnclosingContext(), &fContext);
	EXPECT_EQ(fContext.GetEnclosingObject(), nullptr);
	EXPECT_EQ(fContext.GetEnclosingContext(), nullptr);
	// The outer context's handler, not the subform object's; none above the outermost form.
	EXPECT_EQ(list.GetParentActionHandler(), static_cast<IQzActionHandler*>(&fContext));
	EXPECT_EQ(fContext.GetParentActionHandler(), nullptr);

	EXPECT_EQ(list.GetWindow(), fWindow);
	ASSERT_TRUE(fContext.GetView());
	EXPECT_EQ(list.GetView(), fContext.GetView());
	EXPECT_EQ(list.IsOutermostWindowActive(), fContext.IsOutermostWindowActive());
	EXPECT_EQ(list.IsOutermostWindowFocused(), fContext.IsOutermostWindowFocused());

	// The list's rectangles are in the outer form's coordinates: the outer frame and scroll
	// move them into the window.
	fContext.SetOrigin(5, 7);
	ASSERT_TRUE(fContext.ScrollVerticallyTo(3));
	ValidateAll();
	list.InvalidateRect(MacRect{ 30, 20, 40, 60 });
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), (VRect{ 25, 34, 65, 44 }));
	EXPECT_FALSE(list.UpdateNow());
	EXPECT_TRUE(fWindow->GetInvalidRegion().IsEmpty()) << "the outer entry drew it";

	// The outer form scrolls: the subform's area takes no bar from its extent.
	VRefPtr<VFormScroller> bars(new VFormScroller(&list, true, true), false);
	list.SetScroller(bars.Get());
	EXPECT_EQ(list.GetVerticalBarThickness(), 0);
	EXPECT_EQ(list.GetHorizontalBarThickness(), 0);
	fContext.SetScroller(bars.Get());
	EXPECT_EQ(fContext.GetVerticalBarThickness(), GetScrollBarWidth());
	fContext.SetScroller(nullptr);
	list.SetScroller(nullptr);
}

TEST_F(FormEnclosingTest, EntryScrollBarsWithoutScrollerAndLocalEventPoints)
{
	EXPECT_EQ(fContext.GetVerticalBarThickness(), 0);
	fEntry.SetScrollBars(true);
	EXPECT_EQ(fContext.GetVerticalBarThickness(), GetScrollBarWidth()) << "the window's bars";
	EXPECT_EQ(fContext.GetHorizontalBarThickness(), GetScrollBarWidth());
	fEntry.SetScrollBars(false);

	VPaneEvent event;
	event.fType = kMouseDownEvent;
	event.fWhere = VPoint{ 50, 75 };
	EXPECT_EQ(fContext.GetLocalMousePosition(event), (VPoint{ 10, 15 }));
	event.fType = kWheelEvent;
	EXPECT_EQ(fContext.GetLocalWheelPosition(event), (VPoint{ 10, 15 }));
	VFormContext alone(nullptr, nullptr, nullptr, false);
	EXPECT_EQ(alone.GetLocalMousePosition(event), (VPoint{ 50, 75 })) << "no window";
	EXPECT_EQ(alone.GetWindow(), nullptr);
	EXPECT_EQ(alone.GetView(), nullptr);
	EXPECT_FALSE(alone.UpdateNow());
	EXPECT_TRUE(alone.IsOutermostWindowActive()) << "no data-entry context";
}

TEST_F(FormEnclosingTest, AListSubformTakesTheDataEntryOfTheFormThatShowsIt)
{
	sousrec list(nullptr, fSubform, &fContext, nullptr);
	EXPECT_EQ(fContext.GetSaisierec(), &fEntry);
	EXPECT_EQ(list.GetOwnSaisierec(), nullptr);
	EXPECT_EQ(list.GetSaisierec(), &fEntry) << "the outer form's entry";
	VFormContext alone(nullptr, nullptr, nullptr, false);
	EXPECT_EQ(alone.GetSaisierec(), nullptr) << "an outermost form without entry";

	// The kind questions: the base and the list end row editing and go on.
	EXPECT_TRUE(fContext.EndRowEditingBefore(1));
	EXPECT_TRUE(list.EndRowEditingBefore(1));
	EXPECT_TRUE(list.EndRowEditingBefore(2));
	EXPECT_FALSE(fContext.IsRecordDisplay());
	EXPECT_FALSE(fContext.IsRightToLeft()) << "no frame here is laid out right to left";
}

// Mode 0 hides a bar only when the form's option allows it: then without a scroller and
// without enclosing object, or where the scroller has no bar. Mode 1 is the option itself,
// other modes never hide.
TEST_F(FormEnclosingTest, ScrollBarsHideByTheirModeAndTheFormsOption)
{
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	ASSERT_TRUE(form);
	EXPECT_EQ(fContext.GetFormScrollBarOption(), 0);
	EXPECT_FALSE(fContext.IsScrollBarHidden(true)) << "the form does not allow hiding";
	EXPECT_FALSE(fContext.IsScrollBarHidden(false));
	form->fScrollBarOption = 1;
	EXPECT_EQ(fContext.GetFormScrollBarOption(), 1);
	EXPECT_TRUE(fContext.IsScrollBarHidden(true)) << "no scroller, no enclosing object";
	VRefPtr<VFormScroller> scroller(new VFormScroller(&fContext, true, false), false);
	fContext.SetScroller(scroller.Get());
	EXPECT_TRUE(fContext.IsScrollBarHidden(true)) << "the scroller has no horizontal bar";
	EXPECT_FALSE(fContext.IsScrollBarHidden(false));
	fContext.SetScrollBarModes(3, 2);
	EXPECT_TRUE(fContext.IsScrollBarHidden(true)) << "a window is never maximized here";
	EXPECT_FALSE(fContext.IsScrollBarHidden(false)) << "mode 2";
	fContext.SetScrollBarModes(1, 1);
	EXPECT_TRUE(fContext.IsScrollBarHidden(false)) << "the option byte, whatever the scroller";
	form->fScrollBarOption = 0;
	EXPECT_FALSE(fContext.IsScrollBarHidden(true));
	fContext.SetScroller(nullptr);

	// Inside a subform the enclosing object tells which bars show: a list subform shows none.
	sousrec list(nullptr, fSubform, &fContext, nullptr);
	EXPECT_FALSE(list.IsScrollBarHidden(true)) << "without form, no option";
}

TEST_F(FormEnclosingTest, ObjectsAreFoundByTheirIdentifier)
{
	VFormObject* low = fContext.FindReferencedFormObject("low");
	ASSERT_TRUE(low);
	const VUUID id = low->GetUUID();
	EXPECT_FALSE(id.IsNullUUID());
	EXPECT_EQ(low->GetUUID(), id) << "the same for the object's life";
	EXPECT_NE(fSubform->GetUUID(), id);
	EXPECT_EQ(fContext.FindObjectByUUID(id), low);
	EXPECT_EQ(fContext.FindObjectByUUID(fSubform->GetUUID()), fSubform);
	EXPECT_EQ(fContext.FindObjectByUUID(VUUID::Generate()), nullptr);
	EXPECT_EQ(fContext.FindObjectByUUID(VUUID()), nullptr);
}

// Without an inner form a subform checks no bound variable and nothing runs; a context's
// check over its objects then answers 0.
TEST_F(FormEnclosingTest, BoundVariableAndDataChangesWithoutInnerForm)
{
	bool ran = true;
	EXPECT_EQ(fContext.CheckBoundVariableChanges(ran), 0);
	EXPECT_FALSE(ran);
	ran = true;
	EXPECT_EQ(fSubform->CheckBoundVariableChange(ran), 0);
	EXPECT_FALSE(ran);
	// No value behind the subform: its data never changes, so nothing goes up.
	fSubform->NoteDataStamp();
	ran = true;
	EXPECT_EQ(fSubform->CheckDataChange(ran), 0);
	EXPECT_FALSE(ran);
	EXPECT_EQ(fContext.NotifyEnclosingSubforms(fSubform), 0);
	EXPECT_EQ(fContext.NotifyEnclosingSubforms(nullptr), 0);
}

TEST_F(FormEnclosingTest, TheContentViewInvalidatesWholePixelsThroughTheContext)
{
	VSaisierecContentView* view = fEntry.GetContentView();
	ASSERT_TRUE(view);
	EXPECT_EQ(view->GetFormContext(), &fContext);
	ValidateAll();
	view->InvalidateRect({ 10.5, 20.25, 30.1, 40.9 });
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), (VRect{ 10, 20, 31, 41 }));
	// A frame the form places in the window (a tree view, say) invalidates through the view.
	ValidateAll();
	VFrame frame;
	frame.SetWindow(fWindow);
	frame.SetCoordsBy(5.5, 6.5, 10, 10);
	frame.SetHostView(view);
	frame.Redraw();
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), (VRect{ 5, 6, 16, 17 }));
	fEntry.DisposeContentView();
	EXPECT_EQ(frame.GetHostView(), nullptr);
}
