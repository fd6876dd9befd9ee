#pragma once

// EA IFF 85 chunk streams over a memory handle or a file. Every chunk is an 8-byte header (ID,
// data size) and its data, padded to an even length; groups ("FORM", "LIST", "CAT ", "PROP")
// hold a 4-byte type and nested chunks. Headers and numbers are written little-endian; a
// reader takes the byte order of the top-level group's ID and swaps what it reads as words or
// longs when it differs. Every operation answers 0 or one of the status codes below.

#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ulmo {
class VString;
class VFileDesc;
class VStream;
}

enum : int32_t {
	kIFFEndOfContext = -1, // no chunk left
	kIFFIOError = -3,
	kIFFNotIFF = -4, // fewer than 8 bytes, or a top-level chunk that is no group
	kIFFClientError = -6, // an operation the context's state or limits forbid
	kIFFNoMemory = -7, // a chunk handler could not make its buffer
	kIFFChunkTooShort = -8, // the chunk holds fewer bytes than asked
	kIFFBadIFF = -9 // malformed data
};

// A size not known yet (patched when the chunk ends); as a limit: none.
constexpr int32_t IFFSizeUnknown = int32_t(0x80000001);

constexpr int32_t MakeIFFID(const char (&inCode)[5])
{
	return int32_t((uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint32_t(uint8_t(inCode[3])));
}
constexpr int32_t kIFF_FORM = MakeIFFID("FORM");
constexpr int32_t kIFF_LIST = MakeIFFID("LIST");
constexpr int32_t kIFF_CAT = MakeIFFID("CAT ");
constexpr int32_t kIFF_PROP = MakeIFFID("PROP");

// The I/O record of a stream: a file descriptor (owned), the bytes of a handle from an offset
// (the handle stays the caller's), which grows in steps that leave 4000 bytes of room, or a
// toolkit stream from a start position (CIFF_File's, not owned).
struct IFFFileRef {
	ulmo::VFileDesc* fDesc; // the file kind
	MemHandle fHandle; // the memory kind
	ulmo::VStream* fStream; // the stream kind
	int32_t fOffset; // in the handle or the stream
	int32_t fPosition; // from the offset
	int32_t fEnd; // data bytes
	int32_t fCapacity; // bytes before the handle must grow
};

// Seek modes of IFFStreamSeek.
enum : int32_t {
	kIFFSeekFromStart = 1,
	kIFFSeekFromEnd = 2, // the memory kind only; the file kind does nothing
	kIFFSeekRelative = 3
};

struct IFFContext;

// A group handler: given the context whose current chunk is the group just found (its header
// and type read), answers 0 to go on or anything else to stop.
using IFFGroupHandler = int32_t (*)(IFFContext& ioContext);

// The handlers of a reader, with the caller's data they reach through the context.
struct IFFHandlers {
	IFFGroupHandler fList;
	IFFGroupHandler fProp;
	IFFGroupHandler fForm;
	IFFGroupHandler fCat;
	void* fClientData = nullptr;
};

// One open group (the root for the whole stream), owned by the caller.
struct IFFContext {
	IFFContext* fParent = nullptr;
	const IFFHandlers* fHandlers = nullptr; // copied from the parent
	IFFFileRef* fFile = nullptr; // copied from the parent
	int32_t fPosition = 0;
	int32_t fLimit = 0;
	int32_t fChunkID = 0; // 0: none; a status after a failed header read
	int32_t fChunkSize = 0;
	int32_t fGroupType = 0;
	int32_t fChunkPosition = 0; // bytes of the chunk's data read or written so far
	bool fSwap = false; // the data is big-endian
};

// The handler that does nothing: the group is skipped by the next header read.
int32_t IFFIgnoreGroup(IFFContext& ioContext);

// --- File references
// The file kind takes the descriptor over and works at its own position.
[[nodiscard]] int32_t IFFOpenFileStream(ulmo::VFileDesc* inDesc, IFFFileRef*& outFile);
// The memory kind, over the handle's bytes from inOffset, at position 0.
[[nodiscard]] int32_t IFFOpenHandleStream(MemHandle inHandle, int32_t inOffset, IFFFileRef*& outFile);
// The bytes read (0 at the end) or a negative error.
[[nodiscard]] int32_t IFFStreamRead(IFFFileRef& ioFile, void* outBuffer, int32_t inCount);
// 0 or an error; the memory kind clamps a position past the end (-39) or before the start (-40).
[[nodiscard]] int32_t IFFStreamSeek(IFFFileRef& ioFile, int32_t inOffset, int32_t inMode);
[[nodiscard]] int32_t IFFStreamWrite(IFFFileRef& ioFile, const void* inData, int32_t inCount);
// The data bytes, or a negative error.
[[nodiscard]] int32_t IFFStreamSize(IFFFileRef& ioFile);
// Frees the record: the file kind closes its descriptor; the memory kind cuts the handle to
// the data written.
[[nodiscard]] int32_t IFFCloseStream(IFFFileRef* inFile);

// The stream over a handle's bytes from inOffset with its root context, for reading (-4 for
// fewer than 8 bytes) or for writing (the handle's bytes from the offset are replaced).
[[nodiscard]] int32_t IFFOpenHandleRoot(MemHandle inHandle, int32_t inOffset, bool inWriting, IFFContext& outRoot);
// Closes the stream of a root context; a written handle is cut to the data written and a
// chunk left open is -6. Answers the first error.
[[nodiscard]] int32_t IFFCloseRoot(IFFContext& ioRoot);

// --- Reading
// The root context over the whole stream, at its start; -4 below 8 bytes.
[[nodiscard]] int32_t IFFOpenRead(IFFFileRef* inFile, const IFFHandlers* inHandlers, IFFContext& outRoot);
// Skips the rest of the current chunk and reads the next header: the chunk ID or a status.
[[nodiscard]] inline int32_t IFFNextChunk(IFFContext& ioContext);
// IFFNextChunk, with where the data of the chunk found lie in the stream (not swapped): null
// for a group, an empty chunk read by the checked path, no chunk, or the file kind.
[[nodiscard]] inline int32_t IFFNextChunkInPlace(IFFContext& ioContext, const uint8_t*& outData);
// Every step the inline path of IFFNextChunk does not take (the first chunk of a context, a
// group, the end, a failure, the file kind).
[[nodiscard]] int32_t IFFNextChunkChecked(IFFContext& ioContext);
// The next header, a FORM, LIST or CAT handed to the context's handler (a PROP is -9); the
// result is left as the context's chunk ID.
[[nodiscard]] int32_t IFFNextChunkDispatch(IFFContext& ioContext);
// The child context of a group chunk being read; IFFCloseReadGroup carries its progress back.
[[nodiscard]] int32_t IFFOpenReadGroup(IFFContext& ioParent, IFFContext& outChild);
void IFFCloseReadGroup(IFFContext& ioChild);
// Opens the root, hands the top chunk to its handler and closes the root; anything but a
// group, or a handler answering an ID, is -4.
[[nodiscard]] int32_t IFFReadFile(IFFFileRef* inFile, const IFFHandlers* inHandlers);
// The items of the current LIST or CAT handed to the handlers (PROPs first, and in a LIST
// only); a plain chunk among them is -9, the list's end 0.
[[nodiscard]] int32_t IFFReadListItems(IFFContext& ioContext, const IFFHandlers* inHandlers);
// n bytes of the current chunk's data; words and longs are swapped in a foreign byte order.
[[nodiscard]] inline int32_t IFFReadBytes(IFFContext& ioContext, void* outBuffer, int32_t inCount);
[[nodiscard]] inline int32_t IFFReadWords(IFFContext& ioContext, void* outBuffer, int32_t inCount);
[[nodiscard]] inline int32_t IFFReadLongs(IFFContext& ioContext, void* outBuffer, int32_t inCount);
// n bytes of the current chunk's data where they lie in the stream (not swapped), for a reader
// done with them before the stream's handle changes; the same errors as IFFReadBytes, and -6
// for the file kind.
[[nodiscard]] int32_t IFFReadInPlace(IFFContext& ioContext, int32_t inCount, const uint8_t*& outData);
// A string of the current chunk: a 32-bit length n, then n UTF-16 units and a terminator (both
// swapped in a foreign byte order); 0 gives an empty string, -1 a null one, another negative
// length -6, and a length beyond the chunk's bytes left -8 (nothing read past the length).
[[nodiscard]] int32_t IFFReadString(IFFContext& ioContext, ulmo::VString& outString);
// A length byte and that many bytes in the Mac character set, cut to inMaxLength characters.
[[nodiscard]] int32_t IFFReadPString(IFFContext& ioContext, ulmo::VString& outString, int32_t inMaxLength);
// A length byte into outBuffer[0] and the text after it, with the pad byte that makes length
// byte, text and pad an even count; outBuffer holds at least 256 bytes.
[[nodiscard]] int32_t IFFReadPStringPadded(IFFContext& ioContext, uint8_t* outBuffer);
// A length byte and that many bytes of UTF-8.
[[nodiscard]] int32_t IFFReadUTF8PString(IFFContext& ioContext, ulmo::VString& outString);
// Bytes of the current chunk not read yet.
inline int32_t IFFChunkBytesLeft(const IFFContext& inContext) { return inContext.fChunkID > 0 ? inContext.fChunkSize - inContext.fChunkPosition : 0; }
// Where those bytes lie (not swapped), without reading them: for a reader that takes several
// fields in one pass and then reads past them; null when none are left, the stream is cut or
// it is the file kind.
inline const uint8_t* IFFChunkBytesInPlace(const IFFContext& inContext)
{
	const int32_t left = IFFChunkBytesLeft(inContext);
	if (left <= 0 || !inContext.fFile->fHandle || left > inContext.fFile->fEnd - inContext.fFile->fPosition)
		return nullptr;
	return reinterpret_cast<const uint8_t*>(*inContext.fFile->fHandle + inContext.fFile->fOffset + inContext.fFile->fPosition);
}

// The plain chunks (no groups) that follow the current one of a group being read, walked
// where they lie: each header is checked as IFFNextChunk checks it, but the context is moved
// only by Sync, to the last chunk taken, as IFFNextChunk would have left it. For a reader that
// takes many chunks one after another without reading through the context; nothing but the
// walk may move the context until Sync. Over the file kind the walk takes no chunk.
class IFFPlainChunkWalk {
public:
	// From the current chunk of the group (a plain chunk, none of its data read).
	explicit IFFPlainChunkWalk(IFFContext& ioGroup);
	// The chunk after the one taken last, not taken yet: its ID, its data and their size; 0
	// when there is none the walk takes (the group's end, a group, a header IFFNextChunk would
	// refuse or take through its checked path).
	int32_t Peek(const uint8_t*& outData, int32_t& outSize);
	// As Peek, for a caller that takes only IDs it knows are no group's: a group's ID is
	// answered too, and left to the caller to refuse.
	int32_t PeekAnyID(const uint8_t*& outData, int32_t& outSize);
	// Takes the chunk Peek answered.
	void Take();
	// The context at the last chunk taken.
	void Sync();

private:
	IFFContext& fGroup;
	const char* fBase; // the stream's bytes at the group's positions
	int32_t fFileDelta; // the file's position less the context's
	// The end of the group within the stream; the first header itself when the walk cannot
	// start.
	const char* fEnd;
	bool fSwap;
	// The data of the chunk taken last (its header just before them), and where the next
	// header lies.
	const char* fTaken;
	const char* fNext;
	// The data of the chunk Peek answered, and where the header after it lies.
	const char* fPeeked = nullptr;
	const char* fAfterPeeked = nullptr;
	// The chunk the walk started at.
	const char* fStart;
	int32_t fStartID;
	int32_t fStartSize;
};

// --- Writing
// The root context for writing at the stream's start, under inLimit (IFFSizeUnknown: none).
[[nodiscard]] int32_t IFFOpenWrite(IFFFileRef* inFile, IFFContext& outRoot, int32_t inLimit);
[[nodiscard]] int32_t IFFBeginChunk(IFFContext& ioContext, int32_t inID, int32_t inSize);
[[nodiscard]] int32_t IFFWriteBytes(IFFContext& ioContext, const void* inData, int32_t inCount);
// A length byte and the text in the Mac character set (at most 255 bytes), no pad byte.
[[nodiscard]] int32_t IFFWritePString(IFFContext& ioContext, const ulmo::VString& inString);
// A length byte and at most 255 bytes of UTF-8 (cut on a character boundary), no pad byte.
[[nodiscard]] int32_t IFFWriteUTF8PString(IFFContext& ioContext, const ulmo::VString& inString);
// Patches a size not known yet, writes the pad byte of odd data and closes the chunk.
[[nodiscard]] int32_t IFFEndChunk(IFFContext& ioContext);
[[nodiscard]] int32_t IFFPutChunk(IFFContext& ioContext, int32_t inID, int32_t inSize, const void* inData);
// Begins a group chunk with its type and opens its child context.
[[nodiscard]] int32_t IFFStartGroup(IFFContext& ioParent, int32_t inID, int32_t inSize, int32_t inType, IFFContext& outChild);
[[nodiscard]] int32_t IFFOpenWriteGroup(IFFContext& ioParent, IFFContext& outChild);
// Closes the child and ends the parent's chunk.
[[nodiscard]] int32_t IFFEndGroup(IFFContext& ioChild);

// Every read the inline paths below do not take (past the chunk or the stream, or empty).
[[nodiscard]] int32_t IFFReadBytesChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount);
[[nodiscard]] int32_t IFFReadWordsChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount);
[[nodiscard]] int32_t IFFReadLongsChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount);

