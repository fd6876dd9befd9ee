/*
 * Checks what a client meets on the way into a running server: the TLS handshake, the access
 * rules, the login, the requests allowed before and after it, and the separate service connection
 * that carries pushed messages. The server lives in the test process as fServer, so a test can act
 * as a client over the loopback and then look at the server's own counts. Well-behaved clients go
 * through VQzServerSession or OpenUnlogged, while the two socket helpers here play peers that do
 * not speak the protocol. The server drops users on its own threads, so checks on who is left poll
 * for a bounded time. Message boxes arrive on a session's receiving thread, and the collector
 * passes them to the test under its mutex.
 */
#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzConnection.h"
#include "network/server/AccessRules.h"
#include "network/server/VQzServer.h"
#include "network/users/VPasswordFileUsers.h"
#include "platform/base/VString.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;

namespace {

// The boxes the service connection executes, as the receiving thread hands them over.
class VCollectingExecutor : public IServerMessageExecutor {
public:
	// Each box adds one entry to both vectors under one lock, so the same index in fStamps and
	// fCounts describes the same box.
	void ExecuteBox(const VServerMessageBox& inBox) override
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fStamps.push_back(inBox.GetStamp());
		fCounts.push_back(inBox.GetMessages().size());
		// The flag latches: once a message is both of kind server_shutdown and marked
		// shutdown_now, later boxes do not clear it.
		for (const VServerMessage& message : inBox.GetMessages())
			if (message.GetBag() && message.GetBag()->GetBoolOrDefault("shutdown_now", false) && message.GetBag()->GetStringOrDefault("kind", VString()) == VString("server_shutdown"))
				fShutDown = true;
		fChanged.notify_all();
	}
	// The count is the total since the collector was made, not the number of new boxes, so a test
	// that has seen one box waits for 2 to get the next. False means that ten seconds passed
	// without reaching it.
	bool WaitForBoxes(size_t inCount)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		return fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fStamps.size() >= inCount; });
	}

	// Guards the fields below that the receiving thread writes. A test that reads them directly
	// takes this lock first.
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<uint32_t> fStamps;
	std::vector<size_t> fCounts;
	bool fShutDown = false;
};

// A raw TCP socket from a chosen local address: what an unknown peer sends.
int ConnectFrom(const char* inLocalIP, uint16_t inPort)
{
	int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// The local port stays zero, so the system picks a free one and just the address is fixed. The
	// server then sees inLocalIP as the peer's address.
	sockaddr_in local{};
	local.sin_family = AF_INET;
	inet_pton(AF_INET, inLocalIP, &local.sin_addr);
	sockaddr_in remote{};
	remote.sin_family = AF_INET;
	remote.sin_port = htons(inPort);
	inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
	// A failed socket() ends up here too, since bind fails on descriptor -1. The || keeps connect
	// from running after a failed bind.
	if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
		::close(socket);
		return -1;
	}
	return socket;
}

// All the bytes that come within the time, until the peer closes: the count, -1 when the
// connection stays open past the time.
long ReadUntilClose(int inSocket, std::vector<uBYTE>& outBytes, int inTimeoutMs)
{
	// The deadline is fixed once, so a peer that sends a byte now and then cannot stretch the wait
	// beyond inTimeoutMs in total.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeoutMs);
	for (;;) {
		int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
		// The cast cuts off fractions, so less than one millisecond left counts as zero. Stopping
		// here also keeps a negative value from poll, which would take it as an endless wait.
		if (left <= 0)
			return -1;
		pollfd wait{ inSocket, POLLIN, 0 };
		if (::poll(&wait, 1, left) <= 0)
			return -1;
		uBYTE buffer[512];
		ssize_t count = ::recv(inSocket, buffer, sizeof buffer, 0);
		// Zero is an orderly close and a negative count an error such as a reset. Both count as
		// the end of the connection, and the bytes received before it are kept.
		if (count <= 0)
			return long(outBytes.size());
		outBytes.insert(outBytes.end(), buffer, buffer + count);
	}
}

} // namespace

