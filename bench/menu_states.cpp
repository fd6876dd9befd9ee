// The menus' JSON and value sub-menus: MenuToJSON of a 12,000-item bar (400 menus of 30
// items, 3 of them actions) written as text, against `jq -c .` reading and writing the same
// document (target: no slower); the "fontSize" value sub-menu expanded, its 18 states
// collected, refreshed by the application and applied (the menu side of a pull-down), and the
// whole pull-down through a contextual menu to the drawn sub-menu against a plain Cairo and
// Pango program drawing the same 18 rows (target: within 2x); a
// refresh of 30 states by an idle fiber that serves its messages (the action state message,
// its copy and the context's answers), against an empty message's round trip with the same
// PostToAndWaitExecutingMessages to the same fiber (target: within 3x).

#include "forms/actions/VActionStateMessage.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/MenuToJSON.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace ulmo;

extern char** environ;

namespace {

VRefPtr<VTreeMenu> LargeBar()
{
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	for (int menu = 0; menu < 400; ++menu) {
		VRefPtr<VTreeMenuItem> holder(bar->InsertNewItem(VString("Menu " + std::to_string(menu)), 0, false), false);
		VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
		for (int item = 0; item < 30; ++item) {
			VRefPtr<VTreeMenuItem> entry(sub->InsertNewItem(VString("Item " + std::to_string(item)), 0, false), false);
			if (item < 3)
				entry->SetStandardActionName(VString(item == 0 ? "copy" : item == 1 ? "paste" : "quit"));
			else
				entry->SetMethodName(VString("M_" + std::to_string(item)));
		}
		holder->SetSubMenu(sub.Get());
	}
	return bar;
}

std::string MenuText(VTreeMenu* inBar)
{
	VRefPtr<VJSONObject> json = MenuToJSON(inBar);
	VString text;
	VJSONWriter writer;
	(void)writer.StringifyObject(json.Get(), text);
	return text.ToUTF8();
}

void BM_MenuToJSONText(benchmark::State& ioState)
{
	VRefPtr<VTreeMenu> bar = LargeBar();
	size_t bytes = 0;
	for (auto _ : ioState) {
		std::string text = MenuText(bar.Get());
		bytes = text.size();
		benchmark::DoNotOptimize(text.data());
	}
	ioState.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MenuToJSONText)->Unit(benchmark::kMillisecond);

// jq reading and writing the same document, its start included.
void BM_JqSameDocument(benchmark::State& ioState)
{
	VRefPtr<VTreeMenu> bar = LargeBar();
	const std::filesystem::path path = std::filesystem::temp_directory_path() / "qz_bench_menu_states.json";
	{
		std::ofstream out(path);
		out << MenuText(bar.Get());
	}
	std::string file = path.string();
	char jq[] = "jq";
	char filter[] = "-c";
	char dot[] = ".";
	char* argv[] = { jq, filter, dot, file.data(), nullptr };
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	for (auto _ : ioState) {
		pid_t pid = 0;
		if (posix_spawnp(&pid, "jq", &actions, nullptr, argv, environ) != 0) {
			ioState.SkipWithError("jq cannot be started");
			break;
		}
		int status = 0;
		(void)waitpid(pid, &status, 0);
	}
	posix_spawn_file_actions_destroy(&actions);
	std::filesystem::remove(path);
}
BENCHMARK(BM_JqSameDocument)->Unit(benchmark::kMillisecond);

class SizeApplication : public IQzApplicationActions {
public:
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const VString&) override { return false; }
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override
	{
		for (auto& entry : ioCollection)
			entry.SetEnabled(true);
	}
	IQzActionHandler* GetParentActionHandler() override { return nullptr; }
	OsType GetMenuItemCommand(sLONG) override { return 0; }
};

