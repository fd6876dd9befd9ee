// The server's user interface: its process takes the commands other tasks post, opens the
// administration window once the monitor has started (once however often it was asked), acts
// on the shutdown dialog's choice, and updates the menus at most every 31 ticks while idle.

#include "app/scheduler/VQzScheduler.h"
#include "app/server/VQzServerUserInterface.h"
#include "app/application/ApplicationActions.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/ApplicationDatabaseSignals.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "monitor/model/VQzMonitor.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VSecurityToken.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr OsType kMarkerCode = MakeOsType("mark");
// Reads the interface process's menu bar from inside that process.
constexpr OsType kProbeCode = MakeOsType("prob");
const sLONG kCloseDatabaseItem = sLONG(MakeMenuCommand(1400, 5));

class RecordingHost : public IServerUserInterfaceHost {
public:
	bool IsMonitorWindowOpen() override { return fWindowOpen; }
	bool ShowMonitorWindow() override
	{
		++fShows;
		fWindowOpen = fShowSucceeds;
		return fShowSucceeds;
	}
	void CloseMonitorWindow() override
	{
		++fCloses;
		fWindowOpen = false;
	}
	void RefreshWindows() override { ++fRefreshes; }
	void FollowShutdownProgress() override { ++fProgressTurns; }
	bool RunShutdownDialog(VValueBag& outValues) override
	{
		++fShutdownDialogs;
		outValues = fDialogValues;
		return fDialogValidated;
	}
	void CancelShutdownDialog() override { fCalls.push_back("cancel dialog"); }
	bool ShouldOpenAdministrationWindowAtStartup() override { return fOpenAtStartup; }
	void StartRestore(bool inQuit) override { fCalls.push_back(inQuit ? "restore quit" : "restore"); }
	void QuitWithMode(sLONG inSeconds, const VString& inMessage) override { fCalls.push_back("quit " + std::to_string(inSeconds) + " " + inMessage.ToUTF8()); }
	void EnterWaitForDisconnection() override { fCalls.push_back("wait"); }
	void SwitchDatabase(const VString& inMessage) override { fCalls.push_back("switch " + inMessage.ToUTF8()); }
	bool IsDatabaseOpen() override { return fDatabaseOpen; }
	bool HasApplication() override { return fApplication; }
	bool IsAnyWindowVisible() override { return fWindowVisible; }
	bool IsInBackground() override { return fBackground; }
	bool CanManageService() override { return fServices; }
	bool IsStructureService() override { return fRegistered; }
	void SetCommandEnabled(sLONG inCommand, bool inEnabled) override
	{
		fEnabled[inCommand] = inEnabled;
		++fMenuWrites;
		if (fForwardMenus)
			(void)::SetCommandEnabled(inCommand, inEnabled);
	}
	bool ExecuteCommand(OsType inCode, sLONG) override
	{
		if (inCode == kMarkerCode)
			++fMarkers;
		if (inCode == kProbeCode) {
			fProbedServerBar = GetCurrentProcessMenuBar() && GetCurrentProcessMenuBar() == GetDesignMenuBar(1);
			fProbedCloseEnabled = IsCommandEnabled(kCloseDatabaseItem);
			++fProbes;
		}
		return inCode == kMarkerCode || inCode == kProbeCode;
	}

	std::atomic<int> fShows{ 0 };
	std::atomic<int> fCloses{ 0 };
	std::atomic<int> fMarkers{ 0 };
	std::atomic<int> fRefreshes{ 0 };
	std::atomic<int> fProgressTurns{ 0 };
	int fShutdownDialogs = 0;
	int fMenuWrites = 0;
	bool fWindowOpen = false;
	bool fShowSucceeds = true;
	VValueBag fDialogValues;
	bool fDialogValidated = true;
	std::vector<std::string> fCalls;
	bool fDatabaseOpen = true;
	bool fOpenAtStartup = false;
	bool fApplication = true;
	bool fWindowVisible = true;
	bool fBackground = false;
	bool fServices = true;
	bool fRegistered = false;
	std::map<sLONG, bool> fEnabled;
	bool fForwardMenus = false;
	std::atomic<int> fProbes{ 0 };
	bool fProbedServerBar = false;
	bool fProbedCloseEnabled = false;
};

class ServerUserInterfaceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
		fMonitor = VRefPtr<VQzMonitor>(new VQzMonitor, false);
	}
	void TearDown() override
	{
		if (fUI) {
			fUI->Stop();
			fUI->Release();
		}
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		// A monitor a test started stops on the task that started it: its delegate holds it.
		(void)fMonitor->Stop();
		fMonitor = nullptr;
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
	void StartInterface()
	{
		fUI = VQzServerUserInterface::CreateServerUserInterface(fHost, fMonitor.Get());
		ASSERT_NE(fUI, nullptr);
		ASSERT_TRUE(RunUntil([this] { return fUI->IsRunning(); }));
	}
	// The interface process's bar as its own process sees it.
	void Probe()
	{
		const int seen = fHost.fProbes.load();
		ASSERT_TRUE(PostCommandToProcess(fUI->GetProcessNumber(), kProbeCode, 0, 0));
		ASSERT_TRUE(RunUntil([&] { return fHost.fProbes.load() > seen; }));
	}
	// Every command posted before returns has been executed by the interface's process.
	void Drain()
	{
		const int seen = fHost.fMarkers.load();
		ASSERT_TRUE(PostCommandToProcess(fUI->GetProcessNumber(), kMarkerCode, 0, 0));
		ASSERT_TRUE(RunUntil([&] { return fHost.fMarkers.load() > seen; }));
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	VRefPtr<VQzMonitor> fMonitor;
	RecordingHost fHost;
	VQzServerUserInterface* fUI = nullptr;
};

} // namespace

TEST_F(ServerUserInterfaceTest, ItsOwnProcessOfTheSparedTypeTakesThePostedCommands)
{
	StartInterface();
	const sLONG number = fUI->GetProcessNumber();
	ASSERT_GT(number, 0);
	EXPECT_EQ(GetProcessType(number), VQzServerUserInterface::kProcessType);
	EXPECT_EQ(fUI->GetState(), VQzServerUserInterface::kRunning);

	fHost.fWindowOpen = true;
	EXPECT_TRUE(fUI->RequestCloseMonitor());
	Drain();
	EXPECT_EQ(fHost.fCloses.load(), 1);
	EXPECT_FALSE(fHost.fWindowOpen);

	fUI->Stop();
	EXPECT_FALSE(fUI->IsRunning());
	EXPECT_EQ(fUI->GetState(), VQzServerUserInterface::kFinished);
	// Dropped once the interface no longer runs.
	EXPECT_FALSE(fUI->RequestOpenMonitor());
	EXPECT_EQ(fHost.fShows.load(), 0);
}

TEST_F(ServerUserInterfaceTest, ItsProcessHasTheServersMenuBarAndTheMenuStatesReachIt)
{
	fHost.fForwardMenus = true;
	StartInterface();
	ASSERT_TRUE(RunUntil([this] { return fHost.fMenuWrites > 0; }));
	Probe();
	EXPECT_TRUE(fHost.fProbedServerBar) << "bar 1 of the design menus";
	EXPECT_TRUE(fHost.fProbedCloseEnabled);

	// The database closes: the next idle pass after an event disables the item in the bar.
	fHost.fDatabaseOpen = false;
	const int writes = fHost.fMenuWrites;
	Drain();
	ASSERT_TRUE(RunUntil([&] { return fHost.fMenuWrites > writes; }));
	Probe();
	EXPECT_FALSE(fHost.fProbedCloseEnabled);

	fUI->Stop();
	EXPECT_EQ(GetDesignMenuBar(1), nullptr) << "the menus the interface built go with it";
}

