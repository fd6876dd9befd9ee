/*
 * Reads and writes nested chunks over one of three byte sources, in two layers. The lower layer
 * moves bytes through an IFFFileRef and picks the descriptor, the toolkit stream or the memory
 * handle by which pointer is set. The upper layer keeps an IFFContext per open group and works out
 * chunk bounds, padding and byte order. Parent and child contexts share one file record and count
 * positions from the same start, so only the innermost open context may do I/O until its close
 * carries its progress to the parent. Reading runs open, next chunk, then data or a child group;
 * writing runs begin, write, end.
 */
#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VFileDesc.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Spare bytes added whenever a memory stream grows, so that a run of small writes doesn't resize
// the handle each time. IFFCloseStream cuts the spare room off again.
constexpr int32_t kGrowthRoom = 4000;
// The classic errors of the file references.
constexpr int32_t kIOErr = -36;
constexpr int32_t kEOFErr = -39;
constexpr int32_t kPosErr = -40;
constexpr int32_t kMemFullErr = -108;

uint32_t Swap32(uint32_t inValue) { return __builtin_bswap32(inValue); }

bool IsGroupID(int32_t inID) { return inID == kIFF_FORM || inID == kIFF_LIST || inID == kIFF_CAT || inID == kIFF_PROP; }

// Little-endian bytes of a value, as the stream writes them.
void PutLittle32(uint8_t* outBytes, int32_t inValue)
{
	// Shifting an unsigned copy gives the same bytes on any machine: "FORM" is 0x464F524D and is
	// stored as 4D 52 4F 46.
	uint32_t v = uint32_t(inValue);
	for (int i = 0; i < 4; ++i)
		outBytes[i] = uint8_t(v >> (8 * i));
}

// One load (and a swap on a big-endian machine) rather than four byte shifts: every chunk
// header of a read goes through here twice.
int32_t GetLittle32(const uint8_t* inBytes)
{
	// The copy through memcpy allows a header at any address, since data in a handle need not be
	// aligned for a 32-bit load.
	uint32_t v = 0;
	std::memcpy(&v, inBytes, 4);
	if constexpr (std::endian::native == std::endian::big)
		v = Swap32(v);
	return int32_t(v);
}

// Whether n more bytes fit in the context's limit and its chunk's declared size.
bool WriteFits(const IFFContext& inContext, int64_t inCount)
{
	// The count is 64-bit, so these sums cannot overflow even when position and count are both
	// near the 32-bit maximum.
	if (inContext.fLimit != IFFSizeUnknown && inContext.fPosition + inCount > inContext.fLimit)
		return false;
	return inContext.fChunkSize == IFFSizeUnknown || inContext.fChunkPosition + inCount <= inContext.fChunkSize;
}

} // namespace

int32_t IFFIgnoreGroup(IFFContext&)
{
	return 0;
}

int32_t IFFOpenFileStream(ulmo::VFileDesc* inDesc, IFFFileRef*& outFile)
{
	// The descriptor belongs to this function from here on, even on failure: when the record can't
	// be made, the descriptor is deleted, so the caller must not delete it again.
	outFile = nullptr;
	if (!inDesc)
		return kIFFClientError;
	outFile = new (std::nothrow) IFFFileRef{ inDesc, nullptr, nullptr, 0, 0, 0, 0 };
	if (!outFile) {
		delete inDesc;
		return kMemFullErr;
	}
	return 0;
}

int32_t IFFOpenHandleStream(MemHandle inHandle, int32_t inOffset, IFFFileRef*& outFile)
{
	outFile = nullptr;
	if (!inHandle || inOffset < 0 || inOffset > GetMemHandleSize(inHandle))
		return kIFFClientError;
	// The end and the capacity both start as the bytes after the offset, so an existing handle can
	// be overwritten up to its size before it has to grow.
	const int32_t size = GetMemHandleSize(inHandle) - inOffset;
	outFile = new (std::nothrow) IFFFileRef{ nullptr, inHandle, nullptr, inOffset, 0, size, size };
	return outFile ? 0 : kMemFullErr;
}

