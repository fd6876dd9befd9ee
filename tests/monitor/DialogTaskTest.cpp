// The administration window's task on a client: opening it needs a remote current database,
// a second open while its process runs posts "OpMo" to that process instead of starting
// another, commands other than its own go to the application, and a close with wait returns
// once the process has ended.

#include "app/application/ApplicationActions.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/application/ApplicationEvents.h"
#include "database/application/VQzDatabase.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/VQzMonitorDialogTask.h"
#include "platform/base/VValueBag.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/tasks/VSecurityToken.h"
#include "security/VSecurityManager.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/VQzEvent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// The application's side: the commands it was handed and posted.
class RecordingApplication final : public IApplicationEvents {
public:
	bool IsApplicationQuitting() override { return false; }
	// Only the code is kept, in order of arrival. A command that the window's task consumes itself
	// leaves no entry, which is how a test tells the two apart.
	void HandleApplicationCommand(const VQzEvent& inEvent) override { fHandled.push_back(GetEventCommand(inEvent).fCode); }
	bool PostApplicationCommand(sLONG inProcess, OsType inCode) override
	{
		// The code is noted before the post, so it is recorded even when the post fails. The
		// command is then really posted, so the target process has to deal with it.
		fPosted.push_back(inCode);
		return PostCommandToProcess(inProcess, inCode, 0, 0);
	}
	void PushProcessState() override {}
	void PopProcessState() override {}
	void RequestQuit() override {}
	void RequestReopen(const VDatabaseStartupParameters&) override {}

	std::vector<OsType> fHandled;
	std::vector<OsType> fPosted;
};

// Gives each test a main task scheduler fed by a headless event source, a task manager, one remote
// and one local database, and the recording application.
class MonitorDialogTask : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
		// The two databases are set up alike except for this flag, so a different answer for
		// fLocal comes from its not being remote.
		fRemote.SetApplicationRemote(true);
		fRemote.SetOpenState(0);
		fLocal.SetOpenState(0);
	}
	void TearDown() override
	{
		// Closes without waiting, because the window's process ends only while the scheduler runs,
		// which the next line sees to. The monitor, scheduler and manager go after the last
		// process has ended.
		CloseAdministrationWindow(false);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		DiscardMonitor();
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	// Runs the scheduler until inDone holds or 600 ticks have passed. The condition is asked once
	// more at the end, so the result is false only if it still does not hold then.
	static bool RunUntil(const std::function<bool()>& inDone)
	{
		const sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(600);
		VQzScheduler::Get()->RunWhile([&] { return !inDone() && VQzScheduler::Now() < end; });
		return inDone();
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	VQzDatabase fRemote{ nullptr };
	VQzDatabase fLocal{ nullptr };
	RecordingApplication fApplication;
	// Declared after fApplication, so it is constructed after the object whose address it takes
	// and destroyed before it.
	StServiceInstaller<IApplicationEvents> fInstalled{ ApplicationEventsSlot(), &fApplication };
};

} // namespace

TEST_F(MonitorDialogTask, OnlyARemoteDatabaseHasAWindowAndASecondOpenPostsToItsProcess)
{
	EXPECT_FALSE(OpenAdministrationWindowFor(&fLocal)) << "a local database has no server to administer";
	EXPECT_EQ(GetMonitorDialogTask(), nullptr);

	ASSERT_TRUE(OpenAdministrationWindowFor(&fRemote));
	VQzMonitorDialogTask* task = GetMonitorDialogTask();
	ASSERT_NE(task, nullptr);
	ASSERT_TRUE(RunUntil([task] { return task->IsTaskRunning(); }));
	// Counted once the window's task runs, so that a process still starting cannot alter the
	// comparison below.
	const sLONG processes = CountProcesses();
	EXPECT_TRUE(OpenAdministrationWindowFor(&fRemote));
	EXPECT_EQ(GetMonitorDialogTask(), task) << "the same task object";
	EXPECT_EQ(CountProcesses(), processes) << "no other process";
	// One entry exactly: the first open posted nothing and the second posted once.
	EXPECT_EQ(fApplication.fPosted, std::vector<OsType>{ MakeOsType("OpMo") });
	EXPECT_EQ(GetMonitor()->GetDatabase(), &fRemote);

	// Another command reaches the application, through the window's process.
	ASSERT_TRUE(PostCommandToProcess(task->GetProcessNumber(), MakeOsType("mark"), 0, 0));
	ASSERT_TRUE(RunUntil([this] { return !fApplication.fHandled.empty(); }));
	// An exact match, so the "OpMo" posted earlier to the same process was not handed on to the
	// application.
	EXPECT_EQ(fApplication.fHandled, std::vector<OsType>{ MakeOsType("mark") });
	EXPECT_FALSE(task->IsClosing());

	// "ClMo" closes: the monitor released and the process ended.
	ASSERT_TRUE(PostCommandToProcess(task->GetProcessNumber(), MakeOsType("ClMo"), 0, 0));
	// Asks for the current task afresh instead of using the task pointer, which may no longer be
	// valid once the process has ended.
	ASSERT_TRUE(RunUntil([] { return GetMonitorDialogTask() == nullptr; }));
	EXPECT_FALSE(IsMonitorRunning(false)) << "released with the window's task";
}

