// Windows and events a plug-in reaches through the callback entries on a headless desk: its
// own windows made, found by their native handles and closed (379, 161, 690), events posted to
// a process (165), the process taking every mouse event (567), the toolbar's state (178), the
// main window (719), the forms called (135), the cursor kind and its feedback flag (357, 134),
// the window traps taken out and put back (147, 148) and a window sized by the user (682).

#include "../support/DialogProcessFixture.h"
#include "support/ScriptedModalLoop.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"

#include "forms/entry/saisierec.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VToolTipsManager.h"
#include "resources/MacGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ulmo;

namespace {

using PluginWindowSelectors = DialogProcessFixture;
using PluginEventSelectors = WindowEventsFixture;

// A 16-byte event record as a plug-in builds it.
struct EventRecordBytes {
	uint8_t fBytes[16] = {};
	EventRecordBytes(uint16_t inKind, uint32_t inMessage, int16_t inV, int16_t inH, uint16_t inModifiers)
	{
		std::memcpy(fBytes, &inKind, 2);
		std::memcpy(fBytes + 2, &inMessage, 4);
		std::memcpy(fBytes + 10, &inV, 2);
		std::memcpy(fBytes + 12, &inH, 2);
		std::memcpy(fBytes + 14, &inModifiers, 2);
	}
};

} // namespace

// 379 makes a visible window of the calling process with the plug-in's title at the Mac
// rectangle it gives; 161 finds its native handle (the front window's without a record); 690
// closes it. No rectangle, or an empty one, makes nothing.
TEST_F(PluginWindowSelectors, APluginsWindowIsMadeFoundAndClosed)
{
	RunInDialogTask([](VQzTask* inProcess) {
		MacRect bounds{ 100, 120, 300, 420 };
		UnicodeParamBlock block{};
		block.classic.textHandle = &bounds;
		block.classic.long3 = 1;
		const char16_t title[] = u"Plugged";
		std::memcpy(block.uniText1, title, sizeof title);
		(void)PluginCallbackUnicode(379, &block);
		ASSERT_EQ(block.classic.error, 0);
		auto* record = static_cast<WindowRecord*>(block.classic.handle);
		ASSERT_NE(record, nullptr);
		VWindow* window = MakeWindowFromMacWindow(record);
		ASSERT_NE(window, nullptr);
		EXPECT_TRUE(window->IsVisible());
		EXPECT_EQ(window->GetContentRect(), (VRect{ 120, 100, 420, 300 }));
		EXPECT_EQ(GetWindowProcess(window), inProcess->GetNumber());
		EXPECT_EQ(record->fGoAwayFlag, 1);

		ClassicParamBlock classic{};
		classic.handle = record;
		(void)PluginCallbackClassic(161, &classic);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(classic.handle), window->GetNativeHandle());
		classic = {};
		(void)PluginCallbackClassic(161, &classic);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(classic.handle), EmuGetNativeHandleOfWindow(MacFrontWindow()));
		EXPECT_EQ(classic.long1, 0) << "no main window in single-window mode";

		const uintptr_t native = window->GetNativeHandle();
		classic = {};
		classic.handle = record;
		(void)PluginCallbackClassic(690, &classic);
		EXPECT_EQ(classic.error, 0);
		EXPECT_EQ(EmuGetWindowOfNativeHandle(native), nullptr) << "the window and its record are gone";

		MacRect empty{ 10, 10, 10, 50 };
		for (MacRect* given : { static_cast<MacRect*>(nullptr), &empty }) {
			UnicodeParamBlock none{};
			none.classic.textHandle = given;
			(void)PluginCallbackUnicode(379, &none);
			EXPECT_EQ(static_cast<void*>(none.classic.handle), nullptr);
		}
	});
}

