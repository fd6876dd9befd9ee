// A plug-in opens a dialog on a headless desk through the Unicode entry: shown at once, or left
// hidden only when its block carries both the flag and the mark "6565", the first step showing
// it.

#include "../support/DialogProcessFixture.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using PluginDialogOpening = DialogProcessFixture;

constexpr int32_t kHiddenMark = 0x36353635; // "6565"

// 201 on "Ask2" with the flag byte and the long given: the dialog's number.
int32_t OpenAsk(uint8_t inFlag, int32_t inMark)
{
	UnicodeParamBlock block{};
	const char* form = "Ask2";
	for (size_t i = 0; form[i]; ++i)
		block.uniText1[i] = uint16_t(form[i]);
	block.classic.byte2 = inFlag;
	block.classic.long5 = inMark;
	(void)PluginCallbackUnicode(201, &block);
	EXPECT_EQ(block.classic.error, 0);
	return block.classic.long1;
}

} // namespace

TEST_F(PluginDialogOpening, TheHiddenFlagCountsOnlyUnderItsMark)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		struct Case {
			uint8_t fFlag;
			int32_t fMark;
			bool fShown;
		};
		const Case cases[] = { { 1, 0, true }, { 1, 0x36353634, true }, { 0, kHiddenMark, true }, { 1, kHiddenMark, false } };
		for (const Case& c : cases) {
			const int32_t number = OpenAsk(c.fFlag, c.fMark);
			DialQzRec* record = FindPluginDialog(number);
			ASSERT_TRUE(record && record->GetWindow()) << int(c.fFlag) << " " << c.fMark;
			EXPECT_EQ(record->GetWindow()->IsVisible(), c.fShown) << int(c.fFlag) << " " << c.fMark;
			UnicodeParamBlock close{};
			close.classic.long1 = number;
			(void)PluginCallbackUnicode(336, &close);
			EXPECT_EQ(close.classic.error, 0);
			EXPECT_EQ(FindPluginDialog(number), nullptr);
		}
	});
}

TEST_F(PluginDialogOpening, TheFirstStepShowsAHiddenDialog)
{
	int32_t number = 0;
	bool shownInStep = false;
	uint8_t cancelled = 0;
	RunInDialogTask(
		[&](VQzTask* inProcess) {
			VQzPluginContext plugin(1, inProcess->GetLanguageContext());
			number = OpenAsk(1, kHiddenMark);
			DialQzRec* record = FindPluginDialog(number);
			ASSERT_TRUE(record && record->GetWindow());
			EXPECT_FALSE(record->GetWindow()->IsVisible());
			UnicodeParamBlock step{};
			step.classic.long1 = number;
			(void)PluginCallbackUnicode(203, &step);
			cancelled = step.classic.byte1;
			UnicodeParamBlock close{};
			close.classic.long1 = number;
			(void)PluginCallbackUnicode(336, &close);
		},
		[&] {
			// While the step runs: once its window shows, its Cancel button is clicked.
			DialQzRec* record = number ? FindPluginDialog(number) : nullptr;
			VWindow* window = record ? record->GetWindow() : nullptr;
			if (!window || !window->IsVisible() || shownInStep)
				return;
			shownInStep = true;
			const VRect content = window->GetContentRect();
			const VPoint where{ content.fLeft + 250, content.fTop + 97 };
			VWindowMgr::Get().InjectMouseDown(where);
			VWindowMgr::Get().InjectMouseUp(where);
		});
	EXPECT_TRUE(shownInStep);
	EXPECT_EQ(cancelled, 1);
}

