// The routing of standard actions: the active window's chain, the calling form's chain and
// then the application, or a 'StdA' command posted to the process owning a window.

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"

#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A handler that takes the actions it is given and records what it was asked.
class Handler : public IQzApplicationActions {
public:
	// The log is kept by reference and shared by several handlers, so its order is the order in
	// which they were asked. It has to outlive them.
	Handler(std::vector<std::string>& ioLog, const char* inName, std::vector<std::string> inTakes, IQzActionHandler* inParent = nullptr)
		: fLog(ioLog)
		, fName(inName)
		, fTakes(std::move(inTakes))
		, fParent(inParent)
	{}
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const VString& inAction) override
	{
		// The request is logged before the answer is known, so refusals show up too, as in
		// "text:copy" followed by "form:copy".
		fLog.push_back(fName + ":" + inAction.ToUTF8());
		// The whole action string is compared, parameters included: a handler that takes
		// "gotoPage" would refuse "gotoPage?value=2".
		return std::find(fTakes.begin(), fTakes.end(), inAction.ToUTF8()) != fTakes.end();
	}
	void UpdateActionStates(VQzActionUIStateCollection&) override {}
	// This link is what a chain climbs when a handler refuses; null ends it.
	IQzActionHandler* GetParentActionHandler() override { return fParent; }
	// Item 0x10002 answers 'COPY' and 0x10001 'QUIT', one command that has an editing action and
	// one that has none; other items answer 0.
	OsType GetMenuItemCommand(sLONG inMenuItem) override { return inMenuItem == 0x10002 ? MakeOsType("COPY") : inMenuItem == 0x10001 ? MakeOsType("QUIT") : 0; }

private:
	std::vector<std::string>& fLog;
	std::string fName;
	std::vector<std::string> fTakes;
	IQzActionHandler* fParent;
};

// Plays the calling form. The tests set its fields directly: fCurrent is where a chain starts,
// fOwn is the form's own handler, and an fDepth above 0 makes the context busy.
class Context : public IQzDataEntryContext {
public:
	IQzActionHandler* GetContextActionHandler() override { return fOwn; }
	IQzActionHandler* GetCurrentObjectHandler() override { return fCurrent; }
	sLONG GetActionNestingDepth() const override { return fDepth; }
	VWindow* GetWindow() const override { return fWindow; }
	sLONG GetMenuBarNumber() const override { return 0; }
	sLONG GetPageCount() const override { return 0; }
	IQzActionHandler* FindReferencedFormObject(const VString&) override { return nullptr; }
	void GotoFormObject(IQzActionHandler*, sLONG, bool) override {}

	IQzActionHandler* fOwn = nullptr;
	IQzActionHandler* fCurrent = nullptr;
	sLONG fDepth = 0;
	VWindow* fWindow = nullptr;
};

// Keeps posted events in a list instead of delivering them, so that a test can check both the
// target process and the content of the command.
class PostedEvents : public VNoProcessEvents {
public:
	void PostEventToProcess(sLONG inProcess, const VQzEvent& inEvent) override { fPosted.push_back({ inProcess, inEvent }); }
	struct Posted {
		sLONG fProcess;
		VQzEvent fEvent;
	};
	std::vector<Posted> fPosted;
};

// Members are built in the order they are declared, and several depend on earlier ones: the
// handlers hold a reference to fLog, fText points to fForm, fManager to fApplication, and
// fInstalled to fEvents. Keep that order when adding members.
class Routing : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fWindows); }
	void TearDown() override
	{
		// The windows go first, while the window manager is still installed. The global pointer is
		// then cleared because fWindows ends with the fixture.
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	// A shown form window of process 4, active when asked.
	VWindow* OpenWindow(bool inActive)
	{
		VWindow* window = VWindowMgr::Get().NewWindow({ 10, 10, 200, 200 }, { 10, 30, 200, 200 }, kDocumentWindowLayer, nullptr);
		CreateWindowState(window, 4, 1);
		VWindowMgr::Get().ShowWindow(window, true);
		if (inActive)
			(void)ActivateWindow(window, false);
		return window;
	}

	std::vector<std::string> fLog;
	Handler fApplication{ fLog, "app", { "quit", "nextRecord" } };
	Handler fForm{ fLog, "form", { "copy" } };
	// Takes nothing itself, so whatever reaches it moves on to fForm.
	Handler fText{ fLog, "text", {}, &fForm };
	VQzActionManager fManager{ &fApplication };
	VQzWindowManager fWindows;
	PostedEvents fEvents;
	StServiceInstaller<IProcessEvents> fInstalled{ ProcessEventsSlot(), &fEvents };
};

} // namespace

