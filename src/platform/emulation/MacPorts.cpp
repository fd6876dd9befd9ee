#include "platform/emulation/MacPorts.h"

std::atomic<GrafPtr> EmuCurrentPort{ nullptr };