// 359 and 363 close the window and finish the dialog, whose number and variables stay until 336.
TEST_F(PluginDialogOpening, ClosingTheWindowKeepsTheDialogsNumber)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		for (int32_t selector : { 359, 363 }) {
			const int32_t number = OpenAsk(0, 0);
			DialQzRec* record = FindPluginDialog(number);
			ASSERT_TRUE(record && record->GetWindow()) << selector;
			const VRefPtr<VWindow> window(record->GetWindow());
			SetDialogVariableString(record, "vKept", VString("kept"));
			ClassicParamBlock block{};
			block.long1 = number;
			(void)PluginCallbackClassic(selector, &block);
			EXPECT_EQ(block.error, 0) << selector;
			EXPECT_EQ(FindPluginDialog(number), record) << selector;
			EXPECT_EQ(record->GetWindow(), nullptr) << selector;
			EXPECT_FALSE(VWindowMgr::Get().IsWindow(window.Get())) << selector;
			EXPECT_TRUE(record->IsFinished()) << selector;
			VString text;
			GetDialogVariableString(record, "vKept", text);
			EXPECT_EQ(text.ToUTF8(), "kept") << selector;
			block = {};
			block.long1 = number;
			(void)PluginCallbackClassic(336, &block);
			EXPECT_EQ(FindPluginDialog(number), nullptr) << selector;
		}
	});
}

// While the dialog's form runs, 222 reads an object's rectangle in the window and 244 has the
// rectangles of the objects a pattern designates redrawn there, nothing for a name that
// designates none.
TEST_F(PluginDialogOpening, ObjectRectanglesAreReadAndInvalidatedInTheWindow)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		const int32_t number = OpenAsk(0, 0);
		DialQzRec* record = FindPluginDialog(number);
		ASSERT_TRUE(record && record->GetWindow());
		VWindow* window = record->GetWindow();
		// Its form runs from the first step on; until then it has no objects.
		ASSERT_TRUE(record->StartRun());
		auto call = [number](int32_t inSelector, const char* inName, void* inAddress) {
			UnicodeParamBlock block{};
			block.classic.long1 = number;
			for (size_t i = 0; inName[i]; ++i)
				block.uniText2[i] = uint16_t(inName[i]);
			block.classic.textHandle = inAddress;
			(void)PluginCallbackUnicode(inSelector, &block);
			return block.classic.error;
		};
		int16_t rect[4] = { -1, -1, -1, -1 };
		EXPECT_EQ(call(222, "bOK", rect), 0);
		EXPECT_EQ(std::vector<int16_t>(rect, rect + 4), (std::vector<int16_t>{ 85, 300, 109, 380 }));
		EXPECT_EQ(call(222, "bNone", nullptr), 0) << "no address, nothing written";
		const VRect& content = window->GetContentRect();
		auto waiting = [window, &content](double inX, double inY) {
			VRegion region;
			GetWindowInvalidRegion(window, region);
			return region.Contains(VPoint{ content.fLeft + inX, content.fTop + inY });
		};
		ValidateWindowUpdate(window);
		EXPECT_EQ(call(244, "bNone@x", nullptr), 0);
		EXPECT_FALSE(waiting(340, 97));
		EXPECT_EQ(call(244, "b@", nullptr), 0);
		EXPECT_TRUE(waiting(340, 97)) << "bOK";
		EXPECT_TRUE(waiting(250, 97)) << "bCancel";
		EXPECT_FALSE(waiting(30, 20)) << "mess0 is no button";
		ClassicParamBlock close{};
		close.long1 = number;
		(void)PluginCallbackClassic(336, &close);
	});
}

