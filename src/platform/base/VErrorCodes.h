#pragma once

// The errors of the toolkit's own component ('ulmo'): every number is named once, here, so
// that two libraries of the toolkit cannot give one number two meanings.

#include "platform/base/VTypes.h"

namespace ulmo {

constexpr VError VE_UNKNOWN_ERROR = MakeVError(kCOMPONENT_ULMO, 1);
constexpr VError VE_MEMORY_FULL = MakeVError(kCOMPONENT_ULMO, 2);
constexpr VError VE_INDEX_OUT_OF_RANGE = MakeVError(kCOMPONENT_ULMO, 3);
constexpr VError VE_INVALID_PARAMETER = MakeVError(kCOMPONENT_ULMO, 4);
constexpr VError VE_UNIMPLEMENTED = MakeVError(kCOMPONENT_ULMO, 5);
constexpr VError VE_STRING_CONVERSION_FAILED = MakeVError(kCOMPONENT_ULMO, 10);
constexpr VError VE_VALUE_CANNOT_BE_SERIALIZED = MakeVError(kCOMPONENT_ULMO, 100);
constexpr VError VE_VALUE_CANNOT_BE_STRINGIFIED = MakeVError(kCOMPONENT_ULMO, 107);
constexpr VError VE_BAD_OBJECT_PAYLOAD = MakeVError(kCOMPONENT_ULMO, 200); // an object's binary form is not one it writes
constexpr VError VE_STREAM_NO_SOURCE = MakeVError(kCOMPONENT_ULMO, 201);
constexpr VError VE_STREAM_EOF = MakeVError(kCOMPONENT_ULMO, 202);
constexpr VError VE_STREAM_NOT_OPENED = MakeVError(kCOMPONENT_ULMO, 203);
constexpr VError VE_STREAM_BAD_DATA = MakeVError(kCOMPONENT_ULMO, 204);
constexpr VError VE_STREAM_CANNOT_FIND_SOURCE = MakeVError(kCOMPONENT_ULMO, 205);
constexpr VError VE_USER_ABORT = MakeVError(kCOMPONENT_ULMO, 206);
constexpr VError VE_UNEXPECTED_ARCHIVE_DATA = MakeVError(kCOMPONENT_ULMO, 207);
constexpr VError VE_STREAM_CANNOT_READ = MakeVError(kCOMPONENT_ULMO, 215);
constexpr VError VE_STREAM_CANNOT_WRITE = MakeVError(kCOMPONENT_ULMO, 216);
constexpr VError VE_STREAM_CANNOT_SET_POS = MakeVError(kCOMPONENT_ULMO, 217);

// Properties (400..449).
constexpr VError VE_PROPERTY_NOT_FOUND = MakeVError(kCOMPONENT_ULMO, 401); // a bag without the property asked for

// Files (600..649) and folders (650..699).
constexpr VError VE_FILE_NOT_FOUND = MakeVError(kCOMPONENT_ULMO, 600);
constexpr VError VE_FILE_CANNOT_OPEN = MakeVError(kCOMPONENT_ULMO, 601);
constexpr VError VE_FILE_ACCESS_DENIED = MakeVError(kCOMPONENT_ULMO, 602);
constexpr VError VE_FILE_CANNOT_READ = MakeVError(kCOMPONENT_ULMO, 603);
constexpr VError VE_FILE_CANNOT_WRITE = MakeVError(kCOMPONENT_ULMO, 604);
constexpr VError VE_FILE_CANNOT_DELETE = MakeVError(kCOMPONENT_ULMO, 605);
constexpr VError VE_FILE_CANNOT_RENAME = MakeVError(kCOMPONENT_ULMO, 606);
constexpr VError VE_FILE_CANNOT_CREATE = MakeVError(kCOMPONENT_ULMO, 607);
constexpr VError VE_FILE_ALREADY_EXISTS = MakeVError(kCOMPONENT_ULMO, 608);
constexpr VError VE_FILE_CANNOT_COPY = MakeVError(kCOMPONENT_ULMO, 609);
constexpr VError VE_FILE_CANNOT_MOVE = MakeVError(kCOMPONENT_ULMO, 610);
constexpr VError VE_FILE_CANNOT_CLOSE = MakeVError(kCOMPONENT_ULMO, 611);
constexpr VError VE_FILE_CANNOT_GET_ATTRIBUTES = MakeVError(kCOMPONENT_ULMO, 612);
constexpr VError VE_FILE_CANNOT_SET_ATTRIBUTES = MakeVError(kCOMPONENT_ULMO, 613);
constexpr VError VE_FILE_BAD_NAME = MakeVError(kCOMPONENT_ULMO, 614); // the path names no file
constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS = MakeVError(kCOMPONENT_ULMO, 615);
constexpr VError VE_FILE_CANNOT_CREATE_ALIAS = MakeVError(kCOMPONENT_ULMO, 616);
constexpr VError VE_FILE_CANNOT_SET_SIZE = MakeVError(kCOMPONENT_ULMO, 617);
constexpr VError VE_FILE_CANNOT_GET_VOLUME_INFO = MakeVError(kCOMPONENT_ULMO, 618);
constexpr VError VE_FILE_CANNOT_FLUSH = MakeVError(kCOMPONENT_ULMO, 619);
constexpr VError VE_FOLDER_NOT_FOUND = MakeVError(kCOMPONENT_ULMO, 650);
constexpr VError VE_FOLDER_NOT_EMPTY = MakeVError(kCOMPONENT_ULMO, 651);
constexpr VError VE_FOLDER_CANNOT_DELETE = MakeVError(kCOMPONENT_ULMO, 652);
constexpr VError VE_FOLDER_ALREADY_EXISTS = MakeVError(kCOMPONENT_ULMO, 653); // also: a folder holds a file's name
constexpr VError VE_FOLDER_CANNOT_CREATE = MakeVError(kCOMPONENT_ULMO, 654);
constexpr VError VE_FOLDER_CANNOT_RENAME = MakeVError(kCOMPONENT_ULMO, 655);
constexpr VError VE_FOLDER_CANNOT_MOVE = MakeVError(kCOMPONENT_ULMO, 656);
constexpr VError VE_FOLDER_CANNOT_COPY = MakeVError(kCOMPONENT_ULMO, 657);
constexpr VError VE_DISK_FULL = MakeVError(kCOMPONENT_ULMO, 658);
constexpr VError VE_FOLDER_CANNOT_LIST = MakeVError(kCOMPONENT_ULMO, 659);

// Tasks (950..959) and logs (960..969).
constexpr VError VE_TASK_CANNOT_START = MakeVError(kCOMPONENT_ULMO, 950);
constexpr VError VE_TASK_KILLED = MakeVError(kCOMPONENT_ULMO, 951); // the waiting task was killed
constexpr VError VE_TASK_TIMEOUT = MakeVError(kCOMPONENT_ULMO, 952);
constexpr VError VE_MESSAGE_NOT_EXECUTED = MakeVError(kCOMPONENT_ULMO, 953); // its target ended first
constexpr VError VE_TASK_WRONG_STYLE = MakeVError(kCOMPONENT_ULMO, 954);
constexpr VError VE_LOG_CANNOT_OPEN = MakeVError(kCOMPONENT_ULMO, 960);
constexpr VError VE_LOG_NOT_OPENED = MakeVError(kCOMPONENT_ULMO, 961);
constexpr VError VE_LOG_CANNOT_WRITE = MakeVError(kCOMPONENT_ULMO, 962);

// Value bags as XML (1100..1199).
constexpr VError VE_BAG_XML_MALFORMED = MakeVError(kCOMPONENT_ULMO, 1101);
constexpr VError VE_BAG_XML_WRONG_ROOT = MakeVError(kCOMPONENT_ULMO, 1102);
constexpr VError VE_BAG_XML_PARSER_UNAVAILABLE = MakeVError(kCOMPONENT_ULMO, 1103);

// JSON (1200..1299).
constexpr VError VE_JSON_SYNTAX_ERROR = MakeVError(kCOMPONENT_ULMO, 1200);
constexpr VError VE_JSON_UNEXPECTED_END = MakeVError(kCOMPONENT_ULMO, 1201);
constexpr VError VE_JSON_TOO_DEEP = MakeVError(kCOMPONENT_ULMO, 1202);
constexpr VError VE_JSON_CYCLE = MakeVError(kCOMPONENT_ULMO, 1203);
constexpr VError VE_JSON_BAD_BINARY_DATA = MakeVError(kCOMPONENT_ULMO, 1204);
constexpr VError VE_JSON_UNKNOWN_SIGNATURE = MakeVError(kCOMPONENT_ULMO, 1205);
constexpr VError VE_JSON_NOT_SERIALIZABLE = MakeVError(kCOMPONENT_ULMO, 1206);
constexpr VError VE_JSON_INVALID_UTF8 = MakeVError(kCOMPONENT_ULMO, 1207);

// Localization files (1300..1309) and preferences files (1310..1319).
constexpr VError VE_LOCALIZATION_FILE_NOT_FOUND = MakeVError(kCOMPONENT_ULMO, 1301);
constexpr VError VE_LOCALIZATION_FILE_MALFORMED = MakeVError(kCOMPONENT_ULMO, 1302);
constexpr VError VE_LOCALIZATION_NO_FOLDER = MakeVError(kCOMPONENT_ULMO, 1303);
constexpr VError VE_PREFERENCES_CANNOT_READ = MakeVError(kCOMPONENT_ULMO, 1311);
constexpr VError VE_PREFERENCES_CANNOT_WRITE = MakeVError(kCOMPONENT_ULMO, 1312);

// Pictures and drawing (1400..1419).
constexpr VError VE_PICTURE_UNKNOWN_FORMAT = MakeVError(kCOMPONENT_ULMO, 1400); // no codec reads the data
constexpr VError VE_PICTURE_BAD_DATA = MakeVError(kCOMPONENT_ULMO, 1401);
constexpr VError VE_PICTURE_TRUNCATED = MakeVError(kCOMPONENT_ULMO, 1402);
constexpr VError VE_PICTURE_TOO_LARGE = MakeVError(kCOMPONENT_ULMO, 1403); // dimensions over the image limits
constexpr VError VE_PICTURE_CANNOT_ENCODE = MakeVError(kCOMPONENT_ULMO, 1404);
constexpr VError VE_PICTURE_NO_COMPRESSOR = MakeVError(kCOMPONENT_ULMO, 1405); // no image compressor of the type asked
constexpr VError VE_PAINT_SURFACE_FAILED = MakeVError(kCOMPONENT_ULMO, 1410); // a drawing surface could not be made or finished
constexpr VError VE_PAINT_NO_FONTS = MakeVError(kCOMPONENT_ULMO, 1411); // the font configuration file could not be loaded

// Print jobs (1420..1429).
constexpr VError VE_PRINT_NO_DOCUMENT = MakeVError(kCOMPONENT_ULMO, 1420); // a page or end without an open document
constexpr VError VE_PRINT_QUEUE_FAILED = MakeVError(kCOMPONENT_ULMO, 1421); // the print server refused or lost the job

} // namespace ulmo
