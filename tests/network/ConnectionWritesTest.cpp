#include "../platform/base/TaskTestSupport.h"

#include "network/client/NetworkLayer.h"
#include "network/client/VQzConnection.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// Two connected ends over loopback, TLS on both when asked (the client pinning the server).
class EndPointPair {
public:
	explicit EndPointPair(bool inSecure)
	{
		int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof address;
		if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
			|| ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
			::close(listener);
			return;
		}
		VError connected = VTCPEndPoint::Connect("127.0.0.1", ntohs(address.sin_port), 5000, fClient);
		int accepted = connected == VE_OK ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
		::close(listener);
		if (accepted < 0)
			return;
		fServer = VTCPEndPoint::AdoptSocket(accepted);
		if (!inSecure || !fServer)
			return;
		std::string certificate = fFolder.Path("cert.pem");
		std::string key = fFolder.Path("key.pem");
		VRefPtr<VTLSServerIdentity> identity;
		if (EnsureServerIdentityFiles(certificate, key) != VE_OK || VTLSServerIdentity::Load(certificate, key, identity) != VE_OK)
			return;
		VError served = VE_OK;
		std::thread server([&] { served = fServer->PromoteToSecureWithIdentity(*identity, 5000); });
		VTLSTrust trust;
		trust.fPinSHA256 = GetCertificateFileSHA256(certificate);
		VError secured = fClient->PromoteToSecure(trust, 5000);
		server.join();
		fSecure = secured == VE_OK && served == VE_OK;
	}

	bool IsReady(bool inSecure) const { return fClient && fServer && fSecure == inSecure; }

	qztest::TempFolder fFolder;
	VRefPtr<VTCPEndPoint> fClient;
	VRefPtr<VTCPEndPoint> fServer;
	bool fSecure = false;
};

std::vector<uBYTE> Bytes(size_t inLength, uBYTE inSeed)
{
	std::vector<uBYTE> bytes(inLength);
	for (size_t i = 0; i < inLength; ++i)
		bytes[i] = uBYTE(inSeed + i * 7);
	return bytes;
}

} // namespace

