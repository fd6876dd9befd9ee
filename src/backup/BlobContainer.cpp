/*
 * Packs the bytes of a memory handle into a container of separately compressed chunks, and unpacks
 * them, within the same handle. CompressBlob enlarges the handle by the worst-case overhead,
 * shifts the input to the far end and has CompressBlobChunk write from the front, so one block is
 * source and target. ExpandBlob walks the chunk headers before it resizes anything, then rebuilds
 * the data from a private copy and verifies checksums chunk by chunk. Integers in the format go
 * through ReadBig and WriteBig, which makes it independent of the host's byte order.
 */
#include "backup/BlobContainer.h"

#include "backup/archive/ARCodec.h"
#include "backup/archive/LZ3ACodec.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kMagic = 0x4A695661; // "JiVa"
constexpr uint32_t kTagAR = 0x4C5A5353; // "LZSS"
constexpr uint32_t kTagLZ3A = 0x4C5A3361; // "LZ3a"
// Room for a chunk's compressed form whatever the codec makes of it.
constexpr int32_t kWorkSize = 2 * kContainerChunkSize;

// Built byte by byte, so inBytes needs no alignment: 00 00 7D 00 gives 32,000.
uint32_t ReadBig(const uint8_t* inBytes)
{
	return (uint32_t(inBytes[0]) << 24) | (uint32_t(inBytes[1]) << 16) | (uint32_t(inBytes[2]) << 8) | inBytes[3];
}

void WriteBig(uint8_t* outBytes, uint32_t inValue)
{
	outBytes[0] = uint8_t(inValue >> 24);
	outBytes[1] = uint8_t(inValue >> 16);
	outBytes[2] = uint8_t(inValue >> 8);
	outBytes[3] = uint8_t(inValue);
}

int32_t MethodOfTag(uint32_t inTag)
{
	if (inTag == kTagAR)
		return kContainerMethodAR;
	if (inTag == kTagLZ3A)
		return kContainerMethodLZ3A;
	return 0;
}

// The handle is dereferenced anew on each call because a resize may move its block; a pointer from
// here must not be kept across SetMemHandleSize.
uint8_t* Bytes(MemHandle inHandle)
{
	return reinterpret_cast<uint8_t*>(*inHandle);
}

// Bytes of a handle locked for the scope.
class StLockedHandle {
public:
	explicit StLockedHandle(MemHandle inHandle)
		: fHandle(inHandle)
	{
		LockMemHandle(fHandle);
	}
	~StLockedHandle() { UnlockMemHandle(fHandle); }
	// A copy would unlock the same handle a second time.
	StLockedHandle(const StLockedHandle&) = delete;
	StLockedHandle& operator=(const StLockedHandle&) = delete;

private:
	MemHandle fHandle;
};

} // namespace

uint32_t ComputeRotatingChecksum(const uint8_t* inBytes, int32_t inLength)
{
	uint32_t sum = 0;
	int32_t i = 0;
	for (; i + 4 <= inLength; i += 4) {
		sum ^= ReadBig(inBytes + i);
		sum = (sum << 1) | (sum >> 31);
	}
	// The tail goes in one byte at a time at the low end. For 00 00 00 01 80 the group leaves 1,
	// rotated to 2; then 2 XOR 0x80 is 0x82, rotated to 0x104.
	for (; i < inLength; ++i) {
		sum ^= inBytes[i];
		sum = (sum << 1) | (sum >> 31);
	}
	return sum;
}