namespace iff_detail {

// The next n bytes of the current chunk where they lie, the positions moved past them, when
// they lie in the chunk and in the stream; null otherwise (the checked path answers why).
inline const char* TakeChunkBytes(IFFContext& ioContext, int32_t inCount)
{
	if (inCount <= 0 || ioContext.fChunkID <= 0 || inCount > ioContext.fChunkSize - ioContext.fChunkPosition)
		return nullptr;
	IFFFileRef& file = *ioContext.fFile;
	if (!file.fHandle || inCount > file.fEnd - file.fPosition)
		return nullptr;
	const char* from = *file.fHandle + file.fOffset + file.fPosition;
	file.fPosition += inCount;
	ioContext.fPosition += inCount;
	ioContext.fChunkPosition += inCount;
	return from;
}

// The fields of a chunk are mostly one to eight bytes: each of those sizes is one load.
inline void CopyChunkBytes(void* outBuffer, const char* inFrom, int32_t inCount)
{
	switch (inCount) {
	case 1: *static_cast<char*>(outBuffer) = *inFrom; break;
	case 2: std::memcpy(outBuffer, inFrom, 2); break;
	case 4: std::memcpy(outBuffer, inFrom, 4); break;
	case 8: std::memcpy(outBuffer, inFrom, 8); break;
	default: std::memcpy(outBuffer, inFrom, size_t(inCount)); break;
	}
}

// n bytes as units of the type, each loaded once and byte-swapped; the bytes of a last,
// partial unit are copied as they are.
template <typename Unit>
inline void CopySwappedUnits(void* outBuffer, const char* inFrom, int32_t inCount)
{
	char* to = static_cast<char*>(outBuffer);
	const int32_t whole = inCount / int32_t(sizeof(Unit)) * int32_t(sizeof(Unit));
	for (int32_t i = 0; i < whole; i += int32_t(sizeof(Unit))) {
		Unit unit;
		std::memcpy(&unit, inFrom + i, sizeof(Unit));
		if constexpr (sizeof(Unit) == 2)
			unit = __builtin_bswap16(unit);
		else
			unit = __builtin_bswap32(unit);
		std::memcpy(to + i, &unit, sizeof(Unit));
	}
	for (int32_t i = whole; i < inCount; ++i)
		to[i] = inFrom[i];
}

inline bool IsGroupChunkID(int32_t inID)
{
	return inID == kIFF_FORM || inID == kIFF_LIST || inID == kIFF_CAT || inID == kIFF_PROP;
}

// A 32-bit value of a header as stored: little-endian, or big-endian with inSwap.
inline int32_t HeaderLong(const char* inBytes, bool inSwap)
{
	uint32_t value;
	std::memcpy(&value, inBytes, sizeof(value));
	if constexpr (std::endian::native == std::endian::big)
		value = __builtin_bswap32(value);
	return int32_t(inSwap ? __builtin_bswap32(value) : value);
}

} // namespace iff_detail

