// A server listening on the older transport and clients logging in and asking over it, on
// real loopback sockets; and the opening's order of layers against servers of either.

#include "ServerFixture.h"
#include "database/application/VSettingsReceivers.h"
#include "network/client/ClientConnectionsSettings.h"

#include "network/oldtransport/CQzConn.h"
#include "network/oldtransport/CommDispatch.h"
#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/SockGen.h"
#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;

namespace {

uint16_t FreeLoopbackPort()
{
	int probe = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof address;
	if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
		return 0;
	::close(probe);
	return ntohs(address.sin_port);
}

// The TCP connections of this process's older transport, by direction.
size_t CountLegacyConnections(bool inOutgoing)
{
	size_t count = 0;
	WaitForNetworkActivity(10);
	if (oldtransport::CommManager* manager = oldtransport::GetCommManager())
		for (const oldtransport::CQzConn* connection : manager->connections)
			count += (connection->outgoing != 0) == inOutgoing && connection->HasSocket() ? 1 : 0;
	return count;
}

// A process whose log keeps the texts of its entries.
class LoggedProcess : public VProcess {
public:
	class Recorder : public ILogger {
	public:
		bool ShouldLog(sLONG) const override { return true; }
		void Log(const VValueBag& inEntry) override
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fTexts.push_back(inEntry.GetStringOrDefault(ILoggerBagKeys::message, "").ToUTF8());
		}
		bool Has(const std::string& inStart)
		{
			std::lock_guard<std::mutex> lock(fMutex);
			for (const std::string& text : fTexts)
				if (text.rfind(inStart, 0) == 0)
					return true;
			return false;
		}

	private:
		std::mutex fMutex;
		std::vector<std::string> fTexts;
	};

	LoggedProcess() { SetLogger(fLog.Get()); }
	VRefPtr<Recorder> fLog{ new Recorder, false };
};

class LegacyServer : public ServerSession {
protected:
	void ConfigureServer(VQzServerSettings& ioSettings) override
	{
		SetLegacyNetworkLayer(true);
		ioSettings.fPort = FreeLoopbackPort();
	}
	void TearDown() override
	{
		ServerSession::TearDown();
		StopNetwork();
		SetLegacyNetworkLayer(false);
	}
};

} // namespace

// A login, its requests and a second client's: every session runs over the older transport,
// the sessions of one client sharing its one TCP connection, and each client is its own user.
TEST_F(LegacyServer, ClientsLogInAndAskOverTheOlderTransport)
{
	ASSERT_NE(fServer->GetPort(), 0);
	EXPECT_TRUE(fServer->IsListening());
	std::unique_ptr<VQzServerSession> ann;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), ann, answer), 0);
	ASSERT_TRUE(ann->GetConnection()->IsLegacy());
	EXPECT_EQ(Ask(ann->GetConnection(), 52), 0);
	EXPECT_EQ(Ask(ann->GetConnection(), 12345), kReplyUnknownRequest);
	std::unique_ptr<VQzClientRequest> count = ann->MakeRequest(40);
	ASSERT_EQ(count->SendRequest(), VE_OK);
	EXPECT_EQ(count->GetErrorCode(), 0);

	// A second session of the same client: a process connection, and long bodies both ways.
	VQzConnection* process = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, ann->GetClientUUID(), 5000, &process), 0);
	VRefPtr<VQzConnection> held(process, false);
	std::vector<uBYTE> large(200000);
	for (size_t i = 0; i < large.size(); ++i)
		large[i] = uBYTE(i * 7);
	EXPECT_EQ(Ask(process, 52), kReplyNotLoggedIn) << "the process connection has not logged in";
	EXPECT_EQ(Ask(ann->GetConnection(), 52, large), 0);
	EXPECT_EQ(CountLegacyConnections(true), 1u) << "every session of the process over one TCP connection";

	std::unique_ptr<VQzServerSession> bob;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), bob, answer), 0);
	EXPECT_EQ(Ask(bob->GetConnection(), 52), 0);
	nlohmann::json users = Sessions();
	EXPECT_EQ(users["count"], 2) << users.dump();

	std::unique_ptr<VQzServerSession> wrong;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("cal", "nope"), wrong, answer), kReplyBadPassword);
}

