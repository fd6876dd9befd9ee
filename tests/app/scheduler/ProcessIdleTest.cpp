// A process that waits for events and finds none does its idle work through the application
// object: its pending pseudo-resource notices run, the plug-in host collects, and its database
// context lets the engine do its deferred work once the process has been quiet.

#include "app/application/VQzApplication.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/application/VProcessContexts.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "runtime/tasks/ProcessControl.h"
#include "runtime/tasks/ProcessNotices.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

std::vector<sLONG> sNoticedIDs;

void NoteResourceChange(uLONG, sLONG inID, int16_t) { sNoticedIDs.push_back(inID); }

class CountingPluginHost : public VNoPluginHost {
public:
	void CollectGarbage(VQzTask* inProcess) override { fCollected.push_back(inProcess->GetNumber()); }
	std::vector<sLONG> fCollected;
};

class ProcessIdleTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sNoticedIDs.clear();
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);

		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		ASSERT_EQ(manager->CreateDatabase(fFolder.Path("idle.qzs"), fFolder.Path("idle.qzd"), &database), VE_OK);
		fDatabase.Adopt(database);
		fOwner.Adopt(fDatabase->NewContext());
		VRefPtr<CDBQzBaseContext> engine(fOwner->OpenBaseContext(), false);
		ASSERT_TRUE(engine);
		fBase.Adopt(new VDBBaseContext_dbqz(nullptr, engine.Get()));
		fBase->SetTickSource([this] { return fTicks; });
	}

	void TearDown() override
	{
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
		fBase = nullptr;
		fOwner = nullptr;
		fDatabase = nullptr;
	}

	// Runs inBody in a new process whose database context is fBase.
	void RunInProcess(std::function<void(VQzTask*)> inBody)
	{
		sLONG number = NewLanguageProcess(
			[this, body = std::move(inBody)](VQzTask* inProcess, IRefCountable*) {
				inProcess->SetBaseContext(fBase.Get());
				body(inProcess);
				inProcess->SetBaseContext(nullptr);
			},
			0, VString("Idler"), kNewProcessType, 0, nullptr);
		ASSERT_GT(number, 0);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	}

	sLONG CountDeferredWork() const { return fBase->GetEngineContext()->CountDeferredWork(); }

	qztest::TempFolder fFolder{ "qz-idle" };
	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	VRefPtr<CDBQzDatabase> fDatabase;
	VRefPtr<CDBQzContext> fOwner;
	VRefPtr<VDBBaseContext_dbqz> fBase;
	uLONG fTicks = 1000;
};

TEST_F(ProcessIdleTest, WaitingForEventsDoesTheDeferredWorkOnceQuiet)
{
	VQzApplication application(0, nullptr);
	struct Step {
		uLONG advance; // ticks since the last step
		bool eventWaiting; // an event is queued for the process before it asks
		sLONG deferredWork; // the engine's count afterwards
	} steps[] = {
		{ 0, false, 0 }, // just active: too soon
		{ 61, true, 0 }, // quiet long enough, but an event came: no idle work
		{ 0, false, 1 }, // no event: the idle work runs
		{ 100, false, 1 }, // nothing new since: nothing to do
	};
	std::vector<sLONG> counts;
	RunInProcess([&](VQzTask* inProcess) {
		fBase->MarkActivity();
		for (const Step& step : steps) {
			fTicks += step.advance;
			if (step.eventWaiting) {
				VSystemEvent event;
				event.fProcess = inProcess->GetNumber();
				VQzScheduler::Get()->PostEventToProcess(inProcess->GetNumber(), event);
			}
			VSystemEvent got;
			EXPECT_EQ(VQzScheduler::Get()->GetNextProcessEvent(1, got), step.eventWaiting);
			counts.push_back(CountDeferredWork());
		}
	});
	std::vector<sLONG> expected;
	for (const Step& step : steps)
		expected.push_back(step.deferredWork);
	EXPECT_EQ(counts, expected);
}

TEST_F(ProcessIdleTest, IdleRunsPendingResourceNoticesAndThePluginCollection)
{
	VQzApplication application(0, nullptr);
	CountingPluginHost host;
	StServiceInstaller<IProcessPluginHost> installed(ProcessPluginHostSlot(), &host);
	sLONG number = 0;
	RunInProcess([&](VQzTask* inProcess) {
		number = inProcess->GetNumber();
		inProcess->QueueResourceMessage(&NoteResourceChange, MakeOsType("TEST"), 7, 1);
		inProcess->QueueResourceMessage(&NoteResourceChange, MakeOsType("TEST"), 8, 1);
		EXPECT_TRUE(sNoticedIDs.empty()) << "queued, not run";
		VSystemEvent got;
		EXPECT_FALSE(VQzScheduler::Get()->GetNextProcessEvent(1, got));
		EXPECT_EQ(sNoticedIDs, (std::vector<sLONG>{ 7, 8 }));
		EXPECT_EQ(inProcess->CountResourceMessages(), 0);
	});
	EXPECT_EQ(host.fCollected, (std::vector<sLONG>{ number }));
}

} // namespace

// A delay over 1000 ms first lets the engine context do its deferred work (no read snapshot
// stays open through the wait), a new long delay asked during it again; a shorter delay and a
// pause leave it.
TEST_F(ProcessIdleTest, ALongDelayFirstLetsTheEngineContextDoItsDeferredWork)
{
	const struct {
		sLONG fDelay; // -1: a pause
		sLONG fNext; // a new delay asked during the first, 0: none
		sLONG fDeferredWork;
	} kCases[] = { { 1001, 0, 1 }, { 1000, 0, 0 }, { -1, 0, 0 }, { 1000, 5000, 1 }, { 5000, 5000, 2 } };
	StServiceInstaller<IProcessContexts> contexts(ProcessContextsSlot(), &VProcessContexts::Get());
	for (const auto& c : kCases) {
		const sLONG before = CountDeferredWork();
		std::atomic<sLONG> number{ 0 };
		std::atomic<bool> ended{ false };
		const auto waiting = [&number] {
			VRefPtr<VQzTask> process(FindProcessByNumber(number.load()), false);
			const sLONG state = process ? process->GetTask()->GetUserState() : -1;
			return state == kDelayedUserState || state == kPausedUserState;
		};
		std::thread resumer([&] {
			// A new delay asked once the process waits, then the resume that ends its wait.
			for (int step = c.fNext != 0 ? 2 : 1; step > 0; --step) {
				while (number.load() == 0 || !waiting())
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
				if (step == 2)
					DelayProcess(number.load(), c.fNext);
				else
					ResumeProcess(number.load());
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
		});
		RunInProcess([&](VQzTask* inProcess) {
			number.store(inProcess->GetNumber());
			if (c.fDelay < 0)
				PauseProcess(inProcess->GetNumber());
			else
				DelayProcess(inProcess->GetNumber(), c.fDelay);
			ended.store(true);
		});
		resumer.join();
		EXPECT_TRUE(ended.load());
		EXPECT_EQ(CountDeferredWork() - before, c.fDeferredWork) << "delay " << c.fDelay << ", then " << c.fNext;
	}
}
