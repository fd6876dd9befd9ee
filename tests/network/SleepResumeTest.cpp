/*
 * Puts a logged-in client through machine sleep and wake inside one process, and checks that the
 * server process which served it before serves it again. NotifySleep postpones the session's
 * connection, the server lists the process behind it as waiting, and NotifyWake reconnects the
 * client to that process. A wrong secret, a time-out and the server's stop are tried against the
 * same wait. VSleepNotifier and VQzClientProcessManager are shared by the whole run, so a test
 * must leave the machine awake and compare counts with what it found. The wait list and the
 * notifier are also driven directly, without a server.
 */
#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "network/server/VPostponedConnections.h"
#include "platform/base/VSleepNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;
using nettest::VIgnoringExecutor;

namespace {

// Waits (bounded) for a condition another thread makes true.
template <typename F>
bool Eventually(F inCondition)
{
	// 500 turns of 10 ms bound the wait to about five seconds, plus the time the condition itself
	// takes.
	for (int i = 0; i < 500; ++i) {
		if (inCondition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// Looks once more after the last sleep, so that a condition which came true during it still
	// counts.
	return inCondition();
}

class SleepResume : public ServerSession {
protected:
	void TearDown() override
	{
		// A test that failed half-way leaves the machine awake for the next.
		(void)VSleepNotifier::Get().NotifyWake();
		ServerSession::TearDown();
	}

	// Failures are recorded with EXPECT, which does not leave the function, so the result can be
	// null and the tests assert on it before use.
	std::unique_ptr<VQzServerSession> Connect()
	{
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		EXPECT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
		if (session) {
			EXPECT_EQ(session->CreateServiceConnection(fExecutor), 0);
		}
		return session;
	}

	// Asks for a fresh snapshot at each call. With nobody logged in it returns a null json, whose
	// fields read as null, so a comparison inside Eventually is just false until the user appears.
	nlohmann::json User()
	{
		nlohmann::json users = Sessions()["users"];
		return users.empty() ? nlohmann::json() : users[0];
	}

	// A fixture member outlives the sessions, which are locals of the test bodies.
	VIgnoringExecutor fExecutor;
};

// The user's UUID and process list are saved before the sleep. Finding both unchanged after the
// wake is what tells a resumed process from a new login.
TEST_F(SleepResume, AWakenedClientIsServedByTheSameServerProcess)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	ASSERT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	nlohmann::json before = User();
	ASSERT_EQ(before["processes"].size(), 1u);

	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	EXPECT_FALSE(VSleepNotifier::Get().NotifySleep()) << "a second sleep is told again";
	EXPECT_TRUE(session->IsPostponed());
	EXPECT_EQ(VQzClientProcessManager::Get().GetLastResult(session.get()), 0);
	// The server notices the postponed connection on its own threads, so its count is polled,
	// while the client's side is already settled when NotifySleep returns.
	ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; }));
	EXPECT_EQ(User()["state"], "sleeping");
	EXPECT_EQ(User()["processes"], before["processes"]) << "the waiting process ended with the socket";

	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
	EXPECT_FALSE(session->IsPostponed());
	EXPECT_EQ(VQzClientProcessManager::Get().GetLastResult(session.get()), 0);
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	EXPECT_EQ(fServer->GetPostponed().GetCount(), 0u);
	ASSERT_TRUE(Eventually([&] { return User()["state"] == "session"; })) << "the service connection did not come back";
	EXPECT_EQ(User()["uuid"], before["uuid"]);
	EXPECT_EQ(User()["processes"], before["processes"]);

	// The resumed connection postpones and resumes again.
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	// Unlike the first round, nothing waits here for the server to list the process, so the resume
	// has to work even when it follows the sleep at once.
	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	EXPECT_EQ(User()["processes"], before["processes"]);
}