// A session whose first message is not the client's identifiers is not served; neither is a
// peer that cannot check the server's certificate against its pin.
TEST_F(LegacyServer, SessionsWithoutIdentifiersOrTrustAreRefused)
{
	VTLSTrust other = fTrust;
	other.fPinSHA256.assign(64, 'a');
	VQzConnection* connection = nullptr;
	EXPECT_NE(OpenServerConnection(fAddress, other, VUUID::Generate(), 5000, &connection), 0);
	EXPECT_EQ(connection, nullptr);

	ASSERT_EQ(OpenLegacyConnection(fAddress, fTrust, &connection), 0);
	VRefPtr<VQzConnection> bare(connection, false);
	const uBYTE shortBlock[8] = {};
	ASSERT_EQ(bare->WriteExactly(shortBlock, sizeof shortBlock, 5000), VE_OK);
	uBYTE header[6] = {};
	EXPECT_NE(bare->ReadExactly(header, sizeof header, 5000), VE_OK) << "the server ends the session";
}

// The opening over either layer: the older transport's server is found first; a server of
// the default layer after the older transport found none, and the process keeps that layer.
TEST_F(LegacyServer, TheOpeningTriesTheOlderTransportFirst)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	SetLegacyNetworkLayer(false);
	ASSERT_EQ(VQzServerSession::ConnectToServerOnEitherLayer(Login("ann", "secret"), session, answer), 0);
	EXPECT_TRUE(UsesLegacyNetworkLayer());
	EXPECT_TRUE(session->GetConnection()->IsLegacy());
	EXPECT_EQ(Ask(session->GetConnection(), 52), 0);
}

TEST_F(ServerSession, TheOpeningFallsBackToTheDefaultLayer)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	auto start = std::chrono::steady_clock::now();
	ASSERT_EQ(VQzServerSession::ConnectToServerOnEitherLayer(Login("ann", "secret"), session, answer), 0);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	EXPECT_FALSE(UsesLegacyNetworkLayer());
	EXPECT_FALSE(session->GetConnection()->IsLegacy());
	EXPECT_EQ(Ask(session->GetConnection(), 52), 0);
	EXPECT_EQ(oldtransport::GetCommManager(), nullptr) << "the older transport stopped";

	// Nothing answers: the older transport's failure falls back, the default's leaves the
	// older transport the layer.
	VServerLogin nowhere = Login("ann", "secret");
	nowhere.fAddress = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
	std::unique_ptr<VQzServerSession> none;
	EXPECT_EQ(VQzServerSession::ConnectToServerOnEitherLayer(nowhere, none, answer), kNetErrorNoConnection);
	EXPECT_TRUE(UsesLegacyNetworkLayer());
	StopNetwork();
	SetLegacyNetworkLayer(false);
}

