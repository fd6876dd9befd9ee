#pragma once

// Set files: a named set saved as a document and read back. The first eight bytes are
// big-endian: the set's current record, then 0 (in the older format: the number of bits,
// followed by count / 8 + 2 bytes of raw bits and nothing else). Then the magic "Qz07" as a
// 32-bit value, the version (1) and a reserved word, all three in the writer's byte order,
// and the set's content as the engine streams it, in that order too. A set file is a user
// document: every count in it is checked against the bytes it has left before anything is
// allocated. Codes: 0; 39 no set of that name; -1 damaged or unwritable; -2 another
// version; -28 the file cannot be made; -43 no such file; -108 memory; -120 no such folder.

#include "platform/base/VString.h"
#include "runtime/errors/LanguageErrors.h"

class CDBQzSet;
class VDBLanguageContext;
namespace ulmo {
class VFilePath;
class VStream;
}

// The set file of the named set (found as GetNamedSet finds it). The file is written beside
// the target and renamed over it, so a failed write leaves an earlier file whole.
ulmo::sWORD WriteSetFile(VDBLanguageContext* inContext, const ulmo::VString& inSetName, const ulmo::VFilePath& inPath);
// Reads a set file as a set of the table stored under the name (StoreNamedSet).
ulmo::sWORD ReadSetFile(VDBLanguageContext* inContext, const ulmo::VString& inSetName, ulmo::sWORD inTable, const ulmo::VFilePath& inPath);

// The header and content of a set into a stream.
[[nodiscard]] ulmo::VError WriteSetFileContent(ulmo::VStream& ioStream, const CDBQzSet& inSet, ulmo::sLONG inCurrentRecord);
// A set file's bytes into the set (left as it was on failure): 0, -1, -2 or -108.
ulmo::sWORD ReadSetFileContent(ulmo::VStream& ioStream, CDBQzSet& ioSet, ulmo::sLONG* outCurrentRecord);
