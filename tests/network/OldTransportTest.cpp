// The older transport over real loopback sockets: one component serves and connects in the
// same process, as a server that is also a client would. Sections: the fixture and a TLS peer
// written by hand; addresses and plain sockets; connecting, certificates and sessions; the
// frames on the wire and the ends of a connection (errors left by another, a client gone, the
// keep-alive); access rules and discovery; raw connections; the resume and reconnection; many
// sessions at once, aborted reads and the bounds of unread messages.

#include "network/oldtransport/CommAddress.h"
#include "network/oldtransport/CommDispatch.h"
#include "network/oldtransport/CommManager.h"
#include "network/oldtransport/CommSecurity.h"
#include "network/oldtransport/SockGen.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace oldtransport;

namespace {

uint16_t FreePort(int inType = SOCK_STREAM)
{
	int probe = ::socket(AF_INET, inType, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
	socklen_t length = sizeof address;
	::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
	::close(probe);
	return ntohs(address.sin_port);
}

int32_t Call(CommPB& ioPB, int32_t inSelector)
{
	ioPB.selector = inSelector;
	return CommDispatch(ioPB);
}

struct Events {
	static std::vector<int32_t>& List()
	{
		static std::vector<int32_t> sList;
		return sList;
	}
	static void Record(CQzConn*, void*, int32_t inEvent, int32_t, uint32_t) { List().push_back(inEvent); }
};

std::vector<std::string>& Diagnostics()
{
	static std::vector<std::string> sList;
	return sList;
}

void RecordDiagnostic(const char* inMessage, const char*, int32_t)
{
	Diagnostics().push_back(inMessage);
}

std::vector<uint8_t> LengthPrefixed(const std::string& inText)
{
	std::vector<uint8_t> bytes{ uint8_t(inText.size()) };
	bytes.insert(bytes.end(), inText.begin(), inText.end());
	return bytes;
}

class OldTransport : public ::testing::Test {
protected:
	void SetUp() override
	{
		fCertificate = fFolder.Path("cert.pem");
		fKey = fFolder.Path("key.pem");
		ASSERT_EQ(ulmo::EnsureServerIdentityFiles(fCertificate, fKey), ulmo::VE_OK);
		ulmo::VRefPtr<ulmo::VTLSServerIdentity> identity;
		ASSERT_EQ(ulmo::VTLSServerIdentity::Load(fCertificate, fKey, identity), ulmo::VE_OK);
		fSecurity.SetServerIdentity(kProtocolTlsSession, identity);
		fSecurity.SetServerIdentity(kProtocolTlsRaw, identity);
		fSecurity.SetTrust({ ulmo::GetCertificateFileSHA256(fCertificate), {}, {} });
		CommPB init;
		init.security = &fSecurity;
		ASSERT_EQ(Call(init, kCommInit), 0);
		EXPECT_EQ(init.code, CommCode("NEWC"));
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(init.lengthName + 1), init.lengthName[0]), "v2004");
		fPort = FreePort();
		SetParam("port", fPort);
		SetParam("brda", int32_t(INADDR_LOOPBACK));
		Events::List().clear();
		Diagnostics().clear();
		CommPB callbacks;
		callbacks.data = reinterpret_cast<void*>(&Events::Record);
		Call(callbacks, kCommSetEventCallback);
		callbacks.data = reinterpret_cast<void*>(&RecordDiagnostic);
		Call(callbacks, kCommSetDiagnosticHandler);
	}

	void TearDown() override
	{
		CommPB pb;
		Call(pb, kCommStopServer);
		Call(pb, kCommAltStopListen);
		SetParam("reco", 0);
		Call(pb, kCommShutdown);
		CommPB callbacks;
		Call(callbacks, kCommSetEventCallback);
		Call(callbacks, kCommSetDiagnosticHandler);
	}

	int32_t SetParam(const char (&inCode)[5], int32_t inValue, void* inData = nullptr, int32_t inLength = 0)
	{
		CommPB pb;
		pb.code = CommCode(inCode);
		pb.value = inValue;
		pb.data = inData;
		pb.length = inLength;
		return Call(pb, kCommSetParam);
	}

	void StartServer(const std::string& inName = "Sales")
	{
		std::vector<uint8_t> name = LengthPrefixed(inName);
		CommPB pb;
		pb.lengthName = name.data();
		pb.tls = 1;
		ASSERT_EQ(Call(pb, kCommStartServer), 0);
	}

	// Idles (and accepts, as a server's loop does) until the condition holds or the time is up.
	bool Pump(const std::function<bool()>& inDone, double inSeconds = 5)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(inSeconds);
		while (std::chrono::steady_clock::now() < end) {
			if (inDone())
				return true;
			Turn();
		}
		return inDone();
	}

	// One turn of a server's loop: an idle pass, then an accept (the tests take the session
	// they wait for), then a pause.
	void Turn(int inMilliseconds = 2)
	{
		CommPB idle;
		Call(idle, kCommIdle);
		if (idle.length == kCommReconnectedIdleLength)
			++fReconnectedIdles;
		CommPB accept;
		if (Call(accept, kCommAccept) == 0 && accept.session && fAccepting && !fAccepted) {
			fAccepted = static_cast<CommSession*>(accept.session);
			fAcceptedConnection = accept.connection;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds));
	}

	bool Wait(CommPB& ioPB, double inSeconds = 5)
	{
		return Pump([&] { return ioPB.result <= 0; }, inSeconds);
	}

	CommAddress* Resolve(const std::string& inText)
	{
		CommPB pb;
		pb.name = inText.c_str();
		Call(pb, kCommAddress);
		Wait(pb);
		return static_cast<CommAddress*>(pb.address);
	}

	// A client session to the local server, and the server's side of it.
	CommSession* OpenClient(CommAddress* inAddress)
	{
		fAccepting = true;
		fAccepted = nullptr;
		CommPB open;
		open.address = inAddress;
		open.tls = 1;
		EXPECT_EQ(Call(open, kCommOpen), kCommPending);
		EXPECT_TRUE(Wait(open));
		EXPECT_EQ(open.result, 0);
		EXPECT_TRUE(Pump([&] { return fAccepted != nullptr; }));
		fAccepting = false;
		return static_cast<CommSession*>(open.session);
	}

	int32_t WriteAll(CommSession* inSession, const void* inData, int32_t inLength)
	{
		CommPB write;
		write.session = inSession;
		write.data = const_cast<void*>(inData);
		write.length = inLength;
		Call(write, kCommWrite);
		Wait(write);
		return write.result;
	}

	qztest::TempFolder fFolder{ "qz-oldtransport" };
	std::string fCertificate;
	std::string fKey;
	Security fSecurity;
	uint16_t fPort = 0;
	bool fAccepting = false;
	CommSession* fAccepted = nullptr;
	CQzConn* fAcceptedConnection = nullptr;
	int fReconnectedIdles = 0;
};

