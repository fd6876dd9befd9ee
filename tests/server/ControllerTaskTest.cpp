// The controller task: one "Timer Process" however often it is started, a method changed by
// another process seen by its structure check, and the periods of its duties by the tick.

#include "app/scheduler/VQzScheduler.h"
#include "app/server/VQzControllerTask.h"
#include "platform/base/VFolder.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/RemoteStructureOpening.h"
#include "network/client/NetworkLayer.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class StructureDatabase : public VQzDatabase {
public:
	StructureDatabase()
		: VQzDatabase(nullptr)
	{}
};

// The numbers of the living processes with that name.
std::vector<sLONG> ProcessesNamed(const char* inName)
{
	std::vector<sLONG> numbers;
	for (sLONG number = 1; number <= 256; ++number) {
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		if (!process || process->GetTask()->GetState() >= TS_DYING)
			continue;
		VString name;
		process->GetName(name);
		if (name.ToUTF8() == inName)
			numbers.push_back(number);
	}
	return numbers;
}

class ControllerTaskTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
		VQzDatabase::SetHostDatabase(&fDatabase);
	}
	void TearDown() override
	{
		VQzControllerTask::StopConnectionLoop();
		VQzControllerTask::KillControllerTask(30000);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzDatabase::SetHostDatabase(nullptr);
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	// Runs the processes until the predicate holds (or a minute passed, which fails the test).
	static bool RunUntil(const std::function<bool()>& inDone)
	{
		const sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(3600);
		VQzScheduler::Get()->RunWhile([&] { return !inDone() && VQzScheduler::Now() < end; });
		return inDone();
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	StructureDatabase fDatabase;
};

} // namespace

TEST_F(ControllerTaskTest, StartedTwiceItIsOneTimerProcessUntilKilled)
{
	EXPECT_EQ(VQzControllerTask::GetControllerProcessNumber(), -1);
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	const sLONG number = VQzControllerTask::GetControllerProcessNumber();
	ASSERT_GT(number, 0);
	ASSERT_TRUE(RunUntil([number] {
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		return process && process->GetTask()->GetState() == TS_RUNNING;
	}));
	EXPECT_EQ(ProcessesNamed("Timer Process"), std::vector<sLONG>{ number });
	EXPECT_EQ(GetProcessType(number), VQzControllerTask::kProcessType);

	VQzControllerTask::KillControllerTask(30000);
	EXPECT_EQ(VQzControllerTask::GetControllerProcessNumber(), -1);
	EXPECT_TRUE(ProcessesNamed("Timer Process").empty());
	// A new one may start after.
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	EXPECT_NE(VQzControllerTask::GetControllerProcessNumber(), -1);
}

TEST_F(ControllerTaskTest, AMethodChangedInAnotherProcessIsSeenByTheStructureCheck)
{
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	VQzControllerTask::StartConnectionLoop();
	auto changed = std::make_shared<std::atomic<bool>>(false);
	StructureDatabase* database = &fDatabase;
	ASSERT_GT(NewLanguageProcess([database, changed](VQzTask*, IRefCountable*) {
		database->IncrementSourceCodeStamp();
		changed->store(true);
	}, 0, VString("Designer"), kNewProcessType, 0, nullptr), 0);
	ASSERT_TRUE(RunUntil([changed] { return changed->load() && VQzControllerTask::GetStructureChangeCount() > 0; }));
	EXPECT_EQ(VQzControllerTask::GetStructureChangeCount(), 1);

	// Once the loop has stopped the database may go: no check runs any more.
	VQzControllerTask::StopConnectionLoop();
	fDatabase.IncrementSourceCodeStamp();
	EXPECT_TRUE(RunUntil([] { return ProcessesNamed("Designer").empty(); }));
	EXPECT_EQ(VQzControllerTask::GetStructureChangeCount(), 1);
}

TEST_F(ControllerTaskTest, ALoopStoppedBeforeTheProcessRanEndsAndMayStartAgain)
{
	// Started and stopped before the controller's first turn: the stop does not wait for a
	// loop that never runs.
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	VQzControllerTask::StartConnectionLoop();
	VQzControllerTask::StopConnectionLoop();
	const sLONG number = VQzControllerTask::GetControllerProcessNumber();
	ASSERT_GT(number, 0);

	VQzControllerTask::StartConnectionLoop();
	fDatabase.IncrementSourceCodeStamp();
	ASSERT_TRUE(RunUntil([] { return VQzControllerTask::GetStructureChangeCount() == 1; }));
	VQzControllerTask::StopConnectionLoop();
	EXPECT_EQ(VQzControllerTask::GetControllerProcessNumber(), number) << "the process outlives its loops";
}

