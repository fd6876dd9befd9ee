/*
 * Wraps the emulated memory library's handle calls and builds entry-control records on top of
 * them. Allocating, resizing and disposing calls copy the library's result into LastMemError
 * before returning, so that a later library call cannot replace it first. An entry-control record
 * is a 72-byte handle that owns up to three lists through raw pointers at fixed offsets. Creating,
 * copying and disposing of records therefore go through the functions here, which keep the list
 * references balanced.
 */
#include "runtime/memory/MemHandles.h"

#include "runtime/memory/IEntryControlList.h"
#include "runtime/memory/MemHandleRooms.h"

#include <cstring>

// The attribute repeats the one on the declaration in MemHandleRooms.h, whose in-line code reaches
// the variable under the same model.
constinit thread_local int16_t LastMemError __attribute__((tls_model("initial-exec"))) = 0;

MemHandle NewMemHandle(int32_t inSize)
{
	// A negative size never reaches the allocator; the error is whatever it last reported.
	MemHandle h = inSize >= 0 ? NewHandle(inSize) : nullptr;
	LastMemError = MemError();
	return h;
}

MemHandle NewMemHandleSys(int32_t inSize)
{
	return NewMemHandle(inSize);
}

MemHandle NewMemHandleFilled(int32_t inSize, int32_t inFill)
{
	MemHandle h = NewMemHandle(inSize);
	// Only the low byte of inFill counts: 0x1FF fills with 0xFF.
	if (h && inSize > 0)
		std::memset(*h, inFill & 0xFF, size_t(inSize));
	return h;
}

int32_t MemHandleRoomSize(int32_t inSize)
{
	return HandleRoomSize(inSize);
}

namespace {

MemHandle MakeMemHandleInRoom(void* inRoom, int32_t inSize)
{
	MemHandle h = NewHandleInRoom(inRoom, inSize);
	if (!h) {
		LastMemError = MemError();
		return nullptr;
	}
	// Made once for every compiled record: a success needs no look at the library's error.
	LastMemError = 0;
	return h;
}

} // namespace

MemHandle NewMemHandleInRoomUncleared(void* inRoom, int32_t inSize)
{
	return MakeMemHandleInRoom(inRoom, inSize);
}

MemHandle NewMemHandleInRoom(void* inRoom, int32_t inSize)
{
	MemHandle h = MakeMemHandleInRoom(inRoom, inSize);
	// The room may still hold bytes of an earlier use, so they are cleared once the handle is
	// placed.
	if (h && inSize > 0)
		std::memset(*h, 0, size_t(inSize));
	return h;
}

MemHandle NewMemHandleSysFilled(int32_t inSize, int32_t inFill)
{
	return NewMemHandleFilled(inSize, inFill);
}

int16_t DisposeMemHandle(MemHandle inHandle)
{
	// Nothing to dispose of counts as success and wipes an earlier error, so a caller testing
	// LastMemError sees this call's result.
	if (!inHandle) {
		LastMemError = 0;
		return 0;
	}
	DisposeHandle(inHandle);
	LastMemError = MemError();
	return LastMemError;
}

int16_t DisposeMemHandles(MemHandle const* inHandles, size_t inCount)
{
	DisposeHandles(inHandles, inCount);
	LastMemError = MemError();
	return LastMemError;
}

int16_t DisposeMemHandleAndClear(MemHandle* ioHandle)
{
	// The caller's variable is cleared first and stays null even when the disposal reports an
	// error.
	MemHandle h = *ioHandle;
	*ioHandle = nullptr;
	return DisposeMemHandle(h);
}

int16_t SetMemHandleSize(MemHandle inHandle, int32_t inSize)
{
	SetHandleSize(inHandle, inSize);
	LastMemError = MemError();
	return LastMemError;
}

int16_t SetMemHandleSizeIfChanged(MemHandle inHandle, int32_t inSize)
{
	// A null handle does not take this shortcut; it goes on to the library, whose error is
	// returned.
	if (inHandle && GetHandleSize(inHandle) == inSize) {
		LastMemError = 0;
		return 0;
	}
	return SetMemHandleSize(inHandle, inSize);
}

int16_t SetMemHandleSizeFilled(MemHandle inHandle, int32_t inSize, int32_t inFill)
{
	// Read before the resize because it marks where the fill starts: growing from 10 to 16 bytes
	// fills bytes 10 to 15, while shrinking fills none.
	int32_t old = GetMemHandleSize(inHandle);
	if (inHandle && old == inSize) {
		LastMemError = 0;
		return 0;
	}
	// The block's address is taken from the handle after the resize, since growing can move the
	// block.
	if (SetMemHandleSize(inHandle, inSize) == 0 && old < inSize)
		std::memset(*inHandle + old, inFill & 0xFF, size_t(inSize - old));
	return LastMemError;
}

int16_t DuplicateMemHandle(MemHandle inSource, MemHandle* outCopy)
{
	if (!inSource) {
		*outCopy = nullptr;
		LastMemError = 0;
		return 0;
	}
	MemHandle h = inSource;
	// HandToHand overwrites the handle it is given with the copy's, so it works on a local
	// variable.
	OSErr err = HandToHand(&h);
	*outCopy = err == noErr ? h : nullptr;
	LastMemError = err;
	return err;
}

