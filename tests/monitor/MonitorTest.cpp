#include "MonitorTestSupport.h"
#include "../platform/base/TaskTestSupport.h"

#include "database/application/VQzDatabase.h"
#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VStream.h"
#include "platform/base/VTask.h"
#include "platform/base/VUUID.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace ulmo;
using namespace monitor_test;

namespace {

sLONG ServeMessages(VTask* inSelf)
{
	while (!inSelf->IsDying())
		inSelf->WaitAndExecuteMessages(-1);
	return 0;
}

} // namespace

TEST_F(ServerMonitor, ItUpdatesOnlyWhileClientsAreRegisteredAndStopsWhenReleased)
{
	EXPECT_TRUE(fMonitor->IsStarted());
	EXPECT_EQ(fStarted, 1);
	EXPECT_EQ(fMonitor->GetState(), VQzMonitor::kStateStopped);
	RunMonitorStep();
	EXPECT_EQ(Data().GetVersion(), 0);

	fMonitor->AddClient(fAdmin);
	EXPECT_EQ(fMonitor->GetState(), VQzMonitor::kStateRunning);
	RunMonitorStep();
	EXPECT_EQ(Data().GetVersion(), 1);
	EXPECT_EQ(fMonitor->GetUpdateCount(), 1u);
	// The interval has not passed: no second update.
	RunMonitorStep();
	EXPECT_EQ(fMonitor->GetUpdateCount(), 1u);
	fMonitor->RequestRefresh(false);
	RunMonitorStep();
	EXPECT_EQ(fMonitor->GetUpdateCount(), 2u);
	// A long interval set, then a short one: the short one decides the next update.
	fMonitor->SetUpdateInterval(600000);
	fMonitor->RequestRefresh(false);
	RunMonitorStep();
	EXPECT_EQ(fMonitor->GetUpdateCount(), 3u);
	fMonitor->SetUpdateInterval(1);
	VTask::Sleep(5);
	RunMonitorStep();
	EXPECT_EQ(fMonitor->GetUpdateCount(), 4u);

	fMonitor->StartWatching(fAdmin, VQzMonitor::kWatchBoth);
	EXPECT_TRUE(Data().IsUsersWanted());
	EXPECT_TRUE(Data().IsProcessesWanted());
	fMonitor->RemoveClient(fAdmin);
	EXPECT_EQ(fMonitor->GetState(), VQzMonitor::kStateStopped);
	EXPECT_FALSE(fMonitor->IsClient(fAdmin));

	VRefPtr<VQzMonitor> held(fMonitor);
	ReleaseMonitor();
	EXPECT_FALSE(held->IsStarted());
	EXPECT_EQ(held->GetDataController(), nullptr);
	EXPECT_EQ(held->GetState(), VQzMonitor::kStateOff);
	EXPECT_EQ(fStopped, 1);
	EXPECT_FALSE(IsMonitorRunning(false));
	StartMonitorForDatabase(&fDatabase); // for TearDown's release
}

// The stop tells its receivers synchronously; a window on another task leaves the monitor's
// clients as it closes. Released from the monitor task, that window is heard before the
// release returns (not after the signal's wait ran out with the monitor lock held).
TEST_F(ServerMonitor, AWindowOfAnotherTaskLeavesTheMonitorInsideTheReleasesStop)
{
	VRefPtr<VTask> window = ulmo::test::StartTask(eTaskStylePreemptive, ServeMessages);
	fMonitor->AddClient(VUUID());
	std::atomic<bool> left{ false };
	int owner = 0;
	fMonitor->GetStopSignal().Connect(&owner, window.Get(), [&] {
		fMonitor->RemoveClient(VUUID());
		left = true;
	});
	VRefPtr<VQzMonitor> held(fMonitor);
	ReleaseMonitor();
	EXPECT_TRUE(left.load()) << "the window's stop handler ran inside the stop";
	EXPECT_FALSE(held->IsStarted());
	fMonitor->GetStopSignal().Disconnect(&owner);
	window->Kill();
	EXPECT_TRUE(window->WaitForDeath(5000));
	StartMonitorForDatabase(&fDatabase); // for TearDown's release
}

