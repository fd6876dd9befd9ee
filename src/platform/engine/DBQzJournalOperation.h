#pragma once

// The operations of a journal as its readers see them: the record operations with what their
// integration needs (the table's UUID, the record's number and image), the transaction
// brackets, and their reading from a journal file. An operation of the older form holds the
// table's number and the record's number only: it lists but cannot be integrated.

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <fstream>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace DBQzJournal {

enum OperationKind : ulmo::uLONG {
	kCreateRecord = 1,
	kModifyRecord = 2,
	kDeleteRecord = 3,
	kStartTransaction = 4,
	kValidateTransaction = 5,
	kCancelTransaction = 6
};

// A column of a record's image, by its SQLite type (SQLITE_INTEGER ... SQLITE_NULL).
struct ImageColumn {
	std::string fName;
	int fType = 5;
	ulmo::sLONG8 fInteger = 0;
	double fReal = 0;
	std::vector<ulmo::uBYTE> fBytes; // a text's UTF-8 or a BLOB's bytes
};

struct Operation {
	ulmo::uLONG8 fNumber = 0;
	ulmo::uLONG fKind = 0;
	bool fOlderForm = false;
	ulmo::sLONG8 fTime = 0; // milliseconds since 1970 (UTC)
	ulmo::uLONG fProcess = 0;
	std::string fUser;
	ulmo::VUUID fTable;
	ulmo::sLONG fTableNumber = 0; // the older form's only
	ulmo::sLONG fRecord = -1;
	std::vector<ImageColumn> fImage;
	ulmo::uLONG8 fSize = 0; // the bytes the journal holds for it
};

// The bytes of an operation of the current form (fNumber, fOlderForm and fSize aside).
std::vector<ulmo::uBYTE> EncodeOperation(const Operation& inOperation);
// VE_DBQZ_JOURNAL_DAMAGED for bytes that are no operation of the kind.
[[nodiscard]] ulmo::VError DecodeOperation(ulmo::uLONG inKind, const ulmo::uBYTE* inBytes, size_t inCount, Operation& outOperation);
// The current row of a statement selecting a table's columns, as an image.
void ReadRowImage(sqlite3_stmt* inStatement, std::vector<ImageColumn>& outImage);

// Reads a journal file's operations in order, each decoded.
class Reader {
public:
	// VE_DBQZ_JOURNAL_NOT_FOUND for a file that is no journal.
	[[nodiscard]] ulmo::VError Open(const std::string& inPath);
	const ulmo::VUUID& GetDataUUID() const { return fDataUUID; }
	// The next operation: false at the end (a last one cut short ends it); *outError is
	// VE_DBQZ_JOURNAL_DAMAGED for a damaged one, after which reading ends.
	bool Next(Operation& outOperation, ulmo::VError* outError);

private:
	std::ifstream fIn;
	ulmo::VUUID fDataUUID;
	ulmo::uLONG8 fLength = 0;
	ulmo::uLONG8 fLast = 0;
	bool fEnded = false;
	std::vector<ulmo::uBYTE> fBytes;
};

} // namespace DBQzJournal
