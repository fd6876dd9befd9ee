/*
 * Keeps the state of the restore page: the archives, the current row and what is shown for it.
 * fArchivePaths and fBackupList run in step, and fSelected is a 1-based row into both, with 0 for
 * none. Opening the page fills the list and then shows the row and its folder; a list click or a
 * browsed archive repeats the last two steps. The restore itself does not run here, only its
 * start, progress and stop request are recorded.
 */
#include "database/maintenance/centre/MSC_Restore.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VBackupModule.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTime.h"

#include <ctime>
#include <filesystem>
#include <utility>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// Makes both paths absolute and resolves links and dots, so /db/x/../a and /db/a count as one
// file. weakly_canonical also accepts a path whose end does not exist, as with a backup of a file
// since moved.
bool SamePath(const std::string& inA, const std::string& inB)
{
	std::error_code ec;
	const fs::path a = fs::weakly_canonical(fs::absolute(inA, ec), ec);
	const fs::path b = fs::weakly_canonical(fs::absolute(inB, ec), ec);
	return a == b;
}

VString FileNameOf(const VString& inPath)
{
	VString name;
	VFilePath(inPath).GetFileName(name, true);
	return name;
}

// The file's date and time by the system's conventions, one space between.
VString DateAndTimeOf(const VFile& inFile)
{
	VTime modified;
	VTime created;
	if (inFile.GetTimeAttributes(&modified, &created) != VE_OK)
		return VString();
	// The text is made from the creation time, not from the modification time fetched with it.
	const std::time_t seconds = std::time_t(created.GetMillisecondsSince1970() / 1000);
	std::tm local{};
	localtime_r(&seconds, &local);
	char date[64];
	char time[64];
	std::strftime(date, sizeof(date), "%x", &local);
	std::strftime(time, sizeof(time), "%X", &local);
	VString text;
	text.FromUTF8(std::string(date) + " " + time);
	return text;
}

} // namespace

MSC_Restore::MSC_Restore(std::string inStructurePath, std::string inDataPath)
	: fStructurePath(std::move(inStructurePath))
	, fDataPath(std::move(inDataPath))
{}

void MSC_Restore::OnDialogOpened()
{
	// Comes first because it sets the row that the other two methods read.
	FillBackupList();
	ShowSelectedBackup();
	ShowDestinationFolder();
}

bool MSC_Restore::OnObjectCommand(const VString& inObjectName)
{
	if (inObjectName == VString("BAK_X_Backup_list_LB")) {
		// Shows whatever row fSelected holds, so SelectBackup has to be called with the clicked
		// row beforehand.
		ShowSelectedBackup();
		ShowDestinationFolder();
	} else if (inObjectName == VString("BAK_C_b_CheckAll") || inObjectName == VString("BAK_C_b_UncheckAll")) {
		const bool checked = inObjectName == VString("BAK_C_b_CheckAll");
		fVariables.fContentSel.assign(fVariables.fContentSel.size(), checked);
	} else {
		return false;
	}
	return true;
}

void MSC_Restore::FillBackupList()
{
	const std::string& base = fDataPath.empty() ? fStructurePath : fDataPath;
	std::vector<VString> archives;
	std::vector<VString> structures;
	std::vector<VString> data;
	ListBackupCompletions(archives, structures, data);
	// The list is rebuilt from nothing, so archives added through BrowseArchive leave it as well.
	fArchivePaths.clear();
	std::vector<VString> names;
	for (size_t i = 0; i < archives.size(); ++i) {
		// The three lists are read by the same index, one position for one completed backup. With
		// a data path the data file decides whether the backup belongs to this database, without
		// one the structure does.
		const VString& file = fDataPath.empty() ? structures[i] : data[i];
		std::error_code ec;
		if (!SamePath(file.ToUTF8(), base) || archives[i].IsEmpty() || !fs::is_regular_file(archives[i].ToUTF8(), ec))
			continue;
		bool seen = false;
		for (const VString& kept : fArchivePaths)
			seen = seen || kept == archives[i];
		if (seen)
			continue;
		fArchivePaths.push_back(archives[i]);
		names.push_back(FileNameOf(archives[i]));
	}
	fVariables.fBackupList = std::move(names);
	fVariables.fSelected = fVariables.fBackupList.empty() ? 0 : 1;
}

void MSC_Restore::SelectBackup(sLONG inRow)
{
	// A row out of range becomes 0, which keeps fSelected - 1 a valid index for the methods that
	// use it: with three archives 3 is kept and 4 gives 0. The page's texts are not refreshed
	// here.
	fVariables.fSelected = (inRow >= 1 && size_t(inRow) <= fArchivePaths.size()) ? inRow : 0;
}

