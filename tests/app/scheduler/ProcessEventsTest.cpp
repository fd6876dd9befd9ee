// The event side of the scheduler: the rules of a process's queue, the routing of the window
// server's input to the process of its window, the front process's menu bar (the
// application's for a process without one), and drawing a form in its own process.

#include "support/WindowEventsFixture.h"

#include "forms/menus/ProcessMenuBars.h"
#include "runtime/windows/WindowStandIns.h"
#include "platform/panes/VIMEManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

using namespace ulmo;

namespace {

VSystemEvent Filler()
{
	return { 7, 0, 0 };
}

VSystemEvent Mouse(bool inDown)
{
	VPaneEvent input{ inDown ? kMouseDownEvent : kMouseUpEvent, { 1, 1 } };
	return MakeInputEvent(input);
}

VSystemEvent Key(uint32_t inKey, bool inRepeat)
{
	VPaneEvent input{ kKeyDownEvent };
	input.fKey = inKey;
	input.fAutoRepeat = inRepeat;
	return MakeInputEvent(input);
}

VSystemEvent Wheel(double inDelta)
{
	VPaneEvent input{ kWheelEvent };
	input.fWheelDelta = inDelta;
	return MakeInputEvent(input);
}

// The queue as letters: f filler, d/u mouse down/up, k key, r auto-repeat key, w wheel.
std::string Letters(const std::deque<VSystemEvent>& inQueue)
{
	std::string letters;
	for (const VSystemEvent& event : inQueue) {
		if (event.IsMouseDown())
			letters += 'd';
		else if (event.IsMouseUp())
			letters += 'u';
		else if (event.IsAutoRepeatKey())
			letters += 'r';
		else if (event.IsKey())
			letters += 'k';
		else if (event.IsWheel())
			letters += 'w';
		else
			letters += 'f';
	}
	return letters;
}

TEST(ProcessEventQueue, PastTheLimitExpendableInputGoesFirstAndButtonsGoInPairs)
{
	struct Case {
		const char* fWhat;
		std::string fBefore; // the queue before the post
		VSystemEvent fPosted;
		std::string fAfter; // its head after the post
		size_t fSize;
	};
	const std::string fillers(197, 'f');
	const Case cases[] = {
		{ "no input: all kept", fillers + "fff", Filler(), fillers + "fff", 201 },
		{ "a repeat key goes first", "d" + fillers + "ur", Filler(), "d" + fillers + "u", 200 },
		{ "a wheel event goes first", "k" + fillers + "wd", Filler(), "k" + fillers + "d", 200 },
		{ "a down goes with its up", fillers + "kdu", Filler(), fillers + "k", 199 },
		{ "an up whose down went elsewhere", "u" + fillers + "dk", Filler(), fillers + "dk", 200 },
		{ "a down waiting for its up stays", fillers + "ffd", Filler(), fillers + "ffd", 201 },
		{ "then the oldest key", fillers + "kfd", Filler(), fillers + "fd", 200 },
	};
	for (const Case& test : cases) {
		std::deque<VSystemEvent> queue;
		for (char letter : test.fBefore) {
			switch (letter) {
				case 'd': queue.push_back(Mouse(true)); break;
				case 'u': queue.push_back(Mouse(false)); break;
				case 'k': queue.push_back(Key('a', false)); break;
				case 'r': queue.push_back(Key('b', true)); break;
				case 'w': queue.push_back(Wheel(1)); break;
				default: queue.push_back(Filler()); break;
			}
		}
		VQzScheduler::PostEventToQueue(queue, test.fPosted);
		EXPECT_EQ(queue.size(), test.fSize) << test.fWhat;
		EXPECT_EQ(Letters(queue).substr(0, test.fAfter.size()), test.fAfter) << test.fWhat;
	}
}

TEST(ProcessEventQueue, ADownAndItsUpLeaveTogetherFromAnyPlaceOfAFullQueue)
{
	constexpr size_t kFull = VQzScheduler::kMaxQueuedEvents;
	for (size_t down = 0; down + 1 < kFull; ++down) {
		for (size_t up : { down + 1, kFull - 1 }) {
			if (up == down)
				continue;
			std::deque<VSystemEvent> queue;
			for (size_t at = 0; at < kFull; ++at)
				queue.push_back(at == down ? Mouse(true) : at == up ? Mouse(false) : Filler());
			VQzScheduler::PostEventToQueue(queue, Key('z', false));
			std::string expected = std::string(kFull - 2, 'f') + "k";
			ASSERT_EQ(Letters(queue), expected) << "down at " << down << ", up at " << up;
		}
	}
}

TEST(ProcessEventQueue, OnlyARepeatOfAKeyAlreadyRepeatingIsDropped)
{
	std::deque<VSystemEvent> queue;
	VQzScheduler::PostEventToQueue(queue, Key('a', true));
	VQzScheduler::PostEventToQueue(queue, Key('b', false)); // typed: kept
	VQzScheduler::PostEventToQueue(queue, Key('a', true)); // repeats 'a' again: dropped
	VQzScheduler::PostEventToQueue(queue, Key('c', true)); // another key's repeat: kept
	VQzScheduler::PostEventToQueue(queue, Key('a', false));
	EXPECT_EQ(Letters(queue), "rkrk");
	std::string keys;
	for (const VSystemEvent& event : queue)
		keys += char(event.fInput.fKey);
	EXPECT_EQ(keys, "abca");
}

TEST(ProcessEventQueue, ASecondWheelEventFoldsIntoTheWaitingOne)
{
	std::deque<VSystemEvent> queue;
	VQzScheduler::PostEventToQueue(queue, Wheel(2));
	VQzScheduler::PostEventToQueue(queue, Key('x', false));
	VQzScheduler::PostEventToQueue(queue, Wheel(-5));
	ASSERT_EQ(Letters(queue), "wk");
	EXPECT_EQ(queue.front().fInput.fWheelDelta, -3);
}

using ProcessEvents = WindowEventsFixture;

TEST_F(ProcessEvents, AWindowUpdateNeverEntersAQueueAndComesBeforeInput)
{
	VWindow* window = NewWindow(0, { 0, 0, 100, 100 });
	VQzFormRecord form(0, window);
	fManager.SetFormContext(&form, window);
	VSystemEvent update;
	update.fCode = kUpdateEventCode;
	update.fMessage = sLONG(window->GetNativeHandle());
	fScheduler->PostEventToProcess(0, Mouse(true));
	fScheduler->PostEventToProcess(0, update);
	VQzProcessInfo* main = fScheduler->GetProcessRecord(0);
	ASSERT_EQ(main->fEvents.size(), 1u);
	EXPECT_EQ(fManager.GetPendingUpdates().size(), 1u);

	// While the update is due it is answered first; the mouse-down stays queued.
	VSystemEvent taken;
	ASSERT_TRUE(fScheduler->TakeProcessEvent(0, true, taken));
	EXPECT_EQ(taken.fKind, sLONG(kUpdateEventKind));
	EXPECT_EQ(taken.fWindowRef, fManager.GetReferenceOfWindow(window));
	EXPECT_EQ(main->fEvents.size(), 1u);
	// A busy form leaves the update to the process's code; an idle one draws it.
	++form.fBusyCount;
	EXPECT_FALSE(fScheduler->DispatchEvent(taken));
	--form.fBusyCount;
	EXPECT_TRUE(fScheduler->DispatchEvent(taken));
	EXPECT_EQ(form.fDrawCount, 1);
	EXPECT_EQ(form.fDrawn.GetBounds(), window->GetContentRect());
	ASSERT_TRUE(fScheduler->TakeProcessEvent(0, true, taken));
	EXPECT_TRUE(taken.IsMouseDown());
	EXPECT_FALSE(fScheduler->TakeProcessEvent(0, true, taken));
}

TEST_F(ProcessEvents, WindowEventsOfAClosedWindowAreDropped)
{
	VWindow* window = NewWindow(0, { 0, 0, 100, 100 });
	VSystemEvent event;
	event.fCode = kWindowEventCode;
	event.fMessage = fManager.GetReferenceOfWindow(window);
	fScheduler->PostEventToProcess(0, event);
	fScheduler->PostEventToProcess(0, Filler());
	fManager.RemoveWindow(window);
	VSystemEvent taken;
	ASSERT_TRUE(fScheduler->TakeProcessEvent(0, true, taken));
	EXPECT_EQ(taken.fKind, 7);
}

TEST_F(ProcessEvents, PurgingTakesOutInputAndWindowEventsOnly)
{
	VSystemEvent window;
	window.fCode = kWindowEventCode;
	for (const VSystemEvent& event : { Mouse(true), Filler(), Key('a', false), window, Wheel(1), Mouse(false) })
		fScheduler->PostEventToProcess(0, event);
	fScheduler->PurgeInputEvents();
	EXPECT_EQ(Letters(fScheduler->GetProcessRecord(0)->fEvents), "fw");
}

TEST_F(ProcessEvents, AReleaseGoesToTheProcessOfTheWindowPressed)
{
	sLONG a = StartListener();
	sLONG b = StartListener();
	VWindow* windowA = NewWindow(a, { 0, 0, 100, 100 });
	NewWindow(b, { 200, 0, 300, 100 });
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseDown({ 50, 50 });
	server.InjectMouseUp({ 250, 50 });
	ASSERT_TRUE(RunUntil([&] { return TakenBy(a).size() == 2; }));
	Settle();
	std::vector<Taken> taken = TakenBy(a);
	ASSERT_EQ(taken.size(), 2u);
	EXPECT_TRUE(taken[0].fEvent.IsMouseDown());
	EXPECT_TRUE(taken[1].fEvent.IsMouseUp());
	EXPECT_EQ(taken[1].fEvent.fMessage, sLONG(windowA->GetNativeHandle()));
	EXPECT_TRUE(TakenBy(b, false).empty());
	// The click brought A forward and made it the active window: its process was told.
	EXPECT_EQ(fManager.GetActiveWindow(), windowA);
	EXPECT_EQ(VWindowMgr::Get().GetFrontWindow(), windowA);
	std::vector<Taken> all = TakenBy(a, false);
	ASSERT_EQ(all.size(), 3u);
	EXPECT_EQ(all[0].fEvent.fCode, kWindowEventCode);
	EXPECT_EQ(all[0].fEvent.fMessage, fManager.GetReferenceOfWindow(windowA));
}

TEST_F(ProcessEvents, TheEventOwnerTakesClicksButNotThoseOnAWindowOfNoProcess)
{
	sLONG owner = StartListener();
	sLONG other = StartListener();
	std::vector<sLONG> mainEvents;
	fScheduler->SetMainEventHandler([&](const VSystemEvent& inEvent) { mainEvents.push_back(inEvent.fCode); });
	NewWindow(other, { 0, 0, 100, 100 });
	NewWindow(99, { 200, 0, 300, 100 }); // its process does not exist
	EventOwnerProcess.store(owner);
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseDown({ 250, 50 });
	server.InjectMouseDown({ 50, 50 });
	server.InjectMouseDown({ 500, 500 }); // on no window
	ASSERT_TRUE(RunUntil([&] { return TakenBy(owner).size() == 2; }));
	Settle();
	EXPECT_TRUE(TakenBy(other, false).empty());
	EXPECT_EQ(TakenBy(owner).size(), 2u);
	EXPECT_EQ(mainEvents, std::vector<sLONG>{ kMouseDownCode });
}

TEST_F(ProcessEvents, KeysGoToTheProcessOfTheFocusedWindow)
{
	sLONG a = StartListener();
	sLONG b = StartListener();
	NewWindow(a, { 0, 0, 100, 100 });
	VWindow* windowB = NewWindow(b, { 200, 0, 300, 100 });
	VWindowMgr::Get().SetFocusWindow(windowB);
	VWindowMgr::Get().InjectKey('z');
	ASSERT_TRUE(RunUntil([&] { return TakenBy(b).size() == 1; }));
	EXPECT_EQ(TakenBy(b)[0].fEvent.fInput.fKey, uint32_t('z'));
	EXPECT_TRUE(TakenBy(a).empty());
}

// The input method's preedit and commit reach its client when the focused window's process
// takes them, after the key queued before them (before, the input the key focused would have
// missed them); a commit no input takes comes again as keys.
TEST_F(ProcessEvents, TheInputMethodsTextComesInTheOrderOfTheKeysAroundIt)
{
	struct Client : IIMEClient {
		const std::vector<Taken>* fTaken = nullptr;
		std::vector<std::string> fCalls;
		// With the number of keys taken before.
		void Note(const std::string& inCall)
		{
			const auto keys = std::count_if(fTaken->begin(), fTaken->end(), [](const Taken& inTaken) { return inTaken.fEvent.IsKey(); });
			fCalls.push_back(inCall + " after " + std::to_string(keys));
		}
		void IMESetMarkedText(const VString& inText, sLONG inCursor) override { Note("mark " + inText.ToUTF8() + " " + std::to_string(inCursor)); }
		void IMECommitText(const VString& inText) override { Note("commit " + inText.ToUTF8()); }
	} client;
	sLONG b = StartListener();
	client.fTaken = &fTaken;
	VWindowMgr::Get().SetFocusWindow(NewWindow(b, { 200, 0, 300, 100 }));
	VIMEManager::Get().SetClient(&client);
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectKey('z');
	server.InjectComposition(VString("ka"), 2);
	EXPECT_TRUE(server.IsComposing());
	server.InjectCommit(VString(std::u16string_view(u"\u304B")));
	EXPECT_FALSE(server.IsComposing());
	EXPECT_TRUE(client.fCalls.empty());
	ASSERT_TRUE(RunUntil([&] { return client.fCalls.size() == 2; }));
	EXPECT_EQ(client.fCalls, (std::vector<std::string>{ "mark ka 2 after 1", "commit \xE3\x81\x8B after 1" }));
	VIMEManager::Get().RemoveClient(&client);
	server.InjectCommit(VString("ab"));
	ASSERT_TRUE(RunUntil([&] { return TakenBy(b).size() >= 5; }));
	Settle();
	std::vector<Taken> taken = TakenBy(b);
	ASSERT_EQ(taken.size(), 5u);
	EXPECT_EQ(taken[1].fEvent.fInput.fKey, uint32_t('a'));
	EXPECT_EQ(taken[3].fEvent.fInput.fKey, uint32_t('b'));
}

TEST_F(ProcessEvents, AFormIsDrawnInTheFiberOfItsWaitingProcess)
{
	sLONG a = StartListener();
	VWindow* window = NewWindow(a, { 0, 0, 100, 100 });
	VQzFormRecord form(a, window);
	fManager.SetFormContext(&form, window);
	ASSERT_TRUE(fScheduler->MayDrawDirectly(a, true));
	EXPECT_TRUE(fScheduler->DrawForProcess(&form, VRegion(VRect{ 0, 20, 10, 30 })));
	fScheduler->GrowForProcess(window);
	EXPECT_EQ(form.fDrawProcesses, std::vector<sLONG>{ a });
	EXPECT_EQ(form.fGrowProcesses, std::vector<sLONG>{ a });
	EXPECT_FALSE(fScheduler->HasPendingProcessMessage(a));

	// A suspended switching or a disabled form is not drawn from the main task.
	fScheduler->AdjustProcessNoInterruptCount(-1, false);
	EXPECT_FALSE(fScheduler->DrawForProcess(&form, VRegion(VRect{ 0, 20, 10, 30 })));
	fScheduler->AdjustProcessNoInterruptCount(-1, true);
	++form.fDisableCount;
	EXPECT_FALSE(fScheduler->DrawForProcess(&form, VRegion(VRect{ 0, 20, 10, 30 })));
	--form.fDisableCount;
	// A form of the main task is drawn right here.
	VWindow* mainWindow = NewWindow(0, { 0, 200, 100, 300 });
	VQzFormRecord mainForm(0, mainWindow);
	fManager.SetFormContext(&mainForm, mainWindow);
	EXPECT_TRUE(fScheduler->DrawForProcess(&mainForm, VRegion(VRect{ 0, 220, 10, 230 })));
	EXPECT_EQ(mainForm.fDrawProcesses, std::vector<sLONG>{ 0 });
	EXPECT_EQ(form.fDrawCount, 1);
}

// A bar of its own for the process: one menu.
void GiveOwnBar(VQzScheduler& ioScheduler, sLONG inProcess)
{
	VRefPtr<VQzMenuBar> bar = VRefPtr<VQzMenuBar>::Make(0);
	bar->InsertMenu(NewMenu(int16_t(100 + inProcess), VString("Menu")), 0, true);
	ioScheduler.SetProcessMenuBar(inProcess, bar.Get());
}

TEST_F(ProcessEvents, TheFrontWindowInstallsTheMenuBarOfItsProcess)
{
	sLONG a = StartListener();
	sLONG b = StartListener();
	GiveOwnBar(*fScheduler, a);
	GiveOwnBar(*fScheduler, b);
	VQzMenuBar* barA = fScheduler->GetProcessMenuBar(a);
	VQzMenuBar* barB = fScheduler->GetProcessMenuBar(b);
	ASSERT_TRUE(barA && barB);
	NewWindow(a, { 0, 0, 100, 100 });
	fScheduler->CheckFrontWindow();
	EXPECT_EQ(fScheduler->GetFrontProcess(false), a);
	EXPECT_TRUE(barA->IsInstalled());
	EXPECT_FALSE(barB->IsInstalled());
	VWindow* windowB = NewWindow(b, { 200, 0, 300, 100 });
	fScheduler->CheckFrontWindow();
	Handle shown = GetMenuList();
	fScheduler->CheckFrontWindow(); // unchanged: nothing more installed
	EXPECT_EQ(GetMenuList(), shown);
	EXPECT_EQ(fScheduler->GetFrontProcess(false), b);
	EXPECT_FALSE(barA->IsInstalled());
	EXPECT_TRUE(barB->IsInstalled());
	EXPECT_EQ(shown, barB->GetMenuList());
	// A new bar for the front process is installed in place of the old one, which the
	// record lets go.
	VRefPtr<VQzMenuBar> oldB(barB);
	VRefPtr<VQzMenuBar> replacement = VRefPtr<VQzMenuBar>::Make(1);
	replacement->InsertMenu(NewMenu(120, VString("Other")), 0, true);
	fScheduler->SetProcessMenuBar(b, replacement.Get());
	EXPECT_TRUE(replacement->IsInstalled());
	EXPECT_FALSE(oldB->IsInstalled());
	EXPECT_EQ(oldB->GetRefCount(), 1);
	VWindowMgr::Get().CloseWindow(windowB);
	fManager.RemoveWindow(windowB);
	EXPECT_EQ(fScheduler->GetFrontProcess(true), a);
}

// A process without a bar of its own (no menu) shows the application's while it is in front,
// until it gets one; the application's new bar then stays behind its own.
TEST_F(ProcessEvents, AProcessWithoutABarShowsTheApplications)
{
	sLONG application = StartListener();
	sLONG b = StartListener();
	const sLONG savedDefault = fScheduler->GetDefaultFrontProcess();
	fScheduler->SetDefaultFrontProcess(application);
	GiveOwnBar(*fScheduler, application);
	fScheduler->SetProcessMenuBar(b, nullptr);
	NewWindow(b, { 0, 0, 100, 100 });
	fScheduler->CheckFrontWindow();
	EXPECT_EQ(fScheduler->GetFrontProcess(false), b);
	EXPECT_TRUE(fScheduler->GetProcessMenuBar(application)->IsInstalled());
	// The application's bar rebuilt meanwhile is the one shown.
	GiveOwnBar(*fScheduler, application);
	EXPECT_TRUE(fScheduler->GetProcessMenuBar(application)->IsInstalled());
	GiveOwnBar(*fScheduler, b);
	EXPECT_TRUE(fScheduler->GetProcessMenuBar(b)->IsInstalled());
	EXPECT_FALSE(fScheduler->GetProcessMenuBar(application)->IsInstalled());
	fScheduler->SetDefaultFrontProcess(savedDefault);
}

TEST_F(ProcessEvents, EveryEventBringsTheFrontWindowUpToDateBeforeItIsRouted)
{
	sLONG a = StartListener();
	sLONG b = StartListener();
	GiveOwnBar(*fScheduler, a);
	GiveOwnBar(*fScheduler, b);
	VQzMenuBar* barA = fScheduler->GetProcessMenuBar(a);
	VQzMenuBar* barB = fScheduler->GetProcessMenuBar(b);
	NewWindow(a, { 0, 0, 100, 100 });
	fScheduler->CheckFrontWindow();
	ASSERT_EQ(fScheduler->GetFrontProcess(false), a);
	// B's window comes in front with no check: a moved mouse, which goes to the front process,
	// finds B's process in front.
	VWindow* windowB = NewWindow(b, { 200, 0, 300, 100 });
	fEvents->PostPaneEvent(VPaneEvent{ kMouseMovedEvent, { 500, 500 } });
	ASSERT_TRUE(RunUntil([&] { return TakenBy(a).size() + TakenBy(b).size() == 1; }));
	EXPECT_EQ(TakenBy(b).size(), 1u);
	EXPECT_TRUE(barB->IsInstalled());
	EXPECT_FALSE(barA->IsInstalled());

	// An event addressed to a process, which no window routes, checks the front window too.
	VWindowMgr::Get().CloseWindow(windowB);
	fManager.RemoveWindow(windowB);
	VSystemEvent addressed = Filler();
	addressed.fProcess = b;
	fEvents->PostEvent(addressed);
	ASSERT_TRUE(RunUntil([&] { return TakenBy(b, false).size() >= 2; }));
	EXPECT_EQ(fScheduler->GetFrontProcess(false), a);
	EXPECT_TRUE(barA->IsInstalled());
	EXPECT_FALSE(barB->IsInstalled());
}

} // namespace
