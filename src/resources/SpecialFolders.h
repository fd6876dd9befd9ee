#pragma once

// The well-known folders of the installation, the user and the open application, asked for by
// kind number (0 to 52, table in docs/folders.md), built from the process's folders, the
// toolkit's system folders and the database's files, and made on demand. Stateless: each call
// builds new folder objects. No error is reported: a missing database, file or parent, or a
// folder that cannot be made, gives null (errors of making folders are kept off the task's
// error context).

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "resources/ISpecialFolderDatabase.h"

// The process's current application database (not retained; null when none is open).
const ISpecialFolderDatabase* GetCurrentFolderDatabase();
void SetCurrentFolderDatabase(const ISpecialFolderDatabase* inDatabase);

// One reference, or null: a kind outside 0..52, kind 15, a missing parent or database, or a
// folder missing without inCreate (or that could not be made with it).
ulmo::VFolder* RetainSpecialFolder(ulmo::sLONG inKind, bool inCreate, const ISpecialFolderDatabase* inDatabase);
// The folder's full path in the style given (0 the system's, 1 POSIX); cleared when none.
void GetSpecialFolderPath(const ISpecialFolderDatabase* inDatabase, ulmo::VString& outPath, ulmo::sLONG inKind, bool inCreate, ulmo::FilePathStyle inStyle);
// The folder of a selector of the language's folder command and the plug-in interface;
// cleared when the folder is missing, left as it was for a selector without a folder.
void GetFolderPathBySelector(const ISpecialFolderDatabase* inDatabase, ulmo::VString& ioPath, ulmo::sLONG inSelector, bool inCreate);
// The folder of a kind of the language's application-folder command: the selectors above (no
// folder made but for 2, 6 and 7) and kind 1, special kind 26 made when missing. Empty for a
// kind without a folder.
void GetLanguageFolderPath(const ISpecialFolderDatabase* inDatabase, ulmo::VString& outPath, ulmo::sLONG inKind);
void GetExecutablePath(ulmo::VString& outPath);
// "Logs" beside the file (a link of that name is followed). With inCreate it is made with its
// parents when missing; never through a link that leads nowhere.
ulmo::VFolder* RetainLogsFolder(const ulmo::VFile* inFile, bool inCreate);

// A name from a file or a database as one step of a path: separators and the other characters
// file names cannot hold, control characters, a leading dot and ".." are replaced by '_'.
ulmo::VString MakeFolderNameStep(const ulmo::VString& inName);
