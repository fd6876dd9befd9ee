/*
 * Layers a database's settings: the program's defaults merged with the block stored in the
 * structure, then an optional user file for the structure and another for the data file. A lookup
 * starts at the most specific level present and climbs the parents until one holds the attribute.
 * CreateSettings has to run before LoadDataUserSettings, which reads the structure level to learn
 * whether user settings are allowed. The cache size is computed from these lookups. While a level
 * set follows its store, a change of the stored block rebuilds the structure level and tells the
 * listeners.
 */
#include "database/opening/VSettingsLevels.h"
#include "database/opening/XMLBagFile.h"

#include "database/application/VQzDatabase_application.h"
#include "platform/base/VBlob.h"
#include "platform/base/VFolder.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/SpecialFolders.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

using namespace ulmo;

namespace {

constexpr ResType kSettingsResource = MakeOsType("DBSt");
constexpr const char* kSettingsFileName = "settings.QzSettings";
constexpr const char* kPreferencesFileName = "preferences v15.QzPreferences";
constexpr const char* kOldPreferencesFileName = "preferences.QzPreferences";
constexpr const char* kGeneralPath = "com.qz/general";
constexpr const char* kCachePath = "com.qz/database/cache";
constexpr uLONG8 kMiB = 1048576;
// Ceiling of the adaptive cache size, applied even to a larger configured minimum; a fixed size is
// not held to it.
constexpr uLONG8 kMaxAdaptiveCache = 2500000000ULL;

// Never null: a missing file or one that does not parse gives an empty bag. The caller owns the
// reference.
VValueBag* RetainXMLSettings(const VFile* inFile)
{
	if (!inFile || !inFile->Exists())
		return new VValueBag;
	VValueBag* bag = ReadXMLBagFile(*inFile, VString("preferences"));
	return bag ? bag : new VValueBag;
}

std::string FolderOf(const VFile* inFile)
{
	if (!inFile)
		return std::string();
	std::error_code ec;
	// Resolves links and dot segments, so that two spellings of one folder compare equal.
	return std::filesystem::weakly_canonical(std::filesystem::absolute(inFile->GetPath().GetNativePath(), ec).parent_path(), ec).string();
}

// The program's defaults (GetDefaultSettingsFile), a new bag.
VValueBag* RetainDefaultSettings()
{
	auto* settings = new VValueBag;
	VRefPtr<VFile> defaults(GetDefaultSettingsFile(), false);
	if (defaults && defaults->Exists()) {
		VRefPtr<VValueBag> bag(RetainXMLSettings(defaults.Get()), false);
		MergeSettingsBag(*settings, *bag);
	}
	return settings;
}

// The mutex guards the file object, which is shared by all callers of GetDefaultSettingsFile.
struct DefaultSettingsFile {
	std::mutex fMutex;
	VRefPtr<VFile> fFile;
};

DefaultSettingsFile& DefaultSettings()
{
	static DefaultSettingsFile sFile;
	return sFile;
}

// The stored block into the bag: an empty or missing block is an empty bag; false when the
// block cannot be read or does not read as a bag.
bool ReadSettingsBlock(CPseudoResContainer* inContainer, VValueBag& outSettings)
{
	// Emptied first, so a missing block answers true with no settings in the bag. RetainSettings
	// answers null in that case; UpdateStructureLevel needs the difference to tell "nothing
	// stored" from "unreadable".
	outSettings.Destroy();
	if (!inContainer)
		return false;
	if (!inContainer->HasResource(kSettingsResource, 0))
		return true;
	VBlobWithPtr blob;
	bool swap = false;
	if (inContainer->GetResourceIntoValue(kSettingsResource, 0, 0, blob, &swap) != 0)
		return false;
	if (blob.IsEmpty())
		return true;
	VPtrStream stream(blob.GetDataPtr(), blob.GetSize());
	if (stream.OpenReading() != VE_OK)
		return false;
	VError err = outSettings.ReadFromStream(&stream);
	// The stream is closed even when reading failed, and both steps must succeed.
	return stream.CloseReading() == VE_OK && err == VE_OK;
}

// How many levels follow their store: the listener is registered while some do.
std::mutex& FollowersMutex()
{
	static std::mutex* sMutex = new std::mutex; // used until exit
	return *sMutex;
}
// Guarded by FollowersMutex. The listener is registered when this leaves 0 and unregistered when
// it returns there.
sLONG sFollowers = 0;

// Runs in the main task for the changes of "DBSt" it dispatches.
void StoredSettingsChanged(ResType, sLONG, int16_t inAction)
{
	// Other actions on the resource, and calls from any process but number 0, change nothing.
	if ((inAction != kResActionDataReplaced && inAction != kResActionAdded) || GetCurrentProcessNumber() != 0)
		return;
	auto* database = dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetHostDatabase());
	if (!database || database->IsApplicationRemote())
		return;
	VSettingsLevels& levels = database->GetSettingsLevels();
	// The levels were cleared: the database is closing.
	if (!levels.FollowsStoredSettings())
		return;
	// A block that does not read leaves the level as it was; the listeners are told anyway.
	(void)levels.UpdateStructureLevel();
	levels.TellSettingsHaveChanged();
}

} // namespace

