// The page a "gotoPage" object's value asks for, the form's sizing settings as the sizing
// commands set them, and the window's selectable mark.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// Three pages; page 0 holds two "gotoPage" buttons and a button of another action. Without a
// data source a button holds its number itself.
const char* const kPageRequestForm = R"({"events": ["onLoad", "onPageChange"], "pages": [
	{"objects": {
		"go": {"type": "button", "text": "Go", "action": "gotoPage", "left": 10, "top": 100, "width": 60, "height": 20},
		"bare": {"type": "button", "text": "Bare", "action": "gotoPage", "left": 80, "top": 100, "width": 60, "height": 20},
		"other": {"type": "button", "text": "Other", "action": "accept", "left": 150, "top": 100, "width": 60, "height": 20}}},
	{"objects": {"p1": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}},
	{"objects": {"p2": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}},
	{"objects": {"p3": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})";

class SaisierecPageRequestTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kPageRequestForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

class SaisierecWindowMarkTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			if (WindowRecord* record = GetMacWindowOfWindow(window))
				MacDisposeWindow(record);
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	VWindow* Open()
	{
		WindowRecord* record = NewCWindow({ 100, 100, 300, 250 }, VString("W"), false, kDocumentProc, kInFrontOfAllWindows, true, 0);
		VWindow* window = MakeWindowFromMacWindow(record);
		CreateWindowState(window, 1, GetKindOfMacWindow(record));
		ShowWindow(window);
		return window;
	}
	VQzWindowManager fManager;
};

} // namespace

// The number the button holds is the page asked for; 0 or a negative number asks for none, so
// does a button of another action.
TEST_F(SaisierecPageRequestTest, AGotoPageButtonsValueRequestsItsPage)
{
	fEntry.StartEntry();
	auto* go = dynamic_cast<VFormObject_Control*>(Object("go"));
	ASSERT_NE(go, nullptr);
	const struct {
		int32_t fValue;
		int32_t fPage;
	} kValues[] = { { 2, 2 }, { 3, 3 }, { 0, 1 }, { -2, 1 } };
	for (const auto& item : kValues) {
		SCOPED_TRACE(item.fValue);
		fEntry.RequestPage(1);
		ASSERT_EQ(fContext.GetCurrentPage(), 1);
		go->SetLongValue(item.fValue);
		fEntry.RequestPageFromObject(go);
		EXPECT_EQ(fContext.GetCurrentPage(), item.fPage);
	}
	// No value, another action, no object: no page.
	fEntry.RequestPage(1);
	fEntry.RequestPageFromObject(Object("bare"));
	auto* other = dynamic_cast<VFormObject_Control*>(Object("other"));
	ASSERT_NE(other, nullptr);
	other->SetLongValue(3);
	fEntry.RequestPageFromObject(other);
	fEntry.RequestPageFromObject(nullptr);
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	// While a method runs the page waits for the action's end.
	go->SetLongValue(2);
	fEntry.EnterEventDepth();
	fEntry.RequestPageFromObject(go);
	EXPECT_EQ(fEntry.GetPendingPage(), 2);
	EXPECT_EQ(fContext.GetCurrentPage(), 1);
	fEntry.LeaveEventDepth();
	fEntry.CloseForm();
}

// The button's own "gotoPage" without a page goes through its value; a bare button stays.
TEST_F(SaisierecPageRequestTest, AGotoPageButtonsActionGoesToItsPage)
{
	fEntry.StartEntry();
	auto* go = dynamic_cast<VFormObject_Control*>(Object("go"));
	ASSERT_NE(go, nullptr);
	go->SetLongValue(3);
	EXPECT_TRUE(fEntry.RunAction(go, VString("gotoPage")));
	EXPECT_EQ(fContext.GetCurrentPage(), 3);
	EXPECT_TRUE(fEntry.RunAction(Object("bare"), VString("gotoPage")));
	EXPECT_EQ(fContext.GetCurrentPage(), 3);
	fEntry.CloseForm();
}

// Each direction's fixed mark and limits; the window's size is then held within the limits,
// and lifted limits let it out.
TEST_F(SaisierecPageRequestTest, SizingSettingsGoToTheFormRecord)
{
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	ASSERT_NE(form, nullptr);
	fEntry.SetHorizontalResizable(false);
	fEntry.SetVerticalResizable(true);
	EXPECT_EQ(form->fFixedWidth, 1);
	EXPECT_EQ(form->fFixedHeight, 0);
	fEntry.SetHorizontalResizable(true);
	fEntry.SetVerticalResizable(false);
	EXPECT_EQ(form->fFixedWidth, 0);
	EXPECT_EQ(form->fFixedHeight, 1);
	fEntry.SetHorizontalSizeLimits(120, 400);
	fEntry.SetVerticalSizeLimits(-5, 32767);
	EXPECT_EQ(form->fMinWidth, 120);
	EXPECT_EQ(form->fMaxWidth, 400);
	EXPECT_EQ(form->fMinHeight, -5);
	EXPECT_EQ(form->fMaxHeight, 32767);

	VWindow* window = VWindowMgr::Get().NewWindow({ 0, 0, 300, 200 }, { 0, 0, 300, 200 }, 2, nullptr);
	ASSERT_NE(window, nullptr);
	fEntry.SetWindow(window);
	fEntry.SetVerticalResizable(true);
	EXPECT_TRUE(fEntry.ResizeWindowContent(500, 150));
	EXPECT_EQ(window->GetContentRect().GetWidth(), 400);
	fEntry.SetHorizontalSizeLimits(0, 32767);
	EXPECT_TRUE(fEntry.ResizeWindowContent(500, 150));
	EXPECT_EQ(window->GetContentRect().GetWidth(), 500);
	fEntry.SetWindow(nullptr);
}

TEST_F(SaisierecWindowMarkTest, MakeWindowSelectableSetsTheMarkAndActivatesWhenAsked)
{
	VFormContext context(nullptr, nullptr, nullptr, false);
	saisierec entry(&context);
	entry.MakeWindowSelectable(true); // no window: nothing
	VWindow* front = Open();
	VWindow* window = Open();
	entry.SetWindow(window);
	SetWindowActivatable(window, false);
	ASSERT_FALSE(IsWindowActivatable(window));
	(void)ActivateWindow(front, true);
	entry.MakeWindowSelectable(false);
	EXPECT_TRUE(IsWindowActivatable(window));
	EXPECT_FALSE(IsWindowActive(window));
	entry.MakeWindowSelectable(true);
	EXPECT_TRUE(IsWindowActive(window));
	entry.SetWindow(nullptr);
}
