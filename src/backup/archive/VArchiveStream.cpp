/*
 * Collects files, open descriptors and folders, then writes them to the output stream as one
 * catalogue followed by the data records. The adding methods only fill lists, and a shared set of
 * native paths keeps a file from being listed twice. Proceed first turns the folders into files,
 * because the entry count goes out ahead of the catalogue, then runs through the open files and
 * the plain files twice in the same order. Data records carry no name, so that order is what ties
 * them to their catalogue entries. The progress callback can raise the cancel flag, which the walk
 * and the data loops test.
 */
#include "backup/archive/VArchiveStream.h"

#include "backup/archive/ArchiveFormat.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONWriter.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace ulmo {

using namespace archive;

namespace {

namespace fs = std::filesystem;

std::string PathKey(const VFilePath& inPath)
{
	return inPath.GetNativePath();
}

} // namespace

// The callback gets a pointer to fCancelled and stops the work by setting it. The flag then stays
// set until the next Proceed clears it.
bool VArchiveStream::Report(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal)
{
	if (fProgress)
		fProgress(inPhase, inDone, inTotal, &fCancelled);
	return !fCancelled;
}

VError VArchiveStream::RecordFile(VFile* inFile, const VString& inAttributes, const VFilePath& inBase)
{
	if (!inFile || !inFile->Exists())
		return VE_FILE_NOT_FOUND;
	// A repeated file is no error: the first addition wins, with its attributes and base. This
	// lets a folder walk meet files that were already added one by one.
	if (IsFileAdded(inFile))
		return VE_OK;
	// The entry name is made relative to the base later, so a file outside it, or added with no
	// base set, is refused here.
	if (inBase.IsEmpty() || !inFile->GetPath().IsChildOf(inBase))
		return VE_INDEX_OUT_OF_RANGE;
	Append(fFiles, inFile, nullptr, inAttributes, inBase);
	return VE_OK;
}

void VArchiveStream::Append(std::vector<Item>& ioList, VFile* inFile, VFileDesc* inDesc, const VString& inAttributes, const VFilePath& inBase)
{
	// One set serves both lists, so a file added through a descriptor is not added again by its
	// path.
	fRecorded.insert(PathKey(inFile->GetPath()));
	Item item;
	item.fFile = VRefPtr<VFile>(inFile);
	item.fDesc = inDesc;
	item.fAttributes = inAttributes;
	item.fBase = inBase;
	ioList.push_back(std::move(item));
}

VError VArchiveStream::AddFile(const VFilePath& inPath)
{
	VRefPtr<VFile> file(new VFile(inPath), false);
	return RecordFile(file.Get(), VString(), fBasePath);
}

VError VArchiveStream::AddFile(VFile* inFile, const VString& inAttributes)
{
	return RecordFile(inFile, inAttributes, fBasePath);
}

VError VArchiveStream::AddFile(VFile* inFile, bool inPreserveParent)
{
	return RecordFile(inFile, inPreserveParent ? VString(kPreserveParent) : VString(), fBasePath);
}

VError VArchiveStream::AddOpenFile(VFileDesc* inDesc, const VString& inAttributes)
{
	if (!inDesc || !inDesc->GetParentVFile())
		return VE_INVALID_PARAMETER;
	VFile* file = inDesc->GetParentVFile();
	if (!IsFileAdded(file))
		Append(fOpenFiles, file, inDesc, inAttributes, fBasePath);
	return VE_OK;
}

VError VArchiveStream::AddFolder(const VFilePath& inPath)
{
	VRefPtr<VFolder> folder(new VFolder(inPath), false);
	return AddFolder(*folder);
}

VError VArchiveStream::AddFolder(const VFolder& inFolder)
{
	if (!inFolder.Exists())
		return VE_STREAM_CANNOT_FIND_SOURCE;
	// Only the path and the current base are kept. The files are listed in Proceed, so those
	// created before then are included, and a later SetBasePath does not change this item.
	Item item;
	item.fFolder = inFolder.GetPath();
	item.fBase = fBasePath;
	fFolders.push_back(std::move(item));
	return VE_OK;
}

VError VArchiveStream::AddFolder(const VFolder& inFolder, const VString& inAttributes)
{
	if (!inFolder.Exists())
		return VE_STREAM_CANNOT_FIND_SOURCE;
	// A base chosen here stays for later additions. With none set, adding /data/docs makes it
	// /data, and a file x in that folder is named ./docs/x.
	if (fBasePath.IsEmpty())
		inFolder.GetPath().GetParent(fBasePath);
	Item item;
	item.fFolder = inFolder.GetPath();
	item.fAttributes = inAttributes;
	item.fBase = fBasePath;
	fFolders.push_back(std::move(item));
	return VE_OK;
}

