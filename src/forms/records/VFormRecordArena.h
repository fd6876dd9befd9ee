#pragma once

// One arena per compiled form record: the names and parts of the records made while a
// VFormRecordArenaScope is active come from one block list instead of one allocation each.
// The shared blocks of an arena gone are kept (up to 2 MB a thread) for the next arenas of the
// thread that releases it: a form compiled again and again takes them back instead of the
// allocator giving them back to the system and the next compilation faulting them in again.
// Such a record carries kRecordFromArena in fReserved[0] of its header; its name slot is
// preceded by the arena it came from. Each record holds the arena, so a record disposed
// after its form header (or a form header disposed before its records) stays sound; the
// blocks go with the last record.
// The characters of the names set while compiling lie in the arena too, as string buffers
// the arena holds a reference to: a string sharing one copies it before writing, and no
// release but the arena's own reaches its last reference. When the arena goes while another
// string still shares one of its names, its blocks are kept until no string does.

#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

constexpr uint8_t kRecordFromArena = 1; // a bit of RecordHeader::fReserved[0] (kRecordWithParts another)

class VFormRecordArena {
public:
	VFormRecordArena();
	VFormRecordArena(const VFormRecordArena&) = delete;
	VFormRecordArena& operator=(const VFormRecordArena&) = delete;

	// inSize bytes aligned for any object; null when memory runs out.
	void* Allocate(size_t inSize)
	{
		constexpr size_t kAlignment = alignof(std::max_align_t);
		inSize = ((inSize == 0 ? 1 : inSize) + kAlignment - 1) / kAlignment * kAlignment;
		if (inSize > Left() || inSize > kOwnBlockRequest)
			return AllocateInNewBlock(inSize);
		void* result = fFree;
		fFree += inSize;
		return result;
	}
	// Requests larger than this take a block of their own.
	static constexpr size_t kOwnBlockRequest = 8 * 1024;
	// Allocate for a request known to be more than 0 bytes and at most kOwnBlockRequest.
	void* AllocateShared(size_t inSize)
	{
		constexpr size_t kAlignment = alignof(std::max_align_t);
		inSize = (inSize + kAlignment - 1) & ~(kAlignment - 1);
		if (inSize > Left())
			return AllocateInNewBlock(inSize);
		void* result = fFree;
		fFree += inSize;
		return result;
	}
	// AllocateShared's room (inSize more than 0) when the current block has it, else null (no
	// block taken).
	void* AllocateFromCurrentBlock(size_t inSize)
	{
		constexpr size_t kAlignment = alignof(std::max_align_t);
		inSize = (inSize + kAlignment - 1) & ~(kAlignment - 1);
		if (inSize > Left())
			return nullptr;
		void* result = fFree;
		if (!result)
			__builtin_unreachable(); // room left lies in a block
		fFree += inSize;
		return result;
	}
	// Room for a name of inLength characters (more than 0): a string buffer of which the arena
	// keeps one reference, the characters and their terminator left to the caller. Null when
	// memory runs out or for a name longer than the arena keeps.
	ulmo::UniChar* NewNameRoom(ulmo::VIndex inLength);
	static constexpr ulmo::VIndex kLongestName = 2048;
	// Whether a name of inLength characters takes a room of the arena (1 to kLongestName).
	static bool TakesNameRoom(ulmo::VIndex inLength) { return uint32_t(inLength - 1) < uint32_t(kLongestName); }
	// The bytes of the room for a name of inLength characters.
	static constexpr size_t NameRoomBytes(ulmo::VIndex inLength) { return sizeof(NameBuffer) + (size_t(inLength) + 1) * sizeof(ulmo::UniChar); }
	// NewNameRoom's work on inRoom, NameRoomBytes(inLength) bytes of this arena aligned for a
	// pointer, taken with another request.
	ulmo::UniChar* PlaceNameRoom(void* inRoom, ulmo::VIndex inLength);
	void Retain() { ++fRefCount; }
	// Gives back inCount references (a chain of records disposed gives back theirs at once).
	void Release(int32_t inCount = 1);

	size_t CountBlocks() const { return fBlocks.size(); }
	// Arenas alive in the program (for the leak checks of the tests).
	static int64_t CountLiveArenas();
	// Arenas gone whose blocks are kept for the names other strings still share.
	static int64_t CountHeldArenas();

