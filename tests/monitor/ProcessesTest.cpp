#include "MonitorTestSupport.h"

#include "../platform/base/TaskTestSupport.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "platform/base/VStream.h"
#include "platform/base/VTaskMgr.h"
#include "app/scheduler/VQzScheduler.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VValueBag.h"
#include "network/users/VQzServerUser.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace ulmo;
using namespace ulmo::test;
using namespace monitor_test;

namespace {

using Proxy = VValueController_ProcessProxy;

VObjectController* FindByName(VObjectsArrayController& inArray, const std::string& inName)
{
	for (VObjectController* object : inArray.GetObjects()) {
		VRefPtr<VValueController> name(object->FindValueByKind(Proxy::kKindName), false);
		VString text;
		if (name && name->GetString(text).ToUTF8() == inName)
			return object;
	}
	return nullptr;
}

sLONG FigureOf(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	return value ? value->GetLong() : -999;
}

// utime + stime of one thread of this process, seconds, as ps reads them.
double ThreadCPUSeconds(sLONG inThread)
{
	std::ifstream in("/proc/self/task/" + std::to_string(inThread) + "/stat");
	std::string line;
	std::getline(in, line);
	std::istringstream fields(line.substr(line.rfind(')') + 2));
	std::string field;
	unsigned long long user = 0, system = 0;
	for (int i = 3; i <= 15 && fields >> field; ++i) {
		if (i == 14)
			user = std::stoull(field);
		if (i == 15)
			system = std::stoull(field);
	}
	return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

TEST(ProcessValues, TypesAndRoundingFollowTheirTables)
{
	const std::pair<const char*, sLONG> kinds[] = {
		{ "SQLS", 10 }, { "SQLN", 2 }, { "WKPS", 9 }, { "HTTP", 13 }, { "DBQU", 8 }, { "DBQM", 3 }, { "LOGG", 25 }, { "zzzz", 28 },
	};
	for (const auto& [code, type] : kinds)
		EXPECT_EQ(Proxy::TypeOfTaskKind(MakeOsType(*reinterpret_cast<const char(*)[5]>(code))), type) << code;
	EXPECT_EQ(Proxy::TypeOfProcess(5, false), 29);
	EXPECT_EQ(Proxy::TypeOfProcess(5, true), 39);
	EXPECT_EQ(Proxy::TypeOfProcess(-3, true), 33);
	EXPECT_EQ(Proxy::TypeOfProcess(-32, false), 9);
	EXPECT_EQ(Proxy::TypeOfProcess(1, true), 1);
	const std::pair<double, sLONG> seconds[] = { { 2.01, 3 }, { 2.0, 2 }, { 0.0, 0 }, { -1.0, 0 }, { std::nan(""), 0 } };
	for (const auto& [in, out] : seconds)
		EXPECT_EQ(Proxy::RoundCPUSeconds(in), out) << in;
}

TEST(ProcessesList, AWorkersCPUTimeAndActivityFollowItsThread)
{
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false));
	VObjectsArrayController_Processes& processes = *server->GetProcessesArray();
	std::atomic<bool> spin{ true };
	std::atomic<sLONG> thread{ 0 };
	auto worker = StartTask(eTaskStylePreemptive, [&](VTask* inSelf) {
		inSelf->SetName(VString("Spinner"));
		thread = sLONG(gettid());
		volatile double sink = 0;
		while (spin.load())
			sink = sink + 1.0;
		while (!inSelf->IsDying())
			VTask::Sleep(5);
		return 0;
	});
	while (thread.load() == 0)
		VTask::Sleep(1);

	// Not watched: nothing is listed.
	server->UpdateAt(100);
	EXPECT_TRUE(processes.GetObjects().empty());
	EXPECT_GT(processes.GetTaskCount(), 0);

