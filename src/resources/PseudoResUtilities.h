#pragma once

// Small conversions the container kinds share: dates as the Mac count of seconds since
// 1904, 64-bit byte reversal, values written to byte-swapping streams, 64-bit bag values and
// the retaining assignment of counted objects.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

namespace ulmo {
class VStream;
}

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

// 4 or 8 bytes to the stream, byte-reversed when its swap flag is set; the stream's error.
[[nodiscard]] ulmo::VError PutLongSwapped(ulmo::VStream& ioStream, ulmo::sLONG inValue);
[[nodiscard]] ulmo::VError PutLong8Swapped(ulmo::VStream& ioStream, ulmo::sLONG8 inValue);

// The key's value as a 64-bit integer; false and 0 when the bag has no such key.
bool GetBagLong8(const ulmo::VValueBag& inBag, const ulmo::VValueBag::StKey& inKey, ulmo::sLONG8& outValue);
void SetBagLong8(ulmo::VValueBag& ioBag, const ulmo::VValueBag::StKey& inKey, ulmo::sLONG8 inValue);

// *ioHeld becomes inObject, retained, and the object held before is released; nothing when
// they are the same or ioHeld is null.
template <class T>
void RetainAssign(T** ioHeld, T* inObject)
{
	if (!ioHeld || *ioHeld == inObject)
		return;
	if (inObject)
		inObject->Retain();
	T* before = *ioHeld;
	*ioHeld = inObject;
	if (before)
		before->Release();
}
