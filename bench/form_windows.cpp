// Host windows on a display (run under Xvfb: bench/form_windows.sh): 100 windows opened,
// shown and closed through NewFormWindow against a plain SDL2 program doing the same with
// windows of the same sizes (target within 1.5x); and the MDI frame presented (its bar and
// 10 children composed, 1280 x 800) against a plain SDL2 program presenting one surface of
// that size (target within 1.5x a frame). Without a display both sides are skipped.

#include "app/menus/MenuBarView.h"
#include "app/win32/MainFrameWindow.h"
#include "app/win32/ShellTraps.h"
#include "app/windows/FormWindows.h"
#include "app/windows/WindowPlacement.h"
#include "platform/emulation/MacMenus.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <cstdlib>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kWindows = 100;
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 800;
constexpr int kChildren = 10;

// The size of the n-th window: both sides use the same ones.
void WindowSize(int inIndex, int& outWidth, int& outHeight)
{
	outWidth = 200 + (inIndex % 5) * 40;
	outHeight = 150 + (inIndex % 7) * 20;
}

bool HasDisplay()
{
	const char* display = std::getenv("DISPLAY");
	return display && *display;
}

// The window server with the SDL display, the shell's traps and a window manager.
class DisplayDesk {
public:
	DisplayDesk()
	{
		setenv("QZ_DISPLAY", "sdl", 1);
		VString why;
		VWindowMgr& server = VWindowMgr::Get();
		server.SetScreens({ VRect::FromSize(0, 0, 1920, 1080) });
		server.StartBackend(&why);
		fReady = server.GetBackend().GetName() == "sdl";
		VQzWindowManager::SetApplicationManager(&fManager);
		InstallShellTraps();
	}
	~DisplayDesk()
	{
		VMenuBarView::SetBarWindow(nullptr);
		SetMainFrameWindow(nullptr);
		for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows()))
			CloseWindow(window);
		Flush();
		RemoveShellTraps();
		VQzWindowManager::SetApplicationManager(nullptr);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetBackend(nullptr);
		VWindowMgr::Get().SetScreens({});
	}
	bool IsReady() const { return fReady; }
	// What changed goes to the display, and its events are taken.
	static void Flush() { VWindowMgr::Get().WaitForInput(0); }

private:
	VQzWindowManager fManager;
	bool fReady = false;
};