bool VArchiveStream::IsFileAdded(const VFile* inFile) const
{
	// Null answers true, so a caller that adds whatever is not yet added leaves it alone.
	return !inFile || fRecorded.count(PathKey(inFile->GetPath())) > 0;
}

void VArchiveStream::AddSymLink(const VString& inKey, const VString& inTarget)
{
	// WriteCatalogEntry looks links up by a key that starts with "./", so inKey needs that form to
	// be found.
	fLinks[inKey.ToUTF8()] = inTarget;
}

// Files directly in the folder first, then each subfolder the same way, in name order so
// that two runs over the same tree write the same archive. Links to folders are not followed.
VError VArchiveStream::WalkFolder(const Item& inFolder)
{
	std::vector<fs::path> files;
	std::vector<fs::path> folders;
	std::error_code ec;
	for (fs::directory_iterator it(inFolder.fFolder.GetNativePath(), ec), end; !ec && it != end; it.increment(ec)) {
		// Kind errors are kept apart from ec: an entry whose kind cannot be read is left out,
		// while an error in ec ends the listing and fails the walk.
		std::error_code kindError;
		if (it->is_directory(kindError) && !it->is_symlink(kindError))
			folders.push_back(it->path());
		else if (it->is_regular_file(kindError))
			files.push_back(it->path());
	}
	if (ec)
		return VE_FOLDER_CANNOT_LIST;
	std::sort(files.begin(), files.end());
	std::sort(folders.begin(), folders.end());
	for (const fs::path& path : files) {
		VRefPtr<VFile> file(new VFile(VString(path.string().c_str())), false);
		VError err = RecordFile(file.Get(), inFolder.fAttributes, inFolder.fBase);
		if (err != VE_OK)
			return err;
		if (fCancelled)
			return VE_USER_ABORT;
	}
	for (const fs::path& path : folders) {
		// The copy keeps the attributes and base of the folder that was added, so names in
		// subfolders stay relative to the same base.
		Item sub = inFolder;
		sub.fFolder.FromFullPath(VString((path.string() + "/").c_str()));
		VError err = WalkFolder(sub);
		if (err != VE_OK)
			return err;
	}
	return VE_OK;
}

VError VArchiveStream::WriteCatalogEntry(const VFile& inFile, const VFilePath& inBase, const VString& inAttributes, sLONG8& ioTotal)
{
	VString attributes = inAttributes;
	std::string name;
	if (attributes.EqualToStringRaw(VString(kPreserveParent))) {
		VFilePath parent;
		VString folder;
		VString file;
		inFile.GetPath().GetParent(parent);
		parent.GetName(folder);
		inFile.GetName(file);
		std::string folderName = folder.ToUTF8();
		if (size_t colon = folderName.find(':'); colon != std::string::npos)
			folderName[colon] = '_';
		name = "./" + folderName + "/" + file.ToUTF8();
		// The marker is not written to the archive. Emptying it also lets the link lookup below
		// run for this entry.
		attributes.Clear();
	} else {
		VString relative;
		if (!inFile.GetPath().GetRelativePath(inBase, relative, FPS_POSIX) || relative.IsEmpty())
			return VE_INDEX_OUT_OF_RANGE;
		name = "./" + relative.ToUTF8();
	}
	if (attributes.IsEmpty()) {
		// A link of the bundle, by its path after the first ".app" and the separator after it.
		const std::string path = inFile.GetPath().GetNativePath();
		const size_t app = path.find(".app");
		// Five characters cover ".app" and its separator: in /a/X.app/Contents/l the match is at
		// 4, so the key is "./" and the text from offset 9, ./Contents/l. The bound keeps substr
		// from throwing when the path ends at ".app".
		if (app != std::string::npos && app + 5 <= path.size()) {
			auto link = fLinks.find("./" + path.substr(app + 5));
			if (link != fLinks.end()) {
				VString quoted;
				VJSONWriter::QuoteString(link->second, quoted);
				attributes = VString("{\"symLink\":");
				attributes.AppendString(quoted);
				attributes.AppendCString("}");
			}
		}
	}
	sLONG8 size = 0;
	(void)inFile.GetSize(&size);
	VString text(name.c_str());
	text.AppendCString("::");
	text.AppendString(attributes);
	fOutput->PutLong(sLONG(kFileTag));
	VError err = text.WriteToStream(fOutput);
	fOutput->PutLong8(size);
	fOutput->PutLong8(0);
	fOutput->PutLong(0);
	fOutput->PutLong(0);
	// This size feeds the progress total. WriteFileData takes the length again, and extraction
	// goes by that one.
	ioTotal += size;
	return err != VE_OK ? err : fOutput->GetLastError();
}

