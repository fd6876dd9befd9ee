/*
 * Extracts backup archives, replays journals into a data file and swaps an archived data file for
 * the one in place. Each extraction gives the reader its archive and destination first, then reads
 * the catalog, then extracts, because the entries are known only from the catalog. RestoreArchive
 * alone reports to the shown watcher, through a pointer shared by the whole file, and stamps
 * GetRestoreInfo when it succeeds. ReplaceFilesFromArchive builds on ExtractDataFilesFromArchive,
 * and IntegrateJournals on ExtractLogBackup and IntegrateLogFile.
 */
#include "backup/run/VRestoreRun.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VRestoreInfo.h"
#include "platform/base/VTime.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFile.h"
#include "platform/base/VTask.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

// An empty path stays empty, since a lone slash would name the root folder.
std::string WithSlash(std::string inPath)
{
	if (!inPath.empty() && inPath.back() != '/')
		inPath += '/';
	return inPath;
}

// Not owned: it has to be set to null or to another watcher before this one is destroyed, as the
// progress callback calls through it.
IRestoreWatcher* sShownRestoreDialog = nullptr;

// The extraction's progress to the restore dialog shown, whose stop cancels it.
void ReportRestoreProgress(sLONG, uLONG8 inDone, uLONG8 inTotal, bool* ioCancel)
{
	IRestoreWatcher* watcher = sShownRestoreDialog;
	if (!watcher)
		return;
	// 300 done of 1200 gives 25. A count past the total is held at 100, and a total of 0 gives 0
	// instead of a division by zero.
	watcher->SetRestoreProgress(inTotal > 0 ? sLONG(std::min<uLONG8>(inDone, inTotal) * 100 / inTotal) : 0);
	VTask::Yield(); // the dialog's periodic call runs meanwhile
	// The dialog can close during the yield, so the pointer is compared with the one now shown
	// before it is used again.
	if (watcher == sShownRestoreDialog && watcher->IsRestoreStopped())
		*ioCancel = true;
}

// Extracts every entry; outPaths: each entry's path in the folder with its attribute text.
// inWatched: the restore dialog shown follows it.
VError ExtractAll(const std::string& inArchive, const std::string& inFolder, std::vector<std::pair<std::string, std::string>>& outPaths, bool inWatched = false)
{
	std::error_code ec;
	fs::create_directories(inFolder, ec);
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(VString(inArchive.c_str())), false);
	reader.SetArchiveFile(archive.Get());
	reader.SetDestinationPath(VFilePath(VString(WithSlash(inFolder).c_str())));
	if (inWatched)
		reader.SetProgressCallback(&ReportRestoreProgress);
	VError err = reader.ReadCatalog();
	if (err == VE_OK)
		err = reader.ExtractFiles();
	// Paths are listed only after a complete extraction, so a failed one hands none to the
	// callers.
	if (err != VE_OK)
		return err;
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
		// The reader took only names of the form "./a/b" (no "..", no full path).
		std::string name = entry->GetName().ToUTF8();
		// With the folder "/r", the entry "./a/b" becomes "/r/a/b".
		outPaths.emplace_back(WithSlash(inFolder) + (name.rfind("./", 0) == 0 ? name.substr(2) : name), entry->GetAttributes().ToUTF8());
	}
	return VE_OK;
}

} // namespace

void SetShownRestoreDialog(IRestoreWatcher* inWatcher) { sShownRestoreDialog = inWatcher; }
IRestoreWatcher* GetShownRestoreDialog() { return sShownRestoreDialog; }

VError RestoreArchive(const VString& inArchivePath, const VString& inDestination, VString& outStructure, VString& outData)
{
	outStructure.Clear();
	outData.Clear();
	std::vector<std::pair<std::string, std::string>> paths;
	VError err = ExtractAll(inArchivePath.ToUTF8(), inDestination.ToUTF8(), paths, true);
	// A failed or cancelled extraction keeps the time of the earlier restore.
	if (err == VE_OK)
		GetRestoreInfo().SetTime(VTime::Now());
	// When several entries carry the same mark, the last one wins. After an error the list is
	// empty and both outputs stay empty.
	for (const auto& [path, attributes] : paths) {
		if (attributes == "StructFile")
			outStructure = VString(path.c_str());
		else if (attributes == "DataFile")
			outData = VString(path.c_str());
	}
	return err;
}