// A TLS peer written by hand, to see and make the bytes on the wire.
class HandPeer {
public:
	HandPeer(Security& inSecurity, int inSocket, bool inServer)
	{
		::fcntl(inSocket, F_SETFL, ::fcntl(inSocket, F_GETFL) | O_NONBLOCK);
		fTls = inSecurity.WrapSocket(inSocket, kProtocolTlsSession, inServer, "127.0.0.1");
	}
	~HandPeer() { delete fTls; }

	static int ConnectTo(uint16_t inPort)
	{
		int socketNumber = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_port = htons(inPort);
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::connect(socketNumber, reinterpret_cast<sockaddr*>(&address), sizeof address);
		return socketNumber;
	}

	// Reads while the component is pumped; false on the peer's end or when time is up.
	bool Read(std::vector<uint8_t>& outBytes, size_t inCount, const std::function<void()>& inPump, double inSeconds = 5)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(inSeconds);
		outBytes.clear();
		while (outBytes.size() < inCount && std::chrono::steady_clock::now() < end) {
			uint8_t buffer[8192];
			int got = fTls->Read(buffer, int(std::min(sizeof buffer, inCount - outBytes.size())));
			if (got > 0)
				outBytes.insert(outBytes.end(), buffer, buffer + got);
			else if (got == 0 || fTls->LastError() != EWOULDBLOCK)
				return false;
			else
				inPump();
		}
		return outBytes.size() == inCount;
	}

	bool Write(const std::vector<uint8_t>& inBytes, const std::function<void()>& inPump)
	{
		size_t sent = 0;
		for (int i = 0; i < 5000 && sent < inBytes.size(); ++i) {
			int put = fTls->Write(inBytes.data() + sent, int(inBytes.size() - sent));
			if (put > 0)
				sent += size_t(put);
			else if (fTls->LastError() != EWOULDBLOCK)
				return false;
			else
				inPump();
		}
		return sent == inBytes.size();
	}

	TlsSocket* fTls;
};

std::vector<uint8_t> Header(uint8_t inType, uint16_t inSession, uint32_t inLength, uint8_t inLastMagic = 4)
{
	return { inType, 0, uint8_t(inSession >> 8), uint8_t(inSession), uint8_t(inLength >> 24), uint8_t(inLength >> 16), uint8_t(inLength >> 8), uint8_t(inLength), 1, 2, 3, inLastMagic };
}

} // namespace

TEST(OldTransportAddresses, TextsResolveAndCompare)
{
	struct Row {
		const char* text;
		const char* dotted;
		uint16_t port;
	} rows[] = {
		{ "10.1.2.3:8080", "10.1.2.3", 8080 },
		{ "10.1.2.3,8080", "10.1.2.3", 8080 },
		{ "10.1.2.3", "10.1.2.3", 19813 },
	};
	for (const Row& row : rows) {
		CommAddress* address = ResolveAddress(row.text, 19813);
		ASSERT_NE(address, nullptr) << row.text;
		EXPECT_EQ(address->fFamily, AF_INET);
		EXPECT_EQ(ntohs(address->fPort), row.port) << row.text;
		EXPECT_EQ(address->fProtocol, 6);
		EXPECT_EQ(FormatDottedAddress(address->ToSocketAddress()), row.dotted);
		DeleteCommAddress(address);
	}
	// A TAB names a database and a computer: never looked up.
	EXPECT_EQ(ResolveAddress("Sales\tOffice2", 19813), nullptr);
	EXPECT_EQ(ResolveAddress("no-such-host.invalid", 19813), nullptr);
	EXPECT_EQ(ResolveAddress(nullptr, 19813), nullptr);

	CommAddress* a = ResolveAddress("10.0.0.7:5", 1);
	CommAddress* b = DuplicateCommAddress(a);
	b->fSpare[3] = 9;
	b->fPortCopy = 77;
	EXPECT_TRUE(CommAddressEqual(*a, *b)) << "spare bytes and the port copy are not compared";
	b->fPort = htons(6);
	EXPECT_FALSE(CommAddressEqual(*a, *b));
	DeleteCommAddress(a);
	DeleteCommAddress(b);
	EXPECT_EQ(FormatDottedAddress(htonl(0x0A000007)), "10.0.0.7");
}

TEST(OldTransportAddresses, AnsiLettersBecomeMacRoman)
{
	uint8_t bytes[] = { 'a', 0xE9, 0xDD, 0x80, 0xFF, 0x7F };
	ConvertAnsiToMacTable(bytes, sizeof bytes);
	const uint8_t expected[] = { 'a', 0x8E, 0xC4, 0x80, 0xC4, 0x7F };
	EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
	EXPECT_NE(GetLocalComputerName()[0], 0);
	EXPECT_LE(std::strlen(GetLocalComputerName()), 32u);
}