bool CopyMemHandle(MemHandle inSource, MemHandle* outCopy)
{
	// A null source succeeds with a null copy, so only the result, not a null outCopy, tells of a
	// failure. LastMemError keeps its earlier value here.
	if (!inSource) {
		*outCopy = nullptr;
		return true;
	}
	int32_t size = GetHandleSize(inSource);
	MemHandle h = NewMemHandle(size);
	if (!h) {
		*outCopy = nullptr;
		return false;
	}
	if (size > 0)
		std::memcpy(*h, *inSource, size_t(size));
	*outCopy = h;
	return true;
}

int16_t LockMemHandle(MemHandle inHandle)
{
	HLock(inHandle);
	// The result tells only whether the handle was null; LastMemError is not touched.
	return inHandle ? noErr : nilHandleErr;
}

int16_t UnlockMemHandle(MemHandle inHandle)
{
	HUnlock(inHandle);
	return inHandle ? noErr : nilHandleErr;
}

// --- Entry-control records

namespace {

// Copies bytes because a field need not be aligned for its type: the 32-bit number at offset 38 is
// not on a four-byte boundary. The handle must not be null and must hold the whole field.
template <class T>
T ReadAt(MemHandle h, int32_t inOffset)
{
	T v;
	std::memcpy(&v, *h + inOffset, sizeof(T));
	return v;
}

template <class T>
void WriteAt(MemHandle h, int32_t inOffset, T inValue)
{
	std::memcpy(*h + inOffset, &inValue, sizeof(T));
}

constexpr int32_t kListOffsets[3] = { kEntryControlChoiceListOffset, kEntryControlRequiredListOffset, kEntryControlExcludedListOffset };

} // namespace

MemHandle NewEntryControlHandle()
{
	MemHandle h = NewMemHandle(kEntryControlRecordSize);
	if (!h)
		return nullptr;
	// Zeroing also leaves the three list pointers null. The values set below must agree with those
	// IsDefaultEntryControlRecord tests.
	std::memset(*h, 0, kEntryControlRecordSize);
	WriteAt<int16_t>(h, 0, -1);
	WriteAt<int16_t>(h, 4, -1);
	WriteAt<int16_t>(h, 8, -1);
	(*h)[10] = 5; // two small values of the undefined kind
	(*h)[22] = 5;
	(*h)[34] = 1;
	WriteAt<int32_t>(h, 38, 1);
	return h;
}

MemHandle DuplicateEntryControlHandle(MemHandle inSource)
{
	if (!inSource)
		return nullptr;
	MemHandle copy = NewEntryControlHandle();
	if (!copy)
		return nullptr;
	// This copies the source's list pointers too, without references of their own. The loop must
	// overwrite each one, or both records would release the same list.
	std::memcpy(*copy, *inSource, kEntryControlRecordSize);
	for (int32_t offset : kListOffsets) {
		IEntryControlList* list = ReadAt<IEntryControlList*>(inSource, offset);
		WriteAt<IEntryControlList*>(copy, offset, list ? list->CloneEntryControlList() : nullptr);
	}
	return copy;
}

int16_t DisposeEntryControlHandle(MemHandle* ioHandle)
{
	if (!ioHandle || !*ioHandle)
		return 0;
	MemHandle h = *ioHandle;
	// The lists go first, while the block holding their pointers is still there.
	for (int32_t offset : kListOffsets) {
		if (IEntryControlList* list = ReadAt<IEntryControlList*>(h, offset)) {
			list->Release();
			WriteAt<IEntryControlList*>(h, offset, nullptr);
		}
	}
	int16_t err = DisposeMemHandle(h);
	*ioHandle = nullptr;
	return err;
}

// Byte 34 and the list pointers take no part in this test.
bool IsDefaultEntryControlRecord(MemHandle inHandle)
{
	if (!inHandle)
		return false;
	const char* p = *inHandle;
	return ReadAt<int16_t>(inHandle, 0) == -1 && ReadAt<int16_t>(inHandle, 4) == -1 && ReadAt<int16_t>(inHandle, 8) == -1
		&& p[2] == 0 && p[6] == 0 && p[7] == 0 && p[36] == 0 && p[10] == 5 && p[22] == 5;
}

void DisposeEntryControlHandleIfDefault(MemHandle* ioHandle)
{
	// A new record has 1 in byte 34 and is disposed of if unchanged; with 0 there, an otherwise
	// default record is kept.
	if (ioHandle && IsDefaultEntryControlRecord(*ioHandle) && (**ioHandle)[34] != 0)
		DisposeEntryControlHandle(ioHandle);
}

// The pointer is borrowed: no reference is added, so it is good only while the record holds the
// list.
IEntryControlList* GetEntryControlList(MemHandle inHandle, int32_t inOffset)
{
	return inHandle ? ReadAt<IEntryControlList*>(inHandle, inOffset) : nullptr;
}

void SetEntryControlList(MemHandle inHandle, int32_t inOffset, IEntryControlList* inList)
{
	if (!inHandle)
		return;
	if (IEntryControlList* old = ReadAt<IEntryControlList*>(inHandle, inOffset))
		old->Release();
	WriteAt<IEntryControlList*>(inHandle, inOffset, inList);
}
