/*
 * Defines the storage of the current port and of the drawing flags word.
 */
#include "platform/emulation/MacPorts.h"

std::atomic<GrafPtr> EmuCurrentPort{ nullptr };

namespace {

std::atomic<uint32_t> sDrawingFlags{ 0 };

} // namespace

uint32_t EmuSetDrawingFlags(uint32_t inMask, uint32_t inValue)
{
	uint32_t flags = sDrawingFlags.load(std::memory_order_relaxed);
	// A failed exchange reloads flags, so concurrent updates of other bits survive.
	while (!sDrawingFlags.compare_exchange_weak(flags, (flags & ~inMask) | (inValue & inMask), std::memory_order_relaxed)) {
	}
	return flags;
}

uint32_t EmuGetDrawingFlags()
{
	return sDrawingFlags.load(std::memory_order_relaxed);
}