namespace iff_detail {

// The next chunk of a group after one already taken, neither a group nor past its group or
// the stream: its header where it lies, its ID answered and its data at outData. 0, nothing
// changed, for every other case.
inline int32_t NextPlainChunk(IFFContext& ioContext, const uint8_t*& outData)
{
	if (ioContext.fChunkID > 0 && ioContext.fParent && ioContext.fFile->fHandle) {
		const int32_t skip = ioContext.fChunkSize + (ioContext.fChunkSize & 1) - ioContext.fChunkPosition;
		IFFFileRef& file = *ioContext.fFile;
		const int32_t at = ioContext.fPosition + skip;
		const int32_t fileAt = file.fPosition + skip;
		if (skip >= 0 && int64_t(at) + 8 <= ioContext.fLimit && int64_t(fileAt) + 8 <= file.fEnd) {
			const char* header = *file.fHandle + file.fOffset + fileAt;
			const int32_t id = iff_detail::HeaderLong(header, ioContext.fSwap);
			const int32_t size = iff_detail::HeaderLong(header + 4, ioContext.fSwap);
			if (id > 0 && size >= 0 && int64_t(size) <= int64_t(ioContext.fLimit) - at - 8 && !iff_detail::IsGroupChunkID(id)) {
				file.fPosition = fileAt + 8;
				ioContext.fPosition = at + 8;
				ioContext.fChunkID = id;
				ioContext.fChunkSize = size;
				ioContext.fChunkPosition = 0;
				ioContext.fGroupType = 0;
				outData = reinterpret_cast<const uint8_t*>(header + 8);
				return id;
			}
		}
	}
	return 0;
}

} // namespace iff_detail