	server->SetProcessesWanted(true);
	const auto wallBefore = std::chrono::steady_clock::now();
	server->UpdateAt(1000);
	const double cpuAfter = ThreadCPUSeconds(thread.load());
	VObjectController* spinner = FindByName(processes, "Spinner");
	ASSERT_NE(spinner, nullptr);
	VTask* main = VTaskMgr::Get()->GetMainTask();
	for (VObjectController* object : processes.GetObjects())
		EXPECT_NE(static_cast<VObjectController_Process*>(object)->GetTask(), main);
	size_t listed = processes.GetObjects().size();
	// The same task manager's stamp: no new object.
	server->UpdateAt(1001);
	EXPECT_EQ(processes.GetObjects().size(), listed);

	// At least a second and a bit of the worker's own time, however long a loaded machine takes.
	for (int i = 0; i < 3000 && ThreadCPUSeconds(thread.load()) - cpuAfter < 1.2; ++i)
		VTask::Sleep(20);
	const double cpuBefore = ThreadCPUSeconds(thread.load());
	server->UpdateAt(2300);
	const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
	spin = false;
	VRefPtr<VValueController> activity(spinner->FindValueByKind(Proxy::kKindActivity), false);
	// The share of the processor the worker had between the two samples is at least what it had
	// between the two readings inside them (less the clock's 10 ms steps); near 100 when quiet.
	EXPECT_GT(activity->GetReal(), 100.0 * (cpuBefore - cpuAfter - 0.02) / wall * 0.95) << cpuBefore - cpuAfter << " s of " << wall << " s";
	EXPECT_LE(activity->GetReal(), 100.0);
	EXPECT_FALSE(activity->GetHistory().empty());
	sLONG cpu = FigureOf(spinner, Proxy::kKindCPUTime);
	EXPECT_GE(cpu, 1);
	EXPECT_NEAR(double(cpu), ThreadCPUSeconds(thread.load()), 1.0);
	EXPECT_EQ(FigureOf(spinner, Proxy::kKindType), 28);
	EXPECT_EQ(FigureOf(spinner, Proxy::kKindState), 9); // running

	// A remote monitor sees the same list.
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> client(new VQzServerDataController, false);
	ASSERT_TRUE(client->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return client->ReadUpdate(&ioStream); }), VE_OK);
	VObjectController* mirrored = FindByName(*client->GetProcessesArray(), "Spinner");
	ASSERT_NE(mirrored, nullptr);
	EXPECT_EQ(FigureOf(mirrored, Proxy::kKindCPUTime), cpu);
	// The task count travels with the changes.
	Bytes changes = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, client->GetVersion(), 0), VE_OK); });
	ASSERT_EQ(ReadBytes(changes, [&](VStream& ioStream) { return client->ReadUpdate(&ioStream); }), VE_OK);
	EXPECT_EQ(client->GetProcessesArray()->GetTaskCount(), processes.GetTaskCount());
	EXPECT_EQ(client->GetProcessesArray()->GetTaskStamp(), processes.GetTaskStamp());

	// The task gone, its object ends and leaves at the next tick.
	sLONG id = spinner->GetID();
	worker->Kill();
	ASSERT_TRUE(worker->WaitForDeath(kLongWait));
	server->UpdateAt(3500);
	EXPECT_EQ(processes.FindObject(id), nullptr);
	EXPECT_FALSE(server->GetRemovedKeys(id).empty());
}