// A server stopping at once (a SIGTERM just after its start) stops an interface whose process
// has not run yet: that process then ends without using the host, which is about to go.
TEST_F(ServerUserInterfaceTest, AStopBeforeTheProcessRanEndsItWithoutTouchingTheHost)
{
	fUI = VQzServerUserInterface::CreateServerUserInterface(fHost, fMonitor.Get());
	ASSERT_NE(fUI, nullptr);
	ASSERT_EQ(fUI->GetState(), VQzServerUserInterface::kCreated);
	fUI->Stop();
	EXPECT_EQ(fUI->GetState(), VQzServerUserInterface::kFinished);
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	EXPECT_EQ(fHost.fRefreshes.load(), 0);
	EXPECT_EQ(fHost.fMenuWrites, 0);
	EXPECT_FALSE(fUI->RequestOpenMonitor());
}

TEST_F(ServerUserInterfaceTest, AnOpenBeforeTheMonitorStartedShowsTheWindowOnceWhenItStarts)
{
	StartInterface();
	EXPECT_TRUE(fUI->RequestOpenMonitor());
	EXPECT_TRUE(fUI->RequestOpenMonitor());
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 0) << "shown before the monitor started";

	fMonitor->SetState(VQzMonitor::kStateRunning);
	fMonitor->Step();
	ASSERT_TRUE(fMonitor->IsStarted());
	ASSERT_TRUE(RunUntil([this] { return fHost.fShows.load() > 0; }));
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 1);

	// Started: an open shows at once, the open window is brought up again.
	EXPECT_TRUE(fUI->RequestOpenMonitor());
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 2);
}

TEST_F(ServerUserInterfaceTest, AWindowThatCouldNotShowIsAskedForAgainAtTheNextOpen)
{
	fMonitor->SetState(VQzMonitor::kStateRunning);
	fMonitor->Step();
	StartInterface();
	fHost.fShowSucceeds = false;
	EXPECT_TRUE(fUI->RequestOpenMonitor());
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 1);
	EXPECT_FALSE(fHost.fWindowOpen);
	fHost.fShowSucceeds = true;
	EXPECT_TRUE(fUI->RequestOpenMonitor());
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 2);
	EXPECT_TRUE(fHost.fWindowOpen);
}

// The application's database signals reach the interface's process once it is ready: an
// opening opens the window when the settings say so, a closing cancels the shutdown dialog,
// closes the window and forgets the database and the user the interface acted as.
TEST_F(ServerUserInterfaceTest, TheDatabaseSignalsOpenAndCloseTheWindowAndTheDatabaseGoes)
{
	fMonitor->SetState(VQzMonitor::kStateRunning);
	fMonitor->Step();
	ASSERT_TRUE(fMonitor->IsStarted());
	// The application process, whose user the interface takes.
	// Shared with the process, which may still look at it after the test has returned.
	auto release = std::make_shared<std::atomic<bool>>(false);
	const sLONG first = NewLanguageProcess([release](VQzTask* inProcess, IRefCountable*) {
		while (!release->load() && !inProcess->GetTask()->IsDying())
			VTask::Sleep(10);
	}, 0, VString("Application"), kNewProcessType, 0, nullptr);
	ASSERT_EQ(first, 1);
	fUI = VQzServerUserInterface::CreateServerUserInterface(fHost, fMonitor.Get());
	ASSERT_NE(fUI, nullptr);
	EXPECT_FALSE(fUI->IsReady()) << "ready only once its process listens";
	ASSERT_TRUE(RunUntil([this] { return fUI->IsReady(); }));

	// Settings say no: the opening leaves the window closed.
	GetDatabaseOpenedSignal().Trigger();
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 0);
	fHost.fOpenAtStartup = true;
	GetDatabaseOpenedSignal().Trigger();
	Drain();
	EXPECT_EQ(fHost.fShows.load(), 1);
	EXPECT_TRUE(fHost.fWindowOpen);

	// Without a current database the interface stays without a user; with one it acts as the
	// application process's user.
	VRefPtr<VQzTask> application(FindProcessByNumber(1), false);
	VRefPtr<VQzTask> self(FindProcessByNumber(fUI->GetProcessNumber()), false);
	ASSERT_TRUE(application && self);
	VRefPtr<VSecurityToken> token(new VSecurityToken(2, VString("Administrator")), false);
	application->SetSecurityToken(token.Get());
	Drain();
	EXPECT_FALSE(VRefPtr<VSecurityToken>(self->GetSecurityToken(), false));
	VQzDatabase database(nullptr);
	fUI->SetCurrentDatabase(&database);
	Drain();
	Drain();
	VRefPtr<VSecurityToken> adopted(self->GetSecurityToken(), false);
	ASSERT_TRUE(adopted);
	EXPECT_EQ(adopted->GetUserID(), 2);

	bool proceed = true;
	GetDatabaseClosingSignal().Trigger(VRefPtr<VValueBag>(new VValueBag, false), VRefPtr<VDatabaseStartupParameters>(), &proceed);
	EXPECT_FALSE(fHost.fWindowOpen) << "closed before the trigger returned";
	EXPECT_EQ(fHost.fCalls, std::vector<std::string>{ "cancel dialog" });
	EXPECT_EQ(fUI->GetCurrentDatabase(), nullptr);
	VRefPtr<VSecurityToken> left(self->GetSecurityToken(), false);
	EXPECT_FALSE(left) << "the interface's user goes with the database";
	EXPECT_TRUE(proceed);

	// Once the interface ended it hears nothing more.
	fUI->Stop();
	fHost.fWindowOpen = true;
	GetDatabaseClosingSignal().Trigger(VRefPtr<VValueBag>(new VValueBag, false), VRefPtr<VDatabaseStartupParameters>(), &proceed);
	EXPECT_EQ(fHost.fCalls.size(), 1u);
	EXPECT_TRUE(fHost.fWindowOpen);
	release->store(true);
}