inline IFFPlainChunkWalk::IFFPlainChunkWalk(IFFContext& ioGroup)
: fGroup(ioGroup)
, fBase(ioGroup.fFile->fHandle ? *ioGroup.fFile->fHandle + ioGroup.fFile->fOffset + (ioGroup.fFile->fPosition - ioGroup.fPosition) : nullptr)
, fFileDelta(ioGroup.fFile->fPosition - ioGroup.fPosition)
, fEnd(nullptr)
, fSwap(ioGroup.fSwap)
, fTaken(fBase ? fBase + (ioGroup.fPosition - ioGroup.fChunkPosition) : nullptr)
, fNext(fBase ? fTaken + ioGroup.fChunkSize + (ioGroup.fChunkSize & 1) : nullptr)
, fStart(fTaken)
, fStartID(ioGroup.fChunkID)
, fStartSize(ioGroup.fChunkSize)
{
	// Where the group ends, or the stream before it; a context without a chunk of a group has
	// none, and no header is read past that end.
	const int64_t next = int64_t(ioGroup.fPosition - ioGroup.fChunkPosition) + ioGroup.fChunkSize + (ioGroup.fChunkSize & 1);
	const int64_t end = std::min<int64_t>(ioGroup.fLimit, int64_t(ioGroup.fFile->fEnd) - fFileDelta);
	fEnd = fBase && ioGroup.fChunkID > 0 && ioGroup.fParent && next < end ? fBase + end : fNext;
}