TEST(StandardActionRouting, ActiveWindowActions)
{
	// Here the whole string is asked, and "fontSize?value=12pt" passes. An interned action asks
	// with the bare name, and for the same string the answer is false.
	for (const char* action : { "copy", "cut", "duplicate", "fontSize?value=12pt", "spell/enabled", "paragraph/margin" })
		EXPECT_TRUE(IsActiveWindowAction(VString(action))) << action;
	for (const char* action : { "gotoPage", "gotoPage?value=2", "showClipboard", "nextRecord", "accept", "quit", "fontBold" })
		EXPECT_FALSE(IsActiveWindowAction(VString(action))) << action;
	// An entry is tested by its name.
	EXPECT_TRUE(IsActiveWindowActionEntry(VQzActionUIState(VString("copy"))));
	EXPECT_TRUE(IsActiveWindowActionEntry(VQzActionUIState(VString("paste"))));
	EXPECT_FALSE(IsActiveWindowActionEntry(VQzActionUIState(VString("gotoPage?value=2"))));
	EXPECT_FALSE(IsActiveWindowActionEntry(VQzActionUIState(VString("nextRecord"))));
}

TEST_F(Routing, EditingActionsGoToTheActiveWindow)
{
	// No active window: nothing, false.
	EXPECT_FALSE(fManager.RouteStandardAction(VString("copy"), nullptr));
	// Both are checked because a false result alone does not tell whether a handler was asked or a
	// command was posted.
	EXPECT_TRUE(fLog.empty());
	EXPECT_TRUE(fEvents.fPosted.empty());

	VWindow* window = OpenWindow(true);
	ASSERT_EQ(GetActiveManagedWindow(), window);
	// Opening and activating a window may post events of its own; the count of 1 further down must
	// cover only the routing's command.
	fEvents.fPosted.clear();
	// From the form in the active window: its focused object, then the form; never the
	// application.
	Context context;
	context.fOwn = &fForm;
	context.fCurrent = &fText;
	context.fWindow = window;
	EXPECT_TRUE(fManager.RouteStandardAction(VString("copy"), &context));
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text:copy", "form:copy" }));
	fLog.clear();
	// Nobody in the chain takes "paste". The log ends with the form, which shows that an editing
	// action does not fall through to the application.
	EXPECT_FALSE(fManager.RouteStandardAction(VString("paste"), &context));
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text:paste", "form:paste" }));

	// From a menu (no context): a 'StdA' command to the window's process.
	fLog.clear();
	// False here means that no handler has taken the action yet; the command was still posted, as
	// the checks below show.
	EXPECT_FALSE(fManager.RouteStandardAction(VString("copy"), nullptr));
	EXPECT_TRUE(fLog.empty());
	ASSERT_EQ(fEvents.fPosted.size(), 1u);
	// A reference into the list of posted events, good only until another event is posted.
	const VQzEvent& posted = fEvents.fPosted[0].fEvent;
	EXPECT_EQ(fEvents.fPosted[0].fProcess, 4);
	EXPECT_EQ(posted.fKind, sLONG(kCommandEventKind));
	EXPECT_EQ(posted.fCommand, kStandardActionCommand);
	// The number is the four characters 'StdA' in ASCII: 53, 74, 64, 41.
	EXPECT_EQ(posted.fCommand, OsType(0x53746441));
	EXPECT_EQ(posted.fText.ToUTF8(), "copy");
	EXPECT_EQ(posted.fWindowRef, GetWindowReference(window));
}

