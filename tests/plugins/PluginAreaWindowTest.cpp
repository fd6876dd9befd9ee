// Plug-in area windows on a headless desk: 67 and 309 open a visible window of the calling
// process at the rectangle given, titled, holding one area of the command named; the Tools
// menu's plug-in commands open one each, cascaded; nothing for a name or number no plug-in has.

#include "../support/DialogProcessFixture.h"

#include "app/usermode/UserMode.h"
#include "forms/dialogs/PluginAreaWindow.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "plugins/entry/PluginEntry.h"
#include "resources/VResourceChain.h"
#include "runtime/ServiceSlot.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/WindowLayer.h"
#include "values/LanguageValue.h"

#include "platform/emulation/MacResources.h"
#include "platform/panes/VWindow.h"

#include "support/PascalText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Two area commands by name: "%Some_Area" (3) and the Tools menu's "_Tool" (7).
class AreaCommands final : public IPluginHost {
public:
	int32_t CountPluginCommands() override { return 7; }
	int32_t FindPluginCommandByName(const VString& inName) override
	{
		if (inName.EqualToString(VString("%Some_Area"), false))
			return 3;
		return inName.EqualToString(VString("_Tool"), false) ? 7 : 0;
	}
	int32_t GetFirstCommandOfPlugin(int32_t) override { return 1; }
	bool GetPluginName(int32_t, VString&) override { return false; }
	bool GetPluginCommand(int32_t inCommand, VString& outName, PluginCommandDeclaration& outDeclaration) override
	{
		if (inCommand != 3 && inCommand != 7)
			return false;
		outName = VString(inCommand == 3 ? "%Some_Area" : "_Tool");
		outDeclaration = PluginCommandDeclaration{};
		outDeclaration.fPluginNumber = 1;
		outDeclaration.fIndex = inCommand;
		return true;
	}
	void CallPluginCommandEntry(int32_t, QzPluginPlace**, int32_t, QzPluginPlace*, const QzPluginHostCalls*) override {}
	bool GetPluginOfCommand(int32_t inCommand, PluginOfCommand& outPlugin) override
	{
		if (inCommand != 3 && inCommand != 7)
			return false;
		outPlugin.fPluginNumber = 1;
		outPlugin.fResourceFile = fChain ? fChain->GetLastFile() : -1;
		outPlugin.fWindowResourceId = 9;
		outPlugin.fResources = fChain.Get();
		return true;
	}
	VRefPtr<VResourceChain> fChain; // the plug-in's resource files, none at first
};

class PluginAreaWindow : public DialogProcessFixture {
protected:
	AreaCommands fHost;
	StServiceInstaller<IPluginHost> fInstalled{ PluginHostSlot(), &fHost };
};

