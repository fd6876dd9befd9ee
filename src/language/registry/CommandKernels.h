#pragma once

// Command kernels: for a built-in command whose result depends only on its argument values
// (and on settings the body reads the same way), a function that computes that result exactly
// as the body would, or declines with nothing done. A caller holding the argument values
// matched as they stand may call the kernel in place of the body; a kernel that declines
// (a kind it does not take, a value the body would raise an error or a warning for, anything
// unusual) leaves the call to the body, which raises what it raises. Each body and its kernel
// share their core, and the body runs its kernel first on values it holds itself.

#include "language/registry/CommandCallBlock.h"
#include "values/LanguageValue.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

class VDBLanguageContext;

// The buffers of small texts a caller let go, whose one reference it holds, kept for the text
// results of the kernels it calls next: such a result takes one in place of a new buffer.
class KernelTextSpares {
public:
	static constexpr int32_t kMost = 8;
	static constexpr ulmo::VIndex kLargest = 63; // the room of the largest buffer kept

	KernelTextSpares() = default;
	KernelTextSpares(const KernelTextSpares&) = delete;
	KernelTextSpares& operator=(const KernelTextSpares&) = delete;
	KernelTextSpares& operator=(KernelTextSpares&& ioOther) noexcept;
	~KernelTextSpares() { Clear(); }

	// Takes the buffer of a text record (a Unicode text value's) when it is the record's alone
	// and small: true, the record's reference now the spares' (its value is to be left
	// undefined, its record unread); false, nothing changed, otherwise.
	[[gnu::always_inline]] bool Keep(void* ioRecord)
	{
		const ulmo::UniChar* const buffer = ulmo::VInlineString::GetBuffer(ioRecord);
		if (fCount == kMost || !buffer || ulmo::VString::GetBufferCapacity(buffer) > kLargest || ulmo::VString::GetBufferRefCount(buffer) != 1)
			return false;
		fBuffers[fCount++] = const_cast<ulmo::UniChar*>(buffer);
		return true;
	}
	// Keep's step for a record let go: its buffer kept when it may be, else released (the
	// record's fields are left as they are, to be overwritten or dropped).
	[[gnu::always_inline]] void KeepOrRelease(const void* inRecord)
	{
		const ulmo::UniChar* const buffer = ulmo::VInlineString::GetBuffer(inRecord);
		if (!buffer)
			return;
		if (ulmo::VString::GetBufferRefCount(buffer) == 1 && fCount < kMost && ulmo::VString::GetBufferCapacity(buffer) <= kLargest) {
			fBuffers[fCount++] = const_cast<ulmo::UniChar*>(buffer);
			return;
		}
		ulmo::VString::ReleaseBuffer(buffer);
	}
	// A kept buffer made to take inCapacity units (VInlineString::NewBuffer's), given to the
	// caller; null when none serves.
	[[gnu::always_inline]] ulmo::UniChar* Take(ulmo::VIndex inCapacity)
	{
		// The last kept first: a line's results come back in the order they were made.
		for (int32_t i = fCount - 1; i >= 0; --i) {
			ulmo::UniChar* const buffer = fBuffers[i];
			// A buffer of the room asked, or of its size class, serves emptied: RefitBuffer's work
			// without the call.
			ulmo::VStringBufferHeader* const header = ulmo::VString::BufferHeader(buffer);
			if (ulmo::VInlineString::Refits(header->capacity, inCapacity)) {
				header->capacity = inCapacity;
				buffer[0] = 0;
				fBuffers[i] = fBuffers[--fCount];
				return buffer;
			}
		}
		return nullptr;
	}
	void Clear();
	int32_t Count() const { return fCount; }

private:
	ulmo::UniChar* fBuffers[kMost] = {};
	int32_t fCount = 0;
};

// What a kernel may read besides its arguments: the calling context (null without one), the
// command's number (a kernel may serve several) and whether the context keeps its texts in
// Unicode; the caller's spare text buffers, when it keeps some.
struct CommandKernelCall {
	VDBLanguageContext* fContext;
	int32_t fCommand;
	bool fUnicode;
	KernelTextSpares* fSpares = nullptr;
};

// inArguments: inCount value cells (none a reference), read only. outResult is undefined on
// entry; true with the result written there, or false with it left undefined.
using CommandKernel = bool (*)(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall);

// A kernel of one text argument whose result is that text changed unit by unit (a case change),
// for a call whose result goes back into the variable it read: ioText, a variable's own cell
// (no reference), changed where it is as the kernel's result would be. False, nothing changed,
// where the text is not the cell's alone or the kernel would not give the result that way.
using CommandInPlaceKernel = bool (*)(LanguageValue& ioText, const CommandKernelCall& inCall);

// (Past CommandMatchMemo::kMemoArguments a call's kinds take the packed memo key.)
constexpr int32_t kMaxKernelArguments = 14;

// The kernel of command inNumber, for its body inBody: the table entry serves a context only
// while that context runs that very body for the number. Set once at start-up, by the command
// modules, before any code runs.
// inCounts: the argument counts it may take, a bit each (bit n for n arguments); a call with
// another count is not offered to it.
// inInPlace, when given, is the kernel's form that changes its argument's text where it is.
void RegisterCommandKernel(int32_t inNumber, LanguageCommandProc inBody, CommandKernel inKernel, uint32_t inCounts, CommandInPlaceKernel inInPlace = nullptr);

