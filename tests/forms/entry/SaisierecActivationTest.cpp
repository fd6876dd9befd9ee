// Whether a form is in the background, its activation catching up with the refresh counter,
// and the record state read again after a user event with the form following its window.

#include "../descriptions/JSONFormTestSupport.h"

#include "support/StackLanguageDoubles.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/VQzWorker.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// "notes" grows with the window, "ok" moves with it.
const char* const kActivationForm = R"({"pages": [{"objects": {
	"ok": {"type": "button", "text": "OK", "left": 200, "top": 10, "width": 60, "height": 20, "sizingX": "move", "events": ["onClick"]},
	"notes": {"type": "input", "left": 10, "top": 40, "width": 180, "height": 60, "sizingX": "grow"}}}]})";

class ActivationDelegate : public IQzDialogDelegate {};

class SaisierecActivationTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kActivationForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		VWindowMgr& server = VWindowMgr::Get();
		fWindow = server.NewWindow(VRect::FromSize(0, 0, 300, 200), VRect::FromSize(0, 0, 300, 200), 0);
		fOther = server.NewWindow(VRect::FromSize(0, 0, 100, 100), VRect::FromSize(0, 0, 100, 100), 0);
		fContext.SetWindowSize(300, 200);
	}
	void TearDown() override
	{
		fEntry.SetWindow(nullptr);
		VWindowStack* stack = fLanguage->GetWindowStack();
		while (stack->GetCount() > 0)
			stack->PopEntry();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }

	VRefPtr<VDBLanguageRoot> fRoot{ new qztest::StackOnlyRoot, false };
	VRefPtr<VDBLanguageContext> fLanguage{ new qztest::StackOnlyLanguage(fRoot.Get()), false };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, fLanguage.Get(), nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	VWindow* fOther = nullptr;
};

} // namespace

TEST_F(SaisierecActivationTest, TheFormIsInTheBackgroundBehindAnotherWindowOfItsStack)
{
	VWindowStack& stack = *fLanguage->GetWindowStack();
	// Without a window, or a stack to be behind in, nothing is in front of it.
	EXPECT_FALSE(fEntry.IsInBackground());
	fEntry.SetWindow(fWindow);
	EXPECT_FALSE(fEntry.IsInBackground());
	stack.Push(fWindow, VString(), false, nullptr);
	EXPECT_FALSE(fEntry.IsInBackground());
	stack.Push(fOther, VString(), false, nullptr);
	EXPECT_TRUE(fEntry.IsInBackground());
	// A modeless form and a dialog take input behind other windows.
	fEntry.SetModeless(true);
	EXPECT_FALSE(fEntry.IsInBackground());
	fEntry.SetModeless(false);
	ActivationDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	EXPECT_FALSE(fEntry.IsInBackground());
	fEntry.SetDialogDelegate(nullptr, nullptr);
	EXPECT_TRUE(fEntry.IsInBackground());
}

TEST_F(SaisierecActivationTest, ActivationCatchesUpWithTheRefreshCounterOnlyInFront)
{
	VWindowStack& stack = *fLanguage->GetWindowStack();
	fEntry.SetWindow(fWindow);
	stack.Push(fWindow, VString(), false, nullptr);
	stack.Push(fOther, VString(), false, nullptr);
	fEntry.StartEntry();
	saisierec::RaiseRefreshCounter();
	const uint32_t counter = saisierec::GetRefreshCounter();
	ASSERT_NE(fEntry.GetRefreshCounterCopy(), counter);
	fEntry.ClearRedraw();
	// Behind the other window: nothing, even for a click that activates the form.
	fEntry.ActivateForm();
	(void)fEntry.DispatchFormEvent({ 4, Object("ok"), true, true });
	EXPECT_NE(fEntry.GetRefreshCounterCopy(), counter);
	EXPECT_FALSE(fEntry.NeedsRedraw());
	// In front, the same click catches up; a non-user event does not.
	stack.PopEntry();
	saisierec::RaiseRefreshCounter();
	(void)fEntry.DispatchFormEvent({ 4, Object("ok"), true, false });
	EXPECT_NE(fEntry.GetRefreshCounterCopy(), saisierec::GetRefreshCounter());
	(void)fEntry.DispatchFormEvent({ 4, Object("ok"), true, true });
	EXPECT_EQ(fEntry.GetRefreshCounterCopy(), saisierec::GetRefreshCounter());
	EXPECT_TRUE(fEntry.NeedsRedraw());
	// An event that does not activate (a mouse move) leaves the copy behind.
	saisierec::RaiseRefreshCounter();
	(void)fEntry.DispatchFormEvent({ 37, Object("ok"), true, true });
	EXPECT_NE(fEntry.GetRefreshCounterCopy(), saisierec::GetRefreshCounter());
}

