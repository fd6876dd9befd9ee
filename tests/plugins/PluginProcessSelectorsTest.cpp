// Process selectors a plug-in calls from a language process: its progress messages shown or
// not (57), whether it prints (550).

#include "../support/DialogProcessFixture.h"

#include "plugins/entry/PluginEntry.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using PluginProcessSelectors = DialogProcessFixture;

} // namespace

TEST_F(PluginProcessSelectors, MessagesAreOffOnlyForZero)
{
	RunInDialogTask([](VQzTask* inProcess) {
		VQzPluginContext plugin(1, inProcess->GetLanguageContext());
		for (const auto& [shown, off] : { std::pair{ 0, 1 }, std::pair{ 1, 0 }, std::pair{ -1, 0 }, std::pair{ 0, 1 }, std::pair{ 7, 0 } }) {
			ClassicParamBlock block{};
			block.long1 = shown;
			(void)PluginCallbackClassic(57, &block);
			EXPECT_EQ(block.error, 0) << shown;
			EXPECT_EQ(inProcess->GetMessagesOff(), off) << shown;
		}
	});
}

// 550 answers 1 while the calling process prints with a form, 0 otherwise.
TEST_F(PluginProcessSelectors, PrintingIsTheCallersOwnState)
{
	RunInDialogTask([](VQzTask* inProcess) {
		for (const bool printing : { false, true, false }) {
			inProcess->SetPrintingInProgress(printing);
			ClassicParamBlock block{};
			block.long1 = 7;
			(void)PluginCallbackClassic(550, &block);
			EXPECT_EQ(block.long1, printing ? 1 : 0);
		}
	});
}