TEST_F(ServerMonitor, TheCompactionBoundFollowsWhatEveryClientReceived)
{
	struct Case {
		const char* fName;
		bool fSecondClientPolls;
		bool fForgotten;
	};
	const Case cases[] = {
		{ "every client saw the removal", true, true },
		{ "one client has not polled since", false, false },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		TearDown();
		SetUp();
		fMonitor->SetCompactPeriod(1);
		fMonitor->AddClient(fAdmin);
		fMonitor->AddClient(fOther);
		Data().GetConsoleArray()->AddMessage(1, VString("gone soon"));
		fMonitor->RequestRefresh(false);
		RunMonitorStep();
		VObjectController* entry = Data().GetConsoleArray()->GetObjects().front();
		sLONG id = entry->GetID();
		entry->SetEnded(true);
		fMonitor->RequestRefresh(false);
		RunMonitorStep();
		EXPECT_FALSE(Data().GetRemovedKeys(id).empty());
		sLONG8 removedAt = Data().GetVersion();
		AskUpdate(removedAt, fAdminAsks);
		if (test.fSecondClientPolls)
			AskUpdate(removedAt, VMonitorRequester{ &fOther, true });
		fMonitor->RequestRefresh(false);
		RunMonitorStep();
		EXPECT_EQ(Data().GetRemovedKeys(id).empty(), test.fForgotten);
	}
}

// A client's poll that comes while the monitor owes a gathering (the client registered with a
// monitor that did not run, or watches a list nobody watched) is answered once the monitor's
// next step has gathered, not with the values of before; a stop ends the wait without a step.
TEST_F(ServerMonitor, APollWaitsForTheGatheringItIsOwed)
{
	struct Case {
		const char* fName;
		bool fStop;
		std::function<void()> fOwe;
	};
	const Case cases[] = {
		{ "a client registers with the monitor just started", false, [this] { fMonitor->AddClient(fAdmin); } },
		{ "a client comes back to the monitor stopped since", false, [this] {
			 fMonitor->AddClient(fAdmin);
			 RunMonitorStep();
			 fMonitor->RemoveClient(fAdmin);
			 fMonitor->AddClient(fAdmin);
		 } },
		{ "a list nobody watched", false, [this] {
			 fMonitor->AddClient(fAdmin);
			 RunMonitorStep();
			 fMonitor->StartWatching(fAdmin, VQzMonitor::kWatchProcesses);
		 } },
		{ "the monitor stops meanwhile", true, [this] { fMonitor->AddClient(fAdmin); } },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		TearDown();
		SetUp();
		test.fOwe();
		const uLONG8 updates = fMonitor->GetUpdateCount();
		std::atomic<bool> asking{ false };
		std::atomic<bool> answered{ false };
		sLONG8 version = -1;
		// As a client's server task asks it.
		std::thread client([&] {
			asking = true;
			version = StatusOf(AskUpdate(0, fAdminAsks));
			answered = true;
		});
		while (!asking.load())
			std::this_thread::yield();
		VTask::Sleep(50);
		EXPECT_FALSE(answered.load()) << "answered before the monitor's step";
		const auto before = std::chrono::steady_clock::now();
		if (test.fStop)
			fMonitor->RequestStop();
		else
			RunMonitorStep();
		client.join();
		if (test.fStop) {
			// Well below the wait's own bound.
			EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
			EXPECT_EQ(fMonitor->GetUpdateCount(), updates);
		} else {
			EXPECT_EQ(fMonitor->GetUpdateCount(), updates + 1);
			EXPECT_GT(version, 0);
			EXPECT_EQ(version, Data().GetVersion());
		}
	}
}

TEST_F(ServerMonitor, OnlyAdministratorsAreServed)
{
	VMonitorRequester stranger{ &fOther, false };
	Bytes refused = AskUpdate(0, stranger);
	ASSERT_EQ(refused.size(), 8u);
	EXPECT_EQ(StatusOf(refused), VQzServerDataController::kNoUpdateMark);
	// Service 14 and an action refused: the status, nothing done.
	EXPECT_EQ(StatusOf(AskService(kMonitorServiceAddClient, {}, stranger)), kMonitorStatusRefused);
	EXPECT_FALSE(fMonitor->IsClient(fOther));
	EXPECT_EQ(StatusOf(AskService(32, {}, stranger)), kMonitorStatusRefused);

	// An administrator gets the full snapshot, which a remote controller reads.
	RunMonitorStep();
	Bytes snapshot = AskUpdate(0, fAdminAsks);
	VRefPtr<VQzServerDataController> remote(new VQzServerDataController, false);
	(void)remote->Init(true);
	EXPECT_EQ(ReadBytes(snapshot, [&](VStream& ioStream) { return remote->ReadUpdate(&ioStream); }), VE_OK);
	EXPECT_EQ(remote->GetValues().size(), Data().GetValues().size());
}

