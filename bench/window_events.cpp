// Windows and events: input injected at the window server and routed to the processes of
// the windows under it, as events per second and as the delay from injection to the waiting
// process's code; and the resolution of window reference numbers.

#include "SchedulerScope.h"

#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kProcesses = 10;

// Ten listener processes, each with a window side by side; each counts what it takes and
// notes when it took a mouse-down.
class RoutingDesk {
public:
	RoutingDesk()
	{
		VQzWindowManager::SetApplicationManager(&fManager);
		VWindowMgr::Get().SetEventSink(&fScope.Events());
		for (sLONG index = 0; index < kProcesses; ++index) {
			sLONG number = NewLanguageProcess([this](VQzTask*, IRefCountable*) {
				while (fStop.load() == 0) {
					VSystemEvent event;
					if (VQzScheduler::Get()->GetNextProcessEvent(60, event)) {
						if (event.IsMouseDown())
							fLastDown.store(VQzScheduler::Now());
						fTaken.fetch_add(1);
					}
				}
			},
				0, VString("bench"), kNewProcessType, 0, nullptr);
			double left = double(index) * 100;
			VWindow* window = VWindowMgr::Get().NewWindow({ left, 0, left + 100, 100 }, { left, 20, left + 100, 100 }, kDocumentWindowLayer);
			VWindowMgr::Get().ShowWindow(window, true);
			fManager.AddWindow(window, number, kDocumentWindowLevel);
		}
		fScope.Scheduler().MainIdlePass(false, true);
	}
	~RoutingDesk()
	{
		fStop.store(1);
		for (sLONG n = 1; n <= kProcesses; ++n)
			fScope.Scheduler().ExpireProcessEventWait(n);
		fScope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
		ClearPressedWindow();
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}

	void RunUntilTaken(sLONG inCount)
	{
		fScope.Scheduler().RunWhile([&] { return fTaken.load() < inCount; });
	}

	SchedulerScope fScope;
	VQzWindowManager fManager;
	std::atomic<sLONG> fStop{ 0 };
	std::atomic<sLONG> fTaken{ 0 };
	std::atomic<sLONG8> fLastDown{ 0 }; // when a process last took a mouse-down
};

} // namespace

// 100,000 events: a click (down and up) in each window in turn, then a key for the focused
// window; injected ten at a time and taken before the next ten.
static void BM_RoutedInputEvents(benchmark::State& state)
{
	RoutingDesk desk;
	VWindowMgr& server = VWindowMgr::Get();
	sLONG total = 0;
	for (auto _ : state) {
		for (sLONG batch = 0; batch < 100000 / 10; ++batch) {
			double left = double(batch % kProcesses) * 100;
			for (int click = 0; click < 3; ++click) {
				server.InjectMouseDown({ left + 50, 50 });
				server.InjectMouseUp({ left + 50, 50 });
			}
			for (int key = 0; key < 4; ++key)
				server.InjectKey('a' + uint32_t(key));
			total += 10;
			desk.RunUntilTaken(total);
		}
	}
	state.SetItemsProcessed(total);
}
BENCHMARK(BM_RoutedInputEvents)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// From a mouse-down injected over a window to the code of its process waiting for it.
static void BM_InjectionToProcessLatency(benchmark::State& state)
{
	RoutingDesk desk;
	std::vector<double> latencies;
	sLONG taken = 0;
	for (auto _ : state) {
		double left = double(taken % kProcesses) * 100;
		sLONG8 injected = VQzScheduler::Now();
		VWindowMgr::Get().InjectMouseDown({ left + 50, 50 });
		VWindowMgr::Get().InjectMouseUp({ left + 50, 50 });
		taken += 2;
		desk.RunUntilTaken(taken);
		latencies.push_back(double(desk.fLastDown.load() - injected) / 1000.0);
	}
	std::sort(latencies.begin(), latencies.end());
	if (!latencies.empty()) {
		state.counters["p50_us"] = latencies[latencies.size() / 2];
		state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
		state.counters["tick_us"] = 1e6 / 60;
	}
}
BENCHMARK(BM_InjectionToProcessLatency)->Iterations(2000)->UseRealTime();

// Reference numbers of 1,000 windows resolved round and round.
static void BM_WindowReferenceLookup(benchmark::State& state)
{
	VQzWindowManager manager;
	std::vector<sLONG> references;
	for (sLONG index = 0; index < 1000; ++index) {
		VWindow* window = VWindowMgr::Get().NewWindow({ 0, 0, 10, 10 }, { 0, 0, 10, 10 }, kDocumentWindowLayer);
		manager.AddWindow(window, 1, kDocumentWindowLevel);
		references.push_back(manager.GetReferenceOfWindow(window));
	}
	size_t next = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(manager.GetWindowOfReference(references[next]));
		next = next + 1 == references.size() ? 0 : next + 1;
	}
	state.SetItemsProcessed(sLONG8(state.iterations()));
	VWindowMgr::Get().Reset();
}
BENCHMARK(BM_WindowReferenceLookup);
