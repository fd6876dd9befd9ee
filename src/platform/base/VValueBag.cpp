// Index of this file (sections marked "// ---"):
//  - StPackedDictionaryKey
//  - VBagArray
//  - VValueBag: attribute names
//  - VValueBag: element lists
//  - VValueBag: position tables
//  - VValueBag: values
//  - VValueBag: the attribute list
//  - VValueBag: life
//  - Attributes
//  - Elements
//  - Paths
//  - Streams
//  - The stream form written piece by piece

#include "platform/base/VValueBag.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VStackCheck.h"
#include "platform/base/VStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

namespace ulmo {

namespace {

// Written as a 32-bit number, so a reader meets either this value or its byte-swapped form and
// learns from it which byte order the writer used.
constexpr uLONG kBagSignature = MakeOsType("VBAG");
// Nesting allowed when reading: deeper input is refused instead of running out of stack.
constexpr sLONG kMaxDepth = 256;
// Bags with more attributes than this get a hash index.
constexpr size_t kIndexThreshold = 5;

VError PutName(VStream* ioStream, std::string_view inName)
{
	ioStream->PutLong(sLONG(inName.size()));
	return ioStream->PutData(inName.data(), inName.size());
}

// The name, the kind and the value. Most attributes are short: their bytes are put together
// and written at once (the same bytes as the pieces written one by one), a long's or a short
// string's value with them.
VError PutAttribute(VStream* ioStream, std::string_view inName, const VValueSingle& inValue)
{
	ValueKind kind = inValue.GetValueKind();
	// A kind that cannot be made again could not be read back.
	if (kind >= VK_IMAGE && kind != VK_UUID) {
		// Reached for VK_IMAGE, VK_TEXT and numbers above them. The trial object costs an
		// allocation, so the common kinds skip it. The test comes before any byte of this
		// attribute is written.
		std::unique_ptr<VValueSingle> probe(CreateValueOfKind(kind));
		if (!probe)
			return ioStream->SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
	}
	uBYTE buffer[256];
	// The count of bytes filled so far. put32 and put16 don't check the room left, so each use of
	// them must be preceded by a test against the size of the buffer.
	size_t used = 0;
	const bool swap = ioStream->NeedSwap();
	auto put32 = [&](uLONG inValue32) {
		if (swap)
			inValue32 = SwapLong(inValue32);
		std::memcpy(buffer + used, &inValue32, sizeof(inValue32));
		used += sizeof(inValue32);
	};
	auto put16 = [&](uWORD inValue16) {
		if (swap)
			inValue16 = SwapWord(inValue16);
		std::memcpy(buffer + used, &inValue16, sizeof(inValue16));
		used += sizeof(inValue16);
	};
	// Six bytes go to the name's length (4) and the kind (2), so a name of up to 250 bytes fits
	// the buffer with them. A longer one takes the slower way, piece by piece.
	if (inName.size() > sizeof(buffer) - 6) {
		PutName(ioStream, inName);
		ioStream->PutWord(sWORD(kind));
		return inValue.WriteToStream(ioStream);
	}
	put32(uLONG(inName.size()));
	std::memcpy(buffer + used, inName.data(), inName.size());
	used += inName.size();
	put16(uWORD(sWORD(kind)));
	// By kind first: a type compared with one it is not costs a comparison of names.
	if (kind == VK_LONG && used + 4 <= sizeof(buffer) && typeid(inValue) == typeid(VLong)) {
		put32(uLONG(static_cast<const VLong&>(inValue).GetLong()));
		return ioStream->PutData(buffer, used);
	}
	// The exact class is asked for because a subclass may write itself differently. The bytes put
	// together here must stay those that VString writes itself, since they are read back through
	// its ReadFromStream.
	if (kind == VK_STRING && typeid(inValue) == typeid(VString)) {
		const VString& text = static_cast<const VString&>(inValue);
		const size_t length = size_t(text.GetLength());
		// Length and characters must fit behind the name. With a name of 4 bytes, used is 4 + 4 +
		// 2 = 10, which leaves room for (256 - 10 - 4) / 2 = 121 characters; a string of 122 is
		// written by its own method below.
		if (used + 4 + 2 * length <= sizeof(buffer)) {
			put32(uLONG(length));
			const UniChar* chars = text.GetCPointer();
			for (size_t i = 0; i < length; ++i)
				put16(uWORD(chars[i]));
			return ioStream->PutData(buffer, used);
		}
	}
	ioStream->PutData(buffer, used);
	return inValue.WriteToStream(ioStream);
}

// The name is a view: of the stream's own bytes when it reads from memory, else of ioBuffer.
VError GetName(VStream* ioStream, std::string& ioBuffer, std::string_view& outName)
{
	// From memory, the length and the name are taken where they lie, checked once.
	if (const void* head = ioStream->GetDataInPlace(sizeof(uLONG))) {
		uLONG raw = 0;
		// Copied out instead of read through a cast pointer, because the bytes may lie at any
		// alignment.
		std::memcpy(&raw, head, sizeof(raw));
		const sLONG inPlaceLength = sLONG(ioStream->NeedSwap() ? SwapLong(raw) : raw);
		// Names are limited to 1 << 24 = 16777216 bytes. The sign is tested before the cast to
		// size_t, where a negative length would become a huge one.
		const void* data = inPlaceLength >= 0 && inPlaceLength <= (1 << 24) ? ioStream->GetDataInPlace(size_t(inPlaceLength)) : nullptr;
		if (!data)
			return ioStream->SetError(VE_STREAM_BAD_DATA); // negative, too long, or past the end
		outName = std::string_view(static_cast<const char*>(data), size_t(inPlaceLength));
		return VE_OK;
	}
	sLONG length = 0;
	VError err = ioStream->GetLong(length);
	if (err != VE_OK)
		return err;
	// A negative answer stands for an unknown amount. The fixed limit is then all that keeps a
	// false length from causing a huge allocation below.
	sLONG8 available = ioStream->GetAvailableBytes();
	if (length < 0 || (available >= 0 && length > available) || length > (1 << 24))
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	if (const void* data = ioStream->GetDataInPlace(size_t(length))) {
		outName = std::string_view(static_cast<const char*>(data), size_t(length));
		return VE_OK;
	}
	ioBuffer.resize(size_t(length));
	err = ioStream->GetData(ioBuffer.data(), ioBuffer.size());
	// This view points into ioBuffer and is lost at the next call with the same buffer, so the
	// caller must use or copy the name before that.
	outName = ioBuffer;
	return err;
}

// Whether a count of items of at least inMinSize bytes each can be in what the stream holds.
bool CountFits(VStream* ioStream, sLONG inCount, sLONG8 inMinSize)
{
	if (inCount < 0)
		return false;
	sLONG8 available = ioStream->GetAvailableBytes();
	// The product is taken in 64 bits, since a 32-bit one could overflow for a large count. Ten
	// attributes of at least 6 bytes need 60 available bytes; an unknown amount lets the count
	// pass, so callers must also limit what they reserve.
	return available < 0 || sLONG8(inCount) * inMinSize <= available;
}

// The kinds a value block holds: fixed-size values, the strings' characters in their own
// shared buffers. Other kinds (blobs, pictures, texts) stay on the heap.
constexpr size_t kValueSlotSize = std::max({ sizeof(VEmpty), sizeof(VBoolean), sizeof(VByte), sizeof(VWord), sizeof(VLong), sizeof(VLong8), sizeof(VReal),
	sizeof(VFloat), sizeof(VString), sizeof(VTime), sizeof(VDuration), sizeof(VUUID) });
// Both lists of types must cover the classes that MakeValueAt and CopyValueAt can build. A class
// built there but not counted here could overrun its slot or lie misaligned in it.
constexpr size_t kValueSlotAlign = std::max({ alignof(VEmpty), alignof(VBoolean), alignof(VByte), alignof(VWord), alignof(VLong), alignof(VLong8),
	alignof(VReal), alignof(VFloat), alignof(VString), alignof(VTime), alignof(VDuration), alignof(VUUID) });
// The blocks come from plain operator new or from an array of bytes, which promise no stricter
// alignment than this.
static_assert(kValueSlotAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
// The slot size rounded up to the alignment, so that slot after slot stays aligned: a size of 20
// with an alignment of 8 would give (20 + 7) / 8 * 8 = 24.
constexpr size_t kValueSlotStride = (kValueSlotSize + kValueSlotAlign - 1) / kValueSlotAlign * kValueSlotAlign;
// At most this many slots are made ahead, whatever count a stream claims.
constexpr size_t kMaxValueSlots = 256;

// An empty value of a block kind made at inWhere; null for the other kinds.
VValueSingle* MakeValueAt(ValueKind inKind, void* inWhere)
{
	switch (inKind) {
		case VK_EMPTY: return new (inWhere) VEmpty;
		case VK_BOOLEAN: return new (inWhere) VBoolean;
		case VK_BYTE: return new (inWhere) VByte;
		case VK_WORD: return new (inWhere) VWord;
		case VK_LONG: return new (inWhere) VLong;
		case VK_LONG8: return new (inWhere) VLong8;
		case VK_REAL: return new (inWhere) VReal;
		case VK_FLOAT: return new (inWhere) VFloat;
		case VK_TIME: return new (inWhere) VTime;
		case VK_DURATION: return new (inWhere) VDuration;
		case VK_STRING: return new (inWhere) VString;
		case VK_UUID: return new (inWhere) VUUID;
		default: return nullptr;
	}
}

template <class T>
VValueSingle* CopyValueAs(const VValueSingle& inValue, void* inWhere)
{
	// Only the class itself: a subclass reporting the same kind is copied by its own Clone.
	return typeid(inValue) == typeid(T) ? new (inWhere) T(static_cast<const T&>(inValue)) : nullptr;
}

// A copy of a value of a block kind made at inWhere; null for the other kinds and classes.
VValueSingle* CopyValueAt(const VValueSingle& inValue, void* inWhere)
{
	switch (inValue.GetValueKind()) {
		case VK_EMPTY: return CopyValueAs<VEmpty>(inValue, inWhere);
		case VK_BOOLEAN: return CopyValueAs<VBoolean>(inValue, inWhere);
		case VK_BYTE: return CopyValueAs<VByte>(inValue, inWhere);
		case VK_WORD: return CopyValueAs<VWord>(inValue, inWhere);
		case VK_LONG: return CopyValueAs<VLong>(inValue, inWhere);
		case VK_LONG8: return CopyValueAs<VLong8>(inValue, inWhere);
		case VK_REAL: return CopyValueAs<VReal>(inValue, inWhere);
		case VK_FLOAT: return CopyValueAs<VFloat>(inValue, inWhere);
		case VK_TIME: return CopyValueAs<VTime>(inValue, inWhere);
		case VK_DURATION: return CopyValueAs<VDuration>(inValue, inWhere);
		case VK_STRING: return CopyValueAs<VString>(inValue, inWhere);
		case VK_UUID: return CopyValueAs<VUUID>(inValue, inWhere);
		default: return nullptr;
	}
}

// The open-addressing tables of positions: a power of two at least twice the entries, so
// that a probe always ends on a free slot.
size_t TableSizeFor(size_t inCount)
{
	size_t size = 16;
	// Eight entries keep the 16 slots; nine need 18, so the size doubles to 32. A power of two
	// lets a mask stand in for a division when a hash is turned into a slot.
	while (size < inCount * 2)
		size *= 2;
	return size;
}

// Stores position + 1, because 0 marks a free slot. Collisions go to the next slot and wrap at the
// end: with 16 slots, hash 35 starts at slot 3, and a search that passes slot 15 goes on at 0. The
// table must have a free slot, or the loop would not end. Duplicates are not looked for.
template <class Table, class List>
void PutInTable(Table& ioTable, const List& inEntries, size_t inPosition)
{
	const size_t mask = ioTable.size() - 1;
	size_t slot = inEntries[inPosition].hash & mask;
	while (ioTable.Get(slot) != 0)
		slot = (slot + 1) & mask;
	ioTable.Set(slot, sLONG(inPosition + 1));
}

// The smallest table (most bags that have one) is filled in place, in one pass over the
// entries, and taken whole.
template <class Table, class List>
void BuildTable(Table& outTable, const List& inEntries)
{
	const size_t count = inEntries.size();
	const size_t size = TableSizeFor(count);
	if (size == Table::kInlineSlots) {
		uint8_t slots[Table::kInlineSlots] = {};
		constexpr size_t mask = Table::kInlineSlots - 1;
		for (size_t i = 0; i < count; ++i) {
			size_t slot = inEntries[i].hash & mask;
			while (slots[slot] != 0)
				slot = (slot + 1) & mask;
			// A byte is enough for the position, as the entries fill at most half of this smallest
			// table.
			slots[slot] = uint8_t(i + 1);
		}
		outTable.AssignInline(slots);
		return;
	}
	outTable.assign(size);
	for (size_t i = 0; i < count; ++i)
		PutInTable(outTable, inEntries, i);
}

// The copy makes any alignment acceptable. The value depends on the machine's byte order, which
// does no harm because the words are just tested for equality.
uint64_t Load8(const char* inBytes)
{
	uint64_t word;
	std::memcpy(&word, inBytes, sizeof(word));
	return word;
}

uint32_t Load4(const char* inBytes)
{
	uint32_t word;
	std::memcpy(&word, inBytes, sizeof(word));
	return word;
}

// Whether two names of the same length hold the same bytes. Names are short: words compared
// in place cost less than a call to memcmp (the last word may overlap the one before).
bool SameName(const char* inA, const char* inB, size_t inLength)
{
	if (inLength >= 8) {
		// The last word is counted back from the end, so no byte outside the names is read. For 11
		// bytes the loop compares bytes 0 to 7 and the final test bytes 3 to 10; for exactly 8 the
		// loop doesn't run.
		const char* const lastA = inA + inLength - 8;
		const char* const lastB = inB + inLength - 8;
		for (; inA < lastA; inA += 8, inB += 8)
			if (Load8(inA) != Load8(inB))
				return false;
		return Load8(lastA) == Load8(lastB);
	}
	// Two words that may overlap cover 4 to 7 bytes: for a length of 6 they are bytes 0 to 3 and 2
	// to 5.
	if (inLength >= 4)
		return Load4(inA) == Load4(inB) && Load4(inA + inLength - 4) == Load4(inB + inLength - 4);
	if (inLength == 0)
		return true;
	// First, middle and last byte cover lengths 1 to 3: indexes 0, 0, 0 for one byte, 0, 1, 1 for
	// two and 0, 1, 2 for three.
	return inA[0] == inB[0] && inA[inLength / 2] == inB[inLength / 2] && inA[inLength - 1] == inB[inLength - 1];
}

// The hash and the length go first, since they turn down nearly every wrong entry without touching
// the name's bytes. SameName needs the equal lengths established here.
template <class Entry>
bool IsNamed(const Entry& inEntry, std::string_view inName, uLONG inHash)
{
	return inEntry.hash == inHash && inEntry.name.size() == inName.size() && SameName(inEntry.name.data(), inName.data(), inName.size());
}

// Position of the entry, or -1; small lists are scanned, hashes compared before names. The
// entries' address is taken once: nothing in the probe writes memory.
template <class Table, class List>
sLONG FindInEntries(const Table& inTable, const List& inEntries, std::string_view inName, uLONG inHash)
{
	const size_t count = inEntries.size();
	if (count == 0)
		return -1;
	const auto* const entries = &inEntries[0];
	// An empty table means that none is built, not that there are no entries, so the list itself
	// is searched.
	if (inTable.empty()) {
		for (size_t i = 0; i < count; ++i)
			if (IsNamed(entries[i], inName, inHash))
				return sLONG(i);
		return -1;
	}
	const size_t mask = inTable.size() - 1;
	// The loop has no end condition of its own: it stops at the name or at a free slot. That works
	// because at least half the slots are kept free, by TableSizeFor and by NoteAppended.
	for (size_t slot = inHash & mask;; slot = (slot + 1) & mask) {
		const sLONG stored = inTable.Get(slot);
		if (stored == 0)
			return -1;
		if (IsNamed(entries[size_t(stored - 1)], inName, inHash))
			return stored - 1;
	}
}

// After an entry was appended: the table takes it, or is dropped when it would fill past half.
template <class Table, class List>
void NoteAppended(Table& ioTable, const List& inEntries)
{
	if (ioTable.empty())
		return;
	// With 16 slots the eighth entry still goes in (8 * 2 = 16), while the ninth drops the table,
	// and the next lookup builds one of 32. The new entry must already stand at the end of the
	// list when this is called.
	if (inEntries.size() * 2 > ioTable.size())
		ioTable.clear();
	else
		PutInTable(ioTable, inEntries, inEntries.size() - 1);
}

} // namespace

// --- StPackedDictionaryKey

StPackedDictionaryKey::StPackedDictionaryKey(const VString& inName)
	: fName(inName.ToUTF8())
	, fHash(HashOf(fName))
{}

void StPackedDictionaryKey::GetString(VString& outName) const
{
	outName.FromUTF8(fName);
}


// --- VBagArray

VValueBag* VBagArray::GetNth(VIndex inIndex) const
{
	if (inIndex < 1 || inIndex > GetCount())
		return nullptr;
	// The first bag has a member of its own, so index 2 is fMore[0]. The pointer is lent: the
	// array keeps its reference.
	return inIndex == 1 ? fFirst.Get() : fMore[size_t(inIndex - 2)].Get();
}

void VBagArray::AddTail(VValueBag* inBag)
{
	if (!inBag)
		return;
	if (!fFirst)
		fFirst = VRefPtr<VValueBag>(inBag);
	else
		fMore.emplace_back(inBag);
}

void VBagArray::Insert(VValueBag* inBag, VIndex inIndex)
{
	if (!inBag)
		return;
	// Out-of-range places are moved to the nearest valid one: with three bags, 0 becomes 1 and 9
	// becomes 4, which appends.
	inIndex = std::clamp<VIndex>(inIndex, 1, GetCount() + 1);
	VRefPtr<VValueBag> bag(inBag);
	if (inIndex == 1) {
		// The old first bag becomes the head of fMore. For an empty array there is none to move,
		// and pushing a null one would break the rule that fMore holds real bags.
		if (fFirst)
			fMore.insert(fMore.begin(), std::move(fFirst));
		fFirst = std::move(bag);
	} else {
		fMore.insert(fMore.begin() + (inIndex - 2), std::move(bag));
	}
}

void VBagArray::DeleteNth(VIndex inIndex)
{
	if (inIndex < 1 || inIndex > GetCount())
		return;
	if (inIndex > 1) {
		fMore.erase(fMore.begin() + (inIndex - 2));
	} else if (fMore.empty()) {
		fFirst = nullptr;
	} else {
		// The second bag moves up to be the first. fFirst must not be empty while fMore has bags,
		// because AddTail takes an empty fFirst for an empty array.
		fFirst = std::move(fMore.front());
		fMore.erase(fMore.begin());
	}
}

void VBagArray::Destroy()
{
	fMore.clear();
	fFirst = nullptr;
}

VBagArray* VBagArray::Clone() const
{
	// A deep copy, bag by bag. The smart pointer holds the new array until Forget hands it to the
	// caller, so an exception on the way frees it.
	VRefPtr<VBagArray> copy(new VBagArray, false);
	copy->fMore.reserve(fMore.size());
	for (VIndex i = 1; i <= GetCount(); ++i)
		copy->AddTail(VRefPtr<VValueBag>(GetNth(i)->Clone(), false).Get());
	return copy.Forget();
}

// --- VValueBag: attribute names

VValueBag::AttributeName::AttributeName(std::string_view inName)
	: fSize(inName.size())
{
	// Short names lie inside the object and longer ones on the heap; fData points to whichever is
	// in use. No terminating zero is stored, so fSize must go with the pointer everywhere.
	if (fSize > kInPlace)
		fData = new char[fSize];
	if (fSize > 0)
		std::memcpy(fData, inName.data(), fSize);
}

void VValueBag::AttributeName::TakeFrom(AttributeName& ioOther) noexcept
{
	// Overwrites fData without freeing it, so an assignment has to delete its old heap name first.
	fSize = std::exchange(ioOther.fSize, 0);
	// An in-place name must be copied, since taking the pointer would leave it aimed into the
	// other object. A heap name changes hands, and the other is pointed back to its own room so
	// that it doesn't free what it gave away.
	if (ioOther.fData == ioOther.fInPlace) {
		fData = fInPlace;
		std::memcpy(fInPlace, ioOther.fInPlace, kInPlace); // a fixed size: a few moves, no call
	} else {
		fData = std::exchange(ioOther.fData, ioOther.fInPlace);
	}
}

VValueBag::AttributeName& VValueBag::AttributeName::operator=(AttributeName&& ioOther) noexcept
{
	if (this != &ioOther) {
		if (fData != fInPlace)
			delete[] fData;
		TakeFrom(ioOther);
	}
	return *this;
}

// --- VValueBag: element lists

void VValueBag::ElementList::Add(VValueBag* inBag)
{
	if (!inBag)
		return;
	// A list holds its bags in one of two forms: a lone bag in single, or an array in bags, never
	// both. The common case of one child thus needs no array; the second child makes Array()
	// switch the form.
	if (!bags && !single)
		single = VRefPtr<VValueBag>(inBag);
	else
		Array()->AddTail(inBag);
}

VBagArray* VValueBag::ElementList::Array() const
{
	// Changes the form of the list though it is const: the lone bag moves into a new array, which
	// then stays, even with one bag in it. An empty list gets an empty array. What the list
	// contains is the same before and after.
	if (!bags) {
		bags = VRefPtr<VBagArray>(new VBagArray, false);
		bags->fFirst = std::move(single);
	}
	return bags.Get();
}

VValueBag::ElementLists& VValueBag::ElementLists::operator=(ElementLists&& ioOther) noexcept
{
	if (this != &ioOther) {
		Release();
		TakeFrom(ioOther);
	}
	return *this;
}

void VValueBag::ElementLists::TakeFrom(ElementLists& ioOther) noexcept
{
	// Called on an empty list using its own room.
	if (ioOther.fData != ioOther.Inline()) {
		// A heap block changes hands whole. The other list goes back to its inline room, which
		// holds one entry, and so remains usable.
		fData = std::exchange(ioOther.fData, ioOther.Inline());
		fCapacity = std::exchange(ioOther.fCapacity, 1);
		fSize = std::exchange(ioOther.fSize, 0);
		return;
	}
	// An inline entry can't be taken by pointer, as it lies inside the other object, so it is
	// moved and its emptied remains are destroyed by clear().
	if (ioOther.fSize == 1) {
		new (fData) ElementList(std::move(ioOther.fData[0]));
		fSize = 1;
		ioOther.clear();
	}
}

void VValueBag::ElementLists::MoveTo(size_t inCapacity)
{
	// Raw memory: each list is built in it by a move and the old one destroyed by hand. inCapacity
	// must be at least fSize, which doesn't change. References to lists are invalid afterwards.
	auto* data = static_cast<ElementList*>(::operator new(inCapacity * sizeof(ElementList)));
	for (uLONG i = 0; i < fSize; ++i) {
		new (data + i) ElementList(std::move(fData[i]));
		fData[i].~ElementList();
	}
	if (fData != Inline())
		::operator delete(fData);
	fData = data;
	fCapacity = uLONG(inCapacity);
}

void VValueBag::ElementLists::push_back(ElementList&& inList)
{
	// Capacity doubles from the inline single entry: 1, 2, 4, 8.
	if (fSize == fCapacity)
		MoveTo(size_t(fCapacity) * 2);
	new (fData + fSize) ElementList(std::move(inList));
	++fSize;
}

void VValueBag::ElementLists::erase(size_t inPosition)
{
	// The later lists move down by one, which keeps their order: removing position 1 of a, b, c, d
	// gives a, c, d, and the emptied last place is destroyed. The position must be valid, and a
	// table of positions built before is stale afterwards.
	for (size_t i = inPosition; i + 1 < fSize; ++i)
		fData[i] = std::move(fData[i + 1]);
	fData[--fSize].~ElementList();
}

void VValueBag::ElementLists::reserve(size_t inCount)
{
	if (inCount > fCapacity)
		MoveTo(inCount);
}

void VValueBag::ElementLists::clear()
{
	// Destroys the lists but keeps the memory for reuse; Release() also gives that back.
	while (fSize > 0)
		fData[--fSize].~ElementList();
}

void VValueBag::ElementLists::Release()
{
	clear();
	if (fData != Inline())
		::operator delete(fData);
	fData = Inline();
	fCapacity = 1;
}

// --- VValueBag: position tables

VValueBag::PositionTable& VValueBag::PositionTable::operator=(PositionTable&& ioOther) noexcept
{
	if (this != &ioOther) {
		delete[] fHeap;
		fHeap = std::exchange(ioOther.fHeap, nullptr);
		fSize = std::exchange(ioOther.fSize, 0);
		std::copy(std::begin(ioOther.fInline), std::end(ioOther.fInline), std::begin(fInline));
	}
	return *this;
}

void VValueBag::PositionTable::clear()
{
	delete[] fHeap;
	fHeap = nullptr;
	fSize = 0;
}

void VValueBag::PositionTable::assign(size_t inSize)
{
	clear();
	// The one small size uses the bytes inside the object, any other a heap array of longs. Both
	// start at zero, which marks every slot as free.
	if (inSize == kInlineSlots)
		std::fill(std::begin(fInline), std::end(fInline), uint8_t(0));
	else
		fHeap = new sLONG[inSize]();
	fSize = uLONG(inSize);
}

void VValueBag::PositionTable::AssignInline(const uint8_t (&inSlots)[kInlineSlots])
{
	// Must come first: Set() chooses the storage by whether fHeap is null, so an old heap array
	// left in place would hide the inline slots.
	clear();
	std::memcpy(fInline, inSlots, kInlineSlots);
	fSize = uLONG(kInlineSlots);
}

void VValueBag::PositionTable::Set(size_t inSlot, sLONG inPosition)
{
	if (fHeap)
		fHeap[inSlot] = inPosition;
	else
		fInline[inSlot] = uint8_t(inPosition); // at most half the slots are taken: a small number
}

// --- VValueBag: values

void VValueBag::ValueRelease::operator()(VValueSingle* inValue) const
{
	if (fInBlock)
		inValue->~VValueSingle(); // the block goes with the bag
	else
		delete inValue;
}

// The values first, then the attributes that own them.
const size_t VValueBag::kRoomOffset = (sizeof(VValueBag) + kValueSlotAlign - 1) / kValueSlotAlign * kValueSlotAlign;

// One allocation holds the bag, its value slots and its attribute array. Here the room is just
// made and noted; MakeValueBlock puts it to use later. The count is a forecast, so a bag that gets
// more attributes still works, with the surplus on the heap.
VValueBag* VValueBag::NewWithRoom(size_t inCount)
{
	inCount = std::min(inCount, kMaxValueSlots);
	if (inCount == 0)
		return new VValueBag;
	void* memory = ::operator new(kRoomOffset + inCount * (kValueSlotStride + sizeof(Attribute)));
	auto* bag = new (memory) VValueBag;
	bag->fRoomSlots = uLONG(inCount);
	return bag;
}

void VValueBag::MakeValueBlock(size_t inCount)
{
	// A bag that already has attributes is left alone, because UseRoom below empties the list. A
	// second call is harmless too, since the slots already given out must stay where they are.
	if (fSlots || !fAttributes.empty() || inCount == 0)
		return;
	inCount = std::min(inCount, kMaxValueSlots);
	// The attributes start right behind the last value slot, so whatever the count, that place
	// must be aligned for them.
	static_assert(kValueSlotStride % alignof(Attribute) == 0);
	if (inCount <= fRoomSlots) {
		// Uses the full count the room was sized for. A bag made for 10 and now asked for 4 has
		// its attribute array behind slot 10 and keeps all ten slots.
		inCount = fRoomSlots; // the room's layout
		fSlots = Room();
	} else {
		fValueBlock.reset(new std::byte[inCount * (kValueSlotStride + sizeof(Attribute))]);
		fSlots = fValueBlock.get();
	}
	fValueBlockUsed = 0;
	fValueBlockSlots = uLONG(inCount);
	fAttributes.UseRoom(fSlots + inCount * kValueSlotStride, inCount);
}

void VValueBag::MoveValuesOutOfRoom()
{
	// Slots without an fValueBlock are those inside the bag's own allocation. Anything else can be
	// handed to another bag as it is.
	if (!fSlots || fValueBlock)
		return;
	// A local bag has no room of its own, so its value block is a separate heap block that can
	// change owner.
	VValueBag moved;
	moved.MakeValueBlock(fAttributes.size());
	moved.fAttributes.reserve(fAttributes.size());
	for (Attribute& a : fAttributes) {
		// A value in a slot can't leave that memory, so it is copied; a value with its own heap
		// memory just changes owner. CopyValue itself turns to the heap when the new block is
		// full.
		ValuePtr value = a.value.get_deleter().fInBlock ? moved.CopyValue(*a.value) : std::move(a.value);
		moved.fAttributes.push_back({ std::move(a.name), a.hash, std::move(value) });
	}
	// The stolen list points into moved's block, so the block has to follow at once. The old room
	// needs no freeing: it goes with the bag's own memory.
	fAttributes = std::move(moved.fAttributes); // the room's values go here
	fValueBlock = std::move(moved.fValueBlock);
	fSlots = std::exchange(moved.fSlots, nullptr);
	fValueBlockUsed = moved.fValueBlockUsed;
	fValueBlockSlots = moved.fValueBlockSlots;
	// The positions stay: so does the index.
}

// --- VValueBag: the attribute list

VValueBag::AttributeList& VValueBag::AttributeList::operator=(AttributeList&& ioOther) noexcept
{
	if (this != &ioOther) {
		Release();
		Steal(ioOther);
	}
	return *this;
}

void VValueBag::AttributeList::Steal(AttributeList& ioOther) noexcept
{
	// Takes the pointers without releasing anything, so this list must be empty. If fInRoom is
	// set, fData lies in a block owned elsewhere, and whoever moves the list must move that block
	// as well.
	fData = std::exchange(ioOther.fData, nullptr);
	fSize = std::exchange(ioOther.fSize, 0);
	fCapacity = std::exchange(ioOther.fCapacity, 0);
	fInRoom = std::exchange(ioOther.fInRoom, false);
}

void VValueBag::AttributeList::MoveTo(size_t inCapacity)
{
	// Moves the attributes, not their values: each attribute owns its value by pointer, so value
	// addresses hold while the list grows.
	auto* data = static_cast<Attribute*>(::operator new(inCapacity * sizeof(Attribute)));
	for (uLONG i = 0; i < fSize; ++i) {
		new (data + i) Attribute(std::move(fData[i]));
		fData[i].~Attribute();
	}
	// Room memory belongs to the bag or its value block and must not be freed by itself. The part
	// given up stays unused until the block goes.
	if (!fInRoom)
		::operator delete(fData);
	fData = data;
	fCapacity = uLONG(inCapacity);
	fInRoom = false;
}

void VValueBag::AttributeList::push_back(Attribute&& inAttribute)
{
	// Starts with 4 places when there are none, then doubles: 4, 8, 16.
	if (fSize == fCapacity)
		MoveTo(std::max<size_t>(4, size_t(fCapacity) * 2));
	new (fData + fSize) Attribute(std::move(inAttribute));
	++fSize;
}

void VValueBag::AttributeList::erase(size_t inPosition)
{
	for (size_t i = inPosition; i + 1 < fSize; ++i)
		fData[i] = std::move(fData[i + 1]);
	fData[--fSize].~Attribute();
}

void VValueBag::AttributeList::reserve(size_t inCount)
{
	if (inCount > fCapacity)
		MoveTo(inCount);
}

void VValueBag::AttributeList::clear()
{
	while (fSize > 0)
		fData[--fSize].~Attribute();
}

void VValueBag::AttributeList::UseRoom(void* inRoom, size_t inCount)
{
	// The list borrows this memory and never frees it, so the memory must outlive the attributes
	// and be aligned for them. Whatever the list held before is destroyed.
	Release();
	fData = static_cast<Attribute*>(inRoom);
	fCapacity = uLONG(inCount);
	fInRoom = true;
}

void VValueBag::AttributeList::Release()
{
	clear();
	if (!fInRoom)
		::operator delete(fData);
	fData = nullptr;
	fCapacity = 0;
	fInRoom = false;
}

VValueBag::ValuePtr VValueBag::NewValueOfKind(ValueKind inKind)
{
	// Slots are handed out in order and never reused: a replaced value is destroyed, but its slot
	// stays spent until the block goes. The counter advances only when a value was really made, so
	// a kind that has no place in a block costs no slot.
	if (fValueBlockUsed < fValueBlockSlots) {
		if (VValueSingle* value = MakeValueAt(inKind, fSlots + size_t(fValueBlockUsed) * kValueSlotStride)) {
			++fValueBlockUsed;
			// The true makes the deleter run the destructor alone. Without it, delete would be
			// called on an address inside the block.
			return ValuePtr(value, ValueRelease(true));
		}
	}
	// The result is null when the kind can't be made at all; ReadContentCounted takes that as bad
	// data.
	return ValuePtr(CreateValueOfKind(inKind));
}

VValueBag::ValuePtr VValueBag::CopyValue(const VValueSingle& inValue)
{
	if (fValueBlockUsed < fValueBlockSlots) {
		if (VValueSingle* value = CopyValueAt(inValue, fSlots + size_t(fValueBlockUsed) * kValueSlotStride)) {
			++fValueBlockUsed;
			return ValuePtr(value, ValueRelease(true));
		}
	}
	// Reached when the slots are used up, and for blobs, pictures, texts and subclasses, for which
	// CopyValueAt gives null. Clone keeps the real class of the value.
	return ValuePtr(inValue.CloneSingle());
}

// --- VValueBag: life

const StPackedDictionaryKey VValueBag::CDataAttributeName("<>");

VValueBag::VValueBag(const VValueBag& inOther)
	: IRefCountable()
{
	*this = inOther;
}

VValueBag& VValueBag::operator=(const VValueBag& inOther)
{
	if (this == &inOther)
		return *this;
	// Built apart and taken at the end: the other bag may be one of this one's children.
	VValueBag copy;
	// Pairs of source bag and still empty copy. This list replaces recursion, so the depth of the
	// tree doesn't use up the stack. The plain pointers stay good because each new bag is already
	// held by its parent, up to copy itself.
	std::vector<std::pair<const VValueBag*, VValueBag*>> pending;
	copy.CopyLevel(inOther, pending);
	while (!pending.empty()) {
		auto [from, to] = pending.back();
		pending.pop_back();
		to->CopyLevel(*from, pending);
	}
	TakeContent(copy);
	return *this;
}

void VValueBag::CopyLevel(const VValueBag& inOther, std::vector<std::pair<const VValueBag*, VValueBag*>>& ioPending)
{
	// Must precede reserve and the first push_back: it works on an empty list alone. The reserve
	// then has an effect only when there are more attributes than the block may hold.
	MakeValueBlock(inOther.fAttributes.size());
	fAttributes.reserve(inOther.fAttributes.size());
	for (const Attribute& a : inOther.fAttributes)
		fAttributes.push_back({ AttributeName(a.name), a.hash, CopyValue(*a.value) });
	fElements.reserve(inOther.fElements.size());
	for (const ElementList& e : inOther.fElements) {
		ElementList copy{ e.name, e.hash, nullptr, nullptr };
		const VIndex count = e.Count();
		// Goes straight to the array form when several bags will follow, so fMore grows once. The
		// first bag takes fFirst, hence count - 1.
		if (count > 1)
			copy.Array()->fMore.reserve(size_t(count - 1));
		for (VIndex i = 1; i <= count; ++i) {
			const VValueBag* from = e.Nth(i);
			VRefPtr<VValueBag> child(NewWithRoom(from->fAttributes.size()), false);
			// The child joins its parent empty and in its final place; its content is filled in
			// when the work list gets to it. The order of that work therefore has no effect on the
			// order of the elements.
			ioPending.emplace_back(from, child.Get());
			copy.Add(child.Get());
		}
		fElements.push_back(std::move(copy));
	}
}

VValueBag::~VValueBag()
{
	ReleaseElements(fElements);
}

void VValueBag::ReleaseElements(ElementLists& ioElements)
{
	// A bag whose last reference goes here would free its own children from its destructor,
	// one set of frames per level: it hands its lists to the work list first and dies
	// childless. The list is made only when there are grandchildren to free.
	std::vector<ElementList> pending;
	auto takeApartBag = [&pending](VValueBag* ioBag) {
		// A bag with another owner survives, so its children must stay in it. One without children
		// can die with no further calls.
		if (ioBag->GetRefCount() != 1 || ioBag->fElements.empty())
			return;
		for (ElementList& e : ioBag->fElements)
			pending.push_back(std::move(e));
		ioBag->fElements.clear();
		ioBag->fElementIndex.clear();
	};
	auto takeApart = [&takeApartBag](ElementList& ioList) {
		if (ioList.single) {
			takeApartBag(ioList.single.Get());
		} else if (ioList.bags && ioList.bags->GetRefCount() == 1) { // else held elsewhere: nothing below it is freed now
			for (size_t i = 0, count = size_t(ioList.bags->GetCount()); i < count; ++i)
				takeApartBag(ioList.bags->At(i).Get());
		}
	};
	// First the grandchildren are put aside, then clear() frees the children, which by then have
	// no lists left. The loop below repeats this level by level, so a chain of a thousand bags
	// needs no deeper stack than a chain of three.
	for (ElementList& e : ioElements)
		takeApart(e);
	ioElements.clear();
	while (!pending.empty()) {
		// Moved out before the pop, because takeApart adds to pending and may reallocate it, which
		// would leave a reference into it dangling.
		ElementList list = std::move(pending.back());
		pending.pop_back();
		takeApart(list);
	}
}

void VValueBag::TakeContent(VValueBag& ioOther)
{
	if (&ioOther == this)
		return;
	// Values in the other bag's room go when it does: they come over as copies.
	ioOther.MoveValuesOutOfRoom();
	// The old children are kept until the end: the other bag may live among them and would be
	// freed while its content is still being taken.
	ElementLists old = std::move(fElements);
	// Assigning destroys the old attributes, whose values may lie in the old block, so this has to
	// come before the block is replaced on the next line.
	fAttributes = std::move(ioOther.fAttributes);
	// After the attributes: the old values went with the old block still there.
	fValueBlock = std::move(ioOther.fValueBlock);
	fSlots = std::exchange(ioOther.fSlots, nullptr);
	fValueBlockUsed = ioOther.fValueBlockUsed;
	fValueBlockSlots = ioOther.fValueBlockSlots;
	ioOther.fValueBlockUsed = ioOther.fValueBlockSlots = 0;
	fElements = std::move(ioOther.fElements);
	// The positions stay: the indexes go along.
	fIndex = std::move(ioOther.fIndex);
	fElementIndex = std::move(ioOther.fElementIndex);
	// Clears what is left of the other bag, which ends up empty and can be filled again.
	ioOther.Destroy();
	ReleaseElements(old);
}

void VValueBag::Destroy()
{
	// Releasing the list also makes it forget its borrowed memory. fRoomSlots is kept, so a later
	// MakeValueBlock can use the bag's own room once more.
	fAttributes.Release(); // before the block that may hold them
	fValueBlock.reset();
	fSlots = nullptr;
	fValueBlockUsed = fValueBlockSlots = 0;
	ReleaseElements(fElements);
	fIndex.clear();
	fElementIndex.clear();
}

// --- Attributes

void VValueBag::RebuildIndex() const
{
	BuildTable(fIndex, fAttributes);
}

sLONG VValueBag::FindAttributeNamed(std::string_view inName, uLONG inHash) const
{
	// The sixth attribute is the first to bring a table into play, at the next lookup and not when
	// it is added. Const covers the content alone: this lookup may fill the index.
	if (fAttributes.size() > kIndexThreshold && fIndex.empty())
		RebuildIndex();
	return FindInEntries(fIndex, fAttributes, inName, inHash);
}

const VValueSingle* VValueBag::GetNthAttribute(VIndex inIndex, VString* outName) const
{
	if (inIndex < 1 || inIndex > GetAttributesCount())
		return nullptr;
	const Attribute& a = fAttributes[size_t(inIndex - 1)];
	if (outName)
		outName->FromUTF8(a.name);
	return a.value.get();
}

// The pointer is lent by the bag. It stays good while other attributes are added, since values
// don't move, but not after this attribute is replaced or removed.
const VValueSingle* VValueBag::GetAttribute(const StKey& inName) const
{
	sLONG i = FindAttribute(inName);
	return i >= 0 ? fAttributes[size_t(i)].value.get() : nullptr;
}

VValueSingle* VValueBag::GetAttribute(const StKey& inName)
{
	sLONG i = FindAttribute(inName);
	return i >= 0 ? fAttributes[size_t(i)].value.get() : nullptr;
}

bool VValueBag::GetAttribute(const StKey& inName, VValueSingle& outValue) const
{
	const VValueSingle* value = GetAttribute(inName);
	if (!value)
		return false;
	// The caller may pass the stored value itself as the target; it then already has the right
	// content.
	if (value != &outValue)
		outValue.FromValue(*value);
	return true;
}

// Takes ownership of inValue, which must come from new, as the bag will delete it. It must not be
// a value this bag holds already: replacing would free it, or two attributes would own it. Null
// changes nothing and doesn't remove the attribute.
void VValueBag::SetAndAdoptAttribute(const StKey& inName, VValueSingle* inValue)
{
	if (!inValue)
		return;
	sLONG i = FindAttribute(inName);
	if (i >= 0) {
		fAttributes[size_t(i)].value = ValuePtr(inValue);
		return;
	}
	fAttributes.push_back({ AttributeName(inName.GetKey()), inName.GetHashCode(), ValuePtr(inValue) });
	NoteAppended(fIndex, fAttributes);
}

void VValueBag::AdoptAttributeNamed(std::string_view inName, uLONG inHash, ValuePtr&& inValue)
{
	// Replaces an existing value in place, so the attribute keeps its position and the table stays
	// right. The deleter moves with the pointer, so slot and heap values can take each other's
	// place; a slot value must come from this bag's own block.
	if (const sLONG i = FindAttributeNamed(inName, inHash); i >= 0) {
		fAttributes[size_t(i)].value = std::move(inValue);
		return;
	}
	fAttributes.push_back({ AttributeName(inName), inHash, std::move(inValue) });
	NoteAppended(fIndex, fAttributes);
}

void VValueBag::SetAttribute(const StKey& inName, const VValueSingle& inValue)
{
	SetAndAdoptAttribute(inName, inValue.CloneSingle());
}

// Never adds: an unknown name leaves the bag as it is and gives false. The value is cloned, so the
// caller keeps its own.
bool VValueBag::ReplaceAttribute(const StKey& inName, const VValueSingle& inValue)
{
	sLONG i = FindAttribute(inName);
	if (i < 0)
		return false;
	fAttributes[size_t(i)].value = ValuePtr(inValue.CloneSingle());
	return true;
}

void VValueBag::RemoveAttribute(const StKey& inName)
{
	sLONG i = FindAttribute(inName);
	if (i < 0)
		return;
	fAttributes.erase(size_t(i));
	// Positions after it moved: the index is rebuilt on the next lookup.
	fIndex.clear();
}

bool VValueBag::GetBool(const StKey& inName, bool& outValue) const
{
	// A missing attribute leaves outValue untouched. GetBoolOrDefault and its siblings depend on
	// this, as they pass their default in as the output. ReadBagAttributeInt16 differs and writes
	// 0.
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetBoolean();
	return v != nullptr;
}

bool VValueBag::GetByte(const StKey& inName, sBYTE& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetByte();
	return v != nullptr;
}

bool VValueBag::GetWord(const StKey& inName, sWORD& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetWord();
	return v != nullptr;
}

bool VValueBag::ReadBagAttributeInt16(const StKey& inName, sWORD& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	// Keeps the low 16 bits of the long: 70000 becomes 4464 and 40000 becomes -25536.
	outValue = sWORD(uint16_t(uint32_t(v ? v->GetLong() : 0)));
	return v != nullptr;
}

bool VValueBag::GetLong(const StKey& inName, sLONG& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetLong();
	return v != nullptr;
}

bool VValueBag::GetLong8(const StKey& inName, sLONG8& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetLong8();
	return v != nullptr;
}

bool VValueBag::GetReal(const StKey& inName, Real& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		outValue = v->GetReal();
	return v != nullptr;
}

bool VValueBag::GetString(const StKey& inName, VString& outValue) const
{
	const VValueSingle* v = GetAttribute(inName);
	if (v)
		v->GetString(outValue);
	return v != nullptr;
}

bool VValueBag::GetTime(const StKey& inName, VTime& outValue) const
{
	return GetAttribute(inName, outValue);
}

bool VValueBag::GetDuration(const StKey& inName, VDuration& outValue) const
{
	return GetAttribute(inName, outValue);
}

bool VValueBag::GetVUUID(const StKey& inName, VUUID& outValue) const
{
	return GetAttribute(inName, outValue);
}

bool VValueBag::GetBoolOrDefault(const StKey& inName, bool inDefault) const
{
	GetBool(inName, inDefault);
	return inDefault;
}

sLONG VValueBag::GetLongOrDefault(const StKey& inName, sLONG inDefault) const
{
	GetLong(inName, inDefault);
	return inDefault;
}

sLONG8 VValueBag::GetLong8OrDefault(const StKey& inName, sLONG8 inDefault) const
{
	GetLong8(inName, inDefault);
	return inDefault;
}

Real VValueBag::GetRealOrDefault(const StKey& inName, Real inDefault) const
{
	GetReal(inName, inDefault);
	return inDefault;
}

VString VValueBag::GetStringOrDefault(const StKey& inName, const VString& inDefault) const
{
	VString result(inDefault);
	GetString(inName, result);
	return result;
}

// These setters replace the kind along with the value: SetWord on an attribute that held a long
// leaves a VWord, and that is what gets written to a stream.
void VValueBag::SetBool(const StKey& inName, bool inValue) { SetAndAdoptAttribute(inName, new VBoolean(inValue)); }
void VValueBag::SetByte(const StKey& inName, sBYTE inValue) { SetAndAdoptAttribute(inName, new VByte(inValue)); }
void VValueBag::SetWord(const StKey& inName, sWORD inValue) { SetAndAdoptAttribute(inName, new VWord(inValue)); }
void VValueBag::SetLong(const StKey& inName, sLONG inValue) { SetAndAdoptAttribute(inName, new VLong(inValue)); }
void VValueBag::SetLong8(const StKey& inName, sLONG8 inValue) { SetAndAdoptAttribute(inName, new VLong8(inValue)); }
void VValueBag::SetReal(const StKey& inName, Real inValue) { SetAndAdoptAttribute(inName, new VReal(inValue)); }
void VValueBag::SetString(const StKey& inName, const VString& inValue) { SetAttribute(inName, inValue); }

void VValueBag::SetString(const StKey& inName, VString&& ioValue)
{
	// Moving from a subclass into a plain VString would lose its class, so such a value is cloned
	// instead and ioValue stays as it was.
	if (typeid(ioValue) != typeid(VString)) {
		SetAttribute(inName, ioValue);
		return;
	}
	// Takes a slot of the block if one is free, then moves the text into it, which spares the
	// clone that the const version makes.
	ValuePtr value = NewValueOfKind(VK_STRING);
	if (!value)
		return;
	static_cast<VString&>(*value) = std::move(ioValue);
	AdoptAttributeNamed(inName.GetKey(), inName.GetHashCode(), std::move(value));
}
void VValueBag::SetTime(const StKey& inName, const VTime& inValue) { SetAttribute(inName, inValue); }
void VValueBag::SetDuration(const StKey& inName, const VDuration& inValue) { SetAttribute(inName, inValue); }
void VValueBag::SetVUUID(const StKey& inName, const VUUID& inValue) { SetAttribute(inName, inValue); }

void VValueBag::SetCData(const VString& inText)
{
	// Stored as an ordinary attribute under "<>", so copies and streams carry it without special
	// handling.
	SetString(CDataAttributeName, inText);
}

// --- Elements

void VValueBag::RebuildElementIndex() const
{
	BuildTable(fElementIndex, fElements);
}

sLONG VValueBag::FindElementListNamed(std::string_view inName, uLONG inHash) const
{
	if (fElements.size() > kIndexThreshold && fElementIndex.empty())
		RebuildElementIndex();
	return FindInEntries(fElementIndex, fElements, inName, inHash);
}

// The reference points into fElements and is good until a list is added or removed. Adding bags to
// the list itself doesn't disturb it.
VValueBag::ElementList& VValueBag::GetOrMakeElementList(std::string_view inName, uLONG inHash)
{
	sLONG i = FindElementListNamed(inName, inHash);
	if (i >= 0)
		return fElements[size_t(i)];
	fElements.push_back({ std::string(inName), inHash, nullptr, nullptr });
	NoteAppended(fElementIndex, fElements);
	return fElements.back();
}

void VValueBag::EraseElementList(sLONG inIndex)
{
	fElements.erase(size_t(inIndex));
	fElementIndex.clear(); // positions after it moved
}

const VBagArray* VValueBag::GetNthElementName(VIndex inIndex, VString* outName) const
{
	if (inIndex < 1 || inIndex > GetElementNamesCount())
		return nullptr;
	const ElementList& e = fElements[size_t(inIndex - 1)];
	if (outName)
		outName->FromUTF8(e.name);
	// Callers get an array even for a lone bag, so the list is switched to the array form here.
	// GetElementsCount and GetNthElement read either form and leave it alone.
	return e.Array();
}

const VBagArray* VValueBag::GetElements(const StKey& inName) const
{
	sLONG i = FindElementList(inName);
	return i >= 0 ? fElements[size_t(i)].Array() : nullptr;
}

VBagArray* VValueBag::GetElements(const StKey& inName)
{
	sLONG i = FindElementList(inName);
	return i >= 0 ? fElements[size_t(i)].Array() : nullptr;
}

VIndex VValueBag::GetElementsCount(const StKey& inName) const
{
	sLONG i = FindElementList(inName);
	return i >= 0 ? fElements[size_t(i)].Count() : 0;
}

VValueBag* VValueBag::GetNthElement(const StKey& inName, VIndex inIndex) const
{
	sLONG i = FindElementList(inName);
	return i >= 0 ? fElements[size_t(i)].Nth(inIndex) : nullptr;
}

bool VValueBag::BagContains(const VValueBag* inBag, const VValueBag* inTarget, sLONG inDepth)
{
	// Compares addresses, not content: two equal but separate bags don't count as the same.
	if (inBag == inTarget)
		return true;
	if (inDepth > kMaxDepth || !HasStackForRecursion())
		return true; // deeper than any bag we read: refuse as if it were a cycle
	for (const ElementList& e : inBag->fElements)
		for (VIndex i = 1, count = e.Count(); i <= count; ++i)
			if (BagContains(e.Nth(i), inTarget, inDepth + 1))
				return true;
	return false;
}

void VValueBag::AddElement(const StKey& inName, VValueBag* inBag)
{
	// A bag inside itself would make every walk of the tree endless.
	if (!inBag || BagContains(inBag, this, 0))
		return;
	GetOrMakeElementList(inName).Add(inBag);
}

VValueBag* VValueBag::AddNewElement(const StKey& inName)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// A bag just made has no children and can't contain this one, so the cycle search of
	// AddElement is not needed. The returned pointer is lent; the parent's list holds the
	// reference.
	GetOrMakeElementList(inName).Add(bag.Get());
	return bag.Get();
}

VValueBag* VValueBag::AddNewElement(const StKey& inName, size_t inAttributeCount)
{
	VRefPtr<VValueBag> bag(NewWithRoom(inAttributeCount), false);
	// Turns the room into slots at once, while the bag is still empty as MakeValueBlock requires.
	// The caller's first attributes can then use them.
	bag->MakeValueBlock(inAttributeCount);
	GetOrMakeElementList(inName).Add(bag.Get());
	return bag.Get();
}

VValueBag* VValueBag::GetUniqueElement(const StKey& inName) const
{
	const VBagArray* bags = GetElements(inName);
	return (bags && bags->GetCount() == 1) ? bags->GetNth(1) : nullptr;
}

VValueBag* VValueBag::RetainUniqueElement(const StKey& inName) const
{
	return RetainRefCountable(GetUniqueElement(inName));
}

VValueBag* VValueBag::GetUniqueElementByPath(const StKeyPath& inPath) const
{
	// An empty path answers this bag itself. A level with no element or several of that name ends
	// the walk with null.
	const VValueBag* bag = this;
	for (const StKey& key : inPath) {
		bag = bag->GetUniqueElement(key);
		if (!bag)
			return nullptr;
	}
	return const_cast<VValueBag*>(bag);
}

VValueBag* VValueBag::GetUniqueElementByPath(const VString& inSlashPath) const
{
	StKeyPath path;
	GetKeysFromPath(inSlashPath, path);
	return GetUniqueElementByPath(path);
}

VValueBag* VValueBag::GetElementByPathAndCreateIfDontExists(const StKeyPath& inPath)
{
	VValueBag* bag = this;
	for (const StKey& key : inPath) {
		VIndex count = bag->GetElementsCount(key);
		if (count == 0)
			bag = bag->AddNewElement(key);
		else if (count == 1)
			bag = bag->GetNthElement(key, 1);
		else
			return nullptr;
	}
	return bag;
}

VValueBag* VValueBag::RetainUniqueElementWithAttribute(const StKey& inElementName, const StKey& inAttributeName, const VValueSingle& inValue) const
{
	const VBagArray* bags = GetElements(inElementName);
	if (!bags)
		return nullptr;
	VValueBag* found = nullptr;
	for (VIndex i = 1; i <= bags->GetCount(); ++i) {
		VValueBag* bag = bags->GetNth(i);
		const VValueSingle* value = bag->GetAttribute(inAttributeName);
		// The stored value makes the comparison, so inValue is converted to its kind. A second
		// match gives null, just as no match does.
		if (value && value->CompareTo(inValue, true) == CR_EQUAL) {
			if (found)
				return nullptr;
			found = bag;
		}
	}
	return RetainRefCountable(found);
}

void VValueBag::RemoveElements(const StKey& inName)
{
	sLONG i = FindElementList(inName);
	if (i >= 0)
		EraseElementList(i);
}

bool VValueBag::RemoveNthElement(const StKey& inName, VIndex inIndex)
{
	sLONG i = FindElementList(inName);
	if (i < 0)
		return false;
	ElementList& e = fElements[size_t(i)];
	const VIndex count = e.Count();
	if (inIndex < 1 || inIndex > count)
		return false;
	// Removing the last bag takes the whole list away, so that the name no longer shows among the
	// element names.
	if (count == 1)
		EraseElementList(i);
	else
		e.Array()->DeleteNth(inIndex);
	return true;
}

void VValueBag::ReplaceElement(const StKey& inName, VValueBag* inBag)
{
	if (inBag && BagContains(inBag, this, 0))
		return;
	VRefPtr<VValueBag> keep(inBag); // the bag may be one of those removed
	sLONG i = FindElementList(inName);
	if (!inBag) {
		if (i >= 0)
			EraseElementList(i);
		return;
	}
	if (i < 0) {
		AddElement(inName, inBag);
		return;
	}
	ElementList& e = fElements[size_t(i)];
	// The list keeps its name and its place among the others, while its former bags are let go.
	// Clearing the array before setting single keeps to the rule that one form is in use at a
	// time.
	e.bags = nullptr;
	e.single = std::move(keep);
}

void VValueBag::SortElements(const StKey& inRootName, const std::vector<StBagElementsOrdering>& inOrdering)
{
	SortElementsOf(inRootName.GetKey(), inOrdering, 0);
}

void VValueBag::SortElementsOf(const std::string& inName, const std::vector<StBagElementsOrdering>& inOrdering, sLONG inDepth)
{
	if (inDepth > kMaxDepth || !HasStackForRecursion())
		return;
	// The first row for this bag's name decides. Without a row the order here stays, but the
	// children are still visited, since rows may exist for them.
	auto row = std::find_if(inOrdering.begin(), inOrdering.end(), [&](const StBagElementsOrdering& r) { return r.fElementName.GetKey() == inName; });
	if (row != inOrdering.end()) {
		auto rank = [&](const ElementList& e) {
			for (size_t i = 0; i < row->fChildrenOrder.size(); ++i)
				if (row->fChildrenOrder[i].GetKey() == e.name)
					return i;
			// Names the row doesn't list share the highest rank and go last. The stable sort keeps
			// their order: with b, a listed, the lists a, x, y, b become b, a, x, y.
			return row->fChildrenOrder.size();
		};
		std::stable_sort(fElements.begin(), fElements.end(), [&](const ElementList& a, const ElementList& b) { return rank(a) < rank(b); });
		fElementIndex.clear(); // positions moved
	}
	for (ElementList& e : fElements)
		for (VIndex i = 1, count = e.Count(); i <= count; ++i)
			e.Nth(i)->SortElementsOf(e.name, inOrdering, inDepth + 1);
}

void VValueBag::UnionClone(const VValueBag* inOther)
{
	if (!inOther)
		return;
	VValueBag copy(*inOther); // also right when inOther is this bag
	// Attributes of the other bag win over those of the same name here, while its elements are
	// added behind the existing ones.
	for (Attribute& a : copy.fAttributes) {
		if (a.value.get_deleter().fInBlock)
			SetAttribute(StKey(std::string_view(a.name)), *a.value); // its block goes with the copy
		else
			SetAndAdoptAttribute(StKey(std::string_view(a.name)), a.value.release());
	}
	for (ElementList& e : copy.fElements) {
		// The bags added are deep copies, held by this bag once the copy dies. None of them can
		// contain this bag, so no cycle search is needed.
		ElementList& target = GetOrMakeElementList(e.name, e.hash);
		for (VIndex i = 1, count = e.Count(); i <= count; ++i)
			target.Add(e.Nth(i));
	}
}

// --- Paths

void VValueBag::GetKeysFromUTF8PathNoCopy(const char* inPath, StKeyPath& outKeys)
{
	outKeys.clear();
	if (!inPath)
		return;
	std::string_view path(inPath);
	size_t start = 0;
	while (start <= path.size()) {
		size_t slash = path.find('/', start);
		if (slash == std::string_view::npos)
			slash = path.size();
		// Empty parts give no key: "a//b/" yields a and b, and "/" or an empty path yields none.
		if (slash > start)
			outKeys.emplace_back(path.substr(start, slash - start));
		start = slash + 1;
	}
}

void VValueBag::GetKeysFromPath(const VString& inPath, StKeyPath& outKeys)
{
	std::string utf8 = inPath.ToUTF8();
	GetKeysFromUTF8PathNoCopy(utf8.c_str(), outKeys);
}

// --- Streams

VError VValueBag::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	// The signature stands once, before the outermost bag. Nested bags are written by WriteContent
	// without it, so a reader must settle the byte order at the start.
	ioStream->PutLong(sLONG(kBagSignature));
	return WriteContent(ioStream, 0);
}

