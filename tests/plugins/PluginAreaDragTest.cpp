// A plug-in area as a drag source: the kinds it offers (540, 541 list 2), the value it offers
// (545: its variable's) and a system drag the plug-in starts from it during its click (180),
// dropped on an input of the same window.

#include "../app/MethodDatabase.h"
#include "../forms/descriptions/JSONFormTestSupport.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/VPluginAreas.h"

#include "app/ProgramEntry.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// "area" shows vArea and may be dragged; "plain" may not; "t" takes drops of text, as
// "target" does when its plug-in accepts text.
const char* const kDragForm = R"({"pages": [{"objects": {}}, {"objects": {
	"area": {"type": "plugin", "pluginAreaKind": "%Some_Area", "dataSource": "vArea", "dragging": "custom", "left": 10, "top": 10, "width": 100, "height": 80},
	"plain": {"type": "plugin", "pluginAreaKind": "%Some_Area", "left": 150, "top": 10, "width": 40, "height": 40},
	"t": {"type": "input", "dataSource": "vT", "left": 10, "top": 120, "width": 150, "height": 20},
	"target": {"type": "plugin", "pluginAreaKind": "%Some_Area", "left": 200, "top": 100, "width": 60, "height": 60}}}]})";

// The window's content starts at (200, 100) on the screen.
constexpr double kDragWindowLeft = 200;
constexpr double kDragWindowTop = 100;

int16_t AreaCall(int32_t inSelector, ClassicParamBlock& ioBlock)
{
	(void)PluginCallbackClassic(inSelector, &ioBlock);
	return ioBlock.error;
}

// 540 or 541 on list inList of the area, through the classic entry.
// The calls are made as during an event of the area, whose form they search for areas.
int16_t SetAreaKinds(VFormObject_Plugin& inArea, int32_t inList, const std::vector<const char*>& inKinds)
{
	StPluginAreaCall running(inArea, nullptr);
	StLanguageValue array;
	EXPECT_EQ(InitStringArrayValue(array.Get(), int32_t(inKinds.size())), 0);
	for (size_t i = 0; i < inKinds.size(); ++i)
		EXPECT_EQ(SetTextArrayElement(array.Get(), int32_t(i + 1), VString(inKinds[i])), 0);
	ClassicParamBlock block{};
	block.long1 = inArea.GetAreaReference();
	block.long2 = inList;
	block.handle = &array.Get();
	return AreaCall(540, block);
}

std::vector<std::string> GetAreaKinds(VFormObject_Plugin& inArea, int32_t inList)
{
	StPluginAreaCall running(inArea, nullptr);
	StLanguageValue array;
	ClassicParamBlock block{};
	block.long1 = inArea.GetAreaReference();
	block.long2 = inList;
	block.handle = &array.Get();
	EXPECT_EQ(AreaCall(541, block), 0);
	std::vector<std::string> kinds;
	for (int32_t i = 1; i <= GetLanguageArraySize(array.Get()); ++i) {
		VString kind;
		EXPECT_EQ(GetTextArrayElement(array.Get(), i, kind), 0);
		kinds.push_back(kind.ToUTF8());
	}
	return kinds;
}

// Areas run as a plug-in would: at a click, a drag of the area from the click's point with the
// drag value 7 (180); what it answered is kept. At a drop, the drag's source items (632).
struct DraggingAreas : VNoFormPluginAreas {
	int16_t fError = 1;
	int32_t fEffect = -9;
	std::vector<std::string> fSource;
	std::vector<std::string> fDropped;
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		if (ioEvent.fWhat == VFormObject_Plugin::kDrop) {
			StPluginAreaCall drop(ioArea, nullptr, reinterpret_cast<VDragAndDrop*>(ioEvent.fMessage), &ioEvent);
			StLanguageValue cell;
			UnicodeParamBlock block{};
			block.pointer1 = reinterpret_cast<void*>(ioEvent.fMessage);
			block.classic.handle = &cell.Get();
			(void)PluginCallbackUnicode(632, &block);
			fSource = { std::to_string(block.classic.error), std::to_string(block.classic.long2) };
			for (int32_t i = 1; i <= GetLanguageArraySize(cell.Get()); ++i) {
				VString kind;
				(void)GetTextArrayElement(cell.Get(), i, kind);
				fSource.push_back(kind.ToUTF8());
			}
			StLanguageValue value;
			block.classic.handle = &value.Get();
			(void)PluginCallbackUnicode(635, &block);
			VString text;
			(void)LanguageValueToString(value.Get(), text);
			fDropped = { std::to_string(block.classic.error), std::to_string(block.classic.long1), text.ToUTF8() };
			return true;
		}
		if (ioEvent.fWhat != VFormObject_Plugin::kMouseDown)
			return true;
		StPluginAreaCall running(ioArea, nullptr, nullptr, &ioEvent);
		ClassicParamBlock block{};
		block.long3 = ioEvent.fX;
		block.long4 = ioEvent.fY;
		block.long5 = 7;
		block.recordNumber = -9;
		fError = AreaCall(180, block);
		fEffect = block.recordNumber;
		return true;
	}
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

class PluginAreaDragTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.BecomeHost();
		fPlugin = std::make_unique<VQzPluginContext>(1, fHost.GetTestContext());
		fPrevious = FormPluginAreasSlot().Install(&fAreas);
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kDragForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fContext = std::make_unique<VFormContext>(&fHost, fHost.GetTestContext(), nullptr, false);
		fEntry = std::make_unique<saisierec>(fContext.get());
		ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
		fContext->SetCurrentPage(1);
		VWindowMgr& server = VWindowMgr::Get();
		fWindow = server.NewWindow(VRect::FromSize(kDragWindowLeft, kDragWindowTop - 20, 300, 220), VRect::FromSize(kDragWindowLeft, kDragWindowTop, 300, 200), 0);
		server.ShowWindow(fWindow, true);
		fEntry->SetWindow(fWindow);
		fEntry->StartEntry();
		fArea = dynamic_cast<VFormObject_Plugin*>(fContext->FindReferencedFormObject(VString("area")));
		fPlain = dynamic_cast<VFormObject_Plugin*>(fContext->FindReferencedFormObject(VString("plain")));
		ASSERT_TRUE(fArea && fPlain);
		PluginAreaEvent init;
		ASSERT_TRUE(fArea->SendAreaEvent(init));
		ASSERT_TRUE(fPlain->SendAreaEvent(init));
		// The process variable the area shows.
		std::unique_ptr<DialQzRec> variables(CreateDialogRecord(nullptr, fHost.GetTestContext()));
		SetDialogVariableString(variables.get(), "vArea", VString("sample"));
	}
	void TearDown() override
	{
		fModalIdle.reset();
		fEntry->CloseForm();
		fEntry.reset();
		fContext.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		FormPluginAreasSlot().Install(fPrevious);
		fPlugin.reset();
		fHost.StopBeingHost();
	}
	// Each wait of the drag runs the next step.
	void Steps(std::deque<std::function<void()>> inSteps)
	{
		auto steps = std::make_shared<std::deque<std::function<void()>>>(std::move(inSteps));
		fModalIdle.emplace([steps] {
			if (steps->empty())
				return false;
			auto step = std::move(steps->front());
			steps->pop_front();
			step();
			return true;
		});
	}
	// A click on the form's point (form coordinates, the window's too: the form is not scrolled).
	void ClickArea(VFormObject_Plugin& ioArea, int16_t inX, int16_t inY)
	{
		VWindowMgr::Get().InjectMouseDown({ kDragWindowLeft + inX, kDragWindowTop + inY });
		ioArea.MouseDown(inX, inY, 0, 1);
	}
	static void Move(double inX, double inY) { VWindowMgr::Get().InjectMouseMoved({ kDragWindowLeft + inX, kDragWindowTop + inY }); }
	static void Release(double inX, double inY) { VWindowMgr::Get().InjectMouseUp({ kDragWindowLeft + inX, kDragWindowTop + inY }); }
	std::string InputText() const
	{
		auto* input = dynamic_cast<VFormObject_Control*>(fContext->FindReferencedFormObject(VString("t")));
		return input ? input->GetEntryText().ToUTF8() : std::string("(none)");
	}

	MethodDatabase fHost;
	std::unique_ptr<VQzPluginContext> fPlugin;
	DraggingAreas fAreas;
	IFormPluginAreas* fPrevious = nullptr;
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
	VWindow* fWindow = nullptr;
	VFormObject_Plugin* fArea = nullptr;
	VFormObject_Plugin* fPlain = nullptr;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