void BM_NewFormWindows(benchmark::State& state)
{
	if (!HasDisplay()) {
		state.SkipWithError("no display (run under Xvfb)");
		return;
	}
	DisplayDesk desk;
	if (!desk.IsReady()) {
		state.SkipWithError("the SDL display does not start");
		return;
	}
	std::vector<VWindow*> windows(kWindows);
	for (auto _ : state) {
		for (int i = 0; i < kWindows; ++i) {
			int width = 0, height = 0;
			WindowSize(i, width, height);
			const int16_t top = int16_t(40 + (i % 10) * 30), left = int16_t(20 + (i % 10) * 40);
			NewFormWindow(windows[size_t(i)], { top, left, int16_t(top + height), int16_t(left + width) }, VString("Form"), 8, 0, nullptr, kCreateWindowVisibleFlag | kWindowCloseBoxFlag, kFormWindowRefCon);
			if (!windows[size_t(i)]) {
				state.SkipWithError("no window");
				return;
			}
		}
		DisplayDesk::Flush();
		for (VWindow* window : windows)
			CloseWindow(window);
		DisplayDesk::Flush();
	}
	state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_NewFormWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSDL2Windows(benchmark::State& state)
{
	if (!HasDisplay() || SDL_Init(SDL_INIT_VIDEO) != 0) {
		state.SkipWithError("no display (run under Xvfb)");
		return;
	}
	std::vector<SDL_Window*> windows(kWindows);
	SDL_Event event;
	for (auto _ : state) {
		for (int i = 0; i < kWindows; ++i) {
			int width = 0, height = 0;
			WindowSize(i, width, height);
			windows[size_t(i)] = SDL_CreateWindow("Form", 20 + (i % 10) * 40, 40 + (i % 10) * 30, width, height, SDL_WINDOW_SHOWN);
		}
		for (SDL_Window* window : windows) {
			SDL_Surface* surface = SDL_GetWindowSurface(window);
			SDL_FillRect(surface, nullptr, 0xFFFFFFFF);
			SDL_UpdateWindowSurface(window);
		}
		while (SDL_PollEvent(&event)) {}
		for (SDL_Window* window : windows)
			SDL_DestroyWindow(window);
		while (SDL_PollEvent(&event)) {}
	}
	state.SetItemsProcessed(state.iterations() * kWindows);
	SDL_Quit();
}
BENCHMARK(BM_PlainSDL2Windows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with a bar of five menus and ten drawn children; each round draws the frame
// again and presents it.
void BM_PresentMDIFrame(benchmark::State& state)
{
	if (!HasDisplay()) {
		state.SkipWithError("no display (run under Xvfb)");
		return;
	}
	DisplayDesk desk;
	if (!desk.IsReady()) {
		state.SkipWithError("the SDL display does not start");
		return;
	}
	EmuResetMenus();
	Handle list = NewMenuList();
	SetMenuList(list);
	const char* const titles[] = { "File", "Edit", "Mode", "Records", "Help" };
	for (int16_t id = 1; id <= 5; ++id) {
		MenuHandle menu = NewMenu(id, VString(titles[id - 1]));
		AppendMenu(menu, VString("New/N;Open/O;-;Quit/Q"));
		InsertMenu(menu, 0);
	}
	VWindow* frame = CreateMainFrameWindow(VString("Shop"), nullptr);
	frame->SetFrame(VRect::FromSize(0, 0, kFrameWidth, kFrameHeight));
	VMenuBarView::SetBarWindow(frame);
	for (int i = 0; i < kChildren; ++i) {
		VWindow* child = nullptr;
		const int16_t top = int16_t(10 + i * 40), left = int16_t(10 + i * 60);
		NewFormWindow(child, { top, left, int16_t(top + 300), int16_t(left + 400) }, VString("Child"), 8, 0, nullptr, kCreateWindowVisibleFlag | kWindowCloseBoxFlag, kFormWindowRefCon);
		if (!child || !child->IsDescendantOf(frame)) {
			state.SkipWithError("no child window in the frame");
			return;
		}
		auto context = child->NewContentContext();
		context->SetFillColor(VColor::FromRGB(uint32_t(0x203040 * (i + 1)) & 0xFFFFFF));
		context->FillRect(VRect::FromSize(10, 10, 200, 100));
		context.reset();
		child->Present();
	}
	DisplayDesk::Flush();
	for (auto _ : state) {
		VMenuBarView::Draw(); // the bar drawn and the frame presented
		DisplayDesk::Flush();
	}
	VMenuBarView::SetBarWindow(nullptr);
	CloseMainFrame(nullptr);
	EmuResetMenus();
	DisposeHandle(list);
}
BENCHMARK(BM_PresentMDIFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainSDL2Present(benchmark::State& state)
{
	if (!HasDisplay() || SDL_Init(SDL_INIT_VIDEO) != 0) {
		state.SkipWithError("no display (run under Xvfb)");
		return;
	}
	SDL_Window* window = SDL_CreateWindow("Shop", 0, 0, kFrameWidth, kFrameHeight, SDL_WINDOW_SHOWN);
	SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_ARGB8888);
	SDL_FillRect(image, nullptr, 0xFFECECEC);
	SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
	SDL_Event event;
	for (auto _ : state) {
		SDL_BlitSurface(image, nullptr, SDL_GetWindowSurface(window), nullptr);
		SDL_UpdateWindowSurface(window);
		while (SDL_PollEvent(&event)) {}
	}
	SDL_FreeSurface(image);
	SDL_DestroyWindow(window);
	SDL_Quit();
}
BENCHMARK(BM_PlainSDL2Present)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
