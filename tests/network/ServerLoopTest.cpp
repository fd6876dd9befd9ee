#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/VQzConnection.h"
#include "network/server/VQzServer.h"
#include "network/server/VQzServerConnectionHandler.h"
#include "platform/base/VValueBag.h"
#include "platform/win/EventLog.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;
using nettest::ServerSession;

namespace {

class VEventLogEntries : public IEventLogSink {
public:
	VEventLogEntries() { SetEventLogSink(this); }
	~VEventLogEntries() override { SetEventLogSink(nullptr); }
	void WriteEntry(EEventLogType, uint32_t inCode, const std::string& inText) override
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fEntries.emplace_back(inCode, inText);
	}
	std::vector<std::pair<uint32_t, std::string>> Entries()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fEntries;
	}

private:
	std::mutex fMutex;
	std::vector<std::pair<uint32_t, std::string>> fEntries;
};

// One end of a socket pair as a server-side connection, with the client UUID its handshake
// would have given it.
VRefPtr<VQzConnection> MakeQueuedConnection(const VUUID& inClientUUID, int& outPeer)
{
	int pair[2] = { -1, -1 };
	EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
	outPeer = pair[1];
	VRefPtr<VTCPEndPoint> endPoint = VTCPEndPoint::AdoptSocket(pair[0]);
	VRefPtr<VQzConnection> connection(new VQzConnection(*endPoint), false);
	connection->SetIDs(inClientUUID, VUUID::Generate());
	return connection;
}

// Request 13 with a client's bag: its reply code.
int16_t OpenApplication(VQzConnection* inConnection)
{
	VQzClientRequest request(inConnection, 13, false, false);
	VValueBag bag;
	bag.SetString("persistent_peer_id", VString("loop-test"));
	EXPECT_EQ(bag.WriteToStream(request.GetOutputStream()), VE_OK);
	request.SendRequest();
	return request.GetErrorCode();
}

} // namespace

// The factory makes one handler a connection, each of the kinds the server knows; the ports
// are kept once each.
TEST_F(ServerSession, HandlerFactoryMakesAHandlerAConnection)
{
	VQzServerConnectionHandlerFactory factory(*fServer, nullptr, "127.0.0.1", true, 19813);
	EXPECT_EQ(factory.GetKind(), MakeOsType("QSHF"));
	EXPECT_EQ(factory.AddPort(19814), VE_OK);
	EXPECT_EQ(factory.AddPort(19813), VE_OK);
	std::vector<sLONG> ports{ 1 };
	EXPECT_EQ(factory.GetPorts(ports), VE_OK);
	EXPECT_EQ(ports, (std::vector<sLONG>{ 1, 19813, 19814 }));
	VError error = VE_SRVR_TIMED_OUT;
	VRefPtr<VConnectionHandler> first(factory.CreateConnectionHandler(error), false);
	EXPECT_EQ(error, VE_OK);
	VRefPtr<VConnectionHandler> second(factory.CreateConnectionHandler(error), false);
	ASSERT_TRUE(first && second);
	EXPECT_NE(first.Get(), second.Get());
	EXPECT_EQ(first->GetKind(), MakeOsType("QSCH"));
	EXPECT_EQ(first->SetEndPoint(nullptr), VE_SRVR_INVALID_PARAMETER);
}

// The queue gives its connections back oldest first; a client's queued connections leave it
// closed; a server's stop closes what is still queued.
TEST_F(ServerSession, IncomingQueueInOrderAndWithoutAClientsConnections)
{
	// A server that does not run its loop keeps what is queued.
	VQzServerSettings settings;
	settings.fPort = 0;
	auto idle = std::make_unique<VQzServer>(settings, *fIdentity, *fPasswords, &fFilter);
	const VUUID gone = VUUID::Generate();
	const VUUID kept = VUUID::Generate();
	std::vector<int> peers(4, -1);
	std::vector<VRefPtr<VQzConnection>> connections;
	const VUUID owners[] = { kept, gone, kept, gone };
	for (size_t i = 0; i < peers.size(); ++i) {
		connections.push_back(MakeQueuedConnection(owners[i], peers[i]));
		idle->QueueIncomingConnection(*connections.back());
	}
	EXPECT_TRUE(idle->HasQueuedConnections());
	EXPECT_EQ(idle->RemoveQueuedConnection(gone), 2u);
	EXPECT_TRUE(connections[1]->IsClosed());
	EXPECT_TRUE(connections[3]->IsClosed());
	EXPECT_EQ(idle->PopIncomingConnection().Get(), connections[0].Get());
	EXPECT_EQ(idle->RemoveQueuedConnection(gone), 0u);
	EXPECT_FALSE(connections[2]->IsClosed());
	idle.reset();
	EXPECT_TRUE(connections[2]->IsClosed()) << "the stop closed what was queued";
	EXPECT_FALSE(connections[0]->IsClosed()) << "taken, it was no longer the queue's";
	for (int peer : peers)
		::close(peer);
}

