#pragma once

// Serial numbers drawn from one process-wide counter in blocks: each thread takes a block at a
// time and numbers from it without a locked instruction. Every number is drawn once (within the
// counter's 32-bit turn, as a plain counter's), not in order across threads. The first number is
// 1, as a counter's incremented before use.

#include "platform/base/VTypes.h"

#include <atomic>

namespace ulmo {

struct VSerialBlock {
	uLONG fLast; // the last number given
	uLONG fEnd; // the block's last number
};

// A counter whose numbers each thread draws from its own block (ioBlock, thread-local).
class VSerialCounter {
public:
	static constexpr uLONG kBlockSize = 1024; // divides 2^32: blocks never straddle the turn

	constexpr VSerialCounter() = default;
	uLONG Next(VSerialBlock& ioBlock)
	{
		if (ioBlock.fLast == ioBlock.fEnd) [[unlikely]]
			Refill(ioBlock);
		return ++ioBlock.fLast;
	}
	// Next's number when the block has one left, with no call; false, nothing drawn, when a
	// block is to be drawn.
	static bool NextInBlock(VSerialBlock& ioBlock, uLONG& outNumber)
	{
		if (ioBlock.fLast == ioBlock.fEnd) [[unlikely]]
			return false;
		outNumber = ++ioBlock.fLast;
		return true;
	}

private:
	[[gnu::noinline]] void Refill(VSerialBlock& ioBlock)
	{
		const uLONG first = fCounter.fetch_add(kBlockSize, std::memory_order_relaxed);
		ioBlock.fLast = first;
		ioBlock.fEnd = first + kBlockSize;
	}

	std::atomic<uLONG> fCounter{ 0 };
};

} // namespace ulmo