// 262 gives the emulation record of the dialog's window (none once the window closed); 397 sizes
// the window's content and the running form follows it; a size of 0 leaves both.
TEST_F(PluginDialogOpening, TheDialogsWindowIsGivenAndResized)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		const int32_t number = OpenAsk(0, 0);
		DialQzRec* record = FindPluginDialog(number);
		ASSERT_TRUE(record && record->GetWindow());
		VWindow* window = record->GetWindow();
		ASSERT_TRUE(record->StartRun());
		saisierec* entry = GetRunningDialogEntry(record);
		ASSERT_TRUE(entry && entry->GetFormContext());

		ClassicParamBlock block{};
		block.long1 = number;
		(void)PluginCallbackClassic(262, &block);
		EXPECT_EQ(block.error, 0);
		ASSERT_NE(static_cast<void*>(block.handle), nullptr);
		EXPECT_EQ(static_cast<void*>(block.handle), GetMacWindowOfWindow(window));

		struct Size {
			int32_t fWidth;
			int32_t fHeight;
			double fShownWidth;
			double fShownHeight;
		};
		const Size sizes[] = { { 520, 310, 520, 310 }, { 0, 200, 520, 310 }, { 450, -1, 520, 310 }, { 470, 260, 470, 260 } };
		for (const Size& size : sizes) {
			block = ClassicParamBlock{};
			block.long1 = number;
			block.long2 = size.fWidth;
			block.long3 = size.fHeight;
			(void)PluginCallbackClassic(397, &block);
			EXPECT_EQ(block.error, 0);
			const VRect& content = window->GetContentRect();
			EXPECT_EQ(content.GetWidth(), size.fShownWidth) << size.fWidth;
			EXPECT_EQ(content.GetHeight(), size.fShownHeight) << size.fWidth;
			int32_t width = 0, height = 0;
			entry->GetFormContext()->GetWindowSize(width, height, true);
			EXPECT_EQ(width, int32_t(size.fShownWidth)) << size.fWidth;
			EXPECT_EQ(height, int32_t(size.fShownHeight)) << size.fWidth;
		}

		block = ClassicParamBlock{};
		block.long1 = number;
		(void)PluginCallbackClassic(359, &block);
		(void)PluginCallbackClassic(262, &block);
		EXPECT_EQ(static_cast<void*>(block.handle), nullptr);
		block.long2 = 300;
		block.long3 = 200;
		(void)PluginCallbackClassic(397, &block);
		EXPECT_EQ(block.error, 0) << "no window, nothing sized";
		(void)PluginCallbackClassic(336, &block);
	});
}

// 261 leads from a dialog's window back to the dialog's number; 448 lets the window go, open,
// and 380 closes it then, but no window a dialog still holds.
TEST_F(PluginDialogOpening, ADetachedWindowStaysUntilClosed)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		const int32_t number = OpenAsk(0, 0);
		DialQzRec* record = FindPluginDialog(number);
		ASSERT_TRUE(record && record->GetWindow());
		const VRefPtr<VWindow> window(record->GetWindow());
		WindowRecord* macWindow = GetMacWindowOfWindow(window.Get());
		ASSERT_NE(macWindow, nullptr);
		const auto call = [](int32_t inSelector, int32_t inDialog, void* inHandle) {
			ClassicParamBlock block{};
			block.long1 = inDialog;
			block.handle = inHandle;
			(void)PluginCallbackClassic(inSelector, &block);
			EXPECT_EQ(block.error, 0) << inSelector;
			return block.long1;
		};
		EXPECT_EQ(call(261, -5, macWindow), number);
		EXPECT_EQ(call(261, -5, nullptr), 0);
		(void)call(380, 0, macWindow);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(window.Get())) << "the dialog still holds it";

		(void)call(448, number, nullptr);
		EXPECT_EQ(record->GetWindow(), nullptr);
		EXPECT_TRUE(record->IsFinished());
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(window.Get()));
		EXPECT_EQ(call(261, -5, macWindow), 0) << "no dialog holds it now";

		(void)call(380, 0, macWindow);
		EXPECT_FALSE(VWindowMgr::Get().IsWindow(window.Get()));
		EXPECT_EQ(FindPluginDialog(number), record);
		(void)call(336, number, nullptr);
		EXPECT_EQ(FindPluginDialog(number), nullptr);
	});
}

