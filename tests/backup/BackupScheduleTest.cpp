// The scheduler's next backup times by schedule, with the time now set by the test, and when
// a backup is due.

#include "backup/run/VBackupScheduler.h"
#include "backup/run/VRestoreInfo.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

using namespace ulmo;

namespace backup_schedule {

VTime Local(int inYear, int inMonth, int inDay, int inHour, int inMinute = 0)
{
	VTime time;
	time.FromLocalTime(inYear, inMonth, inDay, inHour, inMinute, 0);
	return time;
}

std::string Text(const VTime& inTime)
{
	if (inTime.IsNull())
		return "never";
	sWORD y, mo, d, h, mi, s, ms;
	inTime.GetLocalTime(y, mo, d, h, mi, s, ms);
	char text[64];
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", int(y), int(mo), int(d), int(h), int(mi));
	return text;
}

VTime gNow;
VTime TestNow()
{
	return gNow;
}

struct Schedule {
	const char* fWhat;
	std::function<void(VBackupSettings&)> fSet;
	VTime fLast;
	sLONG fFailed;
	const char* fNext;
};

TEST(BackupScheduler, NextTimeFollowsTheSchedule)
{
	// The days are copied: an initializer list's elements end with the full expression.
	auto weekly = [](std::initializer_list<sLONG> inList, sLONG inSeconds) {
		return [days = std::vector<sLONG>(inList), inSeconds](VBackupSettings& s) {
			s.SetFrequency(eBackupWeekly);
			s.SetSingleWeeklyDay(-1, 0);
			for (sLONG day : days) {
				s.SetWeekdaySave(day, true);
				s.SetWeekdayTime(day, inSeconds);
			}
		};
	};
	const Schedule cases[] = {
		{ "hourly every 0 is every hour", [](VBackupSettings& s) { s.SetFrequency(eBackupHourly); s.SetHourlyEvery(0); }, Local(2025, 3, 4, 10, 30), 0, "2025-03-04 11:00" },
		{ "hourly every 12 from 06:00", [](VBackupSettings& s) { s.SetFrequency(eBackupHourly); s.SetHourlyEvery(12); s.SetHourlyStart(6 * 3600); }, Local(2025, 3, 4, 7), 0, "2025-03-04 18:00" },
		{ "daily at 02:00", [](VBackupSettings& s) { s.SetFrequency(eBackupDaily); s.SetDailyTime(2 * 3600); }, Local(2025, 3, 4, 3), 0, "2025-03-05 02:00" },
		{ "two failures retried at the next dates", [](VBackupSettings& s) { s.SetFrequency(eBackupDaily); s.SetDailyTime(2 * 3600); s.SetRetryAtNextScheduledDate(true); }, Local(2025, 3, 4, 3), 2, "2025-03-07 02:00" },
		{ "two failures retried soon", [](VBackupSettings& s) { s.SetFrequency(eBackupDaily); s.SetDailyTime(2 * 3600); }, Local(2025, 3, 4, 3), 2, "2025-03-05 02:00" },
		{ "hourly, two failures skip two slots", [](VBackupSettings& s) { s.SetFrequency(eBackupHourly); s.SetHourlyEvery(1); s.SetRetryAtNextScheduledDate(true); }, Local(2025, 3, 4, 10, 30), 2, "2025-03-04 13:00" },
		{ "last day of a leap February", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(29); s.SetMonthlyTime(3600); }, Local(2024, 2, 10, 12), 0, "2024-02-29 01:00" },
		{ "last day of February", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(29); s.SetMonthlyTime(3600); }, Local(2025, 2, 10, 12), 0, "2025-02-28 01:00" },
		{ "after the last day of January", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(29); s.SetMonthlyTime(3600); }, Local(2025, 1, 31, 1), 0, "2025-02-28 01:00" },
		{ "a day above 29 is the last day", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(31); s.SetMonthlyTime(3600); }, Local(2025, 4, 2, 12), 0, "2025-04-30 01:00" },
		{ "the same day before its time", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(15); s.SetMonthlyTime(3600); }, Local(2025, 3, 15, 0, 30), 0, "2025-03-15 01:00" },
		{ "the same day after its time", [](VBackupSettings& s) { s.SetFrequency(eBackupMonthly); s.SetMonthlyDay(15); s.SetMonthlyEvery(2); s.SetMonthlyTime(3600); }, Local(2025, 3, 15, 2), 0, "2025-05-15 01:00" },
		{ "weekly without a day", weekly({}, 0), Local(2025, 3, 5, 10), 0, "2025-03-10 00:00" },
		{ "weekly, later this week", weekly({ 2, 5 }, 9 * 3600), Local(2025, 3, 5, 10), 0, "2025-03-07 09:00" },
		{ "weekly, into next week", weekly({ 2, 5 }, 9 * 3600), Local(2025, 3, 8, 10), 0, "2025-03-11 09:00" },
		{ "weekly from a Sunday", weekly({ 0 }, 9 * 3600), Local(2025, 3, 9, 10), 0, "2025-03-16 09:00" },
		{ "weekly, two failures", [&](VBackupSettings& s) { weekly({ 2, 5 }, 9 * 3600)(s); s.SetRetryAtNextScheduledDate(true); }, Local(2025, 3, 5, 10), 2, "2025-03-14 09:00" },
		{ "never", [](VBackupSettings& s) { s.SetFrequency(eBackupNever); }, Local(2025, 3, 5, 10), 0, "never" },
	};
	gNow = Local(2025, 3, 1, 0);
	for (const Schedule& c : cases) {
		VBackupSettings settings;
		c.fSet(settings);
		VBackupScheduler scheduler(&settings);
		scheduler.SetClock(TestNow);
		scheduler.SetLastBackupTime(c.fLast);
		scheduler.SetFailedAttemptCount(c.fFailed);
		VTime next;
		scheduler.GetNextBackupTime(next);
		EXPECT_EQ(Text(next), c.fNext) << c.fWhat;
	}
}

