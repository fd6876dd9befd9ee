// Cost of a fiber switch and of message round trips between tasks of each style, and of the
// main thread's stack read at every program's start against glibc's reading of it.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"

#include <benchmark/benchmark.h>
#include <boost/context/fiber.hpp>

#include <chrono>
#include <pthread.h>
#include <vector>

using namespace ulmo;

namespace {

VRefPtr<VTask> Start(ETaskStyle inStyle, TaskRunProc inRoutine)
{
	VRefPtr<VTask> task(new VTask(0, inStyle, std::move(inRoutine)), false);
	task->Run();
	return task;
}

sLONG ServeMessages(VTask* inSelf)
{
	while (!inSelf->IsDying())
		inSelf->WaitAndExecuteMessages(-1);
	return 0;
}

class NoOp : public VMessage {
protected:
	void DoExecute() override {}
};

void StopTask(VTask* inTask)
{
	inTask->Kill();
	inTask->WaitForDeath(-1);
}

} // namespace

// Main task to fiber and back: two switches per iteration.
static void BM_FiberSwitch(benchmark::State& state)
{
	VTask* main = VTask::GetMain();
	auto fiber = Start(eTaskStyleFiber, [main](VTask* self) {
		while (!self->IsDying())
			main->YieldToFiber();
		return 0;
	});
	for (auto _ : state)
		fiber->YieldToFiber();
	state.SetItemsProcessed(state.iterations() * 2);
	fiber->Kill();
	fiber->YieldToFiber();
	fiber->WaitForDeath(-1);
}
BENCHMARK(BM_FiberSwitch);

// The same pair over 100 fibers in turn, as the scheduler's processes are run: each switch
// lands on a stack and a task that the 99 others pushed out of the caches.
static void BM_FiberSwitch_100Fibers(benchmark::State& state)
{
	VTask* main = VTask::GetMain();
	std::vector<VRefPtr<VTask>> fibers;
	for (int i = 0; i < 100; ++i) {
		fibers.push_back(Start(eTaskStyleFiber, [main](VTask* self) {
			while (!self->IsDying())
				main->YieldToFiber();
			return 0;
		}));
	}
	for (auto _ : state) {
		for (const auto& fiber : fibers)
			fiber->YieldToFiber();
	}
	state.SetItemsProcessed(state.iterations() * 200);
	for (const auto& fiber : fibers) {
		fiber->Kill();
		fiber->YieldToFiber();
		fiber->WaitForDeath(-1);
	}
}
BENCHMARK(BM_FiberSwitch_100Fibers);

// Main task sends to a fiber that serves its messages, and waits for the answer.
static void BM_MessageRoundTrip_MainToFiber(benchmark::State& state)
{
	auto fiber = Start(eTaskStyleFiber, ServeMessages);
	VRefPtr<NoOp> message;
	for (auto _ : state) {
		message.Adopt(new NoOp);
		(void)message->SendTo(fiber.Get()); // only the round trip is timed
	}
	StopTask(fiber.Get());
}
BENCHMARK(BM_MessageRoundTrip_MainToFiber);

// Main task (the main thread's cooperative context) sends to a thread.
static void BM_MessageRoundTrip_MainToThread(benchmark::State& state)
{
	auto thread = Start(eTaskStylePreemptive, ServeMessages);
	VRefPtr<NoOp> message;
	for (auto _ : state) {
		message.Adopt(new NoOp);
		(void)message->SendTo(thread.Get()); // only the round trip is timed
	}
	StopTask(thread.Get());
}
BENCHMARK(BM_MessageRoundTrip_MainToThread)->UseRealTime();

// A thread sends to a fiber: the main thread must wake up from its idle wait each time.
static void BM_MessageRoundTrip_ThreadToFiber(benchmark::State& state)
{
	auto fiber = Start(eTaskStyleFiber, ServeMessages);
	for (auto _ : state) {
		const int64_t count = 1000;
		VSyncEvent done;
		std::chrono::steady_clock::duration elapsed{};
		auto sender = Start(eTaskStylePreemptive, [&](VTask*) {
			auto start = std::chrono::steady_clock::now();
			for (int64_t i = 0; i < count; ++i) {
				VRefPtr<NoOp> message(new NoOp, false);
				(void)message->SendTo(fiber.Get()); // only the round trip is timed
			}
			elapsed = std::chrono::steady_clock::now() - start;
			done.Unlock();
			return 0;
		});
		done.Lock(); // the main task runs the fiber meanwhile
		sender->WaitForDeath(-1);
		state.SetIterationTime(std::chrono::duration<double>(elapsed).count() / double(count));
	}
	StopTask(fiber.Get());
}
BENCHMARK(BM_MessageRoundTrip_ThreadToFiber)->UseManualTime()->Iterations(20);

// The same two switches with Boost.Context alone: what the task layer adds is the difference.
static void BM_RawContextSwitch(benchmark::State& state)
{
	namespace ctx = boost::context;
	bool stop = false;
	ctx::fiber other([&stop](ctx::fiber&& inCaller) {
		while (!stop)
			inCaller = std::move(inCaller).resume();
		return std::move(inCaller);
	});
	for (auto _ : state)
		other = std::move(other).resume();
	stop = true;
	other = std::move(other).resume();
	state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RawContextSwitch);

// A lock taken and given back with nobody waiting: the common case of the engine's catalog locks.
void BM_CriticalSectionUncontended(benchmark::State& state)
{
	VCriticalSection lock;
	for (auto _ : state) {
		lock.Lock();
		lock.Unlock();
	}
}
BENCHMARK(BM_CriticalSectionUncontended);

// The main thread's stack as each program's start reads it (the benchmark's main thread, with
// this program's libraries mapped), and as glibc's pthread_getattr_np reads it from
// /proc/self/maps.
static void BM_MainThreadStack(benchmark::State& state)
{
	for (auto _ : state) {
		char* bottom = nullptr;
		VSize bytes = 0;
		benchmark::DoNotOptimize(VTask::GetMainThreadStack(bottom, bytes));
		benchmark::DoNotOptimize(bottom);
	}
}
BENCHMARK(BM_MainThreadStack);

static void BM_MainThreadStack_glibc(benchmark::State& state)
{
	for (auto _ : state) {
		pthread_attr_t attr;
		benchmark::DoNotOptimize(pthread_getattr_np(pthread_self(), &attr));
		pthread_attr_destroy(&attr);
	}
}
BENCHMARK(BM_MainThreadStack_glibc);