// The server's allow/deny entries reach the transport, which refuses a client they deny at
// its connection; the entries changed let it in.
TEST_F(LegacyServer, AccessRulesRefuseAtTheConnection)
{
	SetAllowDenyEntries({ "-127.0.0.*", "+*" });
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_NE(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	EXPECT_EQ(Sessions()["count"], 0);
	SetAllowDenyEntries({ "+127.0.0.*", "-*" });
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	EXPECT_EQ(Ask(session->GetConnection(), 52), 0);
}

TEST(LegacyLayer, DisconnectNoticesNameThePeerOrTheError)
{
	const uint32_t peer = htonl(0x0A630001);
	const struct {
		int32_t fKind;
		int32_t fError;
		const char* fText;
	} cases[] = {
		{ 1, 0, "Disconnecting because peer 10.99.0.1 is not responding." },
		{ 2, 0, "Disconnecting because peer 10.99.0.1 has disconnected." },
		{ 4, 111, "Disconnecting because got error 111 while initiating a connection." },
		{ 6, 0, "Disconnecting because the connection has been detected as closed by peer while reading from 10.99.0.1." },
		{ 6, 104, "Disconnecting because got error 104 while reading from the network from 10.99.0.1." },
		{ 7, 5, "Disconnecting because got error 5 while initiating a connecting (step 3)" },
		{ 9, 32, "Disconnecting because got error 32 while writing to check if peer 10.99.0.1 is responding." },
		{ 10, 0, "Disconnecting because of an internal network state mismatch with 10.99.0.1." },
		{ 11, 0, "" },
		{ 0, 0, "" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(GetDisconnectNoticeText(c.fKind, c.fError, peer), c.fText) << c.fKind << "/" << c.fError;
}

namespace {

int32_t LegacyTimeOption()
{
	oldtransport::CommPB block;
	block.selector = oldtransport::kCommGetParam;
	block.code = oldtransport::CommCode("time");
	return ExecuteCommand(block) == 0 ? block.value : -1;
}

} // namespace

// The client connection time-out of the settings (minutes, given in seconds) is the default
// layer's connection time-out and the older transport's keep-alive period; the transport
// starts with what was given before it, one minute unless a database said otherwise.
TEST(LegacyLayer, TheSettingsConnectionTimeOutArmsTheOlderTransportsKeepAlive)
{
	const VSettingsReceivers saved = GetSettingsReceivers();
	network::InstallClientConnectionsSettings();
	SetLegacyNetworkLayer(true);
	ASSERT_TRUE(StartNetwork());
	EXPECT_EQ(LegacyTimeOption(), 60) << "the default minute";
	StopNetwork();

	IClientConnections* connections = GetSettingsReceivers().fConnections;
	ASSERT_NE(connections, nullptr);
	connections->SetClientConnectionTimeout(180);
	EXPECT_EQ(GetConnectionTimeoutMs(), 180000);
	ASSERT_TRUE(StartNetwork());
	EXPECT_EQ(LegacyTimeOption(), 180) << "given before the start";
	connections->SetClientConnectionTimeout(120);
	EXPECT_EQ(LegacyTimeOption(), 120) << "given while running";
	EXPECT_EQ(GetConnectionTimeoutMs(), 120000);
	StopNetwork();
	SetLegacyNetworkLayer(false);

	SetConnectionTimeout(0);
	EXPECT_EQ(GetConnectionTimeoutMs(), 30000);
	InstallSettingsReceivers(saved);
}

// A time-out the settings give once connections are made (a client reads its database's
// settings over its first connection) reaches those connections, both ends of each.
TEST_F(LegacyServer, TheSettingsTimeOutReachesTheConnectionsAlreadyMade)
{
	const VSettingsReceivers saved = GetSettingsReceivers();
	network::InstallClientConnectionsSettings();
	std::unique_ptr<VQzServerSession> ann;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), ann, answer), 0);
	ASSERT_EQ(Ask(ann->GetConnection(), 52), 0);
	GetSettingsReceivers().fConnections->SetClientConnectionTimeout(120);
	std::vector<int32_t> timeouts;
	WaitForNetworkActivity(10);
	if (oldtransport::CommManager* manager = oldtransport::GetCommManager())
		for (const oldtransport::CQzConn* connection : manager->connections)
			if (connection->HasSocket())
				timeouts.push_back(connection->timeout);
	EXPECT_EQ(timeouts, std::vector<int32_t>({ 120, 120 })) << "the client's connection and the server's";
	EXPECT_EQ(Ask(ann->GetConnection(), 52), 0);
	SetConnectionTimeout(0);
	InstallSettingsReceivers(saved);
}

// An opening that finds nobody is its own error: the transport's disconnection events are
// not reported meanwhile, and are again after it, as before it.
TEST(LegacyLayer, AnOpeningsFailureIsNotReportedAsADisconnection)
{
	LoggedProcess process;
	EXPECT_FALSE(LegacyQueryFlag()) << "the default layer";
	SetLegacyNetworkLayer(true);
	ASSERT_TRUE(StartNetwork());
	EXPECT_TRUE(LegacyQueryFlag());
	VQzConnection* connection = nullptr;
	EXPECT_NE(OpenServerConnection("127.0.0.1:" + std::to_string(FreeLoopbackPort()), {}, VUUID::Generate(), 5000, &connection), 0);
	EXPECT_EQ(connection, nullptr);
	EXPECT_TRUE(LegacyQueryFlag());
	for (int i = 0; i < 5; ++i)
		WaitForNetworkActivity(20);
	EXPECT_FALSE(process.fLog->Has("Disconnecting because")) << "no disconnection was reported";
	SetLogCallback(false);
	EXPECT_FALSE(LegacyQueryFlag());
	SetLogCallback(true);
	EXPECT_TRUE(LegacyQueryFlag());
	StopNetwork();
	SetLegacyNetworkLayer(false);
	process.SetLogger(nullptr);
}