// 381 and 385 hand a plug-in's event records to the dialog's form: a click on OK (down through
// 381, up through 385) activates it and ends the dialog accepted, one on Cancel ends another
// cancelled; no record is the form's idle pass, taken, activating nothing.
TEST_F(PluginDialogOpening, EventRecordsGoToTheDialogsForm)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		const auto send = [](int32_t inSelector, int32_t inDialog, uint16_t inWhat, const VPoint& inWhere) {
			uint8_t record[16] = {};
			const int16_t v = int16_t(inWhere.fY), h = int16_t(inWhere.fX);
			std::memcpy(record, &inWhat, 2);
			std::memcpy(record + 10, &v, 2);
			std::memcpy(record + 12, &h, 2);
			ClassicParamBlock block{};
			block.long1 = inDialog;
			block.textHandle = inWhat ? record : nullptr;
			block.long5 = -5;
			block.short1 = -5;
			(void)PluginCallbackClassic(inSelector, &block);
			EXPECT_EQ(block.error, 0) << inSelector;
			return block;
		};
		struct Case {
			double fX; // the button's centre in the window's content
			const char* fName;
			uint8_t fCancelled;
		};
		for (const Case& c : { Case{ 340, "bOK", 0 }, Case{ 250, "bCancel", 1 } }) {
			const int32_t number = OpenAsk(0, 0);
			DialQzRec* record = FindPluginDialog(number);
			ASSERT_TRUE(record && record->GetWindow());
			ASSERT_TRUE(record->StartRun());
			const VRect& content = record->GetWindow()->GetContentRect();
			const VPoint where{ content.fLeft + c.fX, content.fTop + 97 };

			ClassicParamBlock idle = send(385, number, 0, where);
			EXPECT_EQ(idle.long5, 1) << "the idle pass is taken";
			EXPECT_EQ(idle.short1, 0);
			EXPECT_EQ(idle.name[0], 0);
			EXPECT_EQ(idle.byte1, 0);

			const ClassicParamBlock down = send(381, number, 1, where);
			EXPECT_EQ(down.byte2, 1) << c.fName;
			EXPECT_EQ(down.byte1, 0) << c.fName;
			const ClassicParamBlock up = send(385, number, 2, where);
			EXPECT_EQ(up.long5, 1) << c.fName;
			EXPECT_EQ(std::string(reinterpret_cast<const char*>(up.name) + 1, up.name[0]), c.fName);
			EXPECT_EQ(up.short1, 1) << c.fName;
			EXPECT_EQ(up.byte1, 1) << c.fName << " ended";
			EXPECT_EQ(up.byte2, c.fCancelled) << c.fName;

			ClassicParamBlock close{};
			close.long1 = number;
			(void)PluginCallbackClassic(336, &close);
		}
	});
}

// 360 hands an event record to the dialog whose window it targets, as the process's loop does
// (here to the handler its registration gave): a click there reaches it with its point; no
// record, or a point on no dialog's window, reaches nothing.
TEST_F(PluginDialogOpening, AnEventRecordGoesToTheDialogItTargets)
{
	RunInDialogProcess([](VDBLanguageContext* inContext) {
		VQzPluginContext plugin(1, inContext);
		const int32_t number = OpenAsk(0, 0);
		DialQzRec* record = FindPluginDialog(number);
		ASSERT_TRUE(record && record->GetWindow());
		ASSERT_TRUE(record->StartRun());
		std::vector<std::pair<int16_t, VPoint>> seen;
		RegisterDialogRecord(record, [&seen](DialQzRec*, const VQzEvent* inEvent) {
			if (inEvent)
				seen.emplace_back(inEvent->fCode, inEvent->fInput.fWhere);
			return inEvent != nullptr;
		});
		const VRect& content = record->GetWindow()->GetContentRect();
		const auto send = [](bool inWithRecord, uint16_t inWhat, const VPoint& inWhere) {
			uint8_t event[16] = {};
			const int16_t v = int16_t(inWhere.fY), h = int16_t(inWhere.fX);
			std::memcpy(event, &inWhat, 2);
			std::memcpy(event + 10, &v, 2);
			std::memcpy(event + 12, &h, 2);
			ClassicParamBlock block{};
			block.handle = inWithRecord ? event : nullptr;
			block.long2 = -5;
			(void)PluginCallbackClassic(360, &block);
			EXPECT_EQ(block.error, 0);
			return block.long2;
		};
		const VPoint onOK{ content.fLeft + 340, content.fTop + 97 };
		EXPECT_EQ(send(false, 1, onOK), 0);
		EXPECT_EQ(send(true, 1, VPoint{ content.fRight + 500, content.fBottom + 500 }), 0);
		EXPECT_EQ(send(true, 1, onOK), 1);
		EXPECT_EQ(send(true, 2, onOK), 1);
		ASSERT_EQ(seen.size(), 2u);
		EXPECT_EQ(seen[0].first, kMouseDownCode);
		EXPECT_EQ(seen[1].first, kMouseUpCode);
		// The record's point is whole pixels.
		EXPECT_EQ(seen[1].second.fX, double(int16_t(onOK.fX)));
		EXPECT_EQ(seen[1].second.fY, double(int16_t(onOK.fY)));
		UnregisterDialogRecord(record);
		ClassicParamBlock close{};
		close.long1 = number;
		(void)PluginCallbackClassic(336, &close);
	});
}
