// The main-task scheduler: switches between many yielding processes (to set against
// BM_FiberSwitch and BM_FiberSwitch_100Fibers of bench_tasks), the latency of a thread's
// wake to a waiting process, the main task's processor time while processes wait for
// events, and the cost of making and ending processes with language contexts.

#include "SchedulerScope.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "platform/base/VTaskMgr.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

sLONG Start(std::function<void()> inRoutine, sLONG inFlags = 0)
{
	return NewLanguageProcess([routine = std::move(inRoutine)](VQzTask*, IRefCountable*) { routine(); }, 0, VString("bench"), kNewProcessType, inFlags, nullptr);
}

double MainThreadCPUSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// Processes (100, and 2 to set against the pair of bench_tasks) yield in loops; each
// iteration is one pass over all of them: two switches per process.
static void BM_SchedulerSwitch(benchmark::State& state)
{
	SchedulerScope scope;
	std::atomic<sLONG> stop{ 0 };
	const int64_t count = state.range(0);
	for (int64_t i = 0; i < count; ++i) {
		Start([&stop] {
			while (stop.load() == 0)
				VTask::YieldNow();
		});
	}
	for (auto _ : state)
		scope.Scheduler().MainIdlePass(false, false);
	state.SetItemsProcessed(state.iterations() * 2 * count);
	stop.store(1);
	scope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
}
BENCHMARK(BM_SchedulerSwitch)->Arg(100)->Arg(2);

// A thread sets a value a process waits for and wakes the main task; the time until the
// process runs again, as p50 and p99 in microseconds.
static void BM_SchedulerWakeLatency(benchmark::State& state)
{
	SchedulerScope scope;
	scope.Scheduler().SetTimingSettings({ 0, 0, 2048 });
	std::atomic<sLONG> value{ 0 };
	std::atomic<sLONG> round{ 0 };
	std::atomic<sLONG8> woken{ 0 };
	std::atomic<sLONG> stop{ 0 };
	std::vector<double> latencies;
	Start([&] {
		VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
		sLONG seen = 0;
		while (stop.load() == 0) {
			scheduler->WaitWhileEqual(&value, seen);
			seen = value.load();
			woken.store(VQzScheduler::Now());
			round.fetch_add(1);
		}
	});
	scope.Scheduler().MainIdlePass(false, true);
	for (auto _ : state) {
		sLONG before = round.load();
		sLONG8 sent = 0;
		std::thread setter([&] {
			std::this_thread::sleep_for(std::chrono::microseconds(200));
			sent = VQzScheduler::Now();
			value.fetch_add(1);
			VTaskMgr::Get()->WakeMainTask();
		});
		scope.Scheduler().RunWhile([&] { return round.load() == before; });
		setter.join();
		latencies.push_back(double(woken.load() - sent) / 1000.0);
	}
	stop.store(1);
	value.fetch_add(1);
	scope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
	std::sort(latencies.begin(), latencies.end());
	if (!latencies.empty()) {
		state.counters["p50_us"] = latencies[latencies.size() / 2];
		state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
	}
}
BENCHMARK(BM_SchedulerWakeLatency)->Iterations(500)->UseRealTime();

// 20 processes wait for events that never come; the main task's processor time per second
// of wall time while it runs its loop.
static void BM_SchedulerIdleMainCPU(benchmark::State& state)
{
	SchedulerScope scope;
	std::atomic<sLONG> stop{ 0 };
	for (int i = 0; i < 20; ++i) {
		Start([&stop] {
			VSystemEvent event;
			while (stop.load() == 0)
				VQzScheduler::Get()->GetNextProcessEvent(600, event);
		});
	}
	double cpu = 0;
	double wall = 0;
	for (auto _ : state) {
		double cpuStart = MainThreadCPUSeconds();
		sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(60 * double(state.range(0)));
		scope.Scheduler().RunWhile([&] { return VQzScheduler::Now() < end; });
		cpu += MainThreadCPUSeconds() - cpuStart;
		wall += double(state.range(0));
	}
	state.counters["cpu_ms_per_s"] = wall > 0 ? cpu * 1000.0 / wall : 0;
	stop.store(1);
	for (sLONG n = 1; n <= 20; ++n)
		scope.Scheduler().ExpireProcessEventWait(n);
	scope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
}
BENCHMARK(BM_SchedulerIdleMainCPU)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Making and ending a process with its database and language contexts.
static void BM_SchedulerProcessWithContexts(benchmark::State& state)
{
	if (!StartRuntime()) {
		state.SkipWithError("the language does not start");
		return;
	}
	SchedulerScope scope;
	VQzDatabase database(nullptr);
	VRefPtr<VDBLanguageRoot> root(NewInterpretedModeRoot(NewInterpretedRoot(&database, nullptr)), false);
	database.SetLanguageRoot(root.Get());
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kProcessDatabaseContext | kProcessLanguageContext, &database), false);
	for (auto _ : state) {
		for (int i = 0; i < 1000; ++i)
			NewProcessWithOptions(nullptr, 0, VString("p"), kNewProcessType, options.Get(), nullptr, nullptr);
		scope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SchedulerProcessWithContexts)->Unit(benchmark::kMillisecond);