	// The arena of the records made on this thread now; null outside a scope.
	static VFormRecordArena* GetCurrent() { return sCurrent; }
	// Whether inRecord is the object record this arena made last (NewObjectDescriptionRecord),
	// which its compilation names and gives parts next: a handle placed in the arena's own
	// blocks, so no other record can have it while the arena lives.
	bool MadeLast(MemHandle inRecord) const { return inRecord == fLastRecord; }

	// Settings equal to inSettings that records of this arena share: the copy made for the last
	// settings equal to them, else a new one, kept with the arena and destroyed when it goes.
	// Null when memory runs out.
	const VLayoutObjectDrawingSpec* Share(const VLayoutObjectDrawingSpec& inSettings);
	const VLayoutObjectFontSpec* Share(const VLayoutObjectFontSpec& inSettings);
	// The settings shared last (null before the first): the next records of a form mostly take
	// the same.
	const VLayoutObjectDrawingSpec* LastShared(const VLayoutObjectDrawingSpec*) const { return fRecentDrawings[0]; }
	const VLayoutObjectFontSpec* LastShared(const VLayoutObjectFontSpec*) const { return fRecentFonts[0]; }
	// Shared settings made so far (for the tests).
	int32_t CountSharedSettings() const { return fSharedCount; }

	// A name's characters in the arena: the link to the name made before it, then the string
	// buffer (its header, then the characters, terminated).
	struct NameBuffer {
		NameBuffer* fPrevious;
		ulmo::VStringBufferHeader fHeader;
		ulmo::UniChar* Chars() { return reinterpret_cast<ulmo::UniChar*>(&fHeader + 1); }
		// Only the arena's own reference is left.
		bool IsFree() const { return fHeader.refCount.load(std::memory_order_acquire) == 1; }
	};

private:
	friend class VFormRecordArenaScope;
	~VFormRecordArena();
	// Read for every record and part made: the library is loaded with the program, so the
	// thread's slot is reached directly instead of through the dynamic lookup of each access.
	static constinit thread_local VFormRecordArena* sCurrent __attribute__((tls_model("initial-exec")));
	// A request the current block has no room for, or a large one (inSize aligned already).
	void* AllocateInNewBlock(size_t inSize);

	struct Block {
		char* fData;
		size_t fSize;
		bool fShared; // carved for several requests (kept for other arenas when this one goes)
	};
	std::vector<Block> fBlocks;
	// The current shared block's room left: fFree up to fEnd (both null before the first).
	char* fFree = nullptr;
	char* fEnd = nullptr;
	size_t Left() const { return size_t(fEnd - fFree); }
	size_t fSharedBlocks = 0; // blocks carved for several requests
	int32_t fRefCount = 1;
	// Names given to records less those their records gave back while nothing else shared them:
	// at 0 no name of the arena can be shared, and its destruction need not look at each.
	int64_t fNamesLent = 0;
	friend void SetRecordNameInRoom(MemHandle, ulmo::UniChar*, ulmo::VIndex);
	friend struct VArenaRecordDisposal;
	NameBuffer* fNames = nullptr; // the last name buffer made, linked to the one before
	friend struct VArenaObjectRecordPlacement;
	MemHandle fLastRecord = nullptr;

	// The shared settings, each after a link to the ones made before it and its destruction.
	struct SharedNode {
		SharedNode* fPrevious;
		void (*fDestroy)(void*);
		void* fSettings;
	};
	SharedNode* fShared = nullptr;
	int32_t fSharedCount = 0;
	// The last settings of each kind shared, the latest first.
	static constexpr size_t kRecentShared = 4;
	const VLayoutObjectDrawingSpec* fRecentDrawings[kRecentShared] = {};
	const VLayoutObjectFontSpec* fRecentFonts[kRecentShared] = {};
	template <typename T>
	const T* ShareIn(const T* (&ioRecent)[kRecentShared], const T& inSettings);
	void DestroySharedSettings();
};

// Makes a new arena current on this thread for its lifetime (the previous one comes back at
// the end); the scope's own reference is released then.
class VFormRecordArenaScope {
public:
	VFormRecordArenaScope();
	~VFormRecordArenaScope();
	VFormRecordArenaScope(const VFormRecordArenaScope&) = delete;
	VFormRecordArenaScope& operator=(const VFormRecordArenaScope&) = delete;

	VFormRecordArena* GetArena() const { return fArena; }

private:
	VFormRecordArena* fArena;
	VFormRecordArena* fPrevious;
};