TEST(OldTransportSockets, BufferedReadsOverLoopback)
{
	EXPECT_EQ(SockGen::Make(AF_INET6), nullptr);
	uint16_t port = FreePort();
	SockGen* listener = SockGen::Make(AF_INET);
	ASSERT_EQ(listener->Open({}), 0);
	ASSERT_EQ(listener->Listen(port, AF_INET, nullptr, nullptr, INADDR_LOOPBACK, true), 0);
	EXPECT_EQ(listener->LocalAddress(), htonl(INADDR_LOOPBACK));
	SockGen* client = SockGen::Make(AF_INET);
	ASSERT_EQ(client->Open({}), 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	int32_t step = 1;
	for (int i = 0; i < 1000 && step == 1; ++i)
		step = client->ConnectStep(to);
	ASSERT_EQ(step, 0);
	SockGen* server = nullptr;
	for (int i = 0; i < 1000 && !server; ++i) {
		ASSERT_EQ(listener->Accept(&server, nullptr, nullptr, nullptr, nullptr, false), 0);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_NE(server, nullptr);

	auto send = [&](const char* inText) {
		size_t length = std::strlen(inText);
		int32_t written = 1;
		for (int i = 0; i < 1000 && written == 1; ++i)
			written = client->WritePartial(inText, int32_t(length));
		ASSERT_EQ(written, 0);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	};
	char got[64] = {};
	// Twelve bytes asked, five there: not yet; the other seven complete it.
	EXPECT_EQ(server->ReadExact(got, 12), 1);
	send("hello");
	EXPECT_EQ(server->ReadExact(got, 12), 1);
	send(" world!");
	EXPECT_EQ(server->ReadExact(got, 12), 0);
	EXPECT_EQ(std::string(got, 12), "hello world!");

	int32_t count = 0;
	send("ab\r\ncd");
	EXPECT_EQ(server->ReadLine(got, sizeof got, &count), 0);
	EXPECT_EQ(std::string(got, size_t(count)), "ab\r\n");
	EXPECT_EQ(server->ReadLine(got, sizeof got, &count), 0);
	EXPECT_EQ(std::string(got, size_t(count)), "cd") << "the rest, without CR LF";
	EXPECT_EQ(server->ReadAvailable(got, sizeof got, &count), 0);
	EXPECT_EQ(count, 0) << "nothing there is a complete read of nothing";
	send("0123456789");
	EXPECT_EQ(server->ReadLine(got, 4, &count), 0);
	EXPECT_EQ(count, 4) << "a line never passes the buffer it is read into";
	EXPECT_EQ(server->ReadAvailable(got, 3, &count), 0);
	EXPECT_EQ(std::string(got, size_t(count)), "456");
	EXPECT_EQ(server->ReadAvailable(got, sizeof got, &count), 0);
	EXPECT_EQ(std::string(got, size_t(count)), "789");

	delete client;
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(server->ReadExact(got, 1), -1) << "the peer's end";
	delete server;

	// A dropping listener closes what it accepts and sends no datagrams.
	listener->SetDrop(true);
	int peer = HandPeer::ConnectTo(port);
	SockGen* dropped = nullptr;
	for (int i = 0; i < 50; ++i) {
		listener->Accept(&dropped, nullptr, nullptr, nullptr, nullptr, false);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(dropped, nullptr);
	pollfd entry{ peer, POLLIN, 0 };
	ASSERT_EQ(::poll(&entry, 1, 2000), 1);
	char byte;
	EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
	::close(peer);
	EXPECT_EQ(listener->SendDatagram("x", 1, &to, sizeof to), 0);
	delete listener;
}

TEST_F(OldTransport, ConnectsAndRefusesTheWrongCertificate)
{
	// A socket that accepts and never answers the handshake: the connect times out once,
	// releasing its socket, then fails.
	uint16_t port = FreePort();
	int silent = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
	::listen(silent, 5);
	SockGen* client = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fProtocol = kProtocolTlsSession;
	ASSERT_EQ(client->Open(spec), 0);
	client->SetConnectTimeout(1);
	int32_t step = 1;
	auto start = std::chrono::steady_clock::now();
	while (step == 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
		step = client->ConnectStep(address);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(step, 2);
	EXPECT_FALSE(client->HasHandle());
	EXPECT_EQ(client->ConnectStep(address), -1);
	delete client;
	::close(silent);

	// A server whose certificate is not the pinned one: the session never opens.
	StartServer();
	Security other;
	other.SetTrust({ std::string(64, 'a'), {}, {} });
	SetCommSecurity(&other);
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	ASSERT_NE(server, nullptr);
	CommPB open;
	open.address = server;
	open.tls = 1;
	Call(open, kCommOpen);
	ASSERT_TRUE(Wait(open));
	EXPECT_EQ(open.result, kCommConnectionFailed);
	EXPECT_NE(std::find(Events::List().begin(), Events::List().end(), 4), Events::List().end());
	CommPB close;
	close.session = open.session;
	EXPECT_EQ(Call(close, kCommClose), 0) << "a session whose connection failed closes at once";
	SetCommSecurity(&fSecurity);

	// The chain and the name checked against the certificate as a CA.
	fSecurity.SetTrust({ {}, fCertificate, {} });
	CommPB good;
	good.address = server;
	Call(good, kCommOpen);
	ASSERT_TRUE(Wait(good));
	EXPECT_EQ(good.result, 0);
	EXPECT_EQ(std::string(good.name + 1, size_t(uint8_t(good.name[0]))), "Sales") << "the server's greeting name";
	DeleteCommAddress(server);
}

TEST_F(OldTransport, SessionsExchangeMessages)
{
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	ASSERT_NE(server, nullptr);
	CommSession* client = OpenClient(server);
	ASSERT_NE(client, nullptr);
	CommSession* served = fAccepted;
	ASSERT_NE(served, nullptr);

	// Larger than the frame buffer: the rest leaves from the writer's own buffer.
	std::vector<uint8_t> big(5000);
	for (size_t i = 0; i < big.size(); ++i)
		big[i] = uint8_t(i * 7);
	std::vector<uint8_t> got(5000);
	CommPB read;
	read.session = served;
	read.data = got.data();
	read.length = 5000;
	EXPECT_EQ(Call(read, kCommRead), kCommPending);
	EXPECT_EQ(WriteAll(client, big.data(), 5000), 0);
	ASSERT_TRUE(Wait(read));
	EXPECT_EQ(read.result, 0);
	EXPECT_EQ(got, big);

	// A message longer than its read is lost with -10033; the next one is read.
	std::vector<uint8_t> message(120, 'x');
	EXPECT_EQ(WriteAll(client, message.data(), 120), 0);
	EXPECT_EQ(WriteAll(client, "next", 4), 0);
	Pump([] { return false; }, 0.2);
	read.length = 100;
	EXPECT_EQ(Call(read, kCommRead), kCommSizeMismatch);
	read.length = 4;
	EXPECT_EQ(Call(read, kCommRead), 0);
	EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "next");

	// A small message leaves just before the next write's.
	CommPB small;
	small.session = client;
	std::vector<uint8_t> tooBig(128, 's');
	small.data = tooBig.data();
	small.length = 128;
	EXPECT_EQ(Call(small, kCommWriteSmall), kCommNoConnection);
	small.length = 20;
	EXPECT_EQ(Call(small, kCommWriteSmall), 0);
	EXPECT_EQ(WriteAll(client, "after", 5), 0);
	Pump([] { return false; }, 0.2);
	read.length = 20;
	EXPECT_EQ(Call(read, kCommRead), 0);
	EXPECT_EQ(std::string(got.begin(), got.begin() + 20), std::string(20, 's'));
	read.length = 5;
	EXPECT_EQ(Call(read, kCommRead), 0);
	EXPECT_EQ(std::string(got.begin(), got.begin() + 5), "after");

	// A busy session refuses a second read; a read without a session is refused.
	EXPECT_EQ(Call(read, kCommRead), kCommPending);
	CommPB second = read;
	EXPECT_EQ(Call(second, kCommRead), kCommBusy);
	CommPB none;
	EXPECT_EQ(Call(none, kCommRead), kCommNoConnection);

	// A second open to the same address shares the connection, under a new identifier.
	size_t connections = GetCommManager()->connections.size();
	CommSession* another = OpenClient(server);
	ASSERT_NE(another, nullptr);
	EXPECT_EQ(another->connection, client->connection);
	EXPECT_NE(another->identifier, client->identifier);
	EXPECT_EQ(GetCommManager()->connections.size(), connections) << "no TCP connection is made for it";

	// The client closes: the server's pending read ends with -10001, its close with 0.
	CommPB close;
	close.session = client;
	EXPECT_EQ(Call(close, kCommClose), kCommPending);
	ASSERT_TRUE(Wait(close));
	EXPECT_EQ(close.result, 0);
	ASSERT_TRUE(Wait(read));
	EXPECT_EQ(read.result, kCommNoConnection);
	CommPB release;
	release.session = served;
	release.data = &read;
	Call(release, kCommRelease);
	CommPB serverClose;
	serverClose.session = served;
	EXPECT_EQ(Call(serverClose, kCommClose), 0);
	EXPECT_TRUE(Diagnostics().empty());
	DeleteCommAddress(server);
}

TEST_F(OldTransport, FramesOnTheWire)
{
	StartServer(std::string(70, 'n'));
	int socketNumber = HandPeer::ConnectTo(fPort);
	HandPeer peer(fSecurity, socketNumber, false);
	fAccepting = true;
	auto pump = [&] { Turn(1); };
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(peer.Read(bytes, kGreetingSize, pump));
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{ 0, 0, 0, 72, 0, 0, 0, 2 }));
	EXPECT_EQ(bytes[8], 62) << "the published name is cut to its field";
	EXPECT_EQ(bytes[9 + 62], 0);

	// A data frame for a session nobody opened is skipped; then the open header counts.
	std::vector<uint8_t> out = Header(kFrameData, 9, 10);
	out.insert(out.end(), 10, 'z');
	std::vector<uint8_t> open = Header(kFrameOpen, 1, 0);
	out.insert(out.end(), open.begin(), open.end());
	std::vector<uint8_t> data = Header(kFrameData, 1, 3);
	ASSERT_TRUE(peer.Write(out, pump));
	ASSERT_TRUE(peer.Write(data, pump));
	ASSERT_TRUE(peer.Write({ 'a', 'b', 'c' }, pump));
	for (int i = 0; i < 2000 && !fAccepted; ++i)
		pump();
	ASSERT_NE(fAccepted, nullptr);
	EXPECT_EQ(fAccepted->identifier, 1);
	char got[3];
	CommPB read;
	read.session = fAccepted;
	read.data = got;
	read.length = 3;
	Call(read, kCommRead);
	for (int i = 0; i < 2000 && read.result > 0; ++i)
		pump();
	EXPECT_EQ(read.result, 0);
	EXPECT_EQ(std::string(got, 3), "abc");

	// The server's answer: one header announcing all 5,000 bytes, then all of them.
	std::vector<uint8_t> big(5000, 'q');
	CommPB write;
	write.session = fAccepted;
	write.data = big.data();
	write.length = 5000;
	Call(write, kCommWrite);
	ASSERT_TRUE(peer.Read(bytes, 12 + 5000, pump));
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), Header(kFrameData, 1, 5000));
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()), big);
	EXPECT_EQ(write.result, 0);

	// A header with a wrong magic is dropped; the session's close header closes it.
	ASSERT_TRUE(peer.Write(Header(kFrameData, 1, 0, 5), pump));
	ASSERT_TRUE(peer.Write(Header(kFrameClose, 1, 0), pump));
	Call(read, kCommRead);
	for (int i = 0; i < 2000 && read.result > 0; ++i)
		pump();
	EXPECT_EQ(read.result, kCommNoConnection) << "the peer closed the session";
	CommPB close;
	close.session = fAccepted;
	EXPECT_EQ(Call(close, kCommClose), 0);
}

