#include "backup/archive/LZ3ACodec.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kMinMatch = 3;
constexpr int32_t kMaxMatch = 18;
constexpr int32_t kWays = 8;
constexpr int32_t kBuckets = 512;
constexpr int32_t kSlots = kWays * kBuckets;
constexpr int32_t kItemsPerGroup = 16;
// Below this many input bytes left, items are made one at a time so that the overrun test
// runs before each; the last bytes are all literals so a match never reads past the input.
constexpr int32_t kGroupInput = kItemsPerGroup * kMaxMatch;
constexpr int32_t kLiteralTail = kMaxMatch - 1;

// Every slot starts on these bytes, so a match may reach one before any input was seen.
const uint8_t kStartBytes[kMaxMatch + 1] = "123456789012345678";

inline uint32_t Bucket(const uint8_t* inBytes)
{
	uint32_t mixed = (uint32_t(inBytes[0]) << 8) ^ (uint32_t(inBytes[1]) << 4) ^ uint32_t(inBytes[2]);
	return ((mixed * 40543u) >> 4) & (kBuckets - 1);
}

// The table both sides keep: the slots and the one way counter every update advances.
struct SlotTable {
	const uint8_t* fSlots[kSlots];
	uint32_t fCycle = 0;

	SlotTable()
	{
		for (auto& slot : fSlots)
			slot = kStartBytes;
	}
	void Enter(uint32_t inBucket, const uint8_t* inPosition)
	{
		fSlots[inBucket * kWays + fCycle] = inPosition;
		fCycle = (fCycle + 1) & (kWays - 1);
	}
};

int32_t StoreUnchanged(const uint8_t* inInput, uint8_t* outOutput, int32_t inLength)
{
	outOutput[0] = 1;
	outOutput[1] = outOutput[2] = outOutput[3] = 0;
	if (inLength > 0)
		std::memcpy(outOutput + kLZ3AHeaderSize, inInput, size_t(inLength));
	return inLength + kLZ3AHeaderSize;
}

} // namespace

int32_t CompressLZ3A(const uint8_t* inInput, uint8_t* outOutput, int32_t inLength)
{
	if (inLength < 0)
		return kLZ3ADamaged;
	auto table = new (std::nothrow) SlotTable;
	if (!table)
		return kLZ3ANoMemory;
	const uint8_t* src = inInput;
	const uint8_t* srcEnd = inInput + inLength;
	const uint8_t* dstLimit = outOutput + inLength;
	uint8_t* dst = outOutput;
	*dst++ = 0;
	*dst++ = 0;
	*dst++ = 0;
	*dst++ = 0;
	uint8_t* control = dst;
	dst += 2;
	uint32_t controlBits = 0;
	int32_t itemsInGroup = 0;
	int32_t pendingLiterals = 0; // literals whose bucket is not entered yet (at most 2)
	bool overrun = false;
	while (src < srcEnd) {
		int32_t left = int32_t(srcEnd - src);
		// The literal tail is not tested: 1 to 17 bytes still make items.
		if (left > kLiteralTail && dst > dstLimit) {
			overrun = true;
			break;
		}
		int32_t run = left > kGroupInput ? kItemsPerGroup - itemsInGroup : 1;
		for (int32_t item = 0; item < run && src < srcEnd; ++item) {
			left = int32_t(srcEnd - src);
			int32_t bestLength = 0;
			int32_t bestWay = 0;
			uint32_t bucket = 0;
			if (left > kLiteralTail) {
				bucket = Bucket(src);
				const uint8_t* const* ways = table->fSlots + bucket * kWays;
				for (int32_t way = 0; way < kWays; ++way) {
					const uint8_t* candidate = ways[way];
					int32_t length = 0;
					while (length < kMaxMatch && candidate[length] == src[length])
						++length;
					if (length > bestLength) {
						bestLength = length;
						bestWay = way;
					}
				}
			}
			if (bestLength >= kMinMatch) {
				uint32_t slot = bucket * kWays + uint32_t(bestWay);
				*dst++ = uint8_t(((slot >> 4) & 0xF0) | uint32_t(bestLength - kMinMatch));
				*dst++ = uint8_t(slot & 0xFF);
				controlBits |= 1u << itemsInGroup;
				// Pending literals first, oldest first, then the copy's start.
				if (pendingLiterals == 2)
					table->Enter(Bucket(src - 2), src - 2);
				if (pendingLiterals >= 1)
					table->Enter(Bucket(src - 1), src - 1);
				pendingLiterals = 0;
				table->Enter(bucket, src);
				src += bestLength;
			} else {
				*dst++ = *src++;
				if (++pendingLiterals == 3) {
					table->Enter(Bucket(src - 3), src - 3);
					pendingLiterals = 2;
				}
			}
			if (++itemsInGroup == kItemsPerGroup) {
				control[0] = uint8_t(controlBits & 0xFF);
				control[1] = uint8_t(controlBits >> 8);
				control = dst;
				dst += 2;
				controlBits = 0;
				itemsInGroup = 0;
			}
		}
	}
	delete table;
	if (overrun)
		return StoreUnchanged(inInput, outOutput, inLength);
	if (itemsInGroup == 0) {
		dst -= 2;
	} else {
		controlBits |= 0xFFFFu << itemsInGroup;
		control[0] = uint8_t(controlBits & 0xFF);
		control[1] = uint8_t((controlBits >> 8) & 0xFF);
	}
	return int32_t(dst - outOutput);
}

