/*
 * Converts between Mac seconds and VTime through one epoch helper, and reverses the bytes of
 * integers for arrays and swapping streams. Both date directions work on millisecond stamps
 * counted from that epoch. The stream writers swap a local copy and then put its raw bytes.
 */
#include "resources/PseudoResUtilities.h"

#include "platform/base/VStream.h"

#include "resources/CPseudoResContainer.h"

#include <algorithm>

using namespace ulmo;

namespace {

VTime MacEpoch(bool inLocal)
{
	VTime epoch;
	if (inLocal)
		(void)epoch.FromLocalTime(1904, 1, 1);
	else
		(void)epoch.FromUTCTime(1904, 1, 1);
	return epoch;
}

} // namespace

void MacSecondsToTime(sLONG inSeconds, VTime& outTime, bool inLocal)
{
	// Widened before the multiplication: in 32 bits, more than 2,147,483 seconds would overflow
	// once turned into milliseconds.
	outTime.FromStamp(MacEpoch(inLocal).GetStamp() + sLONG8(inSeconds) * 1000);
}

void TimeToMacSeconds(const VTime& inTime, sLONG& outSeconds)
{
	// A time 1,500 ms before the epoch gives -((1500 + 999) / 1000) = -2, where plain division
	// would give -1.
	sLONG8 difference = inTime.GetStamp() - MacEpoch(false).GetStamp();
	// Whole seconds toward minus infinity, then the low 32 bits as the stored field keeps them.
	sLONG8 seconds = difference >= 0 ? difference / 1000 : -((-difference + 999) / 1000);
	outSeconds = sLONG(uLONG(seconds));
}

sLONG MacSecondsOfInfo(const VResourceInfo* inInfo)
{
	sLONG seconds = 0;
	TimeToMacSeconds(inInfo ? inInfo->GetDate() : VTime::Now(), seconds);
	return seconds;
}

void FlipLong8(void* ioBytes)
{
	auto* bytes = static_cast<uBYTE*>(ioBytes);
	std::reverse(bytes, bytes + 8);
}

void FlipLong8Array(void* inFirst, void* inEnd)
{
	auto* first = static_cast<uBYTE*>(inFirst);
	auto* end = static_cast<uBYTE*>(inEnd);
	if (end <= first)
		return;
	// Rounds up: 12 bytes make 2 elements, and the second is flipped as a full 8 bytes, so the
	// memory must reach to byte 16.
	size_t count = (size_t(end - first) + 7) / 8;
	for (size_t i = 0; i < count; ++i)
		FlipLong8(first + 8 * i);
}

VError PutLongSwapped(VStream& ioStream, sLONG inValue)
{
	uLONG bytes = uLONG(inValue);
	if (ioStream.NeedSwap())
		bytes = SwapLong(bytes);
	return ioStream.PutData(&bytes, 4);
}

VError PutLong8Swapped(VStream& ioStream, sLONG8 inValue)
{
	uLONG8 bytes = uLONG8(inValue);
	if (ioStream.NeedSwap())
		FlipLong8(&bytes);
	return ioStream.PutData(&bytes, 8);
}

bool GetBagLong8(const VValueBag& inBag, const VValueBag::StKey& inKey, sLONG8& outValue)
{
	outValue = 0;
	return inBag.GetLong8(inKey, outValue);
}

void SetBagLong8(VValueBag& ioBag, const VValueBag::StKey& inKey, sLONG8 inValue)
{
	ioBag.SetLong8(inKey, inValue);
}
