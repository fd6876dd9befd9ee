#include "forms/records/VFormRecordArena.h"

#include "forms/records/ObjectDescriptionRecord.h"

// The parts' types, whole: a record made here constructs (and may destroy) every part.
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/memory/MemHandleRooms.h"
#include "widgets/hierlist/VTree.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {

// The first block holds about sixty object records' strings; each next one is twice as large
// up to the last size, so a large form takes few blocks.
constexpr size_t kArenaBlockSize = 32 * 1024;
constexpr size_t kLargestArenaBlockSize = 256 * 1024;
constexpr size_t kArenaAlignment = alignof(std::max_align_t);
constexpr size_t kArenaNameSize = (sizeof(ulmo::VString) + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;

std::atomic<int64_t> sLiveArenas{ 0 };

// The shared blocks kept from arenas gone, for the next arenas of the thread.
constexpr size_t kSpareBytes = 2 * 1024 * 1024;
struct SpareArenaBlocks {
	std::vector<std::pair<char*, size_t>> fBlocks;
	size_t fBytes = 0;
	~SpareArenaBlocks();
};
thread_local SpareArenaBlocks sSpareBlocks;
// False once the thread's spare blocks are gone (arenas released later free their blocks).
thread_local bool sSpareBlocksAlive = true;

SpareArenaBlocks::~SpareArenaBlocks()
{
	sSpareBlocksAlive = false;
	for (const auto& block : fBlocks)
		::operator delete(block.first);
}

// A kept block of at least inSize bytes (its size in ioSize), else a new one of inSize.
char* TakeBlock(size_t& ioSize)
{
	if (sSpareBlocksAlive) {
		auto& spare = sSpareBlocks.fBlocks;
		for (size_t i = spare.size(); i-- > 0;) {
			if (spare[i].second >= ioSize) {
				char* block = spare[i].first;
				ioSize = spare[i].second;
				sSpareBlocks.fBytes -= ioSize;
				spare.erase(spare.begin() + ptrdiff_t(i));
				return block;
			}
		}
	}
	return static_cast<char*>(::operator new(ioSize, std::nothrow));
}

void GiveBackBlock(char* inBlock, size_t inSize, bool inShared)
{
	if (inShared && sSpareBlocksAlive && sSpareBlocks.fBytes + inSize <= kSpareBytes) {
		try {
			sSpareBlocks.fBlocks.emplace_back(inBlock, inSize);
			sSpareBlocks.fBytes += inSize;
			return;
		} catch (const std::bad_alloc&) {
		}
	}
	::operator delete(inBlock);
}

// The blocks of arenas gone while strings elsewhere still shared names of theirs, with those
// names: freed once each name is back to the one reference of its arena.
struct HeldArena {
	std::vector<std::pair<char*, size_t>> fBlocks;
	const VFormRecordArena::NameBuffer* fNames;
};
struct HeldArenas {
	std::mutex fMutex;
	std::vector<HeldArena> fArenas;
};
// Never destroyed: records may go while the program's statics are destroyed.
HeldArenas& Held()
{
	static HeldArenas* sHeld = new HeldArenas;
	return *sHeld;
}
std::atomic<int64_t> sHeldCount{ 0 };

VFormRecordArena*& ArenaOfName(ulmo::VString* inName)
{
	return SlotOfArenaName(inName).fArena;
}

// A new name slot: its arena, no room given yet.
void StartNameSlot(ulmo::VString* inName, VFormRecordArena* inArena)
{
	ArenaNameSlot& slot = SlotOfArenaName(inName);
	slot.fArena = inArena;
	slot.fNameRoom = nullptr;
}

bool AreNamesFree(const VFormRecordArena::NameBuffer* inNames)
{
	for (const VFormRecordArena::NameBuffer* name = inNames; name; name = name->fPrevious)
		if (!name->IsFree())
			return false;
	return true;
}

// Frees the held blocks none of whose names is shared any longer.
void SweepHeldArenas()
{
	std::vector<HeldArena> freed;
	{
		HeldArenas& held = Held();
		std::lock_guard<std::mutex> lock(held.fMutex);
		for (size_t i = held.fArenas.size(); i-- > 0;) {
			if (AreNamesFree(held.fArenas[i].fNames)) {
				freed.push_back(std::move(held.fArenas[i]));
				held.fArenas.erase(held.fArenas.begin() + ptrdiff_t(i));
			}
		}
		sHeldCount.store(int64_t(held.fArenas.size()), std::memory_order_relaxed);
	}
	for (const HeldArena& held : freed)
		for (const auto& block : held.fBlocks)
			::operator delete(block.first);
}

} // namespace

