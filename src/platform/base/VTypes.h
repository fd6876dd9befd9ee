#pragma once

// Fixed-size types, error codes and four-character codes of the base toolkit.

#include <cstddef>
#include <cstdint>

namespace ulmo {

using sBYTE = int8_t;
using uBYTE = uint8_t;
using sWORD = int16_t;
using uWORD = uint16_t;
using sLONG = int32_t;
using uLONG = uint32_t;
using sLONG8 = int64_t;
using uLONG8 = uint64_t;
using Real = double;
using SmallReal = float;
using UniChar = char16_t;
using VIndex = sLONG;	// positions in strings and lists count from 1
using VSize = size_t;
using OsType = uint32_t;

// 64-bit error code: four-character component signature in the high half,
// signed error number in the low half.
using VError = uint64_t;
constexpr VError VE_OK = 0;

constexpr OsType MakeOsType(const char (&code)[5])
{
	return (OsType(uBYTE(code[0])) << 24) | (OsType(uBYTE(code[1])) << 16) | (OsType(uBYTE(code[2])) << 8) | OsType(uBYTE(code[3]));
}

constexpr VError MakeVError(OsType component, sLONG number)
{
	return (VError(component) << 32) | VError(uLONG(number));
}

constexpr OsType ERRCODE_FROM_VERROR(VError e) { return OsType(e >> 32); }
constexpr sLONG NATIVE_ERRCODE_FROM_VERROR(VError e) { return sLONG(uLONG(e & 0xFFFFFFFFu)); }

constexpr OsType kCOMPONENT_ULMO = MakeOsType("ulmo");

// Errors of the toolkit itself (component 'ulmo').
constexpr VError VE_UNKNOWN_ERROR = MakeVError(kCOMPONENT_ULMO, 1);
constexpr VError VE_MEMORY_FULL = MakeVError(kCOMPONENT_ULMO, 2);
constexpr VError VE_INDEX_OUT_OF_RANGE = MakeVError(kCOMPONENT_ULMO, 3);
constexpr VError VE_INVALID_PARAMETER = MakeVError(kCOMPONENT_ULMO, 4);
constexpr VError VE_UNIMPLEMENTED = MakeVError(kCOMPONENT_ULMO, 5);
constexpr VError VE_STRING_CONVERSION_FAILED = MakeVError(kCOMPONENT_ULMO, 10);
constexpr VError VE_VALUE_CANNOT_BE_SERIALIZED = MakeVError(kCOMPONENT_ULMO, 100);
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
constexpr VError VE_FILE_BAD_NAME = MakeVError(kCOMPONENT_ULMO, 614);	// the path names no file
constexpr VError VE_FILE_CANNOT_RESOLVE_ALIAS = MakeVError(kCOMPONENT_ULMO, 615);
constexpr VError VE_FILE_CANNOT_CREATE_ALIAS = MakeVError(kCOMPONENT_ULMO, 616);
constexpr VError VE_FILE_CANNOT_SET_SIZE = MakeVError(kCOMPONENT_ULMO, 617);
constexpr VError VE_FILE_CANNOT_GET_VOLUME_INFO = MakeVError(kCOMPONENT_ULMO, 618);
constexpr VError VE_FILE_CANNOT_FLUSH = MakeVError(kCOMPONENT_ULMO, 619);
constexpr VError VE_FOLDER_NOT_FOUND = MakeVError(kCOMPONENT_ULMO, 650);
constexpr VError VE_FOLDER_NOT_EMPTY = MakeVError(kCOMPONENT_ULMO, 651);
constexpr VError VE_FOLDER_CANNOT_DELETE = MakeVError(kCOMPONENT_ULMO, 652);
constexpr VError VE_FOLDER_ALREADY_EXISTS = MakeVError(kCOMPONENT_ULMO, 653);	// also: a folder holds a file's name
constexpr VError VE_FOLDER_CANNOT_CREATE = MakeVError(kCOMPONENT_ULMO, 654);
constexpr VError VE_FOLDER_CANNOT_RENAME = MakeVError(kCOMPONENT_ULMO, 655);
constexpr VError VE_FOLDER_CANNOT_MOVE = MakeVError(kCOMPONENT_ULMO, 656);
constexpr VError VE_FOLDER_CANNOT_COPY = MakeVError(kCOMPONENT_ULMO, 657);
constexpr VError VE_DISK_FULL = MakeVError(kCOMPONENT_ULMO, 658);
constexpr VError VE_FOLDER_CANNOT_LIST = MakeVError(kCOMPONENT_ULMO, 659);

// Operating-system errors carry errno as their number under this component.
constexpr OsType kCOMPONENT_POSIX = MakeOsType("POSX");
constexpr VError MakePosixError(int inErrno) { return MakeVError(kCOMPONENT_POSIX, inErrno); }

// Three-way comparison results.
enum CompareResult : sLONG {
	CR_SMALLER = -1,
	CR_EQUAL = 0,
	CR_BIGGER = 1,
	CR_UNRORDERED = 2
};

}	// namespace ulmo
