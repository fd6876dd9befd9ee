/*
 * Takes the server through its ways of shutting down: after a delay, once a last user is alone,
 * with a restart, or with another data file. Clients log in, open a service connection and collect
 * the notices that arrive on their receiving threads. A test asks for the shutdown by a client's
 * request or directly on fServer, then moves it along by calling ShutdownTick with a time of its
 * choice, so thirty seconds pass without waiting. The end is read with TakeFinishedShutdown, which
 * reports it once. What depends on the server's own threads, such as a user leaving, is polled for
 * a bounded time.
 */
#include "ServerFixture.h"

#include "network/client/ServerLogin.h"
#include "network/server/VResourceRequestHandler.h"
#include "network/server/VShutdownAgent.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;

namespace {

// What a notice bag told, as a client reads it.
struct Notice {
	std::string fKind;
	bool fCanceled = false;
	bool fShutdownNow = false;
	bool fHasTime = false;
	sLONG8 fShutdownTime = 0;
	std::string fMessage;
	std::string fClientMessage;
	// Three states: a notice without the key leaves it empty, which differs from a notice that
	// says false.
	std::optional<bool> fLastUserIsAlone;
	sLONG fUserCount = -1;
};

// Turns the shutdown messages among a client's boxes into Notice records, in order of arrival. The
// receiving thread adds them and the test thread reads copies.
class VNoticeCollector : public IServerMessageExecutor {
public:
	void ExecuteBox(const VServerMessageBox& inBox) override
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (const VServerMessage& message : inBox.GetMessages()) {
			const VValueBag* bag = message.GetBag();
			VString kind;
			// Messages without a bag or of another kind are passed over, so the counts the tests
			// assert are counts of shutdown notices alone.
			if (!bag || !bag->GetString("kind", kind) || kind.ToUTF8() != "server_shutdown")
				continue;
			Notice notice;
			notice.fKind = kind.ToUTF8();
			notice.fCanceled = bag->GetBoolOrDefault("canceled", false);
			notice.fShutdownNow = bag->GetBoolOrDefault("shutdown_now", false);
			VTime time;
			// The return value records whether the bag held a time. The stamp on the next line
			// means something only when fHasTime is true.
			notice.fHasTime = bag->GetTime("shutdown_time", time);
			notice.fShutdownTime = time.GetStamp();
			VString text;
			if (bag->GetString("message", text))
				notice.fMessage = text.ToUTF8();
			if (bag->GetString("client_message", text))
				notice.fClientMessage = text.ToUTF8();
			bool alone = false;
			if (bag->GetBool("last_user_is_alone", alone))
				notice.fLastUserIsAlone = alone;
			bag->GetLong("user_count", notice.fUserCount);
			fNotices.push_back(notice);
		}
		// The lock is held for the whole box, so a waiting test sees either none of its notices or
		// all of them.
		fChanged.notify_all();
	}
	// The notices once there are at least inCount (waited for, bounded).
	std::vector<Notice> WaitFor(size_t inCount)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		// A time-out is not reported: the copy returned is just shorter than asked. That is why
		// callers check its size before they index it.
		fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fNotices.size() >= inCount; });
		return fNotices;
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fNotices.size();
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<Notice> fNotices;
};

// The collector outlives the session, whose receiving thread calls it until the session ends.
struct Client {
	VNoticeCollector fNotices;
	VValueBag fAnswer;
	// Members are destroyed in reverse order, so the session, declared last, ends before the
	// collector. Moving it up would let the receiving thread call a destroyed collector.
	std::unique_ptr<VQzServerSession> fSession;
};

class ShutdownAgent : public ServerSession {
protected:
	// Logs in, opens the service connection and returns once the server has attached it, so that a
	// notice sent right afterwards has a way to the client. The client is made on the heap, which
	// keeps the collector at one address when the pointer is handed on.
	std::unique_ptr<Client> Connect(const char* inUser, const char* inPassword)
	{
		auto client = std::make_unique<Client>();
		// EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in
		// void functions. The check of fSession then keeps a failed login from being dereferenced.
		EXPECT_EQ(VQzServerSession::ConnectToServer(Login(inUser, inPassword), client->fSession, client->fAnswer), 0);
		if (client->fSession) {
			EXPECT_EQ(client->fSession->CreateServiceConnection(client->fNotices), 0);
		}
		// The service connection is attached once the server counts it.
		EXPECT_TRUE(WaitForServiceConnections(++fConnected));
		return client;
	}

