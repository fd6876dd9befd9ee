/*
 * Implements the operations on embedded string records that take, drop or write into a
 * reference-counted character buffer. A record owns one reference to its buffer, so assignments
 * retain the new buffer and release the old one, while initialisers overwrite the fields without
 * releasing anything. Appends try the existing buffer first and answer false with the record
 * untouched, leaving the caller to take another route. Fresh tags are drawn from a block held per
 * thread.
 */
#include "platform/base/VInlineString.h"

#include <cstring>

namespace ulmo {

// Constant initialisation makes the counter usable even by constructors of other static objects.
constinit VSerialCounter VInlineString::sTagCounter;
__attribute__((tls_model("initial-exec"))) constinit thread_local VSerialBlock tInlineStringTags{};

void VInlineString::GetString(const void* inRecord, VString& outString)
{
	const UniChar* buffer = GetBuffer(inRecord);
	if (buffer)
		outString.AssignBuffer(buffer, GetLength(inRecord));
	else
		outString.Clear();
}

// Releases nothing: a buffer the record still owns must be given up first, as CopyBuffer does.
void VInlineString::InitEmpty(void* outRecord)
{
	SetFields(outRecord, 0, nullptr, 0);
	SetTag(outRecord, NextTag());
}

void VInlineString::Assign(void* ioRecord, const void* inSource)
{
	const UniChar* buffer = GetBuffer(inSource);
	// The record already holds its reference to this buffer, so the counts stay as they are.
	if (buffer == GetBuffer(ioRecord)) {
		// Same buffer: only the length may differ.
		Store<sLONG>(ioRecord, kLengthOffset, GetLength(inSource));
		return;
	}
	VString::RetainBuffer(buffer);
	VString::ReleaseBuffer(GetBuffer(ioRecord));
	// The capacity word is copied whole, bit 31 included, whereas AssignFromString clears that
	// bit.
	SetFields(ioRecord, GetLength(inSource), buffer, GetCapacityWord(inSource));
}

void VInlineString::AssignFromString(void* ioRecord, const VString& inString)
{
	const UniChar* buffer = inString.RetainBuffer();
	VString::ReleaseBuffer(GetBuffer(ioRecord));
	SetFields(ioRecord, buffer ? inString.GetLength() : 0, buffer, uLONG(VString::GetBufferCapacity(buffer)) & 0x7FFFFFFF);
}

void VInlineString::Terminate(void* ioRecord)
{
	sLONG length = GetLength(ioRecord);
	sLONG capacity = sLONG(GetCapacityWord(ioRecord) & 0x7FFFFFFF);
	// With length 20 and capacity 15 the length becomes 15 and the terminator goes to buffer[15],
	// the slot past the room.
	if (length > capacity)
		length = capacity;
	const UniChar* buffer = GetBuffer(ioRecord);
	if (!buffer)
		length = 0;
	else if (buffer[length] != 0)
		const_cast<UniChar*>(buffer)[length] = 0;
	Store<sLONG>(ioRecord, kLengthOffset, length);
}

bool VInlineString::CopyBuffer(void* ioRecord)
{
	const UniChar* old = GetBuffer(ioRecord);
	sLONG length = GetLength(ioRecord);
	VString copy;
	bool ok = true;
	try {
		copy = VString(old, length); // a new buffer of exactly the length, count 1
	} catch (const std::bad_alloc&) {
		ok = false;
	}
	// Released only now because the copy reads from it, and before either initialiser overwrites
	// the pointer.
	VString::ReleaseBuffer(old);
	if (!ok) {
		InitEmpty(ioRecord);
		return false;
	}
	InitFromString(ioRecord, copy);
	return true;
}

// The two appends read and write the record's fields directly: they run once per text
// appended by the interpreter.
bool VInlineString::AppendInPlace(void* ioRecord, std::u16string_view inChars)
{
	UniChar* buffer = const_cast<UniChar*>(Load<const UniChar*>(ioRecord, kBufferOffset));
	const sLONG length = Load<sLONG>(ioRecord, kLengthOffset);
	if (!buffer || VString::GetBufferRefCount(buffer) != 1)
		return false;
	const VIndex capacity = VString::GetBufferCapacity(buffer);
	// With capacity 15 and length 12, three units fit (terminator at 15) and four are refused. The
	// 64-bit comparison keeps a huge count from wrapping.
	if (length < 0 || length > capacity || sLONG8(inChars.size()) > sLONG8(capacity - length))
		return false;
	// Characters of the buffer itself would move under the copy.
	const UniChar* from = reinterpret_cast<const UniChar*>(inChars.data());
	// The upper bound is inclusive because the terminator's slot belongs to the buffer too.
	if (from >= buffer && from <= buffer + capacity)
		return false;
	const sLONG count = sLONG(inChars.size());
	CopyUnits(buffer + length, from, size_t(count));
	buffer[length + count] = 0;
	Store<sLONG>(ioRecord, kLengthOffset, length + count);
	Store<uLONG>(ioRecord, kCapacityOffset, uLONG(capacity) & 0x7FFFFFFF);
	Store<uLONG>(ioRecord, kTagOffset, NextTag());
	return true;
}

bool VInlineString::AppendPastSharer(void* ioRecord, const void* inSharer, std::u16string_view inChars)
{
	UniChar* buffer = const_cast<UniChar*>(Load<const UniChar*>(ioRecord, kBufferOffset));
	const sLONG length = Load<sLONG>(ioRecord, kLengthOffset);
	// Exactly two references, the record's and the sharer's: a third holder could have a longer
	// text that the append would overwrite.
	if (!buffer || Load<const UniChar*>(inSharer, kBufferOffset) != buffer || VString::GetBufferRefCount(buffer) != 2)
		return false;
	const sLONG sharerLength = Load<sLONG>(inSharer, kLengthOffset);
	const VIndex capacity = VString::GetBufferCapacity(buffer);
	// With sharer length 5, record length 8 and two units added, slots 8 to 10 are written and the
	// sharer's 0 to 4 stay intact.
	if (sharerLength < 0 || sharerLength > length || length > capacity || sLONG8(inChars.size()) > sLONG8(capacity - length))
		return false;
	const UniChar* from = reinterpret_cast<const UniChar*>(inChars.data());
	if (from >= buffer && from <= buffer + capacity)
		return false;
	const sLONG count = sLONG(inChars.size());
	CopyUnits(buffer + length, from, size_t(count));
	buffer[length + count] = 0;
	Store<sLONG>(ioRecord, kLengthOffset, length + count);
	Store<uLONG>(ioRecord, kCapacityOffset, uLONG(capacity) & 0x7FFFFFFF);
	Store<uLONG>(ioRecord, kTagOffset, NextTag());
	return true;
}

// Unlike Terminate, leaves a length outside the buffer's room uncorrected and writes nothing.
void VInlineString::TerminateInBuffer(void* ioRecord)
{
	UniChar* buffer = const_cast<UniChar*>(GetBuffer(ioRecord));
	const sLONG length = GetLength(ioRecord);
	if (buffer && length >= 0 && length <= VString::GetBufferCapacity(buffer) && buffer[length] != 0)
		buffer[length] = 0;
}

bool VInlineString::MakeUnique(void* ioRecord)
{
	const UniChar* buffer = GetBuffer(ioRecord);
	if (!buffer)
		return true;
	// Being sole owner is not enough: 5 characters in a room of 15 are still copied, to a buffer
	// of exactly 5.
	if (VString::GetBufferRefCount(buffer) <= 1 && sLONG(GetCapacityWord(ioRecord) & 0x7FFFFFFF) == GetLength(ioRecord))
		return true;
	return CopyBuffer(ioRecord);
}

} // namespace ulmo
