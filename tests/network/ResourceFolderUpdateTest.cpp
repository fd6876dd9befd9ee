// A client's Resources folder manager over a server whose answers the test chooses: the
// update modes, the forced update, the wait for a server building its cache and the wake-up
// a new notice gives it, retries after a failure, the asking mode's answers, and a stop while
// the update waits.

#include "database/application/VQzDatabase.h"
#include "network/client/ResourceFolderNotifications.h"
#include "network/client/VResourceFolderNotificationManager.h"
#include "network/server/VSpecialFolderRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

using UpdateClock = std::chrono::steady_clock;

// Answers each synchronisation from its script (1 busy, -1 failure, 0 success), then 0.
class ScriptedServer final : public IResourceFolderServer {
public:
	explicit ScriptedServer(std::vector<int> inScript = {})
		: fScript(std::move(inScript))
	{}
	VError SendFolderChange(const VResourceFolderChangeNotification& inChange) override
	{
		fSent.push_back(inChange.GetNow());
		return VE_OK;
	}
	int16_t UpdateResourcesFolder(bool& outBusy) override
	{
		std::lock_guard<std::mutex> lock(fMutex);
		const size_t attempt = fAttempts.fetch_add(1);
		const int answer = attempt < fScript.size() ? fScript[attempt] : 0;
		outBusy = answer == 1;
		return int16_t(answer == 0 ? 0 : -1);
	}
	size_t Attempts() const { return fAttempts.load(); }
	std::vector<int32_t> fSent;

private:
	std::mutex fMutex;
	std::vector<int> fScript;
	std::atomic<size_t> fAttempts{ 0 };
};

class FolderDatabase : public VQzDatabase {
public:
	FolderDatabase()
		: VQzDatabase(nullptr)
	{}
};

bool WaitFor(const std::function<bool()>& inDone, std::chrono::milliseconds inLimit = std::chrono::seconds(10))
{
	const auto deadline = UpdateClock::now() + inLimit;
	while (!inDone()) {
		if (UpdateClock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

class ResourceFolderUpdate : public ::testing::Test {
protected:
	void Start(std::vector<int> inScript = {})
	{
		fServer = std::make_unique<ScriptedServer>(std::move(inScript));
		fManager = std::make_unique<VResourceFolderNotificationManager_Remote>(&fDatabase, *fServer);
		fManager->StartListening();
		fDatabase.AddNamedSignal(VString(kFolderUpdatedKind));
		fDatabase.FindNamedSignal(VString(kFolderUpdatedKind))->Connect(this, nullptr, [this](VQzDatabase*, const VRefPtr<VValueBag>&) { fUpdatedNotices.fetch_add(1); });
	}
	void TearDown() override
	{
		fManager.reset();
		if (VQzDatabase::NotificationSignal* signal = fDatabase.FindNamedSignal(VString(kFolderUpdatedKind)))
			signal->Disconnect(this);
	}
	void Tell(const char* inKind, int32_t inFolderKind = kFolderKindResources)
	{
		VRefPtr<VValueBag> bag(new VValueBag, false);
		VResourceFolderChangeNotification(inFolderKind, 0, 1).ToBag(*bag);
		bag->SetString("kind", VString(inKind));
		fDatabase.DispatchNotificationBag(bag.Get());
	}
	VResourceFolderUpdateTask& Task() { return fManager->GetUpdateTask(); }
	// Idle turns until the finished update has been taken back.
	bool IdleUntilUpdated(uint64_t inCount)
	{
		return WaitFor([&] {
			fManager->Idle();
			return Task().GetUpdateCount() >= inCount && Task().GetState() == VResourceFolderUpdateTask::kIdle;
		});
	}

	FolderDatabase fDatabase;
	std::unique_ptr<ScriptedServer> fServer;
	std::unique_ptr<VResourceFolderNotificationManager_Remote> fManager;
	std::atomic<int> fUpdatedNotices{ 0 };
};

} // namespace

// Without the setting a change is updated without asking: the first idle approves it, the
// next starts the task, and the one after it finishes tells "res_folder_updated" once. Mode 0
// drops changes; a forced update runs in any mode; another folder's change counts nothing;
// -1 gives the setting back.
TEST_F(ResourceFolderUpdate, TheModesDecideAndAForcedUpdateRunsInAny)
{
	Start();
	EXPECT_EQ(fManager->GetUpdateMode(), VResourceFolderNotificationManager::kUpdateWithoutAsking);
	Tell(kFolderChangeKind);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 1u);
	fManager->Idle();
	EXPECT_TRUE(fManager->IsApproved());
	EXPECT_EQ(Task().GetState(), VResourceFolderUpdateTask::kIdle) << "started at the next turn";
	fManager->Idle();
	EXPECT_NE(Task().GetState(), VResourceFolderUpdateTask::kIdle);
	ASSERT_TRUE(IdleUntilUpdated(1));
	EXPECT_EQ(fServer->Attempts(), 1u);
	EXPECT_EQ(fUpdatedNotices.load(), 1);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u);
	EXPECT_FALSE(fManager->IsApproved());
	for (int turn = 0; turn < 3; ++turn)
		fManager->Idle();
	EXPECT_EQ(fServer->Attempts(), 1u) << "nothing pending";

	Tell(kFolderChangeKind, kFolderKindForms);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u);

	fManager->SetUpdateMode(VResourceFolderNotificationManager::kUpdateNever);
	Tell(kFolderChangeKind);
	Tell(kFolderChangeKind);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 2u);
	fManager->Idle();
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u);
	for (int turn = 0; turn < 3; ++turn)
		fManager->Idle();
	EXPECT_EQ(fServer->Attempts(), 1u) << "mode 0 synchronises nothing";

	Tell(kFolderForceSyncKind);
	ASSERT_TRUE(IdleUntilUpdated(2));
	EXPECT_EQ(fServer->Attempts(), 2u);
	EXPECT_EQ(fUpdatedNotices.load(), 2);

	fManager->SetUpdateMode(-1);
	EXPECT_EQ(fManager->GetUpdateMode(), VResourceFolderNotificationManager::kUpdateWithoutAsking);

	EXPECT_EQ(fManager->NotifyServer(true), VE_OK);
	EXPECT_EQ(fServer->fSent, std::vector<int32_t>{ 1 });
}