constinit thread_local VFormRecordArena* VFormRecordArena::sCurrent __attribute__((tls_model("initial-exec"))) = nullptr;

VFormRecordArena::VFormRecordArena()
{
	sLiveArenas.fetch_add(1, std::memory_order_relaxed);
}

VFormRecordArena::~VFormRecordArena()
{
	sLiveArenas.fetch_sub(1, std::memory_order_relaxed);
	DestroySharedSettings();
	if (sHeldCount.load(std::memory_order_relaxed) != 0)
		SweepHeldArenas();
	if (fNamesLent != 0 && !AreNamesFree(fNames)) {
		// A string still shares a name: the blocks stay until it lets go.
		HeldArena held;
		held.fNames = fNames;
		try {
			for (const Block& block : fBlocks)
				held.fBlocks.emplace_back(block.fData, block.fSize);
			HeldArenas& all = Held();
			std::lock_guard<std::mutex> lock(all.fMutex);
			all.fArenas.push_back(std::move(held));
			sHeldCount.store(int64_t(all.fArenas.size()), std::memory_order_relaxed);
		} catch (const std::bad_alloc&) {
			// Without room to note them the blocks are left as they are: never freed under a name.
		}
		return;
	}
	for (const Block& block : fBlocks)
		GiveBackBlock(block.fData, block.fSize, block.fShared);
}

void* VFormRecordArena::AllocateInNewBlock(size_t inSize)
{
	// A request larger than a block gets a block of its own; the current one stays in use.
	const size_t shared = std::min(kLargestArenaBlockSize, kArenaBlockSize << std::min<size_t>(fSharedBlocks, 3));
	const bool own = inSize > kOwnBlockRequest;
	static_assert(kOwnBlockRequest <= kArenaBlockSize / 4);
	size_t blockSize = own ? inSize : shared;
	// The allocator's blocks are aligned for any object already.
	char* block = own ? static_cast<char*>(::operator new(blockSize, std::nothrow)) : TakeBlock(blockSize);
	if (!block)
		return nullptr;
	try {
		fBlocks.push_back({ block, blockSize, !own });
	} catch (const std::bad_alloc&) {
		GiveBackBlock(block, blockSize, !own);
		return nullptr;
	}
	if (own)
		return block;
	++fSharedBlocks;
	fFree = block + inSize;
	fEnd = block + blockSize;
	return block;
}

template <typename T>
const T* VFormRecordArena::ShareIn(const T* (&ioRecent)[kRecentShared], const T& inSettings)
{
	for (size_t i = 0; i < kRecentShared && ioRecent[i]; ++i) {
		if (AreSameSettings(*ioRecent[i], inSettings)) {
			const T* found = ioRecent[i];
			std::move_backward(ioRecent, ioRecent + i, ioRecent + i + 1);
			ioRecent[0] = found;
			return found;
		}
	}
	// The node, then the settings, in one request.
	constexpr size_t kSettingsAt = (sizeof(SharedNode) + alignof(T) - 1) / alignof(T) * alignof(T);
	char* room = static_cast<char*>(Allocate(kSettingsAt + sizeof(T)));
	if (!room)
		return nullptr;
	T* settings;
	try {
		settings = new (room + kSettingsAt) T(inSettings);
	} catch (const std::bad_alloc&) {
		return nullptr; // the room stays with the arena
	}
	fShared = new (room) SharedNode{ fShared, [](void* inSettings) { static_cast<T*>(inSettings)->~T(); }, settings };
	++fSharedCount;
	std::move_backward(ioRecent, ioRecent + kRecentShared - 1, ioRecent + kRecentShared);
	ioRecent[0] = settings;
	return settings;
}

