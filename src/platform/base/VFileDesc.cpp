/*
 * Reads, writes and resizes an open file through its descriptor. Each transfer turns an offset and
 * a mode into an absolute position, then loops on pread or pwrite until the count is met or the
 * system stops it. Those calls leave the descriptor's own offset alone, so fPos is the position
 * that counts. There is no lock around fPos: threads sharing one object must take turns.
 */
#include "platform/base/VFileDesc.h"

#include "platform/base/VFileError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace ulmo {

VFileDesc::VFileDesc(const VFile* inFile, int inFD, FileAccess inAccess)
	: fFile(const_cast<VFile*>(inFile))
	, fFD(inFD)
	, fAccess(inAccess)
{
}

VFileDesc::~VFileDesc()
{
	if (fFD >= 0)
		::close(fFD);
}

sLONG8 VFileDesc::GetSize() const
{
	struct stat st;
	if (::fstat(fFD, &st) != 0) {
		vThrowFileError(VE_FILE_CANNOT_GET_ATTRIBUTES, errno, fFile->GetPath());
		return 0;
	}
	return sLONG8(st.st_size);
}

// fPos stays where it was: after shrinking the file below it, a read from the current position
// answers VE_STREAM_EOF.
VError VFileDesc::SetSize(sLONG8 inSize)
{
	if (fAccess == FA_READ)
		return vThrowFileErrorAs(VE_FILE_CANNOT_SET_SIZE, EBADF, fFile->GetPath());
	if (inSize < 0)
		return vThrowFileErrorAs(VE_FILE_CANNOT_SET_SIZE, EINVAL, fFile->GetPath());
	if (::ftruncate(fFD, off_t(inSize)) != 0)
		return vThrowFileError(VE_FILE_CANNOT_SET_SIZE, errno, fFile->GetPath());
	return VE_OK;
}

bool VFileDesc::ResolvePos(sLONG8 inOffset, FilePosMode inMode, sLONG8& outPos) const
{
	sLONG8 base = inMode == FPOS_BEGIN ? 0
		: inMode == FPOS_CURRENT       ? fPos
									   : GetSize();
	// The base is never negative, so only a positive offset can overflow. From the end of a
	// 100-byte file, -20 gives 80, while -120 gives -20 and is refused. A position past the end is
	// accepted.
	if ((inOffset > 0 && base > std::numeric_limits<sLONG8>::max() - inOffset))
		return false;
	outPos = base + inOffset;
	return outPos >= 0;
}

VError VFileDesc::SetPos(sLONG8 inOffset, FilePosMode inMode)
{
	sLONG8 pos;
	if (!ResolvePos(inOffset, inMode, pos))
		return vThrowFileErrorAs(VE_STREAM_CANNOT_SET_POS, EINVAL, fFile->GetPath());
	fPos = pos;
	return VE_OK;
}

VError VFileDesc::GetData(void* outBuffer, VSize inCount, sLONG8 inOffset, FilePosMode inMode, VSize* outRead)
{
	if (outRead)
		*outRead = 0;
	sLONG8 pos;
	if (!ResolvePos(inOffset, inMode, pos))
		return vThrowFileErrorAs(VE_STREAM_CANNOT_SET_POS, EINVAL, fFile->GetPath());
	char* p = static_cast<char*>(outBuffer);
	VSize done = 0;
	while (done < inCount) {
		ssize_t n = ::pread(fFD, p + done, inCount - done, off_t(pos + sLONG8(done)));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			fPos = pos + sLONG8(done);
			if (outRead)
				*outRead = done;
			return vThrowFileError(VE_FILE_CANNOT_READ, errno, fFile->GetPath());
		}
		// The end of the file. Asking for 10 bytes at 95 in a 100-byte file gets 5, then 0: fPos
		// becomes 100 and the answer is VE_STREAM_EOF.
		if (n == 0)
			break;
		done += VSize(n);
	}
	fPos = pos + sLONG8(done);
	if (outRead)
		*outRead = done;
	return done < inCount ? VE_STREAM_EOF : VE_OK;
}

VError VFileDesc::PutData(const void* inBuffer, VSize inCount, sLONG8 inOffset, FilePosMode inMode, VSize* outWritten)
{
	if (outWritten)
		*outWritten = 0;
	if (fAccess == FA_READ)
		return vThrowFileErrorAs(VE_FILE_CANNOT_WRITE, EBADF, fFile->GetPath());
	sLONG8 pos;
	if (!ResolvePos(inOffset, inMode, pos))
		return vThrowFileErrorAs(VE_STREAM_CANNOT_SET_POS, EINVAL, fFile->GetPath());
	const char* p = static_cast<const char*>(inBuffer);
	VSize done = 0;
	while (done < inCount) {
		ssize_t n = ::pwrite(fFD, p + done, inCount - done, off_t(pos + sLONG8(done)));
		if (n < 0 && errno == EINTR)
			continue;
		// A write of 0 bytes is reported as a full disk, since retrying could loop forever. Bytes
		// already written stay in the file and are counted in fPos and outWritten.
		if (n <= 0) {
			fPos = pos + sLONG8(done);
			if (outWritten)
				*outWritten = done;
			return vThrowFileError(VE_FILE_CANNOT_WRITE, n < 0 ? errno : ENOSPC, fFile->GetPath());
		}
		done += VSize(n);
	}
	fPos = pos + sLONG8(done);
	if (outWritten)
		*outWritten = done;
	return VE_OK;
}

VError VFileDesc::GetDataAtPos(void* outBuffer, VSize inCount, sLONG8 inPos, VSize* outRead)
{
	// Any negative position, not just -1, means the current one.
	return inPos < 0 ? GetData(outBuffer, inCount, 0, FPOS_CURRENT, outRead) : GetData(outBuffer, inCount, inPos, FPOS_BEGIN, outRead);
}

VError VFileDesc::PutDataAtPos(const void* inBuffer, VSize inCount, sLONG8 inPos, VSize* outWritten)
{
	return inPos < 0 ? PutData(inBuffer, inCount, 0, FPOS_CURRENT, outWritten) : PutData(inBuffer, inCount, inPos, FPOS_BEGIN, outWritten);
}

VError VFileDesc::Flush()
{
	// EINVAL means that this kind of file cannot be synchronised, which is not counted as a
	// failure.
	if (fAccess != FA_READ && ::fdatasync(fFD) != 0 && errno != EINVAL)
		return vThrowFileError(VE_FILE_CANNOT_FLUSH, errno, fFile->GetPath());
	return VE_OK;
}

} // namespace ulmo
