// The caller's running form as a plug-in reaches it: the refresh of the editing actions' states
// (307), which the form hands to its buttons and the application's commands, and its objects
// drawn again by name or field (511, 512) or whole after an area's update (65); and the
// application's short stored texts by number (505).

#include "../app/MethodDatabase.h"
#include "../forms/descriptions/JSONFormTestSupport.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/VPluginAreas.h"

#include "app/ProgramEntry.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/entry/StandardCommandStates.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormWindowHost.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VServiceSlot.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

const char* const kEditForm = R"({"pages": [{"objects": {}}, {"objects": {
	"e": {"type": "input", "left": 10, "top": 10, "width": 150, "height": 20},
	"copyB": {"type": "button", "text": "Copy", "action": "copy", "focusable": false, "left": 200, "top": 10, "width": 60, "height": 20},
	"undoB": {"type": "button", "text": "Undo", "action": "undo", "focusable": false, "left": 200, "top": 40, "width": 60, "height": 20},
	"pa": {"type": "plugin", "pluginAreaKind": "%Some_Area", "left": 10, "top": 100, "width": 50, "height": 50}}}]})";

// The area's plug-in: at an update it asks (65) for the whole window to be drawn again when
// told to.
struct RedrawingAreas : VNoFormPluginAreas {
	bool fAskFullRedraw = false;
	int16_t fError = 1;
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		if (ioEvent.fWhat == VFormObject_Plugin::kUpdate && fAskFullRedraw) {
			StPluginAreaCall running(ioArea, ioEvent.fDrawing, nullptr, &ioEvent);
			ClassicParamBlock block{};
			(void)PluginCallbackClassic(65, &block);
			fError = block.error;
		}
		return true;
	}
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

class NoActionsApplication : public IQzApplicationActions {
public:
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const VString&) override { return false; }
	void UpdateActionStates(VQzActionUIStateCollection&) override {}
	IQzActionHandler* GetParentActionHandler() override { return nullptr; }
	OsType GetMenuItemCommand(sLONG) override { return 0; }
};

// Two plug-in commands.
class TwoCommands final : public IPluginHost {
public:
	int32_t CountPluginCommands() override { return 2; }
	int32_t FindPluginCommandByName(const VString&) override { return 0; }
	int32_t GetFirstCommandOfPlugin(int32_t) override { return 1; }
	bool GetPluginName(int32_t, VString&) override { return false; }
	bool GetPluginCommand(int32_t, VString&, PluginCommandDeclaration&) override { return false; }
	void CallPluginCommandEntry(int32_t, QzPluginPlace**, int32_t, QzPluginPlace*, const QzPluginHostCalls*) override {}
};

// The application's commands as the menus keep them.
class CommandStates final : public IStandardCommandStates {
public:
	bool IsCommandEnabled(uint32_t inCode) override { return fEnabled[inCode]; }
	void SetCommandEnabled(uint32_t inCode, bool inEnable) override { fEnabled[inCode] = inEnable; }
	std::map<uint32_t, bool> fEnabled;
};

// The running form of every language context.
class ActionFormEntry final : public VNoFrameEntryContexts {
public:
	saisierec* fEntry = nullptr;
	saisierec* GetEntryContext(VDBLanguageContext*) override { return fEntry; }
};

// A form running in the active window of process 6, its methods' context a test database's,
// the calls made as plug-in 1's.
class PluginActionStatesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fPlugin = std::make_unique<VQzPluginContext>(1, fHost.GetTestContext());
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VQzWindowManager::SetApplicationManager(&fWindows);
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kEditForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fWindow = VWindowMgr::Get().NewWindow({ 100, 80, 500, 400 }, { 100, 100, 500, 400 }, kDocumentWindowLayer, nullptr);
		ASSERT_TRUE(fWindow);
		CreateWindowState(fWindow, 6, 1);
		VWindowMgr::Get().ShowWindow(fWindow, true);
		(void)ActivateWindow(fWindow, false);
		fWindowHost = std::make_unique<VFormWindowHost>(fEntry, fWindow);
		VWindowMgr::Get().SetEventSink(fWindowHost.get());
		fEntry.StartEntry();
		fEntries.fEntry = &fEntry;
	}
	void TearDown() override
	{
		fWindowHost.reset();
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
		VI_Manager::Destroy();
		fPlugin.reset();
		fHost.StopBeingHost();
	}
	VFormObject_Control* Control(const char* inName) { return dynamic_cast<VFormObject_Control*>(fContext.FindReferencedFormObject(VString(inName))); }
	void ClickOn(const char* inName)
	{
		const MacRect rect = fContext.FindReferencedFormObject(VString(inName))->GetRect();
		const VPoint where{ 100 + (rect.fLeft + rect.fRight) / 2.0, 100 + (rect.fTop + rect.fBottom) / 2.0 };
		VWindowMgr::Get().InjectMouseDown(where);
		VWindowMgr::Get().InjectMouseUp(where);
	}
	static int16_t Refresh(int32_t inCommand)
	{
		ClassicParamBlock block{};
		block.long1 = inCommand;
		(void)PluginCallbackClassic(307, &block);
		return block.error;
	}

	MethodDatabase fHost;
	std::unique_ptr<VQzPluginContext> fPlugin;
	NoActionsApplication fApplication;
	VQzActionManager fManager{ &fApplication };
	VQzWindowManager fWindows;
	TwoCommands fCommands;
	StServiceInstaller<IPluginHost> fCommandsInstalled{ PluginHostSlot(), &fCommands };
	CommandStates fStates;
	StServiceInstaller<IStandardCommandStates> fStatesInstalled{ StandardCommandStatesSlot(), &fStates };
	ActionFormEntry fEntries;
	StServiceInstaller<IFrameEntryContexts> fEntriesInstalled{ FrameEntryContextsSlot(), &fEntries };
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
	std::unique_ptr<VFormWindowHost> fWindowHost;
};

} // namespace

