#pragma once

// The time of the last restore or log integration that the database opening made, which the
// backup commands report and the server sends to its clients.

#include "platform/base/VTime.h"

namespace ulmo {

class VStream;

class VRestoreInfo {
public:
	const VTime& GetTime() const { return fTime; }
	void SetTime(const VTime& inTime) { fTime = inTime; }
	void Clear() { fTime = VTime(); }
	// The date part from inDate, the time of day kept (midnight when none was set).
	void SetDate(const VTime& inDate);
	// The time of day from inTime, the date kept (today when none was set).
	void SetTimeOfDay(const VTime& inTime);
	// Local parts; all 0 when no time is set.
	void GetLocalDate(sLONG& outYear, sLONG& outMonth, sLONG& outDay) const;
	sLONG GetLocalSecondsOfDay() const;

	[[nodiscard]] VError WriteToStream(VStream* ioStream) const { return fTime.WriteToStream(ioStream); }
	[[nodiscard]] VError ReadFromStream(VStream* ioStream) { return fTime.ReadFromStream(ioStream); }

private:
	VTime fTime;
};

// The process's one instance.
VRestoreInfo& GetRestoreInfo();

} // namespace ulmo
