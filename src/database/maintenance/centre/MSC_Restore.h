#pragma once

// The maintenance centre's restore page: the archives made of this database that still exist
// (from the completed backups the application's preferences record) and any the user adds, the
// chosen archive's path, date and entries (each with its check box), and the folder proposed
// for the restore.

#include "platform/base/VFile.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

// What the page shows, by its form's names.
struct MaintenanceRestoreVariables {
	std::vector<ulmo::VString> fBackupList; // "BAK_X_Backup_list": the archives' file names
	ulmo::sLONG fSelected = 0; // its current element, 0 for none
	ulmo::VString fPath; // "BAK_C_txt_Path"
	ulmo::VString fDateTime; // "BAK_C_txt_DateTime"
	std::vector<ulmo::VString> fContentName; // "BAK_C_ContentName"
	std::vector<bool> fContentSel; // "BAK_C_ContentSel"
	ulmo::VString fDestFolder; // "BAK_C_txt_DestFolderRe"
	bool fIntegrateLog = false; // "BAK_C_b_IntegrateLog"
	bool fViewEnabled = false; // "BAK_C_b_View"
	bool fRestoreEnabled = false; // "BAK_C_b_Restore", "BAK_C_b_CheckAll" and "BAK_C_b_UncheckAll"
};

class MSC_Restore {
public:
	// The centre's files; the data path may be empty (a centre on the structure only).
	MSC_Restore(std::string inStructurePath, std::string inDataPath);

	// The list filled, its first archive shown with the folder proposed for it.
	void OnDialogOpened();
	// "BAK_X_Backup_list_LB", "BAK_C_b_CheckAll", "BAK_C_b_UncheckAll"; false for another name
	// (the centre's own buttons).
	bool OnObjectCommand(const ulmo::VString& inObjectName);

	// The completed backups of this database whose archive is there, each archive once.
	void FillBackupList();
	void ShowSelectedBackup();
	void ShowDestinationFolder();
	// Null without a chosen archive.
	ulmo::VRefPtr<ulmo::VFile> GetSelectedArchive() const;
	// An archive the user chose in the open dialog: added to the list unless it is there, and
	// made the current row.
	void BrowseArchive(const ulmo::VString& inChosenPath);
	// The current row (1-based; out of range: none), as the list's click sets it.
	void SelectBackup(ulmo::sLONG inRow);
	const MaintenanceRestoreVariables& GetVariables() const { return fVariables; }
	const std::vector<ulmo::VString>& GetArchivePaths() const { return fArchivePaths; }
	// The check boxes as the user left them in the page's list.
	void SetContentSelection(std::vector<bool> inSelection);
	// The entries not to restore: the names whose box is cleared, the last row first.
	std::vector<ulmo::VString> GetDeselectedNames() const;

	// The restore task's reports while this page shows: its start, its share done (percent)
	// and the user's stop, which its next report hands over as cancel.
	void OnRestoreStarted();
	void SetProgressValue(ulmo::sLONG inPercent) { fProgress = inPercent; }
	ulmo::sLONG GetProgress() const { return fProgress; }
	bool IsRestoreShown() const { return fRestoreShown; }
	void SetRestoreShown(bool inShown) { fRestoreShown = inShown; }
	void SetStopRequested(bool inStop) { fStopRequested = inStop; }
	bool IsStopRequested() const { return fStopRequested; }

private:
	std::string fStructurePath;
	std::string fDataPath;
	std::vector<ulmo::VString> fArchivePaths;
	MaintenanceRestoreVariables fVariables;
	ulmo::sLONG fProgress = 0;
	bool fRestoreShown = false;
	bool fStopRequested = false;
};