void CompressBlobChunk(int32_t inMethod, uint8_t* ioBytes, int32_t& ioRead, int32_t& ioWrite, uint8_t* inWork, int32_t inLength, int32_t& ioLeft)
{
	const uint8_t* chunk = ioBytes + ioRead;
	// Taken before any move, since the stored branch may write over the chunk's old place.
	uint32_t checksum = ComputeRotatingChecksum(chunk, inLength);
	// The codec writes to inWork and not to ioWrite, because the gap between the two positions can
	// be as small as one header and its output could run over bytes still to be read.
	int32_t m = inMethod == kContainerMethodAR ? CompressAR(chunk, inWork, inLength, kWorkSize) : CompressLZ3A(chunk, inWork, inLength);
	uint8_t* header = ioBytes + ioWrite;
	// A negative codec result also ends in the stored branch. A full chunk of 32,000 bytes is kept
	// compressed up to m = 31,984; from 31,985 on it is stored.
	if (m >= 0 && m + kContainerChunkHeaderSize <= inLength) {
		WriteBig(header, uint32_t(m));
		WriteBig(header + 4, checksum);
		WriteBig(header + 8, ComputeRotatingChecksum(inWork, m));
		WriteBig(header + 12, 1);
		std::memcpy(header + kContainerChunkHeaderSize, inWork, size_t(m));
		ioWrite += kContainerChunkHeaderSize + m;
	} else {
		if (ioRead - ioWrite < kContainerChunkHeaderSize) {
			// Everything not yet read moves up behind the header's room.
			std::memmove(header + kContainerChunkHeaderSize, chunk, size_t(ioLeft));
			ioRead = ioWrite + kContainerChunkHeaderSize;
		} else {
			// Source and target may overlap, which memmove allows.
			std::memmove(header + kContainerChunkHeaderSize, chunk, size_t(inLength));
		}
		WriteBig(header, uint32_t(inLength));
		WriteBig(header + 4, checksum);
		// A stored chunk has no second checksum; ExpandBlob checks it against the plain one.
		WriteBig(header + 8, 0);
		WriteBig(header + 12, 0);
		ioWrite += kContainerChunkHeaderSize + inLength;
	}
	ioRead += inLength;
	ioLeft -= inLength;
}

int32_t CompressBlob(int32_t inMethod, MemHandle ioHandle)
{
	if (!ioHandle)
		return 0;
	int32_t size = GetMemHandleSize(ioHandle);
	// The size is tested before the magic is read, so four bytes are sure to be there.
	if (size < kContainerMinimumInput)
		return kContainerTooSmall;
	if (ReadBig(Bytes(ioHandle)) == kMagic)
		return kContainerAlreadyCompressed;
	// An unknown method falls back to AR and is not an error.
	if (inMethod != kContainerMethodAR && inMethod != kContainerMethodLZ3A)
		inMethod = kContainerMethodAR;
	std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kWorkSize]);
	if (!work)
		return kContainerNoMemory;
	// 64,000 bytes make 2 full chunks and grow by 16 * 2 + 28 = 60: 12 for the container header
	// and 48 for three chunk headers, one more than needed here because the size divides evenly.
	int32_t fullChunks = size / kContainerChunkSize;
	int32_t grownSize;
	// The growth: the header and one chunk header a chunk (the last partial one included).
	if (__builtin_add_overflow(size, 16 * fullChunks + 28, &grownSize))
		return kContainerNoMemory;
	int16_t err = SetMemHandleSize(ioHandle, grownSize);
	if (err != 0)
		return err;
	int32_t written;
	{
		// The lock ends with this block, before the handle shrinks to the written length.
		StLockedHandle lock(ioHandle);
		uint8_t* bytes = Bytes(ioHandle);
		// The input moves to the end; chunks are written from the start, never catching up
		// with the bytes still to read since each chunk grows by at most its header.
		int32_t read = grownSize - size;
		std::memmove(bytes + read, bytes, size_t(size));
		WriteBig(bytes, kMagic);
		WriteBig(bytes + 4, inMethod == kContainerMethodAR ? kTagAR : kTagLZ3A);
		WriteBig(bytes + 8, uint32_t(size));
		written = kContainerHeaderSize;
		// CompressBlobChunk lowers left itself, so the loop has no step of its own.
		for (int32_t left = size; left > 0;)
			CompressBlobChunk(inMethod, bytes, read, written, work.get(), left < kContainerChunkSize ? left : kContainerChunkSize, left);
	}
	(void)SetMemHandleSize(ioHandle, written); // shrinking does not fail
	return written;
}