// The errors another connection of the thread left (a shutdown towards a peer that went) are
// not this connection's: a read with nothing to read yet still waits.
TEST_F(OldTransport, ErrorsLeftByAnotherConnectionDoNotEndAWaitingRead)
{
	StartServer("errors");
	HandPeer peer(fSecurity, HandPeer::ConnectTo(fPort), false);
	fAccepting = true;
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(peer.Read(bytes, kGreetingSize, [&] { Turn(1); }));
	ERR_raise(ERR_LIB_SSL, SSL_R_PROTOCOL_IS_SHUTDOWN);
	uint8_t buffer[16];
	EXPECT_EQ(peer.fTls->Read(buffer, sizeof buffer), -1);
	EXPECT_EQ(peer.fTls->LastError(), EWOULDBLOCK);
}

// A client whose stream ends without the TLS close has ended (killed, crashed): its sessions
// end at once, their reads with them. One that closed its TLS first, as a client does before it
// reconnects, may still resume: its sessions wait through the grace.
TEST_F(OldTransport, AClientGoneWithoutClosingEndsItsSessionsAtOnce)
{
	StartServer();
	for (const bool closedFirst : { false, true }) {
		SCOPED_TRACE(closedFirst ? "the TLS closed first" : "the stream ended unclosed");
		int socketNumber = HandPeer::ConnectTo(fPort);
		HandPeer peer(fSecurity, socketNumber, false);
		fAccepting = true;
		fAccepted = nullptr;
		auto pump = [&] { Turn(1); };
		std::vector<uint8_t> bytes;
		ASSERT_TRUE(peer.Read(bytes, kGreetingSize, pump));
		ASSERT_TRUE(peer.Write(Header(kFrameOpen, 1, 0), pump));
		ASSERT_TRUE(Pump([&] { return fAccepted != nullptr; }));
		CQzConn* served = fAcceptedConnection;
		char got[8];
		CommPB read;
		read.session = fAccepted;
		read.data = got;
		read.length = 8;
		ASSERT_EQ(Call(read, kCommRead), kCommPending);
		if (closedFirst) {
			delete std::exchange(peer.fTls, nullptr);
			ASSERT_TRUE(Pump([&] { return served->IsWaitingForResume(); }));
			EXPECT_GT(read.result, 0) << "kept for the client's resume";
			// The read's block is this frame's: it ends here, not with the fixture's shutdown.
			CommPB abort;
			abort.session = fAccepted;
			EXPECT_EQ(Call(abort, kCommAbort), 0);
			EXPECT_EQ(read.result, kCommAborted);
		} else {
			::shutdown(socketNumber, SHUT_WR);
			ASSERT_TRUE(Wait(read));
			EXPECT_EQ(read.result, kCommConnectionFailed);
			CommPB close;
			close.session = fAccepted;
			EXPECT_EQ(Call(close, kCommClose), 0);
		}
	}
}

TEST_F(OldTransport, KeepAliveEndsASilentPeer)
{
	SetParam("time", 1);
	StartServer();
	int socketNumber = HandPeer::ConnectTo(fPort);
	HandPeer peer(fSecurity, socketNumber, false);
	fAccepting = true;
	auto pump = [&] { Turn(2); };
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(peer.Read(bytes, kGreetingSize, pump));
	ASSERT_TRUE(peer.Write(Header(kFrameOpen, 1, 0), pump));
	for (int i = 0; i < 2000 && !fAccepted; ++i)
		pump();
	ASSERT_NE(fAccepted, nullptr);
	char got[8];
	CommPB read;
	read.session = fAccepted;
	read.data = got;
	read.length = 8;
	ASSERT_EQ(Call(read, kCommRead), kCommPending);
	// The probe: type F9 with the time-out, after more than one silent second.
	auto start = std::chrono::steady_clock::now();
	ASSERT_TRUE(peer.Read(bytes, 12, pump, 4));
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
	EXPECT_EQ(bytes, Header(kFrameProbe, 0, 1));
	// Two more silent periods end the connection and the read.
	for (int i = 0; i < 4000 && read.result > 0; ++i)
		pump();
	EXPECT_EQ(read.result, kCommConnectionFailed);
	EXPECT_NE(std::find(Events::List().begin(), Events::List().end(), 1), Events::List().end());
	auto elapsed = std::chrono::steady_clock::now() - start;
	EXPECT_GE(elapsed, std::chrono::seconds(1));
	EXPECT_LE(elapsed, std::chrono::seconds(6));
	// The finished session stays its owner's until it closes it.
	CommPB close;
	close.session = fAccepted;
	EXPECT_EQ(Call(close, kCommClose), 0);
}

