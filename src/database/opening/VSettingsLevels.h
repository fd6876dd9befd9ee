#pragma once

// The levels of settings of an open application, each reading its own bag first and then
// asking its parent: the structure's settings (its "DBSt" resource over the program's
// defaults), the user settings of the structure and the user settings of the data file,
// beside the user's own preferences. Also the cache size the settings ask for.

#include "database/access/ChainedSettings.h"
#include "platform/base/VFile.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <atomic>
#include <functional>
#include <vector>

class CPseudoResContainer;
class VQzDatabase_application_impl;

// Reads and writes the structure's settings in its resource container ("DBSt" id 0, the bag's
// stream form).
class VDBSettingsDelegate {
public:
	explicit VDBSettingsDelegate(CPseudoResContainer* inContainer)
		: fContainer(inContainer)
	{}
	// A new bag, retained; null when the structure holds no settings or they do not read.
	ulmo::VValueBag* RetainSettings() const;
	bool SaveSettings(const ulmo::VValueBag& inSettings) const;

private:
	CPseudoResContainer* fContainer;
};

// The structure's stored settings into the bag (emptied first); false when there are none.
bool ReadStoredSettings(CPseudoResContainer* inContainer, ulmo::VValueBag& outSettings);

// Makes the levels of a local application follow the structure's stored settings: a change
// of "DBSt" (kind 1 or 3), dispatched by the main task whichever task made the open, updates
// the host database's structure level and tells the levels' listeners. A remote application
// has no store here: nothing is registered.
void RegisterStoredSettingsListener(VQzDatabase_application_impl& ioDatabase);

class VSettingsLevels {
public:
	enum ELevel {
		kStructure = 0,
		kStructureUser = 1,
		kDataUser = 2
	};

	VSettingsLevels();
	~VSettingsLevels();
	VSettingsLevels(const VSettingsLevels&) = delete;
	VSettingsLevels& operator=(const VSettingsLevels&) = delete;

	// Installs a level's bag (null: the level does not exist) and the file it came from.
	void SetLevel(ELevel inLevel, ulmo::VValueBag* inSettings, ulmo::VFile* inFile);
	bool HasLevel(ELevel inLevel) const;
	// The level's own bag (one reference), null when the level does not exist.
	ulmo::VValueBag* RetainLevel(ELevel inLevel) const;
	ulmo::VFile* GetLevelFile(ELevel inLevel) const { return fFiles[inLevel].Get(); }
	// The most specific existing level; the structure's when none exists yet.
	ELevel GetCurrentLevel() const;
	// Reads through the chain from the current level (or from the given one).
	bool GetBool(const char* inPath, const char* inName, bool inDefault) const;
	bool GetBoolFrom(ELevel inLevel, const char* inPath, const char* inName, bool inDefault) const;
	ulmo::sLONG GetLong(const char* inPath, const char* inName, ulmo::sLONG inDefault) const;
	// Every level merged, the most specific winning; one reference.
	ulmo::VValueBag* RetainMerged() const;
	// Drops the data file's level (the structure's user level becomes current again).
	void DropDataLevel() { SetLevel(kDataUser, nullptr, nullptr); }
	// Drops every level.
	void Clear();

	// The user's own preferences, kept apart.
	void SetUserPreferences(ulmo::VValueBag* inPreferences, ulmo::VFile* inFile);
	const ulmo::VValueBag* GetUserPreferences() const { return fUserPreferences.Get(); }
	ulmo::VFile* GetUserPreferencesFile() const { return fUserPreferencesFile.Get(); }

private:
	const VSettingsLevel* FindAttribute(ELevel inFrom, const char* inPath, const char* inName) const;