VError VValueBag::WriteContent(VStream* ioStream, sLONG inDepth) const
{
	if (inDepth > kMaxDepth || !HasStackForRecursion())
		return ioStream->SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
	// The layout is the attribute count and the attributes, then the count of element lists, each
	// with its name, its bag count and its bags in this same layout. An empty bag is two zero
	// counts, 8 bytes, the minimum that ReadContentCounted expects.
	ioStream->PutLong(sLONG(fAttributes.size()));
	for (const Attribute& a : fAttributes)
		if (VError err = PutAttribute(ioStream, a.name, *a.value); err != VE_OK)
			return err;
	ioStream->PutLong(sLONG(fElements.size()));
	for (const ElementList& e : fElements) {
		PutName(ioStream, e.name);
		const VIndex count = e.Count();
		ioStream->PutLong(count);
		for (VIndex i = 1; i <= count; ++i)
			if (VError err = e.Nth(i)->WriteContent(ioStream, inDepth + 1); err != VE_OK)
				return err;
	}
	return ioStream->GetLastError();
}

// --- The stream form written piece by piece

void VValueBag::StreamWriter::PutSignature()
{
	// The calls must follow the layout of WriteContent: signature, BeginLevel, the attributes,
	// PutElementListCount, then each PutElementList followed by its bags. Counts go out ahead of
	// the items and are not checked, so the caller must deliver exactly what was announced.
	fStream->PutLong(sLONG(kBagSignature));
}

