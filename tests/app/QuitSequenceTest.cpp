// The waits of the quit sequence: which process types it stops and which it waits for, the
// quit notices taken first, the forms that hold it up, the application process killed then abandoned, and the bounded wait
// for the database's own work.

#include "app/application/VQuitSequence.h"
#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VSystem.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

class QuitSequenceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		VQzTaskManager::Set(&fManager);
	}
	void TearDown() override
	{
		fReleased->store(true);
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}

	// A process of the type that runs until killed, or (deaf) until the test lets it go; it
	// has started when this returns (a process killed before its start never runs).
	// outEnded is set when the process ends (it outlives the test body: the fixture ends
	// the processes left).
	sLONG Start(sLONG inType, bool inDeaf, std::shared_ptr<std::atomic<bool>>& outEnded)
	{
		outEnded = std::make_shared<std::atomic<bool>>(false);
		auto released = fReleased;
		auto started = std::make_shared<std::atomic<bool>>(false);
		auto body = [released, started, inDeaf, ended = outEnded](VQzTask*, IRefCountable*) {
			started->store(true);
			while (!released->load() && (inDeaf || !VTask::GetCurrent()->IsDying())) {
				if (VTask::GetCurrent()->IsDying())
					VTask::YieldNow();
				else
					VTask::Sleep(5);
			}
			ended->store(true);
		};
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(0, nullptr), false);
		sLONG number = NewProcessWithOptions(body, 0, VString("Quit test"), inType, options.Get(), nullptr, nullptr);
		if (number > 0)
			VQzScheduler::Get()->RunWhile([started] { return !started->load(); });
		return number;
	}

	static bool IsDying(sLONG inNumber)
	{
		VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
		return process && process->GetTask()->IsDying();
	}
	static bool HasAbortRequest(sLONG inNumber)
	{
		VRefPtr<VQzTask> process(FindProcessByNumber(inNumber), false);
		return process && process->HasRequest(kProcessAbortRequest);
	}

	VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
	std::shared_ptr<std::atomic<bool>> fReleased = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(QuitSequenceTest, EachProcessTypeIsStoppedOrSparedAsItsTypeSays)
{
	struct Case {
		sLONG fType;
		bool fDeaf;
		bool fKilled; // asked to stop
		bool fEnded; // ended by the time the wait is over
	};
	// The application process (-1) is killed but, deaf to it, does not hold the wait up.
	const Case cases[] = {
		{ -15, false, false, false },
		{ -25, false, false, false },
		{ -31, false, false, false },
		{ -1, true, true, false },
		{ kNewProcessType, false, true, true },
	};
	std::map<sLONG, const Case*> byNumber;
	std::shared_ptr<std::atomic<bool>> ended[std::size(cases)];
	for (size_t i = 0; i < std::size(cases); ++i) {
		sLONG number = Start(cases[i].fType, cases[i].fDeaf, ended[i]);
		ASSERT_GT(number, 0);
		byNumber[number] = &cases[i];
	}
	VQuitLimits limits;
	limits.fProcessesTicks = 600; // never reached: nothing holds the wait up for long
	EXPECT_TRUE(StopLanguageProcesses(limits, [] { return sLONG(0); }));
	size_t i = 0;
	for (const auto& [number, c] : byNumber) {
		EXPECT_EQ(ended[i]->load(), c->fEnded) << "type " << c->fType;
		if (!c->fEnded) {
			EXPECT_EQ(IsDying(number), c->fKilled) << "type " << c->fType;
		}
		EXPECT_FALSE(HasAbortRequest(number)) << "type " << c->fType;
		++i;
	}
}

