#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VString.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kGrowthRoom = 4000;

uint32_t Swap32(uint32_t inValue) { return __builtin_bswap32(inValue); }

bool IsGroupID(int32_t inID) { return inID == kIFF_FORM || inID == kIFF_LIST || inID == kIFF_CAT || inID == kIFF_PROP; }

// Little-endian bytes of a value, as the stream writes them.
void PutLittle32(uint8_t* outBytes, int32_t inValue)
{
	uint32_t v = uint32_t(inValue);
	for (int i = 0; i < 4; ++i)
		outBytes[i] = uint8_t(v >> (8 * i));
}

// One load (and a swap on a big-endian machine) rather than four byte shifts: every chunk
// header of a read goes through here twice.
int32_t GetLittle32(const uint8_t* inBytes)
{
	uint32_t v = 0;
	std::memcpy(&v, inBytes, 4);
	if constexpr (std::endian::native == std::endian::big)
		v = Swap32(v);
	return int32_t(v);
}

int32_t StreamRead(IFFFileRef& ioFile, void* outBuffer, int32_t inCount)
{
	int32_t available = ioFile.fEnd - ioFile.fPosition;
	int32_t count = inCount < available ? inCount : available;
	if (count <= 0)
		return 0;
	std::memcpy(outBuffer, *ioFile.fHandle + ioFile.fOffset + ioFile.fPosition, size_t(count));
	ioFile.fPosition += count;
	return count;
}

int32_t StreamWrite(IFFFileRef& ioFile, const void* inData, int32_t inCount)
{
	int64_t end = int64_t(ioFile.fPosition) + inCount;
	if (end > 0x7FFFFFFF - ioFile.fOffset - kGrowthRoom)
		return kIFFIOError;
	if (end > ioFile.fCapacity) {
		if (SetMemHandleSize(ioFile.fHandle, ioFile.fOffset + int32_t(end) + kGrowthRoom) != 0)
			return kIFFIOError;
		ioFile.fCapacity = int32_t(end) + kGrowthRoom;
	}
	if (inCount > 0)
		std::memcpy(*ioFile.fHandle + ioFile.fOffset + ioFile.fPosition, inData, size_t(inCount));
	ioFile.fPosition = int32_t(end);
	if (ioFile.fEnd < ioFile.fPosition)
		ioFile.fEnd = ioFile.fPosition;
	return 0;
}

// Whether n more bytes fit in the context's limit and its chunk's declared size.
bool WriteFits(const IFFContext& inContext, int64_t inCount)
{
	if (inContext.fLimit != kIFFSizeUnknown && inContext.fPosition + inCount > inContext.fLimit)
		return false;
	return inContext.fChunkSize == kIFFSizeUnknown || inContext.fChunkPosition + inCount <= inContext.fChunkSize;
}

} // namespace

int32_t OpenIFFOnHandle(MemHandle inHandle, int32_t inOffset, bool inWriting, IFFContext& outRoot)
{
	outRoot = IFFContext();
	if (!inHandle || inOffset < 0 || inOffset > GetMemHandleSize(inHandle))
		return kIFFClientError;
	int32_t size = GetMemHandleSize(inHandle) - inOffset;
	if (!inWriting && size < 8)
		return kIFFNotIFF;
	IFFFileRef* file = new (std::nothrow) IFFFileRef{ inHandle, inOffset, 0, inWriting ? 0 : size, size, inWriting };
	if (!file)
		return kIFFIOError;
	outRoot.fFile = file;
	outRoot.fLimit = inWriting ? kIFFSizeUnknown : size;
	return 0;
}

int32_t CloseIFF(IFFContext& ioRoot)
{
	int32_t result = 0;
	if (IFFFileRef* file = ioRoot.fFile) {
		if (file->fWriting) {
			if (ioRoot.fChunkID != 0)
				result = kIFFClientError;
			if (SetMemHandleSize(file->fHandle, file->fOffset + file->fEnd) != 0 && result == 0)
				result = kIFFIOError;
		}
		delete file;
	}
	ioRoot = IFFContext();
	return result;
}

