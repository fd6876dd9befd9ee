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
using VIndex = sLONG; // positions in strings and lists count from 1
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

} // namespace ulmo

// Every number of the toolkit's own component.
#include "platform/base/VErrorCodes.h"