int32_t IFFStreamRead(IFFFileRef& ioFile, void* outBuffer, int32_t inCount)
{
	if (inCount <= 0)
		return 0;
	if (ioFile.fDesc) {
		ulmo::VSize read = 0;
		const ulmo::VError err = ioFile.fDesc->GetData(outBuffer, ulmo::VSize(inCount), 0, ulmo::FPOS_CURRENT, &read);
		// Bytes that arrived along with an error are still answered as a short read. The error is
		// reported only when nothing was read, so callers must compare the count with what they
		// asked for.
		return read == 0 && err != ulmo::VE_OK ? kIOErr : int32_t(read);
	}
	if (ioFile.fStream) {
		ulmo::VSize read = ulmo::VSize(inCount);
		const ulmo::VError err = ioFile.fStream->GetDataPartial(outBuffer, &read);
		return read == 0 && err != ulmo::VE_OK ? kIOErr : int32_t(read);
	}
	// The memory kind answers fewer bytes near the end rather than failing: with 3 bytes left, a
	// request for 8 copies 3 and answers 3.
	const int32_t count = std::min(inCount, ioFile.fEnd - ioFile.fPosition);
	if (count <= 0)
		return 0;
	std::memcpy(outBuffer, *ioFile.fHandle + ioFile.fOffset + ioFile.fPosition, size_t(count));
	ioFile.fPosition += count;
	return count;
}

int32_t IFFStreamSeek(IFFFileRef& ioFile, int32_t inOffset, int32_t inMode)
{
	if (ioFile.fDesc) {
		if (inMode == kIFFSeekFromEnd)
			return 0;
		if (inMode != kIFFSeekFromStart && inMode != kIFFSeekRelative)
			return kIFFClientError;
		return ioFile.fDesc->SetPos(inOffset, inMode == kIFFSeekFromStart ? ulmo::FPOS_BEGIN : ulmo::FPOS_CURRENT) == ulmo::VE_OK ? 0 : kPosErr;
	}
	if (ioFile.fStream) {
		// Positions in the toolkit stream are absolute, while the chunk code counts from fOffset,
		// so a seek from the start adds the offset and one before it is refused below.
		const ulmo::sLONG8 base = inMode == kIFFSeekFromStart ? ioFile.fOffset : inMode == kIFFSeekFromEnd ? ioFile.fStream->GetSize() : ioFile.fStream->GetPos();
		if (inMode != kIFFSeekFromStart && inMode != kIFFSeekFromEnd && inMode != kIFFSeekRelative)
			return kIFFClientError;
		return base + inOffset >= ioFile.fOffset && ioFile.fStream->SetPos(base + inOffset) == ulmo::VE_OK ? 0 : kPosErr;
	}
	// The target is computed in 64 bits so that a large relative offset can't wrap round and pass
	// for a valid position.
	int64_t to = 0;
	switch (inMode) {
	case kIFFSeekFromStart: to = inOffset; break;
	case kIFFSeekFromEnd: to = int64_t(ioFile.fEnd) + inOffset; break;
	case kIFFSeekRelative: to = int64_t(ioFile.fPosition) + inOffset; break;
	default: return kIFFClientError;
	}
	// Both failures still move the position, to the nearer end of the data. A caller that needs
	// the old position after a failed seek has to check the range first, as IFFNextChunkChecked
	// does.
	if (to > ioFile.fEnd) {
		ioFile.fPosition = ioFile.fEnd;
		return kEOFErr;
	}
	if (to < 0) {
		ioFile.fPosition = 0;
		return kPosErr;
	}
	ioFile.fPosition = int32_t(to);
	return 0;
}

int32_t IFFStreamWrite(IFFFileRef& ioFile, const void* inData, int32_t inCount)
{
	if (inCount < 0)
		return kIFFClientError;
	if (ioFile.fDesc)
		return ioFile.fDesc->PutData(inData, ulmo::VSize(inCount), 0, ulmo::FPOS_CURRENT) == ulmo::VE_OK ? 0 : kIOErr;
	if (ioFile.fStream)
		return ioFile.fStream->PutData(inData, ulmo::VSize(inCount)) == ulmo::VE_OK ? 0 : kIOErr;
	const int64_t end = int64_t(ioFile.fPosition) + inCount;
	// Keeps offset, data and growth room together within a positive 32-bit size, so the casts and
	// sums below cannot overflow.
	if (end > 0x7FFFFFFF - ioFile.fOffset - kGrowthRoom)
		return kMemFullErr;
	if (end > ioFile.fCapacity) {
		// Growing may move the block, so the address is taken from the handle again at each copy
		// and never kept across a write. For example, with offset 0 and capacity 100, 20 bytes
		// written at 90 end at 110, and the handle is resized to 4110.
		if (SetMemHandleSize(ioFile.fHandle, ioFile.fOffset + int32_t(end) + kGrowthRoom) != 0)
			return kMemFullErr;
		ioFile.fCapacity = int32_t(end) + kGrowthRoom;
	}
	if (inCount > 0)
		std::memcpy(*ioFile.fHandle + ioFile.fOffset + ioFile.fPosition, inData, size_t(inCount));
	ioFile.fPosition = int32_t(end);
	// The end only ever advances here. IFFEndChunk goes back to patch a size in the middle of the
	// data, and that must not shorten the stream.
	ioFile.fEnd = std::max(ioFile.fEnd, ioFile.fPosition);
	return 0;
}

