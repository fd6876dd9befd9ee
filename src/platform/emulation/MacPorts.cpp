#include "platform/emulation/MacPorts.h"

#include <atomic>

namespace {

// Read at every switch between processes: no lock.
std::atomic<GrafPtr> sCurrentPort{ nullptr };

} // namespace

void GetPort(GrafPtr* outPort)
{
	if (outPort)
		*outPort = sCurrentPort.load(std::memory_order_acquire);
}

void SetPort(GrafPtr inPort) { sCurrentPort.store(inPort, std::memory_order_release); }