VError ExtractLogBackup(const VString& inArchivePath, VString& outJournal)
{
	outJournal.Clear();
	fs::path archive(inArchivePath.ToUTF8());
	// "/b/Log.QZBL" is extracted into "/b/Log.integrate".
	fs::path folder = archive.parent_path() / (archive.stem().string() + ".integrate");
	std::vector<std::pair<std::string, std::string>> paths;
	VError err = ExtractAll(archive.string(), folder.string(), paths);
	// This test also guards front() below, which needs a non-empty list. By now the files are
	// extracted, and they stay there when the count is refused.
	if (err == VE_OK && paths.size() != 1)
		err = VE_FILE_NOT_FOUND; // a log backup holds its journal alone
	if (err == VE_OK)
		outJournal = VString(paths.front().first.c_str());
	return err;
}

VError IntegrateLogFile(const VString& inJournalPath, CDBQzDatabase& ioBase, uLONG8 inUpTo, uLONG8* outCount)
{
	*outCount = 0;
	return ioBase.IntegrateJournal(inJournalPath.ToUTF8(), inUpTo, outCount);
}

VError IntegrateJournals(const VString& inStructurePath, const VString& inDataPath, const std::vector<VString>& inJournals, uLONG8* outCount, uLONG8 inUpTo)
{
	*outCount = 0;
	// Declared before the database reference, so that it is released after it.
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	CDBQzDatabase* raw = nullptr;
	VError err = manager->OpenDatabase(inStructurePath.ToUTF8(), inDataPath.ToUTF8(), &raw);
	if (err != VE_OK || !raw)
		return err != VE_OK ? err : VE_FILE_NOT_FOUND;
	VRefPtr<CDBQzDatabase> base;
	base.Adopt(raw);
	for (const VString& given : inJournals) {
		VString journal = given;
		std::string extension = fs::path(given.ToUTF8()).extension().string();
		// Makes ".qzbl" match too. The cast matters: toupper is undefined for a negative char.
		for (char& c : extension)
			c = char(std::toupper(static_cast<unsigned char>(c)));
		if (extension == ".QZBL" && (err = ExtractLogBackup(given, journal)) != VE_OK)
			break;
		// IntegrateLogFile resets the counter it is given, so each journal gets its own and the
		// total is summed here; passing outCount would lose the earlier journals' share.
		uLONG8 count = 0;
		err = IntegrateLogFile(journal, *base, inUpTo, &count);
		*outCount += count;
		if (err != VE_OK)
			break;
	}
	// The loop leaves by break, not return, so that the database is closed after a failed journal
	// too.
	base->Close();
	return err;
}

VString MakeTimestampSuffix(std::time_t inWhen)
{
	std::tm local{};
	localtime_r(&inWhen, &local);
	char text[64];
	// tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as 2024-01.
	std::snprintf(text, sizeof(text), " %d-%02d-%02d %02dh%02dm%02d.", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
	return VString(text);
}

VError ExtractDataFilesFromArchive(const VString& inArchivePath, const VString& inFolder, std::vector<VString>& outFiles)
{
	outFiles.clear();
	std::error_code ec;
	if (inArchivePath.IsEmpty() || inFolder.IsEmpty() || !fs::is_regular_file(inArchivePath.ToUTF8(), ec))
		return VE_OK;
	fs::create_directories(inFolder.ToUTF8(), ec);
	VArchiveUnStreamWrapper reader;
	VRefPtr<VFile> archive(new VFile(inArchivePath), false);
	reader.SetArchiveFile(archive.Get());
	reader.SetDestinationPath(VFilePath(VString(WithSlash(inFolder.ToUTF8()).c_str())));
	VError err = reader.ReadCatalog();
	if (err != VE_OK)
		return err;
	// The data file's path is needed to recognise its companions, which may stand before it in the
	// catalog; hence one pass to find it and a second to choose.
	std::vector<std::string> companions;
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries())
		if (entry->GetAttributes() == VString("DataFile") && entry->GetFile()) {
			const fs::path data(entry->GetFile()->GetPath().GetPath().ToUTF8());
			// "/t/Base.QzData" gives "/t/Base.QzIndx" and so on. Only the first data file entry
			// that has a file counts.
			for (const char* extension : { ".QzIndx", ".QzSyncData", ".QzSyncHeader" })
				companions.push_back(fs::path(data).replace_extension(extension).string());
			companions.push_back(data.string());
			break;
		}
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
		const std::string file = entry->GetFile() ? entry->GetFile()->GetPath().GetPath().ToUTF8() : std::string();
		const bool wanted = !file.empty() && (entry->GetAttributes() == VString("ED") || std::find(companions.begin(), companions.end(), file) != companions.end());
		// Set on every entry, wanted or not, so that the choice is complete before ExtractFiles.
		// The output list is filled before anything is written: after an error it can name files
		// that do not exist.
		entry->SetExtract(wanted);
		if (wanted)
			outFiles.emplace_back(file.c_str());
	}
	return reader.ExtractFiles();
}

