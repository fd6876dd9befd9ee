// The FastCGI client against a scripted peer on a loopback port: the peer records the request's
// bytes and answers with the records a case gives, so both what is sent and how an answer is
// read are checked byte for byte.

#include "platform/base/VErrorContext.h"
#include "web/php/VFastCGI.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Builds one FastCGI record: version, type, request id, content length, padding length and a
// reserved byte, with the two-byte numbers high byte first. Record(6, 7, "hel", 5) gives 1 6 0 7 0
// 3 5 0, then "hel" and five padding bytes. The content must stay below 65536 bytes to fit its
// length field.
std::string Record(uint8_t inType, uint16_t inID, const std::string& inContent, uint8_t inPadding = 0, uint8_t inVersion = 1)
{
	std::string bytes = { char(inVersion), char(inType), char(inID >> 8), char(inID & 0xFF), char(inContent.size() >> 8), char(inContent.size() & 0xFF), char(inPadding), 0 };
	// The padding is made of letters, so a reader that takes it for content shows it in the
	// output.
	return bytes + inContent + std::string(inPadding, 'P');
}

// Type 3 ends a request. Its content is eight bytes: the application status in four, high byte
// first, then a protocol status of 0 for a completed request and three reserved bytes.
std::string EndRequest(uint16_t inID, uint32_t inAppStatus = 0) { return Record(3, inID, std::string{ char(inAppStatus >> 24), char(inAppStatus >> 16), char(inAppStatus >> 8), char(inAppStatus), 0, 0, 0, 0 }); }

struct ParsedRecord {
	uint8_t fType;
	uint16_t fID;
	std::string fContent;
};

// Splits bytes into records; stops at a short one.
std::vector<ParsedRecord> Records(const std::string& inBytes)
{
	std::vector<ParsedRecord> records;
	size_t at = 0;
	// The offset moves on only past records that were found whole, so it cannot pass the end and
	// the unsigned subtraction cannot wrap.
	while (inBytes.size() - at >= 8) {
		// Without the casts a byte from 0x80 up could be read as negative where char is signed and
		// spoil the length.
		size_t length = (uint8_t(inBytes[at + 4]) << 8) | uint8_t(inBytes[at + 5]);
		size_t padding = uint8_t(inBytes[at + 6]);
		// An incomplete record at the end is left out, which lets the peer call this again and
		// again on a request that is still arriving.
		if (inBytes.size() - at - 8 < length + padding)
			break;
		records.push_back({ uint8_t(inBytes[at + 1]), uint16_t((uint8_t(inBytes[at + 2]) << 8) | uint8_t(inBytes[at + 3])), inBytes.substr(at + 8, length) });
		at += 8 + length + padding;
	}
	return records;
}

// Accepts one connection, reads until the request's last record (the empty STDIN, or the
// GET_VALUES record) or a pause, then writes the answer and keeps the connection.
class ScriptedPeer {
public:
	explicit ScriptedPeer(std::string inAnswer, bool inCloseAfter = false)
		: fAnswer(std::move(inAnswer))
		, fCloseAfter(inCloseAfter)
	{
		// The socket listens before the constructor returns, so a client may connect at once, even
		// if the thread has not yet come to accept.
		fListener = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
		::listen(fListener, 4);
		socklen_t length = sizeof(address);
		::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
		fPort = ntohs(address.sin_port);
		// Started in the body and not among the initializers: the thread uses members declared
		// after fThread, and these must exist by then.
		fThread = std::thread([this] { Serve(); });
	}
	~ScriptedPeer()
	{
		// The flag has to be set before the join, since it is what ends the thread's loops. The
		// listener is closed after the join because the thread still polls it until then.
		fStop = true;
		fThread.join();
		::close(fListener);
	}

