/*
 * Checks that a session's main connection gives up its socket after an idle time and gets it back
 * with the next request, while the server keeps the process that served it. The fixture logs in
 * with a short idle time, and the tests then compare the client's view of its connection with the
 * server's counts and user list, both readable from this process. Falling asleep happens in the
 * background, so the tests poll for it, whereas the effects of a resume are checked directly once
 * a request has been answered.
 */
#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "network/server/VPostponedConnections.h"
#include "platform/base/VString.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;
using nettest::VIgnoringExecutor;
using nettest::EstablishedTo;

namespace {

// Polls every 10 ms, so the default of 100 tenths gives 1000 looks over at least ten seconds. The
// condition runs many times and must be harmless to repeat.
template <typename F>
bool Eventually(F inCondition, int inTenthsOfSeconds = 100)
{
	for (int i = 0; i < inTenthsOfSeconds * 10; ++i) {
		if (inCondition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// One more look, as the condition may have come true during the last sleep.
	return inCondition();
}

class IdlePostpone : public ServerSession {
protected:
	// Short beside the ten seconds Eventually allows, and also the unit from which the semaphore
	// test derives its wait and its lower bound.
	static constexpr sLONG kIdleMs = 300;

	// A failed login is recorded but does not stop the test, and the result may then be null, so
	// callers assert it before use. An idle time of 0 keeps the session's connection from ever
	// sleeping.
	std::unique_ptr<VQzServerSession> Connect(const char* inUser = "ann", const char* inPassword = "secret", sLONG inIdleMs = kIdleMs)
	{
		VServerLogin login = Login(inUser, inPassword);
		login.fIdleTimeoutMs = inIdleMs;
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		EXPECT_EQ(VQzServerSession::ConnectToServer(login, session, answer), 0);
		if (session) {
			EXPECT_EQ(session->CreateServiceConnection(fExecutor), 0);
		}
		return session;
	}

	// Asks the end point itself; the first test checks separately that the connection reports the
	// same state.
	static bool IsAsleep(VQzServerSession& inSession) { return inSession.GetConnection()->GetEndPoint().IsPostponed(); }

	nlohmann::json UserNamed(const std::string& inName)
	{
		// Held in a named variable because the loop refers into it; looping over a member of the
		// temporary would leave the reference dangling.
		const nlohmann::json sessions = Sessions();
		for (const auto& user : sessions["users"])
			if (user["name"] == inName)
				return user;
		// A null value means that no such user is on the server, which the test of a vanished
		// client waits for.
		return nlohmann::json();
	}

	// The answer of a semaphore operation (0 set, 1 set waiting, 3 clear), or -100000 past
	// the request's error code.
	static sLONG Semaphore(VQzServerSession& inSession, const char* inName, uBYTE inOperation, sLONG inWait = 0)
	{
		std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestSemaphore);
		VStream* out = request->GetOutputStream();
		EXPECT_EQ(VString(inName).WriteToStream(out), VE_OK);
		EXPECT_EQ(out->PutByte(inOperation), VE_OK);
		// Only operation 1 carries a wait, in milliseconds; for the others the request ends with
		// the operation byte.
		if (inOperation == 1) {
			EXPECT_EQ(out->PutLong(inWait), VE_OK);
		}
		if (request->SendRequest() != VE_OK)
			return -100000 + request->GetErrorCode();
		sLONG answer = -1;
		EXPECT_EQ(request->GetReplyStream()->GetLong(answer), VE_OK);
		return answer;
	}

	// A member of the fixture, so it outlives the sessions, which are locals of the test bodies.
	VIgnoringExecutor fExecutor;
};

TEST_F(IdlePostpone, AnIdleConnectionGivesUpItsSocketAndItsNextRequestResumesTheSameServerProcess)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	const uint16_t port = fServer->GetPort();
	ASSERT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	const nlohmann::json before = UserNamed("ann");
	ASSERT_EQ(EstablishedTo(port), 2) << "the session's and the service connection";
	const size_t active = VQzConnection::GetActiveConnectionCount();

	// The second round shows that a resumed connection becomes idle and sleeps again, not just
	// once.
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE(round);
		ASSERT_TRUE(Eventually([&] { return IsAsleep(*session); })) << "the idle connection was not postponed";
		EXPECT_TRUE(session->GetConnection()->IsPostponed());
		EXPECT_FALSE(session->GetConnection()->IsClosed());
		ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; })) << "the server's process does not wait";
		EXPECT_TRUE(Eventually([&] { return EstablishedTo(port) == 1; })) << "the socket was not given up";
		EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), active - 1);
		EXPECT_EQ(UserNamed("ann")["processes"], before["processes"]) << "the waiting process ended with the socket";
		EXPECT_FALSE(session->GetServiceConnection()->GetEndPoint().IsPostponed()) << "the service connection waits for the server: never idle";

		// This request has to wake the connection first. Its answer proves the resume is complete,
		// so the checks after it need no polling.
		ASSERT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
		EXPECT_FALSE(IsAsleep(*session));
		EXPECT_EQ(fServer->GetPostponed().GetCount(), 0u);
		EXPECT_EQ(EstablishedTo(port), 2);
		EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), active);
		const nlohmann::json after = UserNamed("ann");
		EXPECT_EQ(after["uuid"], before["uuid"]);
		EXPECT_EQ(after["processes"], before["processes"]) << "another server process took the resumed connection";
	}
	session->Close();
	EXPECT_TRUE(Eventually([&] { return EstablishedTo(port) == 0; }));
}

