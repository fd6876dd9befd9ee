#pragma once

// The operation log of a data file: a file beside it whose header names the data file's UUID.
// Here it is made, checked and attached; the operations written into it come with backups.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <string>

namespace DBQzJournal {

// The journal of a data file by default: its path with the extension "journal".
std::string DefaultPathFor(const std::string& inDataPath);
// Makes the file with its header (an existing file is replaced).
[[nodiscard]] ulmo::VError Create(const std::string& inPath, const ulmo::VUUID& inDataUUID);
// The data UUID its header names: VE_DBQZ_JOURNAL_NOT_FOUND for a missing file or one
// without our header.
[[nodiscard]] ulmo::VError ReadDataUUID(const std::string& inPath, ulmo::VUUID& outDataUUID);

}	// namespace DBQzJournal