TEST_F(MonitorDialogTask, ACloseWithWaitFromAnotherProcessReturnsOnceTheWindowsProcessEnded)
{
	ASSERT_TRUE(OpenAdministrationWindowFor(&fRemote));
	ASSERT_TRUE(RunUntil([] { return GetMonitorDialogTask() && GetMonitorDialogTask()->IsTaskRunning(); }));
	bool closed = false;
	bool goneWhenReturned = false;
	// The close waits inside a process of its own, while the test's task goes on running the
	// scheduler through RunUntil so that the window's process can end.
	ASSERT_GT(NewLanguageProcess([&](VQzTask*, IRefCountable*) {
		CloseAdministrationWindow(true);
		// Read right after the close returns and before closed is set, so the result is final by
		// the time RunUntil sees closed.
		goneWhenReturned = GetMonitorDialogTask() == nullptr;
		closed = true;
	}, 0, VString("closer"), kNewProcessType, 0, nullptr), 0);
	ASSERT_TRUE(RunUntil([&] { return closed; }));
	EXPECT_TRUE(goneWhenReturned);
}

// Each step adds one condition: no database, a database without settings, the setting false, then
// true. Only the last one opens the window.
TEST(MonitorDialogTaskStartup, TheWindowOpensAtTheStartOnlyForAServedDatabaseThatSaysSo)
{
	EXPECT_FALSE(ShouldOpenAdministrationWindowAtStartup(nullptr)) << "no server application";
	VQzDatabase database(nullptr);
	EXPECT_FALSE(ShouldOpenAdministrationWindowAtStartup(&database)) << "no settings";
	VRefPtr<VValueBag> settings(new VValueBag, false);
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/server/misc", path);
	VValueBag* misc = settings->GetElementByPathAndCreateIfDontExists(path);
	ASSERT_NE(misc, nullptr);
	misc->SetBool("open_admin_window_at_startup", false);
	database.SetSettings(settings.Get());
	EXPECT_FALSE(ShouldOpenAdministrationWindowAtStartup(&database));
	// Changed in the bag after SetSettings and without a second call, so the answer has to follow
	// the current value and not one remembered from the check before.
	misc->SetBool("open_admin_window_at_startup", true);
	EXPECT_TRUE(ShouldOpenAdministrationWindowAtStartup(&database));
}

// After a change of the application's user the window's process re-evaluates the monitor
// for the token it took: an administrator keeps the window, another user closes it.
TEST_F(MonitorDialogTask, AChangeOfUserClosesTheWindowOnlyForAUserWhoMayNotAdminister)
{
	ASSERT_TRUE(OpenAdministrationWindowFor(&fRemote));
	VQzMonitorDialogTask* task = GetMonitorDialogTask();
	ASSERT_NE(task, nullptr);
	// Both conditions are needed before the user changes: a running process to take the token and
	// a started monitor to be evaluated again.
	ASSERT_TRUE(RunUntil([task] { return task->IsTaskRunning() && GetMonitor()->IsStarted(); }));
	VRefPtr<VQzTask> process(FindProcessByNumber(task->GetProcessNumber()), false);
	ASSERT_TRUE(process);

	VRefPtr<VSecurityToken> administrator(new VSecurityToken(2, VString("Administrator")), false);
	// The token is set before the signal is triggered, because the evaluation that the signal
	// starts judges the token the process has by then.
	process->SetSecurityToken(administrator.Get());
	VSecurityManager::GetCurrentUserChangedSignal().Trigger();
	// The window's process evaluates later, not inside Trigger, so the test waits for a known
	// answer before it relies on the availability.
	ASSERT_TRUE(RunUntil([] { return GetMonitor()->IsAvailabilityKnown() && GetMonitor()->IsAvailable(); }));
	EXPECT_FALSE(task->IsClosing());
	EXPECT_EQ(GetMonitorDialogTask(), task);
	// The open-monitor command follows: only a client's database is administered from here.
	EXPECT_TRUE(IsAdministrationAvailable(&fRemote));
	EXPECT_FALSE(IsAdministrationAvailable(&fLocal));
	EXPECT_FALSE(IsAdministrationAvailable(nullptr)) << "no host database";

	VRefPtr<VSecurityToken> clerk(new VSecurityToken(7, VString("Clerk")), false);
	process->SetSecurityToken(clerk.Get());
	VSecurityManager::GetCurrentUserChangedSignal().Trigger();
	ASSERT_TRUE(RunUntil([] { return GetMonitorDialogTask() == nullptr; }));
	// The same database was available to the administrator above, so only the change of token
	// accounts for the refusal.
	EXPECT_FALSE(IsAdministrationAvailable(&fRemote)) << "a clerk may not administer";
}
