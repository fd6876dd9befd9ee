// The refresh of action UI states: which handlers answer which group, what is merged back,
// and the message that carries a group to another process.

#include "forms/actions/StandardActions.h"
#include "forms/actions/VActionStateMessage.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Answers the actions it knows (enabled, or checked for "+name"), logging what it was asked.
class StateHandler : public IQzApplicationActions {
public:
	// The log is kept by reference and the parent as a plain pointer, so both must outlive the
	// handler. The handlers of one test share a log, and its order is then the order in which they
	// were asked.
	StateHandler(std::vector<std::string>& ioLog, const char* inName, std::vector<std::string> inKnows, IQzActionHandler* inParent = nullptr)
		: fLog(ioLog)
		, fName(inName)
		, fKnows(std::move(inKnows))
		, fParent(inParent)
	{}
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const VString&) override { return false; }
	// The name is logged before anything is looked up, so the log shows who was asked, not who had
	// an answer.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override
	{
		fLog.push_back(fName);
		// Names are compared whole, parameters included: "fontSize?value=12pt" is known here only
		// if listed in that form. An entry that is not known stays as it came, so a handler
		// further up the chain cannot undo an earlier answer.
		for (auto& entry : ioCollection)
			if (std::find(fKnows.begin(), fKnows.end(), entry.GetActionString().ToUTF8()) != fKnows.end())
				entry.SetEnabled(true);
	}
	IQzActionHandler* GetParentActionHandler() override { return fParent; }
	OsType GetMenuItemCommand(sLONG) override { return 0; }

private:
	std::vector<std::string>& fLog;
	std::string fName;
	std::vector<std::string> fKnows;
	IQzActionHandler* fParent;
};

class StateContext : public IQzDataEntryContext {
public:
	IQzActionHandler* GetContextActionHandler() override { return fOwn; }
	IQzActionHandler* GetCurrentObjectHandler() override { return fCurrent; }
	sLONG GetActionNestingDepth() const override { return 0; }
	VWindow* GetWindow() const override { return fWindow; }
	sLONG GetMenuBarNumber() const override { return 0; }
	sLONG GetPageCount() const override { return 0; }
	IQzActionHandler* FindReferencedFormObject(const VString& inName) override { return inName == VString("text") ? fNamed : nullptr; }
	// Stores the object as the current one, so the next GetCurrentObjectHandler call returns it
	// and a refresh that follows starts from it. The mode is kept just for the test to compare.
	void GotoFormObject(IQzActionHandler* inObject, sLONG inMode, bool) override
	{
		fCurrent = inObject;
		fGotoMode = inMode;
	}

	IQzActionHandler* fOwn = nullptr;
	IQzActionHandler* fNamed = nullptr;
	sLONG fGotoMode = 0;
	IQzActionHandler* fCurrent = nullptr;
	VWindow* fWindow = nullptr;
};

// Points at a context on the stack of the running test; null means that no window has a form.
// TearDown clears it so that the next test does not start with a pointer to a dead local.
StateContext* sFoundContext = nullptr;
class VTestEntryContexts final : public IWindowEntryContexts {
public:
	IQzDataEntryContext* FindWindowEntryContext(const VWindow* inWindow) override
	{
		// The context is returned for its own window alone. Another window opened beside it gets
		// null and so counts as one without a form.
		return sFoundContext && sFoundContext->fWindow == inWindow ? sFoundContext : nullptr;
	}
};
VTestEntryContexts sTestEntryContexts;