int32_t IFFStreamSize(IFFFileRef& ioFile)
{
	if (ioFile.fHandle)
		return ioFile.fEnd;
	// The toolkit stream's size is reduced by its start position, to match positions that count
	// from there. A size beyond 31 bits is refused because contexts hold 32-bit positions.
	const ulmo::sLONG8 size = ioFile.fDesc ? ioFile.fDesc->GetSize() : ioFile.fStream->GetSize() - ioFile.fOffset;
	return size < 0 ? kIOErr : size > 0x7FFFFFFF ? kIFFClientError : int32_t(size);
}

int32_t IFFCloseStream(IFFFileRef* inFile)
{
	if (!inFile)
		return kIFFClientError;
	int32_t result = 0;
	// The handle is resized only when its size differs from the data's end, so closing after a
	// plain read leaves it alone. The record is freed even if the resize fails, and a toolkit
	// stream is left open for its owner.
	if (inFile->fDesc)
		delete inFile->fDesc;
	else if (inFile->fHandle && GetMemHandleSize(inFile->fHandle) != inFile->fOffset + inFile->fEnd && SetMemHandleSize(inFile->fHandle, inFile->fOffset + inFile->fEnd) != 0)
		result = kMemFullErr;
	delete inFile;
	return result;
}

int32_t IFFOpenRead(IFFFileRef* inFile, const IFFHandlers* inHandlers, IFFContext& outRoot)
{
	outRoot = IFFContext();
	if (!inFile)
		return kIFFClientError;
	const int32_t size = IFFStreamSize(*inFile);
	if (size < 0)
		return size;
	if (size < 8)
		return kIFFNotIFF;
	if (IFFStreamSeek(*inFile, 0, kIFFSeekFromStart) != 0)
		return kIFFIOError;
	outRoot.fHandlers = inHandlers;
	outRoot.fFile = inFile;
	// The stream size becomes the root's limit, which bounds the first chunk and, through it, the
	// groups nested inside.
	outRoot.fLimit = size;
	return 0;
}

int32_t IFFOpenWrite(IFFFileRef* inFile, IFFContext& outRoot, int32_t inLimit)
{
	outRoot = IFFContext();
	if (!inFile)
		return kIFFClientError;
	// IFFSizeUnknown is itself an odd value, so it must be let through before the parity test. An
	// even limit guarantees that the pad byte of an odd chunk still fits: chunks start at even
	// positions, so odd data ends at least one byte before the limit.
	if (inLimit != IFFSizeUnknown && (inLimit & 1))
		return kIFFClientError;
	if (IFFStreamSeek(*inFile, 0, kIFFSeekFromStart) != 0)
		return kIFFIOError;
	outRoot.fFile = inFile;
	outRoot.fLimit = inLimit;
	return 0;
}

int32_t IFFOpenHandleRoot(MemHandle inHandle, int32_t inOffset, bool inWriting, IFFContext& outRoot)
{
	outRoot = IFFContext();
	IFFFileRef* file = nullptr;
	// Turns the memory error of the lower layer into one of the chunk statuses.
	if (const int32_t err = IFFOpenHandleStream(inHandle, inOffset, file); err != 0)
		return err == kMemFullErr ? kIFFIOError : err;
	// A writer replaces the bytes from the offset.
	if (inWriting)
		file->fEnd = 0;
	const int32_t err = inWriting ? IFFOpenWrite(file, outRoot, IFFSizeUnknown) : IFFOpenRead(file, nullptr, outRoot);
	if (err != 0)
		(void)IFFCloseStream(file);
	return err;
}

int32_t IFFCloseRoot(IFFContext& ioRoot)
{
	int32_t result = 0;
	if (IFFFileRef* file = ioRoot.fFile) {
		// A reader's root holds the chunk it read last; a writer's (no limit) may hold none.
		if (ioRoot.fLimit == IFFSizeUnknown && ioRoot.fChunkID != 0)
			result = kIFFClientError;
		// The stream is closed even when a chunk was left open, and the first error wins. The root
		// is then reset, so closing it a second time does nothing and answers 0.
		if (IFFCloseStream(file) != 0 && result == 0)
			result = kIFFIOError;
	}
	ioRoot = IFFContext();
	return result;
}

