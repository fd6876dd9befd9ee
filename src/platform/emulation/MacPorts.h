#pragma once

// QuickDraw's current graphics port: the one process-wide port that drawing calls act on. A
// port is owned by whoever made it (a window, an offscreen); here it is only named. The main
// task's scheduler keeps each language process's own current port across its switches, so a
// process finds the port it set when it is resumed.

#include <atomic>
#include <cstdint>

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

// The picture drawing flags of the emulation, one process-wide word: bit 0x400 draws device
// pictures at 8 bits, 0x1000 at 16 (both: 24), 16 prints pictures as EPS. The bits of inMask
// take those of inValue; the previous word is answered. 0 until set.
inline constexpr uint32_t kEmuDrawPicture8Bit = 0x400;
inline constexpr uint32_t kEmuDrawPicture16Bit = 0x1000;
inline constexpr uint32_t kEmuDrawPrintEPS = 16;
uint32_t EmuSetDrawingFlags(uint32_t inMask, uint32_t inValue);
uint32_t EmuGetDrawingFlags();
// The option (EmuSetOption) that keeps PostScript pictures from erasing their area first.
inline constexpr int32_t kEmuOptionPostScriptDontErase = 157;
