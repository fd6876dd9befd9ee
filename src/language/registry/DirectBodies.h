#pragma once

// Direct bodies: built-in commands, effects and all, whose bodies a compiled statement line may
// call straight on its arguments, with no argument list made for them: the line's constants
// lent, its evaluated values moved, its variables read as values, once the call site's memo
// tells that the command's syntax takes every argument as the value it holds. The body then
// runs as the generic road runs it (the line current on the frame, the errors checked after
// it only when something was raised); what it reads and does is the same.

#include "language/registry/CommandCallBlock.h"

#include <atomic>
#include <cstdint>

constexpr int32_t kDirectBodyTableSize = 2048;
extern LanguageCommandProc gDirectBodies[kDirectBodyTableSize];

// The entry serves a context only while that context runs that very body for the number. Set
// once at start-up, by the command modules, before any code runs.
void RegisterDirectBody(int32_t inNumber, LanguageCommandProc inBody);

// Whether the lines take that road (by default they do). Without it every call takes the generic
// road, which the direct one is checked against.
void SetLinesCallBodiesDirectly(bool inDirect);
extern std::atomic<bool> gLinesCallBodiesDirectly;

// Moved by whatever may change a line's verdict that its direct body serves it: a syntax
// changed or a provider installed, the command tables installed, the road switched, a debug log
// started or stopped. A line's verdict, found for one context, holds while this stays.
extern std::atomic<uint64_t> gDirectRoadsEpoch;
inline void MoveDirectRoadsEpoch()
{
	gDirectRoadsEpoch.fetch_add(1, std::memory_order_acq_rel);
}

// The body of command inNumber a line may call directly when inBody is the context's body for
// it; null otherwise.
inline LanguageCommandProc FindDirectBody(int32_t inNumber, LanguageCommandProc inBody)
{
	if (uint32_t(inNumber) >= uint32_t(kDirectBodyTableSize) || !inBody || gDirectBodies[inNumber] != inBody)
		return nullptr;
	return gLinesCallBodiesDirectly.load(std::memory_order_relaxed) ? inBody : nullptr;
}

// Whether command inNumber has a direct body at all: the line's first, cheapest look.
inline bool HasDirectBody(int32_t inNumber)
{
	return uint32_t(inNumber) < uint32_t(kDirectBodyTableSize) && gDirectBodies[inNumber] != nullptr;
}