// The kinds offered are the area's own list 2 beside the accepted ones; the value offered is
// the area's variable's, a cleared cell for an area without one, -1 for no area.
TEST_F(PluginAreaDragTest, AnAreaOffersItsKindsAndItsVariablesValue)
{
	EXPECT_EQ(SetAreaKinds(*fArea, 2, { "text/plain", "com.example.sample" }), 0);
	EXPECT_EQ(SetAreaKinds(*fArea, 1, { "TEXT" }), 0);
	EXPECT_EQ(GetAreaKinds(*fArea, 2), (std::vector<std::string>{ "text/plain", "com.example.sample" }));
	EXPECT_EQ(GetAreaKinds(*fArea, 1), (std::vector<std::string>{ "TEXT" }));
	EXPECT_TRUE(GetAreaKinds(*fPlain, 2).empty());

	struct Case {
		const VFormObject_Plugin* fArea;
		int16_t fError;
		uBYTE fKind;
		std::string fText;
	};
	for (const Case& c : { Case{ fArea, 0, lkUnicodeText, "sample" }, Case{ fPlain, 0, lkUndefined, "" }, Case{ nullptr, -1, lkReal, "" } }) {
		StLanguageValue cell;
		cell->fKind = lkReal; // a value the plug-in had there
		UnicodeParamBlock block{};
		block.classic.long1 = c.fArea ? c.fArea->GetAreaReference() : -7;
		block.classic.handle = &cell.Get();
		{
			StPluginAreaCall running(*fPlain, nullptr);
			(void)PluginCallbackUnicode(545, &block);
		}
		EXPECT_EQ(block.classic.error, c.fError) << c.fText;
		EXPECT_EQ(cell->fKind, c.fKind) << c.fText;
		VString text;
		if (c.fKind == lkUnicodeText) {
			EXPECT_TRUE(LanguageValueToString(cell.Get(), text));
			EXPECT_EQ(text.ToUTF8(), c.fText);
		}
	}
}