int32_t IFFNextChunkChecked(IFFContext& ioContext)
{
	IFFFileRef& file = *ioContext.fFile;
	// A group a handler took (its ID then 0) is skipped as a chunk is.
	if (ioContext.fChunkID >= 0) {
		// Skips what is left of the data plus its pad byte: a chunk of 5 bytes with 2 read skips 5
		// + 1 - 2 = 4. A fresh context has size and position 0, so its first call skips nothing.
		int32_t skip = ioContext.fChunkSize + (ioContext.fChunkSize & 1) - ioContext.fChunkPosition;
		if (skip > 0) {
			// A memory stream cut short is refused before it moves.
			if (file.fHandle && file.fPosition + skip > file.fEnd)
				return kIFFBadIFF;
			if (IFFStreamSeek(file, skip, kIFFSeekRelative) != 0)
				return kIFFBadIFF;
			ioContext.fPosition += skip;
		}
	} else if (ioContext.fChunkID < 0) {
		return ioContext.fChunkID; // a failed read keeps failing the same way
	}
	// The failure is stored before anything is read, so an early return below leaves the context
	// failing on later calls instead of reading headers from the wrong place.
	ioContext.fChunkID = kIFFBadIFF;
	ioContext.fGroupType = 0;
	ioContext.fChunkPosition = 0;
	int32_t remaining = ioContext.fLimit - ioContext.fPosition;
	// Exactly no bytes left is the normal end; 1 to 7 bytes can't hold a header and count as
	// malformed.
	if (remaining == 0) {
		ioContext.fChunkSize = 0;
		ioContext.fChunkID = kIFFEndOfContext;
		return kIFFEndOfContext;
	}
	if (remaining < 8) {
		ioContext.fChunkSize = remaining;
		return kIFFBadIFF;
	}
	// A memory stream's header where it lies: two loads, no copy.
	uint8_t headerBytes[8];
	const uint8_t* header = headerBytes;
	if (file.fHandle) {
		if (file.fEnd - file.fPosition < 8)
			return kIFFBadIFF;
		header = reinterpret_cast<const uint8_t*>(*file.fHandle + file.fOffset + file.fPosition);
		file.fPosition += 8;
	} else if (const int32_t read = IFFStreamRead(file, headerBytes, 8); read != 8) {
		ioContext.fChunkID = read < 0 ? kIFFIOError : kIFFBadIFF;
		return ioContext.fChunkID;
	}
	// Both values are first taken as little-endian, then swapped if this context is already known
	// to hold big-endian data.
	int32_t id = GetLittle32(header);
	int32_t size = GetLittle32(header + 4);
	if (ioContext.fSwap) {
		id = int32_t(Swap32(uint32_t(id)));
		size = int32_t(Swap32(uint32_t(size)));
	}
	// Only the root detects the byte order; a child copies the flag when it is opened. Big-endian
	// data starting with the letters FORM loads as 0x4D524F46, which matches no group until
	// swapped, so the flag is set and the size is swapped as well.
	if (!ioContext.fParent) {
		if (id == kIFF_FORM || id == kIFF_LIST || id == kIFF_CAT) {
		} else if (int32_t swapped = int32_t(Swap32(uint32_t(id))); swapped == kIFF_FORM || swapped == kIFF_LIST || swapped == kIFF_CAT) {
			ioContext.fSwap = true;
			id = swapped;
			size = int32_t(Swap32(uint32_t(size)));
		} else {
			ioContext.fChunkID = kIFFNotIFF;
			return kIFFNotIFF;
		}
	}
	ioContext.fPosition += 8;
	remaining -= 8;
	// Zero and negative values in fChunkID mean no chunk or a status, so an ID from the data must
	// be positive to be told apart from them.
	if (id <= 0) {
		ioContext.fChunkID = kIFFBadIFF;
		return kIFFBadIFF;
	}
	// The size is checked against the bytes after the header, so later sums of position and chunk
	// size stay within the context's limit.
	if (size < 0 || size > remaining) {
		ioContext.fChunkSize = remaining;
		ioContext.fChunkID = kIFFBadIFF;
		return kIFFBadIFF;
	}
	ioContext.fChunkID = id;
	ioContext.fChunkSize = size;
	// The type counts as the first 4 bytes of the group's data, so fChunkPosition is 4 afterwards
	// and a child opened now starts at the first nested chunk. A group with a size below 4 fails
	// here, and the error is kept as the chunk ID.
	if (IsGroupID(id)) {
		uint32_t type = 0;
		int32_t err = IFFReadBytes(ioContext, &type, 4);
		if (err != 0) {
			ioContext.fChunkID = err;
			return err;
		}
		type = uint32_t(GetLittle32(reinterpret_cast<const uint8_t*>(&type)));
		ioContext.fGroupType = int32_t(ioContext.fSwap ? Swap32(type) : type);
	}
	return id;
}