// A remote database's "server_shutdown" bags reach the controller's process while its
// connection loop runs, and are dropped once it has stopped; a local database gets no such
// signal.
TEST_F(ControllerTaskTest, TheServersShutdownNoticesOfARemoteDatabaseReachTheLoopWhileItRuns)
{
	auto dispatch = [this](const char* inMessage) {
		VRefPtr<VValueBag> notice(new VValueBag, false);
		notice->SetString("kind", VString("server_shutdown"));
		notice->SetLong("user_count", 2);
		notice->SetString("message", VString(inMessage));
		VTime due = VTime::Now();
		due.AddMilliseconds(60000);
		notice->SetTime("shutdown_time", due);
		fDatabase.DispatchNotificationBag(notice.Get());
	};
	auto shown = [] { return VQzControllerTask::GetShownShutdownNotice().ToUTF8(); };
	auto wait = [] { VQzScheduler::Get()->RunWhile([end = VQzScheduler::Now() + VQzScheduler::TicksToClock(30)] { return VQzScheduler::Now() < end; }); };
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	VQzControllerTask::StartConnectionLoop();
	fDatabase.IncrementSourceCodeStamp();
	ASSERT_TRUE(RunUntil([] { return VQzControllerTask::GetStructureChangeCount() == 1; })) << "the loop runs";
	EXPECT_EQ(fDatabase.FindNamedSignal(VString("server_shutdown")), nullptr) << "a local database";
	VQzControllerTask::StopConnectionLoop();

	fDatabase.SetApplicationRemote(true);
	VQzControllerTask::StartConnectionLoop();
	ASSERT_TRUE(RunUntil([this] {
		VQzDatabase::NotificationSignal* signal = fDatabase.FindNamedSignal(VString("server_shutdown"));
		return signal && signal->CountConnections() == 1;
	}));
	dispatch("bye");
	ASSERT_TRUE(RunUntil([&shown] { return !shown().empty(); }));
	EXPECT_EQ(shown(), "bye");

	VQzControllerTask::StopConnectionLoop();
	EXPECT_EQ(fDatabase.FindNamedSignal(VString("server_shutdown"))->CountConnections(), 0u);
	dispatch("later");
	wait();
	EXPECT_EQ(shown(), "bye") << "no loop, no notice taken";
}

namespace {

// What the client/server layer keeps for a remote application, as far as the notices ask.
class NoticeSession : public IRemoteStructureSession {
public:
	explicit NoticeSession(sLONG8 inServerAhead)
		: fServerAhead(inServerAhead)
	{}
	void Idle() override {}
	int16_t NotifyResourcesFolderChanged(bool) override { return 0; }
	int16_t ReadResourcesFile(const std::string&, std::string&) override { return -1; }
	int16_t WriteResourcesFile(const std::string&, const std::string&) override { return -1; }
	void AttachDatabase(VQzDatabase* inDatabase) override { fAttached = inDatabase; }
	VUUID GetClientUUID() const override { return fClient; }
	sLONG8 GetServerTimeDifference() const override { return fServerAhead; }
	VError SendSessionBag(VValueBag&, bool) override { return VE_OK; }

	const sLONG8 fServerAhead;
	const VUUID fClient{ true };
	VQzDatabase* fAttached = nullptr;
};

} // namespace

// The notice's time is the server's: when the server's clock is a minute behind this one's, a
// shutdown at what reads 2 s ahead here is 62 s away, so the client shows the notice and stays.
TEST_F(ControllerTaskTest, TheShutdownTimeIsReadWithTheServersClockOffset)
{
	for (sLONG8 serverAhead : { sLONG8(-60000), sLONG8(0) }) {
		SCOPED_TRACE(serverAhead);
		VQzDatabase_application_impl application(nullptr, false, true);
		auto owned = std::make_unique<NoticeSession>(serverAhead);
		NoticeSession* session = owned.get();
		application.AdoptRemoteSession(std::move(owned), nullptr);
		EXPECT_EQ(session->fAttached, &application) << "the pushed bags' database";
		VQzDatabase::SetHostDatabase(&application);
		ASSERT_TRUE(VQzControllerTask::StartControllerTask());
		VQzControllerTask::StartConnectionLoop();
		ASSERT_TRUE(RunUntil([&application] {
			VQzDatabase::NotificationSignal* signal = application.FindNamedSignal(VString("server_shutdown"));
			return signal && signal->CountConnections() == 1;
		}));
		VRefPtr<VValueBag> notice(new VValueBag, false);
		notice->SetString("kind", VString("server_shutdown"));
		notice->SetLong("user_count", 2);
		notice->SetString("message", VString("bye"));
		VTime due = VTime::Now();
		due.AddMilliseconds(2000);
		notice->SetTime("shutdown_time", due);
		application.DispatchNotificationBag(notice.Get());
		VQzScheduler::Get()->RunWhile([end = VQzScheduler::Now() + VQzScheduler::TicksToClock(30)] { return VQzScheduler::Now() < end; });
		// With the server's clock the same, 2 s are too few: the client quits (shows nothing).
		EXPECT_EQ(VQzControllerTask::GetShownShutdownNotice().ToUTF8(), serverAhead != 0 ? "bye" : "");
		VQzControllerTask::StopConnectionLoop();
		VQzControllerTask::KillControllerTask(30000);
		VQzDatabase::SetHostDatabase(&fDatabase);
	}
}

