/*
 * Rebuilds the stored time from local calendar parts: each setter splits the old time and the new
 * one, takes the date of one and the time of day of the other, and composes them again.
 */
#include "backup/run/VRestoreInfo.h"

namespace ulmo {

namespace {

struct Parts {
	sWORD fYear = 0, fMonth = 0, fDay = 0, fHour = 0, fMinute = 0, fSecond = 0, fMillisecond = 0;
	explicit Parts(const VTime& inTime)
	{
		// A null time leaves every part 0, which is where the midnight and the zero results come
		// from.
		if (!inTime.IsNull())
			inTime.GetLocalTime(fYear, fMonth, fDay, fHour, fMinute, fSecond, fMillisecond);
	}
};

} // namespace

VRestoreInfo& GetRestoreInfo()
{
	static VRestoreInfo info;
	return info;
}

void VRestoreInfo::SetDate(const VTime& inDate)
{
	const Parts date(inDate);
	const Parts time(fTime);
	fTime.FromLocalTime(date.fYear, date.fMonth, date.fDay, time.fHour, time.fMinute, time.fSecond, time.fMillisecond);
}

void VRestoreInfo::SetTimeOfDay(const VTime& inTime)
{
	const Parts date(fTime.IsNull() ? VTime::Now() : fTime);
	const Parts time(inTime);
	fTime.FromLocalTime(date.fYear, date.fMonth, date.fDay, time.fHour, time.fMinute, time.fSecond, time.fMillisecond);
}

void VRestoreInfo::GetLocalDate(sLONG& outYear, sLONG& outMonth, sLONG& outDay) const
{
	const Parts parts(fTime);
	outYear = parts.fYear;
	outMonth = parts.fMonth;
	outDay = parts.fDay;
}

sLONG VRestoreInfo::GetLocalSecondsOfDay() const
{
	const Parts parts(fTime);
	// 01:02:03 gives 3600 + 120 + 3 = 3723; milliseconds are dropped.
	return parts.fHour * 3600 + parts.fMinute * 60 + parts.fSecond;
}

} // namespace ulmo
