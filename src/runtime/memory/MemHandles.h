#pragma once

// The program's layer over relocatable memory handles. Every allocating, resizing and
// freeing call records the library's result in LastMemError, which callers test after the
// call. Sizes are signed 32-bit byte counts.

#include "platform/emulation/MacMemory.h"

#include <cstdint>

using MemHandle = Handle;

// 0 for success, else the memory library's error code; one per thread, so that a caller reads
// its own call's result (the scheduler keeps it for each cooperative process).
extern thread_local int16_t LastMemError;

MemHandle NewMemHandle(int32_t inSize);
MemHandle NewMemHandleSys(int32_t inSize);
MemHandle NewMemHandleFilled(int32_t inSize, int32_t inFill);
MemHandle NewMemHandleSysFilled(int32_t inSize, int32_t inFill);
// The bytes a handle of inSize bytes takes in memory of the caller's; 0 for a size refused.
int32_t MemHandleRoomSize(int32_t inSize);
// A zero-filled handle placed in inRoom (MemHandleRoomSize bytes, aligned for any object),
// which its owner frees only after disposing of the handle; growing moves its bytes out.
MemHandle NewMemHandleInRoom(void* inRoom, int32_t inSize);
// The same handle with its bytes left as the room holds them, for a caller that clears or
// writes them itself (a size known where it is compiled is cleared without a call).
MemHandle NewMemHandleInRoomUncleared(void* inRoom, int32_t inSize);
int16_t DisposeMemHandle(MemHandle inHandle);
int16_t DisposeMemHandleAndClear(MemHandle* ioHandle);
[[nodiscard]] int16_t SetMemHandleSize(MemHandle inHandle, int32_t inSize);
[[nodiscard]] int16_t SetMemHandleSizeIfChanged(MemHandle inHandle, int32_t inSize);
[[nodiscard]] int16_t SetMemHandleSizeFilled(MemHandle inHandle, int32_t inSize, int32_t inFill);
[[nodiscard]] int16_t DuplicateMemHandle(MemHandle inSource, MemHandle* outCopy);
bool CopyMemHandle(MemHandle inSource, MemHandle* outCopy);
int16_t LockMemHandle(MemHandle inHandle);
int16_t UnlockMemHandle(MemHandle inHandle);

// The block's current size; 0 for a null handle.
inline int32_t GetMemHandleSize(MemHandle inHandle) { return inHandle ? GetHandleSize(inHandle) : 0; }

// --- Entry-control records: a form object's data-entry description in a handle.
// Offsets 0 to 43 hold the numbers and flags; the three owned list pointers follow,
// each 8-byte aligned.
class IEntryControlList;

constexpr int32_t kEntryControlRecordSize = 72;
constexpr int32_t kEntryControlChoiceListOffset = 48;
constexpr int32_t kEntryControlRequiredListOffset = 56;
constexpr int32_t kEntryControlExcludedListOffset = 64;

MemHandle NewEntryControlHandle();
MemHandle DuplicateEntryControlHandle(MemHandle inSource);
int16_t DisposeEntryControlHandle(MemHandle* ioHandle);
void DisposeEntryControlHandleIfDefault(MemHandle* ioHandle);
bool IsDefaultEntryControlRecord(MemHandle inHandle);
IEntryControlList* GetEntryControlList(MemHandle inHandle, int32_t inOffset);
// Stores a list the record then owns (the caller's reference is taken over).
void SetEntryControlList(MemHandle inHandle, int32_t inOffset, IEntryControlList* inList);