TEST_F(OldTransport, AccessRulesDecideWhoConnects)
{
	struct Row {
		const char* address;
		std::vector<const char*> rules;
		bool allowed;
	} rows[] = {
		{ "192.168.1.20", { "+192.168.1.*", "-*" }, true },
		{ "10.0.0.5", { "+192.168.1.*", "-*" }, false },
		{ "10.0.0.5", { "-10.*" }, false },
		{ "192.168.9.9", { "-10.*" }, false },
		{ "192.168.5.1", { "+192.168.?.1" }, true },
		{ "192.168.15.1", { "+192.168.?.1" }, false },
		{ "1.2.3.4", { "", "x1.2.3.4", "+1.2.3.4" }, true },
		{ "1.2.3.4", {}, true },
	};
	for (const Row& row : rows) {
		SetParam("IPTa", 0, const_cast<char**>(row.rules.data()), int32_t(row.rules.size()));
		sockaddr_in client{};
		inet_pton(AF_INET, row.address, &client.sin_addr);
		EXPECT_EQ(GetCommManager()->IsAddressAllowed(client), row.allowed) << row.address << " " << row.rules.size();
	}

	// Refused over the wire: the client's open fails.
	const char* deny[] = { "-127.*" };
	SetParam("IPTa", 0, deny, 1);
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	CommPB open;
	open.address = server;
	Call(open, kCommOpen);
	ASSERT_TRUE(Wait(open));
	EXPECT_EQ(open.result, kCommConnectionFailed);
	CommPB close;
	close.session = open.session;
	EXPECT_EQ(Call(close, kCommClose), 0);
	DeleteCommAddress(server);
}