// 67 with the rectangle (top, left, bottom, right), the title and the command.
UnicodeParamBlock OpenAreaWindow(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight, const char* inTitle, const char* inCommand)
{
	UnicodeParamBlock block{};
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

// Through the classic entry: the Pascal title and command name of the classic block.
TEST_F(PluginAreaWindow, AClassicPluginOpensOne)
{
	RunInDialogTask([](VQzTask* inProcess) {
		VQzPluginContext plugin(1, inProcess->GetLanguageContext());
		ClassicParamBlock block{};
		const int16_t rect[4] = { 50, 20, 110, 180 };
		std::memcpy(&block.long1, rect, 4);
		std::memcpy(&block.long2, rect + 2, 4);
		block.text[0] = 7;
		std::memcpy(block.text + 1, "Classic", 7);
		block.name[0] = 10;
		std::memcpy(block.name + 1, "%Some_Area", 10);
		(void)PluginCallbackClassic(67, &block);
		EXPECT_EQ(block.error, 0);
		EXPECT_GT(int32_t(reinterpret_cast<intptr_t>(block.handle)), 0);
		const std::vector<VWindow*> windows = WindowsTitled("Classic");
		ASSERT_EQ(windows.size(), 1u);
		EXPECT_EQ(windows[0]->GetContentRect().GetWidth(), 160);
		EXPECT_EQ(windows[0]->GetContentRect().GetHeight(), 60);
	});
}

TEST_F(PluginAreaWindow, AWindowHoldsOneAreaOfTheCommand)
{
	RunInDialogTask([](VQzTask* inProcess) {
		VQzPluginContext plugin(1, inProcess->GetLanguageContext());
		const UnicodeParamBlock block = OpenAreaWindow(40, 30, 140, 230, "Tool", "%Some_Area");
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
		ClassicParamBlock flag{};
		flag.handle = block.classic.handle;
		flag.byte1 = 1;
		(void)PluginCallbackClassic(597, &flag);
		EXPECT_EQ(flag.error, 0);
		// 715: {0, 0, height, width} of the window's content.
		int16_t size[4] = { 7, 7, 7, 7 };
		ClassicParamBlock measure{};
		measure.handle = block.classic.handle;
		measure.textHandle = size;
		(void)PluginCallbackClassic(715, &measure);
		EXPECT_EQ(std::vector<int16_t>(size, size + 4), (std::vector<int16_t>{ 0, 0, 100, 200 }));
		// An empty rectangle opens nothing and answers 0.
		const UnicodeParamBlock none = OpenAreaWindow(40, 30, 40, 230, "Empty", "%Some_Area");
		const void* handle = none.classic.handle; // the block is packed: read by value
		EXPECT_EQ(handle, nullptr);
		EXPECT_TRUE(WindowsTitled("Empty").empty());
	});
	EXPECT_TRUE(WindowsTitled("Tool").empty()) << "the process's windows close with it";
}

// 309 from a method: the window's reference; an empty name, an unknown name or an empty
// rectangle give 0 and no window.
TEST_F(PluginAreaWindow, TheLanguageOpensOneByTheAreasName)
{
	RunInDialogTask([](VQzTask* inProcess) {
		VDBLanguageContext* context = inProcess->GetLanguageContext();
		const auto open = [&](const char* inCall) {
			MemHandle tokens = ParseFormulaText(nullptr, VString(inCall), context->GetDatabase(), false, 0);
			EXPECT_TRUE(tokens) << inCall;
			LanguageValue result{};
			result.fKind = lkUndefined;
			if (tokens)
				(void)ExecuteFormulaInContextQuietly(context, nullptr, nullptr, tokens, result);
			DisposeMemHandle(tokens);
			return sLONG(result.fKind == lkUndefined ? -1 : GetLanguageValueAsLong(result));
		};
		const sLONG reference = open("plugin_area_window_open(50;60;250;160;8;\"Area\";\"%Some_Area\")");
		EXPECT_GT(reference, 0);
		const std::vector<VWindow*> windows = WindowsTitled("Area");
		ASSERT_EQ(windows.size(), 1u);
		EXPECT_EQ(GetWindowReference(windows[0]), reference);
		const VRect content = windows[0]->GetContentRect();
		EXPECT_EQ(content.fLeft, 50);
		EXPECT_EQ(content.fTop, 60);
		EXPECT_EQ(content.GetWidth(), 200);
		EXPECT_EQ(content.GetHeight(), 100);
		EXPECT_TRUE(windows[0]->IsVisible());
		EXPECT_EQ(open("plugin_area_window_open(50;60;250;160;8;\"None\";\"\")"), 0);
		EXPECT_EQ(open("plugin_area_window_open(50;60;250;160;8;\"Unknown\";\"%No_Area\")"), 0);
		EXPECT_EQ(open("plugin_area_window_open(50;60;50;160;8;\"Flat\";\"%Some_Area\")"), 0);
		for (const char* title : { "None", "Unknown", "Flat" })
			EXPECT_TRUE(WindowsTitled(title).empty()) << title;
	});
}

// The Tools menu's command: 350 by 220 at (10, 10), the next one 20 further down and right,
// each titled with its number, its area naming the command; a window that would pass the
// working area's right edge goes to it; a number no plug-in has opens nothing.
TEST_F(PluginAreaWindow, ToolsCommandsCascadeTheirWindows)
{
	RunInDialogTask([](VQzTask*) {
		VString untitled;
		(void)GetListStringOrId(163, 2, untitled);
		const auto opened = [&](int inNumber) {
			VString title = untitled;
			title.AppendLong(inNumber);
			return WindowsTitled(title.ToUTF8().c_str());
		};
		const size_t before = VWindowMgr::Get().GetWindows().size();
		OpenPluginWindowCommand(12);
		EXPECT_EQ(VWindowMgr::Get().GetWindows().size(), before) << "no plug-in has command 12";
		OpenPluginWindowCommand(7);
		std::vector<VWindow*> first = opened(1);
		ASSERT_EQ(first.size(), 1u);
		const VRect firstContent = first[0]->GetContentRect();
		EXPECT_EQ(firstContent.GetWidth(), 350);
		EXPECT_EQ(firstContent.GetHeight(), 220);
		OpenPluginWindowCommand(7);
		std::vector<VWindow*> second = opened(2);
		ASSERT_EQ(second.size(), 1u);
		EXPECT_EQ(second[0]->GetContentRect().fLeft - firstContent.fLeft, 20);
		EXPECT_EQ(second[0]->GetContentRect().fTop - firstContent.fTop, 20);
		// On a screen 380 wide the third would pass the right edge at 50 + 350.
		VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 380, 1024) });
		OpenPluginWindowCommand(7);
		std::vector<VWindow*> third = opened(3);
		ASSERT_EQ(third.size(), 1u);
		VRect frame = third[0]->GetFrame();
		EXPECT_LE(frame.fRight, 380);
		EXPECT_GE(frame.fRight, 370) << "placed at the working area's right edge";
		VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
	});
}

