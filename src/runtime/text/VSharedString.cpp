/*
 * Implements a string whose copies share one counted buffer until one of them changes. Copying and
 * assigning only move the count; the trims call MakeOwn before they write, while the replace
 * operations fill a new buffer and then drop the old one. A static empty buffer serves strings
 * without text, so fBuffer is never null, and the count of that buffer is never touched.
 */
#include "runtime/text/VSharedString.h"

#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <new>
#include <utility>
#include <vector>

using namespace ulmo;

struct VSharedString::Buffer {
	std::atomic<int32_t> fRefs;
	int32_t fLength;
	int32_t fCapacity;
	UniChar fChars[1]; // fCapacity + 1 characters, zero-terminated
};

namespace {

std::atomic<bool> sFailNextSharedBuffer{ false };

// The one empty buffer: never freed, never written.
struct EmptyBuffer {
	// The fields must keep the order and types of those in Buffer, since Empty() hands this object
	// out as one.
	std::atomic<int32_t> fRefs{ 1 };
	int32_t fLength = 0;
	int32_t fCapacity = 0;
	UniChar fChars[1] = { 0 };
};
EmptyBuffer sEmptySharedBuffer;

bool IsTrimmedSpace(UniChar inChar)
{
	return inChar == ' ' || (inChar >= 9 && inChar <= 13);
}

int32_t CountChars(const UniChar* inChars)
{
	int32_t length = 0;
	while (inChars && inChars[length])
		++length;
	return length;
}

} // namespace

void VSharedString::FailNextAllocation()
{
	sFailNextSharedBuffer.store(true);
}

VSharedString::Buffer* VSharedString::Empty()
{
	return reinterpret_cast<Buffer*>(&sEmptySharedBuffer);
}

VSharedString::Buffer* VSharedString::NewBuffer(int32_t inCapacity)
{
	if (sFailNextSharedBuffer.exchange(false) || inCapacity < 0)
		return nullptr;
	// The character past the capacity is the terminator: with a 12-byte head, a capacity of 10
	// takes 12 + 11 × 2 = 34 bytes.
	size_t size = offsetof(VSharedString::Buffer, fChars) + (size_t(inCapacity) + 1) * sizeof(UniChar);
	auto* buffer = static_cast<VSharedString::Buffer*>(std::malloc(size));
	if (!buffer)
		return nullptr;
	// malloc gives raw memory, so the atomic count is constructed in place, starting with the
	// caller's reference.
	new (&buffer->fRefs) std::atomic<int32_t>(1);
	buffer->fLength = 0;
	buffer->fCapacity = inCapacity;
	buffer->fChars[0] = 0;
	return buffer;
}

VSharedString::VSharedString()
	: fBuffer(Empty())
{}

VSharedString::VSharedString(const UniChar* inChars, int32_t inLength)
	: fBuffer(Empty())
{
	// A length of zero or less, or a failed allocation, leaves the string on the empty buffer.
	if (inLength > 0 && MakeOwn(inLength)) {
		std::memcpy(fBuffer->fChars, inChars, size_t(inLength) * sizeof(UniChar));
		fBuffer->fLength = inLength;
		fBuffer->fChars[inLength] = 0;
	}
}

VSharedString::VSharedString(const VString& inText)
	: VSharedString(inText.GetCPointer(), int32_t(inText.GetLength()))
{}

VSharedString::VSharedString(const VSharedString& inOther)
	: fBuffer(inOther.fBuffer)
{
	if (fBuffer != Empty())
		fBuffer->fRefs.fetch_add(1);
}

VSharedString& VSharedString::operator=(const VSharedString& inOther)
{
	// With the same buffer on both sides nothing may happen: in a self-assignment the release
	// could free the very buffer about to be taken.
	if (fBuffer != inOther.fBuffer) {
		Release();
		fBuffer = inOther.fBuffer;
		if (fBuffer != Empty())
			fBuffer->fRefs.fetch_add(1);
	}
	return *this;
}

VSharedString::~VSharedString()
{
	Release();
}

void VSharedString::Release()
{
	// fetch_sub returns the count before the change, so 1 means this was the last holder.
	if (fBuffer != Empty() && fBuffer->fRefs.fetch_sub(1) == 1)
		std::free(fBuffer);
	fBuffer = Empty();
}

int32_t VSharedString::GetLength() const
{
	return fBuffer->fLength;
}

const UniChar* VSharedString::GetChars() const
{
	return fBuffer->fChars;
}

VString VSharedString::ToVString() const
{
	return VString(fBuffer->fChars, VIndex(fBuffer->fLength));
}

bool VSharedString::MakeOwn(int32_t inCapacity)
{
	// The empty buffer counts as shared because nothing may write to it.
	bool shared = fBuffer == Empty() || fBuffer->fRefs.load() > 1;
	if (!shared && inCapacity <= fBuffer->fCapacity)
		return true;
	Buffer* made = NewBuffer(inCapacity);
	if (!made)
		return false;
	int32_t keep = std::min(fBuffer->fLength, inCapacity);
	std::memcpy(made->fChars, fBuffer->fChars, size_t(keep) * sizeof(UniChar));
	made->fLength = keep;
	made->fChars[keep] = 0;
	Release();
	fBuffer = made;
	return true;
}