	// Counts the users that have a service connection, up to 500 times with 10 ms between, so it
	// gives up after about five seconds.
	bool WaitForServiceConnections(size_t inCount)
	{
		for (int i = 0; i < 500; ++i) {
			size_t attached = 0;
			for (const VRefPtr<VQzServerUser>& user : fServer->GetUsers().GetUsers())
				attached += user->GetServiceConnection() ? 1 : 0;
			if (attached >= inCount)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}

	// The id the server gave this client at login, in the form a shutdown request takes as its
	// last user.
	static std::string UserUUID(const Client& inClient)
	{
		VString text;
		inClient.fAnswer.GetString("server_user_uuid", text);
		return text.ToUTF8();
	}

	// Writes the bag to a stream and sends it over the client's own connection, so the server
	// judges the request by that client's user. Returns the server's reply code.
	static int16_t AskShutdown(Client& ioClient, const VValueBag& inBag)
	{
		VPtrStream stream;
		EXPECT_EQ(stream.OpenWriting(), VE_OK);
		EXPECT_EQ(inBag.WriteToStream(&stream), VE_OK);
		EXPECT_EQ(stream.CloseWriting(), VE_OK);
		const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
		return Ask(ioClient.fSession->GetConnection(), kRequestShutdown, std::vector<uBYTE>(bytes, bytes + stream.GetDataSize()));
	}

	// An argument that is missing, null or empty leaves its key out of the bag. No timeout is
	// therefore different from a timeout of 0: the first asks for a shutdown without a fixed time.
	static VValueBag Bag(std::optional<sLONG> inTimeout, const char* inMessage, const std::string& inLastUser = {}, const std::string& inNewDataFile = {})
	{
		VValueBag bag;
		if (inTimeout)
			bag.SetLong("timeout", *inTimeout);
		if (inMessage)
			bag.SetString("message", VString(inMessage));
		if (!inLastUser.empty()) {
			VString text;
			text.FromUTF8(inLastUser);
			bag.SetString("last_user_uuid", text);
		}
		if (!inNewDataFile.empty()) {
			VString text;
			text.FromUTF8(inNewDataFile);
			bag.SetString("new_data_file_path", text);
		}
		return bag;
	}

	// In milliseconds, the unit of the shutdown and notice times: a 30 second timeout shows as a
	// difference of 30000.
	static sLONG8 Now() { return VTime::Now().GetStamp(); }

	// The number of Connect calls in this test. It is not lowered when a client leaves, so Connect
	// expects the earlier clients to be still attached.
	size_t fConnected = 0;
};

TEST_F(ShutdownAgent, TimedNoticesReachEveryClientUntilTheTimeAndTheEnd)
{
	std::unique_ptr<Client> ann = Connect("ann", "secret");
	std::unique_ptr<Client> cal = Connect("cal", "third");
	// Read before the request, so the server's times lie slightly later. The tolerance of 2000 ms
	// covers that delay.
	sLONG8 before = Now();
	ASSERT_EQ(AskShutdown(*ann, Bag(30, "bye")), 0);
	// Holds as soon as the reply is in, without a tick: the request itself closes the server to
	// new clients.
	EXPECT_FALSE(fServer->IsListening());
	for (Client* client : { ann.get(), cal.get() }) {
		std::vector<Notice> notices = client->fNotices.WaitFor(1);
		ASSERT_EQ(notices.size(), 1u);
		EXPECT_TRUE(notices[0].fHasTime);
		EXPECT_NEAR(double(notices[0].fShutdownTime - before), 30000.0, 2000.0);
		EXPECT_EQ(notices[0].fMessage, "bye");
		EXPECT_EQ(notices[0].fClientMessage, "bye") << "the client message defaults to the message";
		EXPECT_EQ(notices[0].fUserCount, 2);
		EXPECT_FALSE(notices[0].fShutdownNow);
	}
	VRefPtr<VShutdownAgent> agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent);
	// The first notice went out with the request, and the next is due ten seconds later.
	sLONG8 next = agent->GetNextNoticeTime();
	EXPECT_NEAR(double(next - before), 10000.0, 2000.0);

