// Process selectors a plug-in calls from a language process: its progress messages shown or
// not (57).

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