TEST_F(IdlePostpone, ARequestInProgressIsNeverPostponed)
{
	std::unique_ptr<VQzServerSession> holder = Connect("bob", "other", 0);
	std::unique_ptr<VQzServerSession> waiter = Connect();
	ASSERT_TRUE(holder && waiter);
	// Takes the name first, so that the waiter's request for it has to stay open for its full 5 *
	// 300 = 1500 ms.
	ASSERT_EQ(Semaphore(*holder, "slow", 0), 0);
	// The waiter's request lasts five idle time-outs: the server answers it once its wait ends.
	std::atomic<bool> answered{ false };
	std::atomic<bool> sleptMeanwhile{ false };
	std::thread watcher([&] {
		while (!answered.load()) {
			if (IsAsleep(*waiter))
				sleptMeanwhile.store(true);
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	});
	const auto start = std::chrono::steady_clock::now();
	const sLONG answer = Semaphore(*waiter, "slow", 1, 5 * kIdleMs);
	const auto took = std::chrono::steady_clock::now() - start;
	// Set before the join, since the watcher loops until it sees this.
	answered.store(true);
	watcher.join();
	EXPECT_EQ(answer, 1) << "the name is held by the other";
	// The server's wait is timed on its own clock: the request lasted several idle time-outs.
	EXPECT_GE(took, std::chrono::milliseconds(4 * kIdleMs));
	EXPECT_FALSE(sleptMeanwhile.load()) << "the connection was postponed while its request was in progress";
	// Idle after it, it sleeps; a session without an idle time-out never does.
	EXPECT_TRUE(Eventually([&] { return IsAsleep(*waiter); }));
	EXPECT_FALSE(IsAsleep(*holder));
	EXPECT_EQ(Semaphore(*holder, "slow", 3), 1);
}

TEST_F(IdlePostpone, AClientThatGoesWhileItsConnectionSleepsLeavesTheServer)
{
	std::unique_ptr<VQzServerSession> session = Connect();
	ASSERT_TRUE(session);
	// The server must already hold the sleeping connection, or the break would test an awake one.
	ASSERT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 1; }));
	// The client's end, as a kill would make it: the service connection breaks.
	AbortConnection(session->GetServiceConnection());
	EXPECT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 0; })) << "the server's process still waits for a client that is gone";
	EXPECT_TRUE(Eventually([&] { return UserNamed("ann").is_null(); })) << "the user stays on the server";
}

TEST_F(IdlePostpone, TheSessionsOwnPostponeAndResumeEndWithItsServiceConnectionOpen)
{
	// No idle time-out, so that only the explicit calls below can postpone the connection.
	std::unique_ptr<VQzServerSession> session = Connect("ann", "secret", 0);
	ASSERT_TRUE(session);
	ASSERT_TRUE(session->IsServiceConnectionOpen());
	// A resume that waits for itself would hang the test run: it is given a bound.
	auto done = std::make_shared<std::promise<std::pair<int16_t, int16_t>>>();
	std::future<std::pair<int16_t, int16_t>> result = done->get_future();
	std::thread([done, raw = session.get()] {
		const int16_t postponed = raw->Postpone();
		done->set_value({ postponed, raw->Resume() });
	}).detach();
	if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
		ADD_FAILURE() << "the session's resume waits for itself";
		// Leaves without running destructors, because the stuck thread is still inside the
		// session.
		std::_Exit(1);
	}
	EXPECT_EQ(result.get(), std::make_pair(int16_t(0), int16_t(0)));
	EXPECT_FALSE(session->IsPostponed());
	EXPECT_TRUE(session->IsServiceConnectionOpen());
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
}

TEST_F(IdlePostpone, TheDefaultIdleTimeoutIsTheNetworkLibrarysAndTheControllersConnectionTakesItForNone)
{
	// The default is process-wide, so it is put back at the end for the tests that follow.
	const int32_t saved = GetDefaultClientIdleTimeOut();
	SetDefaultClientIdleTimeOut(45000);
	struct Case {
		sLONG fLogin;
		sLONG fSession;
		sLONG fService;
	};
	// A login value of 0 means no time-out for the session's own connection, but the service
	// connection reads it as unset and takes the default of 45000. An explicit 1234 reaches both.
	for (const Case& row : { Case{ kDefaultClientIdleTimeoutMs, 45000, 45000 }, Case{ 0, 0, 45000 }, Case{ 1234, 1234, 1234 } }) {
		SCOPED_TRACE(row.fLogin);
		std::unique_ptr<VQzServerSession> session = Connect("ann", "secret", row.fLogin);
		ASSERT_TRUE(session);
		EXPECT_EQ(session->GetConnection()->GetIdleTimeout(), row.fSession);
		EXPECT_EQ(session->GetConnection()->GetEndPoint().GetIdleTimeout(), row.fSession);
		EXPECT_EQ(session->GetServiceConnection()->GetIdleTimeout(), row.fService);
		session->Close();
	}
	SetDefaultClientIdleTimeOut(saved);
}

} // namespace