int32_t IFFOpenReadGroup(IFFContext& ioParent, IFFContext& outChild)
{
	outChild = IFFContext();
	outChild.fParent = &ioParent;
	outChild.fHandlers = ioParent.fHandlers;
	outChild.fFile = ioParent.fFile;
	outChild.fSwap = ioParent.fSwap;
	outChild.fPosition = ioParent.fPosition;
	// The child ends where the group's data ends. For a top group of size 100, the position is 12
	// and 4 bytes are read, so the limit is 12 + 100 - 4 = 108. An odd end is refused, since
	// nested chunks are padded to even lengths.
	int64_t limit = int64_t(ioParent.fPosition) + ioParent.fChunkSize - ioParent.fChunkPosition;
	if (!IsGroupID(ioParent.fChunkID) || limit > ioParent.fLimit || (limit & 1))
		return kIFFBadIFF;
	outChild.fLimit = int32_t(limit);
	return 0;
}

void IFFCloseReadGroup(IFFContext& ioChild)
{
	if (IFFContext* parent = ioChild.fParent) {
		// The progress must be added before the parent's position is overwritten, because it is
		// the difference between the two. Data the child left unread is skipped by the parent's
		// next header read.
		parent->fChunkPosition += ioChild.fPosition - parent->fPosition;
		parent->fPosition = ioChild.fPosition;
	}
}

int32_t IFFReadBytesChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	if (inCount < 0)
		return kIFFClientError;
	// A context without a current chunk, or one whose group a handler has taken, answers as a
	// chunk with nothing left.
	if (ioContext.fChunkID <= 0 || inCount > ioContext.fChunkSize - ioContext.fChunkPosition)
		return kIFFChunkTooShort;
	if (inCount == 0)
		return 0;
	const int32_t read = IFFStreamRead(*ioContext.fFile, outBuffer, inCount);
	if (read < 0)
		return kIFFIOError;
	// The chunk promised these bytes but the stream ended first. The context's positions are not
	// advanced in that case, although the stream itself may have moved.
	if (read != inCount)
		return kIFFBadIFF;
	ioContext.fPosition += inCount;
	ioContext.fChunkPosition += inCount;
	return 0;
}

int32_t IFFReadInPlace(IFFContext& ioContext, int32_t inCount, const uint8_t*& outData)
{
	outData = nullptr;
	if (inCount < 0)
		return kIFFClientError;
	if (ioContext.fChunkID <= 0 || inCount > ioContext.fChunkSize - ioContext.fChunkPosition)
		return kIFFChunkTooShort;
	IFFFileRef& file = *ioContext.fFile;
	if (!file.fHandle)
		return kIFFClientError;
	if (inCount > file.fEnd - file.fPosition)
		return kIFFBadIFF;
	// The pointer leads into the handle's block, so it holds only while that block stays in place.
	// The file and context positions advance together, just as for a copying read.
	outData = reinterpret_cast<const uint8_t*>(*file.fHandle + file.fOffset + file.fPosition);
	file.fPosition += inCount;
	ioContext.fPosition += inCount;
	ioContext.fChunkPosition += inCount;
	return 0;
}

int32_t IFFReadWordsChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	int32_t err = IFFReadBytesChecked(ioContext, outBuffer, inCount);
	if (err == 0 && ioContext.fSwap) {
		uint8_t* bytes = static_cast<uint8_t*>(outBuffer);
		// The count is in bytes, not words. An odd last byte has no partner and stays as it was
		// read.
		for (int32_t i = 0; i + 1 < inCount; i += 2)
			std::swap(bytes[i], bytes[i + 1]);
	}
	return err;
}

int32_t IFFReadLongsChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	int32_t err = IFFReadBytesChecked(ioContext, outBuffer, inCount);
	if (err == 0 && ioContext.fSwap) {
		uint8_t* bytes = static_cast<uint8_t*>(outBuffer);
		// A trailing group of fewer than 4 bytes is left unswapped: 10 bytes give two swapped
		// longs and 2 bytes as they were.
		for (int32_t i = 0; i + 3 < inCount; i += 4) {
			std::swap(bytes[i], bytes[i + 3]);
			std::swap(bytes[i + 1], bytes[i + 2]);
		}
	}
	return err;
}