VFile* GetDefaultSettingsFile()
{
	DefaultSettingsFile& kept = DefaultSettings();
	std::lock_guard<std::mutex> lock(kept.fMutex);
	VRefPtr<VFolder> folder(RetainSpecialFolder(34, true, nullptr), false);
	if (!folder) {
		kept.fFile = nullptr;
		return nullptr;
	}
	VFilePath keptFolder = kept.fFile ? kept.fFile->GetPath() : VFilePath();
	// The kept object is reused as long as the special folder stays the same, and replaced when
	// the folder's path differs.
	if (!kept.fFile || keptFolder.ToFolder().GetNativePath() != folder->GetPath().GetNativePath())
		kept.fFile = VRefPtr<VFile>(new VFile(*folder, VString("default.QzSettings")), false);
	// One reference stays with the kept object, another goes to the caller, who must release it.
	return RetainRefCountable(kept.fFile.Get());
}

// --- The structure's settings resource

VValueBag* VDBSettingsDelegate::RetainSettings() const
{
	// Null stands for no usable settings: no container, no resource, an empty block or one that
	// does not read.
	if (!fContainer || !fContainer->HasResource(kSettingsResource, 0))
		return nullptr;
	VBlobWithPtr blob;
	bool swap = false;
	if (fContainer->GetResourceIntoValue(kSettingsResource, 0, 0, blob, &swap) != 0 || blob.IsEmpty())
		return nullptr;
	VPtrStream stream(blob.GetDataPtr(), blob.GetSize());
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK)
		return nullptr;
	VError err = bag->ReadFromStream(&stream);
	if (stream.CloseReading() != VE_OK || err != VE_OK)
		return nullptr;
	// Hands the only reference to the caller; on the failing returns above, the smart pointer
	// releases the bag.
	return bag.Forget();
}

bool VDBSettingsDelegate::SaveSettings(const VValueBag& inSettings) const
{
	if (!fContainer)
		return false;
	// The bag is written to memory first, so a failure here leaves the stored resource untouched.
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return false;
	VError err = inSettings.WriteToStream(&stream);
	if (stream.CloseWriting() != VE_OK || err != VE_OK)
		return false;
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return fContainer->AddResourceData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kSettingsResource, 0, &info, &stamp, true) == kPseudoResOK;
}

bool ReadStoredSettings(CPseudoResContainer* inContainer, VValueBag& outSettings)
{
	// When nothing usable is stored, the caller is left with an empty bag, not with its former
	// content.
	outSettings.Destroy();
	VRefPtr<VValueBag> stored(VDBSettingsDelegate(inContainer).RetainSettings(), false);
	if (!stored)
		return false;
	outSettings = *stored;
	return true;
}

// --- Levels

