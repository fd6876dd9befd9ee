// The file requests of the special folders: whole files read and written, uploads in chunks,
// files and folders deleted, made, renamed and moved, each path kept below its folder.

#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "resources/BeneathPaths.h"

#include <limits>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

// The read's result is dropped because callers test the stream's last error once, after all their
// fields are read.
std::string ReadText(VStream& ioStream)
{
	VString text;
	(void)ioStream.GetValue(text);
	return text.ToUTF8();
}

// True for one name without a slash: "a.txt" passes, "sub/a.txt" does not.
bool IsStep(const std::string& inName)
{
	return IsPlainRelativePath(inName) && inName.find('/') == std::string::npos;
}

// What the entry of the folder is, links never followed: 'f' a file, 'd' a folder, 'l' a
// link or anything else, 0 none.
char KindAt(int inFolder, const std::string& inName)
{
	// Any failure counts as no entry, not only a missing one.
	struct stat info {};
	if (::fstatat(inFolder, inName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
		return 0;
	return S_ISREG(info.st_mode) ? 'f' : S_ISDIR(info.st_mode) ? 'd' : 'l';
}

// The folder of a file to write, made below the root when missing; -1 when the path leaves it.
int OpenParentToWrite(int inRoot, const std::string& inPath, std::string& outLeaf)
{
	int parent = OpenParentBeneath(inRoot, inPath, outLeaf);
	// For "a/b/c.txt" with "a/b" missing, the folders "a/b" are made and opened, and the leaf
	// stays the one the first call gave. Other errors are not retried, and a path without a slash
	// has no folder to make.
	if (parent < 0 && errno == ENOENT && inPath.find('/') != std::string::npos)
		parent = OpenFolderBeneath(inRoot, inPath.substr(0, inPath.rfind('/')), true);
	return parent;
}

// A file of the folder written whole through a temporary file beside it, renamed at the end.
class VTemporaryFile {
public:
	// The temporary file lies in the target's own folder so that the final rename stays within one
	// file system. O_EXCL refuses a name that already exists. Callers must test Get() for a
	// negative descriptor before writing.
	VTemporaryFile(int inFolder, const std::string& inLeaf)
		: fFolder(inFolder)
		, fLeaf(inLeaf)
	{
		VString uuid;
		VUUID::Generate().GetString(uuid);
		fTemporary = "." + uuid.ToUTF8() + ".upload";
		fFD.Reset(::openat(inFolder, fTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
	}
	~VTemporaryFile()
	{
		// Each early return of a caller thus removes the partial file and leaves the target as it
		// was.
		if (!fKept)
			(void)::unlinkat(fFolder, fTemporary.c_str(), 0);
	}
	int Get() const { return fFD.Get(); }
	// Renamed over the target (a folder there is refused).
	VError Keep()
	{
		// Synced before the rename, so that the target's name does not come to stand for data that
		// has not reached the disk.
		if (::fsync(fFD.Get()) != 0)
			return VE_FILE_CANNOT_WRITE;
		fFD.Reset(-1);
		// Tested here to give a folder its own error code, since the rename below would fail on it
		// with a general one.
		if (KindAt(fFolder, fLeaf) == 'd')
			return VE_FOLDER_ALREADY_EXISTS;
		// The rename replaces an existing file in one step: a reader opens either the old content
		// or the new, not a mix.
		if (::renameat(fFolder, fTemporary.c_str(), fFolder, fLeaf.c_str()) != 0)
			return VE_FILE_CANNOT_RENAME;
		fKept = true;
		return VE_OK;
	}

private:
	// Borrowed, not closed here: the descriptor must outlive this object. Callers declare the
	// parent's descriptor first, so it is destroyed last.
	int fFolder;
	std::string fLeaf;
	std::string fTemporary;
	StDescriptor fFD;
	bool fKept = false;
};

} // namespace

// Callers need this test before HandleFileRequest, which passes every code it does not name to
// ChangeTree, where the last branch handles a code as a file move. Listing (54) and downloading
// (58) have their own handlers and give false.
bool VSpecialFolders::IsFileRequest(int16_t inCode)
{
	switch (inCode) {
		case kRequestReadFile:
		case kRequestWriteFile:
		case kRequestUploadFile:
		case kRequestDeleteFile:
		case kRequestDeleteFolder:
		case kRequestCreateFolder:
		case kRequestRenameFolder:
		case kRequestRenameFile:
		case kRequestMoveFolder:
		case kRequestMoveFile:
			return true;
		default:
			return false;
	}
}

int VSpecialFolders::OpenFolder(int32_t inKind, bool inCreate) const
{
	std::string folder = GetFolder(inKind);
	if (folder.empty())
		return -1;
	if (inCreate) {
		// The error can be ignored: if the folder is still missing, the open below fails and gives
		// -1.
		std::error_code ignored;
		std::filesystem::create_directories(folder, ignored);
	}
	return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void VSpecialFolders::HandleFileRequest(VQzRequestReply& ioRequest)
{
	VError error = VE_OK;
	switch (ioRequest.GetCode()) {
		case kRequestReadFile:
			error = ReadWholeFile(ioRequest);
			break;
		case kRequestWriteFile:
			error = WriteWholeFile(ioRequest);
			break;
		case kRequestUploadFile:
			error = Upload(ioRequest);
			break;
		default:
			error = ChangeTree(ioRequest);
			break;
	}
	// Every request is answered: its data, or the error frame (an empty success for none).
	// An upload answered its go-ahead already: its result is one more frame.
	if (!ioRequest.WasReplied())
		(void)(error == VE_OK ? ioRequest.SendReply() : ioRequest.ReplyWithError(error));
	else if (ioRequest.GetCode() == kRequestUploadFile)
		(void)(error == VE_OK ? WriteServerFrame(ioRequest.GetConnection(), 0, nullptr, 0) : WriteServerFrame(ioRequest.GetConnection(), kReplyErrorOnly, &error, sizeof error));
}

// The reply is a 4-byte length followed by the bytes. Requests 42 and 43 send the name before the
// kind, while uploads and tree changes send the kind first.
VError VSpecialFolders::ReadWholeFile(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	std::string name = ReadText(in);
	int32_t kind = in.GetLong();
	if (in.GetLastError() != VE_OK)
		return VE_STREAM_BAD_DATA;
	if (name.empty())
		return VE_FILE_NOT_FOUND;
	StDescriptor folder(OpenFolder(kind, false));
	if (folder.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	// The errno read below is the one this open left, so no call that may change it can come in
	// between.
	StDescriptor file(OpenFileBeneath(folder.Get(), name, O_RDONLY, 0, false));
	struct stat info {};
	if (file.Get() < 0)
		return errno == ENOENT ? VE_FILE_NOT_FOUND : VE_FOLDER_NOT_FOUND;
	// Checked on the open descriptor, so the test, the size and the read all concern the same file
	// even if its name is replaced meanwhile.
	if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
		return VE_FILE_NOT_FOUND;
	// Tested before the buffer is allocated; the limit also keeps the size within the 4-byte
	// length of the reply.
	if (size_t(info.st_size) > kMaxWholeFile)
		return VE_MEMORY_FULL;
	// A file that shrank since its size was taken gives a short read and an error, not a reply
	// padded with zeros.
	std::vector<char> bytes(size_t(info.st_size));
	if (!bytes.empty() && ::read(file.Get(), bytes.data(), bytes.size()) != ssize_t(bytes.size()))
		return VE_FILE_CANNOT_READ;
	VStream& out = ioRequest.GetReplyStream();
	(void)out.PutLong(sLONG(bytes.size()));
	(void)out.PutData(bytes.data(), bytes.size());
	return VE_OK;
}

VError VSpecialFolders::WriteWholeFile(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	std::string name = ReadText(in);
	int32_t kind = in.GetLong();
	sLONG size = in.GetLong();
	if (in.GetLastError() != VE_OK)
		return VE_STREAM_BAD_DATA;
	// The size is the peer's: exactly what the body still holds.
	if (size < 0 || size_t(size) != ioRequest.GetRequestRemaining())
		return VE_MEMORY_FULL;
	// Writing may create the special folder itself, which reading does not.
	StDescriptor folder(OpenFolder(kind, true));
	if (folder.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	std::string leaf;
	StDescriptor parent(OpenParentToWrite(folder.Get(), name, leaf));
	if (parent.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	if (KindAt(parent.Get(), leaf) == 'l')
		return VE_FOLDER_NOT_FOUND;
	VTemporaryFile file(parent.Get(), leaf);
	if (file.Get() < 0)
		return VE_FILE_CANNOT_CREATE;
	// A size of 0 skips the write, and the empty temporary file then becomes the target.
	if (size > 0 && !WriteAllTo(file.Get(), ioRequest.GetRequestReadPointer(), size_t(size)))
		return VE_FILE_CANNOT_WRITE;
	return file.Keep();
}

// Receives a file in frames. The first reply is the go-ahead, then each chunk but the last is
// answered with an empty frame, and HandleFileRequest sends the result. With 10 data bytes, 4
// resource bytes and chunks of 8, the frames hold 8, 2 and 4 bytes, and what is left goes 14, 6,
// 4, 0.
VError VSpecialFolders::Upload(VQzRequestReply& ioRequest)
{
	VStream& in = ioRequest.GetRequestStream();
	int32_t kind = in.GetLong();
	std::string path = ReadText(in);
	(void)in.GetLong();
	VTime modification;
	VTime creation;
	(void)in.GetValue(modification);
	(void)in.GetValue(creation);
	sLONG8 dataSize = in.GetLong8();
	sLONG8 resourceSize = in.GetLong8();
	int32_t chunk = in.GetLong();
	// Both sizes come from the peer: their sum must be a size too.
	if (in.GetLastError() != VE_OK || dataSize < 0 || resourceSize < 0 || resourceSize > std::numeric_limits<sLONG8>::max() - dataSize || chunk <= 0 || chunk > kMaxUploadChunk)
		return VE_STREAM_BAD_DATA;
	StDescriptor folder(OpenFolder(kind, true));
	if (folder.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	std::string leaf;
	StDescriptor parent(OpenParentToWrite(folder.Get(), path, leaf));
	if (parent.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	// The target is tested before the go-ahead, so the client sends no data for a refused one.
	// Keep() looks for a folder again, as one may appear during the transfer.
	char kindOfTarget = KindAt(parent.Get(), leaf);
	if (kindOfTarget == 'd')
		return VE_FOLDER_ALREADY_EXISTS;
	if (kindOfTarget == 'l')
		return VE_FOLDER_NOT_FOUND;
	VTemporaryFile file(parent.Get(), leaf);
	// The resource fork has no place of its own here: its bytes go beside, "<name>.rsr".
	std::unique_ptr<VTemporaryFile> fork = resourceSize > 0 ? std::make_unique<VTemporaryFile>(parent.Get(), leaf + ".rsr") : nullptr;
	if (file.Get() < 0 || (fork && fork->Get() < 0))
		return VE_FILE_CANNOT_CREATE;
	// Sent only once both temporary files are open: from here on an error can reach the client
	// only as a further frame.
	if (ioRequest.SendReply() != VE_OK)
		return VE_OK;
	sLONG8 left = dataSize + resourceSize;
	VQzConnection& connection = ioRequest.GetConnection();
	// Does not run for an empty file, which is kept at once.
	while (left > 0) {
		VFrameHeader header;
		std::vector<uBYTE> body;
		if (ReadFrame(connection, uint32_t(chunk), false, -1, header, body) != VE_OK)
			return VE_STREAM_CANNOT_READ;
		if (header.fCode == kUploadEnd)
			break;
		bool toFork = header.fCode == kUploadResourceChunk;
		// Refuses an unknown frame code, a resource chunk when no resource size was announced, and
		// more bytes than are left.
		if ((header.fCode != kUploadDataChunk && !toFork) || (toFork && !fork) || sLONG8(body.size()) > left)
			return VE_STREAM_BAD_DATA;
		if (!WriteAllTo(toFork ? fork->Get() : file.Get(), body.data(), body.size()))
			return VE_FILE_CANNOT_WRITE;
		left -= sLONG8(body.size());
		// The last chunk gets no answer of its own: it would look the same as the success frame
		// that follows and be taken for the result.
		if (left > 0 && WriteServerFrame(connection, 0, nullptr, 0) != VE_OK)
			return VE_STREAM_CANNOT_WRITE;
	}
	// The data file goes first: if it cannot be kept, the return also drops the fork's temporary
	// file. The fork's own outcome does not change the answer.
	if (VError err = file.Keep(); err != VE_OK)
		return err;
	if (fork)
		(void)fork->Keep();
	sLONG8 ms = modification.GetMillisecondsSince1970();
	// Access and modification time are both set: 1234567 ms gives 1234 s and 567000000 ns.
	timespec times[2] = { { ms / 1000, (ms % 1000) * 1000000 }, { ms / 1000, (ms % 1000) * 1000000 } };
	// Without a time from the client the file keeps the time of its writing.
	if (!modification.IsNull())
		(void)::utimensat(parent.Get(), leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
	return VE_OK;
}

// Deletes, creates, renames and moves. All these requests start with kind and path; the fields
// after them depend on the code and must be read in the order sent.
VError VSpecialFolders::ChangeTree(VQzRequestReply& ioRequest)
{
	const int16_t code = ioRequest.GetCode();
	VStream& in = ioRequest.GetRequestStream();
	int32_t kind = in.GetLong();
	std::string path = ReadText(in);
	std::string second;
	sLONG flag = 0;
	if (code == kRequestDeleteFolder)
		flag = in.GetLong();
	else if (code == kRequestRenameFolder || code == kRequestRenameFile || code == kRequestMoveFolder || code == kRequestMoveFile)
		second = ReadText(in);
	// Not part of the chain above, because a file move sends both a destination and, after it, a
	// flag.
	if (code == kRequestMoveFile)
		flag = in.GetWord();
	if (in.GetLastError() != VE_OK)
		return VE_STREAM_BAD_DATA;
	StDescriptor folder(OpenFolder(kind, code == kRequestCreateFolder));
	if (folder.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	// Handled before the target is looked up, since the folder to make need not exist yet.
	if (code == kRequestCreateFolder) {
		StDescriptor made(OpenFolderBeneath(folder.Get(), path, true));
		return made.Get() < 0 ? VE_FOLDER_NOT_FOUND : VE_OK;
	}
	std::string leaf;
	StDescriptor parent(OpenParentBeneath(folder.Get(), path, leaf));
	if (parent.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	char kindOfTarget = KindAt(parent.Get(), leaf);
	// A link is never a target: what it points to may lie anywhere.
	if (kindOfTarget == 'l')
		return VE_FOLDER_NOT_FOUND;
	const bool wantsFolder = code == kRequestDeleteFolder || code == kRequestRenameFolder || code == kRequestMoveFolder;
	// The entry must be of the sort the request names: deleting a folder with the file request
	// answers that the file was not found.
	if (kindOfTarget == 0 || (kindOfTarget == 'd') != wantsFolder)
		return wantsFolder ? VE_FOLDER_NOT_FOUND : VE_FILE_NOT_FOUND;
	switch (code) {
		case kRequestDeleteFile:
			return ::unlinkat(parent.Get(), leaf.c_str(), 0) == 0 ? VE_OK : VE_FILE_CANNOT_DELETE;
		case kRequestDeleteFolder:
			// A flag of 1 deletes the folder with its content. Otherwise only an empty folder
			// goes, and any failure is reported as not empty.
			if (flag == 1)
				return RemoveTreeAt(parent.Get(), leaf) == 0 ? VE_OK : VE_FOLDER_CANNOT_DELETE;
			return ::unlinkat(parent.Get(), leaf.c_str(), AT_REMOVEDIR) == 0 ? VE_OK : VE_FOLDER_NOT_EMPTY;
		case kRequestRenameFolder:
		case kRequestRenameFile:
			// The new name must be a single step, so a rename cannot move the entry to another
			// folder.
			if (!IsStep(second))
				return VE_FOLDER_NOT_FOUND;
			// RENAME_NOREPLACE lets the kernel refuse a name already taken, with no gap between a
			// test and the rename.
			if (::renameat2(parent.Get(), leaf.c_str(), parent.Get(), second.c_str(), RENAME_NOREPLACE) != 0)
				return code == kRequestRenameFile ? VE_FILE_CANNOT_RENAME : VE_FOLDER_CANNOT_RENAME;
			return VE_OK;
		default: {
			// An empty destination means the special folder itself. Its descriptor is duplicated
			// because both holders close their own.
			StDescriptor destination(second.empty() ? ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0) : OpenFolderBeneath(folder.Get(), second, false));
			if (destination.Get() < 0)
				return VE_FOLDER_NOT_FOUND;
			if (code == kRequestMoveFolder) {
				if (KindAt(destination.Get(), leaf) == 'd' && RemoveTreeAt(destination.Get(), leaf) != 0)
					return VE_FOLDER_CANNOT_DELETE;
				return ::renameat2(parent.Get(), leaf.c_str(), destination.Get(), leaf.c_str(), RENAME_NOREPLACE) == 0 ? VE_OK : VE_FOLDER_CANNOT_MOVE;
			}
			// Only a flag of 1 lets the moved file replace one of the same name. The leaf is kept:
			// "a/x.txt" moved to "b" becomes "b/x.txt".
			unsigned options = flag == 1 ? 0 : RENAME_NOREPLACE;
			if (flag == 1 && KindAt(destination.Get(), leaf) == 'd')
				return VE_FOLDER_ALREADY_EXISTS;
			return ::renameat2(parent.Get(), leaf.c_str(), destination.Get(), leaf.c_str(), options) == 0 ? VE_OK : VE_FILE_CANNOT_MOVE;
		}
	}
}