TEST_F(Routing, OtherActionsGoToTheFormThenTheApplication)
{
	Context context;
	context.fOwn = &fForm;
	context.fCurrent = &fText;
	// An idle context: its chain, then the application.
	EXPECT_TRUE(fManager.RouteStandardAction(VString("nextRecord"), &context));
	// The text object and the form both refuse, and only then is the application asked.
	EXPECT_EQ(fLog, (std::vector<std::string>{ "text:nextRecord", "form:nextRecord", "app:nextRecord" }));

	// A busy context: nothing runs now, the command goes to the context's own window.
	fLog.clear();
	// This window is not active, so a command that carries its reference was addressed through the
	// context and not through the active window.
	context.fWindow = OpenWindow(false);
	fEvents.fPosted.clear();
	// One level of nesting is enough to count as busy. The same action that ran at once above is
	// now posted, and the result turns from true to false.
	context.fDepth = 1;
	EXPECT_FALSE(fManager.RouteStandardAction(VString("nextRecord"), &context));
	EXPECT_TRUE(fLog.empty());
	ASSERT_EQ(fEvents.fPosted.size(), 1u);
	EXPECT_EQ(fEvents.fPosted[0].fEvent.fText.ToUTF8(), "nextRecord");
	EXPECT_EQ(fEvents.fPosted[0].fEvent.fWindowRef, GetWindowReference(context.fWindow));

	// No context: to the front document window's process, or the application when none.
	fEvents.fPosted.clear();
	// The window opened above still exists and serves as the front document window, although it
	// was never activated.
	EXPECT_FALSE(fManager.RouteStandardAction(VString("gotoPage?value=2"), nullptr));
	ASSERT_EQ(fEvents.fPosted.size(), 1u);
	EXPECT_EQ(fEvents.fPosted[0].fEvent.fText.ToUTF8(), "gotoPage?value=2");
	// With no window left there is no process to post to, so the application handles "quit"
	// directly. The pointer in context.fWindow must not be used from here on.
	VWindowMgr::Get().Reset();
	EXPECT_TRUE(fManager.RouteStandardAction(VString("quit"), nullptr));
	EXPECT_EQ(fLog.back(), "app:quit");
}

TEST_F(Routing, ChainsAndArrivingCommands)
{
	// A chain that starts at null is empty: false, and nobody is asked.
	EXPECT_FALSE(fManager.HandleActionAlongChain(VString("copy"), nullptr));
	EXPECT_TRUE(fLog.empty());
	// Starts at the text object, which refuses, and is taken by its parent, the form.
	EXPECT_TRUE(fManager.HandleActionAlongChain(VString("copy"), &fText));
	Context context;
	context.fOwn = &fForm;
	fLog.clear();
	// At the window's context the application is not asked; without one it is.
	EXPECT_FALSE(fManager.ExecuteStandardActionCommand(VString("quit"), &context));
	EXPECT_EQ(fLog, (std::vector<std::string>{ "form:quit" }));
	// The same command without a context reaches the application, which takes "quit".
	EXPECT_TRUE(fManager.ExecuteStandardActionCommand(VString("quit"), nullptr));
	// The fixture only constructed its manager, and that is enough for Get() to return it.
	EXPECT_EQ(VQzActionManager::Get(), &fManager);
}

TEST_F(Routing, OlderMenuCommandsAndCommandNames)
{
	VString name("x");
	EXPECT_TRUE(MenuCommandToActionName(0x10002, name));
	EXPECT_EQ(name.ToUTF8(), "copy");
	// A refused command empties the name, so the "copy" from the call before does not survive.
	EXPECT_FALSE(MenuCommandToActionName(0x10001, name)) << "'QUIT' is no editing command";
	EXPECT_TRUE(name.IsEmpty());
	// Command names begin with a capital and action names do not: "SelectAll" becomes "selectAll",
	// and "copy" is not accepted as a command name.
	EXPECT_TRUE(CommandNameToActionName(VString("SelectAll"), name));
	EXPECT_EQ(name.ToUTF8(), "selectAll");
	EXPECT_FALSE(CommandNameToActionName(VString("copy"), name)) << "case-sensitive";
	EXPECT_TRUE(name.IsEmpty());
}
