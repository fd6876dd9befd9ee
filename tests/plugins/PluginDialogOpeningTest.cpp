// A plug-in opens a dialog on a headless desk through the Unicode entry: shown at once, or left
// hidden only when its block carries both the flag and the mark "6565", the first step showing
// it.

#include "../support/DialogProcessFixture.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"

#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace ulmo;

namespace {

using PluginDialogOpening = DialogProcessFixture;

constexpr int32_t kHiddenMark = 0x36353635; // "6565"

// 201 on "Ask2" with the flag byte and the long given: the dialog's number.
int32_t OpenAsk(uint8_t inFlag, int32_t inMark)
{
	QzUnicodeBlock block{};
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
			QzUnicodeBlock close{};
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
			QzUnicodeBlock step{};
			step.classic.long1 = number;
			(void)PluginCallbackUnicode(203, &step);
			cancelled = step.classic.byte1;
			QzUnicodeBlock close{};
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
			QzClassicBlock block{};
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
