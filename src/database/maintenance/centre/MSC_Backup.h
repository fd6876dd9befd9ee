#pragma once

// The maintenance centre's backup page: the settings that matter to the user (destination,
// attached files, the destination volume's space), the last backup's result and the next
// scheduled one, as the backup module of the centre's files has them.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

// What the page shows, by its form's names.
struct MaintenanceBackupVariables {
	std::vector<ulmo::VString> fScaContentName; // "BAK_C_sca_ContentName": emptied
	std::vector<ulmo::VString> fContentName; // "BAK_C_ContentName": the attached files
	ulmo::VString fDestFolder; // "BAK_C_txt_DestFolderBK"
	ulmo::VString fUsedSize; // "BAK_C_txt_UsedSize"
	ulmo::VString fFreeSize; // "BAK_C_txt_FreeSize"
	ulmo::VString fStatusNr; // "txt_LastBkStatusNr"
	ulmo::VString fStatusExpl; // "txt_LastBkStatusExpl"
	ulmo::VString fLastDate; // "BAK_C_txt_LastDate"
	ulmo::VString fLastTime; // "BAK_C_txt_LastTime"
	ulmo::VString fNextDate; // "txt_NextSaveDate"
	ulmo::VString fNextTime; // "txt_NextSaveTime"
};

class MSC_Backup {
public:
	// The centre's files, for which the page sets the backup module's settings up.
	MSC_Backup(std::string inStructurePath, std::string inDataPath);

	void OnDialogOpened() { RefreshSettings(); }
	// The settings (re)read: destination, space, last and next backup, attached files.
	void RefreshSettings();
	void ShowDiskSpace();
	void ShowLastBackup();
	void FillContentList();

	const MaintenanceBackupVariables& GetVariables() const { return fVariables; }

private:
	std::string fStructurePath;
	std::string fDataPath;
	MaintenanceBackupVariables fVariables;
};