TEST_F(QuitSequenceTest, EveryLivingProcessIsToldOfTheQuitOnce)
{
	// Listeners keep the commands they take until the test lets them go.
	auto commands = std::make_shared<std::map<sLONG, std::vector<OsType>>>();
	auto released = fReleased;
	auto listen = [commands, released](VQzTask* inProcess, IRefCountable*) {
		while (!released->load()) {
			VSystemEvent event;
			if (VQzScheduler::Get()->GetNextProcessEvent(2, event) && event.fKind == sLONG(kCommandEventKind))
				(*commands)[inProcess->GetNumber()].push_back(event.fCommand);
		}
	};
	sLONG first = NewLanguageProcess(listen, 0, VString("First"), kNewProcessType, 0, nullptr);
	sLONG second = NewLanguageProcess(listen, 0, VString("Second"), kNewProcessType, 0, nullptr);
	std::shared_ptr<std::atomic<bool>> ended;
	sLONG gone = Start(kNewProcessType, false, ended);
	ASSERT_GT(first, 0);
	ASSERT_GT(second, 0);
	KillProcess(gone);
	VQzScheduler::Get()->RunWhile([&] { return !ended->load(); });

	EXPECT_EQ(NotifyProcessesOfQuit(), 2);
	auto told = [&] { return (*commands)[first].size() == 1 && (*commands)[second].size() == 1; };
	sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(300);
	VQzScheduler::Get()->RunWhile([&] { return !told() && VQzScheduler::Now() < end; });
	EXPECT_EQ((*commands)[first], std::vector<OsType>{ kQuitNoticeCommand });
	EXPECT_EQ((*commands)[second], std::vector<OsType>{ kQuitNoticeCommand });
	EXPECT_TRUE((*commands)[gone].empty());
}

// A process waiting for events takes its notice and ends its run over a few turns (a form
// ending its entry) before the stop looks at it: it is neither killed nor counted as cut
// short. A process busy with its own code takes no notice and is not waited for.
TEST_F(QuitSequenceTest, AProcessTakesItsQuitNoticeBeforeTheStop)
{
	auto took = std::make_shared<std::atomic<bool>>(false);
	auto released = fReleased;
	auto taker = [took, released](VQzTask*, IRefCountable*) {
		while (!released->load() && !VTask::GetCurrent()->IsDying()) {
			VSystemEvent event;
			if (!VQzScheduler::Get()->GetNextProcessEvent(600, event) || event.fKind != sLONG(kCommandEventKind) || event.fCommand != kQuitNoticeCommand)
				continue;
			for (int turn = 0; turn < 3; ++turn)
				VTask::YieldNow();
			took->store(true);
			return;
		}
	};
	sLONG number = NewLanguageProcess(taker, 0, VString("Taker"), kNewProcessType, 0, nullptr);
	ASSERT_GT(number, 0);
	auto waiting = [number] {
		const VQzProcessInfo* record = VQzScheduler::Get()->GetProcessRecord(number);
		return record && record->fWaitingForEvent;
	};
	VQzScheduler::Get()->RunWhile([&] { return !waiting(); });
	std::shared_ptr<std::atomic<bool>> busyEnded;
	ASSERT_GT(Start(kNewProcessType, false, busyEnded), 0);

	EXPECT_EQ(NotifyProcessesOfQuit(), 2);
	WaitForQuitNotices(600);
	EXPECT_TRUE(took->load());
	std::vector<VString> interrupted;
	EXPECT_TRUE(StopLanguageProcesses(VQuitLimits(), [] { return sLONG(0); }, &interrupted));
	EXPECT_EQ(interrupted, std::vector<VString>{ VString("Quit test") });
	EXPECT_TRUE(busyEnded->load());
}

// A process whose method has returned closes its contexts, which may wait for a server's
// reply (a remote database's close): caught there, it is killed but not counted as cut short.
TEST_F(QuitSequenceTest, AProcessClosingItsContextsIsNotCountedAsCutShort)
{
	class VSlowEnd : public IProcessEndListeners {
	public:
		void ProcessEnded(sLONG inNumber) override
		{
			if (inNumber != fNumber.load())
				return;
			fEnding.store(true);
			while (!VTask::GetCurrent()->IsDying())
				VTask::Sleep(5);
		}
		std::atomic<sLONG> fNumber{ 0 };
		std::atomic<bool> fEnding{ false };
	};
	VSlowEnd slowEnd;
	StServiceInstaller<IProcessEndListeners> installed(ProcessEndListenersSlot(), &slowEnd);
	auto returned = [](VQzTask*, IRefCountable*) {};
	const sLONG number = NewLanguageProcess(returned, 0, VString("Ending"), kNewProcessType, 0, nullptr);
	ASSERT_GT(number, 0);
	slowEnd.fNumber.store(number);
	VQzScheduler::Get()->RunWhile([&] { return !slowEnd.fEnding.load(); });
	std::shared_ptr<std::atomic<bool>> busyEnded;
	ASSERT_GT(Start(kNewProcessType, false, busyEnded), 0);

	std::vector<VString> interrupted;
	EXPECT_TRUE(StopLanguageProcesses(VQuitLimits(), [] { return sLONG(0); }, &interrupted));
	EXPECT_EQ(interrupted, std::vector<VString>{ VString("Quit test") }) << "only the process at its method";
	EXPECT_FALSE(IsAnyProcessAlive());
}