class ActionStates : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fWindows); }
	void TearDown() override
	{
		// By now the contexts of the test body are gone. The lookup that could return one is
		// therefore removed before the windows are reset, and the application's window manager
		// goes last, while fWindows still exists.
		WindowEntryContextsSlot().Install(nullptr);
		sFoundContext = nullptr;
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	// An active form window of process 4, which does not run here.
	VWindow* OpenActiveWindow()
	{
		VWindow* window = VWindowMgr::Get().NewWindow({ 10, 10, 200, 200 }, { 10, 30, 200, 200 }, kDocumentWindowLayer, nullptr);
		// The 4 ties the window to a process: with CurrentProcessNumber at 4 the window counts as
		// the current process's own, with 5 as another's.
		CreateWindowState(window, 4, 1);
		VWindowMgr::Get().ShowWindow(window, true);
		(void)ActivateWindow(window, false);
		return window;
	}
	static void Add(VQzActionUIStateCollection& ioCollection, std::initializer_list<const char*> inActions)
	{
		for (const char* action : inActions)
			ioCollection.AddAction(VString(action));
	}
	static uLONG Flags(const VQzActionUIStateCollection& inCollection, const char* inAction)
	{
		return inCollection.GetActionUIState(VString(inAction)).GetFlags();
	}

	// Declared before the handlers, which keep a reference to it, so that it is also destroyed
	// after them.
	std::vector<std::string> fLog;
	StateHandler fApplication{ fLog, "app", { "quit" } };
	StateHandler fForm{ fLog, "form", { "copy", "nextRecord" } };
	// The one handler here with a parent. It does not know "copy" or "nextRecord", so these are
	// answered only when the chain goes on from it to fForm.
	StateHandler fText{ fLog, "text", { "fontSize?value=12pt" }, &fForm };
	VQzActionManager fManager{ &fApplication };
	VQzWindowManager fWindows;
};

// Shows one action and records whether it was asked to apply states; reports a change.
class ShowingHandler : public StateHandler {
public:
	// The base gets an empty list of known actions, so UpdateActionStates logs the name but
	// enables nothing. The text pointer is kept, not copied, which suits the string literals
	// passed in.
	ShowingHandler(std::vector<std::string>& ioLog, const char* inShows)
		: StateHandler(ioLog, inShows, {})
		, fShows(inShows)
	{}
	void CollectActions(VQzActionUIStateCollection& ioCollection) override { ioCollection.AddAction(VString(fShows)); }
	bool ApplyActionStates(const VQzActionUIStateCollection&) override
	{
		++fApplied;
		return true;
	}
	const char* fShows;
	int fApplied = 0;
};

// Compared for equality, so an answered entry must have exactly these two bits and none left over
// from its unanswered state.
constexpr uLONG kAnswered = VQzUIState::kVisible | VQzUIState::kEnabled;
constexpr uLONG kUnanswered = VQzUIState::kNewFlags;

} // namespace

TEST(AlwaysEnabledActions, NamesWhateverTheParameters)
{
	for (const char* name : { "accept", "cancel", "msc", "databaseSettings", "design", "quit", "automaticSplitter", "refreshCurrentURL", "gotoPage" })
		EXPECT_TRUE(IsAlwaysEnabledAction(VString(name))) << name;
	for (const char* name : { "userMode", "Quit", "gotoPage?value=2", "copy", "" })
		EXPECT_FALSE(IsAlwaysEnabledAction(VString(name))) << name;
	// The entry form of the check goes by the action's name, so the same "gotoPage?value=2" that
	// fails as a string passes here.
	EXPECT_TRUE(IsAlwaysEnabledActionEntry(VQzActionUIState(VString("gotoPage?value=2"))));
	EXPECT_FALSE(IsAlwaysEnabledActionEntry(VQzActionUIState(VString("userMode"))));
}

TEST_F(ActionStates, ChainsStopWhenComplete)
{
	VQzActionUIStateCollection states;
	Add(states, { "copy" });
	EXPECT_FALSE(fManager.UpdateStatesAlongChain(states, nullptr));
	EXPECT_TRUE(fLog.empty());
	// fText does not know "copy", so its parent is asked next and answers. The result is false
	// even though the collection is now complete.
	EXPECT_FALSE(fManager.UpdateStatesAlongChain(states, &fText));
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text", "form" }));
	fLog.clear();
	// The first handler is asked even though nothing is open any more; completeness only spares
	// the handlers after it.
	EXPECT_FALSE(fManager.UpdateStatesAlongChain(states, &fText)); // answered: text alone
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text" }));
}