// Workers that spin through the ticks their schedule names and block between them, with no
// processor time at all, beside workers that never wake: a mirror polled now and then holds
// every activity history exactly as the server does, and an update carries the activity of
// the workers that moved only.
TEST(ProcessesList, AMirrorHoldsTheServersActivityHistoriesWhileOnlyMovingProcessesTravel)
{
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false));
	server->SetProcessesWanted(true);
	struct Worker {
		const char* fName;
		int fBusyEvery; // ticks: busy when the tick is a multiple of it; 0 never
		std::atomic<int> fRun{ 0 }; // 1 spins, 2 ends
		VRefPtr<VTask> fTask;
	};
	Worker workers[] = { { "Steady", 1 }, { "Sometimes", 3 }, { "Rarely", 7 }, { "Sleeper A", 0 }, { "Sleeper B", 0 } };
	for (Worker& worker : workers) {
		worker.fTask = StartTask(eTaskStylePreemptive, [&worker](VTask* inSelf) {
			inSelf->SetName(VString(worker.fName));
			volatile double sink = 0;
			for (int run = 0; (run = worker.fRun.load()) != 2;) {
				if (run == 1)
					sink = sink + 1.0;
				else
					worker.fRun.wait(0);
			}
			return 0;
		});
	}
	const auto stopWorkers = [&] {
		for (Worker& worker : workers) {
			worker.fRun = 2;
			worker.fRun.notify_all();
			(void)worker.fTask->WaitForDeath(kLongWait);
		}
	};
	server->UpdateAt(1000);
	VRefPtr<VQzServerDataController> client(new VQzServerDataController, false);
	ASSERT_TRUE(client->Init(true));
	const auto poll = [&] {
		Bytes packet = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, client->GetVersion(), sLONG(client->GetLastChangeElapsed())), VE_OK); });
		return ReadBytes(packet, [&](VStream& ioStream) { return client->ReadUpdate(&ioStream); });
	};
	ASSERT_EQ(poll(), VE_OK);

	const auto activityOf = [](VQzServerDataController& inData, const char* inName) {
		VObjectController* process = FindByName(*inData.GetProcessesArray(), inName);
		return process ? VRefPtr<VValueController>(process->FindValueByKind(Proxy::kKindActivity), false) : VRefPtr<VValueController>();
	};
	bool sleepersStayedOut = true;
	for (int tick = 2; tick <= 40; ++tick) {
		// Only a worker given work is woken: a wake-up costs the sleepers processor time.
		for (Worker& worker : workers) {
			if (worker.fBusyEvery && tick % worker.fBusyEvery == 0) {
				worker.fRun = 1;
				worker.fRun.notify_all();
			}
		}
		VTask::Sleep(15);
		for (Worker& worker : workers)
			worker.fRun = 0;
		const sLONG8 before = server->GetVersion();
		// A little over the values' second, so that each tick samples them.
		server->UpdateAt(uLONG(tick) * 1100);
		std::vector<sLONG> changed;
		server->CollectChangesSince(before + 1, changed, nullptr);
		for (const char* sleeper : { "Sleeper A", "Sleeper B" })
			if (VRefPtr<VValueController> activity = activityOf(*server, sleeper); activity && tick > 3)
				sleepersStayedOut = sleepersStayedOut && std::find(changed.begin(), changed.end(), activity->GetID()) == changed.end();
		// Polls one, two or three ticks apart.
		if (tick % 3 == 0 || tick % 5 == 0) {
			ASSERT_EQ(poll(), VE_OK) << "tick " << tick;
		}
	}
	stopWorkers();
	ASSERT_EQ(poll(), VE_OK);
	EXPECT_TRUE(sleepersStayedOut) << "an idle process's activity is no change";
	for (const Worker& worker : workers) {
		VRefPtr<VValueController> served = activityOf(*server, worker.fName), mirrored = activityOf(*client, worker.fName);
		ASSERT_TRUE(served && mirrored) << worker.fName;
		std::vector<std::pair<uLONG, float>> servedPoints, mirroredPoints;
		for (const HistoryPoint& point : served->GetHistory())
			servedPoints.push_back({ point.fTime, point.fValue });
		for (const HistoryPoint& point : mirrored->GetHistory())
			mirroredPoints.push_back({ point.fTime, point.fValue });
		EXPECT_EQ(mirroredPoints, servedPoints) << worker.fName;
		EXPECT_EQ(mirrored->GetReal(), served->GetReal()) << worker.fName;
		if (worker.fBusyEvery == 0)
			EXPECT_LE(servedPoints.size(), 2u) << worker.fName << ": an idle process adds no point";
		else
			EXPECT_GT(servedPoints.size(), 3u) << worker.fName;
	}
}

