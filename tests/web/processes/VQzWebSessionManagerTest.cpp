// The web process pool as its callers on request workers use it: a process acquired runs the
// messages sent to it in its own task, goes back to the pool when it has time left, is found
// by its identifier and ends once expired. The main task runs the scheduler meanwhile.

#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "platform/base/VMessage.h"
#include "platform/wire/http/HTTPErrors.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

class WebProcessPool : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
		VWebSettings::Get().ResetAll();
		VQzWebSessionManager::Get().Start();
	}
	void TearDown() override
	{
		VQzWebSessionManager::Get().Stop();
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
		VWebSettings::Get().ResetAll();
	}
	// Runs the body on a thread of its own, as a request worker, while the main task schedules.
	void OnRequestWorker(std::function<void()> inBody)
	{
		std::atomic<bool> done{ false };
		std::thread worker([&] {
			(void)VTask::GetCurrent();
			inBody();
			done.store(true);
		});
		VQzScheduler::Get()->RunWhile([&] { return !done.load(); });
		worker.join();
	}
	// The process number of the task the message ran in.
	static sLONG RunIn(VQzWebProcess* inProcess)
	{
		std::atomic<sLONG> number{ 0 };
		VRefPtr<VMessage> message(new VFunctionMessage([&] {
			VQzTask* process = GetCurrentProcessContext();
			number.store(process ? process->GetNumber() : -1);
		}),
			false);
		EXPECT_EQ(inProcess->Execute(message.Get()), VE_OK);
		return number.load();
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
};

TEST_F(WebProcessPool, ProcessesWithTimeLeftAreTakenAgainAndOthersEnd)
{
	OnRequestWorker([&] {
		VQzWebProcess* first = VQzWebSessionManager::Get().AcquireWebProcess(60, VString(), VUUID(true), true);
		ASSERT_TRUE(first);
		EXPECT_TRUE(first->IsInUse());
		const sLONG number = RunIn(first);
		EXPECT_GT(number, 0);
		EXPECT_EQ(first->GetProcessNumber(), number);
		const VString identifier = first->GetIdentifier();
		EXPECT_EQ(GetProcessType(number), kWebProcessType);
		VQzWebSessionManager::Get().ReleaseWebProcess(first);
		EXPECT_EQ(GetProcessType(number), kPooledWebProcessType);

		std::vector<VTaskID> tasks;
		std::vector<VString> identifiers;
		std::vector<sLONG8> expiries;
		VQzWebSessionManager::Get().ListPooledProcesses(tasks, identifiers, expiries);
		ASSERT_EQ(identifiers.size(), 1u);
		EXPECT_EQ(identifiers[0], identifier);

		// The pooled process serves the next acquisition; one of time-out 0 is always new.
		VQzWebProcess* again = VQzWebSessionManager::Get().AcquireWebProcess(60, VString(), VUUID(true), true);
		ASSERT_TRUE(again);
		EXPECT_EQ(again->GetIdentifier(), identifier);
		VQzWebProcess* once = VQzWebSessionManager::Get().AcquireWebProcess(0, VString(), VUUID(true), true);
		ASSERT_TRUE(once);
		EXPECT_NE(once->GetIdentifier(), identifier);
		const sLONG onceNumber = RunIn(once);
		EXPECT_NE(onceNumber, number);
		VQzWebSessionManager::Get().ReleaseWebProcess(once);
		VQzWebSessionManager::Get().ReleaseWebProcess(again);

		// Identifiers compare exactly; an expired process ends within about a second.
		EXPECT_EQ(VQzWebSessionManager::Get().CountProcessesByID(identifier), 1);
		std::string lower = identifier.ToUTF8();
		for (char& c : lower)
			c = char(std::tolower(uint8_t(c)));
		EXPECT_EQ(VQzWebSessionManager::Get().CountProcessesByID(VString(lower.c_str())), 0);
		VQzWebSessionManager::Get().ExpireProcessesByID(identifier);
		auto running = [](sLONG inNumber) { return bool(VRefPtr<VQzTask>(FindProcessByNumber(inNumber), false)); };
		for (int i = 0; i < 100 && (running(number) || running(onceNumber)); ++i)
			VTask::Sleep(50);
		EXPECT_FALSE(running(number));
		EXPECT_FALSE(running(onceNumber)) << "a process of time-out 0 serves one request";
		EXPECT_EQ(VQzWebSessionManager::Get().CountLiveTasks(), 0);
		EXPECT_EQ(VQzWebSessionManager::Get().CountProcessesByID(identifier), 0);
	});
}