	// Before the next notice is due the step keeps the agent and sends nothing.
	fServer->ShutdownTick(next - 1);
	EXPECT_EQ(fServer->GetShutdownAgent(), agent);
	EXPECT_TRUE(fServer->GetShutdownProgress().fShown);
	EXPECT_EQ(fServer->GetShutdownProgress().fText, "bye");
	// A notice is due at its exact time, not one millisecond after it. The following one is then
	// set a full interval from there, about twenty seconds after the request.
	fServer->ShutdownTick(next);
	EXPECT_EQ(cal->fNotices.WaitFor(2).size(), 2u);
	EXPECT_EQ(fServer->GetShutdownAgent()->GetNextNoticeTime(), next + VShutdownAgent::kNoticeIntervalMs);

	// Past the time: the shutdown-now notice once, ten seconds more, then the end.
	sLONG8 late = agent->GetShutdownTime() + 1;
	// Jumps past the notice due at about twenty seconds. The skipped one is not made up for: the
	// third notice is already the shutdown-now one.
	fServer->ShutdownTick(late);
	std::vector<Notice> notices = cal->fNotices.WaitFor(3);
	ASSERT_EQ(notices.size(), 3u);
	EXPECT_TRUE(notices[2].fShutdownNow);
	std::optional<VServerRestart> restart;
	EXPECT_FALSE(fServer->TakeFinishedShutdown(restart));
	// One millisecond into the extra ten seconds the shutdown must still be open. It ends at the
	// tick that passes the whole interval, and the agent goes with it.
	fServer->ShutdownTick(late + 1);
	EXPECT_FALSE(fServer->TakeFinishedShutdown(restart)) << "ended before the ten seconds more";
	fServer->ShutdownTick(late + VShutdownAgent::kNoticeIntervalMs + 1);
	EXPECT_TRUE(fServer->TakeFinishedShutdown(restart));
	EXPECT_FALSE(restart.has_value());
	EXPECT_FALSE(fServer->GetShutdownAgent());
	EXPECT_FALSE(fServer->GetShutdownProgress().fShown);
}

TEST_F(ShutdownAgent, OnlyAnAdministratorShutsDownOrCancels)
{
	std::unique_ptr<Client> bob = Connect("bob", "other");
	std::unique_ptr<Client> cal = Connect("cal", "third");
	// A refusal must have no side effect: no agent is made and the server goes on listening.
	EXPECT_EQ(AskShutdown(*cal, Bag(30, "no")), kReplyAccessDenied);
	EXPECT_FALSE(fServer->GetShutdownAgent());
	EXPECT_TRUE(fServer->IsListening());

	ASSERT_EQ(AskShutdown(*bob, Bag(30, "bye")), 0);
	ASSERT_TRUE(fServer->GetShutdownAgent());
	// The single byte of a cancel says whether to listen again: 1 reopens the server, 0 leaves it
	// closed.
	const std::vector<uBYTE> republish{ 1 };
	EXPECT_EQ(Ask(cal->fSession->GetConnection(), kRequestCancelShutdown, republish), kReplyAccessDenied);
	// A cancel takes effect at the next tick, so the agent is checked after one. Without the tick
	// an accepted cancel from cal would go unnoticed here.
	fServer->ShutdownTick(Now());
	EXPECT_TRUE(fServer->GetShutdownAgent()) << "another user's cancel took effect";

	EXPECT_EQ(Ask(bob->fSession->GetConnection(), kRequestCancelShutdown, republish), 0);
	fServer->ShutdownTick(Now());
	EXPECT_FALSE(fServer->GetShutdownAgent());
	// The first notice announced bob's shutdown and the second takes it back.
	std::vector<Notice> notices = cal->fNotices.WaitFor(2);
	ASSERT_EQ(notices.size(), 2u);
	EXPECT_TRUE(notices[1].fCanceled);
	EXPECT_TRUE(fServer->IsListening());
	EXPECT_EQ(fServer->GetPort(), std::stoi(fAddress.substr(fAddress.rfind(':') + 1))) << "listening again elsewhere";
	// Not made with Connect, since a plain login is enough to show that new clients get in again.
	Client later;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("cal", "third"), later.fSession, later.fAnswer), 0);

	// A cancel with a zero byte leaves the server closed to new clients.
	ASSERT_EQ(AskShutdown(*bob, Bag(30, "again")), 0);
	EXPECT_EQ(Ask(bob->fSession->GetConnection(), kRequestCancelShutdown, { 0 }), 0);
	fServer->ShutdownTick(Now());
	EXPECT_FALSE(fServer->GetShutdownAgent());
	EXPECT_FALSE(fServer->IsListening());
}

