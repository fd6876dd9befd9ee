#pragma once

// The names of the maintenance logs ("Db_Verify_Log_2019-03-01 00-00-00.xml") and how the
// latest of a database is found; the logs folder and the default data file beside a structure.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <ctime>

enum EMaintenanceLogKind : ulmo::sLONG {
	kVerifyLog = 1,
	kCompactLog = 2,
	kRepairLog = 3,
	kDataConversionLog = 4
};

// The log's name and extension: BASE plus "_Verify_Log", "_Compact_Log" or "_Repair_Log" with
// ".xml"; "DataConversion_Log" with ".log" for kind 4; an empty name for any other kind. A
// dated name adds "_YYYY-MM-DD hh-mm-ss" (the local time inWhen) before the extension.
void MakeMaintenanceLogName(ulmo::sLONG inKind, const ulmo::VString& inBaseName, bool inWithDate, ulmo::VString& outName, ulmo::VString& outExtension, std::time_t inWhen = std::time(nullptr));

// The latest log of the kind in the folder: the latest dated one, unless the undated one was
// modified later; the undated one when none is dated. Empty when there is none.
ulmo::VFilePath FindLatestMaintenanceLog(const ulmo::VFilePath& inFolder, ulmo::sLONG inKind, const ulmo::VString& inBaseName);
// A new log's path in the folder (the file is not made).
ulmo::VFilePath NewMaintenanceLogFile(const ulmo::VFilePath& inFolder, ulmo::sLONG inKind, const ulmo::VString& inBaseName, bool inWithDate);
// The "Logs" folder beside the file, made with its parents when asked; empty when it is not
// there (or could not be made).
ulmo::VFilePath GetLogsFolderBeside(const ulmo::VFilePath& inFile, bool inCreate);

// "Default Data/Default.QzD" in the structure's folder.
ulmo::VFilePath GetDefaultDataFilePath(const ulmo::VFilePath& inStructure);