int32_t IFFBeginChunk(IFFContext& ioContext, int32_t inID, int32_t inSize)
{
	// An open chunk must be ended before another begins, and the ID must be positive because other
	// values have a meaning of their own in fChunkID.
	if (ioContext.fChunkID != 0 || inID <= 0 || !ioContext.fFile)
		return kIFFClientError;
	// The root takes a single top-level group and only at position 0, so a second chunk beside the
	// first is refused.
	if (!ioContext.fParent && ((inID != kIFF_FORM && inID != kIFF_LIST && inID != kIFF_CAT) || ioContext.fPosition != 0))
		return kIFFClientError;
	if (inSize < 0 && inSize != IFFSizeUnknown)
		return kIFFClientError;
	if (ioContext.fLimit != IFFSizeUnknown && int64_t(ioContext.fPosition) + 8 + (inSize == IFFSizeUnknown ? 0 : inSize) > ioContext.fLimit)
		return kIFFClientError;
	uint8_t header[8];
	PutLittle32(header, inID);
	// An unknown size goes out as the negative marker and stays in the header until IFFEndChunk
	// replaces it.
	PutLittle32(header + 4, inSize);
	if (IFFStreamWrite(*ioContext.fFile, header, 8) != 0)
		return kIFFIOError;
	ioContext.fPosition += 8;
	ioContext.fChunkID = inID;
	ioContext.fChunkSize = inSize;
	ioContext.fChunkPosition = 0;
	return 0;
}

int32_t IFFWriteBytes(IFFContext& ioContext, const void* inData, int32_t inCount)
{
	// With a declared size, writing past it is refused here; writing less is noticed in
	// IFFEndChunk.
	if (ioContext.fChunkID <= 0 || inCount < 0 || !WriteFits(ioContext, inCount))
		return kIFFClientError;
	if (IFFStreamWrite(*ioContext.fFile, inData, inCount) != 0)
		return kIFFIOError;
	ioContext.fPosition += inCount;
	ioContext.fChunkPosition += inCount;
	return 0;
}

int32_t IFFEndChunk(IFFContext& ioContext)
{
	if (ioContext.fChunkID <= 0)
		return kIFFClientError;
	IFFFileRef& file = *ioContext.fFile;
	if (ioContext.fChunkSize == IFFSizeUnknown) {
		uint8_t size[4];
		PutLittle32(size, ioContext.fChunkPosition);
		// The stream stands just after the data, so the size field is the data length plus 4 bytes
		// back. With 10 data bytes from position 8, the seek goes from 18 to 4, the write ends at
		// 8, and the last seek returns to 18.
		if (IFFStreamSeek(file, -(ioContext.fChunkPosition + 4), kIFFSeekRelative) != 0 || IFFStreamWrite(file, size, 4) != 0
			|| IFFStreamSeek(file, ioContext.fChunkPosition, kIFFSeekRelative) != 0)
			return kIFFIOError;
	} else if (ioContext.fChunkPosition != ioContext.fChunkSize) {
		return kIFFClientError;
	}
	// The pad byte moves the context's position but not the chunk's, since the stored size
	// excludes it. The enclosing group does count it, through the child's position.
	if (ioContext.fChunkPosition & 1) {
		uint8_t pad = 0;
		if (IFFStreamWrite(file, &pad, 1) != 0)
			return kIFFIOError;
		ioContext.fPosition += 1;
	}
	ioContext.fChunkID = 0;
	ioContext.fChunkSize = 0;
	ioContext.fChunkPosition = 0;
	return 0;
}

int32_t IFFPutChunk(IFFContext& ioContext, int32_t inID, int32_t inSize, const void* inData)
{
	// Refused before the header goes out, because the marker is no usable byte count for the data
	// write that follows.
	if (inSize == IFFSizeUnknown)
		return kIFFClientError;
	int32_t err = IFFBeginChunk(ioContext, inID, inSize);
	if (err == 0)
		err = IFFWriteBytes(ioContext, inData, inSize);
	if (err == 0)
		err = IFFEndChunk(ioContext);
	return err;
}

int32_t IFFOpenWriteGroup(IFFContext& ioParent, IFFContext& outChild)
{
	outChild = IFFContext();
	if (ioParent.fChunkID <= 0)
		return kIFFClientError;
	outChild.fParent = &ioParent;
	outChild.fHandlers = ioParent.fHandlers;
	outChild.fFile = ioParent.fFile;
	outChild.fPosition = ioParent.fPosition;
	outChild.fLimit = ioParent.fLimit;
	if (ioParent.fChunkSize != IFFSizeUnknown) {
		// The child stops at the nearer of the inherited limit and the declared end of the
		// parent's chunk. With an unknown size and no limit, the child has no limit either.
		int32_t end = ioParent.fPosition + ioParent.fChunkSize - ioParent.fChunkPosition;
		if (outChild.fLimit == IFFSizeUnknown || end < outChild.fLimit)
			outChild.fLimit = end;
	}
	// Nested chunks start at even positions.
	if ((outChild.fPosition & 1) || (outChild.fLimit != IFFSizeUnknown && (outChild.fLimit & 1)))
		return kIFFClientError;
	return 0;
}