TEST_F(OldTransport, DiscoveryAnswersAndFinds)
{
	StartServer("Sa\tles");
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetCommManager()->discoveryAnswer + 64)), "Sa_les");

	CommPB browse;
	ASSERT_EQ(Call(browse, kCommBrowseOpen), 0);
	ASSERT_NE(browse.address, nullptr);
	ASSERT_EQ(Call(browse, kCommBrowseSend), 0);
	std::vector<std::string> texts;
	Pump([&] {
		CommPB read;
		read.address = browse.address;
		Call(read, kCommBrowseRead);
		if (read.length == 0)
			return false;
		const auto* entry = static_cast<const uint8_t*>(read.data);
		for (int i = 0; i < 3; ++i) {
			texts.emplace_back(reinterpret_cast<const char*>(entry + 1), entry[0]);
			entry += 1 + entry[0];
		}
		return true;
	},
		3);
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[0], "Sa_les");
	EXPECT_EQ(texts[1], std::string(GetLocalComputerName()).substr(0, 31));
	EXPECT_EQ(texts[2], "127.0.0.1");
	Call(browse, kCommBrowseClose);

	// Datagrams by hand: 95 bytes get nothing; another kind gets nothing; 96 of the kind an answer.
	int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(fPort);
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	uint8_t request[96] = {};
	std::memcpy(request + 32, "Qz Server II", 12);
	uint8_t other[96] = {};
	std::memcpy(other + 32, "Other kind", 10);
	auto answers = [&](const uint8_t* inBytes, size_t inLength) {
		::sendto(udp, inBytes, inLength, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
		Pump([] { return false; }, 0.2);
		uint8_t answer[200];
		ssize_t got = ::recv(udp, answer, sizeof answer, MSG_DONTWAIT);
		return got;
	};
	EXPECT_EQ(answers(request, 95), -1);
	EXPECT_EQ(answers(other, 96), -1);
	EXPECT_EQ(answers(request, 96), 96);
	::close(udp);

	// A name that does not resolve is found by its published name, without blocking.
	CommPB find;
	find.name = "Sa_les";
	EXPECT_EQ(Call(find, kCommAddress), kCommPending);
	fAccepting = true;
	ASSERT_TRUE(Wait(find, 4));
	EXPECT_EQ(find.result, 0);
	auto* found = static_cast<CommAddress*>(find.address);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(ntohs(found->fPort), fPort);
	EXPECT_EQ(found->fAddress, htonl(INADDR_LOOPBACK));
	DeleteCommAddress(found);
	CommPB missing;
	missing.name = "Nobody";
	EXPECT_EQ(Call(missing, kCommAddress), kCommPending);
	auto start = std::chrono::steady_clock::now();
	ASSERT_TRUE(Wait(missing, 4));
	EXPECT_EQ(missing.result, kCommAddressNotFound);
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(OldTransport, RawConnections)
{
	uint16_t altPort = FreePort();
	uint16_t securePort = FreePort();
	SetParam("altp", altPort);
	SetParam("sslp", securePort);
	CommPB listen;
	listen.tls = 1;
	ASSERT_EQ(Call(listen, kCommAltListen), 0);
	EXPECT_EQ(listen.secondaryResult, 0);

	auto acceptRaw = [&] {
		CommPB accept;
		Pump([&] { return Call(accept, kCommAltAccept) == 0; }, 3);
		return accept.session;
	};
	int peer = HandPeer::ConnectTo(altPort);
	void* raw = acceptRaw();
	ASSERT_NE(raw, nullptr);
	const char lines[] = "fourteen chars\r\nseven c\r\n";
	::send(peer, lines, sizeof lines - 1, 0);
	std::vector<char> buffer(kSockReceiveBufferSize);
	CommPB read;
	read.session = raw;
	read.data = buffer.data();
	read.length = 0;
	Call(read, kCommAltRead);
	Pump([&] {
		CommPB poll;
		Call(poll, kCommAltPoll);
		return read.result <= 0;
	});
	EXPECT_EQ(read.result, 0);
	EXPECT_EQ(std::string(buffer.data(), size_t(read.length)), "fourteen chars\r\n");
	// Already buffered: a sync read completes in the call.
	read.length = 0;
	read.value = kCommSyncValue;
	EXPECT_EQ(Call(read, kCommAltRead), 0);
	EXPECT_EQ(std::string(buffer.data(), size_t(read.length)), "seven c\r\n");

	CommPB write;
	write.session = raw;
	write.data = const_cast<char*>("pong");
	write.length = 4;
	EXPECT_EQ(Call(write, kCommAltWrite), kCommPending);
	EXPECT_EQ(Call(write, kCommAltWrite), kCommRawNotIdle);
	Pump([&] {
		CommPB poll;
		Call(poll, kCommAltPoll);
		return write.result <= 0;
	});
	char got[4];
	ASSERT_EQ(::recv(peer, got, 4, MSG_WAITALL), 4);
	EXPECT_EQ(std::string(got, 4), "pong");

	// Silence past the raw time-out ends the read and the connection.
	CommPB timeout;
	timeout.session = raw;
	timeout.code = CommCode("altT");
	timeout.value = 1;
	Call(timeout, kCommSetParam);
	read.length = 10;
	read.value = 0;
	Call(read, kCommAltRead);
	Pump([&] {
		CommPB poll;
		Call(poll, kCommAltPoll);
		return read.result <= 0;
	},
		5);
	EXPECT_EQ(read.result, kCommConnectionFailed);
	CommPB check;
	check.session = raw;
	EXPECT_EQ(Call(check, kCommAltCheck), kCommConnectionFailed);
	::close(peer);

	// A TLS client on the secure port, our own over AltConnect, the pin checked.
	CommAddress* secure = ResolveAddress(("127.0.0.1:" + std::to_string(securePort)).c_str(), 0);
	CommPB connect;
	connect.address = secure;
	connect.tls = 1;
	Call(connect, kCommAltConnect);
	void* served = nullptr;
	Pump([&] {
		CommPB accept;
		if (!served && Call(accept, kCommAltAccept) == 0)
			served = accept.session;
		CommPB poll;
		Call(poll, kCommAltPoll);
		return served && connect.result <= 0;
	});
	ASSERT_EQ(connect.result, 0);
	ASSERT_NE(served, nullptr);
	CommPB isSecure;
	isSecure.session = served;
	EXPECT_EQ(Call(isSecure, kCommAltIsSecure), 0);
	EXPECT_EQ(isSecure.value, 1);
	CommPB hello;
	hello.session = connect.session;
	hello.data = const_cast<char*>("hello");
	hello.length = 5;
	Call(hello, kCommAltWrite);
	CommPB exact;
	exact.session = served;
	exact.data = got;
	exact.length = 4;
	Call(exact, kCommAltRead);
	Pump([&] {
		CommPB poll;
		Call(poll, kCommAltPoll);
		return exact.result <= 0 && hello.result <= 0;
	});
	EXPECT_EQ(exact.result, 0);
	EXPECT_EQ(std::string(got, 4), "hell");

	// Another pin: the connect fails and the raw connection is gone.
	fSecurity.SetTrust({ std::string(64, 'b'), {}, {} });
	CommPB refused;
	refused.address = secure;
	refused.tls = 1;
	Call(refused, kCommAltConnect);
	Pump([&] {
		CommPB accept;
		Call(accept, kCommAltAccept);
		CommPB poll;
		Call(poll, kCommAltPoll);
		return refused.result <= 0;
	});
	EXPECT_EQ(refused.result, kCommConnectionFailed);
	DeleteCommAddress(secure);
}

TEST_F(OldTransport, AReconnectedClientResumesItsSessions)
{
	SetParam("reco", 1);
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	CommSession* client = OpenClient(server);
	ASSERT_NE(client, nullptr);
	CommSession* served = fAccepted;
	CQzConn* oldServerSide = fAcceptedConnection;
	char got[4];
	fAccepting = true;
	fAccepted = nullptr;
	CommPB pending;
	pending.session = client;
	pending.data = got;
	pending.length = 4;
	ASSERT_EQ(Call(pending, kCommRead), kCommPending);

	// The link breaks: the client stops hearing its server, and its socket ends in a reset.
	const int clientSocket = client->connection->socket->GetSocket();
	const linger reset{ 1, 0 };
	ASSERT_EQ(::setsockopt(clientSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
	::shutdown(clientSocket, SHUT_RD);
	ASSERT_TRUE(Wait(pending));
	EXPECT_EQ(pending.result, kCommReconnected);
	EXPECT_NE(std::find(Diagnostics().begin(), Diagnostics().end(), "AUTOMATIC_RECONNECT"), Diagnostics().end());

	// The server hands out the resumed connection's session, which merges into the old one.
	ASSERT_TRUE(Pump([&] { return fAccepted != nullptr; }));
	CommPB match;
	match.length = kCommResumeMatchLength;
	match.connection = fAcceptedConnection;
	EXPECT_EQ(Call(match, kCommAccept), 1);
	EXPECT_TRUE(oldServerSide->HasSocket());
	// The resume's own session is dropped by its taker.
	CommPB dropResume;
	dropResume.session = fAccepted;
	EXPECT_EQ(Call(dropResume, kCommClose), 0);
	EXPECT_EQ(fReconnectedIdles, 1) << "the next Idle says it once";

	// The old sessions go on over the new socket.
	CommPB read;
	read.session = served;
	read.data = got;
	read.length = 4;
	Call(read, kCommRead);
	EXPECT_EQ(WriteAll(client, "back", 4), 0);
	ASSERT_TRUE(Wait(read));
	EXPECT_EQ(read.result, 0);
	EXPECT_EQ(std::string(got, 4), "back");
	Pump([] { return false; }, 0.1);
	EXPECT_EQ(fReconnectedIdles, 1);
	DeleteCommAddress(server);
}

TEST_F(OldTransport, EntryPointTable)
{
	CommPB pb;
	EXPECT_EQ(Call(pb, 23), 0);
	EXPECT_EQ(Call(pb, 99), 0);
	EXPECT_EQ(Call(pb, kCommUnsupported), -1);
	pb.code = CommCode("alta");
	EXPECT_EQ(Call(pb, kCommGetParam), kCommUnknownParameter);
	pb.code = CommCode("zzzz");
	EXPECT_EQ(Call(pb, kCommSetParam), kCommUnknownParameter);
	// Kinds keep 31 characters.
	std::vector<uint8_t> kind = LengthPrefixed(std::string(40, 'k'));
	SetParam("tpub", 0, kind.data());
	uint8_t back[64] = {};
	CommPB get;
	get.code = CommCode("tpub");
	get.data = back;
	EXPECT_EQ(Call(get, kCommGetParam), 0);
	EXPECT_EQ(back[0], 31);
	SetParam("port", 0x10000 + 77);
	get.code = CommCode("port");
	get.data = nullptr;
	Call(get, kCommGetParam);
	EXPECT_EQ(get.value, 77);
	// A second Init keeps the manager and its parameters.
	CommPB again;
	again.security = &fSecurity;
	EXPECT_EQ(Call(again, kCommInit), 0);
	EXPECT_EQ(again.code, 0u);
	Call(get, kCommGetParam);
	EXPECT_EQ(get.value, 77);
	// "dupl" without an address resolves the name.
	CommPB address;
	address.code = CommCode("dupl");
	address.name = "10.9.8.7";
	EXPECT_EQ(Call(address, kCommAddress), 0);
	ASSERT_NE(address.address, nullptr);
	address.code = CommCode("dele");
	EXPECT_EQ(Call(address, kCommAddress), 0);
	EXPECT_EQ(address.address, nullptr);
	uint8_t text[] = { 0xE9 };
	CommPB convert;
	convert.data = text;
	convert.length = 1;
	Call(convert, kCommConvertText);
	EXPECT_EQ(text[0], 0x8E);
}

TEST_F(OldTransport, ReadTimeOutsAbortAndAnExplicitReconnection)
{
	SetParam("time", 60);
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	CommSession* client = OpenClient(server);
	ASSERT_NE(client, nullptr);
	CQzConn* connection = client->connection;
	EXPECT_EQ(connection->timeout, 60);

	// A read's own time-out holds until a read with 0 puts the connection's back.
	char got[4];
	CommPB read;
	read.session = client;
	read.data = got;
	read.length = 4;
	read.readTimeout = 5;
	EXPECT_EQ(Call(read, kCommRead), kCommPending);
	EXPECT_EQ(connection->timeout, 5);
	// Abort ends the pending read with -10052 and leaves the session usable.
	CommPB abort;
	abort.session = client;
	EXPECT_EQ(Call(abort, kCommAbort), 0);
	EXPECT_EQ(read.result, kCommAborted);
	read.readTimeout = 0;
	EXPECT_EQ(Call(read, kCommRead), kCommPending);
	EXPECT_EQ(connection->timeout, 60);

	// The peer's shorter announcement lowers the time-out; a longer one does not.
	std::memcpy(connection->header, Header(kFrameTimeout, 0, 30).data(), kFrameHeaderSize);
	EXPECT_EQ(connection->HandleHeader(), 1);
	EXPECT_EQ(connection->timeout, 30);
	std::memcpy(connection->header, Header(kFrameProbe, 0, 90).data(), kFrameHeaderSize);
	connection->HandleHeader();
	EXPECT_EQ(connection->timeout, 30);

	// Open with 666 re-establishes the connection as a pending step; the pending read ends
	// with -10066 once the resumed link is up.
	CommPB reopen;
	reopen.address = server;
	reopen.length = kCommReconnectLength;
	EXPECT_EQ(Call(reopen, kCommOpen), kCommPending);
	ASSERT_TRUE(Wait(reopen));
	EXPECT_EQ(reopen.result, 0);
	EXPECT_EQ(read.result, kCommReconnected);
	EXPECT_TRUE(connection->HasSocket());
	CommAddress* nowhere = ResolveAddress("127.0.0.2:9", 0);
	CommPB unknown;
	unknown.address = nowhere;
	unknown.length = kCommReconnectLength;
	EXPECT_EQ(Call(unknown, kCommOpen), kCommNoConnection) << "no connection to that address";
	DeleteCommAddress(nowhere);

	// A dropping server closes new connections as it accepts them.
	CommPB drop;
	drop.value = 1;
	Call(drop, kCommSetDrop);
	size_t connections = GetCommManager()->connections.size();
	int peer = HandPeer::ConnectTo(fPort);
	char byte = 0;
	ssize_t got1 = -1;
	Pump([&] {
		got1 = ::recv(peer, &byte, 1, MSG_DONTWAIT);
		return got1 == 0;
	},
		3);
	EXPECT_EQ(got1, 0) << "closed without a greeting";
	EXPECT_EQ(GetCommManager()->connections.size(), connections);
	::close(peer);
	DeleteCommAddress(server);
}

TEST_F(OldTransport, ManySessionsWritingAtOnceKeepTheirMessages)
{
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	constexpr int kCount = 16;
	std::vector<CommSession*> clients;
	std::vector<CommSession*> served;
	for (int i = 0; i < kCount; ++i) {
		clients.push_back(OpenClient(server));
		ASSERT_NE(clients.back(), nullptr);
		served.push_back(fAccepted);
	}
	// Every session queues its frame before the connection polls: they leave together, in
	// order, and each reaches its own session whole, a long one among them.
	std::vector<std::string> messages;
	messages.reserve(kCount);
	std::vector<CommPB> writes(kCount);
	for (int i = 0; i < kCount; ++i) {
		messages.push_back(i == 5 ? std::string(4000, 'L') : "message " + std::to_string(i));
		writes[size_t(i)].session = clients[size_t(i)];
		writes[size_t(i)].data = messages.back().data();
		writes[size_t(i)].length = int32_t(messages.back().size());
	}
	for (CommPB& write : writes)
		ASSERT_EQ(Call(write, kCommWrite), kCommPending);
	std::vector<std::vector<char>> got(kCount);
	std::vector<CommPB> reads(kCount);
	for (int i = 0; i < kCount; ++i) {
		got[size_t(i)].resize(messages[size_t(i)].size());
		reads[size_t(i)].session = served[size_t(i)];
		reads[size_t(i)].data = got[size_t(i)].data();
		reads[size_t(i)].length = int32_t(got[size_t(i)].size());
		Call(reads[size_t(i)], kCommRead);
	}
	ASSERT_TRUE(Pump([&] {
		for (int i = 0; i < kCount; ++i)
			if (reads[size_t(i)].result > 0 || writes[size_t(i)].result > 0)
				return false;
		return true;
	}));
	for (int i = 0; i < kCount; ++i) {
		EXPECT_EQ(writes[size_t(i)].result, 0) << i;
		EXPECT_EQ(reads[size_t(i)].result, 0) << i;
		EXPECT_EQ(std::string(got[size_t(i)].begin(), got[size_t(i)].end()), messages[size_t(i)]) << i;
	}
	DeleteCommAddress(server);
}

TEST_F(OldTransport, RawPortsAsOutsideToolsSeeThem)
{
	uint16_t altPort = FreePort();
	uint16_t securePort = FreePort();
	SetParam("altp", altPort);
	SetParam("sslp", securePort);
	CommPB listen;
	listen.tls = 1;
	ASSERT_EQ(Call(listen, kCommAltListen), 0);
	ASSERT_EQ(listen.secondaryResult, 0);
	qztest::TempFolder folder{ "qz-oldtransport-tools" };

	// Starts the tool in the background, its standard input held open a moment, and serves one
	// line: what was read, and the tool's output and exit code.
	auto exchange = [&](const std::string& inCommand, std::string& outOutput) {
		std::string out = folder.Path("out");
		std::string rc = folder.Path("rc");
		std::remove(rc.c_str());
		std::string shell = "{ (printf 'hello there\\n'; sleep 1) | timeout 10 " + inCommand + " >" + out + " 2>/dev/null; echo $? >" + rc + "; } &";
		EXPECT_EQ(std::system(shell.c_str()), 0);
		void* raw = nullptr;
		std::vector<char> buffer(kSockReceiveBufferSize);
		CommPB read;
		read.result = 1;
		Pump([&] {
			if (!raw) {
				CommPB accept;
				if (Call(accept, kCommAltAccept) == 0 && accept.session) {
					raw = accept.session;
					read.session = raw;
					read.data = buffer.data();
					read.length = 0;
					Call(read, kCommAltRead);
				}
			}
			CommPB poll;
			Call(poll, kCommAltPoll);
			return raw && read.result <= 0;
		},
			8);
		std::string line = read.result == 0 ? std::string(buffer.data(), size_t(read.length)) : std::string();
		if (raw && read.result == 0) {
			CommPB write;
			write.session = raw;
			write.data = const_cast<char*>("bye\r\n");
			write.length = 5;
			Call(write, kCommAltWrite);
			Pump([&] {
				CommPB poll;
				Call(poll, kCommAltPoll);
				return write.result <= 0;
			});
		}
		// Closed, the session ends the tool's run (s_client -quiet reads on until the peer closes).
		if (raw) {
			CommPB close;
			close.session = raw;
			Call(close, kCommAltClose);
		}
		Pump([&] { return std::filesystem::exists(rc) && std::filesystem::file_size(rc) > 0; }, 12);
		std::ifstream output(out);
		outOutput.assign(std::istreambuf_iterator<char>(output), {});
		std::ifstream code(rc);
		int exitCode = -1;
		code >> exitCode;
		return std::make_pair(line, exitCode);
	};

	std::string output;
	auto [plainLine, plainCode] = exchange("socat - TCP:127.0.0.1:" + std::to_string(altPort) + ",crlf", output);
	EXPECT_EQ(plainLine, "hello there\r\n");
	EXPECT_EQ(output, "bye\n");
	EXPECT_EQ(plainCode, 0);

	auto [secureLine, secureCode] = exchange("openssl s_client -connect 127.0.0.1:" + std::to_string(securePort) + " -CAfile " + fCertificate + " -verify_return_error -quiet -crlf", output);
	EXPECT_EQ(secureLine, "hello there\r\n");
	EXPECT_EQ(output, "bye\r\n");
	EXPECT_EQ(secureCode, 0);

	// Another authority: the tool refuses the server before it sends anything.
	std::string otherCertificate = folder.Path("other.pem");
	std::string otherKey = folder.Path("other.key");
	ASSERT_EQ(ulmo::EnsureServerIdentityFiles(otherCertificate, otherKey), ulmo::VE_OK);
	auto [refusedLine, refusedCode] = exchange("openssl s_client -connect 127.0.0.1:" + std::to_string(securePort) + " -CAfile " + otherCertificate + " -verify_return_error -quiet -crlf", output);
	EXPECT_EQ(refusedLine, "");
	EXPECT_NE(refusedCode, 0);
}

// A read aborted while its message arrives straight into its buffer: the rest goes into the
// session's own, the caller's buffer is never written again, and the next read of that length
// takes the whole message.
TEST_F(OldTransport, AnAbortedReadLeavesItsBufferAndTheMessageWhole)
{
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	ASSERT_NE(server, nullptr);
	CommSession* client = OpenClient(server);
	ASSERT_NE(client, nullptr);
	CommSession* served = fAccepted;
	ASSERT_NE(served, nullptr);

	constexpr int32_t kSize = 4 * 1024 * 1024;
	std::vector<uint8_t> big(kSize);
	for (size_t i = 0; i < big.size(); ++i)
		big[i] = uint8_t(i * 13 + 1);
	auto first = std::make_unique<std::vector<uint8_t>>(kSize, 0);
	CommPB read;
	read.session = served;
	read.data = first->data();
	read.length = kSize;
	EXPECT_EQ(Call(read, kCommRead), kCommPending);
	CommPB write;
	write.session = client;
	write.data = big.data();
	write.length = kSize;
	Call(write, kCommWrite);
	ASSERT_TRUE(Pump([&] { return served->receiveState == 1 && served->lastNode && served->lastNode->data == first->data(); }));
	CommPB abort;
	abort.session = served;
	EXPECT_EQ(Call(abort, kCommAbort), 0);
	EXPECT_EQ(read.result, kCommAborted);
	// The caller's buffer is gone; what the transport still wrote there would land in freed
	// memory.
	first.reset();
	ASSERT_TRUE(Wait(write, 20));
	EXPECT_EQ(write.result, 0);
	std::vector<uint8_t> second(kSize, 0);
	read = CommPB{};
	read.session = served;
	read.data = second.data();
	read.length = kSize;
	Call(read, kCommRead);
	ASSERT_TRUE(Wait(read, 20));
	EXPECT_EQ(read.result, 0);
	EXPECT_TRUE(second == big) << "the whole message, in order";
	DeleteCommAddress(server);
}

TEST_F(OldTransport, MessagesNobodyReadYetAreBoundedBySessionAndConnection)
{
	StartServer();
	CommAddress* server = Resolve("127.0.0.1:" + std::to_string(fPort));
	ASSERT_NE(server, nullptr);
	CommSession* clientA = OpenClient(server);
	CommSession* servedA = fAccepted;
	CommSession* clientB = OpenClient(server);
	CommSession* servedB = fAccepted;
	ASSERT_TRUE(clientA && servedA && clientB && servedB);
	ASSERT_EQ(servedA->connection, servedB->connection);
	CQzConn* served = servedA->connection;

	auto message = [](int32_t inSize, uint8_t inSeed) {
		std::vector<uint8_t> bytes(static_cast<size_t>(inSize));
		for (size_t i = 0; i < bytes.size(); ++i)
			bytes[i] = uint8_t(i * 7 + inSeed);
		return bytes;
	};
	auto read = [&](CommSession* inSession, int32_t inSize, std::vector<uint8_t>& outBytes) {
		outBytes.assign(size_t(inSize), 0);
		CommPB pb;
		pb.session = inSession;
		pb.data = outBytes.data();
		pb.length = inSize;
		Call(pb, kCommRead);
		EXPECT_TRUE(Wait(pb, 20));
		return pb.result;
	};
	auto arrived = [&](CommSession* inSession, int inCount) {
		return Pump([&] {
			int count = 0;
			for (ReceiveNode* node = inSession->firstNode; node; node = node->next)
				count += node->received == node->size ? 1 : 0;
			return count == inCount && inSession->receiveState == 0;
		}, 20);
	};
	constexpr int32_t kMiB = 1024 * 1024;
	// Nobody reads while they arrive: a session keeps 8 MiB, a connection 32 MiB, beyond
	// which a message is dropped, unless nothing else waits there.
	const auto a1 = message(6 * kMiB, 1), a2 = message(6 * kMiB, 2), a3 = message(1024, 3), b1 = message(30 * kMiB, 4);
	for (const auto* bytes : { &a1, &a2, &a3 })
		ASSERT_EQ(WriteAll(clientA, bytes->data(), int32_t(bytes->size())), 0);
	ASSERT_EQ(WriteAll(clientB, b1.data(), int32_t(b1.size())), 0);
	ASSERT_TRUE(arrived(servedA, 3));
	ASSERT_TRUE(arrived(servedB, 1));
	EXPECT_EQ(servedA->queued, 6 * kMiB + 1024);
	EXPECT_EQ(servedB->queued, 0);
	EXPECT_EQ(served->queued, 6 * kMiB + 1024);

	std::vector<uint8_t> got;
	EXPECT_EQ(read(servedA, 6 * kMiB, got), 0);
	EXPECT_TRUE(got == a1);
	EXPECT_EQ(read(servedA, 6 * kMiB, got), kCommSizeMismatch) << "dropped: the session held 6 MiB";
	EXPECT_EQ(read(servedA, 1024, got), 0);
	EXPECT_TRUE(got == a3);
	EXPECT_EQ(read(servedB, 30 * kMiB, got), kCommSizeMismatch) << "dropped: the connection held 6 MiB";
	EXPECT_EQ(served->queued, 0);

	// Alone, a message may pass the session's share.
	const auto b2 = message(12 * kMiB, 5);
	ASSERT_EQ(WriteAll(clientB, b2.data(), int32_t(b2.size())), 0);
	ASSERT_TRUE(arrived(servedB, 1));
	EXPECT_EQ(read(servedB, 12 * kMiB, got), 0);
	EXPECT_TRUE(got == b2);
	EXPECT_EQ(servedB->queued, 0);
	DeleteCommAddress(server);
}