struct CommandKernelEntry {
	LanguageCommandProc fBody = nullptr;
	CommandKernel fKernel = nullptr;
	uint32_t fCounts = 0;
	CommandInPlaceKernel fInPlace = nullptr;
};
constexpr int32_t kKernelTableSize = 2048;
extern CommandKernelEntry gCommandKernels[kKernelTableSize];

// The kernel of command inNumber for a call of inCount arguments (0 to kMaxKernelArguments) when
// inBody is the body it was registered for; null otherwise.
inline CommandKernel FindCommandKernel(int32_t inNumber, LanguageCommandProc inBody, int32_t inCount)
{
	if (uint32_t(inNumber) >= uint32_t(kKernelTableSize))
		return nullptr;
	const CommandKernelEntry& entry = gCommandKernels[inNumber];
	return entry.fBody == inBody && ((entry.fCounts >> inCount) & 1u) != 0 ? entry.fKernel : nullptr;
}
// The entry of command inNumber when its kernel takes calls of inCount arguments; null otherwise.
// A caller keeping it calls the kernel only while the context's body is its fBody.
inline const CommandKernelEntry* FindCommandKernelEntry(int32_t inNumber, int32_t inCount)
{
	if (uint32_t(inNumber) >= uint32_t(kKernelTableSize) || uint32_t(inCount) > uint32_t(kMaxKernelArguments))
		return nullptr;
	const CommandKernelEntry& entry = gCommandKernels[inNumber];
	return entry.fKernel && ((entry.fCounts >> inCount) & 1u) != 0 ? &entry : nullptr;
}
// Whether command inNumber has a kernel, for some body and argument counts.
inline bool HasCommandKernel(int32_t inNumber)
{
	return uint32_t(inNumber) < uint32_t(kKernelTableSize) && gCommandKernels[inNumber].fKernel != nullptr;
}
constexpr uint32_t KernelCounts(int32_t inFewest, int32_t inMost)
{
	return ((2u << inMost) - 1) & ~((1u << inFewest) - 1);
}

// A body's first step: its kernel on the parameters when every one is a value the call holds
// (no reference) and the result cell is empty. True when the kernel gave the result.
bool RunCommandKernel(CommandKernel inKernel, CommandCallBlock& ioBlock);
// Whether the bodies take that first step (by default they do). Without it each body takes its
// general road, which a kernel is checked against.
void SetBodiesRunKernels(bool inRun);
extern std::atomic<bool> gBodiesRunKernels;
inline bool BodiesRunKernels()
{
	return gBodiesRunKernels.load(std::memory_order_relaxed);
}

// text_find's answer (the 1-based position of inPattern in inText from inStart on, a start
// below 1 taken as 1; 0 for none) as its kernel gives it, under inContext's collator: false,
// nothing answered, when the search needs ICU or there is no context or collator.
bool FindTextPlainly(VDBLanguageContext* inContext, std::u16string_view inPattern, std::u16string_view inText, int32_t inStart, int32_t& outPosition);

// A text result's cell over inBuffer (one of VInlineString::NewBuffer's, terminated, whose
// reference is handed over), of inLength units: its tag drawn in line while this thread's
// block of tags lasts.
[[gnu::always_inline]] inline void SetKernelTextResult(LanguageValue& outResult, const ulmo::UniChar* inBuffer, ulmo::sLONG inLength)
{
	outResult.fKind = lkUnicodeText;
	uBYTE* const record = CellBytes(outResult) + kInlineStringOffset;
	if (!ulmo::VInlineString::InitWithBufferInBlock(record, inBuffer, inLength)) [[unlikely]]
		ulmo::VInlineString::InitWithBuffer(record, inBuffer, inLength);
}

// A text result made in a buffer of its own, of exactly the text's length (the empty text
// without one). False, outResult left undefined, when the buffer cannot be had.
// A buffer of inSpares (when given) serves if one fits.
[[gnu::always_inline]] inline bool MakeTextKernelResult(std::u16string_view inUnits, LanguageValue& outResult, KernelTextSpares* inSpares = nullptr);
// A buffer for a text result of room inCapacity: a spare's when one serves, else a new one
// (null when it cannot be had).
[[gnu::always_inline]] inline ulmo::UniChar* NewTextResultBuffer(ulmo::VIndex inCapacity, KernelTextSpares* inSpares)
{
	if (inSpares && inSpares->Count() > 0)
		if (ulmo::UniChar* const buffer = inSpares->Take(inCapacity))
			return buffer;
	return ulmo::VInlineString::NewBuffer(inCapacity);
}

[[gnu::always_inline]] inline bool MakeTextKernelResult(std::u16string_view inUnits, LanguageValue& outResult, KernelTextSpares* inSpares)
{
	uBYTE* const record = CellBytes(outResult) + kInlineStringOffset;
	if (inUnits.empty()) {
		outResult.fKind = lkUnicodeText;
		ulmo::VInlineString::InitEmpty(record);
		return true;
	}
	const size_t count = inUnits.size();
	ulmo::UniChar* const buffer = NewTextResultBuffer(ulmo::VIndex(count), inSpares);
	if (!buffer) [[unlikely]]
		return false;
	ulmo::VInlineString::CopyUnits(buffer, inUnits.data(), count);
	buffer[count] = 0;
	SetKernelTextResult(outResult, buffer, ulmo::sLONG(count));
	return true;
}