int32_t ExpandLZ3A(const uint8_t* inInput, uint8_t* outOutput, int32_t inOutCapacity, int32_t inLength)
{
	if (inLength < kLZ3AHeaderSize || inOutCapacity < 0)
		return inLength == 0 ? 0 : kLZ3ADamaged;
	if (inInput[0] == 1) {
		int32_t stored = inLength - kLZ3AHeaderSize;
		if (stored > inOutCapacity)
			return kLZ3ADamaged;
		if (stored > 0)
			std::memcpy(outOutput, inInput + kLZ3AHeaderSize, size_t(stored));
		return stored;
	}
	auto table = new (std::nothrow) SlotTable;
	if (!table)
		return kLZ3ANoMemory;
	const uint8_t* src = inInput + kLZ3AHeaderSize;
	const uint8_t* srcEnd = inInput + inLength;
	uint8_t* dst = outOutput;
	uint8_t* dstEnd = outOutput + inOutCapacity;
	uint32_t controlBits = 0;
	int32_t bitsLeft = 0;
	int32_t pendingLiterals = 0;
	int32_t result = 0;
	while (src < srcEnd) {
		if (bitsLeft == 0) {
			if (srcEnd - src < 2) {
				result = kLZ3ADamaged;
				break;
			}
			controlBits = uint32_t(src[0]) | (uint32_t(src[1]) << 8);
			src += 2;
			bitsLeft = kItemsPerGroup;
			continue;
		}
		bool copy = (controlBits & 1) != 0;
		controlBits >>= 1;
		--bitsLeft;
		if (!copy) {
			if (dst == dstEnd) {
				result = kLZ3ADamaged;
				break;
			}
			*dst++ = *src++;
			if (++pendingLiterals == 3) {
				table->Enter(Bucket(dst - 3), dst - 3);
				pendingLiterals = 2;
			}
			continue;
		}
		if (srcEnd - src < 2) {
			result = kLZ3ADamaged;
			break;
		}
		uint32_t slot = ((uint32_t(src[0]) & 0xF0) << 4) | src[1];
		int32_t length = (src[0] & 0x0F) + kMinMatch;
		src += 2;
		if (dstEnd - dst < length) {
			result = kLZ3ADamaged;
			break;
		}
		// A slot always points before the write position, so the bytes are copied one at a
		// time: an overlapping copy repeats its pattern.
		const uint8_t* from = table->fSlots[slot];
		for (int32_t i = 0; i < length; ++i)
			dst[i] = from[i];
		// The pending literals' buckets need the copied bytes; then the copy's start.
		if (pendingLiterals == 2)
			table->Enter(Bucket(dst - 2), dst - 2);
		if (pendingLiterals >= 1)
			table->Enter(Bucket(dst - 1), dst - 1);
		pendingLiterals = 0;
		table->Enter(slot / kWays, dst);
		dst += length;
	}
	delete table;
	return result != 0 ? result : int32_t(dst - outOutput);
}