	uint16_t Port() const { return fPort; }
	// What the peer received (read once the exchange is over).
	const std::string& Received() const { return fReceived; }
	int Connections() const { return fConnections.load(); }

private:
	// Type 5 is STDIN, which an empty record closes; type 9 is GET_VALUES, a query that has no
	// streams.
	static bool IsComplete(const std::string& inBytes)
	{
		for (const ParsedRecord& record : Records(inBytes))
			if ((record.fType == 5 && record.fContent.empty()) || record.fType == 9)
				return true;
		return false;
	}

	void Serve()
	{
		// A peer that closes after its answer takes the next connection the same way.
		for (;;) {
			pollfd listening = { fListener, POLLIN, 0 };
			// The wait is cut into steps of 50 ms so that a peer nobody connects to still notices
			// the stop flag.
			while (!fStop && ::poll(&listening, 1, 50) <= 0) {
			}
			if (fStop)
				return;
			int connection = ::accept(fListener, nullptr, nullptr);
			++fConnections;
			std::string request;
			char buffer[65536];
			while (!fStop && !IsComplete(request)) {
				pollfd fd = { connection, POLLIN, 0 };
				if (::poll(&fd, 1, 50) <= 0)
					continue;
				ssize_t count = ::read(connection, buffer, sizeof(buffer));
				// The client has closed or the read failed; what came so far is kept, but an
				// incomplete request gets no answer.
				if (count <= 0)
					break;
				request.append(buffer, size_t(count));
			}
			// Stored before the answer is written, so a client that has read the answer finds the
			// request here. The string has no lock of its own, and requests of several connections
			// are appended to one another.
			fReceived += request;
			if (!fStop && IsComplete(request))
				(void)::write(connection, fAnswer.data(), fAnswer.size());
			// Holding the connection open in silence is what lets a client run into its read
			// timeout; a close would end its wait at once with another error.
			if (!fCloseAfter)
				while (!fStop)
					::poll(nullptr, 0, 20);
			::close(connection);
			// A peer that keeps its connection serves just this one; a closing peer goes back to
			// accept the next.
			if (!fCloseAfter)
				return;
		}
	}

	std::string fAnswer;
	bool fCloseAfter;
	int fListener = -1;
	uint16_t fPort = 0;
	std::thread fThread;
	std::atomic<bool> fStop{ false };
	// Atomic because the test reads it while the thread may still be running.
	std::atomic<int> fConnections{ 0 };
	std::string fReceived;
};

// The status starts at -1, so a value the client did not fill in differs from a status of 0.
struct Exchanged {
	ulmo::VError fError = 0;
	std::string fStdout;
	std::string fStderr;
	ulmo::sLONG fAppStatus = -1;
};

// inSetup fills the request once it has begun.
Exchanged Exchange(VFastCGI& ioClient, ScriptedPeer& ioPeer, const std::function<void(VFastCGI&)>& inSetup = {}, uint16_t inID = 7)
{
	// Gathers the errors raised during the exchange, as some cases provoke them on purpose.
	ulmo::StErrorContextInstaller errors(false);
	ioClient.SetAddress("127.0.0.1");
	ioClient.SetPort(ioPeer.Port());
	ioClient.SetConnectTimeout(2000);
	// An answer that lacks its end costs a test this long, so the value is kept short.
	ioClient.SetReadTimeout(1500);
	// Extra parameters belong to one request and have to be set after this call, which is why
	// inSetup runs below it. Those given to SetParam before Exchange are still sent.
	ioClient.BeginRequest(inID, VFastCGI::kRoleResponder);
	if (inSetup)
		inSetup(ioClient);
	Exchanged result;
	result.fError = ioClient.SendRequest(&result.fStdout, &result.fStderr, &result.fAppStatus, nullptr);
	return result;
}

// The last 16 bytes of this STDOUT content look like an END_REQUEST record ending the data.
std::string EndLikeContent() { return "text" + EndRequest(7).substr(0, 8) + std::string(8, '\0'); }

