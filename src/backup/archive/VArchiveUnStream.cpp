/*
 * Reads an archive back: the catalogue becomes a list of entries, then the data records are
 * matched to that list by position and written below the destination folder. ReadCatalog leaves
 * the source at the first data record, which is where ExtractFiles has to start. Names are checked
 * and mapped while the catalogue is read, so the destination must be set by then. Entries that are
 * not wanted are still read through, because that is how the next record is reached.
 */
#include "backup/archive/VArchiveUnStream.h"

#include "backup/archive/ArchiveFormat.h"
#include "platform/base/StDescriptor.h"
#include "platform/base/VFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ulmo {

using namespace archive;

namespace {

// The steps of a safe name after its "./".
std::vector<std::string> NameSteps(const std::string& inName)
{
	std::vector<std::string> steps;
	size_t start = 2;
	// A trailing slash yields an empty last step: "./a/" gives "a" and "", which IsSafeEntryName
	// refuses.
	while (start <= inName.size()) {
		size_t slash = inName.find('/', start);
		if (slash == std::string::npos)
			slash = inName.size();
		steps.push_back(inName.substr(start, slash - start));
		start = slash + 1;
	}
	return steps;
}

// Opens (creating) the folders of the steps below the destination one at a time, never
// through a symbolic link, then the file itself for writing, emptied. The first ':' of the
// name has become '_' already.
VError OpenBelow(const std::string& inDestination, const std::vector<std::string>& inSteps, bool inCreateFile, StDescriptor& outFile)
{
	std::error_code ec;
	// A failure here shows in the open that follows.
	std::filesystem::create_directories(inDestination, ec);
	StDescriptor folder(::open(inDestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (folder.Get() < 0)
		return VE_FOLDER_NOT_FOUND;
	// The last step is the file's own name, so only the steps before it become folders.
	for (size_t i = 0; i + 1 < inSteps.size(); ++i) {
		const char* step = inSteps[i].c_str();
		if (::mkdirat(folder.Get(), step, 0777) != 0 && errno != EEXIST)
			return VE_FOLDER_CANNOT_CREATE;
		// Each step is opened relative to the descriptor of the folder before it, so a later
		// change to the path above does not move where the file lands. A step that already existed
		// as a link or a plain file fails here.
		int next = ::openat(folder.Get(), step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next < 0)
			return VE_UNEXPECTED_ARCHIVE_DATA;
		folder.Reset(next);
	}
	if (!inCreateFile)
		return VE_OK;
	int file = ::openat(folder.Get(), inSteps.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
	// With O_NOFOLLOW a link in the file's place gives ELOOP, which is reported as bad archive
	// data and not as a file that cannot be created.
	if (file < 0)
		return errno == ELOOP ? VE_UNEXPECTED_ARCHIVE_DATA : VE_FILE_CANNOT_CREATE;
	outFile.Reset(file);
	return VE_OK;
}

// The path below the destination a safe name leads to: its first ':' becomes '_'.
std::string MappedRelative(const std::string& inName)
{
	// For example, ./a:b/c:d leads to a_b/c:d.
	std::string relative = inName.substr(2);
	if (size_t colon = relative.find(':'); colon != std::string::npos)
		relative[colon] = '_';
	return relative;
}

bool WriteAll(int inFD, const uBYTE* inBytes, size_t inCount)
{
	while (inCount > 0) {
		// A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
		// interrupted call is tried again, and a result of zero counts as failure, which keeps the
		// loop from spinning.
		const ssize_t written = ::write(inFD, inBytes, inCount);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		inBytes += written;
		inCount -= size_t(written);
	}
	return true;
}

} // namespace

bool VArchiveUnStream::IsSafeEntryName(const std::string& inName)
{
	// The shortest name is "./" and one character. An embedded null is refused because the system
	// calls take C strings and would cut the name there.
	if (inName.size() < 3 || inName.compare(0, 2, "./") != 0 || inName.find('\0') != std::string::npos)
		return false;
	// This turns down .//a, ./a/../b and ./a/ alike.
	for (const std::string& step : NameSteps(inName))
		if (step.empty() || step == "." || step == "..")
			return false;
	return true;
}

void VArchiveUnStream::SetDestinationFolder(const VFolder& inFolder)
{
	SetDestinationPath(inFolder.GetPath());
}

bool VArchiveUnStream::Report(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal)
{
	if (fProgress)
		fProgress(inPhase, inDone, inTotal, &fCancelled);
	return !fCancelled;
}

VError VArchiveUnStream::Proceed()
{
	if (!fSource)
		return VE_STREAM_NO_SOURCE;
	VError err = fSource->OpenReading();
	if (err == VE_OK)
		err = ReadCatalog();
	if (err == VE_OK)
		err = ExtractFiles();
	// The source is closed even when opening or reading failed, and the error from closing counts
	// only if nothing failed before.
	VError closed = fSource->CloseReading();
	return err != VE_OK ? err : closed;
}

// The toolkit's string form, its length checked before anything is read.
VError VArchiveUnStream::ReadEntryText(VString& outText)
{
	sLONG length = 0;
	VError err = fSource->GetLong(length);
	if (err != VE_OK)
		return err;
	// The buffer is sized from this value, so the limit also bounds the memory one entry's text
	// can take.
	if (length < 0 || length > kMaxEntryTextUnits)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	std::vector<uWORD> units(static_cast<size_t>(length));
	if (length > 0 && (err = fSource->GetWords(units.data(), VSize(length))) != VE_OK)
		return err;
	outText.Clear();
	outText.AppendUniChars(reinterpret_cast<const UniChar*>(units.data()), length);
	return VE_OK;
}

VError VArchiveUnStream::ReadCatalog()
{
	fEntries.clear();
	fTotal = 0;
	sLONG tag = 0;
	if (fSource->GetLong(tag) != VE_OK || uint32_t(tag) != kArchiveTag) {
		// A source that does not start with the archive tag gives an empty list and VE_OK.
		fSource->ResetLastError();
		return VE_OK;
	}
	uBYTE version = 0;
	sLONG8 count = 0;
	fSource->GetByte(version);
	fSource->GetLong8(count);
	VError err = fSource->GetLong(tag);
	if (err != VE_OK)
		return err;
	if (uint32_t(tag) != kListTag)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	const std::string destination = fDestination.GetNativePath();
	// The count is read, not trusted: entries are read one at a time until it or an error.
	for (uLONG8 i = 0; i < uLONG8(count); ++i) {
		if ((err = fSource->GetLong(tag)) != VE_OK)
			return err;
		if (uint32_t(tag) != kFileTag)
			return VE_UNEXPECTED_ARCHIVE_DATA;
		VString text;
		if ((err = ReadEntryText(text)) != VE_OK)
			return err;
		sLONG8 dataSize = 0;
		sLONG8 secondSize = 0;
		sLONG reserved1 = 0;
		sLONG reserved2 = 0;
		fSource->GetLong8(dataSize);
		fSource->GetLong8(secondSize);
		fSource->GetLong(reserved1);
		if ((err = fSource->GetLong(reserved2)) != VE_OK)
			return err;
		// Negative sizes add nothing: -5 and 10 raise the total by 10.
		fTotal += uLONG8(std::max<sLONG8>(dataSize, 0)) + uLONG8(std::max<sLONG8>(secondSize, 0));
		const std::string entry = text.ToUTF8();
		const size_t split = entry.find("::");
		// The text "./docs/a.txt::" gives the name ./docs/a.txt and empty attributes. Without the
		// separator split is npos, and substr takes the whole text as the name.
		const std::string name = entry.substr(0, split);
		const std::string attributes = split == std::string::npos ? std::string() : entry.substr(split + 2);
		VRefPtr<VFile> file;
		// An entry with an unsafe name, or read with no destination set, gets no file but keeps
		// its place in the list, so the data records still line up. ExtractEntry refuses it if it
		// is marked for extraction.
		if (!destination.empty() && IsSafeEntryName(name)) {
			const std::string relative = MappedRelative(name);
			std::string folder = destination;
			if (folder.back() != '/')
				folder += '/';
			file = VRefPtr<VFile>(new VFile(VString((folder + relative).c_str())), false);
		}
		fEntries.push_back(VRefPtr<VArchiveCatalog>(new VArchiveCatalog(file.Get(), dataSize, secondSize, VString(name.c_str()), VString(attributes.c_str()), reserved1, reserved2), false));
	}
	return VE_OK;
}

VError VArchiveUnStream::ExtractFileData(VArchiveCatalog& inEntry, int inFD, sLONG8 inLength, uBYTE* inBuffer, VSize inBufferSize, uLONG8& ioDone)
{
	VError err = VE_OK;
	sLONG8 remaining = inLength;
	while (remaining > 0 && err == VE_OK) {
		const VSize asked = VSize(std::min<sLONG8>(remaining, sLONG8(inBufferSize)));
		err = fSource->GetData(inBuffer, asked);
		if (err != VE_OK)
			break;
		// Bytes that are not to be written are read and counted all the same, which moves the
		// source on to the next record.
		if (inEntry.GetExtract() && inFD >= 0 && !WriteAll(inFD, inBuffer, asked))
			err = VE_FILE_CANNOT_WRITE;
		remaining -= sLONG8(asked);
		ioDone += asked;
		if (!Report(2, ioDone, fTotal))
			err = VE_USER_ABORT;
	}
	return err;
}

VError VArchiveUnStream::ExtractEntry(VArchiveCatalog& inEntry, uBYTE* inBuffer, uLONG8& ioDone)
{
	sLONG tag = 0;
	VError err = fSource->GetLong(tag);
	if (err != VE_OK)
		return err;
	if (uint32_t(tag) != kDataTag)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	const bool extract = inEntry.GetExtract();
	StDescriptor file;
	if (extract) {
		// A name that does not stay below the destination is refused, nothing of it written.
		if (!inEntry.GetFile())
			return VE_UNEXPECTED_ARCHIVE_DATA;
		// The mapping is the one ReadCatalog used, so the file opened is the one the entry holds:
		// ./a:b/c gives the steps a_b and c.
		const std::vector<std::string> steps = NameSteps("./" + MappedRelative(inEntry.GetName().ToUTF8()));
		const bool shortcut = inEntry.GetLinkKind() == eArchiveLinkShortcut;
		err = OpenBelow(fDestination.GetNativePath(), steps, true, file);
		if (err == VE_OK && shortcut) {
			// A shortcut becomes a link file naming its target, never a link of the file
			// system that a later entry could write through.
			VFilePath target;
			inEntry.GetShortcutTarget(target);
			const std::string text = "[Desktop Entry]\nType=Link\nURL=file://" + target.GetNativePath() + "\n";
			if (!WriteAll(file.Get(), reinterpret_cast<const uBYTE*>(text.data()), text.size()))
				err = VE_FILE_CANNOT_WRITE;
			// The link text is the whole file. With the flag off, the entry's own bytes are read
			// past and not appended to it.
			inEntry.SetExtract(false);
		}
		if (err != VE_OK)
			return err;
	}
	sLONG8 length = 0;
	if ((err = fSource->GetLong8(length)) != VE_OK)
		return err;
	const sLONG8 available = fSource->GetAvailableBytes();
	// A negative available count skips the comparison. Otherwise a length beyond what is left is
	// refused before any data is read.
	if (length < 0 || (available >= 0 && length > available))
		err = VE_UNEXPECTED_ARCHIVE_DATA;
	if (err == VE_OK)
		err = ExtractFileData(inEntry, file.Get(), length, inBuffer, kFileBufferSize, ioDone);
	if (err == VE_OK && (err = fSource->GetLong(tag)) == VE_OK && uint32_t(tag) != kSecondTag)
		err = VE_UNEXPECTED_ARCHIVE_DATA;
	// VArchiveStream writes 0 as this second length. Bytes found here are read past without a file
	// to put them in.
	if (err == VE_OK && (err = fSource->GetLong8(length)) == VE_OK) {
		if (length < 0 || (fSource->GetAvailableBytes() >= 0 && length > fSource->GetAvailableBytes()))
			err = VE_UNEXPECTED_ARCHIVE_DATA;
		else if (length > 0) {
			inEntry.SetExtract(false);
			err = ExtractFileData(inEntry, -1, length, inBuffer, kFileBufferSize, ioDone);
		}
	}
	// The flag was turned off above only to skip bytes, so the caller's choice is put back.
	inEntry.SetExtract(extract);
	return err;
}

VError VArchiveUnStream::ExtractFiles()
{
	fCancelled = false;
	Report(0, 0, fTotal);
	auto buffer = std::make_unique<uBYTE[]>(kFileBufferSize);
	uLONG8 done = 0;
	VError err = VE_OK;
	// The first error ends the run, because the next record can only be found by reading this one
	// to its end.
	for (const VRefPtr<VArchiveCatalog>& entry : fEntries) {
		err = ExtractEntry(*entry, buffer.get(), done);
		if (err != VE_OK)
			break;
	}
	Report(3, done, fTotal);
	return err;
}

} // namespace ulmo