TEST_F(QuitSequenceTest, AProcessThatDoesNotEndFailsTheWaitAndGetsItsAbortRequest)
{
	std::shared_ptr<std::atomic<bool>> deafEnded;
	std::shared_ptr<std::atomic<bool>> spared;
	sLONG deaf = Start(kNewProcessType, true, deafEnded);
	sLONG kept = Start(-31, false, spared);
	VQuitLimits limits;
	limits.fProcessesTicks = 20;
	EXPECT_FALSE(StopLanguageProcesses(limits, [] { return sLONG(0); }));
	EXPECT_FALSE(deafEnded->load());
	EXPECT_TRUE(HasAbortRequest(deaf));
	EXPECT_FALSE(HasAbortRequest(kept)) << "a spared process is left alone";
}

TEST_F(QuitSequenceTest, FormsHoldingUpQuittingKeepTheWaitGoing)
{
	int asked = 0;
	VQuitLimits limits;
	limits.fProcessesTicks = 0;
	// Nothing is left to stop: only the forms hold the wait up, past its limit.
	EXPECT_TRUE(StopLanguageProcesses(limits, [&] { return sLONG(++asked < 4 ? 1 : 0); }));
	EXPECT_EQ(asked, 4);
}

// While the forms hold the quit up, nothing else is ready: the wait sleeps between its looks
// instead of spinning (the held-up wait asked thousands of times in the same time before).
TEST_F(QuitSequenceTest, AWaitHeldUpByFormsSleepsBetweenItsLooks)
{
	std::atomic<bool> closed{ false };
	std::thread input([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		closed.store(true);
	});
	int asked = 0;
	VQuitLimits limits;
	limits.fProcessesTicks = 0;
	EXPECT_TRUE(StopLanguageProcesses(limits, [&] {
		++asked;
		return sLONG(closed.load() ? 0 : 1);
	}));
	input.join();
	EXPECT_LT(asked, 100);
}

TEST_F(QuitSequenceTest, TheApplicationProcessIsKilledThenAbandoned)
{
	std::shared_ptr<std::atomic<bool>> ended;
	ASSERT_EQ(Start(kApplicationProcessType, false, ended), 1);
	VQuitLimits limits;
	limits.fKillApplicationTicks = 5;
	limits.fAbandonApplicationTicks = 600;
	EXPECT_TRUE(WaitForApplicationProcess(limits)) << "it ends once killed";
	EXPECT_TRUE(ended->load());

	std::shared_ptr<std::atomic<bool>> deafEnded;
	ASSERT_EQ(Start(kApplicationProcessType, true, deafEnded), 1);
	limits.fAbandonApplicationTicks = 20;
	EXPECT_FALSE(WaitForApplicationProcess(limits));
	EXPECT_FALSE(deafEnded->load());
	EXPECT_TRUE(IsDying(1)) << "killed after the kill limit";
	EXPECT_TRUE(HasAbortRequest(1)) << "abandoned with its abort request";
}

TEST(DatabaseIdle, TheWaitForTheDatabaseIsBounded)
{
	int polls = 0;
	EXPECT_TRUE(WaitForDatabaseIdle([&] { return ++polls < 3; }, 30000));
	EXPECT_EQ(polls, 3);

	::testing::internal::CaptureStderr();
	EXPECT_FALSE(WaitForDatabaseIdle([] { return true; }, 300));
	std::string said = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("still busy"), std::string::npos) << said;
}