TEST_F(ControllerTaskTest, ACriticalNetErrorIsTakenOnceALoopAndMarksTheConnectionLost)
{
	// A reconnection that failed reports through the application's ICriticalError.
	ASSERT_TRUE(CriticalErrorSlot().IsInstalled());
	ICriticalError& receiver = CriticalErrorSlot().Get();
	EXPECT_EQ(receiver.ReportCriticalError(kCriticalNetError), 0) << "no controller takes it";
	ASSERT_TRUE(VQzControllerTask::StartControllerTask());
	VQzControllerTask::StartConnectionLoop();
	auto runTicks = [](sLONG inTicks) {
		const sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(inTicks);
		VQzScheduler::Get()->RunWhile([&] { return VQzScheduler::Now() < end; });
	};
	// The structure check has seen the stamp once.
	runTicks(120);
	EXPECT_EQ(receiver.ReportCriticalError(kCriticalNetError), 1);
	ASSERT_TRUE(RunUntil([this] { return fDatabase.IsConnectionLost(); }));
	EXPECT_EQ(VQzControllerTask::GetCriticalErrorCount(), 1);
	// A second one while the first stands changes nothing.
	EXPECT_EQ(receiver.ReportCriticalError(kCriticalNetError), 1);
	fDatabase.IncrementSourceCodeStamp();
	// Longer than the structure check's period.
	runTicks(120);
	EXPECT_EQ(VQzControllerTask::GetCriticalErrorCount(), 1);
	EXPECT_EQ(VQzControllerTask::GetStructureChangeCount(), 0) << "the periodic duties stop after a critical error";
	// The next loop (the database opened again) takes the next one.
	VQzControllerTask::StopConnectionLoop();
	VQzControllerTask::StartConnectionLoop();
	EXPECT_EQ(receiver.ReportCriticalError(kCriticalNetError), 1);
	ASSERT_TRUE(RunUntil([] { return VQzControllerTask::GetCriticalErrorCount() == 2; }));
}

TEST(ControllerShutdownNotices, ANoticeShowsInTheProgressAndItsCancelWithdrawsIt)
{
	VQzControllerTask controller(0);
	VValueBag notice;
	notice.SetString("kind", VString("server_shutdown"));
	notice.SetLong("user_count", 2);
	notice.SetString("message", VString("bye"));
	VTime when;
	when.FromMillisecondsSince1970(VTime::Now().GetMillisecondsSince1970() + 30000);
	notice.SetTime("shutdown_time", when);
	EXPECT_EQ(controller.OnServerShutdownNotice(notice, VUUID(true)).fAction, EShutdownNoticeAction::kShow);
	EXPECT_EQ(controller.GetShownShutdownText().ToUTF8(), "bye");
	ASSERT_TRUE(controller.GetShutdownProgress().IsShowing());
	ASSERT_NE(controller.GetShutdownProgress().GetProgressIndicator(), nullptr);
	EXPECT_EQ(controller.GetShutdownProgress().GetProgressIndicator()->GetTitle().ToUTF8(), "Shutting Down Server");

	VValueBag cancel;
	cancel.SetString("kind", VString("server_shutdown"));
	cancel.SetBool("canceled", true);
	EXPECT_EQ(controller.OnServerShutdownNotice(cancel, VUUID(true)).fAction, EShutdownNoticeAction::kWithdraw);
	EXPECT_TRUE(controller.GetShownShutdownText().IsEmpty());
	EXPECT_FALSE(controller.GetShutdownProgress().IsShowing());
}

TEST(ControllerDuties, EachDutyComesAtItsPeriodAcrossTheTickWrap)
{
	for (uLONG start : { 0u, 0xFFFFFFFFu - 30000u }) {
		StructureDatabase database;
		VQzControllerTask controller(start);
		const struct {
			uLONG fAt;
			bool fChangeBefore;
			sLONG fCleans;
			sLONG fChanges;
		} steps[] = {
			{ 59, false, 0, 0 },
			{ 60, false, 0, 0 },    // the first check only notes the stamp
			{ 100, true, 0, 0 },    // changed, checked at 120
			{ 119, false, 0, 0 },
			{ 120, false, 0, 1 },
			{ 180, false, 0, 1 },   // unchanged
			{ 35999, false, 0, 1 },
			{ 36000, false, 1, 1 },
			{ 36001, true, 1, 1 },
			{ 36060, false, 1, 2 },
			{ 71999, false, 1, 2 },
			{ 72000, false, 2, 2 },
		};
		for (const auto& step : steps) {
			if (step.fChangeBefore)
				database.IncrementSourceCodeStamp();
			controller.RunPeriodicDuties(&database, start + step.fAt);
			EXPECT_EQ(controller.CountCacheCleans(), step.fCleans) << start << " + " << step.fAt;
			EXPECT_EQ(controller.CountStructureChanges(), step.fChanges) << start << " + " << step.fAt;
		}
	}
}

