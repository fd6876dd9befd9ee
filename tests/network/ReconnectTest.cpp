/*
 * Checks how client connections retry, count as active and report their loss. The first fixture
 * puts in a clock that jumps instead of sleeping, a receiver that collects critical errors and a
 * logger, and connects to bare loopback sockets, so a minute of retries passes without real
 * waiting. The clock's hook runs between two tries, and there a test makes the server start
 * listening or plants an error. The second fixture needs a running server, since it breaks,
 * closes, postpones and restores whole sessions. What a SetUp installs points into its fixture, so
 * TearDown takes it out again.
 */
#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientProcessManager.h"
#include "network/client/VQzConnection.h"
#include "network/server/AccessRules.h"
#include "platform/base/VSleepNotifier.h"
#include "platform/base/ILogger.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/net/VNetAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Time moves only when the connection waits; each wait is noted, and may change the world.
class VRecordingClock final : public IConnectionClock {
public:
	uLONG GetMilliseconds() override { return fNow; }
	// The wait is recorded and the time moved on before the hook runs, so the hook gets the number
	// of waits counted from 1, the current one included. Code that loops until a deadline ends
	// because fNow grows by exactly what it asked to wait.
	void Wait(sLONG inMilliseconds) override
	{
		fWaits.push_back(inMilliseconds);
		fNow += uLONG(inMilliseconds);
		if (fOnWait)
			fOnWait(fWaits.size());
	}
	uLONG fNow = 1000;
	std::vector<sLONG> fWaits;
	std::function<void(size_t)> fOnWait;
};

class VRecordingReceiver final : public ICriticalError {
public:
	sLONG ReportCriticalError(VError inError) override
	{
		fErrors.push_back(inError);
		return 1;
	}
	std::vector<VError> fErrors;
};

class VRecordingLogger final : public ILogger {
public:
	// Every level is let through, so a count of zero means the message was not logged, not that it
	// was filtered out.
	bool ShouldLog(sLONG) const override { return true; }
	void Log(const VValueBag& inEntry) override
	{
		VString message;
		inEntry.GetString("message", message);
		std::lock_guard<std::mutex> lock(fMutex);
		fMessages.push_back(message.ToUTF8());
	}
	// Counts entries whose whole message equals the text. The logger lives as long as the fixture,
	// so a test that looks at one step takes the difference of two counts.
	size_t Count(const std::string& inMessage)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		size_t count = 0;
		for (const std::string& message : fMessages)
			count += message == inMessage;
		return count;
	}
	std::mutex fMutex;
	std::vector<std::string> fMessages;
};

// A loopback port bound but not listening (connections refused at once) until Listen.
class VLateListener {
public:
	// Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
	// bound socket keeps that port for itself, so a later Listen serves the same address the
	// client has been trying.
	VLateListener()
	{
		fSocket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		(void)::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
		socklen_t length = sizeof address;
		(void)::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
		fPort = ntohs(address.sin_port);
	}
	~VLateListener() { ::close(fSocket); }
	// Nothing ever accepts: the system itself completes the connection from the backlog, which is
	// enough for a client's connect to succeed.
	void Listen() { (void)::listen(fSocket, 8); }
	uint16_t GetPort() const { return fPort; }

private:
	int fSocket = -1;
	uint16_t fPort = 0;
};

class Reconnection : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetConnectionClock(&fClock);
		fReceiver = std::make_unique<StServiceInstaller<ICriticalError>>(CriticalErrorSlot(), &fCritical);
		fLogger = VRefPtr<VRecordingLogger>(new VRecordingLogger, false);
		// A process is created only where none exists yet; fProcess stays null otherwise, and
		// TearDown then leaves the existing process alone.
		if (!VProcess::Get())
			fProcess = std::make_unique<VProcess>();
		fFormerLogger = VProcess::Get()->GetLogger();
		VProcess::Get()->SetLogger(fLogger.Get());
	}
	void TearDown() override
	{
		// The former logger goes back before fProcess is reset, because VProcess::Get() is still
		// needed for it.
		VProcess::Get()->SetLogger(fFormerLogger.Get());
		fProcess.reset();
		fReceiver.reset();
		SetConnectionClock(nullptr);
	}

	std::unique_ptr<VProcess> fProcess;
	VRecordingClock fClock;
	VRecordingReceiver fCritical;
	std::unique_ptr<StServiceInstaller<ICriticalError>> fReceiver;
	VRefPtr<VRecordingLogger> fLogger;
	VRefPtr<ILogger> fFormerLogger;
};

