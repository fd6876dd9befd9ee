#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VServer.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "platform/wire/net/VWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace ulmo;

// Past its maximum the pool does not start threads: the jobs wait their turn; with one thread
// they run in the order they were posted.
TEST(WireWorkerPool, ThreadsCappedJobsWait)
{
	for (size_t threads : { size_t(1), size_t(2), size_t(4) }) {
		std::mutex mutex;
		std::condition_variable released;
		bool open = false;
		std::vector<int> order;
		{
			VWorkerPool pool(threads);
			for (int i = 0; i < 6; ++i)
				ASSERT_TRUE(pool.Post([&, i] {
					std::unique_lock<std::mutex> lock(mutex);
					released.wait(lock, [&] { return open; });
					order.push_back(i);
				}));
			EXPECT_EQ(pool.GetThreadCount(), threads);
			EXPECT_GE(pool.GetWaitingCount(), 6 - threads);
			{
				std::lock_guard<std::mutex> lock(mutex);
				open = true;
			}
			released.notify_all();
		}
		ASSERT_EQ(order.size(), 6u) << "the pool's end runs what was posted";
		if (threads == 1) {
			EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
		}
	}
}

namespace {

// Serves its connection in Handle: each byte back until the peer goes.
class VEchoHandler : public VConnectionHandler {
public:
	VError SetEndPoint(VTCPEndPoint* inEndPoint) override
	{
		fEndPoint = VRefPtr<VTCPEndPoint>(inEndPoint);
		return inEndPoint ? VE_OK : VE_SRVR_INVALID_PARAMETER;
	}
	VError Handle(VError& outError) override
	{
		outError = VE_OK;
		char byte = 0;
		while (fEndPoint->ReadExactly(&byte, 1, 0) == VE_OK && fEndPoint->WriteExactly(&byte, 1, 5000) == VE_OK)
			;
		return Close();
	}
	OsType GetKind() const override { return MakeOsType("echo"); }
	VError Close() override
	{
		fEndPoint->Close();
		return VE_OK;
	}

private:
	VRefPtr<VTCPEndPoint> fEndPoint;
};

class VEchoSession : public VTCPConnectionHandlerFactory {
public:
	VConnectionHandler* CreateConnectionHandler(VError& outError) override
	{
		outError = VE_OK;
		return new VEchoHandler;
	}
	OsType GetKind() const override { return MakeOsType("echf"); }
	VError AddPort(sLONG) override { return VE_OK; }
	VError GetPorts(std::vector<sLONG>&) const override { return VE_OK; }
};

class VOnlyLoopBackOne : public IAcceptFilter {
public:
	bool IsPeerAllowed(const std::string& inPeerIP) override { return inPeerIP == "127.0.0.1"; }
};

} // namespace