inline ulmo::UniChar* VFormRecordArena::NewNameRoom(ulmo::VIndex inLength)
{
	static_assert(NameRoomBytes(kLongestName) <= kOwnBlockRequest, "a name shares the blocks");
	if (!TakesNameRoom(inLength))
		return nullptr;
	void* room = AllocateShared(NameRoomBytes(inLength));
	return room ? PlaceNameRoom(room, inLength) : nullptr;
}

inline ulmo::UniChar* VFormRecordArena::PlaceNameRoom(void* inRoom, ulmo::VIndex inLength)
{
	auto* name = new (inRoom) NameBuffer;
	name->fPrevious = fNames;
	name->fHeader.refCount.store(1, std::memory_order_relaxed);
	name->fHeader.capacity = inLength;
	fNames = name;
	return name->Chars();
}

// True when the record's name (and parts) come from an arena.
inline bool IsArenaRecord(MemHandle inRecord)
{
	const RecordHeader* header = GetRecordHeader(inRecord);
	return header && (header->fReserved[0] & kRecordFromArena) != 0;
}
// What precedes the name of a record of an arena: the arena, and the arena room its name was
// last given (SetRecordNameInRoom), padded to the alignment.
struct ArenaNameSlot {
	VFormRecordArena* fArena;
	const ulmo::UniChar* fNameRoom;
};
constexpr size_t kArenaSlotPrefix = (sizeof(ArenaNameSlot) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
inline ArenaNameSlot& SlotOfArenaName(ulmo::VString* inName)
{
	return *reinterpret_cast<ArenaNameSlot*>(reinterpret_cast<char*>(inName) - kArenaSlotPrefix);
}
// The arena the record's strings come from; null for another record.
inline VFormRecordArena* GetRecordArena(MemHandle inRecord)
{
	return IsArenaRecord(inRecord) ? SlotOfArenaName(GetRecordHeader(inRecord)->fName).fArena : nullptr;
}

// The record's arena when it is the current one (the record is compiled now), else null.
inline VFormRecordArena* GetCompilingArena(MemHandle inRecord)
{
	VFormRecordArena* current = VFormRecordArena::GetCurrent();
	if (!current || current->MadeLast(inRecord))
		return current;
	return GetRecordArena(inRecord) == current ? current : nullptr;
}

// MakeRecordPart on every road.
template <typename T, typename... Args>
__attribute__((noinline)) VRecordPart<T> MakeRecordPartOnAnyRoad(MemHandle inRecord, Args&&... inArgs)
{
	if (VFormRecordArena* arena = GetCompilingArena(inRecord)) {
		if (void* room = arena->Allocate(sizeof(T)))
			return VRecordPart<T>(new (room) T(std::forward<Args>(inArgs)...), VRecordPartDeleter<T>(true));
	}
	return VRecordPart<T>(new T(std::forward<Args>(inArgs)...));
}
// A part of the record made in its arena while that arena is the current one (the record
// compiled now), else with new. The part of the record made last, from the current block,
// takes a road that calls nothing but the part's constructor, in line: the part goes straight to
// where the caller moves it.
template <typename T, typename... Args>
__attribute__((always_inline)) inline VRecordPart<T> MakeRecordPart(MemHandle inRecord, Args&&... inArgs)
{
	if (VFormRecordArena* arena = VFormRecordArena::GetCurrent(); arena && arena->MadeLast(inRecord)) {
		if (void* room = arena->AllocateFromCurrentBlock(sizeof(T)))
			return VRecordPart<T>(new (room) T(std::forward<Args>(inArgs)...), VRecordPartDeleter<T>(true));
	}
	return MakeRecordPartOnAnyRoad<T>(inRecord, std::forward<Args>(inArgs)...);
}

// Settings equal to inSettings for a record compiled now: those the records of its arena share
// (VFormRecordArena::Share), else a copy of its own (MakeRecordPart).
template <typename T>
__attribute__((noinline)) VRecordSettings<T> ShareRecordSettingsOnAnyRoad(MemHandle inRecord, const T& inSettings)
{
	if (VFormRecordArena* arena = GetCompilingArena(inRecord)) {
		if (const T* shared = arena->Share(inSettings))
			return VRecordSettings<T>::Shared(shared);
	}
	return VRecordSettings<T>(MakeRecordPart<T>(inRecord, inSettings));
}
inline bool AreSameSettings(const VLayoutObjectDrawingSpec& inOne, const VLayoutObjectDrawingSpec& inOther)
{
	return inOne.HasSameBytes(inOther);
}
inline bool AreSameSettings(const VLayoutObjectFontSpec& inOne, const VLayoutObjectFontSpec& inOther)
{
	return inOne.IsSameAs(inOther);
}
// In line, the road of the record made last taking the settings shared last.
template <typename T>
__attribute__((always_inline)) inline VRecordSettings<T> ShareRecordSettings(MemHandle inRecord, const T& inSettings)
{
	if (VFormRecordArena* arena = VFormRecordArena::GetCurrent(); arena && arena->MadeLast(inRecord)) {
		if (const T* last = arena->LastShared(static_cast<const T*>(nullptr)); last && AreSameSettings(*last, inSettings))
			return VRecordSettings<T>::Shared(last);
	}
	return ShareRecordSettingsOnAnyRoad(inRecord, inSettings);
}

// Sets the record's name: a record of the arena compiled now keeps the characters in it,
// any other record in a string of its own.
void SetRecordName(MemHandle inRecord, const ulmo::UniChar* inUnits, ulmo::VIndex inLength);
// The room for the name of a record compiled now (NewNameRoom of its arena); null for another
// record or when the arena gives none.
inline ulmo::UniChar* NewRecordNameRoom(MemHandle inRecord, ulmo::VIndex inLength)
{
	VFormRecordArena* arena = GetCompilingArena(inRecord);
	return arena ? arena->NewNameRoom(inLength) : nullptr;
}
// Makes inRoom, NewRecordNameRoom's with its inLength characters written, the record's name.
inline void SetRecordNameInRoom(MemHandle inRecord, ulmo::UniChar* inRoom, ulmo::VIndex inLength)
{
	inRoom[inLength] = 0;
	// The string's reference besides the arena's, counted while no other string can see it.
	ulmo::VString::BufferHeader(inRoom)->refCount.store(2, std::memory_order_relaxed);
	ulmo::VString* name = GetRecordHeader(inRecord)->fName;
	name->AdoptFullBuffer(inRoom, inLength);
	ArenaNameSlot& slot = SlotOfArenaName(name);
	slot.fNameRoom = inRoom;
	++slot.fArena->fNamesLent;
}

// --- For the allocators of FormRecords.h and ObjectDescriptionRecord.h.
// One request of the current arena for a record: inHandleRoom bytes for its handle (at the
// start, aligned), then its name (and, with inWithParts, the parts right after it); the arena
// is retained. Null outside a scope or when memory runs out; outParts is set with inWithParts.
struct ObjectDescriptionParts;
ulmo::VString* NewArenaRecordStrings(size_t inHandleRoom, void** outHandleRoom, bool inWithParts, ObjectDescriptionParts** outParts);
// A record as NewDescriptionRecord makes it; in a scope its name comes from the arena, with
// the parts after it when outParts is given (set then, null otherwise).
MemHandle MakeDescriptionRecord(uint8_t inKind, int32_t inSize, ObjectDescriptionParts** outParts);
// An object record as NewObjectDescriptionRecord makes it, its handle, name and parts taken
// from the current arena in one request. outInArena tells whether the arena gave the room
// (null then: the handle was refused); outside a scope or without room it is false.
MemHandle NewArenaObjectRecord(uint8_t inKind, bool& outInArena);
// NewObjectDescriptionRecord with, in the same request of the current arena, the room for a
// name of inNameLength characters (NewNameRoom's) into outNameRoom; null there outside a
// scope, for a length the arena keeps no room for, or when the record is not made.
MemHandle NewObjectDescriptionRecordWithNameRoom(uint8_t inKind, ulmo::VIndex inNameLength, ulmo::UniChar*& outNameRoom);
// Disposes of a record of an arena (IsArenaRecord) in one pass: its parts, entry control,
// size anchor and name, then its handle, and releases the arena last (the handle may lie in it).
void DisposeArenaRecord(MemHandle inRecord);
// DisposeArenaRecord but for the release of the record's reference to its arena, which it
// answers: the caller releases it (its handle may lie in the arena). Null for a record
// already disposed.
VFormRecordArena* DisposeArenaRecordKeepingArena(MemHandle inRecord);
// Destroys the name (and the parts after it when the record has them) and releases the arena.
void DisposeArenaRecordStrings(ulmo::VString* inName, ObjectDescriptionParts* inParts);