int32_t IFFStartGroup(IFFContext& ioParent, int32_t inID, int32_t inSize, int32_t inType, IFFContext& outChild)
{
	int32_t err = IFFBeginChunk(ioParent, inID, inSize);
	if (err != 0)
		return err;
	uint8_t type[4];
	PutLittle32(type, inType);
	err = IFFWriteBytes(ioParent, type, 4);
	return err != 0 ? err : IFFOpenWriteGroup(ioParent, outChild);
}

int32_t IFFEndGroup(IFFContext& ioChild)
{
	IFFContext* parent = ioChild.fParent;
	// The child's own last chunk must be ended first, and a root has no parent chunk to end.
	if (!parent || ioChild.fChunkID != 0)
		return kIFFClientError;
	// Adds what the child wrote to the parent's chunk before that chunk is ended. This total is
	// patched in as an unknown size, or must equal a declared one.
	parent->fChunkPosition += ioChild.fPosition - parent->fPosition;
	parent->fPosition = ioChild.fPosition;
	return IFFEndChunk(*parent);
}

int32_t IFFReadString(IFFContext& ioContext, ulmo::VString& outString)
{
	int32_t length = 0;
	if (int32_t err = IFFReadLongs(ioContext, &length, 4))
		return err;
	if (length < -1)
		return kIFFClientError;
	outString.Clear();
	if (length == -1) {
		outString.SetNull(true);
		return 0;
	}
	if (length == 0)
		return 0;
	// The units and their terminator, checked against what the chunk holds before any room is made.
	if (length > (IFFChunkBytesLeft(ioContext) - 2) / 2)
		return kIFFChunkTooShort;
	std::vector<char16_t> units(size_t(length) + 1);
	if (int32_t err = IFFReadWords(ioContext, units.data(), (length + 1) * 2))
		return err;
	// The string is built from the length alone, so the terminator is read past but its value
	// isn't checked.
	outString = ulmo::VString(std::u16string_view(units.data(), size_t(length)));
	return 0;
}

namespace {

// The handler of a group ID (a PROP's only where props are allowed), null for a plain chunk.
IFFGroupHandler HandlerOf(const IFFHandlers* inHandlers, int32_t inID)
{
	if (!inHandlers)
		return nullptr;
	switch (inID) {
	case kIFF_FORM: return inHandlers->fForm;
	case kIFF_LIST: return inHandlers->fList;
	case kIFF_CAT: return inHandlers->fCat;
	case kIFF_PROP: return inHandlers->fProp;
	default: return nullptr;
	}
}

// A group handed to its handler; a group without one is skipped.
int32_t Dispatch(IFFContext& ioContext, const IFFHandlers* inHandlers, int32_t inID)
{
	// A plain chunk's ID is passed back as it is, so a positive result tells the caller to read
	// the chunk itself, while 0 means to go on.
	if (!IsGroupID(inID))
		return inID;
	IFFGroupHandler handler = HandlerOf(inHandlers, inID);
	return handler ? handler(ioContext) : 0;
}

} // namespace

int32_t IFFNextChunkDispatch(IFFContext& ioContext)
{
	int32_t result = IFFNextChunk(ioContext);
	if (result == kIFF_PROP)
		result = kIFFBadIFF;
	else if (result > 0)
		result = Dispatch(ioContext, ioContext.fHandlers, result);
	// A result of 0 clears the ID but keeps the chunk's size and position, which lets the next
	// header read skip the rest of the group. A plain chunk keeps its ID, so its data can be read.
	ioContext.fChunkID = result;
	return result;
}

int32_t IFFReadFile(IFFFileRef* inFile, const IFFHandlers* inHandlers)
{
	// The root lives only for this call, so a handler must not keep a pointer to the context. The
	// file record stays open and remains the caller's to close.
	IFFContext root;
	int32_t result = IFFOpenRead(inFile, inHandlers, root);
	if (result != 0)
		return result;
	result = IFFNextChunk(root);
	if (result == kIFF_FORM || result == kIFF_LIST || result == kIFF_CAT)
		result = Dispatch(root, inHandlers, result);
	return result > 0 ? kIFFNotIFF : result;
}