void MergeSettingsBag(VValueBag& ioBag, const VValueBag& inOverlay)
{
	// Attributes of the overlay win; those it does not name stay as they are in ioBag.
	for (VIndex i = 1; i <= inOverlay.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = inOverlay.GetNthAttribute(i, &name);
		if (value)
			ioBag.SetAttribute(name, *value);
	}
	for (VIndex i = 1; i <= inOverlay.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* elements = inOverlay.GetNthElementName(i, &name);
		if (!elements)
			continue;
		// Elements merge only when both sides hold exactly one of that name. Own "cache" with size
		// 200 and percentage 50, overlaid by one "cache" with size 400, becomes 400 and 50. With
		// two "cache" elements in the overlay, the own one is removed and both are copied in.
		VValueBag* own = ioBag.GetElementsCount(name) == 1 ? ioBag.GetUniqueElement(name) : nullptr;
		if (elements->GetCount() == 1 && own) {
			MergeSettingsBag(*own, *elements->GetNth(1));
			continue;
		}
		ioBag.RemoveElements(name);
		for (VIndex n = 1; n <= elements->GetCount(); ++n) {
			// Cloned, so that the bag receives copies and not the overlay's own elements.
			VRefPtr<VValueBag> copy(elements->GetNth(n)->Clone(), false);
			ioBag.AddElement(name, copy.Get());
		}
	}
}

VSettingsLevels::VSettingsLevels()
{
	// Lookups climb from the data file's level to the structure's user level to the structure;
	// SetLevel skips the middle one while it is empty.
	fLevels[kStructureUser].fParent = &fLevels[kStructure];
	fLevels[kDataUser].fParent = &fLevels[kStructureUser];
}

void VSettingsLevels::SetLevel(ELevel inLevel, VValueBag* inSettings, VFile* inFile)
{
	{
		// The inner block releases this lock before HasLevel below takes a level's lock again.
		StLocker<VCriticalSection> lock(fLevels[inLevel].fLock);
		fLevels[inLevel].fSettings = VRefPtr<VValueBag>(inSettings);
	}
	fFiles[inLevel] = VRefPtr<VFile>(inFile);
	// The data file's level asks the structure's user level when there is one.
	fLevels[kDataUser].fParent = HasLevel(kStructureUser) ? &fLevels[kStructureUser] : &fLevels[kStructure];
}

bool VSettingsLevels::HasLevel(ELevel inLevel) const
{
	StLocker<VCriticalSection> lock(fLevels[inLevel].fLock);
	return bool(fLevels[inLevel].fSettings);
}

VValueBag* VSettingsLevels::RetainLevel(ELevel inLevel) const
{
	StLocker<VCriticalSection> lock(fLevels[inLevel].fLock);
	// The caller's own reference keeps the bag alive even if SetLevel replaces it meanwhile.
	return RetainRefCountable(fLevels[inLevel].fSettings.Get());
}

VSettingsLevels::ELevel VSettingsLevels::GetCurrentLevel() const
{
	// The most specific level that has a bag wins, even when that bag is empty.
	if (HasLevel(kDataUser))
		return kDataUser;
	return HasLevel(kStructureUser) ? kStructureUser : kStructure;
}

const VSettingsLevel* VSettingsLevels::FindAttribute(ELevel inFrom, const char* inPath, const char* inName) const
{
	// The first level holding the attribute ends the climb, whatever its value: a false set by the
	// user hides a true in the structure. Each level is locked only while it is looked at.
	for (const VSettingsLevel* level = &fLevels[inFrom]; level; level = level->fParent) {
		StLocker<VCriticalSection> lock(level->fLock);
		const VValueBag* element = level->fSettings ? level->fSettings->GetUniqueElementByPath(VString(inPath)) : nullptr;
		if (element && element->AttributeExists(inName))
			return level;
	}
	return nullptr;
}

// Asks the given level and its parents only. Starting at kStructure therefore leaves out what the
// user files say.
bool VSettingsLevels::GetBoolFrom(ELevel inLevel, const char* inPath, const char* inName, bool inDefault) const
{
	const VSettingsLevel* level = FindAttribute(inLevel, inPath, inName);
	if (!level)
		return inDefault;
	StLocker<VCriticalSection> lock(level->fLock);
	return level->fSettings->GetUniqueElementByPath(VString(inPath))->GetBoolOrDefault(inName, inDefault);
}

bool VSettingsLevels::GetBool(const char* inPath, const char* inName, bool inDefault) const
{
	return GetBoolFrom(GetCurrentLevel(), inPath, inName, inDefault);
}

