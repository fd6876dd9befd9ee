// Workers, semaphores, bridge calls and progress reports under the main-task scheduler: a
// worker call's round trip (to set against a message's round trip to a process), semaphore
// operations alone and contended by threads and fibers, a thread's call through the bridge
// process, and the cost of reporting progress at every step of a loop.

#include "SchedulerScope.h"

#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VMessage.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTaskMgr.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/progress/VQzProgressManager.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VQzWorker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// A worker call that answers the poster.
class Answer : public VQzWorkerMessage {
public:
	explicit Answer(std::atomic<sLONG>& ioDone)
		: fDone(ioDone)
	{}
	sWORD Execute(VDBLanguageContext*, void*) override
	{
		fDone.fetch_add(1);
		VTaskMgr::Get()->WakeMainTask();
		return 0;
	}

private:
	std::atomic<sLONG>& fDone;
};

class MethodToken : public IRefCountable {};

class NoOp : public VMessage {
protected:
	void DoExecute() override {}
};

} // namespace

// Main task to a named worker's process and back.
static void BM_WorkerCallRoundTrip(benchmark::State& state)
{
	SchedulerScope scope;
	MethodToken method;
	VRefPtr<VQzWorker> worker(GetOrCreateWorker(VString("bench"), &method), false);
	std::atomic<sLONG> done{ 0 };
	sLONG expected = 0;
	for (auto _ : state) {
		VRefPtr<VQzWorkerMessage> call(new Answer(done), false);
		worker->Post(call.Get());
		worker->StartIfNeeded();
		++expected;
		scope.Scheduler().RunWhile([&] { return done.load() < expected; });
	}
	KillWorker(worker.Get());
	ClearAllWorkers();
	scope.AbortAll();
}
BENCHMARK(BM_WorkerCallRoundTrip);

// The same trip as a toolkit message to a process that serves its messages.
static void BM_MessageRoundTripToProcess(benchmark::State& state)
{
	SchedulerScope scope;
	sLONG number = NewLanguageProcess(
		[](VQzTask* inProcess, IRefCountable*) {
			while (!inProcess->GetTask()->IsDying())
				inProcess->GetTask()->WaitAndExecuteMessages(1000);
		},
		0, VString("serve"), kNewProcessType, kProcessWaitForStart, nullptr);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	for (auto _ : state) {
		VRefPtr<NoOp> message(new NoOp, false);
		(void)message->SendTo(process->GetTask());
	}
	scope.AbortAll();
}
BENCHMARK(BM_MessageRoundTripToProcess);

// Take and clear of a free name.
static void BM_SemaphoreTakeClear(benchmark::State& state)
{
	VRefPtr<VQzSemaphoreList> list(new VQzSemaphoreList, false);
	const VString name("bench");
	for (auto _ : state) {
		benchmark::DoNotOptimize(list->TryLock(name, 1));
		benchmark::DoNotOptimize(list->Clear(name, 1));
	}
	state.counters["ops_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SemaphoreTakeClear);

// Four threads and four fibers take and clear one name; manual time of the whole run.
static void BM_SemaphoreContended(benchmark::State& state)
{
	constexpr int kRounds = 2000;
	SchedulerScope scope;
	VRefPtr<VQzSemaphoreList> list(new VQzSemaphoreList, false);
	const VString name("bench");
	for (auto _ : state) {
		std::atomic<int> finished{ 0 };
		auto work = [&](sLONG inKey) {
			for (int i = 0; i < kRounds; ++i) {
				while (!list->LockWithTimeout(name, inKey, 60000)) {}
				(void)list->Clear(name, inKey);
				if (i % 16 == 0)
					VTask::YieldNow();
			}
			finished.fetch_add(1);
			VTaskMgr::Get()->WakeMainTask();
		};
		auto start = std::chrono::steady_clock::now();
		for (int i = 0; i < 4; ++i)
			NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) { work(inProcess->GetNumber()); }, 0, VString("fiber"), kNewProcessType, 0, nullptr);
		std::vector<std::thread> threads;
		for (int i = 0; i < 4; ++i)
			threads.emplace_back([&, i] { work(1000 + i); });
		scope.Scheduler().RunWhile([&] { return finished.load() < 8; });
		for (auto& thread : threads)
			thread.join();
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		scope.Scheduler().RunWhile([] { return IsAnyProcessAlive(); });
	}
	state.counters["ops_per_s"] = benchmark::Counter(double(state.iterations()) * 8 * kRounds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SemaphoreContended)->UseManualTime()->Iterations(5);

namespace {

class EchoMethods : public IBridgeMethods {
public:
	VError RunCall(VBridgeMethodCall& ioCall, bool) override
	{
		ioCall.fResult = new VLong(1);
		return 0;
	}
	bool HasDatabaseMethod(sWORD) override { return false; }
};

} // namespace

// A thread calls through the bridge process; the latency of each call.
static void BM_BridgeCallFromThread(benchmark::State& state)
{
	SchedulerScope scope;
	EchoMethods methods;
	StServiceInstaller<IBridgeMethods> install(BridgeMethodsSlot(), &methods);
	std::vector<double> latencies;
	for (auto _ : state) {
		constexpr int kCalls = 2000;
		std::atomic<int> finished{ 0 };
		std::thread caller([&] {
			const VString name("echo");
			for (int i = 0; i < kCalls; ++i) {
				auto start = std::chrono::steady_clock::now();
				VBridgeMethodCall call;
				call.fMethodName = &name;
				(void)CallMethodFromAnyTask(call, nullptr);
				latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
			}
			finished.store(1);
			VTaskMgr::Get()->WakeMainTask();
		});
		scope.Scheduler().RunWhile([&] { return finished.load() == 0; });
		caller.join();
	}
	scope.AbortAll();
	std::sort(latencies.begin(), latencies.end());
	state.counters["p50_us"] = latencies[latencies.size() / 2];
	state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_BridgeCallFromThread)->Iterations(3);

namespace {

// One step of a loop with some work: a hash over a short text.
uint64_t Step(uint64_t inSeed, const std::string& inText)
{
	uint64_t hash = inSeed;
	for (char c : inText)
		hash = (hash ^ uint8_t(c)) * 1099511628211ull;
	return hash;
}

} // namespace

// A million steps, with (1) or without (0) a progress report at every step.
static void BM_ProgressLoop(benchmark::State& state)
{
	const bool report = state.range(0) != 0;
	const std::string text(200, 'x');
	CreateProgressManager();
	for (auto _ : state) {
		VRefPtr<VQzProgressIndicator> indicator(new VQzProgressIndicator(VString("bench"), VString("Cadran_1"), kProgressThermometers, kProgressDelayedDialog), false);
		indicator->BeginSession(1000000);
		uint64_t hash = 0;
		for (sLONG8 i = 0; i < 1000000; ++i) {
			hash = Step(hash, text);
			if (report && !indicator->Progress(i))
				break;
		}
		benchmark::DoNotOptimize(hash);
		indicator->EndSession();
	}
	DeleteProgressManager();
}
BENCHMARK(BM_ProgressLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