TEST_F(SleepResume, OnlyOpenConnectionsSleepAndWake)
{
	// Other connections may exist in this process, so the test compares with this count instead of
	// expecting 0 and 1.
	const size_t before = VQzClientProcessManager::Get().GetConnectionCount();
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	EXPECT_EQ(VQzClientProcessManager::Get().GetConnectionCount(), before + 1);
	session->Close();
	EXPECT_EQ(VQzClientProcessManager::Get().GetConnectionCount(), before) << "a closed connection still postpones on sleep";
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	EXPECT_EQ(fServer->GetPostponed().GetCount(), 0u);
	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
}

// Plays the resume by hand on a second connection that names the sleeping one's UUID: the secret
// goes out and a single verdict byte comes back.
TEST_F(SleepResume, AResumeWithoutTheSecretIsRefusedAndTheProcessKeepsWaiting)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; }));

	struct Case {
		const char* fName;
		bool fRightClient;
		uBYTE fSecretByte;
	};
	const Case cases[] = { { "right UUIDs, wrong secret", true, 0x5A }, { "another client UUID, zero secret", false, 0 } };
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		VQzConnection* thief = nullptr;
		VUUID client = test.fRightClient ? session->GetClientUUID() : VUUID::Generate();
		ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &thief, session->GetConnection()->GetConnectionUUID()), 0);
		std::vector<uBYTE> secret(kResumeSecretSize, test.fSecretByte);
		ASSERT_EQ(thief->WriteExactly(secret.data(), secret.size(), 0), VE_OK);
		// Starts as the opposite of what is expected, so the check below passes only if a refusal
		// was really read.
		uBYTE verdict = kResumeAccepted;
		ASSERT_EQ(thief->ReadExactly(&verdict, 1, 5000), VE_OK);
		EXPECT_EQ(verdict, kResumeRefused);
		// Nothing more is served on it.
		EXPECT_NE(Ask(thief, kRequestNoOperation), 0);
		CloseConnection(thief);
		// A refused attempt must not use up the wait: the next case and the real wake at the end
		// both need the process still listed.
		EXPECT_EQ(fServer->GetPostponed().GetCount(), 1u);
	}

	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
	EXPECT_EQ(VQzClientProcessManager::Get().GetLastResult(session.get()), 0);
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
}

TEST_F(SleepResume, AClientAsleepPastTheTimeOutIsDroppedWithItsProcesses)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	fServer->SetMaxSleepSeconds(0);
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; }));
	// A sleep shorter than the time-out keeps the user.
	fServer->SetMaxSleepSeconds(3600);
	// The idle turn is what applies the limit. It is run by hand, first with an hour allowed and
	// then with 0, so the same sleep is kept once and dropped once.
	fServer->RunIdleTurn();
	EXPECT_EQ(Sessions()["count"], 1);

	fServer->SetMaxSleepSeconds(0);
	// Lets measurable time pass, so that the sleep is longer than the limit of 0 seconds.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	fServer->RunIdleTurn();
	EXPECT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 0; })) << "the waiting process did not end";
	EXPECT_TRUE(Eventually([&] { return Sessions()["count"] == 0; }));

	// NotifyWake reports that the machine's state changed, not that the sessions resumed: it
	// returns true although this session fails and stays postponed.
	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
	EXPECT_EQ(VQzClientProcessManager::Get().GetLastResult(session.get()), kNetErrorFailed);
	EXPECT_TRUE(session->IsPostponed());
}

TEST_F(SleepResume, TheServersStopEndsTheWaits)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; }));
	// Stop runs on another thread so that the test can put a bound on it.
	auto stopped = std::async(std::launch::async, [&] { fServer->Stop(); });
	EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a waiting process held the server";
}