// Processes of time-out 0 serve one request each and leave the count as they are released:
// requests one after another never find the pool full, however small.
TEST_F(WebProcessPool, OneRequestProcessesNeverFillThePool)
{
	VWebSettings::Get().SetMaxConcurrentProcesses(1);
	OnRequestWorker([&] {
		std::set<std::string> identifiers;
		for (int i = 0; i < 12; ++i) {
			VQzWebProcess* process = VQzWebSessionManager::Get().AcquireWebProcess(0, VString(), VUUID(true), true);
			ASSERT_TRUE(process) << "request " << i;
			EXPECT_GT(RunIn(process), 0);
			const VString identifier = process->GetIdentifier();
			identifiers.insert(identifier.ToUTF8());
			VQzWebSessionManager::Get().ReleaseWebProcess(process);
			EXPECT_EQ(VQzWebSessionManager::Get().CountProcessesByID(identifier), 0) << "a released process of time-out 0 leaves the count at once";
		}
		EXPECT_EQ(identifiers.size(), 12u) << "each request has a process of its own";
		for (int i = 0; i < 100 && VQzWebSessionManager::Get().CountLiveTasks() > 0; ++i)
			VTask::Sleep(50);
		EXPECT_EQ(VQzWebSessionManager::Get().CountLiveTasks(), 0);
	});
}

// Every live process is listed, in use or pooled, with its last use; the counts keep the
// highest number seen once fewer run.
// Sessions made on request workers while the pool stops: one whose task was still starting
// when the pool stopped is not listed afterwards, and no session or one-request process is
// made once it stopped: every process ends without being killed.
TEST_F(WebProcessPool, NoSessionOutlivesTheStopOfThePool)
{
	VWebSettings::Get().SetAutomaticSessionManagement(true);
	VQzWebSessionManager& manager = VQzWebSessionManager::Get();
	for (int round = 0; round < 5; ++round) {
		manager.Start();
		std::atomic<bool> stopped{ false };
		std::atomic<int> made{ 0 }, running{ 4 }, after{ 0 };
		std::vector<std::thread> workers;
		for (int w = 0; w < 4; ++w)
			workers.emplace_back([&] {
				(void)VTask::GetCurrent();
				for (int i = 0; i < 200; ++i) {
					const bool wasStopped = stopped.load();
					VQzWebSession* session = manager.CreateSession(VString("127.0.0.1"), VUUID(true));
					if (session && wasStopped)
						++after;
					if (session)
						++made;
					manager.EndSessionRequest(session);
				}
				// Nor does a request of one process (REST, SOAP) get one.
				if (VQzWebProcess* process = manager.AcquireWebProcess(0, VString(), VUUID(true), false)) {
					++after;
					manager.ReleaseWebProcess(process);
				}
				--running;
			});
		// The pool stops once the workers are under way.
		VQzScheduler::Get()->RunWhile([&] { return made.load() < 8 && running.load() > 0; });
		manager.Stop();
		stopped.store(true);
		VQzScheduler::Get()->RunWhile([&] { return running.load() > 0; });
		for (std::thread& worker : workers)
			worker.join();
		EXPECT_EQ(after.load(), 0) << "round " << round << ": a process was made after the stop";
		EXPECT_EQ(manager.CountSessions(), 0) << "round " << round;
		// Those that were made end by themselves, as the stop asks (at most 10 seconds).
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		VQzScheduler::Get()->RunWhile([&] { return manager.CountLiveTasks() > 0 && std::chrono::steady_clock::now() < deadline; });
		EXPECT_EQ(manager.CountLiveTasks(), 0) << "round " << round;
	}
}