// A Tools window takes its size from the plug-in's 'WNDX' resource of its window resource id
// (width, then height); one of another id, a size of 0, or none keeps 350 x 220.
TEST_F(PluginAreaWindow, ToolsWindowsTakeTheSizeOfThePluginsWindowResource)
{
	qztest::TempFolder folder{ "qz-plugin-wndx" };
	const struct {
		const char* fCase;
		std::vector<uBYTE> fWNDX; // empty: none
		int16_t fId;
		double fWidth, fHeight;
	} kCases[] = {
		{ "its window resource", { 0x01, 0x2C, 0x00, 0x96 }, 9, 300, 150 },
		{ "one of another id", { 0x01, 0x2C, 0x00, 0x96 }, 10, 350, 220 },
		{ "a size of 0", { 0x00, 0x00, 0x00, 0x96 }, 9, 350, 220 },
		{ "none", {}, 9, 350, 220 },
	};
	int number = 0;
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		const std::string path = folder.Path(std::string("tool") + std::to_string(++number) + ".rsrc");
		CreateResFile(qztest::Pascal(path));
		const ResFileRefNum file = OpenResFile(qztest::Pascal(path));
		ASSERT_NE(file, -1);
		if (!test.fWNDX.empty()) {
			Handle data = NewHandle(Size(test.fWNDX.size()));
			std::memcpy(*data, test.fWNDX.data(), test.fWNDX.size());
			AddResource(data, MakeOsType("WNDX"), test.fId, nullptr);
			UpdateResFile(file);
		}
		fHost.fChain = VRefPtr<VResourceChain>(new VResourceChain(), false);
		fHost.fChain->AddResFile(file, true);
		RunInDialogTask([&](VQzTask*) {
			const std::vector<VWindow*> before = VWindowMgr::Get().GetWindows();
			OpenPluginWindowCommand(7);
			std::vector<VWindow*> opened;
			for (VWindow* window : VWindowMgr::Get().GetWindows())
				if (std::find(before.begin(), before.end(), window) == before.end())
					opened.push_back(window);
			ASSERT_EQ(opened.size(), 1u);
			EXPECT_EQ(opened[0]->GetContentRect().GetWidth(), test.fWidth);
			EXPECT_EQ(opened[0]->GetContentRect().GetHeight(), test.fHeight);
		});
		fHost.fChain = VRefPtr<VResourceChain>();
	}
}