TEST_F(ShutdownAgent, ALastUserStaysUntilTheOthersLeft)
{
	std::unique_ptr<Client> ann = Connect("ann", "secret");
	std::unique_ptr<Client> cal = Connect("cal", "third");
	// No timeout and no message, just ann as the last user. The shutdown then has no time, which
	// the agent reports as 0, and waits for the others to leave.
	ASSERT_EQ(AskShutdown(*ann, Bag(std::nullopt, nullptr, UserUUID(*ann))), 0);
	VRefPtr<VShutdownAgent> agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent);
	EXPECT_EQ(agent->GetShutdownTime(), 0);
	sLONG8 next = agent->GetNextNoticeTime();
	fServer->ShutdownTick(next);
	std::vector<Notice> notices = ann->fNotices.WaitFor(2);
	ASSERT_EQ(notices.size(), 2u);
	for (const Notice& notice : notices) {
		EXPECT_FALSE(notice.fHasTime);
		EXPECT_EQ(notice.fLastUserIsAlone, std::optional<bool>(false));
		EXPECT_FALSE(notice.fShutdownNow);
	}
	EXPECT_EQ(fServer->GetShutdownAgent()->GetNextNoticeTime(), next + VShutdownAgent::kLastUserNoticeIntervalMs);
	// No message was given, so the server words its own. Its count of 2 includes ann, who is the
	// one allowed to stay.
	EXPECT_EQ(fServer->GetShutdownProgress().fText, "Waiting for 2 clients to disconnect.");

	cal->fSession->Close();
	// Closing cal's session does not remove the user at once. The ticks below need the server to
	// see ann alone, so this waits up to about five seconds.
	for (int i = 0; i < 500 && fServer->GetUserCount() != 1; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_EQ(fServer->GetUserCount(), 1u);
	// These two ticks bring the third and fourth notices, both saying shut down now and both
	// saying that the last user is alone.
	fServer->ShutdownTick(Now());
	fServer->ShutdownTick(Now());
	notices = ann->fNotices.WaitFor(4);
	ASSERT_EQ(notices.size(), 4u);
	for (size_t i = 2; i < 4; ++i) {
		EXPECT_TRUE(notices[i].fShutdownNow);
		EXPECT_EQ(notices[i].fLastUserIsAlone, std::optional<bool>(true));
	}
	std::optional<VServerRestart> restart;
	// Even then the shutdown is not finished while ann is connected. It takes her leaving and one
	// more tick.
	EXPECT_FALSE(fServer->TakeFinishedShutdown(restart));
	ann->fSession->Close();
	for (int i = 0; i < 500 && fServer->GetUserCount() != 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	fServer->ShutdownTick(Now());
	EXPECT_TRUE(fServer->TakeFinishedShutdown(restart));
}

TEST_F(ShutdownAgent, ADelayOfOneSecondDropsTheSleepingUsersFirst)
{
	std::unique_ptr<Client> ann = Connect("ann", "secret");
	std::unique_ptr<Client> cal = Connect("cal", "third");
	// cal's connection postponed for a sleep: its process waits for it.
	std::thread sleeper([&] { (void)Ask(cal->fSession->GetConnection(), kRequestPostponeAndSleep); });
	for (int i = 0; i < 500 && fServer->CountSleepingUsers() != 1; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Joined before the next ASSERT, because leaving the test with a thread still joinable would
	// end the whole process.
	sleeper.join();
	ASSERT_EQ(fServer->CountSleepingUsers(), 1u);
	ASSERT_EQ(fServer->GetPostponed().GetCount(), 1u);

	// A longer delay keeps them.
	fServer->RequestShutdownIn(2, std::string("soon"), std::nullopt, std::nullopt, VUUID(false), Now());
	EXPECT_EQ(fServer->GetUserCount(), 2u);
	fServer->RequestShutdownIn(1, std::string("now"), std::nullopt, std::nullopt, VUUID(false), Now());
	EXPECT_EQ(fServer->GetUserCount(), 1u);
	EXPECT_EQ(fServer->CountSleepingUsers(), 0u);
	// The postponed connection is let go after the user is dropped, so its count is polled instead
	// of read once.
	for (int i = 0; i < 500 && fServer->GetPostponed().GetCount() != 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(fServer->GetPostponed().GetCount(), 0u) << "the sleeping user's process still waits";
}

TEST_F(ShutdownAgent, WithoutUsersTheFirstStepEnds)
{
	// An empty restart is still a restart. It must come back from TakeFinishedShutdown as a
	// present value, unlike the nullopt of a plain shutdown.
	fServer->RequestShutdownIn(0, std::string("now"), std::nullopt, VServerRestart{}, VUUID(false), Now());
	EXPECT_FALSE(fServer->IsListening());
	// Nobody is there to be told, so the first tick finishes without the ten seconds more that
	// connected clients get.
	fServer->ShutdownTick(Now());
	std::optional<VServerRestart> restart;
	ASSERT_TRUE(fServer->TakeFinishedShutdown(restart));
	ASSERT_TRUE(restart.has_value()) << "the restart was lost";
	EXPECT_FALSE(fServer->TakeFinishedShutdown(restart)) << "told twice";
}

TEST_F(ShutdownAgent, ASwappedDataFileMustBeInTheDataFilesFolder)
{
	// The fixture serves no data file: a server that has one is made here.
	fServer.reset();
	VQzServerSettings settings;
	// Port 0 lets the system choose, so the new server has another port and fAddress must be
	// rebuilt before a client connects.
	settings.fPort = 0;
	settings.fDataFilePath = fFolder.Path("Data/Shop.QzD");
	fServer = std::make_unique<VQzServer>(settings, *fIdentity, *fPasswords, &fFilter);
	ASSERT_EQ(fServer->Start(), VE_OK);
	fAddress = "127.0.0.1:" + std::to_string(fServer->GetPort());
	std::unique_ptr<Client> bob = Connect("bob", "other");

	// Refused are a file elsewhere, a path that climbs out with "..", the file being served, a
	// bare name and a file in a subfolder. A sibling of the served file is accepted. That row must
	// stay last: it leaves an agent behind, and a refused row after it would fail the check that
	// there is none.
	const struct {
		std::string fPath;
		int16_t fReply;
	} cases[] = {
		{ "/etc/passwd", -1 },
		{ fFolder.Path("Data/../Other.QzD"), -1 },
		{ fFolder.Path("Data/Shop.QzD"), -1 },
		{ "Other.QzD", -1 },
		{ fFolder.Path("Data/sub/Other.QzD"), -1 },
		{ fFolder.Path("Data/Other.QzD"), 0 },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.fPath);
		EXPECT_EQ(AskShutdown(*bob, Bag(std::nullopt, nullptr, {}, test.fPath)), test.fReply);
		EXPECT_EQ(bool(fServer->GetShutdownAgent()), test.fReply == 0);
	}
	VRefPtr<VShutdownAgent> agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent && agent->GetRestart());
	EXPECT_EQ(agent->GetRestart()->fNewDataFile, fFolder.Path("Data/Other.QzD"));
}

TEST_F(ShutdownAgent, ARestartOpensTheDataFileAgainAndASwapTakesOnlyAFileOfItsFolder)
{
	// The fixture's server has no data file, so neither a restart nor a swap may start a shutdown.
	fServer->RequestRestart(30, std::string("bye"));
	EXPECT_FALSE(fServer->GetShutdownAgent()) << "a server without a data file has nothing to open again";
	EXPECT_FALSE(fServer->RequestSwapDataFiles(std::nullopt, fFolder.Path("Other.QzD"), std::nullopt));
	EXPECT_FALSE(fServer->GetShutdownAgent());

	fServer.reset();
	VQzServerSettings settings;
	settings.fPort = 0;
	settings.fDataFilePath = fFolder.Path("Data/Shop.QzD");
	// No client connects to this server, so fAddress can keep the old port.
	fServer = std::make_unique<VQzServer>(settings, *fIdentity, *fPasswords, &fFilter);
	ASSERT_EQ(fServer->Start(), VE_OK);

	const sLONG8 before = Now();
	fServer->RequestRestart(30, std::string("bye"), [] { return std::string("made"); });
	VRefPtr<VShutdownAgent> agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent && agent->GetRestart());
	EXPECT_FALSE(fServer->IsListening());
	EXPECT_NEAR(double(agent->GetShutdownTime() - before), 30000.0, 2000.0);
	EXPECT_EQ(agent->GetMessage(), std::optional<std::string>("bye"));
	EXPECT_TRUE(agent->GetRestart()->fNewDataFile.empty()) << "the same data file";
	ASSERT_TRUE(agent->GetRestart()->fMakeDataFile);
	EXPECT_EQ(agent->GetRestart()->fMakeDataFile(), "made");

	// A second request replaces the pending one as a whole: the time falls back to 0 and the
	// function that makes a data file is gone. The agent has to be fetched again, since the old
	// pointer still refers to the first.
	fServer->RequestRestart(std::nullopt, std::nullopt);
	agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent && agent->GetRestart());
	EXPECT_EQ(agent->GetShutdownTime(), 0) << "once the users have left";
	EXPECT_FALSE(agent->GetRestart()->fMakeDataFile);

	const VUUID last(true);
	// The empty path is among the refused ones, so it cannot pass for "the same data file", which
	// is what an empty fNewDataFile means in a restart.
	for (const std::string& outside : { std::string("/etc/passwd"), fFolder.Path("Data/Shop.QzD"), fFolder.Path("Data/../Other.QzD"), std::string() }) {
		SCOPED_TRACE(outside);
		EXPECT_FALSE(fServer->RequestSwapDataFiles(std::nullopt, outside, std::nullopt, last));
		// The same agent as before: a refused swap leaves the restart that is already pending
		// untouched.
		EXPECT_EQ(fServer->GetShutdownAgent(), agent) << "nothing asked";
	}
	ASSERT_TRUE(fServer->RequestSwapDataFiles(5, fFolder.Path("Data/Other.QzD"), std::string("swap"), last));
	agent = fServer->GetShutdownAgent();
	ASSERT_TRUE(agent && agent->GetRestart());
	EXPECT_EQ(agent->GetRestart()->fNewDataFile, fFolder.Path("Data/Other.QzD"));
	EXPECT_EQ(agent->GetLastUser(), last);
	// A time of 0 would mean waiting for the users. The five seconds given must yield a real time
	// instead.
	EXPECT_GT(agent->GetShutdownTime(), before);
}

TEST_F(ShutdownAgent, TheNetworkServerStaysWhileAUserSleeps)
{
	std::unique_ptr<Client> cal = Connect("cal", "third");
	std::thread sleeper([&] { (void)Ask(cal->fSession->GetConnection(), kRequestPostponeAndSleep); });
	for (int i = 0; i < 500 && fServer->CountSleepingUsers() != 1; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	sleeper.join();
	ASSERT_EQ(fServer->CountSleepingUsers(), 1u);
	fServer->StopListening();
	// With a sleeping user this request is declined and the network server goes on running. Stop,
	// called below, ends it regardless of the sleeper.
	fServer->StopNetworkServer();
	EXPECT_TRUE(fServer->IsNetworkServerRunning()) << "a sleeping client could not come back";
	EXPECT_EQ(fServer->GetUsers().GetPendingCount(), 0u);
	fServer->Stop();
	EXPECT_FALSE(fServer->IsNetworkServerRunning());
}

} // namespace
