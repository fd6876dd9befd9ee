#pragma once

// Shared vocabulary of the database engine: its error codes (DBQzErrors.h), field kinds and
// field options. Catalog objects are identified by UUIDs (VUUID).

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/engine/DBQzErrors.h"

#include <string>

// Kinds of fields. The scalar kinds share their numbers with the toolkit's value kinds.
enum DBQzFieldKind : ulmo::sLONG {
	DBK_BOOLEAN = 1,
	DBK_BYTE = 2,
	DBK_WORD = 3,
	DBK_LONG = 4,
	DBK_LONG8 = 5,
	DBK_REAL = 6,
	DBK_FLOAT = 7,
	DBK_DATE = 8,
	DBK_DURATION = 9,
	DBK_STRING = 10,
	DBK_PICTURE = 12,
	DBK_TEXT = 14,
	DBK_SUBTABLE = 15, // the records live in a storage table of their own
	DBK_SUBTABLE_KEY = 16, // in a storage table: the number of the record that owns the subrecord
	DBK_BLOB = 18,
	DBK_OBJECT = 21
};

// A string field whose sub-kind is this holds UUIDs in text form.
constexpr ulmo::sLONG DBK_SUBKIND_UUID = 13;

bool IsValidFieldKind(ulmo::sLONG inKind);
// The UUID a caller chose for a new catalog object, or a new one when it chose none (null
// pointer or null UUID).
ulmo::VUUID GivenOrNewUUID(const ulmo::VUUID* inUUID);
// A UUID of an object the engine makes beside another (a subtable's storage beside its field):
// derived from the given one when there is one, so that the same definition makes the same
// catalog; a new one otherwise.
ulmo::VUUID CompanionUUID(const ulmo::VUUID* inUUID, ulmo::uBYTE inSalt);
// The same for an object named inside another (a subtable's field without a UUID of its own):
// derived from the given one and the name, so that it stays the same when its siblings move.
ulmo::VUUID CompanionUUID(const ulmo::VUUID* inUUID, const std::string& inName);
// Declared SQLite type of a kind's column (the type gives the column its affinity).
const char* GetSQLTypeOfFieldKind(ulmo::sLONG inKind);

// Options of a field, kept as a bit set in the catalog.
enum DBQzFieldOption : ulmo::uLONG {
	DBF_UNIQUE = 0x01,
	DBF_NEVER_NULL = 0x02, // option A: an empty value is stored instead of null
	DBF_AUTO_SEQUENCE = 0x04, // option B: new records get the next number
	DBF_STYLED_TEXT = 0x08, // text option: the text carries style tags
	DBF_ALL_OPTIONS = 0x0F
};

// Special kinds of tables; regular tables are 0.
enum DBQzTableSpecialKind : ulmo::sLONG {
	DBT_REGULAR = 0,
	DBT_SUBTABLE_STORAGE = 1,
	// The database's own records, kept in the structure file itself (the structure's
	// resources): made by CreateOwnRecordsTable, with a fixed definition, reached by a
	// database opened without a data file.
	DBT_OWN_RECORDS = 2
};

// What a value criterion compares its value with: a field of a table, or (field 0) the
// record's own number. CDBQzTable::GetQueryOperand gives a table's record-number operand.
struct DBQzQueryOperand {
	ulmo::sLONG fTable = 0;
	ulmo::sLONG fField = 0;
};