namespace {

// A listening older transport and one session opened to it, with the server's side of it,
// in this process.
class LegacyPair : public ::testing::Test {
protected:
	void SetUp() override
	{
		const std::string certificate = fFolder.Path("cert.pem");
		const std::string key = fFolder.Path("key.pem");
		ASSERT_EQ(EnsureServerIdentityFiles(certificate, key), VE_OK);
		VRefPtr<VTLSServerIdentity> identity;
		ASSERT_EQ(VTLSServerIdentity::Load(certificate, key, identity), VE_OK);
		VTLSTrust& trust = fTrust;
		trust.fPinSHA256 = GetCertificateFileSHA256(certificate);
		const uint16_t port = FreeLoopbackPort();
		fAddress = "127.0.0.1:" + std::to_string(port);
		SetLegacyNetworkLayer(true);
		SetPortOption(port);
		ASSERT_TRUE(StartNetwork());
		SetLegacyServerIdentity(identity.Get());
		ASSERT_EQ(PublishServerName("Shop"), 0);
		// The server accepts as its listener does, beside the opening.
		ASSERT_EQ(OpenSession(fClient, fServed), 0);
		ASSERT_TRUE(fServed);
	}

	// Another session, over the same connection; its two ends.
	int16_t OpenSession(VRefPtr<VQzConnection>& outClient, VRefPtr<VQzConnection>& outServed)
	{
		VQzConnection* accepted = nullptr;
		std::thread acceptor([&] { accepted = Accept(10); });
		VQzConnection* opened = nullptr;
		const int16_t result = OpenLegacyConnection(fAddress, fTrust, &opened);
		acceptor.join();
		outClient = VRefPtr<VQzConnection>(opened, false);
		outServed = VRefPtr<VQzConnection>(accepted, false);
		return result;
	}

	void TearDown() override
	{
		Reconnection(0);
		fServed = nullptr;
		fClient = nullptr;
		(void)LegacyCommand4();
		StopNetwork();
		SetLegacyNetworkLayer(false);
	}

	static VQzConnection* Accept(double inSeconds)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(inSeconds);
		while (std::chrono::steady_clock::now() < end) {
			VQzConnection* accepted = nullptr;
			if (AcceptNextConnection(&accepted) == 0 && accepted)
				return accepted;
			WaitForNetworkActivity(10);
		}
		return nullptr;
	}

	static void Reconnection(int32_t inOn)
	{
		oldtransport::CommPB block;
		block.selector = oldtransport::kCommSetParam;
		block.code = oldtransport::CommCode("reco");
		block.value = inOn;
		ExecuteCommand(block);
	}

	qztest::TempFolder fFolder{ "qz-legacy-pair" };
	std::string fAddress;
	VTLSTrust fTrust;
	VRefPtr<VQzConnection> fClient;
	VRefPtr<VQzConnection> fServed;
};

} // namespace

// A client's link back after a break merges into its old connection at the server: its
// session goes on over it, and the server's accept hands out nothing new.
TEST_F(LegacyPair, AClientsLinkBackAfterABreakGoesOnInItsOldSession)
{
	Reconnection(1);
	uBYTE got[4] = {};
	ASSERT_EQ(fClient->WriteExactly("ping", 4, 5000), VE_OK);
	ASSERT_EQ(fServed->ReadExactly(got, 4, 5000), VE_OK);

	// The link breaks under the server's end; the client comes back with the resume header.
	int serverSocket = -1;
	WaitForNetworkActivity(10);
	for (const oldtransport::CQzConn* connection : oldtransport::GetCommManager()->connections)
		if (!connection->outgoing && connection->HasSocket())
			serverSocket = connection->socket->GetSocket();
	ASSERT_GE(serverSocket, 0);
	::shutdown(serverSocket, SHUT_RDWR);
	VRefPtr<VQzConnection> other(Accept(1.5), false);
	EXPECT_FALSE(other) << "the link back is no new client";
	ASSERT_EQ(fClient->WriteExactly("back", 4, 5000), VE_OK);
	ASSERT_EQ(fServed->ReadExactly(got, 4, 5000), VE_OK);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), 4), "back");
}