TEST_F(SaisierecActivationTest, AfterAUserEventTheFormFollowsItsWindowsSizeOnce)
{
	fEntry.SetWindow(fWindow);
	fEntry.StartEntry();
	const MacRect ok = Object("ok")->GetRect();
	const MacRect notes = Object("notes")->GetRect();
	// The window grew by 40 behind the form's back (a command, the window layer).
	fWindow->SetFrame(VRect::FromSize(0, 0, 340, 200));
	(void)fEntry.DispatchFormEvent({ 4, Object("ok"), true, true });
	EXPECT_EQ(Object("ok")->GetRect().fLeft, ok.fLeft + 40);
	EXPECT_EQ(Object("notes")->GetRect().fRight, notes.fRight + 40);
	EXPECT_EQ(fContext.GetFormFrameRect().fRight, 340);
	// Adapted once: the next event finds nothing to follow.
	(void)fEntry.DispatchFormEvent({ 4, Object("ok"), true, true });
	EXPECT_EQ(Object("ok")->GetRect().fLeft, ok.fLeft + 40);
	EXPECT_FALSE(fEntry.AdaptToWindowSize(true));
	// No table: no record.
	EXPECT_EQ(fEntry.GetRecordNumber(), -1);
}

namespace {

// A call for the form: notes its order, what it saw of the form, and may post another call
// and ask for an idle pass from inside.
class FormCall : public VQzWorkerMessage {
public:
	FormCall(saisierec& inEntry, std::vector<int>& ioOrder, int inNumber)
		: fEntry(inEntry)
		, fOrder(ioOrder)
		, fNumber(inNumber)
	{}
	sWORD Execute(VDBLanguageContext* inContext, void* inFormContext) override
	{
		fOrder.push_back(fNumber);
		fRunningEntry = saisierec::GetRunningEntry(inContext) == &fEntry;
		fFormContext = inFormContext == fEntry.GetFormContext();
		fDepth = fEntry.GetEventDepth();
		if (fNested)
			fEntry.PostMessage(fNested.Get());
		if (fIdleInside)
			fEntry.Idle(true);
		return 0;
	}
	saisierec& fEntry;
	std::vector<int>& fOrder;
	const int fNumber;
	bool fRunningEntry = false;
	bool fFormContext = false;
	int32_t fDepth = 0;
	bool fIdleInside = false;
	VRefPtr<VQzWorkerMessage> fNested;
};

} // namespace

TEST_F(SaisierecActivationTest, IdleRunsTheCallsQueuedOnTheWindowsFormRecordInOrder)
{
	fEntry.SetWindow(fWindow);
	fEntry.StartEntry();
	auto record = VRefPtr<VQzFormRecord>::Make(0, fWindow);
	fEntry.SetFormRecord(record.Get());
	std::vector<int> order;
	VRefPtr<FormCall> first(new FormCall(fEntry, order, 1), false);
	VRefPtr<FormCall> second(new FormCall(fEntry, order, 2), false);
	// The first asks for an idle pass while it runs and posts a third call meanwhile.
	first->fIdleInside = true;
	first->fNested = VRefPtr<VQzWorkerMessage>(new FormCall(fEntry, order, 3), false);
	record->AppendPendingCall(first.Get());
	record->AppendPendingCall(second.Get());
	EXPECT_EQ(fEntry.GetIdlePeriod(), 6);
	saisierec::RaiseRefreshCounter();

	fEntry.Idle(true);
	// Both ran as code of the form, inside an event; the nested idle pass ran nothing.
	EXPECT_EQ(order, (std::vector<int>{ 1, 2 }));
	EXPECT_TRUE(first->fRunningEntry);
	EXPECT_TRUE(first->fFormContext);
	EXPECT_EQ(first->fDepth, 1);
	EXPECT_TRUE(record->TakePendingCalls().empty());
	EXPECT_EQ(fEntry.GetEventDepth(), 0);
	EXPECT_FALSE(fEntry.IsInIdle());
	// The form caught up with the refresh counter; the posted call waits without delay.
	EXPECT_EQ(fEntry.GetRefreshCounterCopy(), saisierec::GetRefreshCounter());
	ASSERT_TRUE(fEntry.HasPendingMessages());
	EXPECT_EQ(fEntry.GetIdlePeriod(), 0);
	fEntry.Idle(true);
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3 }));
	EXPECT_FALSE(fEntry.HasPendingMessages());

	// A closed form runs nothing more.
	record->AppendPendingCall(second.Get());
	fEntry.CloseForm();
	fEntry.Idle(true);
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3 }));
	fEntry.SetFormRecord(nullptr);
}

