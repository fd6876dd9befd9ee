#pragma once

// Small conversions the container kinds share: dates as the Mac count of seconds since
// 1904, and 64-bit byte reversal.

#include "platform/base/VTime.h"

class VResourceInfo;

// 1904-01-01 00:00:00 (local time with inLocal, else UTC) plus the signed seconds.
void MacSecondsToTime(ulmo::sLONG inSeconds, ulmo::VTime& outTime, bool inLocal);
// Whole seconds from 1904-01-01 00:00:00 UTC, cut to 32 bits.
void TimeToMacSeconds(const ulmo::VTime& inTime, ulmo::sLONG& outSeconds);
// Of the info's date, or of now without an info.
ulmo::sLONG MacSecondsOfInfo(const VResourceInfo* inInfo);
// Reverses the byte order of one 64-bit value in place.
void FlipLong8(void* ioBytes);
// Each whole or partial 8-byte element from inFirst up to inEnd; none when inEnd precedes.
void FlipLong8Array(void* inFirst, void* inEnd);
