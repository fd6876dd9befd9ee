/*
 * Turns bytes into gzip data and back by driving a zlib stream over memory handles. GzipCompress
 * allocates zlib's upper bound once, so its handle can stay locked until the final shrink;
 * GzipExpand cannot know its size ahead, so it doubles an unlocked handle and takes its address
 * anew on each pass. Either one sets outHandle to null first and hands out a handle only on
 * success.
 */
#include "backup/GzipCodec.h"

#include <algorithm>
#include <zlib.h>

namespace {

// 15 bits of window plus 16, which asks zlib for the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int64_t kLargestHandle = 0x7FFFFFFF;
// zlib counts in 32 bits: larger inputs go in slices.
constexpr int64_t kSlice = int64_t(1) << 30;

uint8_t* At(MemHandle inHandle, int64_t inOffset)
{
	return reinterpret_cast<uint8_t*>(*inHandle) + inOffset;
}

} // namespace

int32_t GzipCompress(const void* inBytes, int64_t inSize, int32_t inMode, MemHandle& outHandle)
{
	outHandle = nullptr;
	int level;
	if (inMode == kGzipModeBest)
		level = Z_BEST_COMPRESSION;
	else if (inMode == kGzipModeFastest)
		level = Z_BEST_SPEED;
	else
		return kGzipUnknownMode;
	z_stream stream = {};
	if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		return kGzipNoMemory;
	// The size is clamped before the cast because uLong has 32 bits on some platforms. Each slice
	// begun adds 64 bytes of slack: an input of 1.5 GiB gets 2 * 64 = 128.
	int64_t bound = int64_t(deflateBound(&stream, uLong(std::min(inSize, kLargestHandle)))) + (inSize / kSlice + 1) * 64;
	if (inSize > kLargestHandle || bound > kLargestHandle) {
		deflateEnd(&stream);
		return kGzipTooLarge;
	}
	MemHandle handle = NewMemHandle(int32_t(bound));
	if (!handle) {
		deflateEnd(&stream);
		return kGzipNoMemory;
	}
	LockMemHandle(handle);
	const auto* input = static_cast<const uint8_t*>(inBytes);
	int64_t consumed = 0;
	int result;
	// The body runs at least once, so an empty input still yields a complete gzip member.
	do {
		int64_t slice = std::min(kSlice, inSize - consumed);
		stream.next_in = const_cast<Bytef*>(input + consumed);
		stream.avail_in = uInt(slice);
		consumed += slice;
		stream.next_out = At(handle, int64_t(stream.total_out));
		stream.avail_out = uInt(bound - int64_t(stream.total_out));
		// Z_FINISH goes with the last slice alone; earlier it would end the stream too soon.
		result = deflate(&stream, consumed == inSize ? Z_FINISH : Z_NO_FLUSH);
	} while (result == Z_OK && consumed < inSize);
	int64_t produced = int64_t(stream.total_out);
	deflateEnd(&stream);
	UnlockMemHandle(handle);
	if (result != Z_STREAM_END) {
		DisposeMemHandle(handle);
		return kGzipNoMemory;
	}
	(void)SetMemHandleSize(handle, int32_t(produced));
	outHandle = handle;
	return 0;
}

int32_t GzipExpand(const void* inBytes, int64_t inSize, int64_t inLimit, MemHandle& outHandle)
{
	outHandle = nullptr;
	inLimit = std::min(inLimit, kLargestHandle);
	z_stream stream = {};
	if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
		return kGzipNoMemory;
	const auto* input = static_cast<const uint8_t*>(inBytes);
	// Starts at four times the input, at least 4,096 bytes and at most the limit: 1,000 bytes
	// start with 4,096, 10,000 with 40,000.
	int64_t capacity = std::min<int64_t>(std::max<int64_t>(inSize * 4, 4096), inLimit);
	MemHandle handle = NewMemHandle(int32_t(capacity));
	if (!handle) {
		inflateEnd(&stream);
		return kGzipNoMemory;
	}
	int64_t consumed = 0;
	// Counted here and not read from total_out, which inflateReset sets back to zero between
	// members.
	int64_t produced = 0;
	int32_t error = 0;
	for (;;) {
		if (produced == capacity) {
			if (capacity >= inLimit) {
				error = kGzipTooLarge;
				break;
			}
			int64_t grown = std::min(capacity * 2, inLimit);
			if (SetMemHandleSize(handle, int32_t(grown)) != 0) {
				error = kGzipNoMemory;
				break;
			}
			capacity = grown;
		}
		int64_t slice = std::min(kSlice, inSize - consumed);
		stream.next_in = const_cast<Bytef*>(input + consumed);
		stream.avail_in = uInt(slice);
		stream.next_out = At(handle, produced);
		stream.avail_out = uInt(std::min(kSlice, capacity - produced));
		uInt outBefore = stream.avail_out;
		int result = inflate(&stream, Z_NO_FLUSH);
		consumed += slice - int64_t(stream.avail_in);
		produced += int64_t(outBefore - stream.avail_out);
		if (result == Z_STREAM_END) {
			// Another member may follow, as gunzip reads them.
			if (consumed < inSize && input[consumed] == 0x1F) {
				inflateReset(&stream);
				continue;
			}
			break;
		}
		if (result == Z_BUF_ERROR && stream.avail_out == 0)
			continue;
		// Input used up while the output still has room means a truncated stream, reported as
		// damaged.
		if (result != Z_OK || (slice == 0 && stream.avail_out != 0)) {
			error = result == Z_MEM_ERROR ? kGzipNoMemory : kGzipDamaged;
			break;
		}
	}
	inflateEnd(&stream);
	if (error != 0) {
		DisposeMemHandle(handle);
		return error;
	}
	// Empty data succeeds with a null handle, so callers must not take null for an error.
	if (produced == 0) {
		DisposeMemHandle(handle);
		return 0;
	}
	(void)SetMemHandleSize(handle, int32_t(produced));
	outHandle = handle;
	return 0;
}