inline int32_t IFFPlainChunkWalk::PeekAnyID(const uint8_t*& outData, int32_t& outSize)
{
	const char* header = fNext;
	const ptrdiff_t room = fEnd - header;
	if (room < 8)
		return 0;
	const int32_t id = iff_detail::HeaderLong(header, fSwap);
	const int32_t size = iff_detail::HeaderLong(header + 4, fSwap);
	// A negative size is refused with the sizes past the group.
	if (id <= 0 || uint64_t(uint32_t(size)) > uint64_t(room - 8))
		return 0;
	fPeeked = header + 8;
	fAfterPeeked = fPeeked + size + (size & 1);
	outData = reinterpret_cast<const uint8_t*>(fPeeked);
	outSize = size;
	return id;
}

inline int32_t IFFPlainChunkWalk::Peek(const uint8_t*& outData, int32_t& outSize)
{
	const int32_t id = PeekAnyID(outData, outSize);
	return iff_detail::IsGroupChunkID(id) ? 0 : id;
}

inline void IFFPlainChunkWalk::Take()
{
	fTaken = fPeeked;
	fNext = fAfterPeeked;
}

inline void IFFPlainChunkWalk::Sync()
{
	if (!fBase)
		return;
	const int32_t at = int32_t(fTaken - fBase);
	fGroup.fPosition = at;
	fGroup.fFile->fPosition = at + fFileDelta;
	// A chunk taken has its header just before its data.
	fGroup.fChunkID = fTaken == fStart ? fStartID : iff_detail::HeaderLong(fTaken - 8, fSwap);
	fGroup.fChunkSize = fTaken == fStart ? fStartSize : iff_detail::HeaderLong(fTaken - 4, fSwap);
	fGroup.fChunkPosition = 0;
	fGroup.fGroupType = 0;
}