// The server counts what it serves, refuses at accept what its filter refuses, and its stop
// ends the sessions still served.
TEST(WireServer, SessionsCountedAndEndedAtStop)
{
	VEchoSession echo;
	VOnlyLoopBackOne filter;
	VServer server(echo, &filter, 8);
	// One thread a session: a job posted after the three waits for the thread of the one that
	// ends, past its session's removal.
	auto pool = std::make_shared<VWorkerPool>(3);
	ASSERT_EQ(server.Start("127.0.0.1", 0, pool), VE_OK);
	ASSERT_NE(server.GetPort(), 0);
	std::vector<VRefPtr<VTCPEndPoint>> clients(3);
	for (auto& client : clients) {
		ASSERT_EQ(VTCPEndPoint::Connect("127.0.0.1", server.GetPort(), 5000, client), VE_OK);
		char sent = 'x';
		char back = 0;
		ASSERT_EQ(client->WriteExactly(&sent, 1, 5000), VE_OK);
		ASSERT_EQ(client->ReadExactly(&back, 1, 5000), VE_OK);
		EXPECT_EQ(back, 'x');
		EXPECT_EQ(client->GetPeerPort(), server.GetPort());
		EXPECT_NE(client->GetLocalPort(), 0);
	}
	EXPECT_EQ(server.GetSessions().GetCount(), 3u);
	EXPECT_EQ(server.GetListener().GetRefusedCount(), 0);
	clients[0]->Close();
	auto counted = std::make_shared<std::promise<size_t>>();
	std::future<size_t> count = counted->get_future();
	ASSERT_TRUE(server.Post([counted, &server] { counted->set_value(server.GetSessions().GetCount()); }));
	ASSERT_EQ(count.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the closed one's thread never came free";
	EXPECT_EQ(count.get(), 2u) << "the closed one's session ended";

	server.Stop();
	EXPECT_FALSE(server.IsListening());
	EXPECT_EQ(server.GetSessions().GetCount(), 0u);
	char byte = 0;
	EXPECT_EQ(clients[1]->ReadExactly(&byte, 1, 5000), VE_SRVR_CONNECTION_BROKEN) << "ended by the stop";
}

namespace {

// Hands its connection to a thread of its own, which reads until the connection breaks and
// ends the session there, a little later, as a server's queue of connections does.
class VHandOnSession : public VTCPConnectionHandlerFactory {
public:
	class Handler : public VConnectionHandler {
	public:
		explicit Handler(VHandOnSession& inOwner) : fOwner(inOwner) {}
		VError SetEndPoint(VTCPEndPoint* inEndPoint) override
		{
			fEndPoint = VRefPtr<VTCPEndPoint>(inEndPoint);
			return inEndPoint ? VE_OK : VE_SRVR_INVALID_PARAMETER;
		}
		VError Handle(VError& outError) override
		{
			outError = VE_OK;
			fOwner.HandOn(fEndPoint);
			return VE_OK;
		}
		OsType GetKind() const override { return MakeOsType("hand"); }
		VError Close() override { return VE_OK; }

	private:
		VHandOnSession& fOwner;
		VRefPtr<VTCPEndPoint> fEndPoint;
	};

	~VHandOnSession() override
	{
		for (std::thread& thread : fThreads)
			thread.join();
	}
	VConnectionHandler* CreateConnectionHandler(VError& outError) override
	{
		outError = VE_OK;
		return new Handler(*this);
	}
	OsType GetKind() const override { return MakeOsType("hanf"); }
	VError AddPort(sLONG) override { return VE_OK; }
	VError GetPorts(std::vector<sLONG>&) const override { return VE_OK; }

	void HandOn(VRefPtr<VTCPEndPoint> inEndPoint)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fThreads.emplace_back([this, endPoint = std::move(inEndPoint)] {
			char byte = 0;
			while (endPoint->ReadExactly(&byte, 1, 0) == VE_OK)
				;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			fEnded.fetch_add(1);
			fServer->EndSession(*endPoint);
		});
	}

	VServer* fServer = nullptr;
	std::atomic<int> fEnded{ 0 };

private:
	std::mutex fMutex;
	std::vector<std::thread> fThreads;
};

} // namespace

// The stop waits for the connections handed on to end where they went: none calls back into
// a server whose Stop returned (or that is gone).
TEST(WireServer, StopWaitsForConnectionsHandedOn)
{
	VHandOnSession handOn;
	VServer server(handOn, nullptr, 4);
	handOn.fServer = &server;
	ASSERT_EQ(server.Start("127.0.0.1", 0), VE_OK);
	std::vector<VRefPtr<VTCPEndPoint>> clients(2);
	for (auto& client : clients)
		ASSERT_EQ(VTCPEndPoint::Connect("127.0.0.1", server.GetPort(), 5000, client), VE_OK);
	for (int waited = 0; server.GetSessions().GetCount() < clients.size() && waited < 500; ++waited)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_EQ(server.GetSessions().GetCount(), clients.size());

	server.Stop();
	EXPECT_EQ(handOn.fEnded.load(), 2) << "Stop returned before the sessions handed on ended";
	EXPECT_EQ(server.GetSessions().GetCount(), 0u);
}
