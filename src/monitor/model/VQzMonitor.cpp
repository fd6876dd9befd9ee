#include "monitor/model/VQzMonitor.h"

#include "database/application/VQzDatabase.h"

using namespace ulmo;

namespace {

VCriticalSection& MonitorLock()
{
	static auto* sLock = new VCriticalSection;
	return *sLock;
}

VQzMonitor* sMonitor = nullptr; // holds one reference

} // namespace

VQzMonitor::VQzMonitor() = default;

VQzMonitor::~VQzMonitor() = default;

bool VQzMonitor::IsRemote() const
{
	return fDatabase && !fDatabase->IsLocal();
}

VQzMonitor* GetMonitor()
{
	StLocker<VCriticalSection> lock(MonitorLock());
	if (!sMonitor)
		sMonitor = new VQzMonitor;
	return sMonitor;
}

bool IsMonitorRunning(bool inWithState)
{
	VQzMonitor* monitor = sMonitor;
	if (!monitor)
		return false;
	return !inWithState || monitor->GetState() == VQzMonitor::kStateRunning;
}

bool ReleaseMonitor()
{
	StLocker<VCriticalSection> lock(MonitorLock());
	VQzMonitor* monitor = std::exchange(sMonitor, nullptr);
	if (!monitor)
		return true;
	if (monitor->GetDatabase()) {
		if (monitor->IsRemote()) {
			if (monitor->GetState() != VQzMonitor::kStateStopping)
				monitor->SetState(VQzMonitor::kStateStopping);
		} else {
			monitor->GetEndSignal().Trigger();
		}
	}
	monitor->Release();
	return true;
}

void DiscardMonitor()
{
	StLocker<VCriticalSection> lock(MonitorLock());
	if (VQzMonitor* monitor = std::exchange(sMonitor, nullptr))
		monitor->Release();
}

sLONG VMonitorIDCounter::Next(ESide inCurrentDatabase)
{
	if (fMode == EMode::kUndecided) {
		if (inCurrentDatabase == ESide::kNone)
			return ++fCounter;
		fMode = inCurrentDatabase == ESide::kLocal ? EMode::kUp : EMode::kDown;
		// Numbers drawn before the mode was known counted up: a client goes on below them.
		if (fMode == EMode::kDown && fCounter > 0)
			fCounter = -fCounter;
	}
	if (fMode == EMode::kDown)
		return --fCounter;
	if (inCurrentDatabase == ESide::kRemote && fCounter > 0) {
		fMode = EMode::kDown;
		fCounter = -fCounter - 1;
		return fCounter;
	}
	return ++fCounter;
}

sLONG NextMonitorObjectID()
{
	static VMonitorIDCounter sCounter;
	static std::mutex sLock;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	auto side = !database ? VMonitorIDCounter::ESide::kNone : database->IsLocal() ? VMonitorIDCounter::ESide::kLocal : VMonitorIDCounter::ESide::kRemote;
	std::lock_guard<std::mutex> lock(sLock);
	return sCounter.Next(side);
}