const VLayoutObjectDrawingSpec* VFormRecordArena::Share(const VLayoutObjectDrawingSpec& inSettings)
{
	return ShareIn(fRecentDrawings, inSettings);
}

const VLayoutObjectFontSpec* VFormRecordArena::Share(const VLayoutObjectFontSpec& inSettings)
{
	return ShareIn(fRecentFonts, inSettings);
}

void VFormRecordArena::DestroySharedSettings()
{
	for (SharedNode* node = fShared; node;) {
		SharedNode* previous = node->fPrevious;
		node->fDestroy(node->fSettings);
		node = previous;
	}
	fShared = nullptr;
}

void VFormRecordArena::Release(int32_t inCount)
{
	fRefCount -= inCount;
	if (fRefCount == 0)
		delete this;
}

int64_t VFormRecordArena::CountLiveArenas()
{
	return sLiveArenas.load(std::memory_order_relaxed);
}

int64_t VFormRecordArena::CountHeldArenas()
{
	if (sHeldCount.load(std::memory_order_relaxed) != 0)
		SweepHeldArenas();
	return sHeldCount.load(std::memory_order_relaxed);
}

VFormRecordArenaScope::VFormRecordArenaScope()
: fArena(new VFormRecordArena)
, fPrevious(VFormRecordArena::sCurrent)
{
	VFormRecordArena::sCurrent = fArena;
}

VFormRecordArenaScope::~VFormRecordArenaScope()
{
	// The handles of the records placed in the current block are counted live from now on.
	macmemory::SettlePlacedHandles();
	VFormRecordArena::sCurrent = fPrevious;
	fArena->Release();
}

void SetRecordName(MemHandle inRecord, const ulmo::UniChar* inUnits, ulmo::VIndex inLength)
{
	RecordHeader* header = GetRecordHeader(inRecord);
	if (!header || !header->fName)
		return;
	if (ulmo::UniChar* room = NewRecordNameRoom(inRecord, inLength)) {
		std::memcpy(room, inUnits, size_t(inLength) * sizeof(ulmo::UniChar));
		SetRecordNameInRoom(inRecord, room, inLength);
		return;
	}
	*header->fName = ulmo::VString(inUnits, inLength);
}