void BM_FontSizeSubMenu(benchmark::State& ioState)
{
	SizeApplication application;
	VQzActionManager actions(&application);
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (auto _ : ioState) {
		VRefPtr<VTreeMenu> format = NewTreeMenu(nullptr);
		VRefPtr<VTreeMenuItem> size(format->InsertNewItem(VString("Qz_action_title"), 0, false), false);
		size->SetStandardActionName(VString("fontSize"));
		(void)format->ExpandActionValueSubMenus(size.Get());
		VQzActionUIStateCollection states;
		manager->CollectMenuActions(states, format.Get());
		actions.UpdateStatesAlongChain(states, &application);
		bool shows = false;
		(void)manager->ApplyActionStatesToMenu(format.Get(), states, shows);
		benchmark::DoNotOptimize(shows);
	}
}
BENCHMARK(BM_FontSizeSubMenu)->Unit(benchmark::kMicrosecond);

// The pull-down of the sizes as a contextual menu shows it: the value sub-menu expanded, its
// states refreshed and applied, the toolkit menu built and shown, a click injected on the
// item and the 18 rows drawn in the sub-menu's window.
void BM_FontSizePullDown(benchmark::State& ioState)
{
	SizeApplication application;
	VQzActionManager actions(&application);
	VTreeMenuManager* manager = GetTreeMenuManager();
	sLONG rows = 0;
	std::optional<StModalLoopIdle> modalIdle(std::in_place, [&rows] {
		VContextualMenu* shown = VContextualMenu::GetTracking();
		if (shown->CountOpenLevels() == 1) {
			const VRect item = shown->GetShownItemRect(0, 1);
			VWindowMgr::Get().InjectMouseDown({ item.fLeft + 4, item.fTop + 4 });
			VWindowMgr::Get().InjectMouseUp({ item.fLeft + 4, item.fTop + 4 });
		}
		rows = shown->CountOpenLevels() == 2 ? CountShownMenuItems(*shown->GetOpenMenu(1)) : 0;
		return shown->CountOpenLevels() < 2;
	});
	for (auto _ : ioState) {
		VRefPtr<VTreeMenu> format = NewTreeMenu(nullptr);
		VRefPtr<VTreeMenuItem> size(format->InsertNewItem(VString("Qz_action_title"), 0, false), false);
		size->SetStandardActionName(VString("fontSize"));
		(void)format->ExpandActionValueSubMenus(size.Get());
		VQzActionUIStateCollection states;
		manager->CollectMenuActions(states, format.Get());
		actions.UpdateStatesAlongChain(states, &application);
		bool shows = false;
		(void)manager->ApplyActionStatesToMenu(format.Get(), states, shows);
		VContextualMenu contextual(VString("contextual"));
		contextual.AddMenu(VString("contextual"), format->MakeVMenu(nullptr, nullptr, nullptr, VString("contextual"), &contextual));
		(void)contextual.Show(VPoint{ 100, 100 }, nullptr, 0);
	}
	modalIdle.reset();
	if (rows != 18)
		ioState.SkipWithError("the size sub-menu did not show its 18 rows");
}
BENCHMARK(BM_FontSizePullDown)->Unit(benchmark::kMicrosecond);

// A plain Cairo and Pango program drawing the same 18 rows in a window-sized image.
void BM_CairoPango18Rows(benchmark::State& ioState)
{
	static constexpr const char* kSizes[] = { "8", "9", "10", "11", "12", "13", "14", "16", "18", "20", "22", "24", "26", "28", "32", "36", "48", "72" };
	for (auto _ : ioState) {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 18 * 20 + 2);
		cairo_t* cr = cairo_create(surface);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		PangoLayout* layout = pango_cairo_create_layout(cr);
		PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
		pango_layout_set_font_description(layout, font);
		cairo_set_source_rgb(cr, 0, 0, 0);
		for (int row = 0; row < 18; ++row) {
			pango_layout_set_text(layout, kSizes[row], -1);
			cairo_move_to(cr, 22, 1 + row * 20 + 3);
			pango_cairo_show_layout(cr, layout);
		}
		cairo_set_source_rgb(cr, 0.48, 0.48, 0.48);
		cairo_rectangle(cr, 0.5, 0.5, 79, 18 * 20 + 1);
		cairo_stroke(cr);
		cairo_surface_flush(surface);
		pango_font_description_free(font);
		g_object_unref(layout);
		cairo_destroy(cr);
		cairo_surface_destroy(surface);
	}
}
BENCHMARK(BM_CairoPango18Rows)->Unit(benchmark::kMicrosecond);