TEST_F(ServerSession, LoginAnswersTheServersBag)
{
	struct stat keyMode {};
	ASSERT_EQ(::stat(fKey.c_str(), &keyMode), 0);
	// The mask drops the file type bits that st_mode also holds and leaves the permissions to
	// compare.
	EXPECT_EQ(keyMode.st_mode & 0777, 0600u) << "the key is the owner's only";

	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	// 0xF0011700 is above the largest signed 32-bit number, so it is read as an eight-byte integer
	// and compared unsigned.
	sLONG8 version = 0;
	EXPECT_TRUE(answer.GetLong8("min_client_version", version));
	EXPECT_EQ(uint64_t(version), 0xF0011700u);
	VString text;
	EXPECT_TRUE(answer.GetString("database_name", text));
	EXPECT_EQ(text.ToUTF8(), "Shop");
	EXPECT_TRUE(answer.GetBoolOrDefault("small_endian", false));
	EXPECT_TRUE(answer.GetBoolOrDefault("use_ssl", false));
	// From here text holds the user's UUID, 32 characters for its 16 bytes. It is compared with
	// the server's own list below, so it must not be reused before that.
	EXPECT_TRUE(answer.GetString("server_user_uuid", text));
	EXPECT_EQ(text.GetLength(), 32);
	EXPECT_TRUE(session->GetConnection()->IsSecure());
	EXPECT_EQ(session->GetConnection()->GetEndPoint().GetTLSVersion(), "TLSv1.3");

	nlohmann::json sessions = Sessions();
	// Stops the test on a wrong count, because the next lines index the first user.
	ASSERT_EQ(sessions["count"], 1);
	EXPECT_EQ(sessions["users"][0]["name"], "ann");
	EXPECT_EQ(sessions["users"][0]["uuid"], text.ToUTF8());

	// The session is logged in, so 52 now succeeds and 10001 is reported as unknown. Both get
	// kReplyNotLoggedIn in GateBeforeLogin, which shows that the login check comes before the
	// lookup for these codes.
	const struct {
		int16_t fCode;
		int16_t fReply;
	} afterLogin[] = { { 52, 0 }, { 12345, kReplyUnknownRequest }, { 20000, kReplyUnknownRequest }, { 10001, kReplyUnknownRequest }, { 99, kReplyUnknownRequest } };
	for (const auto& test : afterLogin)
		EXPECT_EQ(Ask(session->GetConnection(), test.fCode), test.fReply) << test.fCode;

	// The client gone, its user goes with it.
	session.reset();
	// The server notices the closed connection in its own time, so the count is polled for up to
	// about two seconds (100 turns of 20 ms).
	for (int i = 0; i < 100 && Sessions()["count"] != 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(Sessions()["count"], 0);
}

TEST_F(ServerSession, RefusalsOfPasswordsAndCertificates)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("ann", "wrong"), session, answer), kReplyBadPassword);
	// An unknown name gets the same reply as a wrong password, so the answer does not tell which
	// names exist. The third login gives bob the password that works for ann.
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("nobody", "secret"), session, answer), kReplyBadPassword);
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("bob", "secret"), session, answer), kReplyBadPassword);
	EXPECT_FALSE(session);

	// Another installation's certificate: refused before any request reaches the server.
	std::string otherCertificate = fFolder.Path("other.pem");
	std::string otherKey = fFolder.Path("other-key.pem");
	ASSERT_EQ(EnsureServerIdentityFiles(otherCertificate, otherKey), VE_OK);
	// Taken after the password refusals and compared again after both certificate refusals. An
	// equal count shows that those clients gave up during the handshake, before sending a request.
	uint64_t before = fServer->GetRequestCount();
	VServerLogin pinned = Login("ann", "secret");
	// First way of trusting a certificate: its SHA-256 must match. The hash is that of the other
	// certificate, so this server's does not fit.
	pinned.fTrust.fPinSHA256 = GetCertificateFileSHA256(otherCertificate);
	EXPECT_EQ(VQzServerSession::ConnectToServer(pinned, session, answer), kNetErrorFailed);
	VServerLogin chained = Login("ann", "secret");
	chained.fTrust = VTLSTrust{ "", otherCertificate, "" };
	EXPECT_EQ(VQzServerSession::ConnectToServer(chained, session, answer), kNetErrorFailed);
	EXPECT_EQ(fServer->GetRequestCount(), before);

	// The installation's own certificate as the CA, its name checked against the address.
	VServerLogin own = Login("ann", "secret");
	own.fTrust = VTLSTrust{ "", fCertificate, "" };
	EXPECT_EQ(VQzServerSession::ConnectToServer(own, session, answer), 0);
	// The certificate file stays the one that was just accepted, so the failure can come only from
	// the name.
	own.fTrust.fHostName = "elsewhere.example";
	// A pointer of its own, because session now holds the live login from the line above.
	std::unique_ptr<VQzServerSession> misnamed;
	EXPECT_EQ(VQzServerSession::ConnectToServer(own, misnamed, answer), kNetErrorFailed);
}