VError VValueBag::StreamWriter::BeginLevel(sLONG inDepth, sLONG inAttributeCount)
{
	// The same depth limit as in reading, so that what is written can be read again.
	if (inDepth > kMaxDepth || !HasStackForRecursion())
		return fStream->SetError(VE_VALUE_CANNOT_BE_SERIALIZED);
	return fStream->PutLong(inAttributeCount);
}

VError VValueBag::StreamWriter::PutAttribute(const StKey& inName, const VValueSingle& inValue)
{
	// The namespace is spelled out to reach the free function; the plain name would find this
	// method.
	return ulmo::PutAttribute(fStream, inName.GetKey(), inValue);
}

VError VValueBag::StreamWriter::PutElementListCount(sLONG inCount)
{
	return fStream->PutLong(inCount);
}

VError VValueBag::StreamWriter::PutElementList(const StKey& inName, sLONG inBagCount)
{
	PutName(fStream, inName.GetKey());
	return fStream->PutLong(inBagCount);
}

VError VValueBag::StreamWriter::PutBag(const VValueBag& inBag, sLONG inDepth)
{
	// inDepth is the level of inBag itself, one more than that of the bag it is listed in. The bag
	// is written without a signature, since that stands at the start of the stream.
	return inBag.WriteContent(fStream, inDepth);
}