// The receiving side: a data-entry context whose handler answers every state, and a fiber
// that serves its messages.
class AnsweringContext : public IQzDataEntryContext {
public:
	IQzActionHandler* GetContextActionHandler() override { return &fHandler; }
	IQzActionHandler* GetCurrentObjectHandler() override { return nullptr; }
	sLONG GetActionNestingDepth() const override { return 0; }
	VWindow* GetWindow() const override { return nullptr; }
	sLONG GetMenuBarNumber() const override { return 0; }
	sLONG GetPageCount() const override { return 0; }
	IQzActionHandler* FindReferencedFormObject(const VString&) override { return nullptr; }
	void GotoFormObject(IQzActionHandler*, sLONG, bool) override {}
	SizeApplication fHandler;
};

AnsweringContext sAnsweringContext;

class VAnsweringContexts final : public IWindowEntryContexts {
public:
	IQzDataEntryContext* FindWindowEntryContext(const VWindow*) override { return &sAnsweringContext; }
};
VAnsweringContexts sAnsweringContexts;

class EmptyMessage : public VMessage {
protected:
	void DoExecute() override {}
};

VRefPtr<VTask> StartServingFiber()
{
	VRefPtr<VTask> task(new VTask(0, eTaskStyleFiber, [](VTask* inSelf) {
		while (!inSelf->IsDying())
			inSelf->WaitAndExecuteMessages(-1);
		return sLONG(0);
	}), false);
	task->Run();
	return task;
}

void StopServingFiber(VTask* inTask)
{
	inTask->Kill();
	inTask->WaitForDeath(-1);
}

void BM_EmptyRoundTrip(benchmark::State& ioState)
{
	VRefPtr<VTask> receiver = StartServingFiber();
	for (auto _ : ioState) {
		VRefPtr<EmptyMessage> message(new EmptyMessage, false);
		(void)message->PostToAndWaitExecutingMessages(receiver.Get(), 200);
	}
	StopServingFiber(receiver.Get());
}
BENCHMARK(BM_EmptyRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ActionStateRoundTrip30(benchmark::State& ioState)
{
	SizeApplication application;
	VQzActionManager actions(&application);
	WindowEntryContextsSlot().Install(&sAnsweringContexts);
	// Thirty actions a bar shows: form actions, styles, the editing ones and value entries.
	static constexpr const char* kShown[] = {
		"cancel", "accept", "nextRecord", "previousRecord", "firstRecord", "lastRecord", "deleteRecord",
		"nextPage", "previousPage", "firstPage", "lastPage", "fontBold", "fontItalic", "fontUnderline",
		"fontLinethrough", "undo", "redo", "cut", "copy", "paste", "clear", "selectAll", "showClipboard",
		"quit", "msc", "design", "fontSize?value=9pt", "fontSize?value=12pt", "textAlign?value=center", "zoom?value=150%",
	};
	VQzActionUIStateCollection group;
	for (const char* action : kShown)
		group.AddAction(VString(action));
	// Any window: the finder answers the same context for all.
	VWindow* window = reinterpret_cast<VWindow*>(&sAnsweringContext);
	VRefPtr<VTask> receiver = StartServingFiber();
	for (auto _ : ioState) {
		VRefPtr<VActionStateMessage> message(new VActionStateMessage(group), false);
		message->SetWindow(window);
		if (message->PostToAndWaitExecutingMessages(receiver.Get(), 200) == VE_OK && message->IsExecuted())
			group.Merge(message->GetCollection().begin(), message->GetCollection().end());
	}
	StopServingFiber(receiver.Get());
	WindowEntryContextsSlot().Install(nullptr);
}
BENCHMARK(BM_ActionStateRoundTrip30)->Unit(benchmark::kMicrosecond);

} // namespace
