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
#include <filesystem>

namespace ulmo {

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string inPath)
{
	if (!inPath.empty() && inPath.back() != '/')
		inPath += '/';
	return inPath;
}

IRestoreWatcher* sShownRestoreDialog = nullptr;

// The extraction's progress to the restore dialog shown, whose stop cancels it.
void ReportToRestoreDialog(sLONG, uLONG8 inDone, uLONG8 inTotal, bool* ioCancel)
{
	IRestoreWatcher* watcher = sShownRestoreDialog;
	if (!watcher)
		return;
	watcher->SetRestoreProgress(inTotal > 0 ? sLONG(std::min<uLONG8>(inDone, inTotal) * 100 / inTotal) : 0);
	VTask::Yield(); // the dialog's periodic call runs meanwhile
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
		reader.SetProgressCallback(&ReportToRestoreDialog);
	VError err = reader.ReadCatalog();
	if (err == VE_OK)
		err = reader.ExtractFiles();
	if (err != VE_OK)
		return err;
	for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
		// The reader took only names of the form "./a/b" (no "..", no full path).
		std::string name = entry->GetName().ToUTF8();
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
	if (err == VE_OK)
		GetRestoreInfo().SetTime(VTime::Now());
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
	fs::path folder = archive.parent_path() / (archive.stem().string() + ".integrate");
	std::vector<std::pair<std::string, std::string>> paths;
	VError err = ExtractAll(archive.string(), folder.string(), paths);
	if (err == VE_OK && paths.size() != 1)
		err = VE_FILE_NOT_FOUND; // a log backup holds its journal alone
	if (err == VE_OK)
		outJournal = VString(paths.front().first.c_str());
	return err;
}

VError IntegrateJournals(const VString& inStructurePath, const VString& inDataPath, const std::vector<VString>& inJournals, uLONG8* outCount)
{
	*outCount = 0;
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
		for (char& c : extension)
			c = char(std::toupper(static_cast<unsigned char>(c)));
		if (extension == ".QZBL" && (err = ExtractLogBackup(given, journal)) != VE_OK)
			break;
		uLONG8 count = 0;
		err = base->IntegrateJournal(journal.ToUTF8(), 0, &count);
		*outCount += count;
		if (err != VE_OK)
			break;
	}
	base->Close();
	return err;
}

} // namespace ulmo