VError VValueBag::StreamWriter::GetError() const
{
	return fStream->GetLastError();
}

VError VValueBag::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	// Comes first, so any failure below leaves this bag empty and not with its former content.
	Destroy();
	sLONG signature = 0;
	VError err = ioStream->GetLong(signature);
	if (err != VE_OK)
		return err;
	// Kept so that the caller's setting can be restored after the content is read, whether that
	// succeeded or not.
	bool oldSwap = ioStream->NeedSwap();
	if (uLONG(signature) == SwapLong(kBagSignature))
		ioStream->SetNeedSwap(!oldSwap); // written in the other byte order
	else if (uLONG(signature) != kBagSignature)
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	// Read into a separate bag, so a stream that breaks off halfway leaves no partial content in
	// this one.
	VValueBag read;
	err = read.ReadContent(ioStream, 0);
	ioStream->SetNeedSwap(oldSwap);
	if (err != VE_OK)
		return err;
	TakeContent(read);
	return VE_OK;
}

VError VValueBag::ReadContent(VStream* ioStream, sLONG inDepth)
{
	if (inDepth > kMaxDepth || !HasStackForRecursion())
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	sLONG count = 0;
	VError err = ioStream->GetLong(count);
	if (err != VE_OK)
		return err;
	// Each attribute takes at least a name length and a kind.
	if (!CountFits(ioStream, count, 6))
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	return ReadContentCounted(ioStream, inDepth, count);
}

