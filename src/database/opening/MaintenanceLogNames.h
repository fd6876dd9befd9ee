#pragma once

// The names of the maintenance logs ("Db_Verify_Log_2019-03-01 00-00-00.xml") and how the
// latest of a database is found; the logs folder and the default data file beside a structure;
// the folder of a client's local copies.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <ctime>

class CPseudoResContainer;
class ISpecialFolderDatabase;
class VDatabaseStartupParameters;
namespace ulmo {
class VFolder;
}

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
ulmo::VFilePath FindLatestLogFile(const ulmo::VFilePath& inFolder, ulmo::sLONG inKind, const ulmo::VString& inBaseName);
// A new log's path in the folder (the file is not made).
ulmo::VFilePath NewMaintenanceLogFile(const ulmo::VFilePath& inFolder, ulmo::sLONG inKind, const ulmo::VString& inBaseName, bool inWithDate);
// The "Logs" folder beside the file, made with its parents when asked; empty when it is not
// there (or could not be made).
ulmo::VFilePath GetLogsFolderBeside(const ulmo::VFilePath& inFile, bool inCreate);

// "Default Data/Default.QzD" in the structure's folder.
ulmo::VFilePath GetDefaultDataFilePath(const ulmo::VFilePath& inStructure);


// The name of a client's local folder: the parameters' own (their cache folder name) when they
// give one, else the database's name, "_" and the server's address ("host:port") with ',',
// '.', '/', ':' and '\\' as '_'. Always one step of a path: what no file name may hold, a
// leading dot and ".." become '_' too.
ulmo::VString MakeClientLocalFolderName(const ulmo::VString& inDatabaseName, const VDatabaseStartupParameters& inParameters);
// "ClientLocal" in the database's folder of kind 1 when it is there; else the folder of that
// name in the product's folder of kind 45 (made when missing; the folder itself is not made).
// One reference, or null when there is no such folder.
ulmo::VFolder* RetainClientLocalFolder(const ulmo::VString& inDatabaseName, const VDatabaseStartupParameters& inParameters, const ISpecialFolderDatabase* inDatabase);

// The texts a backup keeps in the structure's resources, 'BXPP' and 'LBKP' id 1: Pascal
// strings in the Mac character set, at most 255 characters. Get clears the text and answers
// the store's error when the resource is missing (or holds no whole Pascal string); Set writes
// the text cut to 255 bytes, making the resource when it is missing.
int16_t GetBackupTextBXPP(CPseudoResContainer& inResources, ulmo::VString& outText);
int16_t SetBackupTextBXPP(CPseudoResContainer& ioResources, const ulmo::VString& inText);
int16_t GetBackupTextLBKP(CPseudoResContainer& inResources, ulmo::VString& outText);
int16_t SetBackupTextLBKP(CPseudoResContainer& ioResources, const ulmo::VString& inText);

// The odd kind of a pair of special folder kinds (a folder and its cache: 20 and 21 give 21,
// 22 and 23 give 23, then 24/25, 30/31, 32/33, 40/41); -1 for any other kind.
ulmo::sLONG MapResourceKindToOdd(ulmo::sLONG inKind);
