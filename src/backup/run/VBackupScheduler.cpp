/*
 * Works out when the next automatic backup falls, from the frequency in the settings and the time
 * of the last backup. GetNextBackupTime takes its base from BaseTime, then steps on by hours or
 * days or computes a weekly or monthly slot; IsBackupDue compares the result with the clock. Dates
 * go through LocalTime, so days and months are those of the local calendar. The settings are
 * reached through a plain pointer and must outlive the scheduler.
 */
#include "backup/run/VBackupScheduler.h"

#include <algorithm>
#include <ctime>

namespace ulmo {

namespace {

// The one slot behind both accessors. It is a plain pointer: replacing it frees nothing, so
// whoever set the scheduler still owns it.
VBackupScheduler*& TheScheduler()
{
	static VBackupScheduler* scheduler = nullptr;
	return scheduler;
}

VTime SystemNow()
{
	return VTime::Now();
}

// A local date and time of day, normalised through the system's calendar.
struct LocalTime {
	std::tm fParts{};

	explicit LocalTime(const VTime& inTime)
	{
		// Milliseconds are dropped here, so a time that goes through ToTime comes back in whole
		// seconds.
		const std::time_t seconds = std::time_t(inTime.GetMillisecondsSince1970() / 1000);
		localtime_r(&seconds, &fParts);
	}
	VTime ToTime()
	{
		// -1 lets mktime decide whether daylight time applies on the resulting date; the flag of
		// the original date could shift the time by an hour.
		fParts.tm_isdst = -1;
		const std::time_t seconds = std::mktime(&fParts);
		VTime time;
		time.FromMillisecondsSince1970(sLONG8(seconds) * 1000);
		return time;
	}
	sLONG SecondsOfDayValue() const { return SecondsOfDay(fParts.tm_hour, fParts.tm_min, fParts.tm_sec); }
	void SetTimeOfDay(sLONG inSeconds)
	{
		fParts.tm_hour = inSeconds / 3600;
		fParts.tm_min = (inSeconds / 60) % 60;
		fParts.tm_sec = inSeconds % 60;
	}
	void AddDays(sLONG inDays)
	{
		fParts.tm_mday += inDays;
		Normalise();
	}
	// To the first of the month inMonths on.
	void AddMonths(sLONG inMonths)
	{
		// The day goes to 1 before the month moves: 31 January plus one month would otherwise be
		// normalised into March. A month past December carries into the next year.
		fParts.tm_mday = 1;
		fParts.tm_mon += inMonths;
		Normalise();
	}
	void Normalise()
	{
		// The time of day is put aside and restored without a further mktime, so a day step keeps
		// the wall clock time.
		const sLONG seconds = SecondsOfDayValue();
		fParts.tm_hour = 12; // no daylight change moves noon to another day
		fParts.tm_isdst = -1;
		std::mktime(&fParts);
		SetTimeOfDay(seconds);
	}
	sLONG DaysInMonth() const { return VTime::GetDaysInMonth(fParts.tm_year + 1900, fParts.tm_mon + 1); }
	bool IsLastDayOfMonth() const { return fParts.tm_mday == DaysInMonth(); }
	bool SameDate(const LocalTime& inOther) const
	{
		// tm_yday is only refreshed by the system's calendar calls, so compare dates after
		// Normalise, not right after changing tm_mday.
		return fParts.tm_year == inOther.fParts.tm_year && fParts.tm_yday == inOther.fParts.tm_yday;
	}
	// 0 Sunday .. 6 Saturday.
	sLONG Weekday() const { return fParts.tm_wday; }
};

} // namespace

VBackupScheduler* GetBackupScheduler()
{
	return TheScheduler();
}

void SetBackupScheduler(VBackupScheduler* inScheduler)
{
	TheScheduler() = inScheduler;
}

void SetLastDayOfMonth(VTime& ioTime)
{
	LocalTime local(ioTime);
	local.fParts.tm_mday = local.DaysInMonth();
	ioTime = local.ToTime();
}

sLONG TimeSecondsOfDay(const VTime& inTime)
{
	return LocalTime(inTime).SecondsOfDayValue();
}

VBackupScheduler::VBackupScheduler(const VBackupSettings* inSettings)
	: fSettings(inSettings)
	, fClock(SystemNow)
{}

void VBackupScheduler::Start()
{
	fStarted = true;
	const VTime& last = fSettings->GetLastBackupTime();
	if (!last.IsNull() && (fLastBackupTime.IsNull() || last.GetMilliseconds() > fLastBackupTime.GetMilliseconds()))
		fLastBackupTime = last;
}

void VBackupScheduler::NotifyBackupStarted()
{
	// Set before the listeners run, so one that asks IsBackupRunning already sees the new state.
	fRunning = true;
	for (const auto& listener : fStartListeners)
		listener();
}

void VBackupScheduler::NotifyBackupEnded()
{
	fRunning = false;
	for (const auto& listener : fEndListeners)
		listener();
}

VTime VBackupScheduler::BaseTime() const
{
	if (!fLastBackupTime.IsNull())
		return fLastBackupTime;
	// With no backup known, the base is one millisecond before now, because a slot must lie
	// strictly after the base: one falling exactly now still counts.
	VTime now = Now();
	now.AddMilliseconds(-1);
	return now;
}

// The first slot after the base: its date at the time of day, stepped by the period.
VTime VBackupScheduler::StepTime(const VTime& inBase, sLONG inTimeOfDay, sLONG inEvery, bool inDays) const
{
	// A step of zero or less would keep the loop below from ever passing the base.
	const sLONG step = std::max<sLONG>(inEvery, 1);
	LocalTime slot(inBase);
	slot.SetTimeOfDay(inTimeOfDay);
	VTime time = slot.ToTime();
	// Days step through the local calendar, so a 02:00 backup stays at 02:00 across a daylight
	// change; hours are fixed spans of 3,600,000 ms.
	auto advance = [&] {
		if (inDays) {
			LocalTime next(time);
			next.AddDays(step);
			time = next.ToTime();
		} else {
			time.AddMilliseconds(sLONG8(step) * 3600000);
		}
	};
	// With a base of 10:30, a start of 08:00 and 4 hours, 08:00 is not after the base and 12:00 is
	// returned. One failed attempt then moves it to 16:00 when retries wait for the next date.
	while (time.GetMilliseconds() <= inBase.GetMilliseconds())
		advance();
	if (fFailedAttempts > 0 && fSettings->GetRetryAtNextScheduledDate())
		for (sLONG i = 0; i < fFailedAttempts; ++i)
			advance();
	return time;
}

VTime VBackupScheduler::ComputeWeeklyTime(const VTime& inBase) const
{
	const VBackupSettings& s = *fSettings;
	LocalTime base(inBase);
	const LocalTime today(Now());
	const sLONG baseSeconds = SecondsOfDay(base.fParts.tm_hour, base.fParts.tm_min, 0);
	// The base's own day only counts when it is today, is flagged and its time is still ahead.
	if (base.SameDate(today) && s.IsWeekdaySaved(base.Weekday()) && baseSeconds < s.GetWeekdayTime(base.Weekday())) {
		base.SetTimeOfDay(s.GetWeekdayTime(base.Weekday()));
		return base.ToTime();
	}
	LocalTime day = base;
	if (base.Weekday() != 0) {
		// The days after the base up to and including its Sunday.
		do {
			day.AddDays(1);
			if (s.IsWeekdaySaved(day.Weekday())) {
				day.SetTimeOfDay(s.GetWeekdayTime(day.Weekday()));
				return day.ToTime();
			}
		} while (day.Weekday() != 0);
	}
	// The day is a Sunday here, either the base or the end of the loop. Every 1 week adds 1 day,
	// to the next Monday; every 2 weeks adds 8, skipping a week.
	day.AddDays(7 * std::max<sLONG>(s.GetWeeklyEvery(), 1) - 6); // that week's Monday
	for (int i = 0; i < 7; ++i, day.AddDays(1)) {
		if (s.IsWeekdaySaved(day.Weekday())) {
			day.SetTimeOfDay(s.GetWeekdayTime(day.Weekday()));
			return day.ToTime();
		}
	}
	// No day is flagged: the loop has run on to the following Monday, so step back and use
	// Monday's time. The result is thus a real time even with an empty week.
	day.AddDays(-7);
	day.SetTimeOfDay(s.GetWeekdayTime(1));
	return day.ToTime();
}

VTime VBackupScheduler::ComputeMonthlyTime(const VTime& inBase) const
{
	const VBackupSettings& s = *fSettings;
	const sLONG every = std::max<sLONG>(s.GetMonthlyEvery(), 1);
	const sLONG wanted = s.GetMonthlyDay();
	LocalTime base(inBase);
	// A time equal to the base's counts as passed, or the slot just served would be returned
	// again.
	const bool notLater = s.GetMonthlyTime() <= base.SecondsOfDayValue();
	bool advance;
	if (wanted == kLastDayOfMonth)
		advance = base.IsLastDayOfMonth() && notLater;
	else
		advance = wanted < base.fParts.tm_mday || (wanted == base.fParts.tm_mday && notLater);
	// For day 10, a base of 15 March has passed it and moves on to 10 April when the period is 1;
	// for day 20 it stays in March.
	LocalTime slot = base;
	slot.AddMonths(advance ? every : 0);
	if (fFailedAttempts > 0 && s.GetRetryAtNextScheduledDate())
		slot.AddMonths(fFailedAttempts * every);
	// Days 1 to 28 exist in every month and are taken as they are; other numbers give the last
	// day, such as 28 or 29 in February.
	slot.fParts.tm_mday = wanted >= 1 && wanted < kLastDayOfMonth ? wanted : slot.DaysInMonth();
	slot.SetTimeOfDay(s.GetMonthlyTime());
	return slot.ToTime();
}

void VBackupScheduler::GetNextBackupTime(VTime& outTime) const
{
	const VBackupSettings& s = *fSettings;
	const VTime base = BaseTime();
	switch (s.GetFrequency()) {
		case eBackupHourly: outTime = StepTime(base, s.GetHourlyStart(), s.GetHourlyEvery(), false); break;
		case eBackupDaily: outTime = StepTime(base, s.GetDailyTime(), s.GetDailyEvery(), true); break;
		case eBackupWeekly: {
			VTime time = ComputeWeeklyTime(base);
			// StepTime and ComputeMonthlyTime add the failed attempts themselves; the weekly slot
			// is instead recomputed from its own result, once for each failure.
			if (fSettings->GetRetryAtNextScheduledDate())
				for (sLONG i = 0; i < fFailedAttempts; ++i)
					time = ComputeWeeklyTime(time);
			outTime = time;
			break;
		}
		case eBackupMonthly: outTime = ComputeMonthlyTime(base); break;
		default: outTime = VTime(); break;
	}
}

bool VBackupScheduler::IsBackupDue() const
{
	// A pending request wins over everything, even a stopped scheduler or a frequency of never.
	if (fPending)
		return true;
	if (!fStarted || fSettings->GetFrequency() == eBackupNever)
		return false;
	// Without a known backup the first one is due at once, not at the next slot.
	if (fLastBackupTime.IsNull())
		return true;
	VTime next;
	GetNextBackupTime(next);
	return !next.IsNull() && Now().GetMilliseconds() >= next.GetMilliseconds();
}

} // namespace ulmo
