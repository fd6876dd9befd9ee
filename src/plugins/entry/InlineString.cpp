/*
 * Keeps UTF-16 texts in malloc'ed buffers shared by reference count, with the count stored in the
 * buffer itself, behind the text. A record finds the count through its capacity, so capacity must
 * not change while the buffer lives. Each retain needs its own release, and the last release frees
 * the buffer.
 */
#include "plugins/entry/InlineString.h"

#include "platform/base/VString.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

std::atomic<int32_t> sStringTag{ 1 };

// Units before the count: capacity + 1 rounded up to even.
size_t CountOffsetUnits(int32_t inCapacity)
{
	// Leaves room for the closing zero and keeps the 32-bit count aligned: capacities 4 and 5 both
	// give 6 units, so the count starts at byte 12.
	return (size_t(inCapacity) + 2) & ~size_t(1);
}

int32_t* ReferenceCount(const QzInlineString& inString)
{
	return reinterpret_cast<int32_t*>(inString.characters + CountOffsetUnits(inString.capacity));
}

} // namespace

void ClearInlineString(QzInlineString& outString)
{
	outString.length = 0;
	outString.characters = nullptr;
	outString.capacity = 0;
	outString.tag = sStringTag.fetch_add(1);
}

// Overwrites the record without releasing its former buffer, so a caller that owns one must
// release it itself. On failure the record is left empty.
bool FillInlineString(QzInlineString& outString, const uint16_t* inUnits, int32_t inLength)
{
	ClearInlineString(outString);
	if (inLength < 0 || inLength > (1 << 28))
		return false;
	const size_t units = CountOffsetUnits(inLength);
	auto* buffer = static_cast<uint16_t*>(std::malloc(units * sizeof(uint16_t) + sizeof(int32_t)));
	if (!buffer)
		return false;
	if (inLength > 0)
		std::memcpy(buffer, inUnits, size_t(inLength) * sizeof(uint16_t));
	buffer[inLength] = 0;
	outString.characters = buffer;
	outString.length = inLength;
	outString.capacity = inLength;
	*ReferenceCount(outString) = 1;
	return true;
}

bool FillInlineString(QzInlineString& outString, const VString& inText)
{
	return FillInlineString(outString, reinterpret_cast<const uint16_t*>(inText.GetCPointer()), inText.GetLength());
}

void ReleaseInlineString(const QzInlineString& inString)
{
	if (!inString.characters || inString.capacity < 0)
		return;
	if (--*ReferenceCount(inString) <= 0)
		std::free(inString.characters);
}

void RetainInlineString(const QzInlineString& inString)
{
	if (inString.characters)
		++*ReferenceCount(inString);
}

int32_t GetInlineStringReferenceCount(const QzInlineString& inString)
{
	return inString.characters ? *ReferenceCount(inString) : 0;
}

void MakeInlineStringExclusive(QzInlineString& ioString)
{
	if (!ioString.characters) {
		ClearInlineString(ioString);
		return;
	}
	if (*ReferenceCount(ioString) == 1 && ioString.capacity == ioString.length)
		return;
	const QzInlineString old = ioString;
	(void)FillInlineString(ioString, old.characters, old.length);
	// Released last, because the copy above still reads from the old buffer.
	ReleaseInlineString(old);
}

VString InlineStringToString(const QzInlineString& inString)
{
	if (!inString.characters || inString.length <= 0)
		return VString();
	return VString(reinterpret_cast<const UniChar*>(inString.characters), inString.length);
}