int32_t IFFNextChunkChecked(IFFContext& ioContext)
{
	IFFFileRef& file = *ioContext.fFile;
	if (ioContext.fChunkID > 0) {
		int32_t skip = ioContext.fChunkSize + (ioContext.fChunkSize & 1) - ioContext.fChunkPosition;
		if (skip > 0) {
			if (file.fPosition + skip > file.fEnd)
				return kIFFBadIFF;
			file.fPosition += skip;
			ioContext.fPosition += skip;
		}
	} else if (ioContext.fChunkID < 0) {
		return ioContext.fChunkID; // a failed read keeps failing the same way
	}
	ioContext.fChunkID = kIFFBadIFF;
	ioContext.fGroupType = 0;
	ioContext.fChunkPosition = 0;
	int32_t remaining = ioContext.fLimit - ioContext.fPosition;
	if (remaining == 0) {
		ioContext.fChunkSize = 0;
		ioContext.fChunkID = kIFFEndOfContext;
		return kIFFEndOfContext;
	}
	if (remaining < 8) {
		ioContext.fChunkSize = remaining;
		return kIFFBadIFF;
	}
	// The header where it lies: two loads, no copy.
	if (file.fEnd - file.fPosition < 8)
		return kIFFBadIFF;
	const uint8_t* header = reinterpret_cast<const uint8_t*>(*file.fHandle + file.fOffset + file.fPosition);
	file.fPosition += 8;
	int32_t id = GetLittle32(header);
	int32_t size = GetLittle32(header + 4);
	if (ioContext.fSwap) {
		id = int32_t(Swap32(uint32_t(id)));
		size = int32_t(Swap32(uint32_t(size)));
	}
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
	if (id <= 0) {
		ioContext.fChunkID = kIFFBadIFF;
		return kIFFBadIFF;
	}
	if (size < 0 || size > remaining) {
		ioContext.fChunkSize = remaining;
		ioContext.fChunkID = kIFFBadIFF;
		return kIFFBadIFF;
	}
	ioContext.fChunkID = id;
	ioContext.fChunkSize = size;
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

int32_t OpenReadGroup(IFFContext& ioParent, IFFContext& outChild)
{
	outChild = IFFContext();
	outChild.fParent = &ioParent;
	outChild.fFile = ioParent.fFile;
	outChild.fSwap = ioParent.fSwap;
	outChild.fPosition = ioParent.fPosition;
	int64_t limit = int64_t(ioParent.fPosition) + ioParent.fChunkSize - ioParent.fChunkPosition;
	if (!IsGroupID(ioParent.fChunkID) || limit > ioParent.fLimit || (limit & 1))
		return kIFFBadIFF;
	outChild.fLimit = int32_t(limit);
	return 0;
}

void CloseReadGroup(IFFContext& ioChild)
{
	if (IFFContext* parent = ioChild.fParent) {
		parent->fChunkPosition += ioChild.fPosition - parent->fPosition;
		parent->fPosition = ioChild.fPosition;
	}
}

int32_t IFFReadBytesChecked(IFFContext& ioContext, void* outBuffer, int32_t inCount)
{
	if (inCount < 0)
		return kIFFClientError;
	if (ioContext.fChunkID <= 0 || inCount > ioContext.fChunkSize - ioContext.fChunkPosition)
		return kIFFChunkTooShort;
	if (inCount == 0)
		return 0;
	if (StreamRead(*ioContext.fFile, outBuffer, inCount) != inCount)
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
	if (inCount > file.fEnd - file.fPosition)
		return kIFFBadIFF;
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
		for (int32_t i = 0; i + 3 < inCount; i += 4) {
			std::swap(bytes[i], bytes[i + 3]);
			std::swap(bytes[i + 1], bytes[i + 2]);
		}
	}
	return err;
}