// The plug-in starts a drag at its click: once the mouse moves, dropped on the input, the input
// holds the area's value and the effect is a copy; dropped on an area, its plug-in reads the
// source's drag value and kinds and the value it carries (632, 635), also over a window of the plug-in's own while a locator of
// that area is registered for it (658, 659); released before it moves, no drag. An area
// its form does not let be dragged, or one that offers no kind, starts none; outside an area's
// event there is none to start.
TEST_F(PluginAreaDragTest, ADragStartedAtTheAreasClickDropsItsValue)
{
	ClickArea(*fArea, 30, 40);
	EXPECT_EQ(fAreas.fError, -1) << "no kind offered yet";
	EXPECT_EQ(fAreas.fEffect, -9);

	ASSERT_EQ(SetAreaKinds(*fArea, 2, { "text/plain" }), 0);
	ASSERT_EQ(SetAreaKinds(*fPlain, 2, { "text/plain" }), 0);
	Steps({ [] { Move(30, 60); }, [] { Move(40, 130); }, [] { Release(40, 130); } });
	ClickArea(*fArea, 30, 40);
	EXPECT_EQ(fAreas.fError, 0);
	EXPECT_EQ(fAreas.fEffect, kDragEffectCopy);
	EXPECT_EQ(InputText(), "sample");
	EXPECT_FALSE(fArea->IsTracking()) << "the release was the drop's, not the area's";

	// Released before the mouse moved: a click, no drag.
	Steps({ [] { Release(30, 40); } });
	ClickArea(*fArea, 30, 40);
	EXPECT_EQ(fAreas.fError, 0);
	EXPECT_EQ(fAreas.fEffect, kDragEffectNone);

	// Onto an area that takes text: its plug-in reads the source's items, the drag value and
	// the kinds the source offers (632).
	auto* target = dynamic_cast<VFormObject_Plugin*>(fContext->FindReferencedFormObject(VString("target")));
	ASSERT_NE(target, nullptr);
	PluginAreaEvent init;
	ASSERT_TRUE(target->SendAreaEvent(init));
	ASSERT_EQ(SetAreaKinds(*target, 1, { "text/plain" }), 0);
	ASSERT_EQ(SetAreaKinds(*fArea, 2, { "text/plain", "com.example.sample" }), 0);
	Steps({ [] { Move(30, 60); }, [] { Move(220, 130); }, [] { Release(220, 130); } });
	ClickArea(*fArea, 30, 40);
	EXPECT_EQ(fAreas.fEffect, kDragEffectCopy);
	EXPECT_EQ(fAreas.fSource, (std::vector<std::string>{ "0", "7", "text/plain", "com.example.sample" }));
	EXPECT_EQ(fAreas.fDropped, (std::vector<std::string>{ "0", "-1", "sample" })) << "635: the source area's value";
	// Outside the drop the drag is no drag a plug-in may name.
	StLanguageValue cell;
	UnicodeParamBlock outside{};
	outside.classic.handle = &cell.Get();
	(void)PluginCallbackUnicode(632, &outside);
	EXPECT_EQ(outside.classic.error, -1);

	// A window of the plug-in's own, at (600, 100): drags over it reach the target once 658
	// registered a locator of the target for it, and no longer once 659 withdrew it.
	VWindow* own = VWindowMgr::Get().NewWindow(VRect::FromSize(600, 80, 100, 120), VRect::FromSize(600, 100, 100, 100), 0);
	VWindowMgr::Get().ShowWindow(own, true);
	const auto locate = [&](int32_t inArea, uintptr_t inHandle) {
		UnicodeParamBlock block{};
		block.pointer1 = reinterpret_cast<void*>(intptr_t(inArea));
		block.pointer2 = reinterpret_cast<void*>(inHandle);
		block.pointer3 = &block;
		StPluginAreaCall running(*fArea, nullptr);
		(void)PluginCallbackUnicode(658, &block);
		return std::make_pair(block.classic.error, static_cast<void*>(block.pointer3));
	};
	const auto withdraw = [](void* inLocator) {
		UnicodeParamBlock block{};
		block.pointer1 = inLocator;
		(void)PluginCallbackUnicode(659, &block);
		return block.classic.error;
	};
	EXPECT_EQ(locate(-3, own->GetNativeHandle()).first, -1) << "no such area";
	EXPECT_EQ(locate(target->GetAreaReference(), own->GetNativeHandle() + 1000), std::make_pair(int16_t(0), static_cast<void*>(nullptr))) << "no such window";
	const auto [error, locator] = locate(target->GetAreaReference(), own->GetNativeHandle());
	ASSERT_EQ(error, 0);
	ASSERT_NE(locator, nullptr);
	const auto dragToOwn = [&] {
		fAreas.fSource.clear();
		fAreas.fEffect = -9;
		Steps({ [] { Move(30, 60); }, [] { Move(450, 50); }, [] { Release(450, 50); } });
		ClickArea(*fArea, 30, 40);
	};
	dragToOwn();
	EXPECT_EQ(fAreas.fEffect, kDragEffectCopy);
	EXPECT_EQ(fAreas.fSource.size(), 4u) << "the target took the drop";
	EXPECT_EQ(fAreas.fDropped, (std::vector<std::string>{ "0", "-1", "sample" })) << "the target's form holds the source";
	EXPECT_EQ(withdraw(&fAreas), -1) << "not a locator";
	EXPECT_EQ(withdraw(locator), 0);
	EXPECT_EQ(withdraw(locator), -1) << "withdrawn already";
	dragToOwn();
	EXPECT_EQ(fAreas.fEffect, kDragEffectNone);
	EXPECT_TRUE(fAreas.fSource.empty());

	// A drag from elsewhere (text alone, or a description of another process) carries no
	// value to read.
	for (bool described : { false, true }) {
		VRefPtr<VDragAndDrop> foreign(new VDragAndDrop, false);
		foreign->GetScrap()->SetText(VString("[T]f:=1"));
		if (described) {
			VValueBag bag;
			bag.SetLong8("process_id", 1);
			bag.SetString("object_name", VString("area"));
			foreign->GetScrap()->PutBag(VString("com.qz.private.form.object"), bag);
		}
		StPluginAreaCall drop(*target, nullptr, foreign.Get());
		StLanguageValue value;
		UnicodeParamBlock block{};
		block.pointer1 = foreign.Get();
		block.classic.handle = &value.Get();
		block.classic.long1 = 5;
		(void)PluginCallbackUnicode(635, &block);
		EXPECT_EQ(block.classic.error, 0) << described;
		EXPECT_EQ(block.classic.long1, 0) << described;
		EXPECT_EQ(value->fKind, lkUndefined) << described;
	}

	fAreas.fError = 1;
	ClickArea(*fPlain, 160, 20);
	EXPECT_EQ(fAreas.fError, -1) << "its form does not let it be dragged";

	ClassicParamBlock block{};
	EXPECT_EQ(AreaCall(180, block), -1) << "no area's event";
}