TEST_F(ActionStates, ContextChainThenTheApplication)
{
	StateContext context;
	context.fOwn = &fForm;
	context.fCurrent = &fText;
	VQzActionUIStateCollection empty;
	fManager.RefreshActionUIStates(empty, &context);
	EXPECT_TRUE(fLog.empty());
	EXPECT_FALSE(empty.IsDirty());

	// No active window: the window group ("fontSize?value=12pt" has parameters but goes by its
	// name "fontSize" to the other group; "paragraph/margin" holds "/") is left unchanged.
	VQzActionUIStateCollection states;
	Add(states, { "nextRecord", "quit", "userMode", "fontSize?value=12pt", "paragraph/margin" });
	fManager.RefreshActionUIStates(states, &context);
	// Each handler appears once, in chain order from the current object to its parent and then the
	// application. "quit" and "userMode" are still open after fForm when the application is asked.
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text", "form", "app" }));
	EXPECT_EQ(Flags(states, "nextRecord"), kAnswered);
	EXPECT_EQ(Flags(states, "quit"), kAnswered);
	EXPECT_EQ(Flags(states, "fontSize?value=12pt"), kAnswered);
	EXPECT_EQ(Flags(states, "userMode"), kUnanswered);
	EXPECT_EQ(Flags(states, "paragraph/margin"), kUnanswered);
	EXPECT_TRUE(states.IsDirty());
}

TEST_F(ActionStates, TheActiveWindowsOwnContextAnswersDirectly)
{
	StateContext context;
	context.fOwn = &fForm;
	context.fWindow = OpenActiveWindow();
	ASSERT_EQ(GetActiveManagedWindow(), context.fWindow);
	VQzActionUIStateCollection states;
	Add(states, { "copy" });
	fManager.RefreshActionUIStates(states, &context);
	// No current object is set, so the chain starts at the context's own handler. "copy" is the
	// only entry and fForm answers it, so the application is not asked.
	EXPECT_EQ(fLog, (std::vector<std::string>{ "form" }));
	EXPECT_EQ(Flags(states, "copy"), kAnswered);
}

TEST_F(ActionStates, WithoutContextOnlyOtherProcessesAreAsked)
{
	// No document window: nobody is asked, not even the application.
	VQzActionUIStateCollection states;
	Add(states, { "nextRecord", "copy" });
	fManager.RefreshActionUIStates(states, nullptr);
	EXPECT_TRUE(fLog.empty());
	// A window of a process that does not run: nothing is posted, the states stay as they were.
	OpenActiveWindow();
	fManager.RefreshActionUIStates(states, nullptr);
	EXPECT_TRUE(fLog.empty());
	EXPECT_EQ(Flags(states, "nextRecord"), kUnanswered);
	EXPECT_EQ(Flags(states, "copy"), kUnanswered);
	EXPECT_EQ(states.GetCount(), 2u);
}

TEST_F(ActionStates, TheMessageAnswersIntoItsOwnCopy)
{
	VQzActionUIStateCollection states;
	Add(states, { "copy", "userMode" });
	VRefPtr<VActionStateMessage> message(new VActionStateMessage(states), false);
	states.Clear(); // the sender gave up: the message's group is its own
	ASSERT_EQ(message->GetCollection().GetCount(), 2u);

	// No window, or a window without a form: nothing is asked.
	message->Execute();
	EXPECT_TRUE(fLog.empty());

	StateContext context;
	context.fOwn = &fForm;
	context.fWindow = OpenActiveWindow();
	sFoundContext = &context;
	WindowEntryContextsSlot().Install(&sTestEntryContexts);
	// Copied from the first message rather than from states, which is empty by now. Setting the
	// window is what lets Execute find the form, through the installed lookup.
	VRefPtr<VActionStateMessage> second(new VActionStateMessage(message->GetCollection()), false);
	second->SetWindow(context.fWindow);
	second->Execute();
	EXPECT_EQ(fLog, (std::vector<std::string>{ "form", "form", "app" })); // the window group, then the rest
	EXPECT_EQ(Flags(second->GetCollection(), "copy"), kAnswered);
	EXPECT_EQ(Flags(second->GetCollection(), "userMode"), kUnanswered);
	// Answers stay in the message: the collection it was made from is not filled again.
	EXPECT_TRUE(states.IsEmpty());
}