sLONG VSettingsLevels::GetLong(const char* inPath, const char* inName, sLONG inDefault) const
{
	const VSettingsLevel* level = FindAttribute(GetCurrentLevel(), inPath, inName);
	if (!level)
		return inDefault;
	StLocker<VCriticalSection> lock(level->fLock);
	return level->fSettings->GetUniqueElementByPath(VString(inPath))->GetLongOrDefault(inName, inDefault);
}

VValueBag* VSettingsLevels::RetainMerged() const
{
	auto* merged = new VValueBag;
	// Goes in array order, each level overriding the ones before it. The result is a new bag, so
	// changing it does not touch the levels.
	for (const VSettingsLevel& level : fLevels) {
		StLocker<VCriticalSection> lock(level.fLock);
		if (level.fSettings)
			MergeSettingsBag(*merged, *level.fSettings);
	}
	return merged;
}

VSettingsLevels::~VSettingsLevels()
{
	// Takes this object out of the follower count; otherwise the listener would stay registered
	// after the last follower is gone.
	FollowStoredSettings(nullptr);
}

void VSettingsLevels::Clear()
{
	// Following stops before the levels are emptied, so that a stored change handled later does
	// not refill them.
	FollowStoredSettings(nullptr);
	for (ELevel level : { kDataUser, kStructureUser, kStructure })
		SetLevel(level, nullptr, nullptr);
	fUserPreferences = nullptr;
	fUserPreferencesFile = nullptr;
}

void VSettingsLevels::SetUserPreferences(VValueBag* inPreferences, VFile* inFile)
{
	fUserPreferences = VRefPtr<VValueBag>(inPreferences);
	fUserPreferencesFile = VRefPtr<VFile>(inFile);
}

// --- Creating the levels

bool CreateSettings(VQzDatabase_application_impl& ioDatabase)
{
	VSettingsLevels& levels = ioDatabase.GetSettingsLevels();
	// The program's defaults first, then what the structure stores over them.
	VRefPtr<VValueBag> structure(RetainDefaultSettings(), false);
	VRefPtr<VValueBag> stored(VDBSettingsDelegate(ioDatabase.GetResourceContainer()).RetainSettings(), false);
	if (stored)
		MergeSettingsBag(*structure, *stored);
	levels.SetLevel(VSettingsLevels::kStructure, structure.Get(), nullptr);

	// The structure level has to be set by now, since this flag is looked up in it.
	if (levels.GetBool(kGeneralPath, "allow_user_settings", false) && !ioDatabase.IsApplicationRemote()) {
		VRefPtr<VFolder> folder(RetainSpecialFolder(42, true, &ioDatabase), false);
		if (folder) {
			VRefPtr<VFile> file(new VFile(*folder, VString(kSettingsFileName)), false);
			// Without a settings file this is an empty bag, so the user level exists all the same
			// and lookups pass through it to the structure.
			VRefPtr<VValueBag> user(RetainXMLSettings(file.Get()), false);
			levels.SetLevel(VSettingsLevels::kStructureUser, user.Get(), file.Get());
		}
	}
	// Both flags are read from the structure level, so a user settings file cannot override them.
	ioDatabase.SetUnicodeMode(levels.GetBoolFrom(VSettingsLevels::kStructure, "com.qz/database/misc", "unicode_mode", true));
	ioDatabase.SetExecutesHostDatabaseEvent(levels.GetBoolFrom(VSettingsLevels::kStructure, kGeneralPath, "execute_host_database_event", false));
	ioDatabase.RefreshCurrentSettings();
	return levels.HasLevel(VSettingsLevels::kStructure);
}

bool CreateUserSettings(VQzDatabase_application_impl& ioDatabase)
{
	VSettingsLevels& levels = ioDatabase.GetSettingsLevels();
	VRefPtr<VFolder> folder(RetainSpecialFolder(5, true, &ioDatabase), false);
	// No preferences folder is not a failure: the preferences are empty and have no file.
	if (!folder) {
		VRefPtr<VValueBag> empty(new VValueBag, false);
		levels.SetUserPreferences(empty.Get(), nullptr);
		return true;
	}
	VRefPtr<VFile> file(new VFile(*folder, VString(kPreferencesFileName)), false);
	VRefPtr<VFile> old(new VFile(*folder, VString(kOldPreferencesFileName)), false);
	// The older name is carried forward once; later opens read the copy.
	if (!file->Exists() && old->Exists()) {
		// A failed copy is not reported; the new file is then still missing and the preferences
		// come out empty.
		std::error_code ec;
		std::filesystem::copy_file(old->GetPath().GetNativePath(), file->GetPath().GetNativePath(), ec);
	}
	VRefPtr<VValueBag> preferences(RetainXMLSettings(file.Get()), false);
	levels.SetUserPreferences(preferences.Get(), file.Get());
	return true;
}

