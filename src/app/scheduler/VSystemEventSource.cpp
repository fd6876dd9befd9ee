/*
 * Queues events from any thread for one waiting task. The base class keeps the queue, a wake flag
 * and two counters under one mutex. The derived class is the window server's event sink and lays
 * two more sources over that queue: the web engine's pending work and, with a display backend, the
 * display's own input wait.
 */
#include "app/scheduler/VSystemEventSource.h"

#include "platform/javascript/IWebKitView.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace ulmo;

void VHeadlessEventSource::PostEvent(const VSystemEvent& inEvent)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fEvents.push_back(inEvent);
	}
	fCondition.notify_all();
}

void VHeadlessEventSource::Wake()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fWoken = true;
	}
	fCondition.notify_all();
}

bool VHeadlessEventSource::WaitForEvent(double inTicks, VSystemEvent& outEvent)
{
	std::unique_lock<std::mutex> lock(fMutex);
	auto ready = [this] { return fWoken || !fEvents.empty(); };
	// A zero wait or a condition already met skips the sleep, so fWaits counts real sleeps only.
	if (!ready() && inTicks > 0) {
		++fWaits;
		fCondition.wait_for(lock, std::chrono::duration<double>(inTicks / 60.0), ready);
	}
	// An event goes before a wake: fWoken stays set, and the next wait that finds the queue empty
	// returns false at once. Several wakes before that count as one.
	if (!fEvents.empty()) {
		outEvent = fEvents.front();
		fEvents.pop_front();
		return true;
	}
	if (fWoken) {
		fWoken = false;
		++fWakes;
	}
	return false;
}

sLONG VHeadlessEventSource::GetWaitCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fWaits;
}

sLONG VHeadlessEventSource::GetWakeCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fWakes;
}

VPaneEventSource::VPaneEventSource()
	: fWebKitWait([this] { Wake(); })
{
	VWindowMgr::Get().SetEventSink(this);
}

VPaneEventSource::~VPaneEventSource()
{
	VWindowMgr::Get().SetEventSink(nullptr);
}

void VPaneEventSource::PostEvent(const VSystemEvent& inEvent)
{
	VHeadlessEventSource::PostEvent(inEvent);
	VWindowMgr::Get().Wake();
}

bool VPaneEventSource::WaitForEvent(double inTicks, VSystemEvent& outEvent)
{
	// The web engine's events run here, in the main task: what is pending now, then what its
	// descriptors or its next time-out bring while the wait lasts.
	int32_t timeoutMs = -1;
	const bool watching = PumpWebKit() && fWebKitWait.Begin(timeoutMs);
	// The engine's time-out can only shorten the wait: 50 ms gives 3 ticks. A negative one sets no
	// limit.
	if (watching && timeoutMs >= 0)
		inTicks = std::min(inTicks, double(timeoutMs) * 60 / 1000);
	const bool got = WaitForWindowServer(inTicks, outEvent);
	if (watching)
		fWebKitWait.End();
	return got;
}

bool VPaneEventSource::WaitForWindowServer(double inTicks, VSystemEvent& outEvent)
{
	VWindowMgr& server = VWindowMgr::Get();
	if (server.GetBackend().GetName() == "headless")
		return VHeadlessEventSource::WaitForEvent(inTicks, outEvent);
	// What is already queued is taken before the display is asked to sleep.
	if (VHeadlessEventSource::WaitForEvent(0, outEvent))
		return true;
	// The display's input comes back through PostPaneEvent into the queue.
	server.WaitForInput(inTicks > 0 ? sLONG(std::ceil(inTicks * 1000 / 60)) : 0);
	return VHeadlessEventSource::WaitForEvent(0, outEvent);
}

void VPaneEventSource::Wake()
{
	// The flag is set before the display's wait is ended, so the look that follows finds it.
	VHeadlessEventSource::Wake();
	VWindowMgr::Get().Wake();
}
