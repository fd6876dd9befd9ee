#include "platform/emulation/ResourceLayoutSwappers.h"
#include "platform/emulation/ResourceFlipper.h"

using namespace emulation_flip;

namespace {

constexpr size_t kOldStyleRecord = 238;
constexpr size_t kStyleRecord = 376;
constexpr size_t kStyleSpecCount = 5;

// The record size the list's bytes hold: 238 when they are whole records of it only, 376
// when they are whole records of that unless they are also of 238 and a record's spec count
// (read in the processor's order) is not 5, as the style sheets' reader decides; 0 when
// neither.
size_t StyleRecordSize(const VFlipper& inFlip, size_t inCountAfterSwap)
{
	const size_t records = inFlip.Size() - 4;
	const bool old = records % kOldStyleRecord == 0;
	const bool current = records % kStyleRecord == 0;
	if (current && old && inCountAfterSwap > 0) {
		for (size_t at = 4 + 34; at < inFlip.Size(); at += kStyleRecord) {
			uint16_t specs = inFlip.Word(at);
			if (inFlip.ToNative())
				specs = uint16_t((specs >> 8) | (specs << 8));
			if (specs != kStyleSpecCount)
				return kOldStyleRecord;
		}
		return kStyleRecord;
	}
	return current ? kStyleRecord : old ? kOldStyleRecord : 0;
}

} // namespace

bool SwapStyleSheetResource(bool inToNative, size_t inSize, void* ioData)
{
	if (ioData == nullptr || inSize < 4)
		return true;
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), inSize);
	const size_t count = flip.Count16(0);
	flip.One16(2);
	const size_t recordSize = StyleRecordSize(flip, count);
	if (recordSize == 0)
		return true;
	for (size_t r = 0, at = 4; r < count && at + recordSize <= inSize; ++r, at += recordSize) {
		flip.One16(at + 32);
		if (recordSize == kStyleRecord)
			(void)flip.Count16(at + 34); // the specs are bytes: the count is all there is to convert
	}
	return true;
}

void SwapMethodListResource(void* ioData, size_t inSize, bool inToNative)
{
	constexpr size_t kHeader = 8, kEntry = 76;
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), ioData ? inSize : 0);
	flip.One16(0);
	flip.One16(2);
	const size_t count = flip.Count32(4);
	for (size_t e = 0, at = kHeader; e < count && at + kEntry <= flip.Size(); ++e, at += kEntry) {
		flip.Swap32(at + 32, at + 43);
		flip.One16(at + 54);
	}
}

bool SwapTPQzResource(bool inToNative, size_t inSize, void* ioData)
{
	constexpr size_t kOldEntry = 44;
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), ioData ? inSize : 0);
	if (flip.Size() >= 2 && flip.Word(0) == 0xFFFF) {
		SwapMethodListResource(ioData, inSize, inToNative);
		return true;
	}
	for (size_t at = 0; at + kOldEntry <= flip.Size(); at += kOldEntry)
		flip.Swap16(at + 32, at + 43);
	return true;
}

namespace {

// The older menu: the item count, the title up to 24, then 86-byte items: title and method
// name, flags, the shortcut byte, owner, access, action, the toolbar icon at 82.
void SwapOldMenu(VFlipper& ioFlip)
{
	constexpr size_t kItems = 24, kItem = 86;
	const size_t count = ioFlip.Count16(0);
	for (size_t i = 0, at = kItems; i < count && at + kItem <= ioFlip.Size(); ++i, at += kItem) {
		ioFlip.One32(at + 64);
		ioFlip.Swap16(at + 70, at + 75);
		ioFlip.One32(at + 82);
	}
}

// A count N, N longs, then N groups: a count k and a word, k entries of 12 bytes with words
// at 2, 8 and 10.
void SwapSyntaxTable(VFlipper& ioFlip)
{
	const uint32_t groups = ioFlip.Count32(0);
	if (groups > ioFlip.Size() / 4)
		return;
	ioFlip.Swap32(4, 4 + 4 * size_t(groups) - 1);
	size_t at = 4 + 4 * size_t(groups);
	for (uint32_t g = 0; g < groups && at < ioFlip.Size(); ++g) {
		const size_t entries = ioFlip.Count16(at);
		ioFlip.One16(at + 2);
		at += 4;
		for (size_t e = 0; e < entries && at < ioFlip.Size(); ++e, at += 12) {
			ioFlip.One16(at + 2);
			ioFlip.One16(at + 8);
			ioFlip.One16(at + 10);
		}
	}
}

} // namespace

bool SwapTypedResource(bool inToNative, ResType inType, size_t inSize, void* ioData)
{
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), ioData ? inSize : 0);
	if (inType == Code("MENQ"))
		SwapOldMenu(flip);
	else if (inType == Code("SYNT"))
		SwapSyntaxTable(flip);
	else
		return false;
	return true;
}

bool SwapFOQzResource(bool, size_t inSize, void* ioData)
{
	const uint8_t* bytes = static_cast<const uint8_t*>(ioData);
	return bytes && inSize >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0);
}
