#include "database/application/VQzPreferences.h"

using namespace ulmo;

VQzPreferences& VQzPreferences::Get()
{
	static VQzPreferences* preferences = new VQzPreferences; // lives to the end
	return *preferences;
}

void VQzPreferences::SettingsChanged(VQzDatabase* inDatabase, const VValueBag* inSettings)
{
	VRefPtr<VValueBag> copy(inSettings ? inSettings->Clone() : nullptr, false);
	std::lock_guard<std::mutex> lock(fMutex);
	fDatabase = inDatabase;
	fSettings = copy;
	++fChanges;
}

void VQzPreferences::DatabaseClosed(VQzDatabase* inDatabase)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fDatabase != inDatabase)
		return;
	fDatabase = nullptr;
	fSettings = nullptr;
}

VQzDatabase* VQzPreferences::GetDatabase() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fDatabase;
}

VValueBag* VQzPreferences::RetainSettings() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return RetainRefCountable(fSettings.Get());
}

sLONG VQzPreferences::GetChangeCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fChanges;
}
