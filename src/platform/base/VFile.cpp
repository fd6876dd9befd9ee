/*
 * Carries out file operations on a path with Linux system calls and turns a failure into an error
 * pushed on the current task's context, whose code is the method's answer. A VFile holds just its
 * path, so each call looks at the disk afresh and nothing is remembered between calls.
 * Whole-content writes meet in WriteBeside, and copies, including moves to another volume, in
 * CopyFileContent; both fill a temporary file in the destination's directory before it takes the
 * final name. Text is read in one piece, decoded, then given CR line ends, and goes through the
 * reverse steps when written. The low-level helpers mostly report through errno or a plain code,
 * and the methods calling them raise the error.
 */
#include "platform/base/VFile.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFileError.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VTime.h"
#include "platform/base/VTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {

namespace {

// A folder path is made a file path by cutting its last character, the separator: "/a/b/" becomes
// "/a/b". The root, one character long, has nothing to cut and stays a folder path, which is why
// the methods still test IsFile().
VFilePath AsFilePath(const VFilePath& inPath)
{
	VFilePath path(inPath);
	if (path.IsFolder() && path.GetPath().GetLength() > 1) {
		VString text(path.GetPath());
		text.Truncate(text.GetLength() - 1);
		path.FromFullPath(text, FPS_POSIX);
	}
	return path;
}

VFilePath PathInFolder(const VFolder& inFolder, const VString& inRelativePath, FilePathStyle inStyle)
{
	VFilePath path;
	path.FromRelativePath(inFolder.GetPath(), inRelativePath, inStyle);
	return AsFilePath(path);
}

// A locked file (no write right for anybody) may be neither replaced nor deleted, as on the
// systems where the attribute comes from; the directory's rights alone would allow it here.
bool IsLockedFile(const std::string& inPath)
{
	// lstat() looks at a link itself, so a link is not locked whatever its target's rights are. A
	// missing file is not locked either. Mode 0444 is locked, 0464 is not, because the group may
	// write.
	struct stat st;
	return ::lstat(inPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The block comes from malloc() and may be moved by realloc(), so it has to go back through free()
// and not delete.
struct FreeBlock {
	void operator()(uBYTE* inBlock) const { std::free(inBlock); }
};

// The bytes from the file's position to its end, in a block read into without being cleared
// first: a whole document is read once, in one call when its size holds.
VError ReadToEnd(VFileDesc& inDesc, std::unique_ptr<uBYTE, FreeBlock>& outBytes, size_t& outCount)
{
	// The errors here are answered without being pushed; GetContentAsString raises the memory one.
	// The count covers the bytes received so far, even when a read ends in an error.
	outCount = 0;
	// One byte more than the size: the end is seen without growing the block.
	size_t capacity = size_t(std::max<sLONG8>(inDesc.GetSize(), 0)) + 1;
	outBytes.reset(static_cast<uBYTE*>(std::malloc(capacity)));
	if (!outBytes)
		return VE_MEMORY_FULL;
	for (;;) {
		if (outCount == capacity) {
			// The file grew meanwhile.
			size_t grown = capacity + std::max<size_t>(capacity / 2, 65536);
			// When realloc() fails the old block is still valid and still owned by outBytes. When
			// it succeeds the old pointer is dead, so it is released without being freed before
			// the new one is taken over. A full block of 101 bytes grows by 65536 to 65637.
			auto* more = static_cast<uBYTE*>(std::realloc(outBytes.get(), grown));
			if (!more)
				return VE_MEMORY_FULL;
			(void)outBytes.release();
			outBytes.reset(more);
			capacity = grown;
		}
		VSize got = 0;
		VError err = inDesc.GetData(outBytes.get() + outCount, capacity - outCount, 0, FPOS_CURRENT, &got);
		// Counted before the code is looked at, since the read that meets the end of the file may
		// also have brought bytes.
		outCount += size_t(got);
		if (err == VE_STREAM_EOF)
			return VE_OK;
		if (err != VE_OK)
			return err;
	}
}

// Writes every byte, retrying short writes and interruptions.
bool WriteAll(int inFD, const void* inData, size_t inCount, off_t inPos)
{
	const char* p = static_cast<const char*>(inData);
	while (inCount > 0) {
		// pwrite() takes its position as an argument and leaves the descriptor's own offset alone,
		// so the caller says where every piece goes. If 4 of 10 bytes are written at position 0,
		// the next turn writes the other 6 at position 4. On failure errno is left for the caller.
		ssize_t n = ::pwrite(inFD, p, inCount, inPos);
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		p += n;
		inCount -= size_t(n);
		inPos += n;
	}
	return true;
}

// Copies a regular file's bytes and permissions to a new file at inTo; the destination is
// written under a temporary name and renamed into place, so that a failed copy never leaves a
// truncated file under the destination's name. Sets errno on failure.
bool CopyFileContent(const std::string& inFrom, const std::string& inTo, bool inOverwrite)
{
	int in = ::open(inFrom.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0)
		return false;
	struct stat st;
	if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
		int saved = S_ISDIR(st.st_mode) ? EISDIR : errno;
		::close(in);
		errno = saved;
		return false;
	}
	// An existing destination is refused early, before anything is copied. The lock test applies
	// with overwrite too, because rename() needs rights on the directory only and would replace a
	// read-only file.
	if ((!inOverwrite && ::access(inTo.c_str(), F_OK) == 0) || IsLockedFile(inTo)) {
		::close(in);
		errno = inOverwrite ? EACCES : EEXIST;
		return false;
	}
	// The temporary name is in the destination's directory, as rename() and link() work within one
	// file system only. mkostemp() replaces the six X in the string itself, so temp holds the real
	// name afterwards.
	std::string temp = inTo + ".qzcopy-XXXXXX";
	int out = ::mkostemp(temp.data(), O_CLOEXEC);
	if (out < 0) {
		int saved = errno;
		::close(in);
		errno = saved;
		return false;
	}
	bool ok = true;
	off_t pos = 0;
	// The kernel copies without the bytes passing through here where the file systems let
	// it; anywhere else (another file system, an older kernel) the bytes are read and written.
	bool byKernel = true;
	while (byKernel) {
		// Null offsets make the call use and advance both descriptors' own positions, so pos
		// serves only to tell whether anything was copied. A call is asked for at most 1 GiB, and
		// a longer file takes several turns until 0 marks the end.
		ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
		if (n < 0 && errno == EINTR)
			continue;
		// The other method may take over only while nothing has been copied: both files are then
		// still at their start. After a first successful piece the same error numbers fail the
		// whole copy.
		if (n < 0 && pos == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
			byKernel = false;
			break;
		}
		if (n <= 0) {
			ok = n == 0;
			break;
		}
		pos += n;
	}
	std::vector<char> buffer(byKernel ? 0 : (1 << 16));
	while (!byKernel) {
		ssize_t n = ::read(in, buffer.data(), buffer.size());
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			ok = false;
			break;
		}
		if (n == 0)
			break;
		if (!WriteAll(out, buffer.data(), size_t(n), pos)) {
			ok = false;
			break;
		}
		pos += n;
	}
	// The calls that follow can change errno, so the first failure's number is kept aside and put
	// back at the end. The "ok" tests below keep a later failure from replacing an earlier one.
	int saved = errno;
	// mkostemp() creates the file with mode 0600, so the source's permissions have to be set
	// explicitly. It is done before the file gets its final name, which therefore never shows the
	// temporary rights.
	if (ok && ::fchmod(out, st.st_mode & 07777) != 0)
		ok = false, saved = errno;
	if (::close(out) != 0 && ok)
		ok = false, saved = errno;
	::close(in);
	// link() gives the finished file a second name, and the unlink() below takes the temporary one
	// away. After a successful rename() the temporary name is already gone and that unlink() finds
	// nothing, which does no harm as its result is ignored.
	if (ok) {
		// Without overwrite the check above leaves a race; link() refuses an existing name.
		if (inOverwrite)
			ok = ::rename(temp.c_str(), inTo.c_str()) == 0;
		else
			ok = ::link(temp.c_str(), inTo.c_str()) == 0;
		saved = errno;
	}
	::unlink(temp.c_str());
	errno = saved;
	return ok;
}

// Every line end (CR, LF or CR LF) made the one character given, in place: a whole document's
// text is rewritten in its own buffer rather than copied.
void MakeLineEnds(VString& ioText, UniChar inEnd)
{
	// The first loop only reads, and stops at the first line end that has to change. A text that
	// already has the wanted line ends is left without asking for a writable buffer.
	const UniChar* chars = ioText.GetCPointer();
	VIndex length = ioText.GetLength();
	VIndex first = 0;
	while (first < length) {
		UniChar c = chars[first];
		if ((c == '\r' && (first + 1 == length || chars[first + 1] != '\n') && inEnd == '\r') || (c == '\n' && inEnd == '\n')) {
			++first;
			continue;
		}
		if (c == '\r' || c == '\n')
			break;
		++first;
	}
	if (first == length)
		return;
	UniChar* out = ioText.GetCPointerForWrite();
	if (!out)
		return;
	// Writing never overtakes reading, since two characters may become one but never the reverse.
	// With CR wanted, "a\r\nb" stops the scan at 1, the pair is written as one CR at 1, "b" moves
	// to 2, and the text is cut to 3 characters.
	VIndex written = first;
	for (VIndex i = first; i < length; ++i) {
		UniChar c = out[i];
		if (c == '\r' || c == '\n') {
			if (c == '\r' && i + 1 < length && out[i + 1] == '\n')
				++i;
			c = inEnd;
		}
		out[written++] = c;
	}
	ioText.Truncate(written);
}

void ConvertLineEndings(VString& ioText, ECarriageReturnMode inMode, bool inReading)
{
	if (inMode == eCRM_NONE)
		return;
	// In reading, the mode only says whether to convert: any value but eCRM_NONE gives CR, the
	// form used in memory. Which line end is meant matters in writing alone.
	if (inReading) {
		MakeLineEnds(ioText, u'\r');
		return;
	}
	switch (inMode) {
		case eCRM_CR:
			MakeLineEnds(ioText, u'\r');
			break;
		case eCRM_CRLF:
			// CR LF can make the text longer, which the in-place rewriting of MakeLineEnds cannot
			// do.
			ioText.ConvertCarriageReturns(VString("\r\n"));
			break;
		default:
			MakeLineEnds(ioText, u'\n');
			break;
	}
}

// Reading, every line end becomes CR: a UTF-8 text has it done while it is decoded
// (*outLineEndsMade), any other text afterwards.
bool DecodeText(const uBYTE* inBytes, VSize inCount, CharSet inCharSet, bool inMakeLineEnds, VString& outText, bool& outLineEndsMade)
{
	// A byte order mark decides.
	VSize markSize = 0;
	CharSet marked = VTC_UNKNOWN;
	// The mark is skipped so that it does not become a character of the text, and its character
	// set replaces the one the caller asked for. Without a mark, an unknown set is read as UTF-8.
	if (VTextConverters::ParseBOM(inBytes, inCount, markSize, marked)) {
		inBytes += markSize;
		inCount -= markSize;
		inCharSet = marked;
	}
	if (inCharSet == VTC_UNKNOWN)
		inCharSet = VTC_UTF_8;
	outLineEndsMade = inMakeLineEnds && inCharSet == VTC_UTF_8;
	if (outLineEndsMade)
		return VTextConverters::ConvertUTF8ToString(inBytes, inCount, u'\r', outText);
	return VTextConverters::ConvertToString(inBytes, inCount, inCharSet, outText);
}

// The byte order mark (when asked) and the text's bytes apart: a long text is never moved
// to make room for the mark.
bool EncodeText(const VString& inText, CharSet inCharSet, bool inWithBOM, std::string& outMark, std::string& outBytes)
{
	if (inCharSet == VTC_UNKNOWN)
		inCharSet = VTC_UTF_8;
	if (!VTextConverters::ConvertFromString(inText.GetCPointer(), inText.GetLength(), inCharSet, outBytes))
		return false;
	outMark = inWithBOM ? VTextConverters::GetBOMForCharSet(inCharSet) : std::string();
	return true;
}

// Stamps of VTime count milliseconds from year 0; the system's from 1970.
sLONG8 GetUnixEpochStamp()
{
	// Computed at the first call and kept; the initialization of a local static is done once even
	// when several threads arrive together.
	static const sLONG8 sEpoch = [] {
		VTime epoch;
		epoch.FromUTCTime(1970, 1, 1);
		return epoch.GetStamp();
	}();
	return sEpoch;
}

void TimeFromTimespec(const struct statx_timestamp& inTime, VTime& outTime)
{
	// Nanoseconds below a millisecond are cut off. Times before 1970 work too, because the
	// nanoseconds count forward from the second: -1 s and 500000000 ns give -1000 + 500 = -500 ms.
	sLONG8 ms = sLONG8(inTime.tv_sec) * 1000 + sLONG8(inTime.tv_nsec) / 1000000;
	outTime.FromStamp(GetUnixEpochStamp() + ms);
}

struct timespec TimespecFromTime(const VTime& inTime)
{
	sLONG8 ms = inTime.GetStamp() - GetUnixEpochStamp();
	struct timespec ts;
	// Seconds are rounded down, not toward zero, since tv_nsec may not be negative. For -1500 ms
	// this gives -(2499 / 1000) = -2 seconds, and the remainder is -1500 + 2000 = 500 ms, or
	// 500000000 ns.
	ts.tv_sec = time_t(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
	ts.tv_nsec = long((ms - sLONG8(ts.tv_sec) * 1000) * 1000000);
	return ts;
}

} // namespace

VFile::VFile(const VFilePath& inPath)
	: fPath(AsFilePath(inPath))
{
}

VFile::VFile(const VString& inFullPath, FilePathStyle inStyle)
	: fPath(AsFilePath(VFilePath(inFullPath, inStyle)))
{
}

VFile::VFile(const VFolder& inFolder, const VString& inRelativePath, FilePathStyle inStyle)
	: fPath(PathInFolder(inFolder, inRelativePath, inStyle))
{
}

// Answers a new folder object whose reference belongs to the caller, or null when the path has no
// parent.
VFolder* VFile::RetainParentFolder() const
{
	VFilePath parent;
	if (!fPath.GetParent(parent))
		return nullptr;
	return new VFolder(parent);
}

bool VFile::Exists() const
{
	struct stat st;
	// stat() follows links, so a link whose target is missing does not exist here, while
	// IsAliasFile still answers true for it. Anything that is not a directory counts as a file.
	return fPath.IsFile() && ::stat(fPath.GetNativePath().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

VError VFile::GetSize(sLONG8* outSize) const
{
	*outSize = 0;
	struct stat st;
	if (!fPath.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	if (::stat(fPath.GetNativePath().c_str(), &st) != 0)
		return vThrowFileError(VE_FILE_CANNOT_GET_ATTRIBUTES, errno, fPath);
	if (S_ISDIR(st.st_mode))
		return vThrowFileError(VE_FOLDER_ALREADY_EXISTS, 0, fPath);
	*outSize = sLONG8(st.st_size);
	return VE_OK;
}

VError VFile::Create(FileCreateOptions inOptions) const
{
	if (!fPath.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// Without FCR_Overwrite, O_EXCL makes the test for an existing file and the creation one step,
	// so two callers cannot both succeed. With it, an existing file is emptied. The mode 0666 is
	// reduced by the process's umask.
	int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((inOptions & FCR_Overwrite) ? O_TRUNC : O_EXCL);
	int fd = ::open(fPath.GetNativePath().c_str(), flags, 0666);
	if (fd < 0) {
		// A missing parent folder is not the file's absence.
		if (errno == ENOENT || errno == ENOTDIR)
			return vThrowFileErrorAs(VE_FILE_CANNOT_CREATE, errno, fPath);
		return vThrowFileError(VE_FILE_CANNOT_CREATE, errno, fPath);
	}
	::close(fd);
	return VE_OK;
}

VError VFile::Delete() const
{
	if (!fPath.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// unlink() looks at the directory's rights, not the file's, and would remove a locked file
	// without complaint.
	if (IsLockedFile(fPath.GetNativePath()))
		return vThrowFileError(VE_FILE_CANNOT_DELETE, EACCES, fPath);
	if (::unlink(fPath.GetNativePath().c_str()) != 0)
		return vThrowFileError(VE_FILE_CANNOT_DELETE, errno == EISDIR ? 0 : errno, fPath);
	return VE_OK;
}

VError VFile::Rename(const VString& inNewName, VFile** outFile) const
{
	if (outFile)
		*outFile = nullptr;
	VFilePath destination(fPath);
	destination.SetFileName(inNewName);
	if (!destination.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// Renaming to the same name succeeds without touching the disk and hands back this object with
	// one more reference. In both successful cases the caller thus owns a reference to release.
	if (destination == fPath) {
		if (outFile)
			*outFile = RetainRefCountable(const_cast<VFile*>(this));
		return VE_OK;
	}
	std::string to = destination.GetNativePath();
	// Renaming never replaces another file.
	if (::renameat2(AT_FDCWD, fPath.GetNativePath().c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
		return vThrowFileError(VE_FILE_CANNOT_RENAME, errno, errno == EEXIST ? destination : fPath);
	if (outFile)
		*outFile = new VFile(destination);
	return VE_OK;
}

VError VFile::Move(const VFilePath& inDestination, VFile** outFile, FileCopyOptions inOptions) const
{
	if (outFile)
		*outFile = nullptr;
	VFilePath destination(inDestination);
	// A folder as destination means "into this folder, under the present name".
	if (destination.IsFolder()) {
		VString name;
		GetName(name);
		destination.ToSubFile(name);
	}
	if (!fPath.IsFile() || !destination.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, destination.IsFile() ? fPath : inDestination);
	std::string from = fPath.GetNativePath(), to = destination.GetNativePath();
	// Needed for overwriting only: without FCP_Overwrite, RENAME_NOREPLACE refuses any existing
	// destination, locked or not.
	if ((inOptions & FCP_Overwrite) && IsLockedFile(to))
		return vThrowFileError(VE_FILE_CANNOT_MOVE, EACCES, destination);
	unsigned flags = (inOptions & FCP_Overwrite) ? 0 : RENAME_NOREPLACE;
	if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
		if (errno != EXDEV)
			return vThrowFileError(VE_FILE_CANNOT_MOVE, errno, errno == EEXIST ? destination : fPath);
		// Another volume: copy, then delete the original.
		if (!CopyFileContent(from, to, (inOptions & FCP_Overwrite) != 0))
			return vThrowFileError(VE_FILE_CANNOT_MOVE, errno, fPath);
		// The original goes only after the copy has its final name, so a failure before this point
		// leaves the original in place. If the deletion itself fails, both files exist and the
		// error is answered.
		if (::unlink(from.c_str()) != 0)
			return vThrowFileError(VE_FILE_CANNOT_DELETE, errno, fPath);
	}
	if (outFile)
		*outFile = new VFile(destination);
	return VE_OK;
}

VError VFile::Move(const VFolder& inDestinationFolder, VFile** outFile, FileCopyOptions inOptions) const
{
	return Move(inDestinationFolder.GetPath(), outFile, inOptions);
}

VError VFile::CopyTo(const VFilePath& inDestination, VFile** outFile, FileCopyOptions inOptions) const
{
	if (outFile)
		*outFile = nullptr;
	VFilePath destination(inDestination);
	if (destination.IsFolder()) {
		VString name;
		GetName(name);
		destination.ToSubFile(name);
	}
	if (!fPath.IsFile() || !destination.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, destination.IsFile() ? fPath : inDestination);
	// Copying a file onto its own path is refused even with FCP_Overwrite.
	if (destination == fPath)
		return vThrowFileError(VE_FILE_ALREADY_EXISTS, 0, destination);
	if (!CopyFileContent(fPath.GetNativePath(), destination.GetNativePath(), (inOptions & FCP_Overwrite) != 0)) {
		int err = errno;
		return vThrowFileError(VE_FILE_CANNOT_COPY, err, err == EEXIST ? destination : fPath);
	}
	if (outFile)
		*outFile = new VFile(destination);
	return VE_OK;
}

VError VFile::CopyTo(const VFolder& inDestinationFolder, VFile** outFile, FileCopyOptions inOptions) const
{
	return CopyTo(inDestinationFolder.GetPath(), outFile, inOptions);
}

VError VFile::CopyTo(const VFile& inDestination, FileCopyOptions inOptions) const
{
	return CopyTo(inDestination.GetPath(), nullptr, inOptions);
}

VError VFile::MoveToTrash() const
{
	return MoveToUserTrash(fPath);
}

// On success the caller owns the descriptor object and deletes it, as GetContent does; on failure
// *outDesc is null.
VError VFile::Open(FileAccess inAccess, VFileDesc** outDesc, FileOpenOptions inOptions) const
{
	*outDesc = nullptr;
	if (!fPath.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	if (inOptions & FO_OpenResourceFork)
		return vThrowFileError(VE_FILE_NOT_FOUND, 0, fPath);
	int flags = O_CLOEXEC | (inAccess == FA_READ ? O_RDONLY : O_RDWR);
	// The options to create and to empty the file count only when writing is asked for; opened
	// with FA_READ, a missing file stays an error and an existing one keeps its content.
	if (inAccess != FA_READ) {
		if (inOptions & FO_CreateIfNotFound)
			flags |= O_CREAT;
		if (inOptions & FO_Overwrite)
			flags |= O_TRUNC;
	}
	int fd = ::open(fPath.GetNativePath().c_str(), flags, 0666);
	if (fd < 0)
		return vThrowFileError(VE_FILE_CANNOT_OPEN, errno, fPath);
	struct stat st;
	// The system lets a directory be opened for reading, so the kind is checked on the open
	// descriptor, which cannot be exchanged for something else in between.
	if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
		::close(fd);
		return vThrowFileError(VE_FOLDER_ALREADY_EXISTS, 0, fPath);
	}
	if (inOptions & FO_SequentialScan)
		::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
	*outDesc = new VFileDesc(this, fd, inAccess);
	return VE_OK;
}

VError VFile::GetContent(VMemoryBuffer<>& outContent) const
{
	outContent.Clear();
	VFileDesc* desc = nullptr;
	VError err = Open(FA_READ, &desc, FO_SequentialScan);
	if (err != VE_OK)
		return err;
	sLONG8 size = desc->GetSize();
	if (size > 0 && !outContent.SetSize(VSize(size))) {
		delete desc;
		return vThrowFileError(VE_MEMORY_FULL, 0, fPath);
	}
	// Read to the end even when the size changed meanwhile.
	for (;;) {
		// A read that fills all the room does not yet prove the end of the file, so room for 64 KB
		// more is made and the loop continues until VE_STREAM_EOF.
		if (outContent.GetDataSize() == outContent.GetAllocatedSize() && !outContent.Reserve(outContent.GetAllocatedSize() + 65536)) {
			err = vThrowFileError(VE_MEMORY_FULL, 0, fPath);
			break;
		}
		VSize length = outContent.GetDataSize();
		VSize room = outContent.GetAllocatedSize() - length;
		VSize got = 0;
		// The data size covers the free room during the read and is then cut back to what arrived.
		// With 100 bytes held, 50 free and 20 read, it goes from 100 to 150 and back to 120.
		outContent.SetDataSize(length + room);
		err = desc->GetData(static_cast<uBYTE*>(outContent.GetDataPtr()) + length, room, 0, FPOS_CURRENT, &got);
		outContent.SetDataSize(length + got);
		if (err == VE_STREAM_EOF) {
			err = VE_OK;
			break;
		}
		if (err != VE_OK)
			break;
	}
	delete desc;
	// A caller gets the whole content or none: the part read before a failure is dropped.
	if (err != VE_OK)
		outContent.Clear();
	return err;
}

VError VFile::GetContentAsString(VString& outText, CharSet inCharSet, ECarriageReturnMode inMode) const
{
	outText.Clear();
	VFileDesc* desc = nullptr;
	VError err = Open(FA_READ, &desc, FO_SequentialScan);
	if (err != VE_OK)
		return err;
	// From here each early return deletes the descriptor object.
	std::unique_ptr<VFileDesc> open(desc);
	std::unique_ptr<uBYTE, FreeBlock> bytes;
	size_t count = 0;
	if ((err = ReadToEnd(*desc, bytes, count)) != VE_OK)
		return err == VE_MEMORY_FULL ? vThrowFileError(VE_MEMORY_FULL, 0, fPath) : err;
	// The file is let go before decoding, and the raw bytes before the line ends are converted, so
	// that a large document is not held longer than needed in both forms.
	open.reset();
	bool lineEndsMade = false;
	if (!DecodeText(bytes.get(), count, inCharSet, inMode != eCRM_NONE, outText, lineEndsMade))
		return vThrowFileError(VE_STRING_CONVERSION_FAILED, 0, fPath);
	bytes.reset();
	if (!lineEndsMade)
		ConvertLineEndings(outText, inMode, true);
	return VE_OK;
}

VError VFile::SetContentAsString(const VString& inText, CharSet inCharSet, ECarriageReturnMode inMode, bool inWithByteOrderMark) const
{
	// The line ends are rewritten in place, so this works on a copy and the caller's text is
	// unchanged.
	VString text(inText);
	ConvertLineEndings(text, inMode, false);
	std::string mark;
	std::string bytes;
	if (!EncodeText(text, inCharSet, inWithByteOrderMark, mark, bytes))
		return vThrowFileError(VE_STRING_CONVERSION_FAILED, 0, fPath);
	return WriteBeside(mark, bytes.data(), bytes.size());
}

VError VFile::SetContent(const void* inBytes, VSize inCount) const
{
	return WriteBeside(std::string(), inBytes, inCount);
}

VError VFile::WriteBeside(const std::string& inMark, const void* inBytes, VSize inCount) const
{
	if (!fPath.IsFile())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	// The text goes to a new file beside the document, renamed into place once whole: a
	// failed write leaves the old content as it was. A link is written through to its target.
	std::string target = fPath.GetNativePath();
	// realpath() succeeds only for an existing file, so a new one keeps the path as given.
	// Renaming onto the link's own name would replace the link by a plain file and leave its
	// target with the old content.
	if (char* real = ::realpath(target.c_str(), nullptr)) {
		target = real;
		std::free(real);
	}
	struct stat st;
	bool existed = ::stat(target.c_str(), &st) == 0;
	if (existed && S_ISDIR(st.st_mode))
		return vThrowFileError(VE_FOLDER_ALREADY_EXISTS, 0, fPath);
	// The rename below needs rights on the directory only, so without this test a file the user
	// may not write would be replaced.
	if (existed && ::access(target.c_str(), W_OK) != 0)
		return vThrowFileError(VE_FILE_CANNOT_OPEN, errno, fPath);
	std::string temp;
	int fd = -1;
	// O_EXCL refuses a name already in use, by another thread writing the same document for
	// instance, and the next number is tried. Any error but EEXIST would come back on every
	// attempt, so it ends the loop at once.
	for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
		temp = target + ".qzwrite-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
		fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (fd < 0 && errno != EEXIST)
			break;
	}
	if (fd < 0)
		return vThrowFileError(VE_FILE_CANNOT_OPEN, errno, fPath);
	// The content starts right after the mark: behind a UTF-8 mark of 3 bytes it is written at
	// position 3, and without a mark at 0.
	bool ok = WriteAll(fd, inMark.data(), inMark.size(), 0) && WriteAll(fd, inBytes, inCount, off_t(inMark.size()));
	int saved = errno;
	// The new file has default permissions, so a replaced document's own are carried over before
	// the rename makes it visible.
	if (ok && existed && ::fchmod(fd, st.st_mode & 07777) != 0)
		ok = false, saved = errno;
	// close() can be the first to report a failed write, on a network volume for instance, so its
	// result decides too whether the old content may be replaced.
	if (::close(fd) != 0 && ok)
		ok = false, saved = errno;
	if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
		ok = false, saved = errno;
	if (!ok) {
		::unlink(temp.c_str());
		return vThrowFileError(VE_FILE_CANNOT_WRITE, saved, fPath);
	}
	return VE_OK;
}

VError VFile::GetFileAttributes(EFileAttributes& outAttributes) const
{
	outAttributes = 0;
	struct stat st;
	if (::stat(fPath.GetNativePath().c_str(), &st) != 0)
		return vThrowFileError(VE_FILE_CANNOT_GET_ATTRIBUTES, errno, fPath);
	if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
		outAttributes |= FATT_LockedFile;
	VString name;
	GetName(name);
	// GetUniChar() counts from 1 here: this is the name's first character. Hidden is a matter of
	// the name alone.
	if (name.GetUniChar(1) == '.')
		outAttributes |= FATT_HiddenFile;
	return VE_OK;
}

VError VFile::SetFileAttributes(EFileAttributes inAttributes) const
{
	std::string path = fPath.GetNativePath();
	struct stat st;
	if (::stat(path.c_str(), &st) != 0)
		return vThrowFileError(VE_FILE_CANNOT_SET_ATTRIBUTES, errno, fPath);
	mode_t mode = st.st_mode & 07777;
	// Locking takes the write right from everybody, and unlocking gives it back to the owner only:
	// 0664 becomes 0444 when locked, then 0644 when unlocked.
	mode_t wanted = (inAttributes & FATT_LockedFile) ? mode_t(mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
	if (wanted != mode && ::chmod(path.c_str(), wanted) != 0)
		return vThrowFileError(VE_FILE_CANNOT_SET_ATTRIBUTES, errno, fPath);
	VString name;
	GetName(name);
	bool hidden = name.GetUniChar(1) == '.';
	// The hidden attribute follows from the leading dot and would need another name, so asking for
	// a state the name does not have is an error. It is checked last, when the permissions are
	// already set.
	if (hidden != ((inAttributes & FATT_HiddenFile) != 0))
		return vThrowFileError(VE_FILE_CANNOT_SET_ATTRIBUTES, 0, fPath);
	return VE_OK;
}

VError VFile::GetTimeAttributes(VTime* outLastModification, VTime* outCreation, VTime* outLastAccess) const
{
	// Cleared first, so that a failure leaves no old value in the caller's variables. Null
	// pointers are times that the caller does not want.
	for (VTime* time : { outLastModification, outCreation, outLastAccess })
		if (time)
			time->Clear();
	struct statx st;
	if (::statx(AT_FDCWD, fPath.GetNativePath().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
		return vThrowFileError(VE_FILE_CANNOT_GET_ATTRIBUTES, errno, fPath);
	if (outLastModification)
		TimeFromTimespec(st.stx_mtime, *outLastModification);
	// The file system may not record birth times; the returned mask tells whether stx_btime was
	// filled in.
	if (outCreation) {
		// Without a birth time the last change of the file's status is the nearest there is.
		TimeFromTimespec((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime, *outCreation);
	}
	if (outLastAccess)
		TimeFromTimespec(st.stx_atime, *outLastAccess);
	return VE_OK;
}

VError VFile::SetTimeAttributes(const VTime* inLastModification, const VTime* inCreation, const VTime* inLastAccess) const
{
	struct timespec times[2];
	// utimensat() takes the access time first and the modification time second. UTIME_OMIT leaves
	// a time as it is, which is what a null pointer or a null VTime gets.
	times[0].tv_nsec = UTIME_OMIT;
	times[1].tv_nsec = UTIME_OMIT;
	if (inLastAccess && !inLastAccess->IsNull())
		times[0] = TimespecFromTime(*inLastAccess);
	if (inLastModification && !inLastModification->IsNull())
		times[1] = TimespecFromTime(*inLastModification);
	if (::utimensat(AT_FDCWD, fPath.GetNativePath().c_str(), times, 0) != 0)
		return vThrowFileError(VE_FILE_CANNOT_SET_ATTRIBUTES, errno, fPath);
	return VE_OK;
}

bool VFile::IsAliasFile() const
{
	struct stat st;
	return fPath.IsFile() && ::lstat(fPath.GetNativePath().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

VError VFile::ResolveAlias(VFilePath& outTarget) const
{
	outTarget.Clear();
	std::string path = fPath.GetNativePath();
	// Follows every link on the way, in the parent folders too, and fails when the final target
	// does not exist. The string it allocates is the caller's to free.
	char* resolved = ::realpath(path.c_str(), nullptr);
	if (!resolved)
		return vThrowFileError(VE_FILE_CANNOT_RESOLVE_ALIAS, errno, fPath);
	struct stat st;
	bool folder = ::stat(resolved, &st) == 0 && S_ISDIR(st.st_mode);
	std::string target(resolved);
	std::free(resolved);
	// The final slash is what makes the path a folder path. The root already ends with one.
	if (folder && target.back() != '/')
		target += '/';
	outTarget.FromFullPath(VString(std::string_view(target)), FPS_POSIX);
	return VE_OK;
}

VError VFile::CreateAlias(const VFilePath& inTarget) const
{
	if (!fPath.IsFile() || !inTarget.IsValid())
		return vThrowFileError(VE_FILE_BAD_NAME, 0, fPath);
	std::string target = inTarget.GetNativePath();
	// The final slash of a folder path is left out of the link's text, except for the root. The
	// target need not exist, and symlink() fails when this file's own name is taken.
	if (target.size() > 1 && target.back() == '/')
		target.pop_back();
	if (::symlink(target.c_str(), fPath.GetNativePath().c_str()) != 0)
		return vThrowFileError(VE_FILE_CANNOT_CREATE_ALIAS, errno, fPath);
	return VE_OK;
}

VError VFile::GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes, bool inWithQuotas, uLONG inTimeoutMilliseconds) const
{
	*outFreeBytes = 0;
	if (outTotalBytes)
		*outTotalBytes = 0;
	// The file need not exist: ask about the nearest folder that does.
	VFilePath path(fPath);
	struct statvfs st;
	std::string native = path.GetNativePath();
	while (::statvfs(native.c_str(), &st) != 0) {
		// Only a missing name or a parent that is not a folder makes the search climb; any other
		// error ends it, as does running out of parents. For "/a/b/c" with only "/a" existing, the
		// question is asked about "/a/b/c", "/a/b", then "/a".
		if ((errno != ENOENT && errno != ENOTDIR) || !path.ToParent())
			return vThrowFileError(VE_FILE_CANNOT_GET_VOLUME_INFO, errno, fPath);
		native = path.GetNativePath();
	}
	// f_bavail is what an unprivileged caller may use, f_bfree what the volume has.
	*outFreeBytes = sLONG8(inWithQuotas ? st.f_bavail : st.f_bfree) * sLONG8(st.f_frsize);
	// Block counts are in units of f_frsize, so 1000 blocks of 4096 bytes make 4096000 bytes.
	if (outTotalBytes)
		*outTotalBytes = sLONG8(st.f_blocks) * sLONG8(st.f_frsize);
	return VE_OK;
}

} // namespace ulmo
