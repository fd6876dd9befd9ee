// Standard actions of running form objects through the application's action manager: buttons
// whose action is an editing action act on the focused input in the active window and follow
// the action's state, a menu's action reaches it through the 'StdA' command its process takes,
// the public scrap holds the text, a password gives none, and the states of the editing
// actions follow the entry.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VActionStateMessage.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormWindowHost.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Input e, password pw and four buttons that take no focus, with editing actions and cancel.
const char* const kActionsEditForm = R"({"pages": [{"objects": {}}, {"objects": {
	"e": {"type": "input", "left": 10, "top": 10, "width": 150, "height": 20},
	"pw": {"type": "input", "fontFamily": "%password", "left": 10, "top": 40, "width": 150, "height": 20},
	"copyB": {"type": "button", "text": "Copy", "action": "copy", "focusable": false, "left": 200, "top": 10, "width": 60, "height": 20},
	"cutB": {"type": "button", "text": "Cut", "action": "cut", "focusable": false, "left": 200, "top": 40, "width": 60, "height": 20},
	"pasteB": {"type": "button", "text": "Paste", "action": "paste", "focusable": false, "left": 200, "top": 70, "width": 60, "height": 20},
	"cancelB": {"type": "button", "text": "Cancel", "action": "cancel", "focusable": false, "left": 200, "top": 100, "width": 60, "height": 20}}}]})";

constexpr sLONG kActionsFormProcess = 6;

// The application's handler: records what reaches it, takes nothing.
class ActionsApplication : public IQzApplicationActions {
public:
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const VString& inAction) override
	{
		fAsked.push_back(inAction.ToUTF8());
		return false;
	}
	void UpdateActionStates(VQzActionUIStateCollection&) override {}
	IQzActionHandler* GetParentActionHandler() override { return nullptr; }
	OsType GetMenuItemCommand(sLONG) override { return 0; }
	std::vector<std::string> fAsked;
};

class ActionsPostedEvents : public VNoProcessEvents {
public:
	void PostEventToProcess(sLONG inProcess, const VQzEvent& inEvent) override { fPosted.push_back({ inProcess, inEvent }); }
	struct Posted {
		sLONG fProcess;
		VQzEvent fEvent;
	};
	std::vector<Posted> fPosted;
};

VString ActionsScrapText()
{
	VString text;
	(void)VScrap::GetPublicScrap().GetText(text);
	return text;
}

class FormObjectActionsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VQzWindowManager::SetApplicationManager(&fWindows);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kActionsEditForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		// A managed document window of the form's process, active, showing the form.
		fWindow = VWindowMgr::Get().NewWindow({ 100, 80, 500, 400 }, { 100, 100, 500, 400 }, kDocumentWindowLayer, nullptr);
		ASSERT_TRUE(fWindow);
		CreateWindowState(fWindow, kActionsFormProcess, 1);
		VWindowMgr::Get().ShowWindow(fWindow, true);
		(void)ActivateWindow(fWindow, false);
		ASSERT_EQ(GetActiveManagedWindow(), fWindow);
		fHost = std::make_unique<VFormWindowHost>(fEntry, fWindow);
		VWindowMgr::Get().SetEventSink(fHost.get());
		fEntry.StartEntry();
		VScrap::GetPublicScrap().SetText(VString("before"));
		fEvents.fPosted.clear(); // the window's activation
	}
	void TearDown() override
	{
		fHost.reset();
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		VI_Manager::Destroy();
	}
	VFormObject_Control* Control(const char* inName) { return dynamic_cast<VFormObject_Control*>(fContext.FindReferencedFormObject(VString(inName))); }
	// A click at the centre of the object, through the window.
	void ClickOn(const char* inName)
	{
		const MacRect rect = fContext.FindReferencedFormObject(VString(inName))->GetRect();
		const VPoint where{ 100 + (rect.fLeft + rect.fRight) / 2.0, 100 + (rect.fTop + rect.fBottom) / 2.0 };
		VWindowMgr::Get().InjectMouseDown(where);
		VWindowMgr::Get().InjectMouseUp(where);
	}
	void Type(const std::string& inText)
	{
		for (char c : inText)
			VWindowMgr::Get().InjectKey(uint32_t(c));
	}
	// The process takes its posted commands as a form run does; how many were actions.
	int TakePostedActions()
	{
		int taken = 0;
		std::vector<ActionsPostedEvents::Posted> posted;
		posted.swap(fEvents.fPosted);
		for (const auto& item : posted) {
			EXPECT_EQ(item.fProcess, kActionsFormProcess);
			if (item.fEvent.fCommand == kStandardActionCommand && item.fEvent.fWindowRef == GetWindowReference(fWindow)) {
				(void)fEntry.ExecuteStandardActionCommand(item.fEvent.fText);
				++taken;
			}
		}
		return taken;
	}

	ActionsApplication fApplication;
	VQzActionManager fManager{ &fApplication };
	VQzWindowManager fWindows;
	ActionsPostedEvents fEvents;
	StServiceInstaller<IProcessEvents> fInstalled{ ProcessEventsSlot(), &fEvents };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	std::unique_ptr<VFormWindowHost> fHost;
};

} // namespace

