#pragma once

// QuickDraw's current graphics port: the one process-wide port that drawing calls act on. A
// port is owned by whoever made it (a window, an offscreen); here it is only named. The main
// task's scheduler keeps each language process's own current port across its switches, so a
// process finds the port it set when it is resumed.

#include <atomic>

struct GrafPort;
using GrafPtr = GrafPort*;

// The current port; inline, as the scheduler reads and sets it at every switch.
extern std::atomic<GrafPtr> EmuCurrentPort;

// Null until a port is set.
inline void GetPort(GrafPtr* outPort)
{
	if (outPort)
		*outPort = EmuCurrentPort.load(std::memory_order_relaxed);
}
inline void SetPort(GrafPtr inPort) { EmuCurrentPort.store(inPort, std::memory_order_relaxed); }