// What a read or a wait for input takes ahead is read as the transport reads: whole, and
// lost when a read of another length comes for it.
TEST_F(LegacyPair, MessagesTakenAheadAreReadAsTheTransportReadsThem)
{
	auto send = [&](const std::string& inText) { return fClient->WriteExactly(inText.data(), inText.size(), 5000); };
	auto read = [&](size_t inLength, std::string& outText) {
		outText.assign(inLength, '\0');
		return fServed->ReadExactly(outText.data(), inLength, 5000);
	};
	std::string got;
	ASSERT_EQ(send("head"), VE_OK);
	ASSERT_EQ(send("the body"), VE_OK);
	ASSERT_EQ(send("next"), VE_OK);
	EXPECT_TRUE(fServed->WaitReadable(5000));
	EXPECT_TRUE(fServed->HasUnreadData());
	ASSERT_EQ(read(4, got), VE_OK);
	EXPECT_EQ(got, "head");
	ASSERT_EQ(read(8, got), VE_OK);
	EXPECT_EQ(got, "the body");
	EXPECT_NE(read(3, got), VE_OK) << "\"next\" has 4 bytes";
	EXPECT_TRUE(fServed->IsClosed());
}

namespace {

// Serves a session's messages as a server does, on whichever thread the transport gives it:
// "h" and four bytes is a head whose 4-byte body follows, echoed with it; "wait" holds its
// serve until let go; "stop" ends the wait; anything else is echoed.
class EchoServer final : public ILegacyServer {
public:
	explicit EchoServer(VQzConnection& inServed)
		: fServed(inServed)
	{}
	size_t CountFollowingMessages(const uint8_t* inFirst, size_t inLength) override { return inLength == 4 && inFirst[0] == 'h' ? 1 : 0; }
	bool Serve(std::vector<uint8_t>& ioMessage) override
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fThreads.insert(std::this_thread::get_id());
		}
		std::string reply(ioMessage.begin(), ioMessage.end());
		if (reply == "stop") {
			fStopped.store(true);
			return false;
		}
		if (reply == "wait") {
			fWaiting.store(true);
			fLetGo.get_future().wait();
		}
		if (reply[0] == 'h') {
			std::string body(4, '\0');
			if (fServed.ReadExactly(body.data(), body.size(), 1000) != VE_OK)
				return false;
			reply += body;
		}
		fServes.fetch_add(1);
		return fServed.WriteExactly(reply.data(), reply.size(), 1000) == VE_OK;
	}
	std::set<std::thread::id> Threads()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fThreads;
	}

	std::atomic<int> fServes{ 0 };
	std::atomic<bool> fStopped{ false };
	std::atomic<bool> fWaiting{ false };
	std::promise<void> fLetGo;

private:
	VQzConnection& fServed;
	std::mutex fMutex;
	std::set<std::thread::id> fThreads;
};

// A session's own thread as a server's: served waits, and what comes to the thread itself
// served there; its result (1 stopped, 0 timed out) and its thread.
struct ServedWait {
	ServedWait(VQzConnection& inServed, EchoServer& inServer, sLONG inTimeoutMs)
		: fThread([&, inTimeoutMs] {
			fId = std::this_thread::get_id();
			fStarted.store(true);
			while (inServed.WaitReadableServed(inTimeoutMs, inServer) && !inServer.fStopped.load()) {
				std::vector<uint8_t> message(4);
				if (inServed.ReadExactly(message.data(), message.size(), 1000) != VE_OK || !inServer.Serve(message))
					break;
			}
			fResult.store(inServer.fStopped.load() ? 1 : 0);
		})
	{
		while (!fStarted.load())
			std::this_thread::yield();
		// Its wait is listed before anything comes.
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	~ServedWait()
	{
		if (fThread.joinable())
			fThread.join();
	}
	std::atomic<bool> fStarted{ false };
	std::atomic<int> fResult{ -1 };
	std::thread::id fId;
	std::thread fThread;
};

std::string ReadText(VQzConnection& inConnection, size_t inLength)
{
	std::string text(inLength, '\0');
	return inConnection.ReadExactly(text.data(), inLength, 3000) == VE_OK ? text : "(none)";
}

} // namespace