TEST_F(ServerMonitor, TheServicesRegisterAndSetTheServersMonitor)
{
	EXPECT_TRUE(AskService(kMonitorServiceAddClient, {}, fAdminAsks).empty());
	EXPECT_TRUE(fMonitor->IsClient(fAdmin));
	AskService(kMonitorServiceStartWatching, { VQzMonitor::kWatchUsers }, fAdminAsks);
	EXPECT_TRUE(Data().IsUsersWanted());
	EXPECT_FALSE(Data().IsProcessesWanted());

	EXPECT_EQ(StatusOf(AskService(kMonitorServiceSetUpdateInterval, { 2500 }, fAdminAsks)), 0);
	Bytes interval = AskService(kMonitorServiceGetUpdateInterval, {}, fAdminAsks);
	ASSERT_EQ(interval.size(), 12u);
	sLONG answered = 0;
	ReadBytes(interval, [&](VStream& ioStream) { (void)ioStream.GetLong8(); return ioStream.GetLong(answered); });
	EXPECT_EQ(answered, 2500);
	AskService(kMonitorServiceSetCompactPeriod, { 0 }, fAdminAsks);
	EXPECT_EQ(fMonitor->GetCompactPeriod(), VQzMonitor::kDefaultCompactPeriod);

	VRefPtr<VValueController> memory(Data().FindValueByKind(VValueController_Memory::kKindPhysical), false);
	AskService(kMonitorServiceSetValueHistory, { VValueController_Memory::kKindPhysical, 500, 120000 }, fAdminAsks);
	EXPECT_EQ(memory->GetSamplePeriod(), 500);
	EXPECT_EQ(memory->GetHistoryDuration(), 120000u);
	// A period too short for the duration's points is raised to fit them.
	AskService(kMonitorServiceSetValueHistory, { VValueController_Memory::kKindPhysical, 1, 3600000 }, fAdminAsks);
	EXPECT_LE(memory->GetHistoryDuration() / uLONG(memory->GetSamplePeriod()), VValueController::kMaxHistoryPoints);
	AskService(kMonitorServiceSetValueHistory, { VValueController_Memory::kKindPhysical, 0, -1 }, fAdminAsks);
	EXPECT_EQ(memory->GetSamplePeriod(), 1000);
	EXPECT_EQ(memory->GetHistoryDuration(), 60000u);

	EXPECT_TRUE(AskService(kMonitorServiceRemoveClient, {}, fAdminAsks).empty());
	EXPECT_FALSE(fMonitor->IsClient(fAdmin));
	// Asked of a monitor that does not run: the update request gets the no-update mark.
	TearDown();
	DiscardMonitor();
	Bytes idle = AskUpdate(0, fAdminAsks);
	ASSERT_EQ(idle.size(), 8u);
	EXPECT_EQ(StatusOf(idle), VQzServerDataController::kNoUpdateMark);
	EXPECT_TRUE(AskService(kMonitorServiceGetUpdateInterval, {}, fAdminAsks).empty());
	SetUp();
}

TEST(Monitor, TheSingletonIsMadeOnceAndReleasedToAFreshOne)
{
	DiscardMonitor();
	EXPECT_FALSE(IsMonitorRunning(false));
	VQzMonitor* first = GetMonitor();
	EXPECT_EQ(GetMonitor(), first);
	EXPECT_TRUE(IsMonitorRunning(false));
	EXPECT_FALSE(IsMonitorRunning(true));
	first->SetState(VQzMonitor::kStateRunning);
	EXPECT_TRUE(IsMonitorRunning(true));
	VRefPtr<VQzMonitor> held(first);
	EXPECT_TRUE(ReleaseMonitor());
	EXPECT_FALSE(IsMonitorRunning(false));
	VQzMonitor* second = GetMonitor();
	EXPECT_EQ(second->GetState(), VQzMonitor::kStateOff);
	EXPECT_EQ(held->GetRefCount(), 1);
	DiscardMonitor();
}