namespace {

// Language processes under the main task's scheduler, as the server runs its clients' tasks.
class ProcessGroups : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
	}
	void TearDown() override
	{
		fStop = true;
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	static bool RunUntil(const std::function<bool()>& inDone)
	{
		const sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(600);
		VQzScheduler::Get()->RunWhile([&] { return !inDone() && VQzScheduler::Now() < end; });
		return inDone();
	}
	// A process that registers its task for inUser (as its client process's first task or
	// its second), works inSpinSeconds of processor time and waits until told to end.
	void StartClientProcess(const char* inName, VQzServerUser* inUser, const VUUID& inProcessUUID, bool inSecond, double inSpinSeconds, std::atomic<bool>* outReady,
		std::atomic<bool>* inEnd = nullptr)
	{
		std::atomic<bool>* stop = &fStop;
		ASSERT_GT(NewLanguageProcess([=](VQzTask* inProcess, IRefCountable*) {
			if (inUser)
				inUser->RegisterTask(inProcessUUID, inProcess->GetTask(), inSecond, inProcess->GetNumber(), inName);
			const double until = inProcess->GetTask()->GetCPUTime() + inSpinSeconds;
			volatile double sink = 0;
			while (inProcess->GetTask()->GetCPUTime() < until)
				sink = sink + 1.0;
			outReady->store(true);
			while (!stop->load() && !(inEnd && inEnd->load()) && !inProcess->GetTask()->IsDying())
				VTask::Sleep(5);
			if (inUser)
				inUser->UnregisterTask(inProcess->GetTask());
		}, 0, VString(inName), kNewProcessType, 0, nullptr), 0);
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	std::atomic<bool> fStop{ false };
	// The processes unregister from it as they end, in TearDown: it outlives the test's body.
	VQzServerUserManager fUsers;
};

Real RealOf(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	return value ? value->GetReal() : -999;
}

} // namespace

