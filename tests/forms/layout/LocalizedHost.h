#pragma once

// The localization of tests/fixtures/localization (English: ":xliff:Hello" is "Hello", ":12,2"
// "two", the key of object Button1 of form Form1 "OK button"), given to a database set as the
// host for the object's life, or to a database of the caller's.

#include "database/application/VQzDatabase.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

inline void GiveFixtureLocalization(VQzDatabase& ioDatabase)
{
	ulmo::VRefPtr<ulmo::VFolder> folder(new ulmo::VFolder(ulmo::VString(QZ_FIXTURES_DIR "/localization/")), false);
	ulmo::VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(nullptr, kDialectEnglishUS, folder.Get()), false);
	ioDatabase.SetLocalizationManager(manager.Get());
}

class LocalizedHostDatabase {
public:
	LocalizedHostDatabase()
		: fPrevious(VQzDatabase::GetHostDatabase())
	{
		GiveFixtureLocalization(fDatabase);
		VQzDatabase::SetHostDatabase(&fDatabase);
	}
	~LocalizedHostDatabase() { VQzDatabase::SetHostDatabase(fPrevious); }
	LocalizedHostDatabase(const LocalizedHostDatabase&) = delete;
	LocalizedHostDatabase& operator=(const LocalizedHostDatabase&) = delete;

private:
	VQzDatabase* fPrevious;
	VQzDatabase fDatabase{ nullptr };
};