// The wait list by itself, its entries' states driven from another thread.
TEST(PostponedConnections, StatesEndOrKeepTheWaits)
{
	// The list, the counter and the state are declared before the future. Its destructor waits for
	// the task, so the references the task holds stay valid even if an assertion leaves the test
	// early.
	VPostponedConnections list;
	VUUID client = VUUID::Generate();
	VUUID connection = VUUID::Generate();
	std::atomic<int> messageRuns{ 0 };
	VError state = VE_OK;
	auto waiter = std::async(std::launch::async, [&] { return list.WaitForResume(client, connection, 7, true, state, [&] { ++messageRuns; }); });
	ASSERT_TRUE(Eventually([&] { return list.IsTaskAwaitingResume(7); }));
	EXPECT_FALSE(list.IsTaskAwaitingResume(8));

	// Another client's state leaves this wait alone; a run of messages keeps it waiting.
	list.SetPostponedState(VUUID::Generate(), kPostponeGiveUp, false);
	list.SetPostponedState(client, kPostponeRunMessages, false);
	ASSERT_TRUE(Eventually([&] { return messageRuns.load() == 1; }));
	EXPECT_TRUE(list.IsTaskAwaitingResume(7));
	// A time-out is the wanted result: the wait ran its messages and went back to waiting instead
	// of returning.
	EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

	list.ResumeAllPostponed(kPostponeGiveUp);
	ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	// Giving up yields no connection; the reason is found in the state argument.
	EXPECT_EQ(waiter.get().Get(), nullptr);
	EXPECT_EQ(state, kPostponeGiveUp);
	EXPECT_FALSE(list.IsTaskAwaitingResume(7));
	EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PostponedConnections, OnlyTheMainTasksWaitAnswersAMainTaskState)
{
	VPostponedConnections list;
	VUUID client = VUUID::Generate();
	VError mainState = VE_OK;
	VError otherState = VE_OK;
	auto main = std::async(std::launch::async, [&] { return list.WaitForResume(client, VUUID::Generate(), 1, true, mainState); });
	auto other = std::async(std::launch::async, [&] { return list.WaitForResume(client, VUUID::Generate(), 2, false, otherState); });
	// Both waits must be listed before a state is set, or the state could miss one of them.
	ASSERT_TRUE(Eventually([&] { return list.GetCount() == 2; }));
	// The last argument limits the state to waits entered as the main task's, so task 1 ends and
	// task 2 goes on until the call with false.
	list.SetPostponedState(client, kPostponeGiveUp, true);
	ASSERT_EQ(main.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(mainState, kPostponeGiveUp);
	EXPECT_TRUE(list.IsTaskAwaitingResume(2));
	list.SetPostponedState(client, VE_SRVR_CONNECTION_BROKEN, false);
	ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(otherState, VE_SRVR_CONNECTION_BROKEN);
}

// Handlers hear each transition once, in the order they were added.
TEST(SleepNotifier, EachTransitionReachesEveryHandlerOnce)
{
	struct Recorder : VSleepNotifier::ISleepHandler {
		Recorder(std::string& ioLog, char inName)
			: fLog(ioLog)
			, fName(inName)
		{}
		void OnSleep() override { fLog += std::string(1, fName) + "s"; }
		void OnWake() override { fLog += std::string(1, fName) + "w"; }
		const char* GetName() const override { return "Recorder"; }
		std::string& fLog;
		char fName;
	};
	std::string log;
	Recorder a(log, 'a');
	Recorder b(log, 'b');
	VSleepNotifier& notifier = VSleepNotifier::Get();
	// The notifier's count runs on through the whole process, so the test measures the difference.
	uLONG sleeps = notifier.GetSleepCount();
	notifier.AddHandler(&a);
	notifier.AddHandler(&b);
	// Adding a handler twice must not register it twice; otherwise the log would hold a second
	// "as" after "bs".
	notifier.AddHandler(&a);
	EXPECT_FALSE(notifier.NotifyWake());
	EXPECT_TRUE(notifier.NotifySleep());
	EXPECT_TRUE(notifier.IsSleeping());
	EXPECT_FALSE(notifier.NotifySleep());
	EXPECT_TRUE(notifier.NotifyWake());
	notifier.RemoveHandler(&a);
	EXPECT_TRUE(notifier.NotifySleep());
	EXPECT_TRUE(notifier.NotifyWake());
	notifier.RemoveHandler(&b);
	// The first sleep gives "asbs" and the wake "awbw"; after a is removed, the second round gives
	// "bsbw". The early wake and the repeated sleep add nothing, and the repeated sleep is not
	// counted either.
	EXPECT_EQ(log, "asbsawbwbsbw");
	EXPECT_EQ(notifier.GetSleepCount(), sleeps + 2);
}

} // namespace