	VSettingsLevel fLevels[3];
	ulmo::VRefPtr<ulmo::VFile> fFiles[3];
	ulmo::VRefPtr<ulmo::VValueBag> fUserPreferences;
	ulmo::VRefPtr<ulmo::VFile> fUserPreferencesFile;

public:
	// --- Applying changes. Holds every level's lock (re-entrant), the data file's first: a
	// level written meanwhile waits until the settings are applied.
	void LockAll() const;
	void UnlockAll() const;
	// Whoever changed a level tells the listeners (the application's settings application).
	void ConnectSettingsChanged(std::function<void()> inListener) { fListeners.push_back(std::move(inListener)); }
	void DisconnectSettingsChanged() { fListeners.clear(); }
	void TellSettingsHaveChanged() const;

	// --- The structure's level follows its store ("DBSt" 0 of the container), once the open
	// of a local database asks for it; null, Clear or the destructor stop it. The main task's
	// listener of "DBSt" is registered while some levels follow their store.
	void FollowStoredSettings(CPseudoResContainer* inContainer);
	bool FollowsStoredSettings() const { return fStore.load() != nullptr; }
	// Reads the structure's level again: the program's defaults, then the stored settings over
	// them (an empty or missing block adds nothing). False, the level kept as it was, when no
	// store is followed or the stored settings do not read.
	bool UpdateStructureLevel();

private:
	std::vector<std::function<void()>> fListeners;
	std::atomic<CPseudoResContainer*> fStore{ nullptr };
};

class StSettingsLevelsLocker {
public:
	explicit StSettingsLevelsLocker(const VSettingsLevels& inLevels)
		: fLevels(inLevels)
	{
		fLevels.LockAll();
	}
	~StSettingsLevelsLocker() { fLevels.UnlockAll(); }
	StSettingsLevelsLocker(const StSettingsLevelsLocker&) = delete;
	StSettingsLevelsLocker& operator=(const StSettingsLevelsLocker&) = delete;

private:
	const VSettingsLevels& fLevels;
};

// "default.QzSettings" in the program's resources folder (kind 34, made when missing): one
// file object, made at the first call and again only when that folder moved. One reference,
// or null without the folder. Any task may call it.
ulmo::VFile* GetDefaultSettingsFile();

// Copies the attributes and elements of the overlay into the bag, recursively: an
// attribute of the overlay replaces the bag's, a single element merges into the bag's.
void MergeSettingsBag(ulmo::VValueBag& ioBag, const ulmo::VValueBag& inOverlay);

// The structure's settings over the program's defaults, then, with "allow_user_settings",
// the user settings of the structure (the file "settings.QzSettings" in the structure's
// "Preferences" folder). The base's settings become their merged view; "unicode_mode" and
// "execute_host_database_event" are read. False without structure settings.
bool CreateSettings(VQzDatabase_application_impl& ioDatabase);
// The user's preferences file ("preferences v15.QzPreferences" in the user preferences
// folder), copied once from "preferences.QzPreferences" when only that one exists.
bool CreateUserSettings(VQzDatabase_application_impl& ioDatabase);
// The level of the data file's user settings ("Preferences/settings.QzSettings" in the data
// file's folder), only with "allow_user_settings" and a data file outside the structure's
// folder; then the cache check, whose question inAskSmaller answers.
bool LoadDataUserSettings(VQzDatabase_application_impl& ioDatabase, const ulmo::VFile& inDataFile, const std::function<bool(ulmo::uLONG8 inWantedMiB, ulmo::uLONG8 inAvailableMiB)>& inAskSmaller);

// The cache the settings ask for, in bytes. Adaptive: between the minimum (at least the
// engine's) and the maximum, the given share of the physical memory beyond the reserved
// amount, at most 2,500,000,000 bytes. Fixed: "size_fixed" MiB, 0xFFFFFFFF from 4096 MiB on,
// a negative size counting as 0.
ulmo::uLONG8 ComputeCacheSize(const VSettingsLevels& inSettings, ulmo::uLONG8 inPhysicalMemory);
ulmo::uLONG8 ComputeCacheSize(const VSettingsLevels& inSettings);
// Gives the engine base the cache (and a tenth of it as its flush threshold); the size
// obtained, 0 when the base refused.
ulmo::uLONG8 ApplyCacheSize(VQzDatabase_application_impl& ioDatabase, ulmo::uLONG8 inWanted);