TEST(VFastCGITest, ReadsAnswersRecordByRecord)
{
	struct Case {
		const char* fName;
		std::string fAnswer;
		ulmo::VError fError;
		std::string fStdout;
		std::string fStderr;
	};
	// An empty STDOUT record between two others does not end the answer. The END_REQUEST
	// look-alike shows that the end is found by record lengths and not by the last bytes read,
	// since "!" still follows. Records with id 6 are skipped together with their end, because the
	// request has id 7. A wrong version or type stops the reading with no output, while output
	// received before a close is handed over along with the error.
	const Case cases[] = {
		{ "padded STDOUT in several records", Record(6, 7, "hel", 5) + Record(6, 7, "") + Record(6, 7, "lo", 6) + Record(7, 7, "warn", 4) + EndRequest(7, 9), 0, "hello", "warn" },
		{ "output ending like an END_REQUEST", Record(6, 7, EndLikeContent()) + Record(6, 7, "!") + EndRequest(7), 0, EndLikeContent() + "!", "" },
		{ "records of an earlier request", Record(6, 6, "stale") + EndRequest(6) + Record(6, 7, "fresh") + EndRequest(7), 0, "fresh", "" },
		{ "version 0", Record(6, 7, "x", 0, 0) + EndRequest(7), kFastCGIBadVersion, "", "" },
		{ "type 11", Record(11, 7, "x") + EndRequest(7), kFastCGIBadRecordType, "", "" },
		{ "no END_REQUEST before the peer closes", Record(6, 7, "part"), kFastCGIBadAnswer, "part", "" },
	};
	for (const Case& c : cases) {
		// The peer closes just for the case that expects a bad answer; if it held the connection,
		// the same records would end in a timeout.
		ScriptedPeer peer(c.fAnswer, c.fError == kFastCGIBadAnswer);
		VFastCGI client;
		Exchanged result = Exchange(client, peer);
		EXPECT_EQ(result.fError, c.fError) << c.fName;
		EXPECT_EQ(result.fStdout, c.fStdout) << c.fName;
		EXPECT_EQ(result.fStderr, c.fStderr) << c.fName;
		// The first case alone ends with a status other than 0.
		if (c.fError == 0 && c.fStderr == "warn") {
			EXPECT_EQ(result.fAppStatus, 9) << c.fName;
		}
	}
}

// The client keeps its connection after the first exchange, but the peer has closed it. The second
// request must go out over a new connection without an error reaching the caller, hence two
// connections counted.
TEST(VFastCGITest, KeptConnectionClosedByTheServerIsOpenedAgain)
{
	ScriptedPeer peer(Record(6, 7, "ok") + EndRequest(7), true);
	VFastCGI client;
	EXPECT_EQ(Exchange(client, peer).fStdout, "ok");
	Exchanged second = Exchange(client, peer);
	EXPECT_EQ(second.fError, 0);
	EXPECT_EQ(second.fStdout, "ok");
	EXPECT_EQ(peer.Connections(), 2);
}

// The peer holds the connection open without sending END_REQUEST, so the read timeout ends the
// wait, and the part already received is still returned.
TEST(VFastCGITest, AnswerWithoutItsEndTimesOut)
{
	ScriptedPeer peer(Record(6, 7, "part"));
	VFastCGI client;
	Exchanged result = Exchange(client, peer);
	EXPECT_EQ(result.fError, kFastCGITimeout);
	EXPECT_EQ(result.fStdout, "part");
}