VError ReplaceFilesFromArchive(const VString& inArchivePath, const VString& inDestination, const VString& inTemporary, bool inRename, const VString& inSuffix)
{
	std::error_code ec;
	const fs::path temporary(inTemporary.ToUTF8());
	const fs::path destination(inDestination.ToUTF8());
	// Leftovers would be harmful: the folder loop below takes every directory found here for
	// external data and moves its namesake away.
	if (fs::exists(temporary, ec))
		fs::remove_all(temporary, ec);
	std::vector<VString> files;
	VError err = ExtractDataFilesFromArchive(inArchivePath, inTemporary, files);
	// A folder's extension is appended with its own point, so the suffix must lose its last one:
	// "Base.Ext" becomes "Base 2024-01-05 10h20m30.Ext".
	std::string shortSuffix = inSuffix.ToUTF8();
	if (!shortSuffix.empty() && shortSuffix.back() == '.')
		shortSuffix.pop_back();
	// The folders of the external data first: the one in place keeps its name with the suffix.
	if (err == VE_OK && fs::is_directory(temporary, ec)) {
		for (const fs::directory_entry& entry : fs::directory_iterator(temporary, ec)) {
			if (!entry.is_directory())
				continue;
			// The folder in place goes as a whole. The file loop then finds no namesakes in it and
			// creates it anew for the extracted files.
			const fs::path there = destination / entry.path().filename();
			if (!fs::is_directory(there, ec))
				continue;
			if (inRename)
				fs::rename(there, destination / (there.stem().string() + shortSuffix + there.extension().string()), ec);
			else
				fs::remove_all(there, ec);
			if (ec) {
				err = VE_FILE_CANNOT_RENAME;
				break;
			}
		}
	}
	for (const VString& file : files) {
		if (err != VE_OK)
			break;
		// Keeps the subfolders: "/t/Ext/1.bin" under the temporary folder "/t" goes to "Ext/1.bin"
		// in the destination.
		const fs::path relative = fs::path(file.ToUTF8()).lexically_relative(temporary);
		const fs::path there = destination / relative;
		if (!fs::exists(there, ec)) {
			fs::create_directories(there.parent_path(), ec);
		} else {
			// The suffix already ends with the point, so the extension's own is cut: "Base.QzData"
			// becomes "Base 2024-01-05 10h20m30.QzData".
			if (inRename)
				fs::rename(there, there.parent_path() / (there.stem().string() + inSuffix.ToUTF8() + there.extension().string().substr(there.has_extension() ? 1 : 0)), ec);
			else
				fs::remove(there, ec);
			if (ec) {
				err = VE_FILE_CANNOT_RENAME;
				break;
			}
		}
		if (fs::exists(file.ToUTF8(), ec)) {
			// A rename cannot cross file systems, so the temporary folder has to be on the
			// destination's; otherwise this ends with the rename error.
			fs::rename(file.ToUTF8(), there, ec);
			if (ec)
				err = VE_FILE_CANNOT_RENAME;
		}
	}
	// Runs after an error too, so extracted files that were not yet moved are deleted with the
	// folder.
	if (fs::exists(temporary, ec))
		fs::remove_all(temporary, ec);
	return err;
}

} // namespace ulmo