// A socket that says nothing holds no other client's login (each handshake runs beside the
// loop); past its handshake, a connection whose client has no user gets 3 s for its first
// request, one whose client has a user 30 s; the first is closed and told to the event log.
TEST_F(ServerSession, FirstRequestTimedAndASilentSocketHoldsNoLogin)
{
	VEventLogEntries events;
	VRefPtr<VTCPEndPoint> silent;
	ASSERT_EQ(VTCPEndPoint::Connect("127.0.0.1", fServer->GetPort(), 5000, silent), VE_OK);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	auto start = std::chrono::steady_clock::now();
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the login waited for the silent socket";

	const VUUID client = VUUID::Generate();
	VQzConnection* opening = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &opening), 0);
	ASSERT_EQ(OpenApplication(opening), 0);
	VQzConnection* ofUser = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &ofUser), 0);
	VQzConnection* stranger = OpenUnlogged();
	ASSERT_TRUE(stranger);
	std::this_thread::sleep_for(std::chrono::milliseconds(3600));
	EXPECT_EQ(Ask(ofUser, 52), kReplyNotLoggedIn) << "served after 3.6 s";
	EXPECT_NE(Ask(stranger, 52), kReplyNotLoggedIn) << "closed after 3 s";
	bool logged = false;
	for (const auto& [code, text] : events.Entries())
		logged = logged || (code == 0x80000006u && text.find("while waiting for first request after a client (127.0.0.1) initiated a tcp connection") != std::string::npos);
	EXPECT_TRUE(logged);
	CloseConnection(stranger);
	CloseConnection(ofUser);
	CloseConnection(opening);
}

// A client context has one user: while its user stays a second opening is refused; once the
// first connection went, the orphan leaves and a new opening of the same client comes.
TEST_F(ServerSession, SecondOpeningOfAClientWaitsForItsOrphan)
{
	const VUUID client = VUUID::Generate();
	VQzConnection* first = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &first), 0);
	ASSERT_EQ(OpenApplication(first), 0);
	VQzConnection* second = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &second), 0);
	EXPECT_EQ(OpenApplication(second), kReplyUnknownRequest) << "the first user stays";
	EXPECT_EQ(Sessions()["count"], 1);
	CloseConnection(first);
	for (int i = 0; i < 100 && Sessions()["count"] != 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(Sessions()["count"], 0) << "the orphan left at a turn of the loop";
	EXPECT_EQ(OpenApplication(second), 0);
	EXPECT_EQ(Sessions()["count"], 1);
	CloseConnection(second);
}

// A server that does not listen still takes the connections of the clients that have a user;
// a new client is refused after its handshake, and the refusal told to the event log.
TEST_F(ServerSession, NotListeningTakesOnlyTheClientsThatHaveAUser)
{
	VEventLogEntries events;
	const VUUID client = VUUID::Generate();
	VQzConnection* opening = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &opening), 0);
	ASSERT_EQ(OpenApplication(opening), 0);
	fServer->StopListening();
	EXPECT_FALSE(fServer->IsListening());
	VQzConnection* ofUser = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &ofUser), 0);
	EXPECT_EQ(Ask(ofUser, 52), kReplyNotLoggedIn) << "served";
	VQzConnection* stranger = OpenUnlogged();
	ASSERT_TRUE(stranger);
	EXPECT_NE(Ask(stranger, 52), kReplyNotLoggedIn) << "refused";
	bool logged = false;
	for (const auto& [code, text] : events.Entries())
		logged = logged || text.find("got error -10002 while waiting for first request") != std::string::npos;
	EXPECT_TRUE(logged);
	ASSERT_EQ(fServer->StartListening(), VE_OK);
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("cal", "third"), session, answer), 0);
	CloseConnection(stranger);
	CloseConnection(ofUser);
	CloseConnection(opening);
}