TEST(VFastCGITest, WritesParametersAndStreamsAsRecords)
{
	ScriptedPeer peer(EndRequest(7));
	VFastCGI client;
	// 127 is the longest length that fits in one byte; 128 is the first to need the four-byte
	// form.
	client.SetParam("SHORT", std::string(127, 's'));
	client.SetParam("LONG", std::string(128, 'l'));
	ASSERT_EQ(Exchange(client, peer, [](VFastCGI& ioRequest) {
		ioRequest.SetExtraParam("SERVER_NAME", "example");
		ioRequest.SetStdinData("in", 2);
		ioRequest.AppendStdinData("put", 3);
		ioRequest.AppendData("data", 4);
	}).fError, 0);
	std::vector<ParsedRecord> records = Records(peer.Received());
	// BEGIN_REQUEST, PARAMS, and two records each for STDIN and DATA.
	ASSERT_EQ(records.size(), 6u);
	EXPECT_EQ(records[0].fType, 1);
	// The role in two bytes, 1 for a responder, then the flag 1 that asks the server to keep the
	// connection, then five reserved bytes. The braces build the string byte by byte, so its zeros
	// do not end it.
	EXPECT_EQ(records[0].fContent, std::string({ 0, 1, 1, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(records[1].fType, 4);
	const std::string& params = records[1].fContent;
	EXPECT_NE(params.find(std::string{ 5, 127 } + "SHORT" + std::string(127, 's')), std::string::npos);
	// The name's length 4 takes one byte. The value's length takes four with the top bit of the
	// first set: 128 becomes 80 00 00 80 in hexadecimal.
	EXPECT_NE(params.find(std::string{ 4, char(0x80), 0, 0, char(128) } + "LONG" + std::string(128, 'l')), std::string::npos);
	EXPECT_NE(params.find(std::string{ 11, 7 } + "SERVER_NAMEexample"), std::string::npos);
	// An extra parameter replaces the default of the same name; sending both would leave the
	// choice to the server.
	EXPECT_EQ(params.find("SERVER_NAMElocalhost"), std::string::npos);
	// One record per stream, each closed by an empty one.
	EXPECT_EQ(records[2].fType, 5);
	EXPECT_EQ(records[2].fContent, "input");
	EXPECT_EQ(records[3].fType, 5);
	EXPECT_TRUE(records[3].fContent.empty());
	EXPECT_EQ(records[4].fType, 8);
	EXPECT_EQ(records[4].fContent, "data");
	EXPECT_EQ(records[5].fType, 8);
	EXPECT_TRUE(records[5].fContent.empty());
	for (const ParsedRecord& record : records)
		EXPECT_EQ(record.fID, 7);
}

TEST(VFastCGITest, RequestWithoutParametersStillHasItsRecords)
{
	ScriptedPeer peer(EndRequest(7));
	VFastCGI client;
	ASSERT_EQ(Exchange(client, peer, [](VFastCGI& ioRequest) {
		// The loop runs over a copy of the map, because removing entries from the map being walked
		// would invalidate the iteration.
		for (const auto& [name, value] : VFastCGI::ParamMap(ioRequest.GetParams()))
			ioRequest.RemoveParam(name);
	}).fError, 0);
	std::vector<ParsedRecord> records = Records(peer.Received());
	// The PARAMS and STDIN records are sent even when empty, and without data there is no DATA
	// record.
	ASSERT_EQ(records.size(), 3u);
	EXPECT_EQ(records[1].fType, 4);
	EXPECT_TRUE(records[1].fContent.empty());
	EXPECT_EQ(records[2].fType, 5);
	EXPECT_TRUE(records[2].fContent.empty());
}

TEST(VFastCGITest, DefaultParameterComesBackAfterAnExtraOne)
{
	ScriptedPeer first(EndRequest(7));
	VFastCGI client;
	ASSERT_EQ(Exchange(client, first, [](VFastCGI& ioRequest) { ioRequest.SetExtraParam("SERVER_NAME", "example"); }).fError, 0);
	EXPECT_NE(Records(first.Received())[1].fContent.find("SERVER_NAMEexample"), std::string::npos);
	// The first peer still holds the connection open, so the client has to drop it before it can
	// reach the second peer on another port.
	client.Disconnect();
	ScriptedPeer second(EndRequest(7));
	ASSERT_EQ(Exchange(client, second).fError, 0);
	std::vector<ParsedRecord> records = Records(second.Received());
	ASSERT_GE(records.size(), 2u);
	EXPECT_NE(records[1].fContent.find("SERVER_NAMElocalhost"), std::string::npos);
}

// A record's content length has 16 bits, so the 65536 bytes of this value alone exceed it. The
// size must be checked before the BEGIN_REQUEST record goes out, or the peer would be left with
// half a request.
TEST(VFastCGITest, RequestAbove65535BytesIsRefusedBeforeAnyByteIsSent)
{
	ScriptedPeer peer(EndRequest(7));
	VFastCGI client;
	client.SetParam("BIG", std::string(65536, 'b'));
	Exchanged result = Exchange(client, peer);
	EXPECT_EQ(result.fError, kFastCGIRequestTooLarge);
	EXPECT_TRUE(peer.Received().empty());
}

TEST(VFastCGITest, RefusedConnectionGivesNoConnection)
{
	int probe = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
	::close(probe); // nobody listens there now
	VFastCGI client;
	client.SetAddress("127.0.0.1");
	client.SetPort(ntohs(address.sin_port));
	ulmo::StErrorContextInstaller errors(false);
	client.BeginRequest(1, VFastCGI::kRoleResponder);
	// The outputs may be null when the caller wants none of them. The failure is both returned and
	// raised in the error context.
	EXPECT_EQ(client.SendRequest(nullptr, nullptr, nullptr, nullptr), kFastCGINoConnection);
	EXPECT_EQ(errors.GetLastError(), kFastCGINoConnection);
}

// Encodes a name and a value as FastCGI does: both lengths first, then both texts. A length of 5
// is one byte, and 1024 becomes 80 00 04 00 in hexadecimal.
std::string Pair(const std::string& inName, const std::string& inValue)
{
	auto length = [](size_t inLength) { return inLength < 128 ? std::string(1, char(inLength)) : std::string{ char(0x80 | (inLength >> 24)), char(inLength >> 16), char(inLength >> 8), char(inLength) }; };
	return length(inName.size()) + length(inValue.size()) + inName + inValue;
}

TEST(VFastCGITest, ManagementQueryReadsValuesAndRefusesOversizedOnes)
{
	struct Case {
		const char* fName;
		std::string fValue;
		ulmo::VError fError;
	};
	// 1024 bytes is the longest value accepted; one byte more turns the whole answer into a bad
	// one.
	const Case cases[] = {
		{ "a plain value", "5", 0 },
		{ "a value of 1024 bytes", std::string(1024, 'v'), 0 },
		{ "a value of 1025 bytes", std::string(1025, 'v'), kFastCGIBadAnswer },
	};
	for (const Case& c : cases) {
		// Type 10 answers a GET_VALUES query, and management records carry the request id 0.
		ScriptedPeer peer(Record(10, 0, Pair("FCGI_MAX_CONNS", c.fValue)));
		VFastCGI client;
		client.SetAddress("127.0.0.1");
		client.SetPort(peer.Port());
		client.SetReadTimeout(1500);
		std::vector<std::string> names, values;
		ulmo::StErrorContextInstaller errors(false);
		EXPECT_EQ(client.GetValues({ "FCGI_MAX_CONNS" }, names, values), c.fError) << c.fName;
		if (c.fError == 0) {
			EXPECT_EQ(names, std::vector<std::string>{ "FCGI_MAX_CONNS" }) << c.fName;
			EXPECT_EQ(values, std::vector<std::string>{ c.fValue }) << c.fName;
		}
		std::vector<ParsedRecord> sent = Records(peer.Received());
		ASSERT_EQ(sent.size(), 1u) << c.fName;
		EXPECT_EQ(sent[0].fType, 9) << c.fName;
		// A query lists the wanted names with empty values.
		EXPECT_EQ(sent[0].fContent, Pair("FCGI_MAX_CONNS", "")) << c.fName;
	}
}

// The client has no address set here, so success shows that no connection was needed. The old
// contents of both lists must be gone even though nothing was asked.
TEST(VFastCGITest, ManagementQueryWithoutNamesSendsNothing)
{
	VFastCGI client;
	std::vector<std::string> names{ "left" }, values{ "over" };
	EXPECT_EQ(client.GetValues({}, names, values), 0);
	EXPECT_TRUE(names.empty());
	EXPECT_TRUE(values.empty());
}

} // namespace