ulmo::VString* NewArenaRecordStrings(size_t inHandleRoom, void** outHandleRoom, bool inWithParts, ObjectDescriptionParts** outParts)
{
	VFormRecordArena* arena = VFormRecordArena::GetCurrent();
	if (!arena)
		return nullptr;
	const size_t room = (inHandleRoom + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;
	const size_t size = room + kArenaSlotPrefix + kArenaNameSize + (inWithParts ? sizeof(ObjectDescriptionParts) : 0);
	char* block = static_cast<char*>(arena->Allocate(size));
	if (!block)
		return nullptr;
	if (outHandleRoom)
		*outHandleRoom = block;
	char* slot = block + room;
	ulmo::VString* name = new (slot + kArenaSlotPrefix) ulmo::VString;
	if (inWithParts)
		*outParts = new (slot + kArenaSlotPrefix + kArenaNameSize) ObjectDescriptionParts;
	StartNameSlot(name, arena);
	arena->Retain();
	return name;
}

namespace {

// Zero-fills the bytes of an object record (placed at the alignment of any object) with
// 16-byte stores: the library's fill of this size takes a loop of word stores.
__attribute__((always_inline)) inline void ClearObjectRecord(char* outBytes)
{
	using Block = long long __attribute__((vector_size(16)));
	constexpr size_t kBlocks = sizeof(ObjectDescriptionRecord) / sizeof(Block);
	constexpr size_t kTail = sizeof(ObjectDescriptionRecord) % sizeof(Block);
	static_assert(kTail % sizeof(uint64_t) == 0 && alignof(std::max_align_t) >= sizeof(Block));
	Block* blocks = static_cast<Block*>(__builtin_assume_aligned(outBytes, sizeof(Block)));
#pragma GCC unroll 16
	for (size_t i = 0; i < kBlocks; ++i)
		blocks[i] = Block{};
#pragma GCC unroll 2
	for (size_t i = 0; i < kTail / sizeof(uint64_t); ++i)
		reinterpret_cast<uint64_t*>(blocks + kBlocks)[i] = 0;
}

} // namespace

// The arena's record of the object layout, placed in line where a record is made: the handle's
// room, the arena slot, the name and the parts in one request of a size known where it is
// compiled, then the handle placed without the emulation's calls.
struct VArenaObjectRecordPlacement {
	static constexpr size_t kRoom = (macmemory::RoomBytesOf(Size(sizeof(ObjectDescriptionRecord))) + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;
	static constexpr size_t kRequest = kRoom + kArenaSlotPrefix + kArenaNameSize + sizeof(ObjectDescriptionParts);
	static_assert(kRequest <= VFormRecordArena::kOwnBlockRequest, "a record shares the arena's blocks");
	static_assert(kRequest % alignof(VFormRecordArena::NameBuffer) == 0 && kRequest + VFormRecordArena::NameRoomBytes(VFormRecordArena::kLongestName) <= VFormRecordArena::kOwnBlockRequest);

	// The record in inBlock, kRequest bytes of inArena: its handle, counted live at once or, by
	// the thread's next settling, later (inCountedLater, while no budget or fault is set).
	template <bool inCountedLater>
	__attribute__((always_inline)) static MemHandle Fill(VFormRecordArena* inArena, char* inBlock, uint8_t inKind)
	{
		MemHandle h;
		if constexpr (inCountedLater) {
			h = macmemory::PlaceHandleInRoomCountedLater(inBlock, Size(sizeof(ObjectDescriptionRecord)));
			LastMemError = 0;
		} else {
			h = PlaceMemHandleInRoom(inBlock, int32_t(sizeof(ObjectDescriptionRecord)));
			if (!h)
				return nullptr; // the room stays with the arena
		}
		char* bytes = *h;
		ClearObjectRecord(bytes);
		char* slot = inBlock + kRoom;
		ulmo::VString* name = new (slot + kArenaSlotPrefix) ulmo::VString;
		ObjectDescriptionParts* parts = new (slot + kArenaSlotPrefix + kArenaNameSize) ObjectDescriptionParts;
		StartNameSlot(name, inArena);
		inArena->Retain();
		ObjectDescriptionRecord& record = *reinterpret_cast<ObjectDescriptionRecord*>(bytes);
		record.fHeader.fKind = inKind;
		record.fHeader.fReserved[0] = kRecordFromArena | kRecordWithParts;
		record.fHeader.fName = name;
		record.fParts = parts;
		record.fHorizontalScrollbar = -1;
		record.fVerticalScrollbar = -1;
		inArena->fLastRecord = h;
		return h;
	}
	// The record with inNameBytes more after the parts, the room of a name (the caller places
	// it), from the current block of inArena, the current arena, without a call: null outside a
	// scope (inArena null), when the block lacks the room or while a budget or fault is set.
	__attribute__((always_inline)) static MemHandle PlaceInCurrentBlock(VFormRecordArena* inArena, uint8_t inKind, size_t inNameBytes = 0, char** outNameRoom = nullptr)
	{
		if (!inArena || macmemory::sAllocationChecked.load(std::memory_order_relaxed))
			return nullptr;
		char* block = static_cast<char*>(inArena->AllocateFromCurrentBlock(kRequest + inNameBytes));
		if (!block)
			return nullptr;
		if (outNameRoom)
			*outNameRoom = block + kRequest;
		return Fill<true>(inArena, block, inKind);
	}
	// Any road of the arena: outInArena tells whether it gave the room (null then: the handle
	// was refused); outside a scope or without room it is false.
	static MemHandle Place(uint8_t inKind, bool& outInArena, size_t inNameBytes = 0, char** outNameRoom = nullptr)
	{
		outInArena = false;
		VFormRecordArena* arena = VFormRecordArena::GetCurrent();
		if (!arena)
			return nullptr;
		char* block = static_cast<char*>(arena->AllocateShared(kRequest + inNameBytes));
		if (!block)
			return nullptr;
		outInArena = true;
		if (outNameRoom)
			*outNameRoom = block + kRequest;
		return Fill<false>(arena, block, inKind);
	}
};

MemHandle NewArenaObjectRecord(uint8_t inKind, bool& outInArena)
{
	return VArenaObjectRecordPlacement::Place(inKind, outInArena);
}

namespace {

// NewObjectDescriptionRecordWithNameRoom but for its road in the current block.
__attribute__((noinline)) MemHandle NewRecordWithNameRoomOnAnyRoad(uint8_t inKind, ulmo::VIndex inNameLength, ulmo::UniChar*& outNameRoom)
{
	if (!VFormRecordArena::TakesNameRoom(inNameLength))
		return NewObjectDescriptionRecord(inKind);
	bool inArena = false;
	char* room = nullptr;
	if (MemHandle h = VArenaObjectRecordPlacement::Place(inKind, inArena, VFormRecordArena::NameRoomBytes(inNameLength), &room)) {
		outNameRoom = VFormRecordArena::GetCurrent()->PlaceNameRoom(room, inNameLength);
		return h;
	}
	return inArena ? nullptr : NewPlainObjectDescriptionRecord(inKind);
}

// NewObjectDescriptionRecord but for its road in the current block.
__attribute__((noinline)) MemHandle NewObjectRecordOnAnyRoad(uint8_t inKind)
{
	// In a compilation; a refused handle makes no record at all.
	bool inArena = false;
	if (MemHandle h = VArenaObjectRecordPlacement::Place(inKind, inArena); h || inArena)
		return h;
	return NewPlainObjectDescriptionRecord(inKind);
}

} // namespace

// Both makers take the current block's road first, whose code calls nothing: no frame for it.
MemHandle NewObjectDescriptionRecordWithNameRoom(uint8_t inKind, ulmo::VIndex inNameLength, ulmo::UniChar*& outNameRoom)
{
	outNameRoom = nullptr;
	if (VFormRecordArena::TakesNameRoom(inNameLength)) {
		char* room;
		VFormRecordArena* arena = VFormRecordArena::GetCurrent();
		if (MemHandle h = VArenaObjectRecordPlacement::PlaceInCurrentBlock(arena, inKind, VFormRecordArena::NameRoomBytes(inNameLength), &room)) {
			outNameRoom = arena->PlaceNameRoom(room, inNameLength);
			return h;
		}
	}
	return NewRecordWithNameRoomOnAnyRoad(inKind, inNameLength, outNameRoom);
}

// Defined here rather than with the record's layout: nearly every record made takes the arena's
// road, in line.
MemHandle NewObjectDescriptionRecord(uint8_t inKind)
{
	if (MemHandle h = VArenaObjectRecordPlacement::PlaceInCurrentBlock(VFormRecordArena::GetCurrent(), inKind))
		return h;
	return NewObjectRecordOnAnyRoad(inKind);
}

void DisposeArenaRecordStrings(ulmo::VString* inName, ObjectDescriptionParts* inParts)
{
	if (inParts)
		inParts->~ObjectDescriptionParts();
	if (!inName)
		return;
	VFormRecordArena* arena = ArenaOfName(inName);
	inName->~VString();
	arena->Release();
}

// The disposal of a record of an arena, in line where records are disposed.
struct VArenaRecordDisposal {
	// Everything the record holds but its handle and its reference to the arena, which it
	// answers (in line in the loop over a chain).
	__attribute__((always_inline)) static VFormRecordArena* DisposeContents(MemHandle inRecord)
	{
		RecordHeader* header = GetRecordHeader(inRecord);
		// GetObjectRecord's test, without its calls (a record of a chain is live; its handle's
		// disposal tests that); the record's bytes go with its handle.
		if ((header->fReserved[0] & kRecordWithParts) != 0 && GetLiveMemHandleSizeInLine(inRecord) >= int32_t(sizeof(ObjectDescriptionRecord))) {
			auto* record = reinterpret_cast<ObjectDescriptionRecord*>(header);
			if (record->fParts)
				record->fParts->~ObjectDescriptionParts();
			if (record->fEntryControl)
				DisposeEntryControlHandle(&record->fEntryControl);
		} else if (header->fKind == kRecordKindFormHeader) {
			FormHeaderRecord* form = GetFormHeader(inRecord);
			delete form->fSizeAnchor;
			form->fSizeAnchor = nullptr;
		}
		ulmo::VString* name = header->fName;
		const ArenaNameSlot& slot = SlotOfArenaName(name);
		VFormRecordArena* arena = slot.fArena;
		if (slot.fNameRoom && name->HoldsBufferOf(slot.fNameRoom) && ulmo::VString::GetBufferRefCount(slot.fNameRoom) == 2) {
			// Held by the arena and the name alone: the name's reference goes back without a
			// locked count, and the string, which holds nothing else, is left where it lies.
			ulmo::VString::BufferHeader(slot.fNameRoom)->refCount.store(1, std::memory_order_relaxed);
			--arena->fNamesLent;
		} else {
			name->VString::~VString();
		}
		return arena;
	}
	// Null, with the memory layer's error, for a handle already disposed.
	static VFormRecordArena* Dispose(MemHandle inRecord)
	{
		if (GetMemHandleSizeInLine(inRecord) == 0) {
			DisposeMemHandle(inRecord);
			return nullptr;
		}
		VFormRecordArena* arena = DisposeContents(inRecord);
		DisposeMemHandle(inRecord);
		return arena;
	}
};

VFormRecordArena* DisposeArenaRecordKeepingArena(MemHandle inRecord)
{
	return VArenaRecordDisposal::Dispose(inRecord);
}

void DisposeRecordChain(MemHandle inFirst)
{
	// The records of a compiled form come from one arena: each handle is disposed in line with
	// one change of the live count for them all, and the arena's references go back together
	// once the handles of its records (which may lie in its blocks) are gone.
	VMemHandleDisposals handles;
	VFormRecordArena* held = nullptr;
	int32_t references = 0;
	while (inFirst) {
		MemHandle next = GetRecordHeader(inFirst)->fNext;
		if (IsArenaRecord(inFirst)) {
			VFormRecordArena* arena = VArenaRecordDisposal::DisposeContents(inFirst);
			handles.DisposeInRoom(inFirst);
			if (arena != held) {
				if (held)
					held->Release(references);
				held = arena;
				references = 0;
			}
			++references;
		} else {
			DisposeDescriptionRecord(inFirst);
		}
		inFirst = next;
	}
	handles.Finish();
	if (held)
		held->Release(references);
}

void DisposeArenaRecord(MemHandle inRecord)
{
	if (VFormRecordArena* arena = DisposeArenaRecordKeepingArena(inRecord))
		arena->Release();
}
