#pragma once

// The program's preferences as the running application sees them: the database whose
// settings are in force and those settings, taken again at every change so that the
// preferences dialog and the areas reading through it see the current values.

#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <mutex>

class VQzDatabase;

class VQzPreferences {
public:
	// The process-wide preferences (made on first use).
	static VQzPreferences& Get();

	// The database's settings are in force: a copy of the bag is kept.
	void SettingsChanged(VQzDatabase* inDatabase, const ulmo::VValueBag* inSettings);
	// The database closes: nothing of it is kept.
	void DatabaseClosed(VQzDatabase* inDatabase);

	VQzDatabase* GetDatabase() const;
	// A copy of the settings in force (one reference), null when none.
	ulmo::VValueBag* RetainSettings() const;
	// How many times settings were given.
	ulmo::sLONG GetChangeCount() const;

private:
	mutable std::mutex fMutex;
	VQzDatabase* fDatabase = nullptr;
	ulmo::VRefPtr<ulmo::VValueBag> fSettings;
	ulmo::sLONG fChanges = 0;
};
