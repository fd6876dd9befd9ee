#pragma once

// What the program keeps beside a data file about its journal: the journal file to switch to
// at the next backup, the journal's sequence number and whether journaling is on, attributes
// of the "journal_file" element of the data file's stored properties.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class CDBQzDatabase;

namespace ulmo {

class IBackupServer;

// False (and 0) when the data file keeps no sequence number.
bool GetJournalSequenceNumber(CDBQzDatabase* inBase, sLONG8& outNumber);
// False (and an empty path) when none is pending.
bool GetNextJournalPath(CDBQzDatabase* inBase, VString& outPath);
[[nodiscard]] VError ClearNextJournalPath(CDBQzDatabase* inBase);
[[nodiscard]] VError SetNextJournalPath(CDBQzDatabase* inBase, const VString& inPath);
// Pends the path unless it is the journal in use and none is pending; an empty path clears.
[[nodiscard]] VError ChangeNextJournalPath(CDBQzDatabase* inBase, const VString& inPath);
// The pending path (state 1), else the journal in use (state 0), else state -1. On a client
// of a server (inServer given), the journal in use is the server's.
void GetJournalFilePath(CDBQzDatabase* inBase, VString& outPath, sLONG& outState, IBackupServer* inServer = nullptr);
// Stops the journal (the file stays) and records journaling as off, whatever the engine said;
// the engine's result.
[[nodiscard]] VError DisableJournal(CDBQzDatabase* inBase);

} // namespace ulmo
