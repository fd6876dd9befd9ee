#pragma once

// Runs a plug-in's entry so that a fault of the plug-in's own code (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL with the instruction in its library) returns to the call instead of ending the
// process. Faults elsewhere (in runtime code the plug-in called back) go to the handler that
// was there before. Not contained: memory the plug-in corrupted, its own threads, endless loops.

#include "plugins/entry/QzPluginAPI.h"

#include <cstdint>

struct PluginCodeRange {
	uintptr_t fStart = 0;
	uintptr_t fEnd = 0;
	bool Contains(uintptr_t inAddress) const { return inAddress >= fStart && inAddress < fEnd; }
};

// The loaded segments of the library the address lies in; empty when none.
PluginCodeRange FindLibraryCodeRange(const void* inAddressInLibrary);

// Calls the entry; answers 0, or the signal that stopped the plug-in's code.
int GuardedPluginCall(QzPluginEntryProc inEntry, const PluginCodeRange& inRange, int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult);