void MSC_Restore::ShowSelectedBackup()
{
	MaintenanceRestoreVariables& v = fVariables;
	v.fContentSel.clear();
	v.fContentName.clear();
	if (v.fSelected == 0) {
		v.fPath.Clear();
		v.fDateTime.Clear();
		v.fViewEnabled = false;
		v.fRestoreEnabled = false;
		return;
	}
	const VString& path = fArchivePaths[size_t(v.fSelected - 1)];
	v.fPath = path;
	v.fViewEnabled = true;
	// An archive gone or unreadable shows no date and no entries: nothing to report.
	StErrorContextInstaller silent(false);
	VRefPtr<VFile> file(new VFile(path), false);
	v.fDateTime = DateAndTimeOf(*file);
	VArchiveUnStreamWrapper reader;
	reader.SetArchiveFile(file.Get());
	if (reader.ReadCatalog() == VE_OK) {
		bool external = false;
		for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
			if (entry->GetAttributes() != VString("ED")) {
				v.fContentName.push_back(entry->GetName());
				v.fContentSel.push_back(true);
			} else if (!external) {
				// The external data shows as one row: its folder.
				external = true;
				const std::string name = entry->GetName().ToUTF8();
				const std::string folder = ".ExternalData/";
				// In Sales.ExternalData/T1/a the match is at 5 and the folder text has 14
				// characters, so the first 19 stay: Sales.ExternalData/.
				const size_t at = name.find(folder);
				VString shown;
				shown.FromUTF8(at == std::string::npos ? name : name.substr(0, at + folder.size()));
				v.fContentName.push_back(shown);
				v.fContentSel.push_back(true);
			}
		}
	}
	v.fRestoreEnabled = true;
}

void MSC_Restore::ShowDestinationFolder()
{
	if (fVariables.fSelected == 0) {
		fVariables.fDestFolder.Clear();
		return;
	}
	VFilePath folder;
	VFilePath(VString((fDataPath.empty() ? fStructurePath : fDataPath).c_str())).GetParent(folder);
	VFilePath up;
	// One more level up puts the proposed folder beside the database's own folder instead of
	// inside it. For /home/Shop/shop and an archive /bk/Shop_3 it is Shop_3 in /home. Without a
	// level above, the file's own folder remains the starting point.
	if (folder.GetParent(up))
		folder = up;
	VString name;
	VFilePath(fArchivePaths[size_t(fVariables.fSelected - 1)]).GetFileName(name, false);
	folder.ToSubFolder(name);
	fVariables.fDestFolder = folder.GetPath();
}

VRefPtr<VFile> MSC_Restore::GetSelectedArchive() const
{
	// Built from the path that ShowSelectedBackup stored, so it follows the row last shown, not
	// one just set by SelectBackup.
	return fVariables.fPath.IsEmpty() ? VRefPtr<VFile>() : VRefPtr<VFile>(new VFile(fVariables.fPath), false);
}

void MSC_Restore::BrowseArchive(const VString& inChosenPath)
{
	if (inChosenPath.IsEmpty())
		return;
	sLONG row = 0;
	for (size_t i = 0; i < fArchivePaths.size() && row == 0; ++i)
		if (fArchivePaths[i] == inChosenPath)
			row = sLONG(i + 1);
	if (row == 0) {
		// Both lists grow together to stay in step; with two archives listed, the new one becomes
		// row 3.
		fArchivePaths.push_back(inChosenPath);
		fVariables.fBackupList.push_back(FileNameOf(inChosenPath));
		row = sLONG(fArchivePaths.size());
	}
	fVariables.fSelected = row;
	ShowSelectedBackup();
	ShowDestinationFolder();
}

void MSC_Restore::SetContentSelection(std::vector<bool> inSelection)
{
	// A short list is filled up with checked boxes and a long one is cut: {false} for three rows
	// gives {false, true, true}.
	inSelection.resize(fVariables.fContentName.size(), true);
	fVariables.fContentSel = std::move(inSelection);
}

std::vector<VString> MSC_Restore::GetDeselectedNames() const
{
	std::vector<VString> names;
	// The index is compared before it is lowered, so the unsigned value stops after 0 without
	// wrapping into the loop. Rows A, B, C with A and C cleared give C, A.
	for (size_t i = fVariables.fContentName.size(); i-- > 0;)
		if (i < fVariables.fContentSel.size() && !fVariables.fContentSel[i])
			names.push_back(fVariables.fContentName[i]);
	return names;
}

void MSC_Restore::OnRestoreStarted()
{
	// Starts again from 0, so that the percentage of a former restore does not show until the
	// first report.
	fProgress = 0;
	fRestoreShown = true;
}