TEST_F(WebProcessPool, LiveProcessesAreListedAndCounted)
{
	OnRequestWorker([&] {
		VQzWebSessionManager& manager = VQzWebSessionManager::Get();
		std::vector<VQzWebProcess*> processes;
		for (int i = 0; i < 3; ++i) {
			VQzWebProcess* process = manager.AcquireWebProcess(60, VString(), VUUID(true), true);
			ASSERT_TRUE(process);
			EXPECT_GT(RunIn(process), 0);
			processes.push_back(process);
		}
		const sLONG8 before = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
		for (VQzWebProcess* process : processes) {
			process->BeginUse();
			process->EndUse();
			EXPECT_GE(process->GetLastUse(), before);
		}
		sLONG current = 0, highest = 0;
		EXPECT_EQ(GetWebProcessCounts(&current, &highest), 3);
		EXPECT_EQ(highest, 3);
		manager.ReleaseWebProcess(processes[0]);

		std::vector<VTaskID> tasks;
		std::vector<VString> identifiers;
		std::vector<sLONG8> expiries;
		manager.ListWebProcesses(tasks, identifiers, expiries);
		ASSERT_EQ(tasks.size(), 3u) << "pooled and in use alike";
		for (size_t i = 0; i < 3; ++i) {
			EXPECT_EQ(identifiers[i], processes[i]->GetIdentifier());
			EXPECT_GT(expiries[i], before + 50 * 1000) << "a minute left";
		}

		for (VQzWebProcess* process : processes)
			process->SetTimeout(-1);
		manager.ReleaseWebProcess(processes[1]);
		manager.ReleaseWebProcess(processes[2]);
		for (int i = 0; i < 100 && manager.CountLiveTasks() > 0; ++i)
			VTask::Sleep(50);
		EXPECT_EQ(GetWebProcessCounts(&current, &highest), 0);
		EXPECT_EQ(current, 0);
		EXPECT_EQ(highest, 3);
	});
}

TEST_F(WebProcessPool, NoMoreThanTheMostProcessesAndNoTaskNoMessage)
{
	VWebSettings::Get().SetMaxConcurrentProcesses(10);
	OnRequestWorker([&] {
		std::vector<VQzWebProcess*> held;
		for (int i = 0; i < 10; ++i) {
			VQzWebProcess* process = VQzWebSessionManager::Get().AcquireWebProcess(60, VString(), VUUID(true), true);
			ASSERT_TRUE(process) << i;
			held.push_back(process);
		}
		EXPECT_EQ(VQzWebSessionManager::Get().AcquireWebProcess(60, VString(), VUUID(true), true), nullptr) << "answered at once, without waiting";
		for (VQzWebProcess* process : held)
			VQzWebSessionManager::Get().ReleaseWebProcess(process);
		VQzWebProcess* pooled = VQzWebSessionManager::Get().AcquireWebProcess(60, VString(), VUUID(true), true);
		EXPECT_TRUE(pooled) << "a released process serves again";
		VQzWebSessionManager::Get().ReleaseWebProcess(pooled);
		VQzWebSessionManager::Get().ReleaseWebProcess(nullptr);
		// Stopping the pool ends them all, though none was ever sent a message.
		VQzWebSessionManager::Get().Stop();
		for (int i = 0; i < 100 && VQzWebSessionManager::Get().CountLiveTasks() > 0; ++i)
			VTask::Sleep(50);
		EXPECT_EQ(VQzWebSessionManager::Get().CountLiveTasks(), 0);
	});
	// A process whose task never started answers 500 and runs nothing.
	VRefPtr<VQzWebProcess> orphan(new VQzWebProcess(10, VString(), VUUID(), VUUID(), VUUID(), true), false);
	bool ran = false;
	VRefPtr<VMessage> message(new VFunctionMessage([&] { ran = true; }), false);
	EXPECT_EQ(orphan->Execute(message.Get()), VE_HTTP_INTERNAL_ERROR);
	EXPECT_FALSE(ran);
	VTask::GetCurrent()->FlushErrors();
}

} // namespace