// Before a login only the opening, login and sign-on requests pass; the upgrade's folder
// requests pass for its folder only; the service connection only for a logged-in user.
TEST_F(ServerSession, GateBeforeLogin)
{
	// One connection serves the whole table, so each refusal, failed logins included, must leave
	// it open for the next row. The test owns it until CloseConnection.
	VQzConnection* connection = OpenUnlogged();
	ASSERT_TRUE(connection);
	const int32_t kindThree = 3;
	const int32_t kindSixteen = kUpgradeFolderKind;
	// The body is the four bytes of the integer in the machine's own order: on a little-endian
	// machine 3 becomes 03 00 00 00.
	std::vector<uBYTE> three(reinterpret_cast<const uBYTE*>(&kindThree), reinterpret_cast<const uBYTE*>(&kindThree) + 4);
	std::vector<uBYTE> sixteen(reinterpret_cast<const uBYTE*>(&kindSixteen), reinterpret_cast<const uBYTE*>(&kindSixteen) + 4);
	std::vector<uBYTE> badLogin;
	{
		VPtrStream stream;
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(stream.PutValue(VString("ann"), false), VE_OK);
		ASSERT_EQ(stream.PutValue(VString("nope"), false), VE_OK);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
		const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
		// Copied out because the stream and its buffer end with this block, while the rows below
		// still need the bytes.
		badLogin.assign(bytes, bytes + stream.GetDataSize());
	}
	// Code 58 appears twice: with kind 3 it is stopped as not logged in, with kUpgradeFolderKind
	// it passes the gate and is merely unknown here. The gate therefore depends on the body as
	// well as the code. Codes 20 and 14 are let through and fail with -1 on the wrong password.
	const struct {
		int16_t fCode;
		std::vector<uBYTE> fBody;
		int16_t fReply;
	} cases[] = {
		{ 1, {}, kReplyNotLoggedIn },
		{ 8, {}, kReplyNotLoggedIn },
		{ 19, {}, kReplyNotLoggedIn },
		{ 40, {}, kReplyNotLoggedIn },
		{ 52, {}, kReplyNotLoggedIn },
		{ 89, {}, kReplyNotLoggedIn },
		{ 10000, {}, kReplyNotLoggedIn },
		{ 10001, {}, kReplyNotLoggedIn },
		{ 58, three, kReplyNotLoggedIn },
		{ 54, {}, kReplyNotLoggedIn },
		{ 15, {}, kReplyNotLoggedIn },
		{ 58, sixteen, kReplyUnknownRequest },
		{ 20, badLogin, -1 },
		{ 14, badLogin, -1 },
		{ 99, {}, kReplyUnknownRequest },
	};
	for (const auto& test : cases)
		EXPECT_EQ(Ask(connection, test.fCode, test.fBody), test.fReply) << test.fCode;
	CloseConnection(connection);
}