bool LoadDataUserSettings(VQzDatabase_application_impl& ioDatabase, const VFile& inDataFile, const std::function<bool(uLONG8, uLONG8)>& inAskSmaller)
{
	VSettingsLevels& levels = ioDatabase.GetSettingsLevels();
	// The previous data file's level goes first, so it does not linger when the new data file gets
	// none.
	levels.DropDataLevel();
	bool allowed = levels.GetBoolFrom(VSettingsLevels::kStructure, kGeneralPath, "allow_user_settings", false);
	// A data file in the structure's own folder gets no level: it would only sit beside the same
	// structure. One in another folder uses "Preferences/" next to it.
	if (allowed && FolderOf(&inDataFile) != FolderOf(ioDatabase.GetStructureFile())) {
		VRefPtr<VFolder> parent(inDataFile.RetainParentFolder(), false);
		VRefPtr<VFolder> folder(parent ? new VFolder(*parent, VString("Preferences/")) : nullptr, false);
		// A folder that can neither be found nor created just leaves the level out; the data file
		// still loads.
		if (folder && (folder->Exists() || folder->CreateRecursive() == VE_OK)) {
			VRefPtr<VFile> file(new VFile(*folder, VString(kSettingsFileName)), false);
			VRefPtr<VValueBag> data(RetainXMLSettings(file.Get()), false);
			levels.SetLevel(VSettingsLevels::kDataUser, data.Get(), file.Get());
		}
	}
	// Needed even when no level was added, since dropping the old one may have changed the current
	// settings.
	ioDatabase.RefreshCurrentSettings();
	if (ioDatabase.IsApplicationRemote())
		return true;
	// Without an engine database the cache size is passed on as 0.
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	return CheckCacheSize(&ioDatabase, base ? base->GetCacheSize() : 0, inAskSmaller);
}

// --- Cache

uLONG8 ComputeCacheSize(const VSettingsLevels& inSettings, uLONG8 inPhysicalMemory)
{
	if (!inSettings.GetBool(kCachePath, "adaptative", true)) {
		sLONG fixed = inSettings.GetLong(kCachePath, "size_fixed", 200);
		if (fixed <= 0)
			return 0;
		// 4095 MiB gives 4293918720 bytes. From 4096 on the size would no longer fit 32 bits, so
		// it is held at 4294967295.
		return fixed < 4096 ? uLONG8(fixed) * kMiB : uLONG8(0xFFFFFFFF);
	}
	auto megabytes = [&](const char* inName, sLONG inDefault) {
		sLONG value = inSettings.GetLong(kCachePath, inName, inDefault);
		// Zero and negative settings become 0 before the cast, which would turn a negative number
		// into a huge unsigned one.
		return value <= 0 ? uLONG8(0) : uLONG8(value) * kMiB;
	};
	uLONG8 maximum = megabytes("size_maximum", 400);
	// The configured minimum cannot go below the engine's own.
	uLONG8 minimum = std::max(megabytes("size_minimum", 100), CDBQzDatabase::GetMinimumCacheSize());
	uLONG8 reserved = megabytes("size_reserved", 512);
	sLONG percentage = std::clamp<sLONG>(inSettings.GetLong(kCachePath, "percentage", 50), 0, 100);
	// When the maximum does not exceed the minimum, physical memory plays no part and the minimum
	// is used.
	if (maximum > minimum) {
		// The comparison with the reserve keeps the unsigned subtraction from wrapping. With the
		// defaults and 1 GiB of memory: 1073741824 - 536870912 = 536870912, a hundredth is
		// 5368709, times 50 is 268435450, below the 400 MiB maximum. With 8 GiB the share is
		// 4026531800 and the maximum caps it at 419430400.
		uLONG8 candidate = inPhysicalMemory > reserved ? ((inPhysicalMemory - reserved) / 100) * uLONG8(percentage) : minimum;
		candidate = std::min(candidate, maximum);
		// A share smaller than the minimum is ignored.
		if (candidate >= minimum)
			minimum = candidate;
	}
	return std::min(minimum, kMaxAdaptiveCache);
}