// 682 follows the mouse from the press to its release: the content grows by the way it went,
// within the limits; a release where it started, or no button held, leaves the window.
TEST_F(PluginWindowSelectors, TheUserSizesAPluginsWindow)
{
	RunInDialogTask([](VQzTask*) {
		MacRect bounds{ 100, 120, 300, 420 }; // content 300 wide, 200 high
		UnicodeParamBlock made{};
		made.classic.textHandle = &bounds;
		(void)PluginCallbackUnicode(379, &made);
		void* record = made.classic.handle;
		ASSERT_NE(record, nullptr);
		VWindow* window = MakeWindowFromMacWindow(static_cast<WindowRecord*>(record));
		ASSERT_NE(window, nullptr);
		struct Case {
			const char* fName;
			bool fPress;
			VPoint fRelease;
			int32_t fResult;
			double fWidth, fHeight;
		};
		const Case cases[] = {
			{ "grown by the way", true, { 470, 340 }, (240 << 16) | 350, 350, 240 },
			{ "released where it started", true, { 420, 300 }, 0, 350, 240 },
			{ "held to the least size", true, { 0, 0 }, (100 << 16) | 150, 150, 100 },
			{ "held to the most", true, { 2000, 2000 }, (500 << 16) | 600, 600, 500 },
			{ "no button held", false, { 500, 500 }, 0, 600, 500 },
		};
		const MacRect limits{ 100, 150, 500, 600 };
		for (const Case& c : cases) {
			const VPoint start{ 420, 300 };
			if (c.fPress)
				VWindowMgr::Get().InjectMouseDown(start);
			ScriptedModalLoop loop;
			const VPoint release = c.fRelease;
			loop.Script({ [release] { VWindowMgr::Get().InjectMouseMoved(release); }, [release] { VWindowMgr::Get().InjectMouseUp(release); } });
			ClassicParamBlock block{};
			block.handle = record;
			const int16_t point[2] = { int16_t(start.fY), int16_t(start.fX) };
			std::memcpy(&block.long2, point, sizeof point);
			block.textHandle = const_cast<MacRect*>(&limits);
			(void)PluginCallbackClassic(682, &block);
			EXPECT_EQ(block.error, 0) << c.fName;
			EXPECT_EQ(block.long5, c.fResult) << c.fName;
			EXPECT_EQ(window->GetContentRect().GetWidth(), c.fWidth) << c.fName;
			EXPECT_EQ(window->GetContentRect().GetHeight(), c.fHeight) << c.fName;
			if (!c.fPress)
				VWindowMgr::Get().InjectMouseUp(release);
		}
		ClassicParamBlock closing{};
		closing.handle = record;
		(void)PluginCallbackClassic(690, &closing);
	});
}

// 690 closes only the windows plug-ins made: a window of the language's stays, and so does a
// record no window has.
TEST_F(PluginWindowSelectors, OnlyAPluginsOwnWindowsAreClosed)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VWindow* window = OpenStackWindow(inContext, MacRect{ 50, 50, 150, 250 });
		ASSERT_NE(window, nullptr);
		ClassicParamBlock block{};
		block.handle = GetMacWindowOfWindow(window);
		ASSERT_NE(static_cast<void*>(block.handle), nullptr);
		(void)PluginCallbackClassic(690, &block);
		EXPECT_NE(MakeWindowFromMacWindow(static_cast<WindowRecord*>(block.handle)), nullptr);
		EXPECT_TRUE(window->IsVisible());
		WindowRecord stale{};
		block = {};
		block.handle = &stale;
		(void)PluginCallbackClassic(690, &block);
		EXPECT_EQ(block.error, 0);
	});
}