TEST_F(QuitSequenceTest, KillingByNumberTellsWhetherTheProcessExisted)
{
	EXPECT_FALSE(KillProcessByNumber(77));
	EXPECT_FALSE(KillProcessAndWait(77));
	std::shared_ptr<std::atomic<bool>> ended;
	sLONG number = Start(kNewProcessType, false, ended);
	ASSERT_GT(number, 0);
	EXPECT_TRUE(KillProcessByNumber(number));
	EXPECT_TRUE(IsDying(number));
	VQzScheduler::Get()->RunWhile([&] { return !ended->load(); });

	std::shared_ptr<std::atomic<bool>> waited;
	sLONG other = Start(kNewProcessType, false, waited);
	ASSERT_GT(other, 0);
	EXPECT_TRUE(KillProcessAndWait(other)) << "the scheduler runs the process to its end meanwhile";
	EXPECT_TRUE(waited->load());
}

TEST(QuitTicks, TicksSinceIsTheAbsoluteDistanceAndBothTimesAreSet)
{
	sLONG now = sLONG(VSystem::GetCurrentTicks());
	sLONG past = TicksSince(now - 100);
	EXPECT_GE(past, 100);
	EXPECT_LT(past, 400);
	sLONG ahead = TicksSince(now + 100);
	EXPECT_GT(ahead, 0);
	EXPECT_LE(ahead, 100);
	EXPECT_GE(TicksSince(sLONG(0x80000000u)), 0) << "no overflow into a negative count";

	SetActivityTimes(1234);
	sLONG processes = 0, application = 0;
	GetActivityTimes(processes, application);
	EXPECT_EQ(processes, 1234);
	EXPECT_EQ(application, 1234);
}

TEST(QuitValues, SwapBytes64ReversesTheEightBytes)
{
	uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	SwapBytes64(bytes);
	const uint8_t reversed[8] = { 8, 7, 6, 5, 4, 3, 2, 1 };
	EXPECT_EQ(std::memcmp(bytes, reversed, 8), 0);
	SwapBytes64(bytes);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[7], 8);
}

TEST(QuitValues, Int64ThroughStreamsInEitherByteOrder)
{
	const sLONG8 value = sLONG8(0x0102030405060708LL);
	for (bool swapped : { false, true }) {
		VPtrStream out;
		out.SetNeedSwap(swapped);
		ASSERT_EQ(out.OpenWriting(), VE_OK);
		ASSERT_EQ(WriteInt64(out, value), VE_OK);
		ASSERT_EQ(WriteInt64(out, -2), VE_OK);
		ASSERT_EQ(out.CloseWriting(), VE_OK);
		const uint8_t* written = static_cast<const uint8_t*>(out.GetDataPtr());
		// The machine's order is little-endian; a swapping stream writes big-endian.
		EXPECT_EQ(written[0], swapped ? 0x01 : 0x08) << swapped;
		EXPECT_EQ(written[7], swapped ? 0x08 : 0x01) << swapped;

		VConstPtrStream in(out.GetDataPtr(), 16);
		in.SetNeedSwap(swapped);
		ASSERT_EQ(in.OpenReading(), VE_OK);
		sLONG8 first = 0, second = 0, third = 99;
		EXPECT_EQ(ReadInt64(in, first), VE_OK);
		EXPECT_EQ(ReadInt64(in, second), VE_OK);
		EXPECT_EQ(first, value);
		EXPECT_EQ(second, -2);
		EXPECT_NE(ReadInt64(in, third), VE_OK) << "past the end";
		EXPECT_EQ(third, 0);
		(void)in.CloseReading();
	}
}

TEST(QuitValues, GetLong8ValueAnswersZeroForAMissingKey)
{
	VValueBag bag;
	bag.SetLong8("size", sLONG8(1) << 40);
	sLONG8 value = 7;
	EXPECT_TRUE(GetLong8Value(bag, "size", value));
	EXPECT_EQ(value, sLONG8(1) << 40);
	value = 7;
	EXPECT_FALSE(GetLong8Value(bag, "missing", value));
	EXPECT_EQ(value, 0);
}

} // namespace