TEST_F(ActionStates, ShownActionsOfWindowsAndTheApplication)
{
	ShowingHandler application(fLog, "quit");
	ShowingHandler activeForm(fLog, "copy");
	VQzActionManager manager(&application);
	StateContext context;
	context.fOwn = &activeForm;
	context.fWindow = OpenActiveWindow();
	sFoundContext = &context;
	WindowEntryContextsSlot().Install(&sTestEntryContexts);
	// The process number is global to the test program, so it is kept here and put back at the
	// end. With 4 stored, the window opened above belongs to the current process.
	const sLONG savedProcess = CurrentProcessNumber.load();
	CurrentProcessNumber.store(4);

	VQzActionUIStateCollection states;
	manager.CollectShownActions(states);
	std::vector<std::string> keys;
	for (const auto& entry : states)
		keys.push_back(entry.GetActionString().ToUTF8());
	EXPECT_EQ(keys, (std::vector<std::string>{ "copy", "quit" }));
	EXPECT_TRUE(manager.ApplyActionUIStates(states));
	EXPECT_EQ(activeForm.fApplied, 1);
	EXPECT_EQ(application.fApplied, 1);

	// An inactive window shows nothing but still applies while visible; another process's
	// windows are not asked.
	OpenActiveWindow();
	// The second window has no context, since the lookup knows the first alone, so just the
	// application adds an action below.
	ASSERT_NE(GetActiveManagedWindow(), context.fWindow);
	VQzActionUIStateCollection second;
	manager.CollectShownActions(second);
	EXPECT_EQ(second.GetCount(), 1u);
	EXPECT_TRUE(manager.ApplyActionUIStates(second));
	EXPECT_EQ(activeForm.fApplied, 2);
	// With 5 current, the window of process 4 is passed over: its count stays at 2, while the
	// application's goes 1, 2, 3 over the three calls.
	CurrentProcessNumber.store(5);
	EXPECT_TRUE(manager.ApplyActionUIStates(second));
	EXPECT_EQ(activeForm.fApplied, 2);
	EXPECT_EQ(application.fApplied, 3);
	EXPECT_FALSE(UsesTreeMenuBar()) << "no language process here";
	CurrentProcessNumber.store(savedProcess);
}

TEST_F(ActionStates, MenuStatesAsJSONAfterTheNamedObjectTakesTheFocus)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> size(menu->InsertNewItem(VString("12"), 0, false), false);
	size->SetStandardActionName(VString("fontSize?value=12pt"));
	VRefPtr<VTreeMenuItem> copy(menu->InsertNewItem(VString("Copy"), 0, false), false);
	copy->SetStandardActionName(VString("copy"));
	StateContext context;
	context.fOwn = &fForm;
	// The form's own handler does not know the font size. That item can be enabled only if the
	// named object gets the focus before the states are refreshed.
	context.fNamed = &fText;
	// The context's own window is the active one: its chain answers the editing actions too.
	context.fWindow = OpenActiveWindow();
	EXPECT_FALSE(manager->GetMenuStatesAsJSON(nullptr, VString(), menu->GetReference())) << "no form context";

	// The name leads through FindReferencedFormObject to fText and GotoFormObject makes it
	// current, so the chain runs fText, then fForm: the first enables "fontSize?value=12pt", the
	// second "copy".
	VRefPtr<VJSONObject> json = manager->GetMenuStatesAsJSON(&context, VString("text"), menu->GetReference());
	ASSERT_TRUE(json);
	EXPECT_EQ(context.fCurrent, &fText);
	EXPECT_EQ(context.fGotoMode, 3);
	EXPECT_FALSE(manager->IsUpdatingActionStates()) << "the flag is cleared after";
	VJSONArray* items = json->GetProperty(VString("items")).GetArray();
	ASSERT_NE(items, nullptr);
	ASSERT_EQ(items->GetCount(), 2u);
	VJSONObject* first = items->GetNth(0).GetObject();
	VJSONObject* second = items->GetNth(1).GetObject();
	ASSERT_TRUE(first && second);
	EXPECT_TRUE(first->GetProperty(VString("enabled")).GetBool()) << "answered by the focused object";
	EXPECT_TRUE(second->GetProperty(VString("enabled")).GetBool()) << "answered by its parent, the form";
}
