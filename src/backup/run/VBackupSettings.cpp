/*
 * Keeps the weekday tables and the attached files, and carries the whole record to and from a
 * stream. The stream holds no field names, so WriteToStream and ReadFromStream must go through the
 * same fields in the same order and with the same widths. Weekday access goes through
 * WeekdayIndex, and times set by callers are brought into 0..86399 by SecondsOfDayKept.
 */
#include "backup/run/VBackupSettings.h"

#include "platform/base/VStream.h"

namespace ulmo {

namespace {

// Day numbers (0 Sunday .. 6 Saturday) to the record's order (Monday first).
size_t WeekdayIndex(sLONG inDay)
{
	// Sunday 0 gives 6, Monday 1 gives 0, Saturday 6 gives 5. There is no range check: callers
	// must have ruled out other numbers.
	return inDay == 0 ? 6 : size_t(inDay - 1);
}

// Times of day travel as the date-time of that time on the stamp's first day.
void PutTimeOfDay(VStream& ioStream, sLONG inSeconds)
{
	// 02:00 is 7200 seconds and travels as stamp 7,200,000 ms; a negative value leaves the time as
	// constructed, so that "none given" survives the trip.
	VTime time;
	if (inSeconds >= 0)
		time.FromStamp(sLONG8(inSeconds) * 1000);
	(void)time.WriteToStream(&ioStream);
}

sLONG GetTimeOfDay(VStream& ioStream)
{
	VTime time;
	// A failed read and a null time both become -1, the mark for no time given.
	if (time.ReadFromStream(&ioStream) != VE_OK || time.IsNull())
		return -1;
	return VBackupSettings::SecondsOfDayKept(sLONG((time.GetStamp() / 1000) % 86400));
}

void PutTexts(VStream& ioStream, const std::vector<VString>& inTexts)
{
	ioStream.PutLong(sLONG(inTexts.size()));
	for (const VString& text : inTexts)
		(void)text.WriteToStream(&ioStream);
}

// A count is read, not trusted: each text is read in turn until it or the stream's end.
void GetTexts(VStream& ioStream, std::vector<VString>& outTexts)
{
	outTexts.clear();
	// A zero or negative count leaves the list empty; the former entries are already gone by then.
	const sLONG count = ioStream.GetLong();
	for (sLONG i = 0; i < count && ioStream.GetLastError() == VE_OK; ++i) {
		VString text;
		if (text.ReadFromStream(&ioStream) == VE_OK)
			outTexts.push_back(text);
	}
}

} // namespace

// -1 becomes 0 and 90000 becomes 3600. The setters therefore never store "none given"; it only
// comes from SetSingleWeeklyDay or a read record.
sLONG VBackupSettings::SecondsOfDayKept(sLONG inSeconds)
{
	if (inSeconds < 0)
		return 0;
	return inSeconds % 86400;
}

// The frequency is left alone, so the day has no effect on the schedule until the frequency is
// weekly. The constructor uses this for its default, Sunday at midnight.
void VBackupSettings::SetSingleWeeklyDay(sLONG inDay, sLONG inSeconds)
{
	fWeeklyEvery = 1;
	fWeekdaySave.fill(false);
	fWeekdayTime.fill(-1);
	if (inDay < 0 || inDay > 6)
		return;
	fWeekdaySave[WeekdayIndex(inDay)] = true;
	fWeekdayTime[WeekdayIndex(inDay)] = SecondsOfDayKept(inSeconds);
}

bool VBackupSettings::SetWeekdaySave(sLONG inDay, bool inFlag)
{
	if (inDay < 0 || inDay > 6)
		return false;
	fWeekdaySave[WeekdayIndex(inDay)] = inFlag;
	return true;
}

bool VBackupSettings::IsWeekdaySaved(sLONG inDay) const
{
	return inDay >= 0 && inDay <= 6 && fWeekdaySave[WeekdayIndex(inDay)];
}

sLONG VBackupSettings::GetWeekdayTime(sLONG inDay) const
{
	// Out of range numbers fall back to Sunday so that the index stays valid, and a day without a
	// time reads as midnight.
	const sLONG seconds = fWeekdayTime[WeekdayIndex(inDay >= 1 && inDay <= 6 ? inDay : 0)];
	return seconds < 0 ? 0 : seconds;
}

bool VBackupSettings::SetWeekdayTime(sLONG inDay, sLONG inSeconds)
{
	// The frequency must be set to weekly before the times; SetWeekdaySave has no such condition.
	if (fFrequency != eBackupWeekly || inDay < 0 || inDay > 6)
		return false;
	fWeekdayTime[WeekdayIndex(inDay)] = SecondsOfDayKept(inSeconds);
	return true;
}

VString VBackupSettings::GetAttachedFile(sLONG inNumber) const
{
	return inNumber >= 1 && inNumber <= CountAttachedFiles() ? fAttachedFiles[size_t(inNumber - 1)] : VString();
}

VError VBackupSettings::WriteToStream(VStream* ioStream, sWORD inStatusCode) const
{
	VStream& s = *ioStream;
	(void)fLastBackupPath.WriteToStream(&s);
	(void)fLastLogBackupPath.WriteToStream(&s);
	(void)fLastBackupTime.WriteToStream(&s);
	s.PutLong(fCurrentBackupSet);
	s.PutBoolean(fIncludeStructure);
	s.PutBoolean(fIncludeData);
	s.PutBoolean(fIncludeAltStructure);
	PutTexts(s, fAttachedFiles);
	(void)fDestinationFolder.WriteToStream(&s);
	s.PutBoolean(fSetNumberEnabled);
	s.PutLong(fSetNumber);
	// This flag travels as a long, unlike the other flags, and is read back as one; changing its
	// width would shift everything after it.
	s.PutLong(fBackupOnlyIfDataChanged ? 1 : 0);
	s.PutBoolean(fEraseOldBackupBefore);
	s.PutLong(fSegmentSize);
	s.PutBoolean(fRetryAtNextScheduledDate);
	VDuration delay;
	// The delay is kept in seconds but travels in milliseconds: 60 becomes 60000 and is divided
	// back on reading.
	delay.SetMilliseconds(sLONG8(fRetryDelaySeconds) * 1000);
	(void)delay.WriteToStream(&s);
	s.PutLong(fFrequency);
	s.PutLong(fHourlyEvery);
	PutTimeOfDay(s, fHourlyStart);
	s.PutLong(fDailyEvery);
	PutTimeOfDay(s, fDailyTime);
	s.PutLong(fWeeklyEvery);
	// All seven times come first, then all seven flags, both Monday first as in the arrays.
	for (sLONG seconds : fWeekdayTime)
		PutTimeOfDay(s, seconds);
	for (bool saved : fWeekdaySave)
		s.PutBoolean(saved);
	s.PutLong(fMonthlyEvery);
	PutTimeOfDay(s, fMonthlyTime);
	s.PutLong(fMonthlyDay);
	// The status code is no member of the settings, yet it sits in the middle of the record.
	s.PutWord(inStatusCode);
	s.PutBoolean(fAbortIfBackupFails);
	s.PutLong(fRetryCountBeforeAbort);
	s.PutLong(fCompression);
	s.PutLong(fRedundancy);
	s.PutLong(fInterlacing);
	s.PutBoolean(fAutomaticRestore);
	s.PutBoolean(fAutomaticLogIntegration);
	s.PutBoolean(fAutomaticRestart);
	return s.GetLastError();
}

// Members are overwritten as they are read, so after an error the object can hold a mixture of old
// and new values.
VError VBackupSettings::ReadFromStream(VStream* ioStream, sWORD* outStatusCode)
{
	VStream& s = *ioStream;
	(void)fLastBackupPath.ReadFromStream(&s);
	(void)fLastLogBackupPath.ReadFromStream(&s);
	(void)fLastBackupTime.ReadFromStream(&s);
	fCurrentBackupSet = s.GetLong();
	fIncludeStructure = s.GetBoolean();
	fIncludeData = s.GetBoolean();
	fIncludeAltStructure = s.GetBoolean();
	GetTexts(s, fAttachedFiles);
	(void)fDestinationFolder.ReadFromStream(&s);
	fSetNumberEnabled = s.GetBoolean();
	fSetNumber = s.GetLong();
	fBackupOnlyIfDataChanged = s.GetLong() != 0;
	fEraseOldBackupBefore = s.GetBoolean();
	fSegmentSize = s.GetLong();
	fRetryAtNextScheduledDate = s.GetBoolean();
	VDuration delay;
	(void)delay.ReadFromStream(&s);
	fRetryDelaySeconds = sLONG(delay.ConvertToMilliseconds() / 1000);
	fFrequency = s.GetLong();
	// Periods are stored as read, without a range check; the scheduler treats those below 1 as 1.
	fHourlyEvery = s.GetLong();
	fHourlyStart = GetTimeOfDay(s);
	fDailyEvery = s.GetLong();
	fDailyTime = GetTimeOfDay(s);
	fWeeklyEvery = s.GetLong();
	for (sLONG& seconds : fWeekdayTime)
		seconds = GetTimeOfDay(s);
	for (bool& saved : fWeekdaySave)
		saved = s.GetBoolean();
	fMonthlyEvery = s.GetLong();
	fMonthlyTime = GetTimeOfDay(s);
	fMonthlyDay = s.GetLong();
	// Read even when the caller does not want it, as the fields behind it would otherwise be
	// misread.
	const sWORD status = s.GetWord();
	if (outStatusCode)
		*outStatusCode = status;
	fAbortIfBackupFails = s.GetBoolean();
	fRetryCountBeforeAbort = s.GetLong();
	fCompression = s.GetLong();
	fRedundancy = s.GetLong();
	fInterlacing = s.GetLong();
	fAutomaticRestore = s.GetBoolean();
	fAutomaticLogIntegration = s.GetBoolean();
	fAutomaticRestart = s.GetBoolean();
	return s.GetLastError();
}

} // namespace ulmo