// The waits of a reconnection, by whether another connection is active and by the try that
// finds the server listening (0: none does).
TEST_F(Reconnection, TriesAndWaitsFollowTheActiveConnections)
{
	// Every try but the last is refused and waits out its time.
	auto tries = [](sLONG inFirst, size_t inFailed) {
		std::vector<sLONG> waits;
		if (inFirst)
			waits.push_back(inFirst);
		// A reconnection that fails for good waits out its last try too. Alone, 1 try and 3
		// retries give 4 waits; with others active, the 2 s wait comes first and then 1 try and 20
		// retries give 21, so 22 waits in all.
		waits.insert(waits.end(), inFailed, kReconnectTryTimeoutMs);
		return waits;
	};
	struct Case {
		const char* fName;
		bool fOthersActive;
		bool fReconnect;
		size_t fListenAtTry;
		// The complete expected list in order, so a missing, additional or misplaced wait fails
		// the case.
		std::vector<sLONG> fWaits;
		bool fConnected;
	};
	// Alone: the first try and three more. With others: 2 s first, then tries until 60 s have
	// passed since the first retry: 20 retries of 3 s.
	const std::vector<Case> cases = {
		{ "alone, the server back at the third try", false, true, 3, tries(0, 2), true },
		{ "alone, the server never back", false, true, 0, tries(0, 4), false },
		{ "alone, the server there at once", false, true, 1, {}, true },
		{ "others active, back at the fifth try", true, true, 5, tries(kReconnectWaitMs, 4), true },
		{ "others active, never back", true, true, 0, tries(kReconnectWaitMs, 21), false },
		{ "not a reconnection: one try, no wait", false, false, 0, {}, false },
		{ "not a reconnection with others active", true, false, 0, {}, false },
	};
	// Stands apart from the server under test: the other connection goes here and stays active
	// while the tested port still refuses.
	VLateListener busy;
	busy.Listen();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		VQzConnection* other = nullptr;
		if (c.fOthersActive) {
			VNetAddress address("127.0.0.1", busy.GetPort());
			ASSERT_EQ(CreateClientConnection(&address, &other, 1000), 0);
		}
		// Checks the starting point of the case: a connection left over from the case before would
		// turn an "alone" case into one with others active.
		ASSERT_EQ(VQzConnection::GetActiveConnectionCount() > 0, c.fOthersActive);
		fClock.fWaits.clear();
		fCritical.fErrors.clear();
		VLateListener server;
		if (c.fListenAtTry == 1)
			server.Listen();
		// The try after the (n-1)th wait-out finds it listening.
		const size_t before = c.fOthersActive ? 1 : 0;
		// The wait before the first try shifts the count by one. Back at the fifth try with others
		// active: before is 1, so the server listens at wait 1 + 5 - 1 = 5, which is the 2 s wait
		// and four failed tries. Alone and back at the third try, it listens at wait 2.
		fClock.fOnWait = [&](size_t inWaits) {
			if (c.fListenAtTry > 1 && inWaits == before + c.fListenAtTry - 1)
				server.Listen();
		};
		const size_t logged = fLogger->Count("Client connection, create");
		VNetAddress address("127.0.0.1", server.GetPort());
		VQzConnection* connection = nullptr;
		const int16_t result = CreateClientConnection(&address, &connection, 1000, c.fReconnect);
		EXPECT_EQ(fClock.fWaits, c.fWaits);
		EXPECT_EQ(result == 0 && connection != nullptr, c.fConnected) << result;
		// Only a reconnection that failed for good is critical, and logged once.
		const bool critical = c.fReconnect && !c.fConnected;
		EXPECT_EQ(fCritical.fErrors, critical ? std::vector<VError>{ kCriticalNetError } : std::vector<VError>{});
		EXPECT_EQ(fLogger->Count("Client connection, create") - logged, critical ? 1u : 0u);
		if (!c.fConnected) {
			EXPECT_EQ(connection, nullptr);
			EXPECT_LE(result, kNetErrorNoConnection);
		}
		// The hook refers to this round's server and case, so it must go before they do.
		fClock.fOnWait = nullptr;
		if (connection)
			CloseConnection(connection);
		if (other)
			CloseConnection(other);
		EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), 0u);
	}
}

TEST_F(Reconnection, TheTaskErrorsAreFlushedBeforeEachRetry)
{
	VLateListener server;
	std::vector<size_t> pending;
	// The count is taken before the new error is thrown. The first wait therefore sees only what
	// the first try left; if a retry did not flush, the next count would also include the planted
	// error and exceed the first.
	fClock.fOnWait = [&](size_t) {
		// The errors a failed try left, seen just before the next.
		pending.push_back(VTask::GetCurrent()->GetErrorContext()->GetContext()->GetErrorCount());
		vThrowError(VE_INVALID_PARAMETER);
	};
	VNetAddress address("127.0.0.1", server.GetPort());
	VQzConnection* connection = nullptr;
	EXPECT_NE(CreateClientConnection(&address, &connection, 1000, true), 0);
	ASSERT_EQ(pending.size(), size_t(1 + kReconnectTriesAlone));
	// Each retry starts on an empty context, so a wait-out sees only what its own try left.
	for (size_t i = 1; i < pending.size(); ++i)
		EXPECT_LE(pending[i], pending[0]) << "retry " << i;
	// The error planted in the last wait has no retry after it to flush it, so it is cleared here
	// for the tests that follow on this task.
	vFlushErrors();
}