// Collects the matches first, then fills one buffer of the exact size. inFind gets a segment and a
// start in it, and gives the index of the match (negative for none) and its length. Replacing X by
// YY in aXbX finds (1, 1) and (3, 1), so 4 units become 6.
template <class Finder>
int32_t VSharedString::ReplaceWith(int32_t, const UniChar* inNew, int32_t inNewLength, Finder inFind)
{
	// The matches, segment by segment (a zero inside the length ends a segment).
	std::vector<std::pair<int32_t, int32_t>> matches;
	const UniChar* chars = fBuffer->fChars;
	const int32_t length = fBuffer->fLength;
	for (int32_t start = 0; start < length;) {
		int32_t end = start;
		while (end < length && chars[end] != 0)
			++end;
		std::u16string_view segment(reinterpret_cast<const char16_t*>(chars + start), size_t(end - start));
		for (int32_t from = 0; from < int32_t(segment.size());) {
			int32_t matched = 0;
			int32_t at = inFind(segment, from, matched);
			if (at < 0 || matched <= 0)
				break;
			matches.emplace_back(start + at, matched);
			// The search goes on behind the match, so aa is found once in aaa.
			from = at + matched;
		}
		start = end + 1;
	}
	if (matches.empty())
		return 0;
	// Summed in 64 bits, as many matches with a long new text can pass the 32-bit range.
	int64_t newLength = length;
	for (const auto& match : matches)
		newLength += inNewLength - match.second;
	if (newLength > INT32_MAX - 1)
		return 0;
	Buffer* made = NewBuffer(int32_t(newLength));
	if (!made)
		return 0;
	int32_t to = 0;
	int32_t from = 0;
	for (const auto& [at, matched] : matches) {
		std::memcpy(made->fChars + to, chars + from, size_t(at - from) * sizeof(UniChar));
		to += at - from;
		if (inNewLength > 0)
			std::memcpy(made->fChars + to, inNew, size_t(inNewLength) * sizeof(UniChar));
		to += inNewLength;
		from = at + matched;
	}
	std::memcpy(made->fChars + to, chars + from, size_t(length - from) * sizeof(UniChar));
	to += length - from;
	made->fLength = to;
	made->fChars[to] = 0;
	// The old buffer may go only now: the pieces between the matches, with any zeros in them, were
	// copied from it.
	Release();
	fBuffer = made;
	return int32_t(matches.size());
}

int32_t VSharedString::Replace(const UniChar* inOld, const UniChar* inNew)
{
	int32_t oldLength = CountChars(inOld);
	if (oldLength == 0)
		return 0;
	std::u16string_view old(reinterpret_cast<const char16_t*>(inOld), size_t(oldLength));
	return ReplaceWith(oldLength, inNew, CountChars(inNew), [&](std::u16string_view inSegment, int32_t inFrom, int32_t& outMatched) {
		size_t at = inSegment.find(old, size_t(inFrom));
		outMatched = oldLength;
		return at == std::u16string_view::npos ? -1 : int32_t(at);
	});
}

int32_t VSharedString::ReplaceCollated(const VSharedString& inOld, const VSharedString& inNew)
{
	int32_t oldLength = inOld.GetLength();
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	if (oldLength == 0 || !collator)
		return 0;
	VSharedString replacement(inNew); // the new text stays while this string changes
	std::u16string_view old(reinterpret_cast<const char16_t*>(inOld.GetChars()), size_t(oldLength));
	return ReplaceWith(oldLength, replacement.GetChars(), replacement.GetLength(), [&](std::u16string_view inSegment, int32_t inFrom, int32_t& outMatched) {
		// The collator reports how much text it matched, and that length is what gets replaced,
		// not the length of the old text.
		sLONG matched = 0;
		sLONG at = collator->FindString(inSegment, old, inFrom, false, &matched);
		outMatched = int32_t(matched);
		return int32_t(at);
	});
}

void VSharedString::Right(VSharedString& outString, int32_t inCount) const
{
	if (inCount < 0)
		inCount = 0;
	if (inCount >= GetLength()) {
		outString = *this;
		return;
	}
	// The piece is built before the assignment, so outString may be this very string.
	outString = VSharedString(GetChars() + GetLength() - inCount, inCount);
}

void VSharedString::TrimLeft()
{
	int32_t skip = 0;
	while (skip < GetLength() && IsTrimmedSpace(GetChars()[skip]))
		++skip;
	// Ownership is asked for only when there is something to trim; otherwise the buffer stays
	// shared.
	if (skip == 0 || !MakeOwn(fBuffer->fLength))
		return;
	int32_t rest = fBuffer->fLength - skip;
	// The ranges can overlap, hence memmove; the one extra unit brings the terminator along.
	std::memmove(fBuffer->fChars, fBuffer->fChars + skip, (size_t(rest) + 1) * sizeof(UniChar));
	fBuffer->fLength = rest;
}

void VSharedString::TrimRight()
{
	int32_t end = GetLength();
	while (end > 0 && IsTrimmedSpace(GetChars()[end - 1]))
		--end;
	if (end == GetLength() || !MakeOwn(fBuffer->fLength))
		return;
	fBuffer->fLength = end;
	fBuffer->fChars[end] = 0;
}

void VSharedString::ToPascalString(uBYTE* outPascal, int32_t inMaxLength) const
{
	// A Pascal string holds at most 255 bytes whatever the caller asks.
	int32_t room = std::clamp(inMaxLength, 0, 255);
	UniCharRun run{ GetLength(), GetChars() };
	// The extra byte is for the length, so outPascal needs room + 1 bytes.
	UniCharsToPascal(run, outPascal, room + 1);
}

void VSharedString::AssignListString(int32_t inList, int32_t inIndex)
{
	if (inIndex < 1)
		return;
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	*this = VSharedString(text);
}
