#pragma once

// A string record embedded in other records (value cells, array elements): the length, the
// characters of a VString shared buffer, the capacity word and a tag that tells records
// apart. Records are unaligned bytes inside their holders, so every field is reached
// through these functions. Layout (20 bytes, pointers being 8 bytes):
//   0 length in UTF-16 units (32 bits), 4 buffer pointer, 12 capacity word (bit 31 a flag,
//   the low 31 bits the capacity), 16 tag.

#include "platform/base/Sanitizers.h"
#include "platform/base/VSerialBlocks.h"
#include "platform/base/VString.h"

// Small buffers are cached by size class, except under AddressSanitizer (so that a use after
// free stays caught).
#define QZ_STRING_BUFFER_CACHE (!QZ_ADDRESS_SANITIZER)

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace ulmo {

// This thread's block of record tags.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local VSerialBlock tInlineStringTags;

class VInlineString {
public:
	static constexpr int kSize = 20;
	static constexpr int kLengthOffset = 0;
	static constexpr int kBufferOffset = 4;
	static constexpr int kCapacityOffset = 12;
	static constexpr int kTagOffset = 16;

	static sLONG GetLength(const void* inRecord) { return Load<sLONG>(inRecord, kLengthOffset); }
	static const UniChar* GetBuffer(const void* inRecord) { return Load<const UniChar*>(inRecord, kBufferOffset); }
	static uLONG GetCapacityWord(const void* inRecord) { return Load<uLONG>(inRecord, kCapacityOffset); }
	static uLONG GetTag(const void* inRecord) { return Load<uLONG>(inRecord, kTagOffset); }
	// The record's text, sharing its buffer.
	static void GetString(const void* inRecord, VString& outString);
	static std::u16string_view View(const void* inRecord)
	{
		const UniChar* buffer = GetBuffer(inRecord);
		const sLONG length = GetLength(inRecord);
		return (buffer && length > 0) ? std::u16string_view(buffer, size_t(length)) : std::u16string_view();
	}

	// Copies units between buffers that do not overlap: up to sixteen by two moves of a size
	// known each (overlapping as much as the count asks), without a call; more by memcpy.
	[[gnu::always_inline]] static void CopyUnits(UniChar* outTo, const UniChar* inFrom, size_t inCount)
	{
		unsigned char* const to = reinterpret_cast<unsigned char*>(outTo);
		const unsigned char* const from = reinterpret_cast<const unsigned char*>(inFrom);
		const size_t bytes = inCount * sizeof(UniChar);
		if (bytes >= 8) {
			if (bytes > 32) {
				std::memcpy(to, from, bytes);
			} else if (bytes >= 16) {
				std::memcpy(to, from, 16);
				std::memcpy(to + bytes - 16, from + bytes - 16, 16);
			} else {
				std::memcpy(to, from, 8);
				std::memcpy(to + bytes - 8, from + bytes - 8, 8);
			}
		} else if (bytes >= 4) {
			std::memcpy(to, from, 4);
			std::memcpy(to + bytes - 4, from + bytes - 4, 4);
		} else if (bytes != 0) {
			std::memcpy(to, from, 2);
		}
	}

	// Length 0, no buffer, capacity 0, a fresh tag.
	static void InitEmpty(void* outRecord);
	// Retains the string's buffer; a fresh tag.
	static void InitFromString(void* outRecord, const VString& inString)
	{
		const UniChar* buffer = inString.RetainBuffer();
		SetFields(outRecord, buffer ? inString.GetLength() : 0, buffer, uLONG(VString::GetBufferCapacity(buffer)) & 0x7FFFFFFF);
		SetTag(outRecord, NextTag());
	}
	// A new buffer of the kind VString shares, with room for inCapacity characters and the
	// terminator, its one reference the caller's (VString::ReleaseBuffer gives it back); null
	// when it cannot be had.
	static UniChar* NewBuffer(VIndex inCapacity);
	// A buffer of NewBuffer's whose one reference the caller holds, made to serve as
	// NewBuffer(inCapacity) would: true, its room set, when its block is the one such a buffer
	// takes; false, nothing changed, otherwise.
	static bool RefitBuffer(UniChar* ioBuffer, VIndex inCapacity);
	// RefitBuffer's answer for a buffer of room inNow, without the call.
	static constexpr bool Refits(VIndex inNow, VIndex inCapacity)
	{
		// Of one class: the same bits above the low three (a negative room differs in its sign),
		// the room now below the limit (and so the one asked).
		return inNow == inCapacity || (uint32_t(inNow ^ inCapacity) < 8u && uint32_t(inNow) < uint32_t(kRefitLimit));
	}
	// The rooms below it come in classes of eight whose blocks serve any room of the class
	// (none without the buffer cache).
	static constexpr VIndex kRefitLimit = QZ_STRING_BUFFER_CACHE ? 128 : 0;
	// Takes over the caller's reference to a buffer (one of NewBuffer's) holding
	// inLength characters, terminated; a fresh tag.
	static void InitWithBuffer(void* outRecord, const UniChar* inBuffer, sLONG inLength)
	{
		SetFields(outRecord, inLength, inBuffer, uLONG(VString::GetBufferCapacity(inBuffer)) & 0x7FFFFFFF);
		SetTag(outRecord, NextTag());
	}
	// InitWithBuffer when this thread's block of tags has one left, with no call (a leaf keeps
	// no frame for it); false, nothing changed, when a block is to be drawn.
	[[gnu::always_inline]] static bool InitWithBufferInBlock(void* outRecord, const UniChar* inBuffer, sLONG inLength)
	{
		uLONG tag;
		if (!VSerialCounter::NextInBlock(tInlineStringTags, tag))
			return false;
		SetFields(outRecord, inLength, inBuffer, uLONG(VString::GetBufferCapacity(inBuffer)) & 0x7FFFFFFF);
		SetTag(outRecord, tag);
		return true;
	}
	// Shares the source's buffer; a fresh tag.
	static void InitCopy(void* outRecord, const void* inSource)
	{
		const UniChar* buffer = GetBuffer(inSource);
		VString::RetainBuffer(buffer);
		SetFields(outRecord, GetLength(inSource), buffer, GetCapacityWord(inSource));
		SetTag(outRecord, NextTag());
	}
	// Shares the source's buffer, keeping this record's tag.
	static void Assign(void* ioRecord, const void* inSource);
	static void AssignFromString(void* ioRecord, const VString& inString);
	// Shares a VString buffer (null for ""), taking a reference of its own, keeping this record's tag.
	static void AssignBuffer(void* ioRecord, const UniChar* inBuffer, sLONG inLength)
	{
		VString::RetainBuffer(inBuffer);
		VString::ReleaseBuffer(GetBuffer(ioRecord));
		SetFields(ioRecord, inBuffer ? inLength : 0, inBuffer, uLONG(VString::GetBufferCapacity(inBuffer)) & 0x7FFFFFFF);
	}
	// Shows a VString buffer (null for "") without a reference of its own, keeping this record's
	// tag; the buffer it showed is left as it is. For a holder that keeps the buffer alive
	// while the record shows it and settles the record (RetainBuffer, or emptied) before the
	// record is released or read by anything that may keep it.
	static void ShowBuffer(void* ioRecord, const UniChar* inBuffer, sLONG inLength)
	{
		SetFields(ioRecord, inBuffer ? inLength : 0, inBuffer, uLONG(VString::GetBufferCapacity(inBuffer)) & 0x7FFFFFFF);
	}
	// The record's buffer moved (VString::MoveBuffer) to inBuffer: its length and tag kept.
	static void Rebuffer(void* ioRecord, const UniChar* inBuffer)
	{
		Store<const UniChar*>(ioRecord, kBufferOffset, inBuffer);
		Store<uLONG>(ioRecord, kCapacityOffset, uLONG(VString::GetBufferCapacity(inBuffer)) & 0x7FFFFFFF);
	}
	// The buffer (null for none) handed over with the record's reference: the record is left
	// empty, its tag kept.
	static const UniChar* TakeBuffer(void* ioRecord)
	{
		const UniChar* buffer = GetBuffer(ioRecord);
		Store<const UniChar*>(ioRecord, kBufferOffset, nullptr);
		Store<sLONG>(ioRecord, kLengthOffset, 0);
		return buffer;
	}
	static void Release(void* ioRecord)
	{
		VString::ReleaseBuffer(GetBuffer(ioRecord));
		Store<const UniChar*>(ioRecord, kBufferOffset, nullptr);
	}
	// Keeps the length within the capacity and the characters terminated.
	static void Terminate(void* ioRecord);
	// Gives the record a buffer of its own when it shares one or has spare room; false when
	// no memory could be had (the record is then empty).
	static bool MakeUnique(void* ioRecord);
	static bool CopyBuffer(void* ioRecord);
	// Appends in the record's buffer when it is the record's alone and has the room (what a
	// string appended and stored again leaves, fresh tag included); false, with nothing
	// changed, otherwise.
	static bool AppendInPlace(void* ioRecord, std::u16string_view inChars);
	// The same when the buffer is shared by inSharer alone, whose text is no longer than the
	// record's: the characters go past both, so inSharer's text stays as it was (though no
	// longer terminated in the buffer: TerminateInBuffer it once the record has gone its way).
	static bool AppendPastSharer(void* ioRecord, const void* inSharer, std::u16string_view inChars);
	// The record's units, to be changed where they are (their count stays), when its buffer is
	// its alone: the record takes a fresh tag, as a text changed does; null, nothing changed,
	// otherwise.
	static UniChar* UnitsToChange(void* ioRecord)
	{
		UniChar* const buffer = const_cast<UniChar*>(GetBuffer(ioRecord));
		if (!buffer || VString::GetBufferRefCount(buffer) != 1)
			return nullptr;
		SetTag(ioRecord, NextTag());
		return buffer;
	}
	// AppendInPlace of one unit, inline: a text built a character at a time takes it each time.
	static bool AppendUnitInPlace(void* ioRecord, UniChar inUnit)
	{
		UniChar* const buffer = const_cast<UniChar*>(GetBuffer(ioRecord));
		if (!buffer)
			return false;
		const VStringBufferHeader* const header = VString::BufferHeader(buffer);
		const sLONG length = GetLength(ioRecord);
		const VIndex capacity = header->capacity;
		// A negative length is past any room as an unsigned one (a room is never negative).
		if (uLONG(length) >= uLONG(capacity) || header->refCount.load(std::memory_order_acquire) != 1)
			return false;
		buffer[length] = inUnit;
		buffer[length + 1] = 0;
		Store<sLONG>(ioRecord, kLengthOffset, length + 1);
		Store<uLONG>(ioRecord, kCapacityOffset, uLONG(capacity) & 0x7FFFFFFF);
		SetTag(ioRecord, NextTag());
		return true;
	}
	// The room a string's buffer grows to from inCurrent to hold inNeeded characters: half again
	// as much, 15 at least, and never less than needed.
	static constexpr VIndex GrownCapacity(VIndex inCurrent, VIndex inNeeded)
	{
		if (inNeeded <= inCurrent)
			return inCurrent;
		sLONG8 grown = sLONG8(inCurrent) + inCurrent / 2;
		if (grown < inNeeded)
			grown = inNeeded;
		if (grown < 15)
			grown = 15;
		return VIndex(std::min<sLONG8>(grown, sLONG8(std::numeric_limits<VIndex>::max()) - 1));
	}
	// The terminator written again after the record's characters, within its buffer; the
	// record's fields stay as they are.
	static void TerminateInBuffer(void* ioRecord);

	static uLONG NextTag() { return sTagCounter.Next(tInlineStringTags); }

private:
	template <class T>
	static T Load(const void* inRecord, int inOffset)
	{
		T v;
		std::memcpy(&v, static_cast<const char*>(inRecord) + inOffset, sizeof(T));
		return v;
	}
	template <class T>
	static void Store(void* ioRecord, int inOffset, T inValue)
	{
		std::memcpy(static_cast<char*>(ioRecord) + inOffset, &inValue, sizeof(T));
	}
	static void SetFields(void* ioRecord, sLONG inLength, const UniChar* inBuffer, uLONG inCapacity)
	{
		Store<sLONG>(ioRecord, kLengthOffset, inLength);
		Store<const UniChar*>(ioRecord, kBufferOffset, inBuffer);
		Store<uLONG>(ioRecord, kCapacityOffset, inCapacity);
	}
	static void SetTag(void* ioRecord, uLONG inTag) { Store<uLONG>(ioRecord, kTagOffset, inTag); }

	static VSerialCounter sTagCounter;
};

} // namespace ulmo