// 66 titles the window of a running form by its record (an empty title is one space); a window
// without a form keeps its title. 68 draws the running form's window again.
TEST_F(PluginWindowSelectors, ARunningFormsWindowIsTitledAndRedrawn)
{
	int32_t number = 0;
	bool done = false;
	std::vector<std::string> titles;
	bool redrawn = false;
	std::string plainTitle;
	RunInDialogTask(
		[&](VQzTask* inProcess) {
			VQzPluginContext plugin(1, inProcess->GetLanguageContext());
			VWindow* plain = OpenStackWindow(inProcess->GetLanguageContext(), MacRect{ 50, 50, 150, 250 });
			ASSERT_NE(plain, nullptr);
			ClassicParamBlock classic{};
			classic.handle = GetMacWindowOfWindow(plain);
			classic.text[0] = 1;
			classic.text[1] = 'x';
			(void)PluginCallbackClassic(66, &classic);
			plainTitle = plain->GetTitle().ToUTF8();
			UnicodeParamBlock open{};
			const char16_t form[] = u"Ask2";
			std::memcpy(open.uniText1, form, sizeof form);
			(void)PluginCallbackUnicode(201, &open);
			number = open.classic.long1;
			UnicodeParamBlock step{};
			step.classic.long1 = number;
			(void)PluginCallbackUnicode(203, &step);
			UnicodeParamBlock close{};
			close.classic.long1 = number;
			(void)PluginCallbackUnicode(336, &close);
		},
		[&] {
			// While the dialog runs: titled twice, redrawn, then cancelled.
			DialQzRec* record = number ? FindPluginDialog(number) : nullptr;
			VWindow* window = record ? record->GetWindow() : nullptr;
			if (!window || !window->IsVisible() || !record->GetEntry() || done)
				return;
			done = true;
			for (const char16_t* given : { u"Renamed", u"" }) {
				UnicodeParamBlock block{};
				block.classic.handle = GetMacWindowOfWindow(window);
				std::memcpy(block.uniText1, given, std::char_traits<char16_t>::length(given) * 2);
				block.classic.short1 = 5;
				(void)PluginCallbackUnicode(66, &block);
				titles.push_back(window->GetTitle().ToUTF8() + (block.classic.short1 == 0 ? "" : "?"));
			}
			window->ValidateAll();
			ClassicParamBlock classic{};
			classic.handle = GetMacWindowOfWindow(window);
			(void)PluginCallbackClassic(68, &classic);
			redrawn = !window->GetInvalidRegion().IsEmpty();
			const VRect content = window->GetContentRect();
			const VPoint where{ content.fLeft + 250, content.fTop + 97 };
			VWindowMgr::Get().InjectMouseDown(where);
			VWindowMgr::Get().InjectMouseUp(where);
		});
	EXPECT_EQ(plainTitle, "Host");
	EXPECT_EQ(titles, (std::vector<std::string>{ "Renamed", " " }));
	EXPECT_TRUE(redrawn);
}

// 361 gives the caller's next event as a record, zeroed when none waits or for another
// process.
TEST_F(PluginWindowSelectors, TheNextEventIsTheCallersOwn)
{
	RunInDialogTask([](VQzTask* inProcess) {
		uint8_t record[16];
		std::memset(record, 0xEE, sizeof record);
		ClassicParamBlock block{};
		block.handle = record;
		(void)PluginCallbackClassic(361, &block);
		EXPECT_EQ(std::vector<uint8_t>(record, record + 16), std::vector<uint8_t>(16, 0)) << "none waits";
		const EventRecordBytes key(3, 'q', 0, 0, 0);
		ClassicParamBlock post{};
		post.handle = const_cast<uint8_t*>(key.fBytes);
		post.long1 = inProcess->GetNumber();
		(void)PluginCallbackClassic(165, &post);
		block.long2 = inProcess->GetNumber() + 1;
		(void)PluginCallbackClassic(361, &block);
		EXPECT_EQ(record[0], 0) << "another process's";
		block.long2 = inProcess->GetNumber();
		(void)PluginCallbackClassic(361, &block);
		uint16_t what = 0;
		std::memcpy(&what, record, 2);
		EXPECT_EQ(what, 3);
		EXPECT_EQ(record[2], 'q');
	});
}

