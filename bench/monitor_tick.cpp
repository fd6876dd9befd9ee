// One tick of the administration monitor's data controller with the processes list watched,
// on a program running 1,000 cooperative tasks and 50 preemptive ones: every process value is
// due, so the tick samples each task's type, state, name, CPU time and activity. Against it,
// one run of `ps -L -o lwp,time,stat -p PID`, which reads the same threads' times from /proc.
// Target: the tick no slower than one ps run.

#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "platform/base/VTask.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr int kCooperativeTasks = 1000;
constexpr int kPreemptiveTasks = 50;

// The tasks live for the whole program: made once, parked until it ends.
struct Tasks {
	std::atomic<bool> fEnd{ false };
	std::vector<VRefPtr<VTask>> fTasks;
	Tasks()
	{
		for (int i = 0; i < kCooperativeTasks + kPreemptiveTasks; ++i) {
			bool preemptive = i >= kCooperativeTasks;
			VRefPtr<VTask> task(new VTask(0, preemptive ? eTaskStylePreemptive : eTaskStyleFiber, [this](VTask* inSelf) {
				while (!fEnd.load() && !inSelf->IsDying())
					VTask::Sleep(50);
				return 0;
			}), false);
			task->SetName(VString(std::string(preemptive ? "Worker " : "Process ") + std::to_string(i)));
			task->Run();
			fTasks.push_back(task);
		}
	}
};

Tasks& RunningTasks()
{
	static auto* sTasks = new Tasks;
	return *sTasks;
}

void BM_MonitorTick(benchmark::State& ioState)
{
	RunningTasks();
	VRefPtr<VQzServerDataController> controller(new VQzServerDataController, false);
	controller->Init(false);
	controller->SetProcessesWanted(true);
	uLONG elapsed = 1000;
	controller->UpdateAt(elapsed);
	for (auto _ : ioState) {
		// Past every value's period: each one samples.
		elapsed += 1001;
		controller->UpdateAt(elapsed);
	}
	ioState.counters["processes"] = double(controller->GetProcessesArray()->GetObjects().size());
}
BENCHMARK(BM_MonitorTick)->Unit(benchmark::kMillisecond);

void BM_PsThreads(benchmark::State& ioState)
{
	RunningTasks();
	std::string command = "ps -L -o lwp,time,stat -p " + std::to_string(getpid());
	size_t lines = 0;
	for (auto _ : ioState) {
		FILE* pipe = popen(command.c_str(), "r");
		char buffer[4096];
		lines = 0;
		while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
			for (size_t i = 0; i < read; ++i)
				lines += buffer[i] == '\n';
		}
		pclose(pipe);
	}
	ioState.counters["threads"] = double(lines > 0 ? lines - 1 : 0);
}
BENCHMARK(BM_PsThreads)->Unit(benchmark::kMillisecond);

} // namespace