// The messages that come while a session's thread waits are served in its place by the
// transport's reader, a head with its body, in their order; the wait's time runs from the
// last serve, and a serve may end it.
TEST_F(LegacyPair, TheReaderServesAWaitingSessionsMessagesInItsPlace)
{
	EchoServer server(*fServed);
	ServedWait wait(*fServed, server, 400);
	for (const std::string head : { "h001", "h002", "h003" }) {
		ASSERT_EQ(fClient->WriteExactly(head.data(), 4, 5000), VE_OK);
		ASSERT_EQ(fClient->WriteExactly("body", 4, 5000), VE_OK);
		EXPECT_EQ(ReadText(*fClient, 8), head + "body");
		// Longer in all than the wait's own time.
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
	}
	EXPECT_EQ(wait.fResult.load(), -1) << "still waiting: its time runs from the last serve";
	ASSERT_EQ(fClient->WriteExactly("stop", 4, 5000), VE_OK);
	wait.fThread.join();
	EXPECT_EQ(wait.fResult.load(), 1);
	EXPECT_FALSE(fServed->HasUnreadData()) << "nothing left taken";
	EXPECT_EQ(server.fServes.load(), 3);
	EXPECT_EQ(server.Threads().count(wait.fId), 0u) << "served by the reader, not the waiting thread";

	// Without messages, the wait ends at its time.
	EchoServer idle(*fServed);
	ServedWait quiet(*fServed, idle, 200);
	quiet.fThread.join();
	EXPECT_EQ(quiet.fResult.load(), 0);
	EXPECT_EQ(idle.fServes.load(), 0);
}

// A serve that waits holds its own session only: another session's messages on the same
// connection are read and served meanwhile, and the held one goes on once let go.
TEST_F(LegacyPair, AServeThatWaitsHoldsNoOtherSession)
{
	VRefPtr<VQzConnection> otherClient;
	VRefPtr<VQzConnection> otherServed;
	ASSERT_EQ(OpenSession(otherClient, otherServed), 0);
	ASSERT_TRUE(otherServed);
	EXPECT_EQ(CountLegacyConnections(true), 1u) << "both sessions over one TCP connection";
	EchoServer held(*fServed);
	EchoServer other(*otherServed);
	ServedWait heldWait(*fServed, held, 5000);
	ServedWait otherWait(*otherServed, other, 5000);

	ASSERT_EQ(fClient->WriteExactly("wait", 4, 5000), VE_OK);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
	while (!held.fWaiting.load() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	ASSERT_TRUE(held.fWaiting.load());
	for (const std::string head : { "h101", "h102" }) {
		// Held behind the waiting serve, the echo would not come.
		ASSERT_EQ(otherClient->WriteExactly(head.data(), 4, 5000), VE_OK);
		ASSERT_EQ(otherClient->WriteExactly("body", 4, 5000), VE_OK);
		EXPECT_EQ(ReadText(*otherClient, 8), head + "body");
	}
	EXPECT_EQ(held.fServes.load(), 0) << "still held";
	held.fLetGo.set_value();
	EXPECT_EQ(ReadText(*fClient, 4), "wait");
	ASSERT_EQ(fClient->WriteExactly("stop", 4, 5000), VE_OK);
	ASSERT_EQ(otherClient->WriteExactly("stop", 4, 5000), VE_OK);
	heldWait.fThread.join();
	otherWait.fThread.join();
	EXPECT_EQ(heldWait.fResult.load(), 1);
	EXPECT_EQ(otherWait.fResult.load(), 1);
	EXPECT_EQ(other.fServes.load(), 2);
}