inline int32_t IFFNextChunk(IFFContext& ioContext)
{
	const uint8_t* data = nullptr;
	if (const int32_t id = iff_detail::NextPlainChunk(ioContext, data))
		return id;
	return IFFNextChunkChecked(ioContext);
}

inline int32_t IFFNextChunkInPlace(IFFContext& ioContext, const uint8_t*& outData)
{
	if (const int32_t id = iff_detail::NextPlainChunk(ioContext, outData))
		return id;
	const int32_t id = IFFNextChunkChecked(ioContext);
	outData = id > 0 && !iff_detail::IsGroupChunkID(id) ? IFFChunkBytesInPlace(ioContext) : nullptr;
	return id;
}

inline int32_t IFFReadBytes(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	if (const char* from = iff_detail::TakeChunkBytes(ioContext, inCount)) {
		iff_detail::CopyChunkBytes(outBuffer, from, inCount);
		return 0;
	}
	return IFFReadBytesChecked(ioContext, outBuffer, inCount);
}

inline int32_t IFFReadWords(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	if (const char* from = iff_detail::TakeChunkBytes(ioContext, inCount)) {
		if (ioContext.fSwap)
			iff_detail::CopySwappedUnits<uint16_t>(outBuffer, from, inCount);
		else
			iff_detail::CopyChunkBytes(outBuffer, from, inCount);
		return 0;
	}
	return IFFReadWordsChecked(ioContext, outBuffer, inCount);
}

inline int32_t IFFReadLongs(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	if (const char* from = iff_detail::TakeChunkBytes(ioContext, inCount)) {
		if (ioContext.fSwap)
			iff_detail::CopySwappedUnits<uint32_t>(outBuffer, from, inCount);
		else
			iff_detail::CopyChunkBytes(outBuffer, from, inCount);
		return 0;
	}
	return IFFReadLongsChecked(ioContext, outBuffer, inCount);
}