int32_t IFFReadListItems(IFFContext& ioContext, const IFFHandlers* inHandlers)
{
	const bool inList = ioContext.fChunkID == kIFF_LIST;
	if (!inList && ioContext.fChunkID != kIFF_CAT)
		return kIFFClientError;
	IFFContext child;
	if (const int32_t err = IFFOpenReadGroup(ioContext, child); err != 0)
		return err;
	// Items of a LIST carry the given handlers on to contexts opened below them. In a CAT the
	// child keeps those of the enclosing context, though the items themselves still go to the
	// given ones.
	if (inList)
		child.fHandlers = inHandlers;
	bool propsAllowed = inList;
	int32_t result = 0;
	do {
		const int32_t id = IFFNextChunk(child);
		if (id == kIFF_PROP && !propsAllowed)
			result = kIFFBadIFF;
		else
			result = id > 0 ? Dispatch(child, inHandlers, id) : id;
		// The first item that isn't a PROP ends the run of props, so a later PROP is refused as
		// malformed.
		if (id != kIFF_PROP)
			propsAllowed = false;
	} while (result == 0);
	IFFCloseReadGroup(child);
	// A positive result is a plain chunk's ID or a handler's positive answer. A handler that
	// answers kIFFEndOfContext stops the loop, and the result is 0 just as at the list's end.
	if (result > 0)
		return kIFFBadIFF;
	return result == kIFFEndOfContext ? 0 : result;
}

namespace {

// A length byte and that many bytes, no pad byte.
int32_t ReadLengthAndBytes(IFFContext& ioContext, uint8_t (&outText)[255], uint8_t& outLength)
{
	outLength = 0;
	if (const int32_t err = IFFReadBytes(ioContext, &outLength, 1))
		return err;
	const int32_t err = IFFReadBytes(ioContext, outText, outLength);
	// A failed text read resets the length, so it never describes bytes that were not read.
	if (err != 0)
		outLength = 0;
	return err;
}

} // namespace

int32_t IFFReadPString(IFFContext& ioContext, ulmo::VString& outString, int32_t inMaxLength)
{
	outString.Clear();
	uint8_t text[255];
	uint8_t length = 0;
	if (const int32_t err = ReadLengthAndBytes(ioContext, text, length))
		return err;
	outString.FromBlock(text, length, ulmo::VTC_MacOSAnsi);
	// A negative maximum means no cut. The cut applies after conversion, so it counts characters
	// of the string and the whole text has been read from the chunk either way.
	if (inMaxLength >= 0 && outString.GetLength() > inMaxLength)
		outString.Truncate(inMaxLength);
	return 0;
}

int32_t IFFReadPStringPadded(IFFContext& ioContext, uint8_t* outBuffer)
{
	if (const int32_t err = IFFReadBytes(ioContext, outBuffer, 1))
		return err;
	// Length byte, text and pad make an even count.
	const int32_t count = outBuffer[0] + ((outBuffer[0] & 1) ? 0 : 1);
	return IFFReadBytes(ioContext, outBuffer + 1, count);
}

int32_t IFFReadUTF8PString(IFFContext& ioContext, ulmo::VString& outString)
{
	outString.Clear();
	uint8_t text[255];
	uint8_t length = 0;
	if (const int32_t err = ReadLengthAndBytes(ioContext, text, length))
		return err;
	outString.FromUTF8(reinterpret_cast<const char*>(text), length);
	return 0;
}

int32_t IFFWritePString(IFFContext& ioContext, const ulmo::VString& inString)
{
	uint8_t text[256];
	const ulmo::VSize written = inString.ToBlock(text, sizeof(text), ulmo::VTC_MacOSAnsi, false, true);
	if (written == 0)
		text[0] = 0;
	// The length byte in the buffer decides how much is written. An empty conversion sets it to 0,
	// so that a single zero byte goes out.
	return IFFWriteBytes(ioContext, text, 1 + text[0]);
}

int32_t IFFWriteUTF8PString(IFFContext& ioContext, const ulmo::VString& inString)
{
	char text[257];
	// At most 255 bytes and their terminator, cut on a character boundary.
	const ulmo::VSize length = inString.ToCString(text + 1, sizeof(text) - 1);
	text[0] = char(uint8_t(std::min<ulmo::VSize>(length, 255)));
	// The length goes back through uint8_t because plain char may be signed: a length of 200 would
	// otherwise turn negative and the write would be refused.
	return IFFWriteBytes(ioContext, text, 1 + uint8_t(text[0]));
}