TEST_F(ServerSession, OversizedBodyBeforeLoginClosesTheConnection)
{
	VQzConnection* connection = OpenUnlogged();
	ASSERT_TRUE(connection);
	// The header announces 4,294,967,295 bytes and none are sent. The server has to refuse on the
	// header alone, since waiting for the body would let the read below time out.
	auto header = EncodeFrameHeader({ 13, 0xFFFFFFFFu }, false);
	ASSERT_EQ(WriteExactly(connection, header.data(), header.size(), 5000), 0);
	uBYTE reply[kFrameHeaderSize];
	ASSERT_EQ(ReadExactly(connection, reply, sizeof reply, 5000, false), 0);
	EXPECT_EQ(DecodeFrameHeader(reply, false).fCode, kReplyTooLarge);
	EXPECT_EQ(DecodeFrameHeader(reply, false).fLength, 0u);
	// A read of one more byte must report a lost connection. A time-out here would mean that the
	// server had kept the connection open.
	EXPECT_EQ(ReadExactly(connection, reply, 1, 5000, false), kNetErrorNoConnection) << "closed after the reply";
	CloseConnection(connection);
}

TEST_F(ServerSession, MessagesAddedBeforeTheServiceConnectionLeaveAsOneBox)
{
	// Declared first: the session's receiving thread calls it until the session ends.
	VCollectingExecutor executor;
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	VRefPtr<VQzServerUser> user = fServer->GetUsers().FindUserByContext(session->GetClientUUID());
	ASSERT_TRUE(user);
	// The user has no service connection yet, so these three messages wait on the server until one
	// is attached.
	for (sLONG i = 0; i < 3; ++i) {
		VValueBag bag;
		bag.SetLong("n", i);
		EXPECT_EQ(fServer->PushMessage(*user, VServerMessage(bag)), VE_OK);
	}
	ASSERT_EQ(session->CreateServiceConnection(executor), 0);
	ASSERT_TRUE(executor.WaitForBoxes(1));
	// Pushed once the connection is attached, so it travels in a box of its own. The boxes are
	// then stamp 0 with three messages and stamp 1 with one.
	VValueBag later;
	later.SetLong("n", 4);
	EXPECT_EQ(fServer->PushMessage(*user, VServerMessage(later)), VE_OK);
	ASSERT_TRUE(executor.WaitForBoxes(2));
	std::lock_guard<std::mutex> lock(executor.fMutex);
	EXPECT_EQ(executor.fStamps, (std::vector<uint32_t>{ 0, 1 }));
	EXPECT_EQ(executor.fCounts, (std::vector<size_t>{ 3, 1 }));
	EXPECT_TRUE(session->GetObserver().WaitForStamp(1, 5000));
}

// Each connection a session opens over the loopback carries the idle time-out of its login.
TEST_F(ServerSession, ConnectionsCarryTheLoginsIdleTimeout)
{
	// Declared outside the loop so that it outlives both sessions, whose receiving threads call
	// it.
	VCollectingExecutor executor;
	for (sLONG idle : { kDefaultClientIdleTimeoutMs, sLONG(45000) }) {
		SCOPED_TRACE(idle);
		VServerLogin login = Login("ann", "secret");
		login.fIdleTimeoutMs = idle;
		std::unique_ptr<VQzServerSession> session;
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(login, session, answer), 0);
		// The default constant stands for the client's current setting, so that is what the
		// connection must report. A value of its own, here 45000, must come back unchanged.
		const sLONG expected = idle == kDefaultClientIdleTimeoutMs ? VQzConnection::GetClientIdleTimeout() : idle;
		EXPECT_EQ(session->GetConnection()->GetIdleTimeout(), expected);
		ASSERT_EQ(session->CreateServiceConnection(executor), 0);
		EXPECT_EQ(session->GetServiceConnection()->GetIdleTimeout(), expected);
		session->Close();
	}
	VQzConnection* connection = nullptr;
	// Opens a connection without a session or login, to show that the time-out given here, 1234,
	// reaches the connection by this route too.
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, VUUID::Generate(), 5000, &connection, VUUID(false), false, 1234), 0);
	EXPECT_EQ(connection->GetIdleTimeout(), 1234);
	CloseConnection(connection);
}