int32_t IFFBeginChunk(IFFContext& ioContext, int32_t inID, int32_t inSize)
{
	if (ioContext.fChunkID != 0 || inID <= 0 || !ioContext.fFile || !ioContext.fFile->fWriting)
		return kIFFClientError;
	if (!ioContext.fParent && ((inID != kIFF_FORM && inID != kIFF_LIST && inID != kIFF_CAT) || ioContext.fPosition != 0))
		return kIFFClientError;
	if (inSize < 0 && inSize != kIFFSizeUnknown)
		return kIFFClientError;
	if (ioContext.fLimit != kIFFSizeUnknown && int64_t(ioContext.fPosition) + 8 + (inSize == kIFFSizeUnknown ? 0 : inSize) > ioContext.fLimit)
		return kIFFClientError;
	uint8_t header[8];
	PutLittle32(header, inID);
	PutLittle32(header + 4, inSize);
	if (StreamWrite(*ioContext.fFile, header, 8) != 0)
		return kIFFIOError;
	ioContext.fPosition += 8;
	ioContext.fChunkID = inID;
	ioContext.fChunkSize = inSize;
	ioContext.fChunkPosition = 0;
	return 0;
}

int32_t IFFWriteBytes(IFFContext& ioContext, const void* inData, int32_t inCount)
{
	if (ioContext.fChunkID <= 0 || inCount < 0 || !WriteFits(ioContext, inCount))
		return kIFFClientError;
	if (StreamWrite(*ioContext.fFile, inData, inCount) != 0)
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
	if (ioContext.fChunkSize == kIFFSizeUnknown) {
		uint8_t size[4];
		PutLittle32(size, ioContext.fChunkPosition);
		file.fPosition -= ioContext.fChunkPosition + 4;
		if (file.fPosition < 0 || StreamWrite(file, size, 4) != 0)
			return kIFFIOError;
		file.fPosition += ioContext.fChunkPosition;
	} else if (ioContext.fChunkPosition != ioContext.fChunkSize) {
		return kIFFClientError;
	}
	if (ioContext.fChunkPosition & 1) {
		uint8_t pad = 0;
		if (StreamWrite(file, &pad, 1) != 0)
			return kIFFIOError;
		ioContext.fPosition += 1;
	}
	ioContext.fChunkID = 0;
	ioContext.fChunkSize = 0;
	ioContext.fChunkPosition = 0;
	return 0;
}

int32_t WriteChunk(IFFContext& ioContext, int32_t inID, int32_t inSize, const void* inData)
{
	if (inSize == kIFFSizeUnknown)
		return kIFFClientError;
	int32_t err = IFFBeginChunk(ioContext, inID, inSize);
	if (err == 0)
		err = IFFWriteBytes(ioContext, inData, inSize);
	if (err == 0)
		err = IFFEndChunk(ioContext);
	return err;
}

int32_t OpenWriteGroup(IFFContext& ioParent, IFFContext& outChild)
{
	outChild = IFFContext();
	if (ioParent.fChunkID <= 0)
		return kIFFClientError;
	outChild.fParent = &ioParent;
	outChild.fFile = ioParent.fFile;
	outChild.fPosition = ioParent.fPosition;
	outChild.fLimit = ioParent.fLimit;
	if (ioParent.fChunkSize != kIFFSizeUnknown) {
		int32_t end = ioParent.fPosition + ioParent.fChunkSize - ioParent.fChunkPosition;
		if (outChild.fLimit == kIFFSizeUnknown || end < outChild.fLimit)
			outChild.fLimit = end;
	}
	return 0;
}

int32_t StartWriteGroup(IFFContext& ioParent, int32_t inID, int32_t inSize, int32_t inType, IFFContext& outChild)
{
	int32_t err = IFFBeginChunk(ioParent, inID, inSize);
	if (err != 0)
		return err;
	uint8_t type[4];
	PutLittle32(type, inType);
	err = IFFWriteBytes(ioParent, type, 4);
	return err != 0 ? err : OpenWriteGroup(ioParent, outChild);
}

int32_t EndWriteGroup(IFFContext& ioChild)
{
	IFFContext* parent = ioChild.fParent;
	if (!parent || ioChild.fChunkID != 0)
		return kIFFClientError;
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
	outString = ulmo::VString(std::u16string_view(units.data(), size_t(length)));
	return 0;
}
