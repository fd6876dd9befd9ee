/*
 * Reads and writes a file through a single buffer that stands for one range of the file, starting
 * at fBufferPos. While reading, the range is a copy of file bytes; while writing, it gathers
 * consecutive bytes until they are flushed. A range with unwritten bytes has to go to the file
 * before the buffer is moved or the file is resized, so those methods call FlushBuffer first. The
 * descriptor and the buffer live from opening to closing.
 */
#include "platform/base/VFileStream.h"

#include <algorithm>
#include <cstring>

namespace ulmo {

VFileStream::VFileStream(const VFile* inFile, FileOpenOptions inOptions)
	: fFile(const_cast<VFile*>(inFile))
	, fOptions(inOptions)
{
}

// Closing has to happen here: once the base class destructor runs, the Do... overrides of this
// class can no longer be reached.
VFileStream::~VFileStream()
{
	// A destructor cannot report: callers that care close the stream themselves first.
	if (IsWriting())
		(void)CloseWriting(true);
	else if (IsReading())
		(void)CloseReading();
}

VError VFileStream::Open(FileAccess inAccess, FileOpenOptions inOptions)
{
	if (!fFile)
		return VE_STREAM_NO_SOURCE;
	VFileDesc* desc = nullptr;
	VError err = fFile->Open(inAccess, &desc, inOptions);
	if (err != VE_OK)
		return err;
	fDesc.reset(desc);
	fBuffer.assign(fBufferSize, 0);
	fBufferPos = 0;
	fBufferLength = 0;
	fBufferDirty = false;
	return VE_OK;
}

VError VFileStream::DoOpenReading()
{
	// The other options are masked out, so opening for reading does not ask to create or empty the
	// file.
	return Open(FA_READ, fOptions & FO_SequentialScan);
}

VError VFileStream::DoCloseReading()
{
	fDesc.reset();
	fBuffer.clear();
	fBuffer.shrink_to_fit();
	return VE_OK;
}

VError VFileStream::DoOpenWriting()
{
	return Open(FA_READ_WRITE, fOptions);
}

VError VFileStream::DoCloseWriting(bool inFlush)
{
	// The descriptor and the buffer are released even when this fails; the first error is the one
	// answered.
	VError err = FlushBuffer();
	if (err == VE_OK && inFlush && fDesc)
		err = fDesc->Flush();
	fDesc.reset();
	fBuffer.clear();
	fBuffer.shrink_to_fit();
	return err;
}

VError VFileStream::FlushBuffer()
{
	if (!fBufferDirty || !fDesc)
		return VE_OK;
	VError err = fDesc->PutDataAtPos(fBuffer.data(), fBufferLength, fBufferPos);
	// The buffer stays dirty after a failure, so a later flush tries the same bytes again.
	if (err != VE_OK)
		return err;
	fBufferDirty = false;
	return VE_OK;
}

VError VFileStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	if (!fDesc) {
		*ioCount = 0;
		return VE_STREAM_NOT_OPENED;
	}
	uBYTE* out = static_cast<uBYTE*>(outBuffer);
	VSize wanted = *ioCount, done = 0;
	while (done < wanted) {
		sLONG8 pos = inPos + sLONG8(done);
		// Both ways of serving a request meet here: a refill only loads the buffer, and the next
		// turn copies from it.
		if (pos >= fBufferPos && pos < fBufferPos + sLONG8(fBufferLength)) {
			VSize offset = VSize(pos - fBufferPos);
			VSize count = std::min(wanted - done, fBufferLength - offset);
			std::memcpy(out + done, fBuffer.data() + offset, count);
			done += count;
			continue;
		}
		VError err = FlushBuffer();
		if (err != VE_OK) {
			*ioCount = done;
			return err;
		}
		VSize got = 0;
		if (wanted - done >= fBuffer.size()) {
			// Large reads skip the buffer.
			err = fDesc->GetDataAtPos(out + done, wanted - done, pos, &got);
			done += got;
		} else {
			fBufferPos = pos;
			// Emptied before the read, so that a failed read leaves no old bytes under the new
			// position.
			fBufferLength = 0;
			err = fDesc->GetDataAtPos(fBuffer.data(), fBuffer.size(), pos, &got);
			fBufferLength = got;
		}
		if (err != VE_OK && err != VE_STREAM_EOF) {
			*ioCount = done;
			return err;
		}
		if (got == 0)
			break;
	}
	*ioCount = done;
	return done < wanted ? VE_STREAM_EOF : VE_OK;
}

VError VFileStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos)
{
	if (!fDesc)
		return VE_STREAM_NOT_OPENED;
	// Bytes are gathered while they follow each other; anything else goes out first.
	bool follows = fBufferDirty && inPos == fBufferPos + sLONG8(fBufferLength);
	// With 65,000 bytes gathered in a buffer of 65,536, the next 1,000 do not fit: the 65,000 are
	// written and the buffer restarts at inPos.
	if (!follows || fBufferLength + inCount > fBuffer.size()) {
		VError err = FlushBuffer();
		if (err != VE_OK)
			return err;
		fBufferPos = inPos;
		fBufferLength = 0;
	}
	// A block this large goes straight to the file; whatever was gathered has already been flushed
	// above, so the order of writes is kept.
	if (inCount >= fBuffer.size())
		return fDesc->PutDataAtPos(inBuffer, inCount, inPos);
	std::memcpy(fBuffer.data() + fBufferLength, inBuffer, inCount);
	fBufferLength += inCount;
	fBufferDirty = true;
	return VE_OK;
}

sLONG8 VFileStream::DoGetSize()
{
	if (!fDesc) {
		sLONG8 size = 0;
		return fFile && fFile->Exists() && fFile->GetSize(&size) == VE_OK ? size : -1;
	}
	sLONG8 size = fDesc->GetSize();
	// With 100 bytes in the file and 50 gathered at position 100, the size is 150.
	if (fBufferDirty)
		size = std::max(size, fBufferPos + sLONG8(fBufferLength));
	return size;
}

VError VFileStream::DoSetSize(sLONG8 inSize)
{
	if (!fDesc)
		return VE_STREAM_NOT_OPENED;
	VError err = FlushBuffer();
	if (err != VE_OK)
		return err;
	// What the buffer read beyond the new end is gone.
	if (fBufferPos + sLONG8(fBufferLength) > inSize)
		fBufferLength = inSize > fBufferPos ? VSize(inSize - fBufferPos) : 0;
	return fDesc->SetSize(inSize);
}

} // namespace ulmo