TEST(ServerUserInterface, TheShutdownDialogsChoiceDecidesHowTheServerStops)
{
	struct Row {
		const char* fName;
		bool fValidated;
		std::function<void(VValueBag&)> fFill;
		std::vector<std::string> fCalls;
	};
	const std::vector<Row> rows = {
		{ "timeout", true, [](VValueBag& b) { b.SetString("message", VString("Back soon")); b.SetLong("timeout", 60); }, { "quit 60 Back soon" } },
		{ "timeout wins over the option", true, [](VValueBag& b) { b.SetLong("timeout", 5); b.SetString("option", VString("rWaitForDisc1")); }, { "quit 5 " } },
		{ "wait for disconnection", true, [](VValueBag& b) { b.SetString("message", VString("Bye")); b.SetString("option", VString("rWaitForDisc1")); }, { "wait", "switch Bye" } },
		// Waiting for every client: the server stops once the last has left.
		{ "wait for every client", true, [](VValueBag& b) { b.SetString("message", VString("Bye")); }, { "quit 0 Bye" } },
		{ "another option", true, [](VValueBag& b) { b.SetString("option", VString("rWaitForDisc0")); }, { "quit 0 " } },
		{ "cancelled", false, [](VValueBag& b) { b.SetLong("timeout", 60); }, {} },
	};
	for (const Row& row : rows) {
		RecordingHost host;
		VRefPtr<VQzServerUserInterface> ui(new VQzServerUserInterface(host, nullptr), false);
		row.fFill(host.fDialogValues);
		host.fDialogValidated = row.fValidated;
		EXPECT_TRUE(ui->ExecuteCommand(MakeOsType("DpCD"), 0)) << row.fName;
		EXPECT_EQ(host.fShutdownDialogs, 1) << row.fName;
		EXPECT_EQ(host.fCalls, row.fCalls) << row.fName;
	}
}

TEST(ServerUserInterface, UnknownCommandsGoToTheApplication)
{
	RecordingHost host;
	VRefPtr<VQzServerUserInterface> ui(new VQzServerUserInterface(host, nullptr), false);
	EXPECT_TRUE(ui->ExecuteCommand(kMarkerCode, 0));
	EXPECT_EQ(host.fMarkers.load(), 1);
	EXPECT_FALSE(ui->ExecuteCommand(MakeOsType("zzzz"), 0));
	// The restore from a backup, its parameter the quit flag.
	EXPECT_TRUE(ui->ExecuteCommand(MakeOsType("rsbk"), 0));
	EXPECT_TRUE(ui->ExecuteCommand(MakeOsType("rsbk"), 1));
	EXPECT_EQ(host.fCalls, (std::vector<std::string>{ "restore", "restore quit" }));
}

