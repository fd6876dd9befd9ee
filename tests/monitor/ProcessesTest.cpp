#include "MonitorTestSupport.h"

#include "../platform/base/TaskTestSupport.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "platform/base/VStream.h"
#include "platform/base/VTaskMgr.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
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