TEST_F(FormObjectActionsTest, ButtonsRunEditingActionsOnTheFocusedInput)
{
	ClickOn("e");
	ASSERT_EQ(fEntry.GetCurrentObject(), Control("e"));
	Type("hello");
	// The buttons follow their actions' states: nothing is selected, so nothing to copy.
	EXPECT_FALSE(Control("copyB")->IsEnabled());
	EXPECT_TRUE(Control("pasteB")->IsEnabled());
	ClickOn("copyB");
	EXPECT_EQ(ActionsScrapText(), VString("before"));
	VWindowMgr::Get().InjectKey('a', kControlKey);
	EXPECT_TRUE(Control("copyB")->IsEnabled());
	// An editing action of the active window runs during the click, on the focused input.
	ClickOn("copyB");
	EXPECT_EQ(fEntry.GetCurrentObject(), Control("e")) << "the button took no focus";
	EXPECT_EQ(ActionsScrapText(), VString("hello"));
	ClickOn("cutB");
	EXPECT_EQ(Control("e")->GetEntryText(), VString());
	EXPECT_EQ(ActionsScrapText(), VString("hello"));
	EXPECT_FALSE(Control("cutB")->IsEnabled()) << "nothing left to cut";
	ClickOn("pasteB");
	ClickOn("pasteB");
	EXPECT_EQ(Control("e")->GetEntryText(), VString("hellohello"));
	EXPECT_TRUE(fEvents.fPosted.empty());
	EXPECT_TRUE(fApplication.fAsked.empty()) << "the application is never asked for an editing action";

	// "cancel" comes from a busy form (the click): queued for the window's process, run when
	// the process takes it.
	ClickOn("cancelB");
	EXPECT_FALSE(fEntry.IsEndRequested());
	ASSERT_EQ(TakePostedActions(), 1);
	EXPECT_TRUE(fEntry.IsEndCancel());
	EXPECT_EQ(fEntry.GetEndingAction(), VString("cancel"));
}

TEST_F(FormObjectActionsTest, AMenuActionReachesTheFocusedObjectAndPasswordsStayOff)
{
	ClickOn("e");
	Type("menu text");
	// A menu item's action is routed with no form: the active window's process gets it.
	EXPECT_FALSE(fManager.RouteStandardAction(VString("selectAll"), nullptr));
	EXPECT_FALSE(fManager.RouteStandardAction(VString("copy"), nullptr));
	EXPECT_EQ(ActionsScrapText(), VString("before")) << "nothing ran during the calls";
	EXPECT_EQ(TakePostedActions(), 2);
	EXPECT_EQ(ActionsScrapText(), VString("menu text"));

	// The editing keys are the same actions.
	VWindowMgr::Get().InjectKey(kKeyEnd);
	Type("!");
	VWindowMgr::Get().InjectKey('z', kControlKey);
	EXPECT_EQ(Control("e")->GetEntryText(), VString("menu text"));
	VWindowMgr::Get().InjectKey('z', kControlKey | kShiftKey);
	EXPECT_EQ(Control("e")->GetEntryText(), VString("menu text!"));

	// A password's text reaches no scrap, by a menu or by a button.
	ClickOn("pw");
	ASSERT_EQ(fEntry.GetCurrentObject(), Control("pw"));
	Type("secret");
	EXPECT_FALSE(fManager.RouteStandardAction(VString("selectAll"), nullptr));
	EXPECT_FALSE(fManager.RouteStandardAction(VString("copy"), nullptr));
	EXPECT_EQ(TakePostedActions(), 2);
	EXPECT_FALSE(Control("copyB")->IsEnabled());
	EXPECT_FALSE(VQzActionManager::HandleActionAlongChain(VString("cut"), GetEntryActionHandler(&fEntry))) << "no one takes it";
	ClickOn("copyB");
	ClickOn("cutB");
	EXPECT_EQ(ActionsScrapText(), VString("menu text"));
	EXPECT_EQ(Control("pw")->GetEntryText(), VString("secret"));
}