TEST_F(Reconnection, ActiveConnectionsEndWithTheirAbortOrRelease)
{
	VLateListener server;
	server.Listen();
	VNetAddress address("127.0.0.1", server.GetPort());
	VQzConnection* first = nullptr;
	VQzConnection* second = nullptr;
	ASSERT_EQ(CreateClientConnection(&address, &first, 1000), 0);
	ASSERT_EQ(CreateClientConnection(&address, &second, 1000), 0);
	EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), 2u);
	EXPECT_EQ(AbortConnection(first), 0);
	EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), 1u);
	EXPECT_EQ(AbortConnection(first), 0);
	EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), 1u) << "an abort counts once";
	// The first connection was already taken off the count by its abort, so its release must not
	// lower it again; the second was never aborted and leaves the count by its release alone. Only
	// then is the result exactly 0.
	first->Release();
	second->Release();
	EXPECT_EQ(VQzConnection::GetActiveConnectionCount(), 0u);
}

// A service connection must be given an executor; these tests look only at the connection's state,
// so the messages are ignored.
class VDroppingExecutor final : public IServerMessageExecutor {
public:
	void ExecuteBox(const VServerMessageBox&) override {}
};

class ServiceConnectionLoss : public nettest::ServerSession {
protected:
	void SetUp() override
	{
		nettest::ServerSession::SetUp();
		fReceiver = std::make_unique<StServiceInstaller<ICriticalError>>(CriticalErrorSlot(), &fCritical);
	}
	void TearDown() override
	{
		fReceiver.reset();
		nettest::ServerSession::TearDown();
	}

	VRecordingReceiver fCritical;
	std::unique_ptr<StServiceInstaller<ICriticalError>> fReceiver;
	VDroppingExecutor fExecutor;
};

// Both halves share one error list. The first must leave it empty, so the single error expected at
// the end comes from the stopped server, and closing the already broken session must not add a
// second.
TEST_F(ServiceConnectionLoss, ABrokenServiceConnectionIsCriticalAndOneTheSessionEndsIsNot)
{
	std::unique_ptr<VQzServerSession> closed;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), closed, answer), 0);
	ASSERT_EQ(closed->CreateServiceConnection(fExecutor), 0);
	closed->Close();
	EXPECT_TRUE(fCritical.fErrors.empty()) << "the session's own end of its service connection";

	std::unique_ptr<VQzServerSession> session;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), session, answer), 0);
	ASSERT_EQ(session->CreateServiceConnection(fExecutor), 0);
	fServer->Stop();
	// The loss is noticed asynchronously, so this polls for up to 500 times 10 ms, about 5 s, and
	// leaves as soon as the connection is seen closed.
	for (int i = 0; i < 500 && session->IsServiceConnectionOpen(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_FALSE(session->IsServiceConnectionOpen());
	session->Close();
	EXPECT_EQ(fCritical.fErrors, std::vector<VError>{ kCriticalNetError }) << "the server went away";
}

// Takes one session through sleep, a wake that fails and a later recovery. The failed wake must
// leave the session postponed with a nonzero last result, and this state is what the next
// connection finds and repairs.
TEST_F(ServiceConnectionLoss, ASessionLeftPostponedByAFailedWakeIsRestoredBeforeTheNextConnection)
{
	// The wake's failing reconnection waits between its tries; with this clock those waits take no
	// real time.
	VRecordingClock clock;
	SetConnectionClock(&clock);
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	ASSERT_EQ(session->CreateServiceConnection(fExecutor), 0);
	ASSERT_TRUE(VSleepNotifier::Get().NotifySleep());
	ASSERT_TRUE(session->IsPostponed());
	// The server closes every new connection at its accept: the wake's reconnection fails.
	SetAllowDenyEntries({ "-*" });
	ASSERT_TRUE(VSleepNotifier::Get().NotifyWake());
	EXPECT_TRUE(session->IsPostponed());
	EXPECT_NE(VQzClientProcessManager::Get().GetLastResult(session.get()), 0);
	EXPECT_EQ(fCritical.fErrors, std::vector<VError>{ kCriticalNetError }) << "the failed restore is critical";

	// Served again: another connection of the process first resumes the session.
	SetAllowDenyEntries({ "+*" });
	VNetAddress address("127.0.0.1", fServer->GetPort());
	VQzConnection* other = nullptr;
	// Opened without asking for a reconnection and to the same server; the session is restored as
	// a side effect, and the checks below look at the session, not at this connection.
	ASSERT_EQ(CreateClientConnection(&address, &other, 5000), 0);
	EXPECT_FALSE(session->IsPostponed());
	EXPECT_EQ(VQzClientProcessManager::Get().GetLastResult(session.get()), 0);
	// A cleared flag alone would not show that the session works, so a request is sent over its
	// own connection and must be answered.
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	EXPECT_TRUE(session->IsServiceConnectionOpen());
	CloseConnection(other);
	session->Close();
	SetConnectionClock(nullptr);
}

} // namespace