TEST_F(ServerSession, PeerIDCollisionShutsDownOnlyTheSameUser)
{
	VCollectingExecutor firstBoxes;
	std::unique_ptr<VQzServerSession> first;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret", "peer-7"), first, answer), 0);
	// The shutdown notice for the first ann travels over this connection. Without it the collector
	// would have nothing to receive.
	ASSERT_EQ(first->CreateServiceConnection(firstBoxes), 0);

	// Another user with the same id: both stay.
	std::unique_ptr<VQzServerSession> other;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other", "peer-7"), other, answer), 0);
	EXPECT_EQ(Sessions()["count"], 2);
	// A wrong password with the id shuts nobody down.
	std::unique_ptr<VQzServerSession> refused;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("ann", "wrong", "peer-7"), refused, answer), kReplyBadPassword);
	{
		std::lock_guard<std::mutex> lock(firstBoxes.fMutex);
		EXPECT_FALSE(firstBoxes.fShutDown);
	}

	std::unique_ptr<VQzServerSession> second;
	// Overwrites answer, which is shared by the logins. The UUID read from it below is therefore
	// that of the second ann.
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret", "peer-7"), second, answer), 0);
	ASSERT_TRUE(firstBoxes.WaitForBoxes(1));
	{
		std::lock_guard<std::mutex> lock(firstBoxes.fMutex);
		EXPECT_TRUE(firstBoxes.fShutDown);
	}
	VString secondUUID;
	ASSERT_TRUE(answer.GetString("server_user_uuid", secondUUID));
	// The refused login's user and the first ann leave at the server loop's next turns.
	const std::vector<std::string> expected{ "ann/new", "bob/old" };
	std::vector<std::string> names;
	// The empty list differs from the expected one, so the sessions are read at least once. The
	// first turn does not sleep, and the rest wait about five seconds together.
	for (int turn = 0; turn < 100 && names != expected; ++turn) {
		if (turn > 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		names.clear();
		const nlohmann::json sessions = Sessions();
		for (const auto& user : sessions["users"])
			names.push_back(user["name"].get<std::string>() + "/" + (user["uuid"] == secondUUID.ToUTF8() ? "new" : "old"));
		std::sort(names.begin(), names.end());
	}
	EXPECT_EQ(names, expected);
}