TEST_F(FormObjectActionsTest, EditingStatesFollowTheEntryAndButtonsFollowTheirStates)
{
	auto states = [this](const char* inOnly) {
		VQzActionUIStateCollection collection;
		for (const char* action : { "copy", "cut", "paste", "clear", "selectAll", "undo", "redo", "cancel", "nextPage", "nextRecord" })
			(void)collection.AddAction(VString(action));
		(void)fManager.UpdateStatesAlongChain(collection, GetEntryActionHandler(&fEntry));
		std::string enabled;
		for (const char* action : { "copy", "cut", "paste", "clear", "selectAll", "undo", "redo", "cancel", "nextPage", "nextRecord" }) {
			const VQzUIState state = collection.GetActionUIState(VString(action));
			if (std::string(inOnly).find(action) != std::string::npos || inOnly[0] == '*')
				enabled += std::string(action) + (state.IsUndetermined() ? "?" : state.IsEnabled() ? "+" : "-") + " ";
		}
		return enabled;
	};
	ClickOn("e");
	// An empty entry: nothing to copy or cut; clearing needs only an enterable input and
	// selecting all is always offered.
	EXPECT_EQ(states("*"), "copy- cut- paste+ clear+ selectAll+ undo- redo- cancel? nextPage- nextRecord- ");
	Type("ab");
	Control("e")->SelectRange(1, 3);
	EXPECT_EQ(states("*"), "copy+ cut+ paste+ clear+ selectAll+ undo+ redo- cancel? nextPage- nextRecord- ");
	// A password's selection copies nothing.
	ClickOn("pw");
	Type("x");
	Control("pw")->SelectRange(1, 2);
	EXPECT_EQ(states("copy cut"), "copy- cut- ");

	// The buttons that are not the current object follow their action's state; an undecided
	// "paste" disables its button, a decided "copy" sets its button's enabled state.
	VQzActionUIStateCollection collection;
	fEntry.CollectActions(collection);
	EXPECT_EQ(collection.GetCount(), 4u);
	collection.SetActionEnabled(VString("copy"), false);
	collection.SetActionEnabled(VString("cut"), true);
	EXPECT_TRUE(fEntry.ApplyActionStates(collection));
	EXPECT_FALSE(Control("copyB")->IsEnabled());
	EXPECT_TRUE(Control("cutB")->IsEnabled());
	EXPECT_FALSE(Control("pasteB")->IsEnabled());
	EXPECT_TRUE(Control("cancelB")->IsEnabled()) << "cancel is always enabled without an answer";
	EXPECT_FALSE(fEntry.ApplyActionStates(collection)) << "nothing changes the second time";
}

TEST_F(FormObjectActionsTest, TheWindowsFormAnswersTheRefreshOfItsStates)
{
	// The window's data-entry context is found for it; the refresh of the editing actions of
	// the active window asks the chain from its focused input.
	ASSERT_EQ(FindWindowEntryContext(fWindow), &fEntry);
	ClickOn("e");
	Type("xy");
	Control("e")->SelectRange(1, 2);
	VQzActionUIStateCollection collection;
	(void)collection.AddAction(VString("copy"));
	(void)collection.AddAction(VString("redo"));
	fManager.RefreshActionUIStates(collection, FindWindowEntryContext(fWindow));
	EXPECT_TRUE(collection.GetActionUIState(VString("copy")).IsEnabled());
	EXPECT_FALSE(collection.GetActionUIState(VString("redo")).IsEnabled());
	EXPECT_FALSE(collection.GetActionUIState(VString("redo")).IsUndetermined());
	// A closed form is no window's any more.
	fEntry.CloseForm();
	EXPECT_EQ(FindWindowEntryContext(fWindow), nullptr);
}

// A pop-up shown from a button's method takes the mouse-up: the button's press ends (or the
// form's tracked object is let go) and the release that follows clicks nothing.
TEST_F(FormObjectActionsTest, APopUpEndsThePressOfItsButton)
{
	ClickOn("e");
	Type("x");
	const MacRect rect = Control("pasteB")->GetRect();
	const VPoint where{ 100 + (rect.fLeft + rect.fRight) / 2.0, 100 + (rect.fTop + rect.fBottom) / 2.0 };
	VWindowMgr::Get().InjectMouseDown(where);
	EndPopUpPress(Control("pasteB"), &fEntry);
	VWindowMgr::Get().InjectMouseUp(where);
	EXPECT_EQ(Control("e")->GetEntryText(), VString("x"));
	EXPECT_FALSE(Control("pasteB")->IsTracking());

	// No current control: the form lets its tracked object go.
	VWindowMgr::Get().InjectMouseDown(where);
	ASSERT_EQ(fEntry.GetTrackedObject(), Control("pasteB"));
	EndPopUpPress(nullptr, &fEntry);
	EXPECT_EQ(fEntry.GetTrackedObject(), nullptr);
	VWindowMgr::Get().InjectMouseUp(where);
	EXPECT_EQ(Control("e")->GetEntryText(), VString("x"));

	// A click of its own still pastes.
	ClickOn("pasteB");
	EXPECT_EQ(Control("e")->GetEntryText(), VString("xbefore"));
}