TEST(BackupScheduler, WeeklyTodayBeforeItsTime)
{
	VBackupSettings settings;
	settings.SetFrequency(eBackupWeekly);
	settings.SetSingleWeeklyDay(3, 15 * 3600); // Wednesday
	VBackupScheduler scheduler(&settings);
	scheduler.SetClock(TestNow);
	gNow = Local(2025, 3, 5, 11);
	scheduler.SetLastBackupTime(Local(2025, 3, 5, 10));
	VTime next;
	scheduler.GetNextBackupTime(next);
	EXPECT_EQ(Text(next), "2025-03-05 15:00");
	scheduler.SetLastBackupTime(Local(2025, 3, 5, 16));
	scheduler.GetNextBackupTime(next);
	EXPECT_EQ(Text(next), "2025-03-12 15:00");
}

TEST(BackupScheduler, DueWhenPendingStartedAndPastTheNextTime)
{
	VBackupSettings settings;
	settings.SetFrequency(eBackupDaily);
	settings.SetDailyTime(2 * 3600);
	VBackupScheduler scheduler(&settings);
	scheduler.SetClock(TestNow);
	gNow = Local(2025, 3, 5, 1);
	EXPECT_FALSE(scheduler.IsBackupDue()) << "not started";
	scheduler.SetBackupPending(true);
	EXPECT_TRUE(scheduler.IsBackupDue());
	scheduler.SetBackupPending(false);
	scheduler.Start();
	EXPECT_TRUE(scheduler.IsBackupDue()) << "no backup was ever made";
	settings.SetLastBackupTime(Local(2025, 3, 4, 3));
	scheduler.Start();
	EXPECT_EQ(Text(scheduler.GetLastBackupTime()), "2025-03-04 03:00");
	EXPECT_FALSE(scheduler.IsBackupDue());
	gNow = Local(2025, 3, 5, 2);
	EXPECT_TRUE(scheduler.IsBackupDue());
	settings.SetFrequency(eBackupNever);
	EXPECT_FALSE(scheduler.IsBackupDue());
	int started = 0, ended = 0;
	scheduler.ConnectStarted([&] { ++started; });
	scheduler.ConnectEnded([&] { ++ended; });
	scheduler.NotifyBackupStarted();
	EXPECT_TRUE(scheduler.IsBackupRunning());
	scheduler.NotifyBackupEnded();
	EXPECT_FALSE(scheduler.IsBackupRunning());
	EXPECT_EQ(started * 10 + ended, 11);
}

TEST(BackupScheduler, LastDayOfMonth)
{
	const std::pair<VTime, const char*> cases[] = {
		{ Local(2024, 2, 3, 5), "2024-02-29 05:00" }, { Local(2023, 2, 3, 5), "2023-02-28 05:00" },
		{ Local(2025, 4, 1, 5), "2025-04-30 05:00" }, { Local(2025, 12, 31, 5), "2025-12-31 05:00" },
	};
	for (const auto& [time, expected] : cases) {
		VTime t = time;
		SetLastDayOfMonth(t);
		EXPECT_EQ(Text(t), expected);
	}
	EXPECT_EQ(TimeSecondsOfDay(Local(2025, 1, 1, 13, 20)), SecondsOfDay(13, 20, 0));
}

} // namespace backup_schedule

namespace restore_info {

TEST(RestoreInfo, DateAndTimeOfDayAreReplacedApart)
{
	ulmo::VRestoreInfo info;
	sLONG year = 1, month = 1, day = 1;
	info.GetLocalDate(year, month, day);
	EXPECT_EQ(year * 10000 + month * 100 + day, 0) << "no time set";
	info.SetTime(backup_schedule::Local(2025, 3, 4, 10, 20));
	info.SetDate(backup_schedule::Local(2024, 12, 31, 23, 59));
	info.GetLocalDate(year, month, day);
	EXPECT_EQ(year * 10000 + month * 100 + day, 20241231);
	EXPECT_EQ(info.GetLocalSecondsOfDay(), 10 * 3600 + 20 * 60);
	info.SetTimeOfDay(backup_schedule::Local(2000, 1, 1, 7, 5));
	EXPECT_EQ(backup_schedule::Text(info.GetTime()), "2024-12-31 07:05");
	ulmo::VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), ulmo::VE_OK);
	ASSERT_EQ(info.WriteToStream(&stream), ulmo::VE_OK);
	ASSERT_EQ(stream.CloseWriting(), ulmo::VE_OK);
	ASSERT_EQ(stream.OpenReading(), ulmo::VE_OK);
	ulmo::VRestoreInfo back;
	ASSERT_EQ(back.ReadFromStream(&stream), ulmo::VE_OK);
	EXPECT_EQ(back.GetTime().GetMilliseconds(), info.GetTime().GetMilliseconds());
}

} // namespace restore_info