uLONG8 ComputeCacheSize(const VSettingsLevels& inSettings)
{
	sLONG8 physical = VSystem::GetPhysicalMemSize();
	// An unknown memory size counts as 0, which leads to the minimum in adaptive mode.
	return ComputeCacheSize(inSettings, physical > 0 ? uLONG8(physical) : 0);
}

uLONG8 ApplyCacheSize(VQzDatabase_application_impl& ioDatabase, uLONG8 inWanted)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	if (!base)
		return 0;
	bool keep = ioDatabase.GetSettingsLevels().GetBool(kCachePath, "keep_in_physical_memory", false);
	// Filled in by the engine. The flush threshold is a tenth of this size, not of the wanted one:
	// 419430400 gives 41943040. A result of 0 means no engine or a refused size.
	uLONG8 obtained = 0;
	if (base->SetCacheSize(inWanted, keep, &obtained) != VE_OK)
		return 0;
	(void)base->SetFlushThreshold(obtained / 10);
	return obtained;
}

// --- Applying changes

void VSettingsLevels::LockAll() const
{
	// One fixed order, so that two threads locking all levels cannot each wait for the other.
	// Every call needs a matching UnlockAll, which releases in reverse.
	for (ELevel level : { kDataUser, kStructureUser, kStructure })
		fLevels[level].fLock.Lock();
}

void VSettingsLevels::UnlockAll() const
{
	for (ELevel level : { kStructure, kStructureUser, kDataUser })
		fLevels[level].fLock.Unlock();
}

void VSettingsLevels::TellSettingsHaveChanged() const
{
	// A copy: a listener may connect or disconnect others.
	std::vector<std::function<void()>> listeners = fListeners;
	for (const auto& listener : listeners)
		listener();
}

bool VSettingsLevels::UpdateStructureLevel()
{
	CPseudoResContainer* store = fStore.load();
	if (!store)
		return false;
	VRefPtr<VValueBag> stored(new VValueBag, false);
	// Leaves before SetLevel when the block does not read, so the current level stays in force.
	if (!ReadSettingsBlock(store, *stored))
		return false;
	// Rebuilt from the defaults instead of merged into the old level, so a key gone from the block
	// falls back to its default.
	VRefPtr<VValueBag> structure(RetainDefaultSettings(), false);
	MergeSettingsBag(*structure, *stored);
	// SetLevel replaces the file as well, so the present one is passed back in.
	SetLevel(kStructure, structure.Get(), GetLevelFile(kStructure));
	return true;
}

void VSettingsLevels::FollowStoredSettings(CPseudoResContainer* inContainer)
{
	// Held over both the exchange and the count, so that the registration matches the number of
	// followers when several databases open or close at once.
	std::lock_guard<std::mutex> guard(FollowersMutex());
	CPseudoResContainer* previous = fStore.exchange(inContainer);
	// Only a change between null and a container counts; swapping one container for another leaves
	// the count alone. Two followers register once: the first to stop brings the count to 1, the
	// second to 0 and unregisters.
	if (!previous && inContainer && sFollowers++ == 0)
		RegisterMainTaskResourceTypeListener(kSettingsResource, &StoredSettingsChanged);
	else if (previous && !inContainer && --sFollowers == 0)
		UnregisterResourceTypeListener(kSettingsResource, &StoredSettingsChanged);
}

void RegisterStoredSettingsListener(VQzDatabase_application_impl& ioDatabase)
{
	// A remote database does not follow its container; StoredSettingsChanged ignores remote ones
	// as well.
	if (!ioDatabase.IsApplicationRemote())
		ioDatabase.GetSettingsLevels().FollowStoredSettings(ioDatabase.GetResourceContainer());
}
