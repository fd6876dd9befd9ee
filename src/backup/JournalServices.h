#pragma once

// Starting the journal of an open data file: the journal file (made with its header naming the
// data file when it is new or empty), its attachment by the engine, and its record in the data
// file's properties ("journal_file"), which the next opening reads. DisableJournal
// (backup/run/JournalFileSettings.h) stops it.

#include "platform/base/VTypes.h"

#include <string>

class CDBQzDatabase;

// Starts the journal on the file. An existing journal of the data file is taken as it is (its
// operations go on); a file of any other kind is refused (VE_DBQZ_JOURNAL_OF_ANOTHER_DATA for
// another data file's journal, VE_DBQZ_JOURNAL_NOT_FOUND for a file that is no journal).
// VE_DBQZ_NO_DATA_FILE without data file.
[[nodiscard]] ulmo::VError EnableJournal(CDBQzDatabase* inBase, const std::string& inJournalPath);

// Records the journal's path in the data file's properties ("journal_file"), the element's
// other attributes kept, journaling marked on.
[[nodiscard]] ulmo::VError RecordJournalPath(CDBQzDatabase* inBase, const std::string& inJournalPath);
// Attaches the journal the data file's properties name ("./NAME" beside the data file), when
// journaling is recorded as on; VE_OK and nothing done when it is off.
[[nodiscard]] ulmo::VError AttachRecordedJournal(CDBQzDatabase* inBase);