VError VValueBag::ReadContentCounted(VStream* ioStream, sLONG inDepth, sLONG inCount)
{
	sLONG count = inCount;
	VError err = VE_OK;
	// Bounded: a stream of unknown length may claim any count.
	MakeValueBlock(size_t(count));
	// The count must have been tested against the stream by the caller, and must not be negative.
	// The reserve is limited to 256; with more attributes the list grows as they really arrive.
	fAttributes.reserve(fAttributes.size() + std::min<size_t>(size_t(count), 256));
	fIndex.clear();
	// Each level has its own buffer, as name may point into it until the list for that name is
	// found.
	std::string buffer;
	std::string_view name;
	// One bit per hash of the names read into a bag empty at first: a name whose bit is clear
	// is not there yet and goes straight to the end; the others are looked for (a name given
	// twice keeps its last value).
	const bool wasEmpty = fAttributes.empty();
	uint64_t seen = 0;
	for (sLONG i = 0; i < count; ++i) {
		sWORD kind = 0;
		if ((err = GetName(ioStream, buffer, name)) != VE_OK || (err = ioStream->GetWord(kind)) != VE_OK)
			return err;
		// A negative kind is refused before the cast to an unsigned enumeration. Unknown numbers,
		// and kinds that can't be made here, come back as null and are refused as well, because
		// the size of their data is unknown.
		ValuePtr value = kind >= 0 ? NewValueOfKind(ValueKind(kind)) : ValuePtr();
		if (!value)
			return ioStream->SetError(VE_STREAM_BAD_DATA);
		if ((err = value->ReadFromStream(ioStream)) != VE_OK)
			return ioStream->SetError(err);
		const uLONG hash = StKey::HashOf(name);
		// Just the low six bits of the hash choose the bit. Hashes 5 and 69 share bit 5, so the
		// second of those names is searched for although it may be new; a clear bit, however,
		// proves that the name is new.
		const uint64_t bit = uint64_t(1) << (hash & 63);
		if (wasEmpty && (seen & bit) == 0) {
			fAttributes.push_back({ AttributeName(name), hash, std::move(value) });
			NoteAppended(fIndex, fAttributes);
		} else {
			AdoptAttributeNamed(name, hash, std::move(value));
		}
		seen |= bit;
	}
	if ((err = ioStream->GetLong(count)) != VE_OK)
		return err;
	// Each element list takes at least a name length and a count.
	if (!CountFits(ioStream, count, 8))
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	for (sLONG i = 0; i < count; ++i) {
		sLONG bagCount = 0;
		if ((err = GetName(ioStream, buffer, name)) != VE_OK || (err = ioStream->GetLong(bagCount)) != VE_OK)
			return err;
		// Each bag takes at least its two counts.
		if (!CountFits(ioStream, bagCount, 8))
			return ioStream->SetError(VE_STREAM_BAD_DATA);
		// Reading the children adds no list to this bag: the reference stays good.
		ElementList& list = GetOrMakeElementList(name, StKey::HashOf(name));
		// A single bag stays in the short form, without an array. The claimed count is limited to
		// 256 before memory is reserved for it.
		if (bagCount > 1)
			list.Array()->fMore.reserve(size_t(std::min<sLONG>(bagCount, 256) - 1));
		for (sLONG b = 0; b < bagCount; ++b) {
			// The child's attribute count first, so that the bag is made with room for them.
			sLONG childCount = 0;
			// Tested here because ReadContentCounted, which the recursion calls directly, doesn't
			// test the depth itself.
			if (inDepth + 1 > kMaxDepth || !HasStackForRecursion())
				return ioStream->SetError(VE_STREAM_BAD_DATA);
			if ((err = ioStream->GetLong(childCount)) != VE_OK)
				return err;
			if (!CountFits(ioStream, childCount, 6))
				return ioStream->SetError(VE_STREAM_BAD_DATA);
			// Held by the smart pointer while it is read and added to the list once complete, so
			// an early return frees it.
			VRefPtr<VValueBag> child(NewWithRoom(size_t(childCount)), false);
			if ((err = child->ReadContentCounted(ioStream, inDepth + 1, childCount)) != VE_OK)
				return err;
			list.Add(child.Get());
		}
	}
	return VE_OK;
}

} // namespace ulmo
