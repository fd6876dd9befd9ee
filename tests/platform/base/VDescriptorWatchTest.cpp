// The descriptor watch: a descriptor made ready during a watch runs the callback once; a watch
// stopped with nothing ready runs none; a descriptor already ready at the start runs it at
// once; and a watch may follow another.

#include "platform/base/VDescriptorWatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace ulmo;

namespace {

class DescriptorWatchTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(::pipe(fPipe), 0); }
	void TearDown() override
	{
		::close(fPipe[0]);
		::close(fPipe[1]);
	}
	// Waits (up to ten seconds: only a fault waits that long) until the callback ran that often.
	bool WaitForCalls(int inCalls)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		return fCalled.wait_for(lock, std::chrono::seconds(10), [&] { return fCalls >= inCalls; });
	}
	void Ready()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		++fCalls;
		fCalled.notify_all();
	}
	std::vector<pollfd> Watched() const { return { { fPipe[0], POLLIN, 0 } }; }
	void Write() { ASSERT_EQ(::write(fPipe[1], "x", 1), 1); }
	void Drain()
	{
		char byte = 0;
		ASSERT_EQ(::read(fPipe[0], &byte, 1), 1);
	}

	int fPipe[2] = { -1, -1 };
	std::mutex fMutex;
	std::condition_variable fCalled;
	int fCalls = 0;
};

} // namespace

TEST_F(DescriptorWatchTest, AReadyDescriptorRunsTheCallbackOnceAWatch)
{
	VDescriptorWatch watch([this] { Ready(); });
	// Nothing ready: the stop ends the watch, nothing ran.
	watch.Start(Watched());
	watch.Stop();
	EXPECT_EQ(watch.GetReadyCount(), 0);
	// Made ready during the watch.
	watch.Start(Watched());
	Write();
	ASSERT_TRUE(WaitForCalls(1));
	watch.Stop();
	// Still ready, but that watch is over: one call.
	EXPECT_EQ(watch.GetReadyCount(), 1);
	// Ready at the start of the next watch: called at once, still once.
	watch.Start(Watched());
	ASSERT_TRUE(WaitForCalls(2));
	watch.Stop();
	EXPECT_EQ(watch.GetReadyCount(), 2);
	Drain();
	// Stopping twice, and the end of the watcher during a watch, wait for nothing.
	watch.Start(Watched());
	watch.Stop();
	watch.Stop();
	watch.Start(Watched());
}
