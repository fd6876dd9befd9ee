#pragma once

// The operation log of a data file: a file beside it whose header names the data file's UUID,
// followed by its operations, each numbered one more than the one before. Here it is made,
// read and appended to; writing each change of the data into it comes with backups.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <string>
#include <utility>
#include <vector>

namespace DBQzJournal {

// The journal of a data file by default: its path with the extension "journal".
std::string DefaultPathFor(const std::string& inDataPath);
// Makes the file with its header (an existing file is replaced).
[[nodiscard]] ulmo::VError Create(const std::string& inPath, const ulmo::VUUID& inDataUUID);
// The data UUID its header names: VE_DBQZ_JOURNAL_NOT_FOUND for a missing file or one
// without our header.
[[nodiscard]] ulmo::VError ReadDataUUID(const std::string& inPath, ulmo::VUUID& outDataUUID);

struct State {
	ulmo::VUUID fDataUUID;
	ulmo::uLONG8 fLastOperation = 0; // 0 when it holds none
	ulmo::uLONG8 fOperationCount = 0;
	ulmo::uLONG8 fLength = 0; // bytes of the header and the whole operations
};
// The data file it names and its operations. An operation cut short at the end of the file (a
// write that never finished) is not one; a damaged record, or numbers that do not follow each
// other, make the journal unreadable (VE_DBQZ_JOURNAL_NOT_FOUND).
[[nodiscard]] ulmo::VError ReadState(const std::string& inPath, State& outState);
// Appends operations numbered from inFirst after the inLength bytes the journal is known to
// hold (a write cut short beyond them is dropped first), without reading it again; *outLength
// is its length after them.
[[nodiscard]] ulmo::VError AppendOperations(const std::string& inPath, ulmo::uLONG8 inLength, ulmo::uLONG8 inFirst, const std::vector<std::pair<ulmo::uLONG, std::vector<ulmo::uBYTE>>>& inOperations, ulmo::uLONG8* outLength);
// Appends operation inNumber of kind inKind with its bytes: VE_DBQZ_INVALID_ARGUMENT unless
// inNumber follows the last one (any number above 0 when it holds none).
[[nodiscard]] ulmo::VError AppendOperation(const std::string& inPath, ulmo::uLONG8 inNumber, ulmo::uLONG inKind, const std::vector<ulmo::uBYTE>& inBytes);

} // namespace DBQzJournal