// A client's task and its engine twin make one group under the client's task, whose CPU time
// and activity are the group's totals while the groups are shown; both give their figures to
// their user's line, which takes back a process's share when the process ends.
TEST_F(ProcessGroups, AClientsTaskAndItsTwinShareAGroupAndGiveTheirFiguresToTheirUser)
{
	VQzServerUserManager& users = fUsers;
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	ann->OpenSession("ann", 1, "task");
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &users));
	server->SetProcessesWanted(true);
	server->SetUsersWanted(true);

	const VUUID process(true);
	std::atomic<bool> clientReady{ false }, twinReady{ false }, otherReady{ false }, twinEnd{ false };
	StartClientProcess("Client task", ann.Get(), process, false, 2.1, &clientReady);
	StartClientProcess("Twin", ann.Get(), process, true, 1.1, &twinReady, &twinEnd);
	StartClientProcess("Alone", nullptr, VUUID(true), false, 0, &otherReady);
	ASSERT_TRUE(RunUntil([&] { return clientReady && twinReady && otherReady; }));

	uLONG now = 1000;
	for (int i = 0; i < 3; ++i, now += 1100)
		server->UpdateAt(now);
	VObjectsArrayController_Processes& processes = *server->GetProcessesArray();
	auto* client = static_cast<VObjectController_Process*>(FindByName(processes, "Client task"));
	auto* twin = static_cast<VObjectController_Process*>(FindByName(processes, "Twin"));
	auto* alone = static_cast<VObjectController_Process*>(FindByName(processes, "Alone"));
	ASSERT_TRUE(client && twin && alone);
	EXPECT_EQ(FigureOf(client, Proxy::kKindType), 21) << "a client's process";
	EXPECT_EQ(FigureOf(twin, Proxy::kKindType), 8) << "a client's engine task";
	EXPECT_EQ(FigureOf(alone, Proxy::kKindType), 1) << "a process of the server's own";
	EXPECT_TRUE(client->IsOwnParent());
	EXPECT_EQ(twin->GetParent(), client);
	EXPECT_TRUE(twin->IsGroupedChild());
	EXPECT_NE(alone->GetParent(), client);
	VString shown;
	twin->GetDisplayName(shown, true);
	EXPECT_EQ(shown.ToUTF8(), "Client task") << "a member is listed under its root's name";

	// The totals while grouped, each process's own figures while not.
	const sLONG groupCPU = FigureOf(client, Proxy::kKindCPUTime);
	const Real groupActivity = RealOf(client, Proxy::kKindActivity);
	processes.SetGroupingSwitch(false);
	const sLONG clientCPU = FigureOf(client, Proxy::kKindCPUTime);
	const sLONG twinCPU = FigureOf(twin, Proxy::kKindCPUTime);
	EXPECT_GE(clientCPU, 3);
	EXPECT_GE(twinCPU, 2);
	EXPECT_EQ(groupCPU, clientCPU + twinCPU);
	EXPECT_NEAR(groupActivity, RealOf(client, Proxy::kKindActivity) + RealOf(twin, Proxy::kKindActivity), 0.01);
	processes.SetGroupingSwitch(true);

	// The user's line has both processes' time and nobody else's.
	ASSERT_EQ(server->GetUsersArray()->GetObjects().size(), 1u);
	VObjectController* user = server->GetUsersArray()->GetObjects().front();
	VRefPtr<VObjectController_User> found(server->GetUsersArray()->FindUserObject(ann.Get()), false);
	EXPECT_EQ(found.Get(), user);
	EXPECT_EQ(client->GetUser(), user);
	EXPECT_EQ(alone->GetUser(), nullptr);
	EXPECT_EQ(FigureOf(user, VValueController_UserProxy::kKindProcessorTime), clientCPU + twinCPU);

	// A remote monitor sees the same group and totals.
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> mirror(new VQzServerDataController, false);
	ASSERT_TRUE(mirror->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return mirror->ReadUpdate(&ioStream); }), VE_OK);
	VObjectController* mirroredClient = FindByName(*mirror->GetProcessesArray(), "Client task");
	VObjectController* mirroredTwin = FindByName(*mirror->GetProcessesArray(), "Twin");
	ASSERT_TRUE(mirroredClient && mirroredTwin);
	EXPECT_EQ(mirroredTwin->GetParent(), mirroredClient);
	EXPECT_EQ(FigureOf(mirroredClient, Proxy::kKindCPUTime), groupCPU);

	// The twin ends: its share leaves the user's line.
	twinEnd = true;
	VRefPtr<VTask> twinTask(twin->GetTask());
	ASSERT_TRUE(RunUntil([&] { return twinTask->GetState() >= TS_DYING; }));
	server->UpdateAt(now += 1100);
	server->UpdateAt(now += 1100);
	EXPECT_EQ(FindByName(processes, "Twin"), nullptr);
	processes.SetGroupingSwitch(false);
	EXPECT_EQ(FigureOf(user, VValueController_UserProxy::kKindProcessorTime), FigureOf(client, Proxy::kKindCPUTime)) << "the twin's share taken back";
}

namespace {

// The server's postponed connections as the monitor asks them: the tasks that wait.
class AwaitingServer final : public IMonitorServer {
public:
	sLONG GetPort() const override { return 0; }
	bool IsPublishing() const override { return true; }
	void StartPublishing() override {}
	void StopPublishing() override {}
	bool SendUserMessage(const VUUID&, const VValueBag&) override { return false; }
	bool IsUserConnected(const VUUID&) const override { return true; }
	void DisconnectUser(const VUUID&) override {}
	bool IsTaskAwaitingResume(sLONG inTaskID) const override { return fAwaiting.load() == inTaskID; }
	void RequestRestart(const std::optional<VString>&, std::optional<sLONG>, std::function<std::string()>) override {}
	bool IsShuttingDown() const override { return false; }
	bool IsRequestLogging() const override { return false; }
	void SetRequestLogging(bool) override {}
	sLONG8 GetRequestLogMilliseconds() const override { return 0; }
	VRequestLogger* GetRequestLogger() const override { return nullptr; }