TEST(ServerUserInterface, IdleMenuStatesAtMostEvery31TicksAndAtOnceAfterAnEvent)
{
	RecordingHost host;
	VRefPtr<VQzServerUserInterface> ui(new VQzServerUserInterface(host, nullptr), false);
	struct Step {
		uLONG fNow;
		bool fEvent;
		bool fBackground;
		bool fUpdated;
	};
	// The first update at tick 1000, then not before 1031; an event makes the next pass
	// update; in the background none; the tick count wrapping round counts as time passed.
	const Step steps[] = {
		{ 1000, false, false, true }, { 1010, false, false, false }, { 1030, false, false, false },
		{ 1031, false, false, true }, { 1032, true, false, true }, { 1040, false, false, false },
		{ 2000, false, true, false }, { 2001, false, false, true }, { 0xFFFFFFF0u, false, false, true },
		{ 0xFFFFFFF0u + 31, false, false, true }, { 0xFFFFFFF0u + 40, false, false, false },
	};
	int refreshes = 0;
	for (const Step& step : steps) {
		if (step.fEvent)
			ui->OnEvent();
		host.fBackground = step.fBackground;
		EXPECT_EQ(ui->IdleStep(step.fNow), step.fUpdated) << step.fNow;
		EXPECT_EQ(host.fRefreshes.load(), ++refreshes) << "windows refreshed at every pass";
	}
}

TEST(ServerUserInterface, MenuStatesFollowTheDatabaseTheApplicationAndTheService)
{
	const sLONG fileItem = sLONG(MakeMenuCommand(1500, 4));
	const sLONG available = sLONG(MakeMenuCommand(1400, 5));
	const sLONG withApplication = sLONG(MakeMenuCommand(1600, 12));
	const sLONG applicationOnly = sLONG(MakeMenuCommand(141, 4));
	const sLONG notEnded = sLONG(MakeMenuCommand(1400, 22));
	struct Row {
		const char* fName;
		bool fDatabase, fApplication, fVisible, fServices, fRegistered;
		std::map<sLONG, bool> fExpected;
	};
	const Row rows[] = {
		{ "all there", true, true, true, true, false,
		  { { available, true }, { withApplication, true }, { applicationOnly, true }, { notEnded, true }, { -1, true }, { -2, false }, { -3, true } } },
		{ "registered", true, true, true, true, true, { { -1, false }, { -2, true }, { -3, true } } },
		{ "no database", false, true, true, true, false,
		  { { available, false }, { withApplication, false }, { applicationOnly, true }, { notEnded, true } } },
		{ "no application", true, false, true, true, true,
		  { { withApplication, false }, { applicationOnly, false }, { -1, false }, { -2, false }, { -3, false } } },
		{ "no service manager", true, true, true, false, true, { { -1, false }, { -2, false }, { -3, false } } },
		{ "no window", true, true, false, true, false, { { fileItem, false }, { sLONG(MakeMenuCommand(1500, 8)), false } } },
	};
	for (const Row& row : rows) {
		RecordingHost host;
		host.fDatabaseOpen = row.fDatabase;
		host.fApplication = row.fApplication;
		host.fWindowVisible = row.fVisible;
		host.fServices = row.fServices;
		host.fRegistered = row.fRegistered;
		VRefPtr<VQzServerUserInterface> ui(new VQzServerUserInterface(host, nullptr), false);
		ui->UpdateMenuStates();
		for (const auto& [command, enabled] : row.fExpected) {
			ASSERT_TRUE(host.fEnabled.count(command)) << row.fName << " " << command;
			EXPECT_EQ(host.fEnabled[command], enabled) << row.fName << " " << command;
		}
		EXPECT_EQ(host.fEnabled.count(fileItem), row.fVisible ? 0u : 1u) << row.fName;
	}
}