// 165 posts a copy of the record to the process: a key as its Mac character, a click at its
// global point; other kinds and processes there are not post nothing.
TEST_F(PluginEventSelectors, EventsPostedToAProcessReachItsQueue)
{
	const sLONG listener = StartListener();
	ASSERT_GT(listener, 0);
	const EventRecordBytes key(3, 'a', 0, 0, 0x200);
	const EventRecordBytes click(1, 0, 40, 30, 0);
	const EventRecordBytes update(6, 0, 0, 0, 0);
	for (const auto& [record, process] : { std::pair{ &update, listener }, std::pair{ &key, sLONG(9999) }, std::pair{ &key, listener }, std::pair{ &click, listener } }) {
		ClassicParamBlock block{};
		block.handle = const_cast<uint8_t*>(record->fBytes);
		block.long1 = process;
		(void)PluginCallbackClassic(165, &block);
		EXPECT_EQ(block.error, 0);
	}
	ASSERT_TRUE(RunUntil([&] { return fTaken.size() >= 2; }));
	fScheduler->MainIdlePass(false, true);
	ASSERT_EQ(fTaken.size(), 2u);
	EXPECT_EQ(fTaken[0].fProcess, listener);
	EXPECT_TRUE(fTaken[0].fEvent.IsKey());
	EXPECT_EQ(fTaken[0].fEvent.fInput.fKey, uint32_t('a'));
	EXPECT_NE(fTaken[0].fEvent.fInput.fModifiers & kShiftKey, 0u);
	EXPECT_TRUE(fTaken[1].fEvent.IsMouseDown());
	EXPECT_EQ(fTaken[1].fEvent.fInput.fWhere, (VPoint{ 30, 40 }));
}

// 652 posts the record at pointer1 through the Unicode entry: a click to the process named, a
// key to the process owning the events when it is the one named; other kinds, processes there
// are not and a missing record post nothing.
TEST_F(PluginEventSelectors, EventsPostedThroughTheUnicodeEntryReachTheirProcess)
{
	const sLONG listener = StartListener();
	ASSERT_GT(listener, 0);
	EventOwnerProcess.store(listener);
	const EventRecordBytes key(3, 'z', 0, 0, 0);
	const EventRecordBytes click(1, 0, 12, 34, 0);
	const EventRecordBytes update(6, 0, 0, 0, 0);
	for (const auto& [record, process] : { std::pair{ &update, listener }, std::pair{ &click, sLONG(9999) }, std::pair{ &key, listener }, std::pair{ &click, listener }, std::pair{ static_cast<const EventRecordBytes*>(nullptr), listener } }) {
		UnicodeParamBlock block{};
		block.pointer1 = record ? const_cast<uint8_t*>(record->fBytes) : nullptr;
		block.classic.long1 = process;
		(void)PluginCallbackUnicode(652, &block);
		EXPECT_EQ(block.classic.error, 0);
	}
	ASSERT_TRUE(RunUntil([&] { return fTaken.size() >= 2; }));
	fScheduler->MainIdlePass(false, true);
	EventOwnerProcess.store(-1);
	ASSERT_EQ(fTaken.size(), 2u);
	EXPECT_EQ(fTaken[0].fProcess, listener);
	EXPECT_TRUE(fTaken[0].fEvent.IsKey());
	EXPECT_EQ(fTaken[0].fEvent.fInput.fKey, uint32_t('z'));
	EXPECT_TRUE(fTaken[1].fEvent.IsMouseDown());
	EXPECT_EQ(fTaken[1].fEvent.fInput.fWhere, (VPoint{ 34, 12 }));
}

// 567 names the process taking every mouse event, -1 for none.
TEST_F(PluginEventSelectors, TheMouseOwnerIsTheEventOwnerProcess)
{
	for (const sLONG owner : { sLONG(-1), sLONG(7) }) {
		EventOwnerProcess.store(owner);
		ClassicParamBlock block{};
		(void)PluginCallbackClassic(567, &block);
		EXPECT_EQ(block.long1, owner);
	}
	EventOwnerProcess.store(-1);
}