	std::atomic<sLONG> fAwaiting{ 0 };
};

std::string TextOfProcess(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	VString text;
	return value ? value->GetString(text).ToUTF8() : "?";
}

} // namespace

// A client's task shows the session name its client sent, also when the task registers with
// the server after its first sample, and state 11 while the server holds it waiting for its
// postponed connection; a remote monitor sees both. A process of the server's own keeps "-".
TEST_F(ProcessGroups, AClientsTaskShowsItsSessionNameAndWaitsForItsResumeInState11)
{
	VRefPtr<VQzServerUser> ann = fUsers.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	VRefPtr<VValueBag> sent(new VValueBag, false);
	sent->SetString("user_name", VString("annlogin"));
	ann->SetInfoBag(sent.Get());
	ann->OpenSession("ann", 1, "task");
	AwaitingServer access;
	GetMonitor()->SetServer(&access);
	struct Uninstall {
		~Uninstall() { GetMonitor()->SetServer(nullptr); }
	} uninstall;
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &fUsers));
	server->SetProcessesWanted(true);
	server->SetUsersWanted(true);

	std::atomic<bool> registerNow{ false }, registered{ false }, aloneReady{ false };
	std::atomic<bool>* stop = &fStop;
	VQzServerUser* user = ann.Get();
	ASSERT_GT(NewLanguageProcess([=, &registerNow, &registered](VQzTask* inProcess, IRefCountable*) {
		while (!registerNow.load() && !stop->load())
			VTask::Sleep(5);
		user->RegisterTask(VUUID(true), inProcess->GetTask(), false, inProcess->GetNumber(), "Client task ann");
		registered = true;
		while (!stop->load() && !inProcess->GetTask()->IsDying())
			VTask::Sleep(5);
		user->UnregisterTask(inProcess->GetTask());
	}, 0, VString("Client task ann"), kNewProcessType, 0, nullptr), 0);
	StartClientProcess("Alone", nullptr, VUUID(true), false, 0, &aloneReady);
	ASSERT_TRUE(RunUntil([&] { return aloneReady.load(); }));

	uLONG now = 1000;
	server->UpdateAt(now);
	VObjectsArrayController_Processes& processes = *server->GetProcessesArray();
	auto* client = static_cast<VObjectController_Process*>(FindByName(processes, "Client task ann"));
	auto* alone = static_cast<VObjectController_Process*>(FindByName(processes, "Alone"));
	ASSERT_TRUE(client && alone);
	EXPECT_EQ(TextOfProcess(client, Proxy::kKindSessionName), "-") << "no user yet";

	registerNow = true;
	ASSERT_TRUE(RunUntil([&] { return registered.load(); }));
	for (int i = 0; i < 3; ++i)
		server->UpdateAt(now += 1100);
	EXPECT_EQ(TextOfProcess(client, Proxy::kKindSessionName), "annlogin") << "read again once its user is known";
	EXPECT_EQ(TextOfProcess(alone, Proxy::kKindSessionName), "-");
	const sLONG running = FigureOf(client, Proxy::kKindState);
	EXPECT_NE(running, 11);

	access.fAwaiting = sLONG(client->GetTask()->GetID());
	server->UpdateAt(now += 1100);
	EXPECT_EQ(FigureOf(client, Proxy::kKindState), 11) << "postponed, waiting for its client";
	EXPECT_NE(FigureOf(alone, Proxy::kKindState), 11);
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> mirror(new VQzServerDataController, false);
	ASSERT_TRUE(mirror->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return mirror->ReadUpdate(&ioStream); }), VE_OK);
	VObjectController* mirrored = FindByName(*mirror->GetProcessesArray(), "Client task ann");
	ASSERT_TRUE(mirrored);
	EXPECT_EQ(TextOfProcess(mirrored, Proxy::kKindSessionName), "annlogin");
	EXPECT_EQ(FigureOf(mirrored, Proxy::kKindState), 11);

	access.fAwaiting = 0;
	server->UpdateAt(now += 1100);
	EXPECT_EQ(FigureOf(client, Proxy::kKindState), running) << "resumed";
}
