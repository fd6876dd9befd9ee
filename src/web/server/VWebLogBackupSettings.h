#pragma once

// The web log's backup schedule and the log token names, as the database's settings store
// them (element log/backup of either settings family).

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <vector>

namespace ulmo {
class VValueBag;
}

class VQzDatabase;

// Token number of a name of the log token table (case of A to Z ignored); -1 for another.
ulmo::sLONG LogTokenFromName(const ulmo::VString& inName);
// The name written for a token; "UNKNWON" for a number outside 0 to 26.
void LogTokenName(ulmo::sLONG inToken, ulmo::VString& outName);

class VWebLogBackupSettings : public ulmo::IRefCountable {
public:
	enum Mode : ulmo::sLONG {
		kNoBackup = 0,
		kBySize = 1,
		kHourly = 2,
		kDaily = 3,
		kWeekly = 4,
		kMonthly = 5
	};
	static constexpr ulmo::sLONG kDefaultSizeLimit = 1048576;

	void Reset();
	// From the family in force for the database (the host database when null): standalone for
	// a local one, remote otherwise. inDefaults, when given, is asked for what inSettings lack.
	void LoadFromSettings(const ulmo::VValueBag* inSettings, const VQzDatabase* inDatabase, const ulmo::VValueBag* inDefaults = nullptr);
	// With inInherit a value equal to the one of inDefaults is not stored.
	void SaveToSettings(ulmo::VValueBag* ioSettings, bool inStandalone, bool inInherit, const ulmo::VValueBag* inDefaults = nullptr) const;

	// The schedule of an old XML preference document (WebSettingsConversion.cpp); nothing
	// without data or for a document that does not parse.
	void LoadFromLegacyPreferences(const void* inData, ulmo::VSize inSize);

	ulmo::sLONG GetMode() const;
	void SetMode(ulmo::sLONG inMode);
	ulmo::sLONG GetSizeLimit() const;
	void SetSizeLimit(ulmo::sLONG inSize);
	ulmo::sLONG GetEvery() const;
	void SetEvery(ulmo::sLONG inEvery);
	ulmo::sLONG GetAt() const;
	void SetAt(ulmo::sLONG inAt);
	std::map<ulmo::sLONG, ulmo::sLONG> GetDays() const;
	void SetDayHour(ulmo::sLONG inDay, ulmo::sLONG inHour);
	// Days 0 (Sunday) to 6; false and 0 for another day or one without entry.
	bool HasBackupDay(ulmo::sLONG inDay) const;
	ulmo::sLONG GetBackupHour(ulmo::sLONG inDay) const;
	// The day and hour of a table of exactly one entry; 0 otherwise.
	ulmo::sLONG GetSingleDay() const;
	ulmo::sLONG GetSingleHour() const;
	// The text a scheduled mode stores: every;at, or every;day;hour;... ("" for modes 0 and 1).
	ulmo::VString GetScheduleText() const;

private:
	void ParseScheduleText(const ulmo::VString& inText);

	ulmo::sLONG fMode = kNoBackup;
	ulmo::sLONG fSizeLimit = kDefaultSizeLimit;
	ulmo::sLONG fEvery = 0;
	ulmo::sLONG fAt = 0;
	std::map<ulmo::sLONG, ulmo::sLONG> fDays;
	mutable ulmo::VCriticalSection fLock;
};