// 178 tells whether the toolbar window shows, with its height; 179 changes nothing; 719
// answers the main window (none in single-window mode) and -1 without a window manager.
TEST_F(PluginEventSelectors, ToolbarAndMainWindow)
{
	ClassicParamBlock block{};
	(void)PluginCallbackClassic(178, &block);
	EXPECT_EQ(block.long1, 0);
	VWindow* toolbar = NewWindow(1, VRect::FromSize(0, 0, 800, 48), kToolbarWindowKind);
	block = {};
	(void)PluginCallbackClassic(178, &block);
	EXPECT_EQ(block.long1, 1);
	EXPECT_EQ(block.long2, int32_t(toolbar->GetContentRect().GetHeight()));
	block = {};
	block.long1 = 2;
	(void)PluginCallbackClassic(179, &block);
	EXPECT_EQ(block.error, 0);
	EXPECT_TRUE(toolbar->IsVisible());

	block = {};
	(void)PluginCallbackClassic(719, &block);
	EXPECT_EQ(block.error, 0);
	EXPECT_EQ(block.long1, 0);
	VQzWindowManager::SetApplicationManager(nullptr);
	block = {};
	(void)PluginCallbackClassic(719, &block);
	EXPECT_EQ(block.error, -1);
	VQzWindowManager::SetApplicationManager(&fManager);
}

// 357 makes a cursor kind the application's (shown at once); the kinds that raise the feedback
// flag, and 134, have the next window made show that cursor over it, once. Values outside the
// table change nothing.
TEST_F(PluginEventSelectors, TheFeedbackFlagShowsTheCursorKindOverTheNextWindow)
{
	VWindowMgr& server = VWindowMgr::Get();
	const auto call = [](int32_t inSelector, int32_t inLong1) {
		ClassicParamBlock block{};
		block.long1 = inLong1;
		(void)PluginCallbackClassic(inSelector, &block);
		EXPECT_EQ(block.error, 0) << inSelector;
	};
	struct Case {
		int32_t fGiven;
		sLONG fKind;
		bool fFeedback;
	};
	const Case cases[] = { { 0, 0, false }, { 1, 1, false }, { 2, 2, true }, { 3, 4, false }, { 5, 4, false }, { 6, 5, false }, { 7, 3, false }, { 8, 7, true }, { 9, 8, false }, { 10, 6, false }, { 11, 9, false } };
	for (const Case& c : cases) {
		call(357, c.fGiven);
		EXPECT_EQ(fManager.GetCursorKind(), c.fKind) << c.fGiven;
		EXPECT_EQ(server.GetCursor(), c.fKind) << c.fGiven;
		EXPECT_EQ(fManager.GetFeedbackFlag(), c.fFeedback) << c.fGiven;
		server.SetCursor(1);
		(void)NewWindow(1, VRect::FromSize(10 * c.fGiven, 10, 200, 100));
		EXPECT_EQ(server.GetCursor(), c.fFeedback ? c.fKind : 1) << c.fGiven;
		EXPECT_FALSE(fManager.GetFeedbackFlag()) << c.fGiven;
	}
	for (int32_t outside : { -1, 12 }) {
		call(357, outside);
		EXPECT_EQ(fManager.GetCursorKind(), 9) << outside;
	}

	call(357, 3);
	call(134, 0);
	EXPECT_TRUE(fManager.GetFeedbackFlag());
	server.SetCursor(0);
	(void)NewWindow(1, VRect::FromSize(300, 10, 200, 100));
	EXPECT_EQ(server.GetCursor(), 4) << "the watch again over the new window";
	server.SetCursor(0);
	(void)NewWindow(1, VRect::FromSize(320, 10, 200, 100));
	EXPECT_EQ(server.GetCursor(), 0) << "once a raise";
}

// 147 takes the shell's window traps out and holds the drawing handed to other processes,
// the holds nesting; 148 puts the traps back and lets one hold go, never below none.
TEST_F(PluginEventSelectors, WindowTrapsComeOutAndGoBackInNestedPairs)
{
	ASSERT_TRUE(fScheduler->AreShellTrapsInstalled());
	struct Step {
		int32_t fSelector;
		ulmo::sLONG fHolds;
		bool fTrapsIn;
	};
	const Step steps[] = {
		{ 147, 1, false },
		{ 147, 2, false },
		{ 148, 1, true },
		{ 148, 0, true },
		{ 148, 0, true },
	};
	for (const Step& step : steps) {
		ClassicParamBlock block{};
		block.error = 7;
		(void)PluginCallbackClassic(step.fSelector, &block);
		EXPECT_EQ(block.error, 0) << step.fSelector;
		EXPECT_EQ(fScheduler->GetSwitchingSuspension(), step.fHolds) << step.fSelector;
		EXPECT_EQ(fScheduler->AreShellTrapsInstalled(), step.fTrapsIn) << step.fSelector;
	}
}

