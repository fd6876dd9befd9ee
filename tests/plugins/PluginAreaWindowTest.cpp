// A plug-in's area window on a headless desk (67): a visible window of the calling process at
// the rectangle given, titled, holding one area of the command named, whose reference comes
// back; nothing for an empty rectangle.

#include "../support/DialogProcessFixture.h"

#include "plugins/entry/PluginEntry.h"

#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using PluginAreaWindow = DialogProcessFixture;

// 67 with the rectangle (top, left, bottom, right), the title and the command.
QzUnicodeBlock OpenAreaWindow(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight, const char* inTitle, const char* inCommand)
{
	QzUnicodeBlock block{};
	const int16_t rect[4] = { inTop, inLeft, inBottom, inRight };
	std::memcpy(&block.classic.long1, rect, 4);
	std::memcpy(&block.classic.long2, rect + 2, 4);
	for (size_t i = 0; inTitle[i]; ++i)
		block.uniText1[i] = uint16_t(inTitle[i]);
	for (size_t i = 0; inCommand[i]; ++i)
		block.uniText2[i] = uint16_t(inCommand[i]);
	block.classic.handle = reinterpret_cast<void*>(intptr_t(-7));
	(void)PluginCallbackUnicode(67, &block);
	return block;
}

std::vector<VWindow*> WindowsTitled(const char* inTitle)
{
	std::vector<VWindow*> found;
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (window->GetTitle().ToUTF8() == inTitle)
			found.push_back(window);
	return found;
}

} // namespace

TEST_F(PluginAreaWindow, AWindowHoldsOneAreaOfTheCommand)
{
	RunInDialogTask([](VQzTask* inProcess) {
		VQzPluginContext plugin(1, inProcess->GetLanguageContext());
		const QzUnicodeBlock block = OpenAreaWindow(40, 30, 140, 230, "Tool", "%Some_Area");
		EXPECT_EQ(block.classic.error, 0);
		const auto reference = int32_t(reinterpret_cast<intptr_t>(block.classic.handle));
		EXPECT_GT(reference, 0);
		const std::vector<VWindow*> windows = WindowsTitled("Tool");
		ASSERT_EQ(windows.size(), 1u);
		VWindow* window = windows[0];
		EXPECT_TRUE(window->IsVisible());
		EXPECT_EQ(window->GetContentRect().GetWidth(), 200);
		EXPECT_EQ(window->GetContentRect().GetHeight(), 100);
		EXPECT_EQ(window->GetContentRect().fLeft, 30);
		EXPECT_EQ(window->GetContentRect().fTop, 40);
		// The area is the calling process's: its flag is set through the reference.
		QzClassicBlock flag{};
		flag.handle = block.classic.handle;
		flag.byte1 = 1;
		(void)PluginCallbackClassic(597, &flag);
		EXPECT_EQ(flag.error, 0);
		// An empty rectangle opens nothing and answers 0.
		const QzUnicodeBlock none = OpenAreaWindow(40, 30, 40, 230, "Empty", "%Some_Area");
		const void* handle = none.classic.handle; // the block is packed: read by value
		EXPECT_EQ(handle, nullptr);
		EXPECT_TRUE(WindowsTitled("Empty").empty());
	});
	EXPECT_TRUE(WindowsTitled("Tool").empty()) << "the process's windows close with it";
}
