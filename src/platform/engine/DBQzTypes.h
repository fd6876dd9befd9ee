#pragma once

// Shared vocabulary of the database engine: its error codes, field kinds and field
// options. Catalog objects are identified by UUIDs (VUUID).

#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"


// Errors of the engine carry the component signature 'dbmg'.
constexpr ulmo::OsType kCOMPONENT_DBMG = ulmo::MakeOsType("dbmg");

constexpr ulmo::VError MakeDBQzError(ulmo::sLONG inNumber) { return ulmo::MakeVError(kCOMPONENT_DBMG, inNumber); }

// Name checks; callers show their own alerts for these four.
constexpr ulmo::VError VE_DBQZ_INVALID_FIELD_NAME = MakeDBQzError(1022);
constexpr ulmo::VError VE_DBQZ_DUPLICATE_FIELD_NAME = MakeDBQzError(1053);
constexpr ulmo::VError VE_DBQZ_INVALID_TABLE_NAME = MakeDBQzError(1095);
constexpr ulmo::VError VE_DBQZ_DUPLICATE_TABLE_NAME = MakeDBQzError(1227);

// Files and catalog.
constexpr ulmo::VError VE_DBQZ_CANNOT_OPEN_FILE = MakeDBQzError(1500);
constexpr ulmo::VError VE_DBQZ_NOT_A_DATABASE = MakeDBQzError(1501);
constexpr ulmo::VError VE_DBQZ_FILE_CORRUPTED = MakeDBQzError(1502);
constexpr ulmo::VError VE_DBQZ_NOT_A_STRUCTURE_FILE = MakeDBQzError(1503);
constexpr ulmo::VError VE_DBQZ_NOT_A_DATA_FILE = MakeDBQzError(1504);
constexpr ulmo::VError VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE = MakeDBQzError(1505);
constexpr ulmo::VError VE_DBQZ_FORMAT_TOO_NEW = MakeDBQzError(1506);
constexpr ulmo::VError VE_DBQZ_FILE_ALREADY_EXISTS = MakeDBQzError(1507);
// Another process (or another open in this one) has the file open.
constexpr ulmo::VError VE_DBQZ_FILE_IN_USE = MakeDBQzError(1508);
constexpr ulmo::VError VE_DBQZ_BUSY_TIMEOUT = MakeDBQzError(1510);
constexpr ulmo::VError VE_DBQZ_SQL_FAILURE = MakeDBQzError(1511);
constexpr ulmo::VError VE_DBQZ_DISK_FULL = MakeDBQzError(1512);
constexpr ulmo::VError VE_DBQZ_READ_ONLY = MakeDBQzError(1513);
// Structure edits.
constexpr ulmo::VError VE_DBQZ_TABLE_DELETED = MakeDBQzError(1520);
constexpr ulmo::VError VE_DBQZ_FIELD_DELETED = MakeDBQzError(1521);
constexpr ulmo::VError VE_DBQZ_INVALID_FIELD_KIND = MakeDBQzError(1522);
constexpr ulmo::VError VE_DBQZ_NUMBER_IN_USE = MakeDBQzError(1523);
constexpr ulmo::VError VE_DBQZ_INVALID_NUMBER = MakeDBQzError(1524);
constexpr ulmo::VError VE_DBQZ_LOCKED_FOR_EDIT = MakeDBQzError(1525);
constexpr ulmo::VError VE_DBQZ_INVALID_ARGUMENT = MakeDBQzError(1526);
constexpr ulmo::VError VE_DBQZ_RELATION_EXISTS = MakeDBQzError(1527);
constexpr ulmo::VError VE_DBQZ_INCOMPATIBLE_KINDS = MakeDBQzError(1528);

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
	DBK_SUBTABLE = 15,	// the records live in a storage table of their own
	DBK_SUBTABLE_KEY = 16,	// in a storage table: the number of the record that owns the subrecord
	DBK_BLOB = 18,
	DBK_OBJECT = 21
};

// A string field whose sub-kind is this holds UUIDs in text form.
constexpr ulmo::sLONG DBK_SUBKIND_UUID = 13;

bool IsValidFieldKind(ulmo::sLONG inKind);
// Declared SQLite type of a kind's column (the type gives the column its affinity).
const char* GetSQLTypeOfFieldKind(ulmo::sLONG inKind);

// Options of a field, kept as a bit set in the catalog.
enum DBQzFieldOption : ulmo::uLONG {
	DBF_UNIQUE = 0x01,
	DBF_NEVER_NULL = 0x02,	// option A: an empty value is stored instead of null
	DBF_AUTO_SEQUENCE = 0x04,	// option B: new records get the next number
	DBF_STYLED_TEXT = 0x08,	// text option: the text carries style tags
	DBF_ALL_OPTIONS = 0x0F
};

// Special kinds of tables; regular tables are 0.
enum DBQzTableSpecialKind : ulmo::sLONG {
	DBT_REGULAR = 0,
	DBT_SUBTABLE_STORAGE = 1
};
