#pragma once

// Date-times and durations, both counted in milliseconds.
//
// A VTime is a moment in UTC on the proleptic Gregorian calendar. Its stamp counts the
// milliseconds since 0000-01-01T00:00:00Z. The null (empty) date has no calendar fields: it
// reads as year, month and day 0, its stamp is 0, and its text is "0000-00-00T00:00:00.000Z".

#include "platform/base/VValue.h"

namespace ulmo {

class VDuration : public VValueSingle {
public:
	VDuration() = default;
	explicit VDuration(sLONG8 inMilliseconds)
		: fMilliseconds(inMilliseconds)
	{}

	void SetDuration(sLONG8 inDays, sLONG8 inHours, sLONG8 inMinutes, sLONG8 inSeconds, sLONG8 inMilliseconds);
	void SetMilliseconds(sLONG8 inMilliseconds)
	{
		fMilliseconds = inMilliseconds;
		fIsNull = false;
	}
	sLONG8 ConvertToMilliseconds() const { return fMilliseconds; }
	// Whole seconds, the fraction cut toward zero.
	sLONG8 ConvertToSeconds() const { return fMilliseconds / 1000; }
	void Clear() { SetMilliseconds(0); }

	// Sums saturate at the bounds of 64 bits.
	void Add(const VDuration& inDuration);
	void Substract(const VDuration& inDuration);

	ValueKind GetValueKind() const override { return VK_DURATION; }
	VValue* Clone() const override { return new VDuration(*this); }
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	// The milliseconds (saturated to 32 bits by GetLong).
	sLONG GetLong() const override;
	sLONG8 GetLong8() const override { return fMilliseconds; }
	Real GetReal() const override { return Real(fMilliseconds); }
	// "[-]H:MM:SS", with ".mmm" when there are milliseconds; hours are not cut at 24.
	void GetString(VString& outString) const override;
	void FromLong(sLONG inValue) override { SetMilliseconds(inValue); }
	void FromLong8(sLONG8 inValue) override { SetMilliseconds(inValue); }
	void FromReal(Real inValue) override;
	// Reads the text form of GetString, or else a number of milliseconds.
	void FromString(const VString& inString) override;
	void FromValue(const VValueSingle& inValue) override;
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

private:
	sLONG8 fMilliseconds = 0;
};

class VTime : public VValueSingle {
public:
	// The null date.
	VTime() { fIsNull = true; }

	static VTime Now();
	void FromSystemTime();

	// The stamp: milliseconds since 0000-01-01T00:00:00Z; 0 is the null date.
	sLONG8 GetStamp() const { return fIsNull ? 0 : fStamp; }
	void FromStamp(sLONG8 inStamp);
	sLONG8 GetMilliseconds() const { return GetStamp(); }
	// Milliseconds since 1970-01-01T00:00:00Z, the count JSON dates and the system clock use
	// (0 for the null date, as for that moment itself: callers that keep both test IsNull).
	sLONG8 GetMillisecondsSince1970() const;
	void FromMillisecondsSince1970(sLONG8 inMilliseconds);
	void Clear() { SetNull(true); }
	void SetNull(bool inIsNull = true) override;

	// Year, month and day 0 give the null date, and so does a month or day 0. Fields out of
	// their range (month 13, February 30, hour 24 ...) are refused: false, time unchanged.
	bool FromUTCTime(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour = 0, sLONG inMinute = 0, sLONG inSecond = 0, sLONG inMillisecond = 0);
	void GetUTCTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute, sWORD& outSecond, sWORD& outMillisecond) const;
	// The same in this machine's time zone.
	bool FromLocalTime(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour = 0, sLONG inMinute = 0, sLONG inSecond = 0, sLONG inMillisecond = 0);
	void GetLocalTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute, sWORD& outSecond, sWORD& outMillisecond) const;
	// Offset of local time from UTC at this moment, in seconds.
	sLONG GetLocalOffset() const;

	// UTC fields.
	sWORD GetYear() const;
	sWORD GetMonth() const;
	sWORD GetDay() const;
	sWORD GetHour() const;
	sWORD GetMinute() const;
	sWORD GetSecond() const;
	sWORD GetMillisecond() const;
	// Each changes one UTC field and keeps the others (a null date starts from 0000-01-01);
	// a day past the end of the new month becomes its last day. False when out of range.
	bool SetYear(sLONG inYear);
	bool SetMonth(sLONG inMonth);
	bool SetDay(sLONG inDay);
	bool SetHour(sLONG inHour);
	bool SetMinute(sLONG inMinute);
	bool SetSecond(sLONG inSecond);
	bool SetMillisecond(sLONG inMillisecond);

	// 0 for Sunday to 6 for Saturday (UTC); -1 for the null date.
	sLONG GetWeekDay() const;
	// Julian day number of the UTC date; 0 for the null date.
	sLONG8 GetJulianDay() const;
	static bool IsLeapYear(sLONG inYear);
	static sLONG GetDaysInMonth(sLONG inYear, sLONG inMonth);

	// Arithmetic on a null date does nothing; results saturate at the bounds of the stamp.
	void AddMilliseconds(sLONG8 inMilliseconds);
	void AddDuration(const VDuration& inDuration) { AddMilliseconds(inDuration.ConvertToMilliseconds()); }
	void SubstractDuration(const VDuration& inDuration) { AddMilliseconds(-inDuration.ConvertToMilliseconds()); }
	void AddDays(sLONG inDays) { AddMilliseconds(sLONG8(inDays) * 86400000); }
	// This time minus another, as a duration (0 when either is null).
	void Substract(const VTime& inOther, VDuration& outDuration) const;

	// ISO 8601 extended form in UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ".
	void GetXMLString(VString& outString) const;
	void GetJSONString(VString& outString) const { GetXMLString(outString); }
	// "YYYY-MM-DDTHH:MM:SSZ", with ".mmm" when there are milliseconds.
	void GetRfc3339String(VString& outString) const;
	// "Tue, 15 Nov 1994 08:12:31 GMT"; empty for the null date.
	void GetRfc822String(VString& outString) const;
	// ISO 8601 in local time with its offset, "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM".
	void GetStringLocalTime(VString& outString) const;

	// Reads ISO 8601: "YYYY-MM-DD", optionally followed by "T" (or a space) and "HH:MM",
	// ":SS", a fraction of any length and a zone ("Z", "+HH:MM", "+HHMM", "+HH"); without a
	// zone the time is UTC. False, with the null date, when the text is not such a date.
	bool FromXMLString(const VString& inString);
	bool FromJSONString(const VString& inString) { return FromXMLString(inString); }
	// RFC 3339 wants the time and the zone.
	bool FromRfc3339String(const VString& inString);

	ValueKind GetValueKind() const override { return VK_TIME; }
	VValue* Clone() const override { return new VTime(*this); }
	// The stamp as a 64-bit number.
	[[nodiscard]] VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
	[[nodiscard]] VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

	// Numbers are the stamp.
	sLONG GetLong() const override;
	sLONG8 GetLong8() const override { return GetStamp(); }
	Real GetReal() const override { return Real(GetStamp()); }
	void GetString(VString& outString) const override { GetXMLString(outString); }
	void FromLong(sLONG inValue) override { FromStamp(inValue); }
	void FromLong8(sLONG8 inValue) override { FromStamp(inValue); }
	void FromReal(Real inValue) override;
	void FromString(const VString& inString) override { FromXMLString(inString); }
	void FromValue(const VValueSingle& inValue) override;
	CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;

private:
	bool ParseISO(const VString& inString, bool inRequireTimeAndZone);

	sLONG8 fStamp = 0;
};

} // namespace ulmo
