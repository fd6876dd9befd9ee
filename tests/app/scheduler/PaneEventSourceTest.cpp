// The main task's event source over the window server: input injected by the server (or
// brought in by a display backend while the main task waits) comes out as routed events, and
// wakes reach the display's wait.

#include "app/scheduler/VSystemEventSource.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"
#include "../../support/QuietPaneBackend.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// A display whose wait brings one click in, and that counts its wakes.
class ClickingDisplay : public VQuietPaneBackend {
public:
	std::string_view GetName() const override { return "clicking"; }
	bool WaitForInput(sLONG inMilliseconds) override
	{
		fWaitedMilliseconds.push_back(inMilliseconds);
		VWindowMgr::Get().InjectMouseDown({ 12, 34 });
		return true;
	}
	void Wake() override { ++fWakes; }
	std::vector<sLONG> fWaitedMilliseconds;
	int fWakes = 0;
};

class PaneEventSourceTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetBackend(nullptr);
	}
};

TEST_F(PaneEventSourceTest, HeadlessInputIsQueuedAsRoutedEvents)
{
	VRefPtr<VPaneEventSource> source(new VPaneEventSource, false);
	VWindowMgr::Get().InjectKey('a');
	VSystemEvent event;
	ASSERT_TRUE(source->WaitForEvent(0, event));
	EXPECT_TRUE(event.IsKey());
	EXPECT_EQ(event.fInput.fKey, uint32_t('a'));
	EXPECT_FALSE(source->WaitForEvent(0, event));
	source = nullptr;
	// Gone: the server has no sink any more.
	VWindowMgr::Get().InjectKey('b');
}

TEST_F(PaneEventSourceTest, WithADisplayTheWaitIsTheDisplaysAndWakesReachIt)
{
	auto owned = std::make_unique<ClickingDisplay>();
	ClickingDisplay* display = owned.get();
	VWindowMgr::Get().SetBackend(std::move(owned));
	VRefPtr<VPaneEventSource> source(new VPaneEventSource, false);
	VSystemEvent event;
	ASSERT_TRUE(source->WaitForEvent(6, event)); // 6 ticks: 100 ms
	EXPECT_TRUE(event.IsMouseDown());
	EXPECT_EQ(event.fInput.fWhere, (VPoint{ 12, 34 }));
	EXPECT_EQ(display->fWaitedMilliseconds, std::vector<sLONG>{ 100 });

	// Queued events are taken before the display is asked again.
	VSystemEvent posted;
	posted.fMessage = 77;
	const int wakes = display->fWakes;
	source->PostEvent(posted);
	EXPECT_EQ(display->fWakes, wakes + 1); // a post from any thread ends the display's wait
	ASSERT_TRUE(source->WaitForEvent(6, event));
	EXPECT_EQ(event.fMessage, 77);
	EXPECT_EQ(display->fWaitedMilliseconds.size(), 1u);
	source->Wake();
	EXPECT_EQ(display->fWakes, wakes + 2);
}

} // namespace