// 305 shows a tip over a rectangle of the front window: placed by default at its left edge,
// or at the point given with 'WHER'; the classic text is `text` with 'TIPS', else `name`.
TEST_F(PluginEventSelectors, ATipShowsOverTheFrontWindow)
{
	VWindow* window = NewWindow(1, VRect::FromSize(100, 100, 400, 300));
	const VRect& content = window->GetContentRect();
	MacRect rect{ 10, 20, 30, 120 };
	VToolTipsManager& tips = VToolTipsManager::Get();
	ClassicParamBlock block{};
	block.textHandle = &rect;
	block.long5 = 0x54495053;
	block.text[0] = 4;
	std::memcpy(block.text + 1, "Hint", 4);
	block.name[0] = 2;
	std::memcpy(block.name + 1, "No", 2);
	(void)PluginCallbackClassic(305, &block);
	ASSERT_TRUE(tips.IsTipShown());
	EXPECT_EQ(tips.GetTipText().ToUTF8(), "Hint");
	EXPECT_EQ(tips.GetTipWindow()->GetFrame().fLeft, content.fLeft + 20 - 3);
	EXPECT_EQ(tips.GetTipWindow()->GetParent(), window);

	block.long5 = 0;
	block.long2 = 0x57484552;
	block.long3 = 50;
	block.long4 = 60;
	(void)PluginCallbackClassic(305, &block);
	ASSERT_TRUE(tips.IsTipShown());
	EXPECT_EQ(tips.GetTipText().ToUTF8(), "No");
	EXPECT_EQ(tips.GetTipWindow()->GetFrame().fLeft, content.fLeft + 50);
	EXPECT_EQ(tips.GetTipWindow()->GetFrame().fTop, content.fTop + 60);

	UnicodeParamBlock unicode{};
	unicode.classic.textHandle = &rect;
	ASSERT_TRUE(FillInlineString(unicode.uniString, VString("Über")));
	(void)PluginCallbackUnicode(305, &unicode);
	EXPECT_EQ(tips.GetTipText().ToUTF8(), "Über");

	// 257 with 0: the open tip closes and none shows until 257 with 1; 256 tells which.
	for (int32_t enabled : { 0, 1 }) {
		ClassicParamBlock set{};
		set.long1 = enabled;
		(void)PluginCallbackClassic(257, &set);
		EXPECT_EQ(set.error, 0);
		ClassicParamBlock got{};
		got.long1 = -5;
		(void)PluginCallbackClassic(256, &got);
		EXPECT_EQ(got.long1, enabled);
		EXPECT_FALSE(tips.IsTipShown()) << enabled;
		(void)PluginCallbackUnicode(305, &unicode);
		EXPECT_EQ(tips.IsTipShown(), enabled != 0);
	}
	ReleaseInlineString(unicode.uniString);
	tips.CloseTip(0);
}

// 135 with -1 makes every form read its values again (the refresh counter moves); another
// number asks that process's forms for an outside call and moves nothing.
TEST(PluginFormSelectors, MinusOneRefreshesEveryForm)
{
	const uint32_t before = saisierec::GetRefreshCounter();
	ClassicParamBlock block{};
	block.long1 = 12345;
	(void)PluginCallbackClassic(135, &block);
	EXPECT_EQ(saisierec::GetRefreshCounter(), before);
	block.long1 = -1;
	(void)PluginCallbackClassic(135, &block);
	EXPECT_NE(saisierec::GetRefreshCounter(), before);
}