// A write the end point says the socket takes at once returns without the peer reading; once
// the peer stops reading the answer turns to no, and to yes again when it has read. A closed
// end takes nothing.
TEST(TCPEndPointWrites, TheSendBufferSaysWhatItTakesAtOnce)
{
	for (bool secure : { false, true }) {
		SCOPED_TRACE(secure ? "TLS" : "plain");
		EndPointPair pair(secure);
		ASSERT_TRUE(pair.IsReady(secure));
		const std::vector<uBYTE> chunk = Bytes(16 * 1024, 3);
		EXPECT_TRUE(pair.fClient->CanWriteWithoutWaiting(chunk.size()));
		size_t written = 0;
		while (pair.fClient->CanWriteWithoutWaiting(chunk.size()) && written < 64 * 1024 * 1024) {
			// The peer reads nothing: a write that had to wait would time out.
			ASSERT_EQ(pair.fClient->WriteExactly(chunk.data(), chunk.size(), 2000), VE_OK) << "after " << written << " bytes";
			written += chunk.size();
		}
		ASSERT_LT(written, size_t(64 * 1024 * 1024)) << "the buffer never said it was full";
		EXPECT_GT(written, chunk.size());
		std::vector<uBYTE> read(written);
		ASSERT_EQ(pair.fServer->ReadExactly(read.data(), read.size(), 5000), VE_OK);
		for (size_t at = 0; at < written; at += chunk.size())
			ASSERT_EQ(std::memcmp(read.data() + at, chunk.data(), chunk.size()), 0) << "at " << at;
		for (int i = 0; i < 200 && !pair.fClient->CanWriteWithoutWaiting(chunk.size()); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_TRUE(pair.fClient->CanWriteWithoutWaiting(chunk.size()));
		pair.fClient->Close();
		EXPECT_FALSE(pair.fClient->CanWriteWithoutWaiting(1));
	}
}

// A held header and the body after it reach the peer in order, whole, whatever the body's
// size (joined to the header, or written after it when long, or handed to another thread when
// the socket cannot take it at once), and the held header leaves only once.
TEST(QzConnectionWrites, HeldOutputAndBodyArriveInOrderOnce)
{
	ASSERT_TRUE(VTask::GetCurrent()->IsCooperative());
	for (bool secure : { false, true }) {
		for (size_t size : { size_t(1), size_t(6), size_t(64 * 1024), size_t(64 * 1024 + 1), size_t(8 * 1024 * 1024) }) {
			SCOPED_TRACE(std::string(secure ? "TLS, " : "plain, ") + std::to_string(size) + " bytes");
			EndPointPair pair(secure);
			ASSERT_TRUE(pair.IsReady(secure));
			VRefPtr<VQzConnection> connection(new VQzConnection(*pair.fClient), false);
			const std::vector<uBYTE> header = Bytes(6, 100);
			const std::vector<uBYTE> body = Bytes(size, 1);
			const std::vector<uBYTE> next = Bytes(10, 50);
			std::vector<uBYTE> read(header.size() + body.size() + next.size());
			VError readError = VE_OK;
			// The peer reads after a while: the long body fills the socket before.
			std::thread peer([&] {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
				readError = pair.fServer->ReadExactly(read.data(), read.size(), 10000);
			});
			connection->HoldOutput(header.data(), header.size());
			EXPECT_EQ(connection->WriteExactly(body.data(), body.size(), 10000), VE_OK);
			EXPECT_EQ(connection->WriteExactly(next.data(), next.size(), 10000), VE_OK);
			peer.join();
			ASSERT_EQ(readError, VE_OK);
			std::vector<uBYTE> expected = header;
			expected.insert(expected.end(), body.begin(), body.end());
			expected.insert(expected.end(), next.begin(), next.end());
			EXPECT_TRUE(read == expected);
			EXPECT_FALSE(pair.fServer->HasUnreadData());
		}
	}
}

// ReadWithMessages keeps the task's messages served while it waits for the peer: a message
// posted meanwhile runs before the bytes come; bytes already there, or sent in two parts, are
// read; a VServerMessagePending ends the wait with its result and leaves the bytes unread; a
// time-out and a peer that closes end it with -10001.
TEST(QzConnectionReads, ReadWithMessagesServesTheTaskWhileItWaits)
{
	ASSERT_TRUE(VTask::GetCurrent()->IsCooperative());
	VTask* task = VTask::GetCurrent();
	enum class EPeer { kWritesLater, kWritesBefore, kWritesInTwoParts, kPendingResult, kSilent, kCloses };
	struct Case {
		EPeer fPeer;
		sLONG fTimeoutMs;
		int16_t fResult;
	};
	const Case cases[] = {
		{ EPeer::kWritesLater, 20000, 0 },
		{ EPeer::kWritesBefore, 1000, 0 },
		{ EPeer::kWritesInTwoParts, 5000, 0 },
		{ EPeer::kPendingResult, -1, -10515 },
		{ EPeer::kSilent, 150, -10001 },
		{ EPeer::kCloses, 5000, -10001 },
	};
	const std::vector<uBYTE> sent = Bytes(6, 9);
	for (bool secure : { false, true }) {
		for (const Case& test : cases) {
			SCOPED_TRACE(std::string(secure ? "TLS, case " : "plain, case ") + std::to_string(int(test.fPeer)));
			EndPointPair pair(secure);
			ASSERT_TRUE(pair.IsReady(secure));
			VRefPtr<VQzConnection> connection(new VQzConnection(*pair.fServer), false);
			std::atomic<bool> served{ false };
			std::atomic<bool> peerWrote{ false };
			if (test.fPeer == EPeer::kWritesBefore) {
				ASSERT_EQ(pair.fClient->WriteExactly(sent.data(), sent.size(), 1000), VE_OK);
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			std::thread peer([&] {
				std::this_thread::sleep_for(std::chrono::milliseconds(30));
				auto note = [&served] { served.store(true); };
				VRefPtr<VMessage> message(new VFunctionMessage<decltype(note)>(note), false);
				(void)message->PostTo(task);
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
				switch (test.fPeer) {
					case EPeer::kWritesLater:
						// Only once the task served the message while it waited.
						for (int i = 0; i < 1000 && !served.load(); ++i)
							std::this_thread::sleep_for(std::chrono::milliseconds(10));
						peerWrote.store(served.load());
						(void)pair.fClient->WriteExactly(sent.data(), sent.size(), 1000);
						break;
					case EPeer::kWritesInTwoParts:
						(void)pair.fClient->WriteExactly(sent.data(), 3, 1000);
						std::this_thread::sleep_for(std::chrono::milliseconds(50));
						(void)pair.fClient->WriteExactly(sent.data() + 3, 3, 1000);
						break;
					case EPeer::kPendingResult: {
						VRefPtr<VServerMessagePending> pending(new VServerMessagePending(*connection, -10515), false);
						(void)pending->PostTo(task);
						std::this_thread::sleep_for(std::chrono::milliseconds(50));
						(void)pair.fClient->WriteExactly(sent.data(), sent.size(), 1000);
						break;
					}
					case EPeer::kCloses:
						pair.fClient->Close();
						break;
					default:
						break;
				}
			});
			std::vector<uBYTE> read(sent.size(), 0);
			auto start = std::chrono::steady_clock::now();
			int16_t result = ReadWithMessages(connection.Get(), read.data(), read.size(), test.fTimeoutMs);
			auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
			peer.join();
			EXPECT_EQ(result, test.fResult);
			if (test.fPeer == EPeer::kWritesBefore) {
				EXPECT_TRUE(read == sent);
				continue;
			}
			EXPECT_TRUE(served.load());
			if (test.fResult == 0) {
				EXPECT_TRUE(read == sent);
			}
			if (test.fPeer == EPeer::kWritesLater) {
				EXPECT_TRUE(peerWrote.load());
			}
			if (test.fPeer == EPeer::kSilent) {
				EXPECT_GE(waited, 100); // its time-out, not at once
			}
			if (test.fPeer == EPeer::kPendingResult) {
				// The bytes that came after stay for the next read.
				EXPECT_EQ(ReadWithMessages(connection.Get(), read.data(), read.size(), 5000), 0);
				EXPECT_TRUE(read == sent);
			}
		}
	}
}

// Work queued on a connection's own thread when the connection gives up its end point never
// runs (the end point is another's then): its waiter hears it refused instead of waiting for
// good, while the work already running ends as it would.
TEST(QzConnectionBeside, WorkQueuedWhenTheConnectionEndsIsRefusedToItsWaiter)
{
	EndPointPair pair(false);
	ASSERT_TRUE(pair.IsReady(false));
	VRefPtr<VQzConnection> connection(new VQzConnection(*pair.fServer), false);
	std::atomic<bool> firstRuns{ false }, release{ false }, secondAsks{ false }, secondRan{ false };
	bool firstDone = false, secondDone = true;
	VRefPtr<VTask> first = test::StartTask(eTaskStyleFiber, [&](VTask*) {
		firstDone = connection->RunBeside([&] {
			firstRuns = true;
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
			while (!release.load() && std::chrono::steady_clock::now() < deadline)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		});
		return 0;
	});
	VRefPtr<VTask> second = test::StartTask(eTaskStyleFiber, [&](VTask*) {
		while (!firstRuns.load())
			VTask::YieldNow();
		secondAsks = true;
		secondDone = connection->RunBeside([&] { secondRan = true; });
		return 0;
	});
	// The fibers take turns: once this one sees the second ask, the second waits in its call,
	// its work queued behind the first's.
	VRefPtr<VTask> ender = test::StartTask(eTaskStyleFiber, [&](VTask*) {
		while (!secondAsks.load())
			VTask::YieldNow();
		(void)connection->Detach();
		release = true;
		return 0;
	});
	ASSERT_TRUE(ender->WaitForDeath(test::kLongWait));
	ASSERT_TRUE(first->WaitForDeath(test::kLongWait));
	ASSERT_TRUE(second->WaitForDeath(test::kLongWait)) << "the queued work's waiter still waits";
	EXPECT_TRUE(firstDone);
	EXPECT_FALSE(secondDone);
	EXPECT_FALSE(secondRan.load());
}

// A session of the older transport runs its work on a thread of its own, which ends with the
// session.
TEST(QzConnectionBeside, AnOlderTransportSessionsThreadEndsWithIt)
{
	ASSERT_TRUE(VTask::GetCurrent()->IsCooperative());
	const auto threads = [] {
		size_t count = 0;
		for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
			++count;
		return count;
	};
	const size_t before = threads();
	{
		VRefPtr<VQzConnection> session(new VQzConnection(nullptr, VUUID(false), "127.0.0.1"), false);
		bool ran = false;
		EXPECT_TRUE(session->RunBeside([&] { ran = true; }));
		EXPECT_TRUE(ran);
		EXPECT_EQ(threads(), before + 1);
	}
	for (int i = 0; i < 200 && threads() != before; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(threads(), before);
}