// While the server builds its cache the task waits up to 10 s; a change told meanwhile wakes
// it at the next idle, long before, and the update then goes through.
TEST_F(ResourceFolderUpdate, ANewChangeWakesTheTaskWaitingForTheServer)
{
	Start({ 1 });
	Tell(kFolderChangeKind);
	fManager->Idle();
	fManager->Idle();
	ASSERT_TRUE(WaitFor([&] { return Task().GetState() == VResourceFolderUpdateTask::kWaitingForServer; }));
	const auto woken = UpdateClock::now();
	Tell(kFolderChangeKind);
	fManager->Idle();
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u) << "the change went to the waiting task";
	ASSERT_TRUE(IdleUntilUpdated(1));
	EXPECT_LT(UpdateClock::now() - woken, std::chrono::milliseconds(VResourceFolderUpdateTask::kServerWaitMs / 2));
	EXPECT_EQ(fServer->Attempts(), 2u);
	EXPECT_EQ(fUpdatedNotices.load(), 1);
}

// A failed attempt is tried again after a pause, not in a loop that spins on a lost link.
TEST_F(ResourceFolderUpdate, AFailedAttemptIsTriedAgainAfterAPause)
{
	Start({ -1, -1 });
	Tell(kFolderForceSyncKind);
	fManager->Idle();
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(fServer->Attempts(), 1u);
	ASSERT_TRUE(IdleUntilUpdated(1));
	EXPECT_EQ(fServer->Attempts(), 3u);
}

// Asking with nobody to ask leaves the changes pending and no dialog held; the dialog's
// answers approve the update or drop the changes.
TEST_F(ResourceFolderUpdate, TheAskingModeWaitsForTheAnswer)
{
	Start();
	fManager->SetUpdateMode(VResourceFolderNotificationManager::kUpdateAsking);
	Tell(kFolderChangeKind);
	for (int turn = 0; turn < 3; ++turn)
		fManager->Idle();
	EXPECT_FALSE(fManager->IsAsking());
	EXPECT_EQ(fManager->GetPendingChangeCount(), 1u);
	EXPECT_EQ(fServer->Attempts(), 0u);

	fManager->OnDialogCancelled(nullptr);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u);
	EXPECT_FALSE(fManager->IsApproved());

	Tell(kFolderChangeKind);
	fManager->OnDialogAccepted(nullptr);
	ASSERT_TRUE(IdleUntilUpdated(1));
	EXPECT_EQ(fServer->Attempts(), 1u);
	EXPECT_EQ(fManager->GetPendingChangeCount(), 0u);
}

// The manager going while its task waits for the server ends the task at once; a stopped
// manager's task never starts again.
TEST_F(ResourceFolderUpdate, AManagerGoingEndsItsWaitingTask)
{
	Start({ 1, 1, 1 });
	Tell(kFolderChangeKind);
	fManager->Idle();
	fManager->Idle();
	ASSERT_TRUE(WaitFor([&] { return Task().GetState() == VResourceFolderUpdateTask::kWaitingForServer; }));
	VRefPtr<VResourceFolderUpdateTask> task(&Task());
	const auto stopping = UpdateClock::now();
	fManager.reset();
	EXPECT_LT(UpdateClock::now() - stopping, std::chrono::seconds(2));
	EXPECT_EQ(task->GetState(), VResourceFolderUpdateTask::kFinished);
	EXPECT_EQ(fServer->Attempts(), 1u);
	EXPECT_FALSE(task->Start());
}