VError VArchiveStream::WriteFileData(VFileDesc& inDesc, uBYTE* inBuffer, VSize inBufferSize, uLONG8& ioDone, uLONG8 inTotal)
{
	const sLONG8 size = inDesc.GetSize();
	VError err = fOutput->PutLong8(size);
	sLONG8 written = 0;
	while (err == VE_OK && written < size) {
		const VSize asked = VSize(std::min<sLONG8>(size - written, sLONG8(inBufferSize)));
		VSize got = 0;
		err = inDesc.GetDataAtPos(inBuffer, asked, written, &got);
		// With 10 bytes asked and 6 got, offsets 6 to 9 of the buffer are zeroed and all 10 are
		// written.
		if (err == VE_STREAM_EOF || (err == VE_OK && got < asked)) {
			// The file shrank since its size was taken: the promised length is kept with zeros.
			std::fill(inBuffer + got, inBuffer + asked, uBYTE(0));
			err = VE_OK;
		}
		if (err != VE_OK)
			break;
		err = fOutput->PutData(inBuffer, asked);
		written += sLONG8(asked);
		ioDone += asked;
		if (!Report(2, ioDone, inTotal))
			err = VE_USER_ABORT;
	}
	return err;
}

VError VArchiveStream::WriteData(VFileDesc* inDesc, uBYTE* inBuffer, uLONG8& ioDone, uLONG8 inTotal)
{
	StErrorContextInstaller errors(false);
	fOutput->PutLong(sLONG(kDataTag));
	VError err = fOutput->GetLastError();
	// A null descriptor stands for a file that could not be opened. It still gets an empty record,
	// since leaving it out would match every later record to the wrong entry.
	if (err == VE_OK)
		err = inDesc ? WriteFileData(*inDesc, inBuffer, kFileBufferSize, ioDone, inTotal) : fOutput->PutLong8(0);
	fOutput->PutLong(sLONG(kSecondTag));
	fOutput->PutLong8(0);
	return err != VE_OK ? err : fOutput->GetLastError();
}

VError VArchiveStream::Proceed()
{
	fCancelled = false;
	Report(1, 0, 0);
	VError err = VE_OK;
	// The walk has to end before anything is written: the count in the header includes the files
	// it finds.
	for (const Item& folder : fFolders) {
		err = WalkFolder(folder);
		if (err != VE_OK || fCancelled)
			break;
	}
	if (fOutput && err == VE_OK && !fCancelled) {
		err = fOutput->OpenWriting();
		if (err == VE_OK) {
			fOutput->PutLong(sLONG(kArchiveTag));
			fOutput->PutByte(kArchiveVersion);
			fOutput->PutLong8(sLONG8(fOpenFiles.size() + fFiles.size()));
			fOutput->PutLong(sLONG(kListTag));
			sLONG8 total = 0;
			// The data loops below must keep this order, open files first.
			for (const std::vector<Item>* list : { &fOpenFiles, &fFiles }) {
				for (const Item& item : *list) {
					if (err == VE_OK)
						err = WriteCatalogEntry(*item.fFile, item.fBase, item.fAttributes, total);
					Report(2, 0, 0);
				}
			}
			Report(3, 0, 0);
			Report(0, 0, uLONG8(total));
			auto buffer = std::make_unique<uBYTE[]>(kFileBufferSize);
			uLONG8 done = 0;
			for (const Item& item : fOpenFiles) {
				if (err != VE_OK || fCancelled)
					break;
				err = item.fDesc->SetPos(0);
				if (err == VE_OK)
					err = WriteData(item.fDesc, buffer.get(), done, uLONG8(total));
			}
			for (const Item& item : fFiles) {
				if (err != VE_OK || fCancelled)
					break;
				VFileDesc* desc = nullptr;
				std::unique_ptr<VFileDesc> owned;
				{
					StErrorContextInstaller quiet(false);
					if (item.fFile->Open(FA_READ, &desc) == VE_OK)
						owned.reset(desc);
				}
				err = WriteData(owned.get(), buffer.get(), done, uLONG8(total));
			}
			// Once opened, the output is closed even after an error or a cancel, and an earlier
			// error is kept over the one from closing.
			VError closed = fOutput->CloseWriting(true);
			if (err == VE_OK)
				err = closed;
		}
	}
	Report(3, 0, 0);
	if (fCancelled)
		return VE_USER_ABORT;
	return err;
}

} // namespace ulmo