TEST_F(ServerSession, HandshakeOfLegacyAndSilentPeers)
{
	// A first byte of the older protocol gets the switch packet, then the close.
	int legacy = ConnectFrom("127.0.0.1", fServer->GetPort());
	ASSERT_GE(legacy, 0);
	std::vector<uBYTE> base;
	uBYTE first[12] = { 1 };
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_EQ(::send(legacy, first, sizeof first, 0), 12);
	std::vector<uBYTE> bytes;
	ASSERT_GE(ReadUntilClose(legacy, bytes, 5000), 0) << "closed";
	// The server sends its base info, then the switch packet, then the 18 characters of
	// "Connection refused" without a closing zero.
	ASSERT_EQ(bytes.size(), kBaseInfoSize + kSwitchPacketSize + 18);
	auto switchPacket = MakeSwitchPacket();
	EXPECT_TRUE(std::equal(switchPacket.begin(), switchPacket.end(), bytes.begin() + kBaseInfoSize));
	EXPECT_EQ(std::string(bytes.end() - 18, bytes.end()), "Connection refused");
	::close(legacy);
	EXPECT_EQ(fServer->GetWatchedAddressCount(), 1u);

	// A reader of nothing times out with its own error.
	VRefPtr<VTCPEndPoint> endPoint;
	ASSERT_EQ(VTCPEndPoint::Connect("127.0.0.1", fServer->GetPort(), 5000, endPoint), VE_OK);
	VRefPtr<VQzConnection> connection(new VQzConnection(*endPoint), false);
	uBYTE info[kBaseInfoSize];
	// Takes the base info off the connection, so that the timed read below really has nothing to
	// find.
	ASSERT_EQ(ReadExactly(connection.Get(), info, sizeof info, 5000, false), 0);
	uBYTE nothing[4] = {};
	EXPECT_EQ(ReadTimed(connection.Get(), nothing, sizeof nothing, 200), kNetErrorTimedOut);
	// The nines are markers. A peek with no time to wait returns 0 although nothing has come, so
	// success alone does not mean that the buffer was filled.
	uBYTE peeked[4] = { 9, 9, 9, 9 };
	EXPECT_EQ(ReadExactly(connection.Get(), peeked, sizeof peeked, 0, true), 0);
	EXPECT_EQ(peeked[0], 9) << "a peek of nothing leaves the buffer";
}

TEST_F(ServerSession, AccessRulesCloseAtAccept)
{
	SetAllowDenyEntries({ "-127.0.0.2", "+127.0.0.*" });
	const struct {
		const char* fFrom;
		size_t fBytes;
	} cases[] = {
		{ "127.0.0.1", kBaseInfoSize },
		{ "127.0.0.2", 0 },
		{ "127.0.0.3", kBaseInfoSize },
	};
	for (const auto& test : cases) {
		int socket = ConnectFrom(test.fFrom, fServer->GetPort());
		// The connect succeeds for the refused address as well, because the system completes it
		// before the server looks at the peer. The refusal shows as a close without a byte.
		ASSERT_GE(socket, 0) << test.fFrom;
		std::vector<uBYTE> bytes;
		// The result is left unused on purpose: an admitted peer stays connected, so the call
		// gives -1 after 300 ms with the base info in bytes. A refused one returns at the close,
		// and five seconds is just its upper limit.
		ReadUntilClose(socket, bytes, test.fBytes ? 300 : 5000);
		EXPECT_EQ(bytes.size(), test.fBytes) << test.fFrom;
		::close(socket);
	}
}

// A critical request that finds the server gone fails with the network's error and fires the
// network-failure signal once; a request that is not critical does not fire it.
TEST_F(ServerSession, LostServerFiresTheNetworkFailureSignal)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	std::atomic<int> fired{ 0 };
	// The handler holds a reference to the local fired, so it must be disconnected before the test
	// returns. The checks up to Disconnect are EXPECTs for that reason: a failing ASSERT would
	// leave at once and skip it.
	NetworkFailureSignal().Connect(this, nullptr, [&] { fired.fetch_add(1); });
	fServer->Stop();
	VQzClientRequest plain(session->GetConnection(), 52, false, false);
	plain.SendRequest();
	EXPECT_EQ(plain.GetErrorCode(), kNetErrorNoConnection);
	EXPECT_EQ(fired.load(), 0);
	// The same request code as the plain one, made by the session, so the signal depends on how
	// the request was made and not on what it asks.
	std::unique_ptr<VQzClientRequest> critical = session->MakeRequest(52);
	auto start = std::chrono::steady_clock::now();
	critical->SendRequest();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no hang";
	EXPECT_EQ(critical->GetErrorCode(), kNetErrorNoConnection);
	EXPECT_EQ(fired.load(), 1);
	EXPECT_EQ(GetLastNetworkFailure(), critical->GetError());
	NetworkFailureSignal().Disconnect(this);
}