// A selection made where no user action refreshed the states: 307 has the form answer them,
// its copy button follows, and the application's Copy command with it; a number no plug-in
// command has changes nothing.
TEST_F(PluginActionStatesTest, TheEditingActionsFollowTheFormForAPluginCommand)
{
	ClickOn("e");
	for (char c : std::string("ab"))
		VWindowMgr::Get().InjectKey(uint32_t(c));
	fEntry.RefreshActionStates();
	ASSERT_FALSE(Control("copyB")->IsEnabled()) << "nothing selected";
	ASSERT_TRUE(Control("undoB")->IsEnabled()) << "the typing can be undone";
	Control("e")->SelectRange(1, 3);
	const uint32_t copy = StandardActionCommandCode(VString("copy"));
	ASSERT_NE(copy, 0u);
	fStates.fEnabled.clear();

	for (int32_t unknown : { 0, 3, -1 }) {
		EXPECT_EQ(Refresh(unknown), -1) << unknown;
		EXPECT_FALSE(Control("copyB")->IsEnabled()) << unknown;
		EXPECT_TRUE(fStates.fEnabled.empty()) << unknown;
	}
	EXPECT_EQ(Refresh(2), 0);
	EXPECT_TRUE(Control("copyB")->IsEnabled());
	EXPECT_TRUE(Control("undoB")->IsEnabled());
	EXPECT_TRUE(fStates.fEnabled[copy]) << "the application's Copy command";
	EXPECT_TRUE(fStates.fEnabled.count(StandardActionCommandCode(VString("redo")))) << "every one of the eight is handed on";

}

// 511 draws again the objects whose names match, and only them; 512 those showing the field
// (none here: the form shows only variables).
TEST_F(PluginActionStatesTest, TheObjectsNamedAreDrawnAgain)
{
	const auto redraw = [](int32_t inSelector, const char* inName, int16_t inTable, int16_t inField) {
		ClassicParamBlock block{};
		block.text[0] = uint8_t(std::strlen(inName));
		std::memcpy(block.text + 1, inName, block.text[0]);
		block.tableNumber = inTable;
		block.fieldNumber = inField;
		(void)PluginCallbackClassic(inSelector, &block);
		return block.error;
	};
	const auto centre = [this](const char* inName) {
		const MacRect rect = fContext.FindReferencedFormObject(VString(inName))->GetRect();
		return VPoint{ (rect.fLeft + rect.fRight) / 2.0, (rect.fTop + rect.fBottom) / 2.0 };
	};
	fEntry.ClearRedraw();
	fWindow->ValidateAll();
	EXPECT_EQ(redraw(512, "", 1, 1), 0);
	EXPECT_TRUE(fWindow->GetInvalidRegion().IsEmpty());
	EXPECT_EQ(redraw(511, "copy@", 0, 0), 0);
	EXPECT_TRUE(fWindow->GetInvalidRegion().Contains(centre("copyB")));
	EXPECT_FALSE(fWindow->GetInvalidRegion().Contains(centre("undoB")));
	EXPECT_FALSE(fWindow->GetInvalidRegion().Contains(centre("e")));
	EXPECT_FALSE(fEntry.NeedsRedraw()) << "not the whole form";
}

// 65 during an area's update: once the update is drawn, the whole window waits to be drawn
// again; without it, or outside an update, nothing waits.
TEST_F(PluginActionStatesTest, AnAreaAsksForTheWholeWindowDuringItsUpdate)
{
	RedrawingAreas areas;
	StServiceInstaller<IFormPluginAreas> installed(FormPluginAreasSlot(), &areas);
	for (bool ask : { false, true }) {
		areas.fAskFullRedraw = ask;
		fWindowHost->Redraw(true);
		EXPECT_EQ(fWindow->GetInvalidRegion().IsEmpty(), !ask) << ask;
		fWindow->ValidateAll();
	}
	EXPECT_EQ(areas.fError, 0);
	ClassicParamBlock block{};
	(void)PluginCallbackClassic(65, &block);
	areas.fAskFullRedraw = false;
	fWindowHost->Redraw(true);
	EXPECT_TRUE(fWindow->GetInvalidRegion().IsEmpty()) << "65 outside an update";
}

// 505: items 1 to 46 of the application's short texts as Pascal Mac text, 47 the calling
// process's name (none here), -1 with the text left for any other number.
TEST(PluginStoredTexts, ByNumberOneToFortySeven)
{
	ASSERT_TRUE(StartRuntime());
	struct Case {
		int32_t fNumber;
		int16_t fError;
		std::string fText;
	};
	const Case cases[] = {
		{ 1, 0, "OK" },
		{ 6, 0, "Don't Save" },
		{ 46, 0, "Plug-in" },
		{ 47, 0, "" },
		{ 0, -1, "left" },
		{ 48, -1, "left" },
		{ -5, -1, "left" },
	};
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.long1 = c.fNumber;
		block.text[0] = 4;
		std::memcpy(block.text + 1, "left", 4);
		(void)PluginCallbackClassic(505, &block);
		EXPECT_EQ(block.error, c.fError) << c.fNumber;
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.text) + 1, block.text[0]), c.fText) << c.fNumber;
	}
}