namespace {

// Notes each handling of the task's errors and the form's event depth at that moment.
class ErrorHandlingLanguage : public VNoLanguageContexts {
public:
	explicit ErrorHandlingLanguage(saisierec& inEntry)
		: fEntry(inEntry)
	{}
	void HandleTaskErrors(VDBLanguageContext* inContext) override
	{
		fDepths.push_back(fEntry.GetEventDepth());
		fContext = inContext;
	}
	saisierec& fEntry;
	std::vector<int32_t> fDepths;
	VDBLanguageContext* fContext = nullptr;
};

} // namespace

// The errors the calls leave are handled once, after the last call and still inside the event;
// a pass without calls handles nothing.
TEST_F(SaisierecActivationTest, TheQueuedCallsErrorsAreHandledOnceAfterThem)
{
	fEntry.SetWindow(fWindow);
	fEntry.StartEntry();
	ErrorHandlingLanguage language(fEntry);
	StServiceInstaller<IRuntimeLanguage> installed(RuntimeLanguageSlot(), &language);
	std::vector<int> order;
	fEntry.PostMessage(VRefPtr<VQzWorkerMessage>(new FormCall(fEntry, order, 1), false).Get());
	fEntry.PostMessage(VRefPtr<VQzWorkerMessage>(new FormCall(fEntry, order, 2), false).Get());
	fEntry.RunPendingMessages();
	EXPECT_EQ(order, (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(language.fDepths, (std::vector<int32_t>{ 1 }));
	EXPECT_EQ(language.fContext, fContext.GetLanguageContext());
	fEntry.RunPendingMessages();
	fEntry.Idle(true);
	EXPECT_EQ(language.fDepths.size(), 1u);
}

// A floating window of the process counts as in front beside the front document window; one
// of another process does not.
TEST_F(SaisierecActivationTest, IdleFollowsTheMouseOverTheProcesssFloatingWindow)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"pages": [{"objects": {
		"pad": {"type": "button", "text": "Pad", "left": 200, "top": 10, "width": 60, "height": 20, "events": ["onMouseEnter", "onMouseLeave"]}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, fLanguage.Get(), nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	context.SetCurrentPage(1);
	context.SetWindowSize(300, 200);
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	ASSERT_TRUE(manager.AddWindow(fWindow, 0, kFloatingWindowKind));
	ASSERT_TRUE(manager.AddWindow(fOther, 0, kDocumentWindowKind));
	VWindowMgr& server = VWindowMgr::Get();
	server.ShowWindow(fWindow, true);
	server.ShowWindow(fOther, true);
	ASSERT_EQ(GetFrontDocumentWindow(), fOther);
	saisierec entry(&context);
	entry.SetWindow(fWindow);
	entry.StartEntry();
	const size_t from = entry.GetEventLog().size();
	server.InjectMouseMoved({ 210, 15 });
	entry.Idle(false);
	ASSERT_EQ(entry.GetEventLog().size(), from + 1);
	EXPECT_EQ(entry.GetEventLog()[from].fEvent, 35);
	// Another process's floating window: the object under the mouse is left.
	manager.SetWindowProcess(fWindow, 4);
	server.InjectMouseMoved({ 215, 15 });
	entry.Idle(false);
	ASSERT_EQ(entry.GetEventLog().size(), from + 2);
	EXPECT_EQ(entry.GetEventLog()[from + 1].fEvent, 36);
	entry.CloseForm();
	entry.SetWindow(nullptr);
	manager.RemoveWindow(fWindow);
	manager.RemoveWindow(fOther);
	VQzWindowManager::SetApplicationManager(nullptr);
}

// Between events the mouse over the window in front: the object under it enters, moves once a
// position and leaves; over no object the form has its onMouseMove; behind another window,
// nothing.
TEST_F(SaisierecActivationTest, IdleFollowsTheMouseOverTheWindowInFront)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"events": ["onMouseMove"], "pages": [{"objects": {
		"pad": {"type": "button", "text": "Pad", "tooltip": "Press here", "left": 200, "top": 10, "width": 60, "height": 20, "events": ["onMouseEnter", "onMouseLeave", "onMouseMove"]},
		"far": {"type": "text", "text": "Far", "tooltip": "Far tip", "left": 10, "top": 100, "width": 40, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, fLanguage.Get(), nullptr, false);
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	context.SetCurrentPage(1);
	context.SetWindowSize(300, 200);
	saisierec entry(&context);
	VWindowMgr& server = VWindowMgr::Get();
	server.ShowWindow(fWindow, true);
	entry.SetWindow(fWindow);
	entry.StartEntry();
	server.SetFocusWindow(fWindow);
	auto events = [&entry](size_t inFrom) {
		std::vector<std::string> out;
		const auto& log = entry.GetEventLog();
		for (size_t i = inFrom; i < log.size(); ++i)
			out.push_back((log[i].fObject.IsEmpty() ? std::string("form") : log[i].fObject.ToUTF8()) + " " + std::to_string(log[i].fEvent));
		return out;
	};
	// The server's mouse moves without events reaching the form (no sink).
	size_t from = entry.GetEventLog().size();
	server.InjectMouseMoved({ 210, 15 });
	entry.Idle(false);
	EXPECT_EQ(events(from), (std::vector<std::string>{ "pad 35", "pad 37" }));
	VToolTipsManager& tips = VToolTipsManager::Get();
	EXPECT_FALSE(tips.IsTipShown());
	from = entry.GetEventLog().size();
	entry.Idle(false); // the mouse rests: no event, the object's tip
	EXPECT_TRUE(events(from).empty());
	ASSERT_TRUE(tips.IsTipShown());
	EXPECT_EQ(tips.GetTipText(), VString("Press here"));
	// The tip changed while it shows: the new text over the object; another object's change
	// leaves it; an empty tip closes it, and a new tip then shows at the next rest only.
	VFormObject* pad = context.FindReferencedFormObject(VString("pad"));
	ASSERT_NE(pad, nullptr);
	EXPECT_EQ(tips.GetCustomData(), pad);
	const VRect shownAt = tips.GetTipWindow()->GetContentRect();
	pad->SetHelpTip(VString("Pressed"));
	entry.ObjectTipChanged(*pad);
	ASSERT_TRUE(tips.IsTipShown());
	EXPECT_EQ(tips.GetTipText(), VString("Pressed"));
	EXPECT_EQ(tips.GetTipWindow()->GetContentRect().fLeft, shownAt.fLeft);
	EXPECT_EQ(tips.GetTipWindow()->GetContentRect().fTop, shownAt.fTop);
	VFormObject* far = context.FindReferencedFormObject(VString("far"));
	ASSERT_NE(far, nullptr);
	far->SetHelpTip(VString("Far away"));
	entry.ObjectTipChanged(*far);
	EXPECT_EQ(tips.GetTipText(), VString("Pressed"));
	pad->SetHelpTip(VString());
	entry.ObjectTipChanged(*pad);
	EXPECT_FALSE(tips.IsTipShown());
	pad->SetHelpTip(VString("Press here"));
	entry.ObjectTipChanged(*pad);
	EXPECT_FALSE(tips.IsTipShown());
	server.InjectMouseMoved({ 220, 16 });
	entry.Idle(false);
	EXPECT_EQ(events(from), (std::vector<std::string>{ "pad 37" }));
	from = entry.GetEventLog().size();
	server.InjectMouseMoved({ 150, 150 });
	entry.Idle(false);
	EXPECT_EQ(events(from), (std::vector<std::string>{ "pad 36", "form 37" }));
	EXPECT_FALSE(tips.IsTipShown()); // left with the object
	// Another window has the focus: the mouse over the form's window enters nothing.
	from = entry.GetEventLog().size();
	server.SetFocusWindow(fOther);
	server.InjectMouseMoved({ 210, 15 });
	entry.Idle(false);
	EXPECT_TRUE(events(from).empty());
	entry.CloseForm();
	entry.SetWindow(nullptr);
}

TEST_F(SaisierecActivationTest, AMenuSelectionIsOnTheStackForItsEventOnly)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Menus", nullptr, ParseObject(R"({"events": ["onMenuSelect"], "pages": [{"objects": {"t": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info;
	info.Adopt(json->MakeFormInfo(0));
	ASSERT_TRUE(info);
	VFormContext context{ nullptr, fLanguage.Get(), nullptr, false };
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	saisierec entry(&context);
	int32_t seen = 0;
	entry.SetEventListener([&](const FormEventLogEntry& inEntry) {
		if (inEntry.fEvent == 18)
			seen = fLanguage->GetMenuSelection();
	});
	(void)entry.DispatchMenuSelect((3 << 16) | 2, VString(), nullptr);
	EXPECT_EQ(seen, (3 << 16) | 2);
	EXPECT_EQ(fLanguage->GetMenuSelection(), 0);
	ASSERT_EQ(entry.GetEventLog().size(), 1u);
	EXPECT_EQ(entry.GetEventLog()[0].fEvent, 18);
}

TEST_F(SaisierecActivationTest, TheFormsWindowIsMadeActiveUnlessADialogShowsIt)
{
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	struct StManager {
		~StManager() { VQzWindowManager::SetApplicationManager(nullptr); }
	} restore;
	for (VWindow* window : { fWindow, fOther }) {
		(void)CreateWindowState(window, 0, 1);
		ShowWindow(window);
	}
	fEntry.SetWindow(fWindow);
	ASSERT_TRUE(ActivateWindow(fOther, true));
	ASSERT_FALSE(IsWindowActive(fWindow));
	ActivationDelegate delegate;
	fEntry.SetDialogDelegate(&delegate, nullptr);
	fEntry.EnsureWindowActive();
	EXPECT_FALSE(IsWindowActive(fWindow));
	fEntry.SetDialogDelegate(nullptr, nullptr);
	fEntry.EnsureWindowActive();
	EXPECT_TRUE(IsWindowActive(fWindow));
	EXPECT_FALSE(IsWindowActive(fOther));
}

// A dialog window, while active, is told whether its form has an object that takes entry; a
// document window is not.
TEST_F(SaisierecActivationTest, AnActiveDialogWindowKnowsWhetherItsFormTakesEntry)
{
	const auto load = [](const char* inObjects, VFormContext& ioContext, VRefPtr<VFormInfo>& outInfo) {
		VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject((std::string(R"({"pages": [{"objects": {}}, {"objects": )") + inObjects + "}]}").c_str()).Get()), false);
		outInfo.Adopt(json->MakeFormInfo(0));
		ASSERT_TRUE(outInfo);
		ASSERT_TRUE(ioContext.LoadForm(*outInfo, VString(), true, false, 0));
		ioContext.SetCurrentPage(1);
	};
	VRefPtr<VFormInfo> inputInfo, textInfo;
	VFormContext input(nullptr, fLanguage.Get(), nullptr, false);
	load(R"({"in": {"type": "input", "left": 10, "top": 10, "width": 80, "height": 20}})", input, inputInfo);
	VFormContext text(nullptr, fLanguage.Get(), nullptr, false);
	load(R"({"t": {"type": "text", "text": "Hello", "left": 10, "top": 10, "width": 80, "height": 20}})", text, textInfo);
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	ASSERT_TRUE(manager.AddWindow(fWindow, 0, 2));
	VWindowMgr::Get().ShowWindow(fWindow, true);
	(void)ActivateWindow(fWindow, true);
	ASSERT_TRUE(::IsWindowActive(fWindow));
	{
		saisierec entry(&input);
		entry.SetWindow(fWindow);
		entry.UpdateWindowEntryState();
		EXPECT_TRUE(fWindow->HasEntryObject());
		entry.SetWindow(nullptr);
	}
	{
		saisierec entry(&text);
		entry.SetWindow(fWindow);
		entry.UpdateWindowEntryState();
		EXPECT_FALSE(fWindow->HasEntryObject());
		// A document window is left as it is.
		fWindow->SetHasEntryObject(true);
		manager.RemoveWindow(fWindow);
		ASSERT_TRUE(manager.AddWindow(fWindow, 0, kDocumentWindowKind));
		(void)ActivateWindow(fWindow, true);
		entry.UpdateWindowEntryState();
		EXPECT_TRUE(fWindow->HasEntryObject());
		entry.SetWindow(nullptr);
	}
	manager.RemoveWindow(fWindow);
	VQzWindowManager::SetApplicationManager(nullptr);
}