int32_t ExpandBlob(MemHandle ioHandle)
{
	if (!ioHandle)
		return 0;
	int32_t size = GetMemHandleSize(ioHandle);
	// 28 is the container header plus one chunk header, which also covers the reads at offsets 4
	// and 8.
	if (size < 28 || ReadBig(Bytes(ioHandle)) != kMagic)
		return kContainerNotContainer;
	int32_t method = MethodOfTag(ReadBig(Bytes(ioHandle) + 4));
	if (method == 0)
		return kContainerUnknownMethod;
	uint32_t expanded = ReadBig(Bytes(ioHandle) + 8);
	if (expanded > 0x7FFFFFFFu)
		return kContainerDamagedChunk;
	int32_t total = int32_t(expanded);
	// Every chunk header must lie inside the container, with its stored bytes, before the
	// handle is sized from the header.
	{
		// The walk follows the expanded size: 70,000 bytes call for three headers, for 32,000,
		// 32,000 and 6,000 bytes. The offset has 64 bits so that adding a stored length cannot
		// overflow it.
		int64_t at = kContainerHeaderSize;
		for (int32_t left = total; left > 0; left -= kContainerChunkSize) {
			int32_t n = left < kContainerChunkSize ? left : kContainerChunkSize;
			if (size - at < kContainerChunkHeaderSize)
				return kContainerDamagedChunk;
			const uint8_t* header = Bytes(ioHandle) + at;
			uint32_t stored = ReadBig(header);
			uint32_t compressed = ReadBig(header + 12);
			// The test above keeps the difference non-negative, so the cast is exact. A plain
			// chunk must hold exactly n bytes, because n bytes are copied from it below.
			if (stored > uint32_t(size - at - kContainerChunkHeaderSize) || compressed > 1 || (compressed == 0 && stored != uint32_t(n)))
				return kContainerDamagedChunk;
			at += kContainerChunkHeaderSize + stored;
		}
	}
	// Expansion writes over the handle from its start, so the compressed bytes have to be read
	// from elsewhere.
	std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size_t(size)]);
	std::unique_ptr<uint8_t[]> chunkBuffer(new (std::nothrow) uint8_t[kContainerChunkSize]);
	if (!copy || !chunkBuffer)
		return kContainerNoMemory;
	std::memcpy(copy.get(), Bytes(ioHandle), size_t(size));
	if (SetMemHandleSize(ioHandle, total) != 0 || GetMemHandleSize(ioHandle) != total)
		return kContainerNoMemory;
	StLockedHandle lock(ioHandle);
	uint8_t* out = Bytes(ioHandle);
	int32_t at = kContainerHeaderSize;
	int32_t written = 0;
	for (int32_t left = total; left > 0;) {
		int32_t n = left < kContainerChunkSize ? left : kContainerChunkSize;
		const uint8_t* header = copy.get() + at;
		int32_t stored = int32_t(ReadBig(header));
		uint32_t plainSum = ReadBig(header + 4);
		uint32_t storedSum = ReadBig(header + 8);
		bool compressed = ReadBig(header + 12) == 1;
		const uint8_t* data = header + kContainerChunkHeaderSize;
		// Checked on the bytes as they lie in the container, before a codec sees them.
		if (ComputeRotatingChecksum(data, stored) != (compressed ? storedSum : plainSum))
			return kContainerDamagedChunk;
		if (compressed) {
			int32_t produced;
			if (method == kContainerMethodAR) {
				produced = ExpandAR(data, chunkBuffer.get(), n, stored);
			} else {
				produced = ExpandLZ3A(data, chunkBuffer.get(), n, stored);
				if (produced == kLZ3ADamaged)
					return kContainerDamagedChunk;
			}
			if (produced == kARNoMemory)
				return kContainerNoMemory;
			if (produced == kARDamaged)
				return kContainerDamagedChunk;
			// The decoded chunk reaches the handle only once its length and plain checksum both
			// agree.
			if (produced != n || ComputeRotatingChecksum(chunkBuffer.get(), n) != plainSum)
				return kContainerWrongExpansion;
			std::memcpy(out + written, chunkBuffer.get(), size_t(n));
		} else {
			std::memcpy(out + written, data, size_t(n));
		}
		at += kContainerChunkHeaderSize + stored;
		written += n;
		left -= n;
	}
	return total;
}

void GetBlobCompressionProperties(MemHandle inHandle, int32_t& outMethod, int32_t& outCurrentSize, int32_t& outExpandedSize)
{
	int32_t size = GetMemHandleSize(inHandle);
	// Set first, so that each early return describes an ordinary uncompressed handle.
	outMethod = 0;
	outCurrentSize = size;
	outExpandedSize = size;
	if (size < kContainerMinimumSize || ReadBig(Bytes(inHandle)) != kMagic)
		return;
	int32_t method = MethodOfTag(ReadBig(Bytes(inHandle) + 4));
	if (method == 0)
		return;
	outMethod = method;
	// Dropping the top bit keeps the result non-negative; ExpandBlob refuses a size with that bit
	// set.
	outExpandedSize = int32_t(ReadBig(Bytes(inHandle) + 8) & 0x7FFFFFFFu);
}
