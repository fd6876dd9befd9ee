#pragma once

// Relocatable memory blocks of the Mac Toolbox emulation: a handle is the address of a
// master pointer, so a block can move when it grows while every holder of the handle
// still reaches it. A locked block never moves; growing one that cannot grow in place fails.

#include <cstdint>

using Size = int32_t;
using OSErr = int16_t;
using Ptr = char*;
using Handle = char**;

constexpr OSErr noErr = 0;
constexpr OSErr memFullErr = -108; // not enough memory
constexpr OSErr nilHandleErr = -109; // a null handle where a block was needed
constexpr OSErr memWZErr = -111; // the handle is not a live block
constexpr OSErr memLockedErr = -117; // a locked block would have to move

Handle NewHandle(Size inSize);
void DisposeHandle(Handle inHandle);
// The bytes a handle of inSize bytes takes when placed in memory of the caller's.
Size HandleRoomSize(Size inSize);
// A handle whose master pointer and block lie in inRoom (HandleRoomSize bytes, aligned for
// any object), which its owner frees after the handle is disposed: disposing leaves the room,
// a block grown past it moves out to memory of its own.
Handle NewHandleInRoom(void* inRoom, Size inSize);
Size GetHandleSize(Handle inHandle);
void SetHandleSize(Handle inHandle, Size inNewSize);
// Result of the last allocate, resize, free or duplicate call on this thread's behalf.
OSErr MemError();
// Replaces *ioHandle by a new handle holding a copy of its block.
OSErr HandToHand(Handle* ioHandle);
void HLock(Handle inHandle);
void HUnlock(Handle inHandle);
bool HIsLocked(Handle inHandle);

// Test support: the next inCount allocations or growths succeed, every later one fails
// with memFullErr until reset with -1 (the default: no limit).
void EmuSetAllocationBudget(int64_t inCount);
// Number of live blocks, for leak checks in tests: exact on a thread for its own handles (those
// placed to be counted later among them), for other threads' once they settle theirs.
int64_t EmuLiveHandleCount();

// Fault simulation for tests, in every build: counting from the call, the inNth allocation or
// growth fails with memFullErr; with inPersistent every one after it fails too. 0 disarms.
// Off, it costs allocations one relaxed atomic load.
void EmuFailNthAllocation(int64_t inNth, bool inPersistent = false);
// Whether the last armed fault made an allocation fail (still answered once disarmed).
bool EmuAllocationFaultFired();
