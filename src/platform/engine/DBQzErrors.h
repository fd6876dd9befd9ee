#pragma once

// The errors of the database engine (component 'dbmg'): every number is named once, here.

#include "platform/base/VTypes.h"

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
// No relation links the two tables (or leaves the field).
constexpr ulmo::VError VE_DBQZ_NO_RELATION = MakeDBQzError(1529);
// A query of a server's table holds a criterion the engine's requests do not carry (a join,
// a path, a formula, an array, a record number, a field of another table).
constexpr ulmo::VError VE_DBQZ_NOT_ON_SERVER = MakeDBQzError(1530);
// Records.
constexpr ulmo::VError VE_DBQZ_NO_DATA_FILE = MakeDBQzError(1540);
constexpr ulmo::VError VE_DBQZ_INVALID_RECORD_NUMBER = MakeDBQzError(1541);
constexpr ulmo::VError VE_DBQZ_RECORD_NOT_FOUND = MakeDBQzError(1542);
// The record was loaded read-only, or its lock was given back: it cannot be saved or deleted.
constexpr ulmo::VError VE_DBQZ_RECORD_READ_ONLY = MakeDBQzError(1543);
// Every record number of the table is taken.
constexpr ulmo::VError VE_DBQZ_TABLE_FULL = MakeDBQzError(1545);
// Field values of records as the language reads and writes them.
// The slot holds no field of the record's table.
constexpr ulmo::VError VE_DBQZ_FIELD_INVALID = MakeDBQzError(1560);
// The field's kind does not allow the operation, or the value converts to none it takes.
constexpr ulmo::VError VE_DBQZ_FIELD_WRONG_KIND = MakeDBQzError(1561);
// The engine gave no value, or a BLOB byte could not be read or written.
constexpr ulmo::VError VE_DBQZ_FIELD_NO_VALUE = MakeDBQzError(1562);
constexpr ulmo::VError VE_DBQZ_FIELD_NO_VALUE_GIVEN = MakeDBQzError(1563);
// The record holds no values to write (the null record).
constexpr ulmo::VError VE_DBQZ_FIELD_NOT_WRITABLE = MakeDBQzError(1564);
// An index outside the text or BLOB, or an empty character given.
constexpr ulmo::VError VE_DBQZ_FIELD_OUT_OF_RANGE = MakeDBQzError(1565);
// A step of a subfield's path is no subtable field.
constexpr ulmo::VError VE_DBQZ_FIELD_NOT_SUBTABLE = MakeDBQzError(1566);
// Sets and selections.
// A set or selection could not be made or grown.
constexpr ulmo::VError VE_DBQZ_MEMORY_FULL = MakeDBQzError(1550);
// A set read from a stream is damaged or claims more than the stream holds.
constexpr ulmo::VError VE_DBQZ_BAD_SET_DATA = MakeDBQzError(1551);

// The failures the database layer translates into the language's errors, numbered as the
// layer expects them:
// A unique index refused the value (the language's -9998).
constexpr ulmo::VError VE_DBQZ_DUPLICATE_KEY = MakeDBQzError(1115);
// The record was deleted behind the saving context's back (-9987).
constexpr ulmo::VError VE_DBQZ_RECORD_GONE = MakeDBQzError(1120);
// The disk or the file system refused to grow the file (-9999).
constexpr ulmo::VError VE_DBQZ_DISK_FULL = MakeDBQzError(1153);
// Another context holds the record: it was not deleted.
constexpr ulmo::VError VE_DBQZ_RECORD_LOCKED = MakeDBQzError(1066);
// Deleting every record of a table is refused inside a transaction.
constexpr ulmo::VError VE_DBQZ_IN_TRANSACTION = MakeDBQzError(1093);
// A language expression over compiled code has no stream form.
constexpr ulmo::VError VE_DBQZ_COMPILED_EXPRESSION = MakeDBQzError(1091);
// A write would wait for the context's own suspended transaction.
constexpr ulmo::VError VE_DBQZ_TRANSACTION_SUSPENDED = MakeDBQzError(1121);
// A transaction operation without an open transaction.
constexpr ulmo::VError VE_DBQZ_NO_TRANSACTION = MakeDBQzError(1546);
// A table's trigger had no process to run it (the calling task owns no context that runs
// code): the save or delete is refused.
constexpr ulmo::VError VE_DBQZ_NO_TRIGGER_RUNNER = MakeDBQzError(1547);
// The operation's progress indicator was interrupted: nothing of the operation was done.
constexpr ulmo::VError VE_DBQZ_INTERRUPTED = MakeDBQzError(1548);

// Opening an application's files one at a time.
// Another opener holds the structure: it cannot be opened for writing.
constexpr ulmo::VError VE_DBQZ_STRUCTURE_IN_USE = MakeDBQzError(1011);
// The file cannot be written (its permissions).
constexpr ulmo::VError VE_DBQZ_FILE_NOT_WRITABLE = MakeDBQzError(1014);
// The file was made by an older format of the engine.
constexpr ulmo::VError VE_DBQZ_FORMAT_TOO_OLD = MakeDBQzError(1015);
// The file's folder (or its volume) cannot be written.
constexpr ulmo::VError VE_DBQZ_FOLDER_NOT_WRITABLE = MakeDBQzError(1024);
// The data file belongs to another structure.
constexpr ulmo::VError VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE = MakeDBQzError(1146);
// The data file is damaged or truncated: it is to be restored.
constexpr ulmo::VError VE_DBQZ_DATA_DAMAGED = MakeDBQzError(1173);
// A table the data file has no SQL table for: the data tools could check nothing of it.
constexpr ulmo::VError VE_DBQZ_TABLE_NOT_IN_DATA = MakeDBQzError(1161);
// The journal file is missing or cannot be read.
constexpr ulmo::VError VE_DBQZ_JOURNAL_NOT_FOUND = MakeDBQzError(1177);
// The journal belongs to another data file.
constexpr ulmo::VError VE_DBQZ_JOURNAL_OF_ANOTHER_DATA = MakeDBQzError(1179);
// The journal holds operations the data file lacks: it is to be integrated.
constexpr ulmo::VError VE_DBQZ_JOURNAL_TO_INTEGRATE = MakeDBQzError(1178);
// An operation of the journal does not decode (or its numbers do not follow each other).
constexpr ulmo::VError VE_DBQZ_JOURNAL_DAMAGED = MakeDBQzError(1180);
// The journal's operations are of the older form, which names no record image: they list but
// cannot be integrated.
constexpr ulmo::VError VE_DBQZ_JOURNAL_OLDER_FORM = MakeDBQzError(1181);
